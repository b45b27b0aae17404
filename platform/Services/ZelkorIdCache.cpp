#include "Services/ZelkorIdCache.h"

namespace Kr::ZelkorAPI {

ZelkorIdCache& ZelkorIdCache::get()
{
    static ZelkorIdCache cache;
    return cache;
}

std::optional<std::wstring> ZelkorIdCache::modelIdSync(const std::wstring& lineageUrl, const std::wstring& persistentId,
                                                       bool, int) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_models.find({lineageUrl, persistentId});
    if (found == m_models.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::wstring> ZelkorIdCache::componentIdSync(const ZelkorIdAtTime& model, bool, int) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_components.find(model.modelId);
    if (found == m_components.end())
        return std::nullopt;
    return found->second;
}

void ZelkorIdCache::addModelId(const std::wstring& lineageUrl, const std::wstring& persistentId, std::wstring modelId)
{
    std::lock_guard lock(m_mutex);
    m_models[{lineageUrl, persistentId}] = std::move(modelId);
}

void ZelkorIdCache::addComponentId(const std::wstring& modelId, std::wstring componentId)
{
    std::lock_guard lock(m_mutex);
    m_components[modelId] = std::move(componentId);
}

void ZelkorIdCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_models.clear();
    m_components.clear();
}

} // namespace Kr::ZelkorAPI
