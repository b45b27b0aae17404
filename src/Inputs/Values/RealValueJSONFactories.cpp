#include "Inputs/Values/RealValueJSONFactories.h"

#include "Foundation/Data/JSON.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Sessions/ActiveAssetUtils.h"
#include "Units/Tolerance.h"
#include "Units/Unit.h"

#include <optional>

namespace Kv {

namespace {

/// A member read when present: a value that is not a number reads as 0.
template <class T>
std::optional<T> member(const Kr::JSONNode& description, const char* name)
{
    if (!description.exists(name))
        return std::nullopt;
    T value{};
    if (!description[name].get(value))
        value = T{};
    return value;
}

/// Limits that contradict the given value are dropped.
template <class T>
void dropContradictingLimits(const std::optional<T>& value, std::optional<T>& minimum, std::optional<T>& maximum)
{
    if (!value)
        return;
    if (maximum && *maximum < *value)
        maximum.reset();
    if (minimum && *minimum > *value)
        minimum.reset();
}

std::uint8_t inputId(std::uint32_t id)
{
    return static_cast<std::uint8_t>(id);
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
    const auto value = member<double>(description, "value");
    auto minimum = member<double>(description, "min");
    auto maximum = member<double>(description, "max");
    dropContradictingLimits(value, minimum, maximum);

    auto* input = RealValueCommandInput::make(set, inputId(id), info, nullptr, true);
    if (value)
        input->value(*value);
    if (minimum)
        input->minimumValue(true, *minimum, true);
    if (maximum)
        input->maximumValue(true, *maximum, true);
    return input;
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
    const auto value = member<int>(description, "value");
    auto minimum = member<int>(description, "min");
    auto maximum = member<int>(description, "max");
    dropContradictingLimits(value, minimum, maximum);

    auto* input = RealValueCommandInput::make(set, inputId(id), info, nullptr, true);
    if (value)
        input->value(static_cast<double>(*value));
    if (minimum)
        input->minimumValue(true, *minimum, true);
    if (maximum)
        input->maximumValue(true, *maximum, true);
    input->setPositiveIntValuesOnly(true);
    input->hasSpin(Spin(false, minimum.value_or(0), maximum.value_or(10000), value.value_or(1), 1));
    return input;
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
    const double value = member<double>(description, "value").value_or(0.0);
    auto* input = RealValueCommandInput::make(set, inputId(id), info, ActiveAssetUtils::makeLengthUnit(), true);
    if (value != 0.0)
        input->value(value);
    return input;
}

} // namespace Kv
