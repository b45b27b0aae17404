/*
 * Builds, refreshes and removes the scene node that shows one occurrence's on or off image. Both
 * ways to realise end in one routine that makes the node at most once, and both ways to remove end
 * in one that takes it out and drops the reference. That reference doubles as the realised flag:
 * while it is null, updates and removals return at once, and after a removal the entry can be
 * realised again.
 */
#include "Manipulators/Patterns/GridEntry.h"

#include "Common/Resources/Resources.h"
#include "Common/Scene/SceneUtilitiesDI.h"
#include "Foundation/Resources/Resource.h"
#include "Scene/NodeChange.h"

namespace Kv {

namespace {

/// The glyph turns about the screen's up direction toward the viewer.
constexpr int billboardStyle = 1;
constexpr int allVisibilityLevels = 15;

} // namespace

GridEntry::GridEntry() = default;

GridEntry::~GridEntry() = default;

Kr::ImageResource* GridEntry::getImageResource() const
{
    return m_suppressed ? Resources::ManipulatorOccurrenceOff() : Resources::ManipulatorOccurrenceOn();
}

void GridEntry::realizeEntryDisplay(Kr::Scene::INodeSource* source, Kr::Scene::NodeChange& change)
{
    realize(source, &change);
}

void GridEntry::realizeEntryDisplay(Kr::Scene::INodeSource* source)
{
    realize(source, nullptr);
}

void GridEntry::realize(Kr::Scene::INodeSource* source, Kr::Scene::NodeChange* change)
{
    if (m_geometryNode)
        return;
    Kr::Scene::NodeChange own;
    m_geometryNode = own.createGeometryNode(source, true);
    if (!m_geometryNode)
        return;
    SceneUtilitiesDI::createTexture2(m_geometryNode.get(), getImageResource(), OvGePoint2d(0.0, 0.0), true,
                                     SceneUtilitiesDI::MANIPULATOR_VISIBLE_OPACITY,
                                     SceneUtilitiesDI::MANIPULATOR_OCCLUDED_OPACITY, 1);
    // The derived class is asked once per realisation, so whatever its qualifier is built from
    // must be set beforehand; a later change does not reach the node.
    own.qualifier(entryQualifier());
    own.billBoard({0.0, 0.0, 0.0}, billboardStyle, {0.0, 1.0, 0.0}, false, 0, false);
    own.depthPriority(m_depthPriority, true, 1, false);
    own.close();

    if (change) {
        change->addChild(m_geometryNode.get());
        return;
    }
    if (!source || !source->renderNode())
        return;
    Kr::Scene::NodeChange parent(source->renderNode());
    parent.addChild(m_geometryNode.get());
}

void GridEntry::removeEntryDisplay(Kr::Scene::NodeChange& change)
{
    remove(change);
}

void GridEntry::removeEntryDisplay(Kr::Scene::INodeSource* source)
{
    if (!m_geometryNode)
        return;
    Kr::Scene::NodeChange parent(source ? source->renderNode() : nullptr);
    remove(parent);
}

void GridEntry::remove(Kr::Scene::NodeChange& change)
{
    if (!m_geometryNode)
        return;
    {
        // The inner block ends the change on the glyph's own node before the parent's change takes
        // that node out and the reference is dropped.
        Kr::Scene::NodeChange own(m_geometryNode.get());
        own.clearSource();
    }
    change.removeChild(m_geometryNode.get());
    m_geometryNode.reset();
}

void GridEntry::updateEntryDisplay()
{
    if (!m_geometryNode)
        return;
    Kr::Scene::NodeChange own(m_geometryNode.get());
    SceneUtilitiesDI::replaceTexture(own, getImageResource()->localPath(false), false,
                                     SceneUtilitiesDI::MANIPULATOR_VISIBLE_OPACITY);
}

// Without `update` the flag and the drawn image may differ until the next `updateEntryDisplay` or
// realisation, as both choose the image from the flag.
void GridEntry::setSuppressed(bool suppressed, bool update)
{
    m_suppressed = suppressed;
    if (update)
        updateEntryDisplay();
}

void GridEntry::updateSelectability(bool selectable)
{
    if (!m_geometryNode)
        return;
    Kr::Scene::NodeChange own(m_geometryNode.get());
    own.selectability(selectable, 0, {}, false, 0, false);
}

void GridEntry::updateVisibility(bool visible)
{
    if (!m_geometryNode)
        return;
    Kr::Scene::NodeChange own(m_geometryNode.get());
    own.visibility(visible, true, allVisibilityLevels);
}

} // namespace Kv
