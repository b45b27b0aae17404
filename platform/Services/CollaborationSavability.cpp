#include "Services/CollaborationSavability.h"

#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentServices.h"
#include "Services/CollaborationDataStore.h"
#include "Services/FeatureFlags.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace Kr {

namespace {

/// The relatives of DOCUMENT in the order they were opened, so that answers do not depend on
/// addresses.
std::vector<const Document*> relatives(const Document* document)
{
    std::vector<const Document*> ordered;
    if (!document)
        return ordered;
    const std::set<Document*> referenced = AssetDependencyMgr::get().refdDocumentsAll(document);
    const DocumentMgr& documents = DocumentMgr::get();
    for (std::size_t index = 0; index < documents.documents(); ++index) {
        Document* open = documents.document(index);
        if (open != document && referenced.count(open))
            ordered.push_back(open);
    }
    return ordered;
}

/// How a relative's reason reads from the design that holds it.
UnsavableReason asChildReason(UnsavableReason reason)
{
    switch (reason) {
    case UnsavableReason::eReservedByOthers: return UnsavableReason::eChildReservedByOthers;
    case UnsavableReason::eOlderVersion: return UnsavableReason::eChildOlderVersion;
    case UnsavableReason::eReadOnly: return UnsavableReason::eChildReadOnly;
    case UnsavableReason::eCrossTeamDocument: return UnsavableReason::eHasCrossTeamReference;
    default: return reason;
    }
}

UnsavableDocs unsavableRelatives(const Document* document)
{
    UnsavableDocs unsavable;
    for (const Document* relative : relatives(document))
        if (const UnsavableReason reason = Utility::ownUnsavableReason(relative); reason != UnsavableReason::eNone)
            unsavable.emplace_back(relative, reason);
    return unsavable;
}

struct HelpSite {
    std::mutex mutex;
    std::wstring address;
};

HelpSite& helpSite()
{
    static HelpSite site;
    return site;
}

constexpr const wchar_t* defaultHelpWebSite = L"https://help.example.invalid";

} // namespace

DocumentSaveVisitor::DocumentSaveVisitor(const Document* document, std::vector<const Document*> dirtyDocuments, bool)
    : m_document(document)
    , m_dirtyDocuments(std::move(dirtyDocuments))
{
}

UnsavableDocs DocumentSaveVisitor::unsavableDocsWithReason() const
{
    UnsavableDocs unsavable;
    if (const UnsavableReason reason = Utility::ownUnsavableReason(m_document); reason != UnsavableReason::eNone)
        unsavable.emplace_back(m_document, reason);
    const UnsavableDocs others = unsavableRelatives(m_document);
    unsavable.insert(unsavable.end(), others.begin(), others.end());
    return unsavable;
}

namespace Utility {

UnsavableReason ownUnsavableReason(const Document* document)
{
    if (!document)
        return UnsavableReason::eNone;
    if (document->unsavableReason() != UnsavableReason::eNone)
        return document->unsavableReason();
    if (const ICollaborationDataStore* store = ICollaborationDataStore::get();
        store && store->isReservedByOtherMember(document))
        return UnsavableReason::eReservedByOthers;
    if (document->hasNewerVersion())
        return UnsavableReason::eOlderVersion;
    if (document->isReadOnly(ROType::eReadOnlyForMe) || document->isReadOnly(ROType::eFolderPermissions))
        return UnsavableReason::eReadOnly;
    return UnsavableReason::eNone;
}

std::tuple<bool, UnsavableReason, UnsavableDocsMap>
isAssemblySavableForGivenSimulatedDirtyDocs(const Document* root, const std::vector<const Document*>& dirtyDocuments)
{
    UnsavableDocsMap reasons;
    if (root)
        reasons[root] = unsavableRelatives(root);
    for (const Document* dirty : dirtyDocuments)
        if (dirty && !reasons.count(dirty))
            reasons[dirty] = unsavableRelatives(dirty);

    UnsavableReason reason = ownUnsavableReason(root);
    if (reason == UnsavableReason::eNone && root && !reasons[root].empty())
        reason = asChildReason(reasons[root].front().second);
    for (auto dirty = dirtyDocuments.begin(); reason == UnsavableReason::eNone && dirty != dirtyDocuments.end();
         ++dirty)
        if (*dirty != root)
            reason = asChildReason(ownUnsavableReason(*dirty));
    std::erase_if(reasons, [](const auto& entry) { return entry.second.empty(); });
    return {reason == UnsavableReason::eNone, reason, std::move(reasons)};
}

bool hasXRefs(const Document* document, bool)
{
    return document && !AssetDependencyMgr::get().refdDocuments(document).empty();
}

bool hasNewerVersion(const Document* document)
{
    return document && document->hasNewerVersion();
}

std::wstring toStringUnsavableReason(UnsavableReason reason)
{
    static constexpr std::array<std::pair<UnsavableReason, const wchar_t*>, 9> names{{
        {UnsavableReason::eNone, L"eNone"},
        {UnsavableReason::eReservedByOthers, L"eReservedByOthers"},
        {UnsavableReason::eChildReservedByOthers, L"eChildReservedByOthers"},
        {UnsavableReason::eOlderVersion, L"eOlderVersion"},
        {UnsavableReason::eReadOnly, L"eReadOnly"},
        {UnsavableReason::eChildReadOnly, L"eChildReadOnly"},
        {UnsavableReason::eChildOlderVersion, L"eChildOlderVersion"},
        {UnsavableReason::eCrossTeamDocument, L"eCrossTeamDocument"},
        {UnsavableReason::eHasCrossTeamReference, L"eHasCrossTeamReference"},
    }};
    const auto found =
        std::find_if(names.begin(), names.end(), [reason](const auto& entry) { return entry.first == reason; });
    return found != names.end() ? found->second : std::to_wstring(static_cast<int>(reason));
}

bool isImplicitReservationEnabled()
{
    // Asked before every command: the flag's name is built once, not at each call.
    static const std::string flag = "ImplicitReservation";
    return FlagsManager::get().isOn(flag, false);
}

bool isDesignCopyFromSampleProjectEnabled()
{
    return FlagsManager::get().isOn("DesignCopyFromSampleProject", false);
}

bool isVersionRebrandingEnabled()
{
    return FlagsManager::get().isOn("VersionRebranding", false);
}

std::wstring getLocalizedHelpWebSite(const std::wstring& topic, const std::wstring& page)
{
    std::wstring address = helpWebSite() + L"/?guid=" + topic;
    if (!page.empty())
        address += L"&page=" + page;
    return address;
}

std::wstring helpWebSite()
{
    HelpSite& site = helpSite();
    std::lock_guard lock(site.mutex);
    return site.address.empty() ? std::wstring(defaultHelpWebSite) : site.address;
}

void helpWebSite(const std::wstring& address)
{
    HelpSite& site = helpSite();
    std::lock_guard lock(site.mutex);
    site.address = address;
}

} // namespace Utility

} // namespace Kr
