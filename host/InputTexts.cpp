/*
 * Turns the limits and the state of command inputs into wording for the host's messages, without
 * changing an input or keeping anything between calls. The reason an input blocks a commit is
 * looked for from the specific to the general: not initialised, wrong number of selections, failed
 * expression or broken limit, and last a bare "is not valid". The texts about limits are
 * fragments, meant to follow words that the caller has already written.
 */
#include "InputTexts.h"

#include "Inputs/CommandInputBase.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"

#include <vector>

namespace KvHost {

namespace {

template <class T>
std::wstring rangeTakes(const Kv::RangeCommandInput<T>& input)
{
    std::wstring text;
    // A value list takes the place of the minimum and maximum, which are then not mentioned at
    // all.
    if (input.hasValueList()) {
        for (const T& allowed : input.getValueList())
            text += (text.empty() ? L"one of " : L", ") + Kv::RangeSliderTraits<T>::text(allowed);
    } else {
        text =
            Kv::RangeSliderTraits<T>::text(input.getMin()) + L" to " + Kv::RangeSliderTraits<T>::text(input.getMax());
    }
    // The values of a range never cross or meet.
    if (input.numberOfValues() > 1)
        text += L", in rising order";
    return text;
}

/// What a selection input lacks or has too much of; empty when its count is within its limits.
std::wstring selectionCountText(const Kv::SelectionCommandInput& input)
{
    const std::size_t picked = input.value().size();
    std::uint32_t least = 0;
    std::uint32_t most = 0;
    const bool hasLeast = input.requiredMinimumQuantity(least);
    const bool hasMost = input.requiredMaximumQuantity(most);
    if (hasLeast && picked < least) {
        if (least == 1)
            return input.key() + L" needs a selection";
        // With both limits at 2 and one pick this reads "needs 2 selections, not 1"; with no
        // maximum, or a different one, it reads "needs at least 2 selections, not 1".
        return input.key() + L" needs " + (hasMost && most == least ? L"" : L"at least ")
             + counted(least, L"selection", L"selections") + L", not " + std::to_wstring(picked);
    }
    if (hasMost && picked > most)
        return input.key() + L" takes at most " + counted(most, L"selection", L"selections") + L", not "
             + std::to_wstring(picked);
    return {};
}

} // namespace

std::wstring counted(std::size_t count, std::wstring_view one, std::wstring_view many)
{
    return std::to_wstring(count) + L" " + std::wstring(count == 1 ? one : many);
}

std::wstring limitsText(const Kv::RealValueCommandInput& input)
{
    std::vector<std::wstring> bounds;
    double bound = 0;
    bool inclusive = true;
    const Kv::RealValueCommandInput::Limit& magnitude = input.absoluteMinimum();
    // A minimum magnitude hides the plain minimum, so the text gives one lower bound at most. The
    // upper bound is asked for separately and can join either.
    if (magnitude.has)
        bounds.push_back((magnitude.inclusive ? L"at least " : L"above ") + input.parameterValueString(magnitude.value)
                         + L" in magnitude");
    else if (input.hasMinimumValue(bound, inclusive))
        bounds.push_back((inclusive ? L"at least " : L"above ") + input.parameterValueString(bound));
    if (input.hasMaximumValue(bound, inclusive))
        bounds.push_back((inclusive ? L"at most " : L"below ") + input.parameterValueString(bound));
    if (input.positiveIntValuesOnly())
        bounds.push_back(L"a whole number");
    std::wstring text;
    // The first bound brings the colon and the others are joined by "and", as in ": it must be
    // above 0 mm and at most 10 mm". Without bounds the text stays empty, so a caller can append
    // it unconditionally.
    for (const std::wstring& part : bounds)
        text += (text.empty() ? L": it must be " : L" and ") + part;
    return text;
}

std::wstring takesText(const Kv::RangeCommandIntInput& input)
{
    return rangeTakes(input);
}

std::wstring takesText(const Kv::RangeCommandFloatInput& input)
{
    return rangeTakes(input);
}

std::wstring invalidText(const Kv::CommandInputBase& input)
{
    const std::wstring& key = input.key();
    // An input that its command made while it runs is only judged once it has been initialised.
    if (!input.initialized())
        return key + L" is not valid: it was made while the command runs and was never initialised";
    if (const auto* selection = dynamic_cast<const Kv::SelectionCommandInput*>(&input))
        if (std::wstring count = selectionCountText(*selection); !count.empty())
            return count;
    // An evaluation error goes before the limits.
    if (const auto* number = dynamic_cast<const Kv::RealValueCommandInput*>(&input))
        return key + L" is not valid"
             + (number->evaluationError().empty() ? limitsText(*number) : L": " + number->evaluationError());
    return key + L" is not valid";
}

} // namespace KvHost
