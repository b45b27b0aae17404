#pragma once

#include "Common/Export.h"
#include "Foundation/RefCounted.h"
#include "Model/Documents/Entity.h"
#include "Model/Selections/Selection.h"
#include "Model/Transactions/Transaction.h"

#include <memory>
#include <vector>

namespace Kv {

class SelectionCommandInput;

/// The selections a selection input held when a transaction step was cached; an undo or redo of
/// the step gives the input exactly those back. Records whose entity is deleted (outside a
/// transacted change) leave the cache, so an undo never brings them back. Held by the transaction,
/// never by the input.
struct KV_API SelectionInputCommandStepCache : public Kr::TransactionStepUserCache, public Kr::INonTxdEntityObserver {
    KR_INTERFACE(Kv::SelectionInputCommandStepCache, Kr::TransactionStepUserCache)

public:
    struct SelCache {
        Kr::StrongRef<Kr::Selection> selection;
        /// The selection's validity at capture.
        bool valid = false;
        /// The entity the selection lies on; empty for an invalid or non-logical selection.
        Kr::PassiveRef<Kr::Entity> entity;
    };

    /// Observes each distinct entity of the records once.
    SelectionInputCommandStepCache(std::vector<SelCache> records, SelectionCommandInput* input);
    ~SelectionInputCommandStepCache() override;

    /// A cache of what INPUT holds now.
    static std::shared_ptr<SelectionInputCommandStepCache> capture(SelectionCommandInput& input);
    /// Gives INPUT the cached selections back, through its admission and the session set: a
    /// disabled or suspended input takes nothing back.
    void restore(SelectionCommandInput& input) const;

    const std::vector<SelCache>& records() const { return m_records; }

    void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact transact) override;

private:
    std::vector<SelCache> m_records;
};

} // namespace Kv
