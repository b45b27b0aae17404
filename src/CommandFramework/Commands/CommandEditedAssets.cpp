/*
 * Holds a command's assets as passive references in one vector and reads them afresh on every
 * query, so a death shows in the next answer. Dead entries are skipped, not erased, so only
 * removal shifts an index. Locking starts from the documents of the live assets.
 */
#include "CommandFramework/Commands/CommandEditedAssets.h"

#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentServices.h"

#include <algorithm>

namespace Kv {

bool CommandEditedAssets::add(Kr::Asset* asset, bool includeReferenced, bool referencedFlag)
{
    if (!asset)
        return false;
    // A reference tells a live asset apart from a dead one at the same address.
    const Kr::PassiveRef<Kr::Asset> edited(asset);
    if (std::find(m_assets.begin(), m_assets.end(), edited) == m_assets.end())
        m_assets.push_back(edited);
    if (includeReferenced) {
        std::vector<Kr::Asset*> referenced;
        asset->refdAssets(referenced, referencedFlag, false, false);
        // The false stops the recursion after one level, and nulls are rejected by the call
        // itself. With B listed, adding A that refers to B and C gives B, A, C.
        for (Kr::Asset* other : referenced)
            add(other, false, true);
    }
    return true;
}

void CommandEditedAssets::remove(std::size_t index)
{
    if (index < m_assets.size())
        m_assets.erase(m_assets.begin() + static_cast<std::ptrdiff_t>(index));
}

Kr::Asset* CommandEditedAssets::at(std::size_t index) const
{
    return index < m_assets.size() ? m_assets[index].get() : nullptr;
}

std::vector<Kr::Asset*> CommandEditedAssets::assets() const
{
    std::vector<Kr::Asset*> live;
    live.reserve(m_assets.size());
    // For A, a dead entry and C this yields A, C, so positions here may differ from those `at`
    // takes.
    for (const Kr::PassiveRef<Kr::Asset>& edited : m_assets)
        if (Kr::Asset* asset = edited.get())
            live.push_back(asset);
    return live;
}

bool CommandEditedAssets::lostAny() const
{
    return std::any_of(m_assets.begin(), m_assets.end(),
                       [](const Kr::PassiveRef<Kr::Asset>& edited) { return !edited; });
}

std::set<Kr::Document*> CommandEditedAssets::documents() const
{
    std::set<Kr::Document*> documents;
    // An asset without a document adds nothing, so the set never holds null.
    for (const Kr::PassiveRef<Kr::Asset>& edited : m_assets)
        if (Kr::Asset* asset = edited.get(); asset && asset->document())
            documents.insert(asset->document());
    return documents;
}

Kr::DocumentLocker CommandEditedAssets::lockWithReferencedDocuments(const std::wstring& reason) const
{
    std::set<Kr::Document*> locked = documents();
    // Walks a second set, so that inserting into `locked` cannot lengthen the loop.
    for (Kr::Document* document : documents())
        for (Kr::Document* child : Kr::AssetDependencyMgr::get().refdDocumentsAll(document))
            locked.insert(child);
    return Kr::DocumentLocker(reason, locked);
}

} // namespace Kv
