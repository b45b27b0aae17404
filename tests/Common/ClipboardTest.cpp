/*
 * Checks a clipboard of object paths against real documents: what adding, removing and clearing do
 * to its list, and how it drops paths when the entities or assets behind them go. SetUp builds two
 * designs and a clipboard; the tests add paths made from their entities and compare paths() with
 * the expected list, order included. The clipboard learns of deletions and closings by itself, so
 * several tests change the model and then look at the list without calling the clipboard in
 * between.
 */
#include "Common/Clipboard/Clipboard.h"

#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentEvents.h"

#include <gtest/gtest.h>

namespace {

/// A clipboard beside two designs: a body with a face in the first, a body in the second.
class ClipboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        document = Kr::DocumentMgr::get().createDocument(L"Bracket");
        asset = document->createAsset(L"Bracket Design", "DesignAsset");
        // The smart pointer returned here is gone after the statement, so the raw pointer relies
        // on the asset to keep the entity alive.
        body = asset->createEntity(Kr::EntityMetaType::find("Body")).get();
        face = asset->createEntity(Kr::EntityMetaType::find("Face"), body).get();
        otherDocument = Kr::DocumentMgr::get().createDocument(L"Gear");
        otherAsset = otherDocument->createAsset(L"Gear Design", "DesignAsset");
        otherBody = otherAsset->createEntity(Kr::EntityMetaType::find("Body")).get();
        clipboard = Kv::Clipboard::make();
    }
    void TearDown() override
    {
        // The clipboard goes while the entities its paths name still exist.
        clipboard->destroy();
        Kr::DocumentMgr::get().closeAll();
    }

    Kr::Document* document = nullptr;
    Kr::Asset* asset = nullptr;
    Kr::Entity* body = nullptr;
    Kr::Entity* face = nullptr;
    Kr::Document* otherDocument = nullptr;
    Kr::Asset* otherAsset = nullptr;
    Kr::Entity* otherBody = nullptr;
    Kv::Clipboard* clipboard = nullptr;
};

} // namespace

TEST_F(ClipboardTest, ANewClipboardIsAnEmptyCut)
{
    EXPECT_TRUE(clipboard->cutOperation());
    EXPECT_FALSE(clipboard->copyOperation());
    EXPECT_TRUE(clipboard->paths().empty());
}

TEST_F(ClipboardTest, AddingTheOtherKindEmptiesTheClipboardFirst)
{
    const auto p = Kr::ObjectPath::make(face);
    const auto q = Kr::ObjectPath::make(otherBody);
    // The second argument of add is the kind: false for a copy, true for a cut.
    clipboard->add(p, false);
    EXPECT_TRUE(clipboard->copyOperation());
    clipboard->add(q, true);
    EXPECT_EQ(clipboard->paths(), std::vector<Kr::ObjectPath>{q});
    EXPECT_TRUE(clipboard->cutOperation());
    // The copied path's entities are no longer observed.
    EXPECT_FALSE(face->hasEntityObserver(clipboard->query<Kr::IEntityObserver>()));
}

TEST_F(ClipboardTest, RemoveTakesOneEqualPathAndIgnoresOthers)
{
    const auto p = Kr::ObjectPath::make(face);
    // Equal paths are kept as duplicates: two adds give size 2, removing an unknown path changes
    // nothing, and remove(p) leaves one p.
    clipboard->add(p, true);
    clipboard->add(p, true);
    clipboard->remove(Kr::ObjectPath::make(otherBody));
    EXPECT_EQ(clipboard->paths().size(), 2u);
    clipboard->remove(p);
    EXPECT_EQ(clipboard->paths(), std::vector<Kr::ObjectPath>{p});
}

TEST_F(ClipboardTest, DeletingAnEntityRemovesEveryPathThroughItAndNoOther)
{
    const auto facePath = Kr::ObjectPath::make(face);
    const auto bodyPath = Kr::ObjectPath::make(body);
    const auto otherPath = Kr::ObjectPath::make(otherBody);
    clipboard->add(facePath, false);
    clipboard->add(otherPath, false);
    clipboard->add(facePath, false);
    clipboard->add(bodyPath, false);
    auto* observer = clipboard->query<Kr::IEntityObserver>();
    ASSERT_NE(observer, nullptr);
    EXPECT_TRUE(face->hasEntityObserver(observer));

    // The list is face, other, face, body. Deleting the face drops both face entries and keeps
    // other before body; the body path stays because it does not run through the face.
    ASSERT_TRUE(asset->deleteEntity(face));
    EXPECT_EQ(clipboard->paths(), (std::vector<Kr::ObjectPath>{otherPath, bodyPath}));

    ASSERT_TRUE(asset->deleteEntity(body));
    EXPECT_EQ(clipboard->paths(), std::vector<Kr::ObjectPath>{otherPath});
}

TEST_F(ClipboardTest, ClosingAnAssetRemovesItsPathsOnly)
{
    const auto facePath = Kr::ObjectPath::make(face);
    const auto otherPath = Kr::ObjectPath::make(otherBody);
    clipboard->add(facePath, true);
    clipboard->add(otherPath, true);

    // The notice before the change, and the closing of an asset marked for deletion, change nothing.
    Kr::AssetEvent before(asset, Kr::Event::Before);
    Kr::AssetEventSource::get().fireAssetClosing(&before);
    asset->markForDelete(true);
    Kr::AssetEvent marked(asset, Kr::Event::After);
    Kr::AssetEventSource::get().fireAssetDeleting(&marked);
    EXPECT_EQ(clipboard->paths().size(), 2u);
    // The mark must go before the real close below, since the closing of a marked asset leaves the
    // paths alone.
    asset->markForDelete(false);

    Kr::DocumentMgr::get().closeDocument(document);
    EXPECT_EQ(clipboard->paths(), std::vector<Kr::ObjectPath>{otherPath});
}

TEST_F(ClipboardTest, APathWithoutEntitiesStaysUntilCleared)
{
    // With no entity in the path, no deletion or closing concerns it, so clear is what takes it
    // out.
    Kr::ObjectPath empty;
    clipboard->add(empty, true);
    Kr::DocumentMgr::get().closeAll();
    EXPECT_EQ(clipboard->paths().size(), 1u);
    clipboard->clear();
    EXPECT_TRUE(clipboard->paths().empty());
    EXPECT_TRUE(clipboard->cutOperation());
}

TEST_F(ClipboardTest, ItAnswersForItselfAndItsObserverPart)
{
    EXPECT_EQ(clipboard->query<Kv::Clipboard>(), clipboard);
    EXPECT_TRUE(clipboard->isSameOrDerivedFrom(Kr::IEntityObserver::interfaceId()));
    Kr::InterfaceList ids;
    clipboard->getInterfaces(ids);
    // A minimum, not an exact count: the test fixes the first two places and leaves the order of
    // the rest open.
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids[0], Kv::Clipboard::interfaceId());
    EXPECT_EQ(ids[1], Kr::Object::interfaceId());
    EXPECT_NE(Kr::InterfaceRegister::find("Kv::Clipboard"), nullptr);
}
