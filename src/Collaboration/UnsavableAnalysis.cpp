/*
 * Works out which documents cannot be saved and why, who has reserved one, and whether a save must
 * come before Get All Latest. The CollaborationDetail helpers serve the prompt builders and turn a
 * null document, an absent data store or a missing map entry into an empty or false result. The
 * CollaborationMsgUtil functions sort and filter what the savability services report. The two
 * groups use each other: the relatives lookup filters through getFilteredUnSavableROChildDocs(),
 * and the sorting asks isReservedByOtherMember().
 */
#include "Collaboration/CollaborationCommon.h"
#include "Collaboration/CollaborationMsgUtil.h"
#include "Collaboration/IRHelper.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/AppLog.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Services/CollaborationDataStore.h"
#include "Services/CollaborationSavability.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace Kv {

namespace CollaborationDetail {

std::wstring displayName(const Kr::Document* document)
{
    return document ? document->displayName() : std::wstring();
}

std::wstring sanitizedName(const Kr::Document* document)
{
    return Kr::Strings::sanitizeName(displayName(document));
}

// Without a data store no reservation can be known, and the answer is false.
bool isReservedByOtherMember(const Kr::Document* document)
{
    const Kr::ICollaborationDataStore* store = Kr::ICollaborationDataStore::get();
    return store && store->isReservedByOtherMember(document);
}

void raiseUnexpectedReasonBugAlert(Kr::UnsavableReason reason)
{
    static const std::wstring prefix = L"Not expecting this. Please report the steps of this workflow and the "
                                       L"designs involved to the collaboration team. Unsavable Reason: ";
    const std::string text = Kr::toUtf8(prefix + Kr::Utility::toStringUnsavableReason(reason));
    // The function, file and line name this helper and not its caller, so the reason in the text
    // is what tells the cases apart.
    Kr::bugAlertInternal(text.c_str(), __func__, __FILE__, __LINE__);
}

std::vector<const Kr::Document*> readOnlyRelatives(const Kr::UnsavableDocsMap& reasons, const Kr::Document* key,
                                                   Kr::ROType kind)
{
    const auto found = reasons.find(key);
    if (found == reasons.end())
        return {};
    return CollaborationMsgUtil::getFilteredUnSavableROChildDocs(found->second, kind);
}

// Sets count on each path, zero included, so a caller can reuse one variable for several lookups.
// Only the text for one child receives the child's name; the text for several gets just the name
// of the naming document.
std::wstring readOnlyChildrenText(const Kr::UnsavableDocsMap& reasons, const Kr::Document* key, Kr::ROType kind,
                                  const Kr::Document* naming, const std::wstring& oneChild,
                                  const std::wstring& severalChildren, std::size_t& count)
{
    const std::vector<const Kr::Document*> children = readOnlyRelatives(reasons, key, kind);
    count = children.size();
    if (children.empty())
        return {};
    if (children.size() == 1)
        return CollaborationTexts::fill(oneChild, {sanitizedName(naming), sanitizedName(children.front())});
    return CollaborationTexts::fill(severalChildren, {sanitizedName(naming)});
}

void rememberDocumentSession(const Kr::Document* document)
{
    SessionMgr::get(-1, true);
    // Each call adds another entry for the same session, as the helper does not look for
    // duplicates; a null session is ignored there.
    IRHelper::get().trackDocumentSession(SessionMgr::documentSession(document));
}

} // namespace CollaborationDetail

namespace CollaborationMsgUtil {

using Kr::UnsavableReason;

// Puts each document into at most one list, and the order of the tests decides which. A
// reservation by another member wins over the recorded reason: a document listed as eReadOnly but
// reserved by someone else lands in reserved. Documents with a reason that has no branch, such as
// eChildOlderVersion, are left out unless they are reserved.
std::tuple<std::vector<const Kr::Document*>, std::vector<const Kr::Document*>, std::vector<const Kr::Document*>,
           std::vector<const Kr::Document*>>
gatherUnsavableDocsInfo(const Kr::UnsavableDocs& documents)
{
    std::vector<const Kr::Document*> reserved, olderVersion, crossTeamReference, readOnly;
    for (const auto& [document, reason] : documents) {
        if (reason == UnsavableReason::eReservedByOthers || CollaborationDetail::isReservedByOtherMember(document))
            reserved.push_back(document);
        else if (reason == UnsavableReason::eOlderVersion)
            olderVersion.push_back(document);
        else if (reason == UnsavableReason::eHasCrossTeamReference)
            crossTeamReference.push_back(document);
        else if (reason == UnsavableReason::eReadOnly || reason == UnsavableReason::eChildReadOnly)
            readOnly.push_back(document);
    }
    return {std::move(reserved), std::move(olderVersion), std::move(crossTeamReference), std::move(readOnly)};
}

bool checkIfDocumentCouldBeUnsavableDueToCTX(const Kr::Document* document)
{
    const Kr::UnsavableDocs unsavable = Kr::DocumentSaveVisitor(document, {document}, false).unsavableDocsWithReason();
    if (unsavable.empty())
        return false;
    const auto [reserved, olderVersion, crossTeamReference, readOnly] = gatherUnsavableDocsInfo(unsavable);
    if (!Kr::Utility::isDesignCopyFromSampleProjectEnabled() || !document->isReadOnly(Kr::ROType::eCrossTeam))
        return false;
    // A cross-team reference is enough by itself. Without one, both hasXRefs() and at least one
    // read-only document are needed.
    return !crossTeamReference.empty() || (Kr::Utility::hasXRefs(document, false) && !readOnly.empty());
}

std::vector<const Kr::Document*> getFilteredUnSavableROChildDocs(const Kr::UnsavableDocs& documents, Kr::ROType kind)
{
    // Keeps the order of the input and any duplicates, and skips null documents.
    std::vector<const Kr::Document*> filtered;
    for (const auto& pair : documents)
        if (pair.first && pair.first->isReadOnly(kind))
            filtered.push_back(pair.first);
    return filtered;
}

// True when at least one dirty document is in both lists. toSave then gains the whole first list,
// clean documents included, after whatever it already holds; on false it is untouched. With first
// {A, B}, second {B, C} and only B dirty, the result is true and A and B are appended. With only A
// dirty it is false.
bool isForceSaveRequiredForGAL(std::vector<const Kr::Document*>& first, std::vector<const Kr::Document*>& second,
                               std::vector<Kr::Document*>& toSave)
{
    const auto dirtyOnes = [](const std::vector<const Kr::Document*>& documents) {
        // std::set_intersection needs both ranges sorted by the same order, which the sets
        // provide; they also drop duplicates.
        std::set<const Kr::Document*> dirty;
        for (const Kr::Document* document : documents)
            if (document && document->isDirty(false))
                dirty.insert(document);
        return dirty;
    };
    const std::set<const Kr::Document*> firstDirty = dirtyOnes(first);
    const std::set<const Kr::Document*> secondDirty = dirtyOnes(second);
    std::vector<const Kr::Document*> common;
    std::set_intersection(firstDirty.begin(), firstDirty.end(), secondDirty.begin(), secondDirty.end(),
                          std::back_inserter(common));
    if (common.empty())
        return false;
    // The callers save through mutable documents; the lists only name documents they own.
    for (const Kr::Document* document : first)
        toSave.push_back(const_cast<Kr::Document*>(document));
    return true;
}

std::wstring reservedByUserName(const Kr::Document* document)
{
    if (!document)
        return {};
    const Kr::ICollaborationDataStore* store = Kr::ICollaborationDataStore::get();
    const std::wstring lineage = document->lineageUrl();
    // The lineage is the key of the reservation lookup, so an empty one ends the search with an
    // empty name.
    if (!store || lineage.empty())
        return {};
    Kr::ReservingMemberRecord member;
    if (store->reservingMember(Kr::ToHString(lineage), member))
        return member.displayName;
    return {};
}

} // namespace CollaborationMsgUtil

} // namespace Kv
