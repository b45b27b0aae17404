/*
 * Exercises command definitions from construction to deletion: the registry that finds them by id,
 * the groups they join, the updates that tell listeners whether they are enabled and visible, and
 * the queued requests for such updates. A request puts a task into the application's queue, and
 * the update waits until the test runs that queue with executeAll. An update fires the override
 * event and then tells enabled and visible, in that order; several tests hook one of these moments
 * to throw, to update another definition or to delete the one that tells. Manager, event source
 * and queue are process-wide, so leftovers can reach later tests.
 */
#include "DefinitionDeletedAsMade.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Definitions/CommandGroup.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Manager/StackingCategory.h"
#include "CommandFramework/Transcripts/CommandTranscriptTriggers.h"
#include "CommandFramework/Transcripts/TranscriptedCommandTextCommand.h"
#include "Common/Info/Info.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Services/CloudFileStore.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace DefinitionFixture;

namespace {

// Counts how often it is asked whether it is applicable and answers as the test sets it. It
// creates no command, so it can be updated but not run.
class TestDefinition final : public Kv::CommandDefinition {
public:
    explicit TestDefinition(const std::wstring& id)
        : Kv::CommandDefinition(ownedInfo(id), true)
    {
    }
    ~TestDefinition() override = default;

    int applicabilityAsked = 0;
    bool applicable = true;

protected:
    bool onIsApplicable(Kv::CommandContext*) override
    {
        ++applicabilityAsked;
        return applicable;
    }
    Kv::CommandBase* onCreateCommand(Kv::CommandContext*) override { return nullptr; }
};

/// Answers the override-state event as a user interface would.
class OverrideSite final : public Kv::CommandEventSite {
public:
    OverrideSite() { Kv::CommandEventSource::get().subscribe(this, true); }
    ~OverrideSite() override { Kv::CommandEventSource::get().unsubscribe(this); }
    std::int32_t reasons = 0;
    int fired = 0;

    void commandDefinitionOverrideState(Kv::CommandDefinitionOverrideStateEvent* event) override
    {
        // Counts the events of any definition, not of one: an update made inside another brings
        // the count to 2.
        ++fired;
        if (reasons)
            event->setOverrideReason(reasons);
    }
};

/// Where a listener of a definition's state deletes the definition that tells it.
enum class StateRoad {
    // The three override roads hear the same event. They differ in the call that fires it:
    // updateInputControl, isApplicable or isVisible.
    OverrideStateOfTheUpdate,
    EnabledNotice,
    VisibleNotice,
    OverrideStateOfApplicability,
    OverrideStateOfVisibility
};

/// One definition owned as a client owns it, what its state tells as "override", "enabled" and
/// "visible", and the deletion, done on the road's telling.
class DeletedOnTheWay final : public Kv::CommandEventSite {
public:
    explicit DeletedOnTheWay(StateRoad road)
        : definition(std::make_unique<TestDefinition>(L"DeletedOnTheWay"))
        , m_road(road)
    {
        Kv::CommandEventSource::get().subscribe(this, true);
        watched = definition.get();
        // The callbacks run inside the definition's own notices, so the deletion in actOn happens
        // while a method of the definition is still on the call stack.
        definition->enabledNotification()->subscribe(this, [this](bool, Kv::AssetSession*) {
            heard.push_back("enabled");
            actOn(StateRoad::EnabledNotice);
        });
        definition->visibleNotification()->subscribe(this, [this](bool, Kv::AssetSession*) {
            heard.push_back("visible");
            actOn(StateRoad::VisibleNotice);
        });
        definition->destroyingNotification()->subscribe(this, [this] { ++goodbyes; });
        definition->joinCommandGroup(Kv::CommandGroup::SketchGroup());
    }
    ~DeletedOnTheWay() override { Kv::CommandEventSource::get().unsubscribe(this); }

    void commandDefinitionOverrideState(Kv::CommandDefinitionOverrideStateEvent* event) override
    {
        // The event source tells of other definitions too, and their events must be neither
        // recorded nor acted upon.
        if (event->commandDef() != watched)
            return;
        heard.push_back("override");
        for (StateRoad road : {StateRoad::OverrideStateOfTheUpdate, StateRoad::OverrideStateOfApplicability,
                               StateRoad::OverrideStateOfVisibility})
            actOn(road);
    }

    /// Known by address only once it is deleted.
    const Kv::CommandDefinition* watched = nullptr;
    std::unique_ptr<TestDefinition> definition;
    std::vector<std::string> heard;
    int goodbyes = 0;

private:
    void actOn(StateRoad road)
    {
        // The reset runs the full deletion at once, within the notice. The code up the stack must
        // then touch nothing of the definition.
        if (road == m_road)
            definition.reset();
    }

    StateRoad m_road;
};

// Tells how many tasks of this id wait in the queue that executeAll runs. A test can thus see
// whether a request was batched, absorbed or queued without running it.
std::size_t queuedTasks(const char* id)
{
    return Kr::Application::get()->tasks(false)->tasks(Kr::UniqueString::find(id)).size();
}

} // namespace

TEST(CommandDefinitionTest, TheRegistryKeepsANewerDefinitionOfTheSameIdWhenTheOlderGoes)
{
    auto* manager = Kv::CommandDefinitionMgr::get();
    auto older = std::make_unique<TestDefinition>(L"Twice");
    auto newer = std::make_unique<TestDefinition>(L"Twice");
    EXPECT_EQ(manager->findCommandDefinitionById(L"Twice"), newer.get());
    // The destructor may take the id out of the registry when the entry is its own. Removing the
    // entry by id alone would take the newer definition away.
    older.reset();
    EXPECT_EQ(manager->findCommandDefinitionById(L"Twice"), newer.get());
    newer.reset();
    EXPECT_EQ(manager->findCommandDefinitionById(L"Twice"), nullptr);
}

TEST(CommandDefinitionTest, WhenTheNewerDefinitionOfAnIdGoesTheOlderOneThatLivesTakesTheIdBack)
{
    auto* manager = Kv::CommandDefinitionMgr::get();
    auto oldest = std::make_unique<TestDefinition>(L"Thrice");
    auto older = std::make_unique<TestDefinition>(L"Thrice");
    auto newer = std::make_unique<TestDefinition>(L"Thrice");
    // With three of one id alive, the registry falls back to the latest survivor, older, and not
    // to oldest.
    newer.reset();
    EXPECT_EQ(manager->findCommandDefinitionById(L"Thrice"), older.get());
    // A definition that is not the registered one leaves the id where it is.
    oldest.reset();
    EXPECT_EQ(manager->findCommandDefinitionById(L"Thrice"), older.get());
    older.reset();
    EXPECT_EQ(manager->findCommandDefinitionById(L"Thrice"), nullptr);
}

TEST(CommandDefinitionTest, BlockingNestsAndABlockedDefinitionIsUpdatedOnceThenSkipped)
{
    TestDefinition definition(L"Blocked");
    int updates = 0;
    bool lastEnabled = true;
    bool lastVisible = true;
    definition.enabledNotification()->subscribe(&updates, [&](bool enabled, Kv::AssetSession*) {
        ++updates;
        lastEnabled = enabled;
    });
    definition.visibleNotification()->subscribe(&lastVisible,
                                                [&](bool visible, Kv::AssetSession*) { lastVisible = visible; });

    // Unblocking a definition that is not blocked must not take the count below zero. After it,
    // two blocks and one unblock leave 1, so the definition stays blocked; starting from -1 they
    // would have ended at 0.
    definition.unblock();
    EXPECT_FALSE(definition.blockChanged());
    definition.block();
    definition.block();
    definition.unblock();
    EXPECT_TRUE(definition.isBlocked());

    // The first update tells that the blocked definition is disabled and invisible. The second has
    // nothing new to tell and is skipped, so the count stays at 1.
    definition.updateInputControl(nullptr);
    definition.updateInputControl(nullptr);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(lastEnabled);
    EXPECT_FALSE(lastVisible);

    definition.unblock();
    definition.updateInputControl(nullptr);
    EXPECT_EQ(updates, 2);
    EXPECT_TRUE(lastEnabled);
}

TEST(CommandDefinitionTest, OneUpdateAsksApplicabilityOnceAndFiresOneOverrideEvent)
{
    TestDefinition definition(L"Once");
    OverrideSite site;
    definition.updateInputControl(nullptr);
    EXPECT_EQ(definition.applicabilityAsked, 1);
    EXPECT_EQ(site.fired, 1);

    // Outside an update a subscriber can make the definition not applicable.
    site.reasons = Kv::CommandDefinition::eOverrideApplicable;
    // The definition itself still says that it is applicable. The reason set on the event turns
    // the answer to false, and the update below tells its listeners the same.
    EXPECT_FALSE(definition.isApplicable(nullptr));
    bool enabled = true;
    definition.enabledNotification()->subscribe(&enabled, [&](bool value, Kv::AssetSession*) { enabled = value; });
    definition.updateInputControl(nullptr);
    EXPECT_FALSE(enabled);
}

// An update's own state (its one question of applicability, the override asked once) is its own:
// ended by a listener's throw, it leaves no update standing for the questions asked after it, and
// an update of another definition made inside it leaves the outer update's state as it was.
TEST(CommandDefinitionTest, AnUpdateEndedByAThrowOrByOneInsideItLeavesTheQuestionsAfterItTheirOwnState)
{
    {
        SCOPED_TRACE("a listener's throw");
        TestDefinition thrown(L"ThrownOutOfItsUpdate");
        TestDefinition other(L"AskedAfterTheThrow");
        OverrideSite site;
        struct Throws final : Kv::CommandEventSite {
            Throws() { Kv::CommandEventSource::get().subscribe(this, true); }
            ~Throws() override { Kv::CommandEventSource::get().unsubscribe(this); }
            void commandDefinitionOverrideState(Kv::CommandDefinitionOverrideStateEvent*) override
            {
                throw std::runtime_error("override");
            }
        };
        {
            const Throws throws;
            EXPECT_THROW(thrown.updateInputControl(nullptr), std::runtime_error);
        }
        site.reasons = Kv::CommandDefinition::eOverrideApplicable;
        // Taken after the throw, since the ended update may have asked before it was left. One
        // more question has to raise the count by one; an answer remembered from that update would
        // leave it unchanged.
        const int asked = thrown.applicabilityAsked;
        EXPECT_FALSE(thrown.isApplicable(nullptr)) << "the definition answered from the update that threw";
        EXPECT_EQ(thrown.applicabilityAsked, asked + 1);
        // This definition was never updated, so a wrong answer here would come from state shared
        // between definitions.
        EXPECT_FALSE(other.isApplicable(nullptr)) << "the override was not asked, as inside an update";
    }
    {
        SCOPED_TRACE("an update inside it");
        TestDefinition outer(L"UpdatedAroundAnother");
        TestDefinition inner(L"UpdatedInsideAnother");
        OverrideSite site;
        bool askedInside = false;
        // The inner update runs to its end while the outer one is telling its enabled state. The
        // outer definition is then asked again and has to answer from what its own update found,
        // which keeps its count at 1.
        outer.enabledNotification()->subscribe(&askedInside, [&](bool, Kv::AssetSession*) {
            inner.updateInputControl(nullptr);
            askedInside = outer.isApplicable(nullptr);
        });
        outer.updateInputControl(nullptr);
        EXPECT_TRUE(askedInside);
        EXPECT_EQ(outer.applicabilityAsked, 1) << "the outer update asked its applicability again";
        EXPECT_EQ(inner.applicabilityAsked, 1);
        EXPECT_EQ(site.fired, 2) << "each update fires one override event";
    }
}

TEST(CommandDefinitionTest, InvalidationsAreBatchedIntoOneTask)
{
    TestDefinition definition(L"Batched");
    Kv::CommandDefinitionMgr::invalidate("first");
    Kv::CommandDefinitionMgr::invalidate("second");
    Kv::CommandDefinitionMgr::invalidate("third");
    EXPECT_EQ(queuedTasks("InvalidateCommandsTask"), 1u);
    // A full pass is queued, so requests by id are absorbed.
    Kv::CommandDefinitionMgr::invalidateById(L"Batched", "byId");
    EXPECT_EQ(queuedTasks("InvalidateCommandByIdTask"), 0u);

    // Without an active session the pass cannot run; the next request queues it again.
    Kr::Application::get()->tasks(false)->executeAll();
    // The task has left the queue, yet the definitions are not validated. The manager must also
    // forget that a pass was queued, or the fourth request would be swallowed as a duplicate.
    EXPECT_FALSE(Kv::CommandDefinitionMgr::get()->validated());
    EXPECT_EQ(queuedTasks("InvalidateCommandsTask"), 0u);
    Kv::CommandDefinitionMgr::invalidate("fourth");
    EXPECT_EQ(queuedTasks("InvalidateCommandsTask"), 1u);
}

TEST(CommandDefinitionTest, UpdatesByIdAreDeduplicated)
{
    TestDefinition definition(L"ById");
    // Drops requests that earlier tests may have left, because a full pass still waiting would
    // absorb the requests by id.
    Kv::CommandDefinitionMgr::get()->clearInvalidated();
    Kv::CommandDefinitionMgr::invalidateById(L"ById", "a");
    Kv::CommandDefinitionMgr::invalidateById(L"ById", "b");
    Kv::CommandDefinitionMgr::invalidateCommitCommand("c");
    // The two requests for ById share one task; the commit command is another id and gets its own.
    EXPECT_EQ(queuedTasks("InvalidateCommandByIdTask"), 2u);
    Kr::Application::get()->tasks(false)->executeAll();
    EXPECT_EQ(definition.applicabilityAsked, 1);
}

// An update by id that a listener of the definition's notice throws out of leaves the id asked no
// more: a later request by it queues a task of its own, which updates the definition.
TEST(CommandDefinitionTest, AnUpdateByIdThatAListenerThrowsOutOfLeavesTheIdToBeAskedAgain)
{
    TestDefinition definition(L"ThrownOutOfById");
    Kv::CommandDefinitionMgr::get()->clearInvalidated();
    bool throws = true;
    definition.enabledNotification()->subscribe(&throws, [&throws](bool, Kv::AssetSession*) {
        // Throws on the first notice alone, as the exchange clears the flag. The flag also shows
        // afterwards that the notice was reached.
        if (std::exchange(throws, false))
            throw std::runtime_error("a listener's own failure");
    });
    Kv::CommandDefinitionMgr::invalidateById(L"ThrownOutOfById", "a");
    // The exception leaves executeAll itself, so whatever marks the id as asked has to be cleared
    // on that way out too.
    EXPECT_THROW(Kr::Application::get()->tasks(false)->executeAll(), std::runtime_error);
    EXPECT_FALSE(throws) << "the road was not reached";

    Kv::CommandDefinitionMgr::invalidateById(L"ThrownOutOfById", "b");
    EXPECT_EQ(queuedTasks("InvalidateCommandByIdTask"), 1u) << "the id stayed asked after the throw";
    Kr::Application::get()->tasks(false)->executeAll();
    EXPECT_EQ(definition.applicabilityAsked, 2);
    // The callback refers to the flag, which is destroyed before the definition, so the callback
    // is taken off first.
    definition.enabledNotification()->unsubscribe(&throws);
}

TEST(CommandDefinitionTest, AProxyDefinitionIsNeverApplicableAndCreatesNothing)
{
    // A proxy takes its id in the registry as other definitions do, so a lookup succeeds; it just
    // never leads to a command.
    Kv::LinuxProxyCommandDef proxy(L"MissingHere");
    EXPECT_FALSE(proxy.isApplicable(nullptr));
    EXPECT_EQ(proxy.createCommand(nullptr), nullptr);
    EXPECT_EQ(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"MissingHere"), &proxy);
}

TEST(CommandDefinitionTest, WellKnownIdsAreInternedOnce)
{
    // The index is appended to a fixed name. Pointers are compared here, so the check shows that
    // the same interned string is returned and not an equal copy.
    EXPECT_EQ(Kv::CommandDefinition::assetGuidArgumentName(3), Kr::UniqueString::find("EditedAssetGUID3"));
    EXPECT_EQ(Kv::CommandDefinition::assetGuidArgumentName(3), Kv::CommandDefinition::assetGuidArgumentName(3));
    EXPECT_EQ(Kv::CommandDefinition::selectCommandId(), L"SelectCommand");
}

TEST(CommandDefinitionTest, GroupsFindTheirMembersAndADestroyedDefinitionLeavesThem)
{
    auto& groups = Kv::CommandGroupMgr::get();
    auto definition = std::make_unique<TestDefinition>(L"Grouped");
    const Kv::CommandGroup* camera = definition->joinCommandGroup(Kv::CommandGroup::CameraGroup());
    definition->joinCommandGroup(Kv::CommandGroup::SketchGroup());
    EXPECT_EQ(groups.findCommandGroupById(Kv::CommandGroup::CameraGroup()), camera);
    EXPECT_TRUE(camera->contains(definition.get()));
    // In the order of the groups' ids as the manager keeps them, which no test fixes.
    const std::string named = groups.groupsForDef(definition.get());
    EXPECT_TRUE(named == "CameraCommands, SketchCommands" || named == "SketchCommands, CameraCommands") << named;

    // Only the address is asked about once the definition has gone, never the object. The address
    // passes through a volatile so that the optimiser's use-after-free warning does not take the
    // question for a use.
    const volatile std::uintptr_t address = reinterpret_cast<std::uintptr_t>(definition.get());
    definition.reset();
    const auto* gone = reinterpret_cast<const TestDefinition*>(address);
    // The group looks for this address. Had the destructor not withdrawn the definition, the group
    // would still hold it.
    EXPECT_FALSE(camera->contains(gone));
    EXPECT_EQ(groups.groupsForDef(gone), "");
}

// A companion may delete the definition it is given as it is told the definition was made (here
// at the end of the derived constructor, the one place where it can name the definition's class).
// The definition cannot be taken back from its maker: it leaves the registry and says goodbye at
// once, answers `destroyed()` and is freed by its owner, on the heap by its `delete`, as a member
// by going out of scope. Nothing freed is used meanwhile, and its companions hear nothing after the
// goodbye.
TEST(CommandDefinitionTest, ADefinitionItsCompanionDeletesAsItIsMadeIsLeftDestroyedToItsOwner)
{
    using Deleting = DeletingSide<0>;
    Deleting::addForThisTest();
    std::vector<std::string>& heard = Deleting::heard;
    const std::vector<std::string> madeAndGone{"created", "goodbye"};

    // The record belongs to the companion's class and not to one object, so it is emptied before
    // each of the two cases.
    heard.clear();
    auto owned = std::make_unique<LateDefinition>(L"DeletedAsMade");
    // The pointer still refers to allocated memory: the companion's delete ended the definition's
    // part in the registry but did not free the object.
    EXPECT_TRUE(owned->destroyed());
    EXPECT_EQ(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"DeletedAsMade"), nullptr);
    EXPECT_EQ(heard, madeAndGone);
    owned.reset();
    EXPECT_EQ(heard, madeAndGone) << "said goodbye once";

    heard.clear();
    {
        // An object with automatic storage must not be deallocated by a delete, so the companion's
        // deletion may retire it but has to leave the memory alone.
        const LateDefinition member(L"MemberDeletedAsMade");
        EXPECT_TRUE(member.destroyed());
        EXPECT_EQ(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"MemberDeletedAsMade"), nullptr);
    }
    EXPECT_EQ(heard, madeAndGone);
}

// A companion that reads its definition as it goes with it, once the definition said goodbye,
// finds it whole, of the client's kind: its description and its place in the registry stand.
KV_TEST_IN_AN_INSTANCE(CommandDefinitionTest, ACompanionThatReadsItsDefinitionAsItGoesFindsItWhole)
{
    using GoingWithItsDefinition = KvTest::GoingWithItsNotifier<Kv::CommandDefinition>;
    GoingWithItsDefinition::addForThisTest();
    auto* owned = new TestDefinition(L"ReadAsItGoes");
    // Named as its companion names it.
    const Kv::CommandDefinition* definition = owned;
    std::string kind;
    std::wstring read;
    bool saidGoodbye = false;
    bool found = false;
    // Runs during the delete below. It copies what it reads into locals, as the definition cannot
    // be asked afterwards.
    GoingWithItsDefinition::asItGoes = [definition, &kind, &read, &saidGoodbye, &found] {
        // This gives the class that the object has at that moment. Once the destructor of
        // CommandDefinition runs, C++ makes that the base class, so seeing TestDefinition proves
        // that the companion goes before the derived part is gone.
        kind = typeid(*definition).name();
        saidGoodbye = definition->destructionAnnounced();
        read = definition->id();
        found = Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"ReadAsItGoes") == definition;
    };
    delete owned;
    EXPECT_TRUE(saidGoodbye) << "the road was reached";
    EXPECT_EQ(kind, typeid(TestDefinition).name());
    EXPECT_EQ(read, L"ReadAsItGoes");
    EXPECT_TRUE(found);
}

TEST(CommandDefinitionTest, StackingCategoriesAreDistinctAndStable)
{
    using Kv::StackingCategory;
    const StackingCategory* all[] = {
        StackingCategory::adaptiveSnapCategory(),
        StackingCategory::cameraStackingCategory(),
        StackingCategory::groundPlaneOffsetCategory(),
        StackingCategory::hotkeyStackingCategory(),
        StackingCategory::propertiesChangeCategory(),
        StackingCategory::sectionViewStackingCategory(),
        StackingCategory::selectionFilterStackingCategory(),
        StackingCategory::selectionStackingCategory(),
        StackingCategory::viewStackingCategory(),
        StackingCategory::visibilityCategory(),
    };
    // The inner loop starts at i + 1, so each pair is compared once and none with itself: ten
    // categories make 45 pairs.
    for (std::size_t i = 0; i < std::size(all); ++i)
        for (std::size_t j = i + 1; j < std::size(all); ++j)
            EXPECT_NE(all[i], all[j]);
    EXPECT_EQ(StackingCategory::viewStackingCategory(), StackingCategory::viewStackingCategory());
}

TEST(CommandDefinitionTest, HideCommandsTakesTrueOrFalseInAnyCase)
{
    auto& commands = Kr::TextCommandMgr::get();
    const auto on = commands.executeCommand(L"EIP.hideCommands TRUE");
    EXPECT_EQ(on.exitCode(), 0);
    EXPECT_EQ(on.message(), L"EIP Hide Disabled Commands : true");
    EXPECT_TRUE(Kv::CommandDefinition::hideEIPCommands());
    // This also puts the process-wide flag back to false, so that later tests do not run with
    // commands hidden.
    const auto off = commands.executeCommand(L"EIP.hideCommands false");
    EXPECT_EQ(off.exitCode(), 0);
    EXPECT_FALSE(Kv::CommandDefinition::hideEIPCommands());
    const auto bad = commands.executeCommand(L"EIP.hideCommands yes");
    EXPECT_NE(bad.exitCode(), 0);
    EXPECT_EQ(bad.message(), L"Invalid parameter : yes");
    // A missing parameter is an error, not a query or a toggle.
    EXPECT_NE(commands.executeCommand(L"EIP.hideCommands").exitCode(), 0);
}

TEST(CommandDefinitionTest, CommandsStartRefusesAValueWithoutItsType)
{
    auto& commands = Kr::TextCommandMgr::get();
    EXPECT_NE(commands.executeCommand(L"Commands.Start").exitCode(), 0);
    // A value must come with its type; here 5 follows the name count directly, so the line is
    // refused.
    EXPECT_EQ(commands.executeCommand(L"Commands.Start SomeCommand count 5").exitCode(), 1);
}

TEST(CommandDefinitionTest, ASecondTextCommandForAnIdLeavesTheFirstRegisteredWhenItGoes)
{
    class LineCommand final : public Kv::TranscriptedCommandTextCommand {
    public:
        explicit LineCommand(const wchar_t* name)
            : Kv::TranscriptedCommandTextCommand(L"Test", name, L"", "", true, false, L"SharedId")
        {
        }

    protected:
        void onInitCommandContext(const Kr::TextCommandParameters&, Kv::CommandContext&, Kr::Status&) override {}
    };
    LineCommand first(L"First");
    {
        LineCommand second(L"Second");
        // Unlike the registry of definitions, where the newest of an id is found, the first text
        // command keeps the id.
        EXPECT_EQ(Kv::TranscriptedCommandTextCommand::findTranscriptedCommandTextCommand(L"SharedId"), &first);
    }
    // The second one's destructor must leave an entry that is not its own. The lookup also ignores
    // case: sharedid finds SharedId.
    EXPECT_EQ(Kv::TranscriptedCommandTextCommand::findTranscriptedCommandTextCommand(L"sharedid"), &first);
}

TEST(CommandDefinitionTest, ADefinitionUnblockedAfterTheCacheWasBuiltJoinsTheUnblockedDefinitions)
{
    auto* manager = Kv::CommandDefinitionMgr::get();
    TestDefinition open(L"Open");
    TestDefinition held(L"Held");
    held.block();
    // Repeated requests let the manager build its cache before anything changes. The same is done
    // after the unblocking, so that a cache left stale would show.
    for (int request = 0; request < 3; ++request)
        manager->commandDefinitions(true);
    const auto& before = manager->commandDefinitions(true);
    ASSERT_EQ(std::count(before.begin(), before.end(), &held), 0);

    held.unblock();
    for (int request = 0; request < 3; ++request)
        manager->commandDefinitions(true);
    const auto& after = manager->commandDefinitions(true);
    // Exactly one is expected, not merely at least one, because joining a cached list could also
    // enter a definition twice.
    EXPECT_EQ(std::count(after.begin(), after.end(), &held), 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), &open), 1);
}

TEST(CommandDefinitionTest, PathsOfARecordedLineAreWrittenSoThatTheyReplayOnAnotherMachine)
{
    class PlaceCommand final : public Kv::TranscriptedCommandTextCommand {
    public:
        PlaceCommand()
            : Kv::TranscriptedCommandTextCommand(L"Test", L"Place", L"", "", true, false, L"Place")
        {
        }

    protected:
        void onInitCommandContext(const Kr::TextCommandParameters&, Kv::CommandContext&, Kr::Status&) override {}
    };
    // Takes a path for a local copy of a cloud file when it contains /wip/cache/, which holds for
    // c.kvd and not for d.kvd.
    struct CacheStore final : Kr::CloudService::CloudFileStore {
        bool isCloudPath(const std::wstring& path) const override { return path.find(L"/wip/cache/") != path.npos; }
    };
    PlaceCommand command;
    TestDefinition definition(L"Place");
    CacheStore store;
    // The store is a local whose address is handed over, so null is installed at the end, before
    // it goes out of scope.
    Kr::CloudService::CloudFileStore::install(&store);
    auto& tests = Kr::Test::TestMgr::get();
    // These folders decide which prefix gives way to a placeholder when a line is written, and
    // what the placeholder becomes on reading.
    tests.testDataPath(L"/tests/data");
    tests.testResultPath(L"/tests/result");
    tests.wipPath(L"/tests/wip");

    // Data file; result file; cloud address; local copy of a cloud file; another file of the
    // work-in-progress folder.
    Kv::CommandContext context(Kv::CommandContext::eMenuBar);
    // One argument carries five paths parted by semicolons, and each is written by its own rule. A
    // file under the work-in-progress folder gets $(WIP) when the store knows it as a cloud copy;
    // d.kvd does not qualify and keeps its absolute path.
    context.addArgument(
        Kv::CommandContext::pathArgumentName(),
        std::wstring(
            L"/tests/data/a.kvd;/tests/result/r.kvd;cloud:2/urn:lineage:b;/tests/wip/cache/c.kvd;/tests/wip/d.kvd"),
        nullptr);
    EXPECT_EQ(
        Kv::commandTranscriptLine(&definition, &context),
        L"Test.Place \"$(DATA)/a.kvd;$(RESULT)/r.kvd;$(CLOUD)/2/urn:lineage:b;$(WIP)/cache/c.kvd;/tests/wip/d.kvd\"");

    // Read back, a result path lies in the result folder again and a cloud item of a transcript
    // stands for its lineage.
    Kr::Status status;
    Kv::CommandContext replayed(Kv::CommandContext::eMenuBar);
    replayed.addArgument(Kv::CommandContext::pathArgumentName(), std::wstring(L"$(RESULT)/r.kvd"), &status);
    EXPECT_EQ(replayed.argumentAsString(Kv::CommandContext::pathArgumentName()), L"/tests/result/r.kvd");
    Kv::CommandContext cloud(Kv::CommandContext::eMenuBar);
    cloud.addArgument(Kv::CommandContext::pathArgumentName(), std::wstring(L"$(CLOUD)/2/urn:lineage:b"), &status);
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(cloud.argumentAsString(Kv::CommandContext::pathArgumentName()), L"urn:lineage:b");
    Kr::CloudService::CloudFileStore::install(nullptr);
}

TEST(CommandDefinitionTest, ADefinitionDeletedByAListenerOfItsStateTellsNothingMoreAndLeavesAtOnce)
{
    using Heard = std::vector<std::string>;
    // Each list ends with the notice that deleted the definition. A full update tells override,
    // enabled and visible, and the part after the deletion must be missing.
    const struct {
        StateRoad road;
        Heard heard;
        const char* name;
    } cases[] = {
        {StateRoad::OverrideStateOfTheUpdate, {"override"}, "the override state of an update"},
        {StateRoad::EnabledNotice, {"override", "enabled"}, "the enabled notice"},
        {StateRoad::VisibleNotice, {"override", "enabled", "visible"}, "the visible notice"},
        {StateRoad::OverrideStateOfApplicability, {"override"}, "the override state of isApplicable"},
        {StateRoad::OverrideStateOfVisibility, {"override"}, "the override state of isVisible"},
    };
    for (const auto& road : cases) {
        SCOPED_TRACE(road.name);
        DeletedOnTheWay stage(road.road);
        // A copy of the address, because the owning pointer is reset in the middle of the call
        // below.
        Kv::CommandDefinition* definition = stage.definition.get();
        switch (road.road) {
        // A definition deleted while it is being asked answers false, although it would have
        // called itself applicable.
        case StateRoad::OverrideStateOfApplicability: EXPECT_FALSE(definition->isApplicable(nullptr)); break;
        case StateRoad::OverrideStateOfVisibility: EXPECT_FALSE(definition->isVisible(nullptr)); break;
        default: definition->updateInputControl(nullptr); break;
        }
        EXPECT_EQ(stage.definition, nullptr) << "the road was reached";
        EXPECT_EQ(stage.heard, road.heard) << "nothing is told after the deletion";
        EXPECT_EQ(stage.goodbyes, 1);
        EXPECT_EQ(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"DeletedOnTheWay"), nullptr);
        const auto& all = Kv::CommandDefinitionMgr::get()->commandDefinitions(false);
        EXPECT_EQ(std::find(all.begin(), all.end(), stage.watched), all.end());
        const Kv::CommandGroup* sketch =
            Kv::CommandGroupMgr::get().findCommandGroupById(Kv::CommandGroup::SketchGroup());
        // A group that the manager does not find cannot list the definition either, so that case
        // passes too.
        EXPECT_TRUE(!sketch || !sketch->contains(stage.watched));
    }
}

// Two companions both delete the definition as they are told it was made. The second `delete`
// finds it destroyed and does nothing: the definition is still its owner's to free, once.
TEST(CommandDefinitionTest, ADefinitionDeletedTwiceAsItIsMadeIsFreedOnceByItsOwner)
{
    // The two numbers make two separate companion classes, so the definition is told to both and
    // deleted by both.
    DeletingSide<0>::addForThisTest();
    DeletingSide<1>::addForThisTest();
    const auto goodbyes = [] {
        const auto& heard = DeletingSide<0>::heard;
        return std::count(heard.begin(), heard.end(), "goodbye");
    };

    auto* made = new LateDefinition(L"DeletedTwiceAsMade");
    EXPECT_EQ(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"DeletedTwiceAsMade"), nullptr);
    EXPECT_TRUE(made->destroyed());
    EXPECT_EQ(goodbyes(), 1);
    delete made;
    EXPECT_EQ(goodbyes(), 1) << "said goodbye once";
}
