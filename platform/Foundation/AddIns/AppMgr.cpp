/*
 * Owns the list of applications, and beside it a process-wide flag for running headless. The list
 * holds its applications by pointer, so an address handed out stays good while the list grows.
 */
#include "Foundation/AddIns/AppMgr.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace Kr {

namespace {
std::atomic<bool> g_headless{false};
} // namespace

struct AppMgr::Apps {
    std::vector<std::unique_ptr<App>> list;

    auto find(std::string_view name)
    {
        return std::find_if(list.begin(), list.end(), [name](const auto& app) { return app->name() == name; });
    }
};

AppMgr::AppMgr()
    : m_apps(std::make_unique<Apps>())
{
}

AppMgr::~AppMgr() = default;

AppMgr& AppMgr::get()
{
    static AppMgr instance;
    return instance;
}

bool AppMgr::isRunningHeadlessApp()
{
    // Relaxed order is enough, as the flag stands alone and publishes no other data.
    return g_headless.load(std::memory_order_relaxed);
}

void AppMgr::setRunningHeadlessApp(bool headless)
{
    g_headless.store(headless, std::memory_order_relaxed);
}

std::size_t AppMgr::apps() const
{
    return m_apps->list.size();
}

App* AppMgr::app(std::size_t index) const
{
    return index < m_apps->list.size() ? m_apps->list[index].get() : nullptr;
}

App* AppMgr::addApp(std::string_view name)
{
    // Adding a name twice answers the same object and leaves the count and the order as they were.
    if (auto it = m_apps->find(name); it != m_apps->list.end())
        return it->get();
    return m_apps->list.emplace_back(std::make_unique<App>(std::string(name))).get();
}

} // namespace Kr
