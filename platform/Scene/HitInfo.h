#pragma once
// Where a pick in a view met the scene: the ray of the pick in the space of the node it hit, the
// way from that space to the world's, and the view it was made in.

#include "Foundation/Export.h"
#include "Geometry/OvGeMatrix3d.h"
#include "Geometry/OvGePoint3d.h"
#include "Geometry/OvGeVector3d.h"
#include "Geometry/Types.h"

#include <memory>

namespace Kr::Scene {

/// A ray from a start point along a direction.
struct Ray {
    OvGePoint3d start;
    OvGeVector3d direction;
};

/// The rectangle a view takes in its window.
class KR_PLATFORM_API Viewport {
public:
    Viewport() = default;
    explicit Viewport(const BRect& rect)
        : m_rect(rect)
    {
    }

    void get(BRect& rect) const { rect = m_rect; }
    void set(const BRect& rect) { m_rect = rect; }

private:
    BRect m_rect;
};

/// A view of the scene in a window.
class KR_PLATFORM_API IViewNode {
public:
    virtual ~IViewNode();
    /// Never null; lives as long as the view.
    virtual const Viewport* GetViewport() const = 0;
};

/// A view whose window sets its viewport.
class KR_PLATFORM_API ViewNode final : public IViewNode {
public:
    explicit ViewNode(const BRect& viewport)
        : m_viewport(viewport)
    {
    }

    const Viewport* GetViewport() const override { return &m_viewport; }
    Viewport& viewport() { return m_viewport; }

private:
    Viewport m_viewport;
};

/// What a pick hit. A hit without a view stands for a pick made from a point in world space,
/// such as a replayed one: its ray starts at that point and its transform is the identity.
class KR_PLATFORM_API HitInfo {
public:
    HitInfo() = default;
    /// The view is shared: a selection keeps its hit, and so the view's rectangle, after the
    /// window has let the view go.
    HitInfo(const Ray& localRay, const OvGeMatrix3d& localToWorld, std::shared_ptr<const IViewNode> view)
        : m_localRay(localRay)
        , m_localToWorld(localToWorld)
        , m_view(std::move(view))
    {
    }
    /// A hit at a point of the world, outside any view.
    static HitInfo atWorldPoint(const OvGePoint3d& point) { return HitInfo({point, {}}, OvGeMatrix3d(), {}); }

    const Ray& localRay() const { return m_localRay; }
    const OvGeMatrix3d& localToWorldTransform() const { return m_localToWorld; }
    /// Null for a hit made outside a view.
    const IViewNode* viewNode() const { return m_view.get(); }

    /// Where the ray starts, in world space.
    OvGePoint3d worldPoint() const { return m_localToWorld * m_localRay.start; }

private:
    Ray m_localRay;
    OvGeMatrix3d m_localToWorld;
    std::shared_ptr<const IViewNode> m_view;
};

} // namespace Kr::Scene
