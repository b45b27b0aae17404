/*
 * Checks that quoting, grouping and sanitizing keep a text whole when it is placed in a command
 * line, a list or markup. One table of awkward texts runs through the quoting functions and the
 * tokenizer, and through grouping and ungrouping, and must come back unchanged. Fixed examples
 * then pin down the exact output and what happens to unclosed quotes.
 */
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/Tokenizer.h"
#include "Foundation/TextConversion.h"

#include <gtest/gtest.h>

namespace {

using Kr::Strings::quote;
using Kr::Strings::quoteEmptyOrForSpace;
using Kr::Strings::quoteForSpace;
using Kr::Strings::unquote;

// Texts that could split a replayed line, shift its parameters or lose characters.
const std::vector<std::wstring> awkwardTexts = {
    L"",
    L" ",
    L"two words",
    L"  leading and trailing  ",
    L"\"",
    L"say \"hi\"",
    L"\\",
    L"C:\\temp\\new folder\\",
    L"\\\\server\\share",
    L"\\\"",
    L"line\nbreak",
    L"carriage\rreturn",
    L"\r\n",
    L"tab\there",
    L"a\nCommands.Start Evil",
    L"\" /o Commands.Start \"",
    L"/o",
    L"-5",
    L"#not a comment",
    L"> redirected",
    L"a,b",
    L"\\u{41}",
    L"x\\u{",
    L"\u2028\u2029\u0085\v\f",
    L"Zahnrad \u00e4\u4e2d\U0001F600",
    std::wstring(L"nul\0and\x01\x7f", 9),
};

/// The line "Cmd <quoted> tail" must give back the command, exactly one parameter holding the
/// text, and the tail: nothing may leak out of the quoted text or into it.
void expectOneParameter(const std::wstring& quoted, const std::wstring& text)
{
    const std::wstring line = L"Cmd " + quoted + L" tail";
    // A raw line separator would split the command in two, so quoting has to write it as an
    // escape.
    EXPECT_EQ(line.find_first_of(L"\r\n\v\f\u0085\u2028\u2029"), std::wstring::npos);
    Kr::Tokens tokens;
    // The parse and the token count are asserted, not just expected, because the lines below index
    // three tokens.
    ASSERT_TRUE(Kr::Tokenizer::get().parse(line, tokens));
    ASSERT_EQ(tokens.tokens(), 3u);
    EXPECT_EQ(tokens[0]->text(), L"Cmd");
    EXPECT_TRUE(tokens[1]->isParameter());
    EXPECT_EQ(tokens[1]->text(), text);
    EXPECT_EQ(tokens[2]->text(), L"tail");
    EXPECT_FALSE(tokens.pipeOutToken());
}

} // namespace

TEST(StringsTest, EveryQuotedTextReadsBackAsOneParameterOnOneLine)
{
    for (const auto& text : awkwardTexts) {
        SCOPED_TRACE(Kr::toUtf8(text));
        expectOneParameter(quote(text), text);
        expectOneParameter(quoteEmptyOrForSpace(text), text);
        // An empty text is left unquoted by this function, so the line would hold only two tokens.
        if (!text.empty())
            expectOneParameter(quoteForSpace(text), text);
        EXPECT_EQ(unquote(quote(text)), text);
    }
}

TEST(StringsTest, QuoteAlwaysQuotesWhileTheOthersLeavePlainTextAlone)
{
    EXPECT_EQ(quote(L"plain"), L"\"plain\"");
    EXPECT_EQ(quote(L""), L"\"\"");
    // The quote and the backslash each gain a backslash, while the newline, code 10, becomes its
    // hexadecimal escape.
    EXPECT_EQ(quote(L"a\"b\\c\nd"), L"\"a\\\"b\\\\c\\u{A}d\"");

    // Backslashes, a leading dash or a # inside a word do not call for quotes by themselves.
    for (const std::wstring plain : {L"plain", L"C:\\data\\file.txt", L"-5", L"cat=Sketch", L"a#b", L"x/y"}) {
        EXPECT_EQ(quoteForSpace(plain), plain);
        EXPECT_EQ(quoteEmptyOrForSpace(plain), plain);
        EXPECT_EQ(unquote(plain), plain);
    }
    EXPECT_EQ(quoteForSpace(L"two words"), L"\"two words\"");
    EXPECT_EQ(quoteForSpace(L""), L"");
    EXPECT_EQ(quoteEmptyOrForSpace(L""), L"\"\"");
}

TEST(StringsTest, UnquoteDecodesQuotedPartsInsideAText)
{
    EXPECT_EQ(unquote(L"string::\"a b\""), L"string::a b");
    // Adjacent quoted parts join without a gap.
    EXPECT_EQ(unquote(L"\"a\"\"b\""), L"ab");
    // A typed Windows path keeps backslashes that start no escape.
    EXPECT_EQ(unquote(L"\"C:\\new\\temp\""), L"C:\\new\\temp");
    // Without a closing quote, the rest of the text counts as quoted.
    EXPECT_EQ(unquote(L"\"open"), L"open");
}

TEST(StringsTest, GroupedStringsSplitBackIntoTheSameTexts)
{
    std::vector<std::wstring> texts;
    // An empty list and a list holding one empty text must stay distinct. The result vector is
    // reused, so each call has to replace what the last one left.
    for (const auto& group : {std::vector<std::wstring>{}, std::vector<std::wstring>{L""}, awkwardTexts}) {
        EXPECT_TRUE(Kr::Strings::ungroupStrings(Kr::Strings::groupStrings(group), texts));
        EXPECT_EQ(texts, group);
    }
    EXPECT_TRUE(Kr::Strings::ungroupStrings(L"3 7", texts));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"3", L"7"}));
    // An unclosed quote makes the call return false, yet the texts read so far and the open one
    // are still delivered.
    EXPECT_FALSE(Kr::Strings::ungroupStrings(L"\"1\" \"open", texts));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"1", L"open"}));
}

TEST(StringsTest, SanitizedNamesCannotAddMarkup)
{
    EXPECT_EQ(Kr::Strings::sanitizeName(L"Bracket & Gear"), L"Bracket &amp; Gear");
    EXPECT_EQ(Kr::Strings::sanitizeName(L"<a href='x'>\"y\"</a>"),
              L"&lt;a href=&#39;x&#39;&gt;&quot;y&quot;&lt;/a&gt;");
    // A line break becomes a single space, which keeps the name on one line.
    EXPECT_EQ(Kr::Strings::sanitizeName(L"two\nlines"), L"two lines");
    EXPECT_EQ(Kr::Strings::sanitizeName(L"Zahnrad \u00e4"), L"Zahnrad \u00e4");
}
