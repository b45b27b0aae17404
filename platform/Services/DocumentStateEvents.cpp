#include "Services/DocumentStateEvents.h"

#include "Foundation/Events/Deliver.h"
#include "Services/Analytics.h"

namespace Kr {

DocumentStateProvider::~DocumentStateProvider() = default;

namespace {
const wchar_t* countKey(DocumentStateType type)
{
    return type == eBodiesCount ? L"docStateBodiesCount" : L"docStateComponentsCount";
}
} // namespace

void DocumentStateProvider::addDocStateNumberAttribute(Analytics::Report& report, DocumentStateType type, long count)
{
    addDocStateNumberAttribute(report, countKey(type), count);
}

void DocumentStateProvider::addDocStateNumberAttribute(Analytics::ReportV2& report, DocumentStateType type, long count)
{
    report.addNumberAttribute(countKey(type), count);
}

void DocumentStateProvider::addDocStateNumberAttribute(Analytics::Report& report, const std::wstring& key, long value)
{
    report.addAttribute(key, std::to_wstring(value));
}

DocumentStateUpdatedEvent::DocumentStateUpdatedEvent(std::wstring docId, std::wstring lineage, std::wstring version,
                                                     DocumentStateType type, bool documentOpen)
    : m_docId(std::move(docId))
    , m_lineage(std::move(lineage))
    , m_version(std::move(version))
    , m_type(type)
    , m_documentOpen(documentOpen)
{
}

DocumentStateUpdatedEvent::~DocumentStateUpdatedEvent() = default;

DocumentStateWhitelistUpdatedEvent::DocumentStateWhitelistUpdatedEvent(Entries entries)
    : m_entries(std::move(entries))
{
}

DocumentStateWhitelistUpdatedEvent::~DocumentStateWhitelistUpdatedEvent() = default;

void DocumentStateEventSite::documentStateUpdated(DocumentStateUpdatedEvent*) {}
void DocumentStateEventSite::commandsAddedToWhitelist(DocumentStateWhitelistUpdatedEvent*) {}

DocumentStateEventSource& DocumentStateEventSource::get()
{
    static DocumentStateEventSource source;
    return source;
}

DocumentStateEventSource::DocumentStateEventSource()
    : EventSource(std::string_view("DocumentStateEventSource"))
{
}

void DocumentStateEventSource::fireDocumentStateUpdated(DocumentStateUpdatedEvent* event)
{
    deliver(*this, &DocumentStateEventSite::documentStateUpdated, event);
}

void DocumentStateEventSource::fireCommandsAddedToWhitelist(DocumentStateWhitelistUpdatedEvent* event)
{
    deliver(*this, &DocumentStateEventSite::commandsAddedToWhitelist, event);
}

} // namespace Kr
