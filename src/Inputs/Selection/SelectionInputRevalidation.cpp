#include "Inputs/Selection/SelectionInputRevalidation.h"

#include "CommandFramework/CommandDefinition.h"
#include "CommandFramework/CommandMgr.h"
#include "CommandFramework/InteractiveCommandBase.h"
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
    InteractiveCommandSelectionState* state = interactiveSelectionState(m_input);
    const bool activateFirst = set && set->activateFirstSelectionInput();

    SelectionCommandInput* chosen = nullptr;
    bool allPrune = true;
    Kr::SelectionFilterList filters;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SelectionCommandInput* input = inputs[i];
        if (input->defaultActive())
            chosen = input;
        else if (!chosen) {
            if (activateFirst)
                chosen = input;
        } else if (!chosen->visible() && input->visible())
            chosen = input;
        allPrune = allPrune && (input->enableBehavior() & EnablePruneSessionSelection);
        filters.push_back(input->requiredFilter());
        if (state)
            state->pushSelectionInputFilter(input, i + 1 == inputs.size());
    }

    if (chosen && (activateFirst || chosen->defaultActive())) {
        if (chosen->enabled()) {
            SelectionInputStateChangeEvent event(chosen, SelectionInputStateChangeEvent::Activated);
            CommandInputEventSource::get().fireCommandInputEvent(&event);
        } else
            chosen->enable();
    }

    InteractiveCommandBase* command = set ? set->command() : nullptr;
    const bool isSelectCommand = command && command->commandDefinition()
                              && command->commandDefinition()->id() == CommandDefinition::selectCommandId();
    for (Kr::SelectionCategory* category : Kr::EnumerableSelectionFilter::getSortedSelectionCategories(filters))
        category->setEnableAtCommandStart(isSelectCommand);

    Kr::SelectionSet* session = m_input->sessionSelectionSet();
    if (allPrune && session && !session->empty()) {
        std::deque<Kr::RaisedFlag> ignoring;
        for (SelectionCommandInput* input : inputs)
            ignoring.emplace_back(input->m_mirror.ignoringFlag());
        {
            Kr::SelectionSetChangeBatcher batch(session, true, nullptr);
            const Kr::SelectionList held = session->selections();
            for (const auto& selection : held) {
                const bool kept = std::any_of(inputs.begin(), inputs.end(), [&](SelectionCommandInput* input) {
                    return (input->enabled() || (input->disableBehavior() & DisableKeepSelectionsInSession))
                        && input->containsSelection(selection);
                });
                if (!kept && batch.continueBatching())
                    session->remove(selection, false);
            }
        }
    }

    m_input->onRevalidationTaskExecuted();
    return true;
}

} // namespace Kv
