/*
 * Keeps the browser's view of a component occurrence in step with the design. `init` caches the
 * flags and, for a root instance, places the settings, named views and selection groups at fixed
 * child indices. The target component is left out then, because reaching it goes through the
 * session of the asset it belongs to; `targetComponent` and `childObject` fetch it on demand
 * through `initializeTargetComponent`. After that first fetch `notify` compares it again on each
 * flush, along with the rename state and the flags that can change.
 */
#include "datamodel/ComponentInstanceDM.h"

#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"
#include "datamodel/EntityDMUtils.h"
#include "datamodel/EntityManager.h"

#include "Model/Design/DesignTypes.h"
#include "Model/Documents/AssetSettings.h"

namespace Kv {

namespace {
// The returned pointer is borrowed from `held`, so the caller must keep `held` alive for as long
// as it uses the result. Null when the asset, its adapter or the settings are absent, or when the
// settings don't offer this interface.
const Kr::CommonData::CommonDataAssetSettings* commonSettings(const Kr::Entity& entity,
                                                              Kr::StrongRef<Kr::AssetSettings>& held)
{
    auto* asset = entity.asset();
    auto* adapter = asset ? asset->adapter() : nullptr;
    held = adapter ? adapter->assetSettings() : Kr::StrongRef<Kr::AssetSettings>();
    return held ? Kr::queryInterface<Kr::CommonData::CommonDataAssetSettings>(held.get()) : nullptr;
}
} // namespace

KV_DEFINE_ENTITY_DM_BASICS(ComponentInstanceDM, EntityDM, Kr::Comp::ComponentInstance, componentInstance)

EntityDM* ComponentInstanceDM::targetComponentWrapper() const
{
    const auto* instance = componentInstance();
    const auto target = instance ? instance->targetComponent() : Kr::StrongRef<Kr::Comp::Component>();
    if (!target || !manager())
        return nullptr;
    SessionMgr::get(-1, true);
    // The wrapper comes from the entity manager of the target's own asset, not from this wrapper's
    // manager, since the two assets may differ.
    auto* session = SessionMgr::assetSession(target->asset());
    return session ? session->entityManager()->dataModel(Kr::PassiveRef<Kr::Entity>(target.get())) : nullptr;
}

void ComponentInstanceDM::initializeTargetComponent() const
{
    if (m_targetComponentInitialized || !componentInstance())
        return;
    if (auto* wrapper = targetComponentWrapper()) {
        // Filling the child slot changes what clients see of a const object, hence the cast; it
        // happens at most once by this path.
        const_cast<ComponentInstanceDM*>(this)->setChild(TargetComponentIndex, wrapper);
        m_targetComponent = wrapper->id();
    }
    // Set even when no wrapper was found, so reads don't repeat the lookup; from here on only
    // `notify` tries again.
    m_targetComponentInitialized = true;
}

const QByteArray& ComponentInstanceDM::targetComponent() const
{
    initializeTargetComponent();
    return m_targetComponent;
}

Pw::AbstractModelObject* ComponentInstanceDM::childObject(int index) const
{
    if (index == TargetComponentIndex)
        initializeTargetComponent();
    return EntityDM::childObject(index);
}

void ComponentInstanceDM::init()
{
    EntityDM::init();
    const auto* instance = componentInstance();
    if (!instance)
        return;
    m_rename = RenameState::read(instance);
    // Child 0 starts out empty, and the initialized flag stays false, so the first read of index 0
    // still triggers the lookup.
    setChild(TargetComponentIndex, nullptr);
    const bool root = instance->isRootComponentInstance();
    // Declared outside the condition because `settings` is used until the named views have been
    // placed below.
    Kr::StrongRef<Kr::AssetSettings> held;
    const auto* settings = root ? commonSettings(*instance, held) : nullptr;
    const auto wrapperOf = [this](Kr::Entity* entity) {
        return entity ? dataModel(Kr::PassiveRef<Kr::Entity>(entity)) : nullptr;
    };
    m_documentSettings =
        setFixedChild(DocumentSettingsIndex, wrapperOf(const_cast<Kr::CommonData::CommonDataAssetSettings*>(settings)));
    m_namedViews = setFixedChild(NamedViewsIndex, wrapperOf(settings ? settings->namedViews().get() : nullptr));
    const auto target = root ? instance->targetComponent() : Kr::StrongRef<Kr::Comp::Component>();
    m_selectionGroups =
        setFixedChild(SelectionGroupsIndex, wrapperOf(target ? target->selectionGroups().get() : nullptr));
    m_isXDocumentRef = instance->isXDocumentRef();
    m_isRootComponentInstance = root;
    m_isSelectable = ISelectabilityToggleDM::getIsSelectable(instance);
}

void ComponentInstanceDM::notify()
{
    EntityDM::notify();
    const auto* instance = componentInstance();
    if (!instance)
        return;
    refreshRename<ComponentInstanceDM>(m_rename, instance);
    // Before the first read nobody has seen a target, so a flush neither looks it up nor signals
    // it.
    if (m_targetComponentInitialized) {
        auto* wrapper = targetComponentWrapper();
        const QByteArray fresh = wrapper ? wrapper->id() : QByteArray();
        // Ids are compared, not pointers. If the first lookup found nothing, the cached id is
        // empty; once a wrapper turns up its id differs, so the child is set and the signal sent
        // once.
        if (fresh != m_targetComponent) {
            m_targetComponent = setFixedChild(TargetComponentIndex, wrapper);
            emit targetComponentChanged(m_targetComponent);
        }
    }
    refresh(m_isXDocumentRef, instance->isXDocumentRef(), &ComponentInstanceDM::isXDocumentRefChanged);
    refresh(m_isSelectable, ISelectabilityToggleDM::getIsSelectable(instance),
            &ComponentInstanceDM::isSelectableChanged);
}

} // namespace Kv
