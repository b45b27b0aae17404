// A listener of a session's activation or leaving, or of a step of its end, may throw. The throw
// comes out of the call that told it, and the sessions are left whole: a window shows one active
// session, whose commands alone run, every listener that heard a session come hears it go, and
// every step of an end runs.

#include "CountedRefreshes.h"
#include "SessionFixture.h"

#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/SwitchBound.h"
#include "Selections/SelectionMgr.h"
#include "Sessions/Environments/EnvironmentState.h"
#include "Sessions/SessionCommands.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/InstanceBodies.h"
#include "Support/OpenedWhereOneClosed.h"
#include "Support/ToldAsMade.h"
#include "Support/Workspace.h"

#include "Foundation/AppLog.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Model/Documents/AutorunScripts.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionSet.h"

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

/// What the listener hears that it throws out of: the coming session's activation or the leaving
/// one's leaving, its commands' resumption or suspension, its active flag, its environment entered
/// or left, or its document's coming or leaving, before or after.
enum class Road { Session, Commands, Flag, Environment, DocumentBefore, DocumentAfter };

/// The sessions of the window: A comes, B is left, C is a third one.
enum class Which { None, A, B, C };

/// One listener of every road, which throws out of the one it is armed for, about the session or
/// the document it is armed for, once, having first made `switchesTo` current when there is one.
/// It counts what each asset session's listeners hear of its activation and leaving.
struct Throws final : Kv::SessionEventSite, Kr::DocumentEventSite {
    Throws()
    {
        Kv::SessionEventSource::get().subscribe(static_cast<Kv::SessionEventSite*>(this), true);
        Kr::DocumentEventSource::get().subscribe(static_cast<Kr::DocumentEventSite*>(this));
    }
    ~Throws() override
    {
        Kr::DocumentEventSource::get().unsubscribe(static_cast<Kr::DocumentEventSite*>(this));
        Kv::SessionEventSource::get().unsubscribe(static_cast<Kv::SessionEventSite*>(this), true);
    }
    void sessionActivateForAsset(Kv::AssetSessionEvent* event) override
    {
        ++activations[event->assetSession()];
        hear(Road::Session, true, event->assetSession());
    }
    void sessionDeactivateForAsset(Kv::AssetSessionEvent* event) override
    {
        ++leavings[event->assetSession()];
        hear(Road::Session, false, event->assetSession());
    }
    void documentPreActivate(Kr::DocumentEvent* event) override { hear(Road::DocumentBefore, true, event->document()); }
    void documentPostActivate(Kr::DocumentEvent* event) override { hear(Road::DocumentAfter, true, event->document()); }
    void documentPreDeactivate(Kr::DocumentEvent* event) override
    {
        hear(Road::DocumentBefore, false, event->document());
    }
    void documentPostDeactivate(Kr::DocumentEvent* event) override
    {
        hear(Road::DocumentAfter, false, event->document());
    }
    /// Heard on ROAD, as WHAT comes or goes.
    void hear(Road heard, bool coming, const void* what)
    {
        if (heard == road && coming == comes && what == told)
            act();
    }
    void act()
    {
        if (!std::exchange(armed, false))
            return;
        if (switchesTo)
            Kv::SessionMgr::get(0, true)->currentAssetSession(switchesTo);
        if (first)
            first();
        if (throws)
            throw std::runtime_error("the listener failed");
    }
    Road road = Road::Session;
    bool comes = false;
    /// The session, or for a document's road its document.
    const void* told = nullptr;
    Kv::AssetSession* switchesTo = nullptr;
    /// What it does before it throws, besides.
    std::function<void()> first;
    /// Whether it throws once it has done the rest.
    bool throws = true;
    bool armed = false;
    std::map<const Kv::AssetSession*, int> activations;
    std::map<const Kv::AssetSession*, int> leavings;
};

/// A listener of every document's coming and leaving that counts what each document hears of them,
/// step by step, and hands each step on to `hear` once it was counted.
struct CountsDocumentSteps : Kr::DocumentEventSite {
    CountsDocumentSteps() { Kr::DocumentEventSource::get().subscribe(this); }
    ~CountsDocumentSteps() override { Kr::DocumentEventSource::get().unsubscribe(this); }
    void documentPreActivate(Kr::DocumentEvent* event) final { count(event->document(), 0, true, true); }
    void documentPostActivate(Kr::DocumentEvent* event) final { count(event->document(), 1, true, false); }
    void documentPreDeactivate(Kr::DocumentEvent* event) final { count(event->document(), 2, false, true); }
    void documentPostDeactivate(Kr::DocumentEvent* event) final { count(event->document(), 3, false, false); }
    /// Heard of DOCUMENT's coming (COMES) or leaving, before (BEFORE) or after.
    virtual void hear(const Kr::Document* document, bool comes, bool before) = 0;
    /// Per document: came before, came after, left before, left after.
    std::map<const Kr::Document*, std::array<int, 4>> heard;
    /// Per document told anything: whether the last step it was told, after, was of its coming.
    std::map<const Kr::Document*, bool> lastCame;
    /// Per document: the steps it was told, in turn, "c<" a coming begun and "c>" ended, "l<" a
    /// leaving begun and "l>" ended.
    std::map<const Kr::Document*, std::string> toldInTurn;

    /// Each of DOCUMENTS was told every step it was told began to its end, and last told what its flag
    /// says; where AT_MOST_ONE_LEAVING_MORE, it was told its leaving once more than its coming at most.
    void expectEveryStepEndedAndTheLastAsItsFlagSays(std::initializer_list<const Kr::Document*> documents,
                                                     bool atMostOneLeavingMore = false)
    {
        for (const Kr::Document* document : documents) {
            const std::array<int, 4>& counts = heard[document];
            EXPECT_EQ(counts[0], counts[1]) << "a document told its coming began and never that it ended";
            EXPECT_EQ(counts[2], counts[3]) << "a document told its leaving began and never that it ended";
            if (atMostOneLeavingMore) {
                EXPECT_LE(counts[2], counts[0] + 1) << "a document told its leaving once more than its coming";
            }
            if (const auto last = lastCame.find(document); last != lastCame.end()) {
                EXPECT_EQ(last->second, Kv::SessionMgr::documentSession(document)->isActive())
                    << "a document last told that it left though active, or that it came though inactive";
            }
        }
    }

private:
    void count(const Kr::Document* document, int step, bool comes, bool before)
    {
        ++heard[document][step];
        std::string& inTurn = toldInTurn[document];
        inTurn += std::string(inTurn.empty() ? "" : " ") + (comes ? "c" : "l") + (before ? "<" : ">");
        if (!before)
            lastCame[document] = comes;
        hear(document, comes, before);
    }
};

/// The names of the steps of a document's coming or leaving that a listener answers at, as the
/// tests number them: 0 before, 1 at its active flag, 2 after.
constexpr const char* documentSteps[] = {"before", "at its active flag", "after"};

/// The registry closes DOCUMENT's first design while the document stays open.
void closeFirstDesign(Kr::Document* document)
{
    Kr::AssetEvent closed(document->assets().front().get(), Kr::Event::After);
    Kr::AssetEventSource::get().fireAssetClosing(&closed);
}

/// A client deletes DOCUMENT's first design while the document stays open, and the registry's task
/// that closes its session runs.
void deleteFirstDesign(Kr::Document* document)
{
    Kr::AssetEvent deleted(document->assets().front().get(), Kr::Event::After);
    Kr::AssetEventSource::get().fireAssetDeleting(&deleted);
    Kr::Application::get()->tasks()->executeAll();
}

/// A session of the window and the name a failure gives it.
struct Named {
    Kv::AssetSession* session;
    const char* name;
};

/// The window shows SHOWN (none where null), and of SESSIONS only that one is active, with its
/// document, its commands and its environment; each was heard activated as often as left, once
/// more where it is the one shown.
void expectOnlyTheShownActive(Kv::SessionMgr* window, Throws& listener, const std::vector<Named>& sessions,
                              Kv::AssetSession* shown, const std::string& after)
{
    SCOPED_TRACE(after);
    EXPECT_EQ(window->activeAssetSession(), shown);
    for (const auto& [one, name] : sessions) {
        EXPECT_EQ(one->isActive(), one == shown) << name;
        EXPECT_EQ(one->documentSession()->isActive(), one == shown) << name << "'s document";
        EXPECT_EQ(one->commandManager()->isActive(), one == shown) << name << "'s commands";
        if (Kv::EnvironmentState* state = one->activeEnvironmentState()) {
            EXPECT_EQ(state->isActive(), one == shown) << name << "'s environment";
        }
        EXPECT_EQ(listener.activations[one] - listener.leavings[one], one == shown ? 1 : 0)
            << name << " heard activated " << listener.activations[one] << " times, left " << listener.leavings[one];
    }
}

} // namespace

// Session A is made current in an active window showing B, and a listener throws: out of A's
// activation or B's leaving, their commands' resumption or suspension, their flags, their
// environments entered or left, or their documents' coming or leaving, before or after, having made
// a third session C current first or not, or B again. The throw comes out of the switch. The window
// shows the session the listener made current, else A where the throw came as A came, and B, again,
// where it came before; it announces the one it shows. That session alone is active, with its
// document alone and its environment, and its commands alone run, also once the window is switched
// on from there. Each session was heard activated as often as left, and once more when it is the one
// shown, also by a listener told after the one that throws, which hears each activation and leaving
// that one heard.
TEST_F(SessionTest, AThrowOutOfASessionsActivationOrLeavingLeavesTheWindowOneActiveSession)
{
    struct Case {
        Road road;
        /// A where the throw comes as A comes, B as B is left.
        Which told;
        Which switchesTo;
        Which shown;
    };
    const std::vector<Case> cases = {
        {Road::Session, Which::A, Which::None, Which::A},        {Road::Commands, Which::A, Which::None, Which::A},
        {Road::Flag, Which::A, Which::None, Which::A},           {Road::Environment, Which::A, Which::None, Which::A},
        {Road::DocumentBefore, Which::A, Which::None, Which::B}, {Road::DocumentAfter, Which::A, Which::None, Which::B},
        {Road::Session, Which::A, Which::C, Which::C},           {Road::Session, Which::A, Which::B, Which::B},
        {Road::Session, Which::B, Which::None, Which::B},        {Road::Commands, Which::B, Which::None, Which::B},
        {Road::Flag, Which::B, Which::None, Which::B},           {Road::Environment, Which::B, Which::None, Which::B},
        {Road::DocumentBefore, Which::B, Which::None, Which::B}, {Road::DocumentAfter, Which::B, Which::None, Which::B},
        {Road::Session, Which::B, Which::C, Which::C},           {Road::Session, Which::B, Which::B, Which::B},
        {Road::DocumentBefore, Which::A, Which::C, Which::C},    {Road::DocumentAfter, Which::A, Which::C, Which::C},
        {Road::DocumentBefore, Which::B, Which::C, Which::C},    {Road::DocumentAfter, Which::B, Which::C, Which::C},
    };
    constexpr const char* roads[] = {"session", "commands", "flag", "environment", "document before", "document after"};
    constexpr const char* names[] = {"none", "A", "B", "C"};
    KvTest::Workspace aWorkspace(L"ComingEnvironment");
    KvTest::Workspace bWorkspace(L"LeftEnvironment");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(roads[static_cast<int>(c.road)]) + " of " + names[static_cast<int>(c.told)]
                     + ", switches to " + names[static_cast<int>(c.switchesTo)]);
        Throws listener;
        Throws later;
        Kr::Document* bDocument = open(L"B");
        Kv::AssetSession* b = activate(bDocument);
        Kr::Document* aDocument = open(L"A");
        Kv::AssetSession* a = sessionOf(aDocument);
        Kv::AssetSession* third = sessionOf(open(L"C"));
        ASSERT_TRUE(b && a && third && b->isActive());
        b->activateEnvironment(&bWorkspace);
        // Entered as A is activated.
        a->activateEnvironment(&aWorkspace, true);
        ASSERT_TRUE(b->activeEnvironmentState()->isActive());
        ASSERT_FALSE(a->activeEnvironmentState()->isActive());
        const auto session = [&](Which which) {
            return which == Which::A ? a : which == Which::B ? b : which == Which::C ? third : nullptr;
        };
        const bool comes = c.told == Which::A;
        Kv::AssetSession* told = session(c.told);
        listener.road = c.road;
        listener.comes = comes;
        listener.told = c.road == Road::DocumentBefore || c.road == Road::DocumentAfter
                          ? static_cast<const void*>(comes ? aDocument : bDocument)
                          : told;
        listener.switchesTo = session(c.switchesTo);
        listener.armed = true;
        int key = 0;
        const auto throwsAs = [&listener, comes](bool active) {
            if (active == comes)
                listener.act();
        };
        if (c.road == Road::Commands)
            told->commandManager()->activeNotification()->subscribe(&key, throwsAs);
        if (c.road == Road::Flag)
            told->activeNotification()->subscribe(&key, throwsAs);
        if (c.road == Road::Environment)
            (comes ? aWorkspace : bWorkspace).onSwitched = throwsAs;
        Kv::AssetSession* announced = b;
        primary()->activeSessionChangedNotification()->subscribe(
            &key, [&announced] { announced = Kv::SessionMgr::get(0, true)->activeAssetSession(); });

        EXPECT_THROW(primary()->currentAssetSession(a), std::runtime_error);
        EXPECT_FALSE(listener.armed) << "the listener was told";
        told->commandManager()->activeNotification()->unsubscribe(&key);
        told->activeNotification()->unsubscribe(&key);
        aWorkspace.onSwitched = bWorkspace.onSwitched = {};
        primary()->activeSessionChangedNotification()->unsubscribe(&key);
        listener.armed = false;

        const std::vector<Named> sessions = {
            {session(Which::A), "A"}, {session(Which::B), "B"}, {session(Which::C), "C"}};
        const auto expectOneActive = [&](Kv::AssetSession* shown, const std::string& after) {
            EXPECT_TRUE(primary()->active()) << after;
            expectOnlyTheShownActive(primary(), listener, sessions, shown, after);
            for (const auto& [one, name] : sessions) {
                EXPECT_EQ(later.activations[one], listener.activations[one])
                    << after << ": a later listener heard " << name << " activated otherwise";
                EXPECT_EQ(later.leavings[one], listener.leavings[one])
                    << after << ": a later listener heard " << name << " left otherwise";
            }
        };
        Kv::AssetSession* shown = session(c.shown);
        expectOneActive(shown, "after the throw");
        EXPECT_EQ(announced, shown) << "the session shown was not announced";
        for (Which next : {Which::B, Which::A, Which::C, Which::B}) {
            EXPECT_TRUE(primary()->currentAssetSession(session(next)));
            expectOneActive(session(next), std::string("switched to ") + names[static_cast<int>(next)]);
        }
        Kr::DocumentMgr::get().closeAll();
    }
}

// Session A is made current in an active window showing B, and a listener throws out of a step of
// the leaving of B's document or of the coming of A's, its leaving or coming before, its active flag
// or its leaving or coming after, or out of two of them, switching nothing. The first throw comes
// out of the switch and the window shows B again, its document active. Each document heard each step
// it was told begun end once: B's of its leaving and of its coming back, rather than stay half left,
// told its leaving began twice once the window is switched on; A's nothing, or, where the throw came
// as it came, its coming and then its leaving, rather than stay half come, told its coming began and
// never that it ended. Switched on to A, the window has A's document alone active, B's told its
// leaving once more. A listener told each step after the one that throws is told each step as that one
// is, rather than be told the end of a step whose begin the throw kept from it, or never its end.
TEST_F(SessionTest, AThrowOutOfTheLeavingOrComingOfADocumentWithNoSwitchLeavesBothWhole)
{
    enum class Step { Before, Flag, After };
    static constexpr const char* names[] = {"before", "its active flag", "after"};
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool coming, bool before) override
        {
            if (document == told && coming == comes)
                throwAt(before ? Step::Before : Step::After);
        }
        void throwAt(Step step)
        {
            if (std::exchange(armed[static_cast<int>(step)], false))
                throw std::runtime_error(names[static_cast<int>(step)]);
        }
        const Kr::Document* told = nullptr;
        bool comes = false;
        /// The steps it throws out of.
        std::array<bool, 3> armed{};
    };
    struct Later final : CountsDocumentSteps {
        void hear(const Kr::Document*, bool, bool) override {}
    };
    const std::vector<std::vector<Step>> throws = {
        {Step::Before}, {Step::Flag}, {Step::After}, {Step::Before, Step::Flag}, {Step::Flag, Step::After}};
    for (const bool comes : {false, true})
        for (const std::vector<Step>& steps : throws) {
            std::string trace = comes ? "throws out of A's coming" : "throws out of B's leaving";
            for (const Step step : steps)
                trace += std::string(", ") + names[static_cast<int>(step)];
            SCOPED_TRACE(trace);
            Kr::Document* bDocument = open(L"B");
            Kv::AssetSession* b = activate(bDocument);
            Kr::Document* aDocument = open(L"A");
            Kv::AssetSession* a = sessionOf(aDocument);
            ASSERT_TRUE(a && b && b->isActive() && b->documentSession()->isActive());
            Told told;
            Later later;
            told.told = comes ? aDocument : bDocument;
            told.comes = comes;
            for (const Step step : steps)
                told.armed[static_cast<int>(step)] = true;
            Kv::DocumentSession* throwing = (comes ? a : b)->documentSession();
            int key = 0;
            throwing->activeNotification()->subscribe(&key, [&told, comes](bool active) {
                if (active == comes)
                    told.throwAt(Step::Flag);
            });

            std::string thrown;
            try {
                primary()->currentAssetSession(a);
            } catch (const std::runtime_error& error) {
                thrown = error.what();
            }
            EXPECT_EQ(thrown, names[static_cast<int>(steps.front())]) << "the first throw goes on";
            EXPECT_EQ(told.armed, (std::array<bool, 3>{})) << "the listener was told each step";
            throwing->activeNotification()->unsubscribe(&key);

            EXPECT_EQ(primary()->activeAssetSession(), b);
            EXPECT_TRUE(b->isActive());
            EXPECT_FALSE(a->isActive());
            EXPECT_TRUE(b->documentSession()->isActive());
            EXPECT_FALSE(a->documentSession()->isActive());
            using Heard = std::array<int, 4>;
            EXPECT_EQ(told.heard[bDocument], (Heard{1, 1, 1, 1})) << "B's document left and brought back";
            EXPECT_EQ(told.heard[aDocument], (comes ? Heard{1, 1, 1, 1} : Heard{0, 0, 0, 0}))
                << "A's document come and left, or told nothing";
            EXPECT_EQ(later.toldInTurn, told.toldInTurn) << "a later listener told other steps";

            EXPECT_TRUE(primary()->currentAssetSession(a));
            EXPECT_TRUE(a->documentSession()->isActive());
            EXPECT_FALSE(b->documentSession()->isActive());
            EXPECT_EQ(told.heard[bDocument], (Heard{1, 1, 2, 2})) << "B's document left again";
            EXPECT_EQ(told.heard[aDocument], (comes ? Heard{2, 2, 1, 1} : Heard{1, 1, 0, 0})) << "A's document";
            EXPECT_EQ(later.toldInTurn, told.toldInTurn) << "a later listener told other steps";
            Kr::DocumentMgr::get().closeAll();
        }
}

// Session A is made current in an active window showing B, and a listener throws out of the leaving
// of B's document, before; a listener told what the switch goes on to tell past that throw, B's
// document left after or come back after, answers it: it closes the window, closes B's document or
// makes a third session C current. The throw comes out and nothing freed is read. A window still
// open shows C where the listener made it current, B where B is still there, and none otherwise,
// that session's document alone active; switched on to A, it has A's document alone active, also
// where the listener made C current as B's document came back, which that switch leaves.
TEST_F(SessionTest, AListenerOfWhatTheLeavingOfADocumentTellsPastAThrowMayCloseOrSwitch)
{
    enum class Where { LeftAfter, BackAfter };
    enum class Answer { ClosesTheWindow, ClosesTheDocument, ShowsAThird };
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (document != told || (comes && before))
                return;
            if (before) {
                if (std::exchange(throws, false))
                    throw std::runtime_error("the listener failed");
            } else if (where == (comes ? Where::BackAfter : Where::LeftAfter) && std::exchange(armed, false)) {
                answer();
            }
        }
        const Kr::Document* told = nullptr;
        Where where = Where::LeftAfter;
        std::function<void()> answer;
        bool throws = false;
        bool armed = false;
    };
    for (const Where where : {Where::LeftAfter, Where::BackAfter})
        for (const Answer answer : {Answer::ClosesTheWindow, Answer::ClosesTheDocument, Answer::ShowsAThird}) {
            SCOPED_TRACE(std::string(where == Where::LeftAfter ? "left after, " : "come back after, ")
                         + std::to_string(static_cast<int>(answer)));
            Kr::Document* bDocument = open(L"B");
            Kv::AssetSession* b = activate(bDocument);
            Kv::AssetSession* a = sessionOf(open(L"A"));
            Kv::AssetSession* third = sessionOf(open(L"C"));
            ASSERT_TRUE(a && b && third && b->isActive());
            Told told;
            told.told = bDocument;
            told.where = where;
            told.answer = [&] {
                switch (answer) {
                case Answer::ClosesTheWindow: Kv::SessionMgr::remove(0); break;
                case Answer::ClosesTheDocument: Kr::DocumentMgr::get().closeDocument(bDocument); break;
                case Answer::ShowsAThird: Kv::SessionMgr::get(0, true)->currentAssetSession(third); break;
                }
            };
            told.throws = told.armed = true;

            EXPECT_THROW(primary()->currentAssetSession(a), std::runtime_error);
            EXPECT_FALSE(told.throws || told.armed) << "both listeners were told";

            if (answer != Answer::ClosesTheWindow) {
                Kv::AssetSession* shown = answer == Answer::ShowsAThird       ? third
                                        : answer == Answer::ClosesTheDocument ? nullptr
                                                                              : b;
                EXPECT_EQ(primary()->activeAssetSession(), shown);
                EXPECT_FALSE(a->documentSession()->isActive());
                EXPECT_EQ(third->documentSession()->isActive(), shown == third);
                if (answer != Answer::ClosesTheDocument) {
                    EXPECT_EQ(b->documentSession()->isActive(), shown == b) << "B's document";
                }
            }
            EXPECT_TRUE(primary()->currentAssetSession(a));
            primary()->activate();
            EXPECT_TRUE(a->isActive());
            EXPECT_TRUE(a->documentSession()->isActive());
            EXPECT_FALSE(third->documentSession()->isActive());
            // A window that closes leaves none of its documents: the one it had brought B's back for
            // says nothing of it.
            if (answer == Answer::ShowsAThird || (answer == Answer::ClosesTheWindow && where == Where::LeftAfter)) {
                EXPECT_FALSE(b->documentSession()->isActive()) << "B's document";
            }
            Kr::DocumentMgr::get().closeAll();
            Kv::SessionMgr::remove(0);
        }
}

// Session A is made current in an active window showing B, and a listener throws out of the coming
// of A's document, so that the window brings B's document back; a listener told of a step of that
// coming back, its coming before, its active flag or its coming after, makes a third session C
// current. The throw comes out of the switch, and the window shows C, active with its document
// alone: B's document, brought back for a session the window shows no more, is left again, rather
// than stay active beside C's. Each document heard each step it was told begun end. Switched on to
// A, the window has A's document alone active.
TEST_F(SessionTest, ASwitchOnFromAStepOfTheComingBackOfADocumentPastAThrowLeavesThatDocument)
{
    enum class Step { Before, Flag, After };
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (!comes)
                return;
            if (before && document == coming && std::exchange(throws, false))
                throw std::runtime_error("the listener failed");
            if (document == back && step == (before ? Step::Before : Step::After))
                switchOn();
        }
        void switchOn()
        {
            if (!throws)
                if (Kv::AssetSession* session = std::exchange(third, nullptr))
                    Kv::SessionMgr::get(0, true)->currentAssetSession(session);
        }
        const Kr::Document* coming = nullptr;
        const Kr::Document* back = nullptr;
        Kv::AssetSession* third = nullptr;
        Step step = Step::Before;
        bool throws = false;
    };
    constexpr const char* names[] = {"its coming before", "its active flag", "its coming after"};
    for (const Step step : {Step::Before, Step::Flag, Step::After}) {
        SCOPED_TRACE(std::string("switches on at ") + names[static_cast<int>(step)]);
        Kr::Document* bDocument = open(L"B");
        Kv::AssetSession* b = activate(bDocument);
        Kr::Document* aDocument = open(L"A");
        Kv::AssetSession* a = sessionOf(aDocument);
        Kr::Document* cDocument = open(L"C");
        Kv::AssetSession* c = sessionOf(cDocument);
        ASSERT_TRUE(a && b && c && b->isActive());
        Told told;
        told.coming = aDocument;
        told.back = bDocument;
        told.third = c;
        told.step = step;
        told.throws = true;
        int key = 0;
        b->documentSession()->activeNotification()->subscribe(&key, [&told](bool active) {
            if (told.step == Step::Flag && active)
                told.switchOn();
        });

        EXPECT_THROW(primary()->currentAssetSession(a), std::runtime_error);
        b->documentSession()->activeNotification()->unsubscribe(&key);
        EXPECT_EQ(told.third, nullptr) << "the listener was told";

        EXPECT_EQ(primary()->activeAssetSession(), c);
        for (Kv::AssetSession* one : {a, b, c}) {
            EXPECT_EQ(one->isActive(), one == c);
            EXPECT_EQ(one->documentSession()->isActive(), one == c) << "two documents are active";
        }
        for (const Kr::Document* document : {aDocument, bDocument}) {
            const std::array<int, 4>& heard = told.heard[document];
            EXPECT_EQ(heard[0], heard[1]) << "a document told its coming began and never that it ended";
            EXPECT_EQ(heard[2], heard[3]) << "a document told its leaving began and never that it ended";
        }
        EXPECT_TRUE(primary()->currentAssetSession(a));
        for (Kv::AssetSession* one : {a, b, c})
            EXPECT_EQ(one->documentSession()->isActive(), one == a);
        Kr::DocumentMgr::get().closeAll();
    }
}

// Session A is made current in an active window showing B, and a listener throws out of the coming
// of A's document, so that the window brings B's document back; a listener of that coming makes a
// third session C current, so that B's document, once it came, is left again. A listener of a step
// of that leaving throws, switches the window back to B or to another design of B's document,
// closes B's document or destroys C, so that the window shows none (and says nothing of C's
// document, as a window whose session went outside a switch does). The first throw comes out of the
// switch and the window shows the session it names, active with its document alone: B's document is
// left whole, or brought back for the design shown, rather than stay half left, or inactive under a
// design the window shows. Each document heard each step it was told begun end.
TEST_F(SessionTest, AListenerOfTheLeavingAgainOfADocumentBroughtBackMayThrowSwitchBackOrCloseIt)
{
    enum class Step { Before, Flag, After };
    enum class Answer { Throws, ShowsB, ShowsASiblingOfB, ClosesBsDocument, DestroysC };
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (comes && before && document == coming && std::exchange(throws, false))
                throw std::runtime_error("the first throw");
            if (document != back)
                return;
            if (comes && before && !throws)
                if (Kv::AssetSession* session = std::exchange(third, nullptr))
                    Kv::SessionMgr::get(0, true)->currentAssetSession(session);
            // Come back once the window shows C: what it hears next of its leaving is that leaving again.
            if (comes && !before && !third && !acted)
                leaving = true;
            if (!comes && step == (before ? Step::Before : Step::After))
                act();
        }
        void act()
        {
            if (!std::exchange(leaving, false) || std::exchange(acted, true))
                return;
            answer();
        }
        const Kr::Document* coming = nullptr;
        const Kr::Document* back = nullptr;
        Kv::AssetSession* third = nullptr;
        Step step = Step::Before;
        std::function<void()> answer;
        bool throws = false;
        bool leaving = false;
        bool acted = false;
    };
    constexpr const char* steps[] = {"its leaving before", "its active flag", "its leaving after"};
    for (const Step step : {Step::Before, Step::Flag, Step::After})
        for (const Answer answer :
             {Answer::Throws, Answer::ShowsB, Answer::ShowsASiblingOfB, Answer::ClosesBsDocument, Answer::DestroysC}) {
            SCOPED_TRACE(std::string("at ") + steps[static_cast<int>(step)] + ", answers "
                         + std::to_string(static_cast<int>(answer)));
            Kr::Document* bDocument = open(L"B");
            Kv::AssetSession* b = activate(bDocument);
            Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(bDocument, L"Sibling"));
            Kr::Document* aDocument = open(L"A");
            Kv::AssetSession* a = sessionOf(aDocument);
            Kr::Document* cDocument = open(L"C");
            Kv::AssetSession* c = sessionOf(cDocument);
            ASSERT_TRUE(a && b && c && sibling && b->isActive());
            Told told;
            told.coming = aDocument;
            told.back = bDocument;
            told.third = c;
            told.step = step;
            told.throws = true;
            told.answer = [&] {
                switch (answer) {
                case Answer::Throws: throw std::runtime_error("the second throw");
                case Answer::ShowsB: Kv::SessionMgr::get(0, true)->currentAssetSession(b); break;
                case Answer::ShowsASiblingOfB: Kv::SessionMgr::get(0, true)->currentAssetSession(sibling); break;
                case Answer::ClosesBsDocument: Kr::DocumentMgr::get().closeDocument(bDocument); break;
                case Answer::DestroysC: c->destroy(); break;
                }
            };
            int key = 0;
            Kv::DocumentSession* bSession = b->documentSession();
            bSession->activeNotification()->subscribe(&key, [&told, step](bool active) {
                if (step == Step::Flag && !active)
                    told.act();
            });

            std::string thrown;
            try {
                primary()->currentAssetSession(a);
            } catch (const std::runtime_error& error) {
                thrown = error.what();
            }
            if (answer != Answer::ClosesBsDocument)
                bSession->activeNotification()->unsubscribe(&key);
            EXPECT_EQ(thrown, "the first throw") << "the first throw goes on";
            EXPECT_TRUE(told.acted) << "the road was reached";

            Kv::AssetSession* shown = answer == Answer::ShowsB           ? b
                                    : answer == Answer::ShowsASiblingOfB ? sibling
                                    : answer == Answer::DestroysC        ? nullptr
                                                                         : c;
            EXPECT_EQ(primary()->activeAssetSession(), shown);
            std::vector<Kv::AssetSession*> sessions = {a};
            if (answer != Answer::DestroysC)
                sessions.push_back(c);
            if (answer != Answer::ClosesBsDocument)
                sessions.insert(sessions.end(), {b, sibling});
            for (Kv::AssetSession* one : sessions) {
                EXPECT_EQ(one->isActive(), one == shown);
                EXPECT_EQ(one->documentSession()->isActive(),
                          shown && one->documentSession() == shown->documentSession())
                    << "a document active beside the one shown, or inactive under it";
            }
            // A document that closed on the way is told nothing more.
            for (const Kr::Document* document : {aDocument, bDocument, cDocument}) {
                if (document == bDocument && answer == Answer::ClosesBsDocument)
                    continue;
                const std::array<int, 4>& heard = told.heard[document];
                EXPECT_EQ(heard[0], heard[1]) << "a document told its coming began and never that it ended";
                EXPECT_EQ(heard[2], heard[3]) << "a document told its leaving began and never that it ended";
            }
            EXPECT_TRUE(primary()->currentAssetSession(a));
            for (Kv::AssetSession* one : sessions)
                EXPECT_EQ(one->documentSession()->isActive(), one == a);
            Kr::DocumentMgr::get().closeAll();
        }
}

// A listener of a step of a document's leaving, its leaving before, its active flag or its leaving
// after, shows one of its designs again, the one it left or a sibling: where the switch from B to A
// leaves B's document (showing C first, so that B's comes again), where the window, brought back to
// B past a throw out of A's coming, leaves B's document again once a listener showed C as it came
// back, and where it leaves A's document, whose coming it finished past that throw. The window
// shows the design named, active with its document alone, and every document was last told what
// its flag says: one brought again from its flag, and then told the rest of its leaving, comes once
// more, rather than stay active and shown but last told that it left.
TEST_F(SessionTest, ADocumentThatAListenerOfItsLeavingShowsAgainIsLastToldThatItCame)
{
    enum class Road { LeftBySwitch, LeftAgainOnceBroughtBack, BroughtAndLeftAsTheStopEnds };
    enum class Step { Before, Flag, After };
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (comes && before && document == throwsAsItComes && std::exchange(throws, false))
                throw std::runtime_error("the first throw");
            if (comes && document == leaving && !throws) {
                if (before) {
                    if (Kv::AssetSession* session = std::exchange(showsAsItComesBack, nullptr))
                        Kv::SessionMgr::get(0, true)->currentAssetSession(session);
                } else if (!showsAsItComesBack) {
                    ready = true;
                }
            }
            if (!comes && document == leaving && step == (before ? Step::Before : Step::After))
                act();
        }
        void act()
        {
            if (!ready || throws || !std::exchange(armed, false))
                return;
            if (via)
                Kv::SessionMgr::get(0, true)->currentAssetSession(via);
            Kv::SessionMgr::get(0, true)->currentAssetSession(named);
        }
        const Kr::Document* throwsAsItComes = nullptr;
        const Kr::Document* leaving = nullptr;
        Kv::AssetSession* showsAsItComesBack = nullptr;
        Kv::AssetSession* via = nullptr;
        Kv::AssetSession* named = nullptr;
        Step step = Step::Before;
        bool throws = false;
        bool ready = false;
        bool armed = true;
    };
    constexpr const char* roads[] = {"the switch leaves B's document", "B's document is left again once it came back",
                                     "A's document is left as the stop ends"};
    constexpr const char* steps[] = {"its leaving before", "its active flag", "its leaving after"};
    for (const Road road : {Road::LeftBySwitch, Road::LeftAgainOnceBroughtBack, Road::BroughtAndLeftAsTheStopEnds})
        for (const Step step : {Step::Before, Step::Flag, Step::After})
            for (const bool sibling : {false, true}) {
                SCOPED_TRACE(std::string(roads[static_cast<int>(road)]) + ", at " + steps[static_cast<int>(step)]
                             + (sibling ? ", shows a sibling" : ", shows the design left"));
                Kr::Document* bDocument = open(L"B");
                Kv::AssetSession* b = activate(bDocument);
                Kv::AssetSession* bSibling = Kv::SessionMgr::assetSession(addDesign(bDocument, L"Sibling"));
                Kr::Document* aDocument = open(L"A");
                Kv::AssetSession* a = sessionOf(aDocument);
                Kv::AssetSession* aSibling = Kv::SessionMgr::assetSession(addDesign(aDocument, L"Sibling"));
                Kr::Document* cDocument = open(L"C");
                Kv::AssetSession* c = sessionOf(cDocument);
                ASSERT_TRUE(a && aSibling && b && bSibling && c && b->isActive());
                Told told;
                told.step = step;
                told.throws = road != Road::LeftBySwitch;
                told.throwsAsItComes = aDocument;
                told.leaving = road == Road::BroughtAndLeftAsTheStopEnds ? aDocument : bDocument;
                told.ready = road != Road::LeftAgainOnceBroughtBack;
                told.showsAsItComesBack = road == Road::LeftAgainOnceBroughtBack ? c : nullptr;
                told.via = road == Road::LeftBySwitch ? c : nullptr;
                told.named =
                    road == Road::BroughtAndLeftAsTheStopEnds ? (sibling ? aSibling : a) : (sibling ? bSibling : b);
                Kv::DocumentSession* leaving = Kv::SessionMgr::documentSession(told.leaving);
                int key = 0;
                leaving->activeNotification()->subscribe(&key, [&told, step](bool active) {
                    if (step == Step::Flag && !active)
                        told.act();
                });

                std::string thrown;
                try {
                    primary()->currentAssetSession(a);
                } catch (const std::runtime_error& error) {
                    thrown = error.what();
                }
                leaving->activeNotification()->unsubscribe(&key);
                EXPECT_EQ(thrown, road == Road::LeftBySwitch ? "" : "the first throw") << "the first throw goes on";
                EXPECT_FALSE(told.armed) << "the road was reached";

                EXPECT_EQ(primary()->activeAssetSession(), told.named);
                for (Kv::AssetSession* one : {a, aSibling, b, bSibling, c}) {
                    EXPECT_EQ(one->isActive(), one == told.named) << "a session active the window does not show";
                    EXPECT_EQ(one->documentSession()->isActive(),
                              one->documentSession() == told.named->documentSession())
                        << "a document active beside the one shown, or inactive under it";
                }
                for (const Kr::Document* document : {aDocument, bDocument, cDocument}) {
                    const std::array<int, 4>& heard = told.heard[document];
                    EXPECT_EQ(heard[0], heard[1]) << "a document told its coming began and never that it ended";
                    EXPECT_EQ(heard[2], heard[3]) << "a document told its leaving began and never that it ended";
                    if (const auto last = told.lastCame.find(document); last != told.lastCame.end()) {
                        EXPECT_EQ(last->second, Kv::SessionMgr::documentSession(document)->isActive())
                            << "a document last told that it left though active, or that it came though inactive";
                    }
                }
                Kr::DocumentMgr::get().closeAll();
            }
}

// Session A is made current in an active window showing B, and a listener throws out of the coming
// of A's document, so that the window brings B's document back and leaves A's again, and throws
// again out of a step of that coming back or of that leaving: before, its active flag or after. The
// first throw comes out of the switch, and the window shows B, active with its document alone; each
// document heard each step of its coming and leaving once, rather than stay half come under the
// session shown, or half left beside it.
TEST_F(SessionTest, ASecondThrowOutOfTheComingBackOrLeavingAgainPastAThrowLeavesBothDocumentsWhole)
{
    enum class Step { Before, Flag, After };
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (comes && before && document == coming && std::exchange(throws, false))
                throw std::runtime_error("the first throw");
            if (document == again && comes == comesBack && step == (before ? Step::Before : Step::After))
                throwAgain();
        }
        void throwAgain()
        {
            if (!throws && std::exchange(armed, false))
                throw std::runtime_error("the second throw");
        }
        const Kr::Document* coming = nullptr;
        /// The document that it throws again out of the coming back or the leaving again of.
        const Kr::Document* again = nullptr;
        bool comesBack = true;
        Step step = Step::Before;
        bool throws = false;
        bool armed = false;
    };
    constexpr const char* names[] = {"before", "its active flag", "after"};
    for (const bool comesBack : {true, false})
        for (const Step step : {Step::Before, Step::Flag, Step::After}) {
            SCOPED_TRACE(std::string(comesBack ? "throws again as B's document comes back, "
                                               : "throws again as A's document is left again, ")
                         + names[static_cast<int>(step)]);
            Kr::Document* bDocument = open(L"B");
            Kv::AssetSession* b = activate(bDocument);
            Kr::Document* aDocument = open(L"A");
            Kv::AssetSession* a = sessionOf(aDocument);
            ASSERT_TRUE(a && b && b->isActive());
            Told told;
            told.coming = aDocument;
            told.again = comesBack ? bDocument : aDocument;
            told.comesBack = comesBack;
            told.step = step;
            told.throws = told.armed = true;
            int key = 0;
            Kv::DocumentSession* throwing = (comesBack ? b : a)->documentSession();
            throwing->activeNotification()->subscribe(&key, [&told, step, comesBack](bool active) {
                if (step == Step::Flag && active == comesBack)
                    told.throwAgain();
            });

            std::string thrown;
            try {
                primary()->currentAssetSession(a);
            } catch (const std::runtime_error& error) {
                thrown = error.what();
            }
            throwing->activeNotification()->unsubscribe(&key);
            EXPECT_EQ(thrown, "the first throw") << "the first throw goes on";
            EXPECT_FALSE(told.armed) << "the road was reached";

            EXPECT_EQ(primary()->activeAssetSession(), b);
            for (Kv::AssetSession* one : {a, b}) {
                EXPECT_EQ(one->isActive(), one == b);
                EXPECT_EQ(one->documentSession()->isActive(), one == b) << "a document half come or half left";
            }
            using Heard = std::array<int, 4>;
            EXPECT_EQ(told.heard[bDocument], (Heard{1, 1, 1, 1})) << "B's document left and brought back";
            EXPECT_EQ(told.heard[aDocument], (Heard{1, 1, 1, 1})) << "A's document come and left again";
            EXPECT_TRUE(primary()->currentAssetSession(a));
            for (Kv::AssetSession* one : {a, b})
                EXPECT_EQ(one->documentSession()->isActive(), one == a);
            Kr::DocumentMgr::get().closeAll();
        }
}

// Session A is made current in an active window showing B, and a listener throws out of B's
// leaving, so that the window shows B again; a listener of B's activation there makes a third session
// C current and throws too. The first throw comes out of the switch, and the window shows C alone
// active: B, whose activation was under way as C was shown, leaves again once it is active. Each
// listener heard each session activated as often as left, once more for C.
TEST_F(SessionTest, AListenerThatSwitchesOnAndThrowsAsTheSessionShownComesBackLeavesItAlone)
{
    // Both hear B's first activation, so that each activation they hear pairs with a leaving.
    Throws leaves;
    Throws comesBack;
    Kv::AssetSession* b = activate(open(L"B"));
    Kv::AssetSession* a = sessionOf(open(L"A"));
    Kv::AssetSession* c = sessionOf(open(L"C"));
    ASSERT_TRUE(a && b && c && b->isActive());
    leaves.road = Road::Session;
    leaves.told = b;
    leaves.armed = true;
    comesBack.road = Road::Session;
    comesBack.comes = true;
    comesBack.told = b;
    comesBack.switchesTo = c;
    comesBack.armed = true;

    EXPECT_THROW(primary()->currentAssetSession(a), std::runtime_error);
    EXPECT_FALSE(leaves.armed || comesBack.armed) << "both listeners were told";
    expectOnlyTheShownActive(primary(), comesBack, {{a, "A"}, {b, "B"}, {c, "C"}}, c, "after the switch");
    expectOnlyTheShownActive(primary(), leaves, {{a, "A"}, {b, "B"}, {c, "C"}}, c, "heard by the first listener");
}

// Session A is made current in an active window showing B; a listener of A's activation makes a
// third session C, or A's sibling, current, and throws or not, so that the switch, overtaken, leaves
// A once it is active, and a listener of that leaving shows A again, which it cannot activate while
// A is being left, and throws. The first throw comes out of the switch, and the window shows A,
// active with its document alone: the stop goes on past the throw and activates the session shown.
TEST_F(SessionTest, AListenerThatShowsTheSessionAgainAndThrowsAsTheStopLeavesItHasItActive)
{
    for (const bool sibling : {false, true})
        for (const bool throwsAsItComes : {false, true}) {
            SCOPED_TRACE(std::string(sibling ? "shows A's sibling first" : "shows C first")
                         + (throwsAsItComes ? ", throws" : ""));
            Kv::AssetSession* b = activate(open(L"B"));
            Kr::Document* aDocument = open(L"A");
            Kv::AssetSession* a = sessionOf(aDocument);
            Kv::AssetSession* aSibling = Kv::SessionMgr::assetSession(addDesign(aDocument, L"Sibling"));
            Kv::AssetSession* c = sessionOf(open(L"C"));
            ASSERT_TRUE(a && aSibling && b && c && b->isActive());
            Throws comes;
            comes.road = Road::Session;
            comes.comes = true;
            comes.told = a;
            comes.switchesTo = sibling ? aSibling : c;
            comes.throws = throwsAsItComes;
            comes.armed = true;
            Throws leaves;
            leaves.road = Road::Session;
            leaves.told = a;
            leaves.switchesTo = a;
            leaves.armed = true;

            EXPECT_THROW(primary()->currentAssetSession(a), std::runtime_error);
            EXPECT_FALSE(comes.armed || leaves.armed) << "both listeners were told";
            EXPECT_EQ(primary()->activeAssetSession(), a);
            for (const auto& [one, name] :
                 std::vector<Named>{{a, "A"}, {aSibling, "A's sibling"}, {b, "B"}, {c, "C"}}) {
                EXPECT_EQ(one->isActive(), one == a) << name;
                EXPECT_EQ(one->documentSession()->isActive(), one->documentSession() == a->documentSession())
                    << name << "'s document";
            }
            EXPECT_EQ(comes.activations[a] - comes.leavings[a], 1) << "A heard activated once more than left";
            Kr::DocumentMgr::get().closeAll();
        }
}

// Session A is made current in an active window showing B, and a listener throws out of the coming
// before of A's document, so that the window brings B's document back and shows B again; a listener
// of B's activation there makes a third session C current. The throw comes out of the switch, and
// the window shows C, active with its document alone: B's document, brought back, counts as left no
// more, so that the switch to C leaves it rather than leave it active beside C's.
TEST_F(SessionTest, ASwitchOnFromTheActivationOfTheSessionShownAgainLeavesItsDocumentBroughtBack)
{
    Kr::Document* bDocument = open(L"B");
    Kv::AssetSession* b = activate(bDocument);
    Kr::Document* aDocument = open(L"A");
    Kv::AssetSession* a = sessionOf(aDocument);
    Kv::AssetSession* c = sessionOf(open(L"C"));
    ASSERT_TRUE(a && b && c && b->isActive());
    Throws throws;
    throws.road = Road::DocumentBefore;
    throws.comes = true;
    throws.told = aDocument;
    throws.armed = true;
    Throws back;
    back.road = Road::Session;
    back.comes = true;
    back.told = b;
    back.switchesTo = c;
    back.throws = false;
    back.armed = true;

    EXPECT_THROW(primary()->currentAssetSession(a), std::runtime_error);
    EXPECT_FALSE(throws.armed || back.armed) << "both listeners were told";
    EXPECT_EQ(primary()->activeAssetSession(), c);
    for (const auto& [one, name] : std::vector<Named>{{a, "A"}, {b, "B"}, {c, "C"}}) {
        EXPECT_EQ(one->isActive(), one == c) << name;
        EXPECT_EQ(one->documentSession()->isActive(), one == c) << name << "'s document";
    }
}

// Session A is made current in an active window showing B, and a listener throws out of the coming
// before of A's document; a listener of a later step of that coming, its active flag or its coming
// after, which the switch tells past the throw, destroys A or A's document session, closes A's
// document or closes the window. The throw comes out of the switch, nothing freed is used, and a
// window still open shows B again, active with its document alone, which heard its leaving and its
// coming back once each.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, AListenerOfTheComingPastAThrowMayDestroyTheSessionOrCloseTheDocumentOrWindow)
{
    enum class Step { Flag, After };
    enum class Answer { DestroysA, DestroysItsDocumentSession, ClosesItsDocument, ClosesTheWindow };
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (document != coming || !comes)
                return;
            if (before && std::exchange(throws, false))
                throw std::runtime_error("the listener failed");
            if (!before && step == Step::After)
                act();
        }
        void act()
        {
            if (!throws && std::exchange(armed, false))
                answer();
        }
        const Kr::Document* coming = nullptr;
        Step step = Step::Flag;
        std::function<void()> answer;
        bool throws = false;
        bool armed = false;
    };
    for (const Step step : {Step::Flag, Step::After})
        for (const Answer answer : {Answer::DestroysA, Answer::DestroysItsDocumentSession, Answer::ClosesItsDocument,
                                    Answer::ClosesTheWindow}) {
            SCOPED_TRACE(std::string(step == Step::Flag ? "at its active flag" : "at its coming after") + ", answers "
                         + std::to_string(static_cast<int>(answer)));
            Kr::Document* bDocument = open(L"B");
            Kv::AssetSession* b = activate(bDocument);
            Kr::Document* aDocument = open(L"A");
            Kv::AssetSession* a = sessionOf(aDocument);
            ASSERT_TRUE(a && b && b->isActive());
            Told told;
            told.coming = aDocument;
            told.step = step;
            told.throws = told.armed = true;
            Kv::AssetSession* newcomer = nullptr;
            told.answer = [&] {
                switch (answer) {
                case Answer::DestroysA:
                    a->destroy();
                    newcomer = sessionOf(open(L"N"));
                    break;
                case Answer::DestroysItsDocumentSession: Kv::SessionMgr::documentSession(aDocument)->destroy(); break;
                case Answer::ClosesItsDocument: Kr::DocumentMgr::get().closeDocument(aDocument); break;
                case Answer::ClosesTheWindow: Kv::SessionMgr::remove(0); break;
                }
            };
            int key = 0;
            Kv::DocumentSession* aSession = a->documentSession();
            aSession->activeNotification()->subscribe(&key, [&told, step](bool active) {
                if (step == Step::Flag && active)
                    told.act();
            });
            const bool aSessionStays = answer == Answer::ClosesTheWindow || answer == Answer::DestroysA;

            EXPECT_THROW(primary()->currentAssetSession(a), std::runtime_error);
            EXPECT_FALSE(told.armed) << "the road was reached";
            if (aSessionStays)
                aSession->activeNotification()->unsubscribe(&key);

            if (answer != Answer::ClosesTheWindow) {
                EXPECT_EQ(primary()->activeAssetSession(), b);
                EXPECT_TRUE(b->isActive());
                EXPECT_TRUE(b->documentSession()->isActive());
                if (newcomer) {
                    EXPECT_FALSE(newcomer->isActive());
                    EXPECT_FALSE(newcomer->documentSession()->isActive());
                }
                EXPECT_EQ(told.heard[bDocument], (std::array<int, 4>{1, 1, 1, 1})) << "B's document";
                if (aSessionStays) {
                    EXPECT_FALSE(aSession->isActive()) << "A's document active beside B's";
                    const std::array<int, 4>& heard = told.heard[aDocument];
                    EXPECT_EQ(heard[0], heard[1]) << "A's document told its coming began and never that it ended";
                    EXPECT_EQ(heard[2], heard[3]) << "A's document told its leaving began and never that it ended";
                }
            }
            Kr::DocumentMgr::get().closeAll();
            Kv::SessionMgr::remove(0);
        }
}

namespace {

/// What a listener of what a switch tells on its way out of a throw does: closes the document of
/// the session it is told of, destroys that session, closes the window, throws again, or makes the
/// third session current.
enum class Answer { CloseDocument, Destroy, CloseWindow, Throw, Switch };

const char* nameOf(Answer answer)
{
    constexpr const char* names[] = {"closes the document", "destroys the session", "closes the window", "throws again",
                                     "switches to C"};
    return names[static_cast<int>(answer)];
}

/// Hears each asset session's activation and, once armed, answers the first one of `told`.
struct Reactivated final : Kv::SessionEventSite {
    Reactivated() { Kv::SessionEventSource::get().subscribe(this, true); }
    ~Reactivated() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
    void sessionActivateForAsset(Kv::AssetSessionEvent* event) override
    {
        if (event->assetSession() == told && std::exchange(armed, false))
            answer();
    }
    const Kv::AssetSession* told = nullptr;
    std::function<void()> answer;
    bool armed = false;
};

} // namespace

// Session A is made current in an active window showing B, and a listener throws out of B's leaving,
// so that the window shows B again, or out of A's activation, so that the window announces A. A
// listener of that activation of B again, or of that announcement of A, answers it: it closes the
// document of the session it was told of, destroys that session, closes the window, throws again or
// makes a third session C current. The first throw comes out of the switch, and nothing freed is
// read. A window still open shows C where the listener made it current, the session it was told of
// where that one is still there, and none otherwise; that session alone is active, with its
// document alone and its commands alone, and each session was heard activated as often as left,
// once more for the one shown, also once the window is switched on from there.
TEST_F(SessionTest, AListenerOfWhatAThrownSwitchTellsOnItsWayOutMayCloseDestroyThrowOrSwitch)
{
    for (const bool asAComes : {false, true})
        for (const Answer answer :
             {Answer::CloseDocument, Answer::Destroy, Answer::CloseWindow, Answer::Throw, Answer::Switch}) {
            SCOPED_TRACE(std::string(asAComes ? "A announced, " : "B shown again, ") + nameOf(answer));
            Throws listener;
            Kr::Document* bDocument = open(L"B");
            Kv::AssetSession* b = activate(bDocument);
            Kr::Document* aDocument = open(L"A");
            Kv::AssetSession* a = sessionOf(aDocument);
            Kr::Document* cDocument = open(L"C");
            Kv::AssetSession* third = sessionOf(cDocument);
            ASSERT_TRUE(b && a && third && b->isActive());
            Kv::AssetSession* told = asAComes ? a : b;
            Kr::Document* toldDocument = asAComes ? aDocument : bDocument;
            listener.road = Road::Session;
            listener.comes = asAComes;
            listener.told = told;
            listener.armed = true;

            bool answered = false;
            const auto act = [&] {
                answered = true;
                switch (answer) {
                case Answer::CloseDocument: Kr::DocumentMgr::get().closeDocument(toldDocument); break;
                case Answer::Destroy: told->destroy(); break;
                case Answer::CloseWindow: Kv::SessionMgr::remove(0); break;
                case Answer::Throw: throw std::runtime_error("the answer failed");
                case Answer::Switch: Kv::SessionMgr::get(0, true)->currentAssetSession(third); break;
                }
            };
            Reactivated again;
            int key = 0;
            bool armedToAnnounce = false;
            if (asAComes) {
                armedToAnnounce = true;
                primary()->activeSessionChangedNotification()->subscribe(&key, [&armedToAnnounce, &act] {
                    if (std::exchange(armedToAnnounce, false))
                        act();
                });
            } else {
                again.told = b;
                again.answer = act;
                again.armed = true;
            }

            std::string thrown;
            try {
                primary()->currentAssetSession(a);
            } catch (const std::runtime_error& error) {
                thrown = error.what();
            }
            EXPECT_EQ(thrown, "the listener failed") << "the first throw goes on";
            EXPECT_FALSE(listener.armed) << "the listener was told";
            EXPECT_TRUE(answered) << "the answer was told";
            again.armed = false;
            if (Kv::SessionMgr* window = Kv::SessionMgr::get(0, false)) {
                window->activeSessionChangedNotification()->unsubscribe(&key);
            }

            if (answer != Answer::CloseWindow) {
                const bool gone = answer == Answer::CloseDocument || answer == Answer::Destroy;
                Kv::AssetSession* shown = answer == Answer::Switch ? third : gone ? nullptr : told;
                std::vector<Named> left = {{a, "A"}, {b, "B"}, {third, "C"}};
                std::erase_if(left, [&](const Named& one) { return gone && one.session == told; });
                expectOnlyTheShownActive(primary(), listener, left, shown, "after the throw");
                for (const Named& next : left) {
                    EXPECT_TRUE(primary()->currentAssetSession(next.session));
                    expectOnlyTheShownActive(primary(), listener, left, next.session, "switched on");
                }
            }
            Kr::DocumentMgr::get().closeAll();
            Kv::SessionMgr::remove(0);
        }
}

// Session A is made current in an active window showing B, and a listener of B's leaving makes B
// current again, which overtakes the switch to A: the window shows B again, activating it once its
// leaving is done. A listener of that activation makes C current. The window shows C, alone active
// with its document and its commands, and B was heard left as often as activated.
TEST_F(SessionTest, ASwitchMadeAsAnOvertakenSwitchShowsItsSessionAgainLeavesThatSessionToo)
{
    Throws listener;
    Kr::Document* bDocument = open(L"B");
    Kv::AssetSession* b = activate(bDocument);
    Kv::AssetSession* a = sessionOf(open(L"A"));
    Kv::AssetSession* third = sessionOf(open(L"C"));
    ASSERT_TRUE(b && a && third && b->isActive());
    listener.road = Road::Session;
    listener.comes = false;
    listener.told = b;
    listener.switchesTo = b;
    listener.throws = false;
    listener.armed = true;
    Reactivated again;
    again.told = b;
    again.answer = [third] { Kv::SessionMgr::get(0, true)->currentAssetSession(third); };
    again.armed = true;

    EXPECT_FALSE(primary()->currentAssetSession(a));

    EXPECT_FALSE(listener.armed || again.armed) << "both listeners were told";
    expectOnlyTheShownActive(primary(), listener, {{a, "A"}, {b, "B"}, {third, "C"}}, third, "once C was made current");
}

// Session A is made current in an active window showing B, and a listener of A's activation, or of
// B's leaving, closes that session's document or destroys the session, and then throws. The throw
// comes out of the switch and nothing freed is read: the window shows no session, none of those
// left is active, nor their documents or commands, and each was heard activated as often as left,
// also once the window is switched on from there.
TEST_F(SessionTest, ASessionThatGoesAsItsActivationOrLeavingThrowsLeavesTheWindowShowingNone)
{
    for (const bool asAComes : {true, false})
        for (const bool closes : {true, false}) {
            SCOPED_TRACE(std::string(asAComes ? "A's activation, " : "B's leaving, ")
                         + (closes ? "its document closed" : "the session destroyed"));
            Throws listener;
            Kr::Document* bDocument = open(L"B");
            Kv::AssetSession* b = activate(bDocument);
            Kr::Document* aDocument = open(L"A");
            Kv::AssetSession* a = sessionOf(aDocument);
            Kv::AssetSession* third = sessionOf(open(L"C"));
            ASSERT_TRUE(b && a && third && b->isActive());
            Kv::AssetSession* going = asAComes ? a : b;
            Kr::Document* goingDocument = asAComes ? aDocument : bDocument;
            listener.road = Road::Session;
            listener.comes = asAComes;
            listener.told = going;
            listener.first = [closes, going, goingDocument] {
                if (closes)
                    Kr::DocumentMgr::get().closeDocument(goingDocument);
                else
                    going->destroy();
            };
            listener.armed = true;

            EXPECT_THROW(primary()->currentAssetSession(a), std::runtime_error);
            EXPECT_FALSE(listener.armed) << "the listener was told";
            EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(going));

            std::vector<Named> left = {{a, "A"}, {b, "B"}, {third, "C"}};
            std::erase_if(left, [going](const Named& one) { return one.session == going; });
            expectOnlyTheShownActive(primary(), listener, left, nullptr, "after the throw");
            for (const Named& next : left) {
                EXPECT_TRUE(primary()->currentAssetSession(next.session));
                expectOnlyTheShownActive(primary(), listener, left, next.session, "switched on");
            }
            Kr::DocumentMgr::get().closeAll();
        }
}

// Session A is made current in an active window showing B, and two listeners throw: one of A's
// commands' resumption and then one of A's activation, or one of B's leaving and then one of B's
// commands' suspension. The first throw comes out of the switch, and the window shows A, or B
// again, alone active with its commands.
TEST_F(SessionTest, TwoThrowsOutOfASessionsActivationOrLeavingLetTheFirstGoOn)
{
    for (const bool asAComes : {true, false}) {
        SCOPED_TRACE(asAComes ? "A's activation" : "B's leaving");
        Throws listener;
        Kv::AssetSession* b = activate(open(L"B"));
        Kv::AssetSession* a = sessionOf(open(L"A"));
        ASSERT_TRUE(b && a && b->isActive());
        Kv::AssetSession* told = asAComes ? a : b;
        listener.road = Road::Session;
        listener.comes = asAComes;
        listener.told = told;
        listener.armed = true;
        int key = 0;
        bool commandsArmed = true;
        told->commandManager()->activeNotification()->subscribe(&key, [&commandsArmed, asAComes](bool active) {
            if (active == asAComes && std::exchange(commandsArmed, false))
                throw std::runtime_error("the commands failed");
        });

        std::string thrown;
        try {
            primary()->currentAssetSession(a);
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        told->commandManager()->activeNotification()->unsubscribe(&key);
        EXPECT_FALSE(listener.armed || commandsArmed) << "both listeners were told";
        EXPECT_EQ(thrown, asAComes ? "the commands failed" : "the listener failed") << "the first throw goes on";
        EXPECT_EQ(primary()->activeAssetSession(), told);
        for (Kv::AssetSession* one : {a, b}) {
            EXPECT_EQ(one->isActive(), one == told);
            EXPECT_EQ(one->commandManager()->isActive(), one == told);
        }
        Kr::DocumentMgr::get().closeAll();
    }
}

// A listener throws out of a design's activation, or out of the leaving of the design that the window
// showed, as the window switches between two designs of one document, whose document session stays
// active. What the interface shows of the commands is brought up to date for that activation and
// that leaving all the same, once each, as for a switch that nobody throws out of.
TEST_F(SessionTest, AThrowOutOfASessionsActivationOrLeavingStillRefreshesTheDefinitionStates)
{
    for (const bool asAComes : {true, false}) {
        SCOPED_TRACE(asAComes ? "A's activation" : "B's leaving");
        Throws listener;
        Kr::Document* document = open(L"AB");
        Kv::AssetSession* b = activate(document);
        Kv::AssetSession* a = Kv::SessionMgr::assetSession(addDesign(document, L"A"));
        ASSERT_TRUE(a && b->isActive());
        listener.road = Road::Session;
        listener.comes = asAComes;
        listener.told = asAComes ? a : b;
        listener.armed = true;
        std::map<std::string, int> refreshes;
        {
            const Kv::HookInstallation<CountedRefreshes, Kv::SessionCommands> counting(refreshes);
            EXPECT_THROW(primary()->currentAssetSession(a), std::runtime_error);
        }
        EXPECT_FALSE(listener.armed) << "the listener was told";
        // B, left, is shown again where its leaving threw.
        EXPECT_EQ(primary()->activeAssetSession(), asAComes ? a : b);
        EXPECT_EQ(refreshes["Kv::Session::activate"], 1);
        EXPECT_EQ(refreshes["Kv::Session::deactivate"], 1);
        Kr::DocumentMgr::get().closeAll();
    }
}

namespace {

/// The step of a session's end whose listener throws.
enum class EndStep { HiddenSelectionEmptied, EnvironmentLeft, EndNotice, CommandsEnd };

const char* nameOf(EndStep step)
{
    constexpr const char* names[] = {"HiddenSelectionEmptied", "EnvironmentLeft", "EndNotice", "CommandsEnd"};
    return names[static_cast<int>(step)];
}

/// Hears each asset session's end, does `onEnd` with it, and throws once out of the one of
/// `throwsAt`.
struct EndHeard final : Kv::SessionEventSite {
    explicit EndHeard(int order)
    {
        eventOrder(order);
        Kv::SessionEventSource::get().subscribe(this, true);
    }
    ~EndHeard() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
    void sessionEndForAsset(Kv::AssetSessionEvent* event) override
    {
        ended.push_back(event->assetSession());
        if (onEnd)
            onEnd(event->assetSession());
        if (event->assetSession() == throwsAt && std::exchange(armed, false))
            throw std::runtime_error("EndNotice");
    }
    std::function<void(Kv::Session*)> onEnd;
    std::vector<const Kv::AssetSession*> ended;
    const Kv::AssetSession* throwsAt = nullptr;
    bool armed = false;
};

} // namespace

// A session whose document closes empties the selection of a design it hides, leaves its environment,
// tells its listeners of its end and ends its commands, and a listener of one of these steps throws;
// so does one of the commands' end, which is the last step. The throw comes out of the close, the
// first one where two threw, and every step ran all the same: the hidden design's selection was
// emptied, the environment was left, a listener told after the thrower heard the end, and the
// commands ended.
TEST_F(SessionTest, AThrowOutOfAStepOfASessionsEndKeepsTheLaterStepsAndTheFirstThrowGoesOn)
{
    for (const EndStep step :
         {EndStep::HiddenSelectionEmptied, EndStep::EnvironmentLeft, EndStep::EndNotice, EndStep::CommandsEnd}) {
        SCOPED_TRACE(nameOf(step));
        KvTest::Workspace workspace(L"EndingEnvironment");
        Kr::Document* owner = open(L"Owner");
        Kr::Document* hiddenDocument = open(L"Hidden");
        owner->assets().front()->addHiddenChildAsset(hiddenDocument->assets().front().get());
        Kv::AssetSession* session = activate(owner);
        session->activateEnvironment(&workspace);
        ASSERT_TRUE(session->activeEnvironmentState() && session->activeEnvironmentState()->isActive());

        bool hiddenArmed = step == EndStep::HiddenSelectionEmptied;
        Kv::SelectionMgr* hiddenSelections = sessionOf(hiddenDocument)->selectionManager();
        auto* face = hiddenDocument->assets().front()->createEntity(Kr::EntityMetaType::find("Face")).get();
        hiddenSelections->selectionSet()->add(
            Kr::StrongRef<Kr::Selection>(Kr::LogicalSelection::make(Kr::ObjectPath::make(face))));
        int key = 0;
        hiddenSelections->selectionEndNotification()->subscribe(
            &key, [&hiddenArmed](const Kr::StrongRef<Kr::Selection>&) {
                if (std::exchange(hiddenArmed, false))
                    throw std::runtime_error("HiddenSelectionEmptied");
            });
        bool left = false;
        workspace.onSwitched = [&left, step](bool entered) {
            if (entered || std::exchange(left, true))
                return;
            if (step == EndStep::EnvironmentLeft)
                throw std::runtime_error("EnvironmentLeft");
        };
        EndHeard thrower(0), later(100);
        thrower.throwsAt = session;
        thrower.armed = step == EndStep::EndNotice;
        bool commandsEnded = false;
        session->commandManager()->commandFinishedNotification()->subscribe(
            &key, [&commandsEnded](Kv::CommandBase* command, bool) {
                if (!command && !std::exchange(commandsEnded, true))
                    throw std::runtime_error("CommandsEnd");
            });

        std::string thrown;
        try {
            Kr::DocumentMgr::get().closeDocument(owner);
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        EXPECT_EQ(thrown, nameOf(step)) << "the first throw goes on";
        EXPECT_FALSE(hiddenArmed || thrower.armed) << "the listener was told";
        // A selection whose listener throws as it is taken out stays in its set.
        if (step != EndStep::HiddenSelectionEmptied) {
            EXPECT_TRUE(hiddenSelections->selectionSet()->empty()) << "the hidden design's selection stands";
        }
        EXPECT_TRUE(left) << "the environment was not left";
        EXPECT_EQ(later.ended, std::vector<const Kv::AssetSession*>{session}) << "the end was not told";
        EXPECT_TRUE(commandsEnded) << "the commands did not end";
        EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(session));
        hiddenSelections->selectionEndNotification()->unsubscribe(&key);
        workspace.onSwitched = {};
        Kr::DocumentMgr::get().closeAll();
    }
}

namespace {

/// The command framework's answers to the sessions, passed on, noting what a session asks of its
/// commands once they have ended.
class AskedOnceEnded final : public Kv::SessionCommands {
public:
    explicit AskedOnceEnded(std::vector<std::string>& asked)
        : m_asked(asked)
        , m_framework(Kv::SessionCommands::get())
    {
    }

    void makeCommandMgr(Kv::AssetSession* session, Kv::CommandMgr*& made) override
    {
        m_framework.makeCommandMgr(session, made);
    }
    void destroyCommandMgr(Kv::CommandMgr* manager) override
    {
        m_ended.erase(manager);
        m_framework.destroyCommandMgr(manager);
    }
    void begin(Kv::CommandMgr* manager) override { pass(manager, "begin", &Kv::SessionCommands::begin); }
    void activate(Kv::CommandMgr* manager) override { pass(manager, "activate", &Kv::SessionCommands::activate); }
    void postActivate(Kv::CommandMgr* manager) override
    {
        pass(manager, "postActivate", &Kv::SessionCommands::postActivate);
    }
    void suspend(Kv::CommandMgr* manager) override { pass(manager, "suspend", &Kv::SessionCommands::suspend); }
    void resume(Kv::CommandMgr* manager) override { pass(manager, "resume", &Kv::SessionCommands::resume); }
    /// Ended from here on, also where a listener of the end throws.
    void end(Kv::CommandMgr* manager) override
    {
        if (!m_ended.insert(manager).second)
            m_asked.push_back("end");
        m_framework.end(manager);
    }
    void cancelActiveCommand(Kv::CommandMgr* manager) override { m_framework.cancelActiveCommand(manager); }
    void afterCalls(Kv::CommandMgr* manager, std::function<void()> work) override
    {
        m_framework.afterCalls(manager, std::move(work));
    }
    bool idle() override { return m_framework.idle(); }
    void cancelRunningCommand() override { m_framework.cancelRunningCommand(); }
    void invalidateDefinitionStates(const char* caller) override { m_framework.invalidateDefinitionStates(caller); }

private:
    void pass(Kv::CommandMgr* manager, const char* what, void (Kv::SessionCommands::*call)(Kv::CommandMgr*))
    {
        if (m_ended.count(manager))
            m_asked.push_back(what);
        (m_framework.*call)(manager);
    }

    std::vector<std::string>& m_asked;
    Kv::SessionCommands& m_framework;
    std::set<const Kv::CommandMgr*> m_ended;
};

} // namespace

// A listener destroys a session as its commands begin with it, or as its end is told, and throws
// after or not. The session ends its commands as it goes, and asks nothing more of them after: its
// begin does not suspend them, nor its end end them again.
TEST_F(SessionTest, ASessionThatGoesAsItsCommandsBeginOrItsEndIsToldAsksNothingOfItsEndedCommands)
{
    std::vector<std::string> asked;
    const Kv::HookInstallation<AskedOnceEnded, Kv::SessionCommands> noting(asked);
    std::function<void(Kv::CommandMgr*)>& commandsMade = KvTest::tellMadeForThisTest<Kv::CommandMgr>();
    for (const bool asItsCommandsBegin : {true, false})
        for (const bool throws : {false, true}) {
            SCOPED_TRACE(std::string(asItsCommandsBegin ? "as its commands begin" : "as its end is told")
                         + (throws ? ", and throws" : ""));
            asked.clear();
            bool armed = true;
            const auto destroy = [&armed, throws](Kv::Session* session) {
                if (!std::exchange(armed, false))
                    return;
                session->destroy();
                if (throws)
                    throw std::runtime_error("the listener failed");
            };
            Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Going");
            if (asItsCommandsBegin) {
                commandsMade = [&destroy](Kv::CommandMgr* made) {
                    made->activeNotification()->subscribe(made, [made, &destroy](bool active) {
                        if (active)
                            destroy(made->assetSession());
                    });
                };
                if (throws)
                    EXPECT_THROW(addDesign(document, L"Design"), std::runtime_error);
                else
                    addDesign(document, L"Design");
                EXPECT_EQ(sessionOf(document), nullptr);
            } else {
                addDesign(document, L"Design");
                Kv::AssetSession* session = sessionOf(document);
                ASSERT_NE(session, nullptr);
                EndHeard destroyer(0);
                destroyer.onEnd = destroy;
                if (throws)
                    EXPECT_THROW(Kr::DocumentMgr::get().closeDocument(document), std::runtime_error);
                else
                    Kr::DocumentMgr::get().closeDocument(document);
                EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(session));
            }
            commandsMade = {};
            EXPECT_FALSE(armed) << "the listener was told";
            EXPECT_TRUE(asked.empty()) << "asked of its ended commands: " << asked.front();
            Kr::DocumentMgr::get().closeAll();
        }
}

// A listener of a new session's begin destroys it: the listeners told after it hear no begin of
// it, of an asset session or of a document session.
TEST_F(SessionTest, ASessionThatAListenerOfItsBeginDestroysBeginsForNoListenerToldAfter)
{
    struct Begins final : Kv::SessionEventSite {
        explicit Begins(int order)
        {
            eventOrder(order);
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~Begins() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override { told(event->session(), true); }
        void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override { told(event->session(), false); }
        void told(Kv::Session* session, bool ofAsset)
        {
            begun.push_back(session);
            if (destroys && ofAsset == ofAssets && std::exchange(armed, false))
                session->destroy();
        }
        bool destroys = false;
        bool ofAssets = false;
        bool armed = false;
        std::vector<const Kv::Session*> begun;
    } destroyer(0), later(100);
    destroyer.destroys = true;
    for (const bool ofAsset : {true, false}) {
        SCOPED_TRACE(ofAsset ? "asset session" : "document session");
        destroyer.ofAssets = ofAsset;
        destroyer.armed = true;
        destroyer.begun.clear();
        later.begun.clear();
        Kr::Document* document = open(L"Begun");
        ASSERT_FALSE(destroyer.armed) << "the listener was told";
        const Kv::Session* gone = ofAsset ? destroyer.begun.back() : destroyer.begun.front();
        EXPECT_EQ(std::count(later.begun.begin(), later.begun.end(), gone), 0) << "a later listener heard it begin";
        EXPECT_EQ(later.begun.size() + 1, destroyer.begun.size());
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
    }
}

// The window showing B is deactivated, and a listener throws out of B's leaving, its commands'
// suspension, its flag, its environment's leaving or its document's leaving, before or after. The
// throw comes out of the deactivation, and the window is left whole all the same: it counts
// inactive, B is inactive with its document, its environment and its commands, and B was heard left
// as often as activated. Shown and activated again, the window has B alone active.
TEST_F(SessionTest, AThrowOutOfTheLeavingOfAWindowsSessionLeavesTheWindowInactive)
{
    KvTest::Workspace bWorkspace(L"LeftEnvironment");
    for (Road road :
         {Road::Session, Road::Commands, Road::Flag, Road::Environment, Road::DocumentBefore, Road::DocumentAfter}) {
        SCOPED_TRACE(static_cast<int>(road));
        Throws listener;
        Kr::Document* bDocument = open(L"B");
        Kv::AssetSession* b = activate(bDocument);
        ASSERT_TRUE(b && b->isActive() && primary()->active());
        b->activateEnvironment(&bWorkspace);
        listener.road = road;
        listener.comes = false;
        listener.told =
            road == Road::DocumentBefore || road == Road::DocumentAfter ? static_cast<const void*>(bDocument) : b;
        listener.armed = true;
        int key = 0;
        const auto throwsAs = [&listener](bool active) {
            if (!active)
                listener.act();
        };
        if (road == Road::Commands)
            b->commandManager()->activeNotification()->subscribe(&key, throwsAs);
        if (road == Road::Flag)
            b->activeNotification()->subscribe(&key, throwsAs);
        if (road == Road::Environment)
            bWorkspace.onSwitched = throwsAs;

        EXPECT_THROW(primary()->deactivate(), std::runtime_error);
        EXPECT_FALSE(listener.armed) << "the listener was told";
        b->commandManager()->activeNotification()->unsubscribe(&key);
        b->activeNotification()->unsubscribe(&key);
        bWorkspace.onSwitched = {};

        EXPECT_FALSE(primary()->active());
        expectOnlyTheShownActive(primary(), listener, {{b, "B"}}, nullptr, "after the throw");
        ASSERT_TRUE(primary()->currentAssetSession(b));
        primary()->activate();
        EXPECT_TRUE(primary()->active());
        expectOnlyTheShownActive(primary(), listener, {{b, "B"}}, b, "shown again");
        Kr::DocumentMgr::get().closeAll();
    }
}

// The window shows C, alone in its document or beside a sibling design, and C goes outside any
// switch: its client destroys it, its design closes while its document stays open, or a client deletes
// its design (the registry closes its session later, by a task, which the design no longer names). A
// listener of the leaving of C's document says nothing, throws out of its leaving before, or shows a
// design again from its active flag, C's sibling or A. The window shows what the listener named, else none, and C's
// document is left, each step once, rather than stay active with none of its designs shown, and then beside the next
// one shown; one shown again from its flag comes once more, so that every document was last told what its flag says. A
// throw comes out once the document was left. Switched on to A, the window has A's document alone active.
TEST_F(SessionTest, ASessionShownDestroyedOutsideASwitchHasItsDocumentLeft)
{
    enum class Answer { Nothing, Throws, ShowsTheSibling, ShowsA };
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (document == leaving && !comes && before && answer == Answer::Throws && std::exchange(armed, false))
                throw std::runtime_error("the listener failed");
        }
        void act()
        {
            if (named && std::exchange(armed, false))
                Kv::SessionMgr::get(0, true)->currentAssetSession(named);
        }
        const Kr::Document* leaving = nullptr;
        Answer answer = Answer::Nothing;
        Kv::AssetSession* named = nullptr;
        bool armed = false;
    };
    constexpr const char* answers[] = {"says nothing", "throws", "shows the sibling", "shows A"};
    enum class Goes { Destroyed, DesignCloses, DesignDeleted };
    constexpr const char* goes[] = {"destroyed, ", "its design closes, ", "its design deleted, "};
    for (const Goes how : {Goes::Destroyed, Goes::DesignCloses, Goes::DesignDeleted})
        for (const bool sibling : {false, true})
            for (const Answer answer : {Answer::Nothing, Answer::Throws, Answer::ShowsTheSibling, Answer::ShowsA}) {
                if (answer == Answer::ShowsTheSibling && !sibling)
                    continue;
                SCOPED_TRACE(std::string(goes[static_cast<int>(how)]) + (sibling ? "beside a sibling, " : "alone, ")
                             + "the listener " + answers[static_cast<int>(answer)]);
                Kr::Document* cDocument = open(L"C");
                Kv::AssetSession* c = activate(cDocument);
                Kv::AssetSession* cSibling =
                    sibling ? Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling")) : nullptr;
                Kr::Document* aDocument = open(L"A");
                Kv::AssetSession* a = sessionOf(aDocument);
                Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
                ASSERT_TRUE(a && c && cSession && c->isActive() && cSession->isActive());
                Told told;
                told.leaving = cDocument;
                told.answer = answer;
                told.named = answer == Answer::ShowsTheSibling ? cSibling : answer == Answer::ShowsA ? a : nullptr;
                told.armed = answer != Answer::Nothing;
                int key = 0;
                cSession->activeNotification()->subscribe(&key, [&told](bool active) {
                    if (!active)
                        told.act();
                });

                std::string thrown;
                try {
                    if (how == Goes::DesignCloses) {
                        closeFirstDesign(cDocument);
                    } else if (how == Goes::DesignDeleted) {
                        deleteFirstDesign(cDocument);
                    } else {
                        c->destroy();
                    }
                } catch (const std::runtime_error& error) {
                    thrown = error.what();
                }
                cSession->activeNotification()->unsubscribe(&key);
                EXPECT_EQ(thrown, answer == Answer::Throws ? "the listener failed" : "") << "the throw goes on";
                EXPECT_FALSE(told.armed) << "the listener was told";
                EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(c));

                EXPECT_EQ(primary()->activeAssetSession(), told.named);
                std::vector<Kv::AssetSession*> sessions = {a};
                if (cSibling)
                    sessions.push_back(cSibling);
                for (Kv::AssetSession* one : sessions)
                    EXPECT_EQ(one->isActive(), one == told.named) << "a session active the window does not show";
                EXPECT_EQ(cSession->isActive(), told.named && told.named->documentSession() == cSession)
                    << "C's document active though the window shows none of its designs, or inactive under one";
                told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, cDocument});
                EXPECT_TRUE(primary()->currentAssetSession(a));
                EXPECT_TRUE(a->documentSession()->isActive());
                EXPECT_FALSE(cSession->isActive()) << "two documents are active in one window";
                Kr::DocumentMgr::get().closeAll();
            }
}

// The window shows B, beside a sibling design, and a listener destroys B from inside a step: of B's
// leaving, as the window switches to A or to B's sibling; of the leaving of B's document, before,
// at its active flag or after, as the window switches to A; or of the coming of B's document,
// before, at its flag or after, as the window brings it back past a throw out of A's coming. The
// window takes B away as it goes, inside the step that the switch or the bring-back tells: B's
// document is left once, by what tells that step, each step once, rather than told its leaving a
// second time inside the first, or told that it came once it was left, and it comes again for the
// sibling shown. Every document was last told what its flag says, and the window shows the design
// it was switched to, or none, with its document alone active.
TEST_F(SessionTest, ASessionShownThatAListenerDestroysInsideAStepOfASwitchHasEachDocumentToldOnce)
{
    enum class Road { LeavingB, LeavingBsDocument, BringingBsDocumentBack };
    constexpr const char* roads[] = {"B's leaving", "the leaving of B's document", "the coming back of B's document"};
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (comes && before && document == throwsAsItComes && std::exchange(throws, false))
                throw std::runtime_error("the first throw");
            if (document == target && comes == atComing && step == (before ? 0 : 2))
                act();
        }
        void act()
        {
            if (std::exchange(armed, false))
                destroyed->destroy();
        }
        const Kr::Document* throwsAsItComes = nullptr;
        bool throws = false;
        const Kr::Document* target = nullptr;
        bool atComing = false;
        int step = 1;
        Kv::AssetSession* destroyed = nullptr;
        bool armed = true;
    };
    struct Row {
        Road road;
        int step;
        bool toTheSibling;
    };
    const Row rows[] = {{Road::LeavingB, 1, false},
                        {Road::LeavingB, 1, true},
                        {Road::LeavingBsDocument, 0, false},
                        {Road::LeavingBsDocument, 1, false},
                        {Road::LeavingBsDocument, 2, false},
                        {Road::BringingBsDocumentBack, 0, false},
                        {Road::BringingBsDocumentBack, 1, false},
                        {Road::BringingBsDocumentBack, 2, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(roads[static_cast<int>(row.road)]) + ", " + documentSteps[row.step]
                     + (row.toTheSibling ? ", to B's sibling" : ", to A"));
        Kr::Document* bDocument = open(L"B");
        Kv::AssetSession* b = activate(bDocument);
        Kv::AssetSession* bSibling = Kv::SessionMgr::assetSession(addDesign(bDocument, L"Sibling"));
        Kr::Document* aDocument = open(L"A");
        Kv::AssetSession* a = sessionOf(aDocument);
        Kv::DocumentSession* bSession = Kv::SessionMgr::documentSession(bDocument);
        ASSERT_TRUE(a && b && bSibling && bSession && bSession->isActive());
        Told told;
        told.destroyed = b;
        told.throws = row.road == Road::BringingBsDocumentBack;
        told.throwsAsItComes = aDocument;
        told.target = row.road == Road::LeavingB ? nullptr : bDocument;
        told.atComing = row.road == Road::BringingBsDocumentBack;
        told.step = row.step;
        int key = 0;
        Kv::Session* flagged = row.road == Road::LeavingB ? static_cast<Kv::Session*>(b) : bSession;
        flagged->activeNotification()->subscribe(&key, [&told, &row](bool active) {
            if (row.step == 1 && active == (row.road == Road::BringingBsDocumentBack))
                told.act();
        });

        Kv::AssetSession* to = row.toTheSibling ? bSibling : a;
        std::string thrown;
        try {
            primary()->currentAssetSession(to);
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        // B's own notice went with B.
        if (row.road != Road::LeavingB)
            flagged->activeNotification()->unsubscribe(&key);
        EXPECT_EQ(thrown, told.atComing ? "the first throw" : "") << "the first throw goes on";
        EXPECT_FALSE(told.armed) << "the road was reached";
        EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(b));

        Kv::AssetSession* shown = told.atComing ? nullptr : to;
        EXPECT_EQ(primary()->activeAssetSession(), shown);
        for (Kv::AssetSession* one : {a, bSibling})
            EXPECT_EQ(one->isActive(), one == shown) << "a session active the window does not show";
        EXPECT_EQ(bSession->isActive(), shown == bSibling) << "B's document active under none of its designs, or "
                                                              "inactive under its sibling";
        EXPECT_EQ(a->documentSession()->isActive(), shown == a);
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument}, true);
        Kr::DocumentMgr::get().closeAll();
    }
}

// The window shows C, and its client takes C out of the window directly, or C's design closes while
// its document stays open (the registry's close). A listener of C's leaving says nothing, throws,
// shows A, shows C again (at its active flag, or as its leaving is told), destroys C or closes the
// window. Taken out by its client, C is left as a switch leaves it, once, rather than stay active
// beside the next session shown, and its document with it, also where the listener destroyed C;
// shown again, it is active and shown. The registry's close tells C no leaving before its end, as
// the close of a document tells none. The window shows one active session at most, with its
// document alone active.
TEST_F(SessionTest, ASessionShownThatItsClientTakesOutOfTheWindowIsLeftWithItsDocument)
{
    enum class Answer {
        Nothing,
        Throws,
        ShowsA,
        ShowsCAgain,
        ShowsCAgainAsItsLeavingIsTold,
        DestroysC,
        ClosesTheWindow
    };
    constexpr const char* answers[] = {"says nothing",
                                       "throws",
                                       "shows A",
                                       "shows C again at its flag",
                                       "shows C again as its leaving is told",
                                       "destroys C",
                                       "closes the window"};
    for (const bool designCloses : {false, true})
        for (const Answer answer :
             {Answer::Nothing, Answer::Throws, Answer::ShowsA, Answer::ShowsCAgain,
              Answer::ShowsCAgainAsItsLeavingIsTold, Answer::DestroysC, Answer::ClosesTheWindow}) {
            if (designCloses && answer != Answer::Nothing)
                continue;
            SCOPED_TRACE(std::string(designCloses ? "its design closes, " : "its client takes it out, ")
                         + "a listener of its leaving " + answers[static_cast<int>(answer)]);
            Kr::Document* cDocument = open(L"C");
            Kv::AssetSession* c = activate(cDocument);
            Kr::Document* aDocument = open(L"A");
            Kv::AssetSession* a = sessionOf(aDocument);
            Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
            ASSERT_TRUE(a && c && cSession && c->isActive() && cSession->isActive());
            int leavings = 0;
            bool armed = true;
            int key = 0;
            c->activeNotification()->subscribe(&key, [&, c, a](bool active) {
                if (active)
                    return;
                ++leavings;
                if (!std::exchange(armed, false))
                    return;
                if (answer == Answer::Throws)
                    throw std::runtime_error("the listener failed");
                if (answer == Answer::ShowsA || answer == Answer::ShowsCAgain)
                    Kv::SessionMgr::get(0, true)->currentAssetSession(answer == Answer::ShowsA ? a : c);
                if (answer == Answer::ClosesTheWindow)
                    Kv::SessionMgr::remove(0);
                if (answer == Answer::DestroysC)
                    c->destroy();
            });

            struct HearsItsLeaving final : Kv::SessionEventSite {
                HearsItsLeaving() { Kv::SessionEventSource::get().subscribe(this, true); }
                ~HearsItsLeaving() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
                void sessionDeactivateForAsset(Kv::AssetSessionEvent* event) override
                {
                    if (event->assetSession() == shows && std::exchange(armed, false))
                        Kv::SessionMgr::get(0, true)->currentAssetSession(shows);
                }
                Kv::AssetSession* shows = nullptr;
                bool armed = true;
            } hearsItsLeaving;
            if (answer == Answer::ShowsCAgainAsItsLeavingIsTold) {
                hearsItsLeaving.shows = c;
                armed = false;
            } else {
                hearsItsLeaving.armed = false;
            }

            int documentLeavings = 0;
            cSession->activeNotification()->subscribe(&key, [&documentLeavings](bool active) {
                if (!active)
                    ++documentLeavings;
            });

            std::string thrown;
            try {
                if (designCloses) {
                    closeFirstDesign(cDocument);
                } else {
                    primary()->removeAssetSession(c);
                }
            } catch (const std::runtime_error& error) {
                thrown = error.what();
            }
            EXPECT_EQ(thrown, answer == Answer::Throws ? "the listener failed" : "") << "the throw goes on";
            if (designCloses) {
                EXPECT_EQ(leavings, 0) << "the registry's close told the session a leaving before its end";
                EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(c));
            } else {
                // C's own notice went with C.
                if (answer != Answer::DestroysC)
                    c->activeNotification()->unsubscribe(&key);
                EXPECT_FALSE(armed || hearsItsLeaving.armed) << "the listener was told";
                EXPECT_EQ(leavings, 1) << "C left more than once, or not at all";
                if (answer == Answer::ShowsCAgain || answer == Answer::ShowsCAgainAsItsLeavingIsTold) {
                    EXPECT_EQ(primary()->activeAssetSession(), c);
                    EXPECT_TRUE(c->isActive()) << "the session shown again inactive";
                    EXPECT_EQ(documentLeavings, 0) << "C's document left though C was shown again";
                } else if (answer == Answer::DestroysC) {
                    EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(c));
                } else {
                    EXPECT_FALSE(c->isActive()) << "the session taken out stayed active";
                }
            }
            if (answer == Answer::ClosesTheWindow) {
                cSession->activeNotification()->unsubscribe(&key);
                Kr::DocumentMgr::get().closeAll();
                continue;
            }
            Kv::AssetSession* shown = answer == Answer::ShowsA ? a
                                    : answer == Answer::ShowsCAgain || answer == Answer::ShowsCAgainAsItsLeavingIsTold
                                        ? c
                                        : nullptr;
            EXPECT_EQ(primary()->activeAssetSession(), shown);
            EXPECT_EQ(a->isActive(), shown == a);
            EXPECT_EQ(cSession->isActive(), shown == c) << "C's document active under none of its designs";
            EXPECT_EQ(a->documentSession()->isActive(), shown == a);

            cSession->activeNotification()->unsubscribe(&key);
            EXPECT_TRUE(primary()->currentAssetSession(a));
            EXPECT_TRUE(a->isActive() && a->documentSession()->isActive());
            if (!designCloses && answer != Answer::DestroysC) {
                EXPECT_FALSE(c->isActive()) << "two sessions active in one window";
            }
            EXPECT_FALSE(cSession->isActive()) << "two documents active in one window";
            Kr::DocumentMgr::get().closeAll();
        }
}

// The window shows C, beside a sibling design, and C goes outside a switch: its client destroys it,
// takes it out of the window, or its design closes while its document stays open. A listener of a
// step of the leaving of C's document, before, at its active flag or after, shows the sibling, which
// brings the document again, destroys the sibling, and shows A. The document, brought again and
// then left again inside that step, ends inactive and last told that it left, each step told as
// often as it began, rather than stay active beside A's; A is shown with its document alone active.
TEST_F(SessionTest, ADocumentBroughtAgainAndLeftAgainInsideAStepOfItsLeavingEndsLeft)
{
    enum class Goes { Destroyed, TakenOut, DesignCloses };
    constexpr const char* goes[] = {"destroyed", "taken out", "its design closes"};
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (document == leaving && !comes && step == (before ? 0 : 2))
                act();
        }
        void act()
        {
            if (!std::exchange(armed, false))
                return;
            Kv::SessionMgr::get(0, true)->currentAssetSession(sibling);
            sibling->destroy();
            Kv::SessionMgr::get(0, true)->currentAssetSession(a);
        }
        const Kr::Document* leaving = nullptr;
        int step = 1;
        Kv::AssetSession* sibling = nullptr;
        Kv::AssetSession* a = nullptr;
        bool armed = true;
    };
    for (const Goes how : {Goes::Destroyed, Goes::TakenOut, Goes::DesignCloses})
        for (const int step : {0, 1, 2}) {
            SCOPED_TRACE(std::string(goes[static_cast<int>(how)]) + ", " + documentSteps[step]);
            Kr::Document* cDocument = open(L"C");
            Kv::AssetSession* c = activate(cDocument);
            Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling"));
            Kr::Document* aDocument = open(L"A");
            Kv::AssetSession* a = sessionOf(aDocument);
            Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
            ASSERT_TRUE(a && c && sibling && cSession && cSession->isActive());
            Told told;
            told.leaving = cDocument;
            told.step = step;
            told.sibling = sibling;
            told.a = a;
            int key = 0;
            cSession->activeNotification()->subscribe(&key, [&told, step](bool active) {
                if (step == 1 && !active)
                    told.act();
            });

            if (how == Goes::Destroyed) {
                c->destroy();
            } else if (how == Goes::TakenOut) {
                primary()->removeAssetSession(c);
            } else {
                closeFirstDesign(cDocument);
            }
            cSession->activeNotification()->unsubscribe(&key);
            EXPECT_FALSE(told.armed) << "the road was reached";

            EXPECT_EQ(primary()->activeAssetSession(), a);
            EXPECT_TRUE(a->isActive());
            EXPECT_TRUE(a->documentSession()->isActive());
            EXPECT_FALSE(cSession->isActive()) << "two documents active in one window";
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, cDocument});
            Kr::DocumentMgr::get().closeAll();
        }
}

namespace {

/// A listener of the coming and leaving of a document that answers each step before of them with the
/// switches of `answer`, told whether the document comes, and keeps out of its own acts. It gives up
/// by itself long after the bound of session switches should have stopped it, so that a fault shows as
/// a failure rather than as a run without end.
struct AnswersEachStepBefore final : CountsDocumentSteps {
    static constexpr int givesUpAfter = 2000;

    void hear(const Kr::Document* document, bool comes, bool before) override
    {
        if (document != target || !before || busy || asked >= givesUpAfter)
            return;
        const bool was = std::exchange(busy, true);
        ++asked;
        answer(comes);
        busy = was;
    }
    /// Makes SESSION current in WINDOW, and counts the switch there where it was made.
    void switchTo(int window, Kv::AssetSession* session)
    {
        if (Kv::SessionMgr::get(window, true)->currentAssetSession(session))
            ++made[window];
    }
    /// Once the call that it answered returned, it answers no more: it was asked more than twice, and
    /// refused by the bound long before it gave up, having made no more switches than the bound allows
    /// one call, and the log says once why the switches stopped.
    void expectStoppedAtOneBound()
    {
        const int answered = std::exchange(asked, givesUpAfter);
        EXPECT_GT(answered, 2) << "the road was reached";
        EXPECT_LT(answered, givesUpAfter) << "the switches stopped";
        int all = 0;
        for (const auto& [window, count] : made)
            all += count;
        EXPECT_LE(all, Kv::SwitchBound::mostSwitches) << "more switches made than the bound allows one call";
        const std::vector<Kr::AppLogMgr::Line> log = Kr::AppLogMgr::get().lines();
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const Kr::AppLogMgr::Line& line) {
                                    return line.text.find(L"Session switches asked by listeners") != std::wstring::npos;
                                }),
                  1)
            << "the log says once why the switches stopped";
    }

    const Kr::Document* target = nullptr;
    std::function<void(bool comes)> answer;
    bool busy = false;
    int asked = 0;
    /// Per window, the switches made there.
    std::map<int, int> made;
};

} // namespace

// The window shows C, beside a sibling design, and C goes outside any switch: its client destroys
// it, takes it out of the window, its design closes while its document stays open, or a client
// deletes its design. A listener
// that keeps out of its own acts shows the sibling at each step before of the leaving of C's
// document, which brings the document back for it, and A at each step before of its coming. The
// bring-back's rounds count toward the bound of session switches, as a switch's do, rather than go
// round for ever: the listener is refused in the end, the log says once why, the window shows A or
// the sibling with that document alone active, each last told what its flag says, and the next
// switch is made.
TEST_F(SessionTest, ListenersThatAnswerEachStepOfADocumentBroughtBackOutsideASwitchAreStoppedInTheEnd)
{
    enum class Goes { Destroyed, TakenOut, DesignCloses, DesignDeleted };
    constexpr const char* goes[] = {"destroyed", "taken out", "its design closes", "its design deleted"};
    for (const Goes how : {Goes::Destroyed, Goes::TakenOut, Goes::DesignCloses, Goes::DesignDeleted}) {
        SCOPED_TRACE(goes[static_cast<int>(how)]);
        Kr::Document* cDocument = open(L"C");
        Kv::AssetSession* c = activate(cDocument);
        Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling"));
        Kr::Document* aDocument = open(L"A");
        Kv::AssetSession* a = sessionOf(aDocument);
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        ASSERT_TRUE(a && c && sibling && cSession && cSession->isActive());
        AnswersEachStepBefore told;
        told.target = cDocument;
        told.answer = [&told, a, sibling](bool comes) { told.switchTo(0, comes ? a : sibling); };

        // Only the line of this row is counted.
        Kr::AppLogMgr::get().clear();
        if (how == Goes::Destroyed) {
            c->destroy();
        } else if (how == Goes::TakenOut) {
            primary()->removeAssetSession(c);
        } else if (how == Goes::DesignCloses) {
            closeFirstDesign(cDocument);
        } else {
            deleteFirstDesign(cDocument);
        }
        told.expectStoppedAtOneBound();
        Kv::AssetSession* shown = primary()->activeAssetSession();
        ASSERT_TRUE(shown == a || shown == sibling);
        for (Kv::AssetSession* one : {a, sibling})
            EXPECT_EQ(one->isActive(), one == shown) << "a session active the window does not show";
        EXPECT_EQ(cSession->isActive(), shown == sibling);
        EXPECT_EQ(a->documentSession()->isActive(), shown == a);
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, cDocument});

        Kv::AssetSession* other = shown == a ? sibling : a;
        EXPECT_TRUE(primary()->currentAssetSession(other)) << "the next call switches";
        EXPECT_TRUE(other->isActive() && other->documentSession()->isActive());
        EXPECT_FALSE(shown->isActive());
        EXPECT_NE(cSession->isActive(), a->documentSession()->isActive()) << "one document active";
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 0 shows C, beside siblings S0 and S1, and window 1, active too, shows B; C's client takes C
// out of window 0. A listener that keeps out of its own acts shows S0 in window 0 at the step before
// of the leaving of C's document, which window 0 then brings back, and answers each step before of
// that coming with A in window 0 and of its leaving with S0 there again, so that window 0 goes round;
// after forty switches it answers a leaving with S1 in window 1 instead, which window 1 brings back
// once window 0 ends showing A, and window 1 goes round in turn, with B and S1. The leaving and both
// bring-backs count as one call toward the bound of session switches: the listener is refused after
// a hundred switches in all, made in both windows, the log says once why, and each document was told
// every step to its end and last what its flag says, C's active under the design window 1 shows.
TEST_F(SessionTest, ListenersThatAnswerEachStepOfADocumentBroughtBackInTwoWindowsAreStoppedAtOneBound)
{
    // The switches that window 0 makes before the listener hands the rounds on to window 1.
    constexpr int handsOnAfter = 40;
    Kr::Document* cDocument = open(L"C");
    Kv::AssetSession* c = activate(cDocument);
    Kv::AssetSession* s0 = Kv::SessionMgr::assetSession(addDesign(cDocument, L"S0"));
    Kv::AssetSession* s1 = Kv::SessionMgr::assetSession(addDesign(cDocument, L"S1"));
    Kr::Document* aDocument = open(L"A");
    Kr::Document* bDocument = open(L"B");
    Kv::AssetSession* a = sessionOf(aDocument);
    Kv::AssetSession* b = sessionOf(bDocument);
    Kv::SessionMgr* second = Kv::SessionMgr::get(1, true);
    ASSERT_TRUE(c && s0 && s1 && second && second->currentAssetSession(b));
    second->activate();
    AnswersEachStepBefore told;
    told.target = cDocument;
    int window = 0;
    told.answer = [&](bool comes) {
        if (!comes && window == 0 && told.made[0] >= handsOnAfter)
            window = 1;
        if (window == 0) {
            told.switchTo(0, comes ? a : s0);
        } else {
            told.switchTo(1, comes ? b : s1);
        }
    };

    // Only the lines of this removal are counted.
    Kr::AppLogMgr::get().clear();
    primary()->removeAssetSession(c);
    told.expectStoppedAtOneBound();
    EXPECT_GE(told.made[0], handsOnAfter) << "window 0 went round";
    EXPECT_GT(told.made[1], 2) << "window 1 went round";
    EXPECT_EQ(primary()->activeAssetSession(), a);
    Kv::AssetSession* shown = second->activeAssetSession();
    ASSERT_TRUE(shown == b || shown == s1);
    EXPECT_EQ(Kv::SessionMgr::documentSession(cDocument)->isActive(), shown == s1);
    told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
    Kv::SessionMgr::remove(1);
}

// Window 0 shows C, beside its sibling, and window 1, active too, shows B, and window 0 closes. A
// listener that keeps out of its own acts shows the sibling in window 1 at the step before of the
// leaving of C's document that the close tells, which window 1 then brings back, and answers each step
// before of that coming with B in window 1 and of its leaving with the sibling there again. The
// close's leaving and the bring-back count as one call toward the bound of session switches, as a
// switch's do, rather than go round for ever: the listener is refused in the end, the log says once
// why, and each document was told every step to its end and last what its flag says, C's active
// where window 1 shows the sibling.
TEST_F(SessionTest, ListenersThatAnswerEachStepOfADocumentBroughtBackAsAWindowClosesAreStoppedInTheEnd)
{
    Kr::Document* cDocument = open(L"C");
    Kv::AssetSession* c = activate(cDocument);
    Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling"));
    Kr::Document* bDocument = open(L"B");
    Kv::AssetSession* b = sessionOf(bDocument);
    Kv::SessionMgr* second = Kv::SessionMgr::get(1, true);
    ASSERT_TRUE(c && sibling && second && second->currentAssetSession(b));
    second->activate();
    AnswersEachStepBefore told;
    told.target = cDocument;
    told.answer = [&told, b, sibling](bool comes) { told.switchTo(1, comes ? b : sibling); };

    // Only the lines of this close are counted.
    Kr::AppLogMgr::get().clear();
    Kv::SessionMgr::remove(0);
    told.expectStoppedAtOneBound();
    EXPECT_EQ(Kv::SessionMgr::get(0, false), nullptr) << "the window closed";
    Kv::AssetSession* shown = second->activeAssetSession();
    ASSERT_TRUE(shown == b || shown == sibling);
    EXPECT_EQ(Kv::SessionMgr::documentSession(cDocument)->isActive(), shown == sibling);
    EXPECT_EQ(Kv::SessionMgr::documentSession(bDocument)->isActive(), shown == b);
    told.expectEveryStepEndedAndTheLastAsItsFlagSays({bDocument, cDocument});
    Kv::SessionMgr::remove(1);
}

// The window shows C, and C goes outside a switch: its client takes it out of the window or
// destroys it, its design closes while its document stays open, or its document closes. A listener
// closes the window as C's leaving is told (taken out), at a step of the leaving of C's document,
// before, at its active flag or after, or as the window lets C go (destroyed, or its document
// closes). C's document, still open, is left all the same, each step once, as a switch's leaving goes
// on past the close of its window, rather than stay active with no window showing it, and then beside
// A's once a new window shows A. One that shows C's sibling first and then closes the window leaves the sibling
// active, and its document is left by the close, as a window closed outright leaves the document it
// shows, also where the listener then destroys the sibling, which the closed window no longer names.
TEST_F(SessionTest, AListenerThatClosesTheWindowAsTheSessionShownGoesHasItsDocumentLeft)
{
    enum class Goes { TakenOut, Destroyed, DesignCloses, DocumentCloses };
    constexpr const char* goes[] = {"taken out", "destroyed", "its design closes", "its document closes"};
    enum class At { ItsLeaving, DocumentBefore, DocumentFlag, DocumentAfter, ItsRemoval };
    constexpr const char* ats[] = {"C's leaving", "its document's leaving before", "its document's flag",
                                   "its document's leaving after", "the window letting C go"};
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (document == target && !comes && at == (before ? At::DocumentBefore : At::DocumentAfter))
                act();
        }
        void act()
        {
            if (!std::exchange(armed, false))
                return;
            if (showsFirst)
                Kv::SessionMgr::get(0, true)->currentAssetSession(showsFirst);
            Kv::SessionMgr::remove(0);
            if (showsFirst && destroysItAfter)
                showsFirst->destroy();
        }
        const Kr::Document* target = nullptr;
        At at = At::ItsLeaving;
        Kv::AssetSession* showsFirst = nullptr;
        bool destroysItAfter = false;
        bool armed = true;
    };
    enum class First { ShowsNothing, ShowsTheSibling, ShowsTheSiblingAndDestroysItAfter };
    constexpr const char* firsts[] = {"", ", the sibling shown first", ", the sibling shown first and destroyed after"};
    struct Row {
        Goes how;
        At at;
        First first = First::ShowsNothing;
    };
    const Row rows[] = {{Goes::TakenOut, At::ItsLeaving},
                        {Goes::TakenOut, At::DocumentBefore},
                        {Goes::TakenOut, At::DocumentFlag},
                        {Goes::TakenOut, At::DocumentAfter},
                        {Goes::Destroyed, At::DocumentBefore},
                        {Goes::Destroyed, At::DocumentFlag},
                        {Goes::Destroyed, At::DocumentAfter},
                        {Goes::DesignCloses, At::DocumentBefore},
                        {Goes::DesignCloses, At::DocumentFlag},
                        {Goes::DesignCloses, At::DocumentAfter},
                        {Goes::DocumentCloses, At::ItsRemoval},
                        {Goes::Destroyed, At::ItsRemoval},
                        {Goes::DesignCloses, At::ItsRemoval},
                        {Goes::TakenOut, At::ItsLeaving, First::ShowsTheSibling},
                        {Goes::TakenOut, At::ItsLeaving, First::ShowsTheSiblingAndDestroysItAfter}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(goes[static_cast<int>(row.how)]) + ", the window closed at "
                     + ats[static_cast<int>(row.at)] + firsts[static_cast<int>(row.first)]);
        Kr::Document* cDocument = open(L"C");
        Kv::AssetSession* c = activate(cDocument);
        Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling"));
        Kr::Document* aDocument = open(L"A");
        Kv::AssetSession* a = sessionOf(aDocument);
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        ASSERT_TRUE(a && c && sibling && cSession && cSession->isActive());
        Told told;
        told.target = cDocument;
        told.at = row.at;
        const bool siblingShown = row.first != First::ShowsNothing;
        told.showsFirst = siblingShown ? sibling : nullptr;
        told.destroysItAfter = row.first == First::ShowsTheSiblingAndDestroysItAfter;
        int key = 0;
        if (row.at == At::ItsLeaving)
            c->activeNotification()->subscribe(&key, [&told](bool active) {
                if (!active)
                    told.act();
            });
        if (row.at == At::DocumentFlag)
            cSession->activeNotification()->subscribe(&key, [&told](bool active) {
                if (!active)
                    told.act();
            });
        if (row.at == At::ItsRemoval)
            primary()->assetSessionRemovedNotification()->subscribe(&key, [&told](Kv::AssetSession*) { told.act(); });

        if (row.how == Goes::TakenOut) {
            primary()->removeAssetSession(c);
        } else if (row.how == Goes::Destroyed) {
            c->destroy();
        } else if (row.how == Goes::DesignCloses) {
            closeFirstDesign(cDocument);
        } else {
            Kr::DocumentMgr::get().closeDocument(cDocument);
        }
        if (row.at == At::ItsLeaving)
            c->activeNotification()->unsubscribe(&key);
        if (row.at == At::DocumentFlag)
            cSession->activeNotification()->unsubscribe(&key);
        EXPECT_FALSE(told.armed) << "the listener was told";
        EXPECT_EQ(Kv::SessionMgr::get(0, false), nullptr) << "the window closed";
        if (row.how == Goes::DocumentCloses) {
            EXPECT_EQ(Kv::SessionMgr::documentSession(cDocument), nullptr);
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument});
        } else {
            if (row.how == Goes::TakenOut) {
                EXPECT_FALSE(c->isActive()) << "the session taken out stayed active";
            }
            if (told.destroysItAfter) {
                EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(sibling));
            } else {
                EXPECT_EQ(sibling->isActive(), siblingShown);
            }
            EXPECT_FALSE(cSession->isActive()) << "C's document active with no window showing it";
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, cDocument});
        }

        ASSERT_TRUE(primary()->currentAssetSession(a));
        primary()->activate();
        EXPECT_TRUE(a->isActive() && a->documentSession()->isActive());
        if (row.how != Goes::DocumentCloses) {
            EXPECT_FALSE(cSession->isActive()) << "two documents active";
        }
        Kr::DocumentMgr::get().closeAll();
    }
}

// The window shows C, and C's document closes: the close ends C and its document with no leaving,
// as it tells none of a design it closes, rather than tell the document it was left as it goes; also
// where a listener of the window letting C go closes the window, whose close leaves no closing
// document.
TEST_F(SessionTest, ADocumentThatClosesUnderTheSessionShownIsToldNoLeaving)
{
    for (const bool sibling : {false, true})
        for (const bool closesTheWindow : {false, true}) {
            SCOPED_TRACE(std::string(sibling ? "beside a sibling" : "alone")
                         + (closesTheWindow ? ", the window closed as it lets C go" : ""));
            Kr::Document* cDocument = open(L"C");
            Kv::AssetSession* c = activate(cDocument);
            if (sibling)
                addDesign(cDocument, L"Sibling");
            ASSERT_TRUE(c && c->documentSession()->isActive());
            struct Told final : CountsDocumentSteps {
                void hear(const Kr::Document*, bool, bool) override {}
            } told;
            bool closed = false;
            int key = 0;
            if (closesTheWindow)
                primary()->assetSessionRemovedNotification()->subscribe(&key, [&closed](Kv::AssetSession*) {
                    if (!std::exchange(closed, true))
                        Kv::SessionMgr::remove(0);
                });

            Kr::DocumentMgr::get().closeDocument(cDocument);
            EXPECT_EQ(closed, closesTheWindow) << "the listener was told";
            EXPECT_EQ(Kv::SessionMgr::documentSession(cDocument), nullptr);
            EXPECT_EQ(primary()->activeAssetSession(), nullptr);
            EXPECT_EQ(told.heard[cDocument][2], 0) << "the closing document was told its leaving began";
            EXPECT_EQ(told.heard[cDocument][3], 0) << "the closing document was told it was left";
        }
}

// Window 1 shows C's sibling, with C's document active, and window 0, not activated, names C
// current. C goes from window 0: its client takes it out, destroys it, or its design closes. Window
// 0, which shows nothing, leaves nothing: C's document stays active under the sibling window 1
// shows.
TEST_F(SessionTest, AWindowNotActivatedLeavesNoDocumentAsTheSessionItNamesGoes)
{
    enum class Goes { TakenOut, Destroyed, DesignCloses };
    constexpr const char* goes[] = {"taken out", "destroyed", "its design closes"};
    for (const Goes how : {Goes::TakenOut, Goes::Destroyed, Goes::DesignCloses}) {
        SCOPED_TRACE(goes[static_cast<int>(how)]);
        Kr::Document* cDocument = open(L"C");
        Kv::AssetSession* c = sessionOf(cDocument);
        Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling"));
        primary()->deactivate();
        Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
        ASSERT_TRUE(c && sibling && other && other->currentAssetSession(sibling));
        other->activate();
        ASSERT_TRUE(primary()->currentAssetSession(c));
        ASSERT_FALSE(primary()->active());
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        ASSERT_TRUE(sibling->isActive() && cSession->isActive());

        if (how == Goes::TakenOut) {
            primary()->removeAssetSession(c);
        } else if (how == Goes::Destroyed) {
            c->destroy();
        } else {
            closeFirstDesign(cDocument);
        }
        EXPECT_EQ(primary()->currentAssetSession(), nullptr);
        EXPECT_EQ(other->activeAssetSession(), sibling);
        EXPECT_TRUE(sibling->isActive());
        EXPECT_TRUE(cSession->isActive()) << "a window that shows nothing left the document another window shows";
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// The window shows C, whose client takes it out, and a listener of the window's notice of that
// removal closes the window and then asks the closed window, which it still holds, to take C out
// again. The closed window tells nothing more: C hears no leaving from it, and stays as the close
// left it, active, with its document left by the close.
TEST_F(SessionTest, AClosedWindowAskedToTakeOutTheSessionItShowedTellsItNoLeaving)
{
    Kr::Document* cDocument = open(L"C");
    Kv::AssetSession* c = activate(cDocument);
    Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
    ASSERT_TRUE(c && c->isActive() && cSession->isActive());
    Kv::SessionMgr* window = primary();
    bool closed = false;
    int leavingsOnceClosed = 0;
    int key = 0;
    window->assetSessionRemovedNotification()->subscribe(&key, [&, window](Kv::AssetSession* removed) {
        if (removed != c || std::exchange(closed, true))
            return;
        Kv::SessionMgr::remove(0);
        window->removeAssetSession(c);
    });
    c->activeNotification()->subscribe(&key, [&](bool active) {
        if (!active && closed)
            ++leavingsOnceClosed;
    });

    window->removeAssetSession(c);
    c->activeNotification()->unsubscribe(&key);
    EXPECT_TRUE(closed) << "the listener was told";
    EXPECT_EQ(Kv::SessionMgr::get(0, false), nullptr);
    EXPECT_EQ(leavingsOnceClosed, 0) << "a closed window told the session its leaving";
    EXPECT_TRUE(c->isActive());
    EXPECT_FALSE(cSession->isActive()) << "the close left the document it showed";
}

// The window shows C, beside two sibling designs S and T, and C's client takes it out. A listener
// shows S at the step before of the leaving of C's document, and T at the active flag of the coming
// of the document that the bring-back for S then tells. The switch from S to T, which share the
// document, is made inside that coming, where the document is active again and not yet told that it
// came: it tells the document no coming of its own, so that the bring-back's coming is its one, told
// once.
TEST_F(SessionTest, ASwitchBetweenDesignsOfADocumentInsideItsComingBackTellsItNoSecondComing)
{
    Kr::Document* cDocument = open(L"C");
    Kv::AssetSession* c = activate(cDocument);
    Kv::AssetSession* s = Kv::SessionMgr::assetSession(addDesign(cDocument, L"S"));
    Kv::AssetSession* t = Kv::SessionMgr::assetSession(addDesign(cDocument, L"T"));
    Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
    ASSERT_TRUE(c && s && t && cSession->isActive());
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (document != target)
                return;
            if (!comes && before && std::exchange(showsS, false))
                Kv::SessionMgr::get(0, true)->currentAssetSession(s);
            // From here on, each coming is the bring-back's.
            if (!comes && !before)
                comingsBefore = heard[document][0];
        }
        const Kr::Document* target = nullptr;
        Kv::AssetSession* s = nullptr;
        bool showsS = true;
        int comingsBefore = 0;
    } told;
    told.target = cDocument;
    told.s = s;
    bool showsT = true;
    int key = 0;
    cSession->activeNotification()->subscribe(&key, [&](bool active) {
        Kv::SessionMgr* window = Kv::SessionMgr::get(0, true);
        if (active && window->activeAssetSession() == s && std::exchange(showsT, false))
            window->currentAssetSession(t);
    });

    primary()->removeAssetSession(c);
    cSession->activeNotification()->unsubscribe(&key);
    EXPECT_FALSE(told.showsS || showsT) << "the road was reached";
    EXPECT_EQ(primary()->activeAssetSession(), t);
    EXPECT_TRUE(t->isActive() && !s->isActive() && !c->isActive());
    EXPECT_TRUE(cSession->isActive());
    EXPECT_EQ(told.heard[cDocument][0] - told.comingsBefore, 1) << "the document brought back came more than once";
    told.expectEveryStepEndedAndTheLastAsItsFlagSays({cDocument});
}

// The window shows C and is closed: by `remove`, by a client's `delete` of its manager, or by a
// listener of its notice that C's client takes C out, before any leaving. A listener of the
// leaving of C's document says nothing or throws out of its step before. The close leaves the
// document it shows, each step once, past the throw, which comes out of a `remove` or a removal
// and goes no further than a `delete`; its sessions stay as they are, C active. A new window that
// then shows A has A's document alone active. A document that another window, active, shows a
// design of is left only once that window closes too.
TEST_F(SessionTest, AWindowThatClosesLeavesTheDocumentItShowsOncePastAThrow)
{
    enum class Closed { Removed, Deleted, AsCIsTakenOut };
    constexpr const char* closes[] = {"removed", "deleted", "closed as C is taken out"};
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (document == target && !comes && before && throws && std::exchange(armed, false))
                throw std::runtime_error("the listener failed");
        }
        const Kr::Document* target = nullptr;
        bool throws = false;
        bool armed = true;
    };
    for (const Closed how : {Closed::Removed, Closed::Deleted, Closed::AsCIsTakenOut})
        for (const bool throws : {false, true}) {
            SCOPED_TRACE(std::string(closes[static_cast<int>(how)]) + (throws ? ", a listener throws" : ""));
            Kr::Document* cDocument = open(L"C");
            Kv::AssetSession* c = activate(cDocument);
            Kr::Document* aDocument = open(L"A");
            Kv::AssetSession* a = sessionOf(aDocument);
            Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
            ASSERT_TRUE(a && c && c->isActive() && cSession->isActive());
            Told told;
            told.target = cDocument;
            told.throws = throws;
            int key = 0;
            if (how == Closed::AsCIsTakenOut)
                primary()->assetSessionRemovedNotification()->subscribe(
                    &key, [](Kv::AssetSession*) { Kv::SessionMgr::remove(0); });

            std::string thrown;
            try {
                if (how == Closed::Removed) {
                    Kv::SessionMgr::remove(0);
                } else if (how == Closed::Deleted) {
                    delete Kv::SessionMgr::get(0, false);
                } else {
                    primary()->removeAssetSession(c);
                }
            } catch (const std::runtime_error& error) {
                thrown = error.what();
            }
            EXPECT_EQ(thrown, throws && how != Closed::Deleted ? "the listener failed" : "") << "where the throw goes";
            EXPECT_EQ(Kv::SessionMgr::get(0, false), nullptr) << "the window closed";
            EXPECT_FALSE(cSession->isActive()) << "C's document active with no window showing it";
            EXPECT_EQ(told.heard[cDocument][2], 1) << "the leaving of C's document told once";
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, cDocument});
            EXPECT_TRUE(c->isActive()) << "the close left its sessions as they were";

            ASSERT_TRUE(primary()->currentAssetSession(a));
            primary()->activate();
            EXPECT_TRUE(a->isActive() && a->documentSession()->isActive());
            EXPECT_FALSE(cSession->isActive()) << "two documents active";
            Kr::DocumentMgr::get().closeAll();
        }

    // Window 1 shows C's sibling, and window 0 then shows C, coming from no session or from A: C's
    // document, active already, is told no second coming, and the first window to close leaves it
    // no more than the second one's switch brought it.
    struct Counts final : CountsDocumentSteps {
        void hear(const Kr::Document*, bool, bool) override {}
    };
    for (const bool fromA : {false, true})
        for (const bool firstFirst : {true, false}) {
            SCOPED_TRACE(std::string("another window shows a design of C's document, window 0 comes from ")
                         + (fromA ? "A" : "no session") + (firstFirst ? ", closes first" : ", closes last"));
            Kr::Document* cDocument = open(L"C");
            Kr::Document* aDocument = open(L"A");
            Kv::AssetSession* c = sessionOf(cDocument);
            Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling"));
            if (fromA)
                activate(aDocument);
            else
                primary()->deactivate();
            Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
            ASSERT_TRUE(c && sibling && other && other->currentAssetSession(sibling));
            other->activate();
            Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
            ASSERT_TRUE(sibling->isActive() && cSession->isActive());
            Counts told;

            ASSERT_TRUE(primary()->currentAssetSession(c));
            primary()->activate();
            EXPECT_TRUE(primary()->active() && other->active());
            EXPECT_TRUE(c->isActive() && sibling->isActive() && cSession->isActive());
            EXPECT_EQ(told.heard[cDocument][0], 0) << "a document active already told a coming";
            Kv::SessionMgr::remove(firstFirst ? 0 : 1);
            EXPECT_TRUE(cSession->isActive()) << "a window's close left the document another window shows";
            EXPECT_EQ(told.heard[cDocument][2], 0) << "a window's close told a leaving to the document another shows";
            Kv::SessionMgr::remove(firstFirst ? 1 : 0);
            EXPECT_FALSE(cSession->isActive()) << "the last window's close left the document it shows";
            EXPECT_EQ(told.heard[cDocument][2], 1) << "the last window's close left the document once";
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, cDocument});
            Kr::DocumentMgr::get().closeAll();
        }
}

// The window shows C and is switched to A, of another document, or left (deactivated), and a listener
// of a step of the leaving of C's document, before or at its active flag, closes the window, and then
// throws or not. The close leaves that document to the leaving under way, which goes on past it, and
// past the throw, which comes out after: it is told its leaving once, to its end, and A's document,
// which the closed window never showed, does not come.
TEST_F(SessionTest, AWindowClosedInsideTheLeavingOfTheDocumentItShowsLeavesItOnce)
{
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (document == target && !comes && before && atTheStepBefore)
                act();
        }
        void act()
        {
            if (!std::exchange(armed, false))
                return;
            Kv::SessionMgr::remove(0);
            if (throws)
                throw std::runtime_error("the listener failed");
        }
        const Kr::Document* target = nullptr;
        bool atTheStepBefore = true;
        bool throws = false;
        bool armed = true;
    };
    for (const bool switched : {true, false})
        for (const bool atTheStepBefore : {true, false})
            for (const bool throws : {false, true}) {
                SCOPED_TRACE(std::string(switched ? "switched to A" : "deactivated")
                             + ", the window closed at the leaving of C's document, "
                             + documentSteps[atTheStepBefore ? 0 : 1] + (throws ? ", and a throw" : ""));
                const auto [cDocument, c, aDocument, a, cSession] = openCBesideA();
                ASSERT_TRUE(a && c && cSession->isActive());
                Told told;
                told.target = cDocument;
                told.atTheStepBefore = atTheStepBefore;
                told.throws = throws;
                int key = 0;
                if (!atTheStepBefore)
                    cSession->activeNotification()->subscribe(&key, [&told](bool active) {
                        if (!active)
                            told.act();
                    });

                std::string thrown;
                try {
                    if (switched) {
                        EXPECT_FALSE(primary()->currentAssetSession(a)) << "a closed window answered that it switched";
                    } else {
                        primary()->deactivate();
                    }
                } catch (const std::runtime_error& error) {
                    thrown = error.what();
                }
                if (!atTheStepBefore)
                    cSession->activeNotification()->unsubscribe(&key);
                EXPECT_FALSE(told.armed) << "the listener was told";
                EXPECT_EQ(thrown, throws ? "the listener failed" : "") << "the throw goes on";
                EXPECT_EQ(Kv::SessionMgr::get(0, false), nullptr) << "the window closed";
                EXPECT_FALSE(cSession->isActive());
                EXPECT_FALSE(a->documentSession()->isActive()) << "a closed window brought the next document";
                EXPECT_EQ(told.heard[cDocument][2], 1) << "C's document told its leaving once";
                told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, cDocument});
                Kr::DocumentMgr::get().closeAll();
            }
}

// The window shows C and is switched to A, of another document, and a listener of a step of the
// coming of A's document, before, at its active flag or after, closes the window. The switch stops
// there and answers that it did not switch, and A's document, which no window shows, is left, each
// step once, rather than stay active with no window showing it and then beside B's once a new window
// shows B; past a throw out of the step before of that leaving, which comes out of the switch. Where
// the listener that closes the window then throws, the coming is told to its end and the document
// left all the same, rather than stay told that it began and never that it ended, and the throw comes
// out of the switch. One that the listener first shows A's sibling of in a second window, once it
// came, stays active there, told no leaving.
TEST_F(SessionTest, AWindowClosedAsTheDocumentItSwitchesToComesLeavesThatDocument)
{
    enum class Then { Nothing, LeavingThrows, ShownElsewhereFirst, ClosingThrows };
    constexpr const char* thens[] = {"", ", its leaving throws", ", A's sibling shown in a second window first",
                                     ", the listener that closes it throws"};
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (document != target)
                return;
            if (comes && at == (before ? 0 : 2))
                act();
            if (!comes && before && then == Then::LeavingThrows && std::exchange(throws, false))
                throw std::runtime_error("the listener failed");
        }
        void act()
        {
            if (!std::exchange(armed, false))
                return;
            if (then == Then::ShownElsewhereFirst) {
                Kv::SessionMgr* second = Kv::SessionMgr::get(1, true);
                second->currentAssetSession(sibling);
                second->activate();
            }
            Kv::SessionMgr::remove(0);
            if (then == Then::ClosingThrows)
                throw std::runtime_error("the listener failed");
        }
        const Kr::Document* target = nullptr;
        Kv::AssetSession* sibling = nullptr;
        int at = 0;
        Then then = Then::Nothing;
        bool armed = true;
        bool throws = true;
    };
    struct Row {
        int at;
        Then then = Then::Nothing;
    };
    const Row rows[] = {{0},
                        {1},
                        {2},
                        {0, Then::LeavingThrows},
                        {1, Then::LeavingThrows},
                        {2, Then::LeavingThrows},
                        {2, Then::ShownElsewhereFirst},
                        {0, Then::ClosingThrows},
                        {1, Then::ClosingThrows},
                        {2, Then::ClosingThrows}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("the window closed at A's document's coming ") + documentSteps[row.at]
                     + thens[static_cast<int>(row.then)]);
        Kr::Document* cDocument = open(L"C");
        Kv::AssetSession* c = activate(cDocument);
        Kr::Document* aDocument = open(L"A");
        Kv::AssetSession* a = sessionOf(aDocument);
        Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(aDocument, L"Sibling"));
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        Kv::DocumentSession* aSession = Kv::SessionMgr::documentSession(aDocument);
        ASSERT_TRUE(a && c && sibling && cSession->isActive() && !aSession->isActive());
        Told told;
        told.target = aDocument;
        told.sibling = sibling;
        told.at = row.at;
        told.then = row.then;
        int key = 0;
        if (row.at == 1)
            aSession->activeNotification()->subscribe(&key, [&told](bool active) {
                if (active)
                    told.act();
            });

        bool switched = true;
        std::string thrown;
        try {
            switched = primary()->currentAssetSession(a);
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        if (row.at == 1)
            aSession->activeNotification()->unsubscribe(&key);
        const bool shownElsewhere = row.then == Then::ShownElsewhereFirst;
        EXPECT_FALSE(told.armed) << "the listener was told";
        const bool throws = row.then == Then::LeavingThrows || row.then == Then::ClosingThrows;
        EXPECT_EQ(thrown, throws ? "the listener failed" : "") << "the throw goes on";
        EXPECT_FALSE(switched && thrown.empty()) << "a closed window answered that it switched";
        EXPECT_EQ(Kv::SessionMgr::get(0, false), nullptr) << "the window closed";
        EXPECT_FALSE(cSession->isActive());
        EXPECT_EQ(aSession->isActive(), shownElsewhere) << "A's document active with no window showing it";
        EXPECT_EQ(told.heard[aDocument][2], shownElsewhere ? 0 : 1) << "A's document left once";
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, cDocument});

        Kr::Document* bDocument = open(L"B");
        ASSERT_TRUE(primary()->currentAssetSession(sessionOf(bDocument)));
        primary()->activate();
        EXPECT_TRUE(Kv::SessionMgr::documentSession(bDocument)->isActive());
        EXPECT_FALSE(cSession->isActive());
        EXPECT_EQ(aSession->isActive(), shownElsewhere) << "two documents active";
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// A client deletes a design, whose document then closes before the registry's task that closes the
// design's session runs, and documents opened after it make a session at the address of the one the
// close freed, which the window shows. The task closes nothing: the newcomer is not taken for the
// session of the design deleted, and stays with its design, shown. Only an allocator that hands freed
// memory straight back puts the newcomer there: the body plays in an instance of its own whose
// allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, TheTaskOfADesignDeletedWhoseDocumentClosedFirstClosesNoNewcomerAtItsSessionsAddress)
{
    Kr::Document* deleted = open(L"Deleted");
    ASSERT_NE(sessionOf(deleted), nullptr);
    const void* const sessionAt = sessionOf(deleted); // its address alone, once it is freed
    Kr::AssetEvent event(deleted->assets().front().get(), Kr::Event::After);
    Kr::AssetEventSource::get().fireAssetDeleting(&event);
    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(deleted));
    Kr::Document* next = nullptr;
    Kv::AssetSession* newcomer = KvTest::madeWhereOneWent(sessionAt, [&] {
        next = open(L"Next");
        return sessionOf(next);
    });
    ASSERT_NE(newcomer, nullptr) << "no session was made at the freed one's address";
    activate(next);
    ASSERT_TRUE(newcomer->isActive());

    Kr::Application::get()->tasks()->executeAll();
    ASSERT_TRUE(Kv::SessionMgr::assetSessionExists(newcomer)) << "the task closed the newcomer";
    EXPECT_EQ(newcomer->asset(), next->assets().front().get()) << "the newcomer forgot its design";
    EXPECT_EQ(primary()->activeAssetSession(), newcomer);
    EXPECT_TRUE(newcomer->isActive() && newcomer->documentSession()->isActive());
}

// A client deletes C's design, shown beside a sibling, and C's document is announced again, once or
// twice, before the registry's task that closes the design's session runs, so that the document
// session the task took at the event was ended and freed in the new one's favour, and a later one
// may stand at its address. The task reads nothing freed and leaves no document of the design
// deleted: the window shows none, and the document session standing, which it never showed, stays
// as it was made, inactive, each step told to its end.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, TheTaskOfADesignDeletedWhoseDocumentWasAnnouncedAgainLeavesNoDocumentSessionItDidNotTake)
{
    for (const int announcements : {1, 2}) {
        SCOPED_TRACE(std::to_string(announcements) + " announcements");
        Kr::Document* cDocument = open(L"C");
        Kv::AssetSession* c = activate(cDocument);
        addDesign(cDocument, L"Sibling");
        ASSERT_TRUE(c && c->documentSession()->isActive());
        struct Counts final : CountsDocumentSteps {
            void hear(const Kr::Document*, bool, bool) override {}
        } told;
        Kr::AssetEvent deleted(cDocument->assets().front().get(), Kr::Event::After);
        Kr::AssetEventSource::get().fireAssetDeleting(&deleted);
        for (int i = 0; i < announcements; ++i) {
            Kr::DocumentEvent again(cDocument);
            Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
        }
        Kv::DocumentSession* standing = Kv::SessionMgr::documentSession(cDocument);
        ASSERT_NE(standing, nullptr);

        Kr::Application::get()->tasks()->executeAll();
        EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(c)) << "the task closed the design's session";
        EXPECT_EQ(primary()->activeAssetSession(), nullptr);
        EXPECT_EQ(Kv::SessionMgr::documentSession(cDocument), standing);
        EXPECT_FALSE(standing->isActive());
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({cDocument});
        Kr::DocumentMgr::get().closeAll();
    }
}

// A client deletes C's design, shown, and as the registry's task closes its session, a listener of
// the window letting it go closes C's document, or destroys C's document session. The close reads
// nothing freed of the document session it took at the event, which it keeps until it returns: a
// closing document is told no leaving, and a window that then shows A has A's document alone active.
TEST_F(SessionTest, AListenerOfTheCloseOfADeletedDesignsSessionMayCloseOrDestroyItsDocument)
{
    for (const bool closesTheDocument : {true, false}) {
        SCOPED_TRACE(closesTheDocument ? "closes C's document" : "destroys C's document session");
        const auto [cDocument, c, aDocument, a, cSession] = openCBesideA();
        ASSERT_TRUE(a && c && cSession->isActive());
        struct Counts final : CountsDocumentSteps {
            void hear(const Kr::Document*, bool, bool) override {}
        } told;
        bool acted = false;
        int key = 0;
        primary()->assetSessionRemovedNotification()->subscribe(&key, [&](Kv::AssetSession*) {
            if (std::exchange(acted, true))
                return;
            if (closesTheDocument)
                Kr::DocumentMgr::get().closeDocument(cDocument);
            else
                cSession->destroy();
        });

        deleteFirstDesign(cDocument);
        primary()->assetSessionRemovedNotification()->unsubscribe(&key);
        EXPECT_TRUE(acted) << "the listener was told";
        EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(c));
        EXPECT_EQ(Kv::SessionMgr::documentSession(cDocument), nullptr);
        if (closesTheDocument) {
            EXPECT_EQ(told.heard[cDocument][2], 0) << "a closing document told a leaving";
        }
        ASSERT_TRUE(primary()->currentAssetSession(a));
        primary()->activate();
        EXPECT_TRUE(a->isActive() && a->documentSession()->isActive());
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument});
        Kr::DocumentMgr::get().closeAll();
    }
}

// C's document is shown in another window as the window that shows C lets it go: a second window,
// active, shows C's sibling as C's client takes C out of the first; or a listener shows the sibling in
// a new window as the first closes, either from the leaving of C (taken out) or from the step before of
// the leaving of C's document that the first window's close tells; or a listener of that step, as C's
// client takes C out and the first window leaves its document, shows the sibling in a second window.
// The document stays active, or is
// brought back whole, each step once, and was last told that it came: a window leaves no document
// that another window, active, shows a design of, and tells it no leaving, unless that window showed
// the design as the leaving was told.
TEST_F(SessionTest, ADocumentThatAnotherWindowShowsADesignOfStaysActiveAsTheFirstLetsItGo)
{
    enum class Road { TakenOutBesideAnotherWindow, ClosedAtCsLeaving, ClosedOutright, TakenOut };
    constexpr const char* roads[] = {"C taken out while another window shows the sibling",
                                     "the window closed at C's leaving, the sibling shown in a new one",
                                     "the window closed, the sibling shown in a new one as it leaves C's document",
                                     "C taken out, the sibling shown in another window as it leaves C's document"};
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (document == target && !comes && before && std::exchange(armed, false))
                showInANewWindow();
        }
        void showInANewWindow()
        {
            Kv::SessionMgr* window = Kv::SessionMgr::get(inWindow, true);
            window->currentAssetSession(sibling);
            window->activate();
        }
        const Kr::Document* target = nullptr;
        Kv::AssetSession* sibling = nullptr;
        int inWindow = 0;
        bool armed = false;
    };
    for (const Road road :
         {Road::TakenOutBesideAnotherWindow, Road::ClosedAtCsLeaving, Road::ClosedOutright, Road::TakenOut}) {
        SCOPED_TRACE(roads[static_cast<int>(road)]);
        Kr::Document* cDocument = open(L"C");
        Kv::AssetSession* c = activate(cDocument);
        Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling"));
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        Kv::SessionMgr* shows = nullptr;
        if (road == Road::TakenOutBesideAnotherWindow) {
            shows = Kv::SessionMgr::get(1, true);
            ASSERT_TRUE(shows->currentAssetSession(sibling));
            shows->activate();
        }
        ASSERT_TRUE(c && sibling && c->isActive() && cSession->isActive());
        Told told;
        told.target = cDocument;
        told.sibling = sibling;
        told.armed = road == Road::ClosedOutright || road == Road::TakenOut;
        told.inWindow = road == Road::TakenOut ? 1 : 0;
        int key = 0;
        if (road == Road::ClosedAtCsLeaving)
            c->activeNotification()->subscribe(&key, [&told](bool active) {
                if (active)
                    return;
                Kv::SessionMgr::remove(0);
                told.showInANewWindow();
            });

        if (road == Road::ClosedOutright) {
            Kv::SessionMgr::remove(0);
        } else {
            primary()->removeAssetSession(c);
        }
        if (road == Road::ClosedAtCsLeaving)
            c->activeNotification()->unsubscribe(&key);
        if (!shows)
            shows = Kv::SessionMgr::get(told.inWindow, false);
        ASSERT_NE(shows, nullptr);
        EXPECT_EQ(shows->activeAssetSession(), sibling);
        EXPECT_TRUE(sibling->isActive());
        EXPECT_TRUE(cSession->isActive()) << "a document left that a window shows a design of";
        EXPECT_EQ(told.heard[cDocument][2], road == Road::ClosedOutright || road == Road::TakenOut ? 1 : 0)
            << "a document told its leaving though another window shows one of its designs";
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({cDocument});
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// The window shows C, whose client takes it out, and a listener of C's leaving shows A, of another
// document, and then closes the window, destroying A after that or not. The close leaves A's
// document, the one it shows, and the removal leaves C's, which no window shows, rather than keep it
// active with no window showing it, also where A, which the closed window still names, was freed.
TEST_F(SessionTest, AListenerThatShowsAnotherDocumentAndClosesTheWindowAsTheSessionGoesHasBothDocumentsLeft)
{
    for (const bool destroysA : {false, true}) {
        SCOPED_TRACE(destroysA ? "A destroyed after" : "A kept");
        Kr::Document* cDocument = open(L"C");
        Kv::AssetSession* c = activate(cDocument);
        Kr::Document* aDocument = open(L"A");
        Kv::AssetSession* a = sessionOf(aDocument);
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        Kv::DocumentSession* aSession = Kv::SessionMgr::documentSession(aDocument);
        ASSERT_TRUE(a && c && cSession->isActive() && !aSession->isActive());
        struct Told final : CountsDocumentSteps {
            void hear(const Kr::Document*, bool, bool) override {}
        } told;
        bool armed = true;
        int key = 0;
        c->activeNotification()->subscribe(&key, [&](bool active) {
            if (active || !std::exchange(armed, false))
                return;
            Kv::SessionMgr::get(0, true)->currentAssetSession(a);
            Kv::SessionMgr::remove(0);
            if (destroysA)
                a->destroy();
        });

        primary()->removeAssetSession(c);
        c->activeNotification()->unsubscribe(&key);
        EXPECT_FALSE(armed) << "the listener was told";
        EXPECT_EQ(Kv::SessionMgr::get(0, false), nullptr) << "the window closed";
        EXPECT_FALSE(c->isActive());
        EXPECT_FALSE(cSession->isActive()) << "C's document active with no window showing it";
        EXPECT_FALSE(aSession->isActive()) << "A's document active with no window showing it";
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, cDocument});

        Kr::Document* bDocument = open(L"B");
        ASSERT_TRUE(primary()->currentAssetSession(sessionOf(bDocument)));
        primary()->activate();
        EXPECT_TRUE(Kv::SessionMgr::documentSession(bDocument)->isActive());
        EXPECT_FALSE(cSession->isActive() || aSession->isActive()) << "two documents active";
        Kr::DocumentMgr::get().closeAll();
    }
}

// The window shows C, beside a sibling design, and C's client takes it out. A listener shows the
// sibling at the step before of the leaving of C's document, which the window then brings back for
// it, and at the end of that coming it closes the window, closes C's document, destroys the sibling,
// takes it out of the window, or throws. Nothing freed is read, the throw comes out of the removal,
// and C's document, still open, is active where the window shows one of its designs and left where
// it shows none, each step told to its end and last what its flag says.
TEST_F(SessionTest, AListenerOfTheComingOfADocumentBroughtBackAsTheSessionShownGoesMayCloseThrowOrTakeItAway)
{
    enum class Act { ClosesWindow, ClosesDocument, DestroysSibling, Throws, TakesSiblingOut };
    constexpr const char* acts[] = {"closes the window", "closes C's document", "destroys the sibling", "throws",
                                    "takes the sibling out"};
    for (const Act act :
         {Act::ClosesWindow, Act::ClosesDocument, Act::DestroysSibling, Act::Throws, Act::TakesSiblingOut}) {
        SCOPED_TRACE(acts[static_cast<int>(act)]);
        Kr::Document* cDocument = open(L"C");
        Kv::AssetSession* c = activate(cDocument);
        Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling"));
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        struct Told final : CountsDocumentSteps {
            void hear(const Kr::Document* document, bool comes, bool before) override
            {
                if (document != target)
                    return;
                if (!comes && before && std::exchange(shows, false))
                    Kv::SessionMgr::get(0, true)->currentAssetSession(sibling);
                if (!comes && !before && !shows)
                    left = true;
                if (comes && !before && left && std::exchange(armed, false)) {
                    if (act == Act::ClosesWindow)
                        Kv::SessionMgr::remove(0);
                    else if (act == Act::ClosesDocument)
                        Kr::DocumentMgr::get().closeDocument(const_cast<Kr::Document*>(document));
                    else if (act == Act::DestroysSibling)
                        sibling->destroy();
                    else if (act == Act::TakesSiblingOut)
                        Kv::SessionMgr::get(0, true)->removeAssetSession(sibling);
                    else
                        throw std::runtime_error("the listener failed");
                }
            }
            const Kr::Document* target = nullptr;
            Kv::AssetSession* sibling = nullptr;
            Act act = Act::Throws;
            bool shows = true;
            bool left = false;
            bool armed = true;
        } told;
        told.target = cDocument;
        told.sibling = sibling;
        told.act = act;
        std::string thrown;
        try {
            primary()->removeAssetSession(c);
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        EXPECT_FALSE(told.shows || told.armed) << "the road was reached";
        EXPECT_EQ(thrown, act == Act::Throws ? "the listener failed" : "") << "the throw goes on";
        if (act == Act::ClosesDocument) {
            EXPECT_EQ(Kv::SessionMgr::documentSession(cDocument), nullptr);
        } else {
            Kv::SessionMgr* window = Kv::SessionMgr::get(0, false);
            Kv::AssetSession* shown = window ? window->activeAssetSession() : nullptr;
            EXPECT_EQ(cSession->isActive(), shown && shown->documentSession() == cSession)
                << "C's document active with no design of it shown, or left under one";
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({cDocument});
        }
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 0 shows A and window 1, active too, C's sibling, made in window 0, which its client
// destroys. A listener of window 0 letting the sibling go, told before window 1 lets it go, switches
// window 0 to C. C's document, active under the sibling that window 1 still shows, is told no second
// coming, and once window 1 lets the sibling go it stays active under C, told no leaving.
TEST_F(SessionTest, ADocumentShownInAWindowLettingItsDesignGoIsToldNoSecondComingWhereAnotherWindowComesToIt)
{
    Kr::Document* cDocument = open(L"C");
    Kr::Document* aDocument = open(L"A");
    Kv::AssetSession* a = activate(aDocument);
    Kv::AssetSession* c = sessionOf(cDocument);
    Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling"));
    Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
    ASSERT_TRUE(a && c && other && other->currentAssetSession(sibling));
    other->activate();
    Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
    ASSERT_TRUE(a->isActive() && sibling->isActive() && cSession->isActive());
    struct Counts final : CountsDocumentSteps {
        void hear(const Kr::Document*, bool, bool) override {}
    } told;
    bool switched = false;
    int key = 0;
    primary()->assetSessionRemovedNotification()->subscribe(&key, [&](Kv::AssetSession* removed) {
        if (removed == sibling && !std::exchange(switched, true))
            Kv::SessionMgr::get(0, true)->currentAssetSession(c);
    });

    sibling->destroy();
    primary()->assetSessionRemovedNotification()->unsubscribe(&key);
    EXPECT_TRUE(switched) << "the listener was told";
    EXPECT_EQ(primary()->activeAssetSession(), c);
    EXPECT_EQ(other->activeAssetSession(), nullptr);
    EXPECT_TRUE(c->isActive() && cSession->isActive());
    EXPECT_EQ(told.heard[cDocument][0], 0) << "a document active already told a coming";
    EXPECT_EQ(told.heard[cDocument][2], 0) << "a document shown told a leaving";
    told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, cDocument});
    Kv::SessionMgr::remove(1);
}

// Windows 0 and 1, both active, show C and C's sibling, and window 0 switches away from C: to A, of
// another document, to no session, or it is deactivated. C's document stays active under the sibling
// that window 1 shows, told no leaving, as a window that lets a session go or closes leaves no
// document that another active window shows a design of; window 1's close then leaves it once.
TEST_F(SessionTest, ADocumentThatAnotherWindowShowsADesignOfStaysActiveAsTheFirstSwitchesAway)
{
    enum class Away { ToA, ToNone, Deactivated };
    constexpr const char* aways[] = {"switched to A", "switched to no session", "deactivated"};
    struct Counts final : CountsDocumentSteps {
        void hear(const Kr::Document*, bool, bool) override {}
    };
    for (const Away away : {Away::ToA, Away::ToNone, Away::Deactivated}) {
        SCOPED_TRACE(aways[static_cast<int>(away)]);
        Kr::Document* cDocument = open(L"C");
        Kr::Document* aDocument = open(L"A");
        Kv::AssetSession* c = activate(cDocument);
        Kv::AssetSession* a = sessionOf(aDocument);
        Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling"));
        Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
        ASSERT_TRUE(a && other && other->currentAssetSession(sibling));
        other->activate();
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        ASSERT_TRUE(c->isActive() && sibling->isActive() && cSession->isActive());
        Counts told;

        if (away == Away::Deactivated) {
            primary()->deactivate();
        } else {
            EXPECT_TRUE(primary()->currentAssetSession(away == Away::ToA ? a : nullptr));
        }
        EXPECT_FALSE(c->isActive());
        EXPECT_EQ(a->documentSession()->isActive(), away == Away::ToA);
        EXPECT_TRUE(sibling->isActive());
        EXPECT_TRUE(cSession->isActive()) << "a document left under the design another window shows";
        EXPECT_EQ(told.heard[cDocument][2], 0) << "a document told a leaving though another window shows it";
        Kv::SessionMgr::remove(1);
        EXPECT_FALSE(cSession->isActive()) << "the last window's close left the document it shows";
        EXPECT_EQ(told.heard[cDocument][2], 1);
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, cDocument});
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 0 shows C and window 1, active too, shows B. Window 0 is switched to A, of another document,
// or left (deactivated), and a listener of a step of the leaving of C's document, before, at its
// active flag or after, shows C's sibling in window 1. C's document is brought back there once it was
// left, each step once, and ends active under the sibling, last told that it came, rather than
// inactive, or told that it left, under the design window 1 shows.
TEST_F(SessionTest, ADocumentThatAListenerOfASwitchsLeavingShowsInAnotherWindowIsBroughtBackThere)
{
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (document == target && !comes && at == (before ? 0 : 2))
                act();
        }
        void act()
        {
            if (std::exchange(armed, false))
                Kv::SessionMgr::get(1, true)->currentAssetSession(sibling);
        }
        const Kr::Document* target = nullptr;
        Kv::AssetSession* sibling = nullptr;
        int at = 0;
        bool armed = true;
    };
    for (const bool switched : {true, false})
        for (const int at : {0, 1, 2}) {
            SCOPED_TRACE(std::string(switched ? "switched to A" : "deactivated")
                         + ", the sibling shown at the leaving of C's document, " + documentSteps[at]);
            const auto [cDocument, aDocument, bDocument, c, a, sibling, cSession] = openCBesideASiblingWithAAndB();
            Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
            ASSERT_TRUE(c && a && other && other->currentAssetSession(sessionOf(bDocument)));
            other->activate();
            ASSERT_TRUE(c->isActive() && cSession->isActive());
            Told told;
            told.target = cDocument;
            told.sibling = sibling;
            told.at = at;
            int key = 0;
            if (at == 1)
                cSession->activeNotification()->subscribe(&key, [&told](bool active) {
                    if (!active)
                        told.act();
                });

            if (switched) {
                EXPECT_TRUE(primary()->currentAssetSession(a));
            } else {
                primary()->deactivate();
            }
            if (at == 1)
                cSession->activeNotification()->unsubscribe(&key);
            EXPECT_FALSE(told.armed) << "the listener was told";
            EXPECT_EQ(primary()->activeAssetSession(), switched ? a : nullptr);
            EXPECT_EQ(other->activeAssetSession(), sibling);
            EXPECT_TRUE(sibling->isActive() && !c->isActive());
            EXPECT_TRUE(cSession->isActive()) << "C's document inactive under the sibling window 1 shows";
            EXPECT_FALSE(Kv::SessionMgr::documentSession(bDocument)->isActive());
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
            Kv::SessionMgr::remove(1);
            Kr::DocumentMgr::get().closeAll();
        }
}

// Windows 0 and 1, both active, show C and C's sibling, and window 0 switches to A, of another
// document, which leaves C's document to window 1. A listener of a step of the coming of A's
// document, before, at its active flag or after, then has window 1 let the sibling go: it switches
// window 1 to B, deactivates it or closes it. Window 0 names C no more once it shows A: C's document,
// which no window shows, is left once, each step to its end, rather than stay active with no window
// showing it beside A's; where window 0 ends showing A, it was left before that was announced.
TEST_F(SessionTest, ADocumentThatAnotherWindowLetsGoAsTheFirstComesToAnotherIsLeftOnce)
{
    enum class Goes { SwitchedToB, Deactivated, Closed, SwitchedToBWithTheFirstSwitchedOn };
    constexpr const char* goes[] = {"switched to B", "deactivated", "closed",
                                    "switched to B, and window 0 switched on to D"};
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            if (document == target && comes && at == (before ? 0 : 2))
                act();
        }
        void act()
        {
            if (!std::exchange(armed, false))
                return;
            if (how == Goes::SwitchedToB || how == Goes::SwitchedToBWithTheFirstSwitchedOn) {
                Kv::SessionMgr::get(1, true)->currentAssetSession(b);
                if (how == Goes::SwitchedToBWithTheFirstSwitchedOn)
                    Kv::SessionMgr::get(0, true)->currentAssetSession(d);
            } else if (how == Goes::Deactivated) {
                Kv::SessionMgr::get(1, true)->deactivate();
            } else {
                Kv::SessionMgr::remove(1);
            }
        }
        const Kr::Document* target = nullptr;
        Kv::AssetSession* b = nullptr;
        Kv::AssetSession* d = nullptr;
        Goes how = Goes::SwitchedToB;
        int at = 0;
        bool armed = true;
    };
    for (const Goes how : {Goes::SwitchedToB, Goes::Deactivated, Goes::Closed, Goes::SwitchedToBWithTheFirstSwitchedOn})
        for (const int at : {0, 1, 2}) {
            SCOPED_TRACE(std::string("window 1 ") + goes[static_cast<int>(how)] + " at the coming of A's document, "
                         + documentSteps[at]);
            Kr::Document* cDocument = open(L"C");
            Kr::Document* aDocument = open(L"A");
            Kr::Document* bDocument = open(L"B");
            Kr::Document* dDocument = open(L"D");
            Kv::AssetSession* c = activate(cDocument);
            Kv::AssetSession* a = sessionOf(aDocument);
            Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling"));
            Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
            ASSERT_TRUE(c && a && sibling && other && other->currentAssetSession(sibling));
            other->activate();
            Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
            Kv::DocumentSession* aSession = Kv::SessionMgr::documentSession(aDocument);
            ASSERT_TRUE(c->isActive() && sibling->isActive() && cSession->isActive());
            Told told;
            told.target = aDocument;
            told.b = sessionOf(bDocument);
            told.d = sessionOf(dDocument);
            told.how = how;
            told.at = at;
            int key = 0;
            if (at == 1)
                aSession->activeNotification()->subscribe(&key, [&told](bool active) {
                    if (active)
                        told.act();
                });

            // Where window 0 ends showing A, it announces that once C's document was left.
            bool cActiveAsAnnounced = false;
            int announcedKey = 0;
            primary()->activeSessionChangedNotification()->subscribe(
                &announcedKey, [&] { cActiveAsAnnounced = cActiveAsAnnounced || cSession->isActive(); });
            const bool switchedOn = how == Goes::SwitchedToBWithTheFirstSwitchedOn;
            EXPECT_EQ(primary()->currentAssetSession(a), !switchedOn);
            primary()->activeSessionChangedNotification()->unsubscribe(&announcedKey);
            if (at == 1)
                aSession->activeNotification()->unsubscribe(&key);
            if (!switchedOn) {
                EXPECT_FALSE(cActiveAsAnnounced) << "A announced shown while C's document stayed active";
            }
            EXPECT_FALSE(told.armed) << "the listener was told";
            EXPECT_EQ(primary()->activeAssetSession(), switchedOn ? told.d : a);
            EXPECT_EQ(a->isActive() && aSession->isActive(), !switchedOn);
            EXPECT_EQ(Kv::SessionMgr::documentSession(dDocument)->isActive(), switchedOn);
            EXPECT_FALSE(c->isActive());
            EXPECT_EQ(sibling->isActive(), how == Goes::Closed) << "a closed window leaves its sessions as they are";
            EXPECT_FALSE(cSession->isActive()) << "C's document active with no window showing it";
            EXPECT_EQ(told.heard[cDocument][2], 1) << "C's document left once";
            EXPECT_EQ(Kv::SessionMgr::documentSession(bDocument)->isActive(), how == Goes::SwitchedToB || switchedOn);
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument, dDocument});
            Kv::SessionMgr::remove(1);
            Kr::DocumentMgr::get().closeAll();
        }
}

namespace {

/// A listener of the coming and leaving of a document that, at the step before of its first leaving,
/// shows the sibling design it is given in a window, which brings the document back there once it was
/// left, and at a step of that coming (0 before, 1 at its active flag, 2 after) acts, once.
struct ShowsTheSiblingAndActsAsItComesBack final : CountsDocumentSteps {
    ShowsTheSiblingAndActsAsItComesBack(const Kr::Document* document, Kv::AssetSession* shown, int inWindow, int atStep,
                                        std::function<void()> acts)
        : target(document)
        , sibling(shown)
        , window(inWindow)
        , at(atStep)
        , then(std::move(acts))
        , activeFlag(Kv::SessionMgr::documentSession(document)->activeNotification())
    {
        if (at == 1)
            activeFlag->subscribe(this, [this](bool active) {
                if (active && left)
                    act();
            });
    }
    ~ShowsTheSiblingAndActsAsItComesBack() override { activeFlag->unsubscribe(this); }
    void hear(const Kr::Document* document, bool comes, bool before) override
    {
        if (document != target)
            return;
        if (!comes && before && std::exchange(shows, false))
            Kv::SessionMgr::get(window, true)->currentAssetSession(sibling);
        if (!comes && !before && !shows)
            left = true;
        if (comes && left && at == (before ? 0 : 2))
            act();
    }
    void act()
    {
        if (std::exchange(armed, false))
            then();
    }
    /// Whether it showed the sibling and then acted.
    bool reached() const { return !shows && !armed; }

    const Kr::Document* target;
    Kv::AssetSession* sibling;
    int window;
    int at;
    std::function<void()> then;
    std::shared_ptr<Kv::Notification<bool>> activeFlag;
    bool shows = true;
    bool left = false;
    bool armed = true;
};

/// A listener of the coming and leaving of a document that makes its acts in turn, each once, at the
/// first step of the document that matches it once the acts before it were made.
struct ActsInTurn final : CountsDocumentSteps {
    struct Act {
        bool comes;
        /// 0 before, 1 at its active flag, 2 after.
        int at;
        std::function<void()> then;
    };
    ActsInTurn(const Kr::Document* document, std::vector<Act> inTurn)
        : target(document)
        , acts(std::move(inTurn))
        , activeFlag(Kv::SessionMgr::documentSession(document)->activeNotification())
    {
        activeFlag->subscribe(this, [this](bool active) { heard(active, 1); });
    }
    ~ActsInTurn() override { activeFlag->unsubscribe(this); }
    void hear(const Kr::Document* document, bool comes, bool before) override
    {
        if (document == target)
            heard(comes, before ? 0 : 2);
    }
    void heard(bool comes, int at)
    {
        // Counted before it is made, so that the next act answers what this one tells.
        if (made < acts.size() && acts[made].comes == comes && acts[made].at == at)
            acts[made++].then();
    }
    bool allMade() const { return made == acts.size(); }

    const Kr::Document* target;
    std::vector<Act> acts;
    std::shared_ptr<Kv::Notification<bool>> activeFlag;
    std::size_t made = 0;
};
} // namespace

// A window brings C's document back for C's sibling, which a listener of the step before of that
// document's leaving showed there: window 0 itself, as C's client takes C out of it, or window 1, as
// window 0 is switched from C to A. A listener of a step of that coming, before, at its active flag or
// after, closes the window that brings it back. No window shows a design of C's document then: it is
// left, each step told to its end, and last told that it left, rather than stay active with no
// window showing it.
TEST_F(SessionTest, AWindowClosedAsItBringsADocumentBackLeavesThatDocument)
{
    for (const int window : {0, 1})
        for (const int at : {0, 1, 2}) {
            SCOPED_TRACE(std::string(window == 0 ? "C taken out of window 0, which brings its document back"
                                                 : "window 0 switched to A, window 1 brings C's document back")
                         + ", closed at its coming " + documentSteps[at]);
            const auto [cDocument, aDocument, bDocument, c, a, sibling, cSession] = openCBesideASiblingWithAAndB();
            if (window == 1) {
                Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
                ASSERT_TRUE(other && other->currentAssetSession(sessionOf(bDocument)));
                other->activate();
            }
            ASSERT_TRUE(c && a && sibling && cSession->isActive());
            ShowsTheSiblingAndActsAsItComesBack told(cDocument, sibling, window, at,
                                                     [window] { Kv::SessionMgr::remove(window); });

            if (window == 0) {
                primary()->removeAssetSession(c);
            } else {
                primary()->currentAssetSession(a);
            }
            EXPECT_TRUE(told.reached()) << "the road was reached";
            EXPECT_EQ(Kv::SessionMgr::get(window, false), nullptr) << "the window closed";
            EXPECT_FALSE(cSession->isActive()) << "C's document active with no window showing it";
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
            Kv::SessionMgr::remove(1);
            Kr::DocumentMgr::get().closeAll();
        }
}

// Window 0 shows C and window 1, active too, B; window 0 is switched to A. A listener of the step
// before of the leaving of C's document shows C's sibling in window 0, which brings that document back
// there; or it does, then switches window 0 to A at the step before of that coming, and at the step
// before of its leaving again shows a second design of C's document in window 1, which brings it back
// there. At the active flag of the last coming the listener lets go of the design that the window
// bringing it back shows: it switches that window to A, or back to B, or to no session, or
// deactivates it, and then closes it or not. No window shows a design of C's document then: it is told
// the end of that coming and then its leaving, and ends inactive and last told that it left, rather
// than be left inside the coming and told its end after, each step told to its end.
TEST_F(SessionTest, ADocumentLeftAtTheActiveFlagOfItsComingBackIsLastToldThatItLeft)
{
    enum class LetsGo { Away, ToNone, Deactivates };
    constexpr const char* letsGo[] = {"switched away", "switched to no session", "deactivated"};
    // What C's document is told in turn: where window 1 brings it back last, the listener's showing of
    // the second design there, inside the leaving again, tells no coming inside it: window 1 brings the
    // document back once that leaving ended, and shows the design then.
    constexpr const char* toldInTurn[] = {"l< l> c< c> l< l>", "l< l> c< c> l< l> c< c> l< l>"};
    for (const int window : {0, 1})
        for (const LetsGo how : {LetsGo::Away, LetsGo::ToNone, LetsGo::Deactivates})
            for (const bool closes : {false, true}) {
                SCOPED_TRACE("window " + std::to_string(window) + " brings C's document back and is "
                             + letsGo[static_cast<int>(how)] + (closes ? ", then closed," : "")
                             + " at its active flag");
                const auto [cDocument, aDocument, bDocument, c, a, sibling, cSession] = openCBesideASiblingWithAAndB();
                Kv::AssetSession* second = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Second"));
                Kv::AssetSession* b = sessionOf(bDocument);
                Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
                ASSERT_TRUE(c && a && b && sibling && second && other && other->currentAssetSession(b));
                other->activate();
                const auto in = [](int index) { return Kv::SessionMgr::get(index, true); };
                std::vector<ActsInTurn::Act> acts{{false, 0, [&] { in(0)->currentAssetSession(sibling); }}};
                if (window == 1) {
                    acts.push_back({true, 0, [&] { in(0)->currentAssetSession(a); }});
                    acts.push_back({false, 0, [&] { in(1)->currentAssetSession(second); }});
                }
                Kv::AssetSession* away = window == 0 ? a : b;
                acts.push_back({true, 1, [&] {
                                    if (how == LetsGo::Deactivates)
                                        in(window)->deactivate();
                                    else
                                        in(window)->currentAssetSession(how == LetsGo::Away ? away : nullptr);
                                    if (closes)
                                        Kv::SessionMgr::remove(window);
                                }});
                ActsInTurn told(cDocument, std::move(acts));

                primary()->currentAssetSession(a);
                EXPECT_TRUE(told.allMade()) << "the road was reached";
                if (closes) {
                    EXPECT_EQ(Kv::SessionMgr::get(window, false), nullptr) << "the window closed";
                } else {
                    EXPECT_EQ(in(window)->activeAssetSession(), how == LetsGo::Away ? away : nullptr);
                }
                for (const int index : {0, 1}) {
                    Kv::SessionMgr* manager = Kv::SessionMgr::get(index, false);
                    if (Kv::AssetSession* shown = manager ? manager->activeAssetSession() : nullptr) {
                        EXPECT_TRUE(shown->isActive() && shown->documentSession()->isActive()) << "window " << index;
                    }
                }
                EXPECT_FALSE(c->isActive() || sibling->isActive() || second->isActive());
                EXPECT_FALSE(cSession->isActive()) << "C's document active with no window showing it";
                EXPECT_EQ(told.toldInTurn[cDocument], toldInTurn[window]);
                told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument}, true);
                Kv::SessionMgr::remove(1);
                Kr::DocumentMgr::get().closeAll();
            }
}

// Window 0 shows C and is switched to A. A listener of the step before of the leaving of C's document
// shows C's sibling in window 0, which brings that document back there; at the active flag of that
// coming the listener switches window 0 to A, or to no session, or deactivates it, and then shows the
// sibling again: in window 0, or in a new window 0 once it closed that one. C's document is told that
// one coming, as it came back under the design shown, rather than be left inside it and told a second
// coming there, and ends active, each step told to its end.
TEST_F(SessionTest, ADocumentWhoseDesignIsShownAgainAtTheActiveFlagOfItsComingBackComesOnce)
{
    enum class LetsGo { Away, ToNone, Deactivates };
    constexpr const char* letsGo[] = {"switched to A", "switched to no session", "deactivated"};
    for (const LetsGo how : {LetsGo::Away, LetsGo::ToNone, LetsGo::Deactivates})
        for (const bool inANewWindow : {false, true}) {
            SCOPED_TRACE(std::string("window 0 ") + letsGo[static_cast<int>(how)] + " at the active flag, then "
                         + (inANewWindow ? "closed and a new one shows the sibling" : "shows the sibling again"));
            const auto [cDocument, aDocument, bDocument, c, a, sibling, cSession] = openCBesideASiblingWithAAndB();
            ASSERT_TRUE(c && a && sibling);
            ActsInTurn told(cDocument, {{false, 0, [&] { primary()->currentAssetSession(sibling); }},
                                        {true, 1, [&] {
                                             if (how == LetsGo::Deactivates)
                                                 primary()->deactivate();
                                             else
                                                 primary()->currentAssetSession(how == LetsGo::Away ? a : nullptr);
                                             if (inANewWindow)
                                                 Kv::SessionMgr::remove(0);
                                             primary()->currentAssetSession(sibling);
                                             primary()->activate();
                                         }}});

            primary()->currentAssetSession(a);
            EXPECT_TRUE(told.allMade()) << "the road was reached";
            EXPECT_EQ(primary()->activeAssetSession(), sibling);
            EXPECT_TRUE(sibling->isActive() && cSession->isActive()) << "the sibling shown inactive";
            EXPECT_FALSE(a->documentSession()->isActive()) << "A's document active with no window showing it";
            EXPECT_FALSE(c->isActive());
            EXPECT_EQ(told.toldInTurn[cDocument], "l< l> c< c>");
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument}, true);
            Kr::DocumentMgr::get().closeAll();
        }
}

// Window 0 shows C and is switched to A; window 1, active too, shows B. A listener of the step before
// of the leaving of C's document shows C's sibling in window 0, which brings that document back there.
// Before that coming, or at its active flag, the listener shows a second design of C's document in
// window 1, whose activation another listener throws out of, or answers by showing a third design of
// it there, which stops that switch. C's document is brought back that once, as it comes back under the
// design window 1 shows, rather than be brought back there inside it: it is told that one coming, also
// where the switch is made before the active flag, while the document is still inactive. It ends active,
// each step told to its end.
TEST_F(SessionTest, ADocumentWhoseDesignAnotherWindowShowsInsideItsComingBackWithAStopIsBroughtBackOnce)
{
    for (const bool throws : {true, false})
        for (const int at : {0, 1}) {
            SCOPED_TRACE(std::string("window 1 shows the second design ")
                         + (at == 0 ? "before" : "at the active flag of") + " the coming back, "
                         + (throws ? "a throw out of its activation" : "the third shown as it comes"));
            const auto [cDocument, aDocument, bDocument, c, a, sibling, cSession] = openCBesideASiblingWithAAndB();
            Kv::AssetSession* second = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Second"));
            Kv::AssetSession* third = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Third"));
            Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
            ASSERT_TRUE(c && a && sibling && second && third && other
                        && other->currentAssetSession(sessionOf(bDocument)));
            other->activate();
            bool armed = false;
            int key = 0;
            second->activeNotification()->subscribe(&key, [&](bool active) {
                if (!active || !std::exchange(armed, false))
                    return;
                if (throws)
                    throw std::runtime_error("the listener failed");
                Kv::SessionMgr::get(1, true)->currentAssetSession(third);
            });
            ActsInTurn told(cDocument, {{false, 0, [&] { primary()->currentAssetSession(sibling); }},
                                        {true, at, [&] {
                                             armed = true;
                                             Kv::SessionMgr::get(1, true)->currentAssetSession(second);
                                         }}});

            if (throws) {
                EXPECT_THROW(primary()->currentAssetSession(a), std::runtime_error);
            } else {
                primary()->currentAssetSession(a);
            }
            second->activeNotification()->unsubscribe(&key);
            EXPECT_TRUE(told.allMade() && !armed) << "the road was reached";
            Kv::AssetSession* shownThere = throws ? second : third;
            EXPECT_EQ(primary()->activeAssetSession(), sibling);
            EXPECT_EQ(other->activeAssetSession(), shownThere);
            EXPECT_TRUE(sibling->isActive() && shownThere->isActive() && cSession->isActive());
            EXPECT_FALSE(a->documentSession()->isActive()) << "A's document active with no window showing it";
            EXPECT_EQ(told.toldInTurn[cDocument], "l< l> c< c>");
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument}, true);
            Kv::SessionMgr::remove(1);
            Kr::DocumentMgr::get().closeAll();
        }
}

// Window 0 shows C and is switched to A; window 1, active too, shows B. A listener of the step before
// of the leaving of C's document shows C's sibling in window 0, which brings that document back there.
// At the step before of that coming, while the document is still inactive, the listener shows a second
// design of it in window 1, which a listener of its activation answers by showing B there or not, or
// C again in window 0; or, where window 1 shows a design X of a document
// D instead, it switches window 1 to B at C's coming, a listener of the step before of D's leaving
// shows D's Y there, which brings D back in window 1, and at the step before of that coming the
// listener shows X in window 0. The design shown is activated, and its window announces it, once its
// document came: the switch tells the document no coming of its own inside the one under way, and
// shows its design once that coming made the document active, rather than show it on an inactive
// document that the coming under way makes active only later. Each document ends active exactly when a window
// shows one of its designs, each step told to its end.
TEST_F(SessionTest, ADesignShownAtTheStepBeforeOfItsDocumentsComingBackIsShownOnceItsDocumentCame)
{
    enum class Shows { SecondInWindow1, SecondAndThenBInWindow1, CInWindow0, XOfAnotherDocumentInWindow0 };
    constexpr const char* shows[] = {"a second design of C's document in window 1",
                                     "a second design of C's document in window 1, B shown as it comes",
                                     "C again in window 0",
                                     "a design of D's document brought back in window 1, in window 0"};
    for (const Shows what : {Shows::SecondInWindow1, Shows::SecondAndThenBInWindow1, Shows::CInWindow0,
                             Shows::XOfAnotherDocumentInWindow0}) {
        SCOPED_TRACE(std::string("shows ") + shows[static_cast<int>(what)] + " at the step before of the coming back");
        const auto [cDocument, aDocument, bDocument, c, a, sibling, cSession] = openCBesideASiblingWithAAndB();
        Kv::AssetSession* second = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Second"));
        Kv::AssetSession* b = sessionOf(bDocument);
        const bool twoDocuments = what == Shows::XOfAnotherDocumentInWindow0;
        Kr::Document* dDocument = twoDocuments ? open(L"D") : nullptr;
        Kv::AssetSession* x = twoDocuments ? sessionOf(dDocument) : nullptr;
        Kv::AssetSession* y = twoDocuments ? Kv::SessionMgr::assetSession(addDesign(dDocument, L"Y")) : nullptr;
        Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
        ASSERT_TRUE(c && a && b && sibling && second && other && other->currentAssetSession(twoDocuments ? x : b));
        other->activate();
        const auto in = [](int index) { return Kv::SessionMgr::get(index, true); };
        // Each activation of a design and each announcement of a window, heard while the document of
        // the design shown is inactive.
        std::string heardBeforeItsDocument;
        std::vector<Kv::AssetSession*> designs{c, sibling, second, a, b};
        if (twoDocuments)
            designs.insert(designs.end(), {x, y});
        int keys[7] = {};
        for (std::size_t i = 0; i < designs.size(); ++i)
            designs[i]->activeNotification()->subscribe(&keys[i],
                                                        [&heardBeforeItsDocument, design = designs[i]](bool active) {
                                                            if (active && !design->documentSession()->isActive())
                                                                heardBeforeItsDocument += " activated";
                                                        });
        int windowKeys[2] = {};
        for (const int index : {0, 1})
            in(index)->activeSessionChangedNotification()->subscribe(
                &windowKeys[index], [&heardBeforeItsDocument, index] {
                    Kv::AssetSession* shown = Kv::SessionMgr::get(index, true)->activeAssetSession();
                    if (shown && !shown->documentSession()->isActive())
                        heardBeforeItsDocument += " announced in window " + std::to_string(index);
                });
        // A listener of the second design's activation that shows B in its window stops that switch.
        bool armed = what == Shows::SecondAndThenBInWindow1;
        int key = 0;
        second->activeNotification()->subscribe(&key, [&](bool active) {
            if (active && std::exchange(armed, false))
                in(1)->currentAssetSession(b);
        });
        ActsInTurn told(cDocument, {{false, 0, [&] { in(0)->currentAssetSession(sibling); }},
                                    {true, 0, [&] {
                                         if (what == Shows::SecondInWindow1 || what == Shows::SecondAndThenBInWindow1)
                                             in(1)->currentAssetSession(second);
                                         else if (what == Shows::CInWindow0)
                                             in(0)->currentAssetSession(c);
                                         else
                                             in(1)->currentAssetSession(b);
                                     }}});
        std::vector<ActsInTurn::Act> dActs;
        if (twoDocuments)
            dActs = {{false, 0, [&] { in(1)->currentAssetSession(y); }},
                     {true, 0, [&] { in(0)->currentAssetSession(x); }}};
        ActsInTurn toldD(twoDocuments ? dDocument : bDocument, std::move(dActs));

        primary()->currentAssetSession(a);
        second->activeNotification()->unsubscribe(&key);
        for (std::size_t i = 0; i < designs.size(); ++i)
            designs[i]->activeNotification()->unsubscribe(&keys[i]);
        for (const int index : {0, 1})
            in(index)->activeSessionChangedNotification()->unsubscribe(&windowKeys[index]);
        EXPECT_TRUE(told.allMade() && toldD.allMade() && !armed) << "the road was reached";
        EXPECT_EQ(heardBeforeItsDocument, "") << "a design shown before its document came";
        Kv::AssetSession* shownIn0 = what == Shows::CInWindow0 ? c : twoDocuments ? x : sibling;
        Kv::AssetSession* shownIn1 = what == Shows::SecondInWindow1 ? second : twoDocuments ? y : b;
        EXPECT_EQ(primary()->activeAssetSession(), shownIn0);
        EXPECT_EQ(other->activeAssetSession(), shownIn1);
        for (Kv::AssetSession* design : designs) {
            EXPECT_EQ(design->isActive(), design == shownIn0 || design == shownIn1);
        }
        EXPECT_EQ(cSession->isActive(), !twoDocuments)
            << "C's document active with no window showing it, or left under one";
        EXPECT_EQ(b->documentSession()->isActive(), shownIn1 == b);
        EXPECT_FALSE(a->documentSession()->isActive()) << "A's document active with no window showing it";
        if (twoDocuments) {
            EXPECT_TRUE(x->documentSession()->isActive()) << "D's document inactive under the designs shown";
            EXPECT_EQ(told.toldInTurn[cDocument], "l< l> c< c> l< l>");
            EXPECT_EQ(told.toldInTurn[dDocument], "l< l> c< c>");
        } else {
            EXPECT_EQ(told.toldInTurn[cDocument], "l< l> c< c>");
        }
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument}, true);
        if (twoDocuments)
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({dDocument}, true);
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 1, active, shows B. Either window 0 shows C and is switched to A, and a listener of the step
// before of the leaving of C's document shows C's sibling in window 0, which brings that document back
// there; or window 0 shows A and is switched to C, of a document never shown yet, with its sibling
// design beside it. A listener of a step of that coming (before it, while C's document is still
// inactive, at its active flag or after it), or of that leaving, or of a leaving of C's document that
// follows, switches a window to a design of C's document, and acts on at later steps as each row says.
// That switch tells no coming of its own inside the one under way, nor inside the leaving: made before
// the coming's active flag, or inside the leaving, the window names the design at once, and activates
// and announces it once a coming made the document active, the one under way or the one that brings
// it back once it was left. Every listener is told C's document's comings and leavings in turn, each
// begun told its end, also past a throw out of the design's activation; no design is activated, nor
// announced, while its document is inactive, and each document ends active exactly when an active
// window shows one of its designs.
TEST_F(SessionTest, ASwitchToADesignOfADocumentWhoseComingOrLeavingIsToldTellsNoComingInsideIt)
{
    enum class Design { None, Gone, C, Sibling, Second, A, B };
    enum class Do {
        SecondIn1,
        SiblingIn1,
        AIn1,
        BIn1,
        AIn0,
        CIn0,
        SiblingIn0,
        Close0,
        Close1,
        Deactivate0,
        Deactivate1,
        SecondInANew0,
        SecondsActivationThrows,
        SiblingsActivationThrows,
    };
    struct Step {
        /// Of its coming or its leaving, the first that comes once the acts before were made: 0
        /// before, 1 at its active flag, 2 after.
        bool comes;
        int at;
        std::vector<Do> does;
    };
    struct Row {
        const char* road;
        bool bringsBack;
        std::vector<Step> steps;
        const char* inTurn;
        Design in0;
        Design in1;
        bool throws;
    };
    const Row rows[] = {
        {"window 1 shows Second, switched to A at the step after",
         true,
         {{true, 0, {Do::SecondIn1}}, {true, 2, {Do::AIn1}}},
         "l< l> c< c>",
         Design::Sibling,
         Design::A,
         false},
        {"window 1 shows Second, switched to A and window 0 closed at the step after",
         true,
         {{true, 0, {Do::SecondIn1}}, {true, 2, {Do::AIn1, Do::Close0}}},
         "l< l> c< c> l< l>",
         Design::Gone,
         Design::A,
         false},
        {"window 1 shows Second, window 0 switched to A at the active flag",
         true,
         {{true, 0, {Do::SecondIn1}}, {true, 1, {Do::AIn0}}},
         "l< l> c< c>",
         Design::A,
         Design::Second,
         false},
        {"window 1 shows Second and is closed",
         true,
         {{true, 0, {Do::SecondIn1, Do::Close1}}},
         "l< l> c< c>",
         Design::Sibling,
         Design::Gone,
         false},
        {"window 1 shows Second and then B again",
         true,
         {{true, 0, {Do::SecondIn1, Do::BIn1}}},
         "l< l> c< c>",
         Design::Sibling,
         Design::B,
         false},
        {"window 1 shows Second and is deactivated",
         true,
         {{true, 0, {Do::SecondIn1, Do::Deactivate1}}},
         "l< l> c< c>",
         Design::Sibling,
         Design::None,
         false},
        {"window 1 shows Second, window 0 to A and window 1 to B at the step after",
         true,
         {{true, 0, {Do::SecondIn1}}, {true, 2, {Do::AIn0, Do::BIn1}}},
         "l< l> c< c> l< l>",
         Design::A,
         Design::B,
         false},
        {"window 0 deactivated and closed, a new window 0 shows Second",
         true,
         {{true, 0, {Do::Deactivate0, Do::Close0, Do::SecondInANew0}}},
         "l< l> c< c>",
         Design::Second,
         Design::B,
         false},
        {"window 1 shows Second, whose activation throws",
         true,
         {{true, 0, {Do::SecondsActivationThrows, Do::SecondIn1}}},
         "l< l> c< c>",
         Design::Sibling,
         Design::Second,
         true},
        {"window 1 shows the sibling as window 0 switches to C",
         false,
         {{true, 0, {Do::SiblingIn1}}},
         "c< c>",
         Design::C,
         Design::Sibling,
         false},
        {"window 1 shows the sibling at the active flag",
         false,
         {{true, 1, {Do::SiblingIn1}}},
         "c< c>",
         Design::C,
         Design::Sibling,
         false},
        {"window 1 shows the sibling at the step after",
         false,
         {{true, 2, {Do::SiblingIn1}}},
         "c< c>",
         Design::C,
         Design::Sibling,
         false},
        {"window 1 shows the sibling at the active flag, whose activation throws",
         false,
         {{true, 1, {Do::SiblingsActivationThrows, Do::SiblingIn1}}},
         "c< c>",
         Design::A,
         Design::Sibling,
         true},
        {"window 1 shows the sibling and then B again",
         false,
         {{true, 0, {Do::SiblingIn1, Do::BIn1}}},
         "c< c>",
         Design::C,
         Design::B,
         false},
        {"window 0 is switched to C again", false, {{true, 0, {Do::CIn0}}}, "c< c>", Design::C, Design::B, false},
        {"window 1 shows the sibling, whose activation throws",
         false,
         {{true, 0, {Do::SiblingsActivationThrows, Do::SiblingIn1}}},
         "c< c>",
         Design::A,
         Design::Sibling,
         true},
        {"window 0 shows the sibling again at the active flag of the leaving",
         true,
         {{false, 1, {Do::SiblingIn0}}},
         "l< l> c< c>",
         Design::Sibling,
         Design::B,
         false},
        {"window 1 shows Second at the active flag of the leaving",
         true,
         {{false, 1, {Do::SecondIn1}}},
         "l< l> c< c>",
         Design::Sibling,
         Design::Second,
         false},
        {"window 1 shows Second at the step after of the leaving",
         true,
         {{false, 2, {Do::SecondIn1}}},
         "l< l> c< c>",
         Design::Sibling,
         Design::Second,
         false},
        {"window 0 shows C at the step after of the leaving",
         true,
         {{false, 2, {Do::CIn0}}},
         "l< l> c< c>",
         Design::C,
         Design::B,
         false},
        {"window 0 switched back to A, window 1 shows the sibling as the document is left again",
         false,
         {{true, 0, {Do::AIn0}}, {false, 0, {Do::SiblingIn1}}},
         "c< c> l< l> c< c>",
         Design::A,
         Design::Sibling,
         false},
        {"window 0 switched back to A, window 1 shows the sibling at the active flag of the leaving",
         false,
         {{true, 0, {Do::AIn0}}, {false, 1, {Do::SiblingIn1}}},
         "c< c> l< l> c< c>",
         Design::A,
         Design::Sibling,
         false},
        {"window 0 switched back to A, window 1 shows the sibling at the step after of the leaving",
         false,
         {{true, 0, {Do::AIn0}}, {false, 2, {Do::SiblingIn1}}},
         "c< c> l< l> c< c>",
         Design::A,
         Design::Sibling,
         false},
        {"window 1 shows Second at the active flag of the leaving, whose activation throws",
         true,
         {{false, 1, {Do::SecondsActivationThrows, Do::SecondIn1}}},
         "l< l> c< c>",
         Design::Sibling,
         Design::Second,
         true},
        {"window 0 shows the sibling again at the active flag of the leaving, whose activation throws",
         true,
         {{false, 1, {Do::SiblingsActivationThrows, Do::SiblingIn0}}},
         "l< l> c< c>",
         Design::Sibling,
         Design::B,
         true},
        {"window 1 shows Second at the active flag of the leaving and is closed",
         true,
         {{false, 1, {Do::SecondIn1, Do::Close1}}},
         "l< l> c< c>",
         Design::Sibling,
         Design::Gone,
         false},
        {"window 0 shows the sibling again at the active flag of the leaving and is closed",
         true,
         {{false, 1, {Do::SiblingIn0, Do::Close0}}},
         "l< l>",
         Design::Gone,
         Design::B,
         false},
        {"window 1 shows Second at the active flag of the leaving and then B again",
         true,
         {{false, 1, {Do::SecondIn1, Do::BIn1}}},
         "l< l> c< c>",
         Design::Sibling,
         Design::B,
         false},
        {"window 1 shows Second at the active flag of the leaving and is deactivated at its step after",
         true,
         {{false, 1, {Do::SecondIn1}}, {false, 2, {Do::Deactivate1}}},
         "l< l> c< c>",
         Design::Sibling,
         Design::None,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.road);
        CBesideASibling made = openCBesideASiblingWithAAndB();
        if (!row.bringsBack) {
            made.cDocument = open(L"New C");
            made.c = sessionOf(made.cDocument);
            made.sibling = Kv::SessionMgr::assetSession(addDesign(made.cDocument, L"Sibling"));
            made.cSession = Kv::SessionMgr::documentSession(made.cDocument);
        }
        const auto [cDocument, aDocument, bDocument, c, a, sibling, cSession] = made;
        Kv::AssetSession* second = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Second"));
        Kv::AssetSession* b = sessionOf(bDocument);
        Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
        ASSERT_TRUE(c && a && b && sibling && second && other && other->currentAssetSession(b));
        other->activate();
        if (!row.bringsBack) {
            ASSERT_TRUE(primary()->currentAssetSession(a) && !cSession->isActive());
        }
        const auto in = [](int index) { return Kv::SessionMgr::get(index, true); };
        const std::pair<Kv::AssetSession*, Design> designs[] = {
            {c, Design::C}, {sibling, Design::Sibling}, {second, Design::Second}, {a, Design::A}, {b, Design::B}};
        // Each activation of a design and each announcement of a window heard while the document of
        // the design is inactive; and listeners of the activation of Second and of the sibling that
        // throw once armed.
        std::string heardBeforeItsDocument;
        std::map<const Kv::AssetSession*, bool> throwsOnce;
        int keys[std::size(designs)] = {};
        for (std::size_t i = 0; i < std::size(designs); ++i)
            designs[i].first->activeNotification()->subscribe(
                &keys[i], [&heardBeforeItsDocument, &throwsOnce, design = designs[i].first](bool active) {
                    if (active && !design->documentSession()->isActive())
                        heardBeforeItsDocument += " activated";
                    if (active && std::exchange(throwsOnce[design], false))
                        throw std::runtime_error("the listener failed");
                });
        int windowKeys[2] = {};
        const auto heedAnnouncements = [&](int index) {
            in(index)->activeSessionChangedNotification()->subscribe(
                &windowKeys[index], [&heardBeforeItsDocument, index] {
                    Kv::AssetSession* shown = Kv::SessionMgr::get(index, true)->activeAssetSession();
                    if (shown && !shown->documentSession()->isActive())
                        heardBeforeItsDocument += " announced in window " + std::to_string(index);
                });
        };
        heedAnnouncements(0);
        heedAnnouncements(1);
        const auto act = [&](Do what) {
            switch (what) {
            case Do::SecondIn1: in(1)->currentAssetSession(second); break;
            case Do::SiblingIn1: in(1)->currentAssetSession(sibling); break;
            case Do::AIn1: in(1)->currentAssetSession(a); break;
            case Do::BIn1: in(1)->currentAssetSession(b); break;
            case Do::AIn0: in(0)->currentAssetSession(a); break;
            case Do::CIn0: in(0)->currentAssetSession(c); break;
            case Do::SiblingIn0: in(0)->currentAssetSession(sibling); break;
            case Do::Close0: Kv::SessionMgr::remove(0); break;
            case Do::Close1: Kv::SessionMgr::remove(1); break;
            case Do::Deactivate0: in(0)->deactivate(); break;
            case Do::Deactivate1: in(1)->deactivate(); break;
            case Do::SecondInANew0:
                in(0)->currentAssetSession(second);
                heedAnnouncements(0);
                in(0)->activate();
                break;
            case Do::SecondsActivationThrows: throwsOnce[second] = true; break;
            case Do::SiblingsActivationThrows: throwsOnce[sibling] = true; break;
            }
        };
        std::vector<ActsInTurn::Act> acts;
        if (row.bringsBack)
            acts.push_back({false, 0, [&] { in(0)->currentAssetSession(sibling); }});
        for (const Step& step : row.steps)
            acts.push_back({step.comes, step.at, [&act, &step] {
                                for (const Do what : step.does)
                                    act(what);
                            }});
        // Told each step first, and last.
        ActsInTurn told(cDocument, std::move(acts));
        ActsInTurn later(cDocument, {});
        // Each window, told the end of a step of a document, that shows a design active on an inactive
        // document.
        struct LooksAtTheWindows final : CountsDocumentSteps {
            std::function<void()> look;
            void hear(const Kr::Document*, bool, bool before) override
            {
                if (!before)
                    look();
            }
        } looks;
        looks.look = [&heardBeforeItsDocument] {
            for (const int index : {0, 1}) {
                Kv::SessionMgr* manager = Kv::SessionMgr::get(index, false);
                Kv::AssetSession* shown = manager ? manager->activeAssetSession() : nullptr;
                if (shown && shown->isActive() && !shown->documentSession()->isActive())
                    heardBeforeItsDocument += " shown active in window " + std::to_string(index);
            }
        };

        bool threw = false;
        try {
            primary()->currentAssetSession(row.bringsBack ? a : c);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        for (std::size_t i = 0; i < std::size(designs); ++i)
            designs[i].first->activeNotification()->unsubscribe(&keys[i]);
        for (const int index : {0, 1})
            if (Kv::SessionMgr* manager = Kv::SessionMgr::get(index, false))
                manager->activeSessionChangedNotification()->unsubscribe(&windowKeys[index]);
        EXPECT_TRUE(told.allMade()) << "the road was reached";
        EXPECT_EQ(threw, row.throws) << "the throw goes on";
        EXPECT_EQ(heardBeforeItsDocument, "") << "a design shown before its document came";
        const auto shownIn = [&](int index) {
            Kv::SessionMgr* manager = Kv::SessionMgr::get(index, false);
            if (!manager)
                return Design::Gone;
            Kv::AssetSession* shown = manager->activeAssetSession();
            const auto named = std::find_if(std::begin(designs), std::end(designs),
                                            [shown](const auto& design) { return design.first == shown; });
            return named != std::end(designs) ? named->second : Design::None;
        };
        EXPECT_EQ(shownIn(0), row.in0);
        EXPECT_EQ(shownIn(1), row.in1);
        for (const auto& [design, name] : designs) {
            if (shownIn(0) == name || shownIn(1) == name) {
                EXPECT_TRUE(design->isActive()) << "design " << static_cast<int>(name) << " shown inactive";
            }
        }
        for (Kr::Document* document : {cDocument, aDocument, bDocument}) {
            const bool shown = std::any_of(std::begin(designs), std::end(designs), [&](const auto& design) {
                return design.first->documentSession()->document() == document
                    && (shownIn(0) == design.second || shownIn(1) == design.second);
            });
            EXPECT_EQ(Kv::SessionMgr::documentSession(document)->isActive(), shown)
                << "a document active with no window showing it, or left under one";
        }
        for (ActsInTurn* listener : {&told, &later}) {
            EXPECT_EQ(listener->toldInTurn[cDocument], row.inTurn);
            listener->expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument}, true);
        }
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 0 shows C and is switched to A. A listener of the step before of the leaving of C's document
// shows C's sibling in window 0, which brings that document back there. A listener of the step after
// of that coming closes window 0, or takes the sibling out of it, before another listener is told that
// step, or closes window 0 and shows the sibling in a new window 0. Where no window shows a design of
// C's document then, it is left once every listener was told that it came, and ends inactive and last
// told, by each listener, that it left, rather than be left inside that step and told by the later
// listener that it came after it left; where the new window shows the sibling, it stays active under
// it, told that one coming, rather than be left inside that step and shown inactive there.
TEST_F(SessionTest, ADocumentWhoseWindowGoesAtTheStepAfterOfItsComingBackIsLeftOnceThatComingEnded)
{
    enum class Goes { Closes, LetsTheSiblingGo, ClosesAndANewOneShowsIt };
    constexpr const char* goes[] = {"is closed", "lets the sibling go", "is closed, a new one showing the sibling"};
    for (const Goes how : {Goes::Closes, Goes::LetsTheSiblingGo, Goes::ClosesAndANewOneShowsIt}) {
        SCOPED_TRACE(std::string("window 0 ") + goes[static_cast<int>(how)] + " at the step after of the coming back");
        const auto [cDocument, aDocument, bDocument, c, a, sibling, cSession] = openCBesideASiblingWithAAndB();
        ASSERT_TRUE(c && a && sibling);
        // Told each step first.
        ActsInTurn first(cDocument, {{false, 0, [&] { primary()->currentAssetSession(sibling); }},
                                     {true, 2, [&] {
                                          if (how == Goes::LetsTheSiblingGo) {
                                              primary()->removeAssetSession(sibling);
                                              return;
                                          }
                                          Kv::SessionMgr::remove(0);
                                          if (how == Goes::ClosesAndANewOneShowsIt) {
                                              primary()->currentAssetSession(sibling);
                                              primary()->activate();
                                          }
                                      }}});
        ActsInTurn later(cDocument, {});

        primary()->currentAssetSession(a);
        EXPECT_TRUE(first.allMade()) << "the road was reached";
        const bool shown = how == Goes::ClosesAndANewOneShowsIt;
        EXPECT_EQ(primary()->activeAssetSession(), shown ? sibling : nullptr);
        EXPECT_EQ(cSession->isActive(), shown) << "C's document active with no window showing it, or left under one";
        EXPECT_FALSE(a->documentSession()->isActive()) << "A's document active with no window showing it";
        for (ActsInTurn* told : {&first, &later}) {
            EXPECT_EQ(told->toldInTurn[cDocument], shown ? "l< l> c< c>" : "l< l> c< c> l< l>");
            told->expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument}, true);
        }
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 0 shows C and window 1, active too, B; window 0 is switched to A, and a listener of the step
// before of the leaving of C's document shows C's sibling in window 1, which brings that document back
// once it was left. A listener of a step of that coming, before, at its active flag or after,
// destroys the sibling, takes it out of window 1, or throws. Nothing freed is read, the throw comes
// out of the switch, and C's document is active where an active window shows one of its designs and
// left where none does, each step told to its end and last what its flag says.
TEST_F(SessionTest, AListenerOfTheComingOfADocumentBroughtBackInAnotherWindowMayTakeItsDesignAwayOrThrow)
{
    enum class Act { DestroysSibling, TakesSiblingOut, Throws };
    constexpr const char* acts[] = {"destroys the sibling", "takes the sibling out of window 1", "throws"};
    for (const Act how : {Act::DestroysSibling, Act::TakesSiblingOut, Act::Throws})
        for (const int at : {0, 1, 2}) {
            SCOPED_TRACE(std::string(acts[static_cast<int>(how)]) + " at the coming of C's document "
                         + documentSteps[at]);
            const auto [cDocument, aDocument, bDocument, c, a, sibling, cSession] = openCBesideASiblingWithAAndB();
            Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
            ASSERT_TRUE(c && a && sibling && other && other->currentAssetSession(sessionOf(bDocument)));
            other->activate();
            ShowsTheSiblingAndActsAsItComesBack told(cDocument, sibling, 1, at, [how, sibling] {
                if (how == Act::DestroysSibling)
                    sibling->destroy();
                else if (how == Act::TakesSiblingOut)
                    Kv::SessionMgr::get(1, true)->removeAssetSession(sibling);
                else
                    throw std::runtime_error("the listener failed");
            });

            std::string thrown;
            try {
                primary()->currentAssetSession(a);
            } catch (const std::runtime_error& error) {
                thrown = error.what();
            }
            EXPECT_TRUE(told.reached()) << "the road was reached";
            EXPECT_EQ(thrown, how == Act::Throws ? "the listener failed" : "") << "the throw goes on";
            bool shownSomewhere = false;
            for (int window : {0, 1}) {
                Kv::SessionMgr* manager = Kv::SessionMgr::get(window, false);
                Kv::AssetSession* shown = manager ? manager->activeAssetSession() : nullptr;
                shownSomewhere = shownSomewhere || (shown && shown->documentSession() == cSession);
                if (shown) {
                    EXPECT_TRUE(shown->isActive() && shown->documentSession()->isActive()) << "window " << window;
                }
            }
            EXPECT_EQ(cSession->isActive(), shownSomewhere)
                << "C's document active with no design of it shown, or left under one";
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument}, true);
            Kv::SessionMgr::remove(1);
            Kr::DocumentMgr::get().closeAll();
        }
}

// Windows 0, 1 and 2, all active, show C, and B and E, designs of B's document; window 0 is switched
// to A, of another document, and a listener of the step before of the leaving of C's document shows
// C's sibling in window 1, or in window 2, which brings that document back there once it was left. A
// listener of a step of that coming, before, at its active flag or after, shows a second design of C's
// document in the other window of the two, and then switches the window that brings it back back to
// the design of B's document it showed, or deactivates it. C's document stays active under the design
// the other window shows, told no leaving again, rather than be left under it once it came and brought
// back there, and each window that shows a design shows it active with its document, each document
// told every step to its end and last what its flag says.
TEST_F(SessionTest, ADocumentBroughtBackInAWindowThatAListenerOfItsComingLetsGoStaysWithAnotherThatShowsIt)
{
    struct Row {
        int bringsBack;
        int at;
        bool deactivates;
    };
    const Row rows[] = {{1, 0, false}, {1, 2, false}, {1, 0, true}, {1, 2, true}, {2, 1, false}, {2, 2, true}};
    for (const Row& row : rows) {
        const int shows = row.bringsBack == 1 ? 2 : 1;
        SCOPED_TRACE(std::string("window ") + std::to_string(row.bringsBack)
                     + " brings C's document back; at its coming " + documentSteps[row.at] + " window "
                     + std::to_string(shows) + " shows a second design, and the first is "
                     + (row.deactivates ? "deactivated" : "switched back"));
        const auto [cDocument, aDocument, bDocument, c, a, sibling, cSession] = openCBesideASiblingWithAAndB();
        Kv::AssetSession* second = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Second"));
        Kv::AssetSession* b = sessionOf(bDocument);
        Kv::AssetSession* e = Kv::SessionMgr::assetSession(addDesign(bDocument, L"E"));
        ASSERT_TRUE(c && a && sibling && second && b && e);
        for (const auto& [window, design] : {std::pair{1, b}, std::pair{2, e}}) {
            Kv::SessionMgr* manager = Kv::SessionMgr::get(window, true);
            ASSERT_TRUE(manager->currentAssetSession(design));
            manager->activate();
        }
        Kv::AssetSession* before = row.bringsBack == 1 ? b : e;
        ShowsTheSiblingAndActsAsItComesBack told(cDocument, sibling, row.bringsBack, row.at, [&] {
            Kv::SessionMgr::get(shows, true)->currentAssetSession(second);
            if (row.deactivates)
                Kv::SessionMgr::get(row.bringsBack, true)->deactivate();
            else
                Kv::SessionMgr::get(row.bringsBack, true)->currentAssetSession(before);
        });

        EXPECT_TRUE(primary()->currentAssetSession(a));
        EXPECT_TRUE(told.reached()) << "the road was reached";
        EXPECT_EQ(Kv::SessionMgr::get(shows, true)->activeAssetSession(), second);
        EXPECT_EQ(Kv::SessionMgr::get(row.bringsBack, true)->activeAssetSession(), row.deactivates ? nullptr : before);
        EXPECT_TRUE(cSession->isActive()) << "C's document left under the design another window shows";
        EXPECT_EQ(told.heard[cDocument][2], 1) << "C's document left again, and brought back, once it came";
        for (const int window : {0, 1, 2}) {
            Kv::AssetSession* shown = Kv::SessionMgr::get(window, true)->activeAssetSession();
            if (shown) {
                EXPECT_TRUE(shown->isActive() && shown->documentSession()->isActive()) << "window " << window;
            }
        }
        for (Kv::AssetSession* design : {c, sibling, b, e})
            EXPECT_EQ(design->isActive(), design == before && !row.deactivates)
                << "a design active that no window shows";
        EXPECT_EQ(b->documentSession()->isActive(), !row.deactivates) << "B's document";
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
        Kv::SessionMgr::remove(2);
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 0 shows C and window 1, active too, B. Window 0 is switched to A, of another document, or to
// no session, or C's client takes C out of it, and a listener of a step of the leaving of C's
// document, before or after, shows C's sibling in window 0, which brings that document back there; at
// that step of its coming the listener switches window 0 to A, or to none, and at that step of its
// leaving again it shows a second design of C's document in window 1. C's document is brought back
// under the design window 1 shows, rather than stay left under it, and each document was told every
// step to its end and last what its flag says.
TEST_F(SessionTest, ADocumentThatAListenerOfItsLeavingAgainShowsInAnotherWindowIsBroughtBackThere)
{
    enum class Away { ToA, ToNone, TakenOut };
    constexpr const char* aways[] = {"switched to A", "switched to no session", "C taken out"};
    struct Told final : CountsDocumentSteps {
        void hear(const Kr::Document* document, bool comes, bool before) override
        {
            // Each act is counted before it is made, so that the next one answers what the last one tells.
            if (document != target || before != atTheStepBefore || comes != (acts == 1) || acts > 2)
                return;
            const int act = acts++;
            Kv::SessionMgr::get(act == 2 ? 1 : 0, true)
                ->currentAssetSession(act == 0   ? sibling
                                      : act == 1 ? away
                                                 : second);
        }
        const Kr::Document* target = nullptr;
        Kv::AssetSession* sibling = nullptr;
        Kv::AssetSession* away = nullptr;
        Kv::AssetSession* second = nullptr;
        bool atTheStepBefore = true;
        int acts = 0;
    };
    for (const Away how : {Away::ToA, Away::ToNone, Away::TakenOut})
        for (const bool atTheStepBefore : {true, false}) {
            SCOPED_TRACE(std::string(aways[static_cast<int>(how)]) + ", the listener acting at each step "
                         + documentSteps[atTheStepBefore ? 0 : 2]);
            const auto [cDocument, aDocument, bDocument, c, a, sibling, cSession] = openCBesideASiblingWithAAndB();
            Kv::AssetSession* second = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Second"));
            Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
            ASSERT_TRUE(c && a && sibling && second && other && other->currentAssetSession(sessionOf(bDocument)));
            other->activate();
            Told told;
            told.target = cDocument;
            told.sibling = sibling;
            told.away = how == Away::ToA ? a : nullptr;
            told.second = second;
            told.atTheStepBefore = atTheStepBefore;

            if (how == Away::TakenOut) {
                primary()->removeAssetSession(c);
            } else {
                primary()->currentAssetSession(told.away);
            }
            EXPECT_EQ(told.acts, 3) << "the road was reached";
            EXPECT_EQ(other->activeAssetSession(), second);
            EXPECT_TRUE(second->isActive());
            EXPECT_TRUE(cSession->isActive()) << "C's document left under the design window 1 shows";
            EXPECT_FALSE(sibling->isActive() || c->isActive());
            EXPECT_EQ(a->documentSession()->isActive(), how == Away::ToA);
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
            Kv::SessionMgr::remove(1);
            Kr::DocumentMgr::get().closeAll();
        }
}

// Windows 0 and 1, both active, show a design of C's document each, where window 0 comes to C from A
// (told no second coming) or leaves C for A (leaving the document to window 1), and a listener closes
// C's document inside that switch: at C's activation, or at the step before of the coming of A's
// document. Nothing freed is read, and a closing document is told no leaving: window 0 ends showing A,
// or none, with A's document alone active.
TEST_F(SessionTest, ADocumentThatAnotherWindowShowsClosingInsideTheFirstsSwitchIsToldNoLeaving)
{
    for (const bool comesToC : {true, false}) {
        SCOPED_TRACE(comesToC ? "window 0 comes to C, which closes as it is activated"
                              : "window 0 leaves C for A, and C's document closes as A's comes");
        Kr::Document* cDocument = open(L"C");
        Kr::Document* aDocument = open(L"A");
        Kv::AssetSession* c = comesToC ? sessionOf(cDocument) : activate(cDocument);
        Kv::AssetSession* a = comesToC ? activate(aDocument) : sessionOf(aDocument);
        Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling"));
        Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
        ASSERT_TRUE(c && a && sibling && other && other->currentAssetSession(sibling));
        other->activate();
        struct Told final : CountsDocumentSteps {
            void hear(const Kr::Document* document, bool comes, bool before) override
            {
                if (document == aDocument && comes && before && std::exchange(armed, false))
                    Kr::DocumentMgr::get().closeDocument(cDocument);
            }
            Kr::Document* cDocument = nullptr;
            const Kr::Document* aDocument = nullptr;
            bool armed = false;
        } told;
        told.cDocument = cDocument;
        told.aDocument = aDocument;
        told.armed = !comesToC;
        bool closed = false;
        int key = 0;
        c->activeNotification()->subscribe(&key, [&](bool active) {
            if (active && comesToC && !std::exchange(closed, true))
                Kr::DocumentMgr::get().closeDocument(cDocument);
        });

        primary()->currentAssetSession(comesToC ? c : a);
        EXPECT_TRUE(comesToC ? closed : !told.armed) << "the listener was told";
        EXPECT_EQ(Kv::SessionMgr::documentSession(cDocument), nullptr) << "C's document closed";
        EXPECT_EQ(told.heard[cDocument][2], 0) << "a closing document told a leaving";
        Kv::AssetSession* shown = primary()->activeAssetSession();
        EXPECT_TRUE(shown == nullptr || shown == a);
        EXPECT_EQ(a->documentSession()->isActive(), shown == a);
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument});
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// The window shows C and is switched to A, of another document, and a listener of the step after of
// the coming of A's document destroys A, so that the window shows none and leaves that document
// again. A listener of a step of that leaving, before, at its active flag or after, closes the window,
// and then throws or not. The leaving is told to its end all the same, once, rather than stay told
// that it began and never that it ended, or be told a second leaving once the first threw; the throw
// comes out of the switch, and both documents end inactive, each step told to its end.
TEST_F(SessionTest, AWindowClosedInsideTheLeavingOfTheDocumentOfASessionDestroyedAsItCameLeavesItOnce)
{
    for (const int at : {0, 1, 2})
        for (const bool throws : {false, true}) {
            SCOPED_TRACE(std::string("the window closed at the leaving of A's document ") + documentSteps[at]
                         + (throws ? ", and a throw" : ""));
            const auto [cDocument, c, aDocument, a, cSession] = openCBesideA();
            Kv::DocumentSession* aSession = Kv::SessionMgr::documentSession(aDocument);
            ASSERT_TRUE(a && c && cSession->isActive() && !aSession->isActive());
            ActsInTurn told(aDocument,
                            {{true, 2, [a] { a->destroy(); }}, {false, at, [throws] {
                                                                    Kv::SessionMgr::remove(0);
                                                                    if (throws)
                                                                        throw std::runtime_error("the listener failed");
                                                                }}});
            ActsInTurn later(aDocument, {});

            std::string thrown;
            try {
                EXPECT_FALSE(primary()->currentAssetSession(a)) << "a closed window answered that it switched";
            } catch (const std::runtime_error& error) {
                thrown = error.what();
            }
            EXPECT_TRUE(told.allMade()) << "the road was reached";
            EXPECT_EQ(thrown, throws ? "the listener failed" : "") << "the throw goes on";
            EXPECT_EQ(Kv::SessionMgr::get(0, false), nullptr) << "the window closed";
            EXPECT_FALSE(cSession->isActive());
            EXPECT_FALSE(aSession->isActive()) << "A's document active with no window showing it";
            for (ActsInTurn* listener : {&told, &later}) {
                EXPECT_EQ(listener->toldInTurn[aDocument], "c< c> l< l>");
                listener->expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, cDocument});
            }
            Kr::DocumentMgr::get().closeAll();
        }
}

// Window 1, active, shows B, and window 0 shows A and is switched to C, of a document never shown yet,
// with its sibling design beside it. Listeners of steps of that coming let a design of C's document go,
// or close or leave the window that would show one: window 0 shows the sibling before the active flag,
// or at it, and then, at the step after, is switched back to A or closed; or window 0 is switched
// back to A before the active flag, and closed at it; or window 0 is deactivated before the active
// flag, and at it, or after it, names the sibling, which it does not show. No window shows a design of
// C's document then: it is left once every listener was told that it came, rather than inside the
// step after, to be told its end after its leaving, or be left active with no window showing it.
TEST_F(SessionTest, ADocumentWhoseDesignsGoInsideItsComingIsLeftOnceThatComingEnded)
{
    enum class Do { SiblingIn0, AIn0, Close0, Deactivate0 };
    struct Step {
        /// 0 before, 1 at its active flag, 2 after.
        int at;
        Do does;
    };
    struct Row {
        const char* road;
        Step first;
        Step then;
        bool windowGoes;
    };
    const Row rows[] = {
        {"the sibling shown before the active flag, A after", {0, Do::SiblingIn0}, {2, Do::AIn0}, false},
        {"the sibling shown before the active flag, the window closed after",
         {0, Do::SiblingIn0},
         {2, Do::Close0},
         true},
        {"the sibling shown at the active flag, the window closed after", {1, Do::SiblingIn0}, {2, Do::Close0}, true},
        {"A shown again before the active flag, the window closed at it", {0, Do::AIn0}, {1, Do::Close0}, true},
        {"the window deactivated before the active flag, the sibling named at it",
         {0, Do::Deactivate0},
         {1, Do::SiblingIn0},
         false},
        {"the window deactivated before the active flag, the sibling named after it",
         {0, Do::Deactivate0},
         {2, Do::SiblingIn0},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.road);
        Kr::Document* aDocument = open(L"A");
        Kv::AssetSession* a = activate(aDocument);
        Kr::Document* bDocument = open(L"B");
        Kr::Document* cDocument = open(L"C");
        Kv::AssetSession* c = sessionOf(cDocument);
        Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(cDocument, L"Sibling"));
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
        ASSERT_TRUE(a && c && sibling && other->currentAssetSession(sessionOf(bDocument)));
        other->activate();
        const auto act = [&](Do what) {
            switch (what) {
            case Do::SiblingIn0: primary()->currentAssetSession(sibling); break;
            case Do::AIn0: primary()->currentAssetSession(a); break;
            case Do::Close0: Kv::SessionMgr::remove(0); break;
            case Do::Deactivate0: primary()->deactivate(); break;
            }
        };
        // Told each step first, and last.
        ActsInTurn told(cDocument, {{true, row.first.at, [&] { act(row.first.does); }},
                                    {true, row.then.at, [&] { act(row.then.does); }}});
        ActsInTurn later(cDocument, {});

        primary()->currentAssetSession(c);
        EXPECT_TRUE(told.allMade()) << "the road was reached";
        EXPECT_EQ(Kv::SessionMgr::get(0, false) == nullptr, row.windowGoes) << "the window closed";
        if (!row.windowGoes) {
            EXPECT_FALSE(c->isActive() || sibling->isActive()) << "a design the window does not show active";
        }
        EXPECT_FALSE(cSession->isActive()) << "C's document active with no window showing it";
        for (ActsInTurn* listener : {&told, &later}) {
            EXPECT_EQ(listener->toldInTurn[cDocument], "c< c> l< l>");
            listener->expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument}, true);
        }
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 1, active, shows B, and window 0 shows A and is switched to C, of another document that it
// showed before. A listener of the step before of the coming of C's document switches window 0 back to
// A, so that the switch to C, overtaken, ends that coming and leaves the document again. A listener of
// a step of that leaving, before, at its active flag or after, shows C's sibling design in window 1. C's document
// is brought back there once it was left, as a leaving of a document no longer shown brings it back
// where a listener of that leaving showed one of its designs, rather than stay inactive under the
// design window 1 shows; each window shows its design active with its document, and each document is
// told every step to its end and last what its flag says.
TEST_F(SessionTest, ADocumentThatAListenerOfItsLeavingAsASwitchStopsShowsInAnotherWindowIsBroughtBackThere)
{
    for (const int at : {0, 1, 2}) {
        SCOPED_TRACE(std::string("window 1 shows C's sibling at the leaving of C's document ") + documentSteps[at]);
        const auto [cDocument, aDocument, bDocument, c, a, second, cSession] = openCBesideASiblingWithAAndB();
        Kv::AssetSession* b = sessionOf(bDocument);
        Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
        ASSERT_TRUE(a && b && c && second && other->currentAssetSession(b) && primary()->currentAssetSession(a));
        other->activate();
        ActsInTurn told(cDocument, {{true, 0, [&] { primary()->currentAssetSession(a); }},
                                    {false, at, [&] { other->currentAssetSession(second); }}});

        EXPECT_FALSE(primary()->currentAssetSession(c)) << "an overtaken switch answered that it switched";
        EXPECT_TRUE(told.allMade()) << "the road was reached";
        EXPECT_EQ(primary()->activeAssetSession(), a);
        EXPECT_EQ(other->activeAssetSession(), second);
        EXPECT_TRUE(a->isActive() && a->documentSession()->isActive());
        EXPECT_TRUE(second->isActive() && second->documentSession()->isActive())
            << "C's document inactive under the design window 1 shows";
        EXPECT_FALSE(c->isActive() || b->isActive() || b->documentSession()->isActive());
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 1, active, shows E, and window 0 shows C and is switched to A, of another document. A
// listener of the active flag of the coming of A's document shows A in window 1, which comes with
// that coming, and switches window 0 to B, so that the switch to A, overtaken, stops: its first step
// leaves A, which window 0 no longer names, and a listener of that leaving closes window 0, and then
// throws or not. The coming of A's document goes on to its end all the same, as it goes on past a
// close of the window at any other step, rather than stay told that it began and never that it
// ended; the document stays active under the design window 1 shows, and the throw comes out of the
// switch.
TEST_F(SessionTest, AWindowClosedAtTheFirstStepOfAnOvertakenSwitchsStopHasTheComingItBroughtEnded)
{
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "the listener that closes the window throws" : "the window closed");
        const auto [cDocument, c, aDocument, a, cSession] = openCBesideA();
        Kr::Document* bDocument = open(L"B");
        Kr::Document* eDocument = open(L"E");
        Kv::AssetSession* b = sessionOf(bDocument);
        Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
        ASSERT_TRUE(a && b && c && other && other->currentAssetSession(sessionOf(eDocument)));
        other->activate();
        bool armed = false;
        int key = 0;
        a->activeNotification()->subscribe(&key, [&](bool active) {
            if (active || !std::exchange(armed, false))
                return;
            Kv::SessionMgr::remove(0);
            if (throws)
                throw std::runtime_error("the listener failed");
        });
        ActsInTurn told(aDocument, {{true, 1, [&] {
                                         other->currentAssetSession(a);
                                         armed = true;
                                         primary()->currentAssetSession(b);
                                     }}});
        ActsInTurn later(aDocument, {});

        bool threw = false;
        try {
            EXPECT_FALSE(primary()->currentAssetSession(a)) << "a closed window answered that it switched";
        } catch (const std::runtime_error&) {
            threw = true;
        }
        a->activeNotification()->unsubscribe(&key);
        EXPECT_TRUE(told.allMade() && !armed) << "the road was reached";
        EXPECT_EQ(threw, throws) << "the throw goes on";
        EXPECT_EQ(Kv::SessionMgr::get(0, false), nullptr) << "the window closed";
        EXPECT_EQ(other->activeAssetSession(), a);
        EXPECT_TRUE(a->documentSession()->isActive()) << "A's document inactive under the design window 1 shows";
        for (Kr::Document* document : {bDocument, cDocument, eDocument}) {
            EXPECT_FALSE(Kv::SessionMgr::documentSession(document)->isActive())
                << "a document active with no window showing it";
        }
        for (ActsInTurn* listener : {&told, &later}) {
            EXPECT_EQ(listener->toldInTurn[aDocument], "c< c>");
            listener->expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument, eDocument});
        }
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 1, active, shows B, and window 0 shows A and is switched to C, of a document not shown yet.
// A listener of the step before of the coming of C's document shows C's second design in window 1,
// whose showing waits for that coming, and then takes it out of window 1 again. Once C came, window 1
// shows Second after all, window 0 goes back to A, and window 1 then goes back to B: C's document,
// which no window shows any more, is left, as a switch from any design leaves its document, rather
// than stay active because the design left was once one whose showing waited.
TEST_F(SessionTest, ADesignWhoseShowingWaitedAndThatItsWindowLetGoLeavesItsDocumentAsAnyOnceShownAgain)
{
    const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
    Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
    ASSERT_TRUE(a && b && c && second && other && other->activeAssetSession() == b);
    ActsInTurn told(cDocument, {{true, 0, [&] {
                                     other->currentAssetSession(second);
                                     other->removeAssetSession(second);
                                 }}});

    ASSERT_TRUE(primary()->currentAssetSession(c));
    EXPECT_TRUE(told.allMade()) << "the road was reached";
    EXPECT_EQ(other->activeAssetSession(), nullptr) << "window 1 shows the design taken out of it";
    ASSERT_TRUE(other->currentAssetSession(second) && primary()->currentAssetSession(a));
    ASSERT_TRUE(second->isActive() && cSession->isActive());
    ASSERT_TRUE(other->currentAssetSession(b));
    EXPECT_TRUE(a->isActive() && b->isActive() && a->documentSession()->isActive() && b->documentSession()->isActive());
    EXPECT_FALSE(c->isActive() || second->isActive());
    EXPECT_FALSE(cSession->isActive()) << "C's document active with no window showing it";
    EXPECT_EQ(told.toldInTurn[cDocument], "c< c> l< l>");
    told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
    Kv::SessionMgr::remove(1);
}

// Window 1, active, shows B, and window 0 shows A and is switched to C, of a document not shown yet. A
// listener of the step before of the coming of C's document shows C's second design in window 1,
// whose showing waits for that coming, and then closes C's document, which frees that design before it
// was shown. Documents opened after it make a design at the freed one's address, which window 1 shows
// and then leaves for B: the newcomer is not taken for the design whose showing waited, and its
// document is left as a switch from any design leaves it, rather than stay active with no window
// showing it. Only an allocator that hands freed memory straight back puts the newcomer there: the
// body plays in an instance of its own whose allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, ANewcomerAtTheAddressOfADesignWhoseShowingWaitedAndWhoseDocumentClosedIsShownAndLeftAsAny)
{
    const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
    ASSERT_TRUE(a && b && c && second && other && other->activeAssetSession() == b);
    const void* const secondAt = second; // its address alone, once it is freed
    bool closed = false;
    ActsInTurn told(cDocument, {{true, 0, [&] {
                                     other->currentAssetSession(second);
                                     closed = Kr::DocumentMgr::get().closeDocument(cDocument);
                                 }}});

    primary()->currentAssetSession(c);
    ASSERT_TRUE(told.allMade() && closed) << "the road was reached";
    EXPECT_EQ(other->activeAssetSession(), nullptr) << "window 1 shows a design whose document closed";
    Kr::Document* next = nullptr;
    Kv::AssetSession* newcomer = KvTest::madeWhereOneWent(secondAt, [&] {
        next = open(L"Next");
        return sessionOf(next);
    });
    ASSERT_NE(newcomer, nullptr) << "no design's session was made at the freed one's address";
    ASSERT_TRUE(other->currentAssetSession(newcomer) && newcomer->isActive());
    ASSERT_TRUE(other->currentAssetSession(b));
    EXPECT_TRUE(b->isActive() && b->documentSession()->isActive());
    EXPECT_FALSE(newcomer->isActive());
    EXPECT_FALSE(newcomer->documentSession()->isActive()) << "the newcomer's document active with no window showing it";
    Kv::SessionMgr::remove(1);
}

// Window 1, active, shows B, and window 0 shows A. A listener of the step before of the coming of C's
// document, as window 0 is switched to C, or of its leaving, as window 0, switched to C first, is
// switched back to A, shows C's second design in window 1, whose showing waits, and then shows it
// again until the bound of session switches refuses it. That showing was asked for and answered true
// before the bound was spent: once C's document came, window 1 shows Second active and announces it,
// rather than name a design never activated on an active document.
TEST_F(SessionTest, ADesignWhoseShowingWaitedIsShownThoughListenersSpentTheBoundOfSwitchesMeanwhile)
{
    for (const bool inItsLeaving : {false, true}) {
        SCOPED_TRACE(inItsLeaving ? "in the leaving of C's document" : "in the coming of C's document");
        const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        ASSERT_TRUE(a && b && c && second && other && other->activeAssetSession() == b);
        if (inItsLeaving) {
            ASSERT_TRUE(primary()->currentAssetSession(c));
        }
        int announced = 0;
        other->activeSessionChangedNotification()->subscribe(this, [&announced] { ++announced; });
        bool refused = false;
        ActsInTurn told(cDocument, {{!inItsLeaving, 0, [&] {
                                         other->currentAssetSession(second);
                                         for (int asked = 0; !refused && asked <= Kv::SwitchBound::mostSwitches;
                                              ++asked)
                                             refused = !other->currentAssetSession(second);
                                     }}});

        primary()->currentAssetSession(inItsLeaving ? a : c);
        other->activeSessionChangedNotification()->unsubscribe(this);
        EXPECT_TRUE(told.allMade() && refused) << "the road was reached";
        EXPECT_EQ(primary()->activeAssetSession(), inItsLeaving ? a : c);
        EXPECT_EQ(other->activeAssetSession(), second);
        EXPECT_TRUE(second->isActive()) << "window 1 names Second, which was never activated";
        EXPECT_TRUE(cSession->isActive());
        EXPECT_EQ(announced, 1) << "window 1 announced Second that many times";
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 1 shows B and window 0, the active window, shows A and is switched to C, of a document not
// shown yet, once the application completed its start. A listener of the step before of the coming of
// C's document shows C's second design in window 1, whose showing waits for that coming, and switches
// to window 1, which names that design. The design is not shown yet, and the window switch leaves its
// commands to its showing: they run once C's document came and Second became active, or, where the
// listener then shows B in window 1 again, never, rather than run for a design shown nowhere.
TEST_F(SessionTest, AWindowSwitchToAWindowWhoseDesignsShowingWaitsLeavesThatDesignsCommandsToTheShowing)
{
    auto* application = Kr::Application::get();
    ASSERT_NE(application, nullptr);
    const bool wasComplete = application->initComplete();
    const int activeBefore = Kv::SessionMgr::activeSessionMgrIndex();
    application->initComplete(true);
    for (const bool backToB : {false, true}) {
        SCOPED_TRACE(backToB ? "window 1 shows B again" : "window 1 goes on naming Second");
        const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        Kv::SessionMgr::setActiveSessionMgrIndex(0);
        Kv::CommandMgr* commands = second ? second->commandManager() : nullptr;
        ASSERT_NE(commands, nullptr);
        bool ranWhileWaiting = false;
        ActsInTurn told(cDocument, {{true, 0, [&] {
                                         other->currentAssetSession(second);
                                         Kv::SessionMgr::activate(1);
                                         ranWhileWaiting = commands->isActive();
                                         if (backToB)
                                             other->currentAssetSession(b);
                                     }}});

        primary()->currentAssetSession(c);
        EXPECT_TRUE(told.allMade()) << "the road was reached";
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
        EXPECT_FALSE(ranWhileWaiting) << "the window switch resumed the commands of a design not shown yet";
        EXPECT_EQ(other->activeAssetSession(), backToB ? b : second);
        EXPECT_EQ(second->isActive(), !backToB);
        EXPECT_EQ(commands->isActive(), second->isActive()) << "Second's commands run as Second is active or not";
        EXPECT_TRUE(cSession->isActive());
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
        Kv::SessionMgr::setActiveSessionMgrIndex(activeBefore);
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
    application->initComplete(wasComplete);
}

// Windows 1 and 2 show B, and window 0 shows A and is switched to C, of a document not shown yet. A
// listener of the step before of the coming of C's document shows C's second design in window 1 and in
// window 2, whose showings wait for that coming. Once it came, both windows show Second, active, and
// each announces it once, as each does where its switch did not wait.
TEST_F(SessionTest, OneDesignWhoseShowingWaitedInTwoWindowsIsAnnouncedInEach)
{
    const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
    Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
    auto* third = Kv::SessionMgr::get(2, true);
    ASSERT_TRUE(second && other && third && third->currentAssetSession(b));
    third->activate();
    std::map<const Kv::SessionMgr*, int> announced;
    for (Kv::SessionMgr* window : {other, third})
        window->activeSessionChangedNotification()->subscribe(this, [&announced, window] { ++announced[window]; });
    ActsInTurn told(cDocument, {{true, 0, [&] {
                                     other->currentAssetSession(second);
                                     third->currentAssetSession(second);
                                 }}});

    primary()->currentAssetSession(c);
    for (Kv::SessionMgr* window : {other, third})
        window->activeSessionChangedNotification()->unsubscribe(this);
    EXPECT_TRUE(told.allMade()) << "the road was reached";
    EXPECT_EQ(other->activeAssetSession(), second);
    EXPECT_EQ(third->activeAssetSession(), second);
    EXPECT_TRUE(second->isActive() && cSession->isActive());
    EXPECT_EQ(announced[other], 1) << "window 1 announced Second that many times";
    EXPECT_EQ(announced[third], 1) << "window 2 announced Second that many times";
    told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
    Kv::SessionMgr::remove(2);
    Kv::SessionMgr::remove(1);
}

// Windows 1 and 2 show B, and window 0 shows A and is switched to C, of a document not shown yet. A
// listener of the step before of the coming of C's document shows C's second design in window 1 and a
// third one in window 2, whose showings wait for that coming. As the coming shows Second, a listener of
// its activation closes window 2, or the third design, or destroys that design's session, and then
// makes designs until one lands at the address of the third's freed session. Window 1 shows Second,
// active, and the coming shows nothing of what went: window 2 is gone, or names none, and the newcomer
// is not taken for the design it put off. Only an allocator that hands freed memory straight back puts
// the newcomer there: the body plays in an instance of its own whose allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, AWindowOrADesignWhoseShowingWaitedThatAListenerOfAnotherShowingClosesIsNotShown)
{
    enum class Goes { Window, Design, DesignsSession };
    constexpr const char* goes[] = {"window 2 closed", "the third design closed", "its session destroyed"};
    for (const Goes what : {Goes::Window, Goes::Design, Goes::DesignsSession}) {
        SCOPED_TRACE(goes[static_cast<int>(what)]);
        const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
        Kr::Asset* thirdDesign = addDesign(cDocument, L"Third");
        Kv::AssetSession* third = Kv::SessionMgr::assetSession(thirdDesign);
        auto* window2 = Kv::SessionMgr::get(2, true);
        ASSERT_TRUE(second && other && third && window2 && window2->currentAssetSession(b));
        window2->activate();
        const void* const thirdAt = third; // its address alone, once it is freed
        bool closed = false;
        bool went = false;
        Kv::AssetSession* newcomer = nullptr;
        second->activeNotification()->subscribe(this, [&, thirdDesign, cDocument = cDocument](bool active) {
            if (!active || std::exchange(closed, true))
                return;
            if (what == Goes::Window) {
                Kv::SessionMgr::remove(2);
                return;
            }
            if (what == Goes::Design) {
                Kr::AssetEvent going(thirdDesign, Kr::Event::After);
                Kr::AssetEventSource::get().fireAssetClosing(&going);
            } else {
                third->destroy();
            }
            went = !Kv::SessionMgr::assetSessionExists(third);
            newcomer = KvTest::madeWhereOneWent(
                thirdAt, [cDocument] { return Kv::SessionMgr::assetSession(addDesign(cDocument, L"Next")); });
        });
        ActsInTurn told(cDocument, {{true, 0, [&, other = other, second = second] {
                                         other->currentAssetSession(second);
                                         window2->currentAssetSession(third);
                                     }}});

        primary()->currentAssetSession(c);
        second->activeNotification()->unsubscribe(this);
        EXPECT_TRUE(told.allMade() && closed) << "the road was reached";
        EXPECT_EQ(other->activeAssetSession(), second);
        EXPECT_TRUE(second->isActive());
        if (what == Goes::Window) {
            EXPECT_EQ(Kv::SessionMgr::get(2, false), nullptr) << "window 2 closed";
        } else {
            EXPECT_TRUE(went) << "the third design's session went";
            ASSERT_NE(newcomer, nullptr) << "no design's session was made at the freed one's address";
            EXPECT_EQ(window2->currentAssetSession(), nullptr) << "window 2 names a design that went, or the newcomer";
            EXPECT_FALSE(newcomer->isActive()) << "the newcomer shown for the design put off";
        }
        EXPECT_EQ(told.toldInTurn[cDocument], "c< c>");
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
        Kv::SessionMgr::remove(2);
        Kv::SessionMgr::remove(1);
    }
}

namespace {

/// A companion of each document session that, armed, destroys the session it is told was made.
struct DestroysItsDocumentSessionAsItIsMade final : Kv::ScCompanion<Kv::DocumentSession> {
    explicit DestroysItsDocumentSessionAsItIsMade(Kv::DocumentSession* made)
        : Kv::ScCompanion<Kv::DocumentSession>(made)
    {
    }
    void onNotifierCreated() override
    {
        if (std::exchange(armed, false))
            getNotifier()->destroy();
    }
    static inline bool armed = false;
};

} // namespace

// Window 1, active, shows B, and window 0 shows A and is switched to C, of a document not shown yet, or
// shows C and is switched back to A. A listener of a step of the coming or the leaving of C's document
// shows C's second design in window 1, and then destroys C's document session, or announces the
// document again, which replaces that session, while the document stands, or destroys it and a
// listener of the announcement of its close announces the document again: no coming of that session
// will show a design whose showing waited for one. Window 1 shows Second, active, and announces it
// once, as its showing answered, and as window 0 shows the design its switch named. A design whose
// showing waited, of a document announced again, is shown once the session made in its place stands,
// with that session's coming, rather than active under a document session never told that it came:
// the windows' leaving of C's designs then leaves that session once, after that coming. One shown
// before, at the coming's active flag or after, comes with the replaced session and stays under the
// new one, inactive, as a design shown as its document is announced again does. Where a companion of
// the new session destroys it as it is made, or a listener of its begin or of its announcement does,
// Second is shown with no document session, as where the first one is destroyed.
TEST_F(SessionTest, ADesignWhoseShowingWaitedForItsDocumentWhoseSessionAListenerDestroysIsShown)
{
    enum class Goes {
        Destroyed,
        Replaced,
        ItsNewOneDestroyedAsItIsMade,
        ItsNewOneDestroyedAsItBegins,
        ItsNewOneDestroyedAsItIsAnnounced,
        DestroyedAndAnnouncedAgainAsItsCloseIsAnnounced
    };
    constexpr const char* goes[] = {"destroyed",
                                    "announced again",
                                    "announced again, its new session destroyed as it is made",
                                    "announced again, its new session destroyed as it begins",
                                    "announced again, its new session destroyed as it is announced",
                                    "destroyed, and announced again as its close is announced"};
    KvTest::addCompanionCreatorForThisTest<Kv::DocumentSession>(
        [](Kv::DocumentSession* made) { return Kv::createCompanionOnce<DestroysItsDocumentSessionAsItIsMade>(made); });
    bool& destroysAsItIsMade = DestroysItsDocumentSessionAsItIsMade::armed;
    struct DestroysAsItBegins final : Kv::SessionEventSite {
        DestroysAsItBegins() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~DestroysAsItBegins() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override
        {
            if (std::exchange(armed, false))
                event->documentSession()->destroy();
        }
        bool armed = false;
    } destroysAsItBegins;
    for (const Goes how :
         {Goes::Destroyed, Goes::Replaced, Goes::ItsNewOneDestroyedAsItIsMade, Goes::ItsNewOneDestroyedAsItBegins,
          Goes::ItsNewOneDestroyedAsItIsAnnounced, Goes::DestroyedAndAnnouncedAgainAsItsCloseIsAnnounced})
        for (const bool coming : {true, false})
            for (const int at : {0, 1, 2}) {
                SCOPED_TRACE(std::string(goes[static_cast<int>(how)]) + " at its " + (coming ? "coming " : "leaving ")
                             + documentSteps[at]);
                const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
                Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
                if (!coming) {
                    ASSERT_TRUE(primary()->currentAssetSession(c));
                }
                bool answered = false;
                int announced = 0;
                bool destroysAsItIsAnnounced = false;
                Kv::SessionMgr* const announcing = Kv::SessionMgr::get(-1, false);
                ASSERT_NE(announcing, nullptr);
                announcing->documentSessionOpenedNotification()->subscribe(
                    this, [&destroysAsItIsAnnounced](Kv::DocumentSession* opened) {
                        if (std::exchange(destroysAsItIsAnnounced, false))
                            opened->destroy();
                    });
                std::size_t toldBefore = 0;
                ActsInTurn told(cDocument,
                                {{coming, at, [&, other = other, second = second, cDocument = cDocument] {
                                      other->activeSessionChangedNotification()->subscribe(
                                          this, [&announced] { ++announced; });
                                      answered = other->currentAssetSession(second);
                                      toldBefore = told.toldInTurn[cDocument].size();
                                      if (how == Goes::Destroyed) {
                                          cSession->destroy();
                                          return;
                                      }
                                      if (how == Goes::DestroyedAndAnnouncedAgainAsItsCloseIsAnnounced) {
                                          announcing->documentSessionClosedNotification()->subscribe(
                                              this, [cDocument](Kv::DocumentSession*) {
                                                  Kr::DocumentEvent again(cDocument);
                                                  Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
                                              });
                                          cSession->destroy();
                                          announcing->documentSessionClosedNotification()->unsubscribe(this);
                                          return;
                                      }
                                      destroysAsItIsMade = how == Goes::ItsNewOneDestroyedAsItIsMade;
                                      destroysAsItBegins.armed = how == Goes::ItsNewOneDestroyedAsItBegins;
                                      destroysAsItIsAnnounced = how == Goes::ItsNewOneDestroyedAsItIsAnnounced;
                                      Kr::DocumentEvent again(cDocument);
                                      Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
                                  }}});

                Kv::AssetSession* shown = coming ? c : a;
                EXPECT_TRUE(primary()->currentAssetSession(shown));
                other->activeSessionChangedNotification()->unsubscribe(this);
                announcing->documentSessionOpenedNotification()->unsubscribe(this);
                EXPECT_TRUE(told.allMade()) << "the road was reached";
                EXPECT_FALSE(destroysAsItIsMade || destroysAsItBegins.armed || destroysAsItIsAnnounced)
                    << "the new session was destroyed";
                EXPECT_NE(Kv::SessionMgr::documentSession(cDocument), cSession) << "C's document session stands";
                EXPECT_TRUE(answered);
                EXPECT_EQ(other->activeAssetSession(), second);
                EXPECT_TRUE(second->isActive()) << "window 1 shows a design never activated";
                EXPECT_EQ(announced, 1);
                EXPECT_EQ(primary()->activeAssetSession(), shown);
                EXPECT_TRUE(shown->isActive());
                Kv::DocumentSession* itsNew = Kv::SessionMgr::documentSession(cDocument);
                const bool inItsPlace =
                    how == Goes::Replaced || how == Goes::DestroyedAndAnnouncedAgainAsItsCloseIsAnnounced;
                EXPECT_EQ(itsNew != nullptr, inItsPlace) << "C's document has a session";
                if (inItsPlace && itsNew) {
                    const bool waited = !coming || at == 0;
                    EXPECT_EQ(itsNew->isActive(), waited)
                        << "the design whose showing waited shown without its document";
                    EXPECT_TRUE(other->currentAssetSession(b) && primary()->currentAssetSession(a));
                    EXPECT_FALSE(itsNew->isActive());
                    EXPECT_EQ(told.toldInTurn[cDocument].substr(toldBefore), waited ? " c< c> l< l>" : " l< l>")
                        << "what C's document was told once it was announced again";
                }
                told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument});
                Kv::SessionMgr::remove(1);
                Kr::DocumentMgr::get().closeAll();
            }
}

// Window 1, active, shows B, and a document D is made, with no session before. A listener of the
// announcement of D's new session gives D a design and switches window 0 to it; a listener of the step
// before of that design's coming shows D's second design in window 1, whose showing waits for that
// coming, and then destroys D's session. No coming of it will show Second. Where no session is made
// in its place, window 1 shows Second, active, with no document session, as where a session that was
// announced before goes. Where the listener then announces D again, D, announced last, has a session,
// made in the place of the one that went, and Second is shown with that session's coming: active under
// an active document session, and announced once.
TEST_F(SessionTest, ADesignWhoseShowingWaitedForANewDocumentWhoseSessionAListenerOfItsAnnouncementDestroysIsShown)
{
    for (const bool announcedAgain : {false, true}) {
        SCOPED_TRACE(announcedAgain ? "D announced again" : "D not announced again");
        const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
        ASSERT_TRUE(other && other->activeAssetSession() == b);
        Kv::SessionMgr* const announcing = Kv::SessionMgr::get(-1, false);
        ASSERT_NE(announcing, nullptr);
        Kr::Document* dDocument = nullptr;
        Kv::AssetSession* dSecond = nullptr;
        std::unique_ptr<ActsInTurn> told;
        bool answered = false;
        int announced = 0;
        announcing->documentSessionCreatedNotification()->subscribe(
            this, [&, other = other](Kv::DocumentSession* made) {
                if (told)
                    return;
                dDocument = made->document();
                Kv::AssetSession* design = Kv::SessionMgr::assetSession(addDesign(dDocument, L"Design"));
                dSecond = Kv::SessionMgr::assetSession(addDesign(dDocument, L"Second"));
                if (!design || !dSecond)
                    return;
                told = std::make_unique<ActsInTurn>(
                    dDocument,
                    std::vector<ActsInTurn::Act>{{true, 0, [&, made] {
                                                      other->activeSessionChangedNotification()->subscribe(
                                                          this, [&announced] { ++announced; });
                                                      answered = other->currentAssetSession(dSecond);
                                                      made->destroy();
                                                      if (!announcedAgain)
                                                          return;
                                                      Kr::DocumentEvent again(dDocument);
                                                      Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
                                                  }}});
                primary()->currentAssetSession(design);
            });
        EXPECT_EQ(Kr::DocumentMgr::get().createDocument(L"D"), dDocument);
        announcing->documentSessionCreatedNotification()->unsubscribe(this);
        other->activeSessionChangedNotification()->unsubscribe(this);
        ASSERT_TRUE(told && told->allMade()) << "the road was reached";
        Kv::DocumentSession* dSession = Kv::SessionMgr::documentSession(dDocument);
        EXPECT_EQ(dSession != nullptr, announcedAgain) << "D's document has a session";
        EXPECT_TRUE(answered);
        EXPECT_EQ(other->activeAssetSession(), dSecond);
        EXPECT_TRUE(dSecond->isActive()) << "window 1 shows a design never activated";
        EXPECT_EQ(announced, 1);
        if (dSession) {
            EXPECT_EQ(dSecond->documentSession(), dSession);
            EXPECT_TRUE(dSession->isActive()) << "window 1 shows a design of an inactive document";
        }
        told->expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument});
        told.reset();
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 1 shows B, and window 0 shows A and is switched to C, of a document not shown yet. A listener
// of the step before of the coming of C's document shows C's second design in window 1, whose showing
// waits for that coming, and shows it there again, still at that step or once the coming is at its
// active flag. Window 1 shows Second once: activated and announced once, rather than shown again by
// the coming as if it still waited.
TEST_F(SessionTest, ADesignWhoseShowingWaitsShownAgainInItsWindowIsShownOnce)
{
    for (const int again : {0, 1}) {
        SCOPED_TRACE(std::string("shown again at the coming ") + documentSteps[again]);
        const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
        ASSERT_TRUE(second && other);
        int announced = 0, activated = 0;
        other->activeSessionChangedNotification()->subscribe(this, [&announced] { ++announced; });
        second->activeNotification()->subscribe(this, [&activated](bool active) { activated += active ? 1 : 0; });
        bool shownAgain = false;
        const auto showAgain = [&, other = other, second = second] { shownAgain = other->currentAssetSession(second); };
        std::vector<ActsInTurn::Act> acts{{true, 0, [&, other = other, second = second] {
                                               other->currentAssetSession(second);
                                               if (again == 0)
                                                   showAgain();
                                           }}};
        if (again == 1)
            acts.push_back({true, 1, showAgain});
        ActsInTurn told(cDocument, std::move(acts));

        primary()->currentAssetSession(c);
        other->activeSessionChangedNotification()->unsubscribe(this);
        second->activeNotification()->unsubscribe(this);
        EXPECT_TRUE(told.allMade() && shownAgain) << "the road was reached";
        EXPECT_EQ(other->activeAssetSession(), second);
        EXPECT_TRUE(second->isActive());
        EXPECT_EQ(activated, 1) << "Second activated that many times";
        EXPECT_EQ(announced, 1) << "window 1 announced Second that many times";
        EXPECT_EQ(told.toldInTurn[cDocument], "c< c>");
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 1, active, shows B, and has shown C's second design before; window 0 shows A and is switched
// to C, of a document not shown, or, showing C, is switched back to A. A listener of the step before of
// the coming of C's document, or of a step of its leaving, shows Second in window 1, whose showing
// waits, and takes it out of window 1's history, and a listener of that removal shows it there again,
// which answers true; where given, window 2, active too, shows Second first. The listener has the last
// word, as it has where the design removed is shown: window 1 names Second, and shows it active and
// announces it once a coming made C's document active, rather than name none, with Second never shown,
// and so does window 2.
TEST_F(SessionTest, ADesignWhoseShowingWaitsThatAListenerOfItsRemovalShowsAgainIsShownOnceItsDocumentCame)
{
    const struct {
        bool inItsLeaving;
        int at;
        bool inWindow2Too;
    } roads[] = {
        {false, 0, false}, {true, 0, false}, {true, 1, false}, {true, 2, false}, {false, 0, true}, {true, 0, true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(
            std::string(road.inItsLeaving ? "in the leaving of C's document, " : "in the coming of C's document, ")
            + documentSteps[road.at] + (road.inWindow2Too ? ", shown in window 2 too" : ""));
        const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        Kv::SessionMgr* third = road.inWindow2Too ? Kv::SessionMgr::get(2, true) : nullptr;
        if (third) {
            ASSERT_TRUE(third->currentAssetSession(b));
            third->activate();
        }
        ASSERT_TRUE(other->currentAssetSession(second) && other->currentAssetSession(b));
        const auto& listed = other->sessions();
        ASSERT_NE(std::find(listed.begin(), listed.end(), second), listed.end()) << "Second in window 1's history";
        if (road.inItsLeaving) {
            ASSERT_TRUE(primary()->currentAssetSession(c));
        }
        bool shownAgain = false;
        other->assetSessionRemovedNotification()->subscribe(
            this, [&, other = other, second = second](Kv::AssetSession* left) {
                if (left == second && !shownAgain)
                    shownAgain = other->currentAssetSession(second);
            });
        std::map<const Kv::SessionMgr*, int> announced;
        for (Kv::SessionMgr* window : {other, third})
            if (window)
                window->activeSessionChangedNotification()->subscribe(this,
                                                                      [&announced, window] { ++announced[window]; });
        ActsInTurn told(cDocument, {{!road.inItsLeaving, road.at, [third, other = other, second = second] {
                                         if (third)
                                             third->currentAssetSession(second);
                                         other->currentAssetSession(second);
                                         other->removeAssetSession(second);
                                     }}});

        primary()->currentAssetSession(road.inItsLeaving ? a : c);
        other->assetSessionRemovedNotification()->unsubscribe(this);
        for (Kv::SessionMgr* window : {other, third})
            if (window)
                window->activeSessionChangedNotification()->unsubscribe(this);
        ASSERT_TRUE(told.allMade() && shownAgain) << "the road was reached";
        EXPECT_EQ(other->activeAssetSession(), second) << "window 1 names a design other than the one shown again";
        EXPECT_TRUE(second->isActive() && cSession->isActive());
        EXPECT_EQ(announced[other], 1) << "window 1 announced Second that many times";
        if (third) {
            EXPECT_EQ(third->activeAssetSession(), second);
            EXPECT_EQ(announced[third], 1) << "window 2 announced Second that many times";
            Kv::SessionMgr::remove(2);
        }
        EXPECT_EQ(told.toldInTurn[cDocument], road.inItsLeaving ? "l< l> c< c>" : "c< c>");
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// As above, window 1 has shown C's second design before, and a listener of the step before of the coming
// of C's document, or of its leaving, shows Second in window 1, whose showing waits, and takes it out of
// window 1's history; a listener of that removal shows it there again, and then switches window 1 to
// B, deactivates it, closes C's document or closes window 1. What came after has the last word: Second
// is never shown, window 1 shows B or none, and C's document is told its coming or leaving alone.
TEST_F(SessionTest, ADesignWhoseShowingWaitsThatAListenerOfItsRemovalShowsAgainAndThenLeavesIsNotShown)
{
    enum class Then { NamesB, Deactivates, ClosesC, ClosesTheWindow };
    const char* const thens[] = {"switches window 1 to B", "deactivates window 1", "closes C's document",
                                 "closes window 1"};
    for (const bool inItsLeaving : {false, true})
        for (const Then then : {Then::NamesB, Then::Deactivates, Then::ClosesC, Then::ClosesTheWindow}) {
            SCOPED_TRACE(
                std::string(inItsLeaving ? "in the leaving of C's document, " : "in the coming of C's document, ")
                + thens[static_cast<int>(then)]);
            const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
            Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
            ASSERT_TRUE(other->currentAssetSession(second) && other->currentAssetSession(b));
            if (inItsLeaving) {
                ASSERT_TRUE(primary()->currentAssetSession(c));
            }
            bool shownAgain = false;
            other->assetSessionRemovedNotification()->subscribe(
                this, [&, other = other, second = second, b = b, cDocument = cDocument](Kv::AssetSession* left) {
                    if (left != second || shownAgain)
                        return;
                    shownAgain = other->currentAssetSession(second);
                    switch (then) {
                    case Then::NamesB: other->currentAssetSession(b); break;
                    case Then::Deactivates: other->deactivate(); break;
                    case Then::ClosesC: Kr::DocumentMgr::get().closeDocument(cDocument); break;
                    case Then::ClosesTheWindow: Kv::SessionMgr::remove(1); break;
                    }
                });
            int activated = 0;
            second->activeNotification()->subscribe(this, [&activated](bool active) { activated += active ? 1 : 0; });
            ActsInTurn told(cDocument, {{!inItsLeaving, 0, [other = other, second = second] {
                                             other->currentAssetSession(second);
                                             other->removeAssetSession(second);
                                         }}});

            primary()->currentAssetSession(inItsLeaving ? a : c);
            if (then != Then::ClosesTheWindow)
                other->assetSessionRemovedNotification()->unsubscribe(this);
            ASSERT_TRUE(told.allMade() && shownAgain) << "the road was reached";
            EXPECT_EQ(activated, 0) << "Second was shown";
            if (then == Then::ClosesC) {
                told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument});
            } else {
                second->activeNotification()->unsubscribe(this);
                EXPECT_EQ(told.toldInTurn[cDocument], inItsLeaving ? "l< l>" : "c< c>");
                EXPECT_EQ(cSession->isActive(), !inItsLeaving);
                told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
            }
            if (then != Then::ClosesTheWindow) {
                EXPECT_EQ(other->activeAssetSession(), then == Then::NamesB ? b : nullptr);
                EXPECT_EQ(other->currentAssetSession(), then == Then::NamesB ? b : nullptr);
                Kv::SessionMgr::remove(1);
            }
            Kr::DocumentMgr::get().closeAll();
        }
}

// Window 1, active, shows B, and window 0 shows A and is switched to C, of a document not shown, or,
// showing C, is switched back to A. A listener of the step before of the coming of C's document, or of
// its leaving, shows C's second design in window 1, whose showing waits, and a listener of the leaving
// of B, which that switch tells first, shows Second there itself. The switch answers true, as that
// showing does and as it would have without the listener: window 1 names Second, and shows it active
// and announces it once, once a coming made C's document active.
TEST_F(SessionTest, ASwitchToADesignWhoseShowingWaitsThatAListenerOfItsLeavingMakesFirstAnswersTrue)
{
    for (const bool inItsLeaving : {false, true}) {
        SCOPED_TRACE(inItsLeaving ? "in the leaving of C's document" : "in the coming of C's document");
        const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        if (inItsLeaving) {
            ASSERT_TRUE(primary()->currentAssetSession(c));
        }
        bool armed = false;
        bool namedInside = false;
        b->activeNotification()->subscribe(this, [&, other = other, second = second](bool active) {
            if (!active && std::exchange(armed, false))
                namedInside = other->currentAssetSession(second);
        });
        int announced = 0, activated = 0;
        other->activeSessionChangedNotification()->subscribe(this, [&announced] { ++announced; });
        second->activeNotification()->subscribe(this, [&activated](bool active) { activated += active ? 1 : 0; });
        bool answered = false;
        ActsInTurn told(cDocument, {{!inItsLeaving, 0, [&, other = other, second = second] {
                                         armed = true;
                                         answered = other->currentAssetSession(second);
                                     }}});

        primary()->currentAssetSession(inItsLeaving ? a : c);
        b->activeNotification()->unsubscribe(this);
        other->activeSessionChangedNotification()->unsubscribe(this);
        second->activeNotification()->unsubscribe(this);
        ASSERT_TRUE(told.allMade() && namedInside) << "the road was reached";
        EXPECT_TRUE(answered) << "the switch answered that it did not show Second";
        EXPECT_EQ(other->activeAssetSession(), second);
        EXPECT_TRUE(second->isActive() && cSession->isActive());
        EXPECT_EQ(activated, 1) << "Second activated that many times";
        EXPECT_EQ(announced, 1) << "window 1 announced Second that many times";
        EXPECT_EQ(told.toldInTurn[cDocument], inItsLeaving ? "l< l> c< c>" : "c< c>");
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 1, active, shows B, and window 0 shows A. A listener of the step before of the coming of C's
// document, as window 0 is switched to C, or of its leaving, as window 0, switched to C first, is
// switched back to A, switches window 1 to A, or has window 1 let B go, and a listener of the leaving
// of B's document, which that tells, shows C's second design in window 1, whose showing waits: the
// switch to A stops, and the window that let B go brings back what it shows after that leaving. Both
// leave Second to the coming that makes C's document active: Second is not activated inside that step,
// nor while C's document is left, and C's document is told one coming, rather than one of its own
// inside its coming, or one that comes in the middle of its leaving.
TEST_F(SessionTest, ADesignWhoseShowingWaitsShownAsItsWindowLeavesAnotherDocumentIsShownByItsDocumentsComing)
{
    for (const bool inItsLeaving : {false, true})
        for (const bool letsBGo : {false, true}) {
            SCOPED_TRACE(std::string(inItsLeaving ? "in the leaving of C's document" : "in the coming of C's document")
                         + (letsBGo ? ", window 1 lets B go" : ", window 1 is switched to A"));
            const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
            ASSERT_TRUE(a && b && c && second && other && other->activeAssetSession() == b);
            if (inItsLeaving) {
                ASSERT_TRUE(primary()->currentAssetSession(c));
            }
            int announced = 0;
            other->activeSessionChangedNotification()->subscribe(this, [&announced] { ++announced; });
            bool activeEarly = false;
            ActsInTurn leavingB(bDocument, {{false, 0, [&] { other->currentAssetSession(second); }}});
            ActsInTurn told(cDocument, {{!inItsLeaving, 0,
                                         [&] {
                                             if (letsBGo)
                                                 other->removeAssetSession(b);
                                             else
                                                 other->currentAssetSession(a);
                                             activeEarly = second->isActive();
                                         }},
                                        {!inItsLeaving, 1, [&] { activeEarly = activeEarly || second->isActive(); }}});

            primary()->currentAssetSession(inItsLeaving ? a : c);
            other->activeSessionChangedNotification()->unsubscribe(this);
            EXPECT_TRUE(leavingB.allMade() && told.allMade()) << "the road was reached";
            EXPECT_FALSE(activeEarly) << "Second was activated before a coming made C's document active";
            EXPECT_EQ(told.toldInTurn[cDocument], inItsLeaving ? "l< l> c< c>" : "c< c>");
            EXPECT_EQ(primary()->activeAssetSession(), inItsLeaving ? a : c);
            EXPECT_EQ(other->activeAssetSession(), second);
            EXPECT_TRUE(second->isActive() && second->documentSession()->isActive());
            EXPECT_FALSE(b->isActive());
            EXPECT_EQ(announced, 1) << "window 1 announced Second that many times";
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
            Kv::SessionMgr::remove(1);
            Kr::DocumentMgr::get().closeAll();
        }
}

namespace {

/// A client's own design session, made plainly, that throws as it is about to be shown once it is
/// asked to.
class ThrowsAsItIsShown final : public Kv::AssetSession {
public:
    static ThrowsAsItIsShown* make(Kr::Asset* asset)
    {
        auto* session = new ThrowsAsItIsShown(asset);
        return session->postCreation() ? session : nullptr;
    }
    bool throws = false;
    void onPreActivate() override
    {
        Kv::AssetSession::onPreActivate();
        if (std::exchange(throws, false))
            throw std::runtime_error("the pre-activation of the design shown");
    }

private:
    explicit ThrowsAsItIsShown(Kr::Asset* asset)
        : Kv::AssetSession(asset, 0)
    {
    }
};

} // namespace

// Window 1, active, shows B, and window 0 shows A and is switched to C, of a document not shown yet. A
// listener of the step before of the coming of C's document shows C's second design in window 1, whose
// showing waits, and then switches window 1 back to a design of B's document, which the showing of that
// design left: a listener of a step of that document's coming, before, at its active flag or after,
// throws, or the design's own pre-activation does, before window 1 names it. Window 1 names Second
// still, whose showing waits still: the coming of C's document shows it once it made the document
// active, rather than the stop of the switch, which would tell C's document a coming inside its coming
// and activate Second on a document not active yet.
TEST_F(SessionTest, ASwitchFromADesignWhoseShowingWaitsThatAThrowStopsLeavesThatDesignToItsDocumentsComing)
{
    constexpr int byItsOwnPreActivation = 3;
    for (const int at : {0, 1, 2, byItsOwnPreActivation}) {
        SCOPED_TRACE(at == byItsOwnPreActivation
                         ? std::string("throws out of the pre-activation of B's own design")
                         : std::string("throws out of the coming of B's document, ") + documentSteps[at]);
        const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
        ASSERT_TRUE(a && b && c && second && other && other->activeAssetSession() == b);
        ThrowsAsItIsShown* own = nullptr;
        std::vector<ActsInTurn::Act> throwing;
        if (at == byItsOwnPreActivation) {
            own = ThrowsAsItIsShown::make(bDocument->assets().front().get());
            ASSERT_NE(own, nullptr);
            own->begin();
            own->throws = true;
        } else {
            throwing.push_back({true, at, [] { throw std::runtime_error("the coming of B's document"); }});
        }
        Kv::AssetSession* const shownBack = own ? own : b;
        bool threw = false;
        bool activeEarly = false;
        ActsInTurn comingB(bDocument, std::move(throwing));
        ActsInTurn told(cDocument, {{true, 0, [&] {
                                         other->currentAssetSession(second);
                                         try {
                                             other->currentAssetSession(shownBack);
                                         } catch (const std::runtime_error&) {
                                             threw = true;
                                         }
                                         activeEarly = second->isActive();
                                     }}});

        primary()->currentAssetSession(c);
        EXPECT_TRUE(told.allMade() && comingB.allMade() && threw) << "the road was reached";
        EXPECT_FALSE(activeEarly) << "Second was activated before a coming made C's document active";
        EXPECT_EQ(told.toldInTurn[cDocument], "c< c>");
        EXPECT_EQ(other->activeAssetSession(), second);
        EXPECT_TRUE(second->isActive() && second->documentSession()->isActive());
        EXPECT_FALSE(shownBack->isActive() || b->documentSession()->isActive());
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
        if (own)
            own->destroy();
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// Window 1, active, shows B, and window 0 shows A and is switched to C, of a document not shown yet. A
// listener of the step before of the coming of C's document shows C's second design in window 1, whose
// showing waits, and then switches window 1 back to B: a listener of the step before of the coming of
// B's document, which window 1 still names Second at, switches window 1 to A, or deactivates it. That
// switch, made from Second too, leaves nothing of C's document, which Second was never shown on: C's
// document is told its one coming, with no leaving inside it, and window 1 shows A or none.
TEST_F(SessionTest, ASwitchMadeInsideOneFromADesignWhoseShowingWaitsLeavesNothingOfThatDesignsDocument)
{
    for (const bool deactivates : {false, true}) {
        SCOPED_TRACE(deactivates ? "window 1 is deactivated" : "window 1 is switched to A");
        const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
        ASSERT_TRUE(a && b && c && second && other && other->activeAssetSession() == b);
        ActsInTurn comingB(bDocument, {{true, 0, [&, other = other, a = a] {
                                            if (deactivates)
                                                other->deactivate();
                                            else
                                                other->currentAssetSession(a);
                                        }}});
        ActsInTurn told(cDocument, {{true, 0, [&] {
                                         other->currentAssetSession(second);
                                         other->currentAssetSession(b);
                                     }}});

        primary()->currentAssetSession(c);
        EXPECT_TRUE(told.allMade() && comingB.allMade()) << "the road was reached";
        EXPECT_EQ(told.toldInTurn[cDocument], "c< c>") << "C's document was left inside its coming";
        EXPECT_EQ(other->activeAssetSession(), deactivates ? nullptr : a);
        EXPECT_EQ(a->isActive(), !deactivates);
        EXPECT_EQ(a->documentSession()->isActive(), !deactivates);
        EXPECT_TRUE(c->isActive() && c->documentSession()->isActive());
        EXPECT_FALSE(second->isActive() || b->isActive() || b->documentSession()->isActive());
        told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

namespace {

// Window 1, active, shows B, and window 2 shows B too and is made the active one; window 0 is switched
// to C. At the step before of C's document's coming, window 1 is made to show Second, which waits for
// that coming; at its active flag, window 2 shows Second, which that activates, and window 1 is
// deactivated, a listener of Second's leaving throwing once where THROWS says; the client then names
// NAMED_AFTER in window 1, where given, and C's document is closed after where CLOSES says.
struct APutOffDesignLeftByADeactivation {
    APutOffDesignLeftByADeactivation(Kv::SessionMgr* other, Kv::SessionMgr* third, Kr::Document* cDocument,
                                     Kv::AssetSession* c, Kv::AssetSession* second, bool throws, bool closes,
                                     Kv::AssetSession* namedAfter = nullptr)
        : told(cDocument, {{true, 0, [other, second] { other->currentAssetSession(second); }},
                           {true, 1, [this, other, third, cDocument, second, throws, closes, namedAfter] {
                                third->currentAssetSession(second);
                                secondActiveAtTheFlag = second->isActive();
                                armed = throws;
                                try {
                                    other->deactivate();
                                } catch (const std::runtime_error&) {
                                    threw = true;
                                }
                                second->activeNotification()->unsubscribe(this);
                                if (namedAfter)
                                    namedAtTheFlag = other->currentAssetSession(namedAfter);
                                if (closes)
                                    closed = Kr::DocumentMgr::get().closeDocument(cDocument);
                            }}})
    {
        second->activeNotification()->subscribe(this, [this](bool active) {
            if (!active && std::exchange(armed, false))
                throw std::runtime_error("Second's leaving");
        });
        try {
            Kv::SessionMgr::get(0, true)->currentAssetSession(c);
        } catch (const std::exception&) {
        }
        reached = told.allMade() && threw == throws && closed == closes && namedAtTheFlag == (namedAfter != nullptr);
        // Taken now: a document opened once C's closed may be made at its address.
        cToldInTurn = told.toldInTurn[cDocument];
    }

    bool armed = false;
    bool threw = false;
    bool closed = false;
    bool namedAtTheFlag = false;
    bool reached = false;
    bool secondActiveAtTheFlag = false;
    /// The steps of C's document's comings and leavings, in turn, as the road ended.
    std::string cToldInTurn;
    ActsInTurn told;
};

} // namespace

// A window that a throw out of its own leaving leaves deactivated names nothing more, the design it
// had put off included: the coming of that design's document does not show it there, also where the
// client names another design there meanwhile, nor, once that document closed and the design went, is
// its note read by another document's coming. That document's coming, under way all along, is told
// whole, once.
TEST_F(SessionTest, AWindowWhoseLeavingAThrowStopsForgetsTheDesignItPutOff)
{
    const struct {
        const char* name;
        bool throws;
        bool closes;
        bool namesB;
        const char* cTold;
    } roads[] = {
        {"no throw", false, false, false, "c< c>"},
        {"Second's leaving throws", true, false, false, "c< c>"},
        {"Second's leaving throws, B named in window 1 after", true, false, true, "c< c>"},
        // A closing document is told nothing more.
        {"Second's leaving throws, C's document closed after", true, true, false, "c<"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
        auto* third = Kv::SessionMgr::get(2, true);
        ASSERT_TRUE(second && other && third && third->currentAssetSession(b));
        third->activate();
        APutOffDesignLeftByADeactivation made(other, third, cDocument, c, second, road.throws, road.closes,
                                              road.namesB ? b : nullptr);
        ASSERT_TRUE(made.reached) << "the road was reached";
        EXPECT_TRUE(made.secondActiveAtTheFlag);
        EXPECT_EQ(made.cToldInTurn, road.cTold);
        if (road.closes) {
            made.told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument});
            Kv::AssetSession* next = sessionOf(open(L"Next"));
            ASSERT_NE(next, nullptr);
            primary()->currentAssetSession(next);
        } else {
            made.told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
            EXPECT_EQ(third->activeAssetSession(), second);
        }
        EXPECT_EQ(other->activeAssetSession(), nullptr) << "window 1, deactivated, shows a design";
        EXPECT_EQ(other->currentAssetSession(), road.namesB ? b : nullptr) << "window 1, deactivated, names a design";
        Kv::SessionMgr::remove(2);
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// The road above where C's document closed, and a design made at the freed Second's address, shown in
// window 0: window 1, deactivated, neither shows nor names the newcomer.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, AWindowWhoseLeavingAThrowStopsShowsNoNewcomerAtTheAddressOfTheDesignItPutOff)
{
    const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
    auto* third = Kv::SessionMgr::get(2, true);
    ASSERT_TRUE(second && other && third && third->currentAssetSession(b));
    third->activate();
    const void* const secondAt = second;
    ASSERT_TRUE(APutOffDesignLeftByADeactivation(other, third, cDocument, c, second, true, true).reached)
        << "the road was reached";
    Kv::AssetSession* newcomer = KvTest::madeWhereOneWent(secondAt, [&] { return sessionOf(open(L"Next")); });
    ASSERT_NE(newcomer, nullptr) << "no design's session was made at the freed one's address";
    primary()->currentAssetSession(newcomer);
    EXPECT_EQ(other->activeAssetSession(), nullptr) << "window 1, deactivated, shows the newcomer";
    EXPECT_EQ(other->currentAssetSession(), nullptr) << "window 1, deactivated, names the newcomer";
    Kv::SessionMgr::remove(2);
    Kv::SessionMgr::remove(1);
}

// Window 1 shows B and is switched to C, of a document not shown yet; window 2, the active window,
// shows B too. At the step after of C's document's coming C's design is closed, so that window 1
// shows none and leaves the document it brought; at the step before of that leaving a listener shows
// Second, of that document, in window 2 (its showing waits for the leaving), closes window 1, closes
// the document or not, and throws or not. Past the throw as without it, the leaving ends whole and the
// document comes back for window 2, which shows Second, active, as its switch answered; closed, the
// document is told nothing more, and window 2 shows none of its designs.
TEST_F(SessionTest, ADesignShownElsewhereAsAClosedWindowLeavesTheDocumentItBroughtIsShownPastAThrow)
{
    const struct {
        const char* name;
        bool closes;
        bool throws;
        const char* cTold;
    } roads[] = {
        {"no throw", false, false, "c< c> l< l> c< c>"},
        {"the listener throws", false, true, "c< c> l< l> c< c>"},
        {"the listener closes the document", true, false, "c< c> l<"},
        {"the listener closes the document and throws", true, true, "c< c> l<"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
        Kv::DocumentSession* cSession = Kv::SessionMgr::documentSession(cDocument);
        auto* third = Kv::SessionMgr::get(2, true);
        ASSERT_TRUE(second && other && third && third->currentAssetSession(b));
        third->activate();
        bool answered = false;
        ActsInTurn told(cDocument, {{true, 2, [cDocument = cDocument] { closeFirstDesign(cDocument); }},
                                    {false, 0, [&, second = second, cDocument = cDocument] {
                                         answered = third->currentAssetSession(second);
                                         Kv::SessionMgr::remove(1);
                                         if (road.closes)
                                             Kr::DocumentMgr::get().closeDocument(cDocument);
                                         if (road.throws)
                                             throw std::runtime_error("the listener failed");
                                     }}});
        bool threw = false;
        try {
            other->currentAssetSession(c);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        EXPECT_EQ(threw, road.throws);
        EXPECT_TRUE(told.allMade()) << "the road was reached";
        EXPECT_EQ(Kv::SessionMgr::get(1, false), nullptr) << "window 1 closed";
        EXPECT_TRUE(answered);
        EXPECT_EQ(told.toldInTurn[cDocument], road.cTold);
        if (road.closes) {
            EXPECT_EQ(third->activeAssetSession(), nullptr) << "window 2 shows a design of a closed document";
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument});
        } else {
            EXPECT_EQ(third->activeAssetSession(), second);
            EXPECT_TRUE(second->isActive());
            EXPECT_TRUE(cSession->isActive()) << "window 2 shows a design of C's document";
            told.expectEveryStepEndedAndTheLastAsItsFlagSays({aDocument, bDocument, cDocument});
        }
        Kv::SessionMgr::remove(2);
        Kr::DocumentMgr::get().closeAll();
    }
}

namespace {

/// A companion of a document session that throws as it is made, once armed.
struct ThrowsAsItsDocumentSessionIsMade final : Kv::ScCompanion<Kv::DocumentSession> {
    explicit ThrowsAsItsDocumentSessionIsMade(Kv::DocumentSession* made)
        : Kv::ScCompanion<Kv::DocumentSession>(made)
    {
    }
    void onNotifierCreated() override
    {
        if (std::exchange(armed, false))
            throw std::runtime_error("companion of the new session");
    }
    static inline bool armed = false;
};

} // namespace

// A design whose showing in window 1 waits for its document, which a listener of the document's
// coming or leaving announces again, whose new session a companion's throw destroys as it is made, or
// whose autorun script throws once that session stands: the design is shown with no document session,
// as where the new one goes otherwise, or with that session's coming, and the throw reaches the
// announcer.
TEST_F(SessionTest, ADesignWhoseShowingWaitedForADocumentAnnouncedAgainWhoseNewSessionsCompanionOrScriptThrowsIsShown)
{
    KvTest::addCompanionCreatorForThisTest<Kv::DocumentSession>(
        [](Kv::DocumentSession* made) { return Kv::createCompanionOnce<ThrowsAsItsDocumentSessionIsMade>(made); });
    bool scriptArmed = false;
    const int script =
        Kr::PythonAutorunScripts::get().add([&scriptArmed](Kr::PythonAutorunScripts::Trigger, Kr::Status&) {
            if (std::exchange(scriptArmed, false))
                throw std::runtime_error("the autorun script");
        });
    KvTest::restoreAfterThisTest([script] { Kr::PythonAutorunScripts::get().remove(script); });
    for (const bool byTheScript : {false, true})
        for (const bool coming : {true, false})
            for (const int at : {0, 1, 2}) {
                if (coming && at != 0)
                    continue;
                SCOPED_TRACE(std::string(byTheScript ? "the autorun script throws, " : "the companion throws, ")
                             + (coming ? "coming " : "leaving ") + documentSteps[at]);
                const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
                if (!coming) {
                    ASSERT_TRUE(primary()->currentAssetSession(c));
                }
                bool answered = false;
                bool threw = false;
                int announced = 0;
                ActsInTurn told(cDocument, {{coming, at, [&, other = other, second = second, cDocument = cDocument] {
                                                 other->activeSessionChangedNotification()->subscribe(
                                                     this, [&announced] { ++announced; });
                                                 answered = other->currentAssetSession(second);
                                                 (byTheScript ? scriptArmed : ThrowsAsItsDocumentSessionIsMade::armed) =
                                                     true;
                                                 Kr::DocumentEvent again(cDocument);
                                                 try {
                                                     Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
                                                 } catch (const std::runtime_error&) {
                                                     threw = true;
                                                 }
                                             }}});
                Kv::AssetSession* shown = coming ? c : a;
                try {
                    primary()->currentAssetSession(shown);
                } catch (const std::runtime_error&) {
                }
                other->activeSessionChangedNotification()->unsubscribe(this);
                EXPECT_TRUE(told.allMade()) << "the road was reached";
                EXPECT_FALSE(ThrowsAsItsDocumentSessionIsMade::armed || scriptArmed) << "the thrower was told";
                ThrowsAsItsDocumentSessionIsMade::armed = false;
                scriptArmed = false;
                EXPECT_TRUE(threw) << "the throw reaches the announcer";
                EXPECT_EQ(Kv::SessionMgr::documentSession(cDocument) != nullptr, byTheScript)
                    << "C's document has a new session where it went, or none where it stands";
                EXPECT_TRUE(answered);
                EXPECT_EQ(other->activeAssetSession(), second);
                EXPECT_TRUE(second->isActive()) << "window 1 shows a design never activated";
                EXPECT_EQ(announced, 1);
                Kv::SessionMgr::remove(1);
                Kr::DocumentMgr::get().closeAll();
            }
}

// Window 1, active, shows B, and window 0 shows A and is switched to C, of a document not shown yet. A
// listener of the step before of the coming of C's document shows C's second design in window 1, whose
// showing waits, and announces the document again, whose new session a companion destroys, or throws
// out of, as it is made, which frees it. As window 1 shows Second with no document session, a listener
// opens documents until the session of one lands at the freed one's address, and closes C's document:
// the newcomer still names its own document, rather than be taken for the session once made for C's.
// Only an allocator that hands freed memory straight back puts the newcomer there: the body plays in an
// instance of its own whose allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, ANewcomerAtTheAddressOfADocumentSessionFreedAsItWasMadeKeepsItsDocumentAsTheFirstCloses)
{
    std::function<void(Kv::DocumentSession*)>& madeNext = KvTest::tellMadeForThisTest<Kv::DocumentSession>();
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "the companion throws" : "the companion destroys it");
        const auto [aDocument, bDocument, cDocument, a, b, c, second, other] = openAAndBShownCNot();
        const void* freedAt = nullptr; // its address alone, once it is freed
        Kr::Document* next = nullptr;
        Kv::DocumentSession* newcomer = nullptr;
        bool closes = false;
        bool closed = false;
        other->activeSessionChangedNotification()->subscribe(this, [&, cDocument = cDocument] {
            if (!std::exchange(closes, false))
                return;
            newcomer = KvTest::madeWhereOneWent(freedAt, [&] {
                next = open(L"Next");
                return Kv::SessionMgr::documentSession(next);
            });
            closed = Kr::DocumentMgr::get().closeDocument(cDocument);
        });
        ActsInTurn told(cDocument, {{true, 0, [&, other = other, second = second, cDocument = cDocument] {
                                         other->currentAssetSession(second);
                                         madeNext = [&freedAt, throws](Kv::DocumentSession* made) {
                                             freedAt = made;
                                             if (throws)
                                                 throw std::runtime_error("companion of the new session");
                                             made->destroy();
                                         };
                                         closes = true;
                                         Kr::DocumentEvent again(cDocument);
                                         try {
                                             Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
                                         } catch (const std::runtime_error&) {
                                         }
                                     }}});
        primary()->currentAssetSession(c);
        other->activeSessionChangedNotification()->unsubscribe(this);
        ASSERT_TRUE(told.allMade() && freedAt && closed) << "the road was reached";
        ASSERT_NE(newcomer, nullptr) << "no document session was made at the freed one's address";
        EXPECT_EQ(newcomer->document(), next) << "the newcomer names no document";
        EXPECT_EQ(Kv::SessionMgr::documentSession(next), newcomer);
        Kv::SessionMgr::remove(1);
        Kr::DocumentMgr::get().closeAll();
    }
}

// The window shows Left's design and is switched to Asked. A listener of the step before of the
// leaving of Left's document switches the window to Thrown, whose coming a listener throws out of:
// the window shows Left's design again, active, as that switch ends. The listener then switches the
// window to Last. Neither of its switches leaves Left's document again, inside the leaving under way:
// it hears its leaving once, and the window shows Last, whose document alone is active.
TEST_F(SessionTest, AListenerOfADocumentsLeavingWhoseSwitchThrewSwitchesOnAndTheDocumentIsLeftOnce)
{
    Kr::Document* leftDocument = open(L"Left");
    Kv::AssetSession* left = activate(leftDocument);
    Kr::Document* askedDocument = open(L"Asked");
    Kr::Document* thrownDocument = open(L"Thrown");
    Kr::Document* lastDocument = open(L"Last");
    Kv::AssetSession* asked = sessionOf(askedDocument);
    Kv::AssetSession* thrown = sessionOf(thrownDocument);
    Kv::AssetSession* last = sessionOf(lastDocument);
    ASSERT_TRUE(left && asked && thrown && last);
    bool threw = false;
    bool shownAgain = false;
    ActsInTurn throws(thrownDocument, {{true, 0, [] { throw std::runtime_error("the listener failed"); }}});
    ActsInTurn told(leftDocument, {{false, 0, [&] {
                                        try {
                                            primary()->currentAssetSession(thrown);
                                        } catch (const std::runtime_error&) {
                                            threw = true;
                                        }
                                        shownAgain = primary()->currentAssetSession() == left && left->isActive();
                                        primary()->currentAssetSession(last);
                                    }}});

    EXPECT_FALSE(primary()->currentAssetSession(asked)) << "the switch was overtaken";

    ASSERT_TRUE(told.allMade() && throws.allMade() && threw) << "the road was reached";
    EXPECT_TRUE(shownAgain) << "the switch that threw shows the design left again";
    EXPECT_EQ(told.toldInTurn[leftDocument], "l< l>") << "the document left hears of its leaving once";
    EXPECT_EQ(told.toldInTurn[thrownDocument], "c< c> l< l>");
    EXPECT_EQ(told.toldInTurn[askedDocument], "");
    EXPECT_EQ(primary()->activeAssetSession(), last);
    for (Kv::AssetSession* session : {left, asked, thrown, last}) {
        EXPECT_EQ(session->isActive(), session == last);
        EXPECT_EQ(session->documentSession()->isActive(), session == last);
    }
    told.expectEveryStepEndedAndTheLastAsItsFlagSays({leftDocument, askedDocument, thrownDocument, lastDocument});
}
