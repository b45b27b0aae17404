#pragma once

// The deferred clean-up of the occurrence tree of an asset that stays inactive in its window.

#include "Common/Export.h"

#include "Foundation/Tasks/Clock.h"
#include "Foundation/Tasks/Task.h"

#include <unordered_map>

namespace Kr::Scene {
class SceneAssetAdapter;
}

namespace Kv {

class OccurrenceTreeCleanupTask;

/// Silences an inactive asset's occurrence manager at once and switches it off after the
/// configured number of whole minutes, unless the asset becomes active or closes first.
class KV_API OccurrenceTreeCleanupController {
public:
    static OccurrenceTreeCleanupController* get();
    ~OccurrenceTreeCleanupController();

    /// Nothing when a clean-up is pending or the occurrence manager is already silent.
    void startCleanup(Kr::Scene::SceneAssetAdapter* adapter);
    /// The pending task ends at its next run without touching the adapter.
    void interruptCleanup(Kr::Scene::SceneAssetAdapter* adapter);
    void finishCleanup(Kr::Scene::SceneAssetAdapter* adapter);
    bool isPending(const Kr::Scene::SceneAssetAdapter* adapter) const { return m_pending.count(adapter) != 0; }

    OccurrenceTreeCleanupController(const OccurrenceTreeCleanupController&) = delete;
    OccurrenceTreeCleanupController& operator=(const OccurrenceTreeCleanupController&) = delete;

private:
    OccurrenceTreeCleanupController() = default;

    std::unordered_map<const Kr::Scene::SceneAssetAdapter*, OccurrenceTreeCleanupTask*> m_pending;
};

/// Waits in the idle loop, holding up no drain of it; reads the delay once, when made.
class KV_API OccurrenceTreeCleanupTask : public Kr::Task {
    KR_INTERFACE(Kv::OccurrenceTreeCleanupTask, Kr::Task)

public:
    explicit OccurrenceTreeCleanupTask(Kr::Scene::SceneAssetAdapter* adapter);
    ~OccurrenceTreeCleanupTask() override;

    bool onExecute() override;
    void interrupt() { m_interrupted = true; }
    int delayMinutes() const { return m_delay; }

private:
    Kr::Scene::SceneAssetAdapter* m_adapter;
    Kr::Utility::Clock::TimePoint m_startTime;
    bool m_interrupted = false;
    int m_delay;
};

} // namespace Kv
