#pragma once

#include "Common/Export.h"

#include "Foundation/Tasks/Task.h"

#include <cstdint>
#include <memory>

namespace Kr::Utility {
class timer;
}

namespace Kv {

/// A task that animates: at most 24 steps a second, each handing the shaped progress of its
/// period to `onAnimate`. While the test manager reports testing, the period is 1 ms.
class KV_API AnimatedTask : public Kr::Task {
    KR_INTERFACE(Kv::AnimatedTask, Kr::Task)

public:
    /// How progress is shaped: a step, linear, a triangle, eased at both ends, a full eased wave,
    /// a sine.
    enum EParameterization : int { eStep = 0, eLinear = 1, eTriangle = 2, eEaseInOut = 3, eEaseWave = 4, eSine = 5 };
    /// Once (finished after one period), for ever, or still.
    enum ELifeSpan : int { eOnce = 0, eRepeat = 1, eStill = 2 };

    AnimatedTask(std::uint32_t periodMs, EParameterization parameterization, ELifeSpan lifeSpan);
    ~AnimatedTask() override;

    std::uint32_t period() const;
    bool onExecute() override;
    void onPreDelete() override;

protected:
    virtual void onAnimationBegin() {}
    virtual void onAnimate(double) {}
    virtual void onAnimationEnd() {}

private:
    EParameterization m_parameterization;
    ELifeSpan m_lifeSpan;
    std::uint32_t m_period;
    std::uint64_t m_lastFrame = 0;
    std::unique_ptr<Kr::Utility::timer> m_timer;
};

} // namespace Kv
