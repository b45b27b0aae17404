#pragma once

#include <atomic>
#include <utility>

namespace Kr {

/// Base of a payload shared by value handles: an atomic count of the handles that hold it.
class SharedData {
public:
    SharedData() = default;
    /// A copied payload starts unshared.
    SharedData(const SharedData&) noexcept {}
    SharedData& operator=(const SharedData&) noexcept { return *this; }

    void ref() const { m_refs.fetch_add(1, std::memory_order_relaxed); }
    /// False once the last handle has let go.
    bool deref() const { return m_refs.fetch_sub(1, std::memory_order_acq_rel) != 1; }
    int refCount() const { return m_refs.load(std::memory_order_relaxed); }

protected:
    ~SharedData() = default;

private:
    mutable std::atomic<int> m_refs{0};
};

/// A handle to a payload T derived from `SharedData`: copies share the payload, and the last
/// handle deletes it. Never null once made with a payload.
template <class T>
class SharedDataPointer {
public:
    explicit SharedDataPointer(T* data)
        : m_data(data)
    {
        if (m_data)
            m_data->ref();
    }
    SharedDataPointer(const SharedDataPointer& other)
        : SharedDataPointer(other.m_data)
    {
    }
    SharedDataPointer& operator=(const SharedDataPointer& other)
    {
        SharedDataPointer copy(other);
        std::swap(m_data, copy.m_data);
        return *this;
    }
    ~SharedDataPointer()
    {
        if (m_data && !m_data->deref())
            delete m_data;
    }

    T* get() const { return m_data; }
    T* operator->() const { return m_data; }
    T& operator*() const { return *m_data; }

private:
    T* m_data;
};

} // namespace Kr
