/*
 * Checks how placement records are written to JSON and read back, and which class ids placement
 * and reference records answer to. Round trips go from toJSON() through the node's text into a
 * fresh record, so they cover the written form and not just the node in memory. The other reading
 * tests start from hand-written JSON to show what missing, unreadable or unresolvable values do to
 * a record. PlainRecord stands in for a kind that adds nothing, which leaves only the base's
 * behaviour to be seen.
 */
#include "Foundation/Data/JSON.h"
#include "Manipulators/Linear/LinearManipulator.h"
#include "Manipulators/Linear/PointOnLineManipulator.h"
#include "Model/Documents/Document.h"
#include "Scene/Nodes.h"

#include <gtest/gtest.h>

namespace {

/// A record kind without keys or an id of its own, to see the base alone.
struct PlainRecord : Kv::ManipulatorPlacementData {
    // Returned as the kind's verdict on reading, so a test can make fromJSON() fail without any
    // bad input.
    bool answer = true;

protected:
    void onToJSON(Kr::JSONNode&) const override {}
    bool onFromJSON(const Kr::JSONNode&) override { return answer; }
};

} // namespace

TEST(ManipulatorPlacementDataTest, ALinearRecordWritesItsKeysAfterTheBaseKeysAndReadsThemBack)
{
    Kv::LinearManipulatorPlacementData record;
    // The letter outside ASCII shows whether wide text survives the way through the JSON text.
    record.HUDName = L"Extrüde";
    record.HUDItemName = L"Distance";
    record.isCreateHud = true;
    record.isPlacementDataFetched = true;
    record.initialPosition = OvGePoint3d(1, 2, 3);
    record.currentPosition = OvGePoint3d(1, 2, 8);
    record.direction = OvGeVector3d(0, 0, 1);
    record.texturePixelOffset = OvGePoint2d(2.5, -3);
    record.wantsBillboard = false;
    record.isAutoFlipDirection = false;

    Kr::JSONNode node;
    record.toJSON(node);
    std::vector<std::string> keys;
    for (const auto& member : node)
        keys.push_back(member.name());
    // The comparison is exact, so a key that is added, dropped or moved fails here. Fields left at
    // their defaults, such as supportsReanchor, are written as well.
    EXPECT_EQ(keys, (std::vector<std::string>{"HUDName", "HUDItemName", "isCreateHud", "isPlacementDataFetched",
                                              "isInferencingDisabled", "initialPosition", "currentPosition",
                                              "direction", "texturePixelOffset", "wantsBillboard",
                                              "isAutoFlipDirection", "supportsReanchor"}))
        << "an empty node path writes no occurrence path";

    Kv::LinearManipulatorPlacementData read;
    EXPECT_TRUE(read.fromJSON(Kr::JSONNode(node.stringify())));
    EXPECT_EQ(read.HUDName, record.HUDName);
    EXPECT_EQ(read.HUDItemName, record.HUDItemName);
    EXPECT_TRUE(read.isCreateHud);
    EXPECT_TRUE(read.isPlacementDataFetched);
    EXPECT_EQ(read.initialPosition, record.initialPosition);
    EXPECT_EQ(read.currentPosition, record.currentPosition);
    EXPECT_EQ(read.direction, record.direction);
    EXPECT_EQ(read.texturePixelOffset, record.texturePixelOffset);
    EXPECT_FALSE(read.wantsBillboard);
    EXPECT_FALSE(read.isAutoFlipDirection);
    // Never set in this test: the default of true has to travel like a value that was set.
    EXPECT_TRUE(read.supportsReanchor);
}

TEST(ManipulatorPlacementDataTest, MissingKeysKeepTheFieldsAndUnreadableFlagsReadAsFalse)
{
    Kv::LinearManipulatorPlacementData record;
    record.HUDName = L"kept";
    record.isCreateHud = true;
    record.direction = OvGeVector3d(1, 0, 0);

    // Two unreadable values end differently: the flag given as "yes" is overwritten with false,
    // while the direction given as "up" leaves (1, 0, 0) in place. Neither makes the read fail.
    EXPECT_TRUE(record.fromJSON(Kr::JSONNode(R"({"wantsBillboard": "yes", "direction": "up"})")));
    EXPECT_EQ(record.HUDName, L"kept");
    EXPECT_TRUE(record.isCreateHud);
    EXPECT_EQ(record.direction, OvGeVector3d(1, 0, 0)) << "unreadable geometry keeps the value";
    EXPECT_FALSE(record.wantsBillboard);
    EXPECT_TRUE(record.supportsReanchor);

    // A quoted word is a JSON string and not a boolean, so even "true" turns the flag set above to
    // false.
    EXPECT_TRUE(record.fromJSON(Kr::JSONNode(R"({"isCreateHud": "true"})")));
    EXPECT_FALSE(record.isCreateHud);
}

TEST(ManipulatorPlacementDataTest, OnlyTheKindDecidesWhetherReadingSucceededAndWhatTheRecordIs)
{
    PlainRecord plain;
    plain.answer = false;
    // The base reads its keys whatever the kind answers, so a failed read still leaves the new
    // HUDName in the record.
    EXPECT_FALSE(plain.fromJSON(Kr::JSONNode(R"({"HUDName": "x"})")));
    EXPECT_EQ(plain.HUDName, L"x");

    // Without an id of its own the record answers as the base alone; asking for the linear kind
    // gives null.
    EXPECT_EQ(plain.query<Kv::LinearManipulatorPlacementData>(), nullptr);
    EXPECT_EQ(plain.query<Kv::ManipulatorPlacementData>(), &plain);

    Kv::LinearManipulatorPlacementData linear;
    // Asking through a base reference shows that the answer follows the object's real class and
    // not the type of the reference.
    const Kv::ManipulatorPlacementData& asBase = linear;
    EXPECT_EQ(asBase.query<Kv::LinearManipulatorPlacementData>(), &linear);
}

TEST(ManipulatorPlacementDataTest, ANodePathThatShowsADesignObjectTravelsAsAnOccurrencePath)
{
    auto* document = Kr::DocumentMgr::get().createDocument(L"Bracket");
    auto* asset = document->createAsset(L"Bracket Design", "DesignAsset");
    auto body = asset->createEntity(Kr::EntityMetaType::find("Body"));
    Kr::StrongRef<Tessel::Graphics::GroupNode> root = Kr::makeStrong<Tessel::Graphics::GroupNode>();
    // Ties the group node to the body. This is the link that lets a path of nodes be written as
    // the path of a design object, and be found again on reading.
    Kr::Scene::NodePath::showsObject(root.get(), Kr::ObjectPath::make(body.get()));

    Kv::LinearManipulatorPlacementData record;
    record.nodePath = Kr::Scene::NodePath::toNode(root.get());
    Kr::JSONNode node;
    record.toJSON(node);
    ASSERT_TRUE(node.exists("occurrencePath"));

    Kv::LinearManipulatorPlacementData read;
    read.fromJSON(Kr::JSONNode(node.stringify()));
    // Reading resolves the occurrence path to the very node it came from, so the root and its tie
    // to the body have to be alive at this point.
    EXPECT_EQ(read.nodePath, record.nodePath);

    Kv::LinearManipulatorPlacementData unresolved;
    // An occurrence path that leads to no object leaves the node path empty.
    unresolved.fromJSON(Kr::JSONNode(R"({"occurrencePath": {"path": "nothing"}})"));
    EXPECT_TRUE(unresolved.nodePath.empty());
    // The document manager is shared by the process, so a document left open would still be there
    // for later tests.
    Kr::DocumentMgr::get().closeAll();
}

TEST(ManipulatorReferenceDataTest, TheBaseRecordAnswersItsOwnIdAndListsNoneWhileADerivedOneListsBoth)
{
    const Kv::ManipulatorReferenceData base;
    const Kv::PointOnLineReferenceData derived;
    Kr::UniqueString* const baseId = Kv::ManipulatorReferenceData::classType();
    Kr::UniqueString* const derivedId = Kv::PointOnLineReferenceData::classType();

    EXPECT_EQ(base.queryInterface(baseId), &base);
    EXPECT_EQ(base.queryInterface(derivedId), nullptr);
    Kr::InterfaceList listed;
    base.getInterfaces(listed);
    // Given both an id and a list, the call answers the id and leaves the list as it was.
    EXPECT_TRUE(Kv::ManipulatorReferenceData::queryInterfaceOrGetInterfaces(baseId, &listed));
    EXPECT_TRUE(listed.empty()) << "neither the record nor the register's query lists an id";

    // The list is reused and must still be empty here, or the exact comparison below would also
    // see older ids.
    derived.getInterfaces(listed);
    EXPECT_EQ(listed, (Kr::InterfaceList{derivedId, baseId}));
    // The cast yields the address of the base part, which is what a query for the base id has to
    // return.
    EXPECT_EQ(derived.queryInterface(baseId), static_cast<const Kv::ManipulatorReferenceData*>(&derived));
}
