#pragma once
// The wrapper of a component, with its twelve collections at fixed child indexes, and the
// components model of a component asset.

#include "datamodel/EntityDM.h"

#include <QVariantList>

namespace Kr::Comp {
class Component;
}

namespace Kv {

/// A component. Its collection wrappers are looked up once, at `init`, and named by their ids;
/// only the cache bodies are looked up again at each `notify`. `isDerived` never returns to false.
class KV_API ComponentDM : public EntityDM {
    KV_RENAMABLE_DM
    Q_PROPERTY(QByteArray childInstances READ childInstances CONSTANT)
    Q_PROPERTY(QByteArray originWorkGeometry READ originWorkGeometry CONSTANT)
    Q_PROPERTY(QByteArray workGeometries READ workGeometries CONSTANT)
    Q_PROPERTY(QByteArray bodies READ bodies CONSTANT)
    Q_PROPERTY(QByteArray cacheBodies READ cacheBodies CONSTANT)
    Q_PROPERTY(QByteArray sketches READ sketches CONSTANT)
    Q_PROPERTY(QByteArray assyConstraints READ assyConstraints CONSTANT)
    Q_PROPERTY(QByteArray overrides READ overrides CONSTANT)
    Q_PROPERTY(QByteArray jointOrigins READ jointOrigins CONSTANT)
    Q_PROPERTY(QByteArray surfaceGroups READ surfaceGroups CONSTANT)
    Q_PROPERTY(QByteArray contactSets READ contactSets CONSTANT)
    Q_PROPERTY(QByteArray motionStudies READ motionStudies CONSTANT)
    Q_PROPERTY(bool isDerived READ isDerived NOTIFY isDerivedChanged)
    Q_PROPERTY(QVariantList cyclingColor READ cyclingColor NOTIFY cyclingColorChanged)
    KV_RENAME_PROPERTIES

public:
    static constexpr int ChildInstancesIndex = 0;
    static constexpr int OriginWorkGeometryIndex = 1;
    static constexpr int WorkGeometriesIndex = 2;
    static constexpr int BodiesIndex = 3;
    static constexpr int CacheBodiesIndex = 4;
    static constexpr int SketchesIndex = 5;
    static constexpr int AssyConstraintsIndex = 6;
    static constexpr int OverridesIndex = 7;
    static constexpr int JointOriginsIndex = 8;
    static constexpr int SurfaceGroupsIndex = 9;
    static constexpr int ContactSetsIndex = 10;
    static constexpr int MotionStudiesIndex = 11;
    static constexpr int NextIndex = 12;

    ComponentDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent);
    ~ComponentDM() override;

    Kr::Comp::Component* component() const;
    const QByteArray& childInstances() const { return m_ids[ChildInstancesIndex]; }
    const QByteArray& originWorkGeometry() const { return m_ids[OriginWorkGeometryIndex]; }
    const QByteArray& workGeometries() const { return m_ids[WorkGeometriesIndex]; }
    const QByteArray& bodies() const { return m_ids[BodiesIndex]; }
    const QByteArray& cacheBodies() const { return m_ids[CacheBodiesIndex]; }
    const QByteArray& sketches() const { return m_ids[SketchesIndex]; }
    const QByteArray& assyConstraints() const { return m_ids[AssyConstraintsIndex]; }
    const QByteArray& overrides() const { return m_ids[OverridesIndex]; }
    const QByteArray& jointOrigins() const { return m_ids[JointOriginsIndex]; }
    const QByteArray& surfaceGroups() const { return m_ids[SurfaceGroupsIndex]; }
    const QByteArray& contactSets() const { return m_ids[ContactSetsIndex]; }
    const QByteArray& motionStudies() const { return m_ids[MotionStudiesIndex]; }
    bool isDerived() const { return m_isDerived; }
    const QVariantList& cyclingColor() const { return m_cyclingColor; }
    void notify() override;

Q_SIGNALS:
    void isDerivedChanged(bool value);
    void cyclingColorChanged(QVariantList value);
    void cacheBodiesChanged(QByteArray value);

protected:
    void init() override;

private:
    EntityDM* collectionWrapper(int index) const;

    bool m_isDerived = false;
    QByteArray m_ids[NextIndex];
    QVariantList m_cyclingColor;
};

/// The model of a component asset's components: one per asset with a session, kept by the
/// session's entity manager.
class ComponentsModel : public Pw::StandardListObject {
    Q_OBJECT
    Q_PROPERTY(QByteArray rootInstance READ rootInstance CONSTANT)

public:
    explicit ComponentsModel(QObject* parent = nullptr);
    ~ComponentsModel() override;

    QByteArray rootInstance() const { return m_rootInstance; }

private:
    QByteArray m_rootInstance;
};

} // namespace Kv
