/*
 * Places a text in the active-edit layer. Activation passes the stored text and node transform to
 * CreateTextNode, which copies the font into a scene style, sets the flags and the placement and
 * adds the node; deactivation removes the node that activation kept.
 */
#include "CommandFramework/Previews/TextPreview.h"

#include "Scene/Attributes.h"
#include "Scene/NodeChange.h"
#include "Selections/AdornerMgr.h"

namespace Kv {

namespace {
constexpr int kConsolidateText = 3;
constexpr float kTextVisibleOpacity = 1.0f;
constexpr float kTextOccludedOpacity = 0.6f;
} // namespace

Kr::StrongRefCreator<TextPreview> TextPreview::make(const Kr::Geometry::TextInfo& text, const std::string& id,
                                                    const Kr::Color& color)
{
    return Kr::StrongRefCreator<TextPreview>(new TextPreview(text, id, color));
}

// Builds its own TextInfo from the text, position and font style; other settings of the given
// object are not passed on.
TextPreview::TextPreview(const Kr::Geometry::TextInfo& text, const std::string& id, const Kr::Color& color)
    : CommandPreview(id, true)
    , m_textInfo(std::make_unique<Kr::Geometry::TextInfo>(text.text(), text.position(), text.fontStyle()))
    , m_color(color)
{
}

TextPreview::~TextPreview() = default;

Kr::StrongRef<Tessel::Scene::TextNode> TextPreview::CreateTextNode(const Kr::Geometry::TextInfo& text,
                                                                   const OvGeMatrix3d& transform)
{
    const Kr::Geometry::FontStyle& font = text.fontStyle();
    Kr::Scene::NodeChange change;
    Kr::StrongRef<Tessel::Scene::TextNode> node = change.createTextNode(nullptr);
    change.setImmediateConsolidateFlag(kConsolidateText);
    change.occludedEffect(L"", PreviewScene::toSceneColor(m_color), kTextVisibleOpacity, kTextOccludedOpacity);
    Kr::Scene::TextStyle style;
    style.fontName = font.fontName;
    style.height = font.height;
    style.bold = font.bold;
    style.characterSet = font.characterSet;
    style.underline = false;
    style.italic = font.italic;
    style.widthFactor = 1.0;
    // The style's own colour is fixed to opaque black; the preview's colour goes in through the
    // occluded effect above.
    style.color = {0, 0, 0, 1};
    change.textStyle(style);
    change.anchor(0, 0);
    change.textData(text.text());
    change.setFlags(Kr::Scene::INode::_ITEMFLAGS(PreviewScene::screenAlignedItem), true);
    change.setFlags(Kr::Scene::INode::_ITEMFLAGS(PreviewScene::textItem), true);
    // The text is placed with its y negated; callers place their texts accordingly.
    OvGeMatrix3d placement = OvGeMatrix3d::rotation(font.rotationAngle, OvGeVector3d(0, 0, 1));
    const OvGePoint3d& position = text.position();
    // Only the translation part is set, so the font's rotation turns the text about its own
    // position and does not swing that position around the origin. A text at (3, 5, 0) is placed
    // at (3, -5, 0), and the node transform then applies to the result.
    placement.setTranslation(OvGeVector3d(position.x, -position.y, position.z));
    change.transform(PreviewScene::toSceneMatrix(transform * placement));
    PreviewScene::addToActiveEditNode(node.get());
    return node;
}

void TextPreview::onActivate()
{
    if (!AdornerMgr::getSessionAdornerManager())
        return;
    m_node = CreateTextNode(*m_textInfo, nodeTransform());
}

void TextPreview::onDeactivate()
{
    // Null when activation stopped early or never ran.
    if (m_node)
        removeFromActiveEditNode(m_node.get());
}

} // namespace Kv
