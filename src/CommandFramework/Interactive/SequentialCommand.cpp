/*
 * Runs a list of commands one after another as children of a single command that keeps one
 * transaction open around them. Beginning opens the transaction and starts entry 0. When a child
 * ends, the end event records its place, its reason and its transfer data, and the later
 * resumption reads that record to start the next entry, restart the list, apply or cancel. A
 * preempted child takes another path: it only settles a commit flag, which the end of the sequence
 * then consults. The list has to be filled before the command begins, because an empty one starts
 * no child.
 */
#include "CommandFramework/Interactive/SequentialCommand.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Interactive/CommandInputAccess.h"
#include "Model/Selections/SelectionSet.h"
#include "Selections/SelectionMgr.h"

namespace Kv {

namespace {
/// A child whose context has one of these bits was started by a chain or a sequence: whether the
/// sequence commits when it is preempted depends on that child's inputs.
constexpr std::uint32_t kStartedByFramework = CommandContext::eBehaviorChained | CommandContext::eBehaviorSequenced;
/// The precise reason of an end that was asked for as a preemption.
constexpr std::int32_t kPreciseReasonPreempted = 2;

// Points into the definition instead of copying the id, so the result must not outlive the
// definition. Null when there is no command or no definition.
const std::wstring* definitionId(const CommandBase* command)
{
    const CommandDefinition* definition = command ? command->commandDefinition() : nullptr;
    return definition ? &definition->id() : nullptr;
}
} // namespace

SequentialCommand::SequentialCommand(CommandDefinition* definition, const CommandContext* context)
    : InteractiveCommand(definition, context)
{
    // While this constructor runs, virtual calls stop at this class, so a derived override is not
    // reached from here.
    usesCommandDialog(false);
    createCommandInputs();
    CommandEventSource::get().subscribe(static_cast<CommandEventSite*>(this), false);
}

SequentialCommand::~SequentialCommand()
{
    CommandEventSource::get().unsubscribe(static_cast<CommandEventSite*>(this));
}

void SequentialCommand::commandsToSequence(const std::vector<std::wstring>& ids)
{
    for (const std::wstring& id : ids)
        m_sequence.emplace_back(id, CommandContext::emptyContext());
}

// Entries are paired by position, so contexts needs at least as many elements as ids. Both
// overloads append to what is already listed.
void SequentialCommand::commandsToSequence(const std::vector<std::wstring>& ids,
                                           const std::vector<CommandContext>& contexts)
{
    for (std::size_t i = 0; i < ids.size(); ++i)
        m_sequence.emplace_back(ids[i], contexts[i]);
}

void SequentialCommand::sequenceCommandAndContext(const CommandAndContext& entry)
{
    sequenceCommand(entry.first, entry.second, false);
}

void SequentialCommand::sequenceEntry(std::size_t index)
{
    // Set before the child is started, so that an end event arriving during the start already
    // finds the right place.
    m_runningIndex = index;
    sequenceCommandAndContext(m_sequence[index]);
}

std::optional<std::size_t> SequentialCommand::placeOf(const CommandBase* command) const
{
    const std::wstring* id = definitionId(command);
    // For a list A, B, A with index 2 running, this answers 2. The search below would answer 0,
    // and the sequence would go on with B again.
    if (!id)
        return std::nullopt;
    // A sequence may name an id twice: the running child is found by its place, not its id.
    if (m_runningIndex && m_sequence[*m_runningIndex].first == *id)
        return m_runningIndex;
    for (std::size_t i = 0; i < m_sequence.size(); ++i)
        if (m_sequence[i].first == *id)
            return i;
    return std::nullopt;
}

CommandInputSet* SequentialCommand::onCreateCommandInputs()
{
    return CommandInputAccess::get().makeSet(this);
}

bool SequentialCommand::onValidateInputs(CommandInputStatus& status, bool)
{
    status = eInputsValid;
    return true;
}

void SequentialCommand::onBegin()
{
    InteractiveCommand::onBegin();
    beginTransaction(false);
    if (!m_sequence.empty())
        sequenceEntry(0);
}

void SequentialCommand::commandEnd(CommandEndEvent* event)
{
    // The subscription also reports this command's own end and that of commands outside the list;
    // neither may advance the sequence.
    if (!event || !event->command() || event->command() == this)
        return;
    CommandBase* ended = event->command();
    if (!placeOf(ended))
        return;
    const auto reason = static_cast<ETerminationReason>(event->reason());
    if (reason == ePreempted) {
        const bool startedByFramework = (ended->commandContext()->executionBehavior() & kStartedByFramework) != 0;
        // A child started by a chain or sequence is kept only if its inputs are valid; another
        // child is always kept.
        m_commitPreemptedChild = startedByFramework ? ended->areInputsValidForCommit() : true;
        if (m_commitPreemptedChild)
            onPreApplySequentialCommand();
        // Nothing is recorded as terminated here, so the reason and place of the previous child
        // stay in force.
        return;
    }
    if (reason == eSessionEnded)
        return;
    if (reason == eAborted && event->preciseReason() == kPreciseReasonPreempted)
        m_commitPreemptedChild = false;
    previousTerminatedCommand(ended, reason);
}

void SequentialCommand::previousTerminatedCommand(CommandBase* command, ETerminationReason reason)
{
    // Everything the resumption needs is noted now: the manager deletes the child before then.
    m_lastTerminatedIndex = placeOf(command);
    // Cleared only after the place was looked up, since the lookup depends on it.
    if (m_lastTerminatedIndex && m_lastTerminatedIndex == m_runningIndex)
        m_runningIndex.reset();
    auto* sequenced = dynamic_cast<ISequencedCommand*>(command);
    m_lastTerminatedRestarts = sequenced && sequenced->shouldRestartSequence();
    if (auto* child = Kr::queryInterface<InteractiveCommand>(command)) {
        interCommandTransferData(child->interCommandTransferData(), true);
        child->interCommandTransferData(nullptr, false);
    }
    m_lastReason = reason;
    onPreviousCommandTerminated(interCommandTransferData(), reason);
}

void SequentialCommand::preEmptedChildCmdComitted(bool commit)
{
    m_commitPreemptedChild = commit;
    if (commit)
        onPreApplySequentialCommand();
}

bool SequentialCommand::isFirstCycleOfSeqCmdCompleted() const
{
    if (m_lastReason != eCompleted)
        return true;
    // With three entries, a child completed at place 1 gives 2, not 3, so false; place 2 gives
    // true.
    return !m_lastTerminatedIndex || *m_lastTerminatedIndex + 1 == m_sequence.size();
}

void SequentialCommand::onResume()
{
    if (m_lastReason != eCompleted) {
        // An unfinished child cancels the whole sequence unless it asked for a restart, which
        // drops the work so far and begins again at entry 0.
        if (!m_lastTerminatedRestarts) {
            cancelAndEndCommand();
            return;
        }
        abortCommandTransaction();
        beginStep(false, false);
        if (!m_sequence.empty())
            sequenceEntry(0);
        return;
    }

    // A completed child without a known place counts as the last one, so the sequence applies and
    // ends.
    const std::size_t next = m_lastTerminatedIndex ? *m_lastTerminatedIndex + 1 : m_sequence.size();
    if (next >= m_sequence.size()) {
        onPreApplySequentialCommand();
        applyAndEndCommand();
        return;
    }
    if (InterCommandTransferData* data = interCommandTransferData()) {
        SelectionMgr* manager = selectionManager();
        // The finished child's selections go into the session's set before the next child starts,
        // so that it can find them there.
        if (Kr::SelectionSet* set = manager ? manager->selectionSet() : nullptr)
            for (const auto& selection : data->selections())
                set->add(selection, false);
        data->clearSelections();
        interCommandTransferData(nullptr, true);
    }
    sequenceEntry(next);
}

void SequentialCommand::onEnd(ETerminationReason reason)
{
    if (reason == eCompleted || (reason == ePreempted && m_commitPreemptedChild))
        commitTransaction(false, false);
    else
        abortTransaction();
}

bool SequentialCommand::onCommitTransactionOnDestroy(ETerminationReason reason)
{
    // Uses the same flag as the end handling, so both decide alike for a preempted sequence.
    return reason == ePreempted ? m_commitPreemptedChild : InteractiveCommand::onCommitTransactionOnDestroy(reason);
}

} // namespace Kv
