#pragma once

#include "Foundation/Export.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Kr {

/// Which add-ins the host loads. An add-in is named by its application name (narrow UTF-8 text,
/// compared exactly). The command line enables and disables add-ins by name; an enabled add-in may
/// need others, which then count as needed. Names the manager has never heard of are kept as
/// given. Used on the thread that drives the host.
class KR_PLATFORM_API AddInMgr {
public:
    static AddInMgr& get();

    /// Marks the add-in as named by an enable request, and no longer disabled.
    void enableAddin(std::string_view name);
    /// Marks the add-in disabled, and no longer enabled.
    void disableAddin(std::string_view name);

    /// Whether an enable request named the add-in (and no later disable undid it).
    bool enabledAddin(std::string_view name) const;
    /// Whether an add-in that an enable request named needs this one.
    bool enabledAddinNeededAddin(std::string_view name) const;
    bool disabledAddin(std::string_view name) const;

    /// Records that the add-in cannot run without the other.
    void addDependency(std::string_view addin, std::string_view needed);

    /// In name order.
    std::vector<std::string> enabledAddins() const;
    /// Forgets every request and dependency.
    void clear();

    AddInMgr(const AddInMgr&) = delete;
    AddInMgr& operator=(const AddInMgr&) = delete;

private:
    AddInMgr() = default;

    std::set<std::string, std::less<>> m_enabled;
    std::set<std::string, std::less<>> m_disabled;
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> m_needs;
};

} // namespace Kr
