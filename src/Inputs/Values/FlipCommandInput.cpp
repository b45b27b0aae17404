/*
 * Holds a boolean that turns over each time its canvas handle reports a flip. The handle comes
 * either from a placement record passed to make or, failing that, from the command that owns the
 * input set. The begin, end and disable hooks touch the handle only when the input manages its own
 * HUD and handles. Presets go through the check box's helpers, so both kinds of input share one
 * format.
 */
#include "Inputs/Values/FlipCommandInput.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/ManipulatorEvents.h"
#include "Inputs/Values/ValueInputHandles.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::FlipCommandInput);

namespace Kv {

// ---------------------------------------------------------------------------------------------
// Life

FlipCommandInput::FlipCommandInput(CommandInputSet* set, std::uint8_t id, Info* info, bool hideManipulatorOnDisable)
    : CommandInput<bool>(set, id, info)
    , m_hideManipulatorOnDisable(hideManipulatorOnDisable)
{
    selectionDependant(false);
    queueCompanionCreation<FlipCommandInput>();
}

FlipCommandInput::~FlipCommandInput() = default;

FlipCommandInput* FlipCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info,
                                         bool hideManipulatorOnDisable, FlipManipulatorPlacementData* placement)
{
    auto* input = new FlipCommandInput(set, id, info, hideManipulatorOnDisable);
    if (!input->postCreation())
        return nullptr;
    // Appending the handle now keeps the list from being empty, so createManipulators is not
    // needed to supply one.
    if (placement)
        if (Manipulator* handle = ValueInputHandles::get().makeFlip(*placement, *input))
            input->appendManipulator(handle);
    return input;
}

FlipManipulator* FlipCommandInput::manipulator()
{
    const auto& handles = getManipulators();
    // The list can still be empty here, since createManipulators adds nothing without a command,
    // and front() on an empty vector is undefined.
    return handles.empty() ? nullptr : ValueInputHandles::get().asFlip(handles.front());
}

// ---------------------------------------------------------------------------------------------
// Framework hooks

void FlipCommandInput::savePresetValues(CommandPresetValueList& values) const
{
    if (storeWithPresets())
        BoolInputSettings::save(values, value());
}

void FlipCommandInput::loadPresetValues(int schemaVersion, const CommandPresetValueList& values)
{
    // Null leaves the current value alone. Unlike saving, loading does not consult
    // storeWithPresets.
    if (const bool* loaded = BoolInputSettings::loadedValue(schemaVersion, values))
        value(*loaded);
}

void FlipCommandInput::onValidate()
{
    // Both states are acceptable, so there is nothing to test.
    valid(true);
}

void FlipCommandInput::onBegin()
{
    // The two ways of beginning exclude each other: a managing input never reaches the base
    // onBegin.
    if (managesHUDAndManipulator()) {
        beginUsingManipulator(true);
        return;
    }
    CommandInput<bool>::onBegin();
}

void FlipCommandInput::onEnd()
{
    // Repeats the test made in onBegin, so the answer must not change in between or the handle's
    // use would begin without ending.
    if (managesHUDAndManipulator())
        endUsingManipulator();
}

void FlipCommandInput::onEnabled()
{
    // Unconditional, unlike onDisabled, so enabling does not depend on whether disabling hid the
    // handle.
    UsesManipulator::onEnabled(true);
}

void FlipCommandInput::onDisabled()
{
    // Both conditions are needed: with the flag off, a disabled input leaves its handle showing.
    if (managesHUDAndManipulator() && m_hideManipulatorOnDisable)
        UsesManipulator::onDisabled();
}

void FlipCommandInput::onCreateTranscriptEntry(std::wstring& entry)
{
    // The check box's line: whatever replays it sets the input named by the quoted key.
    entry = L"Commands.SetBool \"" + key() + L"\" " + (value() ? L"1" : L"0") + L" ";
}

void FlipCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    CommandInputSet* set = commandInputSet();
    InteractiveCommandBase* command = set ? set->command() : nullptr;
    // makeFlip takes the command by reference, so an input without a set, or a set without a
    // command, gets no handle.
    if (!command)
        return;
    if (Manipulator* handle = ValueInputHandles::get().makeFlip(*command, *this))
        manipulators.push_back(handle);
}

void FlipCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    if (!event || !event->query<FlipManipulatorEvent>())
        return;
    // Whatever the handle reports, a flip turns the value over; an unset value takes the
    // negation of the default.
    value(!value(), true);
}

} // namespace Kv
