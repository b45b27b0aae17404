// Whoever a running command's input or handle tells something (a site on the input, the command's
// sink, its preview) may destroy the input, destroy the handle or cancel the command, at once or
// through a task. Whatever the input and the handle were doing stops there: nothing freed is used,
// the input tells nothing more, and a drag that lost its handle is closed. It holds whether the
// handle is one the command made and keeps beside its input, or one the input made for itself as
// it began; and a handle that outlives its command no longer reaches it.

#include "CommandFramework/InteractiveFixture.h"
#include "InputHandlePairs.h"
#include "Inputs/InputTestSupport.h"
#include "Support/ListenerActs.h"

#include "Inputs/Values/AngleValueCommandInput.h"
#include "Inputs/Values/FlipCommandInput.h"
#include "Inputs/Values/UsesManipulator.h"
#include "Manipulators/Point/FlipManipulator.h"

#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace InteractiveFixture;
using KvTest::HandlePair;
using KvTest::ManipulatorPtr;

namespace {

/// Where the listener acts: on the input's value change that a drag's begin, move or end makes, or
/// that a click of a flip handle makes, on the change of a typed value, in the command's sink, in
/// the command's preview, on the begin of an angle input's own event (fired from its drag or from
/// its begin-change hook), on the handle's visibility, on the record it fetched, or on its
/// placement query as the input passes it on, asked by a requery or by enabling the input.
enum class Road {
    DragBegin,
    DragMove,
    DragEnd,
    Click,
    Typed,
    Sink,
    Preview,
    AngleBegin,
    Visibility,
    Record,
    Query,
    Enabling
};
/// What it does there.
enum class Act { DestroyInput, DestroyHandle, CancelAtOnce, CancelLater };
/// Who owns the handle that the road drives: the command, which made it beside the input and
/// destroys it with its own hands, or the input, which made it as it began and destroys it with
/// itself.
enum class Owner { Command, Input };

const char* nameOf(Road road)
{
    constexpr const char* names[] = {"DragBegin", "DragMove",   "DragEnd",    "Click",  "Typed", "Sink",
                                     "Preview",   "AngleBegin", "Visibility", "Record", "Query", "Enabling"};
    return names[static_cast<int>(road)];
}

const char* nameOf(Act act)
{
    constexpr const char* names[] = {"DestroyInput", "DestroyHandle", "CancelAtOnce", "CancelLater"};
    return names[static_cast<int>(act)];
}

/// What a kind makes in the command's set: the input, and a handle of the command's own.
struct Rig {
    Kv::CommandInputBase* input = nullptr;
    ManipulatorPtr<Kv::Manipulator> handle;
    /// One move of a drag, or a click, of a handle of the kind.
    std::function<void(Kv::Manipulator&)> drive;
    /// Types a value that differs from the input's, the `n`th of a row.
    std::function<void(int n)> type;
};

/// A row of the table: an input kind with its handle kind.
struct Kind {
    std::string name;
    std::function<Rig(Kv::CommandInputSet*)> make;
    /// A flip handle is clicked, not dragged.
    bool clicks = false;
};

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = [] {
        std::vector<Kind> made;
        for (const HandlePair& pair : KvTest::allHandlePairs())
            made.push_back({pair.name, [&pair](Kv::CommandInputSet* set) {
                                KvTest::HandlePairRig rig = pair.make(set);
                                Kv::RealValueCommandInput* input = rig.input;
                                return Rig{input, std::move(rig.handle),
                                           [move = rig.moveHandle, to = pair.moveTo](Kv::Manipulator& handle) {
                                               move(handle, to);
                                           },
                                           [input, typed = pair.typed](int n) {
                                               const double value = typed + n;
                                               input->value(input->value() == value ? value + 1 : value);
                                           }};
                            }});
        made.push_back({"Flip",
                        [](Kv::CommandInputSet* set) {
                            auto* input = Kv::FlipCommandInput::make(set, 0, KvTest::makeInfo(L"Flip"), false);
                            auto* handle = Kv::FlipManipulator::make(set->command(), input);
                            Kv::ManipulatorEventSource::get().subscribe(input, handle);
                            return Rig{
                                input, ManipulatorPtr<Kv::Manipulator>(handle),
                                [](Kv::Manipulator& flip) { static_cast<Kv::FlipManipulator&>(flip).flipped(true); },
                                [input](int) { input->value(!input->value()); }};
                        },
                        true});
        return made;
    }();
    return all;
}

bool drivesOn(const Kind& kind, Road road, const Kv::CommandInputBase* input)
{
    switch (road) {
    case Road::DragBegin:
    case Road::DragMove:
    case Road::DragEnd: return !kind.clicks;
    case Road::Click: return kind.clicks;
    case Road::AngleBegin: return Kr::queryInterface<Kv::AngleValueCommandInput>(input) != nullptr;
    default: return true;
    }
}

/// One case of the table, and what the command and the listeners share of it.
struct Stage : KvTest::ActOnce {
    Stage()
        : KvTest::ActOnce([this] { doAct(); })
    {
    }

    const Kind* kind = nullptr;
    Road road = Road::DragMove;
    Act act = Act::DestroyInput;
    Owner owner = Owner::Command;
    Rig rig;
    /// The handle the road drives; cleared when it says goodbye.
    Kv::Manipulator* handle = nullptr;
    std::function<void()> cancelAtOnce;
    std::function<void()> cancelLater;
    Kv::InteractiveCommandBase* command = nullptr;
    /// While the road drags or clicks the handle.
    bool driving = false;

    void follow(Kv::Manipulator* driven)
    {
        handle = driven;
        handle->m_preDeleteNotification->subscribe(this, [this](bool) { handle = nullptr; });
    }
    void leave()
    {
        if (handle)
            handle->m_preDeleteNotification->unsubscribe(this);
        handle = nullptr;
    }

private:
    void doAct()
    {
        switch (act) {
        case Act::DestroyInput: rig.input->destroyAdHoc(); break;
        case Act::DestroyHandle:
            if (owner == Owner::Command)
                rig.handle.reset();
            else if (handle)
                handle->destroy();
            break;
        case Act::CancelAtOnce: cancelAtOnce(); break;
        case Act::CancelLater: cancelLater(); break;
        }
    }
};

Stage* s_stage = nullptr;

/// A command that makes the stage's input and acts in its sink or its preview.
class Dragged final : public Extrude {
public:
    Dragged(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context, [](Kv::CommandInputSet* set) { s_stage->rig = s_stage->kind->make(set); })
    {
        // A valid distance, so that every change previews.
        distance->initialize(5.0);
        s_stage->command = this;
        s_stage->cancelLater = [this] { cancelAndEndCommand(); };
    }

protected:
    void onCommandInputEventSink(Kv::CommandInputEvent* event) override
    {
        if (s_stage->road == Road::Sink && s_stage->driving
            && Kv::isValueChange(event, Kv::ValueChangeContext::Changed))
            s_stage->perform();
    }
    void onExecuteCommandRequest(bool preview, Kr::Status& status) override
    {
        Extrude::onExecuteCommandRequest(preview, status);
        if (s_stage->road == Road::Preview && s_stage->driving && preview)
            s_stage->perform();
    }
};

/// Whether a site on the input acts on `event` on the stage's road.
bool actsOn(const Stage& stage, Kv::CommandInputEvent* event)
{
    using Context = Kv::ValueChangeContext;
    switch (stage.road) {
    case Road::DragBegin: return stage.driving && Kv::isValueChange(event, Context::Begin);
    case Road::DragMove:
    case Road::Click: return stage.driving && Kv::isValueChange(event, Context::Changed);
    case Road::DragEnd: return stage.driving && Kv::isValueChange(event, Context::End);
    case Road::Typed: return !stage.driving && Kv::isValueChange(event, Context::Changed);
    case Road::Query:
    case Road::Enabling:
        if (auto* query = Kr::queryInterface<Kv::CommandInputManipulatorPlacementQueryEvent>(event)) {
            // A command that answers the query and then rebuilds its inputs.
            query->getManipulatorPlacementData()->isPlacementDataFetched = true;
            return true;
        }
        return false;
    case Road::AngleBegin: {
        const auto* angle = Kr::queryInterface<Kv::AngleCommandInputEvent>(event);
        return angle && angle->state() == Kv::AngleCommandInputEvent::eBegin;
    }
    default: return false;
    }
}

struct Case {
    const Kind* kind;
    Road road;
    Act act;
    Owner owner;
};

class ListenersThatDestroyTest : public InteractiveTest {
protected:
    ListenersThatDestroyTest() { defineInteractive<Dragged>(L"DraggedCommand"); }
    ~ListenersThatDestroyTest() override { s_stage = nullptr; }

    /// Every case of the table with handles of `owner`; `cases` of them drive their road.
    void playAll(Owner owner, int cases)
    {
        const Road roads[] = {Road::DragBegin,  Road::DragMove, Road::DragEnd, Road::Click,
                              Road::Typed,      Road::Sink,     Road::Preview, Road::AngleBegin,
                              Road::Visibility, Road::Record,   Road::Query,   Road::Enabling};
        const Act acts[] = {Act::DestroyInput, Act::DestroyHandle, Act::CancelAtOnce, Act::CancelLater};
        for (const Kind& kind : kinds())
            for (const Road road : roads)
                for (const Act act : acts) {
                    SCOPED_TRACE(kind.name + " " + nameOf(road) + " " + nameOf(act));
                    play({&kind, road, act, owner});
                    if (HasFatalFailure())
                        return;
                }
        EXPECT_EQ(kinds().size(), 12u) << "the eleven value kinds and the flip";
        EXPECT_EQ(m_played, cases) << "every road that a kind drives was driven, by every act";
    }

    /// Starts the command with the case's input, drives its road and runs the queued tasks.
    void play(const Case& one)
    {
        Stage stage;
        stage.kind = one.kind;
        stage.road = one.road;
        stage.act = one.act;
        stage.owner = one.owner;
        stage.cancelAtOnce = [this] { EXPECT_TRUE(run(L"CancelCommand").isOk()); };
        s_stage = &stage;
        ASSERT_TRUE(run(L"DraggedCommand").isOk());
        Kv::CommandInputBase* input = stage.rig.input;
        ASSERT_NE(input, nullptr);
        if (!drivesOn(*one.kind, one.road, input) || !follow(stage)) {
            stage.leave();
            EXPECT_TRUE(run(L"CancelCommand").isOk());
            runTasks();
            return;
        }
        ++m_played;
        Kv::CommandInputSet* set = input->commandInputSet();
        std::optional<KvTest::ActingSite> listener(
            std::in_place, stage, input, [&stage](Kv::CommandInputEvent* event) { return actsOn(stage, event); });
        drive(stage);
        runTasks();
        EXPECT_TRUE(stage.acted()) << "the road was reached";

        const bool running = manager->activeCommand() == stage.command;
        switch (one.act) {
        case Act::DestroyInput:
            EXPECT_EQ(stage.toldAfterwards(), 0) << "a destroyed input tells nothing more";
            EXPECT_TRUE(running);
            EXPECT_FALSE(KvTest::holds(*set, input)) << "the input left its set at once";
            break;
        case Act::DestroyHandle: {
            ASSERT_TRUE(running);
            EXPECT_EQ(stage.handle, nullptr);
            EXPECT_FALSE(input->changing()) << "the drag ended with its handle";
            if (auto* uses = Kr::queryInterface<Kv::UsesManipulator>(input); uses && one.owner == Owner::Input) {
                EXPECT_TRUE(uses->getExistingManipulators().empty()) << "the input forgot its handle";
            }
            KvTest::ValueChangeCounter typed(input);
            stage.rig.type(1);
            EXPECT_EQ(typed.changed, 1);
            EXPECT_FALSE(input->changing()) << "a typed value ends its change";
            break;
        }
        case Act::CancelAtOnce:
        case Act::CancelLater:
            EXPECT_FALSE(running);
            // The command's own handle outlives it, and is dragged or clicked once more.
            if (Kv::Manipulator* kept = stage.rig.handle.get()) {
                EXPECT_EQ(kept->command(), nullptr) << "the handle no longer names the freed command";
                kept->beginChanges();
                stage.rig.drive(*kept);
                kept->endChanges();
                EXPECT_FALSE(kept->changesOpen());
            }
            break;
        }
        listener.reset();
        if (manager->activeCommand() == stage.command) {
            EXPECT_TRUE(run(L"CancelCommand").isOk());
        }
        runTasks();
        stage.leave();
    }

    /// Takes the handle that the case's road drives; false when the input made none of its own.
    static bool follow(Stage& stage)
    {
        if (stage.owner == Owner::Command) {
            stage.follow(stage.rig.handle.get());
            return true;
        }
        // The command keeps no handle of its own: the input's is the one. The input made it as it
        // began; enabled again, it follows it. A coupled angle input makes a plain angle handle,
        // which its row does not drive.
        auto* uses = Kr::queryInterface<Kv::UsesManipulator>(stage.rig.input);
        if (!uses || uses->getExistingManipulators().empty())
            return false;
        Kv::Manipulator* own = uses->getExistingManipulators().front();
        if (typeid(*own) != typeid(*stage.rig.handle))
            return false;
        stage.rig.handle.reset();
        stage.rig.input->disable();
        stage.rig.input->enable();
        stage.follow(own);
        return true;
    }

    /// The cases whose road was driven.
    int m_played = 0;

    static void drive(Stage& stage)
    {
        Kv::Manipulator* handle = stage.handle;
        Kv::CommandInputBase* input = stage.rig.input;
        const auto acts = [&stage](auto...) { stage.perform(); };
        switch (stage.road) {
        case Road::Visibility:
            handle->m_visibilityNotification->subscribe(&stage, acts);
            // A graphics side installed by an earlier test answers that the input's handle shows.
            handle->visible(!handle->visible(), true);
            break;
        case Road::Record: {
            handle->m_placementDataNotification->subscribe(&stage, acts);
            KvTest::PlacementAnswer answer(handle, input);
            handle->requeryPlacementData();
            break;
        }
        case Road::Query: handle->requeryPlacementData(); break;
        case Road::Enabling:
            input->disable();
            input->enable();
            break;
        case Road::Typed: stage.rig.type(0); break;
        default:
            // The graphics side learns of a destroyed handle and drags it no further.
            stage.driving = true;
            if (stage.kind->clicks) {
                stage.rig.drive(*handle);
            } else {
                handle->beginChanges();
                if (stage.handle)
                    stage.rig.drive(*stage.handle);
                if (stage.handle)
                    stage.handle->endChanges();
            }
            stage.driving = false;
            break;
        }
    }
};

} // namespace

TEST_F(ListenersThatDestroyTest, EveryInputWithAHandleOfItsCommandSurvivesEveryListenerThatDestroysItOrEndsItsCommand)
{
    // Ten roads for each value kind, the angle begin for the four angle kinds, eight for the flip.
    playAll(Owner::Command, (11 * 10 + 4 + 8) * 4);
}

TEST_F(ListenersThatDestroyTest, EveryInputWithAHandleOfItsOwnSurvivesEveryListenerThatDestroysItOrEndsItsCommand)
{
    // The coupled angle input makes a plain angle handle: its row is left out.
    playAll(Owner::Input, (10 * 10 + 3 + 8) * 4);
}

namespace {

Kv::RealValueCommandInput* s_managed = nullptr;

/// A command whose distance input makes, shows and places its own handle when it is enabled.
class Managed final : public Extrude {
public:
    Managed(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context, [](Kv::CommandInputSet* set) {
            s_managed = Kv::RealValueCommandInput::make(set, 7, KvTest::makeInfo(L"Depth"), nullptr, true);
            s_managed->managesHUDAndManipulator(true);
        })
    {
    }
};

/// Destroys its input when the input passes a placement query of its handle on.
class QueryDestroyer : public Kv::CommandInputEventSite {
public:
    explicit QueryDestroyer(Kv::CommandInputBase* input)
        : m_input(input)
    {
        Kv::CommandInputEventSource::get().subscribe(this, input);
    }
    ~QueryDestroyer() override { Kv::CommandInputEventSource::get().unsubscribeAll(this); }

    bool destroyed = false;
    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        if (!destroyed && Kr::queryInterface<Kv::CommandInputManipulatorPlacementQueryEvent>(event)) {
            destroyed = true;
            m_input->destroyAdHoc();
        }
    }
    void onPreDeleteCommandInput(Kv::CommandInputEvent*) override
    {
        Kv::CommandInputEventSource::get().unsubscribeAll(this);
    }

private:
    Kv::CommandInputBase* m_input;
};

} // namespace

TEST_F(ListenersThatDestroyTest, AnInputDestroyedByTheCommandThatPlacesItsHandleWhileItIsEnabledStopsThere)
{
    defineInteractive<Managed>(L"ManagedCommand");
    ASSERT_TRUE(run(L"ManagedCommand").isOk());
    Kv::RealValueCommandInput* input = std::exchange(s_managed, nullptr);
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->getExistingManipulators().size(), 1u) << "the input made its handle as it began";
    input->disable();

    QueryDestroyer destroyer(input);
    input->enable();
    EXPECT_TRUE(destroyer.destroyed);
    EXPECT_TRUE(run(L"CancelCommand").isOk());
}

namespace {

/// Cancels the running command when its input begins a change.
class CancelOnBegin : public Kv::CommandInputEventSite {
public:
    CancelOnBegin(Kv::CommandInputBase* input, std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {
        Kv::CommandInputEventSource::get().subscribe(this, input);
    }
    ~CancelOnBegin() override { Kv::CommandInputEventSource::get().unsubscribeAll(this); }

    bool cancelled = false;
    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        if (!cancelled && Kv::isValueChange(event, Kv::ValueChangeContext::Begin)) {
            cancelled = true;
            m_cancel();
        }
    }
    void onPreDeleteCommandInput(Kv::CommandInputEvent*) override
    {
        Kv::CommandInputEventSource::get().unsubscribeAll(this);
    }

private:
    std::function<void()> m_cancel;
};

} // namespace

TEST_F(ListenersThatDestroyTest, ACommandCancelledAsTheDragOfItsInputsOwnHandleBeginsIsNotAskedForItsPromptAfterwards)
{
    defineInteractive<Managed>(L"ManagedCommand");
    ASSERT_TRUE(run(L"ManagedCommand").isOk());
    auto* command = dynamic_cast<Kv::InteractiveCommandBase*>(manager->activeCommand());
    Kv::RealValueCommandInput* input = std::exchange(s_managed, nullptr);
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->getExistingManipulators().size(), 1u);
    Kv::Manipulator* handle = input->getExistingManipulators().front();
    ASSERT_EQ(handle->command(), command) << "the handle belongs to the running command";
    // Enabled again, the input follows the handle it made.
    input->disable();
    input->enable();

    CancelOnBegin canceller(input, [this] { EXPECT_TRUE(run(L"CancelCommand").isOk()); });
    handle->beginChanges();
    EXPECT_TRUE(canceller.cancelled);
    EXPECT_NE(manager->activeCommand(), command);
    runTasks();
}
