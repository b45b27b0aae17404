#include "presets/PresetRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "Inputs/CommandExpressionTranslator.h"
#include "Inputs/ICommandPresetsExpressionTargetInput.h"
#include "presets/CommandPresetTasks.h"
#include "presets/CommandPresetsInputsAdaptor.h"
#include "presets/SupportsCommandPresets.h"

namespace Kv {

struct PresetItems {
    // What a new input set asks of the presets, installed before and removed after the rest.
    HookInstallation<PresetsForInputSets, InputSetPresets> inputSets;
    Kr::InterfaceRegister translatorProvider{"Kv::IProvidesCommandExpressionsTranslator",
                                             &IProvidesCommandExpressionsTranslator::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister loadDefaultTask{"Kv::LoadDefaultCommandPresetTask",
                                          &LoadDefaultCommandPresetTask::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister resetCurrentTask{"Kv::ResetCurrentCommandPresetTask",
                                           &ResetCurrentCommandPresetTask::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister expressionTarget{"Kv::ICommandPresetsExpressionTargetInput",
                                           &ICommandPresetsExpressionTargetInput::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister presetSupport{"Kv::SupportsCommandPresets",
                                        &SupportsCommandPresets::queryInterfaceOrGetInterfaces};
};

template class Registrations<PresetItems>;

} // namespace Kv
