#pragma once

#include "Common/Export.h"

#include "Foundation/Tasks/Task.h"
#include "Services/Analytics.h"

namespace Kv {

/// The tracker through which the analytics API of other libraries reaches the analytics manager
/// and the item counters. Made and registered by the manager's first `initialize`; it leaves the
/// registration when it is destroyed at unload.
class KV_API AnalyticsMgrTracker final : public Kr::Analytics::ITracker {
public:
    static AnalyticsMgrTracker& get();

    void trackEvent(Kr::Analytics::ReportV2& report) override;
    /// Nothing for a report without a name, without an application or while tracking is not
    /// allowed. The report is named after the application; with DEFER a copy is sent when the
    /// application is next idle.
    void trackEvent(Kr::Analytics::Report& report, bool defer) override;
    void increase(const std::wstring& key, const std::wstring& name) override;
    void remove(const std::wstring& key) override;
    std::shared_ptr<Kr::Analytics::AnalyticItemCounts> getItem(const std::wstring& key) override;

private:
    AnalyticsMgrTracker();
    ~AnalyticsMgrTracker() override;
};

/// A report waiting for the application's idle loop; it owns a copy and sends it once.
class KV_API AnalyticsTask final : public Kr::Task {
    KR_INTERFACE(Kv::AnalyticsTask, Kr::Task)

public:
    explicit AnalyticsTask(const Kr::Analytics::Report& report);
    ~AnalyticsTask() override;

    const Kr::Analytics::Report& report() const { return m_report; }
    bool onExecute() override;

private:
    Kr::Analytics::Report m_report;
};

} // namespace Kv
