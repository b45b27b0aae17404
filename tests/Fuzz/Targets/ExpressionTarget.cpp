// An expression typed into a value input: it parses and evaluates or is refused with a reason, and
// the text the library writes for its value reads back to the same value in the same unit. The
// first byte picks the units the expression is read in.

#include "Targets/FuzzTarget.h"

#include "Foundation/TextConversion.h"
#include "Units/Expression.h"
#include "Units/Tolerance.h"

#include <cmath>
#include <iterator>

namespace KvFuzz {

namespace {

Kr::Units::UnitContext unitsOf(unsigned char choice)
{
    using Kr::Units::ComplexUnit;
    using Kr::Units::SimpleUnit;
    switch (choice % 5) {
    case 1: return Kr::Units::UnitContext(ComplexUnit(SimpleUnit::millimeter()));
    case 2: return Kr::Units::UnitContext(ComplexUnit(SimpleUnit::degree()));
    case 3: return Kr::Units::UnitContext(ComplexUnit(SimpleUnit::inch(), 2));
    case 4:
        return Kr::Units::UnitContext(
            ComplexUnit(SimpleUnit::centimeter()).times(ComplexUnit(SimpleUnit::radian()).inverse()));
    default: return {};
    }
}

} // namespace

void expression(std::string_view input)
{
    const auto [choice, rest] = choose(input);
    const std::wstring text = Kr::fromUtf8(rest);
    const Kr::Units::UnitContext units = unitsOf(choice);

    Kr::Expressions::ParseResult parsed;
    const auto node = Kr::Expressions::Interface::parse(text, units, parsed);
    if (!node) {
        check(!parsed.message.empty(), "a refused expression says why", text);
        return;
    }
    const Kr::Expressions::EvaluationResult value = Kr::Expressions::Interface::evaluate(*node, false);
    if (!value.success) {
        check(!value.error.empty(), "a failed evaluation says why", text);
        return;
    }
    if (value.kind != Kr::Expressions::EvaluationResult::eNumber)
        return;
    check(std::isfinite(value.number), "an evaluated number is finite", text);

    const std::wstring written = node->createStringFromNumber(value.number);
    Kr::Expressions::ParseResult reparsed;
    const auto again = Kr::Expressions::Interface::parse(written, units, reparsed);
    check(again != nullptr, "the written value parses", text + L" -> " + written);
    const Kr::Expressions::EvaluationResult reread = Kr::Expressions::Interface::evaluate(*again, false);
    check(reread.success && reread.kind == Kr::Expressions::EvaluationResult::eNumber, "the written value evaluates",
          text + L" -> " + written);
    check(Kr::Utility::essentiallyEqual(reread.number, value.number), "the written value reads back to the same value",
          text + L" -> " + written);
    check(reread.unit == value.unit, "the written value reads back in the same unit", text + L" -> " + written);
}

} // namespace KvFuzz
