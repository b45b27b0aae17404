// The parameter names that the real-value inputs of open commands share: a rename in one field
// makes the others judge their texts again, since what those may reference has changed.

#include "CommandFramework/InteractiveFixture.h"
#include "InputTestSupport.h"

#include "Inputs/Values/RealValueCommandInput.h"
#include "Units/Unit.h"

#include <algorithm>
#include <list>
#include <string>
#include <utility>

using namespace InteractiveFixture;
using Kv::RealValueCommandInput;

namespace {

// The unit is fixed to millimetres, so tests vary only the id and the key. Ids stay distinct
// within a set: 1 and 2 for the pair, 3 for the field that a test adds.
RealValueCommandInput* lengthInput(Kv::CommandInputSet* set, std::uint8_t id, const std::wstring& key)
{
    return RealValueCommandInput::make(set, id, KvTest::makeInfo(key),
                                       new Kr::Units::ComplexUnit(Kr::Units::SimpleUnit::millimeter()));
}

/// Two length fields, made with a command's own set.
struct TwoLengthFields {
    RealValueCommandInput* width = nullptr;
    RealValueCommandInput* height = nullptr;

    void make(Kv::CommandInputSet* set)
    {
        width = lengthInput(set, 1, L"Width");
        height = lengthInput(set, 2, L"Height");
    }
};

// The fields come first, so that they are built before the command fills them.
class TwoLengths : public TwoLengthFields, public Extrude {
public:
    // The callback writes to the base part of this object. Were Extrude the earlier base, the null
    // initialisers of the fields would run after the filling and wipe both pointers.
    TwoLengths(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context, [this](Kv::CommandInputSet* set) { TwoLengthFields::make(set); })
    {
    }
};

class RealValueNamesInCommandTest : public InteractiveTest {
protected:
    // What defineInteractive answers is the address of a slot, read only after the run has made
    // the command. The checks are EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    TwoLengths* start()
    {
        TwoLengths* const* made = defineInteractive<TwoLengths>(L"TwoLengthsCommand");
        EXPECT_TRUE(run(L"TwoLengthsCommand").isOk());
        runTasks();
        EXPECT_EQ(manager->activeCommand(), *made);
        return *made;
    }
};

} // namespace

TEST_F(RealValueNamesInCommandTest, RenamingAnEditedParameterRevalidatesTheOtherFieldsOnlyWhenTheRenameChanges)
{
    TwoLengths* command = start();
    RealValueCommandInput* width = command->width;
    RealValueCommandInput* height = command->height;
    width->parameterToBeEdited({0.5, L"5 mm", L"d1"});
    height->textChanged(L"1 mm");
    // A field marked invalid by hand turns valid again only when it is judged anew.
    const auto untrustHeight = [&] {
        height->setValid(false);
        // A failing ASSERT here leaves the lambda alone, not the test.
        ASSERT_FALSE(height->valid());
    };

    untrustHeight();
    // The edited parameter is d1, so typing d2 records the width together with its old name, d1.
    width->textChanged(L"d2 = 5 mm");
    EXPECT_EQ(RealValueCommandInput::parameterRenames().at(width), L"d1");
    EXPECT_TRUE(height->valid()) << "the rename re-validates the other fields";

    untrustHeight();
    // Only the expression differs, 6 mm for 5 mm; the name is still d2, so the height must keep
    // the mark set by hand.
    width->textChanged(L"d2 = 6 mm");
    EXPECT_FALSE(height->valid()) << "the same rename again changes nothing";

    // The parameter started as d1, so the entry is erased rather than kept as d1 for d1. The
    // height is still invalid from the step before, which lets the check below see the new
    // judgement.
    width->textChanged(L"d1 = 6 mm");
    EXPECT_EQ(RealValueCommandInput::parameterRenames().count(width), 0u);
    EXPECT_TRUE(height->valid()) << "taking the rename back re-validates them again";
}

TEST_F(RealValueNamesInCommandTest, ARevalidationPassSurvivesAListenerThatDestroysAFieldOrEndsTheCommand)
{
    // The rename in the width judges the height again, whose validity's listener destroys the
    // height, the width that renames, the field after the height, or ends the command.
    enum class Act { DestroyTheHeight, DestroyTheWidth, DestroyTheDepth, EndTheCommand };
    for (const Act act : {Act::DestroyTheHeight, Act::DestroyTheWidth, Act::DestroyTheDepth, Act::EndTheCommand}) {
        SCOPED_TRACE("act " + std::to_string(static_cast<int>(act)));
        TwoLengths* command = start();
        RealValueCommandInput* width = command->width;
        RealValueCommandInput* height = command->height;
        RealValueCommandInput* depth = lengthInput(command->commandInputSet(), 3, L"Depth");
        width->parameterToBeEdited({0.5, L"5 mm", L"d1"});
        height->textChanged(L"1 mm");
        depth->textChanged(L"2 mm");
        // Both are marked invalid before the listener subscribes, so the first true it hears comes
        // from the pass that the rename starts.
        height->setValid(false);
        depth->setValid(false);
        bool acted = false;
        // The flag is both the subscription key and a one-shot guard: exchange answers its old
        // value and sets it, so a second true returns early.
        height->validNotification()->subscribe(&acted, [&](bool valid) {
            if (!valid || std::exchange(acted, true))
                return;
            switch (act) {
            case Act::DestroyTheHeight: height->destroy(); break;
            case Act::DestroyTheWidth: width->destroy(); break;
            case Act::DestroyTheDepth: depth->destroy(); break;
            case Act::EndTheCommand: EXPECT_TRUE(run(L"CancelCommand").isOk()); break;
            }
        });

        width->textChanged(L"d2 = 5 mm");
        runTasks();
        EXPECT_TRUE(acted) << "the rename judged the height again";
        const std::list<RealValueCommandInput*>& live = RealValueCommandInput::liveInputs();
        if (act == Act::EndTheCommand) {
            EXPECT_TRUE(live.empty());
            continue;
        }
        // Kept for its address alone: the field is destroyed by now, so it is compared with the
        // list entries and never dereferenced.
        const RealValueCommandInput* gone = act == Act::DestroyTheHeight ? height
                                          : act == Act::DestroyTheWidth  ? width
                                                                         : depth;
        EXPECT_EQ(std::count(live.begin(), live.end(), gone), 0) << "the destroyed field left";
        EXPECT_EQ(live.size(), 2u);
        if (act != Act::DestroyTheDepth) {
            EXPECT_TRUE(depth->valid()) << "the pass went on to the depth";
        }
        // The next round expects two live fields of its own command, which holds only if those of
        // this one have left the list.
        run(L"CancelCommand");
        runTasks();
    }
}

TEST_F(RealValueNamesInCommandTest, OnlyTheFieldsOfARunningCommandAreLiveAndEachLeavesWithIt)
{
    KvTest::SetHolder holder;
    lengthInput(holder.set, 0, L"Loose");
    EXPECT_TRUE(RealValueCommandInput::liveInputs().empty()) << "a set without a command is not re-validated";

    TwoLengths* command = start();
    // The comparison covers order as well as membership: the width was made first.
    EXPECT_EQ(RealValueCommandInput::liveInputs(),
              (std::list<RealValueCommandInput*>{command->width, command->height}));

    run(L"CancelCommand");
    runTasks();
    EXPECT_TRUE(RealValueCommandInput::liveInputs().empty());
}
