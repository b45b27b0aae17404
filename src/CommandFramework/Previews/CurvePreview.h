#pragma once

#include "CommandFramework/Previews/CommandPreview.h"
#include "Geometry/OvGeCurve3d.h"
#include "Geometry/OvGePoint3d.h"
#include "Geometry/Types.h"
#include "Scene/NodeChange.h"
#include "Scene/Nodes.h"

#include <vector>

namespace Kv {

/// One curve of the geometry library with a line style, opacities, pixel scaling and
/// billboarding. It draws into the active-edit scene of its asset, or into the manipulator scene
/// when made for it. A curve it does not own must outlive every activation of the preview.
class KV_API CurvePreview : public CommandPreview {
    KR_INTERFACE(Kv::CurvePreview, CommandPreview)

public:
    static Kr::StrongRefCreator<CurvePreview> make(OvGeCurve3d* curve, bool ownsCurve, const std::string& id,
                                                   const Kr::Color& color, bool manipulatorScene, float thickness);
    CurvePreview(OvGeCurve3d* curve, bool ownsCurve, const std::string& id, const Kr::Color& color,
                 bool manipulatorScene, float thickness);
    ~CurvePreview() override;

    /// May be null.
    OvGeCurve3d* curve() const { return m_curve; }
    void color(const Kr::Color& value) { m_color = value; }
    const Kr::Color& color() const { return m_color; }
    void thickness(float value) { m_thickness = value; }
    float thickness() const { return m_thickness; }
    void depthPriority(int value) { m_depthPriority = value; }
    int depthPriority() const { return m_depthPriority; }
    bool manipulatorScene() const { return m_manipulatorScene; }
    void occludedOpacity(float value) { m_occludedOpacity = value; }
    float occludedOpacity() const { return m_occludedOpacity; }
    void visibleOpacity(float value) { m_visibleOpacity = value; }
    float visibleOpacity() const { return m_visibleOpacity; }
    void dottedline(bool value) { m_dotted = value; }
    bool dottedline() const { return m_dotted; }
    void dottedDashedLine(bool value) { m_dottedDashed = value; }
    bool dottedDashedLine() const { return m_dottedDashed; }
    void dottedLineXScale(float value) { m_dottedXScale = value; }
    float dottedLineXScale() const { return m_dottedXScale; }
    void dottedDashedLineXScale(float value) { m_dottedDashedXScale = value; }
    float dottedDashedLineXScale() const { return m_dottedDashedXScale; }
    /// Sets the pixel-scale mark, the factor and the anchor; the minimum-scale mark is kept.
    void pixelScale(bool on, double factor, const OvGePoint3d& anchor);
    /// Sets the pixel-scale mark and the anchor; the factor and the minimum-scale mark are kept.
    void pixelScale(bool on, const OvGePoint3d& anchor);
    /// Sets both the pixel-scale and the minimum-scale mark, the factor and the anchor.
    void pixelMinimumScale(bool on, double factor, const OvGePoint3d& anchor);
    bool pixelScale() const { return m_pixelScale; }
    bool pixelMinimumScale() const { return m_minimumScale; }
    double pixelScaleFactor() const { return m_pixelScaleFactor; }
    const OvGePoint3d& anchor() const { return m_anchor; }
    /// The node built by the last activation; null when none was made.
    Tessel::Graphics::APrimitiveNode* node() const { return m_node.get(); }

    /// The node of CURVE, added under the preview's scene root; null for a null curve or a kind
    /// of curve that has no node.
    Kr::StrongRef<Tessel::Graphics::APrimitiveNode> CreateGeometryNode(OvGeCurve3d* curve,
                                                                       const OvGeMatrix3d& transform);
    /// One line mesh through the segments' end points, added under the scene root; null segments
    /// are skipped, and null comes back when none is left.
    Kr::StrongRef<Tessel::Graphics::GeometryNode>
    createGeometryNodeForLines(const std::vector<OvGeLineSeg3d*>& segments, const OvGeMatrix3d& transform);
    /// Applies the preview's attributes to the change's node; always true.
    bool applyAttribute(Kr::Scene::NodeChange& change) const;
    /// The group the preview draws under, or null.
    Tessel::Graphics::GroupNode* getSceneRoot() const;

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    OvGeCurve3d* m_curve;
    Kr::Scene::ITypedRefBase<Tessel::Graphics::APrimitiveNode> m_node;
    Kr::Color m_color;
    float m_thickness;
    int m_depthPriority = 1;
    bool m_manipulatorScene;
    float m_occludedOpacity = 0.5f;
    bool m_dotted = false;
    bool m_dottedDashed = false;
    float m_dottedXScale = 15.0f;
    float m_dottedDashedXScale = 20.0f;
    float m_visibleOpacity = 0.5f;
    bool m_pixelScale = false;
    bool m_minimumScale = false;
    double m_pixelScaleFactor = 35.0;
    OvGePoint3d m_anchor;
    bool m_ownsCurve;
};

} // namespace Kv
