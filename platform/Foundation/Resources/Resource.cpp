#include "Foundation/Resources/Resource.h"

namespace Kr {

Resource::Resource(std::wstring uri, std::wstring localPath)
    : m_uri(std::move(uri))
    , m_localPath(std::move(localPath))
{
}

Resource::~Resource() = default;

const std::wstring& Resource::localPath(bool) const
{
    return m_localPath;
}

ImageResource::~ImageResource() = default;
ImageSetResource::~ImageSetResource() = default;

} // namespace Kr
