#pragma once

// What keeps a selection input consistent with the model while its command runs, beside its step
// cache: the deferred revalidation that settles the active input once the command's inputs have
// begun, and the promotion of resilient selections.

#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Foundation/RefCounted.h"
#include "Foundation/Tasks/Task.h"
#include "Model/Selections/SelectionSet.h"

#include <vector>

namespace Kv {

class SelectionCommandInput;

/// The one pending revalidation of the library's selection inputs. Created by the first selection
/// input that begins while none is pending, pointed at each later one, run once by the
/// application's task list. An input that ends drops it; an input that dies hands it to another
/// selection input of its set, or drops it.
///
/// Its run tells listeners, who may end the command or destroy an input (`Kv::Lifetime`): a task
/// dropped meanwhile stops and is freed as its run returns, and the run walks the set's selection
/// inputs as a `Lifetime::Walk` of the set.
class KV_API RevalidateSelectionStateTask : public Kr::Task, public Lifetime {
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

    bool onRetire(bool deferred) override;

    /// Takes out of SESSION what no selection input of the walk holds, the inputs deaf to it meanwhile.
    static void pruneSession(const Lifetime::Walk<SelectionCommandInput>& walk, Kr::SelectionSet& session);

    SelectionCommandInput* m_input;
};

/// Replaces the selections of INPUT that the data model has promoted by their promotions, through
/// the input's admission and the session set.
KV_API void promoteResilientSelections(SelectionCommandInput& input);

} // namespace Kv
