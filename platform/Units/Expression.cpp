/*
 * Turns the text of an expression into a tree and works the tree out to a number with a unit, or
 * to a text. Parser reads the tokens by recursive descent and records the first error. Evaluator
 * walks the finished tree with values in internal units and carries each unit beside its value.
 * Interface::parse comes first and hands out a Node that owns the tree. Evaluation leaves the tree
 * as it is, but it notes the last unit in the node and may start a new round in the variable
 * context.
 */
#include "Units/Expression.h"

#include "Foundation/Nesting.h"
#include "Units/NumberText.h"
#include "Units/Tokenizer.h"
#include "Units/Tolerance.h"
#include "Units/UnitDisplaySettings.h"
#include "Units/VariableContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <set>

namespace Kr::Expressions {

namespace {

// UnitOnly is a unit by itself, as in "mm". ApplyUnit has two children, a value and a unit term
// that could not be merged into one number node. Parentheses and a leading plus have no kind,
// since they leave no node.
enum class Kind {
    Number,
    Text,
    Name,
    Constant,
    UnitOnly,
    ApplyUnit,
    Negate,
    Add,
    Subtract,
    Multiply,
    Divide,
    Power,
    Call
};

/// One node of the tree. Children are owned; the tree depth is bounded by the parser, so the
/// recursive walks below stay shallow.
struct Ast {
    Kind kind;
    // The number as written, in the node's own unit; conversion to internal units waits until
    // evaluation.
    double number = 0.0;
    // A name, a function's name, or a literal without its quotes.
    std::wstring text;
    Units::ComplexUnit unit;
    std::vector<std::unique_ptr<Ast>> children;
    // Levels from this node down to its deepest leaf, both counted: a leaf has 1, "1+2" has 2.
    int depth = 1;
    // Offset into the parsed text, used to place error messages.
    size_t position = 0;
};

using AstPtr = std::unique_ptr<Ast>;

AstPtr makeNode(Kind kind, size_t position)
{
    auto node = std::make_unique<Ast>();
    node->kind = kind;
    node->position = position;
    return node;
}

// Drops the two outer quotes and the backslash of each escape: the six characters "a\"b" become
// the three a"b. An escape only keeps the next character as it is, so \n gives the letter n.
std::wstring unquote(std::wstring_view literal)
{
    std::wstring text;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        // The second condition keeps the skip from landing on the closing quote.
        if (literal[i] == L'\\' && i + 2 < literal.size())
            ++i;
        text += literal[i];
    }
    return text;
}

// m_index is the next unread token. Each parsing method returns its subtree, or null once an error
// is recorded, and callers pass the null up at once. The levels run from loosest to tightest:
// additive, multiplicative, unary, power, postfix, primary. The text is only viewed, so it must
// outlive the parser.
class Parser {
public:
    Parser(std::wstring_view text, ParseResult& result)
        : m_text(text)
        , m_result(result)
    {
    }

    AstPtr run()
    {
        size_t errorAt = 0;
        m_tokens = lex(m_text, errorAt);
        // lex leaves npos here when it could read the whole text; any other value is the place
        // where it stopped.
        if (errorAt != std::wstring_view::npos)
            return fail(m_text[errorAt] == L'"' ? L"The text literal is not closed" : L"Unexpected character", errorAt);
        if (m_tokens.empty())
            return fail(L"The expression is empty", 0);
        AstPtr root = additive();
        // A complete tree can still leave tokens behind, as in "2 3", where no operator joins the
        // 3.
        if (root && m_index < m_tokens.size())
            return fail(L"Unexpected text after the expression", m_tokens[m_index].start);
        if (root) {
            m_result.result = ParseResult::eSuccess;
            m_result.message.clear();
        }
        return root;
    }

private:
    AstPtr fail(std::wstring message, size_t position)
    {
        // The first failure keeps its message and position; a later one changes nothing.
        if (m_result.result != ParseResult::eFailed) {
            m_result.result = ParseResult::eFailed;
            m_result.message = std::move(message);
            m_result.position = position;
        }
        return nullptr;
    }

    const LexToken* peek() const { return m_index < m_tokens.size() ? &m_tokens[m_index] : nullptr; }
    bool at(Token::ETokenType type) const { return peek() && peek()->type == type; }
    bool nextIs(Token::ETokenType type) const
    {
        return m_index + 1 < m_tokens.size() && m_tokens[m_index + 1].type == type;
    }
    // Once the tokens run out, errors point just past the end of the text.
    size_t here() const { return peek() ? peek()->start : m_text.size(); }

    // A null operand means that its error is already recorded, so null is simply passed on. The
    // depth is checked besides the nesting count because a chain deepens the tree without nesting:
    // "1+2+3" is (1+2)+3 with depth 3, and each further term adds a level.
    AstPtr combine(Kind kind, size_t position, AstPtr left, AstPtr right)
    {
        if (!left || !right)
            return nullptr;
        auto node = makeNode(kind, position);
        node->depth = 1 + std::max(left->depth, right->depth);
        node->children.push_back(std::move(left));
        node->children.push_back(std::move(right));
        if (node->depth > Interface::kMaxTreeDepth)
            return fail(L"The expression is nested too deeply", position);
        return node;
    }

    // Guards each level of nesting, so that no text can exhaust the stack. Only a parenthesis, a
    // call, a sign or an exponent opens a level: the grammar's own steps from one operator level
    // to the next do not, so each written level counts once.
    struct Nesting {
        // Counting in the constructor and destructor keeps the count right on every early return.
        explicit Nesting(Parser& parser)
            : m_parser(parser)
        {
            ++m_parser.m_nesting;
        }
        ~Nesting() { --m_parser.m_nesting; }
        bool tooDeep() const { return m_parser.m_nesting > kMaxNesting; }
        Parser& m_parser;
    };

    AstPtr tooDeep(size_t position) { return fail(tooDeeplyNested(L"The expression"), position); }

    struct BinaryOperator {
        Token::ETokenType token;
        Kind kind;
    };

    /// One left-associative level of the grammar: operands read by `operand`, joined by either of
    /// the level's two operators.
    AstPtr leftAssociative(AstPtr (Parser::*operand)(), BinaryOperator first, BinaryOperator second)
    {
        // Joining as soon as an operand is read groups a chain to the left: "7-2-1" becomes
        // (7-2)-1, which is 4, and not 7-(2-1), which is 6. A failed operand makes combine return
        // null, which ends the loop.
        AstPtr left = (this->*operand)();
        while (left && (at(first.token) || at(second.token))) {
            const Kind kind = at(first.token) ? first.kind : second.kind;
            const size_t position = here();
            ++m_index;
            left = combine(kind, position, std::move(left), (this->*operand)());
        }
        return left;
    }

    // Operands are whole products, so "1+2*3" is read as 1+(2*3).
    AstPtr additive()
    {
        return leftAssociative(&Parser::multiplicative, {Token::ePlus, Kind::Add}, {Token::eMinus, Kind::Subtract});
    }

    // A unit binds more tightly than these operators: "6 / 2 mm" divides 6 by 2 mm and does not
    // make 3 mm.
    AstPtr multiplicative()
    {
        return leftAssociative(&Parser::unary, {Token::eMultiply, Kind::Multiply}, {Token::eDivide, Kind::Divide});
    }

    // The sign is read outside the power, so "-2^2" is -(2^2), which is -4. A plus hands back its
    // operand without a node of its own.
    AstPtr unary()
    {
        if (!at(Token::ePlus) && !at(Token::eMinus))
            return power();
        Nesting nesting(*this);
        if (nesting.tooDeep())
            return tooDeep(here());
        const bool negated = at(Token::eMinus);
        const size_t position = here();
        ++m_index;
        // The recursion lets signs follow one another, as in "--2", each counted as one level.
        AstPtr operand = unary();
        if (!negated || !operand)
            return operand;
        auto node = makeNode(Kind::Negate, position);
        node->depth = operand->depth + 1;
        node->children.push_back(std::move(operand));
        return node;
    }

    AstPtr power() { return raised(postfix()); }

    // `base` raised by the exponent that follows it, if one does. The exponent is a signed power
    // in turn, so that a chain reads right to left: "2^3^2" is "2^(3^2)".
    AstPtr raised(AstPtr base)
    {
        if (!base || !at(Token::ePower))
            return base;
        const size_t position = here();
        // The guard lives until the exponent has been read, so each link of a chain such as
        // "2^3^2" adds a level.
        Nesting nesting(*this);
        if (nesting.tooDeep())
            return tooDeep(position);
        ++m_index;
        return combine(Kind::Power, position, std::move(base), unary());
    }

    // A unit written after a number, a constant or a parenthesis: "5 mm", "(2 + 3) in", "4 mm^2".
    // Any other name there can only be meant as a unit.
    AstPtr postfix()
    {
        // Noted before primary moves on, since it depends on the operand's first token. A name or
        // a call takes no unit this way: in "a mm" the unit is left unread.
        const bool unitFollows = at(Token::eNumber) || at(Token::eConstant) || at(Token::eOpenParenthesis);
        AstPtr operand = primary();
        if (operand && unitFollows && at(Token::eName) && !nextIs(Token::eOpenParenthesis))
            return fail(L"Unknown unit \"" + std::wstring(peek()->text) + L"\"", here());
        if (!operand || !unitFollows || !at(Token::eUnit))
            return operand;
        const size_t position = here();
        AstPtr unit = unitTerm();
        if (!unit)
            return nullptr;
        // A bare number takes a finished unit into its own node, so "5 mm" is a single Number. In
        // "(5 mm) in" the number has a unit already, so an ApplyUnit node is made, which the
        // evaluator refuses.
        if (operand->kind == Kind::Number && operand->unit.isUnitless() && unit->kind == Kind::UnitOnly) {
            operand->unit = unit->unit;
            return operand;
        }
        return combine(Kind::ApplyUnit, position, std::move(operand), std::move(unit));
    }

    // A unit with its exponent, which is read as any exponent is: "mm^1^2" is "mm^(1^2)", and it
    // raises the unit alone, never a number before it. An exponent written out in numbers becomes
    // part of the unit; any other is worked out when evaluated.
    AstPtr unitTerm()
    {
        auto unit = makeNode(Kind::UnitOnly, here());
        // The result of find is used at once, which relies on the lexer marking only known units
        // as eUnit.
        unit->unit = Units::ComplexUnit(*Units::SimpleUnit::find(m_tokens[m_index++].text));
        AstPtr term = raised(std::move(unit));
        double written = 0.0;
        // The second child is the exponent. In "mm^-2" it is written out as -2 and gets folded
        // below; in "mm^(1+1)" it is a sum, so the Power node stays for the evaluator.
        if (!term || term->kind != Kind::Power || !writtenNumber(*term->children[1], written))
            return term;
        // This must come before the cast below, because converting a double outside the range of
        // int is undefined. "mm^0.5" is refused here too.
        if (!std::isfinite(written) || written != std::floor(written)
            || std::fabs(written) > Interface::kMaxUnitExponent)
            return fail(L"A unit takes a small whole exponent", term->children[1]->position);
        // The Power node is dropped; its base, the unit node, takes over the raised unit and
        // becomes a leaf again.
        AstPtr folded = std::move(term->children[0]);
        folded->unit = folded->unit.power(static_cast<int>(written));
        return folded;
    }

    // The value of an exponent made of plain numbers, signs and exponents alone.
    static bool writtenNumber(const Ast& node, double& value)
    {
        double base = 0.0, exponent = 0.0;
        switch (node.kind) {
        // A number with a unit does not count as written out, so "mm^(2 in)" stays a Power node,
        // which raise refuses.
        case Kind::Number: value = node.number; return node.unit.isUnitless();
        case Kind::Negate:
            if (!writtenNumber(*node.children[0], value))
                return false;
            value = -value;
            return true;
        case Kind::Power:
            if (!writtenNumber(*node.children[0], base) || !writtenNumber(*node.children[1], exponent))
                return false;
            value = std::pow(base, exponent);
            return true;
        default: return false;
        }
    }

    // Reads one operand and moves past it. The token pointer stays valid while m_index moves,
    // because m_tokens does not change after lexing.
    AstPtr primary()
    {
        const LexToken* token = peek();
        if (!token)
            return fail(L"The expression ends too early", m_text.size());
        switch (token->type) {
        case Token::eNumber: {
            auto node = makeNode(Kind::Number, token->start);
            const auto value = Units::parseNumber(token->text);
            if (!value)
                return fail(L"Not a number", token->start);
            node->number = *value;
            ++m_index;
            return node;
        }
        case Token::eText: {
            auto node = makeNode(Kind::Text, token->start);
            node->text = unquote(token->text);
            ++m_index;
            return node;
        }
        case Token::eName: {
            auto node = makeNode(Kind::Name, token->start);
            node->text = std::wstring(token->text);
            ++m_index;
            // Known functions arrive as eFunction, so a plain name before a parenthesis can only
            // be an unknown one.
            if (at(Token::eOpenParenthesis))
                return fail(L"Unknown function", token->start);
            return node;
        }
        case Token::eConstant: {
            auto node = makeNode(Kind::Constant, token->start);
            node->number = std::numbers::pi;
            ++m_index;
            return node;
        }
        case Token::eUnit: return unitTerm();
        case Token::eFunction: return call();
        case Token::eOpenParenthesis: {
            Nesting nesting(*this);
            if (nesting.tooDeep())
                return tooDeep(token->start);
            ++m_index;
            // Inside parentheses parsing starts again at the loosest level. The inner tree is
            // returned as it is, so grouping shows only in the tree's shape.
            AstPtr inner = additive();
            if (!inner)
                return nullptr;
            if (!at(Token::eCloseParenthesis))
                return fail(L"A closing parenthesis is missing", here());
            ++m_index;
            return inner;
        }
        case Token::eEquals: return fail(L"Only a parameter name may stand before \"=\"", token->start);
        default: return fail(L"Unexpected symbol", token->start);
        }
    }

    AstPtr call()
    {
        Nesting nesting(*this);
        if (nesting.tooDeep())
            return tooDeep(here());
        auto node = makeNode(Kind::Call, here());
        node->text = std::wstring(m_tokens[m_index].text);
        // Neither token is checked here: a function token must come with its parenthesis right
        // behind it.
        m_index += 2; // the name and its parenthesis
        // An empty list such as "min()" parses; the number of arguments is checked in
        // Evaluator::call.
        if (!at(Token::eCloseParenthesis)) {
            while (true) {
                AstPtr argument = additive();
                if (!argument)
                    return nullptr;
                node->depth = std::max(node->depth, argument->depth + 1);
                node->children.push_back(std::move(argument));
                if (!at(Token::eComma))
                    break;
                // Another argument must follow a comma, so "min(1,)" fails.
                ++m_index;
            }
        }
        if (!at(Token::eCloseParenthesis))
            return fail(L"A closing parenthesis is missing", here());
        ++m_index;
        // Calls are not built by combine, so the depth limit has to be applied here as well.
        if (node->depth > Interface::kMaxTreeDepth)
            return fail(L"The expression is nested too deeply", node->position);
        return node;
    }

    std::wstring_view m_text;
    ParseResult& m_result;
    std::vector<LexToken> m_tokens;
    size_t m_index = 0;
    int m_nesting = 0;
};

// ---- evaluation -------------------------------------------------------------------------------

struct Quantity {
    bool isText = false;
    double value = 0.0; // internal units
    std::wstring text;
    // The unit the result is written in. It does not scale value, which stays internal whatever
    // unit stands here.
    Units::ComplexUnit unit;

    Units::Dimension dimension() const { return unit.dimension(); }
};

// Works out one tree. The methods return false once an error is recorded, and out is then not to
// be used. The unit context and the variables are borrowed and must outlive the evaluator.
class Evaluator {
public:
    Evaluator(const Units::UnitContext& units, Parameters::VariableContext* variables)
        : m_units(units)
        , m_variables(variables)
    {
    }

    bool run(const Ast& root, Quantity& out)
    {
        if (!eval(root, out))
            return false;
        // A text passes without the unit tests, even when a unit is expected.
        if (out.isText)
            return true;
        // A bare result is in the expected units.
        if (m_units.hasExpectedUnits() && out.unit.isUnitless()) {
            // With mm expected, "5" becomes 5 mm. Setting the unit too lets the result pass the
            // dimension test below.
            out.value = m_units.expectedUnits().toInternal(out.value);
            out.unit = m_units.expectedUnits();
        }
        // Only dimensions are compared, so a result in inches is accepted where mm is expected,
        // and it keeps its inches.
        if (m_units.hasExpectedUnits() && out.dimension() != m_units.expectedUnits().dimension())
            return fail(L"The expression does not have the expected unit");
        // A result finite in internal units may not be in its own, smaller one, where it is written.
        if (!std::isfinite(out.value) || !std::isfinite(out.unit.toThisUnit(out.value)))
            return fail(L"The result is not a finite number");
        return true;
    }

    const std::wstring& error() const { return m_error; }

private:
    bool fail(std::wstring message)
    {
        if (m_error.empty())
            m_error = std::move(message);
        return false;
    }

    // For operands that may not be texts. sum calls eval instead, because it can join two texts.
    bool number(const Ast& node, Quantity& out)
    {
        if (!eval(node, out))
            return false;
        if (out.isText)
            return fail(L"A text cannot be used in arithmetic");
        return true;
    }

    // A plain number meets a quantity in a sum: it is taken in the expected units when those fit.
    bool alignForSum(Quantity& a, Quantity& b)
    {
        // Equal dimensions need no change: the values are internal already, so 1 in and 5 mm can
        // be added as they are.
        if (a.dimension() == b.dimension())
            return true;
        const auto& expected = m_units.expectedUnits();
        const bool fits = m_units.hasExpectedUnits() && !expected.isUnitless();
        // With mm expected, "1 + 2 mm" takes the 1 as 1 mm and gives 3 mm. With no expected unit,
        // or one of another dimension, the sum is refused.
        if (fits && a.unit.isUnitless() && b.dimension() == expected.dimension()) {
            a.value = expected.toInternal(a.value);
            a.unit = expected;
            return true;
        }
        if (fits && b.unit.isUnitless() && a.dimension() == expected.dimension()) {
            b.value = expected.toInternal(b.value);
            b.unit = expected;
            return true;
        }
        return fail(L"The expression mixes units of different kinds");
    }

    bool sum(const Ast& node, Quantity& out)
    {
        Quantity a, b;
        if (!eval(*node.children[0], a) || !eval(*node.children[1], b))
            return false;
        if (a.isText || b.isText) {
            // Two texts joined by a plus give one text; a minus, or a text beside a number, is an
            // error.
            if (a.isText && b.isText && node.kind == Kind::Add) {
                out = a;
                out.text += b.text;
                return true;
            }
            return fail(L"A text cannot be used in arithmetic");
        }
        if (!alignForSum(a, b))
            return false;
        // The left unit wins, so "1 in + 5 mm" is a result in inches; the right unit serves when
        // the left side has none.
        out.unit = a.unit.isUnitless() ? b.unit : a.unit;
        out.value = node.kind == Kind::Add ? a.value + b.value : a.value - b.value;
        return true;
    }

    bool product(const Ast& node, Quantity& out)
    {
        Quantity a, b;
        if (!number(*node.children[0], a) || !number(*node.children[1], b))
            return false;
        if (node.kind == Kind::Multiply) {
            // Both values are internal already, so even "1 in * 5 mm" needs no factor between
            // them; times works out the unit separately.
            out.value = a.value * b.value;
            out.unit = a.unit.times(b.unit);
            return writable(out.unit);
        }
        // Only an exact zero is refused here. A quotient that overflows to infinity is left to the
        // finite check in run.
        if (b.value == 0.0)
            return fail(L"Division by zero");
        out.value = a.value / b.value;
        out.unit = a.unit.times(b.unit.inverse());
        return writable(out.unit);
    }

    // A unit beyond the exponents an expression can write would give a value that reads back as
    // nothing.
    bool writable(const Units::ComplexUnit& unit)
    {
        // Two units within the limit can exceed it once multiplied, so results are tested as well
        // as written exponents.
        for (const int exponent : unit.dimension().exponents) {
            if (std::abs(exponent) > Interface::kMaxUnitExponent)
                return fail(L"The unit's exponent goes beyond " + std::to_wstring(Interface::kMaxUnitExponent));
        }
        return true;
    }

    bool raise(const Quantity& base, const Quantity& exponent, Quantity& out)
    {
        if (!exponent.unit.isUnitless())
            return fail(L"An exponent must be a plain number");
        // A plain base takes fractional exponents too, as in "2^0.5"; a base with a unit needs a
        // whole one.
        if (base.unit.isUnitless()) {
            out.value = std::pow(base.value, exponent.value);
            out.unit = {};
            return true;
        }
        // The comparison has a tolerance, so that a calculated exponent with a tiny rounding error
        // still counts as whole.
        const double whole = std::round(exponent.value);
        if (!Utility::essentiallyEqual(whole, exponent.value) || std::fabs(whole) > Interface::kMaxUnitExponent)
            return fail(L"A value with a unit takes only a small whole exponent");
        const int n = static_cast<int>(whole);
        // Raise the value in its own unit, so that the unit's factor is raised with it.
        out.unit = base.unit.power(n);
        // For "(3 in)^2" the 3 is raised to 9, and 9 is then converted from square inches to
        // internal units.
        out.value = out.unit.toInternal(std::pow(base.unit.toThisUnit(base.value), n));
        return writable(out.unit);
    }

    // Internal angles are radians, as std::sin expects, so a value with an angle unit passes
    // unchanged. A plain number is taken in the context's angle unit: with degrees there, sin(30)
    // converts 30 to about 0.524 and gives 0.5.
    bool angleArgument(const Quantity& q, double& radians)
    {
        if (q.dimension() == Units::Dimension::of(Units::BaseQuantity::Angle)) {
            radians = q.value;
            return true;
        }
        if (q.unit.isUnitless()) {
            radians = m_units.angleUnit().toInternal(q.value);
            return true;
        }
        return fail(L"A trigonometric function takes an angle");
    }

    bool plain(const Quantity& q, const wchar_t* function)
    {
        if (q.unit.isUnitless())
            return true;
        return fail(std::wstring(function) + L" takes a plain number");
    }

    // Works out all arguments as numbers, then picks the function by name. eval has cleared out
    // beforehand, so a branch that sets no unit returns a plain number, as sin does.
    bool call(const Ast& node, Quantity& out)
    {
        const std::wstring& f = node.text;
        std::vector<Quantity> args(node.children.size());
        for (size_t i = 0; i < args.size(); ++i) {
            if (!number(*node.children[i], args[i]))
                return false;
        }
        // Here 0 stands for min and max, which refuse only an empty list.
        const size_t wanted = (f == L"atan2" || f == L"pow") ? 2 : (f == L"min" || f == L"max") ? 0 : 1;
        if (wanted ? args.size() != wanted : args.empty())
            return fail(f
                        + (wanted == 2 ? L" takes two arguments"
                           : wanted    ? L" takes one argument"
                                       : L" takes at least one argument"));
        // The inverse functions return radians, which is the internal form already; this unit only
        // decides how the result is written.
        const Units::ComplexUnit angle(m_units.angleUnit());
        double x = 0.0;
        if (f == L"sin" || f == L"cos" || f == L"tan") {
            if (!angleArgument(args[0], x))
                return false;
            out.value = f == L"sin" ? std::sin(x) : f == L"cos" ? std::cos(x) : std::tan(x);
            return true;
        }
        if (f == L"asin" || f == L"acos" || f == L"atan") {
            if (!plain(args[0], f.c_str()))
                return false;
            x = args[0].value;
            out.value = f == L"asin" ? std::asin(x) : f == L"acos" ? std::acos(x) : std::atan(x);
            out.unit = angle;
            return true;
        }
        if (f == L"atan2") {
            // Both arguments are brought to one dimension, so that their units cancel in the
            // ratio.
            if (!alignForSum(args[0], args[1]))
                return false;
            out.value = std::atan2(args[0].value, args[1].value);
            out.unit = angle;
            return true;
        }
        if (f == L"sqrt") {
            // squareRoot also puts the root's unit into out: for 9 mm^2 that is mm, and the value
            // becomes 3 mm. A negative value gives NaN, which run refuses if it ends up as the
            // result.
            if (!args[0].unit.squareRoot(out.unit))
                return fail(L"sqrt takes a value whose unit has a square root");
            out.value = out.unit.toInternal(std::sqrt(args[0].unit.toThisUnit(args[0].value)));
            return true;
        }
        if (f == L"abs" || f == L"floor" || f == L"ceil" || f == L"round") {
            // Rounding happens in the value's own unit: floor(2.5 mm) is 2 mm.
            const Quantity& a = args[0];
            const double v = a.unit.toThisUnit(a.value);
            const double r = f == L"abs"   ? std::fabs(v)
                           : f == L"floor" ? std::floor(v)
                           : f == L"ceil"  ? std::ceil(v)
                                           : std::round(v);
            out.unit = a.unit;
            out.value = a.unit.toInternal(r);
            return true;
        }
        // ln is the natural logarithm and log the one to base 10.
        if (f == L"exp" || f == L"ln" || f == L"log") {
            if (!plain(args[0], f.c_str()))
                return false;
            x = args[0].value;
            out.value = f == L"exp" ? std::exp(x) : f == L"ln" ? std::log(x) : std::log10(x);
            return true;
        }
        if (f == L"sign") {
            // The unit drops out, so sign(-5 mm) is the plain number -1.
            out.value = args[0].value > 0 ? 1.0 : args[0].value < 0 ? -1.0 : 0.0;
            return true;
        }
        if (f == L"pow")
            return raise(args[0], args[1], out);
        // min and max
        out = args[0];
        // out holds the best value so far. In "min(1, 2, 3 mm)" with mm expected it stays a plain
        // 1 until 3 mm comes up; alignForSum then makes it 1 mm, which is the result.
        for (size_t i = 1; i < args.size(); ++i) {
            if (!alignForSum(out, args[i]))
                return false;
            if (out.unit.isUnitless())
                out.unit = args[i].unit;
            const bool better = f == L"min" ? args[i].value < out.value : args[i].value > out.value;
            if (better)
                out.value = args[i].value;
        }
        return true;
    }

    // A name the context does not know gets a message from here, while a name whose own value
    // failed passes its error on. With no context, each name is unknown.
    bool name(const Ast& node, Quantity& out)
    {
        if (!m_variables)
            return fail(L"Unknown name \"" + node.text + L"\"");
        Value value;
        std::wstring error;
        switch (m_variables->resolve(node.text, m_units, value, error)) {
        case Parameters::VariableContext::Lookup::Unknown: return fail(L"Unknown name \"" + node.text + L"\"");
        case Parameters::VariableContext::Lookup::Failed: return fail(error);
        case Parameters::VariableContext::Lookup::Found: break;
        }
        out.isText = value.isText;
        // The resolved number is taken as internal, the same form in which evaluateText fills a
        // Value.
        out.value = value.number;
        out.text = value.text;
        out.unit = value.unit;
        return true;
    }

    bool eval(const Ast& node, Quantity& out)
    {
        // Cleared first, because the cases below set only the fields they need.
        out = {};
        switch (node.kind) {
        case Kind::Number:
            out.unit = node.unit;
            out.value = node.unit.toInternal(node.number);
            return true;
        case Kind::Constant: out.value = node.number; return true;
        case Kind::Text:
            out.isText = true;
            out.text = node.text;
            return true;
        // A unit alone counts as one of it, so "3 * mm" is 3 mm.
        case Kind::UnitOnly:
            out.unit = node.unit;
            out.value = node.unit.toInternal(1.0);
            return true;
        case Kind::ApplyUnit: {
            Quantity unit;
            // For "(2 + 3) in" this gives a plain 5 and the internal value of 1 in; multiplied
            // below, they make 5 in.
            if (!number(*node.children[0], out) || !number(*node.children[1], unit))
                return false;
            if (!out.unit.isUnitless())
                return fail(L"A unit follows a value that has one already");
            // The unit's value is one of it in internal units.
            out.unit = unit.unit;
            out.value *= unit.value;
            return true;
        }
        case Kind::Negate:
            if (!number(*node.children[0], out))
                return false;
            out.value = -out.value;
            return true;
        case Kind::Add:
        case Kind::Subtract: return sum(node, out);
        case Kind::Multiply:
        case Kind::Divide: return product(node, out);
        case Kind::Power: {
            Quantity base, exponent;
            return number(*node.children[0], base) && number(*node.children[1], exponent) && raise(base, exponent, out);
        }
        case Kind::Call: return call(node, out);
        case Kind::Name: return name(node, out);
        }
        return fail(L"Unknown expression");
    }

    const Units::UnitContext& m_units;
    Parameters::VariableContext* m_variables;
    std::wstring m_error;
};

// Goes depth first and left to right, so names come in order of first appearance, each once: "b +
// a * b" gives b, then a.
void collectNames(const Ast& node, std::vector<std::wstring>& names)
{
    if (node.kind == Kind::Name && std::find(names.begin(), names.end(), node.text) == names.end())
        names.push_back(node.text);
    for (const auto& child : node.children)
        collectNames(*child, names);
}

} // namespace

// root is never null, because parse builds an Impl only from a finished tree; the methods below
// rely on that.
struct Node::Impl {
    std::wstring text;
    Units::UnitContext units;
    // Not owned. It is null unless parse was given a context, which must then outlive the node.
    Parameters::VariableContext* variables = nullptr;
    AstPtr root;
    // Unit of the latest number evaluated, and the expected unit before that. It is mutable
    // because evaluate takes the node as const.
    mutable Units::ComplexUnit lastUnit;
};

Node::Node(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

Node::~Node() = default;

const std::wstring& Node::text() const
{
    return m_impl->text;
}

const Units::UnitContext& Node::unitContext() const
{
    return m_impl->units;
}

Parameters::VariableContext* Node::variableContext() const
{
    return m_impl->variables;
}

std::vector<std::wstring> Node::referencedNames() const
{
    std::vector<std::wstring> names;
    collectNames(*m_impl->root, names);
    return names;
}

// Looks through any minus signs. "-5 mm" counts, since its unit sits inside the number node; "pi"
// and "2 + 3" do not.
bool Node::isPlainNumber() const
{
    const Ast* node = m_impl->root.get();
    while (node->kind == Kind::Negate)
        node = node->children[0].get();
    return node->kind == Kind::Number;
}

bool Node::isNegation() const
{
    return m_impl->root->kind == Kind::Negate;
}

// A number, a name, a call or a power counts as one operand. Parentheses leave no node, so "(2 +
// 3)" answers false just as "2 + 3" does.
bool Node::isOperand() const
{
    switch (m_impl->root->kind) {
    case Kind::Add:
    case Kind::Subtract:
    case Kind::Multiply:
    case Kind::Divide:
    case Kind::Negate: return false;
    default: return true;
    }
}

// The unit comes from the latest evaluation to a number, so the same value can be written
// differently after another call to evaluate.
std::wstring Node::createStringFromNumber(double internalValue) const
{
    return m_impl->lastUnit.reconstructString(internalValue, Units::eValueAndUnit,
                                              Units::UnitDisplaySettings::standard());
}

std::unique_ptr<Node> Interface::parse(const std::wstring& text, const Units::UnitContext& units, ParseResult& result)
{
    // Parser::fail leaves a failed result untouched, so a failure left over from an earlier call
    // has to be cleared first.
    result = {};
    Parser parser(text, result);
    AstPtr root = parser.run();
    if (!root)
        return nullptr;
    auto impl = std::make_unique<Node::Impl>();
    impl->text = text;
    impl->units = units;
    impl->root = std::move(root);
    impl->lastUnit = units.expectedUnits();
    return std::unique_ptr<Node>(new Node(std::move(impl)));
}

// Names are not looked up while parsing; an unknown one fails only when the node is evaluated.
std::unique_ptr<Node> Interface::parse(const std::wstring& text, const Units::UnitContext& units,
                                       Parameters::VariableContext& variables, ParseResult& result)
{
    auto node = parse(text, units, result);
    if (node)
        node->m_impl->variables = &variables;
    return node;
}

// The number comes back in internal units, or in the result's own unit when inExpressionUnits is
// set: "5 mm" then gives 5.
EvaluationResult Interface::evaluate(const Node& node, bool inExpressionUnits)
{
    EvaluationResult result;
    auto* variables = node.m_impl->variables;
    // Names are worked out once per top-level evaluation; nested ones share the values.
    if (variables && !variables->evaluating())
        variables->beginEvaluation();
    Evaluator evaluator(node.m_impl->units, variables);
    Quantity q;
    if (!evaluator.run(*node.m_impl->root, q)) {
        result.error = evaluator.error();
        return result;
    }
    result.success = true;
    if (q.isText) {
        result.kind = EvaluationResult::eText;
        result.text = q.text;
        return result;
    }
    result.unit = q.unit;
    result.number = inExpressionUnits ? q.unit.toThisUnit(q.value) : q.value;
    // Reached only with a number, so a failure or a text leaves the earlier unit in place.
    node.m_impl->lastUnit = q.unit;
    return result;
}

// A text result counts as a failure here, and value is written only on success.
bool Interface::evaluate(const Node& node, double& value, bool inExpressionUnits)
{
    const EvaluationResult result = evaluate(node, inExpressionUnits);
    if (!result.success || result.kind != EvaluationResult::eNumber)
        return false;
    value = result.number;
    return true;
}

// Evaluates with the units passed in instead of the node's own and leaves the node's last unit
// alone. The finite and dimension tests in run still apply, and unit is written only on success.
bool Interface::unitEvaluate(const Node& node, Units::ComplexUnit& unit, const Units::UnitContext& units)
{
    Evaluator evaluator(units, node.m_impl->variables);
    if (node.m_impl->variables && !node.m_impl->variables->evaluating())
        node.m_impl->variables->beginEvaluation();
    Quantity q;
    if (!evaluator.run(*node.m_impl->root, q) || q.isText)
        return false;
    unit = q.unit;
    return true;
}

// The node lives only for this call. On failure value keeps its old content, and error holds the
// message of the parser or the evaluator, whichever stopped first.
bool Interface::evaluateText(const std::wstring& text, const Units::UnitContext& units,
                             Parameters::VariableContext* variables, Value& value, std::wstring& error)
{
    ParseResult parsed;
    auto node = variables ? parse(text, units, *variables, parsed) : parse(text, units, parsed);
    if (!node) {
        error = parsed.message;
        return false;
    }
    // Passing false keeps the number internal, as Evaluator::name needs it when the Value is used
    // for a name.
    const EvaluationResult result = evaluate(*node, false);
    if (!result.success) {
        error = result.error;
        return false;
    }
    value.isText = result.kind == EvaluationResult::eText;
    value.number = result.number;
    value.text = result.text;
    value.unit = result.unit;
    return true;
}

} // namespace Kr::Expressions
