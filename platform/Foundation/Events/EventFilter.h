#pragma once

#include "Foundation/Export.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Kr {

class Object;

/// What a filtered subscription listens to, and what an event is about: one object or one
/// workspace window, or nothing. A small value, compared and hashed by what it names, so that a
/// source finds the subscriptions of an event's filter without looking at any other. A filter on an
/// object names that object's incarnation too: it never matches an object born later at the same
/// address.
class KR_PLATFORM_API EventFilter {
public:
    enum class Kind : std::uint8_t { None, Object, WorkspaceIndex };

    /// The null filter: a subscription without one receives every event.
    EventFilter() = default;

    Kind kind() const { return m_kind; }
    explicit operator bool() const { return m_kind != Kind::None; }
    /// The object named, for identity only: it may have died since.
    const Kr::Object* object() const
    {
        return m_kind == Kind::Object ? reinterpret_cast<const Kr::Object*>(m_key) : nullptr;
    }
    int workspaceIndex() const { return m_kind == Kind::WorkspaceIndex ? static_cast<int>(m_key) : 0; }

    friend bool operator==(const EventFilter&, const EventFilter&) = default;
    std::size_t hash() const;

private:
    friend class ObjectEventFilter;
    friend class WorkspaceIndexFilter;
    EventFilter(Kind kind, std::uintptr_t key, std::uint64_t incarnation)
        : m_kind(kind)
        , m_key(key)
        , m_incarnation(incarnation)
    {
    }

    Kind m_kind = Kind::None;
    std::uintptr_t m_key = 0;
    std::uint64_t m_incarnation = 0;
};

/// Filters for one object: the events about it, and the subscriptions for it.
class KR_PLATFORM_API ObjectEventFilter {
public:
    /// The null filter when the object is null.
    static EventFilter make(const Object* object);
};

/// Filters for one workspace window, by its index.
class KR_PLATFORM_API WorkspaceIndexFilter {
public:
    static EventFilter make(int workspaceIndex);
};

} // namespace Kr

template <>
struct std::hash<Kr::EventFilter> {
    std::size_t operator()(const Kr::EventFilter& filter) const noexcept { return filter.hash(); }
};
