#pragma once

#include "Foundation/Export.h"

#include <string>

namespace Kr {

/// A file of the resource tree: its address, by which the user interface names it, and the file
/// on this machine that holds it. Resources are owned by whoever made them (the resource manager);
/// descriptors only point to them.
class KR_PLATFORM_API Resource {
public:
    Resource(std::wstring uri, std::wstring localPath);
    virtual ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    /// The address: the file's absolute path with forward slashes.
    const std::wstring& uri() const { return m_uri; }
    /// The path of the file; `forWriting` asks for a path that may be written, which a resource
    /// of the installed tree shares with reading.
    const std::wstring& localPath(bool forWriting = false) const;

private:
    std::wstring m_uri;
    std::wstring m_localPath;
};

/// One image, with its size in pixels (0 by 0 when not given).
class KR_PLATFORM_API ImageResource : public Resource {
public:
    using Resource::Resource;
    ImageResource(std::wstring uri, std::wstring localPath, int width, int height);
    ~ImageResource() override;

    void size(int& width, int& height) const
    {
        width = m_width;
        height = m_height;
    }

private:
    int m_width = 0;
    int m_height = 0;
};

/// An icon in the sizes and states the user interface picks from, named by one address.
class KR_PLATFORM_API ImageSetResource : public Resource {
public:
    using Resource::Resource;
    ~ImageSetResource() override;
};

/// A mouse cursor: an image and the point of it that touches the screen position.
class KR_PLATFORM_API CursorResource : public ImageResource {
public:
    CursorResource(std::wstring uri, std::wstring localPath, int width, int height, int hotSpotX, int hotSpotY);
    ~CursorResource() override;

    void hotSpot(int& x, int& y) const
    {
        x = m_hotSpotX;
        y = m_hotSpotY;
    }

private:
    int m_hotSpotX = 0;
    int m_hotSpotY = 0;
};

} // namespace Kr
