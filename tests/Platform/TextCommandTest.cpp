/*
 * Drives the text command manager with whole command lines and checks the results, messages and
 * parameters that come back. Commands register with the one shared manager as they are constructed
 * and leave it as they are destroyed, so the objects alive in a test decide which names a line can
 * find. The earlier tests cover parsing, lookup, help, echo and recording. The later ones use
 * commands whose own code, be it a run, a help text or an availability check, destroys or replaces
 * registered objects in the middle of a line, and check that the manager goes on correctly without
 * them.
 */
#include "Foundation/Text/TextCommand.h"
#include "Foundation/AppLog.h"
#include "Foundation/Text/Console.h"
#include "Foundation/Text/PythonTextCommandInfo.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/Text/Tokenizer.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// Uses the default options of the shared manager, so a command that outlived its test would be
// visible to the lines of the next one.
Kr::TextCommandResult run(std::wstring_view line)
{
    return Kr::TextCommandMgr::get().executeCommand(line);
}

/// A command that keeps the parameters of its last run.
class RecordingCommand {
public:
    // The callback captures this, so the object has to stay at its address while the command can
    // run. The tests keep it as a local or behind a unique_ptr.
    explicit RecordingCommand(std::wstring group = L"Test", std::wstring name = L"Echo")
        : m_command(std::move(group), std::move(name), L"Echo the first parameter",
                    [this](const Kr::TextCommandParameters& parameters) {
                        // A copy is kept, because the test reads the parameters after the call
                        // that supplied them has returned.
                        last = parameters;
                        ++runs;
                        return Kr::TextCommandResult(0, parameters.parameter(0));
                    })
    {
    }

    Kr::FunctionTextCommand& command() { return m_command; }

    std::optional<Kr::TextCommandParameters> last;
    int runs = 0;

private:
    // Declared last, so that the fields its callback writes exist before the command is registered
    // and are still there until it has been unregistered.
    Kr::FunctionTextCommand m_command;
};

} // namespace

TEST(TextCommandTest, ALineRunsTheCommandWithItsFlagsAndParametersCountedFromZero)
{
    RecordingCommand echo;
    // Names match whatever their case. Flags are counted apart from parameters: first, name, two
    // words and -5 are parameters 0 to 3, /o and /On are flags 0 and 1, and the comment counts as
    // neither.
    const auto result = run(L"test.ECHO first /o name \"two words\" -5 /On # a comment");

    EXPECT_EQ(result.code(), 0);
    EXPECT_EQ(result.message(), L"first");
    ASSERT_TRUE(echo.last);
    const auto& p = *echo.last;
    ASSERT_EQ(p.parameters(), 4u);
    EXPECT_EQ(p.parameter(0), L"first");
    EXPECT_EQ(p[2], L"two words");
    EXPECT_EQ(p.parameterKind(2), Kr::Token::String);
    EXPECT_EQ(p.parameterKind(3), Kr::Token::Number);
    // An index past the end reads as empty text and is no error.
    EXPECT_EQ(p.parameter(9), L"");
    EXPECT_EQ(p.flags(), 2u);
    EXPECT_EQ(p.flag(1), L"On");
    EXPECT_TRUE(p.hasFlag(L"on"));
    EXPECT_FALSE(p.hasFlag(L"off"));
    EXPECT_EQ(p.parametersBeforeFlags(), 1u);
    // A flag owns the parameters between it and the next flag, so /o has three and /On, followed
    // only by the comment, has none. The match is on the whole flag name: asking for o does not
    // pick up On.
    EXPECT_EQ(p.flagParameters(L"o"), (std::vector<std::wstring>{L"name", L"two words", L"-5"}));
    EXPECT_TRUE(p.flagParameters(L"on").empty());
    EXPECT_EQ(p.parameterAsInt(3), -5);
}

TEST(TextCommandTest, ParametersTakenFromTokensAreTheParametersReadFromThemAndASharedTokenKeepsItsText)
{
    // The second line has an empty place between two commas and blanks at its end, the third has
    // no parameters at all.
    for (const wchar_t* line :
         {L"Test.Echo first /o name \"two words\" -5 /On # a comment", L"Test.Echo a,,b  c ", L"Test.Echo"}) {
        Kr::Tokens tokens;
        ASSERT_TRUE(Kr::Tokenizer::get().parse(line, tokens));
        // Has to be built before the tokens are moved from below, as it is what the moved version
        // is compared with.
        const Kr::TextCommandParameters read(tokens, 1);
        // The last token is held elsewhere as well.
        const std::shared_ptr<Kr::Token> held = tokens[tokens.tokens() - 1];
        // Copied before the move. The held token is shared with the list, so a constructor that
        // moved the text out of it would leave it empty for its other holder.
        const std::wstring heldText = held->text();
        const Kr::TextCommandParameters taken(std::move(tokens), 1);

        EXPECT_EQ(held->text(), heldText) << Kr::toUtf8(line);
        ASSERT_EQ(taken.parameters(), read.parameters()) << Kr::toUtf8(line);
        // Goes one past the last parameter, so that both versions must also agree on what they
        // answer for an index out of range. For the line without parameters that is the one index
        // compared.
        for (std::size_t i = 0; i <= read.parameters(); ++i) {
            EXPECT_EQ(taken.parameter(i), read.parameter(i)) << Kr::toUtf8(line) << " " << i;
            EXPECT_EQ(taken.parameterKind(i), read.parameterKind(i)) << Kr::toUtf8(line) << " " << i;
            EXPECT_EQ(taken.parameterAfterComma(i), read.parameterAfterComma(i)) << Kr::toUtf8(line) << " " << i;
            EXPECT_EQ(taken.writtenAfter(i), read.writtenAfter(i)) << Kr::toUtf8(line) << " " << i;
            EXPECT_EQ(taken.commasBefore(i), read.commasBefore(i)) << Kr::toUtf8(line) << " " << i;
        }
        ASSERT_EQ(taken.flags(), read.flags()) << Kr::toUtf8(line);
        for (std::size_t i = 0; i < read.flags(); ++i) {
            EXPECT_EQ(taken.flag(i), read.flag(i)) << Kr::toUtf8(line);
            EXPECT_EQ(taken.parametersBeforeFlag(i), read.parametersBeforeFlag(i)) << Kr::toUtf8(line);
        }
    }
}

TEST(TextCommandTest, ParameterAsIntAcceptsOnlyWholeDecimalNumbers)
{
    Kr::TextCommandParameters p;
    // These take indexes 0 to 6. The third is one more than a 32-bit int can hold, while the
    // second is the smallest value that still fits.
    for (const std::wstring text : {L"+94", L"-2147483648", L"2147483648", L"12a", L"", L"+-1", L"1.5"})
        p.addParameter(text);
    EXPECT_EQ(p.parameterAsInt(0), 94);
    // Written as a difference because 2147483648 does not fit an int, so negating that literal
    // would give a value of a wider type.
    EXPECT_EQ(p.parameterAsInt(1), -2147483647 - 1);
    // Index 7 was never added: a missing parameter throws just as the empty text at index 4 does,
    // although reading it as text would give an empty string.
    for (std::size_t bad = 2; bad <= 7; ++bad)
        EXPECT_THROW(p.parameterAsInt(bad), std::invalid_argument) << bad;
}

TEST(TextCommandTest, UnknownCommandsAndBrokenLinesAreRefused)
{
    const auto unknown = run(L"No.Such a b");
    EXPECT_EQ(unknown.code(), 1);
    EXPECT_EQ(unknown.message(), L"There is no command No.Such. Use ? to get help on available commands");
    EXPECT_TRUE(unknown.status().isError());

    RecordingCommand echo;
    // The quote is never closed, so the line fails as a whole and the command is not run with what
    // could be read of it.
    EXPECT_EQ(run(L"Test.Echo \"open").code(), 1);
    EXPECT_EQ(echo.runs, 0);

    // A line with nothing but a comment has no command to look up, and that counts as success, not
    // as an unknown command.
    EXPECT_EQ(run(L"  # only a comment").code(), 0);
    EXPECT_EQ(echo.runs, 0);
}

TEST(TextCommandTest, ASecondRegistrationUnderATakenNameNeitherReplacesNorRemovesTheFirst)
{
    RecordingCommand first;
    {
        // The name differs from the first one only in case, so the two clash. The inner block ends
        // the second command's life while the first goes on.
        auto second = std::make_unique<RecordingCommand>(L"TEST", L"echo");
        EXPECT_TRUE(first.command().isRegistered());
        EXPECT_FALSE(second->command().isRegistered());
        run(L"Test.Echo x");
        EXPECT_EQ(first.runs, 1);
        EXPECT_EQ(second->runs, 0);
    }
    // The second command went under an equal name, so its removal has to go by the object and not
    // by the name alone.
    EXPECT_EQ(Kr::TextCommandMgr::get().findCommand(L"Test.Echo"), &first.command());
    run(L"Test.Echo x");
    EXPECT_EQ(first.runs, 2);
}

TEST(TextCommandTest, WhenTheFoundCommandLeavesTheNextRegistrationOfItsNameIsFound)
{
    auto first = std::make_unique<RecordingCommand>();
    RecordingCommand later;
    // The first command is held by pointer so that it can go before the later one. The later one
    // was refused the name when it was constructed, and now takes it over without registering
    // again.
    first.reset();
    EXPECT_TRUE(later.command().isRegistered());
    run(L"Test.Echo x");
    EXPECT_EQ(later.runs, 1);
}

TEST(TextCommandTest, ADestroyedCommandIsNoLongerFound)
{
    {
        RecordingCommand echo(L"Gone", L"Soon");
        EXPECT_EQ(run(L"Gone.Soon").code(), 0);
    }
    EXPECT_EQ(Kr::TextCommandMgr::get().findCommand(L"Gone.Soon"), nullptr);
    EXPECT_EQ(run(L"Gone.Soon").code(), 1);
}

TEST(TextCommandTest, FailuresInsideACommandBecomeFailedResults)
{
    Kr::FunctionTextCommand throwing(L"Test", L"Throw", L"", [](const Kr::TextCommandParameters& p) {
        return Kr::TextCommandResult(0, std::to_wstring(p.parameterAsInt(0)));
    });
    class Unavailable : public Kr::TextCommand {
    public:
        Unavailable()
            : TextCommand(L"Test", L"Unavailable", L"")
        {
        }
        Kr::TextCommandResult execute(const Kr::TextCommandParameters&) override { return {}; }

    protected:
        bool onIsAvailable() const override { return false; }
    } unavailable;

    EXPECT_EQ(run(L"Test.Throw 12").message(), L"12");
    // The word is not a number, so parameterAsInt throws inside the callback. The manager catches
    // that and returns code 1 with the command's name in the message.
    const auto thrown = run(L"Test.Throw twelve");
    EXPECT_EQ(thrown.code(), 1);
    EXPECT_NE(thrown.message().find(L"Test.Throw failed"), std::wstring::npos);

    EXPECT_EQ(run(L"Test.Unavailable").message(), L"Command Test.Unavailable is not available in this context");
    Kr::TextCommandMgr::Options anyway;
    // The command's execute succeeds whenever it is reached, so this option alone makes the
    // difference between the refusal above and code 0 here.
    anyway.checkAvailability = false;
    EXPECT_EQ(Kr::TextCommandMgr::get().executeCommand(L"Test.Unavailable", anyway).code(), 0);
}

TEST(TextCommandTest, HelpListsVisibleCommandsAndAreas)
{
    Kr::TextCommandSubjectArea area(L"Testing", L"Commands of the tests");
    Kr::TextCommandSubjectArea hiddenArea(L"Secrets", L"Hidden Secrets Text commands", true);
    RecordingCommand echo;
    // The last argument hides the command from listings. Its function is empty, which does no harm
    // here because only its help is asked for.
    Kr::FunctionTextCommand secret(L"Test", L"Secret", L"Hidden one", {}, {}, true);

    const auto help = run(L"?").message();
    EXPECT_NE(help.find(L"Testing: Commands of the tests"), std::wstring::npos);
    EXPECT_NE(help.find(L"Test.Echo  Echo the first parameter"), std::wstring::npos);
    // The hidden area has this word in its name and in its description, so one search covers both.
    EXPECT_EQ(help.find(L"Secrets"), std::wstring::npos);
    EXPECT_EQ(help.find(L"Test.Secret"), std::wstring::npos);

    // The prefix matches Test.Secret but not Test.Echo, so with hidden commands included the
    // answer is exactly one line.
    const auto all = run(L"? test.s /all").message();
    EXPECT_EQ(all, L"Test.Secret  Hidden one");
    // Asked for by its whole name, a hidden command gives its help; a group still keeps it back.
    EXPECT_EQ(run(L"? test.secret").message(), L"Test.Secret  Hidden one");
    EXPECT_EQ(run(L"Test.?").message().find(L"Test.Secret"), std::wstring::npos);
    // Hiding concerns the listings only: a lookup by name still finds the area, whatever the case.
    EXPECT_EQ(Kr::TextCommandMgr::get().findSubjectArea(L"secrets"), &hiddenArea);
}

TEST(TextCommandTest, HelpForOneCommandOrOneGroupListsJustThose)
{
    // The names overlap: Test.Set is a whole name and also the start of Test.SetMany, and Test is
    // a whole group and also the start of Tests. A whole name or group therefore has to win over
    // the same text taken as a prefix.
    Kr::FunctionTextCommand set(L"Test", L"Set", L"KEY VALUE - Set one", {});
    Kr::FunctionTextCommand setMany(L"Test", L"SetMany", L"KEY VALUE... - Set many", {});
    Kr::FunctionTextCommand other(L"Tests", L"Set", L"Another group's", {});

    EXPECT_EQ(run(L"? test.set").message(), L"Test.Set  KEY VALUE - Set one");
    EXPECT_EQ(run(L"? Test.Se").message(), L"Test.Set  KEY VALUE - Set one\nTest.SetMany  KEY VALUE... - Set many");
    for (const wchar_t* group : {L"? Test", L"? test.", L"Test.?", L"test.?"})
        EXPECT_EQ(run(group).message(), L"Test.Set  KEY VALUE - Set one\nTest.SetMany  KEY VALUE... - Set many")
            << Kr::toUtf8(group);
    // No group is called Tes, so the text counts as a prefix and brings in the commands of both
    // groups.
    EXPECT_EQ(run(L"? Tes").message(),
              L"Test.Set  KEY VALUE - Set one\nTest.SetMany  KEY VALUE... - Set many\nTests.Set  Another group's");
    // A group that has no command lists nothing, as a prefix that starts no name does.
    EXPECT_EQ(run(L"Nothing.?").message(), run(L"? Nothing").message());
    EXPECT_TRUE(run(L"Nothing.?").succeeded());
}

TEST(TextCommandTest, EchoWritesTheMessageToTheConsoleAndTokensGiveTheirOutput)
{
    RecordingCommand echo;
    Kr::ConsoleCapture console;
    Kr::TextCommandMgr::Options options;
    options.echo = true;
    Kr::TextCommandMgr::get().executeCommand(L"Test.Echo shown", options);
    // Its message must be missing from the console lines compared at the end.
    Kr::TextCommandMgr::get().executeCommandWithoutOutput(L"Test.Echo hidden", false);

    Kr::Tokens tokens;
    Kr::Tokenizer::get().parse(L"Test.Echo \"from tokens\"", tokens);
    std::wstring output;
    Kr::TextCommandMgr::get().executeCommand(tokens, output, true, true, false, true);
    EXPECT_EQ(output, L"from tokens");
    // Compared after all three runs: the single line shows that neither the run without output nor
    // the one that filled the output string wrote to the console.
    EXPECT_EQ(console.lines(), std::vector<std::wstring>{L"shown"});
}

TEST(TextCommandTest, RunningIsVisibleToTheCommandItself)
{
    bool seen = false;
    Kr::FunctionTextCommand probe(L"Test", L"Probe", L"", [&seen](const Kr::TextCommandParameters&) {
        // Asked from inside the callback, because the manager reports a running command only while
        // a line is being executed. The same question gives false before the line and after it.
        seen = Kr::TextCommandMgr::get().runningTextCmds();
        return Kr::TextCommandResult();
    });
    EXPECT_FALSE(Kr::TextCommandMgr::get().runningTextCmds());
    run(L"Test.Probe");
    EXPECT_TRUE(seen);
    EXPECT_FALSE(Kr::TextCommandMgr::get().runningTextCmds());
}

TEST(TextCommandTest, ATypedLineIsRecordedAndTheLinesOfItsOwnWorkAreNot)
{
    Kr::FunctionTextCommand start(L"Shapes", L"Start", L"", [](const Kr::TextCommandParameters& p) {
        // The command writes a transcript line of its own, which lets the test tell a line
        // recorded as typed from one recorded by the command's work.
        Kr::FunctionTranscriptTrigger::write([&p](std::wstring& line) { line = L"Shapes.Start " + p.parameter(0); });
        return Kr::TextCommandResult();
    });
    auto& transcript = Kr::TranscriptMgr::get();
    transcript.startRecording();
    run(L"shapes.start   \"Box Command\"  # note");
    Kr::TextCommandMgr::Options unrecorded;
    // With this off the typed line is not recorded, so the trigger's line is no longer held back.
    // The second entry below comes from the command itself, whereas the first is the typed text
    // with its blanks and comment.
    unrecorded.record = false;
    Kr::TextCommandMgr::get().executeCommand(L"Shapes.Start Other", unrecorded);
    transcript.stopRecording();

    // The typed line is recorded as it was written, for a command that reads its line as it stands.
    EXPECT_EQ(transcript.lines(),
              (std::vector<std::wstring>{L"shapes.start   \"Box Command\"  # note", L"Shapes.Start Other"}));
}

TEST(TextCommandTest, ScriptDescriptionsAndCommandsPointAtEachOtherWhileBothLive)
{
    auto command = std::make_unique<RecordingCommand>(L"Commands", L"AngleManipulatorEvent");
    {
        Kr::PythonTextCommandInfo info("si", "%s%d", "", {}, {"target", "state"});
        // The link has two halves, and each side has to be told of the other. The order does not
        // matter: the second description below is linked the other way round.
        command->command().install(&info);
        info.install(&command->command());
        EXPECT_EQ(command->command().pythonInfo(), &info);
        EXPECT_EQ(info.requiredArguments(), 2u);
        EXPECT_FALSE(info.acceptsArgumentCount(1));
    }
    // The description went at the end of the block and took itself out of the command. The last
    // check of this test covers the opposite case, in which the command goes first.
    EXPECT_EQ(command->command().pythonInfo(), nullptr);

    // What follows the bar in the format is optional, so one argument or two are accepted and
    // three are not.
    Kr::PythonTextCommandInfo start("s|O", "%s", "%x", {}, {"name", "args"});
    EXPECT_TRUE(start.acceptsArgumentCount(1));
    EXPECT_TRUE(start.acceptsArgumentCount(2));
    EXPECT_FALSE(start.acceptsArgumentCount(3));
    start.install(&command->command());
    command->command().install(&start);
    command.reset();
    EXPECT_EQ(start.command(), nullptr);
}

namespace {

/// A command of the "Listing" group whose help text is the test's function, its own code.
class ListedCommand final : public Kr::TextCommand {
public:
    ListedCommand(std::wstring name, std::function<std::wstring()> help)
        : TextCommand(L"Listing", std::move(name), L"")
        , m_help(std::move(help))
    {
    }
    Kr::TextCommandResult execute(const Kr::TextCommandParameters&) override { return {}; }

protected:
    // The function may delete this very object while it runs, so nothing of the object is read
    // after the call.
    std::wstring onHelpText() const override { return m_help(); }

private:
    std::function<std::wstring()> m_help;
};

} // namespace

// A help text may destroy commands as the listing asks it, its own command among them: the listing
// goes on with the commands still registered, leaves out one that went before its turn, and says
// what one that went as it answered said, or threw, under the name it had.
TEST(TextCommandTest, AHelpTextThatDestroysCommandsAsTheListingAsksLeavesOutThoseThatWent)
{
    // Listing.Later is missing although it is registered when the listing starts: Destroyer is
    // asked before it and deletes it.
    const std::wstring listed =
        L"Listing.Destroyer  destroys a later one\nListing.Itself  goes as it answers\nListing.Last  asked last";
    const struct {
        // With whole set, the line lists this group alone and its message is compared in full. The
        // other two forms also list whatever else is registered, so there the text is only
        // searched for.
        const wchar_t* line;
        bool whole;
    } forms[] = {{L"?", false}, {L"? /all", false}, {L"? Listing", true}, {L"Listing.?", true}, {L"? List", true}};
    for (const auto& form : forms) {
        SCOPED_TRACE(Kr::toUtf8(form.line));
        // The pointers are captured by reference because the commands they will name are
        // constructed after the lambdas. Both commands are gone by the end of a pass, so the next
        // form gets new ones.
        ListedCommand* later = nullptr;
        ListedCommand* itself = nullptr;
        const ListedCommand destroyer(L"Destroyer", [&later] {
            delete std::exchange(later, nullptr);
            return L"destroys a later one";
        });
        itself = new ListedCommand(L"Itself", [&itself] {
            // The exchange clears the pointer before the delete runs, so the test can see that the
            // command went. The closure belongs to the command and goes with it, which is why only
            // a literal is used afterwards.
            delete std::exchange(itself, nullptr);
            return L"goes as it answers";
        });
        later = new ListedCommand(L"Later", [] { return L"never asked"; });
        const ListedCommand last(L"Last", [] { return L"asked last"; });

        const Kr::TextCommandResult result = run(form.line);
        EXPECT_TRUE(result.succeeded());
        if (form.whole)
            EXPECT_EQ(result.message(), listed);
        else
            EXPECT_NE(result.message().find(listed), std::wstring::npos) << Kr::toUtf8(result.message());
        EXPECT_EQ(later, nullptr);
        EXPECT_EQ(itself, nullptr);
        EXPECT_EQ(Kr::TextCommandMgr::get().findCommand(L"Listing.Later"), nullptr);
    }

    ListedCommand* itself = nullptr;
    itself = new ListedCommand(L"Itself", [&itself] {
        delete std::exchange(itself, nullptr);
        return L"goes as it answers";
    });
    EXPECT_EQ(run(L"? Listing.Itself").message(), L"Listing.Itself  goes as it answers");
    ListedCommand* thrower = nullptr;
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    thrower = new ListedCommand(L"Thrower", [&thrower]() -> std::wstring {
        delete std::exchange(thrower, nullptr);
        throw std::runtime_error("gone and thrown");
    });
    // A help text that throws fails the listing of its whole group with the same message as the
    // request for that one command.
    for (const wchar_t* line : {L"? Listing", L"? Listing.Thrower"}) {
        SCOPED_TRACE(Kr::toUtf8(line));
        const Kr::TextCommandResult result = run(line);
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(result.message(), L"Listing.Thrower failed: gone and thrown");
        // The command deletes itself when asked, so the next line needs a new one. The one made
        // after the second line is never asked and is deleted below the loop.
        if (!thrower)
            thrower = new ListedCommand(L"Thrower", [&thrower]() -> std::wstring {
                delete std::exchange(thrower, nullptr);
                throw std::runtime_error("gone and thrown");
            });
    }
    delete thrower;
}

// A command's run may destroy the command, as an add-in unloaded by a line of its own does: what the
// run throws then fails the line under the name the command had.
TEST(TextCommandTest, ACommandThatDestroysItselfAndThrowsFailsItsLineUnderItsName)
{
    Kr::FunctionTextCommand* command = nullptr;
    command = new Kr::FunctionTextCommand(L"Test", L"Unloads", L"", [&command](const Kr::TextCommandParameters&) {
        delete std::exchange(command, nullptr);
        throw std::runtime_error("gone and thrown");
        // Never reached, but it gives the lambda the return type that the command's function
        // needs.
        return Kr::TextCommandResult();
    });
    const Kr::TextCommandResult result = run(L"Test.Unloads");
    EXPECT_EQ(command, nullptr);
    EXPECT_FALSE(result.succeeded());
    // The command is gone by the time the exception arrives, so the name in the message has to
    // come from a copy taken before the run.
    EXPECT_EQ(result.message(), L"Test.Unloads failed: gone and thrown");
}

// Its check of whether it may run is its own code too, and may destroy the command: the line then
// fails as a line of a command that is not there, and nothing of the command is read.
TEST(TextCommandTest, ACheckOfWhetherItMayRunThatDestroysTheCommandFailsTheLine)
{
    class Vanishing final : public Kr::TextCommand {
    public:
        // Takes the test's own pointer by reference. It is still null here and is assigned only
        // once the constructor has returned, which is in time for the check to use it.
        explicit Vanishing(Vanishing*& self)
            : TextCommand(L"Test", L"Vanishing", L"")
            , m_self(self)
        {
        }
        Kr::TextCommandResult execute(const Kr::TextCommandParameters&) override { return {}; }

    protected:
        bool onIsAvailable() const override
        {
            // The exchange has finished with the member before the delete starts, and no member is
            // read after it. The answer is still yes, so the manager cannot rely on the answer
            // alone and has to notice that the command left.
            delete std::exchange(m_self, nullptr);
            return true;
        }

    private:
        Vanishing*& m_self;
    };
    Vanishing* command = nullptr;
    command = new Vanishing(command);
    const Kr::TextCommandResult result = run(L"Test.Vanishing");
    EXPECT_EQ(command, nullptr);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.message(), L"There is no command Test.Vanishing. Use ? to get help on available commands");
}

// A check of whether it may run that destroys its command and refuses fails the line under the name
// the command had.
TEST(TextCommandTest, ACheckThatDestroysTheCommandAndRefusesFailsTheLineUnderItsName)
{
    class Refusing final : public Kr::TextCommand {
    public:
        explicit Refusing(Refusing*& self)
            : TextCommand(L"Test", L"Refusing", L"")
            , m_self(self)
        {
        }
        Kr::TextCommandResult execute(const Kr::TextCommandParameters&) override { return {}; }

    protected:
        bool onIsAvailable() const override
        {
            // Differs from the test before in its answer: a refusal is final by itself, so the
            // line reports an unavailable command and not an unknown one.
            delete std::exchange(m_self, nullptr);
            return false;
        }

    private:
        Refusing*& m_self;
    };
    Refusing* command = nullptr;
    command = new Refusing(command);
    const Kr::TextCommandResult result = run(L"Test.Refusing");
    EXPECT_EQ(command, nullptr);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.message(), L"Command Test.Refusing is not available in this context");
}

// A check of whether it may run may replace its command by another of the same name, as a library
// reloaded in its place does, in the storage the first one had or elsewhere: the newcomer is asked
// in turn, and runs only when it answers that it may. A check that replaces its command each time
// it is asked ends the line, refused.
TEST(TextCommandTest, ACheckThatReplacesItsCommandAsksTheNewcomerBeforeItRuns)
{
    // Kept outside the commands, so that it outlives each of them and the counts add up over the
    // first one and its replacements.
    struct State {
        int replacementsLeft = 1;
        bool newcomerMayRun = false;
        int checks = 0;
        int runs = 0;
        bool inPlace = false;
        void* storage = nullptr;
        // Owns the current command when replacements are made elsewhere, and stays null on the
        // in-place roads, which use the storage pointer.
        Kr::TextCommand* heap = nullptr;
    };
    class Swapping final : public Kr::TextCommand {
    public:
        explicit Swapping(State& state)
            : TextCommand(L"Test", L"Swapping", L"")
            , m_state(state)
        {
        }
        Kr::TextCommandResult execute(const Kr::TextCommandParameters&) override
        {
            ++m_state.runs;
            return Kr::TextCommandResult(0, L"ran");
        }

    protected:
        bool onIsAvailable() const override
        {
            // Bound to a local first, because the member cannot be read once this object has been
            // destroyed below.
            State& state = m_state;
            ++state.checks;
            // Only a command asked when no replacements are left gives the configured answer.
            // Those before it replace themselves and say yes, a yes that must not let the newcomer
            // run unasked.
            if (state.replacementsLeft == 0)
                return state.newcomerMayRun;
            --state.replacementsLeft;
            // Nothing of this command is read once it is gone.
            if (state.inPlace) {
                // The newcomer is built at the address of the one just destroyed, so the address
                // alone does not tell the manager that the command has changed.
                std::destroy_at(const_cast<Swapping*>(this));
                ::new (state.storage) Swapping(state);
            } else {
                // The newcomer is constructed before the old command is deleted, so for a moment
                // two hold the name and the newcomer takes it over as the old one leaves.
                delete std::exchange(state.heap, new Swapping(state));
            }
            return true;
        }

    private:
        State& m_state;
    };
    // One replacement means two checks, the first command's and the newcomer's; two replacements
    // mean three. A zero in checks means that the count is not compared. The 1000 replacements of
    // the last road are more than one line will follow, so its newcomers never get to answer for
    // themselves.
    const struct {
        const char* road;
        bool inPlace;
        int replacements;
        bool newcomerMayRun;
        int checks;
        int runs;
        const wchar_t* message;
    } roads[] = {
        {"in place, the newcomer refuses", true, 1, false, 2, 0,
         L"Command Test.Swapping is not available in this context"},
        {"in place, the newcomer may run", true, 1, true, 2, 1, L"ran"},
        {"elsewhere, the newcomer refuses", false, 1, false, 2, 0,
         L"Command Test.Swapping is not available in this context"},
        {"elsewhere, the newcomer may run", false, 1, true, 2, 1, L"ran"},
        {"a second newcomer in place", true, 2, true, 3, 1, L"ran"},
        {"replaced at every check", false, 1000, true, 0, 0,
         L"Command Test.Swapping is not available in this context: each check of whether it may run replaced it"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        State state;
        state.replacementsLeft = road.replacements;
        state.newcomerMayRun = road.newcomerMayRun;
        state.inPlace = road.inPlace;
        // Raw bytes aligned for the command, in which the first one and its in-place successors
        // are built. They run no destructor, so the test destroys the last occupant itself.
        alignas(Swapping) unsigned char storage[sizeof(Swapping)];
        state.storage = storage;
        if (road.inPlace)
            ::new (static_cast<void*>(storage)) Swapping(state);
        else
            state.heap = new Swapping(state);

        const Kr::TextCommandResult result = run(L"Test.Swapping");
        EXPECT_EQ(result.succeeded(), road.runs == 1);
        EXPECT_EQ(result.message(), road.message);
        EXPECT_EQ(state.runs, road.runs);
        if (road.checks > 0) {
            EXPECT_EQ(state.checks, road.checks);
        }
        EXPECT_NE(Kr::TextCommandMgr::get().findCommand(L"Test.Swapping"), nullptr);
        // This is the latest newcomer, not the object first built here. The launder is needed to
        // reach an object created in the byte array through a pointer to the array.
        if (road.inPlace)
            std::destroy_at(std::launder(reinterpret_cast<Swapping*>(storage)));
        else
            delete state.heap;
        EXPECT_EQ(Kr::TextCommandMgr::get().findCommand(L"Test.Swapping"), nullptr);
    }
}

// The bound on newcomers is a line's own: a check that replaces its command each time it is asked
// is asked of the command and of eight newcomers, the line is then refused, and the next line asks
// as many again.
TEST(TextCommandTest, ALineWhoseChecksKeepReplacingTheCommandIsRefusedAfterEightNewcomersEachTime)
{
    class Replacing final : public Kr::TextCommand {
    public:
        Replacing(int& checks, Replacing*& current)
            : TextCommand(L"Test", L"Replacing", L"")
            , m_checks(checks)
            , m_current(current)
        {
        }
        Kr::TextCommandResult execute(const Kr::TextCommandParameters&) override { return {}; }

    protected:
        bool onIsAvailable() const override
        {
            // Both references are copied to locals, as the delete below ends the object that holds
            // them.
            int& checks = m_checks;
            Replacing*& current = m_current;
            ++checks;
            // The new command is made first, then stored as the current one, and the old one,
            // which is this object, is deleted last. A command of that name is therefore
            // registered throughout.
            delete std::exchange(current, new Replacing(checks, current));
            return true;
        }

    private:
        int& m_checks;
        Replacing*& m_current;
    };
    int checks = 0;
    Replacing* current = nullptr;
    current = new Replacing(checks, current);
    for (const int line : {1, 2}) {
        SCOPED_TRACE(line);
        const Kr::TextCommandResult result = run(L"Test.Replacing");
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(result.message(),
                  L"Command Test.Replacing is not available in this context: each check of whether it may run "
                  L"replaced it");
        // The command found and eight newcomers make nine checks a line: 9 after the first line
        // and 18 after the second. A bound kept across lines would give a smaller second total.
        EXPECT_EQ(checks, 9 * line);
    }
    delete current;
    EXPECT_EQ(Kr::TextCommandMgr::get().findCommand(L"Test.Replacing"), nullptr);
}

// A subject area may go, or be replaced, as a command's check or its help text runs, as an add-in
// unloaded and loaded again by it does: a line of the command runs, and each form of the listing
// lists the areas registered as it began, reading nothing of one that went since.
TEST(TextCommandTest, ACheckOrAHelpTextThatReplacesASubjectAreaLeavesEveryListingWhole)
{
    struct Area {
        std::unique_ptr<Kr::TextCommandSubjectArea> area;
        int made = 0;
        void replace()
        {
            // The old area goes before the new one is made, so the two are never registered
            // together. The number in the description tells which area a listing has shown.
            area.reset();
            area = std::make_unique<Kr::TextCommandSubjectArea>(L"Swapped", L"made " + std::to_wstring(++made));
        }
    } swapped;
    swapped.replace();
    class Replaces final : public Kr::TextCommand {
    public:
        explicit Replaces(Area& area)
            : TextCommand(L"Swapped", L"Replaces", L"")
            , m_area(area)
        {
        }
        Kr::TextCommandResult execute(const Kr::TextCommandParameters&) override
        {
            return Kr::TextCommandResult(0, L"ran");
        }

    protected:
        bool onIsAvailable() const override
        {
            m_area.replace();
            return true;
        }
        std::wstring onHelpText() const override
        {
            m_area.replace();
            return L"replaces its area";
        }

    private:
        Area& m_area;
    };
    const Replaces command(swapped);
    // A null message marks the two listings that also hold other areas and commands, which are
    // searched for the expected parts instead of being compared in full.
    const struct {
        const wchar_t* line;
        const wchar_t* message;
    } lines[] = {
        {L"Swapped.Replaces", L"ran"},
        {L"Swapped.?", L"Swapped.Replaces  replaces its area"},
        {L"? Swapped", L"Swapped.Replaces  replaces its area"},
        {L"? Swapped.Replaces", L"Swapped.Replaces  replaces its area"},
        {L"?", nullptr},
        {L"? /all", nullptr},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(Kr::toUtf8(line.line));
        // Read before the line runs, because the listing has to describe the area registered as it
        // began. At the fifth line this is 5: the listing must say made 5 although the help text
        // has put made 6 in its place meanwhile.
        const int before = swapped.made;
        const Kr::TextCommandResult result = run(line.line);
        EXPECT_TRUE(result.succeeded());
        if (line.message) {
            EXPECT_EQ(result.message(), line.message);
        } else {
            // The line break at the end keeps a number from matching the start of a longer one, as
            // made 1 would match made 10.
            EXPECT_NE(result.message().find(L"Swapped: made " + std::to_wstring(before) + L"\n"), std::wstring::npos)
                << Kr::toUtf8(result.message());
            EXPECT_NE(result.message().find(L"Swapped.Replaces  replaces its area"), std::wstring::npos);
        }
        // Running the command asks only its check, and listing it asks only its help text, so
        // either way exactly one replacement is expected.
        EXPECT_EQ(swapped.made, before + 1) << "asked once";
        EXPECT_EQ(Kr::TextCommandMgr::get().findSubjectArea(L"Swapped"), swapped.area.get());
    }
}
