// Transcripts as a careless or hostile user writes them, replayed by the host: a line that cannot
// do what it says fails with its file, its line and its reason, the host's exit code tells, and a
// recording replays as the run went.

#include "Support/HostFixture.h"
#include "Support/KvhostProcess.h"

#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/Entity.h"

#include <QFileInfo>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

using KvTest::HostTest;
using KvTest::kvhost;
using KvTest::KvhostOutcome;
using KvTest::writeTempFile;

namespace {

// Damaged transcript lines are replayed in two ways. The ReplayedLines tests run single lines
// through the fixture's host in this process, then compare the returned message and the design's
// snapshot with what they were before. The DamagedTranscripts tests start kvhost as a process of
// its own, mostly on a transcript written to a temporary file, and judge it by exit code, standard
// error and standard output. Where a run is recorded, the recording is replayed by a second
// process and its report is held against the first. The line constants here are shared by both
// kinds of test.
const std::wstring kStartExtrude = L"Commands.Start ExtrudeCommand";
const std::wstring kPickTop = L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)";
const std::wstring kCommit = L"Commands.Start CommitCommand";
// Narrow text, unlike the lines above, because it is joined with raw bytes to make transcripts
// that hold control characters and chosen line ends.
const std::string kAddHole = "Commands.Start AddHoleCommand Name string::Vent Diameter double::4";

// Binary mode keeps carriage returns and zero bytes as they stand in the file, which the
// byte-for-byte comparisons of recordings need. A file that cannot be opened reads as empty text.
std::string fileText(const QString& path)
{
    std::ifstream file(path.toStdString(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/// The transcript's lines, each ended by a line feed.
std::string transcript(const std::vector<std::wstring>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += Kr::toUtf8(line) + "\n";
    return text;
}

using ReplayedLines = HostTest;

} // namespace

TEST_F(ReplayedLines, ANumberThatIsNoUsableValueFailsItsLineAndNothingIsCommitted)
{
    // Taken once for the whole test: each round must bring the design back to this state, so a
    // value that slipped through would also show in the rounds after it.
    const Kr::DesignSnapshot before = design()->snapshot();
    // Each tail is a number, an expression in parentheses and a parameter name in parentheses.
    // 1e400 and 1e-400 are well-formed numbers that a double cannot hold, hence "out of range" and
    // not "not a number". U+0131 and U+0135 have the low bytes 0x31 and 0x35, the ASCII codes of 1
    // and 5; U+0661 and U+0665 are decimal digits in Unicode, so a reader that goes by character
    // class would take them for 15.
    const struct {
        const wchar_t* tail;
        const wchar_t* reason;
    } values[] = {
        {L"inf () ()", L"is not a finite number"},
        {L"-inf () ()", L"is not a finite number"},
        {L"nan () ()", L"is not a finite number"},
        {L"1e400 () ()", L"is out of range"},
        {L"1e-400 () ()", L"is out of range"},
        {L"-1 () ()", L"is not valid: it must be above 0"},
        {L"0 () ()", L"is not valid: it must be above 0"},
        {L"0 (-3 mm) ()", L"is not valid: it must be above 0"},
        // Letters that a narrowing to bytes would read as the digits 1 and 5.
        {L"\u0131\u0135 () ()", L"is not a number"},
        {L"\u0661\u0665 () ()", L"is not a number"},
        {L"1.5mm () ()", L"is not a number"},
    };
    for (const auto& value : values) {
        SCOPED_TRACE(Kr::toUtf8(value.tail));
        run(kStartExtrude);
        run(kPickTop);
        // Sent through host().run, since the failing result itself is examined here.
        const Kr::TextCommandResult set = host().run(L"Commands.SetDouble Distance " + std::wstring(value.tail));
        EXPECT_FALSE(set.succeeded());
        // The reason and the input's name are looked up separately, so the wording around them may
        // change without breaking the test.
        EXPECT_NE(set.message().find(value.reason), std::wstring::npos) << Kr::toUtf8(set.message());
        EXPECT_NE(set.message().find(L"Distance"), std::wstring::npos) << Kr::toUtf8(set.message());

        // The command cannot commit what it holds: the commit fails and leaves it running.
        const Kr::TextCommandResult commit = host().run(kCommit);
        EXPECT_FALSE(commit.succeeded());
        EXPECT_NE(commit.message().find(L"cannot be committed"), std::wstring::npos) << Kr::toUtf8(commit.message());
        // An assertion that ends the test, because the next line dereferences the pointer.
        ASSERT_NE(activeCommand(), nullptr);
        EXPECT_EQ(activeCommand()->commandDefinition()->id(), L"ExtrudeCommand");
        // The refused commit left the command active, so it is ended here before the design is
        // compared and the next round starts its own.
        host().cancelRunningCommand();
        EXPECT_EQ(design()->snapshot(), before) << design()->snapshot().toString();
    }

    // The hole takes its diameter as a typed argument of the start line, so one line both gives
    // the bad value and would commit it; no pick or cancel is needed.
    for (const wchar_t* diameter : {L"inf", L"-inf", L"nan", L"-1", L"0"}) {
        SCOPED_TRACE(Kr::toUtf8(diameter));
        const Kr::TextCommandResult hole =
            host().run(L"Commands.Start AddHoleCommand Name string::Vent Diameter double::" + std::wstring(diameter));
        EXPECT_FALSE(hole.succeeded());
        EXPECT_EQ(design()->snapshot(), before) << design()->snapshot().toString();
    }

    // A usable number still takes its road to the design.
    run(kStartExtrude);
    run(kPickTop);
    run(L"Commands.SetDouble Distance 1.5 () ()");
    run(kCommit);
    // The same steps with a good value do reach the design, which shows that the refusals above
    // came from the values and not from the start or the pick.
    EXPECT_NE(Kr::fromUtf8(design()->snapshot().toString()).find(L"distance=1.5"), std::wstring::npos)
        << design()->snapshot().toString();
}

TEST_F(ReplayedLines, AnExpressionThatDoesNotEvaluateFailsWithTheReasonItDoesNot)
{
    // In the second row each literal is finite, but 1e300 times 1e300 is already beyond the
    // largest double, about 1.8e308, so the result is what has to be checked. The third adds a
    // length to an angle.
    const struct {
        const wchar_t* expression;
        const wchar_t* reason;
    } expressions[] = {
        {L"1 / 0 mm", L"Division by zero"},
        {L"1e300 mm * 1e300 * 1e300", L"not a finite number"},
        {L"10 mm + 3 deg", L"mixes units of different kinds"},
        {L"nothing * 2", L"Unknown name \"nothing\""},
    };
    // Started and picked once for the whole table: a refused value leaves the command running, so
    // each later expression is tried on the same Distance input.
    run(kStartExtrude);
    run(kPickTop);
    for (const auto& typed : expressions) {
        const Kr::TextCommandResult result =
            host().run(L"Commands.SetDouble Distance 0 (" + std::wstring(typed.expression) + L") ()");
        EXPECT_FALSE(result.succeeded()) << Kr::toUtf8(typed.expression);
        // The message must quote the expression just as it was typed, so that the user can find it
        // in a long transcript.
        EXPECT_NE(result.message().find(L"The expression \"" + std::wstring(typed.expression) + L"\" of Distance"),
                  std::wstring::npos)
            << Kr::toUtf8(result.message());
        EXPECT_NE(result.message().find(typed.reason), std::wstring::npos) << Kr::toUtf8(result.message());
    }
    // A plain number is not evaluated: the reason of the last expression is not its own.
    const Kr::TextCommandResult number = host().run(L"Commands.SetDouble Distance -1 () ()");
    EXPECT_NE(number.message().find(L"is not valid: it must be above 0"), std::wstring::npos)
        << Kr::toUtf8(number.message());
    host().cancelRunningCommand();
}

TEST_F(ReplayedLines, WhatALineLeavesUnreadRefusesItAndNothingIsCommitted)
{
    const Kr::DesignSnapshot before = design()->snapshot();
    // The reasons follow from how far the reader got. After the pick at (0,0,5), x is taken for a
    // further selection whose point is missing. In the next row the comma separates parameters, so
    // "(1,2,3)" falls apart: "(1" is taken for the selection and "2" for its point, which has no
    // parentheses.
    const struct {
        const wchar_t* line;
        const wchar_t* reason;
    } lines[] = {
        {L"Commands.SetDouble Distance 7 (5 mm",
         L"A closing parenthesis is missing in the expression of Distance (5 mm"},
        {L"Commands.SetDouble Distance 0 (10 mm", L"A closing parenthesis is missing in the expression of Distance"},
        {L"Commands.SetDouble Distance 7 garbage here", L"Unexpected text at the end of the line: garbage here"},
        {L"Commands.SetDouble Distance 7 (5 mm) ()x", L"Unexpected text after the parameter name of Distance (): x"},
        {L"Commands.SetDouble Distance 7 (5 mm) () ()", L"Unexpected text at the end of the line: ()"},
        {L"Commands.SetDouble Distance 7 () () /o", L"Unexpected flag /o"},
        {L"Commands.SetDouble Distance 0 (max(1 in, 3 cm)) ()",
         L"The expression of Distance (max(1 in, 3 cm)) holds a comma, which separates the parameters of a line: "
         L"write it quoted, as (\"max(1 in, 3 cm)\")"},
        {L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5) x", L"The line ends before the point of x"},
        {L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5) (1,2,3)",
         L"The point of (1 is not in parentheses: 2"},
        {L"Commands.AngleManipulatorEvent Distance 1 more", L"Unexpected text at the end of the line: more"},
        {L"Commands.AngleManipulatorEvent Distance one", L"The event's state is not a whole number: one"},
        {L"Commands.CommandInputQueryGroupButtonCommandEvent Distance id text more",
         L"Unexpected text at the end of the line: more"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(Kr::toUtf8(line.line));
        run(kStartExtrude);
        run(kPickTop);
        // 2 differs from what the lines below would set, such as 7 or 5 mm, so a line that was
        // refused but still took effect in part would show. The command is not committed, so the
        // snapshot compared below holds its preview.
        run(L"Commands.SetDouble Distance 2 () ()");
        const Kr::TextCommandResult result = host().run(line.line);
        EXPECT_FALSE(result.succeeded());
        EXPECT_NE(result.message().find(line.reason), std::wstring::npos) << Kr::toUtf8(result.message());
        // The line changed nothing: the value of the line before stands.
        EXPECT_NE(Kr::fromUtf8(design()->snapshot().toString()).find(L"distance=2"), std::wstring::npos)
            << design()->snapshot().toString();
        host().cancelRunningCommand();
        // The distance of 2 was only a preview; cancelling has to take it out of the design again.
        EXPECT_EQ(design()->snapshot(), before) << design()->snapshot().toString();
    }

    // Quoted, the same texts read whole.
    run(kStartExtrude);
    run(kPickTop);
    run(L"Commands.SetDouble Distance 0 (\"max(1 in, 3 cm)\") ()");
    // Replaces the value of the line before. 10 mm / 2 is 5 mm, which the design holds as 0.5,
    // since its lengths are in centimetres. Inside the quotes the slash does not start a flag and
    // a comma does not split the line.
    run(L"Commands.SetDouble Distance 0 (\"10 mm /2\") ()");
    run(kCommit);
    EXPECT_NE(Kr::fromUtf8(design()->snapshot().toString()).find(L"distance=0.5"), std::wstring::npos)
        << design()->snapshot().toString();
}

TEST_F(ReplayedLines, ATypedArgumentReadsBackAsItWasWritten)
{
    const struct {
        const wchar_t* argument;
        const wchar_t* name;
    } names[] = {
        {LR"("string::x\" y")", L"x\" y"},
        {LR"(string::"x y")", L"x y"},
        {LR"("string::a\\b")", L"a\\b"},
        {LR"(string::x#QUOy)", L"x\"y"},
    };
    for (const auto& name : names) {
        SCOPED_TRACE(Kr::toUtf8(name.argument));
        run(L"Commands.Start AddHoleCommand Name " + std::wstring(name.argument) + L" Diameter double::4");
        // The holes of earlier rounds stay in the design, so the newest one is expected at the end
        // of the list.
        const std::vector<Kr::Entity*> entities = design()->activeAsset()->entities();
        ASSERT_FALSE(entities.empty());
        // std::get throws when the property holds another type, so this also checks that the name
        // was stored as text.
        EXPECT_EQ(std::get<std::wstring>(entities.back()->value("name")), name.name);
    }

    // The empty number "double::" must be refused as well, and not be read as zero.
    const struct {
        const wchar_t* argument;
        const wchar_t* reason;
    } refused[] = {
        {L"double::abc", L"Invalid argument Diameter: The argument double::abc is not a number"},
        {L"double::", L"Invalid argument Diameter: The argument double:: is not a number"},
    };
    for (const auto& argument : refused) {
        SCOPED_TRACE(Kr::toUtf8(argument.argument));
        const Kr::TextCommandResult result =
            host().run(L"Commands.Start AddHoleCommand Name string::x Diameter " + std::wstring(argument.argument));
        EXPECT_FALSE(result.succeeded());
        EXPECT_NE(result.message().find(argument.reason), std::wstring::npos) << Kr::toUtf8(result.message());
    }
}

TEST(DamagedTranscripts, ALineThatLeavesItsInputInvalidOrCannotCommitFailsTheRunWithItsFileAndLine)
{
    const struct {
        std::vector<std::wstring> lines;
        const char* failure;
    } runs[] = {
        {{kStartExtrude, kPickTop, L"Commands.SetDouble Distance -1 () ()", kCommit}, ":3: The value -1 of Distance"},
        {{kStartExtrude, kPickTop, L"Commands.SetDouble Distance \u0131\u0135 () ()", kCommit},
         ":3: The value of Distance is not a number"},
        {{kStartExtrude, kPickTop, L"Commands.SetDouble Distance 0 (1 / 0 mm) ()", kCommit}, "Division by zero"},
        {{kStartExtrude, kPickTop, kCommit}, ":3: The command ExtrudeCommand cannot be committed"},
        {{L"Commands.Start AddHoleCommand Name string::Vent Diameter double::inf"}, ":1: A hole needs a finite"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.failure);
        const QString path = writeTempFile("invalid.txt", transcript(run.lines));
        const KvhostOutcome outcome = kvhost({path});
        EXPECT_EQ(outcome.code, 1);
        // rfind with position 0 can match only at the very start, so this asks whether the report
        // begins with the transcript's path.
        EXPECT_EQ(outcome.err.rfind(path.toStdString() + ":", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(run.failure), std::string::npos) << outcome.err;
        // "Design Sample" is part of what the host prints after a run that succeeds, as the "?"
        // text further down shows; a failed run must not print it.
        EXPECT_EQ(outcome.out.find("Design Sample"), std::string::npos) << outcome.out;
    }
}

TEST(DamagedTranscripts, AnExecutedTextThatFailsMakesTheHostExitWithOne)
{
    // The host says the text's reason once, where errors go; the exit code tells the caller.
    const KvhostOutcome failing = kvhost({"-e", "NoSuchCommand"});
    EXPECT_EQ(failing.code, 1) << failing.err;
    EXPECT_EQ(failing.out.find("NoSuchCommand"), std::string::npos) << failing.out;
    EXPECT_NE(failing.err.find("kvhost: -e failed: There is no command NoSuchCommand"), std::string::npos)
        << failing.err;
    EXPECT_EQ(failing.out.find("Design Sample"), std::string::npos) << failing.out;

    // A failing command among others fails the text, though the others still run.
    const KvhostOutcome mixed = kvhost({"--execute", R"(NoSuchCommand Commands.Start "AddHoleCommand")"});
    EXPECT_EQ(mixed.code, 1) << mixed.err;
    EXPECT_NE(mixed.err.find("kvhost: --execute failed: There is no command NoSuchCommand"), std::string::npos)
        << mixed.err;

    // The counterpart to the failures above: exit code 0 and the design printed.
    const KvhostOutcome passing = kvhost({"-e", "?"});
    EXPECT_EQ(passing.code, 0) << passing.err;
    EXPECT_NE(passing.out.find("Design Sample"), std::string::npos) << passing.out;
}

TEST(DamagedTranscripts, ARecordingKeepsTheFailingLineSoThatItsReplayFailsAlike)
{
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes: a string made from a plain literal would end at the first
    // \0. The third line is well formed and fails just because this transcript starts no command
    // with a Distance.
    for (const std::string& failing : {"Commands.Strat CommitCommand"s, "Commands.Start \"AddHoleCommand Name"s,
                                       "Commands.SetDouble Distance 1 () ()"s, "Commands.SetDouble Dist\0ance 1 () ()"s,
                                       "Commands.SetDouble Distance 0 (1\0 mm) ()"s}) {
        SCOPED_TRACE(failing);
        const QString path = writeTempFile("failing.txt", kAddHole + "\n" + failing + "\n");
        const QString recording = writeTempFile("recording.txt", "");
        const KvhostOutcome run = kvhost({"--record", recording, path});
        EXPECT_EQ(run.code, 1);
        const std::string recorded = fileText(recording);
        // Skips the first recorded line and compares the rest byte for byte. Without any line
        // feed, find gives npos, and npos + 1 wraps to 0, so the whole text is compared and the
        // check fails without an exception.
        EXPECT_EQ(recorded.substr(recorded.find('\n') + 1), failing + "\n") << recorded;

        const KvhostOutcome replay = kvhost({recording});
        EXPECT_EQ(replay.code, 1);
        // These two assertions come before the substr calls below, which would throw on a report
        // shorter than the path.
        ASSERT_EQ(run.err.rfind(path.toStdString() + ":2: ", 0), 0u) << run.err;
        ASSERT_EQ(replay.err.rfind(recording.toStdString() + ":2: ", 0), 0u) << replay.err;
        // With the differing paths cut off, both reports must read alike from ":2: " on.
        EXPECT_EQ(replay.err.substr(recording.size()), run.err.substr(path.size()));
    }

    // A control character inside an open quote is written escaped, and the quote stays open.
    const QString path = writeTempFile("failing.txt", kAddHole + "\nCommands.Start \"AddHoleCommand\tName\n");
    const QString recording = writeTempFile("recording.txt", "");
    EXPECT_EQ(kvhost({"--record", recording, path}).code, 1);
    const std::string recorded = fileText(recording);
    EXPECT_EQ(recorded.substr(recorded.find('\n') + 1), "Commands.Start \"AddHoleCommand\\u{9}Name\n") << recorded;
    const KvhostOutcome replay = kvhost({recording});
    EXPECT_EQ(replay.code, 1);
    EXPECT_EQ(replay.err.rfind(recording.toStdString() + ":2: Missing closing quote", 0), 0u) << replay.err;
}

TEST(DamagedTranscripts, ALineThatRedirectsItsOutputFailsNamingWhyWritesNoFileAndIsRecordedWhole)
{
    // Written empty first because the failing line has to contain a path derived from this one;
    // the real content follows in the loop under the same name.
    const QString path = writeTempFile("redirected.txt", "");
    const std::string output = path.toStdString() + ".out";
    // Once with a space after the sign and once without. The report shows "> " before the target
    // in both cases, whereas the recording must keep the line as it was typed.
    for (const std::string& failing :
         {"Commands.Start CommitCommand > " + output, "Commands.SetSelections Plate >" + output}) {
        SCOPED_TRACE(failing);
        writeTempFile("redirected.txt", kAddHole + "\n" + failing + "\n");
        const QString recording = writeTempFile("recording.txt", "");
        const KvhostOutcome run = kvhost({"--record", recording, path});
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(":2: Unexpected output redirection > " + output), std::string::npos) << run.err;
        // Checked after the run and again after the replay, since the recorded line asks for the
        // same redirection a second time.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(output)));
        const std::string recorded = fileText(recording);
        EXPECT_EQ(recorded.substr(recorded.find('\n') + 1), failing + "\n") << recorded;

        const KvhostOutcome replay = kvhost({recording});
        EXPECT_EQ(replay.code, 1);
        EXPECT_EQ(replay.err.substr(recording.size()), run.err.substr(path.size()));
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(output)));
    }
}

TEST(DamagedTranscripts, AControlByteOfAFailingLineIsShownEscapedOnceAndAlikeInTheRunAndItsReplay)
{
    using namespace std::string_literals;
    // The second line holds an escape sequence that clears the screen on many terminals, so a
    // report that passed it on raw would act on the terminal. The last line needs the s suffix for
    // its zero byte.
    const struct {
        std::string line;
        std::string shown;
    } failing[] = {
        {"Commands.Start \"C \x01", "Missing closing quote in: Commands.Start \"C \\u{1}"},
        {"Commands.St\x1b[2Jart CommitCommand", "a control character outside quotes; write it quoted, as \"\\u{1B}\""},
        {"Commands.SetDouble \"Dist\x1b\" 1 () ()", "There is no number input Dist\\u{1B}"},
        {"Commands.SetDouble Distance 0 (1\0 mm) ()"s, "\\u{0}"},
    };
    // Only the line break that ends the report is a control character.
    const auto controls = [](const std::string& err) {
        // A line feed is itself below 0x20, so the line feeds are counted with the rest and then
        // taken off: a report with one line feed gives 1 - 1 = 0, and with a raw escape byte
        // besides it 2 - 1 = 1. The unsigned parameter keeps the bytes of UTF-8 letters, 0x80 and
        // up, from counting as negative and so as controls.
        return std::count_if(err.begin(), err.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })
             - std::count(err.begin(), err.end(), '\n');
    };
    for (const auto& line : failing) {
        SCOPED_TRACE(line.line);
        const QString path = writeTempFile("failing.txt", kAddHole + "\n" + line.line + "\n");
        const QString recording = writeTempFile("recording.txt", "");
        const KvhostOutcome run = kvhost({"--record", recording, path});
        EXPECT_EQ(run.code, 1);
        const KvhostOutcome replay = kvhost({recording});
        EXPECT_EQ(replay.code, 1);

        EXPECT_NE(run.err.find(line.shown), std::string::npos) << run.err;
        EXPECT_EQ(controls(run.err), 0) << run.err;
        ASSERT_EQ(run.err.rfind(path.toStdString() + ":2: ", 0), 0u) << run.err;
        ASSERT_EQ(replay.err.rfind(recording.toStdString() + ":2: ", 0), 0u) << replay.err;
        EXPECT_EQ(replay.err.substr(recording.size()), run.err.substr(path.size()));
    }
}

TEST(DamagedTranscripts, LinesEndWithLfCrLfOrCr)
{
    const struct {
        const char* name;
        std::vector<std::string> ends;
    } styles[] = {
        {"LF", {"\n", "\n", "\n", "\n"}},
        {"CRLF", {"\r\n", "\r\n", "\r\n", "\r\n"}},
        {"CR", {"\r", "\r", "\r", "\r"}},
        {"mixed", {"\r", "\r\n", "\n", "\r"}},
    };
    for (const auto& style : styles) {
        SCOPED_TRACE(style.name);
        const std::vector<std::string> lines = {"# a comment", kAddHole, "", "No.Such"};
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += lines[i] + style.ends[i];

        const QString path = writeTempFile("ends.txt", text);
        const KvhostOutcome failing = kvhost({path});
        EXPECT_EQ(failing.code, 1);
        // The full stop directly after the name shows that no carriage return was read as part of
        // the command.
        EXPECT_EQ(failing.err.rfind(path.toStdString() + ":4: There is no command No.Such.", 0), 0u) << failing.err;

        // The same bytes through standard input, where "-" takes the place of the path in the
        // report.
        const KvhostOutcome piped = kvhost({"-"}, QByteArray::fromStdString(text));
        EXPECT_EQ(piped.code, 1);
        EXPECT_EQ(piped.err.rfind("-:4: There is no command No.Such.", 0), 0u) << piped.err;

        // Cut before No.Such, so the text keeps its first three lines with their own ends and has
        // nothing left that fails.
        const KvhostOutcome passing = kvhost({writeTempFile("passing.txt", text.substr(0, text.rfind("No.Such")))});
        EXPECT_EQ(passing.code, 0) << passing.err;
        // The diameter is the last thing on its line, so reading it as 4 shows that the line's end
        // did not get into the argument.
        EXPECT_NE(passing.out.find("Hole:2 parent 1 diameter=4 name=\"Vent\""), std::string::npos) << passing.out;
    }
}
