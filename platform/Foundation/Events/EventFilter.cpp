#include "Foundation/Events/EventFilter.h"

#include "Foundation/Object.h"

namespace Kr {

std::size_t EventFilter::hash() const
{
    // Addresses are aligned, so their low bits say little; the incarnation spreads them.
    std::size_t value = std::hash<std::uintptr_t>{}(m_key);
    value ^= std::hash<std::uint64_t>{}(m_incarnation) + 0x9e3779b97f4a7c15ull + (value << 6) + (value >> 2);
    return value ^ static_cast<std::size_t>(m_kind);
}

EventFilter ObjectEventFilter::make(const Object* object)
{
    if (!object)
        return {};
    return EventFilter(EventFilter::Kind::Object, reinterpret_cast<std::uintptr_t>(object), object->incarnation());
}

EventFilter WorkspaceIndexFilter::make(int workspaceIndex)
{
    return EventFilter(EventFilter::Kind::WorkspaceIndex, static_cast<std::uintptr_t>(workspaceIndex), 0);
}

} // namespace Kr
