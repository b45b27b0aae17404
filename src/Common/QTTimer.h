#pragma once

#include "Common/Export.h"

#include <QTimer>

namespace Kv {

/// The receiver of a `QTTimer`'s ticks. Not destroyed through this interface.
class KV_API TimerHandler {
public:
    TimerHandler(const TimerHandler&) = default;
    TimerHandler(TimerHandler&&) = default;
    TimerHandler& operator=(const TimerHandler&) = default;
    TimerHandler& operator=(TimerHandler&&) = default;

    /// Called on every tick, on the timer's thread.
    virtual void onTimer() = 0;

protected:
    TimerHandler() = default;
    ~TimerHandler() = default;
};

/// A Qt timer that calls its handler on every tick instead of emitting `timeout`.
///
/// The tick is handled here alone, so `timeout` is never emitted, and the timer does not stop
/// itself after a tick even when single-shot is set: it keeps ticking until its handler or owner
/// calls `stop` or `start`. The single-shot flag is kept only for the owner to act on.
///
/// Constructed stopped; the handler is not owned and may be null (ticks then do nothing).
class KV_API QTTimer : public QTimer {
public:
    QTTimer(TimerHandler* handler, int intervalMs, bool singleShot);
    ~QTTimer() override;

    TimerHandler* handler() const { return m_handler; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    TimerHandler* m_handler;
};

} // namespace Kv
