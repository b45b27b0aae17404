#include "Services/WIPFileMetaData.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/TextConversion.h"

namespace Kr {

namespace {

boost::filesystem::path metadataPath(const std::wstring& localPath)
{
    return Kr::toPath(localPath + L".wipmeta");
}

} // namespace

WIPFileMetaData::WIPFileMetaData(const std::wstring& localPath, bool, bool)
    : m_fileName(Kr::toWidePath(Kr::toPath(localPath).filename()))
{
    std::string text;
    if (FileUtil::readFile(metadataPath(localPath), text) != FileUtil::ReadResult::Ok)
        return;
    const JSONNode meta(text);
    if (!meta.isObject())
        return;
    m_fileSize = meta["fileSize"].asInt();
    m_projectId = meta["projectId"].asIString();
    m_versionUri = meta["versionUri"].asHString();
    m_lineageUri = meta["lineageUri"].asHString();
    if (meta.exists("fileName"))
        m_fileName = meta["fileName"].asIString();
    for (const JSONRef& property : meta["properties"])
        m_properties[property.name()] = property.asHString();
}

const std::unordered_map<std::string, std::string>& WIPFileMetaData::properties(bool) const
{
    return m_properties;
}

bool WIPFileMetaData::write(const std::wstring& localPath, const Fields& fields)
{
    JSONNode meta("{}");
    meta["fileSize"] = fields.fileSize;
    meta["projectId"] = fields.projectId;
    meta["versionUri"] = fields.versionUri;
    meta["lineageUri"] = fields.lineageUri;
    if (!fields.fileName.empty())
        meta["fileName"] = fields.fileName;
    meta["properties"].makeEmptyObject();
    for (const auto& [name, value] : fields.properties)
        meta["properties"][name] = value;
    return FileUtil::writeTextFile(metadataPath(localPath), meta.stringify(true));
}

} // namespace Kr
