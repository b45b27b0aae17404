/*
 * Carries paths between selections or occurrences and JSON, leaving the spelling and reading of
 * the text to `OnkMgr`. Each method obtains its whole result before it touches the output, which
 * is how a failure leaves that output unchanged.
 */
#include "Model/Paths/OccurrencePathConvertor.h"

#include "Foundation/Data/JSON.h"
#include "Model/Paths/ObjectPath.h"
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
    // Asked first because `hitPoint` answers the origin when there is no pick, which would look
    // like a real point.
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

bool OccurrencePathConvertor::OccurrencePathToJSON(const BaseOccurrencePath& path, JSONRef& out)
{
    const std::wstring text = OnkMgr::get().objectPathToString(path.objectPath());
    if (text.empty())
        return false;
    out.makeEmptyObject();
    out["path"] = text;
    return true;
}

bool OccurrencePathConvertor::JSONToOccurrencePath(const JSONRef& in, BaseOccurrencePath& path)
{
    std::wstring text;
    if (!in["path"].get(text))
        return false;
    ObjectPath read = OnkMgr::get().stringToObjectPath(text);
    if (read.empty())
        return false;
    // Replaces the whole value, so the path read back has an empty chain of instances.
    path = BaseOccurrencePath(std::move(read));
    return true;
}

} // namespace Kr::Comp
