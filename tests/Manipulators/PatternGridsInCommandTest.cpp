// The grid inputs inside a running interactive command, where they make their own handles.

#include "CommandFramework/InteractiveFixture.h"
#include "InputHandlePairs.h"
#include "Inputs/InputTestSupport.h"
#include "ManipulatorFixture.h"

#include "Common/Info/Info.h"
#include "Inputs/Values/OneDGridCommandInput.h"
#include "Manipulators/Patterns/OneDGridManipulator.h"
#include "Manipulators/Patterns/RectangularGridManipulator.h"

#include <functional>
#include <utility>

using namespace InteractiveFixture;

namespace {

Kv::Info* sharedInfo(const wchar_t* key)
{
    return new Kv::Info(key, key, static_cast<Kr::ImageSetResource*>(nullptr));
}

/// An extrusion with a one-direction grid among its inputs.
class Patterned : public Extrude {
public:
    Patterned(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context)
    {
        static Kv::Info* const distance = sharedInfo(L"RowDistance");
        static Kv::Info* const count = sharedInfo(L"RowCount");
        static Kv::Info* const direction = sharedInfo(L"RowDirection");
        grid = Kv::OneDGridCommandInput::make(commandInputSet(), 7, KvTest::makeInfo(L"Row"), distance, count,
                                              direction, nullptr, false);
    }

    Kv::OneDGridCommandInput* grid = nullptr;
};

class PatternGridsInCommandTest : public InteractiveTest {
protected:
    Patterned* start()
    {
        Patterned* const* made = defineInteractive<Patterned>(L"PatternCommand");
        EXPECT_TRUE(run(L"PatternCommand").isOk());
        return *made;
    }
};

} // namespace

TEST_F(PatternGridsInCommandTest, TheGridInputMakesBeginsAndFollowsItsOwnHandle)
{
    Patterned* command = start();
    ASSERT_NE(command, nullptr);
    Kv::OneDGridManipulator* handle = command->grid->getOneDGridManipulator();
    ASSERT_NE(handle, nullptr);
    const std::vector<Kv::CommandInputBase*> children = command->grid->childCommandInputs();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[1], handle->distanceValueCmdInput());

    std::vector<bool> shown;
    handle->m_visibilityNotification->subscribe(
        &shown, [&shown](Kv::Manipulator::structVisiblity visibility) { shown.push_back(visibility.show); });
    command->grid->enable();
    EXPECT_TRUE(handle->distanceValueCmdInput()->enabled());

    handle->spacingValueCmdInput()->value(1.0);
    EXPECT_EQ(command->grid->value().countParam().value(), 1);
    handle->spacingValueCmdInput()->value(4.0);
    EXPECT_EQ(command->grid->value().countParam().value(), 4);
    EXPECT_EQ(shown.back(), true) << "two entries or more show the handle";

    handle->beginChanges();
    handle->distance(2.5);
    handle->endChanges();
    EXPECT_DOUBLE_EQ(command->grid->value().distanceParam().value(), 2.5);
    handle->m_visibilityNotification->unsubscribe(&shown);

    EXPECT_TRUE(run(L"CancelCommand").isOk());
}

TEST_F(PatternGridsInCommandTest, TheRectangularGridListsItsDirectionsChildInputsAndRetitlesTheirDistances)
{
    Patterned* command = start();
    ASSERT_NE(command, nullptr);
    KvTest::ManipulatorPtr<Kv::RectangularGridManipulator> handle{Kv::RectangularGridManipulator::make(command, true)};
    handle->begin();
    handle->enable();

    std::vector<Kv::CommandInputBase*> inputs;
    handle->getCommandInputs(inputs);
    EXPECT_EQ(inputs.size(), 4u + 5u + 4u) << "a separator and a group before the first direction's inputs";

    Kv::OneDGridManipulator* first = handle->uGridInput()->getOneDGridManipulator();
    ASSERT_NE(first, nullptr);
    handle->setExtentDistanceType(false);
    EXPECT_EQ(first->distanceValueCmdInput()->info()->tooltip().description(),
              L"Specify the distance value between each pattern instance along this axis.");
    handle->setExtentDistanceType(true);
    EXPECT_EQ(first->distanceValueCmdInput()->info()->tooltip().description(),
              L"Specify the distance value for the full extent of the pattern along this axis.");

    // A count typed into the first direction reaches the pattern through its grid input.
    first->spacingValueCmdInput()->value(6.0);
    EXPECT_EQ(handle->gridData().uRowCountParam().value(), 6);

    EXPECT_TRUE(run(L"CancelCommand").isOk());
    handle.reset();
}

namespace {

/// Calls `heard` each time a handle asks for its placement.
class PlacementAsked final : public Kv::ManipulatorEventSite {
public:
    PlacementAsked(const Kv::Manipulator* handle, std::function<void()> heard)
        : m_heard(std::move(heard))
    {
        Kv::ManipulatorEventSource::get().subscribe(this, handle);
    }
    ~PlacementAsked() override { Kv::ManipulatorEventSource::get().unsubscribeAll(this); }

    void onManipulatorEvent(Kv::ManipulatorEvent* event) override
    {
        if (event && event->query<Kv::ManipulatorPlacementQueryEvent>())
            m_heard();
    }

private:
    std::function<void()> m_heard;
};

} // namespace

// Once it has its record, the rectangular grid asks each direction's handle for its placement in
// turn. The command that answers the first may destroy the second direction, or the grid: the grid
// goes on only over what is left.
TEST_F(PatternGridsInCommandTest, TheRectangularGridGoesOnOverWhatAnAnswerOfItsFirstDirectionLeft)
{
    for (const bool destroysTheGrid : {false, true}) {
        SCOPED_TRACE(destroysTheGrid ? "destroys the grid" : "destroys the second direction");
        Patterned* command = start();
        ASSERT_NE(command, nullptr);
        KvTest::ManipulatorPtr<Kv::RectangularGridManipulator> grid{
            Kv::RectangularGridManipulator::make(command, true)};
        grid->begin();
        grid->enable();
        Kv::OneDGridManipulator* first = grid->uGridInput()->getOneDGridManipulator();
        ASSERT_NE(first, nullptr);
        bool acted = false;
        PlacementAsked asked(first, [&] {
            if (std::exchange(acted, true))
                return;
            if (destroysTheGrid)
                grid.reset();
            else
                grid->vGridInput()->destroy();
        });
        {
            KvTest::PlacementAnswer answer(grid.get(), nullptr);
            grid->requeryPlacementData();
        }
        EXPECT_TRUE(acted);
        if (destroysTheGrid) {
            EXPECT_FALSE(grid);
        } else {
            ASSERT_TRUE(grid);
            EXPECT_EQ(grid->vGridInput(), nullptr);
        }
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        grid.reset();
    }
}
