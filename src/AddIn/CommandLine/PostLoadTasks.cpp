#include "AddIn/CommandLine/PostLoadTasks.h"

#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Text/Console.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/Tokenizer.h"
#include "Foundation/TextConversion.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

namespace Kv {

namespace {

constexpr std::wstring_view lineEnd = L"\r\n";

/// The commands whose following "cat=" and "skip=" words are their own arguments.
constexpr std::array<std::wstring_view, 3> testRunnerCommands = {L"Diagnostics.RunTests",
                                                                 L"Diagnostics.RunGraphicsTests", L"QvTest.RunTests"};

bool sameLetter(wchar_t a, wchar_t b)
{
    return std::towupper(static_cast<wint_t>(a)) == std::towupper(static_cast<wint_t>(b));
}

/// Whether the word is the whole of, or the beginning of, a test-runner command's name.
bool isTestRunnerCommand(std::wstring_view word)
{
    for (const auto name : testRunnerCommands)
        if (word.size() <= name.size() && std::equal(word.begin(), word.end(), name.begin(), sameLetter))
            return true;
    return false;
}

bool containsIgnoringCase(std::wstring_view text, std::wstring_view part)
{
    return std::search(text.begin(), text.end(), part.begin(), part.end(), sameLetter) != text.end();
}

bool isTestRunnerArgument(std::wstring_view word)
{
    return containsIgnoringCase(word, L"cat=") || containsIgnoringCase(word, L"skip=");
}

/// Splits the line into its commands, each a token list whose first token is the command name.
std::vector<Kr::Tokens> splitCommands(const Kr::Tokens& tokens)
{
    std::vector<Kr::Tokens> commands;
    bool runnerArgumentsMayFollow = false;
    for (const auto& token : tokens) {
        switch (token->kind()) {
        case Kr::Token::Word:
            if (isTestRunnerCommand(token->text())) {
                commands.emplace_back().add(token);
                runnerArgumentsMayFollow = true;
            } else if (runnerArgumentsMayFollow && isTestRunnerArgument(token->text())) {
                commands.back().add(token);
            } else {
                commands.emplace_back().add(token);
                runnerArgumentsMayFollow = false;
            }
            break;
        case Kr::Token::Comment: runnerArgumentsMayFollow = false; break;
        default:
            // A parameter before the first command has no command to go to.
            if (!commands.empty())
                commands.back().add(token);
            runnerArgumentsMayFollow = false;
            break;
        }
    }
    return commands;
}

/// Writes the output into the file; answers the file and why it could not, or nothing.
std::wstring writeToFile(const std::wstring& path, const std::wstring& output)
{
    // A FIFO or a device is written into as it is; one that nobody reads is not waited on.
    std::wstring reason;
    const Kr::FileUtil::OutputFile file = Kr::FileUtil::openOutput(Kr::toPath(path), &reason);
    if (!file) {
        Kr::Console::writeLine(L"Failed to open " + path);
        return path + L": " + reason;
    }
    const std::string text = Kr::toUtf8(output) + Kr::toUtf8(lineEnd);
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() || std::fflush(file.get()) != 0) {
        const std::error_code failed(errno, std::generic_category());
        Kr::Console::writeLine(L"Failed to write " + path);
        return path + L": " + Kr::fromUtf8(failed.message());
    }
    Kr::Console::writeLine(L"Results were written into file " + path);
    return {};
}

} // namespace

bool PostLoadDiagnosticsTask::onExecute()
{
    // Another library registers the gathering command; without it there is nothing to run.
    CommandDefinition* definition =
        CommandDefinitionMgr::get()->findCommandDefinitionById(L"GatherDiagnosticsDataCommand");
    if (definition)
        definition->executeCommand(CommandContext::activeContext(CommandContext::eSpawned));
    return true;
}

bool PostLoadExecuteTask::onRetire(bool)
{
    onPreDelete();
    return true;
}

bool PostLoadExecuteTask::onExecute()
{
    const Call call(*this);
    Kr::Tokens tokens;
    Kr::Tokenizer::get().parse(m_text, tokens);

    std::wstring output;
    m_failed = false;
    m_outputError.clear();
    // A redirection is one ">" before its file: one written ">>" or "> >" would name a file ">"
    // that nobody meant, and leave the rest to the last command. A name that begins with ">" is
    // quoted. Nothing runs whose output could not go where the text says.
    if (const auto& pipeOut = tokens.pipeOutToken();
        pipeOut && pipeOut->kind() == Kr::Token::Word && pipeOut->text().starts_with(L'>')) {
        m_outputError = pipeOut->text()
                      + L": a redirection is one > before the name of its file; a name that begins with > is quoted";
        Kr::Console::writeLine(L"Failed to open " + m_outputError);
        tokens.clear();
        return true;
    }
    for (auto& command : splitCommands(tokens)) {
        std::wstring scratch;
        const auto result = Kr::TextCommandMgr::get().executeCommand(command, scratch, true, true, false, true);
        if (!call.lives())
            return true;
        output += result.message();
        output += lineEnd;
        if (result.code() != 0) {
            m_failed = true;
            output += L"Execute command text failed for " + m_text;
            output += lineEnd;
        }
        command.clear();
    }

    const auto& pipeOut = tokens.pipeOutToken();
    if (!pipeOut)
        Kr::Console::writeLine(std::wstring(lineEnd) + output);
    else if (!pipeOut->text().empty())
        m_outputError = writeToFile(pipeOut->text(), output);
    tokens.clear();
    return true;
}

} // namespace Kv
