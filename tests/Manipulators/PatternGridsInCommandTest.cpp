// The grid inputs inside a running interactive command, where they make their own handles.

#include "CommandFramework/InteractiveFixture.h"
#include "Inputs/InputTestSupport.h"
#include "ManipulatorFixture.h"

#include "Common/Info/Info.h"
#include "Inputs/Values/OneDGridCommandInput.h"
#include "Manipulators/Patterns/OneDGridManipulator.h"
#include "Manipulators/Patterns/RectangularGridManipulator.h"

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
