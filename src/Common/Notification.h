#pragma once

#include "Common/Export.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Kv {

class ScNotifier;

/// The untyped face of a notification, so that a companion can keep notifications of different
/// payloads in one list and leave all of them.
class KV_API NotificationBase {
public:
    /// Removes the subscriber under `key`; a null key or a key without a subscriber changes nothing.
    virtual void unsubscribe(const void* key) = 0;
    virtual ~NotificationBase() = default;
};

/// A typed channel from a model object to its companions. Subscribers are kept by key (by
/// convention the subscriber's address), at most one callback per key; `notify` calls each of them
/// once, in no guaranteed order.
///
/// Always made with `std::make_shared` and never copied. A payload may be a reference through
/// which subscribers answer a question (see `ask`).
///
/// An empty notification holds no memory besides itself, and firing allocates nothing and takes no
/// lock or atomic operation. While it fires, a callback may unsubscribe itself or others, fire the
/// notification again or destroy the notification's owner: a subscriber removed before its turn
/// is not called, the others are, and the subscribers live until the outermost firing ends. A
/// notification whose last reference went during a firing is gone: the callbacks still to come
/// must not use it. A subscriber added during a firing joins when that firing ends.
template <class... Args>
class Notification final : public NotificationBase, public std::enable_shared_from_this<Notification<Args...>> {
public:
    using Callback = std::function<void(Args...)>;

    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    ~Notification() override { release(m_core); }

    /// Stores `callback` under `key` unless the key already has one (the first stays) or the
    /// callback is empty.
    void subscribe(const void* key, Callback callback)
    {
        if (!key || !callback || isSubscribed(key))
            return;
        if (!m_core)
            m_core = new Core;
        (m_core->firing ? m_core->joining : m_core->subscribers).push_back({key, std::move(callback)});
    }

    void unsubscribe(const void* key) override
    {
        if (!key || !m_core)
            return;
        Core& core = *m_core;
        if (std::erase_if(core.joining, [key](const Subscriber& s) { return s.key == key; }))
            return;
        const auto it = findSubscriber(core, key);
        if (it == core.subscribers.end())
            return;
        if (core.firing) {
            // The callback may be the one running now: it is only marked, and dropped once the
            // outermost firing ends.
            it->key = nullptr;
            core.hasRemoved = true;
        } else {
            core.subscribers.erase(it);
        }
    }

    void notify(Args... args)
    {
        if (!m_core)
            return;
        // A callback may release the last reference to this notification: the firing holds the
        // subscribers, not the notification, and touches only them from here on.
        FiringScope firing(*m_core);
        Core& core = firing.core;
        // The subscriber list neither grows nor shrinks while a firing is under way.
        const std::size_t count = core.subscribers.size();
        for (std::size_t i = 0; i < count; ++i) {
            auto& subscriber = core.subscribers[i];
            if (subscriber.key)
                subscriber.callback(args...);
        }
    }

    bool isSubscribed(const void* key) const
    {
        if (!key || !m_core)
            return false;
        return findSubscriber(*m_core, key) != m_core->subscribers.end()
            || std::any_of(m_core->joining.begin(), m_core->joining.end(),
                           [key](const Subscriber& s) { return s.key == key; });
    }

    std::size_t subscriberCount() const
    {
        if (!m_core)
            return 0;
        return m_core->joining.size()
             + std::count_if(m_core->subscribers.begin(), m_core->subscribers.end(),
                             [](const Subscriber& s) { return s.key; });
    }

private:
    struct Subscriber {
        const void* key;
        Callback callback;
    };

    /// The subscribers, made with the first of them and held by the notification and by each
    /// firing under way. A plain count holds it, as firing takes no atomic operation: a
    /// notification is used on one thread at a time.
    struct Core {
        std::vector<Subscriber> subscribers;
        std::vector<Subscriber> joining;
        unsigned firing = 0;
        unsigned holders = 1;
        bool hasRemoved = false;
    };

    struct FiringScope {
        Core& core;
        explicit FiringScope(Core& c)
            : core(c)
        {
            ++core.holders;
            ++core.firing;
        }
        ~FiringScope()
        {
            if (--core.firing == 0)
                settle(core);
            release(&core);
        }
        FiringScope(const FiringScope&) = delete;
        FiringScope& operator=(const FiringScope&) = delete;
    };

    static void release(Core* core)
    {
        if (core && --core->holders == 0)
            delete core;
    }

    static auto findSubscriber(const Core& core, const void* key)
    {
        return std::find_if(core.subscribers.begin(), core.subscribers.end(),
                            [key](const Subscriber& s) { return s.key == key; });
    }
    static auto findSubscriber(Core& core, const void* key)
    {
        return std::find_if(core.subscribers.begin(), core.subscribers.end(),
                            [key](const Subscriber& s) { return s.key == key; });
    }

    static void settle(Core& core)
    {
        if (core.hasRemoved) {
            std::erase_if(core.subscribers, [](const Subscriber& s) { return !s.key; });
            core.hasRemoved = false;
        }
        if (!core.joining.empty()) {
            std::move(core.joining.begin(), core.joining.end(), std::back_inserter(core.subscribers));
            core.joining.clear();
        }
    }

    Core* m_core = nullptr;
};

/// A field of a model object that announces itself through a notification it shares with its
/// owner. The owner reads the value directly and chooses the setter: `set` announces every call,
/// `change` only a new value. Without a notification the value is stored and nobody hears of it.
template <class T>
class NotifiedValue {
public:
    NotifiedValue(T initial, std::shared_ptr<Notification<T>> notification, ScNotifier* owner)
        : m_value(std::move(initial))
        , m_owner(owner)
        , m_notification(std::move(notification))
    {
    }

    const T& get() const { return m_value; }
    operator const T&() const { return m_value; }
    ScNotifier* owner() const { return m_owner; }
    const std::shared_ptr<Notification<T>>& notification() const { return m_notification; }

    /// Stores the value and notifies every subscriber with it, changed or not.
    void set(T value)
    {
        m_value = std::move(value);
        if (m_notification)
            m_notification->notify(m_value);
    }

    /// Stores and notifies only when the value differs from the stored one; answers whether it did.
    bool change(T value)
    {
        if (m_value == value)
            return false;
        set(std::move(value));
        return true;
    }

private:
    T m_value;
    ScNotifier* m_owner;
    std::shared_ptr<Notification<T>> m_notification;
};

/// Asks a question through a notification whose payload is a reference: every subscriber may
/// write its answer, and the last one written wins. Without a notification or without subscribers
/// the answer is `fallback`.
template <class T>
T ask(const std::shared_ptr<Notification<T&>>& question, std::type_identity_t<T> fallback)
{
    if (question)
        question->notify(fallback);
    return fallback;
}

} // namespace Kv
