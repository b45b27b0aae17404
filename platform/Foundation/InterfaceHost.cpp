#include "Foundation/InterfaceHost.h"

#include <algorithm>
#include <utility>

namespace Kr {

IHostedInterface::~IHostedInterface() = default;

InterfaceHost::InterfaceHost(const InterfaceHost& other)
{
    copyFrom(other);
}

InterfaceHost& InterfaceHost::operator=(const InterfaceHost& other)
{
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

InterfaceHost& InterfaceHost::operator=(InterfaceHost&& other) noexcept
{
    if (this != &other) {
        clear();
        m_hosted = std::exchange(other.m_hosted, {});
    }
    return *this;
}

InterfaceHost::~InterfaceHost()
{
    clear();
}

void InterfaceHost::copyFrom(const InterfaceHost& other)
{
    for (const auto& hosted : other.m_hosted)
        if (hosted->canCopy(&other, this))
            add(hosted->makeCopy(&other, this));
}

bool InterfaceHost::add(IHostedInterface* hosted)
{
    if (!hosted)
        return false;
    if (std::any_of(m_hosted.begin(), m_hosted.end(), [hosted](const auto& own) { return own.get() == hosted; }))
        return false;
    m_hosted.emplace_back(hosted);
    return true;
}

void* InterfaceHost::queryInterface(const UniqueString* id) const
{
    if (!id)
        return nullptr;
    for (const auto& hosted : m_hosted)
        if (auto* found = hosted->queryInterface(id))
            return found;
    return nullptr;
}

void InterfaceHost::clear()
{
    // Most hosts, a status among them, never hold anything.
    if (m_hosted.empty())
        return;
    // Each leaves the host before its detach hook runs, so a hook that adds to the host or clears
    // it cannot disturb this walk.
    auto hosted = std::exchange(m_hosted, {});
    for (auto& one : hosted)
        one->onDetach(this);
}

} // namespace Kr
