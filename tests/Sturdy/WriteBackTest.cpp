// What the library writes, it reads back to the same value: recorded lines, whatever their words
// hold, and expressions written back in the unit they evaluated to. What has no such form, such
// as a pick at a point that is not finite, is refused as it is read.

#include "Support/HostFixture.h"

#include "Foundation/Text/Tokenizer.h"
#include "Foundation/TextConversion.h"
#include "Units/Expression.h"
#include "Units/Unit.h"

#include <algorithm>

using namespace KvTest;

namespace {

Kr::Tokens tokensOf(std::wstring_view line)
{
    Kr::Tokens tokens;
    EXPECT_TRUE(Kr::Tokenizer::get().parse(line, tokens));
    return tokens;
}

/// Whether a character would break the line or not survive the file's encoding.
bool unwritable(wchar_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0xD800 && c <= 0xDFFF);
}

} // namespace

TEST(WriteBack, LinesAndExpressionsWrittenBackReadBackTheSame)
{
    // Words holding quoted line breaks or control characters, and a text that UTF-8 cannot carry.
    for (const std::wstring line : {L"Cmd a\"\n\"b", L"Cmd a\"\r\n\"b c", L"Cmd x\"\x01\"", L"Cmd a\x01z",
                                    L"Cmd \"\\u{D800}\" /\"f\\u{2028}g\"", L"Cmd \"x\u0085y\"z"}) {
        SCOPED_TRACE(Kr::toUtf8(line));
        const Kr::Tokens read = tokensOf(line);
        const std::wstring written = read.toLine();
        EXPECT_TRUE(std::none_of(written.begin(), written.end(), unwritable)) << Kr::toUtf8(written);

        const Kr::Tokens again = tokensOf(Kr::fromUtf8(Kr::toUtf8(written)));
        ASSERT_EQ(again.tokens(), read.tokens()) << Kr::toUtf8(written);
        for (std::size_t i = 0; i < read.tokens(); ++i) {
            EXPECT_EQ(again[i]->text(), read[i]->text()) << i;
            // A word that had to be quoted comes back as a string of the same text.
            const bool quotedWord = read[i]->kind() == Kr::Token::Word && again[i]->kind() == Kr::Token::String;
            EXPECT_TRUE(again[i]->kind() == read[i]->kind() || quotedWord) << i;
        }
    }

    const Kr::Units::UnitContext plain;
    const Kr::Units::UnitContext mm(Kr::Units::SimpleUnit::millimeter());
    const struct {
        std::wstring text;
        const Kr::Units::UnitContext* units;
    } expressions[] = {
        // Units at the largest exponent, worked out and written as a chain ("m^2^6" is m^64).
        {L"(m^8)^8", &plain},
        {L"2 m^2^6 / 3", &plain},
        {L"(3 mm)^16 * (2 cm)^-3", &plain},
        {L"2 mm * 3 deg", &plain},
        {std::wstring(32, L'(') + L"2 in" + std::wstring(32, L')'), &mm},
        {L"1 / 3", &mm},
        // Values far below what the display rounds to.
        {L"0.00000000001 mm", &mm},
        {L"1.5e-12 m", &plain},
        {L"(1 mm)^3 * 7e-9", &plain},
    };
    for (const auto& e : expressions) {
        SCOPED_TRACE(Kr::toUtf8(e.text));
        Kr::Expressions::ParseResult parsed;
        const auto node = Kr::Expressions::Interface::parse(e.text, *e.units, parsed);
        ASSERT_TRUE(node) << Kr::toUtf8(parsed.message);
        const Kr::Expressions::EvaluationResult first = Kr::Expressions::Interface::evaluate(*node, false);
        ASSERT_TRUE(first.success) << Kr::toUtf8(first.error);

        const std::wstring written = node->createStringFromNumber(first.number);
        const auto again = Kr::Expressions::Interface::parse(written, *e.units, parsed);
        ASSERT_TRUE(again) << Kr::toUtf8(written) << ": " << Kr::toUtf8(parsed.message);
        const Kr::Expressions::EvaluationResult second = Kr::Expressions::Interface::evaluate(*again, false);
        ASSERT_TRUE(second.success) << Kr::toUtf8(written) << ": " << Kr::toUtf8(second.error);
        EXPECT_TRUE(second.unit == first.unit) << Kr::toUtf8(written);
        EXPECT_NEAR(second.number / first.number, 1.0, 1e-12) << Kr::toUtf8(written);
    }
}

TEST_F(HostTest, APickAtAPointThatIsNotFiniteIsRefused)
{
    run(L"Commands.Start ExtrudeCommand");
    for (const wchar_t* point : {L"(nan,0,0)", L"(0,inf,5)", L"(0,0,-inf)"}) {
        const Kr::TextCommandResult result =
            host().run(std::wstring(L"Commands.SetSelections Profile \"Design/Plate:1\" ") + point);
        EXPECT_FALSE(result.succeeded()) << Kr::toUtf8(point);
        EXPECT_NE(result.message().find(L"not finite"), std::wstring::npos) << Kr::toUtf8(result.message());
    }
    run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
}
