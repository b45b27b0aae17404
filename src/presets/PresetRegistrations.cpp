#include "presets/PresetRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "presets/CommandExpressionTranslator.h"
#include "presets/CommandPresetTasks.h"
#include "presets/ICommandPresetsExpressionTargetInput.h"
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
