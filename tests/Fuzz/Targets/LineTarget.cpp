// A text-command line: the tokens read from it are written back as a line without a line break,
// whose quotes close; when the line read closed its quotes too, the written one reads back into the
// same kinds and texts. A word whose quote is left open, or that holds a character quoting escapes,
// has no form of its own on one line: it comes back quoted whole, a string of the same text.

#include "Targets/FuzzTarget.h"

#include "Foundation/Text/TextSyntax.h"
#include "Foundation/Text/Tokenizer.h"
#include "Foundation/TextConversion.h"

#include <algorithm>

namespace KvFuzz {

namespace {

bool readsBackAs(const Kr::Token& written, const Kr::Token& token)
{
    if (written.text() != token.text())
        return false;
    if (written.kind() == token.kind())
        return true;
    const bool escaped = std::any_of(token.text().begin(), token.text().end(), Kr::TextSyntax::needsEscape);
    return token.kind() == Kr::Token::Word && escaped && written.kind() == Kr::Token::String;
}

} // namespace

void line(std::string_view input)
{
    const std::wstring text = Kr::fromUtf8(input);
    Kr::Tokens tokens;
    const bool closed = Kr::Tokenizer::get().parse(text, tokens);

    const std::wstring written = tokens.toLine();
    check(std::none_of(written.begin(), written.end(), Kr::TextSyntax::isLineBreak),
          "a written line holds no line break", written);

    Kr::Tokens reread;
    check(Kr::Tokenizer::get().parse(written, reread), "a written line closes its quotes", written);
    check(!reread.pipeOutToken(), "a written line redirects nothing", written);
    if (!closed)
        return;
    // Comments are not written back.
    std::size_t index = 0;
    for (const auto& token : tokens) {
        if (token->kind() == Kr::Token::Comment)
            continue;
        check(index < reread.tokens(), "a written line keeps every token", written);
        check(readsBackAs(*reread[index], *token), "a written token reads back as the same kind and text",
              text + L" -> " + written);
        ++index;
    }
    check(index == reread.tokens(), "a written line adds no token", written);
}

} // namespace KvFuzz
