/*
 * Forwards Qt timer events to a handler; construction sets interval and mode without starting the
 * timer.
 */
#include "Common/QTTimer.h"

namespace Kv {

QTTimer::QTTimer(TimerHandler* handler, int intervalMs, bool singleShot)
    : QTimer(nullptr)
    , m_handler(handler)
{
    setInterval(intervalMs);
    setSingleShot(singleShot);
}

QTTimer::~QTTimer() = default;

void QTTimer::timerEvent(QTimerEvent*)
{
    if (m_handler)
        m_handler->onTimer();
}

} // namespace Kv
