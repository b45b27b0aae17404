#pragma once

#include "Foundation/Export.h"

#include <string>
#include <unordered_map>

namespace Kr {

/// The metadata that the cloud store keeps beside the local copy of a cloud file, in a file named
/// like it with ".wipmeta" appended. A file without one, or with one that is not a JSON object,
/// has only its name. The metadata is read once, when made: nothing is fetched, so refreshing and
/// creating change nothing.
class KR_PLATFORM_API WIPFileMetaData {
public:
    WIPFileMetaData(const std::wstring& localPath, bool refresh, bool create);

    /// 0 when the metadata names no size.
    int fileSize() const { return m_fileSize; }
    const std::wstring& projectId() const { return m_projectId; }
    const std::string& versionUri() const { return m_versionUri; }
    const std::string& lineageUri() const { return m_lineageUri; }
    /// The name the metadata gives, else the local file's own name.
    const std::wstring& fileName() const { return m_fileName; }
    /// Every property the metadata holds, whether or not ALL is asked for.
    const std::unordered_map<std::string, std::string>& properties(bool all) const;

    /// What the metadata of a local file holds; written as its metadata file.
    struct Fields {
        int fileSize = 0;
        std::wstring projectId;
        std::string versionUri;
        std::string lineageUri;
        std::wstring fileName;
        std::unordered_map<std::string, std::string> properties;
    };
    /// False when the metadata file could not be written.
    static bool write(const std::wstring& localPath, const Fields& fields);

private:
    int m_fileSize = 0;
    std::wstring m_projectId;
    std::string m_versionUri;
    std::string m_lineageUri;
    std::wstring m_fileName;
    std::unordered_map<std::string, std::string> m_properties;
};

} // namespace Kr
