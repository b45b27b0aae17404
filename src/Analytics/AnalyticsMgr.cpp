#include "Analytics/AnalyticsMgr.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/OS/OS.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/TextConversion.h"
#include "Services/Analytics.h"
#include "Services/ProblemReporting.h"

#include <tbb/concurrent_vector.h>

#include <optional>

namespace Kv {

namespace {

const std::wstring loginCancelled = L"DovraLogin Cancelled";

Kr::JSONNode ulvarOptions(bool send)
{
    return Kr::JSONNode(send ? "{\"Ulvar\":true}" : "{\"Ulvar\":false}");
}

bool sendsToService(const Kr::JSONNode& options)
{
    bool send = false;
    return options["Ulvar"].get(send) && send;
}

} // namespace

// Exactly one of the two reports is present; a plain report keeps its options as compact text.
struct AnalyticsMgr::Pending {
    std::optional<Kr::Analytics::Report> report;
    std::optional<Kr::Analytics::ReportV2> reportV2;
    std::string options;
};

// Reports may arrive from any thread before tracking starts; appends take no lock.
struct AnalyticsMgr::PendingBuffer {
    tbb::concurrent_vector<Pending> entries;
};

AnalyticsMgr& AnalyticsMgr::get()
{
    static AnalyticsMgr manager;
    return manager;
}

AnalyticsMgr::AnalyticsMgr()
    : m_pending(std::make_unique<PendingBuffer>())
{
    if (!Kr::OS::platformGetEnvironmentVariable(std::string_view("BUILDSERVER_DISABLE_GA")).empty())
        m_allowTracking = false;
}

AnalyticsMgr::~AnalyticsMgr() = default;

void AnalyticsMgr::startTracking()
{
    if (m_started)
        return;
    m_started = true;
    const std::size_t count = m_pending->entries.size();
    for (std::size_t index = 0; index < count; ++index) {
        Pending& entry = m_pending->entries[index];
        if (entry.reportV2)
            track(*entry.reportV2);
        else if (entry.report)
            track(*entry.report, Kr::JSONNode(entry.options));
    }
    m_pending->entries.clear();
}

void AnalyticsMgr::hold(Pending entry)
{
    m_pending->entries.push_back(std::move(entry));
}

void AnalyticsMgr::track(Kr::Analytics::Report& report)
{
    track(report, ulvarOptions(true));
}

void AnalyticsMgr::trackYorn(Kr::Analytics::Report& report)
{
    report.isYorn = true;
    track(report, ulvarOptions(false));
}

void AnalyticsMgr::track(Kr::Analytics::Report& report, const Kr::JSONNode& options)
{
    // Clients may unregister while they are told.
    const std::set<AnalyticsMgrClient*> clients = m_clients;
    for (AnalyticsMgrClient* client : clients)
        if (m_clients.count(client))
            client->onTrack(report);
    if (!m_allowTracking)
        return;
    report.addAttribute(L"accessLayer", L"Brisolt");
    if (!report.reportable)
        return;
    if (!m_started) {
        hold({report, std::nullopt, options.stringify(false)});
        if (report.commandName == loginCancelled)
            startTracking();
        return;
    }
    complete(report);
    if (sendsToService(options))
        Kr::Analytics::trackEvent(report, false);
}

void AnalyticsMgr::complete(Kr::Analytics::Report& report)
{
    if (report.appName.empty())
        if (const Kr::Application* application = Kr::Application::get())
            report.appName = Kr::ToIString(application->name());
}

void AnalyticsMgr::track(Kr::Analytics::ReportV2& report)
{
    if (!m_allowTracking || !report.reportable())
        return;
    if (!m_started) {
        hold({std::nullopt, report, std::string()});
        if (report.componentName() == loginCancelled)
            startTracking();
        return;
    }
    const std::set<AnalyticsMgrClient*> clients = m_clients;
    for (AnalyticsMgrClient* client : clients)
        if (m_clients.count(client))
            client->onTrack(report);
    Kr::Analytics::trackEvent(report);
}

void AnalyticsMgr::registerClient(AnalyticsMgrClient* client)
{
    if (client)
        m_clients.insert(client);
}

void AnalyticsMgr::unregisterClient(AnalyticsMgrClient* client)
{
    m_clients.erase(client);
}

void AnalyticsMgr::logCommandForFerl(const std::wstring& commandId)
{
    Kr::FerlWrapper::get().recordCommand(commandId);
}

} // namespace Kv
