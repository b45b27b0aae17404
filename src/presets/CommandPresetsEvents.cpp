/*
 * Turns changes in a preset set into calls on its listeners. Each fire_ method pairs its event
 * with one handler of the site class and passes both to a shared template, which either drops the
 * event or hands it to Kr::deliver with this source. The suspension flag is read at each firing,
 * so lifting it affects later events only.
 */
#include "presets/CommandPresetsEvents.h"

#include "Foundation/Events/Deliver.h"

namespace Kv {

CommandPresetsEvent::~CommandPresetsEvent() = default;
CommandPresetsLoadPresetEvent::~CommandPresetsLoadPresetEvent() = default;
CommandPresetsLoadedEntryDirtyEvent::~CommandPresetsLoadedEntryDirtyEvent() = default;
CommandPresetsSortingChangeEvent::~CommandPresetsSortingChangeEvent() = default;
CommandPresetsEventSite::~CommandPresetsEventSite() = default;

CommandPresetsEventSource::CommandPresetsEventSource()
    : Kr::EventSource(std::string_view("CommandPresetsDataEventSource"), false)
{
}

CommandPresetsEventSource::~CommandPresetsEventSource() = default;

// Param is deduced from the handler and Ev from the event; for fire_entryLoaded both are
// CommandPresetsLoadPresetEvent. The template's body is visible only in this source file, so its
// callers must stay here.
template <class Param, class Ev>
void CommandPresetsEventSource::fire(void (CommandPresetsEventSite::*handler)(Param*), Ev* event)
{
    // Suspended events are lost, not kept for later.
    if (m_eventsSuspended)
        return;
    Kr::deliver(*this, handler, event);
}

// The handlers are private in the site class; naming them here relies on its friend declaration.
void CommandPresetsEventSource::fire_entryAdded(CommandPresetsEvent* event)
{
    fire(&CommandPresetsEventSite::onCommandPresetsDataEntryAdded, event);
}

void CommandPresetsEventSource::fire_entryRemoved(CommandPresetsEvent* event)
{
    fire(&CommandPresetsEventSite::onCommandPresetsDataEntryRemoved, event);
}

void CommandPresetsEventSource::fire_entrySaved(CommandPresetsEvent* event)
{
    fire(&CommandPresetsEventSite::onCommandPresetsDataEntrySaved, event);
}

void CommandPresetsEventSource::fire_entryLoaded(CommandPresetsLoadPresetEvent* event)
{
    fire(&CommandPresetsEventSite::onCommandPresetsDataEntryLoaded, event);
}

void CommandPresetsEventSource::fire_entryRenamed(CommandPresetsEvent* event)
{
    fire(&CommandPresetsEventSite::onCommandPresetsDataEntryRenamed, event);
}

void CommandPresetsEventSource::fire_defaultEntryChange(CommandPresetsEvent* event)
{
    fire(&CommandPresetsEventSite::onCommandPresetsDataDefaultEntryChange, event);
}

void CommandPresetsEventSource::fire_sortingChange(CommandPresetsSortingChangeEvent* event)
{
    fire(&CommandPresetsEventSite::onCommandPresetsDataSortingChange, event);
}

// The event's constructor fixes its timing to Default, so callers choose only the id and the flag.
void CommandPresetsEventSource::fire_loadedEntryDirtyChange(CommandPresetsLoadedEntryDirtyEvent* event)
{
    fire(&CommandPresetsEventSite::onCommandPresetsDataLoadedEntryDirtyChange, event);
}

} // namespace Kv
