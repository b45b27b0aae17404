/*
 * Copies what a command exposes into usage records of two generations, Report and ReportV2. Each
 * fill takes the command's key, reportable state and exit text, adds the workspace, picks a
 * session, and from that session's document adds identifiers, edit-in-place flags and, if a
 * feature flag allows, alerts from the last execution. The record types take attributes and
 * document fields through calls of the same name, so templates hold the shared steps and the
 * public overloads forward to them. Missing managers, sessions or documents shorten the record
 * rather than stop the filling.
 */
#include "CommandFramework/Commands/CommandAnalyticsReport.h"

#include "Analytics/DocumentFields.h"

#include "CommandFramework/CommandFrameworkServices.h"
#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Commands/CommandContext.h"
#include "Foundation/Status.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/TextConversion.h"
#include "Foundation/UniqueString.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentManagement.h"
#include "Model/Documents/DocumentServices.h"
#include "Services/Analytics.h"
#include "Services/FeatureFlags.h"
#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/Environments/EnvironmentDefinition.h"
#include "Sessions/SessionMgr.h"

namespace Kv {

namespace {

const Kr::UniqueString* rgSourcedName()
{
    // The lookup runs once, on the first call, and later calls reuse the pointer.
    static const Kr::UniqueString* const name = Kr::UniqueString::find("RG Sourced");
    return name;
}

bool alertsInReports()
{
    // Asked anew for each record, so a change of the flag applies from the next filling on.
    return Kr::FlagsManager::get().isOn("common-analytics-alerts-in-commands", true);
}

const wchar_t* trueOrFalse(bool value)
{
    return value ? L"true" : L"false";
}

bool hasEditInPlaceContext(const AssetSession* session)
{
    // The session must not be null; both fill overloads reach this only after finding a document
    // through it. Without an asset being edited the context text is not asked for.
    const Kr::Asset* editing = session->editingAsset();
    return editing && !Kr::CommonDataEIPUtil::get().contextText(editing).empty();
}

// The attribute name of a status code worth reporting, or null.
const wchar_t* alertAttribute(const Kr::StatusCode& code)
{
    // Entries without a code, and entries that are fine, yield null and are skipped by addAlerts.
    // What remains is either an error or, failing that, a warning.
    if (!code.hasCode() || code.isOk())
        return nullptr;
    return code.isError() ? L"error" : L"warning";
}

// Both generations name their alerts alike; only how a record takes an attribute differs.
template <class Record>
void addAlerts(Record& report, const Kr::Status& status)
{
    // The status as a whole decides first: if it is fine, its individual codes are not looked at.
    if (status.isOk())
        return;
    // Nested codes are flattened, so an inner cause is reported beside the outer failure. A status
    // holding one error and one warning adds two attributes, "error" and "warning", each with its
    // code as text.
    for (const Kr::StatusCode& code : status.getFlattenedStatusCodes())
        if (const wchar_t* attribute = alertAttribute(code))
            report.addAttribute(attribute, Kr::ToIString(code.code()));
}

template <class Record>
void replaceDocumentIds(Record& report, const Kr::Document* document)
{
    // The reset comes first so that identifiers of an earlier document cannot survive when the new
    // one is null.
    report.resetDocIDs();
    if (document)
        report.setDocumentFields(Kr::Analytics::ExtractFromDocument(document));
}

// The document part both generations share: fields, edit-in-place flags and the alerts.
template <class Record>
void fillDocument(Record& report, const AssetSession* session, const Kr::Document* document, const CommandBase& command)
{
    report.setDocumentFields(Kr::Analytics::ExtractFromDocument(document));
    report.addAttribute(L"EIPActive", trueOrFalse(Kr::EIPMgr::get().isEditInPlaceSessionActive()));
    report.addAttribute(L"EIPActiveContext", trueOrFalse(hasEditInPlaceContext(session)));
    // The feature flag governs only this path; the public fillAlerts adds alerts without asking
    // it.
    if (alertsInReports())
        addAlerts(report, command.lastExecutionStatus());
}

} // namespace

// Keeps a reference, so the report object must not outlive the command.
CommandAnalyticsReport::CommandAnalyticsReport(const CommandBase& command)
    : m_command(command)
{
}

std::wstring CommandAnalyticsReport::fill(const std::wstring& text, Kr::Analytics::Report& report) const
{
    const CommandContext* context = m_command.commandContext();
    // Without an application object the record keeps the name it already had.
    if (const Kr::Application* application = Kr::Application::get())
        report.appName = Kr::ToIString(application->name());
    report.commandName = CommandServices::infoKey(m_command.commandDefinition());
    report.reportable = m_command.reportable();
    report.exitInfo = text;

    SessionMgr* sessions = SessionMgr::get(-1, true);
    if (sessions)
        report.addAttribute(L"workspace", sessions->activeWorkspaceName());
    if (context && context->hasArgument(rgSourcedName()))
        report.addAttribute(L"RG Sourced", L"1");
    if (context && context->hasArgument(CommandContext::trackAnalyticsOnlyName()))
        report.addAttribute(L"AnalyticsOnly", L"1");

    // With the instrument argument present, the active session is used even if it is null; there
    // is no fallback to the command's own session.
    AssetSession* session = nullptr;
    if (context && context->hasArgument(CommandContext::instrumentActiveSessionArgumentName()))
        session = sessions ? sessions->activeAssetSession() : nullptr;
    else
        session = m_command.assetSession();
    if (session) {
        if (const EnvironmentDefinition* environment = session->activeEnvironment())
            report.environment = environment->englishAnalyticsName();
        // A document session without a document leaves the identifiers reset, whereas without a
        // document session the record keeps those it came with.
        if (const DocumentSession* documentSession = session->documentSession()) {
            report.resetDocIDs();
            if (const Kr::Document* document = documentSession->document())
                fillDocument(report, session, document, m_command);
        }
    }
    report.terminationReason(text);
    return text;
}

std::wstring CommandAnalyticsReport::fill(const std::wstring& text, Kr::Analytics::ReportV2& report) const
{
    report.componentName(Kr::Analytics::makeComponentName(CommandServices::infoKey(m_command.commandDefinition())));
    report.reportable(m_command.reportable());
    report.exitInfo(text);
    // The intent is read only once the command says it has one; otherwise the record's own value
    // stands.
    if (m_command.hasDomainIntent())
        report.domainIntent(m_command.domainIntent());
    if (SessionMgr* sessions = SessionMgr::get(-1, true)) {
        // Read once, so that the attribute and the environment derived from it describe the same
        // workspace.
        const std::wstring workspace = sessions->activeWorkspaceName();
        report.addAttribute(L"workspace", workspace);
        report.mapEnvironmentFromWorkspace(workspace, true);
    }
    AssetSession* session = m_command.assetSession();
    // A null session gives a null document session, so one test covers both and fillDocument
    // receives a session that is not null.
    if (const DocumentSession* documentSession = session ? session->documentSession() : nullptr) {
        report.resetDocIDs();
        if (const Kr::Document* document = documentSession->document())
            fillDocument(report, session, document, m_command);
    }
    report.terminationReason(text);
    return text;
}

void CommandAnalyticsReport::fillAlerts(Kr::Analytics::Report& report, const Kr::Status& status)
{
    // Report and ReportV2 each get an overload, which keeps the template private to this source
    // file.
    addAlerts(report, status);
}

void CommandAnalyticsReport::fillAlerts(Kr::Analytics::ReportV2& report, const Kr::Status& status)
{
    addAlerts(report, status);
}

void CommandAnalyticsReport::fillDocumentIds(Kr::Analytics::Report& report, const Kr::Document* document)
{
    replaceDocumentIds(report, document);
}

void CommandAnalyticsReport::fillDocumentIds(Kr::Analytics::ReportV2& report, const Kr::Document* document)
{
    replaceDocumentIds(report, document);
}

void CommandAnalyticsReport::documentIds(std::wstring& documentId, std::wstring& lineage, std::wstring& version,
                                         const Kr::Document* document)
{
    documentId.clear();
    lineage.clear();
    version.clear();
    if (!document)
        return;
    // The version is taken from the url field and the lineage from lineageUrl; a single extraction
    // supplies the three values, so they belong to the same state of the document.
    const Kr::Analytics::StandardDocumentFields fields = Kr::Analytics::ExtractFromDocument(document);
    documentId = fields.docId;
    lineage = fields.lineageUrl;
    version = fields.url;
}

} // namespace Kv
