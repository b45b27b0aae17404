#include "Sessions/SelectionManagers.h"

#include "Selections/AdornerMgr.h"
#include "Selections/SelectionMgr.h"

#include "Model/Selections/SelectionSet.h"

namespace Kv::SelectionManagers {

void make(AssetSession* session, AdornerMgr*& adorners, SelectionMgr*& selections,
          const std::function<void()>& makeCommandMgr)
{
    adorners = AdornerMgr::make(session);
    makeCommandMgr();
    selections = SelectionMgr::make(session);
}

void destroy(AdornerMgr*& adorners, SelectionMgr*& selections)
{
    SelectionMgr::destroy(std::exchange(selections, nullptr));
    AdornerMgr::destroy(std::exchange(adorners, nullptr));
}

void clearSets(SelectionMgr* selections)
{
    if (!selections)
        return;
    if (auto* highlights = selections->highlightSet())
        highlights->clear(Kr::SelectionSetClearMode::Notify);
    if (auto* current = selections->selectionSet())
        current->clear(Kr::SelectionSetClearMode::Notify);
}

} // namespace Kv::SelectionManagers
