#include "Model/Documents/Document.h"

#include "Foundation/AppLog.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/AutorunScripts.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/DocumentServices.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Transactions/Transaction.h"
#include "Services/EntityEvents.h"
#include "Units/NumberText.h"
#include "Units/Parameter.h"

#include <boost/container/small_vector.hpp>
#include <boost/uuid/random_generator.hpp>

#include <algorithm>
#include <charconv>
#include <exception>
#include <iterator>
#include <map>
#include <unordered_set>
#include <utility>

namespace Kr {

namespace {

/// Open assets by address. Never dereferenced: it answers for pointers that may dangle.
std::unordered_set<const Asset*>& openAssets()
{
    static std::unordered_set<const Asset*> assets;
    return assets;
}

class SnapshotEntity : public Entity {
public:
    SnapshotEntity(Segment* segment, const EntityMetaType* type, unsigned id, Entity* parent)
        : Entity(segment, type, id, parent)
    {
    }
};

class OpenAsset : public Asset {
public:
    OpenAsset(Document* document, std::wstring name, std::string type)
        : Asset(document, std::move(name), std::move(type))
    {
    }
};

} // namespace

Asset::Asset(Document* document, std::wstring name, std::string type)
    : m_document(document)
    , m_name(std::move(name))
    , m_type(std::move(type))
    , m_segment(std::make_unique<Segment>(this))
    , m_guid(boost::uuids::random_generator()())
{
    openAssets().insert(this);
}

Parameters::ParameterTable& Asset::parameterTable() const
{
    if (!m_parameters)
        m_parameters = std::make_unique<Parameters::ParameterTable>();
    return *m_parameters;
}

Asset::~Asset()
{
    openAssets().erase(this);
}

void Asset::fullyInitializeIfNeeded(Status& status)
{
    if (m_fullyInitialized)
        return;
    if (m_corrupt) {
        status.addError(L"The file is corrupt", "DATA_MODEL_CORRUPTED_FILE");
        return;
    }
    m_fullyInitialized = true;
}

void Asset::deferInitialization(bool corrupt)
{
    m_fullyInitialized = false;
    m_corrupt = corrupt;
}

TransactionMgr* Asset::transactionMgr() const
{
    return m_document ? m_document->transactionMgr() : nullptr;
}

bool Asset::canMarkDirty() const
{
    return m_document && !m_document->isReadOnly();
}

StrongRef<Entity> Asset::createEntity(const EntityMetaType* type, Entity* parent)
{
    // A parent on its way out, told of its deletion, would leave its new child in the design; one
    // whose deletion walks its children would walk each new one, as long as observers make them.
    if (!type
        || (parent
            && (parent->asset() != this || !parent->isAlive() || parent->m_leaving || parent->m_walkedForDeletion)))
        return nullptr;
    const unsigned id = m_nextId++;
    // The type's maker is client code: it may close the document, with this asset, or delete the
    // parent or let it go. The making is then refused, and what it made is out of the design. In a
    // document closed before the making began, as one being deleted is, it is made out of the
    // design below.
    const KeptDocument document(m_document);
    const bool wasOpen = document.open();
    const PassiveRef<Entity> above(parent);
    StrongRef<Entity> entity(type->maker() ? type->maker()(m_segment.get(), type, id, parent)
                                           : new SnapshotEntity(m_segment.get(), type, id, parent));
    if (!entity)
        return nullptr;
    // Out of the design, it must not reach back into this asset, which may go before it.
    const auto leaveOut = [&entity] {
        entity->setAlive(false);
        entity->m_segment = nullptr;
    };
    if ((wasOpen && !document.open()) || (parent && (!above || !parent->isAlive()))) {
        leaveOut();
        return nullptr;
    }
    rememberMade(entity.get());
    // Made once the document has gone, the entity is out of the design, as those it closed are.
    // Asked before the record, whose observers may close the document, and this asset with it.
    const bool recorded = transactionMgr() != nullptr;
    TransactionMgr::record(this, Change::creation(entity.get()));
    if (!recorded)
        leaveOut();
    return entity;
}

bool Asset::deleteEntity(Entity* entity)
{
    if (!entity || !entity->isAlive() || entity->m_leaving || findEntity(entity->id()) != entity)
        return false;
    StrongRef<Entity> keep(entity);
    // Children go first, so that undoing brings the parent back before them. An observer of a
    // child's deletion may delete this entity meanwhile: it is not deleted twice. It may also
    // abort the transaction, which lets go of the children made in it, or close the document: the
    // walk keeps the children and the document, and stops where the transaction it deletes in went.
    const KeptDocument document(m_document);
    TransactionMgr* const transactions = transactionMgr();
    const Transaction* const deletingIn = transactions ? transactions->currentTransaction() : nullptr;
    const std::uint64_t serial = deletingIn ? deletingIn->serial() : 0;
    // A child that an observer brought back meanwhile is walked too, once the walk is over those
    // it had; one asked already that is still there is on its way out further up the stack, or was
    // brought back after it went. No child is made below it meanwhile, also once an observer that
    // deletes it again has walked it.
    std::vector<StrongRef<Entity>> asked;
    const RaisedFlag walked(entity->m_walkedForDeletion, RaisedFlag::OnExit::Restore);
    for (;;) {
        if (!entity->isAlive())
            return false;
        const auto& live = entity->liveChildren();
        std::vector<StrongRef<Entity>> children;
        children.reserve(live.size());
        for (Entity* child : live) {
            if (std::none_of(asked.begin(), asked.end(), [child](const auto& met) { return met.get() == child; }))
                children.emplace_back(child);
            // Deleted already and back, by an abort or an undo of a step that an observer opened,
            // and not on its way out: the deletion was taken back in part, and stops there.
            else if (!child->m_leaving)
                return false;
        }
        if (children.empty())
            break;
        for (const auto& child : children) {
            deleteEntity(child.get());
            if (!document.open() || !transactions->isOpen(deletingIn) || deletingIn->serial() != serial)
                return false;
        }
        std::move(children.begin(), children.end(), std::back_inserter(asked));
    }
    // An observer or a listener told of the deletion may have aborted the transaction, which took
    // it back, or closed the document, which the deletion went with. One that throws leaves no
    // mark for a later deletion to answer with.
    try {
        TransactionMgr::record(this, Change::deletion(entity));
    } catch (...) {
        entity->m_deletionTakenBack = false;
        throw;
    }
    return !std::exchange(entity->m_deletionTakenBack, false) && document.open();
}

Entity* Asset::findEntity(unsigned id) const
{
    auto found = m_entities.find(id);
    return found == m_entities.end() ? nullptr : found->second.get();
}

std::vector<Entity*> Asset::entities() const
{
    std::vector<Entity*> out;
    out.reserve(m_entities.size());
    for (const auto& [id, entity] : m_entities)
        out.push_back(entity.get());
    return out;
}

Entity* Asset::firstEntity(const EntityMetaType* type) const
{
    const auto found = m_idsByType.lower_bound({type, 0});
    return found != m_idsByType.end() && found->first == type ? findEntity(found->second) : nullptr;
}

void Asset::rememberMade(Entity* entity)
{
    if (m_everMade.size() >= m_everMadePruneAt) {
        std::erase_if(m_everMade, [](const PassiveRef<Entity>& made) { return !made; });
        // Pruning again only once the list has doubled keeps each entity's share of it constant.
        m_everMadePruneAt = std::max<std::size_t>(64, 2 * m_everMade.size());
    }
    m_everMade.emplace_back(entity);
}

void Asset::refdAssets(std::vector<Asset*>& out, bool, bool recursive, bool) const
{
    collectReferences(out, recursive, this);
}

void Asset::collectReferences(std::vector<Asset*>& out, bool recursive, const Asset* origin) const
{
    for (const auto& reference : m_references) {
        auto* asset = reference.get();
        // References may form a cycle back to where we started.
        if (!asset || asset == origin || std::find(out.begin(), out.end(), asset) != out.end())
            continue;
        out.push_back(asset);
        if (recursive)
            asset->collectReferences(out, true, origin);
    }
}

void Asset::addReferencedAsset(Asset* asset)
{
    if (asset && asset != this
        && std::find(m_references.begin(), m_references.end(), PassiveRef<Asset>(asset)) == m_references.end())
        m_references.emplace_back(asset);
}

std::vector<Asset*> Asset::hiddenChildAssets() const
{
    std::vector<Asset*> live;
    for (const auto& child : m_hiddenChildren)
        if (auto* asset = child.get())
            live.push_back(asset);
    return live;
}

void Asset::addHiddenChildAsset(Asset* asset)
{
    if (asset && asset != this
        && std::find(m_hiddenChildren.begin(), m_hiddenChildren.end(), PassiveRef<Asset>(asset))
               == m_hiddenChildren.end())
        m_hiddenChildren.emplace_back(asset);
}

void Asset::insert(Entity* entity, DataChange::ETransact transact, const bool* takenBack)
{
    entity->setAlive(true);
    m_entities[entity->id()] = entity;
    m_idsByType.emplace(entity->metaType(), entity->id());
    auto* parent = entity->parent();
    // Brought back by an abort while its deletion was being told, it is no longer on its way out,
    // and it is still among its siblings.
    entity->m_leaving = false;
    if (parent) {
        auto& siblings = parent->m_children;
        const auto place = std::lower_bound(siblings.begin(), siblings.end(), entity,
                                            [](const Entity* a, const Entity* b) { return a->id() < b->id(); });
        if (place == siblings.end() || *place != entity)
            siblings.insert(place, entity);
    }
    // It is in the design: whatever one of them throws, everyone is told, and the first throw goes
    // on after.
    FirstThrow thrown;
    thrown.run([&] { entity->notify(Entity::Phase::Post, DataChange::eStructureChange, transact, takenBack); });
    // A new member changes its parent's structure too. Read again: an observer of the entity may
    // have aborted the transaction, which let go of a parent made in it.
    parent = entity->parent();
    if (parent && parent->isAlive() && parent->announcesChildren())
        thrown.run([&] { parent->notify(Entity::Phase::Post, DataChange::eStructureChange, transact, takenBack); });
    if (!takenBack || !*takenBack) {
        EntityEvent added(entity, transact);
        thrown.run([&] { EntityEventSource::get().fireEntityAdded(&added); });
    }
    thrown.rethrow();
}

void Asset::erase(Entity* entity, DataChange::ETransact transact, const bool* takenBack)
{
    StrongRef<Entity> keep(entity);
    // An abort that an observer or a listener asked for brought it back: it stays, and the call
    // that deletes it hears so, also where the same observer deleted it again meanwhile.
    const auto goneBack = [&] {
        if (!takenBack || !*takenBack)
            return false;
        entity->m_deletionTakenBack = true;
        return true;
    };
    // Observers hear of the deletion while the entity still resolves through the asset. One that
    // deletes it, or its parent, which walks it, finds it on its way out. One that throws refuses it,
    // where it may be refused; once it is out of the design, everyone is told whatever one of them
    // throws, and the first throw goes on after.
    FirstThrow thrown;
    {
        const RaisedFlag leaving(entity->m_leaving);
        entity->tell(Entity::Phase::Deletion, transact, thrown, [&] {
            entity->notify(Entity::Phase::Deletion, DataChange::eStructureChange, transact, takenBack);
        });
    }
    if (!goneBack()) {
        entity->setAlive(false);
        m_entities.erase(entity->id());
        m_idsByType.erase({entity->metaType(), entity->id()});
        if (auto* parent = entity->parent()) {
            std::erase(parent->m_children, entity);
            if (parent->isAlive() && parent->announcesChildren())
                thrown.run(
                    [&] { parent->notify(Entity::Phase::Post, DataChange::eStructureChange, transact, takenBack); });
        }
        if (!goneBack()) {
            EntityEvent removed(entity, transact);
            thrown.run([&] { EntityEventSource::get().fireEntityRemoved(&removed); });
            goneBack();
        }
    }
    thrown.rethrow();
}

void Asset::closeAll()
{
    openAssets().erase(this);
    // The document is being deleted: nothing refuses that, and nobody is left to hear a throw. What
    // an observer or a listener throws as an entity goes goes no further, and the others go too.
    for (auto* entity : entities()) {
        FirstThrow dropped;
        dropped.run([&] { erase(entity, DataChange::eTransactNone); });
    }
    // Entities held elsewhere outlive the asset; they must not reach back into it.
    for (const auto& made : m_everMade)
        if (auto* entity = made.get())
            entity->m_segment = nullptr;
}

bool AssetUtil::isValidAsset(const Asset* asset, bool)
{
    // Assets are complete when made, so a fully loaded asset is simply an open one.
    return asset && openAssets().count(asset) != 0;
}

bool AssetUtil::isReadonlyXRefAsset(const Asset* context, const Asset* asset)
{
    const Document* document = asset ? asset->document() : nullptr;
    return context && document && document != context->document() && document->isReadOnly();
}

namespace {

using ItemsById = std::map<std::pair<std::wstring, unsigned>, const DesignSnapshot::Item*>;

ItemsById itemsById(const std::vector<DesignSnapshot::Item>& items)
{
    ItemsById byId;
    for (const auto& item : items)
        byId.emplace(std::pair(item.asset, item.id), &item);
    return byId;
}

/// One step of an entity's path: its type and its id.
struct PathStep {
    const std::string* type;
    unsigned id;
};
/// The entity first, then each ancestor.
using PathSteps = boost::container::small_vector<PathStep, 8>;

void appendNumber(std::string& out, unsigned number)
{
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, written.ptr);
}

// Written into a string rather than a stream: a listing of many entities makes one line of each.
void writeLine(std::string& out, const std::wstring& asset, const PathSteps& path, unsigned parent,
               const std::map<std::string, EntityValue>& values)
{
    out += toUtf8(OnkMgr::assetNameToString(asset));
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        out += '/';
        out += *step->type;
        out += ':';
        appendNumber(out, step->id);
    }
    out += " parent ";
    appendNumber(out, parent);
    for (const auto& [name, value] : values) {
        out += ' ';
        out += name;
        out += '=';
        std::visit(
            [&out](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::wstring>)
                    out += toUtf8(Strings::quote(v));
                else if constexpr (std::is_same_v<V, double>)
                    out += toUtf8(Units::formatShortest(v));
                else if constexpr (!std::is_same_v<V, std::monostate>)
                    out += std::to_string(v); // as a stream writes them: a truth as 1 or 0
            },
            value);
    }
}

/// The path of an entity, as a pick names it: its ancestors from the top, then itself. A parent the
/// snapshot does not hold ends the walk, and so does a loop, which no design has.
void writeItem(std::string& out, const DesignSnapshot::Item& item, const ItemsById& byId)
{
    PathSteps path{{&item.type, item.id}};
    for (auto found = byId.find({item.asset, item.parent}); found != byId.end() && path.size() <= byId.size();
         found = byId.find({item.asset, found->second->parent}))
        path.push_back({&found->second->type, found->second->id});
    writeLine(out, item.asset, path, item.parent, item.values);
}

} // namespace

std::string DesignSnapshot::toString() const
{
    const ItemsById byId = itemsById(items);
    std::string out;
    for (const auto& item : items) {
        writeItem(out, item, byId);
        out += '\n';
    }
    return out;
}

std::string DesignSnapshot::line(std::size_t index) const
{
    std::string out;
    if (index < items.size())
        writeItem(out, items[index], itemsById(items));
    return out;
}

void DesignSnapshot::appendLine(std::string& out, const Asset& asset, const Entity& entity)
{
    // As a snapshot of the entity and its ancestors walks it: no further than it has entities.
    const std::size_t most = asset.entityCount() + 1;
    PathSteps path;
    for (const Entity* step = &entity; step && path.size() <= most; step = step->parent())
        path.push_back({&step->metaType()->name(), step->id()});
    writeLine(out, asset.name(), path, entity.parent() ? entity.parent()->id() : 0u, entity.values());
}

Document::Document(std::wstring name)
    : m_name(std::move(name))
    , m_identifier(boost::uuids::random_generator()())
    , m_transactions(std::make_unique<TransactionMgr>(this))
{
}

Document::~Document()
{
    // Made now if nobody asked yet: an observer of the entities that go below may record the
    // document, and its record must read null once the document is gone.
    liveness()->alive = false;
    m_closing = true;
    // The transactions go before the entities, whose observers may still ask whether the document
    // has unsaved changes: the mark answers for the design from here on.
    m_dirtyMark = m_dirtyMark || isDesignChanged();
    m_transactions.reset();
    // By index: an observer of the entities that go may make assets here, which go too.
    for (std::size_t index = 0; index < m_assets.size(); ++index)
        m_assets[index]->closeAll();
    for (auto& asset : m_assets)
        asset->m_document = nullptr;
}

const std::shared_ptr<detail::Liveness>& Document::liveness() const
{
    if (!m_liveness)
        m_liveness = std::make_shared<detail::Liveness>();
    return m_liveness;
}

Asset* Document::createAsset(const std::wstring& name, const std::string& type)
{
    m_assets.emplace_back(new OpenAsset(this, name, type));
    Asset* asset = m_assets.back().get();
    // A listener may close the document while others are still to be told of the asset: they are
    // told of an asset that lives, and it goes with the document afterwards. One made in a document
    // that was closed already, or is being deleted, is closed with the others there.
    const KeptDocument kept(this);
    const bool open = kept.open();
    AssetEvent created(asset, Event::After);
    AssetEventSource::get().fireAssetCreated(&created);
    return open && !kept.open() ? nullptr : asset;
}

Asset* Document::activeAsset() const
{
    if (m_activeAsset && AssetUtil::isValidAsset(m_activeAsset))
        return m_activeAsset;
    return m_assets.empty() ? nullptr : m_assets.front().get();
}

bool Document::isReadOnly(ROType kind) const
{
    return std::find(m_readOnlyKinds.begin(), m_readOnlyKinds.end(), kind) != m_readOnlyKinds.end();
}

void Document::readOnly(ROType kind, bool value)
{
    const auto found = std::find(m_readOnlyKinds.begin(), m_readOnlyKinds.end(), kind);
    if (value && found == m_readOnlyKinds.end())
        m_readOnlyKinds.push_back(kind);
    else if (!value && found != m_readOnlyKinds.end())
        m_readOnlyKinds.erase(found);
}

bool Document::isDirty(bool includeReferences) const
{
    if (m_dirtyMark || isDesignChanged())
        return true;
    if (!includeReferences)
        return false;
    const std::set<Document*> referenced = AssetDependencyMgr::get().refdDocumentsAll(this);
    return std::any_of(referenced.begin(), referenced.end(),
                       [](const Document* document) { return document->isDirty(false); });
}

bool Document::isDesignChanged() const
{
    if (!m_transactions)
        return false;
    const Transaction* current = m_transactions->currentTransaction();
    if (current != m_transactions->sessionTransaction() && current->isChanged())
        return true;
    return m_transactions->sessionTransaction()->doneChanges() != m_savedChanges;
}

void Document::markSaved()
{
    if (m_transactions)
        m_savedChanges = m_transactions->sessionTransaction()->doneChanges();
    m_dirtyMark = false;
}

void Document::addLock(const std::wstring& source)
{
    ++m_sourceLocks[source];
}

void Document::releaseLock(const std::wstring& source)
{
    const auto found = m_sourceLocks.find(source);
    if (found != m_sourceLocks.end() && --found->second <= 0)
        m_sourceLocks.erase(found);
}

int Document::lockCount(const std::wstring& source) const
{
    const auto found = m_sourceLocks.find(source);
    return found == m_sourceLocks.end() ? 0 : found->second;
}

std::vector<Asset*> Document::findAssets(const std::string& type, bool includeNested) const
{
    std::vector<Asset*> out;
    for (const auto& asset : m_assets) {
        if (asset->assetType() != type)
            continue;
        out.push_back(asset.get());
        if (!includeNested)
            break;
    }
    return out;
}

Asset* Document::findAsset(const std::wstring& name) const
{
    for (const auto& asset : m_assets)
        if (asset->name() == name)
            return asset.get();
    return nullptr;
}

DesignSnapshot Document::snapshot() const
{
    DesignSnapshot snapshot;
    for (const auto& asset : m_assets)
        for (auto* entity : asset->entities())
            snapshot.items.push_back({asset->name(), entity->id(), entity->metaType()->name(),
                                      entity->parent() ? entity->parent()->id() : 0u, entity->values()});
    return snapshot;
}

KeptDocument::KeptDocument(Document* document)
    // A document being deleted (an observer of its entities leaving keeps it) was closed already;
    // keeping it would delete it a second time as the keep ends.
    : m_document(document && !document->isBeingDeleted() ? document : nullptr)
{
    if (m_document)
        ++m_document->m_keeps;
}

KeptDocument::~KeptDocument()
{
    if (m_document && --m_document->m_keeps == 0 && m_document->m_closed)
        delete m_document;
}

DocumentMgr& DocumentMgr::get()
{
    // Documents still open at exit are closed by the manager's destructor, which announces their
    // assets: the event source must outlive it, so it is made first.
    AssetEventSource::get();
    static DocumentMgr manager;
    return manager;
}

DocumentMgr::~DocumentMgr()
{
    closeAll();
}

Document* DocumentMgr::createDocument(const std::wstring& name)
{
    auto* document = new Document(name);
    m_documents.push_back(document);
    // A listener may close the new document while others are still to be told of it: they are
    // told of a document that lives, closed, and it is deleted afterwards.
    bool open = false;
    {
        const KeptDocument kept(document);
        DocumentEvent created(document, Event::After);
        DocumentEventSource::get().fireDocumentCreated(&created);
        open = kept.open();
    }
    return open ? document : nullptr;
}

bool DocumentMgr::closeDocument(Document* document)
{
    auto found = std::find(m_documents.begin(), m_documents.end(), document);
    if (found == m_documents.end())
        return false;
    // A listener told that the document or its assets are closing may close it again; the close
    // under way finishes the work.
    if (document->m_closeUnderWay)
        return false;
    document->m_closeUnderWay = true;
    // The close finishes whatever a listener throws, which is no answer to the question: the first
    // throw goes on to the caller once the document has gone.
    FirstThrow thrown;
    DocumentClosingEvent asking(document, Event::Before);
    thrown.run([&] { DocumentEventSource::get().fireDocumentClosing(&asking); });
    if (asking.veto()) {
        document->m_closeUnderWay = false;
        thrown.rethrow();
        return false;
    }
    // From here on nothing can refuse the close: a listener told of it finds the document closing.
    document->m_closing = true;
    const std::vector<StrongRef<Asset>> assets = document->assets();
    for (const auto& asset : assets) {
        AssetEvent before(asset.get(), Event::Before);
        thrown.run([&] { AssetEventSource::get().fireAssetClosing(&before); });
    }
    for (const auto& asset : assets) {
        AssetEvent after(asset.get(), Event::After);
        thrown.run([&] { AssetEventSource::get().fireAssetClosing(&after); });
    }
    DocumentClosingEvent closing(document, Event::After);
    thrown.run([&] { DocumentEventSource::get().fireDocumentClosing(&closing); });
    m_documents.erase(std::find(m_documents.begin(), m_documents.end(), document));
    DocumentEvent closed(document, Event::After);
    thrown.run([&] { DocumentEventSource::get().fireDocumentClosed(&closed); });
    AutoSaveController::get().forget(document);
    MissingXRefUtil::setComputeNeeded(document, false);
    document->m_closed = true;
    if (document->m_keeps == 0)
        delete document;
    thrown.rethrow();
    return true;
}

void DocumentMgr::closeAll()
{
    // One pass over a snapshot: a document whose closing a listener refuses stays open, and so does
    // one opened on the way. Held passively, one that a listener closed reads null, which closes
    // nothing, and one opened since at its address is not taken for it.
    const std::vector<PassiveRef<Document>> documents(m_documents.begin(), m_documents.end());
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        closeDocument(it->get());
}

Document* DocumentMgr::document(const boost::uuids::uuid& identifier, size_t index, size_t& count) const
{
    Document* found = nullptr;
    count = 0;
    for (auto* document : m_documents) {
        if (document->identifier() != identifier)
            continue;
        if (count == index)
            found = document;
        ++count;
    }
    return found;
}

Document* DocumentMgr::document(size_t index) const
{
    return index < m_documents.size() ? m_documents[index] : nullptr;
}

Document* DocumentMgr::document(const std::wstring& path) const
{
    if (path.empty())
        return nullptr;
    const auto found = std::find_if(m_documents.begin(), m_documents.end(),
                                    [&path](const Document* document) { return document->filePath() == path; });
    return found == m_documents.end() ? nullptr : *found;
}

std::vector<Document*> DocumentMgr::documentsByLineage(const std::wstring& lineageUrl, bool withClosing,
                                                       bool withNoUI) const
{
    std::vector<Document*> found;
    if (lineageUrl.empty())
        return found;
    for (auto* document : m_documents)
        if (document->lineageUrl() == lineageUrl && (withClosing || !document->isClosing())
            && (withNoUI || !document->isNoUI()))
            found.push_back(document);
    return found;
}

bool DocumentMgr::isValid(const Document* document) const
{
    return document && std::find(m_documents.begin(), m_documents.end(), document) != m_documents.end();
}

} // namespace Kr
