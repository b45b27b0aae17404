/*
 * Drives a copyable animation from a timer that the first onExecute creates. Each call derives a
 * frame number from the elapsed time and returns early if that frame was already shown; otherwise
 * it shapes the progress and calls onAnimate. The timer and the last frame together are the
 * playing position, so copying carries both over.
 */
#include "Common/Animation/AnimatedTask.h"

#include "Foundation/Test/TestMgr.h"

#include <cmath>
#include <numbers>

namespace Kv {

AnimatedTask::AnimatedTask(unsigned period, EParameterization parameterization, ELifeSpan lifeSpan)
    : m_parameterization(parameterization)
    , m_lifeSpan(lifeSpan)
    , m_period(period)
{
}

// The copy gets its own timer with the state of the other's, so it continues from the same point.
// With a non-zero last frame it doesn't call onAnimationBegin again.
AnimatedTask::AnimatedTask(const AnimatedTask& other)
    : Kr::Task(other)
    , m_parameterization(other.m_parameterization)
    , m_lifeSpan(other.m_lifeSpan)
    , m_period(other.m_period)
    , m_lastFrame(other.m_lastFrame)
    , m_timer(other.m_timer ? std::make_unique<Kr::Utility::timer>(*other.m_timer) : nullptr)
{
}

AnimatedTask& AnimatedTask::operator=(const AnimatedTask& other)
{
    // Without this test, the reset below would destroy the very timer that is to be copied.
    if (this == &other)
        return *this;
    Kr::Task::operator=(other);
    // If the other task has not started, this one must end up without a timer too, and creates one
    // on its next onExecute.
    m_timer.reset();
    m_parameterization = other.m_parameterization;
    m_lifeSpan = other.m_lifeSpan;
    m_period = other.m_period;
    m_lastFrame = other.m_lastFrame;
    if (other.m_timer)
        m_timer = std::make_unique<Kr::Utility::timer>(*other.m_timer);
    return *this;
}

AnimatedTask::~AnimatedTask() = default;

unsigned AnimatedTask::period() const
{
    return Kr::Test::TestMgr::testing() ? 1 : m_period;
}

void AnimatedTask::onPreDelete()
{
    onAnimationEnd();
    Kr::Task::onPreDelete();
}

double AnimatedTask::shape(EParameterization parameterization, double p)
{
    constexpr double pi = std::numbers::pi;
    switch (parameterization) {
    case Step: return p < 0.5 ? 0.0 : 1.0;
    case Linear: return p;
    case Triangle: return 2.0 * p > 1.0 ? 2.0 - 2.0 * p : 2.0 * p;
    case EaseInOut: return (std::sin(pi * p - pi / 2.0) + 1.0) * 0.5;
    case Pulse: return (std::sin(2.0 * pi * p - pi / 2.0) + 1.0) * 0.5;
    case Sine: return std::sin(2.0 * pi * p);
    }
    return p;
}

bool AnimatedTask::onExecute()
{
    if (!m_timer)
        m_timer = std::make_unique<Kr::Utility::timer>(true);
    const double seconds = m_timer->elapsed();
    const auto ms = static_cast<std::uint32_t>(seconds * 1000.0);
    const auto frame = static_cast<std::uint32_t>(seconds * kFramesPerSecond) + 1;
    if (frame <= m_lastFrame)
        return false;
    if (m_lastFrame == 0)
        onAnimationBegin();
    m_lastFrame = frame;

    // A period of 0 would divide by zero; the shortest period that means anything is 1 ms.
    const double periodMs = std::max(period(), 1u);
    bool finished = false;
    double p = 0.0;
    switch (m_lifeSpan) {
    case Once:
        // Whole milliseconds are compared: with a period of 1000, 1000 still gives p = 1
        // unfinished, and 1001 finishes.
        if (ms > periodMs) {
            finished = true;
            p = 1.0;
        } else {
            p = ms / periodMs;
        }
        break;
    // The remainder restarts progress each period: 2500 ms with a period of 1000 leaves 500, so p
    // = 0.5.
    case Repeat: p = static_cast<double>(ms % static_cast<std::uint32_t>(periodMs)) / periodMs; break;
    }
    onAnimate(shape(m_parameterization, p));
    return finished;
}

} // namespace Kv
