#pragma once

#include "Common/Resources/LanguageSelection.h"
#include "Common/Resources/Resources.h"

namespace Kv {

/// The load-time registrations of the resources: the cube's text-command area and its "SetLocale"
/// command, then the resource manager, which settles the language and registers the bundles.
/// Destroyed in reverse when the library unloads.
struct ResourceRegistrations {
    TextCommandSubjectAreaOrbicon orbiconArea;
    TextCmdOrbiconSetLocale orbiconSetLocale;
    Resources resources;
};

} // namespace Kv
