#pragma once

#include "Inputs/CommandPresetValue.h"

#include <string>

namespace Kr::Units {
class ComplexUnit;
}

namespace Kv {

class CommandExpressionTranslator;
class CommandInputBase;

/// How a real-value input travels in a preset: its shown number as a text in its unit under
/// "value", and, for an expression that references parameters, the expression in stored form
/// under "expression". Entries of another type than a text are passed over.
namespace RealValuePresets {

inline const std::wstring valueKey = L"value";
inline const std::wstring expressionKey = L"expression";

/// Overwrites the first entry of the key, whatever its type, or appends one.
void put(CommandPresetValueList& values, const std::wstring& key, const std::wstring& text);
/// The text of the first entry of the key; null when it is missing or not a text.
const std::wstring* find(const CommandPresetValueList& values, const std::wstring& key);

/// The "value" text of the input's shown number: in the unit of its shown text, translated to
/// internal names by its command, when that reads as a quantity, else in `unit` (null: a plain
/// number); abbreviated, without symbol, and without decimals for a whole-number input.
std::wstring valueText(const CommandInputBase& input, const Kr::Units::ComplexUnit* unit, const std::wstring& shownText,
                       double shownNumber, bool wholeOnly);

/// Stores the typed text in the translator's stored form under "expression"; nothing when that
/// comes out empty.
void putExpression(CommandPresetValueList& values, const CommandExpressionTranslator& translator,
                   const std::wstring& text);
/// The "expression" entry as a text to evaluate (through the translator when one is given);
/// empty when there is none or a placeholder stays unresolved.
std::wstring expression(const CommandPresetValueList& values, const CommandExpressionTranslator* translator);

} // namespace RealValuePresets

} // namespace Kv
