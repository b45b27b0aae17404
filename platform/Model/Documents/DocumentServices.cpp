/*
 * Keeps the working state around documents: lock reasons, auto-save counts and the edit-in-place
 * session, and works out which documents refer to which. A locker writes its reason into each
 * document and takes it out again when destroyed, while the other services are process-wide
 * objects reached through `get()`. Documents and assets can go away meanwhile, so the code checks
 * them with `DocumentMgr` or holds them by passive references.
 */
#include "Model/Documents/DocumentServices.h"

#include "Model/Documents/Document.h"

#include <algorithm>

namespace Kr {

DocumentLocker::DocumentLocker(std::wstring reason, const std::set<Document*>& documents)
    : m_reason(std::move(reason))
{
    for (auto* document : documents) {
        if (!DocumentMgr::get().isValid(document))
            continue;
        m_documents.insert(document);
        m_locked.emplace_back(document);
        // Each locker adds its own entry, even when the same reason is already there, so nested
        // locks release one by one.
        document->m_lockReasons.push_back(m_reason);
    }
}

DocumentLocker::DocumentLocker(DocumentLocker&& other) noexcept
    : m_reason(std::move(other.m_reason))
    , m_documents(std::move(other.m_documents))
    , m_locked(std::move(other.m_locked))
{
    // The source's destructor still runs, and anything left in its list would have its reason
    // removed a second time.
    other.m_documents.clear();
    other.m_locked.clear();
}

DocumentLocker::~DocumentLocker()
{
    for (const PassiveRef<Document>& locked : m_locked) {
        Document* document = locked.get();
        if (!document || !DocumentMgr::get().isValid(document))
            continue;
        auto& reasons = document->m_lockReasons;
        auto found = std::find(reasons.rbegin(), reasons.rend(), m_reason);
        if (found != reasons.rend())
            reasons.erase(std::next(found).base());
    }
}

AssetDependencyMgr& AssetDependencyMgr::get()
{
    static AssetDependencyMgr manager;
    return manager;
}

std::set<Document*> AssetDependencyMgr::refdDocuments(const Document* document) const
{
    std::set<Document*> out;
    if (!DocumentMgr::get().isValid(document))
        return out;
    for (const auto& asset : document->assets()) {
        std::vector<Asset*> referenced;
        asset->refdAssets(referenced);
        for (auto* other : referenced)
            if (other->document() && other->document() != document)
                out.insert(other->document());
    }
    return out;
}

std::set<Document*> AssetDependencyMgr::refdDocumentsAll(const Document* document) const
{
    std::set<Document*> out;
    std::vector<const Document*> pending{document};
    while (!pending.empty()) {
        const auto* next = pending.back();
        pending.pop_back();
        // A document is queued only when first inserted, which ends the walk on cycles. If A
        // refers to B and B to A, starting at A yields just B.
        for (auto* referenced : refdDocuments(next))
            if (referenced != document && out.insert(referenced).second)
                pending.push_back(referenced);
    }
    return out;
}

AutoSaveController& AutoSaveController::get()
{
    static AutoSaveController controller;
    return controller;
}

void AutoSaveController::disable(const Document* document, bool global)
{
    if (!document)
        return;
    auto& state = m_states[document];
    ++state.count;
    // The latest call overwrites the flag, and `enable` does not bring an earlier value back.
    state.global = global;
}

void AutoSaveController::enable(const Document* document)
{
    auto found = m_states.find(document);
    // After two disables the first enable leaves a count of 1, and the second reaches 0 and erases
    // the entry, its global flag included. A further enable finds no entry, so the count never
    // goes negative.
    if (found != m_states.end() && --found->second.count <= 0)
        m_states.erase(found);
}

bool AutoSaveController::isEnabled(const Document* document) const
{
    return disableCount(document) == 0;
}

int AutoSaveController::disableCount(const Document* document) const
{
    auto found = m_states.find(document);
    return found == m_states.end() ? 0 : found->second.count;
}

bool AutoSaveController::disabledByGlobal(const Document* document) const
{
    auto found = m_states.find(document);
    return found != m_states.end() && found->second.global;
}

void AutoSaveController::forget(const Document* document)
{
    m_states.erase(document);
}

EIPMgr& EIPMgr::get()
{
    static EIPMgr manager;
    return manager;
}

void EIPMgr::beginEditInPlace(Asset* editing, Asset* context, bool associative)
{
    m_editing = editing;
    m_context = context;
    m_associative = associative;
}

void EIPMgr::endEditInPlace()
{
    m_editing = nullptr;
    m_context = nullptr;
    m_associative = false;
}

bool EIPMgr::isEditInPlaceSessionActive() const
{
    // Both references must still read non-null, so a session stops counting as active once either
    // asset is gone, even without `endEditInPlace`.
    return m_editing.get() && m_context.get();
}

Asset* EIPMgr::editingAsset() const
{
    return isEditInPlaceSessionActive() ? m_editing.get() : nullptr;
}

Asset* EIPMgr::contextAsset(const Asset* asset) const
{
    return asset && isEditInPlaceSessionActive() && m_editing.get() == asset ? m_context.get() : nullptr;
}

} // namespace Kr
