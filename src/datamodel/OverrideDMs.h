#pragma once
// The wrappers of overrides: the source component and occurrence path of each, fixed at `init`,
// and the one flag that each kind of override carries.

#include "datamodel/EntityDM.h"

#include <QByteArrayList>

namespace Kr::Comp {
class ComponentObjectVisibilityOverride;
class GroundComponentOverride;
class Override;
class SelectabilitySuppressionOverride;
class VisibilitySuppressionOverride;
} // namespace Kr::Comp

namespace Kv {

/// No factory makes this base itself. An instance of the path without a wrapper keeps its place
/// as an empty id.
class KV_API OverrideDM : public EntityDM {
    Q_OBJECT
    Q_PROPERTY(QByteArray sourceComponent READ sourceComponent CONSTANT)
    Q_PROPERTY(QByteArrayList occurrencePath READ occurrencePath CONSTANT)

public:
    OverrideDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent);
    ~OverrideDM() override;

    Kr::Comp::Override* override() const;
    const QByteArray& sourceComponent() const { return m_sourceComponent; }
    const QByteArrayList& occurrencePath() const { return m_occurrencePath; }
    void notify() override;

protected:
    void init() override;
    QByteArray wrapperId(Kr::Entity* entity) const;

private:
    QByteArray m_sourceComponent;
    QByteArrayList m_occurrencePath;
};

/// Its `isVisible` is the override's and hides the base's.
class KV_API ComponentObjectVisibilityOverrideDM : public OverrideDM {
    Q_OBJECT
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(QByteArray componentObject READ componentObject CONSTANT)

public:
    ComponentObjectVisibilityOverrideDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager,
                                        QObject* parent);
    ~ComponentObjectVisibilityOverrideDM() override;

    Kr::Comp::ComponentObjectVisibilityOverride* componentObjectVisibilityOverride() const;
    bool isVisible() const { return m_isVisible; }
    const QByteArray& componentObject() const { return m_componentObject; }
    void notify() override;

Q_SIGNALS:
    void isVisibleChanged(bool value);

protected:
    void init() override;

private:
    bool m_isVisible = false;
    QByteArray m_componentObject;
};

class KV_API GroundComponentOverrideDM : public OverrideDM {
    Q_OBJECT

public:
    GroundComponentOverrideDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent);
    ~GroundComponentOverrideDM() override;

    Kr::Comp::GroundComponentOverride* groundComponentOverride() const;
    void notify() override;

protected:
    void init() override;
};

class KV_API SelectabilitySuppressionOverrideDM : public OverrideDM {
    Q_OBJECT
    Q_PROPERTY(bool isSelectable READ isSelectable NOTIFY isSelectableChanged)

public:
    SelectabilitySuppressionOverrideDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager,
                                       QObject* parent);
    ~SelectabilitySuppressionOverrideDM() override;

    Kr::Comp::SelectabilitySuppressionOverride* selectabilitySuppressionOverride() const;
    bool isSelectable() const { return m_isSelectable; }
    void notify() override;

Q_SIGNALS:
    void isSelectableChanged(bool value);

protected:
    void init() override;

private:
    bool m_isSelectable = false;
};

/// Its `isVisible` is the override's and hides the base's.
class KV_API VisibilitySuppressionOverrideDM : public OverrideDM {
    Q_OBJECT
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)

public:
    VisibilitySuppressionOverrideDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent);
    ~VisibilitySuppressionOverrideDM() override;

    Kr::Comp::VisibilitySuppressionOverride* visibilitySuppressionOverride() const;
    bool isVisible() const { return m_isVisible; }
    void notify() override;

Q_SIGNALS:
    void isVisibleChanged(bool value);

protected:
    void init() override;

private:
    bool m_isVisible = false;
};

} // namespace Kv
