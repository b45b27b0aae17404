/*
 * Remembers the selections an input holds at one moment, with their validity and the entity each
 * lies on, and puts them back later. Capture walks the input's value and builds the records; the
 * constructor subscribes to their entities, and the destructor ends the subscriptions of the
 * records still left. In between, an untransacted entity deletion drops its records, so restore
 * works with what remains.
 */
#include "Inputs/Selection/SelectionInputStepCache.h"

#include "Inputs/Selection/SelectionCommandInput.h"
#include "Model/Selections/SelectionSet.h"

#include <algorithm>
#include <unordered_set>

namespace Kv {

namespace {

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

/// Calls FN once for each distinct entity of the records.
template <class Fn>
void forEachEntity(const std::vector<SelectionInputCommandStepCache::SelCache>& records, Fn&& fn)
{
    // Records on entities A, A and B give two calls, which keeps the constructor's subscriptions
    // and the destructor's unsubscriptions paired. Records without an entity are passed over.
    std::unordered_set<Kr::Entity*> seen;
    for (const auto& record : records)
        if (Kr::Entity* entity = record.entity.get(); entity && seen.insert(entity).second)
            fn(entity);
}

} // namespace

SelectionInputCommandStepCache::SelectionInputCommandStepCache(std::vector<SelCache> records,
                                                               SelectionCommandInput* input)
    : Kr::TransactionStepUserCache(input, {})
    , m_records(std::move(records))
{
    forEachEntity(m_records, [this](Kr::Entity* entity) { entity->subscribe(this); });
}

SelectionInputCommandStepCache::~SelectionInputCommandStepCache()
{
    forEachEntity(m_records, [this](Kr::Entity* entity) { entity->unsubscribe(this); });
}

void SelectionInputCommandStepCache::onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity> entity,
                                                                 Kr::DataChange::ETransact transact)
{
    constexpr std::uint32_t kTransactedDeletion = 4;
    if (Kr::DataChange::test(transact, kTransactedDeletion))
        return;
    const auto onEntity = [&](const SelCache& record) { return record.entity.get() == entity.get(); };
    // The unsubscription has to precede the erase: once the records are gone, the destructor no
    // longer reaches this entity. One call is enough however many records share it, as it was
    // subscribed once.
    if (std::any_of(m_records.begin(), m_records.end(), onEntity))
        entity->unsubscribe(this);
    std::erase_if(m_records, onEntity);
}

std::shared_ptr<SelectionInputCommandStepCache> SelectionInputCommandStepCache::capture(SelectionCommandInput& input)
{
    std::vector<SelCache> records;
    for (const auto& selection : input.value().selections()) {
        SelCache record;
        record.selection = selection;
        record.valid = selection->isValid();
        // A selection that is invalid at capture gets no entity here, so no deletion notice ever
        // removes its record.
        record.entity = entityOf(selection);
        records.push_back(std::move(record));
    }
    return std::make_shared<SelectionInputCommandStepCache>(std::move(records), &input);
}

void SelectionInputCommandStepCache::restore(SelectionCommandInput& input) const
{
    // Any record counts as a change, even if the input already holds the same selections, because
    // the loop below resets their validity and alternates. Only an empty cache over an empty input
    // returns early.
    bool changedSomething = !m_records.empty();

    Kr::SelectionSet restored;
    for (const auto& record : m_records) {
        record.selection->markValid(record.valid);
        record.selection->clearAlternateSelections();
        restored.add(record.selection, false);
    }
    // With A and B cached and B and C held, C is removed and then both A and B are offered, B
    // although it is already held.
    Kr::SelectionList removed;
    for (const auto& selection : input.value().selections())
        if (!restored.contains(selection)) {
            removed.push_back(selection);
            changedSomething = true;
        }

    if (!changedSomething)
        return;
    if (!removed.empty())
        input.removeSelections(removed);
    if (!restored.empty())
        input.addSelections(restored.selections());
}

} // namespace Kv
