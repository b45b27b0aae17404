#pragma once

#include <string>

namespace Kr {
class Document;
class Status;
namespace Analytics {
struct Report;
class ReportV2;
} // namespace Analytics
} // namespace Kr

namespace Kv {

class CommandBase;

/// Fills the usage-analytics records of one command, of either generation, at its begin or its
/// end. Made by the command for one filling and reading only what the command shows anyone; it
/// sends nothing: the reporting code of the client libraries decides when a record goes.
class CommandAnalyticsReport {
public:
    explicit CommandAnalyticsReport(const CommandBase& command);

    /// The common part of a record, with the text as exit information and termination reason;
    /// answers that text.
    std::wstring fill(const std::wstring& text, Kr::Analytics::Report& report) const;
    /// The same for the second generation, which also carries the domain intent but no
    /// application name, no argument attributes and no environment name, and always reports on
    /// the command's own session.
    std::wstring fill(const std::wstring& text, Kr::Analytics::ReportV2& report) const;

    /// Adds the errors and warnings of a status that is not fine. The plain record keeps the first
    /// text of a key, so it reports the first error and the first warning.
    static void fillAlerts(Kr::Analytics::Report& report, const Kr::Status& status);
    static void fillAlerts(Kr::Analytics::ReportV2& report, const Kr::Status& status);
    /// Replaces the document fields; a null document leaves them reset.
    static void fillDocumentIds(Kr::Analytics::Report& report, const Kr::Document* document);
    static void fillDocumentIds(Kr::Analytics::ReportV2& report, const Kr::Document* document);
    /// All three are emptied first and stay empty for a null document.
    static void documentIds(std::wstring& documentId, std::wstring& lineage, std::wstring& version,
                            const Kr::Document* document);

private:
    const CommandBase& m_command;
};

} // namespace Kv
