#include "ModelFixture.h"

#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/DocumentServices.h"

namespace {

TEST_F(ModelTest, ValidityIsAnsweredForDeadPointersWithoutTouchingThem)
{
    auto* other = Kr::DocumentMgr::get().createDocument(L"Lid");
    const Kr::Asset* otherAsset = other->createAsset(L"Lid Design", "DesignAsset");
    EXPECT_TRUE(Kr::DocumentMgr::get().isValid(other));
    EXPECT_TRUE(Kr::AssetUtil::isValidAsset(otherAsset, true));

    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(other));
    EXPECT_FALSE(Kr::AssetUtil::isValidAsset(otherAsset));
    EXPECT_FALSE(Kr::DocumentMgr::get().closeDocument(other));
    EXPECT_FALSE(Kr::AssetUtil::isValidAsset(nullptr));
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 1u);
}

TEST_F(ModelTest, AListenerThatClosesAClosingDocumentAgainLeavesTheCloseToTheFirst)
{
    struct Recloser : Kr::AssetEventSite {
        Kr::Document* closing = nullptr;
        int refused = 0;
        Recloser() { Kr::AssetEventSource::get().subscribe(this, {}, true); }
        ~Recloser() override { Kr::AssetEventSource::get().unsubscribe(this, {}); }
        void assetClosing(Kr::AssetEvent* event) override
        {
            if (event->timing() == Kr::Event::After && event->asset()->document() == closing)
                refused += !Kr::DocumentMgr::get().closeDocument(closing);
        }
    } recloser;
    auto* other = Kr::DocumentMgr::get().createDocument(L"Lid");
    other->createAsset(L"Lid Design", "DesignAsset");
    recloser.closing = other;

    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(other));
    EXPECT_EQ(recloser.refused, 1);
    EXPECT_FALSE(Kr::DocumentMgr::get().isValid(other));
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 1u);
}

TEST_F(ModelTest, AnEntityHeldPastItsDocumentNoLongerReachesIt)
{
    Kr::StrongRef<Kr::Entity> body(makeBody(1.0));
    // Previews make many entities that die with their aborted steps; the held one is still reached.
    for (int preview = 0; preview < 300; ++preview) {
        transactions->start(L"Preview", "PreviewCommand");
        asset->createEntity(faceType(), body.get());
        transactions->abort();
    }
    Kr::DocumentMgr::get().closeAll();
    EXPECT_FALSE(body->isAlive());
    EXPECT_EQ(body->asset(), nullptr);
}

TEST_F(ModelTest, TheFirstEntityOfATypeIsTheLiveOneWithTheLowestId)
{
    Kr::Entity* first = makeBody(1.0);
    Kr::Entity* face = asset->createEntity(faceType(), first).get();
    Kr::Entity* second = makeBody(2.0);
    EXPECT_EQ(asset->firstEntity(bodyType()), first);
    EXPECT_EQ(asset->firstEntity(faceType()), face);
    EXPECT_EQ(asset->firstEntity(nullptr), nullptr);

    transactions->start(L"Delete", "DeleteCommand");
    ASSERT_TRUE(asset->deleteEntity(first));
    transactions->commit();
    EXPECT_EQ(asset->firstEntity(bodyType()), second);
    EXPECT_EQ(asset->firstEntity(faceType()), nullptr) << "the face went with its body";
    EXPECT_EQ(asset->entities(), std::vector<Kr::Entity*>{second});

    ASSERT_TRUE(transactions->undo());
    EXPECT_EQ(asset->firstEntity(bodyType()), first);
    EXPECT_EQ(asset->firstEntity(faceType()), face);
}

TEST_F(ModelTest, LocksCountAndSurviveAClosedDocument)
{
    auto* other = Kr::DocumentMgr::get().createDocument(L"Lid");
    {
        Kr::DocumentLocker outer(L"outer", {document, other});
        {
            Kr::DocumentLocker inner(L"inner", {document});
            EXPECT_EQ(document->lockReasons(), (std::vector<std::wstring>{L"outer", L"inner"}));
        }
        EXPECT_EQ(document->lockReasons(), std::vector<std::wstring>{L"outer"});
        EXPECT_TRUE(other->isLocked());
        Kr::DocumentMgr::get().closeDocument(other);
    }
    EXPECT_FALSE(document->isLocked());
}

TEST_F(ModelTest, ReferencedDocumentsAreFoundThroughEveryLevel)
{
    auto* lid = Kr::DocumentMgr::get().createDocument(L"Lid");
    auto* screw = Kr::DocumentMgr::get().createDocument(L"Screw");
    auto* lidAsset = lid->createAsset(L"Lid Design", "DesignAsset");
    auto* screwAsset = screw->createAsset(L"Screw Design", "DesignAsset");
    asset->addReferencedAsset(lidAsset);
    lidAsset->addReferencedAsset(screwAsset);
    screwAsset->addReferencedAsset(asset);

    auto& dependencies = Kr::AssetDependencyMgr::get();
    EXPECT_EQ(dependencies.refdDocuments(document), std::set<Kr::Document*>{lid});
    EXPECT_EQ(dependencies.refdDocumentsAll(document), (std::set<Kr::Document*>{lid, screw}));

    std::vector<Kr::Asset*> assets;
    asset->refdAssets(assets, false, true);
    EXPECT_EQ(assets, (std::vector<Kr::Asset*>{lidAsset, screwAsset}));

    Kr::DocumentMgr::get().closeDocument(screw);
    EXPECT_EQ(dependencies.refdDocumentsAll(document), std::set<Kr::Document*>{lid});
}

TEST_F(ModelTest, AutoSaveAndEditInPlaceKeepReadableState)
{
    auto& autoSave = Kr::AutoSaveController::get();
    autoSave.disable(document, true);
    autoSave.disable(document);
    EXPECT_FALSE(autoSave.isEnabled(document));
    EXPECT_EQ(autoSave.disableCount(document), 2);
    autoSave.enable(document);
    autoSave.enable(document);
    autoSave.enable(document);
    EXPECT_TRUE(autoSave.isEnabled(document));

    auto* part = document->createAsset(L"Part", "DesignAsset");
    auto& eip = Kr::EIPMgr::get();
    EXPECT_EQ(eip.contextAsset(part), nullptr);
    eip.beginEditInPlace(part, asset, true);
    EXPECT_TRUE(eip.isEditInPlaceSessionActive());
    EXPECT_EQ(eip.contextAsset(part), asset);
    EXPECT_EQ(eip.contextAsset(asset), nullptr);
    EXPECT_TRUE(eip.associativeEIPEdit());
    eip.endEditInPlace();
    EXPECT_EQ(eip.editingAsset(), nullptr);
}

TEST_F(ModelTest, AssetsAreFoundByTypeAndReadOnlyDocumentsCannotBeMarkedDirty)
{
    auto* sketch = document->createAsset(L"Sketch", "SketchAsset");
    auto* second = document->createAsset(L"Second", "DesignAsset");
    EXPECT_EQ(document->findAssets("DesignAsset"), (std::vector<Kr::Asset*>{asset, second}));
    EXPECT_EQ(document->findAssets("DesignAsset", false), std::vector<Kr::Asset*>{asset});
    EXPECT_EQ(document->findAsset(L"Sketch"), sketch);
    EXPECT_TRUE(asset->canMarkDirty());
    document->readOnly(true);
    EXPECT_FALSE(asset->canMarkDirty());
}

} // namespace
