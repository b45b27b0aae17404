#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "presets/CommandPreset.h"
#include "presets/CommandPresetsAdaptor.h"

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Inputs/InputSetPresets.h"

#include <memory>

namespace Kv {

class CommandBase;
class CommandInputBase;
class CommandInputSet;
class InteractiveCommandBase;

/// Connects a preset set to the inputs of one command: captures the inputs' values into a
/// preset, applies a preset to them (previewing an interactive command once per batch), resets
/// one input, keeps the loaded-preset-dirty flag current from the input events, and offers a
/// "Preset Value" entry in the menu of an input that differs from the loaded preset.
///
/// Made by the input set of a command that supports presets, which keeps it for its own life.
/// Inputs without a UI descriptor have no key and take no part; events of inputs of other sets
/// are ignored. Whoever else holds the adaptor may outlive the set (a listener may end the command
/// while the set is told of a save): from the set's destruction on the adaptor serves nobody, and
/// its operations do nothing and answer false.
class KV_API CommandPresetsInputsAdaptor final : public CommandPresetsAdaptor, public CommandInputEventSite {
public:
    /// Empty when either is null. Subscribes to the input events and registers with the set.
    static std::shared_ptr<CommandPresetsInputsAdaptor> make(CommandPresets* presets, CommandInputSet* inputSet);
    ~CommandPresetsInputsAdaptor() override;

    /// The command of the input set; null once the set was destroyed, or for a set without one.
    CommandBase* command() const;
    /// The inputs this adaptor serves; null once they were destroyed.
    CommandInputSet* inputSet() const;

protected:
    bool onLoadPresetValues(const boost::uuids::uuid& id, const std::vector<std::wstring>& keys) override;
    bool onResetValue(const std::wstring& key) override;
    bool onSavePresetVaues(const boost::uuids::uuid& id) override;
    std::int32_t onCommandInputValuesSchemaVersion(const std::wstring& key) const override;
    bool onLoadedPresetValuesDirty() const override { return m_loadedPresetDirty; }
    bool onServes() const override { return inputSet() != nullptr; }
    void onHandlePostPresetLoaded(const boost::uuids::uuid& id) override;
    void onClearCurrentPresetSessionData() override;
    CommandPresetDisplayInfo onQueryPresetDisplayInfo(const boost::uuids::uuid& id) const override;

    void onCommandInputEvent(CommandInputEvent* event) override;

private:
    CommandPresetsInputsAdaptor(CommandPresets* presets, CommandInputSet* inputSet);

    /// The loaded preset, or the session snapshot taken of it; null when nothing is loaded.
    const CommandPreset* referencePreset() const;
    /// Whether the input is one of this adaptor's and has a key.
    bool owns(const CommandInputBase* input) const;
    void loadedPresetDirty(bool value);
    void pollLoadedPresetDirty(CommandInputBase* input);
    void pollLoadedPresetDirty();
    void onCommandInputValueChangeEvent(CommandInputEvent* event);
    void onCommandInputEnabledChangeEvent(CommandInputEvent* event);
    void onCommandInputVisibilityChangeEvent(CommandInputEvent* event) { onCommandInputEnabledChangeEvent(event); }
    void onCommandInputQueryMRUCommandEvent(CommandInputEvent* event);
    void onCommandInputTriggerMRUCommandEvent(CommandInputEvent* event);

    /// Cleared when the set is destroyed.
    CommandInputSet* m_inputSet;
    std::shared_ptr<Notification<>> m_inputSetDestroying;
    bool m_loadedPresetDirty = false;
    CommandPreset::Owned m_sessionPreset;
};

/// The presets' answer to a new input set, installed by their member of the start-up list.
class PresetsForInputSets final : public InputSetPresets {
public:
    /// An adaptor for the presets of a command that keeps them; null for any other.
    std::shared_ptr<CommandPresetsInputsAdaptor> adaptorFor(InteractiveCommandBase* command,
                                                            CommandInputSet* set) override;
};

} // namespace Kv
