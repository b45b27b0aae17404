/*
 * Checks how the numbers of bodies and components in a document are kept, looked up and written
 * into analytics reports. Tests add entities to a design; a listener follows the entity events and
 * adjusts the kept counts, and a lookup returns these or, when forced, counts the document afresh.
 * A report gains counts only if its command is completed and on the whitelist. Where a test relies
 * on counts being followed, it fires the fully opened event first. The counts belong to a
 * process-wide service, so the documents are closed at the end.
 */
#include "Analytics/DocumentState.h"
#include "Analytics/AnalyticsMgr.h"
#include "Analytics/DocumentFields.h"
#include "Analytics/DocumentStateListener.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/TextCommandResult.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentEvents.h"
#include "Services/Analytics.h"
#include "Services/Components.h"
#include "Services/DocumentStateEvents.h"
#include "Services/EntityEvents.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Kr::DocumentState;

/// The announcements of count changes, as (type, document just opened).
struct Announcements final : Kr::DocumentStateEventSite {
    Announcements() { Kr::DocumentStateEventSource::get().subscribe(this); }
    // Only the two values are kept, not the event, which the sender owns.
    void documentStateUpdated(Kr::DocumentStateUpdatedEvent* event) override
    {
        heard.emplace_back(event->type(), event->documentOpen());
    }
    std::vector<std::pair<Kr::DocumentStateType, bool>> heard;
};

/// An open design with a root component, to which a test adds bodies and instances.
class DocumentStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DocumentState::get();
        document = Kr::DocumentMgr::get().createDocument(L"Design");
        asset = document->createAsset(L"Design", "TalvexAssetType");
        asset->adapter(std::make_unique<Kr::Comp::ComponentAssetAdapter>(asset));
        root = adapter().rootComponent().get();
    }
    void TearDown() override
    {
        // A test that closes the document itself sets the pointer to null, so it is not closed
        // twice.
        if (document)
            Kr::DocumentMgr::get().closeDocument(document);
    }

    Kr::Comp::ComponentAssetAdapter& adapter()
    {
        // The cast holds because SetUp gave the asset exactly this kind of adapter.
        return *static_cast<Kr::Comp::ComponentAssetAdapter*>(asset->adapter());
    }
    // Without a parent the entity goes under the root component; passing an instance builds a
    // nested one.
    Kr::Entity* add(const Kr::EntityMetaType* type, Kr::Entity* parent = nullptr)
    {
        return asset->createEntity(type, parent ? parent : root).get();
    }
    Kr::Entity* body(Kr::Entity* parent = nullptr) { return add(Kr::BREP::Body::s_metaType(), parent); }
    Kr::Entity* instance(Kr::Entity* parent = nullptr)
    {
        return add(Kr::Comp::ComponentInstance::s_metaType(), parent);
    }
    void fullyOpen()
    {
        // The event is fired by hand, since the fixture creates its document directly instead of
        // opening one.
        Kr::DocumentEvent opened(document, Kr::Event::After);
        Kr::DocumentEventSource::get().fireDocumentFullyOpened(&opened);
    }
    // The service knows a document by a key derived from its identifier, not by pointer, so a key
    // taken earlier can still be looked up after closing.
    std::wstring hash() const { return DocumentState::get().documentId(document->identifier()); }
    // With force the design is counted anew; without it the caller gets the count kept so far,
    // which may lag behind the design.
    Kr::DocumentStateData data(bool force, Kr::DocumentStateType types)
    {
        return DocumentState::get().getData(hash(), force, types);
    }
    Kr::Analytics::Report completed(const std::wstring& command)
    {
        Kr::Analytics::Report report;
        report.commandName = command;
        report.terminationReason(L"Completed");
        // The extracted fields carry the document's identity; the report is all that processEvent
        // is given to find the document by.
        report.setDocumentFields(Kr::Analytics::ExtractFromDocument(document));
        return report;
    }

    Kr::Document* document = nullptr;
    Kr::Asset* asset = nullptr;
    Kr::Entity* root = nullptr;
};

} // namespace

KV_TEST_F_IN_AN_INSTANCE(DocumentStateTest, AWhitelistedCompletedCommandsReportGainsTheTrueCountsOfItsDocument)
{
    body();
    body();
    Kr::Analytics::Report report = completed(L"Extrude");
    EXPECT_TRUE(DocumentState::get().processEvent(report));
    EXPECT_EQ(report.getAttribute(L"docStateBodiesCount"), L"2");
    EXPECT_FALSE(report.hasAttribute(L"docStateComponentsCount")) << "a count of 0 is never added";

    Kr::Analytics::Report otherCase = completed(L"extrude");
    // Command names are matched with their case, and a refused report is left without any
    // attribute.
    EXPECT_FALSE(DocumentState::get().processEvent(otherCase));
    EXPECT_TRUE(otherCase.attributes.empty());

    // On the road every report takes through the manager, also before tracking starts.
    Kr::Entity* nested = instance();
    // A body inside an instance counts like one under the root, so the total becomes 3 with the
    // two added above.
    body(nested);
    Kr::Analytics::Report tracked = completed(L"Box");
    Kv::AnalyticsMgr::get().track(tracked);
    EXPECT_EQ(tracked.getAttribute(L"docStateBodiesCount"), L"3");
    EXPECT_EQ(tracked.getAttribute(L"docStateComponentsCount"), L"1");
}

TEST_F(DocumentStateTest, TheCountingTextCommandsCountTheCurrentDocumentOfTheActiveWindow)
{
    const auto run = [](const wchar_t* line) { return Kr::TextCommandMgr::get().executeCommand(line); };
    // The fixture's document exists, but no window shows it yet, and that is what these commands
    // ask for.
    const Kr::TextCommandResult refused = run(L"DocumentState.BodiesCount");
    EXPECT_EQ(refused.code(), 1);
    EXPECT_EQ(refused.message(), L"No document opened");

    body();
    body();
    instance();
    Kv::SessionMgr* window = Kv::SessionMgr::get(0, true);
    // The asset's session must be made current and the window activated before the commands can
    // find the document.
    ASSERT_TRUE(window->currentAssetSession(Kv::SessionMgr::assetSession(asset)));
    window->activate();
    EXPECT_EQ(run(L"DocumentState.BodiesCount fresh").message(), L"2");
    EXPECT_EQ(run(L"DocumentState.ComponentsCount fresh").message(), L"1");
}

TEST_F(DocumentStateTest, OnlyACompletedCommandCountsAndTheWhitelistOnlyGrows)
{
    body();
    struct Case {
        const wchar_t* completion;
        bool completed;
    };
    // The outcome follows the type, which is assigned after the termination reason: Preempted and
    // Aborted count as completed although the reason given was Cancelled. An empty type, a
    // beginning and an undefined end do not count.
    for (const Case& c : {Case{L"", false}, Case{L"Cancelled", false}, Case{L"Begin", false}, Case{L"Undefined", false},
                          Case{L"Preempted", true}, Case{L"Aborted", true}}) {
        Kr::Analytics::Report report;
        report.commandName = L"Extrude";
        report.terminationReason(L"Cancelled");
        report.type = c.completion;
        report.setDocumentFields(Kr::Analytics::ExtractFromDocument(document));
        EXPECT_EQ(DocumentState::isCommandCompleted(report), c.completed) << c.completion;
        EXPECT_EQ(DocumentState::get().processEvent(report), c.completed) << c.completion;
    }

    Kr::Analytics::Report unknown = completed(L"MyNewCommand");
    EXPECT_FALSE(DocumentState::get().processEvent(unknown));
    // Adds the command for components only, so the later report gets docStateComponentsCount and
    // no body count. The same command was refused just before, so the event makes the difference.
    Kr::DocumentStateWhitelistUpdatedEvent widen({{L"MyNewCommand", Kr::eComponentsCount}});
    Kr::DocumentStateEventSource::get().fireCommandsAddedToWhitelist(&widen);
    instance();
    Kr::Analytics::Report known = completed(L"MyNewCommand");
    EXPECT_TRUE(DocumentState::get().processEvent(known));
    EXPECT_EQ(known.getAttribute(L"docStateComponentsCount"), L"1");
    EXPECT_FALSE(known.hasAttribute(L"docStateBodiesCount"));
}

TEST_F(DocumentStateTest, TheListenerCountsOnOpeningFollowsEntitiesAndRecountsChangedOnes)
{
    Announcements announcements;
    body();
    body();
    body();
    Kr::Entity* first = instance();
    instance(first);
    // Drops whatever the additions above announced, so that the opening can be checked for exactly
    // one announcement.
    announcements.heard.clear();

    fullyOpen();
    EXPECT_EQ(data(false, Kr::eBodiesAndComponentsCount).bodiesCount, 3);
    // The instance nested in the first one is counted too, which makes two.
    EXPECT_EQ(data(false, Kr::eBodiesAndComponentsCount).componentsCount, 2);
    ASSERT_EQ(announcements.heard.size(), 1u);
    EXPECT_EQ(announcements.heard[0], std::make_pair(Kr::eBodiesAndComponentsCount, true));

    announcements.heard.clear();
    Kr::Entity* added = body();
    // The lookup is not forced, so 4 and then 3 show that the kept count itself was adjusted, with
    // one announcement for each change.
    EXPECT_EQ(data(false, Kr::eBodiesCount).bodiesCount, 4);
    asset->deleteEntity(added);
    EXPECT_EQ(data(false, Kr::eBodiesCount).bodiesCount, 3);
    EXPECT_EQ(announcements.heard, (std::vector<std::pair<Kr::DocumentStateType, bool>>{{Kr::eBodiesCount, false},
                                                                                        {Kr::eBodiesCount, false}}));

    // A change of geometry marks the count stale; the next lookup honours the mark.
    announcements.heard.clear();
    {
        Kr::DocumentStateSuspender suspended;
        // Leaves the kept count at 2 while the design holds three instances. Only through this gap
        // can the recount below be told from an ordinary lookup.
        instance();
    }
    EXPECT_EQ(data(false, Kr::eComponentsCount).componentsCount, 2) << "the suspended addition was not followed";
    first->setValue("size", 2.0, Kr::DataChange::eGeometry);
    // Marking the count stale is silent; the recount waits until somebody asks.
    EXPECT_TRUE(announcements.heard.empty());
    EXPECT_EQ(data(false, Kr::eComponentsCount).componentsCount, 3);
}

TEST_F(DocumentStateTest, AnEntityWithoutAnAssetOrWithoutADocumentIsIgnored)
{
    struct LooseAsset final : Kr::Asset {
        LooseAsset()
            : Asset(nullptr, L"Loose", "TalvexAssetType")
        {
        }
    };
    struct LooseBody final : Kr::Entity {
        explicit LooseBody(Kr::Segment* segment)
            : Entity(segment, Kr::BREP::Body::s_metaType(), 1, nullptr)
        {
        }
    };
    // The document is opened first, so the listener has counts it could wrongly change; without
    // them the silence below would prove little.
    fullyOpen();
    Announcements announcements;
    Kr::Segment noAsset(nullptr);
    Kr::StrongRef<LooseAsset> noDocument = Kr::makeStrong<LooseAsset>();
    // The first segment belongs to no asset, the second to an asset whose document is null. An
    // entity has to pass both steps before its document's counts can be found.
    for (Kr::Segment* segment : {&noAsset, noDocument->segment()}) {
        // The loose entity has the body type, so it cannot be ignored merely for being of a kind
        // that is not counted.
        Kr::StrongRef<LooseBody> loose = Kr::makeStrong<LooseBody>(segment);
        Kr::EntityEvent added(loose.get(), Kr::DataChange::eDo);
        Kr::EntityEventSource::get().fireEntityAdded(&added);
        Kr::EntityEvent removed(loose.get(), Kr::DataChange::eDo);
        Kr::EntityEventSource::get().fireEntityRemoved(&removed);
    }
    EXPECT_TRUE(announcements.heard.empty());
    EXPECT_EQ(data(false, Kr::eBodiesCount).bodiesCount, 0);
}

TEST_F(DocumentStateTest, SuspendersDoNotNestAndCountsComeBackOnAForcedLookup)
{
    fullyOpen();
    // Suspension works as a switch and not as a depth count, so the end of the inner suspender
    // resumes tracking while this one still exists.
    Kr::DocumentStateSuspender outer;
    {
        Kr::DocumentStateSuspender inner;
        body();
    }
    body();
    // The body added under the inner suspender was missed and the one after it followed, which
    // gives 1; the forced lookup below finds both.
    EXPECT_EQ(data(false, Kr::eBodiesCount).bodiesCount, 1) << "the inner suspender's end resumed tracking";
    EXPECT_EQ(data(true, Kr::eBodiesCount).bodiesCount, 2);
}

TEST_F(DocumentStateTest, ClosingForgetsEveryDocumentsCountsAndLookupsOfUnknownDocumentsGetNothing)
{
    fullyOpen();
    body();
    // Taken now because hash() reads the document, which is gone by the time the key is needed
    // again.
    const std::wstring key = hash();
    EXPECT_EQ(DocumentState::get().getData(key, false, Kr::eBodiesCount).bodiesCount, 1);

    // A document without a design gains a record through a lookup too; it must go at closing.
    Kr::Document* plain = Kr::DocumentMgr::get().createDocument(L"Notes");
    const std::wstring plainKey = DocumentState::get().documentId(plain->identifier());
    DocumentState::get().getData(plainKey, true, Kr::eBodiesCount);
    Kr::DocumentMgr::get().closeDocument(plain);

    // The entities that go with the closing design change no count and announce nothing.
    Announcements announcements;
    Kr::DocumentMgr::get().closeDocument(document);
    // Tells TearDown that the document is already closed.
    document = nullptr;
    EXPECT_TRUE(announcements.heard.empty());
    EXPECT_EQ(DocumentState::get().getData(key, false, Kr::eBodiesCount).bodiesCount, 0);
    // Even a forced lookup of an unknown key answers zero counts instead of failing.
    EXPECT_EQ(DocumentState::get().getData(L"no such document", true, Kr::eBodiesAndComponentsCount).bodiesCount, 0);
}

TEST_F(DocumentStateTest, AReportFilledWhileAnotherThreadFollowsEntitiesGetsTheCountOfOneMoment)
{
    fullyOpen();
    body();
    // This body never leaves the design; the other thread only sends the events that say so. The
    // true count is 2 throughout, while the kept count moves between 1 and 2.
    Kr::Entity* moving = body();
    constexpr int rounds = 2000;
    // Entity events reach the listener on the thread their source delivers them on.
    std::thread follower([moving] {
        // The listener is called directly, which puts its work on this thread while the main
        // thread fills reports.
        Kv::DocumentStateListener& listener = Kv::DocumentStateListener::get();
        for (int round = 0; round < rounds; ++round) {
            Kr::EntityEvent removed(moving, Kr::DataChange::eDo);
            listener.entityRemoved(&removed);
            Kr::EntityEvent added(moving, Kr::DataChange::eDo);
            listener.entityAdded(&added);
        }
    });
    int torn = 0;
    for (int round = 0; round < rounds; ++round) {
        Kr::Analytics::Report report = completed(L"Extrude");
        // A fill that took the kept count between a removal and the addition after it would write
        // 1 here instead of 2.
        DocumentState::get().fillReport(report, Kr::eBodiesCount, false);
        // Each fill counts afresh: the report carries that count, whatever followed it.
        if (report.getAttribute(L"docStateBodiesCount") != L"2")
            ++torn;
    }
    // Joined before the function ends, since destroying a thread that can still be joined
    // terminates the program.
    follower.join();
    EXPECT_EQ(torn, 0);
}

TEST(DocumentStateSelfCheckTest, DocumentStateTestsPasses)
{
    const auto result = Kr::Test::TestMgr::get().run(L"DocumentStateTests");
    // Checked apart from the outcome, so a self-check that is no longer registered under this name
    // is reported as such.
    EXPECT_TRUE(result.found);
    EXPECT_TRUE(result.passed());
}

TEST(DocumentStateSelfCheckTest, CountCommandsNeedAnOpenDocument)
{
    // No document is created here, and both commands must refuse with code 1 instead of answering
    // 0.
    for (const wchar_t* line : {L"DocumentState.BodiesCount", L"DocumentState.ComponentsCount"}) {
        const Kr::TextCommandResult result = Kr::TextCommandMgr::get().executeCommand(line);
        EXPECT_EQ(result.code(), 1) << line;
        EXPECT_EQ(result.message(), L"No document opened") << line;
    }
}
