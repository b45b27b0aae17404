#pragma once

#include "Foundation/Export.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace Kr {

/// One application that the host knows of: an add-in library with its application name, the name
/// under which the add-in manager enables or disables it.
class KR_PLATFORM_API App {
public:
    explicit App(std::string name)
        : m_name(std::move(name))
    {
    }

    /// Narrow (UTF-8) text.
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

/// The host's applications and how the host runs: whether it runs without a user interface (the
/// console edition, in which no companion library loads) and which applications it knows.
/// Applications are listed in the order they were added. Used on the thread that drives the host.
class KR_PLATFORM_API AppMgr {
public:
    static AppMgr& get();

    /// False until the host says otherwise: an application with a user interface.
    static bool isRunningHeadlessApp();
    static void setRunningHeadlessApp(bool headless);

    std::size_t apps() const;
    /// The application at the index, or null past the end. Valid until it is removed.
    App* app(std::size_t index) const;
    /// Adds an application of that name, or answers the one already listed under it.
    App* addApp(std::string_view name);

    AppMgr(const AppMgr&) = delete;
    AppMgr& operator=(const AppMgr&) = delete;

private:
    AppMgr();
    ~AppMgr();

    struct Apps;
    std::unique_ptr<Apps> m_apps;
};

} // namespace Kr
