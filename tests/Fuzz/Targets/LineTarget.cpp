// A text-command line: the tokens read from it are written back as a line without a line break,
// whose quotes close; when the line read closed its quotes too, the written one reads back into the
// same kinds and texts. A word whose quote is left open, or that holds a character quoting escapes,
// has no form of its own on one line: it comes back quoted whole, a string of the same text.
// A typed argument (`string::`, `double::`, `int::`, object paths) read from a token is written
// back as a token that reads as the same argument, and any text written as a string argument reads
// back as that text.

#include "Targets/FuzzTarget.h"

#include "CommandFramework/Commands/CommandContext.h"

#include "Foundation/Status.h"
#include "Foundation/Text/TextSyntax.h"
#include "Foundation/Text/Tokenizer.h"
#include "Foundation/TextConversion.h"

#include <algorithm>
#include <memory>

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

using Argument = Kv::CommandContext::Argument;

std::unique_ptr<Argument> readArgument(const Kr::Token& token)
{
    Kr::Status status;
    return std::unique_ptr<Argument>(Argument::deserialize(token.text(), status, token.kind() == Kr::Token::String));
}

/// The argument written as a line's parameter reads back as one token, and that as the same
/// argument.
void checkArgumentWriteBack(const Argument& argument, const std::wstring& origin)
{
    Kr::Status status;
    const std::wstring written = argument.serialize(true, status);
    Kr::Tokens tokens;
    check(Kr::Tokenizer::get().parse(written, tokens) && tokens.tokens() == 1, "a written argument is one token",
          origin + L" -> " + written);
    const std::unique_ptr<Argument> reread = readArgument(*tokens[0]);
    check(reread && reread->type() == argument.type() && reread->text() == argument.text(),
          "a written argument reads back as the same argument", origin + L" -> " + written);
}

void checkTypedArguments(const Kr::Tokens& tokens, const std::wstring& text)
{
    for (const auto& token : tokens) {
        if (!token->isParameter() || token->text().find(L"::") == std::wstring::npos)
            continue;
        const std::unique_ptr<Argument> argument = readArgument(*token);
        if (argument && argument->type() != Kv::CommandContext::eObject
            && argument->type() != Kv::CommandContext::ePath)
            checkArgumentWriteBack(*argument, token->text());
    }
    // Any text is a string argument, but for the two marks with which the format writes a quote
    // and a line break.
    if (text.find(L"#QUO") != std::wstring::npos || text.find(L"#NLN") != std::wstring::npos)
        return;
    Kv::CommandContext context(Kv::CommandContext::eMenuBar);
    const Kr::UniqueString* name = Kr::UniqueString::find("FuzzedText", true);
    context.addArgument(name, text, nullptr);
    checkArgumentWriteBack(*context.findArgument(name), text);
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
    checkTypedArguments(tokens, text);
    // Comments are not written back.
    std::size_t index = 0;
    for (const auto& token : tokens) {
        if (token->kind() == Kr::Token::Comment)
            continue;
        check(index < reread.tokens(), "a written line keeps every token", written);
        check(readsBackAs(*reread[index], *token), "a written token reads back as the same kind and text",
              text + L" -> " + written);
        check(index == 0 || reread[index]->afterComma() == token->afterComma(),
              "a written token keeps the comma before it", text + L" -> " + written);
        ++index;
    }
    check(index == reread.tokens(), "a written line adds no token", written);
}

} // namespace KvFuzz
