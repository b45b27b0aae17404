/*
 * Builds the user-facing texts that explain why an edit in place, a save or a cloud rendering is
 * held back. Each function picks a string table entry by the cause, then fills its numbered slots
 * with names of documents, members, teams or places. Where a cause can be told more or less
 * precisely, the precise text is tried first and a general one remains when the details are
 * missing. The functions keep no state between calls, apart from one constant link template.
 */
#include "Collaboration/CollaborationCommon.h"
#include "Collaboration/CollaborationMsgUtil.h"

#include "Foundation/Text/Strings.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Services/CloudBrowser.h"
#include "Services/CollaborationSavability.h"

namespace Kv::CollaborationMsgUtil {

namespace {

using namespace CollaborationDetail;
using CollaborationTexts::atLoad;
using CollaborationTexts::fill;
using CollaborationTexts::lookUp;
using Kr::ROType;
using Kr::UnsavableReason;

// Fills the help address into slot %1% of an opening anchor tag. The result ends inside the open
// link, so the caller has to append the link's words and the closing tag.
std::wstring learnMoreLink(const wchar_t* topic)
{
    static const std::wstring anchor = L"<a href = \"%1%\" style=\"color:#006eaf;text-decoration: none;\"> ";
    return fill(anchor, {Kr::Utility::getLocalizedHelpWebSite(topic, {})});
}

/// The text that names no one when the name is empty, else the text filled with the name.
std::wstring withNameOrDefault(const std::wstring& name, Id named, Id unnamed)
{
    // The unnamed text is a separate entry, used as it stands, so an empty name does not leave a
    // gap in the sentence.
    return name.empty() ? atLoad(unnamed) : fill(atLoad(named), {name});
}

} // namespace

const std::wstring acLearnMorePage()
{
    return learnMoreLink(L"HELP-IMPLICIT-RESERVATION");
}

const std::wstring drsRoLearnMorePage()
{
    return learnMoreLink(L"HELP-READ-ONLY-FOR-ME");
}

const std::wstring resolveCompLearnMorePage()
{
    return Kr::Utility::getLocalizedHelpWebSite(L"HELP-RESOLVE-COMPONENTS", {});
}

// The member's name comes back empty when the holder cannot be known, and the text is then filled
// with that empty value.
const std::wstring beginEIPBlockedByReserve(const Kr::Document* document)
{
    return fill(atLoad(Id::BeginEIPBlockedByReserve), {reservedByUserName(document)});
}

// Uses the detailed text only when both the team and the location are known; if either is empty,
// the short text is returned, which needs no values.
const std::wstring beginEIPBlockedDueToCrossTeamRef(const std::wstring& designReference)
{
    const std::wstring shortText = lookUp(Id::BeginEIPBlockedDueToCTX);
    const std::wstring detailedText = lookUp(Id::BeginEIPBlockedDueToCTXMoreDetails);
    const auto [team, location] = Kr::CloudBrowser::Utilities::get().getTeamNameAndFileLocation(designReference);
    if (team.empty() || location.empty())
        return shortText;
    // Both values are escaped here because they go into a rich text. Their order matters: the team
    // fills the first slot and the location the second.
    return fill(detailedText, {Kr::Strings::sanitizeName(Kr::ToIString(team)), Kr::Strings::sanitizeName(location)});
}

const std::wstring eipCtxActivationDocReservedBySomeoneElse(const Kr::Document* document)
{
    return fill(atLoad(Id::EIPCtxActivationError1), {reservedByUserName(document)});
}

// Chooses the text by cause, with the assembly's escaped name as the first value. Design is the
// document that is checked, while assembly is the one whose contexts cannot be edited.
std::wstring ctxActivationDisabledWarning(const Kr::Document* design, const Kr::Document* assembly,
                                          const UnsavableReason& reason, const Kr::UnsavableDocsMap& reasons)
{
    const std::wstring assemblyName = sanitizedName(assembly);
    // A reservation by another member outranks the given reason. Even with eNone, a reserved
    // design yields this text and not the empty result below.
    if (isReservedByOtherMember(design))
        return fill(atLoad(Id::EIPCtxActivationError2),
                    {assemblyName, reservedByUserName(design), sanitizedName(design)});
    switch (reason) {
    case UnsavableReason::eNone: return {};
    case UnsavableReason::eChildReservedByOthers: return fill(atLoad(Id::EIPCtxActivationError3), {assemblyName});
    case UnsavableReason::eOlderVersion:
    case UnsavableReason::eChildOlderVersion: return fill(atLoad(Id::EIPCtxActivationError4), {assemblyName});
    // The two specific kinds are tested in order, so a design that is read-only in both ways gets
    // the read-only-for-me text. A null design, or one of neither kind, falls through to the
    // general text, which names the assembly alone.
    case UnsavableReason::eReadOnly:
        if (design && design->isReadOnly(ROType::eReadOnlyForMe))
            return fill(atLoad(Id::EIPCtxActivationError6), {assemblyName, sanitizedName(design)});
        if (design && design->isReadOnly(ROType::eFolderPermissions))
            return fill(atLoad(Id::EIPCtxActivationError6FFP), {assemblyName, sanitizedName(design)});
        return fill(atLoad(Id::EIPCtxActivationError9), {assemblyName});
    // Looks for read-only children in the same order of kinds, under the design's entry in the
    // map, but names the assembly in the text. With two read-only-for-me children and one limited
    // by folder permissions, the first call sets count to 2 and its text is returned; the third
    // child goes unmentioned.
    case UnsavableReason::eChildReadOnly: {
        std::size_t count = 0;
        std::wstring text =
            readOnlyChildrenText(reasons, design, ROType::eReadOnlyForMe, assembly, atLoad(Id::EIPCtxActivationError7),
                                 atLoad(Id::EIPCtxActivationError8), count);
        // A count of zero means that no child of this kind was found, so the next kind is tried.
        if (count != 0)
            return text;
        text =
            readOnlyChildrenText(reasons, design, ROType::eFolderPermissions, assembly,
                                 atLoad(Id::EIPCtxActivationError7FFP), atLoad(Id::EIPCtxActivationError8FFP), count);
        if (count != 0)
            return text;
        // The reason says that a child is read-only, yet neither kind matched, so the general
        // read-only text is used.
        return fill(atLoad(Id::EIPCtxActivationError9), {assemblyName});
    }
    case UnsavableReason::eCrossTeamDocument:
    case UnsavableReason::eHasCrossTeamReference: return fill(atLoad(Id::EIPCtxActivationError5), {assemblyName});
    // An unexpected reason is reported, and the user still gets an explanation: the text for a
    // child reserved by others.
    default: raiseUnexpectedReasonBugAlert(reason); return fill(atLoad(Id::EIPCtxActivationError3), {assemblyName});
    }
}

const std::wstring childReservedByOthers()
{
    return atLoad(Id::ChildReservedByOthers);
}

const std::wstring childrensAreOutOfDate()
{
    return atLoad(Id::OlderVersionChildren);
}

const std::wstring saveOnCloseUnsavedEditsWarning()
{
    return atLoad(Id::ClosingDirtyDocuments);
}

const std::wstring cipParentNotSavable(const std::wstring& parentName)
{
    return withNameOrDefault(parentName, Id::CIPParentNotSavable, Id::CIPParentNotSavableDefault);
}

const std::wstring cipParentOlderVersion(const std::wstring& parentName)
{
    return withNameOrDefault(parentName, Id::CIPParentOlderVersion, Id::CIPParentOldVersionDefault);
}

const std::wstring cipParentReserved(const std::wstring& parentName)
{
    return withNameOrDefault(parentName, Id::CIPParentReserved, Id::CIPParentReservedDefault);
}

// The feature switch is read at each call and selects the wording, "change" or "version"; both
// entries take the design's name as their single value.
const std::wstring newerVersionIsAvailable(const std::wstring& designName)
{
    const Id text = Kr::Utility::isVersionRebrandingEnabled() ? Id::NewerChangeAvailable : Id::NewerVersionAvailable;
    return fill(atLoad(text), {designName});
}

const std::wstring unsavableDueToPermission(const std::wstring& contact)
{
    return fill(atLoad(Id::NotHavingPermission), {contact});
}

const std::wstring unsavableDueToPermission2(const std::wstring& contact)
{
    return fill(atLoad(Id::NotHavingPermission2), {contact});
}

// Returning a reference is sound because atLoad hands out a stored string, not a temporary. The
// text has no values to fill, so no new string is built.
const std::wstring& unsavableDueToControlledProjectPermission()
{
    return atLoad(Id::NotHavingControlledProjectPermission);
}

const std::wstring& unsavableDueToChildPermission()
{
    return atLoad(Id::ChildNotHavingPermission);
}

const std::wstring& unsavableDueToChildControlledProjectPermission()
{
    return atLoad(Id::ChildNotHavingControlledProjectPermission);
}

// Explains a rendering that is already known to be unavailable. It should not be used to ask
// whether one is, because even eNone gets a message. A null document leaves its name empty in the
// text.
std::wstring getCloudRenderingUnavailableReason(const Kr::Document* document, const UnsavableReason& reason,
                                                const Kr::UnsavableDocs& reasons)
{
    const std::wstring documentName = document ? document->documentName() : std::wstring();
    switch (reason) {
    case UnsavableReason::eReadOnly:
        if (document && document->isReadOnly(ROType::eReadOnlyForMe))
            return fill(lookUp(Id::lclzCloudRenderingDRSMessage), {documentName});
        return fill(lookUp(Id::lclzCloudRenderingReadOnlyMessage), {displayName(document)});
    case UnsavableReason::eChildReadOnly: {
        // Only read-only-for-me children are counted. None gives the general child text, exactly
        // one is named beside the document, and two or more give a text that names the document
        // alone.
        const std::vector<const Kr::Document*> children =
            getFilteredUnSavableROChildDocs(reasons, ROType::eReadOnlyForMe);
        if (children.empty())
            return fill(lookUp(Id::lclzCloudRenderingOtherChildROMessage), {documentName});
        if (children.size() == 1)
            return fill(lookUp(Id::lclzCloudRenderingDRSSingleChildROMessage),
                        {documentName, children.front()->documentName()});
        return fill(lookUp(Id::lclzCloudRenderingDRSMultiChildROMessage), {documentName});
    }
    // Every other reason shares the reservation message, and no bug alert is raised here, unlike
    // in ctxActivationDisabledWarning. A new reason that needs its own wording must get its own
    // case.
    default: return lookUp(Id::lclzCloudRenderingReservationMessage);
    }
}

} // namespace Kv::CollaborationMsgUtil
