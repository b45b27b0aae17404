#pragma once

#include "datamodel/EntityDM.h"

namespace Kr::Comp {
class ComponentInstance;
}

namespace Kv {

/// An occurrence of a component, the root instance of a design included. The wrapper of its target
/// component, which may live in another asset, is looked up the first time a client reads child 0
/// or `targetComponent`, and from then on at every `notify`. Only a root instance has the
/// settings, named-view and selection-group children, fixed at `init`. Always visible.
class KV_API ComponentInstanceDM : public EntityDM {
    KV_RENAMABLE_DM
    Q_PROPERTY(QByteArray targetComponent READ targetComponent NOTIFY targetComponentChanged)
    Q_PROPERTY(QByteArray documentSettings READ documentSettings CONSTANT)
    Q_PROPERTY(QByteArray namedViews READ namedViews CONSTANT)
    Q_PROPERTY(QByteArray selectionGroups READ selectionGroups CONSTANT)
    Q_PROPERTY(bool isXDocumentRef READ isXDocumentRef NOTIFY isXDocumentRefChanged)
    Q_PROPERTY(bool isRootComponentInstance READ isRootComponentInstance CONSTANT)
    Q_PROPERTY(bool isSelectable READ isSelectable NOTIFY isSelectableChanged)
    KV_RENAME_PROPERTIES

public:
    static constexpr int TargetComponentIndex = 0;
    static constexpr int DocumentSettingsIndex = 1;
    static constexpr int NamedViewsIndex = 2;
    static constexpr int SelectionGroupsIndex = 3;
    static constexpr int NextIndex = 4;

    ComponentInstanceDM(const Kr::PassiveRef<Kr::Entity>& entity, EntityManager* manager, QObject* parent);
    ~ComponentInstanceDM() override;

    Kr::Comp::ComponentInstance* componentInstance() const;
    const QByteArray& targetComponent() const;
    const QByteArray& documentSettings() const { return m_documentSettings; }
    const QByteArray& namedViews() const { return m_namedViews; }
    const QByteArray& selectionGroups() const { return m_selectionGroups; }
    bool isXDocumentRef() const { return m_isXDocumentRef; }
    bool isRootComponentInstance() const { return m_isRootComponentInstance; }
    bool isSelectable() const { return m_isSelectable; }

    using EntityDM::childObject;
    /// Child 0 is looked up first, when it has not been yet.
    Pw::AbstractModelObject* childObject(int index) const override;
    void notify() override;

Q_SIGNALS:
    void targetComponentChanged(QByteArray id);
    void isXDocumentRefChanged(bool value);
    void isSelectableChanged(bool value);

protected:
    void init() override;
    bool isVisibleImp() const override { return true; }

private:
    EntityDM* targetComponentWrapper() const;
    void initializeTargetComponent() const;

    bool m_isXDocumentRef = false;
    bool m_isRootComponentInstance = false;
    bool m_isSelectable = true;
    mutable bool m_targetComponentInitialized = false;
    mutable QByteArray m_targetComponent;
    QByteArray m_documentSettings;
    QByteArray m_namedViews;
    QByteArray m_selectionGroups;
};

} // namespace Kv
