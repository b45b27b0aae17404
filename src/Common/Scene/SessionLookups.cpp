/*
 * Answers questions about the current session through one replaceable object. The free functions
 * forward to the `SessionLookupAnswers` in force, whose base versions answer null and nothing, and
 * `install` wraps two functions in such an object.
 */
#include "Common/Scene/SessionLookups.h"

#include "Common/Scene/TourGuide.h"

namespace Kv {

template class InstalledHooks<SessionLookupAnswers>;

Kr::Asset* SessionLookupAnswers::currentAsset()
{
    return nullptr;
}

std::optional<std::unique_ptr<Utility::ITourGuideHelper>> SessionLookupAnswers::activeTourGuideHelper()
{
    return std::nullopt;
}

} // namespace Kv

namespace Kv::SessionLookups {

void install(CurrentAsset currentAsset, ActiveTourGuideHelper activeTourGuideHelper)
{
    class FunctionAnswers final : public SessionLookupAnswers {
    public:
        Kr::Asset* currentAsset() override { return asset ? asset() : nullptr; }
        std::optional<std::unique_ptr<Utility::ITourGuideHelper>> activeTourGuideHelper() override
        {
            return tourGuideHelper ? tourGuideHelper() : std::nullopt;
        }
        CurrentAsset asset;
        ActiveTourGuideHelper tourGuideHelper;
    };
    // Static because the installed pointer is used long after this call returns; a later `install`
    // refills the same object.
    static FunctionAnswers answers;
    // Has to be read before the moves below, which leave the parameters in an unspecified state.
    const bool any = currentAsset || activeTourGuideHelper;
    answers.asset = std::move(currentAsset);
    answers.tourGuideHelper = std::move(activeTourGuideHelper);
    SessionLookupAnswers::install(any ? &answers : nullptr);
}

Kr::Asset* currentAsset()
{
    return SessionLookupAnswers::get().currentAsset();
}

std::optional<std::unique_ptr<Utility::ITourGuideHelper>> activeTourGuideHelper()
{
    return SessionLookupAnswers::get().activeTourGuideHelper();
}

} // namespace Kv::SessionLookups
