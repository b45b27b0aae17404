// The usage-analytics records of one command, at its begin and at its end. The reporting code of
// the client libraries decides when to send them; the command only fills them.

#include "CommandFramework/CommandBase.h"

#include "Analytics/DocumentFields.h"

#include "CommandFramework/CommandContext.h"
#include "CommandFramework/CommandFrameworkServices.h"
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

// Stands in the begin records where the end records carry the termination reason.
const std::wstring beginText = L"Begin";

const Kr::UniqueString* rgSourcedName()
{
    static const Kr::UniqueString* const name = Kr::UniqueString::find("RG Sourced");
    return name;
}

bool alertsInReports()
{
    return Kr::FlagsManager::get().isOn("common-analytics-alerts-in-commands", true);
}

const wchar_t* trueOrFalse(bool value)
{
    return value ? L"true" : L"false";
}

// The session must not be null. fillDocument() is reached only once a session with a document
// session has been found.
bool hasEditInPlaceContext(const AssetSession* session)
{
    const Kr::Asset* editing = session->editingAsset();
    return editing && !Kr::CommonDataEIPUtil::get().contextText(editing).empty();
}

// The document part both generations share: fields, edit-in-place flags and the alerts.
template <class Report, class AddAttribute, class FillAlerts>
void fillDocument(Report& report, const AssetSession* session, const Kr::Document* document,
                  const Kr::Status& lastStatus, AddAttribute addAttribute, FillAlerts fillAlerts)
{
    // Callers have already reset the ids of the report, so these fields do not mix with those of
    // an earlier document.
    report.setDocumentFields(Kr::Analytics::ExtractFromDocument(document));
    addAttribute(L"EIPActive", trueOrFalse(Kr::EIPMgr::get().isEditInPlaceSessionActive()));
    addAttribute(L"EIPActiveContext", trueOrFalse(hasEditInPlaceContext(session)));
    if (alertsInReports())
        fillAlerts(report, Kr::Status(lastStatus));
}

// The attribute name of a status code worth reporting, or null.
const wchar_t* alertAttribute(const Kr::StatusCode& code)
{
    // Codes without a value and ok codes are passed over. Whatever remains and is not an error
    // counts as a warning.
    if (!code.hasCode() || code.isOk())
        return nullptr;
    return code.isError() ? L"error" : L"warning";
}

} // namespace

// The common fields are filled first, so onPrepareAnalyticsReport() receives a report that already
// holds them and has the last word on its content.
void CommandBase::prepareAnalyticsReport(Kr::Analytics::Report& report, ETerminationReason reason)
{
    prepareBasicAnalyticsReport(getCmdTermReasonStr(reason), report);
    onPrepareAnalyticsReport(report, reason);
}

void CommandBase::prepareAnalyticsReportV2(Kr::Analytics::ReportV2& report, ETerminationReason reason)
{
    prepareBasicAnalyticsReportV2(getCmdTermReasonStr(reason), report);
    onPrepareAnalyticsReportV2(report, reason);
}

// No onPrepareAnalyticsReport() call follows here, so what that step adds appears only in the end
// records.
void CommandBase::prepareCmdBeginAnalyticsReport(Kr::Analytics::Report& report)
{
    prepareBasicAnalyticsReport(beginText, report);
}

void CommandBase::prepareCmdBeginAnalyticsReportV2(Kr::Analytics::ReportV2& report)
{
    prepareBasicAnalyticsReportV2(beginText, report);
}

// Fills the part that begin and end records share. The text is stored both as exit info and as
// termination reason and is returned unchanged. Missing pieces (application, session manager,
// context, session, document) are skipped one by one, and the rest is still reported.
std::wstring CommandBase::prepareBasicAnalyticsReport(const std::wstring& text, Kr::Analytics::Report& report)
{
    if (const Kr::Application* application = Kr::Application::get())
        report.appName = Kr::ToIString(application->name());
    report.commandName = CommandServices::infoKey(m_definition);
    report.reportable = m_reportable;
    report.exitInfo = text;

    SessionMgr* sessions = SessionMgr::get(-1, true);
    if (sessions)
        report.addAttribute(L"workspace", sessions->activeWorkspaceName());
    if (m_context && m_context->hasArgument(rgSourcedName()))
        report.addAttribute(L"RG Sourced", L"1");
    if (m_context && m_context->hasArgument(CommandContext::trackAnalyticsOnlyName()))
        report.addAttribute(L"AnalyticsOnly", L"1");

    AssetSession* session = nullptr;
    // This argument makes the report describe the active session instead of the command's own.
    // Without a session manager there is then no session, and the environment and document parts
    // are left out.
    if (m_context && m_context->hasArgument(CommandContext::instrumentActiveSessionArgumentName()))
        session = sessions ? sessions->activeAssetSession() : nullptr;
    else
        session = assetSession();
    if (session) {
        // Environment and document are independent: a session without an active environment still
        // reports its document.
        if (const EnvironmentDefinition* environment = session->activeEnvironment())
            report.environment = environment->englishAnalyticsName();
        if (const DocumentSession* documentSession = session->documentSession()) {
            // Done as soon as there is a document session, even one without a document, so that no
            // ids from an earlier fill stay in the report.
            report.resetDocIDs();
            if (const Kr::Document* document = documentSession->document())
                fillDocument(
                    report, session, document, m_lastExecutionStatus,
                    [&report](const wchar_t* key, const wchar_t* value) { report.addAttribute(key, value); },
                    &CommandBase::fillAlertsForCmdAnalyticReport);
        }
    }
    report.terminationReason(text);
    return text;
}

// Follows the same path as prepareBasicAnalyticsReport() with some differences: it always uses the
// command's own session, derives the environment from the workspace name instead of the session,
// adds the domain intent, and does not look at the context arguments. A field added to one of the
// two does not appear in the other by itself.
std::wstring CommandBase::prepareBasicAnalyticsReportV2(const std::wstring& text, Kr::Analytics::ReportV2& report)
{
    report.componentName(Kr::Analytics::makeComponentName(CommandServices::infoKey(m_definition)));
    report.reportable(m_reportable);
    report.exitInfo(text);
    // The intent is read only after hasDomainIntent() confirms it; otherwise the field is not
    // touched.
    if (hasDomainIntent())
        report.domainIntent(domainIntent());
    if (SessionMgr* sessions = SessionMgr::get(-1, true)) {
        const std::wstring workspace = sessions->activeWorkspaceName();
        report.addAttribute(L"workspace", workspace);
        report.mapEnvironmentFromWorkspace(workspace, true);
    }
    AssetSession* session = assetSession();
    // A null session and a session without a document session end the same way: no reset of the
    // ids and no document fields.
    if (const DocumentSession* documentSession = session ? session->documentSession() : nullptr) {
        report.resetDocIDs();
        if (const Kr::Document* document = documentSession->document())
            fillDocument(
                report, session, document, m_lastExecutionStatus,
                [&report](const wchar_t* key, const wchar_t* value) { report.addAttribute(key, value); },
                &CommandBase::fillAlertsForCmdAnalyticReportV2);
    }
    report.terminationReason(text);
    return text;
}

// An ok status adds nothing. Otherwise each code is reported by a call of its own: two errors and
// one warning make two calls with "error" and one with "warning", each carrying the code as its
// value.
void CommandBase::fillAlertsForCmdAnalyticReport(Kr::Analytics::Report& report, const Kr::Status& status)
{
    if (status.isOk())
        return;
    for (const Kr::StatusCode& code : status.getFlattenedStatusCodes())
        if (const wchar_t* attribute = alertAttribute(code))
            report.addAttribute(attribute, Kr::ToIString(code.code()));
}

// Must stay in step with fillAlertsForCmdAnalyticReport(); fillDocument() picks neither itself but
// calls the one it is handed, which has to match the report's type.
void CommandBase::fillAlertsForCmdAnalyticReportV2(Kr::Analytics::ReportV2& report, const Kr::Status& status)
{
    if (status.isOk())
        return;
    for (const Kr::StatusCode& code : status.getFlattenedStatusCodes())
        if (const wchar_t* attribute = alertAttribute(code))
            report.addAttribute(attribute, Kr::ToIString(code.code()));
}

// Sets the document fields alone, without the edit-in-place attributes and alerts that
// fillDocument() adds. A null document leaves the report with its ids reset.
void CommandBase::fillDocIdForCmdAnalyticReport(Kr::Analytics::Report& report, const Kr::Document* document)
{
    report.resetDocIDs();
    if (document)
        report.setDocumentFields(Kr::Analytics::ExtractFromDocument(document));
}

void CommandBase::fillDocIdForCmdAnalyticReportV2(Kr::Analytics::ReportV2& report, const Kr::Document* document)
{
    report.resetDocIDs();
    if (document)
        report.setDocumentFields(Kr::Analytics::ExtractFromDocument(document));
}

void CommandBase::getDocIDs(std::wstring& documentId, std::wstring& lineage, std::wstring& version,
                            const Kr::Document* document)
{
    // Cleared before the null test, so a null document gives three empty strings and not what the
    // caller's variables held before.
    documentId.clear();
    lineage.clear();
    version.clear();
    if (!document)
        return;
    const Kr::Analytics::StandardDocumentFields fields = Kr::Analytics::ExtractFromDocument(document);
    documentId = fields.docId;
    lineage = fields.lineageUrl;
    // The version is reported as the url field of the document, next to the lineage url that was
    // copied above.
    version = fields.url;
}

} // namespace Kv
