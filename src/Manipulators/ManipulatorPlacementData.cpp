#include "Manipulators/ManipulatorPlacementData.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/TextConversion.h"

namespace Kv {

ManipulatorPlacementData::~ManipulatorPlacementData() = default;

void ManipulatorPlacementData::toJSON(Kr::JSONNode& out) const
{
    out["HUDName"] = Kr::ToHString(HUDName);
    out["HUDItemName"] = Kr::ToHString(HUDItemName);
    out["isCreateHud"] = isCreateHud;
    out["isPlacementDataFetched"] = isPlacementDataFetched;
    out["isInferencingDisabled"] = isInferencingDisabled;
    onToJSON(out);
}

bool ManipulatorPlacementData::fromJSON(const Kr::JSONNode& in)
{
    if (in.exists("HUDName"))
        HUDName = in["HUDName"].asIString();
    if (in.exists("HUDItemName"))
        HUDItemName = in["HUDItemName"].asIString();
    PlacementJSON::readFlag(in, "isCreateHud", isCreateHud);
    PlacementJSON::readFlag(in, "isPlacementDataFetched", isPlacementDataFetched);
    PlacementJSON::readFlag(in, "isInferencingDisabled", isInferencingDisabled);
    return onFromJSON(in);
}

namespace PlacementJSON {

void readFlag(const Kr::JSONRef& in, const char* key, bool& field)
{
    if (!in.exists(key))
        return;
    if (!in[key].get(field))
        field = false;
}

void readNumber(const Kr::JSONRef& in, const char* key, double& field)
{
    if (!in.exists(key))
        return;
    if (!in[key].get(field))
        field = 0.0;
}

} // namespace PlacementJSON

} // namespace Kv
