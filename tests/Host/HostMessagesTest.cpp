// What the host answers a line it refuses: what was refused, and why, in words the user can act on.

#include "Support/HostFixture.h"
#include "Support/KvhostProcess.h"

#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Values/RealValueCommandInput.h"

#include "Model/Selections/Selection.h"

#include "Foundation/Test/UnitTest.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Sessions/ActiveAssetUtils.h"

#include <algorithm>
#include <string>
#include <vector>

using KvTest::HostTest;
using KvTest::TestCommandDefinition;

namespace {

Kv::Info* owned(const std::wstring& key)
{
    auto* info = new Kv::Info(key, key, static_cast<Kr::ImageSetResource*>(nullptr));
    info->markAsNeedingDeletion(true);
    return info;
}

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
        m_count = Kv::RangeCommandIntInput::make(set, 0, owned(L"Count"), 2, 12, 4, nullptr);
        Kv::RangeCommandIntInput::make(set, 1, owned(L"Span"), 0, 10, 2, 4, nullptr);
        Kv::BoolValueCommandInput::make(set, 2, owned(L"Locked"))->readOnly(true);
        return set;
    }

    void onCommandInputEventSink(Kv::CommandInputEvent* event) override
    {
        if (event->commandInput() != m_count || m_count->value(0) != 7
            || commandInputSet()->getInputMatchingKey(L"Width", false))
            return;
        Kv::RealValueCommandInput* width = Kv::RealValueCommandInput::make(commandInputSet(), 3, owned(L"Width"),
                                                                           Kv::ActiveAssetUtils::makeLengthUnit());
        width->minimumValue(true, 0.0, false);
        width->enable();
    }

    void onClearCommandRequests(bool) override {}
    bool onValidateInputs(CommandInputStatus& status, bool) override { return status == eInputsValid; }
    void onExecuteCommandRequest(bool, Kr::Status&) override {}

    Kv::RangeCommandIntInput* m_count = nullptr;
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
