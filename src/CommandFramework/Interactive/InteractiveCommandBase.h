#pragma once

#include "CommandFramework/Commands/StackingCommand.h"
#include "CommandFramework/Events/CommandInputSetEvents.h"
#include "Common/Export.h"
#include "Common/Info/Info.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Model/Transactions/Transaction.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kv {

class CommandInputBase;
class CommandInputSet;
class InteractiveCommandBase;
class ProblemReportContext;

using CompanionClassFactoryForInteractiveCommandBase = CompanionClassFactoryFor<InteractiveCommandBase>;

/// The base of every command that owns a command dialog. It owns the command's input set, keeps
/// the commit button's state, forwards its begin, suspension, resumption and end to the set,
/// carries the inputs' transaction step caches, holds a problem-report frame while it runs and
/// answers what the dialog shows (names, prompt, tips, help file). It draws nothing: the
/// user-interface library attaches to it as a companion and to its `CommandUIData`.
///
/// Derived classes install the set (`InteractiveCommand::createCommandInputs`); the command owns
/// it and destroys it in its destructor.
class KV_API InteractiveCommandBase : public StackingCommand, public CommandInputSetEventSite {
    KR_INTERFACE(Kv::InteractiveCommandBase, CommandBase)

public:
    using CommandInputSetEventSite::onCommandInputSetEvent;

    /// Installs the set (owned from now on), subscribes to its events and announces the inputs
    /// with false. In batch mode no input manages a heads-up display or manipulator.
    void commandInputSet(CommandInputSet* set);
    /// Null until a derived class installs one: inside `onCreateCommandInputs`, which makes it,
    /// too.
    CommandInputSet* commandInputSet() const { return m_inputSet; }
    bool hascommandInputSet() const override { return m_inputSet != nullptr; }
    /// Announces the inputs with true.
    void commandInputsUpdated();
    /// Keeps SET, made for this command while `InteractiveCommand::createCommandInputs` runs, until
    /// that returns, so that a set a listener destroyed on the way is found destroyed, not freed. A
    /// set made at any other time is not kept. Answers whether it keeps the set.
    bool keepWhileMakingInputs(const Lifetime& set);

    /// Fired with the new prompt whenever it changes.
    const std::shared_ptr<Notification<std::wstring>>& promptNotification() const { return m_promptNotification; }
    /// Fired with false when a set is installed and with true by `commandInputsUpdated`.
    const std::shared_ptr<Notification<bool>>& inputsChangedNotification() const { return m_inputsChangedNotification; }

    bool commitEnabled() const { return m_commitEnabled; }
    bool commitVisible() const { return m_commitVisible; }
    /// Recomputes whether the commit button shows and whether it may be pressed.
    void updateCommitState();

    /// Notifies only when the text differs from the current prompt.
    void commandContextPrompt(const std::wstring& prompt);
    std::wstring commandContextPrompt() const { return m_prompt.get(); }
    void helpFile(const std::wstring& file) { m_helpFile = file; }
    const std::wstring& helpFile() const { return m_helpFile; }

    std::wstring commandDialogName() { return onCommandDialogName(); }
    std::wstring hudName() { return onHudName(); }
    std::wstring hudName(const CommandInputBase* input) { return onHudName(input); }
    /// True when the definition's tips and tricks have a title or more-info text, or a help file
    /// is set.
    bool commandDialogTipsnTricksExists() const;
    /// True when the command translates expressions to its own parameter names.
    bool preferHintSymbols() const;

    /// The next preview request returns at once, consuming the mark.
    void skipPreviewForThisCycle() { m_skipPreview = true; }
    bool testAndClearSkipPreviewThisCycleFlag();
    void forcePreviewAfterSkippedCycle() { onForcePreviewAfterSkippedCycle(); }

    // Operations this class adds, in table order.

    /// Called by the host when another manipulator of the command becomes the active one.
    virtual void onActiveManipulatorChanged() {}
    virtual std::wstring informationLink() const { return {}; }
    virtual std::wstring informationText() const { return {}; }
    virtual bool allowChildInteractiveCommands() const { return false; }
    virtual void onForcePreviewAfterSkippedCycle() {}
    /// The set proposes the next input of sequential input; the command may name another.
    virtual void onInputSequencingEvent(SequentialInputEventArg&) {}
    /// A selection input completed while sequential input is off; the command may move the focus.
    virtual void onSelectionCompleteEvent(SelectionCompleteEventArg&) {}
    virtual void onCommandInputSetEvent(CommandInputSetEventArg&) {}
    /// The debug block of one input, numbered INDEX.
    virtual std::wstring detailedStringGather(CommandInputBase* input, int index) const;
    virtual const TipsAndTricksInfo& tipsAndTricksInfo() const;
    virtual bool shouldCreateQMLDialog() const { return m_qmlDialog; }
    virtual bool hideParentCommand() const { return true; }
    virtual bool shouldHideScrollBars() const { return false; }
    /// By default the command's own name.
    virtual std::wstring onHudName(const CommandInputBase* input);
    /// By default the definition id.
    virtual std::wstring onHudName();
    /// By default the definition's display name.
    virtual std::wstring onCommandDialogName();

    /// The step caches of the inputs, unless step-commit bit 1 or 32 is set.
    void captureStepCache(Kr::ITransactionStepCacher::CacheContext context) override;

protected:
    InteractiveCommandBase(CommandDefinition* definition, const CommandContext* context);
    ~InteractiveCommandBase() override;
    /// Its companions go as it is freed, once they heard its destroying notice.
    void onFreeing() noexcept override;

    void commitEnabled(bool enabled);
    void usesCommandDialog(bool uses);
    void showCommandDialogOnBegin(bool show);
    /// Derived commands that show a QML dialog set it.
    void shouldCreateQMLDialog(bool value) { m_qmlDialog = value; }
    /// Adds the command's own mid-step cache to its transaction, when the command caches. A
    /// listener of that caching that ends the command, or aborts, applies, begins or commits a
    /// step, leaves the cache out: it belongs to the step that went.
    void captureMidStepCache(Kr::ITransactionStepCacher::CacheContext context);
    /// Records what the resumption compares the transactions with, and the inputs' caches it gives
    /// back, when a command that works in this command's transaction suspends it; once a
    /// suspension, so that a cause that comes after the suspension has run (stacked from its
    /// announcement) is recorded for too. A listener of an input's caching may end the command.
    void recordSuspensionForNesting();

    void onSuspend() override;
    void onStackedWhileSuspended(CommandBase* stacked) override;
    void onResume() override;
    void onActivate() override {}
    void onDeactivate() override {}
    bool onAreInputsValidForCommit() override;
    CommandSelectionState* makeSelectionState() override;
    std::wstring onToDetailedString(bool verbose) const override;
    void onPreSuspend() override;
    void onPreResume() override;
    void onPreDestroy() override {}
    void onPreBegin() override;
    void onPostBegin() override {}
    void onPostEnd() override;
    void onPreCommandEndNotification(bool committing) override;
    void onPostStepEndNotification(Kr::ITransactionStepCacher::CacheContext context) override;

    /// Bits of the mid-command step-commit behaviour as the interactive commands read them.
    enum StepCommitBit : std::int32_t {
        eStepCommitNoInputCaches = 1,
        eStepCommitNonCancellable = 2,
        eStepCommitOnManipulatorChange = 4,
        eStepCommitOnSelectionChange = 8,
        eStepCommitAfterDrag = 16,
        eStepCommitAndRestart = 32,
    };

    /// The sets made for the command while it makes its inputs; null at any other time.
    Lifetime::Walk<Lifetime>* m_setsBeingMade = nullptr;

private:
    void commitVisible(bool visible);
    void onUpdateCommitState();
    /// Asks each input that caches transaction steps, in the set's order, for its caches of
    /// CONTEXT, and hands each cache to TAKE. A listener of one input's caching may destroy another
    /// input, which is then not asked, or end the command, which stops the asking with its set.
    void askInputCaches(Kr::ITransactionStepCacher::CacheContext context,
                        const std::function<void(std::shared_ptr<Kr::TransactionStepUserCache>)>& take) const;
    /// Adds the inputs' caches of ASKED to the current transaction under ADDED, as long as it stays
    /// the current one: a cache that a listener's change of step outdated is left out.
    void addInputCaches(Kr::ITransactionStepCacher::CacheContext asked,
                        Kr::ITransactionStepCacher::CacheContext added) const;

    NotificationField<std::wstring> m_promptNotification;
    NotificationField<bool> m_inputsChangedNotification;
    bool m_skipPreview = false;
    /// What the command transaction and the current step (held under its serial) had to undo as
    /// the suspension began; the resumption compares the transaction current then with what that
    /// same one had.
    Kr::Transaction* m_transactionToUndoAtSuspend = nullptr;
    std::uint64_t m_stepAtSuspend = 0;
    Kr::Transaction* m_stepToUndoAtSuspend = nullptr;
    std::vector<std::shared_ptr<Kr::TransactionStepUserCache>> m_suspensionCaches;
    bool m_suspensionRecorded = false;
    CommandInputSet* m_inputSet = nullptr;
    /// Keeps the set's memory while the command holds it: a client that closes the dialog may
    /// destroy the set, and the command goes on with a set that holds and tells nothing.
    std::optional<Lifetime::MaybeCall> m_keptInputSet;
    bool m_commitEnabled = true;
    bool m_commitVisible = true;
    std::unique_ptr<ProblemReportContext> m_problemReportContext;
    std::wstring m_helpFile;
    NotifiedValue<std::wstring> m_prompt;
    bool m_qmlDialog = false;
};

/// Lookups of interactive commands.
namespace InteractiveCommandBaseUtil {
/// The active command of the active window's command manager when it is interactive; else null.
KV_API InteractiveCommandBase* activeInteractiveCommand();
/// Null for a null command or one of another kind.
KV_API InteractiveCommandBase* interactiveCommand(CommandBase* command);
} // namespace InteractiveCommandBaseUtil

} // namespace Kv
