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
/// An empty notification holds no memory besides itself, and firing allocates nothing. While it
/// fires, a callback may unsubscribe itself or others, fire the notification again or destroy the
/// notification's owner: a subscriber removed before its turn is not called, the others are, and
/// the notification lives until the outermost firing ends. A subscriber added during a firing
/// joins when that firing ends.
template <class... Args>
class Notification final : public NotificationBase, public std::enable_shared_from_this<Notification<Args...>> {
public:
    using Callback = std::function<void(Args...)>;

    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    /// Stores `callback` under `key` unless the key already has one (the first stays) or the
    /// callback is empty.
    void subscribe(const void* key, Callback callback)
    {
        if (!key || !callback || isSubscribed(key))
            return;
        (m_firing ? m_joining : m_subscribers).push_back({key, std::move(callback)});
    }

    void unsubscribe(const void* key) override
    {
        if (!key)
            return;
        if (std::erase_if(m_joining, [key](const Subscriber& s) { return s.key == key; }))
            return;
        const auto it = findSubscriber(key);
        if (it == m_subscribers.end())
            return;
        if (m_firing) {
            // The callback may be the one running now: it is only marked, and dropped once the
            // outermost firing ends.
            it->key = nullptr;
            m_hasRemoved = true;
        } else {
            m_subscribers.erase(it);
        }
    }

    void notify(Args... args)
    {
        // A callback may release the last other reference to this notification.
        const auto keepAlive = this->weak_from_this().lock();
        FiringScope firing(*this);
        // The subscriber list neither grows nor shrinks while a firing is under way.
        const std::size_t count = m_subscribers.size();
        for (std::size_t i = 0; i < count; ++i) {
            auto& subscriber = m_subscribers[i];
            if (subscriber.key)
                subscriber.callback(args...);
        }
    }

    bool isSubscribed(const void* key) const
    {
        if (!key)
            return false;
        return findSubscriber(key) != m_subscribers.end()
            || std::any_of(m_joining.begin(), m_joining.end(), [key](const Subscriber& s) { return s.key == key; });
    }

    std::size_t subscriberCount() const
    {
        return m_joining.size()
             + std::count_if(m_subscribers.begin(), m_subscribers.end(), [](const Subscriber& s) { return s.key; });
    }

private:
    struct Subscriber {
        const void* key;
        Callback callback;
    };

    struct FiringScope {
        Notification& notification;
        explicit FiringScope(Notification& n)
            : notification(n)
        {
            ++notification.m_firing;
        }
        ~FiringScope()
        {
            if (--notification.m_firing == 0)
                notification.settle();
        }
    };

    auto findSubscriber(const void* key) const
    {
        return std::find_if(m_subscribers.begin(), m_subscribers.end(),
                            [key](const Subscriber& s) { return s.key == key; });
    }
    auto findSubscriber(const void* key)
    {
        return std::find_if(m_subscribers.begin(), m_subscribers.end(),
                            [key](const Subscriber& s) { return s.key == key; });
    }

    void settle()
    {
        if (m_hasRemoved) {
            std::erase_if(m_subscribers, [](const Subscriber& s) { return !s.key; });
            m_hasRemoved = false;
        }
        if (!m_joining.empty()) {
            std::move(m_joining.begin(), m_joining.end(), std::back_inserter(m_subscribers));
            m_joining.clear();
        }
    }

    std::vector<Subscriber> m_subscribers;
    std::vector<Subscriber> m_joining;
    unsigned m_firing = 0;
    bool m_hasRemoved = false;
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
