/*
 * Gathers the identifying fields that usage reports carry about a document, and reports on live
 * updates. ExtractFromDocument reads the document's own properties first, then uses the project id
 * to find the hub ids and the lineage URL to find the component id; a lookup that finds nothing
 * leaves its field empty and the rest goes on. The LiveUpdateAnalytics methods share
 * liveUpdateReport, which starts the analytics manager and fills the common fields; they then add
 * their own attributes and hand the report to that manager.
 */
#include "Analytics/DocumentFields.h"

#include "Analytics/AnalyticsMgr.h"

#include "Foundation/AppLog.h"
#include "Foundation/Data/Base64.h"
#include "Foundation/Data/Uuid.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Services/CloudBrowser.h"
#include "Services/CollabAssemblyUtil.h"
#include "Services/Components.h"
#include "Services/ZelkorIdCache.h"

#include <charconv>

namespace Kr::Analytics {

namespace {

constexpr bool refreshIds = false;
constexpr int idTimeoutMs = 10000;

// Works in two stages, since the hub is reached through the group. hubId comes from the group
// itself and is kept even when the hub object cannot be had; in that case only cwHubId stays
// empty.
void addCloudProject(StandardDocumentFields& fields)
{
    std::shared_ptr<CloudBrowser::Group> group;
    CloudBrowser::Browser::get().getGroupById(ToHString(fields.projectId), group);
    if (!group)
        return;
    if (const std::string& hubId = group->hubId(); !hubId.empty())
        fields.hubId = ToIString(hubId);
    std::shared_ptr<CloudBrowser::Hub> hub;
    group->hub(hub);
    if (!hub)
        return;
    if (const std::string cwHubId = hub->cwHubId(); !cwHubId.empty())
        fields.cwHubId = ToIString(cwHubId);
}

/// The persistent identifier of the document's root component; empty when there is none.
std::wstring rootComponentIdentifier(const Document& document)
{
    const std::vector<Asset*> assets = document.findAssets("TalvexAssetType", false);
    Asset* asset = assets.empty() ? nullptr : assets.front();
    if (!asset)
        return {};
    Status status;
    asset->fullyInitializeIfNeeded(status);
    if (!status.isOk())
        return {};
    const auto* adapter = dynamic_cast<const Comp::ComponentAssetAdapter*>(asset->adapter());
    if (!adapter)
        return {};
    const StrongRef<Entity> root = adapter->rootComponent();
    return root ? Comp::ComponentBase::persistentIdentifier(root.get()) : std::wstring();
}

// Takes two lookups: the lineage URL and persistent id give the model id, and the model id gives
// the component id. The latter is Base64 text, and the result is what follows its last tilde once
// decoded, so "a~b~c" gives "c". A missing id or tilde gives an empty string.
std::wstring componentIdOf(const std::wstring& lineageUrl, const std::wstring& persistentId)
{
    auto& cache = ZelkorAPI::ZelkorIdCache::get();
    const auto model = cache.modelIdSync(lineageUrl, persistentId, refreshIds, idTimeoutMs);
    if (!model)
        return {};
    const auto component =
        cache.componentIdSync(ZelkorAPI::ZelkorIdAtTime(*model, std::nullopt), refreshIds, idTimeoutMs);
    if (!component)
        return {};
    // The decoded id is bytes; each becomes one character of its value.
    std::wstring decoded;
    // The step through unsigned char matters where char is signed: byte 0xE9 becomes character
    // 0xE9, while a direct cast would extend the sign to 0xFFE9 or beyond.
    for (const char byte : Base64::fromBase64(ToHString(*component)))
        decoded.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    const auto tilde = decoded.rfind(L'~');
    // Has to come before the substr: npos + 1 wraps to 0, which would pass the whole decoded text
    // off as the id.
    if (tilde == std::wstring::npos) {
        AppLogMgr::get().appLog(2, L"Zelkor componentId has unexpected format (missing tilde separator): " + decoded);
        return {};
    }
    return decoded.substr(tilde + 1);
}

} // namespace

StandardDocumentFields ExtractFromDocument(const Document* document)
{
    StandardDocumentFields fields;
    if (!document)
        return fields;
    fields.docId = fromUuid(document->identifier());
    fields.lineageUrl = document->lineageUrl();
    fields.url = document->url();
    fields.structureType = CollabAssemblyUtil::getDocumentStructureTypeAsString(document);
    fields.parentFolderUrn = document->parentFolderUrn();
    fields.projectId = document->projectId();
    if (!fields.projectId.empty())
        addCloudProject(fields);
    if (fields.lineageUrl.empty())
        return fields;
    if (const std::wstring persistentId = rootComponentIdentifier(*document); !persistentId.empty())
        fields.componentId = componentIdOf(fields.lineageUrl, persistentId);
    return fields;
}

} // namespace Kr::Analytics

namespace Kv {

namespace {

Kr::Analytics::Report liveUpdateReport(const wchar_t* name)
{
    AnalyticsMgr& manager = AnalyticsMgr::get();
    manager.initialize();
    manager.startTracking();
    Kr::Analytics::Report report;
    report.hubId = L"DUMMY";
    report.appName = L"Talvex";
    report.environment = L"LiveUpdate";
    report.commandName = name;
    return report;
}

constexpr int installOnRestart = 3;

} // namespace

void LiveUpdateAnalytics::track(Kr::LiveUpdateMgr::ActionType action, Kr::LiveUpdateMgr::TriggerFrom trigger)
{
    Kr::Analytics::Report report = liveUpdateReport(L"LiveUpdateAction");
    const Kr::LiveUpdateMgr& updates = Kr::LiveUpdateMgr::get();
    const int actionValue = static_cast<int>(action);
    report.addAttribute(L"Action", std::to_wstring(actionValue));
    report.addAttribute(L"ActionTime", Kr::ToIString(Kr::LiveUpdateMgr::getCurrentTimeString()));
    report.addAttribute(L"TriggerFrom", std::to_wstring(static_cast<int>(trigger)));
    report.addAttribute(L"NewVersion", Kr::ToIString(updates.newVersion()));
    report.addAttribute(L"AvailableTime", Kr::ToIString(Kr::LiveUpdateMgr::getUpdateAvailableTimeString()));
    // PreviousAction is "2" only when this action has the value 3 and the update state is
    // Postponed; action 3 in another state, or another action while postponed, reports "1".
    const bool postponedBefore = actionValue == installOnRestart && updates.state() == Kr::LiveUpdateMgr::Postponed;
    report.addAttribute(L"PreviousAction", postponedBefore ? L"2" : L"1");
    if (const int tier = static_cast<int>(Kr::LiveUpdateMgr::getAvailableToActionTimeTier()); tier != 0)
        report.addAttribute(L"TimeTier", std::to_wstring(tier));
    AnalyticsMgr::get().track(report);
}

void LiveUpdateAnalytics::trackNextStartup(double seconds)
{
    Kr::Analytics::Report report = liveUpdateReport(L"NextStartup");
    // Written without the process's number format, which may put a comma for the point.
    char text[64];
    // to_chars writes no terminating zero, so the string is built from the range up to end. A wait
    // of 3.14159 gives "3.14" and 1.5 gives "1.50".
    char* end = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 2).ptr;
    report.addAttribute(L"WaitTimeOnStartup", Kr::ToIString(std::string(text, end)));
    AnalyticsMgr::get().track(report);
}

} // namespace Kv
