/*
 * Holds the interface's one instantiation and its default answers.
 */
#include "Sessions/SelectionManagers.h"

namespace Kv {

template class InstalledHooks<SelectionManagers>;

void SelectionManagers::make(AssetSession*, AdornerMgr*&, SelectionMgr*&, const std::function<void()>& makeCommandMgr)
{
    // Both pointers stay as passed in; only the callback runs.
    makeCommandMgr();
}

void SelectionManagers::destroy(AdornerMgr*& adorners, SelectionMgr*& selections)
{
    adorners = nullptr;
    selections = nullptr;
}

} // namespace Kv
