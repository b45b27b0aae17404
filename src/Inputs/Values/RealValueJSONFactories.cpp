#include "Inputs/Values/RealValueJSONFactories.h"

#include "Inputs/JSON/DescriptionMembers.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Sessions/ActiveAssetUtils.h"
#include "Units/Tolerance.h"
#include "Units/Unit.h"

#include <optional>

namespace Kv {

namespace {

using DescriptionMembers::inputId;
using DescriptionMembers::read;

/// A description's "value", "min" and "max", read as `T`; limits that contradict the value are
/// dropped.
template <class T>
struct LimitedValue {
    explicit LimitedValue(const Kr::JSONNode& description)
        : value(read<T>(description, "value"))
        , minimum(read<T>(description, "min"))
        , maximum(read<T>(description, "max"))
    {
        if (!value)
            return;
        if (maximum && *maximum < *value)
            maximum.reset();
        if (minimum && *minimum > *value)
            minimum.reset();
    }

    /// A unitless input that drives a distance handle, with what the description gives.
    RealValueCommandInput* makeInput(CommandInputSet* set, std::uint32_t id, Info* info) const
    {
        auto* input = RealValueCommandInput::make(set, inputId(id), info, nullptr, true);
        // Null when a listener ended the command as the input was announced.
        if (!input)
            return nullptr;
        if (value)
            input->value(static_cast<double>(*value));
        if (minimum)
            input->minimumValue(true, *minimum, true);
        if (maximum)
            input->maximumValue(true, *maximum, true);
        return input;
    }

    std::optional<T> value;
    std::optional<T> minimum;
    std::optional<T> maximum;
};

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
    return LimitedValue<double>(description).makeInput(set, id, info);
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
    auto* input = limited.makeInput(set, id, info);
    if (!input)
        return nullptr;
    input->setPositiveIntValuesOnly(true);
    input->hasSpin(
        Spin(false, limited.minimum.value_or(0), limited.maximum.value_or(10000), limited.value.value_or(1), 1));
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
    const double value = read<double>(description, "value").value_or(0.0);
    auto* input = RealValueCommandInput::make(set, inputId(id), info, ActiveAssetUtils::makeLengthUnit(), true);
    if (input && value != 0.0)
        input->value(value);
    return input;
}

} // namespace Kv
