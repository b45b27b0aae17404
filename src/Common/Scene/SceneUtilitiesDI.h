#pragma once

#include "Common/Export.h"

#include "Geometry/OvGePoint2d.h"
#include "Scene/NodeChange.h"
#include "Scene/Nodes.h"

#include <cstdint>
#include <string>

namespace Kr {
class ImageResource;
}

namespace Kv {

/// Scene work that needs no device: the adornment groups of the current document's scene, and the
/// textured square that shows an image in the scene with the settings of manipulators.
class KV_API SceneUtilitiesDI {
public:
    static const std::uint8_t MANIPULATOR_PRIORITY;
    static const float MANIPULATOR_OCCLUDED_OPACITY;
    static const float MANIPULATOR_VISIBLE_OPACITY;

    /// Each null when there is no current asset session, asset or scene adapter.
    static Tessel::Graphics::GroupNode* getActiveEditNode();
    static Tessel::Graphics::GroupNode* getPrehighlightSceneNode();
    static Tessel::Graphics::GroupNode* getActiveManipulatorSceneRoot();

    /// Gives the node a square of the image's size centred at `center`, scaled by pixel size, with
    /// the image's occluded effect; when `selectable`, a hit counts where the image is opaque and
    /// the node's selection value is `selectionValue`. Nothing for a null node or image.
    static void createTexture2(Tessel::Graphics::ARenderNode* node, const Kr::ImageResource* image,
                               const OvGePoint2d& center, bool selectable, float opacity, float occludedOpacity,
                               int selectionValue);
    static void createTexture2(Tessel::Graphics::GeometryNode* node, const Kr::ImageResource* image,
                               const OvGePoint2d& center, bool selectable, float opacity, float occludedOpacity,
                               int selectionValue);
    static void createTexture2(const Kr::Scene::ITypedRefBase<Tessel::Graphics::ARenderNode>& node,
                               const Kr::ImageResource* image, const OvGePoint2d& center, bool selectable,
                               float opacity, float occludedOpacity, int selectionValue);

    /// Puts another image on a node built by `createTexture2`.
    static void replaceTexture(Kr::Scene::NodeChange& change, std::wstring imagePath, bool selectable, float opacity);

private:
    SceneUtilitiesDI() = delete;
};

} // namespace Kv
