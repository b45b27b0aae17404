#pragma once

#include "CommandFramework/Previews/CommandPreview.h"
#include "Geometry/OvGePoint3d.h"
#include "Geometry/Types.h"

namespace Kv {

/// A translucent ball at a point, kept the same size on screen.
class KV_API PointPreview : public CommandPreview {
    KR_INTERFACE(Kv::PointPreview, CommandPreview)

public:
    static Kr::StrongRefCreator<PointPreview> make(const OvGePoint3d& point, const std::string& id,
                                                   const Kr::Color& color);
    PointPreview(const OvGePoint3d& point, const std::string& id, const Kr::Color& color);
    ~PointPreview() override;

    const OvGePoint3d& point() const { return m_point; }
    void radius(double value) { m_radius = value; }
    double radius() const { return m_radius; }
    void color(const Kr::Color& value) { m_color = value; }
    const Kr::Color& color() const { return m_color; }
    void visibleOpacity(float value) { m_visibleOpacity = value; }
    float visibleOpacity() const { return m_visibleOpacity; }
    void occludedOpacity(float value) { m_occludedOpacity = value; }
    float occludedOpacity() const { return m_occludedOpacity; }
    /// The node built by the last activation, or null.
    Tessel::Graphics::SphereNode<double>* node() const { return m_node.get(); }

    /// Builds the sphere at the origin, moves it to POINT before TRANSFORM applies and adds it
    /// under the active edit node.
    Kr::StrongRef<Tessel::Graphics::SphereNode<double>> CreateGeometryNode(OvGePoint3d point,
                                                                           const OvGeMatrix3d& transform);

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    OvGePoint3d m_point;
    double m_radius = 1.0;
    Kr::StrongRef<Tessel::Graphics::SphereNode<double>> m_node;
    Kr::Color m_color;
    float m_visibleOpacity = 0.5f;
    float m_occludedOpacity = 0.5f;
};

} // namespace Kv
