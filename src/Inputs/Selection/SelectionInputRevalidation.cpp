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
#include <unordered_set>

namespace Kv {

std::vector<SelectionCommandInput*> selectionInputsOf(const CommandInputSet* set);
InteractiveCommandSelectionState* interactiveSelectionState(const CommandInputBase* input);

namespace {

/// The pending task; the task clears it when it goes.
RevalidateSelectionStateTask* g_pendingTask = nullptr;

/// The first entity on the selection's path, from the leaf up; null for an invalid selection.
Kr::Entity* entityOf(const Kr::StrongRef<Kr::Selection>& selection)
{
    auto* logical = dynamic_cast<Kr::LogicalSelection*>(selection.get());
    if (!logical || !selection->isValid())
        return nullptr;
    const std::vector<Kr::Object*> stack = logical->logicalPath().stack();
    for (auto object = stack.rbegin(); object != stack.rend(); ++object)
        if (auto* entity = dynamic_cast<Kr::Entity*>(*object))
            return entity;
    return nullptr;
}

} // namespace

// Step cache ----------------------------------------------------------------------------------

SelectionInputCommandStepCache::SelectionInputCommandStepCache(std::vector<SelCache> records,
                                                               SelectionCommandInput* input)
    : Kr::TransactionStepUserCache(input, {})
    , m_records(std::move(records))
{
    std::unordered_set<Kr::Entity*> observed;
    for (const SelCache& record : m_records)
        if (Kr::Entity* entity = record.entity.get(); entity && observed.insert(entity).second)
            entity->subscribe(this);
}

SelectionInputCommandStepCache::~SelectionInputCommandStepCache()
{
    std::unordered_set<Kr::Entity*> observed;
    for (const SelCache& record : m_records)
        if (Kr::Entity* entity = record.entity.get(); entity && observed.insert(entity).second)
            entity->unsubscribe(this);
}

void SelectionInputCommandStepCache::onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity> entity,
                                                                 Kr::DataChange::ETransact transact)
{
    constexpr std::uint32_t kTransactedDeletion = 4;
    if (Kr::DataChange::test(transact, kTransactedDeletion))
        return;
    if (std::any_of(m_records.begin(), m_records.end(),
                    [&](const SelCache& r) { return r.entity.get() == entity.get(); }))
        entity->unsubscribe(this);
    std::erase_if(m_records, [&](const SelCache& r) { return r.entity.get() == entity.get(); });
}

std::shared_ptr<Kr::TransactionStepUserCache> SelectionCommandInput::onCacheTransactionStep(CacheContext)
{
    std::vector<SelectionInputCommandStepCache::SelCache> records;
    for (const auto& selection : value().selections()) {
        SelectionInputCommandStepCache::SelCache record;
        record.selection = selection;
        record.valid = selection->isValid();
        record.entity = entityOf(selection);
        records.push_back(std::move(record));
    }
    return std::make_shared<SelectionInputCommandStepCache>(std::move(records), this);
}

void SelectionCommandInput::onRestoreCache(const std::shared_ptr<Kr::TransactionStepUserCache>& cache)
{
    auto* stepCache = dynamic_cast<SelectionInputCommandStepCache*>(cache.get());
    if (!stepCache)
        return;
    const auto& records = stepCache->records();
    bool changedSomething = !records.empty();

    Kr::SelectionSet restored;
    for (const auto& record : records) {
        record.selection->markValid(record.valid);
        record.selection->clearAlternateSelections();
        restored.add(record.selection, false);
    }
    Kr::SelectionList removed;
    for (const auto& selection : value().selections())
        if (!restored.contains(selection)) {
            removed.push_back(selection);
            changedSomething = true;
        }

    if (!changedSomething)
        return;
    if (!removed.empty())
        removeSelections(removed);
    if (!restored.empty())
        addSelections(restored.selections());
}

// Resilient selections ------------------------------------------------------------------------

void SelectionCommandInput::promoteResilentSelections()
{
    // Each selection is asked with a list of its own: a shared list would make every later
    // selection look promoted once one was.
    Kr::SelectionList promoted;
    Kr::SelectionList promotions;
    for (const auto& selection : value().selections()) {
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
    removeSelections(promoted);
    addSelections(promotions);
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
            ignoring.emplace_back(input->m_ignoreSelectionAddRemove);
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
