#include "Manipulators/MultiInputManipulator.h"

#include "CommandFramework/Definitions/CommandUIData.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/ManipulatorEvents.h"
#include "Inputs/Values/UsesManipulator.h"
#include "Manipulators/OwnInputSet.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::MultiInputManipulator);

namespace Kv {

namespace {

std::vector<CommandInputBase*> inputsOf(const CommandInputSet* set)
{
    std::vector<CommandInputBase*> inputs;
    if (set)
        set->inputs(inputs);
    return inputs;
}

/// The first visible handle of an enabled input that uses handles, or null.
Manipulator* firstVisibleManipulator(CommandInputBase* input)
{
    if (!input || !input->enabled())
        return nullptr;
    auto* uses = Kr::queryInterface<UsesManipulator>(input);
    if (!uses)
        return nullptr;
    // The list may be made here; walk a copy, since activation notifies companions.
    const std::vector<Manipulator*> manipulators = uses->getManipulators();
    for (Manipulator* manipulator : manipulators)
        if (manipulator && manipulator->visible())
            return manipulator;
    return nullptr;
}

void activate(Manipulator* manipulator)
{
    // A listener of the active handle's stepping down may destroy the one to activate, which then
    // activates no more.
    const Lifetime::Call call(*manipulator);
    if (Manipulator* active = Manipulator::activeManipulator())
        active->deactivateManipulator();
    manipulator->activateManipulator();
}

} // namespace

MultiInputManipulator::MultiInputManipulator(InteractiveCommandBase* command)
    : Manipulator(command)
{
    queueCompanionCreation<MultiInputManipulator>();
    m_allowActivation = false;
}

MultiInputManipulator::~MultiInputManipulator()
{
    // A set left behind would keep inputs and their handles that point back at this handle. The
    // kind is gone already: its inputs' last events must not reach it.
    CommandInputEventSource::get().unsubscribe(this);
    destroyCommandInputSet();
}

void MultiInputManipulator::begin()
{
    if (released())
        return;
    // Listeners of the set's announcement and of its inputs' beginning may destroy this handle.
    const AnswerScope answering(*this);
    if (!m_pCommandInputSet) {
        CommandInputSet* set = CommandInputSet::make(command());
        // Where a listener destroyed the set, as it was made or while the kind made its inputs
        // (where the kind stopped), the handle forgets the set and goes no further.
        if (!set)
            return;
        m_pCommandInputSet = set;
        if (!fillAndBeginOwnInputSet(*this, answering, *set,
                                     [this](CommandInputSet* inputs) { createCommandInputs(inputs); })) {
            if (m_pCommandInputSet == set)
                m_pCommandInputSet = nullptr;
            return;
        }
        if (!answering.handleLives())
            return;
    }
    m_begunNotification->notify(true);
    if (answering.handleLives())
        onBegin();
}

void MultiInputManipulator::enableAndShow(CommandInputBase* input, bool on)
{
    if (!input)
        return;
    // A listener of the first change may destroy the input.
    const Lifetime::Call call(*input);
    if (on) {
        input->enable();
        if (call.lives())
            input->show(true);
    } else {
        input->disable();
        if (call.lives())
            input->hide();
    }
}

bool MultiInputManipulator::tellOwnInputs(const std::function<void(CommandInputBase*)>& tell)
{
    Lifetime::Walk<CommandInputBase> walk(static_cast<const Manipulator&>(*this));
    const std::vector<CommandInputBase*> inputs = inputsOf(m_pCommandInputSet);
    walk.reserve(inputs.size());
    for (CommandInputBase* input : inputs)
        walk.keep(input);
    return walk.tell(tell);
}

void MultiInputManipulator::enable()
{
    if (released())
        return;
    const AnswerScope answering(*this);
    auto& source = CommandInputEventSource::get();
    const bool lives = tellOwnInputs([this, &source](CommandInputBase* input) {
        input->managesHUDAndManipulator(true);
        source.subscribe(this, input);
        if (input->enabled()) {
            if (auto* uses = Kr::queryInterface<UsesManipulator>(input))
                uses->requeryManipulatorPlacementData();
        } else {
            input->enable();
        }
    });
    if (!lives)
        return;
    m_enabledNotification->notify(true);
    if (!answering.handleLives())
        return;
    onEnabled();
    if (!answering.handleLives())
        return;

    if (!m_pCommandInputSet || !command() || !command()->getCmdUIData()
        || !command()->getCmdUIData()->isActiveManipulatorRequired())
        return;
    // Only the first input that has handles is considered, even when none of them is visible.
    for (CommandInputBase* input : inputsOf(m_pCommandInputSet)) {
        auto* uses = input->enabled() ? Kr::queryInterface<UsesManipulator>(input) : nullptr;
        if (!uses || uses->getManipulators().empty())
            continue;
        if (Manipulator* found = firstVisibleManipulator(input))
            activate(found);
        return;
    }
}

void MultiInputManipulator::disable()
{
    if (released())
        return;
    const AnswerScope answering(*this);
    m_enabledNotification->notify(false);
    if (!answering.handleLives())
        return;
    onDisabled();
    if (!answering.handleLives())
        return;
    auto& source = CommandInputEventSource::get();
    tellOwnInputs([this, &source](CommandInputBase* input) {
        if (!input->enabled())
            return;
        source.unsubscribe(this, input);
        input->disable();
    });
}

void MultiInputManipulator::end()
{
    if (released())
        return;
    // Listeners of the inputs' end may destroy this handle.
    const AnswerScope answering(*this);
    onPreEnd();
    if (answering.handleLives())
        destroyCommandInputSet();
    if (answering.handleLives())
        m_begunNotification->notify(false);
    if (answering.handleLives())
        onEnd();
}

void MultiInputManipulator::destroyCommandInputSet()
{
    if (!m_pCommandInputSet)
        return;
    // Forget the set first: ending it may reach back into this handle, and a listener of an input's
    // end may destroy the set itself.
    CommandInputSet* set = m_pCommandInputSet;
    m_pCommandInputSet = nullptr;
    const Lifetime::Call ending(*set);
    set->end();
    if (ending.lives())
        set->destroy();
}

void MultiInputManipulator::activateInput(CommandInputBase* input)
{
    if (Manipulator* found = firstVisibleManipulator(input))
        activate(found);
}

void MultiInputManipulator::getCommandInputs(std::vector<CommandInputBase*>& inputs) const
{
    if (m_pCommandInputSet)
        m_pCommandInputSet->inputs(inputs);
}

void MultiInputManipulator::followInput(const CommandInputBase* input)
{
    if (input)
        CommandInputEventSource::get().subscribe(this, input);
}

void MultiInputManipulator::notifyCommandInputEvent(CommandInputEvent* event)
{
    m_commandInputEventNotification->notify(event);
}

} // namespace Kv
