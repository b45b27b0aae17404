#include "Foundation/AddIns/AppMgr.h"

#include <atomic>

namespace Kr {

namespace {
std::atomic<bool> g_headless{false};
} // namespace

bool AppMgr::isRunningHeadlessApp()
{
    return g_headless.load(std::memory_order_relaxed);
}

void AppMgr::setRunningHeadlessApp(bool headless)
{
    g_headless.store(headless, std::memory_order_relaxed);
}

} // namespace Kr
