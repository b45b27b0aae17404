#pragma once

#include "Common/Export.h"

#include "Foundation/RefCounted.h"

#include <functional>

namespace Kr {
class Entity;
class EntityMetaType;
} // namespace Kr

namespace Pw {
class DataCatalog;
}

namespace Kv {

class AssetSession;
class EntityDM;

/// The data-model wrappers of one asset session's entities. Owned by its asset session, which
/// deletes it after its other managers.
class KV_API EntityManager {
public:
    using Factory = std::function<EntityDM*(const Kr::PassiveRef<Kr::Entity>&, EntityManager*, Pw::DataCatalog*)>;

    explicit EntityManager(AssetSession* session);
    ~EntityManager();
    EntityManager(const EntityManager&) = delete;
    EntityManager& operator=(const EntityManager&) = delete;

    AssetSession* assetSession() const { return m_session; }

    /// Replaces an earlier factory of the meta-type.
    static void registerFactory(const Kr::EntityMetaType* type, Factory factory);
    /// Empty when the meta-type has none.
    static Factory findFactory(const Kr::EntityMetaType* type);

private:
    AssetSession* m_session;
};

} // namespace Kv
