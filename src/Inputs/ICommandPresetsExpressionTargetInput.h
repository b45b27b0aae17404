#pragma once

#include "Common/Export.h"
#include "Foundation/Object.h"
#include "Inputs/CommandPresetValue.h"

namespace Kv {

class CommandExpressionTranslator;

/// Inputs whose preset value may be an expression. The presets adaptor calls these after the
/// input's own `savePresetValues` and `loadPresetValues`; the translator may be null. The inputs
/// own this interface, which the presets call.
class KV_API ICommandPresetsExpressionTargetInput {
    KR_INTERFACE_ROOT(Kv::ICommandPresetsExpressionTargetInput)

public:
    void savePresetExpression(CommandPresetValueList& values, const CommandExpressionTranslator* translator) const
    {
        onSavePresetExpression(values, translator);
    }
    void loadPresetExpression(int schemaVersion, const CommandPresetValueList& values,
                              const CommandExpressionTranslator* translator)
    {
        onLoadPresetExpression(schemaVersion, values, translator);
    }

protected:
    virtual void onSavePresetExpression(CommandPresetValueList& values,
                                        const CommandExpressionTranslator* translator) const = 0;
    virtual void onLoadPresetExpression(int schemaVersion, const CommandPresetValueList& values,
                                        const CommandExpressionTranslator* translator) = 0;
};

} // namespace Kv
