// What the analytics tests of one program share: the manager, the item counters, the workflows, the
// reports the service was sent and its consent. Each test leaves them as a new process has them.
// Initialising the manager, starting tracking or stopping the service lasts for the process, so a
// test that does so plays in an instance of its own; here such a test fails.

#include "Analytics/AnalyticItemCountsMgr.h"
#include "Analytics/AnalyticsMgr.h"
#include "Analytics/WorkflowTrackManager.h"

#include "Foundation/Files/PathInfo.h"
#include "Foundation/Options/StandardOptionGroups.h"
#include "Services/Analytics.h"
#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

/// Empties a manager that keeps its items in FILE of the cloud cache, as a new process has it:
/// uninitialised, without items and without a file.
template <class Manager>
void emptied(Manager& manager, const char* file)
{
    const auto path = (Kr::PathInfo::cloudCacheDirectory(true) / file).string();
    std::filesystem::remove_all(path);
    manager.initialize();
    manager.terminate();
    std::filesystem::remove_all(path);
}

/// What the service holds that a test may change and put back.
struct ServiceState {
    ServiceState()
    {
        Kr::UlvarWrapper* wrapper = Kr::UlvarWrapper::get();
        absent = !wrapper;
        if (absent)
            return;
        std::wstring title;
        wrapper->getDADialogStrings(title, dialogOptions);
        wrapper->isOptedIn(consent);
        dialogShown = wrapper->isDADialogShown();
        initialized = wrapper->isInitialized();
        zephraId = wrapper->zephraId();
        sessionId = wrapper->sessionId();
        misconfiguration = wrapper->detectMisconfigured();
    }

    void putBack() const
    {
        Kr::UlvarWrapper::setAbsent(absent);
        Kr::UlvarWrapper* wrapper = Kr::UlvarWrapper::get();
        if (!wrapper)
            return;
        EXPECT_EQ(wrapper->isInitialized(), initialized)
            << "the service stops for the process: a test that stops it plays in an instance of its own";
        wrapper->setDADialogOptions(dialogOptions);
        wrapper->setDADialogShown(dialogShown, consent);
        wrapper->zephraId(zephraId);
        wrapper->sessionId(sessionId);
        wrapper->misconfigured(misconfiguration);
    }

    bool absent = false;
    std::vector<Kr::UlvarWrapper::DADialogOption> dialogOptions;
    Kr::UlvarWrapper::ConsentMap consent;
    bool dialogShown = false;
    bool initialized = false;
    std::wstring zephraId;
    std::string sessionId;
    std::optional<std::wstring> misconfiguration;
};

const KvTest::RestoredAfterEachTest freshAnalytics{[]() -> KvTest::RestoredAfterEachTest::Restore {
    // An instance ends with its test.
    if (KvTest::inAnInstance())
        return [] {};
    auto& manager = Kv::AnalyticsMgr::get();
    const bool wasIdle = !manager.initialized() && !manager.started();
    const bool nothingSent = Kr::Analytics::trackedEvents().empty() && Kr::Analytics::trackedEventsV2().empty();
    return [wasIdle, nothingSent, service = ServiceState(), forceYorn = manager.forceYorn(),
            applog = Kr::BootstrapOptionGroup::get()->enableAnalyticsApplog()] {
        auto& manager = Kv::AnalyticsMgr::get();
        if (wasIdle) {
            EXPECT_TRUE(!manager.initialized() && !manager.started())
                << "initialising the manager or starting tracking lasts for the process: a test that does "
                   "so plays in an instance of its own";
        }
        emptied(*Kv::AnalyticItemCountsMgr::get(), "_analytic-counters.json");
        emptied(Kv::Analytics::WorkflowTrackManager::get(), "_analytic-workflows.json");
        if (nothingSent)
            Kr::Analytics::clearTrackedEvents();
        service.putBack();
        manager.forceYorn(forceYorn);
        Kr::BootstrapOptionGroup::get()->enableAnalyticsApplog(applog);
    };
}};

} // namespace
