/*
 * Exercises a number input that has one linear handle, from creating the handle through showing,
 * dragging and querying it to tearing it down. Changes of the handle come back through the input's
 * sink, which writes each one down, so a test can compare what the handle did with the state the
 * input ended in. A handle exists only after a test asks for one with beginUsingManipulator or
 * getManipulators, so that call comes before anything that looks at it.
 */
#include "ManipulatorFixture.h"

#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandResult.h"
#include "Foundation/Text/Transcript.h"
#include "Inputs/InputTestSupport.h"
#include "Inputs/Values/UsesManipulator.h"
#include "Manipulators/ManipulatorPlacementData.h"

using namespace KvTest;

namespace {

/// A number input with one linear handle, whose sink writes down what reached it.
class HandleInput : public Kv::CommandInput<double>, public Kv::UsesManipulator {
    KR_INTERFACE(HandleInput, Kv::CommandInput<double>)

public:
    // Pairs construction with postCreation. The constructor is protected, so a test cannot get an
    // input that skipped the second step.
    static HandleInput* make(Kv::CommandInputSet* set, const std::wstring& key)
    {
        auto* input = new HandleInput(set, makeInfo(key));
        input->postCreation();
        return input;
    }

    struct Sunk {
        // Remains 0 for an event that is not a change event.
        int context = 0;
        bool changesEnding = false;
    };
    std::vector<Sunk> sunk;
    int created = 0;
    /// The change context on which the sink destroys the input, as a listener of its value may.
    int destroyOn = 0;

    void enableHandles(bool requery) { Kv::UsesManipulator::onEnabled(requery); }
    void disableHandles() { Kv::UsesManipulator::onDisabled(); }
    using Kv::UsesManipulator::beginUsingManipulator;
    using Kv::UsesManipulator::endUsingManipulator;

    // Looks without creating: an input that has no handle yet gives null instead of calling
    // front() on an empty list. The cast holds because createManipulators adds nothing but a
    // TestLinearManipulator.
    TestLinearManipulator* handle() const
    {
        return hasManipulator() ? static_cast<TestLinearManipulator*>(getExistingManipulators().front()) : nullptr;
    }

protected:
    HandleInput(Kv::CommandInputSet* set, Kv::Info* info)
        : Kv::CommandInput<double>(set, 0, info)
    {
    }

    void onValidate() override { valid(true); }
    void onCreateTranscriptEntry(std::wstring&) override {}

    void createManipulators(std::vector<Kv::Manipulator*>& manipulators) override
    {
        ++created;
        manipulators.push_back(TestLinearManipulator::make());
    }
    void onManipulatorEventSink(Kv::ManipulatorEvent* event) override
    {
        const auto* change = event->query<Kv::ManipulatorChangeEvent>();
        // Written down before the input may be destroyed, since sunk is a member and must not be
        // touched after destroyAdHoc. The default destroyOn of 0 destroys nothing during a drag,
        // as the three drag contexts are not 0.
        sunk.push_back({change ? change->context() : 0, changesEnding()});
        if (change && change->context() == destroyOn)
            destroyAdHoc();
    }
};

class UsesManipulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installManipulatorGraphics();
        holder.set->begin();
    }

    std::size_t queuedTasks() const { return Kr::Application::get()->tasks(false)->tasks(nullptr).size(); }

    // Must stay above input, whose initializer already reads holder.set.
    SetHolder holder;
    HandleInput* input = HandleInput::make(holder.set, L"Distance");
};

} // namespace

TEST_F(UsesManipulatorTest, EnablingAnInputWithoutHandlesShowsSubscribesAndPostsNothing)
{
    // Hidden first, so that an enabling that showed the input would be noticed.
    input->hide();
    const auto before = queuedTasks();
    input->enableHandles(true);

    EXPECT_FALSE(input->hasManipulator()) << "enabling creates no handle";
    EXPECT_FALSE(input->visible());
    EXPECT_EQ(queuedTasks(), before);
}

TEST_F(UsesManipulatorTest, HandlesAreCreatedOnceAndDestroyedWhenTheInputStopsUsingThem)
{
    const auto& first = input->getManipulators();
    ASSERT_EQ(first.size(), 1u);
    auto* handle = first.front();
    // The handle was already made by getManipulators, so this call must keep it: same pointer, and
    // created still 1.
    input->beginUsingManipulator();
    EXPECT_EQ(input->getManipulators().front(), handle);
    EXPECT_EQ(input->created, 1);
    EXPECT_TRUE(input->usesManipulator(handle));

    int deleted = 0;
    int key = 0;
    handle->m_preDeleteNotification->subscribe(&key, [&](bool) { ++deleted; });
    input->endUsingManipulator();
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(input->hasManipulator());
}

TEST_F(UsesManipulatorTest, EnablingShowsTheInputAndItsHandleAndAsksForAMouseMoveUnlessReplaying)
{
    input->beginUsingManipulator();
    input->hide();
    const auto before = queuedTasks();

    input->enableHandles(false);
    EXPECT_TRUE(input->visible());
    EXPECT_TRUE(input->handle()->visible());
    EXPECT_EQ(queuedTasks(), before + 1);

    input->disableHandles();
    EXPECT_FALSE(input->handle()->visible());
    EXPECT_FALSE(input->visible());

    // Enabling from inside a replayed script is the difference from the first round. The visible
    // handle proves that the command ran, and the count remains at before + 1, the single task
    // from the first enabling.
    Kr::FunctionTextCommand enable(L"HandleTest", L"Enable", L"Enables the handle input",
                                   [&](const Kr::TextCommandParameters&) {
                                       input->enableHandles(false);
                                       return Kr::TextCommandResult();
                                   });
    ASSERT_TRUE(Kr::TranscriptMgr::get().replayScript(std::vector<std::wstring>{L"HandleTest.Enable"}).isOk());
    EXPECT_TRUE(input->handle()->visible());
    EXPECT_EQ(queuedTasks(), before + 1) << "a replay asks for no mouse move";
}

TEST_F(UsesManipulatorTest, WithoutHideOnDisableOnlyTheHandlesAreHidden)
{
    input->beginUsingManipulator();
    input->hideInputOnDisable(false);
    input->enableHandles(false);
    input->disableHandles();
    EXPECT_FALSE(input->handle()->visible());
    EXPECT_TRUE(input->visible());
}

TEST_F(UsesManipulatorTest, ADragMarksTheChangeAsNotTypedAndEndsWithTheFocusOnTheInput)
{
    input->beginUsingManipulator();
    input->enableHandles(false);
    std::vector<bool> focus;
    int key = 0;
    input->focusNotification()->subscribe(&key, [&](bool on) { focus.push_back(on); });

    // Starts from true so that both outcomes show: the loose move must leave it, the drag step
    // must clear it.
    input->editedByUI(true);
    input->handle()->distance(1.0);
    EXPECT_TRUE(input->editedByUI()) << "a move without a begun drag is not the handle's";

    auto* handle = input->handle();
    handle->beginChanges();
    EXPECT_TRUE(input->hasDragBegin());
    handle->distance(2.0);
    EXPECT_FALSE(input->editedByUI());
    handle->endChanges();
    EXPECT_FALSE(input->hasDragBegin());
    EXPECT_EQ(focus, (std::vector<bool>{true}));

    // One record each for the loose move, the begin, the drag step and the end, so index 2 is the
    // step to 2.0 and index 3 the end.
    ASSERT_EQ(input->sunk.size(), 4u);
    EXPECT_EQ(input->sunk[3].context, Kv::ManipulatorChangeEvent::eChangesEnd);
    EXPECT_TRUE(input->sunk[3].changesEnding);
    EXPECT_FALSE(input->sunk[2].changesEnding);
}

TEST_F(UsesManipulatorTest, AnInputDestroyedFromInsideADragStepTakesItsHandleWithItSafely)
{
    for (const int context : {Kv::ManipulatorChangeEvent::eChangesBegin, Kv::ManipulatorChangeEvent::eChanged,
                              Kv::ManipulatorChangeEvent::eChangesEnd}) {
        // The key can be used again each round because the input of the round before is gone,
        // which the lookup at the end checks.
        auto* doomed = HandleInput::make(holder.set, L"Doomed");
        doomed->beginUsingManipulator();
        doomed->enableHandles(false);
        doomed->destroyOn = context;
        TestLinearManipulator* handle = doomed->handle();

        handle->beginChanges();
        // Each round stops at the call that destroys the input. The handle goes with it, so a
        // further call would run on a deleted object: a begin round makes one call, a change round
        // two, an end round three.
        if (context != Kv::ManipulatorChangeEvent::eChangesBegin)
            handle->distance(1.0);
        if (context == Kv::ManipulatorChangeEvent::eChangesEnd)
            handle->endChanges();
        EXPECT_EQ(holder.set->getInputMatchingKey(L"Doomed", false), nullptr) << context;
    }
}

TEST_F(UsesManipulatorTest, APlacementQueryNamesTheInputAndReachesTheCommandAsAnInputEventEvenWithoutCommand)
{
    input->beginUsingManipulator();
    input->enableHandles(false);
    EventLog events(input);
    events.onEvent = [&](Kv::CommandInputEvent* event) {
        if (auto* query = Kr::queryInterface<Kv::CommandInputManipulatorPlacementQueryEvent>(event)) {
            auto* record = query->getManipulatorPlacementData();
            EXPECT_EQ(record->HUDItemName, L"Distance");
            EXPECT_EQ(record->commandInput, input);
            record->isPlacementDataFetched = true;
        }
    };

    input->requeryManipulatorPlacementData();
    EXPECT_EQ(input->handle()->fetchedRecords, 1);
    EXPECT_TRUE(input->sunk.empty()) << "a query never reaches the sink";
}
