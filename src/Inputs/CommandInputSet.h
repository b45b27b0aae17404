#pragma once

#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/Object.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kv {

class CommandInputBase;
class CommandInputSet;
class CommandPresetsInputsAdaptor;
class InteractiveCommandBase;

using CompanionClassFactoryForCommandInputSet = CompanionClassFactoryFor<CommandInputSet>;

/// The inputs of one interactive command, of a multi-input handle or of a tool-property panel. It
/// owns them and keeps their order (items of groups are reached through their group), drives their
/// life cycle with its command, answers whether they are all valid, finds one by key and decides
/// which input becomes active when one is complete.
///
/// Every addition and removal is announced through the input-added and input-removed
/// notifications and as a `CommandInputSetEvent`. The command may be null.
class KV_API CommandInputSet : public Kr::Object, public ScNotifier, public Lifetime {
    KR_INTERFACE(Kv::CommandInputSet, Kr::Object)

public:
    /// An empty set with its companions; a command with presets gets them connected to its inputs.
    /// A companion may destroy the set as it is told the set was made: made for COMMAND while the
    /// command makes its inputs, the set is then handed back destroyed (it takes no inputs, and goes
    /// once the making has returned); made at any other time, it is freed, and the answer is null.
    static CommandInputSet* make(InteractiveCommandBase* command);

    CommandInputSet(const CommandInputSet&) = delete;
    CommandInputSet& operator=(const CommandInputSet&) = delete;

    /// Destroys the inputs, then the set. An input that is saying goodbye keeps the set until it has
    /// left it, so that a listener of its goodbye that ends the command frees nothing under it.
    void destroy();
    void terminate() {}

    InteractiveCommandBase* command() const { return m_command; }

    /// Takes the input out of the set, or out of the group that holds it, without destroying it.
    /// An input the set does not hold is still announced as removed.
    void remove(CommandInputBase* input);
    /// Moves a top-level input so that it ends at index `to`; false for an index out of range.
    bool reorder(int from, int to);

    /// Appends every input, each group followed by its items, recursively.
    void inputs(std::vector<CommandInputBase*>& out) const;
    /// Visits every input of this set in the order of `inputs`; inputs added meanwhile are visited
    /// too, and inputs of other sets are skipped with everything under them.
    void forEachRecursively(const std::function<void(CommandInputBase*)>& visit) const;
    /// The number of top-level inputs.
    int getInputCount() const { return static_cast<int>(m_inputs.size()); }
    /// The top-level index, -1 when absent.
    int commandInputIndex(const CommandInputBase* input) const;
    /// The first input whose Info key equals KEY regardless of case. Group items are searched after
    /// their group; with `groupsOnly` false, also the inputs' child inputs.
    CommandInputBase* getInputMatchingKey(const std::wstring& key, bool groupsOnly) const;

    /// Tells every input, in the order of `inputs`, as a `Lifetime::Walk` of the set: an input that a
    /// listener destroys or moves to another set is not told, and a listener that ends the command
    /// ends the walk. Inputs added on the way are not told.
    void tellEach(const std::function<void(CommandInputBase*)>& tell);
    void begin();
    void end();
    void suspend();
    void resume();
    /// False when some enabled input is invalid, also inside a disabled group.
    bool valid() const;

    /// Called by an input that completed its value: moves on to the next input.
    void onInputCompleteEvent(CommandInputBase* input);
    /// Called by a selection input that became the active one: disables the others.
    void onInputEnabled(CommandInputBase* input);

    bool activateFirstSelectionInput() const { return m_activateFirstSelectionInput; }
    void activateFirstSelectionInput(bool value) { m_activateFirstSelectionInput = value; }
    bool rememberLastSettings() const { return m_rememberLastSettings; }
    void rememberLastSettings(bool value) { m_rememberLastSettings = value; }
    bool isActiveInputInGroup() const { return m_activeInputInGroup; }
    void setIsActiveInputInGroup() { m_activeInputInGroup = true; }
    void resetIsActiveInputInGroup() { m_activeInputInGroup = false; }
    std::uint64_t completedExecutionSequences() const { return m_completedExecutionSequences; }
    void completedExecutionSequences(std::uint64_t value) { m_completedExecutionSequences = value; }
    void resetExecutionSequences() { m_completedExecutionSequences = 0; }

    const std::shared_ptr<CommandPresetsInputsAdaptor>& presetsAdaptor() const { return m_presetsAdaptor; }

    const std::shared_ptr<Notification<CommandInputBase*>>& inputAddedNotification() const
    {
        return m_inputAddedNotification;
    }
    const std::shared_ptr<Notification<CommandInputBase*>>& inputRemovedNotification() const
    {
        return m_inputRemovedNotification;
    }

private:
    friend class CommandInputBase;
    friend class CommandInputGroupBase;

    explicit CommandInputSet(InteractiveCommandBase* command);
    ~CommandInputSet() override;

    bool onRetire(bool deferred) override;
    /// Its companions go as it is freed, once they heard its destroying notice.
    void onFreeing() noexcept override;

    void add(CommandInputBase* input);
    /// Whether an input that leaves is taken out: always while the set lives, and while it destroys
    /// its inputs as it goes.
    bool hearsLeaving() const { return !destroyed() || m_releasing; }
    /// Takes a top-level input that becomes a group item out of the list, silently.
    void eraseInput(CommandInputBase* input);
    /// The mark of an input the set is still to destroy as it goes; null for any other.
    bool* pendingMark(const CommandInputBase* input);
    void validate(CommandInputBase* input);
    void visit(CommandInputBase* input, const std::function<void(CommandInputBase*)>& visit) const;
    /// Tells every input of the set, in the order of `inputs`, as a `Lifetime::Walk` of the set: an
    /// input that a listener destroys or moves is not told, and a listener that ends the command
    /// ends the walk. Inputs added on the way are told in a further round, so TELL must leave an
    /// input that it already told alone. Every input is told whatever a listener throws as another
    /// is; the first throw goes on after.
    template <class Tell>
    void tellInputs(Tell tell);

    InteractiveCommandBase* m_command;
    /// A deque: as the set goes, its inputs leave from the front one by one.
    std::deque<CommandInputBase*> m_inputs;
    NotificationField<CommandInputBase*> m_inputAddedNotification;
    NotificationField<CommandInputBase*> m_inputRemovedNotification;
    /// While the set destroys its inputs: the top-level inputs it still is to destroy, sorted by
    /// address, each with its mark, which `remove` clears.
    std::vector<std::pair<const CommandInputBase*, bool>> m_pendingDestroy;
    std::shared_ptr<CommandPresetsInputsAdaptor> m_presetsAdaptor;
    /// Inputs destroyed while they were made, which their makers may still test.
    std::vector<CommandInputBase*> m_stillborn;
    bool m_releasing = false;
    /// Counts every input that joined, so that a walk sees whether a listener added one.
    std::uint64_t m_additions = 0;
    bool m_activateFirstSelectionInput = true;
    bool m_rememberLastSettings = true;
    bool m_activeInputInGroup = false;
    std::uint64_t m_completedExecutionSequences = 0;
};

} // namespace Kv
