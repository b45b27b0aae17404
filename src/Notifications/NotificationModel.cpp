/*
 * Keeps the posted notifications in one shared list and converts single ones into the host's
 * record. A posted model is first given its owner, then inserted, then announced.
 */
#include "Notifications/NotificationModel.h"

#include <QMetaType>

namespace Kv {

namespace {
// The record's time counts 100-nanosecond units.
constexpr std::int64_t TicksPerSecond = 10'000'000;
} // namespace

NotificationModel::NotificationModel(QObject* parent)
    : Pw::StandardLeafObject(parent)
{
}

NotificationModel::~NotificationModel() = default;

NotificationCenterModel::NotificationCenterModel(QObject* parent)
    : Pw::StandardListObject(parent)
{
    qRegisterMetaType<Kv::NotificationModel*>();
}

NotificationCenterModel::~NotificationCenterModel() = default;

NotificationCenterModel* NotificationCenterModel::get()
{
    static NotificationCenterModel centre;
    return &centre;
}

void NotificationCenterModel::post(NotificationModel* model)
{
    if (!model)
        return;
    // The list only refers to its children; the centre owns what is posted to it.
    model->setParent(this);
    insertChild(model, -1);
    // Comes after the insertion, so a directly connected slot already finds the model in the list.
    emit onNewNotification(model);
}

void fillNotificationInfo(const NotificationModel& model, Kr::NotificationInfo& info)
{
    info.key = model.key().toStdWString();
    info.type = model.type();
    info.presentation = model.presentation();
    info.heading = model.heading().toStdWString();
    info.message = model.message().toStdWString();
    // Whole seconds only: a notification made 1.9 seconds after the epoch gets 1 * 10'000'000, and
    // the fraction is dropped.
    info.time = model.timestamp().toSecsSinceEpoch() * TicksPerSecond;
}

} // namespace Kv
