/*
 * Shows a bounded plane as a flat, see-through box while a command preview is active. The setters
 * only store values; onActivate passes the stored plane to CreateGeometryNode, which reads the
 * colour and the optional pixel scale, builds the box and adds it to the active edit node. The
 * result is kept in m_node so that onDeactivate can remove that same box. Values set after
 * activation therefore do not reach a box that is already built.
 */
#include "CommandFramework/Previews/BoundedPlanePreview.h"

#include "Scene/NodeChange.h"
#include "Selections/AdornerMgr.h"

namespace Kv {

namespace {
constexpr float kPlaneVisibleOpacity = 1.0f;
constexpr float kPlaneOccludedOpacity = 0.4f;
constexpr float kPlaneOpacity = 0.2f;

Kr::Scene::Double3 toDouble3(const OvGeVector3d& vector)
{
    return {vector.x, vector.y, vector.z};
}
} // namespace

Kr::StrongRefCreator<BoundedPlanePreview> BoundedPlanePreview::make(OvGeBoundedPlane plane, const std::string& id,
                                                                    const Kr::Color& color)
{
    return Kr::StrongRefCreator<BoundedPlanePreview>(new BoundedPlanePreview(std::move(plane), id, color));
}

BoundedPlanePreview::BoundedPlanePreview(OvGeBoundedPlane plane, const std::string& id, const Kr::Color& color)
    : CommandPreview(id, true)
    , m_plane(std::move(plane))
    , m_color(color)
{
}

BoundedPlanePreview::~BoundedPlanePreview() = default;

void BoundedPlanePreview::pixelScale(double scale, double secondFactor, const OvGePoint3d& anchor)
{
    // The record is allocated once and later calls overwrite it, so the last values set before the
    // box is built are the ones used.
    if (!m_pixelScale)
        m_pixelScale = std::make_unique<PixelScale>();
    *m_pixelScale = {scale, secondFactor, anchor};
}

Kr::StrongRef<Tessel::Graphics::BoxNode<double>> BoundedPlanePreview::CreateGeometryNode(OvGeBoundedPlane plane,
                                                                                         const OvGeMatrix3d& transform)
{
    OvGePoint3d origin;
    OvGeVector3d u;
    OvGeVector3d v;
    plane.get(origin, u, v);
    // The lengths must be read before the vectors are normalized, since afterwards both would be
    // 1. With u = (3, 0, 0) and v = (0, 2, 0) the extents are 3 and 2, the axes become (1, 0, 0)
    // and (0, 1, 0), and n is (0, 0, 1).
    const auto extentU = static_cast<float>(u.length());
    const auto extentV = static_cast<float>(v.length());
    u.normalize(OvGeContext::gTol);
    v.normalize(OvGeContext::gTol);
    // Unit axes that are not perpendicular give a cross product shorter than 1, for example 0.5 at
    // 30 degrees, so the result is normalized as well.
    const OvGeVector3d n = u.crossProduct(v).normal(OvGeContext::gTol);

    Kr::Scene::NodeChange change;
    Kr::StrongRef<Tessel::Graphics::BoxNode<double>> box = change.createBoxNode(
        nullptr, toDouble3(origin.asVector()), toDouble3(u), toDouble3(v), toDouble3(n), extentU, extentV, 0.0);
    change.occludedEffect(L"", PreviewScene::toSceneColor(m_color), kPlaneVisibleOpacity, kPlaneOccludedOpacity);
    change.opacity(kPlaneOpacity, true);
    change.setFlags(Kr::Scene::INode::_ITEMFLAGS(PreviewScene::screenAlignedItem), true);
    change.setFlags(Kr::Scene::INode::_ITEMFLAGS(PreviewScene::translucentItem), true);
    change.transform(PreviewScene::toSceneMatrix(transform));
    // Without a call to pixelScale there is no record, and the change carries no pixel scale.
    if (m_pixelScale) {
        const OvGePoint3d& anchor = m_pixelScale->anchor;
        change.pixelScale(m_pixelScale->scale, m_pixelScale->secondFactor, {anchor.x, anchor.y, anchor.z});
    }
    PreviewScene::addToActiveEditNode(box.get());
    return box;
}

void BoundedPlanePreview::onActivate()
{
    // With no session adorner manager no box is built, and m_node stays as it was.
    if (!AdornerMgr::getSessionAdornerManager())
        return;
    m_node = CreateGeometryNode(m_plane, nodeTransform()).get();
}

void BoundedPlanePreview::onDeactivate()
{
    // Activation may have returned early without a box, so there may be nothing to remove.
    if (m_node)
        removeFromActiveEditNode(m_node.get());
}

} // namespace Kv
