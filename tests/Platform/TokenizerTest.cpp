/*
 * Checks how a command line is split into typed tokens and how a token list is written back as one
 * line. Most checks go through a helper that parses a line, requires success and reduces each
 * token to its kind and text, so whole lists compare in one step. Redirection targets are held
 * beside the list, so the helper can also hand out the full token container.
 */
#include "Foundation/Text/Tokenizer.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/TextConversion.h"

#include <gtest/gtest.h>

namespace {

struct Expected {
    Kr::Token::Kind kind;
    std::wstring text;

    friend bool operator==(const Expected&, const Expected&) = default;
};

// Fails the running test if the tokenizer returns false, so a line with an open quote has to be
// parsed directly instead. When given, OUT is overwritten whole, so no redirection from an earlier
// line lingers in it.
std::vector<Expected> parse(std::wstring_view line, Kr::Tokens* out = nullptr)
{
    Kr::Tokens tokens;
    EXPECT_TRUE(Kr::Tokenizer::get().parse(line, tokens));
    std::vector<Expected> result;
    for (const auto& token : tokens)
        result.push_back({token->kind(), token->text()});
    if (out)
        *out = tokens;
    return result;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Expected.
void PrintTo(const Expected& token, std::ostream* os)
{
    *os << token.kind << ":" << Kr::toUtf8(token.text);
}

using K = Kr::Token;

} // namespace

TEST(TokenizerTest, TokensGetTheirKinds)
{
    // Near misses stay words: "1e" has no exponent digits, a lone "/" names no flag, and text
    // after a closing quote, as in "a"b, keeps the quotes. A # opens a comment only at the start
    // of a token, and the comment ends before the newline.
    const std::vector<std::pair<std::wstring, std::vector<Expected>>> cases = {
        {L"Commands.Start Box", {{K::Word, L"Commands.Start"}, {K::Word, L"Box"}}},
        {L"  a\tb\r\nc  ", {{K::Word, L"a"}, {K::Word, L"b"}, {K::Word, L"c"}}},
        {L"user,password", {{K::Word, L"user"}, {K::Word, L"password"}}},
        {L"\"a, b\",c", {{K::String, L"a, b"}, {K::Word, L"c"}}},
        {L"-5 +94 3.5e-2 .5 5. 1e",
         {{K::Number, L"-5"},
          {K::Number, L"+94"},
          {K::Number, L"3.5e-2"},
          {K::Number, L".5"},
          {K::Number, L"5."},
          {K::Word, L"1e"}}},
        {L"/o /1 / \"/x\"", {{K::Flag, L"o"}, {K::Flag, L"1"}, {K::Word, L"/"}, {K::String, L"/x"}}},
        {L"\"-5\" \"\"", {{K::String, L"-5"}, {K::String, L""}}},
        {L"string::\"a b\" x", {{K::Word, L"string::\"a b\""}, {K::Word, L"x"}}},
        {L"\"a\"b", {{K::Word, L"\"a\"b"}}},
        {L"a#b # rest, \"of\" line\nnext",
         {{K::Word, L"a#b"}, {K::Comment, L"# rest, \"of\" line"}, {K::Word, L"next"}}},
        {L"C:\\data\\x", {{K::Word, L"C:\\data\\x"}}},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(Kr::toUtf8(line));
        EXPECT_EQ(parse(line), expected);
    }
}

TEST(TokenizerTest, RedirectionIsKeptApartFromTheTokens)
{
    Kr::Tokens tokens;
    EXPECT_EQ(parse(L"Diag.Run cat=A > \"out file.txt\" /v", &tokens),
              (std::vector<Expected>{{K::Word, L"Diag.Run"}, {K::Word, L"cat=A"}, {K::Flag, L"v"}}));
    ASSERT_TRUE(tokens.pipeOutToken());
    EXPECT_EQ(tokens.pipeOutToken()->text(), L"out file.txt");

    // A bare > still yields a target, with empty text, which differs from having no target at all.
    parse(L"Diag.Run >", &tokens);
    ASSERT_TRUE(tokens.pipeOutToken());
    EXPECT_EQ(tokens.pipeOutToken()->text(), L"");

    // Within a word, > is an ordinary character.
    parse(L"a>b", &tokens);
    EXPECT_FALSE(tokens.pipeOutToken());

    tokens.clear();
    EXPECT_TRUE(tokens.empty());
    EXPECT_FALSE(tokens.pipeOutToken());
}

TEST(TokenizerTest, AnOpenQuoteIsReportedAndRunsToTheEnd)
{
    Kr::Tokens tokens;
    // Despite the false result, the tokens read so far are kept.
    EXPECT_FALSE(Kr::Tokenizer::get().parse(L"Cmd \"open, text", tokens));
    ASSERT_EQ(tokens.tokens(), 2u);
    EXPECT_EQ(tokens[1]->kind(), K::String);
    EXPECT_EQ(tokens[1]->text(), L"open, text");
}

TEST(TokenizerTest, TokensWrittenAsALineReadBackTheSame)
{
    Kr::Tokens tokens;
    tokens.add(std::make_shared<K>(K::Word, L"Commands.SetString"));
    // An unquoted space would split this word, so it comes back as a String.
    tokens.add(std::make_shared<K>(K::Word, L"two words"));
    tokens.add(std::make_shared<K>(K::String, L"-5"));
    tokens.add(std::make_shared<K>(K::Number, L"-5"));
    tokens.add(std::make_shared<K>(K::Flag, L"o"));
    tokens.add(std::make_shared<K>(K::Flag, L"a b"));
    tokens.add(std::make_shared<K>(K::Word, L"string::\"x y\""));
    tokens.add(std::make_shared<K>(K::String, L"line\nbreak"));
    // Nine tokens go in and eight come back, as the comment is not written.
    tokens.add(std::make_shared<K>(K::Comment, L"# dropped"));

    const auto line = tokens.toLine();
    EXPECT_EQ(line.find(L'\n'), std::wstring::npos);
    EXPECT_EQ(parse(line), (std::vector<Expected>{{K::Word, L"Commands.SetString"},
                                                  {K::String, L"two words"},
                                                  {K::String, L"-5"},
                                                  {K::Number, L"-5"},
                                                  {K::Flag, L"o"},
                                                  {K::Flag, L"a b"},
                                                  {K::Word, L"string::\"x y\""},
                                                  {K::String, L"line\nbreak"}}));
}
