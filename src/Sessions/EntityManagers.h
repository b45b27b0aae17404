#pragma once

// What the sessions ask of the browser-tree wrappers, which lie above them.

#include "Common/InstalledHooks.h"

#include "Common/Export.h"

namespace Kv {

class AssetSession;
class EntityManager;
class EntityManagers;
extern template class KV_API InstalledHooks<EntityManagers>;

/// The entity manager that each asset session owns. The wrappers install their answers while the
/// library loads; without them the default ones make none.
class KV_API EntityManagers : public InstalledHooks<EntityManagers> {
public:
    /// Owned by the session, which gives it back to `destroy`.
    virtual EntityManager* make(AssetSession*) { return nullptr; }
    /// Null does nothing.
    virtual void destroy(EntityManager*) {}
};

} // namespace Kv
