#pragma once

#include "Foundation/Options/Option.h"
#include "Foundation/Options/OptionGroup.h"

namespace Kr {

/// The settings read at start-up, before any other group: the user's language and the switches
/// of analytics diagnostics. Machine-specific; kept in its own file in the bootstrap options
/// folder. Made and loaded on the first `get`.
class KR_PLATFORM_API BootstrapOptionGroup : public OptionGroup {
public:
    static BootstrapOptionGroup* get();

    /// The user's language as a Windows language id (LCID); 1033, US English, by default.
    unsigned userLanguageId() const { return m_languageId.value(); }
    void userLanguageId(unsigned value) { m_languageId.value(value); }
    /// The language the application started with, as a tag ("en-US"): the option's value when
    /// the group was first read. A language chosen since takes effect at the next start only.
    const std::wstring& userLanguage() const { return m_startLanguage; }
    /// Chooses a language: sets the option, whose id is "userLanguageOptionId" and which the
    /// analytics listen for. `userLanguage()` keeps answering the language started with.
    void userLanguage(const std::wstring& value) { m_language.value(value); }
    bool enableAnalyticsApplog() const { return m_analyticsApplog.value(); }
    void enableAnalyticsApplog(bool value) { m_analyticsApplog.value(value); }
    bool enableAnalyticsMemoryStorage() const { return m_analyticsMemoryStorage.value(); }
    void enableAnalyticsMemoryStorage(bool value) { m_analyticsMemoryStorage.value(value); }

protected:
    std::wstring onPersistFile(std::vector<std::wstring>& alternatives) override;
    /// A file from an earlier build keeps the language tag under its former id; it is taken when
    /// the file has none under the current one.
    bool onLoad(const std::wstring& path, Status& status) override;

private:
    BootstrapOptionGroup();
    ~BootstrapOptionGroup() override;

    Option<unsigned> m_languageId;
    Option<std::wstring> m_language;
    Option<bool> m_analyticsApplog;
    Option<bool> m_analyticsMemoryStorage;
    std::wstring m_startLanguage;
};

/// General settings of the application, kept in the global option file. Made and loaded on the
/// first `get`.
class KR_PLATFORM_API GeneralOptionGroup : public OptionGroup {
public:
    static GeneralOptionGroup* get();

    /// Whether duplicate event subscriptions are reported; off by default.
    bool showSubscribeErrors() const { return m_showSubscribeErrors.value(); }
    void showSubscribeErrors(bool value) { m_showSubscribeErrors.value(value); }

private:
    GeneralOptionGroup();
    ~GeneralOptionGroup() override;

    Option<bool> m_showSubscribeErrors;
};

} // namespace Kr
