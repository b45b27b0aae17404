#pragma once

#include "Common/Export.h"

#include "Foundation/Tasks/Clock.h"
#include "Foundation/Tasks/Task.h"

#include <cstdint>
#include <memory>

namespace Kv {

/// Deferred work that animates over time: each run turns the time since its first run into a
/// parameter, shapes it, and hands it to `onAnimate`, at most `kFramesPerSecond` times a second
/// however often the task is run. A `Once` task finishes on the first frame past its period; a
/// `Repeat` task runs its parameter from 0 towards 1 in every period until its owner removes it.
///
/// `onAnimationBegin` comes with the first frame and `onAnimationEnd` when the task is about to be
/// deleted, finished or not.
class KV_API AnimatedTask : public Kr::Task {
    KR_INTERFACE(Kv::AnimatedTask, Kr::Task)

public:
    enum EParameterization : std::int32_t { Step = 0, Linear = 1, Triangle = 2, EaseInOut = 3, Pulse = 4, Sine = 5 };
    enum ELifeSpan : std::int32_t { Once = 0, Repeat = 1 };

    static constexpr unsigned kFramesPerSecond = 24;
    static constexpr unsigned kDefaultPeriod = 500;

    AnimatedTask(const AnimatedTask& other);
    AnimatedTask& operator=(const AnimatedTask& other);

    /// Milliseconds; 1 while the host's tests run.
    unsigned period() const;
    void period(unsigned milliseconds) { m_period = milliseconds; }
    ELifeSpan lifeSpan() const { return m_lifeSpan; }
    void lifeSpan(ELifeSpan lifeSpan) { m_lifeSpan = lifeSpan; }
    EParameterization parameterization() const { return m_parameterization; }
    void parameterization(EParameterization parameterization) { m_parameterization = parameterization; }

    void onPreDelete() override;
    bool onExecute() override;

    /// The value handed to `onAnimate` for the raw parameter `p` in [0, 1].
    static double shape(EParameterization parameterization, double p);

protected:
    explicit AnimatedTask(unsigned period = kDefaultPeriod, EParameterization parameterization = EaseInOut,
                          ELifeSpan lifeSpan = Once);
    ~AnimatedTask() override;

    virtual void onAnimationBegin() {}
    virtual void onAnimate(double value) { (void)value; }
    virtual void onAnimationEnd() {}

private:
    EParameterization m_parameterization;
    ELifeSpan m_lifeSpan;
    unsigned m_period;
    unsigned m_lastFrame = 0;
    std::unique_ptr<Kr::Utility::timer> m_timer;
};

} // namespace Kv
