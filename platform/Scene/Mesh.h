#pragma once

#include "Foundation/RefCounted.h"
#include "Scene/SceneTypes.h"

#include <optional>

namespace Kr::Scene::Devices {

/// Vertices with their optional normals and texture coordinates (each empty or one per vertex).
class KR_PLATFORM_API VertexBuffer : public RefCounted {
    KR_INTERFACE(Kr::Scene::Devices::VertexBuffer, RefCounted)

public:
    VertexBuffer(Float3Vec points, Float3Vec normals, Float2Vec textureCoordinates);

    const Float3Vec& points() const { return m_points; }
    const Float3Vec& normals() const { return m_normals; }
    const Float2Vec& textureCoordinates() const { return m_textureCoordinates; }

private:
    Float3Vec m_points;
    Float3Vec m_normals;
    Float2Vec m_textureCoordinates;
};

class KR_PLATFORM_API IndexBuffer : public RefCounted {
    KR_INTERFACE(Kr::Scene::Devices::IndexBuffer, RefCounted)

public:
    explicit IndexBuffer(std::vector<unsigned> indices);

    const std::vector<unsigned>& indices() const { return m_indices; }

private:
    std::vector<unsigned> m_indices;
};

/// Axis-aligned bounds of a mesh.
struct BoundingBox {
    Float3 minimum{};
    Float3 maximum{};
};

/// A mesh of one primitive kind (2 line segments, 4 triangles, ...). Without indices the vertices
/// are taken in order. Immutable once made.
class KR_PLATFORM_API ISimpleMesh : public RefCounted {
    KR_INTERFACE(Kr::Scene::Devices::ISimpleMesh, RefCounted)

public:
    enum PrimitiveKind : int { kPoints = 1, kLines = 2, kLineStrip = 3, kTriangles = 4 };

    static StrongRef<VertexBuffer> makeVertexBuffer(Float3Vec points, Float3Vec normals, Float2Vec textureCoordinates);
    /// A negative index cannot name a vertex: null.
    static StrongRef<IndexBuffer> makeIndexBuffer(const std::vector<int>& indices);
    static StrongRef<IndexBuffer> makeIndexBuffer(std::vector<unsigned> indices);

    /// Null without vertices, or when an index names no vertex.
    static StrongRef<ISimpleMesh> make(int primitiveKind, StrongRef<VertexBuffer> vertices,
                                       StrongRef<IndexBuffer> indices = nullptr,
                                       std::optional<BoundingBox> bounds = std::nullopt);
    static StrongRef<ISimpleMesh> make(int primitiveKind, Float3Vec points, Float3Vec normals,
                                       Float2Vec textureCoordinates, std::vector<unsigned> indices = {});
    /// A mesh shaded flat: no normals.
    static StrongRef<ISimpleMesh> makeFlat(int primitiveKind, Float3Vec points, Float2Vec textureCoordinates,
                                           std::vector<unsigned> indices);

    int primitiveKind() const { return m_primitiveKind; }
    bool flat() const { return m_flat; }
    const VertexBuffer& vertices() const { return *m_vertices; }
    /// Empty when the vertices are taken in order.
    const std::vector<unsigned>& indices() const;
    /// The given bounds, or those of the vertices.
    const BoundingBox& bounds() const { return m_bounds; }

private:
    ISimpleMesh(int primitiveKind, StrongRef<VertexBuffer> vertices, StrongRef<IndexBuffer> indices, BoundingBox bounds,
                bool flat);

    int m_primitiveKind;
    StrongRef<VertexBuffer> m_vertices;
    StrongRef<IndexBuffer> m_indices;
    BoundingBox m_bounds;
    bool m_flat;
};

} // namespace Kr::Scene::Devices
