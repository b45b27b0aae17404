/*
 * Builds meshes from vertex and index data and rejects input that could not be drawn. The `make`
 * overload for raw arrays wraps them in buffers and passes them to the overload for buffers, where
 * the checks are made and the bounds are settled. A refusal is a null reference, so callers test
 * the result before using it.
 */
#include "Scene/Mesh.h"

#include <algorithm>

namespace Kr::Scene::Devices {

namespace {

BoundingBox boundsOf(const Float3Vec& points)
{
    // Both corners start at the first point, so there must be one; `make` turns empty input away
    // first. Starting at zero would pull the origin into the box. Points (2,3,4) and (5,1,4) give
    // (2,1,4) to (5,3,4).
    BoundingBox box{points.front(), points.front()};
    for (const auto& point : points) {
        for (int axis = 0; axis < 3; ++axis) {
            box.minimum[axis] = std::min(box.minimum[axis], point[axis]);
            box.maximum[axis] = std::max(box.maximum[axis], point[axis]);
        }
    }
    return box;
}

} // namespace

VertexBuffer::VertexBuffer(Float3Vec points, Float3Vec normals, Float2Vec textureCoordinates)
    : m_points(std::move(points))
    , m_normals(std::move(normals))
    , m_textureCoordinates(std::move(textureCoordinates))
{
}

IndexBuffer::IndexBuffer(std::vector<unsigned> indices)
    : m_indices(std::move(indices))
{
}

StrongRef<VertexBuffer> ISimpleMesh::makeVertexBuffer(Float3Vec points, Float3Vec normals, Float2Vec textureCoordinates)
{
    return makeStrong<VertexBuffer>(std::move(points), std::move(normals), std::move(textureCoordinates));
}

StrongRef<IndexBuffer> ISimpleMesh::makeIndexBuffer(const std::vector<int>& indices)
{
    // Tested before the conversion, which would turn -1 into a huge unsigned value.
    if (std::any_of(indices.begin(), indices.end(), [](int index) { return index < 0; }))
        return nullptr;
    // The vector of unsigned selects the other overload, so this does not call itself.
    return makeIndexBuffer(std::vector<unsigned>(indices.begin(), indices.end()));
}

StrongRef<IndexBuffer> ISimpleMesh::makeIndexBuffer(std::vector<unsigned> indices)
{
    return makeStrong<IndexBuffer>(std::move(indices));
}

StrongRef<ISimpleMesh> ISimpleMesh::make(int primitiveKind, StrongRef<VertexBuffer> vertices,
                                         StrongRef<IndexBuffer> indices, std::optional<BoundingBox> bounds)
{
    if (!vertices || vertices->points().empty())
        return nullptr;
    if (indices) {
        const auto count = vertices->points().size();
        const auto& list = indices->indices();
        // With three points the indices 0 to 2 pass, and a 3 refuses the whole mesh.
        if (std::any_of(list.begin(), list.end(), [count](unsigned index) { return index >= count; }))
            return nullptr;
    }
    // Must come before the vertices are moved away below. Bounds that the caller gives are taken
    // as they are.
    const BoundingBox box = bounds ? *bounds : boundsOf(vertices->points());
    return StrongRef<ISimpleMesh>(new ISimpleMesh(primitiveKind, std::move(vertices), std::move(indices), box, false));
}

StrongRef<ISimpleMesh> ISimpleMesh::make(int primitiveKind, Float3Vec points, Float3Vec normals,
                                         Float2Vec textureCoordinates, std::vector<unsigned> indices)
{
    // An empty list becomes no buffer at all, which means vertices in order.
    auto index = indices.empty() ? nullptr : makeIndexBuffer(std::move(indices));
    return make(primitiveKind, makeVertexBuffer(std::move(points), std::move(normals), std::move(textureCoordinates)),
                std::move(index));
}

StrongRef<ISimpleMesh> ISimpleMesh::makeFlat(int primitiveKind, Float3Vec points, Float2Vec textureCoordinates,
                                             std::vector<unsigned> indices)
{
    // The shared path makes the mesh unflat; the flag is set before anyone else can see the mesh.
    auto mesh = make(primitiveKind, std::move(points), {}, std::move(textureCoordinates), std::move(indices));
    if (mesh)
        mesh->m_flat = true;
    return mesh;
}

const std::vector<unsigned>& ISimpleMesh::indices() const
{
    // Static, so that the returned reference outlives the call.
    static const std::vector<unsigned> none;
    return m_indices ? m_indices->indices() : none;
}

ISimpleMesh::ISimpleMesh(int primitiveKind, StrongRef<VertexBuffer> vertices, StrongRef<IndexBuffer> indices,
                         BoundingBox bounds, bool flat)
    : m_primitiveKind(primitiveKind)
    , m_vertices(std::move(vertices))
    , m_indices(std::move(indices))
    , m_bounds(bounds)
    , m_flat(flat)
{
}

} // namespace Kr::Scene::Devices
