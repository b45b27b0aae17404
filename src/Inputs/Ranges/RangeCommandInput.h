#pragma once

#include "Common/Export.h"
#include "Inputs/Ranges/CommandInputEx.h"

#include <string>
#include <vector>

namespace Kr::Units {
class ComplexUnit;
}

namespace Kv {

class ToolTipInfo;

/// The values of a slider between a lower and an upper limit, optionally restricted to a list of
/// allowed values and held in units. A value is valid at a position when it lies strictly between
/// its neighbours, within the limits (to 1e-6) and near an allowed value; the list of values thus
/// stays strictly rising. Moving a limit touches no value. Owns its units.
template <class T>
class RangeCommandInput : public CommandInputEx<T> {
public:
    /// Which limit `limitModified` reports.
    enum ChangingLimit : int { eNoLimitChanging = -1, eMinChanging = 0, eMaxChanging = 1 };

    const T& getMin() const { return m_min; }
    const T& getMax() const { return m_max; }
    const std::vector<T>& getValueList() const { return m_valueList; }
    bool hasValueList() const { return !m_valueList.empty(); }
    const Kr::Units::ComplexUnit* inputUnits() const { return m_inputUnits; }
    bool showUnit() const { return m_showUnit; }
    const std::wstring& unit() const { return m_unit; }
    bool isChangingLimit() const { return m_changingLimit != eNoLimitChanging; }
    bool isChangingMin() const { return m_changingLimit == eMinChanging; }
    bool isChangingMax() const { return m_changingLimit == eMaxChanging; }

    /// Only a new limit below the maximum, without a value list and outside another limit change,
    /// on an input not destroyed.
    void setMin(const T& value);
    /// Only a new limit above the minimum, without a value list and outside another limit change,
    /// on an input not destroyed.
    void setMax(const T& value);
    /// Takes the units over, releasing those held; converts nothing.
    void inputUnits(Kr::Units::ComplexUnit* units, bool show);

    bool isValueValid(int index, const T& v) const override { return isValueValidAmong(index, v, this->values()); }
    /// The exact check of a one- or two-value slider.
    bool checkValue(int index, const T& v) const;
    bool doesValueListContain(const T& v) const;

    virtual void onUpdateRangeTooltip(ToolTipInfo& /*tooltip*/) {}

protected:
    RangeCommandInput(CommandInputSet* set, std::uint8_t id, Info* info, const T& min, const T& max,
                      const std::vector<T>& values);
    /// The list needs at least one entry; the limits are its ends.
    RangeCommandInput(CommandInputSet* set, std::uint8_t id, Info* info, const std::vector<T>& valueList,
                      const std::vector<T>& values);
    ~RangeCommandInput() override;

    bool isValueValidAmong(int index, const T& v, const std::vector<T>& values) const override;
    void unit(const std::wstring& text) { m_unit = text; }

    virtual void onInputUnitsChanged() {}
    virtual void limitModified() {}

    /// Moves both limits so that neither is refused against the other's old place. False when a
    /// listener of a move destroyed the input: the caller must then leave it alone.
    bool moveLimits(const T& min, const T& max);

private:
    static bool isEqual(const T& a, const T& b);
    void applyInitialValues(std::vector<T> values);
    void moveLimit(T& limit, const T& value, ChangingLimit which);

    T m_min;
    T m_max;
    std::vector<T> m_valueList;
    Kr::Units::ComplexUnit* m_inputUnits = nullptr;
    bool m_showUnit = true;
    std::wstring m_unit;
    ChangingLimit m_changingLimit = eNoLimitChanging;
};

extern template class KV_API RangeCommandInput<int>;
extern template class KV_API RangeCommandInput<float>;

} // namespace Kv
