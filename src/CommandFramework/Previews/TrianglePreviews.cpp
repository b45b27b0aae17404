/*
 * Holds two previews that build mesh nodes in the active-edit layer: one turns point triples into
 * a line mesh, the other draws an indexed triangle list with a plain colour, a wireframe effect or
 * a visual material. Both follow the same path: activation calls CreateGeometryNode with the
 * stored data and the node transform and keeps the node, and deactivation removes it. The triangle
 * list can hold its data in two forms, and the constructor used decides which members are filled
 * and so which branch builds the mesh.
 */
#include "CommandFramework/Previews/TrianglePreviews.h"

#include "Scene/Mesh.h"
#include "Scene/NodeChange.h"
#include "Scene/SceneAssetAdapter.h"
#include "Selections/AdornerMgr.h"

namespace Kv {

namespace {
constexpr int kLevelOfDetail = 15;
constexpr int kOutlineDepthPriority = 2;
constexpr std::uint32_t kPreviewClientType = 0x8000000;
constexpr int kSingleSided = 0;
constexpr int kColorFromMaterial = 0;
constexpr int kPlainColorPriority = 4;
constexpr int kVisualMaterialPriority = 2;
constexpr float kWireframeOpacity = 1.0f;
constexpr float kWireframeShininess = 5.0f;

// Narrowing to float keeps about seven significant digits: a coordinate of 16777217 becomes
// 16777216. Geometry far from the origin therefore loses fine detail.
Kr::Scene::Float3 toFloat3(const OvGePoint3d& point)
{
    return {static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)};
}

Kr::Scene::Float3Vec toFloat3Vec(const std::vector<Kr::Point3f>& points)
{
    Kr::Scene::Float3Vec result;
    result.reserve(points.size());
    for (const Kr::Point3f& point : points)
        result.push_back({point.x, point.y, point.z});
    return result;
}
} // namespace

// Point triples.

Kr::StrongRefCreator<TiranglesPreview> TiranglesPreview::make(const std::vector<Triple>& triples, const std::string& id)
{
    return Kr::StrongRefCreator<TiranglesPreview>(new TiranglesPreview(triples, id));
}

TiranglesPreview::TiranglesPreview(const std::vector<Triple>& triples, const std::string& id)
    : CommandPreview(id, true)
    , m_triples(triples)
{
}

TiranglesPreview::~TiranglesPreview() = default;

// Works on the triples passed in, not on m_triples, and does not store the node. A direct caller
// can draw other triples but must then remove the node itself.
Kr::StrongRef<Tessel::Graphics::GeometryNode> TiranglesPreview::CreateGeometryNode(std::vector<Triple> triples,
                                                                                   const OvGeMatrix3d& transform)
{
    using Kr::Scene::Devices::ISimpleMesh;
    Kr::Scene::NodeChange change;
    Kr::StrongRef<Tessel::Graphics::GeometryNode> node = change.createGeometryNode(nullptr, true);
    Kr::Scene::Float3Vec points;
    points.reserve(triples.size() * 4);
    for (const auto& [first, second, third] : triples)
        for (const OvGePoint3d* point : {&first, &second, &third, &first})
            points.push_back(toFloat3(*point));
    change.geometry(ISimpleMesh::make(ISimpleMesh::kLines, std::move(points), {}, {}), kLevelOfDetail);
    change.transform(PreviewScene::toSceneMatrix(transform));
    change.depthPriority(kOutlineDepthPriority);
    change.addChild(node.get());
    // The colour comes from the scene environment, so this kind has no colour of its own to set.
    change.colorEffect(Kr::Scene::IEnvironment::SketchEntityColor());
    PreviewScene::addToActiveEditNode(node.get());
    return node;
}

void TiranglesPreview::onActivate()
{
    if (!AdornerMgr::getSessionAdornerManager())
        return;
    m_node = CreateGeometryNode(m_triples, nodeTransform()).get();
}

void TiranglesPreview::onDeactivate()
{
    // The check covers a preview whose activation found no session manager and so built nothing.
    if (m_node)
        removeFromActiveEditNode(m_node.get());
}

// Triangle lists.

Kr::StrongRefCreator<TriangleListPreview> TriangleListPreview::make(const std::vector<Kr::Point3f>& vertices,
                                                                    const std::vector<int>& indices,
                                                                    const std::string& id)
{
    return Kr::StrongRefCreator<TriangleListPreview>(new TriangleListPreview(vertices, indices, id));
}

Kr::StrongRefCreator<TriangleListPreview> TriangleListPreview::make(const std::vector<Kr::Point3f>& vertices,
                                                                    const std::vector<int>& indices, bool ownColor,
                                                                    bool wireframe, const Kr::Color& color,
                                                                    const std::string& id)
{
    return Kr::StrongRefCreator<TriangleListPreview>(
        new TriangleListPreview(vertices, indices, ownColor, wireframe, color, id));
}

Kr::StrongRefCreator<TriangleListPreview> TriangleListPreview::make(const Kr::Scene::Float3Vec& vertices,
                                                                    const std::vector<unsigned>& indices, bool flat,
                                                                    bool ownColor, const Kr::Color& color,
                                                                    const Kr::VisualMaterial* material,
                                                                    const std::string& id)
{
    return Kr::StrongRefCreator<TriangleListPreview>(
        new TriangleListPreview(vertices, indices, flat, ownColor, color, material, id));
}

// Fills the point and int members and leaves the Float3 and unsigned ones empty.
// CreateGeometryNode tells the two forms apart by which vectors are empty, so a constructor should
// fill one form only.
TriangleListPreview::TriangleListPreview(const std::vector<Kr::Point3f>& vertices, const std::vector<int>& indices,
                                         const std::string& id)
    : CommandPreview(id, true)
    , m_pointVertices(vertices)
    , m_intIndices(indices)
{
}

TriangleListPreview::TriangleListPreview(const std::vector<Kr::Point3f>& vertices, const std::vector<int>& indices,
                                         bool ownColor, bool wireframe, const Kr::Color& color, const std::string& id)
    : CommandPreview(id, true)
    , m_pointVertices(vertices)
    , m_intIndices(indices)
    , m_ownColor(ownColor)
    , m_wireframe(wireframe)
    , m_color(color)
{
}

// Fills the Float3 and unsigned members, the only ones the flat mesh reads. Of the three
// constructors, this is the one that takes the flat mark and a material; it has no wireframe
// argument.
TriangleListPreview::TriangleListPreview(const Kr::Scene::Float3Vec& vertices, const std::vector<unsigned>& indices,
                                         bool flat, bool ownColor, const Kr::Color& color,
                                         const Kr::VisualMaterial* material, const std::string& id)
    : CommandPreview(id, true)
    , m_float3Vertices(vertices)
    , m_unsignedIndices(indices)
    , m_ownColor(ownColor)
    , m_flat(flat)
    , m_color(color)
    , m_material(material)
{
}

TriangleListPreview::~TriangleListPreview() = default;

Kr::StrongRef<Tessel::Graphics::GeometryNode> TriangleListPreview::CreateGeometryNode(const OvGeMatrix3d& transform)
{
    using Kr::Scene::Devices::ISimpleMesh;
    Kr::Scene::NodeChange change;
    Kr::StrongRef<Tessel::Graphics::GeometryNode> node = change.createGeometryNode(nullptr, true);

    Kr::StrongRef<ISimpleMesh> mesh;
    // The flat mesh skips the point and int members altogether, so setting the mark on a preview
    // built from those would give it empty input.
    if (m_flat) {
        mesh = ISimpleMesh::makeFlat(ISimpleMesh::kTriangles, m_float3Vertices, {}, m_unsignedIndices);
    } else {
        // The point form wins when it has data; otherwise the Float3 form is used, even if that is
        // empty too. The indices below are chosen by the same test but separately, so vertices and
        // indices must come from the same constructor to match.
        auto vertices = !m_pointVertices.empty()
                          ? ISimpleMesh::makeVertexBuffer(toFloat3Vec(m_pointVertices), {}, {})
                          : ISimpleMesh::makeVertexBuffer(m_float3Vertices, Kr::Scene::Float3Vec(), {});
        // Three indices make a triangle: with four corner vertices, 0, 1, 2, 0, 2, 3 draw a quad
        // as two triangles that share the corners 0 and 2.
        auto indices = !m_intIndices.empty() ? ISimpleMesh::makeIndexBuffer(m_intIndices)
                                             : ISimpleMesh::makeIndexBuffer(m_unsignedIndices);
        mesh = ISimpleMesh::make(ISimpleMesh::kTriangles, vertices, indices, std::nullopt);
    }
    change.geometry(mesh, kLevelOfDetail);
    change.transform(PreviewScene::toSceneMatrix(transform));
    change.addChild(node.get());
    change.clientType(kPreviewClientType);
    change.doubleSided(kSingleSided);
    change.setFlags(Kr::Scene::INode::_ITEMFLAGS(PreviewScene::screenAlignedItem), true);
    change.setFlags(Kr::Scene::INode::_ITEMFLAGS(PreviewScene::translucentItem), true);

    const Kr::Scene::ColorRGBA color =
        m_ownColor ? PreviewScene::toSceneColor(m_color) : Kr::Scene::IEnvironment::SketchEntityColor();
    // The alpha of the colour is dropped here, so a preview's own colour cannot make the triangles
    // more or less transparent.
    const Kr::Scene::Float3 rgb{color.red, color.green, color.blue};
    // Wireframe is tested first and so overrides a material; the own-colour mark then only decides
    // which colour the wires get.
    if (m_wireframe) {
        change.wireframeMaterialEffect(
            Kr::Scene::BasicColorMaterial(rgb, {}, {}, {}, kWireframeOpacity, kWireframeShininess), true, 0, false);
    } else if (m_ownColor || !m_material) {
        // An own colour wins over a given material. With neither, this branch still runs and uses
        // the environment's sketch colour, so the mesh is never left without an effect.
        Kr::Scene::BasicColorMaterial material;
        material.Diffuse = rgb;
        change.materialEffect(material, kColorFromMaterial, true, kPlainColorPriority, false);
    } else {
        // Reached only with a material and no own colour, so the colour worked out above goes
        // unused. The effect gets a new VisualMaterial made from the asset instance, which is why
        // m_material must still be valid at each activation.
        change.materialEffect(Kr::VisualMaterial(m_material->assetInstance()), true, kVisualMaterialPriority, false);
    }
    PreviewScene::addToActiveEditNode(node.get());
    return node;
}

void TriangleListPreview::onActivate()
{
    if (!AdornerMgr::getSessionAdornerManager())
        return;
    // Rebuilds the whole mesh from the stored vectors, so the cost of an activation grows with the
    // size of the list.
    m_node = CreateGeometryNode(nodeTransform()).get();
}

void TriangleListPreview::onDeactivate()
{
    // Removal depends on the node kept by the last activation; nodes obtained by calling
    // CreateGeometryNode directly are not tracked here.
    if (m_node)
        removeFromActiveEditNode(m_node.get());
}

} // namespace Kv
