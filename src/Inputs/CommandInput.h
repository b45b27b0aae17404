#pragma once

#include "Common/Export.h"
#include "Geometry/OvGeMatrix3d.h"
#include "Geometry/OvGePoint3d.h"
#include "Inputs/CommandInputBase.h"
#include "Units/Tolerance.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace Kv {

/// The equality by which a typed input tells a new value from the stored one. Plain `==` unless an
/// instance needs another; an input kind with a value type of its own may specialise it.
template <class T>
struct CommandInputValueEquality {
    static bool equal(const T& a, const T& b) { return a == b; }
};

template <>
struct CommandInputValueEquality<double> {
    static bool equal(double a, double b) { return Kr::Utility::essentiallyEqual(a, b); }
};

/// An input that holds one value of type T. Every assignment through `value` runs the input's
/// value-change bracket, so listeners see begin, changed and end; an equal value changes nothing
/// unless forced or the value is marked unset.
template <class T>
class CommandInput : public CommandInputBase {
public:
    const T& value() const { return m_value; }

    void value(const T& v, bool force = false) { assign(v, force); }
    /// The same, taking the value over where it is changed rather than copying it.
    void value(T&& v, bool force = false) { assign(std::move(v), force); }

    /// For double the second value is a tolerance: without force a change smaller than it is
    /// ignored. Other instances ignore it.
    void value(const T& v, const T& second, bool force)
    {
        if constexpr (std::is_same_v<T, double>) {
            if (force)
                value(v, true);
            else if (std::fabs(v - m_value) >= second)
                value(v, false);
        } else {
            (void)second;
            value(v, force);
        }
    }

    /// Stores the value without bracket, events, hooks or notifications.
    void initialize(const T& v) { m_value = v; }
    using CommandInputBase::initialize;

    bool matches(const T& v) const { return CommandInputValueEquality<T>::equal(m_value, v); }

protected:
    CommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
        : CommandInputBase(set, id, info)
        , m_value()
    {
    }

private:
    template <class V>
    void assign(V&& v, bool force)
    {
        if (valueUnset())
            valueUnset(false);
        else if (!force && matches(v))
            return;
        const Call call(*this);
        if (!beginChange())
            return;
        m_value = std::forward<V>(v);
        onChanging();
        if (changed())
            endChange();
    }

    T m_value;
};

extern template class KV_API CommandInput<std::int32_t>;
extern template class KV_API CommandInput<double>;
extern template class KV_API CommandInput<bool>;
extern template class KV_API CommandInput<std::wstring>;
extern template class KV_API CommandInput<OvGeMatrix3d>;
extern template class KV_API CommandInput<OvGePoint3d>;

} // namespace Kv
