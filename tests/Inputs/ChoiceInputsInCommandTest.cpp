// The choice inputs inside a running interactive command: which of their changes and reports make
// the command preview again.

#include "CommandFramework/InteractiveFixture.h"
#include "InputTestSupport.h"

#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"

using namespace InteractiveFixture;

namespace {

/// The inputs an extrusion adds after its distance: a mode to choose and a check box.
struct ChoiceInputs {
    Kv::DropDownValueCommandInput* mode = nullptr;
    Kv::BoolValueCommandInput* bothSides = nullptr;

    void make(Kv::CommandInputSet* set)
    {
        mode = Kv::DropDownValueCommandInput::make(set, 1, KvTest::makeInfo(L"Mode"));
        mode->items({KvTest::makeInfo(L"Join"), KvTest::makeInfo(L"Cut")});
        bothSides = Kv::BoolValueCommandInput::make(set, 2, KvTest::makeInfo(L"Both sides"));
    }
};

// The choices are made with the command's own set, so that the command follows their events.
class Chooser : public ChoiceInputs, public Extrude {
public:
    Chooser(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context, [this](Kv::CommandInputSet* set) { ChoiceInputs::make(set); })
    {
    }
};

class ChoiceInputsInCommandTest : public InteractiveTest {
protected:
    Chooser* start()
    {
        Chooser* const* made = defineInteractive<Chooser>(L"ChooseCommand");
        EXPECT_TRUE(run(L"ChooseCommand").isOk());
        runTasks();
        EXPECT_EQ(manager->activeCommand(), *made);
        return *made;
    }
};

} // namespace

TEST_F(ChoiceInputsInCommandTest, ButtonsOfTheListAndTheCheckBoxPreviewWhileHoverAndOpeningDoNot)
{
    const std::size_t before = entities();
    Chooser* command = start();
    command->distance->value(5.0);
    Kv::Info* cut = command->mode->items()[1];
    command->mode->listSelectionChanged(cut);
    ASSERT_EQ(command->requests, 2) << "the distance and the pick each preview";

    command->mode->prepareList();
    command->mode->focusOn(cut);
    command->mode->focusOff(cut);
    command->mode->dropDownMenuCanceled();
    EXPECT_EQ(command->requests, 2) << "opening, hovering and cancelling the list preview nothing";

    command->mode->dropDownEditDeleteButtonClicked(cut);
    EXPECT_EQ(command->requests, 3);
    command->mode->dropDownPushButtonClicked(cut);
    command->mode->dropDownItemAsButtonClicked();
    EXPECT_EQ(command->requests, 5);
    EXPECT_EQ(command->mode->selectedItem(), cut);
    EXPECT_EQ(command->mode->value(), L"Cut");

    command->bothSides->value(true);
    EXPECT_EQ(command->requests, 6);
    EXPECT_EQ(entities(), before + 1) << "each preview replaces the last";
}
