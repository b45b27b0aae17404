/*
 * Rewrites parameter names in expressions as input keys and back, from one ordered list of pairs.
 * Saving and the two-way translation share a token-based substitution, so a name is replaced only
 * where it forms a whole name token. Loading searches the plain text for braced keys instead.
 */
#include "Inputs/CommandExpressionTranslator.h"

#include "Units/Tokenizer.h"

#include <memory>

namespace Kv {

std::unique_ptr<CommandExpressionTranslator> CommandExpressionTranslator::make(Dictionary dictionary)
{
    return std::make_unique<CommandExpressionTranslator>(std::move(dictionary));
}

std::wstring CommandExpressionTranslator::substitute(const std::wstring& expression, const Dictionary& dictionary,
                                                     const std::wstring& prefix, const std::wstring& suffix)
{
    if (expression.empty())
        return expression;
    std::wstring result = expression;
    using Kr::Expressions::Token;
    // Deleting the head frees the whole list.
    std::unique_ptr<Token> head(Kr::Expressions::TokenizerMgr::get().tokenize(expression, false, false));
    // Token positions refer to the original expression, so the growth of the result is carried
    // along. With "a" mapped to "{len}", "a+a" gets shift 4 after the first replacement, and the
    // second token, at 2, is replaced at 6.
    std::ptrdiff_t shift = 0;
    for (const Token* token = head.get(); token; token = token->nextToken()) {
        if (token->type() != Token::eName)
            continue;
        for (const auto& [name, key] : dictionary) {
            if (name != token->tokenString())
                continue;
            const std::wstring replacement = prefix + key + suffix;
            result.replace(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(token->start()) + shift),
                           token->tokenString().size(), replacement);
            shift += static_cast<std::ptrdiff_t>(replacement.size())
                   - static_cast<std::ptrdiff_t>(token->tokenString().size());
            break;
        }
    }
    return result;
}

std::wstring CommandExpressionTranslator::translateForSave(const std::wstring& expression) const
{
    return substitute(expression, m_dictionary, L"{", L"}");
}

std::wstring CommandExpressionTranslator::translateForLoad(const std::wstring& expression) const
{
    if (expression.empty())
        return {};
    std::wstring result = expression;
    for (const auto& [name, key] : m_dictionary) {
        const std::wstring pattern = L"{" + key + L"}";
        // The search resumes behind the inserted name, so a name that itself contains the pattern
        // is not expanded again without end.
        for (std::size_t at = result.find(pattern); at != std::wstring::npos;
             at = result.find(pattern, at + name.size())) {
            result.replace(at, pattern.size(), name);
        }
        if (result.empty() || result.find(L'{') == std::wstring::npos)
            break;
    }
    // A brace left over means a key without a pair, and the whole expression is given up rather
    // than returned half translated.
    return result.find(L'{') == std::wstring::npos ? result : std::wstring();
}

std::wstring CommandExpressionTranslator::translate(const std::wstring& expression, bool reversed,
                                                    bool keysFromParentheses)
{
    if (expression.empty())
        return expression;
    Dictionary swapped;
    for (auto& [name, key] : m_dictionary) {
        if (keysFromParentheses) {
            // For "size (d1)" open is 5 and close is 8, which leaves "d1"; a key lacking either
            // parenthesis stays whole.
            const auto open = key.find(L'(');
            const auto close = open == std::wstring::npos ? std::wstring::npos : key.find(L')', open);
            if (close != std::wstring::npos)
                key = key.substr(open + 1, close - open - 1);
        }
        if (reversed)
            swapped.emplace_back(key, name);
    }
    return substitute(expression, reversed ? swapped : m_dictionary, L"", L"");
}

} // namespace Kv
