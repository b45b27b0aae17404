#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/Ranges/RangeCommandInput.h"
#include "Units/UnitDisplaySettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Kr::Units {
class ComplexUnit;
}

namespace Kv {

/// What the integer and the float slider do differently, besides their creation.
template <class T>
struct RangeSliderTraits;

template <>
struct KV_API RangeSliderTraits<int> {
    using Shown = int;
    static const wchar_t* const singleValueCommand;
    static const wchar_t* const valuesCommand;
    static std::wstring text(int value);
    /// Truncates toward zero; false when the number is not finite or does not fit.
    static bool fromNumber(double number, int& value);
};

template <>
struct KV_API RangeSliderTraits<float> {
    using Shown = double;
    static const wchar_t* const singleValueCommand;
    static const wchar_t* const valuesCommand;
    /// As a wide stream writes it by default: six significant digits.
    static std::wstring text(float value);
    static bool fromNumber(double number, float& value);
};

/// The slider state both range inputs carry for their companions: spin step, two display texts,
/// unit display settings, whether handle moves are reported, and a list of limits that share a
/// budget of 100. Each change of its values writes one transcript line.
template <class T>
class RangeSliderInput : public RangeCommandInput<T> {
    using Traits = RangeSliderTraits<T>;

public:
    /// (portion, value, flag) of one inserted limit.
    using Limit = std::tuple<int, T, bool>;

    /// 0 for an index outside the values; otherwise the value in internal units.
    T valueAt(int index) const;
    typename Traits::Shown spinStep() const { return m_spinStep.get(); }
    void spinStep(const T& step) { m_spinStep.change(step); }
    /// The first text for true, the second for false.
    const std::wstring& text(bool first) const { return first ? m_texts.first : m_texts.second; }
    void text(const std::wstring& first, const std::wstring& second);
    const Kr::Units::UnitDisplaySettings& unitDisplaySettings() const { return m_unitDisplaySettings; }
    void unitDisplaySettings(const Kr::Units::UnitDisplaySettings& settings);
    bool notifyOnHandleMoved() const { return m_notifyOnHandleMoved; }
    void notifyOnHandleMoved(bool value) { m_notifyOnHandleMoved.change(value); }

    /// Refused unless 1 ≤ portion < the remaining budget and the value lies above the last limit's.
    bool insertLimit(int portion, const T& value, bool flag);
    const std::vector<Limit>& limits() const { return m_limits; }
    int remainingLimitPortion() const { return m_remainingLimitPortion; }

    /// Evaluates a typed expression in the input's units; without units nothing evaluates. Stores
    /// nothing: the caller sets the value.
    bool evaluateString(int index, const std::wstring& text, T& value) const;

    virtual void onLimitChanged() { limitChangedNotification->notify(true); }

    const NotificationField<bool> limitModifiedNotification;
    const NotificationField<std::pair<std::wstring, std::wstring>> textNotification;
    const NotificationField<T> spinStepNotification;
    const NotificationField<std::tuple<int, float, bool>> limitInsertedNotification;
    const NotificationField<Kr::Units::UnitDisplaySettings> unitDisplaySettingsNotification;
    const NotificationField<bool> notifyOnHandleMovedNotification;
    const NotificationField<bool> limitChangedNotification;

protected:
    RangeSliderInput(CommandInputSet* set, std::uint8_t id, Info* info, const T& min, const T& max,
                     const std::vector<T>& values);
    RangeSliderInput(CommandInputSet* set, std::uint8_t id, Info* info, const std::vector<T>& valueList,
                     const std::vector<T>& values);

    void onValidate() override { this->valid(true, false); }
    void onChanged() override { this->changedNotification()->notify(true); }
    void onCreateTranscriptEntry(std::wstring& entry) override;
    void onInputUnitsChanged() override;
    void limitModified() override { limitModifiedNotification->notify(true); }

    /// Finishes a `make`: post-creates, adopting the units before or after as asked.
    template <class Input>
    static Input* finish(Input* input, Kr::Units::ComplexUnit* units, bool adoptBeforePostCreation);

private:
    std::vector<Limit> m_limits;
    int m_remainingLimitPortion = 100;
    NotifiedValue<T> m_spinStep;
    std::pair<std::wstring, std::wstring> m_texts;
    Kr::Units::UnitDisplaySettings m_unitDisplaySettings;
    NotifiedValue<bool> m_notifyOnHandleMoved;
};

extern template class KV_API RangeSliderInput<int>;
extern template class KV_API RangeSliderInput<float>;

template <class T>
template <class Input>
Input* RangeSliderInput<T>::finish(Input* input, Kr::Units::ComplexUnit* units, bool adoptBeforePostCreation)
{
    if (units && adoptBeforePostCreation)
        input->inputUnits(units, true);
    if (!input->postCreation())
        return nullptr;
    if (units && !adoptBeforePostCreation)
        input->inputUnits(units, true);
    return input;
}

/// The integer slider. Its values, limits and allowed values are stored with presets.
class KV_API RangeCommandIntInput : public RangeSliderInput<int> {
    KR_INTERFACE(Kv::RangeCommandIntInput, CommandInputBase)

public:
    Kr::UniqueString* factoryId() const override;

    // Each answers null when the numbers, after conversion into the units, are refused; the units
    // are then left to the caller.
    static RangeCommandIntInput* make(CommandInputSet* set, std::uint8_t id, Info* info, int min, int max, int low,
                                      int high, Kr::Units::ComplexUnit* units);
    static RangeCommandIntInput* make(CommandInputSet* set, std::uint8_t id, Info* info, int min, int max, int value,
                                      Kr::Units::ComplexUnit* units);
    static RangeCommandIntInput* make(CommandInputSet* set, std::uint8_t id, Info* info, int min, int max, bool isRange,
                                      Kr::Units::ComplexUnit* units);
    static RangeCommandIntInput* make(CommandInputSet* set, std::uint8_t id, Info* info, std::vector<int> list, int low,
                                      int high, Kr::Units::ComplexUnit* units);
    static RangeCommandIntInput* make(CommandInputSet* set, std::uint8_t id, Info* info, std::vector<int> list,
                                      int value, Kr::Units::ComplexUnit* units);
    static RangeCommandIntInput* make(CommandInputSet* set, std::uint8_t id, Info* info, std::vector<int> list,
                                      bool isRange, Kr::Units::ComplexUnit* units, bool useUnits);

    /// "min", "max" and "values".
    void savePresetValues(CommandPresetValueList& values) const override;
    /// All three must be present as whole numbers; the limits move first, then the values.
    void loadPresetValues(int schemaVersion, const CommandPresetValueList& values) override;

    ~RangeCommandIntInput() override;

protected:
    RangeCommandIntInput(CommandInputSet* set, std::uint8_t id, Info* info, int min, int max,
                         const std::vector<int>& values);
    RangeCommandIntInput(CommandInputSet* set, std::uint8_t id, Info* info, const std::vector<int>& list,
                         const std::vector<int>& values, bool fromList);
};

/// The float slider; it also evaluates typed expressions.
class KV_API RangeCommandFloatInput : public RangeSliderInput<float> {
    KR_INTERFACE(Kv::RangeCommandFloatInput, CommandInputBase)

public:
    Kr::UniqueString* factoryId() const override;

    static RangeCommandFloatInput* make(CommandInputSet* set, std::uint8_t id, Info* info, float min, float max,
                                        float low, float high, Kr::Units::ComplexUnit* units);
    static RangeCommandFloatInput* make(CommandInputSet* set, std::uint8_t id, Info* info, float min, float max,
                                        float value, Kr::Units::ComplexUnit* units);
    static RangeCommandFloatInput* make(CommandInputSet* set, std::uint8_t id, Info* info, float min, float max,
                                        bool isRange, Kr::Units::ComplexUnit* units, bool useUnits);
    static RangeCommandFloatInput* make(CommandInputSet* set, std::uint8_t id, Info* info, std::vector<float> list,
                                        float low, float high, Kr::Units::ComplexUnit* units);
    static RangeCommandFloatInput* make(CommandInputSet* set, std::uint8_t id, Info* info, std::vector<float> list,
                                        float value, Kr::Units::ComplexUnit* units);
    static RangeCommandFloatInput* make(CommandInputSet* set, std::uint8_t id, Info* info, std::vector<float> list,
                                        bool isRange, Kr::Units::ComplexUnit* units, bool useUnits);

    virtual bool evaluateString(int index, const std::wstring& text, float& value) const
    {
        return RangeSliderInput<float>::evaluateString(index, text, value);
    }

    ~RangeCommandFloatInput() override;

protected:
    RangeCommandFloatInput(CommandInputSet* set, std::uint8_t id, Info* info, float min, float max,
                           const std::vector<float>& values);
    RangeCommandFloatInput(CommandInputSet* set, std::uint8_t id, Info* info, const std::vector<float>& list,
                           const std::vector<float>& values, bool fromList);
};

} // namespace Kv
