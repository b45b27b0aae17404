#pragma once

#include "Common/Export.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Kv {

class NotificationBase;
class ScNotifier;

namespace NotificationDetail {
/// Tells the threads apart by their own blocks, read without a call.
inline const void* currentThread() noexcept
{
    return __builtin_thread_pointer();
}

/// Where the firings of one notification stand, apart from its payload's types. Only the firing
/// thread writes the thread and the depth; a last release on another thread reads them, and links
/// the notification into the list of those handed over to their firing threads.
struct FiringState {
    std::atomic<const void*> thread{nullptr};
    std::atomic<unsigned> depth{0};
    FiringState* nextHandedOver = nullptr;
    NotificationBase* handedOver = nullptr;
};

/// How many notifications wait in that list. The end of an outermost firing reads it, and reads
/// nothing more unless it is not zero.
KV_API extern std::atomic<unsigned> handedOverCount;

/// Called by a last release on another thread than the one firing: the notification goes to the
/// firing thread, which frees it when its outermost firing ends, or is freed here when that
/// firing ended meanwhile. Never waits for the firing.
KV_API void handOver(FiringState& state, NotificationBase& notification) noexcept;

/// Called on a thread whose outermost firing of some notification has just ended: frees the
/// notifications handed over to this thread whose firings have ended.
KV_API void freeHandedOver() noexcept;

template <class T>
constexpr bool isStdFunction = false;
template <class Signature>
constexpr bool isStdFunction<std::function<Signature>> = true;

/// A function object that a notification keeps as it is: not a pointer, which may be null, nor a
/// `std::function`, which may be empty.
template <class Function, class... Args>
concept DirectCallback =
    std::is_class_v<Function> && !isStdFunction<
        Function> && std::is_invocable_v<Function&, Args...> && std::is_move_constructible_v<Function>;

/// Whether a function object is one that can be empty, such as a class derived from
/// `std::function` or one that converts to a function pointer, and is.
template <class Function>
bool isEmpty(const Function& function)
{
    if constexpr (std::is_constructible_v<bool, const Function&>)
        return !static_cast<bool>(function);
    else
        return false;
}

/// How a payload reaches a subscriber: a scalar by value, anything else by reference to the
/// firing's own, which is copied for each subscriber when the payload is a value.
template <class T>
using Passed = std::conditional_t<std::is_scalar_v<T>, T, T&>;
} // namespace NotificationDetail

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
/// once, in no guaranteed order. A callback that throws keeps no other from being called: the first
/// throw goes on once each was, and the later ones are dropped.
///
/// Held by `std::shared_ptr` and never copied: made by `std::make_shared<Notification<...>>()`, or
/// by `make`, which the library's own notifications use. A payload may be a reference through
/// which subscribers answer a question (see `ask`).
///
/// An empty notification holds no memory besides itself, and firing allocates nothing. While it
/// fires, a callback may unsubscribe itself or others, fire the notification again or destroy the
/// notification's owner: a subscriber removed before its turn is not called, the others are, and
/// the notification lives until the outermost firing ends. A subscriber added during a firing
/// joins when that firing ends.
///
/// That last rule holds whichever thread fires and whichever lets the last reference go. A
/// notification made otherwise than by `make` is destroyed by its last release at once, so each
/// firing holds a reference of its own, as leaving outside a firing does while the list settles.
/// One made by `make` takes none and costs less to fire: released inside a firing on its own
/// thread, it is marked and freed when that firing ends; released on another thread while a firing
/// is under way, it is handed over to the firing thread, which frees it when that firing ends.
/// A release never waits for a firing, so a callback may wait for the thread that lets go.
template <class... Args>
class Notification final : public NotificationBase, public std::enable_shared_from_this<Notification<Args...>> {
public:
    using Callback = std::function<void(Args...)>;

    /// A notification without subscribers, for `std::make_shared`, or for a `std::shared_ptr` that
    /// takes it from `new`. Its firings hold a reference to it, when it has one.
    Notification() = default;

    /// A notification without subscribers whose firings take no reference of their own.
    static std::shared_ptr<Notification> make()
    {
        return std::shared_ptr<Notification>(new Notification(FreedAfterFiring{}), Release());
    }

    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    ~Notification() override
    {
        // A callback may own something whose destruction leaves, joins or fires this notification.
        // The callbacks are destroyed one at a time, each once it is out of its list, with the
        // lists kept as during a firing; what their destruction subscribes is destroyed in turn.
        m_state.depth.store(1, std::memory_order_relaxed);
        while (!m_subscribers.empty() || !m_joining.empty()) {
            std::vector<Subscriber>& list = m_subscribers.empty() ? m_joining : m_subscribers;
            Subscriber dying(std::move(list.back()));
            list.pop_back();
        }
    }

    /// Stores `callback` under `key` unless the key already has one (the first stays) or the
    /// callback is empty.
    void subscribe(const void* key, Callback callback)
    {
        if (callback)
            add(key, std::move(callback));
    }

    /// Stores a function object under `key` as it is, unless the key already has a callback; it is
    /// then called without the indirection of a `Callback`.
    template <class Function>
    requires NotificationDetail::DirectCallback<std::remove_cvref_t<Function>, Args...>
    void subscribe(const void* key, Function&& function) { add(key, std::forward<Function>(function)); }

    void unsubscribe(const void* key) override
    {
        if (!key)
            return;
        auto it = findSubscriber(key);
        if (it == m_subscribers.end()) {
            it = std::find_if(m_joining.begin(), m_joining.end(), [key](const Subscriber& s) { return s.key == key; });
            if (it == m_joining.end())
                return;
        }
        // The callback may be the one running now: it is only marked, and dropped once the
        // outermost firing ends, or at once when none is under way. Dropping it may release the
        // last reference to this notification, which then lasts until it has settled.
        it->key = nullptr;
        m_hasRemoved = true;
        if (firing())
            return;
        if (m_firingsHoldIt) [[unlikely]] {
            const auto held = this->weak_from_this().lock();
            FiringScope settling(*this);
        } else {
            FiringScope settling(*this);
        }
    }

    void notify(Args... args)
    {
        if (m_subscribers.empty())
            return;
        if (m_firingsHoldIt) [[unlikely]]
            fireHeld(args...);
        else
            fire(args...);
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
        const auto hasKey = [](const Subscriber& s) { return s.key != nullptr; };
        return std::count_if(m_subscribers.begin(), m_subscribers.end(), hasKey)
             + std::count_if(m_joining.begin(), m_joining.end(), hasKey);
    }

private:
    /// A key and the function object it subscribed, called through one plain function pointer with
    /// the payload as it is. A function object that fits is kept in place, a larger one on the heap.
    template <class T>
    using Passed = NotificationDetail::Passed<T>;

    class Subscriber {
    public:
        const void* key;

        template <class Function>
        Subscriber(const void* k, Function&& function)
            : key(k)
            , m_call(&call<std::remove_cvref_t<Function>>)
            , m_manage(&manage<std::remove_cvref_t<Function>>)
        {
            using Stored = std::remove_cvref_t<Function>;
            if constexpr (isInPlace<Stored>)
                ::new (static_cast<void*>(m_storage)) Stored(std::forward<Function>(function));
            else
                ::new (static_cast<void*>(m_storage)) Stored*(new Stored(std::forward<Function>(function)));
        }
        /// A moved-from subscriber has no key, so that no search finds it.
        Subscriber(Subscriber&& other) noexcept
            : key(std::exchange(other.key, nullptr))
            , m_call(other.m_call)
            , m_manage(other.m_manage)
        {
            m_manage(Operation::MoveFrom, m_storage, other.m_storage);
        }
        Subscriber& operator=(Subscriber&& other) noexcept
        {
            if (this != &other) {
                m_manage(Operation::Destroy, m_storage, nullptr);
                key = std::exchange(other.key, nullptr);
                m_call = other.m_call;
                m_manage = other.m_manage;
                m_manage(Operation::MoveFrom, m_storage, other.m_storage);
            }
            return *this;
        }
        ~Subscriber() { m_manage(Operation::Destroy, m_storage, nullptr); }

        void operator()(Passed<Args>... args) { m_call(m_storage, args...); }

    private:
        enum class Operation { MoveFrom, Destroy };

        // Room for a few captured pointers, or for a `Callback`.
        static constexpr std::size_t InPlaceSize = 4 * sizeof(void*);
        template <class Function>
        static constexpr bool isInPlace = sizeof(Function) <= InPlaceSize && alignof(Function) <= alignof(void*)
                                       && std::is_nothrow_move_constructible_v<Function>;

        template <class Function>
        static Function& target(void* storage)
        {
            if constexpr (isInPlace<Function>)
                return *std::launder(static_cast<Function*>(storage));
            else
                return **std::launder(static_cast<Function**>(storage));
        }

        template <class Function>
        static void call(void* storage, Passed<Args>... args)
        {
            target<Function>(storage)(static_cast<Args>(args)...);
        }

        /// Moves the function object of `other` into `storage`, leaving a moved-from one behind
        /// that is still destroyed with its subscriber; or destroys the one in `storage`.
        template <class Function>
        static void manage(Operation operation, void* storage, void* other) noexcept
        {
            if constexpr (isInPlace<Function>) {
                if (operation == Operation::MoveFrom)
                    ::new (storage) Function(std::move(target<Function>(other)));
                else
                    target<Function>(storage).~Function();
            } else if (operation == Operation::MoveFrom) {
                Function*& moved = *std::launder(static_cast<Function**>(other));
                ::new (storage) Function*(std::exchange(moved, nullptr));
            } else {
                delete *std::launder(static_cast<Function**>(storage));
            }
        }

        void (*m_call)(void* storage, Passed<Args>... args);
        void (*m_manage)(Operation operation, void* storage, void* other) noexcept;
        alignas(void*) unsigned char m_storage[InPlaceSize];
    };

    /// Brackets a firing, or the settling of the list outside one. The brackets inside it are on
    /// the same thread and leave the depth as they found it, so its own depth is kept here rather
    /// than read again at its end, which would wait for the store of the firing before.
    struct FiringScope {
        Notification& notification;
        const unsigned depth;
        explicit FiringScope(Notification& n)
            : notification(n)
            , depth(n.enter())
        {
        }
        ~FiringScope() { notification.leave(depth); }
    };

    /// What the last reference calls: the notification is freed now, or once the firing under
    /// way has ended.
    struct Release {
        void operator()(Notification* notification) const noexcept { notification->released(); }
    };

    struct FreedAfterFiring {};
    explicit Notification(FreedAfterFiring)
        : m_firingsHoldIt(false)
    {
    }

    [[gnu::always_inline]] void fire(Passed<Args>... args)
    {
        FiringScope firing(*this);
        // The subscriber list neither grows, shrinks nor moves while a firing is under way.
        Subscriber* subscriber = m_subscribers.data();
        Subscriber* const end = subscriber + m_subscribers.size();
        try {
            for (; subscriber != end; ++subscriber)
                if (subscriber->key)
                    (*subscriber)(args...);
        } catch (...) {
            callTheRest(subscriber + 1, end, args...);
        }
    }

    /// Called inside the catch of a callback's throw: the callbacks after it are called all the
    /// same, and the first throw goes on once each was.
    [[gnu::noinline]] static void callTheRest(Subscriber* subscriber, Subscriber* const end, Passed<Args>... args)
    {
        const std::exception_ptr first = std::current_exception();
        for (; subscriber != end; ++subscriber)
            if (subscriber->key) {
                try {
                    (*subscriber)(args...);
                } catch (...) {
                }
            }
        std::rethrow_exception(first);
    }

    /// A firing that keeps the notification for its length; none is kept while it is being
    /// destroyed, whose callbacks' destruction may still fire it.
    [[gnu::noinline]] void fireHeld(Passed<Args>... args)
    {
        const auto held = this->weak_from_this().lock();
        fire(args...);
    }

    bool firing() const { return m_state.depth.load(std::memory_order_relaxed) != 0; }

    // Only the firing thread writes the depth, so a plain load and store keep it. Another thread
    // reads it only when it lets the last reference go, and a firing that let a reference go
    // before that release wrote its depth before that, in the order the reference count keeps.
    unsigned enter() noexcept
    {
        // A nested firing is on the same thread, so the thread may be written at every depth.
        m_state.thread.store(NotificationDetail::currentThread(), std::memory_order_relaxed);
        const unsigned depth = m_state.depth.load(std::memory_order_relaxed) + 1;
        m_state.depth.store(depth, std::memory_order_relaxed);
        return depth;
    }

    /// Ends a bracket entered at DEPTH.
    void leave(unsigned depth) noexcept
    {
        if (depth == 1 && (m_hasRemoved | m_hasJoined | m_releasedWhileFiring)) [[unlikely]] {
            closeOutermost();
            return;
        }
        // The last touch: a release on another thread may free the notification after it.
        m_state.depth.store(depth - 1, std::memory_order_release);
        if (depth == 1)
            outermostEnded();
    }

    /// After the last touch of an outermost firing: frees what was handed over to this thread
    /// meanwhile. A release that hands a notification over makes every thread's store of its depth
    /// seen before it reads the depth again, so the store must stay before the count's load here,
    /// and then one of the two threads sees the other.
    static void outermostEnded() noexcept
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (NotificationDetail::handedOverCount.load(std::memory_order_relaxed) != 0) [[unlikely]]
            NotificationDetail::freeHandedOver();
    }

    /// The end of an outermost bracket that left work behind: the list to settle, or the
    /// notification to free.
    [[gnu::noinline]] void closeOutermost() noexcept
    {
        if (m_hasRemoved || m_hasJoined)
            settle();
        if (m_releasedWhileFiring) {
            delete this;
            return;
        }
        m_state.depth.store(0, std::memory_order_release);
        outermostEnded();
    }

    void released() noexcept
    {
        // Acquired, so that what the last firing did to the lists on another thread, after that
        // thread had let its own reference go, is seen by the destruction here.
        if (m_state.depth.load(std::memory_order_acquire) == 0) {
            delete this;
            return;
        }
        if (m_state.thread.load(std::memory_order_relaxed) == NotificationDetail::currentThread()) {
            m_releasedWhileFiring = true;
            return;
        }
        NotificationDetail::handOver(m_state, *this);
    }

    template <class Function>
    void add(const void* key, Function&& function)
    {
        if (!key || NotificationDetail::isEmpty(function) || isSubscribed(key))
            return;
        if (firing()) {
            m_joining.emplace_back(key, std::forward<Function>(function));
            m_hasJoined = true;
        } else {
            m_subscribers.emplace_back(key, std::forward<Function>(function));
        }
    }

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

    /// Drops the subscribers removed and adds those that joined while a firing was under way.
    /// Called by the outermost bracket before it closes.
    ///
    /// A dropped callback may own something whose destruction leaves, joins or fires this
    /// notification. It is destroyed only once it is out of the list, and meanwhile the list keeps
    /// still as during a firing; what its destruction did is settled in the next round.
    void settle()
    {
        while (m_hasRemoved || !m_joining.empty()) {
            m_hasRemoved = false;
            // Gather the removed at the end, keeping the order of the others, and destroy no
            // callback while they move.
            auto kept = m_subscribers.begin();
            for (auto it = m_subscribers.begin(); it != m_subscribers.end(); ++it) {
                if (!it->key)
                    continue;
                if (it != kept) {
                    Subscriber moving(std::move(*kept));
                    *kept = std::move(*it);
                    *it = std::move(moving);
                }
                ++kept;
            }
            while (!m_subscribers.empty() && !m_subscribers.back().key) {
                Subscriber dying(std::move(m_subscribers.back()));
                m_subscribers.pop_back();
            }
            // Joining may go on while removed joiners are destroyed.
            for (std::size_t i = 0; i < m_joining.size(); ++i) {
                if (m_joining[i].key) {
                    m_subscribers.push_back(std::move(m_joining[i]));
                } else {
                    Subscriber dying(std::move(m_joining[i]));
                }
            }
            m_joining.clear();
        }
        m_hasJoined = false;
    }

    std::vector<Subscriber> m_subscribers;
    std::vector<Subscriber> m_joining;
    NotificationDetail::FiringState m_state;
    bool m_hasRemoved = false;
    bool m_hasJoined = false;
    bool m_releasedWhileFiring = false;
    bool m_firingsHoldIt = true;
};

/// A notification member of a model object, made when it is first needed: when something
/// subscribes, or takes it as a `std::shared_ptr`. From then on it is the same notification for
/// the object's life, unless the object resets or replaces it. Firing one that nobody has needed
/// yet does nothing and makes nothing, so that an object whose companions do not ask for a
/// notification pays nothing for it.
///
/// `->` reaches the notification's own operations through the field, which fires and asks without
/// making it. It is made on the owner's thread, as subscriptions are.
template <class... Args>
class NotificationField {
public:
    using Pointer = std::shared_ptr<Notification<Args...>>;

    NotificationField() = default;
    /// Shares the notification given; a null one is made when it is needed.
    explicit NotificationField(Pointer notification)
        : m_notification(std::move(notification))
    {
    }
    /// A copy shares the notification, which is made for it if need be.
    NotificationField(const NotificationField& other)
        : m_notification(other.get())
    {
    }
    NotificationField& operator=(const NotificationField& other)
    {
        m_notification = other.get();
        return *this;
    }
    NotificationField& operator=(Pointer notification)
    {
        m_notification = std::move(notification);
        return *this;
    }
    void reset() { m_notification.reset(); }

    /// The notification, made now if it was not yet.
    const Pointer& get() const
    {
        if (!m_notification)
            m_notification = Notification<Args...>::make();
        return m_notification;
    }
    operator const Pointer&() const { return get(); }
    /// Null until the notification is needed.
    const Pointer& ifMade() const { return m_notification; }

    const NotificationField* operator->() const { return this; }

    void notify(Args... args) const
    {
        if (m_notification)
            m_notification->notify(std::forward<Args>(args)...);
    }
    template <class Function>
    void subscribe(const void* key, Function&& function) const
    {
        get()->subscribe(key, std::forward<Function>(function));
    }
    void unsubscribe(const void* key) const
    {
        if (m_notification)
            m_notification->unsubscribe(key);
    }
    bool isSubscribed(const void* key) const { return m_notification && m_notification->isSubscribed(key); }
    std::size_t subscriberCount() const { return m_notification ? m_notification->subscriberCount() : 0; }

private:
    mutable Pointer m_notification;
};

/// A field of a model object that announces itself through a notification it shares with its
/// owner. The owner reads the value directly and chooses the setter: `set` announces every call,
/// `change` only a new value. Made with an owner alone, the field has a notification of its own;
/// made with one of the owner's notification members, it announces through that member, which
/// must outlive it. Either is made when first needed. Given a null notification, the value is
/// stored and nobody hears of it.
template <class T>
class NotifiedValue {
public:
    NotifiedValue(T initial, ScNotifier* owner)
        : m_value(std::move(initial))
        , m_owner(owner)
        , m_own()
    {
    }

    NotifiedValue(T initial, const NotificationField<T>& member, ScNotifier* owner)
        : m_value(std::move(initial))
        , m_throughMember(true)
        , m_owner(owner)
        , m_member(&member)
    {
    }

    NotifiedValue(T initial, std::shared_ptr<Notification<T>> notification, ScNotifier* owner)
        : m_value(std::move(initial))
        , m_silent(!notification)
        , m_owner(owner)
        , m_own(std::move(notification))
    {
    }

    /// A copy shares the notification, made for it if need be, so that it may outlive the member
    /// the other announced through.
    NotifiedValue(const NotifiedValue& other)
        : m_value(other.m_value)
        , m_silent(other.m_silent)
        , m_owner(other.m_owner)
        , m_own(other.notification())
    {
    }
    NotifiedValue& operator=(const NotifiedValue& other)
    {
        if (this != &other) {
            auto notification = other.notification();
            if (!m_throughMember)
                m_own.~NotificationField();
            ::new (static_cast<void*>(&m_own)) NotificationField<T>(std::move(notification));
            m_throughMember = false;
            m_value = other.m_value;
            m_silent = other.m_silent;
            m_owner = other.m_owner;
        }
        return *this;
    }
    ~NotifiedValue()
    {
        if (!m_throughMember)
            m_own.~NotificationField();
    }

    const T& get() const { return m_value; }
    operator const T&() const { return m_value; }
    ScNotifier* owner() const { return m_owner; }
    /// Made now if it was not yet; null for a silent field.
    const std::shared_ptr<Notification<T>>& notification() const { return m_silent ? m_own.ifMade() : field().get(); }

    /// Stores the value and notifies every subscriber with it, changed or not.
    void set(T value)
    {
        m_value = std::move(value);
        field().notify(m_value);
    }

    /// Stores without telling anybody: for an owner that was destroyed and tells nothing more.
    void store(T value) { m_value = std::move(value); }

    /// Stores and notifies only when the value differs from the stored one; answers whether it did.
    bool change(T value)
    {
        if (m_value == value)
            return false;
        set(std::move(value));
        return true;
    }

private:
    const NotificationField<T>& field() const { return m_throughMember ? *m_member : m_own; }

    T m_value;
    bool m_throughMember = false;
    bool m_silent = false;
    ScNotifier* m_owner;
    // A field announces through the owner's member or through its own notification, never both.
    union {
        const NotificationField<T>* m_member;
        NotificationField<T> m_own;
    };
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

template <class T>
T ask(const NotificationField<T&>& question, std::type_identity_t<T> fallback)
{
    question.notify(fallback);
    return fallback;
}

} // namespace Kv
