#include "Analytics/AnalyticsTextCommands.h"

#include "Analytics/AnalyticsMgr.h"
#include "Analytics/AnalyticsMgrTracker.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Options/StandardOptionGroups.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/Text/TextCommandResult.h"
#include "Foundation/TextConversion.h"
#include "Services/Analytics.h"
#include "Services/AnalyticsMemoryStorage.h"

#include <boost/lexical_cast.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <functional>
#include <mutex>
#include <optional>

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

Result refuse(const std::wstring& message)
{
    return Result(1, message);
}

Result memoryStorage(const Parameters& parameters)
{
    Kr::BootstrapOptionGroup& options = *Kr::BootstrapOptionGroup::get();
    Kr::Analytics::Test& storage = Kr::Analytics::Test::get();
    if (parameters.hasFlag(L"off")) {
        if (!options.enableAnalyticsMemoryStorage())
            return done(L"0");
        storage.clearMemoryStorage();
        options.enableAnalyticsMemoryStorage(false);
        return done(L"OK");
    }
    if (parameters.hasFlag(L"on")) {
        if (options.enableAnalyticsMemoryStorage())
            return done(L"1");
        options.enableAnalyticsMemoryStorage(true);
        return done(L"OK");
    }
    if (parameters.hasFlag(L"clear")) {
        storage.clearMemoryStorage();
        return done(L"OK");
    }
    if (parameters.hasFlag(L"dump")) {
        storage.dumpMemoryStorageToAppLog();
        return done(L"OK");
    }
    if (parameters.hasFlag(L"test")) {
        if (parameters.parameters() != 1)
            return refuse(L"Expected: attribute value");
        return done(storage.testMemoryStorage(parameters.parameter(0)) ? L"true" : L"false");
    }
    return done(digit(options.enableAnalyticsMemoryStorage()));
}

Result testMemoryStorageFromJson(const Parameters& parameters)
{
    if (!Kr::BootstrapOptionGroup::get()->enableAnalyticsMemoryStorage())
        return refuse(L"Analytics memory storage is not enabled.");
    if (parameters.parameters() == 0)
        return refuse(L"Missing path to rules file.");
    std::wstring path = parameters.parameter(0);
    Kr::Test::TestMgr& tests = Kr::Test::TestMgr::get();
    if (tests.isRelativePath(path)) {
        std::wstring absolute;
        tests.toAbsolutePath(path, absolute);
        path = absolute;
    }
    // The typed path is UTF-8 on disk whatever the process locale. One whose status cannot be
    // read counts as one where nothing is found.
    const boost::filesystem::path file = Kr::toPath(path);
    if (path.empty() || !Kr::FileUtil::exists(file))
        return refuse(L"File not found: " + path);
    std::string bytes;
    std::wstring reason;
    if (Kr::FileUtil::readFile(file, bytes, &reason) == Kr::FileUtil::ReadResult::Unreadable)
        return refuse(L"Cannot read rules file: " + path + L" (" + reason + L")");
    const Kr::JSONNode rules(bytes);
    if (!rules.isValid())
        return refuse(L"Invalid JSON in rules file: " + path);
    Kr::Analytics::Test& storage = Kr::Analytics::Test::get();
    if (storage.testMemoryStorage(Kr::ToIString(rules.stringify(false))))
        return done(L"Success testing.");
    storage.dumpMemoryStorageToAppLog();
    return refuse(L"Failure testing against rules file: " + path + L". Memory storage dumped to log");
}

/// The report that `Analytics.ReportV2` builds across its runs.
Kr::Analytics::ReportV2& testReport()
{
    static Kr::Analytics::ReportV2 report(Kr::Analytics::makeComponentName(L"TextCommandTest"));
    return report;
}

using ReportSetter = std::function<void(Kr::Analytics::ReportV2&, const Parameters&, const std::wstring&)>;

/// One field flag of `Analytics.ReportV2` and how it sets its value P.
struct ReportField {
    const wchar_t* flag;
    ReportSetter set;
};

ReportSetter text(void (Kr::Analytics::ReportV2::*setter)(const std::wstring&))
{
    return [setter](Kr::Analytics::ReportV2& report, const Parameters&, const std::wstring& p) { (report.*setter)(p); };
}

const std::vector<ReportField>& reportFields()
{
    using R = Kr::Analytics::ReportV2;
    static const std::vector<ReportField> fields = {
        {L"addAttribute",
         [](R& report, const Parameters& parameters, const std::wstring& p) {
             if (parameters.flags() >= 2)
                 report.addAttribute(parameters.flag(1), p);
         }},
        {L"addNumberAttribute",
         [](R& report, const Parameters& parameters, const std::wstring&) {
             if (parameters.flags() >= 2)
                 report.addNumberAttribute(parameters.flag(1), parameters.parameterAsInt(0));
         }},
        {L"componentName",
         [](R& report, const Parameters&, const std::wstring& p) {
             report.componentName(Kr::Analytics::makeComponentName(p));
         }},
        {L"componentType", text(static_cast<void (R::*)(const std::wstring&)>(&R::componentType))},
        {L"environment", text(static_cast<void (R::*)(const std::wstring&)>(&R::environment))},
        {L"accessLayer", text(&R::accessLayer)},
        {L"domainIntent", text(static_cast<void (R::*)(const std::wstring&)>(&R::domainIntent))},
        {L"exitInfo", text(static_cast<void (R::*)(const std::wstring&)>(&R::exitInfo))},
        {L"eventValue",
         [](R& report, const Parameters& parameters, const std::wstring&) {
             report.eventValue(static_cast<std::uint32_t>(parameters.parameterAsInt(0)));
         }},
        {L"spaceCollectionId", text(static_cast<void (R::*)(const std::wstring&)>(&R::spaceCollectionId))},
        {L"hubEdition", text(static_cast<void (R::*)(const std::wstring&)>(&R::hubEdition))},
        {L"MEEnabled",
         [](R& report, const Parameters&, const std::wstring& p) { report.MEEnabled(p == L"true"); }},
        {L"region", text(&R::region)},
        {L"accessPoint", text(&R::accessPoint)},
        {L"docType", text(&R::docType)},
        {L"misc", text(&R::misc)},
        {L"fileExt", text(&R::fileExt)},
        {L"versionUrn", text(&R::versionUrn)},
        {L"lineageUrn", text(&R::lineageUrn)},
        {L"docId", text(static_cast<void (R::*)(const std::wstring&)>(&R::docId))},
        {L"size",
         [](R& report, const Parameters& parameters, const std::wstring&) {
             report.size(static_cast<std::uint64_t>(static_cast<std::int64_t>(parameters.parameterAsInt(0))));
         }},
    };
    return fields;
}

Result reportV2(const Parameters& parameters)
{
    Kr::Analytics::ReportV2& report = testReport();
    try {
        if (parameters.parameters() > 0)
            for (const ReportField& field : reportFields())
                if (parameters.hasFlag(field.flag)) {
                    field.set(report, parameters, parameters.parameter(0));
                    break;
                }
        if (parameters.hasFlag(L"track") || parameters.hasFlag(L"send"))
            Kr::Analytics::trackEvent(report);
        if (parameters.hasFlag(L"clear"))
            report = Kr::Analytics::ReportV2(Kr::Analytics::makeComponentName(L"TextCommandTest"));
        return done(parameters.hasFlag(L"valid") ? digit(report.valid()) : L"");
    } catch (const std::exception&) {
        return refuse(L"Invalid input");
    }
}

/// A typed event value: an optional sign and decimal digits within the 32-bit range.
std::optional<std::int32_t> eventValue(const std::wstring& text)
{
    try {
        return boost::lexical_cast<std::int32_t>(text);
    } catch (const boost::bad_lexical_cast&) {
        return std::nullopt;
    }
}

Result send(const Parameters& parameters)
{
    const std::size_t n = parameters.parameters();
    const auto p = [&parameters](std::size_t index) { return parameters.parameter(index); };
    Kr::Analytics::Report report;
    if (parameters.hasFlag(L"1")) {
        if (n != 2)
            return refuse(L"Expected: commandName misc");
        report.commandName = p(0);
        report.misc = p(1);
        AnalyticsMgr::get().track(report);
        return done(L"Sent test event 1");
    }
    if (parameters.hasFlag(L"2")) {
        if (n != 3)
            return refuse(L"Expected: commandName type eventValue<int>");
        const auto value = eventValue(p(2));
        if (!value)
            return refuse(L"Invalid event value");
        report.commandName = p(0);
        report.type = p(1);
        report.eventValue = *value;
        AnalyticsMgr::get().track(report);
        return done(L"Sent test event 2");
    }
    if (parameters.hasFlag(L"3")) {
        if (n != 4)
            return refuse(L"Expected: environment commandName type eventValue<int>");
        report.environment = p(0);
        report.commandName = p(1);
        report.type = p(2);
        const auto value = eventValue(p(3));
        if (!value)
            return refuse(L"Invalid event value");
        report.eventValue = *value;
        Kr::Analytics::trackEvent(report, true);
        return done(L"Sent test event 3");
    }
    if (parameters.hasFlag(L"4")) {
        if (n != 4)
            return refuse(L"Expected: commandName misc attributeKey attributeValue");
        report.commandName = p(0);
        report.misc = p(1);
        report.attributes[p(2)] = p(3);
        Kr::Analytics::trackEvent(report, true);
        return done(L"Sent test event 4");
    }
    if (parameters.hasFlag(L"test")) {
        const std::wstring name = L"test_" + boost::uuids::to_wstring(boost::uuids::random_generator()());
        AnalyticsMgrDeprecated::get()->report(name, L"MiscValue");
        return done(name);
    }
    return refuse(L"No report specified");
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
        {L"MemoryStorage",
         L"[/on] [/off] - enable or disable analytics memory storage\n[/test] [jsonLogicCondition] - test memory "
         L"storage using Json Logic. Memory storage contains json array of ulvar events.\n[/clear] - clear memory "
         L"storage\n[/dump] - dumps to application log",
         memoryStorage},
        {L"TestMemoryStorageFromJson", L"<path_to_json> - test memory storage using Json Logic and rules from file",
         testMemoryStorageFromJson},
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
        {L"Send", L"Send simple analytic report (V1)", send},
        {L"ReportV2", L"V2 reporting test", reportV2},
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
    , analyticsTask(Kr::identityOf<AnalyticsTask>())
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
