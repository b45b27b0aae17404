#pragma once

#include "Foundation/Export.h"
#include "Units/UnitContext.h"
#include "Units/UnitDisplaySettings.h"

#include <map>
#include <string>
#include <vector>

namespace Kr::Parameters {
class ParameterTable;
}

namespace Kr {

/// What value inputs ask of expressions: evaluating a typed text that may name a parameter, and
/// building, negating and inspecting the texts they show. The parameter table may be null.
class KR_PLATFORM_API ParamExpressionUtil {
public:
    /// Evaluates a typed text, "expression" or "name = expression".
    ///
    /// Names are resolved from `nameMap` (name → text, which may read "name = expression") before
    /// the table, each once per evaluation; the text may not refer to the name it defines or edits.
    /// A new name must be allowed (`allowParameterNaming`), valid, and neither a parameter of the
    /// table other than `editedParameterName` nor one of `definedNames` other than `proposedName`.
    /// Without `supportsExpression` only a plain value is accepted.
    ///
    /// On success: `value` in internal units, `valueText` the expression without its name,
    /// `nameText` the name the text defines, or the `proposedName` it keeps, or empty. On failure
    /// the outputs are untouched and `error`, when given, tells why.
    static bool evaluateExpressionString(const std::wstring& expression, const Parameters::ParameterTable* table,
                                         const std::wstring& proposedName, const std::wstring& editedParameterName,
                                         const Units::UnitContext& units, int version, bool allowParameterNaming,
                                         bool allowDrivenParameter, double& value, std::wstring& valueText,
                                         std::wstring& nameText, const std::map<std::wstring, std::wstring>& nameMap,
                                         const std::vector<std::wstring>& definedNames, bool supportsExpression,
                                         std::wstring* error = nullptr);

    /// `value` (internal units) written in `units` (null: a plain number) as the settings say, so
    /// that it reads back as the value. Whole-number inputs write an essentially whole value without decimals.
    static std::wstring constructDisplayStringFromValue(double value, const Units::UnitDisplaySettings& settings,
                                                        const Units::ComplexUnit* units, bool wholeNumbersOnly,
                                                        bool integerSpin);

    /// The expression of the negated value: "-5 mm" for "5 mm", "-(a + b)" for "a + b", "a + b" for
    /// "-(a + b)". A leading "name =" is kept. An empty text stays empty.
    static std::wstring negateExpressionString(const std::wstring& expression, const Parameters::ParameterTable* table,
                                               const std::wstring& name, const Units::UnitContext& units);

    /// True when the text (after any "name =") is one number, with an optional sign and unit.
    static bool hasSingleNumericToken(const std::wstring& expression);

    /// True when the text (after any "name =") refers to a name other than `ownName`.
    static bool hasRefParameters(const Parameters::ParameterTable* table, const Units::ComplexUnit* units,
                                 const std::wstring& ownName, const std::wstring& expression);

    /// True when the text evaluates to an essentially whole number of the context's units.
    static bool evaluatesToInteger(const std::wstring& expression, const Parameters::ParameterTable* table,
                                   const Units::UnitContext& units);
};

} // namespace Kr
