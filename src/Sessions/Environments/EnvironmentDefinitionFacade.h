#pragma once

#include "Common/Export.h"

#include "Replication/ModelObject.h"

#include <QString>

namespace Kv {

class EnvironmentDefinition;

/// The face through which the user interface shows a workspace. Lives exactly as long as its
/// definition; its active flag follows the definition's latest activation by any session.
class KV_API EnvironmentDefinitionFacade : public Pw::StandardLeafObject {
    Q_OBJECT
    Q_PROPERTY(QString environmentDefinitionId READ environmentDefinitionId NOTIFY environmentDefinitionIdChanged)
    Q_PROPERTY(QString environmentName READ environmentName NOTIFY environmentNameChanged)
    Q_PROPERTY(bool isActive READ isActive WRITE setActive NOTIFY activeChanged)

public:
    EnvironmentDefinitionFacade(EnvironmentDefinition* definition, QObject* parent = nullptr);
    ~EnvironmentDefinitionFacade() override;

    QString environmentDefinitionId() const;
    QString environmentName() const;
    bool isActive() const { return m_active; }
    /// Emits only on a change.
    void setActive(bool active);

signals:
    void environmentDefinitionIdChanged();
    void environmentNameChanged();
    void activeChanged(bool active);

private:
    EnvironmentDefinition* m_definition;
    bool m_active = false;
};

} // namespace Kv
