/*
 * Manages two boolean preferences through one shared option group. Construction creates the
 * options and then loads stored values; after that the accessors read and write the option objects
 * directly. The debug query is the exception, because an environment variable can override the
 * option. For persistence the group names one main file and appends two alternatives.
 */
#include "Common/Options/UIBaseOptionGroupDI.h"

#include "Common/Info/LocalizedString.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/OS/OS.h"
#include "Foundation/Options/StandardOptionGroups.h"
#include "Foundation/Status.h"
#include "Services/Analytics.h"

#include <algorithm>
#include <cwctype>
#include <string_view>

namespace Kv {

namespace {

constexpr const char* groupId = "UIBaseOptionGroupDI";
constexpr const char* rememberLastSettingId = "rememberLastSetting";
constexpr const char* showDebugEnvironmentId = "ShowDebugEnvironment";

// The length test must come first, because std::equal takes its length from value alone and would
// run past the five characters of debug if value were longer. L"Debug" matches after upper-casing,
// while L"DEBUG1" fails on size, 6 against 5.
bool isDebugBuildValue(const std::wstring& value)
{
    constexpr std::wstring_view debug = L"DEBUG";
    return value.size() == debug.size()
        && std::equal(value.begin(), value.end(), debug.begin(),
                      [](wchar_t a, wchar_t b) { return static_cast<wchar_t>(std::towupper(a)) == b; });
}

std::wstring optionFile(const boost::filesystem::path& folder, const std::wstring& baseName)
{
    return Kr::toWidePath(folder / Kr::toPath(baseName + L".xml"));
}

} // namespace

UIBaseOptionGroupDI::UIBaseOptionGroupDI()
    : Kr::OptionGroup(groupId, localizedString("UIOptionGroupDIName", "GeneralDI"),
                      localizedString("UIOptionGroupDITooltip", "Preferences controlling device independent behavior"))
{
    // The options have to exist before load runs, so that stored values have somewhere to go.
    createOptions();
    Kr::Status status;
    load(status, false);
}

UIBaseOptionGroupDI::~UIBaseOptionGroupDI()
{
    // The bootstrap group stores the debug option but this group made it; each option leaves its
    // groups as it goes.
    delete m_showDebugEnvironment;
    delete m_rememberLastSetting;
}

UIBaseOptionGroupDI* UIBaseOptionGroupDI::get()
{
    static UIBaseOptionGroupDI group;
    return &group;
}

void UIBaseOptionGroupDI::createOptions()
{
    // These statics finish construction before the group's own static in get does, so they are
    // destroyed after it and outlive both options.
    static const std::wstring rememberName =
        localizedString("rememberLastSettingEnvUserName", "Remember last settings");
    static const std::wstring rememberTooltip =
        localizedString("rememberLastSettingEnvTooltip", "Remember last settings");
    static const std::wstring debugName = localizedString("WantToShowDebugEnvUserName", "Show Debug Environment");
    static const std::wstring debugTooltip =
        localizedString("WantToShowDebugEnvTooltip", "Should the Debug Environment be shown");

    m_rememberLastSetting = new Kr::Option<bool>(rememberLastSettingId, rememberName, rememberTooltip, true, this);
    m_rememberLastSetting->advanced(true);
    m_rememberLastSetting->developer(true);

    m_showDebugEnvironment =
        new Kr::Option<bool>(showDebugEnvironmentId, debugName, debugTooltip, false, Kr::BootstrapOptionGroup::get());
    m_showDebugEnvironment->advanced(true);
    m_showDebugEnvironment->developer(true);
    m_showDebugEnvironment->hide(true);
    addRenderedOption(m_showDebugEnvironment);
}

bool UIBaseOptionGroupDI::rememberLastSettings() const
{
    return m_rememberLastSetting->value();
}

void UIBaseOptionGroupDI::rememberLastSettings(bool value)
{
    m_rememberLastSetting->value(value);
}

bool UIBaseOptionGroupDI::displayDebugEnvironment() const
{
    // The variable can only force a true result: when it is unset or "Release", the option
    // decides. While it is "DEBUG", passing false to the setter changes the option, but this still
    // returns true.
    if (Kr::OS::platformHasEnvironmentVariable("QUORVEL_BUILD")
        && isDebugBuildValue(Kr::OS::platformGetEnvironmentVariable(std::string_view("QUORVEL_BUILD"))))
        return true;
    return m_showDebugEnvironment->value();
}

void UIBaseOptionGroupDI::displayDebugEnvironment(bool value)
{
    m_showDebugEnvironment->value(value);
    // Each call with true is reported, even when the option already held true, since the old value
    // is not compared.
    if (!value)
        return;
    Kr::Analytics::Report report;
    report.eventName = L"EnvironmentInspection";
    report.setOption(0, L"Enabled", L"DebugEnvironment");
    Kr::Analytics::trackEvent(report, true);
}

std::wstring UIBaseOptionGroupDI::onPersistFile(std::vector<std::wstring>& alternatives)
{
    alternatives.push_back(optionFile(Kr::PathInfo::optionsDirectory(true), Kr::uiOptionFileName()));
    alternatives.push_back(optionFile(Kr::PathInfo::optionsDirectoryOld(true), Kr::globalOptionFileName()));
    return optionFile(Kr::PathInfo::optionsDirectory(true), Kr::globalOptionFileName());
}

} // namespace Kv
