// The replay side of command lines: "Commands.Start" and the text commands that give a command a

#include "Common/RegistrationsImpl.h"
// line of its own.

#include "CommandFramework/Transcripts/TranscriptedCommandTextCommand.h"

#include "CommandFramework/CommandFrameworkRegistrations.h"
#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Foundation/AddIns/AppMgr.h"
#include "Foundation/AppLog.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/PythonTextCommandInfo.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/TextConversion.h"

#include <boost/algorithm/string/case_conv.hpp>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace Kv {

namespace {

// The constructor, the destructor and the lookup all build their key here, so ids that differ only
// in case share one entry: "FooStart" and "fooSTART" both become "foostart".
std::wstring registryKey(const std::wstring& id)
{
    return boost::algorithm::to_lower_copy(id);
}

// Returns the interned string, which lets initCommandContext compare names by pointer. A name of
// 64 ASCII characters still fits the buffer; one of 65, or one with an accented letter, is
// converted by ToHString.
const Kr::UniqueString* internedName(const std::wstring& name)
{
    // An argument's name is short and ASCII, which spells it alike in UTF-8: it is read on the stack.
    std::array<char, 64> ascii;
    // The test for c >= 0 matters where wchar_t is signed: a negative value would otherwise pass
    // as below 0x80.
    if (name.size() <= ascii.size()
        && std::all_of(name.begin(), name.end(), [](wchar_t c) { return c >= 0 && c < 0x80; })) {
        std::transform(name.begin(), name.end(), ascii.begin(), [](wchar_t c) { return static_cast<char>(c); });
        // The buffer is neither cleared nor terminated, so the length has to come from the name:
        // for "Size" only the first 4 bytes are read.
        return Kr::UniqueString::find(std::string_view(ascii.data(), name.size()), true);
    }
    return Kr::UniqueString::find(Kr::ToHString(name), true);
}

Kr::TextCommandResult resultOf(const Kr::Status& status)
{
    return Kr::TextCommandResult::fromStatus(status);
}

/// Reads one typed argument, parameter `index` of the line; the reading's status goes into
/// `status`. A parameter quoted whole has been decoded already.
std::unique_ptr<CommandContext::Argument> readArgument(const Kr::TextCommandParameters& parameters, std::size_t index,
                                                       Kr::Status& status)
{
    // The raw result is owned from here on. Null is passed through, and callers test for it to
    // tell a typed argument from any other token.
    std::unique_ptr<CommandContext::Argument> argument(CommandContext::Argument::deserialize(
        parameters.parameter(index), status, parameters.parameterKind(index) == Kr::Token::String));
    return argument;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Transcripted text commands

std::map<std::wstring, TranscriptedCommandTextCommand*>&
TranscriptedCommandTextCommand::transcriptedCommandTextCommands()
{
    // Built on first use, inside the constructor of the first command to register. A command with
    // static storage is therefore destroyed before the map its destructor needs. The map doesn't
    // own the commands.
    static std::map<std::wstring, TranscriptedCommandTextCommand*> registry;
    return registry;
}

TranscriptedCommandTextCommand::TranscriptedCommandTextCommand(std::wstring group, std::wstring name,
                                                               std::wstring helpText, std::string paramFormat,
                                                               bool hidden, bool supportOptionalArguments,
                                                               std::wstring commandDefId)
    : Kr::TextCommand(std::move(group), std::move(name), std::move(helpText), std::move(paramFormat), hidden, true,
                      Kr::MCPCmdType::Standard)
    , m_supportOptionalArguments(supportOptionalArguments)
    , m_commandDefId(std::move(commandDefId))
{
    // The key comes from the member because the parameter has been moved from by now. emplace
    // leaves an existing entry alone.
    transcriptedCommandTextCommands().emplace(registryKey(m_commandDefId), this);
}

TranscriptedCommandTextCommand::~TranscriptedCommandTextCommand()
{
    // A second text command for the same id never got the entry.
    auto& registry = transcriptedCommandTextCommands();
    const auto it = registry.find(registryKey(m_commandDefId));
    if (it != registry.end() && it->second == this)
        registry.erase(it);
}

TranscriptedCommandTextCommand*
TranscriptedCommandTextCommand::findTranscriptedCommandTextCommand(const std::wstring& id)
{
    const auto& registry = transcriptedCommandTextCommands();
    const auto it = registry.find(registryKey(id));
    return it == registry.end() ? nullptr : it->second;
}

// The default hook reports exit code 0, which lets execute go on and return the command's own
// status. An override that returns another code replaces that status.
Kr::TextCommandResult TranscriptedCommandTextCommand::onPostExecute(const Kr::TextCommandParameters&)
{
    return Kr::TextCommandResult(0, {});
}

// Splits the line in one of two ways. With the flag "o", typed arguments are named pairs after the
// flags; without it, each parameter is tried as a typed argument that brings its own name. The
// override then gets what is left, even if status already holds an error.
void TranscriptedCommandTextCommand::initCommandContext(const Kr::TextCommandParameters& parameters,
                                                        CommandContext& context, Kr::Status& status)
{
    Kr::TextCommandParameters positional;
    if (parameters.hasFlag(L"o")) {
        // The parameters after each flag are name and value pairs; those before are positional.
        const auto* documentPointer = Kr::UniqueString::find("DocumentPtr", true);
        // Pairs are read after every flag, not just "o". For a range of 2 to 6, the names are
        // parameters 2 and 4 and the values 3 and 5; a last name without a value ends the loop
        // unread.
        for (std::size_t f = 0; f < parameters.flags(); ++f) {
            const auto [first, end] = parameters.flagParameterRange(parameters.flag(f));
            for (std::size_t j = first; j + 1 < end; j += 2) {
                auto argument = readArgument(parameters, j + 1, status);
                const Kr::UniqueString* name = internedName(parameters.parameter(j));
                // A recorded DocumentPtr is read but not inserted, so the line can't replace what
                // the context holds under that name.
                if (argument && name != documentPointer)
                    context.insertArgument(name, std::move(argument));
            }
        }
        for (std::size_t i = 0; i < parameters.parametersBeforeFlags(); ++i)
            positional.addParameter(parameters.parameter(i), parameters.parameterKind(i));
    } else {
        for (std::size_t i = 0; i < parameters.parameters(); ++i) {
            // Each token gets its own status, because a plain positional one is expected to fail
            // as a typed argument. Its reading is then dropped instead of stopping the replay.
            Kr::Status reading;
            std::unique_ptr<CommandContext::Argument> argument = readArgument(parameters, i, reading);
            if (argument && argument->generalArgument()) {
                status += reading;
                // The name is taken before the argument moves into the call.
                const Kr::UniqueString* name = argument->generalArgumentTypeName();
                context.insertArgument(name, std::move(argument));
            } else if (!argument) {
                positional.addParameter(parameters.parameter(i), parameters.parameterKind(i));
            }
        }
        // In this form the flags travel on to the override; the "o" form keeps them back.
        for (std::size_t f = 0; f < parameters.flags(); ++f)
            positional.addFlag(parameters.flag(f));
    }
    onInitCommandContext(positional, context, status);
}

// Replays in a fixed order: fill the context, find the definition, check that it applies, run it,
// then call the hook. An error in the first three steps returns before anything has run, so
// onPostExecute sees only lines whose command was handed over for execution.
Kr::TextCommandResult TranscriptedCommandTextCommand::execute(const Kr::TextCommandParameters& parameters)
{
    Kr::Status status;
    CommandContext context = CommandContext::activeContext(CommandContext::eSpawned);
    initCommandContext(parameters, context, status);
    if (status.isError())
        return resultOf(status);

    CommandDefinition* definition = CommandMgr::getCommandDefAndStatus(m_commandDefId, status);
    if (!definition)
        return resultOf(status);
    // A headless application skips the applicability check. The check must come before the call
    // below, which moves the context away.
    if (!Kr::AppMgr::isRunningHeadlessApp() && !definition->isApplicable(&context)) {
        status.addError(L"Command unavailable in this context.");
        return resultOf(status);
    }
    status += CommandMgr::executeCommandWithPreferredEnvironment(m_commandDefId, std::move(context));

    // The hook runs even if the command failed, and gets the whole line instead of the positional
    // remainder.
    const Kr::TextCommandResult post = onPostExecute(parameters);
    if (post.exitCode() != 0)
        return post;
    // The outcome of this follow-up is not merged into status; the caller sees the result of the
    // command itself.
    if (status.isOk() && !m_postTextCommand.empty())
        Kr::TextCommandMgr::get().executeCommand(m_postTextCommand);
    return resultOf(status);
}

// ---------------------------------------------------------------------------------------------
// "Commands.Start"

namespace {

// Takes a definition id followed by name and value pairs, and picks one of three routes: direct
// execution for the exit command, the running command's sequence for a Python script, and the
// preferred environment for the rest.
class TextCmdCommandsStart final : public Kr::TextCommand {
public:
    TextCmdCommandsStart()
        : Kr::TextCommand(L"Commands", L"Start", L"Start an available command", {}, true, true,
                          Kr::MCPCmdType::Standard)
    {
    }

    Kr::TextCommandResult execute(const Kr::TextCommandParameters& parameters) override
    {
        if (parameters.parameters() == 0)
            return Kr::TextCommandResult(1, L"No command definition specified on command line");
        const std::wstring& id = parameters.parameter(0);
        CommandContext context = CommandContext::activeContext(CommandContext::eSpawned);

        Kr::Status status;
        // Names sit at odd positions. For "Id a 1 b", i = 1 reads a with its value, then i = 3
        // finds no parameter 4 and the line is refused with "Invalid argument b: it has no value".
        // Nothing has been executed at that point.
        for (std::size_t i = 1; i < parameters.parameters(); i += 2) {
            std::unique_ptr<CommandContext::Argument> argument;
            Kr::Status reading;
            if (i + 1 < parameters.parameters())
                argument = readArgument(parameters, i + 1, reading);
            if (!argument) {
                const std::wstring why = i + 1 < parameters.parameters() ? reading.toString() : L"it has no value";
                status.addError(L"Invalid argument " + parameters.parameter(i) + (why.empty() ? L"" : L": " + why));
                status.exitCode(1);
                return resultOf(status);
            }
            // Reached only with a usable argument, so whatever its reading reported is kept
            // alongside it.
            status += reading;
            context.insertArgument(internedName(parameters.parameter(i)), std::move(argument));
        }

        // Tested before the Python route, so an exit requested by a script is executed directly
        // and not queued behind the active command. The match is case-sensitive.
        if (id == L"ExitApplicationCommand") {
            Kr::AppLogMgr::get().appLog(3, L"Commands.Start: exitApplication");
            status += CommandMgr::get()->executeCommand(id, context, false);
            return resultOf(status);
        }

        // Both pointers can be null; without a manager or an active command, a script's line takes
        // the ordinary route at the end.
        CommandMgr* manager = CommandMgr::find(context.assetSession());
        if (parameters.viaPythonCmd() && manager && manager->activeCommand()) {
            // A script's command joins the running one; an id without definition is refused here,
            // since the queued sequence would drop it silently.
            if (!CommandMgr::getCommandDefAndStatus(id, status)) {
                status.exitCode(1);
                return resultOf(status);
            }
            manager->activeCommand()->sequenceCommand(id, context, true);
            // Runs the task queue before returning, so the script's next line doesn't start with
            // these tasks still waiting.
            if (Kr::Application* application = Kr::Application::get())
                application->tasks(true)->executeAll();
            return resultOf(status);
        }

        status += CommandMgr::executeCommandWithPreferredEnvironment(id, std::move(context));
        return resultOf(status);
    }
};

} // namespace

// Holds the command and its Python description together, since each is given the other's address
// and they have to live equally long.
struct CommandTranscriptItems {
    Kr::PythonTextCommandInfo pythonInfo{"s|O", "%s", "%x", {}, {"name", "args"}};
    TextCmdCommandsStart commandsStart;
    Kr::TextCommandSubjectArea debugArea{L"Debug", L"Hidden Debug Text commands", true};

    CommandTranscriptItems()
    {
        // Linking waits for the constructor body, where both members are fully built.
        commandsStart.install(&pythonInfo);
        pythonInfo.install(&commandsStart);
    }
};

template class Registrations<CommandTranscriptItems>;

} // namespace Kv
