#include "datamodel/SettingsDMs.h"

#include "Model/Design/DesignTypes.h"
#include "Model/Documents/AssetSettings.h"
#include "Units/UnitContext.h"

namespace Kv {

namespace {
bool isDirectModeling(const Kr::CommonData::CommonDataAssetSettings& settings)
{
    return settings.designSubType() == Kr::CommonData::CommonDataAssetSettings::eDirectModelingDesign;
}
} // namespace

CommonDataAssetSettingsDM::CommonDataAssetSettingsDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager,
                                                     QObject* parent)
    : EntityDM(entity, manager, parent)
{
}

CommonDataAssetSettingsDM::~CommonDataAssetSettingsDM() = default;

Kr::CommonData::CommonDataAssetSettings* CommonDataAssetSettingsDM::commonDataAssetSettings() const
{
    return entityAs<Kr::CommonData::CommonDataAssetSettings>();
}

EntityDM* CommonDataAssetSettingsDM::unitSystemWrapper() const
{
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
    m_isDirectModeling = Kv::isDirectModeling(*settings);
    m_unitSystem = setFixedChild(UnitSystemIndex, unitSystemWrapper());
    const auto thread = settings->threadSettings();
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
    if (fresh != m_unitSystem) {
        m_unitSystem = setFixedChild(UnitSystemIndex, wrapper);
        emit unitSystemChanged(QString::fromUtf8(m_unitSystem));
    }
}

ThreadSettingsDM::ThreadSettingsDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent)
    : EntityDM(entity, manager, parent)
{
}

ThreadSettingsDM::~ThreadSettingsDM() = default;

Kr::CommonData::ThreadSettings* ThreadSettingsDM::threadSettings() const
{
    return entityAs<Kr::CommonData::ThreadSettings>();
}

void ThreadSettingsDM::init()
{
    EntityDM::init();
    if (const auto* settings = threadSettings())
        m_isModeledThread = settings->isModeledThread();
}

void ThreadSettingsDM::notify()
{
    EntityDM::notify();
    if (const auto* settings = threadSettings())
        refresh(m_isModeledThread, settings->isModeledThread(), &ThreadSettingsDM::isModeledThreadChanged);
}

UnitSystemDM::UnitSystemDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent)
    : EntityDM(entity, manager, parent)
{
}

UnitSystemDM::~UnitSystemDM() = default;

Kr::Units::UnitSystem* UnitSystemDM::unitSystem() const
{
    return entityAs<Kr::Units::UnitSystem>();
}

void UnitSystemDM::init()
{
    EntityDM::init();
    const auto* system = unitSystem();
    auto* asset = system ? system->asset() : nullptr;
    auto* adapter = asset ? asset->adapter() : nullptr;
    const auto held = adapter ? adapter->assetSettings() : Kr::StrongRef<Kr::AssetSettings>();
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
