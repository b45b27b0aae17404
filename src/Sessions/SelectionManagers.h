#pragma once

// What the sessions ask of the selections, which lie above them.

#include "Common/InstalledHooks.h"

#include "Common/Export.h"

#include <functional>

namespace Kr {
class SelectionSet;
}

namespace Kv {

class AdornerMgr;
class AssetSession;
class SelectionMgr;
class SelectionManagers;
extern template class KV_API InstalledHooks<SelectionManagers>;

/// The selection and adorner managers that each asset session owns, made, cleared and destroyed
/// in the one order that construction and destruction require, and the sets they hold. The
/// selections install their answers while the library loads. Without them these default ones
/// make no managers and answer null.
class KV_API SelectionManagers : public InstalledHooks<SelectionManagers> {
public:
    /// Makes the adorner manager, then (through `makeCommandMgr`) the command manager, then the
    /// selection manager, which is in SELECTIONS from before its companions are told. The session
    /// owns both managers. A session that a companion of its command manager destroyed gets no
    /// selection manager.
    virtual void make(AssetSession* session, AdornerMgr*& adorners, SelectionMgr*& selections,
                      const std::function<void()>& makeCommandMgr);
    /// Destroys the selection manager, then the adorner manager, and clears both pointers.
    virtual void destroy(AdornerMgr*& adorners, SelectionMgr*& selections);
    /// Clears the highlight and selection sets of the manager, each when present; null does
    /// nothing.
    virtual void clearSets(SelectionMgr*) {}
    /// The manager's sets; null for a null manager.
    virtual Kr::SelectionSet* selectionSet(SelectionMgr*) { return nullptr; }
    virtual Kr::SelectionSet* highlightSet(SelectionMgr*) { return nullptr; }
};

} // namespace Kv
