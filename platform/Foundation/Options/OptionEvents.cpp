/*
 * Delivers option events to the subscribed sites through one shared source. A changed value takes
 * a detour through `hearOptionValueChanged`, which asks the event again at each site, while the
 * other three events go straight to their handlers.
 */
#include "Foundation/Options/OptionEvents.h"

#include "Foundation/Events/Deliver.h"

namespace Kr {

OptionEvent::~OptionEvent() = default;

OptionEventSite::~OptionEventSite() = default;

void OptionEventSite::hearOptionValueChanged(OptionEvent* event)
{
    // The flag is tested rather than a null `option()`, so an event made without an option still
    // reaches the handler.
    if (!event || !event->m_optionDeleted)
        onOptionValueChanged(event);
}

OptionEventSource::OptionEventSource()
    : EventSource(std::string_view("OptionEventSource"), false)
{
}

OptionEventSource::~OptionEventSource() = default;

OptionEventSource& OptionEventSource::get()
{
    static OptionEventSource source;
    return source;
}

void OptionEventSource::fireOptionValueChanged(OptionEvent* event)
{
    deliver(*this, &OptionEventSite::hearOptionValueChanged, event);
}

void OptionEventSource::fireOptionsSaved(Event* event)
{
    deliver(*this, &OptionEventSite::onOptionsSaved, event);
}

void OptionEventSource::fireOptionsCloudMigration(Event* event)
{
    deliver(*this, &OptionEventSite::onOptionsCloudMigration, event);
}

void OptionEventSource::fireOptionsReloaded(Event* event)
{
    deliver(*this, &OptionEventSite::onOptionsReloaded, event);
}

} // namespace Kr
