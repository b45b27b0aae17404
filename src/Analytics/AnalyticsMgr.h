#pragma once

#include "Common/Export.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Kr {
class JSONNode;
namespace Analytics {
struct Report;
class ReportV2;
} // namespace Analytics
} // namespace Kr

namespace Kv {

/// An observer of the reports that pass through the analytics manager. Not owned by the manager:
/// a client unregisters itself before it dies.
class KV_API AnalyticsMgrClient {
public:
    AnalyticsMgrClient() = default;

    virtual void onTrack(Kr::Analytics::ReportV2& report) = 0;
    virtual void onTrack(Kr::Analytics::Report& report) = 0;

protected:
    ~AnalyticsMgrClient() = default;
};

/// The hub every usage report passes on its way to the analytics service. Reports tracked before
/// `startTracking` are held and replayed once when it is called; after that each report is
/// completed with the application's context and sent at once. Reports are decorated in place:
/// after `track` the caller's report carries what the manager added.
class KV_API AnalyticsMgr {
public:
    /// The one instance, made on first use from any thread; never null.
    static AnalyticsMgr& get();

    /// Starts the analytics subsystem: subscribes the event sites, registers the tracker of the
    /// analytics API and loads the saved workflows and item counters, logging the time of each
    /// stage. Nothing while initialised. The document, upload, sign-in and option sites are
    /// subscribed by the first call only.
    void initialize();
    /// Unsubscribes the event sites, stops the service and writes and empties the item counters
    /// and the workflows. Nothing while not initialised. Tracking, once started, goes on.
    void terminate();
    bool initialized() const { return m_initialized; }

    /// Replays the held reports once; nothing once started. A report that another thread tracks
    /// meanwhile is either replayed or sent directly, never both and never neither.
    void startTracking();
    bool started() const { return m_started; }

    /// A plain report that the service receives.
    void track(Kr::Analytics::Report& report);
    /// A plain report with its options; only an "Ulvar" option that is true sends it.
    void track(Kr::Analytics::Report& report, const Kr::JSONNode& options);
    void track(Kr::Analytics::ReportV2& report);
    /// A report that the clients see but the service never receives.
    void trackYorn(Kr::Analytics::Report& report);

    /// False when the build server switched reporting off through the environment.
    bool allowTracking() const { return m_allowTracking; }
    /// Kept for callers of an earlier interface; it changes nothing.
    void allowDebugTracking(bool) {}
    void forceYorn(bool value) { m_forceYorn = value; }
    bool forceYorn() const { return m_forceYorn; }

    /// A client registered twice is called once.
    void registerClient(AnalyticsMgrClient* client);
    /// An unregistered client is ignored.
    void unregisterClient(AnalyticsMgrClient* client);

    /// Hands the signed-in user's identity to the analytics service.
    void updateUserId();

    /// Sends a start-up time report for a component; the seconds are written with six
    /// significant digits.
    void reportStartupTime(const std::wstring& componentName, double seconds);

    /// The campaign of the application-streaming session this run belongs to; empty without one.
    const std::string& campaignId() const { return m_campaignId; }
    void resetCampaignId() { m_campaignId.clear(); }
    /// The whole text of the streaming session's file, as found at `initialize`; empty without one.
    const std::wstring& streamerJson() const { return m_streamerJson; }

    /// Hands the command's name to the error-reporting component, which records it for a crash
    /// report; nothing without that component.
    void logCommandForFerl(const std::wstring& commandId);

    AnalyticsMgr(const AnalyticsMgr&) = delete;
    AnalyticsMgr& operator=(const AnalyticsMgr&) = delete;

private:
    struct Pending;

    AnalyticsMgr();
    ~AnalyticsMgr();

    /// True when held; false when tracking has started and the report must go on now.
    bool holdUnlessStarted(Pending&& entry);
    static void complete(Kr::Analytics::Report& report);
    static void complete(Kr::Analytics::ReportV2& report);
    /// Reports and deletes the files the streaming service left for this run.
    void lookForStreamerEvent();
    template <class Report>
    void tellClients(Report& report);

    struct PendingBuffer;
    std::unique_ptr<PendingBuffer> m_pending;
    // Taken by "test started, then hold" and by "set started, then take the held reports", so
    // that each report is held and replayed, or sent directly, exactly once.
    std::mutex m_startMutex;
    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_allowTracking{true};
    std::atomic<bool> m_forceYorn{false};
    std::set<AnalyticsMgrClient*> m_clients;
    std::wstring m_streamerJson;
    std::string m_campaignId;
};

/// Two older report calls kept for the client libraries that still make them.
class KV_API AnalyticsMgrDeprecated {
public:
    static AnalyticsMgrDeprecated* get();
    /// A report named NAME whose free text is VALUE.
    void report(const std::wstring& name, const std::wstring& value);
    /// A report named NAME with the type text VALUE and the number EVENTVALUE.
    void report(const std::wstring& name, const std::wstring& value, int eventValue);
};

} // namespace Kv
