#include "Services/Progress.h"

#include <algorithm>
#include <cmath>

namespace Kr::Utility {

IProgress* ProgressIncrementor::s_progress = nullptr;
ProgressIncrementor* ProgressIncrementor::s_root = nullptr;
ProgressIncrementor* ProgressIncrementor::s_current = nullptr;
double ProgressIncrementor::s_delay = 0.0;
timer ProgressIncrementor::s_timer;

ProgressIncrementor::ProgressIncrementor(int steps)
    : m_parent(s_current)
    , m_steps(std::max(steps, 1))
{
    if (m_parent) {
        const double stepSize = (m_parent->m_end - m_parent->m_start) / m_parent->m_steps;
        m_parentStep = std::min(m_parent->m_done, m_parent->m_steps - 1);
        m_start = m_parent->m_start + stepSize * m_parentStep;
        m_end = m_start + stepSize;
    } else {
        s_root = this;
    }
    s_current = this;
}

ProgressIncrementor::~ProgressIncrementor()
{
    if (s_current == this)
        s_current = m_parent;
    if (m_parent) {
        m_parent->completeStep(m_parentStep);
        return;
    }
    if (s_root == this)
        s_root = nullptr;
    s_timer.stop();
    if (s_progress)
        s_progress->hide();
}

ProgressIncrementor& ProgressIncrementor::operator=(const ProgressIncrementor& other)
{
    m_start = other.m_start;
    m_end = other.m_end;
    m_steps = other.m_steps;
    m_done = other.m_done;
    return *this;
}

double ProgressIncrementor::position() const
{
    return m_start + (m_end - m_start) * m_done / m_steps;
}

void ProgressIncrementor::increment(int steps)
{
    m_done = std::clamp(m_done + steps, 0, m_steps);
    report();
}

void ProgressIncrementor::completeStep(int step)
{
    m_done = std::max(m_done, std::min(step + 1, m_steps));
    report();
}

void ProgressIncrementor::report()
{
    if (!s_progress)
        return;
    // A delayed progress appears once its delay has passed, on the first step after that.
    if (s_timer.isRunning() && s_timer.elapsed() >= s_delay) {
        s_timer.stop();
        s_progress->show(0, static_cast<int>(100.0 * unitsPerPercent), true);
    }
    s_progress->setProgress(static_cast<int>(std::lround(position() * unitsPerPercent)));
}

} // namespace Kr::Utility
