#pragma once

#include "Foundation/Export.h"
#include "Foundation/UniqueString.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Kr {

using InterfaceList = std::vector<UniqueString*>;

/// The static query that the interface register keeps for a class. With a list it appends the
/// class's interface ids (its own first, then its bases nearest first) and answers true; without
/// one it answers whether `id` is among them.
using InterfaceQuery = bool (*)(const UniqueString* id, InterfaceList* interfaces);

namespace detail {
KR_PLATFORM_API InterfaceList prependInterface(UniqueString* own, const InterfaceList& bases);
/// Appends the ids of `more` that `ids` does not hold yet, in their order.
KR_PLATFORM_API void appendNewInterfaces(InterfaceList& ids, const InterfaceList& more);
KR_PLATFORM_API bool answerInterfaceQuery(const InterfaceList& ids, const UniqueString* id, InterfaceList* interfaces);
/// Keeps a class's id list in the platform for the rest of the process and answers the kept list.
/// A class's list is made where it is first asked for, perhaps in a library that the host unloads
/// later, while the static that remembers it may be the platform's own (a platform class that the
/// library derives from): a list that the library owned would be freed with it and then read by
/// the next load. Each distinct list is kept once: a library loaded again asks for its classes'
/// lists anew and is answered those kept for its first load, so that what is kept is bounded by
/// the classes ever loaded, however often a host unloads and loads a library. Safe from any thread.
KR_PLATFORM_API const InterfaceList& keptInterfaceList(InterfaceList ids);
/// How many distinct lists `keptInterfaceList` keeps.
KR_PLATFORM_API std::size_t keptInterfaceLists();
inline bool containsInterface(const InterfaceList& ids, const UniqueString* id)
{
    return id && std::find(ids.begin(), ids.end(), id) != ids.end();
}

/// The own id followed by the lists of the bases in declaration order; an id that two bases share
/// is listed once, where it first appears.
template <class... Bases>
InterfaceList joinInterfaces(UniqueString* own)
{
    InterfaceList ids{own};
    (appendNewInterfaces(ids, Bases::staticInterfaceIds()), ...);
    return ids;
}

/// The answer of `Base`'s own query, not of the override that the object's class gives.
template <class Base, class Class>
void* queryBase(const Class* self, const UniqueString* id)
{
    return self->Base::queryInterface(id);
}

/// The first answer of the bases, asked in declaration order, each as its own class; null when
/// none knows the id. Each answer points into the base that gave it. (The qualified call is kept in
/// `queryBase`, so that every compiler sees the pack in the expansion.)
template <class... Bases, class Class>
void* queryBases(const Class* self, const UniqueString* id)
{
    void* found = nullptr;
    static_cast<void>((((found = queryBase<Bases>(self, id)) != nullptr) || ...));
    return found;
}

template <class Mixin, class Class>
bool answerMixin(const Class* self, const UniqueString* id, void*& found)
{
    if (id != Mixin::interfaceId())
        return false;
    found = const_cast<Mixin*>(dynamic_cast<const Mixin*>(self));
    return true;
}

/// True when `id` is the id of one of the mix-ins; `found` is then the object seen as that mix-in,
/// or null when its concrete class does not derive from it.
template <class... Mixins, class Class>
bool queryMixins(const Class* self, const UniqueString* id, void*& found)
{
    return (answerMixin<Mixins>(self, id, found) || ...);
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

    static constexpr const char* interfaceName() { return "Kr::Object"; }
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

/// What the interface register enters for a class: the name its id is found under and its static
/// query.
struct InterfaceIdentity {
    const char* name;
    InterfaceQuery query;
};

/// The identity that CLASS declares with its `KR_INTERFACE...` macro, so that a registration names
/// the class once and cannot drift from its id. The class must declare an identity of its own; one
/// that only inherits its base's does not compile here. Usage:
///
///     Kr::InterfaceRegister manager{Kr::identityOf<CommandMgr>()};
template <class Class>
constexpr InterfaceIdentity identityOf()
{
    static_assert(std::is_same_v<typename Class::InterfaceClass, Class>,
                  "the class declares no interface identity of its own");
    return {Class::interfaceName(), &Class::queryInterfaceOrGetInterfaces};
}

/// The load-time registry entry of a class: its qualified name and its static query. Registers in
/// its constructor and leaves in its destructor, by identity. The name is not copied: it must
/// outlive the entry, as a literal does.
class KR_PLATFORM_API InterfaceRegister {
public:
    explicit InterfaceRegister(const InterfaceIdentity& identity);
    /// For an entry whose name is not the id of a class, such as an id known only by its name.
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

/// The ids of an interface identity: its own, found under NAME, and the list of ids the class
/// answers for (initialised from the remaining arguments). `InterfaceClass` names the class that
/// declared the identity, so that a class can tell its own from one it inherits.
#define KR_DETAIL_INTERFACE_IDS(CLASS, NAME, ...)                                                                      \
public:                                                                                                                \
    using InterfaceClass = CLASS;                                                                                      \
    static constexpr const char* interfaceName()                                                                       \
    {                                                                                                                  \
        return NAME;                                                                                                   \
    }                                                                                                                  \
    static ::Kr::UniqueString* classType()                                                                             \
    {                                                                                                                  \
        static ::Kr::UniqueString* const id = ::Kr::UniqueString::find(interfaceName());                               \
        return id;                                                                                                     \
    }                                                                                                                  \
    static ::Kr::UniqueString* interfaceId()                                                                           \
    {                                                                                                                  \
        return classType();                                                                                            \
    }                                                                                                                  \
    static const ::Kr::InterfaceList& staticInterfaceIds()                                                             \
    {                                                                                                                  \
        static const ::Kr::InterfaceList& ids = ::Kr::detail::keptInterfaceList(__VA_ARGS__);                          \
        return ids;                                                                                                    \
    }

/// The statics that every interface identity has: the ids and the register's query function,
/// which lists them.
#define KR_DETAIL_INTERFACE_STATICS(CLASS, NAME, ...)                                                                  \
    KR_DETAIL_INTERFACE_IDS(CLASS, NAME, __VA_ARGS__)                                                                  \
    static bool queryInterfaceOrGetInterfaces(const ::Kr::UniqueString* id, ::Kr::InterfaceList* interfaces)           \
    {                                                                                                                  \
        return ::Kr::detail::answerInterfaceQuery(staticInterfaceIds(), id, interfaces);                               \
    }

/// The virtual queries that the id list answers, for a class whose statics are in place.
#define KR_DETAIL_INTERFACE_LISTING                                                                                    \
    ::Kr::UniqueString* getInterfaceId() const override                                                                \
    {                                                                                                                  \
        return interfaceId();                                                                                          \
    }                                                                                                                  \
    bool isSameOrDerivedFrom(const ::Kr::UniqueString* id) const override                                              \
    {                                                                                                                  \
        return ::Kr::detail::containsInterface(staticInterfaceIds(), id);                                              \
    }                                                                                                                  \
    void getInterfaces(::Kr::InterfaceList& out) const override                                                        \
    {                                                                                                                  \
        const auto& ids = staticInterfaceIds();                                                                        \
        out.insert(out.end(), ids.begin(), ids.end());                                                                 \
    }

/// The virtual queries of a class whose statics are in place: its own id gives the object, any
/// other id goes to the bases in turn.
#define KR_DETAIL_INTERFACE_QUERIES(CLASS, ...)                                                                        \
    KR_DETAIL_INTERFACE_LISTING                                                                                        \
    void* queryInterface(const ::Kr::UniqueString* id) const override                                                  \
    {                                                                                                                  \
        if (id && id == interfaceId())                                                                                 \
            return const_cast<CLASS*>(this);                                                                           \
        return ::Kr::detail::queryBases<__VA_ARGS__>(this, id);                                                        \
    }                                                                                                                  \
                                                                                                                       \
private:

/// Interface identity of CLASS (written fully qualified), derived from one or more registered
/// bases: the statics, the four virtual queries and the register's query function. Place it first
/// in the class body. Name the bases whose identity the class takes over, in declaration order; a
/// base left out is not asked. Usage:
///
///     class RealValueCommandInput : public CommandInput<double>, public UsesManipulator, ... {
///         KR_INTERFACE(Kv::RealValueCommandInput, CommandInput<double>, UsesManipulator, ...)
#define KR_INTERFACE(CLASS, ...)                                                                                       \
    KR_DETAIL_INTERFACE_STATICS(CLASS, #CLASS, ::Kr::detail::joinInterfaces<__VA_ARGS__>(classType()))                 \
    KR_DETAIL_INTERFACE_QUERIES(CLASS, __VA_ARGS__)

/// As `KR_INTERFACE` with one base, for a class whose id is NAME rather than its own name.
#define KR_INTERFACE_AS(CLASS, BASE, NAME)                                                                             \
    KR_DETAIL_INTERFACE_STATICS(CLASS, NAME, ::Kr::detail::joinInterfaces<BASE>(classType()))                          \
    KR_DETAIL_INTERFACE_QUERIES(CLASS, BASE)

/// As `KR_INTERFACE` with one base, for a class that holds a part of class PART as a member
/// rather than as a base (PART_OBJECT names it). The part's ids follow the base's in the list; one
/// that the base does not answer gives the part.
#define KR_INTERFACE_WITH_PART(CLASS, BASE, PART, PART_OBJECT)                                                         \
    KR_DETAIL_INTERFACE_STATICS(CLASS, #CLASS, ::Kr::detail::joinInterfaces<BASE, PART>(classType()))                  \
    KR_DETAIL_INTERFACE_LISTING                                                                                        \
    void* queryInterface(const ::Kr::UniqueString* id) const override                                                  \
    {                                                                                                                  \
        if (id && id == interfaceId())                                                                                 \
            return const_cast<CLASS*>(this);                                                                           \
        if (void* found = BASE::queryInterface(id))                                                                    \
            return found;                                                                                              \
        if (::Kr::detail::containsInterface(PART::staticInterfaceIds(), id))                                           \
            return const_cast<PART*>(static_cast<const PART*>(&(PART_OBJECT)));                                        \
        return nullptr;                                                                                                \
    }                                                                                                                  \
                                                                                                                       \
private:

/// As `KR_INTERFACE` with one base, for a base class of many kinds that also answers the ids of
/// mix-ins, ahead of its own: a mix-in's id gives the object seen as that mix-in when its concrete
/// class derives from it, and null when it does not. A mix-in names its id with a static
/// `interfaceId` alone and is not listed.
#define KR_INTERFACE_MIXINS(CLASS, BASE, ...)                                                                          \
    KR_DETAIL_INTERFACE_STATICS(CLASS, #CLASS, ::Kr::detail::joinInterfaces<BASE>(classType()))                        \
    KR_DETAIL_INTERFACE_LISTING                                                                                        \
    void* queryInterface(const ::Kr::UniqueString* id) const override                                                  \
    {                                                                                                                  \
        if (!id)                                                                                                       \
            return nullptr;                                                                                            \
        if (void* mixin = nullptr; ::Kr::detail::queryMixins<__VA_ARGS__>(this, id, mixin))                            \
            return mixin;                                                                                              \
        if (id == interfaceId())                                                                                       \
            return const_cast<CLASS*>(this);                                                                           \
        return BASE::queryInterface(id);                                                                               \
    }                                                                                                                  \
                                                                                                                       \
private:

/// The virtual queries of a root class: only its own id is answered; LISTED says whether
/// `getInterfaces` adds that id.
#define KR_DETAIL_INTERFACE_ROOT_QUERIES(CLASS, LISTED)                                                                \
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
        if (LISTED)                                                                                                    \
            out.push_back(interfaceId());                                                                              \
    }                                                                                                                  \
                                                                                                                       \
private:

/// Interface identity of a root class that answers for its own id only and has no registered base.
#define KR_INTERFACE_ROOT(CLASS)                                                                                       \
    KR_DETAIL_INTERFACE_STATICS(CLASS, #CLASS, ::Kr::InterfaceList{classType()})                                       \
    KR_DETAIL_INTERFACE_ROOT_QUERIES(CLASS, true)

/// A root class that answers for its own id but lists no interface: neither `getInterfaces` nor
/// the register's query adds anything to a list; given a list, the query still answers whether
/// the id is the class's own.
#define KR_INTERFACE_ROOT_UNLISTED(CLASS)                                                                              \
    KR_DETAIL_INTERFACE_IDS(CLASS, #CLASS, ::Kr::InterfaceList{classType()})                                           \
    static bool queryInterfaceOrGetInterfaces(const ::Kr::UniqueString* id, ::Kr::InterfaceList*)                      \
    {                                                                                                                  \
        return id && id == classType();                                                                                \
    }                                                                                                                  \
    KR_DETAIL_INTERFACE_ROOT_QUERIES(CLASS, false)
