/*
 * Supplies the default pass-through answer for selections and instantiates the hook base.
 */
#include "Selections/SelectionCommands.h"

#include "Model/Selections/Selection.h"

namespace Kv {

// Pairs with the header's `extern template`, which suppresses implicit instantiation elsewhere.
template class InstalledHooks<SelectionCommands>;

Kr::StrongRef<Kr::Selection> SelectionCommands::filterSelection(AssetSession*,
                                                                const Kr::StrongRef<Kr::Selection>& selection,
                                                                Kr::SelectionFilterContext*)
{
    return selection;
}

} // namespace Kv
