/*
 * Declares a preview for many line segments that share one mesh and one look. Its geometry is
 * fixed at construction, so showing other segments takes a new preview; the transform can still
 * change between activations.
 */
#pragma once

#include "CommandFramework/Previews/CommandPreview.h"
#include "Scene/Nodes.h"
#include "Scene/SceneTypes.h"

#include <vector>

namespace Kv {

/// Line segments given as vertices and index pairs, drawn in the model-edge colour.
class KV_API LineListPreview : public CommandPreview {
    KR_INTERFACE(Kv::LineListPreview, CommandPreview)

public:
    static Kr::StrongRefCreator<LineListPreview> make(const Kr::Scene::Float3Vec& vertices,
                                                      const std::vector<unsigned>& indices, const std::string& id);
    /// Two indices per segment.
    LineListPreview(const Kr::Scene::Float3Vec& vertices, const std::vector<unsigned>& indices, const std::string& id);
    ~LineListPreview() override;

    const Kr::Scene::Float3Vec& vertices() const { return m_vertices; }
    const std::vector<unsigned>& indices() const { return m_indices; }
    Tessel::Graphics::GeometryNode* node() const { return m_node.get(); }

    // Adds the node to the scene but does not store it in m_node. Code that calls this directly
    // must remove the node itself, since deactivation handles just the stored one.
    Kr::StrongRef<Tessel::Graphics::GeometryNode> CreateGeometryNode(const OvGeMatrix3d& transform);

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    Kr::Scene::Float3Vec m_vertices;
    std::vector<unsigned> m_indices;
    Kr::Scene::ITypedRefBase<Tessel::Graphics::GeometryNode> m_node;
};

} // namespace Kv
