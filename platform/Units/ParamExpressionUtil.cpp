/*
 * Works on parameter expressions as text: it evaluates and negates them, formats values for
 * display and answers yes-or-no questions about their content. Functions that take an expression
 * split off an optional name prefix and hand the body to the lexer or the parser. Where structure
 * alone matters, names stay unresolved; where a number is needed, a `VariableContext` over the
 * parameter table resolves them. Values are held in internal units and converted to test for whole
 * numbers or to be displayed. Nothing is kept between calls.
 */
#include "Units/ParamExpressionUtil.h"

#include "Units/Expression.h"
#include "Units/Parameter.h"
#include "Units/Tokenizer.h"
#include "Units/Tolerance.h"
#include "Units/VariableContext.h"

#include <algorithm>
#include <cmath>

namespace Kr {

namespace {

// Strips the no-break space as well as the ordinary blanks; a text of blanks alone becomes empty.
std::wstring trimmed(const std::wstring& text)
{
    const wchar_t* blanks = L" \t\r\n\u00a0";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Always returns false, so that a caller can store the reason and leave in one statement. The
// message is dropped when `error` is null.
bool refuse(std::wstring* error, std::wstring message)
{
    if (error)
        *error = std::move(message);
    return false;
}

bool contains(const std::vector<std::wstring>& names, const std::wstring& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// True when the first parenthesis closes at the very end: "(a + b)", not "(a) + (b)".
bool fullyParenthesized(const std::wstring& text)
{
    size_t errorAt = 0;
    const auto tokens = Expressions::lex(text, errorAt);
    if (tokens.size() < 2 || tokens.front().type != Expressions::Token::eOpenParenthesis
        || tokens.back().type != Expressions::Token::eCloseParenthesis)
        return false;
    int depth = 0;
    // The depth may return to zero only at the last token. In "(a) + (b)" it does so after the
    // third, which shows that the outer parentheses are not a pair.
    for (size_t i = 0; i < tokens.size(); ++i) {
        depth += tokens[i].type == Expressions::Token::eOpenParenthesis;
        depth -= tokens[i].type == Expressions::Token::eCloseParenthesis;
        if (depth == 0 && i + 1 < tokens.size())
            return false;
    }
    return true;
}

} // namespace

// Checks run from cheap to costly: version, name, syntax, then evaluation. `value`, `valueText`
// and `nameText` are written only once all of them have passed, so a refusal leaves the caller's
// values as they were. For "w = 2 mm", `valueText` becomes "2 mm" and `nameText` becomes "w".
bool ParamExpressionUtil::evaluateExpressionString(
    const std::wstring& expression, const Parameters::ParameterTable* table, const std::wstring& proposedName,
    const std::wstring& editedParameterName, const Units::UnitContext& units, int version, bool allowParameterNaming,
    bool allowDrivenParameter, double& value, std::wstring& valueText, std::wstring& nameText,
    const std::map<std::wstring, std::wstring>& nameMap, const std::vector<std::wstring>& definedNames,
    bool supportsExpression, std::wstring* error)
{
    if (version > Expressions::Interface::latestVersion())
        return refuse(error, L"The expression was written by a newer version");
    const std::wstring text = trimmed(expression);
    if (text.empty())
        return refuse(error, L"The expression is empty");

    std::wstring newName;
    const std::wstring body = trimmed(Parameters::stripNamePrefix(text, &newName));
    if (!newName.empty()) {
        if (!allowParameterNaming)
            return refuse(error, L"A parameter name cannot be given here");
        if (!Parameters::ParameterTable::isValidName(newName))
            return refuse(error, L"\"" + newName + L"\" is not a valid parameter name");
        // Repeating the parameter's current or proposed name is no clash, even though the table
        // may already list it. Other names must be free both in the table, if there is one, and in
        // `definedNames`.
        const bool ownName = newName == editedParameterName || newName == proposedName;
        if (!ownName && ((table && table->isNameTaken(newName)) || contains(definedNames, newName)))
            return refuse(error, L"The name \"" + newName + L"\" is already taken");
    }
    if (body.empty())
        return refuse(error, L"The expression is empty");

    // Declared before the node because the node observes this context while it is evaluated;
    // locals are destroyed in reverse order, so the context outlives it.
    Parameters::VariableContext variables(table);
    variables.allowDrivenParameters(allowDrivenParameter);
    for (const auto& [name, entry] : nameMap)
        variables.addOverride(name, entry);
    variables.addDefiningName(newName);
    variables.addDefiningName(allowParameterNaming ? proposedName : std::wstring());
    variables.addDefiningName(editedParameterName);

    Expressions::ParseResult parsed;
    const auto node = Expressions::Interface::parse(body, units, variables, parsed);
    if (!node)
        return refuse(error, parsed.message);
    // "-3 mm" passes as a plain number, while "1 + 2" is refused. The test needs the tree, so a
    // syntax error is reported first.
    if (!supportsExpression && !node->isPlainNumber())
        return refuse(error, L"Only a value can be entered here");
    const auto result = Expressions::Interface::evaluate(*node, false);
    if (!result.success)
        return refuse(error, result.error);
    if (result.kind != Expressions::EvaluationResult::eNumber)
        return refuse(error, L"The expression gives a text, not a value");

    value = result.number;
    valueText = body;
    // A name written in the expression wins over the proposed one. The proposed name is reported
    // only if naming is allowed and it differs from the current name; an empty `nameText` means
    // that no new name was given.
    if (!newName.empty())
        nameText = newName;
    else if (allowParameterNaming && !proposedName.empty() && proposedName != editedParameterName)
        nameText = proposedName;
    else
        nameText.clear();
    return true;
}

// Shows `value`, given in internal units, in `units`, or as a plain number when that is null. The
// whole-number flags don't round: 3 appears without decimals, but 2.5 keeps the precision from
// `settings`, so the text doesn't hide a fraction.
std::wstring ParamExpressionUtil::constructDisplayStringFromValue(double value,
                                                                  const Units::UnitDisplaySettings& settings,
                                                                  const Units::ComplexUnit* units,
                                                                  bool wholeNumbersOnly, bool integerSpin)
{
    static const Units::ComplexUnit plainNumber;
    const Units::ComplexUnit& unit = units ? *units : plainNumber;
    Units::UnitDisplaySettings shown = settings;
    const double inUnit = unit.toThisUnit(value);
    // Wholeness is judged in the display unit, since a whole number there need not be whole in
    // internal units. An infinity is kept out because subtracting its rounded self gives NaN.
    if ((wholeNumbersOnly || integerSpin) && std::isfinite(inUnit)
        && Utility::essentiallyZero(inUnit - std::round(inUnit))) {
        shown.generalPrecision(0);
        shown.angularPrecision(0);
        shown.minimumPrecision(0);
        shown.scientificNotation(false);
    }
    return unit.reconstructString(value, Units::eValueAndUnit, shown);
}

// Negates by editing the text, so that names and units stay as written instead of being replaced
// by a computed value. A name prefix is put back in front: "w = 5" becomes "w = -5". Without a
// body the expression is returned unchanged.
std::wstring ParamExpressionUtil::negateExpressionString(const std::wstring& expression,
                                                         const Parameters::ParameterTable*, const std::wstring&,
                                                         const Units::UnitContext& units)
{
    std::wstring name;
    const std::wstring body = trimmed(Parameters::stripNamePrefix(expression, &name));
    if (body.empty())
        return expression;
    const std::wstring prefix = name.empty() ? std::wstring() : name + L" = ";

    Expressions::ParseResult parsed;
    // Parsed without variables, as only the shape of the tree matters; names that don't exist are
    // no obstacle.
    const auto node = Expressions::Interface::parse(body, units, parsed);
    std::wstring negated;
    if (node && node->isNegation()) {
        // "-x" turns back into "x", and "-(a + b)" into "a + b".
        negated = trimmed(body.substr(body.find(L'-') + 1));
        // The outer pair goes only when it encloses everything; otherwise cutting the first and
        // last characters would leave unbalanced parentheses.
        if (fullyParenthesized(negated))
            negated = trimmed(negated.substr(1, negated.size() - 2));
    } else if (node && (node->isOperand() || fullyParenthesized(body))) {
        negated = L"-" + body;
    } else {
        // A sum needs parentheses, because "-a + b" would negate `a` alone. Text that failed to
        // parse is wrapped in the same way.
        negated = L"-(" + body + L")";
    }
    return prefix + negated;
}

// Works on tokens without building a tree. "-5 mm" qualifies; "5 - 3" fails at the minus, and a
// name, parenthesis or other operator fails at once.
bool ParamExpressionUtil::hasSingleNumericToken(const std::wstring& expression)
{
    size_t errorAt = 0;
    const auto tokens = Expressions::lex(Parameters::stripNamePrefix(expression), errorAt);
    // The lexer leaves `npos` here when it has read the whole text.
    if (errorAt != std::wstring::npos)
        return false;
    int numbers = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        switch (tokens[i].type) {
        case Expressions::Token::eNumber: ++numbers; break;
        case Expressions::Token::eUnit: break;
        case Expressions::Token::ePlus:
        case Expressions::Token::eMinus:
            // A sign is accepted only before the number; after it, the sign would be an operator.
            if (numbers > 0)
                return false;
            break;
        default: return false;
        }
    }
    return numbers == 1;
}

// True when the expression names anything besides `ownName`: with "a" as own name, "a + b" counts
// and "a * 2" doesn't. The names are not looked up, so unknown ones count too, and text that
// doesn't parse gives false.
bool ParamExpressionUtil::hasRefParameters(const Parameters::ParameterTable*, const Units::ComplexUnit*,
                                           const std::wstring& ownName, const std::wstring& expression)
{
    Expressions::ParseResult parsed;
    const auto node =
        Expressions::Interface::parse(trimmed(Parameters::stripNamePrefix(expression)), Units::UnitContext(), parsed);
    if (!node)
        return false;
    const auto names = node->referencedNames();
    return std::any_of(names.begin(), names.end(), [&](const std::wstring& n) { return n != ownName; });
}

// Tests the result, not the spelling: with millimetres expected, "12.5 mm * 2" gives 25 and counts
// as whole. A failed evaluation or a text result gives false.
bool ParamExpressionUtil::evaluatesToInteger(const std::wstring& expression, const Parameters::ParameterTable* table,
                                             const Units::UnitContext& units)
{
    Parameters::VariableContext variables(table);
    Expressions::Value value;
    std::wstring error;
    if (!Expressions::Interface::evaluateText(trimmed(Parameters::stripNamePrefix(expression)), units, &variables,
                                              value, error)
        || value.isText)
        return false;
    // The expected unit decides: 25 mm is whole in millimetres, but 2.5 in centimetres.
    const double inUnits = units.expectedUnits().toThisUnit(value.number);
    return Utility::essentiallyZero(inUnits - std::round(inUnits));
}

} // namespace Kr
