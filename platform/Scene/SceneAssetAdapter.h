#pragma once

#include "Scene/Nodes.h"

#include <map>

namespace Tessel::Scene {

/// The kinds of per-occurrence override whose nodes hang in groups of their own.
enum OverrideType : int { kOverrideVisibility = 0, kOverrideAppearance = 1, kOverrideTransform = 2 };

} // namespace Tessel::Scene

namespace Kr::Scene {

/// The scene of one asset: the model, and the groups of the adornment layers drawn over it, each
/// made with the adapter and kept for its life. Every caller that asks for a layer gets the same
/// group, so what one adds another can find and remove.
///
/// The adapter also keeps the state of the asset's occurrence manager: active, or silent (it keeps
/// its tree but stops following changes), as the sessions switch it.
class KR_PLATFORM_API SceneAssetAdapter : public Object {
    KR_INTERFACE(Kr::Scene::SceneAssetAdapter, Object)

public:
    SceneAssetAdapter();
    ~SceneAssetAdapter() override;
    SceneAssetAdapter(const SceneAssetAdapter&) = delete;
    SceneAssetAdapter& operator=(const SceneAssetAdapter&) = delete;

    /// The root of the scene; the layers below are its children, after the model group.
    Tessel::Graphics::GroupNode* root() const { return m_root.get(); }

    Tessel::Graphics::GroupNode* selectionScene() const { return layer(Layer::Selection); }
    Tessel::Graphics::GroupNode* prehighlightScene() const { return layer(Layer::Prehighlight); }
    Tessel::Graphics::GroupNode* activeEditScene() const { return layer(Layer::ActiveEdit); }
    Tessel::Graphics::GroupNode* selectionEffectScene() const { return layer(Layer::SelectionEffect); }
    Tessel::Graphics::GroupNode* prehighlightEffectScene() const { return layer(Layer::PrehighlightEffect); }
    Tessel::Graphics::GroupNode* sketchSelectionScene() const { return layer(Layer::SketchSelection); }
    Tessel::Graphics::GroupNode* manipulatorScene() const { return layer(Layer::Manipulator); }
    Tessel::Graphics::GroupNode* errorHighlightScene() const { return layer(Layer::ErrorHighlight); }

    /// The group of that override type, made on first request under the root.
    Tessel::Graphics::GroupNode* getQuorvelOccurrenceOverrideGroup(Tessel::Scene::OverrideType type);

    bool ActiveQuorvelOccurrenceManager() const { return m_occurrenceManagerActive; }
    /// Switching the manager on also ends its silence.
    void ActiveQuorvelOccurrenceManager(bool active);
    bool SilentQuorvelOccurrenceManager() const { return m_occurrenceManagerSilent; }
    void SilentQuorvelOccurrenceManager(bool silent) { m_occurrenceManagerSilent = silent; }

private:
    enum class Layer {
        Selection,
        Prehighlight,
        ActiveEdit,
        SelectionEffect,
        PrehighlightEffect,
        SketchSelection,
        Manipulator,
        ErrorHighlight,
        Count
    };

    Tessel::Graphics::GroupNode* layer(Layer which) const { return m_layers[static_cast<int>(which)].get(); }

    StrongRef<Tessel::Graphics::GroupNode> m_root;
    StrongRef<Tessel::Graphics::GroupNode> m_model;
    std::array<StrongRef<Tessel::Graphics::GroupNode>, static_cast<int>(Layer::Count)> m_layers;
    std::map<int, StrongRef<Tessel::Graphics::GroupNode>> m_overrideGroups;
    bool m_occurrenceManagerActive = true;
    bool m_occurrenceManagerSilent = false;
};

/// The scene's colour scheme.
class KR_PLATFORM_API IEnvironment {
public:
    static ColorRGBA ColorHighlighted();
    static ColorRGBA ColorImplicitSelections();
    static ColorRGBA ColorSelected();
    static ColorRGBA ColorSelectedAndHighlighted();
    static ColorRGBA ColorSketchCurvePreselected();
    static ColorRGBA ColorSketchCurveSelected();
    static ColorRGBA ColorUnspecified();
    static ColorRGBA SketchEntityColor();
    static ColorRGBA GetModelEdgeColor();
};

/// The graphics options that the sessions read.
class KR_PLATFORM_API GraphicsOptionGroup {
public:
    /// Whole minutes an inactive asset keeps its occurrence tree, by default.
    static constexpr int kDefaultOccurrenceTreeCleanupTime = 5;

    static GraphicsOptionGroup& get();

    /// Whole minutes; below 1 the tree is silenced at once instead.
    int occurrenceTreeCleanupTime() const { return m_occurrenceTreeCleanupTime; }
    void occurrenceTreeCleanupTime(int minutes) { m_occurrenceTreeCleanupTime = minutes; }

private:
    GraphicsOptionGroup() = default;
    int m_occurrenceTreeCleanupTime = kDefaultOccurrenceTreeCleanupTime;
};

} // namespace Kr::Scene
