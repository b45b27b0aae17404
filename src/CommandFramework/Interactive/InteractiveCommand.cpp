/*
 * Runs the preview cycle of an interactive command: the inputs are validated, the request is
 * executed in the current step, and the step is aborted when the inputs or the request fail.
 * Beginning, activation and restarting all lead to runPreview, while applyStep runs the same
 * request for good. m_validPreviewStarted says that a previewed request stands in the step;
 * undoing it and locking the selections follow that flag. Hooks and listeners may end the command,
 * so the longer paths hold a Call and ask lives() before they go on.
 */
#include "CommandFramework/Interactive/InteractiveCommand.h"

#include "CommandFramework/CommandFrameworkServices.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Interactive/CommandInputAccess.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "CommandFramework/Previews/CommandPreview.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/AppLog.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/OpenAsLatest.h"
#include "Model/Selections/SelectionSet.h"
#include "Notifications/AlertMessage.h"
#include "Scene/SceneTypes.h"
#include "Selections/AdornerMgr.h"
#include "Selections/DMOptionGroup.h"
#include "Selections/InteractiveCommandSelectionFilter.h"
#include "Selections/SelectionInputAccess.h"
#include "Selections/SelectionMgr.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"
#include "Units/Parameter.h"

#include <algorithm>
#include <utility>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::InteractiveCommand);

namespace Kv {

namespace {
/// The enable behaviour a selection input gets when its command runs nested in another.
constexpr std::uint32_t kNestedSelectionEnableBehavior = 4;

bool resilientSelectionsOn()
{
    Kr::DMOptionGroup* options = Kr::DMOptionGroup::get();
    // Without an option group the feature counts as off.
    return options && options->resilientSelection();
}

bool hasNote(const Kr::Status& status, const char* code)
{
    // The codes are flattened first, so a note nested below another code is found too. An entry
    // with the same code but another type does not count.
    const auto codes = status.getFlattenedStatusCodes();
    return std::any_of(codes.begin(), codes.end(), [code](const Kr::StatusCode& entry) {
        return entry.statusCodeType() == Kr::StatusCode::Type::Note && entry.code() == code;
    });
}
} // namespace

InterCommandTransferData::~InterCommandTransferData() = default;

void InterCommandTransferData::clearSelections()
{
    // The carried selections go even when no session is active; the highlight set is cleared only
    // when every link down to it exists.
    m_selections.clear();
    SessionMgr* sessions = SessionMgr::get(-1, true);
    AssetSession* session = sessions ? sessions->activeAssetSession() : nullptr;
    SelectionMgr* manager = session ? session->selectionManager() : nullptr;
    if (manager && manager->highlightSet())
        manager->highlightSet()->clear(Kr::SelectionSetClearMode::Notify);
}

InteractiveCommand::InteractiveCommand(CommandDefinition* definition, const CommandContext* context)
    : InteractiveCommandBase(definition, context)
    , m_manipulatorChange(false, m_manipulatorChangeNotification, this)
{
    trackCommandBegin(true);
    queueCompanionCreation<InteractiveCommand>();
}

InteractiveCommand::~InteractiveCommand()
{
    // The member is null before the delete runs, so nothing reached from the data's destructor
    // finds a dangling pointer.
    delete std::exchange(m_transferData, nullptr);
    // The adorner manager may already be gone; the previews leave with their last reference.
    m_previews.clear();
}

void InteractiveCommand::displayOptionButton(bool value)
{
    m_displayOptionButton = value;
}

void InteractiveCommand::useMiniCommandDialog(bool value)
{
    // The value is not kept here; it only goes to the listeners of the notification.
    m_miniDialogNotification->notify(value);
}

void InteractiveCommand::interCommandTransferData(InterCommandTransferData* data, bool deleteCurrent)
{
    // Handing in the data already held must not delete it, or the member would dangle. The command
    // owns what is set here, and its destructor deletes it.
    if (deleteCurrent && m_transferData != data)
        delete m_transferData;
    m_transferData = data;
}

std::shared_ptr<Kr::AutoCompleteData> InteractiveCommand::getHandlerDataImpl() const
{
    Kr::Parameters::ParameterTable* table = Kr::Parameters::ParameterTable::find(asset());
    return table ? table->getAutoCompleteDataForHandler() : nullptr;
}

// Inputs.

void InteractiveCommand::createCommandInputs()
{
    // A listener of the set being filled (its announcement of a newcomer, a companion of an input)
    // may destroy the set. Each set made for the command is kept until the making has returned, so
    // that one destroyed on the way is found so, and the command goes on without a set.
    Lifetime::Walk<Lifetime> made;
    // Points m_setsBeingMade at this call's list and puts the outer pointer back on every way out,
    // so a making inside another keeps its own list. It is declared after `made`, hence destroyed
    // before it, and the member never points at a dead list.
    struct Making {
        Lifetime::Walk<Lifetime>*& slot;
        Lifetime::Walk<Lifetime>* outer;
        ~Making() { slot = outer; }
    } const making{m_setsBeingMade, std::exchange(m_setsBeingMade, &made)};
    const CommandInputAccess& access = CommandInputAccess::get();
    CommandInputSet* set = onCreateCommandInputs();
    if (set && access.destroyed(set))
        set = nullptr;
    if (set) {
        // The list holds each group followed by its items, so nested items are subscribed to as
        // well as the groups.
        for (CommandInputBase* input : access.inputs(set)) {
            access.managesHUDAndManipulator(input, true);
            CommandInputEventSource::get().subscribe(this, input);
            SelectionCommandInput* selection = SelectionInputAccess::asSelectionInput(input);
            if (selection && isExecutionBehavior(CommandContext::eBehaviorNested))
                SelectionInputAccess::enableBehavior(selection, kNestedSelectionEnableBehavior);
        }
        // Subscribed for this set alone, once its inputs are in place, so that inputs destroyed
        // later are forgotten.
        CommandInputSetEventSource::get().subscribe(&m_forgetsLeavingInputs, set);
    }
    // Also reached with null, when the hook made no set or its set was destroyed on the way.
    commandInputSet(set);
}

void InteractiveCommand::ForgetsLeavingInputs::onCommandInputSetEvent(CommandInputSetEvent* event)
{
    // An item taken out of its group stays in the set; only an input that goes leaves it.
    if (event->type != CommandInputSetEvent::eInputRemoved)
        return;
    // Null for an event without an input, hence the test below. An input that was removed but
    // still lives stays listed; for a destroyed one the pointer is only compared, not followed.
    const Lifetime* input = CommandInputAccess::get().lifetime(event->commandInput);
    if (input && input->destroyed())
        std::erase(m_closed, event->commandInput);
}

void InteractiveCommand::disableSelectionDependentInputs()
{
    CommandInputSet* set = commandInputSet();
    if (!set)
        return;
    // A listener of an input's change may destroy another input or end the command.
    const CommandInputAccess& access = CommandInputAccess::get();
    // A plain loop over `inputs` would go on with pointers to inputs that an earlier disable or
    // hide had destroyed; this walk passes over them and stops when the set goes.
    access.tellInputs(set, [&access](CommandInputBase* input) {
        if (!access.selectionDependant(input))
            return;
        access.disable(input);
        access.hide(input);
    });
}

// Life cycle.

void InteractiveCommand::onPreBegin()
{
    // A command suspended before it began is begun by its resumption, which hears no `onResume`:
    // the beginning inputs open again whatever that suspension closed, and nothing is left for a
    // later resumption to open, such as an input the command has closed by then.
    m_inputsDisabledOnSuspend.clear();
    // Taken before the base call, because that call may end the command; the suspension is looked
    // at only if the command still lives.
    const Call call(*this);
    InteractiveCommandBase::onPreBegin();
    // A command stacked from the pre-begin notice has suspended this one before its inputs began,
    // and their begin has opened them: they are closed under it, as under a command stacked after
    // the begin, and opened again as this one resumes. What that suspension took out of the
    // session's selections stays out.
    if (call.lives() && isSuspended())
        closeInputsOnSuspend(false);
}

void InteractiveCommand::onBegin()
{
    const Call call(*this);
    // Only the status counts here, the hook's answer is dropped. Inputs that wait for a selection
    // are closed before the first preview; with sequential input this first check is left out.
    if (!isSequentialInputEnabled()) {
        CommandInputStatus status = eInputsValid;
        onValidateInputs(status, true);
        if (status == eSelectionDependentInputsUnusable)
            disableSelectionDependentInputs();
    }
    // The validation and the closing of inputs can both reach listeners that end the command.
    if (call.lives())
        preview();
}

void InteractiveCommand::onPostActivate()
{
    m_postActivateNotification->notify(true);
    if (!m_pendingTransaction)
        return;
    // The transaction must be open before the preview executes a request in it. The flag drops
    // before the preview, so an activation reached from there does not begin a second transaction.
    beginTransaction(true);
    m_pendingTransaction = false;
    preview();
}

void InteractiveCommand::onForcePreviewAfterSkippedCycle()
{
    preview();
}

void InteractiveCommand::onEnd(ETerminationReason reason)
{
    // The graphics are taken out of the adorner manager here, while it can still be asked; the
    // destructor only drops references.
    releaseCommandPreview();
    InteractiveCommandBase::onEnd(reason);
}

void InteractiveCommand::onDestroy(ETerminationReason)
{
    removeResilientSelections();
}

// The preview cycle.

void InteractiveCommand::preview()
{
    runPreview(false);
}

void InteractiveCommand::manualPreview()
{
    runPreview(true);
}

void InteractiveCommand::runPreview(bool manual)
{
    // The skip flag is tested last, so a call refused because a preview is running or a batch
    // holds previews back does not use it up.
    if (m_previewInProgress || m_previewSuspendedForBatch || testAndClearSkipPreviewThisCycleFlag())
        return;
    // With automatic previews off, preview() only reports the skip, while manualPreview() passes.
    if (!m_allowAutoPreview && !manual) {
        onAutoPreviewSkipped();
        return;
    }
    if (isSuspended() || !onPrePreview())
        return;

    // The request and the validation may end the command; the preview stops there.
    const Call call(*this);
    // Raised for this cycle only: the former value returns below, before onPostPreview is called.
    const bool wasManual = std::exchange(m_manualPreview, manual);
    PreviewStatus previewStatus = eNothingUndone;
    {
        const Kr::RaisedFlag previewing(m_previewInProgress);
        Kr::Status status = getStatus();
        // Read before the validation, so a toggle that the validation changes counts from the next
        // cycle on.
        const bool toggled = isPreviewToggled();
        CommandInputStatus inputStatus = eInputsValid;
        const bool valid = onValidateInputs(inputStatus, true);
        if (!call.lives())
            return;

        // Three ways on. Valid and toggled inputs run the request. Otherwise a standing preview is
        // undone, and if the status is eSelectionDependentInputsUnusable the dependent inputs are
        // closed first. Valid inputs with the toggle off take the middle branch: a standing
        // preview is undone and eInputsInvalid reported, while without one the status stays
        // eNothingUndone.
        if (valid && toggled) {
            executeCommandRequest(true, status);
            if (!call.lives())
                return;
            if (!status.isError()) {
                m_validPreviewStarted = true;
                if (m_selectionChangeAllowMode == eLockWhileValidPreview)
                    lockSelections();
            } else {
                // A failed request may have done part of its work, so the step is taken back and
                // the selections are freed for the user to correct.
                performAbortStep();
                m_validPreviewStarted = false;
                unlockSelections();
                previewStatus = eRequestFailed;
            }
        } else if (inputStatus != eSelectionDependentInputsUnusable) {
            if (m_validPreviewStarted) {
                undoValidPreview();
                previewStatus = eInputsInvalid;
            }
        } else {
            disableSelectionDependentInputs();
            if (!call.lives())
                return;
            // After stopPreview the step has already been aborted, so there is nothing left to
            // undo.
            if (m_validPreviewStarted && !m_previewRolledBackForSelectionChange) {
                undoValidPreview();
                previewStatus = eWaitingForSelection;
            }
        }

        // Reached from all three branches, so the graphics are renewed and the notice goes out
        // whether or not a preview stands.
        updateCommandPreview();
        m_previewDoneNotification->notify(true);
        if (!call.lives())
            return;
        createResilientSelections();
    }
    // The in-progress flag fell with the block above, so onPostPreview may ask for another preview
    // without being refused on its account.
    m_manualPreview = wasManual;
    onPostPreview(m_validPreviewStarted, previewStatus);
    CommandDefinitionMgr::invalidateCommitCommand("Kv::InteractiveCommand::preview");
}

void InteractiveCommand::undoValidPreview()
{
    // The step is aborted before the window is invalidated, so that the regenerated view shows the
    // model without the preview.
    performAbortStep();
    CommandServices::invalidateWorkspaceWindow(Kr::Scene::kInvalidateRegenerate);
    m_validPreviewStarted = false;
    unlockSelections();
}

Kr::Status InteractiveCommand::getStatus()
{
    Kr::Status status;
    preInitializeStatus(status);
    return status;
}

bool InteractiveCommand::validateInputs(CommandInputStatus& status, bool preview)
{
    // Reset first, so that a value left from an earlier check is not taken for this one when the
    // hook writes nothing.
    status = eInputsValid;
    return onValidateInputs(status, preview);
}

void InteractiveCommand::executeCommandRequest(bool preview, Kr::Status& status)
{
    // The request, and the listeners of its notice, may end the command (the entities' observers
    // of the preview it takes back may close its document): the status goes unreported then.
    const Call call(*this);
    // A command that had already ended before this call gives false, and then neither test below
    // cuts the work short: the notice goes out and the status is reported. Only an end that
    // happens during the call stops it.
    const bool lived = call.lives();
    onExecuteCommandRequest(preview, status);
    if (lived && !call.lives())
        return;
    CmdRqstData data{preview, status};
    m_requestNotification->notify(data);
    if (lived && !call.lives())
        return;
    reportStatus(status);
}

void InteractiveCommand::reportStatus(Kr::Status& status)
{
    if (Kr::Utility::openAsLatestEnabled()) {
        CommandDefinition* definition = commandDefinition();
        // A command without a definition is named by an empty id in the alerts.
        const std::string id = definition ? Kr::ToHString(definition->id()) : std::string();
        if (hasNote(status, "openForReferenceWithoutRG")) {
            const std::string text = "Refd documents were opened by " + id + "cmd without RG in Open as Latest.";
            KR_BUG_ALERT(text.c_str());
        }
        if (hasNote(status, "openForReferenceXAWithoutRG")) {
            const std::string text = "Refd documents were opened as RW by " + id + " cmd without RG in Open as Latest.";
            KR_BUG_ALERT(text.c_str());
        }
    }
    AssetSession* session = assetSession();
    // clearAllAlerts leaves the session's alerts disabled, so they are enabled before anything is
    // pushed. Clearing the old ones next leaves only this request's status to be seen.
    AlertMessage::enabled(session, true);
    AlertMessage::clearAllAlerts(session);
    AlertMessage::pushAlert(session, status, AlertMessage::Sensitivity::Default);
    // The status is the caller's own object, so the mark is visible after the return, as in
    // applyStep.
    status.reported(true);
    onReportStatus();
}

bool InteractiveCommand::applyStep()
{
    Kr::Status status = getStatus();
    CommandInputStatus inputStatus = eInputsValid;
    // False here means that nothing was run; false at the end means that the request ran and
    // failed.
    if (!onValidateInputs(inputStatus, false))
        return false;
    executeCommandRequest(false, status);
    // What was just executed is no preview, so a later cycle must not undo it as one.
    m_validPreviewStarted = false;
    return !status.isError();
}

bool InteractiveCommand::commitCycle()
{
    // Without cyclic sequential input nothing is applied, and the answer is false.
    return isCyclicSequentialInputEnabled() ? applyStep() : false;
}

bool InteractiveCommand::onAreInputsValid()
{
    CommandInputStatus status = eInputsValid;
    onValidateInputs(status, false);
    // Judged by the status alone, not by the hook's answer, which validateInputs returns instead.
    return status == eInputsValid;
}

bool InteractiveCommand::onCommitTransactionOnDestroy(ETerminationReason reason)
{
    if (!InteractiveCommandBase::onCommitTransactionOnDestroy(reason))
        return false;
    // Only a command that completes with no step committed so far is validated again. A cancelled
    // one, or one with an earlier commit, keeps the base's yes.
    if (reason != eCompleted || hasAnyComittedSteps() || atleastOneCommitAndRestartDone())
        return true;
    // The apply would run nothing, and a preview still standing in the step is not what the
    // inputs now ask for: a completion that the command's own check refuses keeps nothing.
    CommandInputStatus status = eInputsValid;
    return validateInputs(status, false);
}

void InteractiveCommand::allowAutoPreview(bool allow)
{
    // Setting the value already held does not call the hook.
    if (m_allowAutoPreview == allow)
        return;
    m_allowAutoPreview = allow;
    onAllowAutoPreviewChange(allow);
}

// Steps.

void InteractiveCommand::performAbortStep()
{
    // Resilient selections are made at the end of a preview cycle, so they go before the step that
    // the preview stands in.
    removeResilientSelections();
    abortStep();
}

void InteractiveCommand::onPreStepAbort()
{
    // True is what onStepEnd passes for a failed step: the work of these requests is not kept.
    onClearCommandRequests(true);
    releaseCommandPreview();
    if (CommandInputSet* set = commandInputSet())
        CommandInputAccess::get().resetExecutionSequences(set);
    m_validPreviewStarted = false;
    m_previewRolledBackForSelectionChange = false;
}

void InteractiveCommand::onStepEnd(ETerminationReason reason)
{
    // Only eCompleted and ePreempted look at the last execution. A completed step whose request
    // ended in an error counts as failed, a preempted one without an error does not, and any other
    // reason counts as failed whatever the request did.
    const bool failed = (reason == eCompleted || reason == ePreempted) ? lastExecutionStatus().isError() : true;
    onClearCommandRequests(failed);
    releaseCommandPreview();
    if (CommandInputSet* set = commandInputSet())
        CommandInputAccess::get().resetExecutionSequences(set);
    m_validPreviewStarted = false;
    unlockSelections();
}

void InteractiveCommand::stopPreview()
{
    if (m_validPreviewStarted) {
        performAbortStep();
        m_validPreviewStarted = false;
        unlockSelections();
        // Raised after the abort, because onPreStepAbort lowers it. It tells restartPreview that
        // there is a preview to bring back.
        m_previewRolledBackForSelectionChange = true;
        CommandServices::invalidateWorkspaceWindow(Kr::Scene::kInvalidateRegenerate);
    }
    // Called whether or not a preview stood.
    onStopPreview();
}

void InteractiveCommand::restartPreview()
{
    // Previews again only if stopPreview took a preview back; the hook at the end runs in either
    // case.
    if (m_previewRolledBackForSelectionChange) {
        if (AssetSession* session = assetSession()) {
            SelectionMgr* manager = session->selectionManager();
            if (manager && manager->highlightSet())
                manager->highlightSet()->clear(Kr::SelectionSetClearMode::Notify);
            preview();
            CommandServices::invalidateWorkspaceWindow(Kr::Scene::kInvalidateRegenerate);
        }
        // Still raised during the preview above, where runPreview reads it, and lowered even when
        // there is no session to preview in.
        m_previewRolledBackForSelectionChange = false;
    }
    onRestartPreview();
}

// Preview graphics.

void InteractiveCommand::updateCommandPreview()
{
    // Only a command that also implements this interface draws previews here; for others the list
    // stays as it is.
    auto* creator = dynamic_cast<ICreatesCommandPreviewGraphics*>(this);
    AdornerMgr* manager = AdornerMgr::getSessionAdornerManager();
    if (!creator || !manager)
        return;
    // A copy is walked, so a change to m_previews made during the calls cannot invalidate the
    // loop.
    for (const auto& preview : std::vector(m_previews))
        manager->remove(preview);
    // Previews that do not reset each time stay in the list and reach the creator with it. Of
    // three with one resetting, two remain, and the loop below adds these again along with the new
    // ones.
    std::erase_if(m_previews, [](const Kr::StrongRef<CommandPreview>& preview) {
        return !preview || preview->resetOnEveryPreview();
    });
    creator->createCommandPreviewGraphics(m_previews);
    for (const auto& preview : std::vector(m_previews))
        manager->add(preview);
    CommandServices::invalidateWorkspaceWindow(Kr::Scene::kInvalidateRedraw);
}

void InteractiveCommand::releaseCommandPreview()
{
    // The member is emptied before the manager is called, so code reached from there sees no
    // previews. Without a manager the references are simply dropped.
    std::vector<Kr::StrongRef<CommandPreview>> previews = std::move(m_previews);
    m_previews.clear();
    if (AdornerMgr* manager = AdornerMgr::getSessionAdornerManager())
        for (const auto& preview : previews)
            manager->remove(preview);
}

void InteractiveCommand::addCommandPreviewAdorner(const Kr::StrongRef<CommandPreview>& preview)
{
    if (!preview)
        return;
    // The argument may refer to an element of m_previews, which the detaching below erases; this
    // reference keeps the preview alive.
    const Kr::StrongRef<CommandPreview> held = preview;
    // Detaching first keeps a preview that is added twice from standing in the list twice.
    detachCommandPreviewAdorner(held);
    AdornerMgr* manager = AdornerMgr::getSessionAdornerManager();
    if (!manager)
        return;
    m_previews.push_back(held);
    manager->add(held);
}

void InteractiveCommand::detachCommandPreviewAdorner(const Kr::StrongRef<CommandPreview>& preview)
{
    AdornerMgr* manager = AdornerMgr::getSessionAdornerManager();
    if (!manager)
        return;
    const auto found = std::find(m_previews.begin(), m_previews.end(), preview);
    // A preview that is not in this command's list is left alone, even if the manager shows it.
    if (found == m_previews.end())
        return;
    // Erasing destroys the list's reference, perhaps the last one, and the manager is still to be
    // asked about the preview.
    const Kr::StrongRef<CommandPreview> held = *found;
    m_previews.erase(found);
    if (manager->contains(held))
        manager->remove(held);
}

void InteractiveCommand::detachCommandPreviewAdorner(const std::string& id)
{
    const auto found =
        std::find_if(m_previews.begin(), m_previews.end(),
                     [&id](const Kr::StrongRef<CommandPreview>& preview) { return preview->getID() == id; });
    // Passes a reference of its own, since the callee erases the element found. Only the first
    // preview with this id is detached.
    if (found != m_previews.end())
        detachCommandPreviewAdorner(Kr::StrongRef<CommandPreview>(*found));
}

void InteractiveCommand::detachAllCommandPreviewAdorners()
{
    AdornerMgr* manager = AdornerMgr::getSessionAdornerManager();
    // Without a manager the list is kept, whereas releaseCommandPreview empties it regardless.
    if (!manager)
        return;
    std::vector<Kr::StrongRef<CommandPreview>> previews = std::move(m_previews);
    m_previews.clear();
    for (const auto& preview : previews)
        if (manager->contains(preview))
            manager->remove(preview);
}

void InteractiveCommand::clearAllAlerts()
{
    AssetSession* session = assetSession();
    AlertMessage::clearAllAlerts(session);
    // Alerts stay disabled until reportStatus enables them for the next request.
    AlertMessage::enabled(session, false);
}

// Resilient selections.

void InteractiveCommand::createResilientSelections()
{
    SessionMgr* sessions = SessionMgr::get(-1, true);
    // Nothing is made while drawing is suspended. The removal below has no such condition, so
    // selections made earlier can go at that time too.
    if (!sessions || !resilientSelectionsOn() || sessions->isDrawingSuspended())
        return;
    if (AssetSession* session = assetSession())
        if (SelectionMgr* manager = session->selectionManager())
            manager->createResilientSelections();
}

void InteractiveCommand::removeResilientSelections()
{
    if (!resilientSelectionsOn())
        return;
    if (AssetSession* session = assetSession())
        if (SelectionMgr* manager = session->selectionManager())
            manager->removeResilientSelections();
}

// Selection lock.

void InteractiveCommand::lockSelections()
{
    // A selection state of another type, or none, has no lock, and the call does nothing.
    if (auto* state = dynamic_cast<InteractiveCommandSelectionState*>(selectionState()))
        state->lockCommandInputSelections();
}

void InteractiveCommand::unlockSelections()
{
    if (auto* state = dynamic_cast<InteractiveCommandSelectionState*>(selectionState()))
        state->unlockCommandInputSelections();
}

void InteractiveCommand::setValidPreviewStarted(bool valid, bool updateLock)
{
    m_validPreviewStarted = valid;
    // Without updateLock only the flag changes and the lock stays as it was. With it, false
    // unlocks in any mode, while true locks only under eLockWhileValidPreview.
    if (!updateLock)
        return;
    if (!valid)
        unlockSelections();
    else if (m_selectionChangeAllowMode == eLockWhileValidPreview)
        lockSelections();
}

} // namespace Kv
