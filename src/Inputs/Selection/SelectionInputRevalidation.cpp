#include "Inputs/Selection/SelectionInputRevalidation.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Busy/BusyOperation.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Selections/CompositeSelectionFilter.h"
#include "Selections/InteractiveCommandSelectionFilter.h"

#include <algorithm>
#include <deque>

namespace Kv {

namespace {

/// The pending task; the task clears it when it goes.
RevalidateSelectionStateTask* g_pendingTask = nullptr;

using InputWalk = Lifetime::Walk<SelectionCommandInput>;

/// What one look over a set's selection inputs finds.
struct Survey {
    /// The input to activate; null for none.
    SelectionCommandInput* chosen = nullptr;
    bool everyInputPrunes = true;
};

/// Chooses the input to activate among those of the walk that are not destroyed.
Survey survey(const InputWalk& walk, bool activateFirst)
{
    Survey found;
    for (SelectionCommandInput* input : walk.objects()) {
        if (input->destroyed())
            continue;
        if (input->defaultActive())
            found.chosen = input;
        else if (!found.chosen) {
            if (activateFirst)
                found.chosen = input;
        } else if (!found.chosen->visible() && input->visible())
            found.chosen = input;
        found.everyInputPrunes = found.everyInputPrunes && (input->enableBehavior() & EnablePruneSessionSelection);
    }
    return found;
}

/// The required filters of the inputs of the walk that are not destroyed: a destroyed input's
/// filter takes no part any more.
Kr::SelectionFilterList requiredFilters(const InputWalk& walk)
{
    Kr::SelectionFilterList filters;
    for (SelectionCommandInput* input : walk.objects())
        if (!input->destroyed())
            filters.push_back(input->requiredFilter());
    return filters;
}

/// Installs each input's filter in the command's selection state, where inputs are filled from the
/// pre-command selection, the last one of the pass marked so. Stops once GOES_ON answers false.
template <class GoesOn>
void pushFilters(const InputWalk& walk, const GoesOn& goesOn)
{
    const std::vector<SelectionCommandInput*>& inputs = walk.objects();
    const auto destroyed = [](const SelectionCommandInput* input) { return input->destroyed(); };
    for (auto input = inputs.begin(); input != inputs.end() && goesOn(); ++input) {
        if ((*input)->destroyed())
            continue;
        const bool last = std::all_of(input + 1, inputs.end(), destroyed);
        if (InteractiveCommandSelectionState* state = interactiveSelectionState(*input))
            state->pushSelectionInputFilter(*input, last);
    }
}

void activateChosen(SelectionCommandInput* chosen, bool activateFirst)
{
    if (!chosen || !(activateFirst || chosen->defaultActive()))
        return;
    if (!chosen->enabled()) {
        chosen->enable();
        return;
    }
    // Already enabled, it would not announce itself again.
    SelectionInputStateChangeEvent event(chosen, SelectionInputStateChangeEvent::Activated);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

/// Only the select command starts with the filters' selection categories on.
void enableCategoriesAtCommandStart(const CommandInputSet* set, const Kr::SelectionFilterList& filters)
{
    InteractiveCommandBase* command = set ? set->command() : nullptr;
    const bool isSelectCommand = command && command->commandDefinition()
                              && command->commandDefinition()->id() == CommandDefinition::selectCommandId();
    for (Kr::SelectionCategory* category : Kr::EnumerableSelectionFilter::getSortedSelectionCategories(filters))
        category->setEnableAtCommandStart(isSelectCommand);
}

} // namespace

// Resilient selections ------------------------------------------------------------------------

void promoteResilientSelections(SelectionCommandInput& input)
{
    // Each selection is asked with a list of its own: a shared list would make every later
    // selection look promoted once one was.
    Kr::SelectionList promoted;
    Kr::SelectionList promotions;
    for (const auto& selection : input.value().selections()) {
        auto* logical = dynamic_cast<Kr::LogicalSelection*>(selection.get());
        if (!logical)
            continue;
        Kr::SelectionList own;
        logical->promoteResilientSelection(own);
        if (own.empty())
            continue;
        promoted.push_back(selection);
        promotions.insert(promotions.end(), own.begin(), own.end());
    }
    if (promoted.empty())
        return;
    input.removeSelections(promoted);
    input.addSelections(promotions);
}

// Revalidation --------------------------------------------------------------------------------

RevalidateSelectionStateTask* RevalidateSelectionStateTask::pending()
{
    return g_pendingTask;
}

void RevalidateSelectionStateTask::schedule(SelectionCommandInput* input)
{
    if (g_pendingTask) {
        g_pendingTask->m_input = input;
        return;
    }
    g_pendingTask = new RevalidateSelectionStateTask(input);
    Kr::Application::get()->tasks()->add(g_pendingTask);
}

void RevalidateSelectionStateTask::drop()
{
    RevalidateSelectionStateTask* task = g_pendingTask;
    if (!task)
        return;
    if (Kr::Tasks* list = task->list())
        list->remove(task);
    // Dropped from inside its own run (an input that ends with its command), it is freed as the
    // run returns.
    task->retire();
}

void RevalidateSelectionStateTask::inputDestroyed(SelectionCommandInput* input)
{
    if (!g_pendingTask || g_pendingTask->m_input != input)
        return;
    for (SelectionCommandInput* other : selectionInputsOf(input->commandInputSet()))
        if (other != input) {
            g_pendingTask->m_input = other;
            return;
        }
    drop();
}

RevalidateSelectionStateTask::~RevalidateSelectionStateTask()
{
    if (g_pendingTask == this)
        g_pendingTask = nullptr;
}

bool RevalidateSelectionStateTask::onExecute()
{
    if (!CommandMgr::getActiveCommandManager(-1))
        return false;
    if (!m_input)
        return true;
    CommandInputSet* set = m_input->commandInputSet();
    if (!set) {
        m_input->onRevalidationTaskExecuted();
        return true;
    }
    // Filling an input from the pre-command selection, activating the chosen one and pruning the
    // session tell listeners, who may destroy an input or end the command, which drops this task:
    // the run skips what was destroyed and stops once the task was dropped or the set went.
    const Call call(*this);
    InputWalk walk(*set);
    for (SelectionCommandInput* input : selectionInputsOf(set))
        walk.keep(input);
    const auto goesOn = [&call, &walk] { return call.lives() && walk.walkerLives(); };
    BusyOperation busy(false, 2.0);

    const bool activateFirst = set->activateFirstSelectionInput();
    pushFilters(walk, goesOn);
    if (!goesOn())
        return true;
    activateChosen(survey(walk, activateFirst).chosen, activateFirst);
    if (!goesOn())
        return true;
    enableCategoriesAtCommandStart(set, requiredFilters(walk));
    const Survey found = survey(walk, activateFirst);
    Kr::SelectionSet* session = m_input->sessionSelectionSet();
    // The input hears that the revalidation ran whatever a listener throws as the pruning ends; the
    // throw goes on after.
    Kr::FirstThrow thrown;
    if (found.everyInputPrunes && session && !session->empty())
        thrown.run([&] { pruneSession(walk, *session); });
    if (goesOn())
        thrown.run([this] { m_input->onRevalidationTaskExecuted(); });
    thrown.rethrow();
    return true;
}

bool RevalidateSelectionStateTask::onRetire(bool)
{
    if (g_pendingTask == this)
        g_pendingTask = nullptr;
    m_input = nullptr;
    onPreDelete();
    return true;
}

void RevalidateSelectionStateTask::pruneSession(const InputWalk& walk, Kr::SelectionSet& session)
{
    std::vector<SelectionCommandInput*> inputs;
    for (SelectionCommandInput* input : walk.objects())
        if (!input->destroyed())
            inputs.push_back(input);
    std::deque<Kr::RaisedFlag> ignoring;
    for (SelectionCommandInput* input : inputs)
        ignoring.emplace_back(input->m_mirror.ignoringFlag());
    session.changeEach(session.selections(), true, [&session, &inputs](const auto& selection) {
        const bool kept = std::any_of(inputs.begin(), inputs.end(), [&selection](SelectionCommandInput* input) {
            return (input->enabled() || (input->disableBehavior() & DisableKeepSelectionsInSession))
                && input->containsSelection(selection);
        });
        if (!kept)
            session.remove(selection, false);
    });
}

} // namespace Kv
