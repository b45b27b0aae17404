#pragma once

// The session manager of each workspace window, and the static face of the global session
// registry (`SessionMgrGlobal`) behind it.

#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Common/StateChangeNotifyUtil.h"

#include <boost/uuid/uuid.hpp>

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Kr {
class Asset;
class Document;
class NWReqInfo;
} // namespace Kr

namespace Kv {

class AssetSession;
class Clipboard;
class DocumentSession;
class Session;

/// The asset sessions shown in one workspace window, which of them is current, and the switch
/// between them. The active asset session, where the user's commands run, is
/// `SessionMgr::get(-1, true)->activeAssetSession()`.
///
/// A listener of what a window tells may close it (`remove`): the window then says goodbye to its
/// companions, tells nothing more, and is freed when the call that told the listener returns.
class KV_API SessionMgr : public ScNotifier, public Lifetime {
public:
    /// Every `delete` of a window's manager goes by `Lifetime::retire`.
    void operator delete(SessionMgr* manager, std::destroying_delete_t) { deleteByRetiring(*manager); }

    ~SessionMgr() override;

    // The registry's lookups. They answer null, false or nothing before the library has loaded
    // and after it has unloaded.

    /// The manager of the window; a negative index means the active window. Made with `create`;
    /// null then too when a companion deleted the new manager as it was told it was made. A
    /// window has one manager: asked from a companion of the one being made, this answers it.
    static SessionMgr* get(int wndIndex = -1, bool create = true);
    /// Switches to the window and asks the user interface to bring it forward. Asked for by a
    /// listener of a switch under way, the switch is made once that one has finished, and the user
    /// interface is asked once, for the window that ends active, as the switch under way returns.
    /// Does nothing while the windows' activations are held (`WindowActivationsHeld::held()`).
    static void activate(int wndIndex);
    static int activeSessionMgrIndex();
    static void setActiveSessionMgrIndex(int index);
    static bool primarySessionMgrActive() { return activeSessionMgrIndex() == 0; }
    static bool activeMgrSwitching();
    static void activeMgrSwitching(bool value);
    /// Deletes the window's manager; its sessions stay.
    static void remove(int wndIndex);
    static AssetSession* assetSession(const Kr::Asset* asset);
    static AssetSession* assetSession(const boost::uuids::uuid& assetUuid);
    static bool assetSessionExists(const AssetSession* session);
    /// Appends, in registry order.
    static void assetSessions(std::vector<AssetSession*>& out);
    static DocumentSession* documentSession(const Kr::Document* document);
    /// Compared without regard to case.
    static DocumentSession* documentSession(const std::wstring& path);
    static void documentSessions(std::vector<DocumentSession*>& out);
    static Clipboard* globalClipboard();
    /// Holds one document lock on the session's document for the session; nothing for a destroyed
    /// session, which gave its lock up as it went.
    static void pushAssetSessionDocumentLock(AssetSession* session);
    static void removeAssetSessionDocumentLock(AssetSession* session);
    /// Gives up every document lock; the host calls it when it closes down.
    static void shutdown();

    int wndIndex() const { return m_wndIndex; }
    bool active() const { return m_activated; }
    /// Does nothing while the windows' activations are held (`WindowActivationsHeld::held()`).
    void activate();
    /// Forgets the current session too: the host names it anew.
    void deactivate();
    /// The current session while the manager is activated.
    AssetSession* activeAssetSession() const { return m_activated ? m_currentSession : nullptr; }
    DocumentSession* activeDocumentSession() const;
    AssetSession* currentAssetSession() const { return m_currentSession; }
    /// False, changing nothing, when the session may not become active, or was destroyed (a listener
    /// of its going names it again). A listener may switch the
    /// window to another session on the way: that switch holds, and this one answers false unless
    /// the window ends showing the session it was given. Switches that listeners keep asking for
    /// stop after a hundred in one call (`SwitchBound`): each one refused answers false.
    /// A switch to a design of a document whose coming or leaving is being told tells the document no
    /// coming of its own inside that one. Made before a coming made the document active (by a listener
    /// of its step before), or inside its leaving, it names the session at once, and activates and
    /// announces it once a coming made the document active, before that coming's step after is told:
    /// the coming under way, or the bring-back that follows the leaving where a window shows one of its
    /// designs. It answers true then.
    bool currentAssetSession(AssetSession* session);
    DocumentSession* currentDocumentSession() const;
    /// Leaves the session the window shows as the window is left, while the window stays activated:
    /// its environment is left and its commands are suspended. A listener of the leaving may show
    /// another session in the window, or this one again, which its showing resumed: that one is left
    /// too. Those showings count as one call toward the bound of session switches (`SwitchBound`), so
    /// that listeners that show yet another each time are refused in the end and the window keeps one
    /// it left. A listener may close the window on the way: the leaving then stops.
    void leaveShownSessions();
    void preActivate();
    void postActivate(std::shared_ptr<Kr::NWReqInfo> reqInfo);

    /// In history order: a session left by a switch goes to the back, unless the window is letting it
    /// go (a listener of its removal that makes another session current, unless it showed the
    /// session again first).
    const std::vector<AssetSession*>& sessions() const { return m_sessions; }
    /// Takes the session out of the history, and it is current here no more, unless a listener of
    /// the removal showed it again while the window is active. Where the window, active, showed it, the
    /// session and its document, open and not closing, are left, past a throw, which goes on after.
    void removeAssetSession(AssetSession* session);
    /// The most recently left session that was ever activated, else the first one.
    AssetSession* getOpenAssetSession() const;
    /// The sessions of the document, the current one last.
    void sessionHistoryForDocument(const Kr::Document* document, std::vector<AssetSession*>& out) const;
    /// The English analytics name of the active environment, or empty.
    std::wstring activeWorkspaceName() const;

    bool isDrawingSuspended() const { return m_drawingSuspended; }
    /// Asks the user interface to suspend or re-enable the drawing; a window that went asks nothing.
    void suspendDrawing();
    void reenableDrawing();

    const std::shared_ptr<Notification<AssetSession*>>& assetSessionAddedNotification() const { return m_added; }
    const std::shared_ptr<Notification<AssetSession*>>& assetSessionRemovedNotification() const { return m_removed; }
    const std::shared_ptr<Notification<>>& activeSessionChangedNotification() const { return m_activeChanged; }
    const std::shared_ptr<Notification<DocumentSession*>>& documentSessionCreatedNotification() const
    {
        return m_documentCreated;
    }
    const std::shared_ptr<Notification<DocumentSession*>>& documentSessionOpenedNotification() const
    {
        return m_documentOpened;
    }
    const std::shared_ptr<Notification<DocumentSession*>>& documentSessionClosedNotification() const
    {
        return m_documentClosed;
    }

protected:
    explicit SessionMgr(int wndIndex);

private:
    friend class AssetSession;
    friend class SessionMgrGlobal;

    static void activateDI(int wndIndex);
    /// When a switch counts toward the bound of session switches (`SwitchBound`): as it is made, or,
    /// for the showing of a session put off until its document came, as it was asked for, when it
    /// answered true.
    enum class Counted { AsMade, AsAsked };
    bool activateSession(AssetSession* from, AssetSession* to, Counted counted = Counted::AsMade);
    /// Whether SESSION, where given, may become active (`AssetSession::canActivate`), which tells
    /// the listeners of a design that cannot be used.
    bool canShow(AssetSession* session);
    /// Names SESSION, or none, and forgets a session put off other than it, so that one set is the
    /// current session of the window: every write of the current session but the client's naming in
    /// the window not activated, which has put nothing off.
    void nameCurrentSession(AssetSession* session);
    /// Brings the document of the session shown back where it is inactive, or was last told that it
    /// left (a listener of its leaving showed one of its designs, which brought it, before the rest of
    /// that leaving was told), so that it is active and was last told that it came. A switch that a
    /// listener of its coming makes from one of its designs, in any window, or a window that lets one
    /// go, leaves it to this bring-back, and a switch to one of them once it is active, or a
    /// bring-back asked for meanwhile, tells it no second coming: it is left once it came, unless a
    /// window, this one or another, shows one of its designs then, and brought back in turn where a
    /// listener of that leaving shows one of its designs here again, or in another window, there. A
    /// switch to one of them before it is active tells it no coming either: its window shows that
    /// design once this coming made the document active. One that closes a
    /// window, up to the step after of the coming, has it left once it came, unless a window shows one
    /// of its designs. Those rounds count toward the bound of session switches (`SwitchBound`) within a
    /// call that the caller holds. A throw goes on once it is whole.
    void bringBackTheDocumentShown();
    void addAssetSession(AssetSession* session);
    /// Names SESSION no more, as the one it shows or put off, nor in its history, telling no one: for
    /// the library's unload, which tells nothing, and for a window closed that waits to be freed,
    /// which hears nothing more. The document a switch under way left (`m_documentLeft`) stays named:
    /// that switch keeps it, and names the one before back as it ends, and meanwhile it is compared
    /// only with what the lookups answer, never a session that went.
    void forgetUntold(const Session* session);
    /// `removeAssetSession`; the session shown is left only where LEAVESIT: the registry, which takes
    /// the sessions it ends out of the windows, ends them with no leaving. ITS_DOCUMENT, where given,
    /// is the document session of the session's design, which the session names no more (a design
    /// deleted), kept by the caller, closed meanwhile or not: the window that showed the session
    /// leaves that one.
    void letGo(AssetSession* session, bool leavesIt, DocumentSession* itsDocument = nullptr);
    /// Leaves DOCUMENT, that of the session the window showed and shows no more, past a throw; also
    /// where WINDOW_WENT, closed by a listener of that session's leaving, whatever it showed then.
    void leaveTheDocumentOfTheSessionGone(DocumentSession* document, bool windowWent = false);
    /// Shows the session that a switch named while the coming of its document was not yet told its
    /// active flag, or while it was being left, now that a coming has: activated and announced as a
    /// switch to it shows it.
    void showWhatWasPutOff();
    /// The registry's close of the session, with the document session of its design as `letGo` has it.
    void assetClosing(AssetSession* session, DocumentSession* itsDocument = nullptr);
    /// The window, closing, leaves the document it shows, open, not closing and shown by no other
    /// window, each step once past a throw, which is kept in `m_closeThrew`: its sessions stay.
    void leaveTheDocumentShownAsItCloses();
    /// Leaves DOCUMENT, active and shown by no window, each step once past a throw, which goes on
    /// once the document is whole; one that a listener of that leaving shows a design of, in this
    /// window or in another, is brought back there. The leaving and the bring-backs are one call
    /// toward the bound of session switches (`SwitchBound`).
    void leaveTheDocumentNoLongerShown(DocumentSession* document);
    void setDrawingSuspended(bool value);
    bool onRetire(bool deferred) override;
    /// Its companions go as it is freed.
    void onFreeing() noexcept override;

    int m_wndIndex;
    bool m_activated = false;
    AssetSession* m_currentSession = nullptr;
    std::vector<AssetSession*> m_sessions;
    bool m_drawingSuspended = false;
    /// Counts the session switches begun, so that a switch can tell that a listener began another.
    unsigned m_switches = 0;
    /// The document a switch under way has left and not yet replaced: a listener's switch made
    /// meanwhile, which starts from the same session, does not leave it again.
    DocumentSession* m_documentLeft = nullptr;
    /// Raised by the window's leaving for the switch that leaves its session.
    bool m_leavingWindow = false;
    /// The session a switch named, and put off activating, while its document's coming, not yet
    /// told its active flag, or its leaving was being told: shown once a coming made the document
    /// active, not by the stop of a switch it overtook. Set, it is the current session of the window,
    /// activated: it is forgotten as a switch made after it names another, or none, the window's own
    /// leaving included, and as the window lets it go, unless a listener of that shows it again
    /// (`nameCurrentSession`). A window not activated has none.
    AssetSession* m_putOff = nullptr;
    /// The sessions whose removal the window is telling, each still current there until it has been
    /// told: a listener's switch away from one of them leaves it out of the history it was taken out of,
    /// until a listener shows it again.
    std::vector<AssetSession*> m_lettingGo;
    /// The first throw out of the leaving of the document the window showed as it closed, for the
    /// registry's `removeManager` to pass on; one deleted by its holder drops it.
    std::exception_ptr m_closeThrew;
    NotificationField<AssetSession*> m_added;
    NotificationField<AssetSession*> m_removed;
    NotificationField<> m_activeChanged;
    NotificationField<DocumentSession*> m_documentCreated;
    NotificationField<DocumentSession*> m_documentOpened;
    NotificationField<DocumentSession*> m_documentClosed;
};

using CompanionClassFactoryForSessionMgr = CompanionClassFactoryFor<SessionMgr>;

} // namespace Kv
