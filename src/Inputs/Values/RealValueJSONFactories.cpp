/*
 * Builds real-value inputs from JSON descriptions. The double and integer factories first read the
 * value and limits into a `LimitedValue`, then make a unitless input and hand it to `given` with a
 * callback that applies what was read. The integer factory's callback goes on to add the
 * whole-number rule and a spin box. The length factory takes its unit from the active design and
 * passes on a value alone.
 */
#include "Inputs/Values/RealValueJSONFactories.h"

#include "Inputs/JSON/DescriptionMembers.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Sessions/ActiveAssetUtils.h"
#include "Units/Tolerance.h"
#include "Units/Unit.h"

#include <optional>

namespace Kv {

namespace {

using DescriptionMembers::given;
using DescriptionMembers::inputId;
using DescriptionMembers::read;

/// A description's "value", "min" and "max", read as `T`; limits that contradict the value are
/// dropped.
template <class T>
struct LimitedValue {
    // Reads each key on its own, then lets the value win over a limit it contradicts, so that the
    // input does not start outside its own range.
    explicit LimitedValue(const Kr::JSONNode& description)
        : value(read<T>(description, "value"))
        , minimum(read<T>(description, "min"))
        , maximum(read<T>(description, "max"))
    {
        // With no value there is nothing to compare the limits with, and they stay as read.
        if (!value)
            return;
        // The comparison is strict, so a limit equal to the value stays. A value of 5 with "min" 2
        // and "max" 3 loses the maximum and keeps the minimum.
        if (maximum && *maximum < *value)
            maximum.reset();
        if (minimum && *minimum > *value)
            minimum.reset();
    }

    /// Gives a fresh input the value and the limits; once a listener destroyed the input, it takes
    /// the rest as no-ops.
    void give(RealValueCommandInput& input) const
    {
        if (value)
            input.value(static_cast<double>(*value));
        if (minimum)
            input.minimumValue(true, *minimum, true);
        if (maximum)
            input.maximumValue(true, *maximum, true);
    }

    // Empty when the description gives no value; `give` then leaves the value of the input alone.
    std::optional<T> value;
    std::optional<T> minimum;
    std::optional<T> maximum;
};

/// A unitless input that drives a distance handle.
RealValueCommandInput* makeUnitless(CommandInputSet* set, std::uint32_t id, Info* info)
{
    return RealValueCommandInput::make(set, inputId(id), info, nullptr, true);
}

} // namespace

JSONToDoubleRealValueCommandInputFactory::JSONToDoubleRealValueCommandInputFactory()
    : JSONToInputFactory("double")
{
}

JSONToDoubleRealValueCommandInputFactory::~JSONToDoubleRealValueCommandInputFactory() = default;

CommandInputBase* JSONToDoubleRealValueCommandInputFactory::onMakeCommandInput(const Kr::JSONNode& description,
                                                                               CommandInputSet* set, std::uint32_t id,
                                                                               Info* info, std::wstring*)
{
    const LimitedValue<double> limited(description);
    // The callback borrows `limited`, a local, so it must not be kept beyond this call.
    return given(makeUnitless(set, id, info), [&limited](RealValueCommandInput& input) { limited.give(input); });
}

JSONToIntegerRealValueCommandInputFactory::JSONToIntegerRealValueCommandInputFactory()
    : JSONToInputFactory("integer")
{
}

JSONToIntegerRealValueCommandInputFactory::~JSONToIntegerRealValueCommandInputFactory() = default;

CommandInputBase* JSONToIntegerRealValueCommandInputFactory::onMakeCommandInput(const Kr::JSONNode& description,
                                                                                CommandInputSet* set, std::uint32_t id,
                                                                                Info* info, std::wstring*)
{
    const LimitedValue<int> limited(description);
    return given(makeUnitless(set, id, info), [&limited](RealValueCommandInput& input) {
        limited.give(input);
        input.setPositiveIntValuesOnly(true);
        // The fallbacks serve the spin box alone; the input itself gets no limit or value that
        // `limited` lacks. A value of 5 with "min" 2 and "max" 3 gives a spin from 2 to 10000 at
        // 5, as the contradicted maximum was dropped. An empty description gives 0 to 10000 at 1.
        input.hasSpin(
            Spin(false, limited.minimum.value_or(0), limited.maximum.value_or(10000), limited.value.value_or(1), 1));
    });
}

JSONToLengthRealValueCommandInputFactory::JSONToLengthRealValueCommandInputFactory()
    : JSONToInputFactory("length")
{
}

JSONToLengthRealValueCommandInputFactory::~JSONToLengthRealValueCommandInputFactory() = default;

CommandInputBase* JSONToLengthRealValueCommandInputFactory::onMakeCommandInput(const Kr::JSONNode& description,
                                                                               CommandInputSet* set, std::uint32_t id,
                                                                               Info* info, std::wstring*)
{
    const double value = read<double>(description, "value").value_or(0.0);
    return given(RealValueCommandInput::make(set, inputId(id), info, ActiveAssetUtils::makeLengthUnit(), true),
                 [value](RealValueCommandInput& input) {
                     // A missing value was read as 0.0 above, so a written 0 and none at all are
                     // treated alike: the input keeps the value it was made with.
                     if (value != 0.0)
                         input.value(value);
                 });
}

} // namespace Kv
