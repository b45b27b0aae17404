#pragma once

#include "Common/Export.h"
#include "Common/InstalledHooks.h"

#include "Services/DocumentStateEvents.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Kr {
class Document;
class TextCommand;
class TextCommandSubjectArea;
class UnitTest;
} // namespace Kr

namespace Kr {

/// Completes the reports of a list of modelling commands (the whitelist) with the number of bodies
/// and components of the document they worked on. Other libraries widen the whitelist through the
/// document-state event source. The counts come from the document-state listener, which the
/// instance brings into being. Safe from any thread: filling a report holds its own lock, then
/// the listener's, always in that order.
class KV_API DocumentState final : public DocumentStateProvider, public DocumentStateEventSite {
public:
    /// Made on first call; subscribes the listener to document events and itself to the
    /// document-state events.
    static DocumentState& get();

    /// The stable hash of the document's id: the key reports name a document by.
    std::wstring documentId(const boost::uuids::uuid& identifier) const override;
    const DocumentStateData& getData(std::wstring documentHash, bool force, DocumentStateType types) override;
    /// Adds the non-zero counts of TYPES of the report's document, both taken afresh; true when it
    /// added any. FLAG changes nothing.
    bool fillReport(Analytics::ReportV2& report, DocumentStateType types, bool flag) override;
    bool fillReport(Analytics::Report& report, DocumentStateType types, bool flag) override;
    /// Fills the report of a whitelisted command that completed and carries the attributes its
    /// entry requires; true when it gained a count.
    bool processEvent(Analytics::ReportV2& report) override;
    bool processEvent(Analytics::Report& report) override;

    /// Completed by its termination reason "Completed", or by a completion text other than empty,
    /// "Undefined", "Begin" and "Cancelled".
    static bool isCommandCompleted(const Analytics::Report& report);
    static bool isCommandCompleted(const Analytics::ReportV2& report);

    /// Widens the entries of listed commands and adds the others.
    void commandsAddedToWhitelist(DocumentStateWhitelistUpdatedEvent* event) override;

    DocumentState(const DocumentState&) = delete;
    DocumentState& operator=(const DocumentState&) = delete;

private:
    struct WhitelistEntry {
        std::uint64_t types = eBodiesAndComponentsCount;
        bool reportFlag = true;
        bool completionRequired = true;
        std::set<std::wstring> requiredAttributes;
    };

    DocumentState();
    ~DocumentState() override;

    template <class Report>
    bool fill(Report& report, const std::wstring& documentHash, DocumentStateType types);
    template <class Report>
    bool process(Report& report, const std::wstring& commandName);
    bool whitelistEntry(const std::wstring& commandName, WhitelistEntry& entry) const;

    std::mutex m_fillMutex;
    mutable std::mutex m_whitelistMutex;
    std::map<std::wstring, WhitelistEntry> m_whitelist;
};

/// Pauses the entity tracking of the document-state counts for its life. Suspenders do not nest:
/// the end of any resumes tracking.
class KV_API DocumentStateSuspender {
public:
    DocumentStateSuspender();
    ~DocumentStateSuspender();
    DocumentStateSuspender(const DocumentStateSuspender&) = delete;
    DocumentStateSuspender& operator=(const DocumentStateSuspender&) = delete;
};

} // namespace Kr

namespace Kv {

class DocumentStateDocuments;
extern template class KV_API InstalledHooks<DocumentStateDocuments>;

/// Where the "DocumentState" text commands find the document they count: that of the active
/// window's current document session. Sessions stand above the analytics, so the library's start-up
/// list installs the answer; until it does there is no document.
class KV_API DocumentStateDocuments : public InstalledHooks<DocumentStateDocuments> {
public:
    /// Null when there is no current document.
    virtual Kr::Document* currentDocument();
};

namespace DocumentStateLinks {

/// Installs the answer of `DocumentStateDocuments`, in place of whatever was installed; an empty
/// one removes it.
KV_API void installCurrentDocument(std::function<Kr::Document*()> currentDocument);
/// Null when there is no current document.
Kr::Document* currentDocument();

} // namespace DocumentStateLinks

/// The "DocumentState" text commands, which print the counts of the current document, and the
/// self-check of the report rules, for the library's start-up list.
struct DocumentStateRegistrations {
    DocumentStateRegistrations();
    ~DocumentStateRegistrations();
    DocumentStateRegistrations(const DocumentStateRegistrations&) = delete;
    DocumentStateRegistrations& operator=(const DocumentStateRegistrations&) = delete;

    std::unique_ptr<Kr::TextCommandSubjectArea> subjectArea;
    std::vector<std::unique_ptr<Kr::TextCommand>> commands;
    std::unique_ptr<Kr::UnitTest> selfCheck;
};

} // namespace Kv
