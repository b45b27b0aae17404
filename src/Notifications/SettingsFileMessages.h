#pragma once

#include "Common/Export.h"

#include "Foundation/Files/FileEvents.h"

namespace Kv {

/// Tells the user, with one message each, about every settings file that could not be read and
/// was kept aside before a new one took its place (a warning), and about every one that could not
/// be saved (an error; the file utilities tell each file once until it is written again).
/// Listens for as long as it lives.
class KV_API SettingsFileMessages final : public Kr::FileEventSite {
public:
    /// The keys of the messages it posts.
    static constexpr const wchar_t* damagedKey = L"DamagedFileKept";
    static constexpr const wchar_t* notSavedKey = L"SettingsFileNotSaved";

    SettingsFileMessages();
    ~SettingsFileMessages() override;
    SettingsFileMessages(const SettingsFileMessages&) = delete;
    SettingsFileMessages& operator=(const SettingsFileMessages&) = delete;

    void onDamagedFileKept(Kr::DamagedFileEvent* event) override;
    void onSettingsNotSaved(Kr::SettingsNotSavedEvent* event) override;
};

} // namespace Kv
