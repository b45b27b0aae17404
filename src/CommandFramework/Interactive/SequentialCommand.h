#pragma once

#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "Common/Export.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kv {

/// What a child of a sequential command may implement: whether the sequence starts again from its
/// first command when this child ends without completing.
class KV_API ISequencedCommand {
public:
    virtual bool shouldRestartSequence() = 0;

protected:
    ~ISequencedCommand() = default;
};

/// An interactive command without inputs of its own that runs a list of child commands one after
/// the other inside its own transaction. Each child runs on top of it while it is suspended; when
/// a child completes, it resumes and starts the next one, handing on the selections the child left
/// for it. When the last child completes it applies and ends, committing the whole sequence as one
/// undo entry. A child that ends in another way cancels the sequence, unless the child asks for a
/// restart from the first command.
///
/// The concrete command fills the list in its constructor and may react to each child's end. The
/// sequential command never reads a child once it has ended: it notes the child's place in the
/// sequence and its restart answer when it ends.
class KV_API SequentialCommand : public InteractiveCommand, public CommandEventSite {
    KR_INTERFACE(Kv::SequentialCommand, InteractiveCommand)

public:
    using CommandAndContext = std::pair<std::wstring, CommandContext>;

    /// True when the last child did not complete (also before any child has ended); after a
    /// completed child, true when it was the sequence's last entry or is not in the sequence.
    bool isFirstCycleOfSeqCmdCompleted() const;
    /// Sets whether the command commits when it ends preempted; true also runs
    /// `onPreApplySequentialCommand`.
    void preEmptedChildCmdComitted(bool commit);

    const std::vector<CommandAndContext>& sequence() const { return m_sequence; }
    /// 5 (no reason) until a child has ended.
    ETerminationReason lastTerminationReason() const { return m_lastReason; }

    // Operations this class adds, in table order.
    virtual bool onValidateInputsForRequest(bool) { return true; }
    /// Called before the sequence is applied.
    virtual void onPreApplySequentialCommand() {}
    /// Called with this command's transfer data (may be null) when a child has ended.
    virtual void onPreviousCommandTerminated(InterCommandTransferData*, ETerminationReason) {}

protected:
    SequentialCommand(CommandDefinition* definition, const CommandContext* context);
    ~SequentialCommand() override;

    /// Appends one entry per id, each with an empty context.
    void commandsToSequence(const std::vector<std::wstring>& ids);
    /// Appends the pairs (ids[i], contexts[i]); CONTEXTS holds at least as many entries as IDS.
    void commandsToSequence(const std::vector<std::wstring>& ids, const std::vector<CommandContext>& contexts);
    /// Asks the framework to run that command next.
    void sequenceCommandAndContext(const CommandAndContext& entry);
    /// Records the end of a child: takes over its transfer data and notes its place and restart
    /// answer. The child is not touched afterwards.
    void previousTerminatedCommand(CommandBase* command, ETerminationReason reason);

    CommandInputSet* onCreateCommandInputs() override;
    void onCommandInputEventSink(CommandInputEvent*) override {}
    bool onValidateInputs(CommandInputStatus& status, bool preview) override;
    void onClearCommandRequests(bool) override {}
    void onExecuteCommandRequest(bool, Kr::Status&) override {}

    void onBegin() override;
    void onResume() override;
    void onEnd(ETerminationReason reason) override;
    bool onCommitTransactionOnDestroy(ETerminationReason reason) override;
    void commandEnd(CommandEndEvent* event) override;

private:
    /// The entry that the ended command stands for: the running child's own place when it is that
    /// child, else the first entry with its id.
    std::optional<std::size_t> placeOf(const CommandBase* command) const;
    void sequenceEntry(std::size_t index);

    std::vector<CommandAndContext> m_sequence;
    /// The entry the sequence started last and that has not ended yet.
    std::optional<std::size_t> m_runningIndex;
    /// The place of the last ended child; empty when it was not in the sequence.
    std::optional<std::size_t> m_lastTerminatedIndex;
    bool m_lastTerminatedRestarts = false;
    ETerminationReason m_lastReason = eNotEnded;
    bool m_commitPreemptedChild = true;
};

} // namespace Kv
