#pragma once

#include "Foundation/Export.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Kr {

/// An error report on its way to the maker. A library derives its own report and overrides the
/// hooks that the sending routine (`OS::platformSendFerlReport`) calls: `initialise` first, then
/// `finalise`, which hands the attachments over, then `comment` for the report's text.
class KR_PLATFORM_API FerlReport {
public:
    FerlReport();
    virtual ~FerlReport();
    FerlReport(const FerlReport&) = delete;
    FerlReport& operator=(const FerlReport&) = delete;

    /// Gives the report its description when it has none.
    virtual void initialise();
    /// The report's text: the description.
    virtual std::wstring comment() const;
    /// Hands the attachments over; nothing by default.
    virtual void finalise();

    const std::wstring& description() const { return m_description; }
    void setDescription(std::wstring description) { m_description = std::move(description); }
    /// The native path of the file that stands for the report itself; empty when there is none.
    const std::wstring& dumpFilePath() const { return m_dumpFilePath; }
    void setDumpFilePath(std::wstring path) { m_dumpFilePath = std::move(path); }

private:
    std::wstring m_description;
    std::wstring m_dumpFilePath;
};

/// The error-report service: the attachments of the report being sent, and the folder the reports
/// are kept in on this machine.
class KR_PLATFORM_API FerlWrapper {
public:
    struct Attachment {
        std::wstring path;
        std::wstring name;
    };

    static FerlWrapper& get();

    /// How many of the latest commands are kept.
    static constexpr std::size_t recordedCommandLimit = 100;

    /// Notes a command the user began, so that a report names the last commands before it; the
    /// oldest is forgotten once `recordedCommandLimit` are kept.
    void recordCommand(const std::wstring& command);
    /// Oldest first.
    std::vector<std::wstring> recordedCommands() const;

    /// Adds the file at `path` to the next report under `name`. False for an empty path or name.
    bool addFileToAppExtraDataZip(const std::wstring& path, const std::wstring& name);
    std::vector<Attachment> attachments() const;
    /// Hands the attachments over and forgets them.
    std::vector<Attachment> takeAttachments();

    /// The folder under which each sent report gets a folder of its own: "ProblemReports" in the
    /// local user data folder.
    std::wstring reportsFolder() const;
    /// The folder of the report sent last; empty before the first.
    std::wstring lastReportFolder() const;

    // Facts about the active document and the machine, kept for the host to read; a report's
    // folder holds only its comment, its dump and its attachments.
    void setActiveFileSize(const std::wstring& size);
    std::wstring activeFileSize() const;
    void setTotalComponentCount(std::size_t count);
    /// -1 until a count was recorded.
    long long totalComponentCount() const;
    /// Records the machine's processor count and the time of the update.
    void updateSystemResourceInfo();
    std::wstring systemResourceInfo() const;

private:
    friend bool sendReport(FerlReport&);
    FerlWrapper() = default;

    mutable std::mutex m_mutex;
    std::vector<Attachment> m_attachments;
    std::deque<std::wstring> m_commands;
    std::wstring m_lastReportFolder;
    std::wstring m_activeFileSize;
    long long m_totalComponentCount = -1;
    std::wstring m_systemResourceInfo;
};

namespace OS {

/// Sends the report: runs its hooks, then copies its dump file, its text (as "comment.txt") and
/// every attachment into a new folder of its own under `FerlWrapper::reportsFolder`. An attachment
/// keeps only the last part of its name, so no name can place a file outside that folder; names
/// that clash get a number in front. False when the folder or any copy could not be made; what
/// could be copied is kept.
KR_PLATFORM_API bool platformSendFerlReport(FerlReport* report);

} // namespace OS

} // namespace Kr
