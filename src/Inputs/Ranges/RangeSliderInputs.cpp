/*
 * Builds the integer and float sliders and translates their numbers between units, text,
 * transcript and presets. Each `make` first turns its arguments into a `Plan`, converted into the
 * slider's units where these apply and checked afterwards; only an accepted plan leads to a new
 * input, and a refused one gives null. From then on the values are held in the slider's units:
 * `valueAt` converts them back to internal units, `evaluateString` brings an expression into them,
 * and the transcript and the integer slider's presets write them as held. Loading a preset moves
 * the limits before the values, because values are judged against the limits.
 */
#include "Inputs/Ranges/RangeSliderInputs.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/Choices/StoredInputValues.h"
#include "Units/Expression.h"
#include "Units/NumberText.h"
#include "Units/Unit.h"
#include "Units/UnitContext.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::RangeCommandIntInput);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::RangeCommandFloatInput);

namespace Kv {

// ---------------------------------------------------------------------------------------------
// Traits

const wchar_t* const RangeSliderTraits<int>::singleValueCommand = L"Commands.SetIntValue";
// Used whenever the slider does not hold exactly one value; the values then follow the key in
// rising order of position.
const wchar_t* const RangeSliderTraits<int>::valuesCommand = L"Commands.SetIntValues";
const wchar_t* const RangeSliderTraits<float>::singleValueCommand = L"Commands.SetDoubleValue";
const wchar_t* const RangeSliderTraits<float>::valuesCommand = L"Commands.SetDoubleValues";

std::wstring RangeSliderTraits<int>::text(int value)
{
    return std::to_wstring(value);
}

// Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. On false `value` keeps what it
// held, which the callers rely on when they give up a conversion.
bool RangeSliderTraits<int>::fromNumber(double number, int& value)
{
    // Truncating before the range test lets -2147483648.5 through as -2147483648, which `int` can
    // hold.
    const double truncated = std::trunc(number);
    // NaN must be caught by `isfinite`: both comparisons are false for it, and the cast below
    // would then be undefined. The two ends of `int` are exact as doubles, so the comparisons do
    // not round.
    if (!std::isfinite(truncated) || truncated < std::numeric_limits<int>::min()
        || truncated > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(truncated);
    return true;
}

std::wstring RangeSliderTraits<float>::text(float value)
{
    // Six digits, as a stream writes a float, but never in the process's number format.
    return Kr::Units::formatGeneral(value, 6);
}

bool RangeSliderTraits<float>::fromNumber(double number, float& value)
{
    // A number beyond float's range would become an infinite value.
    if (!std::isfinite(number) || std::abs(number) > std::numeric_limits<float>::max())
        return false;
    // Rounds to a float, so two different doubles can come out equal; this is one reason why the
    // plans compare their numbers after conversion.
    value = static_cast<float>(number);
    return true;
}

namespace {

/// What a `make` builds once its numbers are accepted: limits and values, or an allowed-value list
/// and values.
template <class T>
struct Plan {
    // The list plans leave both limits at zero: the list constructor takes them from the ends of
    // the sorted list instead.
    T min{};
    T max{};
    std::vector<T> list;
    std::vector<T> values;
};

// Without units the number passes unchanged. When the converted number does not fit `T`, the
// answer is false and `v` is left as it was.
template <class T>
bool intoUnits(const Kr::Units::ComplexUnit* units, T& v)
{
    return !units || RangeSliderTraits<T>::fromNumber(units->toThisUnit(static_cast<double>(v)), v);
}

template <class T>
bool intoUnits(const Kr::Units::ComplexUnit* units, std::vector<T>& list)
{
    // A failing entry may leave the list partly converted. The callers work on their own copy and
    // drop it with the plan.
    return std::all_of(list.begin(), list.end(), [&](T& v) { return intoUnits(units, v); });
}

template <class T>
bool contains(const std::vector<T>& list, const T& v)
{
    // Exact comparison is enough here because list and value have gone through the same
    // conversion: numbers that were equal before it are equal after it. Once the slider exists,
    // `doesValueListContain` is the looser check.
    return std::find(list.begin(), list.end(), v) != list.end();
}

template <class T>
std::optional<Plan<T>> lowAndHigh(T min, T max, T low, T high, const Kr::Units::ComplexUnit* units)
{
    if (!intoUnits(units, min) || !intoUnits(units, max) || !intoUnits(units, low) || !intoUnits(units, high))
        return std::nullopt;
    // Checked after conversion, since that can merge numbers. In an integer slider whose unit is
    // worth ten internal units, low 12 and high 18 both become 1, and the plan is refused although
    // 12 is below 18. A NaN among the numbers also fails one of these comparisons.
    if (!(min < max && min <= low && low < high && high <= max))
        return std::nullopt;
    return Plan<T>{min, max, {}, {low, high}};
}

template <class T>
std::optional<Plan<T>> oneValue(T min, T max, T value, const Kr::Units::ComplexUnit* units)
{
    if (!intoUnits(units, min) || !intoUnits(units, max) || !intoUnits(units, value))
        return std::nullopt;
    // The value may sit on either limit, but the limits must differ: 0 to 0 with value 0 is
    // refused.
    if (!(min < max && min <= value && value <= max))
        return std::nullopt;
    return Plan<T>{min, max, {}, {value}};
}

template <class T>
std::optional<Plan<T>> wholeRange(T min, T max, bool isRange, const Kr::Units::ComplexUnit* units)
{
    if (!intoUnits(units, min) || !intoUnits(units, max) || !(min < max))
        return std::nullopt;
    // With no starting value given, a single handle starts at the minimum and a range spans
    // everything: 0 to 10 starts as 0, or as 0 and 10.
    Plan<T> plan{min, max, {}, {min}};
    if (isRange)
        plan.values.push_back(max);
    return plan;
}

template <class T>
std::optional<Plan<T>> listLowAndHigh(std::vector<T> list, T low, T high, const Kr::Units::ComplexUnit* units)
{
    if (!intoUnits(units, list) || !intoUnits(units, low) || !intoUnits(units, high))
        return std::nullopt;
    // One entry would make both limits the same, so two are the least. Low and high need not come
    // in rising order, because the constructor sorts them: list 1, 3, 8 with low 8 and high 3
    // starts at 3 and 8.
    if (list.size() < 2 || !contains(list, low) || !contains(list, high))
        return std::nullopt;
    return Plan<T>{{}, {}, std::move(list), {low, high}};
}

template <class T>
std::optional<Plan<T>> listValue(std::vector<T> list, T value, const Kr::Units::ComplexUnit* units)
{
    // The list is converted before the value is looked up in it; a value in other units than the
    // list would be missed or matched by chance.
    if (!intoUnits(units, list) || !intoUnits(units, value) || list.size() < 2 || !contains(list, value))
        return std::nullopt;
    return Plan<T>{{}, {}, std::move(list), {value}};
}

template <class T>
std::optional<Plan<T>> wholeList(std::vector<T> list, bool isRange, const Kr::Units::ComplexUnit* units)
{
    if (!intoUnits(units, list) || list.size() < 2)
        return std::nullopt;
    // Copies, not references, because the list is moved into the plan before the largest is used.
    T smallest = list.front();
    T largest = list.front();
    for (std::size_t i = 1; i < list.size(); ++i) {
        // Tested before the running ends are updated. It ensures that the final smallest entry
        // occurs once, so the two limits differ; for a range the final largest occurs once too.
        // List 4, 7, 4 is refused at its third entry.
        if (list[i] == smallest || (isRange && list[i] == largest))
            return std::nullopt;
        smallest = std::min(smallest, list[i]);
        largest = std::max(largest, list[i]);
    }
    // The list goes on in the order given, as the constructor sorts it. For 5, 2, 9 the slider
    // starts at 2, or at 2 and 9 as a range.
    Plan<T> plan{{}, {}, std::move(list), {smallest}};
    if (isRange)
        plan.values.push_back(largest);
    return plan;
}

/// The units the numbers are converted into; none when the overload is told not to use them.
const Kr::Units::ComplexUnit* conversionUnits(const Kr::Units::ComplexUnit* units, bool useUnits)
{
    return useUnits ? units : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared slider state

template <class T>
RangeSliderInput<T>::RangeSliderInput(CommandInputSet* set, std::uint8_t id, Info* info, const T& min, const T& max,
                                      const std::vector<T>& values)
    : RangeCommandInput<T>(set, id, info, min, max, values)
    , m_spinStep(T{}, spinStepNotification, this)
    , m_unitDisplaySettings(Kr::Units::UnitDisplaySettings::get())
    , m_notifyOnHandleMoved(true, notifyOnHandleMovedNotification, this)
{
}

template <class T>
RangeSliderInput<T>::RangeSliderInput(CommandInputSet* set, std::uint8_t id, Info* info,
                                      const std::vector<T>& valueList, const std::vector<T>& values)
    : RangeCommandInput<T>(set, id, info, valueList, values)
    , m_spinStep(T{}, spinStepNotification, this)
    , m_unitDisplaySettings(Kr::Units::UnitDisplaySettings::get())
    , m_notifyOnHandleMoved(true, notifyOnHandleMovedNotification, this)
{
}

// Answers in internal units, unlike `value`, and accepts any index. Zero comes back for an index
// out of range and for a conversion that does not fit, so callers that must tell these from a real
// zero have to check the index first.
template <class T>
T RangeSliderInput<T>::valueAt(int index) const
{
    if (!this->isIndexValid(index))
        return T{};
    const T& stored = this->value(index);
    const auto* units = this->inputUnits();
    if (!units)
        return stored;
    T internal{};
    // An integer slider truncates here as well: a stored 5 in a unit worth 2.54 internal units
    // gives 12.7 and is answered as 12.
    return Traits::fromNumber(units->toInternal(static_cast<double>(stored)), internal) ? internal : T{};
}

template <class T>
void RangeSliderInput<T>::text(const std::wstring& first, const std::wstring& second)
{
    // Stored before the notification, so a listener that reads the input back finds the new pair.
    // Texts equal to those held are notified again.
    m_texts = {first, second};
    textNotification->notify(m_texts);
}

template <class T>
void RangeSliderInput<T>::unitDisplaySettings(const Kr::Units::UnitDisplaySettings& settings)
{
    m_unitDisplaySettings = settings;
    unitDisplaySettingsNotification->notify(settings);
}

// Splits the slider's length into portions that end at rising limits. A refused limit changes
// nothing and notifies no one.
template <class T>
bool RangeSliderInput<T>::insertLimit(int portion, const T& value, bool flag)
{
    // At least one unit of length must remain for the stretch after the last limit. With 100 left,
    // a portion of 60 leaves 40; a further 40 is then refused, while 39 is accepted and leaves 1.
    if (portion < 1 || portion >= m_remainingLimitPortion)
        return false;
    // An integer limit travels as a float and is kept as what comes back of it.
    const T kept = static_cast<T>(static_cast<float>(value));
    // Compares the kept values, after their trip through float, so integers that differ may count
    // as equal: 16777217 is kept as 16777216 and is refused after a limit of 16777216.
    if (!m_limits.empty() && !(kept > std::get<1>(m_limits.back())))
        return false;
    m_limits.emplace_back(portion, kept, flag);
    m_remainingLimitPortion -= portion;
    // Sent last, when the limit is recorded and its portion taken off, so a listener sees the
    // finished state.
    limitInsertedNotification->notify({portion, static_cast<float>(value), flag});
    return true;
}

// Parses the text, evaluates its number, checks that its unit can be worked out, then converts the
// number into the slider's units. `value` is written only when every step succeeds. Limits and
// neighbours are not consulted: a result may still be refused when it is set.
template <class T>
bool RangeSliderInput<T>::evaluateString(int /*index*/, const std::wstring& text, T& value) const
{
    const auto* units = this->inputUnits();
    // Without units there is nothing to read the text against, so even a plain number is not
    // evaluated here.
    if (!units)
        return false;
    // The same context serves parsing and unit evaluation, so both see the slider's own units.
    const Kr::Units::UnitContext context(units);
    Kr::Expressions::ParseResult problems;
    const auto node = Kr::Expressions::Interface::parse(text, context, problems);
    if (!node)
        return false;
    double number = 0.0;
    Kr::Units::ComplexUnit unit;
    // The number comes first and the unit second; only the success of the unit step matters, as
    // the conversion below works from the number alone.
    if (!Kr::Expressions::Interface::evaluate(*node, number, false)
        || !Kr::Expressions::Interface::unitEvaluate(*node, unit, context))
        return false;
    T converted{};
    // The number is taken as internal units. If ten of them make one of the slider's, 57 becomes
    // 5.7, stored as 5 by an integer slider and as 5.7 by a float one.
    if (!Traits::fromNumber(units->toThisUnit(number), converted))
        return false;
    value = converted;
    return true;
}

// Writes the command, the key and the stored values, separated by single spaces. An integer slider
// with key `gap` gives `Commands.SetIntValue gap 5` for one value and `Commands.SetIntValues gap 2
// 8` for two.
template <class T>
void RangeSliderInput<T>::onCreateTranscriptEntry(std::wstring& entry)
{
    const std::wstring& key = this->key();
    if (this->numberOfValues() == 1) {
        entry = std::wstring(Traits::singleValueCommand) + L" " + key + L" " + Traits::text(this->value(0));
        return;
    }
    std::wstring pieces;
    // Each piece brings its own leading space, so the list can be appended directly to the key.
    for (const T& v : this->values())
        pieces += L" " + Traits::text(v);
    entry = std::wstring(Traits::valuesCommand) + L" " + key + pieces;
}

template <class T>
void RangeSliderInput<T>::onInputUnitsChanged()
{
    // The base has already stored the new units when it calls this. The zero is only a carrier for
    // the unit text, and the standard settings are used, so the text does not depend on this
    // input's own display settings.
    if (const auto* units = this->inputUnits())
        this->unit(units->reconstructString(0.0, Kr::Units::eUnitOnly, Kr::Units::UnitDisplaySettings::standard()));
}

// Must stay below the member definitions: an explicit instantiation covers only the members
// defined before it.
template class RangeSliderInput<int>;
template class RangeSliderInput<float>;

// ---------------------------------------------------------------------------------------------
// Integer slider

Kr::UniqueString* RangeCommandIntInput::factoryId() const
{
    // Looked up on the first call and kept, so later calls cost no search.
    static Kr::UniqueString* const kind = Kr::UniqueString::find("crva::core::IntegerSliderCommandInput");
    return kind;
}

RangeCommandIntInput::RangeCommandIntInput(CommandInputSet* set, std::uint8_t id, Info* info, int min, int max,
                                           const std::vector<int>& values)
    : RangeSliderInput<int>(set, id, info, min, max, values)
{
    // Queued with the concrete type, the one for which the factory instance above is declared.
    queueCompanionCreation<RangeCommandIntInput>();
}

// Takes no limits: the base sorts the list and uses its ends, so allowed values 8, 2, 5 give
// limits 2 to 8.
RangeCommandIntInput::RangeCommandIntInput(CommandInputSet* set, std::uint8_t id, Info* info,
                                           const std::vector<int>& list, const std::vector<int>& values, bool)
    : RangeSliderInput<int>(set, id, info, list, values)
{
    queueCompanionCreation<RangeCommandIntInput>();
}

RangeCommandIntInput::~RangeCommandIntInput()
{
    // Its companions go first, while the range is whole: one may read it as it goes, or destroy it,
    // which then does nothing.
    releaseCompanions();
}

RangeCommandIntInput* RangeCommandIntInput::make(CommandInputSet* set, std::uint8_t id, Info* info, int min, int max,
                                                 int low, int high, Kr::Units::ComplexUnit* units)
{
    const auto plan = lowAndHigh(min, max, low, high, units);
    // The plan is settled before anything is allocated; a refused one returns null without
    // building an input or handing the units to it.
    return plan ? finish(new RangeCommandIntInput(set, id, info, plan->min, plan->max, plan->values), units, false)
                : nullptr;
}

RangeCommandIntInput* RangeCommandIntInput::make(CommandInputSet* set, std::uint8_t id, Info* info, int min, int max,
                                                 int value, Kr::Units::ComplexUnit* units)
{
    const auto plan = oneValue(min, max, value, units);
    return plan ? finish(new RangeCommandIntInput(set, id, info, plan->min, plan->max, plan->values), units, false)
                : nullptr;
}

// Differs from the single-value overload only in `bool` against `int`, so the argument's type
// chooses: for 0 to 10, `true` starts a range at 0 and 10, while 1 starts one handle at 1.
RangeCommandIntInput* RangeCommandIntInput::make(CommandInputSet* set, std::uint8_t id, Info* info, int min, int max,
                                                 bool isRange, Kr::Units::ComplexUnit* units)
{
    const auto plan = wholeRange(min, max, isRange, units);
    return plan ? finish(new RangeCommandIntInput(set, id, info, plan->min, plan->max, plan->values), units, false)
                : nullptr;
}

RangeCommandIntInput* RangeCommandIntInput::make(CommandInputSet* set, std::uint8_t id, Info* info,
                                                 std::vector<int> list, int low, int high,
                                                 Kr::Units::ComplexUnit* units)
{
    const auto plan = listLowAndHigh(std::move(list), low, high, units);
    return plan ? finish(new RangeCommandIntInput(set, id, info, plan->list, plan->values, true), units, false)
                : nullptr;
}

RangeCommandIntInput* RangeCommandIntInput::make(CommandInputSet* set, std::uint8_t id, Info* info,
                                                 std::vector<int> list, int value, Kr::Units::ComplexUnit* units)
{
    const auto plan = listValue(std::move(list), value, units);
    return plan ? finish(new RangeCommandIntInput(set, id, info, plan->list, plan->values, true), units, false)
                : nullptr;
}

RangeCommandIntInput* RangeCommandIntInput::make(CommandInputSet* set, std::uint8_t id, Info* info,
                                                 std::vector<int> list, bool isRange, Kr::Units::ComplexUnit* units,
                                                 bool useUnits)
{
    // `useUnits` governs both the conversion and the units the slider receives. The two must
    // agree, since `valueAt` converts back whenever the slider has units.
    const auto plan = wholeList(std::move(list), isRange, conversionUnits(units, useUnits));
    return plan ? finish(new RangeCommandIntInput(set, id, info, plan->list, plan->values, true),
                         useUnits ? units : nullptr, false)
                : nullptr;
}

void RangeCommandIntInput::savePresetValues(CommandPresetValueList& values) const
{
    if (!storeWithPresets())
        return;
    // The types written here must match those `loadPresetValues` asks for. The numbers are in the
    // slider's units, with no conversion on either way.
    StoredInputValues::put(values, L"min", std::int32_t{getMin()});
    StoredInputValues::put(values, L"max", std::int32_t{getMax()});
    StoredInputValues::put(values, L"values", std::vector<std::int32_t>(this->values().begin(), this->values().end()));
}

void RangeCommandIntInput::loadPresetValues(int schemaVersion, const CommandPresetValueList& values)
{
    // Only the layout written by `savePresetValues` is understood; another version leaves the
    // slider as it is.
    if (schemaVersion != 0)
        return;
    const auto* min = StoredInputValues::find<std::int32_t>(values, L"min");
    const auto* max = StoredInputValues::find<std::int32_t>(values, L"max");
    const auto* loaded = StoredInputValues::find<std::vector<std::int32_t>>(values, L"values");
    // All three entries are needed before anything moves, so an incomplete preset cannot leave new
    // limits with old values. For a slider of 0 to 10 at 2, 8 and a preset of 20 to 30 at 22, 28,
    // the limits must go first: 28 would be refused above 10. The values follow, 28 before 22,
    // because 22 cannot pass the 8 still standing.
    if (!min || !max || !loaded)
        return;
    // A listener of a limit's move may destroy the input: its values are then left alone.
    if (moveLimits(*min, *max))
        applyValues(std::vector<int>(loaded->begin(), loaded->end()));
}

// ---------------------------------------------------------------------------------------------
// Float slider

Kr::UniqueString* RangeCommandFloatInput::factoryId() const
{
    static Kr::UniqueString* const kind = Kr::UniqueString::find("crva::core::FloatSliderCommandInput");
    return kind;
}

RangeCommandFloatInput::RangeCommandFloatInput(CommandInputSet* set, std::uint8_t id, Info* info, float min, float max,
                                               const std::vector<float>& values)
    : RangeSliderInput<float>(set, id, info, min, max, values)
{
    queueCompanionCreation<RangeCommandFloatInput>();
}

// As with integers, the limits are the ends of the sorted list.
RangeCommandFloatInput::RangeCommandFloatInput(CommandInputSet* set, std::uint8_t id, Info* info,
                                               const std::vector<float>& list, const std::vector<float>& values, bool)
    : RangeSliderInput<float>(set, id, info, list, values)
{
    queueCompanionCreation<RangeCommandFloatInput>();
}

RangeCommandFloatInput::~RangeCommandFloatInput()
{
    // Its companions go first, while the range is whole: one may read it as it goes, or destroy it,
    // which then does nothing.
    releaseCompanions();
}

// Keeps fractions that the integer slider loses: with a unit worth ten internal units, low 12 and
// high 18 become 1.2 and 1.8 and are accepted.
RangeCommandFloatInput* RangeCommandFloatInput::make(CommandInputSet* set, std::uint8_t id, Info* info, float min,
                                                     float max, float low, float high, Kr::Units::ComplexUnit* units)
{
    const auto plan = lowAndHigh(min, max, low, high, units);
    return plan ? finish(new RangeCommandFloatInput(set, id, info, plan->min, plan->max, plan->values), units, false)
                : nullptr;
}

RangeCommandFloatInput* RangeCommandFloatInput::make(CommandInputSet* set, std::uint8_t id, Info* info, float min,
                                                     float max, float value, Kr::Units::ComplexUnit* units)
{
    const auto plan = oneValue(min, max, value, units);
    return plan ? finish(new RangeCommandFloatInput(set, id, info, plan->min, plan->max, plan->values), units, true)
                : nullptr;
}

RangeCommandFloatInput* RangeCommandFloatInput::make(CommandInputSet* set, std::uint8_t id, Info* info, float min,
                                                     float max, bool isRange, Kr::Units::ComplexUnit* units,
                                                     bool useUnits)
{
    // With `useUnits` false the limits are taken as already expressed in the slider's numbers, and
    // the slider gets no units that could convert them later.
    const auto plan = wholeRange(min, max, isRange, conversionUnits(units, useUnits));
    return plan ? finish(new RangeCommandFloatInput(set, id, info, plan->min, plan->max, plan->values),
                         useUnits ? units : nullptr, false)
                : nullptr;
}

RangeCommandFloatInput* RangeCommandFloatInput::make(CommandInputSet* set, std::uint8_t id, Info* info,
                                                     std::vector<float> list, float low, float high,
                                                     Kr::Units::ComplexUnit* units)
{
    // Low and high must equal list entries exactly after conversion; being within the tolerance of
    // an entry counts only for later changes.
    const auto plan = listLowAndHigh(std::move(list), low, high, units);
    return plan ? finish(new RangeCommandFloatInput(set, id, info, plan->list, plan->values, true), units, false)
                : nullptr;
}

RangeCommandFloatInput* RangeCommandFloatInput::make(CommandInputSet* set, std::uint8_t id, Info* info,
                                                     std::vector<float> list, float value,
                                                     Kr::Units::ComplexUnit* units)
{
    // For the list 0.25, 1, 0.5 and the value 0.5, the slider starts at 0.5 between limits 0.25
    // and 1.
    const auto plan = listValue(std::move(list), value, units);
    return plan ? finish(new RangeCommandFloatInput(set, id, info, plan->list, plan->values, true), units, false)
                : nullptr;
}

RangeCommandFloatInput* RangeCommandFloatInput::make(CommandInputSet* set, std::uint8_t id, Info* info,
                                                     std::vector<float> list, bool isRange,
                                                     Kr::Units::ComplexUnit* units, bool useUnits)
{
    // With `useUnits` false the entries are compared as given. The list 1.5, 0.5, 1 then starts a
    // single handle at 0.5 and a range at 0.5 and 1.5.
    const auto plan = wholeList(std::move(list), isRange, conversionUnits(units, useUnits));
    return plan ? finish(new RangeCommandFloatInput(set, id, info, plan->list, plan->values, true), units, false)
                : nullptr;
}

} // namespace Kv
