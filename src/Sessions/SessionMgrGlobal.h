#pragma once

// The one process-wide registry of sessions, behind the static operations of the session manager.

#include "Common/Export.h"
#include "Common/SwitchBound.h"

#include "Model/Documents/DocumentEvents.h"

#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Kr {
class Asset;
class Document;
} // namespace Kr

namespace Kv {

class AssetSession;
class Clipboard;
class DocumentSession;
class Session;
class SessionMgr;

/// The manager of each workspace window, the session of each open asset and document, the
/// document lock each asset session holds, the active window's index and the global clipboard.
/// It owns the managers and the clipboard, and makes, begins, ends and deletes the sessions as the
/// data model opens and closes assets and documents.
///
/// Built by `SessionRegistry` while the library loads and destroyed when it unloads; `get` is null
/// outside that span. Sessions still registered at unload are neither ended nor deleted.
class SessionMgrGlobal : private Kr::AssetEventSite, private Kr::DocumentEventSite {
public:
    /// Null before the library has loaded and after it has unloaded.
    static SessionMgrGlobal* get();
    /// The registry that deletes its windows as the library unloads, while it does, no longer
    /// published; null at any other time.
    static SessionMgrGlobal* going();

    SessionMgrGlobal();
    ~SessionMgrGlobal() override;
    SessionMgrGlobal(const SessionMgrGlobal&) = delete;
    SessionMgrGlobal& operator=(const SessionMgrGlobal&) = delete;

    /// A negative index means the active window; `create` makes a missing manager. A companion of
    /// the new manager that asks for its window as it is told the manager was made finds the one
    /// being made. When a companion deleted the new manager, the answer is what the window has
    /// then: null, or a manager that a companion made for it meanwhile.
    SessionMgr* manager(int wndIndex, bool create);
    /// Deletes the window's manager, if any; its sessions stay, and the document it shows is left
    /// (`SessionMgr::remove`). A listener that throws out of that leaving has the throw go on once the
    /// manager is deleted.
    void removeManager(int wndIndex);
    /// Takes a manager that is being deleted out of its window, so that no lookup answers it, and,
    /// as it is freed, out of the windows closed that wait to be freed.
    void forgetManager(const SessionMgr* manager);
    /// A window closed, until it is freed (later, where a call of its own is open, or as the leaving of
    /// the document it shows returns): a session that goes meanwhile is forgotten there untold, as the window hears
    /// nothing more, so that it names none that went, to the call still running on it or to a listener that asks it.
    void waitsToBeFreed(SessionMgr* manager);
    /// As the library unloads, a session destroyed while the windows go is named by none of those
    /// not freed yet, closed ones too, and nothing is told, as the unload tells nothing.
    void forgetInWindowsGoing(const Session* session);
    /// Once the registry went, a session destroyed is named by none of the windows it left, held by
    /// a call of their own, that are not freed yet; nothing is told.
    static void forgetInWindowsLeft(const Session* session);
    /// A window freed: no session destroyed later is forgotten in it.
    static void windowFreed(const SessionMgr* manager);
    /// A window, active, that shows a design of DOCUMENT, other than BESIDES where given; null where
    /// none does. A design's session being destroyed counts until its window lets it go, which then
    /// leaves the document itself where no other window shows it.
    SessionMgr* windowShowingADesignOf(const DocumentSession* document, const SessionMgr* besides = nullptr) const;
    /// Shows, in each window, active, that put off showing a design of DOCUMENT while the document's
    /// coming had not made it active, or while it was being left, the design it still names, in window order, whatever
    /// a listener of one does to another: each is shown past a throw, and the first throw goes on after.
    /// With no DOCUMENT, those of designs that name no document session any more, whose document
    /// session went while the document stands; with the session made in the place of one that went,
    /// those put off for that one, each told that session's coming.
    void showTheDesignsPutOff(const DocumentSession* document);
    /// Shows, as `showTheDesignsPutOff` with no document, what windows put off for designs of
    /// DOCUMENT, whose session went while the document stands, unless a session of it is being made
    /// in that one's place, as the document is announced again: that one shows them, with its coming,
    /// once it stands. One made in its place already, by a listener of its end or of its close
    /// announced, shows them here, with its coming, as where it replaced the one that went.
    void showTheDesignsPutOffOfASessionGone(const Kr::Document* document);

    int activeIndex() const { return m_activeIndex; }
    /// Stores the index without any other work.
    void activeIndex(int index) { m_activeIndex = index; }
    /// True while `switchActiveWindow` runs.
    bool switching() const { return m_switching; }
    void switching(bool value) { m_switching = value; }
    /// True while `switchActiveWindow` runs, the switches that listeners asked for included.
    bool windowSwitchUnderWay() const { return m_windowSwitchUnderWay; }
    /// Makes the window active: the busy command of the window left is cancelled, and the command
    /// managers and environment states of both windows' current sessions follow. The sessions
    /// themselves stay as they are; one that a listener shows in the window as it is left is left
    /// with it, and one it shows in the window come to is come to in place of the one it replaced.
    /// The showings of a window's leaving count as one call toward the bound of session switches.
    /// Nothing happens for the active window. A switch that a listener asks for meanwhile is made
    /// once this one has finished; of several, the last one asked. It is dropped if its window is
    /// removed before it is made, or if a listener throws out of the switch; what a command held for
    /// the resumption of the window come to throws as its begin drops nothing, and goes on once the
    /// switches asked have been made. Switches that listeners
    /// keep asking for stop after a hundred in one call (`SwitchBound`).
    void switchActiveWindow(int wndIndex);

    AssetSession* assetSession(const Kr::Asset* asset) const;
    /// The first, in registry order, whose open asset has the uuid.
    AssetSession* assetSession(const boost::uuids::uuid& assetUuid) const;
    bool assetSessionExists(const AssetSession* session) const;
    /// Appends, in registry order.
    void assetSessions(std::vector<AssetSession*>& out) const;
    DocumentSession* documentSession(const Kr::Document* document) const;
    /// The first, in registry order, whose document's path matches without regard to case.
    DocumentSession* documentSession(const std::wstring& path) const;
    void documentSessions(std::vector<DocumentSession*>& out) const;
    Clipboard* clipboard() const { return m_clipboard; }

    /// Holds one lock on the session's document for the session, moving it from an earlier one;
    /// nothing for a session that was destroyed.
    void pushDocumentLock(AssetSession* session);
    /// Gives up the session's lock; the document needs no unlocking once no lock names it.
    void removeDocumentLock(AssetSession* session);
    /// Gives up every document lock.
    void releaseDocumentLocks();

    /// Takes out a session that anyone but the registry destroys (the registry takes its own out
    /// first), as it goes: an asset session leaves every window and gives up its lock, also one
    /// never entered, which a listener of its begin may have shown or locked. Each window lets it
    /// go whatever a listener of another threw, and the first throw goes on once its lock is gone.
    /// Answers a document session that was entered, unless the registry is closing it: the window
    /// is to announce that it closed (`announceClosed`) once it has ended. One being made and begun
    /// went from then on (`Beginning::went`).
    DocumentSession* leave(const Session* session);
    /// Follows a design's session that the registry is making from the start of its constructor,
    /// before any of its managers is made. The watch of the design stands from just before the
    /// registry makes it, and a design announced again while its session stands gets none: the
    /// first session made under the watch is the registry's. A client's own session of the design,
    /// made by a companion while the registry's is made or as it is freed, is not followed. A
    /// companion told that one of the managers was made that closes the design, or destroys the
    /// session, is then seen as it is by the watch: the session names the design no more from the
    /// close on, and one destroyed went.
    void beingMade(AssetSession& session);
    /// Forgets a session that left it as it went, or that was being made and begun, as the session
    /// is freed (its derived part may be gone already, or never have been made whole): nothing
    /// writes to it or takes a newcomer at its address for it.
    void forgetGoing(const Session* session);
    /// Tells the active window's listeners that a document session closed, as its document's close
    /// does.
    void announceClosed(DocumentSession* session);

private:
    /// A lock on a document held under the sessions' source name.
    struct DocumentLock {
        Kr::Document* target = nullptr;

        void take() const;
        /// Nothing once the document has gone.
        void release() const;
    };

    /// One switch, told as `switchActiveWindow` describes it. Where it throws, BYAHELDBEGINALONE
    /// tells whether every throw was what a command held for the resumption of the window come to
    /// threw as its begin, which its manager passed on as no listener's.
    void switchWindowOnce(int wndIndex, bool& byAHeldBeginAlone);
    /// Notes, while it stands, whether what a session that is not registered yet is of (`of`, its
    /// asset or document, then no more than a key) closes: from before the session is made, since
    /// a companion told that the session or one of its managers was made may close it, to the end
    /// of its begin. The session that it follows names what closed no more from the close on, so
    /// that a companion told after the one that closed it finds nothing closed.
    class ClosingWatch {
    public:
        ClosingWatch(SessionMgrGlobal& registry, const void* of);
        ~ClosingWatch();
        ClosingWatch(const ClosingWatch&) = delete;
        ClosingWatch& operator=(const ClosingWatch&) = delete;

        bool closed() const;
        /// The session being made of it, once it stands and before its companions are told.
        void follow(AssetSession& session);
        void follow(DocumentSession& session);

    private:
        SessionMgrGlobal& m_registry;
        std::size_t m_at;
    };

    /// Whether the registry is the published one (`get`). As the library unloads it is not, while
    /// it deletes the windows, whose companions may still make, destroy or close what sessions are
    /// of: a session reaches the published registry alone, so that one made then would be followed
    /// by no watch, and one destroyed then would stay in the maps. The registry then heeds no design
    /// or document that comes or goes, and makes, ends and deletes no session.
    bool published() const;
    /// Begins a session that is not registered yet, which the caller keeps across it, unless what
    /// it is of closed already. False when that closed, as it was made or by a listener of its
    /// begin, and the session is then ended and destroyed; false too when a listener of its begin
    /// destroyed it. A listener's throw out of the begin, or out of that end, goes on to the caller
    /// once the session is destroyed.
    static bool beginUnregistered(Session* session, const ClosingWatch& watch);
    /// Notes that `of` closed before its session was registered, if a watch follows it.
    void closedWhileBeginning(const void* of);
    /// The asset or document closed under the sessions in flux: one on its way out (`m_going`) or
    /// one being made and begun (`m_beginning`) names it no more from then on, and a watch of it
    /// notes the close. Told of every close, before the registry closes its own session of it: a
    /// design announced again as its session went has a new one, and a document announced again
    /// while its session stands has a second one being begun.
    void closedUnderSessionsInFlux(const Kr::Asset* asset);
    void closedUnderSessionsInFlux(const Kr::Document* document);
    void openAsset(Kr::Asset* asset);
    /// Whether a document comes new or from a file: its notice and its autorun scripts.
    enum class DocumentArrival { Created, Opened };
    /// Makes, begins and enters the document's session, and tells its window and the autorun
    /// scripts, unless the session went meanwhile.
    void openDocument(Kr::Document* document, int wndIndex, DocumentArrival arrival);
    /// Takes the session out of every window, ends it, gives up its lock and deletes it. ITS_DOCUMENT,
    /// where given, is the document session of the session's design, which the session names no more
    /// (a design deleted): a window that shows the session leaves it, as for a design that closes.
    void closeAssetSession(AssetSession* session, DocumentSession* itsDocument = nullptr);
    /// Takes the session out of every window but EXCEPT, each told in turn; ITS_DOCUMENT, kept by the
    /// caller, as `closeAssetSession` has it.
    void forgetInWindows(AssetSession* session, const SessionMgr* except, DocumentSession* itsDocument = nullptr);

    void assetCreated(Kr::AssetEvent* event) override;
    void assetHalfOpened(Kr::AssetEvent* event) override;
    void assetClosing(Kr::AssetEvent* event) override;
    void assetDeleting(Kr::AssetEvent* event) override;
    void documentCreated(Kr::DocumentEvent* event) override;
    void documentHalfOpened(Kr::DocumentEvent* event) override;
    void documentSaved(Kr::DocumentEvent* event) override;
    void documentClosed(Kr::DocumentEvent* event) override;
    void documentClosing(Kr::DocumentClosingEvent* event) override;

    std::map<const Kr::Asset*, AssetSession*> m_assetSessions;
    std::map<const Kr::Document*, DocumentSession*> m_documentSessions;
    std::map<const AssetSession*, DocumentLock> m_locks;
    /// As the library unloads, until each is freed, also the windows that went.
    std::map<int, SessionMgr*> m_managers;
    /// The windows closed, out of `m_managers`, whose freeing waits for a call of their own to return.
    std::vector<SessionMgr*> m_closedWindows;
    /// What the sessions being made and begun are of, whether it closed meanwhile, and the
    /// session made of it, until it is freed: of an asset from the start of its constructor
    /// (`beingMade`), of a document once it stands.
    struct Beginning {
        const void* of;
        bool closed = false;
        /// The session made of it went, destroyed by a listener, or by a companion as it or one of its
        /// managers was made: it stands for nothing from then on, and what it is of, announced again,
        /// gets a new one.
        bool went = false;
        const Session* session = nullptr;
        AssetSession* assetSession = nullptr;
        DocumentSession* documentSession = nullptr;

        /// A session of OF is being begun: what it watches has not closed, since a closed one's
        /// address may be a newcomer's.
        bool begins(const void* of) const { return this->of == of && !closed; }
        /// The session forgets what it is of.
        void forget() const;
    };
    /// One for each closing watch, the innermost last.
    std::vector<Beginning> m_beginning;
    /// The sessions that left the registry as they went (`leave`), until they are freed: one whose
    /// asset or document closes meanwhile (a listener told that a window let it go, or told of its
    /// end, closes its document) names it no more from then on, so that a design or document made at
    /// its address is not taken for it. Of an asset session or of a document session.
    struct Going {
        const Session* session;
        AssetSession* assetSession;
        DocumentSession* documentSession;
    };
    std::vector<Going> m_going;
    /// The document sessions whose document's close is under way: the close announces them closed.
    std::vector<const Session*> m_documentSessionsClosing;
    int m_activeIndex = 0;
    bool m_switching = false;
    /// While `switchActiveWindow` runs, and the window that a listener asked for meanwhile.
    bool m_windowSwitchUnderWay = false;
    std::optional<int> m_nextWindow;
    SwitchBound m_windowSwitches{L"Window switches asked by listeners of window switches"};
    Clipboard* m_clipboard = nullptr;
};

/// Builds the global session registry for the life of the library; a member of the start-up list.
struct KV_API SessionRegistry {
    SessionRegistry();
    ~SessionRegistry();
    SessionRegistry(const SessionRegistry&) = delete;
    SessionRegistry& operator=(const SessionRegistry&) = delete;
};

} // namespace Kv
