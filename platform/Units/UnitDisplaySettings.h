#pragma once

#include "Foundation/Export.h"

#include <cstdint>

namespace Kr::Units {

/// How lengths are written: as decimals, or as whole and fractional parts.
enum ELengthDisplay { eLengthDecimal = 0, eLengthFractional = 1 };
/// How angles are written: as decimals, or in degrees, minutes and seconds.
enum EDegreeDisplay { eDegreeDecimal = 0, eDegreeMinutesSeconds = 1 };

/// The precision and unit display with which values are shown: a plain copyable value. `get` is the
/// settings the user chose for this process; `standard` the settings of a fresh installation.
/// Texts written with any settings stay readable by the expression parser: the decimal point and
/// the fractional and degree-minute forms are recorded for the dialog, while the texts themselves
/// always use a full stop and decimals.
class KR_PLATFORM_API UnitDisplaySettings {
public:
    UnitDisplaySettings() = default;

    static const UnitDisplaySettings& get();
    /// Replaces the process-wide settings that `get` answers.
    static void set(const UnitDisplaySettings& settings);
    static const UnitDisplaySettings& standard();

    uint16_t generalPrecision() const { return m_generalPrecision; }
    void generalPrecision(uint16_t value) { m_generalPrecision = value; }
    int16_t maximumDigits() const { return m_maximumDigits; }
    void maximumDigits(int16_t value) { m_maximumDigits = value; }
    bool invertDirection() const { return m_invertDirection; }
    void invertDirection(bool value) { m_invertDirection = value; }
    bool interactiveRender() const { return m_interactiveRender; }
    void interactiveRender(bool value) { m_interactiveRender = value; }
    uint16_t scientificPrecision() const { return m_scientificPrecision; }
    void scientificPrecision(uint16_t value) { m_scientificPrecision = value; }
    ELengthDisplay lengthDisplay() const { return m_lengthDisplay; }
    void lengthDisplay(ELengthDisplay value) { m_lengthDisplay = value; }
    EDegreeDisplay degreeDisplay() const { return m_degreeDisplay; }
    void degreeDisplay(EDegreeDisplay value) { m_degreeDisplay = value; }
    bool scientificNotation() const { return m_scientificNotation; }
    void scientificNotation(bool value) { m_scientificNotation = value; }
    bool compressUnits() const { return m_compressUnits; }
    void compressUnits(bool value) { m_compressUnits = value; }
    uint16_t angularPrecision() const { return m_angularPrecision; }
    void angularPrecision(uint16_t value) { m_angularPrecision = value; }
    bool isDecimalPointFullStop() const { return m_decimalPoint == L'.'; }
    wchar_t decimalPoint() const { return m_decimalPoint; }
    void decimalPoint(wchar_t value) { m_decimalPoint = value; }
    bool shouldDisplayAbbreviation() const { return m_displayAbbreviation; }
    void displayAbbreviated(bool value) { m_displayAbbreviation = value; }
    bool shouldDisplaySymbol() const { return m_displaySymbol; }
    void displaySymbol(bool value) { m_displaySymbol = value; }
    bool specifiedByNode() const { return m_specifiedByNode; }
    void specifiedByNode(bool value) { m_specifiedByNode = value; }
    bool hideTrailingZeroes() const { return m_hideTrailingZeroes; }
    void hideTrailingZeroes(bool value) { m_hideTrailingZeroes = value; }
    uint16_t minimumPrecision() const { return m_minimumPrecision; }
    void minimumPrecision(uint16_t value) { m_minimumPrecision = value; }
    /// Magnitudes at or above this are written in scientific notation; 0 turns the rule off.
    double useScientificNotationAboveThreshold() const { return m_scientificAbove; }
    void useScientificNotationAboveThreshold(double value) { m_scientificAbove = value; }
    /// Non-zero magnitudes below this are written in scientific notation; 0 turns the rule off.
    double useScientificNotationBelowThreshold() const { return m_scientificBelow; }
    void useScientificNotationBelowThreshold(double value) { m_scientificBelow = value; }
    int16_t materialUnitDisplay() const { return m_materialUnitDisplay; }
    void materialUnitDisplay(int16_t value) { m_materialUnitDisplay = value; }

    friend bool operator==(const UnitDisplaySettings&, const UnitDisplaySettings&) = default;

private:
    uint16_t m_generalPrecision = 3;
    int16_t m_maximumDigits = 15;
    bool m_invertDirection = false;
    bool m_interactiveRender = false;
    uint16_t m_scientificPrecision = 3;
    ELengthDisplay m_lengthDisplay = eLengthDecimal;
    EDegreeDisplay m_degreeDisplay = eDegreeDecimal;
    bool m_scientificNotation = false;
    bool m_compressUnits = false;
    uint16_t m_angularPrecision = 2;
    wchar_t m_decimalPoint = L'.';
    bool m_displayAbbreviation = true;
    bool m_displaySymbol = false;
    bool m_specifiedByNode = false;
    bool m_hideTrailingZeroes = true;
    uint16_t m_minimumPrecision = 0;
    double m_scientificAbove = 1e15;
    double m_scientificBelow = 0;
    int16_t m_materialUnitDisplay = 0;
};

} // namespace Kr::Units
