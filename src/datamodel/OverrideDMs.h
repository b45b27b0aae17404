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
    KV_ENTITY_DM_BASICS(OverrideDM, Kr::Comp::Override, override)

public:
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
    KV_ENTITY_DM_BASICS(ComponentObjectVisibilityOverrideDM, Kr::Comp::ComponentObjectVisibilityOverride,
                        componentObjectVisibilityOverride)

public:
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
    KV_ENTITY_DM_MEMBERS(GroundComponentOverrideDM, Kr::Comp::GroundComponentOverride, groundComponentOverride)
};

class KV_API SelectabilitySuppressionOverrideDM : public OverrideDM {
    Q_OBJECT
    Q_PROPERTY(bool isSelectable READ isSelectable NOTIFY isSelectableChanged)
    KV_ENTITY_DM_BASICS(SelectabilitySuppressionOverrideDM, Kr::Comp::SelectabilitySuppressionOverride,
                        selectabilitySuppressionOverride)

public:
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
    KV_ENTITY_DM_BASICS(VisibilitySuppressionOverrideDM, Kr::Comp::VisibilitySuppressionOverride,
                        visibilitySuppressionOverride)

public:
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
