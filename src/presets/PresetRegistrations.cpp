/*
 * Holds the presets' interface registrations and the input-set hook as members of one struct, so
 * that constructing it registers them in member order and destroying it undoes them in reverse.
 */
#include "presets/PresetRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "Inputs/CommandExpressionTranslator.h"
#include "Inputs/ICommandPresetsExpressionTargetInput.h"
#include "presets/CommandPresetTasks.h"
#include "presets/CommandPresetsInputsAdaptor.h"
#include "presets/SupportsCommandPresets.h"

namespace Kv {

// Member order is load order: inputSets stays first so that its hook outlives the interface
// entries below it.
struct PresetItems {
    // What a new input set asks of the presets, installed before and removed after the rest.
    HookInstallation<PresetsForInputSets, InputSetPresets> inputSets;
    Kr::InterfaceRegister translatorProvider{Kr::identityOf<IProvidesCommandExpressionsTranslator>()};
    Kr::InterfaceRegister loadDefaultTask{Kr::identityOf<LoadDefaultCommandPresetTask>()};
    Kr::InterfaceRegister resetCurrentTask{Kr::identityOf<ResetCurrentCommandPresetTask>()};
    Kr::InterfaceRegister expressionTarget{Kr::identityOf<ICommandPresetsExpressionTargetInput>()};
    Kr::InterfaceRegister presetSupport{Kr::identityOf<SupportsCommandPresets>()};
};

// The header only declares PresetItems, so the template is instantiated here, where the struct is
// complete.
template class Registrations<PresetItems>;

} // namespace Kv
