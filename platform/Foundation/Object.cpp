#include "Foundation/Object.h"

#include <list>
#include <mutex>
#include <set>

namespace Kr {

namespace detail {

InterfaceList prependInterface(UniqueString* own, const InterfaceList& bases)
{
    InterfaceList ids;
    ids.reserve(bases.size() + 1);
    ids.push_back(own);
    ids.insert(ids.end(), bases.begin(), bases.end());
    return ids;
}

void appendNewInterfaces(InterfaceList& ids, const InterfaceList& more)
{
    for (auto* id : more)
        if (!containsInterface(ids, id))
            ids.push_back(id);
}

namespace {

struct KeptLists {
    std::mutex mutex;
    // By content: a library loaded again makes its classes' lists anew, of the same unique
    // strings, and finds those of its first load. A set's elements stay where they are.
    std::set<InterfaceList> lists;

    static KeptLists& get()
    {
        // Never destroyed: the lists are read while the libraries unload.
        static auto* kept = new KeptLists;
        return *kept;
    }
};

} // namespace

const InterfaceList& keptInterfaceList(InterfaceList ids)
{
    auto& kept = KeptLists::get();
    std::lock_guard lock(kept.mutex);
    return *kept.lists.insert(std::move(ids)).first;
}

std::size_t keptInterfaceLists()
{
    auto& kept = KeptLists::get();
    std::lock_guard lock(kept.mutex);
    return kept.lists.size();
}

bool answerInterfaceQuery(const InterfaceList& ids, const UniqueString* id, InterfaceList* interfaces)
{
    if (interfaces) {
        interfaces->insert(interfaces->end(), ids.begin(), ids.end());
        return true;
    }
    return containsInterface(ids, id);
}

} // namespace detail

UniqueString* Object::classType()
{
    static UniqueString* const id = UniqueString::find(interfaceName());
    return id;
}

const InterfaceList& Object::staticInterfaceIds()
{
    static const InterfaceList ids{classType()};
    return ids;
}

bool Object::queryInterfaceOrGetInterfaces(const UniqueString* id, InterfaceList* interfaces)
{
    return detail::answerInterfaceQuery(staticInterfaceIds(), id, interfaces);
}

UniqueString* Object::getInterfaceId() const
{
    return interfaceId();
}

void* Object::queryInterface(const UniqueString* id) const
{
    return id && id == interfaceId() ? const_cast<Object*>(this) : nullptr;
}

bool Object::isSameOrDerivedFrom(const UniqueString* id) const
{
    return id && id == interfaceId();
}

void Object::getInterfaces(InterfaceList& out) const
{
    out.push_back(interfaceId());
}

namespace {
std::atomic<std::uint64_t> s_lastIncarnation{0};
std::atomic<Object::EndListener> s_endListener{nullptr};
} // namespace

std::uint64_t Object::incarnation() const
{
    auto current = m_incarnation.value.load(std::memory_order_acquire);
    if (current)
        return current;
    const auto fresh = s_lastIncarnation.fetch_add(1, std::memory_order_relaxed) + 1;
    // Two threads may ask at once; the first number given wins.
    if (m_incarnation.value.compare_exchange_strong(current, fresh, std::memory_order_acq_rel))
        return fresh;
    return current;
}

void Object::setEndListener(EndListener listener)
{
    s_endListener.store(listener, std::memory_order_release);
}

Object::~Object()
{
    if (const auto incarnation = m_incarnation.value.load(std::memory_order_acquire))
        if (auto listener = s_endListener.load(std::memory_order_acquire))
            listener(this, incarnation);
}

namespace {

struct Registry {
    std::mutex mutex;
    std::list<const InterfaceRegister*> entries;

    static Registry& get()
    {
        // Never destroyed: registrations leave it while the libraries unload.
        static auto* registry = new Registry;
        return *registry;
    }
};

} // namespace

InterfaceRegister::InterfaceRegister(const InterfaceIdentity& identity)
    : InterfaceRegister(identity.name, identity.query)
{
}

InterfaceRegister::InterfaceRegister(const char* name, InterfaceQuery query)
    : m_name(name)
    , m_query(query)
{
    auto& registry = Registry::get();
    std::lock_guard lock(registry.mutex);
    registry.entries.push_back(this);
}

InterfaceRegister::~InterfaceRegister()
{
    auto& registry = Registry::get();
    std::lock_guard lock(registry.mutex);
    registry.entries.remove(this);
}

InterfaceQuery InterfaceRegister::find(std::string_view name)
{
    auto& registry = Registry::get();
    std::lock_guard lock(registry.mutex);
    for (const auto* entry : registry.entries)
        if (name == entry->m_name)
            return entry->m_query;
    return nullptr;
}

std::vector<std::string> InterfaceRegister::registeredNames()
{
    auto& registry = Registry::get();
    std::lock_guard lock(registry.mutex);
    std::vector<std::string> names;
    names.reserve(registry.entries.size());
    for (const auto* entry : registry.entries)
        names.emplace_back(entry->m_name);
    return names;
}

} // namespace Kr
