#pragma once

#include "Common/Export.h"
#include "Inputs/CommandInputBase.h"

#include <string>
#include <vector>

namespace Kv {

/// An input that holds an ordered list of values of type T (int or float) and changes one at a
/// time. During the change bracket of a value `indexOfChangingValue` names it, so that listeners and
/// the transcript see which value moved. The whole list is remembered as one text between runs.
template <class T>
class CommandInputEx : public CommandInputBase {
public:
    /// The index must be valid.
    const T& value(int index) const { return m_values[static_cast<std::size_t>(index)]; }
    /// Ignores an index out of range, an equal value and a value `isValueValid` refuses.
    void value(int index, const T& v);
    const std::vector<T>& values() const { return m_values; }
    int numberOfValues() const { return static_cast<int>(m_values.size()); }
    bool isIndexValid(int index) const { return index >= 0 && index < numberOfValues(); }
    /// −1 outside the change bracket of a value.
    int indexOfChangingValue() const { return m_indexOfChangingValue; }
    bool isChangingValue() const { return m_indexOfChangingValue >= 0; }

    /// Whether the value may take that position among the current values.
    virtual bool isValueValid(int index, const T& v) const { return isValueValidAmong(index, v, m_values); }

    /// False when nothing is remembered; otherwise applies what it can and answers true.
    bool restoreLastSetting() override;
    void updateLastSetting() override;

protected:
    CommandInputEx(CommandInputSet* set, std::uint8_t id, Info* info);

    /// Appends without change bracket or notification; answers the new index.
    int addValue(const T& v);
    /// Whether the value may stand at that position of the given list.
    virtual bool isValueValidAmong(int /*index*/, const T& /*v*/, const std::vector<T>& /*values*/) const
    {
        return true;
    }
    /// Sets the leading values to those given, as far as the input has values. When the given values
    /// are valid together they all go through, in whatever order lets each pass its neighbours;
    /// otherwise each is tried once, first to last, against its neighbours as they then stand.
    /// False when a listener destroyed the input on the way: the caller must then leave it alone.
    bool applyValues(const std::vector<T>& given);

private:
    /// `value` that answers false when a listener destroyed the input.
    bool assign(int index, const T& v);
    /// The change bracket of one value; false when a listener destroyed the input.
    bool store(int index, const T& v);

    std::vector<T> m_values;
    int m_indexOfChangingValue = -1;
};

extern template class KV_API CommandInputEx<int>;
extern template class KV_API CommandInputEx<float>;

} // namespace Kv
