#pragma once
// The events of settings: an option's value changed, options were saved, moved to the cloud or
// read again.

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"
#include "Foundation/Export.h"

namespace Kr {

class OptionBase;

/// An option changed its value. The option is not owned; the event reaches its sites at once on
/// the thread that changed the value, while the option lives: once its group's hook or a site
/// deletes it on the way, `option()` answers null and the sites after hear nothing of the event.
class KR_PLATFORM_API OptionEvent : public Event {
    KR_INTERFACE(Kr::OptionEvent, Event)

public:
    explicit OptionEvent(OptionBase* option)
        : Event(Default, true)
        , m_option(option)
    {
    }
    ~OptionEvent() override;

    OptionBase* option() const { return m_option; }

private:
    friend class OptionBase;
    friend class OptionEventSite;
    void optionDeleted()
    {
        m_option = nullptr;
        m_optionDeleted = true;
    }

    OptionBase* m_option;
    bool m_optionDeleted = false;
};

/// Base of option listeners; every handler does nothing unless overridden.
class KR_PLATFORM_API OptionEventSite : public EventSite {
public:
    ~OptionEventSite() override;

    virtual void onOptionValueChanged(OptionEvent*) {}
    virtual void onOptionsSaved(Event*) {}
    virtual void onOptionsCloudMigration(Event*) {}
    virtual void onOptionsReloaded(Event*) {}

protected:
    OptionEventSite() = default;
    OptionEventSite(const OptionEventSite&) = default;
    OptionEventSite& operator=(const OptionEventSite&) = default;

private:
    friend class OptionEventSource;
    /// Hands the change on unless its option was deleted meanwhile.
    void hearOptionValueChanged(OptionEvent* event);
};

/// The one source of option events, made on first use. Every change of an option's value is
/// announced through it, on the thread that changed it.
class KR_PLATFORM_API OptionEventSource : public EventSource {
public:
    static OptionEventSource& get();
    ~OptionEventSource() override;

    bool subscribe(OptionEventSite* site) { return EventSource::subscribe(site, {}, true); }
    bool unsubscribe(OptionEventSite* site) { return EventSource::unsubscribe(site); }

    void fireOptionValueChanged(OptionEvent* event);
    void fireOptionsSaved(Event* event);
    void fireOptionsCloudMigration(Event* event);
    void fireOptionsReloaded(Event* event);

private:
    OptionEventSource();
};

} // namespace Kr
