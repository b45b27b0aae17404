#pragma once

#include "Common/Export.h"
#include "Foundation/Object.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kv {

class CommandInputBase;

/// The dictionary by which a command's expressions leave and re-enter presets: pairs of
/// (parameter user name, input key). Stored presets name an input as "{key}" so that they do not
/// depend on the names the user gave the command's parameters. It sits with the inputs, which
/// also read and show their expressions through it; the presets only use it.
class KV_API CommandExpressionTranslator {
public:
    using Dictionary = std::vector<std::pair<std::wstring, std::wstring>>;

    explicit CommandExpressionTranslator(Dictionary dictionary)
        : m_dictionary(std::move(dictionary))
    {
    }
    virtual ~CommandExpressionTranslator() = default;

    static std::unique_ptr<CommandExpressionTranslator> make(Dictionary dictionary);

    const Dictionary& dictionary() const { return m_dictionary; }

    /// Replaces each name token of the expression that is the first member of a pair by prefix,
    /// second member and suffix; the first matching pair wins.
    static std::wstring substitute(const std::wstring& expression, const Dictionary& dictionary,
                                   const std::wstring& prefix, const std::wstring& suffix);

    /// The stored preset form: every known parameter name becomes "{key}".
    std::wstring translateForSave(const std::wstring& expression) const;
    /// Every "{key}" becomes the parameter name the dictionary now gives; empty when a
    /// placeholder stays unresolved.
    std::wstring translateForLoad(const std::wstring& expression) const;
    /// Names to keys (`reversed` false) or keys to names (`reversed` true). With
    /// `keysFromParentheses` a key "a (b)" is matched as "b".
    std::wstring translate(const std::wstring& expression, bool reversed, bool keysFromParentheses);

private:
    Dictionary m_dictionary;
};

/// A mix-in of commands whose inputs' expressions name the command's own parameters.
class KV_API IProvidesCommandExpressionsTranslator {
    KR_INTERFACE_ROOT(Kv::IProvidesCommandExpressionsTranslator)

public:
    /// May be empty.
    std::shared_ptr<CommandExpressionTranslator> expressionTranslator() { return onExpressionTranslator(); }
    /// The user name of the parameter the input creates; may be empty.
    std::wstring commandInputParameterUserName(CommandInputBase* input) const
    {
        return onCommandInputParameterUserName(input);
    }

protected:
    virtual std::shared_ptr<CommandExpressionTranslator> onExpressionTranslator() = 0;
    virtual std::wstring onCommandInputParameterUserName(CommandInputBase*) const { return {}; }
};

} // namespace Kv
