/*
 * Gathers what a problem report needs while the application runs, and writes each report to a
 * folder of its own. The wrapper queues attachments, recent commands and facts about the session
 * behind one mutex. `sendReport` runs the report's hooks, empties the attachment queue and copies
 * the files through a `ReportFolder`, which keeps their names apart. The mutex is not recursive,
 * so no wrapper method may be called while it is held.
 */
#include "Services/ProblemReporting.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Files/TemporaryFile.h"
#include "Foundation/TextConversion.h"

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <set>
#include <thread>

namespace Kr {

FerlReport::FerlReport() = default;
FerlReport::~FerlReport() = default;

void FerlReport::initialise()
{
    if (m_description.empty())
        m_description = L"Problem report";
}

std::wstring FerlReport::comment() const
{
    return m_description;
}

void FerlReport::finalise() {}

FerlWrapper& FerlWrapper::get()
{
    static FerlWrapper wrapper;
    return wrapper;
}

bool FerlWrapper::addFileToAppExtraDataZip(const std::wstring& path, const std::wstring& name)
{
    if (path.empty() || name.empty())
        return false;
    std::lock_guard lock(m_mutex);
    m_attachments.push_back({path, name});
    return true;
}

// With 100 commands kept, the next one drops the oldest before it is added, so the queue never
// exceeds the limit.
void FerlWrapper::recordCommand(const std::wstring& command)
{
    std::lock_guard lock(m_mutex);
    // A long session begins commands without end; a report needs only the latest.
    if (m_commands.size() == recordedCommandLimit)
        m_commands.pop_front();
    m_commands.push_back(command);
}

std::vector<std::wstring> FerlWrapper::recordedCommands() const
{
    std::lock_guard lock(m_mutex);
    return {m_commands.begin(), m_commands.end()};
}

std::vector<FerlWrapper::Attachment> FerlWrapper::attachments() const
{
    std::lock_guard lock(m_mutex);
    return m_attachments;
}

// Copying and emptying happen under one lock, so an attachment added by another thread meanwhile
// lands either in this report or in the next, never in both.
std::vector<FerlWrapper::Attachment> FerlWrapper::takeAttachments()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_attachments, {});
}

std::wstring FerlWrapper::reportsFolder() const
{
    return toWidePath(PathInfo::userDataDirectoryLocal(false, true) / "ProblemReports");
}

std::wstring FerlWrapper::lastReportFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_lastReportFolder;
}

namespace {

/// The last part of an attachment's name, with every separator and drive mark made harmless, so
/// that it names a file directly inside the report's folder.
std::wstring safeFileName(std::wstring_view name)
{
    // Separators are replaced, not cut at: `C:\a\b.txt` becomes `C__a_b.txt`. An empty name, `.`
    // and `..` would name a folder instead of a file, so they get a fixed name.
    std::wstring safe(name);
    for (auto& c : safe)
        if (c == L'/' || c == L'\\' || c == L':' || c == L'\0')
            c = L'_';
    if (safe.empty() || safe == L"." || safe == L"..")
        safe = L"attachment";
    return safe;
}

class ReportFolder {
public:
    explicit ReportFolder(boost::filesystem::path folder)
        : m_folder(std::move(folder))
    {
    }

    /// The path of a new file in the folder under `name`, or under a numbered name when taken.
    boost::filesystem::path place(std::wstring_view name)
    {
        // The number goes in front and leaves the extension alone: a second `a.txt` becomes
        // `1-a.txt`, a third `2-a.txt`. Only names handed out by this object count as taken; the
        // disk is not asked.
        const std::wstring base = safeFileName(name);
        std::wstring chosen = base;
        for (int n = 1; m_used.count(chosen); ++n)
            chosen = std::to_wstring(n) + L"-" + base;
        m_used.insert(chosen);
        return m_folder / toPath(chosen);
    }

    // The error code overload reports a failed copy as false instead of throwing, so the caller
    // can go on with the next file. The name stays used even then.
    bool copy(const std::wstring& source, std::wstring_view name)
    {
        boost::system::error_code error;
        boost::filesystem::copy_file(toPath(source), place(name), boost::filesystem::copy_options::overwrite_existing,
                                     error);
        return !error;
    }

private:
    boost::filesystem::path m_folder;
    std::set<std::wstring> m_used;
};

} // namespace

// The order matters: `finalise` may still add attachments or change the description, so the text
// is read and the queue emptied after it. The queue is emptied before the folder is made, so a
// report that fails there does not pass its attachments to the next one.
bool sendReport(FerlReport& report)
{
    auto& wrapper = FerlWrapper::get();
    report.initialise();
    report.finalise();
    const std::wstring comment = report.comment();
    const auto attachments = wrapper.takeAttachments();

    const auto root = wrapper.reportsFolder();
    if (!FileUtil::createFolders(toPath(root)))
        return false;
    TemporaryFolder made(root, true, false);
    made.deleteContents(false);
    if (!FileUtil::exists(made.path()))
        return false;
    {
        // Recorded before any file is written, so an incomplete report can be found too. The lock
        // covers just this assignment, since the calls above take the same mutex themselves.
        std::lock_guard lock(wrapper.m_mutex);
        wrapper.m_lastReportFolder = made.toString();
    }

    ReportFolder folder(made.path());
    // The text is placed first and so keeps its plain name; an attachment called `comment.txt`
    // becomes `1-comment.txt`.
    bool complete = FileUtil::writeTextFile(folder.place(L"comment.txt"), toUtf8(comment));
    if (!report.dumpFilePath().empty())
        complete = folder.copy(report.dumpFilePath(), toWidePath(toPath(report.dumpFilePath()).filename())) && complete;
    // The copy stands left of `&&`, so it runs even after an earlier failure, and one failure
    // still makes the result false.
    for (const auto& attachment : attachments)
        complete = folder.copy(attachment.path, attachment.name) && complete;
    return complete;
}

namespace OS {

bool platformSendFerlReport(FerlReport* report)
{
    return report && sendReport(*report);
}

} // namespace OS

void FerlWrapper::setActiveFileSize(const std::wstring& size)
{
    std::lock_guard lock(m_mutex);
    m_activeFileSize = size;
}

std::wstring FerlWrapper::activeFileSize() const
{
    std::lock_guard lock(m_mutex);
    return m_activeFileSize;
}

void FerlWrapper::setTotalComponentCount(std::size_t count)
{
    std::lock_guard lock(m_mutex);
    // Stored signed, which leaves -1 free to mean that no count was recorded; a recorded 0 stays
    // distinct from it.
    m_totalComponentCount = static_cast<long long>(count);
}

long long FerlWrapper::totalComponentCount() const
{
    std::lock_guard lock(m_mutex);
    return m_totalComponentCount;
}

void FerlWrapper::updateSystemResourceInfo()
{
    // The standard lets this be 0 when the count is unknown. Both values are read before locking;
    // the text looks like `processors=8 updated=` followed by seconds since the clock's epoch.
    const auto processors = std::thread::hardware_concurrency();
    const auto since =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::lock_guard lock(m_mutex);
    m_systemResourceInfo = L"processors=" + std::to_wstring(processors) + L" updated=" + std::to_wstring(since);
}

std::wstring FerlWrapper::systemResourceInfo() const
{
    std::lock_guard lock(m_mutex);
    return m_systemResourceInfo;
}

} // namespace Kr
