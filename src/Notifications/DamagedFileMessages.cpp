/*
 * Turns reports of damaged files into posted warnings: it subscribes to the file event source on
 * construction, and its handler builds the message and passes ownership to the message manager.
 */
#include "Notifications/DamagedFileMessages.h"

#include "Common/Info/LocalizedString.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"

namespace Kv {

DamagedFileMessages::DamagedFileMessages()
{
    Kr::FileEventSource::get().subscribe(this);
}

DamagedFileMessages::~DamagedFileMessages()
{
    Kr::FileEventSource::get().unsubscribe(this);
}

void DamagedFileMessages::onDamagedFileKept(Kr::DamagedFileEvent* event)
{
    if (!event)
        return;
    const std::wstring text =
        localizedText("DamagedFileKept",
                      "The file %1% could not be read. Its content is kept as %2%, and a new file takes its place.",
                      {event->path(), event->keptAs()});
    // Make may answer null, which the manager ignores. The empty list offers no responses, and the
    // null session ties the warning to none.
    MessageManager::get().addMessage(Message::make(
        text, messageKey, Message::Severity::Warning, localizedText("DamagedFileKeptTitle", "Damaged file"),
        Message::MaxImportance, Message::Sensitivity::Separate, {}, nullptr));
}

} // namespace Kv
