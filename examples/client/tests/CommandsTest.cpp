// The client's commands in the installed host fixture, loaded from the library as kvhost loads it.

#include "KvHost/HostTest.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/CommandInputSet.h"

#include <string>

namespace {

class CommandsTest : public KvHost::HostTest {
protected:
    CommandsTest()
        : KvHost::HostTest({MY_COMMANDS_LIBRARY})
    {
    }

    /// The input of the running command's dialog with the key, or null.
    template <class Input = Kv::CommandInputBase>
    Input* input(const std::wstring& key) const
    {
        auto* dialog = dynamic_cast<Kv::InteractiveCommandBase*>(activeCommand());
        Kv::CommandInputSet* inputs = dialog ? dialog->commandInputSet() : nullptr;
        return inputs ? dynamic_cast<Input*>(inputs->getInputMatchingKey(key, false)) : nullptr;
    }

    bool holds(const std::string& text) const { return described().find(text) != std::string::npos; }
};

TEST_F(CommandsTest, TheDiameterComesBackWithThePlateAndMakesOneUndoableHole)
{
    run(L"Commands.Start HoleCommand");
    ASSERT_NE(input(L"Diameter"), nullptr);
    EXPECT_FALSE(input(L"Diameter")->visible());
    EXPECT_FALSE(input(L"Diameter")->enabled());

    run(L"Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)");
    EXPECT_TRUE(input(L"Diameter")->visible());
    EXPECT_TRUE(input(L"Diameter")->enabled());

    run(L"Commands.SetDouble Diameter 0 (8 mm) ()");
    run(L"Commands.Start CommitCommand");
    EXPECT_TRUE(holds("Hole:3 parent 1 diameter=0.8\n")) << described();
    EXPECT_TRUE(holds("Undo:\n  Hole\n")) << described();
}

TEST_F(CommandsTest, ASlotKeepsItsEndsAndThroughAndCancellingOneKeepsNothing)
{
    const std::string before = described();
    run(L"Commands.Start SlotCommand");
    run(L"Commands.SetSelections Plate \"Design/Plate:1\" (1,0,5)");
    run(L"Commands.SetDouble Length 0 (20 mm) ()");
    ASSERT_NE(described(), before);
    run(L"Commands.Start CancelCommand");
    EXPECT_EQ(described(), before);

    run(L"Commands.Start SlotCommand");
    run(L"Commands.SetSelections Plate \"Design/Plate:1\" (1,0,5)");
    run(L"Commands.SetDouble Length 0 (20 mm) ()");
    // As the user chooses them in the dialog.
    input<Kv::DropDownValueCommandInput>(L"Ends")->listSelectionChanged(
        input<Kv::DropDownValueCommandInput>(L"Ends")->itemBy(Kv::DropDownValueCommandInput::eKey, L"Square", nullptr));
    input<Kv::BoolValueCommandInput>(L"Through")->value(true);
    run(L"Commands.Start CommitCommand");
    EXPECT_TRUE(holds("length=2")) << described();
    EXPECT_TRUE(holds("ends=\"Square\"")) << described();
    EXPECT_TRUE(holds("through=1")) << described();
    EXPECT_TRUE(holds("Undo:\n  Slot\n")) << described();
}

} // namespace
