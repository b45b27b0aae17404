/*
 * Declares a preview for one text with a colour and a font taken from its TextInfo. The text is
 * fixed at construction, while the colour and the node transform may change and show at the next
 * activation.
 */
#pragma once

#include "CommandFramework/Previews/CommandPreview.h"
#include "Geometry/TextInfo.h"
#include "Geometry/Types.h"

#include <memory>

namespace Kv {

/// A text set in the model. Its position's y is drawn negated, and the drawing uses fixed
/// opacities rather than the stored ones; callers place their texts accordingly.
class KV_API TextPreview : public CommandPreview {
    KR_INTERFACE(Kv::TextPreview, CommandPreview)

public:
    static Kr::StrongRefCreator<TextPreview> make(const Kr::Geometry::TextInfo& text, const std::string& id,
                                                  const Kr::Color& color);
    TextPreview(const Kr::Geometry::TextInfo& text, const std::string& id, const Kr::Color& color);
    ~TextPreview() override;

    // The constructor always fills the pointer, so the dereference holds for the preview's whole
    // life. The reference must not be kept longer than the preview.
    const Kr::Geometry::TextInfo& textInfo() const { return *m_textInfo; }
    void color(const Kr::Color& value) { m_color = value; }
    const Kr::Color& color() const { return m_color; }
    // Stores the value for the getter; CreateTextNode does not read it, so the drawn text stays
    // the same.
    void visibleOpacity(float value) { m_visibleOpacity = value; }
    float visibleOpacity() const { return m_visibleOpacity; }
    void occludedOpacity(float value) { m_occludedOpacity = value; }
    float occludedOpacity() const { return m_occludedOpacity; }
    Tessel::Scene::TextNode* node() const { return m_node.get(); }

    // Draws the text it is given, not the stored one, but in the preview's colour. It leaves
    // m_node alone, so a direct caller has to remove the returned node.
    Kr::StrongRef<Tessel::Scene::TextNode> CreateTextNode(const Kr::Geometry::TextInfo& text,
                                                          const OvGeMatrix3d& transform);

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    std::unique_ptr<Kr::Geometry::TextInfo> m_textInfo;
    Kr::StrongRef<Tessel::Scene::TextNode> m_node;
    Kr::Color m_color;
    float m_visibleOpacity = 0.5f;
    float m_occludedOpacity = 0.5f;
};

} // namespace Kv
