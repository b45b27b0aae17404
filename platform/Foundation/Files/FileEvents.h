#pragma once
// What the file utilities tell the application about the files they handle.

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"
#include "Foundation/Export.h"

#include <string>

namespace Kr {

/// A file that could not be read was kept aside, so that a new one may take its place without
/// its old content being lost. Carries both native (UTF-8) paths, widened.
class KR_PLATFORM_API DamagedFileEvent : public Event {
    KR_INTERFACE(Kr::DamagedFileEvent, Event)

public:
    DamagedFileEvent(std::wstring path, std::wstring keptAs)
        : m_path(std::move(path))
        , m_keptAs(std::move(keptAs))
    {
    }
    ~DamagedFileEvent() override;

    const std::wstring& path() const { return m_path; }
    const std::wstring& keptAs() const { return m_keptAs; }

private:
    std::wstring m_path;
    std::wstring m_keptAs;
};

/// A settings file could not be written: what it was to hold is not saved. Carries the file's
/// native (UTF-8) path, widened, and why, in words that finish "The file X cannot be written: ".
class KR_PLATFORM_API SettingsNotSavedEvent : public Event {
    KR_INTERFACE(Kr::SettingsNotSavedEvent, Event)

public:
    SettingsNotSavedEvent(std::wstring path, std::wstring reason)
        : m_path(std::move(path))
        , m_reason(std::move(reason))
    {
    }
    ~SettingsNotSavedEvent() override;

    const std::wstring& path() const { return m_path; }
    const std::wstring& reason() const { return m_reason; }

private:
    std::wstring m_path;
    std::wstring m_reason;
};

/// Base of listeners to the file utilities; every handler does nothing by default.
class KR_PLATFORM_API FileEventSite : public EventSite {
public:
    ~FileEventSite() override;

    virtual void onDamagedFileKept(DamagedFileEvent*) {}
    virtual void onSettingsNotSaved(SettingsNotSavedEvent*) {}

protected:
    FileEventSite() = default;
    FileEventSite(const FileEventSite&) = default;
    FileEventSite& operator=(const FileEventSite&) = default;
};

/// The one source of file events ("FileEventSource"), made on first use.
class KR_PLATFORM_API FileEventSource : public EventSource {
public:
    static FileEventSource& get();
    ~FileEventSource() override;

    bool subscribe(FileEventSite* site) { return EventSource::subscribe(site, {}, true); }
    bool unsubscribe(FileEventSite* site) { return EventSource::unsubscribe(site); }

    void fireDamagedFileKept(DamagedFileEvent* event);
    void fireSettingsNotSaved(SettingsNotSavedEvent* event);

private:
    FileEventSource();
};

} // namespace Kr
