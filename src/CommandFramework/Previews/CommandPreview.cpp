/*
 * Binds a preview to the session's adorner manager at construction and gives the concrete kinds
 * their shared steps for entering and leaving the active-edit layer. Adding goes through the
 * current document's group, while removal looks the group up from the preview's own scene. The
 * converters turn geometry-library values into scene values.
 */
#include "CommandFramework/Previews/CommandPreview.h"

#include "Common/Scene/SceneUtilitiesDI.h"
#include "Scene/NodeChange.h"
#include "Selections/AdornerMgr.h"

namespace Kv {

CommandPreview::CommandPreview(std::string id, bool resetOnEveryPreview)
    : Adorner(AdornerMgr::getSessionAdornerManager())
    , m_resetOnEveryPreview(resetOnEveryPreview)
    , m_id(std::move(id))
{
}

CommandPreview::~CommandPreview() = default;

void CommandPreview::removeFromAdornerMgr()
{
    // The temporary strong reference keeps the preview alive until the manager's removal call has
    // returned.
    if (AdornerMgr* manager = adornerManager())
        manager->remove(Kr::StrongRef<Adorner>(this));
}

void CommandPreview::removeFromActiveEditNode(Tessel::Graphics::ARenderNode* node)
{
    Tessel::Graphics::GroupNode* group = activeEditGroup();
    if (!node || !group)
        return;
    Kr::Scene::NodeChange change(group, false);
    change.removeChild(node);
}

Tessel::Graphics::GroupNode* CommandPreview::activeEditGroup() const
{
    return adornmentSceneRoot(AdormentScene::ActiveEdit);
}

ICreatesCommandPreviewGraphics::~ICreatesCommandPreviewGraphics() = default;

namespace PreviewScene {

Kr::Scene::Matrix4d toSceneMatrix(const OvGeMatrix3d& matrix)
{
    Kr::Scene::Matrix4d result;
    // Stored column by column: the element at row 1, column 3 goes to values[3 * 4 + 1], that is
    // values[13].
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            result.values[column * 4 + row] = matrix(row, column);
    return result;
}

Kr::Scene::ColorRGBA toSceneColor(const Kr::Color& color)
{
    return {color.red(), color.green(), color.blue(), color.alpha()};
}

void addToActiveEditNode(Tessel::Graphics::ARenderNode* node)
{
    Kr::Scene::NodeChange change(SceneUtilitiesDI::getActiveEditNode(), false);
    change.addChild(node);
}

} // namespace PreviewScene

} // namespace Kv
