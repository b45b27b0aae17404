#include "Foundation/InterfaceHost.h"

#include <algorithm>

namespace Kr {

IHostedInterface::~IHostedInterface() = default;

void IHostedInterface::onDetach(InterfaceHost*) {}

bool IHostedInterface::onCanCopy(const InterfaceHost*, const InterfaceHost*) const
{
    return false;
}

IHostedInterface* IHostedInterface::onMakeCopy(const InterfaceHost*, const InterfaceHost*) const
{
    return nullptr;
}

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
        m_hosted = std::move(other.m_hosted);
        other.m_hosted.clear();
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

void InterfaceHost::add(IHostedInterface* hosted)
{
    if (!hosted)
        return;
    if (std::any_of(m_hosted.begin(), m_hosted.end(), [hosted](const auto& h) { return h.get() == hosted; }))
        return;
    m_hosted.emplace_back(hosted);
}

bool InterfaceHost::remove(IHostedInterface* hosted)
{
    const auto it =
        std::find_if(m_hosted.begin(), m_hosted.end(), [hosted](const auto& h) { return h.get() == hosted; });
    if (!hosted || it == m_hosted.end())
        return false;
    auto owned = std::move(*it);
    m_hosted.erase(it);
    owned->detach(this);
    return true;
}

void InterfaceHost::clear()
{
    // Detaching may reach back into the host; the list is already empty by then.
    auto hosted = std::move(m_hosted);
    m_hosted.clear();
    for (auto& h : hosted)
        h->detach(this);
}

void* InterfaceHost::queryInterface(const UniqueString* id) const
{
    if (!id)
        return nullptr;
    for (const auto& hosted : m_hosted)
        if (void* found = hosted->queryInterface(id))
            return found;
    return nullptr;
}

std::vector<IHostedInterface*> InterfaceHost::interfaces() const
{
    std::vector<IHostedInterface*> list;
    for (const auto& hosted : m_hosted)
        list.push_back(hosted.get());
    return list;
}

} // namespace Kr
