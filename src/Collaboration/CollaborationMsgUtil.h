#pragma once

// The collaboration notices: whether a first edit or a save is held back by another member's
// reservation, an out-of-date version, another team or missing permissions, and the words that
// tell the user so.
//
// Every text comes from the library's string table with its English default. Names of documents
// and members that go into a rich-text (HTML) text are escaped there once, so a name can never add
// markup or links of its own. Nothing here throws or fails its caller: an unmet condition means
// not blocked, a missing name leaves an empty value, and an unexpected reason raises a bug alert
// and falls back to a general text.

#include "Common/Export.h"
#include "Common/FirstEditCheck.h"

#include "Services/CollaborationTypes.h"

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Kr {
class Document;
}

namespace Kv {

class MessagePackage;

namespace CollaborationMsgUtil {

// Blocking a first edit: `isBlockedDueToImplicitReservation`, with the hook through which the
// command framework reaches it, is declared in "Common/FirstEditCheck.h".

// First-edit warnings. The packages are owned by the caller and hold the document without owning
// it; their handlers answer true when the command must stay blocked. Going on remembers the
// document's session, so that later first edits in it are not warned again.

/// Continue or Cancel; the default is Cancel unless a test runs or a transcript records. Each
/// warning below is null when a companion destroyed its message as it was made: nobody is asked.
KV_API std::unique_ptr<MessagePackage> buildWarnUserWhileFirstEditIfReservedBySomeoneElse(Kr::Document* document);
/// The same warning for the web-view message host: Close only, which goes on.
KV_API std::unique_ptr<MessagePackage>
buildWarnUserWhileFirstEditIfReservedBySomeoneElseForElectron(Kr::Document* document);
/// The out-of-date warning for the web-view message host: Close only, which goes on.
KV_API std::unique_ptr<MessagePackage> buildWarnUserWhileFirstEditIfOoDForElectron(Kr::Document* document);
/// Null when the assembly would stay savable with DIRTYDOCUMENTS changed; else a Continue or Cancel
/// warning naming the cause. BEFOREGETALLLATEST picks the wording for Get All Latest; TOP is the
/// assembly's top document, possibly null.
KV_API std::unique_ptr<MessagePackage>
buildWarnWhenDirtyDocumentNotSavableInNearFuture(Kr::Document* document,
                                                 std::vector<const Kr::Document*> dirtyDocuments,
                                                 bool beforeGetAllLatest, const Kr::Document* top);
/// Hands the usage report "AssemblyConcurrency" to the analytics manager. Empty texts and a zero
/// count are left out of the report.
KV_API void sendAnalyticsReportForAC(const std::wstring& workflow, const std::wstring& userAction,
                                     const std::wstring& details, unsigned long count);

// Analyses of unsavable documents.

/// The documents of the list sorted by cause: reserved by another member, older version,
/// cross-team reference, read-only. Each document lands in at most one list.
KV_API std::tuple<std::vector<const Kr::Document*>, std::vector<const Kr::Document*>, std::vector<const Kr::Document*>,
                  std::vector<const Kr::Document*>>
gatherUnsavableDocsInfo(const Kr::UnsavableDocs& documents);
/// Whether the design could become unsavable because of another team.
KV_API bool checkIfDocumentCouldBeUnsavableDueToCTX(const Kr::Document* document);
/// The documents of the list that are read-only of that kind, in list order.
KV_API std::vector<const Kr::Document*> getFilteredUnSavableROChildDocs(const Kr::UnsavableDocs& documents,
                                                                        Kr::ROType kind);
/// Whether Get All Latest must first save: true when a document is dirty in both lists, and then
/// the whole first list is appended to TOSAVE; otherwise TOSAVE is left alone.
KV_API bool isForceSaveRequiredForGAL(std::vector<const Kr::Document*>& first, std::vector<const Kr::Document*>& second,
                                      std::vector<Kr::Document*>& toSave);
/// The name of the member who holds the design; empty when nobody does or it cannot be known.
KV_API std::wstring reservedByUserName(const Kr::Document* document);

// Texts for the application's own dialogs, tool tips and prompts.

/// Learn More links: an opening anchor to the help topic, which the text around it closes.
KV_API const std::wstring acLearnMorePage();
KV_API const std::wstring drsRoLearnMorePage();
/// The bare address of the help topic on resolving components.
KV_API const std::wstring resolveCompLearnMorePage();

KV_API const std::wstring beginEIPBlockedByReserve(const Kr::Document* document);
KV_API const std::wstring beginEIPBlockedDueToCrossTeamRef(const std::wstring& designReference);
KV_API const std::wstring eipCtxActivationDocReservedBySomeoneElse(const Kr::Document* document);
/// Why the contexts of ASSEMBLY cannot be edited because of DESIGN; empty for no reason.
KV_API std::wstring ctxActivationDisabledWarning(const Kr::Document* design, const Kr::Document* assembly,
                                                 const Kr::UnsavableReason& reason,
                                                 const Kr::UnsavableDocsMap& reasons);
KV_API const std::wstring childReservedByOthers();
KV_API const std::wstring childrensAreOutOfDate();
KV_API const std::wstring saveOnCloseUnsavedEditsWarning();
/// An empty parent name gives the text that names no parent.
KV_API const std::wstring cipParentNotSavable(const std::wstring& parentName);
KV_API const std::wstring cipParentOlderVersion(const std::wstring& parentName);
KV_API const std::wstring cipParentReserved(const std::wstring& parentName);
KV_API const std::wstring newerVersionIsAvailable(const std::wstring& designName);
KV_API const std::wstring unsavableDueToPermission(const std::wstring& contact);
KV_API const std::wstring unsavableDueToPermission2(const std::wstring& contact);
/// The texts themselves, resolved when the library loaded: every call answers the same object.
KV_API const std::wstring& unsavableDueToControlledProjectPermission();
KV_API const std::wstring& unsavableDueToChildPermission();
KV_API const std::wstring& unsavableDueToChildControlledProjectPermission();
KV_API std::wstring getCloudRenderingUnavailableReason(const Kr::Document* document, const Kr::UnsavableReason& reason,
                                                       const Kr::UnsavableDocs& reasons);

// Save-required prompts and the associativity warning. A prompt is a title, empty or "Save
// required", and a rich text.

KV_API std::pair<std::wstring, std::wstring> eipForceSaveWarning(const Kr::Document* design,
                                                                 const std::vector<Kr::Document*>& unsavedDocuments,
                                                                 const Kr::UnsavableDocsMap& reasons);
KV_API std::pair<std::wstring, std::wstring> galForceSaveWarning(const std::vector<Kr::Document*>& unsavedDocuments,
                                                                 const Kr::UnsavableDocsMap& reasons);
/// Why an edit in place cannot create assembly contexts in ASSEMBLY; empty when it can. Sends one
/// usage report whenever it explains.
KV_API const std::wstring nonAssociativeEIPWarning(const Kr::Document* root, const Kr::Document* assembly);

} // namespace CollaborationMsgUtil

} // namespace Kv
