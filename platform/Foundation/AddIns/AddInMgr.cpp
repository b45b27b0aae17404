/*
 * Keeps the enable and disable requests as two sets that never share a name, since entering one
 * leaves the other, and beside them a map from an add-in to what it needs. A dependency enables
 * nothing by itself.
 */
#include "Foundation/AddIns/AddInMgr.h"

namespace Kr {

AddInMgr& AddInMgr::get()
{
    static AddInMgr instance;
    return instance;
}

void AddInMgr::enableAddin(std::string_view name)
{
    // Found first and erased by iterator, since erasing by a string_view key needs C++23.
    if (auto it = m_disabled.find(name); it != m_disabled.end())
        m_disabled.erase(it);
    m_enabled.emplace(name);
}

void AddInMgr::disableAddin(std::string_view name)
{
    if (auto it = m_enabled.find(name); it != m_enabled.end())
        m_enabled.erase(it);
    m_disabled.emplace(name);
}

bool AddInMgr::enabledAddin(std::string_view name) const
{
    return m_enabled.find(name) != m_enabled.end();
}

// Looks one step deep: if only A is enabled, A needs B and B needs C, then B answers true and C
// false.
bool AddInMgr::enabledAddinNeededAddin(std::string_view name) const
{
    for (const auto& enabled : m_enabled) {
        const auto needs = m_needs.find(enabled);
        if (needs != m_needs.end() && needs->second.find(name) != needs->second.end())
            return true;
    }
    return false;
}

bool AddInMgr::disabledAddin(std::string_view name) const
{
    return m_disabled.find(name) != m_disabled.end();
}

void AddInMgr::addDependency(std::string_view addin, std::string_view needed)
{
    auto it = m_needs.find(addin);
    if (it == m_needs.end())
        it = m_needs.emplace(std::string(addin), std::set<std::string, std::less<>>{}).first;
    it->second.emplace(needed);
}

std::vector<std::string> AddInMgr::enabledAddins() const
{
    return {m_enabled.begin(), m_enabled.end()};
}

void AddInMgr::clear()
{
    m_enabled.clear();
    m_disabled.clear();
    m_needs.clear();
}

} // namespace Kr
