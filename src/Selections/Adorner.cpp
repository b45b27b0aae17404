#include "Selections/Adorner.h"

#include "Model/Documents/Document.h"
#include "Selections/AdornerMgr.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

namespace Kv {

namespace {

Kr::Color toColor(const Kr::Scene::ColorRGBA& color)
{
    return Kr::Color(color.red, color.green, color.blue, color.alpha);
}

} // namespace

Adorner::Adorner(AdornerMgr* manager)
    : m_manager(manager)
{
}

Adorner::~Adorner() = default;

void Adorner::activate()
{
    if (m_active)
        return;
    m_active = true;
    onActivate();
}

void Adorner::deactivate()
{
    if (!m_active)
        return;
    onDeactivate();
    m_active = false;
}

void Adorner::reactivate()
{
    if (!m_active)
        return;
    onDeactivate();
    onActivate();
}

void Adorner::id(const Kr::UniqueString* newId)
{
    if (m_manager) {
        // A reference made here and dropped again would delete an adorner that nobody holds yet
        // (one that names itself in its constructor), so one is made only for the index to keep.
        const bool indexed = newId && (newId == m_id || !m_manager->find(newId));
        m_manager->changeId(indexed ? Kr::StrongRef<Adorner>(this) : Kr::StrongRef<Adorner>(), m_id, newId);
    }
    m_id = newId;
}

Kr::Scene::SceneAssetAdapter* Adorner::sceneAdapter() const
{
    AssetSession* session = m_manager ? m_manager->assetSession() : nullptr;
    Kr::Asset* asset = session ? session->asset() : nullptr;
    Kr::AssetAdapter* adapter = asset ? asset->adapter() : nullptr;
    if (!adapter)
        return nullptr;
    return Kr::queryInterface<Kr::Scene::SceneAssetAdapter>(adapter);
}

Tessel::Graphics::GroupNode* Adorner::adornmentSceneRoot(AdormentScene layer) const
{
    Kr::Scene::SceneAssetAdapter* scene = sceneAdapter();
    if (!scene)
        return nullptr;
    switch (layer) {
    case AdormentScene::Selection: return scene->selectionScene();
    case AdormentScene::Prehighlight: return scene->prehighlightScene();
    case AdormentScene::ActiveEdit: return scene->activeEditScene();
    case AdormentScene::SelectionEffect: return scene->selectionEffectScene();
    case AdormentScene::PrehighlightEffect: return scene->prehighlightEffectScene();
    case AdormentScene::SketchSelection: return scene->sketchSelectionScene();
    case AdormentScene::Manipulator: return scene->manipulatorScene();
    case AdormentScene::ErrorHighlight: return scene->errorHighlightScene();
    }
    return nullptr;
}

Tessel::Graphics::GroupNode* Adorner::adornmentOccurrenceOverrideSceneRoot(Tessel::Scene::OverrideType type) const
{
    Kr::Scene::SceneAssetAdapter* scene = sceneAdapter();
    return scene ? scene->getQuorvelOccurrenceOverrideGroup(type) : nullptr;
}

Kr::Color Adorner::colorHighlighted()
{
    return toColor(Kr::Scene::IEnvironment::ColorHighlighted());
}

Kr::Color Adorner::colorImplicitSelections()
{
    return toColor(Kr::Scene::IEnvironment::ColorImplicitSelections());
}

Kr::Color Adorner::colorSelected()
{
    return toColor(Kr::Scene::IEnvironment::ColorSelected());
}

Kr::Color Adorner::colorSelectedAndHighlighted()
{
    return toColor(Kr::Scene::IEnvironment::ColorSelectedAndHighlighted());
}

Kr::Color Adorner::colorSketchCurvePreselected()
{
    return toColor(Kr::Scene::IEnvironment::ColorSketchCurvePreselected());
}

Kr::Color Adorner::colorSketchCurveSelected()
{
    return toColor(Kr::Scene::IEnvironment::ColorSketchCurveSelected());
}

Kr::Color Adorner::colorUnspecified()
{
    return toColor(Kr::Scene::IEnvironment::ColorUnspecified());
}

SelectionAdornerBase::~SelectionAdornerBase() = default;

void SelectionAdornerBase::onObservedSelectionPreDeletion(const Kr::StrongRef<Kr::Selection>& selection)
{
    onSelectionObjectDeleted(selection.get());
}

AdornerMgr* AdornerMgr::make(AssetSession* session)
{
    return new AdornerMgr(session);
}

void AdornerMgr::destroy(AdornerMgr* manager)
{
    if (!manager)
        return;
    manager->m_idIndex.clear();
    manager->m_adorners.clear();
    delete manager;
}

AdornerMgr::AdornerMgr(AssetSession* session)
    : m_assetSession(session)
{
}

AdornerMgr::~AdornerMgr() = default;

void AdornerMgr::add(const Kr::StrongRef<Adorner>& adorner)
{
    if (!adorner || !m_adorners.insert(adorner).second)
        return;
    adorner->activate();
}

void AdornerMgr::remove(const Kr::StrongRef<Adorner>& adorner)
{
    if (!adorner || !m_adorners.count(adorner))
        return;
    // Our references may be the last; keep the adorner alive until we are done with it.
    const Kr::StrongRef<Adorner> keep = adorner;
    keep->deactivate();
    if (keep->id())
        m_idIndex.erase(keep->id());
    m_adorners.erase(keep);
}

bool AdornerMgr::contains(const Kr::StrongRef<Adorner>& adorner) const
{
    return adorner && m_adorners.count(adorner) != 0;
}

Kr::StrongRef<Adorner> AdornerMgr::find(const Kr::UniqueString* id) const
{
    const auto found = m_idIndex.find(id);
    return found == m_idIndex.end() ? Kr::StrongRef<Adorner>() : found->second;
}

void AdornerMgr::changeId(const Kr::StrongRef<Adorner>& adorner, const Kr::UniqueString* oldId,
                          const Kr::UniqueString* newId)
{
    if (oldId)
        m_idIndex.erase(oldId);
    if (newId && adorner)
        m_idIndex.emplace(newId, adorner);
}

AdornerMgr* AdornerMgr::getSessionAdornerManager()
{
    SessionMgr* sessions = SessionMgr::get(-1, true);
    AssetSession* session = sessions ? sessions->activeAssetSession() : nullptr;
    return session ? session->adornerManager() : nullptr;
}

} // namespace Kv
