#pragma once

#include "Foundation/Export.h"
#include "Units/UnitContext.h"

#include <memory>
#include <string>
#include <vector>

namespace Kr::Parameters {
class VariableContext;
}

namespace Kr::Expressions {

/// What evaluation yields: a number in internal units with the unit the expression wrote it in,
/// or a text.
struct Value {
    bool isText = false;
    double number = 0.0;
    std::wstring text;
    Units::ComplexUnit unit;
};

/// The outcome of `Interface::parse`.
struct ParseResult {
    enum EResult { eNotParsed = 0, eSuccess = 1, eFailed = 2 };
    EResult result = eNotParsed;
    /// Why parsing failed; empty on success.
    std::wstring message;
    /// Offset of the offending character in the text.
    size_t position = 0;
};

/// The outcome of `Interface::evaluate`.
struct EvaluationResult {
    enum EKind { eNumber = 0, eText = 1 };
    bool success = false;
    EKind kind = eNumber;
    /// In internal units, or in the expression's own unit when asked for.
    double number = 0.0;
    std::wstring text;
    Units::ComplexUnit unit;
    /// Why evaluation failed; empty on success.
    std::wstring error;
};

/// A parsed expression. It keeps its unit context and observes the variable context it was parsed
/// with, which must outlive it.
class KR_PLATFORM_API Node {
public:
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::wstring& text() const;
    const Units::UnitContext& unitContext() const;
    /// Null when names were not to be resolved.
    Parameters::VariableContext* variableContext() const;

    /// The names the expression refers to, in order of appearance, each once.
    std::vector<std::wstring> referencedNames() const;
    /// True when the expression is one number with an optional sign and unit.
    bool isPlainNumber() const;
    /// True when the whole expression is a negation ("-x", "-(a + b)").
    bool isNegation() const;
    /// True when the expression needs no parentheses to be negated: a single operand or a power.
    bool isOperand() const;

    /// `internalValue` written in the unit of the last evaluation, so that it reads back as the value.
    std::wstring createStringFromNumber(double internalValue) const;

    struct Impl;

private:
    explicit Node(std::unique_ptr<Impl> impl);
    friend class Interface;
    std::unique_ptr<Impl> m_impl;
};

/// The expression interpreter: one parser for every text the system reads. An expression holds
/// numbers with optional units (mm, cm, m, in, ft, deg, rad and their names), text literals in
/// double quotes, "+ - * / ^", signs, parentheses, the constant pi, the functions sin, cos, tan,
/// asin, acos, atan, atan2, sqrt, abs, exp, ln, log, floor, ceil, round, min, max, sign and pow, and
/// parameter names. Dimensions are checked: a sum of a length and an angle is refused. A bare number
/// takes the context's expected units where a unit is due. A chain of exponents reads right to left,
/// and an exponent after a unit raises that unit alone: "3 mm^1^2" is 3 mm, "(3 mm)^2" is 9 mm^2.
/// Nothing here throws.
class KR_PLATFORM_API Interface {
public:
    /// Parentheses, calls, signs and exponents each nest one level; deeper nesting than
    /// `kMaxNesting` (Foundation/Nesting.h) is refused. Longer chains of operators, whose trees
    /// the evaluator walks as deep as they are long, are refused too.
    static constexpr int kMaxTreeDepth = 256;
    /// The largest exponent a unit takes, written ("m^3") or worked out ("(2 m^8)^8", "mm^2 * mm");
    /// a value whose unit would go beyond it is refused, so that every unit can be written back.
    static constexpr int kMaxUnitExponent = 64;

    static int latestVersion() { return 1; }

    /// The tree of `text`, or null with the reason in `result`. Names are not resolved.
    static std::unique_ptr<Node> parse(const std::wstring& text, const Units::UnitContext& units, ParseResult& result);
    /// The same, resolving names through `variables` when evaluated.
    static std::unique_ptr<Node> parse(const std::wstring& text, const Units::UnitContext& units,
                                       Parameters::VariableContext& variables, ParseResult& result);

    /// Evaluates the tree. A number comes in internal units, or with `inExpressionUnits` in the unit
    /// the expression wrote it in. With expected units, a number must have their dimension.
    static EvaluationResult evaluate(const Node& node, bool inExpressionUnits);
    /// The number of the tree; false for a failure or a text.
    static bool evaluate(const Node& node, double& value, bool inExpressionUnits);
    /// The unit in which the expression writes its number: its own, or the context's for a bare one.
    static bool unitEvaluate(const Node& node, Units::ComplexUnit& unit, const Units::UnitContext& units);

    /// Parses and evaluates `text` in one go; `error` tells why it failed.
    static bool evaluateText(const std::wstring& text, const Units::UnitContext& units,
                             Parameters::VariableContext* variables, Value& value, std::wstring& error);
};

} // namespace Kr::Expressions
