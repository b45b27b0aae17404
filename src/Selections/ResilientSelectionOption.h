#pragma once

// The start-up registrations of the data model's option group, which holds the resilient-selection
// setting, and of the text command that switches it.

#include "Common/Export.h"

#include "Foundation/AddIns/Initializer.h"
#include "Foundation/Text/TextCommand.h"

namespace Kv {

/// "Options.ResilientSelections [/on] [/off]": switches the resilient-selection option, or reports
/// it when given neither flag ("on" wins over "off").
KV_API Kr::TextCommandResult switchResilientSelections(const Kr::TextCommandParameters& parameters);

/// The start-up list's member that hands the building of the data-model option group to the
/// application's initialisers ("dmOptionGroupInitializer"): the group is made and its stored
/// values loaded when they run, or on its first use before that. Then "Options.ResilientSelections".
struct KV_API DMOptionGroupRegistrations {
    DMOptionGroupRegistrations();
    DMOptionGroupRegistrations(const DMOptionGroupRegistrations&) = delete;
    DMOptionGroupRegistrations& operator=(const DMOptionGroupRegistrations&) = delete;

    Kr::Initializer dmOptionGroupInitializer;
    Kr::FunctionTextCommand resilientSelections;
};

} // namespace Kv
