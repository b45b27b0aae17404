#include "Analytics/AnalyticsMgr.h"

#include "Analytics/AnalyticItemCountsMgr.h"
#include "Analytics/AnalyticsEventSites.h"
#include "Analytics/AnalyticsMgrTracker.h"
#include "Analytics/DocumentState.h"
#include "Analytics/OpenWorkflowEventSite.h"
#include "Analytics/WorkflowTrackManager.h"

#include "Foundation/AppLog.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/OS/OS.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Clock.h"
#include "Foundation/TextConversion.h"
#include "Services/Analytics.h"
#include "Services/CloudBrowser.h"
#include "Services/DocumentStateEvents.h"
#include "Services/DovraEvents.h"
#include "Services/FeatureFlags.h"
#include "Services/ProblemReporting.h"
#include "Services/ZimoMgr.h"

#include <boost/format.hpp>
#include <tbb/concurrent_vector.h>

#include <locale>
#include <optional>
#include <sstream>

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

bool documentStateOn()
{
    return Kr::FlagsManager::get().isOn("common-analytics-document-state", true);
}

std::atomic<bool> documentStateSiteExists{false};

/// Turns a change of a document's counts into a "DocumentState" report.
class AnalyticsDocumentStateEventSite final : public Kr::DocumentStateEventSite {
public:
    AnalyticsDocumentStateEventSite() { documentStateSiteExists = true; }
    ~AnalyticsDocumentStateEventSite() override { documentStateSiteExists = false; }

    void documentStateUpdated(Kr::DocumentStateUpdatedEvent* event) override
    {
        if (!event)
            return;
        Kr::Analytics::Report report;
        if (const Kr::Application* application = Kr::Application::get())
            report.appName = Kr::ToIString(application->name());
        report.commandName = L"DocumentState";
        report.docId = Kr::Analytics::hash_of(event->docId());
        report.lineage = Kr::Analytics::hash_of(event->lineage());
        report.version = Kr::Analytics::hash_of(event->version());
        if (event->documentOpen())
            Kr::DocumentStateProvider::addDocStateNumberAttribute(report, L"DocumentOpen", 1);
        Kr::DocumentState::get().fillReport(report, event->type(), false);
        AnalyticsMgr::get().track(report);
    }
};

/// Made once, even under concurrent first calls, and subscribed when made: the listener's
/// announcements must reach it.
AnalyticsDocumentStateEventSite& analyticsDocumentStateSite()
{
    static AnalyticsDocumentStateEventSite* site = [] {
        static AnalyticsDocumentStateEventSite instance;
        Kr::DocumentStateEventSource::get().subscribe(&instance);
        return &instance;
    }();
    return *site;
}

void ensureDocumentState()
{
    if (!documentStateSiteExists)
        analyticsDocumentStateSite();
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

void AnalyticsMgr::initialize()
{
    if (m_initialized)
        return;
    Kr::Utility::timer timer(true);
    analyticsDovraSite();
    analyticsOptionSite();
    analyticCloudFileSite();
    analyticDocumentSite();
    if (documentStateOn()) {
        analyticsDocumentStateSite();
        Kr::DocumentState::get();
    }
    Analytics::OpenWorkflowEventSite::get().registerSubscribe();
    const auto stage = [&timer](const wchar_t* name) {
        Kr::AppLogMgr::get().perfLog(
            (boost::wformat(L"\t\tPERF: AnalyticsMgr::initialize() - %1% %2$.5f") % name % timer.elapsed()).str());
        timer.restart();
    };
    stage(L"subscribe events");
    AnalyticsMgrTracker::get();
    stage(L"AnalyticsMgrTracker");
    Analytics::WorkflowTrackManager::get().initialize();
    stage(L"WorkflowTrackManager");
    AnalyticItemCountsMgr::get()->initialize();
    stage(L"AnalyticItemCountsMgr");
    m_initialized = true;
    lookForStreamerEvent();
    stage(L"lookForStreamerEvent");
}

namespace {

/// The whole file as text, decoded from UTF-8; empty when it is missing or cannot be read. False
/// when it is there afterwards: the session must not be reported a second time.
bool takeFile(const boost::filesystem::path& path, std::wstring& text)
{
    std::string bytes;
    Kr::FileUtil::readFile(path, bytes);
    text = Kr::fromUtf8(bytes);
    return Kr::FileUtil::remove(path);
}

void addSessionFields(Kr::Analytics::Report& report, const Kr::JSONRef& session)
{
    report.type = session["sessionid"].asIString();
    report.addAttribute(L"start-time", session["start"].asIString());
    report.addAttribute(L"stop-time", session["end"].asIString());
    report.addAttribute(L"duration",
                        std::to_wstring(session["duration"].isInteger() ? session["duration"].asInt() : 0));
    report.addAttribute(L"process-name", session["process-name"].asIString());
    report.addAttribute(L"install-origin", session["install-origin"].asIString());
}

std::wstring attribute(const Kr::Analytics::Report& report, const std::wstring& key)
{
    const auto found = report.attributes.find(key);
    return found == report.attributes.end() ? std::wstring() : found->second;
}

} // namespace

void AnalyticsMgr::lookForStreamerEvent()
{
    std::wstring sessionText;
    std::wstring updateText;
    if (!takeFile(Kr::PathInfo::installRootDirectory() / "streamingsession.json", sessionText))
        return;
    if (!takeFile(Kr::PathInfo::unbrandedUserDataDirectoryLocal(true).parent_path() / "streamingsession2.json",
                  updateText))
        return;
    if (sessionText.empty() && updateText.empty())
        return;

    Kr::Analytics::Report report;
    report.commandName = L"StreamerSession";
    report.environment = L"Streamer";
    report.hubId = L"DUMMY";
    if (!sessionText.empty()) {
        m_streamerJson = sessionText;
        const Kr::JSONNode session(Kr::toUtf8(sessionText));
        if (session.exists("sessionid"))
            addSessionFields(report, session);
        std::string campaign;
        if (session["initiation-code"].isObject() && session["initiation-code"]["campaignid"].get(campaign))
            m_campaignId = campaign;
    }
    if (!updateText.empty()) {
        const Kr::JSONNode update(Kr::toUtf8(updateText));
        std::string processName;
        const bool isUpdate = update["process-name"].get(processName) && processName == "Update";
        if (isUpdate && sessionText.empty() && update.exists("sessionid"))
            addSessionFields(report, update);
        const bool sessionAllows = sessionText.empty() || attribute(report, L"process-name") == L"Update";
        if (isUpdate && sessionAllows && update.exists("error-type"))
            for (const char* key :
                 {"error-type", "error-log", "current-version", "new-version", "update-type", "checksum-validation"})
                report.addAttribute(Kr::ToIString(key), update[key].asIString());
    }
    track(report);
}

void AnalyticsMgr::terminate()
{
    if (!m_initialized)
        return;
    unsubscribeAnalyticsEventSites();
    Analytics::OpenWorkflowEventSite::get().removeSubscribe();
    if (Kr::UlvarWrapper* wrapper = Kr::UlvarWrapper::get())
        wrapper->terminate();
    AnalyticItemCountsMgr::get()->terminate();
    Analytics::WorkflowTrackManager::get().terminate();
    m_initialized = false;
}

void AnalyticsMgr::startTracking()
{
    tbb::concurrent_vector<Pending> held;
    {
        std::lock_guard lock(m_startMutex);
        if (m_started)
            return;
        m_started = true;
        held.swap(m_pending->entries);
    }
    // Replayed outside the lock: a replayed report may itself be tracked through this manager by
    // a client, and reports arriving now go on directly.
    for (Pending& entry : held) {
        if (entry.reportV2)
            track(*entry.reportV2);
        else if (entry.report)
            track(*entry.report, Kr::JSONNode(entry.options));
    }
}

bool AnalyticsMgr::holdUnlessStarted(Pending&& entry)
{
    std::lock_guard lock(m_startMutex);
    if (m_started)
        return false;
    m_pending->entries.push_back(std::move(entry));
    return true;
}

template <class Report>
void AnalyticsMgr::tellClients(Report& report)
{
    // Clients may unregister while they are told.
    const std::set<AnalyticsMgrClient*> clients = m_clients;
    for (AnalyticsMgrClient* client : clients)
        if (m_clients.count(client))
            client->onTrack(report);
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
    if (documentStateOn()) {
        ensureDocumentState();
        Kr::DocumentState::get().processEvent(report);
    }
    tellClients(report);
    if (!m_allowTracking)
        return;
    if (Kr::Utility::isAppStreamMachine()) {
        report.addAttribute(L"morvek", L"true");
        report.addAttribute(L"accessLayer", L"Morvek");
    } else {
        report.addAttribute(L"accessLayer", L"Brisolt");
    }
    if (!report.reportable)
        return;
    if (holdUnlessStarted({report, std::nullopt, options.stringify(false)})) {
        if (report.commandName == loginCancelled)
            startTracking();
        return;
    }
    complete(report);
    if (Kr::UlvarWrapper* wrapper = Kr::UlvarWrapper::get(); wrapper && sendsToService(options))
        wrapper->trackEvent(report);
}

namespace {

std::wstring upperCase(const std::string& text)
{
    std::wstring wide = Kr::ToIString(text);
    const std::locale locale;
    for (wchar_t& character : wide)
        character = std::toupper(character, locale);
    return wide;
}

std::wstring currentHubInfo()
{
    std::wstring info;
    Kr::CloudBrowser::Utilities::get().getCurrentHubInfo(info);
    return info;
}

constexpr int hubEnabled = 1;

} // namespace

void AnalyticsMgr::complete(Kr::Analytics::Report& report)
{
    if (report.appName.empty())
        if (const Kr::Application* application = Kr::Application::get())
            report.appName = Kr::ToIString(application->name());
    Kr::CloudBrowser::Browser& browser = Kr::CloudBrowser::Browser::get();
    if (report.hubId.empty())
        report.hubId = Kr::ToIString(browser.currentHubId());
    if (report.spaceCollectionId.empty())
        report.spaceCollectionId = Kr::ToIString(Kr::Zimo::ZimoMgr::get().spaceCollectionId());
    if (report.hubEdition.empty())
        report.hubEdition = currentHubInfo();
    if (const auto hub = browser.currentHub()) {
        report.MEEnabled = hub->state() == hubEnabled;
        report.region = upperCase(hub->region());
    }
}

void AnalyticsMgr::complete(Kr::Analytics::ReportV2& report)
{
    Kr::CloudBrowser::Browser& browser = Kr::CloudBrowser::Browser::get();
    if (!report.hasHubId())
        report.hubId(Kr::ToIString(browser.currentHubId()));
    if (!report.hasSpaceCollectionId())
        report.spaceCollectionId(Kr::ToIString(Kr::Zimo::ZimoMgr::get().spaceCollectionId()));
    if (!report.hasHubEdition())
        report.hubEdition(currentHubInfo());
    if (const auto hub = browser.currentHub()) {
        report.MEEnabled(hub->state() == hubEnabled);
        report.region(upperCase(hub->region()));
        if (const std::string cwHubId = hub->cwHubId(); !report.hasCwHubID() && !cwHubId.empty())
            report.cwHubID(Kr::ToIString(cwHubId));
    }
}

void AnalyticsMgr::updateUserId()
{
    std::wstring identity;
    if (const Kr::BaseAuth* auth = Kr::BaseAuth::globalInstance())
        auth->getIdentityId(identity);
    if (Kr::UlvarWrapper* wrapper = Kr::UlvarWrapper::get())
        wrapper->zephraId(identity);
}

void AnalyticsMgr::track(Kr::Analytics::ReportV2& report)
{
    if (!m_allowTracking || !report.reportable())
        return;
    if (holdUnlessStarted({std::nullopt, report, std::string()})) {
        if (report.componentName() == loginCancelled)
            startTracking();
        return;
    }
    if (documentStateOn()) {
        ensureDocumentState();
        Kr::DocumentState::get().processEvent(report);
    }
    tellClients(report);
    complete(report);
    if (Kr::UlvarWrapper* wrapper = Kr::UlvarWrapper::get())
        wrapper->trackEvent(report);
}

void AnalyticsMgr::reportStartupTime(const std::wstring& componentName, double seconds)
{
    Kr::Analytics::ReportV2 report(Kr::Analytics::makeComponentName(componentName));
    report.componentType(L"Brisolt");
    report.domainIntent(L"Platform");
    report.environment(L"Platform");
    std::wostringstream text;
    text.imbue(std::locale::classic());
    text << seconds;
    report.exitInfo(text.str());
    track(report);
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

AnalyticsMgrDeprecated* AnalyticsMgrDeprecated::get()
{
    static AnalyticsMgrDeprecated instance;
    return &instance;
}

void AnalyticsMgrDeprecated::report(const std::wstring& name, const std::wstring& value)
{
    Kr::Analytics::Report report;
    report.commandName = name;
    report.misc = value;
    AnalyticsMgr::get().track(report);
}

void AnalyticsMgrDeprecated::report(const std::wstring& name, const std::wstring& value, int eventValue)
{
    Kr::Analytics::Report report;
    report.commandName = name;
    report.type = value;
    report.eventValue = eventValue;
    AnalyticsMgr::get().track(report);
}

} // namespace Kv
