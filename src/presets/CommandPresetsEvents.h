#pragma once
// The events of one preset set: presets added, removed, saved, loaded or renamed, the default
// preset or the global sort order changed, the loaded preset's values changed or not.

#include "Common/Export.h"

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

#include <boost/uuid/uuid.hpp>

#include <cstdint>

namespace Kv {

class CommandPreset;
class CommandPresets;
class CommandPresetsOptions;
class CommandPresetsEventSite;

/// About one preset, by its id.
class KV_API CommandPresetsEvent : public Kr::Event {
    KR_INTERFACE(Kv::CommandPresetsEvent, Kr::Event)

public:
    CommandPresetsEvent(const boost::uuids::uuid& id, ETiming timing)
        : Kr::Event(timing)
        , m_id(id)
    {
    }
    ~CommandPresetsEvent() override;

    const boost::uuids::uuid& id() const { return m_id; }

private:
    boost::uuids::uuid m_id;
};

/// A preset is being loaded, under the set's command inputs schema version.
class KV_API CommandPresetsLoadPresetEvent : public CommandPresetsEvent {
    KR_INTERFACE(Kv::CommandPresetsLoadPresetEvent, CommandPresetsEvent)

public:
    CommandPresetsLoadPresetEvent(const boost::uuids::uuid& id, std::int32_t schemaVersion, ETiming timing)
        : CommandPresetsEvent(id, timing)
        , m_schemaVersion(schemaVersion)
    {
    }
    ~CommandPresetsLoadPresetEvent() override;

    std::int32_t commandInputsSchemaVersion() const { return m_schemaVersion; }

private:
    std::int32_t m_schemaVersion;
};

/// Whether the loaded preset's values now differ from the inputs.
class KV_API CommandPresetsLoadedEntryDirtyEvent : public CommandPresetsEvent {
    KR_INTERFACE(Kv::CommandPresetsLoadedEntryDirtyEvent, CommandPresetsEvent)

public:
    CommandPresetsLoadedEntryDirtyEvent(const boost::uuids::uuid& id, bool dirty)
        : CommandPresetsEvent(id, Default)
        , m_dirty(dirty)
    {
    }
    ~CommandPresetsLoadedEntryDirtyEvent() override;

    bool isDirty() const { return m_dirty; }

private:
    bool m_dirty;
};

/// The global order of user presets changed (a `Kv::ECommandPresetsSorting` value).
class KV_API CommandPresetsSortingChangeEvent : public Kr::Event {
    KR_INTERFACE(Kv::CommandPresetsSortingChangeEvent, Kr::Event)

public:
    explicit CommandPresetsSortingChangeEvent(std::int32_t sorting)
        : m_sorting(sorting)
    {
    }
    ~CommandPresetsSortingChangeEvent() override;

    std::int32_t sorting() const { return m_sorting; }

private:
    std::int32_t m_sorting;
};

/// Base of listeners to a preset set; every handler does nothing by default.
class KV_API CommandPresetsEventSite : public Kr::EventSite {
public:
    ~CommandPresetsEventSite() override;

protected:
    CommandPresetsEventSite() = default;
    CommandPresetsEventSite(const CommandPresetsEventSite&) = default;
    CommandPresetsEventSite& operator=(const CommandPresetsEventSite&) = default;

private:
    friend class CommandPresetsEventSource;

    virtual void onCommandPresetsDataEntryAdded(CommandPresetsEvent*) {}
    virtual void onCommandPresetsDataEntryRemoved(CommandPresetsEvent*) {}
    virtual void onCommandPresetsDataEntrySaved(CommandPresetsEvent*) {}
    virtual void onCommandPresetsDataEntryLoaded(CommandPresetsLoadPresetEvent*) {}
    virtual void onCommandPresetsDataEntryRenamed(CommandPresetsEvent*) {}
    virtual void onCommandPresetsDataDefaultEntryChange(CommandPresetsEvent*) {}
    virtual void onCommandPresetsDataSortingChange(CommandPresetsSortingChangeEvent*) {}
    virtual void onCommandPresetsDataLoadedEntryDirtyChange(CommandPresetsLoadedEntryDirtyEvent*) {}
};

/// The event source that every preset set is. While its events are suspended, fired events are
/// dropped, not queued. Off the user-interface thread an event is copied and delivered later.
class KV_API CommandPresetsEventSource : public Kr::EventSource {
public:
    CommandPresetsEventSource();
    ~CommandPresetsEventSource() override;

    bool subscribe(CommandPresetsEventSite* site) { return Kr::EventSource::subscribe(site, {}, true); }
    bool unsubscribe(CommandPresetsEventSite* site) { return Kr::EventSource::unsubscribe(site); }

    bool commandPresetsEventsSuspended() const { return m_eventsSuspended; }
    void commandPresetsEventsSuspended(bool value) { m_eventsSuspended = value; }

protected:
    friend class CommandPreset;
    friend class CommandPresetsOptions;

    void fire_entryAdded(CommandPresetsEvent* event);
    void fire_entryRemoved(CommandPresetsEvent* event);
    void fire_entrySaved(CommandPresetsEvent* event);
    void fire_entryLoaded(CommandPresetsLoadPresetEvent* event);
    void fire_entryRenamed(CommandPresetsEvent* event);
    void fire_defaultEntryChange(CommandPresetsEvent* event);
    void fire_sortingChange(CommandPresetsSortingChangeEvent* event);
    void fire_loadedEntryDirtyChange(CommandPresetsLoadedEntryDirtyEvent* event);

private:
    template <class Param, class Ev>
    void fire(void (CommandPresetsEventSite::*handler)(Param*), Ev* event);

    bool m_eventsSuspended = false;
};

} // namespace Kv
