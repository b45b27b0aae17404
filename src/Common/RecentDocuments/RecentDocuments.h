#pragma once

#include "Common/Export.h"

#include "Foundation/Files/SettingsFile.h"
#include "Services/CloudFileStore.h"

#include <string>
#include <vector>

namespace Kr {
class Document;
}

namespace Kv {

class RecentDocumentMgr;

/// One entry of the recent-documents list. Paths are kept with backslashes as separators, as
/// "MRU.xml" stores them; they are turned into native paths only to reach the file system and the
/// open documents. Made and owned by the manager; valid until `clearRecent`, `destroy` or the
/// manager's end.
class KV_API RecentDocument {
public:
    const std::wstring& guidString() const { return m_guid; }
    const std::wstring& path() const { return m_path; }
    const std::wstring& displayName() const { return m_displayName; }

    bool pinned() const { return m_pinned; }
    /// Neither saves.
    void pin() { m_pinned = true; }
    void unpin() { m_pinned = false; }

    /// The open document with this entry's path, or null.
    Kr::Document* document() const;
    /// Takes the entry out of its manager's list; the caller owns it from then on.
    void detach();
    /// Deletes the entry, first taking it out of the list when `detachFirst`.
    void destroy(bool detachFirst);

private:
    friend class RecentDocumentMgr;
    RecentDocument(std::wstring guid, std::wstring path, std::wstring displayName, RecentDocumentMgr* manager);
    ~RecentDocument() = default;
    RecentDocument(const RecentDocument&) = delete;
    RecentDocument& operator=(const RecentDocument&) = delete;

    std::wstring m_guid;
    std::wstring m_path;
    std::wstring m_displayName;
    bool m_pinned = false;
    RecentDocumentMgr* m_manager;
};

/// The documents the user opened or uploaded lately, oldest first, kept in memory and in the file
/// "MRU.xml" of the local user data folder. Entries whose file has gone are dropped when the list
/// is read out. The file is written only by `saveOnCLose` and by a switch of the user data folder;
/// a missing or damaged file gives an empty list. A damaged file is kept aside before the list
/// replaces it, and one that cannot be read at all (a FIFO, a device, too large) is never
/// replaced. User-interface thread only.
class KV_API RecentDocumentMgr {
public:
    static constexpr const wchar_t* kFileName = L"MRU.xml";

    /// Built on first use: the file is read and the list purged.
    static RecentDocumentMgr& get();

    /// Moves a known id to the most recent place, keeping its path, name and pin, or appends a new
    /// entry. A cloud document's name loses a final version suffix (" v2"). Ignored for an empty
    /// id and while the host's tests run. Nothing is saved.
    void add(const std::wstring& guid, const std::wstring& path, const std::wstring& displayName, bool cloud);

    /// The whole list, oldest first, without purge.
    const std::vector<RecentDocument*>& recentDocuments() const { return m_entries; }
    /// After a purge: the whole list for a count of 0 or one not below the size (replacing what
    /// `out` held); otherwise, appended to `out`, the pinned entries among the older ones followed
    /// by the most recent ones, oldest first, `count` in all unless more are pinned.
    void recentDocuments(std::vector<RecentDocument*>& out, int count);
    /// The most recent entry after a purge, or null.
    RecentDocument* recentDocument();
    /// The entry with that path (any separators), or null when none or the file is missing.
    RecentDocument* recentDocument(const std::wstring& path) const;

    /// Takes every occurrence out of the list; the entry is not deleted.
    void remove(RecentDocument* entry);
    /// Deletes every entry.
    void clearRecent();
    void saveOnCLose();
    /// Follows a change of the user data folder: saves the list where it was kept, then reads the
    /// list kept in the new folder.
    void switchRecentDocuments();

    /// Backslashes for every separator.
    static std::wstring normalisedPath(std::wstring path);
    /// The native path of a stored path.
    static std::wstring nativePath(const std::wstring& storedPath);
    /// A cloud document's name without a final " v" and digits.
    static std::wstring withoutVersionSuffix(const std::wstring& name);

private:
    RecentDocumentMgr();
    ~RecentDocumentMgr();
    RecentDocumentMgr(const RecentDocumentMgr&) = delete;
    RecentDocumentMgr& operator=(const RecentDocumentMgr&) = delete;

    friend class RecentDocument;
    /// An entry deleted by its holder after the purge dropped it.
    void forgetPurged(RecentDocument* entry);
    void load();
    void save();
    void purge();
    const std::wstring& xmlPath();
    static std::wstring currentXmlPath();
    void deleteAll();

    std::vector<RecentDocument*> m_entries;
    /// Entries the purge dropped: callers may still hold them, so they live until `clearRecent`.
    std::vector<RecentDocument*> m_purged;
    std::wstring m_filePath;
    /// The file as the last load found it.
    Kr::SettingsFile m_file;
};

/// Adds each document that the cloud file store reports uploaded to the recent documents.
/// Subscribed from its first `get` (at load) to unload.
class KV_API RecentDocsCloudFSEventSite : public Kr::CloudFileStoreEventSite {
public:
    static RecentDocsCloudFSEventSite& get();

    void fileUploaded(Kr::CloudFileStoreEvent* event) override;

private:
    RecentDocsCloudFSEventSite();
    ~RecentDocsCloudFSEventSite() override;
    RecentDocsCloudFSEventSite(const RecentDocsCloudFSEventSite& other) = default;
    RecentDocsCloudFSEventSite& operator=(const RecentDocsCloudFSEventSite& other) = default;
};

} // namespace Kv
