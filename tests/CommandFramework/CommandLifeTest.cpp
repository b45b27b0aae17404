#include "ActsOnceAtClose.h"
#include "CommandFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CommandFramework/Commands/CommandTasks.h"
#include "CommandFramework/Definitions/CommandGroupMode.h"
#include "CommandFramework/Definitions/CommandUIData.h"
#include "CommandFramework/Interactive/SequentialCommand.h"
#include "CommandFramework/Manager/StackingCategory.h"
#include "Foundation/AppLog.h"
#include "Foundation/Tasks/OperationContext.h"
#include "Foundation/Test/FaultInjection.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/DocumentServices.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionSet.h"
#include "Model/Transactions/GlobalTransaction.h"
#include "Model/Transactions/RequestEvents.h"
#include "Selections/SelectionEvents.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"
#include "Support/OpenedWhereOneClosed.h"
#include "Support/SelectionNewsThrower.h"

using namespace CommandFixture;
using testing::ElementsAre;

namespace {

const Kr::EntityMetaType* sketchType()
{
    return Kr::EntityMetaType::find("Sketch");
}

/// A request that adds one sketch to the design.
Kr::StrongRef<Kr::Request> addSketch(Kr::Asset* asset)
{
    return Kr::StrongRef<Kr::Request>(
        Kr::FunctionRequest::make([asset](bool, Kr::Status&) { return asset->createEntity(sketchType()) != nullptr; }));
}

/// A request that gives ENTITY the WIDTH.
Kr::StrongRef<Kr::Request> widening(Kr::Entity* entity, double width)
{
    return Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([entity, width](bool, Kr::Status&) {
        entity->setValue("width", width);
        return true;
    }));
}

/// A request that notes in RAN that it ran, and goes through.
Kr::StrongRef<Kr::Request> notingItRan(bool& ran)
{
    return Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([&ran](bool, Kr::Status&) {
        ran = true;
        return true;
    }));
}

/// Runs, in COMMAND, a request that adds a sketch to ASSET, as OPTIONS say; the run goes through.
void executeOn(ProbeCommand& command, Kr::Asset* asset, Kv::ExecutionOptions options = Kv::ExecutionOptions(0))
{
    auto request = addSketch(asset);
    std::vector<Kr::Request*> requests{request.get()};
    Kr::Status status;
    command.executeRequests(requests, false, options, status);
    EXPECT_TRUE(status.isOk());
}

/// The transactions that made the entities LEVEL holds, by its own changes or its committed steps',
/// in the order made.
std::vector<const Kr::Transaction*> whereEntitiesWereMade(const Kr::Transaction& level)
{
    std::vector<const Kr::Transaction*> makers;
    for (const Kr::Change* change : level.doneChanges())
        if (change->kind() == Kr::Change::Kind::Creation)
            makers.push_back(change->transaction());
    return makers;
}

/// Checks that the one entity LEVEL holds was made by requests in a step of their own, which the
/// level took in as it closed.
void expectMadeInAStepOfTheirOwn(const Kr::Transaction& level)
{
    const std::vector<const Kr::Transaction*> makers = whereEntitiesWereMade(level);
    ASSERT_EQ(makers.size(), 1u) << "the requests' sketch";
    EXPECT_NE(makers[0], &level) << "made in a step of their own, not joined to the level";
    EXPECT_EQ(makers[0]->parent(), &level) << "a step the level took in";
}

} // namespace

class CommandLifeTest : public CommandTest {};

TEST_F(CommandLifeTest, OneCommandBeginsActivatesAndEndsInOrder)
{
    ProbeCommand* const* probe = defineProbe(L"Probe");
    Kv::SelectionState* const sessionState = session->selectionManager()->selectionState();
    ASSERT_TRUE(run(L"Probe").isOk());
    ASSERT_EQ(manager->activeCommand(), *probe);
    EXPECT_TRUE((*probe)->isBegun());
    EXPECT_TRUE((*probe)->isActive());
    EXPECT_NE((*probe)->selectionState(), nullptr);
    EXPECT_EQ(session->selectionManager()->selectionState(),
              static_cast<Kv::SelectionState*>((*probe)->selectionState()));

    run(L"CommitCommand");
    EXPECT_EQ(manager->activeCommand(), nullptr);
    // The host ends the command by destroying it: its own hook first, then the manager pops and
    // ends it. A command whose destruction is under way gets no post-end event.
    EXPECT_THAT(journalOf("Probe."),
                ElementsAre("preBegin event", "onPreBegin", "onBegin", "onPostBegin", "begin event", "onActivate",
                            "onDestroy", "onDeactivate", "onEnd 0", "end event 0/0"));
    EXPECT_EQ(session->selectionManager()->selectionState(), sessionState);
}

// A listener throws out of the news that the selected set changed, or that the first of its invalid
// selections left it, as the ending command takes the invalid selections out of it: every other one
// leaves it, the highlight set loses its invalid one all the same, and the throw comes out of the end.
TEST_F(CommandLifeTest, AThrowAsTheEndingCommandFiltersTheSelectedSetLeavesTheHighlightFilteredToo)
{
    ProbeCommand* const* probe = defineProbe(L"Probe");
    for (const char* news : {"changed", "unselected"}) {
        SCOPED_TRACE(news);
        ASSERT_TRUE(run(L"Probe").isOk());
        Kv::SelectionMgr* selections = session->selectionManager();
        const auto invalid = [this] {
            Kr::StrongRef<Kr::Selection> made(Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(
                Kr::ObjectPath::make(document->activeAsset()->createEntity(Kr::EntityMetaType::find("Face")).get()))));
            made->markValid(false);
            return made;
        };
        const Kr::SelectionList selected = {invalid(), invalid()};
        const auto highlighted = invalid();
        for (const auto& selection : selected)
            selections->selectionSet()->add(selection);
        selections->highlightSet()->add(highlighted);

        {
            const KvTest::SelectionNewsThrower thrower(selections, news);
            EXPECT_THROW((*probe)->destroy(Kv::CommandBase::eCancelled), std::runtime_error);
        }

        EXPECT_TRUE(selections->selectionSet()->empty()) << "every invalid selection left";
        EXPECT_FALSE(selections->highlightSet()->contains(highlighted));
        EXPECT_EQ(manager->activeCommand(), nullptr);
    }
}

/// A probe whose word on a selection refuses the one it is given.
class RefusingProbe final : public ProbeCommand {
public:
    RefusingProbe(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : ProbeCommand(definition, context, true)
    {
    }
    Kr::Selection* refused = nullptr;

protected:
    Kr::StrongRef<Kr::Selection> onFilterSelection(Kr::Selection* selection,
                                                   const Kr::SelectionFilterContext* context) override
    {
        if (selection == refused)
            return {};
        return ProbeCommand::onFilterSelection(selection, context);
    }
};

/// The definition "Refusing" of a refusing probe, with the probe it made last.
struct RefusingDefinition {
    RefusingDefinition() = default;
    RefusingDefinition(const RefusingDefinition&) = delete;
    RefusingDefinition& operator=(const RefusingDefinition&) = delete;

    RefusingProbe* made = nullptr;
    const ProbeDefinition definition{L"Refusing",
                                     [this](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
                                         return made = new RefusingProbe(definition, context);
                                     }};
};

/// A face of DOCUMENT's design, put in the selected set of SELECTIONS, that PROBE refuses.
Kr::StrongRef<Kr::Selection> selectRefused(Kr::Document* document, Kv::SelectionMgr* selections, RefusingProbe& probe)
{
    const Kr::StrongRef<Kr::Selection> refused(Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(
        Kr::ObjectPath::make(document->activeAsset()->createEntity(Kr::EntityMetaType::find("Face")).get()))));
    selections->selectionSet()->add(refused);
    probe.refused = refused.get();
    return refused;
}

// A listener throws out of the news that the selected set changed as a suspension of selection
// takes out what the running command refuses: the suspension still lets nothing be picked and
// filters no more, and the throw comes out of the suspension.
TEST_F(CommandLifeTest, AThrowAsTheSuspensionOfSelectionFiltersTheSetsLeavesSelectionSuspended)
{
    RefusingDefinition refusing;
    ASSERT_TRUE(run(L"Refusing").isOk());
    ASSERT_NE(refusing.made, nullptr);
    Kv::SelectionMgr* selections = session->selectionManager();
    const auto refused = selectRefused(document, selections, *refusing.made);
    Kv::SelectionState* before = selections->selectionState();

    struct Thrower : Kv::SelectionEventSite {
        void selectionSelectedSetChanged(Kv::SelectionSetEvent* e) override
        {
            if (e->timing() == Kr::Event::After)
                throw std::runtime_error("told too late");
        }
    } thrower;
    Kv::SelectionEventSource::get().subscribe(&thrower, selections);
    EXPECT_THROW(selections->suspendSelection(), std::runtime_error);
    Kv::SelectionEventSource::get().unsubscribe(&thrower);

    Kv::SelectionState* suspended = selections->selectionState();
    ASSERT_NE(suspended, before);
    EXPECT_FALSE(selections->selectionSet()->contains(refused));
    EXPECT_FALSE(suspended->selectionEnabled());
    EXPECT_FALSE(suspended->filtersRetroactive());
    selections->resumeSelection();
    EXPECT_EQ(selections->selectionState(), before);
}

// A listener of the news that a selection left the selected set closes the session's document as a
// suspension of selection, a state pushed or the ending command takes out what the running command
// refuses or what is invalid: the manager and its states go, what took the selection out reads
// nothing of them and throws nothing, and a state pushed so is answered null.
TEST_F(CommandLifeTest, AListenerThatClosesTheDocumentAsTheSelectedSetIsFilteredLeavesNothingFreedRead)
{
    struct Case {
        const char* what;
        std::function<void(Kv::SelectionMgr*, RefusingProbe*)> filtering;
    };
    const Case cases[] = {
        {"a suspension of selection",
         [](Kv::SelectionMgr* selections, RefusingProbe*) { selections->suspendSelection(); }},
        {"a state pushed",
         [](Kv::SelectionMgr* selections, RefusingProbe*) {
             EXPECT_EQ(selections->pushSelectionState(false), nullptr) << "the state went with the manager";
         }},
        {"the ending command",
         [](Kv::SelectionMgr*, RefusingProbe* probe) { probe->destroy(Kv::CommandBase::eCancelled); }},
    };
    RefusingDefinition refusing;
    struct Closer : Kv::SelectionEventSite {
        void selectionUnselected(Kv::SelectionEvent* e) override
        {
            if (closing && e->timing() == Kr::Event::After)
                Kr::DocumentMgr::get().closeDocument(std::exchange(closing, nullptr));
        }
        Kr::Document* closing = nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!Kr::DocumentMgr::get().isValid(document))
            openTheDesign();
        ASSERT_TRUE(run(L"Refusing").isOk());
        ASSERT_NE(refusing.made, nullptr);
        Kv::SelectionMgr* selections = session->selectionManager();
        selectRefused(document, selections, *refusing.made)->markValid(false);
        Closer closer;
        closer.closing = document;
        Kv::SelectionEventSource::get().subscribe(&closer, selections);

        EXPECT_NO_THROW(c.filtering(selections, refusing.made));
        EXPECT_EQ(closer.closing, nullptr) << "the road was reached";
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document));
        Kv::SelectionEventSource::get().unsubscribe(&closer);
    }
}

// A listener of the news that a selection joined the selected set closes the session's document as
// a command's alternate set takes in what it carries over from the set below or the selections its
// context names: the manager and its sets go, the begin reads nothing of them and the command ends.
TEST_F(CommandLifeTest, AListenerThatClosesTheDocumentAsTheAlternateSetIsFilledLeavesNothingFreedRead)
{
    using Context = Kv::CommandContext;
    const struct {
        const char* what;
        std::uint32_t behavior;
        bool named;
    } cases[] = {
        {"the selections carried over", Context::ePushSelectionSet | Context::eCarryOverSelections, false},
        {"the selections named", Context::eClearSelectionSet, true},
    };
    defineProbe(L"Alternate");
    struct Closer : Kv::SelectionEventSite {
        void selectionSelected(Kv::SelectionEvent* e) override
        {
            if (closing && e->timing() == Kr::Event::After)
                Kr::DocumentMgr::get().closeDocument(std::exchange(closing, nullptr));
        }
        Kr::Document* closing = nullptr;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!Kr::DocumentMgr::get().isValid(document))
            openTheDesign();
        Kv::SelectionMgr* selections = session->selectionManager();
        std::vector<Kr::ObjectPath> paths;
        for (int i = 0; i < 2; ++i) {
            paths.push_back(
                Kr::ObjectPath::make(document->activeAsset()->createEntity(Kr::EntityMetaType::find("Face")).get()));
            if (!c.named)
                selections->selectionSet()->add(Kr::StrongRef<Kr::Selection>(
                    Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(paths.back()))));
        }
        Context context(static_cast<Context::ECommandAccessPoint>(0));
        context.assetSession(session);
        context.alternateSelectionSetBehavior(static_cast<Context::EAlternateSelectionSetBehavior>(c.behavior));
        if (c.named)
            context.alternateSelectionSetObjectPaths(paths);
        Closer closer;
        closer.closing = document;
        Kv::SelectionEventSource::get().subscribe(&closer, selections);

        EXPECT_NO_THROW(manager->executeCommand(L"Alternate", context));
        EXPECT_EQ(closer.closing, nullptr) << "the road was reached";
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document));
        Kv::SelectionEventSource::get().unsubscribe(&closer);
    }
}

// A listener throws out of the news that the first of the selections a command's context names
// joined the selected set, as the command's begin puts them in it: the other joins it all the same
// before the throw goes on.
TEST_F(CommandLifeTest, AThrowAsTheNamedSelectionsJoinTheSetLeavesNoneOut)
{
    defineProbe(L"Alternate");
    Kv::SelectionMgr* selections = session->selectionManager();
    std::vector<Kr::ObjectPath> paths;
    for (int i = 0; i < 2; ++i)
        paths.push_back(
            Kr::ObjectPath::make(document->activeAsset()->createEntity(Kr::EntityMetaType::find("Face")).get()));
    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
    context.assetSession(session);
    context.alternateSelectionSetBehavior(Kv::CommandContext::eClearSelectionSet);
    context.alternateSelectionSetObjectPaths(paths);
    {
        const KvTest::SelectionNewsThrower thrower(selections, "selected");
        EXPECT_THROW(manager->executeCommand(L"Alternate", context), std::runtime_error);
    }
    EXPECT_EQ(selections->selectionSet()->selections().size(), 2u) << "every named selection joined the set";
}

// A listener throws out of the news that the first of the two selections that a command carries
// over from the user's set joined the set it pushed: the throw comes out of the run, the command's
// begin failed and it ended, and the user's set stands again as it was, none of its selections lost.
TEST_F(CommandLifeTest, AThrowAsTheCarriedSelectionsJoinThePushedSetEndsTheCommandAndLeavesTheUsersSet)
{
    defineProbe(L"Alternate");
    Kv::SelectionMgr* selections = session->selectionManager();
    Kr::SelectionSet* user = selections->selectionSet();
    Kr::SelectionList carried;
    for (int i = 0; i < 2; ++i) {
        carried.emplace_back(Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(
            Kr::ObjectPath::make(document->activeAsset()->createEntity(Kr::EntityMetaType::find("Face")).get()))));
        user->add(carried.back());
    }
    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
    context.assetSession(session);
    context.alternateSelectionSetBehavior(static_cast<Kv::CommandContext::EAlternateSelectionSetBehavior>(
        Kv::CommandContext::ePushSelectionSet | Kv::CommandContext::eCarryOverSelections));
    {
        const KvTest::SelectionNewsThrower thrower(selections, "selected");
        EXPECT_THROW(manager->executeCommand(L"Alternate", context), std::runtime_error);
        EXPECT_TRUE(thrower.throwsOutOf.empty()) << "the road was reached";
    }
    EXPECT_EQ(manager->activeCommand(), nullptr);
    ASSERT_EQ(selections->selectionSet(), user) << "the command's set went";
    EXPECT_EQ(user->selections(), carried);
}

// A listener of the news that the first of the selections a command's context names joined the
// set the command pushed ends the command, which pops that set: the other goes into no set, and the
// user's set below stays as it was.
TEST_F(CommandLifeTest, AListenerThatEndsTheCommandAsTheNamedSelectionsJoinItsSetPutsNoMoreInAny)
{
    ProbeCommand* const* probe = defineProbe(L"Alternate");
    Kv::SelectionMgr* selections = session->selectionManager();
    std::vector<Kr::ObjectPath> paths;
    for (int i = 0; i < 2; ++i)
        paths.push_back(
            Kr::ObjectPath::make(document->activeAsset()->createEntity(Kr::EntityMetaType::find("Face")).get()));
    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
    context.assetSession(session);
    context.alternateSelectionSetBehavior(Kv::CommandContext::ePushSelectionSet);
    context.alternateSelectionSetObjectPaths(paths);
    struct Ender : Kv::SelectionEventSite {
        void selectionSelected(Kv::SelectionEvent* e) override
        {
            if (e->timing() == Kr::Event::After && *probe && !std::exchange(ended, true))
                (*probe)->destroy(Kv::CommandBase::eCancelled);
        }
        ProbeCommand* const* probe = nullptr;
        bool ended = false;
    } ender;
    ender.probe = probe;
    Kv::SelectionEventSource::get().subscribe(&ender, selections);
    manager->executeCommand(L"Alternate", context);
    Kv::SelectionEventSource::get().unsubscribe(&ender);

    EXPECT_TRUE(ender.ended) << "the road was reached";
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_TRUE(selections->selectionSet()->empty()) << "the user's set took in none of the command's";
}

TEST_F(CommandLifeTest, ANestedCommandSuspendsTheTopAndItsEndResumesIt)
{
    ProbeCommand* const* outer = defineProbe(L"Outer");
    ProbeCommand* const* inner = defineProbe(L"Inner");
    run(L"Outer");
    ProbeCommand* outerCommand = *outer;
    run(L"Inner");
    ASSERT_EQ(manager->commandStack().size(), 2u);
    EXPECT_TRUE(outerCommand->isSuspended());
    EXPECT_FALSE(outerCommand->isActive());
    EXPECT_EQ(outerCommand->commandCauseForSuspend(), *inner);

    run(L"CancelCommand");
    ASSERT_EQ(manager->activeCommand(), outerCommand);
    EXPECT_FALSE(outerCommand->isSuspended());
    EXPECT_TRUE(outerCommand->isActive());
    EXPECT_THAT(journalOf("Outer."), testing::IsSupersetOf({"onSuspend", "suspend event", "onResume", "resume event"}));
    EXPECT_THAT(journalOf("Inner."), testing::Contains("end event 1/1"));
}

TEST_F(CommandLifeTest, TheTopIsPreemptedWhenItCannotSuspendOrSharesTheCategory)
{
    Kv::StackingCategory* category = Kv::StackingCategory::viewStackingCategory();
    struct Case {
        bool supportsSuspend;
        Kv::StackingCategory* topCategory;
        Kv::StackingCategory* newCategory;
        bool preempted;
    } cases[] = {
        {true, nullptr, nullptr, false},
        {false, nullptr, nullptr, true},
        {true, category, category, true},
        {true, category, nullptr, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring top = L"Top" + std::to_wstring(n), next = L"Next" + std::to_wstring(n++);
        defineProbe(top, [c](ProbeCommand& command) {
            command.supportsSuspend = c.supportsSuspend;
            command.category = c.topCategory;
        });
        defineProbe(next, [c](ProbeCommand& command) { command.category = c.newCategory; });
        run(top);
        run(next);
        const std::string topId = Kr::toUtf8(top) + ".";
        EXPECT_EQ(manager->commandStack().size(), c.preempted ? 1u : 2u) << Kr::toUtf8(top);
        if (c.preempted) {
            EXPECT_THAT(journalOf(topId), testing::Contains("end event 2/2"));
        }
        while (manager->activeCommand())
            run(L"CancelCommand");
    }
}

TEST_F(CommandLifeTest, TheCategoryGivenInTheContextWinsOverTheCommandsOwn)
{
    Kv::StackingCategory* view = Kv::StackingCategory::viewStackingCategory();
    defineProbe(L"Top", [view](ProbeCommand& command) { command.category = view; });
    defineProbe(L"Next",
                [](ProbeCommand& command) { command.category = Kv::StackingCategory::cameraStackingCategory(); });
    run(L"Top");
    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
    context.assetSession(session);
    context.stackingCategory(view);
    ASSERT_TRUE(manager->executeCommand(L"Next", context).isOk());

    EXPECT_EQ(manager->activeCommand()->stackingCategory(), view);
    EXPECT_EQ(manager->commandStack().size(), 1u);
    EXPECT_THAT(journalOf("Top."), testing::Contains("end event 2/2"));
}

TEST_F(CommandLifeTest, ACommandThatDoesNotAcceptNestingIsClearedFromTheStack)
{
    defineProbe(L"Lonely", [](ProbeCommand& command) { command.acceptsNested = false; });
    ProbeCommand* const* next = defineProbe(L"Next");
    run(L"Lonely");
    run(L"Next");
    EXPECT_THAT(journalOf("Lonely."), testing::Contains("end event 2/2"));
    ASSERT_EQ(manager->commandStack().size(), 1u);
    EXPECT_EQ(manager->activeCommand(), *next);
}

TEST_F(CommandLifeTest, SuspendingAndResumingTheManagerSuspendsAndResumesTheTop)
{
    ProbeCommand* const* probe = defineProbe(L"Probe");
    run(L"Probe");
    manager->suspend();
    EXPECT_TRUE((*probe)->isSuspended());
    EXPECT_FALSE((*probe)->isActive());
    manager->resume();
    EXPECT_FALSE((*probe)->isSuspended());
    EXPECT_TRUE((*probe)->isActive());
}

namespace {

/// A stacked probe that throws, once armed, out of the hooks named in `throwsAt`, each once, with
/// a text that names the hook.
class ThrowsAtItsSteps final : public ProbeCommand {
public:
    ThrowsAtItsSteps(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : ProbeCommand(definition, context, true)
    {
    }

    bool armed = false;
    std::vector<std::string> throwsAt;
    std::set<std::string> threw;

    /// Throws out of STEP, a hook or a notice, when it is one of `throwsAt` and has not thrown yet.
    void reach(const std::string& step)
    {
        if (armed && std::count(throwsAt.begin(), throwsAt.end(), step) && threw.insert(step).second)
            throw std::runtime_error("thrown at " + step);
    }

private:
    void onDeactivate() override
    {
        ProbeCommand::onDeactivate();
        reach("onDeactivate");
    }
    void onPreSuspend() override { reach("onPreSuspend"); }
    void onSuspend() override
    {
        ProbeCommand::onSuspend();
        reach("onSuspend");
    }
    void onPreResume() override { reach("onPreResume"); }
    void onResume() override
    {
        ProbeCommand::onResume();
        reach("onResume");
    }
    void onActivate() override
    {
        ProbeCommand::onActivate();
        reach("onActivate");
    }
};

} // namespace

// A throw out of a step of a command's deactivation, suspension or resumption, from its own hook or
// a listener of its notices, keeps it from none of the later steps: as its manager is suspended it
// ends inactive and suspended, as it is resumed active and no longer suspended, each later step told
// once; the first throw goes on, and the next changes find the command as they should.
TEST_F(CommandLifeTest, AThrowOutOfAStepOfACommandsSuspensionOrResumptionLeavesItChangedWhole)
{
    const struct {
        const char* name;
        bool resumption;
        std::vector<std::string> throwsAt;
    } roads[] = {
        {"its deactivation's own hook", false, {"onDeactivate"}},
        {"its deactivation's own hook, then the active notice", false, {"onDeactivate", "active notice"}},
        {"the hook before its suspension", false, {"onPreSuspend"}},
        {"its suspension's own hook", false, {"onSuspend"}},
        {"its suspension's own hook, then the suspended notice", false, {"onSuspend", "suspended notice"}},
        {"the hook before its resumption", true, {"onPreResume"}},
        {"the resume notice", true, {"resume notice"}},
        {"its resumption's own hook", true, {"onResume"}},
        {"its resumption's own hook, then the suspended notice", true, {"onResume", "suspended notice"}},
        {"its activation's own hook", true, {"onActivate"}},
        {"the active notice", true, {"active notice"}},
        {"its activation's own hook, then the active notice", true, {"onActivate", "active notice"}},
        {"its activation's own hook, then its definition's notice", true, {"onActivate", "definition notice"}},
    };
    ThrowsAtItsSteps* made = nullptr;
    const ProbeDefinition definition(L"Stepper",
                                     [&made](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
                                         return made = new ThrowsAtItsSteps(definition, context);
                                     });
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(run(L"Stepper").isOk());
        ThrowsAtItsSteps* const command = made;
        ASSERT_EQ(manager->activeCommand(), command);
        command->throwsAt = road.throwsAt;
        int key = 0;
        command->activeNotification()->subscribe(&key, [command](bool) { command->reach("active notice"); });
        command->suspendedNotification()->subscribe(&key, [command](bool) { command->reach("suspended notice"); });
        command->resumeNotification()->subscribe(&key, [command](bool) { command->reach("resume notice"); });
        // What the definition last told of its command's activity, as a toolbar shows it.
        std::optional<bool> definitionActive;
        command->commandDefinition()->activeNotification()->subscribe(
            &key, [&definitionActive, command](bool active, Kv::AssetSession*) {
                definitionActive = active;
                if (active)
                    command->reach("definition notice");
            });
        if (road.resumption)
            manager->suspend();
        journal().clear();
        command->armed = true;
        std::string thrown = "nothing";
        try {
            road.resumption ? manager->resume() : manager->suspend();
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        command->armed = false;
        EXPECT_EQ(command->threw.size(), road.throwsAt.size()) << "the road was reached";
        EXPECT_EQ(thrown, "thrown at " + road.throwsAt.front()) << "the first throw goes on";

        const auto expectChanged = [&](bool active) {
            EXPECT_EQ(manager->isActive(), active) << "the manager";
            EXPECT_EQ(command->isActive(), active) << "the command";
            EXPECT_EQ(command->isSuspended(), !active) << "the command";
            EXPECT_EQ(definitionActive, active) << "the definition's last notice";
        };
        {
            SCOPED_TRACE("the change that threw");
            expectChanged(road.resumption);
            const std::vector<std::string> lines = journalOf("Stepper.");
            for (const char* later : road.resumption
                                         ? std::vector<const char*>{"onResume", "resume event", "onActivate"}
                                         : std::vector<const char*>{"onDeactivate", "onSuspend", "suspend event"})
                EXPECT_EQ(std::count(lines.begin(), lines.end(), later), 1) << later;
        }
        if (!road.resumption)
            manager->resume();
        manager->suspend();
        manager->resume();
        {
            SCOPED_TRACE("the changes after it");
            expectChanged(true);
        }
        command->commandDefinition()->activeNotification()->unsubscribe(&key);
        command->resumeNotification()->unsubscribe(&key);
        command->suspendedNotification()->unsubscribe(&key);
        command->activeNotification()->unsubscribe(&key);
        run(L"CancelCommand");
        ASSERT_EQ(manager->activeCommand(), nullptr);
        runTasks();
    }
}

TEST_F(CommandLifeTest, ACommandThatDestroysItselfWhileBeginningEndsAloneAndIsCollectedLater)
{
    ProbeCommand* const* keeper = defineProbe(L"Keeper");
    run(L"Keeper");
    const auto before = document->snapshot();
    const int autoSaveHolds = Kr::AutoSaveController::get().disableCount(document);
    defineProbe(L"Quitter", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& self) { self.destroy(Reason::eCancelled); };
    });
    run(L"Quitter");

    // The keeper was suspended for the quitter and is back on top, alive and not ended.
    ASSERT_EQ(manager->activeCommand(), *keeper);
    EXPECT_TRUE((*keeper)->isBegun());
    EXPECT_THAT(journalOf("Keeper."), testing::Not(testing::Contains(testing::StartsWith("end event"))));
    // The quitter never began, so it fires no end event; its selection state is gone.
    EXPECT_THAT(journalOf("Quitter."), testing::Not(testing::Contains(testing::StartsWith("end event"))));
    EXPECT_EQ(session->selectionManager()->selectionState(),
              static_cast<Kv::SelectionState*>((*keeper)->selectionState()));
    // What its begin switched off is back on: only the keeper holds auto-save off.
    EXPECT_EQ(Kr::AutoSaveController::get().disableCount(document), autoSaveHolds);

    const auto* collectors = Kr::Application::get()->tasks();
    ASSERT_EQ(collectors->tasks(Kv::CommandGarbageCollectionTask::classType()).size(), 1u);
    runTasks();
    EXPECT_TRUE(collectors->tasks(Kv::CommandGarbageCollectionTask::classType()).empty());
    EXPECT_EQ(document->snapshot(), before);
}

namespace {

/// The user interface's side of a command's UI data: it writes down what the UI data tells it.
class UIDataCompanion final : public Kv::ScCompanion<Kv::CommandUIData> {
public:
    explicit UIDataCompanion(Kv::CommandUIData* data)
        : ScCompanion(data)
    {
        observe(data->deletionStartingNotification, [data](bool value) {
            note(data->command(), value ? "UI data: deletion starts" : "UI data: deletion starts, no command");
        });
    }

private:
    void onNotifierDestroyed() override { journal().push_back("UI data destroyed"); }
};

} // namespace

TEST_F(CommandLifeTest, WhoeverCanHearTheUIDataHearsThatTheCommandsDeletionStarts)
{
    // A command that never asked for its UI data: the companion made for it at the end hears it.
    KvTest::addCompanionCreatorForThisTest<Kv::CommandUIData>(
        [](Kv::CommandUIData* data) { return Kv::createCompanionOnce<UIDataCompanion>(data); });
    defineProbe(L"Plain");
    run(L"Plain");
    journal().clear();
    run(L"CommitCommand");
    EXPECT_THAT(journalOf("Plain.UI data"), ElementsAre(": deletion starts"));
    EXPECT_THAT(journal(), testing::Contains("UI data destroyed"));
}

TEST_F(CommandLifeTest, ASubscriberOfTheUIDataHearsThatDeletionStartsWithNoCompanionAbout)
{
    ProbeCommand* const* probe = defineProbe(L"Probe");
    run(L"Probe");
    std::vector<bool> heard;
    (*probe)->getCmdUIData()->deletionStartingNotification->subscribe(&heard,
                                                                      [&heard](bool value) { heard.push_back(value); });
    run(L"CommitCommand");
    EXPECT_THAT(heard, ElementsAre(true));
}

// A companion of a command's interface data that reads it as it goes with it, as the command goes,
// finds it whole, still naming its command.
KV_TEST_F_IN_AN_INSTANCE(CommandLifeTest, ACompanionThatReadsTheCommandsDataAsItGoesFindsItWhole)
{
    using GoingWithItsData = KvTest::GoingWithItsNotifier<Kv::CommandUIData>;
    GoingWithItsData::addForThisTest();
    ProbeCommand* const* probe = defineProbe(L"Probe");
    run(L"Probe");
    ASSERT_NE(*probe, nullptr);
    const Kv::CommandBase* command = *probe; // compared only, once it is freed
    Kv::CommandUIData* data = (*probe)->getCmdUIData().get();
    ASSERT_NE(data, nullptr);
    const Kv::CommandBase* named = nullptr;
    bool read = false;
    GoingWithItsData::asItGoes = [data, &named, &read] {
        named = data->command();
        read = true;
    };
    run(L"CommitCommand");
    runTasks();
    EXPECT_TRUE(read) << "the road was reached";
    EXPECT_EQ(named, command);
}

TEST_F(CommandLifeTest, APlainCommandThatStartsAnotherWhileBeginningLeavesTheNewOneOnTop)
{
    ProbeCommand* const* started = defineProbe(L"Started");
    defineProbe(
        L"Starter", [this](ProbeCommand& command) { command.onBeginWork = [this](ProbeCommand&) { run(L"Started"); }; },
        false);
    run(L"Starter");

    ASSERT_EQ(manager->activeCommand(), *started);
    EXPECT_TRUE((*started)->isBegun());
    EXPECT_THAT(journalOf("Started."), testing::Not(testing::Contains(testing::StartsWith("end event"))));
    EXPECT_THAT(journalOf("Starter."), testing::Contains("end event 0/0"));
    EXPECT_EQ(manager->commandStack().size(), 1u);
}

TEST_F(CommandLifeTest, CommittingKeepsTheChangeAndCancellingRestoresTheDesign)
{
    Kr::Asset* asset = document->assets().front().get();
    const auto before = document->snapshot();

    defineProbe(L"Cancelled", [asset](ProbeCommand& command) {
        command.onBeginWork = [asset](ProbeCommand& self) { executeOn(self, asset); };
    });
    run(L"Cancelled");
    EXPECT_NE(document->snapshot(), before);
    run(L"CancelCommand");
    EXPECT_EQ(document->snapshot(), before);

    defineProbe(L"Committed", [asset](ProbeCommand& command) {
        command.onBeginWork = [asset](ProbeCommand& self) { executeOn(self, asset); };
    });
    run(L"Committed");
    run(L"CommitCommand");
    const auto after = document->snapshot();
    EXPECT_NE(after, before);
    EXPECT_TRUE(asset->transactionMgr()->canUndo());
    asset->transactionMgr()->undo();
    EXPECT_EQ(document->snapshot(), before);
}

TEST_F(CommandLifeTest, ACompletedCommandWhoseLastRequestFailedIsAbortedAndSaysSo)
{
    Kr::Asset* asset = document->assets().front().get();
    const auto before = document->snapshot();
    defineProbe(L"Failing", [asset](ProbeCommand& command) {
        command.onBeginWork = [asset](ProbeCommand& self) {
            auto good = addSketch(asset);
            auto bad = Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([](bool, Kr::Status& status) {
                status.addError(L"no room");
                return false;
            }));
            std::vector<Kr::Request*> requests{good.get(), bad.get()};
            Kr::Status status;
            self.executeRequests(requests, false, Kv::ExecutionOptions(0), status);
        };
    });
    run(L"Failing");
    run(L"CommitCommand");
    EXPECT_THAT(journalOf("Failing."), testing::Contains("end event 4/0"));
    EXPECT_EQ(document->snapshot(), before);
}

TEST_F(CommandLifeTest, ADefinitionDestroyedUnderItsRunningCommandLeavesTheCommandWithoutOne)
{
    ProbeCommand* made = nullptr;
    std::unique_ptr<ProbeDefinition> definition;
    definition =
        std::make_unique<ProbeDefinition>(L"Orphan", [&](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
            made = new ProbeCommand(owner, context, true);
            made->onBeginWork = [&](ProbeCommand&) { definition.reset(); };
            return made;
        });
    run(L"Orphan");
    ASSERT_EQ(manager->activeCommand(), made);
    EXPECT_EQ(made->commandDefinition(), nullptr);
    EXPECT_TRUE(made->isBegun());

    run(L"CancelCommand");
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_THAT(journalOf("?."), testing::Contains("end event 1/1"));
}

TEST_F(CommandLifeTest, ADeferredRunOfADestroyedDefinitionRunsNothing)
{
    auto definition =
        std::make_unique<ProbeDefinition>(L"Gone", [](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
            note(nullptr, "created");
            return new ProbeCommand(owner, context, true);
        });
    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
    context.assetSession(session);
    context.executeImmediately(false);
    ASSERT_TRUE(manager->executeCommand(definition.get(), context).isOk());
    definition.reset();
    runTasks();
    EXPECT_THAT(journal(), testing::Not(testing::Contains("?.created")));
    EXPECT_EQ(manager->activeCommand(), nullptr);
}

// A command that has no document runs its requests with no step to run them in, and the run says
// they ran: only a command whose document went as it ends is refused them.
TEST_F(CommandLifeTest, ACommandWithoutADocumentRunsItsRequests)
{
    const LooseCommand made;
    ProbeCommand* const loose = made.command;
    ASSERT_NE(loose, nullptr);
    bool ran = false;
    auto request = notingItRan(ran);
    std::vector<Kr::Request*> requests{request.get()};
    Kr::Status status;
    loose->executeRequests(requests, false, Kv::ExecutionOptions(0), status);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(status.isOk());
    loose->end(Reason::eCompleted);
    loose->destroy(Reason::eCompleted);
}

TEST_F(CommandLifeTest, ACollectedCommandThatDeletesAnotherListedOneLeavesTheCollectionSound)
{
    class Partner final : public ProbeCommand {
    public:
        using ProbeCommand::ProbeCommand;
        ~Partner() override { delete partner; }
        ProbeCommand* partner = nullptr;
    };
    auto* first = new Partner(nullptr, nullptr, true);
    auto* second = new ProbeCommand(nullptr, nullptr, true);
    first->partner = second;
    auto* collection = new Kv::CommandGarbageCollectionTask(first);
    collection->add(second);
    Kr::Application::get()->tasks()->add(collection);

    runTasks();
    EXPECT_TRUE(Kr::Application::get()->tasks()->tasks(Kv::CommandGarbageCollectionTask::classType()).empty());
}

namespace {

/// A probe whose steps the test drives from outside.
class StepCommand final : public ProbeCommand {
public:
    StepCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : ProbeCommand(definition, context, true)
    {
    }
    using Kv::CommandBase::abortCommandTransaction;
    using Kv::CommandBase::abortStep;
    using Kv::CommandBase::abortStepAndRestart;
    using Kv::CommandBase::abortTransaction;
    using Kv::CommandBase::beginStep;
    using Kv::CommandBase::beginTransaction;
    using Kv::CommandBase::commitCommandAndRestart;
    using Kv::CommandBase::commitTransaction;
    using Kv::CommandBase::midCmdStepCommitBehavior;

protected:
    void onStepUndo() override { noteThenRun("onStepUndo", whileItsStepMoves); }
    void onStepRedo() override { noteThenRun("onStepRedo", whileItsStepMoves); }
    void onStepBegin() override { noteThenRun("onStepBegin", whileItsStepBegins); }
    void onPreStepEnd() override { noteThenRun("onPreStepEnd", whileItsStepEnds); }
    void onStepEnd(ETerminationReason reason) override
    {
        noteThenRun("onStepEnd " + std::to_string(reason), whileItsStepEndIsTold);
    }
    void onPostStepEndNotification(Kr::ITransactionStepCacher::CacheContext) override { ++postStepEndsTold; }
    const Kr::Asset* onOverrideEditingAsset() const override { return editingAsset.get(); }
    bool onIsReadyToDestroy(ETerminationReason) override { return !refusesItsDestroy; }
    bool applyStep() override
    {
        if (whileItsStepApplies)
            std::exchange(whileItsStepApplies, nullptr)();
        return Kv::CommandBase::applyStep();
    }
    // Names the operation that the abort of a step runs under, as a crash report would.
    void onPreStepAbort() override
    {
        const Kr::OperationContext::Entry* operation = Kr::OperationContext::current();
        noteThenRun("onPreStepAbort " + (operation ? operation->stringId : std::string()), whileItsStepAborts);
    }
    void onPreCommandEndNotification(bool committing) override
    {
        note(this, committing ? "onPreCommandEnd commit" : "onPreCommandEnd abort");
        ProbeCommand::onPreCommandEndNotification(committing);
    }

private:
    /// Notes LINE, then runs WORK, once, where it was given.
    void noteThenRun(const std::string& line, std::function<void()>& work)
    {
        note(this, line);
        if (work)
            std::exchange(work, nullptr)();
    }

public:
    /// The asset whose transactions hold the command's levels in the place of its main asset's;
    /// null for those, and once it went with its document.
    Kr::PassiveRef<Kr::Asset> editingAsset;
    /// Run once as a step's end is told, before it is committed.
    std::function<void()> whileItsStepEnds;
    /// Run once as a step's begin is told.
    std::function<void()> whileItsStepBegins;
    /// Run once as a mid-command undo or redo is told, before the fresh step opens.
    std::function<void()> whileItsStepMoves;
    /// Run once as a step applies, before its end is told.
    std::function<void()> whileItsStepApplies;
    /// Run once as a step's end is told, before its caches.
    std::function<void()> whileItsStepEndIsTold;
    /// Run once as a step's abort is told, before it is taken back.
    std::function<void()> whileItsStepAborts;
    /// How many times a committed step's end was told with its caches.
    int postStepEndsTold = 0;
    /// Whether it refuses to be destroyed, as its manager ends it or later.
    bool refusesItsDestroy = false;
};

/// Runs, in COMMAND's current transaction as OPTIONS say, a request that gives ENTITY's width; given
/// OWN, its manager, the request records its change in a transaction of its own, which it commits.
void runWidthRequest(StepCommand& command, Kr::Entity* entity, double width, Kv::ExecutionOptions options,
                     Kr::TransactionMgr* own = nullptr)
{
    auto request = Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([entity, width, own](bool, Kr::Status&) {
        if (own)
            own->start(L"Own", "own", Kr::Change::eNormal, std::string(), std::wstring());
        entity->setValue("width", width);
        return !own || own->commit(false);
    }));
    std::vector<Kr::Request*> requests{request.get()};
    Kr::Status status;
    command.executeRequests(requests, true, options, status);
    EXPECT_TRUE(status.isOk());
}

} // namespace

TEST_F(CommandLifeTest, MidCommandUndoAndRedoStepThroughCommittedAndPendingSteps)
{
    Kr::Asset* asset = document->assets().front().get();
    StepCommand* made = nullptr;
    ProbeDefinition definition(L"Steps", [&made](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
        made = new StepCommand(owner, context);
        return made;
    });
    const auto before = document->snapshot();
    run(L"Steps");
    ASSERT_NE(made, nullptr);
    StepCommand& command = *made;

    // Undoing before any step was committed undoes nothing, and there is no step to redo whose
    // cache could be restored.
    command.midCmdStepCommitBehavior(0);
    command.beginStep(false, false);
    command.undoStep();
    EXPECT_EQ(document->snapshot(), before);
    EXPECT_NE(command.transaction(), nullptr);

    ASSERT_NE(asset->createEntity(sketchType()), nullptr);
    command.beginStep(false, false); // the sketch is a committed step now
    const auto oneSketch = document->snapshot();
    ASSERT_NE(oneSketch, before);

    command.undoStep();
    EXPECT_EQ(document->snapshot(), before);
    command.redoStep();
    EXPECT_EQ(document->snapshot(), oneSketch);

    // With pending changes and the commit-before-undo behaviour, the pending change becomes a
    // step of its own and is the one undone; the neighbouring step caches are restored too, of
    // which there may be none.
    command.midCmdStepCommitBehavior(Kv::CommandBase::eCommitPendingBeforeUndo);
    ASSERT_NE(asset->createEntity(sketchType()), nullptr);
    ASSERT_NE(document->snapshot(), oneSketch);
    command.undoStep();
    EXPECT_EQ(document->snapshot(), oneSketch);
    command.redoStep();
    EXPECT_NE(document->snapshot(), oneSketch);
    EXPECT_THAT(journalOf("Steps."), testing::IsSupersetOf({"onStepUndo", "onStepRedo"}));
    EXPECT_TRUE(command.isBegun());

    run(L"CancelCommand");
    EXPECT_EQ(document->snapshot(), before);
}

/// A "Steps" command that the test starts and then drives from outside.
class CommandStepsTest : public CommandLifeTest {
protected:
    /// Null when the command did not start.
    StepCommand* startSteps()
    {
        run(L"Steps");
        return m_made;
    }
    /// The "Steps" command made last, however it was started; null before.
    StepCommand* lastSteps() const { return m_made; }

    /// The roads other than a cancel by which a command takes a level back while it goes on, or as
    /// its end throws on its way.
    enum class TakesBack {
        AbortStep,
        AbortStepAndRestart,
        AbortTransaction,
        CommitFails,
        StepsCommitFails,
        RestartsCommitFails,
        WishThrows,
        LevelAbortThrows
    };
    /// Whether ROAD takes back the command's lone level rather than its step.
    static bool takesTheLoneLevel(TakesBack road)
    {
        return road == TakesBack::LevelAbortThrows || road == TakesBack::RestartsCommitFails;
    }
    /// Has COMMAND take its open step (or, for `takesTheLoneLevel`, its lone level) back by ROAD.
    static void takeBack(StepCommand& command, TakesBack road)
    {
        switch (road) {
        case TakesBack::AbortStep: command.abortStep(); break;
        case TakesBack::AbortStepAndRestart: command.abortStepAndRestart(); break;
        case TakesBack::AbortTransaction: command.abortTransaction(); break;
        case TakesBack::CommitFails:
        case TakesBack::StepsCommitFails:
        case TakesBack::RestartsCommitFails:
            Kr::FaultInjection::failNth(1);
            if (road == TakesBack::CommitFails)
                EXPECT_FALSE(command.commitTransaction(false, false));
            else if (road == TakesBack::StepsCommitFails)
                command.beginStep(false, false);
            else
                command.commitCommandAndRestart();
            EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
            Kr::FaultInjection::disarm();
            break;
        case TakesBack::WishThrows:
            command.whileItsEndWishes = [] { throw std::runtime_error("the wish throws"); };
            EXPECT_THROW(command.destroy(Kv::CommandBase::eCancelled), std::runtime_error);
            break;
        case TakesBack::LevelAbortThrows:
            command.whileItsLevelAborts = [] { throw std::runtime_error("the level's abort throws"); };
            EXPECT_THROW(command.destroy(Kv::CommandBase::eCancelled), std::runtime_error);
            break;
        }
    }

    /// Every road of `TakesBack`, with what the command on top holds open in each of its documents
    /// once the road is over: a level and a fresh step, its level alone, or nothing.
    struct TakenBackOtherwise {
        const char* story;
        TakesBack road;
        int left;
    };
    static constexpr TakenBackOtherwise everyRoadOtherwise[] = {
        {"abortStep", TakesBack::AbortStep, 2},
        {"abortStepAndRestart", TakesBack::AbortStepAndRestart, 2},
        {"abortTransaction", TakesBack::AbortTransaction, 1},
        {"a commit of the step that fails", TakesBack::CommitFails, 1},
        {"a beginStep whose commit of the step fails", TakesBack::StepsCommitFails, 2},
        {"a commitCommandAndRestart whose commit of the lone level fails", TakesBack::RestartsCommitFails, 2},
        {"an end whose wish throws", TakesBack::WishThrows, 0},
        {"an end whose abort of the lone level throws as it is told", TakesBack::LevelAbortThrows, 0},
    };
    /// The roads of `everyRoadOtherwise` on which the command runs on: the step's own abort, restart
    /// or commit that fails, and, unless ONLY_THE_STEPS_OWN, a step or commit-and-restart whose commit
    /// of the step or of the lone level fails.
    static std::span<const TakenBackOtherwise> roadsTheCommandRunsOn(bool onlyTheStepsOwn)
    {
        static_assert(everyRoadOtherwise[3].road == TakesBack::CommitFails
                      && everyRoadOtherwise[5].road == TakesBack::RestartsCommitFails);
        return std::span(everyRoadOtherwise).first(onlyTheStepsOwn ? 4 : 6);
    }

    /// Has BY execute one request that widens ENTITY to 9; whether the requests say they ran.
    static bool widenByARequest(Kv::CommandBase& by, Kr::Entity* entity)
    {
        auto widen = widening(entity, 9.0);
        std::vector<Kr::Request*> requests{widen.get()};
        Kr::Status status;
        by.executeRequests(requests, false, Kv::ExecutionOptions(0), status);
        return status.isOk();
    }

    /// Defines NAME, a newcomer whose begin opens a step and widens OTHER by a request there, RAN
    /// telling whether its requests said they ran.
    ProbeCommand* const* defineAWideningNewcomer(const std::wstring& name, Kr::Entity*& other, std::optional<bool>& ran)
    {
        return defineProbe(name, [&other, &ran](ProbeCommand& command) {
            command.onBeginWork = [&other, &ran](ProbeCommand& begun) {
                begun.beginStep(false, false);
                ran = widenByARequest(begun, other);
            };
        });
    }

    /// Has TOP take its step back by ROAD while an observer of SKETCH does ON_ABORT as the step's
    /// entity is taken back, then runs what that left to run.
    void takeBackObserved(StepCommand& top, TakesBack road, Kr::Entity* sketch, std::function<void()> onAbort)
    {
        AbortingObserver observer;
        observer.onAbort = std::move(onAbort);
        sketch->subscribe(&observer);
        takeBack(top, road);
        sketch->unsubscribe(&observer);
        runTasks();
    }

    /// The step command ended once with its closed document, heard no step after its end and is
    /// freed; a new document is then open for the next case. Its end begins where it is destroyed,
    /// or, where its end still had a step's end to tell as the document closed, with the line that
    /// begins with HEARS_NO_STEP_AFTER.
    void expectEndedWithItsDocument(const Kv::Lifetime* life, const char* hearsNoStepAfter = "onDestroy")
    {
        const std::vector<std::string> lines = journalOf("Steps.");
        const auto destroyedAt = std::find(lines.begin(), lines.end(), "onDestroy");
        EXPECT_NE(destroyedAt, lines.end()) << "the command ended with its document";
        EXPECT_EQ(std::count(destroyedAt, lines.end(), "onDestroy"), 1);
        const auto endedAt = std::find_if(lines.begin(), lines.end(), [hearsNoStepAfter](const std::string& line) {
            return line.rfind(hearsNoStepAfter, 0) == 0;
        });
        EXPECT_NE(endedAt, lines.end()) << "its end is told";
        EXPECT_EQ(
            std::count_if(endedAt, lines.end(), [](const std::string& line) { return line.rfind("onStep", 0) == 0; }),
            0)
            << "a destroyed command hears no step after its end";
        runTasks();
        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(life));

        openTheDesign();
    }

    /// What one case of a table plays on.
    struct Stage {
        /// Made for the case before the command starts; null when it could not be made.
        Kr::Entity* sketch;
        /// The design once the sketch was made.
        Kr::DesignSnapshot before;
        /// Null when the sketch or the command could not be made.
        StepCommand* command;
        Kr::TransactionMgr* transactions;
    };

    /// What the command of a case holds open once it started.
    enum class Opens { Nothing, AStep, TheCommandLevelAlone };
    static Opens aStepOrTheCommandLevelAlone(bool step) { return step ? Opens::AStep : Opens::TheCommandLevelAlone; }

    /// Clears the journal, makes a sketch in the design and starts a "Steps" command after it, which
    /// then opens what OPENS says.
    Stage stageACase(Opens opens = Opens::Nothing)
    {
        journal().clear();
        Kr::Asset* asset = document->assets().front().get();
        Kr::Entity* sketch = asset->createEntity(sketchType()).get();
        Kr::DesignSnapshot before = document->snapshot();
        StepCommand* command = sketch ? startSteps() : nullptr;
        if (command && opens != Opens::Nothing) {
            command->beginStep(false, false);
            if (opens == Opens::TheCommandLevelAlone)
                command->abortTransaction(); // the command level alone is left
        }
        return {sketch, std::move(before), command, asset->transactionMgr()};
    }

    /// Stages a case whose command holds a transaction inside its step: the sketch 2 wide in the step,
    /// 5 wide in the transaction, and the journal cleared. The command is null where it could not start.
    Stage stageATransactionInsideTheStep()
    {
        Stage stage = stageACase(Opens::AStep);
        if (!stage.command)
            return stage;
        stage.sketch->setValue("width", 2.0);
        if (!stage.command->beginTransaction(true))
            stage.command = nullptr;
        else
            stage.sketch->setValue("width", 5.0);
        journal().clear();
        return stage;
    }

    /// Commits an edit that gives a fresh sketch the width 1 before the command starts, undone where
    /// UNDONE: work from before the command, beside its lone level. The "Steps" command then starts,
    /// undoing and redoing steps without restoring caches, and opens a step. The command is null where
    /// the sketch or the command could not be made, or the edit not committed or undone.
    Stage stageAnEarlierEdit(bool undone)
    {
        Kr::Asset* asset = document->assets().front().get();
        Kr::TransactionMgr* transactions = asset->transactionMgr();
        Kr::Entity* sketch = asset->createEntity(sketchType()).get();
        if (!sketch)
            return {nullptr, document->snapshot(), nullptr, transactions};
        transactions->start(L"Earlier", "earlier", Kr::Change::eNormal, std::string(), std::wstring());
        sketch->setValue("width", 1.0);
        if (!transactions->commit(false) || (undone && !transactions->undo(nullptr)))
            return {sketch, document->snapshot(), nullptr, transactions};
        Kr::DesignSnapshot before = document->snapshot();
        StepCommand* command = startSteps();
        if (command) {
            command->midCmdStepCommitBehavior(0);
            command->beginStep(false, false);
        }
        return {sketch, std::move(before), command, transactions};
    }

    /// Takes back what a case left open in the design's transactions, down to the session's level.
    static void takeBackWhatTheCaseLeftOpen(const Stage& stage)
    {
        while (stage.transactions->currentTransaction() != stage.transactions->sessionTransaction())
            stage.transactions->abort();
    }

    /// Stages a case of a newcomer that `defineAWideningNewcomer` defined: RAN cleared, OTHER a fresh
    /// sketch for it to widen, made first, then the case's command, which opens what OPENS says and
    /// gives its own sketch the width 2. OTHER is null where it could not be made.
    Stage stageANewcomerCase(Kr::Entity*& other, std::optional<bool>& ran, Opens opens)
    {
        ran.reset();
        other = document->assets().front()->createEntity(sketchType()).get();
        Stage stage = stageACase(opens);
        if (stage.command)
            stage.sketch->setValue("width", 2.0);
        return stage;
    }

    /// The hooks of a closing that a case gives its work to: a step's apply or end, as the step
    /// commits, and the lone command level's commit or abort.
    enum class Hook { StepApply, StepEnd, LevelCommit, LevelAbort };

    /// Gives WORK to HOOK of COMMAND, in the place of what it held.
    static void giveTo(StepCommand& command, Hook hook, const std::function<void()>& work)
    {
        switch (hook) {
        case Hook::StepApply: command.whileItsStepApplies = work; break;
        case Hook::StepEnd: command.whileItsStepEnds = work; break;
        case Hook::LevelCommit: command.whileItsLevelCommits = work; break;
        case Hook::LevelAbort: command.whileItsLevelAborts = work; break;
        }
    }

    /// Gives WORK to HOOK of COMMAND, clears the journal and closes what the hook hears: the step,
    /// committed, or the lone level, committed by a beginStep or aborted.
    void closeWith(StepCommand& command, Hook hook, const std::function<void()>& work)
    {
        giveTo(command, hook, work);
        journal().clear();
        switch (hook) {
        case Hook::LevelCommit: command.beginStep(false, false); break;
        case Hook::LevelAbort: command.abortTransaction(); break;
        default: command.commitTransaction(false, false); break;
        }
    }

    /// How many of LINES begin with PREFIX.
    static std::ptrdiff_t startingWith(const std::vector<std::string>& lines, const std::string& prefix)
    {
        return std::count_if(lines.begin(), lines.end(),
                             [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }

    /// Expects nothing opened above the session transaction of TRANSACTIONS, and takes back what was,
    /// for the next case.
    static void expectNothingLeftOpen(Kr::TransactionMgr* transactions)
    {
        EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction()) << "left open";
        while (transactions->currentTransaction() != transactions->sessionTransaction())
            transactions->abort();
    }

    /// Expects every step that stands done in the history of TRANSACTIONS to hold a change in the
    /// design: none is an undo that would change nothing.
    static void expectNoStepThatChangesNothing(Kr::TransactionMgr* transactions)
    {
        for (const auto& [step, undone] : transactions->sessionTransaction()->steps()) {
            EXPECT_TRUE(undone || !step->doneChanges().empty()) << "an undo step that changes nothing";
        }
    }

    /// Undoes what stands in the history of TRANSACTIONS and drops it, so that nothing undone is left
    /// to make the next case's redo stale.
    static void clearTheHistory(Kr::TransactionMgr* transactions)
    {
        while (transactions->canUndo())
            transactions->undo();
        transactions->trimRedo();
    }

    /// Has COMMAND commit its step beside the one it opens next: into the level where IN_THE_LEVEL, else
    /// as the command level, the fresh level that the restart opens then left alone.
    static void commitTheStepBeside(StepCommand& command, bool inTheLevel)
    {
        if (inTheLevel) {
            command.beginStep(false, false); // the step commits into the level
        } else {
            command.commitCommandAndRestart();
            command.abortTransaction(); // the fresh level alone
        }
    }

    /// Has COMMAND begin a step, in which SKETCH and, where FAR is not null, FAR are given WIDTH, and
    /// commit it as `commitTheStepBeside` does. Where UNDONE, the step is undone, for a redo to replay.
    static void commitAStepBeside(StepCommand& command, Kr::Entity* sketch, Kr::Entity* far, double width,
                                  bool inTheLevel, bool undone)
    {
        command.beginStep(false, false);
        sketch->setValue("width", width);
        if (far)
            far->setValue("width", width);
        commitTheStepBeside(command, inTheLevel);
        if (undone)
            command.undoStep();
    }

private:
    StepCommand* m_made = nullptr;
    ProbeDefinition m_definition{L"Steps", [this](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
                                     m_made = new StepCommand(owner, context);
                                     return m_made;
                                 }};
};

TEST_F(CommandStepsTest, AMidCommandUndoOrRedoNamesItsOwnOperationWhileItLeavesTheStep)
{
    Kr::Asset* asset = document->assets().front().get();
    StepCommand* made = startSteps();
    ASSERT_NE(made, nullptr);
    StepCommand& command = *made;
    command.midCmdStepCommitBehavior(0);
    command.beginStep(false, false);
    ASSERT_NE(asset->createEntity(sketchType()), nullptr);
    command.beginStep(false, false);

    command.undoStep();
    command.redoStep();
    command.abortStep();
    EXPECT_THAT(journalOf("Steps.onPreStepAbort"), ElementsAre(" lclzUndoStep", " lclzRedoStep", " lclzAbortStep"));

    run(L"CancelCommand");
}

namespace {

/// Closes a document from the first change of an entity that it hears an undo or a redo make, or
/// an abort when asked.
class ClosingObserver final : public Kr::INonTxdEntityObserver {
public:
    explicit ClosingObserver(Kr::Document* document,
                             Kr::DataChange::ETransact closesOn = Kr::DataChange::eUndo | Kr::DataChange::eRedo)
        : m_document(document)
        , m_closesOn(closesOn)
    {
    }
    /// The changes heard of the kind that closes; the command's end that follows the close takes
    /// its own changes back too, told as an abort.
    int replayed = 0;
    /// The widths heard, after each change.
    std::vector<Kr::EntityValue> widths;
    /// Set when the document is closing already as the observer hears it: its close is refused.
    bool closingAlready = false;

    void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact transact,
                                    const Kr::DataChange::EChangeType&, Kr::DataChange*) override
    {
        if (!(transact & m_closesOn))
            return;
        widths.push_back(entity->value("width"));
        if (replayed++ == 0) {
            EXPECT_NE(Kr::DocumentMgr::get().closeDocument(m_document), closingAlready);
        }
    }

private:
    Kr::Document* m_document;
    Kr::DataChange::ETransact m_closesOn;
};

} // namespace

TEST_F(CommandStepsTest, AnEntityObserverThatClosesTheDocumentInAMidCommandUndoOrRedoEndsTheCommandThere)
{
    // The observer closes the document as the step goes back, or comes again.
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        journal().clear();
        StepCommand* made = startSteps();
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        const Kv::Lifetime* life = &command;
        Kr::Document* closing = document;
        Kr::Entity* sketch = closing->assets().front()->createEntity(sketchType()).get();
        ASSERT_NE(sketch, nullptr);
        command.midCmdStepCommitBehavior(0);
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        command.beginStep(false, false);
        if (redo)
            command.undoStep();

        ClosingObserver closer(closing);
        sketch->subscribe(&closer);
        redo ? command.redoStep() : command.undoStep();

        EXPECT_EQ(closer.replayed, 1) << "the step stopped at the close";
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
        expectEndedWithItsDocument(life);
    }
}

TEST_F(CommandStepsTest, AnEntityObserverThatClosesTheDocumentAsAStepIsAbortedEndsTheCommandThere)
{
    // Each road that takes the command's pending step back: the observer closes the document as it
    // hears the first change go, and the command ends with it. A step's abort, restart, undo or redo asked
    // as the step commits, once a request ran there in a step of its own, takes that step back first, a
    // redo where there is a step to redo; a
    // commit-and-restart stops where the commit of a transaction inside the step fails.
    Kr::Entity* sketch = nullptr;
    const auto askedAfterARequestAsTheStepCommits = [&sketch](void (StepCommand::*asks)()) {
        return [&sketch, asks](StepCommand& command) {
            command.whileItsStepEnds = [&command, &sketch, asks] {
                runWidthRequest(command, sketch, 6.0, Kv::eNewInnerStep);
                (command.*asks)();
            };
            command.commitTransaction(false, false);
        };
    };
    const std::pair<const char*, std::function<void(StepCommand&)>> roads[] = {
        {"undo with a change pending", [](StepCommand& command) { command.undoStep(); }},
        {"abort of the step", [](StepCommand& command) { command.abortStep(); }},
        {"restart of the step", [](StepCommand& command) { command.abortStepAndRestart(); }},
        {"abort of the step as it commits, after a request",
         askedAfterARequestAsTheStepCommits(&StepCommand::abortStep)},
        {"restart of the step as it commits, after a request",
         askedAfterARequestAsTheStepCommits(&StepCommand::abortStepAndRestart)},
        {"undo as it commits, after a request", askedAfterARequestAsTheStepCommits(&StepCommand::undoStep)},
        // A redo replays something only with a step to redo: the pending step committed, then undone.
        {"redo as it commits, after a request",
         [&askedAfterARequestAsTheStepCommits](StepCommand& command) {
             command.beginStep(false, false);
             command.undoStep();
             askedAfterARequestAsTheStepCommits (&StepCommand::redoStep)(command);
         }},
        {"commit as the step is aborted, after a request",
         [&sketch](StepCommand& command) {
             command.whileItsStepAborts = [&command, &sketch] {
                 runWidthRequest(command, sketch, 6.0, Kv::eNewInnerStep);
                 EXPECT_FALSE(command.commitTransaction(false, false));
             };
             command.abortStep();
         }},
        {"failed commit of a transaction inside the step, as a commit-and-restart commits it",
         [&sketch](StepCommand& command) {
             ASSERT_NE(command.beginTransaction(true), nullptr);
             sketch->setValue("width", 4.0);
             Kr::FaultInjection::failNth(1);
             command.commitCommandAndRestart();
             Kr::FaultInjection::disarm();
         }},
        {"the next preview",
         [](StepCommand& command) {
             bool ran = false;
             auto request = notingItRan(ran);
             std::vector<Kr::Request*> requests{request.get()};
             Kr::Status status;
             command.executeRequests(requests, true, Kv::eRestartTransaction, status);
             EXPECT_FALSE(ran) << "nothing runs on a closed document";
             EXPECT_TRUE(status.isError());
         }},
        {"abort of the transaction", [](StepCommand& command) { command.abortTransaction(); }},
        {"abort of the command's levels", [](StepCommand& command) { command.abortCommandTransaction(); }},
        {"failed commit of the step",
         [](StepCommand& command) {
             Kr::FaultInjection::failNth(1);
             command.beginStep(false, false);
             Kr::FaultInjection::disarm();
         }},
        {"failed commit of the command",
         [this](StepCommand&) {
             Kr::FaultInjection::failNth(1);
             run(L"CommitCommand");
             Kr::FaultInjection::disarm();
         }},
        {"cancel", [this](StepCommand&) { run(L"CancelCommand"); }},
        // The close ends the command, whose abort the observer hears: its own close is refused.
        {"close of the document",
         [this](StepCommand&) { EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document)); }},
    };
    for (const auto& [name, road] : roads) {
        SCOPED_TRACE(name);
        journal().clear();
        StepCommand* made = startSteps();
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        const Kv::Lifetime* life = &command;
        Kr::Document* closing = document;
        sketch = closing->assets().front()->createEntity(sketchType()).get();
        ASSERT_NE(sketch, nullptr);
        sketch->setValue("width", 1.0);
        command.midCmdStepCommitBehavior(0);
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        command.beginStep(false, false);
        sketch->setValue("width", 3.0);

        ClosingObserver closer(closing, Kr::DataChange::eAbort);
        closer.closingAlready = std::string(name) == "close of the document";
        sketch->subscribe(&closer);
        road(command);

        EXPECT_GE(closer.replayed, 1) << "the observer heard the step go";
        EXPECT_EQ(std::set(closer.widths.begin(), closer.widths.end()).size(), closer.widths.size())
            << "no change was taken back twice";
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
        expectEndedWithItsDocument(life);
    }
}

// A commit first commits what was opened above its level; a transaction there that fails to commit
// is taken back, and an entity observer of that abort may take the level back, take back the
// command's levels or end the command. The commit stops there and commits nothing below: the command
// runs on with what is left, or is ended, and a command level is told its end once, as the abort
// that took it back, or as the commit when its own commit failed.
TEST_F(CommandStepsTest, AnObserverOfAFailedCommitThatTakesTheLevelBackStopsTheCommitThere)
{
    enum class Level { Step, Command, CompletedCommand };
    enum class Observer { AbortsTheLevel, AbortsTheCommandLevels, CancelsTheCommand };
    struct Case {
        const char* story;
        Level level;
        /// Whether the change is made in a transaction above the level, whose commit fails; else
        /// the level's own commit fails.
        bool above;
        Observer observer;
        bool runsOn;
        int commandEndsTold;
        /// For a completed command: whether it ends aborted, its level's changes taken back, with those
        /// of the transaction above it that its commit was to take in.
        bool endsAborted = false;
    };
    const Case cases[] = {
        {"a step, whose observer aborts it", Level::Step, true, Observer::AbortsTheLevel, true, 0},
        {"a step, whose observer aborts the command's levels", Level::Step, true, Observer::AbortsTheCommandLevels,
         true, 1},
        {"a step, whose observer cancels the command", Level::Step, true, Observer::CancelsTheCommand, false, 1},
        {"the command level, whose observer aborts it", Level::Command, true, Observer::AbortsTheLevel, true, 1},
        {"the command level, whose observer cancels the command", Level::Command, true, Observer::CancelsTheCommand,
         false, 1},
        {"the completed command's level, whose observer aborts it", Level::CompletedCommand, true,
         Observer::AbortsTheLevel, false, 1, true},
        {"the command level's own commit, whose observer aborts it", Level::Command, false, Observer::AbortsTheLevel,
         true, 1},
        {"the completed command's own commit, whose observer aborts it", Level::CompletedCommand, false,
         Observer::AbortsTheLevel, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] =
            stageACase(aStepOrTheCommandLevelAlone(c.level == Level::Step));
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        ASSERT_NE(command.transaction(), nullptr);
        const std::uint64_t level = command.transaction()->serial();
        if (c.above)
            transactions->start(L"Raw", "raw");
        sketch->setValue("width", 3.0);

        AbortingObserver observer;
        int aborts = 0;
        observer.onAbort = [this, &command, &aborts, how = c.observer] {
            ++aborts;
            switch (how) {
            case Observer::AbortsTheLevel: command.abortTransaction(); break;
            case Observer::AbortsTheCommandLevels: command.abortCommandTransaction(); break;
            case Observer::CancelsTheCommand: run(L"CancelCommand"); break;
            }
        };
        sketch->subscribe(&observer);
        Kr::FaultInjection::failNth(1);
        if (c.level == Level::CompletedCommand)
            run(L"CommitCommand");
        else
            EXPECT_FALSE(command.commitTransaction(false, false));
        Kr::FaultInjection::disarm();
        sketch->unsubscribe(&observer);
        runTasks();

        EXPECT_EQ(aborts, 1);
        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_EQ(startingWith(lines, "onPreCommandEnd"), c.commandEndsTold);
        if (c.level == Level::CompletedCommand) {
            const auto reason = c.endsAborted ? Kv::CommandBase::eAborted : Kv::CommandBase::eCompleted;
            EXPECT_THAT(lines, testing::Contains("end event " + std::to_string(reason) + "/0"));
        }
        if (c.runsOn) {
            ASSERT_EQ(manager->activeCommand(), &command);
            const Kr::Transaction* const now = command.transaction();
            EXPECT_TRUE(!now || now->serial() != level) << "the level taken back is not the command's";
            if (c.level == Level::Step && c.observer == Observer::AbortsTheLevel) {
                EXPECT_NE(transactions->currentTransaction(), transactions->sessionTransaction())
                    << "the command level was committed from under the running command";
                EXPECT_EQ(command.transaction(), transactions->currentTransaction());
            } else {
                EXPECT_EQ(command.transaction(), nullptr);
            }
            run(L"CancelCommand");
        }
        EXPECT_EQ(manager->activeCommand(), nullptr);
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(document->snapshot(), before) << "nothing the command did was kept";
    }
}

// An abort first takes back what was opened above its level, and an entity observer of that abort
// may end the command, or commit the level or begin a step in its place: the abort stops there.
// The command is told its end once and nothing after, and a level that the observer committed, or
// the step it began, stays the command's own, neither taken back nor left held once closed.
TEST_F(CommandStepsTest, AnObserverOfAnAbortAboveTheLevelThatTakesTheLevelOverStopsTheAbortThere)
{
    enum class Observer { CancelsTheCommand, CommitsTheLevel, BeginsAStep };
    struct Case {
        const char* story;
        bool step;
        Observer observer;
        int commandEndsTold;
    };
    const Case cases[] = {
        {"a step, whose observer cancels the command", true, Observer::CancelsTheCommand, 1},
        {"a step, whose observer commits it", true, Observer::CommitsTheLevel, 0},
        {"a step, whose observer begins another", true, Observer::BeginsAStep, 0},
        {"the command level, whose observer commits it", false, Observer::CommitsTheLevel, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] = stageACase(aStepOrTheCommandLevelAlone(c.step));
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        transactions->start(L"Raw", "raw");
        sketch->setValue("width", 3.0);

        AbortingObserver observer;
        observer.onAbort = [this, &command, how = c.observer] {
            switch (how) {
            case Observer::CancelsTheCommand: run(L"CancelCommand"); break;
            case Observer::CommitsTheLevel: command.commitTransaction(false, false); break;
            case Observer::BeginsAStep: command.beginStep(false, false); break;
            }
        };
        sketch->subscribe(&observer);
        command.abortTransaction();
        sketch->unsubscribe(&observer);
        runTasks();

        EXPECT_FALSE(observer.onAbort) << "the observer was told";
        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_EQ(startingWith(lines, "onPreCommandEnd"), c.commandEndsTold);
        if (c.observer == Observer::CancelsTheCommand) {
            EXPECT_EQ(manager->activeCommand(), nullptr);
        } else {
            ASSERT_EQ(manager->activeCommand(), &command);
            EXPECT_EQ(command.transaction(), c.step ? transactions->currentTransaction() : nullptr)
                << "the command holds what is open";
            if (c.step) {
                EXPECT_NE(transactions->currentTransaction(), transactions->sessionTransaction())
                    << "the command level was taken back under the observer's work";
            }
            run(L"CancelCommand");
        }
        expectNothingLeftOpen(transactions);
        while (transactions->canUndo())
            transactions->undo();
    }
}

namespace {

/// Runs a command from the post-end event of another, as a listener may.
class RunOnPostEnd final : public Kv::CommandEventSite {
public:
    RunOnPostEnd(std::string endedId, std::function<void()> work)
        : m_endedId(std::move(endedId))
        , m_work(std::move(work))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~RunOnPostEnd() override { Kv::CommandEventSource::get().unsubscribe(this); }

    void commandPostEnd(Kv::CommandPostEndEvent* event) override
    {
        if (idOf(event->command()) == m_endedId && m_work)
            std::exchange(m_work, nullptr)();
    }

private:
    std::string m_endedId;
    std::function<void()> m_work;
};

} // namespace

TEST_F(CommandLifeTest, APreemptedCommandLeavesTheStackItselfEvenWhenAListenerStackedAnotherAtItsEnd)
{
    Kv::StackingCategory* category = Kv::StackingCategory::viewStackingCategory();
    ProbeCommand* const* old = defineProbe(L"Old", [category](ProbeCommand& command) { command.category = category; });
    ProbeCommand* const* extra = defineProbe(L"Extra");
    ProbeCommand* const* next =
        defineProbe(L"Next", [category](ProbeCommand& command) { command.category = category; });
    run(L"Old");
    RunOnPostEnd listener("Old", [this] { run(L"Extra"); });
    run(L"Next"); // same category: Old is preempted, and its post-end runs Extra

    EXPECT_THAT(journalOf("Old."), testing::Contains("end event 2/2").Times(1));
    const std::vector<Kv::CommandBase*> expected{*extra, *next};
    EXPECT_EQ(manager->commandStack(), expected);
    EXPECT_NE(manager->activeCommand(), *old);
    EXPECT_TRUE((*extra)->isBegun());
    EXPECT_THAT(journalOf("Extra."), testing::Not(testing::Contains(testing::StartsWith("end event"))));
}

TEST_F(CommandLifeTest, ACommandWhoseDocumentClosesAsItPreemptsTheTopIsDestroyedUnbegun)
{
    Kv::StackingCategory* category = Kv::StackingCategory::viewStackingCategory();
    defineProbe(L"Old", [category](ProbeCommand& command) { command.category = category; });
    defineProbe(L"Next", [category](ProbeCommand& command) { command.category = category; });
    run(L"Old");
    Kr::Document* closing = document;
    RunOnPostEnd listener("Old", [closing] { Kr::DocumentMgr::get().closeDocument(closing); });
    run(L"Next"); // same category: Old is preempted, and its post-end closes the document

    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
    // Its manager has ended and gone: nothing would ever end the new command, nor free it.
    EXPECT_THAT(journalOf("Next."), testing::Not(testing::Contains("onBegin")));
    EXPECT_THAT(journalOf("Next."), testing::Contains("onDestroy").Times(1));
}

TEST_F(CommandLifeTest, TransactionsClosedBehindTheCommandsBackAreDroppedWithoutClosingOthers)
{
    Kr::Asset* asset = document->assets().front().get();
    Kr::TransactionMgr* transactions = asset->transactionMgr();
    StepCommand* made = nullptr;
    ProbeDefinition definition(L"Steps", [&made](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
        made = new StepCommand(owner, context);
        return made;
    });
    run(L"Steps");
    ASSERT_NE(made, nullptr);
    StepCommand& command = *made;
    command.beginStep(false, false);
    ASSERT_NE(command.transaction(), nullptr);

    // Someone else closes the step and opens a transaction of their own.
    transactions->abort();
    transactions->start(L"Other", "", Kr::Change::eNormal, "", L"");
    Kr::Transaction* other = transactions->currentTransaction();
    ASSERT_NE(asset->createEntity(sketchType()), nullptr);

    EXPECT_FALSE(command.commitTransaction(false, false)); // the stale step goes, nothing closes
    EXPECT_EQ(transactions->currentTransaction(), other);
    EXPECT_TRUE(transactions->isOpen(other));

    transactions->commit();
    transactions->abort(); // the command's own level goes behind its back too
    command.abortTransaction();
    EXPECT_EQ(command.transaction(), nullptr);
    EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
    EXPECT_TRUE(command.isBegun());
}

TEST_F(CommandLifeTest, AStackedCommandThatStacksAnotherWhileBeginningStaysSuspendedAndInactiveBelowIt)
{
    ProbeCommand* const* starter = defineProbe(L"Starter", [this](ProbeCommand& command) {
        command.onBeginWork = [this](ProbeCommand&) { run(L"Started"); };
    });
    ProbeCommand* const* started = defineProbe(L"Started");
    run(L"Starter");

    ASSERT_EQ(manager->commandStack().size(), 2u);
    ASSERT_EQ(manager->activeCommand(), *started);
    EXPECT_TRUE((*started)->isActive());
    EXPECT_TRUE((*starter)->isSuspended());
    EXPECT_FALSE((*starter)->isActive());
    EXPECT_THAT(journalOf("Starter."), testing::Not(testing::Contains("onActivate")));

    run(L"CommitCommand"); // the starter comes back on top, resumed and active
    ASSERT_EQ(manager->activeCommand(), *starter);
    EXPECT_TRUE((*starter)->isActive());
    EXPECT_FALSE((*starter)->isSuspended());
}

TEST_F(CommandLifeTest, APostEndListenerMayCloseTheDocumentOfTheCommandThatEnded)
{
    defineProbe(L"Closer", {}, false);
    Kr::Document* closing = document;
    RunOnPostEnd listener("Closer", [closing] { Kr::DocumentMgr::get().closeDocument(closing); });
    run(L"Closer");
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
    EXPECT_THAT(journalOf("Closer."), testing::Contains("onDestroy").Times(1));
}

TEST_F(CommandLifeTest, TheInnerStepIsNamedAfterTheCommandWhateverItsNameHolds)
{
    Kr::Asset* asset = document->assets().front().get();
    // A name is filled in as it stands, even one that looks like a format.
    for (const std::wstring name : {L"Move", L"Scale 50% %1%"}) {
        ProbeCommand* const* probe = defineProbe(name, [asset](ProbeCommand& command) {
            command.onBeginWork = [asset](ProbeCommand& self) { executeOn(self, asset); };
        });
        run(name);
        Kr::Transaction* step = (*probe)->transaction();
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->userName(), name + L" Inner Step");
        ASSERT_NE(step->parent(), nullptr);
        EXPECT_EQ(step->parent()->userName(), name);
        run(L"CancelCommand");
    }
}

// A level whose own commit fails is taken back by its transaction manager, and an entity observer
// of that abort may take the level back itself, commit it again, or end the command, completing or
// cancelling it. The level is closed once: its step's end, or the command's, is told once, nothing
// of its closing is told again, and a command that ended hears no step after its end. One that
// takes a step back may then commit the level beneath, which a step in one document leaves to it.
TEST_F(CommandStepsTest, AnObserverOfALevelsOwnFailedCommitHasTheLevelClosedOnce)
{
    enum class Observer {
        AbortsTheLevel,
        CommitsTheLevel,
        CancelsTheCommand,
        CompletesTheCommand,
        AbortsItAndCommitsTheLevelBeneath
    };
    struct Case {
        const char* story;
        bool step;
        Observer observer;
        bool runsOn;
        int commandEndsTold;
    };
    const Case cases[] = {
        {"a step, whose observer aborts it", true, Observer::AbortsTheLevel, true, 0},
        {"a step, whose observer aborts it and commits the level beneath", true,
         Observer::AbortsItAndCommitsTheLevelBeneath, true, 1},
        {"a step, whose observer commits it", true, Observer::CommitsTheLevel, true, 0},
        {"a step, whose observer cancels the command", true, Observer::CancelsTheCommand, false, 1},
        {"a step, whose observer completes the command", true, Observer::CompletesTheCommand, false, 1},
        {"the command level, whose observer commits it", false, Observer::CommitsTheLevel, true, 1},
        {"the command level, whose observer cancels the command", false, Observer::CancelsTheCommand, false, 1},
        {"the command level, whose observer completes the command", false, Observer::CompletesTheCommand, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] = stageACase(aStepOrTheCommandLevelAlone(c.step));
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        ASSERT_NE(command.transaction(), nullptr);
        sketch->setValue("width", 3.0);
        journal().clear();

        AbortingObserver observer;
        int aborts = 0;
        observer.onAbort = [this, &command, &aborts, how = c.observer] {
            ++aborts;
            switch (how) {
            case Observer::AbortsTheLevel: command.abortTransaction(); break;
            case Observer::CommitsTheLevel: EXPECT_FALSE(command.commitTransaction(false, false)); break;
            case Observer::CancelsTheCommand: run(L"CancelCommand"); break;
            case Observer::CompletesTheCommand: run(L"CommitCommand"); break;
            case Observer::AbortsItAndCommitsTheLevelBeneath:
                command.abortTransaction();
                // The level holds nothing: it is closed, and answers that nothing was committed.
                EXPECT_FALSE(command.commitTransaction(false, false));
                break;
            }
        };
        sketch->subscribe(&observer);
        Kr::FaultInjection::failNth(1);
        EXPECT_FALSE(command.commitTransaction(false, false));
        Kr::FaultInjection::disarm();
        sketch->unsubscribe(&observer);
        runTasks();

        EXPECT_EQ(aborts, 1);
        const std::vector<std::string> lines = journalOf("Steps.");
        const auto told = [&lines](const std::string& hook) { return startingWith(lines, hook); };
        EXPECT_EQ(told("onPreStepEnd"), c.step ? 1 : 0);
        EXPECT_EQ(told("onStepEnd"), c.step ? 1 : 0);
        EXPECT_EQ(told("onPreCommandEnd"), c.commandEndsTold);
        if (c.runsOn) {
            ASSERT_EQ(manager->activeCommand(), &command);
            const bool holds = c.step && c.observer != Observer::AbortsItAndCommitsTheLevelBeneath;
            EXPECT_EQ(command.transaction(), holds ? transactions->currentTransaction() : nullptr)
                << "the command holds what is open";
            run(L"CancelCommand");
        } else {
            const auto ended = std::find_if(lines.begin(), lines.end(),
                                            [](const std::string& line) { return line.rfind("onEnd", 0) == 0; });
            ASSERT_NE(ended, lines.end());
            EXPECT_EQ(
                std::count_if(ended, lines.end(), [](const std::string& line) { return line.rfind("onStep", 0) == 0; }),
                0)
                << "an ended command hears no step after its end";
        }
        EXPECT_EQ(manager->activeCommand(), nullptr);
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(document->snapshot(), before) << "nothing the command did was kept";
    }
}

// An entity observer of a level's own abort may commit the level, begin the step that follows it,
// commit and restart the command, or complete it, whose end would commit the level: the abort under
// way takes the level back once, and nothing of the level's commit is told inside it. The level's
// end is told once, a step's as aborted, nothing it held is kept, and the step or the restart asked
// for is done once the level went.
TEST_F(CommandStepsTest, AnObserverOfALevelsOwnAbortThatCommitsItHasTheLevelTakenBackOnce)
{
    enum class Observer { CommitsTheLevel, BeginsAStep, Restarts, CompletesTheCommand };
    struct Case {
        const char* story;
        bool step;
        Observer observer;
        /// How often the command level is told that it commits: by the restart, or the command's end.
        int commandCommitsTold;
        /// Whether the command runs on in a step it did not hold before.
        bool inAFreshStep;
    };
    const Case cases[] = {
        {"a step, whose observer commits it", true, Observer::CommitsTheLevel, 0, false},
        {"a step, whose observer begins another", true, Observer::BeginsAStep, 0, true},
        {"a step, whose observer commits and restarts the command", true, Observer::Restarts, 1, true},
        {"a step, whose observer completes the command", true, Observer::CompletesTheCommand, 1, false},
        {"the command level, whose observer commits it", false, Observer::CommitsTheLevel, 0, false},
        {"the command level, whose observer completes the command", false, Observer::CompletesTheCommand, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] = stageACase(aStepOrTheCommandLevelAlone(c.step));
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        ASSERT_NE(command.transaction(), nullptr);
        sketch->setValue("width", 3.0);
        journal().clear();
        int restarts = 0;
        command.commitAndRestartNotification()->subscribe(&restarts, [&restarts, &command](bool) {
            ++restarts;
            note(&command, "restarted");
        });

        AbortingObserver observer;
        observer.onAbort = [this, &command, how = c.observer] {
            switch (how) {
            case Observer::CommitsTheLevel: EXPECT_FALSE(command.commitTransaction(false, false)); break;
            case Observer::BeginsAStep: command.beginStep(false, false); break;
            case Observer::Restarts: command.commitCommandAndRestart(); break;
            case Observer::CompletesTheCommand: run(L"CommitCommand"); break;
            }
        };
        sketch->subscribe(&observer);
        // Told apart by serial: the fresh step may be made at the freed level's address.
        const std::uint64_t level = command.transaction()->serial();
        command.abortTransaction();
        sketch->unsubscribe(&observer);
        runTasks();

        EXPECT_FALSE(observer.onAbort) << "the observer was told";
        const std::vector<std::string> lines = journalOf("Steps.");
        const auto told = [&lines](const std::string& hook) { return startingWith(lines, hook); };
        EXPECT_EQ(told("onPreStepEnd"), 0) << "no commit of the level is told inside its abort";
        EXPECT_EQ(told("onPreStepAbort"), c.step ? 1 : 0);
        EXPECT_EQ(told("onStepEnd"), c.step ? 1 : 0);
        if (c.step) {
            EXPECT_THAT(lines, testing::Contains("onStepEnd " + std::to_string(Kv::CommandBase::eAborted)));
        }
        EXPECT_EQ(told("onPreCommandEnd commit"), c.commandCommitsTold);
        EXPECT_EQ(told("onPreCommandEnd abort"), c.step ? 0 : 1);
        EXPECT_EQ(restarts, c.observer == Observer::Restarts ? 1 : 0);
        if (c.observer == Observer::Restarts) {
            EXPECT_THAT(lines, testing::IsSupersetOf({"onStepEnd 4", "restarted"}));
            EXPECT_LT(std::find(lines.begin(), lines.end(), "onStepEnd 4"),
                      std::find(lines.begin(), lines.end(), "restarted"))
                << "the step is told its end before the command restarts";
        }
        if (c.inAFreshStep) {
            ASSERT_EQ(manager->activeCommand(), &command);
            ASSERT_NE(command.transaction(), nullptr);
            EXPECT_NE(command.transaction()->serial(), level);
            EXPECT_EQ(command.transaction(), transactions->currentTransaction()) << "the step asked for is current";
            EXPECT_NE(command.transaction()->parent(), transactions->sessionTransaction())
                << "it opens inside a command level";
        }
        if (manager->activeCommand() == &command) {
            command.commitAndRestartNotification()->unsubscribe(&restarts);
            run(L"CancelCommand");
        }
        EXPECT_EQ(manager->activeCommand(), nullptr);
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(document->snapshot(), before) << "nothing the level held was kept";
    }
}

namespace {

/// Hears every change an entity's observers are told, and hands each to the test with its kind.
class EveryChangeObserver final : public Kr::INonTxdEntityObserver {
public:
    std::function<void(Kr::DataChange::ETransact)> heard;
    /// Set once the work that `onceAsItHears` gave is done.
    bool told = false;

    /// Has the observer do WORK once, as it first hears a change of a kind in KINDS.
    void onceAsItHears(Kr::DataChange::ETransact kinds, std::function<void()> work)
    {
        heard = [this, kinds, work = std::move(work)](Kr::DataChange::ETransact transact) {
            if (told || !(transact & kinds))
                return;
            told = true;
            work();
        };
    }

    void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact,
                                    const Kr::DataChange::EChangeType&, Kr::DataChange*) override
    {
        if (heard)
            heard(transact);
    }
};

/// How many transactions are open in TRANSACTIONS above its session transaction.
int openDepth(Kr::TransactionMgr* transactions)
{
    int depth = 0;
    for (const Kr::Transaction* open = transactions->currentTransaction();
         open && open != transactions->sessionTransaction(); open = open->parent())
        ++depth;
    return depth;
}

} // namespace

// More of what an entity observer of a level's own abort may do: destroy the command, begin a step
// and then cancel the command, ask for a restart twice. The level's end is told once, the restart
// is done once the level went, and nothing is left open.
TEST_F(CommandStepsTest, AnObserverOfALevelsOwnAbortThatEndsTheCommandOrAsksTwiceIsHeardOnce)
{
    enum class Observer { DestroysTheCommand, BeginsAStepThenCancels, RestartsTwice };
    struct Case {
        const char* story;
        bool step;
        Observer observer;
        bool runsOn;
    };
    const Case cases[] = {
        {"a step, whose observer destroys the command", true, Observer::DestroysTheCommand, false},
        {"the command level, whose observer destroys the command", false, Observer::DestroysTheCommand, false},
        {"a step, whose observer begins another and cancels", true, Observer::BeginsAStepThenCancels, false},
        {"a step, whose observer restarts twice", true, Observer::RestartsTwice, true},
        {"the command level, whose observer restarts twice", false, Observer::RestartsTwice, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] = stageACase(aStepOrTheCommandLevelAlone(c.step));
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        sketch->setValue("width", 3.0);
        journal().clear();
        int restarts = 0;
        command.commitAndRestartNotification()->subscribe(&restarts, [&restarts](bool) { ++restarts; });

        AbortingObserver observer;
        observer.onAbort = [this, &command, how = c.observer] {
            switch (how) {
            case Observer::DestroysTheCommand: command.destroy(Kv::CommandBase::eCancelled); break;
            case Observer::BeginsAStepThenCancels:
                command.beginStep(false, false);
                run(L"CancelCommand");
                break;
            case Observer::RestartsTwice:
                command.commitCommandAndRestart();
                command.commitCommandAndRestart();
                break;
            }
        };
        sketch->subscribe(&observer);
        command.abortTransaction();
        sketch->unsubscribe(&observer);
        runTasks();

        EXPECT_FALSE(observer.onAbort) << "the observer was told";
        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "onStepEnd " + std::to_string(Kv::CommandBase::eAborted)),
                  c.step ? 1 : 0);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "onPreCommandEnd abort"), c.step && c.runsOn ? 0 : 1);
        EXPECT_EQ(restarts, c.runsOn ? 1 : 0);
        if (c.runsOn) {
            ASSERT_EQ(manager->activeCommand(), &command);
            EXPECT_EQ(command.transaction(), transactions->currentTransaction());
            EXPECT_EQ(openDepth(transactions), 2) << "a fresh command level and its step";
            command.commitAndRestartNotification()->unsubscribe(&restarts);
            run(L"CancelCommand");
        }
        EXPECT_EQ(manager->activeCommand(), nullptr);
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(document->snapshot(), before) << "nothing the level held was kept";
    }
}

// A command whose end closed its levels opens none again: a listener of its post-end that begins a
// step would leave transactions open that nobody closes. So too when the end is asked by an entity
// observer of the step's own abort, whose step's end is then told once.
TEST_F(CommandStepsTest, ACommandThatEndedOpensNoLevelForAListenerOfItsPostEnd)
{
    defineProbe(L"Next");
    for (const bool fromTheAbort : {false, true}) {
        SCOPED_TRACE(fromTheAbort ? "preempted by an observer of its step's abort" : "preempted");
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.supportsSuspend = false; // the next command ends it
        command.beginStep(false, false);
        sketch->setValue("width", 3.0);
        journal().clear();

        RunOnPostEnd postEnd("Steps", [&command] { command.beginStep(false, false); });
        AbortingObserver observer;
        observer.onAbort = [this] { run(L"Next"); };
        if (fromTheAbort) {
            sketch->subscribe(&observer);
            command.abortTransaction();
            sketch->unsubscribe(&observer);
        } else {
            run(L"Next");
        }
        runTasks();

        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_THAT(lines, testing::Contains("postEnd event"));
        EXPECT_EQ(startingWith(lines, "onStepEnd"), 1);
        while (manager->activeCommand())
            run(L"CancelCommand");
        expectNothingLeftOpen(transactions);
    }
}

// A mid-command undo or redo replays the neighbouring step in the command level, and an entity
// observer of that replay may take the level over: begin a step (which commits the lone level),
// commit and restart the command, or take the level back. The undo goes no further then: no fresh
// step opens inside what the observer left.
TEST_F(CommandStepsTest, AnObserverOfAMidCommandUndoOrRedoThatTakesTheLevelOverHasNoStepOpenedInsideIt)
{
    enum class Observer { BeginsAStep, Restarts, AbortsTheLevel };
    struct Case {
        const char* story;
        bool redo;
        Observer observer;
        /// The transactions left open by the observer's work: a step over the session, a fresh
        /// command level and its step, nothing.
        int depth;
    };
    const Case cases[] = {
        {"undo, whose observer begins a step", false, Observer::BeginsAStep, 1},
        {"undo, whose observer restarts", false, Observer::Restarts, 2},
        {"undo, whose observer takes the level back", false, Observer::AbortsTheLevel, 0},
        {"redo, whose observer begins a step", true, Observer::BeginsAStep, 1},
        {"redo, whose observer restarts", true, Observer::Restarts, 2},
        {"redo, whose observer takes the level back", true, Observer::AbortsTheLevel, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.midCmdStepCommitBehavior(0);
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        command.beginStep(false, false); // a committed step to undo
        if (c.redo)
            command.undoStep();

        EveryChangeObserver observer;
        bool told = false;
        observer.heard = [&, how = c.observer](Kr::DataChange::ETransact transact) {
            if (told || !(transact & (Kr::DataChange::eUndo | Kr::DataChange::eRedo)))
                return;
            told = true;
            switch (how) {
            case Observer::BeginsAStep: command.beginStep(false, false); break;
            case Observer::Restarts: command.commitCommandAndRestart(); break;
            case Observer::AbortsTheLevel: command.abortTransaction(); break;
            }
        };
        sketch->subscribe(&observer);
        c.redo ? command.redoStep() : command.undoStep();
        sketch->unsubscribe(&observer);

        ASSERT_TRUE(told);
        ASSERT_EQ(manager->activeCommand(), &command);
        EXPECT_EQ(openDepth(transactions), c.depth);
        EXPECT_EQ(command.transaction(), c.depth == 0 ? nullptr : transactions->currentTransaction())
            << "the command holds what is open";
        run(L"CancelCommand");
        expectNothingLeftOpen(transactions);
        while (transactions->canUndo())
            transactions->undo();
    }
}

// A command's own hook told as its level commits in a commit-and-restart may run requests in a
// fresh step, or restart its step: the restart still commits the command level, with that work
// taken in, and opens the fresh levels at the top, not inside the step the hook opened.
TEST_F(CommandStepsTest, ACommitAndRestartWhoseLevelsHookRunsRequestsCommitsTheLevelAndReopensAtTheTop)
{
    for (const Kv::ExecutionOptions option : {Kv::eNewInnerStep, Kv::eRestartTransaction}) {
        SCOPED_TRACE(option == Kv::eNewInnerStep ? "in a step of their own" : "restarting the step");
        Kr::Asset* asset = document->assets().front().get();
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        const Kr::Transaction* const level = command.transaction()->parent();
        int restarts = 0;
        command.commitAndRestartNotification()->subscribe(&restarts, [&restarts](bool) { ++restarts; });
        command.whileItsLevelCommits = [&command, asset, option] { executeOn(command, asset, option); };

        command.commitCommandAndRestart();

        EXPECT_FALSE(command.whileItsLevelCommits) << "the hook ran";
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(openDepth(transactions), 2) << "a fresh command level and its step";
        EXPECT_EQ(command.transaction(), transactions->currentTransaction());
        EXPECT_NE(command.transaction()->parent(), level) << "the restart left its level open";
        // The level is committed, and holds the command's step. Requests in a step of their own add
        // theirs; requests that restart join the level, as a restart of a level holding committed
        // steps would take those back.
        EXPECT_EQ(level->steps().size(), option == Kv::eNewInnerStep ? 2u : 1u);
        if (option == Kv::eNewInnerStep) {
            expectMadeInAStepOfTheirOwn(*level);
        } else {
            EXPECT_EQ(whereEntitiesWereMade(*level), std::vector<const Kr::Transaction*>{level})
                << "the requests joined the level";
        }
        command.commitAndRestartNotification()->unsubscribe(&restarts);
        const auto restarted = document->snapshot();
        EXPECT_NE(restarted, before);
        run(L"CancelCommand");
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(document->snapshot(), restarted) << "the work the restart committed stays";
        while (transactions->currentTransaction() != transactions->sessionTransaction())
            transactions->abort();
    }
}

TEST_F(CommandStepsTest, AMidCommandUndoOfAStepThatStandsAloneIsToldAndOpensAFreshStep)
{
    Kr::Entity* sketch = document->assets().front()->createEntity(sketchType()).get();
    ASSERT_NE(sketch, nullptr);
    StepCommand* made = startSteps();
    ASSERT_NE(made, nullptr);
    StepCommand& command = *made;
    Kr::TransactionMgr* transactions = document->assets().front()->transactionMgr();
    command.midCmdStepCommitBehavior(0);
    command.beginStep(false, false);
    sketch->setValue("width", 2.0);
    command.commitTransaction(false, false); // the command level alone is left
    command.beginStep(false, false);         // commits it: the new step stands alone
    ASSERT_EQ(openDepth(transactions), 1);
    const auto done = document->snapshot();
    journal().clear();

    command.undoStep();
    EXPECT_NE(document->snapshot(), done) << "undone";
    EXPECT_THAT(journalOf("Steps."), testing::Contains("onStepUndo"));
    EXPECT_NE(command.transaction(), nullptr) << "a fresh step after the undo";
    command.redoStep();
    EXPECT_EQ(document->snapshot(), done) << "redone";
    EXPECT_THAT(journalOf("Steps."), testing::Contains("onStepRedo"));

    run(L"CancelCommand");
    EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction()) << "left open";
    while (transactions->currentTransaction() != transactions->sessionTransaction())
        transactions->abort();
}

// A command's hook told as its level commits may run requests that restart the step: with no step
// open, the current transaction is the level itself, which holds the steps the command committed.
// Restarting it would take that work back, so the requests get a fresh step instead, on every road
// that commits the level; so too for requests run on the lone level outside its commit.
TEST_F(CommandStepsTest, RequestsThatRestartTheStepOnALevelHoldingCommittedStepsKeepTheCommandsWork)
{
    enum class Road { CommitAndRestart, CommandEnd, BeginStepOnTheLoneLevel, RequestsOnTheLoneLevel };
    const struct {
        const char* story;
        Road road;
        /// What is open once the road is done: the fresh levels of the restart, nothing, the new
        /// step alone, the level and the requests' step.
        int depth;
        /// How often the level was told that it commits: once, as it did, or not at all.
        long levelCommitsTold;
    } cases[] = {
        {"a commit-and-restart", Road::CommitAndRestart, 2, 1},
        {"the command's completed end", Road::CommandEnd, 0, 1},
        {"a beginStep on the lone level", Road::BeginStepOnTheLoneLevel, 1, 1},
        {"requests on the lone level, outside its commit", Road::RequestsOnTheLoneLevel, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        journal().clear();
        Kr::Asset* asset = document->assets().front().get();
        Kr::Entity* worked = asset->createEntity(sketchType()).get();
        Kr::Entity* requested = asset->createEntity(sketchType()).get();
        ASSERT_TRUE(worked && requested);
        StepCommand* made = startSteps();
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        Kr::TransactionMgr* transactions = asset->transactionMgr();
        command.beginStep(false, false);
        worked->setValue("width", 2.0);
        if (c.road != Road::CommitAndRestart)
            command.commitTransaction(false, false); // the lone command level holds the step
        bool ran = false;
        const auto restartingRequests = [&command, requested, &ran] {
            ran = true;
            auto request = widening(requested, 5.0);
            std::vector<Kr::Request*> requests{request.get()};
            Kr::Status status;
            command.executeRequests(requests, false, Kv::eRestartTransaction, status);
            EXPECT_TRUE(status.isOk());
        };
        if (c.road == Road::RequestsOnTheLoneLevel)
            restartingRequests();
        else
            command.whileItsLevelCommits = restartingRequests;
        const auto widthOf = [](Kr::Entity* entity) {
            const double* width = entity->_getValue<double>("width");
            return width ? *width : 0.0;
        };

        switch (c.road) {
        case Road::CommitAndRestart: command.commitCommandAndRestart(); break;
        case Road::CommandEnd: run(L"CommitCommand"); break;
        case Road::BeginStepOnTheLoneLevel: command.beginStep(false, false); break;
        case Road::RequestsOnTheLoneLevel: break;
        }

        EXPECT_TRUE(ran) << "the requests ran";
        EXPECT_EQ(widthOf(worked), 2.0) << "the command's committed work";
        EXPECT_EQ(widthOf(requested), 5.0) << "the requests' work";
        EXPECT_EQ(openDepth(transactions), c.depth);
        EXPECT_EQ(std::count(journal().begin(), journal().end(), "Steps.onPreCommandEnd commit"), c.levelCommitsTold);
        if (c.road == Road::CommandEnd)
            EXPECT_THAT(journalOf("Steps."), testing::Contains("onEnd 0")) << "completed";
        else
            EXPECT_EQ(command.transaction(), transactions->currentTransaction()) << "the command holds its step";
        while (manager->activeCommand())
            run(L"CommitCommand");
        EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction()) << "left open";
        EXPECT_EQ(widthOf(worked), 2.0) << "kept as the command ended";
        EXPECT_EQ(widthOf(requested), 5.0) << "kept as the command ended";
        while (transactions->currentTransaction() != transactions->sessionTransaction())
            transactions->abort();
    }
}

namespace {

/// A step's cacher that counts its restores and hands each to the test.
class RestoreHearingCacher final : public Kr::ITransactionStepCacher {
public:
    int restores = 0;
    std::function<void()> restored;

protected:
    std::shared_ptr<Kr::TransactionStepUserCache> onCacheTransactionStep(CacheContext) override { return nullptr; }
    void onRestoreCache(const std::shared_ptr<Kr::TransactionStepUserCache>&) override
    {
        ++restores;
        if (restored)
            std::exchange(restored, nullptr)();
    }
};

} // namespace

// Who may take the level over in a mid-command undo or redo: an entity observer of the replay, or
// a listener of the neighbouring step's cache as it is restored. The move goes no further then: no
// fresh step opens inside what the listener left, and one that took over during the replay has
// neither the cache restored nor the command told of a step it no longer holds.
TEST_F(CommandStepsTest, AMidCommandUndoOrRedoWhoseLevelAListenerTakesOverGoesNoFurther)
{
    enum class Listener { OfTheReplay, OfTheRestoredCache };
    enum class Observer { BeginsAStep, Restarts, AbortsTheLevel };
    const struct {
        const char* story;
        Observer observer;
        /// What the listener's work leaves open: a step over the session, a fresh command level
        /// and its step, nothing.
        int depth;
    } takeovers[] = {
        {"begins a step", Observer::BeginsAStep, 1},
        {"restarts", Observer::Restarts, 2},
        {"takes the level back", Observer::AbortsTheLevel, 0},
    };
    for (const Listener listener : {Listener::OfTheReplay, Listener::OfTheRestoredCache})
        for (const bool redo : {false, true})
            for (const auto& takeover : takeovers) {
                SCOPED_TRACE(std::string(redo ? "redo" : "undo")
                             + (listener == Listener::OfTheReplay ? ", an observer of the replay "
                                                                  : ", a listener of the restored cache ")
                             + takeover.story);
                Kr::Entity* sketch = document->assets().front()->createEntity(sketchType()).get();
                ASSERT_NE(sketch, nullptr);
                StepCommand* made = startSteps();
                ASSERT_NE(made, nullptr);
                StepCommand& command = *made;
                Kr::TransactionMgr* transactions = document->assets().front()->transactionMgr();
                RestoreHearingCacher cacher;
                command.midCmdStepCommitBehavior(0);
                command.beginStep(false, false);
                sketch->setValue("width", 2.0);
                command.transaction()->addStepCache(Kr::ITransactionStepCacher::eStepBegin,
                                                    std::make_shared<Kr::TransactionStepUserCache>(&cacher));
                command.beginStep(false, false); // a committed step, with its cache, to undo
                if (redo)
                    command.undoStep();

                bool told = false;
                const auto takeOver = [&command, &told, how = takeover.observer] {
                    told = true;
                    switch (how) {
                    case Observer::BeginsAStep: command.beginStep(false, false); break;
                    case Observer::Restarts: command.commitCommandAndRestart(); break;
                    case Observer::AbortsTheLevel: command.abortTransaction(); break;
                    }
                };
                EveryChangeObserver observer;
                if (listener == Listener::OfTheReplay)
                    observer.heard = [&told, &takeOver](Kr::DataChange::ETransact transact) {
                        if (!told && (transact & (Kr::DataChange::eUndo | Kr::DataChange::eRedo)))
                            takeOver();
                    };
                else
                    cacher.restored = takeOver;
                cacher.restores = 0;
                journal().clear();
                sketch->subscribe(&observer);
                redo ? command.redoStep() : command.undoStep();
                sketch->unsubscribe(&observer);

                ASSERT_TRUE(told);
                ASSERT_EQ(manager->activeCommand(), &command);
                EXPECT_EQ(openDepth(transactions), takeover.depth);
                EXPECT_EQ(command.transaction(), takeover.depth == 0 ? nullptr : transactions->currentTransaction())
                    << "the command holds what is open";
                if (listener == Listener::OfTheReplay) {
                    EXPECT_EQ(cacher.restores, 0) << "the cache of a step the command no longer holds";
                    EXPECT_THAT(journalOf("Steps."),
                                testing::Not(testing::Contains(redo ? "onStepRedo" : "onStepUndo")));
                }
                cacher.restored = nullptr;
                run(L"CancelCommand");
                EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction()) << "left open";
                while (transactions->currentTransaction() != transactions->sessionTransaction())
                    transactions->abort();
                while (transactions->canUndo())
                    transactions->undo();
            }
}

// A step that stands alone sits on the document's own transaction, where the work from before the
// command lies too. Until the command committed something there, that work is not its own: the
// command has no committed step, its mid-command undo and redo offer nothing and change nothing,
// and cancelling it leaves the design as it found it.
TEST_F(CommandStepsTest, AStepThatStandsAloneLeavesTheWorkFromBeforeTheCommandAlone)
{
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "an undone edit to redo" : "an edit to undo");
        const auto [sketch, before, made, transactions] = stageAnEarlierEdit(redo);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.commitTransaction(false, false); // nothing done: the lone command level is empty
        command.beginStep(false, false);         // which goes, and the new step stands alone
        ASSERT_EQ(openDepth(transactions), 1);

        EXPECT_FALSE(command.hasAnyComittedSteps());
        EXPECT_FALSE(redo ? command.canRedoStep() : command.canUndoStep());
        EXPECT_EQ(redo ? command.getPossibleMidCommandRedoContext() : command.getPossibleMidCommandUndoContext(),
                  Kv::CommandBase::eNothingToUndoRedo);
        redo ? command.redoStep() : command.undoStep();
        EXPECT_EQ(document->snapshot(), before) << "the earlier edit as it was";
        EXPECT_EQ(command.transaction(), transactions->currentTransaction()) << "the step stays";

        run(L"CancelCommand");
        EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction()) << "left open";
        EXPECT_EQ(document->snapshot(), before) << "after the cancel";
        while (transactions->currentTransaction() != transactions->sessionTransaction())
            transactions->abort();
    }
}

// A restart takes back the step's preview, whatever the step holds: work that somebody committed
// in a transaction of its own inside the step (a request that records its change so) is part of
// that preview. Only a level that holds the command's committed steps is kept from a restart.
TEST_F(CommandStepsTest, ARestartOfAStepTakesBackWhatWasCommittedInsideIt)
{
    for (const bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "a step that stands alone" : "a step above the command level");
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.beginStep(false, false);
        if (!alone) {
            sketch->setValue("width", 1.0);
            command.beginStep(false, false); // a committed step, which a restart of the step keeps
        } else {
            command.commitTransaction(false, false); // the empty step goes: the command level alone
            command.beginStep(false, false);         // which goes too, and the new step stands alone
        }
        const int depth = openDepth(transactions);
        const auto preview = [&command, sketch = sketch, transactions = transactions](double width) {
            auto request =
                Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([sketch, transactions, width](bool, Kr::Status&) {
                    transactions->start(L"Own", "own", Kr::Change::eNormal, std::string(), std::wstring());
                    sketch->setValue("width", width);
                    return transactions->commit(false);
                }));
            std::vector<Kr::Request*> requests{request.get()};
            Kr::Status status;
            command.executeRequests(requests, true, Kv::eRestartTransaction, status);
            EXPECT_TRUE(status.isOk());
        };
        preview(2.0);
        preview(3.0);
        EXPECT_EQ(openDepth(transactions), depth) << "the step was restarted, not stacked upon";
        EXPECT_EQ(command.transaction(), transactions->currentTransaction());
        ASSERT_NE(command.transaction(), nullptr);
        EXPECT_EQ(command.transaction()->steps().size(), 1u) << "only the last preview's work";
        const double* width = sketch->_getValue<double>("width");
        EXPECT_TRUE(width && *width == 3.0) << "the last preview's width";
        EXPECT_EQ(command.hasAnyComittedSteps(), !alone) << "the committed step stays";

        run(L"CancelCommand");
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(document->snapshot(), before);
    }
}

// A hook of the command level's commit that runs requests in a step of their own: the level is
// committed once, with their work in it, on every road that commits it; no step is left open inside
// it and the level is not told again that it commits.
TEST_F(CommandStepsTest, RequestsInAStepOfTheirOwnFromTheCommandLevelsCommitJoinItsCommit)
{
    enum class Road { BeginStepOnTheLoneLevel, CommandEnd, CommitAndRestart };
    const struct {
        const char* story;
        Road road;
        /// What is open once the road is done: the new step alone, nothing, the fresh levels.
        int depth;
    } cases[] = {
        {"a beginStep on the lone level", Road::BeginStepOnTheLoneLevel, 1},
        {"the command's completed end", Road::CommandEnd, 0},
        {"a commit-and-restart", Road::CommitAndRestart, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        Kr::Asset* asset = document->assets().front().get();
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        if (c.road != Road::CommitAndRestart)
            command.commitTransaction(false, false); // the lone command level holds the step
        bool ran = false;
        const Kr::Transaction* level = nullptr;
        command.whileItsLevelCommits = [&command, asset, &ran, &level] {
            ran = true;
            level = asset->transactionMgr()->currentTransaction();
            executeOn(command, asset, Kv::eNewInnerStep);
        };
        const std::size_t sketches = asset->entities().size();

        switch (c.road) {
        case Road::BeginStepOnTheLoneLevel: command.beginStep(false, false); break;
        case Road::CommandEnd: run(L"CommitCommand"); break;
        case Road::CommitAndRestart: command.commitCommandAndRestart(); break;
        }

        EXPECT_TRUE(ran) << "the hook ran";
        ASSERT_NE(level, nullptr);
        if (c.road == Road::CommandEnd) {
            // A command that ends opens no step: there the requests join the level it commits.
            EXPECT_EQ(whereEntitiesWereMade(*level), std::vector<const Kr::Transaction*>{level});
        } else {
            expectMadeInAStepOfTheirOwn(*level);
        }
        EXPECT_EQ(openDepth(transactions), c.depth);
        if (c.road != Road::CommandEnd) {
            EXPECT_EQ(command.transaction(), transactions->currentTransaction()) << "the command holds its step";
        }
        while (manager->activeCommand())
            run(L"CommitCommand");
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(std::count(journal().begin(), journal().end(), "Steps.onPreCommandEnd commit"),
                  c.road == Road::CommandEnd ? 1 : 2)
            << "the level told once, and the level opened after it once";
        EXPECT_EQ(asset->entities().size(), sketches + 1) << "the requests' work kept";
        const double* width = sketch->_getValue<double>("width");
        EXPECT_TRUE(width && *width == 2.0) << "the command's work kept";
    }
}

// A hook told as a level closes may run requests in a step of their own, which opens inside the
// closing level: the level takes that step in as it closes, committed with it or taken back with
// it, so that it is closed once and its end is told once, and no step is left open inside it.
TEST_F(CommandStepsTest, RequestsInAStepOfTheirOwnFromALevelsClosingAreClosedWithTheLevel)
{
    enum class Road { CommitTheStep, AbortTheLevel, CancelTheCommand };
    const struct {
        const char* story;
        Hook hook;
        Road road;
        /// What is open once the road is done, and the line that tells the level's closing.
        int depth;
        const char* told;
        /// Whether the requests' work stands once the command committed what is left.
        bool kept;
    } cases[] = {
        {"a step's apply, as the step commits", Hook::StepApply, Road::CommitTheStep, 1, "Steps.onPreStepEnd", true},
        {"a step's end, as the step commits", Hook::StepEnd, Road::CommitTheStep, 1, "Steps.onPreStepEnd", true},
        {"the lone level's abort", Hook::LevelAbort, Road::AbortTheLevel, 0, "Steps.onPreCommandEnd abort", false},
        {"the command's cancelled end", Hook::LevelAbort, Road::CancelTheCommand, 0, "Steps.onPreCommandEnd abort",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        Kr::Asset* asset = document->assets().front().get();
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        if (c.hook == Hook::LevelAbort)
            command.commitTransaction(false, false); // the lone command level holds the step
        const std::size_t sketches = asset->entities().size();
        bool ran = false;
        // The level that closes: a step, committed into the command level, or the command level,
        // which goes.
        const Kr::Transaction* closing = nullptr;
        const auto requests = [&command, asset, &ran, &closing, ends = c.road == Road::CancelTheCommand] {
            ran = true;
            closing = asset->transactionMgr()->currentTransaction();
            executeOn(command, asset, Kv::eNewInnerStep);
            const Kr::Transaction* current = asset->transactionMgr()->currentTransaction();
            // A command that ends opens no step: there the requests join the level it aborts.
            EXPECT_EQ(ends ? current : current->parent(), closing) << "the requests' step opens in the closing level";
            EXPECT_EQ(whereEntitiesWereMade(*current), std::vector<const Kr::Transaction*>{current})
                << "the requests' step holds their change";
        };
        giveTo(command, c.hook, requests);

        switch (c.road) {
        case Road::CommitTheStep: command.commitTransaction(false, false); break;
        case Road::AbortTheLevel: command.abortTransaction(); break;
        case Road::CancelTheCommand: run(L"CancelCommand"); break;
        }

        EXPECT_TRUE(ran) << "the hook ran";
        if (c.kept) {
            ASSERT_NE(closing, nullptr);
            expectMadeInAStepOfTheirOwn(*closing);
        }
        EXPECT_EQ(openDepth(transactions), c.depth);
        if (c.road != Road::CancelTheCommand) {
            EXPECT_EQ(command.transaction(), c.depth == 0 ? nullptr : transactions->currentTransaction())
                << "the command holds what is open";
        }
        while (manager->activeCommand())
            run(L"CommitCommand");
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(std::count(journal().begin(), journal().end(), c.told), 1) << "the level's closing told once";
        EXPECT_EQ(asset->entities().size(), sketches + (c.kept ? 1 : 0)) << "the requests' work";
        if (!c.kept) {
            EXPECT_EQ(document->snapshot(), before) << "taken back with the level";
        }
    }
}

// An entity observer of a mid-command undo's or redo's replay may start another command, which runs
// nested above this one and opens its levels at once: the move goes no further then, and opens no
// step of this command inside that command's levels, which stay that command's to close.
TEST_F(CommandStepsTest, AMidCommandUndoOrRedoWhoseReplayStartsAnotherCommandOpensNoStepAboveIt)
{
    ProbeCommand* const* nested = defineProbe(L"Nested", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.midCmdStepCommitBehavior(0);
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        command.beginStep(false, false); // a committed step to undo
        if (redo)
            command.undoStep();

        EveryChangeObserver observer;
        bool told = false;
        observer.heard = [&](Kr::DataChange::ETransact transact) {
            if (told || !(transact & (Kr::DataChange::eUndo | Kr::DataChange::eRedo)))
                return;
            told = true;
            run(L"Nested");
        };
        sketch->subscribe(&observer);
        redo ? command.redoStep() : command.undoStep();
        sketch->unsubscribe(&observer);

        ASSERT_TRUE(told);
        ASSERT_EQ(manager->activeCommand(), *nested);
        EXPECT_EQ((*nested)->transaction(), transactions->currentTransaction())
            << "the nested command's step is the current transaction";
        EXPECT_EQ(openDepth(transactions), 3) << "this command's level, and the nested command's two";
        run(L"CommitCommand");
        ASSERT_EQ(manager->activeCommand(), &command);
        EXPECT_EQ(openDepth(transactions), 1) << "this command's level";
        run(L"CancelCommand");
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(document->snapshot(), before);
        while (transactions->canUndo())
            transactions->undo();
    }
}

// The requests that a restart joins to the level, or gives a fresh step above it, may end the
// command through a listener of their change, or throw. Whichever the road, the command is told its
// end once, and its level's closing once when nothing threw; what is open is closed, and an end that
// kept the work keeps the command's and the requests' alike. A throw passes on to the caller: at the
// command's end, what was open is taken back.
TEST_F(CommandStepsTest, RestartingRequestsThatEndTheCommandOrThrowLeaveItsLevelsClosedOnce)
{
    enum class Road { CommitAndRestart, CommandEnd, BeginStepOnTheLoneLevel, RequestsOnTheLoneLevel };
    enum class Listener { Cancels, Completes, Throws };
    const struct {
        const char* story;
        Road road;
    } roads[] = {
        {"a commit-and-restart", Road::CommitAndRestart},
        {"the command's completed end", Road::CommandEnd},
        {"a beginStep on the lone level", Road::BeginStepOnTheLoneLevel},
        {"requests on the lone level, outside its commit", Road::RequestsOnTheLoneLevel},
    };
    for (const auto& road : roads)
        for (const Listener listener : {Listener::Cancels, Listener::Completes, Listener::Throws}) {
            SCOPED_TRACE(std::string(road.story)
                         + (listener == Listener::Cancels     ? ", the requests' listener cancels the command"
                            : listener == Listener::Completes ? ", the requests' listener completes the command"
                                                              : ", a request throws"));
            const auto [sketch, before, made, transactions] = stageACase();
            ASSERT_NE(sketch, nullptr);
            ASSERT_NE(made, nullptr);
            StepCommand& command = *made;
            Kr::Entity* requested = document->assets().front()->createEntity(sketchType()).get();
            ASSERT_NE(requested, nullptr);
            command.beginStep(false, false);
            sketch->setValue("width", 2.0);
            if (road.road != Road::CommitAndRestart)
                command.commitTransaction(false, false); // the lone command level holds the step
            const auto restartingRequests = [&command, requested, listener] {
                auto request = Kr::StrongRef<Kr::Request>(
                    Kr::FunctionRequest::make([requested, listener](bool, Kr::Status&) -> bool {
                        requested->setValue("width", 5.0);
                        if (listener == Listener::Throws)
                            throw std::runtime_error("a request that throws");
                        return true;
                    }));
                std::vector<Kr::Request*> requests{request.get()};
                Kr::Status status;
                command.executeRequests(requests, false, Kv::eRestartTransaction, status);
            };
            EveryChangeObserver observer;
            bool heard = false;
            observer.heard = [&](Kr::DataChange::ETransact) {
                if (heard || listener == Listener::Throws)
                    return;
                heard = true;
                command.destroy(listener == Listener::Cancels ? Kv::CommandBase::eCancelled
                                                              : Kv::CommandBase::eCompleted);
            };
            requested->subscribe(&observer);
            bool threw = false;
            try {
                switch (road.road) {
                case Road::CommitAndRestart:
                    command.whileItsLevelCommits = restartingRequests;
                    command.commitCommandAndRestart();
                    break;
                case Road::CommandEnd:
                    command.whileItsLevelCommits = restartingRequests;
                    run(L"CommitCommand");
                    break;
                case Road::BeginStepOnTheLoneLevel:
                    command.whileItsLevelCommits = restartingRequests;
                    command.beginStep(false, false);
                    break;
                case Road::RequestsOnTheLoneLevel: restartingRequests(); break;
                }
            } catch (const std::runtime_error&) {
                threw = true;
            }
            requested->unsubscribe(&observer);
            EXPECT_EQ(threw, listener == Listener::Throws);
            while (manager->activeCommand())
                run(L"CancelCommand");
            runTasks();

            const std::vector<std::string> lines = journalOf("Steps.");
            EXPECT_EQ(startingWith(lines, "onEnd "), 1) << "the end told once";
            if (road.road != Road::CommitAndRestart && !threw) {
                EXPECT_EQ(startingWith(lines, "onPreCommandEnd "), 1) << "the level's closing told once";
            }
            expectNothingLeftOpen(transactions);
            const double* width = sketch->_getValue<double>("width");
            const double* requestedWidth = requested->_getValue<double>("width");
            const bool kept = width && *width == 2.0;
            EXPECT_EQ(kept, requestedWidth && *requestedWidth == 5.0) << "the work kept, or taken back, alike";
            if (listener == Listener::Completes || (road.road == Road::CommandEnd && !threw)) {
                EXPECT_TRUE(kept) << "completed";
            }
            if (listener == Listener::Cancels && road.road != Road::CommandEnd && road.road != Road::CommitAndRestart) {
                EXPECT_FALSE(kept) << "cancelled";
            }
        }
}

namespace {

double widthIn(Kr::Entity* entity)
{
    const double* width = entity->_getValue<double>("width");
    return width ? *width : 0.0;
}

} // namespace

// Beside the lone command level, the step that a redo would replay is work from before the command
// began, not its own: a redo asked by a listener of that level's commit, once it ran requests there in
// a step of their own, replays nothing, and leaves that step to the commit with the rest of the work.
TEST_F(CommandStepsTest, ARedoBesideTheLoneLevelOfWorkFromBeforeTheCommandKeepsTheRequestsStep)
{
    const auto [sketch, before, made, transactions] = stageAnEarlierEdit(true);
    ASSERT_NE(made, nullptr);
    StepCommand& command = *made;
    command.abortTransaction(); // the command level alone is left
    sketch->setValue("width", 2.0);
    ASSERT_NE(transactions->currentTransaction()->parent()->transactionToRedo(), nullptr) << "the earlier edit";
    journal().clear();

    command.whileItsLevelCommits = [&command, sketch] {
        runWidthRequest(command, sketch, 6.0, Kv::eNewInnerStep);
        command.redoStep();
    };
    command.commitTransaction(false, false);
    EXPECT_EQ(widthIn(sketch), 6.0) << "the requests' work committed with the level";
    run(L"CommitCommand");

    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(widthIn(sketch), 6.0) << "the requests' work kept with the command's";
    EXPECT_EQ(startingWith(journalOf("Steps."), "onStepRedo"), 0);
    EXPECT_THAT(journalOf("Steps."), testing::Contains("end event 0/0"));
    expectNothingLeftOpen(transactions);
}

// A preview that a request recorded in a transaction of its own, committed into the lone command
// level, is no step of the command: the next restart takes it back, and the command does not keep
// it when it completes.
TEST_F(CommandStepsTest, ARestartOfTheLoneCommandLevelTakesBackARequestsOwnEarlierPreview)
{
    Kr::Entity* other = document->assets().front()->createEntity(sketchType()).get();
    ASSERT_NE(other, nullptr);
    const auto [sketch, before, made, transactions] = stageACase(Opens::TheCommandLevelAlone);
    ASSERT_NE(sketch, nullptr);
    ASSERT_NE(made, nullptr);
    StepCommand& command = *made;
    ASSERT_EQ(openDepth(transactions), 1);

    runWidthRequest(command, sketch, 2.0, Kv::eRestartTransaction, transactions);
    runWidthRequest(command, other, 3.0, Kv::eRestartTransaction, transactions);

    EXPECT_EQ(openDepth(transactions), 1) << "restarted, not stacked upon";
    EXPECT_EQ(widthIn(sketch), 0.0) << "the first preview is taken back";
    EXPECT_EQ(widthIn(other), 3.0);
    run(L"CommitCommand");
    EXPECT_EQ(widthIn(sketch), 0.0) << "the first preview is not kept";
    EXPECT_EQ(widthIn(other), 3.0) << "the last preview is kept";
    expectNothingLeftOpen(transactions);
}

// A commit-and-restart of a command that began a transaction inside its step, asked by the command or
// by a listener of that transaction's end as it commits: the restart commits the transaction into the
// step and the step into the command level, each told its end, then commits the command level and
// opens it again with one step. Asked by that listener once it ran requests there, in a step of their
// own, it waits for that commit all the same, which takes the requests' work in. A step that a
// listener of the transaction's end begins in its place is committed in turn, also where the restart
// waits for that commit, or the commit failed; one that cancels the command has the restart go no
// further. What the restart committed stays through a cancel. So too
// where the listener that asked for the restart cancels the command before it is done, as the
// transaction's end is told or once the transaction committed: the restart was asked first, and the
// cancel keeps what the restart was asked to keep. A cancel from inside a restart under way, or once
// the restart was done, takes back what it asked of the levels since. A listener that took the
// transaction over after asking (took it back, or aborted, restarted, undid or redid the step) gave the
// restart up: the cancel keeps nothing.
TEST_F(CommandStepsTest, ACommitAndRestartOfAStepWithATransactionInsideCommitsDownToTheCommandLevel)
{
    enum class Asked {
        ByTheCommand,
        AsTheTransactionEnds,
        AsTheTransactionEndsAfterARequest,
        ByTheCommandWithAStepAsTheTransactionEnds,
        AsTheTransactionEndsWithAStepOnceItCommitted,
        ByTheCommandCancelledAsTheTransactionEnds,
        AsTheTransactionEndsThenCancelled,
        AsTheTransactionEndsThenCancelledOnceItCommitted,
        AsTheTransactionEndsThenCancelledOnceRestarted,
        ByTheCommandAskedAgainThenCancelledAsTheTransactionEnds,
        AsTheTransactionEndsThenTakenBackThenCancelled,
        AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled
    };
    const std::vector<std::string> committedDown{"onPreStepEnd",           "onStepEnd 0", "onPreStepEnd", "onStepEnd 0",
                                                 "onPreCommandEnd commit", "onStepBegin"};
    const std::vector<std::string> withTheListenersStep{
        "onPreStepEnd", "onStepEnd 0",  "onStepBegin", "onPreStepEnd",
        "onStepEnd 1",  "onPreStepEnd", "onStepEnd 0", "onPreCommandEnd commit",
        "onStepBegin"};
    // Begins a step, whose begin is told to a listener that asks ASKS of the command.
    const auto aStepWhoseBeginIsToldTo = [](void (*asks)(StepCommand&)) -> std::function<void(StepCommand&)> {
        return [asks](StepCommand& command) {
            command.whileItsStepBegins = [asks, &command] { asks(command); };
            command.beginStep(false, false);
        };
    };
    const struct {
        const char* story;
        Asked asked;
        const std::vector<std::string>* told;
        /// The width that the restart keeps.
        double kept;
        /// For a case that ends the command, how many times the restart was told before the end.
        int restartsBeforeTheEnd = 0;
        /// What the listener asks between the restart and the cancel.
        std::function<void(StepCommand&)> takesBack = nullptr;
        /// Or what a client does there with the transaction through its manager: commits it where true,
        /// takes it back where false.
        std::optional<bool> clientCommits = std::nullopt;
        /// Whether the transaction's commit fails, which takes it back.
        bool commitFails = false;
    } cases[] = {
        {"asked by the command", Asked::ByTheCommand, &committedDown, 5.0},
        {"asked as the transaction's end is told", Asked::AsTheTransactionEnds, &committedDown, 5.0},
        // The requests' step is the transaction's closing's, which takes it in: the restart waits for
        // that closing too, and keeps what the requests did.
        {"asked as the transaction's end is told, after a request there", Asked::AsTheTransactionEndsAfterARequest,
         &committedDown, 6.0},
        {"a listener of the transaction's end begins a step", Asked::ByTheCommandWithAStepAsTheTransactionEnds,
         &withTheListenersStep, 5.0},
        // So too where the restart waits for the transaction's commit: the step begun in its place is
        // committed further by the restart.
        {"asked as the transaction's end is told, a listener of that end begins a step",
         Asked::AsTheTransactionEndsWithAStepOnceItCommitted, &withTheListenersStep, 5.0},
        // The cancel closes every level: the restart goes no further, and opens nothing.
        {"a listener of the transaction's end cancels the command", Asked::ByTheCommandCancelledAsTheTransactionEnds,
         nullptr, 0.0},
        // The restart asked waits for the transaction's commit: the cancel that comes after it keeps what
        // it was asked to keep, and the end still says the command was cancelled.
        {"asked as the transaction's end is told, then the command cancelled", Asked::AsTheTransactionEndsThenCancelled,
         nullptr, 5.0},
        {"asked as the transaction's end is told, then the command cancelled once the transaction committed",
         Asked::AsTheTransactionEndsThenCancelledOnceItCommitted, nullptr, 5.0},
        // Done, the restart keeps what it committed, and the cancel takes back what came after it.
        {"asked as the transaction's end is told, then the command cancelled once restarted",
         Asked::AsTheTransactionEndsThenCancelledOnceRestarted, nullptr, 5.0, 1},
        // The restart under way is the command's, which a cancel from inside it stops, as asked once.
        {"asked by the command, asked again as the transaction's end is told, then the command cancelled",
         Asked::ByTheCommandAskedAgainThenCancelledAsTheTransactionEnds, nullptr, 0.0},
        // The listener took the transaction's commit over: the restart that was to follow it is never
        // done, and the cancel keeps nothing of the command's work.
        {"asked as the transaction's end is told, then the transaction aborted, then the command cancelled",
         Asked::AsTheTransactionEndsThenTakenBackThenCancelled, nullptr, 0.0, 0, &StepCommand::abortTransaction},
        {"asked as the transaction's end is told, then the step aborted, then the command cancelled",
         Asked::AsTheTransactionEndsThenTakenBackThenCancelled, nullptr, 0.0, 0, &StepCommand::abortStep},
        {"asked as the transaction's end is told, then the step restarted, then the command cancelled",
         Asked::AsTheTransactionEndsThenTakenBackThenCancelled, nullptr, 0.0, 0, &StepCommand::abortStepAndRestart},
        // So too where a client closed the transaction itself through its manager, as the commit under
        // way would have: that commit goes no further.
        {"asked as the transaction's end is told, then the transaction committed by a client, then the command "
         "cancelled",
         Asked::AsTheTransactionEndsThenTakenBackThenCancelled, nullptr, 0.0, 0, nullptr, true},
        {"asked as the transaction's end is told, then the transaction taken back by a client, then the command "
         "cancelled",
         Asked::AsTheTransactionEndsThenTakenBackThenCancelled, nullptr, 0.0, 0, nullptr, false},
        // A listener of the transaction's told end, once it committed, that takes the levels over gives
        // the restart up too, and the cancel keeps nothing of what was done since either; one that only
        // leaves the committed transaction, or takes it back, leaves the levels as the restart commits
        // them, with what was done since.
        {"asked as the transaction's end is told, then the transaction taken back once it committed, then the "
         "command cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 8.0, 0,
         &StepCommand::abortTransaction},
        {"asked as the transaction's end is told, then the step aborted once the transaction committed, then the "
         "command cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 0.0, 0,
         &StepCommand::abortStep},
        {"asked as the transaction's end is told, then the step restarted once the transaction committed, then the "
         "command cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 0.0, 0,
         &StepCommand::abortStepAndRestart},
        {"asked as the transaction's end is told, then the command's levels aborted once the transaction committed, "
         "then the command cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 0.0, 0,
         &StepCommand::abortCommandTransaction},
        // One that begins a step in its place commits further what the restart was to commit: the
        // restart commits that step too, and the cancel keeps what was done in it. One that undoes or
        // redoes takes the levels over.
        {"asked as the transaction's end is told, then a step begun once it committed, then the command "
         "cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 8.0, 0,
         [](StepCommand& command) { command.beginStep(false, false); }},
        // So too the step that stands in its place once the listener began steps in turn, or nested one
        // in the begin of its step; a step begun that a listener of its begin commits leaves the levels
        // as the restart commits them.
        {"asked as the transaction's end is told, then two steps begun in turn once it committed, then the "
         "command cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 8.0, 0,
         [](StepCommand& command) {
             command.beginStep(false, false);
             command.beginStep(false, false);
         }},
        {"asked as the transaction's end is told, then a step begun inside the begin of one begun once it "
         "committed, then the command cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 8.0, 0,
         aStepWhoseBeginIsToldTo([](StepCommand& command) { command.beginStep(false, false); })},
        {"asked as the transaction's end is told, then a step begun and committed as its begin is told once "
         "it committed, then the command cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 8.0, 0,
         aStepWhoseBeginIsToldTo([](StepCommand& command) { command.commitTransaction(false, false); })},
        // That step aborted in turn takes the levels over, as the step's abort does, and so does one that
        // a listener of its begin aborts, restarts or undoes.
        {"asked as the transaction's end is told, then a step begun and aborted once it committed, then the "
         "command cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 0.0, 0,
         [](StepCommand& command) {
             command.beginStep(false, false);
             command.abortStep();
         }},
        {"asked as the transaction's end is told, then a step begun and aborted as its begin is told once it "
         "committed, then the command cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 0.0, 0,
         aStepWhoseBeginIsToldTo([](StepCommand& command) { command.abortStep(); })},
        {"asked as the transaction's end is told, then a step begun and restarted as its begin is told once it "
         "committed, then the command cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 0.0, 0,
         aStepWhoseBeginIsToldTo([](StepCommand& command) { command.abortStepAndRestart(); })},
        {"asked as the transaction's end is told, then a step begun and an undo asked as its begin is told once it "
         "committed, then the command cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 0.0, 0,
         aStepWhoseBeginIsToldTo([](StepCommand& command) { command.undoStep(); })},
        {"asked as the transaction's end is told, then an undo once it committed, then the command cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 0.0, 0,
         [](StepCommand& command) { command.undoStep(); }},
        {"asked as the transaction's end is told, then an undo and a redo once it committed, then the command "
         "cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 0.0, 0,
         [](StepCommand& command) {
             command.undoStep();
             command.redoStep();
         }},
        // A transaction that a client begins there and leaves open is committed with the levels, as the
        // restart commits what was begun inside its step.
        {"asked as the transaction's end is told, then a client's transaction begun once it committed, then "
         "the command cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 8.0, 0,
         [this](StepCommand&) { document->assets().front()->transactionMgr()->start(L"Client", "Client"); }},
        // So too once the transaction's commit failed, which took it back: the restart still commits the
        // step beneath, with the one begun in its place.
        {"asked as the transaction's end is told, then a step begun once its commit failed, then the command "
         "cancelled",
         Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled, nullptr, 8.0, 0,
         [](StepCommand& command) { command.beginStep(false, false); }, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Stage stage = stageATransactionInsideTheStep();
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        ASSERT_EQ(openDepth(stage.transactions), 3);
        int restarts = 0;
        std::function<void()> onceRestarted;
        command.commitAndRestartNotification()->subscribe(&restarts, [&restarts, &onceRestarted](bool) {
            ++restarts;
            if (onceRestarted)
                std::exchange(onceRestarted, nullptr)();
        });
        const std::function<void()> cancel = [this] { run(L"CancelCommand"); };

        if (c.asked == Asked::AsTheTransactionEndsThenCancelled
            || c.asked == Asked::AsTheTransactionEndsThenTakenBackThenCancelled) {
            command.whileItsStepEnds = [&command, &cancel, &c, transactions = stage.transactions] {
                command.commitCommandAndRestart();
                if (c.takesBack)
                    c.takesBack(command);
                if (c.clientCommits == true)
                    EXPECT_TRUE(transactions->commit(false));
                else if (c.clientCommits == false)
                    transactions->abort(false);
                cancel();
            };
            command.commitTransaction(false, false);
        } else if (c.asked == Asked::AsTheTransactionEndsThenTakenOverOnceItCommittedThenCancelled) {
            command.whileItsStepEnds = [&command] { command.commitCommandAndRestart(); };
            command.whileItsStepEndIsTold = [&command, &cancel, &c, sketch = stage.sketch] {
                c.takesBack(command);
                sketch->setValue("width", 8.0);
                cancel();
            };
            if (c.commitFails)
                Kr::FaultInjection::failNth(1);
            command.commitTransaction(false, false);
            if (c.commitFails) {
                EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
                Kr::FaultInjection::disarm();
            }
        } else if (c.asked == Asked::AsTheTransactionEndsThenCancelledOnceItCommitted
                   || c.asked == Asked::AsTheTransactionEndsThenCancelledOnceRestarted) {
            command.whileItsStepEnds = [&command] { command.commitCommandAndRestart(); };
            if (c.asked == Asked::AsTheTransactionEndsThenCancelledOnceItCommitted)
                command.whileItsStepEndIsTold = cancel;
            else
                onceRestarted = [&cancel, sketch = stage.sketch] {
                    sketch->setValue("width", 7.0);
                    cancel();
                };
            command.commitTransaction(false, false);
        } else if (c.asked == Asked::ByTheCommandAskedAgainThenCancelledAsTheTransactionEnds) {
            command.whileItsStepEnds = [&command, &cancel] {
                command.commitCommandAndRestart();
                cancel();
            };
            command.commitCommandAndRestart();
        } else if (c.asked == Asked::AsTheTransactionEnds || c.asked == Asked::AsTheTransactionEndsAfterARequest
                   || c.asked == Asked::AsTheTransactionEndsWithAStepOnceItCommitted) {
            command.whileItsStepEnds = [&command, &c, sketch = stage.sketch] {
                if (c.asked == Asked::AsTheTransactionEndsAfterARequest)
                    runWidthRequest(command, sketch, 6.0, Kv::eNewInnerStep);
                command.commitCommandAndRestart();
            };
            if (c.asked == Asked::AsTheTransactionEndsWithAStepOnceItCommitted)
                command.whileItsStepEndIsTold = [&command] { command.beginStep(false, false); };
            EXPECT_TRUE(command.commitTransaction(false, false));
        } else {
            if (c.asked == Asked::ByTheCommandWithAStepAsTheTransactionEnds)
                command.whileItsStepEndIsTold = [&command] { command.beginStep(false, false); };
            if (c.asked == Asked::ByTheCommandCancelledAsTheTransactionEnds)
                command.whileItsStepEndIsTold = [this] { run(L"CancelCommand"); };
            command.commitCommandAndRestart();
        }
        if (!c.told) {
            EXPECT_EQ(restarts, c.restartsBeforeTheEnd);
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(widthIn(stage.sketch), c.kept) << "what the cancel leaves of the command's work";
            EXPECT_THAT(journalOf("Steps."), testing::Contains("end event 1/1")) << "the end says it was cancelled";
            expectNothingLeftOpen(stage.transactions);
            continue;
        }

        command.commitAndRestartNotification()->unsubscribe(&restarts);
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(openDepth(stage.transactions), 2) << "a fresh command level and its step";
        EXPECT_EQ(journalOf("Steps."), *c.told);
        stage.sketch->setValue("width", 7.0);
        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), c.kept) << "the work the restart committed stays";
        expectNothingLeftOpen(stage.transactions);
        takeBackWhatTheCaseLeftOpen(stage);
    }
}

// A step asked by a listener of a transaction's end as it commits, inside the command's step, opens once
// that commit closed the transaction, also where the listener ran requests there first, in a step of
// their own, which the commit takes in: the command then holds its step and the fresh one inside it.
TEST_F(CommandStepsTest, AStepAskedAsATransactionsEndIsToldOpensOnceItsCommitIsOver)
{
    const struct {
        const char* story;
        bool requestFirst;
        double kept;
        /// Whether a listener of the transaction's told end begins a step too: the step asked opens no more.
        bool askedAgainAsItsEndIsTold = false;
    } cases[] = {
        {"asked at once", false, 5.0},
        {"asked after a request there", true, 6.0},
        {"asked at once, and again as the transaction's end is told", false, 5.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Stage stage = stageATransactionInsideTheStep();
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        command.whileItsStepEnds = [&command, &c, sketch = stage.sketch] {
            if (c.requestFirst)
                runWidthRequest(command, sketch, 6.0, Kv::eNewInnerStep);
            command.beginStep(false, false);
        };
        if (c.askedAgainAsItsEndIsTold)
            command.whileItsStepEndIsTold = [&command] { command.beginStep(false, false); };

        EXPECT_TRUE(command.commitTransaction(false, false));
        EXPECT_EQ(openDepth(stage.transactions), 3) << "the command level, its step and the fresh one";
        EXPECT_EQ(journalOf("Steps."), (std::vector<std::string>{"onPreStepEnd", "onStepEnd 0", "onStepBegin"}));
        run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), c.kept);
        expectNothingLeftOpen(stage.transactions);
        takeBackWhatTheCaseLeftOpen(stage);
    }
}

// A transaction begun by a listener of a transaction's end as it commits, inside the command's step, is
// that commit's work, told neither its begin nor its end, and the commit takes it in: also where the
// listener ran requests there first, in a step of their own.
TEST_F(CommandStepsTest, ATransactionBegunAsATransactionsEndIsToldIsThatCommitsWork)
{
    for (const bool requestFirst : {false, true}) {
        SCOPED_TRACE(requestFirst ? "after a request there" : "at once");
        Stage stage = stageATransactionInsideTheStep();
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        command.whileItsStepEnds = [&command, requestFirst, sketch = stage.sketch] {
            if (requestFirst)
                runWidthRequest(command, sketch, 6.0, Kv::eNewInnerStep);
            ASSERT_NE(command.beginTransaction(true), nullptr);
            sketch->setValue("width", 8.0);
        };

        EXPECT_TRUE(command.commitTransaction(false, false));
        EXPECT_EQ(openDepth(stage.transactions), 2) << "the command level and its step";
        EXPECT_EQ(widthIn(stage.sketch), 8.0);
        EXPECT_EQ(journalOf("Steps."), (std::vector<std::string>{"onPreStepEnd", "onStepEnd 0"}));
        run(L"CommitCommand");
        EXPECT_EQ(widthIn(stage.sketch), 8.0);
        expectNothingLeftOpen(stage.transactions);
        takeBackWhatTheCaseLeftOpen(stage);
    }
}

// A commit, a step, an undo or a redo asked by a listener of the closing of a transaction inside the
// command's step (its end, as it commits, or its abort's hook) acts as asked at once, also where the
// listener ran requests there first, in a step of their own, which is that closing's work, told nothing.
// As the transaction commits, a commit asked again is left to the commit under way, which applies the
// transaction once and takes the requests' step in, told nothing and applied nothing; an undo takes the
// transaction back and replays the step beside, and a redo, with nothing to replay, does nothing, and
// leaves the requests' step to that commit. As it is aborted, the requests' step goes
// back with the abort's work, and a commit or a step asked there commits the transaction, taking the
// abort over, as asked before those requests ran.
TEST_F(CommandStepsTest, ACommitOrAnUndoAskedAsATransactionClosesActsAsAtOnceAlsoAfterARequestThere)
{
    enum class Closes { ByItsCommit, ByItsAbort };
    enum class Asks { Commit, CommitThatFails, Step, Undo, Redo, TheCommandsCommit };
    const std::vector<std::string> committed{"onPreStepEnd", "onStepEnd 0"};
    const std::vector<std::string> failedAsItCommits{"onPreStepEnd", "onStepEnd 1"};
    const std::vector<std::string> undoneAsItCommits{"onPreStepEnd", "onPreStepAbort lclzUndoStep", "onStepEnd 4",
                                                     "onStepUndo", "onStepBegin"};
    const std::vector<std::string> committedAsItIsAborted{"onPreStepAbort ", "onPreStepEnd", "onStepEnd 0"};
    const std::vector<std::string> steppedAsItIsAborted{"onPreStepAbort ", "onPreStepEnd", "onStepEnd 0",
                                                        "onStepBegin"};
    const std::vector<std::string> abortedOnce{"onPreStepAbort ", "onStepEnd 4"};
    const std::vector<std::string> endedAsItIsAborted{
        "onPreStepAbort ", "onDestroy",   "onDeactivate",           "onPreStepEnd", "onStepEnd 0",
        "onPreStepEnd",    "onStepEnd 0", "onPreCommandEnd commit", "onEnd 0",      "end event 0/0"};
    const struct {
        const char* story;
        Closes closes;
        Asks asks;
        const std::vector<std::string>* told;
        /// What the listener's commit answers; unread for the other asks. Where requests ran as the
        /// transaction commits, their step was committed into it.
        bool listenersCommit[2];
        /// What the closing's own commit answers; unread for an abort.
        bool commits;
        /// How many times the command applied the transaction once the listener asked: as it commits,
        /// it was applied before its end.
        int applies;
        int depth;
        double width[2];
    } cases[] = {
        {"a commit as it commits",
         Closes::ByItsCommit,
         Asks::Commit,
         &committed,
         {false, true},
         true,
         0,
         2,
         {5.0, 6.0}},
        // The commit under way fails once the listener asked: it says so, and takes back the transaction with
        // what the requests did, whose step the listener's commit had committed into it.
        {"a commit as it commits, which then fails",
         Closes::ByItsCommit,
         Asks::CommitThatFails,
         &failedAsItCommits,
         {false, true},
         false,
         0,
         2,
         {2.0, 2.0}},
        {"an undo as it commits", Closes::ByItsCommit, Asks::Undo, &undoneAsItCommits, {}, false, 0, 3, {2.0, 2.0}},
        // With nothing to replay, a redo does nothing, and the commit goes on.
        {"a redo as it commits", Closes::ByItsCommit, Asks::Redo, &committed, {}, true, 0, 2, {5.0, 6.0}},
        {"a commit as it is aborted",
         Closes::ByItsAbort,
         Asks::Commit,
         &committedAsItIsAborted,
         {true, true},
         false,
         1,
         2,
         {5.0, 5.0}},
        {"a step as it is aborted", Closes::ByItsAbort, Asks::Step, &steppedAsItIsAborted, {}, false, 1, 3, {5.0, 5.0}},
        {"an undo as it is aborted", Closes::ByItsAbort, Asks::Undo, &abortedOnce, {}, false, 0, 2, {2.0, 2.0}},
        {"a redo as it is aborted", Closes::ByItsAbort, Asks::Redo, &abortedOnce, {}, false, 0, 2, {2.0, 2.0}},
        // The end takes the abort over and commits every level: the requests' step, its closing's work,
        // is taken in with the transaction, as the end takes in what opened above a level.
        {"the command's commit as it is aborted",
         Closes::ByItsAbort,
         Asks::TheCommandsCommit,
         &endedAsItIsAborted,
         {},
         false,
         1,
         0,
         {5.0, 6.0}},
    };
    for (const auto& c : cases)
        for (const bool requestFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.story) + (requestFirst ? ", after a request" : ", at once"));
            Stage stage = stageATransactionInsideTheStep();
            ASSERT_NE(stage.command, nullptr);
            StepCommand& command = *stage.command;
            int applied = 0;
            std::optional<bool> listenersCommit;
            const std::function<void()> asks = [this, &command, &c, requestFirst, &applied, &listenersCommit,
                                                sketch = stage.sketch] {
                if (requestFirst)
                    runWidthRequest(command, sketch, 6.0, Kv::eNewInnerStep);
                command.whileItsStepApplies = [&applied] { ++applied; };
                switch (c.asks) {
                case Asks::Commit: listenersCommit = command.commitTransaction(false, false); break;
                case Asks::CommitThatFails:
                    // The commit that fails is the transaction's, after the listener's of the requests' step.
                    Kr::FaultInjection::failNth(requestFirst ? 2 : 1);
                    listenersCommit = command.commitTransaction(false, false);
                    break;
                case Asks::Step: command.beginStep(false, false); break;
                case Asks::Undo: command.undoStep(); break;
                case Asks::Redo: command.redoStep(); break;
                case Asks::TheCommandsCommit: run(L"CommitCommand"); break;
                }
            };
            if (c.closes == Closes::ByItsCommit) {
                command.whileItsStepEnds = asks;
                EXPECT_EQ(command.commitTransaction(false, false), c.commits);
            } else {
                command.whileItsStepAborts = asks;
                command.abortTransaction();
            }
            if (c.asks == Asks::CommitThatFails) {
                EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
                Kr::FaultInjection::disarm();
            }
            if (c.asks == Asks::Commit || c.asks == Asks::CommitThatFails) {
                EXPECT_EQ(listenersCommit, c.listenersCommit[requestFirst]);
            }
            EXPECT_EQ(applied, c.applies);
            if (manager->activeCommand())
                command.whileItsStepApplies = nullptr;

            EXPECT_EQ(openDepth(stage.transactions), c.depth);
            EXPECT_EQ(widthIn(stage.sketch), c.width[requestFirst]);
            EXPECT_EQ(journalOf("Steps."), *c.told);
            run(L"CommitCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(widthIn(stage.sketch), c.width[requestFirst]);
            expectNothingLeftOpen(stage.transactions);
            takeBackWhatTheCaseLeftOpen(stage);
        }
}

// An inner step that the command committed, and was told completed, is its work wherever it stands:
// a restart of the step that holds it keeps it, outside that step's commit (a fresh step opens for
// the requests) and inside it (a hook of the commit restarts, and the requests join the step).
TEST_F(CommandStepsTest, ARestartOfAStepHoldingAnInnerStepTheCommandCommittedKeepsThatStep)
{
    const struct {
        const char* story;
        bool alone;
        bool inItsCommit;
    } cases[] = {
        {"a step above the command level", false, false},
        {"a step that stands alone", true, false},
        {"a step above the command level, restarted by its apply", false, true},
        {"a step that stands alone, restarted by its commit's hook", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Kr::Entity* other = document->assets().front()->createEntity(sketchType()).get();
        ASSERT_NE(other, nullptr);
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.beginStep(false, false);
        if (c.alone) {
            command.commitTransaction(false, false); // the empty step goes: the command level alone
            command.beginStep(false, false);         // which goes too, and the new step stands alone
        }
        const int depth = openDepth(transactions);
        runWidthRequest(command, sketch, 2.0, Kv::eNewInnerStep);
        ASSERT_EQ(openDepth(transactions), depth + 1);
        journal().clear();
        EXPECT_TRUE(command.commitTransaction(false, false)); // committed into the step
        EXPECT_THAT(journalOf("Steps."), testing::Contains("onStepEnd 0")) << "told completed";
        ASSERT_EQ(openDepth(transactions), depth);

        if (c.inItsCommit) {
            // A step that stands alone closes as the command level does.
            std::function<void()>& hook = c.alone ? command.whileItsLevelCommits : command.whileItsStepApplies;
            hook = [&command, other = other] { runWidthRequest(command, other, 3.0, Kv::eRestartTransaction); };
            EXPECT_TRUE(command.commitTransaction(false, false));
            EXPECT_FALSE(hook) << "the hook ran";
            EXPECT_EQ(openDepth(transactions), depth - 1) << "the step was committed";
        } else {
            runWidthRequest(command, other, 3.0, Kv::eRestartTransaction);
            EXPECT_EQ(openDepth(transactions), depth + 1) << "a fresh step above the step";
        }
        EXPECT_EQ(widthIn(sketch), 2.0) << "the committed inner step stays";
        EXPECT_EQ(widthIn(other), 3.0);
        run(L"CommitCommand");
        EXPECT_EQ(widthIn(sketch), 2.0) << "kept as the command completed";
        EXPECT_EQ(widthIn(other), 3.0);
        expectNothingLeftOpen(transactions);
    }
}

// A mid-command undo or redo with no step beside to replay: a top that holds steps the command
// committed is not taken back for nothing, whether it is the lone command level or a step with its
// committed inner step; nor is a top for a redo, which replays nothing, whatever it holds, also where a
// listener of the lone command level's commit asks for it. An undo beside a step undone before replays
// nothing: a fresh step is left as it is, untold, and one with work of its own is taken back, the undo
// told, and a fresh step opens; so too where that work is in a client's transaction left open above
// the step, which its commit would take in, or follows an inner step that a client undid there.
TEST_F(CommandStepsTest, AnUndoOrRedoWithNothingBesideKeepsTheStepsTheCommandCommitted)
{
    enum class Top {
        TheLoneCommandLevel,
        AStepAboveTheLevel,
        AStepThatStandsAlone,
        TheLoneCommandLevelWithWorkInIt,
        AStepWithWorkInIt,
        TheLoneCommandLevelAsItCommits,
        AStepBesideAStepUndone,
        AStepWithWorkInItBesideAStepUndone,
        AStepWithWorkInAClientsTransactionBesideAStepUndone,
        AStepWithWorkAfterAnInnerStepUndoneBesideAStepUndone
    };
    const std::vector<std::string> nothing;
    const std::vector<std::string> undone{"onPreStepAbort lclzUndoStep", "onStepEnd 4", "onStepUndo", "onStepBegin"};
    const struct {
        const char* story;
        Top top;
        bool undo = false;
        const std::vector<std::string>* told = nullptr;
        /// The sketch's width once the move was asked.
        double width = 2.0;
    } cases[] = {
        {"the lone command level", Top::TheLoneCommandLevel},
        {"a step above the command level, with a committed inner step", Top::AStepAboveTheLevel},
        {"a step that stands alone, with a committed inner step", Top::AStepThatStandsAlone},
        {"the lone command level, with work of its own", Top::TheLoneCommandLevelWithWorkInIt},
        {"a step above the command level, with work of its own", Top::AStepWithWorkInIt},
        {"the lone command level, asked as it commits", Top::TheLoneCommandLevelAsItCommits},
        {"an undo of a step beside a step undone before", Top::AStepBesideAStepUndone, true, &nothing, 0.0},
        {"an undo of a step with work of its own beside a step undone before", Top::AStepWithWorkInItBesideAStepUndone,
         true, &undone, 0.0},
        {"an undo of a step whose work is in a client's transaction left open above it, beside a step undone before",
         Top::AStepWithWorkInAClientsTransactionBesideAStepUndone, true, &undone, 0.0},
        {"an undo of a step with work after an inner step that a client undid, beside a step undone before",
         Top::AStepWithWorkAfterAnInnerStepUndoneBesideAStepUndone, true, &undone, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.midCmdStepCommitBehavior(0);
        command.beginStep(false, false);
        if (c.top == Top::AStepThatStandsAlone) {
            command.commitTransaction(false, false);
            command.beginStep(false, false);
        }
        if (c.top == Top::TheLoneCommandLevel) {
            sketch->setValue("width", 2.0);
            command.commitTransaction(false, false); // the lone command level holds the step
        } else if (c.top == Top::AStepAboveTheLevel || c.top == Top::AStepThatStandsAlone) {
            runWidthRequest(command, sketch, 2.0, Kv::eNewInnerStep);
            command.commitTransaction(false, false); // the inner step, into the step
        } else if (c.undo) {
            sketch->setValue("width", 2.0);
            command.beginStep(false, false);
            command.undoStep(); // the step undone before, and a fresh step beside it
            ASSERT_EQ(widthIn(sketch), 0.0);
            if (c.top == Top::AStepWithWorkInAClientsTransactionBesideAStepUndone)
                transactions->start(L"Client", "Client");
            if (c.top == Top::AStepWithWorkAfterAnInnerStepUndoneBesideAStepUndone) {
                runWidthRequest(command, sketch, 5.0, Kv::eNewInnerStep);
                command.commitTransaction(false, false); // the inner step, into the step
                ASSERT_TRUE(transactions->undo()) << "the client's undo of the inner step";
                sketch->setValue("height", 3.0);
            } else if (c.top != Top::AStepBesideAStepUndone) {
                sketch->setValue("width", 8.0);
            }
        } else {
            if (c.top != Top::AStepWithWorkInIt)
                command.abortTransaction(); // the command level alone is left
            sketch->setValue("width", 2.0);
        }
        // The client's transaction left open goes with the step.
        const int depth =
            openDepth(transactions) - (c.top == Top::AStepWithWorkInAClientsTransactionBesideAStepUndone ? 1 : 0);
        const Kr::Transaction* top = command.transaction();
        ASSERT_NE(top, nullptr);
        if (c.undo) {
            ASSERT_EQ(top->transactionToUndo(false, true), nullptr);
            ASSERT_EQ(top->parent()->transactionToUndo(false, true), nullptr) << "nothing beside";
            EXPECT_FALSE(command.canUndoStep());
        } else {
            ASSERT_EQ(top->transactionToRedo(), nullptr);
            ASSERT_EQ(top->parent()->transactionToRedo(), nullptr) << "nothing beside";
            EXPECT_FALSE(command.canRedoStep());
        }
        journal().clear();

        if (c.top == Top::TheLoneCommandLevelAsItCommits) {
            command.whileItsLevelCommits = [&command] { command.redoStep(); };
            run(L"CommitCommand");
            EXPECT_EQ(widthIn(sketch), 2.0) << "kept as the command completed";
            EXPECT_THAT(journalOf("Steps."), testing::Contains("end event 0/0"));
            expectNothingLeftOpen(transactions);
            continue;
        }
        if (c.undo) {
            command.undoStep();
            EXPECT_EQ(journalOf("Steps."), *c.told);
            EXPECT_EQ(widthIn(sketch), c.width);
            EXPECT_EQ(sketch->value("height"), Kr::EntityValue{}) << "the work after the inner step";
            EXPECT_EQ(openDepth(transactions), depth);
            // The step undone before is still the one to redo.
            command.redoStep();
            EXPECT_EQ(widthIn(sketch), 2.0) << "redone";
            run(L"CommitCommand");
            EXPECT_EQ(widthIn(sketch), 2.0) << "kept as the command completed";
            expectNothingLeftOpen(transactions);
            continue;
        }
        command.redoStep();

        EXPECT_EQ(widthIn(sketch), c.width) << "the command's work stays";
        EXPECT_EQ(startingWith(journalOf("Steps."), "onPreCommandEnd"), 0) << "the level was not closed";
        EXPECT_EQ(startingWith(journalOf("Steps."), "onStepEnd"), 0) << "the step was not closed";
        EXPECT_EQ(openDepth(transactions), depth);
        run(L"CommitCommand");
        EXPECT_EQ(widthIn(sketch), 2.0) << "kept as the command completed";
        expectNothingLeftOpen(transactions);
    }
}

// A mid-command redo reads the level it acts on as any move does: within a step, where a client undid an
// inner step, also a committed step as its end is told, it restores the step's cache and replays nothing.
// A step committed since the one beside was undone leaves that one to be dropped, as the step committed
// does as its end is told, also once it was undone in turn, and so does a change that an entity observer
// of the undo made as the step was taken back, of its own or in a transaction it committed: the redo
// finds nothing to replay and does nothing, as it does asked as an aborted step's end is told, or once a
// client took the step back.
TEST_F(CommandStepsTest, AMidCommandRedoMovesOnlyWhereItFindsAStepToRedo)
{
    enum class Where {
        WithinTheStep,
        WithinACommittedStepAsItsEndIsTold,
        AsACommittedStepsEndIsTold,
        AsAnAbortedStepsEndIsTold,
        OnceAClientTookItBack,
        OnceAStepWasCommittedSince,
        OnceTheStepCommittedSinceWasUndoneToo,
        OnceAnObserverOfItsUndoChangedTheDesign,
        OnceAnObserverOfItsUndoCommittedATransaction,
        AsTheEndOfThePendingStepItTakesBackIsTold
    };
    const std::vector<std::string> nothing;
    const std::vector<std::string> committed{"onPreStepEnd", "onStepEnd 0"};
    const std::vector<std::string> takenBackForNothing{"onPreStepAbort lclzRedoStep", "onStepEnd 4", "onStepBegin"};
    const std::vector<std::string> aborted{"onPreStepAbort ", "onStepEnd 4"};
    const struct {
        const char* story;
        Where where;
        const std::vector<std::string>* told;
        int restores;
        int depth;
        double width;
    } cases[] = {
        {"within the step", Where::WithinTheStep, &nothing, 1, 2, 2.0},
        {"within a committed step, as its end is told", Where::WithinACommittedStepAsItsEndIsTold, &committed, 1, 1,
         2.0},
        // The step committed leaves the one undone beside it to be dropped: there is nothing to replay.
        {"as a committed step's end is told", Where::AsACommittedStepsEndIsTold, &committed, 0, 1, 5.0},
        {"as an aborted step's end is told", Where::AsAnAbortedStepsEndIsTold, &aborted, 0, 1, 0.0},
        {"once a client took the step back", Where::OnceAClientTookItBack, &nothing, 0, 1, 0.0},
        // The step committed since the undo leaves the undone one to be dropped: the manager would
        // replay nothing, and the pending work stays.
        {"once a step was committed since its undo", Where::OnceAStepWasCommittedSince, &nothing, 0, 2, 7.0},
        // So it stays once that step was undone too, and where an entity observer of the undo changed
        // the design as the step was taken back, by a change of its own or a transaction it committed.
        {"once the step committed since its undo was undone too", Where::OnceTheStepCommittedSinceWasUndoneToo,
         &nothing, 0, 2, 9.0},
        {"once an observer of its undo changed the design", Where::OnceAnObserverOfItsUndoChangedTheDesign, &nothing, 0,
         2, 5.0},
        {"once an observer of its undo committed a transaction", Where::OnceAnObserverOfItsUndoCommittedATransaction,
         &nothing, 0, 2, 5.0},
        // A listener of the end of the pending step that the redo takes back changes the design beside
        // the step to redo: the manager replays it no more, and no redo is announced or restored.
        {"as the end of the pending step it takes back is told, a listener changes the design",
         Where::AsTheEndOfThePendingStepItTakesBackIsTold, &takenBackForNothing, 0, 2, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] = stageACase(Opens::AStep);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.midCmdStepCommitBehavior(0);
        sketch->setValue("width", 2.0);
        RestoreHearingCacher cacher;
        if (c.where == Where::WithinTheStep || c.where == Where::WithinACommittedStepAsItsEndIsTold) {
            ASSERT_NE(command.beginTransaction(true), nullptr);
            sketch->setValue("width", 4.0);
            ASSERT_TRUE(command.commitTransaction(false, false));
            command.transaction()->addStepCache(Kr::ITransactionStepCacher::eStepEnd,
                                                std::make_shared<Kr::TransactionStepUserCache>(&cacher));
            ASSERT_TRUE(transactions->undo()) << "the client's undo of the inner step";
        } else if (c.where != Where::AsAnAbortedStepsEndIsTold && c.where != Where::OnceAClientTookItBack) {
            command.beginStep(false, false);
            sketch->setValue("width", 3.0);
            command.beginStep(false, false);
            EveryChangeObserver observer;
            observer.heard = [&c, sketch, transactions](Kr::DataChange::ETransact transact) {
                if (!(transact & Kr::DataChange::eUndo) || sketch->value("height") != Kr::EntityValue{})
                    return;
                const bool commits = c.where == Where::OnceAnObserverOfItsUndoCommittedATransaction;
                if (commits)
                    transactions->start(L"Client", "Client");
                sketch->setValue("height", 1.0);
                if (commits) {
                    EXPECT_TRUE(transactions->commit());
                }
            };
            if (c.where == Where::OnceAnObserverOfItsUndoChangedTheDesign
                || c.where == Where::OnceAnObserverOfItsUndoCommittedATransaction)
                sketch->subscribe(&observer);
            command.undoStep(); // a step to redo beside the fresh one
            sketch->unsubscribe(&observer);
            sketch->setValue("width", 5.0);
            if (c.where == Where::OnceAStepWasCommittedSince
                || c.where == Where::OnceTheStepCommittedSinceWasUndoneToo) {
                command.beginStep(false, false);
                sketch->setValue("width", 7.0);
            }
            if (c.where == Where::OnceTheStepCommittedSinceWasUndoneToo) {
                command.undoStep();
                ASSERT_EQ(widthIn(sketch), 2.0) << "the step committed since, undone";
                sketch->setValue("width", 9.0);
            }
            if (c.where == Where::AsTheEndOfThePendingStepItTakesBackIsTold) {
                EXPECT_TRUE(command.canRedoStep());
            } else if (c.where != Where::AsACommittedStepsEndIsTold) {
                EXPECT_FALSE(command.canRedoStep());
            }
        }
        journal().clear();

        const auto redo = [&command] { command.redoStep(); };
        switch (c.where) {
        case Where::WithinTheStep:
        case Where::OnceAStepWasCommittedSince:
        case Where::OnceTheStepCommittedSinceWasUndoneToo:
        case Where::OnceAnObserverOfItsUndoChangedTheDesign:
        case Where::OnceAnObserverOfItsUndoCommittedATransaction: redo(); break;
        case Where::WithinACommittedStepAsItsEndIsTold:
        case Where::AsACommittedStepsEndIsTold:
            command.whileItsStepEndIsTold = redo;
            command.commitTransaction(false, false);
            break;
        case Where::AsAnAbortedStepsEndIsTold:
            command.whileItsStepEndIsTold = redo;
            command.abortTransaction();
            break;
        case Where::AsTheEndOfThePendingStepItTakesBackIsTold:
            command.whileItsStepEndIsTold = [sketch] { sketch->setValue("height", 1.0); };
            redo();
            EXPECT_EQ(sketch->value("height"), Kr::EntityValue{1.0}) << "the listener's change";
            break;
        case Where::OnceAClientTookItBack:
            transactions->abort();
            redo();
            break;
        }

        EXPECT_EQ(journalOf("Steps."), *c.told);
        EXPECT_EQ(cacher.restores, c.restores);
        EXPECT_EQ(openDepth(transactions), c.depth);
        EXPECT_EQ(widthIn(sketch), c.width);
        run(L"CommitCommand");
        EXPECT_EQ(widthIn(sketch), c.width);
        expectNothingLeftOpen(transactions);
    }
}

// A mid-command undo whose pending step a listener of that step's end answers by recording work straight
// into the level, a change of its own or a transaction it commits there, replays nothing and announces
// no undo, opening the fresh step as it would: the step beside is no longer the level's newest work,
// and taken back from beneath that work it would leave a history whose redo does not give back what
// the command left. The listener's work stays, and the document's undo and redo of the command give
// the design back as it was and as the command left it. A listener that only reads replays the step.
// One that takes the command's levels back leaves nothing of the command's beside to undo: the edit
// from before the command stays, and a lone step opens, as after any abort of the levels. A change
// recorded straight into the level after the step to undo, by a listener of that step's end as it
// commits or by the refused undo's, turns the undo of that step off: none is offered, and one asked
// does nothing, the pending step left as it is, rather than take the step back from beneath it. One
// that undoes the step to undo itself leaves nothing more to replay. With nothing beside to undo, the
// pending work's taking back is the undo, told as one, and a transaction that the listener committed
// into the level is not undone for it.
TEST_F(CommandStepsTest, AMidCommandUndoWhosePendingStepsEndAListenerAnswersWithWorkInTheLevelReplaysNothing)
{
    enum class Listener {
        OnlyReads,
        Changes,
        CommitsATransaction,
        TakesTheLevelsBack,
        ChangesAsTheStepCommits,
        ChangesAndDropsTheRedo,
        UndoesTheStep,
        UndoesTheOnlyStep,
        UndoesTheStepThenChangesAndDropsIt,
        CommitsATransactionWithNothingBeside
    };
    const std::vector<std::string> undone{"onPreStepAbort lclzUndoStep", "onStepEnd 4", "onStepUndo", "onStepBegin"};
    const std::vector<std::string> takenBackForNothing{"onPreStepAbort lclzUndoStep", "onStepEnd 4", "onStepBegin"};
    const std::vector<std::string> nothing;
    const std::vector<std::string> levelsTakenBack{"onPreStepAbort lclzUndoStep", "onStepEnd 4",
                                                   "onPreCommandEnd abort", "onStepBegin"};
    const struct {
        const char* story;
        Listener listener;
        /// The value the listener gives 8.
        const char* value;
        const std::vector<std::string>* told;
        double width;
        /// The command level and the fresh step, or the lone step.
        int depth = 2;
        /// Whether an undo is offered once it was asked; unread where the step beside is a client's.
        std::optional<bool> undoOffered = false;
        /// An undo asked again once the first, with the fresh step's width set to 6.
        bool undoneAgain = false;
    } cases[] = {
        {"a listener that only reads", Listener::OnlyReads, "width", &undone, 2.0, 2, true},
        {"a change of what the step to undo changed", Listener::Changes, "width", &takenBackForNothing, 8.0},
        // Where the work of the step to undo stands beneath may not show in a value: the undo takes none
        // of it back from beneath what the listener did.
        {"a change of another value", Listener::Changes, "height", &takenBackForNothing, 3.0},
        {"a transaction committed into the level", Listener::CommitsATransaction, "width", &takenBackForNothing, 8.0, 2,
         std::nullopt},
        {"the command's levels taken back", Listener::TakesTheLevelsBack, "width", &levelsTakenBack, 1.0, 1},
        {"a change of what the step to undo changed, then the undo asked again", Listener::Changes, "width",
         &takenBackForNothing, 6.0, 2, false, true},
        {"a change as the step to undo commits", Listener::ChangesAsTheStepCommits, "width", &nothing, 5.0},
        // Dropping the step undone before leaves the level with as many entries as it held.
        {"a change, with the step undone before dropped", Listener::ChangesAndDropsTheRedo, "width",
         &takenBackForNothing, 8.0},
        // The step it took back is the one asked for: the one before it stays.
        {"the step to undo undone by the listener", Listener::UndoesTheStep, "width", &takenBackForNothing, 2.0, 2,
         true},
        // So too where it was the level's only step: nothing of the command's is left to undo.
        {"the level's only step undone by the listener", Listener::UndoesTheOnlyStep, "width", &takenBackForNothing,
         1.0},
        // Or dropped once it undid it and changed the design: the step is gone from the level.
        {"the step to undo undone by the listener, then a change that drops it",
         Listener::UndoesTheStepThenChangesAndDropsIt, "width", &takenBackForNothing, 8.0},
        // The level's only step was undone before.
        {"a transaction committed into the level, with nothing beside to undo",
         Listener::CommitsATransactionWithNothingBeside, "width", &undone, 8.0, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] = stageAnEarlierEdit(false);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.midCmdStepCommitBehavior(0);
        const bool oneStep =
            c.listener == Listener::UndoesTheOnlyStep || c.listener == Listener::CommitsATransactionWithNothingBeside;
        if (!oneStep) {
            sketch->setValue("width", 2.0);
            command.beginStep(false, false);
        }
        sketch->setValue("width", 3.0);
        if (c.listener == Listener::ChangesAsTheStepCommits)
            command.whileItsStepEndIsTold = [sketch = sketch] { sketch->setValue("width", 8.0); };
        command.beginStep(false, false); // the step to undo
        ASSERT_FALSE(command.whileItsStepEndIsTold) << "the listener of the step's end ran";
        if (c.listener == Listener::ChangesAndDropsTheRedo) {
            sketch->setValue("width", 4.0);
            command.beginStep(false, false);
            command.undoStep();
        }
        if (c.listener == Listener::CommitsATransactionWithNothingBeside)
            command.undoStep();
        sketch->setValue("width", 5.0);
        journal().clear();
        if (c.listener != Listener::ChangesAsTheStepCommits)
            command.whileItsStepEndIsTold = [&c, &command, sketch = sketch, transactions = transactions] {
                if (c.listener == Listener::OnlyReads) {
                    EXPECT_EQ(widthIn(sketch), 3.0) << "the pending step taken back";
                    return;
                }
                if (c.listener == Listener::TakesTheLevelsBack) {
                    command.abortCommandTransaction();
                    return;
                }
                if (c.listener == Listener::UndoesTheStep || c.listener == Listener::UndoesTheOnlyStep) {
                    EXPECT_TRUE(transactions->undo());
                    return;
                }
                if (c.listener == Listener::UndoesTheStepThenChangesAndDropsIt) {
                    EXPECT_TRUE(transactions->undo());
                }
                const bool commits = c.listener == Listener::CommitsATransaction
                                  || c.listener == Listener::CommitsATransactionWithNothingBeside;
                if (commits)
                    transactions->start(L"Client", "Client");
                sketch->setValue(c.value, 8.0);
                if (commits) {
                    EXPECT_TRUE(transactions->commit());
                }
                if (c.listener == Listener::ChangesAndDropsTheRedo
                    || c.listener == Listener::UndoesTheStepThenChangesAndDropsIt)
                    transactions->trimRedo();
            };

        command.undoStep();
        if (c.undoneAgain) {
            sketch->setValue("width", 6.0);
            command.undoStep();
        }
        if (c.undoOffered) {
            EXPECT_EQ(command.canUndoStep(), *c.undoOffered);
        }
        EXPECT_EQ(journalOf("Steps."), *c.told);
        EXPECT_EQ(widthIn(sketch), c.width);
        EXPECT_EQ(openDepth(transactions), c.depth);
        run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(sketch), c.width);
        expectNothingLeftOpen(transactions);
        if (c.listener == Listener::TakesTheLevelsBack || c.listener == Listener::UndoesTheOnlyStep) {
            EXPECT_EQ(document->snapshot(), before) << "the design from before the command";
            continue;
        }
        const Kr::DesignSnapshot left = document->snapshot();
        ASSERT_TRUE(transactions->undo());
        EXPECT_EQ(document->snapshot(), before) << "the command's undo";
        ASSERT_TRUE(transactions->redo());
        EXPECT_EQ(document->snapshot(), left) << "its redo, as the command left the design";
        ASSERT_TRUE(transactions->undo());
    }
}

// A mid-command undo with nothing beside to undo whose pending step's end a listener answers by closing
// the command's document ends the command there: the pending work went with the document, and no undo
// is told after the command's end, nor a fresh step begun.
TEST_F(CommandStepsTest, AMidCommandUndoWithNothingBesideWhosePendingStepsEndAListenerClosesTheDocumentEndsTheCommand)
{
    const auto [sketch, before, made, transactions] = stageAnEarlierEdit(false);
    ASSERT_NE(made, nullptr);
    StepCommand& command = *made;
    const Kv::Lifetime* life = &command;
    Kr::Document* closing = document;
    sketch->setValue("width", 2.0);
    command.beginStep(false, false);
    command.undoStep(); // the level's only step undone before
    ASSERT_EQ(widthIn(sketch), 1.0) << "the earlier edit";
    sketch->setValue("width", 3.0);
    ASSERT_FALSE(command.canUndoStep()) << "nothing beside";
    journal().clear();
    command.whileItsStepEndIsTold = [closing] { EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(closing)); };

    command.undoStep();

    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
    expectEndedWithItsDocument(life);
    EXPECT_EQ(startingWith(journalOf("Steps."), "onStepUndo"), 0);
}

// A hook of a level's closing that starts another command, which opens its own levels above ours:
// that command's levels are its own, and the closing neither commits nor aborts them; our level is
// left as it stood, not told cancelled, and the command's cancel takes it back once the other
// command is done.
TEST_F(CommandStepsTest, AHookOfALevelsClosingThatStartsAnotherCommandLeavesThatCommandsLevelsAlone)
{
    ProbeCommand* const* nested = defineProbe(L"Nested", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    const struct {
        const char* story;
        Hook hook;
    } cases[] = {
        {"a step's apply", Hook::StepApply},
        {"a step's end", Hook::StepEnd},
        {"the lone level's commit, on a beginStep", Hook::LevelCommit},
        {"the lone level's abort", Hook::LevelAbort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        const bool lone = c.hook == Hook::LevelCommit || c.hook == Hook::LevelAbort;
        if (lone)
            command.commitTransaction(false, false); // the lone command level holds the step
        bool ran = false;
        closeWith(command, c.hook, [this, &ran] {
            ran = true;
            run(L"Nested");
        });

        ASSERT_TRUE(ran);
        ASSERT_EQ(manager->activeCommand(), *nested);
        const Kr::Transaction* current = transactions->currentTransaction();
        ASSERT_NE(current->parent(), nullptr);
        EXPECT_EQ(current->cmdKey(), "Nested") << "the nested command's step is the current transaction";
        EXPECT_EQ(current->parent()->cmdKey(), "Nested") << "above the nested command's level";
        EXPECT_EQ(openDepth(transactions), lone ? 3 : 4) << "this command's levels, and the nested command's two";
        EXPECT_THAT(journalOf("Steps."), testing::Not(testing::Contains("onStepEnd 1")))
            << "a step with changes, still open, is not told it was cancelled";
        run(L"CommitCommand");
        ASSERT_EQ(manager->activeCommand(), &command);
        EXPECT_EQ(openDepth(transactions), lone ? 1 : 2) << "this command's levels, as they stood";
        EXPECT_EQ(widthIn(sketch), 2.0);
        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(document->snapshot(), before) << "cancelled: nothing kept";
        while (transactions->canUndo())
            transactions->undo();
    }
}

// Requests that a hook of a level's closing runs in a step of their own: that step is taken in by
// the level, or taken back with it, as the level closes. It is the closing's work, not a step of
// the command: it is told neither its begin nor its end, and only the steps of the command are.
TEST_F(CommandStepsTest, ARequestsStepOpenedByALevelsClosingIsToldNeitherItsBeginNorItsEnd)
{
    const struct {
        const char* story;
        Hook hook;
        /// The begins and ends of the command's own steps that the road tells: the step that
        /// closes, or the step that a beginStep opens.
        std::ptrdiff_t begins;
        std::ptrdiff_t ends;
    } cases[] = {
        {"a step's apply", Hook::StepApply, 0, 1},
        {"a step's end", Hook::StepEnd, 0, 1},
        {"the lone level's commit, on a beginStep", Hook::LevelCommit, 1, 0},
        {"the lone level's abort", Hook::LevelAbort, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        Kr::Asset* asset = document->assets().front().get();
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        const bool lone = c.hook == Hook::LevelCommit || c.hook == Hook::LevelAbort;
        if (lone)
            command.commitTransaction(false, false); // the lone command level holds the step
        bool ran = false;
        closeWith(command, c.hook, [&command, asset, &ran] {
            ran = true;
            executeOn(command, asset, Kv::eNewInnerStep);
        });

        ASSERT_TRUE(ran);
        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_EQ(startingWith(lines, "onStepBegin"), c.begins);
        EXPECT_EQ(startingWith(lines, "onStepEnd"), c.ends);
        run(L"CancelCommand");
        expectNothingLeftOpen(transactions);
        if (c.hook != Hook::LevelCommit) {
            EXPECT_EQ(document->snapshot(), before) << "cancelled with the level that took the requests' step in";
        }
    }
}

// Requests heard as a level is taken back (an entity observer of its abort, or of its own commit
// that failed): whether they join the command's step, open a step of their own or restart it, their
// change must not stay in the design as the level goes, held by no transaction. The level is
// restarted for them, and cancelling the command takes their change back with the rest.
TEST_F(CommandStepsTest, RequestsHeardAsALevelIsTakenBackAreTakenBackByTheCancel)
{
    enum class Road { FailedCommitOfTheLoneLevel, AbortOfTheLoneLevel, AbortOfAStep };
    const struct {
        const char* story;
        Road road;
    } roads[] = {
        {"the lone level's commit fails", Road::FailedCommitOfTheLoneLevel},
        {"the lone level is aborted", Road::AbortOfTheLoneLevel},
        {"a step is aborted", Road::AbortOfAStep},
    };
    const struct {
        const char* story;
        Kv::ExecutionOptions option;
    } options[] = {
        {"joining the step", Kv::eJoinTransaction},
        {"in a step of their own", Kv::eNewInnerStep},
        {"restarting the step", Kv::eRestartTransaction},
    };
    for (const auto& road : roads)
        for (const auto& option : options) {
            SCOPED_TRACE(std::string(road.story) + ", requests " + option.story);
            Kr::Entity* other = document->assets().front()->createEntity(sketchType()).get();
            ASSERT_NE(other, nullptr);
            const auto [sketch, before, made, transactions] = stageACase();
            ASSERT_NE(sketch, nullptr);
            ASSERT_NE(made, nullptr);
            StepCommand& command = *made;
            command.beginStep(false, false);
            sketch->setValue("width", 2.0);
            if (road.road != Road::AbortOfAStep)
                command.commitTransaction(false, false); // the lone command level holds the step
            AbortingObserver observer;
            bool ran = false;
            observer.onAbort = [&command, other, &ran, option = option.option] {
                ran = true;
                runWidthRequest(command, other, 5.0, option);
            };
            sketch->subscribe(&observer);
            switch (road.road) {
            case Road::FailedCommitOfTheLoneLevel:
                Kr::FaultInjection::failNth(1);
                command.beginStep(false, false);
                Kr::FaultInjection::disarm();
                break;
            case Road::AbortOfTheLoneLevel:
            case Road::AbortOfAStep: command.abortTransaction(); break;
            }
            sketch->unsubscribe(&observer);
            ASSERT_TRUE(ran);

            while (manager->activeCommand())
                run(L"CancelCommand");
            expectNothingLeftOpen(transactions);
            EXPECT_EQ(widthIn(other), 0.0) << "the requests' change went with what held it";
            EXPECT_EQ(document->snapshot(), before);
        }
}

// A step's apply that aborts the step and opens a fresh one in its place (`abortStep`) took the
// step over, as a listener of its end that does so would: the commit under way stops, and the
// fresh step stays open as the command's current step, neither applied, committed nor told its end.
TEST_F(CommandStepsTest, AStepsApplyThatAbortsTheStepLeavesTheFreshStepOpen)
{
    for (const bool viaBeginStep : {false, true}) {
        SCOPED_TRACE(viaBeginStep ? "closed by beginStep" : "closed by commitTransaction");
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        command.whileItsStepApplies = [&command] { command.abortStep(); };
        journal().clear();

        if (viaBeginStep)
            command.beginStep(false, false);
        else
            EXPECT_FALSE(command.commitTransaction(false, false));

        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_THAT(lines, testing::Contains("onStepEnd 4")) << "the step was aborted";
        EXPECT_EQ(startingWith(lines, "onStepEnd"), 1) << "and no other step ended";
        EXPECT_EQ(startingWith(lines, "onPreStepEnd"), 0) << "the fresh step was not closed";
        EXPECT_EQ(startingWith(lines, "onStepBegin"), 1) << "only the fresh step began";
        EXPECT_EQ(openDepth(transactions), 2) << "the command level and the fresh step";
        EXPECT_EQ(command.transactionSerial(), transactions->currentTransaction()->serial());
        EXPECT_EQ(widthIn(sketch), 0.0);
        run(L"CancelCommand");
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(document->snapshot(), before);
    }
}

// Requests of a command whose levels another command, started above it, covers with its own: the
// current transaction is that command's, and none of the options may close, restart or open
// anything inside it. The run changes nothing and says it was interrupted, and the other command's
// step stays whole and its own.
TEST_F(CommandStepsTest, RequestsOfACommandThatAnotherCommandCoversChangeNothing)
{
    ProbeCommand* const* nested = defineProbe(L"Nested", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    const struct {
        const char* story;
        Kv::ExecutionOptions option;
    } options[] = {
        {"joining the step", Kv::eJoinTransaction},
        {"in a step of their own", Kv::eNewInnerStep},
        {"restarting the step", Kv::eRestartTransaction},
    };
    for (const auto& option : options) {
        SCOPED_TRACE(option.story);
        Kr::Entity* other = document->assets().front()->createEntity(sketchType()).get();
        ASSERT_NE(other, nullptr);
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        run(L"Nested");
        ASSERT_EQ(manager->activeCommand(), *nested);
        const std::uint64_t nestedStep = transactions->currentTransaction()->serial();
        ASSERT_EQ((*nested)->transactionSerial(), nestedStep);
        const int depth = openDepth(transactions);

        auto request = widening(other, 5.0);
        std::vector<Kr::Request*> requests{request.get()};
        Kr::Status status;
        command.executeRequests(requests, true, option.option, status);

        EXPECT_TRUE(status.isError()) << "interrupted";
        EXPECT_TRUE(command.lastExecutionStatus().isError());
        EXPECT_EQ(widthIn(other), 0.0) << "nothing ran";
        EXPECT_EQ(openDepth(transactions), depth);
        EXPECT_EQ(transactions->currentTransaction()->serial(), nestedStep) << "the other command's step stays";
        EXPECT_EQ((*nested)->transactionSerial(), nestedStep);
        EXPECT_EQ(widthIn(sketch), 2.0) << "our step stays";
        run(L"CommitCommand");
        ASSERT_EQ(manager->activeCommand(), &command);
        EXPECT_EQ(openDepth(transactions), 2) << "our levels, as they stood";
        EXPECT_EQ(command.transactionSerial(), transactions->currentTransaction()->serial());
        run(L"CancelCommand");
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(document->snapshot(), before);
        while (transactions->canUndo())
            transactions->undo();
    }
}

// A requests' step that a hook of the lone level's commit opens is the closing's work, whatever the
// hook then does with it: committed or taken back by the hook itself, or restarted first, it is
// told neither its begin nor its end, nor that its end or abort comes. Only the step that the commit
// then opens is told its begin.
TEST_F(CommandStepsTest, ARequestsStepThatTheHookOfAClosingClosesItselfIsNotToldItsEnd)
{
    enum class Then { Commits, Aborts, RestartsAndAborts, RestartsAndCommits };
    const struct {
        const char* story;
        Then then;
    } cases[] = {
        {"committed by the hook", Then::Commits},
        {"taken back by the hook", Then::Aborts},
        {"restarted, then taken back by the hook", Then::RestartsAndAborts},
        {"restarted, then committed by the hook", Then::RestartsAndCommits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Kr::Entity* other = document->assets().front()->createEntity(sketchType()).get();
        ASSERT_NE(other, nullptr);
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        command.commitTransaction(false, false); // the lone command level holds the step
        bool ran = false;
        command.whileItsLevelCommits = [&command, &ran, other = other, then = c.then] {
            ran = true;
            runWidthRequest(command, other, 3.0, Kv::eNewInnerStep);
            if (then == Then::RestartsAndAborts || then == Then::RestartsAndCommits)
                runWidthRequest(command, other, 4.0, Kv::eRestartTransaction);
            if (then == Then::Commits || then == Then::RestartsAndCommits)
                command.commitTransaction(false, false);
            else
                command.abortTransaction();
        };
        journal().clear();
        command.beginStep(false, false);

        ASSERT_TRUE(ran);
        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_EQ(startingWith(lines, "onStepBegin"), 1) << "the step that the commit opens";
        EXPECT_EQ(startingWith(lines, "onPreStepEnd"), 0);
        EXPECT_EQ(startingWith(lines, "onPreStepAbort"), 0);
        EXPECT_EQ(startingWith(lines, "onStepEnd"), 0);
        EXPECT_EQ(openDepth(transactions), 1) << "the fresh step, standing alone";
        run(L"CancelCommand");
        expectNothingLeftOpen(transactions);
        while (transactions->canUndo())
            transactions->undo();
    }
}

// A commit-and-restart whose step's or command level's closing has a hook start another command:
// that command took the level over, and the restart stops there, closing none of that command's
// levels and opening none of ours inside them.
TEST_F(CommandStepsTest, ACommitAndRestartWhoseHookStartsAnotherCommandLeavesThatCommandsLevelsAlone)
{
    ProbeCommand* const* nested = defineProbe(L"Nested", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    const struct {
        const char* story;
        Hook hook;
        /// Our levels left open once the other command started.
        int ours;
    } cases[] = {
        {"the step's apply", Hook::StepApply, 2},
        {"the step's end", Hook::StepEnd, 2},
        {"the command level's commit", Hook::LevelCommit, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        bool ran = false;
        const auto startNested = [this, &ran] {
            ran = true;
            run(L"Nested");
        };
        giveTo(command, c.hook, startNested);

        command.commitCommandAndRestart();

        ASSERT_TRUE(ran);
        ASSERT_EQ(manager->activeCommand(), *nested);
        const Kr::Transaction* current = transactions->currentTransaction();
        ASSERT_NE(current->parent(), nullptr);
        EXPECT_EQ(current->cmdKey(), "Nested") << "the nested command's step is the current transaction";
        EXPECT_EQ(current->parent()->cmdKey(), "Nested") << "above the nested command's level";
        EXPECT_EQ((*nested)->transactionSerial(), current->serial());
        EXPECT_EQ(openDepth(transactions), c.ours + 2);
        run(L"CommitCommand");
        ASSERT_EQ(manager->activeCommand(), &command);
        EXPECT_EQ(openDepth(transactions), c.ours) << "this command's levels, as they stood";
        EXPECT_EQ(command.transactionSerial(), transactions->currentTransaction()->serial());
        EXPECT_EQ(widthIn(sketch), 2.0);
        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(document->snapshot(), before) << "cancelled: nothing kept";
        while (transactions->canUndo())
            transactions->undo();
    }
}

// A step whose transaction a client commits, outside the step's own closing or as its end is told,
// where the command then commits it, takes it back, completes or cancels: the step is dropped and told
// its end once, as what it came to: completed, with its caches, where its work stands in the command's
// level, and aborted where the cancel takes that level back with it.
TEST_F(CommandStepsTest, AStepThatAClientCommitsOutsideItsClosingIsToldWhatItCameToOnce)
{
    enum class Then { Commits, AbortsTheStep, Completes, Cancels, CommitsAsItsEndIsTold };
    const struct {
        const char* story;
        Then then;
        const char* stepEnd;
        int cachesTold;
        double width;
    } cases[] = {
        {"commits it", Then::Commits, "onStepEnd 0", 1, 2.0},
        {"takes it back, which the client's commit leaves standing", Then::AbortsTheStep, "onStepEnd 0", 1, 2.0},
        {"completes the command", Then::Completes, "onStepEnd 0", 1, 2.0},
        {"cancels the command", Then::Cancels, "onStepEnd 4", 0, 0.0},
        {"commits it as its end is told", Then::CommitsAsItsEndIsTold, "onStepEnd 0", 1, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Stage stage = stageACase(Opens::AStep);
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        stage.sketch->setValue("width", 2.0);
        journal().clear();
        int cachesTold = -1;
        const auto readCaches = [&cachesTold, &command] { cachesTold = command.postStepEndsTold; };
        command.whileItsLevelCommits = readCaches;
        command.whileItsLevelAborts = readCaches;
        if (c.then == Then::CommitsAsItsEndIsTold) {
            command.whileItsStepEnds = [&] { EXPECT_TRUE(stage.transactions->commit()) << "the client's commit"; };
        } else {
            ASSERT_TRUE(stage.transactions->commit()) << "the client's commit";
        }
        switch (c.then) {
        case Then::Commits: EXPECT_FALSE(command.commitTransaction(false, false)) << "nothing left to commit"; break;
        case Then::AbortsTheStep: command.abortTransaction(); break;
        case Then::Completes: run(L"CommitCommand"); break;
        case Then::Cancels: run(L"CancelCommand"); break;
        case Then::CommitsAsItsEndIsTold: EXPECT_FALSE(command.commitTransaction(false, false)); break;
        }
        if (manager->activeCommand() == &command)
            run(L"CommitCommand");

        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_EQ(startingWith(lines, "onStepEnd"), 1) << "the step's end is told once";
        EXPECT_THAT(lines, testing::Contains(c.stepEnd));
        EXPECT_EQ(cachesTold, c.cachesTold) << "its caches";
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), c.width);
        expectNothingLeftOpen(stage.transactions);
    }
}

// As above, where a listener of the end of the step so dropped begins another step in its place, as the
// command takes the step back and opens a fresh one, or takes back its two levels: the listener took
// the abort over, and its step is the current one, the only one opened, the command level under it.
TEST_F(CommandStepsTest, AListenerOfTheEndOfAStepThatAClientCommittedThatBeginsAStepTakesItsAbortOver)
{
    const std::pair<const char*, std::function<void(StepCommand&)>> roads[] = {
        {"abort of the step", [](StepCommand& command) { command.abortStep(); }},
        {"abort of the command's levels", [](StepCommand& command) { command.abortCommandTransaction(); }},
    };
    for (const auto& [story, road] : roads) {
        SCOPED_TRACE(story);
        Stage stage = stageACase(Opens::AStep);
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        stage.sketch->setValue("width", 2.0);
        ASSERT_TRUE(stage.transactions->commit()) << "the client's commit";
        journal().clear();
        Kr::Transaction* begun = nullptr;
        command.whileItsStepEndIsTold = [&command, &begun] { begun = command.beginTransaction(true); };
        road(command);

        ASSERT_NE(begun, nullptr) << "the listener's step";
        EXPECT_EQ(command.transaction(), begun);
        EXPECT_EQ(openDepth(stage.transactions), 2) << "the command level and the listener's step";
        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_EQ(startingWith(lines, "onStepBegin"), 1);
        EXPECT_EQ(manager->activeCommand(), &command);
        run(L"CommitCommand");
        EXPECT_EQ(widthIn(stage.sketch), 2.0) << "the client's commit stands";
        expectNothingLeftOpen(stage.transactions);
    }
}

// A listener of a step's end, as its commit or its abort tells it, that commits or takes back the step
// again: the step that closed is dropped, and its end is not told a second time.
TEST_F(CommandStepsTest, AListenerOfAStepsEndThatClosesItAgainLeavesItToldOnce)
{
    const struct {
        const char* story;
        bool committed;
        bool commitsAgain;
        const char* stepEnd;
    } cases[] = {
        {"committed, committed again", true, true, "onStepEnd 0"},
        {"committed, taken back", true, false, "onStepEnd 0"},
        {"taken back, committed", false, true, "onStepEnd 4"},
        {"taken back, taken back again", false, false, "onStepEnd 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Stage stage = stageACase(Opens::AStep);
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        stage.sketch->setValue("width", 2.0);
        journal().clear();
        command.whileItsStepEndIsTold = [&command, again = c.commitsAgain] {
            if (again)
                command.commitTransaction(false, false);
            else
                command.abortTransaction();
        };
        if (c.committed)
            EXPECT_TRUE(command.commitTransaction(false, false));
        else
            command.abortTransaction();
        EXPECT_FALSE(command.whileItsStepEndIsTold) << "the listener was told";
        run(L"CommitCommand");

        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_EQ(startingWith(lines, "onStepEnd"), 1) << "the step's end is told once";
        EXPECT_THAT(lines, testing::Contains(c.stepEnd));
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), c.committed ? 2.0 : 0.0);
        expectNothingLeftOpen(stage.transactions);
    }
}

// A step whose transaction a client took back is gone: the command's own transaction, its mid-command
// undo and redo, asked or asked about, and requests it runs read nothing of it. Nothing is replayed,
// the requests run in a fresh step, and the command completes with them.
TEST_F(CommandStepsTest, AStepThatAClientTookBackIsReadByNothingOfTheCommands)
{
    const struct {
        const char* story;
        std::function<void(StepCommand&, Kr::Entity*)> road;
        double width;
    } cases[] = {
        {"its current transaction",
         [](StepCommand& command, Kr::Entity*) { EXPECT_EQ(command.transaction(), nullptr); }, 0.0},
        {"requests run",
         [](StepCommand& command, Kr::Entity* sketch) {
             runWidthRequest(command, sketch, 3.0, Kv::eJoinTransaction);
             EXPECT_NE(command.transaction(), nullptr) << "a fresh step";
         },
         3.0},
        {"whether it can undo", [](StepCommand& command, Kr::Entity*) { EXPECT_FALSE(command.canUndoStep()); }, 0.0},
        {"whether it can redo", [](StepCommand& command, Kr::Entity*) { EXPECT_FALSE(command.canRedoStep()); }, 0.0},
        {"the undo context",
         [](StepCommand& command, Kr::Entity*) {
             EXPECT_EQ(command.getPossibleMidCommandUndoContext(), Kv::CommandBase::eNothingToUndoRedo);
         },
         0.0},
        {"the redo context",
         [](StepCommand& command, Kr::Entity*) {
             EXPECT_EQ(command.getPossibleMidCommandRedoContext(), Kv::CommandBase::eNothingToUndoRedo);
         },
         0.0},
        {"an undo", [](StepCommand& command, Kr::Entity*) { command.undoStep(); }, 0.0},
        {"a redo", [](StepCommand& command, Kr::Entity*) { command.redoStep(); }, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Stage stage = stageACase(Opens::AStep);
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        stage.sketch->setValue("width", 2.0);
        stage.transactions->abort(false);
        c.road(command, stage.sketch);
        run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), c.width);
        expectNothingLeftOpen(stage.transactions);
    }
}

/// Notes in the journal of each command the fresh step that its step's abort announces, while it stands.
class FreshStepsNoted final : public Kv::CommandEventSite {
public:
    FreshStepsNoted() { Kv::CommandEventSource::get().subscribe(this, true); }
    ~FreshStepsNoted() override { Kv::CommandEventSource::get().unsubscribe(this); }
    FreshStepsNoted(const FreshStepsNoted&) = delete;
    FreshStepsNoted& operator=(const FreshStepsNoted&) = delete;

    void postBeginTxnOnAbortStep(Kv::PostBeginTxnOnAbortStepEvent* event) override
    {
        note(event->command(), "postBeginTxnOnAbortStep");
    }
};

// A step's abort, a restart of the step, the transaction's abort or that of the command's levels, asked
// by a listener of the closing of a transaction inside the command's step (its end, as it commits, or
// its abort's hook), acts on that transaction, also where the listener ran requests there first, in a
// step of their own, which is that closing's work, told nothing, and goes back with the transaction. As
// the transaction commits, the step's abort takes it back, tells its end and opens a fresh step,
// announced, the restart replaces it, and an abort takes it back, with the step beneath for the
// command's levels; the commit commits nothing. As it is aborted, the abort under way takes it back,
// once, and the restart replaces it in its place.
TEST_F(CommandStepsTest, AStepsAbortOrRestartAskedAsATransactionClosesActsOnItAlsoAfterARequestThere)
{
    enum class Closes { ByItsCommit, ByItsAbort };
    enum class Asks { AbortStep, Restart, Abort, AbortTheCommandsLevels };
    const std::vector<std::string> abortedAsItCommits{"onPreStepEnd", "onPreStepAbort lclzAbortStep", "onStepEnd 4",
                                                      "onStepBegin", "postBeginTxnOnAbortStep"};
    const std::vector<std::string> restartedAsItCommits{"onPreStepEnd"};
    const std::vector<std::string> takenBackAsItCommits{"onPreStepEnd", "onPreStepAbort ", "onStepEnd 4"};
    const std::vector<std::string> theLevelsTakenBackAsItCommits{
        "onPreStepEnd", "onPreStepAbort lclzAbortCommandAndRestart", "onStepEnd 4",
        "onPreStepAbort lclzAbortCommandAndRestart", "onStepEnd 4"};
    const std::vector<std::string> abortedOnce{"onPreStepAbort ", "onStepEnd 4"};
    const std::vector<std::string> restartedAsItIsAborted{"onPreStepAbort "};
    const struct {
        const char* story;
        Closes closes;
        bool requestFirst;
        Asks asks;
        const std::vector<std::string>* told;
        /// The command's levels open once the closing is over, the transaction's replacement among them.
        int depth;
        double width;
    } cases[] = {
        {"the step's abort as it commits", Closes::ByItsCommit, false, Asks::AbortStep, &abortedAsItCommits, 3, 2.0},
        {"the step's abort as it commits, after a request", Closes::ByItsCommit, true, Asks::AbortStep,
         &abortedAsItCommits, 3, 2.0},
        {"a restart as it commits", Closes::ByItsCommit, false, Asks::Restart, &restartedAsItCommits, 3, 2.0},
        {"a restart as it commits, after a request", Closes::ByItsCommit, true, Asks::Restart, &restartedAsItCommits, 3,
         2.0},
        {"its abort as it commits", Closes::ByItsCommit, false, Asks::Abort, &takenBackAsItCommits, 2, 2.0},
        {"its abort as it commits, after a request", Closes::ByItsCommit, true, Asks::Abort, &takenBackAsItCommits, 2,
         2.0},
        {"the command's levels' abort as it commits", Closes::ByItsCommit, false, Asks::AbortTheCommandsLevels,
         &theLevelsTakenBackAsItCommits, 1, 0.0},
        {"the command's levels' abort as it commits, after a request", Closes::ByItsCommit, true,
         Asks::AbortTheCommandsLevels, &theLevelsTakenBackAsItCommits, 1, 0.0},
        {"the step's abort as it is aborted", Closes::ByItsAbort, false, Asks::AbortStep, &abortedOnce, 2, 2.0},
        {"the step's abort as it is aborted, after a request", Closes::ByItsAbort, true, Asks::AbortStep, &abortedOnce,
         2, 2.0},
        {"a restart as it is aborted", Closes::ByItsAbort, false, Asks::Restart, &restartedAsItIsAborted, 3, 2.0},
        {"a restart as it is aborted, after a request", Closes::ByItsAbort, true, Asks::Restart,
         &restartedAsItIsAborted, 3, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Stage stage = stageATransactionInsideTheStep();
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        const std::function<void()> asks = [&command, &c, sketch = stage.sketch] {
            if (c.requestFirst)
                runWidthRequest(command, sketch, 6.0, Kv::eNewInnerStep);
            switch (c.asks) {
            case Asks::AbortStep: command.abortStep(); break;
            case Asks::Restart: command.abortStepAndRestart(); break;
            case Asks::Abort: command.abortTransaction(); break;
            case Asks::AbortTheCommandsLevels: command.abortCommandTransaction(); break;
            }
        };
        const FreshStepsNoted freshSteps;
        if (c.closes == Closes::ByItsCommit) {
            command.whileItsStepEnds = asks;
            EXPECT_FALSE(command.commitTransaction(false, false)) << "the commit commits nothing";
        } else {
            command.whileItsStepAborts = asks;
            command.abortTransaction();
        }

        EXPECT_EQ(openDepth(stage.transactions), c.depth);
        EXPECT_EQ(widthIn(stage.sketch), c.width) << "the transaction went, with what the requests did in it";
        EXPECT_EQ(journalOf("Steps."), *c.told);
        run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), c.width);
        expectNothingLeftOpen(stage.transactions);
        takeBackWhatTheCaseLeftOpen(stage);
    }
}

// A listener of a transaction's end, as it commits inside the command's step, that ran requests there, in a
// step of their own: where that step is taken back, by the command's end that the listener asks for or by
// the step's own commit failing, the listener's or the transaction's that takes it in, an entity observer
// told so that asks for a restart of the step restarts what goes, as any level taken back, and the
// requests' step, told nothing, is told no end. Where the listener asks for the step's abort, which takes
// the requests' step back first, the restart asked as it goes leaves that abort as where no request ran.
TEST_F(CommandStepsTest, ARestartAskedAsARequestsOwnStepGoesBackRestartsWhatGoes)
{
    const std::vector<std::string> ended{"onPreStepEnd", "onDestroy",
                                         "onDeactivate", "onPreStepAbort lclzEndCommand",
                                         "onStepEnd 4",  "onPreStepAbort lclzEndCommand",
                                         "onStepEnd 4",  "onPreCommandEnd abort",
                                         "onEnd 1",      "end event 1/1"};
    const std::vector<std::string> committed{"onPreStepEnd", "onStepEnd 0"};
    const std::vector<std::string> abortedAsItCommits{"onPreStepEnd", "onPreStepAbort lclzAbortStep", "onStepEnd 4",
                                                      "onStepBegin", "postBeginTxnOnAbortStep"};
    const struct Case {
        const char* story;
        /// How the listener has the requests' step taken back.
        enum { ByTheEnd, ByItsFailedCommit, ByItsFailedTakeIn, ByTheStepsAbort } takesItBack;
        const std::vector<std::string>* told;
        bool commits;
        int depth;
        double width;
    } cases[] = {
        {"as the command's end takes it back", Case::ByTheEnd, &ended, false, 0, 0.0},
        {"as its commit fails", Case::ByItsFailedCommit, &committed, true, 2, 5.0},
        // So too where the listener leaves the requests' step to the transaction's commit, which takes it
        // in, and that fails.
        {"as its commit fails, taken in by the transaction's", Case::ByItsFailedTakeIn, &committed, true, 2, 5.0},
        {"as the step's abort takes it back", Case::ByTheStepsAbort, &abortedAsItCommits, false, 3, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Stage stage = stageATransactionInsideTheStep();
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        AbortingObserver observer;
        observer.onAbort = [&command] { command.abortStepAndRestart(); };
        command.whileItsStepEnds = [this, &command, &observer, &c, sketch = stage.sketch] {
            runWidthRequest(command, sketch, 6.0, Kv::eNewInnerStep);
            sketch->subscribe(&observer);
            switch (c.takesItBack) {
            case Case::ByTheEnd: run(L"CancelCommand"); break;
            case Case::ByItsFailedCommit:
                Kr::FaultInjection::failNth(1);
                EXPECT_FALSE(command.commitTransaction(false, false));
                Kr::FaultInjection::disarm();
                break;
            case Case::ByItsFailedTakeIn: Kr::FaultInjection::failNth(1); return;
            case Case::ByTheStepsAbort: command.abortStep(); break;
            }
            sketch->unsubscribe(&observer);
        };
        const FreshStepsNoted freshSteps;

        EXPECT_EQ(command.commitTransaction(false, false), c.commits);
        if (c.takesItBack == Case::ByItsFailedTakeIn) {
            EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
            Kr::FaultInjection::disarm();
            stage.sketch->unsubscribe(&observer);
        }
        EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";
        EXPECT_EQ(openDepth(stage.transactions), c.depth);
        EXPECT_EQ(widthIn(stage.sketch), c.width);
        EXPECT_EQ(journalOf("Steps."), *c.told);
        if (manager->activeCommand())
            run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), c.width);
        expectNothingLeftOpen(stage.transactions);
        takeBackWhatTheCaseLeftOpen(stage);
    }
}

// A listener of a transaction's closing, inside the command's step, that ran requests there, in a step of
// their own, which goes back as that closing asks: as a commit asked by a listener of the transaction's
// abort takes it back, or as its commit into the transaction fails. An entity observer told so that ends
// the command ends it by what stands: the transaction and the step, where the end keeps them, whatever
// went with the requests' step, which was that closing's work. A command preempted there that refuses its
// destroy is ended, holding nothing, and the commit asked goes no further.
TEST_F(CommandStepsTest, AnObserverOfARequestsStepGoingBackThatEndsTheCommandEndsItByWhatStands)
{
    defineProbe(L"Preempting");
    const struct Case {
        const char* story;
        enum { ByACommitAsItIsAborted, ByItsFailedCommit, ByTheTransactionsFailedCommit } goesBack;
        const wchar_t* ends;
        const char* endSays;
        double width;
    } cases[] = {
        {"a commit asked as it is aborted, completed", Case::ByACommitAsItIsAborted, L"CommitCommand", "end event 0/0",
         5.0},
        {"a commit asked as it is aborted, cancelled", Case::ByACommitAsItIsAborted, L"CancelCommand", "end event 1/1",
         0.0},
        {"a commit asked as it is aborted, preempted", Case::ByACommitAsItIsAborted, L"Preempting", "end event 2/2",
         5.0},
        {"its failed commit, completed", Case::ByItsFailedCommit, L"CommitCommand", "end event 0/0", 5.0},
        // Without a request, the transaction itself goes with its failed commit: the end says that what the
        // command did went, as where any level's commit fails.
        {"the transaction's own failed commit, completed", Case::ByTheTransactionsFailedCommit, L"CommitCommand",
         "end event 4/0", 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Stage stage = stageATransactionInsideTheStep();
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        const bool preempted = c.ends == std::wstring(L"Preempting");
        command.supportsSuspend = !preempted;
        command.refusesItsDestroy = preempted;
        AbortingObserver observer;
        observer.onAbort = [this, &c] { run(c.ends); };
        std::optional<bool> listenersCommit;
        const std::function<void()> goesBack = [&command, &observer, &c, &listenersCommit, sketch = stage.sketch] {
            if (c.goesBack != Case::ByTheTransactionsFailedCommit)
                runWidthRequest(command, sketch, 6.0, Kv::eNewInnerStep);
            sketch->subscribe(&observer);
            if (c.goesBack == Case::ByACommitAsItIsAborted)
                listenersCommit = command.commitTransaction(false, false);
            else
                Kr::FaultInjection::failNth(1);
        };
        if (c.goesBack == Case::ByACommitAsItIsAborted) {
            command.whileItsStepAborts = goesBack;
            command.abortTransaction();
            EXPECT_EQ(listenersCommit, false) << "the command ended as it was asked";
        } else {
            command.whileItsStepEnds = goesBack;
            EXPECT_FALSE(command.commitTransaction(false, false)) << "the command ended as it was asked";
            EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
            Kr::FaultInjection::disarm();
        }
        stage.sketch->unsubscribe(&observer);
        EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";

        EXPECT_THAT(journalOf("Steps."), testing::Contains(c.endSays));
        EXPECT_EQ(widthIn(stage.sketch), c.width);
        if (preempted) {
            EXPECT_FALSE(command.isBegun());
            EXPECT_EQ(command.transaction(), nullptr) << "the ended command holds no level";
            run(L"CancelCommand");
            command.refusesItsDestroy = false;
            command.destroy(Kv::CommandBase::eCancelled);
        }
        runTasks();
        EXPECT_EQ(manager->activeCommand(), nullptr);
        expectNothingLeftOpen(stage.transactions);
        takeBackWhatTheCaseLeftOpen(stage);
    }
}

// A step that a client commits into the level as its end is told, holding nothing but an inner step of
// the command's that the client undid, is read as it stands while that end is told: what was done
// beneath it, before the command began, is no work of its, and the redo context offers the inner
// step's redo as it would before.
TEST_F(CommandStepsTest, AStepThatAClientCommitsAsItsEndIsToldHoldsNoWorkDoneBeneathIt)
{
    const auto [sketch, before, made, transactions] = stageACase(Opens::AStep);
    ASSERT_NE(made, nullptr);
    StepCommand& command = *made;
    ASSERT_TRUE(transactions->sessionTransaction()->isChanged()) << "the sketch, made before the command";
    ASSERT_TRUE(command.beginTransaction(true));
    sketch->setValue("width", 5.0);
    ASSERT_TRUE(command.commitTransaction(false, false)); // the inner step, into the step
    ASSERT_TRUE(transactions->undo()) << "the client's undo of the inner step";
    ASSERT_EQ(command.getPossibleMidCommandRedoContext(), Kv::CommandBase::eRedoWithinStep);

    std::optional<Kv::CommandBase::EMidCommandUndoRedoContext> context;
    command.whileItsStepEnds = [&, transactions = transactions] {
        ASSERT_TRUE(transactions->commit()) << "the client's commit of the step";
        context = command.getPossibleMidCommandRedoContext();
    };
    command.commitTransaction(false, false);
    ASSERT_TRUE(context.has_value()) << "the step's end was told";
    EXPECT_EQ(*context, Kv::CommandBase::eRedoWithinStep);

    run(L"CancelCommand");
    EXPECT_EQ(manager->activeCommand(), nullptr);
    expectNothingLeftOpen(transactions);
}

/// A "Steps" command made global, that edits a sketch of a second document too.
class GlobalStepsTest : public CommandStepsTest {
protected:
    struct GlobalStage {
        Stage stage;
        /// Null when the second document's sketch could not be made.
        Kr::Entity* farSketch;
        Kr::TransactionMgr* farTransactions;
    };

    /// Opens a second document under NAME with a sketch, then stages a case whose command is global
    /// over both documents, or where not GLOBAL works in its own alone, the second one's asset added
    /// for edit all the same; the command undoes and redoes steps without restoring caches.
    GlobalStage stageAGlobalCase(const std::wstring& name, bool global = true)
    {
        Kr::Asset* far = open(name)->assets().front().get();
        Kr::Entity* farSketch = far->createEntity(sketchType()).get();
        Stage stage = stageACase();
        if (stage.command && farSketch) {
            stage.command->addAssetForEdit(far);
            stage.command->globalCommand(global);
            stage.command->midCmdStepCommitBehavior(0);
        }
        return {std::move(stage), farSketch, far->transactionMgr()};
    }

    /// The sketches that a case's step works on: the command document's SKETCH, and FAR, the second
    /// document's, where the step is GLOBAL.
    static std::vector<Kr::Entity*> sketchesWorked(Kr::Entity* sketch, Kr::Entity* far, bool global)
    {
        return global ? std::vector<Kr::Entity*>{sketch, far} : std::vector<Kr::Entity*>{sketch};
    }

    /// As `stageAGlobalCase`, and the command has its step open with both sketches given width 2, so
    /// that its work stands in both documents: the outer of a case that nests another command in it.
    GlobalStage stageAnOuterStep(const std::wstring& name)
    {
        GlobalStage staged = stageAGlobalCase(name);
        if (staged.stage.command && staged.farSketch) {
            staged.stage.command->beginStep(false, false);
            staged.stage.sketch->setValue("width", 2.0);
            staged.farSketch->setValue("width", 2.0);
        }
        return staged;
    }

    /// Runs ROW for each of CASES in turn, on an outer step staged afresh under NAME and the row's
    /// number, traced by the row's story: for a row that stands ALONE, the step is first committed into
    /// the command level, which then stands alone. Each row begins with the journal cleared.
    template <class Cases, class Row>
    void forEachRowOnAnOuterStep(const std::wstring& name, const Cases& cases, Row row)
    {
        int n = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.story);
            const GlobalStage staged = stageAnOuterStep(name + std::to_wstring(n++));
            ASSERT_NE(staged.stage.command, nullptr);
            ASSERT_NE(staged.farSketch, nullptr);
            StepCommand& command = *staged.stage.command;
            if (c.alone) {
                ASSERT_TRUE(command.commitTransaction(false, false)) << "the step, into the level left alone";
            }
            journal().clear();
            row(c, staged, command);
        }
    }

    /// What a mid-command undo, or where not UNDO a redo, of a global step tells the command once it
    /// took the pending step back: the step's end, the replay where REPLAYED, and the fresh step's begin.
    static std::vector<std::string> toldOfAReplay(bool undo, bool replayed)
    {
        std::vector<std::string> told{undo ? "onPreStepAbort lclzUndoGlobalTxn" : "onPreStepAbort lclzRedoGlobalTxn",
                                      "onStepEnd 4"};
        if (replayed)
            told.emplace_back(undo ? "onStepUndo" : "onStepRedo");
        told.emplace_back("onStepBegin");
        return told;
    }

    /// Has COMMAND redo its step and undo it again, or where not REDOFIRST undo it and redo it again,
    /// and expects the sketch of each document, SKETCH and FAR, at the width each replay leaves: 0
    /// undone, REDONE redone.
    static void expectReplayedAlike(StepCommand& command, Kr::Entity* sketch, Kr::Entity* far, bool redoFirst,
                                    double redone)
    {
        const auto inBoth = [sketch, far](double width, const char* what) {
            EXPECT_EQ(widthIn(sketch), width) << what;
            EXPECT_EQ(widthIn(far), width) << what << " in the second document";
        };
        if (redoFirst) {
            command.redoStep();
            inBoth(redone, "redone");
            command.undoStep();
            inBoth(0.0, "undone again");
        } else {
            command.undoStep();
            inBoth(0.0, "undone");
            command.redoStep();
            inBoth(redone, "redone again");
        }
    }

    /// Cancels the outer of a case, the command on top, and expects both documents as they were before
    /// it began (FAR the second one's sketch), with nothing left open.
    void cancelTheOuter(const Stage& stage, Kr::Entity* far, Kr::TransactionMgr* farTransactions)
    {
        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(document->snapshot(), stage.before) << "the outer's cancel takes it back";
        EXPECT_EQ(widthIn(far), 0.0);
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
    }

    /// Expects ENDS, read from the steps' journal, to tell the step's end once, as STEP_END, or no
    /// step's end at all where STEP_END is null.
    static void expectTheStepsEndToldOnce(const std::vector<std::string>& ends, const char* stepEnd)
    {
        EXPECT_EQ(startingWith(ends, "onStepEnd"), stepEnd ? 1 : 0) << "the step's end is told once";
        if (stepEnd) {
            EXPECT_THAT(ends, testing::Contains(stepEnd));
        }
    }

    /// As `expectTheStepsEndToldOnce`, and no step is told its begin before that end.
    static void expectTheStepsEndToldOnceAndFirst(const std::vector<std::string>& lines, const char* stepEnd)
    {
        expectTheStepsEndToldOnce(lines, stepEnd);
        if (stepEnd) {
            const auto stepEnded = std::find(lines.begin(), lines.end(), stepEnd);
            EXPECT_EQ(startingWith({lines.begin(), stepEnded}, "onStepBegin"), 0)
                << "no step begins before the step's end";
        }
    }

    /// Expects DEPTH transactions open in both documents of STAGED: what opened spans both.
    static void expectOpenInBoth(const GlobalStage& staged, int depth)
    {
        EXPECT_EQ(openDepth(staged.stage.transactions), depth);
        EXPECT_EQ(openDepth(staged.farTransactions), depth) << "what opened spans both documents";
    }

    /// Expects the outer of a case ended as END_SAYS tells in the steps' journal, with no command
    /// active, its main sketch at MAIN_WIDTH and the second document's, FAR, at FAR_WIDTH (MAIN_SAYS and
    /// FAR_SAYS say why), and nothing left open in either document.
    void expectTheOuterEnded(const Stage& stage, Kr::Entity* far, Kr::TransactionMgr* farTransactions,
                             const char* endSays, double mainWidth, double farWidth, const char* mainSays = "",
                             const char* farSays = "")
    {
        EXPECT_THAT(journalOf("Steps."), testing::Contains(endSays));
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), mainWidth) << mainSays;
        EXPECT_EQ(widthIn(far), farWidth) << farSays;
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
    }

    /// Has ASK run, which is to make no move: expects it to tell the steps' journal nothing and to leave
    /// the sketch of each document, SKETCH and FAR, and what is open in either, in TRANSACTIONS and
    /// FAR_TRANSACTIONS, as they were.
    void expectNoMoveMade(Kr::Entity* sketch, Kr::Entity* far, Kr::TransactionMgr* transactions,
                          Kr::TransactionMgr* farTransactions, const std::function<void()>& ask)
    {
        const double width = widthIn(sketch);
        const double farWidth = widthIn(far);
        const int depth = openDepth(transactions);
        const int farDepth = openDepth(farTransactions);
        journal().clear();
        ask();
        EXPECT_EQ(journalOf("Steps."), std::vector<std::string>{}) << "a move told";
        EXPECT_EQ(widthIn(sketch), width) << "a move made";
        EXPECT_EQ(widthIn(far), farWidth) << "a move made, in the second document";
        EXPECT_EQ(openDepth(transactions), depth) << "a move made";
        EXPECT_EQ(openDepth(farTransactions), farDepth) << "a move made, in the second document";
    }

    /// Completes the command of a case and expects it ended, its main sketch at MAIN_WIDTH and the
    /// second document's, FAR, at FAR_WIDTH, with nothing left open in either; FAR is null where that
    /// document closed, which is then not read.
    void expectCommittedWhole(const Stage& stage, Kr::Entity* far, Kr::TransactionMgr* farTransactions,
                              double mainWidth, double farWidth)
    {
        run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), mainWidth) << "as the command completed";
        expectNothingLeftOpen(stage.transactions);
        if (far) {
            EXPECT_EQ(widthIn(far), farWidth) << "as the command completed, in the second document";
            expectNothingLeftOpen(farTransactions);
        }
    }

    /// How the command of a case drops its step once a client committed the step's part in the main
    /// document: it takes the step back, restarts it, commits it where a client's transaction
    /// inside its part in the second document fails, or commits it where the commit of that part
    /// itself fails.
    enum class DropsIt { TakesItBack, RestartsIt, CommitsIt, FailsToCommitIt };

    /// Has a client commit the step's part in the main document of STAGED, then its command drop the
    /// step by ROAD while an entity observer of the second document's sketch does ON_DROP as the drop
    /// takes a change there back.
    static void dropObserved(const GlobalStage& staged, DropsIt road, std::function<void()> onDrop)
    {
        StepCommand& command = *staged.stage.command;
        ASSERT_TRUE(staged.stage.transactions->commit()) << "the client's commit of the step's part here";
        if (road == DropsIt::CommitsIt) {
            staged.farTransactions->start(L"Client", "Client");
            staged.farSketch->setValue("width", 6.0);
        }
        AbortingObserver observer;
        observer.onAbort = std::move(onDrop);
        staged.farSketch->subscribe(&observer);
        switch (road) {
        case DropsIt::TakesItBack: command.abortTransaction(); break;
        case DropsIt::RestartsIt: command.abortStepAndRestart(); break;
        case DropsIt::CommitsIt:
        case DropsIt::FailsToCommitIt:
            // The first commit is the client's transaction inside the step's part there, where it
            // stands, else that part's.
            Kr::FaultInjection::failNth(1);
            command.commitTransaction(false, false);
            EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
            Kr::FaultInjection::disarm();
            break;
        }
        staged.farSketch->unsubscribe(&observer);
        EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";
    }

    /// Defines RUNNER, a stacked command whose begin runs BESIDE, which its manager then runs beside
    /// its stack.
    void defineARunBeside(const std::wstring& runner, const std::wstring& beside)
    {
        defineProbe(runner, [this, beside](ProbeCommand& command) {
            command.onBeginWork = [this, beside](ProbeCommand&) { run(beside); };
        });
    }

    /// Stages under NAME, as `stageAnOuterStep` does, the outer of a case whose commands run beside
    /// the stack, and points FAR_ASSET and FAR at the second document's asset and sketch, and
    /// MAIN_SKETCH, given, at the main one: the commands that the case defined before read them as
    /// they run.
    GlobalStage stageBesideTheStack(const std::wstring& name, Kr::Asset*& farAsset, Kr::Entity*& far,
                                    Kr::Entity** mainSketch = nullptr)
    {
        GlobalStage staged = stageAnOuterStep(name);
        far = staged.farSketch;
        farAsset = staged.farTransactions->document()->assets().front().get();
        if (mainSketch)
            *mainSketch = staged.stage.sketch;
        return staged;
    }

    /// How a global command's level goes while the command goes on: each leaves a step standing
    /// alone, except the restart, which leaves a fresh level and its step.
    enum class LevelGoes { Committed, StepAskedAsItCommits, Aborted, Undone, Redone, Restarted };
    static void letTheLevelGo(StepCommand& command, LevelGoes goes)
    {
        switch (goes) {
        case LevelGoes::Committed:
            command.commitTransaction(false, false); // the lone level holds the step
            command.beginStep(false, false);
            break;
        case LevelGoes::StepAskedAsItCommits:
            command.commitTransaction(false, false);
            command.whileItsLevelCommits = [&command] { command.beginStep(false, false); };
            command.commitTransaction(false, false);
            break;
        case LevelGoes::Aborted:
            command.commitTransaction(false, false);
            command.abortStep();
            break;
        case LevelGoes::Undone:
        case LevelGoes::Redone:
            command.commitCommandAndRestart();
            command.abortTransaction(); // the fresh step goes: the fresh level alone
            command.undoStep();
            if (goes == LevelGoes::Redone)
                command.redoStep();
            break;
        case LevelGoes::Restarted: command.commitCommandAndRestart(); break;
        }
    }

    /// Opens a document under NAME with a sketch, and tells the data model that it joined, as a
    /// document that a command's step brings in; null when the sketch could not be made.
    Kr::Entity* openAndJoin(const std::wstring& name)
    {
        Kr::Document* joined = open(name);
        Kr::Entity* sketch = joined->assets().front()->createEntity(sketchType()).get();
        Kr::DocumentEvent event(joined);
        Kr::RequestEventSource::get().fireNewDocumentAdded(&event);
        return sketch;
    }

    /// A document with a sketch that a client joins to the command's open step itself: a
    /// transaction of its own there, listed in the active global transaction of TRANSACTIONS.
    struct ClientsDocument {
        Kr::Document* document;
        /// Null when it could not be made.
        Kr::Entity* sketch;
        Kr::TransactionMgr* transactions;
    };
    ClientsDocument joinToTheStep(const std::wstring& name, Kr::TransactionMgr* transactions)
    {
        Kr::Document* joined = open(name);
        Kr::Entity* sketch = joined->assets().front()->createEntity(sketchType()).get();
        Kr::TransactionMgr* joinedTransactions = joined->transactionMgr();
        if (Kr::GlobalTransaction* active = transactions->getActiveGlobalTransaction()) {
            joinedTransactions->start(L"Steps", std::string(), Kr::Change::eNormal, std::string(), std::wstring());
            active->addDocumentTransaction(joinedTransactions->currentTransaction());
        }
        return {joined, sketch, joinedTransactions};
    }

    /// What a global command defined by `defineAStepInBoth` works on: the session's asset and one in
    /// a second document, a sketch in each that its step widens, made afresh before each run, and
    /// the command once made.
    struct AStepInBoth {
        Kr::Asset* mainAsset = nullptr;
        Kr::Asset* farAsset = nullptr;
        Kr::Entity* mainSketch = nullptr;
        Kr::Entity* farSketch = nullptr;
        ProbeCommand* made = nullptr;
        void freshSketches()
        {
            mainSketch = mainAsset->createEntity(sketchType()).get();
            farSketch = farAsset->createEntity(sketchType()).get();
        }
    };
    /// Opens a second document and defines ID, a global command over it and the session's document,
    /// whose begin holds a step that gives STEP's main sketch the width 3 and its far one 5.
    void defineAStepInBoth(const std::wstring& id, AStepInBoth& step)
    {
        step.mainAsset = document->assets().front().get();
        step.farAsset = open(id)->assets().front().get();
        defineProbe(id, [&step](ProbeCommand& command) {
            command.addAssetForEdit(step.farAsset);
            command.globalCommand(true);
            command.onBeginWork = [&step](ProbeCommand& begun) {
                step.made = &begun;
                begun.beginStep(false, false);
                widenAndSketch(begun, step.mainSketch, 3.0, nullptr);
                widenAndSketch(begun, step.farSketch, 5.0, nullptr);
            };
        });
    }

    /// Makes COMMAND global over the documents of OWN, its main asset, which is then the command's own
    /// document, and of MAIN, the session's.
    static void globalFromItsOwn(ProbeCommand& command, Kr::Asset* own, Kr::Asset* main)
    {
        command.removeAssetForEdit(0);
        command.addAssetForEdit(own);
        command.addAssetForEdit(main);
        command.globalCommand(true);
    }

    /// Runs, in COMMAND, a request that gives FAR the WIDTH and, given MAIN, one that adds a sketch
    /// there; answers whether the run went through.
    static bool widenAndSketch(Kv::CommandBase& command, Kr::Entity* far, double width, Kr::Asset* main)
    {
        auto sketch = main ? addSketch(main) : Kr::StrongRef<Kr::Request>();
        auto widen = widening(far, width);
        std::vector<Kr::Request*> requests{widen.get()};
        if (main)
            requests.push_back(sketch.get());
        Kr::Status status;
        command.executeRequests(requests, false, Kv::ExecutionOptions(0), status);
        return status.isOk();
    }

    /// A command run beside the stack, global or plain, that runs a plain one beside it, which asks it
    /// for a step from inside its own run: what the two read, and what they note.
    struct AStepAskedOfTheStarter {
        bool starterIsGlobal = true;
        Kr::Asset* farAsset = nullptr;
        Kr::Entity* far = nullptr;
        Kr::Entity* mainSketch = nullptr;
        /// A sketch of the main document, made for the case.
        Kr::Entity* mainOther = nullptr;
        /// What the starter's request widens: FAR for a global starter, else MAIN_OTHER.
        Kr::Entity* widened = nullptr;
        ProbeCommand* starter = nullptr;
        std::optional<bool> starterRan, startedRan;
        int depthInTheStarter = -1;
    };

    /// Defines STARTER, run beside the stack, whose begin runs STARTED beside it once BEFORE_IT_RUNS
    /// ran; STARTED, once AS_IT_BEGINS ran, opens a step, widens the main sketch to 4 and adds a
    /// sketch, has STARTER ask for a step and widen what ASKED names to 5, and cancels itself.
    void defineAStarterAndTheOneItStarts(const std::wstring& starter, const std::wstring& started,
                                         AStepAskedOfTheStarter& asked, std::function<void()> beforeItRuns = {},
                                         std::function<void(ProbeCommand&)> asItBegins = {})
    {
        defineProbe(
            started,
            [this, &asked, asItBegins](ProbeCommand& command) {
                command.onBeginWork = [this, &asked, asItBegins](ProbeCommand& begun) {
                    if (asItBegins)
                        asItBegins(begun);
                    Kr::Asset* mainAsset = document->assets().front().get();
                    begun.beginStep(false, false);
                    asked.startedRan = widenAndSketch(begun, asked.mainSketch, 4.0, mainAsset);
                    asked.starter->beginStep(false, false);
                    asked.depthInTheStarter = openDepth(mainAsset->transactionMgr());
                    asked.starterRan = widenAndSketch(*asked.starter, asked.widened, 5.0, nullptr);
                    begun.destroy(Kv::CommandBase::eCancelled);
                };
            },
            false);
        defineProbe(
            starter,
            [this, &asked, started, beforeItRuns](ProbeCommand& command) {
                if (asked.starterIsGlobal) {
                    command.addAssetForEdit(asked.farAsset);
                    command.globalCommand(true);
                }
                command.onBeginWork = [this, &asked, started, beforeItRuns](ProbeCommand& begun) {
                    asked.starter = &begun;
                    if (beforeItRuns)
                        beforeItRuns();
                    run(started);
                };
            },
            false);
    }

    /// Stages under NAME, as `stageBesideTheStack` does, the outer of a case of ASKED, whose starter is
    /// global where GLOBAL says so, with a fresh sketch of the main document, and clears what the two
    /// commands noted.
    GlobalStage stageAStarterCase(const std::wstring& name, AStepAskedOfTheStarter& asked, bool global)
    {
        asked.starterIsGlobal = global;
        asked.starterRan.reset();
        asked.startedRan.reset();
        GlobalStage staged = stageBesideTheStack(name, asked.farAsset, asked.far, &asked.mainSketch);
        asked.mainOther = document->assets().front()->createEntity(sketchType()).get();
        asked.widened = global ? asked.far : asked.mainOther;
        return staged;
    }

    /// A command that holds a step, where it widens HELD_WIDENED to 3, and runs a plain one beside the
    /// stack, whose step nests in it: the plain one widens INNER_WIDENED to 4 and adds a sketch, then
    /// does INSIDE_ITS_RUN. Where GLOBAL_OVER names an asset, the plain one is global over it too.
    /// What the holder leaves between its step and the plain one's levels: nothing, a middle one that it
    /// runs beside the stack, which holds a step of its own, nested in the holder's, and runs the plain
    /// one from there, or a transaction of a client's own that it leaves open in its step.
    enum class Between { Nothing, AMiddleOnesStep, AClientsOwnTransaction };
    /// What the commands of a case read and note.
    struct AHolderAndItsInner {
        std::function<void(ProbeCommand& inner)> insideItsRun;
        Kr::Asset* globalOver = nullptr;
        /// Where it names an asset, the holder is global over it.
        Kr::Asset* holderGlobalOver = nullptr;
        /// Whether the plain one, global, holds its levels in GLOBAL_OVER's document alone, and
        /// widens nothing in the main one.
        bool innerThereAlone = false;
        Between between = Between::Nothing;
        Kr::Entity* heldWidened = nullptr;
        Kr::Entity* innerWidened = nullptr;
        ProbeCommand* holder = nullptr;
        ProbeCommand* middle = nullptr;
        std::optional<bool> innerRan;
        /// What the two widened, read by the holder once the plain one's run returned.
        std::optional<double> heldAfterTheRun, innerAfterTheRun;
    };

    /// Defines the commands of HELD: "InnerOfAHolder", run beside the stack; "HolderBeside", beside
    /// the stack, and "HolderStacked", which run it, or run "MiddleOfAHolder", beside the stack, which
    /// runs it in turn; and "RunsTheHolder", a stacked command whose begin runs "HolderBeside".
    void defineAHolderAndItsInner(AHolderAndItsInner& held)
    {
        defineProbe(
            L"MiddleOfAHolder",
            [this, &held](ProbeCommand& command) {
                command.onBeginWork = [this, &held](ProbeCommand& begun) {
                    held.middle = &begun;
                    begun.beginStep(false, false);
                    run(L"InnerOfAHolder");
                };
            },
            false);
        defineProbe(
            L"InnerOfAHolder",
            [this, &held](ProbeCommand& command) {
                if (held.globalOver) {
                    if (held.innerThereAlone)
                        command.removeAssetForEdit(0);
                    command.addAssetForEdit(held.globalOver);
                    command.globalCommand(true);
                }
                command.onBeginWork = [this, &held](ProbeCommand& begun) {
                    begun.beginStep(false, false);
                    held.innerRan = held.innerThereAlone
                                 || widenAndSketch(begun, held.innerWidened, 4.0, document->assets().front().get());
                    held.insideItsRun(begun);
                };
            },
            false);
        const auto holdAStepAndRunTheInner = [this, &held](ProbeCommand& command) {
            if (held.holderGlobalOver) {
                command.addAssetForEdit(held.holderGlobalOver);
                command.globalCommand(true);
            }
            command.onBeginWork = [this, &held](ProbeCommand& begun) {
                held.holder = &begun;
                begun.beginStep(false, false);
                widenAndSketch(begun, held.heldWidened, 3.0, nullptr);
                if (held.between == Between::AClientsOwnTransaction)
                    document->transactionMgr()->start(L"A client's own", std::string(), Kr::Change::eNormal,
                                                      std::string(), std::wstring());
                run(held.between == Between::AMiddleOnesStep ? L"MiddleOfAHolder" : L"InnerOfAHolder");
                held.heldAfterTheRun = widthIn(held.heldWidened);
                held.innerAfterTheRun = widthIn(held.innerWidened);
            };
        };
        defineProbe(L"HolderBeside", holdAStepAndRunTheInner, false);
        defineProbe(L"HolderStacked", holdAStepAndRunTheInner);
        defineARunBeside(L"RunsTheHolder", L"HolderBeside");
    }

    /// What a case whose holder went reads of the command made after it.
    struct WhereAHolderLay {
        /// Where the holder was, set by the case as it ends it.
        const void* holderWentAt = nullptr;
        bool madeThere = false;
        Kr::Entity* widened = nullptr;
    };
    /// Defines, with those of HELD, "HolderBeneath", a stacked command that holds a step of HELD's,
    /// where it widens HELD_WIDENED to 3; "RunsTheInnerAbove", a stacked command whose begin runs the
    /// plain one; and "WhereTheHolderLay", run beside the stack, which notes in LAY whether it was
    /// made where the holder was, widens LAY's sketch to 9 in a step, then does LAST.
    void defineAHolderBeneathAndOneMadeWhereItLay(AHolderAndItsInner& held, WhereAHolderLay& lay,
                                                  std::function<void(ProbeCommand&)> last)
    {
        defineProbe(L"HolderBeneath", [&held](ProbeCommand& command) {
            command.onBeginWork = [&held](ProbeCommand& begun) {
                held.holder = &begun;
                begun.beginStep(false, false);
                widenAndSketch(begun, held.heldWidened, 3.0, nullptr);
            };
        });
        defineProbe(
            L"WhereTheHolderLay",
            [&lay, last](ProbeCommand& command) {
                command.onBeginWork = [&lay, last](ProbeCommand& begun) {
                    lay.madeThere = &begun == lay.holderWentAt;
                    begun.beginStep(false, false);
                    widenAndSketch(begun, lay.widened, 9.0, nullptr);
                    last(begun);
                };
            },
            false);
        defineAHolderAndItsInner(held);
        defineARunBeside(L"RunsTheInnerAbove", L"InnerOfAHolder");
    }

    /// Expects, of a case played as `defineAHolderBeneathAndOneMadeWhereItLay` defines it, where the
    /// main document held ENTITIES before it, that the command made after the holder was made where
    /// the holder lay, and took its work back, or kept it where OTHERS_WORK_STANDS, while the holder's
    /// step stands with the level that the plain one kept inside, and the plain one completes.
    void expectTheKeptLevelStandsPastOneMadeWhereTheHolderLay(const AHolderAndItsInner& held,
                                                              const WhereAHolderLay& lay, std::size_t entities,
                                                              bool othersWorkStands = false)
    {
        ASSERT_TRUE(lay.madeThere) << "the other one was made where the holder lay";
        EXPECT_TRUE(*held.innerRan) << "its requests ran";
        EXPECT_EQ(widthIn(held.heldWidened), 3.0) << "the holder's step stands";
        EXPECT_EQ(widthIn(held.innerWidened), 4.0) << "with the level the plain one kept inside";
        EXPECT_EQ(widthIn(lay.widened), othersWorkStands ? 9.0 : 0.0) << "the other one's work goes by its end";
        EXPECT_EQ(document->assets().front()->entities().size(), entities + 1);
        EXPECT_THAT(endEventsOf("InnerOfAHolder"), ElementsAre("end event 0/0")) << "the plain one completes";
    }

    /// Stages under NAME, as `stageBesideTheStack` does, the outer of a case of HELD, with a fresh
    /// sketch of the main document for each of the two commands to widen, and clears what they noted.
    GlobalStage stageAHolderCase(const std::wstring& name, AHolderAndItsInner& held, Kr::Asset*& farAsset,
                                 Kr::Entity*& far)
    {
        held.innerRan.reset();
        held.heldAfterTheRun.reset();
        held.innerAfterTheRun.reset();
        GlobalStage staged = stageBesideTheStack(name, farAsset, far);
        Kr::Asset* mainAsset = document->assets().front().get();
        held.heldWidened = mainAsset->createEntity(sketchType()).get();
        held.innerWidened = mainAsset->createEntity(sketchType()).get();
        return staged;
    }

    /// The end events of the commands of the definition ID, in order.
    std::vector<std::string> endEventsOf(const std::string& id) const
    {
        std::vector<std::string> ends;
        for (const std::string& line : journalOf(id + "."))
            if (line.rfind("end event", 0) == 0)
                ends.push_back(line);
        return ends;
    }

    /// Plays under NAME a case of HELD, as `stageAHolderCase` stages it: has READY make what the case
    /// reads, runs RUNS, which runs the holder, and has SEEN check what the run left, given how many
    /// entities the main document held before it. Then expects the outer's work alone in the second
    /// document, ends the stacked command that ran the holder and cancels the outer.
    void playAHolderCase(const std::wstring& name, AHolderAndItsInner& held, const std::wstring& runs,
                         Kr::Asset*& farAsset, Kr::Entity*& far, const std::function<void()>& ready,
                         const std::function<void(const Stage& stage, std::size_t entities)>& seen)
    {
        const auto [stage, farSketch, farTransactions] = stageAHolderCase(name, held, farAsset, far);
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(farSketch, nullptr);
        if (ready)
            ready();
        const std::size_t entities = document->assets().front()->entities().size();
        StepCommand& outer = *stage.command;
        journal().clear();

        run(runs);
        ASSERT_TRUE(held.innerRan.has_value()) << "the plain one began";
        seen(stage, entities);
        EXPECT_EQ(widthIn(far), 2.0) << "the outer's work alone in the second document";
        EXPECT_EQ(openDepth(farTransactions), 2);
        if (manager->activeCommand() != &outer)
            run(L"CommitCommand"); // the stacked command that ran the holder
        ASSERT_EQ(manager->activeCommand(), &outer);
        cancelTheOuter(stage, far, farTransactions);
    }

    /// Expects that the starter of ASKED opened no level inside the plain one, which took its own work
    /// back, and that the two left the outer's level as it was; then ends the stacked command that ran
    /// the starter and cancels the outer.
    void expectTheStarterOpenedNothingInTheStarted(const GlobalStage& staged, const AStepAskedOfTheStarter& asked)
    {
        const Stage& stage = staged.stage;
        EXPECT_TRUE(*asked.startedRan) << "its requests ran";
        ASSERT_TRUE(asked.starterRan.has_value());
        EXPECT_FALSE(*asked.starterRan) << "the first one's requests say they did not run";
        EXPECT_EQ(widthIn(asked.far), 2.0);
        EXPECT_EQ(widthIn(asked.mainOther), 0.0);
        EXPECT_EQ(widthIn(stage.sketch), 2.0) << "the plain one's cancel took its own work back";
        EXPECT_EQ(openDepth(stage.transactions), 2) << "in the outer's level";
        EXPECT_EQ(openDepth(staged.farTransactions), 2);
        run(L"CommitCommand"); // the command that ran the first one
        ASSERT_EQ(manager->activeCommand(), stage.command);
        cancelTheOuter(stage, asked.far, staged.farTransactions);
    }
};

// A global command works in one level over every document it edits: its cancel takes the work
// back in each of them and its completion keeps it in each, and a mid-command undo of the level
// that a commit-and-restart committed undoes it in each.
TEST_F(GlobalStepsTest, AGlobalCommandsLevelSpansEveryDocumentItEdits)
{
    enum class Then { Cancels, Completes, UndoesTheRestartedLevel };
    const struct {
        const char* story;
        Then then;
    } cases[] = {
        {"cancelled", Then::Cancels},
        {"completed", Then::Completes},
        {"the level a restart committed, undone mid-command", Then::UndoesTheRestartedLevel},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [stage, farSketch, farTransactions] = stageAnOuterStep(L"EditedToo" + std::to_wstring(n++));
        ASSERT_NE(farSketch, nullptr);
        ASSERT_NE(stage.sketch, nullptr);
        ASSERT_NE(stage.command, nullptr);
        Kr::Entity* sketch = stage.sketch;
        StepCommand& command = *stage.command;
        Kr::TransactionMgr* transactions = stage.transactions;
        ASSERT_EQ(openDepth(farTransactions), 2) << "the level and its step stand in the second document too";

        switch (c.then) {
        case Then::Cancels:
            run(L"CancelCommand");
            EXPECT_EQ(widthIn(sketch), 0.0);
            EXPECT_EQ(widthIn(farSketch), 0.0);
            break;
        case Then::Completes:
            run(L"CommitCommand");
            EXPECT_EQ(widthIn(sketch), 2.0);
            EXPECT_EQ(widthIn(farSketch), 2.0);
            break;
        case Then::UndoesTheRestartedLevel:
            command.commitCommandAndRestart();
            command.abortTransaction(); // the fresh step goes: the fresh level alone
            ASSERT_EQ(openDepth(transactions), 1);
            EXPECT_TRUE(command.canUndoStep());
            command.undoStep();
            EXPECT_EQ(widthIn(sketch), 0.0) << "undone here";
            EXPECT_EQ(widthIn(farSketch), 0.0) << "and in the second document";
            run(L"CancelCommand");
            break;
        }
        EXPECT_EQ(manager->activeCommand(), nullptr);
        expectNothingLeftOpen(transactions);
        expectNothingLeftOpen(farTransactions);
    }
}

// A global command's step that stands alone where its level went (the lone level committed, or
// taken back by an abort of the step, a committed level undone or redone beside it) spans every
// document the command edits, as its level did: its work in the second document is held by that
// step, so that a cancel takes it back, and so does a mid-command undo of the step once committed.
TEST_F(GlobalStepsTest, AGlobalCommandsStepThatStandsAloneSpansEveryDocumentItEdits)
{
    const struct {
        const char* story;
        LevelGoes road;
        /// The second document's width once the level went.
        double kept;
    } roads[] = {
        {"the lone level committed by a beginStep", LevelGoes::Committed, 2.0},
        {"a step asked as the lone level commits", LevelGoes::StepAskedAsItCommits, 2.0},
        {"the lone level taken back by an abort of the step", LevelGoes::Aborted, 0.0},
        {"the level that a restart committed, undone beside the fresh one", LevelGoes::Undone, 0.0},
        {"that level undone, then redone", LevelGoes::Redone, 2.0},
    };
    int n = 0;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.story);
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"AloneToo" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        Kr::TransactionMgr* transactions = stage.transactions;
        command.beginStep(false, false);
        stage.sketch->setValue("width", 2.0);
        far->setValue("width", 2.0);
        letTheLevelGo(command, road.road);
        ASSERT_EQ(manager->activeCommand(), &command);
        ASSERT_EQ(openDepth(transactions), 1) << "a step stands alone";
        EXPECT_EQ(widthIn(far), road.kept);
        EXPECT_EQ(openDepth(farTransactions), 1) << "the step stands in the second document too";

        far->setValue("width", 7.0);
        command.beginStep(false, false); // the lone step commits, and another stands alone
        EXPECT_EQ(openDepth(farTransactions), 1);
        command.undoStep();
        EXPECT_EQ(widthIn(far), road.kept) << "the committed lone step is undone in the second document";
        far->setValue("width", 9.0);
        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(far), road.kept) << "the cancel takes back the work of the step standing alone";
        expectNothingLeftOpen(transactions);
        expectNothingLeftOpen(farTransactions);
    }
}

// A restart of a global command's level that holds only a preview (the command level alone, or a
// step standing alone) takes the preview back in every document the level spans and opens the
// level again in each; so does the restart that requests heard as the level is taken back get,
// whichever document's change they hear. The command's later work there is its own, which the
// cancel takes back.
TEST_F(GlobalStepsTest, ARestartOfAGlobalLevelTakesItsPreviewBackInEveryDocument)
{
    enum class Level { CommandLevel, LoneStep };
    enum class Restart { ByRequests, HeardInTheMainDocument, HeardInTheSecondDocument };
    const struct {
        const char* story;
        Level level;
        Restart restart;
    } cases[] = {
        {"the command level alone, restarted by requests", Level::CommandLevel, Restart::ByRequests},
        {"a step standing alone, restarted by requests", Level::LoneStep, Restart::ByRequests},
        {"the command level alone, taken back: requests heard in the main document", Level::CommandLevel,
         Restart::HeardInTheMainDocument},
        {"the command level alone, taken back: requests heard in the second document", Level::CommandLevel,
         Restart::HeardInTheSecondDocument},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Kr::Entity* other = document->assets().front()->createEntity(sketchType()).get();
        ASSERT_NE(other, nullptr);
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"RestartedToo" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        Kr::TransactionMgr* transactions = stage.transactions;
        command.beginStep(false, false);
        if (c.level == Level::LoneStep) {
            command.commitTransaction(false, false);
            command.beginStep(false, false); // the empty level goes: a step stands alone
        } else {
            command.abortTransaction(); // the empty step goes: the command level alone
        }
        ASSERT_EQ(openDepth(transactions), 1);
        stage.sketch->setValue("width", 2.0);
        far->setValue("width", 2.0); // the preview, in both documents

        if (c.restart == Restart::ByRequests) {
            runWidthRequest(command, other, 5.0, Kv::eRestartTransaction);
            EXPECT_EQ(widthIn(other), 5.0);
        } else {
            AbortingObserver observer;
            Kr::Entity* heard = c.restart == Restart::HeardInTheMainDocument ? stage.sketch : far;
            observer.onAbort = [&command, other] { runWidthRequest(command, other, 5.0, Kv::eJoinTransaction); };
            heard->subscribe(&observer);
            command.abortTransaction();
            heard->unsubscribe(&observer);
            ASSERT_EQ(observer.onAbort, nullptr) << "the requests ran";
        }
        ASSERT_EQ(manager->activeCommand(), &command);
        EXPECT_EQ(widthIn(stage.sketch), 0.0);
        EXPECT_EQ(widthIn(far), 0.0) << "the preview is taken back in the second document too";
        EXPECT_EQ(openDepth(transactions), 1);
        EXPECT_EQ(openDepth(farTransactions), 1) << "the level stands again in the second document";

        far->setValue("width", 7.0);
        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(other), 0.0);
        EXPECT_EQ(widthIn(far), 0.0) << "the cancel takes back the work after the restart";
        expectNothingLeftOpen(transactions);
        expectNothingLeftOpen(farTransactions);
    }
}

// A global command's level whose commit fails in the second document is committed in neither: the
// main document's part is taken back too, the step is told it did not complete, a completed command
// ends aborted, and nothing is left open. So too where an entity observer of a global level's
// restart commits the level or completes the command as the second document's part is taken back,
// where that part cannot commit.
TEST_F(GlobalStepsTest, AGlobalCommitThatFailsInOneDocumentKeepsTheWorkInNone)
{
    enum class Road {
        LoneLevelByABeginStep,
        Step,
        CompletedCommand,
        CompletedWithWorkInTheSecondOnly,
        RestartCommitsTheLevel,
        RestartCompletes
    };
    const struct {
        const char* story;
        Road road;
        /// Whether the command runs on, holding a level that stands in both documents.
        bool runsOn;
    } roads[] = {
        {"the command level alone, committed by a beginStep", Road::LoneLevelByABeginStep, true},
        {"a step, committed", Road::Step, true},
        {"a step, as the command completes", Road::CompletedCommand, false},
        {"a step whose work is in the second document only, as the command completes",
         Road::CompletedWithWorkInTheSecondOnly, false},
        {"the command level alone, committed by an observer of its restart", Road::RestartCommitsTheLevel, true},
        {"the command level alone, completed by an observer of its restart", Road::RestartCompletes, false},
    };
    int n = 0;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.story);
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"FailsToo" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        Kr::TransactionMgr* transactions = stage.transactions;
        command.beginStep(false, false);
        const bool step = road.road == Road::Step || road.road == Road::CompletedCommand
                       || road.road == Road::CompletedWithWorkInTheSecondOnly;
        if (!step)
            command.abortTransaction(); // the empty step goes: the command level alone
        if (road.road != Road::CompletedWithWorkInTheSecondOnly)
            stage.sketch->setValue("width", 2.0);
        far->setValue("width", 2.0);
        journal().clear();

        AbortingObserver observer;
        // The main document's part commits first; the second document's fails.
        Kr::FaultInjection::failNth(2);
        switch (road.road) {
        case Road::LoneLevelByABeginStep: command.beginStep(false, false); break;
        case Road::Step: EXPECT_FALSE(command.commitTransaction(false, false)); break;
        case Road::CompletedCommand:
        case Road::CompletedWithWorkInTheSecondOnly: run(L"CommitCommand"); break;
        case Road::RestartCommitsTheLevel:
        case Road::RestartCompletes:
            Kr::FaultInjection::disarm(); // the part being taken back cannot commit of itself
            observer.onAbort = [this, &command, completes = road.road == Road::RestartCompletes] {
                if (completes)
                    run(L"CommitCommand");
                else
                    EXPECT_FALSE(command.commitTransaction(false, false));
            };
            far->subscribe(&observer); // heard first: the second document's part is taken back first
            command.abortStepAndRestart();
            far->unsubscribe(&observer);
            ASSERT_EQ(observer.onAbort, nullptr) << "the observer was told";
            break;
        }
        Kr::FaultInjection::disarm();

        EXPECT_EQ(widthIn(stage.sketch), 0.0) << "taken back in the main document";
        EXPECT_EQ(widthIn(far), 0.0) << "and in the second";
        const std::vector<std::string> lines = journalOf("Steps.");
        if (step) {
            EXPECT_EQ(startingWith(lines, "onStepEnd " + std::to_string(Kv::CommandBase::eCancelled)), 1)
                << "the step is told it did not complete";
        }
        EXPECT_EQ(startingWith(lines, "onStepEnd " + std::to_string(Kv::CommandBase::eCompleted)), 0);
        if (road.runsOn) {
            ASSERT_EQ(manager->activeCommand(), &command);
            run(L"CancelCommand");
        } else {
            EXPECT_THAT(lines, testing::Contains("end event " + std::to_string(Kv::CommandBase::eAborted) + "/"
                                                 + std::to_string(Kv::CommandBase::eCompleted)))
                << "the command's work was taken back: it did not complete";
        }
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), 0.0);
        EXPECT_EQ(widthIn(far), 0.0);
        expectNothingLeftOpen(transactions);
        expectNothingLeftOpen(farTransactions);
        EXPECT_FALSE(transactions->canUndo()) << "nothing of the command's is left to undo";
        EXPECT_FALSE(farTransactions->canUndo());
    }
}

// A command completed whose only work is in a transaction that a client left open above its step, or
// above its lone level, which the end's commit takes in first, did not complete where that commit
// fails: the work is gone, and its end says that it aborted, in one document as over several. Where
// the commit goes through, the command completes with that work.
TEST_F(GlobalStepsTest, ACompletedCommandWhoseOnlyWorkIsAClientsTransactionThatFailsToCommitEndsAborted)
{
    int n = 0;
    for (const bool global : {false, true}) {
        for (const bool step : {true, false}) {
            for (const bool fails : {true, false}) {
                SCOPED_TRACE(fails ? "the client's transaction fails to commit" : "the client's transaction commits");
                SCOPED_TRACE(step ? "above the step" : "above the lone command level");
                SCOPED_TRACE(global ? "a global command" : "a command in one document");
                const auto [stage, far, farTransactions] =
                    stageAGlobalCase(L"ClientsWorkAtTheEnd" + std::to_wstring(n++), global);
                ASSERT_NE(stage.command, nullptr);
                ASSERT_NE(far, nullptr);
                StepCommand& command = *stage.command;
                command.beginStep(false, false);
                if (!step)
                    command.abortTransaction(); // the empty step goes: the command level alone
                stage.transactions->start(L"Client", "Client");
                stage.sketch->setValue("width", 5.0);
                journal().clear();

                if (fails)
                    Kr::FaultInjection::failNth(1); // the client's transaction, the first to commit
                run(L"CommitCommand");
                if (fails) {
                    EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
                }
                Kr::FaultInjection::disarm();

                EXPECT_EQ(manager->activeCommand(), nullptr);
                EXPECT_EQ(widthIn(stage.sketch), fails ? 0.0 : 5.0);
                const Kv::CommandBase::ETerminationReason ended =
                    fails ? Kv::CommandBase::eAborted : Kv::CommandBase::eCompleted;
                EXPECT_THAT(journalOf("Steps."), testing::Contains("end event " + std::to_string(ended) + "/"
                                                                   + std::to_string(Kv::CommandBase::eCompleted)));
                expectNothingLeftOpen(stage.transactions);
                expectNothingLeftOpen(farTransactions);
            }
        }
    }
}

// A global command whose only work went with the second document, closed before its end or during
// it, did not complete: nothing of what it did stands, and its end says it aborted, as the end of
// one whose work was taken back. Work that stands in the main document, or a second document that
// held nothing of the command, leaves it completed.
TEST_F(GlobalStepsTest, AGlobalCommandWhoseOnlyWorkWentWithADocumentEndsAborted)
{
    enum class Closed { BeforeTheEnd, WithItsStepsPreview, AsTheStepEnds, AsTheLevelCommits, ThenItsStepRestarts };
    const struct {
        const char* story;
        Closed closed;
        /// Whether the command edits the second document, the main one, or both.
        bool editsTheSecond;
        bool editsTheMain;
        Kv::CommandBase::ETerminationReason ends;
    } cases[] = {
        {"its only work went before the end", Closed::BeforeTheEnd, true, false, Kv::CommandBase::eAborted},
        {"its only work, its open step's preview, went before the end", Closed::WithItsStepsPreview, true, false,
         Kv::CommandBase::eAborted},
        {"its only work went as the step ended", Closed::AsTheStepEnds, true, false, Kv::CommandBase::eAborted},
        {"its only work went as the level committed", Closed::AsTheLevelCommits, true, false,
         Kv::CommandBase::eAborted},
        {"work stands in the main document", Closed::BeforeTheEnd, true, true, Kv::CommandBase::eCompleted},
        {"the second document held nothing of it", Closed::BeforeTheEnd, false, true, Kv::CommandBase::eCompleted},
        {"its step's preview went, then the step restarted: the restart took it back all the same",
         Closed::ThenItsStepRestarts, true, false, Kv::CommandBase::eCompleted},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"ClosedToo" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        Kr::Document* second = farTransactions->document();
        const bool preview = c.closed == Closed::ThenItsStepRestarts || c.closed == Closed::WithItsStepsPreview;
        command.beginStep(false, false);
        if (c.editsTheSecond && !preview)
            far->setValue("width", 2.0);
        command.beginStep(false, false); // the step commits into the level, and a fresh one opens
        if (c.editsTheSecond && preview)
            far->setValue("width", 2.0);
        if (c.editsTheMain)
            stage.sketch->setValue("width", 2.0);
        const auto closeTheSecond = [second] { Kr::DocumentMgr::get().closeDocument(second); };
        switch (c.closed) {
        case Closed::BeforeTheEnd:
        case Closed::WithItsStepsPreview: closeTheSecond(); break;
        case Closed::AsTheStepEnds: command.whileItsStepEnds = closeTheSecond; break;
        case Closed::AsTheLevelCommits: command.whileItsLevelCommits = closeTheSecond; break;
        case Closed::ThenItsStepRestarts:
            closeTheSecond();
            command.abortStepAndRestart();
            break;
        }
        journal().clear();
        run(L"CommitCommand");

        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(second));
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_THAT(journalOf("Steps."), testing::Contains("end event " + std::to_string(c.ends) + "/"
                                                           + std::to_string(Kv::CommandBase::eCompleted)));
        EXPECT_EQ(widthIn(stage.sketch), c.editsTheMain ? 2.0 : 0.0);
        expectNothingLeftOpen(stage.transactions);
        while (stage.transactions->canUndo())
            stage.transactions->undo();
    }
}

// A global command whose only work went with a document that closed, and whose commit then found it
// gone before the end (a commit-and-restart, however it was asked, or a commit of its step or of its
// lone level, after which it ran on), ends aborted where nothing it did since stands: that commit
// kept nothing, and the loss goes with the command to its end. Work done since that stands leaves
// it completed, as does a later restart that committed such work; a plain command restarted with
// nothing done completes.
TEST_F(GlobalStepsTest, AGlobalCommandWhoseCommitFoundItsOnlyWorkGoneEndsAbortedWhereNothingSinceStands)
{
    enum class Lost { ItsCommittedStepsWork, ItsOpenStepsPreview, Nothing };
    enum class Commit {
        ARestart,
        ARestartAskedAsTheStepEnds,
        ARestartAskedAsTheLoneLevelCommits,
        OfTheStep,
        OfTheLoneLevel
    };
    enum class Then { DoesNothing, WorksInTheMain, RestartsAgain, WorksAndRestartsAgain };
    constexpr auto aborted = Kv::CommandBase::eAborted;
    constexpr auto completed = Kv::CommandBase::eCompleted;
    const struct {
        const char* story;
        Lost lost;
        Commit commit;
        Then then;
        Kv::CommandBase::ETerminationReason ends;
    } cases[] = {
        {"its committed step's work went, then nothing", Lost::ItsCommittedStepsWork, Commit::ARestart,
         Then::DoesNothing, aborted},
        {"its open step's preview went, then nothing", Lost::ItsOpenStepsPreview, Commit::ARestart, Then::DoesNothing,
         aborted},
        {"its work went, the restart asked as the step ends, then nothing", Lost::ItsCommittedStepsWork,
         Commit::ARestartAskedAsTheStepEnds, Then::DoesNothing, aborted},
        {"its work went, the restart asked as the lone level commits, then nothing", Lost::ItsCommittedStepsWork,
         Commit::ARestartAskedAsTheLoneLevelCommits, Then::DoesNothing, aborted},
        {"its work went, then it restarted again with nothing done", Lost::ItsCommittedStepsWork, Commit::ARestart,
         Then::RestartsAgain, aborted},
        {"its work went, then work that stands", Lost::ItsCommittedStepsWork, Commit::ARestart, Then::WorksInTheMain,
         completed},
        {"its work went, then work that stands, committed by a second restart", Lost::ItsCommittedStepsWork,
         Commit::ARestart, Then::WorksAndRestartsAgain, completed},
        {"its open step's preview went, the step then committed, then nothing", Lost::ItsOpenStepsPreview,
         Commit::OfTheStep, Then::DoesNothing, aborted},
        {"its work went, the lone level then committed, then nothing", Lost::ItsCommittedStepsWork,
         Commit::OfTheLoneLevel, Then::DoesNothing, aborted},
        {"its work went, the lone level then committed, then work that stands", Lost::ItsCommittedStepsWork,
         Commit::OfTheLoneLevel, Then::WorksInTheMain, completed},
        {"a plain command restarted with nothing done", Lost::Nothing, Commit::ARestart, Then::DoesNothing, completed},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const bool global = c.lost != Lost::Nothing;
        const auto [stage, far, farTransactions] = global ? stageAGlobalCase(L"FoundGone" + std::to_wstring(n++))
                                                          : GlobalStage{stageACase(), nullptr, nullptr};
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        command.beginStep(false, false);
        if (global) {
            ASSERT_NE(far, nullptr);
            Kr::Document* second = farTransactions->document();
            if (c.lost == Lost::ItsCommittedStepsWork)
                far->setValue("width", 2.0);
            command.beginStep(false, false); // the step commits into the level, and a fresh one opens
            if (c.lost == Lost::ItsOpenStepsPreview)
                far->setValue("width", 2.0);
            ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(second));
        }
        const auto restart = [&command] { command.commitCommandAndRestart(); };
        switch (c.commit) {
        case Commit::ARestart: restart(); break;
        case Commit::ARestartAskedAsTheStepEnds:
            command.whileItsStepEnds = restart;
            command.commitTransaction(false, false);
            break;
        case Commit::ARestartAskedAsTheLoneLevelCommits:
            command.abortTransaction(); // the fresh step goes: the lone level is left
            command.whileItsLevelCommits = restart;
            command.commitTransaction(false, false);
            break;
        case Commit::OfTheStep: command.beginStep(false, false); break;
        case Commit::OfTheLoneLevel:
            command.abortTransaction();      // the fresh step goes: the lone level is left
            command.beginStep(false, false); // it commits, and a step stands alone
            break;
        }
        ASSERT_EQ(manager->activeCommand(), &command);
        const bool works = c.then == Then::WorksInTheMain || c.then == Then::WorksAndRestartsAgain;
        if (works)
            stage.sketch->setValue("width", 3.0);
        if (c.then == Then::RestartsAgain || c.then == Then::WorksAndRestartsAgain)
            restart();
        journal().clear();
        run(L"CommitCommand");

        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_THAT(journalOf("Steps."),
                    testing::Contains("end event " + std::to_string(c.ends) + "/" + std::to_string(completed)));
        EXPECT_EQ(widthIn(stage.sketch), works ? 3.0 : 0.0);
        expectNothingLeftOpen(stage.transactions);
        while (stage.transactions->canUndo())
            stage.transactions->undo();
    }
}

// A global command whose restart found its only work gone with a closed document ends by what still
// stands of what it did since: a step kept inside a step that was then taken back keeps nothing, and
// the command ends aborted, as it does when another command preempts it with nothing since standing;
// work since that stands leaves it completed or preempted, and its one undo entry undoes and redoes
// that work. A cancel after the loss ends it cancelled.
TEST_F(GlobalStepsTest, AGlobalCommandWhoseRestartFoundItsWorkGoneEndsByWhatStandsOfWhatItDidSince)
{
    enum class Then {
        KeepsAStepInAStepTakenBack,
        KeepsAStepItsClosingOpenedInAStepTakenBack,
        KeepsAStepInAStepCommitted,
        Works,
        Nothing
    };
    enum class Ends { Completes, IsPreempted, IsCancelled };
    const struct {
        const char* story;
        Then then;
        Ends how;
        Kv::CommandBase::ETerminationReason ends;
    } cases[] = {
        {"a step kept inside a step, which was taken back", Then::KeepsAStepInAStepTakenBack, Ends::Completes,
         Kv::CommandBase::eAborted},
        {"a step that the step's closing opened, kept inside it untold, which was taken back with the level",
         Then::KeepsAStepItsClosingOpenedInAStepTakenBack, Ends::Completes, Kv::CommandBase::eAborted},
        {"a step kept inside a step, which was committed", Then::KeepsAStepInAStepCommitted, Ends::Completes,
         Kv::CommandBase::eCompleted},
        {"nothing, then another command preempts it", Then::Nothing, Ends::IsPreempted, Kv::CommandBase::eAborted},
        {"work that stands, then another command preempts it", Then::Works, Ends::IsPreempted,
         Kv::CommandBase::ePreempted},
        {"work that stands, completed", Then::Works, Ends::Completes, Kv::CommandBase::eCompleted},
        {"nothing, then cancelled", Then::Nothing, Ends::IsCancelled, Kv::CommandBase::eCancelled},
    };
    defineProbe(L"Preempting");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"WhatStands" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        Kr::Document* second = farTransactions->document();
        command.beginStep(false, false);
        far->setValue("width", 2.0);
        command.beginStep(false, false); // the step commits into the level, and a fresh one opens
        ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(second));
        command.commitCommandAndRestart(); // keeps nothing: the work went
        ASSERT_EQ(manager->activeCommand(), &command);
        switch (c.then) {
        case Then::KeepsAStepInAStepTakenBack:
        case Then::KeepsAStepInAStepCommitted:
            runWidthRequest(command, stage.sketch, 3.0, Kv::eNewInnerStep);
            EXPECT_TRUE(command.commitTransaction(false, false)) << "the inner step is kept in the step";
            if (c.then == Then::KeepsAStepInAStepTakenBack)
                command.abortTransaction(); // the step goes, with the inner step it kept
            break;
        case Then::KeepsAStepItsClosingOpenedInAStepTakenBack:
            // Requests run in a step of their own as the step ends: the step takes it in untold.
            command.whileItsStepEnds = [&command, sketch = stage.sketch] {
                runWidthRequest(command, sketch, 3.0, Kv::eNewInnerStep);
            };
            EXPECT_TRUE(command.commitTransaction(false, false)) << "the step is kept in the level";
            command.abortTransaction(); // the level goes, with the step and what it took in
            break;
        case Then::Works: stage.sketch->setValue("width", 3.0); break;
        case Then::Nothing: break;
        }
        journal().clear();
        switch (c.how) {
        case Ends::Completes: run(L"CommitCommand"); break;
        case Ends::IsPreempted:
            command.supportsSuspend = false;
            run(L"Preempting");
            run(L"CancelCommand");
            break;
        case Ends::IsCancelled: run(L"CancelCommand"); break;
        }

        EXPECT_EQ(manager->activeCommand(), nullptr);
        const auto requested = c.how == Ends::Completes   ? Kv::CommandBase::eCompleted
                             : c.how == Ends::IsPreempted ? Kv::CommandBase::ePreempted
                                                          : Kv::CommandBase::eCancelled;
        EXPECT_THAT(journalOf("Steps."),
                    testing::Contains("end event " + std::to_string(c.ends) + "/" + std::to_string(requested)));
        const bool stands = c.ends == Kv::CommandBase::eCompleted || c.ends == Kv::CommandBase::ePreempted;
        EXPECT_EQ(widthIn(stage.sketch), stands ? 3.0 : 0.0);
        expectNothingLeftOpen(stage.transactions);
        if (stands) {
            ASSERT_TRUE(stage.transactions->undo());
            EXPECT_EQ(widthIn(stage.sketch), 0.0) << "the command's work is undone";
            ASSERT_TRUE(stage.transactions->redo());
            EXPECT_EQ(widthIn(stage.sketch), 3.0) << "and redone";
        }
        while (stage.transactions->canUndo())
            stage.transactions->undo();
    }
}

namespace {

/// Runs "Sketching" and then "Steps", each a child of its own.
class SketchThenSteps final : public Kv::SequentialCommand {
public:
    SketchThenSteps(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::SequentialCommand(definition, context)
    {
        commandsToSequence({L"Sketching", L"Steps"});
    }
};

/// A mode entered by the "Steps" command that allows every command in it.
class StepsMode final : public Kv::CommandGroupModeHandler {
public:
    int onCommandExecutableInMode(const std::wstring&, const Kv::CommandContext&) override { return eAllow; }
    void onCommandEndOutOfMode(const Kv::CommandDefinition*, const Kv::CommandContext*, int) override {}
    void onModeActivated(const std::wstring&) override {}
    void onModeDeactivated(const std::wstring&) override {}
    void getModeCommands(std::wstring* enter, std::wstring* exit) override
    {
        *enter = L"Steps";
        *exit = L"ExitStepsMode";
    }
    CommandGroupModeHandler* clone() override { return new StepsMode(*this); }
};

} // namespace

// A global command whose commit found its only work gone with a closed document, preempted with
// nothing it did since standing, ends aborted (precise reason preempted), which its clients read as
// an end that kept nothing: the mode it entered is left, as after a cancel, and a sequence whose
// child it is cancels itself once it resumes, taking back what its earlier children did. With work
// since that stands it ends preempted: the mode stays, and the sequence, resumed, runs that child
// again, keeping the work.
TEST_F(GlobalStepsTest, AGlobalCommandPreemptedAfterItsWorkWentEndsItsModeOrSequenceByWhatStands)
{
    static const auto mode = Kv::CommandGroupMode::make(L"StepsMode", new StepsMode);
    ProbeDefinition sequence(L"Sequence", [](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
        return new SketchThenSteps(owner, context);
    });
    Kr::Entity* sketch = document->assets().front()->createEntity(sketchType()).get();
    ASSERT_NE(sketch, nullptr);
    defineProbe(L"Sketching", [sketch](ProbeCommand& command) {
        command.onBeginWork = [sketch](ProbeCommand& begun) {
            begun.beginStep(false, false);
            sketch->setValue("width", 1.0);
        };
    });
    defineProbe(L"Preempting");
    const struct {
        const char* story;
        bool inASequence;
        bool worksSince;
        const char* ends;
    } cases[] = {
        {"entering a mode, work that stands since", false, true, "end event 2/2"},
        {"entering a mode, nothing since", false, false, "end event 4/2"},
        {"a sequence's child, work that stands since", true, true, "end event 2/2"},
        {"a sequence's child, nothing since", true, false, "end event 4/2"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Kr::Asset* far = open(L"Preempted" + std::to_wstring(n++))->assets().front().get();
        Kr::Entity* farSketch = far->createEntity(sketchType()).get();
        ASSERT_NE(farSketch, nullptr);
        journal().clear();
        if (c.inASequence) {
            run(L"Sequence");
            runTasks();
            run(L"CommitCommand"); // "Sketching" completes, and "Steps" runs
            runTasks();
        } else {
            run(L"Steps");
            // The manager takes its copy of the mode as it is activated; from then on the mode is
            // entered as "Steps" begins.
            manager->suspend();
            manager->activate();
            manager->activateCommandGroupMode(L"StepsMode", false);
            ASSERT_NE(manager->activeCommandGroupMode(), nullptr);
        }
        StepCommand* steps = lastSteps();
        ASSERT_NE(steps, nullptr);
        ASSERT_EQ(manager->activeCommand(), steps);
        steps->addAssetForEdit(far);
        steps->globalCommand(true);
        steps->beginStep(false, false);
        farSketch->setValue("width", 2.0);
        steps->beginStep(false, false);
        ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(far->document()));
        steps->commitCommandAndRestart(); // keeps nothing: the work went
        if (c.worksSince)
            sketch->setValue("width", 3.0);
        steps->supportsSuspend = false;
        journal().clear();
        run(L"Preempting");
        EXPECT_THAT(journalOf("Steps."), testing::Contains(c.ends));

        if (!c.inASequence) {
            EXPECT_EQ(manager->activeCommandGroupMode() != nullptr, c.worksSince);
            EXPECT_EQ(widthIn(sketch), c.worksSince ? 3.0 : 0.0);
            run(L"CancelCommand"); // "Preempting"
            if (manager->activeCommandGroupMode())
                manager->deactivateCommandGroupMode(L"StepsMode", false);
        } else {
            journal().clear();
            run(L"CancelCommand"); // "Preempting"; the sequence resumes
            runTasks();
            if (c.worksSince) {
                EXPECT_EQ(manager->activeCommand(), lastSteps());
                EXPECT_THAT(journalOf("Steps."), testing::Contains("begin event")) << "the child runs again";
                EXPECT_EQ(widthIn(sketch), 3.0);
                run(L"CommitCommand");
                runTasks();
                EXPECT_THAT(journalOf("Sequence."), testing::Contains("end event 0/0"));
            } else {
                EXPECT_THAT(journalOf("Sequence."), testing::Contains("end event 1/1"));
            }
            EXPECT_EQ(widthIn(sketch), c.worksSince ? 3.0 : 0.0);
        }
        EXPECT_EQ(manager->activeCommand(), nullptr);
        expectNothingLeftOpen(document->transactionMgr());
        while (document->transactionMgr()->canUndo())
            document->transactionMgr()->undo();
        sketch->setValue("width", 0.0);
    }
}

// A global command's step committed as non-cancellable is marked so in every document it spans, and
// a cancel keeps the command's work for it wherever that work is, in the second document alone too,
// or in a document that a client joined to the step alone, which goes to the level as the step
// commits. A cancellable step's work is taken back wherever it is.
TEST_F(GlobalStepsTest, AGlobalCommandsNonCancellableStepIsKeptThroughACancelInEveryDocument)
{
    enum class Work { InTheSecondOnly, InBoth, InAJoinedDocumentOnly, InAJoinedDocumentOnlyInAMarkedLevel };
    const struct {
        const char* story;
        bool nonCancellable;
        Work work;
    } cases[] = {
        {"cancellable, its work in a document a client joined to it only, inside a level the client marked "
         "non-cancellable",
         false, Work::InAJoinedDocumentOnlyInAMarkedLevel},
        {"non-cancellable, its work in the second document only", true, Work::InTheSecondOnly},
        {"non-cancellable, its work in both documents", true, Work::InBoth},
        {"cancellable", false, Work::InBoth},
        {"non-cancellable, its work in a document a client joined to it only", true, Work::InAJoinedDocumentOnly},
        {"cancellable, its work in a document a client joined to it only", false, Work::InAJoinedDocumentOnly},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const std::wstring name = std::to_wstring(n++);
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"KeptToo" + name);
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        command.beginStep(false, false);
        const bool marked = c.work == Work::InAJoinedDocumentOnlyInAMarkedLevel;
        if (marked)
            stage.transactions->currentTransaction()->parent()->markAsNonCancellableStepTxn(true);
        const bool joins = c.work == Work::InAJoinedDocumentOnly || marked;
        const ClientsDocument joined =
            joins ? joinToTheStep(L"KeptJoined" + name, stage.transactions) : ClientsDocument{};
        if (joins) {
            ASSERT_NE(joined.sketch, nullptr);
            joined.sketch->setValue("width", 2.0);
        } else {
            far->setValue("width", 2.0);
        }
        if (c.work == Work::InBoth)
            stage.sketch->setValue("width", 2.0);
        EXPECT_TRUE(command.commitTransaction(false, c.nonCancellable));
        run(L"CancelCommand");

        EXPECT_EQ(manager->activeCommand(), nullptr);
        // The joined document's work goes to the level, whose own mark it takes too.
        const double kept = c.nonCancellable || marked ? 2.0 : 0.0;
        EXPECT_EQ(widthIn(far), joins ? 0.0 : kept);
        EXPECT_EQ(widthIn(stage.sketch), c.work == Work::InBoth ? kept : 0.0);
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
        if (joins) {
            EXPECT_EQ(widthIn(joined.sketch), kept) << "the step's work in the joined document";
            expectNothingLeftOpen(joined.transactions);
        }
        while (stage.transactions->canUndo())
            stage.transactions->undo();
    }
}

// A step committed as not undoable, whose work is in a document a client joined to it, hands that
// work to the command's level there with the level's undoable mark, not the step's: the completed
// command is undone there as in the document it edits.
TEST_F(GlobalStepsTest, ANotUndoableStepInADocumentAClientJoinedLeavesTheCommandUndoableThere)
{
    const auto [stage, far, farTransactions] = stageAGlobalCase(L"UndoableToo");
    ASSERT_NE(stage.command, nullptr);
    StepCommand& command = *stage.command;
    command.beginStep(false, false);
    const ClientsDocument joined = joinToTheStep(L"UndoableJoined", stage.transactions);
    ASSERT_NE(joined.sketch, nullptr);
    joined.sketch->setValue("width", 3.0);
    stage.sketch->setValue("width", 3.0);
    EXPECT_TRUE(command.commitTransaction(true, false)); // not undoable
    run(L"CommitCommand");

    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(widthIn(joined.sketch), 3.0);
    ASSERT_TRUE(stage.transactions->canUndo());
    const Kr::Transaction* level = joined.transactions->sessionTransaction()->transactionToUndo(false, true);
    ASSERT_NE(level, nullptr) << "the command's level is to undo in the joined document too";
    EXPECT_TRUE(level->isUndoable());
    joined.transactions->undo();
    EXPECT_EQ(widthIn(joined.sketch), 0.0);
    expectNothingLeftOpen(joined.transactions);
    while (stage.transactions->canUndo())
        stage.transactions->undo();
}

// A step's apply that aborts the step and opens a fresh one in its place (`abortStep`) took the
// step over: the fresh step is an ordinary step of the command, which the apply's listener may go
// on with as with any other. Committed there, it is committed and told its end; requests run there
// in a step of their own open a step told its begin.
TEST_F(CommandStepsTest, AStepsApplyThatAbortsTheStepMayGoOnInTheFreshStepAsInAnyOther)
{
    enum class Then { CommitsIt, RunsRequestsInAStepOfTheirOwn };
    const struct {
        const char* story;
        Then then;
    } cases[] = {
        {"commits the fresh step", Then::CommitsIt},
        {"runs requests in a step of their own", Then::RunsRequestsInAStepOfTheirOwn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        Kr::Entity* other = document->assets().front()->createEntity(sketchType()).get();
        ASSERT_NE(other, nullptr);
        const auto [sketch, before, made, transactions] = stageACase();
        ASSERT_NE(sketch, nullptr);
        ASSERT_NE(made, nullptr);
        StepCommand& command = *made;
        command.beginStep(false, false);
        sketch->setValue("width", 2.0);
        bool committed = false;
        command.whileItsStepApplies = [&command, &committed, other = other, then = c.then] {
            command.abortStep();
            if (then == Then::CommitsIt) {
                other->setValue("width", 3.0);
                committed = command.commitTransaction(false, false);
            } else {
                runWidthRequest(command, other, 3.0, Kv::eNewInnerStep);
            }
        };
        journal().clear();
        EXPECT_FALSE(command.commitTransaction(false, false)) << "the step it applied went";

        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_EQ(widthIn(sketch), 0.0);
        EXPECT_EQ(widthIn(other), 3.0);
        if (c.then == Then::CommitsIt) {
            EXPECT_TRUE(committed);
            EXPECT_THAT(lines, ElementsAre("onPreStepAbort lclzAbortStep", "onStepEnd 4", "onStepBegin", "onPreStepEnd",
                                           "onStepEnd 0"));
            EXPECT_EQ(openDepth(transactions), 1) << "the command level, holding the fresh step";
        } else {
            EXPECT_EQ(startingWith(lines, "onStepBegin"), 2) << "the fresh step and the requests' own";
            EXPECT_EQ(openDepth(transactions), 3);
        }
        EXPECT_EQ(command.transactionSerial(), transactions->currentTransaction()->serial());
        run(L"CancelCommand");
        expectNothingLeftOpen(transactions);
        EXPECT_EQ(document->snapshot(), before);
    }
}

// One command's levels never nest inside another's in a document that the other spans as a guest:
// a cancel of the outer would take back what the inner was told it completed. Another command run in
// a window that shows the second document, inside the global command's part there, opens no level
// while the part stands; a global command whose level would open above another command's levels
// there opens none while they stand. Once the one that stands went, the other's levels open on the
// document alone, and each command's work stands or goes by its own end.
TEST_F(GlobalStepsTest, OneCommandsLevelsNeverOpenInsideAnothersInASecondDocument)
{
    ProbeCommand* const* other = defineProbe(L"OtherInFar", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    const struct {
        const char* story;
        bool globalFirst;
    } roads[] = {
        {"the other command runs inside the global command's part", true},
        {"the global command's level would open above the other's levels", false},
    };
    int n = 0;
    for (const auto& road : roads) {
        for (const bool globalCompletes : {true, false}) {
            for (const bool otherCommits : {true, false}) {
                SCOPED_TRACE(road.story);
                SCOPED_TRACE(globalCompletes ? "the global command completes" : "the global command is cancelled");
                SCOPED_TRACE(otherCommits ? "the other command commits" : "the other command is cancelled");
                const auto [stage, far, farTransactions] = stageAGlobalCase(L"NoNesting" + std::to_wstring(n++));
                ASSERT_NE(stage.command, nullptr);
                ASSERT_NE(far, nullptr);
                StepCommand& command = *stage.command;
                Kr::Document* farDocument = farTransactions->document();
                Kv::CommandMgr* farManager = activate(farDocument)->commandManager();
                activate(document);
                const auto runThere = [&](const std::wstring& id) {
                    activate(farDocument);
                    Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
                    context.assetSession(sessionOf(farDocument));
                    farManager->executeCommand(id, context);
                    activate(document);
                };
                // Each command's work is a request of its own: where its level did not open, it runs
                // nowhere and says so, and the command's end then takes its work back as after any
                // failed last request; its next request, once its level stands, runs there.
                const auto request = [](Kv::CommandBase& by, Kr::Entity* entity, double width) {
                    auto made = widening(entity, width);
                    std::vector<Kr::Request*> requests{made.get()};
                    Kr::Status status;
                    by.executeRequests(requests, false, Kv::ExecutionOptions(0), status);
                    return status.isOk();
                };
                const auto requestIsRefused = [&request](Kv::CommandBase& by, Kr::Entity* entity) {
                    const double before = widthIn(entity);
                    EXPECT_FALSE(request(by, entity, 9.0)) << "the run says it did not happen";
                    EXPECT_EQ(widthIn(entity), before);
                };
                // Each command works in the second document, the global one in the main one too,
                // once its levels stand.
                const auto globalWorks = [&] {
                    command.beginStep(false, false);
                    ASSERT_EQ(openDepth(stage.transactions), 2);
                    ASSERT_EQ(openDepth(farTransactions), 2) << "its level and step alone there";
                    EXPECT_TRUE(request(command, stage.sketch, 2.0));
                    EXPECT_TRUE(request(command, far, 3.0));
                };
                const auto otherWorks = [&] {
                    ASSERT_EQ(openDepth(farTransactions), 2) << "the other's level and step alone there";
                    EXPECT_TRUE(request(**other, far, 5.0));
                };
                const auto globalEnds = [&] {
                    journal().clear();
                    run(globalCompletes ? L"CommitCommand" : L"CancelCommand");
                    EXPECT_EQ(manager->activeCommand(), nullptr);
                    EXPECT_THAT(journalOf("Steps."),
                                testing::Contains(globalCompletes ? "end event 0/0" : "end event 1/1"));
                };
                const auto otherEnds = [&] {
                    journal().clear();
                    runThere(otherCommits ? L"CommitCommand" : L"CancelCommand");
                    EXPECT_EQ(farManager->activeCommand(), nullptr);
                    EXPECT_THAT(journalOf("OtherInFar."),
                                testing::Contains(otherCommits ? "end event 0/0" : "end event 1/1"));
                };

                if (road.globalFirst) {
                    globalWorks();
                    runThere(L"OtherInFar");
                    ASSERT_NE(*other, nullptr);
                    EXPECT_EQ(openDepth(farTransactions), 2) << "no level of the other inside the global part";
                    requestIsRefused(**other, far);
                    globalEnds();
                    EXPECT_EQ(widthIn(far), globalCompletes ? 3.0 : 0.0) << "the global command's own end";
                    (*other)->beginStep(false, false);
                    otherWorks();
                    otherEnds();
                } else {
                    runThere(L"OtherInFar");
                    ASSERT_NE(*other, nullptr);
                    otherWorks();
                    command.beginStep(false, false);
                    EXPECT_EQ(openDepth(stage.transactions), 0) << "no global level above the other's levels";
                    EXPECT_EQ(openDepth(farTransactions), 2);
                    requestIsRefused(command, stage.sketch);
                    EXPECT_EQ(openDepth(stage.transactions), 0);
                    otherEnds();
                    EXPECT_EQ(widthIn(far), otherCommits ? 5.0 : 0.0) << "the other command's own end";
                    globalWorks();
                    globalEnds();
                }
                const double farBefore = road.globalFirst ? (globalCompletes ? 3.0 : 0.0) : (otherCommits ? 5.0 : 0.0);
                const double farLast =
                    road.globalFirst ? (otherCommits ? 5.0 : farBefore) : (globalCompletes ? 3.0 : farBefore);
                EXPECT_EQ(widthIn(far), farLast) << "each command's work stands or goes by its own end";
                EXPECT_EQ(widthIn(stage.sketch), globalCompletes ? 2.0 : 0.0);
                expectNothingLeftOpen(stage.transactions);
                expectNothingLeftOpen(farTransactions);
                while (stage.transactions->canUndo())
                    stage.transactions->undo();
                while (farTransactions->canUndo())
                    farTransactions->undo();
            }
        }
    }
}

// In the global command's own document, a command run above it is nested in it by the manager's
// stack, as anywhere: its levels open inside the global command's, and a global command nested
// above another command opens its levels above that command's there and in the documents it spans.
TEST_F(GlobalStepsTest, ACommandNestedInItsOwnDocumentOpensItsLevelsInsideTheGlobalCommandsOrAboveThem)
{
    Kr::Asset* farAsset = open(L"NestedFar")->assets().front().get();
    ASSERT_NE(farAsset, nullptr);
    Kr::TransactionMgr* farTransactions = farAsset->transactionMgr();
    ProbeCommand* const* inner = defineProbe(L"PlainInner", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    ProbeCommand* const* globalInner = defineProbe(L"GlobalInner", [farAsset](ProbeCommand& command) {
        command.addAssetForEdit(farAsset);
        command.globalCommand(true);
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    for (const bool globalOutside : {true, false}) {
        SCOPED_TRACE(globalOutside ? "a plain command nested in a global one"
                                   : "a global command nested in a plain one");
        Stage stage = stageACase();
        ASSERT_NE(stage.command, nullptr);
        if (globalOutside) {
            stage.command->addAssetForEdit(farAsset);
            stage.command->globalCommand(true);
        }
        stage.command->beginStep(false, false);
        ASSERT_EQ(openDepth(farTransactions), globalOutside ? 2 : 0);
        run(globalOutside ? L"PlainInner" : L"GlobalInner");
        ASSERT_NE(globalOutside ? *inner : *globalInner, nullptr);
        EXPECT_EQ(openDepth(stage.transactions), 4) << "the nested command's level and step inside the outer's";
        EXPECT_EQ(openDepth(farTransactions), 2);
        stage.sketch->setValue("width", 4.0);
        run(L"CommitCommand");
        EXPECT_EQ(openDepth(stage.transactions), 2) << "the outer's level and step";
        run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), 4.0);
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
        while (stage.transactions->canUndo())
            stage.transactions->undo();
    }
}

// A command that the manager stacks above a global command opens its levels inside the global
// command's wherever the two meet, as it does in their main document: a global command nested so,
// that spans the outer's second document too, opens its level there above the outer's part, since
// the manager that stacks them ends the nested one first. Its work stands or goes by its own end,
// and the outer's cancel then takes back what stands of it. A command of the second document's own
// window, though its levels are held in the main document, is no part of that stack: it opens no
// level inside the global command's in either document, and its requests say they did not run.
TEST_F(GlobalStepsTest, ACommandStackedAboveAGlobalCommandOpensItsLevelsInsideItsInEveryDocumentTheyShare)
{
    enum class Nested { Plain, GlobalOverBoth, FromTheSecondsWindowOverBoth, FromTheSecondsWindowInTheMainAlone };
    const struct {
        const char* story;
        Nested nested;
        bool outerSpansTheSecond;
    } cases[] = {
        {"a plain command in a global one over both documents", Nested::Plain, true},
        {"a plain command in a global one over its own document", Nested::Plain, false},
        {"a global command over both in a global one over both", Nested::GlobalOverBoth, true},
        {"a global command over both in a global one over its own document", Nested::GlobalOverBoth, false},
        {"a global command of the second document's window, held in the main one, over both",
         Nested::FromTheSecondsWindowOverBoth, true},
        {"a global command of the second document's window, held in the main one alone",
         Nested::FromTheSecondsWindowInTheMainAlone, true},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    Nested kind = Nested::Plain;
    ProbeCommand* const* nested = defineProbe(L"StackedOnGlobal", [&](ProbeCommand& command) {
        if (kind == Nested::FromTheSecondsWindowOverBoth || kind == Nested::FromTheSecondsWindowInTheMainAlone) {
            command.removeAssetForEdit(0); // its window's asset: its levels are held in the main document
            command.addAssetForEdit(mainAsset);
        }
        if (kind == Nested::GlobalOverBoth || kind == Nested::FromTheSecondsWindowOverBoth)
            command.addAssetForEdit(farAsset);
        if (kind != Nested::Plain)
            command.globalCommand(true);
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    int n = 0;
    for (const auto& c : cases) {
        for (const bool nestedCommits : {true, false}) {
            SCOPED_TRACE(c.story);
            SCOPED_TRACE(nestedCommits ? "the nested command commits" : "the nested command is cancelled");
            kind = c.nested;
            Kr::Document* farDocument = open(L"StackedOnGlobalFar" + std::to_wstring(n++));
            farAsset = farDocument->assets().front().get();
            Kr::Entity* far = farAsset->createEntity(sketchType()).get();
            ASSERT_NE(far, nullptr);
            Kr::TransactionMgr* farTransactions = farAsset->transactionMgr();
            Stage stage = stageACase();
            ASSERT_NE(stage.command, nullptr);
            StepCommand& outer = *stage.command;
            if (c.outerSpansTheSecond)
                outer.addAssetForEdit(farAsset);
            outer.globalCommand(true);
            outer.midCmdStepCommitBehavior(0);
            outer.beginStep(false, false);
            stage.sketch->setValue("width", 2.0);
            if (c.outerSpansTheSecond)
                far->setValue("width", 2.0);

            const bool fromTheSecondsWindow = c.nested == Nested::FromTheSecondsWindowOverBoth
                                           || c.nested == Nested::FromTheSecondsWindowInTheMainAlone;
            Kv::CommandMgr* farManager = activate(farDocument)->commandManager();
            activate(document);
            const auto runNested = [&](const std::wstring& id) {
                if (!fromTheSecondsWindow)
                    return run(id);
                activate(farDocument);
                Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
                context.assetSession(sessionOf(farDocument));
                const Kr::Status status = farManager->executeCommand(id, context);
                activate(document);
                return status;
            };
            const int mainBefore = openDepth(stage.transactions), farBefore = openDepth(farTransactions);
            const double farWidth = widthIn(far);
            const std::size_t sketches = mainAsset->entities().size();
            runNested(L"StackedOnGlobal");
            ASSERT_NE(*nested, nullptr);
            const bool opens = !fromTheSecondsWindow;
            const bool spansTheSecond =
                c.nested != Nested::Plain && c.nested != Nested::FromTheSecondsWindowInTheMainAlone;
            EXPECT_EQ(openDepth(stage.transactions), opens ? mainBefore + 2 : mainBefore)
                << (opens ? "its level and step inside the outer's" : "no level inside the global command's");
            EXPECT_EQ(openDepth(farTransactions), opens && spansTheSecond ? farBefore + 2 : farBefore);

            auto sketch = addSketch(mainAsset);
            auto widen = widening(far, 7.0);
            std::vector<Kr::Request*> requests{sketch.get()};
            if (spansTheSecond)
                requests.push_back(widen.get());
            Kr::Status status;
            (*nested)->executeRequests(requests, false, Kv::ExecutionOptions(0), status);
            EXPECT_EQ(status.isOk(), opens) << (opens ? "its requests ran" : "the run says it did not happen");
            EXPECT_EQ(mainAsset->entities().size(), sketches + (opens ? 1 : 0));
            EXPECT_EQ(widthIn(far), opens && spansTheSecond ? 7.0 : farWidth);

            runNested(nestedCommits ? L"CommitCommand" : L"CancelCommand");
            ASSERT_EQ(manager->activeCommand(), &outer);
            EXPECT_EQ(openDepth(stage.transactions), mainBefore) << "the outer's levels, as they stood";
            EXPECT_EQ(openDepth(farTransactions), farBefore);
            const bool kept = opens && nestedCommits;
            EXPECT_EQ(mainAsset->entities().size(), sketches + (kept ? 1 : 0)) << "the nested command's own end";
            EXPECT_EQ(widthIn(far), kept && spansTheSecond ? 7.0 : farWidth);
            EXPECT_EQ(widthIn(stage.sketch), 2.0) << "the outer's work stands";

            run(L"CancelCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(document->snapshot(), stage.before) << "the outer's cancel takes back what stands in it";
            if (c.outerSpansTheSecond) {
                EXPECT_EQ(widthIn(far), 0.0) << "there too";
            } else if (kept && spansTheSecond) {
                // The outer has no level in the second document: what the nested command committed
                // there is a step of that document's own, out of the outer's reach, which its undo
                // takes back.
                EXPECT_EQ(widthIn(far), 7.0) << "the nested command's work in the second document stands";
                ASSERT_TRUE(farTransactions->canUndo());
                farTransactions->undo();
                EXPECT_EQ(widthIn(far), farWidth);
            }
            expectNothingLeftOpen(stage.transactions);
            expectNothingLeftOpen(farTransactions);
            while (stage.transactions->canUndo())
                stage.transactions->undo();
            while (farTransactions->canUndo())
                farTransactions->undo();
        }
    }
}

// A command run beside the stack of a global command's manager, begun and ended inside a run while
// the stacked commands stand, nests in the global command as a stacked one does: its level opens
// inside the global command's, a global one's above the outer's part in the second document too, and
// its completion leaves its work in the outer's level, which the outer's cancel takes back; its own
// cancel takes its work back in every document.
TEST_F(GlobalStepsTest, ACommandRunBesideAGlobalCommandsStackNestsInItInEveryDocumentTheyShare)
{
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    Kr::Entity* far = nullptr;
    bool global = false;
    bool cancels = false;
    std::optional<bool> ran;
    int depthThere = 0;
    defineProbe(
        L"BesideTheStack",
        [&](ProbeCommand& command) {
            if (global) {
                command.addAssetForEdit(farAsset);
                command.globalCommand(true);
            }
            command.onBeginWork = [&](ProbeCommand& begun) {
                begun.beginStep(false, false);
                depthThere = openDepth(farAsset->transactionMgr());
                auto sketch = addSketch(mainAsset);
                auto widen = widening(far, 7.0);
                std::vector<Kr::Request*> requests{sketch.get()};
                if (global)
                    requests.push_back(widen.get());
                Kr::Status status;
                begun.executeRequests(requests, false, Kv::ExecutionOptions(0), status);
                ran = status.isOk();
                if (cancels)
                    begun.destroy(Kv::CommandBase::eCancelled);
            };
        },
        false);
    defineARunBeside(L"RunsBeside", L"BesideTheStack");
    int n = 0;
    for (const bool besideIsGlobal : {false, true})
        for (const bool besideCancels : {false, true}) {
            SCOPED_TRACE(besideIsGlobal ? "a global command over both documents" : "a plain command");
            SCOPED_TRACE(besideCancels ? "the command beside the stack is cancelled" : "it completes");
            global = besideIsGlobal;
            cancels = besideCancels;
            ran.reset();
            const auto [stage, farSketch, farTransactions] =
                stageBesideTheStack(L"BesideTheStack" + std::to_wstring(n++), farAsset, far);
            ASSERT_NE(stage.command, nullptr);
            ASSERT_NE(farSketch, nullptr);
            StepCommand& outer = *stage.command;
            const std::size_t sketches = mainAsset->entities().size();

            run(L"RunsBeside");
            ASSERT_TRUE(ran.has_value()) << "the command beside the stack began";
            EXPECT_TRUE(*ran) << "its requests ran";
            EXPECT_EQ(depthThere, besideIsGlobal ? 4 : 2) << "its level and step above the outer's part there";
            EXPECT_EQ(mainAsset->entities().size(), sketches + (besideCancels ? 0 : 1))
                << (besideCancels ? "its cancel took its work back" : "its completion kept its work");
            EXPECT_EQ(widthIn(far), besideIsGlobal && !besideCancels ? 7.0 : 2.0) << "there too";
            EXPECT_EQ(openDepth(stage.transactions), 2) << "in the outer's level";
            EXPECT_EQ(openDepth(farTransactions), 2);
            run(L"CommitCommand"); // the command that ran it
            ASSERT_EQ(manager->activeCommand(), &outer);
            cancelTheOuter(stage, far, farTransactions);
        }
}

// A command run beside the stack that, with its own step open, runs an interactive command, which the
// manager stacks: the beside command ends first, with its run, and would close the stacked command's
// levels with its own. The stacked command, plain or global, opens no level inside it, and its
// requests say they did not run; the beside command's work stands or goes by its own end, the
// stacked command's cancel or completion then leaves the documents as they are, and the outer's
// cancel takes back what stood in it.
TEST_F(GlobalStepsTest, ACommandStackedFromTheStepOfACommandBesideTheStackOpensNoLevelInIt)
{
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    Kr::Entity* far = nullptr;
    bool besideIsGlobal = false;
    bool stackedIsGlobal = false;
    std::optional<bool> stackedRan, besideRan;
    int farDepthUnderTheStacked = -1;
    ProbeCommand* const* stacked = defineProbe(L"StackedFromBeside", [&](ProbeCommand& command) {
        if (stackedIsGlobal) {
            command.addAssetForEdit(farAsset);
            command.globalCommand(true);
        }
        command.onBeginWork = [&](ProbeCommand& begun) {
            begun.beginStep(false, false);
            stackedRan = widenAndSketch(begun, far, 7.0, mainAsset);
            farDepthUnderTheStacked = openDepth(farAsset->transactionMgr());
        };
    });
    defineProbe(
        L"BesideWithAStep",
        [&](ProbeCommand& command) {
            if (besideIsGlobal) {
                command.addAssetForEdit(farAsset);
                command.globalCommand(true);
            }
            command.onBeginWork = [&](ProbeCommand& begun) {
                begun.beginStep(false, false);
                run(L"StackedFromBeside");
                besideRan = widenAndSketch(begun, far, 5.0, mainAsset);
            };
        },
        false);
    defineARunBeside(L"RunsBesideWithAStep", L"BesideWithAStep");
    const struct {
        const char* story;
        bool besideIsGlobal;
        bool stackedIsGlobal;
    } cases[] = {
        {"a global command stacked from a plain one beside the stack", false, true},
        {"a global command stacked from a global one beside the stack", true, true},
        {"a plain command stacked from a plain one beside the stack", false, false},
        {"a plain command stacked from a global one beside the stack", true, false},
    };
    int n = 0;
    for (const auto& c : cases)
        for (const bool stackedCommits : {false, true}) {
            SCOPED_TRACE(c.story);
            SCOPED_TRACE(stackedCommits ? "the stacked command then completes" : "the stacked command is cancelled");
            const bool global = c.besideIsGlobal;
            besideIsGlobal = c.besideIsGlobal;
            stackedIsGlobal = c.stackedIsGlobal;
            stackedRan.reset();
            besideRan.reset();
            const auto [stage, farSketch, farTransactions] =
                stageBesideTheStack(L"StackedFromBeside" + std::to_wstring(n++), farAsset, far);
            ASSERT_NE(stage.command, nullptr);
            ASSERT_NE(farSketch, nullptr);
            StepCommand& outer = *stage.command;
            const std::size_t sketches = mainAsset->entities().size();

            run(L"RunsBesideWithAStep");
            ASSERT_NE(*stacked, nullptr);
            ASSERT_TRUE(stackedRan.has_value()) << "the stacked command began";
            EXPECT_FALSE(*stackedRan) << "the stacked command's run says it did not happen";
            EXPECT_EQ(farDepthUnderTheStacked, global ? 4 : 2) << "no level of the stacked command";
            ASSERT_TRUE(besideRan.has_value());
            EXPECT_TRUE(*besideRan) << "the beside command's requests ran";
            EXPECT_EQ(openDepth(stage.transactions), 2) << "the beside command ended into the outer's level";
            EXPECT_EQ(openDepth(farTransactions), 2);
            ASSERT_EQ(manager->activeCommand(), *stacked);
            // Once the beside command ended, the stacked command's next step opens inside the
            // outer's level, and its own end keeps that work or takes it back.
            Kr::Entity* widened = c.stackedIsGlobal ? far : stage.sketch;
            const double widthBefore = widthIn(widened);
            (*stacked)->beginStep(false, false);
            EXPECT_TRUE(widenAndSketch(**stacked, widened, 7.0, mainAsset)) << "its next requests ran";
            run(stackedCommits ? L"CommitCommand" : L"CancelCommand");
            EXPECT_EQ(widthIn(widened), stackedCommits ? 7.0 : widthBefore);
            EXPECT_EQ(widthIn(far), c.stackedIsGlobal && stackedCommits ? 7.0 : 5.0)
                << "the beside command's work, and the stacked one's as it ended";
            EXPECT_EQ(mainAsset->entities().size(), sketches + (stackedCommits ? 2 : 1));
            run(L"CommitCommand"); // the command that ran the beside one
            ASSERT_EQ(manager->activeCommand(), &outer);
            cancelTheOuter(stage, far, farTransactions);
        }
}

// A command run beside the stack that, with its own step open, runs another one beside the stack:
// that one ends first, with its run, inside the first one's, so its levels nest in the first one's,
// a global command's as a plain one's, its level above the outer's part in the second document.
// Its requests run, both commands' work stands in the outer's level, and the outer's cancel takes
// everything back in both documents.
TEST_F(GlobalStepsTest, ACommandRunBesideTheStackFromAPlainOnesStepNestsInIt)
{
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    Kr::Entity* far = nullptr;
    Kr::Entity* mainSketch = nullptr;
    bool innerIsGlobal = false;
    std::optional<bool> innerRan, besideRan;
    int farDepthInTheInner = -1;
    defineProbe(
        L"InnerBeside",
        [&](ProbeCommand& command) {
            if (innerIsGlobal) {
                command.addAssetForEdit(farAsset);
                command.globalCommand(true);
            }
            command.onBeginWork = [&](ProbeCommand& begun) {
                begun.beginStep(false, false);
                innerRan = widenAndSketch(begun, innerIsGlobal ? far : mainSketch, 5.0, mainAsset);
                farDepthInTheInner = openDepth(farAsset->transactionMgr());
            };
        },
        false);
    defineProbe(
        L"PlainBeside",
        [&](ProbeCommand& command) {
            command.onBeginWork = [&](ProbeCommand& begun) {
                begun.beginStep(false, false);
                run(L"InnerBeside");
                besideRan = widenAndSketch(begun, mainSketch, 4.0, mainAsset);
            };
        },
        false);
    defineARunBeside(L"RunsPlainBeside", L"PlainBeside");
    int n = 0;
    for (const bool global : {true, false}) {
        SCOPED_TRACE(global ? "a global command run from the plain one's step" : "a plain command run from it");
        innerIsGlobal = global;
        innerRan.reset();
        besideRan.reset();
        const auto [stage, farSketch, farTransactions] =
            stageBesideTheStack(L"BesideInBeside" + std::to_wstring(n++), farAsset, far, &mainSketch);
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(farSketch, nullptr);
        StepCommand& outer = *stage.command;
        const std::size_t sketches = mainAsset->entities().size();

        run(L"RunsPlainBeside");
        ASSERT_TRUE(innerRan.has_value()) << "the inner command beside the stack began";
        EXPECT_TRUE(*innerRan) << "its requests ran";
        EXPECT_EQ(farDepthInTheInner, global ? 4 : 2) << "a global one's level and step above the outer's part";
        ASSERT_TRUE(besideRan.has_value());
        EXPECT_TRUE(*besideRan);
        EXPECT_EQ(mainAsset->entities().size(), sketches + 2) << "both commands' work stands in the outer's level";
        EXPECT_EQ(widthIn(far), global ? 5.0 : 2.0);
        EXPECT_EQ(widthIn(stage.sketch), 4.0);
        EXPECT_EQ(openDepth(stage.transactions), 2);
        EXPECT_EQ(openDepth(farTransactions), 2);
        run(L"CommitCommand"); // the command that ran the beside ones
        ASSERT_EQ(manager->activeCommand(), &outer);
        cancelTheOuter(stage, far, farTransactions);
    }
}

// A command run beside the stack, global or plain, that runs a plain one beside it and then, from
// inside that one's run, asks for a step of its own: the plain one began later and ends first, with its
// run, and would take the first one's work back with its own. The first one opens no level inside it,
// and its requests say they did not run; the plain one's cancel takes back its own work alone.
TEST_F(GlobalStepsTest, ACommandBesideTheStackAskingAStepInsideTheRunOfOneItStartedOpensNoLevelInIt)
{
    Kr::Asset* mainAsset = document->assets().front().get();
    AStepAskedOfTheStarter asked;
    defineAStarterAndTheOneItStarts(L"StartsOneBeside", L"StartedBesideByTheOther", asked);
    defineARunBeside(L"RunsStartsOneBeside", L"StartsOneBeside");
    int n = 0;
    for (const bool global : {true, false}) {
        SCOPED_TRACE(global ? "a global command, its level over both documents" : "a plain command");
        const GlobalStage staged =
            stageAStarterCase(L"BesideInTheRunOfOneItStarted" + std::to_wstring(n++), asked, global);
        ASSERT_NE(staged.stage.command, nullptr);
        ASSERT_NE(staged.farSketch, nullptr);
        const std::size_t sketches = mainAsset->entities().size();

        run(L"RunsStartsOneBeside");
        ASSERT_TRUE(asked.startedRan.has_value()) << "the plain one began";
        EXPECT_EQ(asked.depthInTheStarter, 4) << "no level of the first one above the plain one's";
        EXPECT_EQ(mainAsset->entities().size(), sketches);
        expectTheStarterOpenedNothingInTheStarted(staged, asked);
    }
}

// The same two commands, where the plain one is made at the address of one that began and ended
// beside the stack before the first one began, in the run of the same stacked command: the manager's
// record of the order in which its commands beside the stack began drops that one as the next
// begins, so that the plain one is taken for what it is, one that began inside the first one's run.
// The first one opens no level inside it, and the plain one's cancel takes back its own work alone.
// Only an allocator that hands freed memory straight back puts the plain one there: the body plays
// in an instance of its own whose allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(GlobalStepsTest,
                                                      ACommandBesideTheStackMadeWhereOneThatRanBeforeItWentEndsFirst)
{
    AStepAskedOfTheStarter asked;
    const void* wentAt = nullptr;
    std::unique_ptr<std::byte[]> placeHolder;
    std::optional<bool> madeWhereItWent;
    defineProbe(
        L"RanBesideAndWent",
        [&](ProbeCommand& command) { command.onBeginWork = [&](ProbeCommand& begun) { wentAt = &begun; }; }, false);
    defineAStarterAndTheOneItStarts(
        L"StartsOneWhereOneWent", L"StartedWhereOneWent", asked,
        [&] { placeHolder.reset(); }, // what stood where the one that went lay
        [&](ProbeCommand& begun) { madeWhereItWent = &begun == wentAt; });
    defineProbe(L"RunsOneThenTheStarter", [&](ProbeCommand& command) {
        command.onBeginWork = [&](ProbeCommand&) {
            run(L"RanBesideAndWent");
            // Takes the address of the one that went while the first one is made elsewhere, and
            // hands it back before the plain one is made.
            placeHolder.reset(new std::byte[sizeof(ProbeCommand)]);
            run(L"StartsOneWhereOneWent");
        };
    });
    int n = 0;
    for (const bool global : {true, false}) {
        SCOPED_TRACE(global ? "a global command, its level over both documents" : "a plain command");
        madeWhereItWent.reset();
        const GlobalStage staged = stageAStarterCase(L"BesideWhereOneWent" + std::to_wstring(n++), asked, global);
        ASSERT_NE(staged.stage.command, nullptr);
        ASSERT_NE(staged.farSketch, nullptr);

        run(L"RunsOneThenTheStarter");
        ASSERT_TRUE(madeWhereItWent.has_value()) << "the plain one began";
        ASSERT_TRUE(*madeWhereItWent) << "at the address of the one that went";
        expectTheStarterOpenedNothingInTheStarted(staged, asked);
    }
}

/// Asks a command for what closes or takes back its step, as its own code would.
struct AskedOfItsLevels : Kv::CommandBase {
    enum class Call {
        BeginStep,
        Commit,
        AbortTransaction,
        AbortStep,
        AbortStepAndRestart,
        CommitCommandAndRestart,
        UndoStep,
        RedoStep,
        /// A step above the top, whatever the top is.
        BeginInnerStep
    };
    /// Answers what the call answered: false only for a commit refused or failed.
    static bool ask(Kv::CommandBase& command, Call call)
    {
        // Through pointers to the members it inherits, which name the command's own.
        switch (call) {
        case Call::BeginStep: (command.*(&AskedOfItsLevels::beginStep))(false, false); break;
        case Call::Commit: return (command.*(&AskedOfItsLevels::commitTransaction))(false, false);
        case Call::AbortStep: (command.*(&AskedOfItsLevels::abortStep))(); break;
        case Call::AbortStepAndRestart: (command.*(&AskedOfItsLevels::abortStepAndRestart))(); break;
        case Call::CommitCommandAndRestart: (command.*(&AskedOfItsLevels::commitCommandAndRestart))(); break;
        case Call::AbortTransaction: (command.*(&AskedOfItsLevels::abortTransaction))(); break;
        case Call::UndoStep: command.undoStep(); break;
        case Call::RedoStep: command.redoStep(); break;
        case Call::BeginInnerStep: (command.*(&AskedOfItsLevels::beginTransaction))(true); break;
        }
        return true;
    }
};

// A command that holds a step and runs a plain one beside the stack, whose step nests in its own, is
// asked from inside that one's run for a step, a commit, an abort or a restart: the plain one ends
// first, with its run, and closing the first one's step would close its levels with it, kept past its
// own cancel, or take its work from under it while it runs. The call is refused, telling nothing, as
// one asked of a suspended command beneath a stacked one's levels is: the first one's step stands,
// and the plain one's cancel takes back its own work alone. So it is whether the one asked runs beside
// the stack itself, started by a stacked command or, in turn, by a plain or a global one run beside
// it, or stands on the stack.
TEST_F(GlobalStepsTest, ACommandAskedToCloseItsStepInsideTheRunOfOneItRanBesideTheStackIsRefused)
{
    using Call = AskedOfItsLevels::Call;
    enum class Asked { Beside, StartedByAPlainOne, StartedByAGlobalOne, Stacked };
    const struct {
        const char* story;
        Call call;
        Asked asked;
    } cases[] = {
        {"beginStep", Call::BeginStep, Asked::Beside},
        {"commitTransaction", Call::Commit, Asked::Beside},
        {"abortStep", Call::AbortStep, Asked::Beside},
        {"abortStepAndRestart", Call::AbortStepAndRestart, Asked::Beside},
        {"commitCommandAndRestart", Call::CommitCommandAndRestart, Asked::Beside},
        {"abortTransaction", Call::AbortTransaction, Asked::Beside},
        {"undoStep", Call::UndoStep, Asked::Beside},
        {"redoStep", Call::RedoStep, Asked::Beside},
        {"beginStep, the one asked started by a plain one", Call::BeginStep, Asked::StartedByAPlainOne},
        {"commitTransaction, the one asked started by a global one", Call::Commit, Asked::StartedByAGlobalOne},
        {"beginStep of a stacked one", Call::BeginStep, Asked::Stacked},
        {"commitTransaction of a stacked one", Call::Commit, Asked::Stacked},
        {"abortStep of a stacked one", Call::AbortStep, Asked::Stacked},
        {"abortTransaction of a stacked one", Call::AbortTransaction, Asked::Stacked},
        {"undoStep of a stacked one", Call::UndoStep, Asked::Stacked},
        {"abortStepAndRestart of a stacked one", Call::AbortStepAndRestart, Asked::Stacked},
        {"commitCommandAndRestart of a stacked one", Call::CommitCommandAndRestart, Asked::Stacked},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    Kr::Entity* far = nullptr;
    bool starterIsGlobal = false;
    Call call = Call::BeginStep;
    std::optional<bool> answered;
    int depthInside = -1, depthAfter = -1;
    AHolderAndItsInner held;
    held.insideItsRun = [&](ProbeCommand& inner) {
        depthInside = openDepth(mainAsset->transactionMgr());
        answered = AskedOfItsLevels::ask(*held.holder, call);
        depthAfter = openDepth(mainAsset->transactionMgr());
        inner.destroy(Kv::CommandBase::eCancelled);
    };
    defineAHolderAndItsInner(held);
    defineProbe(
        L"StartsTheHolder",
        [&](ProbeCommand& command) {
            if (starterIsGlobal) {
                command.addAssetForEdit(farAsset);
                command.globalCommand(true);
            }
            command.onBeginWork = [this](ProbeCommand&) { run(L"HolderBeside"); };
        },
        false);
    defineARunBeside(L"RunsTheHoldersStarter", L"StartsTheHolder");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        starterIsGlobal = c.asked == Asked::StartedByAGlobalOne;
        call = c.call;
        answered.reset();
        const auto [stage, farSketch, farTransactions] =
            stageAHolderCase(L"AskedInsideTheRun" + std::to_wstring(n++), held, farAsset, far);
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(farSketch, nullptr);
        const std::size_t sketches = mainAsset->entities().size();
        StepCommand& outer = *stage.command;

        switch (c.asked) {
        case Asked::Beside: run(L"RunsTheHolder"); break;
        case Asked::StartedByAPlainOne:
        case Asked::StartedByAGlobalOne: run(L"RunsTheHoldersStarter"); break;
        case Asked::Stacked: run(L"HolderStacked"); break;
        }
        ASSERT_TRUE(held.innerRan.has_value()) << "the plain one began";
        EXPECT_TRUE(*held.innerRan) << "its requests ran";
        EXPECT_EQ(depthAfter, depthInside) << "nothing closed or opened under its levels";
        if (c.call == Call::Commit) {
            EXPECT_FALSE(*answered) << "the commit answers that it did not commit";
        }
        EXPECT_EQ(held.heldAfterTheRun, 3.0) << "the step of the one asked stands";
        EXPECT_EQ(widthIn(held.innerWidened), 0.0) << "the plain one's cancel took its own work back";
        EXPECT_EQ(mainAsset->entities().size(), sketches);
        EXPECT_EQ(openDepth(farTransactions), 2);
        run(L"CommitCommand"); // the stacked command that ran the others, or held the step
        ASSERT_EQ(manager->activeCommand(), &outer);
        cancelTheOuter(stage, far, farTransactions);
    }
}

/// Runs WORK once, from the begin event of the first command of the definition ID that it hears,
/// once that command has begun.
class OnceBegun final : public Kv::CommandEventSite {
public:
    OnceBegun(std::string id, std::function<void(Kv::CommandBase&)> work)
        : m_id(std::move(id))
        , m_work(std::move(work))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~OnceBegun() override { Kv::CommandEventSource::get().unsubscribe(this); }

private:
    void commandBegin(Kv::CommandBeginEvent* event) override
    {
        if (m_work && idOf(event->command()) == m_id)
            std::exchange(m_work, nullptr)(*event->command());
    }
    std::string m_id;
    std::function<void(Kv::CommandBase&)> m_work;
};

// A command that holds a step and runs a plain one beside the stack, whose step nests in its own, is
// ended from inside that one's run, once its requests ran: the plain one ends after it, with its run,
// so that its levels, which the end would otherwise close into the step, are taken back whether the
// end commits or cancels, and its work goes by its own end. Cancelled, in its begin or once begun, it
// ends cancelled; asked to complete, by its run, or preempted, it ends aborted, as nothing it did
// stands, unless a level it kept before, inside the holder's step, stands with that step's commit (a
// commit that fails takes it back, and the plain one ends aborted as well). So too where it is global,
// its levels over a second document as well, and where the holder, stacked, is global too, the plain
// one's levels then also held in the second document alone. It holds none of the levels taken back: a
// step it begins once the holder ended opens a level of its own, whose work stands, and it completes.
// The holder's own work stands or goes by its own end, beside the stack or stacked. An end whose own
// code throws (its wish, its level's commit hook, an observer of the taking back) takes back all that
// is still open, what the plain one kept inside the holder's step with it, and the throw goes on; an
// observer of the taking back of the holder's own step that throws too stops none of it, and the first
// throw goes on. A step the plain one asks for as the holder's level commits is refused, and what it
// kept before stands with that commit all the same. A plain one run two deep, from the step of a
// middle one that the holder runs beside the stack, kept its level inside the middle one's step, which
// goes with the holder's end: it ends aborted, as does the middle one, also where it holds no level
// open by then, having taken back what it did since. One that kept its level inside a transaction that
// a client left open in the holder's step completes, as that transaction is closed into the step, or
// ends aborted where the holder's cancel takes the step back, also once it took back what it did since.
TEST_F(GlobalStepsTest, AHolderEndedInsideTheRunOfOneItRanBesideTheStackLeavesThatOnesWorkToItsOwnEnd)
{
    enum class InnerEnds {
        CancelledInItsBegin,
        CancelledOnceBegun,
        PreemptedOnceBegun,
        ByItsRun,
        ByItsRunOnceItKept,
        ByItsRunOnceItKeptAndTookBackItsOwn,
        ByItsRunOnceItSteppedAgain
    };
    /// What of the holder's own code throws as its end closes its levels.
    /// ItsWishThenItsStepsObserver: the wish throws, then an observer of the taking back of the
    /// holder's own step throws as well; the first throw goes on.
    enum class Throws { Nothing, ItsWish, ItsWishThenItsStepsObserver, ItsLevelsCommitHook, AnObserverOfTheTakingBack };
    const auto thrownBy = [](Throws throws) -> std::string {
        switch (throws) {
        case Throws::ItsWish:
        case Throws::ItsWishThenItsStepsObserver: return "the wish throws";
        case Throws::ItsLevelsCommitHook: return "its level's commit hook throws";
        case Throws::AnObserverOfTheTakingBack: return "an observer of the taking back throws";
        case Throws::Nothing: break;
        }
        return {};
    };
    constexpr auto completed = Kv::CommandBase::eCompleted;
    constexpr auto cancelled = Kv::CommandBase::eCancelled;
    const struct {
        const char* story;
        Kv::CommandBase::ETerminationReason holderEnds;
        InnerEnds innerEnds;
        /// The plain one's end event, none for one ended in its begin.
        const char* innersEnd;
        /// Whether the plain one is global over both documents, and widens the second one's sketch.
        bool innerIsGlobal = false;
        /// Whether the commit of the holder's step fails, taking it back.
        bool holdersCommitFails = false;
        /// Whether the holder is global over both documents, and stacked alone: the plain one opens no
        /// level inside the global level of one beside the stack.
        bool holderIsGlobal = false;
        /// Whether the plain one, global, holds its levels in the second document alone.
        bool innerThereAlone = false;
        Throws throws = Throws::Nothing;
        Between between = Between::Nothing;
        /// Whether the plain one asks for a step as the holder's level commits, which is refused.
        bool stepsAsTheHolderCommits = false;
        /// Whether the plain one, run two deep, ends the middle one, completed, before the holder.
        bool endsTheMiddleFirst = false;
    } cases[] = {
        {"committed, the plain one cancelled in its begin", completed, InnerEnds::CancelledInItsBegin, nullptr},
        {"committed, the plain one cancelled once begun", completed, InnerEnds::CancelledOnceBegun, "end event 1/1"},
        {"committed, the plain one preempted", completed, InnerEnds::PreemptedOnceBegun, "end event 4/2"},
        {"committed, the plain one completed by its run", completed, InnerEnds::ByItsRun, "end event 4/0"},
        {"cancelled, the plain one cancelled in its begin", cancelled, InnerEnds::CancelledInItsBegin, nullptr},
        {"cancelled, the plain one cancelled once begun", cancelled, InnerEnds::CancelledOnceBegun, "end event 1/1"},
        {"cancelled, the plain one completed by its run", cancelled, InnerEnds::ByItsRun, "end event 4/0"},
        {"committed, the plain one completed by its run once it kept its first level", completed,
         InnerEnds::ByItsRunOnceItKept, "end event 0/0"},
        {"cancelled, the plain one completed by its run once it kept its first level", cancelled,
         InnerEnds::ByItsRunOnceItKept, "end event 4/0"},
        {"committed, the plain one global and completed by its run", completed, InnerEnds::ByItsRun, "end event 4/0",
         true},
        {"cancelled, the plain one global and completed by its run", cancelled, InnerEnds::ByItsRun, "end event 4/0",
         true},
        {"committed as its step's commit fails, the plain one completed by its run once it kept its first level",
         completed, InnerEnds::ByItsRunOnceItKept, "end event 4/0", false, true},
        {"committed as its step's commit fails, the plain one completed by its run", completed, InnerEnds::ByItsRun,
         "end event 4/0", false, true},
        {"committed and global, the plain one global and completed by its run", completed, InnerEnds::ByItsRun,
         "end event 4/0", true, false, true},
        {"cancelled and global, the plain one global and completed by its run", cancelled, InnerEnds::ByItsRun,
         "end event 4/0", true, false, true},
        {"committed and global, the plain one completed by its run once it kept its first level", completed,
         InnerEnds::ByItsRunOnceItKept, "end event 0/0", false, false, true},
        {"committed and global, the plain one completed by its run", completed, InnerEnds::ByItsRun, "end event 4/0",
         false, false, true},
        {"committed and global, the plain one global in the second document alone", completed, InnerEnds::ByItsRun,
         "end event 4/0", true, false, true, true},
        {"cancelled and global, the plain one global in the second document alone", cancelled, InnerEnds::ByItsRun,
         "end event 4/0", true, false, true, true},
        {"committed, the plain one completed by its run once it stepped again", completed,
         InnerEnds::ByItsRunOnceItSteppedAgain, "end event 0/0"},
        {"cancelled, the plain one completed by its run once it stepped again", cancelled,
         InnerEnds::ByItsRunOnceItSteppedAgain, "end event 0/0"},
        {"committed as its wish throws, the plain one completed by its run", completed, InnerEnds::ByItsRun,
         "end event 4/0", false, false, false, false, Throws::ItsWish},
        {"cancelled as its wish throws, the plain one completed by its run", cancelled, InnerEnds::ByItsRun,
         "end event 4/0", false, false, false, false, Throws::ItsWish},
        {"committed as its wish throws, the plain one completed by its run once it kept its first level", completed,
         InnerEnds::ByItsRunOnceItKept, "end event 4/0", false, false, false, false, Throws::ItsWish},
        {"committed as its wish throws, the plain one completed by its run once it stepped again", completed,
         InnerEnds::ByItsRunOnceItSteppedAgain, "end event 0/0", false, false, false, false, Throws::ItsWish},
        {"committed as its wish throws and then an observer of its own step's taking back, the plain one "
         "completed by its run",
         completed, InnerEnds::ByItsRun, "end event 4/0", false, false, false, false,
         Throws::ItsWishThenItsStepsObserver},
        {"committed as its wish throws and then an observer of its own step's taking back, the plain one "
         "completed by its run once it kept its first level",
         completed, InnerEnds::ByItsRunOnceItKept, "end event 4/0", false, false, false, false,
         Throws::ItsWishThenItsStepsObserver},
        {"committed as its level's commit hook throws, the plain one completed by its run once it kept its first "
         "level",
         completed, InnerEnds::ByItsRunOnceItKept, "end event 4/0", false, false, false, false,
         Throws::ItsLevelsCommitHook},
        {"committed as its level's commit hook throws, the plain one completed by its run", completed,
         InnerEnds::ByItsRun, "end event 4/0", false, false, false, false, Throws::ItsLevelsCommitHook},
        {"committed as an observer of the taking back throws, the plain one completed by its run", completed,
         InnerEnds::ByItsRun, "end event 4/0", false, false, false, false, Throws::AnObserverOfTheTakingBack},
        {"committed as an observer of the taking back throws, the plain one completed by its run once it kept its "
         "first level",
         completed, InnerEnds::ByItsRunOnceItKept, "end event 4/0", false, false, false, false,
         Throws::AnObserverOfTheTakingBack},
        {"committed as an observer of the taking back throws, the plain one completed by its run once it stepped "
         "again",
         completed, InnerEnds::ByItsRunOnceItSteppedAgain, "end event 0/0", false, false, false, false,
         Throws::AnObserverOfTheTakingBack},
        {"committed, the plain one run two deep completed by its run once it kept its first level", completed,
         InnerEnds::ByItsRunOnceItKept, "end event 4/0", false, false, false, false, Throws::Nothing,
         Between::AMiddleOnesStep},
        {"committed, the plain one run two deep completed by its run", completed, InnerEnds::ByItsRun, "end event 4/0",
         false, false, false, false, Throws::Nothing, Between::AMiddleOnesStep},
        {"committed, the plain one run two deep completed by its run once it kept its first level and took its own "
         "back",
         completed, InnerEnds::ByItsRunOnceItKeptAndTookBackItsOwn, "end event 4/0", false, false, false, false,
         Throws::Nothing, Between::AMiddleOnesStep},
        {"cancelled, the plain one run two deep completed by its run once it kept its first level and took its own "
         "back",
         cancelled, InnerEnds::ByItsRunOnceItKeptAndTookBackItsOwn, "end event 4/0", false, false, false, false,
         Throws::Nothing, Between::AMiddleOnesStep},
        {"committed, the plain one completed by its run once it kept its first level and asked for a step as the "
         "holder's level commits",
         completed, InnerEnds::ByItsRunOnceItKept, "end event 0/0", false, false, false, false, Throws::Nothing,
         Between::Nothing, true},
        {"committed, the plain one completed by its run once it kept its first level in a client's transaction",
         completed, InnerEnds::ByItsRunOnceItKept, "end event 0/0", false, false, false, false, Throws::Nothing,
         Between::AClientsOwnTransaction},
        {"cancelled, the plain one completed by its run once it kept its first level in a client's transaction",
         cancelled, InnerEnds::ByItsRunOnceItKept, "end event 4/0", false, false, false, false, Throws::Nothing,
         Between::AClientsOwnTransaction},
        {"committed, the plain one completed by its run once it kept its first level in a client's transaction and "
         "took its own back",
         completed, InnerEnds::ByItsRunOnceItKeptAndTookBackItsOwn, "end event 0/0", false, false, false, false,
         Throws::Nothing, Between::AClientsOwnTransaction},
        {"cancelled, the plain one completed by its run once it kept its first level in a client's transaction and "
         "took its own back",
         cancelled, InnerEnds::ByItsRunOnceItKeptAndTookBackItsOwn, "end event 4/0", false, false, false, false,
         Throws::Nothing, Between::AClientsOwnTransaction},
        {"committed, the plain one completed by its run once it kept its first level and took its own back", completed,
         InnerEnds::ByItsRunOnceItKeptAndTookBackItsOwn, "end event 0/0"},
        {"cancelled, the plain one completed by its run once it kept its first level and took its own back", cancelled,
         InnerEnds::ByItsRunOnceItKeptAndTookBackItsOwn, "end event 4/0"},
        {"committed as its step's commit fails, the plain one completed by its run once it kept its first level and "
         "took its own back",
         completed, InnerEnds::ByItsRunOnceItKeptAndTookBackItsOwn, "end event 4/0", false, true},
        {"committed as its wish throws, the plain one completed by its run once it kept its first level and took its "
         "own back",
         completed, InnerEnds::ByItsRunOnceItKeptAndTookBackItsOwn, "end event 4/0", false, false, false, false,
         Throws::ItsWish},
        {"committed as its level's commit hook throws, the plain one completed by its run once it kept its first "
         "level and took its own back",
         completed, InnerEnds::ByItsRunOnceItKeptAndTookBackItsOwn, "end event 4/0", false, false, false, false,
         Throws::ItsLevelsCommitHook},
        {"committed, the plain one run two deep completed by its run once it kept its first level and ended the "
         "middle one",
         completed, InnerEnds::ByItsRunOnceItKept, "end event 0/0", false, false, false, false, Throws::Nothing,
         Between::AMiddleOnesStep, false, true},
        {"cancelled, the plain one run two deep completed by its run once it kept its first level and ended the "
         "middle one",
         cancelled, InnerEnds::ByItsRunOnceItKept, "end event 4/0", false, false, false, false, Throws::Nothing,
         Between::AMiddleOnesStep, false, true},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    Kr::Entity* far = nullptr;
    Kr::Entity* widenedOnceItKept = nullptr;
    Kr::Entity* widenedAfterTheEnd = nullptr;
    Kv::CommandBase::ETerminationReason holderEnds = completed;
    InnerEnds innerEnds = InnerEnds::ByItsRun;
    bool holdersCommitFails = false;
    Throws throws = Throws::Nothing;
    bool stepsAsTheHolderCommits = false;
    bool endsTheMiddleFirst = false;
    std::optional<bool> steppedAgain;
    std::string thrown;
    int depthAfterTheEnd = -1;
    const Kr::Transaction* innerHoldsAfterTheEnd = nullptr;
    AHolderAndItsInner held;
    held.insideItsRun = [&](ProbeCommand& inner) {
        if (held.globalOver)
            widenAndSketch(inner, far, 7.0, nullptr);
        const bool tookBackItsOwn = innerEnds == InnerEnds::ByItsRunOnceItKeptAndTookBackItsOwn;
        if (innerEnds == InnerEnds::ByItsRunOnceItKept || tookBackItsOwn) {
            AskedOfItsLevels::ask(inner, AskedOfItsLevels::Call::CommitCommandAndRestart);
            widenAndSketch(inner, widenedOnceItKept, 6.0, nullptr);
        }
        if (tookBackItsOwn) {
            AskedOfItsLevels::ask(inner, AskedOfItsLevels::Call::AbortTransaction);
            AskedOfItsLevels::ask(inner, AskedOfItsLevels::Call::AbortTransaction);
            EXPECT_EQ(inner.transaction(), nullptr) << "it holds no level open";
        }
        if (endsTheMiddleFirst)
            held.middle->destroy(completed);
        if (holdersCommitFails)
            Kr::FaultInjection::failNth(1);
        ProbeCommand& holder = *held.holder;
        const auto raise = [throws, thrownBy] { throw std::runtime_error(thrownBy(throws)); };
        if (throws == Throws::ItsWish || throws == Throws::ItsWishThenItsStepsObserver)
            holder.whileItsEndWishes = raise;
        if (throws == Throws::ItsLevelsCommitHook)
            holder.whileItsLevelCommits = raise;
        if (stepsAsTheHolderCommits)
            holder.whileItsLevelCommits = [&inner] { inner.beginStep(false, false); };
        // What the plain one widened last, in the step that the end takes back first.
        Kr::Entity* const observed = innerEnds == InnerEnds::ByItsRunOnceItKept ? widenedOnceItKept : held.innerWidened;
        AbortingObserver observer;
        observer.onAbort = raise;
        if (throws == Throws::AnObserverOfTheTakingBack)
            observed->subscribe(&observer);
        AbortingObserver ofTheHoldersStep;
        ofTheHoldersStep.onAbort = [] { throw std::runtime_error("an observer of the holder's step throws"); };
        if (throws == Throws::ItsWishThenItsStepsObserver)
            held.heldWidened->subscribe(&ofTheHoldersStep);
        try {
            holder.destroy(holderEnds);
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        if (throws == Throws::AnObserverOfTheTakingBack)
            observed->unsubscribe(&observer);
        if (throws == Throws::ItsWishThenItsStepsObserver)
            held.heldWidened->unsubscribe(&ofTheHoldersStep);
        if (holdersCommitFails) {
            EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
            Kr::FaultInjection::disarm();
        }
        depthAfterTheEnd = openDepth(mainAsset->transactionMgr());
        innerHoldsAfterTheEnd = inner.transaction();
        if (innerEnds == InnerEnds::ByItsRunOnceItSteppedAgain) {
            inner.beginStep(false, false);
            steppedAgain = widenAndSketch(inner, widenedAfterTheEnd, 5.0, nullptr);
        }
        if (innerEnds == InnerEnds::CancelledInItsBegin)
            inner.destroy(cancelled);
    };
    defineAHolderAndItsInner(held);
    int n = 0;
    for (const auto& c : cases) {
        for (const bool stacked : {false, true}) {
            if (c.holderIsGlobal && !stacked)
                continue;
            SCOPED_TRACE(std::string(c.story) + (stacked ? ", the holder stacked" : ", the holder beside the stack"));
            holderEnds = c.holderEnds;
            innerEnds = c.innerEnds;
            holdersCommitFails = c.holdersCommitFails;
            throws = c.throws;
            stepsAsTheHolderCommits = c.stepsAsTheHolderCommits;
            endsTheMiddleFirst = c.endsTheMiddleFirst;
            steppedAgain.reset();
            thrown.clear();
            innerHoldsAfterTheEnd = nullptr;
            held.globalOver = nullptr;
            held.between = c.between;
            const bool holdersStepStands =
                c.holderEnds == completed && !c.holdersCommitFails && c.throws == Throws::Nothing;
            // What the plain one kept inside the holder's step stands or goes with the holder's step.
            const bool kept = c.innerEnds == InnerEnds::ByItsRunOnceItKept
                           || c.innerEnds == InnerEnds::ByItsRunOnceItKeptAndTookBackItsOwn;
            const bool itsKeptLevelStands =
                kept && holdersStepStands && (c.between != Between::AMiddleOnesStep || c.endsTheMiddleFirst);
            const bool onceBegun =
                c.innerEnds == InnerEnds::CancelledOnceBegun || c.innerEnds == InnerEnds::PreemptedOnceBegun;
            const OnceBegun endsTheInner("InnerOfAHolder", [&](Kv::CommandBase& inner) {
                if (onceBegun)
                    inner.destroy(c.innerEnds == InnerEnds::CancelledOnceBegun ? cancelled
                                                                               : Kv::CommandBase::ePreempted);
            });
            const auto ready = [&] {
                if (c.innerIsGlobal)
                    held.globalOver = farAsset;
                held.holderGlobalOver = c.holderIsGlobal ? farAsset : nullptr;
                held.innerThereAlone = c.innerThereAlone;
                widenedOnceItKept = mainAsset->createEntity(sketchType()).get();
                widenedAfterTheEnd = mainAsset->createEntity(sketchType()).get();
            };
            playAHolderCase(
                L"EndedInsideTheRun" + std::to_wstring(n++), held, stacked ? L"HolderStacked" : L"RunsTheHolder",
                farAsset, far, ready, [&](const Stage& stage, std::size_t entities) {
                    EXPECT_TRUE(*held.innerRan) << "its requests ran";
                    EXPECT_EQ(thrown, thrownBy(c.throws)) << "the holder's throw goes on";
                    EXPECT_EQ(held.innerAfterTheRun, itsKeptLevelStands ? 4.0 : 0.0)
                        << "the plain one's open work went";
                    EXPECT_EQ(widthIn(held.innerWidened), itsKeptLevelStands ? 4.0 : 0.0);
                    EXPECT_EQ(widthIn(widenedOnceItKept), 0.0);
                    EXPECT_EQ(mainAsset->entities().size(), entities + (itsKeptLevelStands ? 1 : 0))
                        << "the plain one's sketch went with what held it";
                    if (c.innersEnd) {
                        EXPECT_THAT(endEventsOf("InnerOfAHolder"), ElementsAre(c.innersEnd))
                            << "what the plain one's end says";
                    }
                    // One ended inside its begin, as the middle one is where the plain one ends it, tells
                    // no end event.
                    if (c.between == Between::AMiddleOnesStep && !c.endsTheMiddleFirst) {
                        EXPECT_THAT(endEventsOf("MiddleOfAHolder"), ElementsAre("end event 4/0"))
                            << "what the middle one's end says";
                    }
                    EXPECT_EQ(widthIn(held.heldWidened), holdersStepStands ? 3.0 : 0.0)
                        << "the holder's work goes by its end";
                    EXPECT_EQ(depthAfterTheEnd, 2) << "the holder's end left the outer's level and step alone open";
                    if (c.innerEnds != InnerEnds::CancelledInItsBegin) {
                        EXPECT_EQ(innerHoldsAfterTheEnd, nullptr)
                            << "the plain one holds none of the levels taken back";
                    }
                    if (c.innerEnds == InnerEnds::ByItsRunOnceItSteppedAgain) {
                        ASSERT_TRUE(steppedAgain.has_value());
                        EXPECT_TRUE(*steppedAgain) << "its requests ran in its fresh step";
                        EXPECT_EQ(widthIn(widenedAfterTheEnd), 5.0) << "what it did after the holder's end stands";
                        EXPECT_EQ(openDepth(stage.transactions), 2) << "its fresh step closed into the outer's";
                    }
                });
        }
    }
}

// A command run beside the stack keeps its first level inside the step of the command that runs it,
// then takes back what it did since and holds no level open; that command then closes its levels from
// inside the plain one's run. What the plain one kept stands or goes with the level that holds it: the
// step it was kept in, or the level below once that step committed into it. The step taken back,
// restarted or failing to commit takes it back, also where the holder steps again and completes, and
// the plain one, asked to complete by its run, ends aborted; a fresh step taken back leaves it
// standing in the level below, and the plain one completes, but the level below taken back takes it
// too. The step taken back inside the plain one's end, as it is asked its wish, is read by that end.
// A holder ended inside its begin holding no level, its step taken back by a client and its level by
// itself, still says at its end that what was kept inside them went.
TEST_F(GlobalStepsTest, WhatOneRunBesideTheStackKeptInsideItsHoldersStepGoesWithTheLevelOfTheHolderThatHoldsIt)
{
    using Call = AskedOfItsLevels::Call;
    enum class Holder {
        TakesItsStepBack,
        TakesItsStepBackAsThePlainOneWishes,
        TakesItsStepBackThenStepsAndCompletes,
        RestartsItsStep,
        FailsToCommitItsStep,
        StepsThenTakesTheFreshStepBack,
        CommitsItsStepThenTakesItsLevelBack,
        LosesItsStepToAClientThenTakesItsLevelBackAndEnds,
        LosesItsStepToAClientThenStepsAndCompletes,
        HasAClientCommitItsLevelsThenCompletes,
        StepsOnUndoesTheStepThatHoldsItThenCompletes,
        StepsOnUndoesAndRedoesTheStepThatHoldsItThenCompletes,
        StepsOnAndUndoesTheStepThatHoldsIt,
        RunsOnAsAClientTakesItsOwnTransactionBack,
        RunsOnAsAClientTakesItsStepBack,
        RunsOnAsAClientCommitsItsLevels,
        StepsOnAndRunsOn,
        RunsOn
    };
    const struct {
        const char* story;
        Holder holder;
        /// Whether what the plain one kept stands, and so the holder's work done before it.
        bool keptStands;
        /// Whether the holder's work done after it stands.
        bool laterStands = false;
        /// Whether the holder's step stands, where not as what the plain one kept.
        std::optional<bool> holdersStepStands = {};
        /// What the holder leaves between its step and the plain one's levels.
        Between between = Between::Nothing;
    } cases[] = {
        {"the holder takes its step back", Holder::TakesItsStepBack, false},
        {"the holder takes its step back inside the plain one's end, as it is asked its wish",
         Holder::TakesItsStepBackAsThePlainOneWishes, false},
        {"the holder takes its step back, then steps again and completes",
         Holder::TakesItsStepBackThenStepsAndCompletes, false, true},
        {"the holder restarts its step", Holder::RestartsItsStep, false},
        {"the holder's commit of its step fails", Holder::FailsToCommitItsStep, false},
        {"the holder steps on, then takes its fresh step back", Holder::StepsThenTakesTheFreshStepBack, true},
        {"the holder commits its step, then takes its level back", Holder::CommitsItsStepThenTakesItsLevelBack, false},
        {"a client takes the holder's step back, and the holder its level, then it completes holding none",
         Holder::LosesItsStepToAClientThenTakesItsLevelBackAndEnds, false},
        {"a client takes the holder's step back, then the holder steps again and completes",
         Holder::LosesItsStepToAClientThenStepsAndCompletes, false, true},
        {"a client commits the holder's step and level, then the holder completes holding none",
         Holder::HasAClientCommitItsLevelsThenCompletes, true},
        {"the holder steps on, undoes the step that holds it mid-command, steps again and completes",
         Holder::StepsOnUndoesTheStepThatHoldsItThenCompletes, false, true},
        {"the holder steps on, undoes and redoes the step that holds it mid-command, and completes",
         Holder::StepsOnUndoesAndRedoesTheStepThatHoldsItThenCompletes, true, true},
        {"the holder steps on and undoes the step that holds it mid-command, running on",
         Holder::StepsOnAndUndoesTheStepThatHoldsIt, false},
        {"a client takes back its own transaction that holds it, the holder running on",
         Holder::RunsOnAsAClientTakesItsOwnTransactionBack, false, false, true, Between::AClientsOwnTransaction},
        {"a client takes the holder's step back, the holder running on", Holder::RunsOnAsAClientTakesItsStepBack,
         false},
        {"a client commits the holder's step and level, the holder running on", Holder::RunsOnAsAClientCommitsItsLevels,
         true},
        {"the holder steps on, running on", Holder::StepsOnAndRunsOn, true},
        {"a client leaves its own transaction that holds it open, the holder running on", Holder::RunsOn, true, false,
         true, Between::AClientsOwnTransaction},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    Kr::Entity* far = nullptr;
    Kr::Entity* widenedOnceItKept = nullptr;
    Kr::Entity* widenedByTheHolderAfter = nullptr;
    Holder how = Holder::TakesItsStepBack;
    AHolderAndItsInner held;
    held.insideItsRun = [&](ProbeCommand& inner) {
        AskedOfItsLevels::ask(inner, Call::CommitCommandAndRestart);
        widenAndSketch(inner, widenedOnceItKept, 6.0, nullptr);
        AskedOfItsLevels::ask(inner, Call::AbortTransaction);
        AskedOfItsLevels::ask(inner, Call::AbortTransaction);
        EXPECT_EQ(inner.transaction(), nullptr) << "it holds no level open";
        ProbeCommand& holder = *held.holder;
        switch (how) {
        case Holder::TakesItsStepBack: AskedOfItsLevels::ask(holder, Call::AbortTransaction); break;
        case Holder::TakesItsStepBackAsThePlainOneWishes:
            inner.whileItsEndWishes = [&holder] { AskedOfItsLevels::ask(holder, Call::AbortTransaction); };
            break;
        case Holder::TakesItsStepBackThenStepsAndCompletes:
            AskedOfItsLevels::ask(holder, Call::AbortTransaction);
            holder.beginStep(false, false);
            widenAndSketch(holder, widenedByTheHolderAfter, 9.0, nullptr);
            holder.destroy(Kv::CommandBase::eCompleted);
            break;
        case Holder::RestartsItsStep: AskedOfItsLevels::ask(holder, Call::AbortStepAndRestart); break;
        case Holder::FailsToCommitItsStep:
            Kr::FaultInjection::failNth(1);
            EXPECT_FALSE(AskedOfItsLevels::ask(holder, Call::Commit));
            EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
            Kr::FaultInjection::disarm();
            break;
        case Holder::StepsThenTakesTheFreshStepBack:
            holder.beginStep(false, false);
            widenAndSketch(holder, widenedByTheHolderAfter, 9.0, nullptr);
            AskedOfItsLevels::ask(holder, Call::AbortTransaction);
            break;
        case Holder::CommitsItsStepThenTakesItsLevelBack:
            EXPECT_TRUE(AskedOfItsLevels::ask(holder, Call::Commit));
            AskedOfItsLevels::ask(holder, Call::AbortTransaction);
            break;
        case Holder::LosesItsStepToAClientThenTakesItsLevelBackAndEnds:
            ASSERT_EQ(mainAsset->transactionMgr()->currentTransaction(), holder.transaction()) << "the holder's step";
            mainAsset->transactionMgr()->abort(false);
            AskedOfItsLevels::ask(holder, Call::AbortTransaction); // finds its step gone
            AskedOfItsLevels::ask(holder, Call::AbortTransaction);
            EXPECT_EQ(holder.transaction(), nullptr) << "it holds no level";
            holder.destroy(Kv::CommandBase::eCompleted); // inside its begin
            break;
        case Holder::LosesItsStepToAClientThenStepsAndCompletes:
            ASSERT_EQ(mainAsset->transactionMgr()->currentTransaction(), holder.transaction()) << "the holder's step";
            mainAsset->transactionMgr()->abort(false);
            holder.beginStep(false, false); // finds its step gone
            widenAndSketch(holder, widenedByTheHolderAfter, 9.0, nullptr);
            holder.destroy(Kv::CommandBase::eCompleted);
            break;
        case Holder::HasAClientCommitItsLevelsThenCompletes:
            ASSERT_EQ(mainAsset->transactionMgr()->currentTransaction(), holder.transaction()) << "the holder's step";
            EXPECT_TRUE(mainAsset->transactionMgr()->commit(false));
            EXPECT_TRUE(mainAsset->transactionMgr()->commit(false)) << "the holder's level";
            holder.destroy(Kv::CommandBase::eCompleted);
            break;
        case Holder::StepsOnUndoesTheStepThatHoldsItThenCompletes:
        case Holder::StepsOnUndoesAndRedoesTheStepThatHoldsItThenCompletes:
            holder.beginStep(false, false);
            ASSERT_TRUE(holder.canUndoStep());
            AskedOfItsLevels::ask(holder, Call::UndoStep);
            EXPECT_EQ(widthIn(held.innerWidened), 0.0) << "undone with the holder's step";
            if (how == Holder::StepsOnUndoesAndRedoesTheStepThatHoldsItThenCompletes) {
                AskedOfItsLevels::ask(holder, Call::RedoStep);
                EXPECT_EQ(widthIn(held.innerWidened), 4.0) << "redone with it";
            }
            widenAndSketch(holder, widenedByTheHolderAfter, 9.0, nullptr);
            holder.beginStep(false, false);
            holder.destroy(Kv::CommandBase::eCompleted);
            break;
        case Holder::StepsOnAndUndoesTheStepThatHoldsIt:
            holder.beginStep(false, false);
            AskedOfItsLevels::ask(holder, Call::UndoStep);
            EXPECT_EQ(widthIn(held.innerWidened), 0.0) << "undone with the holder's step";
            break;
        case Holder::RunsOnAsAClientTakesItsOwnTransactionBack:
            ASSERT_NE(mainAsset->transactionMgr()->currentTransaction(), holder.transaction()) << "the client's own";
            mainAsset->transactionMgr()->abort(false);
            EXPECT_EQ(widthIn(held.innerWidened), 0.0) << "taken back with it";
            break;
        case Holder::RunsOnAsAClientTakesItsStepBack:
            ASSERT_EQ(mainAsset->transactionMgr()->currentTransaction(), holder.transaction()) << "the holder's step";
            mainAsset->transactionMgr()->abort(false);
            break;
        case Holder::RunsOnAsAClientCommitsItsLevels:
            ASSERT_EQ(mainAsset->transactionMgr()->currentTransaction(), holder.transaction()) << "the holder's step";
            EXPECT_TRUE(mainAsset->transactionMgr()->commit(false));
            EXPECT_TRUE(mainAsset->transactionMgr()->commit(false)) << "the holder's level";
            break;
        case Holder::StepsOnAndRunsOn: holder.beginStep(false, false); break;
        case Holder::RunsOn: break;
        }
    };
    defineAHolderAndItsInner(held);
    int n = 0;
    for (const auto& c : cases) {
        for (const bool stacked : {false, true}) {
            SCOPED_TRACE(std::string(c.story) + (stacked ? ", the holder stacked" : ", the holder beside the stack"));
            how = c.holder;
            held.globalOver = nullptr;
            held.between = c.between;
            const auto ready = [&] {
                widenedOnceItKept = mainAsset->createEntity(sketchType()).get();
                widenedByTheHolderAfter = mainAsset->createEntity(sketchType()).get();
            };
            playAHolderCase(
                L"TakenBackByTheHolder" + std::to_wstring(n++), held, stacked ? L"HolderStacked" : L"RunsTheHolder",
                farAsset, far, ready, [&](const Stage&, std::size_t entities) {
                    EXPECT_TRUE(*held.innerRan) << "its requests ran";
                    EXPECT_EQ(widthIn(held.innerWidened), c.keptStands ? 4.0 : 0.0);
                    EXPECT_EQ(mainAsset->entities().size(), entities + (c.keptStands ? 1 : 0))
                        << "the plain one's sketch stands or goes with what it kept";
                    EXPECT_EQ(widthIn(widenedOnceItKept), 0.0) << "it took that back itself";
                    EXPECT_EQ(widthIn(held.heldWidened), c.holdersStepStands.value_or(c.keptStands) ? 3.0 : 0.0);
                    EXPECT_EQ(widthIn(widenedByTheHolderAfter), c.laterStands ? 9.0 : 0.0)
                        << "the holder's later work stands or goes by its own";
                    EXPECT_THAT(endEventsOf("InnerOfAHolder"),
                                ElementsAre(c.keptStands ? "end event 0/0" : "end event 4/0"))
                        << "what the plain one's end says";
                });
        }
    }
}

// A command run beside the stack keeps its first level inside the levels of the stacked command that
// runs it, with nothing beneath them, then takes back what it did since and holds no level open; that
// command then undoes, mid-command, what holds the kept level, or that level itself. A
// commit-and-restart that commits its level into the design's history leaves the kept level standing
// alone there, and a step begun above its lone command level makes the kept level, committed inside
// that level, a step that its undo steps back over. Where the last undo left the kept level out of the
// design, the plain one, asked to complete by its run, ends aborted; redone, it stands, and the plain
// one completes.
TEST_F(GlobalStepsTest, WhatOneRunBesideTheStackKeptInsideALoneHoldersLevelsGoesWithTheHoldersUndoOfIt)
{
    using Call = AskedOfItsLevels::Call;
    enum class Holds { AStepItRestartsOver, ItsCommandLevelAloneThenAStep };
    const struct {
        const char* story;
        Holds holds;
        /// The holder's mid-command undos and redos, in turn from an undo.
        int replays;
    } cases[] = {
        {"the level the holder's restart committed, undone", Holds::AStepItRestartsOver, 1},
        {"that level undone, then redone", Holds::AStepItRestartsOver, 2},
        {"that level undone, redone and undone again", Holds::AStepItRestartsOver, 3},
        {"the kept level itself undone by the holder's step above it", Holds::ItsCommandLevelAloneThenAStep, 1},
        {"the kept level itself undone, then redone", Holds::ItsCommandLevelAloneThenAStep, 2},
        {"the kept level itself undone, redone and undone again", Holds::ItsCommandLevelAloneThenAStep, 3},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Entity* keptWidened = nullptr;
    Kr::Entity* widenedOnceItKept = nullptr;
    Holds holds = Holds::AStepItRestartsOver;
    int replays = 0;
    std::optional<bool> innerRan;
    std::optional<double> keptAfterTheReplays;
    ProbeCommand* holder = nullptr;
    defineProbe(
        L"KeptInALoneHolder",
        [&](ProbeCommand& command) {
            command.onBeginWork = [&](ProbeCommand& begun) {
                begun.beginStep(false, false);
                innerRan = widenAndSketch(begun, keptWidened, 4.0, mainAsset);
                AskedOfItsLevels::ask(begun, Call::CommitCommandAndRestart);
                widenAndSketch(begun, widenedOnceItKept, 6.0, nullptr);
                AskedOfItsLevels::ask(begun, Call::AbortTransaction);
                AskedOfItsLevels::ask(begun, Call::AbortTransaction);
                EXPECT_EQ(begun.transaction(), nullptr) << "it holds no level open";
                if (holds == Holds::AStepItRestartsOver) {
                    AskedOfItsLevels::ask(*holder, Call::CommitCommandAndRestart);
                    AskedOfItsLevels::ask(*holder, Call::AbortTransaction); // the fresh level alone
                } else {
                    AskedOfItsLevels::ask(*holder, Call::BeginInnerStep);
                }
                for (int replay = 0; replay < replays; ++replay)
                    AskedOfItsLevels::ask(*holder, replay % 2 == 0 ? Call::UndoStep : Call::RedoStep);
                keptAfterTheReplays = widthIn(keptWidened);
            };
        },
        false);
    defineProbe(L"LoneHolder", [&](ProbeCommand& command) {
        command.onBeginWork = [&](ProbeCommand& begun) {
            holder = &begun;
            begun.beginStep(false, false);
            if (holds == Holds::ItsCommandLevelAloneThenAStep)
                AskedOfItsLevels::ask(begun, Call::AbortTransaction); // its command level alone
            run(L"KeptInALoneHolder");
        };
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        holds = c.holds;
        replays = c.replays;
        innerRan.reset();
        keptAfterTheReplays.reset();
        keptWidened = mainAsset->createEntity(sketchType()).get();
        widenedOnceItKept = mainAsset->createEntity(sketchType()).get();
        ASSERT_NE(widenedOnceItKept, nullptr);
        const Kr::DesignSnapshot before = document->snapshot();
        const std::size_t entities = mainAsset->entities().size();
        const bool keptStands = c.replays % 2 == 0;
        journal().clear();

        run(L"LoneHolder");
        ASSERT_TRUE(innerRan.has_value()) << "the plain one began";
        EXPECT_TRUE(*innerRan) << "its requests ran";
        EXPECT_EQ(keptAfterTheReplays, keptStands ? 4.0 : 0.0) << "replayed by the holder's undo and redo";
        EXPECT_EQ(widthIn(keptWidened), keptStands ? 4.0 : 0.0);
        EXPECT_EQ(mainAsset->entities().size(), entities + (keptStands ? 1 : 0))
            << "the plain one's sketch stands or goes with what it kept";
        EXPECT_EQ(widthIn(widenedOnceItKept), 0.0) << "it took that back itself";
        EXPECT_THAT(endEventsOf("KeptInALoneHolder"), ElementsAre(keptStands ? "end event 0/0" : "end event 4/0"))
            << "what the plain one's end says";
        ASSERT_EQ(manager->activeCommand(), holder);
        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        if (c.holds == Holds::ItsCommandLevelAloneThenAStep) {
            EXPECT_EQ(document->snapshot(), before) << "the holder's cancel takes back its level, with the kept one";
        }
        expectNothingLeftOpen(document->transactionMgr());
        // A level left undone stays on the design's redo list, where the next case's redo would find
        // it first.
        document->transactionMgr()->trimRedo();
    }
}

// A global command stacked alone over the main and a second document holds a step, widening a main
// sketch, and runs a global plain one beside the stack that holds its levels in the second document
// alone: it keeps its first level inside the holder's step part there, then takes back what it did
// since and holds no level open. Where the holder's levels commit, in its end or by a client's own
// commits, the kept level is read in the document where it was kept, and the plain one completes;
// the holder's cancel takes it back, and the plain one ends aborted. A client that commits the
// holder's levels in the main document alone leaves their parts in the second one to the holder's
// end, which closes them, so that nothing is left open.
TEST_F(GlobalStepsTest, WhatOneRunBesideTheStackKeptInAGlobalLoneHoldersStepElsewhereIsReadWhereItWasKept)
{
    using Call = AskedOfItsLevels::Call;
    enum class Then {
        Completes,
        ClientCommitsBothThenCompletes,
        ClientCommitsTheMainOnesThenCompletes,
        ClientCommitsBothRunningOn,
        RunsOn,
        Cancels
    };
    const struct {
        const char* story;
        Then then;
        bool stands;
    } cases[] = {
        {"the holder completes", Then::Completes, true},
        {"a client commits the holder's levels in both documents, then it completes holding none",
         Then::ClientCommitsBothThenCompletes, true},
        {"a client commits the holder's levels in the main document alone, then it completes",
         Then::ClientCommitsTheMainOnesThenCompletes, true},
        {"a client commits the holder's levels in both documents, the holder running on",
         Then::ClientCommitsBothRunningOn, true},
        {"the holder running on", Then::RunsOn, true},
        {"the holder cancels", Then::Cancels, false},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = open(L"KeptElsewhere")->assets().front().get();
    Kr::TransactionMgr* main = mainAsset->transactionMgr();
    Kr::TransactionMgr* there = farAsset->transactionMgr();
    Kr::Entity* farKept = nullptr;
    Kr::Entity* farOnceItKept = nullptr;
    Kr::Entity* mainHeld = nullptr;
    ProbeCommand* holder = nullptr;
    Then then = Then::Completes;
    std::optional<bool> innerRan;
    defineProbe(
        L"KeptElsewhere",
        [&](ProbeCommand& command) {
            command.removeAssetForEdit(0);
            command.addAssetForEdit(farAsset);
            command.globalCommand(true);
            command.onBeginWork = [&](ProbeCommand& begun) {
                begun.beginStep(false, false);
                innerRan = widenAndSketch(begun, farKept, 4.0, nullptr);
                AskedOfItsLevels::ask(begun, Call::CommitCommandAndRestart);
                widenAndSketch(begun, farOnceItKept, 6.0, nullptr);
                AskedOfItsLevels::ask(begun, Call::AbortTransaction);
                AskedOfItsLevels::ask(begun, Call::AbortTransaction);
                EXPECT_EQ(begun.transaction(), nullptr) << "it holds no level open";
                EXPECT_EQ(widthIn(farKept), 4.0) << "kept inside the holder's step";
                const bool both =
                    then == Then::ClientCommitsBothThenCompletes || then == Then::ClientCommitsBothRunningOn;
                const bool mainOnes = both || then == Then::ClientCommitsTheMainOnesThenCompletes;
                for (int level = 0; level < 2; ++level) {
                    if (both) {
                        EXPECT_TRUE(there->commit(false));
                    }
                }
                for (int level = 0; level < 2; ++level) {
                    if (mainOnes) {
                        EXPECT_TRUE(main->commit(false));
                    }
                }
                if (then == Then::Cancels)
                    holder->destroy(Kv::CommandBase::eCancelled);
                else if (then != Then::RunsOn && then != Then::ClientCommitsBothRunningOn)
                    holder->destroy(Kv::CommandBase::eCompleted);
            };
        },
        false);
    defineProbe(L"GlobalLoneHolder", [&](ProbeCommand& command) {
        command.addAssetForEdit(farAsset);
        command.globalCommand(true);
        command.onBeginWork = [&](ProbeCommand& begun) {
            holder = &begun;
            begun.beginStep(false, false);
            widenAndSketch(begun, mainHeld, 3.0, nullptr);
            run(L"KeptElsewhere");
        };
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        then = c.then;
        innerRan.reset();
        farKept = farAsset->createEntity(sketchType()).get();
        farOnceItKept = farAsset->createEntity(sketchType()).get();
        mainHeld = mainAsset->createEntity(sketchType()).get();
        journal().clear();

        run(L"GlobalLoneHolder");
        ASSERT_TRUE(innerRan.has_value()) << "the plain one began";
        EXPECT_TRUE(*innerRan) << "its requests ran";
        if (manager->activeCommand() == holder)
            run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(mainHeld), c.stands ? 3.0 : 0.0) << "the holder's work goes by its end";
        EXPECT_EQ(widthIn(farKept), c.stands ? 4.0 : 0.0) << "what the plain one kept goes with the holder's step";
        EXPECT_EQ(widthIn(farOnceItKept), 0.0) << "it took that back itself";
        EXPECT_THAT(endEventsOf("KeptElsewhere"), ElementsAre(c.stands ? "end event 0/0" : "end event 4/0"))
            << "what the plain one's end says";
        expectNothingLeftOpen(main);
        expectNothingLeftOpen(there);
    }
}

// A global command stacked alone, whose own document is the second one, holds a step over both
// documents and runs a plain one beside the stack, which keeps its first level inside the holder's
// step part in the main document, takes back what it did since and ends the holder from its run;
// the holder's wish closes its own document. What the plain one kept is read in its own document,
// where the holder's end left it: kept where the holder completes, and the plain one completes;
// taken back where it is cancelled, and the plain one ends aborted. Kept, it is read again as the
// plain one ends: a client that undoes the holder's level inside its run took it out, and the plain
// one ends aborted.
TEST_F(GlobalStepsTest, WhatOneRunBesideTheStackKeptInAHoldersStepIsReadWhereTheHoldersOwnDocumentClosesAtItsEnd)
{
    using Call = AskedOfItsLevels::Call;
    constexpr auto completed = Kv::CommandBase::eCompleted;
    constexpr auto cancelled = Kv::CommandBase::eCancelled;
    const struct {
        const char* story;
        Kv::CommandBase::ETerminationReason ends;
        bool undoneAfter;
        bool stands;
    } cases[] = {
        {"completed", completed, false, true},
        {"cancelled", cancelled, false, false},
        {"completed, then undone by a client", completed, true, false},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const std::wstring suffix = std::to_wstring(n++);
        Kr::Document* own = open(L"HoldersOwn" + suffix);
        Kr::Asset* ownAsset = own->assets().front().get();
        Kr::Entity* held = mainAsset->createEntity(sketchType()).get();
        Kr::Entity* kept = mainAsset->createEntity(sketchType()).get();
        Kr::Entity* once = mainAsset->createEntity(sketchType()).get();
        Kr::Entity* ownSketch = ownAsset->createEntity(sketchType()).get();
        ProbeCommand* holder = nullptr;
        const std::wstring plain = L"KeptInTheClosingOnes" + suffix;
        const std::wstring holding = L"ClosesItsOwn" + suffix;
        defineProbe(
            plain,
            [&](ProbeCommand& command) {
                command.onBeginWork = [&](ProbeCommand& begun) {
                    begun.beginStep(false, false);
                    widenAndSketch(begun, kept, 4.0, nullptr);
                    AskedOfItsLevels::ask(begun, Call::CommitCommandAndRestart);
                    widenAndSketch(begun, once, 6.0, nullptr);
                    AskedOfItsLevels::ask(begun, Call::AbortTransaction);
                    AskedOfItsLevels::ask(begun, Call::AbortTransaction);
                    holder->whileItsEndWishes = [&] { Kr::DocumentMgr::get().closeDocument(own); };
                    holder->destroy(c.ends);
                    if (c.undoneAfter) {
                        EXPECT_TRUE(mainAsset->transactionMgr()->undo());
                    }
                };
            },
            false);
        defineProbe(holding, [&](ProbeCommand& command) {
            globalFromItsOwn(command, ownAsset, mainAsset);
            command.onBeginWork = [&](ProbeCommand& begun) {
                holder = &begun;
                begun.beginStep(false, false);
                widenAndSketch(begun, held, 3.0, nullptr);
                widenAndSketch(begun, ownSketch, 2.0, nullptr);
                run(plain);
            };
        });
        journal().clear();

        run(holding);
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(own));
        EXPECT_EQ(widthIn(held), c.stands ? 3.0 : 0.0) << "the holder's work goes by its end";
        EXPECT_EQ(widthIn(kept), c.stands ? 4.0 : 0.0) << "what the plain one kept goes with the holder's step";
        EXPECT_EQ(widthIn(once), 0.0) << "it took that back itself";
        EXPECT_THAT(endEventsOf(std::string(plain.begin(), plain.end())),
                    ElementsAre(c.stands ? "end event 0/0" : "end event 4/0"))
            << "what the plain one's end says";
        expectNothingLeftOpen(mainAsset->transactionMgr());
        mainAsset->transactionMgr()->trimRedo();
    }
}

// A global command over the main and a second document holds a step with work in both; a client
// commits its step and its level in the main document alone, takes both back there, takes back the
// step alone, or commits both and undoes the level. The command's end, inside its begin or once begun,
// closes their parts still open in the second document, and so do the command's own commits or aborts
// of those levels, asked before it ends, so that nothing is left open there, held by nobody. Each
// global level is kept or taken back whole: a part the client committed leaves the others to close as
// the command says, kept where it completes, taken back where it is cancelled, also once undone, as it
// is still in the history, where a redo brings it back; a part the client took back takes the others
// back with it, and a command none of whose work stands says it aborted.
TEST_F(GlobalStepsTest, AGlobalCommandsPartsLeftOpenElsewhereByAClientInItsMainDocumentCloseWithTheMainOnes)
{
    using Call = AskedOfItsLevels::Call;
    constexpr auto completed = Kv::CommandBase::eCompleted;
    constexpr auto cancelled = Kv::CommandBase::eCancelled;
    enum class Client { CommitsBoth, TakesBothBack, TakesTheStepBack, CommitsBothAndUndoes };
    const struct {
        const char* story;
        Client client;
        bool insideItsBegin;
        Kv::CommandBase::ETerminationReason ends;
        /// What the command asks twice of its levels first, if anything.
        std::optional<Call> asks;
        /// Whether its parts in the second document stand.
        bool farStands;
        /// What its end says, once begun.
        const char* endSays;
    } cases[] = {
        {"committed, completed inside its begin", Client::CommitsBoth, true, completed, {}, true, nullptr},
        {"committed, completed once begun", Client::CommitsBoth, false, completed, {}, true, "end event 0/0"},
        {"committed, cancelled inside its begin", Client::CommitsBoth, true, cancelled, {}, false, nullptr},
        {"committed, cancelled once begun", Client::CommitsBoth, false, cancelled, {}, false, "end event 1/1"},
        {"committed, the command committing its levels, then completed", Client::CommitsBoth, true, completed,
         Call::Commit, true, nullptr},
        {"committed, the command taking its levels back, then completed", Client::CommitsBoth, true, completed,
         Call::AbortTransaction, false, nullptr},
        {"taken back, completed inside its begin", Client::TakesBothBack, true, completed, {}, false, nullptr},
        {"taken back, completed once begun", Client::TakesBothBack, false, completed, {}, false, "end event 4/0"},
        {"taken back, the command committing its levels, then completed", Client::TakesBothBack, false, completed,
         Call::Commit, false, "end event 4/0"},
        {"the step taken back, completed once begun",
         Client::TakesTheStepBack,
         false,
         completed,
         {},
         false,
         "end event 0/0"},
        {"the step taken back, the command committing its levels, then completed", Client::TakesTheStepBack, false,
         completed, Call::Commit, false, "end event 0/0"},
        {"committed and undone, completed once begun",
         Client::CommitsBothAndUndoes,
         false,
         completed,
         {},
         true,
         "end event 0/0"},
        {"committed and undone, the command committing its levels, then completed", Client::CommitsBothAndUndoes, false,
         completed, Call::Commit, true, "end event 0/0"},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = open(L"LeftOpenElsewhere")->assets().front().get();
    Kr::TransactionMgr* main = mainAsset->transactionMgr();
    Kr::TransactionMgr* there = farAsset->transactionMgr();
    Kr::Entity* mainSketch = nullptr;
    Kr::Entity* farSketch = nullptr;
    const auto* playing = &cases[0];
    std::optional<int> depthOnceAsked;
    ProbeCommand* made = nullptr;
    defineProbe(L"ClosedInTheMainAlone", [&](ProbeCommand& command) {
        command.addAssetForEdit(farAsset);
        command.globalCommand(true);
        command.onBeginWork = [&](ProbeCommand& begun) {
            made = &begun;
            begun.beginStep(false, false);
            widenAndSketch(begun, mainSketch, 3.0, nullptr);
            widenAndSketch(begun, farSketch, 5.0, nullptr);
            EXPECT_EQ(openDepth(there), 2) << "its level and step span the second document";
            switch (playing->client) {
            case Client::CommitsBoth:
                EXPECT_TRUE(main->commit(false));
                EXPECT_TRUE(main->commit(false));
                break;
            case Client::TakesBothBack:
                EXPECT_TRUE(main->abort(false));
                EXPECT_TRUE(main->abort(false));
                break;
            case Client::TakesTheStepBack: EXPECT_TRUE(main->abort(false)); break;
            case Client::CommitsBothAndUndoes:
                EXPECT_TRUE(main->commit(false));
                EXPECT_TRUE(main->commit(false));
                EXPECT_TRUE(main->undo());
                break;
            }
            if (playing->asks) {
                AskedOfItsLevels::ask(begun, *playing->asks);
                AskedOfItsLevels::ask(begun, *playing->asks);
                depthOnceAsked = openDepth(there);
            }
            if (playing->insideItsBegin)
                begun.destroy(playing->ends);
        };
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        playing = &c;
        depthOnceAsked.reset();
        mainSketch = mainAsset->createEntity(sketchType()).get();
        farSketch = farAsset->createEntity(sketchType()).get();
        journal().clear();

        run(L"ClosedInTheMainAlone");
        if (manager->activeCommand() == made)
            run(c.ends == completed ? L"CommitCommand" : L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        if (c.asks) {
            EXPECT_EQ(depthOnceAsked, 0) << "its own asks closed its parts there";
        }
        EXPECT_EQ(widthIn(mainSketch), c.client == Client::CommitsBoth ? 3.0 : 0.0) << "as the client left it";
        EXPECT_EQ(widthIn(farSketch), c.farStands ? 5.0 : 0.0) << "each level kept or taken back whole";
        if (c.endSays) {
            EXPECT_THAT(endEventsOf("ClosedInTheMainAlone"), ElementsAre(c.endSays));
        }
        EXPECT_EQ(openDepth(there), 0) << "nothing left open in the second document";
        expectNothingLeftOpen(main);
        expectNothingLeftOpen(there);
        main->trimRedo();
        there->trimRedo();
    }
}

// A global command whose own document is the second one, its main asset's, holds a step with work in
// both documents; that document closes while it runs, inside its begin or once begun, or as its end
// asks its wish, also once a client committed its levels there. Its parts went with that document,
// which is no taking back of its levels: as it completes, their parts in the session's document are
// kept, as its own, the closed document's no more. So too where a client took the step's part there
// back before the document closed: the command's commit of its step, asked as the close is announced
// or once the document went, commits its part in the session's document.
TEST_F(GlobalStepsTest, AGlobalCommandsPartsOutsideItsOwnDocumentAreKeptWhereThatDocumentClosesAsItRuns)
{
    enum class Closed {
        InsideItsBegin,
        OnceBegun,
        ByItsWish,
        ByItsWishOnceAClientCommittedThere,
        OnceAClientTookItsStepBackThereAskingTheStepsCommitAsItIsToldSo,
        OnceAClientTookItsStepBackThereAskingTheStepsCommitAfter
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    int n = 0;
    for (const Closed closed :
         {Closed::InsideItsBegin, Closed::OnceBegun, Closed::ByItsWish, Closed::ByItsWishOnceAClientCommittedThere,
          Closed::OnceAClientTookItsStepBackThereAskingTheStepsCommitAsItIsToldSo,
          Closed::OnceAClientTookItsStepBackThereAskingTheStepsCommitAfter}) {
        SCOPED_TRACE(static_cast<int>(closed));
        const std::wstring id = L"OwnDocumentClosed" + std::to_wstring(n++);
        Kr::Document* own = open(id);
        Kr::Asset* ownAsset = own->assets().front().get();
        Kr::Entity* mainSketch = mainAsset->createEntity(sketchType()).get();
        Kr::Entity* ownSketch = ownAsset->createEntity(sketchType()).get();
        ProbeCommand* made = nullptr;
        defineProbe(id, [&](ProbeCommand& command) {
            globalFromItsOwn(command, ownAsset, mainAsset);
            command.onBeginWork = [&](ProbeCommand& begun) {
                made = &begun;
                begun.beginStep(false, false);
                widenAndSketch(begun, mainSketch, 3.0, nullptr);
                widenAndSketch(begun, ownSketch, 5.0, nullptr);
                EXPECT_EQ(openDepth(mainAsset->transactionMgr()), 2) << "its level and step span the main document";
                if (closed == Closed::InsideItsBegin)
                    Kr::DocumentMgr::get().closeDocument(own);
                if (closed == Closed::ByItsWishOnceAClientCommittedThere) {
                    EXPECT_TRUE(ownAsset->transactionMgr()->commit(false));
                    EXPECT_TRUE(ownAsset->transactionMgr()->commit(false));
                }
                if (closed == Closed::ByItsWish || closed == Closed::ByItsWishOnceAClientCommittedThere)
                    begun.whileItsEndWishes = [&] { Kr::DocumentMgr::get().closeDocument(own); };
            };
        });
        journal().clear();

        run(id);
        ASSERT_EQ(manager->activeCommand(), made);
        if (closed == Closed::OnceBegun)
            Kr::DocumentMgr::get().closeDocument(own);
        const bool toldSo = closed == Closed::OnceAClientTookItsStepBackThereAskingTheStepsCommitAsItIsToldSo;
        if (toldSo || closed == Closed::OnceAClientTookItsStepBackThereAskingTheStepsCommitAfter) {
            ASSERT_TRUE(ownAsset->transactionMgr()->abort(false)) << "the client takes the step's part back";
            std::optional<bool> committed;
            const auto commitTheStep = [&] {
                committed = AskedOfItsLevels::ask(*made, AskedOfItsLevels::Call::Commit);
            };
            {
                ActsOnceAtClose listener(AtClose::ToldThatItClosed);
                if (toldSo)
                    listener.work = commitTheStep;
                Kr::DocumentMgr::get().closeDocument(own);
            }
            if (!toldSo)
                commitTheStep();
            EXPECT_EQ(committed, true) << "its part in the session's document";
            EXPECT_EQ(widthIn(mainSketch), 3.0);
        }
        run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(own));
        EXPECT_EQ(widthIn(mainSketch), 3.0) << "kept in the session's document";
        EXPECT_THAT(endEventsOf(std::string(id.begin(), id.end())), ElementsAre("end event 0/0"));
        expectNothingLeftOpen(mainAsset->transactionMgr());
    }
}

// A global command over the main and a second document holds a step with work in both. Its step's
// commit fails in the second document, mid-command or as its end commits, or its step is taken back;
// an entity observer of that taking back there commits the command's levels or takes them back,
// cancels or completes the command, a client having committed the main part of a step that is taken back first,
// or throws, which goes on to what asked for the commit.
// The level whose commit or abort is under way is closed alike in both documents, once, and nothing
// is left open there: all that was done goes back, and an end whose levels went says so.
TEST_F(GlobalStepsTest, AGlobalLevelWhoseCommitOrAbortIsUnderWayClosesWholeAsAnObserverOfItClosesIt)
{
    using Call = AskedOfItsLevels::Call;
    enum class Asked { CommitOfTheStep, EndsCompleted, AbortOfTheStep };
    enum class Observer { Cancels, Completes, Commits, Aborts, CommitsTheMainPartThenCancels, Throws };
    const struct {
        const char* story;
        Asked asked;
        /// Which commit fails: the second one is the step's in the second document, the fourth the
        /// command level's there; none for an abort.
        int failing;
        Observer observer;
        const char* endSays;
    } cases[] = {
        {"the step's commit fails, the observer cancels", Asked::CommitOfTheStep, 2, Observer::Cancels,
         "end event 1/1"},
        {"the step's commit fails, the observer commits", Asked::CommitOfTheStep, 2, Observer::Commits,
         "end event 0/0"},
        {"the step's commit fails, the observer aborts", Asked::CommitOfTheStep, 2, Observer::Aborts, "end event 0/0"},
        {"the end's commit of the step fails, the observer commits", Asked::EndsCompleted, 2, Observer::Commits,
         "end event 4/0"},
        {"the end's commit of the step fails, the observer aborts", Asked::EndsCompleted, 2, Observer::Aborts,
         "end event 4/0"},
        {"the end's commit of the level fails, the observer commits", Asked::EndsCompleted, 4, Observer::Commits,
         "end event 4/0"},
        {"the end's commit of the level fails, the observer aborts", Asked::EndsCompleted, 4, Observer::Aborts,
         "end event 4/0"},
        {"the step is taken back, the observer commits its main part and cancels", Asked::AbortOfTheStep, 0,
         Observer::CommitsTheMainPartThenCancels, "end event 1/1"},
        {"the step's commit fails, the observer throws", Asked::CommitOfTheStep, 2, Observer::Throws, "end event 0/0"},
        {"the end's commit of the level fails, the observer throws", Asked::EndsCompleted, 4, Observer::Throws,
         "end event 4/0"},
        {"the step is taken back, the observer completes", Asked::AbortOfTheStep, 0, Observer::Completes,
         "end event 4/0"},
    };
    AStepInBoth step;
    defineAStepInBoth(L"ClosingUnderWay", step);
    Kr::TransactionMgr* main = step.mainAsset->transactionMgr();
    Kr::TransactionMgr* there = step.farAsset->transactionMgr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        step.freshSketches();
        journal().clear();
        run(L"ClosingUnderWay");
        ASSERT_EQ(manager->activeCommand(), step.made);
        AbortingObserver observer;
        bool heard = false;
        observer.onAbort = [&] {
            heard = true;
            switch (c.observer) {
            case Observer::Cancels: step.made->destroy(Kv::CommandBase::eCancelled); break;
            case Observer::Completes: step.made->destroy(Kv::CommandBase::eCompleted); break;
            case Observer::Commits: AskedOfItsLevels::ask(*step.made, Call::Commit); break;
            case Observer::Aborts: AskedOfItsLevels::ask(*step.made, Call::AbortTransaction); break;
            case Observer::CommitsTheMainPartThenCancels:
                EXPECT_TRUE(main->commit(false));
                step.made->destroy(Kv::CommandBase::eCancelled);
                break;
            case Observer::Throws: throw std::runtime_error("observer");
            }
        };
        step.farSketch->subscribe(&observer);
        if (c.failing)
            Kr::FaultInjection::failNth(c.failing);
        std::string said;
        try {
            switch (c.asked) {
            case Asked::CommitOfTheStep: AskedOfItsLevels::ask(*step.made, Call::Commit); break;
            case Asked::EndsCompleted: run(L"CommitCommand"); break;
            case Asked::AbortOfTheStep: AskedOfItsLevels::ask(*step.made, Call::AbortTransaction); break;
            }
        } catch (const std::runtime_error& thrown) {
            said = thrown.what();
        }
        EXPECT_EQ(said, c.observer == Observer::Throws ? "observer" : "");
        if (c.failing) {
            EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
        }
        Kr::FaultInjection::disarm();
        step.farSketch->unsubscribe(&observer);
        EXPECT_TRUE(heard);
        if (manager->activeCommand() == step.made)
            run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(step.mainSketch), 0.0) << "taken back in the main document";
        EXPECT_EQ(widthIn(step.farSketch), 0.0) << "and in the second one";
        EXPECT_THAT(endEventsOf("ClosingUnderWay"), ElementsAre(c.endSays));
        expectNothingLeftOpen(main);
        expectNothingLeftOpen(there);
    }
}

// A global command over the main and a second document holds a step with work in both; its step's
// commit, asked while it runs, fails in the second document, and an entity observer of that taking
// back there ends the command, or asks for the commit of its step and then of its level. Its end
// commits the level beneath the step before the failed commit can take the step's main part back,
// which stays committed there, as the application log says: a command that completes or is preempted
// is told it aborted, as one whose end's own commit of the step failed is. One cancelled takes it all
// back. The command's own commit of its level is refused while that commit is under way, which then
// takes the step back whole; the command, completed later, kept nothing. The level's commit, by the
// end or by the later completion, tells it commits.
TEST_F(GlobalStepsTest, AGlobalCommandEndedAsItsStepsCommitFailsInAnotherDocumentIsNotToldItCompleted)
{
    constexpr auto itsOwnCommits = Kv::CommandBase::eNotEnded;
    const struct {
        /// How the observer ends the command, or whether it asks the command's own commits.
        Kv::CommandBase::ETerminationReason ends;
        double mainWidth;
        const char* endSays;
    } cases[] = {
        {Kv::CommandBase::eCompleted, 3.0, "end event 4/0"},
        {Kv::CommandBase::ePreempted, 3.0, "end event 4/2"},
        {Kv::CommandBase::eCancelled, 0.0, "end event 1/1"},
        {itsOwnCommits, 0.0, "end event 0/0"},
    };
    AStepInBoth step;
    defineAStepInBoth(L"EndedAsItsStepFails", step);
    Kr::TransactionMgr* main = step.mainAsset->transactionMgr();
    Kr::TransactionMgr* there = step.farAsset->transactionMgr();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ends));
        step.freshSketches();
        journal().clear();
        Kr::AppLogMgr::get().clear();
        run(L"EndedAsItsStepFails");
        ASSERT_EQ(manager->activeCommand(), step.made);
        bool levelsCommitTold = false;
        step.made->whileItsLevelCommits = [&levelsCommitTold] { levelsCommitTold = true; };
        AbortingObserver observer;
        std::optional<bool> levelCommitted;
        observer.onAbort = [&] {
            if (c.ends != itsOwnCommits) {
                step.made->destroy(c.ends);
                return;
            }
            EXPECT_FALSE(AskedOfItsLevels::ask(*step.made, AskedOfItsLevels::Call::Commit)) << "its step's commit";
            levelCommitted = AskedOfItsLevels::ask(*step.made, AskedOfItsLevels::Call::Commit);
        };
        step.farSketch->subscribe(&observer);
        // The first commit is the step's part in the main document, the second its part there.
        Kr::FaultInjection::failNth(2);
        EXPECT_FALSE(AskedOfItsLevels::ask(*step.made, AskedOfItsLevels::Call::Commit));
        EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
        Kr::FaultInjection::disarm();
        step.farSketch->unsubscribe(&observer);
        EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";
        if (c.ends == itsOwnCommits) {
            EXPECT_EQ(levelCommitted, false) << "refused while the step's commit is under way";
            ASSERT_EQ(manager->activeCommand(), step.made);
            run(L"CommitCommand");
        }

        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(levelsCommitTold, c.ends != Kv::CommandBase::eCancelled) << "the level's end tells it commits";
        EXPECT_EQ(widthIn(step.farSketch), 0.0) << "the failed part is taken back";
        EXPECT_EQ(widthIn(step.mainSketch), c.mainWidth);
        std::vector<Kr::AppLogMgr::Line> said = Kr::AppLogMgr::get().lines();
        std::erase_if(said, [](const Kr::AppLogMgr::Line& line) { return line.infoType != Kr::AppLogMgr::Error; });
        EXPECT_EQ(said.size(), c.mainWidth == 0.0 ? 0u : 1u) << "what stays committed is said";
        EXPECT_THAT(endEventsOf("EndedAsItsStepFails"), ElementsAre(c.endSays));
        expectNothingLeftOpen(main);
        expectNothingLeftOpen(there);
        main->trimRedo();
    }
}

// A global command over the main and a second document holds a step with work in both, inside whose
// part there a client left a transaction of its own open. The step's commit, asked while the command
// runs, commits its main part, then fails to commit the client's transaction into the part there; an
// entity observer of that taking back asks for the command's commit once or twice, or ends it. The
// step is committed in both documents all the same, without the client's work, and both commits of
// it say so; the command's level beneath it stays open in both until the command's end, which keeps
// the step or takes it all back. Nothing is said to stay committed.
TEST_F(GlobalStepsTest, AGlobalStepWhoseClientsTransactionFailsInsideItsPartElsewhereIsKeptWhole)
{
    enum class Observer { DoesNothing, CommitsOnce, CommitsTwice, Completes };
    const struct {
        const char* story;
        Observer observer;
        /// What the observer's commits answer: the first commits the step's part there, the second
        /// is the level's, refused while the step's commit is under way.
        std::vector<bool> answers;
        const wchar_t* ends;
        double width;
        const char* endSays;
    } cases[] = {
        {"the observer does nothing", Observer::DoesNothing, {}, L"CommitCommand", 1.0, "end event 0/0"},
        {"the observer commits", Observer::CommitsOnce, {true}, L"CommitCommand", 1.0, "end event 0/0"},
        {"the observer commits twice", Observer::CommitsTwice, {true, false}, L"CommitCommand", 1.0, "end event 0/0"},
        {"the observer commits, the command is cancelled",
         Observer::CommitsOnce,
         {true},
         L"CancelCommand",
         0.0,
         "end event 1/1"},
        {"the observer completes the command", Observer::Completes, {}, nullptr, 1.0, "end event 0/0"},
    };
    AStepInBoth step;
    defineAStepInBoth(L"ClientsInsideFails", step);
    Kr::TransactionMgr* main = step.mainAsset->transactionMgr();
    Kr::TransactionMgr* there = step.farAsset->transactionMgr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        step.freshSketches();
        journal().clear();
        Kr::AppLogMgr::get().clear();
        run(L"ClientsInsideFails");
        ASSERT_EQ(manager->activeCommand(), step.made);
        there->start(L"Client", "Client");
        step.farSketch->setValue("width", 6.0);
        AbortingObserver observer;
        std::vector<bool> answers;
        observer.onAbort = [&] {
            switch (c.observer) {
            case Observer::DoesNothing: break;
            case Observer::CommitsTwice:
                answers.push_back(AskedOfItsLevels::ask(*step.made, AskedOfItsLevels::Call::Commit));
                [[fallthrough]];
            case Observer::CommitsOnce:
                answers.push_back(AskedOfItsLevels::ask(*step.made, AskedOfItsLevels::Call::Commit));
                break;
            case Observer::Completes: step.made->destroy(Kv::CommandBase::eCompleted); break;
            }
        };
        step.farSketch->subscribe(&observer);
        // The first commit is the step's part in the main document, the second the client's
        // transaction there.
        Kr::FaultInjection::failNth(2);
        const bool committed = AskedOfItsLevels::ask(*step.made, AskedOfItsLevels::Call::Commit);
        EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
        Kr::FaultInjection::disarm();
        step.farSketch->unsubscribe(&observer);
        EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";

        EXPECT_TRUE(committed);
        EXPECT_EQ(answers, c.answers) << "the observer's commits";
        EXPECT_EQ(widthIn(step.mainSketch), 3.0);
        EXPECT_EQ(widthIn(step.farSketch), 5.0);
        EXPECT_EQ(openDepth(there), openDepth(main)) << "the command's level stands alike in both";
        if (c.ends) {
            ASSERT_EQ(manager->activeCommand(), step.made);
            EXPECT_EQ(openDepth(main), 1);
            run(c.ends);
        }
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(step.mainSketch), 3.0 * c.width);
        EXPECT_EQ(widthIn(step.farSketch), 5.0 * c.width);
        std::vector<Kr::AppLogMgr::Line> said = Kr::AppLogMgr::get().lines();
        std::erase_if(said, [](const Kr::AppLogMgr::Line& line) { return line.infoType != Kr::AppLogMgr::Error; });
        EXPECT_TRUE(said.empty()) << "nothing is said to stay committed";
        EXPECT_THAT(endEventsOf("ClientsInsideFails"), ElementsAre(c.endSays));
        expectNothingLeftOpen(main);
        expectNothingLeftOpen(there);
        main->trimRedo();
        there->trimRedo();
    }
}

// As above, with a step whose hooks are journaled: the step's end is told once, as completed, with its
// caches, where the observer of that taking back commits the step once or twice as where it does
// nothing; also where it completes the command, whose end drops the step its commit kept, and where
// it commits the step first: the end's drop finds its parts committed, and the command completed.
TEST_F(GlobalStepsTest, AGlobalStepCommittedByAnObserverOfAFailureInsideItsPartElsewhereIsToldItsEnd)
{
    const struct {
        const char* story;
        int commits;
        std::vector<bool> answers;
        bool completes;
    } cases[] = {
        {"the observer does nothing", 0, {}, false},
        {"the observer commits", 1, {true}, false},
        {"the observer commits twice", 2, {true, false}, false},
        {"the observer completes the command", 0, {}, true},
        {"the observer commits, then completes the command", 1, {true}, true},
        {"the observer commits twice, then completes the command", 2, {true, false}, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [stage, far, farTransactions] = stageAnOuterStep(L"ToldItsEnd" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        farTransactions->start(L"Client", "Client");
        far->setValue("width", 6.0);
        AbortingObserver observer;
        std::vector<bool> answers;
        // Read as the command ended, while its own commit under way still keeps it.
        int cachesTold = -1;
        observer.onAbort = [&] {
            for (int i = 0; i < c.commits; ++i)
                answers.push_back(command.commitTransaction(false, false));
            if (c.completes) {
                run(L"CommitCommand");
                cachesTold = command.postStepEndsTold;
            }
        };
        far->subscribe(&observer);
        // The first commit is the step's part in the main document, the second the client's
        // transaction there.
        Kr::FaultInjection::failNth(2);
        const bool committed = command.commitTransaction(false, false);
        EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
        Kr::FaultInjection::disarm();
        far->unsubscribe(&observer);
        EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";

        EXPECT_TRUE(committed);
        EXPECT_EQ(answers, c.answers) << "the observer's commits";
        if (c.completes) {
            EXPECT_EQ(cachesTold, 1) << "with its caches";
        } else {
            EXPECT_EQ(command.postStepEndsTold, 1) << "with its caches";
            ASSERT_EQ(manager->activeCommand(), &command);
            run(L"CommitCommand");
        }
        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_EQ(startingWith(lines, "onPreStepEnd"), 1);
        EXPECT_EQ(startingWith(lines, "onStepEnd"), 1) << "the step's end is told once";
        EXPECT_EQ(startingWith(lines, "onStepEnd 0"), 1) << "as completed";
        expectTheOuterEnded(stage, far, farTransactions, "end event 0/0", 2.0, 2.0, "",
                            "the step stands there, without the client's work");
    }
}

// As above, where the observer of that taking back cancels the command or takes the step back, after
// committing the step or not, or commits it once a client took back its part in the main document;
// and where the level so committed is a step standing alone, which is told no step's end, as where its
// own commit ends. The step's end is told once, as what it came to: completed, with its caches, where
// its parts were all committed, and aborted where they went.
TEST_F(GlobalStepsTest, AGlobalStepDroppedByAnObserverOfAFailureInsideItsPartElsewhereIsToldWhatItCameTo)
{
    enum class Then { Cancels, AbortsTheStep, Completes, Nothing };
    const struct {
        const char* story;
        bool alone;
        /// Whether a client takes back the step's part in the main document first, for good.
        bool partHereTakenBack;
        int commits;
        Then then;
        bool committed;
        /// The step's end, or null where none is told.
        const char* stepEnd;
        int cachesTold;
        double width;
        const char* endSays;
    } cases[] = {
        {"cancels", false, false, 0, Then::Cancels, false, "onStepEnd 4", 0, 0.0, "end event 1/1"},
        {"commits, then cancels", false, false, 1, Then::Cancels, false, "onStepEnd 0", 1, 0.0, "end event 1/1"},
        {"aborts the step", false, false, 0, Then::AbortsTheStep, false, "onStepEnd 4", 0, 0.0, "end event 0/0"},
        {"commits, then aborts the step", false, false, 1, Then::AbortsTheStep, true, "onStepEnd 0", 1, 2.0,
         "end event 0/0"},
        {"commits once a client took back its part here", false, true, 1, Then::Nothing, false, "onStepEnd 4", 0, 0.0,
         "end event 0/0"},
        {"commits a step standing alone, then completes", true, false, 1, Then::Completes, true, nullptr, 0, 4.0,
         "end event 0/0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [stage, far, farTransactions] = stageAnOuterStep(L"DroppedStep" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        if (c.alone) {
            // The step commits into the command's level, which the next step's begin commits: that
            // step stands alone.
            ASSERT_TRUE(command.commitTransaction(false, false));
            command.beginStep(false, false);
            ASSERT_EQ(openDepth(stage.transactions), 1);
            stage.sketch->setValue("width", 4.0);
            far->setValue("width", 4.0);
        }
        farTransactions->start(L"Client", "Client");
        far->setValue("width", 6.0);
        journal().clear();
        AbortingObserver observer;
        int cachesTold = -1;
        observer.onAbort = [&] {
            if (c.partHereTakenBack) {
                ASSERT_TRUE(stage.transactions->undo());
                stage.transactions->trimRedo();
            }
            const int before = command.postStepEndsTold;
            for (int i = 0; i < c.commits; ++i)
                EXPECT_EQ(command.commitTransaction(false, false), !c.partHereTakenBack) << "the observer's commit";
            if (c.commits > 0 && c.then != Then::Nothing) {
                EXPECT_EQ(command.postStepEndsTold, before) << "the commit under way tells the end it keeps";
            }
            if (c.then == Then::AbortsTheStep)
                command.abortTransaction();
            else if (c.then != Then::Nothing)
                run(c.then == Then::Cancels ? L"CancelCommand" : L"CommitCommand");
            cachesTold = command.postStepEndsTold - before;
        };
        far->subscribe(&observer);
        // The first commit is the step's part in the main document, the second the client's
        // transaction there.
        Kr::FaultInjection::failNth(2);
        EXPECT_EQ(command.commitTransaction(false, false), c.committed);
        EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
        Kr::FaultInjection::disarm();
        far->unsubscribe(&observer);
        EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";
        if (c.then == Then::AbortsTheStep || c.then == Then::Nothing) {
            ASSERT_EQ(manager->activeCommand(), &command);
            run(L"CommitCommand");
        }

        expectTheStepsEndToldOnce(journalOf("Steps."), c.stepEnd);
        EXPECT_EQ(cachesTold, c.cachesTold) << "its caches";
        expectTheOuterEnded(stage, far, farTransactions, c.endSays, c.width, c.width, "",
                            "the step goes or stands whole, without the client's work");
    }
}

// A global command's step whose part in the main document a client commits alone as the step's end
// is told, before its commit goes on, where the listener then completes the command, cancels it,
// takes the step back or asks for its commit again: the commit under way goes no further, and the
// step is told its end once, as what it came to.
TEST_F(GlobalStepsTest, AGlobalStepWhosePartHereAClientCommitsAsItsEndIsToldIsToldItsEndOnce)
{
    enum class Then { Completes, Cancels, AbortsTheStep, CommitsIt };
    const struct {
        const char* story;
        Then then;
        const char* stepEnd;
        double mainWidth;
        double farWidth;
        const char* endSays;
    } cases[] = {
        {"completes the command", Then::Completes, "onStepEnd 0", 2.0, 2.0, "end event 0/0"},
        {"cancels the command", Then::Cancels, "onStepEnd 4", 0.0, 0.0, "end event 1/1"},
        // The client's commit stands in the main document; the step's part elsewhere is taken back.
        {"takes the step back", Then::AbortsTheStep, "onStepEnd 4", 2.0, 0.0, "end event 0/0"},
        {"commits it again", Then::CommitsIt, "onStepEnd 0", 2.0, 2.0, "end event 0/0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [stage, far, farTransactions] = stageAnOuterStep(L"CommittedHere" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        journal().clear();
        command.whileItsStepEnds = [&] {
            EXPECT_TRUE(stage.transactions->commit()) << "the client's commit of the step's part here";
            switch (c.then) {
            case Then::Completes: run(L"CommitCommand"); break;
            case Then::Cancels: run(L"CancelCommand"); break;
            case Then::AbortsTheStep: command.abortTransaction(); break;
            case Then::CommitsIt: EXPECT_TRUE(command.commitTransaction(false, false)); break;
            }
        };
        EXPECT_FALSE(command.commitTransaction(false, false)) << "taken over";
        if (manager->activeCommand() == &command)
            run(L"CommitCommand");

        expectTheStepsEndToldOnce(journalOf("Steps."), c.stepEnd);
        expectTheOuterEnded(stage, far, farTransactions, c.endSays, c.mainWidth, c.farWidth);
    }
}

// A global command's step whose part in the main document a client commits, outside the step's own
// closing, leaving its part elsewhere open, committing it too or taking it back, where the command then
// commits the step, takes it back, begins the next step, restarts it, completes or cancels, or where the
// client commits that part as the step's end is told and the listener does nothing more: the step is
// dropped, its parts still open elsewhere closed as asked, and it is told its end once, as what it came
// to.
TEST_F(GlobalStepsTest, AGlobalStepWhosePartHereAClientCommitsOutsideItsClosingIsToldItsEndOnce)
{
    enum class Then { Commits, AbortsTheStep, BeginsAStep, RestartsTheStep, Completes, Cancels, CommitsAsItsEndIsTold };
    // What the client does with the step's part in the second document once it committed the one here.
    enum class Elsewhere { LeftOpen, Committed, TakenBack };
    const struct {
        const char* story;
        Elsewhere elsewhere;
        Then then;
        const char* stepEnd;
        int cachesTold;
        double mainWidth;
        double farWidth;
        const char* endSays;
    } cases[] = {
        {"commits it", Elsewhere::LeftOpen, Then::Commits, "onStepEnd 0", 1, 2.0, 2.0, "end event 0/0"},
        // The client's commit stands in the main document; the step's part elsewhere is taken back.
        {"takes it back", Elsewhere::LeftOpen, Then::AbortsTheStep, "onStepEnd 4", 0, 2.0, 0.0, "end event 0/0"},
        {"begins the next step", Elsewhere::LeftOpen, Then::BeginsAStep, "onStepEnd 0", 1, 2.0, 2.0, "end event 0/0"},
        {"restarts it", Elsewhere::LeftOpen, Then::RestartsTheStep, "onStepEnd 4", 0, 2.0, 0.0, "end event 0/0"},
        {"completes the command", Elsewhere::LeftOpen, Then::Completes, "onStepEnd 0", 1, 2.0, 2.0, "end event 0/0"},
        {"cancels the command", Elsewhere::LeftOpen, Then::Cancels, "onStepEnd 4", 0, 0.0, 0.0, "end event 1/1"},
        {"commits it as its end is told", Elsewhere::LeftOpen, Then::CommitsAsItsEndIsTold, "onStepEnd 0", 1, 2.0, 2.0,
         "end event 0/0"},
        // Closed by the client in both documents, the step leaves nothing to close: the client's commit
        // here stands, as where it took back the part elsewhere and the command then committed the
        // step, until a cancel takes the command's level back with it.
        {"committed elsewhere too, commits it", Elsewhere::Committed, Then::Commits, "onStepEnd 0", 1, 2.0, 2.0,
         "end event 0/0"},
        {"committed elsewhere too, takes it back", Elsewhere::Committed, Then::AbortsTheStep, "onStepEnd 0", 1, 2.0,
         2.0, "end event 0/0"},
        {"committed elsewhere too, begins the next step", Elsewhere::Committed, Then::BeginsAStep, "onStepEnd 0", 1,
         2.0, 2.0, "end event 0/0"},
        {"committed elsewhere too, restarts it", Elsewhere::Committed, Then::RestartsTheStep, "onStepEnd 0", 1, 2.0,
         2.0, "end event 0/0"},
        {"committed elsewhere too, completes the command", Elsewhere::Committed, Then::Completes, "onStepEnd 0", 1, 2.0,
         2.0, "end event 0/0"},
        {"committed elsewhere too, cancels the command", Elsewhere::Committed, Then::Cancels, "onStepEnd 4", 0, 0.0,
         0.0, "end event 1/1"},
        {"taken back elsewhere, commits it", Elsewhere::TakenBack, Then::Commits, "onStepEnd 0", 1, 2.0, 0.0,
         "end event 0/0"},
        {"taken back elsewhere, takes it back", Elsewhere::TakenBack, Then::AbortsTheStep, "onStepEnd 0", 1, 2.0, 0.0,
         "end event 0/0"},
        {"taken back elsewhere, begins the next step", Elsewhere::TakenBack, Then::BeginsAStep, "onStepEnd 0", 1, 2.0,
         0.0, "end event 0/0"},
        {"taken back elsewhere, restarts it", Elsewhere::TakenBack, Then::RestartsTheStep, "onStepEnd 0", 1, 2.0, 0.0,
         "end event 0/0"},
        {"taken back elsewhere, completes the command", Elsewhere::TakenBack, Then::Completes, "onStepEnd 0", 1, 2.0,
         0.0, "end event 0/0"},
        {"taken back elsewhere, cancels the command", Elsewhere::TakenBack, Then::Cancels, "onStepEnd 4", 0, 0.0, 0.0,
         "end event 1/1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [stage, far, farTransactions] = stageAnOuterStep(L"CommittedOutside" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        journal().clear();
        // Read as the command's level closes, the step's end told by then.
        int cachesTold = -1;
        const auto readCaches = [&cachesTold, &command] { cachesTold = command.postStepEndsTold; };
        command.whileItsLevelCommits = readCaches;
        command.whileItsLevelAborts = readCaches;
        if (c.then == Then::CommitsAsItsEndIsTold) {
            command.whileItsStepEnds = [&] {
                EXPECT_TRUE(stage.transactions->commit()) << "the client's commit of the step's part here";
            };
        } else {
            ASSERT_TRUE(stage.transactions->commit()) << "the client's commit of the step's part here";
        }
        if (c.elsewhere == Elsewhere::Committed) {
            ASSERT_TRUE(farTransactions->commit()) << "the client's commit of the step's part elsewhere";
        } else if (c.elsewhere == Elsewhere::TakenBack) {
            farTransactions->abort(false);
        }
        switch (c.then) {
        case Then::Commits:
            EXPECT_EQ(command.commitTransaction(false, false), c.elsewhere == Elsewhere::LeftOpen)
                << "its part elsewhere, where one is left open";
            break;
        case Then::AbortsTheStep: command.abortTransaction(); break;
        case Then::BeginsAStep: command.beginStep(false, false); break;
        case Then::RestartsTheStep: command.abortStepAndRestart(); break;
        case Then::Completes: run(L"CommitCommand"); break;
        case Then::Cancels: run(L"CancelCommand"); break;
        case Then::CommitsAsItsEndIsTold: EXPECT_FALSE(command.commitTransaction(false, false)); break;
        }
        const std::vector<std::string> told = journalOf("Steps.");
        if (manager->activeCommand() == &command)
            run(L"CommitCommand");

        const std::vector<std::string> lines = journalOf("Steps.");
        // Where a step opens in its place, the end of that one, empty, is told as the command completes.
        const std::vector<std::string>& ends =
            c.then == Then::BeginsAStep || c.then == Then::RestartsTheStep ? told : lines;
        if (&ends == &told) {
            ASSERT_FALSE(told.empty());
            EXPECT_EQ(told.back(), "onStepBegin") << "a fresh step in its place";
        }
        expectTheStepsEndToldOnce(ends, c.stepEnd);
        EXPECT_EQ(cachesTold, c.cachesTold) << "its caches";
        expectTheOuterEnded(stage, far, farTransactions, c.endSays, c.mainWidth, c.farWidth);
    }
}

// As above, where the step's second document closes after the client committed its part in the main
// one, taking the step's part there with it: nothing of the step is left open, and it is told it
// completed, as where the command committed its part here before, unless a cancel takes the command's
// level back with it.
TEST_F(GlobalStepsTest, AGlobalStepWhosePartHereAClientCommittedAndWhoseOtherDocumentClosedIsToldWhatItCameTo)
{
    enum class Then { Commits, AbortsTheStep, Completes, Cancels };
    const struct {
        const char* story;
        Then then;
        const char* stepEnd;
        double width;
        const char* endSays;
    } cases[] = {
        {"commits it", Then::Commits, "onStepEnd 0", 2.0, "end event 0/0"},
        {"takes it back", Then::AbortsTheStep, "onStepEnd 0", 2.0, "end event 0/0"},
        {"completes the command", Then::Completes, "onStepEnd 0", 2.0, "end event 0/0"},
        {"cancels the command", Then::Cancels, "onStepEnd 4", 0.0, "end event 1/1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [stage, far, farTransactions] = stageAnOuterStep(L"FarClosed" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        journal().clear();
        ASSERT_TRUE(stage.transactions->commit()) << "the client's commit of the step's part here";
        ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(farTransactions->document()));
        switch (c.then) {
        case Then::Commits: EXPECT_FALSE(command.commitTransaction(false, false)) << "nothing left to commit"; break;
        case Then::AbortsTheStep: command.abortTransaction(); break;
        case Then::Completes: run(L"CommitCommand"); break;
        case Then::Cancels: run(L"CancelCommand"); break;
        }
        if (manager->activeCommand() == &command)
            run(L"CommitCommand");

        expectTheStepsEndToldOnce(journalOf("Steps."), c.stepEnd);
        EXPECT_THAT(journalOf("Steps."), testing::Contains(c.endSays));
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), c.width) << "the client's commit stands until a cancel takes the level back";
        expectNothingLeftOpen(stage.transactions);
    }
}

// A global command's step whose part in the main document a client commits, its part elsewhere left
// open, which the command then takes back, restarts, or commits where a client's transaction inside
// that part fails, or where the commit of that part fails: an entity observer of what its drop closes
// there that cancels or completes the command, also one that first opens a client's transaction
// there, or asks again for the abort of the part being taken back, has the step told its end once, as
// what it came to, before the command's end, which hears no step after it.
TEST_F(GlobalStepsTest, AGlobalStepWhoseDropAnObserverEndsTheCommandInIsToldItsEndBeforeTheCommands)
{
    /// What the observer does in the second document before it ends the command.
    enum class First { Nothing, OpensATransaction, AbortsWhatIsCurrent };
    const struct {
        const char* story;
        DropsIt road;
        bool completes;
        const char* stepEnd;
        int cachesTold;
        double mainWidth;
        double farWidth;
        const char* endSays;
        First first = First::Nothing;
    } cases[] = {
        {"takes it back, the observer cancels", DropsIt::TakesItBack, false, "onStepEnd 4", 0, 0.0, 0.0,
         "end event 1/1"},
        {"takes it back, the observer completes", DropsIt::TakesItBack, true, "onStepEnd 4", 0, 2.0, 0.0,
         "end event 0/0"},
        {"restarts it, the observer cancels", DropsIt::RestartsIt, false, "onStepEnd 4", 0, 0.0, 0.0, "end event 1/1"},
        {"restarts it, the observer completes", DropsIt::RestartsIt, true, "onStepEnd 4", 0, 2.0, 0.0, "end event 0/0"},
        {"commits it, the observer cancels", DropsIt::CommitsIt, false, "onStepEnd 4", 0, 0.0, 0.0, "end event 1/1"},
        // The client's transaction is taken back; the step's part there commits with the level.
        {"commits it, the observer completes", DropsIt::CommitsIt, true, "onStepEnd 0", 1, 2.0, 2.0, "end event 0/0"},
        // The step's part there is taken back as its commit fails: the step's work there went.
        {"fails to commit it, the observer cancels", DropsIt::FailsToCommitIt, false, "onStepEnd 4", 0, 0.0, 0.0,
         "end event 1/1"},
        {"fails to commit it, the observer completes", DropsIt::FailsToCommitIt, true, "onStepEnd 4", 0, 2.0, 0.0,
         "end event 0/0"},
        {"fails to commit it, the observer opens a transaction there and completes", DropsIt::FailsToCommitIt, true,
         "onStepEnd 4", 0, 2.0, 0.0, "end event 0/0", First::OpensATransaction},
        // Its abort asked again there, the part being taken back, which that abort closes at once.
        {"fails to commit it, the observer takes the part back again and completes", DropsIt::FailsToCommitIt, true,
         "onStepEnd 4", 0, 2.0, 0.0, "end event 0/0", First::AbortsWhatIsCurrent},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const GlobalStage staged = stageAnOuterStep(L"EndedInItsDrop" + std::to_wstring(n++));
        ASSERT_NE(staged.stage.command, nullptr);
        ASSERT_NE(staged.farSketch, nullptr);
        StepCommand& command = *staged.stage.command;
        journal().clear();
        // Read as the command's level closes, the step's end told by then.
        int cachesTold = -1;
        const auto readCaches = [&cachesTold, &command] { cachesTold = command.postStepEndsTold; };
        command.whileItsLevelCommits = readCaches;
        command.whileItsLevelAborts = readCaches;
        dropObserved(staged, c.road, [this, &staged, &c] {
            switch (c.first) {
            case First::Nothing: break;
            case First::OpensATransaction: staged.farTransactions->start(L"Client", "Client"); break;
            case First::AbortsWhatIsCurrent: staged.farTransactions->abort(); break;
            }
            run(c.completes ? L"CommitCommand" : L"CancelCommand");
        });
        runTasks();

        const std::vector<std::string> lines = journalOf("Steps.");
        expectTheStepsEndToldOnce(lines, c.stepEnd);
        EXPECT_EQ(cachesTold, c.cachesTold) << "its caches";
        const auto ended = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& line) { return line.rfind("onEnd", 0) == 0; });
        ASSERT_NE(ended, lines.end());
        EXPECT_EQ(startingWith({ended, lines.end()}, "onStep"), 0) << "an ended command hears no step after its end";
        expectTheOuterEnded(staged.stage, staged.farSketch, staged.farTransactions, c.endSays, c.mainWidth, c.farWidth);
    }
}

// A global command whose level holds a committed step, with a second step above it whose part in the
// main document a client commits, its part elsewhere left open; the command's end drops that step and
// closes its part there, taking it back as the command is cancelled or as that part's commit fails.
// An entity observer of that taking back that asks the ending command to commit, to take back or to
// begin a step changes nothing of the level beneath, which the end closes as it was to: a cancel
// takes it back whole, the client's commit inside it with it, and a completion commits it. The step
// is told its end once, before the level closes.
TEST_F(GlobalStepsTest, AnObserverOfTheEndsDropOfAStepLeavesTheLevelBeneathToTheEnd)
{
    enum class Asks { Commit, Abort, Step };
    const struct {
        const char* story;
        bool completes;
        Asks asks;
        const char* levelCloses;
        double mainWidth;
        double farWidth;
        const char* endSays;
    } cases[] = {
        {"cancelled, the observer commits", false, Asks::Commit, "onPreCommandEnd abort", 0.0, 0.0, "end event 1/1"},
        {"cancelled, the observer takes back", false, Asks::Abort, "onPreCommandEnd abort", 0.0, 0.0, "end event 1/1"},
        {"cancelled, the observer begins a step", false, Asks::Step, "onPreCommandEnd abort", 0.0, 0.0,
         "end event 1/1"},
        // The step's part there is taken back as its commit fails, and the end says so; the level
        // keeps its own work.
        {"completed, its part failing, the observer commits", true, Asks::Commit, "onPreCommandEnd commit", 3.0, 2.0,
         "end event 4/0"},
        {"completed, its part failing, the observer takes back", true, Asks::Abort, "onPreCommandEnd commit", 3.0, 2.0,
         "end event 4/0"},
        {"completed, its part failing, the observer begins a step", true, Asks::Step, "onPreCommandEnd commit", 3.0,
         2.0, "end event 4/0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const GlobalStage staged = stageAnOuterStep(L"DroppedByTheEnd" + std::to_wstring(n++));
        ASSERT_NE(staged.stage.command, nullptr);
        ASSERT_NE(staged.farSketch, nullptr);
        StepCommand& command = *staged.stage.command;
        ASSERT_TRUE(command.commitTransaction(false, false)) << "the first step, into the level";
        ASSERT_NE(command.beginTransaction(true), nullptr);
        staged.stage.sketch->setValue("width", 3.0);
        staged.farSketch->setValue("width", 3.0);
        ASSERT_TRUE(staged.stage.transactions->commit()) << "the client's commit of the step's part here";
        AbortingObserver observer;
        observer.onAbort = [&command, asks = c.asks] {
            switch (asks) {
            case Asks::Commit: command.commitTransaction(false, false); break;
            case Asks::Abort: command.abortTransaction(); break;
            case Asks::Step: command.beginStep(false, false); break;
            }
        };
        staged.farSketch->subscribe(&observer);
        journal().clear();
        if (c.completes)
            Kr::FaultInjection::failNth(1);
        run(c.completes ? L"CommitCommand" : L"CancelCommand");
        Kr::FaultInjection::disarm();
        staged.farSketch->unsubscribe(&observer);
        EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";
        runTasks();

        const std::vector<std::string> lines = journalOf("Steps.");
        expectTheStepsEndToldOnce(lines, "onStepEnd 4");
        const auto stepEnded = std::find(lines.begin(), lines.end(), "onStepEnd 4");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.levelCloses), 1) << "the level closes as the end says";
        EXPECT_EQ(std::count(lines.begin(), stepEnded, c.levelCloses), 0) << "after the step's end";
        EXPECT_EQ(startingWith(lines, "onStepBegin"), 0);
        expectTheOuterEnded(staged.stage, staged.farSketch, staged.farTransactions, c.endSays, c.mainWidth, c.farWidth);
    }
}

// As above, where the entity observer of what the drop closes elsewhere starts a global newcomer over
// the second document: its level would open inside the step's part there, which is going, and what
// its requests did would stay in the design held by nothing, out of reach of any cancel. It opens
// none there, and its requests say they did not run; the cancels then leave both documents as they
// were.
TEST_F(GlobalStepsTest, AGlobalNewcomerRunAsAGlobalStepsDropClosesItsPartElsewhereOpensNoLevelInsideIt)
{
    Kr::Asset* farAsset = nullptr;
    Kr::Entity* widened = nullptr;
    std::optional<bool> ran;
    ProbeCommand* const* newcomer = defineProbe(L"NewcomerAsItsDropCloses", [&](ProbeCommand& command) {
        command.addAssetForEdit(farAsset);
        command.globalCommand(true);
        command.onBeginWork = [&](ProbeCommand& begun) {
            begun.beginStep(false, false);
            ran = widenAndSketch(begun, widened, 9.0, nullptr);
        };
    });
    const struct {
        const char* story;
        DropsIt road;
    } roads[] = {
        {"takes it back", DropsIt::TakesItBack},
        {"restarts it", DropsIt::RestartsIt},
        {"commits it, a client's transaction failing inside its part there", DropsIt::CommitsIt},
    };
    int n = 0;
    for (const auto& [story, road] : roads) {
        SCOPED_TRACE(story);
        ran.reset();
        const GlobalStage staged = stageAnOuterStep(L"NewcomerInItsDrop" + std::to_wstring(n++));
        ASSERT_NE(staged.stage.command, nullptr);
        ASSERT_NE(staged.farSketch, nullptr);
        farAsset = staged.farTransactions->document()->assets().front().get();
        widened = staged.farSketch;
        dropObserved(staged, road, [this] { run(L"NewcomerAsItsDropCloses"); });
        runTasks();
        ASSERT_TRUE(ran.has_value()) << "the newcomer began";
        EXPECT_FALSE(*ran) << "its requests say they did not run";
        EXPECT_NE(widthIn(staged.farSketch), 9.0) << "nothing of the newcomer's is in the second document";
        ASSERT_EQ(manager->activeCommand(), *newcomer);

        for (int cancels = 0; cancels < 2 && manager->activeCommand(); ++cancels)
            run(L"CancelCommand");
        expectTheOuterEnded(staged.stage, staged.farSketch, staged.farTransactions, "end event 1/1", 0.0, 0.0,
                            "the cancels took everything back");
    }
}

// As above, where the entity observer of what the drop closes elsewhere asks for the step again: it
// commits it, takes it back, begins the next step, restarts it, or commits and restarts the command.
// The drop closes the step once, and the level beneath, the command's, is not closed in its place:
// the commit and the abort asked close nothing, the next step or the fresh one opens once the drop is
// over, and the commit-and-restart is done then, after the step was told its end; a step or the step's
// abort asked after that restart comes after it, in the order asked. A cancel then takes
// back what the command holds, the client's commit with it, but where the restart committed it. So
// too where what the command drops is its level standing alone, which holds the committed step: what
// is asked opens once the drop is over, in both documents, and not inside the part going. A
// transaction that the observer begins itself, which would open inside the part going, or alone in
// the main document where the lone level went, opens nowhere: the begin answers null. Requests that
// it runs, which would change the part going, run nowhere either, and say so.
TEST_F(GlobalStepsTest, AnObserverOfAGlobalStepsDropThatAsksForTheStepAgainLeavesTheCommandsLevelToIt)
{
    enum class Asks {
        Commit,
        Abort,
        Step,
        Restart,
        CommitAndRestart,
        Transaction,
        Request,
        AbortStep,
        CommitAndRestartThenStep,
        CommitAndRestartThenAbortStep
    };
    // Where the observer asks for more once it asked for the restart: that comes after the restart.
    const std::vector<std::string> aStepAfterTheRestart{
        "onStepEnd 4", "onPreCommandEnd commit", "onStepBegin", "onPreStepEnd", "onStepEnd 1", "onStepBegin"};
    const std::vector<std::string> anAbortAfterTheRestart{
        "onStepEnd 4", "onPreCommandEnd commit", "onStepBegin", "onPreStepAbort lclzAbortStep", "onStepEnd 4",
        "onStepBegin", "postBeginTxnOnAbortStep"};
    const struct {
        const char* story;
        bool alone;
        DropsIt road;
        Asks asks;
        /// The step's end, or null where none is told.
        const char* stepEnd;
        int depthAfter;
        double mainWidth;
        double farWidth;
        /// The steps' journal, where it is read whole.
        const std::vector<std::string>* told = nullptr;
    } cases[] = {
        {"takes it back, the observer commits it", false, DropsIt::TakesItBack, Asks::Commit, "onStepEnd 4", 1, 0.0,
         0.0},
        {"takes it back, the observer takes it back", false, DropsIt::TakesItBack, Asks::Abort, "onStepEnd 4", 1, 0.0,
         0.0},
        {"takes it back, the observer begins a step", false, DropsIt::TakesItBack, Asks::Step, "onStepEnd 4", 2, 0.0,
         0.0},
        {"takes it back, the observer restarts it", false, DropsIt::TakesItBack, Asks::Restart, "onStepEnd 4", 2, 0.0,
         0.0},
        {"takes it back, the observer commits and restarts", false, DropsIt::TakesItBack, Asks::CommitAndRestart,
         "onStepEnd 4", 2, 2.0, 0.0},
        {"commits it, the observer commits it", false, DropsIt::CommitsIt, Asks::Commit, "onStepEnd 0", 1, 0.0, 0.0},
        {"commits it, the observer takes it back", false, DropsIt::CommitsIt, Asks::Abort, "onStepEnd 0", 1, 0.0, 0.0},
        {"commits it, the observer begins a step", false, DropsIt::CommitsIt, Asks::Step, "onStepEnd 0", 2, 0.0, 0.0},
        {"commits it, the observer commits and restarts", false, DropsIt::CommitsIt, Asks::CommitAndRestart,
         "onStepEnd 0", 2, 2.0, 2.0},
        {"takes it back, the observer begins a transaction", false, DropsIt::TakesItBack, Asks::Transaction,
         "onStepEnd 4", 1, 0.0, 0.0},
        {"restarts it, the observer begins a transaction", false, DropsIt::RestartsIt, Asks::Transaction, "onStepEnd 4",
         2, 0.0, 0.0},
        {"commits it, the observer begins a transaction", false, DropsIt::CommitsIt, Asks::Transaction, "onStepEnd 0",
         1, 0.0, 0.0},
        // A request's work would stay in the design as the part it ran in goes, held by nothing.
        {"takes it back, the observer runs a request", false, DropsIt::TakesItBack, Asks::Request, "onStepEnd 4", 1,
         0.0, 0.0},
        {"restarts it, the observer runs a request", false, DropsIt::RestartsIt, Asks::Request, "onStepEnd 4", 2, 0.0,
         0.0},
        {"commits it, the observer runs a request", false, DropsIt::CommitsIt, Asks::Request, "onStepEnd 0", 1, 0.0,
         0.0},
        // The client's commit of the lone level's part here stands in the design; its part elsewhere
        // is taken back.
        {"the lone level taken back, the observer begins a step", true, DropsIt::TakesItBack, Asks::Step, nullptr, 1,
         4.0, 0.0},
        {"the lone level taken back, the observer commits and restarts", true, DropsIt::TakesItBack,
         Asks::CommitAndRestart, nullptr, 2, 4.0, 0.0},
        // Nothing of the command's stands open afterwards: what is written then is no work of its.
        {"the lone level taken back, the observer begins a transaction", true, DropsIt::TakesItBack, Asks::Transaction,
         nullptr, 0, 4.0, 7.0},
        {"takes it back, the observer aborts the step", false, DropsIt::TakesItBack, Asks::AbortStep, "onStepEnd 4", 2,
         0.0, 0.0},
        {"commits it, the observer aborts the step", false, DropsIt::CommitsIt, Asks::AbortStep, "onStepEnd 0", 2, 0.0,
         0.0},
        // The step that follows the lone level stands alone.
        {"the lone level taken back, the observer aborts the step", true, DropsIt::TakesItBack, Asks::AbortStep,
         nullptr, 1, 4.0, 0.0},
        {"takes it back, the observer commits and restarts, and begins a step", false, DropsIt::TakesItBack,
         Asks::CommitAndRestartThenStep, "onStepEnd 4", 2, 2.0, 0.0, &aStepAfterTheRestart},
        {"takes it back, the observer commits and restarts, and aborts the step", false, DropsIt::TakesItBack,
         Asks::CommitAndRestartThenAbortStep, "onStepEnd 4", 2, 2.0, 0.0, &anAbortAfterTheRestart},
    };
    forEachRowOnAnOuterStep(
        L"AskedInItsDrop", cases, [&](const auto& c, const GlobalStage& staged, StepCommand& command) {
            if (c.alone) {
                // What the level left alone holds, which the client commits in the main document.
                staged.stage.sketch->setValue("width", 4.0);
                staged.farSketch->setValue("width", 4.0);
            }
            std::optional<bool> answer;
            const FreshStepsNoted freshSteps;
            dropObserved(staged, c.road, [&command, &answer, asks = c.asks, far = staged.farSketch] {
                switch (asks) {
                case Asks::Commit: answer = command.commitTransaction(false, false); break;
                case Asks::Abort: command.abortTransaction(); break;
                case Asks::Step: command.beginStep(false, false); break;
                case Asks::Restart: command.abortStepAndRestart(); break;
                case Asks::CommitAndRestart: command.commitCommandAndRestart(); break;
                case Asks::Transaction: answer = command.beginTransaction(true) != nullptr; break;
                case Asks::Request: answer = widenAndSketch(command, far, 9.0, nullptr); break;
                case Asks::AbortStep: command.abortStep(); break;
                case Asks::CommitAndRestartThenStep:
                    command.commitCommandAndRestart();
                    command.beginStep(false, false);
                    break;
                case Asks::CommitAndRestartThenAbortStep:
                    command.commitCommandAndRestart();
                    command.abortStep();
                    break;
                }
            });
            runTasks();
            if (c.asks == Asks::Commit) {
                EXPECT_EQ(answer, false) << "the drop under way closes the step";
            }
            if (c.asks == Asks::Transaction || c.asks == Asks::Request) {
                EXPECT_EQ(answer, false) << "nothing opens or runs while the drop is under way";
            }
            ASSERT_EQ(manager->activeCommand(), &command);
            expectOpenInBoth(staged, c.depthAfter);
            const std::vector<std::string> lines = journalOf("Steps.");
            if (c.told) {
                EXPECT_EQ(lines, *c.told);
            } else {
                expectTheStepsEndToldOnceAndFirst(lines, c.stepEnd);
            }
            const auto levelClosed = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
                return line.rfind("onPreCommandEnd", 0) == 0;
            });
            const bool restarts = c.asks == Asks::CommitAndRestart || c.asks == Asks::CommitAndRestartThenStep
                               || c.asks == Asks::CommitAndRestartThenAbortStep;
            if (!c.told) {
                EXPECT_EQ(startingWith({levelClosed, lines.end()}, "onStepEnd"), 0)
                    << "the step's end is told before the command's level closes";
            }
            EXPECT_EQ(levelClosed == lines.end(), !restarts || c.alone)
                << "the command's level is closed only by the restart asked";
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "postBeginTxnOnAbortStep"),
                      c.asks == Asks::AbortStep || c.asks == Asks::CommitAndRestartThenAbortStep ? 1 : 0)
                << "the step that follows an abort asked is announced as such";

            // What the command does from now on is its own, which the cancel takes back.
            staged.farSketch->setValue("width", 7.0);
            run(L"CancelCommand");
            expectTheOuterEnded(staged.stage, staged.farSketch, staged.farTransactions, "end event 1/1", c.mainWidth,
                                c.farWidth, "the cancel takes the client's commit back with the command's level");
        });
}

// A global command's step taken back while no client closed any of its parts (the command aborts it,
// or its commit fails in the second document), or its level standing alone taken back: an entity
// observer of that taking back opens nothing inside the level going, where what it wrote would stay
// in the design held by nothing. A transaction it begins opens nowhere, a step or a
// commit-and-restart it asks for is done once the level went, told after the level's end, and a
// request it runs gets the level restarted, in which its work is the command's. Restarted so, or by
// the observer itself, the fresh level stands in the level's place only once the level went: what
// the observer asks next opens nothing inside it meanwhile, and commits nothing. A cancel then
// leaves nothing of the command's.
TEST_F(GlobalStepsTest, AnObserverOfAGlobalLevelsTakingBackOpensNothingInsideIt)
{
    enum class Road { TakesItBack, FailsToCommitIt };
    enum class First { AsksAtOnce, RunsARequest, Restarts };
    enum class Asks {
        Nothing,
        Transaction,
        TransactionThenRestart,
        Commit,
        Step,
        CommitAndRestart,
        CommitAndRestartThenRequest,
        CommitAndRestartThenStep,
        Abort,
        AbortStep,
        AbortThenTransaction,
        AbortThenCommit,
        AbortThenStep
    };
    // What the steps' journal tells where the observer restarted the level: the step's end, then the
    // fresh step's begin, then what the observer asked of it.
    const std::vector<std::string> freshStepAfter{"onPreStepAbort ", "onStepEnd 4", "onStepBegin"};
    const std::vector<std::string> aStepAfterTheFresh{"onPreStepAbort ", "onStepEnd 4", "onStepBegin",
                                                      "onPreStepEnd",    "onStepEnd 0", "onStepBegin"};
    const std::vector<std::string> aRestartAfterTheFresh{"onPreStepAbort ", "onStepEnd 4", "onStepBegin",
                                                         "onPreStepEnd",    "onStepEnd 0", "onPreCommandEnd commit",
                                                         "onStepBegin"};
    std::vector<std::string> aStepAfterTheRestartAfterTheFresh = aRestartAfterTheFresh;
    aStepAfterTheRestartAfterTheFresh.insert(aStepAfterTheRestartAfterTheFresh.end(),
                                             {"onPreStepEnd", "onStepEnd 1", "onStepBegin"});
    const std::vector<std::string> theLoneLevelsEnd{"onPreCommandEnd abort"};
    const std::vector<std::string> aStepAfterTheFreshLevel{"onPreCommandEnd abort", "onPreCommandEnd commit",
                                                           "onStepBegin"};
    // Where the observer asked for the step's abort: the fresh step, once it stands, is taken back and
    // a step opens in its place, announced as the fresh step of an abort.
    const std::vector<std::string> theFreshAborted{"onPreStepAbort ",
                                                   "onStepEnd 4",
                                                   "onStepBegin",
                                                   "onPreStepAbort lclzAbortStep",
                                                   "onStepEnd 4",
                                                   "onStepBegin",
                                                   "postBeginTxnOnAbortStep"};
    const std::vector<std::string> aStepAfterTheAborted{"onPreStepAbort ", "onStepEnd 4", "onStepBegin",
                                                        "postBeginTxnOnAbortStep"};
    const std::vector<std::string> theFreshLevelAborted{"onPreCommandEnd abort", "onPreCommandEnd abort", "onStepBegin",
                                                        "postBeginTxnOnAbortStep"};
    // Where the step's commit failed: the restart asked commits what the command level holds once the
    // step was told its end, and opens both levels again.
    const std::vector<std::string> aRestartAfterTheFailedStep{"onPreStepEnd", "onStepEnd 1", "onPreCommandEnd commit",
                                                              "onStepBegin"};
    const std::vector<std::string> aRestartAfterTheFailedStepsFresh{
        "onPreStepEnd",           "onStepEnd 4", "onStepBegin", "onPreStepEnd", "onStepEnd 0",
        "onPreCommandEnd commit", "onStepBegin"};
    const std::vector<std::string> aStepAfterTheFailedStep{"onPreStepEnd", "onStepEnd 1", "onStepBegin",
                                                           "postBeginTxnOnAbortStep"};
    const std::vector<std::string> theFailedStepsFreshAborted{"onPreStepEnd",
                                                              "onStepEnd 4",
                                                              "onStepBegin",
                                                              "onPreStepAbort lclzAbortStep",
                                                              "onStepEnd 4",
                                                              "onStepBegin",
                                                              "postBeginTxnOnAbortStep"};
    const std::vector<std::string> aRestartAfterTheFailedLevel{"onPreCommandEnd commit", "onStepBegin"};
    const std::vector<std::string> aStepAfterTheFailedLevel{"onPreCommandEnd commit", "onStepBegin"};
    const struct {
        const char* story;
        bool alone;
        Road road;
        First first;
        Asks asks;
        /// The step's end, or null where none is told.
        const char* stepEnd;
        int depthAfter;
        double farWidth;
        /// Whether the command ends holding a step standing alone, whose end, as any such step's, is
        /// not told.
        bool endsOnALoneStep = false;
        /// The steps' journal until the cancel, where it is more than the step's end told once first.
        const std::vector<std::string>* told = nullptr;
    } cases[] = {
        {"the step taken back, the observer begins a transaction", false, Road::TakesItBack, First::AsksAtOnce,
         Asks::Transaction, "onStepEnd 4", 1, 0.0},
        {"the step taken back, the observer begins a transaction and restarts", false, Road::TakesItBack,
         First::AsksAtOnce, Asks::TransactionThenRestart, "onStepEnd 4", 2, 0.0},
        {"the step taken back, the observer begins a step", false, Road::TakesItBack, First::AsksAtOnce, Asks::Step,
         "onStepEnd 4", 2, 0.0},
        {"the step taken back, the observer commits and restarts", false, Road::TakesItBack, First::AsksAtOnce,
         Asks::CommitAndRestart, "onStepEnd 4", 2, 0.0},
        {"the step taken back, the observer runs a request", false, Road::TakesItBack, First::RunsARequest,
         Asks::Nothing, "onStepEnd 4", 2, 0.0},
        {"the step's commit failing, the observer begins a transaction", false, Road::FailsToCommitIt,
         First::AsksAtOnce, Asks::Transaction, "onStepEnd 1", 1, 0.0},
        {"the step's commit failing, the observer runs a request", false, Road::FailsToCommitIt, First::RunsARequest,
         Asks::Nothing, "onStepEnd 4", 2, 0.0},
        // Nothing of the command's stands open afterwards: what is written then is no work of its.
        {"the lone level taken back, the observer begins a transaction", true, Road::TakesItBack, First::AsksAtOnce,
         Asks::Transaction, nullptr, 0, 7.0},
        {"the lone level taken back, the observer begins a transaction and restarts", true, Road::TakesItBack,
         First::AsksAtOnce, Asks::TransactionThenRestart, nullptr, 2, 0.0},
        {"the lone level taken back, the observer runs a request", true, Road::TakesItBack, First::RunsARequest,
         Asks::Nothing, nullptr, 1, 0.0},
        {"the lone level's commit failing, the observer begins a transaction", true, Road::FailsToCommitIt,
         First::AsksAtOnce, Asks::Transaction, nullptr, 0, 7.0},
        // The level went with its commit: the requests run in a step that stands alone.
        {"the lone level's commit failing, the observer runs a request", true, Road::FailsToCommitIt,
         First::RunsARequest, Asks::Nothing, nullptr, 1, 0.0, true},
        {"the step taken back, the observer runs a request and begins a transaction", false, Road::TakesItBack,
         First::RunsARequest, Asks::Transaction, "onStepEnd 4", 2, 0.0, false, &freshStepAfter},
        {"the step taken back, the observer restarts it and begins a transaction", false, Road::TakesItBack,
         First::Restarts, Asks::Transaction, "onStepEnd 4", 2, 0.0, false, &freshStepAfter},
        // The fresh step stays, told its begin after the step's end.
        {"the step taken back, the observer runs a request and commits", false, Road::TakesItBack, First::RunsARequest,
         Asks::Commit, "onStepEnd 4", 2, 0.0, false, &freshStepAfter},
        {"the step taken back, the observer runs a request and begins a step", false, Road::TakesItBack,
         First::RunsARequest, Asks::Step, "onStepEnd 4", 2, 0.0, false, &aStepAfterTheFresh},
        // The restart commits what the fresh step holds.
        {"the step taken back, the observer runs a request and commits and restarts", false, Road::TakesItBack,
         First::RunsARequest, Asks::CommitAndRestart, "onStepEnd 4", 2, 9.0, false, &aRestartAfterTheFresh},
        // A lone level's taking back tells no step's end.
        {"the lone level taken back, the observer runs a request and begins a transaction", true, Road::TakesItBack,
         First::RunsARequest, Asks::Transaction, nullptr, 1, 0.0, false, &theLoneLevelsEnd},
        // The step commits the fresh level, and stands alone.
        {"the lone level taken back, the observer runs a request and begins a step", true, Road::TakesItBack,
         First::RunsARequest, Asks::Step, nullptr, 1, 9.0, true, &aStepAfterTheFreshLevel},
        {"the lone level taken back, the observer runs a request and commits and restarts", true, Road::TakesItBack,
         First::RunsARequest, Asks::CommitAndRestart, nullptr, 2, 9.0, false, &aStepAfterTheFreshLevel},
        // Requests heard after that restart, which waits for the level to go, run nowhere: the restart
        // commits what was done before it, and no more.
        {"the step taken back, the observer runs a request, commits and restarts, and runs another", false,
         Road::TakesItBack, First::RunsARequest, Asks::CommitAndRestartThenRequest, "onStepEnd 4", 2, 9.0, false,
         &aRestartAfterTheFresh},
        {"the lone level taken back, the observer runs a request, commits and restarts, and runs another", true,
         Road::TakesItBack, First::RunsARequest, Asks::CommitAndRestartThenRequest, nullptr, 2, 9.0, false,
         &aStepAfterTheFreshLevel},
        // A step asked after it opens once the restart is done.
        {"the step taken back, the observer runs a request, commits and restarts, and begins a step", false,
         Road::TakesItBack, First::RunsARequest, Asks::CommitAndRestartThenStep, "onStepEnd 4", 2, 9.0, false,
         &aStepAfterTheRestartAfterTheFresh},
        // The level whose abort is under way, or its restart, is not taken back again inside that abort:
        // what is asked next is done on the fresh level once it stands.
        {"the step taken back, the observer runs a request and takes it back", false, Road::TakesItBack,
         First::RunsARequest, Asks::Abort, "onStepEnd 4", 2, 0.0, false, &freshStepAfter},
        {"the step taken back, the observer runs a request, takes it back and begins a transaction", false,
         Road::TakesItBack, First::RunsARequest, Asks::AbortThenTransaction, "onStepEnd 4", 2, 0.0, false,
         &freshStepAfter},
        {"the step taken back, the observer runs a request, takes it back and commits", false, Road::TakesItBack,
         First::RunsARequest, Asks::AbortThenCommit, "onStepEnd 4", 2, 0.0, false, &freshStepAfter},
        {"the step taken back, the observer runs a request, takes it back and begins a step", false, Road::TakesItBack,
         First::RunsARequest, Asks::AbortThenStep, "onStepEnd 4", 2, 0.0, false, &aStepAfterTheFresh},
        {"the lone level taken back, the observer runs a request, takes it back and begins a step", true,
         Road::TakesItBack, First::RunsARequest, Asks::AbortThenStep, nullptr, 1, 9.0, true, &aStepAfterTheFreshLevel},
        // A step's abort asked there takes the fresh step back once it stands, and opens a step after it.
        {"the step taken back, the observer runs a request and aborts the step", false, Road::TakesItBack,
         First::RunsARequest, Asks::AbortStep, "onStepEnd 4", 2, 0.0, false, &theFreshAborted},
        {"the step taken back, the observer restarts it and aborts the step", false, Road::TakesItBack, First::Restarts,
         Asks::AbortStep, "onStepEnd 4", 2, 0.0, false, &theFreshAborted},
        {"the step taken back, the observer aborts the step", false, Road::TakesItBack, First::AsksAtOnce,
         Asks::AbortStep, "onStepEnd 4", 2, 0.0, false, &aStepAfterTheAborted},
        {"the lone level taken back, the observer runs a request and aborts the step", true, Road::TakesItBack,
         First::RunsARequest, Asks::AbortStep, nullptr, 1, 0.0, true, &theFreshLevelAborted},
        // A restart asked as a commit fails is done once the commit is over, and commits what stands then.
        {"the step's commit failing, the observer commits and restarts", false, Road::FailsToCommitIt,
         First::AsksAtOnce, Asks::CommitAndRestart, "onStepEnd 1", 2, 0.0, false, &aRestartAfterTheFailedStep},
        {"the step's commit failing, the observer runs a request and commits and restarts", false,
         Road::FailsToCommitIt, First::RunsARequest, Asks::CommitAndRestart, "onStepEnd 4", 2, 9.0, false,
         &aRestartAfterTheFailedStepsFresh},
        {"the lone level's commit failing, the observer commits and restarts", true, Road::FailsToCommitIt,
         First::AsksAtOnce, Asks::CommitAndRestart, nullptr, 2, 0.0, false, &aRestartAfterTheFailedLevel},
        // The restart commits, untold, the step standing alone that the requests ran in.
        {"the lone level's commit failing, the observer runs a request and commits and restarts", true,
         Road::FailsToCommitIt, First::RunsARequest, Asks::CommitAndRestart, nullptr, 2, 9.0, true},
        // The observer takes the step back itself, and its end is told so; a step's abort asked is done
        // once the commit is over.
        {"the step's commit failing, the observer takes it back", false, Road::FailsToCommitIt, First::AsksAtOnce,
         Asks::Abort, "onStepEnd 4", 1, 0.0},
        // The step asked then opens in the failed step's place once the commit is over.
        {"the step's commit failing, the observer takes it back and begins a step", false, Road::FailsToCommitIt,
         First::AsksAtOnce, Asks::AbortThenStep, "onStepEnd 4", 2, 0.0},
        {"the step's commit failing, the observer aborts the step", false, Road::FailsToCommitIt, First::AsksAtOnce,
         Asks::AbortStep, "onStepEnd 1", 2, 0.0, false, &aStepAfterTheFailedStep},
        {"the step's commit failing, the observer runs a request and aborts the step", false, Road::FailsToCommitIt,
         First::RunsARequest, Asks::AbortStep, "onStepEnd 4", 2, 0.0, false, &theFailedStepsFreshAborted},
        // Where the lone level went, the step that follows stands alone.
        {"the lone level taken back, the observer aborts the step", true, Road::TakesItBack, First::AsksAtOnce,
         Asks::AbortStep, nullptr, 1, 0.0, true},
        {"the lone level's commit failing, the observer aborts the step", true, Road::FailsToCommitIt,
         First::AsksAtOnce, Asks::AbortStep, nullptr, 1, 0.0, true},
        // The step asked once the observer took the level back opens once the commit is over, and stands
        // alone.
        {"the lone level's commit failing, the observer takes it back and begins a step", true, Road::FailsToCommitIt,
         First::AsksAtOnce, Asks::AbortThenStep, nullptr, 1, 0.0, true, &aStepAfterTheFailedLevel},
    };
    forEachRowOnAnOuterStep(L"TakenBack", cases, [&](const auto& c, const GlobalStage& staged, StepCommand& command) {
        std::optional<bool> ran, answer;
        AbortingObserver observer;
        observer.onAbort = [&command, &ran, &answer, &c, far = staged.farSketch] {
            if (c.first == First::RunsARequest) {
                ran = widenAndSketch(command, far, 9.0, nullptr);
            } else if (c.first == First::Restarts) {
                command.abortStepAndRestart();
                far->setValue("width", 9.0);
            }
            switch (c.asks) {
            case Asks::Nothing: break;
            case Asks::Transaction:
            case Asks::TransactionThenRestart:
                answer = command.beginTransaction(true) != nullptr;
                if (*answer)
                    far->setValue("width", 5.0);
                if (c.asks == Asks::TransactionThenRestart)
                    command.commitCommandAndRestart();
                break;
            case Asks::Commit: answer = command.commitTransaction(false, false); break;
            case Asks::Step: command.beginStep(false, false); break;
            case Asks::CommitAndRestart: command.commitCommandAndRestart(); break;
            case Asks::CommitAndRestartThenRequest:
                command.commitCommandAndRestart();
                answer = widenAndSketch(command, far, 11.0, nullptr);
                break;
            case Asks::CommitAndRestartThenStep:
                command.commitCommandAndRestart();
                command.beginStep(false, false);
                break;
            case Asks::Abort: command.abortTransaction(); break;
            case Asks::AbortStep: command.abortStep(); break;
            case Asks::AbortThenTransaction:
                command.abortTransaction();
                answer = command.beginTransaction(true) != nullptr;
                break;
            case Asks::AbortThenCommit:
                command.abortTransaction();
                answer = command.commitTransaction(false, false);
                break;
            case Asks::AbortThenStep:
                command.abortTransaction();
                command.beginStep(false, false);
                break;
            }
        };
        const FreshStepsNoted freshSteps;
        staged.farSketch->subscribe(&observer);
        if (c.road == Road::TakesItBack) {
            command.abortTransaction();
        } else {
            Kr::FaultInjection::failNth(1);
            command.commitTransaction(false, false);
            Kr::FaultInjection::disarm();
        }
        staged.farSketch->unsubscribe(&observer);
        EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";
        runTasks();

        ASSERT_EQ(manager->activeCommand(), &command);
        if (c.asks == Asks::Transaction || c.asks == Asks::TransactionThenRestart
            || c.asks == Asks::AbortThenTransaction) {
            EXPECT_EQ(answer, false) << "nothing opens inside the level going";
        }
        if (c.asks == Asks::Commit || c.asks == Asks::AbortThenCommit) {
            EXPECT_EQ(answer, false) << "nothing commits inside the level's abort";
        }
        if (c.asks == Asks::CommitAndRestartThenRequest) {
            EXPECT_EQ(answer, false) << "the requests asked after the restart run nowhere";
        }
        if (c.first == First::RunsARequest) {
            EXPECT_EQ(ran, true) << "the requests ran in a level of the command's";
        }
        if (c.first != First::AsksAtOnce) {
            EXPECT_EQ(widthIn(staged.farSketch), c.asks == Asks::AbortStep ? 0.0 : 9.0)
                << "what the fresh level holds stays, unless the step's abort asked takes it back";
        }
        expectOpenInBoth(staged, c.depthAfter);
        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "postBeginTxnOnAbortStep"), c.asks == Asks::AbortStep ? 1 : 0)
            << "the step that follows an abort asked is announced as such";
        if (c.told) {
            EXPECT_EQ(lines, *c.told);
        } else {
            expectTheStepsEndToldOnceAndFirst(lines, c.stepEnd);
        }

        // What the command does from now on is its own, which the cancel takes back.
        staged.farSketch->setValue("width", 7.0);
        run(L"CancelCommand");
        expectTheOuterEnded(staged.stage, staged.farSketch, staged.farTransactions, "end event 1/1", 0.0, c.farWidth);
        const std::vector<std::string> all = journalOf("Steps.");
        EXPECT_EQ(startingWith(all, "onStepBegin") + (c.stepEnd ? 1 : 0) - (c.endsOnALoneStep ? 1 : 0),
                  startingWith(all, "onStepEnd"))
            << "every step begun is told its end";
    });
}

// A global command's step, or its level standing alone, whose commit fails in the second document once
// it committed its part in the main one: the commit takes that part back from the level beneath (the
// session, for the lone level) once the entities' observers of the failed part were told. An observer
// there that restarts the level, runs a request, or takes the level back and then begins a transaction
// or runs a request that writes in the main document, opens nothing and writes nothing above the level
// beneath meanwhile, which would leave the failed part committed there: a restart asked is done once
// the commit is over, the requests run nowhere and say so, and whether the command then completes or
// is cancelled nothing of the failed level stands.
TEST_F(GlobalStepsTest, AnObserverOfAGlobalLevelsFailedCommitLeavesItsPartBeneathToBeTakenBack)
{
    enum class Asks {
        Restart,
        CommitAndRestart,
        Request,
        AbortThenTransaction,
        AbortThenCommit,
        AbortThenRequestInBoth,
        AbortThenStep
    };
    // The steps' journal until the end: the failed step's end, told by its commit, or by the observer
    // that took it back, then what was asked, done once the commit is over.
    const std::vector<std::string> aStepAfterTheFailed{"onPreStepEnd", "onStepEnd 1", "onStepBegin"};
    const std::vector<std::string> theFailedStepsEnd{"onPreStepEnd", "onStepEnd 1"};
    const std::vector<std::string> theStepTakenBack{"onPreStepEnd", "onStepEnd 4"};
    const std::vector<std::string> aStepAfterTheTakenBack{"onPreStepEnd", "onStepEnd 4", "onStepBegin"};
    const std::vector<std::string> aRestartAfterTheFailed{"onPreStepEnd", "onStepEnd 1", "onPreCommandEnd commit",
                                                          "onStepBegin"};
    const std::vector<std::string> aStepAfterTheFailedLevel{"onPreCommandEnd commit", "onStepBegin"};
    const std::vector<std::string> theFailedLevelsEnd{"onPreCommandEnd commit"};
    const struct {
        const char* story;
        bool alone;
        Asks asks;
        const wchar_t* ends;
        /// What the command's end says: a run interrupted on the way aborts it.
        const char* endSays;
        const std::vector<std::string>* told;
        int depthAfter;
    } cases[] = {
        {"the step, the observer restarts it", false, Asks::Restart, L"CommitCommand", "end event 0/0",
         &aStepAfterTheFailed, 2},
        {"the step, the observer commits and restarts", false, Asks::CommitAndRestart, L"CommitCommand",
         "end event 0/0", &aRestartAfterTheFailed, 2},
        {"the step, the observer runs a request", false, Asks::Request, L"CommitCommand", "end event 4/0",
         &theFailedStepsEnd, 1},
        {"the step, the observer takes it back and begins a transaction", false, Asks::AbortThenTransaction,
         L"CommitCommand", "end event 0/0", &theStepTakenBack, 1},
        {"the step, the observer takes it back and commits", false, Asks::AbortThenCommit, L"CommitCommand",
         "end event 0/0", &theStepTakenBack, 1},
        {"the step, the observer takes it back and runs a request in both documents", false,
         Asks::AbortThenRequestInBoth, L"CommitCommand", "end event 4/0", &theStepTakenBack, 1},
        {"the step, the observer takes it back and begins a step", false, Asks::AbortThenStep, L"CommitCommand",
         "end event 0/0", &aStepAfterTheTakenBack, 2},
        {"the lone level, the observer restarts it", true, Asks::Restart, L"CommitCommand", "end event 0/0",
         &aStepAfterTheFailedLevel, 1},
        {"the lone level, the observer commits and restarts", true, Asks::CommitAndRestart, L"CommitCommand",
         "end event 0/0", &aStepAfterTheFailedLevel, 2},
        {"the lone level, the observer takes it back and begins a step", true, Asks::AbortThenStep, L"CommitCommand",
         "end event 0/0", &aStepAfterTheFailedLevel, 1},
        {"the lone level, the observer runs a request, then the command is cancelled", true, Asks::Request,
         L"CancelCommand", "end event 1/1", &theFailedLevelsEnd, 0},
    };
    forEachRowOnAnOuterStep(
        L"FailsElsewhere", cases, [&](const auto& c, const GlobalStage& staged, StepCommand& command) {
            std::optional<bool> ran, answer;
            AbortingObserver observer;
            observer.onAbort = [&command, &ran, &answer, &c, &staged] {
                switch (c.asks) {
                case Asks::Restart: command.abortStepAndRestart(); break;
                case Asks::CommitAndRestart: command.commitCommandAndRestart(); break;
                case Asks::Request: ran = widenAndSketch(command, staged.farSketch, 9.0, nullptr); break;
                case Asks::AbortThenTransaction:
                    command.abortTransaction();
                    answer = command.beginTransaction(true) != nullptr;
                    break;
                case Asks::AbortThenCommit:
                    command.abortTransaction();
                    answer = command.commitTransaction(false, false);
                    break;
                case Asks::AbortThenRequestInBoth:
                    command.abortTransaction();
                    ran = widenAndSketch(command, staged.farSketch, 9.0, staged.stage.sketch->asset());
                    break;
                case Asks::AbortThenStep:
                    command.abortTransaction();
                    command.beginStep(false, false);
                    break;
                }
            };
            const std::size_t loggedBefore = Kr::AppLogMgr::get().lines().size();
            staged.farSketch->subscribe(&observer);
            // The first commit is the level's part in the main document, the second its part there.
            Kr::FaultInjection::failNth(2);
            EXPECT_FALSE(command.commitTransaction(false, false));
            EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
            Kr::FaultInjection::disarm();
            staged.farSketch->unsubscribe(&observer);
            EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";
            runTasks();

            ASSERT_EQ(manager->activeCommand(), &command);
            if (c.asks == Asks::Request || c.asks == Asks::AbortThenRequestInBoth) {
                EXPECT_EQ(ran, false) << "the requests ran nowhere";
            }
            if (c.asks == Asks::AbortThenTransaction) {
                EXPECT_EQ(answer, false) << "nothing opens above the level beneath";
            }
            if (c.asks == Asks::AbortThenCommit) {
                EXPECT_EQ(answer, false) << "the level beneath is not committed with the part it is to take back";
            }
            EXPECT_EQ(widthIn(staged.stage.sketch), 0.0) << "the failed level's part here was taken back";
            expectOpenInBoth(staged, c.depthAfter);
            EXPECT_EQ(journalOf("Steps."), *c.told);
            const std::vector<Kr::AppLogMgr::Line> logged = Kr::AppLogMgr::get().lines();
            const auto isError = [](const Kr::AppLogMgr::Line& line) { return line.infoType == Kr::AppLogMgr::Error; };
            EXPECT_EQ(std::count_if(logged.begin() + static_cast<std::ptrdiff_t>(loggedBefore), logged.end(), isError),
                      0)
                << "nothing of the failed level stays committed";

            run(c.ends);
            expectTheOuterEnded(staged.stage, staged.farSketch, staged.farTransactions, c.endSays, 0.0, 0.0,
                                "nothing of the failed level stands");
        });
}

// A global command's step whose commit fails in the main document, where an entity observer of its part
// going back in the second one runs a request: the request drops the failed step, told aborted, and
// runs in a fresh step in its place, told its begin, while that commit is still under way. A
// transaction the observer then begins opens inside the fresh step, as one begun inside any step does,
// and is told its begin too. Nothing of the failed step is left for its commit to tell once it is
// over; the command's end closes the three levels as any others: kept, with what the observer wrote,
// where it completes, taken back where it is cancelled, each step told its end once, before the
// command's.
TEST_F(GlobalStepsTest, AStepThatTheRequestsOfAFailedStepCommitBeganIsClosedByTheEndAsAnyOther)
{
    const struct {
        const char* story;
        bool alone;
        bool commitsIt;
        const wchar_t* ends;
        const char* endSays;
        double farWidth;
    } cases[] = {
        {"the observer begins a transaction, then the command completes", false, false, L"CommitCommand",
         "end event 0/0", 5.0},
        {"the observer begins a transaction, then the command is cancelled", false, false, L"CancelCommand",
         "end event 1/1", 0.0},
        {"the observer begins a transaction and commits it, then the command completes", false, true, L"CommitCommand",
         "end event 0/0", 5.0},
    };
    forEachRowOnAnOuterStep(
        L"BeganInItsFailure", cases, [&](const auto& c, const GlobalStage& staged, StepCommand& command) {
            std::optional<bool> ran, answer;
            AbortingObserver observer;
            observer.onAbort = [&command, &ran, &answer, &c, far = staged.farSketch] {
                ran = widenAndSketch(command, far, 9.0, nullptr);
                answer = command.beginTransaction(true) != nullptr;
                far->setValue("width", 5.0);
                if (c.commitsIt) {
                    EXPECT_TRUE(command.commitTransaction(false, false)) << "the transaction, into the fresh step";
                }
            };
            staged.farSketch->subscribe(&observer);
            Kr::FaultInjection::failNth(1);
            EXPECT_FALSE(command.commitTransaction(false, false));
            Kr::FaultInjection::disarm();
            staged.farSketch->unsubscribe(&observer);
            EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";
            runTasks();

            EXPECT_EQ(ran, true) << "the requests ran in a fresh step";
            EXPECT_EQ(answer, true) << "a transaction opens inside the fresh step";
            expectOpenInBoth(staged, c.commitsIt ? 2 : 3);
            const std::vector<std::string> before = journalOf("Steps.");
            expectTheStepsEndToldOnceAndFirst({before.begin(), before.begin() + 2}, "onStepEnd 4");
            EXPECT_EQ(startingWith(before, "onStepBegin"), 2) << "the fresh step, and the transaction inside it";

            run(c.ends);
            expectTheOuterEnded(staged.stage, staged.farSketch, staged.farTransactions, c.endSays, 0.0, c.farWidth,
                                "the failed step's part was taken back");
            const std::vector<std::string> lines = journalOf("Steps.");
            EXPECT_EQ(startingWith(lines, "onStepBegin") + 1, startingWith(lines, "onStepEnd"))
                << "every step begun is told its end once, and the failed one too";
            const auto ended = std::find(lines.begin(), lines.end(), c.endSays);
            EXPECT_EQ(startingWith({ended, lines.end()}, "onStepEnd"), 0) << "no step's end after the command's";
        });
}

// A global command's step whose commit fails in the main document, where an entity observer of its
// part going back in the second one runs a request, which begins a step in the failed step's place,
// and asks for a commit-and-restart, which waits for the commit's end: what the observer asks of the
// levels after that comes after the restart. A step, a step's abort or a restart is done once the
// restart committed what the request did, and a transaction, a commit, an abort or requests are
// refused meanwhile, as inside any level's closing. So too where the observer asks for the restart at
// once, the failed step still its top. The lone level's restart asked there is done at once, and what
// follows runs in the fresh levels. Either way the restart keeps what was done before it, and a cancel
// takes back only what came after it.
TEST_F(GlobalStepsTest, WhatAnObserverOfAFailedStepCommitAsksAfterARestartComesAfterIt)
{
    enum class Before { Nothing, Request, AbortStep };
    enum class Then {
        Request,
        Transaction,
        Commit,
        Abort,
        AbortStep,
        Step,
        Restart,
        CommitAndRestart,
        StepThenCommitAndRestart
    };
    const std::vector<std::string> theRestart{"onPreStepEnd", "onStepEnd 4", "onStepBegin",
                                              "onPreStepEnd", "onStepEnd 0", "onPreCommandEnd commit"};
    const auto after = [&theRestart](std::vector<std::string> more) {
        std::vector<std::string> lines = theRestart;
        lines.push_back("onStepBegin");
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    const std::vector<std::string> restarted = after({});
    const std::vector<std::string> abortedAfter =
        after({"onPreStepAbort lclzAbortStep", "onStepEnd 4", "onStepBegin", "postBeginTxnOnAbortStep"});
    const std::vector<std::string> aStepAfter = after({"onPreStepEnd", "onStepEnd 1", "onStepBegin"});
    const std::vector<std::string> restartedAtOnce{"onPreStepEnd", "onStepEnd 1", "onPreCommandEnd commit",
                                                   "onStepBegin"};
    const std::vector<std::string> restartedAfterAStep =
        after({"onPreStepEnd", "onStepEnd 1", "onStepBegin", "onPreStepEnd", "onStepEnd 1", "onPreCommandEnd commit",
               "onStepBegin"});
    std::vector<std::string> aStepAfterTheRestartAtOnce = restartedAtOnce;
    aStepAfterTheRestartAtOnce.insert(aStepAfterTheRestartAtOnce.end(), {"onPreStepEnd", "onStepEnd 1", "onStepBegin"});
    // The step's abort asked before the restart opens its step first, which the restart commits.
    const std::vector<std::string> aStepAfterTheAbortBefore{"onPreStepEnd",
                                                            "onStepEnd 1",
                                                            "onStepBegin",
                                                            "postBeginTxnOnAbortStep",
                                                            "onPreStepEnd",
                                                            "onStepEnd 1",
                                                            "onPreCommandEnd commit",
                                                            "onStepBegin",
                                                            "onPreStepEnd",
                                                            "onStepEnd 1",
                                                            "onStepBegin"};
    const struct {
        const char* story;
        bool alone;
        /// What the observer asks before the restart.
        Before before;
        Then then;
        /// Whether what is asked last goes through: a request runs, a transaction opens, a commit commits.
        bool goesThrough;
        /// The steps' journal until the cancel; null where it is not read.
        const std::vector<std::string>* told;
        double farWidth;
        double farAfterTheCancel;
    } cases[] = {
        {"a request", false, Before::Request, Then::Request, false, &restarted, 9.0, 9.0},
        {"a transaction", false, Before::Request, Then::Transaction, false, &restarted, 9.0, 9.0},
        {"a commit", false, Before::Request, Then::Commit, false, &restarted, 9.0, 9.0},
        {"the level's abort", false, Before::Request, Then::Abort, false, &restarted, 9.0, 9.0},
        {"the step's abort", false, Before::Request, Then::AbortStep, false, &abortedAfter, 9.0, 9.0},
        {"a step", false, Before::Request, Then::Step, false, &aStepAfter, 9.0, 9.0},
        {"a restart of the step", false, Before::Request, Then::Restart, false, &restarted, 9.0, 9.0},
        // Asked again, the restart is the one that waits, done once.
        {"another commit-and-restart", false, Before::Request, Then::CommitAndRestart, false, &restarted, 9.0, 9.0},
        {"a step and another commit-and-restart", false, Before::Request, Then::StepThenCommitAndRestart, false,
         &restartedAfterAStep, 9.0, 9.0},
        {"a request, the restart asked at once", false, Before::Nothing, Then::Request, false, &restartedAtOnce, 0.0,
         0.0},
        {"a step, the restart asked at once", false, Before::Nothing, Then::Step, false, &aStepAfterTheRestartAtOnce,
         0.0, 0.0},
        {"a step, the step's abort asked before the restart", false, Before::AbortStep, Then::Step, false,
         &aStepAfterTheAbortBefore, 0.0, 0.0},
        // Nothing waits: the request runs in the fresh step, which the cancel takes back.
        {"the lone level, a request", true, Before::Request, Then::Request, true, nullptr, 11.0, 9.0},
    };
    forEachRowOnAnOuterStep(
        L"AfterTheRestart", cases, [&](const auto& c, const GlobalStage& staged, StepCommand& command) {
            std::optional<bool> ran, answer;
            AbortingObserver observer;
            observer.onAbort = [&command, &ran, &answer, &c, far = staged.farSketch] {
                if (c.before == Before::Request)
                    ran = widenAndSketch(command, far, 9.0, nullptr);
                else if (c.before == Before::AbortStep)
                    command.abortStep();
                command.commitCommandAndRestart();
                switch (c.then) {
                case Then::Request: answer = widenAndSketch(command, far, 11.0, nullptr); break;
                case Then::Transaction:
                    answer = command.beginTransaction(true) != nullptr;
                    if (*answer)
                        far->setValue("width", 11.0);
                    break;
                case Then::Commit: answer = command.commitTransaction(false, false); break;
                case Then::Abort: command.abortTransaction(); break;
                case Then::AbortStep: command.abortStep(); break;
                case Then::Step: command.beginStep(false, false); break;
                case Then::Restart: command.abortStepAndRestart(); break;
                case Then::CommitAndRestart: command.commitCommandAndRestart(); break;
                case Then::StepThenCommitAndRestart:
                    command.beginStep(false, false);
                    command.commitCommandAndRestart();
                    break;
                }
            };
            const FreshStepsNoted freshSteps;
            staged.farSketch->subscribe(&observer);
            Kr::FaultInjection::failNth(1);
            EXPECT_FALSE(command.commitTransaction(false, false));
            Kr::FaultInjection::disarm();
            staged.farSketch->unsubscribe(&observer);
            EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";
            runTasks();

            ASSERT_EQ(manager->activeCommand(), &command);
            if (c.before == Before::Request) {
                EXPECT_EQ(ran, true) << "the request asked before the restart ran";
            }
            if (answer) {
                EXPECT_EQ(*answer, c.goesThrough);
            }
            EXPECT_EQ(widthIn(staged.farSketch), c.farWidth);
            expectOpenInBoth(staged, 2);
            if (c.told) {
                EXPECT_EQ(journalOf("Steps."), *c.told);
            }

            // What the command does from now on is its own, which the cancel takes back.
            staged.farSketch->setValue("width", 7.0);
            run(L"CancelCommand");
            expectTheOuterEnded(staged.stage, staged.farSketch, staged.farTransactions, "end event 1/1", 0.0,
                                c.farAfterTheCancel, "", "the restart keeps what was done before it, and no more");
        });
}

// A global command's step, or its level standing alone, taken back (the step's commit failing in the
// main document, or an abort) while an entity observer of that taking back runs a request and asks for
// a commit-and-restart, which waits for the taking back to be over, then ends the command: the end keeps
// what the restart was asked to keep, the request's work with it, whether the command completes or is
// cancelled, also where a listener of the step's end cancels it, and says how it ended; once the restart was done, a
// cancel takes back only what came after it. So too where an entity observer of what a step's drop closes in the second
// document, once a client committed its part in the main one, asks for the restart, done once the drop is over, and
// ends the command. Without the restart, a cancel takes it all back, also where an entity observer of the cancel's own
// taking back of the step asks for the restart. Where the step's commit failed in the second document once it committed
// its part in ours, that part is still to be taken back from the command level as the end comes: kept, it would stand
// as the rest of the step went, and the cancel takes back the command level with it.
TEST_F(GlobalStepsTest, AnEndAskedAfterACommitAndRestartThatWaitsForALevelsTakingBackKeepsWhatItWasToKeep)
{
    enum class TakenBack {
        ByAFailedCommitHere,
        ByAnAbort,
        ByACommitFailedElsewhere,
        ByTheEnd,
        ByADropTakingItBack,
        ByADropCommittingIt
    };
    const struct {
        const char* story;
        bool alone;
        TakenBack road;
        bool restart;
        const wchar_t* ends;
        const char* endSays;
        /// How the command level's end is told.
        const char* levelEnd;
        double mainWidth;
        double farWidth;
        /// Whether the end is asked by a listener of the restart, once it was done, after widening the
        /// second sketch to 7.
        bool onceRestarted = false;
        /// Whether the end is asked by a listener of the step's end, once the step went, before the
        /// restart is done.
        bool asItsEndIsTold = false;
        /// Whether that listener begins a step first, in the place of the step that went.
        bool beginsAStepFirst = false;
        /// Whether the observer of the taking back runs a request, which restarts the level, before it
        /// asks for the restart.
        bool runsARequest = true;
    } cases[] = {
        {"the step's commit failed, cancelled", false, TakenBack::ByAFailedCommitHere, true, L"CancelCommand",
         "end event 1/1", "onPreCommandEnd commit", 0.0, 9.0},
        {"the step's commit failed, completed", false, TakenBack::ByAFailedCommitHere, true, L"CommitCommand",
         "end event 0/0", "onPreCommandEnd commit", 0.0, 9.0},
        {"the step aborted, cancelled", false, TakenBack::ByAnAbort, true, L"CancelCommand", "end event 1/1",
         "onPreCommandEnd commit", 0.0, 9.0},
        {"the lone level aborted, cancelled", true, TakenBack::ByAnAbort, true, L"CancelCommand", "end event 1/1",
         "onPreCommandEnd commit", 0.0, 9.0},
        {"the step aborted, cancelled once restarted", false, TakenBack::ByAnAbort, true, L"CancelCommand",
         "end event 1/1", "onPreCommandEnd commit", 0.0, 9.0, true},
        {"the step aborted, cancelled as its end is told", false, TakenBack::ByAnAbort, true, L"CancelCommand",
         "end event 1/1", "onPreCommandEnd commit", 0.0, 9.0, false, true},
        // A listener of the step's end that begins a step in its place takes the levels over: the abort
        // gives the restart up, and the cancel keeps nothing.
        {"the step aborted, a step begun and cancelled as its end is told", false, TakenBack::ByAnAbort, true,
         L"CancelCommand", "end event 1/1", "onPreCommandEnd abort", 0.0, 0.0, false, true, true},
        // So too where the observer ran no request: the step begun stands where the aborted one stood,
        // and is no step begun in place of a committed one.
        {"the step aborted with no request, a step begun and cancelled as its end is told", false, TakenBack::ByAnAbort,
         true, L"CancelCommand", "end event 1/1", "onPreCommandEnd abort", 0.0, 0.0, false, true, true, false},
        // The client's commit here stands in the command level, which the restart commits.
        {"the step dropped, its part elsewhere taken back, cancelled", false, TakenBack::ByADropTakingItBack, true,
         L"CancelCommand", "end event 1/1", "onPreCommandEnd commit", 2.0, 0.0},
        {"the step dropped, its part elsewhere committed, cancelled", false, TakenBack::ByADropCommittingIt, true,
         L"CancelCommand", "end event 1/1", "onPreCommandEnd commit", 2.0, 2.0},
        // The restart is done once the drop told the step's end: a listener there that cancels keeps what it
        // was to keep, as after an abort.
        {"the step dropped, its part elsewhere committed, cancelled as its end is told", false,
         TakenBack::ByADropCommittingIt, true, L"CancelCommand", "end event 1/1", "onPreCommandEnd commit", 2.0, 2.0,
         false, true},
        {"the step's commit failed, no restart, cancelled", false, TakenBack::ByAFailedCommitHere, false,
         L"CancelCommand", "end event 1/1", "onPreCommandEnd abort", 0.0, 0.0},
        {"the step dropped, no restart, cancelled", false, TakenBack::ByADropCommittingIt, false, L"CancelCommand",
         "end event 1/1", "onPreCommandEnd abort", 0.0, 0.0},
        {"the step's commit failed elsewhere, cancelled", false, TakenBack::ByACommitFailedElsewhere, true,
         L"CancelCommand", "end event 1/1", "onPreCommandEnd abort", 0.0, 0.0},
        {"the step taken back by a cancel", false, TakenBack::ByTheEnd, true, L"CancelCommand", "end event 1/1",
         "onPreCommandEnd abort", 0.0, 0.0},
    };
    forEachRowOnAnOuterStep(
        L"EndedAfterAWaitingRestart", cases, [&](const auto& c, const GlobalStage& staged, StepCommand& command) {
            if (c.road == TakenBack::ByACommitFailedElsewhere || c.road == TakenBack::ByTheEnd) {
                // The outer step stands committed in the command level, and the one failing holds 3 in both.
                command.beginStep(false, false);
                staged.stage.sketch->setValue("width", 3.0);
                staged.farSketch->setValue("width", 3.0);
                journal().clear();
            }
            const bool dropped = c.road == TakenBack::ByADropTakingItBack || c.road == TakenBack::ByADropCommittingIt;
            std::optional<bool> ran;
            const auto asks = [this, &command, &ran, &c, far = staged.farSketch] {
                // Requests run nowhere while the failing commit is still to take its part in ours back, nor
                // while a drop closes the parts elsewhere.
                if ((c.road == TakenBack::ByAFailedCommitHere || c.road == TakenBack::ByAnAbort) && c.runsARequest)
                    ran = widenAndSketch(command, far, 9.0, nullptr);
                if (c.restart)
                    command.commitCommandAndRestart();
                if (!c.onceRestarted && !c.asItsEndIsTold && c.road != TakenBack::ByTheEnd)
                    run(c.ends);
            };
            int restarts = 0;
            command.commitAndRestartNotification()->subscribe(&restarts,
                                                              [this, &restarts, &c, far = staged.farSketch](bool) {
                                                                  if (++restarts == 1 && c.onceRestarted) {
                                                                      far->setValue("width", 7.0);
                                                                      run(c.ends);
                                                                  }
                                                              });
            if (c.asItsEndIsTold)
                command.whileItsStepEndIsTold = [this, &command, &c] {
                    if (c.beginsAStepFirst)
                        command.beginStep(false, false);
                    run(c.ends);
                };
            if (dropped) {
                dropObserved(
                    staged, c.road == TakenBack::ByADropTakingItBack ? DropsIt::TakesItBack : DropsIt::CommitsIt, asks);
            } else {
                AbortingObserver observer;
                observer.onAbort = asks;
                staged.farSketch->subscribe(&observer);
                if (c.road == TakenBack::ByTheEnd) {
                    run(c.ends);
                } else if (c.road == TakenBack::ByAnAbort) {
                    command.abortTransaction();
                } else {
                    Kr::FaultInjection::failNth(c.road == TakenBack::ByAFailedCommitHere ? 1 : 2);
                    EXPECT_FALSE(command.commitTransaction(false, false));
                    Kr::FaultInjection::disarm();
                }
                staged.farSketch->unsubscribe(&observer);
                EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";
            }
            runTasks();
            if (manager->activeCommand() == &command)
                command.commitAndRestartNotification()->unsubscribe(&restarts);

            if ((c.road == TakenBack::ByAFailedCommitHere || c.road == TakenBack::ByAnAbort) && c.runsARequest) {
                EXPECT_EQ(ran, true) << "the request ran before the restart was asked";
            }
            EXPECT_THAT(journalOf("Steps."), testing::Contains(c.levelEnd));
            expectTheOuterEnded(staged.stage, staged.farSketch, staged.farTransactions, c.endSays, c.mainWidth,
                                c.farWidth, "", "what the restart asked before the end was to keep");
        });
}

// A global command's step, or its level standing alone, taken back while an entity observer of that
// taking back runs a request, which restarts the level, and then ends the command: the end closes the
// fresh level as any other, kept where the command completes, with the request's work, and taken back
// where it is cancelled. A step's end is told once, and the command's end after it.
TEST_F(GlobalStepsTest, AnObserverOfAGlobalLevelsTakingBackThatEndsTheCommandHasTheFreshLevelClosedByTheEnd)
{
    const struct {
        const char* story;
        bool alone;
        const wchar_t* ends;
        const char* endSays;
        /// The step's end told, or null where none is.
        const char* stepEnd;
        double farWidth;
    } cases[] = {
        {"the step taken back, the observer completes the command", false, L"CommitCommand", "end event 0/0",
         "onStepEnd 0", 9.0},
        {"the step taken back, the observer cancels the command", false, L"CancelCommand", "end event 1/1",
         "onStepEnd 4", 0.0},
        {"the lone level taken back, the observer completes the command", true, L"CommitCommand", "end event 0/0",
         nullptr, 9.0},
        {"the lone level taken back, the observer cancels the command", true, L"CancelCommand", "end event 1/1",
         nullptr, 0.0},
    };
    forEachRowOnAnOuterStep(
        L"EndedInItsTakingBack", cases, [&](const auto& c, const GlobalStage& staged, StepCommand& command) {
            std::optional<bool> ran;
            AbortingObserver observer;
            observer.onAbort = [this, &command, &ran, &c, far = staged.farSketch] {
                ran = widenAndSketch(command, far, 9.0, nullptr);
                run(c.ends);
            };
            staged.farSketch->subscribe(&observer);
            command.abortTransaction();
            staged.farSketch->unsubscribe(&observer);
            EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";
            runTasks();

            EXPECT_EQ(ran, true) << "the requests ran in a level of the command's";
            expectTheOuterEnded(staged.stage, staged.farSketch, staged.farTransactions, c.endSays, 0.0, c.farWidth, "",
                                "the end closes the fresh level as the command ends");
            const std::vector<std::string> lines = journalOf("Steps.");
            expectTheStepsEndToldOnce(lines, c.stepEnd);
            const auto ended = std::find(lines.begin(), lines.end(), c.endSays);
            EXPECT_EQ(startingWith({ended, lines.end()}, "onStepEnd"), 0) << "no step's end after the command's";
        });
}

// A level of a global command that the command closes untold, whose part in the main document a
// client committed: a level that a listener of the command level's commit in a commit-and-restart
// began in that level's place, after taking it back, which the restart closes before it opens its
// levels afresh; or a step that a request of that commit's hook ran in, which the command level takes
// in as it commits. Its part in the second document is committed; where that commit fails, an entity
// observer of the part's taking back opens nothing inside the part going, where a request's work
// would stay in the design held by nothing: a transaction it begins opens nowhere, a request it runs
// says it did not run, and a step or a commit-and-restart it asks for is left to the restart under
// way, which opens its own, or is done once the command level's commit is over. A cancel then leaves
// the client's commit alone.
TEST_F(GlobalStepsTest, AnObserverOfAnUntoldDropOfALevelsPartElsewhereOpensNothingInsideIt)
{
    enum class Road { RestartDropsALevelLeftInItsPlace, CommitTakesInAHooksStep };
    enum class Asks { Nothing, Step, StepAndRequest, CommitAndRestart, Transaction, AbortStep };
    const struct {
        const char* story;
        Road road;
        bool fails;
        Asks asks;
        int depthAfter;
        double mainWidth;
        double farWidth;
        int stepsBegun;
    } cases[] = {
        {"a restart, the part committed", Road::RestartDropsALevelLeftInItsPlace, false, Asks::Nothing, 2, 5.0, 5.0, 1},
        {"a restart, the part failing", Road::RestartDropsALevelLeftInItsPlace, true, Asks::Nothing, 2, 5.0, 0.0, 1},
        {"a restart, the part failing, the observer begins a step and runs a request",
         Road::RestartDropsALevelLeftInItsPlace, true, Asks::StepAndRequest, 2, 5.0, 0.0, 1},
        {"a restart, the part failing, the observer begins a transaction", Road::RestartDropsALevelLeftInItsPlace, true,
         Asks::Transaction, 2, 5.0, 0.0, 1},
        {"a commit, the part failing, the observer begins a step", Road::CommitTakesInAHooksStep, true, Asks::Step, 1,
         3.0, 2.0, 1},
        {"a commit, the part failing, the observer commits and restarts", Road::CommitTakesInAHooksStep, true,
         Asks::CommitAndRestart, 2, 3.0, 2.0, 1},
        {"a commit, the part failing, the observer begins a transaction", Road::CommitTakesInAHooksStep, true,
         Asks::Transaction, 0, 3.0, 2.0, 0},
        {"a commit, the part failing, the observer aborts the step", Road::CommitTakesInAHooksStep, true,
         Asks::AbortStep, 1, 3.0, 2.0, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const GlobalStage staged = stageAnOuterStep(L"DroppedUntold" + std::to_wstring(n++));
        ASSERT_NE(staged.stage.command, nullptr);
        ASSERT_NE(staged.farSketch, nullptr);
        StepCommand& command = *staged.stage.command;
        AbortingObserver observer;
        std::optional<bool> answer;
        observer.onAbort = [&command, &answer, far = staged.farSketch, asks = c.asks] {
            switch (asks) {
            case Asks::Nothing: break;
            case Asks::Step: command.beginStep(false, false); break;
            case Asks::StepAndRequest:
                command.beginStep(false, false);
                answer = widenAndSketch(command, far, 9.0, nullptr);
                break;
            case Asks::CommitAndRestart: command.commitCommandAndRestart(); break;
            case Asks::Transaction: answer = command.beginTransaction(true) != nullptr; break;
            case Asks::AbortStep: command.abortStep(); break;
            }
        };
        const FreshStepsNoted freshSteps;
        // What the level holds in the main document, which the client commits there.
        const double here = c.road == Road::RestartDropsALevelLeftInItsPlace ? 5.0 : 3.0;
        bool hooked = false;
        command.whileItsLevelCommits = [&] {
            if (std::exchange(hooked, true))
                return;
            if (c.road == Road::RestartDropsALevelLeftInItsPlace) {
                command.abortTransaction();
                ASSERT_NE(command.beginTransaction(false), nullptr);
                staged.farSketch->setValue("width", 5.0);
            } else {
                runWidthRequest(command, staged.farSketch, 3.0, Kv::eNewInnerStep);
            }
            staged.stage.sketch->setValue("width", here);
            ASSERT_TRUE(staged.stage.transactions->commit()) << "the client's commit of the level's part here";
            staged.farSketch->subscribe(&observer);
            if (c.fails)
                Kr::FaultInjection::failNth(1);
        };
        journal().clear();
        if (c.road == Road::RestartDropsALevelLeftInItsPlace) {
            command.commitCommandAndRestart();
        } else {
            ASSERT_TRUE(command.commitTransaction(false, false)) << "the step, into the level left alone";
            command.commitTransaction(false, false);
        }
        Kr::FaultInjection::disarm();
        staged.farSketch->unsubscribe(&observer);
        runTasks();

        ASSERT_TRUE(hooked);
        ASSERT_EQ(manager->activeCommand(), &command);
        if (c.asks == Asks::StepAndRequest || c.asks == Asks::Transaction) {
            EXPECT_EQ(answer, false) << "nothing opens inside the part going";
        }
        expectOpenInBoth(staged, c.depthAfter);
        const std::vector<std::string> lines = journalOf("Steps.");
        EXPECT_EQ(startingWith(lines, "onStepBegin"), c.stepsBegun);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "postBeginTxnOnAbortStep"), c.asks == Asks::AbortStep ? 1 : 0)
            << "the step that follows an abort asked is announced as such";
        run(L"CancelCommand");
        expectTheOuterEnded(staged.stage, staged.farSketch, staged.farTransactions, "end event 1/1", c.mainWidth,
                            c.farWidth, "the client's commit stands");
    }
}

// A commit-and-restart asked as a global command's step commits, whose told end a listener answers with
// a step begun in its place, once or twice in turn, commits the step that stands there in every document,
// as in one: the command goes on with a fresh level and its step in both, and a cancel that the listener
// asks before the restart keeps what was done in that step in both.
TEST_F(GlobalStepsTest, AGlobalStepsRestartAskedAsItCommitsCommitsTheStepBegunInItsPlaceInEveryDocument)
{
    const struct {
        const char* story;
        bool alone;
        int steps;
        bool cancels;
    } cases[] = {
        {"a step begun, then the command cancelled", false, 1, true},
        {"two steps begun in turn, then the command cancelled", false, 2, true},
        {"a step begun", false, 1, false},
        {"two steps begun in turn", false, 2, false},
    };
    forEachRowOnAnOuterStep(
        L"RestartInItsPlace", cases, [&](const auto& c, const GlobalStage& staged, StepCommand& command) {
            const auto& [stage, far, farTransactions] = staged;
            int restarts = 0;
            command.commitAndRestartNotification()->subscribe(&restarts, [&restarts](bool) { ++restarts; });
            command.whileItsStepEnds = [&command] { command.commitCommandAndRestart(); };
            command.whileItsStepEndIsTold = [this, &command, &c, far = far, sketch = stage.sketch] {
                for (int begun = 0; begun < c.steps; ++begun)
                    command.beginStep(false, false);
                sketch->setValue("width", 8.0);
                far->setValue("width", 8.0);
                if (c.cancels)
                    run(L"CancelCommand");
            };
            command.commitTransaction(false, false);
            if (!c.cancels) {
                command.commitAndRestartNotification()->unsubscribe(&restarts);
                EXPECT_EQ(restarts, 1);
                expectOpenInBoth(staged, 2);
                stage.sketch->setValue("width", 7.0);
                far->setValue("width", 7.0);
                run(L"CancelCommand");
            }
            expectTheOuterEnded(stage, far, farTransactions, "end event 1/1", 8.0, 8.0, "what the restart kept",
                                "what the restart kept there");
        });
}

// A global command's step standing alone, whose part in the main document a client commits, then
// restarted: its part in the second document, its preview there, is taken back, and the fresh step
// opens in both; the command completes with nothing left open, and the client's commit stands.
TEST_F(GlobalStepsTest, ALoneGlobalStepWhosePartHereAClientCommittedRestartsInTheOtherDocumentToo)
{
    const auto [stage, far, farTransactions] = stageAnOuterStep(L"LoneRestart");
    ASSERT_NE(stage.command, nullptr);
    ASSERT_NE(far, nullptr);
    StepCommand& command = *stage.command;
    // The step commits into the command's level, which the next step's begin commits: that step
    // stands alone.
    ASSERT_TRUE(command.commitTransaction(false, false));
    command.beginStep(false, false);
    ASSERT_EQ(openDepth(stage.transactions), 1);
    stage.sketch->setValue("width", 4.0);
    far->setValue("width", 4.0);
    ASSERT_TRUE(stage.transactions->commit()) << "the client's commit of the step's part here";
    journal().clear();

    command.abortStepAndRestart();
    EXPECT_EQ(openDepth(stage.transactions), 1) << "the fresh step";
    EXPECT_EQ(openDepth(farTransactions), 1) << "the fresh step alone, its part before taken back";
    EXPECT_EQ(widthIn(far), 2.0);
    run(L"CommitCommand");

    expectTheOuterEnded(stage, far, farTransactions, "end event 0/0", 4.0, 2.0, "the client's commit stands");
}

// As above, where a listener of the end of the step so dropped, kept, begins another step: taken back
// by the observer, the step's caches are left out, as where the step's own commit tells its end, and
// the command completes with the new step. At the command's end nothing opens, and the caches are told.
TEST_F(GlobalStepsTest, AListenerOfADroppedGlobalStepsEndThatBeginsAStepLeavesItsCachesOut)
{
    int n = 0;
    for (const bool completes : {false, true}) {
        SCOPED_TRACE(completes ? "the observer completes the command" : "the observer takes the step back");
        const auto [stage, far, farTransactions] = stageAnOuterStep(L"CachesLeftOut" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        farTransactions->start(L"Client", "Client");
        far->setValue("width", 6.0);
        journal().clear();
        command.whileItsStepEndIsTold = [&command] { command.beginTransaction(true); };
        AbortingObserver observer;
        int cachesTold = -1;
        observer.onAbort = [&] {
            EXPECT_TRUE(command.commitTransaction(false, false));
            if (completes)
                run(L"CommitCommand");
            else
                command.abortTransaction();
            cachesTold = command.postStepEndsTold;
        };
        far->subscribe(&observer);
        Kr::FaultInjection::failNth(2);
        EXPECT_TRUE(command.commitTransaction(false, false));
        Kr::FaultInjection::disarm();
        far->unsubscribe(&observer);
        EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";
        if (!completes)
            run(L"CommitCommand");

        EXPECT_EQ(cachesTold, completes ? 1 : 0);
        EXPECT_THAT(journalOf("Steps."), testing::Contains("onStepEnd 0"));
        expectTheOuterEnded(stage, far, farTransactions, "end event 0/0", 2.0, 2.0);
    }
}

// A listener of a global command's level as it commits opens a step inside it, which is that closing's
// work, and commits it; inside that step's part in the second document a client left a transaction
// that fails to commit, and an entity observer of that taking back commits the step and completes the
// command. The step, told neither its begin nor its end, is dropped from the command's end untold too,
// and its work stands with the level.
TEST_F(GlobalStepsTest, AStepOpenedAsItsGlobalLevelCommitsIsToldNoEndWhereAnObserverThereCommitsItAndEnds)
{
    const auto [stage, far, farTransactions] = stageAnOuterStep(L"OpenedAsItCommits");
    ASSERT_NE(stage.command, nullptr);
    ASSERT_NE(far, nullptr);
    StepCommand& command = *stage.command;
    ASSERT_TRUE(command.commitTransaction(false, false)) << "the step";
    journal().clear();
    AbortingObserver observer;
    std::vector<bool> answers;
    std::optional<bool> committed;
    command.whileItsLevelCommits = [&] {
        ASSERT_NE(command.beginTransaction(true), nullptr);
        stage.sketch->setValue("width", 7.0);
        far->setValue("width", 7.0);
        farTransactions->start(L"Client", "Client");
        far->setValue("width", 6.0);
        observer.onAbort = [&] {
            answers.push_back(command.commitTransaction(false, false));
            run(L"CommitCommand");
        };
        far->subscribe(&observer);
        // The first commit is the step's part in the main document, the second the client's
        // transaction there.
        Kr::FaultInjection::failNth(2);
        committed = command.commitTransaction(false, false);
        EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
        Kr::FaultInjection::disarm();
        far->unsubscribe(&observer);
    };
    command.commitTransaction(false, false);
    EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";

    EXPECT_EQ(committed, true);
    EXPECT_EQ(answers, std::vector<bool>{true}) << "the observer's commit";
    const std::vector<std::string> lines = journalOf("Steps.");
    EXPECT_EQ(startingWith(lines, "onStepBegin"), 0);
    EXPECT_EQ(startingWith(lines, "onStepEnd"), 0);
    expectTheOuterEnded(stage, far, farTransactions, "end event 0/0", 7.0, 7.0, "", "without the client's work");
}

// A global command over the main and a second document commits its step, then its level, whose part
// in the main document a client commits alone, before the level's commit or inside it, as the level
// is told it commits; the level's part in the second document then fails to commit as the command's
// end closes it. The client's part stands, the failed one is taken back, and the end says alike
// whether the client committed inside the level's commit or before (nothing of that commit had
// reached a part that it would take back) that the command aborted: its work there went, as where
// the end's own commit of the level fails. A client that commits the level's part in both documents
// inside its commit leaves nothing to fail: the command completed.
TEST_F(GlobalStepsTest, AGlobalLevelWhoseMainPartAClientCommitsEndsAlikeInsideItsCommitOrBefore)
{
    const struct {
        const char* story;
        bool inside;
        bool everyPart;
        double farWidth;
        const char* endSays;
    } cases[] = {
        {"before it", false, false, 0.0, "end event 4/0"},
        {"inside the level's commit", true, false, 0.0, "end event 4/0"},
        {"in both documents, inside the level's commit", true, true, 5.0, "end event 0/0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const std::wstring id = L"ClientCommitsItsPart" + std::to_wstring(n++);
        AStepInBoth step;
        defineAStepInBoth(id, step);
        Kr::TransactionMgr* main = step.mainAsset->transactionMgr();
        Kr::TransactionMgr* there = step.farAsset->transactionMgr();
        step.freshSketches();
        journal().clear();
        run(id);
        ASSERT_EQ(manager->activeCommand(), step.made);
        ASSERT_TRUE(AskedOfItsLevels::ask(*step.made, AskedOfItsLevels::Call::Commit)) << "the step";
        const auto client = [main, there, &c] {
            EXPECT_TRUE(main->commit(false));
            if (c.everyPart) {
                EXPECT_TRUE(there->commit(false));
            } else {
                Kr::FaultInjection::failNth(1);
            }
        };
        if (c.inside) {
            step.made->whileItsLevelCommits = [&step, &client] {
                client();
                step.made->destroy(Kv::CommandBase::eCompleted);
            };
            EXPECT_FALSE(AskedOfItsLevels::ask(*step.made, AskedOfItsLevels::Call::Commit)) << "taken over";
        } else {
            client();
            run(L"CommitCommand");
        }
        if (!c.everyPart) {
            EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
        }
        Kr::FaultInjection::disarm();

        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(step.mainSketch), 3.0) << "the client's commit stands";
        EXPECT_EQ(widthIn(step.farSketch), c.farWidth) << "a failed part is taken back";
        EXPECT_THAT(endEventsOf(std::string(id.begin(), id.end())), ElementsAre(c.endSays));
        expectNothingLeftOpen(main);
        expectNothingLeftOpen(there);
    }
}

// As above, before the level's commit, where the level's second document then closes, and the command
// completes after, or as a listener told that the document closed completes it: the command's end
// reads nothing of the document that went, whose part it neither commits nor counts as left open, and
// the client's commit stands.
TEST_F(GlobalStepsTest, AGlobalLevelWhoseMainPartAClientCommitsEndsPastADocumentThatClosedSince)
{
    int n = 0;
    for (const bool asItCloses : {false, true}) {
        SCOPED_TRACE(asItCloses ? "as it closes" : "after it closed");
        const std::wstring id = L"ClientCommitsThenCloses" + std::to_wstring(n++);
        AStepInBoth step;
        defineAStepInBoth(id, step);
        Kr::TransactionMgr* main = step.mainAsset->transactionMgr();
        step.freshSketches();
        journal().clear();
        run(id);
        ASSERT_EQ(manager->activeCommand(), step.made);
        ASSERT_TRUE(AskedOfItsLevels::ask(*step.made, AskedOfItsLevels::Call::Commit)) << "the step";
        EXPECT_TRUE(main->commit(false));
        {
            ActsOnceAtClose listener(AtClose::ToldThatItClosed);
            if (asItCloses)
                listener.work = [this] { run(L"CommitCommand"); };
            ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(step.farAsset->transactionMgr()->document()));
            EXPECT_FALSE(listener.work) << "the listener was told";
        }
        if (!asItCloses)
            run(L"CommitCommand");

        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(step.mainSketch), 3.0) << "the client's commit stands";
        EXPECT_THAT(endEventsOf(std::string(id.begin(), id.end())), ElementsAre("end event 0/0"));
        expectNothingLeftOpen(main);
    }
}

// A command run beside the stack that starts a stacked one holding a step, then begins a step of its
// own inside it, nests in it as in any stacked command's step; that command ended from inside its run
// takes those levels back too, though this one began first: its work goes by its own end, which says
// it aborted where it completes, while the stacked one's work stands or goes by its end.
TEST_F(GlobalStepsTest, AHolderEndedInsideTheRunOfOneBesideTheStackThatStartedItLeavesThatOnesWorkToItsOwnEnd)
{
    constexpr auto completed = Kv::CommandBase::eCompleted;
    constexpr auto cancelled = Kv::CommandBase::eCancelled;
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    Kr::Entity* far = nullptr;
    Kr::Entity* heldWidened = nullptr;
    Kr::Entity* starterWidened = nullptr;
    ProbeCommand* holder = nullptr;
    std::optional<bool> starterRan;
    const Kr::Transaction* starterHolds = nullptr;
    Kv::CommandBase::ETerminationReason holderEnds = completed;
    defineProbe(L"HolderStartedBeside", [&](ProbeCommand& command) {
        command.onBeginWork = [&](ProbeCommand& begun) {
            holder = &begun;
            begun.beginStep(false, false);
            widenAndSketch(begun, heldWidened, 3.0, nullptr);
        };
    });
    defineProbe(
        L"StartsTheHolder",
        [&](ProbeCommand& command) {
            command.onBeginWork = [&](ProbeCommand& begun) {
                run(L"HolderStartedBeside");
                begun.beginStep(false, false);
                starterRan = widenAndSketch(begun, starterWidened, 4.0, mainAsset);
                holder->destroy(holderEnds);
                starterHolds = begun.transaction();
            };
        },
        false);
    defineARunBeside(L"RunsTheStarter", L"StartsTheHolder");
    int n = 0;
    for (const auto ends : {completed, cancelled}) {
        SCOPED_TRACE(ends == completed ? "committed" : "cancelled");
        holderEnds = ends;
        starterRan.reset();
        const auto [stage, farSketch, farTransactions] =
            stageBesideTheStack(L"StartedBeside" + std::to_wstring(n++), farAsset, far);
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(farSketch, nullptr);
        heldWidened = mainAsset->createEntity(sketchType()).get();
        starterWidened = mainAsset->createEntity(sketchType()).get();
        const std::size_t sketches = mainAsset->entities().size();
        StepCommand& outer = *stage.command;
        journal().clear();

        run(L"RunsTheStarter");
        ASSERT_TRUE(starterRan.has_value());
        EXPECT_TRUE(*starterRan) << "its requests ran inside the stacked one's step";
        EXPECT_EQ(starterHolds, nullptr) << "it holds none of the levels taken back";
        EXPECT_EQ(widthIn(starterWidened), 0.0) << "its work went";
        EXPECT_EQ(mainAsset->entities().size(), sketches) << "the starter's sketch went";
        EXPECT_EQ(widthIn(heldWidened), ends == completed ? 3.0 : 0.0);
        EXPECT_THAT(endEventsOf("StartsTheHolder"), ElementsAre("end event 4/0")) << "what the starter's end says";
        EXPECT_EQ(openDepth(stage.transactions), 2);
        EXPECT_EQ(openDepth(farTransactions), 2);
        run(L"CommitCommand"); // the stacked command that ran the starter
        ASSERT_EQ(manager->activeCommand(), &outer);
        cancelTheOuter(stage, far, farTransactions);
    }
}

// An entity observer of the taking back of the plain one's levels, as the holder's end takes them
// back from inside its run, or of the holder's own step that a cancel takes back after them, may end
// the plain one, end the holder again, run another command or ask the plain one for a step: the
// holder's end goes on once, the plain one ends once, nothing opens inside the levels going, and
// nothing is left open above the outer's.
TEST_F(GlobalStepsTest, AnObserverOfTheTakingBackOfTheLevelsOfOneRunBesideTheStackMayEndEitherCommand)
{
    enum class Observer {
        PreemptsThePlainOne,
        CancelsThePlainOne,
        CompletesThePlainOne,
        EndsTheHolderAgain,
        RunsAnother,
        AsksThePlainOneForAStep,
        CommitsThePlainOnesStep
    };
    constexpr auto completed = Kv::CommandBase::eCompleted;
    constexpr auto cancelled = Kv::CommandBase::eCancelled;
    const struct {
        const char* story;
        Kv::CommandBase::ETerminationReason holderEnds;
        Observer observer;
        /// The plain one's end event, none for one ended in its begin.
        const char* innersEnd;
        /// Whether the observer hears the holder's own step taken back, after the plain one's levels.
        bool hearsTheHolders = false;
    } cases[] = {
        {"committed, the observer cancels the plain one", completed, Observer::CancelsThePlainOne, nullptr},
        {"committed, the observer completes the plain one", completed, Observer::CompletesThePlainOne, nullptr},
        {"cancelled, the observer completes the plain one", cancelled, Observer::CompletesThePlainOne, nullptr},
        {"committed, the observer ends the holder again", completed, Observer::EndsTheHolderAgain, "end event 4/0"},
        {"committed, the observer runs another beside the stack", completed, Observer::RunsAnother, "end event 4/0"},
        {"committed, the observer asks the plain one for a step", completed, Observer::AsksThePlainOneForAStep,
         "end event 4/0"},
        {"cancelled, the observer asks the plain one for a step", cancelled, Observer::AsksThePlainOneForAStep,
         "end event 4/0"},
        {"committed, the observer commits the plain one's step", completed, Observer::CommitsThePlainOnesStep,
         "end event 4/0"},
        {"cancelled, an observer of its own step preempts the plain one", cancelled, Observer::PreemptsThePlainOne,
         nullptr, true},
        {"cancelled, an observer of its own step ends it again", cancelled, Observer::EndsTheHolderAgain,
         "end event 4/0", true},
        {"cancelled, an observer of its own step runs another beside the stack", cancelled, Observer::RunsAnother,
         "end event 4/0", true},
        {"cancelled, an observer of its own step asks the plain one for a step", cancelled,
         Observer::AsksThePlainOneForAStep, "end event 4/0", true},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    Kr::Entity* far = nullptr;
    Kr::Entity* widenedByAnother = nullptr;
    std::optional<bool> anotherRan;
    Kv::CommandBase::ETerminationReason holderEnds = completed;
    Observer how = Observer::CancelsThePlainOne;
    bool hearsTheHolders = false;
    bool told = false;
    AHolderAndItsInner held;
    held.insideItsRun = [&](ProbeCommand& inner) {
        ProbeCommand* holder = held.holder;
        AbortingObserver observer;
        observer.onAbort = [&] {
            told = true;
            switch (how) {
            case Observer::PreemptsThePlainOne: inner.destroy(Kv::CommandBase::ePreempted); break;
            case Observer::CancelsThePlainOne: inner.destroy(cancelled); break;
            case Observer::CompletesThePlainOne: inner.destroy(completed); break;
            case Observer::EndsTheHolderAgain: holder->destroy(completed); break;
            case Observer::RunsAnother: run(L"AnotherBesideTheStack"); break;
            case Observer::AsksThePlainOneForAStep:
                inner.beginStep(false, false);
                anotherRan = widenAndSketch(inner, widenedByAnother, 8.0, nullptr);
                break;
            case Observer::CommitsThePlainOnesStep: AskedOfItsLevels::ask(inner, AskedOfItsLevels::Call::Commit); break;
            }
        };
        Kr::Entity* observed = hearsTheHolders ? held.heldWidened : held.innerWidened;
        observed->subscribe(&observer);
        holder->destroy(holderEnds);
        observed->unsubscribe(&observer);
    };
    defineAHolderAndItsInner(held);
    defineProbe(
        L"AnotherBesideTheStack",
        [&](ProbeCommand& command) {
            command.onBeginWork = [&](ProbeCommand& begun) {
                begun.beginStep(false, false);
                anotherRan = widenAndSketch(begun, widenedByAnother, 8.0, nullptr);
            };
        },
        false);
    int n = 0;
    for (const auto& c : cases) {
        for (const bool stacked : {false, true}) {
            SCOPED_TRACE(std::string(c.story) + (stacked ? ", the holder stacked" : ", the holder beside the stack"));
            holderEnds = c.holderEnds;
            how = c.observer;
            hearsTheHolders = c.hearsTheHolders;
            told = false;
            anotherRan.reset();
            held.globalOver = nullptr;
            playAHolderCase(
                L"ObservedTakingBack" + std::to_wstring(n++), held, stacked ? L"HolderStacked" : L"RunsTheHolder",
                farAsset, far, [&] { widenedByAnother = mainAsset->createEntity(sketchType()).get(); },
                [&](const Stage& stage, std::size_t entities) {
                    runTasks();
                    EXPECT_TRUE(told) << "the observer heard the taking back";
                    EXPECT_EQ(widthIn(held.innerWidened), 0.0) << "the plain one's work went";
                    EXPECT_EQ(mainAsset->entities().size(), entities);
                    if (c.innersEnd) {
                        EXPECT_THAT(endEventsOf("InnerOfAHolder"), ElementsAre(c.innersEnd))
                            << "what the plain one's end says, once";
                    }
                    EXPECT_EQ(widthIn(held.heldWidened), c.holderEnds == completed ? 3.0 : 0.0)
                        << "the holder's work goes by its end";
                    if (c.observer == Observer::RunsAnother || c.observer == Observer::AsksThePlainOneForAStep) {
                        ASSERT_TRUE(anotherRan.has_value());
                        EXPECT_FALSE(*anotherRan) << "it opens nothing inside the levels going";
                        EXPECT_EQ(widthIn(widenedByAnother), 0.0);
                    }
                    if (c.observer == Observer::RunsAnother) {
                        EXPECT_THAT(endEventsOf("AnotherBesideTheStack"), ElementsAre("end event 4/0"))
                            << "nothing of the other one stands";
                    }
                    EXPECT_EQ(openDepth(stage.transactions), 2) << "the outer's level and step alone";
                });
        }
    }
}

// A global command run beside the stack, holding a step, refuses the levels of a plain one it runs
// beside it, whose requests say they did not run: nothing of that one stands, and its end, asked to
// complete or preempted, says that it aborted, also once the holder ended from inside its run. A
// cancel stays a cancel, and a step it opens once the holder ended stands, and it completes. The
// holder's work stands by its own end.
TEST_F(GlobalStepsTest, AGlobalHolderBesideTheStackRefusesTheLevelsOfOneItRunsWhoseEndSaysNothingOfItStands)
{
    enum class InnerEnds { ByItsRun, Cancelled, Preempted, ByItsRunOnceTheHolderEnded, OnceItSteppedAgain };
    const struct {
        const char* story;
        InnerEnds innerEnds;
        const char* innersEnd;
    } cases[] = {
        {"completed by its run", InnerEnds::ByItsRun, "end event 4/0"},
        {"cancelled", InnerEnds::Cancelled, "end event 1/1"},
        {"preempted", InnerEnds::Preempted, "end event 4/2"},
        {"completed by its run once the holder ended", InnerEnds::ByItsRunOnceTheHolderEnded, "end event 4/0"},
        {"completed by its run once it stepped again after the holder's end", InnerEnds::OnceItSteppedAgain,
         "end event 0/0"},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    Kr::Entity* far = nullptr;
    Kr::Entity* widenedAfterTheEnd = nullptr;
    InnerEnds innerEnds = InnerEnds::ByItsRun;
    std::optional<bool> steppedAgain;
    AHolderAndItsInner held;
    held.insideItsRun = [&](ProbeCommand& inner) {
        switch (innerEnds) {
        case InnerEnds::ByItsRun: break;
        case InnerEnds::Cancelled:
        case InnerEnds::Preempted: break; // once begun
        case InnerEnds::ByItsRunOnceTheHolderEnded: held.holder->destroy(Kv::CommandBase::eCompleted); break;
        case InnerEnds::OnceItSteppedAgain:
            held.holder->destroy(Kv::CommandBase::eCompleted);
            inner.beginStep(false, false);
            steppedAgain = widenAndSketch(inner, widenedAfterTheEnd, 5.0, nullptr);
            break;
        }
    };
    defineAHolderAndItsInner(held);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        innerEnds = c.innerEnds;
        steppedAgain.reset();
        const OnceBegun endsTheInner("InnerOfAHolder", [&](Kv::CommandBase& inner) {
            if (c.innerEnds == InnerEnds::Cancelled || c.innerEnds == InnerEnds::Preempted)
                inner.destroy(c.innerEnds == InnerEnds::Cancelled ? Kv::CommandBase::eCancelled
                                                                  : Kv::CommandBase::ePreempted);
        });
        const auto ready = [&] {
            held.holderGlobalOver = farAsset;
            widenedAfterTheEnd = mainAsset->createEntity(sketchType()).get();
        };
        playAHolderCase(L"RefusedByTheHolder" + std::to_wstring(n++), held, L"RunsTheHolder", farAsset, far, ready,
                        [&](const Stage&, std::size_t entities) {
                            EXPECT_FALSE(*held.innerRan) << "its requests say they did not run";
                            EXPECT_EQ(widthIn(held.innerWidened), 0.0);
                            EXPECT_THAT(endEventsOf("InnerOfAHolder"), ElementsAre(c.innersEnd))
                                << "what the plain one's end says";
                            EXPECT_EQ(widthIn(held.heldWidened), 3.0) << "the holder's work stands by its end";
                            const bool stepped = c.innerEnds == InnerEnds::OnceItSteppedAgain;
                            if (stepped) {
                                ASSERT_TRUE(steppedAgain.has_value());
                                EXPECT_TRUE(*steppedAgain) << "its requests ran in its own level";
                            }
                            EXPECT_EQ(widthIn(widenedAfterTheEnd), stepped ? 5.0 : 0.0);
                            EXPECT_EQ(mainAsset->entities().size(), entities) << "nothing was sketched";
                        });
    }
    held.holderGlobalOver = nullptr;
}

// A command run beside the stack that runs the holder beside it in turn holds no level of its own
// inside which the plain one kept its level: where the holder's end, asked from inside the plain
// one's run, fails to commit its step, the plain one ends aborted, and the command that ran the
// holder is not told of that commit and completes.
TEST_F(GlobalStepsTest, ACommandThatRanTheHolderBesideTheStackIsNotToldOfTheHoldersFailedCommit)
{
    Kr::Asset* farAsset = nullptr;
    Kr::Entity* far = nullptr;
    AHolderAndItsInner held;
    held.insideItsRun = [&](ProbeCommand& inner) {
        AskedOfItsLevels::ask(inner, AskedOfItsLevels::Call::CommitCommandAndRestart);
        Kr::FaultInjection::failNth(1);
        held.holder->destroy(Kv::CommandBase::eCompleted);
        EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
        Kr::FaultInjection::disarm();
    };
    defineAHolderAndItsInner(held);
    defineProbe(
        L"StartsTheHolder",
        [this](ProbeCommand& command) { command.onBeginWork = [this](ProbeCommand&) { run(L"HolderBeside"); }; },
        false);
    defineARunBeside(L"RunsTheHoldersStarter", L"StartsTheHolder");
    playAHolderCase(L"StarterOfAFailedHolder", held, L"RunsTheHoldersStarter", farAsset, far, {},
                    [&](const Stage&, std::size_t entities) {
                        EXPECT_TRUE(*held.innerRan) << "its requests ran";
                        EXPECT_EQ(widthIn(held.heldWidened), 0.0) << "the holder's failed commit took its step back";
                        EXPECT_EQ(widthIn(held.innerWidened), 0.0) << "and what the plain one kept inside it";
                        EXPECT_EQ(document->assets().front()->entities().size(), entities);
                        EXPECT_THAT(endEventsOf("InnerOfAHolder"), ElementsAre("end event 4/0"));
                        EXPECT_THAT(endEventsOf("StartsTheHolder"), ElementsAre("end event 0/0"))
                            << "the command that ran the holder completes";
                    });
}

// A stacked command holding a step, beneath the one whose begin runs a plain one beside the stack,
// which nests in that step and keeps its first level there, is ended from inside the plain one's run:
// its end takes the plain one's open levels back and commits its step, with the level kept inside,
// and once it went, the plain one runs another beside the stack made where it lay, whose commit fails
// as it ends. That one's end holds none of the plain one's levels: the plain one, whose kept level
// stands, completes. Only an allocator that hands freed memory straight back puts the other one
// there: the body plays in an instance of its own whose allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(GlobalStepsTest,
                                                      AnEndMadeWhereAHolderWentTellsNothingOfWhatThatHolderKept)
{
    Kr::Asset* farAsset = nullptr;
    Kr::Entity* far = nullptr;
    WhereAHolderLay lay;
    AHolderAndItsInner held;
    defineAHolderBeneathAndOneMadeWhereItLay(held, lay, [](ProbeCommand&) {
        Kr::FaultInjection::failNth(1); // as its run ends it
    });
    held.insideItsRun = [&](ProbeCommand& inner) {
        AskedOfItsLevels::ask(inner, AskedOfItsLevels::Call::CommitCommandAndRestart);
        lay.holderWentAt = held.holder;
        held.holder->destroy(Kv::CommandBase::eCompleted);
        run(L"WhereTheHolderLay");
        EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
        Kr::FaultInjection::disarm();
    };
    const auto ready = [&] {
        lay.widened = document->assets().front()->createEntity(sketchType()).get();
        run(L"HolderBeneath");
    };
    playAHolderCase(L"MadeWhereAHolderWent", held, L"RunsTheInnerAbove", farAsset, far, ready,
                    [&](const Stage&, std::size_t entities) {
                        expectTheKeptLevelStandsPastOneMadeWhereTheHolderLay(held, lay, entities);
                        EXPECT_THAT(endEventsOf("WhereTheHolderLay"), ElementsAre("end event 4/0"))
                            << "the other one's failed commit took its work back";
                    });
}

// A global command run beside the stack, from a stacked command above the holder, nests in the
// holder's step in the main document; as its command level commits, a client's transaction left open
// inside its part in the second document fails to commit, and an observer of that taking back ends
// the holder, which commits its step, with the plain one's part there, and goes. The plain one's
// level commits in the second document all the same, and names no holder: another command run beside
// the stack, made where the holder lay, that cancels itself, or completes its step and so commits its
// lowest level, tells it nothing, and the plain one, whose work stands, completes. Only an allocator
// that hands freed memory straight back puts the other one there: the body plays in an instance of
// its own whose allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(GlobalStepsTest,
                                                      ALevelKeptAsItsHolderWentNamesNoneThatAnotherEndMadeThereTells)
{
    using Call = AskedOfItsLevels::Call;
    const struct {
        const char* story;
        Kv::CommandBase::ETerminationReason othersEnd;
    } cases[] = {
        {"the one made there cancels", Kv::CommandBase::eCancelled},
        {"the one made there completes", Kv::CommandBase::eCompleted},
    };
    Kr::Asset* farAsset = nullptr;
    Kr::Entity* far = nullptr;
    Kr::Entity* farOfTheClient = nullptr;
    Kv::CommandBase::ETerminationReason othersEnd = Kv::CommandBase::eCancelled;
    WhereAHolderLay lay;
    AHolderAndItsInner held;
    defineAHolderBeneathAndOneMadeWhereItLay(held, lay, [&othersEnd](ProbeCommand& begun) {
        if (othersEnd == Kv::CommandBase::eCancelled)
            begun.destroy(othersEnd);
    });
    held.insideItsRun = [&](ProbeCommand& inner) {
        EXPECT_TRUE(AskedOfItsLevels::ask(inner, Call::Commit)) << "its step, into its level";
        Kr::TransactionMgr* there = farAsset->transactionMgr();
        there->start(L"A client's own", std::string(), Kr::Change::eNormal, std::string(), std::wstring());
        farOfTheClient->setValue("width", 5.0);
        AbortingObserver observer;
        observer.onAbort = [&] {
            lay.holderWentAt = held.holder;
            held.holder->destroy(Kv::CommandBase::eCompleted);
        };
        farOfTheClient->subscribe(&observer);
        Kr::FaultInjection::failNth(2); // the client's, after the level's part in the main document
        EXPECT_TRUE(AskedOfItsLevels::ask(inner, Call::Commit)) << "its level, in both documents";
        EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
        Kr::FaultInjection::disarm();
        farOfTheClient->unsubscribe(&observer);
        EXPECT_NE(lay.holderWentAt, nullptr) << "the observer ended the holder";
        run(L"WhereTheHolderLay");
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        othersEnd = c.othersEnd;
        lay.holderWentAt = nullptr;
        lay.madeThere = false;
        const auto ready = [&] {
            held.globalOver = farAsset;
            lay.widened = document->assets().front()->createEntity(sketchType()).get();
            farOfTheClient = farAsset->createEntity(sketchType()).get();
            run(L"HolderBeneath");
        };
        playAHolderCase(L"KeptAsItsHolderWent" + std::to_wstring(n++), held, L"RunsTheInnerAbove", farAsset, far, ready,
                        [&](const Stage&, std::size_t entities) {
                            expectTheKeptLevelStandsPastOneMadeWhereTheHolderLay(
                                held, lay, entities, c.othersEnd == Kv::CommandBase::eCompleted);
                            EXPECT_EQ(widthIn(farOfTheClient), 0.0) << "the client's failed commit took its work back";
                        });
        held.globalOver = nullptr;
    }
}

// A global command run beside the stack from the step of a stacked command, its holder, nests its
// level in that step in the main document; as the level commits, a client's transaction left open
// inside its part in the second document fails to commit, and an observer of that taking back ends
// the holder, which commits its step, with the kept level, and goes. The kept level names no holder
// then, standing alone in the design's history, and the plain one's end reads it there: where a
// client's undo in both documents took it out, the plain one, asked to complete by its run, ends
// aborted, and otherwise completes.
TEST_F(GlobalStepsTest, ALevelKeptAsItsHolderWentIsReadAtTheEndOfTheOneThatKeptIt)
{
    using Call = AskedOfItsLevels::Call;
    const struct {
        const char* story;
        bool undone;
    } cases[] = {
        {"its work stands", false},
        {"a client undoes it in both documents", true},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = open(L"KeptAsItsHolderWent")->assets().front().get();
    Kr::TransactionMgr* main = mainAsset->transactionMgr();
    Kr::TransactionMgr* there = farAsset->transactionMgr();
    Kr::Entity* held = nullptr;
    Kr::Entity* mainKept = nullptr;
    Kr::Entity* farKept = nullptr;
    Kr::Entity* farOfTheClient = nullptr;
    ProbeCommand* holder = nullptr;
    bool undone = false;
    std::optional<bool> holderWent;
    defineProbe(
        L"KeptAsItsHolderWent",
        [&](ProbeCommand& command) {
            command.addAssetForEdit(farAsset);
            command.globalCommand(true);
            command.onBeginWork = [&](ProbeCommand& begun) {
                begun.beginStep(false, false);
                EXPECT_TRUE(widenAndSketch(begun, mainKept, 4.0, nullptr));
                EXPECT_TRUE(widenAndSketch(begun, farKept, 5.0, nullptr));
                EXPECT_TRUE(AskedOfItsLevels::ask(begun, Call::Commit)) << "its step, into its level";
                there->start(L"A client's own", std::string(), Kr::Change::eNormal, std::string(), std::wstring());
                farOfTheClient->setValue("width", 6.0);
                AbortingObserver observer;
                observer.onAbort = [&] { holder->destroy(Kv::CommandBase::eCompleted); };
                farOfTheClient->subscribe(&observer);
                Kr::FaultInjection::failNth(2); // the client's, after the level's part in the main document
                EXPECT_TRUE(AskedOfItsLevels::ask(begun, Call::Commit)) << "its level, in both documents";
                EXPECT_EQ(Kr::FaultInjection::injected(), Kr::FaultInjection::Operation::TransactionCommit);
                Kr::FaultInjection::disarm();
                farOfTheClient->unsubscribe(&observer);
                holderWent = manager->activeCommand() == nullptr;
                if (undone) {
                    EXPECT_TRUE(main->undo()) << "the holder's level, with the kept one inside";
                    EXPECT_TRUE(there->undo()) << "the kept level's part there";
                }
            };
        },
        false);
    defineProbe(L"HolderOfOneThatKeeps", [&](ProbeCommand& command) {
        command.onBeginWork = [&](ProbeCommand& begun) {
            holder = &begun;
            begun.beginStep(false, false);
            widenAndSketch(begun, held, 3.0, nullptr);
            run(L"KeptAsItsHolderWent");
        };
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        undone = c.undone;
        holderWent.reset();
        held = mainAsset->createEntity(sketchType()).get();
        mainKept = mainAsset->createEntity(sketchType()).get();
        farKept = farAsset->createEntity(sketchType()).get();
        farOfTheClient = farAsset->createEntity(sketchType()).get();
        journal().clear();

        run(L"HolderOfOneThatKeeps");
        ASSERT_TRUE(holderWent.has_value()) << "the plain one began";
        EXPECT_TRUE(*holderWent) << "the observer ended the holder";
        EXPECT_EQ(widthIn(held), c.undone ? 0.0 : 3.0);
        EXPECT_EQ(widthIn(mainKept), c.undone ? 0.0 : 4.0);
        EXPECT_EQ(widthIn(farKept), c.undone ? 0.0 : 5.0);
        EXPECT_EQ(widthIn(farOfTheClient), 0.0) << "the client's failed commit took its work back";
        EXPECT_THAT(endEventsOf("KeptAsItsHolderWent"), ElementsAre(c.undone ? "end event 4/0" : "end event 0/0"))
            << "what the plain one's end says";
        expectNothingLeftOpen(main);
        expectNothingLeftOpen(there);
        main->trimRedo();
        there->trimRedo();
    }
}

// A global command of another window whose levels are held in the main document opens none there
// above the levels of a plain command of the main document's window, which that window's cancel
// would take back with its own: its requests say they did not run. Once that command ended, its
// level opens on the document alone, and each command's work stands by its own end.
TEST_F(GlobalStepsTest, AGlobalCommandOfAnotherWindowOpensNoLevelAboveAPlainCommandsInItsOwnDocument)
{
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Entity* mainSketch = nullptr;
    std::optional<bool> ran;
    ProbeCommand* const* global = defineProbe(L"GlobalOfTheFarWindow", [&](ProbeCommand& command) {
        command.removeAssetForEdit(0); // its window's asset: its levels are held in the main document
        command.addAssetForEdit(mainAsset);
        command.globalCommand(true);
        command.onBeginWork = [&](ProbeCommand& begun) {
            begun.beginStep(false, false);
            ran = widenAndSketch(begun, mainSketch, 9.0, nullptr);
        };
    });
    Kr::Document* farDocument = open(L"TheFarWindow");
    Kv::CommandMgr* farManager = activate(farDocument)->commandManager();
    activate(document);
    const auto runThere = [&](const std::wstring& id) {
        activate(farDocument);
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(sessionOf(farDocument));
        farManager->executeCommand(id, context);
        activate(document);
    };
    const Stage stage = stageACase();
    ASSERT_NE(stage.command, nullptr);
    mainSketch = stage.sketch;
    stage.command->beginStep(false, false);
    stage.sketch->setValue("width", 2.0);

    runThere(L"GlobalOfTheFarWindow");
    ASSERT_NE(*global, nullptr);
    ASSERT_TRUE(ran.has_value());
    EXPECT_FALSE(*ran) << "the run says it did not happen";
    EXPECT_EQ(openDepth(stage.transactions), 2) << "no global level above the plain command's";
    EXPECT_EQ(widthIn(stage.sketch), 2.0);

    run(L"CommitCommand");
    EXPECT_EQ(manager->activeCommand(), nullptr);
    (*global)->beginStep(false, false);
    EXPECT_EQ(openDepth(stage.transactions), 2) << "its level and step, on the document alone";
    EXPECT_TRUE(widenAndSketch(**global, stage.sketch, 7.0, mainAsset)) << "its requests run there now";
    runThere(L"CommitCommand");
    EXPECT_EQ(farManager->activeCommand(), nullptr);
    EXPECT_EQ(widthIn(stage.sketch), 7.0);
    expectNothingLeftOpen(stage.transactions);
    ASSERT_TRUE(stage.transactions->canUndo());
    stage.transactions->undo();
    EXPECT_EQ(widthIn(stage.sketch), 2.0) << "the plain command's work, under the global one's";
}

// Plain commands of two windows over one document nest as the document's transactions do: the one
// begun later, in the session of a second design there, opens its level inside the first one's step
// and its requests run, since refusing it would stop the second window editing the document while a
// command runs in the first. Its completion leaves its work in that step, which the first command's
// completion keeps and its cancel takes back.
TEST_F(CommandStepsTest, APlainCommandOfAnotherWindowOverTheSameDocumentNestsInThePlainCommandThere)
{
    std::optional<bool> ran;
    Kr::Entity* other = nullptr;
    ProbeCommand* const* second = defineProbe(L"PlainOfTheSecondDesign", [&](ProbeCommand& command) {
        command.onBeginWork = [&](ProbeCommand& begun) {
            begun.beginStep(false, false);
            auto widen = widening(other, 5.0);
            std::vector<Kr::Request*> requests{widen.get()};
            Kr::Status status;
            begun.executeRequests(requests, false, Kv::ExecutionOptions(0), status);
            ran = status.isOk();
        };
    });
    Kr::Asset* secondDesign = addDesign(document, L"Second");
    Kv::AssetSession* secondSession = Kv::SessionMgr::assetSession(secondDesign);
    ASSERT_NE(secondSession, nullptr);
    Kv::CommandMgr* secondManager = secondSession->commandManager();
    ASSERT_NE(secondManager, nullptr);
    ASSERT_NE(secondManager, manager);
    const auto runThere = [&](const std::wstring& id) {
        EXPECT_TRUE(primary()->currentAssetSession(secondSession));
        primary()->activate();
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(secondSession);
        secondManager->executeCommand(id, context);
        activate(document);
    };
    for (const bool firstCompletes : {true, false}) {
        SCOPED_TRACE(firstCompletes ? "the first command completes" : "the first command is cancelled");
        ran.reset();
        other = secondDesign->createEntity(sketchType()).get();
        ASSERT_NE(other, nullptr);
        const Stage stage = stageACase();
        ASSERT_NE(stage.command, nullptr);
        stage.command->beginStep(false, false);
        stage.sketch->setValue("width", 2.0);

        runThere(L"PlainOfTheSecondDesign");
        ASSERT_NE(*second, nullptr);
        ASSERT_TRUE(ran.has_value());
        EXPECT_TRUE(*ran) << "the second window's requests run";
        EXPECT_EQ(openDepth(stage.transactions), 4) << "its level and step inside the first command's step";
        runThere(L"CommitCommand");
        EXPECT_EQ(secondManager->activeCommand(), nullptr);
        EXPECT_EQ(openDepth(stage.transactions), 2) << "its work left in the first command's step";
        EXPECT_EQ(widthIn(other), 5.0);

        run(firstCompletes ? L"CommitCommand" : L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), firstCompletes ? 2.0 : 0.0);
        EXPECT_EQ(widthIn(other), firstCompletes ? 5.0 : 0.0) << "the second's work goes with the first's step";
        expectNothingLeftOpen(stage.transactions);
        while (stage.transactions->canUndo())
            stage.transactions->undo();
    }
}

// A global command destroyed while a command that its manager stacked above it still holds levels
// inside its own (a client's listener lets it go beneath the top) ends with the documents alike:
// the nested command's work goes with the outer's cancel, or stays with the outer's completion, in
// the second document as in the main one, whether the outer spans it or not, and nothing of either
// stays open there.
TEST_F(GlobalStepsTest, AGlobalCommandDestroyedBeneathACommandNestedInItLeavesEveryDocumentAlike)
{
    const struct {
        const char* story;
        bool nestedIsGlobal;
        bool outerSpansTheSecond;
    } cases[] = {
        {"a plain command nested in a global one over both documents", false, true},
        {"a global command over both nested in a global one over both", true, true},
        {"a global command over both nested in a global one over its own document", true, false},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    bool nestedIsGlobal = false;
    ProbeCommand* const* nested = defineProbe(L"NestedInADestroyed", [&](ProbeCommand& command) {
        if (nestedIsGlobal) {
            command.addAssetForEdit(farAsset);
            command.globalCommand(true);
        }
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    int n = 0;
    for (const auto& c : cases) {
        for (const auto reason : {Kv::CommandBase::eCancelled, Kv::CommandBase::eCompleted}) {
            SCOPED_TRACE(c.story);
            SCOPED_TRACE(reason == Kv::CommandBase::eCancelled ? "the outer cancelled" : "the outer completed");
            nestedIsGlobal = c.nestedIsGlobal;
            const auto [stage, far, farTransactions] = stageAGlobalCase(L"DestroyedBeneath" + std::to_wstring(n++));
            ASSERT_NE(stage.command, nullptr);
            ASSERT_NE(far, nullptr);
            farAsset = farTransactions->document()->assets().front().get();
            StepCommand& outer = *stage.command;
            if (!c.outerSpansTheSecond)
                outer.removeAssetForEdit(1);
            outer.beginStep(false, false);
            stage.sketch->setValue("width", 2.0);
            if (c.outerSpansTheSecond)
                far->setValue("width", 2.0);
            const double farWidth = widthIn(far);
            const std::size_t sketches = mainAsset->entities().size();

            run(L"NestedInADestroyed");
            ASSERT_NE(*nested, nullptr);
            auto sketch = addSketch(mainAsset);
            auto widen = widening(far, 7.0);
            std::vector<Kr::Request*> requests{sketch.get()};
            if (c.nestedIsGlobal)
                requests.push_back(widen.get());
            Kr::Status status;
            (*nested)->executeRequests(requests, false, Kv::ExecutionOptions(0), status);
            ASSERT_TRUE(status.isOk());
            ASSERT_EQ(openDepth(farTransactions), (c.outerSpansTheSecond ? 2 : 0) + (c.nestedIsGlobal ? 2 : 0))
                << "the nested level and step above the outer's";

            Kr::clearBugAlerts();
            outer.destroy(reason);
            // Committing another's global level above its own still says that it met one.
            EXPECT_EQ(!Kr::bugAlerts().empty(), c.nestedIsGlobal && reason == Kv::CommandBase::eCompleted);
            Kr::clearBugAlerts();
            ASSERT_EQ(manager->activeCommand(), *nested) << "the nested command stays on top";
            EXPECT_EQ(openDepth(stage.transactions), 0) << "the outer's end closed what stood in its level";
            EXPECT_EQ(openDepth(farTransactions), 0) << "there too";
            run(L"CommitCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            const bool kept = reason == Kv::CommandBase::eCompleted;
            EXPECT_EQ(mainAsset->entities().size(), sketches + (kept ? 1 : 0));
            EXPECT_EQ(widthIn(far), kept && c.nestedIsGlobal ? 7.0 : kept ? farWidth : 0.0);
            if (!kept) {
                EXPECT_EQ(document->snapshot(), stage.before) << "the outer's cancel took back what stood in it";
            }
            expectNothingLeftOpen(stage.transactions);
            expectNothingLeftOpen(farTransactions);
        }
    }
}

// A global command that the manager stacks above a global one may hold its levels in the second
// document (its editing asset there) and have none in the main one. The outer destroyed beneath it
// closes them whole there too, before its own part: the outer's cancel takes back what stood in it
// in both documents, and its completion leaves one undo entry in each, the nested work inside it.
TEST_F(GlobalStepsTest, AGlobalCommandHeldInTheSecondDocumentClosesWithTheOuterDestroyedBeneathIt)
{
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    bool spansTheMain = false;
    StepCommand* nested = nullptr;
    ProbeDefinition definition(L"HeldInTheSecond", [&](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
        nested = new StepCommand(owner, context);
        nested->editingAsset = farAsset;
        if (!spansTheMain)
            nested->removeAssetForEdit(0);
        nested->addAssetForEdit(farAsset);
        nested->globalCommand(true);
        nested->onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
        return nested;
    });
    int n = 0;
    for (const bool main : {false, true})
        for (const auto reason : {Kv::CommandBase::eCancelled, Kv::CommandBase::eCompleted}) {
            SCOPED_TRACE(main ? "the nested command over both" : "the nested command over the second alone");
            SCOPED_TRACE(reason == Kv::CommandBase::eCancelled ? "the outer cancelled" : "the outer completed");
            spansTheMain = main;
            nested = nullptr;
            const auto [stage, far, farTransactions] = stageAnOuterStep(L"HeldInTheSecond" + std::to_wstring(n++));
            ASSERT_NE(stage.command, nullptr);
            ASSERT_NE(far, nullptr);
            farAsset = farTransactions->document()->assets().front().get();
            StepCommand& outer = *stage.command;
            const std::size_t sketches = mainAsset->entities().size();

            run(L"HeldInTheSecond");
            ASSERT_NE(nested, nullptr);
            EXPECT_EQ(openDepth(farTransactions), 4) << "its level and step above the outer's part";
            EXPECT_EQ(openDepth(stage.transactions), main ? 4 : 2);
            EXPECT_TRUE(widenAndSketch(*nested, far, 7.0, main ? mainAsset : nullptr));

            Kr::clearBugAlerts();
            outer.destroy(reason);
            Kr::clearBugAlerts();
            ASSERT_EQ(manager->activeCommand(), nested) << "the nested command stays on top";
            EXPECT_EQ(openDepth(stage.transactions), 0);
            EXPECT_EQ(openDepth(farTransactions), 0) << "the nested levels closed with the outer's";
            run(L"CommitCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            const bool kept = reason == Kv::CommandBase::eCompleted;
            EXPECT_EQ(widthIn(far), kept ? 7.0 : 0.0);
            EXPECT_EQ(widthIn(stage.sketch), kept ? 2.0 : 0.0);
            EXPECT_EQ(mainAsset->entities().size(), sketches + (kept && main ? 1 : 0));
            expectNothingLeftOpen(stage.transactions);
            expectNothingLeftOpen(farTransactions);
            if (kept) {
                ASSERT_TRUE(farTransactions->canUndo());
                farTransactions->undo();
                EXPECT_EQ(widthIn(far), 0.0) << "one undo takes back the outer's step with the nested work";
                EXPECT_FALSE(farTransactions->canUndo()) << "one entry in the second document";
                ASSERT_TRUE(stage.transactions->canUndo());
                stage.transactions->undo();
                EXPECT_EQ(document->snapshot(), stage.before) << "and one in the main";
                ASSERT_TRUE(farTransactions->canRedo());
                farTransactions->redo();
                EXPECT_EQ(widthIn(far), 7.0) << "one redo brings the nested work back with the outer's step";
                EXPECT_FALSE(farTransactions->canRedo());
            } else {
                EXPECT_FALSE(farTransactions->canUndo()) << "nothing of the outer's kept in the second document";
                EXPECT_EQ(document->snapshot(), stage.before);
            }
        }
}

// As the outer's cancel closes a nested global command's levels held in the second document alone,
// an entity observer of the nested work there may close the main document, destroy the nested
// command, run another command, or take the outer's step over (begin a step in its place, or take it
// back itself): each is told once, nothing freed is used, the outer's step and lone level are told
// their end no more than once and not at all once their document closed, and nothing of either
// command stays open or in the design.
TEST_F(GlobalStepsTest, AnObserverOfTheNestedLevelsClosingInTheSecondDocumentMayEndOrStartACommand)
{
    enum class Act { ClosesTheMain, DestroysTheNested, RunsANewcomer, BeginsTheOutersStep, TakesTheOutersStepBack };
    const struct {
        const char* story;
        Act act;
        /// How often the outer is then told that its step, and its lone level, are taken back.
        std::ptrdiff_t stepAborts, levelAborts;
    } cases[] = {
        {"the observer closes the main document", Act::ClosesTheMain, 0, 0},
        {"the observer destroys the nested command", Act::DestroysTheNested, 1, 1},
        {"the observer runs another command", Act::RunsANewcomer, 1, 1},
        {"the observer begins the outer's step in the place of the one going", Act::BeginsTheOutersStep, 0, 1},
        {"the observer takes the outer's step back itself", Act::TakesTheOutersStepBack, 0, 1},
    };
    Kr::Asset* farAsset = nullptr;
    StepCommand* nested = nullptr;
    ProbeDefinition definition(L"WatchedThere", [&](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
        nested = new StepCommand(owner, context);
        nested->editingAsset = farAsset;
        nested->removeAssetForEdit(0);
        nested->addAssetForEdit(farAsset);
        nested->globalCommand(true);
        nested->onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
        return nested;
    });
    defineProbe(L"NewcomerThere", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        nested = nullptr;
        const auto [stage, far, farTransactions] = stageAnOuterStep(L"WatchedThere" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        farAsset = farTransactions->document()->assets().front().get();
        StepCommand& outer = *stage.command;
        run(L"WatchedThere");
        ASSERT_NE(nested, nullptr);
        EXPECT_TRUE(widenAndSketch(*nested, far, 7.0, nullptr));

        AbortingObserver observer;
        int told = 0;
        std::size_t actedAt = 0;
        Kr::Document* mainDocument = document;
        Kr::TransactionMgr* mainTransactions = stage.transactions;
        observer.onAbort = [&] {
            ++told;
            actedAt = journal().size();
            switch (c.act) {
            case Act::ClosesTheMain: Kr::DocumentMgr::get().closeDocument(mainDocument); break;
            case Act::DestroysTheNested: nested->destroy(Kv::CommandBase::eCancelled); break;
            case Act::RunsANewcomer: run(L"NewcomerThere"); break;
            case Act::BeginsTheOutersStep: outer.beginStep(false, false); break;
            case Act::TakesTheOutersStepBack: mainTransactions->abort(); break;
            }
        };
        far->subscribe(&observer);
        outer.destroy(Kv::CommandBase::eCancelled);
        far->unsubscribe(&observer);
        EXPECT_EQ(told, 1) << "told as the nested levels closed";
        const std::vector<std::string> after(journal().begin() + static_cast<std::ptrdiff_t>(actedAt), journal().end());
        EXPECT_EQ(startingWith(after, "Steps.onPreStepAbort"), c.stepAborts);
        EXPECT_EQ(startingWith(after, "Steps.onPreCommandEnd abort"), c.levelAborts);
        runTasks();
        const bool mainOpen = Kr::DocumentMgr::get().isValid(mainDocument);
        EXPECT_EQ(mainOpen, c.act != Act::ClosesTheMain);
        if (mainOpen) {
            for (int i = 0; i < 4 && manager->activeCommand(); ++i)
                run(L"CancelCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(document->snapshot(), stage.before);
            expectNothingLeftOpen(stage.transactions);
        }
        EXPECT_EQ(widthIn(far), 0.0) << "nothing of either command in the second document";
        expectNothingLeftOpen(farTransactions);
        runTasks();
        if (!mainOpen)
            openTheDesign();
    }
}

// A newcomer that an entity observer runs as the outer's cancel takes back what stands in it would
// open its level inside levels that the same end then closes, and see what it was told it did go
// with them: as that end closes a nested global command's levels held in the second document, a
// global newcomer held there or a plain one in the main document; as it takes back the outer's own
// levels held in the second document alone, a global newcomer over both held in the main one; as it
// closes the nested levels, a global newcomer held in a third document that spans the second. It
// opens none there: its requests say they did not run, and once the outer's end is over its next
// step opens on the documents alone, where its completion keeps its work.
TEST_F(GlobalStepsTest, ANewcomerRunAsTheOutersEndClosesLevelsOpensNoLevelInsideThem)
{
    enum class Newcomer { GlobalThere, PlainHere, GlobalOverBoth, GlobalFromAThird };
    const struct {
        const char* story;
        Newcomer newcomer;
        /// The outer's levels held in the second document alone, and no nested command.
        bool outerThere;
    } cases[] = {
        {"a global newcomer held in the second document, as the nested levels close", Newcomer::GlobalThere, false},
        {"a plain newcomer in the main document, as the nested levels close", Newcomer::PlainHere, false},
        {"a global newcomer over both, as the outer's levels there close", Newcomer::GlobalOverBoth, true},
        {"a global newcomer held in a third document, as the nested levels close", Newcomer::GlobalFromAThird, false},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    Kr::Asset* thirdAsset = nullptr;
    StepCommand* nested = nullptr;
    ProbeDefinition definition(L"NestedThere", [&](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
        nested = new StepCommand(owner, context);
        nested->editingAsset = farAsset;
        nested->removeAssetForEdit(0);
        nested->addAssetForEdit(farAsset);
        nested->globalCommand(true);
        nested->onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
        return nested;
    });
    Newcomer kind = Newcomer::GlobalThere;
    Kr::Entity* widened = nullptr;
    std::optional<bool> newcomerRan;
    ProbeCommand* const* newcomer = defineProbe(L"NewcomerAsTheEndCloses", [&](ProbeCommand& command) {
        if (kind == Newcomer::GlobalThere || kind == Newcomer::GlobalFromAThird)
            command.removeAssetForEdit(0); // its levels held in the second document, or in the third
        if (kind == Newcomer::GlobalFromAThird)
            command.addAssetForEdit(thirdAsset);
        if (kind != Newcomer::PlainHere) {
            command.addAssetForEdit(farAsset);
            command.globalCommand(true);
        }
        command.onBeginWork = [&](ProbeCommand& begun) {
            begun.beginStep(false, false);
            newcomerRan = widenAndSketch(begun, widened, 9.0, kind == Newcomer::PlainHere ? mainAsset : nullptr);
        };
    });
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        kind = c.newcomer;
        newcomerRan.reset();
        nested = nullptr;
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"NewcomerAsTheEndCloses" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        farAsset = farTransactions->document()->assets().front().get();
        thirdAsset = open(L"NewcomersThird" + std::to_wstring(n))->assets().front().get();
        Kr::TransactionMgr* thirdTransactions = thirdAsset->transactionMgr();
        const bool plain = c.newcomer == Newcomer::PlainHere;
        widened = plain ? stage.sketch : far;
        StepCommand& outer = *stage.command;
        if (c.outerThere) {
            outer.editingAsset = farAsset;
            outer.removeAssetForEdit(0);
        }
        outer.beginStep(false, false);
        if (!c.outerThere)
            stage.sketch->setValue("width", 2.0);
        far->setValue("width", 2.0);
        const std::size_t sketches = mainAsset->entities().size();
        if (!c.outerThere) {
            run(L"NestedThere");
            ASSERT_NE(nested, nullptr);
            EXPECT_TRUE(widenAndSketch(*nested, far, 7.0, nullptr));
        }

        AbortingObserver observer;
        observer.onAbort = [&] { run(L"NewcomerAsTheEndCloses"); };
        far->subscribe(&observer);
        Kr::clearBugAlerts();
        outer.destroy(Kv::CommandBase::eCancelled);
        far->unsubscribe(&observer);
        runTasks();
        ASSERT_NE(*newcomer, nullptr) << "the newcomer ran";
        ASSERT_TRUE(newcomerRan.has_value());
        EXPECT_FALSE(*newcomerRan) << "its requests say they did not run";
        EXPECT_EQ(openDepth(stage.transactions), 0) << "nothing open once the outer's end is over";
        EXPECT_EQ(openDepth(farTransactions), 0);
        EXPECT_EQ(openDepth(thirdTransactions), 0);
        EXPECT_EQ(widthIn(far), 0.0) << "the outer's cancel took everything back";
        EXPECT_EQ(document->snapshot(), stage.before);
        ASSERT_EQ(manager->activeCommand(), *newcomer);

        (*newcomer)->beginStep(false, false);
        EXPECT_TRUE(widenAndSketch(**newcomer, widened, 9.0, plain ? mainAsset : nullptr)) << "its next step";
        run(L"CommitCommand");
        EXPECT_TRUE(Kr::bugAlerts().empty());
        EXPECT_EQ(widthIn(widened), 9.0) << "its completed work stands";
        EXPECT_EQ(mainAsset->entities().size(), sketches + (plain ? 1 : 0));
        for (int i = 0; i < 4 && manager->activeCommand(); ++i)
            run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
        expectNothingLeftOpen(thirdTransactions);
        while (stage.transactions->canUndo())
            stage.transactions->undo();
        while (farTransactions->canUndo())
            farTransactions->undo();
    }
}

// A newcomer that an entity observer runs as the cancel of the command on top takes that command's
// step back would open its level inside the step being taken back, which goes from under it: what
// its requests did would stay in the design held by nothing, out of reach of its cancel and of any
// undo. It opens none there, and its requests say they did not run; its next step opens on the
// document alone, and its own cancel takes its work back.
TEST_F(CommandStepsTest, ANewcomerRunAsTheTopCommandsCancelTakesItsStepBackOpensNoLevelInsideIt)
{
    Kr::Entity* other = nullptr;
    std::optional<bool> ran;
    ProbeCommand* const* newcomer = defineAWideningNewcomer(L"NewcomerAsTheTopEnds", other, ran);
    const Stage stage = stageANewcomerCase(other, ran, Opens::AStep);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(stage.command, nullptr);

    AbortingObserver observer;
    observer.onAbort = [this] { run(L"NewcomerAsTheTopEnds"); };
    stage.sketch->subscribe(&observer);
    run(L"CancelCommand");
    stage.sketch->unsubscribe(&observer);
    runTasks();
    ASSERT_TRUE(ran.has_value()) << "the newcomer began";
    EXPECT_FALSE(*ran) << "its requests say they did not run";
    EXPECT_EQ(widthIn(other), 0.0);
    EXPECT_EQ(widthIn(stage.sketch), 0.0) << "the cancel took the step back";
    EXPECT_EQ(openDepth(stage.transactions), 0);
    ASSERT_EQ(manager->activeCommand(), *newcomer);

    (*newcomer)->beginStep(false, false);
    EXPECT_EQ(openDepth(stage.transactions), 2) << "its level and step, on the document alone";
    EXPECT_TRUE(widenByARequest(**newcomer, other)) << "its next step";
    run(L"CancelCommand");
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(widthIn(other), 0.0) << "its cancel took its work back";
    expectNothingLeftOpen(stage.transactions);
}

// The same newcomer where the top command's step is taken back otherwise than by its cancel: an
// abort of the step, with or without a fresh one, an abort of the transaction, a commit that fails
// (of the step, or of the lone level for a commit-and-restart), or an end that throws on its way (its
// wish, or the lone level's abort as it is told), which takes back what is open untold. It opens no
// level inside what goes, and its requests say they did not run; its next step opens on the document
// alone, and its own cancel takes its work back.
TEST_F(CommandStepsTest, ANewcomerRunAsTheTopTakesItsStepBackOtherwiseOpensNoLevelInsideIt)
{
    Kr::Entity* other = nullptr;
    std::optional<bool> ran;
    ProbeCommand* const* newcomer = defineAWideningNewcomer(L"NewcomerAsTheTopTakesBack", other, ran);
    for (const auto& c : everyRoadOtherwise) {
        SCOPED_TRACE(c.story);
        const Stage stage =
            stageANewcomerCase(other, ran, takesTheLoneLevel(c.road) ? Opens::TheCommandLevelAlone : Opens::AStep);
        ASSERT_NE(other, nullptr);
        ASSERT_NE(stage.command, nullptr);
        StepCommand& top = *stage.command;

        takeBackObserved(top, c.road, stage.sketch, [this] { run(L"NewcomerAsTheTopTakesBack"); });
        ASSERT_TRUE(ran.has_value()) << "the newcomer began";
        EXPECT_FALSE(*ran) << "its requests say they did not run";
        EXPECT_EQ(widthIn(other), 0.0);
        EXPECT_EQ(widthIn(stage.sketch), 0.0) << "the step was taken back";
        EXPECT_EQ(openDepth(stage.transactions), c.left) << "the newcomer opened nothing";
        ASSERT_EQ(manager->activeCommand(), *newcomer);

        (*newcomer)->beginStep(false, false);
        EXPECT_EQ(openDepth(stage.transactions), c.left + 2) << "its level and step, above what the top holds";
        EXPECT_TRUE(widenByARequest(**newcomer, other)) << "its next step";
        run(L"CancelCommand");
        EXPECT_EQ(widthIn(other), 0.0) << "its cancel took its work back";
        for (int cancels = 0; cancels < 2 && manager->activeCommand(); ++cancels)
            run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        expectNothingLeftOpen(stage.transactions);
        EXPECT_EQ(document->snapshot(), stage.before) << "cancelled: nothing kept";
    }
}

// An entity observer that throws out of the taking back of the top command's step (an abort, a
// restart, a commit that fails): the throw goes on to the caller, and the step is taken back whole
// and lets its transaction go, leaving the command's level. Nothing of the top stays listed as taken
// back, so that a newcomer stacked afterwards opens its level inside the top's and its requests run,
// and the cancels leave the design as it was.
TEST_F(CommandStepsTest, AnObserverThatThrowsOutOfTheTakingBackOfAStepLeavesNothingOfTheStepBehind)
{
    Kr::Entity* other = nullptr;
    std::optional<bool> ran;
    ProbeCommand* const* newcomer = defineAWideningNewcomer(L"NewcomerAfterAThrow", other, ran);
    for (const auto& c : roadsTheCommandRunsOn(true)) {
        SCOPED_TRACE(c.story);
        const Stage stage = stageANewcomerCase(other, ran, Opens::AStep);
        ASSERT_NE(other, nullptr);
        ASSERT_NE(stage.command, nullptr);
        StepCommand& top = *stage.command;

        AbortingObserver observer;
        observer.onAbort = [] { throw std::runtime_error("the observer throws"); };
        stage.sketch->subscribe(&observer);
        bool threw = false;
        try {
            takeBack(top, c.road);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        Kr::FaultInjection::disarm();
        stage.sketch->unsubscribe(&observer);
        runTasks();
        EXPECT_TRUE(threw) << "the throw goes on";
        EXPECT_EQ(widthIn(stage.sketch), 0.0) << "the step was taken back";
        EXPECT_EQ(openDepth(stage.transactions), 1) << "the command's level alone";
        ASSERT_EQ(manager->activeCommand(), &top);

        run(L"NewcomerAfterAThrow");
        ASSERT_TRUE(ran.has_value()) << "the newcomer began";
        EXPECT_TRUE(*ran) << "its requests ran";
        EXPECT_EQ(openDepth(stage.transactions), 3) << "its level and step inside the top's";
        ASSERT_EQ(manager->activeCommand(), *newcomer);
        for (int cancels = 0; cancels < 3 && manager->activeCommand(); ++cancels)
            run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(other), 0.0);
        expectNothingLeftOpen(stage.transactions);
        EXPECT_EQ(document->snapshot(), stage.before) << "cancelled: nothing kept";
    }
}

// An entity observer of the taking back of the top command's step (an abort, a restart, a commit that
// fails) that ends that command and then starts a newcomer: the end closes what the command held,
// and the newcomer, begun once nothing of the top stands, opens its level on the document alone and
// its requests run. What the top's taking back does once the observer returns leaves that level
// alone: the newcomer's work stays until its own cancel takes it back.
TEST_F(CommandStepsTest, ANewcomerRunOnceAnObserverOfTheTakingBackEndedTheTopHoldsItsOwnWork)
{
    Kr::Entity* other = nullptr;
    std::optional<bool> ran;
    ProbeCommand* const* newcomer = defineAWideningNewcomer(L"NewcomerOnceTheTopEnded", other, ran);
    for (const auto& c : roadsTheCommandRunsOn(false)) {
        SCOPED_TRACE(c.story);
        const Stage stage =
            stageANewcomerCase(other, ran, takesTheLoneLevel(c.road) ? Opens::TheCommandLevelAlone : Opens::AStep);
        ASSERT_NE(other, nullptr);
        ASSERT_NE(stage.command, nullptr);
        StepCommand& top = *stage.command;
        const Kv::Lifetime* life = &top;

        takeBackObserved(top, c.road, stage.sketch, [this, &top] {
            top.destroy(Kv::CommandBase::eCancelled);
            run(L"NewcomerOnceTheTopEnded");
        });
        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(life)) << "the top is freed";
        ASSERT_TRUE(ran.has_value()) << "the newcomer began";
        EXPECT_TRUE(*ran) << "its requests ran, on the document alone";
        EXPECT_EQ(widthIn(other), 9.0) << "its work stands";
        EXPECT_EQ(widthIn(stage.sketch), 0.0) << "the top's work went";
        ASSERT_EQ(manager->activeCommand(), *newcomer);
        EXPECT_EQ(openDepth(stage.transactions), 2) << "its level and step, nothing of the top's";

        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(other), 0.0) << "its cancel took its work back";
        expectNothingLeftOpen(stage.transactions);
        EXPECT_EQ(document->snapshot(), stage.before);
    }
}

// The same newcomer where the command on top is global, its step held in a second document too: each
// road takes the step (or the lone level) back in both documents, and the newcomer opens no level
// inside it in either, its requests saying they did not run.
TEST_F(GlobalStepsTest, ANewcomerRunAsAGlobalTopTakesItsStepBackOtherwiseOpensNoLevelInsideIt)
{
    Kr::Entity* other = nullptr;
    std::optional<bool> ran;
    ProbeCommand* const* newcomer = defineAWideningNewcomer(L"NewcomerAsAGlobalTopTakesBack", other, ran);
    int farDocuments = 0;
    for (const auto& c : everyRoadOtherwise) {
        SCOPED_TRACE(c.story);
        ran.reset();
        other = document->assets().front()->createEntity(sketchType()).get();
        ASSERT_NE(other, nullptr);
        const GlobalStage staged = stageAnOuterStep(L"GlobalTakesBack" + std::to_wstring(++farDocuments));
        const Stage& stage = staged.stage;
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(staged.farSketch, nullptr);
        StepCommand& top = *stage.command;
        if (takesTheLoneLevel(c.road)) {
            ASSERT_TRUE(top.commitTransaction(false, false)) << "the lone level holds the step";
        }

        takeBackObserved(top, c.road, stage.sketch, [this] { run(L"NewcomerAsAGlobalTopTakesBack"); });
        ASSERT_TRUE(ran.has_value()) << "the newcomer began";
        EXPECT_FALSE(*ran) << "its requests say they did not run";
        EXPECT_EQ(widthIn(other), 0.0);
        EXPECT_EQ(widthIn(stage.sketch), 0.0) << "the step was taken back in both documents";
        EXPECT_EQ(widthIn(staged.farSketch), 0.0);
        EXPECT_EQ(openDepth(stage.transactions), c.left) << "the newcomer opened nothing";
        EXPECT_EQ(openDepth(staged.farTransactions), c.left);
        ASSERT_EQ(manager->activeCommand(), *newcomer);

        (*newcomer)->beginStep(false, false);
        EXPECT_EQ(openDepth(stage.transactions), c.left + 2) << "its level and step, above what the top holds";
        EXPECT_TRUE(widenByARequest(**newcomer, other)) << "its next step";
        run(L"CancelCommand");
        EXPECT_EQ(widthIn(other), 0.0) << "its cancel took its work back";
        for (int cancels = 0; cancels < 2 && manager->activeCommand(); ++cancels)
            run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(staged.farTransactions);
        EXPECT_EQ(document->snapshot(), stage.before) << "cancelled: nothing kept";
        EXPECT_EQ(widthIn(staged.farSketch), 0.0);
    }
}

// A global command whose end throws before it closes a level (its wish to commit) takes back what is
// open without telling it: a global command nested in it closes whole there too, in every document,
// whether its levels are held in the main document or in the second alone, and whether the outer
// spans the second or not; its commit after keeps nothing of what stood in the outer.
TEST_F(GlobalStepsTest, AGlobalCommandWhoseEndThrowsTakesBackACommandNestedInItWholeInEveryDocument)
{
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    bool heldInTheSecond = false;
    StepCommand* nested = nullptr;
    ProbeDefinition definition(L"NestedInAThrower", [&](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
        nested = new StepCommand(owner, context);
        if (heldInTheSecond) {
            nested->editingAsset = farAsset;
            nested->removeAssetForEdit(0);
        }
        nested->addAssetForEdit(farAsset);
        nested->globalCommand(true);
        nested->onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
        return nested;
    });
    const struct {
        const char* story;
        bool heldInTheSecond;
        bool outerSpansTheSecond;
    } cases[] = {
        {"the nested levels over both, held in the main document", false, true},
        {"the nested levels held in the second document alone", true, true},
        {"the nested levels over both, in an outer over its own document", false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        heldInTheSecond = c.heldInTheSecond;
        nested = nullptr;
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"NestedInAThrower" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        farAsset = farTransactions->document()->assets().front().get();
        StepCommand& outer = *stage.command;
        if (!c.outerSpansTheSecond)
            outer.removeAssetForEdit(1);
        outer.beginStep(false, false);
        stage.sketch->setValue("width", 2.0);
        const std::size_t sketches = mainAsset->entities().size();
        run(L"NestedInAThrower");
        ASSERT_NE(nested, nullptr);
        EXPECT_TRUE(widenAndSketch(*nested, far, 7.0, c.heldInTheSecond ? nullptr : mainAsset));
        ASSERT_EQ(openDepth(farTransactions), c.outerSpansTheSecond ? 4 : 2);

        outer.whileItsEndWishes = [] { throw std::runtime_error("the outer's wish throws"); };
        EXPECT_THROW(outer.destroy(Kv::CommandBase::eCompleted), std::runtime_error);
        ASSERT_EQ(manager->activeCommand(), nested) << "the nested command stays on top";
        EXPECT_EQ(openDepth(stage.transactions), 0);
        EXPECT_EQ(openDepth(farTransactions), 0) << "the nested levels closed with the outer's";
        run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(far), 0.0) << "taken back in the second document";
        EXPECT_EQ(mainAsset->entities().size(), sketches);
        EXPECT_EQ(document->snapshot(), stage.before) << "and in the main one";
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
    }
}

// A global command suspended beneath a command that its manager stacked above it, asked by a client
// for its next step, a commit or an abort of its step, a restart or a commit-and-restart while the
// stacked command's levels stand inside its own, refuses, telling nothing: doing it would close the
// stacked command's work into the outer's step, or take it back, under the stacked command. The
// commit answers false, and every one leaves the command's transaction as it was, nor is any done as
// the command resumes. That command's cancel then takes its own work back; asked again, each is done
// as asked, and the outer's cancel takes the rest back.
TEST_F(GlobalStepsTest, AGlobalCommandAskedForItsStepBeneathAStackedCommandsLevelsDoesItOnlyWhenAskedAgain)
{
    enum class Asks { NextStep, Commit, AbortStep, Restart, CommitAndRestart };
    const struct {
        const char* story;
        Asks asks;
    } asked[] = {
        {"the next step", Asks::NextStep},
        {"a commit of its step", Asks::Commit},
        {"an abort of its step", Asks::AbortStep},
        {"a restart of its step", Asks::Restart},
        {"a commit-and-restart", Asks::CommitAndRestart},
    };
    Kr::Asset* mainAsset = document->assets().front().get();
    Kr::Asset* farAsset = nullptr;
    bool stackedIsGlobal = false;
    ProbeCommand* const* stacked = defineProbe(L"StackedAbove", [&](ProbeCommand& command) {
        if (stackedIsGlobal) {
            command.addAssetForEdit(farAsset);
            command.globalCommand(true);
        }
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    int n = 0;
    for (const bool global : {false, true})
        for (const auto& a : asked) {
            SCOPED_TRACE(global ? "a global command stacked above" : "a plain command stacked above");
            SCOPED_TRACE(a.story);
            stackedIsGlobal = global;
            const auto [stage, far, farTransactions] = stageAnOuterStep(L"StackedAbove" + std::to_wstring(n++));
            ASSERT_NE(stage.command, nullptr);
            ASSERT_NE(far, nullptr);
            farAsset = farTransactions->document()->assets().front().get();
            StepCommand& outer = *stage.command;
            const std::size_t sketches = mainAsset->entities().size();
            run(L"StackedAbove");
            ASSERT_NE(*stacked, nullptr);
            EXPECT_TRUE(widenAndSketch(**stacked, far, global ? 7.0 : 2.0, mainAsset));
            const int mainDepth = openDepth(stage.transactions), farDepth = openDepth(farTransactions);
            ASSERT_EQ(mainDepth, 4);
            const std::uint64_t step = outer.transactionSerial();

            const auto ask = [&outer](Asks asks) {
                switch (asks) {
                case Asks::NextStep: outer.beginStep(false, false); return true;
                case Asks::Commit: return outer.commitTransaction(false, false);
                case Asks::AbortStep: outer.abortStep(); return true;
                case Asks::Restart: outer.abortStepAndRestart(); return true;
                case Asks::CommitAndRestart: outer.commitCommandAndRestart(); return true;
                }
                return true;
            };
            journal().clear();
            EXPECT_EQ(ask(a.asks), a.asks != Asks::Commit) << "the commit answers false";
            EXPECT_EQ(journalOf("Steps."), std::vector<std::string>()) << "the outer is told nothing";
            EXPECT_EQ(outer.transactionSerial(), step) << "its step, as it stood";
            EXPECT_EQ(openDepth(stage.transactions), mainDepth) << "the levels stand as they stood";
            EXPECT_EQ(openDepth(farTransactions), farDepth);

            run(L"CancelCommand"); // the stacked one
            ASSERT_EQ(manager->activeCommand(), &outer);
            EXPECT_EQ(mainAsset->entities().size(), sketches) << "the stacked command's cancel took its work back";
            EXPECT_EQ(widthIn(far), 2.0);
            EXPECT_EQ(widthIn(stage.sketch), 2.0) << "the outer's step stands";
            EXPECT_EQ(outer.transactionSerial(), step) << "nothing done as it resumed";
            const std::vector<std::string> resumed = journalOf("Steps.");
            EXPECT_EQ(startingWith(resumed, "onStep") + startingWith(resumed, "onPreStep"), 0);

            EXPECT_TRUE(ask(a.asks)) << "asked again, once the stacked command went";
            const bool kept = a.asks == Asks::NextStep || a.asks == Asks::Commit || a.asks == Asks::CommitAndRestart;
            EXPECT_EQ(widthIn(stage.sketch), kept ? 2.0 : 0.0) << "done as asked";
            EXPECT_EQ(widthIn(far), kept ? 2.0 : 0.0);
            EXPECT_EQ(openDepth(stage.transactions), a.asks == Asks::Commit ? 1 : 2);
            if (a.asks != Asks::Commit) {
                EXPECT_NE(outer.transactionSerial(), step) << "a fresh step";
            }
            run(L"CancelCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            if (a.asks == Asks::CommitAndRestart) {
                EXPECT_EQ(widthIn(stage.sketch), 2.0) << "the restart committed the outer's work";
                stage.transactions->undo();
                farTransactions->undo();
                EXPECT_FALSE(farTransactions->canUndo()) << "one entry in each document";
            }
            EXPECT_EQ(document->snapshot(), stage.before);
            EXPECT_EQ(widthIn(far), 0.0);
            expectNothingLeftOpen(stage.transactions);
            expectNothingLeftOpen(farTransactions);
        }
}

// A command that holds no level, beneath a command that its manager stacked above it, asked by a
// client for a step opens none inside the stacked command's levels, which that command's end would
// close with its own, a global one whole: nothing opens and nothing is told, a global level inside a
// plain command's level as well. Once the stacked command ended, the step opens as asked.
TEST_F(GlobalStepsTest, ACommandBeneathAStackedCommandOpensNoLevelInsideIt)
{
    Kr::Asset* farAsset = nullptr;
    bool stackedIsGlobal = true;
    ProbeCommand* const* stacked = defineProbe(L"StackedAboveTheEmpty", [&](ProbeCommand& command) {
        if (stackedIsGlobal) {
            command.addAssetForEdit(farAsset);
            command.globalCommand(true);
        }
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    int n = 0;
    for (const bool aboveIsGlobal : {true, false})
        for (const bool outerIsGlobal : {false, true}) {
            SCOPED_TRACE(aboveIsGlobal ? "a global command above" : "a plain command above");
            SCOPED_TRACE(outerIsGlobal ? "a global command beneath" : "a plain command beneath");
            stackedIsGlobal = aboveIsGlobal;
            const auto [stage, far, farTransactions] = stageAGlobalCase(L"AboveTheEmpty" + std::to_wstring(n++));
            ASSERT_NE(stage.command, nullptr);
            ASSERT_NE(far, nullptr);
            farAsset = farTransactions->document()->assets().front().get();
            StepCommand& outer = *stage.command;
            if (!outerIsGlobal) {
                outer.removeAssetForEdit(1);
                outer.globalCommand(false);
            }
            run(L"StackedAboveTheEmpty");
            ASSERT_NE(*stacked, nullptr);
            const int farDepth = aboveIsGlobal ? 2 : 0;
            ASSERT_EQ(openDepth(stage.transactions), 2);
            ASSERT_EQ(openDepth(farTransactions), farDepth);

            journal().clear();
            outer.beginStep(false, false);
            EXPECT_EQ(journalOf("Steps."), std::vector<std::string>()) << "nothing told";
            EXPECT_EQ(openDepth(stage.transactions), 2) << "no level inside the stacked command's";
            EXPECT_EQ(openDepth(farTransactions), farDepth);

            run(L"CancelCommand"); // the stacked one
            ASSERT_EQ(manager->activeCommand(), &outer);
            EXPECT_EQ(openDepth(stage.transactions), 0);
            outer.beginStep(false, false);
            EXPECT_EQ(openDepth(stage.transactions), 2) << "its level and step, once the stacked command ended";
            EXPECT_EQ(openDepth(farTransactions), outerIsGlobal ? 2 : 0);
            stage.sketch->setValue("width", 2.0);
            run(L"CancelCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(document->snapshot(), stage.before);
            expectNothingLeftOpen(stage.transactions);
            expectNothingLeftOpen(farTransactions);
        }
}

// A transaction that a client leaves open above the step of a command suspended with its manager is
// no other command's level: the command's commit, asked meanwhile, closes it into the step, as it does
// for an active command, and the step then holds the client's work.
TEST_F(GlobalStepsTest, AClientsTransactionAboveASuspendedCommandsStepIsCommittedIntoIt)
{
    const auto [stage, far, farTransactions] = stageAGlobalCase(L"AboveTheSuspended");
    ASSERT_NE(stage.command, nullptr);
    StepCommand& command = *stage.command;
    command.removeAssetForEdit(1);
    command.globalCommand(false);
    command.beginStep(false, false);
    manager->suspend();
    ASSERT_TRUE(command.isSuspended());
    stage.transactions->start(L"Clients", std::string(), Kr::Change::eNormal, std::string(), std::wstring());
    stage.sketch->setValue("width", 5.0);
    EXPECT_TRUE(command.commitTransaction(false, false)) << "the step committed with the client's work";
    EXPECT_EQ(openDepth(stage.transactions), 1) << "the command level alone";
    manager->resume();
    run(L"CommitCommand");
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(widthIn(stage.sketch), 5.0);
    expectNothingLeftOpen(stage.transactions);
    expectNothingLeftOpen(farTransactions);
}

// A global transaction of a client's own, opened above the part of a document the client joined to
// a global command's step, is closed by the client, all or nothing, as another command's levels are
// by that command: the step's commit waits until it went, telling nothing, and neither counts its
// work nor closes it, and what it committed into the part there is then the step's.
TEST_F(GlobalStepsTest, AClientsGlobalTransactionAboveAPartOfAGlobalStepIsTheClients)
{
    int n = 0;
    for (const bool clientCommits : {true, false}) {
        for (const bool completes : {true, false}) {
            SCOPED_TRACE(clientCommits ? "the client commits its global transaction" : "the client aborts it");
            SCOPED_TRACE(completes ? "the command completes" : "the command is cancelled");
            const std::wstring name = std::to_wstring(n++);
            const auto [stage, far, farTransactions] = stageAGlobalCase(L"ClientsGlobal" + name);
            ASSERT_NE(stage.command, nullptr);
            StepCommand& command = *stage.command;
            command.beginStep(false, false);
            stage.sketch->setValue("width", 2.0);
            const ClientsDocument joined = joinToTheStep(L"ClientsGlobalJoined" + name, stage.transactions);
            ASSERT_NE(joined.sketch, nullptr);
            Kr::Document* beside = open(L"ClientsGlobalBeside" + name);
            Kr::Entity* besideSketch = beside->assets().front()->createEntity(sketchType()).get();
            ASSERT_NE(besideSketch, nullptr);
            const Kr::StrongRef<Kr::GlobalTransaction> clients(Kr::GlobalTransaction::make(L"Clients", "clients"));
            clients->addDocument(joined.document);
            clients->addDocument(beside);
            clients->start();
            joined.sketch->setValue("width", 3.0);
            besideSketch->setValue("width", 3.0);
            journal().clear();

            EXPECT_FALSE(command.commitTransaction(false, false)) << "refused while it stands";
            EXPECT_EQ(journalOf("Steps."), std::vector<std::string>()) << "nothing told";
            EXPECT_EQ(openDepth(joined.transactions), 2) << "the client's part above the step's";
            EXPECT_EQ(clientCommits ? clients->commit() : clients->abort(), true);
            const double clientsWork = clientCommits ? 3.0 : 0.0;
            EXPECT_EQ(widthIn(joined.sketch), clientsWork);
            EXPECT_EQ(widthIn(besideSketch), clientsWork);
            EXPECT_TRUE(command.commitTransaction(false, false)) << "once it went";
            run(completes ? L"CommitCommand" : L"CancelCommand");

            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(widthIn(stage.sketch), completes ? 2.0 : 0.0);
            EXPECT_EQ(widthIn(joined.sketch), completes ? clientsWork : 0.0) << "the step's, once committed into it";
            EXPECT_EQ(widthIn(besideSketch), clientsWork);
            expectNothingLeftOpen(stage.transactions);
            expectNothingLeftOpen(joined.transactions);
            expectNothingLeftOpen(beside->transactionMgr());
            while (stage.transactions->canUndo())
                stage.transactions->undo();
        }
    }
}

// A global command that ends while a client's own global transaction still stands above the part of
// a document joined to its step closes its part there beneath it, committed as it completes and
// dropped as it is cancelled, the part holding nothing of its own there: the client's transaction
// stands on the document alone, and the client commits or aborts it whole after.
TEST_F(GlobalStepsTest, AGlobalCommandEndingBeneathAClientsGlobalTransactionLeavesItTheClients)
{
    int n = 0;
    for (const bool completes : {true, false}) {
        for (const bool clientCommits : {true, false}) {
            SCOPED_TRACE(completes ? "the command completes" : "the command is cancelled");
            SCOPED_TRACE(clientCommits ? "the client then commits its global transaction" : "the client aborts it");
            const std::wstring name = std::to_wstring(n++);
            const auto [stage, far, farTransactions] = stageAGlobalCase(L"EndsBeneath" + name);
            ASSERT_NE(stage.command, nullptr);
            stage.command->beginStep(false, false);
            stage.sketch->setValue("width", 2.0);
            const ClientsDocument joined = joinToTheStep(L"EndsBeneathJoined" + name, stage.transactions);
            ASSERT_NE(joined.sketch, nullptr);
            Kr::Document* beside = open(L"EndsBeneathBeside" + name);
            Kr::Entity* besideSketch = beside->assets().front()->createEntity(sketchType()).get();
            ASSERT_NE(besideSketch, nullptr);
            const Kr::StrongRef<Kr::GlobalTransaction> clients(Kr::GlobalTransaction::make(L"Clients", "clients"));
            clients->addDocument(joined.document);
            clients->addDocument(beside);
            clients->start();
            joined.sketch->setValue("width", 3.0);
            besideSketch->setValue("width", 3.0);

            run(completes ? L"CommitCommand" : L"CancelCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(widthIn(stage.sketch), completes ? 2.0 : 0.0);
            EXPECT_EQ(openDepth(joined.transactions), 1) << "the client's part on the document alone";
            EXPECT_EQ(clientCommits ? clients->commit() : clients->abort(), true);
            const double clientsWork = clientCommits ? 3.0 : 0.0;
            EXPECT_EQ(widthIn(joined.sketch), clientsWork) << "all or nothing, the client's";
            EXPECT_EQ(widthIn(besideSketch), clientsWork);
            expectNothingLeftOpen(stage.transactions);
            expectNothingLeftOpen(joined.transactions);
            expectNothingLeftOpen(beside->transactionMgr());
            while (stage.transactions->canUndo())
                stage.transactions->undo();
        }
    }
}

// A client's own global transaction over the command's main document and another, opened above the
// command's step in the main document and left open at the command's end, is closed there alone, as
// any transaction left open above a level in its own document: committed into the step as the
// command completes, with the alert that a global transaction was met there, and taken back with it as
// the command is cancelled. Its part in the other document stays the client's, whose commit or abort
// after closes it and answers true; the main document's part is no longer the client's to decide.
TEST_F(GlobalStepsTest, AClientsGlobalTransactionLeftOpenAboveTheStepInTheMainDocumentClosesThereWithTheCommand)
{
    int n = 0;
    for (const bool completes : {true, false})
        for (const bool clientCommits : {true, false}) {
            SCOPED_TRACE(completes ? "the command completes" : "the command is cancelled");
            SCOPED_TRACE(clientCommits ? "the client then commits its global transaction" : "the client aborts it");
            const std::wstring name = std::to_wstring(n++);
            const auto [stage, far, farTransactions] = stageAGlobalCase(L"ClientsInTheMain" + name);
            ASSERT_NE(stage.command, nullptr);
            stage.command->beginStep(false, false);
            stage.sketch->setValue("width", 2.0);
            Kr::Document* beside = open(L"ClientsInTheMainBeside" + name);
            Kr::Entity* besideSketch = beside->assets().front()->createEntity(sketchType()).get();
            ASSERT_NE(besideSketch, nullptr);
            Kr::Asset* mainAsset = document->assets().front().get();
            const std::size_t sketches = mainAsset->entities().size();
            const Kr::StrongRef<Kr::GlobalTransaction> clients(Kr::GlobalTransaction::make(L"Clients", "clients"));
            clients->addDocument(document);
            clients->addDocument(beside);
            clients->start();
            ASSERT_NE(mainAsset->createEntity(sketchType()), nullptr);
            besideSketch->setValue("width", 3.0);

            Kr::clearBugAlerts();
            run(completes ? L"CommitCommand" : L"CancelCommand");
            EXPECT_EQ(!Kr::bugAlerts().empty(), completes) << "a global transaction met above the level";
            Kr::clearBugAlerts();
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(openDepth(stage.transactions), 0) << "the client's part there closed with the command";
            EXPECT_EQ(openDepth(beside->transactionMgr()), 1) << "its part in the other document stands";
            EXPECT_EQ(mainAsset->entities().size(), sketches + (completes ? 1 : 0))
                << "the client's work in the main document went with the command's end";
            EXPECT_EQ(widthIn(stage.sketch), completes ? 2.0 : 0.0);
            EXPECT_TRUE(clientCommits ? clients->commit() : clients->abort());
            EXPECT_EQ(widthIn(besideSketch), clientCommits ? 3.0 : 0.0) << "the client's own in the other";
            EXPECT_EQ(mainAsset->entities().size(), sketches + (completes ? 1 : 0));
            expectNothingLeftOpen(stage.transactions);
            expectNothingLeftOpen(beside->transactionMgr());
            expectNothingLeftOpen(farTransactions);
            while (stage.transactions->canUndo())
                stage.transactions->undo();
        }
}

// While a client's own global transaction stands above the part of a document joined to a global
// command's step, the step neither restarts nor opens an inner step. A run of requests that asks for
// either then runs nothing and says so: the requests would otherwise pile a second preview on the
// first, which the restart was there to take back, and report success.
TEST_F(GlobalStepsTest, RequestsWhoseRestartOrNewStepAClientsGlobalTransactionHoldsBackSayTheyDidNotRun)
{
    int n = 0;
    for (const Kv::ExecutionOptions options : {Kv::eRestartTransaction, Kv::eNewInnerStep}) {
        SCOPED_TRACE(options == Kv::eRestartTransaction ? "a restart" : "a new inner step");
        const std::wstring name = std::to_wstring(n++);
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"HeldBack" + name);
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        Kr::Asset* asset = document->assets().front().get();
        command.beginStep(false, false);
        const std::size_t sketches = asset->entities().size();
        executeOn(command, asset, options);
        const ClientsDocument joined = joinToTheStep(L"HeldBackJoined" + name, stage.transactions);
        ASSERT_NE(joined.sketch, nullptr);
        Kr::Document* beside = open(L"HeldBackBeside" + name);
        const Kr::StrongRef<Kr::GlobalTransaction> clients(Kr::GlobalTransaction::make(L"Clients", "clients"));
        clients->addDocument(joined.document);
        clients->addDocument(beside);
        clients->start();
        const std::size_t depth = openDepth(stage.transactions);

        auto request = addSketch(asset);
        std::vector<Kr::Request*> requests{request.get()};
        Kr::Status status;
        command.executeRequests(requests, true, options, status);
        EXPECT_TRUE(status.isError()) << "the run says it did not happen";
        EXPECT_EQ(asset->entities().size(), sketches + 1) << "nothing run on top of what stands";
        EXPECT_EQ(openDepth(stage.transactions), depth);

        EXPECT_TRUE(clients->abort());
        executeOn(command, asset, options);
        EXPECT_EQ(asset->entities().size(), sketches + (options == Kv::eRestartTransaction ? 1 : 2))
            << "once it went, as asked";
        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(asset->entities().size(), sketches);
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(joined.transactions);
        expectNothingLeftOpen(beside->transactionMgr());
    }
}

// What the command asks of its step itself while a client's own global transaction stands above the
// part of a document joined to the step, a restart, a step after it or an inner step opened straight
// away, waits as a run of requests does: nothing restarts or opens, the step's work and the client's
// stand, and the client's abort then takes its own work back whole. Once it went, the command asks
// again and is answered.
TEST_F(GlobalStepsTest, AStepOrRestartTheCommandAsksBeneathAClientsGlobalTransactionWaitsForIt)
{
    enum class Asks { Restart, NextStep, InnerStep, CommitAndRestart };
    const struct {
        const char* story;
        Asks asks;
    } cases[] = {
        {"a restart", Asks::Restart},
        {"the step after it", Asks::NextStep},
        {"an inner step opened straight away", Asks::InnerStep},
        {"a commit-and-restart", Asks::CommitAndRestart},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const std::wstring name = std::to_wstring(n++);
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"AskedBeneath" + name);
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        command.beginStep(false, false);
        stage.sketch->setValue("width", 2.0);
        const ClientsDocument joined = joinToTheStep(L"AskedBeneathJoined" + name, stage.transactions);
        ASSERT_NE(joined.sketch, nullptr);
        Kr::Document* beside = open(L"AskedBeneathBeside" + name);
        const Kr::StrongRef<Kr::GlobalTransaction> clients(Kr::GlobalTransaction::make(L"Clients", "clients"));
        clients->addDocument(joined.document);
        clients->addDocument(beside);
        clients->start();
        joined.sketch->setValue("width", 3.0);
        const int depth = openDepth(stage.transactions), joinedDepth = openDepth(joined.transactions);
        const auto ask = [&] {
            switch (c.asks) {
            case Asks::Restart: command.abortStepAndRestart(); return true;
            case Asks::NextStep: command.beginStep(false, false); return true;
            case Asks::InnerStep: return command.beginTransaction(true) != nullptr;
            case Asks::CommitAndRestart: command.commitCommandAndRestart(); return true;
            }
            return false;
        };
        journal().clear();

        const bool opened = ask();
        if (c.asks == Asks::InnerStep) {
            EXPECT_FALSE(opened) << "no step opens";
        }
        EXPECT_EQ(journalOf("Steps."), std::vector<std::string>()) << "nothing told";
        EXPECT_EQ(openDepth(stage.transactions), depth) << "nothing restarted or opened";
        EXPECT_EQ(openDepth(joined.transactions), joinedDepth);
        EXPECT_EQ(widthIn(stage.sketch), 2.0) << "the step's work stands";
        EXPECT_EQ(widthIn(joined.sketch), 3.0) << "the client's work stands";
        EXPECT_TRUE(clients->abort());
        EXPECT_EQ(widthIn(joined.sketch), 0.0) << "the client's transaction taken back whole";
        EXPECT_EQ(widthIn(stage.sketch), 2.0);

        EXPECT_TRUE(ask()) << "once it went";
        EXPECT_EQ(widthIn(stage.sketch), c.asks == Asks::Restart ? 0.0 : 2.0);
        EXPECT_EQ(openDepth(stage.transactions), c.asks == Asks::InnerStep ? depth + 1 : depth);
        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), c.asks == Asks::CommitAndRestart ? 2.0 : 0.0)
            << "what a commit-and-restart committed stands";
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(joined.transactions);
        expectNothingLeftOpen(beside->transactionMgr());
        expectNothingLeftOpen(farTransactions);
    }
}

// A listener of a global command's step end, as a commit-and-restart commits the step, that opens a
// global transaction of its own above the step's part in the second document: the step is committed
// beneath it, and the restart goes no further while it stands above the level there, so that no
// fresh level opens inside the old one, above the client's work. So too where the command began two
// transactions inside its step, the inner one's end opening it: that one commits beneath it, and the
// restart stops at the one it covers then, which is not committed, instead of asking for its commit
// again without end. The client's abort takes its own work back whole, and the command then restarts
// as asked.
TEST_F(GlobalStepsTest, ACommitAndRestartWhoseStepEndOpensAClientsGlobalTransactionAboveItReopensNothingInIt)
{
    const struct {
        const char* story;
        /// How many transactions the command begins inside its step.
        int inside;
        /// The levels left open here once the restart stopped; one more stands in the second document.
        int depthLeft;
    } cases[] = {
        {"the step", 0, 1},
        {"two transactions inside the step", 2, 3},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const std::wstring name = L"ReopensNothing" + std::to_wstring(n++);
        const auto [stage, far, farTransactions] = stageAGlobalCase(name);
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        Kr::Document* beside = open(name + L"Beside");
        command.beginStep(false, false);
        stage.sketch->setValue("width", 2.0);
        far->setValue("width", 2.0);
        for (int i = 0; i < c.inside; ++i) {
            ASSERT_NE(command.beginTransaction(true), nullptr);
        }
        Kr::StrongRef<Kr::GlobalTransaction> clients;
        command.whileItsStepEnds = [&] {
            clients = Kr::GlobalTransaction::make(L"Clients", "clients");
            clients->addDocument(farTransactions->document());
            clients->addDocument(beside);
            clients->start();
            far->setValue("width", 3.0);
        };
        int restarts = 0;
        command.commitAndRestartNotification()->subscribe(&restarts, [&restarts](bool) { ++restarts; });

        command.commitCommandAndRestart();
        ASSERT_NE(clients, nullptr) << "the step's end was told";
        EXPECT_EQ(restarts, 0) << "no restart";
        EXPECT_EQ(openDepth(stage.transactions), c.depthLeft) << "the level beneath, the one told committed into it";
        EXPECT_EQ(openDepth(farTransactions), c.depthLeft + 1) << "the client's part above the level's";
        EXPECT_TRUE(clients->abort());
        EXPECT_EQ(widthIn(far), 2.0) << "the client's work taken back, the step's kept";
        EXPECT_EQ(widthIn(stage.sketch), 2.0);

        command.commitCommandAndRestart();
        EXPECT_EQ(restarts, 1) << "once it went";
        EXPECT_EQ(openDepth(stage.transactions), 2);
        EXPECT_EQ(openDepth(farTransactions), 2);
        command.commitAndRestartNotification()->unsubscribe(&restarts);
        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), 2.0) << "the level the restart committed stands";
        EXPECT_EQ(widthIn(far), 2.0);
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
        expectNothingLeftOpen(beside->transactionMgr());
    }
}

// Requests that an entity observer runs as a global command's end takes its step back, its commit
// having failed in the main document, while a client's own global transaction stands above the part
// of a document joined to the step: the step cannot restart there for them, and they would run in
// what is being taken back, their work left in the design held by nothing. They run nothing and say
// so; the command's work goes, and the client's transaction stays the client's to abort whole.
TEST_F(GlobalStepsTest, RequestsRunAsAGlobalStepIsTakenBackBeneathAClientsGlobalTransactionSayTheyDidNotRun)
{
    const auto [stage, far, farTransactions] = stageAGlobalCase(L"TakenBackBeneath");
    ASSERT_NE(stage.command, nullptr);
    StepCommand& command = *stage.command;
    Kr::Asset* asset = document->assets().front().get();
    command.beginStep(false, false);
    stage.sketch->setValue("width", 2.0);
    far->setValue("width", 2.0);
    const ClientsDocument joined = joinToTheStep(L"TakenBackBeneathJoined", stage.transactions);
    ASSERT_NE(joined.sketch, nullptr);
    Kr::Document* beside = open(L"TakenBackBeneathBeside");
    const Kr::StrongRef<Kr::GlobalTransaction> clients(Kr::GlobalTransaction::make(L"Clients", "clients"));
    clients->addDocument(joined.document);
    clients->addDocument(beside);
    clients->start();
    joined.sketch->setValue("width", 3.0);
    const std::size_t sketches = asset->entities().size();
    AbortingObserver observer;
    std::optional<bool> ran;
    observer.onAbort = [&] {
        auto request = addSketch(asset);
        std::vector<Kr::Request*> requests{request.get()};
        Kr::Status status;
        command.executeRequests(requests, false, Kv::ExecutionOptions(0), status);
        ran = status.isOk();
    };
    stage.sketch->subscribe(&observer);
    Kr::FaultInjection::failNth(1); // the main document's part
    run(L"CommitCommand");
    Kr::FaultInjection::disarm();
    stage.sketch->unsubscribe(&observer);

    ASSERT_TRUE(ran.has_value()) << "the observer was told";
    EXPECT_FALSE(*ran) << "the run says it did not happen";
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(asset->entities().size(), sketches) << "nothing of the requests stays";
    EXPECT_EQ(widthIn(stage.sketch), 0.0) << "the command's work went";
    EXPECT_EQ(widthIn(far), 0.0);
    EXPECT_EQ(widthIn(joined.sketch), 3.0);
    EXPECT_TRUE(clients->abort());
    EXPECT_EQ(widthIn(joined.sketch), 0.0) << "the client's transaction taken back whole";
    expectNothingLeftOpen(stage.transactions);
    expectNothingLeftOpen(farTransactions);
    expectNothingLeftOpen(joined.transactions);
    expectNothingLeftOpen(beside->transactionMgr());
}

// Requests that an entity observer runs as a global step's commit fails in the main document and
// takes the step back, while a client's own global transaction, which a listener of the step's end
// opened, stands above the step's part in the second document: the step cannot restart there for
// them, and they would run in what is being taken back, their work left in the design held by
// nothing. They run nothing and say so; the step's work goes, the level stands, and the client's
// transaction stays the client's to abort whole.
TEST_F(GlobalStepsTest, RequestsRunAsAGlobalStepsCommitFailsBeneathAClientsGlobalTransactionSayTheyDidNotRun)
{
    const auto [stage, far, farTransactions] = stageAGlobalCase(L"FailsBeneath");
    ASSERT_NE(stage.command, nullptr);
    ASSERT_NE(far, nullptr);
    StepCommand& command = *stage.command;
    Kr::Asset* asset = document->assets().front().get();
    Kr::Document* beside = open(L"FailsBeneathBeside");
    command.beginStep(false, false);
    stage.sketch->setValue("width", 2.0);
    Kr::StrongRef<Kr::GlobalTransaction> clients;
    command.whileItsStepEnds = [&] {
        clients = Kr::GlobalTransaction::make(L"Clients", "clients");
        clients->addDocument(farTransactions->document());
        clients->addDocument(beside);
        clients->start();
        far->setValue("width", 3.0);
    };
    const std::size_t sketches = asset->entities().size();
    AbortingObserver observer;
    std::optional<bool> ran;
    observer.onAbort = [&] {
        auto request = addSketch(asset);
        std::vector<Kr::Request*> requests{request.get()};
        Kr::Status status;
        command.executeRequests(requests, false, Kv::ExecutionOptions(0), status);
        ran = status.isOk();
    };
    stage.sketch->subscribe(&observer);
    Kr::FaultInjection::failNth(1); // the main document's part
    EXPECT_FALSE(command.commitTransaction(false, false));
    Kr::FaultInjection::disarm();
    stage.sketch->unsubscribe(&observer);

    ASSERT_NE(clients, nullptr) << "the step's end was told";
    ASSERT_TRUE(ran.has_value()) << "the observer was told";
    EXPECT_FALSE(*ran) << "the run says it did not happen";
    EXPECT_EQ(manager->activeCommand(), &command);
    EXPECT_EQ(asset->entities().size(), sketches) << "nothing of the requests stays";
    EXPECT_EQ(widthIn(stage.sketch), 0.0) << "the step's work went";
    EXPECT_EQ(widthIn(far), 3.0);
    EXPECT_EQ(openDepth(stage.transactions), 1) << "the level stands";
    EXPECT_TRUE(clients->abort());
    EXPECT_EQ(widthIn(far), 0.0) << "the client's transaction taken back whole";
    run(L"CancelCommand");
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(asset->entities().size(), sketches);
    expectNothingLeftOpen(stage.transactions);
    expectNothingLeftOpen(farTransactions);
    expectNothingLeftOpen(beside->transactionMgr());
}

// Requests that an entity observer runs as the command's end takes its step back (a cancel, or a
// completion whose commit fails in one of the documents) come too late: the command is ending, and
// nothing it would open for them is closed by anyone but that end. They run nothing and say so,
// so that nothing of theirs stays where the command's own work went, and the documents end alike.
TEST_F(GlobalStepsTest, RequestsRunAsTheCommandsEndTakesItsStepBackRunNothing)
{
    enum class Ends { Cancelled, CommitFailsInTheMainDocument, CommitFailsInTheSecond };
    const struct {
        const char* story;
        Ends ends;
        bool global;
    } cases[] = {
        {"a global command cancelled", Ends::Cancelled, true},
        {"a global command whose commit fails in its main document", Ends::CommitFailsInTheMainDocument, true},
        {"a global command whose commit fails in the second document", Ends::CommitFailsInTheSecond, true},
        {"a plain command cancelled", Ends::Cancelled, false},
        {"a plain command whose commit fails", Ends::CommitFailsInTheMainDocument, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        auto [stage, far, farTransactions] = stageAGlobalCase(L"TooLate" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        if (!c.global) {
            command.removeAssetForEdit(1);
            command.globalCommand(false);
        }
        Kr::Asset* asset = document->assets().front().get();
        command.beginStep(false, false);
        stage.sketch->setValue("width", 2.0);
        if (c.global)
            far->setValue("width", 2.0);
        const std::size_t sketches = asset->entities().size();
        AbortingObserver observer;
        std::optional<bool> ran;
        observer.onAbort = [&] {
            auto request = addSketch(asset);
            std::vector<Kr::Request*> requests{request.get()};
            Kr::Status status;
            command.executeRequests(requests, false, Kv::ExecutionOptions(0), status);
            ran = status.isOk();
        };
        Kr::Entity* heard = c.ends == Ends::CommitFailsInTheSecond ? far : stage.sketch;
        heard->subscribe(&observer);
        journal().clear();
        if (c.ends == Ends::Cancelled) {
            run(L"CancelCommand");
        } else {
            Kr::FaultInjection::failNth(c.ends == Ends::CommitFailsInTheSecond ? 2 : 1);
            run(L"CommitCommand");
            Kr::FaultInjection::disarm();
        }
        heard->unsubscribe(&observer);

        ASSERT_TRUE(ran.has_value()) << "the observer was told";
        EXPECT_FALSE(*ran) << "the run says it did not happen";
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_THAT(journalOf("Steps."),
                    testing::Contains(c.ends == Ends::Cancelled ? "end event 1/1" : "end event 4/0"));
        EXPECT_EQ(asset->entities().size(), sketches) << "nothing of the requests stays";
        EXPECT_EQ(widthIn(stage.sketch), 0.0) << "the command's work went";
        EXPECT_EQ(widthIn(far), 0.0);
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
    }
}

// Requests that an entity observer runs as a restart of the step takes the step back come while the
// step is going and before the fresh one opens: their work would stay in the design held by no
// transaction, out of reach of the command's cancel. They run nothing and say so, and the command's
// cancel then leaves the design as it was, in every document.
TEST_F(GlobalStepsTest, RequestsRunAsARestartTakesTheStepBackRunNothing)
{
    int n = 0;
    for (const bool global : {false, true}) {
        SCOPED_TRACE(global ? "a global command" : "a plain command");
        auto [stage, far, farTransactions] = stageAGlobalCase(L"RestartTakesBack" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        if (!global) {
            command.removeAssetForEdit(1);
            command.globalCommand(false);
        }
        Kr::Asset* asset = document->assets().front().get();
        command.beginStep(false, false);
        stage.sketch->setValue("width", 2.0);
        if (global)
            far->setValue("width", 2.0);
        const std::size_t sketches = asset->entities().size();
        AbortingObserver observer;
        std::optional<bool> ran;
        observer.onAbort = [&] {
            auto request = addSketch(asset);
            std::vector<Kr::Request*> requests{request.get()};
            Kr::Status status;
            command.executeRequests(requests, false, Kv::ExecutionOptions(0), status);
            ran = status.isOk();
        };
        stage.sketch->subscribe(&observer);
        command.abortStepAndRestart();
        stage.sketch->unsubscribe(&observer);

        ASSERT_TRUE(ran.has_value()) << "the observer was told";
        EXPECT_FALSE(*ran) << "the run says it did not happen";
        EXPECT_EQ(asset->entities().size(), sketches) << "nothing of the requests stays";
        EXPECT_EQ(widthIn(stage.sketch), 0.0) << "the step's preview went";
        EXPECT_EQ(openDepth(stage.transactions), 2) << "the level and its fresh step";
        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(document->snapshot(), stage.before) << "the cancel leaves the design as it was";
        EXPECT_EQ(widthIn(far), 0.0);
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
    }
}

// A global command's inner step spans every document its level spans: what its preview did in the
// second document is held by the step, so that a restart takes it back there too (the previews do
// not pile up in the level, to be kept as the command completes), an abort of the step takes it
// back, and a mid-command undo of the step once committed undoes it there and a redo brings it
// again. The step is told as any other: its apply, its end and its begin.
TEST_F(GlobalStepsTest, AGlobalCommandsInnerStepSpansEveryDocumentItsLevelSpans)
{
    enum class Road {
        RestartedThenCompleted,
        RestartedByRequestsThenCompleted,
        Aborted,
        AbortHeardByAnObserverThatCompletes,
        UndoneAndRedone
    };
    const struct {
        const char* story;
        Road road;
    } roads[] = {
        {"restarted three times, then the command completes", Road::RestartedThenCompleted},
        {"restarted three times by requests, then the command completes", Road::RestartedByRequestsThenCompleted},
        {"aborted", Road::Aborted},
        {"aborted, an entity observer of the abort completing the command", Road::AbortHeardByAnObserverThatCompletes},
        {"committed, undone mid-command, then redone", Road::UndoneAndRedone},
    };
    constexpr int previews = 4;
    int n = 0;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.story);
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"InnerToo" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        // Each preview edits a sketch of its own in the second document, so that one left behind shows.
        std::vector<Kr::Entity*> farSketches{far};
        for (int i = 1; i < previews; ++i)
            farSketches.push_back(far->asset()->createEntity(sketchType()).get());
        ASSERT_EQ(std::count(farSketches.begin(), farSketches.end(), nullptr), 0);
        StepCommand& command = *stage.command;
        Kr::TransactionMgr* transactions = stage.transactions;
        command.beginStep(false, false);
        ASSERT_EQ(openDepth(transactions), 2) << "the command level and an inner step";
        EXPECT_EQ(openDepth(farTransactions), 2) << "the inner step stands in the second document too";

        const auto preview = [&](int i) {
            stage.sketch->setValue("width", 1.0 + i);
            farSketches[i]->setValue("width", 1.0 + i);
        };
        journal().clear();
        switch (road.road) {
        case Road::RestartedThenCompleted:
        case Road::RestartedByRequestsThenCompleted:
            for (int i = 0; i + 1 < previews; ++i) {
                preview(i);
                if (road.road == Road::RestartedThenCompleted)
                    command.abortStepAndRestart();
                else
                    runWidthRequest(command, stage.sketch, 0.0, Kv::eRestartTransaction);
                EXPECT_EQ(widthIn(farSketches[i]), 0.0) << "preview " << i << " is taken back in the second document";
                EXPECT_EQ(openDepth(farTransactions), 2) << "the step stands again in the second document";
            }
            preview(previews - 1);
            run(L"CommitCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            for (int i = 0; i + 1 < previews; ++i)
                EXPECT_EQ(widthIn(farSketches[i]), 0.0) << "stale preview " << i << " is not kept";
            EXPECT_EQ(widthIn(farSketches[previews - 1]), double(previews)) << "the last preview is kept";
            break;
        case Road::Aborted:
            preview(0);
            command.abortStep();
            EXPECT_EQ(widthIn(far), 0.0) << "the step's work in the second document is taken back";
            EXPECT_EQ(openDepth(farTransactions), 2) << "a fresh step stands in the second document";
            break;
        case Road::AbortHeardByAnObserverThatCompletes: {
            // The command's end commits the level while the step's abort is still taking it back
            // above the level: the step is the command's own, no stranger's global transaction.
            preview(0);
            AbortingObserver observer;
            observer.onAbort = [this] { run(L"CommitCommand"); };
            stage.sketch->subscribe(&observer);
            command.abortTransaction();
            stage.sketch->unsubscribe(&observer);
            ASSERT_EQ(observer.onAbort, nullptr) << "the observer was told";
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(widthIn(stage.sketch), 0.0);
            EXPECT_EQ(widthIn(far), 0.0) << "the step went, in both documents";
            break;
        }
        case Road::UndoneAndRedone:
            preview(0);
            command.beginStep(false, false); // the step commits, and a fresh one opens
            EXPECT_THAT(journalOf("Steps."), ElementsAre("onPreStepEnd", "onStepEnd 0", "onStepBegin"));
            command.undoStep();
            EXPECT_EQ(widthIn(stage.sketch), 0.0);
            EXPECT_EQ(widthIn(far), 0.0) << "the undo of the step takes its work back in the second document";
            command.redoStep();
            EXPECT_EQ(widthIn(stage.sketch), 1.0);
            EXPECT_EQ(widthIn(far), 1.0) << "the redo brings it again there";
            EXPECT_THAT(journalOf("Steps.onPreStepAbort"), ElementsAre(" lclzUndoGlobalTxn", " lclzRedoGlobalTxn"))
                << "each named as a global transaction's";
            EXPECT_EQ(openDepth(farTransactions), 2);
            break;
        }
        if (manager->activeCommand() == &command) {
            run(L"CancelCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            for (Kr::Entity* sketch : farSketches)
                EXPECT_EQ(widthIn(sketch), 0.0) << "the cancel takes back all the command did there";
        }
        expectNothingLeftOpen(transactions);
        expectNothingLeftOpen(farTransactions);
    }
}

// A document that joins the data model while a global command's inner step is open joins the
// command level as well as the step, its step transaction nested in the level's as in the other
// documents: the step's work there, once committed, stays in the command, which a cancel takes
// back and a completion keeps.
TEST_F(GlobalStepsTest, ADocumentThatJoinsDuringAGlobalCommandsStepJoinsItsLevelToo)
{
    for (const bool completes : {false, true}) {
        SCOPED_TRACE(completes ? "the command completes" : "the command is cancelled");
        const auto [stage, far, farTransactions] = stageAGlobalCase(completes ? L"Spanned1" : L"Spanned0");
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        command.beginStep(false, false);
        Kr::Document* joined = open(completes ? L"Joined1" : L"Joined0");
        Kr::Entity* joinedSketch = joined->assets().front()->createEntity(sketchType()).get();
        ASSERT_NE(joinedSketch, nullptr);
        Kr::DocumentEvent event(joined);
        Kr::RequestEventSource::get().fireNewDocumentAdded(&event);
        Kr::TransactionMgr* joinedTransactions = joined->transactionMgr();
        EXPECT_EQ(openDepth(joinedTransactions), 2) << "the level and the step stand there";

        joinedSketch->setValue("width", 3.0);
        command.beginStep(false, false); // the step commits, and a fresh one opens
        EXPECT_EQ(openDepth(joinedTransactions), 2);
        run(completes ? L"CommitCommand" : L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(joinedSketch), completes ? 3.0 : 0.0);
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
        expectNothingLeftOpen(joinedTransactions);
    }
}

// A document that joined a global command's level is spanned by every level the command opens
// after that level went, as the documents it edits are: a step standing alone where the level
// committed or was taken back, one beside a level undone or redone, and the levels a restart opens.
// The command's later work there is its own, which a cancel takes back. A joined document that
// closes is not kept by the command, and the levels after it open without it.
TEST_F(GlobalStepsTest, ADocumentThatJoinedAGlobalCommandsLevelIsSpannedByEveryLevelOpenedAfterIt)
{
    const struct {
        const char* story;
        LevelGoes road;
        /// The joined document's width once the level went.
        double kept;
        /// What stands open there then: a step alone, or a fresh level and its step.
        int depth;
    } roads[] = {
        {"the lone level committed by a beginStep", LevelGoes::Committed, 2.0, 1},
        {"a step asked as the lone level commits", LevelGoes::StepAskedAsItCommits, 2.0, 1},
        {"the lone level taken back by an abort of the step", LevelGoes::Aborted, 0.0, 1},
        {"the level that a restart committed, undone beside the fresh one", LevelGoes::Undone, 0.0, 1},
        {"that level undone, then redone", LevelGoes::Redone, 2.0, 1},
        {"the level committed and restarted", LevelGoes::Restarted, 2.0, 2},
    };
    int n = 0;
    for (const auto& road : roads) {
        for (const bool closes : {false, true}) {
            SCOPED_TRACE(road.story);
            SCOPED_TRACE(closes ? "the joined document closes then" : "the joined document stays open");
            const std::wstring name = std::to_wstring(n++);
            const auto [stage, far, farTransactions] = stageAGlobalCase(L"JoinedBeside" + name);
            ASSERT_NE(stage.command, nullptr);
            ASSERT_NE(far, nullptr);
            StepCommand& command = *stage.command;
            Kr::TransactionMgr* transactions = stage.transactions;
            command.beginStep(false, false);
            Kr::Entity* joined = openAndJoin(L"Joined" + name);
            ASSERT_NE(joined, nullptr);
            Kr::Document* joinedDocument = joined->asset()->document();
            Kr::TransactionMgr* joinedTransactions = joinedDocument->transactionMgr();
            ASSERT_EQ(openDepth(joinedTransactions), 2) << "the level and the step stand there";
            joined->setValue("width", 2.0);
            letTheLevelGo(command, road.road);
            ASSERT_EQ(manager->activeCommand(), &command);
            EXPECT_EQ(widthIn(joined), road.kept);
            EXPECT_EQ(openDepth(joinedTransactions), road.depth) << "the fresh levels stand in the joined document";

            if (closes) {
                const Kr::PassiveRef<Kr::Document> gone(joinedDocument);
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(joinedDocument));
                EXPECT_FALSE(gone) << "the command keeps no joined document alive";
                far->setValue("width", 5.0);
                command.beginStep(false, false); // the levels after it open without it
                EXPECT_EQ(openDepth(farTransactions), road.depth);
            } else {
                joined->setValue("width", 9.0);
            }
            run(L"CancelCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            if (!closes) {
                EXPECT_EQ(widthIn(joined), road.kept) << "the cancel takes back the command's later work there";
                expectNothingLeftOpen(joinedTransactions);
            }
            expectNothingLeftOpen(transactions);
            expectNothingLeftOpen(farTransactions);
            // A level left undone stays on the design's redo list, where the next case's redo would
            // find it first.
            transactions->trimRedo();
        }
    }
}

// A global command whose levels are held in the asset it names for its editing, in a document that
// is not among those it edits, opens its levels there first and in the documents it edits after:
// its work there is its own, which a cancel takes back and a completion keeps, and nothing is left
// open anywhere.
TEST_F(GlobalStepsTest, AGlobalCommandHeldInAnAssetItDoesNotEditOpensItsLevelsThereFirst)
{
    for (const bool completes : {false, true}) {
        SCOPED_TRACE(completes ? "the command completes" : "the command is cancelled");
        const auto [stage, far, farTransactions] = stageAGlobalCase(completes ? L"BesideHeld1" : L"BesideHeld0");
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        Kr::Asset* holding = open(completes ? L"Holding1" : L"Holding0")->assets().front().get();
        Kr::Entity* held = holding->createEntity(sketchType()).get();
        ASSERT_NE(held, nullptr);
        Kr::TransactionMgr* holdingTransactions = holding->transactionMgr();
        command.editingAsset = holding;
        command.beginStep(false, false);
        EXPECT_EQ(openDepth(holdingTransactions), 2) << "the level and its step stand where they are held";
        EXPECT_EQ(openDepth(farTransactions), 2);
        EXPECT_EQ(command.transactionSerial(), holdingTransactions->currentTransaction()->serial());

        held->setValue("width", 3.0);
        far->setValue("width", 3.0);
        command.beginStep(false, false); // the step commits, and a fresh one opens
        run(completes ? L"CommitCommand" : L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(held), completes ? 3.0 : 0.0);
        EXPECT_EQ(widthIn(far), completes ? 3.0 : 0.0);
        expectNothingLeftOpen(holdingTransactions);
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
    }
}

// A mid-command undo or redo of a global command held in an asset of a document it does not edit, whose
// document a listener of the pending step's end closes, or an entity observer of the replay, goes no
// further once the levels' document went: the step beside is not undone after that end, and a replay
// that the close cut short is neither told nor followed by a fresh step. The command, whose session is
// in another document, runs on, and its cancel takes its work back in the documents left.
TEST_F(GlobalStepsTest, AMidCommandUndoOrRedoWhoseLevelsDocumentClosesGoesNoFurther)
{
    enum class Closes { AsThePendingStepEnds, AsTheStepIsReplayed };
    const struct {
        const char* story;
        bool redo;
        Closes closes;
        /// The sketch's width in each document left, once the move was asked.
        double width;
    } cases[] = {
        {"an undo, closed as the pending step's end is told", false, Closes::AsThePendingStepEnds, 2.0},
        {"an undo, closed as the step is replayed", false, Closes::AsTheStepIsReplayed, 0.0},
        {"a redo, closed as the step is replayed", true, Closes::AsTheStepIsReplayed, 2.0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const std::wstring name = L"HeldAndClosed" + std::to_wstring(n++);
        const auto [stage, far, farTransactions] = stageAGlobalCase(name);
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        Kr::Document* holdingDocument = open(name + L"Holding");
        Kr::Asset* holding = holdingDocument->assets().front().get();
        Kr::Entity* held = holding->createEntity(sketchType()).get();
        ASSERT_NE(held, nullptr);
        command.editingAsset = holding;
        command.beginStep(false, false);
        for (Kr::Entity* sketch : {held, far, stage.sketch})
            sketch->setValue("width", 2.0);
        command.beginStep(false, false); // the step to undo
        if (c.redo)
            command.undoStep();
        ClosingObserver closer(holdingDocument);
        if (c.closes == Closes::AsTheStepIsReplayed)
            held->subscribe(&closer);
        else
            command.whileItsStepEndIsTold = [holdingDocument] {
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(holdingDocument));
            };
        journal().clear();

        c.redo ? command.redoStep() : command.undoStep();

        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(holdingDocument));
        EXPECT_EQ(journalOf("Steps."), (std::vector<std::string>{c.redo ? "onPreStepAbort lclzRedoGlobalTxn"
                                                                        : "onPreStepAbort lclzUndoGlobalTxn",
                                                                 "onStepEnd 4"}));
        EXPECT_EQ(widthIn(stage.sketch), c.width);
        EXPECT_EQ(widthIn(far), c.width) << "in the second document";
        ASSERT_EQ(manager->activeCommand(), &command);
        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), 0.0) << "as the command was cancelled";
        EXPECT_EQ(widthIn(far), 0.0) << "as the command was cancelled, in the second document";
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
        // Nothing undone is left to make the next case's redo stale.
        stage.transactions->trimRedo();
    }
}

// A client that brings a document into a global command itself, as the library does for a document
// that joins the data model, joins the active global transaction: while a step stands inside the
// level, that is the step's. Its work there is the command's all the same: as the step commits, the
// document's transaction goes to the level and the steps after it open there too, so that a cancel
// takes its work back and a completion keeps it; so too where the step restarted first, and where
// it was taken back, whose work there goes with it while the steps after it open there, alone until
// one commits. A step whose only work is there completes. Joined to a step standing alone, the
// document is spanned by the steps after it, as the others are.
TEST_F(GlobalStepsTest, ADocumentAClientJoinsToAGlobalCommandsStepStaysInTheCommand)
{
    enum class Joins {
        AStepInTheLevel,
        AStepInTheLevelThatRestarts,
        AStepInTheLevelThatWorksThereAlone,
        AStepInTheLevelThatIsTakenBack,
        AStepStandingAlone,
        AStepInTheLevelWithItsOwnTransactionOpenAbove
    };
    const struct {
        const char* story;
        Joins joins;
        /// The joined document's width once the step went.
        double kept;
        /// The joined document's width once the command was cancelled.
        double cancelled;
        /// What stands open there once the step went: the level and a fresh step (and between them
        /// a transaction the client left open), or a step alone (which goes to the level as it
        /// commits).
        int depth;
        /// How the step's end was told: a step standing alone commits as the command level.
        std::string end;
    } cases[] = {
        {"a step inside the level", Joins::AStepInTheLevel, 3.0, 0.0, 2, "onStepEnd 0"},
        {"a step inside the level, which restarts", Joins::AStepInTheLevelThatRestarts, 3.0, 0.0, 2, "onStepEnd 0"},
        {"a step inside the level whose only work is there", Joins::AStepInTheLevelThatWorksThereAlone, 3.0, 0.0, 2,
         "onStepEnd 0"},
        {"a step inside the level, taken back", Joins::AStepInTheLevelThatIsTakenBack, 0.0, 0.0, 1, "onStepEnd 4"},
        {"a step standing alone, committed alone", Joins::AStepStandingAlone, 3.0, 3.0, 1, "onPreCommandEnd commit"},
        {"a step inside the level, the client's own transaction left open above its part there",
         Joins::AStepInTheLevelWithItsOwnTransactionOpenAbove, 3.0, 0.0, 3, "onStepEnd 0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const bool completes : {false, true}) {
            SCOPED_TRACE(c.story);
            SCOPED_TRACE(completes ? "the command completes" : "the command is cancelled");
            const std::wstring name = std::to_wstring(n++);
            const auto [stage, far, farTransactions] = stageAGlobalCase(L"ClientsLevel" + name);
            ASSERT_NE(stage.command, nullptr);
            ASSERT_NE(far, nullptr);
            StepCommand& command = *stage.command;
            command.beginStep(false, false);
            if (c.joins == Joins::AStepStandingAlone) {
                command.commitTransaction(false, false);
                command.beginStep(false, false); // the empty level goes: a step stands alone
            }
            Kr::Document* joined = open(L"ClientJoined" + name);
            Kr::Entity* joinedSketch = joined->assets().front()->createEntity(sketchType()).get();
            ASSERT_NE(joinedSketch, nullptr);
            Kr::TransactionMgr* joinedTransactions = joined->transactionMgr();
            Kr::GlobalTransaction* active = stage.transactions->getActiveGlobalTransaction();
            ASSERT_NE(active, nullptr);
            EXPECT_EQ(active, stage.transactions->currentTransaction()->globalTransaction()) << "the step's";
            joinedTransactions->start(L"Steps", std::string(), Kr::Change::eNormal, std::string(), std::wstring());
            active->addDocument(joined);
            active->addDocumentTransaction(joinedTransactions->currentTransaction());
            if (c.joins == Joins::AStepInTheLevelWithItsOwnTransactionOpenAbove) {
                // Inside its part, which holds it, and goes with it to the level.
                joinedTransactions->start(L"Own", std::string(), Kr::Change::eNormal, std::string(), std::wstring());
            }

            joinedSketch->setValue("width", 3.0);
            if (c.joins != Joins::AStepInTheLevelThatWorksThereAlone)
                stage.sketch->setValue("width", 3.0);
            if (c.joins == Joins::AStepInTheLevelThatRestarts) {
                command.abortStepAndRestart();
                EXPECT_EQ(widthIn(joinedSketch), 0.0) << "the restart takes the step's work back there";
                joinedSketch->setValue("width", 3.0);
            }
            journal().clear();
            if (c.joins == Joins::AStepInTheLevelThatIsTakenBack)
                command.abortStep(); // the step goes, and a fresh one opens
            else
                command.beginStep(false, false); // the step commits, and a fresh one opens
            EXPECT_THAT(journalOf("Steps."), testing::Contains(c.end));
            EXPECT_EQ(widthIn(joinedSketch), c.kept);
            EXPECT_EQ(openDepth(joinedTransactions), c.depth) << "the fresh step stands there too";
            joinedSketch->setValue("width", 4.0);
            run(completes ? L"CommitCommand" : L"CancelCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(widthIn(joinedSketch), completes ? 4.0 : c.cancelled);
            if (!completes) {
                EXPECT_EQ(widthIn(stage.sketch), c.cancelled) << "as the command's work in the document it edits";
            }
            expectNothingLeftOpen(stage.transactions);
            expectNothingLeftOpen(farTransactions);
            expectNothingLeftOpen(joinedTransactions);
        }
    }
}

// A step that a client joined a third document to, taken back, leaves a fresh step standing alone
// there, which a step the command committed before spans no part of: the undo of that step, and its
// redo, are offered and replay it where it stands, as beside any fresh step. The fresh step's work in
// the third document is the command's to the end: kept as the command completes or commits and
// restarts, taken back with the rest as it is cancelled.
TEST_F(GlobalStepsTest, AGlobalStepBesideAFreshStepInADocumentAClientJoinedSinceIsUndoneAndRedoneWhereItStands)
{
    enum class End { Completes, CommitsAndRestarts, IsCancelled };
    const struct {
        const char* story;
        End end;
        /// The sketch's width in each document once the command ended; the third's is the fresh step's.
        double width;
        double joinedWidth;
    } cases[] = {
        {"completed", End::Completes, 2.0, 4.0},
        {"committed and restarted", End::CommitsAndRestarts, 2.0, 4.0},
        {"cancelled", End::IsCancelled, 0.0, 0.0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const std::wstring name = L"JoinedSince" + std::to_wstring(n++);
        const auto [stage, far, farTransactions] = stageAnOuterStep(name);
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        command.beginStep(false, false); // the step to undo commits into the level
        const auto [joined, joinedSketch, joinedTransactions] = joinToTheStep(name + L"Third", stage.transactions);
        ASSERT_NE(joinedSketch, nullptr);
        ASSERT_EQ(openDepth(joinedTransactions), 1) << "the client's part of the step, in the third document";
        joinedSketch->setValue("width", 3.0);
        command.abortStep();
        ASSERT_EQ(openDepth(joinedTransactions), 1) << "the fresh step, alone in the third document";

        for (const bool undo : {true, false}) {
            SCOPED_TRACE(undo ? "undone" : "redone");
            EXPECT_TRUE(undo ? command.canUndoStep() : command.canRedoStep()) << "offered";
            EXPECT_EQ(undo ? command.getPossibleMidCommandUndoContext() : command.getPossibleMidCommandRedoContext(),
                      undo ? Kv::CommandBase::eUndoCommittedStep : Kv::CommandBase::eRedoStep);
            journal().clear();
            if (undo)
                command.undoStep();
            else
                command.redoStep();
            EXPECT_EQ(journalOf("Steps."), toldOfAReplay(undo, true));
            EXPECT_EQ(widthIn(stage.sketch), undo ? 0.0 : 2.0);
            EXPECT_EQ(widthIn(far), undo ? 0.0 : 2.0) << "in the second document";
            EXPECT_EQ(openDepth(joinedTransactions), 1) << "the fresh step, alone in the third document";
        }
        EXPECT_EQ(widthIn(joinedSketch), 0.0) << "the work taken back with the step the client joined";
        joinedSketch->setValue("width", 4.0);

        if (c.end == End::CommitsAndRestarts) {
            command.commitCommandAndRestart();
            EXPECT_EQ(manager->activeCommand(), &command);
            EXPECT_EQ(openDepth(joinedTransactions), openDepth(stage.transactions)) << "the fresh level spans it";
            EXPECT_FALSE(command.canUndoStep()) << "nothing of the level before is offered";
        }
        run(c.end == End::IsCancelled ? L"CancelCommand" : L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), c.width);
        EXPECT_EQ(widthIn(far), c.width) << "in the second document";
        EXPECT_EQ(widthIn(joinedSketch), c.joinedWidth) << "in the third document";
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
        expectNothingLeftOpen(joinedTransactions);
    }
}

// A step whose commit gave what a client joined to it in a third document to the level, where that work
// is the level's from then on, is not undone mid-command: undone where it stands, in the documents it
// spans, it would leave that work in the design. No undo of it, or of the steps before it, is offered,
// and one asked does nothing, the pending work kept, whether the step's work is in the third document
// alone or in each; the command completes with all of it. A step that did nothing there is undone as
// any other, the pending work taken back.
TEST_F(GlobalStepsTest, AStepWhoseWorkInADocumentAClientJoinedWentToTheLevelIsNotUndoneMidCommand)
{
    enum class Work { InTheThirdAlone, InEach, OutsideTheThird };
    const struct {
        const char* story;
        Work work;
    } cases[] = {
        {"work in the third document alone", Work::InTheThirdAlone},
        {"work in each document", Work::InEach},
        {"work outside the third document", Work::OutsideTheThird},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const std::wstring name = L"JoinedAndSplit" + std::to_wstring(n++);
        const auto [stage, far, farTransactions] = stageAnOuterStep(name);
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        command.beginStep(false, false); // a step before it, at width 2
        const auto [joined, joinedSketch, joinedTransactions] = joinToTheStep(name + L"Third", stage.transactions);
        ASSERT_NE(joinedSketch, nullptr);
        if (c.work != Work::OutsideTheThird)
            joinedSketch->setValue("width", 4.0);
        if (c.work != Work::InTheThirdAlone) {
            stage.sketch->setValue("width", 4.0);
            far->setValue("width", 4.0);
        }
        command.beginStep(false, false); // the step commits, its part in the third document to the level
        far->setValue("width", 6.0);     // the pending work
        const int depth = openDepth(stage.transactions);
        const bool undone = c.work == Work::OutsideTheThird;
        const double width = undone || c.work == Work::InTheThirdAlone ? 2.0 : 4.0;
        const double farWidth = undone ? 2.0 : 6.0;
        const double joinedWidth = undone ? 0.0 : 4.0;

        EXPECT_EQ(command.canUndoStep(), undone) << "an undo offered";
        EXPECT_EQ(command.getPossibleMidCommandUndoContext(),
                  undone ? Kv::CommandBase::eUndoCommittedStep : Kv::CommandBase::eNothingToUndoRedo);
        journal().clear();
        command.undoStep();
        EXPECT_EQ(journalOf("Steps."), undone ? toldOfAReplay(true, true) : std::vector<std::string>{});
        EXPECT_EQ(widthIn(stage.sketch), width);
        EXPECT_EQ(widthIn(far), farWidth) << "in the second document";
        EXPECT_EQ(widthIn(joinedSketch), joinedWidth) << "in the third document";
        EXPECT_EQ(openDepth(stage.transactions), depth);

        expectCommittedWhole(stage, far, farTransactions, width, farWidth);
        EXPECT_EQ(widthIn(joinedSketch), joinedWidth) << "as the command completed, in the third document";
        expectNothingLeftOpen(joinedTransactions);
    }
}

// Pending work hides a redo from the redo context, and an undo that commits the pending step first
// commits it as a step of its own and undoes that one, wherever the work is: in the command's document,
// in the second document alone for a global step, or in a transaction that a client left open above a
// step in a single document, which the commit takes in. The step so undone is redone as any other, and
// the command completes with it.
TEST_F(GlobalStepsTest, AnUndoThatCommitsThePendingStepFirstCommitsItWhereverItsWorkIs)
{
    enum class Work { InTheCommandsDocument, InTheSecondAlone, InAClientsTransactionLeftOpen };
    const struct {
        const char* story;
        bool global;
        Work work;
    } cases[] = {
        {"a global step, its work in the command's document", true, Work::InTheCommandsDocument},
        {"a global step, its work in the second document alone", true, Work::InTheSecondAlone},
        {"a step in one document, its work in the command's document", false, Work::InTheCommandsDocument},
        {"a step in one document, its work in a client's transaction left open above it", false,
         Work::InAClientsTransactionLeftOpen},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Beside a step to redo, the pending work hides it; beside a step to undo, an undo commits it first.
        for (const bool besideARedo : {true, false}) {
            SCOPED_TRACE(std::string(c.story) + (besideARedo ? ", beside a step to redo" : ", beside a step to undo"));
            const auto [stage, far, farTransactions] =
                stageAGlobalCase(L"CommittedFirst" + std::to_wstring(n++), c.global);
            ASSERT_NE(stage.command, nullptr);
            ASSERT_NE(far, nullptr);
            StepCommand& command = *stage.command;
            command.beginStep(false, false);
            stage.sketch->setValue("width", 2.0);
            if (c.global)
                far->setValue("width", 2.0);
            command.beginStep(false, false);
            if (besideARedo)
                command.undoStep();
            if (c.work == Work::InAClientsTransactionLeftOpen)
                stage.transactions->start(L"Client", "Client");
            Kr::Entity* worked = c.work == Work::InTheSecondAlone ? far : stage.sketch;
            worked->setValue("width", 5.0);
            const double farLeft = c.work == Work::InTheSecondAlone ? 5.0 : c.global ? 2.0 : 0.0;

            if (besideARedo) {
                EXPECT_EQ(command.getPossibleMidCommandRedoContext(), Kv::CommandBase::eNothingToUndoRedo)
                    << "a redo offered over the pending work";
                cancelTheOuter(stage, far, farTransactions);
                continue;
            }
            command.midCmdStepCommitBehavior(Kv::CommandBase::eCommitPendingBeforeUndo);
            command.undoStep();
            EXPECT_EQ(widthIn(stage.sketch), 2.0) << "the pending work undone as a step";
            EXPECT_EQ(widthIn(far), c.global ? 2.0 : 0.0) << "in the second document";
            command.redoStep();
            EXPECT_EQ(widthIn(worked), 5.0) << "redone";
            expectCommittedWhole(stage, far, farTransactions, worked == far ? 2.0 : 5.0, farLeft);
        }
    }
}

// The document that a client joined to a global command's step goes to the level as the step
// commits; an entity observer there, told as the command's work there is taken back (by a restart of
// the step after it, or by a cancel), may close that document, close the command's own, end the
// command or start another command. The taking back goes on in what is left, or stops with the
// command's document, and whatever ends, nothing of the command's is left open or left done; so too
// where the client left a transaction of its own open above its part there.
TEST_F(GlobalStepsTest, AnObserverInADocumentAClientJoinedMayCloseADocumentOrEndOrStartACommand)
{
    ProbeCommand* const* nested = defineProbe(L"Nested", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    enum class Observer { ClosesTheJoinedDocument, ClosesTheCommandsDocument, EndsTheCommand, StartsAnotherCommand };
    const struct {
        const char* story;
        Observer observer;
    } observers[] = {
        {"closes the joined document", Observer::ClosesTheJoinedDocument},
        {"closes the command's document", Observer::ClosesTheCommandsDocument},
        {"ends the command", Observer::EndsTheCommand},
        {"starts another command", Observer::StartsAnotherCommand},
    };
    int n = 0;
    for (const bool ownOpen : {false, true}) {
        for (const bool cancels : {false, true}) {
            for (const auto& c : observers) {
                // A cancel that the observer would end again, or cover with another command, is no road.
                if (cancels && (c.observer == Observer::EndsTheCommand || c.observer == Observer::StartsAnotherCommand))
                    continue;
                SCOPED_TRACE(c.story);
                SCOPED_TRACE(cancels ? "as the command is cancelled" : "as the step after it restarts");
                SCOPED_TRACE(ownOpen ? "the client's own transaction left open above its part" : "");
                const std::wstring name = std::to_wstring(n++);
                const auto [stage, far, farTransactions] = stageAGlobalCase(L"ObservedJoin" + name);
                ASSERT_NE(stage.command, nullptr);
                ASSERT_NE(far, nullptr);
                StepCommand& command = *stage.command;
                const Kv::Lifetime* life = &command;
                Kr::TransactionMgr* transactions = stage.transactions;
                command.beginStep(false, false);
                Kr::Document* joined = open(L"ObservedJoined" + name);
                Kr::Entity* joinedSketch = joined->assets().front()->createEntity(sketchType()).get();
                ASSERT_NE(joinedSketch, nullptr);
                Kr::TransactionMgr* joinedTransactions = joined->transactionMgr();
                Kr::GlobalTransaction* active = transactions->getActiveGlobalTransaction();
                ASSERT_NE(active, nullptr);
                joinedTransactions->start(L"Steps", std::string(), Kr::Change::eNormal, std::string(), std::wstring());
                active->addDocumentTransaction(joinedTransactions->currentTransaction());
                if (ownOpen)
                    joinedTransactions->start(L"Own", std::string(), Kr::Change::eNormal, std::string(),
                                              std::wstring());
                joinedSketch->setValue("width", 3.0);
                stage.sketch->setValue("width", 3.0);
                command.beginStep(false, false); // the joined document goes to the level
                ASSERT_EQ(openDepth(joinedTransactions), ownOpen ? 3 : 2);
                joinedSketch->setValue("width", 4.0);
                far->setValue("width", 4.0);

                const Kr::PassiveRef<Kr::Document> joinedAlive(joined);
                AbortingObserver observer;
                observer.onAbort = [&, how = c.observer] {
                    switch (how) {
                    case Observer::ClosesTheJoinedDocument: Kr::DocumentMgr::get().closeDocument(joined); break;
                    case Observer::ClosesTheCommandsDocument: Kr::DocumentMgr::get().closeDocument(document); break;
                    case Observer::EndsTheCommand: run(L"CancelCommand"); break;
                    case Observer::StartsAnotherCommand: run(L"Nested"); break;
                    }
                };
                joinedSketch->subscribe(&observer);
                if (cancels)
                    run(L"CancelCommand");
                else
                    command.abortStepAndRestart();
                if (joinedAlive)
                    joinedSketch->unsubscribe(&observer);
                ASSERT_EQ(observer.onAbort, nullptr) << "the observer was told";

                switch (c.observer) {
                case Observer::ClosesTheJoinedDocument:
                    EXPECT_EQ(widthIn(far), cancels ? 0.0 : 0.0);
                    if (!cancels) {
                        ASSERT_EQ(manager->activeCommand(), &command);
                        EXPECT_EQ(widthIn(stage.sketch), 3.0) << "the committed step stays";
                        EXPECT_EQ(openDepth(transactions), 2) << "the step stands again";
                        run(L"CancelCommand");
                    }
                    EXPECT_EQ(manager->activeCommand(), nullptr);
                    EXPECT_EQ(widthIn(stage.sketch), 0.0);
                    expectNothingLeftOpen(transactions);
                    expectNothingLeftOpen(farTransactions);
                    break;
                case Observer::ClosesTheCommandsDocument:
                    expectEndedWithItsDocument(life);
                    EXPECT_EQ(widthIn(far), 0.0);
                    EXPECT_EQ(widthIn(joinedSketch), 0.0);
                    expectNothingLeftOpen(farTransactions);
                    expectNothingLeftOpen(joinedTransactions);
                    break;
                case Observer::EndsTheCommand:
                    EXPECT_EQ(manager->activeCommand(), nullptr);
                    EXPECT_EQ(widthIn(stage.sketch), 0.0);
                    EXPECT_EQ(widthIn(far), 0.0);
                    EXPECT_EQ(widthIn(joinedSketch), 0.0);
                    expectNothingLeftOpen(transactions);
                    expectNothingLeftOpen(farTransactions);
                    expectNothingLeftOpen(joinedTransactions);
                    break;
                case Observer::StartsAnotherCommand:
                    ASSERT_EQ(manager->activeCommand(), *nested);
                    run(L"CommitCommand");
                    ASSERT_EQ(manager->activeCommand(), &command);
                    EXPECT_EQ(widthIn(joinedSketch), 3.0) << "the level's work there stays";
                    run(L"CancelCommand");
                    EXPECT_EQ(manager->activeCommand(), nullptr);
                    EXPECT_EQ(widthIn(stage.sketch), 0.0);
                    EXPECT_EQ(widthIn(far), 0.0);
                    EXPECT_EQ(widthIn(joinedSketch), 0.0);
                    expectNothingLeftOpen(transactions);
                    expectNothingLeftOpen(farTransactions);
                    expectNothingLeftOpen(joinedTransactions);
                    break;
                }
            }
        }
    }
}

// A document that a global command edits closes while the command's level stands alone, and
// another opens where it was; a restart of the level then takes its preview back and opens it again
// in the documents it spans that are still open. The newcomer is none of them: it is given no
// transaction of the command's, and its own work is no work of the command's, which a cancel would
// take back. Only an allocator that hands freed memory straight back puts the newcomer there: the
// body plays in an instance of its own whose allocator does.
TEST_F(GlobalStepsTest, ADocumentOpenedWhereOneThatAGlobalLevelSpannedClosedIsNoPartOfItsRestart)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "GlobalStepsTest.ADocumentOpenedWhereOneThatAGlobalLevelSpannedClosedIsNoPartOfItsRestart",
        KvTest::freedMemoryHandedBack()));
}
KV_INSTANCE_BODY_F(GlobalStepsTest, ADocumentOpenedWhereOneThatAGlobalLevelSpannedClosedIsNoPartOfItsRestart)
{
    const auto [stage, far, farTransactions] = stageAGlobalCase(L"ClosesBeside");
    ASSERT_NE(stage.command, nullptr);
    ASSERT_NE(far, nullptr);
    StepCommand& command = *stage.command;
    command.beginStep(false, false);
    command.abortTransaction(); // the empty step goes: the command level alone
    stage.sketch->setValue("width", 2.0);

    Kr::Document* second = farTransactions->document();
    const void* const closedAt = second; // its address alone, once it is freed
    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(second));
    Kr::Document* fresh = KvTest::openWhereOneClosed(closedAt, [this] { return open(L"Fresh"); });
    ASSERT_NE(fresh, nullptr) << "no document was opened at the closed one's address";
    Kr::Entity* freshSketch = fresh->assets().front()->createEntity(sketchType()).get();
    ASSERT_NE(freshSketch, nullptr);

    command.abortStepAndRestart();
    ASSERT_EQ(manager->activeCommand(), &command);
    EXPECT_EQ(widthIn(stage.sketch), 0.0) << "the preview is taken back";
    EXPECT_EQ(openDepth(stage.transactions), 1) << "the level stands again";
    EXPECT_EQ(openDepth(fresh->transactionMgr()), 0) << "the newcomer is given no transaction of the command's";
    freshSketch->setValue("width", 5.0);
    run(L"CancelCommand");
    EXPECT_EQ(manager->activeCommand(), nullptr);
    EXPECT_EQ(widthIn(freshSketch), 5.0) << "the newcomer's own work stays";
    expectNothingLeftOpen(stage.transactions);
    expectNothingLeftOpen(fresh->transactionMgr());
}

// An entity observer of the abort by which a global command's step restarts may close the second
// document, close the command's own, or start another command, whose levels open inside the step
// and go with it. The restart goes on in what is left, or stops with the command's document, and
// whatever ends, nothing is left open.
TEST_F(GlobalStepsTest, AnObserverOfAGlobalStepsRestartMayCloseADocumentOrStartAnotherCommand)
{
    ProbeCommand* const* nested = defineProbe(L"Nested", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    enum class Observer { ClosesTheSecondDocument, ClosesTheCommandsDocument, StartsAnotherCommand };
    const struct {
        const char* story;
        Observer observer;
    } cases[] = {
        {"closes the second document", Observer::ClosesTheSecondDocument},
        {"closes the command's document", Observer::ClosesTheCommandsDocument},
        {"starts another command", Observer::StartsAnotherCommand},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"Observed" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        const Kv::Lifetime* life = &command;
        Kr::TransactionMgr* transactions = stage.transactions;
        Kr::Document* second = farTransactions->document();
        command.beginStep(false, false);
        stage.sketch->setValue("width", 2.0);
        far->setValue("width", 2.0);

        AbortingObserver observer;
        observer.onAbort = [&, how = c.observer] {
            switch (how) {
            case Observer::ClosesTheSecondDocument: Kr::DocumentMgr::get().closeDocument(second); break;
            case Observer::ClosesTheCommandsDocument: Kr::DocumentMgr::get().closeDocument(document); break;
            case Observer::StartsAnotherCommand: run(L"Nested"); break;
            }
        };
        Kr::Entity* heard = c.observer == Observer::ClosesTheSecondDocument ? far : stage.sketch;
        heard->subscribe(&observer);
        command.abortStepAndRestart();
        if (c.observer == Observer::StartsAnotherCommand)
            heard->unsubscribe(&observer); // the others went with their document
        ASSERT_EQ(observer.onAbort, nullptr) << "the observer was told";

        switch (c.observer) {
        case Observer::ClosesTheSecondDocument:
            ASSERT_EQ(manager->activeCommand(), &command);
            EXPECT_EQ(widthIn(stage.sketch), 0.0);
            EXPECT_EQ(openDepth(transactions), 2) << "the step stands again in the command's document";
            EXPECT_EQ(command.transactionSerial(), transactions->currentTransaction()->serial());
            run(L"CancelCommand");
            expectNothingLeftOpen(transactions);
            break;
        case Observer::ClosesTheCommandsDocument:
            expectEndedWithItsDocument(life);
            expectNothingLeftOpen(farTransactions);
            EXPECT_EQ(widthIn(far), 0.0);
            break;
        case Observer::StartsAnotherCommand:
            // The levels the other command opened inside the step went with the step's abort: the
            // fresh step opens in our level again, in both documents, held by us.
            ASSERT_EQ(manager->activeCommand(), *nested);
            EXPECT_EQ(command.transactionSerial(), transactions->currentTransaction()->serial());
            EXPECT_EQ(openDepth(transactions), 2);
            EXPECT_EQ(openDepth(farTransactions), 2);
            EXPECT_EQ(widthIn(far), 0.0);
            run(L"CommitCommand");
            ASSERT_EQ(manager->activeCommand(), &command);
            run(L"CancelCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(widthIn(far), 0.0);
            expectNothingLeftOpen(transactions);
            expectNothingLeftOpen(farTransactions);
            break;
        }
    }
}

// A mid-command undo or redo of a global command's step replays it document by document, an undo
// the last document first. An entity observer told in the first or the last of them may commit the
// command, cancel it, start another command or close its own document or the other: the step is
// replayed in every document still open all the same, so that they end alike, and a command that completes
// keeps what the redo brought back. The end that an observer in the first asks for replays the step
// in the other before it closes the levels, and an observer there may close the command's document.
TEST_F(GlobalStepsTest, AnObserverOfAGlobalStepsReplayThatEndsOrStartsACommandLeavesEveryDocumentAlike)
{
    ProbeCommand* const* nested = defineProbe(L"Nested", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    enum class Observer {
        CommitsTheCommand,
        CancelsTheCommand,
        StartsAnotherCommand,
        ClosesItsOwnDocument,
        ClosesTheOtherDocument,
        CommitsAsTheOtherClosesTheCommandsDocument
    };
    const struct {
        const char* story;
        Observer observer;
    } observers[] = {
        {"commits the command", Observer::CommitsTheCommand},
        {"cancels the command", Observer::CancelsTheCommand},
        {"starts another command", Observer::StartsAnotherCommand},
        {"closes its own document", Observer::ClosesItsOwnDocument},
        {"closes the other document", Observer::ClosesTheOtherDocument},
        {"commits the command, whose document an observer in the other closes",
         Observer::CommitsAsTheOtherClosesTheCommandsDocument},
    };
    int n = 0;
    for (const bool redo : {false, true}) {
        for (const bool inTheLevel : {true, false}) {
            for (const bool toldFirst : {true, false}) {
                for (const auto& c : observers) {
                    // Told last, the observer finds the step replayed in the other document already.
                    if (!toldFirst && c.observer == Observer::CommitsAsTheOtherClosesTheCommandsDocument)
                        continue;
                    SCOPED_TRACE(c.story);
                    SCOPED_TRACE(toldFirst ? "in the document replayed first" : "in the document replayed last");
                    SCOPED_TRACE(inTheLevel ? "a step inside the level" : "the committed level beside a lone one");
                    SCOPED_TRACE(redo ? "redone" : "undone");
                    const auto [stage, far, farTransactions] = stageAGlobalCase(L"Replayed" + std::to_wstring(n++));
                    ASSERT_NE(stage.command, nullptr);
                    ASSERT_NE(far, nullptr);
                    StepCommand& command = *stage.command;
                    const Kv::Lifetime* life = &command;
                    Kr::TransactionMgr* transactions = stage.transactions;
                    Kr::Document* second = farTransactions->document();
                    commitAStepBeside(command, stage.sketch, far, 3.0, inTheLevel, redo);
                    ASSERT_EQ(widthIn(stage.sketch), redo ? 0.0 : 3.0);
                    ASSERT_EQ(widthIn(far), redo ? 0.0 : 3.0);
                    journal().clear();

                    // A redo goes the command's document first, an undo the second one first.
                    Kr::Entity* heard = redo == toldFirst ? stage.sketch : far;
                    Kr::Entity* other = heard == far ? stage.sketch : far;
                    Kr::Document* const heardIn = heard == far ? second : document;
                    Kr::Document* const closes = c.observer == Observer::ClosesItsOwnDocument ? heardIn
                                               : c.observer == Observer::ClosesTheOtherDocument
                                                   ? (heardIn == document ? second : document)
                                                   : nullptr;
                    const bool closesTheCommandsDocument =
                        closes == document || c.observer == Observer::CommitsAsTheOtherClosesTheCommandsDocument;
                    EveryChangeObserver observer;
                    bool told = false;
                    observer.heard = [&, how = c.observer](Kr::DataChange::ETransact transact) {
                        if (told || !(transact & (Kr::DataChange::eUndo | Kr::DataChange::eRedo)))
                            return;
                        told = true;
                        switch (how) {
                        case Observer::CommitsTheCommand:
                        case Observer::CommitsAsTheOtherClosesTheCommandsDocument: run(L"CommitCommand"); break;
                        case Observer::CancelsTheCommand: run(L"CancelCommand"); break;
                        case Observer::StartsAnotherCommand: run(L"Nested"); break;
                        case Observer::ClosesItsOwnDocument:
                        case Observer::ClosesTheOtherDocument: Kr::DocumentMgr::get().closeDocument(closes); break;
                        }
                    };
                    EveryChangeObserver closer;
                    bool closed = false;
                    closer.heard = [&](Kr::DataChange::ETransact transact) {
                        if (!closed && told && (transact & (Kr::DataChange::eUndo | Kr::DataChange::eRedo)))
                            closed = Kr::DocumentMgr::get().closeDocument(document);
                    };
                    heard->subscribe(&observer);
                    if (c.observer == Observer::CommitsAsTheOtherClosesTheCommandsDocument)
                        other->subscribe(&closer);
                    redo ? command.redoStep() : command.undoStep();
                    // The sketch that went with its document left its observers.
                    if (Kr::DocumentMgr::get().isValid(heardIn))
                        heard->unsubscribe(&observer);
                    if (c.observer == Observer::CommitsAsTheOtherClosesTheCommandsDocument) {
                        EXPECT_TRUE(closed);
                        if (other == far)
                            other->unsubscribe(&closer);
                    }
                    ASSERT_TRUE(told);

                    if (closesTheCommandsDocument) {
                        expectEndedWithItsDocument(life);
                        expectNothingLeftOpen(farTransactions);
                        continue;
                    }
                    const double replayed = redo ? 3.0 : 0.0;
                    if (closes) {
                        EXPECT_EQ(widthIn(stage.sketch), replayed);
                        ASSERT_EQ(manager->activeCommand(), &command);
                        run(L"CancelCommand");
                    } else {
                        EXPECT_EQ(widthIn(stage.sketch), widthIn(far)) << "the step replayed in one document alone";
                        if (c.observer != Observer::CancelsTheCommand) {
                            EXPECT_EQ(widthIn(stage.sketch), replayed);
                            EXPECT_EQ(widthIn(far), replayed);
                        }
                        if (c.observer == Observer::CommitsTheCommand) {
                            EXPECT_THAT(journalOf("Steps."), testing::Contains("end event 0/0"));
                        }
                        if (c.observer == Observer::StartsAnotherCommand) {
                            ASSERT_EQ(manager->activeCommand(), *nested);
                            run(L"CommitCommand");
                            ASSERT_EQ(manager->activeCommand(), &command);
                            run(L"CancelCommand");
                        }
                        EXPECT_EQ(manager->activeCommand(), nullptr);
                        EXPECT_EQ(widthIn(stage.sketch), widthIn(far)) << "the documents ended apart";
                        if (c.observer == Observer::CommitsTheCommand) {
                            EXPECT_EQ(widthIn(stage.sketch), replayed) << "the completed command keeps what stands";
                            EXPECT_EQ(widthIn(far), replayed);
                        }
                        expectNoStepThatChangesNothing(transactions);
                        expectNoStepThatChangesNothing(farTransactions);
                        expectNothingLeftOpen(farTransactions);
                        while (farTransactions->canUndo())
                            farTransactions->undo();
                    }
                    EXPECT_EQ(manager->activeCommand(), nullptr);
                    expectNothingLeftOpen(transactions);
                    clearTheHistory(transactions);
                }
            }
        }
    }
}

// An entity observer of a mid-command redo's replay may complete the command: the level it commits
// holds the step the redo brings back, which stays, whether the step is inside the level or is the
// committed level beside the lone one, in one document or over two and heard in either. One of an
// undo's replay completes it too, keeping the step undone: a level that holds nothing but the step
// going leaves no undo step that changes nothing, also where the observer hears the first of the
// step's changes go, the rest of them still in the design, and where the step's work was made in a
// client's transaction committed inside it. Work that the observer did in a transaction
// of its own, left open above the level, is the level's: where it fails to commit as the level's
// commit takes it in, nothing of the command's stands, and its end says that it aborted. Work of its
// own that it takes back is nobody's: an observer of that taking back that completes the command
// finds the level holding nothing, and the command completes.
TEST_F(GlobalStepsTest, AMidCommandUndoOrRedoWhoseObserverCompletesTheCommandKeepsWhatItReplayed)
{
    enum class ClientsWork { None, FailsToCommit, IsTakenBack, MadeTheStepsWork };
    const struct {
        const char* story;
        ClientsWork work;
    } clientsWork[] = {
        {"", ClientsWork::None},
        {"the observer's own transaction failing to commit", ClientsWork::FailsToCommit},
        {"completed by an observer of the observer's own transaction taken back", ClientsWork::IsTakenBack},
        {"the step's work made in a client's transaction inside it", ClientsWork::MadeTheStepsWork},
    };
    int n = 0;
    for (const bool global : {false, true}) {
        for (const bool inTheSecond : {false, true}) {
            if (inTheSecond && !global)
                continue;
            for (const bool redo : {true, false}) {
                for (const bool inTheLevel : {true, false}) {
                    for (const auto& client : clientsWork) {
                        if (client.work != ClientsWork::None && (redo || !inTheLevel))
                            continue;
                        const bool clientsWorkFails = client.work == ClientsWork::FailsToCommit;
                        SCOPED_TRACE(client.story);
                        SCOPED_TRACE(inTheLevel ? "a step inside the level" : "the committed level beside a lone one");
                        SCOPED_TRACE(redo ? "redone" : "undone");
                        SCOPED_TRACE(inTheSecond ? "heard in the second document" : "heard in the command's document");
                        SCOPED_TRACE(global ? "a global step" : "a step in one document");
                        const auto [stage, far, farTransactions] =
                            stageAGlobalCase(L"CompletedInItsReplay" + std::to_wstring(n++), global);
                        ASSERT_NE(stage.command, nullptr);
                        ASSERT_NE(far, nullptr);
                        StepCommand& command = *stage.command;
                        const std::vector<Kr::Entity*> worked = sketchesWorked(stage.sketch, far, global);
                        // The step gives each sketch its height first and its width after: an undo takes the
                        // width back first, which the observer hears with the height still in the design.
                        const bool clientMadeTheStep = client.work == ClientsWork::MadeTheStepsWork;
                        command.beginStep(false, false);
                        if (clientMadeTheStep)
                            stage.transactions->start(L"Client", "Client");
                        for (Kr::Entity* sketch : worked) {
                            sketch->setValue("height", 4.0);
                            sketch->setValue("width", 3.0);
                        }
                        if (clientMadeTheStep) {
                            ASSERT_TRUE(stage.transactions->commit()) << "the client's transaction, into the step";
                        }
                        commitTheStepBeside(command, inTheLevel);
                        if (redo)
                            command.undoStep();
                        journal().clear();

                        // An observer of the taking back of the observer's own transaction, which still holds
                        // its work as it is taken back, completes the command.
                        EveryChangeObserver takenBack;
                        takenBack.onceAsItHears(Kr::DataChange::eAbort, [&] { run(L"CommitCommand"); });
                        EveryChangeObserver observer;
                        observer.onceAsItHears(redo ? Kr::DataChange::eRedo : Kr::DataChange::eUndo, [&] {
                            if (client.work != ClientsWork::None && !clientMadeTheStep) {
                                stage.transactions->start(L"Client", "Client");
                                stage.sketch->setValue("length", 5.0);
                            }
                            if (client.work == ClientsWork::IsTakenBack) {
                                stage.sketch->subscribe(&takenBack);
                                stage.transactions->abort();
                                stage.sketch->unsubscribe(&takenBack);
                                ASSERT_TRUE(takenBack.told);
                                return;
                            }
                            if (clientsWorkFails)
                                Kr::FaultInjection::failNth(1); // the client's transaction, the first to commit
                            run(L"CommitCommand");
                            if (clientsWorkFails) {
                                EXPECT_EQ(Kr::FaultInjection::injected(),
                                          Kr::FaultInjection::Operation::TransactionCommit);
                            }
                            Kr::FaultInjection::disarm();
                        });
                        Kr::Entity* heard = inTheSecond ? far : stage.sketch;
                        heard->subscribe(&observer);
                        redo ? command.redoStep() : command.undoStep();
                        heard->unsubscribe(&observer);

                        ASSERT_TRUE(observer.told);
                        EXPECT_EQ(manager->activeCommand(), nullptr);
                        const Kv::CommandBase::ETerminationReason ended =
                            clientsWorkFails ? Kv::CommandBase::eAborted : Kv::CommandBase::eCompleted;
                        EXPECT_THAT(journalOf("Steps."),
                                    testing::Contains("end event " + std::to_string(ended) + "/"
                                                      + std::to_string(Kv::CommandBase::eCompleted)));
                        for (Kr::Entity* sketch : worked) {
                            EXPECT_EQ(widthIn(sketch), redo ? 3.0 : 0.0)
                                << "the completed command keeps the step as replayed";
                            EXPECT_EQ(sketch->value("height"), redo ? Kr::EntityValue{4.0} : Kr::EntityValue{});
                        }
                        EXPECT_EQ(stage.sketch->value("length"), Kr::EntityValue{})
                            << "the observer's work that failed";
                        for (Kr::TransactionMgr* transactions : {stage.transactions, farTransactions}) {
                            expectNothingLeftOpen(transactions);
                            expectNoStepThatChangesNothing(transactions);
                            clearTheHistory(transactions);
                        }
                    }
                }
            }
        }
    }
}

// A step that a mid-command undo took back, and that a client then redoes in the level, is the level's
// work once the undo is over: the command completed keeps it, as the history's one undo step, in one
// document or over two.
TEST_F(GlobalStepsTest, AStepThatAClientRedoesInTheLevelOnceAMidCommandUndoIsOverIsKeptAsTheCommandCompletes)
{
    int n = 0;
    for (const bool global : {false, true}) {
        SCOPED_TRACE(global ? "a global step" : "a step in one document");
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"RedoneByAClient" + std::to_wstring(n++), global);
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        const std::vector<Kr::Entity*> worked = sketchesWorked(stage.sketch, far, global);
        command.beginStep(false, false);
        for (Kr::Entity* sketch : worked)
            sketch->setValue("width", 3.0);
        commitTheStepBeside(command, true);
        command.undoStep();
        command.abortTransaction(); // the command level alone is left, the step undone in it
        // The client redoes the step's part in each document.
        for (Kr::TransactionMgr* transactions : {stage.transactions, farTransactions})
            if (global || transactions == stage.transactions) {
                ASSERT_TRUE(transactions->redo());
            }
        for (Kr::Entity* sketch : worked)
            ASSERT_EQ(widthIn(sketch), 3.0) << "the client's redo";

        run(L"CommitCommand");
        EXPECT_THAT(journalOf("Steps."), testing::Contains("end event " + std::to_string(Kv::CommandBase::eCompleted)
                                                           + "/" + std::to_string(Kv::CommandBase::eCompleted)));
        for (Kr::Entity* sketch : worked)
            EXPECT_EQ(widthIn(sketch), 3.0) << "the step redone, kept";
        EXPECT_TRUE(stage.transactions->canUndo()) << "the command's step on the history";
        for (Kr::TransactionMgr* transactions : {stage.transactions, farTransactions}) {
            expectNothingLeftOpen(transactions);
            expectNoStepThatChangesNothing(transactions);
            clearTheHistory(transactions);
        }
    }
}

// An entity observer told as a mid-command undo or redo of a global command's step replays the
// first document may take the command's level over, as it may in one document: begin a step (which
// commits the lone level), commit and restart the command, or take the level back. What it commits
// holds the step replayed in every document, and a cancel after it leaves them alike; a level that
// holds nothing but the step being undone goes as one without changes, leaving no undo step that
// changes nothing.
TEST_F(GlobalStepsTest, AnObserverOfAGlobalStepsReplayThatTakesTheLevelOverLeavesEveryDocumentAlike)
{
    enum class Observer { BeginsAStep, Restarts, TakesTheLevelBack };
    const struct {
        const char* story;
        Observer observer;
    } observers[] = {
        {"begins a step", Observer::BeginsAStep},
        {"commits and restarts the command", Observer::Restarts},
        {"takes the level back", Observer::TakesTheLevelBack},
    };
    int n = 0;
    for (const bool redo : {false, true}) {
        for (const bool inTheLevel : {true, false}) {
            for (const auto& c : observers) {
                SCOPED_TRACE(c.story);
                SCOPED_TRACE(inTheLevel ? "a step inside the level" : "the committed level beside a lone one");
                SCOPED_TRACE(redo ? "redone" : "undone");
                const auto [stage, far, farTransactions] = stageAGlobalCase(L"TakenOver" + std::to_wstring(n++));
                ASSERT_NE(stage.command, nullptr);
                ASSERT_NE(far, nullptr);
                StepCommand& command = *stage.command;
                Kr::TransactionMgr* transactions = stage.transactions;
                commitAStepBeside(command, stage.sketch, far, 3.0, inTheLevel, redo);

                // A redo goes the command's document first, an undo the second one first.
                Kr::Entity* heard = redo ? stage.sketch : far;
                EveryChangeObserver observer;
                bool told = false;
                observer.heard = [&, how = c.observer](Kr::DataChange::ETransact transact) {
                    if (told || !(transact & (Kr::DataChange::eUndo | Kr::DataChange::eRedo)))
                        return;
                    told = true;
                    switch (how) {
                    case Observer::BeginsAStep: command.beginStep(false, false); break;
                    case Observer::Restarts: command.commitCommandAndRestart(); break;
                    case Observer::TakesTheLevelBack: command.abortTransaction(); break;
                    }
                };
                heard->subscribe(&observer);
                redo ? command.redoStep() : command.undoStep();
                heard->unsubscribe(&observer);
                ASSERT_TRUE(told);

                EXPECT_EQ(widthIn(stage.sketch), widthIn(far)) << "the step replayed in one document alone";
                if (c.observer != Observer::TakesTheLevelBack) {
                    EXPECT_EQ(widthIn(stage.sketch), redo ? 3.0 : 0.0);
                }
                ASSERT_EQ(manager->activeCommand(), &command);
                run(L"CancelCommand");
                EXPECT_EQ(manager->activeCommand(), nullptr);
                EXPECT_EQ(widthIn(stage.sketch), widthIn(far)) << "the documents ended apart";
                expectNothingLeftOpen(transactions);
                expectNothingLeftOpen(farTransactions);
                expectNoStepThatChangesNothing(transactions);
                expectNoStepThatChangesNothing(farTransactions);
                clearTheHistory(transactions);
            }
        }
    }
}

// An entity observer told as a mid-command undo or redo replays the step beside, in one document or over
// two and in either of them, finds the levels offering no move and making none: no undo or redo is
// offered, and one it asks takes nothing back and tells nothing, also once it began a step of its own
// there and worked in it, and where the pending step is to be committed before an undo. The replay it
// hears goes on and is told as asked; where the observer's step took the level over, committing it, it
// goes no further, the observer's work kept in its step, and a cancel takes that step back alone.
TEST_F(GlobalStepsTest, AnObserverOfAMidCommandUndoOrRedosReplayIsOfferedNoMoveAndHasNoneMade)
{
    enum class Asks { AnUndoAndARedo, AStepThenAnUndoAndARedo, AnUndoCommittingThePendingStepFirst };
    const struct {
        const char* story;
        Asks asks;
    } asked[] = {
        {"an undo and a redo", Asks::AnUndoAndARedo},
        {"a step of its own with work in it, then an undo and a redo", Asks::AStepThenAnUndoAndARedo},
        {"an undo that commits the pending step first", Asks::AnUndoCommittingThePendingStepFirst},
    };
    int n = 0;
    for (const bool global : {false, true}) {
        for (const bool redo : {false, true}) {
            for (const bool inTheSecond : {false, true}) {
                if (inTheSecond && !global)
                    continue;
                for (const auto& c : asked) {
                    SCOPED_TRACE(c.story);
                    SCOPED_TRACE(inTheSecond ? "heard in the second document" : "heard in the command's document");
                    SCOPED_TRACE(redo ? "redone" : "undone");
                    SCOPED_TRACE(global ? "a global step" : "a step in one document");
                    const auto [stage, far, farTransactions] =
                        stageAGlobalCase(L"AskedInItsReplay" + std::to_wstring(n++), global);
                    ASSERT_NE(stage.command, nullptr);
                    ASSERT_NE(far, nullptr);
                    StepCommand& command = *stage.command;
                    Kr::TransactionMgr* transactions = stage.transactions;
                    const auto widen = [&, sketch = stage.sketch, far = far](double width) {
                        sketch->setValue("width", width);
                        if (global)
                            far->setValue("width", width);
                    };
                    // The first step's work is in the second document alone where the observer hears it
                    // there: as a redo of it is told there, nothing done in the command's document holds
                    // work, and a step undone after it stands to redo within the level.
                    command.beginStep(false, false);
                    if (!inTheSecond)
                        stage.sketch->setValue("width", 2.0);
                    if (global)
                        far->setValue("width", 2.0);
                    command.beginStep(false, false);
                    widen(3.0);
                    command.beginStep(false, false); // two steps committed into the level
                    if (redo) {
                        command.undoStep();
                        command.undoStep();
                    }
                    // The undo replays the second step, the redo the first.
                    const double replayed = inTheSecond ? 0.0 : 2.0;
                    const double farReplayed = 2.0;
                    const bool takesOver = c.asks == Asks::AStepThenAnUndoAndARedo;
                    // The level's own caches, which a move within it would restore.
                    RestoreHearingCacher cacher;
                    transactions->currentTransaction()->parent()->addStepCache(
                        Kr::ITransactionStepCacher::eStepEnd, std::make_shared<Kr::TransactionStepUserCache>(&cacher));

                    EveryChangeObserver observer;
                    bool told = false;
                    observer.heard = [&, sketch = stage.sketch, far = far,
                                      farTransactions = farTransactions](Kr::DataChange::ETransact transact) {
                        if (told || !(transact & (Kr::DataChange::eUndo | Kr::DataChange::eRedo)))
                            return;
                        told = true;
                        if (takesOver) {
                            command.beginStep(false, false);
                            sketch->setValue("width", 9.0);
                        }
                        EXPECT_FALSE(command.canUndoStep()) << "an undo offered";
                        EXPECT_FALSE(command.canRedoStep()) << "a redo offered";
                        EXPECT_EQ(command.getPossibleMidCommandUndoContext(), Kv::CommandBase::eNothingToUndoRedo);
                        EXPECT_EQ(command.getPossibleMidCommandRedoContext(), Kv::CommandBase::eNothingToUndoRedo);
                        expectNoMoveMade(sketch, far, transactions, farTransactions, [&] {
                            if (c.asks == Asks::AnUndoCommittingThePendingStepFirst) {
                                command.midCmdStepCommitBehavior(Kv::CommandBase::eCommitPendingBeforeUndo);
                                command.undoStep();
                            } else {
                                command.undoStep();
                                command.redoStep();
                            }
                        });
                        EXPECT_EQ(cacher.restores, 0) << "the level's caches restored";
                    };
                    Kr::Entity* heard = inTheSecond ? far : stage.sketch;
                    heard->subscribe(&observer);
                    redo ? command.redoStep() : command.undoStep();
                    heard->unsubscribe(&observer);
                    ASSERT_TRUE(told);

                    const std::vector<std::string> moved{redo ? "onStepRedo" : "onStepUndo", "onStepBegin"};
                    EXPECT_EQ(journalOf("Steps."), takesOver ? std::vector<std::string>{} : moved);
                    EXPECT_EQ(widthIn(stage.sketch), takesOver ? 9.0 : replayed);
                    if (global) {
                        EXPECT_EQ(widthIn(far), farReplayed) << "in the second document";
                    }
                    ASSERT_EQ(manager->activeCommand(), &command);
                    run(L"CancelCommand");
                    EXPECT_EQ(manager->activeCommand(), nullptr);
                    // The level that the observer's step committed holds the step as replayed, and stays.
                    EXPECT_EQ(widthIn(stage.sketch), takesOver ? replayed : 0.0) << "as the command was cancelled";
                    if (global) {
                        EXPECT_EQ(widthIn(far), takesOver ? farReplayed : 0.0) << "as the command was cancelled there";
                    }
                    expectNothingLeftOpen(transactions);
                    expectNothingLeftOpen(farTransactions);
                    clearTheHistory(transactions);
                }
            }
        }
    }
}

// A client's own undo or redo in a document that the command's step spans replays nothing more there
// until it is over: an entity observer told so is offered no undo or redo of the step beside and has
// none made, in one document or over several, nor has the pending step committed first for one:
// nothing is taken back and nothing is told. A client's abort of a transaction it left open above the
// step is no replay: the move takes that transaction back with the pending step, and its manager
// replays the step beside, which is offered and made as ever, the redo context offering the redo; the
// work that the abort takes back is no pending work, which an undo would commit first as a step.
TEST_F(GlobalStepsTest, AnObserverOfAClientsOwnUndoOrRedoIsOfferedNoMoveBesideAndHasNoneMade)
{
    enum class Client { Undoes, Redoes, Aborts };
    enum class Asks { AnUndo, ARedo, AnUndoCommittingThePendingStepFirst };
    const struct {
        const char* story;
        Client client;
        Kr::DataChange::ETransact heard;
    } clients[] = {
        {"a client's undo of a step in its transaction above the command's", Client::Undoes, Kr::DataChange::eUndo},
        {"a client's redo of a step in its transaction above the command's", Client::Redoes, Kr::DataChange::eRedo},
        {"a client's abort of its transaction above the command's", Client::Aborts, Kr::DataChange::eAbort},
    };
    const struct {
        const char* story;
        Asks asks;
    } asked[] = {
        {"an undo", Asks::AnUndo},
        {"a redo", Asks::ARedo},
        {"an undo that commits the pending step first", Asks::AnUndoCommittingThePendingStepFirst},
    };
    int n = 0;
    for (const bool global : {false, true}) {
        for (const bool inTheSecond : {false, true}) {
            if (inTheSecond && !global)
                continue;
            for (const auto& client : clients) {
                for (const auto& c : asked) {
                    SCOPED_TRACE(c.story);
                    SCOPED_TRACE(client.story);
                    SCOPED_TRACE(inTheSecond ? "in the second document" : "in the command's document");
                    SCOPED_TRACE(global ? "a global step" : "a step in one document");
                    const auto [stage, far, farTransactions] =
                        stageAGlobalCase(L"AClientsReplay" + std::to_wstring(n++), global);
                    ASSERT_NE(stage.command, nullptr);
                    ASSERT_NE(far, nullptr);
                    StepCommand& command = *stage.command;
                    const bool redo = c.asks == Asks::ARedo;
                    commitAStepBeside(command, stage.sketch, global ? far : nullptr, 2.0, true, redo);
                    // The client's transaction, open above the pending step, holds a step of its own.
                    Kr::TransactionMgr* clients = inTheSecond ? farTransactions : stage.transactions;
                    Kr::Entity* worked = inTheSecond ? far : stage.sketch;
                    clients->start(L"Client", "Client");
                    clients->start(L"Client's step", "Client's step");
                    worked->setValue("width", 5.0);
                    ASSERT_TRUE(clients->commit());
                    if (client.client == Client::Redoes) {
                        ASSERT_TRUE(clients->undo());
                    }
                    const bool moves = client.client == Client::Aborts;
                    // Where the move is made, the step beside is undone, or redone.
                    const double moved = redo ? 2.0 : 0.0;

                    EveryChangeObserver observer;
                    bool told = false;
                    observer.heard = [&, sketch = stage.sketch, far = far, transactions = stage.transactions,
                                      farTransactions = farTransactions](Kr::DataChange::ETransact transact) {
                        if (told || !(transact & client.heard))
                            return;
                        told = true;
                        // The client's transaction holds work, which hides a redo from the redo context, but
                        // for one whose abort takes that work back.
                        EXPECT_EQ(redo ? command.canRedoStep() : command.canUndoStep(), moves) << "a move offered";
                        EXPECT_EQ(command.getPossibleMidCommandUndoContext(),
                                  moves && !redo ? Kv::CommandBase::eUndoCommittedStep
                                                 : Kv::CommandBase::eNothingToUndoRedo);
                        EXPECT_EQ(command.getPossibleMidCommandRedoContext(),
                                  moves && redo ? Kv::CommandBase::eRedoStep : Kv::CommandBase::eNothingToUndoRedo);
                        const auto ask = [&] {
                            if (c.asks == Asks::AnUndoCommittingThePendingStepFirst)
                                command.midCmdStepCommitBehavior(Kv::CommandBase::eCommitPendingBeforeUndo);
                            redo ? command.redoStep() : command.undoStep();
                        };
                        if (!moves) {
                            expectNoMoveMade(sketch, far, transactions, farTransactions, ask);
                            return;
                        }
                        journal().clear();
                        ask();
                        const std::vector<std::string> lines = journalOf("Steps.");
                        EXPECT_EQ(startingWith(lines, redo ? "onStepRedo" : "onStepUndo"), 1) << "the move told";
                        EXPECT_EQ(widthIn(sketch), moved) << "the move made";
                        EXPECT_EQ(widthIn(far), global ? moved : 0.0) << "the move made, in the second document";
                    };
                    worked->subscribe(&observer);
                    switch (client.client) {
                    case Client::Undoes: clients->undo(); break;
                    case Client::Redoes: clients->redo(); break;
                    case Client::Aborts: clients->abort(); break;
                    }
                    worked->unsubscribe(&observer);
                    ASSERT_TRUE(told);

                    ASSERT_EQ(manager->activeCommand(), &command);
                    if (moves) {
                        EXPECT_EQ(widthIn(stage.sketch), moved) << "as the client's abort is over";
                        EXPECT_EQ(widthIn(far), global ? moved : 0.0) << "as the client's abort is over, there";
                    } else {
                        EXPECT_EQ(widthIn(worked), client.client == Client::Redoes ? 5.0
                                                   : redo                          ? 0.0
                                                                                   : 2.0)
                            << "the client's own move alone";
                        command.midCmdStepCommitBehavior(0);
                        // The step beside moves once the client's is over.
                        redo ? command.redoStep() : command.undoStep();
                        EXPECT_EQ(widthIn(stage.sketch), moved) << "moved afterwards";
                        EXPECT_EQ(widthIn(far), global ? moved : 0.0) << "moved afterwards, in the second document";
                    }
                    cancelTheOuter(stage, far, farTransactions);
                }
            }
        }
    }
}

// A listener of the pending step's end that ran requests there, in a step of their own, and inside that
// step undoes or redoes a step of a client's own: an entity observer of that replay, whose manager
// replays nothing more until it is over, has no undo or redo of the step beside made, in one document
// or over two, and the requests' own step is not taken back for it: their work stays, committed with
// the step.
TEST_F(GlobalStepsTest, AnObserverOfAClientsReplayInsideTheRequestsOwnStepHasNoMoveMadeAndTheirWorkKept)
{
    int n = 0;
    for (const bool global : {false, true}) {
        for (const bool clientRedoes : {false, true}) {
            for (const bool redo : {false, true}) {
                SCOPED_TRACE(redo ? "a redo asked" : "an undo asked");
                SCOPED_TRACE(clientRedoes ? "the client redoes its step" : "the client undoes its step");
                SCOPED_TRACE(global ? "a global step" : "a step in one document");
                const auto [stage, far, farTransactions] =
                    stageAGlobalCase(L"ClientInTheRequests" + std::to_wstring(n++), global);
                ASSERT_NE(stage.command, nullptr);
                ASSERT_NE(far, nullptr);
                StepCommand& command = *stage.command;
                Kr::TransactionMgr* transactions = stage.transactions;
                commitAStepBeside(command, stage.sketch, global ? far : nullptr, 2.0, true, redo);
                const double beside = redo ? 0.0 : 2.0;

                EveryChangeObserver observer;
                observer.onceAsItHears(Kr::DataChange::eUndo | Kr::DataChange::eRedo,
                                       [&, sketch = stage.sketch, far = far, farTransactions = farTransactions] {
                                           expectNoMoveMade(sketch, far, transactions, farTransactions,
                                                            [&] { redo ? command.redoStep() : command.undoStep(); });
                                       });
                command.whileItsStepEnds = [&, sketch = stage.sketch] {
                    runWidthRequest(command, sketch, 6.0, Kv::eNewInnerStep);
                    transactions->start(L"Client's step", "Client's step");
                    sketch->setValue("height", 1.0);
                    ASSERT_TRUE(transactions->commit());
                    if (clientRedoes) {
                        ASSERT_TRUE(transactions->undo());
                    }
                    sketch->subscribe(&observer);
                    clientRedoes ? transactions->redo() : transactions->undo();
                    sketch->unsubscribe(&observer);
                };
                command.beginStep(false, false);
                ASSERT_TRUE(observer.told);

                EXPECT_EQ(widthIn(stage.sketch), 6.0) << "the requests' work, committed with the step";
                EXPECT_EQ(widthIn(far), global ? beside : 0.0) << "in the second document";
                cancelTheOuter(stage, far, farTransactions);
            }
        }
    }
}

// An entity observer that throws out of a mid-command undo's or redo's replay, in one document or over
// two and in either of them, stops neither the replay nor the move: the step beside is replayed, the move
// told and a fresh step opened, and the throw reaches the caller after. The step that the command
// commits next is one of its own, which the next undo takes back alone, and a cancel leaves nothing.
// One that closes the command's document before it throws ends the command with it, and its throw
// reaches the caller all the same. So too a command's own hook told of the move that throws, alone or
// after the observer threw, where the observer's throw is the one that goes on, and also where the
// fresh step's begin throws after it, where the first throw goes on.
TEST_F(GlobalStepsTest, AnObserverThatThrowsOutOfAMidCommandUndoOrRedosReplayLeavesTheMoveMade)
{
    struct HooksThrow : std::logic_error {
        HooksThrow()
            : std::logic_error("thrown out of the command's hook")
        {
        }
    };
    const struct {
        const char* story;
        bool observerThrows;
        bool hookThrows;
        bool beginThrows;
    } throwers[] = {
        {"the observer throws", true, false, false},
        {"the command's hook throws", false, true, false},
        {"both throw", true, true, false},
        {"the command's hook throws, then the fresh step's begin", false, true, true},
    };
    int n = 0;
    for (const auto& thrower : throwers) {
        for (const bool global : {false, true}) {
            for (const bool redo : {false, true}) {
                for (const bool inTheSecond : {false, true}) {
                    if (inTheSecond && !global)
                        continue;
                    for (const bool closes : {false, true}) {
                        // A document closed with the command leaves no hook to tell.
                        if (closes && !thrower.observerThrows)
                            continue;
                        SCOPED_TRACE(thrower.story);
                        SCOPED_TRACE(closes ? "closing the command's document first" : "leaving the documents open");
                        SCOPED_TRACE(inTheSecond ? "thrown in the second document"
                                                 : "thrown in the command's document");
                        SCOPED_TRACE(redo ? "redone" : "undone");
                        SCOPED_TRACE(global ? "a global step" : "a step in one document");
                        const auto [stage, far, farTransactions] =
                            stageAGlobalCase(L"ThrownInItsReplay" + std::to_wstring(n++), global);
                        ASSERT_NE(stage.command, nullptr);
                        ASSERT_NE(far, nullptr);
                        StepCommand& command = *stage.command;
                        const Kv::Lifetime* life = &command;
                        Kr::Entity* const farWorked = global ? far : nullptr;
                        commitAStepBeside(command, stage.sketch, farWorked, 2.0, true, false);
                        commitAStepBeside(command, stage.sketch, farWorked, 3.0, true, redo);
                        // The undo replays the second step, the redo brings it back.
                        const double moved = redo ? 3.0 : 2.0;
                        const double farMoved = global ? moved : 0.0;

                        EveryChangeObserver observer;
                        observer.onceAsItHears(Kr::DataChange::eUndo | Kr::DataChange::eRedo,
                                               [closes, closed = document, throws = thrower.observerThrows] {
                                                   if (closes) {
                                                       EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(closed));
                                                   }
                                                   if (throws)
                                                       throw std::runtime_error("thrown out of the replay");
                                               });
                        if (thrower.hookThrows)
                            command.whileItsStepMoves = [] { throw HooksThrow(); };
                        if (thrower.beginThrows)
                            command.whileItsStepBegins = [] { throw std::runtime_error("thrown out of the begin"); };
                        Kr::Entity* heard = inTheSecond ? far : stage.sketch;
                        heard->subscribe(&observer);
                        journal().clear();
                        if (thrower.observerThrows) {
                            EXPECT_THROW(redo ? command.redoStep() : command.undoStep(), std::runtime_error);
                        } else {
                            EXPECT_THROW(redo ? command.redoStep() : command.undoStep(), HooksThrow);
                        }
                        ASSERT_TRUE(observer.told);
                        if (closes) {
                            // The sketch that went with its document left its observers.
                            if (inTheSecond)
                                heard->unsubscribe(&observer);
                            expectEndedWithItsDocument(life);
                            expectNothingLeftOpen(farTransactions);
                            continue;
                        }
                        heard->unsubscribe(&observer);

                        const std::vector<std::string> lines = journalOf("Steps.");
                        EXPECT_EQ(startingWith(lines, redo ? "onStepRedo" : "onStepUndo"), 1) << "the move told";
                        EXPECT_EQ(lines.empty() ? std::string() : lines.back(), "onStepBegin") << "a fresh step opened";
                        EXPECT_EQ(widthIn(stage.sketch), moved) << "the step replayed";
                        EXPECT_EQ(widthIn(far), farMoved) << "the step replayed, in the second document";
                        ASSERT_EQ(manager->activeCommand(), &command);

                        stage.sketch->setValue("width", 7.0);
                        if (global)
                            far->setValue("width", 7.0);
                        command.beginStep(false, false);
                        command.undoStep();
                        EXPECT_EQ(widthIn(stage.sketch), moved) << "the undo takes back the step committed last alone";
                        EXPECT_EQ(widthIn(far), farMoved) << "the undo takes back the step committed last alone, there";
                        cancelTheOuter(stage, far, farTransactions);
                    }
                }
            }
        }
    }
}

// A command's own hook of a step's end that throws, as the step ends by its abort, by the commit that
// a beginStep makes, by its drop (a client committed the step's transaction itself) before a beginStep
// or a restart, by a commit-and-restart or by the taking back of a mid-command undo, in one document or
// over two: the step's end is told once, the fresh step opens, and the throw reaches the caller after.
// The step that the command commits next is one of its own, which the next undo takes back alone.
namespace {

struct EndThrows : std::logic_error {
    EndThrows()
        : std::logic_error("thrown out of the step's end")
    {
    }
};

} // namespace

TEST_F(GlobalStepsTest, AHookOfAStepsEndThatThrowsLeavesTheStepEndedOnceAndAFreshOneOpen)
{
    enum class Road { Abort, BeginStep, DropThenBeginStep, DropThenRestart, CommitAndRestart, Undo };
    const struct {
        const char* story;
        Road road;
        /// The width the road leaves, and the one that the undo of the step committed next leaves: in
        /// the command's document, and in the second one where the step is global.
        double ended;
        double undone;
        double farEnded;
        double farUndone;
    } roads[] = {
        {"aborted", Road::Abort, 2.0, 2.0, 2.0, 2.0},
        {"committed by a beginStep", Road::BeginStep, 3.0, 3.0, 3.0, 3.0},
        {"dropped by a beginStep", Road::DropThenBeginStep, 3.0, 3.0, 3.0, 3.0},
        // The restart takes back the step's part that stood open in the second document.
        {"dropped by a restart", Road::DropThenRestart, 3.0, 3.0, 2.0, 2.0},
        {"committed by a commit-and-restart", Road::CommitAndRestart, 3.0, 3.0, 3.0, 3.0},
        {"taken back by a mid-command undo", Road::Undo, 0.0, 0.0, 0.0, 0.0},
    };
    int n = 0;
    for (const auto& road : roads) {
        for (const bool global : {false, true}) {
            SCOPED_TRACE(road.story);
            SCOPED_TRACE(global ? "a global step" : "a step in one document");
            const GlobalStage staged = stageAGlobalCase(L"EndThrows" + std::to_wstring(n++), global);
            const auto& [stage, far, farTransactions] = staged;
            ASSERT_NE(stage.command, nullptr);
            ASSERT_NE(far, nullptr);
            StepCommand& command = *stage.command;
            Kr::Entity* const farWorked = global ? far : nullptr;
            const auto widen = [&](double width) {
                for (Kr::Entity* sketch : sketchesWorked(stage.sketch, far, global))
                    sketch->setValue("width", width);
            };
            commitAStepBeside(command, stage.sketch, farWorked, 2.0, true, false);
            command.beginStep(false, false);
            widen(3.0);
            if (road.road == Road::DropThenBeginStep || road.road == Road::DropThenRestart) {
                ASSERT_TRUE(stage.transactions->commit()) << "the client commits the step";
            }
            journal().clear();
            command.whileItsStepEndIsTold = [] { throw EndThrows(); };
            switch (road.road) {
            case Road::Abort: EXPECT_THROW(command.abortStep(), EndThrows); break;
            case Road::BeginStep:
            case Road::DropThenBeginStep: EXPECT_THROW(command.beginStep(false, false), EndThrows); break;
            case Road::DropThenRestart: EXPECT_THROW(command.abortStepAndRestart(), EndThrows); break;
            case Road::CommitAndRestart: EXPECT_THROW(command.commitCommandAndRestart(), EndThrows); break;
            case Road::Undo: EXPECT_THROW(command.undoStep(), EndThrows); break;
            }
            ASSERT_FALSE(command.whileItsStepEndIsTold) << "the step's end was told";
            const std::vector<std::string> lines = journalOf("Steps.");
            EXPECT_EQ(startingWith(lines, "onStepEnd"), 1) << "the step's end is told once";
            EXPECT_EQ(lines.empty() ? std::string() : lines.back(), "onStepBegin") << "a fresh step opened";
            ASSERT_EQ(manager->activeCommand(), &command);
            EXPECT_EQ(openDepth(stage.transactions), 2) << "the command level and the fresh step";
            EXPECT_EQ(widthIn(stage.sketch), road.ended);
            EXPECT_EQ(widthIn(far), global ? road.farEnded : 0.0) << "in the second document";

            widen(7.0);
            journal().clear();
            command.beginStep(false, false);
            EXPECT_THAT(journalOf("Steps."), ElementsAre("onPreStepEnd", "onStepEnd 0", "onStepBegin"))
                << "the fresh step alone commits";
            command.undoStep();
            EXPECT_EQ(widthIn(stage.sketch), road.undone) << "the undo takes back the step committed last alone";
            EXPECT_EQ(widthIn(far), global ? road.farUndone : 0.0) << "in the second document";
            run(L"CancelCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            for (Kr::TransactionMgr* transactions : {stage.transactions, farTransactions}) {
                expectNothingLeftOpen(transactions);
                clearTheHistory(transactions);
            }
        }
    }
}

// So too as the command's levels are aborted together: the step's end is told once and the command
// level is taken back after it, in one document or over two, and the throw reaches the caller after.
TEST_F(GlobalStepsTest, AHookOfAStepsEndThatThrowsAsTheCommandsLevelsAreAbortedLeavesNeitherOpen)
{
    int n = 0;
    for (const bool global : {false, true}) {
        SCOPED_TRACE(global ? "a global step" : "a step in one document");
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"LevelsEndThrows" + std::to_wstring(n++), global);
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        Kr::Entity* const farWorked = global ? far : nullptr;
        commitAStepBeside(command, stage.sketch, farWorked, 2.0, true, false);
        command.beginStep(false, false);
        for (Kr::Entity* sketch : sketchesWorked(stage.sketch, far, global))
            sketch->setValue("width", 3.0);
        journal().clear();
        command.whileItsStepEndIsTold = [] { throw EndThrows(); };

        EXPECT_THROW(command.abortCommandTransaction(), EndThrows);
        EXPECT_THAT(journalOf("Steps."),
                    ElementsAre("onPreStepAbort lclzAbortCommandAndRestart", "onStepEnd 4", "onPreCommandEnd abort"));
        EXPECT_EQ(widthIn(stage.sketch), 0.0) << "the command level taken back";
        EXPECT_EQ(widthIn(far), 0.0) << "in the second document";
        EXPECT_EQ(openDepth(stage.transactions), 0);
        EXPECT_EQ(openDepth(farTransactions), 0);
        cancelTheOuter(stage, far, farTransactions);
    }
}

// A hook of the fresh step's begin that throws after a step's abort does so once the step opened: the
// fresh step is announced as an abort's all the same, and the throw reaches the caller after.
TEST_F(CommandStepsTest, AFreshStepsBeginThatThrowsAfterAStepsAbortIsAnnouncedAllTheSame)
{
    const Stage stage = stageACase(Opens::AStep);
    ASSERT_NE(stage.command, nullptr);
    StepCommand& command = *stage.command;
    stage.sketch->setValue("width", 3.0);
    const FreshStepsNoted noted;
    journal().clear();
    command.whileItsStepBegins = [] { throw std::runtime_error("thrown out of the begin"); };

    EXPECT_THROW(command.abortStep(), std::runtime_error);
    EXPECT_THAT(journalOf("Steps."),
                ElementsAre("onPreStepAbort lclzAbortStep", "onStepEnd 4", "onStepBegin", "postBeginTxnOnAbortStep"));
    EXPECT_EQ(openDepth(stage.transactions), 2) << "the command level and the fresh step";
    EXPECT_EQ(widthIn(stage.sketch), 0.0);
    run(L"CancelCommand");
    EXPECT_EQ(manager->activeCommand(), nullptr);
    expectNothingLeftOpen(stage.transactions);
}

// What an entity observer of a global step's drop asks after the commit-and-restart it asked there is
// done once the drop is over, in the order asked, each of it: a hook of a step's end that throws as the
// first is done leaves the ones after it done all the same, and the throw goes on after.
TEST_F(GlobalStepsTest, WhatIsAskedAfterARestartIsDoneWholeWhereTheFirstThrows)
{
    const GlobalStage staged = stageAnOuterStep(L"AskedAfterTheRestartThrows");
    StepCommand* const asked = staged.stage.command;
    ASSERT_NE(asked, nullptr);
    ASSERT_NE(staged.farSketch, nullptr);
    StepCommand& command = *asked;
    ASSERT_TRUE(staged.stage.transactions->commit()) << "the client's commit of the step's part here";
    AbortingObserver observer;
    observer.onAbort = [&command] {
        command.commitCommandAndRestart();
        command.beginStep(false, false);
        command.abortStep();
    };
    // The restart's step: the end of the step begun after it throws.
    command.whileItsStepBegins = [&command] { command.whileItsStepEndIsTold = [] { throw EndThrows(); }; };
    const FreshStepsNoted freshSteps;
    staged.farSketch->subscribe(&observer);
    journal().clear();
    EXPECT_THROW(command.abortTransaction(), EndThrows);
    staged.farSketch->unsubscribe(&observer);
    runTasks();
    EXPECT_EQ(observer.onAbort, nullptr) << "the observer was told";
    EXPECT_FALSE(command.whileItsStepEndIsTold) << "the step begun after the restart was told its end";
    EXPECT_THAT(journalOf("Steps."), ElementsAre("onStepEnd 4", "onPreCommandEnd commit", "onStepBegin", "onPreStepEnd",
                                                 "onStepEnd 1", "onStepBegin", "onPreStepAbort lclzAbortStep",
                                                 "onStepEnd 4", "onStepBegin", "postBeginTxnOnAbortStep"));
    ASSERT_EQ(manager->activeCommand(), &command);
    expectOpenInBoth(staged, 2);
    run(L"CancelCommand");
    expectTheOuterEnded(staged.stage, staged.farSketch, staged.farTransactions, "end event 1/1", 2.0, 0.0,
                        "the cancel takes back what came after the restart");
}

// A global step undone mid-command is redone in every document or in none: where an entity observer
// of its undo changed the design in one of them as the step was taken back there, that document's
// manager would replay it no more, and the redo does nothing in either, the pending work kept. So too
// where a listener of the end of the pending step that the redo takes back changes the design there:
// the pending work is gone, and nothing is replayed or announced redone.
TEST_F(GlobalStepsTest, AMidCommandRedoOfAGlobalStepThatOneDocumentWouldNotReplayReplaysItNowhere)
{
    const std::vector<std::string> nothing;
    const std::vector<std::string> takenBackForNothing{"onPreStepAbort lclzRedoGlobalTxn", "onStepEnd 4",
                                                       "onStepBegin"};
    const struct {
        const char* story;
        bool heardFar;
        bool inTheLevel;
        bool asThePendingStepsEndIsTold;
        const std::vector<std::string>* told;
        double width;
    } cases[] = {
        {"a step inside the level, changed in the second document", true, true, false, &nothing, 5.0},
        {"the committed level beside a lone one, changed in the second document", true, false, false, &nothing, 5.0},
        {"a step inside the level, changed in the command's document", false, true, false, &nothing, 5.0},
        {"a step inside the level, changed in the second document as the pending step's end is told", true, true, true,
         &takenBackForNothing, 0.0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const GlobalStage staged = stageAGlobalCase(L"NotReplayed" + std::to_wstring(n++));
        const auto& [stage, far, farTransactions] = staged;
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        commitAStepBeside(command, stage.sketch, far, 3.0, c.inTheLevel, false);
        Kr::Entity* heard = c.heardFar ? far : stage.sketch;
        EveryChangeObserver observer;
        observer.heard = [heard](Kr::DataChange::ETransact transact) {
            if ((transact & Kr::DataChange::eUndo) && heard->value("height") == Kr::EntityValue{})
                heard->setValue("height", 1.0);
        };
        if (!c.asThePendingStepsEndIsTold)
            heard->subscribe(&observer);
        command.undoStep();
        heard->unsubscribe(&observer);
        stage.sketch->setValue("width", 5.0);
        far->setValue("width", 5.0);
        const int depth = openDepth(stage.transactions);
        EXPECT_EQ(command.canRedoStep(), c.asThePendingStepsEndIsTold);
        journal().clear();

        if (c.asThePendingStepsEndIsTold)
            command.whileItsStepEndIsTold = [heard] { heard->setValue("height", 1.0); };
        command.redoStep();
        ASSERT_EQ(heard->value("height"), Kr::EntityValue{1.0}) << "the design changed";
        EXPECT_EQ(journalOf("Steps."), *c.told) << "no redo is announced";
        EXPECT_EQ(widthIn(stage.sketch), c.width) << "the pending work in the command's document";
        EXPECT_EQ(widthIn(far), c.width) << "the pending work in the second document";
        expectOpenInBoth(staged, depth);
        run(L"CancelCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(stage.sketch), widthIn(far)) << "the documents ended apart";
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
        // Nothing undone is left to make the next case's redo stale.
        stage.transactions->trimRedo();
    }
}

// A mid-command redo asked by a listener of the pending step's end once it ran requests there, in a step
// of their own, whose going back an entity observer answers by taking the pending step's part in the
// second document back and changing the design in the level there: the step to redo, which that
// document's manager would replay no more, is replayed nowhere, and with nothing beside to redo, the
// redo takes nothing more back and announces nothing, the pending work kept for the commit under way.
TEST_F(GlobalStepsTest, AMidCommandRedoWhoseStepAnObserverOfTheRequestsOwnStepGoingBackStalesDoesNothingMore)
{
    const GlobalStage staged = stageAnOuterStep(L"StaledAsTheOwnStepGoes");
    const auto& [stage, far, farTransactions] = staged;
    ASSERT_NE(stage.command, nullptr);
    ASSERT_NE(far, nullptr);
    StepCommand& command = *stage.command;
    command.beginStep(false, false);
    command.undoStep(); // the step to redo
    stage.sketch->setValue("width", 5.0);
    ASSERT_TRUE(command.canRedoStep());
    EveryChangeObserver observer;
    bool heard = false;
    observer.heard = [&heard, far = far, farTransactions = farTransactions](Kr::DataChange::ETransact transact) {
        if (!(transact & Kr::DataChange::eAbort) || std::exchange(heard, true))
            return;
        ASSERT_EQ(openDepth(farTransactions), 2) << "the command level and the pending step's part";
        EXPECT_TRUE(farTransactions->abort());
        far->setValue("width", 9.0);
        EXPECT_TRUE(farTransactions->currentTransaction()->refusesRedo()) << "the level's redo refused there";
    };
    std::vector<std::string> toldAsItWasAsked;
    command.whileItsStepEnds = [&] {
        runWidthRequest(command, stage.sketch, 6.0, Kv::eNewInnerStep);
        stage.sketch->subscribe(&observer);
        journal().clear();
        command.redoStep();
        toldAsItWasAsked = journalOf("Steps.");
    };

    command.beginStep(false, false);
    stage.sketch->unsubscribe(&observer);

    EXPECT_TRUE(heard) << "the observer heard the requests' step go";
    EXPECT_EQ(toldAsItWasAsked, std::vector<std::string>{}) << "no redo is announced";
    EXPECT_EQ(journalOf("Steps."), (std::vector<std::string>{"onStepEnd 0", "onStepBegin"}));
    EXPECT_EQ(widthIn(stage.sketch), 5.0) << "the pending work, committed";
    EXPECT_EQ(widthIn(far), 9.0) << "the change in the second document";
    run(L"CancelCommand");
    EXPECT_EQ(manager->activeCommand(), nullptr);
    expectNothingLeftOpen(stage.transactions);
    expectNothingLeftOpen(farTransactions);
}

// A mid-command undo of a global command's step whose pending step a listener of that step's end answers
// by changing the design in the level, in either document, or by leaving a transaction of its own open
// above the level in one, replays the step in neither and announces no undo: the documents stay alike,
// and the document's undo and redo of the command give each back as it was and as the command left it.
// One that closes the second document leaves the step to be undone in the command's, as ever. A change
// that a listener of the step's end records in the second document's level as the step commits turns
// its undo off in both: none is offered, and one asked does nothing. One that undoes the step's part in
// either document has the undo take the rest back and announce it, so that the step is undone alike in
// both; one that undoes the whole step leaves nothing to replay, and no undo is announced. While the
// transaction left open covers the step's part in the second document, no undo is offered, and one asked
// again replays nothing; so too where nothing of the command's is left to undo in its own document, once
// the listener undid the step there alone, or the whole step: a fresh step is left as it is, untold, and
// one with work of its own in either document is taken back, the undo told.
TEST_F(GlobalStepsTest, AMidCommandUndoOfAGlobalStepWhosePendingStepsEndAListenerAnswersReplaysItNowhere)
{
    enum class Listener {
        ChangesTheSecond,
        ChangesTheFirst,
        LeavesATransactionOpenInTheSecond,
        ClosesTheSecond,
        ChangesTheSecondAsTheStepCommits,
        ClosedTheSecondBeforeTheUndo,
        UndoesThePartInTheSecond,
        UndoesThePartInTheFirst,
        UndoesTheWholeStep,
        UndoesThePartInTheFirstThenChangesTheSecondDroppingItsRedo,
        UndoesThePartInTheFirstThenChangesIt
    };
    const std::vector<std::string> nothing;
    const std::vector<std::string> takenBackForNothing{"onPreStepAbort lclzUndoGlobalTxn", "onStepEnd 4",
                                                       "onStepBegin"};
    const std::vector<std::string> undone{"onPreStepAbort lclzUndoGlobalTxn", "onStepEnd 4", "onStepUndo",
                                          "onStepBegin"};
    const struct {
        const char* story;
        bool alone;
        Listener listener;
        double mainWidth;
        /// In the second document; unread where it closed.
        double farWidth;
        int farDepth;
        const std::vector<std::string>* told;
        /// An undo asked again once the first, the fresh step given this width in the second document
        /// where it is not 0.
        std::optional<double> askedAgain = std::nullopt;
    } cases[] = {
        {"changed in the second document", false, Listener::ChangesTheSecond, 2.0, 8.0, 2, &takenBackForNothing},
        {"changed in the command's document", false, Listener::ChangesTheFirst, 8.0, 2.0, 2, &takenBackForNothing},
        {"a transaction of its own left open in the second document", false,
         Listener::LeavesATransactionOpenInTheSecond, 2.0, 2.0, 3, &takenBackForNothing, 0.0},
        {"the second document closed", false, Listener::ClosesTheSecond, 0.0, 0.0, 0, &undone},
        {"changed in the second document as the step to undo commits", false,
         Listener::ChangesTheSecondAsTheStepCommits, 5.0, 5.0, 2, &nothing},
        {"the second document closed before the undo", false, Listener::ClosedTheSecondBeforeTheUndo, 0.0, 0.0, 0,
         &undone},
        {"the step's part in the second document undone", false, Listener::UndoesThePartInTheSecond, 0.0, 0.0, 2,
         &undone},
        {"the step's part in the command's document undone", false, Listener::UndoesThePartInTheFirst, 0.0, 0.0, 2,
         &undone},
        // The step it took back is the one asked for, as in a single document.
        {"the whole step undone", false, Listener::UndoesTheWholeStep, 0.0, 0.0, 2, &takenBackForNothing},
        {"the whole step undone, then the undo asked again", false, Listener::UndoesTheWholeStep, 0.0, 0.0, 2,
         &takenBackForNothing, 0.0},
        // A change it recorded over the step's part in the second document, where it dropped the step
        // undone before so that the level holds as many entries as were read, stands on that part: the
        // part is not taken back from beneath it.
        {"the step's part in the command's document undone, then a change in the second that drops its redo", false,
         Listener::UndoesThePartInTheFirstThenChangesTheSecondDroppingItsRedo, 0.0, 8.0, 2, &takenBackForNothing},
        // A change it recorded over the part it undid in the command's document stands there: the step is
        // replayed nowhere, and nothing of the command's is left to undo there.
        {"the step's part in the command's document undone, then a change there, then the undo asked again", false,
         Listener::UndoesThePartInTheFirstThenChangesIt, 8.0, 2.0, 2, &takenBackForNothing, 0.0},
        {"the step's part in the command's document undone, then a change there, then work in the second and the "
         "undo asked again",
         false, Listener::UndoesThePartInTheFirstThenChangesIt, 8.0, 2.0, 2, &takenBackForNothing, 6.0},
    };
    forEachRowOnAnOuterStep(L"NotUndone", cases, [&](const auto& c, const GlobalStage& staged, StepCommand& command) {
        const auto& [stage, far, farTransactions] = staged;
        Kr::Document* farDocument = farTransactions->document();
        const bool asItCommits = c.listener == Listener::ChangesTheSecondAsTheStepCommits;
        if (asItCommits)
            command.whileItsStepEndIsTold = [far = far] { far->setValue("width", 8.0); };
        command.beginStep(false, false); // the step to undo commits into the level
        ASSERT_FALSE(command.whileItsStepEndIsTold) << "the listener of the step's end ran";
        if (c.listener == Listener::UndoesThePartInTheFirstThenChangesTheSecondDroppingItsRedo) {
            stage.sketch->setValue("width", 3.0);
            far->setValue("width", 3.0);
            command.beginStep(false, false);
            command.undoStep(); // a step undone before, beside the step to undo
        }
        stage.sketch->setValue("width", 5.0);
        far->setValue("width", 5.0);
        journal().clear();
        if (!asItCommits)
            command.whileItsStepEndIsTold = [&c, farDocument, far = far, sketch = stage.sketch,
                                             transactions = stage.transactions, farTransactions = farTransactions] {
                switch (c.listener) {
                case Listener::ChangesTheFirst: sketch->setValue("width", 8.0); break;
                case Listener::ChangesTheSecond: far->setValue("width", 8.0); break;
                case Listener::LeavesATransactionOpenInTheSecond: farTransactions->start(L"Client", "Client"); break;
                case Listener::UndoesThePartInTheSecond: EXPECT_TRUE(farTransactions->undo()); break;
                case Listener::UndoesThePartInTheFirst: EXPECT_TRUE(transactions->undo()); break;
                case Listener::UndoesThePartInTheFirstThenChangesTheSecondDroppingItsRedo:
                    EXPECT_TRUE(transactions->undo());
                    far->setValue("width", 8.0);
                    farTransactions->trimRedo();
                    break;
                case Listener::UndoesThePartInTheFirstThenChangesIt:
                    EXPECT_TRUE(transactions->undo());
                    sketch->setValue("width", 8.0);
                    break;
                case Listener::UndoesTheWholeStep: {
                    const Kr::Transaction* step = transactions->currentTransaction()->transactionToUndo();
                    ASSERT_NE(step, nullptr);
                    ASSERT_NE(step->globalTransaction(), nullptr);
                    EXPECT_TRUE(step->globalTransaction()->undo());
                    break;
                }
                case Listener::ClosesTheSecond: EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(farDocument)); break;
                case Listener::ChangesTheSecondAsTheStepCommits:
                case Listener::ClosedTheSecondBeforeTheUndo: break;
                }
            };

        if (c.listener == Listener::ClosedTheSecondBeforeTheUndo) {
            ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(farDocument));
        }
        if (asItCommits || c.listener == Listener::ClosedTheSecondBeforeTheUndo) {
            EXPECT_EQ(command.canUndoStep(), !asItCommits) << "an undo offered";
        }
        command.undoStep();
        const bool closed =
            c.listener == Listener::ClosesTheSecond || c.listener == Listener::ClosedTheSecondBeforeTheUndo;
        const bool partUndone = c.listener == Listener::UndoesThePartInTheSecond
                             || c.listener == Listener::UndoesThePartInTheFirst
                             || c.listener == Listener::UndoesTheWholeStep;
        EXPECT_EQ(journalOf("Steps."), *c.told);
        EXPECT_EQ(widthIn(stage.sketch), c.mainWidth);
        EXPECT_EQ(openDepth(stage.transactions), 2) << "the command level and the fresh step";
        if (!closed) {
            EXPECT_EQ(widthIn(far), c.farWidth) << "in the second document";
            EXPECT_EQ(openDepth(farTransactions), c.farDepth) << "in the second document";
        }
        // The transaction left open stays above the level, over the step's part in the second document,
        // which no undo then takes back there: none is offered, and one asked again replays nothing. So too
        // with nothing of the command's left to undo in its own document, where the fresh step's work, if
        // any, is all that goes.
        if (c.askedAgain) {
            if (*c.askedAgain != 0.0)
                far->setValue("width", *c.askedAgain);
            EXPECT_FALSE(command.canUndoStep()) << "an undo offered";
            journal().clear();
            command.undoStep();
            EXPECT_EQ(journalOf("Steps."), *c.askedAgain != 0.0 ? undone : nothing) << "an undo asked again";
            EXPECT_EQ(widthIn(stage.sketch), c.mainWidth) << "an undo asked again";
            EXPECT_EQ(widthIn(far), c.farWidth) << "an undo asked again, in the second document";
        }
        // The step undone, in whole or in part, by the listener stands undone alike in both documents:
        // the command's redo and undo replay it in both.
        if (partUndone)
            expectReplayedAlike(command, stage.sketch, far, true, 2.0);
        run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        expectNothingLeftOpen(stage.transactions);
        if (closed || partUndone) {
            EXPECT_EQ(document->snapshot(), stage.before) << "the step undone was the command's only work";
            if (partUndone) {
                expectNothingLeftOpen(farTransactions);
                EXPECT_FALSE(farTransactions->canUndo()) << "the command left nothing in the second document";
            }
            return;
        }
        expectNothingLeftOpen(farTransactions);
        const Kr::DesignSnapshot left = document->snapshot();
        ASSERT_TRUE(stage.transactions->undo());
        EXPECT_EQ(document->snapshot(), stage.before) << "the command's undo";
        ASSERT_TRUE(stage.transactions->redo());
        EXPECT_EQ(document->snapshot(), left) << "its redo, as the command left the design";
        ASSERT_TRUE(farTransactions->undo());
        EXPECT_EQ(widthIn(far), 0.0) << "the command's undo in the second document";
        ASSERT_TRUE(farTransactions->redo());
        EXPECT_EQ(widthIn(far), c.farWidth) << "its redo there, as the command left it";
    });
}

// A mid-command undo of a global command's fresh step with nothing of the command's beside to undo, the
// step undone before, takes back the pending work, here in the second document only, and is told as
// the undo whatever a listener of the pending step's end did there: a transaction it committed into the
// level, in either document, stays, as does one it left open above the level in the second, beneath the
// fresh step's part there, and the second document closed leaves the fresh step in the command's. One
// that it left open above the level in the command's document takes the level over: the command goes no
// further, telling no undo and opening no fresh step, and its completion takes that transaction in.
TEST_F(GlobalStepsTest, AMidCommandUndoWithNothingBesideWhosePendingStepsEndAListenerAnswersTakesItsWorkBack)
{
    enum class Listener {
        CommitsInTheCommandsDocument,
        CommitsInTheSecond,
        LeavesATransactionOpenInTheCommandsDocument,
        LeavesATransactionOpenInTheSecond,
        ClosesTheSecond
    };
    const std::vector<std::string> undone{"onPreStepAbort lclzUndoGlobalTxn", "onStepEnd 4", "onStepUndo",
                                          "onStepBegin"};
    const std::vector<std::string> takenOver{"onPreStepAbort lclzUndoGlobalTxn", "onStepEnd 4"};
    const struct {
        const char* story;
        bool alone;
        Listener listener;
        const std::vector<std::string>* told;
        double mainWidth;
        /// In the second document; unread where it closed.
        double farWidth;
        int mainDepth;
        int farDepth;
    } cases[] = {
        {"a transaction committed into the level in the command's document", false,
         Listener::CommitsInTheCommandsDocument, &undone, 8.0, 0.0, 2, 2},
        {"a transaction committed into the level in the second document", false, Listener::CommitsInTheSecond, &undone,
         0.0, 8.0, 2, 2},
        {"a transaction left open in the command's document", false,
         Listener::LeavesATransactionOpenInTheCommandsDocument, &takenOver, 0.0, 0.0, 2, 1},
        {"a transaction left open in the second document", false, Listener::LeavesATransactionOpenInTheSecond, &undone,
         0.0, 0.0, 2, 3},
        {"the second document closed", false, Listener::ClosesTheSecond, &undone, 0.0, 0.0, 2, 0},
    };
    forEachRowOnAnOuterStep(
        L"NothingBeside", cases, [&](const auto& c, const GlobalStage& staged, StepCommand& command) {
            const auto& [stage, far, farTransactions] = staged;
            Kr::Document* farDocument = farTransactions->document();
            command.beginStep(false, false);
            command.undoStep(); // the step undone before, and a fresh step beside it
            far->setValue("width", 6.0);
            ASSERT_FALSE(command.canUndoStep()) << "nothing beside";
            journal().clear();
            command.whileItsStepEndIsTold = [&c, farDocument, far = far, sketch = stage.sketch,
                                             transactions = stage.transactions, farTransactions = farTransactions] {
                const bool inTheSecond = c.listener == Listener::CommitsInTheSecond
                                      || c.listener == Listener::LeavesATransactionOpenInTheSecond;
                Kr::TransactionMgr* into = inTheSecond ? farTransactions : transactions;
                switch (c.listener) {
                case Listener::CommitsInTheCommandsDocument:
                case Listener::CommitsInTheSecond:
                    into->start(L"Client", "Client");
                    (inTheSecond ? far : sketch)->setValue("width", 8.0);
                    EXPECT_TRUE(into->commit());
                    break;
                case Listener::LeavesATransactionOpenInTheCommandsDocument:
                case Listener::LeavesATransactionOpenInTheSecond: into->start(L"Client", "Client"); break;
                case Listener::ClosesTheSecond: EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(farDocument)); break;
                }
            };

            command.undoStep();

            const bool closed = c.listener == Listener::ClosesTheSecond;
            EXPECT_EQ(journalOf("Steps."), *c.told);
            EXPECT_EQ(widthIn(stage.sketch), c.mainWidth);
            EXPECT_EQ(openDepth(stage.transactions), c.mainDepth);
            if (!closed) {
                EXPECT_EQ(widthIn(far), c.farWidth) << "in the second document";
                EXPECT_EQ(openDepth(farTransactions), c.farDepth) << "in the second document";
            }
            expectCommittedWhole(stage, closed ? nullptr : far, farTransactions, c.mainWidth, c.farWidth);
        });
}

// A mid-command redo of a global step whose pending step a listener of that step's end answers by
// redoing the step's part in either document has the redo bring the rest back and announce it, so that
// the step is redone alike in both, as the undo does with a part undone there; one that redoes the whole
// step leaves nothing to replay, and no redo is announced. One that leaves a transaction of its own open
// above the level in the second document, also once it redid the part in the command's, has the step
// replayed no further, as the undo does, and so does one that undoes an earlier step in the command's
// document, or drops the step to redo there as it changes the design: the step to redo is no longer the one its manager
// would redo there. So too one that drops the step's part in the second document as it changes the design
// there, where the step would be redone in the command's document alone; one that closes the second
// document has it redone in the command's, as ever. While the transaction left open covers the step's part
// in the second document, no redo is offered, and one asked again replays nothing.
TEST_F(GlobalStepsTest, AMidCommandRedoOfAGlobalStepWhosePendingStepsEndAListenerAnswersReplaysItAlike)
{
    enum class Listener {
        RedoesThePartInTheSecond,
        RedoesThePartInTheFirst,
        RedoesTheWholeStep,
        LeavesATransactionOpenInTheSecond,
        RedoesThePartInTheFirstAndLeavesATransactionOpenInTheSecond,
        UndoesAnEarlierStepInTheFirst,
        DropsTheRedoInTheFirstThenChangesIt,
        DropsTheRedoInTheSecondThenChangesIt,
        ClosesTheSecond
    };
    const struct {
        const char* story;
        Listener listener;
        double mainWidth;
        double farWidth;
        int farDepth;
        /// Whether the redo is announced.
        bool redone;
    } cases[] = {
        {"the step's part in the second document redone", Listener::RedoesThePartInTheSecond, 3.0, 3.0, 2, true},
        {"the step's part in the command's document redone", Listener::RedoesThePartInTheFirst, 3.0, 3.0, 2, true},
        {"the whole step redone", Listener::RedoesTheWholeStep, 3.0, 3.0, 2, false},
        {"a transaction of its own left open in the second document", Listener::LeavesATransactionOpenInTheSecond, 0.0,
         0.0, 3, false},
        {"the step's part in the command's document redone, and a transaction of its own left open in the second",
         Listener::RedoesThePartInTheFirstAndLeavesATransactionOpenInTheSecond, 3.0, 0.0, 3, false},
        {"an earlier step undone in the command's document", Listener::UndoesAnEarlierStepInTheFirst, 0.0, 2.0, 2,
         false},
        // There the level holds as many entries as were read.
        {"the step to redo dropped in the command's document, then a change there",
         Listener::DropsTheRedoInTheFirstThenChangesIt, 8.0, 0.0, 2, false},
        // So too in the second: the step's part there is gone, and the step would be redone in the
        // command's document alone.
        {"the step to redo dropped in the second document, then a change there",
         Listener::DropsTheRedoInTheSecondThenChangesIt, 0.0, 8.0, 2, false},
        // Its part there went with the second document, which is not read after: the step is redone in
        // the command's, as ever.
        {"the second document closed", Listener::ClosesTheSecond, 3.0, 0.0, 0, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"RedoneAlike" + std::to_wstring(n++));
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        StepCommand& command = *stage.command;
        command.beginStep(false, false);
        if (c.listener == Listener::UndoesAnEarlierStepInTheFirst) {
            stage.sketch->setValue("width", 2.0);
            far->setValue("width", 2.0);
            command.beginStep(false, false); // the earlier step
        }
        stage.sketch->setValue("width", 3.0);
        far->setValue("width", 3.0);
        command.beginStep(false, false); // the step to redo commits into the level
        command.undoStep();
        stage.sketch->setValue("width", 5.0);
        far->setValue("width", 5.0);
        journal().clear();
        command.whileItsStepEndIsTold = [&c, sketch = stage.sketch, far = far, transactions = stage.transactions,
                                         farTransactions = farTransactions] {
            switch (c.listener) {
            case Listener::RedoesThePartInTheSecond: EXPECT_TRUE(farTransactions->redo()); break;
            case Listener::RedoesThePartInTheFirst: EXPECT_TRUE(transactions->redo()); break;
            case Listener::RedoesTheWholeStep: {
                const Kr::Transaction* step = transactions->currentTransaction()->transactionToRedo();
                ASSERT_NE(step, nullptr);
                ASSERT_NE(step->globalTransaction(), nullptr);
                EXPECT_TRUE(step->globalTransaction()->redo());
                break;
            }
            case Listener::RedoesThePartInTheFirstAndLeavesATransactionOpenInTheSecond:
                EXPECT_TRUE(transactions->redo());
                [[fallthrough]];
            case Listener::LeavesATransactionOpenInTheSecond: farTransactions->start(L"Client", "Client"); break;
            case Listener::UndoesAnEarlierStepInTheFirst: EXPECT_TRUE(transactions->undo()); break;
            case Listener::DropsTheRedoInTheFirstThenChangesIt:
                transactions->trimRedo();
                sketch->setValue("width", 8.0);
                break;
            case Listener::DropsTheRedoInTheSecondThenChangesIt:
                farTransactions->trimRedo();
                far->setValue("width", 8.0);
                break;
            case Listener::ClosesTheSecond:
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(farTransactions->document()));
                break;
            }
        };

        command.redoStep();
        EXPECT_EQ(journalOf("Steps."), toldOfAReplay(false, c.redone));
        EXPECT_EQ(widthIn(stage.sketch), c.mainWidth);
        EXPECT_EQ(openDepth(stage.transactions), 2) << "the command level and the fresh step";
        if (c.listener == Listener::ClosesTheSecond) {
            expectCommittedWhole(stage, nullptr, farTransactions, c.mainWidth, c.farWidth);
            continue;
        }
        EXPECT_EQ(widthIn(far), c.farWidth) << "in the second document";
        EXPECT_EQ(openDepth(farTransactions), c.farDepth) << "in the second document";
        // The step redone, in whole or in part, by the listener stands redone alike in both documents:
        // the command's undo and redo replay it in both.
        if (c.redone || c.listener == Listener::RedoesTheWholeStep)
            expectReplayedAlike(command, stage.sketch, far, false, 3.0);
        // The transaction left open stays above the level, over the step's part in the second document,
        // which no redo then brings back there: none is offered, and one asked again replays nothing.
        // Where the listener redid the part in the command's document, the command's undo takes it
        // back there, as the part elsewhere stands undone.
        double completed = c.mainWidth;
        if (c.listener == Listener::LeavesATransactionOpenInTheSecond
            || c.listener == Listener::RedoesThePartInTheFirstAndLeavesATransactionOpenInTheSecond) {
            if (c.mainWidth != c.farWidth) {
                command.undoStep();
                EXPECT_EQ(widthIn(stage.sketch), c.farWidth) << "undone where it was redone";
                completed = c.farWidth;
            }
            EXPECT_FALSE(command.canRedoStep()) << "a redo offered";
            journal().clear();
            command.redoStep();
            EXPECT_EQ(journalOf("Steps."), std::vector<std::string>{}) << "a redo asked again";
            EXPECT_EQ(widthIn(stage.sketch), completed) << "a redo asked again";
            EXPECT_EQ(widthIn(far), c.farWidth) << "a redo asked again, in the second document";
        }
        expectCommittedWhole(stage, far, farTransactions, completed, c.farWidth);
    }
}

// A mid-command undo of a global step over three documents whose part a listener of the pending step's
// end undoes in some of them, the command's own among them or not, takes the step back in the others,
// where its part still stands, and announces the undo once: the step stands undone alike in every
// document, and the command's redo and undo replay it in all three.
TEST_F(GlobalStepsTest, AMidCommandUndoOfAStepOverThreeDocumentsThatAListenerUndidInSomeTakesTheRestBack)
{
    const struct {
        const char* story;
        /// Whether the listener undoes the step's part in the command's document.
        bool inTheCommands;
    } cases[] = {
        {"its part undone in the second document", false},
        {"its parts undone in the command's document and in the second", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"UndoneInSome" + std::to_wstring(n));
        Kr::Asset* thirdAsset = open(L"UndoneInSomeThird" + std::to_wstring(n++))->assets().front().get();
        Kr::Entity* third = thirdAsset->createEntity(sketchType()).get();
        ASSERT_NE(stage.command, nullptr);
        ASSERT_NE(far, nullptr);
        ASSERT_NE(third, nullptr);
        StepCommand& command = *stage.command;
        command.addAssetForEdit(thirdAsset);
        const std::vector<Kr::Entity*> sketches{stage.sketch, far, third};
        const auto widthsAre = [&sketches](double width, const char* what) {
            for (Kr::Entity* sketch : sketches)
                EXPECT_EQ(widthIn(sketch), width) << what;
        };
        const auto widen = [&sketches](double width) {
            for (Kr::Entity* sketch : sketches)
                sketch->setValue("width", width);
        };
        command.beginStep(false, false);
        widen(2.0);
        command.beginStep(false, false); // the step to undo commits into the level
        widen(5.0);
        journal().clear();
        command.whileItsStepEndIsTold = [&c, transactions = stage.transactions, farTransactions = farTransactions] {
            if (c.inTheCommands) {
                EXPECT_TRUE(transactions->undo());
            }
            EXPECT_TRUE(farTransactions->undo());
        };

        command.undoStep();
        EXPECT_EQ(journalOf("Steps."), toldOfAReplay(true, true));
        widthsAre(0.0, "undone");
        command.redoStep();
        widthsAre(2.0, "redone");
        command.undoStep();
        widthsAre(0.0, "undone again");
        run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(document->snapshot(), stage.before) << "the step undone was the command's only work";
        for (Kr::TransactionMgr* transactions : {stage.transactions, farTransactions, thirdAsset->transactionMgr()})
            expectNothingLeftOpen(transactions);
        EXPECT_FALSE(farTransactions->canUndo()) << "the command left nothing in the second document";
        EXPECT_FALSE(thirdAsset->transactionMgr()->canUndo()) << "nor in the third";
    }
}

// An entity observer told as a mid-command undo or redo of a global command's step replays the
// first document may begin a step or restart the command, whose commit replays the step in the
// other document first. An observer told there may take the level over before that commit: begin a
// step or restart itself, or start another command. The commit asked first then goes no further:
// the level's end is told once, the step that the second observer opened stays open, and the other
// command's levels stand above ours, its own.
TEST_F(GlobalStepsTest, AnObserverOfTheRestOfAGlobalStepsReplayThatTakesTheLevelOverStopsTheCommitThatReplaysIt)
{
    ProbeCommand* const* nested = defineProbe(L"Nested", [](ProbeCommand& command) {
        command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); };
    });
    enum class Observer { BeginsAStep, Restarts, StartsAnotherCommand, CommitsTheCommand, EndsTheCommand };
    const struct {
        const char* story;
        Observer observer;
    } firsts[] =
        {
            {"the first begins a step", Observer::BeginsAStep},
            {"the first commits and restarts the command", Observer::Restarts},
            {"the first commits the command", Observer::CommitsTheCommand},
            {"the first ends the command completed", Observer::EndsTheCommand},
        },
      seconds[] = {
          {"the second begins a step", Observer::BeginsAStep},
          {"the second commits and restarts the command", Observer::Restarts},
          {"the second starts another command", Observer::StartsAnotherCommand},
      };
    int n = 0;
    for (const bool redo : {false, true}) {
        for (const auto& first : firsts) {
            for (const auto& second : seconds) {
                SCOPED_TRACE(second.story);
                SCOPED_TRACE(first.story);
                SCOPED_TRACE(redo ? "redone" : "undone");
                const auto [stage, far, farTransactions] = stageAGlobalCase(L"TakenOverToo" + std::to_wstring(n++));
                ASSERT_NE(stage.command, nullptr);
                ASSERT_NE(far, nullptr);
                StepCommand& command = *stage.command;
                Kr::TransactionMgr* transactions = stage.transactions;
                commitAStepBeside(command, stage.sketch, far, 3.0, true, redo);
                journal().clear();

                const auto takeOver = [&](Observer how) {
                    switch (how) {
                    case Observer::BeginsAStep: command.beginStep(false, false); break;
                    case Observer::Restarts: command.commitCommandAndRestart(); break;
                    case Observer::StartsAnotherCommand: run(L"Nested"); break;
                    case Observer::CommitsTheCommand: run(L"CommitCommand"); break;
                    case Observer::EndsTheCommand: command.destroy(Kv::CommandBase::eCompleted); break;
                    }
                };
                // A redo goes the command's document first, an undo the second one first.
                Kr::Entity* heardFirst = redo ? stage.sketch : far;
                Kr::Entity* heardSecond = redo ? far : stage.sketch;
                EveryChangeObserver firstObserver;
                EveryChangeObserver secondObserver;
                bool toldFirst = false;
                bool toldSecond = false;
                firstObserver.heard = [&, how = first.observer](Kr::DataChange::ETransact transact) {
                    if (toldFirst || !(transact & (Kr::DataChange::eUndo | Kr::DataChange::eRedo)))
                        return;
                    toldFirst = true;
                    takeOver(how);
                };
                secondObserver.heard = [&, how = second.observer](Kr::DataChange::ETransact transact) {
                    if (!toldFirst || toldSecond || !(transact & (Kr::DataChange::eUndo | Kr::DataChange::eRedo)))
                        return;
                    toldSecond = true;
                    takeOver(how);
                };
                heardFirst->subscribe(&firstObserver);
                heardSecond->subscribe(&secondObserver);
                redo ? command.redoStep() : command.undoStep();
                heardFirst->unsubscribe(&firstObserver);
                heardSecond->unsubscribe(&secondObserver);
                ASSERT_TRUE(toldSecond);

                const auto told = [this](const std::string& what) {
                    const std::vector<std::string> lines = journalOf("Steps.");
                    return std::count(lines.begin(), lines.end(), what);
                };
                EXPECT_LE(told("onPreCommandEnd commit"), 1) << "the level's end told again";
                EXPECT_LE(told("onStepBegin"), 1);
                EXPECT_EQ(told("onStepEnd 1"), 0) << "the second observer's step closed by the first's commit";
                EXPECT_EQ(widthIn(stage.sketch), widthIn(far)) << "the step replayed in one document alone";
                if (first.observer == Observer::CommitsTheCommand || first.observer == Observer::EndsTheCommand) {
                    // The end closes whatever stands as it goes, and completes.
                    EXPECT_THAT(journalOf("Steps."), testing::Contains("end event 0/0"));
                    EXPECT_EQ(widthIn(stage.sketch), redo ? 3.0 : 0.0) << "the completed command keeps what stands";
                    EXPECT_EQ(openDepth(farTransactions), 0);
                    if (second.observer == Observer::StartsAnotherCommand) {
                        ASSERT_EQ(manager->activeCommand(), *nested);
                        run(L"CancelCommand");
                    }
                    EXPECT_EQ(manager->activeCommand(), nullptr);
                    expectNothingLeftOpen(transactions);
                    clearTheHistory(transactions);
                    clearTheHistory(farTransactions);
                    continue;
                }
                if (second.observer == Observer::StartsAnotherCommand) {
                    ASSERT_EQ(manager->activeCommand(), *nested);
                    const Kr::Transaction* current = transactions->currentTransaction();
                    ASSERT_NE(current->parent(), nullptr);
                    EXPECT_EQ(current->cmdKey(), "Nested") << "the other command's step is the current transaction";
                    EXPECT_EQ(current->parent()->cmdKey(), "Nested") << "above the other command's level";
                    run(L"CommitCommand");
                } else {
                    EXPECT_EQ(openDepth(transactions), second.observer == Observer::Restarts ? 2 : 1);
                    EXPECT_EQ(openDepth(farTransactions), openDepth(transactions));
                }
                ASSERT_EQ(manager->activeCommand(), &command);
                EXPECT_EQ(command.transactionSerial(), transactions->currentTransaction()->serial());
                run(L"CancelCommand");
                EXPECT_EQ(manager->activeCommand(), nullptr);
                EXPECT_EQ(widthIn(stage.sketch), widthIn(far)) << "the documents ended apart";
                expectNothingLeftOpen(transactions);
                expectNothingLeftOpen(farTransactions);
                clearTheHistory(transactions);
                clearTheHistory(farTransactions);
            }
        }
    }
}

// A mid-command undo or redo of a global command's step that a run asks for (a command whose begin
// steps back) replays it while that run is under way: an entity observer told in the first or the
// last document that runs a command then has it run beside the stack, begun and ended at once. Its
// level opens and commits over the step replayed alike in both documents, and the command whose
// step it is goes on over them.
TEST_F(GlobalStepsTest, AGlobalStepsReplayAskedByARunWhoseObserverRunsACommandBesideLeavesEveryDocumentAlike)
{
    StepCommand* stepping = nullptr;
    bool redo = false;
    defineProbe(
        L"StepBack",
        [&stepping, &redo](ProbeCommand& command) {
            command.onBeginWork = [&stepping, &redo](ProbeCommand&) {
                redo ? stepping->redoStep() : stepping->undoStep();
            };
        },
        false);
    defineProbe(
        L"Beside",
        [](ProbeCommand& command) { command.onBeginWork = [](ProbeCommand& begun) { begun.beginStep(false, false); }; },
        false);
    int n = 0;
    for (const bool redone : {false, true}) {
        for (const bool inTheLevel : {true, false}) {
            for (const bool toldFirst : {true, false}) {
                SCOPED_TRACE(toldFirst ? "in the document replayed first" : "in the document replayed last");
                SCOPED_TRACE(inTheLevel ? "a step inside the level" : "the committed level beside a lone one");
                SCOPED_TRACE(redone ? "redone" : "undone");
                redo = redone;
                const auto [stage, far, farTransactions] = stageAGlobalCase(L"AskedByARun" + std::to_wstring(n++));
                ASSERT_NE(stage.command, nullptr);
                ASSERT_NE(far, nullptr);
                StepCommand& command = *stage.command;
                stepping = &command;
                Kr::TransactionMgr* transactions = stage.transactions;
                commitAStepBeside(command, stage.sketch, far, 3.0, inTheLevel, redo);
                journal().clear();

                // A redo goes the command's document first, an undo the second one first.
                Kr::Entity* heard = redo == toldFirst ? stage.sketch : far;
                EveryChangeObserver observer;
                bool told = false;
                observer.heard = [&](Kr::DataChange::ETransact transact) {
                    if (told || !(transact & (Kr::DataChange::eUndo | Kr::DataChange::eRedo)))
                        return;
                    told = true;
                    EXPECT_EQ(manager->numCommandsExecuting(), 1) << "told inside the run that stepped back";
                    run(L"Beside");
                };
                heard->subscribe(&observer);
                run(L"StepBack");
                heard->unsubscribe(&observer);
                ASSERT_TRUE(told);

                EXPECT_THAT(journalOf("Beside."), testing::Contains("end event 0/0"));
                EXPECT_THAT(journalOf("Steps."), testing::Contains(redo ? "onStepRedo" : "onStepUndo"));
                EXPECT_EQ(widthIn(stage.sketch), redo ? 3.0 : 0.0);
                EXPECT_EQ(widthIn(far), widthIn(stage.sketch)) << "the step replayed in one document alone";
                ASSERT_EQ(manager->activeCommand(), &command);
                EXPECT_EQ(command.transactionSerial(), transactions->currentTransaction()->serial());
                EXPECT_EQ(openDepth(farTransactions), openDepth(transactions));
                run(L"CancelCommand");
                EXPECT_EQ(manager->activeCommand(), nullptr);
                EXPECT_EQ(widthIn(far), widthIn(stage.sketch)) << "the documents ended apart";
                expectNothingLeftOpen(transactions);
                expectNothingLeftOpen(farTransactions);
                clearTheHistory(transactions);
                clearTheHistory(farTransactions);
            }
        }
    }
}

// A global command's step that a client joined a document to commits in every document or in none:
// where one document's part fails to commit (the command's own, or the joined one's), what the step
// did in the joined document is taken back as in the others, and no completion keeps it there.
TEST_F(GlobalStepsTest, AGlobalStepThatFailsToCommitTakesBackWhatItDidInADocumentAClientJoined)
{
    for (const std::uint64_t nth : {1u, 3u}) {
        SCOPED_TRACE(nth == 1 ? "the command's document fails to commit" : "the joined document fails to commit");
        const auto [stage, far, farTransactions] = stageAGlobalCase(L"FailsBeside" + std::to_wstring(nth));
        ASSERT_NE(stage.command, nullptr);
        StepCommand& command = *stage.command;
        command.beginStep(false, false);
        Kr::Document* joined = open(L"FailsJoined" + std::to_wstring(nth));
        Kr::Entity* joinedSketch = joined->assets().front()->createEntity(sketchType()).get();
        ASSERT_NE(joinedSketch, nullptr);
        Kr::TransactionMgr* joinedTransactions = joined->transactionMgr();
        Kr::GlobalTransaction* active = stage.transactions->getActiveGlobalTransaction();
        ASSERT_NE(active, nullptr);
        joinedTransactions->start(L"Steps", std::string(), Kr::Change::eNormal, std::string(), std::wstring());
        active->addDocumentTransaction(joinedTransactions->currentTransaction());
        joinedSketch->setValue("width", 3.0);
        stage.sketch->setValue("width", 3.0);
        far->setValue("width", 3.0);
        journal().clear();
        Kr::FaultInjection::failNth(nth); // the first part committed, or the last
        command.beginStep(false, false);
        Kr::FaultInjection::disarm();
        EXPECT_THAT(journalOf("Steps."), testing::Contains("onStepEnd 1"));
        EXPECT_EQ(widthIn(stage.sketch), 0.0);
        EXPECT_EQ(widthIn(far), 0.0);
        EXPECT_EQ(widthIn(joinedSketch), 0.0) << "the failed step's work in the joined document";
        run(L"CommitCommand");
        EXPECT_EQ(manager->activeCommand(), nullptr);
        EXPECT_EQ(widthIn(joinedSketch), 0.0) << "nor does the completion keep it";
        expectNothingLeftOpen(stage.transactions);
        expectNothingLeftOpen(farTransactions);
        expectNothingLeftOpen(joinedTransactions);
    }
}

// A global command's step whose only work is in a transaction that a client opened above the step's
// part in another document and left open there (a document the command edits, or one the client
// joined to the step) did that work: the step commits it, told its end as completed, the command
// keeps it as it completes and a cancel takes it back, where the step was taken back as one that did
// nothing, with the client's work.
TEST_F(GlobalStepsTest, AGlobalStepWhoseOnlyWorkIsInAClientsTransactionLeftOpenAboveItsPartCommitsIt)
{
    int n = 0;
    for (const bool joins : {false, true}) {
        for (const bool completes : {true, false}) {
            SCOPED_TRACE(joins ? "in a document the client joined to the step" : "in a document the command edits");
            SCOPED_TRACE(completes ? "the command completes" : "the command is cancelled");
            const std::wstring name = std::to_wstring(n++);
            const auto [stage, far, farTransactions] = stageAGlobalCase(L"OwnAbove" + name);
            ASSERT_NE(stage.command, nullptr);
            ASSERT_NE(far, nullptr);
            StepCommand& command = *stage.command;
            command.beginStep(false, false);
            Kr::Entity* sketch = far;
            Kr::TransactionMgr* where = farTransactions;
            if (joins) {
                const ClientsDocument joined = joinToTheStep(L"OwnAboveJoined" + name, stage.transactions);
                ASSERT_NE(joined.sketch, nullptr);
                sketch = joined.sketch;
                where = joined.transactions;
            }
            where->start(L"Own", std::string(), Kr::Change::eNormal, std::string(), std::wstring());
            sketch->setValue("width", 3.0);
            journal().clear();

            EXPECT_TRUE(command.commitTransaction(false, false));
            EXPECT_THAT(journalOf("Steps."), testing::Contains("onStepEnd 0"));
            EXPECT_EQ(widthIn(sketch), 3.0);
            run(completes ? L"CommitCommand" : L"CancelCommand");
            EXPECT_EQ(manager->activeCommand(), nullptr);
            EXPECT_EQ(widthIn(sketch), completes ? 3.0 : 0.0);
            expectNothingLeftOpen(stage.transactions);
            expectNothingLeftOpen(where);
            while (stage.transactions->canUndo())
                stage.transactions->undo();
        }
    }
}

// A global command over the main and a second document, its step open or committed into its level,
// whose main document, its own, closes as its end runs: as its wish is asked, or, where a client
// committed the step's part there first, as a listener of that step's end is told, or as an entity
// observer hears the end's drop of the step take a change back in the second document (a client's
// transaction there failing to commit). The command's levels still stand in the second document,
// holding its work there, which nobody would close once its document went. Its end takes them back
// there, whether it completes or is cancelled, as where its document closes inside any other of its
// calls, and leaves nothing open there. So too where the end is asked for by an entity observer of
// the command's own taking back of such a step: the command hears no step after its end. An entity
// observer of that taking back elsewhere that asks the ending command, its document gone, for a step
// and runs a request there gets nothing opened and is told the request did not run: what it would
// change would stand in the design held by nothing.
TEST_F(GlobalStepsTest, AGlobalCommandWhoseDocumentClosesAsItsEndRunsLeavesNothingOpenElsewhere)
{
    enum class Closes { AsItWishes, AsItsStepsEndIsTold, AsTheDropTakesAChangeBack };
    const struct {
        const char* story;
        bool stepCommitted;
        /// A client commits the step's part in the main document first.
        bool committedHere;
        /// A client's transaction in the step's part elsewhere fails to commit.
        bool farClientFails;
        Closes closes;
        const wchar_t* ends;
        /// The command takes the step back, an entity observer of which ends it.
        bool endedInTheDrop = false;
        /// An entity observer of the work taken back elsewhere asks the command for a step and runs a
        /// request there.
        bool asksForWork = false;
    } cases[] = {
        {"completed, its step open", false, false, false, Closes::AsItWishes, L"CommitCommand"},
        {"cancelled, its step open", false, false, false, Closes::AsItWishes, L"CancelCommand"},
        {"completed, its step committed into its level", true, false, false, Closes::AsItWishes, L"CommitCommand"},
        {"cancelled, its step committed into its level", true, false, false, Closes::AsItWishes, L"CancelCommand"},
        {"completed, closed as its step's end is told", false, true, false, Closes::AsItsStepsEndIsTold,
         L"CommitCommand"},
        {"cancelled, closed as its step's end is told", false, true, false, Closes::AsItsStepsEndIsTold,
         L"CancelCommand"},
        {"completed, a client's transaction failing elsewhere, closed as its step's end is told", false, true, true,
         Closes::AsItsStepsEndIsTold, L"CommitCommand"},
        {"completed, a client's transaction failing elsewhere, closed as the drop takes it back", false, true, true,
         Closes::AsTheDropTakesAChangeBack, L"CommitCommand"},
        {"cancelled, closed as the drop takes a change back", false, true, false, Closes::AsTheDropTakesAChangeBack,
         L"CancelCommand"},
        {"completed inside its step's taking back, closed as it wishes", false, true, false, Closes::AsItWishes,
         L"CommitCommand", true},
        {"completed, closed as its step's end is told, a request run elsewhere as its work goes", false, true, false,
         Closes::AsItsStepsEndIsTold, L"CommitCommand", false, true},
        {"completed, its step open, closed as it wishes, a request run elsewhere as its work goes", false, false, false,
         Closes::AsItWishes, L"CommitCommand", false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const GlobalStage staged = stageAnOuterStep(L"ClosedAsItEnds" + std::to_wstring(n++));
        ASSERT_NE(staged.stage.command, nullptr);
        ASSERT_NE(staged.farSketch, nullptr);
        StepCommand& command = *staged.stage.command;
        const Kv::Lifetime* life = &command;
        if (c.stepCommitted) {
            ASSERT_TRUE(command.commitTransaction(false, false));
        }
        if (c.committedHere) {
            ASSERT_TRUE(staged.stage.transactions->commit()) << "the client's commit of the step's part here";
        }
        if (c.farClientFails) {
            staged.farTransactions->start(L"Client", "Client");
            staged.farSketch->setValue("width", 6.0);
        }
        Kr::Document* own = document;
        const auto closeIt = [own] { EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(own)); };
        AbortingObserver observer;
        switch (c.closes) {
        case Closes::AsItWishes: command.whileItsEndWishes = closeIt; break;
        case Closes::AsItsStepsEndIsTold: command.whileItsStepEndIsTold = closeIt; break;
        case Closes::AsTheDropTakesAChangeBack: observer.onAbort = closeIt; break;
        }
        if (c.endedInTheDrop)
            observer.onAbort = [this, ends = c.ends] { run(ends); };
        std::optional<bool> ran;
        if (c.asksForWork)
            observer.onAbort = [&command, &ran, far = staged.farSketch] {
                command.beginStep(false, false);
                ran = widenAndSketch(command, far, 9.0, nullptr);
            };
        staged.farSketch->subscribe(&observer);
        journal().clear();
        if (c.farClientFails)
            Kr::FaultInjection::failNth(1);
        if (c.endedInTheDrop)
            command.abortTransaction();
        else
            run(c.ends);
        Kr::FaultInjection::disarm();
        staged.farSketch->unsubscribe(&observer);

        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(own));
        if (c.asksForWork) {
            EXPECT_EQ(ran, false) << "a command whose document went runs nothing";
        }
        EXPECT_EQ(widthIn(staged.farSketch), 0.0) << "its work in the second document is taken back";
        expectNothingLeftOpen(staged.farTransactions);
        // The end tells the step's end, where its document closes as it does so or later, between
        // the command's destruction and its end.
        expectEndedWithItsDocument(life, c.closes == Closes::AsItWishes ? "onDestroy" : "onEnd");
    }
}
