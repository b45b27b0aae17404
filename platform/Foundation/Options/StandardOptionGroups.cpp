/*
 * Builds two groups of settings, each a function-local static that loads its stored values in its
 * constructor, so the first get already returns loaded options. The bootstrap group names its own
 * file and accepts an older language entry; the general group uses the stock hooks.
 */
#include "Foundation/Options/StandardOptionGroups.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Status.h"

namespace Kr {

namespace {
constexpr unsigned usEnglish = 1033;
// Earlier builds stored the language tag under this id.
constexpr std::string_view formerLanguageId = "UserLanguage";
} // namespace

BootstrapOptionGroup::BootstrapOptionGroup()
    : OptionGroup("BootstrapOptionGroup", L"Bootstrap", L"Settings read at start-up")
    , m_languageId("UserLanguageId", L"User language id", L"The user's language", usEnglish, this)
    , m_language("userLanguageOptionId", L"User language", L"The user's language", L"en-US", this)
    , m_analyticsApplog("EnableAnalyticsApplog", L"Analytics log", L"Write analytics events to the application log",
                        false, this)
    , m_analyticsMemoryStorage("EnableAnalyticsMemoryStorage", L"Analytics memory storage",
                               L"Keep analytics events in memory", false, this)
{
    machineSpecific(true);
    Status status;
    // Runs in the constructor body, when the options exist and virtual calls already reach this
    // class's onLoad and onPersistFile.
    load(status);
    // Taken once: a later load or reload during the run starts nothing in another language.
    m_startLanguage = m_language.value();
}

BootstrapOptionGroup::~BootstrapOptionGroup() = default;

bool BootstrapOptionGroup::onLoad(const std::wstring& path, Status& status)
{
    if (!OptionGroup::onLoad(path, status))
        return false;
    // The current id wins when both are stored. With neither, the second argument is null, the
    // lookup falls back to the option's own id, finds nothing and leaves the language as it was.
    if (!dynamicStub(m_language.id()->name()))
        populateFromDynamicStub(&m_language, dynamicStub(formerLanguageId));
    return true;
}

BootstrapOptionGroup* BootstrapOptionGroup::get()
{
    static BootstrapOptionGroup group;
    return &group;
}

std::wstring BootstrapOptionGroup::onPersistFile(std::vector<std::wstring>&)
{
    // The alternatives stay untouched, so this group adds no other place to read from.
    return toWidePath(PathInfo::bootstrapOptionsDirectory(true) / "BootstrapOptions.xml");
}

GeneralOptionGroup::GeneralOptionGroup()
    : OptionGroup("GeneralOptionGroup", L"General", L"General settings")
    , m_showSubscribeErrors("ShowSubscribeErrors", L"Show subscribe errors", L"Report duplicate event subscriptions",
                            false, this)
{
    Status status;
    load(status);
}

GeneralOptionGroup::~GeneralOptionGroup() = default;

GeneralOptionGroup* GeneralOptionGroup::get()
{
    static GeneralOptionGroup group;
    return &group;
}

} // namespace Kr
