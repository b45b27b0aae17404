// The selection service the command definition calls when it switches workspaces.

#include "Model/Selections/SelectionSet.h"
#include "Selections/SelectionMgr.h"
#include "Sessions/AssetSession.h"

namespace Kv {

void clearActiveSessionSelectionSet(AssetSession* session)
{
    if (!session || !session->selectionManager())
        return;
    if (Kr::SelectionSet* set = SelectionMgr::activeSessionSelectionSet())
        set->clear(Kr::SelectionSetClearMode::Notify);
}

} // namespace Kv
