/*
 * Ties a command to the preset set registered under its uuid. Construction tidies that set and
 * subscribes the command to it; afterwards the capture methods write the reserved presets into it
 * and the tooltip query describes them. The set is looked up by uuid on each use, and without one
 * the constructor, captures and timestamp do nothing.
 */
#include "presets/SupportsCommandPresets.h"

#include "Common/Info/LocalizedString.h"
#include "presets/CommandPresets.h"

namespace Kv {

SupportsCommandPresets::SupportsCommandPresets(const boost::uuids::uuid& presetsId)
    : m_presetsId(presetsId)
{
    CommandPresets* presets = commandPresets();
    // A set registered after this point is still found by later calls, but this constructor has
    // neither tidied it nor subscribed the command to it.
    if (!presets)
        return;
    // The in-memory reserved presets belong to an earlier run of the command.
    presets->clear([](const CommandPreset* preset) { return !preset->persistent(); });
    presets->subscribe(this);
    // Runs before the command's own input set connects, so only adaptors left by earlier commands
    // are dropped.
    presets->clearAdaptors();
}

SupportsCommandPresets::~SupportsCommandPresets() = default;

CommandPresets* SupportsCommandPresets::commandPresets() const
{
    // Looked up afresh rather than kept as a pointer, so callers must check for null every time.
    return CommandPresets::get(m_presetsId);
}

void SupportsCommandPresets::captureDefaultValuesPreset(bool save, bool load)
{
    if (CommandPresets* presets = commandPresets())
        presets->addPreset(CommandPresets::defaultValuesPresetId(), CommandPresets::defaultValuesDisplayName(), true,
                           false, save, load, true);
}

void SupportsCommandPresets::captureLastUsedPreset()
{
    if (CommandPresets* presets = commandPresets())
        presets->addPreset(CommandPresets::lastUsedValuesPresetId(), CommandPresets::lastUsedValuesDisplayName(), true,
                           true, true, false, true);
}

void SupportsCommandPresets::onCaptureFeatureValuesPreset()
{
    if (CommandPresets* presets = commandPresets())
        presets->addPreset(CommandPresets::featureValuesPresetId(), CommandPresets::featureValuesDisplayName(), true,
                           false, true, true, false);
}

void SupportsCommandPresets::bumpAppliedTimestampOnActivePreset()
{
    // The loaded id may name no preset in the set; then nothing is stamped.
    if (CommandPresets* presets = commandPresets())
        if (CommandPreset* active = presets->preset(presets->loadedPresetId()))
            active->bumpApplied();
}

CommandPresetDisplayInfo SupportsCommandPresets::onQueryPresetDisplayInfo(const boost::uuids::uuid& id) const
{
    CommandPresetDisplayInfo info;
    // The reserved ids are compared first; whatever matches none of them, even an id the set does
    // not hold, gets the custom preset's tooltip.
    if (id == CommandPresets::defaultValuesPresetId())
        info.tooltip = localizedString("AppliesTheDefaultValuesProvidedByTalvex",
                                       "Applies the default values provided by Talvex.");
    else if (id == CommandPresets::lastUsedValuesPresetId())
        info.tooltip = localizedString("AppliesTheLastValuesYouUsed", "Applies the last values you used.");
    else if (id == CommandPresets::featureValuesPresetId())
        info.tooltip = localizedString("AppliesTheFeatureValues", "Applies the values from edited feature.");
    else
        info.tooltip = localizedString("AppliesTheCustomPresetValues", "Applies the values from this custom preset.");
    return info;
}

} // namespace Kv
