// Whoever a running command's input or handle tells something (a site on the input, the command's
// sink, its preview) may destroy the input, destroy the handle or cancel the command, at once or
// through a task. Whatever the input and the handle were doing stops there: nothing freed is used,
// the input tells nothing more, and a drag that lost its handle is closed.

#include "CommandFramework/InteractiveFixture.h"
#include "InputHandlePairs.h"
#include "Inputs/InputTestSupport.h"

#include "Inputs/Values/AngleValueCommandInput.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>

using namespace InteractiveFixture;
using KvTest::HandlePair;
using KvTest::HandlePairRig;
using KvTest::ManipulatorPtr;

namespace {

/// Where the listener acts: on the input's value change that a drag's begin, move or end makes,
/// on the change of a typed value, in the command's sink, in the command's preview, on the begin of
/// an angle input's own event (fired from its drag or from its begin-change hook), on the handle's
/// visibility, on the record it fetched, or on its placement query as the input passes it on.
enum class Road { DragBegin, DragMove, DragEnd, Typed, Sink, Preview, AngleBegin, Visibility, Record, Query };
/// What it does there.
enum class Act { DestroyInput, DestroyHandle, CancelAtOnce, CancelLater };

const char* nameOf(Road road)
{
    constexpr const char* names[] = {"DragBegin", "DragMove",   "DragEnd",    "Typed",  "Sink",
                                     "Preview",   "AngleBegin", "Visibility", "Record", "Query"};
    return names[static_cast<int>(road)];
}

const char* nameOf(Act act)
{
    constexpr const char* names[] = {"DestroyInput", "DestroyHandle", "CancelAtOnce", "CancelLater"};
    return names[static_cast<int>(act)];
}

/// One case of the table, and what the command and the listeners share of it.
struct Stage {
    const HandlePair* pair = nullptr;
    Road road = Road::DragMove;
    Act act = Act::DestroyInput;
    HandlePairRig rig;
    std::function<void()> cancelAtOnce;
    std::function<void()> cancelLater;
    Kv::InteractiveCommandBase* command = nullptr;
    bool dragging = false;
    bool acted = false;
    /// Events of the input heard after the act.
    int toldAfterwards = 0;

    void perform()
    {
        if (acted)
            return;
        acted = true;
        switch (act) {
        case Act::DestroyInput: rig.input->destroyAdHoc(); break;
        case Act::DestroyHandle: rig.handle.reset(); break;
        case Act::CancelAtOnce: cancelAtOnce(); break;
        case Act::CancelLater: cancelLater(); break;
        }
    }
};

Stage* s_stage = nullptr;

/// A command that holds the stage's input and acts in its sink or its preview.
class Dragged final : public Extrude {
public:
    Dragged(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context, [](Kv::CommandInputSet* set) { s_stage->rig = s_stage->pair->make(set); })
    {
        // A valid distance, so that every change previews.
        distance->initialize(5.0);
        s_stage->command = this;
        s_stage->cancelLater = [this] { cancelAndEndCommand(); };
    }

protected:
    void onCommandInputEventSink(Kv::CommandInputEvent* event) override
    {
        if (s_stage->road == Road::Sink && s_stage->dragging
            && Kv::isValueChange(event, Kv::ValueChangeContext::Changed))
            s_stage->perform();
    }
    void onExecuteCommandRequest(bool preview, Kr::Status& status) override
    {
        Extrude::onExecuteCommandRequest(preview, status);
        if (s_stage->road == Road::Preview && s_stage->dragging && preview)
            s_stage->perform();
    }
};

/// A site on the stage's input: acts on the value change of its road, counts what it hears after.
class InputListener : public Kv::CommandInputEventSite {
public:
    explicit InputListener(Stage& stage)
        : m_stage(stage)
        , m_input(stage.rig.input)
    {
        Kv::CommandInputEventSource::get().subscribe(this, m_input);
    }
    ~InputListener() override { Kv::CommandInputEventSource::get().unsubscribeAll(this); }

    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        if (m_stage.acted) {
            ++m_stage.toldAfterwards;
            return;
        }
        if (!actsOn(event))
            return;
        // A command that answers the query and then rebuilds its inputs.
        if (auto* query = Kr::queryInterface<Kv::CommandInputManipulatorPlacementQueryEvent>(event))
            query->getManipulatorPlacementData()->isPlacementDataFetched = true;
        m_stage.perform();
    }
    void onPreDeleteCommandInput(Kv::CommandInputEvent*) override
    {
        Kv::CommandInputEventSource::get().unsubscribeAll(this);
    }

private:
    bool actsOn(Kv::CommandInputEvent* event) const
    {
        using Context = Kv::ValueChangeContext;
        switch (m_stage.road) {
        case Road::DragBegin: return m_stage.dragging && Kv::isValueChange(event, Context::Begin);
        case Road::DragMove: return m_stage.dragging && Kv::isValueChange(event, Context::Changed);
        case Road::DragEnd: return m_stage.dragging && Kv::isValueChange(event, Context::End);
        case Road::Typed: return !m_stage.dragging && Kv::isValueChange(event, Context::Changed);
        case Road::Query: return Kr::queryInterface<Kv::CommandInputManipulatorPlacementQueryEvent>(event) != nullptr;
        case Road::AngleBegin: {
            const auto* angle = Kr::queryInterface<Kv::AngleCommandInputEvent>(event);
            return angle && angle->state() == Kv::AngleCommandInputEvent::eBegin;
        }
        default: return false;
        }
    }

    Stage& m_stage;
    const Kv::CommandInputBase* m_input;
};

struct Case {
    const HandlePair* pair;
    Road road;
    Act act;
};

/// Compares addresses only: the input may be gone.
bool holds(const Kv::CommandInputSet& set, const Kv::CommandInputBase* input)
{
    std::vector<Kv::CommandInputBase*> inputs;
    set.inputs(inputs);
    return std::find(inputs.begin(), inputs.end(), input) != inputs.end();
}

class ListenersThatDestroyTest : public InteractiveTest {
protected:
    ListenersThatDestroyTest() { defineInteractive<Dragged>(L"DraggedCommand"); }
    ~ListenersThatDestroyTest() override { s_stage = nullptr; }

    /// Starts the command with the case's input, drives its road and runs the queued tasks.
    void play(const Case& one)
    {
        Stage stage;
        stage.pair = one.pair;
        stage.road = one.road;
        stage.act = one.act;
        stage.cancelAtOnce = [this] { EXPECT_TRUE(run(L"CancelCommand").isOk()); };
        s_stage = &stage;
        ASSERT_TRUE(run(L"DraggedCommand").isOk());
        ASSERT_NE(stage.rig.input, nullptr);
        if (one.road == Road::AngleBegin && !Kr::queryInterface<Kv::AngleValueCommandInput>(stage.rig.input)) {
            EXPECT_TRUE(run(L"CancelCommand").isOk());
            return;
        }
        Kv::CommandInputSet* set = stage.rig.input->commandInputSet();
        const Kv::CommandInputBase* played = stage.rig.input;
        std::optional<InputListener> listener(std::in_place, stage);

        Kv::Manipulator* handle = stage.rig.handle.get();
        const auto acts = [&stage](auto...) { stage.perform(); };
        if (one.road == Road::Visibility) {
            handle->m_visibilityNotification->subscribe(&stage, acts);
            handle->visible(true, true);
        } else if (one.road == Road::Record) {
            handle->m_placementDataNotification->subscribe(&stage, acts);
            KvTest::PlacementAnswer answer(handle, stage.rig.input);
            handle->requeryPlacementData();
        } else if (one.road == Road::Query) {
            handle->requeryPlacementData();
        } else if (one.road == Road::Typed) {
            stage.rig.input->value(one.pair->typed);
        } else {
            // The graphics side learns of a destroyed handle and drags it no further.
            stage.dragging = true;
            stage.rig.handle->beginChanges();
            if (stage.rig.handle)
                stage.rig.move(one.pair->moveTo);
            if (stage.rig.handle)
                stage.rig.handle->endChanges();
            stage.dragging = false;
        }
        runTasks();
        EXPECT_TRUE(stage.acted) << "the road was reached";

        const bool running = manager->activeCommand() == stage.command;
        switch (one.act) {
        case Act::DestroyInput:
            EXPECT_EQ(stage.toldAfterwards, 0) << "a destroyed input tells nothing more";
            EXPECT_TRUE(running);
            EXPECT_FALSE(holds(*set, played)) << "the input left its set at once";
            break;
        case Act::DestroyHandle: {
            ASSERT_TRUE(running);
            EXPECT_FALSE(stage.rig.input->changing()) << "the drag ended with its handle";
            KvTest::ValueChangeCounter typed(stage.rig.input);
            stage.rig.input->value(one.pair->typed + 1);
            EXPECT_EQ(typed.changed, 1);
            EXPECT_FALSE(stage.rig.input->changing()) << "a typed value ends its change";
            break;
        }
        case Act::CancelAtOnce:
        case Act::CancelLater: EXPECT_FALSE(running); break;
        }
        listener.reset();
        if (manager->activeCommand() == stage.command) {
            EXPECT_TRUE(run(L"CancelCommand").isOk());
        }
        runTasks();
    }
};

} // namespace

TEST_F(ListenersThatDestroyTest, EveryInputWithAHandleSurvivesEveryListenerThatDestroysItOrEndsItsCommand)
{
    const Road roads[] = {Road::DragBegin, Road::DragMove,   Road::DragEnd,    Road::Typed,  Road::Sink,
                          Road::Preview,   Road::AngleBegin, Road::Visibility, Road::Record, Road::Query};
    const Act acts[] = {Act::DestroyInput, Act::DestroyHandle, Act::CancelAtOnce, Act::CancelLater};
    for (const HandlePair& pair : KvTest::allHandlePairs())
        for (const Road road : roads)
            for (const Act act : acts) {
                SCOPED_TRACE(std::string(pair.name) + " " + nameOf(road) + " " + nameOf(act));
                play({&pair, road, act});
                if (HasFatalFailure())
                    return;
            }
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
