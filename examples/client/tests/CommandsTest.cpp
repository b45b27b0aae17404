// The client's commands in the installed host fixture, loaded from the library as kvhost loads it.

#include "KvHost/Host.h"
#include "KvHost/HostTest.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/Linear/LinearManipulator.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"
#include "presets/CommandPresetsTranscriptingWrapper.h"
#include "presets/SupportsCommandPresets.h"

#include "Foundation/Data/JSON.h"
#include "Geometry/TypesJSON.h"

#include <dlfcn.h>

#include <cstddef>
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

    /// How often the design lists the text.
    std::size_t count(const std::string& text) const
    {
        const std::string design = described();
        std::size_t found = 0;
        for (std::size_t at = design.find(text); at != std::string::npos; at = design.find(text, at + 1))
            ++found;
        return found;
    }

    /// The preset set of the running command, or null.
    Kv::CommandPresets* presets() const
    {
        const auto* support = Kr::queryInterface<Kv::SupportsCommandPresets>(activeCommand());
        return support ? support->commandPresets() : nullptr;
    }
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

TEST_F(CommandsTest, TheDragOfTheSlotsHandleStandsOnThePickAndSetsTheLength)
{
    run(L"Commands.Start SlotCommand");
    run(L"Commands.SetSelections Plate \"Design/Plate:1\" (1,0,5)");
    auto* length = input<Kv::RealValueCommandInput>(L"Length");
    ASSERT_NE(length, nullptr);
    ASSERT_EQ(length->getExistingManipulators().size(), 1u);
    // No line moves a handle: the test drives it as the graphics would, through its own operations.
    auto* handle = dynamic_cast<Kv::LinearManipulator*>(length->getExistingManipulators().front());
    ASSERT_NE(handle, nullptr);

    // The record the command answered the handle's placement query with.
    Kr::JSONNode placement;
    handle->getPlacementData(placement);
    OvGePoint3d at;
    OvGeVector3d direction;
    ASSERT_TRUE(Kr::Types::JSONToPoint3d(placement, at, "initialPosition")) << placement.stringify();
    ASSERT_TRUE(Kr::Types::JSONToVector3d(placement, direction, "direction")) << placement.stringify();
    EXPECT_EQ(at, OvGePoint3d(1, 0, 5));
    EXPECT_EQ(direction, OvGeVector3d(0, 0, 1));

    handle->beginChanges();
    handle->distance(1.0);
    handle->distance(1.5);
    handle->endChanges();
    EXPECT_DOUBLE_EQ(length->value(), 1.5);

    run(L"Commands.Start CommitCommand");
    EXPECT_TRUE(holds("length=1.5")) << described();
}

TEST_F(CommandsTest, TheTableOfDiametersFollowsTheCountAndEachRowMakesAHole)
{
    run(L"Commands.Start HoleRowCommand");
    run(L"Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)");
    auto* table = input<Kv::TableCommandInput>(L"Diameters");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);

    run(L"Commands.SetIntValue Count 4");
    EXPECT_EQ(table->rows(), 4);
    // A row made while the command runs is as usable as the rows made with the dialog.
    Kv::CommandInputBase* fourth = input(L"Diameter4");
    ASSERT_NE(fourth, nullptr);
    EXPECT_TRUE(fourth->enabled() && fourth->visible() && fourth->valid());
    run(L"Commands.SetDouble Diameter4 0 (8 mm) ()");

    run(L"Commands.SetIntValue Count 3");
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(input(L"Diameter4"), nullptr);
    run(L"Commands.Start CommitCommand");
    EXPECT_EQ(count(" parent 1 diameter="), 3u) << described();
    EXPECT_TRUE(holds("Undo:\n  Hole row\n")) << described();
}

TEST_F(CommandsTest, AClickIntoARowOfDiametersMakesItTheCurrentOneAsItsLineReplays)
{
    run(L"Commands.Start HoleRowCommand");
    run(L"Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)");
    auto* table = input<Kv::TableCommandInput>(L"Diameters");
    ASSERT_NE(table, nullptr);
    for (const int row : {1, 0, 1}) {
        run(L"Commands.ActivateTableCommandInputRow Diameters Diameter" + std::to_wstring(row + 1) + L" "
            + std::to_wstring(row) + L" 0");
        EXPECT_EQ(table->currentRow(), row);
    }
    run(L"Commands.Start CancelCommand");
}

TEST_F(CommandsTest, ThePresetMadeDefaultStartsTheNextRowAndTheFixtureTakesItBack)
{
    run(L"Commands.Start HoleRowCommand");
    ASSERT_NE(presets(), nullptr);
    const std::size_t before = presets()->sortedUserPresets().size();
    run(L"Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)");
    run(L"Commands.SetIntValue Count 5");
    run(L"Commands.SetDouble Spacing 0 (15 mm) ()");
    // As the user keeps the values and makes them the default in the dialog's preset menu.
    Kv::CommandPresetsTranscriptingWrapper user(presets());
    const boost::uuids::uuid five = presets()->newId();
    ASSERT_TRUE(user.addPreset(five, L"Five"));
    ASSERT_TRUE(user.defaultPresetId(five));
    run(L"Commands.Start CancelCommand");

    run(L"Commands.Start HoleRowCommand");
    EXPECT_EQ(input<Kv::TableCommandInput>(L"Diameters")->rows(), 5);
    EXPECT_DOUBLE_EQ(input<Kv::RealValueCommandInput>(L"Spacing")->value(), 1.5);
    EXPECT_EQ(presets()->sortedUserPresets().size(), before + 1);
    // The fixture removes "Five" and gives the default back when the test ends.
}

// The host ends the slot that is still open, with a document or without one, and the row of holes
// takes its preset set back, before the library is closed: nothing of its code runs after that.
TEST(CommandsHostTest, WhatTheAddInLeftRunningOrRegisteredGoesBeforeItsLibraryIsClosed)
{
    for (const bool inDocument : {true, false}) {
        SCOPED_TRACE(inDocument ? "in a document" : "with no document open");
        const std::size_t sets = Kv::CommandPresetsOptions::get().commandPresets().size();
        {
            KvHost::Host host;
            ASSERT_EQ(host.loadAddIn(MY_COMMANDS_LIBRARY), L"");
            EXPECT_EQ(Kv::CommandPresetsOptions::get().commandPresets().size(), sets + 1);
            if (inDocument)
                host.openSampleDesign();
            ASSERT_TRUE(host.run(L"Commands.Start SlotCommand").succeeded());
            EXPECT_TRUE(host.close().empty());
        }
        EXPECT_EQ(Kv::CommandPresetsOptions::get().commandPresets().size(), sets);
        void* library = ::dlopen(MY_COMMANDS_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(library, nullptr);
        if (library)
            ::dlclose(library);
    }
}

} // namespace
