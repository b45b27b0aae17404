/*
 * Gives the file events one process-wide source, whose fire functions each pair an event type with
 * the listener handler that receives it.
 */
#include "Foundation/Files/FileEvents.h"

#include "Foundation/Events/Deliver.h"

namespace Kr {

DamagedFileEvent::~DamagedFileEvent() = default;

SettingsNotSavedEvent::~SettingsNotSavedEvent() = default;

FileEventSite::~FileEventSite() = default;

FileEventSource::FileEventSource()
    : EventSource(std::string_view("FileEventSource"), false)
{
}

FileEventSource::~FileEventSource() = default;

FileEventSource& FileEventSource::get()
{
    // Concurrent first calls still construct it only once; as a static object it is destroyed at
    // normal process exit.
    static FileEventSource source;
    return source;
}

void FileEventSource::fireDamagedFileKept(DamagedFileEvent* event)
{
    deliver(*this, &FileEventSite::onDamagedFileKept, event);
}

void FileEventSource::fireSettingsNotSaved(SettingsNotSavedEvent* event)
{
    deliver(*this, &FileEventSite::onSettingsNotSaved, event);
}

} // namespace Kr
