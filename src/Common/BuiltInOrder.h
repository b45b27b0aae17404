#pragma once

// Objects that a member of the start-up list builds one after another and undoes last first.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Kv {

/// Owns objects in the order they were added and destroys them in reverse, on `clear` or with
/// itself, so that each destructor still finds in place what was built before it. A vector alone
/// would destroy its elements first to last.
///
///     BuiltInOrder<Kr::InterfaceRegister> interfaces;
///     for (const Kr::InterfaceIdentity& entry : entries)
///         interfaces.add(std::make_unique<Kr::InterfaceRegister>(entry));
template <class Object>
class BuiltInOrder {
public:
    BuiltInOrder() = default;
    ~BuiltInOrder() { clear(); }
    BuiltInOrder(const BuiltInOrder&) = delete;
    BuiltInOrder& operator=(const BuiltInOrder&) = delete;

    void reserve(std::size_t count) { m_objects.reserve(count); }
    /// Takes the object over; a null one is not kept.
    void add(std::unique_ptr<Object> object)
    {
        if (object)
            m_objects.push_back(std::move(object));
    }
    std::size_t size() const { return m_objects.size(); }

    void clear()
    {
        while (!m_objects.empty())
            m_objects.pop_back();
    }

private:
    std::vector<std::unique_ptr<Object>> m_objects;
};

/// An object of any class, so that one `BuiltInOrder<AnyObject>` keeps objects of several classes
/// in the one order in which they were built.
class AnyObject {
public:
    virtual ~AnyObject() = default;
};

namespace detail {

template <class Value>
class HeldObject final : public AnyObject {
public:
    template <class... Args>
    explicit HeldObject(Args&&... args)
        : m_value(std::forward<Args>(args)...)
    {
    }

private:
    Value m_value;
};

} // namespace detail

/// A `Value` built from the arguments, held as an `AnyObject`; destroying that destroys the value.
template <class Value, class... Args>
std::unique_ptr<AnyObject> makeAnyObject(Args&&... args)
{
    return std::make_unique<detail::HeldObject<Value>>(std::forward<Args>(args)...);
}

} // namespace Kv
