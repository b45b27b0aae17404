#include "Common/Scene/SessionLookups.h"

#include "Common/Scene/TourGuide.h"

namespace Kv::SessionLookups {

namespace {

struct Lookups {
    CurrentAsset currentAsset;
    ActiveTourGuideHelper activeTourGuideHelper;
};

Lookups& lookups()
{
    static Lookups installed;
    return installed;
}

} // namespace

void install(CurrentAsset currentAsset, ActiveTourGuideHelper activeTourGuideHelper)
{
    lookups() = {std::move(currentAsset), std::move(activeTourGuideHelper)};
}

Kr::Asset* currentAsset()
{
    const auto& lookup = lookups().currentAsset;
    return lookup ? lookup() : nullptr;
}

std::optional<std::unique_ptr<Utility::ITourGuideHelper>> activeTourGuideHelper()
{
    const auto& lookup = lookups().activeTourGuideHelper;
    return lookup ? lookup() : std::nullopt;
}

} // namespace Kv::SessionLookups
