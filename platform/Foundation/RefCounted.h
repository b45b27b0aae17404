#pragma once

#include "Foundation/Object.h"

#include <atomic>
#include <compare>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace Kr {

namespace detail {
/// Shared between an object and its passive references; cleared when the object dies.
struct Liveness {
    bool alive = true;
    /// Whether the living object is in use, for the kinds that keep this mark (an entity: while it
    /// is in its design), so that a passive reference tells it without reading the object. Always
    /// true for the other kinds.
    bool inUse = true;
};
} // namespace detail

/// A reference-counted object. The last `release` calls `destroy`, which runs `onPreDelete` and
/// deletes the object. Counting is atomic; passive references are made on one thread.
class KR_PLATFORM_API RefCounted : public Object {
    KR_INTERFACE(Kr::RefCounted, Object)

public:
    void addRef() const { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release() const;
    long refCount() const { return m_refs.load(std::memory_order_relaxed); }

    /// Called once, just before the object is deleted.
    virtual void onPreDelete() {}
    /// Deletes the object; the last `release` calls it.
    virtual void destroy();

    /// The block that tells passive references whether this object still lives; made on first use.
    const std::shared_ptr<detail::Liveness>& liveness() const;

protected:
    RefCounted() = default;
    RefCounted(const RefCounted&) {}
    RefCounted& operator=(const RefCounted&) { return *this; }
    ~RefCounted() override;

private:
    mutable std::atomic<long> m_refs{0};
    mutable std::shared_ptr<detail::Liveness> m_liveness;
};

template <class T>
class StrongRefCreator;

/// An owning reference to a reference-counted object. Ordered and hashed by address.
template <class T>
class StrongRef {
public:
    StrongRef() = default;
    StrongRef(std::nullptr_t) {}
    StrongRef(T* object)
        : m_object(object)
    {
        if (m_object)
            m_object->addRef();
    }
    StrongRef(const StrongRef& other)
        : StrongRef(other.m_object)
    {
    }
    StrongRef(StrongRef&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> StrongRef(const StrongRef<U>& other)
        : StrongRef(other.get())
    {
    }
    /// Adopts the one reference that the creator carries.
    template <class U>
    requires std::is_convertible_v<U*, T*> StrongRef(StrongRefCreator<U>&& creator)
        : m_object(creator.release())
    {
    }
    ~StrongRef() { reset(); }

    StrongRef& operator=(StrongRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    void reset()
    {
        if (auto* object = std::exchange(m_object, nullptr))
            object->release();
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    friend bool operator==(const StrongRef& a, const StrongRef& b) { return a.m_object == b.m_object; }
    friend auto operator<=>(const StrongRef& a, const StrongRef& b)
    {
        return std::compare_three_way{}(a.m_object, b.m_object);
    }

private:
    T* m_object = nullptr;
};

/// A newly made object that carries one strong reference, or nothing; a `StrongRef` adopts it.
template <class T>
class StrongRefCreator {
public:
    StrongRefCreator() = default;
    StrongRefCreator(std::nullptr_t) {}
    explicit StrongRefCreator(T* object)
        : m_object(object)
    {
        if (m_object)
            m_object->addRef();
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> StrongRefCreator(StrongRefCreator<U>&& other)
        : m_object(other.release())
    {
    }
    StrongRefCreator(StrongRefCreator&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    StrongRefCreator& operator=(StrongRefCreator&& other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    StrongRefCreator(const StrongRefCreator&) = delete;
    StrongRefCreator& operator=(const StrongRefCreator&) = delete;
    ~StrongRefCreator()
    {
        if (m_object)
            m_object->release();
    }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    /// Hands the reference over to the caller.
    T* release() { return std::exchange(m_object, nullptr); }

private:
    T* m_object = nullptr;
};

/// Makes a `T` and hands it over with one strong reference.
template <class T, class... Args>
StrongRefCreator<T> makeStrong(Args&&... args)
{
    return StrongRefCreator<T>(new T(std::forward<Args>(args)...));
}

/// A non-owning reference that reads null once its target has died. Its identity (the address it
/// was made with), order and hash never change, so it stays a valid key in ordered and hashed
/// containers after the target is gone.
template <class T>
class PassiveRef {
public:
    PassiveRef() = default;
    PassiveRef(std::nullptr_t) {}
    PassiveRef(T* object)
        : m_object(object)
        , m_liveness(object ? object->liveness() : nullptr)
    {
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> PassiveRef(const PassiveRef<U>& other)
        : m_object(other.identity())
        , m_liveness(other.livenessBlock())
    {
    }

    /// The target, or null once it has died.
    T* get() const { return m_liveness && m_liveness->alive ? m_object : nullptr; }
    T* getTarget() const { return get(); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool isValid() const { return get() != nullptr; }
    /// The address this reference was made with, alive or not.
    T* identity() const { return m_object; }
    const std::shared_ptr<detail::Liveness>& livenessBlock() const { return m_liveness; }

    friend bool operator==(const PassiveRef& a, const PassiveRef& b)
    {
        return a.m_object == b.m_object && a.m_liveness == b.m_liveness;
    }
    friend auto operator<=>(const PassiveRef& a, const PassiveRef& b)
    {
        if (auto order = std::compare_three_way{}(a.m_object, b.m_object); order != 0)
            return order;
        return std::compare_three_way{}(a.m_liveness.get(), b.m_liveness.get());
    }

private:
    T* m_object = nullptr;
    std::shared_ptr<detail::Liveness> m_liveness;
};

} // namespace Kr

template <class T>
struct std::hash<Kr::StrongRef<T>> {
    size_t operator()(const Kr::StrongRef<T>& ref) const noexcept { return std::hash<T*>{}(ref.get()); }
};

template <class T>
struct std::hash<Kr::PassiveRef<T>> {
    size_t operator()(const Kr::PassiveRef<T>& ref) const noexcept { return std::hash<T*>{}(ref.identity()); }
};
