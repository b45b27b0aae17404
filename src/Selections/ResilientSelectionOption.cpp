/*
 * Switches or reports one setting of the data-model option group through a text command, and
 * registers that command with an initialiser that fetches the group.
 */
#include "Selections/ResilientSelectionOption.h"

#include "Foundation/Text/TextCommandParameters.h"
#include "Selections/DMOptionGroup.h"

namespace Kv {

Kr::TextCommandResult switchResilientSelections(const Kr::TextCommandParameters& parameters)
{
    Kr::DMOptionGroup* options = Kr::DMOptionGroup::get();
    // With both flags `on` is true and wins; with `/off` alone the setter gets false.
    const bool on = parameters.hasFlag(L"on");
    if (on || parameters.hasFlag(L"off"))
        options->resilientSelection(on);
    // Read from the group, since `on` is also false when neither flag was given.
    return Kr::TextCommandResult(
        0, options->resilientSelection() ? L"Resilient Selection is on" : L"Resilient Selection is off", Kr::Status());
}

DMOptionGroupRegistrations::DMOptionGroupRegistrations()
    : dmOptionGroupInitializer(
        "dmOptionGroupInitializer", [] { Kr::DMOptionGroup::get(); }, false)
    , resilientSelections(L"Options", L"ResilientSelections",
                          L"[/on] [/off] Switches Resilient Selections on or off or reports on the setting",
                          &switchResilientSelections, {}, false, false, Kr::MCPCmdType::Standard)
{
}

} // namespace Kv
