#pragma once

#include "Foundation/Export.h"

#include <cstdint>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kr {
class Document;
class JSONRef;
} // namespace Kr

namespace Kr::Analytics {

/// The identification of a design document that command reports carry. A field is empty when its
/// source is.
struct KR_PLATFORM_API StandardDocumentFields {
    std::wstring parentFolderUrn;
    std::wstring hubId;
    std::wstring projectId;
    std::wstring cwHubId;
    std::wstring componentId;
    /// The text form of the document's uuid.
    std::wstring docId;
    std::wstring lineageUrl;
    std::wstring url;
    std::wstring structureType;
};

/// One usage report for the analytics service: the event it names, numbered options (each a key
/// and a value), the fields of the command or document it is about and free attributes.
struct KR_PLATFORM_API Report {
    /// The event the report names.
    std::wstring eventName;
    std::map<int, std::pair<std::wstring, std::wstring>> options;
    /// Numbered counts, each a key and a number.
    std::map<int, std::pair<std::wstring, unsigned long>> counts;
    /// The report's name: the component, for a command its descriptor's key.
    std::wstring commandName;
    std::wstring appName;
    std::wstring environment;
    std::wstring type;
    std::int32_t eventValue = 0;
    std::wstring misc;
    std::wstring accessPoint;
    std::wstring exitInfo;
    std::wstring docId;
    std::wstring lineage;
    std::wstring version;
    std::wstring hubId;
    std::wstring spaceCollectionId;
    std::wstring hubEdition;
    std::wstring region;
    bool MEEnabled = false;
    /// A report whose flag is clear is dropped by the analytics manager.
    bool reportable = true;
    bool loggedIn = false;
    bool isYorn = false;
    std::wstring terminationReasonText;
    /// Adding a key that is present keeps the earlier text.
    std::map<std::wstring, std::wstring> attributes;

    /// Sets option INDEX to the key and value, replacing what it held.
    void setOption(int index, std::wstring key, std::wstring value);
    /// Sets count INDEX to the key and number, replacing what it held.
    void setCount(int index, std::wstring key, unsigned long value) { counts[index] = {std::move(key), value}; }
    /// Keeps the earlier text of a key that is present.
    void addAttribute(const std::wstring& key, const std::wstring& value) { attributes.emplace(key, value); }
    bool hasAttribute(const std::wstring& key) const { return attributes.count(key) != 0; }
    /// Empty when absent.
    std::wstring getAttribute(const std::wstring& key) const;
    /// Stores the document's fields; `docId` becomes the stable hash of the document's id, the
    /// key by which document counts are found.
    void setDocumentFields(const StandardDocumentFields& fields);
    void resetDocIDs();
    void terminationReason(const std::wstring& text) { terminationReasonText = text; }
    bool hasTerminationReason() const { return !terminationReasonText.empty(); }
    const std::wstring& terminationReason() const { return terminationReasonText; }
};

/// The later generation of report, filled through setters. Every field is optional, so the
/// analytics manager can tell what the reporter left open. Unlike the plain record, every
/// `addAttribute` call is kept, in order, also for a repeated key.
class KR_PLATFORM_API ReportV2 {
public:
    ReportV2() = default;
    explicit ReportV2(std::wstring componentName);

    const std::wstring& componentName() const { return m_componentName; }
    void componentName(const std::wstring& name) { m_componentName = name; }
    bool reportable() const { return m_reportable; }
    void reportable(bool value) { m_reportable = value; }
    const std::optional<std::wstring>& exitInfo() const { return m_exitInfo; }
    void exitInfo(const std::wstring& text) { m_exitInfo = text; }
    const std::optional<std::wstring>& domainIntent() const { return m_domainIntent; }
    void domainIntent(const std::wstring& text) { m_domainIntent = text; }
    const std::optional<std::wstring>& componentType() const { return m_componentType; }
    void componentType(const std::wstring& text) { m_componentType = text; }
    const std::optional<std::wstring>& environment() const { return m_environment; }
    void environment(const std::wstring& text) { m_environment = text; }
    const std::optional<std::wstring>& terminationReason() const { return m_terminationReason; }
    void terminationReason(const std::wstring& text) { m_terminationReason = text; }

    /// The environment a workspace name belongs to; with OVERWRITE also when one is set.
    void mapEnvironmentFromWorkspace(const std::wstring& workspace, bool overwrite);

    void addAttribute(const std::wstring& key, const std::wstring& value);
    const std::vector<std::pair<std::wstring, std::wstring>>& attributes() const { return m_attributes; }
    /// The first text of the key, or null.
    const std::wstring* attribute(const std::wstring& key) const;

    /// A number attribute; kept in order beside the text attributes.
    void addNumberAttribute(const std::wstring& key, long long value);
    const std::vector<std::pair<std::wstring, long long>>& numberAttributes() const { return m_numberAttributes; }
    /// Whether a text or a number attribute has the key.
    bool hasAttribute(const std::wstring& key) const;

    /// Stores the document's fields and the stable hash of its id (`docIdHash`).
    void setDocumentFields(const StandardDocumentFields& fields);
    void resetDocIDs();
    const std::optional<StandardDocumentFields>& documentFields() const { return m_document; }
    const std::wstring& docIdHash() const { return m_docIdHash; }
    void docIdHash(const std::wstring& hash) { m_docIdHash = hash; }
    bool hasTerminationReason() const { return m_terminationReason.has_value(); }

    bool hasHubId() const { return m_hubId.has_value(); }
    void hubId(const std::wstring& text) { m_hubId = text; }
    const std::optional<std::wstring>& hubId() const { return m_hubId; }
    bool hasSpaceCollectionId() const { return m_spaceCollectionId.has_value(); }
    void spaceCollectionId(const std::wstring& text) { m_spaceCollectionId = text; }
    const std::optional<std::wstring>& spaceCollectionId() const { return m_spaceCollectionId; }
    bool hasHubEdition() const { return m_hubEdition.has_value(); }
    void hubEdition(const std::wstring& text) { m_hubEdition = text; }
    const std::optional<std::wstring>& hubEdition() const { return m_hubEdition; }
    bool hasCwHubID() const { return m_cwHubID.has_value(); }
    void cwHubID(const std::wstring& text) { m_cwHubID = text; }
    const std::optional<std::wstring>& cwHubID() const { return m_cwHubID; }
    std::optional<bool> MEEnabled() const { return m_MEEnabled; }
    void MEEnabled(bool value) { m_MEEnabled = value; }

    /// The plain text fields a reporter may set, each absent until set.
    enum class Field {
        AccessLayer,
        Region,
        AccessPoint,
        DocType,
        Misc,
        FileExt,
        VersionUrn,
        LineageUrn,
        DocId,
    };
    void field(Field which, const std::wstring& text) { m_fields[which] = text; }
    /// Null while unset.
    const std::wstring* field(Field which) const;
    void accessLayer(const std::wstring& text) { field(Field::AccessLayer, text); }
    void region(const std::wstring& text) { field(Field::Region, text); }
    void accessPoint(const std::wstring& text) { field(Field::AccessPoint, text); }
    void docType(const std::wstring& text) { field(Field::DocType, text); }
    void misc(const std::wstring& text) { field(Field::Misc, text); }
    void fileExt(const std::wstring& text) { field(Field::FileExt, text); }
    void versionUrn(const std::wstring& text) { field(Field::VersionUrn, text); }
    void lineageUrn(const std::wstring& text) { field(Field::LineageUrn, text); }
    void docId(const std::wstring& text) { field(Field::DocId, text); }

    std::optional<std::uint32_t> eventValue() const { return m_eventValue; }
    void eventValue(std::uint32_t value) { m_eventValue = value; }
    std::optional<std::uint64_t> size() const { return m_size; }
    void size(std::uint64_t value) { m_size = value; }

    /// A report the service accepts: it names its component and every attribute has a key.
    bool valid() const;

private:
    std::wstring m_componentName;
    bool m_reportable = true;
    std::optional<std::wstring> m_exitInfo;
    std::optional<std::wstring> m_domainIntent;
    std::optional<std::wstring> m_componentType;
    std::optional<std::wstring> m_environment;
    std::optional<std::wstring> m_terminationReason;
    std::vector<std::pair<std::wstring, std::wstring>> m_attributes;
    std::vector<std::pair<std::wstring, long long>> m_numberAttributes;
    std::optional<StandardDocumentFields> m_document;
    std::wstring m_docIdHash;
    std::optional<std::wstring> m_hubId;
    std::optional<std::wstring> m_spaceCollectionId;
    std::optional<std::wstring> m_hubEdition;
    std::optional<std::wstring> m_cwHubID;
    std::optional<bool> m_MEEnabled;
    std::map<Field, std::wstring> m_fields;
    std::optional<std::uint32_t> m_eventValue;
    std::optional<std::uint64_t> m_size;
};

/// The component name a V2 report carries for a command or product component key.
KR_PLATFORM_API std::wstring makeComponentName(const std::wstring& key);

/// Hands a copy of the report to the registered tracker, which names it after the application
/// and, with DEFER, sends it once the application is idle. Without a tracker, in a host that runs
/// no analytics of its own, the service receives it at once.
KR_PLATFORM_API void trackEvent(const Report& report, bool defer);

/// Hands a copy of a V2 report to the registered tracker; without one the service receives it.
KR_PLATFORM_API void trackEvent(const ReportV2& report);

/// One report as the service received it.
struct TrackedEvent {
    Report report;
    /// Whether its sender asked it to wait for the idle loop; only a report that reached the
    /// service without a tracker can still say so.
    bool deferred;
};

/// The reports the service received since start or the last clear, in order; kept in memory for
/// the host's diagnostics. Safe from any thread.
KR_PLATFORM_API std::vector<TrackedEvent> trackedEvents();
KR_PLATFORM_API std::vector<ReportV2> trackedEventsV2();
KR_PLATFORM_API void clearTrackedEvents();

class AnalyticItemCounts;

/// The callback through which reports and item counts from any library reach the analytics of
/// this application.
class KR_PLATFORM_API ITracker {
public:
    virtual void trackEvent(ReportV2& report) = 0;
    /// DEFER sends the report later, from the application's idle loop.
    virtual void trackEvent(Report& report, bool defer) = 0;
    virtual void increase(const std::wstring& key, const std::wstring& name) = 0;
    virtual void remove(const std::wstring& key) = 0;
    /// Null for a key that is not counted.
    virtual std::shared_ptr<AnalyticItemCounts> getItem(const std::wstring& key) = 0;

protected:
    virtual ~ITracker();
};

/// The registered tracker, or null.
KR_PLATFORM_API ITracker* getAnalyticsMgrTracker();
KR_PLATFORM_API void registerAnalyticsMgrTracker(ITracker* tracker);
/// Clears the registration when TRACKER is the registered one.
KR_PLATFORM_API void unregisterAnalyticsMgrTracker(ITracker* tracker);

/// A text's stable hash as 16 lower-case hexadecimal digits: the same in every run and on every
/// machine, so reports about one document can be joined without naming it.
KR_PLATFORM_API std::wstring hash_of(const std::wstring& text);
/// The same hash of the bytes of narrow text; equal to the wide form's for the same UTF-8.
KR_PLATFORM_API std::string hash_of(const std::string& text);

/// Named occurrence counts of one analytics item. Safe from any thread.
class KR_PLATFORM_API AnalyticItemCounts {
public:
    /// Counts one occurrence of NAME.
    void inc(const std::wstring& name);
    /// 0 for a name never counted.
    std::uint64_t count(const std::wstring& name) const;
    std::map<std::wstring, std::uint64_t> counts() const;

    /// Makes OUT an object with one integer member per name.
    void toJson(JSONRef& out) const;
    /// Adds the integer members of an object to the counts; other members are skipped.
    void fromJson(const JSONRef& in);

private:
    mutable std::mutex m_mutex;
    std::map<std::wstring, std::uint64_t> m_counts;
};

} // namespace Kr::Analytics

namespace Kr::Utility {
/// True on an application-streaming machine: when KR_APP_STREAM_MACHINE has a non-empty value.
KR_PLATFORM_API bool isAppStreamMachine();
} // namespace Kr::Utility

namespace Kr {

/// The analytics service as this process sees it: a local sink that keeps the reports it was
/// given, in order, and the user's consent by category. Nothing leaves the machine. A host may
/// run without it; callers then skip their report silently. Safe from any thread.
class KR_PLATFORM_API UlvarWrapper {
public:
    /// Consent by category key: true when the user opted in.
    using ConsentMap = std::map<std::string, bool>;

    /// One choice of the consent dialog: its category, its texts, and whether it is shown, kept
    /// when the user opts out of the rest, and required.
    struct DADialogOption {
        std::string key;
        std::wstring title;
        std::wstring description;
        bool shown = true;
        bool keptOnOptOut = false;
        bool required = false;
    };

    /// The wrapper, or null while it is absent.
    static UlvarWrapper* get();
    /// Makes the wrapper absent or present again, as a host without the service would run.
    static void setAbsent(bool absent);

    void trackEvent(const Analytics::Report& report);
    void trackEvent(const Analytics::ReportV2& report);

    /// How many of the newest document notices are kept: a session opens and closes documents
    /// without end.
    static constexpr std::size_t keptDocumentNotices = 1000;
    /// What happened to a document, as the service was told.
    struct DocumentNotice {
        enum Kind { Created, Opened, Saved, Closed } kind;
        std::wstring path;
        std::uint64_t size;
        std::wstring extension;
    };
    void onDocumentCreated(const std::wstring& path, std::uint64_t size, const std::wstring& extension);
    void onDocumentOpen(const std::wstring& path, std::uint64_t size, const std::wstring& extension);
    void onDocumentSaved(const std::wstring& path, std::uint64_t size, const std::wstring& extension);
    void onDocumentClose(const std::wstring& path, std::uint64_t size, const std::wstring& extension);
    /// The newest document notices of this run, at most `keptDocumentNotices`, oldest first.
    std::vector<DocumentNotice> documentNotices() const;

    /// Fills CONSENT (emptied first) with the consent of every category.
    void isOptedIn(ConsentMap& consent) const;
    /// Sets the consent of each category named; others keep theirs.
    void setOptedIn(const ConsentMap& consent);
    bool isDADialogShown() const;
    /// Records whether the consent dialog counts as shown, with the consent it left.
    void setDADialogShown(bool shown, const ConsentMap& consent);
    /// The dialog's title and its choices, in the order the dialog shows them.
    bool getDADialogStrings(std::wstring& title, std::vector<DADialogOption>& options) const;
    /// The choices the dialog offers from now on, as another configuration of the service would;
    /// the consent starts again from them, opted in to the required ones only.
    void setDADialogOptions(std::vector<DADialogOption> options);

    bool isEnabled() const;
    bool isInitialized() const;
    bool dapUserOptIn() const;
    /// Answers whether the legacy opt-in state changed; it never does here, nothing is fetched.
    bool checkForUpdates();
    /// Answers whether the consent is in step with the user's account: always, here.
    bool syncUserConsent();

    std::wstring zephraId() const;
    void zephraId(const std::wstring& id);
    /// Unique to this run unless set.
    std::string sessionId() const;
    void sessionId(std::string id);
    /// A description of a wrong analytics configuration, when it is wrong.
    std::optional<std::wstring> detectMisconfigured() const;
    /// Makes the configuration count as wrong, with a description, or right again.
    void misconfigured(std::optional<std::wstring> description);

    /// Forgets the signed-in user: identity and consent, which starts again from the dialog's
    /// choices.
    void reset();
    /// Stops the service for this run: it counts as not initialised afterwards.
    void terminate();

private:
    /// Keeps NOTICE, forgetting the oldest once `keptDocumentNotices` are kept.
    void note(DocumentNotice notice);

    UlvarWrapper();
    /// Called with the lock held.
    void restartConsent();

    mutable std::mutex m_mutex;
    std::vector<DADialogOption> m_dialogOptions;
    ConsentMap m_consent;
    bool m_dialogShown = false;
    bool m_initialized = true;
    std::wstring m_zephraId;
    std::string m_sessionId;
    std::optional<std::wstring> m_misconfiguration;
    std::deque<DocumentNotice> m_documentNotices;
};

} // namespace Kr
