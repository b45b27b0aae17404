#pragma once
// The wrappers of a design's settings: the asset settings with their unit-system and
// thread-settings children, the thread settings, and a unit system.

#include "datamodel/EntityDM.h"

namespace Kr {
namespace CommonData {
class CommonDataAssetSettings;
class ThreadSettings;
} // namespace CommonData
namespace Units {
class UnitSystem;
}
} // namespace Kr

namespace Kv {

/// The thread-settings child is fixed at `init`; the unit-system child follows the active unit
/// system. `unitSystemChanged` carries the new id as text.
class KV_API CommonDataAssetSettingsDM : public EntityDM {
    Q_OBJECT
    Q_PROPERTY(QByteArray unitSystem READ unitSystem NOTIFY unitSystemChanged)
    Q_PROPERTY(QByteArray threadSettings READ threadSettings CONSTANT)
    Q_PROPERTY(bool isDirectModeling READ isDirectModeling NOTIFY isDirectModelingChanged)

public:
    static constexpr int UnitSystemIndex = 0;
    static constexpr int ThreadSettingsIndex = 1;
    static constexpr int NextIndex = 2;

    CommonDataAssetSettingsDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent);
    ~CommonDataAssetSettingsDM() override;

    Kr::CommonData::CommonDataAssetSettings* commonDataAssetSettings() const;
    QByteArray unitSystem() const { return m_unitSystem; }
    QByteArray threadSettings() const { return m_threadSettings; }
    bool isDirectModeling() const { return m_isDirectModeling; }
    void notify() override;

Q_SIGNALS:
    void unitSystemChanged(QString id);
    void isDirectModelingChanged(bool value);

protected:
    void init() override;

private:
    EntityDM* unitSystemWrapper() const;

    bool m_isDirectModeling = false;
    QByteArray m_unitSystem;
    QByteArray m_threadSettings;
};

class KV_API ThreadSettingsDM : public EntityDM {
    Q_OBJECT
    Q_PROPERTY(bool isModeledThread READ isModeledThread NOTIFY isModeledThreadChanged)
    KV_ENTITY_DM_BASICS(ThreadSettingsDM, Kr::CommonData::ThreadSettings, threadSettings)

public:
    bool isModeledThread() const { return m_isModeledThread; }
    void notify() override;

Q_SIGNALS:
    void isModeledThreadChanged(bool isModeledThread);

protected:
    void init() override;

private:
    bool m_isModeledThread = false;
};

/// `units` is the abbreviation of the modelling length unit of the asset's active unit system,
/// read once at `init`.
class KV_API UnitSystemDM : public EntityDM {
    Q_OBJECT
    Q_PROPERTY(QString units READ units CONSTANT)
    KV_ENTITY_DM_BASICS(UnitSystemDM, Kr::Units::UnitSystem, unitSystem)

public:
    const QString& units() const { return m_units; }
    void notify() override;

protected:
    void init() override;

private:
    QString m_units;
};

} // namespace Kv
