#pragma once

// How an asset session makes, clears and destroys its selection and adorner managers, in the one
// order that construction and destruction require.

#include <functional>

namespace Kv {

class AdornerMgr;
class AssetSession;
class SelectionMgr;

namespace SelectionManagers {

/// Makes the adorner manager, then (through `makeCommandMgr`) the command manager, then the
/// selection manager.
void make(AssetSession* session, AdornerMgr*& adorners, SelectionMgr*& selections,
          const std::function<void()>& makeCommandMgr);
/// Destroys the selection manager, then the adorner manager, and clears both pointers.
void destroy(AdornerMgr*& adorners, SelectionMgr*& selections);
/// Clears the highlight and selection sets of the manager, each when present.
void clearSets(SelectionMgr* selections);

} // namespace SelectionManagers
} // namespace Kv
