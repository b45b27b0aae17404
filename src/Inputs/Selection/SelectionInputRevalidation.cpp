#include "Inputs/Selection/SelectionInputRevalidation.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Busy/BusyOperation.h"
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

/// What one walk over a set's selection inputs finds.
struct Survey {
    /// The input to activate; null for none.
    SelectionCommandInput* chosen = nullptr;
    bool everyInputPrunes = true;
    Kr::SelectionFilterList filters;
};

/// Chooses the input to activate, collects the required filters and installs each input's filter
/// in the command's selection state, where inputs are filled from the pre-command selection.
Survey survey(const std::vector<SelectionCommandInput*>& inputs, bool activateFirst,
              InteractiveCommandSelectionState* state)
{
    Survey found;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SelectionCommandInput* input = inputs[i];
        if (input->defaultActive())
            found.chosen = input;
        else if (!found.chosen) {
            if (activateFirst)
                found.chosen = input;
        } else if (!found.chosen->visible() && input->visible())
            found.chosen = input;
        found.everyInputPrunes = found.everyInputPrunes && (input->enableBehavior() & EnablePruneSessionSelection);
        found.filters.push_back(input->requiredFilter());
        if (state)
            state->pushSelectionInputFilter(input, i + 1 == inputs.size());
    }
    return found;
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
    task->destroy();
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
    BusyOperation busy(false, 2.0);

    CommandInputSet* set = m_input->commandInputSet();
    const std::vector<SelectionCommandInput*> inputs = selectionInputsOf(set);
    const bool activateFirst = set && set->activateFirstSelectionInput();
    const Survey found = survey(inputs, activateFirst, interactiveSelectionState(m_input));
    activateChosen(found.chosen, activateFirst);
    enableCategoriesAtCommandStart(set, found.filters);
    Kr::SelectionSet* session = m_input->sessionSelectionSet();
    if (found.everyInputPrunes && session && !session->empty())
        pruneSession(inputs, *session);

    m_input->onRevalidationTaskExecuted();
    return true;
}

void RevalidateSelectionStateTask::pruneSession(const std::vector<SelectionCommandInput*>& inputs,
                                                Kr::SelectionSet& session)
{
    std::deque<Kr::RaisedFlag> ignoring;
    for (SelectionCommandInput* input : inputs)
        ignoring.emplace_back(input->m_mirror.ignoringFlag());
    Kr::SelectionSetChangeBatcher batch(&session, true, nullptr);
    const Kr::SelectionList held = session.selections();
    for (const auto& selection : held) {
        const bool kept = std::any_of(inputs.begin(), inputs.end(), [&](SelectionCommandInput* input) {
            return (input->enabled() || (input->disableBehavior() & DisableKeepSelectionsInSession))
                && input->containsSelection(selection);
        });
        if (!kept && batch.continueBatching())
            session.remove(selection, false);
    }
}

} // namespace Kv
