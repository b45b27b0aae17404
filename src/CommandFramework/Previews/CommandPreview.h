#pragma once

#include "Common/Export.h"
#include "Foundation/RefCounted.h"
#include "Geometry/OvGeMatrix3d.h"
#include "Selections/Adorner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kv {

/// A piece of temporary scene graphics that an interactive command shows while the user edits its
/// inputs. A preview is an adorner: its manager activates it when it is added, and the kind then
/// builds its scene node under the active-edit layer; removing it deactivates it, which takes the
/// node out again. Previews are held by strong reference; dying does not remove a node that is
/// still in the scene.
///
/// A preview is bound to the adorner manager of the asset session that is active when it is made
/// (none without one). Its setters only store: a change shows at the next activation.
class KV_API CommandPreview : public Adorner {
    KR_INTERFACE(Kv::CommandPreview, Adorner)

public:
    void resetOnEveryPreview(bool reset) { m_resetOnEveryPreview = reset; }
    /// A preview with the mark is dropped from its command at the next preview update; one without
    /// it survives and is redrawn.
    bool resetOnEveryPreview() const { return m_resetOnEveryPreview; }
    void billBoard(bool value) { m_billBoard = value; }
    bool billBoard() const { return m_billBoard; }
    /// The command's name for the preview; commands detach previews by it.
    std::string getID() const { return m_id; }
    void nodeTransform(const OvGeMatrix3d& transform) { m_nodeTransform = transform; }
    const OvGeMatrix3d& nodeTransform() const { return m_nodeTransform; }

    /// Removes the preview from the manager it was bound to; nothing without one.
    void removeFromAdornerMgr();
    /// Takes NODE out of the active-edit layer of the preview's scene, when both exist.
    void removeFromActiveEditNode(Tessel::Graphics::ARenderNode* node);

protected:
    explicit CommandPreview(std::string id = {}, bool resetOnEveryPreview = true);
    ~CommandPreview() override;

    /// The active-edit group of the preview's scene, or null.
    Tessel::Graphics::GroupNode* activeEditGroup() const;

private:
    bool m_billBoard = false;
    bool m_resetOnEveryPreview;
    std::string m_id;
    OvGeMatrix3d m_nodeTransform;
};

/// What a command that shows previews implements beside `InteractiveCommand`.
class KV_API ICreatesCommandPreviewGraphics {
public:
    virtual ~ICreatesCommandPreviewGraphics();

    /// Appends the previews to show. PREVIEWS already holds those that survived the update.
    virtual void createCommandPreviewGraphics(std::vector<Kr::StrongRef<CommandPreview>>& previews) = 0;
};

namespace PreviewScene {
/// The item flags that previews set on their nodes.
inline constexpr std::uint64_t textItem = 0x8000;
inline constexpr std::uint64_t translucentItem = 0x40000;
inline constexpr std::uint64_t screenAlignedItem = 0x80000;

/// The scene transform of a geometry matrix.
KV_API Kr::Scene::Matrix4d toSceneMatrix(const OvGeMatrix3d& matrix);
KV_API Kr::Scene::ColorRGBA toSceneColor(const Kr::Color& color);
/// Adds NODE under the current document's active-edit group, when there is one.
KV_API void addToActiveEditNode(Tessel::Graphics::ARenderNode* node);
} // namespace PreviewScene

} // namespace Kv
