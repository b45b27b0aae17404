#include "Selections/AssetSessionSelections.h"

#include "Selections/AdornerMgr.h"
#include "Selections/SelectionMgr.h"
#include "Sessions/AssetSession.h"

#include "Foundation/FirstThrow.h"
#include "Model/Selections/SelectionSet.h"

#include <utility>

namespace Kv {

void AssetSessionSelections::make(AssetSession* session, AdornerMgr*& adorners, SelectionMgr*& selections,
                                  const std::function<void()>& makeCommandMgr)
{
    adorners = AdornerMgr::make(session);
    makeCommandMgr();
    // A companion told that the command manager was made may have destroyed the session, which
    // its maker frees once it returns.
    if (session->destroyed())
        return;
    SelectionMgr::make(session, selections);
}

void AssetSessionSelections::destroy(AdornerMgr*& adorners, SelectionMgr*& selections)
{
    SelectionMgr::destroy(std::exchange(selections, nullptr));
    AdornerMgr::destroy(std::exchange(adorners, nullptr));
}

void AssetSessionSelections::clearSets(SelectionMgr* selections)
{
    if (!selections)
        return;
    const Lifetime::Call call(*selections);
    // Each set is emptied whatever a listener throws out of the other's; the first throw goes on.
    Kr::FirstThrow thrown;
    if (auto* highlights = selections->highlightSet())
        thrown.run([highlights] { highlights->clear(Kr::SelectionSetClearMode::Notify); });
    if (auto* current = call.lives() ? selections->selectionSet() : nullptr)
        thrown.run([current] { current->clear(Kr::SelectionSetClearMode::Notify); });
    thrown.rethrow();
}

Kr::SelectionSet* AssetSessionSelections::selectionSet(SelectionMgr* selections)
{
    return selections ? selections->selectionSet() : nullptr;
}

Kr::SelectionSet* AssetSessionSelections::highlightSet(SelectionMgr* selections)
{
    return selections ? selections->highlightSet() : nullptr;
}

} // namespace Kv
