#include "Common/Lifetime.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace Kv {

namespace {

/// The objects marked and not freed yet. Seldom more than one; `size` lets the common question
/// be answered without the lock.
struct Waiting {
    std::mutex mutex;
    std::vector<const Lifetime*> objects;
    std::atomic<std::size_t> size{0};
};

Waiting& waiting()
{
    // Never destroyed: objects that live in other statics retire while those are torn down.
    static Waiting* const list = new Waiting;
    return *list;
}

void forget(const Lifetime* object)
{
    Waiting& list = waiting();
    const std::lock_guard lock(list.mutex);
    const auto found = std::find(list.objects.begin(), list.objects.end(), object);
    if (found != list.objects.end()) {
        list.objects.erase(found);
        list.size.store(list.objects.size(), std::memory_order_release);
    }
}

} // namespace

Lifetime::~Lifetime()
{
    // An owner may still delete a marked object directly.
    if (m_destroyed)
        forget(this);
}

bool Lifetime::waitsToBeFreed(const Lifetime* object)
{
    Waiting& list = waiting();
    if (!object || list.size.load(std::memory_order_acquire) == 0)
        return false;
    const std::lock_guard lock(list.mutex);
    return std::find(list.objects.begin(), list.objects.end(), object) != list.objects.end();
}

void Lifetime::retire()
{
    if (m_destroyed)
        return;
    const Call call(*this);
    m_destroyed = true;
    {
        Waiting& list = waiting();
        const std::lock_guard lock(list.mutex);
        list.objects.push_back(this);
        list.size.store(list.objects.size(), std::memory_order_release);
    }
    m_freedByOwner = !onRetire(m_calls > 1);
}

void Lifetime::freeWhenCallsReturn()
{
    m_freedByOwner = false;
    if (m_calls == 0)
        free(*this);
}

void Lifetime::free(Lifetime& object)
{
    // A call that the freeing or a destructor opens on its own object must not free it again.
    object.m_calls = 1;
    // Before `m_freeing`: a `delete` made here is a retire of an object destroyed already.
    object.onFreeing();
    object.m_freeing = true;
    delete &object;
}

void Lifetime::deleteByRetiring(Lifetime& object)
{
    if (!object.m_freeing) {
        object.retire();
        return;
    }
    // A `delete` made while the destructor runs (by what the object owns, as it goes with it) is a
    // retire of an object destroyed already: nothing.
    object.m_freeing = false;
    // The destructor is virtual: this destroys the whole object, which starts at `memory`.
    void* const memory = dynamic_cast<void*>(&object);
    object.~Lifetime();
    ::operator delete(memory);
}

} // namespace Kv
