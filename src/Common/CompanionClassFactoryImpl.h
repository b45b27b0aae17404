#pragma once

// The members of the companion-class factories that hold the instance. Included only by the
// source that instantiates a factory, so that no other library makes an instance of its own.

#include "Common/CompanionClassFactory.h"

namespace Kv {

template <class X>
std::mutex CompanionClassFactoryFor<X>::s_mutex;

template <class X>
std::atomic<CompanionClassFactoryFor<X>*> CompanionClassFactoryFor<X>::s_published{nullptr};

template <class X>
CompanionClassFactoryFor<X>* CompanionClassFactoryFor<X>::_get()
{
    static CompanionClassFactoryFor instance;
    return &instance;
}

template <class X>
CompanionClassFactoryFor<X>& CompanionClassFactoryFor<X>::get()
{
    if (auto* instance = s_published.load(std::memory_order_acquire))
        return *instance;
    std::lock_guard lock(s_mutex);
    auto* instance = s_published.load(std::memory_order_relaxed);
    if (!instance) {
        instance = _get();
        s_published.store(instance, std::memory_order_release);
    }
    return *instance;
}

} // namespace Kv

/// Instantiates, at global scope, the one companion-class factory of notifier class CLASS.
#define KV_COMPANION_CLASS_FACTORY_INSTANCE(CLASS) template class Kv::CompanionClassFactoryFor<CLASS>
