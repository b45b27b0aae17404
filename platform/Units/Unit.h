#pragma once

#include "Foundation/Export.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Kr::Units {

class UnitDisplaySettings;

/// The base quantities that units measure. Internal units are centimetres and radians.
enum class BaseQuantity { Length = 0, Angle = 1 };
inline constexpr size_t kBaseQuantityCount = 2;

/// The exponents of the base quantities of a value: length² is {2, 0}, a plain number {0, 0}.
struct Dimension {
    std::array<int, kBaseQuantityCount> exponents{};

    static Dimension of(BaseQuantity quantity, int exponent = 1)
    {
        Dimension d;
        d.exponents[static_cast<size_t>(quantity)] = exponent;
        return d;
    }
    bool isUnitless() const { return *this == Dimension{}; }
    friend bool operator==(const Dimension&, const Dimension&) = default;
};

/// What `Unit::reconstructString` writes: the value and its unit, the value alone, or the unit alone.
enum EUnitDisplayMode { eValueAndUnit = 0, eValueOnly = 1, eUnitOnly = 2 };

/// A unit in which values are written. Values are held in internal units; a unit converts them.
class KR_PLATFORM_API Unit {
public:
    virtual ~Unit() = default;

    virtual Dimension dimension() const = 0;
    /// How many internal units one of this unit is.
    virtual double factor() const = 0;
    /// The unit's text as expressions read it ("mm", "mm^2", "deg"); empty for a plain number.
    virtual std::wstring abbreviation() const = 0;

    double toInternal(double value) const { return value * factor(); }
    double toThisUnit(double internalValue) const { return internalValue / factor(); }

    /// `internalValue` written in this unit. The number follows the settings' precision, except
    /// that a rounded text that would not read back as the value is written exactly instead.
    std::wstring reconstructString(double internalValue, EUnitDisplayMode mode,
                                   const UnitDisplaySettings& settings) const;

    /// The unit's text under the settings (symbol, abbreviation or name); `plural` for values other than 1.
    virtual std::wstring displayText(const UnitDisplaySettings& settings, bool plural) const;
};

/// One named unit of one base quantity. The units are fixed for the life of the process and
/// passed by address; `find` looks one up by any of its spellings.
class KR_PLATFORM_API SimpleUnit : public Unit {
public:
    SimpleUnit(BaseQuantity quantity, double factor, std::wstring abbreviation, std::wstring name,
               std::wstring pluralName, std::wstring symbol = {});

    BaseQuantity quantity() const { return m_quantity; }
    Dimension dimension() const override { return Dimension::of(m_quantity); }
    double factor() const override { return m_factor; }
    std::wstring abbreviation() const override { return m_abbreviation; }
    const std::wstring& name() const { return m_name; }
    const std::wstring& symbol() const { return m_symbol; }

    /// The unit spelled `text` (abbreviation, name, plural name or symbol), or null.
    static const SimpleUnit* find(std::wstring_view text);
    /// Every unit, lengths first.
    static const std::vector<const SimpleUnit*>& all();

    static const SimpleUnit& millimeter();
    static const SimpleUnit& centimeter();
    static const SimpleUnit& meter();
    static const SimpleUnit& inch();
    static const SimpleUnit& foot();
    static const SimpleUnit& radian();
    static const SimpleUnit& degree();

    std::wstring displayText(const UnitDisplaySettings& settings, bool plural) const override;

private:
    BaseQuantity m_quantity;
    double m_factor;
    std::wstring m_abbreviation;
    std::wstring m_name;
    std::wstring m_pluralName;
    std::wstring m_symbol;
};

/// The degree, the unit of angles that dialogs show.
struct KR_PLATFORM_API UnitDegree {
    static const SimpleUnit& get() { return SimpleUnit::degree(); }
};

/// A product of powers of simple units, at most one unit per base quantity ("mm", "mm^2",
/// "mm*deg"); the default one is a plain number. A value type: copy it freely. Units handed
/// over by pointer are owned by the receiver, which releases them with `destroy`.
class KR_PLATFORM_API ComplexUnit : public Unit {
public:
    struct Factor {
        const SimpleUnit* unit = nullptr;
        int exponent = 0;
        friend bool operator==(const Factor&, const Factor&) = default;
    };

    ComplexUnit() = default;
    ComplexUnit(const SimpleUnit& unit, int exponent = 1);

    Dimension dimension() const override;
    double factor() const override;
    std::wstring abbreviation() const override;

    bool isUnitless() const { return dimension().isUnitless(); }
    /// The unit when it is a single simple unit to the first power, else null.
    const SimpleUnit* simpleUnit() const;

    /// The product; where both have a unit of the same quantity, this unit's is kept.
    ComplexUnit times(const ComplexUnit& other) const;
    ComplexUnit inverse() const;
    /// Every exponent multiplied by `exponent`.
    ComplexUnit power(int exponent) const;
    /// Every exponent halved; false when one is odd.
    bool squareRoot(ComplexUnit& out) const;

    ComplexUnit* clone() const { return new ComplexUnit(*this); }
    /// Releases a unit handed over by pointer.
    void destroy() { delete this; }

    friend bool operator==(const ComplexUnit& a, const ComplexUnit& b) { return a.m_factors == b.m_factors; }

    std::wstring displayText(const UnitDisplaySettings& settings, bool plural) const override;

private:
    std::array<Factor, kBaseQuantityCount> m_factors{};
};

} // namespace Kr::Units
