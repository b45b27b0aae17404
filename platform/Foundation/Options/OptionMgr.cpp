/*
 * Keeps a list of registered option groups and walks it to save or reload them. Each group gets a
 * serial as it is added, and a walk works on a copied list of group and serial pairs, asking
 * before each group whether that pair is still registered. The mutex guards the list only and is
 * not held while a group's hooks run, so hooks may add or remove groups.
 */
#include "Foundation/Options/OptionMgr.h"

#include "Foundation/Options/OptionGroup.h"
#include "Foundation/RaisedFlag.h"

#include <algorithm>

namespace Kr {

OptionMgr* OptionMgr::get()
{
    // Never destroyed: groups that are function-local statics leave it during exit.
    static auto* manager = new OptionMgr;
    return manager;
}

void OptionMgr::add(OptionGroup* group)
{
    std::lock_guard guard(m_mutex);
    // Serials start at 1 and only grow, so a group made at a freed address never matches a pair
    // copied earlier.
    group->m_serial = m_nextSerial++;
    m_groups.push_back(group);
}

void OptionMgr::remove(OptionGroup* group)
{
    std::lock_guard guard(m_mutex);
    std::erase(m_groups, group);
}

bool OptionMgr::isLive(const OptionGroup* group, uint64_t serial) const
{
    std::lock_guard guard(m_mutex);
    // The address is looked up first; the serial is read only from a group found in the list,
    // never through a dangling pointer.
    return std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end() && group->m_serial == serial;
}

std::vector<std::pair<OptionGroup*, uint64_t>> OptionMgr::registered() const
{
    std::lock_guard guard(m_mutex);
    std::vector<std::pair<OptionGroup*, uint64_t>> groups;
    groups.reserve(m_groups.size());
    for (auto* group : m_groups)
        groups.emplace_back(group, group->m_serial);
    return groups;
}

OptionGroup* OptionMgr::group(std::string_view id) const
{
    std::lock_guard guard(m_mutex);
    auto it = std::find_if(m_groups.begin(), m_groups.end(), [&](OptionGroup* g) { return g->id() == id; });
    return it == m_groups.end() ? nullptr : *it;
}

std::vector<OptionGroup*> OptionMgr::groups() const
{
    std::lock_guard guard(m_mutex);
    return m_groups;
}

bool OptionMgr::save(bool all, bool machineSpecific, bool shared)
{
    // Requests merge by flag. If a hook calls save(false, true, false) and then save(true, false,
    // true), the next pass has all three flags set and writes clean machine-specific groups too. A
    // nested call's true means queued, not saved.
    m_request.all |= all;
    m_request.machineSpecific |= machineSpecific;
    m_request.shared |= shared;
    m_pending = true;
    // A group's hook may ask for another save; the running loop picks it up.
    if (m_saving)
        return true;
    const RaisedFlag saving(m_saving);
    m_lastStatus.clear();
    bool allSaved = true;
    while (m_pending) {
        // Lowered before the pass, so that a request made during it raises the mark again and
        // causes another pass.
        m_pending = false;
        const auto request = std::exchange(m_request, {});
        for (auto [group, serial] : registered()) {
            // An earlier group's hook may have destroyed this one.
            if (!isLive(group, serial))
                continue;
            try {
                const bool wanted = group->machineSpecific() ? request.machineSpecific : request.shared;
                if (!wanted || (!request.all && !group->dirty()))
                    continue;
                Status status;
                if (!group->save(status))
                    allSaved = false;
                m_lastStatus += status;
            } catch (...) {
                allSaved = false;
                m_lastStatus.addError(L"Saving the options failed unexpectedly.", "OptionSaveFailed");
            }
        }
    }
    return allSaved;
}

void OptionMgr::reload(Status& status)
{
    for (auto [group, serial] : registered()) {
        // An earlier group's hook may have destroyed this one, and made another in its place.
        if (!isLive(group, serial))
            continue;
        try {
            group->reload(status);
        } catch (...) {
            status.addError(L"Reloading the options failed unexpectedly.", "OptionReloadFailed");
        }
    }
}

} // namespace Kr
