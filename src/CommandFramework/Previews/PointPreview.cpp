/*
 * Shows a point as a small sphere that faces the viewer and is scaled in pixels. Activation builds
 * the sphere from the stored point, radius, colour and opacities and keeps the node, which
 * deactivation needs to take it out of the active-edit layer again.
 */
#include "CommandFramework/Previews/PointPreview.h"

#include "Scene/NodeChange.h"
#include "Selections/AdornerMgr.h"

namespace Kv {

namespace {
constexpr double kPointPixelScale = 4.0;
constexpr int kBillBoardFacingViewer = 1;
} // namespace

Kr::StrongRefCreator<PointPreview> PointPreview::make(const OvGePoint3d& point, const std::string& id,
                                                      const Kr::Color& color)
{
    return Kr::StrongRefCreator<PointPreview>(new PointPreview(point, id, color));
}

PointPreview::PointPreview(const OvGePoint3d& point, const std::string& id, const Kr::Color& color)
    : CommandPreview(id, true)
    , m_point(point)
    , m_color(color)
{
}

PointPreview::~PointPreview() = default;

Kr::StrongRef<Tessel::Graphics::SphereNode<double>> PointPreview::CreateGeometryNode(OvGePoint3d point,
                                                                                     const OvGeMatrix3d& transform)
{
    Kr::Scene::NodeChange change;
    Kr::StrongRef<Tessel::Graphics::SphereNode<double>> sphere = change.createSphereNode(nullptr, {0, 0, 0}, m_radius);
    change.occludedEffect(L"", PreviewScene::toSceneColor(m_color), m_visibleOpacity, m_occludedOpacity);
    // Pixel scaling and billboarding both act about the local origin, which is the sphere's
    // centre. Modelling the sphere at its point instead would mean changing both anchors as well,
    // or the ball would shift as the view changes.
    change.pixelScale(kPointPixelScale, 1.0, {0, 0, 0});
    change.billBoard({0, 0, 0}, kBillBoardFacingViewer, {0, 1, 0});
    // Modelled at the origin and moved to the point before the node transform applies.
    change.transform(PreviewScene::toSceneMatrix(transform * OvGeMatrix3d::translation(point.asVector())));
    PreviewScene::addToActiveEditNode(sphere.get());
    return sphere;
}

void PointPreview::onActivate()
{
    if (!AdornerMgr::getSessionAdornerManager())
        return;
    // Colour, radius and opacities are read during this call, so setters called later wait for the
    // next activation.
    m_node = CreateGeometryNode(m_point, nodeTransform());
}

void PointPreview::onDeactivate()
{
    if (m_node)
        removeFromActiveEditNode(m_node.get());
}

} // namespace Kv
