#pragma once

#include "Scene/Nodes.h"

#include <functional>

class OvGeCircArc3d;
class OvGeCurve3d;
class OvGeEllipArc3d;
class OvGeNurbCurve3d;

namespace Kr::Scene {

/// The one way to build and edit the scene. A change aims at one node: the node it was opened on,
/// or, when opened without one, the first node it creates. Calls on a change without a node do
/// nothing. A change opened as deferred collects its edits and applies them, in order, when it
/// closes (`close` or its destruction); otherwise each edit shows at once. Creating nodes is never
/// deferred.
///
/// The trailing `AttributeOverride` arguments of the attribute calls decide how an attribute
/// competes with the same one set higher up; they are kept with the attribute.
class KR_PLATFORM_API NodeChange {
public:
    NodeChange() = default;
    explicit NodeChange(Tessel::Graphics::ARenderNode* target, bool deferred = false);
    ~NodeChange();
    NodeChange(const NodeChange&) = delete;
    NodeChange& operator=(const NodeChange&) = delete;

    /// Null before a change without a node has created one.
    Tessel::Graphics::ARenderNode* target() const { return m_target.get(); }
    bool deferred() const { return m_deferred; }
    /// Applies the collected edits; the change can be used on, and applies later edits at once.
    void close();

    // Creation. The new node is the change's node when it had none; the caller holds it through
    // the returned reference, or a parent holds it once it is added there.
    StrongRef<Tessel::Graphics::GroupNode> createGroupNode(INodeSource* source);
    StrongRef<Tessel::Graphics::GeometryNode> createGeometryNode(INodeSource* source, bool pickable);
    StrongRef<Tessel::Graphics::APrimitiveNode> createPolylineNode(INodeSource* source, std::vector<Double3> points);
    StrongRef<Tessel::Graphics::SphereNode<double>> createSphereNode(INodeSource* source, Double3 center,
                                                                     double radius);
    StrongRef<Tessel::Graphics::BoxNode<double>> createBoxNode(INodeSource* source, Double3 origin, Double3 u,
                                                               Double3 v, Double3 n, float extentU, float extentV,
                                                               double depth);
    StrongRef<Tessel::Scene::TextNode> createTextNode(INodeSource* source);
    /// Curve nodes: polylines through points sampled evenly over the curve's parameter range.
    StrongRef<Tessel::Graphics::APrimitiveNode> createCircleArcNode(INodeSource* source, const OvGeCircArc3d& arc);
    StrongRef<Tessel::Graphics::APrimitiveNode> createEllipseArcNode(INodeSource* source, const OvGeEllipArc3d& arc);
    StrongRef<Tessel::Graphics::APrimitiveNode> createNurbsCurveNode(INodeSource* source, const OvGeNurbCurve3d& curve);

    // Structure. A node already under another parent moves here; a child that is the node itself
    // or one of its ancestors is refused, so that the tree never holds a cycle.
    void addChild(Tessel::Graphics::ARenderNode* child);
    void removeChild(Tessel::Graphics::ARenderNode* child);
    void clearSource();

    // Content.
    /// On a geometry node only.
    void geometry(StrongRef<Devices::ISimpleMesh> mesh, int levelOfDetail);
    void transform(const Matrix4d& matrix);
    void setFlags(ItemFlags flags, bool on);
    void setImmediateConsolidateFlag(int flag);
    /// On a text node only.
    void textData(std::wstring text);
    /// On a text node only.
    void anchor(float x, float y);

    // Attributes.
    void removeAttribute(int type);
    void selectability(bool selectable, int value, StrongRef<ISelectionQualifier> qualifier,
                       AttributeOverride override = {});
    void selectability(bool selectable, int value, StrongRef<ISelectionQualifier> qualifier, bool overrideEnabled,
                       int overridePriority, bool overrideInherited);
    void visibility(bool visible, bool includeChildren, int levelMask);
    void opacity(float opacity, bool blend, bool overrideEnabled = false, int overridePriority = 0,
                 bool overrideInherited = false);
    void colorEffect(ColorRGBA color, bool overrideEnabled = false, int overridePriority = 0,
                     bool overrideInherited = false);
    void occludedEffect(std::wstring imagePath, ColorRGBA color, float visibleOpacity, float occludedOpacity,
                        bool overrideEnabled = false, int overridePriority = 0, bool overrideInherited = false);
    void depthPriority(int priority, bool overrideEnabled = false, int overridePriority = 0,
                       bool overrideInherited = false);
    void pixelScale(double scale, double secondFactor, Double3 anchor, bool overrideEnabled = false,
                    int overridePriority = 0, bool minimumScale = false, bool overrideInherited = false);
    void billBoard(Double3 anchor, int style, Double3 up, bool overrideEnabled = false, int overridePriority = 0,
                   bool overrideInherited = false);
    void lineStyle(const LineStyle& style, bool overrideEnabled = false, int overridePriority = 0,
                   bool overrideInherited = false);
    void materialEffect(const BasicColorMaterial& material, int colorSource, bool overrideEnabled = false,
                        int overridePriority = 0, bool overrideInherited = false);
    void materialEffect(const VisualMaterial& material, bool overrideEnabled = false, int overridePriority = 0,
                        bool overrideInherited = false);
    void wireframeMaterialEffect(const BasicColorMaterial& material, bool overrideEnabled = false,
                                 int overridePriority = 0, bool overrideInherited = false);
    void textStyle(const TextStyle& style);
    void doubleSided(int mode);
    void clientType(std::uint32_t type);
    void qualifier(std::uint64_t value);

private:
    void edit(std::function<void(Tessel::Graphics::ARenderNode&)> step);
    /// Sets the attribute on the target, now or when the change closes.
    template <class Attribute>
    void setAttribute(Attribute attribute);
    template <class Node>
    StrongRef<Node> adopt(Node* node);
    StrongRef<Tessel::Graphics::APrimitiveNode> createSampledCurveNode(INodeSource* source, const OvGeCurve3d& curve);

    StrongRef<Tessel::Graphics::ARenderNode> m_target;
    bool m_deferred = false;
    std::vector<std::function<void(Tessel::Graphics::ARenderNode&)>> m_pending;
};

} // namespace Kr::Scene
