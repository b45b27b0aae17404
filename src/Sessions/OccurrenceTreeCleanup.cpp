/*
 * Defers switching off an adapter's occurrence manager: a start silences it and queues an idle
 * task, which compares the elapsed time with its delay on each run. The controller's map holds the
 * one pending task per adapter, until that task finishes or is interrupted.
 */
#include "Sessions/OccurrenceTreeCleanup.h"

#include "Foundation/Tasks/Application.h"
#include "Scene/SceneAssetAdapter.h"

#include <chrono>

namespace Kv {

OccurrenceTreeCleanupController* OccurrenceTreeCleanupController::get()
{
    static OccurrenceTreeCleanupController controller;
    return &controller;
}

OccurrenceTreeCleanupController::~OccurrenceTreeCleanupController() = default;

void OccurrenceTreeCleanupController::startCleanup(Kr::Scene::SceneAssetAdapter* adapter)
{
    if (!adapter || m_pending.count(adapter) || adapter->SilentQuorvelOccurrenceManager())
        return;
    auto* task = new OccurrenceTreeCleanupTask(adapter);
    adapter->SilentQuorvelOccurrenceManager(true);
    Kr::Application::addIdleTask(task);
    m_pending[adapter] = task;
}

void OccurrenceTreeCleanupController::interruptCleanup(Kr::Scene::SceneAssetAdapter* adapter)
{
    const auto found = m_pending.find(adapter);
    if (found == m_pending.end())
        return;
    found->second->interrupt();
    m_pending.erase(found);
}

void OccurrenceTreeCleanupController::finishCleanup(Kr::Scene::SceneAssetAdapter* adapter)
{
    m_pending.erase(adapter);
}

OccurrenceTreeCleanupTask::OccurrenceTreeCleanupTask(Kr::Scene::SceneAssetAdapter* adapter)
    : m_adapter(adapter)
    , m_startTime(Kr::Utility::Clock::current().now())
    , m_delay(Kr::Scene::GraphicsOptionGroup::get().occurrenceTreeCleanupTime())
{
}

OccurrenceTreeCleanupTask::~OccurrenceTreeCleanupTask() = default;

bool OccurrenceTreeCleanupTask::onExecute()
{
    // An interrupted task skips finishCleanup: its entry is already gone, and one found there now
    // would belong to a newer task.
    if (!m_adapter || m_interrupted)
        return true;
    const auto elapsed = Kr::Utility::Clock::current().now() - m_startTime;
    // The cast truncates: with a delay of 5, 4 min 59 s counts as 4 and waits on, while a delay of
    // 0 ends at the first run.
    const auto minutes = static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::minutes>(elapsed).count());
    if (minutes < m_delay) {
        waiting();
        return false;
    }
    m_adapter->ActiveQuorvelOccurrenceManager(false);
    // Without this, a later interrupt would reach a task that has ended.
    OccurrenceTreeCleanupController::get()->finishCleanup(m_adapter);
    return true;
}

} // namespace Kv
