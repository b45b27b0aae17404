// A listener of a session's begin, activation, deactivation or end may close the session's own
// document or another one. Whatever the sessions and their window were doing stops there: nothing
// freed is used, every session the window names is still registered, and the registry holds a
// session for exactly the documents and assets that are open.

#include "CountedRefreshes.h"
#include "SessionFixture.h"

#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Info/Info.h"
#include "Common/Workspace/WorkspaceUIActions.h"
#include "Sessions/Environments/EnvironmentEvents.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/ToldAsMade.h"
#include "Support/Workspace.h"

#include "Model/Documents/DocumentEvents.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

/// Where the listener acts.
enum class Road { BeginDocument, BeginAsset, Activate, ActiveFlag, Deactivate, End };
/// Which document it closes: the one whose session tells it, or the other one of the case.
enum class Act { CloseOwn, CloseOther };

const char* nameOf(Road road)
{
    constexpr const char* names[] = {"BeginDocument", "BeginAsset", "Activate", "ActiveFlag", "Deactivate", "End"};
    return names[static_cast<int>(road)];
}

const char* nameOf(Act act)
{
    return act == Act::CloseOwn ? "CloseOwn" : "CloseOther";
}

/// Closes a document once, when its road is told about the session it waits for.
class Closer : public Kv::SessionEventSite {
public:
    Closer(Road road, Act act)
        : m_road(road)
        , m_act(act)
    {
        Kv::SessionEventSource::get().subscribe(this, true);
    }
    ~Closer() override { Kv::SessionEventSource::get().unsubscribe(this, true); }

    /// The document of the session told, and the other one; null when none waits to be closed.
    Kr::Document* own = nullptr;
    Kr::Document* other = nullptr;
    Kr::Document* closed = nullptr;
    /// The own document is the first one whose session begins.
    bool awaitsNewcomer = false;
    bool acted = false;

    void act(Kr::Document* ownDocument)
    {
        if (acted)
            return;
        acted = true;
        closed = m_act == Act::CloseOwn ? ownDocument : other;
        Kr::DocumentMgr::get().closeDocument(closed);
    }
    /// Acts when the session of the awaited document is told.
    void hear(Road road, Kr::Document* document)
    {
        if (road == m_road && document && document == own)
            act(document);
    }

    void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override
    {
        if (awaitsNewcomer && !own)
            own = event->documentSession()->document();
        hear(Road::BeginDocument, event->documentSession()->document());
    }
    void sessionBeginForAsset(Kv::AssetSessionEvent* event) override { hear(Road::BeginAsset, documentOf(event)); }
    void sessionActivateForAsset(Kv::AssetSessionEvent* event) override { hear(Road::Activate, documentOf(event)); }
    void sessionDeactivateForAsset(Kv::AssetSessionEvent* event) override { hear(Road::Deactivate, documentOf(event)); }
    void sessionEndForAsset(Kv::AssetSessionEvent* event) override { hear(Road::End, documentOf(event)); }

private:
    static Kr::Document* documentOf(Kv::AssetSessionEvent* event)
    {
        Kr::Asset* asset = event->assetSession()->asset();
        return asset ? asset->document() : nullptr;
    }

    Road m_road;
    Act m_act;
};

class ListenersThatCloseTest : public SessionTest {
protected:
    /// The window names only registered sessions, its active one is active, and the registry
    /// follows the open documents one to one.
    void expectSound()
    {
        Kv::SessionMgr* window = primary();
        if (Kv::AssetSession* current = window->currentAssetSession()) {
            EXPECT_TRUE(Kv::SessionMgr::assetSessionExists(current)) << "the current session is registered";
        }
        for (Kv::AssetSession* shown : window->sessions())
            EXPECT_TRUE(Kv::SessionMgr::assetSessionExists(shown)) << "every listed session is registered";
        if (Kv::AssetSession* active = window->activeAssetSession()) {
            EXPECT_TRUE(active->isActive());
        }

        auto& documents = Kr::DocumentMgr::get();
        std::size_t assets = 0;
        for (std::size_t i = 0; i < documents.documents(); ++i) {
            Kr::Document* document = documents.document(i);
            ASSERT_NE(Kv::SessionMgr::documentSession(document), nullptr) << "an open document has its session";
            EXPECT_TRUE(Kv::SessionMgr::documentSession(document)->isBegun());
            for (const auto& asset : document->assets()) {
                Kv::AssetSession* session = Kv::SessionMgr::assetSession(asset.get());
                ASSERT_NE(session, nullptr) << "an open asset has its session";
                EXPECT_TRUE(session->isBegun());
                ++assets;
            }
        }
        std::vector<Kv::DocumentSession*> documentSessions;
        Kv::SessionMgr::documentSessions(documentSessions);
        EXPECT_EQ(documentSessions.size(), documents.documents()) << "no session outlives its document";
        std::vector<Kv::AssetSession*> assetSessions;
        Kv::SessionMgr::assetSessions(assetSessions);
        EXPECT_EQ(assetSessions.size(), assets) << "no session outlives its asset";
    }

    /// Opens the case's documents, plays its road and checks what must hold afterwards.
    void play(Road road, Act act)
    {
        Kr::Document* first = open(L"First");
        Kr::Document* second = open(L"Second");
        activate(first);
        Closer closer(road, act);

        switch (road) {
        case Road::BeginDocument:
        case Road::BeginAsset: {
            // The new document is the listener's own; the one open before is the other.
            closer.other = first;
            closer.awaitsNewcomer = true;
            auto& documents = Kr::DocumentMgr::get();
            Kr::Document* made = documents.createDocument(L"Third");
            // A listener of the design's begin may close the document: nothing made is touched after.
            if (documents.isValid(made) && !closer.acted)
                made->createAsset(L"Design", "TalvexAssetType");
            break;
        }
        case Road::Activate:
        case Road::ActiveFlag:
            closer.own = second;
            closer.other = first;
            if (road == Road::ActiveFlag) {
                sessionOf(second)->activeNotification()->subscribe(&closer, [&closer, second](bool active) {
                    if (active)
                        closer.act(second);
                });
            }
            // The switch answers whether the window shows the session it was asked for.
            EXPECT_EQ(primary()->currentAssetSession(sessionOf(second)), act == Act::CloseOther);
            break;
        case Road::Deactivate:
            closer.own = first;
            closer.other = second;
            primary()->currentAssetSession(sessionOf(second));
            break;
        case Road::End:
            closer.own = first;
            closer.other = second;
            Kr::DocumentMgr::get().closeDocument(first);
            break;
        }
        EXPECT_TRUE(closer.acted) << "the road was reached";
        expectSound();
    }
};

} // namespace

TEST_F(ListenersThatCloseTest, EverySessionSurvivesAListenerThatClosesItsDocumentOrAnother)
{
    const Road roads[] = {Road::BeginDocument, Road::BeginAsset, Road::Activate,
                          Road::ActiveFlag,    Road::Deactivate, Road::End};
    for (const Road road : roads)
        for (const Act act : {Act::CloseOwn, Act::CloseOther}) {
            SCOPED_TRACE(std::string(nameOf(road)) + " " + nameOf(act));
            play(road, act);
            Kr::DocumentMgr::get().closeAll();
            if (HasFatalFailure())
                return;
        }
}

TEST_F(ListenersThatCloseTest, ASessionNamedCurrentAgainByAListenerOfItsEndIsForgottenWithIt)
{
    Kr::Document* closing = open(L"Closing");
    Kv::AssetSession* session = activate(closing);
    struct Reviver : Kv::SessionEventSite {
        Reviver() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Reviver() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        bool heard = false;
        void sessionEndForAsset(Kv::AssetSessionEvent* event) override
        {
            heard = true;
            Kv::SessionMgr::get(0, true)->currentAssetSession(event->assetSession());
        }
    } reviver;

    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(closing));
    EXPECT_TRUE(reviver.heard);
    EXPECT_NE(primary()->currentAssetSession(), session) << "the window forgot the session that went";
    EXPECT_EQ(primary()->currentAssetSession(), nullptr);
    expectSound();
}

// A window whose session leaves as its document closes may be closed by a listener of that leaving
// (a window that shows nothing more goes away). The close goes on over the windows that are left,
// and the session goes.
TEST_F(ListenersThatCloseTest, AWindowClosedByAListenerOfItsSessionLeavingItIsLeftAlone)
{
    activate(open(L"Here"));
    Kv::SessionMgr::setActiveSessionMgrIndex(1);
    Kr::Document* elsewhere = open(L"There");
    Kv::SessionMgr::setActiveSessionMgrIndex(0);
    Kv::AssetSession* visitor = sessionOf(elsewhere);
    ASSERT_EQ(visitor->workspaceIndex(), 1);

    int heard = 0;
    Kv::SessionMgr::get(1, false)->assetSessionRemovedNotification()->subscribe(&heard, [&heard](Kv::AssetSession*) {
        ++heard;
        Kv::SessionMgr::remove(1);
    });
    Kr::DocumentMgr::get().closeDocument(elsewhere);

    EXPECT_EQ(heard, 1);
    EXPECT_EQ(Kv::SessionMgr::get(1, false), nullptr);
    EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(visitor));
    expectSound();
}

// The window closed there says goodbye at once; a listener of that goodbye that closes it again
// finds it gone from the windows already, and the window is freed once.
TEST_F(ListenersThatCloseTest, AWindowClosedAgainByAListenerOfItsGoodbyeIsClosedOnce)
{
    activate(open(L"Here"));
    Kv::SessionMgr::setActiveSessionMgrIndex(1);
    Kr::Document* elsewhere = open(L"There");
    Kv::SessionMgr::setActiveSessionMgrIndex(0);
    Kv::SessionMgr* window = Kv::SessionMgr::get(1, false);
    ASSERT_NE(window, nullptr);

    int goodbyes = 0;
    window->destroyingNotification()->subscribe(&goodbyes, [&goodbyes] {
        ++goodbyes;
        EXPECT_EQ(Kv::SessionMgr::get(1, false), nullptr) << "a window saying goodbye is no longer one of the windows";
        Kv::SessionMgr::remove(1);
    });
    window->assetSessionRemovedNotification()->subscribe(&goodbyes,
                                                         [](Kv::AssetSession*) { Kv::SessionMgr::remove(1); });
    Kr::DocumentMgr::get().closeDocument(elsewhere);

    EXPECT_EQ(goodbyes, 1);
    EXPECT_EQ(Kv::SessionMgr::get(1, false), nullptr);
    expectSound();
}

// A listener of the switch may close the window that switches, as it leaves its session, shows
// the next, tells that its active session changed, or is deactivated: the switch stops there and
// answers that the window does not show the session. A window closed as it leaves its session
// activates nothing of the next one.
TEST_F(ListenersThatCloseTest, AWindowClosedByAListenerOfItsOwnSwitchStopsTheSwitch)
{
    enum class Switch { Leaving, Showing, Telling, Deactivating };
    for (const Switch road : {Switch::Leaving, Switch::Showing, Switch::Telling, Switch::Deactivating}) {
        SCOPED_TRACE(road == Switch::Leaving   ? "as it leaves its session"
                     : road == Switch::Showing ? "as it shows the next"
                     : road == Switch::Telling ? "as it tells the change"
                                               : "as it is deactivated");
        Kr::Document* first = open(L"First");
        Kr::Document* second = open(L"Second");
        activate(first);
        const bool leaving = road == Switch::Leaving || road == Switch::Deactivating;
        Kv::AssetSession* closing = leaving ? sessionOf(first) : sessionOf(second);
        int heard = 0;
        if (road == Switch::Telling) {
            primary()->activeSessionChangedNotification()->subscribe(&heard, [&heard] {
                if (++heard == 1)
                    Kv::SessionMgr::remove(0);
            });
        } else {
            closing->activeNotification()->subscribe(&heard, [&heard, leaving](bool active) {
                if (active != leaving && ++heard == 1)
                    Kv::SessionMgr::remove(0);
            });
        }

        if (road == Switch::Deactivating) {
            primary()->deactivate();
        } else {
            EXPECT_FALSE(primary()->currentAssetSession(sessionOf(second)));
        }
        EXPECT_EQ(heard, 1);
        if (leaving) {
            EXPECT_FALSE(sessionOf(second)->isActive()) << "no closed window shows the next session";
            EXPECT_FALSE(sessionOf(second)->documentSession()->isActive()) << "nor activates its document";
        }
        closing->activeNotification()->unsubscribe(&heard);
        Kr::DocumentMgr::get().closeDocument(first);
        Kr::DocumentMgr::get().closeDocument(second);
        expectSound();
    }
}

// A listener of a new document's session may close the window that was active as the document came:
// the window hears nothing of it, and the document keeps its session.
TEST_F(ListenersThatCloseTest, AWindowClosedByAListenerOfANewDocumentsBeginHearsNothingOfIt)
{
    activate(open(L"First"));
    class WindowCloser : public Kv::SessionEventSite {
    public:
        WindowCloser() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~WindowCloser() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForDocument(Kv::DocumentSessionEvent*) override
        {
            if (++closed == 1)
                Kv::SessionMgr::remove(0);
        }
        int closed = 0;
    } closer;
    int told = 0;
    primary()->documentSessionCreatedNotification()->subscribe(&told, [&told](Kv::DocumentSession*) { ++told; });

    Kr::Document* made = Kr::DocumentMgr::get().createDocument(L"Second");

    EXPECT_EQ(closer.closed, 1);
    EXPECT_EQ(told, 0) << "the closed window heard nothing";
    ASSERT_TRUE(Kr::DocumentMgr::get().isValid(made));
    EXPECT_NE(Kv::SessionMgr::documentSession(made), nullptr);
    expectSound();
}

// A window that showed a session of another window remembers it; as the session's document closes,
// the other windows forget it one by one. A listener of that forgetting may close a later window:
// the close passes over it and goes on.
TEST_F(ListenersThatCloseTest, AWindowClosedByAListenerOfAnotherWindowForgettingTheSessionIsPassedOver)
{
    Kr::Document* here = open(L"Here");
    Kv::AssetSession* visitor = activate(here);
    Kv::SessionMgr::setActiveSessionMgrIndex(1);
    Kv::AssetSession* own = sessionOf(open(L"There"));
    Kv::SessionMgr* remembering = Kv::SessionMgr::get(1, false);
    ASSERT_TRUE(remembering->currentAssetSession(visitor));
    remembering->activate();
    ASSERT_TRUE(remembering->currentAssetSession(own));
    Kv::SessionMgr::setActiveSessionMgrIndex(0);
    const auto& history = remembering->sessions();
    ASSERT_NE(std::find(history.begin(), history.end(), visitor), history.end()) << "the window remembers it";
    ASSERT_EQ(visitor->workspaceIndex(), 0);
    Kv::SessionMgr* later = Kv::SessionMgr::get(2, true);
    const Kv::Lifetime* laterLife = later;

    int heard = 0;
    remembering->assetSessionRemovedNotification()->subscribe(&heard, [&heard, visitor](Kv::AssetSession* session) {
        if (session == visitor && ++heard == 1)
            Kv::SessionMgr::remove(2);
    });
    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(here));

    EXPECT_EQ(heard, 1);
    EXPECT_EQ(Kv::SessionMgr::get(2, false), nullptr);
    EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(laterLife)) << "the closed window was freed as the close ended";
    EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(visitor));
    EXPECT_EQ(std::find(history.begin(), history.end(), visitor), history.end()) << "the window forgot it";
    remembering->assetSessionRemovedNotification()->unsubscribe(&heard);
    expectSound();
}

// A listener of a document's activation may close it: the activation answers false, and nothing of
// the session that went is read.
TEST_F(ListenersThatCloseTest, ADocumentClosedByAListenerOfItsActivationIsNotActivated)
{
    Kr::Document* document = open(L"Activated");
    Kv::DocumentSession* session = Kv::SessionMgr::documentSession(document);
    ASSERT_NE(session, nullptr);
    int heard = 0;
    session->documentActivatedNotification()->subscribe(&heard, [&heard, document](bool) {
        if (++heard == 1)
            Kr::DocumentMgr::get().closeDocument(document);
    });

    EXPECT_FALSE(session->activateDocument(false, false));
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document));
    expectSound();
}

// Activating a session resumes and activates its command manager before the session tells that it
// enters its environment and tells that it is active. A listener of the manager's activation, or of
// the environment's, may close the session's document: the session then goes no further, entering
// no environment (after the commands) and telling nobody that it became active.
TEST_F(ListenersThatCloseTest, ASessionClosedAsItsCommandsOrItsEnvironmentActivateDoesNotTellThatItIsActive)
{
    KvTest::Workspace workspace(L"ClosedEnvironment");
    for (const bool byCommands : {true, false}) {
        SCOPED_TRACE(byCommands ? "as its commands activate" : "as its environment is entered");
        Kr::Document* first = open(L"First");
        Kr::Document* second = open(L"Second");
        activate(first);
        Kv::AssetSession* closing = sessionOf(second);
        closing->activateEnvironment(&workspace, true);
        struct Closer : Kv::CommandEventSite, Kv::SessionEventSite, Kv::EnvironmentEventSite {
            Closer(Kr::Document* document, const Kv::AssetSession* watched, bool byCommands)
                : document(document)
                , watched(watched)
                , byCommands(byCommands)
            {
                Kv::CommandEventSource::get().subscribe(this, true);
                Kv::SessionEventSource::get().subscribe(this, true);
                Kv::EnvironmentEventSource::get().subscribe(this);
            }
            ~Closer() override
            {
                Kv::EnvironmentEventSource::get().unsubscribe(this);
                Kv::SessionEventSource::get().unsubscribe(this, true);
                Kv::CommandEventSource::get().unsubscribe(this);
            }
            void commandManagerActivated(Kv::CommandManagerEvent*) override
            {
                if (byCommands)
                    close();
            }
            void environmentActivate(Kv::EnvironmentStateEvent*) override
            {
                enteredAfter += closed ? 1 : 0;
                if (!byCommands)
                    close();
            }
            void sessionActivateForAsset(Kv::AssetSessionEvent* event) override
            {
                toldActiveAfter += closed && event->assetSession() == watched ? 1 : 0;
            }
            void close()
            {
                if (!std::exchange(closed, true))
                    Kr::DocumentMgr::get().closeDocument(document);
            }
            Kr::Document* document;
            const Kv::AssetSession* watched;
            bool byCommands;
            bool closed = false;
            int enteredAfter = 0;
            int toldActiveAfter = 0;
        } closer(second, closing, byCommands);

        EXPECT_FALSE(primary()->currentAssetSession(closing));
        EXPECT_TRUE(closer.closed);
        if (byCommands) {
            EXPECT_EQ(closer.enteredAfter, 0) << "a closed session enters no environment";
        }
        EXPECT_EQ(closer.toldActiveAfter, 0) << "a closed session does not become active";
        EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(closing));
        expectSound();
        Kr::DocumentMgr::get().closeAll();
    }
}

// A listener of the resumption of a design's commands, as its window first shows it, closes the
// design's document. The design that went asks its commands for no activation after their end, and
// tells nobody that it became active.
TEST_F(ListenersThatCloseTest, ADesignClosedAsItsCommandsResumeAsksThemForNoActivation)
{
    class CountsCommandsActivated final : public FrameworkPassedOn {
    public:
        explicit CountsCommandsActivated(std::vector<Kv::CommandMgr*>& asked)
            : m_asked(asked)
        {
        }
        void activate(Kv::CommandMgr* manager) override
        {
            m_asked.push_back(manager);
            FrameworkPassedOn::activate(manager);
        }

    private:
        std::vector<Kv::CommandMgr*>& m_asked;
    };
    Kr::Document* first = open(L"First");
    Kr::Document* second = open(L"Second");
    activate(first);
    Kv::AssetSession* closing = sessionOf(second);
    Kv::CommandMgr* commands = closing->commandManager();
    ASSERT_NE(commands, nullptr);
    bool closed = false;
    commands->activeNotification()->subscribe(&closed, [&closed, second](bool active) {
        if (active && !std::exchange(closed, true)) {
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(second));
        }
    });
    std::vector<Kv::CommandMgr*> activationsAsked;
    {
        const Kv::HookInstallation<CountsCommandsActivated, Kv::SessionCommands> counting(activationsAsked);
        EXPECT_FALSE(primary()->currentAssetSession(closing));
    }

    ASSERT_TRUE(closed) << "the road was reached";
    EXPECT_EQ(std::count(activationsAsked.begin(), activationsAsked.end(), commands), 0)
        << "the commands of a design that went were asked to activate";
    EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(closing));
    expectSound();
}

// A session left by its window leaves its environment before it tells that it is no longer active.
// A listener of the environment left may close the session's document: the session then ends, and
// is not told deactivated after its end.
TEST_F(ListenersThatCloseTest, ASessionClosedAsItLeavesItsEnvironmentIsNotToldInactiveAfterItsEnd)
{
    KvTest::Workspace workspace(L"LeftEnvironment");
    Kr::Document* first = open(L"First");
    Kr::Document* second = open(L"Second");
    Kv::AssetSession* leaving = activate(first);
    leaving->activateEnvironment(&workspace);
    struct Closer : Kv::SessionEventSite, Kv::EnvironmentEventSite {
        Closer(Kr::Document* document, const Kv::AssetSession* watched)
            : document(document)
            , watched(watched)
        {
            Kv::SessionEventSource::get().subscribe(this, true);
            Kv::EnvironmentEventSource::get().subscribe(this);
        }
        ~Closer() override
        {
            Kv::EnvironmentEventSource::get().unsubscribe(this);
            Kv::SessionEventSource::get().unsubscribe(this, true);
        }
        void environmentDeactivate(Kv::EnvironmentStateEvent*) override
        {
            if (!std::exchange(closed, true))
                Kr::DocumentMgr::get().closeDocument(document);
        }
        void sessionEndForAsset(Kv::AssetSessionEvent* event) override
        {
            ended = ended || event->assetSession() == watched;
        }
        void sessionDeactivateForAsset(Kv::AssetSessionEvent* event) override
        {
            toldInactiveAfterEnd += ended && event->assetSession() == watched ? 1 : 0;
        }
        Kr::Document* document;
        const Kv::AssetSession* watched;
        bool closed = false;
        bool ended = false;
        int toldInactiveAfterEnd = 0;
    } closer(first, leaving);

    EXPECT_TRUE(primary()->currentAssetSession(sessionOf(second)));

    EXPECT_TRUE(closer.closed);
    EXPECT_TRUE(closer.ended);
    EXPECT_EQ(closer.toldInactiveAfterEnd, 0) << "an ended session is not told that it is no longer active";
    EXPECT_TRUE(sessionOf(second)->isActive());
    expectSound();
}

namespace {

/// A listener of the step before of the coming of SECOND's document, once: it switches the window to
/// THIRD's design, closes the window, closes THIRD's document where CLOSES_THE_DESIGN, and then asks
/// THEN of the window it closed, which still lives as the switch's call is open. Of a design that
/// stands, it notes whether the close left it active.
struct ClosesTheWindowAndTheDesignItShows final : Kr::DocumentEventSite {
    ClosesTheWindowAndTheDesignItShows() { Kr::DocumentEventSource::get().subscribe(this); }
    ~ClosesTheWindowAndTheDesignItShows() override { Kr::DocumentEventSource::get().unsubscribe(this); }
    void documentPreActivate(Kr::DocumentEvent* event) override
    {
        if (event->document() != second || !std::exchange(armed, false))
            return;
        Kv::SessionMgr* window = Kv::SessionMgr::get(0, true);
        shown = window->currentAssetSession(Kv::SessionMgr::assetSession(third->assets().front().get()));
        Kv::SessionMgr::remove(0);
        closed = !closesTheDesign || Kr::DocumentMgr::get().closeDocument(third);
        if (!closesTheDesign)
            standsActive = Kv::SessionMgr::assetSession(third->assets().front().get())->isActive();
        if (then)
            then(window);
    }
    Kr::Document* second = nullptr;
    Kr::Document* third = nullptr;
    std::function<void(Kv::SessionMgr*)> then;
    bool armed = true;
    bool shown = false;
    bool closed = false;
    bool closesTheDesign = true;
    bool standsActive = false;
};

/// Counts the activations and deactivations of designs told while it stands.
struct TellsOfDesignsShownOrLeft final : Kv::SessionEventSite {
    TellsOfDesignsShownOrLeft() { Kv::SessionEventSource::get().subscribe(this, true); }
    ~TellsOfDesignsShownOrLeft() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
    void sessionActivateForAsset(Kv::AssetSessionEvent*) override { ++told; }
    void sessionDeactivateForAsset(Kv::AssetSessionEvent*) override { ++told; }
    int told = 0;
};

} // namespace

// A listener of the coming of the next session's document switches the window to a third design,
// closes the window, and then closes the third design's document. The switch stops there and reads
// nothing of the design that the closed window still names, which went with its document.
TEST_F(ListenersThatCloseTest, ASwitchStoppedByAWindowClosedReadsNothingOfTheDesignThatWindowNamedLast)
{
    Kr::Document* first = open(L"First");
    Kr::Document* second = open(L"Second");
    Kr::Document* third = open(L"Third");
    activate(first);
    ClosesTheWindowAndTheDesignItShows closer;
    closer.second = second;
    closer.third = third;

    EXPECT_FALSE(primary()->currentAssetSession(sessionOf(second))) << "the switch stopped";

    ASSERT_TRUE(!closer.armed && closer.shown && closer.closed) << "the road was reached";
    EXPECT_FALSE(Kv::SessionMgr::documentSession(first)->isActive());
    EXPECT_FALSE(Kv::SessionMgr::documentSession(second)->isActive()) << "no closed window shows the next document";
    expectSound();
}

// The same listener then asks the window it closed what it shows, to switch to the first design, or
// to leave what it shows, inside the call that told it, the third design closed or standing. The
// closed window names no session that went since, in its history neither, and switches nothing: it
// answers that it did not switch, the first design stays as the switch left it, and a third design
// that stands as the close left it, with nothing told of it.
TEST_F(ListenersThatCloseTest, AWindowClosedByAListenerNamesNoSessionThatWentSinceAndSwitchesNothing)
{
    const auto switches = [](Kv::SessionMgr* window, Kv::AssetSession* first) {
        EXPECT_FALSE(window->currentAssetSession(first)) << "a window that went switched";
    };
    const auto leaves = [](Kv::SessionMgr* window, Kv::AssetSession*) { window->deactivate(); };
    const struct {
        const char* name;
        bool closesTheDesign;
        std::function<void(Kv::SessionMgr*, Kv::AssetSession*)> ask;
    } cases[] = {
        {"asks what it shows", true,
         [](Kv::SessionMgr* window, Kv::AssetSession*) {
             EXPECT_EQ(window->currentAssetSession(), nullptr);
             EXPECT_EQ(window->activeAssetSession(), nullptr);
             EXPECT_EQ(window->currentDocumentSession(), nullptr);
             EXPECT_EQ(window->activeDocumentSession(), nullptr);
             EXPECT_EQ(window->activeWorkspaceName(), L"");
             for (Kv::AssetSession* named : window->sessions())
                 EXPECT_TRUE(Kv::SessionMgr::assetSessionExists(named)) << "its history names one that went";
             Kv::AssetSession* open = window->getOpenAssetSession();
             EXPECT_TRUE(!open || Kv::SessionMgr::assetSessionExists(open));
             std::vector<Kv::AssetSession*> history{nullptr};
             window->sessionHistoryForDocument(nullptr, history);
             EXPECT_TRUE(history.empty());
         }},
        {"asks it to switch", true, switches},
        {"asks it to leave what it shows", true, leaves},
        {"asks it to switch, the design it shows standing", false, switches},
        {"asks it to leave what it shows, the design it shows standing", false, leaves},
    };
    for (const auto& [name, closesTheDesign, ask] : cases) {
        SCOPED_TRACE(name);
        Kr::Document* first = open(L"First");
        Kr::Document* second = open(L"Second");
        Kr::Document* third = open(L"Third");
        Kv::AssetSession* firstSession = activate(first);
        ClosesTheWindowAndTheDesignItShows closer;
        closer.second = second;
        closer.third = third;
        closer.closesTheDesign = closesTheDesign;
        std::optional<TellsOfDesignsShownOrLeft> asked;
        closer.then = [&ask, &asked, firstSession](Kv::SessionMgr* window) {
            asked.emplace();
            ask(window, firstSession);
        };

        EXPECT_FALSE(primary()->currentAssetSession(sessionOf(second))) << "the switch stopped";

        ASSERT_TRUE(!closer.armed && closer.shown && closer.closed) << "the road was reached";
        EXPECT_FALSE(firstSession->isActive());
        EXPECT_FALSE(Kv::SessionMgr::documentSession(first)->isActive());
        EXPECT_FALSE(Kv::SessionMgr::documentSession(second)->isActive());
        if (!closesTheDesign) {
            EXPECT_EQ(sessionOf(third)->isActive(), closer.standsActive) << "the closed window left it";
            EXPECT_EQ(asked->told, 0) << "a design was told it was shown or left";
        }
        asked.reset();
        expectSound();
        Kr::DocumentMgr::get().closeAll();
        Kv::SessionMgr::remove(0);
    }
}

// A window closed while it shows a design leaves that design's document; a listener of that leaving
// closes the document, which destroys the design the window names, and asks the window what it
// shows. Closed by the registry or deleted by its holder with none of its calls open, the window
// names no design that went.
TEST_F(ListenersThatCloseTest, AWindowClosedOutsideItsCallsNamesNoDesignClosedAsItLeavesIt)
{
    const struct {
        const char* name;
        std::function<void(Kv::SessionMgr*)> close;
    } cases[] = {
        {"removed by the registry", [](Kv::SessionMgr*) { Kv::SessionMgr::remove(0); }},
        {"deleted by its holder", [](Kv::SessionMgr* window) { delete window; }},
    };
    for (const auto& [name, close] : cases) {
        SCOPED_TRACE(name);
        Kr::Document* first = open(L"First");
        activate(first);
        struct Listener final : Kr::DocumentEventSite {
            Listener() { Kr::DocumentEventSource::get().subscribe(this); }
            ~Listener() override { Kr::DocumentEventSource::get().unsubscribe(this); }
            void documentPreDeactivate(Kr::DocumentEvent* event) override
            {
                if (event->document() != first || !std::exchange(armed, false))
                    return;
                closing = window->destroyed();
                closed = Kr::DocumentMgr::get().closeDocument(first);
                named = window->currentAssetSession();
                document = window->currentDocumentSession();
            }
            Kr::Document* first = nullptr;
            Kv::SessionMgr* window = nullptr;
            bool armed = true, closing = false, closed = false;
            Kv::AssetSession* named = nullptr;
            Kv::DocumentSession* document = nullptr;
        } listener;
        listener.first = first;
        listener.window = primary();

        close(listener.window);

        ASSERT_TRUE(!listener.armed && listener.closing && listener.closed) << "the road was reached";
        EXPECT_EQ(listener.named, nullptr) << "the window names a design that went";
        EXPECT_EQ(listener.document, nullptr);
        expectSound();
        Kr::DocumentMgr::get().closeAll();
        Kv::SessionMgr::remove(0);
    }
}

namespace {

/// A companion of a window, which hands the window, as it is told the window's goodbye or as the
/// window lets go of it, to the work that `asToldGoodbye` or `asLetGo` holds then, once.
class AsksTheWindowAsItGoes final : public Kv::ScCompanion<Kv::SessionMgr> {
public:
    explicit AsksTheWindowAsItGoes(Kv::SessionMgr* window)
        : Kv::ScCompanion<Kv::SessionMgr>(window)
    {
    }
    ~AsksTheWindowAsItGoes() override
    {
        if (asLetGo)
            std::exchange(asLetGo, {})(getNotifier());
    }

    static inline std::function<void(Kv::SessionMgr*)> asToldGoodbye;
    static inline std::function<void(Kv::SessionMgr*)> asLetGo;

private:
    void onNotifierDestroyed() override
    {
        if (asToldGoodbye)
            std::exchange(asToldGoodbye, {})(getNotifier());
    }
};

} // namespace

// A window closed while it shows a design tells its companions its goodbye where a call of its own is
// open, and lets them go as it is freed. A companion told that goodbye, or let go, closes the design's
// document and asks the window what it shows. Removed by the registry, or deleted by its holder inside
// a call of its own or outside its calls, the window names no design that went.
TEST_F(ListenersThatCloseTest, AWindowClosedNamesNoDesignThatItsCompanionsCloseAsItGoes)
{
    KvTest::addCompanionCreatorForThisTest<Kv::SessionMgr>(
        [](Kv::SessionMgr* window) { return Kv::createCompanionOnce<AsksTheWindowAsItGoes>(window); });
    KvTest::restoreAfterThisTest([] {
        AsksTheWindowAsItGoes::asToldGoodbye = {};
        AsksTheWindowAsItGoes::asLetGo = {};
    });
    Kv::SessionMgr::remove(0);
    const struct {
        const char* name;
        std::function<void(Kv::SessionMgr*)>& asks;
        std::function<void(Kv::SessionMgr*)> close;
    } cases[] = {
        {"removed by the registry, asked as told its goodbye", AsksTheWindowAsItGoes::asToldGoodbye,
         [](Kv::SessionMgr*) { Kv::SessionMgr::remove(0); }},
        {"deleted by its holder inside a call of its own, asked as told its goodbye",
         AsksTheWindowAsItGoes::asToldGoodbye,
         [](Kv::SessionMgr* window) {
             const Kv::Lifetime::Call held(*window);
             delete window;
         }},
        {"deleted by its holder outside its calls, asked as let go", AsksTheWindowAsItGoes::asLetGo,
         [](Kv::SessionMgr* window) { delete window; }},
    };
    for (const auto& [name, asks, close] : cases) {
        SCOPED_TRACE(name);
        Kr::Document* first = open(L"First");
        activate(first);
        Kv::SessionMgr* window = primary();
        bool asked = false, closing = false, closed = false;
        Kv::AssetSession* named = nullptr;
        Kv::DocumentSession* document = nullptr;
        std::vector<Kv::AssetSession*> history;
        asks = [&](Kv::SessionMgr* gone) {
            asked = true;
            closing = gone->destroyed();
            closed = Kr::DocumentMgr::get().closeDocument(first);
            named = gone->currentAssetSession();
            document = gone->currentDocumentSession();
            history = gone->sessions();
        };

        close(window);

        ASSERT_TRUE(asked && closing && closed) << "the road was reached";
        EXPECT_EQ(named, nullptr) << "the window names a design that went";
        EXPECT_EQ(document, nullptr);
        EXPECT_TRUE(history.empty()) << "its history names a design that went";
        expectSound();
        Kr::DocumentMgr::get().closeAll();
        Kv::SessionMgr::remove(0);
    }
}

namespace {

/// Counts the post-activations of designs told while it stands.
struct TellsOfPostActivations final : Kv::SessionEventSite {
    TellsOfPostActivations() { Kv::SessionEventSource::get().subscribe(this, true); }
    ~TellsOfPostActivations() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
    void sessionPostActivateForAsset(Kv::AssetSessionEvent*) override { ++told; }
    int told = 0;
};

/// The command framework's answers to the sessions, passed on, with a count of the command managers
/// asked to post-activate their commands.
class CountsCommandsPostActivated final : public FrameworkPassedOn {
public:
    explicit CountsCommandsPostActivated(int& told)
        : m_told(told)
    {
    }
    void postActivate(Kv::CommandMgr* manager) override
    {
        ++m_told;
        FrameworkPassedOn::postActivate(manager);
    }

private:
    int& m_told;
};

} // namespace

// The listener that closed the window, the design it shows standing, asks it to ready that design,
// to tell its activation's end, to take out a design it names, or to suspend or re-enable its
// drawing. The closed window tells nothing, to the design's commands and to the drawing neither,
// keeps its history, what it shows and its drawing as the close left them, and readies no design.
TEST_F(ListenersThatCloseTest, AClosedWindowAskedToReadyPostActivateTakeOutADesignOrDrawTellsAndChangesNothing)
{
    const struct {
        const char* name;
        std::function<void(Kv::SessionMgr*, Kv::AssetSession*)> ask;
    } cases[] = {
        {"asked to ready what it shows", [](Kv::SessionMgr* window, Kv::AssetSession*) { window->preActivate(); }},
        {"asked to post-activate", [](Kv::SessionMgr* window, Kv::AssetSession*) { window->postActivate(nullptr); }},
        {"asked to take out what it shows",
         [](Kv::SessionMgr* window, Kv::AssetSession*) { window->removeAssetSession(window->currentAssetSession()); }},
        {"asked to take out a design of its history",
         [](Kv::SessionMgr* window, Kv::AssetSession* first) { window->removeAssetSession(first); }},
        {"asked to suspend its drawing", [](Kv::SessionMgr* window, Kv::AssetSession*) { window->suspendDrawing(); }},
        {"asked to re-enable its drawing",
         [](Kv::SessionMgr* window, Kv::AssetSession*) { window->reenableDrawing(); }},
    };
    // Each request to a window's drawing is an action made for it.
    std::function<void(Kv::WorkspaceWindowUIAction*)>& drawingAsked =
        KvTest::tellMadeForThisTest<Kv::WorkspaceWindowUIAction>();
    for (const auto& [name, ask] : cases) {
        SCOPED_TRACE(name);
        Kr::Document* first = open(L"First");
        Kr::Document* second = open(L"Second");
        Kr::Document* third = open(L"Third");
        Kv::AssetSession* firstSession = activate(first);
        int removals = 0;
        primary()->assetSessionRemovedNotification()->subscribe(&removals,
                                                                [&removals](Kv::AssetSession*) { ++removals; });
        ClosesTheWindowAndTheDesignItShows closer;
        closer.second = second;
        closer.third = third;
        closer.closesTheDesign = false;
        std::optional<TellsOfPostActivations> posts;
        std::optional<TellsOfDesignsShownOrLeft> asked;
        std::vector<Kv::AssetSession*> historyBefore, historyAfter;
        Kv::AssetSession* shownBefore = nullptr;
        Kv::AssetSession* shownAfter = nullptr;
        int commandsPosted = 0;
        bool drawingRequested = false, suspendedBefore = false, suspendedAfter = false;
        closer.then = [&](Kv::SessionMgr* window) {
            posts.emplace();
            asked.emplace();
            historyBefore = window->sessions();
            shownBefore = window->currentAssetSession();
            suspendedBefore = window->isDrawingSuspended();
            sessionOf(third)->asset()->deferInitialization(false);
            drawingAsked = [&drawingRequested](Kv::WorkspaceWindowUIAction*) { drawingRequested = true; };
            {
                const Kv::HookInstallation<CountsCommandsPostActivated, Kv::SessionCommands> counting(commandsPosted);
                ask(window, firstSession);
            }
            drawingAsked = {};
            historyAfter = window->sessions();
            shownAfter = window->currentAssetSession();
            suspendedAfter = window->isDrawingSuspended();
        };

        EXPECT_FALSE(primary()->currentAssetSession(sessionOf(second))) << "the switch stopped";

        ASSERT_TRUE(!closer.armed && closer.shown && closer.closed) << "the road was reached";
        EXPECT_EQ(posts->told, 0) << "a closed window told a post-activation";
        EXPECT_EQ(commandsPosted, 0) << "a closed window told its design's commands a post-activation";
        EXPECT_FALSE(drawingRequested) << "a closed window asked for its drawing";
        EXPECT_EQ(suspendedBefore, suspendedAfter) << "a closed window changed its drawing";
        EXPECT_EQ(asked->told, 0) << "a design was told it was shown or left";
        EXPECT_EQ(removals, 0) << "a closed window told a removal";
        EXPECT_EQ(historyBefore, historyAfter) << "a closed window changed its history";
        EXPECT_EQ(shownBefore, shownAfter) << "a closed window changed what it shows";
        EXPECT_FALSE(sessionOf(third)->asset()->fullyInitialized()) << "a closed window readied a design";
        EXPECT_EQ(sessionOf(third)->isActive(), closer.standsActive);
        posts.reset();
        asked.reset();
        expectSound();
        Kr::DocumentMgr::get().closeAll();
        Kv::SessionMgr::remove(0);
    }
}

// A window not activated, closed by a listener of its own removal of a design, is asked by that
// listener to name another design it holds. The window that went answers that it did not switch and
// names nothing new.
TEST_F(ListenersThatCloseTest, AClosedWindowNotActivatedNamesNoOtherDesign)
{
    activate(open(L"Here"));
    Kv::SessionMgr::setActiveSessionMgrIndex(1);
    Kr::Document* there = open(L"There");
    Kr::Document* other = open(L"Other");
    Kv::SessionMgr::setActiveSessionMgrIndex(0);
    Kv::SessionMgr* window = Kv::SessionMgr::get(1, false);
    ASSERT_NE(window, nullptr);
    window->deactivate();
    ASSERT_FALSE(window->active()) << "the window is staged not activated";
    Kv::AssetSession* otherSession = sessionOf(other);
    bool answered = true, heard = false;
    Kv::AssetSession* named = nullptr;
    window->assetSessionRemovedNotification()->subscribe(&heard, [&](Kv::AssetSession*) {
        if (std::exchange(heard, true))
            return;
        Kv::SessionMgr::remove(1);
        answered = window->currentAssetSession(otherSession);
        named = window->currentAssetSession();
    });

    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(there));

    ASSERT_TRUE(heard) << "the road was reached";
    EXPECT_FALSE(answered) << "a window that went answered that it switched";
    EXPECT_NE(named, otherSession) << "a window that went named a design";
    expectSound();
}

// A listener told inside a call of the window closes the window and asks it what it shows: of the
// post-activation of the design it shows, of the failure of a design it is asked to show that
// cannot be used (the window activated or not), of a design added to it, or of a document closed.
// The window that went is kept until that call returns: it answers that it went, names no design
// that went, and did not switch.
TEST_F(ListenersThatCloseTest, AWindowClosedByAListenerOfWhatItTellsIsKeptToTheEndOfThatCall)
{
    enum class Asked { PostActivate, ShowActivated, ShowNotActivated, DesignAdded, DocumentClosed };
    struct AsksTheWindowItClosed final : Kv::SessionEventSite, Kr::DocumentEventSite {
        AsksTheWindowItClosed()
        {
            Kv::SessionEventSource::get().subscribe(static_cast<Kv::SessionEventSite*>(this), true);
            Kr::DocumentEventSource::get().subscribe(static_cast<Kr::DocumentEventSite*>(this));
        }
        ~AsksTheWindowItClosed() override
        {
            Kv::SessionEventSource::get().unsubscribe(static_cast<Kv::SessionEventSite*>(this), true);
            Kr::DocumentEventSource::get().unsubscribe(static_cast<Kr::DocumentEventSite*>(this));
        }
        void sessionPostActivateForAsset(Kv::AssetSessionEvent*) override { closeAndAsk(); }
        void documentOpenFailed(Kr::DocumentOpenFailedEvent*) override { closeAndAsk(); }
        void closeAndAsk()
        {
            if (!window || std::exchange(closed, true))
                return;
            Kv::SessionMgr::remove(window->wndIndex());
            wentAsAsked = window->destroyed();
            named = window->currentAssetSession();
        }
        Kv::SessionMgr* window = nullptr;
        bool closed = false;
        bool wentAsAsked = false;
        Kv::AssetSession* named = nullptr;
    };
    for (const auto& [name, asked] :
         {std::pair{"asked to post-activate", Asked::PostActivate},
          std::pair{"asked to show a design that cannot be used", Asked::ShowActivated},
          std::pair{"asked to show a design that cannot be used, not activated", Asked::ShowNotActivated},
          std::pair{"told a design was added", Asked::DesignAdded},
          std::pair{"told a document closed", Asked::DocumentClosed}}) {
        SCOPED_TRACE(name);
        activate(open(L"Shown"));
        Kr::Document* broken = open(L"Broken");
        broken->assets().front()->deferInitialization(true);
        Kv::SessionMgr* window = primary();
        if (asked == Asked::ShowNotActivated)
            window->deactivate();
        AsksTheWindowItClosed listener;
        listener.window = window;
        window->assetSessionAddedNotification()->subscribe(&listener, [&listener, asked](Kv::AssetSession*) {
            if (asked == Asked::DesignAdded)
                listener.closeAndAsk();
        });
        window->documentSessionClosedNotification()->subscribe(&listener, [&listener, asked](Kv::DocumentSession*) {
            if (asked == Asked::DocumentClosed)
                listener.closeAndAsk();
        });

        switch (asked) {
        case Asked::PostActivate: window->postActivate(nullptr); break;
        case Asked::ShowActivated:
        case Asked::ShowNotActivated:
            EXPECT_FALSE(window->currentAssetSession(sessionOf(broken))) << "a design that cannot be used was shown";
            break;
        case Asked::DesignAdded: open(L"Added"); break;
        case Asked::DocumentClosed: EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(broken)); break;
        }

        ASSERT_TRUE(listener.closed) << "the road was reached";
        EXPECT_TRUE(listener.wentAsAsked) << "the window closed does not answer that it went";
        EXPECT_TRUE(!listener.named || Kv::SessionMgr::assetSessionExists(listener.named))
            << "the window closed names a design that went";
        EXPECT_EQ(Kv::SessionMgr::get(0, false), nullptr) << "the window closed is still among the windows";
        listener.window = nullptr;
        expectSound();
        Kr::DocumentMgr::get().closeAll();
        Kv::SessionMgr::remove(0);
    }
}

// A design moved to a window not made yet, whose companion closes the design's document as it is
// told the window was made. The window made names no design that went.
TEST_F(ListenersThatCloseTest, ADesignClosedAsTheWindowItMovesToIsMadeIsNotNamedThere)
{
    // An earlier test may have left the window standing.
    Kv::SessionMgr::remove(2);
    Kr::Document* document = open(L"Moved");
    Kv::AssetSession* session = sessionOf(document);
    bool closed = false;
    KvTest::addCompanionCreatorForThisTest<Kv::SessionMgr>(
        [&closed, document](Kv::SessionMgr* made) -> Kr::StrongRefCreator<Kv::ScCompanionBase> {
            if (made->wndIndex() == 2 && !std::exchange(closed, true)) {
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
            }
            return {};
        });

    session->switchWindow(0, 2);

    ASSERT_TRUE(closed) << "the road was reached";
    Kv::SessionMgr* window = Kv::SessionMgr::get(2, false);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->sessions().empty()) << "the window made names a design that went";
    expectSound();
    Kv::SessionMgr::remove(2);
}

// A design goes to a window not made yet, moved there or opened while it is not made, and a companion
// of that window, told it was made, moves the design on to another window, or on and back (taking it
// out of the other window first, as a caller of a move does); or a listener of the begin of a design
// being opened so moves it, before the opening has shown it in any window. The move made last has the
// last word: the design is named once, by the window its workspace index names, and by no other.
TEST_F(ListenersThatCloseTest, ADesignMovedOnAsItsWindowIsMadeOrAsItBeginsIsNamedOnlyWhereItWentLast)
{
    constexpr int other = 3;
    enum class Goes { Moved, Opened, OpenedAndMovedAsItIsMade, OpenedAndMovedByItsBegin };
    struct Moves {
        Goes goes = Goes::Moved;
        int window = -1;
        Kr::Document* document = nullptr;
        bool andBack = false;
        bool moved = false;
        void moveOn(Kv::AssetSession* session)
        {
            if (std::exchange(moved, true))
                return;
            session->switchWindow(window, other);
            if (andBack) {
                Kv::SessionMgr::get(other, false)->removeAssetSession(session);
                session->switchWindow(other, window);
            }
        }
    } road;
    KvTest::addCompanionCreatorForThisTest<Kv::SessionMgr>(
        [&road](Kv::SessionMgr* made) -> Kr::StrongRefCreator<Kv::ScCompanionBase> {
            if (made->wndIndex() == road.window && (road.goes == Goes::Moved || road.goes == Goes::Opened))
                road.moveOn(sessionOf(road.document));
            return {};
        });
    KvTest::addCompanionCreatorForThisTest<Kv::AssetSession>(
        [&road](Kv::AssetSession* made) -> Kr::StrongRefCreator<Kv::ScCompanionBase> {
            if (road.window >= 0 && road.goes == Goes::OpenedAndMovedAsItIsMade)
                road.moveOn(made);
            return {};
        });
    struct MovesAsItBegins final : Kv::SessionEventSite {
        explicit MovesAsItBegins(Moves& road)
            : road(road)
        {
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~MovesAsItBegins() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override
        {
            if (road.window >= 0 && road.goes == Goes::OpenedAndMovedByItsBegin)
                road.moveOn(event->assetSession());
        }
        Moves& road;
    } movesAsItBegins(road);
    const char* const names[] = {"moved", "opened", "opened and moved as it is made", "opened and moved by its begin"};
    for (const auto& [goes, andBack] :
         {std::pair{Goes::Moved, false}, std::pair{Goes::Moved, true}, std::pair{Goes::Opened, false},
          std::pair{Goes::Opened, true}, std::pair{Goes::OpenedAndMovedAsItIsMade, false},
          std::pair{Goes::OpenedAndMovedAsItIsMade, true}, std::pair{Goes::OpenedAndMovedByItsBegin, false},
          std::pair{Goes::OpenedAndMovedByItsBegin, true}}) {
        SCOPED_TRACE(std::string(names[static_cast<int>(goes)]) + (andBack ? ", on and back" : ", on"));
        const int window = goes == Goes::Moved ? 2 : Kv::SessionMgr::activeSessionMgrIndex();
        Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Moved");
        if (goes == Goes::Moved)
            addDesign(document, L"Design");
        Kv::SessionMgr::remove(window);
        Kv::SessionMgr::remove(other);
        road = {goes, window, document, andBack, false};

        if (goes == Goes::Moved)
            sessionOf(document)->switchWindow(0, window);
        else
            addDesign(document, L"Design");

        ASSERT_TRUE(road.moved) << "the road was reached";
        road.window = -1;
        Kv::AssetSession* session = sessionOf(document);
        const int last = andBack ? window : other;
        EXPECT_EQ(session->workspaceIndex(), last);
        for (const int index : {window, other}) {
            Kv::SessionMgr* named = Kv::SessionMgr::get(index, false);
            ASSERT_NE(named, nullptr);
            EXPECT_EQ(std::count(named->sessions().begin(), named->sessions().end(), session), index == last ? 1 : 0)
                << "window " << index;
        }
        expectSound();
        Kr::DocumentMgr::get().closeAll();
        Kv::SessionMgr::remove(2);
        Kv::SessionMgr::remove(other);
    }
}

// A design opened in the active window, whose companion told it was made, or a listener of its
// begin, brings another window forward before the opening has shown it anywhere. The design stays in
// the window it was opened in: it is named once, by the window its workspace index names.
TEST_F(ListenersThatCloseTest, ADesignWhoseOpeningBringsAnotherWindowForwardIsNamedByTheWindowItOpenedIn)
{
    constexpr int other = 2;
    enum class By { ACompanion, ItsBegin };
    By by = By::ACompanion;
    bool armed = false;
    const auto bringForward = [&armed] {
        if (std::exchange(armed, false))
            Kv::SessionMgr::activate(other);
    };
    KvTest::addCompanionCreatorForThisTest<Kv::AssetSession>(
        [&by, &bringForward](Kv::AssetSession*) -> Kr::StrongRefCreator<Kv::ScCompanionBase> {
            if (by == By::ACompanion)
                bringForward();
            return {};
        });
    struct BringsForwardAsItBegins final : Kv::SessionEventSite {
        explicit BringsForwardAsItBegins(std::function<void()> act)
            : act(std::move(act))
        {
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~BringsForwardAsItBegins() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForAsset(Kv::AssetSessionEvent*) override { act(); }
        std::function<void()> act;
    } listener([&by, &bringForward] {
        if (by == By::ItsBegin)
            bringForward();
    });
    for (const auto& [name, road] :
         {std::pair{"by a companion", By::ACompanion}, std::pair{"by its begin", By::ItsBegin}}) {
        SCOPED_TRACE(name);
        Kv::SessionMgr::remove(other);
        Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Opened");
        by = road;
        armed = true;

        addDesign(document, L"Design");

        ASSERT_FALSE(armed) << "the road was reached";
        ASSERT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), other);
        Kv::AssetSession* session = sessionOf(document);
        EXPECT_EQ(session->workspaceIndex(), 0);
        for (const int index : {0, other}) {
            Kv::SessionMgr* named = Kv::SessionMgr::get(index, false);
            ASSERT_NE(named, nullptr);
            EXPECT_EQ(std::count(named->sessions().begin(), named->sessions().end(), session), index == 0 ? 1 : 0)
                << "window " << index;
        }
        Kv::SessionMgr::activate(0);
        expectSound();
        Kr::DocumentMgr::get().closeAll();
        Kv::SessionMgr::remove(other);
    }
}

// A window removed while it shows a design leaves that design's document; a listener of that leaving
// moves the design to another window, not made yet, or there and back into the index of the window
// being removed (taking it out of the other window first, as a caller of a move does). The design is
// named once, by the window its workspace index names, which is a new one where it came back.
TEST_F(ListenersThatCloseTest, ADesignMovedAsItsWindowIsRemovedIsNamedOnlyWhereItWent)
{
    constexpr int other = 3;
    for (const bool andBack : {false, true}) {
        SCOPED_TRACE(andBack ? "on and back" : "on");
        Kv::SessionMgr::remove(other);
        Kr::Document* document = open(L"Moved");
        Kv::AssetSession* session = activate(document);
        struct Mover final : Kr::DocumentEventSite {
            Mover() { Kr::DocumentEventSource::get().subscribe(this); }
            ~Mover() override { Kr::DocumentEventSource::get().unsubscribe(this); }
            void documentPreDeactivate(Kr::DocumentEvent*) override
            {
                if (!std::exchange(armed, false))
                    return;
                session->switchWindow(0, other);
                if (andBack) {
                    Kv::SessionMgr::get(other, false)->removeAssetSession(session);
                    session->switchWindow(other, 0);
                }
            }
            Kv::AssetSession* session = nullptr;
            bool andBack = false;
            bool armed = true;
        } mover;
        mover.session = session;
        mover.andBack = andBack;

        Kv::SessionMgr::remove(0);

        ASSERT_FALSE(mover.armed) << "the road was reached";
        const int last = andBack ? 0 : other;
        EXPECT_EQ(session->workspaceIndex(), last);
        for (const int index : {0, other}) {
            Kv::SessionMgr* named = Kv::SessionMgr::get(index, false);
            ASSERT_EQ(named != nullptr, index == other || andBack) << "window " << index;
            if (!named)
                continue;
            EXPECT_EQ(std::count(named->sessions().begin(), named->sessions().end(), session), index == last ? 1 : 0)
                << "window " << index;
        }
        expectSound();
        Kr::DocumentMgr::get().closeAll();
        Kv::SessionMgr::remove(0);
        Kv::SessionMgr::remove(other);
    }
}

// A listener asked whether a document may close destroys the document's session, and a later one
// asks that session. The session is kept until the question returns: the later listener reads it
// gone, not freed, and the document closes. The registry's notices of the session that went come
// once each, as it goes, and none as the document then closes: its end, and the window's notice that
// it closed, whose listener reads it gone too.
TEST_F(ListenersThatCloseTest, ADocumentSessionDestroyedAsItsCloseIsAskedIsKeptToTheEndOfTheQuestion)
{
    Kr::Document* document = open(L"Asked");
    Kv::DocumentSession* session = Kv::SessionMgr::documentSession(document);
    ASSERT_NE(session, nullptr);
    struct Ends final : Kv::SessionEventSite {
        Ends() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Ends() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionEndForDocument(Kv::DocumentSessionEvent* event) override
        {
            if (event->documentSession() == of)
                ++count;
        }
        const Kv::DocumentSession* of = nullptr;
        int count = 0;
    } ends;
    ends.of = session;
    bool destroyed = false, wentAsAsked = false, wentAsClosed = false;
    int first = 0, later = 0, closedNotices = 0;
    session->closeVetoNotification()->subscribe(&first, [&destroyed, session](bool&) {
        if (!std::exchange(destroyed, true))
            session->destroy();
    });
    session->closeVetoNotification()->subscribe(&later,
                                                [&wentAsAsked, session](bool&) { wentAsAsked = session->destroyed(); });
    const auto& closedNotice = primary()->documentSessionClosedNotification();
    closedNotice->subscribe(&closedNotices, [&](Kv::DocumentSession* closed) {
        if (closed == session) {
            ++closedNotices;
            wentAsClosed = session->destroyed();
        }
    });

    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));

    closedNotice->unsubscribe(&closedNotices);
    ASSERT_TRUE(destroyed) << "the road was reached";
    EXPECT_TRUE(wentAsAsked) << "the session destroyed is not told as gone";
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(closedNotices, 1);
    EXPECT_TRUE(wentAsClosed) << "the session destroyed is announced closed as it stands";
    expectSound();
}

// A design's own notices told at a client's call (its alerts switched, the environment named to the
// user interface) reach a listener that destroys the design's session and a later one that asks it.
// The session is kept until the notice returns: the later listener reads it gone, not freed.
TEST_F(ListenersThatCloseTest, ADesignDestroyedAsItsOwnNoticeIsToldIsKeptToTheEndOfTheNotice)
{
    KvTest::Workspace workspace(L"NamedToTheInterface");
    struct Case {
        const char* name;
        std::function<void(Kv::AssetSession*, const std::function<void()>&, const std::function<void()>&)> road;
    };
    const Case cases[] = {
        {"alerts switched",
         [](Kv::AssetSession* session, const std::function<void()>& first, const std::function<void()>& later) {
             int firstKey = 0, laterKey = 0;
             const auto notice = session->alertsNotification();
             notice->subscribe(&firstKey, [first](bool) { first(); });
             notice->subscribe(&laterKey, [later](bool) { later(); });
             session->enableAlerts(true);
             notice->unsubscribe(&firstKey);
             notice->unsubscribe(&laterKey);
         }},
        {"environment named",
         [&workspace](Kv::AssetSession* session, const std::function<void()>& first,
                      const std::function<void()>& later) {
             int firstKey = 0, laterKey = 0;
             const auto notice = session->environmentIdNotification();
             notice->subscribe(&firstKey, [first](const std::wstring&) { first(); });
             notice->subscribe(&laterKey, [later](const std::wstring&) { later(); });
             session->setEnvironmentOnAssetVM(&workspace);
             notice->unsubscribe(&firstKey);
             notice->unsubscribe(&laterKey);
         }},
    };
    for (const Case& road : cases) {
        SCOPED_TRACE(road.name);
        Kr::Document* document = open(L"Told");
        Kv::AssetSession* session = activate(document);
        bool destroyed = false, wentAsTold = false;
        road.road(
            session,
            [&destroyed, session] {
                if (!std::exchange(destroyed, true))
                    session->destroy();
            },
            [&wentAsTold, session] { wentAsTold = session->destroyed(); });

        ASSERT_TRUE(destroyed) << "the road was reached";
        EXPECT_TRUE(wentAsTold) << "the session destroyed is not told as gone";
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        expectSound();
    }
}

// A listener of a session's activation, of its post-activation or of its leaving, closes its
// document: the listeners after it, told of the end before their turn comes, hear that the session
// came where they heard it come before, and never that it came, was post-activated or went once it
// ended, as for a close of the session shown.
TEST_F(ListenersThatCloseTest, ASessionClosedAsItComesOrGoesIsToldToTheLaterListenersAsEndedOnly)
{
    enum class Told { Activation, PostActivation, Leaving, End };
    struct Heard final : Kv::SessionEventSite {
        explicit Heard(Told closesIn)
            : closesIn(closesIn)
        {
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~Heard() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void hear(Kv::AssetSessionEvent* event, Told road, const char* line)
        {
            if (event->assetSession() != watched)
                return;
            lines.emplace_back(line);
            if (road == closesIn && !std::exchange(closed, true))
                Kr::DocumentMgr::get().closeDocument(document);
        }
        void sessionActivateForAsset(Kv::AssetSessionEvent* event) override { hear(event, Told::Activation, "came"); }
        void sessionPostActivateForAsset(Kv::AssetSessionEvent* event) override
        {
            hear(event, Told::PostActivation, "post");
        }
        void sessionDeactivateForAsset(Kv::AssetSessionEvent* event) override { hear(event, Told::Leaving, "went"); }
        void sessionEndForAsset(Kv::AssetSessionEvent* event) override { hear(event, Told::End, "ended"); }
        Told closesIn;
        bool closed = false;
        Kr::Document* document = nullptr;
        const Kv::AssetSession* watched = nullptr;
        std::vector<std::string> lines;
    };
    using Lines = std::vector<std::string>;
    for (const auto& [name, road, closes, later] :
         {std::tuple{"as it comes", Told::Activation, Lines{"came", "ended"}, Lines{"ended"}},
          std::tuple{"as it is post-activated", Told::PostActivation, Lines{"came", "post", "ended"},
                     Lines{"came", "ended"}},
          std::tuple{"as it goes", Told::Leaving, Lines{"came", "went", "ended"}, Lines{"came", "ended"}}}) {
        SCOPED_TRACE(name);
        Kr::Document* first = open(L"Shown");
        Kr::Document* second = open(L"Closed");
        activate(first);
        Heard closer(road);
        Heard afterIt(Told::End);
        afterIt.closed = true;
        for (Heard* each : {&closer, &afterIt}) {
            each->document = second;
            each->watched = sessionOf(second);
        }
        primary()->currentAssetSession(sessionOf(second));
        if (road == Told::PostActivation)
            primary()->postActivate(nullptr);
        if (road == Told::Leaving)
            primary()->currentAssetSession(sessionOf(first));

        ASSERT_TRUE(closer.closed) << "the road was reached";
        EXPECT_EQ(closer.lines, closes);
        EXPECT_EQ(afterIt.lines, later);
        expectSound();
        Kr::DocumentMgr::get().closeAll();
    }
}
