/*
 * Builds the title and text of the prompts that ask for documents to be saved first, and the text
 * that explains why an edit in place will not be associative. Both force-save entry points pick a
 * Variant, a table of text ids, and share forceSavePrompt(), which branches on one document or
 * several and then on read-only children. nonAssociativeEIPWarning() takes another path: it turns
 * the reason given by the savability check into a text, and explain() sends an analytics report
 * along with it.
 */
#include "Collaboration/CollaborationCommon.h"
#include "Collaboration/CollaborationMsgUtil.h"

#include "Foundation/Text/Strings.h"
#include "Model/Documents/Document.h"
#include "Services/CollaborationSavability.h"

namespace Kv::CollaborationMsgUtil {

namespace {

using namespace CollaborationDetail;
using CollaborationTexts::atLoad;
using CollaborationTexts::fill;
using Kr::ROType;
using Kr::UnsavableReason;
using Prompt = std::pair<std::wstring, std::wstring>;

/// The two prompts differ only in their texts and in whether a design is edited in place.
struct Variant {
    const Kr::Document* design; // null before Get All Latest
    // Both variants fill these by position, and the numbers in the ids do not follow that order:
    // list is the fourth id and takes the one ending in 2. The list cases also put several
    // children before one child, the reverse of the single-document pair.
    Id singleDocument, oneReadOnlyChild, severalReadOnlyChildren, list, listSeveralChildren, listOneChild;
};

Variant editInPlace(const Kr::Document* design)
{
    return {design,
            Id::EIPForceSaveWarning1,
            Id::EIPForceSaveWarning3,
            Id::EIPForceSaveWarning4,
            Id::EIPForceSaveWarning2,
            Id::EIPForceSaveWarning5,
            Id::EIPForceSaveWarning6};
}

constexpr Variant getAllLatest{nullptr,
                               Id::GALForceSaveWarning1,
                               Id::GALForceSaveWarning3,
                               Id::GALForceSaveWarning4,
                               Id::GALForceSaveWarning2,
                               Id::GALForceSaveWarning5,
                               Id::GALForceSaveWarning6};

// Compares a text id rather than testing design, because a null design passed to
// eipForceSaveWarning() would otherwise look like Get All Latest.
bool isEditInPlace(const Variant& variant)
{
    return variant.singleDocument == Id::EIPForceSaveWarning1;
}

Prompt singleDocumentPrompt(const Kr::Document* unsaved, const Kr::UnsavableDocsMap& reasons, const Variant& variant)
{
    // A document without an entry in the map gives an empty list here, just like one whose
    // children are all writable.
    const std::vector<const Kr::Document*> readOnly = readOnlyRelatives(reasons, unsaved, ROType::eReadOnlyForMe);
    if (readOnly.empty()) {
        // The two texts take different argument lists: edit in place has the design's name between
        // the document and the learn-more page.
        if (isEditInPlace(variant))
            return {{},
                    fill(atLoad(variant.singleDocument),
                         {sanitizedName(unsaved), sanitizedName(variant.design), acLearnMorePage()})};
        return {{}, fill(atLoad(variant.singleDocument), {sanitizedName(unsaved), acLearnMorePage()})};
    }
    const std::wstring& title = atLoad(Id::SaveRequiredLabel);
    if (readOnly.size() == 1)
        return {title, fill(atLoad(variant.oneReadOnlyChild),
                            {sanitizedName(readOnly.front()), sanitizedName(unsaved), drsRoLearnMorePage()})};
    // With several children none of them is named, only the document that refers to them.
    return {title, fill(atLoad(variant.severalReadOnlyChildren), {sanitizedName(unsaved), drsRoLearnMorePage()})};
}

/// The names of the documents to save, last first, and what their read-only children tell.
struct DocumentList {
    std::wstring text;
    bool severalReadOnlyChildren = false;
    const Kr::Document* readOnlyChild = nullptr;

    // Adds one name and folds the document's read-only children into the summary. Documents that
    // share the same single child still count as one child. For example, A with {X} and B with {X}
    // leave readOnlyChild at X; adding C with {Y} sets severalReadOnlyChildren, and so would one
    // document with two children.
    void add(const Kr::Document* document, const Kr::UnsavableDocsMap& reasons)
    {
        text += sanitizedName(document) + L"<br>";
        // The name is already added at this point, so each document is listed even when its
        // children can no longer change the outcome.
        if (severalReadOnlyChildren || reasons.find(document) == reasons.end())
            return;
        const std::vector<const Kr::Document*> children = readOnlyRelatives(reasons, document, ROType::eReadOnlyForMe);
        if (children.empty())
            return;
        if (children.size() == 1 && (!readOnlyChild || readOnlyChild == children.front()))
            readOnlyChild = children.front();
        else
            severalReadOnlyChildren = true;
    }
};

Prompt listPrompt(const std::vector<Kr::Document*>& documents, const Kr::UnsavableDocsMap& reasons,
                  const Variant& variant)
{
    DocumentList list;
    // Walks from the back: {A, B, C} gives C, B, A, each followed by a line break.
    for (auto document = documents.rbegin(); document != documents.rend(); ++document)
        list.add(*document, reasons);
    // This flag must be tested before readOnlyChild, which may still hold the first child found
    // when a second one set the flag.
    if (list.severalReadOnlyChildren)
        return {atLoad(Id::SaveRequiredLabel),
                fill(atLoad(variant.listSeveralChildren), {list.text, drsRoLearnMorePage()})};
    if (list.readOnlyChild)
        return {atLoad(Id::SaveRequiredLabel), fill(atLoad(variant.listOneChild), {sanitizedName(list.readOnlyChild),
                                                                                   list.text, drsRoLearnMorePage()})};
    // Here the design's name comes before the documents, while the single-document text takes it
    // after.
    if (isEditInPlace(variant))
        return {{}, fill(atLoad(variant.list), {sanitizedName(variant.design), list.text, acLearnMorePage()})};
    return {{}, fill(atLoad(variant.list), {list.text, acLearnMorePage()})};
}

Prompt forceSavePrompt(const std::vector<Kr::Document*>& documents, const Kr::UnsavableDocsMap& reasons,
                       const Variant& variant)
{
    // An empty vector also goes on to listPrompt() and gives a prompt with an empty list.
    if (documents.size() == 1)
        return singleDocumentPrompt(documents.front(), reasons, variant);
    return listPrompt(documents, reasons, variant);
}

constexpr auto nonAssociativeWorkflow = L"NonAssociativeDueToReservation";

/// The report and the text of one associativity case.
std::wstring explain(const wchar_t* workflow, const wchar_t* details, std::wstring text)
{
    // The report goes out while the text is being built, so each call that ends in a text also
    // sends one, whether or not the text is shown later.
    sendAnalyticsReportForAC(workflow, {}, details, 0);
    return text;
}

// Tries the causes in a fixed order: children read-only for this user, then children read-only
// through folder permissions. A root with children of both kinds gets the first text only. When
// neither lookup finds a child, the general read-only text is used.
std::wstring explainReadOnlyChildren(const Kr::Document* root, const Kr::Document* assembly,
                                     const Kr::UnsavableDocsMap& reasons)
{
    std::size_t count = 0;
    // Children are looked up under the root, but the text names the assembly.
    std::wstring text = readOnlyChildrenText(reasons, root, ROType::eReadOnlyForMe, assembly,
                                             atLoad(Id::NonAssociativeEIPDueToChildDRSReadOnlyOwnTab),
                                             atLoad(Id::NonAssociativeEIPDueToMultiChildsDRSReadOnlyOwnTab), count);
    const wchar_t* workflow = L"NonAssociativeDueToReservationDisabled";
    const wchar_t* details = L"eChildReadOnly - Due to Reservation Disabled";
    if (count == 0) {
        text = readOnlyChildrenText(reasons, root, ROType::eFolderPermissions, assembly,
                                    atLoad(Id::NonAssociativeEIPDueToChildFFPReadOnlyOwnTab),
                                    atLoad(Id::NonAssociativeEIPDueToMultiChildsFFPReadOnlyOwnTab), count);
        workflow = L"NonAssociativeDueToFolderPermissions";
        details = L"eChildReadOnly - Due to Folder Permissions";
    }
    // Still zero only when both lookups came back empty, so the folder-permission labels set just
    // above must be replaced by the general ones.
    if (count == 0) {
        workflow = nonAssociativeWorkflow;
        details = L"eChildReadOnly";
    }
    if (text.empty())
        text = fill(atLoad(Id::NonAssociativeEIPDueToReadOnly), {sanitizedName(assembly)});
    return explain(workflow, details, std::move(text));
}

} // namespace

std::pair<std::wstring, std::wstring> eipForceSaveWarning(const Kr::Document* design,
                                                          const std::vector<Kr::Document*>& unsavedDocuments,
                                                          const Kr::UnsavableDocsMap& reasons)
{
    return forceSavePrompt(unsavedDocuments, reasons, editInPlace(design));
}

std::pair<std::wstring, std::wstring> galForceSaveWarning(const std::vector<Kr::Document*>& unsavedDocuments,
                                                          const Kr::UnsavableDocsMap& reasons)
{
    return forceSavePrompt(unsavedDocuments, reasons, getAllLatest);
}

// An empty result means that there is nothing to warn about, and then no analytics report is sent
// either.
const std::wstring nonAssociativeEIPWarning(const Kr::Document* root, const Kr::Document* assembly)
{
    const std::wstring assemblyName = sanitizedName(assembly);
    // Comes before the savability check so that the text can name the member who holds the
    // reservation. That name is empty when no record of the member is found.
    if (isReservedByOtherMember(root))
        return explain(nonAssociativeWorkflow, L"eReservedByOthers",
                       fill(atLoad(Id::NonAssociativeDueToRootDocReservation),
                            {assemblyName, Kr::Strings::sanitizeName(reservedByUserName(root)), sanitizedName(root)}));

    // The root is checked with the assembly as the one simulated dirty document. The reasons map
    // matters only for eChildReadOnly, where the children must be found.
    const auto [savable, reason, reasons] = Kr::Utility::isAssemblySavableForGivenSimulatedDirtyDocs(root, {assembly});
    if (savable)
        return {};
    switch (reason) {
    case UnsavableReason::eChildReservedByOthers:
        return explain(nonAssociativeWorkflow, L"eChildReservedByOthers",
                       fill(atLoad(Id::NonAssociativeEIPDueToReservedUnsavableAssembly), {assemblyName}));
    case UnsavableReason::eOlderVersion:
        return explain(nonAssociativeWorkflow, L"eOlderVersion",
                       fill(atLoad(Id::NonAssociativeEIPDueToOlderVersionUnsavableAssembly), {assemblyName}));
    // Shows the same text as eOlderVersion, but the different details keep the two cases apart in
    // the reports.
    case UnsavableReason::eChildOlderVersion:
        return explain(nonAssociativeWorkflow, L"eChildOlderVersion",
                       fill(atLoad(Id::NonAssociativeEIPDueToOlderVersionUnsavableAssembly), {assemblyName}));
    case UnsavableReason::eReadOnly:
        // A root that is read-only in both ways gets this text, not the folder-permission one. A
        // null root, or one read-only in neither way, falls through to the general text.
        if (root && root->isReadOnly(ROType::eReadOnlyForMe))
            return explain(
                L"NonAssociativeDueToReservationDisabledAtRoot", L"eReadOnly - Due to Reservation Disabled at root.",
                fill(atLoad(Id::NonAssociativeEIPDueToParentDRSReadOnly), {assemblyName, sanitizedName(root)}));
        if (root && root->isReadOnly(ROType::eFolderPermissions))
            return explain(
                L"NonAssociativeDueToFolderPermissionsAtRoot", L"eReadOnly - Due to Folder Permissions.",
                fill(atLoad(Id::NonAssociativeEIPDueToParentFFPReadOnly), {assemblyName, sanitizedName(root)}));
        return explain(nonAssociativeWorkflow, L"eReadOnly",
                       fill(atLoad(Id::NonAssociativeEIPDueToReadOnly), {assemblyName}));
    case UnsavableReason::eChildReadOnly: return explainReadOnlyChildren(root, assembly, reasons);
    case UnsavableReason::eCrossTeamDocument:
    case UnsavableReason::eHasCrossTeamReference:
        return explain(L"NonAssociativeDueToCrossTeam", L"eCrossTeamDesign",
                       fill(atLoad(Id::NonAssociativeEIPDueToCrossTeamDesign), {assemblyName}));
    // Takes each reason without a case above, such as eReservedByOthers when the reservation test
    // at the top did not catch it. The user still gets a text, and the alert records which reason
    // it was.
    default: {
        std::wstring text =
            explain(nonAssociativeWorkflow, L"Unexpected case - Unknown",
                    fill(atLoad(Id::NonAssociativeEIPDueToUnsavableAssemblyUnknownReason), {assemblyName}));
        raiseUnexpectedReasonBugAlert(reason);
        return text;
    }
    }
}

} // namespace Kv::CollaborationMsgUtil
