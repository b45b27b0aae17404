/*
 * Checks that the scene utilities find their scene groups through the installed session lookup,
 * and that they build and change a textured quad on a geometry node. The lookup leads to the
 * current asset, the asset to its adapter and the adapter to the groups; the tests expect null
 * while the lookup or the adapter is absent. The texture tests write to a node, then read its mesh
 * and attributes back.
 */
#include "Common/Scene/SceneUtilitiesDI.h"
#include "Common/Scene/SessionLookups.h"

#include "Support/DesignAdapter.h"

#include "Foundation/Resources/Resource.h"
#include "Model/Documents/Document.h"
#include "Scene/Attributes.h"
#include "Scene/Mesh.h"
#include "Scene/SceneAssetAdapter.h"

#include <gtest/gtest.h>

namespace {

template <class Attribute>
const Attribute& attributeOf(const Tessel::Graphics::ARenderNode& node)
{
    const auto* attribute = node.attribute<Attribute>();
    EXPECT_NE(attribute, nullptr);
    // EXPECT_NE records a failure but does not leave the function, so a missing attribute still
    // needs something to refer to; the static default outlives the call and spares the caller a
    // null dereference.
    static const Attribute none{};
    return attribute ? *attribute : none;
}

} // namespace

TEST(SceneUtilitiesTest, TheSceneGroupsAreThoseOfTheCurrentAssetsSceneAdapter)
{
    EXPECT_EQ(Kv::SceneUtilitiesDI::getActiveEditNode(), nullptr);

    auto* document = Kr::DocumentMgr::get().createDocument(L"Bracket");
    auto* asset = document->createAsset(L"Bracket Design", "DesignAsset");
    Kv::SessionLookups::install([asset] { return asset; }, nullptr);
    // The asset is now found but has no adapter yet, which must also give null.
    EXPECT_EQ(Kv::SceneUtilitiesDI::getPrehighlightSceneNode(), nullptr);

    auto adapter = std::make_unique<DesignAdapter>();
    // Taken before the move: ownership passes to the asset, but the adapter object stays at its
    // address, so the reference still holds.
    auto& scene = adapter->scene;
    asset->adapter(std::move(adapter));
    EXPECT_EQ(Kv::SceneUtilitiesDI::getActiveEditNode(), scene.activeEditScene());
    EXPECT_EQ(Kv::SceneUtilitiesDI::getPrehighlightSceneNode(), scene.prehighlightScene());
    EXPECT_EQ(Kv::SceneUtilitiesDI::getActiveManipulatorSceneRoot(), scene.manipulatorScene());

    // The lookup captured a bare asset pointer, so it goes before the documents are closed.
    Kv::SessionLookups::install(nullptr, nullptr);
    Kr::DocumentMgr::get().closeAll();
}

TEST(SceneUtilitiesTest, ATextureIsASquareOfTheImageSizeWithTheManipulatorSettings)
{
    Kr::StrongRef<Tessel::Graphics::GeometryNode> node(new Tessel::Graphics::GeometryNode(nullptr, true));
    const Kr::ImageResource image(L"Handle", L"/images/handle.png", 16, 8);

    Kv::SceneUtilitiesDI::createTexture2(node.get(), &image, OvGePoint2d(10.0, 20.0), false, 0.9f, 0.3f, 5);
    const auto* mesh = node->mesh();
    ASSERT_NE(mesh, nullptr);
    // The last argument, 5, comes out as 15 here and in the override priority, yet as plain 5 in
    // the selectability below.
    EXPECT_EQ(node->levelOfDetail(), 15);
    EXPECT_EQ(mesh->primitiveKind(), 4);
    // The quad is centred on the given point and sized by the image divided by the pixel scale: 16
    // / 0.5 = 32 wide gives x from 10 - 16 = -6 to 26, and 8 / 0.5 = 16 high gives y from 12 to
    // 28.
    EXPECT_EQ(mesh->vertices().points(), (Kr::Scene::Float3Vec{{-6, 12, 0}, {26, 12, 0}, {26, 28, 0}, {-6, 28, 0}}));
    EXPECT_EQ(mesh->vertices().textureCoordinates(), (Kr::Scene::Float2Vec{{0, 1}, {1, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(mesh->indices(), (std::vector<unsigned>{0, 1, 2, 2, 3, 0}));

    const auto& effect = attributeOf<Kr::Scene::OccludedEffectAttribute>(*node);
    EXPECT_EQ(effect.imagePath, L"/images/handle.png");
    EXPECT_EQ(effect.visibleOpacity, 0.9f);
    EXPECT_EQ(effect.occludedOpacity, 0.3f);
    EXPECT_EQ(effect.override.priority, 15);
    EXPECT_EQ(attributeOf<Kr::Scene::PixelScaleAttribute>(*node).scale, 0.5);
    EXPECT_FALSE(node->hasAttribute(Kr::Scene::EAttributeType::Selectability));

    Kv::SceneUtilitiesDI::createTexture2(node.get(), &image, OvGePoint2d(0.0, 0.0), true, 1.0f, 0.7f, 5);
    const auto& selectable = attributeOf<Kr::Scene::SelectabilityAttribute>(*node);
    EXPECT_EQ(selectable.value, 5);
    auto* qualifier = Kr::queryInterface<Kr::Scene::IAlphaImageSelectionQualifier>(selectable.qualifier.get());
    ASSERT_NE(qualifier, nullptr);
    EXPECT_EQ(qualifier->imagePath(), L"/images/handle.png");
}

TEST(SceneUtilitiesTest, ReplacingATextureSwapsTheImageAndSelectability)
{
    Kr::StrongRef<Tessel::Graphics::GeometryNode> node(new Tessel::Graphics::GeometryNode(nullptr, true));
    const Kr::ImageResource image(L"Handle", L"/images/handle.png", 4, 4);
    Kv::SceneUtilitiesDI::createTexture2(node.get(), &image, OvGePoint2d(0.0, 0.0), true, 1.0f, 0.5f, 3);

    Kr::Scene::NodeChange change(node.get());
    Kv::SceneUtilitiesDI::replaceTexture(change, L"/images/pressed.png", true, 0.8f);
    change.close();
    const auto& effect = attributeOf<Kr::Scene::OccludedEffectAttribute>(*node);
    EXPECT_EQ(effect.imagePath, L"/images/pressed.png");
    EXPECT_EQ(effect.visibleOpacity, 0.8f);
    // replaceTexture takes no occluded opacity; the constant is applied rather than a value from
    // the caller.
    EXPECT_EQ(effect.occludedOpacity, Kv::SceneUtilitiesDI::MANIPULATOR_OCCLUDED_OPACITY);
    const auto& selectable = attributeOf<Kr::Scene::SelectabilityAttribute>(*node);
    // The 3 given at creation is not carried over.
    EXPECT_EQ(selectable.value, 0);
}
