#pragma once

#include "Inputs/CommandInput.h"
#include "Inputs/Values/UsesManipulator.h"

#include <cstdint>

namespace Kv {

class FlipCommandInput;
class FlipManipulator;
class FlipManipulatorPlacementData;

using CompanionClassFactoryForFlipCommandInput = CompanionClassFactoryFor<FlipCommandInput>;

/// A yes/no input turned over by picking its on-canvas flip handle. Every flip event negates the
/// value, whatever state the event reports, so each one is one value change. Its presets and its
/// transcript line are the check box's: one preset value "value", and "Commands.SetBool "key" 1 "
/// (or 0). It keeps no remembered last setting.
class KV_API FlipCommandInput : public CommandInput<bool>, public UsesManipulator {
    KR_INTERFACE(Kv::FlipCommandInput, CommandInput<bool>, UsesManipulator)

public:
    /// With a placement record, the input takes a flip handle made from it and bound to it, so it
    /// makes no other; the record stays the caller's. `hideManipulatorOnDisable` lets disabling
    /// hide the handles of an input that manages its HUD and handles.
    static FlipCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info, bool hideManipulatorOnDisable,
                                  FlipManipulatorPlacementData* placement = nullptr);

    /// The first handle when it is a flip handle, made first when there are none.
    FlipManipulator* manipulator();
    bool hideManipulatorOnDisable() const { return m_hideManipulatorOnDisable; }

    void savePresetValues(CommandPresetValueList& values) const override;
    void loadPresetValues(int schemaVersion, const CommandPresetValueList& values) override;

protected:
    FlipCommandInput(CommandInputSet* set, std::uint8_t id, Info* info, bool hideManipulatorOnDisable);
    ~FlipCommandInput() override;

    void onValidate() override;
    void onBegin() override;
    void onEnd() override;
    void onEnabled() override;
    void onDisabled() override;
    void onCreateTranscriptEntry(std::wstring& entry) override;

    void createManipulators(std::vector<Manipulator*>& manipulators) override;
    void onManipulatorEventSink(ManipulatorEvent* event) override;

private:
    bool m_hideManipulatorOnDisable;
};

} // namespace Kv
