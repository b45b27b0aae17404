// Replaces the global `new` and `delete` of the benchmark program with ones that count while
// asked to and otherwise only take and give back memory.

#include "Allocations.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialized, so the operators below can use them even while other static objects are
// still being constructed before main.
std::atomic<bool> g_counting{false};
std::atomic<long long> g_allocations{0};
std::atomic<long long> g_bytes{0};

// Returns null on failure and leaves it to the caller whether to throw. A request is counted
// before it is tried, so a failed one counts too.
void* take(std::size_t size, std::size_t alignment = 0) noexcept
{
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        g_bytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    }
    // `malloc(0)` may return null, which `takeOrThrow` would turn into `std::bad_alloc`.
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    // The size is rounded up to a multiple of the alignment: 100 bytes at 64 become (100 + 63) /
    // 64 * 64 = 128, though 100 were counted.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* takeOrThrow(std::size_t size, std::size_t alignment = 0)
{
    if (void* memory = take(size, alignment))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return takeOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return takeOrThrow(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return takeOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return takeOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return take(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return take(size);
}
// `free` takes back blocks of both `malloc` and `aligned_alloc`, so no form of delete needs the
// size or alignment. Nothing is subtracted from the counters, which hold what was requested, not
// what is live.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

namespace KvBench {

// The counters are global: a second object alive at the same time would zero the first one's
// figures, and the first to die would stop the counting for both.
AllocationCount::AllocationCount()
{
    g_allocations = 0;
    g_bytes = 0;
    g_counting = true;
}

AllocationCount::~AllocationCount()
{
    g_counting = false;
}

long long AllocationCount::allocations() const
{
    return g_allocations.load(std::memory_order_relaxed);
}

long long AllocationCount::bytes() const
{
    return g_bytes.load(std::memory_order_relaxed);
}

} // namespace KvBench
