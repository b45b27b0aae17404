#include "AddIn/CommandLine/CommandLineRegistrations.h"

#include "AddIn/CommandLine/PostLoadTasks.h"

#include "Foundation/AddIns/AddInMgr.h"
#include "Foundation/AddIns/AppMgr.h"
#include "Foundation/AddIns/AutologinData.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/OS/OS.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/Console.h"
#include "Foundation/Text/Tokenizer.h"
#include "Foundation/TextConversion.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <functional>
#include <string>
#include <string_view>

namespace Kv {

namespace {

using Argument = Kr::CommandLineAction::EArgument;

/// Calls the function with the text of each token of the parameters, in order, until it answers
/// false.
void forEachToken(const std::wstring& parameters, const std::function<bool(const std::wstring&)>& visit)
{
    Kr::Tokens tokens;
    Kr::Tokenizer::get().parse(parameters, tokens);
    for (std::size_t i = 0; i < tokens.tokens(); ++i)
        if (!visit(tokens[i]->toString()))
            break;
    tokens.clear();
}

/// Hands the tokens, in order, to the setters; tokens beyond the setters are ignored. The texts
/// pass straight into the sign-in pre-fill and are kept nowhere else.
void prefill(const std::wstring& parameters,
             std::initializer_list<void (Kr::AutologinData::*)(const std::wstring&)> setters)
{
    auto& data = Kr::AutologinData::get();
    auto setter = setters.begin();
    forEachToken(parameters, [&](const std::wstring& token) {
        if (setter == setters.end())
            return false;
        (data.**setter++)(token);
        return true;
    });
}

bool isAll(const std::wstring& token)
{
    constexpr std::wstring_view all = L"ALL";
    return token.size() == all.size() && std::equal(token.begin(), token.end(), all.begin(), [](wchar_t a, wchar_t b) {
               return static_cast<wchar_t>(std::towupper(a)) == b;
           });
}

/// Every add-in that no enable request named and that no such add-in needs.
void disableAllButEnabled(Kr::AddInMgr& addIns)
{
    auto& apps = Kr::AppMgr::get();
    for (std::size_t i = 0; i < apps.apps(); ++i) {
        const Kr::App* app = apps.app(i);
        if (!app)
            continue;
        const std::string name = app->name();
        if (!addIns.enabledAddin(name) && !addIns.enabledAddinNeededAddin(name))
            addIns.disableAddin(name);
    }
}

void queueAfterLoad(Kr::Task* task)
{
    Kr::Application::get()->tasks(false)->add(task);
}

} // namespace

CommandLineActionexecute::CommandLineActionexecute()
    : CommandLineAction("execute", 'e', L"<TextCommand> Execute the given text command after loading addins",
                        Argument::Argument, true, false)
{
}

bool CommandLineActionexecute::onExecute()
{
    queueAfterLoad(new PostLoadExecuteTask(parameters()));
    return true;
}

CommandLineActionenable::CommandLineActionenable()
    : CommandLineAction("enable", 0, L"<Addin1_AppName Addin2_AppName...> Enable the given addins (in double-quotes)",
                        Argument::Argument, false, false)
{
}

bool CommandLineActionenable::onExecute()
{
    auto& addIns = Kr::AddInMgr::get();
    forEachToken(parameters(), [&](const std::wstring& token) {
        addIns.enableAddin(Kr::ToHString(token));
        return true;
    });
    return true;
}

CommandLineActiondisable::CommandLineActiondisable()
    : CommandLineAction("disable", 0, L"<Addin1_AppName Addin2_AppName...> Disable the given addins (in double-quotes)",
                        Argument::Argument, false, false)
{
}

bool CommandLineActiondisable::onExecute()
{
    auto& addIns = Kr::AddInMgr::get();
    bool all = false;
    forEachToken(parameters(), [&](const std::wstring& token) {
        if (isAll(token)) {
            all = true;
            return false;
        }
        addIns.disableAddin(Kr::ToHString(token));
        return true;
    });
    if (all)
        disableAllButEnabled(addIns);
    return true;
}

CommandLineActionprint::CommandLineActionprint()
    : CommandLineAction("print", 0, L"Not implemented yet", Argument::Argument, true, false)
{
}

bool CommandLineActionprint::onExecute()
{
    return true;
}

CommandLineActionlog::CommandLineActionlog()
    : CommandLineAction("log", 0, L"<Log file> Save command-line output into a log file", Argument::Argument, false,
                        false)
{
}

bool CommandLineActionlog::onExecute()
{
    const std::wstring& path = parameters();
    if (path.empty())
        return true;
    // Opened and emptied once, here; the two streams then share the one open file, so neither
    // overwrites the other's lines. A FIFO or a device is written into as it is.
    std::wstring reason;
    const Kr::FileUtil::OutputFile file = Kr::FileUtil::openOutput(Kr::toPath(path), &reason);
    if (!file) {
        // The host learns that the output it was asked to keep would be lost.
        Kr::Console::writeLine(L"Failed to open " + path + L": " + reason);
        return false;
    }
    Kr::Console::writeLine(L"Results were written into file " + path);
    Kr::OS::platformRedirectStandardStreams(::fileno(file.get()));
    return true;
}

CommandLineActionDiagnostic::CommandLineActionDiagnostic()
    : CommandLineAction("Diagnostic", 'd', L"Dump out user's diagnostics data to a zip file via command-line",
                        Argument::NoArgument, true, false)
{
}

bool CommandLineActionDiagnostic::onExecute()
{
    queueAfterLoad(new PostLoadDiagnosticsTask());
    return true;
}

CommandLineActionautologin::CommandLineActionautologin()
    : CommandLineAction("autologin", 0, L"username,password", Argument::Argument, false, false)
{
}

bool CommandLineActionautologin::onExecute()
{
    prefill(parameters(), {&Kr::AutologinData::setPrefilledUsername, &Kr::AutologinData::setPrefilledPassword});
    return true;
}

CommandLineActionautoregister::CommandLineActionautoregister()
    : CommandLineAction("autoregister", 0, L"firstname,lastname,email,password", Argument::Argument, false, false)
{
}

bool CommandLineActionautoregister::onExecute()
{
    prefill(parameters(), {&Kr::AutologinData::setPrefilledFirstame, &Kr::AutologinData::setPrefilledLastname,
                           &Kr::AutologinData::setPrefilledEmail, &Kr::AutologinData::setPrefilledPassword});
    return true;
}

CommandLineRegistrations::CommandLineRegistrations()
    : postLoadExecuteTask(Kr::identityOf<PostLoadExecuteTask>())
    , postLoadDiagnosticsTask(Kr::identityOf<PostLoadDiagnosticsTask>())
{
}

CommandLineRegistrations::~CommandLineRegistrations() = default;

} // namespace Kv
