/*
 * Keeps two collections in step: the paths in the order they were added, and a record for each
 * entity on a path that leads back to that path. Adding fills both and observes the entities; the
 * deletion of an entity uses its records to find the paths to drop. Asset events instead scan both
 * collections for entities of that asset.
 */
#include "Common/Clipboard/Clipboard.h"

#include "Model/Documents/Document.h"

#include <algorithm>

namespace Kv {

namespace {

/// The entities a path passes through, from the root; null and non-entity objects left out.
std::vector<Kr::Entity*> entitiesOf(const Kr::ObjectPath& path)
{
    std::vector<Kr::Entity*> entities;
    for (Kr::Object* object : path.stack())
        if (object && object->isSameOrDerivedFrom(Kr::Entity::interfaceId()))
            entities.push_back(Kr::queryInterface<Kr::Entity>(object));
    return entities;
}

// Null for a null entity or one without a segment, which then matches no asset in forgetAsset.
Kr::Asset* assetOf(const Kr::Entity* entity)
{
    const auto* segment = entity ? entity->segment() : nullptr;
    return segment ? segment->asset() : nullptr;
}

} // namespace

Clipboard* Clipboard::make()
{
    return new Clipboard();
}

void Clipboard::destroy()
{
    delete this;
}

Clipboard::Clipboard()
{
    Kr::AssetEventSource::get().subscribe(static_cast<Kr::AssetEventSite*>(this));
}

Clipboard::~Clipboard()
{
    Kr::AssetEventSource::get().unsubscribe(static_cast<Kr::AssetEventSite*>(this));
    // Runs while m_observer is still alive, since members are destroyed only after this body.
    clear();
}

void Clipboard::add(const Kr::ObjectPath& path, bool cut)
{
    if (cut != m_cut) {
        clear();
        m_cut = cut;
    }
    m_paths.push_back(path);
    for (Kr::Entity* entity : entitiesOf(path)) {
        const Kr::PassiveRef<Kr::Entity> ref(entity);
        // Must come before the emplace, which would make the lookup succeed every time. Two paths
        // through one entity give two records but one subscription.
        if (m_observed.find(ref) == m_observed.end())
            entity->subscribe(observer());
        // A multimap inserts after the records with an equal key.
        m_observed.emplace(ref, path);
    }
}

void Clipboard::remove(const Kr::ObjectPath& path)
{
    // The records in m_observed stay; when their entity is deleted later, a path no longer held is
    // simply not found.
    const auto found = std::find(m_paths.begin(), m_paths.end(), path);
    if (found != m_paths.end())
        m_paths.erase(found);
}

void Clipboard::clear()
{
    m_paths.clear();
    // upper_bound jumps past all records of the same entity, so each is unsubscribed once. The
    // records must last until the loop ends, as they are the list of what is observed.
    for (auto it = m_observed.begin(); it != m_observed.end(); it = m_observed.upper_bound(it->first))
        if (Kr::Entity* entity = it->first.get())
            entity->unsubscribe(observer());
    m_observed.clear();
}

void Clipboard::eraseFirstOccurrences(std::vector<Kr::ObjectPath> doomed)
{
    if (doomed.empty())
        return;
    // Each match uses up one entry of doomed. With paths P, Q, P and doomed P, the first P goes
    // and Q, P remain in order.
    std::erase_if(m_paths, [&doomed](const Kr::ObjectPath& path) {
        const auto found = std::find(doomed.begin(), doomed.end(), path);
        if (found == doomed.end())
            return false;
        doomed.erase(found);
        return true;
    });
}

void Clipboard::onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact)
{
    if (!entity)
        return;
    entity->unsubscribe(observer());
    const auto [first, last] = m_observed.equal_range(Kr::PassiveRef<Kr::Entity>(entity.get()));
    std::vector<Kr::ObjectPath> doomed;
    // Copied out before the records that own these paths are erased. A path added twice has two
    // records here, so both of its occurrences go.
    for (auto it = first; it != last; ++it)
        doomed.push_back(it->second);
    m_observed.erase(first, last);
    eraseFirstOccurrences(std::move(doomed));
}

void Clipboard::assetClosing(Kr::AssetEvent* event)
{
    forgetAsset(event);
}

void Clipboard::assetDeleting(Kr::AssetEvent* event)
{
    forgetAsset(event);
}

void Clipboard::forgetAsset(Kr::AssetEvent* event)
{
    if (!event || event->timing() == Kr::Event::Before)
        return;
    Kr::Asset* asset = event->asset();
    if (!asset || asset->isMarkedForDelete())
        return;
    // One entity of the asset anywhere along the path is enough, not just the last one.
    std::erase_if(m_paths, [asset](const Kr::ObjectPath& path) {
        const auto entities = entitiesOf(path);
        return std::any_of(entities.begin(), entities.end(),
                           [asset](const Kr::Entity* entity) { return assetOf(entity) == asset; });
    });
    // The records go, but the observation stays until the entity dies or the clipboard is cleared.
    std::erase_if(m_observed, [asset](const auto& record) {
        const Kr::Entity* entity = record.first.get();
        return entity && assetOf(entity) == asset;
    });
}

} // namespace Kv
