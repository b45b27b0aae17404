/*
 * Carries the command framework's requests over to input sets and single inputs. Apart from the
 * event query, a request goes straight to the set or input it names, and this class keeps no state
 * of its own between calls. The forwarding calls do not test their pointer for null, so a caller
 * must hold a live set or input. Lists come back as returned vectors, and the event query at the
 * end condenses an event's class and context into one EventKind.
 */
#include "Inputs/InputFrameworkAccess.h"

#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"

namespace Kv {

CommandInputSet* InputFrameworkAccess::makeSet(InteractiveCommandBase* command) const
{
    return CommandInputSet::make(command);
}

void InputFrameworkAccess::destroy(CommandInputSet* set) const
{
    set->destroy();
}

// The conversion to the base class needs the full definition of CommandInputSet, included above; a
// forward declaration alone would not compile.
const Kr::Object* InputFrameworkAccess::asObject(const CommandInputSet* set) const
{
    return set;
}

std::vector<CommandInputBase*> InputFrameworkAccess::inputs(const CommandInputSet* set) const
{
    // The set fills a local list that is returned by value. The vector holds plain pointers, so it
    // does not keep the inputs alive.
    std::vector<CommandInputBase*> inputs;
    set->inputs(inputs);
    return inputs;
}

void InputFrameworkAccess::tellInputs(CommandInputSet* set, const std::function<void(CommandInputBase*)>& tell) const
{
    set->tellEach(tell);
}

void InputFrameworkAccess::begin(CommandInputSet* set) const
{
    set->begin();
}

void InputFrameworkAccess::end(CommandInputSet* set) const
{
    set->end();
}

void InputFrameworkAccess::suspend(CommandInputSet* set) const
{
    set->suspend();
}

void InputFrameworkAccess::resume(CommandInputSet* set) const
{
    set->resume();
}

bool InputFrameworkAccess::valid(const CommandInputSet* set) const
{
    return set->valid();
}

bool InputFrameworkAccess::destroyed(const CommandInputSet* set) const
{
    return set->destroyed();
}

const Lifetime* InputFrameworkAccess::lifetime(const CommandInputSet* set) const
{
    return set;
}

void InputFrameworkAccess::resetExecutionSequences(CommandInputSet* set) const
{
    set->resetExecutionSequences();
}

const Kr::Object* InputFrameworkAccess::asObject(const CommandInputBase* input) const
{
    return input;
}

bool InputFrameworkAccess::waitsToBeFreed(const CommandInputBase* input) const
{
    return Lifetime::waitsToBeFreed(input);
}

const Lifetime* InputFrameworkAccess::lifetime(const CommandInputBase* input) const
{
    return input;
}

void InputFrameworkAccess::managesHUDAndManipulator(CommandInputBase* input, bool value) const
{
    input->managesHUDAndManipulator(value);
}

void InputFrameworkAccess::preCommandEndNotification(CommandInputBase* input, bool committing) const
{
    input->preCommandEndNotification(committing);
}

std::wstring InputFrameworkAccess::toString(const CommandInputBase* input) const
{
    return input->toString();
}

std::vector<CommandInputBase*> InputFrameworkAccess::childCommandInputs(CommandInputBase* input, bool recursive) const
{
    std::vector<CommandInputBase*> children;
    input->childCommandInputs(children, recursive);
    return children;
}

bool InputFrameworkAccess::selectionDependant(const CommandInputBase* input) const
{
    return input->selectionDependant();
}

bool InputFrameworkAccess::enabled(const CommandInputBase* input) const
{
    return input->enabled();
}

void InputFrameworkAccess::enable(CommandInputBase* input) const
{
    input->enable();
}

void InputFrameworkAccess::disable(CommandInputBase* input) const
{
    input->disable();
}

void InputFrameworkAccess::hide(CommandInputBase* input) const
{
    input->hide();
}

CommandInputAccess::EventKind InputFrameworkAccess::kind(const CommandInputEvent* event) const
{
    // State changes are tested before value changes, so an event that answers to either of these
    // two interfaces is a StateChange whatever else it answers to.
    if (Kr::queryInterface<CommandInputVisibilityChangeEvent>(event)
        || Kr::queryInterface<CommandInputEnabledChangeEvent>(event))
        return EventKind::StateChange;
    // The query gives null for an event of another class, and that null is what sorts the event
    // under Other.
    const auto* change = Kr::queryInterface<CommandInputValueChangeEvent>(event);
    if (!change)
        return EventKind::Other;
    switch (change->valueChangeContext()) {
    case ValueChangeContext::Begin: return EventKind::ValueChangeBegin;
    case ValueChangeContext::End: return EventKind::ValueChangeEnd;
    case ValueChangeContext::DragEnd: return EventKind::ValueChangeDragEnd;
    // A context other than the three above counts as a plain change, so a context added to the
    // enumeration lands here until it gets its own case.
    default: return EventKind::ValueChanged;
    }
}

} // namespace Kv
