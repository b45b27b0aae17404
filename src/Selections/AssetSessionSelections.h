#pragma once

// The selections' answers to what the sessions ask of them.

#include "Sessions/SelectionManagers.h"

namespace Kv {

/// Gives each asset session its selection and adorner managers for as long as it lives; a member
/// of the selections' registrations.
class AssetSessionSelections final : public SelectionManagers {
public:
    void make(AssetSession* session, AdornerMgr*& adorners, SelectionMgr*& selections,
              const std::function<void()>& makeCommandMgr) override;
    void destroy(AdornerMgr*& adorners, SelectionMgr*& selections) override;
    void clearSets(SelectionMgr* selections) override;
    Kr::SelectionSet* selectionSet(SelectionMgr* selections) override;
    Kr::SelectionSet* highlightSet(SelectionMgr* selections) override;
};

} // namespace Kv
