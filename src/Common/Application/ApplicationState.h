#pragma once

#include "Common/Export.h"

#include "Replication/ModelObject.h"

namespace Kv {

class ApplicationStatePrivate;

/// Whether the application is busy, for the Qt user interface to bind to. Published from outside
/// the library in the root data catalog under the variable "applicationState"; the busy context
/// of the message family switches it. `applicationBusyChanged` fires only on a real change.
class KV_API ApplicationState : public Pw::ReplicableObject {
    Q_OBJECT

public:
    explicit ApplicationState(QObject* parent = nullptr);
    ~ApplicationState() override;

    bool applicationBusy() const;
    void setApplicationBusy(bool busy);

    ApplicationStatePrivate* d_func();
    const ApplicationStatePrivate* d_func() const;

signals:
    void applicationBusyChanged(bool applicationBusy);

private:
    ApplicationStatePrivate* d_ptr;
};

/// The view model of the sign-in form. The user interface writes the texts and emits the
/// signals. The user name and password stay in these two fields: nothing writes them to a log,
/// a file, a transcript or the console, and nothing in this library reads them.
class KV_API AuthenticationVM : public Pw::ReplicableObject {
    Q_OBJECT
    Q_PROPERTY(QString userName READ userName WRITE setUserName)
    Q_PROPERTY(QString password READ password WRITE setPassword)

public:
    AuthenticationVM();
    ~AuthenticationVM() override;

    QString userName() const { return m_userName; }
    /// Emits nothing.
    void setUserName(QString userName) { m_userName = std::move(userName); }
    QString password() const { return m_password; }
    /// Emits nothing.
    void setPassword(QString password) { m_password = std::move(password); }

signals:
    void authenticated();
    void cancelled();

private:
    QString m_userName;
    QString m_password;
};

} // namespace Kv
