/*
 * Builds the fixed frame of an asset's scene and supplies the colours and options that go with it.
 * The constructor hangs the model group and then the layer groups under one root, in the order of
 * the Layer values. Override groups follow later, each on its first request.
 */
#include "Scene/SceneAssetAdapter.h"

#include "Scene/NodeChange.h"

namespace Kr::Scene {

SceneAssetAdapter::SceneAssetAdapter()
{
    // Opened without a node, this change takes the root as its node, so the addChild calls below
    // all add to the root.
    NodeChange change;
    m_root = change.createGroupNode(nullptr);
    m_model = NodeChange().createGroupNode(nullptr);
    change.addChild(m_model.get());
    for (auto& layer : m_layers) {
        layer = NodeChange().createGroupNode(nullptr);
        change.addChild(layer.get());
    }
}

SceneAssetAdapter::~SceneAssetAdapter() = default;

Tessel::Graphics::GroupNode* SceneAssetAdapter::getQuorvelOccurrenceOverrideGroup(Tessel::Scene::OverrideType type)
{
    // The lookup inserts a null entry for a new type, which the branch below fills, so later calls
    // return the same group. The groups stand after the layers in order of first request: asking
    // for type 2 and then type 0 puts the group of 2 first.
    auto& group = m_overrideGroups[type];
    if (!group) {
        group = NodeChange().createGroupNode(nullptr);
        NodeChange(m_root.get()).addChild(group.get());
    }
    return group.get();
}

void SceneAssetAdapter::ActiveQuorvelOccurrenceManager(bool active)
{
    m_occurrenceManagerActive = active;
    // Switching off leaves the silent flag as it was.
    if (active)
        m_occurrenceManagerSilent = false;
}

// The scheme's colours, as the default theme has them.
ColorRGBA IEnvironment::ColorHighlighted()
{
    return {0.35f, 0.66f, 1.0f, 1.0f};
}
ColorRGBA IEnvironment::ColorImplicitSelections()
{
    return {0.55f, 0.75f, 1.0f, 1.0f};
}
ColorRGBA IEnvironment::ColorSelected()
{
    return {0.0f, 0.45f, 0.95f, 1.0f};
}
ColorRGBA IEnvironment::ColorSelectedAndHighlighted()
{
    return {0.2f, 0.55f, 1.0f, 1.0f};
}
ColorRGBA IEnvironment::ColorSketchCurvePreselected()
{
    return {0.4f, 0.7f, 1.0f, 1.0f};
}
ColorRGBA IEnvironment::ColorSketchCurveSelected()
{
    return {0.0f, 0.35f, 0.85f, 1.0f};
}
ColorRGBA IEnvironment::ColorUnspecified()
{
    return {0.6f, 0.6f, 0.6f, 1.0f};
}
ColorRGBA IEnvironment::SketchEntityColor()
{
    return {0.1f, 0.1f, 0.1f, 1.0f};
}
ColorRGBA IEnvironment::GetModelEdgeColor()
{
    return {0.0f, 0.0f, 0.0f, 1.0f};
}

GraphicsOptionGroup& GraphicsOptionGroup::get()
{
    // Made on the first call and shared by all callers, so a changed option shows everywhere.
    static GraphicsOptionGroup group;
    return group;
}

} // namespace Kr::Scene
