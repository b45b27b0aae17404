#include "presets/CommandPresetTasks.h"

#include "presets/CommandPresets.h"

#include "Foundation/Text/Transcript.h"

namespace Kv {

bool LoadDefaultCommandPresetTask::onExecute()
{
    if (CommandPresets* presets = CommandPresets::get(m_presetsId)) {
        Kr::DisableNestedTranscriptTrigger quiet;
        presets->loadDefaultPreset();
    }
    return true;
}

bool ResetCurrentCommandPresetTask::onExecute()
{
    if (CommandPresets* presets = CommandPresets::get(m_presetsId)) {
        // What an adaptor tells as it lets go of the session's data may take the set back: the load
        // after it then finds the set gone and applies nothing.
        const Lifetime::Call call(*presets);
        presets->clearCurrentPresetSessionData();
        presets->loadPreset(presets->loadedPresetId(), true, m_keys);
    }
    return true;
}

} // namespace Kv
