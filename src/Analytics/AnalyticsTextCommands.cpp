#include "Analytics/AnalyticsTextCommands.h"

#include "Analytics/AnalyticsMgr.h"
#include "Analytics/AnalyticsMgrTracker.h"

#include "Foundation/Options/StandardOptionGroups.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/Text/TextCommandResult.h"
#include "Foundation/TextConversion.h"
#include "Services/Analytics.h"

#include <functional>

namespace Kv {

namespace {

using Parameters = Kr::TextCommandParameters;
using Result = Kr::TextCommandResult;
using Consent = Kr::UlvarWrapper::ConsentMap;

const wchar_t* digit(bool value)
{
    return value ? L"1" : L"0";
}

Result done(const std::wstring& message)
{
    return Result(0, message);
}

/// One command of the area: its name, help text and what it does.
class AnalyticsTextCommand final : public Kr::TextCommand {
public:
    using Run = std::function<Result(const Parameters&)>;

    AnalyticsTextCommand(const wchar_t* name, const wchar_t* help, Run run)
        : Kr::TextCommand(L"Analytics", name, help)
        , m_run(std::move(run))
    {
    }

    Result execute(const Parameters& parameters) override { return m_run(parameters); }

private:
    Run m_run;
};

/// The commands that need the service answer with nothing done when it is absent.
Result withWrapper(const std::function<Result(Kr::UlvarWrapper&)>& run)
{
    Kr::UlvarWrapper* wrapper = Kr::UlvarWrapper::get();
    return wrapper ? run(*wrapper) : done(L"Analytics service not available");
}

Result applog(const Parameters& parameters)
{
    Kr::BootstrapOptionGroup& options = *Kr::BootstrapOptionGroup::get();
    if (parameters.hasFlag(L"on"))
        options.enableAnalyticsApplog(true);
    else if (parameters.hasFlag(L"off"))
        options.enableAnalyticsApplog(false);
    return done(digit(options.enableAnalyticsApplog()));
}

Result forceYorn(const Parameters& parameters)
{
    const bool on = parameters.hasFlag(L"on");
    const bool off = parameters.hasFlag(L"off");
    auto& manager = AnalyticsMgr::get();
    if (on)
        manager.forceYorn(true);
    if (off)
        manager.forceYorn(false);
    return done(std::wstring(L"Force Yorn Analytics: ") + (manager.forceYorn() ? L"on" : L"off"));
}

Result isDADialogShown(const Parameters& parameters)
{
    return withWrapper([&](Kr::UlvarWrapper& wrapper) {
        for (const auto& [flag, shown] : {std::pair{L"false", false}, std::pair{L"true", true}})
            if (parameters.hasFlag(flag)) {
                Consent consent;
                wrapper.isOptedIn(consent);
                wrapper.setDADialogShown(shown, consent);
                return done(L"OK");
            }
        return done(digit(wrapper.isDADialogShown()));
    });
}

Result optIn(const Parameters&)
{
    return withWrapper([](Kr::UlvarWrapper& wrapper) {
        Consent consent;
        wrapper.isOptedIn(consent);
        for (auto& entry : consent)
            entry.second = true;
        wrapper.setOptedIn(consent);
        return done(L"OK");
    });
}

Result optOut(const Parameters& parameters)
{
    return withWrapper([&](Kr::UlvarWrapper& wrapper) {
        std::wstring title;
        std::vector<Kr::UlvarWrapper::DADialogOption> options;
        wrapper.getDADialogStrings(title, options);
        const bool all = parameters.hasFlag(L"all");
        Consent consent;
        for (const auto& option : options)
            consent[option.key] = !all && option.keptOnOptOut && option.required;
        wrapper.setOptedIn(consent);
        return done(L"OK");
    });
}

Result resetOptIn(const Parameters&)
{
    return withWrapper([](Kr::UlvarWrapper& wrapper) {
        Consent consent;
        wrapper.isOptedIn(consent);
        wrapper.setDADialogShown(false, consent);
        return done(L"Restart Talvex");
    });
}

Result dapUserOptIn(const Parameters& parameters)
{
    return withWrapper([&](Kr::UlvarWrapper& wrapper) {
        if (!parameters.hasFlag(L"refresh"))
            return done(digit(wrapper.dapUserOptIn()));
        const bool updated = wrapper.checkForUpdates();
        return done(digit(wrapper.dapUserOptIn()) + std::wstring(updated ? L" (updated)" : L" (no change)"));
    });
}

Result status(const Parameters&)
{
    std::wstring text = std::wstring(L"allowTracking: ") + digit(AnalyticsMgr::get().allowTracking());
    Kr::UlvarWrapper* wrapper = Kr::UlvarWrapper::get();
    if (!wrapper)
        return done(text + L"\nAnalytics service not available");
    text += L"\nzrid: " + wrapper->zephraId();
    text += L" session: " + Kr::ToIString(wrapper->sessionId());
    text += std::wstring(L" enabled: ") + digit(wrapper->isEnabled());
    text += std::wstring(L" init: ") + digit(wrapper->isInitialized());
    text += std::wstring(L" DADialogShown: ") + digit(wrapper->isDADialogShown());
    Consent consent;
    wrapper->isOptedIn(consent);
    for (const auto& [key, value] : consent)
        text += L"\n  " + Kr::ToIString(key) + L": " + digit(value);
    if (const auto error = wrapper->detectMisconfigured())
        text += L"\n*** Configuration Error Detected " + *error + L" *** ";
    return done(text);
}

Result hashTest(const Parameters& parameters)
{
    if (parameters.parameters() == 0)
        return Result(1, L"Expected: text");
    const std::wstring& text = parameters.parameter(0);
    const std::wstring narrow = Kr::ToIString(Kr::Analytics::hash_of(Kr::ToHString(text)));
    const std::wstring wide = Kr::Analytics::hash_of(text);
    return done(L"Analytics.HashTest Hash for [" + text + L"]:narrow-char[" + narrow + L"],wide-char[" + wide + L"]");
}

struct CommandEntry {
    const wchar_t* name;
    const wchar_t* help;
    AnalyticsTextCommand::Run run;
};

// In the order they are registered.
const std::vector<CommandEntry>& commandTable()
{
    static const std::vector<CommandEntry> table = {
        {L"ForceEnableTracking", L"Deprecated",
         [](const Parameters&) { return done(L"Deprecated; use Analytics.Enable [/on] [/off]"); }},
        {L"Enable", L"[/on] [/off] Enable or disable analytics in debug builds",
         [](const Parameters&) { return done(L"Command not available"); }},
        {L"Applog", L"[/on] [/off] Write analytic events to application log", applog},
        {L"ResetOptIn", L"Force opt-in dialog to show next login", resetOptIn},
        {L"OptIn", L"Opt-in to all analytics", optIn},
        {L"OptOut", L"Opt-out of all analytics (except required)", optOut},
        {L"IsDADialogShown", L"[/true] [/false] Display or set IsDADialogShown state", isDADialogShown},
        {L"dapUserOptIn", L"Display or refresh legacy opt-in state", dapUserOptIn},
        {L"status", L"Display component status", status},
        {L"refresh", L"Refresh user consent",
         [](const Parameters&) {
             return withWrapper([](Kr::UlvarWrapper& wrapper) { return done(digit(wrapper.syncUserConsent())); });
         }},
        {L"HashTest", L"Test Kr::Analytics::hash_of function, usage: analytics.hashtest <...>", hashTest},
        {L"ForceYorn", L"[/on] [/off]", forceYorn},
    };
    return table;
}

class TextCommandSubjectAreaAnalytics final : public Kr::TextCommandSubjectArea {
public:
    TextCommandSubjectAreaAnalytics()
        : Kr::TextCommandSubjectArea(L"Analytics", L"Commands for managing Analytics for the customer", true)
    {
    }
};

} // namespace

AnalyticsRegistrations::AnalyticsRegistrations()
    : subjectArea(std::make_unique<TextCommandSubjectAreaAnalytics>())
    , analyticsTask("Kv::AnalyticsTask", &AnalyticsTask::queryInterfaceOrGetInterfaces)
{
    for (const CommandEntry& entry : commandTable())
        commands.push_back(std::make_unique<AnalyticsTextCommand>(entry.name, entry.help, entry.run));
}

AnalyticsRegistrations::~AnalyticsRegistrations()
{
    // Commands leave in the reverse order of their registration, the area last.
    while (!commands.empty())
        commands.pop_back();
}

} // namespace Kv
