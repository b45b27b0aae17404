/*
 * Writes and reads the fields shared by all kinds of placement record, then hands the same JSON
 * node to the kind through onToJSON or onFromJSON. The scene path is stored as a logical
 * occurrence path and turned back into a scene path on reading, so the two private path methods
 * have to stay mirror images of each other.
 */
#include "Manipulators/ManipulatorPlacementData.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/TextConversion.h"
#include "Manipulators/PlacementRecordFields.h"
#include "Model/Paths/OccurrencePathConvertor.h"

namespace Kv {

ManipulatorPlacementData::~ManipulatorPlacementData() = default;

void ManipulatorPlacementData::toJSON(Kr::JSONNode& out) const
{
    out["HUDName"] = Kr::ToHString(HUDName);
    out["HUDItemName"] = Kr::ToHString(HUDItemName);
    out["isCreateHud"] = isCreateHud;
    out["isPlacementDataFetched"] = isPlacementDataFetched;
    writeOccurrencePath(out);
    out["isInferencingDisabled"] = isInferencingDisabled;
    onToJSON(out);
}

bool ManipulatorPlacementData::fromJSON(const Kr::JSONNode& in)
{
    // A document whose text was refused holds no record; read as null, it would pass as one whose
    // keys are all missing.
    if (!in.isValid())
        return false;
    if (in.exists("HUDName"))
        HUDName = in["HUDName"].asIString();
    if (in.exists("HUDItemName"))
        HUDItemName = in["HUDItemName"].asIString();
    PlacementJSON::readFlag(in, "isCreateHud", isCreateHud);
    PlacementJSON::readFlag(in, "isPlacementDataFetched", isPlacementDataFetched);
    PlacementJSON::readFlag(in, "isInferencingDisabled", isInferencingDisabled);
    readOccurrencePath(in);
    // The base fields are already assigned at this point, and a false from the kind does not undo
    // them.
    return onFromJSON(in);
}

void ManipulatorPlacementData::writeOccurrencePath(Kr::JSONNode& out) const
{
    const Kr::ObjectPath logical = Kr::Scene::NodePath::scenePathToLogicalPath(nodePath);
    // An empty path writes no key, so it does not clear a path on reading: a record that already
    // holds a path keeps it when it reads such a document.
    if (logical.empty())
        return;
    Kr::JSONNode occurrence;
    // The key is added only after the conversion succeeds, which keeps a half-written path out of
    // the document.
    if (Kr::Comp::OccurrencePathConvertor::OccurrencePathToJSON(Kr::Comp::BaseOccurrencePath(logical), occurrence))
        out["occurrencePath"] = occurrence;
}

void ManipulatorPlacementData::readOccurrencePath(const Kr::JSONNode& in)
{
    if (!in.exists("occurrencePath"))
        return;
    Kr::Comp::BaseOccurrencePath occurrence;
    // A path that cannot be parsed is skipped without making fromJSON fail; nodePath keeps its
    // value.
    if (!Kr::Comp::OccurrencePathConvertor::JSONToOccurrencePath(in["occurrencePath"], occurrence))
        return;
    // A path that no node of the scene shows leaves the record where it was.
    if (Kr::Scene::NodePath scene = Kr::Scene::NodePath::logicalPathToScenePath(occurrence.objectPath());
        !scene.empty())
        nodePath = std::move(scene);
}

namespace PlacementJSON {

void readFlag(const Kr::JSONRef& in, const char* key, bool& field)
{
    PlacementFields::read(in, key, field);
}

void readNumber(const Kr::JSONRef& in, const char* key, double& field)
{
    PlacementFields::read(in, key, field);
}

} // namespace PlacementJSON

} // namespace Kv
