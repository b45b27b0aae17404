#pragma once

#include "Analytics/SpinLock.h"
#include "Common/Export.h"

#include "Foundation/Files/SettingsFile.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kr::Analytics {
class AnalyticItemCounts;
}

namespace Kv {

/// Named usage counters of analytics items, kept across runs in "_analytic-counters.json" in the
/// cloud cache folder. Items can be increased, read and removed from any thread and in any state;
/// they reach the file only through a `terminate` that runs while the manager is initialised.
/// `initialize`, `terminate` and `reInitialize` run on one thread.
class KV_API AnalyticItemCountsMgr {
public:
    /// The one instance; never null.
    static AnalyticItemCountsMgr* get();

    /// Loads the file once; items present already keep their counters. A file that exists but
    /// cannot be read (a FIFO, a device, too large) loads nothing and leaves the manager
    /// uninitialised, so that nothing is written over it. A file that is no JSON object loads
    /// nothing, and is kept aside before `terminate` writes the new one.
    void initialize();
    /// Writes the items to the file (through a temporary file that replaces it only when complete)
    /// and forgets them. Nothing while not initialised.
    void terminate();
    void reInitialize();
    bool initialized() const { return m_initialized; }
    /// The file's path as computed by the last `initialize`; empty before.
    const std::wstring& path() const { return m_path; }

    /// Counts one occurrence of NAME in item KEY, making the item when it is absent.
    void increase(const std::wstring& key, const std::wstring& name);
    void remove(const std::wstring& key);
    /// Null when KEY is absent. The set stays valid after the item is removed.
    std::shared_ptr<Kr::Analytics::AnalyticItemCounts> getItem(const std::wstring& key) const;

    static const std::wstring m_localFileName;

protected:
    AnalyticItemCountsMgr();
    ~AnalyticItemCountsMgr();

private:
    using Item = std::shared_ptr<Kr::Analytics::AnalyticItemCounts>;

    /// The item dictionary; each operation holds the spin flag for its own duration only.
    class _TS_ItemDict {
    public:
        Item find(const std::wstring& key) const;
        /// The item stored for KEY afterwards: ITEM, or the one that was there.
        Item insertIfAbsent(const std::wstring& key, Item item);
        void erase(const std::wstring& key);
        void clear();
        std::size_t size() const;
        std::vector<std::pair<std::wstring, Item>> snapshot() const;

    private:
        mutable Analytics::SpinFlag m_flag{0};
        std::unordered_map<std::wstring, Item> m_items;
    };

    std::wstring m_path;
    Kr::SettingsFile m_file;
    bool m_initialized = false;
    std::shared_ptr<_TS_ItemDict> m_items;
};

} // namespace Kv
