/*
 * Stores the addresses, paths, sizes and hot spots that describe resources. The constructors only
 * keep what they are given and open no file, so a wrong size or path is not noticed here.
 */
#include "Foundation/Resources/Resource.h"

namespace Kr {

Resource::Resource(std::wstring uri, std::wstring localPath)
    : m_uri(std::move(uri))
    , m_localPath(std::move(localPath))
{
}

Resource::~Resource() = default;

// Both values of the flag give the same path. The reference is valid while the resource lives.
const std::wstring& Resource::localPath(bool) const
{
    return m_localPath;
}

ImageResource::ImageResource(std::wstring uri, std::wstring localPath, int width, int height)
    : Resource(std::move(uri), std::move(localPath))
    , m_width(width)
    , m_height(height)
{
}

ImageResource::~ImageResource() = default;
ImageSetResource::~ImageSetResource() = default;

CursorResource::CursorResource(std::wstring uri, std::wstring localPath, int width, int height, int hotSpotX,
                               int hotSpotY)
    : ImageResource(std::move(uri), std::move(localPath), width, height)
    , m_hotSpotX(hotSpotX)
    , m_hotSpotY(hotSpotY)
{
}

CursorResource::~CursorResource() = default;

} // namespace Kr
