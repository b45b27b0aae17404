/*
 * Builds the warnings for a first edit of a document that someone else has reserved, that is out
 * of date, or whose changes could not be saved. Each builder returns a message paired with a
 * handler for the answer, or null when there is nothing to ask. For unsavable changes, a simulated
 * savability check gives the reason, the title and placeholder values are preset, and one of two
 * decision tables picks the text and overrides what differs. The handlers report the answer to
 * analytics and, when the user goes on, remember the document's session.
 */
#include "Collaboration/CollaborationCommon.h"
#include "Collaboration/CollaborationMsgUtil.h"

#include "Analytics/AnalyticsMgr.h"
#include "Notifications/Message.h"
#include "Notifications/MessagePackage.h"

#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/Transcript.h"
#include "Model/Documents/Document.h"
#include "Services/Analytics.h"
#include "Services/CollaborationSavability.h"

namespace Kv::CollaborationMsgUtil {

namespace {

using namespace CollaborationDetail;
using Kr::ROType;
using Kr::UnsavableReason;

constexpr auto firstEditWorkflow = L"FirstEditToUnsavableDesign";
// These are positions in the list that continueOrCancel returns, and they also serve as default
// response indexes. Reordering that list without changing them would swap the meaning of the two
// buttons.
constexpr int continueResponse = 0;
constexpr int cancelResponse = 1;

// The builders fill this by position. Title and text have the same type, so swapping them would
// still compile and show each in the other's place.
struct MessageSetup {
    std::wstring title;
    std::wstring text;
    Message::Severity severity;
    std::vector<std::wstring> responses;
    int defaultResponse;
};

// Callers pass a null result straight on. In isFirstEditBlocked a null package means there is no
// warning, so the command is not held back.
std::unique_ptr<MessagePackage> makePackage(const MessageSetup& setup, MessagePackage::ResponseHandler handler)
{
    Message* message = Message::make(nullptr);
    // A message that a companion destroyed as it was made asks nobody: there is no warning.
    if (!message)
        return nullptr;
    message->text(setup.text);
    message->title(setup.title);
    message->sensitivity(Message::Sensitivity::Separate);
    message->importance(Message::MaxImportance);
    message->severity(setup.severity);
    message->allowedResponses(setup.responses);
    message->defaultResponseIndex(setup.defaultResponse);
    return std::make_unique<MessagePackage>(message, std::move(handler));
}

std::vector<std::wstring> continueOrCancel()
{
    // ContinueOp has to stay marked as resolved at load in the text table, otherwise atLoad raises
    // a bug alert and the button gets an empty label. Cancel is looked up each time and needs no
    // mark.
    return {CollaborationTexts::atLoad(Id::ContinueOp), CollaborationTexts::lookUp(Id::Cancel)};
}

/// Continue goes on and remembers the document's session; anything else keeps the command blocked.
MessagePackage::ResponseHandler continueOrCancelHandler(std::wstring details, const Kr::Document* document)
{
    // The result tells whether the command stays blocked: response 0 gives false, response 1 or
    // any other index gives true. The handler owns its copy of the details but holds only a
    // pointer to the document, which therefore has to outlive the question.
    return [details = std::move(details), document](int response) {
        const bool goOn = response == continueResponse;
        sendAnalyticsReportForAC(firstEditWorkflow, goOn ? L"Continue" : L"Cancel", details, 0);
        if (goOn)
            rememberDocumentSession(document);
        return !goOn;
    };
}

/// The single Close of the web-view warnings goes on, whatever index the host passes.
MessagePackage::ResponseHandler closeHandler(std::wstring details, const Kr::Document* document)
{
    return [details = std::move(details), document](int) {
        sendAnalyticsReportForAC(firstEditWorkflow, L"Continue", details, 0);
        rememberDocumentSession(document);
        return false;
    };
}

std::wstring sanitizedReservingMember(const Kr::Document* document)
{
    return Kr::Strings::sanitizeName(reservedByUserName(document));
}

} // namespace

std::unique_ptr<MessagePackage> buildWarnUserWhileFirstEditIfReservedBySomeoneElse(Kr::Document* document)
{
    // While a script is being recorded, isFirstEditBlocked takes the default answer instead of
    // asking. Defaulting to Continue, index 0, in tests and recordings keeps them from stopping at
    // this warning; in normal use the default is Cancel, index 1.
    const bool goOnByDefault = Kr::Test::TestMgr::get().inTestingContext() || Kr::TranscriptMgr::get().recording();
    const MessageSetup setup{
        {},
        CollaborationTexts::fill(CollaborationTexts::lookUp(Id::FileReserved),
                                 {sanitizedReservingMember(document), sanitizedName(document), acLearnMorePage()}),
        Message::Severity::Warning,
        continueOrCancel(),
        goOnByDefault ? continueResponse : cancelResponse,
    };
    return makePackage(setup, continueOrCancelHandler(L"eReservedByOthers", document));
}

std::unique_ptr<MessagePackage> buildWarnUserWhileFirstEditIfReservedBySomeoneElseForElectron(Kr::Document* document)
{
    // The only response is Close at index 0, so the default index must be 0 too. closeHandler
    // treats it as going on, which means this variant informs the user but does not block.
    const MessageSetup setup{
        CollaborationTexts::lookUp(Id::ThisDocumentIsReserved),
        CollaborationTexts::fill(CollaborationTexts::lookUp(Id::FileReserved_Electron),
                                 {sanitizedReservingMember(document), sanitizedName(document), acLearnMorePage()}),
        Message::Severity::Information,
        {CollaborationTexts::lookUp(Id::Close)},
        0,
    };
    return makePackage(setup, closeHandler(L"eReservedByOthers", document));
}

std::unique_ptr<MessagePackage> buildWarnUserWhileFirstEditIfOoDForElectron(Kr::Document* document)
{
    const MessageSetup setup{
        CollaborationTexts::lookUp(Id::DocumentIsOutOfDate),
        CollaborationTexts::fill(CollaborationTexts::lookUp(Id::DocumentIsOutOfDateElectron),
                                 {sanitizedName(document)}),
        Message::Severity::Warning,
        {CollaborationTexts::lookUp(Id::Close)},
        0,
    };
    return makePackage(setup, closeHandler(L"eOlderVersion", document));
}

// The workflow is always sent, while an empty action, empty details or a zero count is left out of
// the report. The answer handlers above pass a count of 0, so their reports carry workflow, action
// and details but no file count.
void sendAnalyticsReportForAC(const std::wstring& workflow, const std::wstring& userAction, const std::wstring& details,
                              unsigned long count)
{
    Kr::Analytics::Report report;
    report.eventName = L"AssemblyConcurrency";
    report.setOption(0, L"AC_Workflows", workflow);
    if (!userAction.empty())
        report.setOption(1, L"UserAction", userAction);
    if (!details.empty())
        report.setOption(2, L"Details", details);
    if (count != 0)
        report.setCount(0, L"AC_FilesInvolvedInWorkflows", count);
    AnalyticsMgr::get().track(report);
}

namespace {

/// One unsavable-changes warning as its decision table fills it.
struct UnsavableWarning {
    // The three values fill %1%, %2% and %3% in that order. An empty third value marks a text with
    // fewer than three placeholders, so a row that picks a three-placeholder text must set it.
    Id text = Id::DocumentUnsavableUnknown;
    std::wstring title;
    std::wstring first;
    std::wstring second;
    std::wstring third;
    std::wstring details;
};

/// Gives the row its text and details, and the alert when the row is a fallback.
void pick(UnsavableWarning& warning, Id text, const wchar_t* details, UnsavableReason alertFor = UnsavableReason::eNone,
          bool alert = false)
{
    // A separate flag is needed because eNone can itself be the unexpected reason: the default
    // rows pass on whatever reason they got and still have to raise the alert.
    if (alert)
        raiseUnexpectedReasonBugAlert(alertFor);
    warning.text = text;
    warning.details = details;
}

bool isDrawing(const Kr::Document* document)
{
    // A document without a type counts as not being a drawing and gets the general wording.
    const Kr::DocumentType* type = document->documentType();
    return type && type->identifier() == "TalvexDrawingDocType";
}

// Picks the row for a warning shown before the latest versions are fetched. The first value stays
// the document's name preset by the caller in every row; the read-only rows change the title and
// put the read-only help page in place of the general one.
void pickBeforeGetAllLatest(UnsavableWarning& warning, UnsavableReason reason, const Kr::Document* document,
                            const std::vector<const Kr::Document*>& readOnlyForMe)
{
    const std::wstring readOnlyLink = drsRoLearnMorePage();
    const std::wstring readOnlyTitle = CollaborationTexts::lookUp(Id::EnableReadOnlyCmd);
    switch (reason) {
    case UnsavableReason::eChildReservedByOthers:
        return pick(warning, Id::DocumentUnsavableGALReserved, L"eChildReservedByOthers");
    case UnsavableReason::eReadOnly:
        // A document that is read-only for some other cause, such as folder permissions, has no
        // row here. It leaves the switch and ends in the fallback with its alert.
        if (!document->isReadOnly(ROType::eReadOnlyForMe))
            break;
        warning.title = readOnlyTitle;
        warning.second = readOnlyLink;
        return pick(warning, Id::DocumentUnsavableUnknownGALDRS, L"eReadOnlyDRSRoot");
    case UnsavableReason::eChildReadOnly:
        // The number of documents that are read-only for this user chooses the text. With none,
        // the preset title and values stay. With one, its name becomes %2% and the link moves to
        // %3%. With three, no name is given, the link is %2% and the third value stays empty.
        if (readOnlyForMe.empty())
            return pick(warning, Id::DocumentUnsavableGALChildReadOnly, L"eChildReadOnly");
        warning.title = readOnlyTitle;
        if (readOnlyForMe.size() == 1) {
            warning.second = sanitizedName(readOnlyForMe.front());
            warning.third = readOnlyLink;
            return pick(warning, Id::DocumentUnsavableGALChildDRS, L"eChildReadOnlyDRSChild");
        }
        warning.second = readOnlyLink;
        return pick(warning, Id::DocumentUnsavableGALMultipleChildDRS, L"eChildReadOnlyDRSMultipleChild");
    case UnsavableReason::eCrossTeamDocument:
        return pick(warning, Id::DocumentUnsavableGALCrossTeamDoc, L"eCrossTeamDocument");
    case UnsavableReason::eHasCrossTeamReference:
        return pick(warning, Id::DocumentUnsavableGALCrossTeamRefs, L"eHasCrossTeamReference");
    default: break;
    }
    pick(warning, Id::DocumentUnsavableUnknownGAL, L"Unexpected case - Unknown", reason, true);
}

// The order of the tests decides which text wins: the read-only state for this user comes before
// folder permissions, and within each kind the top document comes before the edited one. If the
// top is read-only through its folder and the edited document is read-only for this user, the
// second test matches and the user gets the edited document's text. A null top skips both of its
// tests.
void pickReadOnlyForFirstEdit(UnsavableWarning& warning, const Kr::Document* document, const Kr::Document* top)
{
    const std::wstring readOnlyLink = drsRoLearnMorePage();
    if (top && top->isReadOnly(ROType::eReadOnlyForMe)) {
        warning.second = readOnlyLink;
        return pick(warning, Id::DocumentUnsavableReadOnlyTop, L"Edit on Temporary Read-Only");
    }
    if (document->isReadOnly(ROType::eReadOnlyForMe)) {
        warning.title = CollaborationTexts::lookUp(Id::EnableReadOnlyCmd);
        warning.second = readOnlyLink;
        return pick(warning, Id::DocumentUnsavableReadOnlyCurrent, L"EIP on Temporary Read-Only");
    }
    if (top && top->isReadOnly(ROType::eFolderPermissions)) {
        warning.second = readOnlyLink;
        return pick(warning, Id::DocumentUnsavableFFPReadOnlyTop, L"Edit on FFP Read-Only");
    }
    if (document->isReadOnly(ROType::eFolderPermissions)) {
        warning.title = CollaborationTexts::lookUp(Id::EnableFFPReadOnlyCmd);
        warning.second = readOnlyLink;
        return pick(warning, Id::DocumentUnsavableFFPReadOnlyCurrent, L"EIP on FFP Read-Only");
    }
    // Reached when the reason says read-only but neither document reports one of the two kinds
    // tested above, hence the alert.
    pick(warning, Id::DocumentUnsavableReadOnly, L"Unexpected case - eReadOnly", UnsavableReason::eReadOnly, true);
}

void pickReadOnlyChildForFirstEdit(UnsavableWarning& warning, const Kr::Document* document, const Kr::Document* top,
                                   const Kr::UnsavableDocsMap& reasons)
{
    // Relatives that are read-only for this user take precedence; folder permissions are looked at
    // only when there are none.
    const std::vector<const Kr::Document*> readOnlyForMe = readOnlyRelatives(reasons, document, ROType::eReadOnlyForMe);
    const std::wstring readOnlyLink = drsRoLearnMorePage();
    const bool editingTop = document == top;
    if (!readOnlyForMe.empty()) {
        warning.title = CollaborationTexts::lookUp(Id::EnableReadOnlyCmd);
        // The meaning of the first value depends on the count. With one relative, %1% is that
        // relative, %2% the edited document and %3% the link. With two or more, %1% is the edited
        // document and %2% the link, and the third value stays empty so that only two values are
        // filled in.
        if (readOnlyForMe.size() == 1) {
            warning.first = sanitizedName(readOnlyForMe.front());
            warning.second = sanitizedName(editingTop ? top : document);
            warning.third = readOnlyLink;
            if (editingTop)
                return pick(warning, Id::DocumentUnsavableReadOnlyDirtyChildFotTop,
                            L"Edit on Top with Read Only child with pending changes");
            return pick(warning, Id::DocumentUnsavableReadOnlyDirtyChildForIntermediate,
                        L"Edit on intermediate level with Read Only child with pending changes");
        }
        warning.first = sanitizedName(editingTop ? top : document);
        warning.second = readOnlyLink;
        if (editingTop)
            return pick(warning, Id::DocumentUnsavableReadOnlyDirtyChildrenForTop,
                        L"Edit on Top with multiple Read Only children with pending changes");
        return pick(warning, Id::DocumentUnsavableReadOnlyDirtyChildrenForInermediate,
                    L"Edit on intermediate level with multiple Read Only children with pending changes");
    }
    const std::vector<const Kr::Document*> folderReadOnly =
        readOnlyRelatives(reasons, document, ROType::eFolderPermissions);
    // Neither kind of read-only relative was found although the reason names a read-only child, so
    // the general text is used and an alert raised. The preset title and values remain.
    if (folderReadOnly.empty())
        return pick(warning, Id::DocumentUnsavableReadOnlyChild, L"Unexpected case - eChildReadOnly",
                    UnsavableReason::eChildReadOnly, true);
    warning.title = CollaborationTexts::lookUp(Id::EnableReadOnlyCmd);
    warning.second = readOnlyLink;
    // One or several relatives share the same text here; the count changes only the details sent
    // to analytics.
    pick(warning, Id::DocumentUnsavableFFPReadOnlyDirtyChildForIntermediate,
         folderReadOnly.size() == 1 ? L"Edit on intermediate level with Read Only due to folder permissions"
                                    : L"Edit on intermediate level with multiple Read Only children due to folder "
                                      L"permissions");
}

// Picks the row for a warning shown at the first edit. Rows that set nothing but text and details
// rely on the preset title, document name and help page. Whether the document is a drawing matters
// only for the two cross-team reasons, and changes the text but not the analytics details.
void pickForFirstEdit(UnsavableWarning& warning, UnsavableReason reason, const Kr::Document* document,
                      const Kr::Document* top, const Kr::UnsavableDocsMap& reasons)
{
    const bool drawing = isDrawing(document);
    switch (reason) {
    case UnsavableReason::eChildReservedByOthers:
        return pick(warning, Id::DocumentUnsavable, L"eChildReservedByOthers");
    case UnsavableReason::eOlderVersion:
        // This reason is not expected at this point, yet it has a text of its own, so the user
        // still gets a specific warning while the alert is raised.
        return pick(warning, Id::DocumentUnsavableOOD, L"Unexpected case - eOlderVersion", reason, true);
    case UnsavableReason::eReadOnly: return pickReadOnlyForFirstEdit(warning, document, top);
    case UnsavableReason::eChildReadOnly: return pickReadOnlyChildForFirstEdit(warning, document, top, reasons);
    case UnsavableReason::eChildOlderVersion:
        warning.title = CollaborationTexts::lookUp(Id::DocumentUnsavableOODChildTitle);
        return pick(warning, Id::DocumentUnsavableOODChild, L"eChildOlderVersion");
    case UnsavableReason::eCrossTeamDocument:
        return pick(warning, drawing ? Id::DocumentUnsavableCrossTeamDwgDoc : Id::DocumentUnsavableCrossTeamDoc,
                    L"Cross-Team Design");
    case UnsavableReason::eHasCrossTeamReference:
        return pick(warning, drawing ? Id::DocumentUnsavableCrossTeamRefsDwg : Id::DocumentUnsavableCrossTeamRefs,
                    L"Cross-Team Reference");
    default: return pick(warning, Id::DocumentUnsavableUnknown, L"Unexpected case - Unknown", reason, true);
    }
}

std::wstring filledText(const UnsavableWarning& warning, UnsavableReason reason)
{
    const std::wstring text = CollaborationTexts::lookUp(warning.text);
    // The number of values must match the text's highest placeholder. The cross-team texts take
    // only the document's name, although the second value still holds the preset help page;
    // passing it as well would make the formatting throw.
    if (reason == UnsavableReason::eCrossTeamDocument || reason == UnsavableReason::eHasCrossTeamReference)
        return CollaborationTexts::fill(text, {warning.first});
    if (warning.third.empty())
        return CollaborationTexts::fill(text, {warning.first, warning.second});
    return CollaborationTexts::fill(text, {warning.first, warning.second, warning.third});
}

} // namespace

std::unique_ptr<MessagePackage>
buildWarnWhenDirtyDocumentNotSavableInNearFuture(Kr::Document* document,
                                                 std::vector<const Kr::Document*> dirtyDocuments,
                                                 bool beforeGetAllLatest, const Kr::Document* top)
{
    // Asks whether the document could be saved if the given documents had changes; the first-edit
    // check passes just the edited document. If it could, null is returned and no warning appears.
    UnsavableWarning warning;
    UnsavableReason reason = UnsavableReason::eNone;
    {
        auto [savable, why, reasons] =
            Kr::Utility::isAssemblySavableForGivenSimulatedDirtyDocs(document, dirtyDocuments);
        dirtyDocuments.clear();
        if (savable)
            return nullptr;
        reason = why;
        // These presets must come before the tables, which overwrite only what their row needs to
        // differ.
        warning.title = CollaborationTexts::lookUp(Id::ChangesAreUnsavableTitle);
        warning.first = sanitizedName(document);
        warning.second = acLearnMorePage();
        if (beforeGetAllLatest)
            pickBeforeGetAllLatest(warning, reason, document,
                                   readOnlyRelatives(reasons, document, ROType::eReadOnlyForMe));
        else
            pickForFirstEdit(warning, reason, document, top, reasons);
    }

    // Unlike the reservation warning, recording alone does not change the default here: outside
    // testing it is Cancel.
    const MessageSetup setup{
        warning.title,
        filledText(warning, reason),
        Message::Severity::Warning,
        continueOrCancel(),
        Kr::Test::TestMgr::testing() ? continueResponse : cancelResponse,
    };
    // The handler gets its own copy of the details, since the warning is local and is gone by the
    // time the user answers.
    return makePackage(setup, continueOrCancelHandler(warning.details, document));
}

} // namespace Kv::CollaborationMsgUtil
