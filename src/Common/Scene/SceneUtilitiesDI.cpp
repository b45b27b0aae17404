/*
 * Finds the adornment groups of the current document's scene and shows images in scene nodes as
 * textured squares. The three group getters share one lookup, which goes from the session's
 * current asset to its scene adapter. The `createTexture2` overloads all end in the one that takes
 * a render node, which opens a node change of its own, fills it and closes it. `replaceTexture`
 * works on a change that the caller has opened and leaves closing it to the caller.
 */
#include "Common/Scene/SceneUtilitiesDI.h"

#include "Common/Scene/SessionLookups.h"

#include "Foundation/Resources/Resource.h"
#include "Geometry/OvGePoint3d.h"
#include "Model/Documents/Document.h"
#include "Scene/Attributes.h"
#include "Scene/Mesh.h"
#include "Scene/SceneAssetAdapter.h"

namespace Kv {

const std::uint8_t SceneUtilitiesDI::MANIPULATOR_PRIORITY = 15;
const float SceneUtilitiesDI::MANIPULATOR_OCCLUDED_OPACITY = 0.7f;
const float SceneUtilitiesDI::MANIPULATOR_VISIBLE_OPACITY = 1.0f;

namespace {

constexpr Kr::Scene::ColorRGBA kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr int kLevelOfDetail = 15;

// Nothing is cached, so each call follows whatever asset is current at that moment.
Kr::Scene::SceneAssetAdapter* currentSceneAdapter()
{
    const Kr::Asset* asset = SessionLookups::currentAsset();
    const auto* adapter = asset ? asset->adapter() : nullptr;
    return Kr::queryInterface<Kr::Scene::SceneAssetAdapter>(adapter);
}

} // namespace

Tessel::Graphics::GroupNode* SceneUtilitiesDI::getActiveEditNode()
{
    const auto* adapter = currentSceneAdapter();
    return adapter ? adapter->activeEditScene() : nullptr;
}

Tessel::Graphics::GroupNode* SceneUtilitiesDI::getPrehighlightSceneNode()
{
    const auto* adapter = currentSceneAdapter();
    return adapter ? adapter->prehighlightScene() : nullptr;
}

Tessel::Graphics::GroupNode* SceneUtilitiesDI::getActiveManipulatorSceneRoot()
{
    const auto* adapter = currentSceneAdapter();
    return adapter ? adapter->manipulatorScene() : nullptr;
}

void SceneUtilitiesDI::createTexture2(Tessel::Graphics::ARenderNode* node, const Kr::ImageResource* image,
                                      const OvGePoint2d& center, bool selectable, float opacity, float occludedOpacity,
                                      int selectionValue)
{
    if (!node || !image)
        return;
    Kr::Scene::NodeChange change(node, false);
    int width = 0;
    int height = 0;
    image->size(width, height);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);

    const auto& origin = OvGePoint3d::kOrigin;
    change.pixelScale(0.5, 1.0, {origin.x, origin.y, origin.z}, false, 0, false, false);
    // The drawn effect and the alpha test for hits both use this path, so a hit is judged on the
    // very image that is shown.
    const std::wstring path = image->localPath(false);
    change.occludedEffect(path, kWhite, opacity, occludedOpacity, false, MANIPULATOR_PRIORITY, false);

    const auto x = static_cast<float>(center.x);
    const auto y = static_cast<float>(center.y);
    // The corners lie a full width and height from the centre, so the square is twice the image's
    // size before the 0.5 given to `pixelScale` halves it. A 32 by 16 image centred at (0, 0)
    // spans -32 to 32 and -16 to 16.
    Kr::Scene::Float3Vec points{{x - w, y - h, 0.0f}, {x + w, y - h, 0.0f}, {x + w, y + h, 0.0f}, {x - w, y + h, 0.0f}};
    Kr::Scene::Float3Vec normals(4, Kr::Scene::Float3{0.0f, 0.0f, 1.0f});
    // In the order of `points`: the two lower corners take v = 1 and the two upper ones v = 0, so
    // v falls as y rises.
    Kr::Scene::Float2Vec textureCoordinates{{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    // Two triangles share the diagonal from corner 0 to corner 2. Both run counter-clockwise seen
    // from +z, in agreement with the normals; a changed corner order must keep this.
    auto mesh =
        Kr::Scene::Devices::ISimpleMesh::make(Kr::Scene::Devices::ISimpleMesh::kTriangles, std::move(points),
                                              std::move(normals), std::move(textureCoordinates), {0, 1, 2, 2, 3, 0});
    change.geometry(std::move(mesh), kLevelOfDetail);

    if (selectable)
        change.selectability(true, selectionValue, Kr::Scene::IAlphaImageSelectionQualifier::make(path), false, 0,
                             false);
    change.close();
}

void SceneUtilitiesDI::createTexture2(Tessel::Graphics::GeometryNode* node, const Kr::ImageResource* image,
                                      const OvGePoint2d& center, bool selectable, float opacity, float occludedOpacity,
                                      int selectionValue)
{
    // A null node is passed on as null, and the overload above then does nothing.
    createTexture2(node ? Kr::ToBaseNode(node) : nullptr, image, center, selectable, opacity, occludedOpacity,
                   selectionValue);
}

void SceneUtilitiesDI::createTexture2(const Kr::Scene::ITypedRefBase<Tessel::Graphics::ARenderNode>& node,
                                      const Kr::ImageResource* image, const OvGePoint2d& center, bool selectable,
                                      float opacity, float occludedOpacity, int selectionValue)
{
    createTexture2(node.get(), image, center, selectable, opacity, occludedOpacity, selectionValue);
}

void SceneUtilitiesDI::replaceTexture(Kr::Scene::NodeChange& change, std::wstring imagePath, bool selectable,
                                      float opacity)
{
    change.removeAttribute(static_cast<int>(Kr::Scene::EAttributeType::OccludedEffect));
    // The occluded opacity is the constant here, not the one once given to `createTexture2`: a
    // node created with 0.3 has 0.7 after a replacement.
    change.occludedEffect(imagePath, kWhite, opacity, MANIPULATOR_OCCLUDED_OPACITY, false, MANIPULATOR_PRIORITY, false);
    if (selectable) {
        // The old qualifier tests the old image's alpha, so it has to go with it. The new
        // selection value is 0, whatever value the node had; without `selectable` the node's
        // selectability stays as it was.
        change.removeAttribute(static_cast<int>(Kr::Scene::EAttributeType::Selectability));
        change.selectability(true, 0, Kr::Scene::IAlphaImageSelectionQualifier::make(std::move(imagePath)), false, 0,
                             false);
    }
}

} // namespace Kv
