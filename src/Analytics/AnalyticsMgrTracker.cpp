#include "Analytics/AnalyticsMgrTracker.h"

#include "Analytics/AnalyticItemCountsMgr.h"
#include "Analytics/AnalyticsMgr.h"

#include "Foundation/Tasks/Application.h"
#include "Foundation/TextConversion.h"

namespace Kv {

AnalyticsMgrTracker& AnalyticsMgrTracker::get()
{
    static AnalyticsMgrTracker tracker;
    return tracker;
}

AnalyticsMgrTracker::AnalyticsMgrTracker()
{
    Kr::Analytics::registerAnalyticsMgrTracker(this);
}

AnalyticsMgrTracker::~AnalyticsMgrTracker()
{
    // A report through the analytics API after unload must not reach a dead tracker.
    Kr::Analytics::unregisterAnalyticsMgrTracker(this);
}

void AnalyticsMgrTracker::trackEvent(Kr::Analytics::ReportV2& report)
{
    AnalyticsMgr::get().track(report);
}

void AnalyticsMgrTracker::trackEvent(Kr::Analytics::Report& report, bool defer)
{
    const Kr::Application* application = Kr::Application::get();
    if (report.commandName.empty() || !application || !AnalyticsMgr::get().allowTracking())
        return;
    report.appName = Kr::ToIString(application->name());
    if (defer)
        Kr::Application::addIdleTask(new AnalyticsTask(report));
    else
        AnalyticsMgr::get().track(report);
}

void AnalyticsMgrTracker::increase(const std::wstring& key, const std::wstring& name)
{
    AnalyticItemCountsMgr::get()->increase(key, name);
}

void AnalyticsMgrTracker::remove(const std::wstring& key)
{
    AnalyticItemCountsMgr::get()->remove(key);
}

std::shared_ptr<Kr::Analytics::AnalyticItemCounts> AnalyticsMgrTracker::getItem(const std::wstring& key)
{
    return AnalyticItemCountsMgr::get()->getItem(key);
}

AnalyticsTask::AnalyticsTask(const Kr::Analytics::Report& report)
    : m_report(report)
{
}

AnalyticsTask::~AnalyticsTask() = default;

bool AnalyticsTask::onExecute()
{
    AnalyticsMgr::get().track(m_report);
    return true;
}

} // namespace Kv
