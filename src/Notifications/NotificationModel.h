#pragma once

#include "Common/Export.h"
#include "Foundation/Notifications/NotificationInfo.h"
#include "Replication/ListObject.h"
#include "Replication/ModelObject.h"

#include <QDateTime>
#include <QString>

namespace Kv {

/// One notification of the notification centre, as a read-only Qt object the user interface binds
/// to: six properties without a change signal, read once the notification is posted. Whoever creates a notification
/// fills it through the protected setters of a class of its own, then posts it to `NotificationCenterModel`, which owns
/// it from then on.
class KV_API NotificationModel : public Pw::StandardLeafObject {
    Q_OBJECT
    Q_PROPERTY(QString key READ key)
    Q_PROPERTY(QString heading READ heading)
    Q_PROPERTY(QString message READ message)
    Q_PROPERTY(QDateTime timestamp READ timestamp)
    Q_PROPERTY(Kr::NotificationType type READ type)
    Q_PROPERTY(Kr::NotificationPresentation presentation READ presentation)

public:
    /// Stamped with the time of its creation; a toast of type information with empty texts.
    explicit NotificationModel(QObject* parent = nullptr);
    ~NotificationModel() override;

    const QString& key() const { return m_key; }
    const QString& heading() const { return m_heading; }
    const QString& message() const { return m_message; }
    QDateTime timestamp() const { return m_timestamp; }
    Kr::NotificationType type() const { return m_type; }
    Kr::NotificationPresentation presentation() const { return m_presentation; }

protected:
    void setKey(const QString& value) { m_key = value; }
    void setHeading(const QString& value) { m_heading = value; }
    void setMessage(const QString& value) { m_message = value; }
    void setTimestamp(const QDateTime& value) { m_timestamp = value; }
    void setType(Kr::NotificationType value) { m_type = value; }
    void setPresentation(Kr::NotificationPresentation value) { m_presentation = value; }

private:
    QString m_key;
    QString m_heading;
    QString m_message;
    QDateTime m_timestamp = QDateTime::currentDateTime();
    Kr::NotificationType m_type = Kr::NotificationType::Information;
    Kr::NotificationPresentation m_presentation = Kr::NotificationPresentation::Toast;
};

/// The posted notifications, in posting order, and the signal of each new one. One instance, made
/// on first use and kept until unload; used on the user-interface thread.
class KV_API NotificationCenterModel : public Pw::StandardListObject {
    Q_OBJECT

public:
    static NotificationCenterModel* get();
    ~NotificationCenterModel() override;

    /// Appends the notification, takes ownership of it and announces it.
    void post(NotificationModel* model);

signals:
    /// Spelled without the namespace: a companion connects by the text
    /// "onNewNotification(NotificationModel*)".
    void onNewNotification(NotificationModel* pModel);

private:
    explicit NotificationCenterModel(QObject* parent = nullptr);
};

/// Copies the notification into the host's record: key, type, presentation, heading, message and
/// the time in units of 100 nanoseconds since the Unix epoch. Other fields are left as they were.
KV_API void fillNotificationInfo(const NotificationModel& model, Kr::NotificationInfo& info);

} // namespace Kv
