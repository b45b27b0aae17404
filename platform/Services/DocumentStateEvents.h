#pragma once

// What analytics knows of a document's size: which counts a report asks for, one document's
// counts, the provider that fills reports with them, and the events that announce a change of the
// counts or a longer list of commands whose reports carry them.

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Kr {

namespace Analytics {
struct Report;
class ReportV2;
} // namespace Analytics

/// The counts of a document, as bits of a mask.
enum DocumentStateType : std::uint64_t {
    eDocumentStateNone = 0,
    eBodiesCount = 1,
    eComponentsCount = 2,
    eBodiesAndComponentsCount = 3,
};

/// The counts of one document. A count whose recount flag is set must be taken afresh before it is
/// read next.
struct KR_PLATFORM_API DocumentStateData {
    std::map<DocumentStateType, bool> recount;
    std::int32_t componentsCount = 0;
    std::int32_t bodiesCount = 0;

    /// A type without a flag reads as false, and gains one.
    bool needsRecount(DocumentStateType type) { return recount[type]; }
};

/// Fills analytics reports with the counts of their document.
class KR_PLATFORM_API DocumentStateProvider {
public:
    virtual std::wstring documentId(const boost::uuids::uuid& identifier) const = 0;
    virtual const DocumentStateData& getData(std::wstring documentHash, bool force, DocumentStateType types) = 0;
    virtual bool fillReport(Analytics::ReportV2& report, DocumentStateType types, bool flag) = 0;
    virtual bool fillReport(Analytics::Report& report, DocumentStateType types, bool flag) = 0;
    virtual bool processEvent(Analytics::ReportV2& report) = 0;
    virtual bool processEvent(Analytics::Report& report) = 0;

    /// The count of TYPE as "docStateBodiesCount" or "docStateComponentsCount".
    static void addDocStateNumberAttribute(Analytics::Report& report, DocumentStateType type, long count);
    static void addDocStateNumberAttribute(Analytics::ReportV2& report, DocumentStateType type, long count);
    /// A number attribute under KEY; a key the report has keeps its value.
    static void addDocStateNumberAttribute(Analytics::Report& report, const std::wstring& key, long value);

protected:
    virtual ~DocumentStateProvider();
};

/// The counts of a document changed: its plain identifier, lineage and version, which counts, and
/// whether the document was just opened.
class KR_PLATFORM_API DocumentStateUpdatedEvent : public Event {
    KR_INTERFACE(Kr::DocumentStateUpdatedEvent, Event)

public:
    DocumentStateUpdatedEvent(std::wstring docId, std::wstring lineage, std::wstring version, DocumentStateType type,
                              bool documentOpen);
    ~DocumentStateUpdatedEvent() override;

    const std::wstring& docId() const { return m_docId; }
    const std::wstring& lineage() const { return m_lineage; }
    const std::wstring& version() const { return m_version; }
    DocumentStateType type() const { return m_type; }
    bool documentOpen() const { return m_documentOpen; }

private:
    std::wstring m_docId;
    std::wstring m_lineage;
    std::wstring m_version;
    DocumentStateType m_type;
    bool m_documentOpen;
};

/// More commands whose reports carry document counts: each command id with the counts it wants.
class KR_PLATFORM_API DocumentStateWhitelistUpdatedEvent : public Event {
    KR_INTERFACE(Kr::DocumentStateWhitelistUpdatedEvent, Event)

public:
    using Entries = std::vector<std::pair<std::wstring, std::uint64_t>>;

    explicit DocumentStateWhitelistUpdatedEvent(Entries entries);
    ~DocumentStateWhitelistUpdatedEvent() override;

    const Entries& entries() const { return m_entries; }

private:
    Entries m_entries;
};

/// Receives the document-state events; every handler does nothing unless overridden.
class KR_PLATFORM_API DocumentStateEventSite : public EventSite {
public:
    virtual void documentStateUpdated(DocumentStateUpdatedEvent* event);
    virtual void commandsAddedToWhitelist(DocumentStateWhitelistUpdatedEvent* event);

protected:
    DocumentStateEventSite() = default;
    DocumentStateEventSite(const DocumentStateEventSite&) = default;
    DocumentStateEventSite& operator=(const DocumentStateEventSite&) = default;
};

class KR_PLATFORM_API DocumentStateEventSource : public EventSource {
public:
    static DocumentStateEventSource& get();
    void fireDocumentStateUpdated(DocumentStateUpdatedEvent* event);
    void fireCommandsAddedToWhitelist(DocumentStateWhitelistUpdatedEvent* event);

private:
    DocumentStateEventSource();
};

} // namespace Kr
