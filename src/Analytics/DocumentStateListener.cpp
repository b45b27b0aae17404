/*
 * Counts the bodies and component instances of open designs in one record per document id. A full
 * count walks the component tree from its root; entity events then add or subtract one, or set a
 * flag that makes the next lookup walk the tree again. Lookups come with an id hash, which is
 * matched against the document manager's documents, and stale counts are refreshed before the
 * record is handed back. One recursive mutex guards both maps, since a lookup calls the counting
 * method while already holding it.
 */
#include "Analytics/DocumentStateListener.h"

#include "Foundation/Data/Uuid.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/Entity.h"
#include "Services/Analytics.h"
#include "Services/Components.h"

namespace Kv {

namespace {

const char* const designAssetType = "TalvexAssetType";
// Changes replayed by aborting or undoing a transaction leave the design as it was counted.
constexpr std::uint32_t replayedTransacts = std::uint32_t(Kr::DataChange::eAbort) | Kr::DataChange::eUndo;

// Null when there is no asset or the asset has no adapter; countDocument then has no root to walk.
Kr::Comp::ComponentAssetAdapter* componentAdapter(Kr::Asset* asset)
{
    Kr::AssetAdapter* adapter = asset ? asset->adapter() : nullptr;
    return adapter ? static_cast<Kr::Comp::ComponentAssetAdapter*>(
               adapter->queryInterface(Kr::Comp::ComponentAssetAdapter::interfaceId()))
                   : nullptr;
}

// Types are bits of a mask, so one call of countDocument can ask for both counts and each is
// tested on its own.
bool includes(Kr::DocumentStateType types, Kr::DocumentStateType type)
{
    return (types & type) != 0;
}

} // namespace

DocumentStateListener& DocumentStateListener::get()
{
    static DocumentStateListener listener;
    return listener;
}

DocumentStateListener::DocumentStateListener()
{
    Kr::EntityEventSource::get().subscribe(static_cast<Kr::EntityEventSite*>(this));
}

DocumentStateListener::~DocumentStateListener() = default;

Kr::Asset* DocumentStateListener::designAsset(const Kr::Document* document)
{
    // With no design asset here, the created and opened handlers pass over a reference document
    // and countDocument leaves it uncounted.
    if (!document || document->openedForReference())
        return nullptr;
    const auto assets = document->findAssets(designAssetType, true);
    return assets.empty() ? nullptr : assets.front();
}

std::wstring DocumentStateListener::documentHash(const boost::uuids::uuid& identifier)
{
    return Kr::Analytics::hash_of(Kr::fromUuid(identifier));
}

// Makes the record on first mention, so no caller has to check for one. Callers hold m_mutex. The
// reference survives other documents coming and going, because a std::map moves no entries; only
// erasing this identifier ends it.
Kr::DocumentStateData& DocumentStateListener::record(const boost::uuids::uuid& identifier)
{
    return m_documents[identifier];
}

void DocumentStateListener::countDocument(Kr::Document* document, Kr::DocumentStateType types)
{
    // Taken a second time when getData or snapshot is the caller, which is why the mutex must be
    // recursive.
    std::lock_guard lock(m_mutex);
    Kr::Asset* asset = designAsset(document);
    if (!asset)
        return;
    Kr::DocumentStateData& data = record(document->identifier());
    Kr::Comp::ComponentAssetAdapter* adapter = componentAdapter(asset);
    const Kr::StrongRef<Kr::Comp::Component> root =
        adapter ? adapter->rootComponent() : Kr::StrongRef<Kr::Comp::Component>();
    // Without a root component the earlier count stays, yet the flag is cleared, so an unforced
    // lookup does not try again until an entity change sets it. The bodies below follow the same
    // rule.
    if (includes(types, Kr::eComponentsCount)) {
        if (root) {
            Kr::Comp::ComponentVisitor visitor(Kr::Comp::ComponentVisitor::eComponentInstances, true, false);
            visitor.visit(root.get());
            data.componentsCount = static_cast<std::int32_t>(visitor.componentInstances().size());
        }
        data.recount[Kr::eComponentsCount] = false;
    }
    if (includes(types, Kr::eBodiesCount)) {
        if (root) {
            Kr::Comp::ComponentVisitor visitor(Kr::Comp::ComponentVisitor::eBodies, true, false);
            visitor.visit(root.get());
            data.bodiesCount = static_cast<std::int32_t>(visitor.bodies().size());
        }
        data.recount[Kr::eBodiesCount] = false;
    }
}

const Kr::DocumentStateData& DocumentStateListener::getData(const std::wstring& key, bool force,
                                                            Kr::DocumentStateType types)
{
    std::lock_guard lock(m_mutex);
    Kr::DocumentMgr& documents = Kr::DocumentMgr::get();
    Kr::Document* document = nullptr;
    // The hash cannot be turned back into an id, so each document's hash is compared until one
    // matches. The first lookup that meets a document computes its hash; later ones find it in
    // m_hashes.
    for (std::size_t index = 0; index < documents.documents() && !document; ++index) {
        Kr::Document* candidate = documents.document(index);
        auto [hash, added] = m_hashes.try_emplace(candidate->identifier());
        if (added)
            hash->second = documentHash(candidate->identifier());
        if (hash->second == key)
            document = candidate;
    }
    // The nil id keeps the record of no document, so an unknown key still yields a valid
    // reference.
    if (!document)
        return record(boost::uuids::uuid{});

    // countDocument writes into this same record, so the reference returned below already shows
    // the fresh counts.
    Kr::DocumentStateData& data = record(document->identifier());
    // Asked for both, one stale count is enough to recount both. Asked for bodies alone, a stale
    // component count is left stale, with its flag still set for a later lookup.
    if (types == Kr::eBodiesAndComponentsCount) {
        if (force || data.needsRecount(Kr::eBodiesCount) || data.needsRecount(Kr::eComponentsCount))
            countDocument(document, Kr::eBodiesAndComponentsCount);
    } else if (force || data.needsRecount(types)) {
        countDocument(document, types);
    }
    return data;
}

Kr::DocumentStateData DocumentStateListener::snapshot(const std::wstring& key, bool force, Kr::DocumentStateType types)
{
    // Holds the mutex across the copy: getData releases only its own inner hold on returning, so
    // no event can alter the record before it is copied.
    std::lock_guard lock(m_mutex);
    return getData(key, force, types);
}

void DocumentStateListener::announce(const Kr::Document* document, Kr::DocumentStateType type, bool open)
{
    if (!document)
        return;
    // A document without a URL is announced by the id of its current version instead.
    const std::wstring version = document->url().empty() ? Kr::fromUuid(document->currentVersion()) : document->url();
    Kr::DocumentStateUpdatedEvent event(Kr::fromUuid(document->identifier()), document->lineageUrl(), version, type,
                                        open);
    Kr::DocumentStateEventSource::get().fireDocumentStateUpdated(&event);
}

void DocumentStateListener::documentCreated(Kr::DocumentEvent* event)
{
    if (event && designAsset(event->document()))
        countDocument(event->document(), Kr::eBodiesAndComponentsCount);
}

void DocumentStateListener::documentFullyOpened(Kr::DocumentEvent* event)
{
    if (!event || !designAsset(event->document()))
        return;
    // The count comes before the announcement, so a subscriber that reads the record in reply
    // finds it complete.
    countDocument(event->document(), Kr::eBodiesAndComponentsCount);
    announce(event->document(), Kr::eBodiesAndComponentsCount, true);
}

void DocumentStateListener::documentClosing(Kr::DocumentClosingEvent* event)
{
    // Acts only on the After event; an earlier one leaves the counts in place.
    if (!event || event->timing() != Kr::Event::After || !event->document())
        return;
    const boost::uuids::uuid identifier = event->document()->identifier();
    // Records are made for any document a lookup or an entity event names; all of them go, or
    // their counts would carry over to the document opened again. The record of no document
    // stays.
    if (identifier.is_nil())
        return;
    std::lock_guard lock(m_mutex);
    m_documents.erase(identifier);
    m_hashes.erase(identifier);
}

Kr::DocumentStateType DocumentStateListener::classify(const Kr::Entity* entity, Kr::Document*& document)
{
    document = nullptr;
    Kr::DocumentStateType type = Kr::eDocumentStateNone;
    // Derived classes count as well. An entity that is neither a component instance nor a body
    // leaves the document null and the type none, which callers must test before using the
    // document.
    if (entity && entity->isSameOrDerivedFrom(Kr::Comp::ComponentInstance::interfaceId()))
        type = Kr::eComponentsCount;
    else if (entity && entity->isSameOrDerivedFrom(Kr::BREP::Body::interfaceId()))
        type = Kr::eBodiesCount;
    else
        return Kr::eDocumentStateNone;
    const Kr::Asset* asset = entity->asset();
    document = asset ? asset->document() : nullptr;
    // An entity outside any document has no counts to follow, nor has one of a closing document:
    // its counts are forgotten, and its entities going with it would only bring them back.
    if (!document || document->isClosing()) {
        document = nullptr;
        return Kr::eDocumentStateNone;
    }
    return type;
}

bool DocumentStateListener::ignores(const Kr::EntityEvent* event) const
{
    return !event || m_suspended || Kr::DataChange::test(event->transact(), replayedTransacts);
}

// Moves a count by one instead of walking the tree: with 12 bodies on record, an added body gives
// 13 and a removed one 11. The stale flag is left alone, so a pending recount still happens.
void DocumentStateListener::followEntity(Kr::EntityEvent* event, int delta)
{
    if (ignores(event))
        return;
    Kr::Document* document = nullptr;
    Kr::DocumentStateType type = Kr::eDocumentStateNone;
    {
        std::lock_guard lock(m_mutex);
        type = classify(event->entity(), document);
        if (type == Kr::eDocumentStateNone)
            return;
        Kr::DocumentStateData& data = record(document->identifier());
        (type == Kr::eBodiesCount ? data.bodiesCount : data.componentsCount) += delta;
    }
    announce(document, type, false);
}

void DocumentStateListener::entityAdded(Kr::EntityEvent* event)
{
    followEntity(event, +1);
}

void DocumentStateListener::entityRemoved(Kr::EntityEvent* event)
{
    followEntity(event, -1);
}

// Leaves the numbers as they are and announces nothing; it only flags the entity's type, so a
// burst of edits costs one recount at the next lookup rather than one per edit.
void DocumentStateListener::entityChanged(Kr::EntityChangeEvent* event)
{
    if (ignores(event))
        return;
    const auto type = event->type();
    const bool geometry = Kr::DataChange::intersect(type, Kr::DataChange::eGeometry) == Kr::DataChange::eGeometry;
    const bool structure =
        Kr::DataChange::intersect(type, Kr::DataChange::eStructureChange) == Kr::DataChange::eStructureChange;
    // Changes of other kinds, neither geometry nor structure, leave the counts trusted and return
    // before the lock is taken.
    if (!geometry && !structure)
        return;
    std::lock_guard lock(m_mutex);
    Kr::Document* document = nullptr;
    const Kr::DocumentStateType counted = classify(event->entity(), document);
    if (counted != Kr::eDocumentStateNone)
        record(document->identifier()).recount[counted] = true;
}

} // namespace Kv
