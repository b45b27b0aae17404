/*
 * Turns one geometry-library curve into a styled scene node. Activation hands the stored curve and
 * node transform to CreateGeometryNode, which picks a node by the curve's kind, applies the stored
 * attributes and hangs the node under the scene root. Deactivation finds the same root again and
 * takes the kept node out. createGeometryNodeForLines shares the attributes and the root but draws
 * many segments as one mesh and leaves m_node alone, so its caller has to keep the node and remove
 * it.
 */
#include "CommandFramework/Previews/CurvePreview.h"

#include "Model/Documents/Document.h"
#include "Scene/Attributes.h"
#include "Scene/Mesh.h"
#include "Scene/SceneAssetAdapter.h"
#include "Selections/AdornerMgr.h"
#include "Sessions/AssetSession.h"

namespace Kv {

namespace {
constexpr int kConsolidateCurve = 2;
constexpr int kLevelOfDetail = 15;
constexpr int kThickLineDepthPriority = 1;
constexpr int kBillBoardFacingViewer = 1;
constexpr float kPatternSpace = 1.0f;

Kr::Scene::Double3 toDouble3(const OvGePoint3d& point)
{
    return {point.x, point.y, point.z};
}

// The static casts rely on type() naming the concrete class, so a new case must pair its kind with
// the matching type. A kind not listed gives null, which CreateGeometryNode passes on before it
// touches the scene root.
Kr::StrongRef<Tessel::Graphics::APrimitiveNode> createCurveNode(Kr::Scene::NodeChange& change, OvGeCurve3d& curve)
{
    switch (curve.type()) {
    case OvGe::kLineSeg3d: {
        OvGePoint3d start;
        OvGePoint3d end;
        curve.hasStartPoint(start);
        curve.hasEndPoint(end);
        return change.createPolylineNode(nullptr, {toDouble3(start), toDouble3(end)});
    }
    case OvGe::kCircArc3d: return change.createCircleArcNode(nullptr, static_cast<const OvGeCircArc3d&>(curve));
    case OvGe::kEllipArc3d: return change.createEllipseArcNode(nullptr, static_cast<const OvGeEllipArc3d&>(curve));
    case OvGe::kNurbCurve3d: return change.createNurbsCurveNode(nullptr, static_cast<const OvGeNurbCurve3d&>(curve));
    case OvGe::kPolyline3d: {
        const auto& polyline = static_cast<const OvGePolyline3d&>(curve);
        // The node joins the fit points with straight pieces: four fit points make three pieces.
        std::vector<Kr::Scene::Double3> points;
        for (int i = 0; i < polyline.numFitPoints(); ++i)
            points.push_back(toDouble3(polyline.fitPointAt(i)));
        return change.createPolylineNode(nullptr, std::move(points));
    }
    default: return nullptr;
    }
}
} // namespace

Kr::StrongRefCreator<CurvePreview> CurvePreview::make(OvGeCurve3d* curve, bool ownsCurve, const std::string& id,
                                                      const Kr::Color& color, bool manipulatorScene, float thickness)
{
    return Kr::StrongRefCreator<CurvePreview>(
        new CurvePreview(curve, ownsCurve, id, color, manipulatorScene, thickness));
}

CurvePreview::CurvePreview(OvGeCurve3d* curve, bool ownsCurve, const std::string& id, const Kr::Color& color,
                           bool manipulatorScene, float thickness)
    : CommandPreview(id, true)
    , m_curve(curve)
    , m_color(color)
    , m_thickness(thickness)
    , m_manipulatorScene(manipulatorScene)
    , m_ownsCurve(ownsCurve)
{
}

// An owned curve is deleted here, so the caller must not delete it too or hand it to a second
// owning preview. A curve that is not owned is left to its caller.
CurvePreview::~CurvePreview()
{
    if (m_ownsCurve)
        delete m_curve;
}

void CurvePreview::pixelScale(bool on, double factor, const OvGePoint3d& anchor)
{
    m_pixelScale = on;
    m_pixelScaleFactor = factor;
    m_anchor = anchor;
}

void CurvePreview::pixelScale(bool on, const OvGePoint3d& anchor)
{
    m_pixelScale = on;
    m_anchor = anchor;
}

void CurvePreview::pixelMinimumScale(bool on, double factor, const OvGePoint3d& anchor)
{
    m_pixelScale = on;
    m_minimumScale = on;
    m_pixelScaleFactor = factor;
    m_anchor = anchor;
}

// Walks from the adorner manager through session, asset and adapter to the scene. A missing link
// makes the later ones null as well, so the single check on the scene covers the whole chain.
Tessel::Graphics::GroupNode* CurvePreview::getSceneRoot() const
{
    AdornerMgr* manager = adornerManager();
    AssetSession* session = manager ? manager->assetSession() : nullptr;
    Kr::Asset* asset = session ? session->asset() : nullptr;
    Kr::AssetAdapter* adapter = asset ? asset->adapter() : nullptr;
    auto* scene = adapter ? Kr::queryInterface<Kr::Scene::SceneAssetAdapter>(adapter) : nullptr;
    if (!scene)
        return nullptr;
    return m_manipulatorScene ? scene->manipulatorScene() : scene->activeEditScene();
}

bool CurvePreview::applyAttribute(Kr::Scene::NodeChange& change) const
{
    change.occludedEffect(L"", PreviewScene::toSceneColor(m_color), m_visibleOpacity, m_occludedOpacity);
    change.depthPriority(m_depthPriority);
    change.selectability(false, 0, nullptr);
    // One style grows step by step, so a pattern keeps the weight set before it.
    Kr::Scene::LineStyle style;
    // A thickness of 1 or less sets no weight and keeps the stored depth priority. A thickness of
    // 2.5 sets weight 2.5 and replaces the stored priority, even a higher one, with
    // kThickLineDepthPriority.
    if (m_thickness > 1.0f) {
        change.depthPriority(kThickLineDepthPriority);
        style.SetWeight(m_thickness);
        change.lineStyle(style);
    }
    if (m_dotted) {
        style.SetPattern(Kr::Scene::LineStyle::kLineStyle_DASHEDX2);
        style.SetXScale(m_dottedXScale);
        style.SetSpace(kPatternSpace);
        change.lineStyle(style);
    }
    // Runs after the dotted block on the same style, so with both marks set the centre pattern and
    // its scale win: with the default scales, 20 replaces 15.
    if (m_dottedDashed) {
        style.SetPattern(Kr::Scene::LineStyle::kLineStyle_CENTER);
        style.SetUseLegacyWeight(false);
        style.SetXScale(m_dottedDashedXScale);
        style.SetSpace(kPatternSpace);
        change.lineStyle(style);
    }
    // Billboarding and pixel scaling share m_anchor, so moving the anchor for one moves it for the
    // other. Both pixelScale setters store an anchor even when they switch scaling off, which lets
    // a billboarded curve have one without being scaled.
    if (billBoard())
        change.billBoard(toDouble3(m_anchor), kBillBoardFacingViewer, {0, 1, 0});
    if (m_pixelScale)
        change.pixelScale(m_pixelScaleFactor, 1.0, toDouble3(m_anchor), false, 0, m_minimumScale, false);
    return true;
}

Kr::StrongRef<Tessel::Graphics::APrimitiveNode> CurvePreview::CreateGeometryNode(OvGeCurve3d* curve,
                                                                                 const OvGeMatrix3d& transform)
{
    if (!curve)
        return nullptr;
    Kr::Scene::NodeChange change;
    Kr::StrongRef<Tessel::Graphics::APrimitiveNode> node = createCurveNode(change, *curve);
    // Leaves before the scene root is looked up, so a failed build adds nothing to the scene.
    if (!node)
        return nullptr;
    Kr::Scene::IPrimitiveNode::SetImmediateConsolidateFlag(node.get(), kConsolidateCurve);
    change.transform(PreviewScene::toSceneMatrix(transform));
    applyAttribute(change);
    Kr::Scene::NodeChange root(getSceneRoot(), false);
    root.addChild(node.get());
    return node;
}

Kr::StrongRef<Tessel::Graphics::GeometryNode>
CurvePreview::createGeometryNodeForLines(const std::vector<OvGeLineSeg3d*>& segments, const OvGeMatrix3d& transform)
{
    // The mesh has no indices, so the order of the points carries the segments: points 0 and 1
    // form the first line, points 2 and 3 the second. Both ends of a segment must be pushed
    // together. Coordinates are narrowed from double to float.
    Kr::Scene::Float3Vec points;
    for (const OvGeLineSeg3d* segment : segments) {
        if (!segment)
            continue;
        for (const OvGePoint3d& point : {segment->startPoint(), segment->endPoint()})
            points.push_back({static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)});
    }
    if (points.empty())
        return nullptr;
    using Kr::Scene::Devices::ISimpleMesh;
    Kr::StrongRef<ISimpleMesh> mesh = ISimpleMesh::make(ISimpleMesh::kLines, std::move(points), {}, {});
    Kr::Scene::NodeChange change;
    Kr::StrongRef<Tessel::Graphics::GeometryNode> node = change.createGeometryNode(nullptr, true);
    if (!node)
        return nullptr;
    change.geometry(mesh, kLevelOfDetail);
    change.transform(PreviewScene::toSceneMatrix(transform));
    applyAttribute(change);
    Kr::Scene::NodeChange root(getSceneRoot(), false);
    root.addChild(node.get());
    return node;
}

void CurvePreview::onActivate()
{
    if (!AdornerMgr::getSessionAdornerManager())
        return;
    // Forgetting the old node keeps deactivation from trying to remove one that belongs to an
    // earlier activation.
    if (!m_curve) {
        m_node.reset();
        return;
    }
    m_node = CreateGeometryNode(m_curve, nodeTransform()).get();
}

void CurvePreview::onDeactivate()
{
    // Uses getSceneRoot and not removeFromActiveEditNode, because a preview made for the
    // manipulator scene has its node outside the active-edit group.
    Tessel::Graphics::GroupNode* root = getSceneRoot();
    if (!m_node || !root)
        return;
    Kr::Scene::NodeChange change(root, false);
    change.removeChild(m_node.get());
}

} // namespace Kv
