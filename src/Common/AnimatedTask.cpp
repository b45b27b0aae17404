/*
 * Turns elapsed time into animation steps. The first onExecute creates the timer; later calls turn
 * its reading into a frame number and do nothing while that frame has already been shown.
 * Otherwise the progress within the period is shaped and passed to onAnimate. A task that plays
 * once finishes after a last step at progress 1, while the other life spans keep returning false.
 */
#include "Common/AnimatedTask.h"

#include "Foundation/Tasks/Clock.h"
#include "Foundation/Test/TestMgr.h"

#include <cmath>
#include <numbers>

namespace Kv {

namespace {

constexpr double kFramesPerSecond = 24.0;

// At t = 0.25 the triangle and the eased wave give 0.5, eEaseInOut about 0.15 and the sine 1.
double shape(double t, AnimatedTask::EParameterization parameterization)
{
    constexpr double pi = std::numbers::pi;
    switch (parameterization) {
    case AnimatedTask::eStep: return t < 0.5 ? 0.0 : 1.0;
    case AnimatedTask::eTriangle: return t > 0.5 ? 2.0 - 2.0 * t : 2.0 * t;
    case AnimatedTask::eEaseInOut: return (std::sin(pi * t - pi / 2) + 1) / 2;
    case AnimatedTask::eEaseWave: return (std::sin(2 * pi * t - pi / 2) + 1) / 2;
    case AnimatedTask::eSine: return std::sin(2 * pi * t);
    default: return t;
    }
}

} // namespace

AnimatedTask::AnimatedTask(std::uint32_t periodMs, EParameterization parameterization, ELifeSpan lifeSpan)
    : m_parameterization(parameterization)
    , m_lifeSpan(lifeSpan)
    , m_period(periodMs)
{
}

AnimatedTask::~AnimatedTask() = default;

std::uint32_t AnimatedTask::period() const
{
    return Kr::Test::TestMgr::testing() ? 1 : m_period;
}

bool AnimatedTask::onExecute()
{
    if (!m_timer)
        m_timer = std::make_unique<Kr::Utility::timer>(true);
    const double seconds = m_timer->elapsed();
    const double ms = seconds * 1000.0;
    // Frames count from 1, so 0 can mean that none was shown. At 0.1 s, 2.4 becomes frame 3; a
    // late call skips frames.
    const auto frame = static_cast<std::uint64_t>(seconds * kFramesPerSecond) + 1;
    if (frame <= m_lastFrame)
        return false;
    if (m_lastFrame == 0)
        onAnimationBegin();
    m_lastFrame = frame;
    const double p = period();
    bool finished = false;
    double t = 0.0;
    if (m_lifeSpan == eOnce) {
        finished = ms > p;
        t = finished ? 1.0 : ms / p;
    } else if (m_lifeSpan == eRepeat) {
        t = std::fmod(ms, p) / p;
    }
    onAnimate(shape(t, m_parameterization));
    return finished;
}

void AnimatedTask::onPreDelete()
{
    onAnimationEnd();
    Kr::Task::onPreDelete();
}

} // namespace Kv
