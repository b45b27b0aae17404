#pragma once

// What keeps a selection input consistent with the model while its command runs: the step cache
// that puts its selections back on undo and redo, and the deferred revalidation that settles the
// active input once the command's inputs have begun.

#include "Common/Export.h"
#include "Foundation/RefCounted.h"
#include "Foundation/Tasks/Task.h"
#include "Model/Documents/Entity.h"
#include "Model/Selections/Selection.h"
#include "Model/Transactions/Transaction.h"

#include <vector>

namespace Kv {

class SelectionCommandInput;

/// The selections a selection input held when a transaction step was cached. Records whose entity
/// is deleted (outside a transacted change) leave the cache, so an undo never brings them back.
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

    const std::vector<SelCache>& records() const { return m_records; }

    void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact transact) override;

private:
    std::vector<SelCache> m_records;
};

/// The one pending revalidation of the library's selection inputs. Created by the first selection
/// input that begins while none is pending, pointed at each later one, run once by the
/// application's task list. An input that ends drops it; an input that dies hands it to another
/// selection input of its set, or drops it.
class KV_API RevalidateSelectionStateTask : public Kr::Task {
    KR_INTERFACE(Kv::RevalidateSelectionStateTask, Kr::Task)

public:
    /// Null when none is pending.
    static RevalidateSelectionStateTask* pending();
    /// Makes and queues the task for INPUT, or points the pending one at it.
    static void schedule(SelectionCommandInput* input);
    /// Takes the pending task off its list and destroys it.
    static void drop();
    /// Called by a dying input: the pending task moves to another selection input of its set, or goes.
    static void inputDestroyed(SelectionCommandInput* input);

    SelectionCommandInput* input() const { return m_input; }

    /// False, leaving the task pending, while there is no active command manager.
    bool onExecute() override;

protected:
    ~RevalidateSelectionStateTask() override;

private:
    explicit RevalidateSelectionStateTask(SelectionCommandInput* input)
        : m_input(input)
    {
    }

    SelectionCommandInput* m_input;
};

} // namespace Kv
