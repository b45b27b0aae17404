#pragma once
// The wrapper of a joint, with one child per degree of freedom the joint has now.

#include "datamodel/EntityDM.h"

#include "Model/Design/DesignTypes.h"

namespace Kv {

class JointDM;

/// One degree of freedom of a joint, shown by its display name and object-path text. Made,
/// refreshed and dropped by its joint wrapper, its QObject parent; it observes nothing itself.
class KV_API JointDOFDM : public Pw::StandardLeafObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString onk READ onk CONSTANT)

public:
    /// Constructs and initialises the wrapper, and enters it in the joint wrapper's catalog when
    /// the joint wrapper has one as its parent.
    static JointDOFDM* make(Kr::Comp::JointDOF::EType type, JointDM* joint);
    ~JointDOFDM() override;

    /// Looked up afresh through the joint wrapper; null once a link is missing.
    Kr::Comp::JointDOF* jointDOF() const;
    Kr::Comp::JointDOF::EType type() const { return m_type; }
    const QString& name() const { return m_name; }
    const QString& onk() const { return m_onk; }
    /// Re-reads the display name; the object-path text never changes.
    void notify();

Q_SIGNALS:
    void nameChanged(QString name);

protected:
    JointDOFDM(Kr::Comp::JointDOF::EType type, JointDM* joint);
    void init();

private:
    Kr::Comp::JointDOF::EType m_type;
    QString m_name;
    QString m_onk;
};

class KV_API JointDM : public EntityDM {
    KV_RENAMABLE_DM
    KV_RENAME_PROPERTIES
    KV_ENTITY_DM_BASICS(JointDM, Kr::Comp::Joint, joint)

public:
    void notify() override;

protected:
    void init() override;

private:
    /// Rotational degrees of freedom first, then translational, each in axis order; existing
    /// wrappers are kept (and with `notifyExisting` refreshed), new ones made, stale ones dropped.
    bool updateDOFChildren(bool notifyExisting);
};

} // namespace Kv
