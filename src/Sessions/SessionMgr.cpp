#include "Sessions/SessionMgr.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/SwitchBound.h"
#include "Common/Workspace/WorkspaceUIActions.h"
#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/Environments/EnvironmentDefinition.h"
#include "Sessions/Environments/EnvironmentState.h"
#include "Sessions/SessionCommands.h"
#include "Sessions/SessionMgrGlobal.h"
#include "Sessions/WindowActivationsHeld.h"

#include "Foundation/FirstThrow.h"
#include "Model/Documents/Document.h"

#include <algorithm>
#include <iterator>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::SessionMgr);

namespace Kv {

namespace {

/// The session switches of every window count toward one bound: a listener of a switch in one
/// window may answer it with a switch in another.
constinit SwitchBound s_sessionSwitches{L"Session switches asked by listeners of session switches"};

/// The holds of the windows' activations that live.
int s_activationsHeld = 0;

using DocumentStep = void (DocumentSession::*)();
/// A document session's leaving and its coming, step by step.
constexpr DocumentStep leavingSteps[] = {&DocumentSession::onPreDeactivate, &Session::deactivate,
                                         &DocumentSession::onPostDeactivate};
constexpr DocumentStep comingSteps[] = {&DocumentSession::onPreActivate, &Session::activate,
                                        &DocumentSession::onPostActivate};

/// A step of a document's coming or leaving being told, how many of the document's comings had been
/// told their end as it began, and which step it is: of its coming or its leaving, and its place there.
struct StepTold {
    const DocumentSession* document;
    unsigned comings;
    bool coming;
    int step;
};
/// The steps being told, the innermost last.
std::vector<StepTold> s_stepsTold;

/// The step of a coming by which it has made the document active: its step after.
constexpr int comingsStepAfter = 2;

/// Whether a step of DOCUMENT's coming or leaving is being told, with no coming of it told whole
/// since it began: what tells it ends that coming or leaving itself. One that a listener brought
/// again meanwhile may be left again inside it. A coming's step after counts its own coming as told
/// whole from before its listeners are told it.
bool aStepIsTold(const DocumentSession* document)
{
    return std::any_of(s_stepsTold.begin(), s_stepsTold.end(), [document](const StepTold& told) {
        const unsigned ownComing = told.coming && told.step == comingsStepAfter ? 1 : 0;
        return told.document == document && told.comings + ownComing == document->comingsTold();
    });
}

/// The step of DOCUMENT's coming or leaving that is what is being told of it, innermost; null where
/// none is.
const StepTold* innermostStepTold(const DocumentSession* document)
{
    const auto innermost = std::find_if(s_stepsTold.rbegin(), s_stepsTold.rend(),
                                        [document](const StepTold& told) { return told.document == document; });
    return innermost != s_stepsTold.rend() ? &*innermost : nullptr;
}

/// Whether a switch to one of DOCUMENT's designs made now puts off showing it, told no coming of its
/// own: what is being told of the document is its coming's step before, which has not made it active
/// yet, or a step of its leaving, after which a window that shows one of its designs brings it back.
/// The design is shown once a coming has made the document active.
bool showingItsDesignsWaits(const DocumentSession* document)
{
    const StepTold* told = innermostStepTold(document);
    return told && (!told->coming || told->step == 0);
}

/// Whether DOCUMENT's coming is being told its active flag or its step after: a switch to one of its
/// designs made meanwhile comes with that coming, told no coming of its own inside it.
bool itsComingIsPastItsFlag(const DocumentSession* document)
{
    const StepTold* told = innermostStepTold(document);
    return told && told->coming && told->step > 0;
}

/// The documents whose coming a window that brings them back is telling, the innermost last.
std::vector<const DocumentSession*> s_comingBack;

/// Whether a window that brings DOCUMENT back is telling its coming: a switch from one of its designs
/// made meanwhile, or a window that lets one go or closes, leaves the document to that bring-back,
/// which leaves it once it came where no window shows one of its designs, rather than leave it inside
/// its coming, to be told the end of that coming after its leaving; and a switch to one of them once
/// it is active, or another bring-back, tells it no coming of its own inside that one.
bool itsComingBackIsTold(const DocumentSession* document)
{
    return std::find(s_comingBack.begin(), s_comingBack.end(), document) != s_comingBack.end();
}

/// Shows the designs of DOCUMENT whose showing switches put off while its coming had not made it
/// active, or while it was being left, now that a coming has made it active: a switch that a listener
/// of one of them makes from a design of it, or a window that lets one go, leaves the document to what
/// tells its coming, as a bring-back has it.
void showTheDesignsPutOff(DocumentSession* document)
{
    auto* registry = SessionMgrGlobal::get();
    if (!registry)
        return;
    s_comingBack.push_back(document);
    struct Told {
        ~Told() { s_comingBack.pop_back(); }
    } const told;
    registry->showTheDesignsPutOff(document);
}

/// Tells the first of DOCUMENT's STEPS not begun (BEGUN of them were), counted as begun before it is
/// told, while KEPT lives; answers whether it told one. TELL tells a step, straight or past a throw.
/// A coming's step after is told once the designs whose showing was put off until that coming made
/// the document active are shown.
template <typename Kept, typename Tell>
bool tellTheFirstNotBegun(DocumentSession* document, const DocumentStep (&steps)[3], int& begun, const Kept& kept,
                          const Tell& tell)
{
    if (begun >= static_cast<int>(std::size(steps)) || !kept.lives())
        return false;
    const bool coming = &steps == &comingSteps;
    // Shown before the step is counted as begun: where a throw out of a showing stops what tells the
    // coming, its step after is told all the same, and the designs shown before are not shown again.
    if (coming && begun == comingsStepAfter) {
        tell([document] { showTheDesignsPutOff(document); });
        if (!kept.lives())
            return false;
    }
    const int place = begun;
    const DocumentStep step = steps[begun++];
    // KEPT keeps the document to the end of the step, past a listener that closes it.
    s_stepsTold.push_back({document, document->comingsTold(), coming, place});
    struct Told {
        ~Told() { s_stepsTold.pop_back(); }
    } const told;
    tell([document, step] { (document->*step)(); });
    return true;
}

/// Tells DOCUMENT's STEPS from the first one not begun on: a stop that a listener threw out of goes
/// on from there, each step told once.
template <typename Kept, typename Tell>
void tellFromTheFirstNotBegun(DocumentSession* document, const DocumentStep (&steps)[3], int& begun, const Kept& kept,
                              const Tell& tell)
{
    while (tellTheFirstNotBegun(document, steps, begun, kept, tell)) {}
}

/// A window, active, that shows a design of DOCUMENT, other than BESIDES where given; null where none
/// does.
SessionMgr* windowShowingADesignOf(const DocumentSession* document, const SessionMgr* besides = nullptr)
{
    auto* registry = SessionMgrGlobal::get();
    return registry ? registry->windowShowingADesignOf(document, besides) : nullptr;
}

/// Whether DOCUMENT, open and not closing, is active with no step of its coming or leaving being
/// told (what tells one ends it itself), nor its coming back, up to the step after included (the
/// bring-back leaves it once every listener was told that it came), and no window, active, shows one
/// of its designs.
bool activeAndShownByNoWindow(const DocumentSession* document)
{
    return document->isActive() && document->document() && !document->document()->isClosing() && !aStepIsTold(document)
        && !itsComingBackIsTold(document) && !windowShowingADesignOf(document);
}

} // namespace

SessionMgr::SessionMgr(int wndIndex)
    : m_wndIndex(wndIndex)
{
    // The registry creates the companions once the manager is whole: one may destroy it then.
    queueCompanionCreation<SessionMgr>();
}

SessionMgr::~SessionMgr()
{
    // A client's kind held in place is destroyed without being freed: its companions go here, while
    // the window is whole. On the freeing road they went already, and this finds none.
    releaseCompanions();
    // As the library unloads, it is among the windows of the registry that goes until then, so that
    // a session they destroy is named here no more; closed before, it was among the windows closed
    // that wait to be freed.
    if (auto* registry = SessionMgrGlobal::get())
        registry->forgetManager(this);
    else if (auto* going = SessionMgrGlobal::going())
        going->forgetManager(this);
    SessionMgrGlobal::windowFreed(this);
}

bool SessionMgr::onRetire(bool deferred)
{
    // Deleted by whoever holds it, not by the registry: its window has no manager any more.
    // Until it is freed, later or as the leaving of its document below returns, it names no session
    // that goes meanwhile, as the registry takes it out of no more.
    auto* registry = SessionMgrGlobal::get();
    if (registry) {
        registry->forgetManager(this);
        registry->waitsToBeFreed(this);
    }
    // Closed while it shows a design, it leaves that design's document rather than leave it active
    // beside the one that a new window then shows; the library's unload, which deletes every window
    // once the registry is gone, tells nothing.
    // A throw out of that leaving, which a `delete` cannot pass on, is kept for the registry's
    // `remove`.
    if (registry)
        try {
            leaveTheDocumentShownAsItCloses();
        } catch (...) {
            m_closeThrew = std::current_exception();
        }
    // Freed later, once the call that told a listener returns: its companions hear of it now.
    if (deferred)
        notifyDestruction();
    return true;
}

void SessionMgr::onFreeing() noexcept
{
    releaseCompanions();
}

SessionMgr* SessionMgr::get(int wndIndex, bool create)
{
    auto* registry = SessionMgrGlobal::get();
    return registry ? registry->manager(wndIndex, create) : nullptr;
}

WindowActivationsHeld::WindowActivationsHeld()
{
    ++s_activationsHeld;
}

WindowActivationsHeld::~WindowActivationsHeld()
{
    --s_activationsHeld;
}

bool WindowActivationsHeld::held()
{
    return s_activationsHeld > 0;
}

void SessionMgr::activate(int wndIndex)
{
    // Held, no window comes forward.
    if (WindowActivationsHeld::held())
        return;
    // Asked for by a listener of a switch under way, the switch waits for that one, whose caller
    // asks for the active window to come forward once the switches have been made: asked now, it
    // would bring forward the window still being left or come to.
    auto* registry = SessionMgrGlobal::get();
    const bool waits = registry && registry->windowSwitchUnderWay();
    activateDI(wndIndex);
    if (waits)
        return;
    if (auto* action = WorkSpaceUIAction::get())
        action->activateWorkSpace();
}

int SessionMgr::activeSessionMgrIndex()
{
    auto* registry = SessionMgrGlobal::get();
    return registry ? registry->activeIndex() : 0;
}

void SessionMgr::setActiveSessionMgrIndex(int index)
{
    if (auto* registry = SessionMgrGlobal::get())
        registry->activeIndex(index);
}

bool SessionMgr::activeMgrSwitching()
{
    auto* registry = SessionMgrGlobal::get();
    return registry && registry->switching();
}

void SessionMgr::activeMgrSwitching(bool value)
{
    if (auto* registry = SessionMgrGlobal::get())
        registry->switching(value);
}

void SessionMgr::remove(int wndIndex)
{
    if (auto* registry = SessionMgrGlobal::get())
        registry->removeManager(wndIndex);
}

AssetSession* SessionMgr::assetSession(const Kr::Asset* asset)
{
    auto* registry = SessionMgrGlobal::get();
    return registry ? registry->assetSession(asset) : nullptr;
}

AssetSession* SessionMgr::assetSession(const boost::uuids::uuid& assetUuid)
{
    auto* registry = SessionMgrGlobal::get();
    return registry ? registry->assetSession(assetUuid) : nullptr;
}

bool SessionMgr::assetSessionExists(const AssetSession* session)
{
    auto* registry = SessionMgrGlobal::get();
    return registry && registry->assetSessionExists(session);
}

void SessionMgr::assetSessions(std::vector<AssetSession*>& out)
{
    if (auto* registry = SessionMgrGlobal::get())
        registry->assetSessions(out);
}

DocumentSession* SessionMgr::documentSession(const Kr::Document* document)
{
    auto* registry = SessionMgrGlobal::get();
    return registry ? registry->documentSession(document) : nullptr;
}

DocumentSession* SessionMgr::documentSession(const std::wstring& path)
{
    auto* registry = SessionMgrGlobal::get();
    return registry ? registry->documentSession(path) : nullptr;
}

void SessionMgr::documentSessions(std::vector<DocumentSession*>& out)
{
    if (auto* registry = SessionMgrGlobal::get())
        registry->documentSessions(out);
}

Clipboard* SessionMgr::globalClipboard()
{
    auto* registry = SessionMgrGlobal::get();
    return registry ? registry->clipboard() : nullptr;
}

void SessionMgr::pushAssetSessionDocumentLock(AssetSession* session)
{
    if (auto* registry = SessionMgrGlobal::get())
        registry->pushDocumentLock(session);
}

void SessionMgr::removeAssetSessionDocumentLock(AssetSession* session)
{
    if (auto* registry = SessionMgrGlobal::get())
        registry->removeDocumentLock(session);
}

void SessionMgr::shutdown()
{
    if (auto* registry = SessionMgrGlobal::get())
        registry->releaseDocumentLocks();
}

void SessionMgr::activateDI(int wndIndex)
{
    if (auto* registry = SessionMgrGlobal::get())
        registry->switchActiveWindow(wndIndex);
}

void SessionMgr::activate()
{
    if (!m_activated && !WindowActivationsHeld::held())
        activateSession(nullptr, m_currentSession);
}

void SessionMgr::deactivate()
{
    if (!m_activated)
        return;
    const Lifetime::Call call(*this);
    // A listener may switch the window to another session on the way: that switch holds, and the
    // window stays activated with it.
    // A listener that throws out of the leaving leaves the window inactive all the same, its session
    // left whole, and the throw goes on after.
    const unsigned switchNumber = m_switches + 1;
    Kr::FirstThrow thrown;
    m_leavingWindow = true;
    thrown.run([this] { activateSession(m_currentSession, nullptr); });
    if (call.lives()) {
        m_leavingWindow = false;
        if (m_switches == switchNumber)
            m_activated = false;
    }
    thrown.rethrow();
}

DocumentSession* SessionMgr::activeDocumentSession() const
{
    auto* session = activeAssetSession();
    return session ? session->documentSession() : nullptr;
}

bool SessionMgr::currentAssetSession(AssetSession* session)
{
    // A window that went names nothing new, activated or not.
    if (destroyed())
        return false;
    // A listener told that a session goes (a window letting it go, its commands ending) may name it
    // again: no window keeps a session that is freed once the call returns.
    if (session && session->destroyed())
        return false;
    if (m_activated)
        return activateSession(m_currentSession, session);
    if (!canShow(session))
        return false;
    // Not activated, the window has put nothing off that this naming would forget.
    m_currentSession = session;
    return true;
}

bool SessionMgr::canShow(AssetSession* session)
{
    if (!session)
        return true;
    // A listener told that the design cannot be used may close the window: it is freed once the
    // call that asked returns.
    const Lifetime::Call call(*this);
    return session->canActivate();
}

void SessionMgr::nameCurrentSession(AssetSession* session)
{
    m_currentSession = session;
    if (m_putOff != session)
        m_putOff = nullptr;
}

DocumentSession* SessionMgr::currentDocumentSession() const
{
    return m_currentSession ? m_currentSession->documentSession() : nullptr;
}

void SessionMgr::leaveShownSessions()
{
    const Lifetime::Call call(*this);
    const SwitchBound::Call showings(s_sessionSwitches);
    // A listener that throws out of the environment's leaving leaves the commands suspended all the
    // same, and what a listener showed before it threw is left in turn: the first throw goes on once
    // the window's sessions are left.
    Kr::FirstThrow thrown;
    for (;;) {
        auto* session = call.lives() && m_activated ? m_currentSession : nullptr;
        if (!session)
            break;
        const unsigned switches = m_switches;
        const Lifetime::Call keptSession(*session);
        if (auto* state = session->activeEnvironmentState())
            thrown.run([state] { state->deactivate(); });
        if (auto* stack = keptSession.lives() ? session->commandManager() : nullptr)
            thrown.run([stack] { SessionCommands::get().suspend(stack); });
        // A listener's showing, of another session or of this one again, resumed what it showed,
        // which is left in turn; the bound refuses showings in the end, and a refused one switches
        // nothing.
        if (m_switches == switches)
            break;
    }
    thrown.rethrow();
}

void SessionMgr::preActivate()
{
    if (destroyed())
        return;
    if (m_currentSession)
        m_currentSession->onPreActivate();
}

void SessionMgr::postActivate(std::shared_ptr<Kr::NWReqInfo> reqInfo)
{
    if (destroyed())
        return;
    // A listener of the design's post-activation, or of its commands', may close the window: it is
    // freed once this returns.
    const Lifetime::Call call(*this);
    if (m_currentSession)
        m_currentSession->onPostActivate(std::move(reqInfo));
}

bool SessionMgr::activateSession(AssetSession* from, AssetSession* to, Counted counted)
{
    // A listener's switch is made inside the one it heard: listeners that answer every switch with
    // another are refused at the bound, and the switches under way end as they do when overtaken.
    const SwitchBound::Call bound(s_sessionSwitches);
    // The window's own leaving, where the window shows no session after it: a switch that a listener
    // makes meanwhile is one of its own.
    const bool leavesWindow = std::exchange(m_leavingWindow, false) && from && !to;
    // A window that went, asked by a listener that holds it still, tells and changes nothing more:
    // it leaves nothing of what it shows, and answers that it did not switch.
    if (destroyed())
        return false;
    // The showing of a session put off is the end of a switch admitted, and answered true, as it was
    // asked for: refused now, the window would name a session never activated on its active document.
    if (counted == Counted::AsMade && !s_sessionSwitches.admits())
        return false;
    if (!canShow(to))
        return false;
    auto* fromDocument = from ? from->documentSession() : nullptr;
    auto* toDocument = to ? to->documentSession() : nullptr;
    const bool documentChanges = !(from && to && fromDocument == toDocument);
    // Each step tells listeners, who may close the document of either session: the switch goes on
    // only with the sessions that are left.
    const Lifetime::MaybeCall keptFrom(from), keptTo(to), keptFromDocument(fromDocument), keptToDocument(toDocument);
    // A listener may close this window too: the switch then stops, and no window shows the session.
    const Lifetime::Call call(*this);
    // A listener may switch the window to another session: that switch has left and shown the
    // sessions it named, and this one stops and answers that it did not switch, unless the listener
    // named the session this one shows. The session it made active behind that switch leaves again,
    // and one that the listener named as it was being left is shown again: the window's one active
    // session is the one it names.
    const unsigned switchNumber = ++m_switches;
    const auto overtaken = [this, switchNumber] { return m_switches != switchNumber; };
    // A listener that named the session this switch shows asked for what the window ends with; one
    // whose showing waits for its document's coming is shown by that coming, as this switch would have
    // shown it.
    const auto showsTo = [this, to, &keptTo, &call] {
        return call.lives() && keptTo.lives() && m_activated && m_currentSession == to
            && (to->isActive() || m_putOff == to);
    };
    // The document this switch brought, once its activation was begun, is left again too, unless it
    // is the one the listener's switch shows, and the document of the session shown is brought back
    // if this switch had left it. The steps of its coming begun: its coming before, its coming, its
    // coming after.
    int documentComing = 0;
    const auto documentCame = [&documentComing] { return documentComing > 1; };
    // Its steps are told from the first one not begun: a leaving that a listener threw out of goes on
    // from there, each step told once. TELL tells a step, straight or past a throw.
    int broughtLeaving = 0;
    // Its leaving told from its first step not begun; one that a listener of that leaving showed a
    // design of in another window is brought back there once it was left, as the switch's leaving of
    // the document it left brings it back.
    const auto finishTheLeavingOfTheDocumentBrought = [this, toDocument, &keptToDocument,
                                                       &broughtLeaving](const auto& tell) {
        tellFromTheFirstNotBegun(toDocument, leavingSteps, broughtLeaving, keptToDocument, tell);
        // Told whole unless it closed meanwhile, when no window shows one of its designs.
        if (SessionMgr* other = windowShowingADesignOf(toDocument, this))
            tell([other] { other->bringBackTheDocumentShown(); });
    };
    const auto leaveDocumentBrought = [this, toDocument, &keptToDocument, &documentCame, &broughtLeaving, &call,
                                       &finishTheLeavingOfTheDocumentBrought](const auto& tell) {
        if (!documentCame() || !keptToDocument.lives() || !call.lives())
            return;
        // One that a window brings back, whose coming is being told, is left by that bring-back once
        // it came, where no window shows one of its designs; one that another window, active, shows a
        // design of stays with that window.
        if (broughtLeaving == 0
            && (itsComingBackIsTold(toDocument) || windowShowingADesignOf(toDocument, this)
                || !(toDocument->isActive()
                     && (!m_activated || !m_currentSession || m_currentSession->documentSession() != toDocument))))
            return;
        finishTheLeavingOfTheDocumentBrought(tell);
        broughtLeaving = 0;
    };
    // A window closed as the document brought came, or as the switch stopped ended that coming, shows
    // none of its designs: the document is left once it came, as the switch ends, unless a window that
    // stands shows one of them, rather than stay active with no window showing it. What the closed
    // window names is not read.
    const auto leaveWhatAClosedWindowBrought = [this, toDocument, &keptToDocument, &documentCame, &call] {
        if (!call.lives() && documentCame() && keptToDocument.lives() && activeAndShownByNoWindow(toDocument))
            leaveTheDocumentNoLongerShown(toDocument);
    };
    const auto straight = [](const auto& step) { step(); };
    const auto stopOvertaken = [this, to, toDocument, &keptTo, &keptToDocument, &documentComing, &leaveDocumentBrought,
                                &call, &showsTo] {
        // A listener that throws out of a step of the stop has the stop go on past the throw, each
        // step told once, rather than leave a document half come or half left, or the session shown
        // inactive: the first throw goes on once the stop has ended.
        Kr::FirstThrow thrown;
        const auto pastAThrow = [&thrown](const auto& step) { thrown.run(step); };
        if (keptTo.lives() && to != m_currentSession && to->isActive())
            thrown.run([to] { to->deactivate(); });
        // A coming of the document brought that a listener of one of its steps overtook, or threw out
        // of, ends before the document is left again, rather than stay told that it began and never
        // that it ended; also where a listener of the leaving above closed the window, as it goes on
        // past a close at any of its own steps.
        if (documentComing > 0)
            tellFromTheFirstNotBegun(toDocument, comingSteps, documentComing, keptToDocument, pastAThrow);
        leaveDocumentBrought(pastAThrow);
        auto* shown = call.lives() && m_activated ? m_currentSession : nullptr;
        const Lifetime::MaybeCall keptShown(shown);
        if (shown)
            thrown.run([this] { bringBackTheDocumentShown(); });
        // One whose showing waits for its document's coming is activated by that coming, not here.
        if (call.lives() && keptShown.lives() && m_activated && m_currentSession == shown && shown != m_putOff
            && !shown->isActive()) {
            thrown.run([shown] { shown->activate(); });
            // A listener of that activation may switch the window on, which cannot leave a session
            // whose activation is still under way: the session leaves again once it is active.
            if (call.lives() && keptShown.lives() && m_currentSession != shown && shown->isActive())
                thrown.run([shown] { shown->deactivate(); });
        }
        thrown.rethrow();
        return showsTo();
    };
    // Until this switch ends, a listener's switch, which starts from the session this one left
    // while none is shown yet, does not leave that session's document again, nor while this one is
    // still telling its leaving. The window is kept by `call` until this returns. The document that a
    // switch this one is made inside of left, which that switch keeps, is left no more once it came
    // again meanwhile, or once the window names another of its designs than the one this switch
    // started from (compared only): a later switch from one of its designs leaves it, before the next
    // document comes. Else it is named as left again, also where this switch ends on the design it
    // started from, as a throw stops it: a later switch from there, made inside that leaving, leaves it
    // no second time. What a window closed meanwhile names is not read: one that the library's unload
    // deleted names a session that went since, freed by then, as no registry is left to take it out.
    struct DocumentLeft {
        const SessionMgr& window;
        const AssetSession* from;
        DocumentSession*& field;
        DocumentSession* before;
        unsigned comingsBefore;
        ~DocumentLeft()
        {
            const AssetSession* named = window.destroyed() ? nullptr : window.m_currentSession;
            const bool shownAgain = named && named != from && named->documentSession() == before;
            field = before && before->comingsTold() == comingsBefore && !shownAgain ? before : nullptr;
        }
    } const documentLeft{*this, from, m_documentLeft, m_documentLeft,
                         m_documentLeft ? m_documentLeft->comingsTold() : 0};
    // Whether the window was made to show TO, and whether that was announced; whether it shows none
    // since TO went on the way.
    bool showing = false;
    bool showsNone = false;
    bool announced = false;
    // The steps of the leaving document begun: its leaving before, its leaving, its leaving after.
    int documentLeaving = 0;
    // Tells the leaving document's steps from the first one not begun yet, each counted as begun
    // before it is told, while the document lives. TELL tells a step: straight, where a throw stops
    // the switch, or past a throw, where the window's own leaving goes on.
    // One that a listener of that leaving showed a design of in another window is brought back there
    // once it was left, as a window that lets a session go brings it back, rather than stay inactive,
    // or told that it left, under the design that window shows.
    // Whether the document of the session left was left to another window that shows one of its
    // designs, or brought back there.
    bool leftToAnother = false;
    const auto leaveDocument = [this, fromDocument, &keptFromDocument, &documentLeaving,
                                &leftToAnother](const auto& tell) {
        tellFromTheFirstNotBegun(fromDocument, leavingSteps, documentLeaving, keptFromDocument, tell);
        // Told whole unless it closed meanwhile, when no window shows one of its designs.
        if (SessionMgr* other = windowShowingADesignOf(fromDocument, this)) {
            leftToAnother = true;
            tell([other] { other->bringBackTheDocumentShown(); });
        }
    };
    // A session whose showing was put off until its document came was never shown: leaving it leaves
    // nothing of that document, which the coming under way brings. It waits until the window names
    // another: a listener's switch from it made meanwhile leaves nothing of that document either, and
    // one whose switch a throw stops before then is shown by that coming, as it would have been.
    const bool fromWasPutOff = from && m_putOff == from;
    // Leaves the document of the session left, which a listener's switch made meanwhile then leaves no
    // more, unless a switch that this one is made inside of is leaving it already.
    const auto leaveDocumentLeft = [this, fromDocument, fromWasPutOff, &documentLeft, &documentLeaving,
                                    &keptFromDocument, &leaveDocument, &leftToAnother](const auto& tell) {
        if (fromWasPutOff)
            return;
        m_documentLeft = fromDocument;
        // One that a window brings back, whose coming is being told, is left by that bring-back once
        // it came. The bring-backs being told on a later call, past a throw, are those this switch is
        // made inside of, as on the first: this switch began no leaving of it then. Likewise one whose
        // coming is being told its active flag or its step after is left by what tells that coming once
        // it ended, where no window shows one of its designs, rather than inside it, to be told the end
        // of that coming after its leaving.
        if (keptFromDocument.lives() && (itsComingBackIsTold(fromDocument) || itsComingIsPastItsFlag(fromDocument)))
            return;
        // One that another window, active, shows a design of stays with that window, told no leaving,
        // as a window that lets a session go or closes leaves it.
        if (documentLeaving == 0 && keptFromDocument.lives() && windowShowingADesignOf(fromDocument, this)) {
            leftToAnother = true;
            return;
        }
        // One that a listener of the session's leaving left already, as it took the session away,
        // is not left again.
        if (fromDocument != documentLeft.before
            && (documentLeaving > 0 || !keptFromDocument.lives() || fromDocument->isActive()
                || !fromDocument->toldItLeftLast()))
            leaveDocument(tell);
    };
    // That window may let its design go while this one still names the session left, as a listener of
    // the coming of TO's document switches it on, deactivates or closes it: it leaves the document to
    // this one then, which leaves it once it names the session left no more, unless a window, this one
    // or another, shows one of its designs by then, rather than leave it active with no window showing
    // it.
    const auto leaveWhatAnotherLetGo = [this, fromDocument, &keptFromDocument, &leftToAnother, &call] {
        if (std::exchange(leftToAnother, false) && call.lives() && keptFromDocument.lives()
            && activeAndShownByNoWindow(fromDocument))
            leaveTheDocumentNoLongerShown(fromDocument);
    };
    const auto steps = [&]() -> bool {
        if (from) {
            std::erase(m_sessions, from);
            if (std::find(m_lettingGo.begin(), m_lettingGo.end(), from) == m_lettingGo.end())
                m_sessions.push_back(from);
            from->deactivate();
            if (call.lives() && overtaken())
                return stopOvertaken();
            if (documentChanges)
                leaveDocumentLeft(straight);
        }
        // A window closed as it left its session activates nothing of the next one.
        if (!call.lives())
            return false;
        if (overtaken())
            return stopOvertaken();
        // A listener of the leaving of the session left that took it away left the document it shares
        // with TO: it comes again. One that another window, active, shows a design of, and that was last
        // told that it came, with no step of its coming or leaving being told, is told no second coming:
        // its comings and leavings stay paired, as no window leaves it while another shows it.
        // One whose coming a window brings back, or whose coming is being told its active flag or its
        // step after, comes with that coming once it is active, told no coming of its own inside it.
        const bool cameAlready =
            keptToDocument.lives() && toDocument->isActive()
            && ((!toDocument->toldItLeftLast() && !aStepIsTold(toDocument) && windowShowingADesignOf(toDocument, this))
                || itsComingBackIsTold(toDocument) || itsComingIsPastItsFlag(toDocument));
        // One whose coming is being told, before that coming's active flag, comes with that coming,
        // and one whose leaving is being told comes with the bring-back that follows that leaving where
        // a window shows one of its designs, each told no coming of its own inside it: the window names
        // TO now, and shows it, as this switch would have, once a coming made the document active.
        if (keptTo.lives() && keptToDocument.lives() && showingItsDesignsWaits(toDocument)) {
            m_activated = true;
            nameCurrentSession(to);
            std::erase(m_lettingGo, to);
            m_putOff = to;
            return true;
        }
        if (keptTo.lives() && !cameAlready
            && (documentChanges
                || (keptToDocument.lives() && !toDocument->isActive() && toDocument->toldItLeftLast()))) {
            while (tellTheFirstNotBegun(toDocument, comingSteps, documentComing, keptToDocument, straight))
                if (call.lives() && overtaken())
                    return stopOvertaken();
        }
        // A window closed as the document came leaves what it brought as the switch ends.
        if (!call.lives())
            return false;
        if (overtaken())
            return stopOvertaken();
        // The session to show may have gone meanwhile: the window then shows none.
        if (keptTo.lives()) {
            to->onPreActivate();
            if (!call.lives())
                return false;
            if (overtaken())
                return stopOvertaken();
        }
        // Its own pre-activation may destroy it: the window then shows none rather than name it.
        if (keptTo.lives()) {
            m_activated = true;
            nameCurrentSession(to);
            // Shown now, it waits for no coming: one put off and named again once its document came.
            m_putOff = nullptr;
            // A session the window lets go of that a listener shows again is the window's again:
            // leaving it files it in the history.
            std::erase(m_lettingGo, to);
            showing = true;
            to->activate();
            if (!call.lives())
                return false;
            if (overtaken())
                return stopOvertaken();
        } else {
            // The document this switch brought for it is left again, as an overtaken switch leaves it,
            // and the one it kept, which the session left shares with it, is left now: the window
            // shows none of their designs.
            nameCurrentSession(nullptr);
            showsNone = true;
            leaveDocumentBrought(straight);
            if (from && !documentChanges && call.lives() && !overtaken())
                leaveDocumentLeft(straight);
            if (!call.lives())
                return false;
            if (overtaken())
                return stopOvertaken();
        }
        leaveWhatAnotherLetGo();
        if (!call.lives())
            return false;
        if (overtaken())
            return stopOvertaken();
        announced = true;
        m_activeChanged->notify();
        // A window closed by a listener of the change shows nothing any more.
        if (call.lives() && overtaken())
            return showsTo();
        return call.lives() && (!to || keptTo.lives());
    };
    bool switched = false;
    Kr::FirstThrow thrown;
    thrown.run([&] { switched = steps(); });
    // A switch that a listener overtook, or that stopped where it threw, leaves it the same way once
    // it has ended.
    const auto leaveWhatAnotherLetGoOnceEnded = [&thrown, &leaveWhatAnotherLetGo] {
        thrown.run(leaveWhatAnotherLetGo);
    };
    if (!thrown) {
        leaveWhatAnotherLetGoOnceEnded();
        thrown.run(leaveWhatAClosedWindowBrought);
        if (!thrown)
            return switched;
        thrown.rethrow();
    }
    const auto pastTheThrow = [&thrown](const auto& step) { thrown.run(step); };
    // A listener that throws out of a step stops the switch there, which ends as an overtaken one
    // does: a session it made active that the window does not show leaves again, and the one shown
    // is active, also where the listener switched the window before it threw. A window that shows TO
    // announces it, as the switch would have. The first throw goes on after.
    // The window's own leaving goes on past the throw instead, unless a listener switched it: the
    // session and its document are left, and the window shows none.
    // A listener that throws out of the leaving of the document left has that leaving go on past the
    // throw, each step told once, rather than leave the document half left: told that its leaving
    // began and never that it ended, or active beside the one a listener showed before it threw. It
    // is brought back below where the window shows a design of it again, the one it showed or one a
    // listener showed.
    // Likewise a listener that throws out of the coming of the document brought has that coming go on
    // past the throw, as the stop below ends it, rather than leave the document half come: told that
    // its coming began and never that it ended, or that it left. The stop then leaves it again, unless
    // the window shows a design of it.
    // Both go on also where that listener closed the window before it threw, as they go on past a close
    // with no throw, and so does a leaving of the document brought, begun as the window came to show
    // none; that document is then left once it came, unless a window that stands shows one of its
    // designs, as a window closed as the document came leaves it; one that a listener of that leaving
    // showed a design of in another window comes back there, as with no throw.
    if (documentLeaving > 0)
        leaveDocument(pastTheThrow);
    if (!call.lives() && documentComing > 0) {
        tellFromTheFirstNotBegun(toDocument, comingSteps, documentComing, keptToDocument, pastTheThrow);
        if (broughtLeaving > 0)
            finishTheLeavingOfTheDocumentBrought(pastTheThrow);
    }
    if (call.lives() && leavesWindow && !overtaken()) {
        if (keptFrom.lives() && from->isActive())
            thrown.run([from] { from->deactivate(); });
        if (documentChanges && call.lives() && !overtaken() && keptFromDocument.lives())
            leaveDocumentLeft(pastTheThrow);
        if (call.lives() && !overtaken()) {
            // Naming none, the window forgets the session it put off too: one that another window's
            // showing made active, and whose leaving threw, would else be shown here by its
            // document's coming, or read there once it went.
            nameCurrentSession(nullptr);
            if (!std::exchange(announced, true))
                thrown.run([this] { m_activeChanged->notify(); });
        }
    }
    // A window that shows none since TO went leaves the documents of the sessions it left past the
    // throw too, as its own leaving does, and announces that it shows none, unless a listener switched
    // it: no document stays active, nor half left, beside the next one shown.
    if (call.lives() && showsNone && !overtaken()) {
        leaveDocumentBrought(pastTheThrow);
        if (from && !documentChanges && call.lives() && !overtaken())
            leaveDocumentLeft(pastTheThrow);
        if (call.lives() && !overtaken() && !m_currentSession && !std::exchange(announced, true))
            thrown.run([this] { m_activeChanged->notify(); });
    }
    if (call.lives() && !(leavesWindow && !overtaken())) {
        thrown.run(stopOvertaken);
        if (showing && !announced && !overtaken() && call.lives() && m_activated && m_currentSession == to)
            thrown.run([this] { m_activeChanged->notify(); });
    }
    leaveWhatAnotherLetGoOnceEnded();
    thrown.run(leaveWhatAClosedWindowBrought);
    thrown.rethrow();
    return false;
}

void SessionMgr::bringBackTheDocumentShown()
{
    const Lifetime::Call call(*this);
    // Its rounds count toward the bound of session switches within the call that its caller holds, a
    // switch or a leaving of a document no longer shown: listeners that answer each coming and each
    // leaving again with a switch are refused in the end.
    auto* shown = m_activated ? m_currentSession : nullptr;
    auto* document = shown ? shown->documentSession() : nullptr;
    // One whose coming another bring-back is telling comes with that coming, told no second one inside
    // it: that bring-back leaves it once it came where no window shows one of its designs.
    if (!document || (document->isActive() && !document->toldItLeftLast()) || itsComingBackIsTold(document))
        return;
    // One whose showing a switch put off, while a step of its document's coming or leaving is told, is
    // shown by the coming that makes that document active: brought back inside that step, the document
    // would be told a coming of its own inside its coming, or come in the middle of its leaving.
    if (shown == m_putOff && showingItsDesignsWaits(document))
        return;
    // Kept while its coming is under way. A listener that throws out of a step has the rest told all
    // the same, each step once, and the first throw goes on once the document is whole.
    const Lifetime::Call kept(*document);
    Kr::FirstThrow thrown;
    const auto pastAThrow = [&thrown](const auto& step) { thrown.run(step); };
    const auto showsOneOfItsDesigns = [this, document] {
        return m_activated && m_currentSession && m_currentSession->documentSession() == document;
    };
    for (;;) {
        // Brought back, it is left no more by the switch that left it: a listener of its coming that
        // switches the window on leaves it to this bring-back, and one of its leaving again leaves it
        // as any switch from one of its designs does.
        if (m_documentLeft == document)
            m_documentLeft = nullptr;
        int comingBack = 0;
        {
            s_comingBack.push_back(document);
            struct Told {
                ~Told() { s_comingBack.pop_back(); }
            } const told;
            tellFromTheFirstNotBegun(document, comingSteps, comingBack, kept, pastAThrow);
        }
        // A listener of that coming that closes the window has it left once it came, unless a window
        // shows one of its designs, rather than stay active with no window showing it: the close left
        // it to the coming under way.
        if (!call.lives()) {
            if (kept.lives() && activeAndShownByNoWindow(document))
                thrown.run([this, document] { leaveTheDocumentNoLongerShown(document); });
            break;
        }
        // A listener of that coming that switched the window on, or deactivated it, left the document
        // to this bring-back: it is left once it came, unless a window, this one or another that a
        // listener showed one of its designs in meanwhile, shows one of them, and brought back in turn
        // where a listener of that leaving shows one of them here again.
        if (!kept.lives() || !document->isActive() || windowShowingADesignOf(document))
            break;
        int leaving = 0;
        tellFromTheFirstNotBegun(document, leavingSteps, leaving, kept, pastAThrow);
        if (!call.lives() || !kept.lives() || !showsOneOfItsDesigns()
            || (document->isActive() && !document->toldItLeftLast())) {
            // A listener of that leaving that showed one of its designs in another window has it
            // brought back there, as the leaving of a document no longer shown does, rather than left
            // under the design that window shows.
            if (kept.lives())
                if (SessionMgr* other = windowShowingADesignOf(document, this))
                    thrown.run([other] { other->bringBackTheDocumentShown(); });
            break;
        }
    }
    thrown.rethrow();
}

void SessionMgr::showWhatWasPutOff()
{
    // The window, active, names it still: a switch made meanwhile, which has the last word, and the
    // window letting it go forget it. One that another window showed meanwhile, active by now, is shown
    // and announced here too, as a switch to a session another window shows is. One whose document is
    // inactive still is told a coming of its own. The walk that tells the windows tells none that
    // went, and a design that goes is let go of in every window, which forgets it: the one put off
    // here lives.
    AssetSession* design = std::exchange(m_putOff, nullptr);
    if (design)
        activateSession(nullptr, design, Counted::AsAsked);
}

void SessionMgr::forgetUntold(const Session* session)
{
    if (m_currentSession == session)
        m_currentSession = nullptr;
    if (m_putOff == session)
        m_putOff = nullptr;
    std::erase(m_sessions, session);
    std::erase(m_lettingGo, session);
}

void SessionMgr::addAssetSession(AssetSession* session)
{
    m_sessions.push_back(session);
    // A listener of the addition may close the window: it is freed once this returns.
    const Lifetime::Call call(*this);
    m_added->notify(session);
}

void SessionMgr::removeAssetSession(AssetSession* session)
{
    // A window that went tells and changes nothing more.
    if (destroyed())
        return;
    letGo(session, true);
}

void SessionMgr::letGo(AssetSession* session, bool leavesIt, DocumentSession* itsDocument)
{
    if (!session)
        return;
    // A listener that throws out of the removal leaves the window without the session all the same:
    // it is no longer current here once the throw goes on.
    Kr::FirstThrow thrown;
    const auto found = std::find(m_sessions.begin(), m_sessions.end(), session);
    // A listener of the removal may destroy the session, or close its document: it is freed once the
    // removal returns, so that a later listener is told of a destroyed session and not of freed
    // memory, and nothing made meanwhile lands at its address to be taken for it here.
    const Lifetime::MaybeCall keptSession(found != m_sessions.end() || m_currentSession == session ? session : nullptr);
    // A listener that shows the session again, the window active, has the last word: the window
    // goes on showing it rather than show none while the session stays active.
    bool shownAgain = false;
    if (found != m_sessions.end()) {
        m_sessions.erase(found);
        // A listener may close this window; one that makes another session current leaves this one,
        // which goes no more into the history it was taken out of.
        const Lifetime::Call call(*this);
        m_lettingGo.push_back(session);
        struct LettingGo {
            std::vector<AssetSession*>& sessions;
            AssetSession* session;
            // A listener that showed the session again took it off the note already.
            ~LettingGo()
            {
                if (const auto noted = std::find(sessions.begin(), sessions.end(), session); noted != sessions.end())
                    sessions.erase(noted);
            }
        } const lettingGo{m_lettingGo, session};
        thrown.run([this, session] { m_removed->notify(session); });
        if (!call.lives()) {
            thrown.rethrow();
            return;
        }
        // One shown again while its document's coming or leaving is told is put off again, inactive
        // until a coming made that document active, and shown then, as the showing answered.
        shownAgain = keptSession.lives() && m_activated && m_currentSession == session
                  && (session->isActive() || m_putOff == session)
                  && std::find(m_lettingGo.begin(), m_lettingGo.end(), session) == m_lettingGo.end();
    }
    if (m_currentSession == session && !shownAgain) {
        // One whose showing was put off, and which is let go before it was shown, is shown no more,
        // and nothing the window shows later, the same session or another made at its address, is
        // taken for it: its leaving leaves its document.
        nameCurrentSession(nullptr);
        // Taken out by its client, the session shown is left as a switch leaves it, rather than stay
        // active beside the next one shown; the registry ends the one it takes out with no leaving,
        // as the close of its document does. A listener of that leaving may close the window, or show
        // the session again, which the window then shows active.
        const Lifetime::Call call(*this);
        // Its document is taken first: a listener of its leaving may destroy it, which then names its
        // design no more. One whose design was deleted names it no more already: the registry gives
        // its document, which a listener of the removal may have closed meanwhile.
        auto* document = itsDocument ? itsDocument : session->documentSession();
        const Lifetime::MaybeCall keptDocument(document);
        const bool leaves = leavesIt && m_activated && !destroyed() && keptSession.lives() && session->isActive();
        if (leaves)
            thrown.run([session] { session->deactivate(); });
        // A listener of that leaving that closes the window has the document left all the same, as a
        // switch's leaving of a document goes on past the close of its window, rather than stay active
        // with no window showing it. One that showed another session first had the close leave that
        // session's document, which is this one where it showed one of its designs; the closed window
        // is not told of the going of the session it names then, which may be freed by now.
        const bool windowWent = !call.lives();
        if (keptDocument.lives() && (!windowWent || leaves))
            thrown.run([this, document, windowWent] { leaveTheDocumentOfTheSessionGone(document, windowWent); });
        if (leavesIt && call.lives() && keptSession.lives() && m_activated && m_currentSession == session
            && !session->isActive())
            thrown.run([session] { session->activate(); });
    }
    thrown.rethrow();
}

void SessionMgr::leaveTheDocumentOfTheSessionGone(DocumentSession* document, bool windowWent)
{
    // The window, active, shows none of the designs of the document of the session that went while
    // it was shown: that document, still open, is left, rather than stay active beside the next one
    // shown. One that is closing ends with its session, and a window that is closing leaves what it
    // shows as it closes, also where it went as that session's leaving was told (WINDOW_WENT): what
    // it names then is not read, and the document is left unless a window that stands shows one of
    // its designs, as a window that stands and shows one of them itself keeps it.
    // Where a listener of a step of the document's coming or leaving took the session away, that
    // document is left to what tells the step: a coming, which ends before the document is left again
    // where the window shows none of its designs, or a leaving, which would otherwise be told twice.
    if ((!windowWent && (!m_activated || destroyed())) || !document || !activeAndShownByNoWindow(document))
        return;
    leaveTheDocumentNoLongerShown(document);
}

void SessionMgr::leaveTheDocumentShownAsItCloses()
{
    // Its sessions stay as they are. A document that a step of whose coming or leaving is being
    // told is left to what tells it, which goes on past the close; one that another window shows a
    // design of stays with that window. A session shown that is being destroyed, whose going a
    // listener answers by closing the window, is kept until the window let it go: its document is
    // left all the same, since nothing after the close leaves it.
    AssetSession* shown = m_activated ? m_currentSession : nullptr;
    DocumentSession* document = shown ? shown->documentSession() : nullptr;
    if (document && activeAndShownByNoWindow(document))
        leaveTheDocumentNoLongerShown(document);
}

void SessionMgr::leaveTheDocumentNoLongerShown(DocumentSession* document)
{
    const Lifetime::Call call(*this);
    const Lifetime::Call kept(*document);
    // The leaving and the bring-backs after it, here and in another window, are one call toward the
    // bound of session switches: listeners that answer each step of each with a switch are refused
    // after as many switches in all as one switch's listeners.
    const SwitchBound::Call counted(s_sessionSwitches);
    // A listener that throws out of a step has the rest told all the same, each step once, and the
    // first throw goes on once the document is whole.
    Kr::FirstThrow thrown;
    const auto pastAThrow = [&thrown](const auto& step) { thrown.run(step); };
    int leaving = 0;
    tellFromTheFirstNotBegun(document, leavingSteps, leaving, kept, pastAThrow);
    // A listener of that leaving that shows a design of the document again has it brought back whole
    // where it shows it: in this window, while it stands, and in another one. This one's bring-back
    // ends with the document whole wherever this window still shows one of its designs, so that
    // another bring-back here would find nothing to do: the other window is one besides this.
    if (call.lives())
        thrown.run([this] { bringBackTheDocumentShown(); });
    if (kept.lives())
        if (SessionMgr* other = windowShowingADesignOf(document, this))
            thrown.run([other] { other->bringBackTheDocumentShown(); });
    thrown.rethrow();
}

void SessionMgr::assetClosing(AssetSession* session, DocumentSession* itsDocument)
{
    letGo(session, false, itsDocument);
    if (session)
        session->end();
}

AssetSession* SessionMgr::getOpenAssetSession() const
{
    if (m_sessions.empty())
        return nullptr;
    for (auto it = m_sessions.rbegin(); it != m_sessions.rend(); ++it)
        if ((*it)->activated())
            return *it;
    return m_sessions.front();
}

void SessionMgr::sessionHistoryForDocument(const Kr::Document* document, std::vector<AssetSession*>& out) const
{
    out.clear();
    const auto documentOf = [](const AssetSession* session) {
        auto* asset = session->validAsset();
        return asset ? asset->document() : nullptr;
    };
    for (auto* session : m_sessions)
        if (session != m_currentSession && documentOf(session) == document)
            out.push_back(session);
    if (m_currentSession && documentOf(m_currentSession) == document)
        out.push_back(m_currentSession);
}

std::wstring SessionMgr::activeWorkspaceName() const
{
    if (!m_activated || !m_currentSession)
        return {};
    auto* environment = m_currentSession->activeEnvironment();
    if (!environment)
        return {};
    auto* proxy = environment->uiProxy();
    return proxy ? proxy->englishAnalyticsWorkspaceName() : environment->englishAnalyticsWorkspaceName();
}

void SessionMgr::setDrawingSuspended(bool value)
{
    // A window that went asks nothing more of the drawing, whose request names no window and would
    // reach what the windows left show; its flag stays as its close left it.
    if (destroyed())
        return;
    m_drawingSuspended = value;
    WorkspaceWindowUIAction::make()->suspendDrawing(value);
}

void SessionMgr::suspendDrawing()
{
    setDrawingSuspended(true);
}

void SessionMgr::reenableDrawing()
{
    setDrawingSuspended(false);
}

} // namespace Kv
