#include "SessionFixture.h"

#include "Collaboration/IRHelper.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/SwitchBound.h"
#include "Common/Workspace/WorkspaceUIActions.h"
#include "Selections/SelectionMgr.h"
#include "Sessions/SessionMgrGlobal.h"
#include "Sessions/SessionTranscriptingHelper.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"
#include "Support/OpenedWhereOneClosed.h"
#include "Support/ToldAsMade.h"

#include "Foundation/AppLog.h"
#include "Foundation/Data/Uuid.h"
#include "Foundation/Events/DelayedEvent.h"
#include "Foundation/OS/OS.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/TextCommandsContext.h"
#include "Model/Documents/AutorunScripts.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionSet.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Recorder : Kv::SessionEventSite {
    std::vector<std::string> heard;
    Recorder() { Kv::SessionEventSource::get().subscribe(this, true); }
    ~Recorder() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
    void sessionBeginForAsset(Kv::AssetSessionEvent*) override { heard.push_back("begin asset"); }
    void sessionBeginForDocument(Kv::DocumentSessionEvent*) override { heard.push_back("begin document"); }
    void sessionActivateForAsset(Kv::AssetSessionEvent*) override { heard.push_back("activate asset"); }
    void sessionDeactivateForAsset(Kv::AssetSessionEvent*) override { heard.push_back("deactivate asset"); }
    void sessionEndForAsset(Kv::AssetSessionEvent*) override { heard.push_back("end asset"); }
    void sessionEndForDocument(Kv::DocumentSessionEvent*) override { heard.push_back("end document"); }
};

} // namespace

TEST_F(SessionTest, OpeningAndClosingADocumentDrivesItsSessionsThroughTheirWholeLife)
{
    Recorder recorder;
    auto* document = open(L"Bracket");
    auto* session = sessionOf(document);
    ASSERT_NE(session, nullptr);
    ASSERT_NE(Kv::SessionMgr::documentSession(document), nullptr);
    EXPECT_TRUE(session->isBegun());
    EXPECT_EQ(session->documentSession(), Kv::SessionMgr::documentSession(document));

    ASSERT_TRUE(primary()->currentAssetSession(session));
    primary()->activate();
    EXPECT_EQ(primary()->activeAssetSession(), session);
    EXPECT_EQ(Kr::TextCommandsContext::get().current<Kr::Asset>("asset", 0), document->assets().front().get());

    Kr::DocumentMgr::get().closeDocument(document);
    EXPECT_EQ(primary()->activeAssetSession(), nullptr);
    EXPECT_TRUE(primary()->sessions().empty());
    EXPECT_EQ(Kr::TextCommandsContext::get().currentObject(Kr::UniqueString::find("asset"), 0), nullptr);
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"begin document", "begin asset", "activate asset", "end asset",
                                                        "end document"}));
}

TEST_F(SessionTest, SwitchingWithinADocumentLeavesTheDocumentSessionAloneAndKeepsHistory)
{
    auto* document = open(L"Assembly");
    addDesign(document, L"Part");
    auto* first = sessionOf(document);
    auto* second = Kv::SessionMgr::assetSession(document->assets()[1].get());
    auto* documentSession = Kv::SessionMgr::documentSession(document);

    EXPECT_EQ(primary()->getOpenAssetSession(), first);
    primary()->currentAssetSession(first);
    primary()->activate();
    EXPECT_TRUE(documentSession->isActive());
    primary()->currentAssetSession(second);

    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(second->isActive());
    EXPECT_TRUE(documentSession->isActive());
    EXPECT_EQ(primary()->getOpenAssetSession(), first);
    std::vector<Kv::AssetSession*> history;
    primary()->sessionHistoryForDocument(document, history);
    EXPECT_EQ(history, (std::vector<Kv::AssetSession*>{first, second}));
}

TEST_F(SessionTest, EveryChangeOfTheActiveSessionIsAnnouncedOnceTheManagerShowsIt)
{
    auto* document = open(L"Assembly");
    addDesign(document, L"Part");
    auto* first = sessionOf(document);
    auto* second = Kv::SessionMgr::assetSession(document->assets()[1].get());
    auto* broken = open(L"Broken");
    broken->assets().front()->deferInitialization(true);

    // What an observer finds when it is told.
    std::vector<Kv::AssetSession*> seen;
    primary()->activeSessionChangedNotification()->subscribe(&seen,
                                                             [&] { seen.push_back(primary()->activeAssetSession()); });

    primary()->currentAssetSession(first);
    primary()->activate();
    primary()->currentAssetSession(second);
    EXPECT_FALSE(primary()->currentAssetSession(sessionOf(broken)));
    primary()->deactivate();
    // With no current session left, activating changes nothing but is still announced.
    primary()->activate();
    primary()->activeSessionChangedNotification()->unsubscribe(&seen);

    EXPECT_EQ(seen, (std::vector<Kv::AssetSession*>{first, second, nullptr, nullptr}));
}

TEST_F(SessionTest, ASessionShownInAWindowOtherThanItsOwnIsForgottenThereWhenItsDocumentCloses)
{
    Kv::AssetSession* local = activate(open(L"Here"));
    Kv::SessionMgr::setActiveSessionMgrIndex(1);
    Kr::Document* elsewhere = open(L"There");
    Kv::SessionMgr::setActiveSessionMgrIndex(0);
    Kv::AssetSession* visitor = sessionOf(elsewhere);
    ASSERT_EQ(visitor->workspaceIndex(), 1);
    // Shown here and left again, then shown once more: the primary window knows it both as its
    // current session and in its history.
    ASSERT_TRUE(primary()->currentAssetSession(visitor));
    ASSERT_TRUE(primary()->currentAssetSession(local));
    ASSERT_TRUE(primary()->currentAssetSession(visitor));

    Kr::DocumentMgr::get().closeDocument(elsewhere);

    EXPECT_EQ(primary()->currentAssetSession(), nullptr);
    EXPECT_EQ(primary()->sessions(), std::vector<Kv::AssetSession*>{local});
    EXPECT_TRUE(primary()->currentAssetSession(local));
    EXPECT_EQ(primary()->activeAssetSession(), local);
}

TEST_F(SessionTest, ACorruptAssetCannotBecomeCurrentAndTheManagerStaysAsItWas)
{
    auto* document = open(L"Broken");
    document->assets().front()->deferInitialization(true);
    auto* session = sessionOf(document);

    EXPECT_FALSE(primary()->currentAssetSession(session));
    EXPECT_EQ(primary()->currentAssetSession(), nullptr);
    EXPECT_FALSE(session->activated());
}

TEST_F(SessionTest, ACorruptAssetReportsItsDocumentsProjectAddressesWithTheFailure)
{
    struct Listener : Kr::DocumentEventSite {
        std::vector<std::string> heard;
        bool failed = false;
        bool recovered = true;
        Listener() { Kr::DocumentEventSource::get().subscribe(this); }
        ~Listener() override { Kr::DocumentEventSource::get().unsubscribe(this); }
        void documentOpenFailed(Kr::DocumentOpenFailedEvent* event) override
        {
            heard = {event->parentFolderUrn(), event->lineageId(), event->url()};
            failed = !event->status().isOk();
            recovered = event->isRecoveredFile();
        }
    } listener;
    auto* document = open(L"Broken");
    document->parentFolderUrn(L"urn:folder:7");
    document->lineageUrl(L"urn:lineage:42");
    document->url(L"urn:version:42?v=3");
    document->assets().front()->deferInitialization(true);

    EXPECT_FALSE(primary()->currentAssetSession(sessionOf(document)));
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"urn:folder:7", "urn:lineage:42", "urn:version:42?v=3"}));
    EXPECT_TRUE(listener.failed);
    EXPECT_FALSE(listener.recovered);
}

TEST_F(SessionTest, AVetoFromAnEarlierListenerSurvivesTheSessionsAnswer)
{
    struct Refuser : Kr::DocumentEventSite {
        Refuser()
        {
            Kr::DocumentEventSource::get().subscribe(this);
            eventOrder(-5);
        }
        ~Refuser() override { Kr::DocumentEventSource::get().unsubscribe(this); }
        void documentClosing(Kr::DocumentClosingEvent* event) override
        {
            if (event->timing() == Kr::Event::Before)
                event->veto(true);
        }
    } refuser;
    auto* document = open(L"Kept");

    EXPECT_FALSE(Kr::DocumentMgr::get().closeDocument(document));
    EXPECT_NE(Kv::SessionMgr::documentSession(document), nullptr);
}

TEST_F(SessionTest, PushingTheDocumentLockTwiceHoldsOneLockUntilTheSessionGivesItUp)
{
    auto* document = open(L"Locked");
    auto* session = sessionOf(document);

    Kv::SessionMgr::pushAssetSessionDocumentLock(session);
    Kv::SessionMgr::pushAssetSessionDocumentLock(session);
    EXPECT_EQ(document->lockCount(L"AssetSessionDocumentLock"), 1);
    EXPECT_TRUE(document->unlockNeeded());

    Kv::SessionMgr::removeAssetSessionDocumentLock(session);
    EXPECT_EQ(document->lockCount(L"AssetSessionDocumentLock"), 0);
    EXPECT_FALSE(document->unlockNeeded());
}

TEST_F(SessionTest, AnAssetSessionIsFoundAgainFromItsTextEvenWhenThePathHoldsAColon)
{
    // A saved document is named by its file, which must exist to be found again.
    const auto file = std::filesystem::temp_directory_path() / L"my bracket: v2.kvd";
    std::ofstream(file) << "design";
    auto* document = open(L"Saved");
    document->filePath(file.wstring());
    auto* session = sessionOf(document);

    const std::wstring text = session->serialize(false);
    EXPECT_EQ(text.substr(0, 1), L"\"");
    EXPECT_EQ(Kr::SerializableObjectFactory::deserializeObject(session->serialize(true)), session);

    // An unsaved document is named by its uuid, which needs no quotes.
    auto* fresh = open(L"Unsaved");
    EXPECT_EQ(Kv::SessionTranscriptingHelper::get().serializeDocument(fresh), Kr::fromUuid(fresh->identifier()));
    EXPECT_EQ(Kv::SessionTranscriptingHelper::get().deserializeDocument(Kr::fromUuid(fresh->identifier())), fresh);
    std::filesystem::remove(file);
}

TEST_F(SessionTest, DocumentsInTheTestFoldersAreWrittenRelativeToThemAndFoundAgain)
{
    auto& tests = Kr::Test::TestMgr::get();
    const auto root = std::filesystem::temp_directory_path() / "transcript folders";
    tests.testDataPath((root / "data").generic_wstring());
    tests.testResultPath((root / "result").generic_wstring());
    tests.wipPath((root / "wip").generic_wstring());
    auto& helper = Kv::SessionTranscriptingHelper::get();

    auto* data = open(L"Data");
    data->filePath((root / "data" / "parts" / "base plate.kvd").generic_wstring());
    auto* result = open(L"Result");
    result->filePath((root / "result" / "out.kvd").generic_wstring());
    EXPECT_EQ(helper.serializeDocument(data), L"\"$(DATA)/parts/base plate.kvd\"");
    EXPECT_EQ(helper.serializeDocument(result), L"$(RESULT)/out.kvd");
    // Neither file exists: only the marks lead back to the open documents.
    EXPECT_EQ(helper.deserializeDocument(helper.serializeDocument(data)), data);
    EXPECT_EQ(helper.deserializeDocument(helper.serializeDocument(result)), result);

    // An open work-in-progress file is found by its path; one that is not open by the uuid behind
    // the last underscore of its name.
    auto* wip = open(L"Draft");
    wip->filePath((root / "wip" / "draft.kvd").generic_wstring());
    EXPECT_EQ(helper.deserializeDocument(L"$(WIP)/draft.kvd"), wip);
    auto* unsaved = open(L"Unsaved");
    EXPECT_EQ(helper.deserializeDocument(L"$(WIP)/copy_" + Kr::fromUuid(unsaved->identifier())), unsaved);
    EXPECT_EQ(helper.deserializeDocument(L"$(WIP)/missing.kvd"), nullptr);
}

TEST_F(SessionTest, ACloudDocumentIsWrittenByItsLineageAndFoundAgainAmongTheDocumentsOfThatLineage)
{
    auto& helper = Kv::SessionTranscriptingHelper::get();
    const auto root = std::filesystem::temp_directory_path() / "cloud transcripts";
    Kr::Test::TestMgr::get().wipPath((root / "wip").generic_wstring());

    auto* reference = open(L"Reference");
    reference->filePath((root / "cache" / "bracket v1.kvd").generic_wstring());
    reference->isCloud(true);
    reference->lineageUrl(L"urn:lineage:bracket");
    reference->openedForReference(true);
    auto* bracket = open(L"Bracket");
    bracket->filePath((root / "cache" / "bracket v2.kvd").generic_wstring());
    bracket->isCloud(true);
    bracket->lineageUrl(L"urn:lineage:bracket");

    const std::wstring text = helper.serializeDocument(bracket);
    EXPECT_EQ(text, L"$(CLOUD)/2/urn:lineage:bracket");
    EXPECT_EQ(helper.deserializeDocument(text), bracket);
    EXPECT_EQ(helper.deserializeDocument(L"$(CLOUD)/2/urn:lineage:elsewhere"), nullptr);
    for (const wchar_t* damaged : {L"$(CLOUD)/", L"$(CLOUD)/2/", L"$(CLOUD)/x/urn:lineage:bracket", L"$(CLOUD)"})
        EXPECT_EQ(helper.deserializeDocument(damaged), nullptr) << std::wstring(damaged);

    // Without a lineage, a cloud design is named by its work-in-progress file: the one it is
    // open from, or else the one kept under its uuid.
    auto* draft = open(L"Draft");
    draft->filePath((root / "wip" / "draft.kvd").generic_wstring());
    draft->isCloud(true);
    EXPECT_EQ(helper.serializeDocument(draft), L"$(WIP)/draft.kvd");

    auto* unsent = open(L"Unsent");
    unsent->filePath((root / "cache" / "unsent.kvd").generic_wstring());
    unsent->isCloud(true);
    const std::wstring kept = L"unsent_" + Kr::fromUuid(unsent->identifier());
    std::filesystem::create_directories(root / "wip" / "queue");
    std::ofstream(root / "wip" / "queue" / kept) << "design";
    EXPECT_EQ(helper.serializeDocument(unsent), L"$(WIP)/queue/" + kept);
    std::filesystem::remove_all(root);

    // With no such file either it falls back to its path.
    EXPECT_EQ(helper.serializeDocument(unsent), L"\"" + unsent->filePath() + L"\"");
}

// A session of a design that hides others ends as its document closes, or as a client destroys it:
// the designs it hides have their selections emptied, and a bystander keeps its own.
TEST_F(SessionTest, EndingASessionEmptiesTheSelectionOfTheDesignsItHides)
{
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "a client destroys the session" : "its document closes");
        auto* owner = open(L"Owner");
        auto* hiddenDocument = open(L"Hidden");
        auto* bystanderDocument = open(L"Bystander");
        owner->assets().front()->addHiddenChildAsset(hiddenDocument->assets().front().get());
        auto select = [](Kr::Document* document) {
            auto* face = document->assets().front()->createEntity(Kr::EntityMetaType::find("Face")).get();
            auto* set = sessionOf(document)->selectionManager()->selectionSet();
            set->add(Kr::StrongRef<Kr::Selection>(Kr::LogicalSelection::make(Kr::ObjectPath::make(face))));
            return set;
        };
        auto* hiddenSet = select(hiddenDocument);
        auto* bystanderSet = select(bystanderDocument);
        ASSERT_EQ(hiddenSet->size(), 1u);

        if (destroyed)
            sessionOf(owner)->destroy();
        else
            ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(owner));
        EXPECT_TRUE(hiddenSet->empty());
        EXPECT_EQ(bystanderSet->size(), 1u);
        Kr::DocumentMgr::get().closeAll();
    }
}

// A listener of a window's session switch may make yet another session current, or the one just
// left again. Its switch overtakes the one under way, which stops there and answers that it did not
// switch: the window shows the session the listener named, which is then its one active session,
// and no session is told twice that it was left. A listener that names the session under way asks
// for what the window ends with: the switch answers that it switched.
TEST_F(SessionTest, AListenerOfASessionSwitchMaySwitchAgainAndItsSwitchHolds)
{
    enum class Road { Leaving, Left, Coming, Come, Changed };
    constexpr const char* names[] = {"Leaving", "Left", "Coming", "Come", "Changed"};
    enum class Names { Third, Left, Asked };
    constexpr const char* switches[] = {" switches on", " switches back", " names the session under way"};
    for (const Road road : {Road::Leaving, Road::Left, Road::Coming, Road::Come, Road::Changed})
        for (const Names whom : {Names::Third, Names::Left, Names::Asked}) {
            SCOPED_TRACE(std::string(names[static_cast<int>(road)]) + switches[static_cast<int>(whom)]);
            Kv::AssetSession* left = activate(open(L"Left"));
            Kv::AssetSession* asked = sessionOf(open(L"Asked"));
            Kv::AssetSession* third = sessionOf(open(L"Third"));
            Kv::AssetSession* named = whom == Names::Third ? third : whom == Names::Left ? left : asked;
            struct Switcher final : Kv::SessionEventSite {
                Switcher() { Kv::SessionEventSource::get().subscribe(this, true); }
                ~Switcher() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
                void sessionActivateForAsset(Kv::AssetSessionEvent* event) override
                {
                    if (event->assetSession() == coming)
                        act();
                }
                void sessionDeactivateForAsset(Kv::AssetSessionEvent* event) override
                {
                    ++deactivations[event->assetSession()];
                    if (event->assetSession() == leaving)
                        act();
                }
                void act()
                {
                    if (!std::exchange(acted, true))
                        Kv::SessionMgr::get(0, true)->currentAssetSession(named);
                }
                Kv::AssetSession* leaving = nullptr;
                Kv::AssetSession* coming = nullptr;
                Kv::AssetSession* named = nullptr;
                bool acted = false;
                std::map<Kv::AssetSession*, int> deactivations;
            } switcher;
            switcher.named = named;
            if (road == Road::Leaving)
                switcher.leaving = left;
            if (road == Road::Coming)
                switcher.coming = asked;
            if (road == Road::Left || road == Road::Come)
                (road == Road::Left ? left : asked)->activeNotification()->subscribe(&switcher, [&](bool) {
                    switcher.act();
                });
            if (road == Road::Changed)
                primary()->activeSessionChangedNotification()->subscribe(&switcher, [&] { switcher.act(); });

            EXPECT_EQ(primary()->currentAssetSession(asked), named == asked) << "switched only to what it named";

            EXPECT_TRUE(switcher.acted) << "the road was reached";
            EXPECT_EQ(primary()->currentAssetSession(), named);
            for (Kv::AssetSession* session : {left, asked, third}) {
                EXPECT_EQ(session->isActive(), session == named);
                EXPECT_LE(switcher.deactivations[session], 1) << "left once";
            }
            left->activeNotification()->unsubscribe(&switcher);
            asked->activeNotification()->unsubscribe(&switcher);
            primary()->activeSessionChangedNotification()->unsubscribe(&switcher);
            Kr::DocumentMgr::get().closeAll();
        }
}

// A listener of the leaving of a window's session, as the window is deactivated, may make another
// session current. Its switch overtakes the deactivation as it overtakes any other: the window stays
// activated and shows that session, its one active session.
TEST_F(SessionTest, AListenerOfAWindowsDeactivationMaySwitchItAndItsSwitchHolds)
{
    Kv::AssetSession* left = activate(open(L"Left"));
    Kv::AssetSession* named = sessionOf(open(L"Named"));
    bool acted = false;
    left->activeNotification()->subscribe(&acted, [&acted, named](bool active) {
        if (!active && !std::exchange(acted, true))
            Kv::SessionMgr::get(0, true)->currentAssetSession(named);
    });

    primary()->deactivate();

    EXPECT_TRUE(acted) << "the road was reached";
    EXPECT_TRUE(primary()->active());
    EXPECT_EQ(primary()->activeAssetSession(), named);
    EXPECT_TRUE(named->isActive());
    EXPECT_FALSE(left->isActive());
    left->activeNotification()->unsubscribe(&acted);
    Kr::DocumentMgr::get().closeAll();
}

namespace {

/// A listener of the document events of a switch under way that makes `named` current the first
/// time `act` is called, from the event that the class deriving from it chooses: the one before or
/// the one after, as `post` says. `leftTold` counts what `leftDocument` hears of its leaving.
struct SwitchesAgain : Kr::DocumentEventSite {
    SwitchesAgain() { Kr::DocumentEventSource::get().subscribe(this); }
    ~SwitchesAgain() override { Kr::DocumentEventSource::get().unsubscribe(this); }
    void act()
    {
        if (!std::exchange(acted, true))
            Kv::SessionMgr::get(0, true)->currentAssetSession(named);
    }
    bool post = false;
    Kr::Document* leftDocument = nullptr;
    Kv::AssetSession* named = nullptr;
    bool acted = false;
    int leftTold = 0;
};

/// Expects the primary window to show NAMED, alone of SESSIONS active, with its document.
void expectAloneActive(Kv::AssetSession* named, std::initializer_list<Kv::AssetSession*> sessions)
{
    EXPECT_EQ(Kv::SessionMgr::get(0, true)->currentAssetSession(), named);
    for (Kv::AssetSession* session : sessions) {
        EXPECT_EQ(session->isActive(), session == named);
        EXPECT_EQ(session->documentSession()->isActive(), session == named);
    }
}

} // namespace

// A listener of the coming of the next session's document may make yet another session current,
// the one just left or another design of the document coming. Its switch overtakes the one under way
// there too: the window ends with the document of the session it named as its one active document,
// the document left hears of its leaving once, and the document coming hears each step it was told
// begun end: a coming overtaken as it began is ended, and then left where the window shows none of
// its designs.
TEST_F(SessionTest, AListenerOfADocumentsComingMaySwitchAgainAndItsDocumentAloneStaysActive)
{
    enum class Named { Third, TheSessionLeft, ASiblingOfTheOneAsked };
    for (const bool post : {false, true})
        for (const Named which : {Named::Third, Named::TheSessionLeft, Named::ASiblingOfTheOneAsked}) {
            SCOPED_TRACE(std::string(post ? "once it came" : "as it comes") + ", switches to "
                         + std::to_string(static_cast<int>(which)));
            Kr::Document* leftDocument = open(L"Left");
            Kv::AssetSession* left = activate(leftDocument);
            Kr::Document* askedDocument = open(L"Asked");
            Kv::AssetSession* asked = sessionOf(askedDocument);
            Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(askedDocument, L"Sibling"));
            Kv::AssetSession* third = sessionOf(open(L"Third"));
            Kv::AssetSession* named = which == Named::Third ? third : which == Named::TheSessionLeft ? left : sibling;
            struct Switcher final : SwitchesAgain {
                void documentPreActivate(Kr::DocumentEvent* event) override
                {
                    if (event->document() == askedDocument)
                        ++askedTold[0];
                    if (!post)
                        act(event);
                }
                void documentPostActivate(Kr::DocumentEvent* event) override
                {
                    if (event->document() == askedDocument)
                        ++askedTold[1];
                    if (post)
                        act(event);
                }
                void documentPreDeactivate(Kr::DocumentEvent* event) override
                {
                    if (event->document() == leftDocument)
                        ++leftTold;
                    if (event->document() == askedDocument)
                        ++askedTold[2];
                }
                void documentPostDeactivate(Kr::DocumentEvent* event) override
                {
                    if (event->document() == askedDocument)
                        ++askedTold[3];
                }
                void act(Kr::DocumentEvent* event)
                {
                    if (event->document() == askedDocument)
                        SwitchesAgain::act();
                }
                Kr::Document* askedDocument = nullptr;
                /// Came before, came after, left before, left after.
                std::array<int, 4> askedTold{};
            } switcher;
            switcher.post = post;
            switcher.leftDocument = leftDocument;
            switcher.askedDocument = askedDocument;
            switcher.named = named;

            EXPECT_FALSE(primary()->currentAssetSession(asked)) << "the switch was overtaken";

            EXPECT_TRUE(switcher.acted) << "the road was reached";
            EXPECT_EQ(primary()->currentAssetSession(), named);
            for (Kv::AssetSession* session : {left, asked, sibling, third}) {
                EXPECT_EQ(session->isActive(), session == named);
                EXPECT_EQ(session->documentSession()->isActive(),
                          session->documentSession() == named->documentSession());
            }
            EXPECT_EQ(switcher.leftTold, 1) << "the document left hears of it once";
            const std::array<int, 4>& heard = switcher.askedTold;
            EXPECT_EQ(heard[0], heard[1]) << "the document coming told its coming began and never that it ended";
            EXPECT_EQ(heard[2], heard[3]) << "the document coming told its leaving began and never that it ended";
            EXPECT_EQ(heard[2], named == sibling ? 0 : 1) << "the document coming left again";
            Kr::DocumentMgr::get().closeAll();
        }
}

// A listener of the first step of the coming of the next session's document makes a third session
// current, so that the switch under way, overtaken, ends that coming before it leaves the document
// again. A listener of a step of that ending switches once more (to the session left, to the one
// first asked, or to another design of the document coming), throws, closes the window or closes
// the document coming. The window ends with the session last named, active with its document alone;
// the throw comes out of the switch; and the document coming hears each step it was told begun end,
// its coming told once, ended by the switch it was begun for, also where the listener's switch shows
// one of its designs: that switch comes with the coming under way.
TEST_F(SessionTest, AListenerOfTheEndOfAnOvertakenComingMaySwitchThrowOrClose)
{
    enum class Step { Before, Flag, After };
    enum class Answer {
        ShowsTheLeft,
        ShowsTheAsked,
        ShowsASibling,
        Throws,
        ClosesTheWindow,
        ClosesTheDocument,
        DestroysTheAsked
    };
    struct Told final : Kr::DocumentEventSite {
        Told() { Kr::DocumentEventSource::get().subscribe(this); }
        ~Told() override { Kr::DocumentEventSource::get().unsubscribe(this); }
        void documentPreActivate(Kr::DocumentEvent* event) override { hear(event, 0, Step::Before); }
        void documentPostActivate(Kr::DocumentEvent* event) override { hear(event, 1, Step::After); }
        void documentPreDeactivate(Kr::DocumentEvent* event) override
        {
            if (event->document() == asked)
                ++heard[2];
        }
        void documentPostDeactivate(Kr::DocumentEvent* event) override
        {
            if (event->document() == asked)
                ++heard[3];
        }
        void hear(Kr::DocumentEvent* event, int count, Step step)
        {
            if (event->document() != asked)
                return;
            ++heard[count];
            at(step);
        }
        void at(Step step)
        {
            if (step == switchesAt && third)
                Kv::SessionMgr::get(0, true)->currentAssetSession(std::exchange(third, nullptr));
            else if (step == answersAt && !third && !std::exchange(answered, true))
                answer();
        }
        const Kr::Document* asked = nullptr;
        Kv::AssetSession* third = nullptr;
        Step switchesAt = Step::Before;
        Step answersAt = Step::Flag;
        std::function<void()> answer;
        bool answered = false;
        /// Came before, came after, left before, left after.
        std::array<int, 4> heard{};
    };
    const std::pair<Step, Step> roads[] = {
        {Step::Before, Step::Flag}, {Step::Before, Step::After}, {Step::Flag, Step::After}};
    for (const auto& [switchesAt, answersAt] : roads)
        for (const Answer answer : {Answer::ShowsTheLeft, Answer::ShowsTheAsked, Answer::ShowsASibling, Answer::Throws,
                                    Answer::ClosesTheWindow, Answer::ClosesTheDocument, Answer::DestroysTheAsked}) {
            SCOPED_TRACE("switches at " + std::to_string(static_cast<int>(switchesAt)) + ", answers at "
                         + std::to_string(static_cast<int>(answersAt)) + ", answer "
                         + std::to_string(static_cast<int>(answer)));
            Kr::Document* leftDocument = open(L"Left");
            Kv::AssetSession* left = activate(leftDocument);
            Kr::Document* askedDocument = open(L"Asked");
            Kv::AssetSession* asked = sessionOf(askedDocument);
            Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(askedDocument, L"Sibling"));
            Kv::AssetSession* third = sessionOf(open(L"Third"));
            ASSERT_TRUE(left && asked && sibling && third && left->isActive());
            Told told;
            told.asked = askedDocument;
            told.third = third;
            told.switchesAt = switchesAt;
            told.answersAt = answersAt;
            told.answer = [&] {
                switch (answer) {
                case Answer::ShowsTheLeft: Kv::SessionMgr::get(0, true)->currentAssetSession(left); break;
                case Answer::ShowsTheAsked: Kv::SessionMgr::get(0, true)->currentAssetSession(asked); break;
                case Answer::ShowsASibling: Kv::SessionMgr::get(0, true)->currentAssetSession(sibling); break;
                case Answer::Throws: throw std::runtime_error("the listener failed");
                case Answer::ClosesTheWindow: Kv::SessionMgr::remove(0); break;
                case Answer::ClosesTheDocument: Kr::DocumentMgr::get().closeDocument(askedDocument); break;
                case Answer::DestroysTheAsked: asked->destroy(); break;
                }
            };
            int key = 0;
            Kv::DocumentSession* askedSession = asked->documentSession();
            askedSession->activeNotification()->subscribe(&key, [&told](bool active) {
                if (active)
                    told.at(Step::Flag);
            });

            bool threw = false;
            bool switched = false;
            try {
                switched = primary()->currentAssetSession(asked);
            } catch (const std::runtime_error&) {
                threw = true;
            }
            EXPECT_TRUE(told.answered) << "the road was reached";
            EXPECT_EQ(threw, answer == Answer::Throws);
            EXPECT_EQ(switched, answer == Answer::ShowsTheAsked);
            if (answer != Answer::ClosesTheDocument)
                askedSession->activeNotification()->unsubscribe(&key);
            if (answer != Answer::ClosesTheWindow) {
                Kv::AssetSession* shown = answer == Answer::ShowsTheLeft  ? left
                                        : answer == Answer::ShowsTheAsked ? asked
                                        : answer == Answer::ShowsASibling ? sibling
                                                                          : third;
                EXPECT_EQ(primary()->currentAssetSession(), shown);
                std::vector<Kv::AssetSession*> sessions = {left, third};
                if (answer != Answer::ClosesTheDocument)
                    sessions.push_back(sibling);
                if (answer != Answer::ClosesTheDocument && answer != Answer::DestroysTheAsked)
                    sessions.push_back(asked);
                for (Kv::AssetSession* session : sessions) {
                    EXPECT_EQ(session->isActive(), session == shown);
                    EXPECT_EQ(session->documentSession()->isActive(),
                              session->documentSession() == shown->documentSession())
                        << "a document active beside the one shown, or inactive under it";
                }
            }
            // A document that closed on the way is told nothing more, and a window that closed leaves
            // none of its documents.
            const bool nested = answer == Answer::ShowsTheAsked || answer == Answer::ShowsASibling;
            if (answer != Answer::ClosesTheDocument) {
                EXPECT_EQ(told.heard[0], told.heard[1]) << "the coming told it began and never that it ended";
                EXPECT_EQ(told.heard[2], told.heard[3]) << "the leaving told it began and never that it ended";
            }
            EXPECT_EQ(told.heard[0], 1) << "the coming told once, also to a switch nested in it that shows its design";
            if (answer != Answer::ClosesTheWindow && answer != Answer::ClosesTheDocument) {
                EXPECT_EQ(told.heard[2], nested ? 0 : 1) << "the document coming left again";
            }
            Kr::DocumentMgr::get().closeAll();
            Kv::SessionMgr::remove(0);
        }
}

// A listener of the leaving of the document shown may make yet another session current, or the one
// just left again. Its switch overtakes the one under way; the document being left hears of its
// leaving once, and the window ends with the document of the session named as its one active one.
TEST_F(SessionTest, AListenerOfADocumentsLeavingMaySwitchAgainAndTheDocumentIsLeftOnce)
{
    for (const bool post : {false, true})
        for (const bool back : {false, true}) {
            SCOPED_TRACE(std::string(post ? "once it was left" : "as it is left")
                         + (back ? ", switches back" : ", switches on"));
            Kr::Document* leftDocument = open(L"Left");
            Kv::AssetSession* left = activate(leftDocument);
            Kv::AssetSession* asked = sessionOf(open(L"Asked"));
            Kv::AssetSession* third = sessionOf(open(L"Third"));
            Kv::AssetSession* named = back ? left : third;
            struct Switcher final : SwitchesAgain {
                void documentPreDeactivate(Kr::DocumentEvent* event) override
                {
                    if (event->document() != leftDocument)
                        return;
                    ++leftTold;
                    if (!post)
                        act();
                }
                void documentPostDeactivate(Kr::DocumentEvent* event) override
                {
                    if (event->document() != leftDocument)
                        return;
                    ++leftToldAfter;
                    if (post)
                        act();
                }
                int leftToldAfter = 0;
            } switcher;
            switcher.post = post;
            switcher.leftDocument = leftDocument;
            switcher.named = named;

            EXPECT_FALSE(primary()->currentAssetSession(asked)) << "the switch was overtaken";

            EXPECT_TRUE(switcher.acted) << "the road was reached";
            expectAloneActive(named, {left, asked, third});
            EXPECT_EQ(switcher.leftTold, 1) << "the document left hears of its leaving once";
            EXPECT_EQ(switcher.leftToldAfter, 1);
            Kr::DocumentMgr::get().closeAll();
        }
}

// Listeners that answer every session switch with another, each switch made inside the last, would
// switch until the stack overflowed. So many switches in one call end it: the switch returns, the
// window showing the session named last as its one active session, and the log says why. The
// count begins anew with the next call, whose switch holds.
TEST_F(SessionTest, ListenersThatAnswerEverySessionSwitchWithAnotherAreStoppedInTheEnd)
{
    Kv::AssetSession* first = activate(open(L"First"));
    Kv::AssetSession* second = sessionOf(open(L"Second"));
    // It gives up by itself long after the switches should have stopped, so that a fault shows as
    // a failure here rather than as a run without end.
    constexpr int givesUpAfter = 20000;
    struct PingPong final : Kv::SessionEventSite {
        PingPong() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~PingPong() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionActivateForAsset(Kv::AssetSessionEvent* event) override
        {
            if (asked < givesUpAfter) {
                ++asked;
                Kv::SessionMgr::get(0, true)->currentAssetSession(event->assetSession() == first ? second : first);
            }
        }
        Kv::AssetSession* first = nullptr;
        Kv::AssetSession* second = nullptr;
        int asked = 0;
    } pingPong;
    pingPong.first = first;
    pingPong.second = second;

    // Only the line of this test is counted.
    Kr::AppLogMgr::get().clear();
    primary()->currentAssetSession(second);

    EXPECT_GT(pingPong.asked, 1) << "the road was reached";
    EXPECT_LT(pingPong.asked, givesUpAfter) << "the switches stopped";
    Kv::AssetSession* shown = primary()->activeAssetSession();
    ASSERT_TRUE(shown == first || shown == second);
    for (Kv::AssetSession* session : {first, second}) {
        EXPECT_EQ(session->isActive(), session == shown);
        EXPECT_EQ(session->documentSession()->isActive(), session == shown);
    }
    const std::vector<Kr::AppLogMgr::Line> log = Kr::AppLogMgr::get().lines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const Kr::AppLogMgr::Line& line) {
                                return line.text.find(L"Session switches asked by listeners") != std::wstring::npos;
                            }),
              1)
        << "the log says once why the switches stopped";

    pingPong.asked = givesUpAfter;
    Kv::AssetSession* other = shown == first ? second : first;
    EXPECT_TRUE(primary()->currentAssetSession(other)) << "the next call switches";
    EXPECT_EQ(primary()->activeAssetSession(), other);
    EXPECT_TRUE(other->isActive());
    EXPECT_FALSE(shown->isActive());
}

// A listener's throw out of a session switch ends that call of the bound: the switches of later
// calls are counted anew, and none of them is refused, however many there are.
TEST_F(SessionTest, ASessionSwitchThatAListenerThrowsOutOfLeavesLaterSwitchesUnbounded)
{
    Kv::AssetSession* first = activate(open(L"First"));
    Kv::AssetSession* second = sessionOf(open(L"Second"));
    struct Throws final : Kv::SessionEventSite {
        Throws() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Throws() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionActivateForAsset(Kv::AssetSessionEvent*) override
        {
            if (std::exchange(armed, false))
                throw std::runtime_error("a listener's own failure");
        }
        bool armed = true;
    } throws;
    EXPECT_THROW(primary()->currentAssetSession(second), std::runtime_error);
    ASSERT_FALSE(throws.armed) << "the road was reached";

    for (int made = 0; made <= Kv::SwitchBound::mostSwitches; ++made) {
        Kv::AssetSession* next = made % 2 ? first : second;
        ASSERT_TRUE(primary()->currentAssetSession(next)) << "switch " << made;
        EXPECT_EQ(primary()->activeAssetSession(), next);
    }
}

namespace {

/// Which object a companion destroys as it is told the object was made.
enum class MadeAndGone { DocumentSession, AssetSession, SelectionManager, WindowManager, Nothing };

MadeAndGone s_destroyNext = MadeAndGone::Nothing;
/// Done once by the companion that destroyed its object, as it goes with that object.
std::function<void()> s_asTheDestroyerGoes;

void destroyMade(Kv::Session* session)
{
    session->destroy();
}
void destroyMade(Kv::SelectionMgr* manager)
{
    Kv::SelectionMgr::destroy(manager);
}
void destroyMade(Kv::SessionMgr* window)
{
    delete window;
}

/// Destroys the first object of its class made after it was armed for that class.
template <class X, MadeAndGone Which>
class DestroyingSide final : public Kv::ScCompanion<X> {
public:
    explicit DestroyingSide(X* made)
        : Kv::ScCompanion<X>(made)
    {
    }
    ~DestroyingSide() override
    {
        if (m_destroyedIt && s_asTheDestroyerGoes)
            std::exchange(s_asTheDestroyerGoes, {})();
    }

private:
    void onNotifierCreated() override
    {
        if (s_destroyNext != Which)
            return;
        s_destroyNext = MadeAndGone::Nothing;
        m_destroyedIt = true;
        destroyMade(this->getNotifier());
    }

    bool m_destroyedIt = false;
};

template <class X, MadeAndGone Which>
void addDestroyingSide()
{
    KvTest::addCompanionCreatorForThisTest<X>(
        [](X* made) { return Kv::createCompanionOnce<DestroyingSide<X, Which>>(made); });
}

/// A client's own design session, made plainly, that destroys itself as it is about to be shown
/// once it is asked to.
class GoneAsItIsShown final : public Kv::AssetSession {
public:
    static GoneAsItIsShown* make(Kr::Asset* asset)
    {
        auto* session = new GoneAsItIsShown(asset);
        return session->postCreation() ? session : nullptr;
    }
    bool goes = false;
    void onPreActivate() override
    {
        Kv::AssetSession::onPreActivate();
        if (std::exchange(goes, false))
            destroy();
    }

private:
    explicit GoneAsItIsShown(Kr::Asset* asset)
        : Kv::AssetSession(asset, 0)
    {
    }
};

using KvTest::tellMadeForThisTest;

} // namespace

// A companion that destroys a session or a selection manager as it is told the object was made:
// nothing freed is handed back or kept. The registry holds no session for it, the asset session
// holds no selection manager, and the document opens, becomes current and closes without it.
TEST_F(SessionTest, ASessionOrSelectionManagerItsCompanionDestroysAsItIsMadeIsLeftOut)
{
    addDestroyingSide<Kv::DocumentSession, MadeAndGone::DocumentSession>();
    addDestroyingSide<Kv::AssetSession, MadeAndGone::AssetSession>();
    addDestroyingSide<Kv::SelectionMgr, MadeAndGone::SelectionManager>();
    KvTest::restoreAfterThisTest([] { s_destroyNext = MadeAndGone::Nothing; });

    for (const MadeAndGone gone :
         {MadeAndGone::DocumentSession, MadeAndGone::AssetSession, MadeAndGone::SelectionManager}) {
        SCOPED_TRACE(static_cast<int>(gone));
        s_destroyNext = gone;
        Kr::Document* document = open(L"Gone");
        ASSERT_EQ(s_destroyNext, MadeAndGone::Nothing) << "the companion was told";
        EXPECT_EQ(Kv::SessionMgr::documentSession(document) == nullptr, gone == MadeAndGone::DocumentSession);
        Kv::AssetSession* session = sessionOf(document);
        EXPECT_EQ(session == nullptr, gone == MadeAndGone::AssetSession);
        if (session) {
            EXPECT_EQ(session->selectionManager() == nullptr, gone == MadeAndGone::SelectionManager);
            activate(document);
            EXPECT_EQ(primary()->activeAssetSession(), session);
        }
        Kr::DocumentMgr::get().closeDocument(document);
        EXPECT_EQ(primary()->activeAssetSession(), nullptr);
    }
}

// A companion that deletes a window's session manager as it is told the manager was made: the
// window has no manager, nothing freed is handed back or kept, and a document opened meanwhile
// goes in no window. The next ask makes a manager that lives.
TEST_F(SessionTest, AWindowManagerItsCompanionDeletesAsItIsMadeIsNotHandedBack)
{
    addDestroyingSide<Kv::SessionMgr, MadeAndGone::WindowManager>();
    const int activeBefore = Kv::SessionMgr::activeSessionMgrIndex();
    KvTest::restoreAfterThisTest([activeBefore] {
        s_destroyNext = MadeAndGone::Nothing;
        Kv::SessionMgr::setActiveSessionMgrIndex(activeBefore);
        // The windows' managers outlive the test: the one it made goes.
        delete Kv::SessionMgr::get(5, false);
    });

    s_destroyNext = MadeAndGone::WindowManager;
    EXPECT_EQ(Kv::SessionMgr::get(5, true), nullptr);
    ASSERT_EQ(s_destroyNext, MadeAndGone::Nothing) << "the companion was told";
    EXPECT_EQ(Kv::SessionMgr::get(5, false), nullptr);
    Kv::SessionMgr* made = Kv::SessionMgr::get(5, true);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->destroyed());
    EXPECT_EQ(Kv::SessionMgr::get(5, false), made);

    Kv::SessionMgr::setActiveSessionMgrIndex(6);
    s_destroyNext = MadeAndGone::WindowManager;
    Kr::Document* document = open(L"Windowless");
    ASSERT_EQ(s_destroyNext, MadeAndGone::Nothing) << "the companion was told";
    ASSERT_NE(sessionOf(document), nullptr);
    EXPECT_EQ(Kv::SessionMgr::get(6, false), nullptr);
    Kr::DocumentMgr::get().closeDocument(document);
}

// A window has one manager. A companion of a new one that asks for its window's manager as it is
// told the manager was made gets the one being made; one that deletes it first and then asks
// without creating gets none, and one that makes the window another has that one answered. A
// manager deleted outside its making leaves its window too.
TEST_F(SessionTest, AWindowManagerBeingMadeIsTheOneItsCompanionsFindForItsWindow)
{
    std::function<void(Kv::SessionMgr*)>& onMade = tellMadeForThisTest<Kv::SessionMgr>();

    Kv::SessionMgr* found = nullptr;
    onMade = [&found](Kv::SessionMgr*) { found = Kv::SessionMgr::get(7, true); };
    Kv::SessionMgr* made = Kv::SessionMgr::get(7, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(found, made) << "a second manager was made for the window";
    EXPECT_EQ(Kv::SessionMgr::get(7, false), made);

    found = made;
    onMade = [&found](Kv::SessionMgr* self) {
        delete self;
        found = Kv::SessionMgr::get(8, false);
    };
    EXPECT_EQ(Kv::SessionMgr::get(8, true), nullptr);
    EXPECT_EQ(found, nullptr) << "the deleted manager was still the window's";
    EXPECT_EQ(Kv::SessionMgr::get(8, false), nullptr);

    // One that deletes it and makes the window another: the lookup answers the one the window has.
    Kv::SessionMgr* replacement = nullptr;
    onMade = [&replacement](Kv::SessionMgr* self) {
        delete self;
        replacement = Kv::SessionMgr::get(9, true);
    };
    Kv::SessionMgr* const answered = Kv::SessionMgr::get(9, true);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(answered, replacement) << "the lookup answered no manager for a window that has one";
    EXPECT_EQ(Kv::SessionMgr::get(9, false), replacement);
    delete replacement;

    delete made;
    EXPECT_EQ(Kv::SessionMgr::get(7, false), nullptr) << "a deleted manager is still the window's";
}

// A window asked to suspend its drawing, and to re-enable it, keeps the state and asks the user
// interface for it each time, as a request to the drawing made for it.
TEST_F(SessionTest, AWindowAsksTheDrawingToBeSuspendedAndReenabled)
{
    std::function<void(Kv::WorkspaceWindowUIAction*)>& drawingAsked =
        tellMadeForThisTest<Kv::WorkspaceWindowUIAction>();
    std::vector<bool> asked;
    const auto follow = [&drawingAsked, &asked] {
        drawingAsked = [&asked](Kv::WorkspaceWindowUIAction* action) {
            action->drawingSuspendedNotification()->subscribe(&asked, [&asked](bool value) { asked.push_back(value); });
        };
    };
    Kv::SessionMgr* window = primary();

    follow();
    window->suspendDrawing();
    EXPECT_TRUE(window->isDrawingSuspended());
    follow();
    window->reenableDrawing();
    EXPECT_FALSE(window->isDrawingSuspended());

    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
}

// A companion told that a session's selection manager was made finds it as the session's, and the
// session's selection set with it; one that destroys the manager and then asks finds none.
TEST_F(SessionTest, ASelectionManagerBeingMadeIsTheOneItsCompanionsFindForItsSession)
{
    std::function<void(Kv::SelectionMgr*)>& onMade = tellMadeForThisTest<Kv::SelectionMgr>();

    Kv::SelectionMgr* found = nullptr;
    Kv::SelectionMgr* told = nullptr;
    onMade = [&found, &told](Kv::SelectionMgr* made) {
        told = made;
        found = made->assetSession()->selectionManager();
    };
    Kv::AssetSession* session = sessionOf(open(L"Asked"));
    ASSERT_NE(told, nullptr) << "the companion was told";
    EXPECT_EQ(found, told) << "the session had no selection manager while its companions were told";
    EXPECT_EQ(session->selectionManager(), told);

    bool foundNone = false;
    onMade = [&foundNone](Kv::SelectionMgr* made) {
        Kv::AssetSession* owner = made->assetSession();
        Kv::SelectionMgr::destroy(made);
        foundNone = owner->selectionManager() == nullptr;
    };
    session = sessionOf(open(L"Gone"));
    EXPECT_TRUE(foundNone) << "the session kept a manager that was destroyed";
    EXPECT_EQ(session->selectionManager(), nullptr);
}

// A companion told that a session's new selection manager was made closes the document: the
// registry enters no session of what went, and the sessions that are left are whole.
TEST_F(SessionTest, ADocumentClosedAsItsSessionsSelectionManagerIsMadeLeavesNoSessionBehind)
{
    std::function<void(Kv::SelectionMgr*)>& onMade = tellMadeForThisTest<Kv::SelectionMgr>();

    const std::vector<std::pair<const char*, std::function<void(Kv::SelectionMgr*)>>> endings{
        {"closes the document",
         [](Kv::SelectionMgr* made) {
             Kr::DocumentMgr::get().closeDocument(made->assetSession()->asset()->document());
         }},
    };
    auto& documents = Kr::DocumentMgr::get();
    for (const auto& [ending, end] : endings) {
        SCOPED_TRACE(ending);
        std::vector<Kv::AssetSession*> sessions;
        Kv::SessionMgr::assetSessions(sessions);
        const std::size_t sessionsBefore = sessions.size();
        Kr::Document* document = documents.createDocument(L"Ended");
        bool told = false;
        onMade = [&told, end = end](Kv::SelectionMgr* made) {
            told = true;
            end(made);
        };
        Kr::Asset* design = document->createAsset(L"Design", "TalvexAssetType");
        ASSERT_TRUE(told) << "the companion was told";
        sessions.clear();
        Kv::SessionMgr::assetSessions(sessions);
        EXPECT_EQ(sessions.size(), sessionsBefore) << "a session of what went was entered";
        for (Kv::AssetSession* left : sessions)
            EXPECT_NE(left->asset(), nullptr);
        for (Kv::AssetSession* shown : primary()->sessions())
            EXPECT_TRUE(Kv::SessionMgr::assetSessionExists(shown));
        if (documents.isValid(document)) {
            EXPECT_EQ(Kv::SessionMgr::assetSession(design), nullptr);
            documents.closeDocument(document);
        }
    }
}

// A companion told that a new session's command manager was made closes the design's document,
// inside the session's constructor, also once it made a client's own session of that design there:
// the companions told after it, of the selection manager made next, find the registry's session
// naming no design, rather than the one freed with the document, and no session of what went is
// entered.
TEST_F(SessionTest, ADesignClosedAsItsSessionsCommandManagerIsMadeIsNamedNoMoreByThatSession)
{
    std::function<void(Kv::CommandMgr*)>& commandsMade = tellMadeForThisTest<Kv::CommandMgr>();
    std::function<void(Kv::SelectionMgr*)>& selectionsMade = tellMadeForThisTest<Kv::SelectionMgr>();
    for (const bool clientsOwnFirst : {false, true}) {
        SCOPED_TRACE(clientsOwnFirst ? "a client's own session of the design made first" : "closed at once");
        Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Ended");
        bool closed = false;
        bool toldNext = false;
        const Kv::AssetSession* registrys = nullptr;
        const Kv::AssetSession* toldOf = nullptr;
        const Kr::Asset* namedNext = nullptr; // compared only, never read
        GoneAsItIsShown* own = nullptr;
        commandsMade = [&](Kv::CommandMgr* made) {
            registrys = made->assetSession();
            Kr::Asset* design = registrys->asset();
            if (clientsOwnFirst)
                own = GoneAsItIsShown::make(design);
            // Armed only now, so that the client's session's own selection manager is not the one told.
            selectionsMade = [&](Kv::SelectionMgr* next) {
                toldNext = true;
                toldOf = next->assetSession();
                namedNext = toldOf->asset();
            };
            closed = Kr::DocumentMgr::get().closeDocument(design->document());
        };
        document->createAsset(L"Design", "TalvexAssetType");
        ASSERT_TRUE(closed && toldNext && (own != nullptr) == clientsOwnFirst) << "the road was reached";
        EXPECT_EQ(toldOf, registrys);
        EXPECT_EQ(namedNext, nullptr) << "the registry's session still names the design that went";
        std::vector<Kv::AssetSession*> sessions;
        Kv::SessionMgr::assetSessions(sessions);
        EXPECT_TRUE(sessions.empty()) << "a session of what went was entered";
        EXPECT_TRUE(primary()->sessions().empty());
        if (own)
            own->destroy();
    }
}

// A companion destroys a design's new session as it is told the session was made, and closes the
// design's document as it goes with the session, which is being freed while the registry still
// follows it: the close writes nothing to the session, and no session of what went is entered.
TEST_F(SessionTest, ADesignClosedAsTheCompanionThatDestroyedItsNewSessionGoesWithItWritesNothingToIt)
{
    addDestroyingSide<Kv::AssetSession, MadeAndGone::AssetSession>();
    KvTest::restoreAfterThisTest([] {
        s_destroyNext = MadeAndGone::Nothing;
        s_asTheDestroyerGoes = {};
    });
    Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Ended");
    bool closed = false;
    s_asTheDestroyerGoes = [&closed, document] { closed = Kr::DocumentMgr::get().closeDocument(document); };
    s_destroyNext = MadeAndGone::AssetSession;
    document->createAsset(L"Design", "TalvexAssetType");
    ASSERT_TRUE(closed) << "the road was reached";
    std::vector<Kv::AssetSession*> sessions;
    Kv::SessionMgr::assetSessions(sessions);
    EXPECT_TRUE(sessions.empty()) << "a session of what went was entered";
    EXPECT_TRUE(primary()->sessions().empty());
}

// A listener of a new session's begin that destroys the session: the registry enters nothing that
// went, tells nobody that a document session was made, and the document closes without it.
TEST_F(SessionTest, ASessionThatAListenerOfItsBeginDestroysIsNotEntered)
{
    struct Destroyer final : Kv::SessionEventSite {
        bool asset = false;
        bool document = false;
        Destroyer() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Destroyer() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override
        {
            if (std::exchange(asset, false))
                event->assetSession()->destroy();
        }
        void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override
        {
            if (std::exchange(document, false))
                event->documentSession()->destroy();
        }
    } destroyer;
    int created = 0;
    const auto& createdNotice = primary()->documentSessionCreatedNotification();
    createdNotice->subscribe(&created, [&created](Kv::DocumentSession*) { ++created; });

    for (const bool ofDocument : {false, true}) {
        SCOPED_TRACE(ofDocument ? "document session" : "asset session");
        created = 0;
        (ofDocument ? destroyer.document : destroyer.asset) = true;
        Kr::Document* document = open(L"Begun");
        ASSERT_FALSE(destroyer.asset || destroyer.document) << "the listener was told";
        EXPECT_EQ(Kv::SessionMgr::documentSession(document) == nullptr, ofDocument);
        EXPECT_EQ(created, ofDocument ? 0 : 1);
        EXPECT_EQ(sessionOf(document) == nullptr, !ofDocument);
        for (Kv::AssetSession* shown : primary()->sessions())
            EXPECT_TRUE(Kv::SessionMgr::assetSessionExists(shown));
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
    }
    createdNotice->unsubscribe(&created);
}

// A listener told that a document session was made, or the document's autorun script, closes the
// document, and opens another there that goes as its session begins: neither leaves a session, and
// the sessions left are whole.
TEST_F(SessionTest, ADocumentClosedAsItsCreationIsAnnouncedLeavesNoSession)
{
    auto& documents = Kr::DocumentMgr::get();
    // Closes the document being announced, and opens one that a listener of its begin closes.
    struct Closer final : Kv::SessionEventSite {
        Kr::Document* announced = nullptr;
        bool closeNextBegun = false;
        Closer() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Closer() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override
        {
            if (std::exchange(closeNextBegun, false))
                Kr::DocumentMgr::get().closeDocument(event->documentSession()->document());
        }
        void close()
        {
            auto& documents = Kr::DocumentMgr::get();
            EXPECT_TRUE(documents.closeDocument(std::exchange(announced, nullptr)));
            closeNextBegun = true;
            EXPECT_EQ(documents.createDocument(L"ClosedAsBegun"), nullptr);
        }
    } closer;
    enum class By { Notice, Script };
    By closing = By::Notice;
    const auto& createdNotice = primary()->documentSessionCreatedNotification();
    createdNotice->subscribe(&closer, [&](Kv::DocumentSession* made) {
        closer.announced = made->document();
        if (closing == By::Notice)
            closer.close();
    });
    const int script = Kr::PythonAutorunScripts::get().add([&](Kr::PythonAutorunScripts::Trigger trigger, Kr::Status&) {
        if (trigger == Kr::PythonAutorunScripts::Trigger::DocumentCreated && closing == By::Script && closer.announced)
            closer.close();
    });
    int closedNotices = 0;
    const auto& closedNotice = primary()->documentSessionClosedNotification();
    closedNotice->subscribe(&closedNotices, [&closedNotices](Kv::DocumentSession*) { ++closedNotices; });

    for (const By by : {By::Notice, By::Script}) {
        SCOPED_TRACE(by == By::Notice ? "the notice" : "the autorun script");
        closing = by;
        closedNotices = 0;
        EXPECT_EQ(documents.createDocument(L"Announced"), nullptr) << "the document was not closed";
        EXPECT_EQ(closedNotices, 1);
        std::vector<Kv::DocumentSession*> sessions;
        Kv::SessionMgr::documentSessions(sessions);
        EXPECT_TRUE(sessions.empty()) << "a session of what went was kept";
    }
    closing = By::Notice;
    createdNotice->unsubscribe(&closer);
    closedNotice->unsubscribe(&closedNotices);
    Kr::PythonAutorunScripts::get().remove(script);
}

// A document session that its window announced as made goes at a client's hands, at a listener's of
// that announcement, or with its document, where a listener of its end or of its closed notice destroys
// it: the window announces it closed once, after its end, so that a client that lists the document
// sessions by these notices keeps none that went.
TEST_F(SessionTest, ADocumentSessionThatGoesIsAnnouncedClosedOnceByTheWindowThatAnnouncedItMade)
{
    enum class Goes { ByAClient, InItsCreatedNotice, DestroyedAsItEnds, DestroyedAsItIsAnnouncedClosed };
    struct Ends final : Kv::SessionEventSite {
        std::function<void(Kv::DocumentSession*)> onEnd;
        std::vector<std::string>* told = nullptr;
        Ends() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Ends() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionEndForDocument(Kv::DocumentSessionEvent* event) override
        {
            told->push_back("end");
            if (onEnd)
                std::exchange(onEnd, {})(event->documentSession());
        }
    } ends;
    std::vector<std::string> told;
    ends.told = &told;
    std::function<void(Kv::DocumentSession*)> onCreated;
    std::function<void(Kv::DocumentSession*)> onClosed;
    const auto& createdNotice = primary()->documentSessionCreatedNotification();
    const auto& closedNotice = primary()->documentSessionClosedNotification();
    createdNotice->subscribe(&told, [&](Kv::DocumentSession* session) {
        told.push_back("created");
        if (onCreated)
            std::exchange(onCreated, {})(session);
    });
    closedNotice->subscribe(&told, [&](Kv::DocumentSession* session) {
        told.push_back("closed");
        if (onClosed)
            std::exchange(onClosed, {})(session);
    });
    const auto destroy = [](Kv::DocumentSession* session) { session->destroy(); };
    for (const Goes goes :
         {Goes::ByAClient, Goes::InItsCreatedNotice, Goes::DestroyedAsItEnds, Goes::DestroyedAsItIsAnnouncedClosed}) {
        SCOPED_TRACE("goes " + std::to_string(static_cast<int>(goes)));
        told.clear();
        if (goes == Goes::InItsCreatedNotice)
            onCreated = destroy;
        Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Listed");
        ASSERT_NE(document, nullptr);
        if (goes == Goes::ByAClient) {
            ASSERT_NE(Kv::SessionMgr::documentSession(document), nullptr);
            Kv::SessionMgr::documentSession(document)->destroy();
        }
        ends.onEnd = goes == Goes::DestroyedAsItEnds ? destroy : std::function<void(Kv::DocumentSession*)>{};
        onClosed = goes == Goes::DestroyedAsItIsAnnouncedClosed ? destroy : std::function<void(Kv::DocumentSession*)>{};
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        EXPECT_EQ(told, (std::vector<std::string>{"created", "end", "closed"}));
        ends.onEnd = {};
        onCreated = {};
        onClosed = {};
    }
    createdNotice->unsubscribe(&told);
    closedNotice->unsubscribe(&told);
}

// A companion told that a new session's command or selection manager was made destroys the
// session, which is still being made: the session is freed once its maker is done, the asset stays
// without one, and nothing more is made for it or told of it. Companions are told in the order the
// session makes what they are of: its command manager, its selection manager, the session.
TEST_F(SessionTest, ASessionDestroyedAsOneOfItsManagersIsMadeIsLeftOut)
{
    std::vector<std::string> told;
    std::string gone;
    const auto tell = [&told, &gone](const std::string& what, Kv::AssetSession* owner) {
        told.push_back(what);
        if (what == gone && owner)
            owner->destroy();
    };
    std::function<void(Kv::CommandMgr*)>& commandsMade = tellMadeForThisTest<Kv::CommandMgr>();
    std::function<void(Kv::SelectionMgr*)>& selectionsMade = tellMadeForThisTest<Kv::SelectionMgr>();
    std::function<void(Kv::AssetSession*)>& sessionMade = tellMadeForThisTest<Kv::AssetSession>();

    const std::vector<std::pair<std::string, std::vector<std::string>>> rows{
        {"", {"commands", "selections", "session"}},
        {"commands", {"commands"}},
        {"selections", {"commands", "selections"}},
    };
    for (const auto& [destroyedBy, expected] : rows) {
        SCOPED_TRACE(destroyedBy);
        told.clear();
        gone = destroyedBy;
        commandsMade = [&tell](Kv::CommandMgr* made) { tell("commands", made->assetSession()); };
        selectionsMade = [&tell](Kv::SelectionMgr* made) { tell("selections", made->assetSession()); };
        sessionMade = [&tell](Kv::AssetSession* made) { tell("session", made); };
        Kr::Document* document = open(L"Made");
        EXPECT_EQ(told, expected);
        ASSERT_NE(Kv::SessionMgr::documentSession(document), nullptr);
        Kv::AssetSession* session = sessionOf(document);
        EXPECT_EQ(session == nullptr, !destroyedBy.empty());
        std::vector<Kv::AssetSession*> sessions;
        Kv::SessionMgr::assetSessions(sessions);
        for (Kv::AssetSession* left : sessions)
            EXPECT_FALSE(left->destroyed());
        for (Kv::AssetSession* shown : primary()->sessions())
            EXPECT_TRUE(Kv::SessionMgr::assetSessionExists(shown));
        if (session) {
            EXPECT_NE(session->commandManager(), nullptr);
            EXPECT_NE(session->selectionManager(), nullptr);
            activate(document);
            EXPECT_EQ(primary()->activeAssetSession(), session);
        }
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        commandsMade = {};
        selectionsMade = {};
        sessionMade = {};
    }
}

// A session that anyone but the registry destroys once the registry has entered it (a listener of
// its later notices, or a client outside any call) leaves the registry and every window as it
// goes: nothing freed is found, shown or closed, and its document closes without it.
TEST_F(SessionTest, AnEnteredSessionThatAnyoneButTheRegistryDestroysLeavesIt)
{
    enum class Gone { AssetByAClient, AssetByItsActivation, DocumentByAClient, DocumentByItsCreatedNotice };
    struct Activation final : Kv::SessionEventSite {
        bool destroys = false;
        Activation() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Activation() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionActivateForAsset(Kv::AssetSessionEvent* event) override
        {
            if (std::exchange(destroys, false))
                event->assetSession()->destroy();
        }
    } activation;
    bool destroyCreated = false;
    const auto& createdNotice = primary()->documentSessionCreatedNotification();
    createdNotice->subscribe(&destroyCreated, [&destroyCreated](Kv::DocumentSession* made) {
        if (std::exchange(destroyCreated, false))
            made->destroy();
    });

    for (const Gone gone : {Gone::AssetByAClient, Gone::AssetByItsActivation, Gone::DocumentByAClient,
                            Gone::DocumentByItsCreatedNotice}) {
        SCOPED_TRACE(static_cast<int>(gone));
        const bool ofAsset = gone == Gone::AssetByAClient || gone == Gone::AssetByItsActivation;
        destroyCreated = gone == Gone::DocumentByItsCreatedNotice;
        Kr::Document* document = open(L"Entered");
        ASSERT_FALSE(destroyCreated) << "the listener was told";
        const Kr::Asset* asset = document->assets().front().get();
        Kv::AssetSession* session = sessionOf(document);
        ASSERT_NE(session, nullptr);
        switch (gone) {
        case Gone::AssetByAClient:
            activate(document);
            session->destroy();
            break;
        case Gone::AssetByItsActivation:
            activation.destroys = true;
            primary()->currentAssetSession(session);
            primary()->activate();
            ASSERT_FALSE(activation.destroys) << "the listener was told";
            break;
        case Gone::DocumentByAClient: Kv::SessionMgr::documentSession(document)->destroy(); break;
        case Gone::DocumentByItsCreatedNotice: break;
        }
        EXPECT_EQ(Kv::SessionMgr::assetSession(asset) == nullptr, ofAsset);
        EXPECT_EQ(Kv::SessionMgr::documentSession(document) == nullptr, !ofAsset);
        std::vector<Kv::AssetSession*> entered;
        Kv::SessionMgr::assetSessions(entered);
        EXPECT_EQ(entered.size(), ofAsset ? 0U : 1U);
        EXPECT_EQ(primary()->sessions().size(), ofAsset ? 0U : 1U);
        if (ofAsset)
            EXPECT_EQ(primary()->currentAssetSession(), nullptr);
        else
            EXPECT_EQ(session->documentSession(), nullptr);
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        EXPECT_TRUE(primary()->sessions().empty());
    }
    createdNotice->unsubscribe(&destroyCreated);
}

// A document arrives new or half-opened from a file: each way has its own notice to the active
// window and its own autorun trigger, and a half-opened document without a user interface has its
// session in the primary window, though the active window hears of it. A half-opened arrival of no
// document is ignored.
TEST_F(SessionTest, ACreatedAndAHalfOpenedDocumentEachHaveTheirOwnNoticeScriptAndWindow)
{
    using Trigger = Kr::PythonAutorunScripts::Trigger;
    Kv::SessionMgr::setActiveSessionMgrIndex(1);
    KvTest::restoreAfterThisTest([] { Kv::SessionMgr::setActiveSessionMgrIndex(0); });
    Kv::SessionMgr* active = Kv::SessionMgr::get(1, true);
    std::vector<std::string> heard;
    active->documentSessionCreatedNotification()->subscribe(
        &heard, [&heard](Kv::DocumentSession*) { heard.push_back("created"); });
    active->documentSessionOpenedNotification()->subscribe(
        &heard, [&heard](Kv::DocumentSession*) { heard.push_back("opened"); });
    std::vector<Trigger> triggers;
    const int script =
        Kr::PythonAutorunScripts::get().add([&triggers](Trigger trigger, Kr::Status&) { triggers.push_back(trigger); });

    enum class Arrival { Created, HalfOpened, HalfOpenedWithoutUI, HalfOpenedOfNothing };
    for (const Arrival arrival :
         {Arrival::Created, Arrival::HalfOpened, Arrival::HalfOpenedWithoutUI, Arrival::HalfOpenedOfNothing}) {
        SCOPED_TRACE(static_cast<int>(arrival));
        Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Arrived");
        if (arrival != Arrival::Created) {
            // Half-opened again, once its first session has gone.
            Kv::SessionMgr::documentSession(document)->destroy();
            ASSERT_EQ(Kv::SessionMgr::documentSession(document), nullptr);
            document->isNoUI(arrival == Arrival::HalfOpenedWithoutUI);
            heard.clear();
            triggers.clear();
            Kr::DocumentEvent event(arrival == Arrival::HalfOpenedOfNothing ? nullptr : document);
            Kr::DocumentEventSource::get().fireDocumentHalfOpened(&event);
        }
        Kv::DocumentSession* session = Kv::SessionMgr::documentSession(document);
        if (arrival == Arrival::HalfOpenedOfNothing) {
            EXPECT_EQ(session, nullptr);
            EXPECT_TRUE(heard.empty());
            EXPECT_TRUE(triggers.empty());
        } else {
            const bool created = arrival == Arrival::Created;
            ASSERT_NE(session, nullptr);
            EXPECT_TRUE(session->isBegun());
            EXPECT_EQ(session->workspaceIndex(), arrival == Arrival::HalfOpenedWithoutUI ? 0 : 1);
            EXPECT_EQ(heard, std::vector<std::string>{created ? "created" : "opened"});
            EXPECT_EQ(triggers, std::vector<Trigger>{created ? Trigger::DocumentCreated : Trigger::DocumentOpened});
        }
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        heard.clear();
        triggers.clear();
    }
    Kr::PythonAutorunScripts::get().remove(script);
    active->documentSessionCreatedNotification()->unsubscribe(&heard);
    active->documentSessionOpenedNotification()->unsubscribe(&heard);
}

namespace {

/// A client's own session, made as a session's `make` plainly is: constructed, then told it was
/// made. Notes in FREED that it was freed.
template <class Base>
class PlainlyMadeSession final : public Base {
public:
    template <class Of>
    static PlainlyMadeSession* make(Of* of, bool& freed)
    {
        auto* session = new PlainlyMadeSession(of, freed);
        return session->postCreation() ? session : nullptr;
    }
    ~PlainlyMadeSession() override { m_freed = true; }

private:
    template <class Of>
    PlainlyMadeSession(Of* of, bool& freed)
        : Base(of, 0)
        , m_freed(freed)
    {
    }

    bool& m_freed;
};

} // namespace

// A session that a client derives and makes plainly, by its constructor and `postCreation`, is
// freed by its `destroy`, and freed too by a companion that destroys it as it is told it was made.
TEST_F(SessionTest, ASessionMadeByItsConstructorAndPostCreationIsFreedByItsDestroy)
{
    addDestroyingSide<Kv::DocumentSession, MadeAndGone::DocumentSession>();
    addDestroyingSide<Kv::AssetSession, MadeAndGone::AssetSession>();
    KvTest::restoreAfterThisTest([] { s_destroyNext = MadeAndGone::Nothing; });
    Kr::Document* document = open(L"Plain");
    Kr::Asset* asset = document->assets().front().get();

    for (const bool byCompanion : {false, true})
        for (const bool ofAsset : {false, true}) {
            SCOPED_TRACE(std::string(ofAsset ? "asset session" : "document session")
                         + (byCompanion ? ", destroyed by a companion" : ", destroyed by its maker"));
            if (byCompanion)
                s_destroyNext = ofAsset ? MadeAndGone::AssetSession : MadeAndGone::DocumentSession;
            bool freed = false;
            Kv::Session* made = ofAsset
                                  ? static_cast<Kv::Session*>(PlainlyMadeSession<Kv::AssetSession>::make(asset, freed))
                                  : PlainlyMadeSession<Kv::DocumentSession>::make(document, freed);
            EXPECT_EQ(made == nullptr, byCompanion);
            EXPECT_EQ(s_destroyNext, MadeAndGone::Nothing);
            if (made) {
                EXPECT_FALSE(freed);
                made->destroy();
            }
            EXPECT_TRUE(freed);
        }
    EXPECT_NE(sessionOf(document), nullptr) << "the registry's own session stays";
    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
}

namespace {

/// Counts the objects of its class made and freed while it is added: the object holds its companion
/// until it is freed.
template <class X>
class CountingSide final : public Kv::ScCompanion<X> {
public:
    explicit CountingSide(X* made)
        : Kv::ScCompanion<X>(made)
    {
        ++s_made;
    }
    ~CountingSide() override { ++s_gone; }
    static inline int s_made = 0;
    static inline int s_gone = 0;
};

template <class X>
void countForThisTest()
{
    KvTest::addCompanionCreatorForThisTest<X>([](X* made) { return Kv::createCompanionOnce<CountingSide<X>>(made); });
    KvTest::restoreAfterThisTest([] { CountingSide<X>::s_made = CountingSide<X>::s_gone = 0; });
}

} // namespace

// A companion told that a new session, or its command or selection manager, was made throws, having
// destroyed the session first or not: the throw comes out of the asset's making, the asset has no
// session, and each manager made for the session goes with it (nothing is left to hear events).
TEST_F(SessionTest, ACompanionThatThrowsAsASessionIsMadeLeavesNothingOfIt)
{
    countForThisTest<Kv::CommandMgr>();
    countForThisTest<Kv::SelectionMgr>();
    std::function<void(Kv::CommandMgr*)>& commandsMade = tellMadeForThisTest<Kv::CommandMgr>();
    std::function<void(Kv::SelectionMgr*)>& selectionsMade = tellMadeForThisTest<Kv::SelectionMgr>();
    std::function<void(Kv::AssetSession*)>& sessionMade = tellMadeForThisTest<Kv::AssetSession>();
    Kv::AssetSession* other = activate(open(L"Other"));

    enum class Of { Commands, Selections, Session };
    for (const Of of : {Of::Commands, Of::Selections, Of::Session})
        for (const bool destroysFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(of))
                         + (destroysFirst ? ", destroying the session first" : ""));
            const auto fails = [destroysFirst](Kv::AssetSession* session) {
                if (destroysFirst)
                    session->destroy();
                throw std::runtime_error("the companion failed as it was told");
            };
            if (of == Of::Commands)
                commandsMade = [fails](Kv::CommandMgr* made) { fails(made->assetSession()); };
            else if (of == Of::Selections)
                selectionsMade = [fails](Kv::SelectionMgr* made) { fails(made->assetSession()); };
            else
                sessionMade = fails;
            Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Failed");
            EXPECT_THROW(addDesign(document, L"Design"), std::runtime_error);
            EXPECT_FALSE(commandsMade || selectionsMade || sessionMade) << "the companion was told";
            commandsMade = {};
            selectionsMade = {};
            sessionMade = {};
            ASSERT_EQ(document->assets().size(), 1U);
            EXPECT_EQ(Kv::SessionMgr::assetSession(document->assets().front().get()), nullptr);
            EXPECT_EQ(primary()->sessions(), std::vector<Kv::AssetSession*>{other});
            EXPECT_EQ(CountingSide<Kv::CommandMgr>::s_made, CountingSide<Kv::CommandMgr>::s_gone + 1);
            EXPECT_EQ(CountingSide<Kv::SelectionMgr>::s_made, CountingSide<Kv::SelectionMgr>::s_gone + 1);
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
            // The sessions of the window hear of another one's activation: none is left over to.
            Kr::Document* next = open(L"Next");
            ASSERT_TRUE(primary()->currentAssetSession(sessionOf(next)));
            ASSERT_TRUE(primary()->currentAssetSession(other));
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(next));
        }
    EXPECT_EQ(CountingSide<Kv::CommandMgr>::s_made, 1 + 6 * 2);
    EXPECT_EQ(CountingSide<Kv::SelectionMgr>::s_made, 1 + 2 * 1 + 4 * 2);
}

// A companion told that the window a new asset session is shown in was made destroys that session:
// the window shows nothing freed, and the document closes without it.
TEST_F(SessionTest, ASessionThatANewWindowsCompanionDestroysIsNotShownThere)
{
    constexpr int newWindow = 3;
    Kv::SessionMgr::setActiveSessionMgrIndex(newWindow);
    KvTest::restoreAfterThisTest([] {
        Kv::SessionMgr::setActiveSessionMgrIndex(0);
        delete Kv::SessionMgr::get(newWindow, false);
    });
    ASSERT_EQ(Kv::SessionMgr::get(newWindow, false), nullptr);
    std::function<void(Kv::SessionMgr*)>& windowMade = tellMadeForThisTest<Kv::SessionMgr>();
    windowMade = [](Kv::SessionMgr*) {
        std::vector<Kv::AssetSession*> entered;
        Kv::SessionMgr::assetSessions(entered);
        ASSERT_EQ(entered.size(), 1U);
        entered.front()->destroy();
    };

    Kr::Document* document = open(L"Shown");
    EXPECT_FALSE(windowMade) << "the companion was told";
    EXPECT_EQ(sessionOf(document), nullptr);
    Kv::SessionMgr* window = Kv::SessionMgr::get(newWindow, false);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->sessions().empty());
    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
    EXPECT_TRUE(window->sessions().empty());
}

// An active asset session that a client destroys is never deactivated: the text commands' context
// names its document, asset and segment no more, before and after they close.
TEST_F(SessionTest, AnActiveSessionDestroyedByAClientNamesNothingInTheTextContext)
{
    auto& context = Kr::TextCommandsContext::get();
    Kr::Document* document = open(L"Named");
    Kv::AssetSession* session = activate(document);
    ASSERT_EQ(context.current<Kr::Asset>("asset", 0), document->assets().front().get());
    session->destroy();
    EXPECT_EQ(context.currentObject(Kr::UniqueString::find("asset"), 0), nullptr) << "named while its session is gone";
    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
    EXPECT_EQ(context.currentObject(Kr::UniqueString::find("asset"), 0), nullptr) << "names a closed asset";
    EXPECT_EQ(context.currentObject(Kr::UniqueString::find("document"), 0), nullptr) << "names a closed document";
}

namespace {

/// The objects of the class counted that are made and not freed yet.
template <class X>
int live()
{
    return CountingSide<X>::s_made - CountingSide<X>::s_gone;
}

} // namespace

// A listener throws out of a new session's begin, or out of the end of one whose document a
// listener of its begin closed: the throw comes out of the making, no lookup finds the session,
// and it is freed with its command manager, so that nothing of it goes on hearing events.
TEST_F(SessionTest, AListenerThatThrowsOutOfANewSessionsBeginLeavesNothingOfIt)
{
    countForThisTest<Kv::AssetSession>();
    countForThisTest<Kv::DocumentSession>();
    countForThisTest<Kv::CommandMgr>();
    enum class Throws { Nothing, OutOfAnAssetsBegin, OutOfADocumentsBegin, OutOfTheEndOfADocumentClosedAsItBegins };
    struct Thrower final : Kv::SessionEventSite {
        Throws armed = Throws::Nothing;
        Thrower() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Thrower() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void throwIf(Throws when)
        {
            if (armed != when)
                return;
            armed = Throws::Nothing;
            throw std::runtime_error("the listener failed");
        }
        void sessionBeginForAsset(Kv::AssetSessionEvent*) override { throwIf(Throws::OutOfAnAssetsBegin); }
        void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override
        {
            throwIf(Throws::OutOfADocumentsBegin);
            if (armed == Throws::OutOfTheEndOfADocumentClosedAsItBegins)
                Kr::DocumentMgr::get().closeDocument(event->documentSession()->document());
        }
        void sessionEndForDocument(Kv::DocumentSessionEvent*) override
        {
            throwIf(Throws::OutOfTheEndOfADocumentClosedAsItBegins);
        }
    } thrower;

    for (const Throws throws :
         {Throws::OutOfAnAssetsBegin, Throws::OutOfADocumentsBegin, Throws::OutOfTheEndOfADocumentClosedAsItBegins}) {
        SCOPED_TRACE(static_cast<int>(throws));
        // Each row on its own: a leak in one does not make the later ones fail.
        const int assetSessions = live<Kv::AssetSession>();
        const int documentSessions = live<Kv::DocumentSession>();
        const int commandManagers = live<Kv::CommandMgr>();
        thrower.armed = throws;
        if (throws == Throws::OutOfAnAssetsBegin) {
            Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Thrown");
            EXPECT_THROW(addDesign(document, L"Design"), std::runtime_error);
            ASSERT_EQ(document->assets().size(), 1U);
            EXPECT_EQ(Kv::SessionMgr::assetSession(document->assets().front().get()), nullptr);
            EXPECT_TRUE(primary()->sessions().empty());
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        } else {
            EXPECT_THROW(Kr::DocumentMgr::get().createDocument(L"Thrown"), std::runtime_error);
        }
        EXPECT_EQ(thrower.armed, Throws::Nothing) << "the listener was told";
        std::vector<Kv::DocumentSession*> documents;
        Kv::SessionMgr::documentSessions(documents);
        EXPECT_TRUE(documents.empty());
        EXPECT_EQ(live<Kv::AssetSession>(), assetSessions);
        EXPECT_EQ(live<Kv::DocumentSession>(), documentSessions);
        EXPECT_EQ(live<Kv::CommandMgr>(), commandManagers);
    }
    EXPECT_EQ(CountingSide<Kv::AssetSession>::s_made, 1);
    EXPECT_EQ(CountingSide<Kv::DocumentSession>::s_made, 3);
}

// An active asset session that goes without being deactivated names nothing in the text commands'
// context of any window once its document has closed: closed or destroyed by a listener of its own
// activation, before it is active, or moved to another window after its objects were named in the
// one it left; and the close of a document whose session a client destroyed clears what its active
// design named.
TEST_F(SessionTest, AnActiveSessionThatGoesUnleftNamesNothingInTheTextContextOfAnyWindow)
{
    auto& context = Kr::TextCommandsContext::get();
    const auto named = [&context](int window) {
        for (const char* key : {"document", "asset", "segment"})
            if (context.currentObject(Kr::UniqueString::find(key), window))
                return true;
        return false;
    };
    struct Activation final : Kv::SessionEventSite {
        std::function<void(Kv::AssetSession*)> then;
        Activation() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Activation() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionActivateForAsset(Kv::AssetSessionEvent* event) override
        {
            if (auto act = std::exchange(then, {}))
                act(event->assetSession());
        }
    } activation;

    enum class Goes {
        ClosedByItsActivation,
        DestroyedByItsActivation,
        MovedToAnotherWindow,
        ItsDocumentSessionDestroyed
    };
    for (const Goes goes : {Goes::ClosedByItsActivation, Goes::DestroyedByItsActivation, Goes::MovedToAnotherWindow,
                            Goes::ItsDocumentSessionDestroyed}) {
        SCOPED_TRACE(static_cast<int>(goes));
        Kr::Document* document = open(L"Named");
        Kv::AssetSession* session = sessionOf(document);
        if (goes == Goes::ClosedByItsActivation)
            activation.then = [document](Kv::AssetSession*) { Kr::DocumentMgr::get().closeDocument(document); };
        else if (goes == Goes::DestroyedByItsActivation)
            activation.then = [](Kv::AssetSession* activated) { activated->destroy(); };
        primary()->currentAssetSession(session);
        primary()->activate();
        EXPECT_FALSE(activation.then) << "the listener was told";
        if (goes == Goes::DestroyedByItsActivation) {
            EXPECT_FALSE(named(0)) << "named while its session is gone";
        }
        if (goes == Goes::MovedToAnotherWindow) {
            ASSERT_TRUE(named(0));
            session->switchWindow(0, 1);
            primary()->removeAssetSession(session);
        }
        if (goes == Goes::ItsDocumentSessionDestroyed) {
            ASSERT_TRUE(named(0));
            Kv::SessionMgr::documentSession(document)->destroy();
        }
        if (goes != Goes::ClosedByItsActivation) {
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        }
        EXPECT_FALSE(named(0)) << "names what closed";
        EXPECT_FALSE(named(1)) << "names what closed";
    }
}

namespace {

/// A client's session that its maker gives up on before telling anyone that it was made: the maker
/// destroys it, and still post-creates it, as the protocol asks.
template <class Base>
class DroppedSession final : public Base {
public:
    template <class Of>
    static bool makeAndDrop(Of* of, bool& freed)
    {
        auto* session = new DroppedSession(of, freed);
        session->destroy();
        const bool kept = !freed;
        return !session->postCreation() && kept;
    }
    ~DroppedSession() override { m_freed = true; }

private:
    template <class Of>
    DroppedSession(Of* of, bool& freed)
        : Base(of, 0)
        , m_freed(freed)
    {
    }

    bool& m_freed;
};

} // namespace

// A session that its maker destroys before its postCreation is kept by its constructor until that
// runs, which answers false and frees it, with nobody told that it was made.
TEST_F(SessionTest, ASessionItsMakerDestroysBeforeItsPostCreationIsFreedThere)
{
    std::function<void(Kv::AssetSession*)>& assetSessionMade = tellMadeForThisTest<Kv::AssetSession>();
    std::function<void(Kv::DocumentSession*)>& documentSessionMade = tellMadeForThisTest<Kv::DocumentSession>();
    Kr::Document* document = open(L"Dropped");
    bool told = false;
    assetSessionMade = [&told](Kv::AssetSession*) { told = true; };
    documentSessionMade = [&told](Kv::DocumentSession*) { told = true; };

    for (const bool ofAsset : {false, true}) {
        SCOPED_TRACE(ofAsset ? "asset session" : "document session");
        bool freed = false;
        EXPECT_TRUE(ofAsset ? DroppedSession<Kv::AssetSession>::makeAndDrop(document->assets().front().get(), freed)
                            : DroppedSession<Kv::DocumentSession>::makeAndDrop(document, freed))
            << "freed before its postCreation, or answered made";
        EXPECT_TRUE(freed);
        EXPECT_FALSE(told);
    }
    EXPECT_NE(sessionOf(document), nullptr) << "the registry's own session stays";
    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
}

// A listener throws out of a new session's begin from either end of the list of its listeners, out
// of the begun flag's notice, or out of the window's "document created" notice, having destroyed the
// session or closed its document first, or not: the throw comes out of the making, and nothing of a
// session that no lookup finds is left; a listener told of the begin is told that it goes.
TEST_F(SessionTest, AListenerThatThrowsAnywhereInANewSessionsBeginLeavesNothingUnfound)
{
    countForThisTest<Kv::AssetSession>();
    countForThisTest<Kv::DocumentSession>();
    countForThisTest<Kv::CommandMgr>();
    std::function<void(Kv::AssetSession*)>& assetSessionMade = tellMadeForThisTest<Kv::AssetSession>();
    std::function<void(Kv::DocumentSession*)>& documentSessionMade = tellMadeForThisTest<Kv::DocumentSession>();
    enum class Where { FirstListener, LastListener, BegunNotice, DocumentCreatedNotice };
    enum class Also { Nothing, DestroysTheSession, ClosesTheDocument };
    struct Case {
        bool ofAsset;
        Where where;
        Also also;
    };
    Kr::Document* current = nullptr;
    std::function<void(Kv::Session*)> act;
    const auto fail = [&act](Kv::Session* session) {
        if (auto acts = std::exchange(act, {})) {
            acts(session);
            throw std::runtime_error("the listener failed");
        }
    };
    struct Thrower final : Kv::SessionEventSite {
        const std::function<void(Kv::Session*)>& fail;
        /// For the begin of an asset session, or of a document session.
        std::optional<bool> armedForAsset;
        Thrower(int order, const std::function<void(Kv::Session*)>& fails)
            : fail(fails)
        {
            eventOrder(order);
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~Thrower() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override
        {
            if (armedForAsset == true)
                fail(event->session());
        }
        void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override
        {
            if (armedForAsset == false)
                fail(event->session());
        }
    };
    const std::function<void(Kv::Session*)> failing = fail;
    Thrower first(-100, failing);
    Thrower last(100, failing);
    // Told of each begin: it follows the session until it is told that it ends or goes.
    struct Follower final : Kv::SessionEventSite {
        std::vector<Kv::Session*> followed;
        Follower() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Follower() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void follow(Kv::Session* session)
        {
            followed.push_back(session);
            session->destroyingNotification()->subscribe(this, [this, session] { std::erase(followed, session); });
        }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override { follow(event->session()); }
        void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override { follow(event->session()); }
        void sessionEndForAsset(Kv::AssetSessionEvent* event) override { std::erase(followed, event->session()); }
        void sessionEndForDocument(Kv::DocumentSessionEvent* event) override { std::erase(followed, event->session()); }
    } follower;
    auto* window = primary();
    bool createdNoticeArmed = false;
    window->documentSessionCreatedNotification()->subscribe(&follower, [&](Kv::DocumentSession* session) {
        if (createdNoticeArmed)
            fail(session);
    });
    KvTest::restoreAfterThisTest(
        [window, &follower] { window->documentSessionCreatedNotification()->unsubscribe(&follower); });

    std::vector<Case> cases;
    for (const bool ofAsset : {true, false})
        for (const Where where :
             {Where::FirstListener, Where::LastListener, Where::BegunNotice, Where::DocumentCreatedNotice})
            for (const Also also : {Also::Nothing, Also::DestroysTheSession, Also::ClosesTheDocument})
                if (!ofAsset || where != Where::DocumentCreatedNotice)
                    cases.push_back({ofAsset, where, also});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ofAsset ? "asset" : "document") + ", where "
                     + std::to_string(static_cast<int>(c.where)) + ", also "
                     + std::to_string(static_cast<int>(c.also)));
        const int assetSessions = live<Kv::AssetSession>();
        const int documentSessions = live<Kv::DocumentSession>();
        const int commandManagers = live<Kv::CommandMgr>();
        act = [&current, also = c.also](Kv::Session* session) {
            if (also == Also::DestroysTheSession)
                session->destroy();
            else if (also == Also::ClosesTheDocument)
                Kr::DocumentMgr::get().closeDocument(current);
        };
        if (c.where == Where::FirstListener)
            first.armedForAsset = c.ofAsset;
        if (c.where == Where::LastListener)
            last.armedForAsset = c.ofAsset;
        createdNoticeArmed = c.where == Where::DocumentCreatedNotice;
        if (c.where == Where::BegunNotice) {
            const auto arm = [&fail](Kv::Session* made) {
                made->begunNotification()->subscribe(made, [&fail, made](bool begun) {
                    if (begun)
                        fail(made);
                });
            };
            if (c.ofAsset)
                assetSessionMade = arm;
            else
                documentSessionMade = arm;
        }
        if (!c.ofAsset && c.also == Also::ClosesTheDocument) {
            // The document is not current before its making returns: the listener closes the one
            // that its session is of.
            act = [](Kv::Session* session) {
                Kr::DocumentMgr::get().closeDocument(static_cast<Kv::DocumentSession*>(session)->document());
            };
        }
        if (c.ofAsset) {
            current = Kr::DocumentMgr::get().createDocument(L"Thrown");
            EXPECT_THROW(addDesign(current, L"Design"), std::runtime_error);
            if (Kr::DocumentMgr::get().isValid(current)) {
                ASSERT_EQ(current->assets().size(), 1U);
                EXPECT_EQ(Kv::SessionMgr::assetSession(current->assets().front().get()), nullptr);
            }
            EXPECT_TRUE(primary()->sessions().empty());
        } else {
            EXPECT_THROW(current = Kr::DocumentMgr::get().createDocument(L"Thrown"), std::runtime_error);
        }
        EXPECT_FALSE(act) << "the listener was told";
        act = {};
        first.armedForAsset.reset();
        last.armedForAsset.reset();
        createdNoticeArmed = false;
        assetSessionMade = {};
        documentSessionMade = {};
        // What the registry keeps closes with its document.
        for (auto& documents = Kr::DocumentMgr::get(); documents.documents() > 0;)
            ASSERT_TRUE(documents.closeDocument(documents.document(0)));
        // A document session tells nobody that it goes: one that a listener destroyed is gone untold.
        if (c.ofAsset || c.also != Also::DestroysTheSession) {
            EXPECT_TRUE(follower.followed.empty()) << "a session told begun goes untold";
        }
        follower.followed.clear();
        EXPECT_EQ(live<Kv::AssetSession>(), assetSessions);
        EXPECT_EQ(live<Kv::DocumentSession>(), documentSessions);
        EXPECT_EQ(live<Kv::CommandMgr>(), commandManagers);
    }
}

// A listener throws out of the end of a session as its document closes: the throw comes out of the
// close, the end is told once, and the session goes with its document all the same, out of every
// lookup and window, with its command manager, so that no lookup reads the document that went.
TEST_F(SessionTest, AListenerThatThrowsOutOfASessionsEndAsItsDocumentClosesLeavesNothingOfIt)
{
    countForThisTest<Kv::AssetSession>();
    countForThisTest<Kv::DocumentSession>();
    countForThisTest<Kv::CommandMgr>();
    struct Thrower final : Kv::SessionEventSite {
        bool ofAsset = false;
        bool armed = false;
        Thrower() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Thrower() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        int ends = 0;
        void throwIf(bool asset)
        {
            if (ofAsset == asset)
                ++ends;
            if (armed && ofAsset == asset) {
                armed = false;
                throw std::runtime_error("the listener failed");
            }
        }
        void sessionEndForAsset(Kv::AssetSessionEvent*) override { throwIf(true); }
        void sessionEndForDocument(Kv::DocumentSessionEvent*) override { throwIf(false); }
    } thrower;

    for (const bool ofAsset : {true, false})
        for (const bool active : {false, true}) {
            SCOPED_TRACE(std::string(ofAsset ? "asset" : "document") + (active ? ", active" : ""));
            const int assetSessions = live<Kv::AssetSession>();
            const int documentSessions = live<Kv::DocumentSession>();
            const int commandManagers = live<Kv::CommandMgr>();
            Kr::Document* document = open(L"Ending");
            document->filePath(L"ending.kvd");
            if (active)
                activate(document);
            thrower.ofAsset = ofAsset;
            thrower.armed = true;
            thrower.ends = 0;
            EXPECT_THROW(Kr::DocumentMgr::get().closeDocument(document), std::runtime_error);
            EXPECT_FALSE(thrower.armed) << "the listener was told";
            EXPECT_EQ(thrower.ends, 1) << "told of the end once";
            EXPECT_EQ(Kv::SessionMgr::documentSession(L"ending.kvd"), nullptr);
            std::vector<Kv::DocumentSession*> documents;
            Kv::SessionMgr::documentSessions(documents);
            EXPECT_TRUE(documents.empty());
            std::vector<Kv::AssetSession*> assets;
            Kv::SessionMgr::assetSessions(assets);
            EXPECT_TRUE(assets.empty());
            EXPECT_TRUE(primary()->sessions().empty());
            EXPECT_EQ(primary()->activeAssetSession(), nullptr);
            EXPECT_EQ(live<Kv::AssetSession>(), assetSessions);
            EXPECT_EQ(live<Kv::DocumentSession>(), documentSessions);
            EXPECT_EQ(live<Kv::CommandMgr>(), commandManagers);
        }
}

// A companion throws as it is told that a client's plainly made session was made, having destroyed
// it first or not: the throw comes out of its `postCreation`, which leaves no session behind that
// nobody holds and that would go on hearing every window's events.
TEST_F(SessionTest, ACompanionThatThrowsOutOfAPlainlyMadeSessionsPostCreationLeavesNothingOfIt)
{
    std::function<void(Kv::AssetSession*)>& assetSessionMade = tellMadeForThisTest<Kv::AssetSession>();
    std::function<void(Kv::DocumentSession*)>& documentSessionMade = tellMadeForThisTest<Kv::DocumentSession>();
    Kr::Document* document = open(L"Plain");
    Kv::AssetSession* stays = activate(document);

    for (const bool destroysFirst : {false, true})
        for (const bool ofAsset : {false, true}) {
            SCOPED_TRACE(std::string(ofAsset ? "asset session" : "document session")
                         + (destroysFirst ? ", destroyed first" : ""));
            const auto fails = [destroysFirst](Kv::Session* made) {
                if (destroysFirst)
                    made->destroy();
                throw std::runtime_error("the companion failed as it was told");
            };
            if (ofAsset)
                assetSessionMade = fails;
            else
                documentSessionMade = fails;
            bool freed = false;
            if (ofAsset)
                EXPECT_THROW(PlainlyMadeSession<Kv::AssetSession>::make(document->assets().front().get(), freed),
                             std::runtime_error);
            else
                EXPECT_THROW(PlainlyMadeSession<Kv::DocumentSession>::make(document, freed), std::runtime_error);
            EXPECT_FALSE(assetSessionMade || documentSessionMade) << "the companion was told";
            EXPECT_TRUE(freed) << "left to nobody";
        }
    // The sessions of the window hear of another one's activation: none is left over to hear it.
    Kr::Document* next = open(L"Next");
    ASSERT_TRUE(primary()->currentAssetSession(sessionOf(next)));
    ASSERT_TRUE(primary()->currentAssetSession(stays));
    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(next));
    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
}

// An asset session moved to another window while it is active names its objects in the window it
// left until it goes: moved twice, or shown in a window closed before it goes, it names nothing once
// its document closed; and when another session of the same document has named its own objects in
// that window meanwhile, the moved one's going leaves them standing.
TEST_F(SessionTest, AMovedSessionClearsOnlyTheNamesItsOwnInTheWindowItNamedThemIn)
{
    auto& context = Kr::TextCommandsContext::get();
    const auto named = [&context](const char* key, int window) {
        return context.currentObject(Kr::UniqueString::find(key), window);
    };
    const auto namesAnything = [&named](int window) {
        return named("document", window) || named("asset", window) || named("segment", window);
    };
    const auto move = [](Kv::AssetSession* session, int from, int to) {
        session->switchWindow(from, to);
        Kv::SessionMgr::get(from, true)->removeAssetSession(session);
    };

    enum class Road { MovedTwice, ShownInAWindowClosedBetween, AnotherOfItsDocumentNamedThere };
    enum class Goes { Deactivated, Destroyed };
    for (const Road road : {Road::MovedTwice, Road::ShownInAWindowClosedBetween, Road::AnotherOfItsDocumentNamedThere})
        for (const Goes goes : {Goes::Deactivated, Goes::Destroyed}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(road)) + ", goes " + std::to_string(static_cast<int>(goes)));
            Kr::Document* document = open(L"Named");
            Kr::Asset* other = addDesign(document, L"Other");
            Kv::AssetSession* moved = activate(document);
            Kv::AssetSession* stays = Kv::SessionMgr::assetSession(other);
            ASSERT_TRUE(namesAnything(0));
            if (road == Road::MovedTwice) {
                move(moved, 0, 1);
                move(moved, 1, 2);
            } else if (road == Road::ShownInAWindowClosedBetween) {
                move(moved, 0, 1);
                Kv::SessionMgr::remove(1);
            } else {
                move(moved, 0, 1);
                ASSERT_TRUE(primary()->currentAssetSession(stays));
                ASSERT_EQ(named("asset", 0), other);
            }
            if (goes == Goes::Deactivated)
                moved->deactivate();
            else
                moved->destroy();
            if (road == Road::AnotherOfItsDocumentNamedThere) {
                EXPECT_EQ(named("document", 0), document) << "the other session's document is named no more";
                EXPECT_EQ(named("asset", 0), other);
                EXPECT_EQ(named("segment", 0), other->segment());
            } else {
                EXPECT_FALSE(namesAnything(0)) << "names what it left";
            }
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
            for (const int window : {0, 1, 2})
                EXPECT_FALSE(namesAnything(window)) << "names what closed in window " << window;
        }
}

namespace {

/// A client's session whose own constructor throws once the session's part is made, having
/// destroyed the session first or not.
template <class Base>
class FailingSession final : public Base {
public:
    template <class Of>
    FailingSession(Of* of, bool destroysFirst)
        : Base(of, 0)
    {
        if (destroysFirst)
            this->destroy();
        throw std::runtime_error("the constructor failed");
    }
};

} // namespace

// A client's session whose constructor throws after the keep of its making was taken, destroyed
// first or not, leaves nothing of it: its memory goes as the constructor unwinds, with the managers
// made for it, and nothing of it hears another session's activation.
TEST_F(SessionTest, AClientSessionWhoseConstructorThrowsLeavesNothingOfIt)
{
    countForThisTest<Kv::AssetSession>();
    countForThisTest<Kv::CommandMgr>();
    countForThisTest<Kv::SelectionMgr>();
    Kr::Document* document = open(L"Failing");
    Kv::AssetSession* stays = activate(document);
    const int commandManagers = live<Kv::CommandMgr>();
    const int selectionManagers = live<Kv::SelectionMgr>();

    for (const bool destroysFirst : {false, true})
        for (const bool ofAsset : {false, true}) {
            SCOPED_TRACE(std::string(ofAsset ? "asset session" : "document session")
                         + (destroysFirst ? ", destroyed first" : ""));
            Kv::Session* made = nullptr;
            if (ofAsset)
                EXPECT_THROW(made =
                                 new FailingSession<Kv::AssetSession>(document->assets().front().get(), destroysFirst),
                             std::runtime_error);
            else
                EXPECT_THROW(made = new FailingSession<Kv::DocumentSession>(document, destroysFirst),
                             std::runtime_error);
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(live<Kv::CommandMgr>(), commandManagers);
            EXPECT_EQ(live<Kv::SelectionMgr>(), selectionManagers);
        }
    // The sessions of the window hear of another one's activation: none is left over to hear it.
    Kr::Document* next = open(L"Next");
    ASSERT_TRUE(primary()->currentAssetSession(sessionOf(next)));
    ASSERT_TRUE(primary()->currentAssetSession(stays));
    EXPECT_EQ(Kv::SessionMgr::assetSession(document->assets().front().get()), stays);
    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(next));
    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
    EXPECT_EQ(live<Kv::AssetSession>(), 0);
}

// A listener of the windows' "session removed" notice throws as a session shown in several windows
// closes with its document: every window lets the session go all the same, and none answers it as
// current once the throw goes on.
TEST_F(SessionTest, AThrowOutOfAWindowsRemovalLeavesNoWindowHoldingTheClosedSession)
{
    Kr::Document* document = open(L"Shown");
    Kv::AssetSession* session = sessionOf(document);
    ASSERT_NE(session, nullptr);
    std::vector<int> madeHere;
    for (const int index : {1, 2, 3})
        if (!Kv::SessionMgr::get(index, false))
            madeHere.push_back(index);
    KvTest::restoreAfterThisTest([madeHere] {
        for (const int index : madeHere)
            Kv::SessionMgr::remove(index);
    });
    // Shown in windows 0, 2 and 3, and in 1, its own window now.
    session->switchWindow(0, 2);
    session->switchWindow(2, 3);
    session->switchWindow(3, 1);
    std::map<int, std::size_t> shownBefore;
    std::map<int, bool> currentBefore;
    int key = 0;
    bool armed = false;
    for (const int index : {0, 1, 2, 3}) {
        Kv::SessionMgr* window = Kv::SessionMgr::get(index, true);
        shownBefore[index] = window->sessions().size();
        currentBefore[index] = window->currentAssetSession() == session;
        window->assetSessionRemovedNotification()->subscribe(&key, [&armed](Kv::AssetSession*) {
            if (armed)
                throw std::runtime_error("the window's listener failed");
        });
    }
    armed = true;
    EXPECT_ANY_THROW(Kr::DocumentMgr::get().closeDocument(document));
    armed = false;
    for (const int index : {0, 1, 2, 3}) {
        SCOPED_TRACE("window " + std::to_string(index));
        Kv::SessionMgr* window = Kv::SessionMgr::get(index, true);
        window->assetSessionRemovedNotification()->unsubscribe(&key);
        EXPECT_EQ(window->sessions().size() + 1, shownBefore[index]) << "the window let the session go";
        if (currentBefore[index]) {
            EXPECT_EQ(window->currentAssetSession(), nullptr);
        }
    }
}

// A listener of the primary window's "session removed" notice throws as a client destroys the
// window's active session: the window answers no current session once the throw goes on, and the
// session's document lock went with it.
TEST_F(SessionTest, AThrowOutOfTheRemovalOfAClientDestroyedSessionLeavesItCurrentNowhere)
{
    Kr::Document* document = open(L"Left");
    Kv::AssetSession* session = activate(document);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(primary()->currentAssetSession(), session);
    const std::size_t shownBefore = primary()->sessions().size();
    int key = 0;
    bool armed = true;
    primary()->assetSessionRemovedNotification()->subscribe(&key, [&armed](Kv::AssetSession*) {
        if (std::exchange(armed, false))
            throw std::runtime_error("the window's listener failed");
    });
    EXPECT_ANY_THROW(session->destroy());
    primary()->assetSessionRemovedNotification()->unsubscribe(&key);
    EXPECT_FALSE(armed) << "the listener was told";
    EXPECT_EQ(primary()->currentAssetSession(), nullptr);
    EXPECT_EQ(primary()->sessions().size() + 1, shownBefore);
    EXPECT_FALSE(document->unlockNeeded()) << "the lock went with the session";
    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
}

// A listener of a new session's begin makes it the primary window's current session, and a later
// listener throws: the registry drops the session it never entered, and the window answers the one
// current before.
TEST_F(SessionTest, ADroppedNewSessionThatAListenerMadeCurrentIsCurrentNowhere)
{
    struct Listener final : Kv::SessionEventSite {
        bool armed = false;
        bool shown = false;
        explicit Listener(int order)
        {
            eventOrder(order);
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~Listener() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override
        {
            if (!std::exchange(armed, false))
                return;
            if (eventOrder() > 0)
                throw std::runtime_error("the listener failed");
            Kv::SessionMgr::get(0, true)->currentAssetSession(event->assetSession());
            shown = true;
        }
    } shows(-100), fails(100);
    Kv::AssetSession* const before = primary()->currentAssetSession();
    const std::size_t shownBefore = primary()->sessions().size();
    Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Shown");
    shows.armed = true;
    fails.armed = true;
    EXPECT_THROW(addDesign(document, L"Design"), std::runtime_error);
    ASSERT_TRUE(shows.shown) << "the listener was told";
    EXPECT_EQ(primary()->currentAssetSession(), before);
    EXPECT_EQ(primary()->sessions().size(), shownBefore);
    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
}

// A listener throws somewhere in a new session's begin: out of its command manager's begin or
// suspension, before any session listener is told, out of a session listener's notice at either end
// of the list or between, or out of the begun flag's notice; of an asset session or of a document
// session; and, as the session is dropped, another throws out of its end. Every listener hears the
// begin and the end of each session in pairs, and nothing of the dropped session is left: no lookup
// or window finds it, not even the one a listener of its begin showed it in, and the lock that
// listener took for it is gone.
TEST_F(SessionTest, AThrowAnywhereInANewSessionsBeginHasEveryListenerHearItsBeginAndEndInPairs)
{
    countForThisTest<Kv::AssetSession>();
    countForThisTest<Kv::DocumentSession>();
    countForThisTest<Kv::CommandMgr>();
    std::function<void(Kv::CommandMgr*)>& commandsMade = tellMadeForThisTest<Kv::CommandMgr>();
    std::function<void(Kv::AssetSession*)>& assetSessionMade = tellMadeForThisTest<Kv::AssetSession>();
    std::function<void(Kv::DocumentSession*)>& documentSessionMade = tellMadeForThisTest<Kv::DocumentSession>();
    enum class Where { CommandsBegin, CommandsSuspension, FirstListener, MiddleListener, LastListener, BegunNotice };
    struct Case {
        bool ofAsset;
        Where where;
        /// The listener between throws out of the end of the session dropped.
        bool endThrows;
    };
    /// Hears each session's begin and end, and throws out of the one it is armed for.
    struct Pairing final : Kv::SessionEventSite {
        std::map<const Kv::Session*, std::vector<std::string>> heard;
        bool throwsOutOfBegin = false;
        bool throwsOutOfEnd = false;
        explicit Pairing(int order)
        {
            eventOrder(order);
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~Pairing() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void told(const Kv::Session* session, const char* what, bool& throws)
        {
            heard[session].push_back(what);
            if (std::exchange(throws, false))
                throw std::runtime_error("the listener failed");
        }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override
        {
            told(event->session(), "begin", throwsOutOfBegin);
        }
        void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override
        {
            told(event->session(), "begin", throwsOutOfBegin);
        }
        void sessionEndForAsset(Kv::AssetSessionEvent* event) override
        {
            told(event->session(), "end", throwsOutOfEnd);
        }
        void sessionEndForDocument(Kv::DocumentSessionEvent* event) override
        {
            told(event->session(), "end", throwsOutOfEnd);
        }
    } first(-100), middle(0), last(100);
    // Shows each new asset session in the primary window and takes its document lock, as a client
    // that follows the sessions begun may.
    struct Shower final : Kv::SessionEventSite {
        Shower()
        {
            eventOrder(-200);
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~Shower() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override
        {
            Kv::SessionMgr::get(0, true)->currentAssetSession(event->assetSession());
            Kv::SessionMgr::pushAssetSessionDocumentLock(event->assetSession());
        }
    } shower;
    Kr::Document* stays = open(L"Stays");
    const std::vector<Kv::AssetSession*> shownBefore = primary()->sessions();
    // Its sessions end once the test is over.
    for (Pairing* listener : {&first, &middle, &last})
        listener->heard.clear();

    std::vector<Case> cases;
    for (const bool ofAsset : {true, false})
        for (const Where where : {Where::CommandsBegin, Where::CommandsSuspension, Where::FirstListener,
                                  Where::MiddleListener, Where::LastListener, Where::BegunNotice})
            for (const bool endThrows : {false, true})
                if (ofAsset || (where != Where::CommandsBegin && where != Where::CommandsSuspension))
                    cases.push_back({ofAsset, where, endThrows});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ofAsset ? "asset" : "document") + ", where "
                     + std::to_string(static_cast<int>(c.where)) + (c.endThrows ? ", its end throws too" : ""));
        const int assetSessions = live<Kv::AssetSession>();
        const int documentSessions = live<Kv::DocumentSession>();
        const int commandManagers = live<Kv::CommandMgr>();
        // For the listeners of the command manager and of the begun flag.
        bool armed =
            c.where == Where::CommandsBegin || c.where == Where::CommandsSuspension || c.where == Where::BegunNotice;
        if (c.where == Where::CommandsBegin || c.where == Where::CommandsSuspension)
            commandsMade = [&armed, begins = c.where == Where::CommandsBegin](Kv::CommandMgr* made) {
                made->activeNotification()->subscribe(made, [&armed, begins](bool active) {
                    if (active == begins && std::exchange(armed, false))
                        throw std::runtime_error("the command manager's listener failed");
                });
            };
        // Armed for the session of the row only, not for the document an asset session is of.
        const auto armListeners = [&] {
            first.throwsOutOfBegin = c.where == Where::FirstListener;
            middle.throwsOutOfBegin = c.where == Where::MiddleListener;
            last.throwsOutOfBegin = c.where == Where::LastListener;
            middle.throwsOutOfEnd = c.endThrows;
        };
        if (c.where == Where::BegunNotice) {
            const auto arm = [&armed](Kv::Session* made) {
                made->begunNotification()->subscribe(made, [&armed](bool begun) {
                    if (begun && std::exchange(armed, false))
                        throw std::runtime_error("the listener of the begun flag failed");
                });
            };
            if (c.ofAsset)
                assetSessionMade = arm;
            else
                documentSessionMade = arm;
        }
        if (c.ofAsset) {
            Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Thrown");
            armListeners();
            EXPECT_THROW(addDesign(document, L"Design"), std::runtime_error);
            ASSERT_EQ(document->assets().size(), 1U);
            EXPECT_EQ(Kv::SessionMgr::assetSession(document->assets().front().get()), nullptr);
            EXPECT_EQ(document->lockCount(L"AssetSessionDocumentLock"), 0) << "the lock taken for it stands";
            EXPECT_FALSE(document->unlockNeeded());
        } else {
            armListeners();
            EXPECT_THROW(Kr::DocumentMgr::get().createDocument(L"Thrown"), std::runtime_error);
            std::vector<Kv::DocumentSession*> documents;
            Kv::SessionMgr::documentSessions(documents);
            EXPECT_EQ(documents, std::vector<Kv::DocumentSession*>{Kv::SessionMgr::documentSession(stays)});
        }
        EXPECT_FALSE(armed || first.throwsOutOfBegin || middle.throwsOutOfBegin || last.throwsOutOfBegin)
            << "the listener that throws was not told";
        EXPECT_FALSE(middle.throwsOutOfEnd) << "the end was not told";
        middle.throwsOutOfEnd = false;
        commandsMade = {};
        assetSessionMade = {};
        documentSessionMade = {};
        Kv::AssetSession* current = primary()->currentAssetSession();
        EXPECT_TRUE(!current || Kv::SessionMgr::assetSessionExists(current)) << "current, found by no lookup";
        EXPECT_EQ(primary()->sessions(), shownBefore);
        for (auto& documents = Kr::DocumentMgr::get(); documents.documents() > 1;)
            ASSERT_TRUE(documents.closeDocument(documents.document(documents.documents() - 1)));
        for (const Pairing* listener : {&first, &middle, &last})
            for (const auto& [session, heard] : listener->heard)
                EXPECT_EQ(heard, (std::vector<std::string>{"begin", "end"}))
                    << "listener " << listener->eventOrder() << " heard a session's begin and end apart";
        for (Pairing* listener : {&first, &middle, &last})
            listener->heard.clear();
        EXPECT_EQ(live<Kv::AssetSession>(), assetSessions);
        EXPECT_EQ(live<Kv::DocumentSession>(), documentSessions);
        EXPECT_EQ(live<Kv::CommandMgr>(), commandManagers);
    }
    EXPECT_EQ(Kr::DocumentMgr::get().document(0), stays);
}

// A session that a client destroys is let go by each window in turn, and a listener shows it again
// as it goes: one of a later window's "session removed" notice, in a window let go of it already, or
// one of its command manager's finishing, once every window was: as that window's current session,
// moved into it, or given its document lock. No window keeps anything of the destroyed session, and
// no lock is left for it, which the close of its document would read.
TEST_F(SessionTest, ASessionShownAgainAsItGoesIsKeptByNoWindowNorLock)
{
    enum class Told { ALaterWindowsRemoval, ItsCommandsFinishing };
    enum class Shown { AsCurrent, MovedIn, ItsLockTaken };
    // A later test may expect the window not made yet.
    if (!Kv::SessionMgr::get(1, false))
        KvTest::restoreAfterThisTest([] { Kv::SessionMgr::remove(1); });
    for (const Told told : {Told::ALaterWindowsRemoval, Told::ItsCommandsFinishing})
        for (const Shown shown : {Shown::AsCurrent, Shown::MovedIn, Shown::ItsLockTaken}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(told)) + ", shown " + std::to_string(static_cast<int>(shown)));
            Kr::Document* document = open(L"Shown");
            Kv::AssetSession* session = sessionOf(document);
            ASSERT_NE(session, nullptr);
            // Shown in the primary window, and in window 1, which is let go of it after the primary.
            session->switchWindow(0, 1);
            Kv::SessionMgr* later = Kv::SessionMgr::get(1, true);
            ASSERT_EQ(later->sessions(), std::vector<Kv::AssetSession*>{session});
            const std::size_t shownBefore = primary()->sessions().size();
            bool armed = true;
            const auto showAgain = [&armed, shown](Kv::AssetSession* going) {
                if (!std::exchange(armed, false))
                    return;
                if (shown == Shown::AsCurrent)
                    primary()->currentAssetSession(going);
                else if (shown == Shown::MovedIn)
                    going->switchWindow(going->workspaceIndex(), 0);
                else
                    Kv::SessionMgr::pushAssetSessionDocumentLock(going);
            };
            int key = 0;
            if (told == Told::ALaterWindowsRemoval)
                later->assetSessionRemovedNotification()->subscribe(&key, showAgain);
            else
                session->commandManager()->commandFinishedNotification()->subscribe(
                    &key, [session, &showAgain](Kv::CommandBase*, bool) { showAgain(session); });
            session->destroy();
            later->assetSessionRemovedNotification()->unsubscribe(&key);
            EXPECT_FALSE(armed) << "the listener was told";
            EXPECT_EQ(primary()->currentAssetSession(), nullptr) << "a freed session is current";
            EXPECT_EQ(primary()->sessions().size() + 1, shownBefore) << "a freed session is shown";
            EXPECT_TRUE(later->sessions().empty());
            EXPECT_EQ(document->lockCount(L"AssetSessionDocumentLock"), 0) << "a freed session's lock stands";
            EXPECT_FALSE(document->unlockNeeded());
            // What the window shows, and the registry's locks, are read.
            EXPECT_EQ(primary()->getOpenAssetSession(), nullptr);
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        }
}

// A second session of a document that another session holds a lock on takes a lock of its own and
// goes: dropped as it begins, a later listener of its begin throwing, or destroyed by a client once
// it was entered. It gives up its own lock only: the other one's stands, and the document still
// needs unlocking until that one gives it up too.
TEST_F(SessionTest, ASecondSessionOfALockedDocumentGivesUpOnlyItsOwnLockAsItGoes)
{
    struct Locker final : Kv::SessionEventSite {
        bool armed = false;
        bool throws = false;
        Locker()
        {
            eventOrder(100);
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~Locker() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override
        {
            if (!std::exchange(armed, false))
                return;
            Kv::SessionMgr::pushAssetSessionDocumentLock(event->assetSession());
            if (throws)
                throw std::runtime_error("the listener failed");
        }
    } locker;
    const std::wstring source = L"AssetSessionDocumentLock";
    for (const bool dropped : {true, false}) {
        SCOPED_TRACE(dropped ? "dropped as it begins" : "destroyed by a client");
        Kr::Document* document = open(L"Locked");
        Kv::AssetSession* holder = sessionOf(document);
        Kv::SessionMgr::pushAssetSessionDocumentLock(holder);
        locker.armed = true;
        locker.throws = dropped;
        if (dropped) {
            EXPECT_THROW(addDesign(document, L"Second"), std::runtime_error);
        } else {
            Kv::AssetSession* second = Kv::SessionMgr::assetSession(addDesign(document, L"Second"));
            ASSERT_NE(second, nullptr);
            ASSERT_EQ(document->lockCount(source), 2);
            second->destroy();
        }
        EXPECT_FALSE(locker.armed) << "the listener was told";
        EXPECT_EQ(document->lockCount(source), 1) << "the holder's lock went with the second session";
        EXPECT_TRUE(document->unlockNeeded());
        Kv::SessionMgr::removeAssetSessionDocumentLock(holder);
        EXPECT_EQ(document->lockCount(source), 0);
        EXPECT_FALSE(document->unlockNeeded());
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
    }
}

// A listener of a design's selection throws as its session's end empties the session's set, its
// document closing: the throw comes out of the close, and every listener told of the session's begin
// is told of its end too, before the session goes with its document.
TEST_F(SessionTest, AThrowAsASessionsEndEmptiesItsSelectionKeepsNoListenerFromHearingTheEnd)
{
    Kr::Document* document = open(L"Selected");
    Kv::AssetSession* session = sessionOf(document);
    ASSERT_NE(session, nullptr);
    auto* face = document->assets().front()->createEntity(Kr::EntityMetaType::find("Face")).get();
    Kv::SelectionMgr* selections = session->selectionManager();
    selections->selectionSet()->add(
        Kr::StrongRef<Kr::Selection>(Kr::LogicalSelection::make(Kr::ObjectPath::make(face))));
    ASSERT_EQ(selections->selectionSet()->size(), 1U);
    bool armed = true;
    int key = 0;
    selections->selectionEndNotification()->subscribe(&key, [&armed](const Kr::StrongRef<Kr::Selection>&) {
        if (std::exchange(armed, false))
            throw std::runtime_error("the selection's listener failed");
    });
    Recorder recorder;

    EXPECT_THROW(Kr::DocumentMgr::get().closeDocument(document), std::runtime_error);
    EXPECT_FALSE(armed) << "the listener was told";
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"end asset", "end document"}));
    std::vector<Kv::AssetSession*> assets;
    Kv::SessionMgr::assetSessions(assets);
    EXPECT_TRUE(assets.empty());
    EXPECT_TRUE(primary()->sessions().empty());
}

// A listener of the active window's notice that a document was created, or opened, throws: the throw
// comes out of the document's arrival, and the autorun scripts are told of it all the same, the
// document's session standing.
TEST_F(SessionTest, AThrowOutOfTheWindowsNoticeOfANewDocumentLeavesTheAutorunScriptsTold)
{
    using Trigger = Kr::PythonAutorunScripts::Trigger;
    Kv::SessionMgr* window = primary();
    static bool armed = false;
    static const int key = 0;
    const auto fails = [](Kv::DocumentSession*) {
        if (std::exchange(armed, false))
            throw std::runtime_error("the window's listener failed");
    };
    window->documentSessionCreatedNotification()->subscribe(&key, fails);
    window->documentSessionOpenedNotification()->subscribe(&key, fails);
    KvTest::restoreAfterThisTest([window] {
        window->documentSessionCreatedNotification()->unsubscribe(&key);
        window->documentSessionOpenedNotification()->unsubscribe(&key);
    });
    std::vector<Trigger> triggers;
    const int script =
        Kr::PythonAutorunScripts::get().add([&triggers](Trigger trigger, Kr::Status&) { triggers.push_back(trigger); });
    KvTest::restoreAfterThisTest([script] { Kr::PythonAutorunScripts::get().remove(script); });

    armed = true;
    EXPECT_THROW(Kr::DocumentMgr::get().createDocument(L"Created"), std::runtime_error);
    EXPECT_FALSE(armed) << "the listener was told";
    EXPECT_EQ(triggers, std::vector<Trigger>{Trigger::DocumentCreated});
    ASSERT_EQ(Kr::DocumentMgr::get().documents(), 1U);
    Kr::Document* document = Kr::DocumentMgr::get().document(0);
    EXPECT_NE(Kv::SessionMgr::documentSession(document), nullptr);

    // Half-opened again, once its first session has gone.
    Kv::SessionMgr::documentSession(document)->destroy();
    triggers.clear();
    armed = true;
    Kr::DocumentEvent event(document);
    EXPECT_THROW(Kr::DocumentEventSource::get().fireDocumentHalfOpened(&event), std::runtime_error);
    EXPECT_FALSE(armed) << "the listener was told";
    EXPECT_EQ(triggers, std::vector<Trigger>{Trigger::DocumentOpened});
    EXPECT_NE(Kv::SessionMgr::documentSession(document), nullptr);
    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
}

// A listener of a new session's begin announces again that its design, or its document, arrived:
// the registry makes no second session of what it is beginning one for. The one it made is the one
// every lookup and window finds, and every listener hears one begin of it and, once the document
// closes, one end.
TEST_F(SessionTest, AnArrivalAnnouncedAgainAsItsSessionBeginsMakesNoSecondSessionOfIt)
{
    struct AnnouncesAgain final : Kv::SessionEventSite {
        bool ofTheDesign = true;
        bool armed = false;
        std::vector<std::string> heard;
        AnnouncesAgain() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~AnnouncesAgain() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override
        {
            heard.push_back("begin asset");
            if (ofTheDesign && std::exchange(armed, false)) {
                Kr::AssetEvent again(event->assetSession()->asset());
                Kr::AssetEventSource::get().fireAssetHalfOpened(&again);
            }
        }
        void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override
        {
            heard.push_back("begin document");
            if (!ofTheDesign && std::exchange(armed, false)) {
                Kr::DocumentEvent again(event->documentSession()->document());
                Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
            }
        }
        void sessionEndForAsset(Kv::AssetSessionEvent*) override { heard.push_back("end asset"); }
        void sessionEndForDocument(Kv::DocumentSessionEvent*) override { heard.push_back("end document"); }
    } listener;
    for (const bool ofTheDesign : {true, false}) {
        SCOPED_TRACE(ofTheDesign ? "the design's arrival" : "the document's arrival");
        listener.heard.clear();
        listener.ofTheDesign = ofTheDesign;
        listener.armed = !ofTheDesign;
        Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Again");
        listener.armed = listener.armed || ofTheDesign;
        Kr::Asset* design = addDesign(document, L"Design");
        EXPECT_FALSE(listener.armed) << "the listener was told";
        EXPECT_EQ(listener.heard, (std::vector<std::string>{"begin document", "begin asset"}));
        std::vector<Kv::AssetSession*> assets;
        Kv::SessionMgr::assetSessions(assets);
        std::vector<Kv::DocumentSession*> documents;
        Kv::SessionMgr::documentSessions(documents);
        ASSERT_EQ(assets.size(), 1U);
        EXPECT_EQ(assets.front(), Kv::SessionMgr::assetSession(design));
        EXPECT_EQ(primary()->sessions(), assets);
        ASSERT_EQ(documents.size(), 1U);
        EXPECT_EQ(documents.front(), Kv::SessionMgr::documentSession(document));

        listener.heard.clear();
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        EXPECT_EQ(listener.heard, (std::vector<std::string>{"end asset", "end document"}));
        assets.clear();
        Kv::SessionMgr::assetSessions(assets);
        EXPECT_TRUE(assets.empty());
        EXPECT_TRUE(primary()->sessions().empty());
    }
}

// Two listeners of a window's notice that a session left it, each keeping the sessions the window
// shows: the one told first throws as the session goes with its document. The throw comes out of the
// close, and the other listener is told all the same, so that it keeps no session that went.
TEST_F(SessionTest, AThrowOutOfAWindowsRemovalNoticeKeepsNoOtherListenerFromHearingIt)
{
    Kv::SessionMgr* window = primary();
    struct Shown {
        std::vector<Kv::AssetSession*> sessions;
    };
    static Shown first, second;
    static bool thrown;
    first.sessions.clear();
    second.sessions.clear();
    thrown = false;
    for (Shown* shown : {&first, &second}) {
        window->assetSessionAddedNotification()->subscribe(
            shown, [shown](Kv::AssetSession* session) { shown->sessions.push_back(session); });
        window->assetSessionRemovedNotification()->subscribe(shown, [shown](Kv::AssetSession* session) {
            std::erase(shown->sessions, session);
            if (!std::exchange(thrown, true))
                throw std::runtime_error("the window's listener failed");
        });
    }
    KvTest::restoreAfterThisTest([window] {
        for (Shown* shown : {&first, &second}) {
            window->assetSessionAddedNotification()->unsubscribe(shown);
            window->assetSessionRemovedNotification()->unsubscribe(shown);
        }
    });
    Kr::Document* document = open(L"Shown");
    ASSERT_EQ(first.sessions.size(), 1U);
    ASSERT_EQ(second.sessions.size(), 1U);

    EXPECT_THROW(Kr::DocumentMgr::get().closeDocument(document), std::runtime_error);
    EXPECT_TRUE(thrown) << "a listener was told";
    EXPECT_TRUE(first.sessions.empty()) << "a listener keeps a session that went";
    EXPECT_TRUE(second.sessions.empty()) << "a listener keeps a session that went";
    EXPECT_TRUE(window->sessions().empty());
}

namespace {

/// Hears each session's begin and end, in the order given, and does what it is given as it hears
/// one.
struct Hearing final : Kv::SessionEventSite {
    std::map<const Kv::Session*, std::vector<std::string>> heard;
    /// The asset sessions whose design was still open as their end was told.
    std::vector<const Kv::Session*> endedWithTheirDesign;
    std::function<void(Kv::Session*)> onBegin;
    std::function<void(Kv::Session*)> onEnd;
    explicit Hearing(int order)
    {
        eventOrder(order);
        Kv::SessionEventSource::get().subscribe(this, true);
    }
    ~Hearing() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
    void told(Kv::Session* session, const char* what, std::function<void(Kv::Session*)>& act)
    {
        heard[session].push_back(what);
        if (act) {
            const std::function<void(Kv::Session*)> work = act;
            work(session);
        }
    }
    void sessionBeginForAsset(Kv::AssetSessionEvent* event) override { told(event->session(), "begin", onBegin); }
    void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override { told(event->session(), "begin", onBegin); }
    void sessionEndForAsset(Kv::AssetSessionEvent* event) override
    {
        if (Kr::AssetUtil::isValidAsset(event->assetSession()->asset()))
            endedWithTheirDesign.push_back(event->session());
        told(event->session(), "end", onEnd);
    }
    void sessionEndForDocument(Kv::DocumentSessionEvent* event) override { told(event->session(), "end", onEnd); }
};

/// The document a session is of, or null.
Kr::Document* documentOf(Kv::Session* session)
{
    if (auto* asset = dynamic_cast<Kv::AssetSession*>(session))
        return Kr::AssetUtil::isValidAsset(asset->asset()) ? asset->asset()->document() : nullptr;
    auto* document = dynamic_cast<Kv::DocumentSession*>(session);
    return document ? document->document() : nullptr;
}

} // namespace

// A companion told that a new session was made closes what the session is of, the design's document
// or the document itself: the session is never begun, so that no listener hears of a session of what
// closed, neither its begin nor its end, and no session of what went is entered.
TEST_F(SessionTest, ASessionWhoseDesignOrDocumentACompanionClosesAsItIsMadeIsNeverBegun)
{
    std::function<void(Kv::AssetSession*)>& designSessionMade = tellMadeForThisTest<Kv::AssetSession>();
    std::function<void(Kv::DocumentSession*)>& documentSessionMade = tellMadeForThisTest<Kv::DocumentSession>();
    auto& documents = Kr::DocumentMgr::get();
    for (const bool ofDocument : {false, true}) {
        SCOPED_TRACE(ofDocument ? "a document session" : "a design session");
        Kr::Document* designs = ofDocument ? nullptr : documents.createDocument(L"Designs");
        Hearing hearing(0);
        const Kv::Session* made = nullptr; // compared only, once it is freed
        bool closed = false;
        if (ofDocument)
            documentSessionMade = [&](Kv::DocumentSession* session) {
                made = session;
                closed = documents.closeDocument(session->document());
            };
        else
            designSessionMade = [&](Kv::AssetSession* session) {
                made = session;
                closed = documents.closeDocument(session->asset()->document());
            };
        if (ofDocument)
            documents.createDocument(L"Closed");
        else
            designs->createAsset(L"Design", "TalvexAssetType");
        ASSERT_TRUE(closed && made) << "the road was reached";
        EXPECT_EQ(hearing.heard.count(made), 0u) << "listeners heard of a session of what closed";
        std::vector<Kv::AssetSession*> designSessions;
        Kv::SessionMgr::assetSessions(designSessions);
        std::vector<Kv::DocumentSession*> documentSessions;
        Kv::SessionMgr::documentSessions(documentSessions);
        EXPECT_TRUE(designSessions.empty() && documentSessions.empty()) << "a session of what went was entered";
    }
}

namespace {

/// A window's companion that does, as it goes with its window, what the running test gave it.
using GoingWithItsWindow = KvTest::GoingWithItsNotifier<Kv::SessionMgr>;

/// How many sites are told of every design's and of every document's events, as the registry is
/// while it hears them.
std::pair<std::size_t, std::size_t> sitesToldOfEverything()
{
    Kr::EventSiteList designs;
    Kr::EventSiteList documents;
    Kr::AssetEventSource::get().sitesForFilter({}, designs);
    Kr::DocumentEventSource::get().sitesForFilter({}, documents);
    return {designs.size(), documents.size()};
}

/// The variables under which an instance takes nothing that is never freed for a leak.
std::vector<std::pair<std::string, std::string>> leaksLeftUnreported()
{
    const char* given = std::getenv("ASAN_OPTIONS");
    return {{"ASAN_OPTIONS", (given && *given ? std::string(given) + ":" : std::string()) + "detect_leaks=0"}};
}

} // namespace

// A registry goes, as the library unloads, and deletes its windows: a window's companion then, while
// the registry is still told of designs and documents, destroys the session of a design it showed
// and that of the design's document, opens another
// document with a design, deletes the first design and closes its document. The registry, no longer
// the published one, makes no session of what comes then, and neither reads nor ends again a session
// that the companion destroyed.
// The registry that goes is one built beside the library's, which it leaves unpublished while still
// told of designs and documents, as the library's own unload does, and never freed: the body plays in
// an instance of its own that takes what is left then for no leak.
TEST_F(SessionTest, AGoingRegistryMakesNoSessionOfWhatAWindowsCompanionOpensAndReadsNoneItDestroyed)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "SessionTest.AGoingRegistryMakesNoSessionOfWhatAWindowsCompanionOpensAndReadsNoneItDestroyed",
        leaksLeftUnreported()));
}
KV_INSTANCE_BODY_F(SessionTest, AGoingRegistryMakesNoSessionOfWhatAWindowsCompanionOpensAndReadsNoneItDestroyed)
{
    Hearing hearing(0);
    std::function<void(Kv::AssetSession*)>& designSessionMade = tellMadeForThisTest<Kv::AssetSession>();
    std::function<void(Kv::DocumentSession*)>& documentSessionMade = tellMadeForThisTest<Kv::DocumentSession>();
    GoingWithItsWindow::addForThisTest();
    std::vector<const Kv::Session*> destroyed; // compared only, once they are freed
    bool madeAsItWent = false;
    bool closed = false;
    Kr::Document* opened = nullptr;
    std::pair<std::size_t, std::size_t> toldAsTheWindowSaidGoodbye;
    std::pair<std::size_t, std::size_t> toldAsTheWindowWent;
    {
        const Kv::SessionRegistry going;
        Kr::Document* shown = open(L"Shown");
        Kv::AssetSession* session = activate(shown);
        Kv::DocumentSession* itsDocument = Kv::SessionMgr::documentSession(shown);
        ASSERT_TRUE(session && itsDocument);
        destroyed = {session, itsDocument};
        primary()->destroyingNotification()->subscribe(&toldAsTheWindowSaidGoodbye,
                                                       [&] { toldAsTheWindowSaidGoodbye = sitesToldOfEverything(); });
        GoingWithItsWindow::asItGoes = [&, session, itsDocument, shown] {
            toldAsTheWindowWent = sitesToldOfEverything();
            designSessionMade = [&madeAsItWent](Kv::AssetSession*) { madeAsItWent = true; };
            documentSessionMade = [&madeAsItWent](Kv::DocumentSession*) { madeAsItWent = true; };
            session->destroy();
            itsDocument->destroy();
            // Opened while the design stands, so that its own design is not made at that one's address.
            opened = open(L"Opened");
            Kr::AssetEvent deleted(shown->assets().front().get(), Kr::Event::After);
            Kr::AssetEventSource::get().fireAssetDeleting(&deleted);
            closed = Kr::DocumentMgr::get().closeDocument(shown);
        };
    }
    ASSERT_TRUE(closed && opened) << "the road was reached";
    EXPECT_EQ(toldAsTheWindowWent, toldAsTheWindowSaidGoodbye)
        << "the window's companion went once the registry heard no more";
    EXPECT_FALSE(madeAsItWent) << "a session was made as the registry went";
    for (const Kv::Session* gone : destroyed)
        EXPECT_EQ(hearing.heard[gone], (std::vector<std::string>{"begin", "end"}))
            << "more was heard of a session destroyed as the registry went, or of one made at its address";
}

// A registry goes, as the library unloads, and deletes its windows in turn: the first window's
// companion, as it goes, deletes the second window's manager, which it kept. The registry deletes that
// one no more, and the second window says goodbye once.
TEST_F(SessionTest, AGoingRegistryDeletesNoWindowThatAnEarlierWindowsCompanionDeletedAsItWent)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "SessionTest.AGoingRegistryDeletesNoWindowThatAnEarlierWindowsCompanionDeletedAsItWent",
        leaksLeftUnreported()));
}
KV_INSTANCE_BODY_F(SessionTest, AGoingRegistryDeletesNoWindowThatAnEarlierWindowsCompanionDeletedAsItWent)
{
    GoingWithItsWindow::addForThisTest();
    bool deleted = false;
    int goodbyes = 0;
    {
        const Kv::SessionRegistry going;
        Kv::SessionMgr* first = Kv::SessionMgr::get(0, true);
        Kv::SessionMgr* second = Kv::SessionMgr::get(1, true);
        ASSERT_TRUE(first && second);
        second->destroyingNotification()->subscribe(&goodbyes, [&goodbyes] { ++goodbyes; });
        // The first window to go runs it: the windows go in index order.
        GoingWithItsWindow::asItGoes = [second, &deleted] {
            delete second;
            deleted = true;
        };
    }
    ASSERT_TRUE(deleted) << "the road was reached";
    EXPECT_EQ(goodbyes, 1) << "the second window said goodbye once";
}

// A registry goes, as the library unloads, and deletes its windows in turn. The first window shows a
// design, which the second names too, and the third names another design. The first window's goodbye
// destroys the design it shows, and the second window's companion, once the first window was freed,
// destroys the other one as it goes with its window. Neither the second window's goodbye nor the
// third window's companion finds the session that went named by a window, as the one it shows or in
// its history.
TEST_F(SessionTest, AWindowAtUnloadNamesNoSessionDestroyedAsAnEarlierWindowWent)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "SessionTest.AWindowAtUnloadNamesNoSessionDestroyedAsAnEarlierWindowWent", leaksLeftUnreported()));
}
KV_INSTANCE_BODY_F(SessionTest, AWindowAtUnloadNamesNoSessionDestroyedAsAnEarlierWindowWent)
{
    GoingWithItsWindow::addForThisTest();
    // Compared only, once they are freed.
    const Kv::AssetSession* shownThen = nullptr;
    const Kv::AssetSession* namedThen = nullptr;
    const Kv::AssetSession* firstGone = nullptr;
    const Kv::AssetSession* secondGone = nullptr;
    bool firstInHistory = true;
    bool told = false;
    Kv::AssetSession* left = nullptr;
    {
        const Kv::SessionRegistry going;
        Kv::AssetSession* shown = activate(open(L"Shown"));
        Kv::AssetSession* other = sessionOf(open(L"Other"));
        left = sessionOf(open(L"Left"));
        Kv::SessionMgr* first = primary();
        Kv::SessionMgr* second = Kv::SessionMgr::get(1, true);
        Kv::SessionMgr* third = Kv::SessionMgr::get(2, true);
        ASSERT_TRUE(shown && other && second && third);
        ASSERT_TRUE(second->currentAssetSession(shown) && third->currentAssetSession(other));
        firstGone = shown;
        secondGone = other;
        first->destroyingNotification()->subscribe(&firstGone, [shown] { shown->destroy(); });
        second->destroyingNotification()->subscribe(&shownThen, [&, first, second] {
            shownThen = second->currentAssetSession();
            const auto& history = first->sessions();
            firstInHistory = std::find(history.begin(), history.end(), firstGone) != history.end();
        });
        // The windows' companions go in index order, each once its window's goodbye was told.
        GoingWithItsWindow::asItGoes = [&, other, third] {
            GoingWithItsWindow::asItGoes = [&, other, third] {
                other->destroy();
                GoingWithItsWindow::asItGoes = [&, third] {
                    namedThen = third->currentAssetSession();
                    told = true;
                };
            };
        };
    }
    ASSERT_TRUE(told) << "the road was reached";
    EXPECT_NE(shownThen, firstGone) << "the second window names the session its goodbye found destroyed";
    EXPECT_FALSE(firstInHistory) << "the first window keeps the session destroyed in its goodbye";
    EXPECT_NE(namedThen, secondGone) << "the third window names the session a companion destroyed";
    // A session left registered goes once the registry went, and reaches none then: the sanitised
    // build tells of a read of the registry freed.
    ASSERT_NE(left, nullptr);
    left->destroy();
}

// A registry goes, as the library unloads, and deletes its windows in turn. Once the first window was
// freed, and something else was made where it lay, the second window's companion destroys a session
// as it goes with its window, one that the newcomer's words name: nothing writes to the newcomer.
// Only an allocator that hands freed memory straight back puts the newcomer there.
TEST_F(SessionTest, ASessionDestroyedAsTheLibraryUnloadsWritesToNothingMadeWhereAFreedWindowLay)
{
    auto variables = KvTest::freedMemoryHandedBack();
    variables.front().second += ":detect_leaks=0";
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "SessionTest.ASessionDestroyedAsTheLibraryUnloadsWritesToNothingMadeWhereAFreedWindowLay", variables));
}
KV_INSTANCE_BODY_F(SessionTest, ASessionDestroyedAsTheLibraryUnloadsWritesToNothingMadeWhereAFreedWindowLay)
{
    GoingWithItsWindow::addForThisTest();
    using Words = std::array<const void*, sizeof(Kv::SessionMgr) / sizeof(const void*)>;
    Words* newcomer = nullptr;
    const void* destroyed = nullptr; // compared only, once it is freed
    {
        const Kv::SessionRegistry going;
        Kv::AssetSession* session = activate(open(L"Shown"));
        const Kv::SessionMgr* first = primary();
        ASSERT_TRUE(session && Kv::SessionMgr::get(1, true));
        GoingWithItsWindow::asItGoes = [&, session, first] {
            GoingWithItsWindow::asItGoes = [&, session, first] {
                newcomer = KvTest::madeWhereOneWent(first, [] { return new Words; });
                if (!newcomer)
                    return;
                newcomer->fill(session);
                destroyed = session;
                session->destroy();
            };
        };
    }
    ASSERT_TRUE(newcomer && destroyed) << "the road was reached";
    EXPECT_TRUE(std::all_of(newcomer->begin(), newcomer->end(), [destroyed](const void* word) {
        return word == destroyed;
    })) << "the destroy wrote to what was made where the first window lay";
}

// A window's companion that deletes its own window as it goes with it, as the library unloads or as
// the window is removed, frees it once.
TEST_F(SessionTest, ACompanionThatDeletesItsOwnWindowAsItGoesFreesItOnce)
{
    for (const char* road : {"SessionTest.ACompanionThatDeletesItsOwnWindowAsItGoesAtUnloadFreesItOnce",
                             "SessionTest.ACompanionThatDeletesItsOwnWindowAsItGoesWithItsRemovalFreesItOnce"}) {
        SCOPED_TRACE(road);
        EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(road, leaksLeftUnreported()));
    }
}
namespace {

/// Windows 0 and 1, each with a companion; the first companion to go deletes its own window, which
/// WINDOW names, as it goes. Answers whether it did.
bool deletedByItsCompanion(const std::function<Kv::SessionMgr*(Kv::SessionMgr* first, Kv::SessionMgr* second)>& window,
                           const std::function<void()>& go)
{
    GoingWithItsWindow::addForThisTest();
    bool deleted = false;
    Kv::SessionMgr* going = window(Kv::SessionMgr::get(0, true), Kv::SessionMgr::get(1, true));
    GoingWithItsWindow::asItGoes = [going, &deleted] {
        delete going;
        deleted = true;
    };
    go();
    return deleted;
}

} // namespace
KV_INSTANCE_BODY_F(SessionTest, ACompanionThatDeletesItsOwnWindowAsItGoesAtUnloadFreesItOnce)
{
    std::optional<Kv::SessionRegistry> going(std::in_place);
    EXPECT_TRUE(deletedByItsCompanion([](Kv::SessionMgr* first, Kv::SessionMgr*) { return first; },
                                      [&going] { going.reset(); }))
        << "the road was reached";
}
KV_INSTANCE_BODY_F(SessionTest, ACompanionThatDeletesItsOwnWindowAsItGoesWithItsRemovalFreesItOnce)
{
    EXPECT_TRUE(deletedByItsCompanion([](Kv::SessionMgr*, Kv::SessionMgr* second) { return second; },
                                      [] { Kv::SessionMgr::remove(1); }))
        << "the road was reached";
}

namespace {

/// What the listener of `namedOnceTheDesignWent` does besides the unload.
struct Unloading {
    /// It closes the window before the unload.
    bool closesFirst = false;
    /// The third design goes as another window says goodbye in the unload, not after it.
    bool asAWindowGoes = false;
    /// It asks the window what it names once the third design went.
    bool asksTheWindow = true;
};

/// Switches the window from the first design to the second; a listener of the coming of the second's
/// document switches it to the third instead, unloads the library and destroys the third design's
/// session, as HOW says. The designs are opened by OPEN. Answers what the window names then, where
/// the listener asks it.
Kv::AssetSession* namedOnceTheDesignWent(const std::function<Kr::Document*(const wchar_t*)>& open, Unloading how)
{
    std::optional<Kv::SessionRegistry> going(std::in_place);
    const auto sessionOf = [](Kr::Document* document) {
        return Kv::SessionMgr::assetSession(document->assets().front().get());
    };
    Kr::Document* first = open(L"First");
    Kr::Document* second = open(L"Second");
    Kr::Document* third = open(L"Third");
    Kv::AssetSession* firstSession = sessionOf(first);
    EXPECT_TRUE(Kv::SessionMgr::get(0, true)->currentAssetSession(firstSession));
    Kv::SessionMgr::get(0, true)->activate();
    Kv::AssetSession* next = sessionOf(second);
    struct Unloads final : Kr::DocumentEventSite {
        Unloads() { Kr::DocumentEventSource::get().subscribe(this); }
        ~Unloads() override { Kr::DocumentEventSource::get().unsubscribe(this); }
        void documentPreActivate(Kr::DocumentEvent* event) override
        {
            if (event->document() != second || !std::exchange(armed, false))
                return;
            Kv::SessionMgr* window = Kv::SessionMgr::get(0, false);
            shown = window->currentAssetSession(third);
            if (how.closesFirst)
                Kv::SessionMgr::remove(0);
            if (how.asAWindowGoes) {
                Kv::AssetSession* design = third;
                Kv::SessionMgr::get(1, true)->destroyingNotification()->subscribe(this,
                                                                                  [design] { design->destroy(); });
            }
            going->reset();
            if (!how.asAWindowGoes)
                third->destroy();
            if (!how.asksTheWindow)
                return;
            named = window->currentAssetSession();
            document = window->currentDocumentSession();
        }
        std::optional<Kv::SessionRegistry>* going = nullptr;
        Kr::Document* second = nullptr;
        Kv::AssetSession* third = nullptr;
        Unloading how;
        bool armed = true, shown = false;
        Kv::AssetSession* named = nullptr;
        Kv::DocumentSession* document = nullptr;
    } unloads;
    unloads.going = &going;
    unloads.second = second;
    unloads.third = sessionOf(third);
    unloads.how = how;

    EXPECT_FALSE(Kv::SessionMgr::get(0, false)->currentAssetSession(next)) << "the switch stopped";

    EXPECT_TRUE(!unloads.armed && unloads.shown && !going) << "the road was reached";
    EXPECT_EQ(unloads.document, nullptr);
    // The window is freed by now: a design destroyed later finds none of the windows left.
    firstSession->destroy();
    return unloads.named;
}

} // namespace

// A listener of the step before of the coming of the next design's document switches the window to
// a third design, unloads the library, which deletes the window, and then destroys the third
// design's session, which goes at once: no registry is left to take it out of the window deleted.
// The switch stops there and reads nothing of what that window names.
TEST_F(SessionTest, ASwitchWhoseListenerUnloadsTheLibraryReadsNothingOfTheDesignItsWindowNamedLast)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "SessionTest.ASwitchWhoseListenerUnloadsTheLibraryReadsNothingOfTheDesignItsWindowNamedLast",
        leaksLeftUnreported()));
}
KV_INSTANCE_BODY_F(SessionTest, ASwitchWhoseListenerUnloadsTheLibraryReadsNothingOfTheDesignItsWindowNamedLast)
{
    namedOnceTheDesignWent([this](const wchar_t* name) { return open(name); }, {.asksTheWindow = false});
}

// A registry goes, as the library unloads, and deletes its windows in turn: the first window's
// goodbye deletes the second window. The second window says goodbye once, and is freed once.
TEST_F(SessionTest, AWindowDeletedByAnEarlierWindowsGoodbyeAtUnloadSaysGoodbyeOnce)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "SessionTest.AWindowDeletedByAnEarlierWindowsGoodbyeAtUnloadSaysGoodbyeOnce", leaksLeftUnreported()));
}
KV_INSTANCE_BODY_F(SessionTest, AWindowDeletedByAnEarlierWindowsGoodbyeAtUnloadSaysGoodbyeOnce)
{
    int goodbyes = 0;
    bool deleted = false;
    {
        const Kv::SessionRegistry going;
        Kv::SessionMgr* first = Kv::SessionMgr::get(0, true);
        Kv::SessionMgr* second = Kv::SessionMgr::get(1, true);
        ASSERT_TRUE(first && second);
        second->destroyingNotification()->subscribe(&goodbyes, [&goodbyes] { ++goodbyes; });
        first->destroyingNotification()->subscribe(&deleted, [second, &deleted] {
            delete second;
            deleted = true;
        });
    }
    ASSERT_TRUE(deleted) << "the road was reached";
    EXPECT_EQ(goodbyes, 1) << "the second window said goodbye once";
}

// The same listener then asks the window what it shows once the third design went: the window the
// unload deleted, one the listener closed before the unload, and one closed before the unload whose
// design a window's goodbye destroys as the unload deletes it. Each names no design that went.
TEST_F(SessionTest, AWindowHeldAcrossAnUnloadNamesNoDesignDestroyedSince)
{
    for (const char* road : {"SessionTest.AWindowDeletedByTheUnloadNamesNoDesignDestroyedSince",
                             "SessionTest.AWindowClosedBeforeTheUnloadNamesNoDesignDestroyedSince",
                             "SessionTest.AWindowClosedBeforeTheUnloadNamesNoDesignDestroyedAsItUnloads"}) {
        SCOPED_TRACE(road);
        EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(road, leaksLeftUnreported()));
    }
}
KV_INSTANCE_BODY_F(SessionTest, AWindowDeletedByTheUnloadNamesNoDesignDestroyedSince)
{
    EXPECT_EQ(namedOnceTheDesignWent([this](const wchar_t* name) { return open(name); }, {}), nullptr)
        << "the window names a design that went";
}
KV_INSTANCE_BODY_F(SessionTest, AWindowClosedBeforeTheUnloadNamesNoDesignDestroyedSince)
{
    EXPECT_EQ(namedOnceTheDesignWent([this](const wchar_t* name) { return open(name); }, {.closesFirst = true}),
              nullptr)
        << "the window names a design that went";
}
KV_INSTANCE_BODY_F(SessionTest, AWindowClosedBeforeTheUnloadNamesNoDesignDestroyedAsItUnloads)
{
    EXPECT_EQ(namedOnceTheDesignWent([this](const wchar_t* name) { return open(name); },
                                     {.closesFirst = true, .asAWindowGoes = true}),
              nullptr)
        << "the window names a design that went";
}

// A companion told that a new session was made, a companion told that a new design session's command
// manager was made (inside the session's constructor), a listener of its begin, or a listener of the
// window's notice of a new document session destroys the session and announces again that its design,
// or its document, arrived. The session that went stands for nothing: the arrival announced last makes one,
// which every lookup and window finds and which ends once with the document. The autorun scripts are
// told once of each announcement whose session was entered: of the one made again alone where the
// first went before, and of both where it went once announced, the one made again first, since it is
// told inside the notice of the first.
TEST_F(SessionTest, AnArrivalAnnouncedAgainByAListenerThatDestroyedItsNewSessionMakesOneOfIt)
{
    using Trigger = Kr::PythonAutorunScripts::Trigger;
    enum class By { ACompanionAsItIsMade, ACompanionOfItsCommands, AListenerOfItsBegin, AListenerOfItsAnnouncement };
    struct Case {
        bool ofTheDesign;
        By by;
        std::vector<Trigger> scriptsTold;
    };
    const Case cases[] = {
        {true, By::ACompanionAsItIsMade, {}},
        {true, By::ACompanionOfItsCommands, {}},
        {true, By::AListenerOfItsBegin, {}},
        {false, By::ACompanionAsItIsMade, {Trigger::DocumentOpened}},
        {false, By::AListenerOfItsBegin, {Trigger::DocumentOpened}},
        {false, By::AListenerOfItsAnnouncement, {Trigger::DocumentOpened, Trigger::DocumentCreated}},
    };
    std::function<void(Kv::AssetSession*)>& assetSessionMade = tellMadeForThisTest<Kv::AssetSession>();
    std::function<void(Kv::DocumentSession*)>& documentSessionMade = tellMadeForThisTest<Kv::DocumentSession>();
    std::function<void(Kv::CommandMgr*)>& commandsMade = tellMadeForThisTest<Kv::CommandMgr>();
    // Held by the script too, which a close after the test may still tell.
    const auto told = std::make_shared<std::vector<Trigger>>();
    std::vector<Trigger>& triggers = *told;
    const int script =
        Kr::PythonAutorunScripts::get().add([told](Trigger trigger, Kr::Status&) { told->push_back(trigger); });
    KvTest::restoreAfterThisTest([script] { Kr::PythonAutorunScripts::get().remove(script); });
    Hearing hearing(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ofTheDesign ? "the design's" : "the document's") + " session, by "
                     + std::to_string(static_cast<int>(c.by)));
        Kv::Session* went = nullptr;
        const auto goesAndIsAnnouncedAgain = [&went](Kv::Session* session) {
            went = session;
            if (auto* design = dynamic_cast<Kv::AssetSession*>(session)) {
                Kr::AssetEvent again(design->asset());
                session->destroy();
                Kr::AssetEventSource::get().fireAssetHalfOpened(&again);
                return;
            }
            Kr::DocumentEvent again(static_cast<Kv::DocumentSession*>(session)->document());
            session->destroy();
            Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
        };
        bool armed = false;
        const auto onceArmed = [&armed, &goesAndIsAnnouncedAgain](Kv::Session* session) {
            if (std::exchange(armed, false))
                goesAndIsAnnouncedAgain(session);
        };
        const auto arm = [&] {
            armed = true;
            if (c.by == By::ACompanionAsItIsMade && c.ofTheDesign)
                assetSessionMade = onceArmed;
            else if (c.by == By::ACompanionAsItIsMade)
                documentSessionMade = onceArmed;
            else if (c.by == By::ACompanionOfItsCommands)
                commandsMade = [&onceArmed](Kv::CommandMgr* made) { onceArmed(made->assetSession()); };
            else if (c.by == By::AListenerOfItsBegin)
                hearing.onBegin = [&onceArmed, ofTheDesign = c.ofTheDesign](Kv::Session* begun) {
                    if ((dynamic_cast<Kv::AssetSession*>(begun) != nullptr) == ofTheDesign)
                        onceArmed(begun);
                };
            else
                primary()->documentSessionCreatedNotification()->subscribe(
                    &armed, [&onceArmed](Kv::DocumentSession* made) { onceArmed(made); });
        };
        Kr::Document* document = nullptr;
        Kr::Asset* design = nullptr;
        if (c.ofTheDesign) {
            document = Kr::DocumentMgr::get().createDocument(L"Again");
            triggers.clear();
            arm();
            design = addDesign(document, L"Design");
        } else {
            triggers.clear();
            arm();
            document = Kr::DocumentMgr::get().createDocument(L"Again");
        }
        hearing.onBegin = {};
        primary()->documentSessionCreatedNotification()->unsubscribe(&armed);
        ASSERT_FALSE(armed) << "the session did not go";
        Kv::Session* standing = c.ofTheDesign ? static_cast<Kv::Session*>(Kv::SessionMgr::assetSession(design))
                                              : Kv::SessionMgr::documentSession(document);
        EXPECT_NE(standing, nullptr) << "what was announced last has no session";
        if (standing) {
            EXPECT_NE(standing, went);
            EXPECT_TRUE(standing->isBegun());
        }
        if (standing && c.ofTheDesign) {
            EXPECT_EQ(primary()->sessions(), std::vector<Kv::AssetSession*>{Kv::SessionMgr::assetSession(design)});
        }
        EXPECT_EQ(triggers, c.scriptsTold) << "what the autorun scripts were told";
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        if (standing) {
            EXPECT_EQ(hearing.heard[standing], (std::vector<std::string>{"begin", "end"}));
        }
        EXPECT_TRUE(primary()->sessions().empty());
        hearing.heard.clear();
    }
}

// A session that a listener of its begin destroys, or whose document it closes, with or without a
// throw, that a companion destroys as its begun flag is set, or that a client destroys once it is
// entered; of an asset or of a document. Every listener told of its begin is told of its end, once,
// and one whose begin the session's going passed over hears neither.
TEST_F(SessionTest, ASessionThatGoesOnceItsBeginWasToldTellsItsEndToEveryListenerThatHeardTheBegin)
{
    enum class How { DestroyedInItsBegin, DocumentClosedInItsBegin, DestroyedAsItsBegunFlagIsSet, DestroyedByAClient };
    struct Case {
        bool ofAsset;
        How how;
        bool throws;
    };
    std::vector<Case> cases;
    for (const bool ofAsset : {true, false})
        for (const How how : {How::DestroyedInItsBegin, How::DocumentClosedInItsBegin,
                              How::DestroyedAsItsBegunFlagIsSet, How::DestroyedByAClient})
            for (const bool throws : {false, true})
                if (!throws || how == How::DestroyedInItsBegin || how == How::DocumentClosedInItsBegin)
                    cases.push_back({ofAsset, how, throws});
    std::function<void(Kv::AssetSession*)>& assetSessionMade = tellMadeForThisTest<Kv::AssetSession>();
    std::function<void(Kv::DocumentSession*)>& documentSessionMade = tellMadeForThisTest<Kv::DocumentSession>();
    Hearing first(-100), destroyer(0), last(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ofAsset ? "asset" : "document") + ", how " + std::to_string(static_cast<int>(c.how))
                     + (c.throws ? ", throws" : ""));
        const auto goes = [&c](Kv::Session* session) {
            if (c.how == How::DocumentClosedInItsBegin)
                Kr::DocumentMgr::get().closeDocument(documentOf(session));
            else
                session->destroy();
            if (c.throws)
                throw std::runtime_error("the listener failed");
        };
        bool told = false;
        const auto arm = [&] {
            if (c.how == How::DestroyedInItsBegin || c.how == How::DocumentClosedInItsBegin)
                destroyer.onBegin = [&](Kv::Session* session) {
                    if (!std::exchange(told, true))
                        goes(session);
                };
            const auto onBegun = [&](Kv::Session* made) {
                made->begunNotification()->subscribe(made, [&told, made](bool begun) {
                    if (begun && !std::exchange(told, true))
                        made->destroy();
                });
            };
            if (c.how == How::DestroyedAsItsBegunFlagIsSet && c.ofAsset)
                assetSessionMade = onBegun;
            else if (c.how == How::DestroyedAsItsBegunFlagIsSet)
                documentSessionMade = onBegun;
        };
        Kr::Document* document = nullptr;
        if (c.ofAsset) {
            document = Kr::DocumentMgr::get().createDocument(L"Made");
            arm();
            try {
                // The design is not read again: a listener may have closed its document.
                document->createAsset(L"Design", "TalvexAssetType");
            } catch (const std::runtime_error&) {
            }
        } else {
            arm();
            try {
                document = Kr::DocumentMgr::get().createDocument(L"Made");
            } catch (const std::runtime_error&) {
            }
        }
        if (c.how == How::DestroyedByAClient) {
            ASSERT_NE(document, nullptr);
            Kv::Session* session =
                c.ofAsset ? static_cast<Kv::Session*>(sessionOf(document)) : Kv::SessionMgr::documentSession(document);
            ASSERT_NE(session, nullptr);
            told = true;
            session->destroy();
        }
        EXPECT_TRUE(told) << "the session did not go";
        if (c.how == How::DocumentClosedInItsBegin) {
            EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0) << "the listener did not close the document";
        }
        destroyer.onBegin = {};
        assetSessionMade = {};
        documentSessionMade = {};
        for (auto& documents = Kr::DocumentMgr::get(); documents.documents() > 0;)
            ASSERT_TRUE(documents.closeDocument(documents.document(documents.documents() - 1)));
        for (const Hearing* listener : {&first, &destroyer})
            for (const auto& [session, heard] : listener->heard)
                EXPECT_EQ(heard, (std::vector<std::string>{"begin", "end"}))
                    << "listener " << listener->eventOrder() << " heard a session's begin and end apart";
        for (const auto& [session, heard] : last.heard)
            EXPECT_TRUE(heard == (std::vector<std::string>{"begin", "end"}) || heard.empty())
                << "the last listener heard " << heard.size() << " notices of a session";
        EXPECT_EQ(first.heard.size(), c.ofAsset ? 2U : 1U) << "the first listener heard no begin of each session";
        // A design still open is named by its session's end: of both sessions, or of the document's
        // alone where the listener closed it.
        EXPECT_EQ(first.endedWithTheirDesign.size(), c.ofAsset && c.how != How::DocumentClosedInItsBegin ? 1U : 0U)
            << "the end of a session named no design of it";
        for (Hearing* listener : {&first, &destroyer, &last}) {
            listener->heard.clear();
            listener->endedWithTheirDesign.clear();
        }
    }
}

// A listener of the end of a session that goes, told as it goes, destroys it again, closes its
// document, throws, closes it and throws, or shows the session again and takes its lock; the session goes at a client's
// hands once entered, at a listener's of its begin, or with its document as the registry ends it. Every listener hears
// one end of it, the later ones reading what the session still names, the throw comes out of what made the session go,
// and nothing of it is left: no window shows it, no lock is held for it.
TEST_F(SessionTest, AListenerOfTheEndOfASessionThatGoesMayDestroyCloseOrThrowAndTheEndIsToldOnce)
{
    countForThisTest<Kv::AssetSession>();
    countForThisTest<Kv::DocumentSession>();
    enum class Goes { ByAClient, InItsBegin, WithItsDocument };
    enum class Then { DestroysAgain, ClosesTheDocument, Throws, ClosesAndThrows, ShowsAndLocksItAgain };
    /// Reads what a listener of the end reads of an asset session: its design and that design's
    /// document.
    struct Reader final : Kv::SessionEventSite {
        int ends = 0;
        Reader()
        {
            eventOrder(100);
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~Reader() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionEndForAsset(Kv::AssetSessionEvent* event) override
        {
            ++ends;
            if (Kr::AssetUtil::isValidAsset(event->assetSession()->asset())) {
                EXPECT_FALSE(event->assetSession()->asset()->document()->assets().empty());
            }
        }
        void sessionEndForDocument(Kv::DocumentSessionEvent*) override { ++ends; }
    };
    for (const bool ofAsset : {true, false})
        for (const Goes goes : {Goes::ByAClient, Goes::InItsBegin, Goes::WithItsDocument})
            for (const Then then : {Then::DestroysAgain, Then::ClosesTheDocument, Then::Throws, Then::ClosesAndThrows,
                                    Then::ShowsAndLocksItAgain}) {
                if (then == Then::ShowsAndLocksItAgain && !ofAsset)
                    continue;
                SCOPED_TRACE(std::string(ofAsset ? "asset" : "document") + ", goes "
                             + std::to_string(static_cast<int>(goes)) + ", then "
                             + std::to_string(static_cast<int>(then)));
                const int assetSessions = live<Kv::AssetSession>();
                const int documentSessions = live<Kv::DocumentSession>();
                Hearing first(-100), actor(0);
                Reader reader;
                Kv::Session* gone = nullptr;
                bool acted = false;
                const bool throws = then == Then::Throws || then == Then::ClosesAndThrows;
                actor.onEnd = [&](Kv::Session* session) {
                    if (session != gone || std::exchange(acted, true))
                        return;
                    if (then == Then::DestroysAgain) {
                        session->destroy();
                    } else if (then == Then::ShowsAndLocksItAgain) {
                        auto* shown = static_cast<Kv::AssetSession*>(session);
                        primary()->currentAssetSession(shown);
                        Kv::SessionMgr::pushAssetSessionDocumentLock(shown);
                    } else if (then != Then::Throws) {
                        Kr::DocumentMgr::get().closeDocument(documentOf(session));
                    }
                    if (throws)
                        throw std::runtime_error("the listener of the end failed");
                };
                if (goes == Goes::InItsBegin)
                    actor.onBegin = [&](Kv::Session* session) {
                        if (gone || ofAsset != (dynamic_cast<Kv::AssetSession*>(session) != nullptr))
                            return;
                        gone = session;
                        session->destroy();
                    };
                bool thrown = false;
                Kr::Document* document = nullptr;
                try {
                    document = Kr::DocumentMgr::get().createDocument(L"Goes");
                    // The design is not read again: a listener may have closed its document.
                    if (document && Kr::DocumentMgr::get().isValid(document))
                        document->createAsset(L"Design", "TalvexAssetType");
                } catch (const std::runtime_error&) {
                    thrown = true;
                }
                if (goes != Goes::InItsBegin) {
                    ASSERT_NE(document, nullptr);
                    gone = ofAsset ? static_cast<Kv::Session*>(sessionOf(document))
                                   : Kv::SessionMgr::documentSession(document);
                    ASSERT_NE(gone, nullptr);
                    try {
                        if (goes == Goes::ByAClient)
                            gone->destroy();
                        else
                            Kr::DocumentMgr::get().closeDocument(document);
                    } catch (const std::runtime_error&) {
                        thrown = true;
                    }
                }
                EXPECT_TRUE(acted) << "the listener of the end was not told";
                if (document && Kr::DocumentMgr::get().isValid(document)) {
                    // The session that went is shown nowhere, nor holds a lock, in what stays.
                    for (Kv::AssetSession* shown : primary()->sessions())
                        EXPECT_TRUE(Kv::SessionMgr::assetSessionExists(shown));
                    if (ofAsset && goes == Goes::ByAClient) {
                        EXPECT_EQ(document->lockCount(L"AssetSessionDocumentLock"), 0);
                    }
                }
                EXPECT_EQ(thrown, throws) << "the listener's throw";
                actor.onBegin = {};
                actor.onEnd = {};
                for (auto& documents = Kr::DocumentMgr::get(); documents.documents() > 0;)
                    ASSERT_TRUE(documents.closeDocument(documents.document(documents.documents() - 1)));
                for (const Hearing* listener : {&first, &actor})
                    for (const auto& [session, heard] : listener->heard)
                        EXPECT_EQ(heard, (std::vector<std::string>{"begin", "end"}))
                            << "listener " << listener->eventOrder() << " heard a session's begin and end apart";
                // The session that goes as its begin is told begins and ends for no later listener.
                EXPECT_EQ(reader.ends, static_cast<int>(first.heard.size()) - (goes == Goes::InItsBegin ? 1 : 0));
                EXPECT_EQ(live<Kv::AssetSession>(), assetSessions);
                EXPECT_EQ(live<Kv::DocumentSession>(), documentSessions);
            }
}

// A client destroys the design's session that its window shows active, holding its document's lock,
// and a listener told that the window let it go (as the registry's close tells, which leaves it
// active to its end) closes its document, destroys it again, throws or makes another session
// current. Its end is told once, after that notice, to the listener that heard its begin; the window
// shows it no more, and no lock is held for it.
TEST_F(SessionTest, AnActiveSessionThatAClientDestroysEndsOnceWhateverAListenerOfItsRemovalDoes)
{
    enum class Then { ClosesTheDocument, DestroysAgain, Throws, ShowsAnother };
    struct Ends final : Kv::SessionEventSite {
        std::vector<std::string>* told = nullptr;
        Ends() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Ends() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionEndForAsset(Kv::AssetSessionEvent*) override { told->push_back("end"); }
    };
    for (const Then then : {Then::ClosesTheDocument, Then::DestroysAgain, Then::Throws, Then::ShowsAnother}) {
        SCOPED_TRACE("then " + std::to_string(static_cast<int>(then)));
        Hearing first(-100);
        auto* other = open(L"Other");
        auto* shown = open(L"Shown");
        Kv::AssetSession* session = activate(shown);
        Kv::SessionMgr::pushAssetSessionDocumentLock(session);
        ASSERT_EQ(shown->lockCount(L"AssetSessionDocumentLock"), 1);
        std::vector<std::string> told;
        Ends ends;
        ends.told = &told;
        bool acted = false;
        const auto& removed = primary()->assetSessionRemovedNotification();
        removed->subscribe(&told, [&](Kv::AssetSession* left) {
            told.push_back("removed");
            if (left != session || std::exchange(acted, true))
                return;
            if (then == Then::ClosesTheDocument)
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(shown));
            else if (then == Then::DestroysAgain)
                left->destroy();
            else if (then == Then::ShowsAnother)
                EXPECT_TRUE(primary()->currentAssetSession(sessionOf(other)));
            else
                throw std::runtime_error("the listener of the removal failed");
        });
        bool thrown = false;
        try {
            session->destroy();
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        removed->unsubscribe(&told);
        EXPECT_EQ(thrown, then == Then::Throws);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front(), "removed");
        EXPECT_EQ(told.back(), "end");
        EXPECT_EQ(std::count(told.begin(), told.end(), "end"), 1);
        EXPECT_EQ(first.heard[session], (std::vector<std::string>{"begin", "end"}));
        EXPECT_NE(primary()->currentAssetSession(), session) << "the window still shows the session that went";
        for (Kv::AssetSession* left : primary()->sessions())
            EXPECT_TRUE(Kv::SessionMgr::assetSessionExists(left)) << "the window lists the session that went";
        if (Kr::DocumentMgr::get().isValid(shown)) {
            EXPECT_EQ(shown->lockCount(L"AssetSessionDocumentLock"), 0) << "the lock taken for it stands";
        }
        Kr::DocumentMgr::get().closeAll();
    }
}

// The window lets go of the design's session it shows active: a client takes it out of the window, a
// client destroys it, or its document closes; a listener told that the window let it go makes another
// session current there. The switch leaves the session that went, which is not filed back into the
// window's history: the window lists it no more, and tells of its removal once.
TEST_F(SessionTest, ASessionTheWindowLetsGoOfIsNotFiledBackByAListenersSwitchAwayFromIt)
{
    enum class Goes { OutOfTheWindow, ByAClient, WithItsDocument };
    for (const Goes goes : {Goes::OutOfTheWindow, Goes::ByAClient, Goes::WithItsDocument}) {
        SCOPED_TRACE("goes " + std::to_string(static_cast<int>(goes)));
        auto* other = open(L"Other");
        auto* shown = open(L"Shown");
        Kv::AssetSession* session = activate(shown);
        int removals = 0;
        const auto& removed = primary()->assetSessionRemovedNotification();
        removed->subscribe(&removals, [&](Kv::AssetSession* left) {
            if (left != session || ++removals > 1)
                return;
            EXPECT_TRUE(primary()->currentAssetSession(sessionOf(other)));
        });
        if (goes == Goes::OutOfTheWindow)
            primary()->removeAssetSession(session);
        else if (goes == Goes::ByAClient)
            session->destroy();
        else
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(shown));
        removed->unsubscribe(&removals);
        EXPECT_EQ(removals, 1) << "the window told of the session's removal " << removals << " times";
        EXPECT_EQ(primary()->activeAssetSession(), sessionOf(other));
        const auto& listed = primary()->sessions();
        EXPECT_EQ(std::find(listed.begin(), listed.end(), session), listed.end())
            << "the window lists the session it let go";
        Kr::DocumentMgr::get().closeAll();
    }
}

// A client destroys the design's session that its window lists and shows, and that a second window
// shows too, and a listener told that the first window let it go makes another session current in
// the second window, which still shows the one that goes, and may then throw. That switch files the
// session that goes in the second window's history, which lets it go in turn: no window lists or
// shows it once it is destroyed, and what the windows answer afterwards reads nothing freed.
TEST_F(SessionTest, ASessionThatAClientDestroysIsListedByNoWindowThatAListenerSwitchesAwayFromIt)
{
    Kv::SessionMgr* second = Kv::SessionMgr::get(1, true);
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "the listener throws" : "the listener returns");
        auto* other = open(L"Other");
        auto* shown = open(L"Shown");
        Kv::AssetSession* session = activate(shown);
        ASSERT_TRUE(second->currentAssetSession(session));
        second->activate();
        const auto& removed = primary()->assetSessionRemovedNotification();
        bool acted = false;
        removed->subscribe(&acted, [&](Kv::AssetSession* left) {
            if (left != session || std::exchange(acted, true))
                return;
            EXPECT_TRUE(second->currentAssetSession(sessionOf(other)));
            if (throws)
                throw std::runtime_error("the listener of the removal failed");
        });
        bool thrown = false;
        try {
            session->destroy();
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        removed->unsubscribe(&acted);
        EXPECT_TRUE(acted);
        EXPECT_EQ(thrown, throws);
        for (Kv::SessionMgr* window : {primary(), second}) {
            EXPECT_NE(window->currentAssetSession(), session) << "a window still shows the session that went";
            for (Kv::AssetSession* left : window->sessions())
                EXPECT_TRUE(Kv::SessionMgr::assetSessionExists(left)) << "a window lists the session that went";
            window->getOpenAssetSession();
        }
        EXPECT_EQ(second->currentAssetSession(), sessionOf(other));
        Kr::DocumentMgr::get().closeAll();
    }
}

// A client takes the design's session out of the window that shows it, and the first listener told
// of it destroys the session or closes its document. The session is kept until every listener of the
// removal was told: a later listener is told of a session that answers `destroyed()` and names no
// design, not of freed memory, and the window neither shows nor lists it afterwards.
TEST_F(SessionTest, ASessionThatAListenerOfItsRemovalDestroysIsToldDestroyedToTheListenersAfterIt)
{
    for (const bool closesItsDocument : {false, true}) {
        SCOPED_TRACE(closesItsDocument ? "the first listener closes its document" : "the first listener destroys it");
        Kr::Document* shown = open(L"Shown");
        Kv::AssetSession* session = activate(shown);
        int first = 0, later = 0;
        bool destroyedAsToldLater = false;
        const Kr::Asset* namedAsToldLater = nullptr;
        const auto& removed = primary()->assetSessionRemovedNotification();
        removed->subscribe(&first, [&](Kv::AssetSession* left) {
            if (left != session || ++first > 1)
                return;
            if (closesItsDocument)
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(shown));
            else
                session->destroy();
        });
        removed->subscribe(&later, [&](Kv::AssetSession* left) {
            if (left != session || ++later > 1)
                return;
            destroyedAsToldLater = left->destroyed();
            namedAsToldLater = left->asset();
        });
        primary()->removeAssetSession(session);
        removed->unsubscribe(&first);
        removed->unsubscribe(&later);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(later, 1);
        EXPECT_TRUE(destroyedAsToldLater) << "a later listener was told of a session that lives";
        EXPECT_EQ(namedAsToldLater, nullptr) << "a later listener was told of a session naming its design";
        EXPECT_EQ(primary()->currentAssetSession(), nullptr);
        for (Kv::AssetSession* left : primary()->sessions())
            EXPECT_TRUE(Kv::SessionMgr::assetSessionExists(left)) << "the window lists the session that went";
        Kr::DocumentMgr::get().closeAll();
    }
}

// A client takes the design's session out of the window that shows it; a listener told of it
// destroys the session, opens documents, one of whose sessions may be made at the address of the one
// destroyed, makes the newest of them current and, in one row, then makes another session current.
// The window shows the session the listener made current, or files the one it left in its history:
// nothing made meanwhile is taken for the session let go. Only an allocator that hands freed memory
// straight back would put the newcomer there: the body plays in an instance of its own whose
// allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, ASessionMadeCurrentByAListenerThatDestroyedTheOneTheWindowLetsGoIsShownAndFiledThere)
{
    for (const bool switchesAway : {false, true}) {
        SCOPED_TRACE(switchesAway ? "the listener switches away from the newcomer" : "the newcomer stays current");
        Kr::Document* other = open(L"Other");
        Kr::Document* shown = open(L"Shown");
        Kv::AssetSession* session = activate(shown);
        const void* const sessionAt = session; // its address alone, once it is freed
        Kv::AssetSession* newcomer = nullptr;
        bool acted = false;
        const auto& removed = primary()->assetSessionRemovedNotification();
        removed->subscribe(&acted, [&](Kv::AssetSession* left) {
            if (static_cast<const void*>(left) != sessionAt || std::exchange(acted, true))
                return;
            session->destroy();
            // The one made at its address where one lands there, else the last one made.
            KvTest::madeWhereOneWent(sessionAt, [&] { return newcomer = sessionOf(open(L"Next")); });
            EXPECT_TRUE(primary()->currentAssetSession(newcomer));
            if (switchesAway) {
                EXPECT_TRUE(primary()->currentAssetSession(sessionOf(other)));
            }
        });
        primary()->removeAssetSession(session);
        removed->unsubscribe(&acted);
        ASSERT_NE(newcomer, nullptr);
        const auto& listed = primary()->sessions();
        if (switchesAway) {
            EXPECT_EQ(primary()->activeAssetSession(), sessionOf(other));
            EXPECT_NE(std::find(listed.begin(), listed.end(), newcomer), listed.end())
                << "the window left the newcomer out of its history";
        } else {
            EXPECT_EQ(primary()->activeAssetSession(), newcomer) << "the window dropped the newcomer it shows";
        }
        Kr::DocumentMgr::get().closeAll();
    }
}

// A client takes the design's session out of the window that shows it, and the session is shown
// there again and then left for another: by a listener told of the removal, or by the client once
// the removal returned or its listener threw. The window files a session it leaves in its history,
// as every switch does: its note that it lets the session go lasts until the session is shown again,
// and not past the removal.
TEST_F(SessionTest, ASessionShownAgainDuringOrAfterItsRemovalIsFiledWhenTheWindowLeavesIt)
{
    enum class When { DuringTheRemoval, AfterItReturned, AfterItsListenerThrew };
    for (const When when : {When::DuringTheRemoval, When::AfterItReturned, When::AfterItsListenerThrew}) {
        SCOPED_TRACE("when " + std::to_string(static_cast<int>(when)));
        Kr::Document* other = open(L"Other");
        Kr::Document* shown = open(L"Shown");
        Kv::AssetSession* session = activate(shown);
        const auto showAgainAndLeave = [&] {
            EXPECT_TRUE(primary()->currentAssetSession(session));
            EXPECT_TRUE(primary()->currentAssetSession(sessionOf(other)));
        };
        int told = 0;
        const auto& removed = primary()->assetSessionRemovedNotification();
        removed->subscribe(&told, [&](Kv::AssetSession* left) {
            if (left != session || ++told > 1)
                return;
            if (when == When::DuringTheRemoval) {
                EXPECT_TRUE(primary()->currentAssetSession(sessionOf(other)));
                showAgainAndLeave();
            } else if (when == When::AfterItsListenerThrew) {
                throw std::runtime_error("the listener of the removal failed");
            }
        });
        bool thrown = false;
        try {
            primary()->removeAssetSession(session);
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        removed->unsubscribe(&told);
        EXPECT_EQ(told, 1);
        EXPECT_EQ(thrown, when == When::AfterItsListenerThrew);
        if (when != When::DuringTheRemoval)
            showAgainAndLeave();
        EXPECT_EQ(primary()->activeAssetSession(), sessionOf(other));
        const auto& listed = primary()->sessions();
        EXPECT_NE(std::find(listed.begin(), listed.end(), session), listed.end())
            << "the window left the session it showed again out of its history";
        Kr::DocumentMgr::get().closeAll();
    }
}

// A document that has a session is announced opened again, which makes it a second session, and a
// listener of that session's begin closes the document. The first session has ended as the second
// came, and the second, whose document closed as it began, goes too, told its end after its begin:
// the registry holds no session for the closed document and none names it, so that a document
// opened at its address is not taken for it.
TEST_F(SessionTest, ADocumentClosedAsTheSessionOfItsSecondAnnouncementBeginsLeavesNoSessionOfIt)
{
    Kr::Document* document = open(L"Again");
    Kv::DocumentSession* first = Kv::SessionMgr::documentSession(document);
    ASSERT_NE(first, nullptr);
    const void* const documentAt = document; // its address alone, once it is closed
    Hearing closer(0);
    const Kv::Session* second = nullptr;
    closer.onBegin = [&](Kv::Session* begun) {
        if (second || begun == first || !dynamic_cast<Kv::DocumentSession*>(begun))
            return;
        second = begun;
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
    };
    Kr::DocumentEvent again(document);
    Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
    closer.onBegin = {};
    ASSERT_NE(second, nullptr) << "announcing the document again made no second session";
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document));
    EXPECT_EQ(closer.heard[first], (std::vector<std::string>{"end"}));
    EXPECT_EQ(closer.heard[second], (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(Kv::SessionMgr::documentSession(static_cast<const Kr::Document*>(documentAt)), nullptr)
        << "the closed document's place finds a session";
    std::vector<Kv::DocumentSession*> documents;
    Kv::SessionMgr::documentSessions(documents);
    for (Kv::DocumentSession* left : documents)
        EXPECT_NE(static_cast<const void*>(left->document()), documentAt) << "a session names the closed document";
}

// A document session in which the user chose to go on with a first edit, which a client destroys:
// the collaboration helper, which forgets a session as it ends, tracks it no more, and a document
// session made at its address afterwards is not taken for it. Only an allocator that hands freed
// memory straight back puts the newcomer there: the body plays in an instance of its own whose
// allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, ADocumentSessionThatAClientDestroysIsTrackedNoMoreNorIsANewcomerAtItsAddress)
{
    auto& tracked = Kv::IRHelper::get();
    Kr::Document* document = open(L"Tracked");
    Kv::DocumentSession* session = Kv::SessionMgr::documentSession(document);
    ASSERT_NE(session, nullptr);
    tracked.trackDocumentSession(session);
    ASSERT_TRUE(tracked.isDocumentSessionTracked(session));

    const void* const destroyedAt = session; // its address alone, once it is freed
    session->destroy();
    EXPECT_FALSE(tracked.isDocumentSessionTracked(static_cast<const Kv::DocumentSession*>(destroyedAt)))
        << "a destroyed session is still tracked";
    Kv::DocumentSession* newcomer =
        KvTest::madeWhereOneWent(destroyedAt, [this] { return Kv::SessionMgr::documentSession(open(L"Next")); });
    ASSERT_NE(newcomer, nullptr) << "no document session was made at the destroyed one's address";
    EXPECT_FALSE(tracked.isDocumentSessionTracked(newcomer)) << "the newcomer is taken for the destroyed session";
}

// A client destroys the design's session that its window shows, and a listener told that the window
// let it go closes the session's document and opens others, one of whose designs is made at the
// address of the design that closed. The session's end, told as it goes after that, names no design:
// neither the newcomer nor its document is taken for the session's. Only an allocator that hands
// freed memory straight back puts the newcomer there: the body plays in an instance of its own whose
// allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, ASessionThatAClientDestroysNamesNoNewcomerAtItsClosedDesignsAddressAsItEnds)
{
    Kr::Document* shown = open(L"Shown");
    Kv::AssetSession* session = activate(shown);
    const void* const designAt = session->asset(); // its address alone, once it is closed
    Kr::Asset* newcomer = nullptr;
    const auto& removed = primary()->assetSessionRemovedNotification();
    removed->subscribe(&newcomer, [&](Kv::AssetSession* left) {
        if (left != session || !Kr::DocumentMgr::get().isValid(shown))
            return;
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(shown));
        newcomer = KvTest::madeWhereOneWent(designAt, [this] { return open(L"Next")->assets().front().get(); });
    });
    Hearing ends(0);
    const Kr::Asset* namedAtItsEnd = nullptr;
    const Kv::DocumentSession* itsDocumentAtItsEnd = nullptr;
    ends.onEnd = [&](Kv::Session* ended) {
        if (ended != session)
            return;
        namedAtItsEnd = session->asset();
        itsDocumentAtItsEnd = session->documentSession();
    };
    session->destroy();
    removed->unsubscribe(&newcomer);
    ASSERT_NE(newcomer, nullptr) << "no design was made at the closed one's address";
    EXPECT_EQ(ends.heard[session], (std::vector<std::string>{"end"}));
    EXPECT_NE(namedAtItsEnd, newcomer) << "the session's end named the newcomer as its design";
    EXPECT_TRUE(ends.endedWithTheirDesign.empty()) << "the session's end named an open design";
    EXPECT_EQ(itsDocumentAtItsEnd, nullptr) << "the session's end named the newcomer's document as its own";
}

// A client destroys a document's session, and the first listener told of its end closes the
// document and opens others, one of which is made at the address of the one that closed. A listener
// told of the end after it finds the session naming no document: the newcomer is not taken for the
// session's. Only an allocator that hands freed memory straight back puts the newcomer there: the
// body plays in an instance of its own whose allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, ADocumentSessionThatAClientDestroysNamesNoNewcomerAtItsClosedDocumentsAddressAsItEnds)
{
    Kr::Document* document = open(L"Shown");
    Kv::DocumentSession* session = Kv::SessionMgr::documentSession(document);
    ASSERT_NE(session, nullptr);
    Hearing closer(-100), later(100);
    Kr::Document* newcomer = nullptr;
    closer.onEnd = [&](Kv::Session* ended) {
        if (ended != session || !Kr::DocumentMgr::get().isValid(document))
            return;
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        newcomer = KvTest::openWhereOneClosed(document, [this] { return open(L"Next"); });
    };
    const Kr::Document* namedAtItsEnd = nullptr;
    later.onEnd = [&](Kv::Session* ended) {
        if (ended == session)
            namedAtItsEnd = session->document();
    };
    session->destroy();
    closer.onEnd = later.onEnd = {};
    ASSERT_NE(newcomer, nullptr) << "no document was made at the closed one's address";
    EXPECT_EQ(later.heard[session], (std::vector<std::string>{"end"}));
    EXPECT_NE(namedAtItsEnd, newcomer) << "the session's end named the newcomer as its document";
}

// A client destroys a design's session, or its document's, and the first listener told of its end
// announces the design or the document again, which makes it a new session, then closes the document
// and opens others, one of which lays a design or a document at the address of the one that closed.
// The close ends the new session; a listener told of the first session's end after that finds it
// naming neither what closed nor the newcomer. Only an allocator that hands freed memory straight
// back puts the newcomer there: the body plays in an instance of its own whose allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, ASessionThatAClientDestroysNamesNoNewcomerThoughItsDesignOrDocumentHadANewSessionAsItClosed)
{
    for (const bool ofTheDesign : {true, false}) {
        SCOPED_TRACE(ofTheDesign ? "the design's session" : "the document's session");
        Kr::Document* document = open(L"Shown");
        Kr::Asset* design = document->assets().front().get();
        Kv::Session* session =
            ofTheDesign ? static_cast<Kv::Session*>(activate(document)) : Kv::SessionMgr::documentSession(document);
        ASSERT_NE(session, nullptr);
        const void* const closedAt = ofTheDesign ? static_cast<const void*>(design) : document;
        Hearing closer(-100), later(100);
        const void* newcomer = nullptr;
        Kv::Session* again = nullptr;
        closer.onEnd = [&](Kv::Session* ended) {
            if (ended != session || !Kr::DocumentMgr::get().isValid(document))
                return;
            if (ofTheDesign) {
                Kr::AssetEvent event(design);
                Kr::AssetEventSource::get().fireAssetHalfOpened(&event);
                again = Kv::SessionMgr::assetSession(design);
            } else {
                Kr::DocumentEvent event(document);
                Kr::DocumentEventSource::get().fireDocumentHalfOpened(&event);
                again = Kv::SessionMgr::documentSession(document);
            }
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
            newcomer = KvTest::madeWhereOneWent(closedAt, [&] {
                Kr::Document* next = open(L"Next");
                return ofTheDesign ? static_cast<const void*>(next->assets().front().get()) : next;
            });
        };
        const void* namedAtItsEnd = nullptr;
        later.onEnd = [&](Kv::Session* ended) {
            if (ended != session)
                return;
            if (ofTheDesign)
                namedAtItsEnd = static_cast<Kv::AssetSession*>(session)->asset();
            else
                namedAtItsEnd = static_cast<Kv::DocumentSession*>(session)->document();
        };
        session->destroy();
        closer.onEnd = later.onEnd = {};
        ASSERT_NE(again, nullptr) << "announcing it again made no new session";
        EXPECT_NE(again, session);
        ASSERT_NE(newcomer, nullptr) << "nothing was made at the closed one's address";
        EXPECT_EQ(later.heard[session], (std::vector<std::string>{"end"}));
        EXPECT_EQ(namedAtItsEnd, nullptr) << "the session's end named what lies at its closed one's address";
        Kr::DocumentMgr::get().closeAll();
    }
}

// A client fires a document session's begin on a thread of its own, so that a copy of it is queued
// for the user-interface thread, and then destroys the session; a document session is made at its
// address before the copy's turn. The copy is dropped: no site is told of the newcomer by it. Only an
// allocator that hands freed memory straight back puts the newcomer there: the body plays in an
// instance of its own whose allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, AQueuedCopyOfASessionEventIsNotTakenForANewcomerAtItsFreedSessionsAddress)
{
    struct Begins final : Kv::SessionEventSite {
        std::vector<const Kv::Session*> heard;
        Begins() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Begins() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override { heard.push_back(event->session()); }
    } begins;
    Kv::DocumentSession* session = Kv::SessionMgr::documentSession(open(L"Queued"));
    ASSERT_NE(session, nullptr);
    std::thread([session] {
        Kv::DocumentSessionEvent event(session);
        Kv::SessionEventSource::get().fireSessionBeginForDocument(&event);
    }).join();
    ASSERT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 1U);
    const void* const destroyedAt = session; // its address alone, once it is freed
    session->destroy();
    Kv::DocumentSession* newcomer =
        KvTest::madeWhereOneWent(destroyedAt, [this] { return Kv::SessionMgr::documentSession(open(L"Next")); });
    ASSERT_NE(newcomer, nullptr) << "no document session was made at the destroyed one's address";
    begins.heard.clear();
    EXPECT_EQ(Kr::DelayedEventMgr::get().fireQueuedEvents(), 0U);
    EXPECT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 0U);
    EXPECT_TRUE(begins.heard.empty()) << "the copy told the newcomer's begin";
}

// A client fires a session event on a thread of its own, so that a copy of it is queued for the
// user-interface thread; the session goes before the copy's turn comes, or a site told of the copy
// first closes the session's document (of an end, a later site then hears the close's end alone).
// Of each of the seven events: the copy reaches no site once its session went, and nothing reads the
// freed session.
TEST_F(SessionTest, AQueuedCopyOfASessionEventWhoseSessionWentReachesNoSite)
{
    ASSERT_TRUE(Kr::OS::platformIsUIThread());
    enum class Kind { BeginAsset, BeginDocument, Activate, PostActivate, Deactivate, EndAsset, EndDocument };
    /// Hears every session event, reading the session of each, and closes its document as it hears
    /// one when armed.
    struct Reading final : Kv::SessionEventSite {
        std::vector<Kind> heard;
        bool closes = false;
        explicit Reading(int order)
        {
            eventOrder(order);
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~Reading() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void told(Kind kind, Kv::Session* session)
        {
            heard.push_back(kind);
            EXPECT_GE(session->workspaceIndex(), 0);
            if (std::exchange(closes, false))
                Kr::DocumentMgr::get().closeDocument(documentOf(session));
        }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override { told(Kind::BeginAsset, event->session()); }
        void sessionBeginForDocument(Kv::DocumentSessionEvent* event) override
        {
            told(Kind::BeginDocument, event->session());
        }
        void sessionActivateForAsset(Kv::AssetSessionEvent* event) override { told(Kind::Activate, event->session()); }
        void sessionPostActivateForAsset(Kv::AssetSessionEvent* event) override
        {
            told(Kind::PostActivate, event->session());
        }
        void sessionDeactivateForAsset(Kv::AssetSessionEvent* event) override
        {
            told(Kind::Deactivate, event->session());
        }
        void sessionEndForAsset(Kv::AssetSessionEvent* event) override { told(Kind::EndAsset, event->session()); }
        void sessionEndForDocument(Kv::DocumentSessionEvent* event) override
        {
            told(Kind::EndDocument, event->session());
        }
    };
    const auto fire = [](Kind kind, Kv::AssetSession* asset, Kv::DocumentSession* document) {
        auto& source = Kv::SessionEventSource::get();
        Kv::AssetSessionEvent ofAsset(asset, {});
        Kv::DocumentSessionEvent ofDocument(document);
        switch (kind) {
        case Kind::BeginAsset: source.fireSessionBeginForAsset(&ofAsset); break;
        case Kind::BeginDocument: source.fireSessionBeginForDocument(&ofDocument); break;
        case Kind::Activate: source.fireSessionActivateForAsset(&ofAsset); break;
        case Kind::PostActivate: source.fireSessionPostActivateForAsset(&ofAsset); break;
        case Kind::Deactivate: source.fireSessionDeactivateForAsset(&ofAsset); break;
        case Kind::EndAsset: source.fireSessionEndForAsset(&ofAsset); break;
        case Kind::EndDocument: source.fireSessionEndForDocument(&ofDocument); break;
        }
    };
    for (const Kind kind : {Kind::BeginAsset, Kind::BeginDocument, Kind::Activate, Kind::PostActivate, Kind::Deactivate,
                            Kind::EndAsset, Kind::EndDocument})
        for (const bool byAnEarlierSite : {false, true}) {
            // A site's closing tells every site the session's end: a later site hears that end once,
            // and not the copy's.
            const bool anEnd = kind == Kind::EndAsset || kind == Kind::EndDocument;
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + (byAnEarlierSite ? ", by an earlier site" : ""));
            Kr::Document* document = open(L"Queued");
            Kv::AssetSession* asset = sessionOf(document);
            Kv::DocumentSession* session = Kv::SessionMgr::documentSession(document);
            ASSERT_NE(asset, nullptr);
            ASSERT_NE(session, nullptr);
            Reading closer(-100), later(100);
            std::thread([&fire, kind, asset, session] { fire(kind, asset, session); }).join();
            if (byAnEarlierSite)
                closer.closes = true;
            else
                ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
            closer.heard.clear();
            later.heard.clear();
            // A copy whose session went before its turn is dropped as no longer valid.
            EXPECT_EQ(Kr::DelayedEventMgr::get().fireQueuedEvents(), byAnEarlierSite ? 1U : 0U);
            EXPECT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 0U);
            if (byAnEarlierSite) {
                EXPECT_EQ(closer.heard.front(), kind) << "the copy did not reach the first site";
                EXPECT_FALSE(closer.closes) << "the first site did not close the document";
            } else {
                EXPECT_TRUE(closer.heard.empty()) << "a copy of a freed session's event was delivered";
            }
            EXPECT_EQ(std::count(later.heard.begin(), later.heard.end(), kind), byAnEarlierSite && anEnd ? 1 : 0)
                << "a copy of a freed session's event was delivered";
            Kr::DocumentMgr::get().closeAll();
        }
}

// A client takes the design's session that the window shows out of the window: the window shows
// none from then on. A listener of the removal that shows the session there again, the one the window
// showed or one the window did not show, has the last word: the window shows the session, which is
// active with its document, rather than show nothing while the session it dropped stays active; and
// leaving it afterwards files it in the history and leaves it. So it does where the listener throws
// then; where it closes the session's document, the window shows none.
TEST_F(SessionTest, ASessionThatAListenerOfItsRemovalShowsAgainStaysCurrentWhereItIsActive)
{
    // The last row's session has ended before its removal: showing it again makes it active no more,
    // and the window shows none after all.
    enum class Listener {
        ShowsNothing,
        ShowsItAgain,
        ShowsItInsteadOfAnother,
        ShowsItAndThrows,
        ShowsItAndClosesIt,
        ShowsItEnded
    };
    for (const Listener listener : {Listener::ShowsNothing, Listener::ShowsItAgain, Listener::ShowsItInsteadOfAnother,
                                    Listener::ShowsItAndThrows, Listener::ShowsItAndClosesIt, Listener::ShowsItEnded}) {
        SCOPED_TRACE("listener " + std::to_string(static_cast<int>(listener)));
        Kr::Document* other = open(L"Other");
        Kr::Document* shown = open(L"Shown");
        Kv::AssetSession* session = sessionOf(shown);
        activate(listener == Listener::ShowsItInsteadOfAnother ? other : shown);
        bool acted = false;
        const auto& removed = primary()->assetSessionRemovedNotification();
        removed->subscribe(&acted, [&](Kv::AssetSession* left) {
            if (left != session || std::exchange(acted, true) || listener == Listener::ShowsNothing)
                return;
            EXPECT_TRUE(primary()->currentAssetSession(session));
            if (listener == Listener::ShowsItAndThrows)
                throw std::runtime_error("shown again");
            if (listener == Listener::ShowsItAndClosesIt) {
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(shown));
            }
        });
        if (listener == Listener::ShowsItEnded)
            session->end();
        bool thrown = false;
        try {
            primary()->removeAssetSession(session);
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        removed->unsubscribe(&acted);
        ASSERT_TRUE(acted);
        EXPECT_EQ(thrown, listener == Listener::ShowsItAndThrows);
        if (listener == Listener::ShowsNothing || listener == Listener::ShowsItAndClosesIt
            || listener == Listener::ShowsItEnded) {
            EXPECT_EQ(primary()->activeAssetSession(), nullptr) << "the window shows the session it let go";
            Kr::DocumentMgr::get().closeAll();
            continue;
        }
        EXPECT_EQ(primary()->activeAssetSession(), session) << "the window shows none of its active sessions";
        EXPECT_TRUE(session->isActive());
        EXPECT_TRUE(session->documentSession()->isActive());
        EXPECT_FALSE(sessionOf(other)->isActive());

        EXPECT_TRUE(primary()->currentAssetSession(sessionOf(other)));
        EXPECT_FALSE(session->isActive());
        EXPECT_FALSE(session->documentSession()->isActive());
        const auto& listed = primary()->sessions();
        EXPECT_NE(std::find(listed.begin(), listed.end(), session), listed.end());
        Kr::DocumentMgr::get().closeAll();
    }
}

// A document whose session stands is announced opened again, which makes it a new session in the
// first one's place. The first one goes as the second comes: it is told its end, the window that
// announced it made announces it closed, and it is freed, rather than stay begun where nobody can
// reach it. A listener of its end may close the document, which then has no session, or throw, which
// comes out of the announcement once the second session stands.
TEST_F(SessionTest, ADocumentAnnouncedAgainWhileItsSessionStandsEndsThatSessionForTheNewOne)
{
    countForThisTest<Kv::Session>();
    enum class AtItsEnd { NothingHappens, AListenerClosesTheDocument, AListenerThrows };
    for (const AtItsEnd atItsEnd :
         {AtItsEnd::NothingHappens, AtItsEnd::AListenerClosesTheDocument, AtItsEnd::AListenerThrows}) {
        SCOPED_TRACE("at its end " + std::to_string(static_cast<int>(atItsEnd)));
        Hearing hearing(0);
        std::vector<std::pair<std::string, const Kv::Session*>> announced;
        primary()->documentSessionCreatedNotification()->subscribe(
            &announced, [&announced](Kv::DocumentSession* made) { announced.emplace_back("created", made); });
        primary()->documentSessionOpenedNotification()->subscribe(
            &announced, [&announced](Kv::DocumentSession* made) { announced.emplace_back("opened", made); });
        primary()->documentSessionClosedNotification()->subscribe(
            &announced, [&announced](Kv::DocumentSession* closed) { announced.emplace_back("closed", closed); });
        Kr::Document* document = open(L"Again");
        Kv::DocumentSession* first = Kv::SessionMgr::documentSession(document);
        ASSERT_NE(first, nullptr);
        hearing.onEnd = [&](Kv::Session* ended) {
            if (ended != first)
                return;
            if (atItsEnd == AtItsEnd::AListenerClosesTheDocument) {
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
            }
            if (atItsEnd == AtItsEnd::AListenerThrows)
                throw std::runtime_error("at the end");
        };
        const int madeBefore = CountingSide<Kv::Session>::s_made;
        bool thrown = false;
        try {
            Kr::DocumentEvent again(document);
            Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        hearing.onEnd = {};
        EXPECT_EQ(thrown, atItsEnd == AtItsEnd::AListenerThrows);
        EXPECT_EQ(hearing.heard[first], (std::vector<std::string>{"begin", "end"}));
        std::vector<Kv::DocumentSession*> documents;
        Kv::SessionMgr::documentSessions(documents);
        if (atItsEnd == AtItsEnd::AListenerClosesTheDocument) {
            EXPECT_TRUE(documents.empty()) << "a session stands for the closed document";
            EXPECT_EQ(CountingSide<Kv::Session>::s_made, madeBefore) << "a session was made for the closed document";
            EXPECT_EQ(announced,
                      (std::vector<std::pair<std::string, const Kv::Session*>>{{"created", first}, {"closed", first}}));
        } else {
            Kv::DocumentSession* second = Kv::SessionMgr::documentSession(document);
            ASSERT_NE(second, nullptr);
            EXPECT_NE(second, first);
            EXPECT_EQ(documents, std::vector<Kv::DocumentSession*>{second});
            EXPECT_EQ(hearing.heard[second], (std::vector<std::string>{"begin"}));
            EXPECT_TRUE(second->isBegun());
            EXPECT_EQ(announced, (std::vector<std::pair<std::string, const Kv::Session*>>{
                                     {"created", first}, {"closed", first}, {"opened", second}}));
        }
        Kr::DocumentMgr::get().closeAll();
        primary()->documentSessionCreatedNotification()->unsubscribe(&announced);
        primary()->documentSessionOpenedNotification()->unsubscribe(&announced);
        primary()->documentSessionClosedNotification()->unsubscribe(&announced);
        EXPECT_EQ(CountingSide<Kv::Session>::s_gone, CountingSide<Kv::Session>::s_made)
            << "a session of the closed document was never freed";
    }
}

// A document closes, and a listener of its session's end announces it created again, or opened
// again. The close under way makes no new session of it: none is left in the registry for the closed
// document, naming it, for one opened later at its address to be taken for.
TEST_F(SessionTest, ADocumentAnnouncedAgainAsItsCloseEndsItsSessionHasNoNewSession)
{
    for (const bool created : {true, false}) {
        SCOPED_TRACE(created ? "announced created" : "announced opened");
        Hearing hearing(0);
        Kr::Document* document = open(L"Closing");
        const void* const documentAt = document; // its address alone, once it is closed
        Kv::DocumentSession* session = Kv::SessionMgr::documentSession(document);
        bool announced = false;
        hearing.onEnd = [&](Kv::Session* ended) {
            if (ended != session || std::exchange(announced, true))
                return;
            Kr::DocumentEvent again(document);
            if (created)
                Kr::DocumentEventSource::get().fireDocumentCreated(&again);
            else
                Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
        };
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        hearing.onEnd = {};
        EXPECT_TRUE(announced);
        EXPECT_EQ(Kv::SessionMgr::documentSession(static_cast<const Kr::Document*>(documentAt)), nullptr)
            << "the closed document's place finds a session";
        std::vector<Kv::DocumentSession*> documents;
        Kv::SessionMgr::documentSessions(documents);
        EXPECT_TRUE(documents.empty()) << "a session stands for the closed document";
    }
}

// A document closes, and a listener of its session's end, or of the end of its second design's
// session once the first design has closed, announces that first design created or opened again.
// The close under way makes no new session of it: none is left in the registry for a design that is
// deleted with its document, naming it, for a newcomer at its address to be taken for.
TEST_F(SessionTest, ADesignAnnouncedAgainAsItsDocumentClosesHasNoNewSession)
{
    for (const bool byTheDocument : {true, false})
        for (const bool created : {true, false}) {
            SCOPED_TRACE(std::string(byTheDocument ? "the document's session" : "the second design's session")
                         + (created ? " announces it created" : " announces it opened"));
            Hearing hearing(0);
            Kr::Document* document = open(L"Closing");
            Kr::Asset* design = document->assets().front().get();
            const void* const designAt = design; // its address alone, once it is closed
            Kv::Session* announcer = byTheDocument
                                       ? static_cast<Kv::Session*>(Kv::SessionMgr::documentSession(document))
                                       : Kv::SessionMgr::assetSession(addDesign(document, L"Second"));
            ASSERT_NE(announcer, nullptr);
            bool announced = false;
            hearing.onEnd = [&](Kv::Session* ended) {
                if (ended != announcer || std::exchange(announced, true))
                    return;
                Kr::AssetEvent again(design);
                if (created)
                    Kr::AssetEventSource::get().fireAssetCreated(&again);
                else
                    Kr::AssetEventSource::get().fireAssetHalfOpened(&again);
            };
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
            hearing.onEnd = {};
            EXPECT_TRUE(announced);
            EXPECT_EQ(Kv::SessionMgr::assetSession(static_cast<const Kr::Asset*>(designAt)), nullptr)
                << "the closed design's place finds a session";
            std::vector<Kv::AssetSession*> sessions;
            Kv::SessionMgr::assetSessions(sessions);
            EXPECT_TRUE(sessions.empty()) << "a session stands for the closed design";
            // What stood for the closed design goes, so that the tests after this one find none.
            for (Kv::AssetSession* left : sessions)
                left->destroy();
        }
}

namespace {

/// A listener of the document events told after the registry, which announces a document again as
/// it hears that its close can no longer be refused, or that it closed.
struct AnnouncesAgainAsItCloses final : Kr::DocumentEventSite {
    enum class When { Closing, Closed };
    Kr::Document* target = nullptr;
    When when = When::Closed;
    bool created = true;
    bool announced = false;
    /// Told after the registry, or before it where ORDER is below the registry's.
    explicit AnnouncesAgainAsItCloses(int order = 1)
    {
        eventOrder(order);
        Kr::DocumentEventSource::get().subscribe(this);
    }
    ~AnnouncesAgainAsItCloses() override { Kr::DocumentEventSource::get().unsubscribe(this); }
    void documentClosing(Kr::DocumentClosingEvent* event) override
    {
        if (when == When::Closing && event->timing() == Kr::Event::After)
            announce(event->document());
    }
    void documentClosed(Kr::DocumentEvent* event) override
    {
        if (when == When::Closed)
            announce(event->document());
    }
    void announce(Kr::Document* document)
    {
        if (!target || document != target || std::exchange(announced, true))
            return;
        Kr::DocumentEvent again(document);
        if (created)
            Kr::DocumentEventSource::get().fireDocumentCreated(&again);
        else
            Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
    }
};

} // namespace

// A document closes, and a listener told after the registry, or before it, that its close can no
// longer be refused, or that it closed, announces it created or opened again. No new session is made
// for a document that goes: none is left in the registry for it once it closed, nor begun for it and
// ended by the close under way, and its own session ends once.
TEST_F(SessionTest, ADocumentAnnouncedAgainByAListenerOfItsCloseHasNoNewSession)
{
    using When = AnnouncesAgainAsItCloses::When;
    for (const int order : {1, -1})
        for (const When when : {When::Closing, When::Closed})
            for (const bool created : {true, false}) {
                SCOPED_TRACE(std::string(order < 0 ? "before the registry, " : "after the registry, ")
                             + (when == When::Closing ? "as it closes" : "once it closed")
                             + (created ? ", announced created" : ", announced opened"));
                Hearing hearing(0);
                Kr::Document* document = open(L"Closing");
                const void* const documentAt = document; // its address alone, once it is closed
                Kv::Session* const session = Kv::SessionMgr::documentSession(document);
                Kv::Session* const design = sessionOf(document);
                AnnouncesAgainAsItCloses announcer(order);
                announcer.target = document;
                announcer.when = when;
                announcer.created = created;
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
                EXPECT_TRUE(announcer.announced);
                EXPECT_EQ(Kv::SessionMgr::documentSession(static_cast<const Kr::Document*>(documentAt)), nullptr)
                    << "the closed document's place finds a session";
                const std::vector<std::string> whole{"begin", "end"};
                EXPECT_EQ(hearing.heard,
                          (std::map<const Kv::Session*, std::vector<std::string>>{{session, whole}, {design, whole}}))
                    << "a session was begun for the closing document";
                std::vector<Kv::DocumentSession*> documents;
                Kv::SessionMgr::documentSessions(documents);
                EXPECT_TRUE(documents.empty()) << "a session stands for the closed document";
                // What stood for the closed document goes, so that the tests after this one find none.
                for (Kv::DocumentSession* left : documents)
                    left->destroy();
            }
}

// A listener told after the registry that a document closed announces it created again, and a
// document is opened later at its address. The newcomer has a session of its own, and its coming
// ends no session: none was left for the closed document to be taken for the newcomer's. Only an
// allocator that hands freed memory straight back puts the newcomer there: the body plays in an
// instance of its own whose allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, ADocumentAnnouncedAgainOnceItClosedLeavesNoSessionForANewcomerAtItsAddress)
{
    Kr::Document* document = Kr::DocumentMgr::get().createDocument(L"Closing");
    const void* const documentAt = document; // its address alone, once it is closed
    {
        AnnouncesAgainAsItCloses announcer;
        announcer.target = document;
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        EXPECT_TRUE(announcer.announced);
    }
    Hearing hearing(0);
    Kr::Document* newcomer =
        KvTest::openWhereOneClosed(documentAt, [] { return Kr::DocumentMgr::get().createDocument(L"Newcomer"); });
    ASSERT_NE(newcomer, nullptr) << "no document was made at the closed one's address";
    Kv::DocumentSession* its = Kv::SessionMgr::documentSession(newcomer);
    ASSERT_NE(its, nullptr) << "the newcomer has no session";
    EXPECT_EQ(its->document(), newcomer);
    // The documents opened on the way that landed elsewhere were closed again, each session ending
    // once it began; none made before heard its end.
    for (const auto& [session, heard] : hearing.heard)
        EXPECT_EQ(heard.front(), "begin") << "the newcomer's coming ended a session";
    EXPECT_EQ(hearing.heard[its], (std::vector<std::string>{"begin"}));
    std::vector<Kv::DocumentSession*> documents;
    Kv::SessionMgr::documentSessions(documents);
    EXPECT_EQ(documents, std::vector<Kv::DocumentSession*>{its});
}

// A document is announced opened again while the window shows one of its designs, and its new
// session takes the place of the active one. A document session is activated only by a switch
// between designs of different documents: the new one starts inactive, stays so while the window
// switches between the document's designs, and the next switch to another document leaves the
// document once, as the data model hears it, and the switch back activates the new session.
TEST_F(SessionTest, ADocumentSessionThatReplacesTheActiveOneStartsInactiveUntilTheWindowSwitchesDocuments)
{
    Kr::Document* other = open(L"Other");
    Kr::Document* document = open(L"Shown");
    Kv::AssetSession* design = activate(document);
    Kv::AssetSession* part = Kv::SessionMgr::assetSession(addDesign(document, L"Part"));
    ASSERT_TRUE(Kv::SessionMgr::documentSession(document)->isActive());
    struct Told final : Kr::DocumentEventSite {
        const Kr::Document* document = nullptr;
        std::vector<std::string> heard;
        Told() { Kr::DocumentEventSource::get().subscribe(this); }
        ~Told() override { Kr::DocumentEventSource::get().unsubscribe(this); }
        void note(Kr::DocumentEvent* event, const char* what)
        {
            if (event->document() == document)
                heard.push_back(what);
        }
        void documentPreActivate(Kr::DocumentEvent* event) override { note(event, "coming"); }
        void documentPostDeactivate(Kr::DocumentEvent* event) override { note(event, "left"); }
    } told;
    told.document = document;

    Kr::DocumentEvent again(document);
    Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
    Kv::DocumentSession* second = Kv::SessionMgr::documentSession(document);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(primary()->activeAssetSession(), design);
    EXPECT_EQ(primary()->activeDocumentSession(), second);
    EXPECT_TRUE(second->isBegun());
    EXPECT_FALSE(second->isActive());
    EXPECT_TRUE(primary()->currentAssetSession(part));
    EXPECT_FALSE(second->isActive()) << "a switch within the document activated its session";
    EXPECT_TRUE(told.heard.empty());

    EXPECT_TRUE(primary()->currentAssetSession(sessionOf(other)));
    EXPECT_FALSE(second->isActive());
    EXPECT_TRUE(Kv::SessionMgr::documentSession(other)->isActive());
    EXPECT_TRUE(primary()->currentAssetSession(design));
    EXPECT_TRUE(second->isActive());
    EXPECT_FALSE(Kv::SessionMgr::documentSession(other)->isActive());
    EXPECT_EQ(told.heard, (std::vector<std::string>{"left", "coming"}));
}

// A listener told that the document of the session a window leaves is about to be left closes it, as
// the window switches to another document's session or is left itself. The leaving tells nothing more
// of the closed document: its later steps would name the deleted document.
TEST_F(SessionTest, ADocumentClosedAsItIsAboutToBeLeftIsToldNothingMoreOfItsLeaving)
{
    struct Closer final : Kr::DocumentEventSite {
        Kr::Document* target = nullptr;
        const void* closedAt = nullptr; // its address alone, once it is closed
        int toldAfter = 0;
        Closer() { Kr::DocumentEventSource::get().subscribe(this); }
        ~Closer() override { Kr::DocumentEventSource::get().unsubscribe(this); }
        void documentPreDeactivate(Kr::DocumentEvent* event) override
        {
            if (!target || event->document() != target)
                return;
            closedAt = std::exchange(target, nullptr);
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(event->document()));
        }
        void documentPostDeactivate(Kr::DocumentEvent* event) override
        {
            if (closedAt && static_cast<const void*>(event->document()) == closedAt)
                ++toldAfter;
        }
    };
    for (const bool theWindowIsLeft : {false, true}) {
        SCOPED_TRACE(theWindowIsLeft ? "the window is left" : "another document's session is shown");
        Kr::Document* other = open(L"Other");
        activate(open(L"Leaving"));
        Closer closer;
        closer.target = Kv::SessionMgr::get(0, true)->activeDocumentSession()->document();
        if (theWindowIsLeft)
            primary()->deactivate();
        else
            EXPECT_TRUE(primary()->currentAssetSession(sessionOf(other)));
        ASSERT_NE(closer.closedAt, nullptr) << "the road was reached";
        EXPECT_EQ(closer.toldAfter, 0) << "the closed document was told it was left";
        EXPECT_EQ(primary()->activeAssetSession(), theWindowIsLeft ? nullptr : sessionOf(other));
        EXPECT_EQ(Kv::SessionMgr::documentSession(other)->isActive(), !theWindowIsLeft);
        Kr::DocumentMgr::get().closeAll();
    }
}

// A document is announced opened again while its session stands; a listener of that session's end
// throws, and one of the new session's begin throws too. The first throw comes out of the
// announcement, the standing session has ended, and the new one went with its begin's throw, as
// any does: no session of the document stands.
TEST_F(SessionTest, AThrowOutOfAReplacedSessionsEndComesOutThoughTheNewSessionsBeginThrowsToo)
{
    Hearing hearing(0);
    Kr::Document* document = open(L"Again");
    Kv::DocumentSession* first = Kv::SessionMgr::documentSession(document);
    ASSERT_NE(first, nullptr);
    hearing.onEnd = [&](Kv::Session* ended) {
        if (ended == first)
            throw std::runtime_error("the end");
    };
    const Kv::Session* second = nullptr;
    hearing.onBegin = [&](Kv::Session* begun) {
        if (begun == first || !dynamic_cast<Kv::DocumentSession*>(begun))
            return;
        second = begun;
        throw std::runtime_error("the begin");
    };
    std::string thrown;
    try {
        Kr::DocumentEvent again(document);
        Kr::DocumentEventSource::get().fireDocumentHalfOpened(&again);
    } catch (const std::runtime_error& error) {
        thrown = error.what();
    }
    hearing.onEnd = {};
    hearing.onBegin = {};
    ASSERT_NE(second, nullptr) << "the road was reached";
    EXPECT_EQ(thrown, "the end");
    EXPECT_EQ(hearing.heard[first], (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(hearing.heard[second], (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(Kv::SessionMgr::documentSession(document), nullptr);
    std::vector<Kv::DocumentSession*> documents;
    Kv::SessionMgr::documentSessions(documents);
    EXPECT_TRUE(documents.empty()) << "a session stands that nobody begun";
}

// A listener of the removal of the session a window shows names it current there again, leaves the
// window, has a second window show the session, and names it current in the first one again, which,
// inactive, keeps it only for its next activation. A session shown again stays current where the
// window and it are active: the first window lets it go as a plain removal does, though it is active
// in the second.
TEST_F(SessionTest, ASessionThatAListenerOfItsRemovalNamesCurrentInTheWindowItLeftIsCurrentThereNoMore)
{
    Kv::AssetSession* session = activate(open(L"Shown"));
    Kv::SessionMgr* second = Kv::SessionMgr::get(1, true);
    bool acted = false;
    const auto& removed = primary()->assetSessionRemovedNotification();
    removed->subscribe(&acted, [&](Kv::AssetSession* left) {
        if (left != session || std::exchange(acted, true))
            return;
        EXPECT_TRUE(primary()->currentAssetSession(session));
        primary()->deactivate();
        EXPECT_TRUE(second->currentAssetSession(session));
        second->activate();
        EXPECT_TRUE(primary()->currentAssetSession(session));
    });
    primary()->removeAssetSession(session);
    removed->unsubscribe(&acted);
    ASSERT_TRUE(acted);
    EXPECT_FALSE(primary()->active());
    EXPECT_EQ(primary()->currentAssetSession(), nullptr) << "the window it let go of keeps it current";
    EXPECT_EQ(second->activeAssetSession(), session);
    EXPECT_TRUE(session->isActive());
    Kv::SessionMgr::remove(1);
    Kr::DocumentMgr::get().closeAll();
}

// A client's session is shown in a second window and is in the first one's history. A listener of
// its removal from the first window names it current there, and the session destroys itself as it
// is about to be shown, active still in the second window. The first window names it current no
// more: the session is freed as the removal returns.
TEST_F(SessionTest, ASessionDestroyedAsAListenerOfItsRemovalShowsItAgainIsCurrentThereNoMore)
{
    Kv::AssetSession* other = activate(open(L"Other"));
    GoneAsItIsShown* session = GoneAsItIsShown::make(open(L"Shown")->assets().front().get());
    ASSERT_NE(session, nullptr);
    session->begin();
    EXPECT_TRUE(primary()->currentAssetSession(session));
    EXPECT_TRUE(primary()->currentAssetSession(other));
    Kv::SessionMgr* second = Kv::SessionMgr::get(1, true);
    EXPECT_TRUE(second->currentAssetSession(session));
    second->activate();
    ASSERT_TRUE(session->isActive());
    bool acted = false;
    const auto& removed = primary()->assetSessionRemovedNotification();
    removed->subscribe(&acted, [&](Kv::AssetSession* left) {
        if (left != session || std::exchange(acted, true))
            return;
        session->goes = true;
        primary()->currentAssetSession(session);
        EXPECT_TRUE(session->destroyed());
    });
    primary()->removeAssetSession(session);
    removed->unsubscribe(&acted);
    ASSERT_TRUE(acted);
    EXPECT_EQ(primary()->currentAssetSession(), nullptr) << "the window names a session that is freed";
    EXPECT_EQ(second->currentAssetSession(), nullptr);
    Kv::SessionMgr::remove(1);
    Kr::DocumentMgr::get().closeAll();
}

namespace {

/// The roads by which a session goes as the window switches to it: a client's session destroys
/// itself as it is about to be shown, a listener told that its document came destroys it, or a
/// listener of the leaving of the design it follows, of the same document, does.
enum class Goes { ByItsOwnPreActivation, AsItsDocumentCame, AsTheDesignItFollowsIsLeft };
constexpr Goes everyRoad[] = {Goes::ByItsOwnPreActivation, Goes::AsItsDocumentCame, Goes::AsTheDesignItFollowsIsLeft};

/// A session of a design of SHOWN that goes by its road as the window switches to it, and the
/// listener that destroys it on that road once armed. It notes what the document it follows hears
/// of its coming and its leaving, after.
struct GoesAsItIsShown : Kr::DocumentEventSite, Kv::SessionEventSite {
    /// The session of PART, or, on the first road, a session of SHOWN's first design that destroys
    /// itself (null where none could be made). FOLLOWED is the session of SHOWN's first design.
    GoesAsItIsShown(Goes road, Kr::Document* shown, Kv::AssetSession* followed, Kv::AssetSession* part)
        : road(road)
        , shown(shown)
        , followed(followed)
        , session(part)
    {
        Kr::DocumentEventSource::get().subscribe(static_cast<Kr::DocumentEventSite*>(this));
        Kv::SessionEventSource::get().subscribe(static_cast<Kv::SessionEventSite*>(this), true);
        if (road != Goes::ByItsOwnPreActivation)
            return;
        GoneAsItIsShown* own = GoneAsItIsShown::make(shown->assets().front().get());
        session = own;
        if (!own)
            return;
        own->begin();
        own->goes = true;
    }
    ~GoesAsItIsShown() override
    {
        Kv::SessionEventSource::get().unsubscribe(static_cast<Kv::SessionEventSite*>(this), true);
        Kr::DocumentEventSource::get().unsubscribe(static_cast<Kr::DocumentEventSite*>(this));
    }
    /// What the window shows before it switches to the session: on the last road the design it
    /// follows, else the design of ANOTHER document.
    Kr::Document* shownBefore(Kr::Document* another) const
    {
        return road == Goes::AsTheDesignItFollowsIsLeft ? shown : another;
    }
    /// Follows SHOWN and readies the road, once the window shows what it leaves.
    void arm()
    {
        document = shown;
        if (road == Goes::AsItsDocumentCame)
            destroyedAsItCame = session;
        if (road == Goes::AsTheDesignItFollowsIsLeft)
            destroyedAsItIsLeft = session;
    }
    void documentPostActivate(Kr::DocumentEvent* event) override
    {
        if (event->document() != document)
            return;
        heard.push_back("came");
        if (destroyedAsItCame)
            std::exchange(destroyedAsItCame, nullptr)->destroy();
    }
    void documentPostDeactivate(Kr::DocumentEvent* event) override
    {
        if (event->document() == document)
            heard.push_back("left");
    }
    void sessionDeactivateForAsset(Kv::AssetSessionEvent* event) override
    {
        if (event->assetSession() == followed && destroyedAsItIsLeft)
            std::exchange(destroyedAsItIsLeft, nullptr)->destroy();
    }
    const Goes road;
    Kr::Document* const shown;
    Kv::AssetSession* const followed;
    Kv::AssetSession* session;
    /// The document followed: SHOWN once armed, none before or once the test sets it so.
    Kr::Document* document = nullptr;
    Kv::AssetSession* destroyedAsItCame = nullptr;
    Kv::AssetSession* destroyedAsItIsLeft = nullptr;
    std::vector<std::string> heard;
};

} // namespace

// A session goes as the window switches to it: a client's session destroys itself as it is about to
// be shown, a listener told that its document came destroys it, or a listener of the leaving of the
// design it follows, of the same document, does. The switch answers that it did not switch, and the
// window, whose session was left, shows none, rather than name the session that is freed as the switch
// returns; the document is left, as where the window shows none of its designs, rather than stay
// active beside the next one. The next switch shows what it names.
TEST_F(SessionTest, ASessionThatGoesAsTheWindowSwitchesToItIsShownNowhereNorIsItsDocumentLeftActive)
{
    for (const Goes goes : everyRoad) {
        SCOPED_TRACE("goes " + std::to_string(static_cast<int>(goes)));
        Kr::Document* otherDocument = open(L"Other");
        Kv::AssetSession* other = sessionOf(otherDocument);
        Kr::Document* shown = open(L"Shown");
        Kv::AssetSession* followed = sessionOf(shown);
        GoesAsItIsShown told(goes, shown, followed, Kv::SessionMgr::assetSession(addDesign(shown, L"Part")));
        ASSERT_NE(told.session, nullptr);
        activate(told.shownBefore(otherDocument));
        told.arm();
        EXPECT_FALSE(primary()->currentAssetSession(told.session));
        EXPECT_EQ(primary()->currentAssetSession(), nullptr) << "the window names a session that is freed";
        EXPECT_FALSE(other->isActive());
        EXPECT_FALSE(followed->isActive());
        EXPECT_FALSE(other->documentSession()->isActive());
        EXPECT_FALSE(Kv::SessionMgr::documentSession(shown)->isActive())
            << "the document stays active though the window shows none of its designs";
        const std::vector<std::string> leftOnly{"left"}, cameAndLeft{"came", "left"};
        EXPECT_EQ(told.heard, goes == Goes::AsTheDesignItFollowsIsLeft ? leftOnly : cameAndLeft);
        EXPECT_TRUE(primary()->currentAssetSession(other));
        EXPECT_EQ(primary()->activeAssetSession(), other);
        EXPECT_TRUE(other->isActive());
        EXPECT_TRUE(other->documentSession()->isActive());
        EXPECT_FALSE(Kv::SessionMgr::documentSession(shown)->isActive());
        Kr::DocumentMgr::get().closeAll();
    }
}

// A session goes as the window switches to it, by each road of the test above, and a listener told
// that its document is being left, as the window shows none, answers that leaving: it closes the
// document or the window, shows the session the window left, shows a design of the same document or
// of a third one, throws, shows one of those designs and throws, or throws and throws again out of a
// later step of that leaving. A window switched on shows what the listener named, that session alone
// active with its document alone; a window that shows none has no document active; either says once
// what it shows. The document hears of its leaving once, before and after, and the first throw comes
// out once the document was left all the same.
TEST_F(SessionTest, AListenerOfTheLeavingOfTheDocumentOfASessionThatGoesAsItIsShownMayCloseSwitchOrThrow)
{
    enum class Answer {
        ClosesTheDocument,
        ClosesTheWindow,
        ShowsTheSessionLeft,
        ShowsAnotherOfItsDesigns,
        ShowsAThirdDocument,
        Throws,
        ShowsAnotherOfItsDesignsAndThrows,
        ShowsAThirdDocumentAndThrows,
        ThrowsThenAgainAtTheFlag,
        ThrowsThenAgainAfter
    };
    struct Told final : GoesAsItIsShown {
        using GoesAsItIsShown::GoesAsItIsShown;
        void documentPreDeactivate(Kr::DocumentEvent* event) override
        {
            if (event->document() != document)
                return;
            ++leftBefore;
            if (std::exchange(armed, false))
                answer();
        }
        void documentPostDeactivate(Kr::DocumentEvent* event) override
        {
            if (event->document() != document)
                return;
            ++leftAfter;
            if (std::exchange(throwsAfter, false))
                throw std::runtime_error("the listener failed again");
        }
        std::function<void()> answer;
        bool armed = false;
        bool throwsAfter = false;
        int leftBefore = 0;
        int leftAfter = 0;
    };
    for (const Goes goes : everyRoad)
        for (const Answer answer : {Answer::ClosesTheDocument, Answer::ClosesTheWindow, Answer::ShowsTheSessionLeft,
                                    Answer::ShowsAnotherOfItsDesigns, Answer::ShowsAThirdDocument, Answer::Throws,
                                    Answer::ShowsAnotherOfItsDesignsAndThrows, Answer::ShowsAThirdDocumentAndThrows,
                                    Answer::ThrowsThenAgainAtTheFlag, Answer::ThrowsThenAgainAfter}) {
            SCOPED_TRACE("goes " + std::to_string(static_cast<int>(goes)) + ", answers "
                         + std::to_string(static_cast<int>(answer)));
            Kr::Document* otherDocument = open(L"Other");
            Kv::AssetSession* other = sessionOf(otherDocument);
            Kv::AssetSession* third = sessionOf(open(L"Third"));
            Kr::Document* shown = open(L"Shown");
            Kv::AssetSession* followed = sessionOf(shown);
            Kv::AssetSession* part = Kv::SessionMgr::assetSession(addDesign(shown, L"Part"));
            Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(shown, L"Sibling"));
            ASSERT_TRUE(other && third && followed && part && sibling);
            Told told(goes, shown, followed, part);
            Kv::AssetSession* session = told.session;
            ASSERT_NE(session, nullptr);
            Kv::AssetSession* left = goes == Goes::AsTheDesignItFollowsIsLeft ? followed : other;
            activate(told.shownBefore(otherDocument));
            told.arm();
            const bool throws = answer == Answer::Throws || answer == Answer::ShowsAnotherOfItsDesignsAndThrows
                             || answer == Answer::ShowsAThirdDocumentAndThrows
                             || answer == Answer::ThrowsThenAgainAtTheFlag || answer == Answer::ThrowsThenAgainAfter;
            bool closed = false, windowClosed = false;
            Kv::AssetSession* named = nullptr;
            told.answer = [&] {
                switch (answer) {
                case Answer::ClosesTheDocument: closed = Kr::DocumentMgr::get().closeDocument(shown); break;
                case Answer::ShowsTheSessionLeft: named = left; break;
                case Answer::ShowsAnotherOfItsDesigns: named = sibling; break;
                case Answer::ShowsAThirdDocument: named = third; break;
                case Answer::Throws: throw std::runtime_error("the listener failed");
                case Answer::ClosesTheWindow:
                    windowClosed = true;
                    Kv::SessionMgr::remove(0);
                    break;
                case Answer::ShowsAnotherOfItsDesignsAndThrows: named = sibling; break;
                case Answer::ShowsAThirdDocumentAndThrows: named = third; break;
                case Answer::ThrowsThenAgainAtTheFlag: break;
                case Answer::ThrowsThenAgainAfter: told.throwsAfter = true; break;
                }
                if (named)
                    primary()->currentAssetSession(named);
                if (throws)
                    throw std::runtime_error("the listener failed");
            };
            told.armed = true;
            // The document session of the design that goes, which the window leaves as it shows none.
            Kv::DocumentSession* leaving = Kv::SessionMgr::documentSession(shown);
            bool throwsAtTheFlag = answer == Answer::ThrowsThenAgainAtTheFlag;
            int key = 0;
            leaving->activeNotification()->subscribe(&key, [&throwsAtTheFlag](bool active) {
                if (!active && std::exchange(throwsAtTheFlag, false))
                    throw std::runtime_error("the listener failed again");
            });
            int announced = 0;
            Kv::AssetSession* announcedLast = other;
            primary()->activeSessionChangedNotification()->subscribe(&announced, [&] {
                ++announced;
                announcedLast = Kv::SessionMgr::get(0, true)->activeAssetSession();
            });
            std::string thrown;
            try {
                EXPECT_FALSE(primary()->currentAssetSession(session));
            } catch (const std::runtime_error& error) {
                thrown = error.what();
            }
            // What the listener closed went with what it subscribed there.
            if (!closed)
                leaving->activeNotification()->unsubscribe(&key);
            if (!windowClosed)
                primary()->activeSessionChangedNotification()->unsubscribe(&announced);
            EXPECT_EQ(thrown, throws ? "the listener failed" : "") << "the first throw goes on";
            if (answer != Answer::ClosesTheWindow) {
                EXPECT_EQ(announced, 1) << "the window says once what it shows";
                EXPECT_EQ(announcedLast, named) << "the window announced a session it does not show";
            }
            EXPECT_FALSE(told.armed || told.throwsAfter || throwsAtTheFlag) << "the listener was told";
            EXPECT_EQ(closed, answer == Answer::ClosesTheDocument);
            EXPECT_EQ(primary()->currentAssetSession(), named);
            std::vector<Kv::AssetSession*> sessions{other, third};
            if (!closed)
                sessions.insert(sessions.end(), {followed, sibling});
            for (Kv::AssetSession* one : sessions) {
                EXPECT_EQ(one->isActive(), one == named) << "a session the window does not show is active";
                EXPECT_EQ(one->documentSession()->isActive(),
                          named && one->documentSession() == named->documentSession())
                    << "a document the window shows none of is active, or the one it shows is not";
            }
            if (!closed) {
                EXPECT_EQ(told.leftBefore, 1) << "the document hears of its leaving once";
                EXPECT_EQ(told.leftAfter, 1);
            }
            told.document = nullptr;
            // The next switch shows what it names, its document alone active; a window made anew in the
            // place of the one closed is switched on first.
            EXPECT_TRUE(primary()->currentAssetSession(other));
            primary()->activate();
            EXPECT_TRUE(other->isActive());
            EXPECT_TRUE(other->documentSession()->isActive());
            EXPECT_FALSE(third->documentSession()->isActive());
            if (!closed) {
                EXPECT_FALSE(Kv::SessionMgr::documentSession(shown)->isActive()) << "two documents are active";
            }
            Kr::DocumentMgr::get().closeAll();
        }
}

// A session goes as the window switches to it, by each road of the tests above, and a listener told
// that its document's flag is lowered, as the window shows none of its designs, shows a sibling design
// of that document. The window shows the sibling, active with its document, which was last told that
// it came: brought again from its flag and then told the rest of its leaving, it comes once more.
TEST_F(SessionTest, ADesignShownFromTheFlagOfTheLeavingOfTheDocumentOfASessionThatGoesHasItLastToldThatItCame)
{
    for (const Goes goes : everyRoad) {
        SCOPED_TRACE("goes " + std::to_string(static_cast<int>(goes)));
        Kr::Document* otherDocument = open(L"Other");
        Kv::AssetSession* other = sessionOf(otherDocument);
        Kr::Document* shown = open(L"Shown");
        Kv::AssetSession* followed = sessionOf(shown);
        GoesAsItIsShown told(goes, shown, followed, Kv::SessionMgr::assetSession(addDesign(shown, L"Part")));
        Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(shown, L"Sibling"));
        ASSERT_TRUE(told.session && sibling);
        activate(told.shownBefore(otherDocument));
        told.arm();
        Kv::DocumentSession* leaving = Kv::SessionMgr::documentSession(shown);
        bool armed = true;
        int key = 0;
        leaving->activeNotification()->subscribe(&key, [&armed, sibling](bool active) {
            if (!active && std::exchange(armed, false))
                Kv::SessionMgr::get(0, true)->currentAssetSession(sibling);
        });
        EXPECT_FALSE(primary()->currentAssetSession(told.session));
        leaving->activeNotification()->unsubscribe(&key);
        EXPECT_FALSE(armed) << "the listener was told";
        EXPECT_EQ(primary()->activeAssetSession(), sibling);
        EXPECT_TRUE(sibling->isActive());
        EXPECT_FALSE(other->isActive() || followed->isActive());
        EXPECT_FALSE(other->documentSession()->isActive());
        EXPECT_TRUE(leaving->isActive());
        ASSERT_FALSE(told.heard.empty());
        EXPECT_EQ(told.heard.back(), "came") << "the document shown was last told that it left";
        Kr::DocumentMgr::get().closeAll();
    }
}

// A client's session destroys itself as it is about to be shown, and another is made at its address
// once it is freed. Nothing of the window takes the newcomer for the session that went: the window
// shows none and lists it nowhere, and the newcomer is shown, and left, as any session is. Only an
// allocator that hands freed memory straight back puts the newcomer there: the body plays in an
// instance of its own whose allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(
    SessionTest, ASessionThatGoesAsItIsShownLeavesNothingToTakeANewcomerAtItsAddressFor)
{
    Kv::AssetSession* other = activate(open(L"Other"));
    Kr::Document* shown = open(L"Shown");
    Kr::Asset* design = shown->assets().front().get();
    GoneAsItIsShown* gone = GoneAsItIsShown::make(design);
    ASSERT_NE(gone, nullptr);
    gone->begin();
    gone->goes = true;
    const void* const goneAt = gone; // its address alone, once it is freed
    EXPECT_FALSE(primary()->currentAssetSession(gone));
    std::vector<GoneAsItIsShown*> made;
    GoneAsItIsShown* newcomer = KvTest::madeWhereOneWent(goneAt, [&] {
        made.push_back(GoneAsItIsShown::make(design));
        return made.back();
    });
    ASSERT_NE(newcomer, nullptr) << "no session was made at the address of the one that went";
    newcomer->begin();
    EXPECT_EQ(primary()->currentAssetSession(), nullptr) << "the window takes the newcomer for the one that went";
    EXPECT_EQ(std::count(primary()->sessions().begin(), primary()->sessions().end(), newcomer), 0);
    EXPECT_FALSE(newcomer->isActive());
    EXPECT_TRUE(primary()->currentAssetSession(newcomer));
    EXPECT_TRUE(newcomer->isActive());
    EXPECT_TRUE(newcomer->documentSession()->isActive());
    EXPECT_FALSE(other->documentSession()->isActive());
    EXPECT_TRUE(primary()->currentAssetSession(other));
    EXPECT_FALSE(newcomer->isActive());
    EXPECT_FALSE(newcomer->documentSession()->isActive());
    for (GoneAsItIsShown* one : made)
        if (one)
            one->destroy();
}

// A listener of the leaving of the document shown makes the session just left current again, so that
// the switch under way, overtaken, brings that document back once it was left, and a listener throws
// out of that coming. The throw comes out of the switch, the window shows the session named, active
// with its document alone, and the document hears of its coming once.
TEST_F(SessionTest, ADocumentBroughtBackForTheSessionAListenerShowsAgainComesOnceThoughItsComingThrows)
{
    Kr::Document* leftDocument = open(L"Left");
    Kv::AssetSession* left = activate(leftDocument);
    Kv::AssetSession* asked = sessionOf(open(L"Asked"));
    struct Switcher final : Kr::DocumentEventSite {
        Switcher() { Kr::DocumentEventSource::get().subscribe(this); }
        ~Switcher() override { Kr::DocumentEventSource::get().unsubscribe(this); }
        void documentPreDeactivate(Kr::DocumentEvent* event) override
        {
            if (event->document() != leftDocument || acted)
                return;
            acted = true;
            Kv::SessionMgr::get(0, true)->currentAssetSession(left);
            armed = true;
        }
        void documentPreActivate(Kr::DocumentEvent* event) override
        {
            if (event->document() != leftDocument)
                return;
            ++comings;
            if (std::exchange(armed, false))
                throw std::runtime_error("the listener failed");
        }
        Kr::Document* leftDocument = nullptr;
        Kv::AssetSession* left = nullptr;
        bool acted = false;
        bool armed = false;
        int comings = 0;
    } switcher;
    switcher.leftDocument = leftDocument;
    switcher.left = left;
    EXPECT_THROW(primary()->currentAssetSession(asked), std::runtime_error);
    EXPECT_EQ(primary()->currentAssetSession(), left);
    EXPECT_TRUE(left->isActive());
    EXPECT_TRUE(left->documentSession()->isActive());
    EXPECT_FALSE(asked->documentSession()->isActive());
    EXPECT_EQ(switcher.comings, 1) << "the document hears of its coming twice";
}

// A companion that reads its design's or its document's session as it goes with it, as the document
// closes, finds it whole (the design's with its managers, its destruction told), and one that then
// destroys it again frees it once.
KV_TEST_F_IN_AN_INSTANCE(SessionTest, ACompanionThatReadsAndDestroysItsSessionAsItGoesFindsItWholeAndFreesItOnce)
{
    using GoingWithADesignsSession = KvTest::GoingWithItsNotifier<Kv::AssetSession>;
    using GoingWithADocumentsSession = KvTest::GoingWithItsNotifier<Kv::DocumentSession>;
    GoingWithADesignsSession::addForThisTest();
    GoingWithADocumentsSession::addForThisTest();
    struct Read {
        const void* what = nullptr; // compared only, once the session is freed
        bool told = false;
        bool destroyed = false;
    };
    struct Companion {
        const char* whose;
        /// Arms the companion of the document's session or of its design's; answers what it must read.
        std::function<const void*(Kr::Document*, Read&)> arm;
        /// Whether the session tells its destruction.
        bool tells;
    };
    const Companion companions[] = {
        {"the design's session's",
         [](Kr::Document* document, Read& read) -> const void* {
             Kv::AssetSession* session = sessionOf(document);
             GoingWithADesignsSession::asItGoes = [session, &read] {
                 read.what = session->selectionManager();
                 read.told = session->destructionAnnounced();
                 session->destroy();
                 read.destroyed = true;
             };
             return session->selectionManager();
         },
         true},
        {"the document's session's",
         [](Kr::Document* document, Read& read) -> const void* {
             Kv::DocumentSession* session = Kv::SessionMgr::documentSession(document);
             GoingWithADocumentsSession::asItGoes = [session, &read] {
                 read.what = session->document();
                 read.told = session->destructionAnnounced();
                 session->destroy();
                 read.destroyed = true;
             };
             return document;
         },
         false},
    };
    for (const auto& [whose, arm, tells] : companions) {
        SCOPED_TRACE(whose);
        Kr::Document* document = open(L"Going");
        ASSERT_TRUE(sessionOf(document) && Kv::SessionMgr::documentSession(document));
        Read read;
        const void* expected = arm(document, read);
        Kr::DocumentMgr::get().closeDocument(document);
        EXPECT_TRUE(read.destroyed) << "the road was reached";
        EXPECT_EQ(read.what, expected);
        EXPECT_EQ(read.told, tells);
    }
}

namespace {

/// A client's kind of session, derived straight from the base, with no level of companions of its own.
class ClientsSession final : public Kv::Session {
public:
    static ClientsSession* make()
    {
        return madeWhole(new ClientsSession, std::function<void(ClientsSession&)>([](ClientsSession&) {}));
    }

private:
    ClientsSession()
        : Kv::Session(3)
    {
    }
};

} // namespace

// A companion of the base's level of a client's kind of session finds it whole as it goes, of the
// client's kind.
KV_TEST_F_IN_AN_INSTANCE(SessionTest, ACompanionOfTheLevelAClientsKindDerivesFindsItOfThatKindAsItGoes)
{
    KvTest::expectOfItsKindAsItsCompanionGoes<Kv::Session>(
        [] { return ClientsSession::make(); }, [](Kv::Session* session) { session->destroy(); },
        [](Kv::Session* session) { EXPECT_EQ(session->workspaceIndex(), 3); });
}

// A listener of the coming of the next session's document switches to another design of the
// document just left, which comes again; a listener of the leaving of the document that the
// overtaken switch brought then switches to a third document. The document that came again is left
// by that last switch, rather than stay active with no window showing one of its designs.
TEST_F(SessionTest, ADocumentThatCameAgainInsideTheSwitchThatLeftItIsLeftByALaterSwitch)
{
    Kr::Document* leftDocument = open(L"Left");
    Kv::AssetSession* left = activate(leftDocument);
    Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(leftDocument, L"Sibling"));
    Kr::Document* askedDocument = open(L"Asked");
    Kv::AssetSession* asked = sessionOf(askedDocument);
    Kv::AssetSession* last = sessionOf(open(L"Last"));
    ASSERT_TRUE(sibling && asked && last);
    struct Switcher final : Kr::DocumentEventSite {
        Switcher() { Kr::DocumentEventSource::get().subscribe(this); }
        ~Switcher() override { Kr::DocumentEventSource::get().unsubscribe(this); }
        void documentPreActivate(Kr::DocumentEvent* event) override
        {
            if (event->document() == askedDocument)
                if (Kv::AssetSession* named = std::exchange(comingAgain, nullptr))
                    Kv::SessionMgr::get(0, true)->currentAssetSession(named);
        }
        void documentPreDeactivate(Kr::DocumentEvent* event) override
        {
            if (event->document() == askedDocument && !comingAgain)
                if (Kv::AssetSession* named = std::exchange(lastNamed, nullptr))
                    Kv::SessionMgr::get(0, true)->currentAssetSession(named);
        }
        Kr::Document* askedDocument = nullptr;
        Kv::AssetSession* comingAgain = nullptr;
        Kv::AssetSession* lastNamed = nullptr;
    } switcher;
    switcher.askedDocument = askedDocument;
    switcher.comingAgain = sibling;
    switcher.lastNamed = last;

    EXPECT_FALSE(primary()->currentAssetSession(asked)) << "the switch was overtaken";

    ASSERT_TRUE(!switcher.comingAgain && !switcher.lastNamed) << "the road was reached";
    expectAloneActive(last, {left, sibling, asked, last});
}

// A switch from a design of a document that another window shows leaves that document to it; a
// listener of the coming of the next session's document switches this window to a third design of
// the document left, the other window to a design of its own, and this window on to a fourth
// document. That last switch leaves the document left before the fourth comes, as any switch between
// two documents does, rather than leave it active beside the fourth until the first switch ends.
TEST_F(SessionTest, ADocumentThatTheSwitchThatLeftItShowsAgainIsLeftByALaterSwitchBeforeTheNextComes)
{
    Kr::Document* leftDocument = open(L"Left");
    activate(leftDocument);
    Kv::AssetSession* shownElsewhere = Kv::SessionMgr::assetSession(addDesign(leftDocument, L"Elsewhere"));
    Kv::AssetSession* sibling = Kv::SessionMgr::assetSession(addDesign(leftDocument, L"Sibling"));
    Kr::Document* askedDocument = open(L"Asked");
    Kv::AssetSession* asked = sessionOf(askedDocument);
    Kv::AssetSession* others = sessionOf(open(L"Others"));
    Kv::AssetSession* last = sessionOf(open(L"Last"));
    Kv::SessionMgr* other = Kv::SessionMgr::get(1, true);
    ASSERT_TRUE(shownElsewhere && sibling && asked && others && last && other);
    ASSERT_TRUE(other->currentAssetSession(shownElsewhere));
    other->activate();
    struct Switcher final : Kr::DocumentEventSite {
        Switcher() { Kr::DocumentEventSource::get().subscribe(this); }
        ~Switcher() override { Kr::DocumentEventSource::get().unsubscribe(this); }
        void documentPreActivate(Kr::DocumentEvent* event) override
        {
            told.push_back(event->document()->documentName() + L" comes");
            if (event->document() != askedDocument || !std::exchange(armed, false))
                return;
            Kv::SessionMgr::get(0, true)->currentAssetSession(sibling);
            Kv::SessionMgr::get(1, true)->currentAssetSession(others);
            Kv::SessionMgr::get(0, true)->currentAssetSession(last);
        }
        void documentPreDeactivate(Kr::DocumentEvent* event) override
        {
            told.push_back(event->document()->documentName() + L" leaves");
        }
        Kr::Document* askedDocument = nullptr;
        Kv::AssetSession* sibling = nullptr;
        Kv::AssetSession* others = nullptr;
        Kv::AssetSession* last = nullptr;
        bool armed = true;
        std::vector<std::wstring> told;
    } switcher;
    switcher.askedDocument = askedDocument;
    switcher.sibling = sibling;
    switcher.others = others;
    switcher.last = last;

    EXPECT_FALSE(primary()->currentAssetSession(asked)) << "the switch was overtaken";

    ASSERT_FALSE(switcher.armed) << "the road was reached";
    EXPECT_EQ(switcher.told, (std::vector<std::wstring>{L"Asked comes", L"Others comes", L"Left leaves", L"Last comes",
                                                        L"Asked leaves"}));
    EXPECT_EQ(primary()->currentAssetSession(), last);
    EXPECT_EQ(other->currentAssetSession(), others);
    EXPECT_FALSE(Kv::SessionMgr::documentSession(leftDocument)->isActive());
}

namespace {

// A client's kind of window manager, which the protected constructor allows, held in place by the
// public destructor: it is destroyed without being freed.
class ClientsWindowHeldInPlace final : public Kv::SessionMgr {
public:
    ClientsWindowHeldInPlace()
        : SessionMgr(41)
    {
        postCreation();
    }
};

} // namespace

// A companion of a client's window held in place reads it as it goes and finds it whole, since
// `~SessionMgr` lets its companions go first.
TEST_F(SessionTest, ACompanionOfAClientsWindowHeldInPlaceFindsItWholeAsItGoes)
{
    GoingWithItsWindow::addForThisTest();
    std::string found;
    {
        ClientsWindowHeldInPlace window;
        Kv::SessionMgr* read = &window;
        GoingWithItsWindow::asItGoes = [read, &found] { found = typeid(*read).name(); };
    }
    // Let go in `~SessionMgr` it is found a `SessionMgr`; let go only by the notifier base it would be
    // found a `ScNotifier` (UBSan: not an object of type 'SessionMgr').
    EXPECT_EQ(found, typeid(Kv::SessionMgr).name());
}
