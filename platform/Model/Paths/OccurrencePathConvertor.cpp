#include "Model/Paths/OccurrencePathConvertor.h"

#include "Foundation/Data/JSON.h"
#include "Model/Selections/Selection.h"

namespace Kr::Comp {

bool OccurrencePathConvertor::SelectionToJSON(const StrongRef<Selection>& selection, JSONRef& out)
{
    const auto* logical = dynamic_cast<const LogicalSelection*>(selection.get());
    if (!logical)
        return false;
    const std::wstring path = logical->toText();
    if (path.empty())
        return false;
    out.makeEmptyObject();
    out["path"] = path;
    if (logical->hasHitInfo(HitInfoKind::Picked)) {
        const OvGePoint3d point = logical->hitPoint(HitInfoKind::Picked);
        JSONRef hit = out["hitPoint"];
        hit.makeEmptyArray();
        hit.push_back(point.x);
        hit.push_back(point.y);
        hit.push_back(point.z);
    }
    return true;
}

} // namespace Kr::Comp
