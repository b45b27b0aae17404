#include "presets/PresetRegistrations.h"

#include "presets/CommandExpressionTranslator.h"
#include "presets/CommandPresetTasks.h"
#include "presets/ICommandPresetsExpressionTargetInput.h"
#include "presets/SupportsCommandPresets.h"

namespace Kv {

struct PresetRegistrations::Items {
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

PresetRegistrations::PresetRegistrations()
    : items(std::make_unique<Items>())
{
}

PresetRegistrations::~PresetRegistrations() = default;

} // namespace Kv
