// How an interactive command reacts to its inputs' events and to a change of the active
// manipulator, and how it behaves while a nested command suspends it.

#include "CommandFramework/Interactive/InteractiveCommand.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Interactive/CommandInputAccess.h"
#include "CommandFramework/Interactive/SequentialCommand.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Foundation/RaisedFlag.h"
#include "Selections/SelectionInputAccess.h"

#include <algorithm>

namespace Kv {

namespace {
constexpr std::uint32_t kDisableOnNesting = 1;
constexpr std::uint32_t kDisableOnSuspend = 4;
constexpr std::uint32_t kDefaultDisableBehavior = 2;
constexpr std::uint32_t kEnableOnNestingEnd = 8;
constexpr std::uint32_t kDefaultEnableBehavior = 19;
/// The transaction behaviours on suspension that the interactive command acts on.
constexpr std::int32_t kAbortTransactionOnSuspend = 2;
constexpr std::int32_t kCloseStepOnSuspend = 4;

/// The input of an event, as its command may change it.
CommandInputBase* inputOf(const CommandInputEvent* event)
{
    return const_cast<CommandInputBase*>(event->commandInput());
}
} // namespace

void InteractiveCommand::commitStepOrRestart()
{
    if (isStepCommitBehavior(eStepCommitAndRestart))
        commitCommandAndRestart();
    else
        beginStep(false, false);
}

void InteractiveCommand::onCommandInputEvent(CommandInputEvent* event)
{
    if (!event || commandDestroyInProgress() || destroyed())
        return;
    // The sink, a step commit and the preview may end the command.
    const Call call(*this);
    using Kind = CommandInputAccess::EventKind;
    const Kind kind = CommandInputAccess::get().kind(event);
    if (kind == Kind::StateChange)
        return;

    if (kind != Kind::Other) {
        if (commandResumeInProgress())
            return;
        if (kind == Kind::ValueChangeBegin && !m_previewRolledBackForSelectionChange && canCommitStepOnSelChange()
            && SelectionInputAccess::asSelectionInput(inputOf(event))) {
            commitStepOrRestart();
            return;
        }
        if (kind == Kind::ValueChangeBegin || kind == Kind::ValueChangeEnd || m_processingInputEvent
            || commandSuspendInProgress())
            return;
    }
    if (m_previewInProgress)
        return;

    {
        const Kr::RaisedFlag processing(m_processingInputEvent, Kr::RaisedFlag::OnExit::Restore);
        onCommandInputEventSink(event);
        if (!call.lives())
            return;
        const bool previewDue =
            event->requiresPreview() && !m_previewRolledBackForSelectionChange && CommandMgr::isActiveCommand(this);

        if (kind == Kind::ValueChangeDragEnd) {
            if (previewDue)
                preview();
            if (call.lives() && isStepCommitBehavior(eStepCommitAfterDrag) && m_validPreviewStarted)
                beginStep(false, isStepCommitBehavior(eStepCommitNonCancellable));
            return;
        }
        if (previewDue)
            preview();
    }
    if (call.lives() && event->requiresPreview() && !isTickMetricPostRequest())
        tickMetric();
}

void InteractiveCommand::onActiveManipulatorChanged()
{
    if (m_manipulatorChange.get())
        return;
    m_manipulatorChange.set(true);
    if (canCommitStepOnManipChange() && isStepCommitBehavior(eStepCommitOnManipulatorChange) && m_validPreviewStarted)
        commitStepOrRestart();
    m_manipulatorChange.set(false);
}

bool InteractiveCommand::canCommandRunAsNested(const CommandBase* other) const
{
    const CommandDefinition* definition = other ? other->commandDefinition() : nullptr;
    return definition && definition->id() == L"GraphicsDiagnosticsCommand";
}

bool InteractiveCommand::closeInputsOnSuspend(bool clearClosedSelections)
{
    const bool nesting = isExecutionBehavior(CommandContext::eBehaviorNesting);
    CommandInputSet* set = commandInputSet();
    if (!set || (!nesting && !isExecutionBehavior(CommandContext::eBehaviorFlag16)))
        return true;
    // A listener of an input's change may destroy another input or end the command.
    const Call call(*this);
    const CommandInputAccess& access = CommandInputAccess::get();
    access.tellInputs(set, [this, &access, nesting, clearClosedSelections](CommandInputBase* input) {
        if (std::find(m_inputsDisabledOnSuspend.begin(), m_inputsDisabledOnSuspend.end(), input)
            != m_inputsDisabledOnSuspend.end())
            return;
        SelectionCommandInput* selection = SelectionInputAccess::asSelectionInput(input);
        if (access.enabled(input)) {
            if (selection)
                SelectionInputAccess::disableBehavior(selection, nesting ? kDisableOnNesting : kDisableOnSuspend);
            m_inputsDisabledOnSuspend.push_back(input);
            access.disable(input);
            if (selection)
                SelectionInputAccess::disableBehavior(selection, kDefaultDisableBehavior);
        } else if (selection && nesting && clearClosedSelections) {
            SelectionInputAccess::clearInputSelectionsFromDefaultSessionSelSet(selection);
        }
    });
    return call.lives();
}

void InteractiveCommand::onSuspend()
{
    InteractiveCommandBase::onSuspend();
    if (!closeInputsOnSuspend(true))
        return;

    m_transactionSettledOnSuspend = true;
    if (isCommandTxnBehaviorOnSuspend(kAbortTransactionOnSuspend))
        abortTransactionUntilPostActivated();
    else if (isCommandTxnBehaviorOnSuspend(kCloseStepOnSuspend) && m_validPreviewStarted && transaction()
             && !Kr::queryInterface<SequentialCommand>(this))
        commitStepOrRestart();
}

void InteractiveCommand::onStackedWhileSuspended(CommandBase* stacked)
{
    // A listener of an input's caching or change may end the command.
    const Call call(*this);
    InteractiveCommandBase::onStackedWhileSuspended(stacked);
    // A nested command pushed while the manager has this one suspended closes the inputs that the
    // manager's suspension left open, as one stacked on it at once does.
    if (call.lives())
        closeInputsOnSuspend(true);
}

CommandBase::ECmdTxnBehaviorOnSuspend InteractiveCommand::onUpdateCommandTxnBehaviorForSuspend(bool affectsParent)
{
    // Asked again as every resumption ends, also that of a command suspended before it began, which
    // the resumption begins without an `onResume`: no transaction is settled for a suspension then.
    if (!commandSuspendInProgress())
        m_transactionSettledOnSuspend = false;
    const ECmdTxnBehaviorOnSuspend behavior =
        InteractiveCommandBase::onUpdateCommandTxnBehaviorForSuspend(affectsParent);
    // A command stacked from a listener of the suspension's announcement that works in this
    // command's transaction gave it that behaviour after `onSuspend` looked for it: what the
    // resumption compares with is recorded now, before the abort below, as `onSuspend` records it
    // before it settles the transaction.
    if (m_transactionSettledOnSuspend && commandSuspendInProgress()
        && isExecutionBehavior(CommandContext::eBehaviorFlag128)) {
        const Call call(*this);
        recordSuspensionForNesting();
        if (!call.lives())
            return behavior;
    }
    // Its inputs, which `onSuspend` left open for a suspension without a nesting, are closed under
    // it, as under a command stacked on this one at once.
    if (m_transactionSettledOnSuspend && commandSuspendInProgress() && !closeInputsOnSuspend(true))
        return behavior;
    // Such a command becomes the cause after `onSuspend` has settled the transaction for the one before: a cause whose
    // work affects the transaction has it aborted before it begins, as when it is stacked on this command at once.
    if (m_transactionSettledOnSuspend && commandSuspendInProgress()
        && (behavior & kAbortTransactionOnSuspend) == kAbortTransactionOnSuspend
        && !isCommandTxnBehaviorOnSuspend(kAbortTransactionOnSuspend))
        abortTransactionUntilPostActivated();
    return behavior;
}

void InteractiveCommand::abortTransactionUntilPostActivated()
{
    // A sequence keeps its transaction across its children.
    if (!transaction() || Kr::queryInterface<SequentialCommand>(this))
        return;
    abortTransaction();
    m_pendingTransaction = true;
}

void InteractiveCommand::onResume()
{
    m_transactionSettledOnSuspend = false;
    CommandInputSet* set = commandInputSet();
    if (set) {
        // A listener of an input's change may destroy another input or end the command.
        const Call call(*this);
        const bool nesting = isExecutionBehavior(CommandContext::eBehaviorNesting);
        const CommandInputAccess& access = CommandInputAccess::get();
        access.tellInputs(set, [this, &access, nesting](CommandInputBase* input) {
            SelectionCommandInput* selection = SelectionInputAccess::asSelectionInput(input);
            const bool wasDisabled =
                std::find(m_inputsDisabledOnSuspend.begin(), m_inputsDisabledOnSuspend.end(), input)
                != m_inputsDisabledOnSuspend.end();
            if (!wasDisabled) {
                if (selection && nesting)
                    SelectionInputAccess::addInputSelectionsToDefaultSessionSelSet(selection);
                return;
            }
            if (selection)
                SelectionInputAccess::enableBehavior(selection, nesting ? kEnableOnNestingEnd : kDefaultEnableBehavior);
            access.enable(input);
            if (selection)
                SelectionInputAccess::enableBehavior(selection, kDefaultEnableBehavior);
        });
        if (!call.lives())
            return;
    }
    InteractiveCommandBase::onResume();
    m_inputsDisabledOnSuspend.clear();
}

} // namespace Kv
