/*
 * Creates scene nodes and edits one target node, either at once or as a batch that runs on
 * closing. Every setter wraps its arguments in a step and hands it to `edit`, which applies the
 * step, queues it or, without a target, drops it. The create calls are not queued: they build
 * their node immediately, and the first one supplies the target if none was given. A change
 * started without a target therefore has to create its node before any setter is called. Queued
 * steps run in the order of the calls, so a later one sees the effects of the earlier ones.
 */
#include "Scene/NodeChange.h"

#include "Geometry/OvGeCurve3d.h"

namespace Kr::Scene {

using Tessel::Graphics::ARenderNode;

IAlphaImageSelectionQualifier::IAlphaImageSelectionQualifier(std::wstring imagePath)
    : m_imagePath(std::move(imagePath))
{
}

StrongRef<IAlphaImageSelectionQualifier> IAlphaImageSelectionQualifier::make(std::wstring imagePath)
{
    return StrongRef<IAlphaImageSelectionQualifier>(new IAlphaImageSelectionQualifier(std::move(imagePath)));
}

NodeChange::NodeChange(ARenderNode* target, bool deferred)
    : m_target(target)
    , m_deferred(deferred)
{
}

NodeChange::~NodeChange()
{
    // A deferred change that nobody closed takes effect here; after an explicit close the queue is
    // empty unless new steps were queued, and nothing runs twice.
    close();
}

void NodeChange::close()
{
    // The queue is taken out and deferral switched off before any step runs. A step that edits
    // through this same object is then applied at once instead of growing the list being walked.
    // Edits made after closing are immediate as well.
    auto pending = std::move(m_pending);
    m_pending.clear();
    m_deferred = false;
    if (m_target)
        for (auto& step : pending)
            step(*m_target);
}

// Steps outlive the call when deferred, so the lambdas passed in must capture by value; a
// reference to a caller's argument would dangle by the time `close` runs.
void NodeChange::edit(std::function<void(ARenderNode&)> step)
{
    // Without a target the edit is lost rather than kept for a node created later.
    if (!m_target)
        return;
    if (m_deferred)
        m_pending.push_back(std::move(step));
    else
        step(*m_target);
}

template <class Attribute>
void NodeChange::setAttribute(Attribute attribute)
{
    // The record is moved into the step, so it is complete and independent of the caller while it
    // waits.
    edit([attribute = std::move(attribute)](ARenderNode& node) { node.setAttribute(attribute); });
}

// Takes the raw node into a counted reference and makes it the target only if there is none.
// Creating a group and then a sphere on an empty change leaves the group as the target; the sphere
// is just returned and has to be attached with `addChild`.
template <class Node>
StrongRef<Node> NodeChange::adopt(Node* node)
{
    StrongRef<Node> made(node);
    if (!m_target)
        m_target = made.get();
    return made;
}

StrongRef<Tessel::Graphics::GroupNode> NodeChange::createGroupNode(INodeSource* source)
{
    return adopt(new Tessel::Graphics::GroupNode(source));
}

StrongRef<Tessel::Graphics::GeometryNode> NodeChange::createGeometryNode(INodeSource* source, bool pickable)
{
    return adopt(new Tessel::Graphics::GeometryNode(source, pickable));
}

StrongRef<Tessel::Graphics::APrimitiveNode> NodeChange::createPolylineNode(INodeSource* source,
                                                                           std::vector<Double3> points)
{
    return adopt(new Tessel::Graphics::APrimitiveNode(source, std::move(points)));
}

StrongRef<Tessel::Graphics::SphereNode<double>> NodeChange::createSphereNode(INodeSource* source, Double3 center,
                                                                             double radius)
{
    return adopt(new Tessel::Graphics::SphereNode<double>(source, center, radius));
}

StrongRef<Tessel::Graphics::BoxNode<double>> NodeChange::createBoxNode(INodeSource* source, Double3 origin, Double3 u,
                                                                       Double3 v, Double3 n, float extentU,
                                                                       float extentV, double depth)
{
    return adopt(new Tessel::Graphics::BoxNode<double>(source, origin, u, v, n, extentU, extentV, depth));
}

// Replaces a curve by a polyline of 65 points spaced evenly in the curve's parameter, not in
// length. The curve is read during the call and not kept, so later changes to it do not reach the
// node.
StrongRef<Tessel::Graphics::APrimitiveNode> NodeChange::createSampledCurveNode(INodeSource* source,
                                                                               const OvGeCurve3d& curve)
{
    // Enough points that a full circle reads as round at any size a preview is drawn.
    constexpr int kSegments = 64;
    std::vector<Double3> points;
    points.reserve(kSegments + 1);
    // A parameter range of 0 to 6.4 gives a step of 0.1.
    const double start = curve.startParam();
    const double step = (curve.endParam() - start) / kSegments;
    // The bound is inclusive: 64 segments need 65 points, and the last one lies at the end
    // parameter. A closed curve thus repeats its first point, which closes the line.
    for (int i = 0; i <= kSegments; ++i) {
        // Multiplying from the start, instead of adding up steps, keeps rounding errors from
        // accumulating along the curve.
        const OvGePoint3d point = curve.evalPoint(start + step * i);
        points.push_back({point.x, point.y, point.z});
    }
    return createPolylineNode(source, std::move(points));
}

StrongRef<Tessel::Graphics::APrimitiveNode> NodeChange::createCircleArcNode(INodeSource* source,
                                                                            const OvGeCircArc3d& arc)
{
    return createSampledCurveNode(source, arc);
}

StrongRef<Tessel::Graphics::APrimitiveNode> NodeChange::createEllipseArcNode(INodeSource* source,
                                                                             const OvGeEllipArc3d& arc)
{
    return createSampledCurveNode(source, arc);
}

StrongRef<Tessel::Graphics::APrimitiveNode> NodeChange::createNurbsCurveNode(INodeSource* source,
                                                                             const OvGeNurbCurve3d& curve)
{
    return createSampledCurveNode(source, curve);
}

StrongRef<Tessel::Scene::TextNode> NodeChange::createTextNode(INodeSource* source)
{
    return adopt(new Tessel::Scene::TextNode(source));
}

void NodeChange::addChild(ARenderNode* child)
{
    // Held while the edit waits, so that a deferred child cannot die before it is added.
    edit([keep = StrongRef<ARenderNode>(child)](ARenderNode& node) { node.addChild(keep.get()); });
}

void NodeChange::removeChild(ARenderNode* child)
{
    // The reference keeps the child alive until the step has run, even if the parent held the last
    // other one.
    edit([keep = StrongRef<ARenderNode>(child)](ARenderNode& node) { node.removeChild(keep.get()); });
}

void NodeChange::clearSource()
{
    edit([](ARenderNode& node) { node.clearSource(); });
}

// The mesh is shared with the node, not copied. The kind of node is tested when the step runs, and
// a target that is not a geometry node is left as it was.
void NodeChange::geometry(StrongRef<Devices::ISimpleMesh> mesh, int levelOfDetail)
{
    edit([mesh = std::move(mesh), levelOfDetail](ARenderNode& node) {
        if (auto* geometryNode = node.query<Tessel::Graphics::GeometryNode>()) {
            geometryNode->m_mesh = mesh;
            geometryNode->m_levelOfDetail = levelOfDetail;
        }
    });
}

void NodeChange::transform(const Matrix4d& matrix)
{
    // Replaces the node's matrix; it is not multiplied with the one already there.
    edit([matrix](ARenderNode& node) { node.m_transform = matrix; });
}

void NodeChange::setFlags(ItemFlags flags, bool on)
{
    // Touches only the given bits. With flags 0101 and bits 0011, switching on gives 0111 and
    // switching off gives 0100.
    edit(
        [flags, on](ARenderNode& node) { node.m_flags = on ? node.m_flags | flags.bits : node.m_flags & ~flags.bits; });
}

void NodeChange::setImmediateConsolidateFlag(int flag)
{
    edit([flag](ARenderNode& node) { IPrimitiveNode::SetImmediateConsolidateFlag(&node, flag); });
}

void NodeChange::textData(std::wstring text)
{
    // Text nodes only; for another kind of node the step does nothing.
    edit([text = std::move(text)](ARenderNode& node) {
        if (auto* textNode = node.query<Tessel::Scene::TextNode>()) {
            textNode->m_text = text;
        }
    });
}

void NodeChange::anchor(float x, float y)
{
    edit([x, y](ARenderNode& node) {
        if (auto* textNode = node.query<Tessel::Scene::TextNode>()) {
            textNode->m_anchor = {x, y};
        }
    });
}

void NodeChange::removeAttribute(int type)
{
    // The number is cast unchecked, so it should be the value of an `EAttributeType`, such as the
    // `type` constant of an attribute record.
    edit([type](ARenderNode& node) { node.removeAttribute(static_cast<EAttributeType>(type)); });
}

void NodeChange::selectability(bool selectable, int value, StrongRef<ISelectionQualifier> qualifier,
                               AttributeOverride override)
{
    // The values fill the record by position, here and in the setters below, so reordering a
    // record's members means changing its setter too.
    setAttribute(SelectabilityAttribute{selectable, value, std::move(qualifier), override});
}

void NodeChange::selectability(bool selectable, int value, StrongRef<ISelectionQualifier> qualifier,
                               bool overrideEnabled, int overridePriority, bool overrideInherited)
{
    // The braces build an `AttributeOverride` from enabled, priority and inherited, in that order,
    // and so select the overload above.
    selectability(selectable, value, std::move(qualifier), {overrideEnabled, overridePriority, overrideInherited});
}

void NodeChange::visibility(bool visible, bool includeChildren, int levelMask)
{
    setAttribute(VisibilityAttribute{visible, includeChildren, levelMask});
}

void NodeChange::opacity(float opacity, bool blend, bool overrideEnabled, int overridePriority, bool overrideInherited)
{
    setAttribute(OpacityAttribute{opacity, blend, {overrideEnabled, overridePriority, overrideInherited}});
}

void NodeChange::colorEffect(ColorRGBA color, bool overrideEnabled, int overridePriority, bool overrideInherited)
{
    setAttribute(ColorEffectAttribute{color, {overrideEnabled, overridePriority, overrideInherited}});
}

void NodeChange::occludedEffect(std::wstring imagePath, ColorRGBA color, float visibleOpacity, float occludedOpacity,
                                bool overrideEnabled, int overridePriority, bool overrideInherited)
{
    setAttribute(OccludedEffectAttribute{std::move(imagePath),
                                         color,
                                         visibleOpacity,
                                         occludedOpacity,
                                         {overrideEnabled, overridePriority, overrideInherited}});
}

void NodeChange::depthPriority(int priority, bool overrideEnabled, int overridePriority, bool overrideInherited)
{
    setAttribute(DepthPriorityAttribute{priority, {overrideEnabled, overridePriority, overrideInherited}});
}

void NodeChange::pixelScale(double scale, double secondFactor, Double3 anchor, bool overrideEnabled,
                            int overridePriority, bool minimumScale, bool overrideInherited)
{
    // The arguments are reordered here: `minimumScale` goes ahead of the override, as the record
    // declares it.
    setAttribute(PixelScaleAttribute{
        scale, secondFactor, anchor, minimumScale, {overrideEnabled, overridePriority, overrideInherited}});
}

void NodeChange::billBoard(Double3 anchor, int style, Double3 up, bool overrideEnabled, int overridePriority,
                           bool overrideInherited)
{
    setAttribute(BillBoardAttribute{anchor, style, up, {overrideEnabled, overridePriority, overrideInherited}});
}

void NodeChange::lineStyle(const LineStyle& style, bool overrideEnabled, int overridePriority, bool overrideInherited)
{
    setAttribute(LineStyleAttribute{style, {overrideEnabled, overridePriority, overrideInherited}});
}

void NodeChange::materialEffect(const BasicColorMaterial& material, int colorSource, bool overrideEnabled,
                                int overridePriority, bool overrideInherited)
{
    // Starts from the defaults, which already mark a colour material and leave the visual one
    // empty.
    MaterialEffectAttribute attribute;
    attribute.colorMaterial = material;
    attribute.colorSource = colorSource;
    attribute.override = {overrideEnabled, overridePriority, overrideInherited};
    setAttribute(std::move(attribute));
}

void NodeChange::materialEffect(const VisualMaterial& material, bool overrideEnabled, int overridePriority,
                                bool overrideInherited)
{
    // Produces the same kind of record as the colour overload. The flag must be cleared, since it
    // is set by default; the colour material and colour source keep their defaults.
    MaterialEffectAttribute attribute;
    attribute.isColorMaterial = false;
    attribute.visualMaterial = material;
    attribute.override = {overrideEnabled, overridePriority, overrideInherited};
    setAttribute(std::move(attribute));
}

void NodeChange::wireframeMaterialEffect(const BasicColorMaterial& material, bool overrideEnabled, int overridePriority,
                                         bool overrideInherited)
{
    setAttribute(WireframeMaterialEffectAttribute{material, {overrideEnabled, overridePriority, overrideInherited}});
}

void NodeChange::textStyle(const TextStyle& style)
{
    // The style is stored whole, so a caller who wants to change one property passes the others
    // again.
    setAttribute(TextStyleAttribute{style});
}

void NodeChange::doubleSided(int mode)
{
    setAttribute(DoubleSidedAttribute{mode});
}

void NodeChange::clientType(std::uint32_t type)
{
    setAttribute(ClientTypeAttribute{type});
}

void NodeChange::qualifier(std::uint64_t value)
{
    setAttribute(QualifierAttribute{value});
}

} // namespace Kr::Scene
