/*
 * Turns two kinds of file event into messages for the user. Each handler builds a localized text
 * from its event and gives it to post, which adds the message to the MessageManager.
 */
#include "Notifications/SettingsFileMessages.h"

#include "Common/Info/LocalizedString.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"

namespace Kv {

namespace {

// Both kinds of message share the maximum importance and the Separate sensitivity; only text, key,
// severity and title differ.
void post(const std::wstring& text, const wchar_t* key, Message::Severity severity, const std::wstring& title)
{
    MessageManager::get().addMessage(
        Message::make(text, key, severity, title, Message::MaxImportance, Message::Sensitivity::Separate, {}, nullptr));
}

} // namespace

SettingsFileMessages::SettingsFileMessages()
{
    Kr::FileEventSource::get().subscribe(this);
}

SettingsFileMessages::~SettingsFileMessages()
{
    // Without this the source would go on calling a destroyed listener.
    Kr::FileEventSource::get().unsubscribe(this);
}

void SettingsFileMessages::onDamagedFileKept(Kr::DamagedFileEvent* event)
{
    if (!event)
        return;
    // The list fills the placeholders by position: the path replaces %1% and the kept copy's name
    // %2%, so their order matters.
    post(localizedText("DamagedFileKept",
                       "The file %1% could not be read. Its content is kept as %2%, and a new file takes its place.",
                       {event->path(), event->keptAs()}),
         damagedKey, Message::Severity::Warning, localizedText("DamagedFileKeptTitle", "Damaged file"));
}

void SettingsFileMessages::onSettingsNotSaved(Kr::SettingsNotSavedEvent* event)
{
    if (!event)
        return;
    post(localizedText("SettingsFileNotSaved", "The file %1% cannot be written: %2%. Your changes to it are not saved.",
                       {event->path(), event->reason()}),
         notSavedKey, Message::Severity::Error, localizedText("SettingsFileNotSavedTitle", "Settings not saved"));
}

} // namespace Kv
