// The sample commands, the host's and the example client's, as clients copy them: a listener of a
// client's add-in destroys one of a command's own inputs from inside what that input tells (its
// enabling as the command gives it back, a change of its value, or what it tells its companions as
// the command makes and sets it up), and the command goes on without it. Run through kvhost, in
// whichever build this program belongs to.

#include "Support/KvhostProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using KvTest::kvhost;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(SamplesThatLoseAnInputTest, ACommandWhoseOwnInputAListenerDestroyedGoesOnWithoutIt)
{
    const struct {
        const char* command;
        const char* pick;
        const char* input;
        const char* value;
    } samples[] = {
        {"ExtrudeCommand", "Profile", "Distance", "Commands.SetDouble Distance 0 (10 mm) ()"},
        {"HoleCommand", "Plate", "Diameter", "Commands.SetDouble Diameter 0 (8 mm) ()"},
        {"SlotCommand", "Plate", "Length", "Commands.SetDouble Length 0 (20 mm) ()"},
        {"HoleRowCommand", "Plate", "Spacing", "Commands.SetDouble Spacing 0 (15 mm) ()"},
        {"HoleRowCommand", "Plate", "Count", "Commands.SetIntValue Count 3"},
    };
    for (const auto& sample : samples)
        for (const char* on : {"enabled", "changed"}) {
            SCOPED_TRACE(std::string(sample.command) + " without its " + sample.input + ", destroyed once " + on);
            const std::string transcript = std::string("Commands.Start ") + sample.command + "\nCommands.SetSelections "
                                         + sample.pick + " \"Design/Plate:1\" (0,0,5)\n" + sample.value
                                         + "\nCommands.Start CommitCommand\n";
            const KvTest::KvhostOutcome run =
                kvhost({"--add-in", KV_CLIENT_ADDIN, "--add-in", KV_INPUT_DESTROYING_ADDIN, "-"},
                       QByteArray::fromStdString(transcript),
                       {QStringLiteral("KV_DESTROY_INPUT=") + sample.input, QStringLiteral("KV_DESTROY_ON=") + on});
            // A line that needs the input fails; nothing freed is read, and the host ends as usual.
            EXPECT_TRUE(run.code == 0 || run.code == 1) << run.code << "\n" << run.err;
            EXPECT_FALSE(contains(run.err, "Sanitizer") || contains(run.err, "runtime error")) << run.err;
            if (std::string(on) == "enabled") {
                EXPECT_TRUE(contains(run.err, "-:3: There is no ")) << run.err;
            }
        }
}

TEST(SamplesThatLoseAnInputTest, AnInputDestroyedInItsFirstEventAsTheCommandBeginsIsGoneAndTheOthersStillBegin)
{
    // Each input tells its first event from inside the set's beginning of its inputs: the listener
    // takes it away there, and the beginning goes on with the inputs after it. A line that names
    // the input finds nothing; a command that can do without it still commits.
    const std::string plate = "Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)\n";
    const std::string spacing = "Commands.SetDouble Spacing 0 (15 mm) ()\n";
    const struct {
        const char* command;
        const char* input;
        std::string lines;
        /// The host's whole error stream, and a part of its output.
        std::string err;
        std::string out;
    } samples[] = {
        {"ExtrudeCommand", "Profile", "Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)\n",
         "-:2: There is no selection input Profile\n", ""},
        {"HoleCommand", "Plate", plate, "-:2: There is no selection input Plate\n", ""},
        {"HoleRowCommand", "Count", plate + spacing + "Commands.SetIntValue Count 3\n",
         "-:4: There is no range Count\n", ""},
        // The spacing and the two diameters after the count began: the row is made of them.
        {"HoleRowCommand", "Count", plate + spacing + "Commands.Start CommitCommand\n", "",
         "Hole:6 parent 1 diameter=0.5 offset=0\n  Design/Plate:1/Hole:7 parent 1 diameter=0.5 offset=1.5\nUndo:\n"
         "  Hole row\n"},
        // The count's preset refills the row and makes the second diameter anew, which the
        // listener takes away again: the row stays one hole short, and the command goes on.
        {"HoleRowCommand", "Diameter2", plate + spacing + "Commands.SetDouble Diameter2 0 (4 mm) ()\n",
         "-:4: There is no number input Diameter2\n", ""},
        {"HoleRowCommand", "Diameter2", plate + spacing + "Commands.Start CommitCommand\n", "",
         "Hole:4 parent 1 diameter=0.5 offset=0\nUndo:\n  Hole row\n"},
        // The first diameter goes: the refill makes a row with a number the second does not
        // have, which the listener takes away again; the second is still the one its line names.
        {"HoleRowCommand", "Diameter1",
         plate + spacing + "Commands.SetDouble Diameter2 0 (4 mm) ()\nCommands.Start CommitCommand\n", "",
         "Hole:5 parent 1 diameter=0.4 offset=0\nUndo:\n  Hole row\n"},
        {"HoleRowCommand", "Diameters",
         plate + "Commands.SetIntValue Count 3\n" + spacing
             + "Commands.SelectTableCommandInputMultiRows Diameters [0]\n",
         "-:5: There is no table Diameters\n", ""},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(std::string(sample.command) + " without its " + sample.input + ":\n" + sample.lines);
        const KvTest::KvhostOutcome run =
            kvhost({"--add-in", KV_CLIENT_ADDIN, "--add-in", KV_INPUT_DESTROYING_ADDIN, "-"},
                   QByteArray::fromStdString(std::string("Commands.Start ") + sample.command + "\n" + sample.lines),
                   {QStringLiteral("KV_DESTROY_INPUT=") + sample.input, QStringLiteral("KV_DESTROY_ON=first")});
        EXPECT_EQ(run.code, sample.err.empty() ? 0 : 1) << run.err;
        EXPECT_EQ(run.err, sample.err);
        EXPECT_TRUE(contains(run.out, sample.out)) << run.out;
    }
}

TEST(SamplesThatLoseAnInputTest, AnInputDestroyedAsItsCommandSetsItUpIsForgottenAndTheCommandGoesOnWithoutIt)
{
    // A companion of the input, as a user-interface library has, destroys it from the first notice
    // the input tells it while the command makes and sets up its inputs (or, for a diameter made as
    // the count grows, while the command adds its row). The command has not heard of its inputs
    // yet: it must find out by itself that the input went, set nothing more on it and hold nothing
    // of it. A line that names the input finds nothing; a command that can do without it commits.
    const std::string plate = "Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)\n";
    const std::string commit = "Commands.Start CommitCommand\n";
    const struct {
        const char* command;
        const char* input;
        const char* notice;
        std::string lines;
        /// The host's whole error stream, and a part of its output.
        std::string err;
        std::string out;
    } samples[] = {
        // The drop-down's list tells it before the command picks its first item.
        {"SlotCommand", "Ends", "items", plate + "Commands.SetString Ends Square\n",
         "-:3: There is no text input Ends\n", ""},
        {"SlotCommand", "Ends", "items", plate + "Commands.SetDouble Length 0 (20 mm) ()\n" + commit, "",
         "ends=\"Round\""},
        // Gone as it was made: the slot still has its default ends.
        {"SlotCommand", "Ends", "created", plate + "Commands.SetDouble Length 0 (20 mm) ()\n" + commit, "",
         "ends=\"Round\""},
        // Each number's lower limit tells its new text.
        {"SlotCommand", "Length", "text", plate + "Commands.SetDouble Length 0 (20 mm) ()\n",
         "-:3: There is no number input Length\n", ""},
        {"ExtrudeCommand", "Distance", "text",
         "Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)\nCommands.SetDouble Distance 0 (10 mm) ()\n",
         "-:3: There is no number input Distance\n", ""},
        {"HoleCommand", "Diameter", "text", plate + "Commands.SetDouble Diameter 0 (8 mm) ()\n",
         "-:3: There is no number input Diameter\n", ""},
        // The spacing's first value tells its change.
        {"HoleRowCommand", "Spacing", "changed", plate + "Commands.SetDouble Spacing 0 (15 mm) ()\n",
         "-:3: There is no number input Spacing\n", ""},
        // A diameter of the first rows: the row is made of those left.
        {"HoleRowCommand", "Diameter1", "text", plate + "Commands.SetDouble Spacing 0 (15 mm) ()\n" + commit, "",
         "Hole row"},
        // The table goes as it takes its first cell: no row is made into it.
        {"HoleRowCommand", "Diameters", "added",
         plate + "Commands.SetIntValue Count 3\nCommands.SelectTableCommandInputMultiRows Diameters [0]\n",
         "-:4: There is no table Diameters\n", ""},
        // A diameter made as the count grows goes as its row is made.
        {"HoleRowCommand", "Diameter3", "text",
         plate + "Commands.SetIntValue Count 3\nCommands.SetDouble Diameter3 0 (8 mm) ()\n",
         "-:4: There is no number input Diameter3\n", ""},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(std::string(sample.command) + " without its " + sample.input + ", destroyed on its "
                     + sample.notice + " notice:\n" + sample.lines);
        const KvTest::KvhostOutcome run =
            kvhost({"--add-in", KV_CLIENT_ADDIN, "--add-in", KV_INPUT_DESTROYING_ADDIN, "-"},
                   QByteArray::fromStdString(std::string("Commands.Start ") + sample.command + "\n" + sample.lines),
                   {QStringLiteral("KV_DESTROY_INPUT=") + sample.input,
                    QStringLiteral("KV_DESTROY_ON=notice:") + sample.notice});
        EXPECT_EQ(run.code, sample.err.empty() ? 0 : 1) << run.err;
        EXPECT_EQ(run.err, sample.err);
        EXPECT_TRUE(contains(run.out, sample.out)) << run.out;
    }
}

TEST(SamplesThatLoseAnInputTest, ATableThatGoesAsItTakesALaterCellTakesTheRowsBeforeItAlong)
{
    // The hole row's table goes as its second cell is added: the diameter of the first row, which
    // the table held, goes with it, and the command keeps no row of it. Giving the plate back then
    // enables the diameters the command still has, and the count finds no table to fill.
    const KvTest::KvhostOutcome run =
        kvhost({"--add-in", KV_CLIENT_ADDIN, "--add-in", KV_INPUT_DESTROYING_ADDIN, "-"},
               "Commands.Start HoleRowCommand\n"
               "Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)\n"
               "Commands.SetIntValue Count 3\n"
               "Commands.SetDouble Diameter1 0 (8 mm) ()\n",
               {QStringLiteral("KV_DESTROY_INPUT=Diameters"), QStringLiteral("KV_DESTROY_ON=notice:added"),
                QStringLiteral("KV_DESTROY_PASS=1")});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(run.err, "-:4: There is no number input Diameter1\n");
}

TEST(SamplesThatLoseAnInputTest, ACommandWhoseSetGoesAsItMakesItsLastInputHoldsNoneOfTheInputsThatWent)
{
    // A companion of the command's last input closes the whole dialog as the input is made: the
    // inputs made before it go with the set, and the command, which has not heard of them yet,
    // must hold none of them as it begins, validates and commits. It runs without inputs.
    const struct {
        const char* command;
        const char* pick;
        const char* last;
    } samples[] = {
        {"ExtrudeCommand", "Profile", "Distance"},
        {"HoleCommand", "Plate", "Diameter"},
        {"SlotCommand", "Plate", "Through"},
        {"HoleRowCommand", "Plate", "Diameter2"},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(std::string(sample.command) + " losing its set as it makes " + sample.last);
        const std::string pick = std::string("Commands.SetSelections ") + sample.pick + " \"Design/Plate:1\" (0,0,5)\n";
        const KvTest::KvhostOutcome run =
            kvhost({"--add-in", KV_CLIENT_ADDIN, "--add-in", KV_INPUT_DESTROYING_ADDIN, "-"},
                   QByteArray::fromStdString(std::string("Commands.Start ") + sample.command + "\n" + pick
                                             + "Commands.Start CommitCommand\n"),
                   {QStringLiteral("KV_DESTROY_INPUT=") + sample.last, QStringLiteral("KV_DESTROY_ON=notice:created"),
                    QStringLiteral("KV_DESTROY_SET=1")});
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_EQ(run.err,
                  std::string("-:2: There is no selection input ") + sample.pick + ": no command is running\n");
    }
}
