/*
 * Declares a preview that holds a plane, a colour and an optional pixel scale, and turns them into
 * a scene box when it is activated. The plane is fixed at construction, while colour and scale can
 * be set until the box is built.
 */
#pragma once

#include "CommandFramework/Previews/CommandPreview.h"
#include "Geometry/OvGePlanarEnt.h"
#include "Geometry/Types.h"
#include "Scene/Nodes.h"

#include <memory>

namespace Kv {

/// A translucent parallelogram: a flat box on the plane's origin and axes.
class KV_API BoundedPlanePreview : public CommandPreview {
    KR_INTERFACE(Kv::BoundedPlanePreview, CommandPreview)

public:
    static Kr::StrongRefCreator<BoundedPlanePreview> make(OvGeBoundedPlane plane, const std::string& id,
                                                          const Kr::Color& color);
    BoundedPlanePreview(OvGeBoundedPlane plane, const std::string& id, const Kr::Color& color);
    ~BoundedPlanePreview() override;

    const OvGeBoundedPlane& plane() const { return m_plane; }
    // Stores the colour for the next box; an existing node is not recoloured.
    void color(const Kr::Color& value) { m_color = value; }
    const Kr::Color& color() const { return m_color; }
    /// Keeps the box's size on screen; the record is made on first use.
    void pixelScale(double scale, double secondFactor, const OvGePoint3d& anchor);
    // Null until an activation has built a box.
    Tessel::Graphics::BoxNode<double>* node() const { return m_node.get(); }

    // Also adds the box to the active edit node. It does not set m_node, so onDeactivate will not
    // remove a box made by a direct call.
    Kr::StrongRef<Tessel::Graphics::BoxNode<double>> CreateGeometryNode(OvGeBoundedPlane plane,
                                                                        const OvGeMatrix3d& transform);

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    struct PixelScale {
        double scale;
        double secondFactor;
        OvGePoint3d anchor;
    };

    OvGeBoundedPlane m_plane;
    Kr::Color m_color;
    Kr::Scene::ITypedRefBase<Tessel::Graphics::BoxNode<double>> m_node;
    // Null means that no pixel scale was requested.
    std::unique_ptr<PixelScale> m_pixelScale;
};

} // namespace Kv
