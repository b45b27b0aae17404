/*
 * Draws an indexed list of line segments as one mesh node. Activation builds the node from the
 * stored vertices and indices, with the preview's transform, and adds it to the active-edit layer;
 * deactivation takes the kept node out. Colour, opacity and depth priority are fixed here and
 * cannot be set per preview.
 */
#include "CommandFramework/Previews/LineListPreview.h"

#include "Scene/Mesh.h"
#include "Scene/NodeChange.h"
#include "Scene/SceneAssetAdapter.h"
#include "Selections/AdornerMgr.h"

namespace Kv {

namespace {
constexpr int kLevelOfDetail = 15;
constexpr int kLineDepthPriority = 2;
constexpr float kLineOpacity = 0.2f;
} // namespace

Kr::StrongRefCreator<LineListPreview> LineListPreview::make(const Kr::Scene::Float3Vec& vertices,
                                                            const std::vector<unsigned>& indices, const std::string& id)
{
    return Kr::StrongRefCreator<LineListPreview>(new LineListPreview(vertices, indices, id));
}

LineListPreview::LineListPreview(const Kr::Scene::Float3Vec& vertices, const std::vector<unsigned>& indices,
                                 const std::string& id)
    : CommandPreview(id, true)
    , m_vertices(vertices)
    , m_indices(indices)
{
}

LineListPreview::~LineListPreview() = default;

Kr::StrongRef<Tessel::Graphics::GeometryNode> LineListPreview::CreateGeometryNode(const OvGeMatrix3d& transform)
{
    using Kr::Scene::Devices::ISimpleMesh;
    Kr::Scene::NodeChange change;
    Kr::StrongRef<Tessel::Graphics::GeometryNode> node = change.createGeometryNode(nullptr, true);
    // Indices are read in pairs, so a vertex can serve several segments: with three vertices, the
    // indices 0, 1, 1, 2 draw two segments that meet at vertex 1.
    Kr::StrongRef<ISimpleMesh> mesh =
        ISimpleMesh::make(ISimpleMesh::kLines, ISimpleMesh::makeVertexBuffer(m_vertices, {}, {}),
                          ISimpleMesh::makeIndexBuffer(m_indices), std::nullopt);
    change.geometry(mesh, kLevelOfDetail);
    change.transform(PreviewScene::toSceneMatrix(transform));
    change.depthPriority(kLineDepthPriority);
    change.addChild(node.get());
    change.opacity(kLineOpacity, false);
    change.colorEffect(Kr::Scene::IEnvironment::GetModelEdgeColor());
    change.selectability(false, 0, nullptr);
    PreviewScene::addToActiveEditNode(node.get());
    return node;
}

void LineListPreview::onActivate()
{
    // Without a session manager nothing is built and m_node keeps its earlier value.
    if (!AdornerMgr::getSessionAdornerManager())
        return;
    m_node = CreateGeometryNode(nodeTransform()).get();
}

void LineListPreview::onDeactivate()
{
    // The node is null when no activation has built one; there is nothing to remove then.
    if (m_node)
        removeFromActiveEditNode(m_node.get());
}

} // namespace Kv
