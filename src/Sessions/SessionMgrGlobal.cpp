#include "Sessions/SessionMgrGlobal.h"

#include "Common/Clipboard/Clipboard.h"
#include "Common/Scene/SessionLookups.h"
#include "Common/Scene/TourGuide.h"
#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/Environments/EnvironmentDefinition.h"
#include "Sessions/Environments/EnvironmentState.h"
#include "Sessions/SessionCommands.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/FirstThrow.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/TextCommandsContext.h"
#include "Model/Documents/AutorunScripts.h"
#include "Model/Documents/Document.h"

#include <algorithm>
#include <cwctype>
#include <exception>
#include <optional>
#include <utility>

namespace Kv {

namespace {

SessionMgrGlobal* s_registry = nullptr;
/// The registry deleting its windows as the library unloads, no longer published.
SessionMgrGlobal* s_going = nullptr;
/// The windows that outlived the registry that made them, held by a call of their own, until freed.
std::vector<SessionMgr*> s_windowsLeft;

/// The source text of every lock the registry takes.
const std::wstring kDocumentLockSource = L"AssetSessionDocumentLock";

/// Whether a session of OF is being begun: a watch of it stands (`Beginning::begins`).
template <class Watches>
bool beingBegun(const Watches& watches, const void* of)
{
    return std::any_of(watches.begin(), watches.end(), [of](const auto& watch) { return watch.begins(of); });
}

/// Whether a session of OF being begun stands: one that went as it was made or begun stands for
/// nothing.
template <class Watches>
bool aSessionBeingBegunStands(const Watches& watches, const void* of)
{
    return std::any_of(watches.begin(), watches.end(),
                       [of](const auto& watch) { return watch.begins(of) && !watch.went; });
}

std::wstring lowered(const std::wstring& text)
{
    std::wstring out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](wchar_t c) { return std::towlower(c); });
    return out;
}

} // namespace

void SessionMgrGlobal::DocumentLock::take() const
{
    if (target)
        target->addLock(kDocumentLockSource);
}

void SessionMgrGlobal::DocumentLock::release() const
{
    if (target && Kr::DocumentMgr::get().isValid(target))
        target->releaseLock(kDocumentLockSource);
}

SessionMgrGlobal* SessionMgrGlobal::get()
{
    return s_registry;
}

bool SessionMgrGlobal::published() const
{
    return s_registry == this;
}

SessionMgrGlobal* SessionMgrGlobal::going()
{
    return s_going;
}

SessionMgrGlobal::SessionMgrGlobal()
    : m_clipboard(Clipboard::make())
{
    Kr::AssetEventSource::get().subscribe(static_cast<Kr::AssetEventSite*>(this), {}, true);
    static_cast<Kr::AssetEventSite*>(this)->eventOrder(-1);
    Kr::DocumentEventSource::get().subscribe(static_cast<Kr::DocumentEventSite*>(this), {}, true);
}

SessionMgrGlobal::~SessionMgrGlobal()
{
    if (m_clipboard)
        std::exchange(m_clipboard, nullptr)->destroy();
    // Still told of designs and documents as the windows go, it heeds none (`published`). A window's
    // companion may delete another window as its own goes, which reaches no registry then: each is
    // kept until every window went, and one deleted meanwhile is deleted no more. All are freed
    // before the registry stops hearing, so that their companions go while it is told. Each stays
    // among the windows until it is freed, so that a session destroyed meanwhile is named by none of
    // those still standing (`forgetInWindowsGoing`).
    s_going = this;
    {
        Lifetime::Walk<SessionMgr> windows;
        for (const auto& [index, manager] : m_managers)
            windows.keep(manager);
        windows.tell([](SessionMgr* manager) { delete manager; });
    }
    s_going = nullptr;
    // A window still held by a call of its own, or closed before, outlives the registry: a session
    // destroyed before it is freed is named by it no more either (`forgetInWindowsLeft`).
    for (const auto& [index, manager] : m_managers)
        s_windowsLeft.push_back(manager);
    s_windowsLeft.insert(s_windowsLeft.end(), m_closedWindows.begin(), m_closedWindows.end());
    m_managers.clear();
    Kr::AssetEventSource::get().unsubscribe(static_cast<Kr::AssetEventSite*>(this), {});
    Kr::DocumentEventSource::get().unsubscribe(static_cast<Kr::DocumentEventSite*>(this), {});
    releaseDocumentLocks();
}

SessionMgr* SessionMgrGlobal::manager(int wndIndex, bool create)
{
    if (wndIndex < 0)
        wndIndex = m_activeIndex;
    const auto found = m_managers.find(wndIndex);
    if (found != m_managers.end())
        return found->second;
    if (!create)
        return nullptr;
    // The window's manager from before its companions are told, so that one that asks for the
    // window finds it and no second manager is made for it. One that deletes it takes it out of
    // the window (`forgetManager`): it is freed as the call ends.
    auto* made = new SessionMgr(wndIndex);
    m_managers[wndIndex] = made;
    const Lifetime::Call call(*made);
    made->postCreation();
    if (call.lives())
        return made;
    const auto now = m_managers.find(wndIndex);
    return now != m_managers.end() ? now->second : nullptr;
}

void SessionMgrGlobal::forgetInWindowsGoing(const Session* session)
{
    for (const auto& [index, window] : m_managers)
        window->forgetUntold(session);
    for (SessionMgr* window : m_closedWindows)
        window->forgetUntold(session);
}

void SessionMgrGlobal::forgetInWindowsLeft(const Session* session)
{
    for (SessionMgr* window : s_windowsLeft)
        window->forgetUntold(session);
}

void SessionMgrGlobal::windowFreed(const SessionMgr* manager)
{
    std::erase(s_windowsLeft, manager);
}

void SessionMgrGlobal::waitsToBeFreed(SessionMgr* manager)
{
    m_closedWindows.push_back(manager);
}

void SessionMgrGlobal::forgetManager(const SessionMgr* manager)
{
    std::erase(m_closedWindows, manager);
    const auto found = std::find_if(m_managers.begin(), m_managers.end(),
                                    [manager](const auto& entry) { return entry.second == manager; });
    if (found == m_managers.end())
        return;
    if (m_nextWindow == found->first)
        m_nextWindow.reset();
    m_managers.erase(found);
}

void SessionMgrGlobal::removeManager(int wndIndex)
{
    const auto found = m_managers.find(wndIndex);
    if (found == m_managers.end())
        return;
    // Out of the windows before its goodbye, which a listener may answer by closing it again. A
    // switch to it that waits for the one under way names a window that went: it is dropped.
    SessionMgr* manager = found->second;
    m_managers.erase(found);
    if (m_nextWindow == wndIndex)
        m_nextWindow.reset();
    // Kept past its goodbye, so that a throw out of the leaving of the document it showed, which a
    // `delete` cannot pass on, goes on from here once the manager is deleted.
    std::exception_ptr thrown;
    {
        const Lifetime::Call kept(*manager);
        delete manager;
        thrown = std::exchange(manager->m_closeThrew, nullptr);
    }
    if (thrown)
        std::rethrow_exception(thrown);
}

SessionMgr* SessionMgrGlobal::windowShowingADesignOf(const DocumentSession* document, const SessionMgr* besides) const
{
    const auto found = std::find_if(m_managers.begin(), m_managers.end(), [document, besides](const auto& entry) {
        const SessionMgr* window = entry.second;
        if (window == besides)
            return false;
        const AssetSession* shown = window->m_activated && !window->destroyed() ? window->m_currentSession : nullptr;
        return shown && shown->documentSession() == document;
    });
    return found != m_managers.end() ? found->second : nullptr;
}

void SessionMgrGlobal::showTheDesignsPutOff(const DocumentSession* document)
{
    // A listener of one window's showing may close another, or switch it on: each is kept until the
    // walk ends, and tested as its turn comes. A design a window put off is the one it names, which
    // every naming holds (`nameCurrentSession`): what the window names is not tested again here.
    Lifetime::Walk<SessionMgr> walk;
    for (const auto& [index, window] : m_managers)
        if (window->m_putOff && window->m_putOff->documentSession() == document)
            walk.keep(window);
    Kr::FirstThrow thrown;
    walk.tell([&thrown](SessionMgr* window) { thrown.run([window] { window->showWhatWasPutOff(); }); });
    thrown.rethrow();
}

void SessionMgrGlobal::showTheDesignsPutOffOfASessionGone(const Kr::Document* document)
{
    if (!beingBegun(m_beginning, document))
        showTheDesignsPutOff(documentSession(document));
}

void SessionMgrGlobal::switchActiveWindow(int wndIndex)
{
    // A listener of a switch may ask for another: made in the middle of this one, it would leave a
    // window this one is still leaving or coming to. It is made once this one has finished, so that
    // each window is left and come to whole, in turn.
    if (m_windowSwitchUnderWay) {
        m_nextWindow = wndIndex;
        return;
    }
    const Kr::RaisedFlag underWay(m_windowSwitchUnderWay);
    // A switch asked for meanwhile goes with this call: a listener's throw out of it drops it, so
    // that no later switch is followed by it. What a command held for the resumption of the window
    // come to threw as its begin is no listener's: what a listener of the command that came back
    // under it asked for holds, as it does on its manager, and that throw goes on once the switches
    // asked have been made.
    struct Dropped {
        std::optional<int>& next;
        ~Dropped() { next.reset(); }
    } const dropped{m_nextWindow};
    Kr::FirstThrow heldBeginsThrow;
    // Past the bound, the window come to last stays the active one.
    const SwitchBound::Call counted(m_windowSwitches);
    for (std::optional<int> next = wndIndex; next && m_windowSwitches.admits();
         next = std::exchange(m_nextWindow, std::nullopt)) {
        bool byAHeldBeginAlone = false;
        try {
            switchWindowOnce(*next, byAHeldBeginAlone);
        } catch (...) {
            heldBeginsThrow.keepCurrent();
            if (!byAHeldBeginAlone)
                heldBeginsThrow.rethrow();
        }
    }
    heldBeginsThrow.rethrow();
}

void SessionMgrGlobal::switchWindowOnce(int wndIndex, bool& byAHeldBeginAlone)
{
    if (wndIndex == m_activeIndex)
        return;
    const Kr::RaisedFlag switching(m_switching);
    auto& commands = SessionCommands::get();
    auto* application = Kr::Application::get();
    // A listener of the busy command's end, of the commands' suspension or resumption, or of an
    // environment's change may close either window or its document: the switch goes on with what
    // is left. A window closed on the way goes no further: it hears of no session that goes after
    // it, which it forgets untold.
    auto* old = manager(m_activeIndex, true);
    const Lifetime::MaybeCall keptOld(old);
    // A listener that throws out of a step keeps the later ones from nothing: the window left is
    // left whole and the one asked for comes whole, so that its commands alone run, and the first
    // throw goes on once the switch is made. The caller is told whether every throw was what a
    // command held for the commands' resumption or activation threw as its begin.
    Kr::FirstThrow thrown;
    bool aListenerThrew = false;
    const auto run = [&thrown, &aListenerThrew](const auto& step, const HeldBeginsThrowNote* note = nullptr) {
        try {
            step();
        } catch (...) {
            thrown.keepCurrent();
            if (!note || !note->names(std::current_exception()))
                aListenerThrew = true;
        }
    };
    const auto changeOf = [&commands, &run](CommandMgr* stack, void (SessionCommands::*change)(CommandMgr*)) {
        const HeldBeginsThrowNote note(stack);
        run([&commands, stack, change] { (commands.*change)(stack); }, &note);
    };
    if (old && old->active() && old->currentAssetSession() && !commands.idle())
        run([&commands] { commands.cancelRunningCommand(); });
    if (application->initComplete() && keptOld.lives())
        run([old] { old->leaveShownSessions(); });
    m_activeIndex = wndIndex;
    Kr::TextCommandsContext::get().setCurrentWorkspace(wndIndex);
    auto* next = application->initComplete() ? manager(wndIndex, true) : nullptr;
    if (next) {
        const Lifetime::Call keptNext(*next);
        // A session whose showing the window put off until its document came is not shown yet: its
        // showing resumes its commands and enters its environment, as any session's activation does.
        if (next->active() && next->currentAssetSession() && next->currentAssetSession()->isActive()) {
            auto* session = next->currentAssetSession();
            const Lifetime::Call keptSession(*session);
            // A listener may show another session in the window come to, which is the active one
            // already: that showing has come to it whole and left this one, which comes no further.
            const auto shown = [&] {
                return keptNext.lives() && keptSession.lives() && next->active()
                    && next->currentAssetSession() == session;
            };
            auto* stack = session->commandManager();
            if (stack) {
                changeOf(stack, &SessionCommands::resume);
                if (shown())
                    changeOf(stack, &SessionCommands::activate);
            }
            if (shown())
                if (auto* state = session->activeEnvironmentState())
                    run([state] { state->activate(); });
            if (stack && shown())
                run([&commands, stack] { commands.postActivate(stack); });
            // The showing of another session, made inside the commands' resumption, suspends them
            // once that resumption is done, unless a listener threw out of it: the session, which
            // the window shows no more, is suspended here then.
            if (stack && thrown && !shown() && keptSession.lives() && !session->isActive())
                run([&commands, stack] { commands.suspend(stack); });
        }
    }
    byAHeldBeginAlone = thrown && !aListenerThrew;
    thrown.rethrow();
}

AssetSession* SessionMgrGlobal::assetSession(const Kr::Asset* asset) const
{
    const auto found = m_assetSessions.find(asset);
    return found == m_assetSessions.end() ? nullptr : found->second;
}

AssetSession* SessionMgrGlobal::assetSession(const boost::uuids::uuid& assetUuid) const
{
    for (auto& [asset, session] : m_assetSessions)
        if (Kr::AssetUtil::isValidAsset(asset) && asset->guid() == assetUuid)
            return session;
    return nullptr;
}

bool SessionMgrGlobal::assetSessionExists(const AssetSession* session) const
{
    return session && std::any_of(m_assetSessions.begin(), m_assetSessions.end(), [session](const auto& entry) {
               return entry.second == session;
           });
}

void SessionMgrGlobal::assetSessions(std::vector<AssetSession*>& out) const
{
    for (auto& [asset, session] : m_assetSessions)
        out.push_back(session);
}

DocumentSession* SessionMgrGlobal::documentSession(const Kr::Document* document) const
{
    const auto found = m_documentSessions.find(document);
    return found == m_documentSessions.end() ? nullptr : found->second;
}

DocumentSession* SessionMgrGlobal::documentSession(const std::wstring& path) const
{
    const auto wanted = lowered(path);
    for (auto& [document, session] : m_documentSessions)
        if (lowered(document->filePath()) == wanted)
            return session;
    return nullptr;
}

void SessionMgrGlobal::documentSessions(std::vector<DocumentSession*>& out) const
{
    for (auto& [document, session] : m_documentSessions)
        out.push_back(session);
}

void SessionMgrGlobal::pushDocumentLock(AssetSession* session)
{
    // A session that went has given up its lock: one taken for it by a listener of its going would
    // outlive it.
    if (!session || session->destroyed() || !session->validAsset() || !session->validAsset()->document())
        return;
    auto* document = session->validAsset()->document();
    document->isUnlockNeeded(true);
    const DocumentLock temporary{document};
    temporary.take();
    auto& entry = m_locks[session];
    if (entry.target != document) {
        entry.release();
        entry = temporary;
        entry.take();
    }
    temporary.release();
}

void SessionMgrGlobal::removeDocumentLock(AssetSession* session)
{
    if (!session)
        return;
    const auto found = m_locks.find(session);
    if (found != m_locks.end()) {
        found->second.release();
        m_locks.erase(found);
    }
    auto* documentSession = session->documentSession();
    auto* document = documentSession ? documentSession->document() : nullptr;
    if (!document)
        return;
    const bool stillLocked = std::any_of(m_locks.begin(), m_locks.end(),
                                         [document](const auto& entry) { return entry.second.target == document; });
    if (!stillLocked)
        document->isUnlockNeeded(false);
}

void SessionMgrGlobal::releaseDocumentLocks()
{
    for (auto& [session, lock] : m_locks)
        lock.release();
    m_locks.clear();
}

SessionMgrGlobal::ClosingWatch::ClosingWatch(SessionMgrGlobal& registry, const void* of)
    : m_registry(registry)
    , m_at(registry.m_beginning.size())
{
    m_registry.m_beginning.push_back({of});
}

SessionMgrGlobal::ClosingWatch::~ClosingWatch()
{
    // Watches stand on the stack, the innermost last.
    m_registry.m_beginning.erase(m_registry.m_beginning.begin() + static_cast<std::ptrdiff_t>(m_at));
}

bool SessionMgrGlobal::ClosingWatch::closed() const
{
    return m_registry.m_beginning[m_at].closed;
}

void SessionMgrGlobal::ClosingWatch::follow(AssetSession& session)
{
    Beginning& entry = m_registry.m_beginning[m_at];
    entry.session = &session;
    entry.assetSession = &session;
    // Followed from its constructor on (`beingMade`), which reaches every session the registry
    // makes, since it makes them only while it is published: one closed as one of its managers was
    // made names nothing already, and forgetting again changes nothing.
    if (entry.closed)
        entry.forget();
}

void SessionMgrGlobal::ClosingWatch::follow(DocumentSession& session)
{
    Beginning& entry = m_registry.m_beginning[m_at];
    entry.session = &session;
    entry.documentSession = &session;
    if (entry.closed)
        entry.forget();
}

void SessionMgrGlobal::beingMade(AssetSession& session)
{
    // The watch follows the registry's session alone. One made while that one stands is a client's
    // own, made by a companion or a listener of it; so is one made once it went and was freed, by a
    // companion going with it, while the watch still stands for the make under way.
    const auto watch = std::find_if(m_beginning.rbegin(), m_beginning.rend(), [&session](const Beginning& entry) {
        return entry.begins(session.asset()) && !entry.session && !entry.went;
    });
    if (watch == m_beginning.rend())
        return;
    watch->session = &session;
    watch->assetSession = &session;
}

void SessionMgrGlobal::Beginning::forget() const
{
    // A session that a companion destroyed is kept while its companions are told: it is written,
    // never read.
    if (assetSession)
        assetSession->forgetAsset();
    if (documentSession)
        documentSession->document(nullptr);
}

bool SessionMgrGlobal::beginUnregistered(Session* session, const ClosingWatch& watch)
{
    // A listener that throws out of the begin leaves a session that nobody could reach, its command
    // manager begun: it goes as one whose asset or document closed, and the throw goes on after.
    Kr::FirstThrow thrown;
    if (!watch.closed())
        thrown.run([session] { session->begin(); });
    // A listener of the begin destroyed it, which ended its commands: it is left as it is.
    if (session->destroyed()) {
        thrown.rethrow();
        return false;
    }
    if (!thrown && !watch.closed())
        return true;
    // A companion told that it was made, or a listener of the begin, closed what it is of, which is
    // gone by now and which the session names no more, or a listener threw: nothing is told of it.
    // A listener that throws out of its end leaves it going all the same.
    thrown.run([session] { session->end(); });
    thrown.run([session] { session->destroy(); });
    thrown.rethrow();
    return false;
}

void SessionMgrGlobal::closedWhileBeginning(const void* of)
{
    for (Beginning& entry : m_beginning)
        if (entry.of == of) {
            entry.closed = true;
            entry.forget();
        }
}

void SessionMgrGlobal::closedUnderSessionsInFlux(const Kr::Asset* asset)
{
    for (const Going& going : m_going)
        if (going.assetSession && going.assetSession->asset() == asset)
            going.assetSession->forgetAsset();
    closedWhileBeginning(asset);
}

void SessionMgrGlobal::closedUnderSessionsInFlux(const Kr::Document* document)
{
    for (const Going& going : m_going)
        if (going.documentSession && going.documentSession->document() == document)
            going.documentSession->document(nullptr);
    closedWhileBeginning(document);
}

void SessionMgrGlobal::openAsset(Kr::Asset* asset)
{
    // A listener of its new session's begin may announce the asset again: the session being begun
    // is its one, and a second would be entered in its place, never to end. One that went meanwhile
    // is none: the asset announced again gets a new one.
    if (!asset || !published() || m_assetSessions.count(asset) || aSessionBeingBegunStands(m_beginning, asset))
        return;
    // A design of a document that is closing, announced again by a listener of the close, gets no
    // new one either: its own close may have been told already, and it goes with the document.
    if (const auto* document = asset->document(); document && document->isClosing())
        return;
    // The new session is kept to the end of the call, past its watch, since a listener of its
    // begin may destroy it: it is then freed once nothing follows it any more.
    std::optional<Lifetime::Call> kept;
    AssetSession* session = nullptr;
    {
        ClosingWatch watch(*this, asset);
        session = AssetSession::make(asset, m_activeIndex, [&watch](AssetSession& made) { watch.follow(made); });
        // A companion destroyed it as it or one of its managers was made: the asset stays without
        // a session.
        if (!session)
            return;
        kept.emplace(*session);
        if (!beginUnregistered(session, watch))
            return;
    }
    m_assetSessions[asset] = session;
    // A companion told that the window was made may destroy the session, which has left the
    // registry then and is shown nowhere. A move since it was made (asked by a companion told that it
    // or the window was made, or by a listener of its begin) has the last word: the window it went to
    // shows it. Nor does another window brought forward meanwhile take it: it is shown in the window
    // it was opened in, which its workspace index names.
    SessionMgr* window = manager(-1, true);
    if (window && kept->lives() && session->m_moves == 0 && window->wndIndex() != session->workspaceIndex())
        window = manager(session->workspaceIndex(), true);
    if (window && kept->lives() && session->m_moves == 0)
        window->addAssetSession(session);
}

void SessionMgrGlobal::closeAssetSession(AssetSession* session, DocumentSession* itsDocument)
{
    // A listener of its leaving or of its end may destroy the session: it is freed as the close
    // returns, which goes on over live memory. So is the document session given, which a listener
    // may close: each window tests it before it leaves it.
    const Lifetime::Call keptSession(*session);
    const Lifetime::MaybeCall keptDocument(itsDocument);
    int index = session->workspaceIndex();
    if (index < 0)
        index = m_activeIndex;
    SessionMgr* owner = manager(index, false);
    Lifetime::MaybeCall keptOwner(owner);
    // A listener that throws out of the leaving or the end leaves the session going all the same,
    // since its asset goes: the first throw goes on once it is out of every window and destroyed.
    Kr::FirstThrow thrown;
    if (owner)
        thrown.run([owner, session, itsDocument] { owner->assetClosing(session, itsDocument); });
    // Another window may show the session too, or remember it in its history.
    thrown.run([this, session, owner, itsDocument] { forgetInWindows(session, owner, itsDocument); });
    keptOwner.reset();
    // The session is ended even when its window has no manager any more.
    thrown.run([session] { session->end(); });
    // A listener of the end may have named the session current again: no window keeps it.
    thrown.run([this, session, itsDocument] { forgetInWindows(session, nullptr, itsDocument); });
    removeDocumentLock(session);
    std::erase_if(m_assetSessions, [session](const auto& entry) { return entry.second == session; });
    thrown.run([session] { session->destroy(); });
    thrown.rethrow();
}

void SessionMgrGlobal::forgetInWindows(AssetSession* session, const SessionMgr* except, DocumentSession* itsDocument)
{
    // A listener of a window's leaving may close that window or another one: the walk tells the
    // windows there were as it began, those that are still there.
    Lifetime::Walk<SessionMgr> walk;
    walk.reserve(m_managers.size());
    for (const auto& [other, shown] : m_managers)
        if (shown != except)
            walk.keep(shown);
    // A listener that throws out of one window's leaving stops no other window's.
    Kr::FirstThrow thrown;
    walk.tell([session, itsDocument, &thrown](SessionMgr* shown) {
        thrown.run([shown, session, itsDocument] { shown->letGo(session, false, itsDocument); });
    });
    thrown.rethrow();
}

DocumentSession* SessionMgrGlobal::leave(const Session* session)
{
    // A window closed meanwhile, which the registry takes out of no more as it tells nothing, names it
    // no more either.
    for (SessionMgr* window : m_closedWindows)
        window->forgetUntold(session);
    // A design's session is followed from its constructor on (`beingMade`), a document's once made.
    for (Beginning& watch : m_beginning)
        if (watch.session == session)
            watch.went = true;
    // Until it is freed, its design or document may close, a listener of its end or of a window's
    // leaving closing it: it names that no more from then on (`assetClosing`, `documentClosed`).
    if (std::none_of(m_going.begin(), m_going.end(),
                     [session](const Going& going) { return going.session == session; }))
        m_going.push_back({session, const_cast<AssetSession*>(dynamic_cast<const AssetSession*>(session)),
                           const_cast<DocumentSession*>(dynamic_cast<const DocumentSession*>(session))});
    const auto isSession = [session](const auto& entry) { return entry.second == session; };
    const auto enteredDocument = std::find_if(m_documentSessions.begin(), m_documentSessions.end(), isSession);
    if (enteredDocument != m_documentSessions.end()) {
        DocumentSession* const documentSession = enteredDocument->second;
        m_documentSessions.erase(enteredDocument);
        return std::find(m_documentSessionsClosing.begin(), m_documentSessionsClosing.end(), session)
                    != m_documentSessionsClosing.end()
                 ? nullptr
                 : documentSession;
    }
    const auto entered = std::find_if(m_assetSessions.begin(), m_assetSessions.end(), isSession);
    // One never entered may have been made current all the same, by a listener of its begin.
    AssetSession* const assetSession = entered != m_assetSessions.end()
                                         ? entered->second
                                         : const_cast<AssetSession*>(dynamic_cast<const AssetSession*>(session));
    if (!assetSession)
        return nullptr;
    // Out of the map first, so that a listener told that a window let it go finds it nowhere.
    if (entered != m_assetSessions.end())
        m_assetSessions.erase(entered);
    // Its lock goes whatever a listener of a window's leaving threw. A listener told that a window
    // let it go may make another session current there, which leaves this one out of the window's
    // history, and may name it current nowhere, since it is destroyed: one pass lets it go.
    Kr::FirstThrow thrown;
    thrown.run([this, assetSession] { forgetInWindows(assetSession, nullptr); });
    removeDocumentLock(assetSession);
    thrown.rethrow();
    return nullptr;
}

void SessionMgrGlobal::forgetGoing(const Session* session)
{
    std::erase_if(m_going, [session](const Going& going) { return going.session == session; });
    // A session that a companion destroyed, or threw out of, as it was made is freed as its make
    // returns, while its watch stands: a close of what it was of writes to it no more. The close may
    // come from a companion of the session going with it, or, for a document, from a listener of the
    // showing of what waited for its session.
    for (Beginning& watch : m_beginning)
        if (watch.session == session) {
            watch.session = nullptr;
            watch.assetSession = nullptr;
            watch.documentSession = nullptr;
        }
}

void SessionMgrGlobal::announceClosed(DocumentSession* session)
{
    // A listener of the window's notice may close the window: it is freed once the notice returns.
    if (auto* owner = manager(-1, false)) {
        const Lifetime::Call kept(*owner);
        owner->m_documentClosed->notify(session);
    }
}

void SessionMgrGlobal::assetCreated(Kr::AssetEvent* event)
{
    openAsset(event->asset());
}

void SessionMgrGlobal::assetHalfOpened(Kr::AssetEvent* event)
{
    if (Kr::AssetUtil::isValidAsset(event->asset(), true))
        openAsset(event->asset());
}

void SessionMgrGlobal::assetClosing(Kr::AssetEvent* event)
{
    if (event->timing() == Kr::Event::Before || !published())
        return;
    // A session that went names the design no more, also where the design was announced again as it
    // went and so has a new session, which this close ends.
    closedUnderSessionsInFlux(event->asset());
    const auto found = m_assetSessions.find(event->asset());
    if (found != m_assetSessions.end())
        closeAssetSession(found->second);
}

void SessionMgrGlobal::assetDeleting(Kr::AssetEvent* event)
{
    if (event->timing() == Kr::Event::Before || !published())
        return;
    // The asset is gone by the time the task runs: the session is taken now, and closed then only
    // if the registry still holds it. So is the asset's document session, which the session cannot
    // find then: the window that shows the session leaves that document as the close of a design
    // leaves it, unless it went meanwhile.
    const auto found = m_assetSessions.find(event->asset());
    if (found == m_assetSessions.end())
        return;
    AssetSession* session = found->second;
    const Kr::Document* document = event->asset()->document();
    DocumentSession* itsDocument = documentSession(document);
    // The task may outlive the registry: it asks the published one. It holds both sessions weakly:
    // one freed meanwhile (the document closed first) is not taken for a newcomer at its address.
    const std::weak_ptr<const bool> sessionFreed = session->freedOnceExpired();
    const std::weak_ptr<const bool> itsDocumentFreed =
        itsDocument ? itsDocument->freedOnceExpired() : std::weak_ptr<const bool>();
    Kr::Application::get()->tasks()->add(Kr::LambdaTask::make([session, itsDocument, sessionFreed, itsDocumentFreed] {
        auto* registry = get();
        if (!registry || sessionFreed.expired() || !registry->assetSessionExists(session))
            return;
        session->forgetAsset();
        // The design's session standing, its document did not close: that would have closed the
        // session too. The document session taken at the event is given while it stands; one that
        // the document, announced again, replaced since is freed, and its weak hold tells it from
        // a newcomer at its address without reading either.
        registry->closeAssetSession(session, itsDocumentFreed.expired() ? nullptr : itsDocument);
    }));
}

void SessionMgrGlobal::documentCreated(Kr::DocumentEvent* event)
{
    openDocument(event->document(), m_activeIndex, DocumentArrival::Created);
}

void SessionMgrGlobal::documentHalfOpened(Kr::DocumentEvent* event)
{
    auto* document = event->document();
    if (!document || !Kr::DocumentMgr::get().isValid(document))
        return;
    openDocument(document, document->isNoUI() ? 0 : m_activeIndex, DocumentArrival::Opened);
}

void SessionMgrGlobal::openDocument(Kr::Document* document, int wndIndex, DocumentArrival arrival)
{
    // A listener of its new session's begin may announce the document again: the session being
    // begun is its one, while it stands.
    if (!published() || aSessionBeingBegunStands(m_beginning, document))
        return;
    // A document whose close can no longer be refused, announced again by any listener of that
    // close, gets no new one either, as a design of it gets none: it would stand for the document
    // deleted as the close ends, or be begun only for the close under way to end it. So does one
    // whose close is ending its session.
    if (document && document->isClosing())
        return;
    if (std::any_of(m_documentSessionsClosing.begin(), m_documentSessionsClosing.end(),
                    [document](const Session* closing) {
                        return static_cast<const DocumentSession*>(closing)->document() == document;
                    }))
        return;
    // One being begun that went, destroyed by a listener of its begin or of its notices, or by a
    // companion as it was made, stands for nothing: the document, announced again, gets a new one in
    // its place, as in the place of one that stands.
    const bool inPlaceOfOneThatWent = beingBegun(m_beginning, document);
    // The new session is kept to the end of the call, past its watch, since a listener of its
    // begin, or of the notices that follow, may destroy it.
    std::optional<Lifetime::Call> keptReplaced, kept;
    ClosingWatch watch(*this, document);
    // A document announced again while its session stands has a new session in that one's place:
    // the one standing goes first, ended and announced closed, rather than stay begun where nobody
    // reaches it, and is freed as the call returns, so that the new one is not made at its address.
    // A listener of its end may close the document, which then has no session; one that throws
    // leaves the new session to come all the same, and the throw goes on after.
    Kr::FirstThrow thrown;
    if (const auto standing = m_documentSessions.find(document); standing != m_documentSessions.end()) {
        DocumentSession* const replaced = standing->second;
        keptReplaced.emplace(*replaced);
        thrown.run([replaced] { replaced->destroy(); });
        if (watch.closed()) {
            thrown.rethrow();
            return;
        }
    }
    // What windows put off for designs of the one replaced, or of the one that went, waits for the
    // new one, which shows it with its coming once it stands (`showTheDesignsPutOffOfASessionGone`);
    // where none stands, it is shown with no document session, and so is what they put off for the
    // new one, entered and announced, where a listener of its notices destroyed it.
    const auto showWhatWaited = [this, &thrown, &keptReplaced, inPlaceOfOneThatWent](DocumentSession* standing) {
        if (keptReplaced || inPlaceOfOneThatWent || !standing)
            thrown.run([this, standing] { showTheDesignsPutOff(standing); });
    };
    // A companion that throws as the new session is made destroys it: what waited is shown all the
    // same, and the throw goes on after.
    DocumentSession* session = nullptr;
    thrown.run([&] {
        session = DocumentSession::make(document, wndIndex, [&watch](DocumentSession& made) { watch.follow(made); });
    });
    if (!session) {
        showWhatWaited(nullptr);
        thrown.rethrow();
        return;
    }
    kept.emplace(*session);
    // A listener of the begin may close the window that was active: it then hears nothing.
    SessionMgr* owner = manager(-1, false);
    const Lifetime::MaybeCall keptOwner(owner);
    bool begun = false;
    thrown.run([&] { begun = beginUnregistered(session, watch); });
    if (!begun) {
        showWhatWaited(nullptr);
        thrown.rethrow();
        return;
    }
    m_documentSessions[document] = session;
    const bool created = arrival == DocumentArrival::Created;
    // The autorun scripts are told of the document whatever a listener of the window's notice threw,
    // and what waited is shown whatever a script threw; the throw goes on after.
    if (keptOwner.lives())
        thrown.run([&] { (created ? owner->m_documentCreated : owner->m_documentOpened)->notify(session); });
    Kr::Status status;
    auto& scripts = Kr::PythonAutorunScripts::get();
    thrown.run([&] {
        if (created)
            scripts.fireDocumentCreated(status);
        else
            scripts.fireDocumentOpened(status);
    });
    // A listener of the notices may have destroyed the new session, or closed the document.
    showWhatWaited(kept->lives() && documentSession(document) == session ? session : nullptr);
    thrown.rethrow();
}

void SessionMgrGlobal::documentSaved(Kr::DocumentEvent*)
{
    Kr::Status status;
    Kr::PythonAutorunScripts::get().fireDocumentSaved(status);
}

void SessionMgrGlobal::documentClosed(Kr::DocumentEvent* event)
{
    if (!published())
        return;
    // Also where the document has a session: a second one, announced again meanwhile, is being
    // begun, and goes rather than be entered for a document that closed.
    closedUnderSessionsInFlux(event->document());
    const auto found = m_documentSessions.find(event->document());
    if (found == m_documentSessions.end())
        return;
    auto* session = found->second;
    // A listener of its end may destroy the session: it is freed as the close returns. One that
    // throws leaves it going all the same, since its document goes: no lookup may find it then.
    const Lifetime::Call keptSession(*session);
    // A listener of its end or of the window's notice that destroys it has it announced closed by
    // this close alone, once.
    m_documentSessionsClosing.push_back(session);
    Kr::FirstThrow thrown;
    thrown.run([session] { session->end(); });
    thrown.run([this, session] { announceClosed(session); });
    std::erase_if(m_documentSessions, [session](const auto& entry) { return entry.second == session; });
    thrown.run([session] { session->destroy(); });
    std::erase(m_documentSessionsClosing, session);
    thrown.rethrow();
}

void SessionMgrGlobal::documentClosing(Kr::DocumentClosingEvent* event)
{
    auto* document = event->document();
    if (!published())
        return;
    if (event->timing() == Kr::Event::Before) {
        const auto found = m_documentSessions.find(document);
        if (found == m_documentSessions.end())
            return;
        bool cancel = false;
        found->second->closeDocument(cancel);
        // An earlier listener's veto stands.
        if (cancel)
            event->veto(true);
        return;
    }
    if (event->timing() != Kr::Event::After)
        return;
    if (!Kr::DocumentMgr::get().isValid(document)) {
        KR_BUG_ALERT("pDocument->impl()");
        return;
    }
    for (auto it = m_locks.begin(); it != m_locks.end();) {
        auto* documentSession = it->first->documentSession();
        if (!documentSession || documentSession->document() == document) {
            it->second.release();
            it = m_locks.erase(it);
        } else {
            ++it;
        }
    }
    document->isUnlockNeeded(false);
}

namespace {

Kr::Asset* currentAsset()
{
    auto* manager = SessionMgr::get(-1, true);
    auto* session = manager ? manager->currentAssetSession() : nullptr;
    return session ? session->asset() : nullptr;
}

std::optional<std::unique_ptr<Utility::ITourGuideHelper>> activeTourGuideHelper()
{
    auto* manager = SessionMgr::get(-1, true);
    auto* session = manager ? manager->activeAssetSession() : nullptr;
    auto* environment = session ? session->activeEnvironment() : nullptr;
    if (!environment)
        return std::nullopt;
    return environment->tourGuideHelper();
}

} // namespace

SessionRegistry::SessionRegistry()
{
    s_registry = new SessionMgrGlobal;
    SessionLookups::install(&currentAsset, &activeTourGuideHelper);
}

SessionRegistry::~SessionRegistry()
{
    SessionLookups::install(nullptr, nullptr);
    delete std::exchange(s_registry, nullptr);
}

} // namespace Kv
