#include "CommandFramework/Commands/CommandBase.h"

#include "Common/CompanionClassFactoryImpl.h"

#include "CommandFramework/CommandFrameworkServices.h"
#include "CommandFramework/Commands/CommandAnalyticsReport.h"
#include "CommandFramework/Commands/CommandRequests.h"
#include "CommandFramework/Commands/CommandSelection.h"
#include "CommandFramework/Commands/CommandTasks.h"
#include "CommandFramework/Commands/CommandTransactionStack.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandUIData.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "CommandFramework/Transcripts/CommandTranscriptTriggers.h"
#include "Foundation/AddIns/AppMgr.h"
#include "Foundation/AppLog.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/Metrics/Metrics.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/DocumentServices.h"
#include "Model/Documents/EditServices.h"
#include "Model/Transactions/Request.h"
#include "Model/Transactions/RequestEvents.h"
#include "Selections/SelectionMgr.h"
#include "Selections/SelectionState.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <optional>
#include <utility>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CommandBase);

namespace Xi::imp {
IRAzidirode::~IRAzidirode() = default;
} // namespace Xi::imp

namespace Kv {

Kr::Metrics::RateMetric& commandInteractivityMetric()
{
    static Kr::Metrics::RateMetric* const metric =
        Kr::Metrics::RateMetric::make(Kr::UniqueString::find("CommandInteractivity", true), "Command Interactivity");
    return *metric;
}

namespace {

const std::wstring& commitCommandId()
{
    static const std::wstring id = L"CommitCommand";
    return id;
}

} // namespace

/// Holds the garbage-collection mark and the change behaviour for the whole of `begin`, and gives
/// the mark back on every way out.
struct CommandBase::BeginGuard {
    CommandBase& command;
    bool rememberedCandidate;
    Kr::CurrentChangeBehavior changeBehavior;

    BeginGuard(CommandBase& self, Kr::Change::EChangeType type)
        : command(self)
        , rememberedCandidate(self.m_garbageCollectionCandidate)
        , changeBehavior(type)
    {
        self.m_garbageCollectionCandidate = true;
    }
    ~BeginGuard()
    {
        // The mark goes back even when the command was destroyed meanwhile: the collection task
        // then deletes it at its next run instead of waiting for ever.
        command.m_garbageCollectionCandidate = rememberedCandidate;
    }
};

std::wstring CommandBase::getCmdTermReasonStr(std::int32_t reason)
{
    switch (reason) {
    case eCompleted: return L"Completed";
    case eCancelled: return L"Cancelled";
    case ePreempted: return L"Preempted";
    case eSessionEnded: return L"Session Ended";
    case eAborted: return L"Aborted";
    default: return L"Undefined";
    }
}

CommandBase* CommandBase::getActiveCommand()
{
    CommandMgr* manager = CommandMgr::getActiveCommandManager(-1);
    return manager ? manager->activeCommand() : nullptr;
}

/// Receives the request processor's news for the command.
class CommandBase::RequestSite : public Kr::RequestEventSite {
public:
    explicit RequestSite(CommandBase& command)
        : m_command(command)
    {
        Kr::RequestEventSource::get().subscribe(this, {}, true);
    }
    ~RequestSite() override { Kr::RequestEventSource::get().unsubscribe(this); }

    void newDocumentAdded(Kr::DocumentEvent* event) override { m_command.newDocumentAdded(event); }

private:
    CommandBase& m_command;
};

/// What a command is made of besides itself, in one block: its copy of the context, its parts
/// and its request site while it is subscribed.
struct CommandBase::Parts {
    Parts(CommandBase& command, const CommandContext& context)
        : context(std::in_place, context)
        , selection(command)
        , requests(command)
        , transactionStack(command)
    {
    }

    std::optional<CommandContext> context;
    CommandSelection selection;
    CommandRequests requests;
    CommandTransactionStack transactionStack;
    std::optional<RequestSite> requestSite;
    /// While the command's own activation hook runs: an activation asked meanwhile, as by the
    /// resumption of a manager that the hook suspended, is left to the one under way.
    bool activating = false;
    /// Whether the definition was told last that the command is active: it hears "active" and
    /// "inactive" in turn, once each time.
    bool definitionToldActive = false;

    /// The stacking rule's answer for COMMAND, leaving its context and the one of the command on
    /// top as they were.
    static EStackingBehavior stackingBehaviorAsItStands(CommandBase& command);
    /// The manager whose top the stacking rule asks about COMMAND: the one of the session it runs
    /// on, which pushes it, and the active window's for a command that names no session.
    static CommandMgr* stackingManager(const CommandBase& command);
};

CommandBase::CommandBase(CommandDefinition* definition, const CommandContext* context)
    : m_definition(definition)
    , m_parts(std::make_unique<Parts>(*this, context ? *context : CommandContext::emptyContext()))
    , m_context(&*m_parts->context)
    , m_begun(false, m_begunNotification, this)
    , m_active(false, m_activeNotification, this)
    , m_suspended(false, m_suspendedNotification, this)
    , m_selection(&m_parts->selection)
    , m_requests(&m_parts->requests)
    , m_transactionStack(&m_parts->transactionStack)
{
    if (Kr::Asset* contextAsset = m_context->asset()) {
        addAssetForEdit(contextAsset);
        if (Kr::Asset* outer = Kr::EIPMgr::get().contextAsset(contextAsset)) {
            addAssetForEdit(outer);
            m_globalCommand = true;
        }
    }
    // The definition may go while its command runs; the command then has none. One that went
    // already (its factory deleted it) has said its goodbye, which the command would never hear.
    if (m_definition && m_definition->destroyed())
        m_definition = nullptr;
    if (m_definition)
        m_definition->destroyingNotification()->subscribe(this, [this] { m_definition = nullptr; });
    commandInteractivityMetric().ignoreLastRecord(true);
    subscribeToRequests();
    int unidentified = 0;
    if (m_context->argument(CommandContext::markAsUnidentifiedArgumentName(), CommandContext::eInt, &unidentified)
        && unidentified != 0)
        m_markAsUnidentified = true;
    queueCompanionCreation<CommandBase>();
}

CommandBase::~CommandBase()
{
    if (Kr::Tasks* tasks = Kr::Application::get()->tasks()) {
        for (Kr::Task* task : tasks->tasks(CommandGarbageCollectionTask::classType())) {
            // A collection under way blanks the entry rather than erasing it.
            static_cast<CommandGarbageCollectionTask*>(task)->remove(this);
        }
    }
    onPreDeletion();
    if (m_definition)
        m_definition->destroyingNotification()->unsubscribe(this);
    unsubscribeFromRequests();
    // The morpher finds its selections through the context's session. What it throws as it goes
    // goes no further than a destruction.
    Kr::FirstThrow dropped;
    dropped.run([this] { m_selection->destroyMorpher(); });
    m_parts->context.reset();
    m_context = nullptr;
}

Kr::UniqueString* CommandBase::factoryId() const
{
    static Kr::UniqueString* const id = Kr::UniqueString::find("crva::core::Command::classType");
    return id;
}

std::unique_ptr<CommandUIData>& CommandBase::getCmdUIData()
{
    if (!m_uiData)
        m_uiData = std::make_unique<CommandUIData>(this);
    return m_uiData;
}

AssetSession* CommandBase::assetSession() const
{
    return m_context ? m_context->assetSession() : nullptr;
}

CommandMgr* CommandBase::commandManager() const
{
    return CommandMgr::find(assetSession());
}

SelectionMgr* CommandBase::selectionManager() const
{
    AssetSession* session = assetSession();
    return session ? session->selectionManager() : nullptr;
}

Kr::Asset* CommandBase::asset() const
{
    return m_editedAssets.main();
}

Kr::AssetAdapter* CommandBase::assetAdapter() const
{
    Kr::Asset* main = asset();
    return main ? main->adapter() : nullptr;
}

bool CommandBase::isEIPActive() const
{
    AssetSession* session = assetSession();
    if (!session)
        return false;
    return session->asset() != asset();
}

bool CommandBase::isExecutionBehavior(std::int32_t behavior) const
{
    if (!m_context)
        return false;
    const auto flags = static_cast<std::uint32_t>(m_context->executionBehavior());
    return (flags & static_cast<std::uint32_t>(behavior)) == static_cast<std::uint32_t>(behavior);
}

void CommandBase::tickMetric()
{
    commandInteractivityMetric().tick();
}

void CommandBase::updateCommandTxnBehaviorForSuspend(bool affectsParent)
{
    m_txnBehaviorOnSuspend = onUpdateCommandTxnBehaviorForSuspend(affectsParent);
}

CommandBase::ECmdTxnBehaviorOnSuspend CommandBase::onUpdateCommandTxnBehaviorForSuspend(bool affectsParent)
{
    return affectsParent ? eTxnOnSuspendAffectsParent : eTxnOnSuspendDefault;
}

bool CommandBase::onCommitTransactionOnDestroy(ETerminationReason reason)
{
    return reason == eCompleted || reason == ePreempted;
}

std::wstring CommandBase::onCommandTransactionName() const
{
    return CommandServices::infoName(m_definition);
}

bool CommandBase::canCommandRunAsNested(const CommandBase*) const
{
    return false;
}

CommandContext::ECommandExecutionBehavior CommandBase::getNestingCommandExecutionBehavior(const CommandBase*) const
{
    return CommandContext::eBehaviorNesting;
}

bool CommandBase::isObjectPathReadonly(const Kr::ObjectPath& path, bool check) const
{
    Kr::Asset* main = asset();
    return check && main && Kr::ComponentUtil::isObjectPathReadonly(main, path);
}

std::wstring CommandBase::cmdIdForRepeat() const
{
    return m_definition ? m_definition->id() : std::wstring();
}

void CommandBase::captureStepCache(Kr::ITransactionStepCacher::CacheContext) {}

void CommandBase::onEnd(ETerminationReason)
{
    if (m_context)
        m_context->executionBehavior(CommandContext::eNoExecutionBehavior);
    if (Kr::TransactionMgr* manager = transactionManager(); manager && manager->isRedoSick())
        manager->trimRedo();
}

void CommandBase::subscribeToRequests()
{
    m_parts->requestSite.emplace(*this);
}

void CommandBase::unsubscribeFromRequests()
{
    m_parts->requestSite.reset();
}

// Life cycle.

void CommandBase::begin()
{
    if (destroyed() || m_beginInProgress)
        return;
    const Kr::RaisedFlag beginning(m_beginInProgress);
    if (!Kr::AppMgr::isRunningHeadlessApp())
        assertCompanion();

    BeginGuard guard(*this, static_cast<Kr::Change::EChangeType>(m_definition ? m_definition->changeType() : 0));

    const bool edits = m_definition && !m_definition->readonly() && !m_definition->smudges();
    const std::set<Kr::Document*> documents = edits ? m_editedAssets.documents() : std::set<Kr::Document*>();
    if (edits && !mayEditAsItBegins(documents))
        return;
    if (isBegun() || beginCutShort())
        return;

    m_beginTrace = BeginTrace();
    if (edits && !m_definition->allowsAutoSave()) {
        for (Kr::Document* document : documents) {
            Kr::AutoSaveController::get().disable(document, m_globalCommand);
            m_beginTrace.autoSaveDisabled.push_back(document);
        }
    }
    commandInteractivityMetric().start();
    m_beginTrace.metricStarted = true;
    if (edits && m_definition->id() != commitCommandId()) {
        CommandServices::clearAllAlerts(assetSession());
        CommandServices::enableAlerts(assetSession(), false);
        m_beginTrace.alertsDisabled = true;
    }
    if (commandType() == eOrdinary && assetSession())
        pushSelectionState();

    CommandPreBeginEvent preBegin(this);
    CommandEventSource::get().fireCommandPreBegin(&preBegin);
    onPreBegin();
    if (beginCutShort())
        return;

    beginAlternateSelectionSet();
    if (m_context->executionBehavior()
        & (CommandContext::eBehaviorNesting | CommandContext::eBehaviorChained | CommandContext::eBehaviorSpawned))
        m_repeatable = false;

    onBegin();
    if (beginCutShort())
        return;
    onPostBegin();
    if (beginCutShort())
        return;

    m_begun.change(true);
    CommandBeginEvent beginEvent(this);
    CommandEventSource::get().fireCommandBegin(&beginEvent);
}

bool CommandBase::mayEditAsItBegins(const std::set<Kr::Document*>& documents)
{
    const Call call(*this);
    std::deque<Kr::KeptDocument> keptDocuments;
    for (Kr::Document* document : documents)
        keptDocuments.emplace_back(document);
    const std::vector<Kr::Asset*> edited = m_editedAssets.assets();
    const std::vector<Kr::StrongRef<Kr::Asset>> keptAssets(edited.begin(), edited.end());
    // A design that went, or whose document went, refuses before the question: no answer could let
    // the command begin.
    if (m_editedAssets.lostAny())
        return false;
    for (const Kr::StrongRef<Kr::Asset>& asset : keptAssets)
        if (!asset->document())
            return false;
    // A document that a close under way has taken out already (a listener told of that close may
    // begin the command) refuses before the question: its switches were forgotten, and nothing
    // would give them back. So does one closing past its refusal: the work would go with it.
    const bool allowed = CommandServices::mayEditDocuments(documents, CommandServices::infoName(m_definition));
    // A definition deleted by the answer makes no command, as when the make asked.
    if (!allowed || !call.lives() || !m_definition)
        return false;
    // As the make refuses a command whose document the answer closed, the begin refuses one that
    // would edit what is no longer open.
    for (const Kr::KeptDocument& document : keptDocuments)
        if (!document.open())
            return false;
    for (const Kr::Document* document : documents)
        if (!Kr::DocumentMgr::get().isValid(document))
            return false;
    if (m_editedAssets.lostAny())
        return false;
    for (const Kr::StrongRef<Kr::Asset>& asset : keptAssets)
        if (!asset->canMarkDirty())
            return false;
    return true;
}

void CommandBase::activate()
{
    // Asked again inside its own hook, which suspended and resumed its manager, the command is made
    // active by the activation under way once the hook returns: the hook is not run inside itself.
    if (destroyed() || isActive() || m_parts->activating)
        return;
    const Call call(*this);
    // A throw out of its own hook or a listener of its notice keeps it from none of the later
    // steps: the command is made active, its definition told so, and the first throw goes on after.
    Kr::FirstThrow thrown;
    {
        const Kr::RaisedFlag activating(m_parts->activating);
        thrown.run([this] { onActivate(); });
    }
    // Its own hook may have suspended its manager, which suspended the command: it stays inactive
    // until the manager's resumption makes it active, as any suspended top.
    if (call.lives() && !isSuspended())
        thrown.run([this] { m_active.change(true); });
    // A listener of the change that destroyed it, or that suspended its manager, has deactivated
    // it; one that resumed the manager too has had it activated again, which told the definition.
    if (call.lives() && m_definition && isActive() && !m_parts->definitionToldActive)
        thrown.run([this] {
            m_parts->definitionToldActive = true;
            m_definition->active(assetSession(), true);
        });
    thrown.rethrow();
}

void CommandBase::deactivate()
{
    if (!isActive())
        return;
    const Call call(*this);
    // A listener that throws out of the definition's notice keeps the command from nothing: it is
    // deactivated all the same, and the first throw goes on after.
    Kr::FirstThrow thrown;
    // A definition that was not told the command is active, its listener of the command's notice
    // having deactivated it first, is not told it is inactive either.
    if (m_definition && std::exchange(m_parts->definitionToldActive, false))
        thrown.run([this] { m_definition->active(assetSession(), false); });
    thrown.run([this] { onDeactivate(); });
    if (call.lives())
        thrown.run([this] { m_active.change(false); });
    thrown.rethrow();
}

void CommandBase::postActivate()
{
    if (destroyed() || !isActive())
        return;
    const Call call(*this);
    m_postActivationNotification->notify(true);
    if (!call.lives())
        return;
    onPostActivate();
    if (!call.lives())
        return;

    SessionMgr* sessions = SessionMgr::get(-1, true);
    AssetSession* activeSession = sessions ? sessions->activeAssetSession() : nullptr;
    CommandMgr* activeManager = CommandMgr::find(activeSession);
    CommandMgr* ownManager = CommandMgr::find(assetSession());
    if (activeManager != ownManager) {
        if (activeSession && CommandServices::numberOfAlerts(activeSession) != 0)
            CommandServices::enableAlerts(activeSession, true);
    } else if (ownManager) {
        AssetSession* session = ownManager->assetSession();
        CommandServices::enableAlerts(session, CommandServices::numberOfAlerts(session) != 0);
    }
}

void CommandBase::suspend(CommandBase* cause)
{
    if (destroyed())
        return;
    // Suspended already, as by its manager, the command is stacked on all the same: it stays
    // suspended as it was, and hears of the new command, whose work may be in its transaction.
    if (isSuspended()) {
        if (cause && !m_suspendInProgress)
            onStackedWhileSuspended(cause);
        return;
    }
    // A listener of the suspension under way has stacked another command, which makes room for this
    // one: the command is suspended once, for the later cause. The manager's own suspension names no
    // cause and leaves the command that is being stacked on this one its cause.
    if (m_suspendInProgress) {
        if (cause) {
            m_causeForSuspend = cause;
            updateCommandTxnBehaviorForSuspend(cause->onAffectsParentTransaction());
        }
        return;
    }
    const Call call(*this);
    // A command that a listener of the suspension stacks, and that goes, takes the cause with it:
    // the command this suspension is made for is the cause again, while it lives.
    const Lifetime::MaybeCall keepCause(cause);
    const auto namedAgain = [this, cause, &keepCause] {
        if (m_causeForSuspend || !keepCause.lives())
            return false;
        m_causeForSuspend = cause;
        return true;
    };
    // A throw out of one step, the command's own or a listener's, keeps it from none of the later
    // ones: the command is suspended whole, as its manager is, and the first throw goes on after.
    Kr::FirstThrow thrown;
    {
        const Kr::RaisedFlag suspending(m_suspendInProgress);
        m_causeForSuspend = cause;
        // Suspending the inputs reaches their listeners, who may end the command.
        thrown.run([this] { onPreSuspend(); });
        if (call.lives()) {
            // The cause as it stands now, for which `onSuspend` settles the transaction: a command
            // stacked meanwhile, else the one asked for, or none once that one went.
            namedAgain();
            updateCommandTxnBehaviorForSuspend(m_causeForSuspend ? m_causeForSuspend->onAffectsParentTransaction()
                                                                 : false);
            thrown.run([this] { onSuspend(); });
        }
        if (call.lives()) {
            CommandSuspendEvent event(this);
            thrown.run([&event] { CommandEventSource::get().fireSuspend(&event); });
            // Named again while the suspension is still under way, an affecting cause takes back the
            // transaction that `onSuspend` has settled for the one before.
            if (call.lives() && namedAgain())
                updateCommandTxnBehaviorForSuspend(cause->onAffectsParentTransaction());
        }
    }
    if (call.lives())
        thrown.run([this] { m_suspended.change(true); });
    thrown.rethrow();
}

void CommandBase::resume()
{
    if (destroyed())
        return;
    if (!isBegun() && !m_beginInProgress) {
        beginAsResumed();
        return;
    }
    // A command whose begin is under way was suspended by the push of a command that its begin
    // stacked: it is resumed as it was suspended, not begun again.
    if (!isSuspended())
        return;
    const Call call(*this);
    // Its resume notice comes before the suspension ends: a throw out of one step keeps the command
    // from none of the later ones, so that it is not left suspended while its manager runs, and the
    // first throw goes on once it is resumed.
    Kr::FirstThrow thrown;
    {
        // Made in the middle of a begin that a resumption makes, it leaves that resumption under way.
        const Kr::RaisedFlag resuming(m_resumeInProgress, Kr::RaisedFlag::OnExit::Restore);
        // Resuming the inputs, and the command's own resumption, reach listeners who may end it.
        thrown.run([this] { onPreResume(); });
        if (call.lives())
            thrown.run([this] { m_resumeNotification->notify(true); });
        if (call.lives())
            thrown.run([this] { onResume(); });
        if (call.lives()) {
            CommandResumeEvent event(this);
            thrown.run([&event] { CommandEventSource::get().fireResume(&event); });
        }
    }
    if (call.lives()) {
        updateCommandTxnBehaviorForSuspend(false);
        thrown.run([this] { m_suspended.change(false); });
    }
    thrown.rethrow();
}

void CommandBase::beginAsResumed()
{
    const Call call(*this);
    const Kr::RaisedFlag resuming(m_resumeInProgress);
    // Suspended before it began, by a command stacked on it that has gone, the command comes back
    // by its begin, which hears no `onResume`: the suspension ends before the begin is announced,
    // and the behaviour that the nesting rule gave the context goes with it, so that the begin does
    // not take the command for one that nests. What its caller set (a mode's exit command runs as
    // nesting) stays, and a command that does not nest by the rule (a chained one) gave nothing. A
    // command that the begin's listeners stack then suspends it as it would any begin, and that
    // suspension stands once the begin returns.
    if (isSuspended()) {
        if (m_behaviorBeforeNesting)
            m_context->executionBehavior(*std::exchange(m_behaviorBeforeNesting, std::nullopt));
        updateCommandTxnBehaviorForSuspend(false);
        m_suspended.change(false);
        if (!call.lives())
            return;
    }
    // The line that its push withheld is written as this begin ends, as a push writes it, whatever
    // holds back the lines of the resumption, unless a line has stood for the push since. Held back
    // under a begin still under way, it is that begin's work, and held back by it, past any holder
    // made since (the text line that made the resumption, whose own line that begin's stands for).
    // Held back while what stands for the push is not settled, the line waits for that. The pushes
    // that waited with this begin, and the lines kept of what its first begin's listeners ran, go
    // with its line: where it never begins, those lines are written where they were made, or passed
    // on to the begin under way whose work they are.
    std::optional<TranscriptCommandTrigger> trigger;
    const std::shared_ptr<HeldBackPush> heldBack = std::exchange(m_heldBackPush, nullptr);
    HeldLines kept;
    TranscriptCommandTrigger* keptFor = nullptr;
    std::shared_ptr<Kr::TranscriptPlace> keptAt;
    // Stood for by nothing but a line still to be asked for, its line waits for that one: written
    // where it was made should that line not come.
    Kr::TranscriptTrigger* const lineToCome = heldBack ? heldBack->stoodFor.onlyALineToCome() : nullptr;
    if (std::exchange(m_lineWithheld, false) && !(heldBack && heldBack->stoodFor.holds() && !lineToCome)) {
        trigger.emplace(m_definition, m_context);
        if (heldBack && heldBack->under)
            trigger->heldBackBy(heldBack->under);
        else
            trigger->setIgnoreNestedTrigger(false);
        if (lineToCome) {
            heldBack->waits = true;
            lineToCome->onceItsLineIsAsked([heldBack] { HeldBackPush::settleOnceItsLineWent(heldBack); });
        }
        if (heldBack && heldBack->waits)
            trigger->waitsAs(heldBack);
        if (heldBack) {
            kept = std::exchange(heldBack->keptLines, {});
            keptFor = heldBack->under;
            keptAt = std::exchange(heldBack->keptUnder, nullptr);
            trigger->takeOver(std::exchange(heldBack->waitingWithIt, {}));
        }
    }
    // Where they stood among the lines kept by a begin further out that waits too, they stand there
    // again should this begin throw before its command began.
    const std::shared_ptr<HeldBackPush> keptWith = heldBack ? heldBack->keptWith.lock() : nullptr;
    const std::shared_ptr<Kr::TranscriptPlace> keptBefore = heldBack ? heldBack->keptBefore.lock() : nullptr;
    // The line still to come in place of the first begin's comes as the one this begin writes, or,
    // where something stands for the command already, stands for what that begin held back. Held
    // back by a begin still under way, it comes once this begin told whether the command began: as
    // the line it writes, held back by that begin, or, thrown before the command began, as that
    // begin's, which stands for the command's work as where it is cancelled as it waits.
    if (heldBack) {
        if (!keptFor)
            heldBack->itsLineComesAs(trigger ? &*trigger : nullptr);
        heldBack->passOnWhatWaitedWithIt();
    }
    const CommandDefinition* definition = m_definition;
    try {
        begin();
    } catch (...) {
        // The lines kept of what its first begin's listeners ran go to the begin under way that
        // holds its line, still running further out, where they were kept there, before what that
        // begin held back since; without one they are written where they were made, or, where
        // nothing but a line still to be asked for stands for the command, once that line went
        // without standing for them. That begin's
        // trigger is its own local, which lives until it returns, even where a listener of this
        // begin ended its command.
        if (trigger && !isBegun())
            trigger->neverBegan(heldBack ? heldBack->stoodFor : StoodFor(), std::move(kept), keptFor, keptAt.get(),
                                heldBack.get(), keptWith, keptBefore.get());
        if (keptFor)
            heldBack->itsLineComesAs(isBegun() ? &*trigger : keptFor);
        throw;
    }
    if (keptFor)
        heldBack->itsLineComesAs(&*trigger);
    if (trigger && m_definition != definition)
        trigger->enabled(false);
}

CommandBase::ETerminationReason CommandBase::end(ETerminationReason reason)
{
    // A listener of the end may destroy the command. Its destruction does not end it again: this
    // end runs out as the one of a destroyed command does, over memory that the call keeps, and
    // gives back what the begin switched off.
    const Call call(*this);
    // Destroyed before its end began, the command is ended by its destruction, which tells
    // listeners as a goodbye; destroyed by a listener of this end, it tells nothing once its end
    // event is out.
    const bool livedAtStart = call.lives();
    if (!isBegun()) {
        // A command ended under its own `begin`, by its destruction or by its manager, never became
        // begun; what that `begin` had switched on must not outlive it. Its levels close first, as
        // those of a begun command do, while its selection state is still in place for the step
        // that a completing end applies.
        const bool interrupted = m_deletionStarted || m_beginInProgress;
        // Ended by its manager, it is ended even when it refuses the destroy that follows: its
        // begin goes no further.
        m_endedInBegin = m_endedInBegin || m_beginInProgress;
        // What the command's own code throws as they close leaves them taken back, and the rest of
        // the begin is given back before the throw goes on, as for a begun end.
        Kr::FirstThrow thrown;
        if (interrupted)
            thrown.run([&] { closeLevelsOfInterruptedBegin(reason); });
        if (commandType() == eOrdinary && selectionState())
            popSelectionState();
        if (interrupted)
            undoInterruptedBegin();
        // Ended as it waited for the resumption, it has no line to stand for the pushes that
        // waited with it.
        // The line still to come in place of its first begin's stands as what stands for it does.
        if (m_heldBackPush) {
            m_heldBackPush->itsLineComesAs(nullptr);
            m_heldBackPush->passOnWhatWaitedWithIt();
        }
        thrown.rethrow();
        return reason;
    }

    // What the command's own code throws as its levels close leaves them taken back, as for an
    // end that failed; what its end hooks or a listener of its end throw leaves the rest of the end
    // to do. The end runs out as such, and the first throw goes on to the caller then.
    Kr::FirstThrow thrown;
    ETerminationReason finalReason = eAborted;
    try {
        finalReason = commitOrAbortTransactionOnCommandEnd(reason);
    } catch (...) {
        thrown.keepCurrent();
        finalReason = m_transactionStack->closedOnEnd();
    }
    thrown.run([&] { onEnd(reason); });
    thrown.run([&] { onPostEnd(); });
    if (commandType() == eOrdinary && selectionState())
        popSelectionState();
    // The stacking rule is asked only where there are selections to clean, and as it stands: the
    // command on top of its manager, which this one may not be, keeps how it runs. Its nesting
    // hooks are that command's own code: a throw there cleans nothing.
    if (commandType() == eOrdinary && selectionManager() && selectionManager()->selectionSet())
        thrown.run([&] {
            if (Parts::stackingBehaviorAsItStands(*this) == eClearsStack)
                m_selection->removeInvalidSelections();
        });
    endAlternateSelectionSet();
    if (commandInteractivityMetric().isRunning()) {
        commandInteractivityMetric().stop();
        commandInteractivityMetric().reset();
    }
    if (m_clearAlertsWhenCancelled && (reason == eCancelled || reason == ePreempted)) {
        CommandServices::clearAllAlerts(assetSession());
        CommandServices::enableAlerts(assetSession(), false);
    }
    m_terminationReason = reason;

    CommandEndEvent event(this, finalReason, reason);
    thrown.run([&] { CommandEventSource::get().fireCommandEnd(&event); });
    if (call.lives() || !livedAtStart)
        m_begun.change(false);
    else
        m_begun.store(false);

    // Exactly the documents that `begin` switched off, also when an edited asset went since.
    m_beginTrace.enableAutoSave();
    m_beginTrace = BeginTrace();
    thrown.rethrow();
    return finalReason;
}

void CommandBase::closeLevelsOfInterruptedBegin(ETerminationReason reason)
{
    // A step out of its place while its end is told leaves no open top, but the levels below it
    // are still the command's to close. With none held, nothing is closed and no wish is asked, but
    // what others kept inside its levels and still name there went with them, as at any end.
    if (m_transactionStack->size() != 0)
        commitOrAbortTransactionOnCommandEnd(reason);
    else
        m_transactionStack->endedHoldingNothing();
}

void CommandBase::undoInterruptedBegin()
{
    if (m_beginTrace.alternateSetPushed)
        endAlternateSelectionSet();
    if (m_beginTrace.metricStarted && commandInteractivityMetric().isRunning()) {
        commandInteractivityMetric().stop();
        commandInteractivityMetric().reset();
    }
    m_beginTrace.enableAutoSave();
    m_beginTrace = BeginTrace();
}

void CommandBase::BeginTrace::enableAutoSave() const
{
    // A document that closed since is skipped, and so is one opened later at its address.
    for (const Kr::PassiveRef<const Kr::Document>& recorded : autoSaveDisabled)
        if (const Kr::Document* document = recorded.get(); document && Kr::DocumentMgr::get().isValid(document))
            Kr::AutoSaveController::get().enable(document);
}

namespace {

/// Where the outermost destroy under way on this thread keeps the first throw of the code it ran.
thread_local Kr::FirstThrow* t_thrownWhileDestroying = nullptr;

/// Runs a step of the destruction that reaches client code: a throw does not stop the destruction,
/// so that the command leaves its manager all the same; it is kept for the outermost destroy.
template <class Step>
void keepingThrown(Step&& step)
{
    try {
        step();
    } catch (...) {
        if (t_thrownWhileDestroying)
            t_thrownWhileDestroying->keepCurrent();
    }
}

} // namespace

void CommandBase::destroy(ETerminationReason reason)
{
    // A listener of the goodbye may destroy the command again.
    if (destroyed() || m_destroyInProgress || !onIsReadyToDestroy(reason))
        return;
    m_destroyReason = reason;
    // The outermost destroy keeps what is thrown, in a place that is its own and never the command's.
    struct Keeper {
        Kr::FirstThrow thrown;
        const bool outermost = !t_thrownWhileDestroying;
        Keeper()
        {
            if (outermost)
                t_thrownWhileDestroying = &thrown;
        }
        ~Keeper()
        {
            if (outermost)
                t_thrownWhileDestroying = nullptr;
        }
    } keeper;
    retire();
    // The command may be freed now.
    if (keeper.outermost)
        keeper.thrown.rethrow();
}

bool CommandBase::onRetire(bool)
{
    const ETerminationReason reason = m_destroyReason;
    {
        const Kr::RaisedFlag destroying(m_destroyInProgress);
        keepingThrown([&] { onDestroy(reason); });
        m_deletionStarted = true;
        keepingThrown([&] { onTerminate(reason); });
        keepingThrown([&] {
            if (CommandMgr* manager = CommandMgr::find(assetSession()))
                manager->destroyCommand(this, reason);
        });
        keepingThrown([&] { onPreDestroy(); });
        keepingThrown([&] { onPreDelete(); });
    }
    // Made only now, the UI data would have no companion but one that a creator makes: without a
    // creator nobody could hear that deletion starts, and it is not made for nothing.
    if (m_uiData || CompanionClassFactoryForCommandUIData::get().creatorCount() != 0)
        getCmdUIData()->deletionStarting(this);
    if (m_garbageCollectionCandidate) {
        handToGarbageCollection();
        return false;
    }
    return true;
}

void CommandBase::onFreeing() noexcept
{
    releaseCompanions();
}

void CommandBase::handToGarbageCollection()
{
    Kr::AppLogMgr::get().appLog(1, L"Garbage Collecting Command - " + CommandServices::infoKey(m_definition));
    Kr::Tasks* tasks = Kr::Application::get()->tasks();
    const auto collectors = tasks->tasks(CommandGarbageCollectionTask::classType());
    if (!collectors.empty())
        static_cast<CommandGarbageCollectionTask*>(collectors.front())->add(this);
    else
        tasks->add(new CommandGarbageCollectionTask(this));
}

// Stacking and text forms.

CommandBase::EStackingBehavior CommandBase::onStackingBehavior()
{
    CommandMgr* manager = Parts::stackingManager(*this);
    if (!manager)
        return eClearsStack;
    if (m_context && (m_context->executionBehavior() & CommandContext::eBehaviorChained))
        return ePushesStack;
    CommandBase* active = manager->activeCommand();
    // Its hooks are its own code, which may destroy it or this command, or throw: nothing is
    // written before both hooks have answered, and nothing once either command went, which takes
    // no nesting.
    const Lifetime::MaybeCall keepActive(active);
    const bool destroyedBefore = destroyed();
    const auto went = [&] { return keepActive.destroyed() || destroyed() != destroyedBefore; };
    if (!active || !active->canCommandRunAsNested(this) || went())
        return eClearsStack;
    const CommandContext::ECommandExecutionBehavior nesting = active->getNestingCommandExecutionBehavior(this);
    if (went())
        return eClearsStack;
    CommandContext* activeContext = active->commandContext();
    if (!active->isBegun() && !active->m_beginInProgress && !active->m_behaviorBeforeNesting)
        active->m_behaviorBeforeNesting = activeContext->executionBehavior();
    activeContext->executionBehavior(nesting);
    m_context->executionBehavior(CommandContext::eBehaviorNested);
    return ePushesStack;
}

namespace {

/// A context's execution behaviour as it stood, to be put back as it was: the value and, since a
/// recording transcript makes the setter write it as an argument too, which wins over the value
/// from then on, the argument or its absence.
class KeptExecutionBehavior {
public:
    explicit KeptExecutionBehavior(CommandContext* context)
        : m_context(context)
    {
        if (!m_context)
            return;
        if (const CommandContext::Argument* argument = m_context->findArgument(name()))
            m_argument = argument->text();
        m_behavior = m_context->executionBehavior();
    }

    void restore() const
    {
        if (!m_context)
            return;
        m_context->executionBehavior(m_behavior);
        if (m_argument)
            m_context->addArgument(name(), *m_argument, nullptr);
        else
            m_context->removeArgument(name());
    }

private:
    static const Kr::UniqueString* name() { return CommandContext::executionBehaviorArgumentName(); }

    CommandContext* m_context;
    std::optional<std::wstring> m_argument;
    CommandContext::ECommandExecutionBehavior m_behavior = CommandContext::eNoExecutionBehavior;
};

} // namespace

CommandBase::EStackingBehavior CommandBase::Parts::stackingBehaviorAsItStands(CommandBase& command)
{
    // The rule runs the nesting hooks of the command on top, which may destroy it or this command:
    // both are kept across it, and one that the rule destroyed is left as it is.
    const Call keepOwn(command);
    CommandMgr* manager = stackingManager(command);
    CommandBase* active = manager ? manager->activeCommand() : nullptr;
    const Lifetime::MaybeCall keepActive(active);
    CommandContext* activeContext = active ? active->commandContext() : nullptr;
    const KeptExecutionBehavior own(command.m_context);
    const KeptExecutionBehavior activeBehavior(activeContext != command.m_context ? activeContext : nullptr);
    const auto activeBeforeNesting =
        active ? active->m_behaviorBeforeNesting : std::optional<CommandContext::ECommandExecutionBehavior>();
    const bool ownDestroyed = command.destroyed();
    const bool activeDestroyed = active && active->destroyed();
    const EStackingBehavior behavior = command.onStackingBehavior();
    if (command.destroyed() == ownDestroyed)
        own.restore();
    if (active && active->destroyed() == activeDestroyed) {
        activeBehavior.restore();
        active->m_behaviorBeforeNesting = activeBeforeNesting;
    }
    return behavior;
}

CommandBase::EStackingBehavior CommandBase::stackingBehaviorAsItStands()
{
    return Parts::stackingBehaviorAsItStands(*this);
}

CommandMgr* CommandBase::Parts::stackingManager(const CommandBase& command)
{
    // A command run on a session other than the active window's is stacked by that session's
    // manager, and judged by its top: the commands of another document say nothing of how it runs.
    AssetSession* session = command.assetSession();
    return session ? session->commandManager() : CommandMgr::getActiveCommandManager(-1);
}

std::wstring CommandBase::stackTypeText() const
{
    if (commandType() == eNonStacking)
        return L"eNonStacking";
    // Describing a command must not change how it or the active command runs.
    return Parts::stackingBehaviorAsItStands(*const_cast<CommandBase*>(this)) == eClearsStack ? L"eClearsStack"
                                                                                              : L"ePushesStack";
}

std::wstring CommandBase::onToString() const
{
    return L"CommandId: " + (m_definition ? m_definition->id() : std::wstring()) + L", CommandName: "
         + CommandServices::infoName(m_definition) + L", StackType: " + stackTypeText();
}

std::wstring CommandBase::onToDetailedString(bool) const
{
    std::wstring text = onToString() + L"\r\n";
    if (m_repeatable)
        text += L" + Repeatable";
    if (m_sequentialInput)
        text += L" + EnableSequentialInput";
    if (m_cyclicSequentialInput)
        text += L" + EnableCyclicSequentialInput";
    return text + L"\r\n";
}

// Deferred work.

void CommandBase::queueTask(Kr::Task* task)
{
    Kr::Application::get()->tasks()->add(task);
}

void CommandBase::endCommand(ETerminationReason reason)
{
    if (reason == eCompleted)
        applyAndEndCommand();
    else
        cancelAndEndCommand();
}

// Selection, forwarded to the command's selection part.

CommandSelectionState* CommandBase::selectionState() const
{
    return m_selection->state();
}

Kr::ISelectionMorpher* CommandBase::selectionMorpher() const
{
    return m_selection->morpher();
}

void CommandBase::selectionMorpher(Kr::ISelectionMorpher* morpher)
{
    m_selection->morpher(morpher);
}

void CommandBase::pushSelectionState()
{
    m_selection->pushState();
}

void CommandBase::popSelectionState()
{
    m_selection->popState();
}

void CommandBase::beginAlternateSelectionSet()
{
    m_selection->beginAlternateSet(m_beginTrace.alternateSetPushed);
}

void CommandBase::endAlternateSelectionSet()
{
    m_selection->endAlternateSet();
}

CommandSelectionState* CommandBase::makeSelectionState()
{
    SelectionMgr* manager = selectionManager();
    if (!manager)
        return nullptr;
    auto* state = new CommandSelectionState(manager);
    state->initFilters();
    return state;
}

Kr::StrongRef<Kr::Selection> CommandBase::filterSelection(Kr::Selection* selection,
                                                          const Kr::SelectionFilterContext* filterContext)
{
    return onFilterSelection(selection, filterContext);
}

Kr::StrongRef<Kr::Selection> CommandBase::onFilterSelection(Kr::Selection* selection, const Kr::SelectionFilterContext*)
{
    return Kr::StrongRef<Kr::Selection>(selection);
}

// Edited assets.

bool CommandBase::addAssetForEdit(Kr::Asset* asset, bool includeReferenced, bool referencedFlag)
{
    return m_editedAssets.add(asset, includeReferenced, referencedFlag);
}

void CommandBase::removeAssetForEdit(std::size_t index)
{
    m_editedAssets.remove(index);
}

Kr::Asset* CommandBase::editedAsset(std::size_t index) const
{
    return m_editedAssets.at(index);
}

Kr::DocumentLocker CommandBase::lockEditedDocumentsAndTheirChildren(const std::wstring& reason) const
{
    return m_editedAssets.lockWithReferencedDocuments(reason);
}

// Transactions, forwarded to the command's transaction stack.

Kr::Transaction* CommandBase::transaction() const
{
    return m_transactionStack->readableTop();
}

std::uint64_t CommandBase::transactionSerial() const
{
    return m_transactionStack->topSerial();
}

Kr::TransactionMgr* CommandBase::transactionManager() const
{
    return m_transactionStack->manager();
}

Kr::Transaction* CommandBase::getCommandTransaction() const
{
    return m_transactionStack->commandTransaction();
}

Kr::Transaction* CommandBase::beginTransaction(bool innerStep)
{
    return m_transactionStack->begin(innerStep);
}

// The transaction operations tell the entities' observers, any of whom may end the command (close
// its document): each holds a call, so that the stack runs out over live memory.

void CommandBase::beginStep(bool notUndoable, bool nonCancellable)
{
    const Call call(*this);
    m_transactionStack->beginStep(notUndoable, nonCancellable);
}

bool CommandBase::commitTransaction(bool notUndoable, bool nonCancellable)
{
    const Call call(*this);
    return m_transactionStack->commit(notUndoable, nonCancellable);
}

void CommandBase::abortTransaction()
{
    const Call call(*this);
    m_transactionStack->abortTransaction();
}

void CommandBase::abortCommandTransaction()
{
    const Call call(*this);
    m_transactionStack->abortCommandLevels();
}

void CommandBase::abortStep()
{
    const Call call(*this);
    m_transactionStack->abortStep();
}

void CommandBase::abortStepAndRestart()
{
    const Call call(*this);
    m_transactionStack->abortAndRestart();
}

void CommandBase::commitCommandAndRestart()
{
    const Call call(*this);
    m_transactionStack->commitCommandAndRestart();
}

CommandBase::ETerminationReason CommandBase::commitOrAbortTransactionOnCommandEnd(ETerminationReason reason)
{
    const Call call(*this);
    return m_transactionStack->closeOnCommandEnd(reason);
}

bool CommandBase::abortTransactionOnFailure(const Kr::Status& status)
{
    return m_transactionStack->abortOnFailure(status);
}

bool CommandBase::hasAnyComittedSteps() const
{
    return m_transactionStack->hasAnyCommittedSteps();
}

bool CommandBase::hasNonCancellableComittedSteps() const
{
    return m_transactionStack->hasNonCancellableCommittedSteps();
}

// Answered as `undoStep` and `redoStep` do: under another command's levels they do nothing.
bool CommandBase::canUndoStep() const
{
    return !stepIsUnderAnothersLevels() && m_transactionStack->canUndoStep();
}

bool CommandBase::canRedoStep() const
{
    return !stepIsUnderAnothersLevels() && m_transactionStack->canRedoStep();
}

CommandBase::EMidCommandUndoRedoContext CommandBase::getPossibleMidCommandUndoContext() const
{
    return m_transactionStack->undoContext();
}

CommandBase::EMidCommandUndoRedoContext CommandBase::getPossibleMidCommandRedoContext() const
{
    return m_transactionStack->redoContext();
}

bool CommandBase::stepIsUnderAnothersLevels() const
{
    // Suspended under another command, the command's step holds that command's levels: taking the
    // step back would abort them, and that command's work with them. It is refused until the
    // command resumes, and not done then unless asked again.
    if (!isSuspended())
        return false;
    const Kr::TransactionMgr* transactions = transactionManager();
    const Kr::Transaction* top = m_transactionStack->top();
    return transactions && top && transactions->currentTransaction() != top;
}

void CommandBase::undoStep()
{
    // The entities' observers hear the step go back, and may end the command (close its document).
    const Call call(*this);
    if (!stepIsUnderAnothersLevels())
        m_transactionStack->undoStep();
}

void CommandBase::redoStep()
{
    const Call call(*this);
    if (!stepIsUnderAnothersLevels())
        m_transactionStack->redoStep();
}

void CommandBase::postStepUndoNotification()
{
    // The restored caches tell the inputs, whose listeners may end the command.
    const Call call(*this);
    m_transactionStack->afterStepUndo();
}

void CommandBase::postStepRedoNotification()
{
    const Call call(*this);
    m_transactionStack->afterStepRedo();
}

void CommandBase::preStepEndNotification(Kr::Transaction*)
{
    onPreStepEnd();
}

void CommandBase::postStepEndNotification(ETerminationReason reason)
{
    // The end's caches belong to the step that ended: a listener of its end that began another
    // step or ended the command leaves them out, as the commit does.
    const Call call(*this);
    const std::uint64_t ended = transactionSerial();
    onStepEnd(reason);
    if (reason == eCompleted && call.lives() && transactionSerial() == ended)
        onPostStepEndNotification(Kr::ITransactionStepCacher::eStepEnd);
}

void CommandBase::preCommandEndNotification(bool committing)
{
    onPreCommandEndNotification(committing);
    onPreCommandEnd();
}

void CommandBase::newDocumentAdded(Kr::DocumentEvent* event)
{
    if (event)
        m_transactionStack->joinGlobalTransaction(event->document());
}

// Requests, forwarded to the command's request part.

void CommandBase::executeRequest(Kr::Request* request, bool preview, ExecutionOptions options, Kr::Status& status)
{
    // The step that the requests open tells the entities' observers, who may end the command.
    const Call call(*this);
    m_requests->execute(request, preview, options, status);
}

void CommandBase::executeRequests(std::vector<Kr::Request*>& requests, bool preview, ExecutionOptions options,
                                  Kr::Status& status)
{
    const Call call(*this);
    m_requests->execute(requests, preview, options, status);
}

void CommandBase::preExecuteRequestNotification(std::vector<Kr::Request*>& requests, bool captureStepCache,
                                                bool preview)
{
    m_requests->beforeExecution(requests, captureStepCache, preview);
}

Kr::Status CommandBase::lastExecutionStatus() const
{
    return m_requests->lastStatus();
}

void CommandBase::resetLastExecutionStatus()
{
    m_requests->resetLastStatus();
}

bool CommandBase::captureStepCachePending() const
{
    return m_requests->captureStepCachePending();
}

bool CommandBase::renameParentTransaction() const
{
    return m_requests->renameParentTransaction();
}

void CommandBase::renameParentTransaction(bool value)
{
    m_requests->renameParentTransaction(value);
}

bool CommandBase::isTickMetricPostRequest() const
{
    return m_requests->tickMetricAfterRequest();
}

void CommandBase::isTickMetricPostRequest(bool value)
{
    m_requests->tickMetricAfterRequest(value);
}

// Analytics records.

namespace {
const std::wstring& beginText()
{
    static const std::wstring text = L"Begin";
    return text;
}
} // namespace

void CommandBase::prepareAnalyticsReport(Kr::Analytics::Report& report, ETerminationReason reason)
{
    prepareBasicAnalyticsReport(getCmdTermReasonStr(reason), report);
    onPrepareAnalyticsReport(report, reason);
}

void CommandBase::prepareAnalyticsReportV2(Kr::Analytics::ReportV2& report, ETerminationReason reason)
{
    prepareBasicAnalyticsReportV2(getCmdTermReasonStr(reason), report);
    onPrepareAnalyticsReportV2(report, reason);
}

void CommandBase::prepareCmdBeginAnalyticsReport(Kr::Analytics::Report& report)
{
    prepareBasicAnalyticsReport(beginText(), report);
}

void CommandBase::prepareCmdBeginAnalyticsReportV2(Kr::Analytics::ReportV2& report)
{
    prepareBasicAnalyticsReportV2(beginText(), report);
}

std::wstring CommandBase::prepareBasicAnalyticsReport(const std::wstring& text, Kr::Analytics::Report& report)
{
    return CommandAnalyticsReport(*this).fill(text, report);
}

std::wstring CommandBase::prepareBasicAnalyticsReportV2(const std::wstring& text, Kr::Analytics::ReportV2& report)
{
    return CommandAnalyticsReport(*this).fill(text, report);
}

void CommandBase::fillAlertsForCmdAnalyticReport(Kr::Analytics::Report& report, const Kr::Status& status)
{
    CommandAnalyticsReport::fillAlerts(report, status);
}

void CommandBase::fillAlertsForCmdAnalyticReportV2(Kr::Analytics::ReportV2& report, const Kr::Status& status)
{
    CommandAnalyticsReport::fillAlerts(report, status);
}

void CommandBase::fillDocIdForCmdAnalyticReport(Kr::Analytics::Report& report, const Kr::Document* document)
{
    CommandAnalyticsReport::fillDocumentIds(report, document);
}

void CommandBase::fillDocIdForCmdAnalyticReportV2(Kr::Analytics::ReportV2& report, const Kr::Document* document)
{
    CommandAnalyticsReport::fillDocumentIds(report, document);
}

void CommandBase::getDocIDs(std::wstring& documentId, std::wstring& lineage, std::wstring& version,
                            const Kr::Document* document)
{
    CommandAnalyticsReport::documentIds(documentId, lineage, version, document);
}

} // namespace Kv
