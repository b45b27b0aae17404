// The sample interactive command driven as a recorded transcript drives it: start, type, preview,
// commit or cancel, undo.

#include "Support/HostFixture.h"
#include "Support/ManipulatorGraphics.h"

#include "Samples/ExtrudeCommand.h"

#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/Linear/DistanceManipulator.h"
#include "Sessions/AssetSession.h"

#include "Foundation/Text/Transcript.h"
#include "Model/Selections/Selection.h"
#include "Model/Transactions/Transaction.h"

#include <string>

using KvTest::HostTest;

namespace {

// Drives the sample extrude command through text command lines and checks the input, the handle,
// the design and its undo list after the steps. A pick enables the distance input, a typed value
// or a drag then previews one extrusion, and commit or cancel ends the command. The fixture looks
// up the running command's input and handle afresh on every call, so they turn null once the
// command ends. Lengths typed in mm read back in cm, so 10 mm is 1.
const wchar_t* const kPickTop = L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)";

class ExtrudeTest : public HostTest {
protected:
    ExtrudeTest() { KvTest::installManipulatorGraphics(); }

    /// The distance handle of the running command, or null.
    Kv::DistanceManipulator* handle() const
    {
        // The input is null when no command runs, and it may hold no manipulators, so both are
        // ruled out before front() is called, which is undefined on an empty container.
        Kv::RealValueCommandInput* input = distance();
        if (!input || input->getExistingManipulators().empty())
            return nullptr;
        return dynamic_cast<Kv::DistanceManipulator*>(input->getExistingManipulators().front());
    }

    /// The running command's "Distance" input, or null.
    Kv::RealValueCommandInput* distance() const
    {
        // dynamic_cast of a null pointer gives null, so with no active command the result is null
        // rather than a crash. A test can therefore use a null distance() as the sign that the
        // command has ended.
        auto* command = dynamic_cast<Kv::InteractiveCommand*>(activeCommand());
        Kv::CommandInputSet* inputs = command ? command->commandInputSet() : nullptr;
        return inputs ? dynamic_cast<Kv::RealValueCommandInput*>(inputs->getInputMatchingKey(L"Distance", false))
                      : nullptr;
    }

    std::wstring described() const { return KvHost::Host::describe(design()); }
    std::size_t extrusions() const
    {
        // Counts in the fixture's own design, not in whichever document is active. A preview
        // counts as well as a committed extrusion, so 1 during the command means that one preview
        // stands.
        std::size_t count = 0;
        for (Kr::Entity* entity : design()->activeAsset()->entities())
            count += entity->metaType() == Kr::EntityMetaType::find(KvHost::ExtrudeSample::extrusionType());
        return count;
    }
};

} // namespace

TEST_F(ExtrudeTest, ATypedExpressionPreviewsCommitsAsOneStepAndUndoes)
{
    // Taken before the command starts, so the comparison after the undo covers whatever starting,
    // picking, previewing and committing did to the design.
    const Kr::DesignSnapshot before = design()->snapshot();
    run(L"Commands.Start ExtrudeCommand");
    ASSERT_NE(distance(), nullptr);
    // Nothing picked yet: the dialog has no field for the distance, so a line that types into it
    // has strayed from what a user can do, and changes nothing.
    const Kr::TextCommandResult early = host().run(L"Commands.SetDouble Distance 0 (10 mm + 2.5 mm) ()");
    EXPECT_EQ(early.message(), L"The change of Distance is not valid: the input is disabled and hidden");
    EXPECT_EQ(distance()->value(), 0.0);
    EXPECT_EQ(extrusions(), 0u);
    EXPECT_FALSE(distance()->visible()) << "the distance waits for the pick";

    run(kPickTop);
    EXPECT_TRUE(distance()->visible()) << "a dialog has a field for the distance once the profile is picked";
    EXPECT_TRUE(distance()->enabled());
    // The same line that was refused before the pick now works. The expression in parentheses wins
    // over the number 0 before it: 10 mm + 2.5 mm is 12.5 mm, read back as 1.25.
    run(L"Commands.SetDouble Distance 0 (10 mm + 2.5 mm) ()");
    EXPECT_DOUBLE_EQ(distance()->value(), 1.25);
    EXPECT_EQ(extrusions(), 1u) << Kr::toUtf8(described());

    // A second value replaces the preview instead of adding to it; the last text names it.
    run(L"Commands.SetDouble Distance 0 (2 cm) (depth)");
    EXPECT_EQ(distance()->parameterUserName(), L"depth");
    EXPECT_EQ(extrusions(), 1u) << Kr::toUtf8(described());
    EXPECT_NE(described().find(L"distance=2"), std::wstring::npos) << Kr::toUtf8(described());

    run(L"Commands.Start CommitCommand");
    EXPECT_EQ(distance(), nullptr);
    EXPECT_EQ(extrusions(), 1u);
    // Extrude stands directly under the heading, although two values were previewed before the
    // commit.
    EXPECT_NE(described().find(L"Undo:\n  Extrude\n"), std::wstring::npos) << Kr::toUtf8(described());

    // A single undo must restore the whole starting state; a preview that had left a step of its
    // own would make the snapshots differ.
    EXPECT_TRUE(design()->transactionMgr()->undo());
    EXPECT_EQ(design()->snapshot(), before);
}

TEST_F(ExtrudeTest, CancellingOrABadExpressionLeavesTheDesignAsItWas)
{
    const Kr::DesignSnapshot before = design()->snapshot();
    run(L"Commands.Start ExtrudeCommand");
    run(kPickTop);
    // With the parentheses empty, the plain number is the value.
    run(L"Commands.SetDouble Distance 1.5 () ()");
    EXPECT_EQ(extrusions(), 1u);

    // A failing expression fails the line and keeps the last good value.
    const Kr::TextCommandResult bad = host().run(L"Commands.SetDouble Distance 0 (10 mm +) ()");
    EXPECT_FALSE(bad.succeeded());
    EXPECT_NE(bad.message().find(L"10 mm +"), std::wstring::npos) << Kr::toUtf8(bad.message());
    ASSERT_NE(distance(), nullptr);
    // The value is neither the 0 in the failed line nor a partial 10 mm; it stays at 1.5 while the
    // input reports itself invalid.
    EXPECT_DOUBLE_EQ(distance()->value(), 1.5);
    EXPECT_FALSE(distance()->valid());

    run(L"Commands.Start CancelCommand");
    EXPECT_EQ(distance(), nullptr);
    // Cancelling must take the previewed extrusion away and also leave no undo step behind.
    EXPECT_EQ(design()->snapshot(), before) << Kr::toUtf8(described());
    EXPECT_NE(described().find(L"Undo:\n  (none)\n"), std::wstring::npos) << Kr::toUtf8(described());
}

TEST_F(ExtrudeTest, AnExpressionWithCommasReadsBackFromItsOwnLine)
{
    run(L"Commands.Start ExtrudeCommand");
    run(kPickTop);
    ASSERT_NE(distance(), nullptr);
    // The commas belong to the expression, so the transcript line has to carry them without their
    // being taken as separators. The larger of 1 mm and 3 mm gives 0.3.
    distance()->textChanged(L"max(1 mm, 3 mm)");
    ASSERT_DOUBLE_EQ(distance()->value(), 0.3);
    const std::wstring line = distance()->getTranscriptEntry();

    // Moves the value to 0.5 first, so that the 0.3 found after the replay can come from nowhere
    // but the line.
    distance()->textChanged(L"5 mm");
    run(line);
    EXPECT_DOUBLE_EQ(distance()->value(), 0.3);
    // The expression itself must survive, not just the number it gives.
    EXPECT_EQ(distance()->valueString(), L"max(1 mm, 3 mm)");
    host().cancelRunningCommand();
}

TEST_F(ExtrudeTest, ALineForNoRunningInputOrNoNumberFails)
{
    // A row with start false runs its line with no command active. The messages are matched as
    // substrings. Profile and Distance both exist in the command, but each is refused by the line
    // meant for the other kind of input.
    const struct {
        bool start;
        const wchar_t* line;
        const wchar_t* message;
    } cases[] = {
        {false, L"Commands.SetDouble Distance 1 () ()", L"There is no number input Distance"},
        {true, L"Commands.SetDouble Height 1 () ()", L"There is no number input Height"},
        {true, L"Commands.SetDouble Distance wide () ()", L"The value of Distance is not a number"},
        {true, L"Commands.SetDouble", L"The line ends before the key of the number input"},
        {true, L"Commands.SetDouble Profile 1 () ()", L"There is no number input Profile"},
        {true, L"Commands.SetSelections Distance", L"There is no selection input Distance"},
        {true, L"Commands.SetSelections Profile \"Design/Plate:9\" (0,0,5)",
         L"Cannot pick Design/Plate:9 for Profile: there is no such object"},
        {true, L"Commands.SetSelections Profile \"Design/Plate:1\" (0,a,5)",
         L"Cannot pick Design/Plate:1 for Profile: the point (0,a,5) cannot be read"},
        {true, L"Commands.SetSelections Profile \"Design/Plate:1\"",
         L"The line ends before the point of Design/Plate:1"},
    };
    for (const auto& line : cases) {
        if (line.start)
            run(L"Commands.Start ExtrudeCommand");
        // Nothing is picked in these rows, so Distance is still disabled, yet the word "wide" is
        // reported as not a number rather than as a change to a disabled input.
        const Kr::TextCommandResult result = host().run(line.line);
        EXPECT_FALSE(result.succeeded()) << Kr::toUtf8(line.line);
        EXPECT_NE(result.message().find(line.message), std::wstring::npos) << Kr::toUtf8(result.message());
        // Ends the command before the next row, so that every started row meets a fresh one.
        host().cancelRunningCommand();
    }
    EXPECT_EQ(extrusions(), 0u);
}

TEST_F(ExtrudeTest, APickPlacesTheHandleAndADragPreviewsCommitsAndUndoes)
{
    const Kr::DesignSnapshot before = design()->snapshot();
    run(L"Commands.Start ExtrudeCommand");
    ASSERT_NE(distance(), nullptr);
    EXPECT_FALSE(distance()->enabled());

    run(kPickTop);
    ASSERT_TRUE(distance()->enabled());
    // This pointer is kept through the drag and the typed value, and is last used before the
    // commit ends the command.
    Kv::DistanceManipulator* dragged = handle();
    ASSERT_NE(dragged, nullptr);
    ASSERT_NE(KvTest::ManipulatorGraphics::of(dragged), nullptr);
    EXPECT_TRUE(KvTest::ManipulatorGraphics::of(dragged)->shown());

    // The drag passes through three distances and the last one counts: the value ends at 3 with
    // one extrusion, not three.
    KvTest::ManipulatorGraphics::of(dragged)->drag({0.5, 2.0, 3.0});
    host().drain();
    EXPECT_DOUBLE_EQ(distance()->value(), 3.0);
    EXPECT_EQ(extrusions(), 1u);
    EXPECT_NE(described().find(L"distance=3"), std::wstring::npos) << Kr::toUtf8(described());

    // A value typed afterwards moves the handle.
    run(L"Commands.SetDouble Distance 0 (15 mm) ()");
    // The link runs both ways: the drag set the input, and now 15 mm typed into the input puts the
    // same handle at 1.5.
    EXPECT_DOUBLE_EQ(dragged->distance(), 1.5);

    run(L"Commands.Start CommitCommand");
    EXPECT_NE(described().find(L"distance=1.5"), std::wstring::npos) << Kr::toUtf8(described());
    EXPECT_TRUE(design()->transactionMgr()->undo());
    EXPECT_EQ(design()->snapshot(), before);
}

TEST_F(ExtrudeTest, APickPutsTheHandleOnThePickedPointPointingUp)
{
    run(L"Commands.Start ExtrudeCommand");
    // The handle exists as soon as the command starts, but it has no place until a profile is
    // picked.
    ASSERT_NE(handle(), nullptr);
    EXPECT_FALSE(KvTest::ManipulatorGraphics::of(handle())->placed()) << "nothing picked, nowhere to stand";

    // A point other than the one in the shared pick line, so the handle's origin has to follow the
    // pick's coordinates.
    run(L"Commands.SetSelections Profile \"Design/Plate:1\" (2,3,5)");
    const KvTest::ManipulatorGraphics* graphics = KvTest::ManipulatorGraphics::of(handle());
    ASSERT_NE(graphics, nullptr);
    ASSERT_TRUE(graphics->placed());
    EXPECT_EQ(graphics->origin(), OvGePoint3d(2, 3, 5));
    EXPECT_EQ(graphics->direction(), OvGeVector3d(0, 0, 1));
    host().cancelRunningCommand();
}

TEST_F(ExtrudeTest, ARecordedPickAndDragReplayToTheSameDesign)
{
    auto& transcript = Kr::TranscriptMgr::get();
    transcript.startRecording(true);
    run(L"Commands.Start ExtrudeCommand");
    run(kPickTop);
    ASSERT_NE(handle(), nullptr);
    KvTest::ManipulatorGraphics::of(handle())->drag({1.0, 2.25});
    host().drain();
    run(L"Commands.Start CommitCommand");
    transcript.stopRecording();
    // A copy of the recorded lines, taken with the snapshot while the first document is still
    // open; both are needed after it closes.
    const std::vector<std::wstring> lines = transcript.lines();
    const Kr::DesignSnapshot recorded = design()->snapshot();
    // Makes sure the recorded run really extruded by the drag's last distance, so the final
    // comparison cannot pass on two untouched designs.
    ASSERT_NE(described().find(L"distance=2.25"), std::wstring::npos) << Kr::toUtf8(described());

    ASSERT_TRUE(host().closeDocument(design()));
    Kr::Document* fresh = host().openSampleDesign();
    EXPECT_TRUE(transcript.replayScript(lines).isOk()) << Kr::toUtf8(transcript.script());
    host().drain();
    // The two snapshots come from different documents and are compared by their text.
    EXPECT_EQ(fresh->snapshot().toString(), recorded.toString()) << Kr::toUtf8(transcript.script());
}

TEST_F(ExtrudeTest, APickReadsItsPathInTheDocumentTheCommandRunsIn)
{
    const Kr::DesignSnapshot first = design()->snapshot();
    Kr::Document* second = host().openSampleDesign(L"Second");
    // The rest of the test depends on the newly opened document being the active one, while
    // design() still names the first.
    ASSERT_EQ(host().activeSession()->asset()->document(), second);

    run(L"Commands.Start ExtrudeCommand");
    run(kPickTop);
    run(L"Commands.SetDouble Distance 0 (10 mm) ()");
    run(L"Commands.Start CommitCommand");

    // The picked path reads the same as in the first design, so resolving it in the wrong document
    // would show up here as a change.
    EXPECT_EQ(design()->snapshot(), first) << Kr::toUtf8(described());
    const std::wstring extruded = KvHost::Host::describe(second);
    // 10 mm reads back as distance 1, and both the extrusion and its undo step belong to the
    // second document.
    EXPECT_NE(extruded.find(L"parent 1 distance=1\n"), std::wstring::npos) << Kr::toUtf8(extruded);
    EXPECT_NE(extruded.find(L"Undo:\n  Extrude\n"), std::wstring::npos) << Kr::toUtf8(extruded);
}
