#pragma once

// What the scene utilities and the tour-guide task need to know of the sessions, each behind one
// small function. The session registry installs the answers when it starts; until then, and
// whenever it has no session, each answers null.

#include "Common/Export.h"
#include "Common/InstalledHooks.h"

#include <functional>
#include <memory>
#include <optional>

namespace Kr {
class Asset;
}

namespace Kv::Utility {
class ITourGuideHelper;
}

namespace Kv {

class SessionLookupAnswers;
extern template class KV_API InstalledHooks<SessionLookupAnswers>;

/// What the functions of `SessionLookups` answer; by default, null and nothing.
class KV_API SessionLookupAnswers : public InstalledHooks<SessionLookupAnswers> {
public:
    virtual Kr::Asset* currentAsset();
    virtual std::optional<std::unique_ptr<Utility::ITourGuideHelper>> activeTourGuideHelper();
};

} // namespace Kv

namespace Kv::SessionLookups {

/// The asset of the current asset session of the active workspace window.
using CurrentAsset = std::function<Kr::Asset*()>;
/// The walkthrough helper that the active environment of the active window's active asset session
/// hands out (which may be none); nothing when there is no such session or environment.
using ActiveTourGuideHelper = std::function<std::optional<std::unique_ptr<Utility::ITourGuideHelper>>()>;

/// Installs the two functions as the answers of `SessionLookupAnswers`, in place of whatever was
/// installed; an empty one answers null. Two empty ones remove the answers.
KV_API void install(CurrentAsset currentAsset, ActiveTourGuideHelper activeTourGuideHelper);

KV_API Kr::Asset* currentAsset();
KV_API std::optional<std::unique_ptr<Utility::ITourGuideHelper>> activeTourGuideHelper();

} // namespace Kv::SessionLookups
