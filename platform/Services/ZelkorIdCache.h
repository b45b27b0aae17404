#pragma once

#include "Foundation/Export.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace Kr::ZelkorAPI {

/// A model id, at a point of time or at its latest state.
struct KR_PLATFORM_API ZelkorIdAtTime {
    ZelkorIdAtTime(std::wstring modelId, std::optional<std::wstring> time)
        : modelId(std::move(modelId))
        , time(std::move(time))
    {
    }
    std::wstring modelId;
    std::optional<std::wstring> time;
};

/// The cache of data-model ids: the model of a design lineage's component and the component id of
/// a model. Answers from what it was told, at once, whatever refresh and time-out the asker gives;
/// no value for what it does not know. Hosts and tests fill it; nothing is fetched. Safe from any
/// thread.
class KR_PLATFORM_API ZelkorIdCache {
public:
    static ZelkorIdCache& get();

    std::optional<std::wstring> modelIdSync(const std::wstring& lineageUrl, const std::wstring& persistentId,
                                            bool refresh, int timeoutMs) const;
    /// The component id as the service gives it: Base64 text.
    std::optional<std::wstring> componentIdSync(const ZelkorIdAtTime& model, bool refresh, int timeoutMs) const;

    void addModelId(const std::wstring& lineageUrl, const std::wstring& persistentId, std::wstring modelId);
    void addComponentId(const std::wstring& modelId, std::wstring componentId);
    void clear();

private:
    ZelkorIdCache() = default;
    mutable std::mutex m_mutex;
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> m_models;
    std::map<std::wstring, std::wstring> m_components;
};

} // namespace Kr::ZelkorAPI
