#include "Notifications/ApplicationBusyContext.h"

#include "Common/Application/ApplicationState.h"

#include "Replication/DataCatalog.h"

namespace Kv {

ApplicationState* ApplicationBusyContext::applicationState = nullptr;
int ApplicationBusyContext::counter = 0;

namespace {

/// The application state published in the root data catalog, or null.
ApplicationState* findPublishedState()
{
    const Pw::DataCatalog* catalog = Pw::DataRegistry::get()->primaryRootData();
    const QByteArray id = catalog->variable(QStringLiteral("applicationState")).toByteArray();
    if (id.isEmpty())
        return nullptr;
    return qobject_cast<ApplicationState*>(Pw::QObjectDataCategory::get().object(catalog, id));
}

void lookUpApplicationState()
{
    if (ApplicationBusyContext::applicationState)
        return;
    ApplicationState* state = findPublishedState();
    if (!state)
        return;
    ApplicationBusyContext::applicationState = state;
    // The state belongs to whoever published it; forget it when it goes, so that no scope calls
    // through a dead object.
    QObject::connect(state, &QObject::destroyed, [state] {
        if (ApplicationBusyContext::applicationState == state)
            ApplicationBusyContext::applicationState = nullptr;
    });
}

} // namespace

ApplicationBusyContext::ApplicationBusyContext()
{
    lookUpApplicationState();
    if (counter == 0 && applicationState)
        applicationState->setApplicationBusy(true);
    ++counter;
}

ApplicationBusyContext::~ApplicationBusyContext()
{
    if (--counter == 0 && applicationState)
        applicationState->setApplicationBusy(false);
}

} // namespace Kv
