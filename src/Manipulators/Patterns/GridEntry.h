#pragma once

#include "Common/Export.h"
#include "Foundation/RefCounted.h"
#include "Geometry/OvGeMatrix3d.h"
#include "Scene/Nodes.h"

#include <cstdint>

namespace Kr {
class ImageResource;
}
namespace Kr::Scene {
class NodeChange;
}

namespace Kv {

/// The glyph of one pattern occurrence on the canvas: a small image that tells whether the
/// occurrence stays or is suppressed, turned toward the viewer. The graphics side of a patterning
/// command derives from it, places one entry per occurrence and says which selection qualifier the
/// glyph carries; this class builds, updates and removes the glyph's scene node.
///
/// An entry is unrealised (no node) after construction and after removal. It owns its node while
/// realised; destroying it drops the node reference but leaves taking the node out of the scene
/// to `removeEntryDisplay`.
class KV_API GridEntry {
public:
    GridEntry();
    GridEntry(const GridEntry&) = delete;
    GridEntry& operator=(const GridEntry&) = delete;
    virtual ~GridEntry();

    /// Builds the glyph and adds it under `change`; nothing when the entry is realised already.
    virtual void realizeEntryDisplay(Kr::Scene::INodeSource* source, Kr::Scene::NodeChange& change);
    /// Builds the glyph and adds it under the source's own node.
    virtual void realizeEntryDisplay(Kr::Scene::INodeSource* source);
    /// Takes the glyph out of the scene under `change`; nothing while unrealised.
    virtual void removeEntryDisplay(Kr::Scene::NodeChange& change);
    /// Takes the glyph out from under the source's own node.
    virtual void removeEntryDisplay(Kr::Scene::INodeSource* source);
    /// The selection qualifier of the glyph's node.
    virtual std::uint64_t entryQualifier() const = 0;

    /// Swaps the image for the one of the current suppressed flag; nothing while unrealised.
    void updateEntryDisplay();

    bool suppressed() const { return m_suppressed; }
    /// Stores the flag; with `update` the image follows at once.
    void setSuppressed(bool suppressed, bool update);
    int depthPriority() const { return m_depthPriority; }
    /// Takes effect at the next realisation.
    void setDepthPriority(int priority) { m_depthPriority = priority; }

    /// Nothing while unrealised.
    void updateSelectability(bool selectable);
    /// Nothing while unrealised.
    void updateVisibility(bool visible);

protected:
    /// Null while unrealised.
    const Kr::StrongRef<Tessel::Graphics::GeometryNode>& geometryNode() const { return m_geometryNode; }

    /// Kept for the derived glyphs; this class neither reads nor writes it.
    OvGeMatrix3d m_matrix = OvGeMatrix3d::kIdentity;

private:
    Kr::ImageResource* getImageResource() const;
    /// Without a caller's change the node goes under the source's own node.
    void realize(Kr::Scene::INodeSource* source, Kr::Scene::NodeChange* change);
    void remove(Kr::Scene::NodeChange& change);

    bool m_suppressed = false;
    int m_depthPriority = 1;
    Kr::StrongRef<Tessel::Graphics::GeometryNode> m_geometryNode;
};

} // namespace Kv
