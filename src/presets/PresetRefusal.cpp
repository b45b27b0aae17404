#include "presets/PresetRefusal.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/ButtonCommandInput.h"
#include "Inputs/Choices/StoredInputValues.h"
#include "Inputs/CommandExpressionTranslator.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Text/StringCommandInputBase.h"
#include "Inputs/Values/FlipCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "presets/CommandPreset.h"
#include "presets/CommandPresets.h"

#include <memory>
#include <vector>

namespace Kv {

namespace {

/// The stored value of one input that the input would refuse, in words that name the value and the
/// input, as "the value "nan mm" of Distance, which ..."; empty when the input takes what the entry
/// holds. An input of a kind whose values are not judged here takes whatever it is given.
std::wstring refusedValue(CommandInputBase& input, const CommandPresetInputValues& entry)
{
    using StoredInputValues::find;
    const std::wstring& key = entry.inputKey;
    const auto unread = [&] { return L"a value of " + key + L" that the input does not read"; };
    // Each of these kinds reads the values of its own schema version alone.
    auto* real = dynamic_cast<RealValueCommandInput*>(&input);
    const bool judged = real || dynamic_cast<BoolValueCommandInput*>(&input)
                     || dynamic_cast<ButtonCommandInput*>(&input) || dynamic_cast<FlipCommandInput*>(&input)
                     || dynamic_cast<CommandInputGroup*>(&input) || dynamic_cast<StringCommandInputBase*>(&input)
                     || dynamic_cast<RangeCommandIntInput*>(&input);
    if (!judged)
        return {};
    if (entry.schemaVersion != input.currentPresetValuesSchemaVersion())
        return L"values of " + key + L" of the version " + std::to_wstring(entry.schemaVersion)
             + L", which the input does not read";
    if (dynamic_cast<StringCommandInputBase*>(&input))
        return find<std::wstring>(entry.values, L"value") ? std::wstring() : unread();
    if (dynamic_cast<RangeCommandIntInput*>(&input))
        return find<std::int32_t>(entry.values, L"min") && find<std::int32_t>(entry.values, L"max")
                    && find<std::vector<std::int32_t>>(entry.values, L"values")
                 ? std::wstring()
                 : unread();
    if (!real)
        return find<bool>(entry.values, L"value") ? std::wstring() : unread();

    const std::wstring* text = find<std::wstring>(entry.values, L"value");
    if (!text)
        return unread();
    const auto refused = [&](const std::wstring& stored) -> std::wstring {
        const std::wstring why = real->refusalOf(stored);
        return why.empty() ? std::wstring()
                           : L"the value \"" + stored + L"\" of " + key + L", which the input refuses: " + why;
    };
    if (std::wstring why = refused(real->translateExpression(*text, false)); !why.empty())
        return why;
    // A stored expression replaces the value when the command translates its names.
    auto* provider = Kr::queryInterface<IProvidesCommandExpressionsTranslator>(
        input.commandInputSet() ? input.commandInputSet()->command() : nullptr);
    const std::shared_ptr<CommandExpressionTranslator> translator =
        provider ? provider->expressionTranslator() : nullptr;
    const std::wstring* expression = find<std::wstring>(entry.values, L"expression");
    const std::wstring loaded = translator && expression ? translator->translateForLoad(*expression) : std::wstring();
    return loaded.empty() ? std::wstring() : refused(loaded);
}

} // namespace

std::wstring presetRefusal(const CommandPreset& preset, CommandInputSet* inputs)
{
    // An adaptor asked what version an input's values are of may remove the preset, or give it new
    // values: what is judged after is the preset as it then stands, over live memory.
    const Lifetime::Call call(preset);
    // It may end the command too: the set of its inputs, kept till the judging ends, then holds none.
    const Lifetime::MaybeCall judging(inputs);
    const std::wstring named = L"The preset \"" + preset.displayName() + L"\"";
    if (preset.disabledBySchemaVer())
        return named + L" was written by a newer version, whose values cannot be applied";
    // The default values come from the command itself when the preset holds none.
    if (preset.allInputValues().empty())
        return preset.id() == CommandPresets::defaultValuesPresetId() ? std::wstring() : named + L" holds no values";
    if (!inputs)
        return {};
    // The judging of each input may reach the command's translator, which may destroy any of them or
    // end the command: the walk goes on over the inputs it found, and a command that ended judges
    // nothing, as where no inputs judge the preset.
    std::vector<CommandInputBase*> all;
    inputs->inputs(all);
    Lifetime::Walk<CommandInputBase> walk(*inputs);
    walk.reserve(all.size());
    for (CommandInputBase* input : all)
        walk.keep(input);
    std::wstring why;
    const bool judged = walk.tell([&](CommandInputBase* input) {
        if (!why.empty())
            return;
        const CommandPresetInputValues entry = preset.inputValues(input->key());
        if (!entry.values.empty())
            why = refusedValue(*input, entry);
    });
    return judged && !why.empty() ? named + L" holds " + why : std::wstring();
}

} // namespace Kv
