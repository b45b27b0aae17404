#pragma once

#include "Foundation/Export.h"
#include "Foundation/Status.h"

#include <cstdint>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace Kr {

class OptionGroup;

/// The registry of live option groups, which saves them together. Groups register themselves
/// for their lifetime. Lives for the whole process. Registration is safe from any thread;
/// saving runs on the user-interface thread.
class KR_PLATFORM_API OptionMgr {
public:
    static OptionMgr* get();

    /// Saves the groups: every one when `all`, else only the dirty ones; machine-specific groups
    /// when `machineSpecific`, the others when `shared`. Never throws: a group whose save throws
    /// is reported in `lastSaveStatus` and the others are still saved. A call made while a save
    /// runs (from a group's hook) is carried out by that save once its pass ends. Answers
    /// whether every group saved.
    bool save(bool all, bool machineSpecific, bool shared);
    /// What the last save reported.
    const Status& lastSaveStatus() const { return m_lastStatus; }

    /// Reloads every group registered as it begins from its file, but for those destroyed on the
    /// way; a group made meanwhile, also in the place of one destroyed, is not reloaded.
    void reload(Status& status);

    OptionGroup* group(std::string_view id) const;
    std::vector<OptionGroup*> groups() const;

private:
    friend class OptionGroup;
    OptionMgr() = default;
    void add(OptionGroup* group);
    void remove(OptionGroup* group);
    bool isLive(const OptionGroup* group, uint64_t serial) const;
    /// The groups registered now, each with its serial, which tells it from a group registered
    /// later at its address.
    std::vector<std::pair<OptionGroup*, uint64_t>> registered() const;

    struct Request {
        bool all = false;
        bool machineSpecific = false;
        bool shared = false;
    };

    mutable std::mutex m_mutex;
    std::vector<OptionGroup*> m_groups;
    uint64_t m_nextSerial = 1;
    bool m_saving = false;
    bool m_pending = false;
    Request m_request;
    Status m_lastStatus;
};

} // namespace Kr
