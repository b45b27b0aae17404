#pragma once

#include "Common/Export.h"

#include <cstdint>
#include <string>

namespace Kv {

/// The settings of a spin box: the kind of its value, its range, initial value and step, and the
/// units text shown after an integer value. Only the group of the spin's kind is meaningful; the
/// typed constructors set the other two to zero. A plain value, copied freely.
class KV_API Spin {
public:
    enum Kind : std::int32_t { NoValue = 0, Float = 1, Int = 2, Double = 3 };

    /// No value.
    explicit Spin(bool enabled);
    Spin(bool enabled, int minimum, int maximum, int initial, int step);
    Spin(bool enabled, float minimum, float maximum, float initial, float step);
    Spin(bool enabled, double minimum, double maximum, double initial, double step);

    bool isNoValue() const { return m_kind == NoValue; }
    bool isFloat() const { return m_kind == Float; }
    bool isInt() const { return m_kind == Int; }
    bool isDouble() const { return m_kind == Double; }
    Kind kind() const { return m_kind; }

    /// Whether the value is of the spin's kind and within its range, both ends included.
    bool valid(int value) const;
    bool valid(float value) const;
    bool valid(double value) const;
    /// Whether the settings are usable: a range that is not empty, an initial value inside it and a
    /// step above 0 (at least 1 for integers). A spin without value is always usable.
    bool valid() const;

    /// Takes VALUE as the initial value when it lies within the range (an integer spin truncates it
    /// toward zero first; NaN, or a value beyond the integer range, lies outside) and never clamps
    /// it. An integer spin builds the text of the whole number, with a blank and UNITS after it when
    /// there are units; the others build the GIVEN text. A built text that is not empty makes UNITS
    /// the spin's units text. Answers GIVEN when RETURNGIVEN, else the built text.
    std::wstring spinValue(double value, const std::wstring& units, const std::wstring& given, bool returnGiven);

    /// The flags the user interface reads; the library only keeps them.
    bool enabled() const { return m_enabled; }
    /// True when made by a typed constructor.
    bool longPress() const { return m_longPress; }
    const std::wstring& unitsText() const { return m_unitsText; }

    float floatMinimum() const { return m_floatMinimum; }
    float floatMaximum() const { return m_floatMaximum; }
    float floatInitial() const { return m_floatInitial; }
    float floatStep() const { return m_floatStep; }
    int intMinimum() const { return m_intMinimum; }
    int intMaximum() const { return m_intMaximum; }
    int intInitial() const { return m_intInitial; }
    int intStep() const { return m_intStep; }
    double doubleMinimum() const { return m_doubleMinimum; }
    double doubleMaximum() const { return m_doubleMaximum; }
    double doubleInitial() const { return m_doubleInitial; }
    double doubleStep() const { return m_doubleStep; }

    friend bool operator==(const Spin&, const Spin&) = default;

private:
    bool m_enabled;
    Kind m_kind = NoValue;
    float m_floatMinimum = 0;
    float m_floatMaximum = 0;
    float m_floatInitial = 0;
    float m_floatStep = 0;
    std::int32_t m_intMinimum = 0;
    std::int32_t m_intMaximum = 0;
    std::int32_t m_intInitial = 0;
    std::int32_t m_intStep = 0;
    double m_doubleMinimum = 0;
    double m_doubleMaximum = 0;
    double m_doubleInitial = 0;
    double m_doubleStep = 0;
    bool m_longPress = false;
    std::wstring m_unitsText;
};

} // namespace Kv
