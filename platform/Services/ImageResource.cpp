/*
 * Holds a resource's name, path and pixel size as given; the disk is consulted only when
 * `localPath` must confirm the file, and then afresh on each call.
 */
#include "Services/ImageResource.h"

#include "Foundation/Files/FileUtil.h"

namespace Kr {

Resource::Resource(std::wstring name, std::wstring localPath)
    : m_name(std::move(name))
    , m_localPath(std::move(localPath))
{
}

Resource::~Resource() = default;

std::wstring Resource::localPath(bool mustExist) const
{
    if (mustExist && !FileUtil::exists(toPath(m_localPath)))
        return {};
    return m_localPath;
}

ImageResource::ImageResource(std::wstring name, std::wstring localPath, int width, int height)
    : Resource(std::move(name), std::move(localPath))
    , m_width(width)
    , m_height(height)
{
}

} // namespace Kr
