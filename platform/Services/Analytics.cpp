/*
 * Routes usage reports either to a registered tracker or, when there is none, straight into an
 * in-memory log that stands for the receiving service. The free `trackEvent` functions make that
 * choice, while `UlvarWrapper::trackEvent` writes to the log directly, so a tracker can pass
 * reports on through the wrapper without looping back to itself. The log, the tracker pointer and
 * the wrapper are process-wide; the log and the wrapper each have their own mutex, and the pointer
 * is atomic. The wrapper also holds consent by category, derived from the dialog options, and a
 * bounded list of document notices.
 */
#include "Services/Analytics.h"
#include "Services/AnalyticsMemoryStorage.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/OS/OS.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"

#include <boost/uuid/uuid_io.hpp>

#include <chrono>
#include <iterator>
#include <mutex>

namespace Kr::Analytics {

namespace {

// Both generations of report share one mutex, so a clear empties the two lists in one step. As the
// lists are separate, the order between an old and a V2 report is not recorded.
struct Tracked {
    std::mutex mutex;
    std::vector<TrackedEvent> events;
    std::vector<ReportV2> eventsV2;
};

Tracked& tracked()
{
    // Built on first use, so a report sent during another file's static initialisation still finds
    // a constructed log. The language makes this initialisation safe between threads.
    static Tracked instance;
    return instance;
}

/// What the service receives.
void receive(const Report& report, bool deferred)
{
    auto& t = tracked();
    std::lock_guard lock(t.mutex);
    t.events.push_back({report, deferred});
}

void receive(const ReportV2& report)
{
    auto& t = tracked();
    std::lock_guard lock(t.mutex);
    t.eventsV2.push_back(report);
}

std::atomic<ITracker*> s_tracker{nullptr};

} // namespace

// An absent key and a key stored with empty text both give an empty string; `hasAttribute` tells
// them apart.
std::wstring Report::getAttribute(const std::wstring& key) const
{
    const auto found = attributes.find(key);
    return found == attributes.end() ? std::wstring() : found->second;
}

// Takes over only three of the fields; hub, project and the rest are not copied. An empty id stays
// empty instead of being hashed, so reports without a document do not all share one
// plausible-looking id.
void Report::setDocumentFields(const StandardDocumentFields& fields)
{
    docId = fields.docId.empty() ? std::wstring() : hash_of(fields.docId);
    lineage = fields.lineageUrl;
    version = fields.url;
}

void Report::resetDocIDs()
{
    docId.clear();
    lineage.clear();
    version.clear();
}

ReportV2::ReportV2(std::wstring componentName)
    : m_componentName(std::move(componentName))
{
}

void ReportV2::mapEnvironmentFromWorkspace(const std::wstring& workspace, bool overwrite)
{
    // A value that was set to empty text still counts as set, because the test is on the optional
    // and not on its content.
    if (overwrite || !m_environment)
        m_environment = workspace;
}

void ReportV2::addAttribute(const std::wstring& key, const std::wstring& value)
{
    m_attributes.emplace_back(key, value);
}

void ReportV2::addNumberAttribute(const std::wstring& key, long long value)
{
    m_numberAttributes.emplace_back(key, value);
}

bool ReportV2::hasAttribute(const std::wstring& key) const
{
    if (attribute(key))
        return true;
    for (const auto& entry : m_numberAttributes)
        if (entry.first == key)
            return true;
    return false;
}

// Leaves the separate `Field::DocId`, `LineageUrn` and `VersionUrn` entries alone; those change
// only through their own setters.
void ReportV2::setDocumentFields(const StandardDocumentFields& fields)
{
    m_document = fields;
    m_docIdHash = fields.docId.empty() ? std::wstring() : hash_of(fields.docId);
}

void ReportV2::resetDocIDs()
{
    // Assigns an empty record instead of clearing the optional, so `documentFields()` has a value
    // afterwards, with every field empty.
    m_document = StandardDocumentFields();
    m_docIdHash.clear();
}

const std::wstring* ReportV2::field(Field which) const
{
    const auto found = m_fields.find(which);
    return found == m_fields.end() ? nullptr : &found->second;
}

// Empty attribute values are accepted; only empty keys and an empty component name fail.
bool ReportV2::valid() const
{
    if (m_componentName.empty())
        return false;
    for (const auto& entry : m_attributes)
        if (entry.first.empty())
            return false;
    for (const auto& entry : m_numberAttributes)
        if (entry.first.empty())
            return false;
    return true;
}

// The pointer refers into the attribute vector, so a later `addAttribute` may invalidate it. For a
// repeated key the earliest entry wins.
const std::wstring* ReportV2::attribute(const std::wstring& key) const
{
    for (const auto& [name, value] : m_attributes)
        if (name == key)
            return &value;
    return nullptr;
}

std::wstring makeComponentName(const std::wstring& key)
{
    return key;
}

void Report::setOption(int index, std::wstring key, std::wstring value)
{
    options[index] = {std::move(key), std::move(value)};
}

// The registered tracker decides whether and when a report is sent; the caller keeps its own.
void trackEvent(const Report& report, bool defer)
{
    if (ITracker* tracker = getAnalyticsMgrTracker()) {
        // The tracker takes a non-const reference and may alter the report, so it gets a copy and
        // the caller's const report stays as it was.
        Report copy = report;
        tracker->trackEvent(copy, defer);
        return;
    }
    receive(report, defer);
}

void trackEvent(const ReportV2& report)
{
    if (ITracker* tracker = getAnalyticsMgrTracker()) {
        ReportV2 copy = report;
        tracker->trackEvent(copy);
        return;
    }
    receive(report);
}

std::vector<ReportV2> trackedEventsV2()
{
    auto& t = tracked();
    std::lock_guard lock(t.mutex);
    return t.eventsV2;
}

std::vector<TrackedEvent> trackedEvents()
{
    auto& t = tracked();
    std::lock_guard lock(t.mutex);
    return t.events;
}

void clearTrackedEvents()
{
    auto& t = tracked();
    std::lock_guard lock(t.mutex);
    t.events.clear();
    t.eventsV2.clear();
}

// The destructor is protected in the interface, so code holding an `ITracker*` cannot delete it;
// ownership stays with whoever registered it.
ITracker::~ITracker() = default;

ITracker* getAnalyticsMgrTracker()
{
    // Pairs with the release store at registration: a thread that sees the pointer also sees the
    // tracker's construction completed before it.
    return s_tracker.load(std::memory_order_acquire);
}

void registerAnalyticsMgrTracker(ITracker* tracker)
{
    s_tracker.store(tracker, std::memory_order_release);
}

void unregisterAnalyticsMgrTracker(ITracker* tracker)
{
    // Clears the pointer only if it still equals TRACKER, in one atomic step. If A was replaced by
    // B, a late unregister of A leaves B in place. On failure the exchange writes just to the
    // local parameter.
    s_tracker.compare_exchange_strong(tracker, nullptr);
}

std::string hash_of(const std::string& text)
{
    // 64-bit FNV-1a: fixed constants, so the value never changes between runs.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // The byte must be unsigned: a signed char of 0x80 or more would be sign-extended and flip the
    // upper bits of the hash too.
    for (const unsigned char byte : text) {
        hash ^= byte;
        // Unsigned overflow wraps modulo 2^64, which the algorithm relies on.
        hash *= 0x100000001b3ULL;
    }
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the right, one hex digit per four bits. A hash of 0x2f would put 'f' at index 15
    // and '2' at index 14, and the other fourteen places would be '0'.
    for (int index = 15; index >= 0; --index, hash >>= 4)
        out[static_cast<std::size_t>(index)] = digits[hash & 0xf];
    return out;
}

std::wstring hash_of(const std::wstring& text)
{
    // Hashing the UTF-8 bytes keeps the result independent of the width of `wchar_t`, which
    // differs between platforms.
    return fromUtf8(hash_of(toUtf8(text)));
}

void AnalyticItemCounts::inc(const std::wstring& name)
{
    std::lock_guard lock(m_mutex);
    ++m_counts[name];
}

std::uint64_t AnalyticItemCounts::count(const std::wstring& name) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_counts.find(name);
    return found == m_counts.end() ? 0 : found->second;
}

std::map<std::wstring, std::uint64_t> AnalyticItemCounts::counts() const
{
    std::lock_guard lock(m_mutex);
    return m_counts;
}

void AnalyticItemCounts::toJson(JSONRef& out) const
{
    // Works on a copy, so the mutex is not held while the JSON is built.
    const auto snapshot = counts();
    out.makeEmptyObject();
    for (const auto& [name, value] : snapshot)
        out[toUtf8(name)] = static_cast<uint64_t>(value);
}

void AnalyticItemCounts::fromJson(const JSONRef& in)
{
    if (!in.isObject())
        return;
    std::lock_guard lock(m_mutex);
    for (const JSONRef member : in) {
        uint64_t value = 0;
        // Adds to what is there instead of replacing it: a count of 3 and a member of 2 give 5,
        // and loading the same object twice counts it twice.
        if (member.isInteger() && member.get(value))
            m_counts[member.wname()] += value;
    }
}

} // namespace Kr::Analytics

namespace Kr::Utility {

bool isAppStreamMachine()
{
    return !OS::platformGetEnvironmentVariable(std::string_view("KR_APP_STREAM_MACHINE")).empty();
}

} // namespace Kr::Utility

namespace Kr {

namespace {
std::atomic<bool> wrapperAbsent{false};
}

UlvarWrapper* UlvarWrapper::get()
{
    static UlvarWrapper wrapper;
    // Absence only hides the object. It keeps its state, and a pointer obtained earlier remains
    // valid.
    return wrapperAbsent ? nullptr : &wrapper;
}

void UlvarWrapper::setAbsent(bool absent)
{
    wrapperAbsent = absent;
}

void UlvarWrapper::trackEvent(const Analytics::Report& report)
{
    // Recorded as not deferred, since a report that arrives here is being delivered now.
    Analytics::receive(report, false);
    Analytics::Test::get().store(report);
}

void UlvarWrapper::trackEvent(const Analytics::ReportV2& report)
{
    Analytics::receive(report);
    Analytics::Test::get().store(report);
}

void UlvarWrapper::onDocumentCreated(const std::wstring& path, std::uint64_t size, const std::wstring& extension)
{
    note({DocumentNotice::Created, path, size, extension});
}

void UlvarWrapper::onDocumentOpen(const std::wstring& path, std::uint64_t size, const std::wstring& extension)
{
    note({DocumentNotice::Opened, path, size, extension});
}

void UlvarWrapper::onDocumentSaved(const std::wstring& path, std::uint64_t size, const std::wstring& extension)
{
    note({DocumentNotice::Saved, path, size, extension});
}

void UlvarWrapper::onDocumentClose(const std::wstring& path, std::uint64_t size, const std::wstring& extension)
{
    note({DocumentNotice::Closed, path, size, extension});
}

void UlvarWrapper::note(DocumentNotice notice)
{
    std::lock_guard lock(m_mutex);
    // Notices are added only here, one at a time under the lock, so testing for equality is enough
    // to hold the limit: the 1001st notice pushes out the first.
    if (m_documentNotices.size() == keptDocumentNotices)
        m_documentNotices.pop_front();
    m_documentNotices.push_back(std::move(notice));
}

std::vector<UlvarWrapper::DocumentNotice> UlvarWrapper::documentNotices() const
{
    std::lock_guard lock(m_mutex);
    return {m_documentNotices.begin(), m_documentNotices.end()};
}

namespace {

// The categories the dialog offers unless told otherwise; only the essential one survives an
// opt-out.
const UlvarWrapper::DADialogOption defaultDialogOptions[] = {
    {"essential", L"Essential", L"Needed for the product to work", true, true, true},
    {"usage", L"Usage", L"How features are used", true, false, false},
    {"marketing", L"Marketing", L"Offers that fit how you work", true, false, false},
};

} // namespace

UlvarWrapper::UlvarWrapper()
    : m_dialogOptions(std::begin(defaultDialogOptions), std::end(defaultDialogOptions))
{
    // Runs without the lock, which is fine here because no other thread can reach the object
    // before its constructor ends. It needs `m_dialogOptions` to be filled already.
    restartConsent();
    // A session id unique to this run, so that the service can group its reports.
    m_sessionId =
        toUtf8(Analytics::hash_of(std::to_wstring(std::chrono::system_clock::now().time_since_epoch().count())));
}

void UlvarWrapper::isOptedIn(ConsentMap& consent) const
{
    std::lock_guard lock(m_mutex);
    consent = m_consent;
}

void UlvarWrapper::setOptedIn(const ConsentMap& consent)
{
    std::lock_guard lock(m_mutex);
    // Categories the dialog does not offer are stored as well.
    for (const auto& [category, value] : consent)
        m_consent[category] = value;
}

bool UlvarWrapper::isDADialogShown() const
{
    std::lock_guard lock(m_mutex);
    return m_dialogShown;
}

void UlvarWrapper::setDADialogShown(bool shown, const ConsentMap& consent)
{
    // `setOptedIn` takes the same non-recursive mutex, so it must return before the lock below is
    // taken; calling it under the lock would deadlock. Another thread can therefore see the new
    // consent before the shown flag changes.
    setOptedIn(consent);
    std::lock_guard lock(m_mutex);
    m_dialogShown = shown;
}

// Drops every category, then opts in to the required ones. With the default options this gives
// essential true, usage false and marketing false.
void UlvarWrapper::restartConsent()
{
    m_consent.clear();
    for (const DADialogOption& option : m_dialogOptions)
        m_consent[option.key] = option.required;
}

bool UlvarWrapper::getDADialogStrings(std::wstring& title, std::vector<DADialogOption>& options) const
{
    title = L"Data collection and use";
    std::lock_guard lock(m_mutex);
    options = m_dialogOptions;
    return true;
}

void UlvarWrapper::setDADialogOptions(std::vector<DADialogOption> options)
{
    std::lock_guard lock(m_mutex);
    m_dialogOptions = std::move(options);
    // Must follow the assignment, because the consent is rebuilt from the new options, and stay
    // under the lock, which `restartConsent` does not take itself.
    restartConsent();
}

bool UlvarWrapper::isEnabled() const
{
    return isInitialized();
}

bool UlvarWrapper::isInitialized() const
{
    std::lock_guard lock(m_mutex);
    return m_initialized;
}

bool UlvarWrapper::dapUserOptIn() const
{
    std::lock_guard lock(m_mutex);
    const auto usage = m_consent.find("usage");
    // Counts as not opted in when the configured options have no "usage" category.
    return usage != m_consent.end() && usage->second;
}

bool UlvarWrapper::checkForUpdates()
{
    return false;
}

bool UlvarWrapper::syncUserConsent()
{
    return true;
}

std::wstring UlvarWrapper::zephraId() const
{
    std::lock_guard lock(m_mutex);
    return m_zephraId;
}

void UlvarWrapper::zephraId(const std::wstring& id)
{
    std::lock_guard lock(m_mutex);
    m_zephraId = id;
}

std::string UlvarWrapper::sessionId() const
{
    std::lock_guard lock(m_mutex);
    return m_sessionId;
}

void UlvarWrapper::sessionId(std::string id)
{
    std::lock_guard lock(m_mutex);
    m_sessionId = std::move(id);
}

std::optional<std::wstring> UlvarWrapper::detectMisconfigured() const
{
    std::lock_guard lock(m_mutex);
    return m_misconfiguration;
}

void UlvarWrapper::misconfigured(std::optional<std::wstring> description)
{
    std::lock_guard lock(m_mutex);
    m_misconfiguration = std::move(description);
}

// The session id, the shown flag of the dialog, the misconfiguration text and the document notices
// survive.
void UlvarWrapper::reset()
{
    std::lock_guard lock(m_mutex);
    m_zephraId.clear();
    restartConsent();
}

void UlvarWrapper::terminate()
{
    std::lock_guard lock(m_mutex);
    // Nothing in this class sets the flag back, so `isEnabled` and `isInitialized` answer false
    // for the rest of the run.
    m_initialized = false;
}

} // namespace Kr
