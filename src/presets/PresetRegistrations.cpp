#include "presets/PresetRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "Inputs/CommandExpressionTranslator.h"
#include "Inputs/ICommandPresetsExpressionTargetInput.h"
#include "presets/CommandPresetTasks.h"
#include "presets/SupportsCommandPresets.h"

namespace Kv {

struct PresetItems {
    Kr::InterfaceRegister translatorProvider{Kr::identityOf<IProvidesCommandExpressionsTranslator>()};
    Kr::InterfaceRegister loadDefaultTask{Kr::identityOf<LoadDefaultCommandPresetTask>()};
    Kr::InterfaceRegister resetCurrentTask{Kr::identityOf<ResetCurrentCommandPresetTask>()};
    Kr::InterfaceRegister expressionTarget{Kr::identityOf<ICommandPresetsExpressionTargetInput>()};
    Kr::InterfaceRegister presetSupport{Kr::identityOf<SupportsCommandPresets>()};
};

template class Registrations<PresetItems>;

} // namespace Kv
