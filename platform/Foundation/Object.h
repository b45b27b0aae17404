#pragma once

#include "Foundation/Export.h"
#include "Foundation/UniqueString.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Kr {

using InterfaceList = std::vector<UniqueString*>;

/// The static query that the interface register keeps for a class. With a list it appends the
/// class's interface ids (its own first, then its bases nearest first) and answers true; without
/// one it answers whether `id` is among them.
using InterfaceQuery = bool (*)(const UniqueString* id, InterfaceList* interfaces);

namespace detail {
KR_PLATFORM_API InterfaceList prependInterface(UniqueString* own, const InterfaceList& bases);
KR_PLATFORM_API bool answerInterfaceQuery(const InterfaceList& ids, const UniqueString* id, InterfaceList* interfaces);
inline bool containsInterface(const InterfaceList& ids, const UniqueString* id)
{
    return id && std::find(ids.begin(), ids.end(), id) != ids.end();
}
} // namespace detail

/// Base of the registered classes. Interface identity stands in for the language's type
/// information: ids are unique strings named after the qualified class, so they agree across
/// libraries. Derived classes state theirs with `KR_INTERFACE`.
class KR_PLATFORM_API Object {
public:
    virtual UniqueString* getInterfaceId() const;
    /// Null for a null or foreign id; otherwise the object, seen as the class of that id.
    virtual void* queryInterface(const UniqueString* id) const;
    virtual bool isSameOrDerivedFrom(const UniqueString* id) const;
    /// Appends the object's interface ids: its own class first, then its bases nearest first.
    virtual void getInterfaces(InterfaceList& out) const;
    virtual ~Object();

    static UniqueString* classType();
    static UniqueString* interfaceId() { return classType(); }
    static const InterfaceList& staticInterfaceIds();
    static bool queryInterfaceOrGetInterfaces(const UniqueString* id, InterfaceList* interfaces);

    template <class T>
    T* query() const
    {
        return static_cast<T*>(queryInterface(T::interfaceId()));
    }

    /// Tells this object apart from every other that has lived or will live at its address: a
    /// process-wide number, given on first request. Objects that were asked for it are reported to
    /// the end listener when they die.
    std::uint64_t incarnation() const;

    /// Called from the destructor of every object whose incarnation was asked for. One listener per
    /// process; the event services install theirs to drop subscriptions on the dying object.
    using EndListener = void (*)(const Object* object, std::uint64_t incarnation);
    static void setEndListener(EndListener listener);

private:
    /// A copy is another object: it starts without an incarnation, and assignment keeps its own.
    struct Incarnation {
        mutable std::atomic<std::uint64_t> value{0};
        Incarnation() = default;
        Incarnation(const Incarnation&) noexcept {}
        Incarnation& operator=(const Incarnation&) noexcept { return *this; }
    };
    Incarnation m_incarnation;
};

/// The object as a `T`, or null when it is null or not a `T`.
template <class T>
T* queryInterface(const Object* object)
{
    return object ? object->template query<T>() : nullptr;
}

/// The load-time registry entry of a class: its qualified name and its static query. Registers in
/// its constructor and leaves in its destructor, by identity.
class KR_PLATFORM_API InterfaceRegister {
public:
    InterfaceRegister(const char* name, InterfaceQuery query);
    ~InterfaceRegister();
    InterfaceRegister(const InterfaceRegister&) = delete;
    InterfaceRegister& operator=(const InterfaceRegister&) = delete;

    const char* name() const { return m_name; }
    InterfaceQuery query() const { return m_query; }

    /// The query registered under the name, or null.
    static InterfaceQuery find(std::string_view name);
    /// The names of every live registration, in registration order.
    static std::vector<std::string> registeredNames();

private:
    const char* m_name;
    InterfaceQuery m_query;
};

} // namespace Kr

/// The statics that every interface identity has: the id found under NAME, the list of ids the
/// class answers for (initialised from the remaining arguments) and the register's query function.
#define KR_DETAIL_INTERFACE_STATICS(NAME, ...)                                                                         \
public:                                                                                                                \
    static ::Kr::UniqueString* classType()                                                                             \
    {                                                                                                                  \
        static ::Kr::UniqueString* const id = ::Kr::UniqueString::find(NAME);                                          \
        return id;                                                                                                     \
    }                                                                                                                  \
    static ::Kr::UniqueString* interfaceId()                                                                           \
    {                                                                                                                  \
        return classType();                                                                                            \
    }                                                                                                                  \
    static const ::Kr::InterfaceList& staticInterfaceIds()                                                             \
    {                                                                                                                  \
        static const ::Kr::InterfaceList ids = __VA_ARGS__;                                                            \
        return ids;                                                                                                    \
    }                                                                                                                  \
    static bool queryInterfaceOrGetInterfaces(const ::Kr::UniqueString* id, ::Kr::InterfaceList* interfaces)           \
    {                                                                                                                  \
        return ::Kr::detail::answerInterfaceQuery(staticInterfaceIds(), id, interfaces);                               \
    }

/// Interface identity of a class with id NAME, derived from BASE: the statics, the four virtual
/// queries and the register's query function. Place it first in the class body.
#define KR_INTERFACE_AS(CLASS, BASE, NAME)                                                                             \
    KR_DETAIL_INTERFACE_STATICS(NAME, ::Kr::detail::prependInterface(classType(), BASE::staticInterfaceIds()))         \
    ::Kr::UniqueString* getInterfaceId() const override                                                                \
    {                                                                                                                  \
        return interfaceId();                                                                                          \
    }                                                                                                                  \
    void* queryInterface(const ::Kr::UniqueString* id) const override                                                  \
    {                                                                                                                  \
        if (id && id == interfaceId())                                                                                 \
            return const_cast<CLASS*>(this);                                                                           \
        return BASE::queryInterface(id);                                                                               \
    }                                                                                                                  \
    bool isSameOrDerivedFrom(const ::Kr::UniqueString* id) const override                                              \
    {                                                                                                                  \
        return ::Kr::detail::containsInterface(staticInterfaceIds(), id);                                              \
    }                                                                                                                  \
    void getInterfaces(::Kr::InterfaceList& out) const override                                                        \
    {                                                                                                                  \
        const auto& ids = staticInterfaceIds();                                                                        \
        out.insert(out.end(), ids.begin(), ids.end());                                                                 \
    }                                                                                                                  \
                                                                                                                       \
private:

/// Interface identity of CLASS (written fully qualified), derived from BASE.
#define KR_INTERFACE(CLASS, BASE) KR_INTERFACE_AS(CLASS, BASE, #CLASS)

/// Interface identity of a root class that answers for its own id only and has no registered base.
#define KR_INTERFACE_ROOT(CLASS)                                                                                       \
    KR_DETAIL_INTERFACE_STATICS(#CLASS, ::Kr::InterfaceList{classType()})                                              \
    virtual ::Kr::UniqueString* getInterfaceId() const                                                                 \
    {                                                                                                                  \
        return interfaceId();                                                                                          \
    }                                                                                                                  \
    virtual void* queryInterface(const ::Kr::UniqueString* id) const                                                   \
    {                                                                                                                  \
        return id && id == interfaceId() ? const_cast<CLASS*>(this) : nullptr;                                         \
    }                                                                                                                  \
    virtual bool isSameOrDerivedFrom(const ::Kr::UniqueString* id) const                                               \
    {                                                                                                                  \
        return id && id == interfaceId();                                                                              \
    }                                                                                                                  \
    virtual void getInterfaces(::Kr::InterfaceList& out) const                                                         \
    {                                                                                                                  \
        out.push_back(interfaceId());                                                                                  \
    }                                                                                                                  \
                                                                                                                       \
private:
