// Bringing another window forward cancels the command running in the window left, leaves its
// environment and suspends its commands; the window come to resumes and activates its own commands
// and enters its environment. A listener of any of these steps may close either window or the
// document it shows: the host comes to the next window all the same, going on only with what is
// left.

#include "Support/HostFixture.h"

#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Info/Info.h"
#include "Common/Workspace/WorkspaceUIActions.h"
#include "Sessions/AssetSession.h"
#include "Sessions/Environments/EnvironmentDefinitionFacade.h"
#include "Sessions/Environments/EnvironmentEvents.h"
#include "Sessions/Environments/EnvironmentState.h"
#include "Sessions/Session.h"
#include "Sessions/SessionMgr.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/Workspace.h"

#include "Foundation/AppLog.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using KvTest::HostTest;

namespace {

/// Where the listener acts, on the side left or on the side come to.
enum class Road { End, LeaveEnvironment, Suspend, Resume, Activated, EnterEnvironment };
/// What it closes: the window of its side, the document shown there, or both, the window first.
enum class Closes { Window, Document, Both };

const char* nameOf(Road road)
{
    constexpr const char* names[] = {"End", "LeaveEnvironment", "Suspend", "Resume", "Activated", "EnterEnvironment"};
    return names[static_cast<int>(road)];
}

bool onTheSideLeft(Road road)
{
    return road == Road::End || road == Road::LeaveEnvironment || road == Road::Suspend;
}

/// Closes once, on the first event of its road.
class SwitchListener final : public Kv::CommandEventSite, public Kv::EnvironmentEventSite {
public:
    SwitchListener(Road road, std::function<void()> close)
        : m_road(road)
        , m_close(std::move(close))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
        Kv::EnvironmentEventSource::get().subscribe(this);
    }
    ~SwitchListener() override
    {
        Kv::EnvironmentEventSource::get().unsubscribe(this);
        Kv::CommandEventSource::get().unsubscribe(this);
    }

    bool acted = false;
    /// Environments entered after it acted.
    int enteredAfter = 0;

private:
    void commandEnd(Kv::CommandEndEvent* event) override
    {
        if (event->command() && event->command()->commandDefinition()->id() == L"HeldCommand")
            hear(Road::End);
    }
    void commandSuspend(Kv::CommandSuspendEvent*) override { hear(Road::Suspend); }
    void commandResume(Kv::CommandResumeEvent*) override { hear(Road::Resume); }
    void commandManagerActivated(Kv::CommandManagerEvent*) override { hear(Road::Activated); }
    void environmentDeactivate(Kv::EnvironmentStateEvent*) override { hear(Road::LeaveEnvironment); }
    void environmentActivate(Kv::EnvironmentStateEvent*) override
    {
        if (acted)
            ++enteredAfter;
        hear(Road::EnterEnvironment);
    }

    void hear(Road road)
    {
        if (road == m_road && !std::exchange(acted, true))
            m_close();
    }

    Road m_road;
    std::function<void()> m_close;
};

/// Opens a design in each of windows 2, 1 and 0, in that order, each entering WORKSPACE: window 0
/// ends as the active one. DOCUMENTS and SESSIONS are those of windows 2, 1 and 0.
void openADesignInEachWindow(KvHost::Host& host, Kv::EnvironmentDefinition& workspace,
                             std::vector<Kr::Document*>& documents, std::vector<Kv::AssetSession*>& sessions)
{
    for (const int window : {2, 1, 0}) {
        host.switchWindow(window);
        documents.push_back(host.openDocument(L"Window " + std::to_wstring(window)));
        ASSERT_NE(documents.back(), nullptr);
        sessions.push_back(host.activeSession());
        host.activeSession()->activateEnvironment(&workspace);
    }
}

/// Opens a design in each window (`openADesignInEachWindow`), then a second one, NAME, in window 2,
/// entering WORKSPACE, which ends DOCUMENTS; SECOND is its session. Window 0 ends as the active one.
void openASecondDesignInWindow2(KvHost::Host& host, Kv::EnvironmentDefinition& workspace, const std::wstring& name,
                                std::vector<Kr::Document*>& documents, std::vector<Kv::AssetSession*>& sessions,
                                Kv::AssetSession*& second)
{
    ASSERT_NO_FATAL_FAILURE(openADesignInEachWindow(host, workspace, documents, sessions));
    host.switchWindow(2);
    documents.push_back(host.openDocument(name));
    ASSERT_NE(documents.back(), nullptr);
    second = host.activeSession();
    second->activateEnvironment(&workspace);
    host.switchWindow(0);
}

/// A listener's work: arms ARMED, makes DESIGN current, noting in MADE whether it was, and then
/// brings window THEN forward, when there is one.
std::function<void()> armAndMakeCurrent(KvHost::Host& host, bool& armed, bool& made, Kr::Document* design,
                                        std::optional<int> then)
{
    return [&host, &armed, &made, design, then] {
        armed = true;
        made = host.setCurrent(design);
        if (then)
            Kv::SessionMgr::activate(*then);
    };
}

/// Closes those of DOCUMENTS still open, and brings window 0 forward again.
void closeTheDesigns(KvHost::Host& host, const std::vector<Kr::Document*>& documents)
{
    for (Kr::Document* document : documents)
        if (Kr::DocumentMgr::get().isValid(document))
            host.closeDocument(document);
    host.switchWindow(0);
}

/// A second design of window 2, made current by a listener of the switch to window 1 while window
/// 2 shows its first: it waits for its window to come forward, and is left as it is shown there.
/// ACT runs once, with the waiting design, as that design is left.
class AWaitingDesign final : public Kv::EnvironmentEventSite {
public:
    explicit AWaitingDesign(std::function<void(Kr::Document*)> act)
        : m_act(std::move(act))
    {
        Kv::EnvironmentEventSource::get().subscribe(this);
    }
    ~AWaitingDesign() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }

    /// Opens a design in each window (`openADesignInEachWindow`), then the waiting one, which ends
    /// DOCUMENTS and SESSIONS, with window 0 the active one.
    void open(KvHost::Host& host, Kv::EnvironmentDefinition& workspace, std::vector<Kr::Document*>& documents,
              std::vector<Kv::AssetSession*>& sessions)
    {
        ASSERT_NO_FATAL_FAILURE(openADesignInEachWindow(host, workspace, documents, sessions));
        host.switchWindow(2);
        m_design = host.openDocument(L"Waiting");
        ASSERT_NE(m_design, nullptr);
        m_session = host.activeSession();
        m_session->activateEnvironment(&workspace);
        documents.push_back(m_design);
        sessions.push_back(m_session);
        ASSERT_TRUE(host.setCurrent(documents[0]));
        host.switchWindow(0);
    }
    /// Brings window 1 forward; a listener of its resumption makes the waiting design current.
    /// Answers whether it was made so.
    bool madeCurrentAsWindow1Comes(KvHost::Host& host)
    {
        bool made = true;
        SwitchListener listener(Road::Resume, [this, &host, &made] {
            m_armed = true;
            made = host.setCurrent(m_design);
        });
        host.switchWindow(1);
        EXPECT_TRUE(listener.acted) << "the road was reached";
        return made;
    }

    bool acted = false;

private:
    void environmentDeactivate(Kv::EnvironmentStateEvent* event) override
    {
        if (m_armed && event->state()->assetSession() == m_session) {
            m_armed = false;
            acted = true;
            m_act(m_design);
        }
    }

    std::function<void(Kr::Document*)> m_act;
    Kr::Document* m_design = nullptr;
    Kv::AssetSession* m_session = nullptr;
    bool m_armed = false;
};

/// Expects the design shown in window RUNNING, alone of the three windows, to run its commands and
/// to stand in its environment.
void expectOnlyWindowRunning(int running)
{
    for (const int window : {0, 1, 2}) {
        SCOPED_TRACE("window " + std::to_string(window));
        Kv::AssetSession* shown = Kv::SessionMgr::get(window, false)->currentAssetSession();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->commandManager()->isActive(), window == running);
        EXPECT_EQ(shown->activeEnvironmentState()->isActive(), window == running);
    }
}

/// Brings window 1 forward with a listener of ROAD that makes DESIGN current, answering in MADE
/// whether it was, and then throws where THROWS: the throw comes out of the switch.
void switchToWindow1WithAListenerThatShows(KvHost::Host& host, Road road, Kr::Document* design, bool throws, bool& made)
{
    SwitchListener listener(road, [&host, &made, design, throws] {
        made = host.setCurrent(design);
        if (throws)
            throw std::runtime_error("the listener failed");
    });
    if (throws)
        EXPECT_THROW(host.switchWindow(1), std::runtime_error);
    else
        host.switchWindow(1);
    EXPECT_TRUE(listener.acted) << "the road was reached";
}

} // namespace

TEST_F(HostTest, AListenerOfAWindowSwitchMayCloseEitherWindowOrTheDocumentItShows)
{
    KvTest::Workspace workspace(L"SwitchedEnvironment");
    for (const Road road :
         {Road::End, Road::LeaveEnvironment, Road::Suspend, Road::Resume, Road::Activated, Road::EnterEnvironment})
        for (const Closes closes : {Closes::Window, Closes::Document, Closes::Both}) {
            SCOPED_TRACE(std::string(nameOf(road))
                         + (closes == Closes::Window     ? " closes the window"
                            : closes == Closes::Document ? " closes the document"
                                                         : " closes both"));
            host().switchWindow(1);
            Kr::Document* there = host().openDocument(L"There");
            ASSERT_NE(there, nullptr);
            host().activeSession()->activateEnvironment(&workspace);
            host().switchWindow(0);
            Kr::Document* here = host().openDocument(L"Here");
            ASSERT_NE(here, nullptr);
            host().activeSession()->activateEnvironment(&workspace);
            run(L"Commands.Start HeldCommand");
            ASSERT_EQ(activeCommand()->commandDefinition(), held());
            const bool left = onTheSideLeft(road);
            SwitchListener listener(road, [closes, left, here, there] {
                if (closes != Closes::Document)
                    Kv::SessionMgr::remove(left ? 0 : 1);
                if (closes != Closes::Window)
                    Kr::DocumentMgr::get().closeDocument(left ? here : there);
            });

            host().switchWindow(1);

            EXPECT_TRUE(listener.acted) << "the road was reached";
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
            EXPECT_FALSE(Kv::SessionMgr::activeMgrSwitching());
            if (closes != Closes::Window) {
                EXPECT_FALSE(Kr::DocumentMgr::get().isValid(left ? here : there));
                if (road == Road::Resume || road == Road::Activated) {
                    EXPECT_EQ(listener.enteredAfter, 0) << "no environment of the closed document is entered";
                }
            }
            for (Kr::Document* document : {here, there})
                if (Kr::DocumentMgr::get().isValid(document))
                    host().closeDocument(document);
            host().switchWindow(0);
        }
}

// Making a document's session current tells the window's listeners that its active session
// changed; one of them may close the window. The host then tells that the document was not made
// current, and uses nothing of the window that went.
TEST_F(HostTest, AWindowClosedByAListenerOfItsActiveSessionChangeLeavesTheDocumentNotCurrent)
{
    Kr::Document* other = host().openDocument(L"Other");
    ASSERT_NE(other, nullptr);
    int heard = 0;
    Kv::SessionMgr::get(0, false)->activeSessionChangedNotification()->subscribe(&heard, [&heard] {
        if (++heard == 1)
            Kv::SessionMgr::remove(0);
    });

    EXPECT_FALSE(host().setCurrent(design()));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(Kv::SessionMgr::get(0, false), nullptr);
}

// Making current a document that another window shows brings that window forward first. A listener
// of that switch may close the document: the host then tells that it was not made current, and
// uses nothing of its session.
TEST_F(HostTest, ADocumentClosedByAListenerOfTheSwitchToItsWindowIsNotMadeCurrent)
{
    KvTest::Workspace workspace(L"SwitchedEnvironment");
    host().switchWindow(1);
    Kr::Document* there = host().openDocument(L"There");
    ASSERT_NE(there, nullptr);
    host().activeSession()->activateEnvironment(&workspace);
    host().switchWindow(0);
    SwitchListener listener(Road::EnterEnvironment, [there] { Kr::DocumentMgr::get().closeDocument(there); });

    EXPECT_FALSE(host().setCurrent(there));

    EXPECT_TRUE(listener.acted) << "the road was reached";
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(there));
    EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
    EXPECT_EQ(host().activeSession(), nullptr);
    host().switchWindow(0);
}

// A listener of a window switch may bring yet another window forward, or the one just left back.
// Its switch is made once the one under way has finished: each window is left and come to whole, in
// turn, and the window it names ends as the active one, the only one whose environment is entered.
TEST_F(HostTest, AListenerOfAWindowSwitchMaySwitchAgainAndItsSwitchHolds)
{
    KvTest::Workspace workspace(L"SwitchedEnvironment");
    struct Counts final : Kv::CommandEventSite {
        Counts() { Kv::CommandEventSource::get().subscribe(this, true); }
        ~Counts() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandSuspend(Kv::CommandSuspendEvent*) override { ++suspended; }
        void commandResume(Kv::CommandResumeEvent*) override { ++resumed; }
        int suspended = 0;
        int resumed = 0;
    };
    for (const Road road :
         {Road::End, Road::LeaveEnvironment, Road::Suspend, Road::Resume, Road::Activated, Road::EnterEnvironment})
        for (const int to : {2, 0}) {
            SCOPED_TRACE(std::string(nameOf(road)) + (to == 2 ? " switches to a third window" : " switches back"));
            std::vector<Kr::Document*> documents;
            std::vector<Kv::AssetSession*> sessions;
            ASSERT_NO_FATAL_FAILURE(openADesignInEachWindow(host(), workspace, documents, sessions));
            run(L"Commands.Start HeldCommand");
            ASSERT_EQ(activeCommand()->commandDefinition(), held());
            Counts counts;
            SwitchListener listener(road, [to] { Kv::SessionMgr::activate(to); });

            host().switchWindow(1);

            EXPECT_TRUE(listener.acted) << "the road was reached";
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), to) << "the later switch holds";
            EXPECT_FALSE(Kv::SessionMgr::activeMgrSwitching());
            for (const int window : {0, 1, 2}) {
                SCOPED_TRACE("window " + std::to_string(window));
                Kv::AssetSession* shown = Kv::SessionMgr::get(window, false)->currentAssetSession();
                ASSERT_NE(shown, nullptr);
                EXPECT_EQ(shown->activeEnvironmentState()->isActive(), window == to);
            }
            // Window 0 is left and window 1 come to, then window 1 left and the named one come to.
            EXPECT_EQ(counts.suspended, 2);
            EXPECT_EQ(counts.resumed, 2);
            closeTheDesigns(host(), documents);
        }
}

// A listener of a window switch may bring a third window forward and then close it, through the
// registry or by deleting its manager. The switch it asked for names a window that went: it is
// dropped, so no window is made again for it, and the window the switch under way comes to stays
// the active one.
TEST_F(HostTest, AWindowSwitchAskedByAListenerIsDroppedWhenItsWindowCloses)
{
    for (const Road road : {Road::End, Road::Suspend, Road::Resume, Road::EnterEnvironment})
        for (const bool deleted : {false, true}) {
            SCOPED_TRACE(std::string(nameOf(road)) + (deleted ? ", its manager deleted" : ""));
            KvTest::Workspace workspace(L"SwitchedEnvironment");
            std::vector<Kr::Document*> documents;
            std::vector<Kv::AssetSession*> sessions;
            ASSERT_NO_FATAL_FAILURE(openADesignInEachWindow(host(), workspace, documents, sessions));
            run(L"Commands.Start HeldCommand");
            SwitchListener listener(road, [deleted] {
                Kv::SessionMgr::activate(2);
                if (deleted)
                    delete Kv::SessionMgr::get(2, false);
                else
                    Kv::SessionMgr::remove(2);
            });

            host().switchWindow(1);

            EXPECT_TRUE(listener.acted) << "the road was reached";
            EXPECT_EQ(Kv::SessionMgr::get(2, false), nullptr) << "the closed window is not made again";
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
            ASSERT_NE(host().activeSession(), nullptr);
            EXPECT_TRUE(host().activeSession()->activeEnvironmentState()->isActive());
            closeTheDesigns(host(), documents);
        }
}

// A listener of a window switch may make current a design that a third window shows. The switch to
// that window waits for the one under way, and the design is made current in its own window all the
// same: no other window shows its session.
TEST_F(HostTest, ADesignMadeCurrentByAListenerOfAWindowSwitchStaysInItsOwnWindow)
{
    for (const Road road : {Road::End, Road::Suspend, Road::Resume, Road::EnterEnvironment}) {
        SCOPED_TRACE(nameOf(road));
        KvTest::Workspace workspace(L"SwitchedEnvironment");
        std::vector<Kr::Document*> documents;
        std::vector<Kv::AssetSession*> sessions;
        ASSERT_NO_FATAL_FAILURE(openADesignInEachWindow(host(), workspace, documents, sessions));
        run(L"Commands.Start HeldCommand");
        bool made = false;
        SwitchListener listener(road, [this, &made, third = documents[0]] { made = host().setCurrent(third); });

        host().switchWindow(1);

        EXPECT_TRUE(listener.acted) << "the road was reached";
        EXPECT_TRUE(made);
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 2);
        for (const int window : {0, 1, 2}) {
            SCOPED_TRACE("window " + std::to_string(window));
            EXPECT_EQ(Kv::SessionMgr::get(window, false)->currentAssetSession(), sessions[2 - window]);
        }
        EXPECT_EQ(host().activeSession(), sessions[0]);
        closeTheDesigns(host(), documents);
    }
}

// A design that a listener of a window switch makes current is shown in its own window, whose
// switch waits for the one under way, and the user interface is asked to bring a window forward
// once the switches have been made, for the one that ends active alone. A switch that the listener
// asks for afterwards overtakes the one to the design's window: that window is then left as a
// switch leaves a window, its commands suspended and its environment left, and no other window's
// commands run beside those of the active one.
TEST_F(HostTest, ADesignMadeCurrentByAListenerOfAWindowSwitchWaitsForItsWindowToComeForward)
{
    const struct {
        std::optional<int> then;
        int ends;
    } cases[] = {{std::nullopt, 2}, {0, 0}};
    for (const auto& each : cases)
        for (const Road road : {Road::End, Road::LeaveEnvironment, Road::Suspend, Road::Resume, Road::Activated,
                                Road::EnterEnvironment}) {
            SCOPED_TRACE(std::string(nameOf(road)) + (each.then ? " and switches again" : ""));
            KvTest::Workspace workspace(L"SwitchedEnvironment");
            std::vector<Kr::Document*> documents;
            std::vector<Kv::AssetSession*> sessions;
            // Window 2 shows a second design, which the listener's design replaces there.
            Kv::AssetSession* replaced = nullptr;
            ASSERT_NO_FATAL_FAILURE(
                openASecondDesignInWindow2(host(), workspace, L"Replaced", documents, sessions, replaced));
            run(L"Commands.Start HeldCommand");
            std::vector<int> broughtForward;
            const int site = 0;
            Kv::WorkSpaceUIAction::get()->activateNotification()->subscribe(
                &site, [&broughtForward](bool) { broughtForward.push_back(Kv::SessionMgr::activeSessionMgrIndex()); });
            bool made = false;
            SwitchListener listener(road, [this, &made, &each, design = documents[0]] {
                made = host().setCurrent(design);
                if (each.then)
                    Kv::SessionMgr::activate(*each.then);
            });

            host().switchWindow(1);
            Kv::WorkSpaceUIAction::get()->activateNotification()->unsubscribe(&site);

            EXPECT_TRUE(listener.acted) << "the road was reached";
            EXPECT_TRUE(made);
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), each.ends);
            EXPECT_EQ(broughtForward, std::vector<int>{each.ends});
            EXPECT_EQ(Kv::SessionMgr::get(2, false)->currentAssetSession(), sessions[0]);
            EXPECT_TRUE(sessions[0]->isActive());
            EXPECT_FALSE(replaced->isActive());
            EXPECT_FALSE(replaced->commandManager()->isActive());
            expectOnlyWindowRunning(each.ends);
            closeTheDesigns(host(), documents);
        }
}

// A listener of the leaving of a design that waits for its window may show yet another design in
// that window, which is still not the active one: that design is left too, so that only the window
// that ends active runs commands, whichever window that is, and the waiting design, shown there no
// more, was not made current.
TEST_F(HostTest, ADesignShownAsAWaitingDesignIsLeftIsLeftToo)
{
    for (const std::optional<int> then : {std::optional<int>(), std::optional<int>(0)}) {
        SCOPED_TRACE(then ? "and switches again" : "alone");
        const int ends = then ? *then : 2;
        KvTest::Workspace workspace(L"SwitchedEnvironment");
        std::vector<Kr::Document*> documents;
        std::vector<Kv::AssetSession*> sessions;
        Kv::AssetSession* instead = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            openASecondDesignInWindow2(host(), workspace, L"Shown instead", documents, sessions, instead));
        struct ShowsAnotherAsItIsLeft final : Kv::EnvironmentEventSite {
            ShowsAnotherAsItIsLeft() { Kv::EnvironmentEventSource::get().subscribe(this); }
            ~ShowsAnotherAsItIsLeft() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
            void environmentDeactivate(Kv::EnvironmentStateEvent* event) override
            {
                Kv::SessionMgr* window = Kv::SessionMgr::get(2, false);
                if (armed && event->timing() == Kr::Event::After && event->state()->assetSession() == waiting
                    && window->currentAssetSession() == waiting) {
                    armed = false;
                    shown = window->currentAssetSession(instead);
                }
            }
            Kv::AssetSession* waiting = nullptr;
            Kv::AssetSession* instead = nullptr;
            bool armed = false;
            bool shown = false;
        } shower;
        shower.waiting = sessions[0];
        shower.instead = instead;
        bool made = false;
        SwitchListener listener(Road::Resume, armAndMakeCurrent(host(), shower.armed, made, documents[0], then));

        host().switchWindow(1);

        EXPECT_TRUE(listener.acted) << "the road was reached";
        EXPECT_TRUE(shower.shown) << "another design was shown as the waiting one was left";
        EXPECT_FALSE(made) << "the window shows the other design";
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), ends);
        EXPECT_EQ(Kv::SessionMgr::get(2, false)->currentAssetSession(), instead);
        expectOnlyWindowRunning(ends);
        EXPECT_FALSE(sessions[0]->commandManager()->isActive());
        closeTheDesigns(host(), documents);
    }
}

// A listener of the showing of a design that waits for its window may show the design that window
// showed before again, having closed the waiting one or not. The waiting design was then not made
// current, and the design shown again, in a window that is still not the active one, is left as
// the window is: only the window that ends active runs commands, whichever window that is.
TEST_F(HostTest, ADesignShownAgainAsAWaitingDesignIsShownIsLeftToo)
{
    /// Where the listener acts as the waiting design is shown: its commands resumed, its
    /// environment entered, or its session's activation announced.
    enum class Shown { Resume, EnterEnvironment, Session };
    struct ShowsAgainAsItIsShown final : Kv::CommandEventSite, Kv::EnvironmentEventSite, Kv::SessionEventSite {
        ShowsAgainAsItIsShown()
        {
            Kv::CommandEventSource::get().subscribe(this, true);
            Kv::EnvironmentEventSource::get().subscribe(this);
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~ShowsAgainAsItIsShown() override
        {
            Kv::SessionEventSource::get().unsubscribe(this, true);
            Kv::EnvironmentEventSource::get().unsubscribe(this);
            Kv::CommandEventSource::get().unsubscribe(this);
        }
        void commandResume(Kv::CommandResumeEvent* event) override
        {
            if (armed && event->command() && event->command()->commandManager() == waitingCommands)
                hear(Shown::Resume);
        }
        void environmentActivate(Kv::EnvironmentStateEvent* event) override
        {
            if (armed && event->timing() == Kr::Event::After && event->state()->assetSession() == waiting)
                hear(Shown::EnterEnvironment);
        }
        void sessionActivateForAsset(Kv::AssetSessionEvent* event) override
        {
            if (armed && event->assetSession() == waiting)
                hear(Shown::Session);
        }
        void hear(Shown heard)
        {
            if (heard != road)
                return;
            armed = false;
            if (closes)
                Kr::DocumentMgr::get().closeDocument(document);
            shownAgain = Kv::SessionMgr::get(2, false)->currentAssetSession(before);
        }
        Shown road = Shown::Resume;
        bool closes = false;
        Kv::AssetSession* waiting = nullptr;
        const Kv::CommandMgr* waitingCommands = nullptr;
        Kr::Document* document = nullptr;
        Kv::AssetSession* before = nullptr;
        bool armed = false;
        bool shownAgain = false;
    };
    constexpr const char* roads[] = {"its commands resumed", "its environment entered", "its activation"};
    for (const std::optional<int> then : {std::optional<int>(), std::optional<int>(0)})
        for (const Shown road : {Shown::Resume, Shown::EnterEnvironment, Shown::Session})
            for (const bool closes : {false, true}) {
                SCOPED_TRACE(std::string("as ") + roads[static_cast<int>(road)] + (closes ? ", closed," : "")
                             + (then ? " and switches again" : ""));
                const int ends = then ? *then : 2;
                KvTest::Workspace workspace(L"SwitchedEnvironment");
                std::vector<Kr::Document*> documents;
                std::vector<Kv::AssetSession*> sessions;
                // Window 2 shows a second design, which the waiting one replaces there for a moment.
                Kv::AssetSession* before = nullptr;
                ASSERT_NO_FATAL_FAILURE(
                    openASecondDesignInWindow2(host(), workspace, L"Shown before", documents, sessions, before));
                ShowsAgainAsItIsShown shower;
                shower.road = road;
                shower.closes = closes;
                shower.waiting = sessions[0];
                shower.waitingCommands = sessions[0]->commandManager();
                shower.document = documents[0];
                shower.before = before;
                bool made = true;
                SwitchListener listener(Road::Resume,
                                        armAndMakeCurrent(host(), shower.armed, made, documents[0], then));

                host().switchWindow(1);

                EXPECT_TRUE(listener.acted) << "the road was reached";
                EXPECT_TRUE(shower.shownAgain) << "the earlier design was shown again";
                EXPECT_FALSE(made);
                EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), ends);
                EXPECT_EQ(Kv::SessionMgr::get(2, false)->currentAssetSession(), before);
                expectOnlyWindowRunning(ends);
                if (!closes) {
                    EXPECT_FALSE(sessions[0]->isActive());
                    EXPECT_FALSE(sessions[0]->commandManager()->isActive());
                }
                closeTheDesigns(host(), documents);
            }
}

// A listener of a window's leaving may make current another design of that window, and then throw or
// not: the window is still the active one, so no switch waits, and the window shows that design as
// it is left. The design is left with the window, its commands suspended and its environment left,
// and the window come to is the only one whose commands run; a throw comes out of the switch, which
// was made all the same.
TEST_F(HostTest, ADesignMadeCurrentByAListenerOfItsWindowsLeavingIsLeftWithTheWindow)
{
    for (const bool throws : {false, true})
        for (const Road road : {Road::End, Road::LeaveEnvironment, Road::Suspend}) {
            SCOPED_TRACE(std::string(nameOf(road)) + (throws ? ", then throws" : ""));
            KvTest::Workspace workspace(L"SwitchedEnvironment");
            std::vector<Kr::Document*> documents;
            std::vector<Kv::AssetSession*> sessions;
            ASSERT_NO_FATAL_FAILURE(openADesignInEachWindow(host(), workspace, documents, sessions));
            documents.push_back(host().openDocument(L"Replaced"));
            ASSERT_NE(documents.back(), nullptr);
            Kv::AssetSession* replaced = host().activeSession();
            replaced->activateEnvironment(&workspace);
            run(L"Commands.Start HeldCommand");
            bool made = false;
            switchToWindow1WithAListenerThatShows(host(), road, documents[2], throws, made);
            EXPECT_TRUE(made);
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
            EXPECT_EQ(Kv::SessionMgr::get(0, false)->currentAssetSession(), sessions[2]);
            EXPECT_FALSE(replaced->isActive());
            EXPECT_FALSE(replaced->commandManager()->isActive());
            EXPECT_FALSE(replaced->activeEnvironmentState()->isActive());
            expectOnlyWindowRunning(1);
            closeTheDesigns(host(), documents);
        }
}

// A listener of a window's coming may make current another design of that window, and then throw or
// not. That design is then the active one: its showing enters it whole, and the switch comes no
// further to the design it replaced, whose commands stay suspended and whose environment stays left;
// a throw comes out of the switch.
TEST_F(HostTest, ADesignMadeCurrentByAListenerOfItsWindowsComingIsTheOneComeTo)
{
    for (const bool throws : {false, true})
        for (const Road road : {Road::Resume, Road::Activated, Road::EnterEnvironment}) {
            SCOPED_TRACE(std::string(nameOf(road)) + (throws ? ", then throws" : ""));
            KvTest::Workspace workspace(L"SwitchedEnvironment");
            std::vector<Kr::Document*> documents;
            std::vector<Kv::AssetSession*> sessions;
            ASSERT_NO_FATAL_FAILURE(openADesignInEachWindow(host(), workspace, documents, sessions));
            host().switchWindow(1);
            documents.push_back(host().openDocument(L"Replaced"));
            ASSERT_NE(documents.back(), nullptr);
            Kv::AssetSession* replaced = host().activeSession();
            replaced->activateEnvironment(&workspace);
            host().switchWindow(0);
            bool made = false;
            switchToWindow1WithAListenerThatShows(host(), road, documents[1], throws, made);
            EXPECT_TRUE(made);
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
            EXPECT_EQ(Kv::SessionMgr::get(1, false)->currentAssetSession(), sessions[1]);
            EXPECT_FALSE(replaced->isActive());
            EXPECT_FALSE(replaced->commandManager()->isActive());
            EXPECT_FALSE(replaced->activeEnvironmentState()->isActive());
            expectOnlyWindowRunning(1);
            closeTheDesigns(host(), documents);
        }
}

// Listeners that answer every leaving of their window by showing another of its designs would keep
// the window being left for ever. Their showings are session switches, refused in the end as those
// are: the switch comes to its window, and the window left keeps a design it left, whose commands
// do not run.
TEST_F(HostTest, ListenersThatShowAnotherDesignEachTimeTheirWindowIsLeftAreStoppedInTheEnd)
{
    KvTest::Workspace workspace(L"SwitchedEnvironment");
    std::vector<Kr::Document*> documents;
    std::vector<Kv::AssetSession*> sessions;
    ASSERT_NO_FATAL_FAILURE(openADesignInEachWindow(host(), workspace, documents, sessions));
    documents.push_back(host().openDocument(L"Other"));
    ASSERT_NE(documents.back(), nullptr);
    host().activeSession()->activateEnvironment(&workspace);
    // It gives up by itself long after the showings should have stopped, so that a fault shows as
    // a failure here rather than as a run without end.
    constexpr int givesUpAfter = 5000;
    struct PingPong final : Kv::EnvironmentEventSite {
        PingPong() { Kv::EnvironmentEventSource::get().subscribe(this); }
        ~PingPong() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
        void environmentDeactivate(Kv::EnvironmentStateEvent* event) override
        {
            Kv::SessionMgr* window = Kv::SessionMgr::get(0, false);
            Kv::AssetSession* left = event->state()->assetSession();
            if (event->timing() == Kr::Event::After && asked < givesUpAfter && window->currentAssetSession() == left) {
                ++asked;
                window->currentAssetSession(left == designs[0] ? designs[1] : designs[0]);
            }
        }
        Kv::AssetSession* designs[2] = {};
        int asked = 0;
    } pingPong;
    pingPong.designs[0] = sessions[2];
    pingPong.designs[1] = Kv::SessionMgr::assetSession(documents.back()->activeAsset());

    // Only the line of this test is counted.
    Kr::AppLogMgr::get().clear();
    host().switchWindow(1);

    EXPECT_GT(pingPong.asked, 1) << "the road was reached";
    EXPECT_LT(pingPong.asked, givesUpAfter) << "the showings stopped";
    EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
    expectOnlyWindowRunning(1);
    const std::vector<Kr::AppLogMgr::Line> log = Kr::AppLogMgr::get().lines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const Kr::AppLogMgr::Line& line) {
                                return line.text.find(L"Session switches asked by listeners") != std::wstring::npos;
                            }),
              1)
        << "the log says once why the showings stopped";
    pingPong.asked = givesUpAfter;
    closeTheDesigns(host(), documents);
}

// A design made current by a listener of a window switch, whose window is not the active one yet,
// is left as it is shown: a listener of that leaving may close it. It was then not made current.
TEST_F(HostTest, ADesignClosedAsItWaitsForItsWindowIsNotMadeCurrent)
{
    KvTest::Workspace workspace(L"SwitchedEnvironment");
    bool closed = false;
    AWaitingDesign waiting([&closed](Kr::Document* design) { closed = Kr::DocumentMgr::get().closeDocument(design); });
    std::vector<Kr::Document*> documents;
    std::vector<Kv::AssetSession*> sessions;
    ASSERT_NO_FATAL_FAILURE(waiting.open(host(), workspace, documents, sessions));

    EXPECT_FALSE(waiting.madeCurrentAsWindow1Comes(host()));

    EXPECT_TRUE(closed) << "the design was closed as it was left";
    closeTheDesigns(host(), documents);
}

// A listener of a window's leaving may show again the design the window shows: that showing takes
// the design out and brings it in again, resuming its commands and entering its environment. The
// design is left again with its window, and the window come to alone runs its commands.
TEST_F(HostTest, ADesignShownAgainAsItsWindowIsLeftIsLeftAgain)
{
    for (const Road road : {Road::LeaveEnvironment, Road::Suspend}) {
        SCOPED_TRACE(nameOf(road));
        KvTest::Workspace workspace(L"SwitchedEnvironment");
        std::vector<Kr::Document*> documents;
        std::vector<Kv::AssetSession*> sessions;
        ASSERT_NO_FATAL_FAILURE(openADesignInEachWindow(host(), workspace, documents, sessions));
        bool shown = false;
        SwitchListener listener(road, [&shown, design = sessions[2]] {
            shown = Kv::SessionMgr::get(0, false)->currentAssetSession(design);
        });

        host().switchWindow(1);

        EXPECT_TRUE(listener.acted) << "the road was reached";
        EXPECT_TRUE(shown);
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
        EXPECT_EQ(Kv::SessionMgr::get(0, false)->currentAssetSession(), sessions[2]);
        expectOnlyWindowRunning(1);
        closeTheDesigns(host(), documents);
    }
}

// A design made current by a listener of a window switch, whose window is not the active one yet,
// is left as it is shown: a listener of that leaving may close its window. The design is then
// shown nowhere, and was not made current; the switch that waited for the window is dropped.
TEST_F(HostTest, ADesignWhoseWindowClosesAsItWaitsForItIsNotMadeCurrent)
{
    KvTest::Workspace workspace(L"SwitchedEnvironment");
    AWaitingDesign waiting([](Kr::Document*) { Kv::SessionMgr::remove(2); });
    std::vector<Kr::Document*> documents;
    std::vector<Kv::AssetSession*> sessions;
    ASSERT_NO_FATAL_FAILURE(waiting.open(host(), workspace, documents, sessions));

    EXPECT_FALSE(waiting.madeCurrentAsWindow1Comes(host()));

    EXPECT_TRUE(waiting.acted) << "the window was closed as the design was left";
    EXPECT_EQ(Kv::SessionMgr::get(2, false), nullptr);
    EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
    for (Kr::Document* document : documents)
        if (Kr::DocumentMgr::get().isValid(document))
            host().closeDocument(document);
    host().switchWindow(0);
}

// What a listener of a window switch throws passes to whoever asked for the switch; the host
// catches it and goes on. A switch that the listener asked for before it threw went with the one
// it interrupted: a later switch is not followed by it.
TEST_F(HostTest, AWindowSwitchAskedByAListenerThatThrewIsNotMadeByALaterSwitch)
{
    KvTest::Workspace workspace(L"SwitchedEnvironment");
    std::vector<Kr::Document*> documents;
    std::vector<Kv::AssetSession*> sessions;
    ASSERT_NO_FATAL_FAILURE(openADesignInEachWindow(host(), workspace, documents, sessions));
    {
        SwitchListener listener(Road::Activated, [] {
            Kv::SessionMgr::activate(2);
            throw std::runtime_error("a listener's own failure");
        });
        EXPECT_THROW(host().switchWindow(1), std::runtime_error);
        EXPECT_TRUE(listener.acted) << "the road was reached";
    }
    EXPECT_FALSE(Kv::SessionMgr::activeMgrSwitching());

    host().switchWindow(0);

    EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0) << "the later switch holds";
    EXPECT_TRUE(Kv::SessionMgr::get(0, false)->currentAssetSession()->activeEnvironmentState()->isActive());
    EXPECT_FALSE(Kv::SessionMgr::get(2, false)->currentAssetSession()->activeEnvironmentState()->isActive());
    closeTheDesigns(host(), documents);
}

// Listeners that answer every window switch with another, each bringing its own window forward,
// would keep the windows switching for ever. So many switches asked in one end it: the switch
// returns, with the window come to last the active one and the only one whose environment is
// entered.
TEST_F(HostTest, ListenersThatAnswerEveryWindowSwitchWithAnotherAreStoppedInTheEnd)
{
    KvTest::Workspace workspace(L"SwitchedEnvironment");
    std::vector<Kr::Document*> documents;
    std::vector<Kv::AssetSession*> sessions;
    ASSERT_NO_FATAL_FAILURE(openADesignInEachWindow(host(), workspace, documents, sessions));
    // It gives up by itself long after the switches should have stopped, so that a fault shows as
    // a failure here rather than as a run without end.
    constexpr int givesUpAfter = 20000;
    struct PingPong final : Kv::EnvironmentEventSite {
        PingPong() { Kv::EnvironmentEventSource::get().subscribe(this); }
        ~PingPong() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
        void environmentActivate(Kv::EnvironmentStateEvent* event) override
        {
            if (event->timing() == Kr::Event::After && asked < givesUpAfter) {
                ++asked;
                Kv::SessionMgr::activate(Kv::SessionMgr::activeSessionMgrIndex() == 1 ? 2 : 1);
            }
        }
        int asked = 0;
    } pingPong;

    host().switchWindow(1);

    EXPECT_GT(pingPong.asked, 1) << "the road was reached";
    EXPECT_LT(pingPong.asked, givesUpAfter) << "the switches stopped";
    EXPECT_FALSE(Kv::SessionMgr::activeMgrSwitching());
    const int active = Kv::SessionMgr::activeSessionMgrIndex();
    EXPECT_TRUE(active == 1 || active == 2);
    for (const int window : {0, 1, 2}) {
        SCOPED_TRACE("window " + std::to_string(window));
        EXPECT_EQ(Kv::SessionMgr::get(window, false)->currentAssetSession()->activeEnvironmentState()->isActive(),
                  window == active);
    }
    const std::vector<Kr::AppLogMgr::Line> log = Kr::AppLogMgr::get().lines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const Kr::AppLogMgr::Line& line) {
        return line.text.find(L"Window switches asked by listeners") != std::wstring::npos;
    })) << "the log says why the switches stopped";
    pingPong.asked = givesUpAfter;
    closeTheDesigns(host(), documents);
}

// A listener of a window switch throws, on the side left (the busy command's end, the environment
// left, a command suspended) or on the side come to (the commands resumed or activated, the
// environment entered). The throw comes out of the switch, which was made all the same: the window
// asked for is the active one, and its design alone runs its commands and stands in its environment,
// shown entered, its top command the active one, also once the windows are switched on from there.
TEST_F(HostTest, AListenerThatThrowsOutOfAWindowSwitchLeavesTheWindowComeToAloneRunning)
{
    const auto expectTopsActiveIn = [](int running) {
        for (const int window : {0, 1, 2})
            if (const Kv::CommandBase* top =
                    Kv::SessionMgr::get(window, false)->currentAssetSession()->commandManager()->activeCommand()) {
                EXPECT_EQ(top->isActive(), window == running) << "the top command of window " << window;
                EXPECT_EQ(top->isSuspended(), window != running) << "the top command of window " << window;
            }
    };
    for (const Road road :
         {Road::End, Road::LeaveEnvironment, Road::Suspend, Road::Resume, Road::Activated, Road::EnterEnvironment}) {
        SCOPED_TRACE(nameOf(road));
        KvTest::Workspace workspace(L"SwitchedEnvironment");
        std::vector<Kr::Document*> documents;
        std::vector<Kv::AssetSession*> sessions;
        ASSERT_NO_FATAL_FAILURE(openADesignInEachWindow(host(), workspace, documents, sessions));
        run(L"Commands.Start HeldCommand");
        ASSERT_EQ(activeCommand()->commandDefinition(), held());
        {
            SwitchListener listener(road, [] { throw std::runtime_error("the listener failed"); });

            EXPECT_THROW(host().switchWindow(1), std::runtime_error);

            EXPECT_TRUE(listener.acted) << "the road was reached";
        }
        EXPECT_FALSE(Kv::SessionMgr::activeMgrSwitching());
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
        expectOnlyWindowRunning(1);
        expectTopsActiveIn(1);
        EXPECT_TRUE(workspace.facade()->isActive()) << "the environment come to is shown entered";
        for (const int next : {2, 0, 1}) {
            host().switchWindow(next);
            SCOPED_TRACE("switched to window " + std::to_string(next));
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), next);
            expectOnlyWindowRunning(next);
            expectTopsActiveIn(next);
            EXPECT_TRUE(workspace.facade()->isActive()) << "the environment come to is shown entered";
        }
        closeTheDesigns(host(), documents);
    }
}

// A listener of the post-activation of the command that waits on the design of the window come to
// (run there while another window was active) throws, the last step of the switch, alone or after a
// listener of an earlier step of the window's coming threw. The first throw comes out of the switch, which was made all
// the same: the window asked for is the active one, and its design alone runs its commands.
TEST_F(HostTest, AThrowOutOfTheCommandsPostActivationAsTheirWindowComesLetsAnEarlierThrowGoOn)
{
    for (const std::optional<Road> earlier :
         {std::optional<Road>{}, std::optional<Road>{Road::Activated}, std::optional<Road>{Road::EnterEnvironment}}) {
        SCOPED_TRACE(earlier ? std::string("after ") + nameOf(*earlier) : std::string("alone"));
        KvTest::Workspace workspace(L"SwitchedEnvironment");
        std::vector<Kr::Document*> documents;
        std::vector<Kv::AssetSession*> sessions;
        ASSERT_NO_FATAL_FAILURE(openADesignInEachWindow(host(), workspace, documents, sessions));
        Kv::CommandMgr* waiting = sessions[1]->commandManager();
        Kv::CommandContext context(Kv::CommandContext::eNoAccessPoint);
        context.assetSession(sessions[1]);
        ASSERT_TRUE(waiting->executeCommand(held(), context).isOk());
        Kv::CommandBase* comingBack = waiting->activeCommand();
        ASSERT_NE(comingBack, nullptr);
        ASSERT_EQ(comingBack->commandDefinition(), held());
        int key = 0;
        bool postActivated = false;
        comingBack->postActivationNotification()->subscribe(&key, [&postActivated](bool) {
            if (!std::exchange(postActivated, true))
                throw std::runtime_error("the post-activation failed");
        });
        std::string thrown;
        {
            std::optional<SwitchListener> listener;
            if (earlier)
                listener.emplace(*earlier, [] { throw std::runtime_error("the earlier listener failed"); });
            try {
                host().switchWindow(1);
            } catch (const std::runtime_error& error) {
                thrown = error.what();
            }
            EXPECT_TRUE(!listener || listener->acted) << "the road was reached";
        }
        comingBack->postActivationNotification()->unsubscribe(&key);
        EXPECT_TRUE(postActivated) << "the post-activation was not told";
        EXPECT_EQ(thrown, earlier ? "the earlier listener failed" : "the post-activation failed")
            << "the first throw goes on";
        EXPECT_FALSE(Kv::SessionMgr::activeMgrSwitching());
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
        EXPECT_EQ(activeCommand(), comingBack);
        expectOnlyWindowRunning(1);
        closeTheDesigns(host(), documents);
    }
}

// The host opens a design in the primary window or in another one it brought forward: nothing moves
// it, or a companion told that its session was made, or a listener of its begin, moves it to a window
// not made yet and back (taking it out of that window first, as a caller of a move does), or a
// listener of its begin brings a third window forward. The design is shown once, in the window it
// opened in, which its workspace index names and which the host brings forward to show it.
TEST_F(HostTest, ADesignTheHostOpensIsShownOnlyInTheWindowItOpenedIn)
{
    constexpr int away = 3;
    constexpr int forward = 2;
    enum class Road { Nothing, ACompanionMovesItAndBack, ItsBeginMovesItAndBack, ItsBeginBringsAnotherForward };
    Road road = Road::Nothing;
    bool armed = false;
    const auto act = [&road, &armed](Kv::AssetSession* session, bool asItBegins) {
        if (!armed || asItBegins != (road != Road::ACompanionMovesItAndBack))
            return;
        armed = false;
        if (road == Road::ItsBeginBringsAnotherForward) {
            Kv::SessionMgr::activate(forward);
            return;
        }
        const int home = session->workspaceIndex();
        session->switchWindow(home, away);
        Kv::SessionMgr::get(away, false)->removeAssetSession(session);
        session->switchWindow(away, home);
    };
    KvTest::addCompanionCreatorForThisTest<Kv::AssetSession>(
        [&act](Kv::AssetSession* made) -> Kr::StrongRefCreator<Kv::ScCompanionBase> {
            act(made, false);
            return {};
        });
    struct ActsAsItBegins final : Kv::SessionEventSite {
        explicit ActsAsItBegins(std::function<void(Kv::AssetSession*)> act)
            : act(std::move(act))
        {
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~ActsAsItBegins() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override { act(event->assetSession()); }
        std::function<void(Kv::AssetSession*)> act;
    } const listener([&act](Kv::AssetSession* session) { act(session, true); });
    const char* const names[] = {"nothing moves it", "a companion moves it and back", "its begin moves it and back",
                                 "its begin brings another window forward"};
    for (const int window : {0, 1})
        for (const Road each : {Road::Nothing, Road::ACompanionMovesItAndBack, Road::ItsBeginMovesItAndBack,
                                Road::ItsBeginBringsAnotherForward}) {
            SCOPED_TRACE(std::string(names[static_cast<int>(each)]) + " in window " + std::to_string(window));
            host().switchWindow(window);
            road = each;
            armed = true;

            Kr::Document* document = host().openDocument(L"Opened");

            ASSERT_FALSE(armed) << "the road was reached";
            ASSERT_NE(document, nullptr);
            Kv::AssetSession* session = host().activeSession();
            ASSERT_NE(session, nullptr);
            EXPECT_EQ(session->asset(), document->assets().front().get());
            EXPECT_EQ(session->workspaceIndex(), window);
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), window);
            for (const int index : {0, 1, forward, away})
                if (const Kv::SessionMgr* named = Kv::SessionMgr::get(index, false)) {
                    EXPECT_EQ(std::count(named->sessions().begin(), named->sessions().end(), session),
                              index == window ? 1 : 0)
                        << "window " << index;
                }
            EXPECT_TRUE(host().closeDocument(document));
            host().switchWindow(0);
        }
}
