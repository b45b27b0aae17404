#include "Sessions/SelectionManagers.h"

namespace Kv::SelectionManagers {

// The selection and adorner managers join the session here once their classes are part of the
// library; until then a session has neither and these steps only keep the order.

void make(AssetSession*, AdornerMgr*& adorners, SelectionMgr*& selections, const std::function<void()>& makeCommandMgr)
{
    adorners = nullptr;
    makeCommandMgr();
    selections = nullptr;
}

void destroy(AdornerMgr*& adorners, SelectionMgr*& selections)
{
    selections = nullptr;
    adorners = nullptr;
}

void clearSets(SelectionMgr*) {}

} // namespace Kv::SelectionManagers
