#pragma once

#include "Foundation/Export.h"

#include <string>

namespace Kr {

/// A resource file of the application: its name and where it lies on this machine.
class KR_PLATFORM_API Resource {
public:
    Resource(std::wstring name, std::wstring localPath);
    virtual ~Resource();

    const std::wstring& name() const { return m_name; }
    /// The native path of the file. With `mustExist` empty when no file is there.
    std::wstring localPath(bool mustExist) const;

private:
    std::wstring m_name;
    std::wstring m_localPath;
};

/// An image resource with its size in pixels.
class KR_PLATFORM_API ImageResource : public Resource {
public:
    ImageResource(std::wstring name, std::wstring localPath, int width, int height);

    void size(int& width, int& height) const
    {
        width = m_width;
        height = m_height;
    }

private:
    int m_width;
    int m_height;
};

} // namespace Kr
