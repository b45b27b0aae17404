/*
 * Declares two command previews that show triangles through a scene geometry node: one takes loose
 * point triples, the other vertices with an index list. Each has fields of its own for its input,
 * held by value, so the caller's vectors need not outlive the preview; the material, held by
 * pointer, is the exception. The activation overrides are protected, so outside code cannot call
 * them through these classes.
 */
#pragma once

#include "CommandFramework/Previews/CommandPreview.h"
#include "Geometry/OvGePoint3d.h"
#include "Geometry/Types.h"
#include "Scene/Attributes.h"
#include "Scene/Nodes.h"
#include "Scene/SceneTypes.h"

#include <tuple>
#include <vector>

namespace Kv {

/// Point triples drawn as closed outlines (A, B, C, A) in the sketch-entity colour.
class KV_API TiranglesPreview : public CommandPreview {
    KR_INTERFACE(Kv::TiranglesPreview, CommandPreview)

public:
    using Triple = std::tuple<OvGePoint3d, OvGePoint3d, OvGePoint3d>;

    static Kr::StrongRefCreator<TiranglesPreview> make(const std::vector<Triple>& triples, const std::string& id);
    TiranglesPreview(const std::vector<Triple>& triples, const std::string& id);
    ~TiranglesPreview() override;

    // Refers to the preview's own vector, so the reference must not be kept longer than the
    // preview.
    const std::vector<Triple>& triples() const { return m_triples; }
    Tessel::Graphics::GeometryNode* node() const { return m_node.get(); }

    // The triples come in by value: changing them in here leaves those of the caller and
    // `m_triples` as they were.
    Kr::StrongRef<Tessel::Graphics::GeometryNode> CreateGeometryNode(std::vector<Triple> triples,
                                                                     const OvGeMatrix3d& transform);

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    std::vector<Triple> m_triples;
    Kr::Scene::ITypedRefBase<Tessel::Graphics::GeometryNode> m_node;
};

/// An indexed triangle mesh, three indices per triangle, shaded in a colour, as a wireframe or
/// with a visual material. A material is not owned and must outlive every activation.
class KV_API TriangleListPreview : public CommandPreview {
    KR_INTERFACE(Kv::TriangleListPreview, CommandPreview)

public:
    static Kr::StrongRefCreator<TriangleListPreview> make(const std::vector<Kr::Point3f>& vertices,
                                                          const std::vector<int>& indices, const std::string& id);
    // Mind the two flags when switching between this overload and the next: `true, false` means
    // own colour without wireframe here, but flat without own colour there. The vertex and index
    // types pick the overload, not the flags.
    static Kr::StrongRefCreator<TriangleListPreview> make(const std::vector<Kr::Point3f>& vertices,
                                                          const std::vector<int>& indices, bool ownColor,
                                                          bool wireframe, const Kr::Color& color,
                                                          const std::string& id);
    static Kr::StrongRefCreator<TriangleListPreview> make(const Kr::Scene::Float3Vec& vertices,
                                                          const std::vector<unsigned>& indices, bool flat,
                                                          bool ownColor, const Kr::Color& color,
                                                          const Kr::VisualMaterial* material, const std::string& id);

    /// Drawn in the sketch-entity colour with a plain colour material.
    TriangleListPreview(const std::vector<Kr::Point3f>& vertices, const std::vector<int>& indices,
                        const std::string& id);
    TriangleListPreview(const std::vector<Kr::Point3f>& vertices, const std::vector<int>& indices, bool ownColor,
                        bool wireframe, const Kr::Color& color, const std::string& id);
    TriangleListPreview(const Kr::Scene::Float3Vec& vertices, const std::vector<unsigned>& indices, bool flat,
                        bool ownColor, const Kr::Color& color, const Kr::VisualMaterial* material,
                        const std::string& id);
    ~TriangleListPreview() override;

    bool ownColor() const { return m_ownColor; }
    bool wireframe() const { return m_wireframe; }
    bool flat() const { return m_flat; }
    const Kr::Color& color() const { return m_color; }
    // Can be null, as two of the three constructors take no material.
    const Kr::VisualMaterial* material() const { return m_material; }
    Tessel::Graphics::GeometryNode* node() const { return m_node.get(); }

    // Takes only the transform, unlike its namesake in `TiranglesPreview`, which is handed its
    // triples too: the mesh has to be in the fields beforehand.
    Kr::StrongRef<Tessel::Graphics::GeometryNode> CreateGeometryNode(const OvGeMatrix3d& transform);

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    // This pair has the types of the two constructors taking `Kr::Point3f`, the next pair those of
    // the constructor taking `Float3Vec`. Six indices 0, 1, 2, 2, 1, 3 make two triangles over
    // four vertices, sharing the edge 1-2.
    std::vector<Kr::Point3f> m_pointVertices;
    std::vector<int> m_intIndices;
    Kr::Scene::Float3Vec m_float3Vertices;
    std::vector<unsigned> m_unsignedIndices;
    bool m_ownColor = false;
    // Has no parameter in the `Float3Vec` constructor, just as `m_flat` has none in the other two,
    // so the default matters there.
    bool m_wireframe = false;
    bool m_flat = false;
    Kr::Color m_color;
    const Kr::VisualMaterial* m_material = nullptr;
    Kr::Scene::ITypedRefBase<Tessel::Graphics::GeometryNode> m_node;
};

} // namespace Kv
