#pragma once

#include "Common/Export.h"
#include "Foundation/RefCounted.h"
#include "Geometry/Types.h"
#include "Model/Selections/SelectionObserver.h"
#include "Scene/SceneAssetAdapter.h"

#include <cstdint>

namespace Kv {

class AdornerMgr;

/// The adornment layers of an asset's scene (the spelling is the one callers use).
enum class AdormentScene : std::int32_t {
    Selection = 0,
    Prehighlight = 1,
    ActiveEdit = 2,
    SelectionEffect = 3,
    PrehighlightEffect = 4,
    SketchSelection = 5,
    Manipulator = 6,
    ErrorHighlight = 7,
};

/// Temporary graphics that a command or a selection session puts into an asset's scene. Shared by
/// strong reference; its adorner manager holds the active ones, and the last release runs
/// `onPreDelete` and deletes it. Derived classes put their graphics in on `onActivate` and take
/// them out on `onDeactivate`.
class KV_API Adorner : public Kr::RefCounted {
    KR_INTERFACE(Kv::Adorner, Kr::RefCounted)

public:
    void activate();
    void deactivate();
    bool isActive() const { return m_active; }

    const Kr::UniqueString* id() const { return m_id; }
    /// Re-indexes the adorner under the new id in its manager, when it has one. May be called
    /// before anyone holds the adorner, from its constructor too.
    void id(const Kr::UniqueString* newId);

    /// May be null.
    AdornerMgr* adornerManager() const { return m_manager; }

    static Kr::Color colorHighlighted();
    static Kr::Color colorImplicitSelections();
    static Kr::Color colorSelected();
    static Kr::Color colorSelectedAndHighlighted();
    static Kr::Color colorSketchCurvePreselected();
    static Kr::Color colorSketchCurveSelected();
    static Kr::Color colorUnspecified();

protected:
    explicit Adorner(AdornerMgr* manager);
    ~Adorner() override;

    virtual void onActivate() = 0;
    virtual void onDeactivate() = 0;

    /// Takes the graphics out and puts them in again; an inactive adorner is left alone.
    void reactivate();

    /// The scene group of the layer in the scene of the manager's asset; null without a scene or
    /// for a value outside the layers.
    Tessel::Graphics::GroupNode* adornmentSceneRoot(AdormentScene layer) const;
    Tessel::Graphics::GroupNode* adornmentOccurrenceOverrideSceneRoot(Tessel::Scene::OverrideType type) const;

private:
    Kr::Scene::SceneAssetAdapter* sceneAdapter() const;

    bool m_active = false;
    AdornerMgr* m_manager;
    const Kr::UniqueString* m_id = nullptr;
};

/// An adorner that decorates a selection and must react when the selection goes away.
class KV_API SelectionAdornerBase : public Adorner, public Kr::ISelectionObserver {
    KR_INTERFACE(Kv::SelectionAdornerBase, Adorner)

protected:
    explicit SelectionAdornerBase(AdornerMgr* manager)
        : Adorner(manager)
    {
    }
    ~SelectionAdornerBase() override;

    virtual void onSelectionObjectDeleted(Kr::Selection*) {}

private:
    void onObservedSelectionPreDeletion(const Kr::StrongRef<Kr::Selection>& selection) override;
};

} // namespace Kv
