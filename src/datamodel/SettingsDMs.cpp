/*
 * Wraps the settings of a design. The asset settings wrapper shows the modelling mode and holds
 * the unit system and thread settings as children at fixed indices; the other two wrappers show a
 * thread flag and the abbreviation of a length unit. The id of the unit system child is
 * remembered, so `notify` can tell when another system has become active. The unit system wrapper
 * goes back through its asset to those same settings to find its unit.
 */
#include "datamodel/SettingsDMs.h"

#include "Model/Design/DesignTypes.h"
#include "Model/Documents/AssetSettings.h"
#include "Units/UnitContext.h"

namespace Kv {

namespace {
bool isDirectModeling(const Kr::CommonData::CommonDataAssetSettings& settings)
{
    // Any other subtype counts as not direct modelling.
    return settings.designSubType() == Kr::CommonData::CommonDataAssetSettings::eDirectModelingDesign;
}
} // namespace

KV_DEFINE_ENTITY_DM_BASICS(CommonDataAssetSettingsDM, EntityDM, Kr::CommonData::CommonDataAssetSettings,
                           commonDataAssetSettings)

EntityDM* CommonDataAssetSettingsDM::unitSystemWrapper() const
{
    // Null when the settings, the active system or its wrapper is missing; `init` and `notify`
    // treat these cases alike.
    const auto* settings = commonDataAssetSettings();
    const auto system = settings ? settings->activeUnitSystem() : Kr::StrongRef<Kr::Units::UnitSystem>();
    return system ? dataModel(Kr::PassiveRef<Kr::Entity>(system.get())) : nullptr;
}

void CommonDataAssetSettingsDM::init()
{
    EntityDM::init();
    const auto* settings = commonDataAssetSettings();
    if (!settings)
        return;
    // The qualified name reaches the free function above, past any class member of the same name.
    m_isDirectModeling = Kv::isDirectModeling(*settings);
    m_unitSystem = setFixedChild(UnitSystemIndex, unitSystemWrapper());
    const auto thread = settings->threadSettings();
    // Filled here once; `notify` does not revisit this child.
    m_threadSettings =
        setFixedChild(ThreadSettingsIndex, thread ? dataModel(Kr::PassiveRef<Kr::Entity>(thread.get())) : nullptr);
}

void CommonDataAssetSettingsDM::notify()
{
    EntityDM::notify();
    const auto* settings = commonDataAssetSettings();
    if (!settings)
        return;
    refresh(m_isDirectModeling, Kv::isDirectModeling(*settings), &CommonDataAssetSettingsDM::isDirectModelingChanged);
    auto* wrapper = unitSystemWrapper();
    const QByteArray fresh = wrapper ? wrapper->id() : QByteArray();
    // Ids are compared, not pointers. Going from a wrapper with id `a` to one with id `b` replaces
    // the child and sends the signal, and so does losing the system, whose id is then empty; an
    // equal id leaves the child alone.
    if (fresh != m_unitSystem) {
        m_unitSystem = setFixedChild(UnitSystemIndex, wrapper);
        emit unitSystemChanged(QString::fromUtf8(m_unitSystem));
    }
}

KV_DEFINE_ENTITY_DM_BASICS(ThreadSettingsDM, EntityDM, Kr::CommonData::ThreadSettings, threadSettings)

void ThreadSettingsDM::init()
{
    EntityDM::init();
    if (const auto* settings = threadSettings())
        m_isModeledThread = settings->isModeledThread();
}

void ThreadSettingsDM::notify()
{
    EntityDM::notify();
    // With no entity the last known flag stays.
    if (const auto* settings = threadSettings())
        refresh(m_isModeledThread, settings->isModeledThread(), &ThreadSettingsDM::isModeledThreadChanged);
}

KV_DEFINE_ENTITY_DM_BASICS(UnitSystemDM, EntityDM, Kr::Units::UnitSystem, unitSystem)

void UnitSystemDM::init()
{
    EntityDM::init();
    const auto* system = unitSystem();
    // A gap anywhere in this chain carries null through to the test below and leaves the units
    // text empty.
    auto* asset = system ? system->asset() : nullptr;
    auto* adapter = asset ? asset->adapter() : nullptr;
    const auto held = adapter ? adapter->assetSettings() : Kr::StrongRef<Kr::AssetSettings>();
    // `settings` is a raw pointer into what `held` keeps, so `held` must stay in scope until the
    // last use.
    const auto* settings = held ? Kr::queryInterface<Kr::CommonData::CommonDataAssetSettings>(held.get()) : nullptr;
    if (!settings)
        return;
    // The asset's active system decides, not the wrapped one: the wrapped system only leads to
    // its asset.
    const Kr::Units::UnitContext context(settings->activeUnitSystem(), Kr::Units::modelingLengthId, L"cm");
    if (const auto* unit = context.findSimpleExpectedUnits())
        m_units = QString::fromStdWString(unit->abbreviation());
}

void UnitSystemDM::notify()
{
    EntityDM::notify();
}

} // namespace Kv
