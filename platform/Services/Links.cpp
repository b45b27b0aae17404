/*
 * Keeps one link manager per document in a registry keyed by the document's address, and finds the
 * referenced assets whose documents have a newer version. The registry is built, and subscribes to
 * document events, on the first `get` or `make`. Closing a document destroys its manager, so a
 * pointer from either call must not be kept beyond that.
 */
#include "Services/Links.h"

#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentEvents.h"

#include <map>
#include <memory>

namespace Kr {

namespace {

/// The link managers by document; a closed document's goes with it, so that a later document at
/// the same address starts without links.
class LinkRegistry final : public DocumentEventSite {
public:
    LinkRegistry() { DocumentEventSource::get().subscribe(this); }

    std::map<const Document*, std::unique_ptr<LinkMgr>> managers;

    void documentClosed(DocumentEvent* event) override
    {
        if (event)
            managers.erase(event->document());
    }
};

LinkRegistry& registry()
{
    static LinkRegistry links;
    return links;
}

} // namespace

LinkMgr* LinkMgr::get(const Document* document)
{
    auto& managers = registry().managers;
    const auto found = managers.find(document);
    return found == managers.end() ? nullptr : found->second.get();
}

// The map's `[]` adds an empty slot for an unknown document, which is filled at once, so `get`
// finds a manager afterwards.
LinkMgr& LinkMgr::make(const Document* document)
{
    auto& manager = registry().managers[document];
    if (!manager)
        manager = std::make_unique<LinkMgr>();
    return *manager;
}

namespace XRefStatusUtil {

std::pair<Status, std::set<const Asset*>> getOutOfDateXAssetRefs(const Asset* asset, bool recursive)
{
    std::pair<Status, std::set<const Asset*>> result;
    if (!asset) {
        result.first.addError(L"No design to look at.");
        return result;
    }
    std::vector<Asset*> referenced;
    asset->refdAssets(referenced, true, recursive);
    // References without a document are skipped, and the set keeps an asset reached twice only
    // once.
    for (const Asset* reference : referenced)
        if (reference->document() && reference->document()->hasNewerVersion())
            result.second.insert(reference);
    return result;
}

} // namespace XRefStatusUtil

} // namespace Kr
