#include "Inputs/Values/UsesManipulator.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/Workspace/WorkspaceUIActions.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/Transcript.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/CommandInputUIData.h"
#include "Inputs/Values/InputHandleAccess.h"

#include <algorithm>
#include <vector>

namespace Kv {

namespace {

/// Asks the window for a synthetic mouse move once the handles are shown, so that they react to
/// the cursor without waiting for the user to move it.
class FakeMouseMoveEventTask final : public Kr::Task {
    KR_INTERFACE(FakeMouseMoveEventTask, Kr::Task)

public:
    bool onExecute() override
    {
        WorkspaceWindowUIAction::make()->fakeMouseMoveEvent();
        return true;
    }
};

void requestFakeMouseMove()
{
    auto* application = Kr::Application::get();
    auto* tasks = application ? application->tasks(false) : nullptr;
    if (!tasks)
        return;
    tasks->add(new FakeMouseMoveEventTask);
}

} // namespace

Kr::InterfaceIdentity fakeMouseMoveEventTaskIdentity()
{
    return Kr::identityOf<FakeMouseMoveEventTask>();
}

UsesManipulator::~UsesManipulator()
{
    // A handle that goes with a drag open ends it; the input is no longer there to hear that.
    ManipulatorEventSource::get().unsubscribeAll(this);
    destroyManipulators();
}

CommandInputBase* UsesManipulator::asInput()
{
    return dynamic_cast<CommandInputBase*>(this);
}

void UsesManipulator::beginUsingManipulator(bool)
{
    if (!m_manipulators.empty())
        return;
    std::vector<Manipulator*> made;
    createManipulators(made);
    for (auto* manipulator : made)
        if (manipulator)
            adopt(manipulator);
}

void UsesManipulator::endUsingManipulator()
{
    destroyManipulators();
}

void UsesManipulator::appendManipulator(Manipulator* manipulator)
{
    if (manipulator)
        adopt(manipulator);
}

void UsesManipulator::adopt(Manipulator* manipulator)
{
    m_manipulators.push_back(manipulator);
    // A command may destroy the handle itself; the input must not reach it afterwards.
    InputHandleAccess::get().whenGone(manipulator, this,
                                      [this, manipulator] { std::erase(m_manipulators, manipulator); });
}

void UsesManipulator::destroyManipulators()
{
    // Take the list first: destroying a handle may reach back into this input, and a listener of
    // a handle's goodbye may destroy another handle or the input.
    const std::vector<Manipulator*> manipulators = std::move(m_manipulators);
    m_manipulators.clear();
    InputHandleAccess::get().destroyEach(manipulators, this);
}

void UsesManipulator::eachHandle(const std::function<void(Manipulator&)>& step)
{
    const Lifetime::MaybeCall call(asInput());
    const std::vector<Manipulator*> manipulators = m_manipulators;
    for (auto* manipulator : manipulators) {
        if (call.destroyed())
            return;
        if (usesManipulator(manipulator))
            step(*manipulator);
    }
}

const std::vector<Manipulator*>& UsesManipulator::getManipulators()
{
    beginUsingManipulator();
    return m_manipulators;
}

bool UsesManipulator::hasActiveManipulator() const
{
    return std::any_of(m_manipulators.begin(), m_manipulators.end(), [](const Manipulator* manipulator) {
        return InputHandleAccess::get().isActiveManipulator(manipulator);
    });
}

bool UsesManipulator::usesManipulator(const Manipulator* manipulator) const
{
    return std::find(m_manipulators.begin(), m_manipulators.end(), manipulator) != m_manipulators.end();
}

void UsesManipulator::previewManipulator(bool show)
{
    eachHandle([show](Manipulator& manipulator) { InputHandleAccess::get().visible(&manipulator, show, true); });
}

void UsesManipulator::requeryManipulatorPlacementData()
{
    eachHandle([](Manipulator& manipulator) { InputHandleAccess::get().requeryPlacementData(&manipulator); });
}

void UsesManipulator::usesPreview(bool usesPreview)
{
    eachHandle(
        [usesPreview](Manipulator& manipulator) { InputHandleAccess::get().usesPreview(&manipulator, usesPreview); });
}

void UsesManipulator::onEnabled(bool requery)
{
    if (m_manipulators.empty())
        return;
    auto* input = asInput();
    // A placement query reaches the command, which may destroy the input or any of its handles.
    const Lifetime::MaybeCall call(input);
    if (input && !input->visible())
        input->show(true);
    const auto goesOn = [&](const Manipulator& manipulator) {
        return !call.destroyed() && usesManipulator(&manipulator);
    };
    auto& source = ManipulatorEventSource::get();
    const InputHandleAccess& handles = InputHandleAccess::get();
    eachHandle([&](Manipulator& manipulator) {
        disableCmdInptVisibility(&manipulator);
        if (!goesOn(manipulator))
            return;
        source.subscribe(this, &manipulator);
        if (requery)
            handles.requeryPlacementData(&manipulator);
        if (goesOn(manipulator))
            handles.visible(&manipulator, true, true);
    });
    if (call.destroyed())
        return;
    if (!Kr::TranscriptMgr::get().replaying())
        requestFakeMouseMove();
}

void UsesManipulator::onDisabled()
{
    if (m_manipulators.empty())
        return;
    auto* input = asInput();
    const Lifetime::MaybeCall call(input);
    auto& source = ManipulatorEventSource::get();
    eachHandle([&](Manipulator& manipulator) {
        // Unsubscribed first: a listener of the visibility may destroy the handle.
        source.unsubscribe(this, &manipulator);
        InputHandleAccess::get().visible(&manipulator, false, true);
    });
    if (call.destroyed())
        return;
    if (m_hideInputOnDisable && input && input->visible())
        input->hide();
}

void UsesManipulator::disableCmdInptVisibility(Manipulator*)
{
    auto* input = asInput();
    if (!input)
        return;
    input->focus(false);
    CommandInputUIData::make(input)->setInputControlVisiblity(false, CommandInputUIData::eVisibilityFollowsHandle);
}

void UsesManipulator::onManipulatorEvent(ManipulatorEvent* event)
{
    auto* input = asInput();
    if (!event || (input && input->destroyed()))
        return;
    // Whatever the sink or the command does with the drag may destroy the input.
    const Lifetime::MaybeCall call(input);

    if (const auto* change = event->query<ManipulatorChangeEvent>()) {
        switch (change->context()) {
        case ManipulatorChangeEvent::eChangesBegin: m_dragBegun = true; break;
        case ManipulatorChangeEvent::eChanged:
            // The value comes from the handle, not from typing in the dialog.
            if (input && m_dragBegun)
                input->editedByUI(false);
            break;
        case ManipulatorChangeEvent::eChangesEnd:
            m_changesEnding = true;
            m_dragBegun = false;
            if (input)
                input->focus(true);
            break;
        default: break;
        }
        if (call.destroyed())
            return;
    }

    if (auto* query = event->query<ManipulatorPlacementQueryEvent>(); query && input) {
        answerPlacementQuery(*input, *query);
        // The record named the input; the handle must not follow one that its command destroyed.
        if (auto* record = query->getPlacementData(); record && call.destroyed())
            InputHandleAccess::get().forgetInput(*record, *input);
        return;
    }

    onManipulatorEventSink(event);
    if (!call.destroyed())
        m_changesEnding = false;
}

void UsesManipulator::answerPlacementQuery(CommandInputBase& input, ManipulatorPlacementQueryEvent& query)
{
    if (auto* record = query.getPlacementData()) {
        const CommandInputSet* set = input.commandInputSet();
        InteractiveCommandBase* command = set ? set->command() : nullptr;
        const std::wstring hudName = command ? command->hudName() : std::wstring();
        InputHandleAccess::get().nameInput(*record, command ? &hudName : nullptr, input);
    }
    CommandInputManipulatorPlacementQueryEvent forwarded(&input, &query);
    CommandInputEventSource::get().fireCommandInputEvent(&forwarded);
}

} // namespace Kv
