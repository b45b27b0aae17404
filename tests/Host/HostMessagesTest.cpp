// What the host answers a line it refuses: what was refused, and why, in words the user can act on.

#include "HostProgram.h"
#include "Support/HostFixture.h"
#include "Support/KvhostProcess.h"

#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"

#include "Model/Selections/Selection.h"

#include "Foundation/Test/UnitTest.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Sessions/ActiveAssetUtils.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using KvTest::HostTest;
using KvTest::ownedInfo;
using KvTest::TestCommandDefinition;

namespace {

/// A dialog with a count of 2 to 12, a span of two values and a locked check box. A count of 7
/// makes it add a width above 0 while it runs, which it enables but never initialises.
class CountsCommand final : public Kv::InteractiveCommand {
public:
    CountsCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::InteractiveCommand(definition, context)
    {
        createCommandInputs();
    }

private:
    std::wstring onCommandTransactionName() const override { return L"Counts"; }

    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(this);
        m_count = Kv::RangeCommandIntInput::make(set, 0, ownedInfo(L"Count"), 2, 12, 4, nullptr);
        Kv::RangeCommandIntInput::make(set, 1, ownedInfo(L"Span"), 0, 10, 2, 4, nullptr);
        Kv::BoolValueCommandInput::make(set, 2, ownedInfo(L"Locked"))->readOnly(true);
        return set;
    }

    void onCommandInputEventSink(Kv::CommandInputEvent* event) override
    {
        if (event->commandInput() != m_count || m_count->value(0) != 7
            || commandInputSet()->getInputMatchingKey(L"Width", false))
            return;
        Kv::RealValueCommandInput* width = Kv::RealValueCommandInput::make(commandInputSet(), 3, ownedInfo(L"Width"),
                                                                           Kv::ActiveAssetUtils::makeLengthUnit());
        width->minimumValue(true, 0.0, false);
        width->enable();
    }

    void onClearCommandRequests(bool) override {}
    bool onValidateInputs(CommandInputStatus& status, bool) override { return status == eInputsValid; }
    void onExecuteCommandRequest(bool, Kr::Status&) override {}

    Kv::RangeCommandIntInput* m_count = nullptr;
};

/// A dialog of limited inputs, all valid as it starts: a length of 1 to 5 cm, a gap below 5 cm, an
/// offset of at least 0.5 cm either way, a whole count of at least 1 copy, a step of 2, 4 or 8, and
/// a check box that makes the command refuse its inputs; or, in place of them, one selection
/// still empty, of exactly three faces or of two to four edges.
class LimitsCommand final : public Kv::InteractiveCommand {
public:
    enum class Dialog { eNumbers, eThreeFaces, eSomeEdges, ePairedEdges };

    LimitsCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context, Dialog dialog)
        : Kv::InteractiveCommand(definition, context)
        , m_dialog(dialog)
    {
        createCommandInputs();
    }

private:
    std::wstring onCommandTransactionName() const override { return L"Limits"; }

    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(this);
        if (m_dialog == Dialog::eThreeFaces) {
            Kv::SelectionCommandInput::make(set, 0, ownedInfo(L"Faces"))->requiredQuantity(true, 3);
            return set;
        }
        if (m_dialog == Dialog::eSomeEdges) {
            Kv::SelectionCommandInput* edges = Kv::SelectionCommandInput::make(set, 0, ownedInfo(L"Edges"));
            edges->requiredMinimumQuantity(true, 2);
            edges->requiredMaximumQuantity(true, 4);
            return set;
        }
        if (m_dialog == Dialog::ePairedEdges) {
            // Ticking "Pair" asks for one edge more than the command took before.
            m_edges = Kv::SelectionCommandInput::make(set, 0, ownedInfo(L"Edges"));
            m_edges->requiredMinimumQuantity(true, 1);
            m_pair = Kv::BoolValueCommandInput::make(set, 1, ownedInfo(L"Pair"));
            return set;
        }
        Kv::RealValueCommandInput* length =
            Kv::RealValueCommandInput::make(set, 0, ownedInfo(L"Length"), Kv::ActiveAssetUtils::makeLengthUnit());
        length->minimumValue(true, 1.0, true);
        length->maximumValue(true, 5.0, true);
        length->value(2.0);
        Kv::RealValueCommandInput* gap =
            Kv::RealValueCommandInput::make(set, 1, ownedInfo(L"Gap"), Kv::ActiveAssetUtils::makeLengthUnit());
        gap->maximumValue(true, 5.0, false);
        Kv::RealValueCommandInput* offset =
            Kv::RealValueCommandInput::make(set, 2, ownedInfo(L"Offset"), Kv::ActiveAssetUtils::makeLengthUnit());
        offset->absMinimumValue(true, 0.5, true);
        offset->value(-1.0);
        Kv::RealValueCommandInput* copies = Kv::RealValueCommandInput::make(set, 3, ownedInfo(L"Copies"));
        copies->minimumValue(true, 1.0, true);
        copies->setPositiveIntValuesOnly(true);
        copies->value(2.0);
        Kv::RangeCommandIntInput::make(set, 4, ownedInfo(L"Step"), std::vector<int>{2, 4, 8}, 4, nullptr);
        m_refuse = Kv::BoolValueCommandInput::make(set, 5, ownedInfo(L"Refuse"));
        return set;
    }

    void onCommandInputEventSink(Kv::CommandInputEvent* event) override
    {
        if (m_pair && event->commandInput() == m_pair)
            m_edges->requiredMinimumQuantity(true, m_pair->value() ? 2 : 1);
    }
    void onClearCommandRequests(bool) override {}
    bool onValidateInputs(CommandInputStatus& status, bool) override
    {
        // The command's own judgement of the values, which the dialog's OK button follows.
        if (m_refuse && m_refuse->value())
            status = eSelectionDependentInputsUnusable;
        return status == eInputsValid;
    }
    void onExecuteCommandRequest(bool, Kr::Status&) override {}

    Dialog m_dialog;
    Kv::BoolValueCommandInput* m_refuse = nullptr;
    Kv::SelectionCommandInput* m_edges = nullptr;
    Kv::BoolValueCommandInput* m_pair = nullptr;
};

/// A self-check of two checks, the second of which fails.
struct TwoChecks final : Kr::UnitTest {
    TwoChecks()
        : Kr::UnitTest(L"Host | Messages", L"twoChecksCase", __FILE__, 0.0, {}, {})
    {
    }
    void run() override
    {
        Assert(true, L"holds", __FILE__, __LINE__);
        Assert(false, L"fails", __FILE__, __LINE__);
    }
};

class HostMessagesTest : public HostTest {
protected:
    std::wstring refusal(const std::wstring& line)
    {
        const Kr::TextCommandResult result = host().run(line);
        EXPECT_FALSE(result.succeeded()) << Kr::toUtf8(line);
        return result.message();
    }

    TestCommandDefinition counts{L"CountsCommand", [](Kv::CommandDefinition* made, Kv::CommandContext* context) {
                                     return new CountsCommand(made, context);
                                 }};
};

} // namespace

TEST_F(HostMessagesTest, AnInputLineSaysWhatTheInputTakesAndWhyItRefusedTheLine)
{
    EXPECT_EQ(refusal(L"Commands.SetIntValue Count 3"), L"There is no range Count: no command is running");

    run(L"Commands.Start CountsCommand");
    const struct {
        const wchar_t* line;
        const wchar_t* reason;
    } refused[] = {
        {L"Commands.SetIntValue Count 13", L"Value 1 of Count is not valid: 13; Count takes 2 to 12"},
        {L"Commands.SetIntValues Span 5 3", L"Value 1 of Span is not valid: 5; Span takes 0 to 10, in rising order"},
        {L"Commands.SetIntValues Count 3 4", L"The range Count has 1 value, not 2"},
        {L"Commands.SetIntValues Span 3", L"The range Span has 2 values, not 1"},
        {L"Commands.SetBool Locked 1", L"The input Locked is read-only"},
        {L"Commands.SetIntValue Nothing 3", L"There is no range Nothing"},
    };
    for (const auto& line : refused)
        EXPECT_EQ(refusal(line.line), line.reason) << Kr::toUtf8(line.line);
}

TEST_F(HostMessagesTest, ACommitThatCannotCommitNamesTheInputsThatHoldItBack)
{
    const std::wstring cannot = L"The command ExtrudeCommand cannot be committed as it stands: ";
    run(L"Commands.Start ExtrudeCommand");
    EXPECT_EQ(refusal(L"Commands.Start CommitCommand"), cannot + L"Profile needs a selection");

    run(L"Commands.Start ExtrudeCommand");
    run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
    EXPECT_EQ(refusal(L"Commands.Start CommitCommand"), cannot + L"Distance is not valid: it must be above 0 cm");

    // An input made while the command runs blocks the commit until the command initialises it.
    run(L"Commands.Start CountsCommand");
    run(L"Commands.SetIntValue Count 7");
    EXPECT_EQ(refusal(L"Commands.Start CommitCommand"),
              L"The command CountsCommand cannot be committed as it stands: Width is not valid: it was made while "
              L"the command runs and was never initialised");
}

TEST_F(HostMessagesTest, TheHelpOfEveryReplayGivesItsParametersAndOneCommandOrGroupIsAskedForAlone)
{
    EXPECT_EQ(run(L"? Commands.SetDouble").message(),
              L"Commands.SetDouble  KEY VALUE [(EXPRESSION) [(NAME)]] - Set the value of a number input");
    const std::wstring group = run(L"Commands.?").message();
    EXPECT_EQ(group, run(L"? Commands").message());
    EXPECT_NE(group.find(L"\nCommands.SetBool  KEY 1|0 - Tick or clear a check box or a flip arrow\n"),
              std::wstring::npos)
        << Kr::toUtf8(group);
    EXPECT_EQ(group.find(L"CommandPresets."), std::wstring::npos) << Kr::toUtf8(group);
    EXPECT_EQ(run(L"? CommandPresets.Add").message(),
              L"CommandPresets.Add  ID \"NAME\" - Keep the current values as a new preset");

    // Every line the host replays names its parameters before its help; the library's own
    // commands of the group keep theirs.
    const std::vector<std::wstring> libraryOwn{L"Start", L"AngleManipulatorEvent",
                                               L"CommandInputQueryGroupButtonCommandEvent",
                                               L"CommandInputTriggerGroupMoreCommandEvent"};
    for (const Kr::TextCommand* command : Kr::TextCommandMgr::get().commands()) {
        if ((command->group() != L"Commands" && command->group() != L"CommandPresets")
            || std::find(libraryOwn.begin(), libraryOwn.end(), command->name()) != libraryOwn.end())
            continue;
        EXPECT_FALSE(command->paramFormat().empty()) << Kr::toUtf8(command->fullName());
        EXPECT_EQ(command->helpText().rfind(Kr::fromUtf8(command->paramFormat()) + L" - ", 0), 0u)
            << Kr::toUtf8(command->fullName() + L"  " + command->helpText());
    }
}

TEST_F(HostMessagesTest, ASelfCheckCountsItsChecksInWords)
{
    struct OneCheck final : Kr::UnitTest {
        OneCheck()
            : Kr::UnitTest(L"Host | Messages", L"oneCheckCase", __FILE__, 0.0, {}, {})
        {
        }
        void run() override { Assert(true, L"holds", __FILE__, __LINE__); }
    } oneCheck;
    EXPECT_EQ(run(L"Host.SelfCheck oneCheckCase").message(), L"oneCheckCase: passed, 1 check");
}

TEST(HostMessagesProgramTest, ACommandThatIsNotDefinedSaysHowTheLibraryOfAnAddInIsLoaded)
{
    const QString unknown = KvTest::writeTempFile("unknown-command.txt", "Commands.Start HoleCommand\n");
    const KvTest::KvhostOutcome run = KvTest::kvhost({unknown});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(":1: There is no command HoleCommand."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--add-in LIBRARY"), std::string::npos) << run.err;

    // A command that is there but refuses its line is no add-in's to load.
    const QString refused = KvTest::writeTempFile("refused-command.txt", "Commands.Start ExtrudeCommand Name\n");
    const KvTest::KvhostOutcome other = KvTest::kvhost({refused});
    EXPECT_EQ(other.code, 1);
    EXPECT_EQ(other.err.find("--add-in"), std::string::npos) << other.err;
}

TEST(HostMessagesProgramTest, EachLimitThatStopsAReplayIsNamedInTheWordsTheUserReads)
{
    using Dialog = LimitsCommand::Dialog;
    const auto definition = [](const wchar_t* id, Dialog dialog) {
        return std::make_unique<TestCommandDefinition>(
            id, [dialog](Kv::CommandDefinition* made, Kv::CommandContext* context) {
                return new LimitsCommand(made, context, dialog);
            });
    };
    const auto numbers = definition(L"LimitsCommand", Dialog::eNumbers);
    const auto faces = definition(L"FacesCommand", Dialog::eThreeFaces);
    const auto edges = definition(L"EdgesCommand", Dialog::eSomeEdges);
    const auto pairs = definition(L"PairsCommand", Dialog::ePairedEdges);
    TwoChecks twoChecks;
    // A client's own text command that fails without saying why.
    Kr::FunctionTextCommand quiet(L"Client", L"Quiet", L"Fail without a message",
                                  [](const Kr::TextCommandParameters&) { return Kr::TextCommandResult(3, {}); });

    const std::wstring start = L"Commands.Start LimitsCommand\n";
    const std::wstring commit = L"\nCommands.Start CommitCommand";
    const std::wstring refused = L"The command LimitsCommand cannot be committed as it stands: ";
    const struct {
        std::wstring transcript;
        std::wstring reason;
    } cases[] = {
        {start + L"Commands.SetDouble Length 0.5",
         L"The value 0.5 of Length is not valid: it must be at least 1 cm and at most 5 cm"},
        {start + L"Commands.SetDouble Length 6",
         L"The value 6 of Length is not valid: it must be at least 1 cm and at most 5 cm"},
        {start + L"Commands.SetDouble Gap 5", L"The value 5 of Gap is not valid: it must be below 5 cm"},
        {start + L"Commands.SetDouble Offset 0.25",
         L"The value 0.25 of Offset is not valid: it must be at least 0.5 cm in magnitude"},
        {start + L"Commands.SetDouble Copies 0.5",
         L"The value 0.5 of Copies is not valid: it must be at least 1 and a whole number"},
        {start + L"Commands.SetIntValue Step 3", L"Value 1 of Step is not valid: 3; Step takes one of 2, 4, 8"},
        {start + L"Commands.SetBool Refuse 1" + commit, refused + L"it does not accept its inputs"},
        // A selection that lacks picks holds the commit back, however many it lacks.
        {L"Commands.Start FacesCommand" + commit,
         L"The command FacesCommand cannot be committed as it stands: Faces needs 3 selections, not 0"},
        {L"Commands.Start EdgesCommand\nCommands.SetSelections Edges \"Design/Plate:1\" (0,0,5)" + commit,
         L"The command EdgesCommand cannot be committed as it stands: Edges needs at least 2 selections, not 1"},
        // A limit that the command moves judges the picks already held.
        {L"Commands.Start PairsCommand\nCommands.SetSelections Edges \"Design/Plate:1\" (0,0,5)\n"
         L"Commands.SetBool Pair 1"
             + commit,
         L"The command PairsCommand cannot be committed as it stands: Edges needs at least 2 selections, not 1"},
        {L"Client.Quiet", L"failed with exit code 3"},
        {L"Host.SelfCheck twoChecksCase", L"twoChecksCase: failed, 2 checks\\u{A}  fails"},
    };
    for (const auto& row : cases) {
        const auto path = std::filesystem::temp_directory_path() / "limits.txt";
        std::ofstream(path) << Kr::toUtf8(row.transcript) << "\n";
        std::string program = "kvhost", file = path.string();
        char* argv[] = {program.data(), file.data(), nullptr};
        const std::size_t lines = std::count(row.transcript.begin(), row.transcript.end(), L'\n') + 1;

        testing::internal::CaptureStderr();
        const int code = KvHost::runProgram(2, argv, {KvHost::sampleAddIn()});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1) << Kr::toUtf8(row.transcript);
        EXPECT_EQ(err, file + ":" + std::to_string(lines) + ": " + Kr::toUtf8(row.reason) + "\n")
            << Kr::toUtf8(row.transcript);
    }
}
