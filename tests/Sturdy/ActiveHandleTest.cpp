// One handle of the whole library is the active one. A command that leaves the user's hands with
// its handle still active, in the middle of a drag or after it, must not keep that handle active:
// the next handle the user takes would find it there.

#include "Support/HostFixture.h"
#include "Support/ManipulatorGraphics.h"

#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/Linear/DistanceManipulator.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/AppLog.h"
#include "Model/Selections/Selection.h"

using KvTest::HostTest;

namespace {

const wchar_t* const kPickTop = L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)";

class ActiveHandle : public HostTest {
protected:
    ActiveHandle() { KvTest::installManipulatorGraphics(); }

    /// The distance input of the extrusion on top of the stack, or null.
    Kv::RealValueCommandInput* distanceInput() const
    {
        auto* command = dynamic_cast<Kv::InteractiveCommand*>(activeCommand());
        Kv::CommandInputSet* inputs = command ? command->commandInputSet() : nullptr;
        return inputs ? dynamic_cast<Kv::RealValueCommandInput*>(inputs->getInputMatchingKey(L"Distance", false))
                      : nullptr;
    }

    /// Starts the sample extrusion on the current design's plate and returns its distance handle.
    Kv::DistanceManipulator* extrudeWithHandle()
    {
        run(L"Commands.Start ExtrudeCommand");
        run(kPickTop);
        Kv::RealValueCommandInput* distance = distanceInput();
        if (!distance || distance->getExistingManipulators().empty())
            return nullptr;
        return dynamic_cast<Kv::DistanceManipulator*>(distance->getExistingManipulators().front());
    }

    /// Takes the handle and moves it, without letting it go.
    static void grab(Kv::DistanceManipulator* handle, double distance)
    {
        handle->activateManipulator();
        handle->beginChanges();
        handle->distance(distance);
    }
};

/// Counts the value-end events of one input.
class ValueEnds final : public Kv::CommandInputEventSite {
public:
    explicit ValueEnds(const Kv::CommandInputBase* input) { Kv::CommandInputEventSource::get().subscribe(this, input); }
    ~ValueEnds() override { Kv::CommandInputEventSource::get().unsubscribe(this); }

    int count = 0;

private:
    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        count += Kv::isValueChange(event, Kv::ValueChangeContext::End);
    }
};

} // namespace

TEST_F(ActiveHandle, ADragCutShortBySuspensionIsClosedSoThatTheNextDragOfItsHandleEnds)
{
    Kv::DistanceManipulator* handle = extrudeWithHandle();
    ASSERT_NE(handle, nullptr);
    Kv::RealValueCommandInput* distance = distanceInput();
    grab(handle, 2.0);
    ASSERT_TRUE(distance->changing());

    Kr::Document* other = host().openSampleDesign(L"Other");
    EXPECT_FALSE(distance->changing());

    ASSERT_TRUE(host().setCurrent(design()));
    ValueEnds ends(distance);
    KvTest::ManipulatorGraphics::of(handle)->drag({4.0});
    EXPECT_FALSE(distance->changing());
    EXPECT_EQ(ends.count, 1);

    run(L"Commands.Start CommitCommand");
    EXPECT_NE(KvHost::Host::describe(design()).find(L"distance=4"), std::wstring::npos)
        << Kr::toUtf8(KvHost::Host::describe(design()));
    ASSERT_TRUE(host().setCurrent(other));
}

TEST_F(ActiveHandle, AHandleWhoseCommandIsSuspendedMidDragIsActiveNoMore)
{
    Kv::DistanceManipulator* first = extrudeWithHandle();
    ASSERT_NE(first, nullptr);
    grab(first, 2.0);
    ASSERT_EQ(Kv::Manipulator::activeManipulator(), first);

    // Another document comes forward: the extrusion of the first is suspended in its session.
    Kr::Document* other = host().openSampleDesign(L"Other");
    EXPECT_FALSE(first->isActiveManipulator());
    EXPECT_EQ(Kv::Manipulator::activeManipulator(), nullptr);

    // The user takes a handle there, then goes back and takes the first one again.
    const std::size_t alerts = Kr::bugAlerts().size();
    Kv::DistanceManipulator* second = extrudeWithHandle();
    ASSERT_NE(second, nullptr);
    KvTest::ManipulatorGraphics::of(second)->drag({3.0});
    EXPECT_EQ(Kv::Manipulator::activeManipulator(), second);

    ASSERT_TRUE(host().setCurrent(design()));
    EXPECT_FALSE(second->isActiveManipulator());
    KvTest::ManipulatorGraphics::of(first)->drag({4.0});
    EXPECT_EQ(Kv::Manipulator::activeManipulator(), first);
    EXPECT_EQ(Kr::bugAlerts().size(), alerts);

    run(L"Commands.Start CommitCommand");
    EXPECT_NE(KvHost::Host::describe(design()).find(L"distance=4"), std::wstring::npos)
        << Kr::toUtf8(KvHost::Host::describe(design()));
    ASSERT_TRUE(host().setCurrent(other));
    run(L"Commands.Start CancelCommand");
}

TEST_F(ActiveHandle, ADocumentShownInAnotherWindowComesForwardThereSoThatLeavingItSuspendsItsCommand)
{
    Kv::AssetSession* first = host().activeSession();
    host().switchWindow(1);
    Kr::Document* second = host().openSampleDesign(L"Second");
    Kv::AssetSession* shownBeside = host().activeSession();

    // Choosing the first design brings its own window forward; the second window keeps its own.
    ASSERT_TRUE(host().setCurrent(design()));
    EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
    EXPECT_EQ(host().activeSession(), first);
    EXPECT_EQ(Kv::SessionMgr::get(1, false)->currentAssetSession(), shownBeside);
    ASSERT_TRUE(host().setCurrent(second));
    EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
    host().switchWindow(0);

    // A third design opened beside the first one suspends the first one's command and its handle.
    Kv::DistanceManipulator* handle = extrudeWithHandle();
    ASSERT_NE(handle, nullptr);
    Kv::CommandBase* extrusion = activeCommand();
    grab(handle, 2.0);
    host().openSampleDesign(L"Third");
    EXPECT_TRUE(extrusion->isSuspended());
    EXPECT_EQ(Kv::Manipulator::activeManipulator(), nullptr);

    Kv::DistanceManipulator* third = extrudeWithHandle();
    ASSERT_NE(third, nullptr);
    KvTest::ManipulatorGraphics::of(third)->drag({3.0});
    EXPECT_EQ(Kv::Manipulator::activeManipulator(), third);
    run(L"Commands.Start CancelCommand");
}
