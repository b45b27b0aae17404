/*
 * Gathers data about a failure, sends it and tells listeners at each stage. ProblemReporter drives
 * the sequence: compile creates the report and fires the first event, in which listeners can add
 * files and comment properties; submit sends the report, fires the other two events and lets go of
 * it. What was gathered stays in memory until finalise writes it to disk and passes the
 * attachments to Kr::FerlWrapper.
 */
#include "ProblemReport/ProblemReport.h"

#include "Foundation/Events/Deliver.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/TemporaryFile.h"
#include "Foundation/TextConversion.h"

#include <list>

namespace Kv {

struct ProblemReport::State {
    ProblemReportInfo info;
    std::unordered_map<std::wstring, std::wstring> commentProperties;
    // Keyed by path, unlike the two maps below, which are keyed by name: a path added twice keeps
    // its first name, while two paths may share one.
    std::unordered_map<std::wstring, std::wstring> filesOnDisk;
    std::unordered_map<std::wstring, std::vector<unsigned char>> memoryFiles;
    std::unordered_map<std::wstring, std::wstring> textFiles;
    // Held by the report because the wrapper is given only their paths, so they must outlast
    // finalise. A list keeps references to earlier files valid as more are added.
    std::list<Kr::TemporaryFile> temporaryFiles;
};

ProblemReport::ProblemReport(const ProblemReportInfo& info)
    : m_state(new State{info, {}, {}, {}, {}, {}})
{
}

ProblemReport::~ProblemReport() = default;

void ProblemReport::addFile(const std::wstring& name, const std::wstring& path)
{
    m_state->filesOnDisk.try_emplace(path, name);
}

void ProblemReport::addFile(const std::vector<unsigned char>& contents, const std::wstring& name)
{
    m_state->memoryFiles.try_emplace(name, contents);
}

void ProblemReport::addStringFile(const std::wstring& text, const std::wstring& name)
{
    m_state->textFiles.try_emplace(name, text);
}

// The first value stands: setting Mode to A and then to B leaves A.
void ProblemReport::setCommentProperty(const std::wstring& name, const std::wstring& value)
{
    m_state->commentProperties.try_emplace(name, value);
}

void ProblemReport::setCommentProperties(const std::unordered_map<std::wstring, std::wstring>& properties)
{
    for (const auto& [name, value] : properties)
        setCommentProperty(name, value);
}

const std::unordered_map<std::wstring, std::wstring>& ProblemReport::commentProperties() const
{
    return m_state->commentProperties;
}

const ProblemReportInfo& ProblemReport::info() const
{
    return m_state->info;
}

// With the description Crash and one property Mode=A, the result is Crash, two empty lines, then
// Mode=A. Several properties come in no fixed order, since the map is unordered.
std::wstring ProblemReport::comment() const
{
    std::wstring text = description();
    if (m_state->commentProperties.empty())
        return text;
    text += L"\n\n";
    for (const auto& [name, value] : m_state->commentProperties)
        text += L"\n" + name + L"=" + value;
    return text;
}

void ProblemReport::finalise()
{
    // The folder must outlive the report: the sending routine reads the file after this returns.
    Kr::TemporaryFolder folder(L"", true, false);
    folder.deleteContents(false);
    folder.deleteSelf(false);
    const auto callStack = folder.path() / Kr::toPath(kCallStackFileName);
    // The whole info goes into this file as JSON, and its path becomes the report's dump file
    // path.
    Kr::FileUtil::writeTextFile(callStack, m_state->info.toJson());
    setDumpFilePath(Kr::toWidePath(callStack));

    auto& wrapper = Kr::FerlWrapper::get();
    for (const auto& [path, name] : m_state->filesOnDisk)
        wrapper.addFileToAppExtraDataZip(path, name);
    for (const auto& [name, contents] : m_state->memoryFiles) {
        const auto& file = m_state->temporaryFiles.emplace_back(L".tmp");
        // The explicit length keeps zero bytes within the contents from ending the view early.
        Kr::FileUtil::writeTextFile(file.path(),
                                    std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
        wrapper.addFileToAppExtraDataZip(file.toString(), name);
    }
    for (const auto& [name, text] : m_state->textFiles) {
        const auto& file = m_state->temporaryFiles.emplace_back(L".tmp");
        Kr::FileUtil::writeTextFile(file.path(), Kr::toUtf8(text));
        wrapper.addFileToAppExtraDataZip(file.toString(), name);
    }
}

// Takes no share in the report, so the caller must keep it alive as long as the event.
ProblemReportEvent::ProblemReportEvent(ProblemReport* report)
    : Kr::Event(Kr::Event::Default, false)
    , m_report(report)
{
}

// The raw pointer must be read before the shared one is moved from, so m_report has to be declared
// ahead of m_keepAlive.
ProblemReportEvent::ProblemReportEvent(std::shared_ptr<ProblemReport> report)
    : Kr::Event(Kr::Event::Default, false)
    , m_report(report.get())
    , m_keepAlive(std::move(report))
{
}

// The empty defaults let a listener override just the stages it needs.
ProblemReportEventSite::~ProblemReportEventSite() = default;
void ProblemReportEventSite::reportBeingCompiled(ProblemReportEvent*) {}
void ProblemReportEventSite::reportSubmitted(ProblemReportEvent*) {}
void ProblemReportEventSite::reportCleaningUp(ProblemReportEvent*) {}

ProblemReportEventSource::ProblemReportEventSource()
    : Kr::EventSource(std::string_view("ProblemReporter"), false)
{
}

ProblemReportEventSource& ProblemReportEventSource::get()
{
    static ProblemReportEventSource source;
    return source;
}

void ProblemReportEventSource::subscribe(ProblemReportEventSite* site)
{
    Kr::EventSource::subscribe(site, {}, true);
}

void ProblemReportEventSource::unsubscribe(ProblemReportEventSite* site)
{
    Kr::EventSource::unsubscribe(site, {});
}

void ProblemReportEventSource::fireReportBeingCompiled(ProblemReportEvent* event)
{
    Kr::deliver(*this, &ProblemReportEventSite::reportBeingCompiled, event);
}

void ProblemReportEventSource::fireReportSubmitted(ProblemReportEvent* event)
{
    Kr::deliver(*this, &ProblemReportEventSite::reportSubmitted, event);
}

void ProblemReportEventSource::fireReportCleaningUp(ProblemReportEvent* event)
{
    Kr::deliver(*this, &ProblemReportEventSite::reportCleaningUp, event);
}

struct ProblemReporter::State {
    ProblemReportInfo info;
    /// Shared only with the events still waiting to be delivered.
    std::shared_ptr<ProblemReport> report;
    /// While the report is sent and its listeners are told.
    bool submitting = false;
};

ProblemReporter::ProblemReporter(const std::string& exceptionType, const std::string& exceptionMessage)
    : ProblemReporter(generateInfo(exceptionType, exceptionMessage))
{
}

ProblemReporter::ProblemReporter(const ProblemReportInfo& info)
    : m_state(new State{info, nullptr, false})
{
}

ProblemReporter::~ProblemReporter() = default;

// Does nothing while a report exists, so a repeated call keeps the first one. After submit has
// finished, it can build a new one.
void ProblemReporter::compile()
{
    if (destroyed() || m_state->report)
        return;
    const Call call(*this);
    // Stored before the event is fired, so listeners find it through report() and a nested compile
    // returns at once.
    m_state->report = std::make_shared<ProblemReport>(m_state->info);
    ProblemReportEvent event(m_state->report);
    ProblemReportEventSource::get().fireReportBeingCompiled(&event);
}

void ProblemReporter::submit()
{
    if (destroyed() || !m_state->report || m_state->submitting)
        return;
    // A listener may delete the reporter, or submit again: the report is still sent once.
    const Call call(*this);
    m_state->submitting = true;
    // Precedes both events below, so anything meant to be sent has to be added during
    // reportBeingCompiled.
    Kr::OS::platformSendFerlReport(m_state->report.get());
    // The event shares the report, which therefore survives for the listeners even if one of them
    // deletes the reporter.
    ProblemReportEvent event(m_state->report);
    auto& source = ProblemReportEventSource::get();
    source.fireReportSubmitted(&event);
    // If a listener deleted the reporter, its members are gone: nothing below may touch them, and
    // the cleaning-up event is not fired.
    if (!call.lives())
        return;
    source.fireReportCleaningUp(&event);
    if (!call.lives())
        return;
    // Returns the reporter to its state before compile; until the next one, submit does nothing.
    m_state->report.reset();
    m_state->submitting = false;
}

// Null before compile and again after submit. The reporter keeps ownership, so the caller must not
// delete the result.
ProblemReport* ProblemReporter::report() const
{
    return m_state->report.get();
}

bool ProblemReporter::createAndSendReport(const std::string& exceptionType, const std::string& exceptionMessage)
{
    return createAndSendReport(generateInfo(exceptionType, exceptionMessage));
}

// The local reporter ends with this call. The result is true on every path and carries no word on
// the sending.
bool ProblemReporter::createAndSendReport(const ProblemReportInfo& info)
{
    ProblemReporter reporter(info);
    reporter.compile();
    reporter.submit();
    return true;
}

} // namespace Kv
