/*
 * Converts between what an input shows and the text entries of its preset. `valueText` only builds
 * the text of the number and leaves storing it to the caller, while `putExpression` stores through
 * `put` and `expression` reads through `find`. Both lookups go by the first entry of a key.
 */
#include "Inputs/Values/RealValuePresets.h"

#include "Inputs/CommandExpressionTranslator.h"
#include "Inputs/Values/RealValueExpression.h"
#include "Units/Expression.h"
#include "Units/Unit.h"
#include "Units/UnitContext.h"
#include "Units/UnitDisplaySettings.h"

namespace Kv::RealValuePresets {

void put(CommandPresetValueList& values, const std::wstring& key, const std::wstring& text)
{
    for (auto& [name, value] : values)
        if (name == key) {
            value = text;
            return;
        }
    values.emplace_back(key, text);
}

const std::wstring* find(const CommandPresetValueList& values, const std::wstring& key)
{
    // The first entry of the key decides: if it holds another type, the result is null and later
    // entries of that key are not tried.
    for (const auto& [name, value] : values)
        if (name == key)
            return std::get_if<std::wstring>(&value);
    return nullptr;
}

std::wstring valueText(const CommandInputBase& input, const Kr::Units::ComplexUnit* unit, const std::wstring& shownText,
                       double shownNumber, bool wholeOnly)
{
    std::wstring text = shownText;
    // Unlike the translation of expressions, an empty translation stands: the text then names no
    // unit, and the input's own is written.
    if (const std::shared_ptr<CommandExpressionTranslator> translator = RealValueExpression::commandTranslator(input))
        text = translator->translate(text, true, true);
    // The input's own unit is the fallback. If the input is in cm but shows "10 mm", the parsed
    // unit replaces it below; otherwise the shown 10 would be written as 10 cm.
    Kr::Units::ComplexUnit written = unit ? *unit : Kr::Units::ComplexUnit();
    const Kr::Units::UnitContext context;
    Kr::Expressions::ParseResult result;
    if (auto node = Kr::Expressions::Interface::parse(text, context, result)) {
        Kr::Units::ComplexUnit parsed;
        // Parsing alone is not enough: `written` changes only once the unit evaluation has
        // succeeded as well.
        if (Kr::Expressions::Interface::unitEvaluate(*node, parsed, context))
            written = parsed;
    }
    Kr::Units::UnitDisplaySettings settings = Kr::Units::UnitDisplaySettings::get();
    settings.displayAbbreviated(true);
    settings.displaySymbol(false);
    if (wholeOnly) {
        settings.generalPrecision(0);
        settings.minimumPrecision(0);
    }
    // The shown number, so that loading it back (which reads the text as shown) gives this value.
    return written.reconstructString(shownNumber, Kr::Units::eValueAndUnit, settings);
}

void putExpression(CommandPresetValueList& values, const CommandExpressionTranslator& translator,
                   const std::wstring& text)
{
    const std::wstring stored = translator.translateForSave(text);
    // An empty stored form writes nothing, so an "expression" entry already in the list stays as
    // it was.
    if (!stored.empty())
        put(values, expressionKey, stored);
}

std::wstring expression(const CommandPresetValueList& values, const CommandExpressionTranslator* translator)
{
    const std::wstring* stored = find(values, expressionKey);
    // An empty entry counts as none, and the translator is not asked.
    if (!stored || stored->empty())
        return {};
    // Without a translator the text comes back exactly as stored, placeholders included.
    return translator ? translator->translateForLoad(*stored) : *stored;
}

} // namespace Kv::RealValuePresets
