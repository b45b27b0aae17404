#pragma once

#include "Foundation/Export.h"
#include "Foundation/Text/Tokenizer.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kr {

/// The parsed arguments of one text-command line, after the command name: flags (typed with a
/// leading slash, kept by name without it) and positional parameters, each in the order typed.
///
/// Parameters count from 0: `parameter(0)` is the first parameter after the command name, however
/// many flags stand between. Flags count from 0 as well.
class KR_PLATFORM_API TextCommandParameters {
public:
    struct Parameter {
        std::wstring text;
        Token::Kind kind = Token::Word;
        /// An unquoted comma, not blanks alone, parted it from the token before.
        bool afterComma = false;
        /// Where it ends in the line it was read from, or `Token::npos`.
        std::size_t end = Token::npos;
    };

    TextCommandParameters() = default;
    /// The parameters of the tokens: flags become flags, comments are skipped, everything else is a
    /// parameter with its token's text and kind. Tokens read from one line keep that line.
    explicit TextCommandParameters(const Tokens& tokens, std::size_t first = 0);
    /// The same, taking the line and the texts from tokens that are no longer needed: a text that
    /// another holder of its token shares is copied, every other one moves, and the tokens are left
    /// without their source.
    explicit TextCommandParameters(Tokens&& tokens, std::size_t first = 0);

    void addParameter(std::wstring text, Token::Kind kind = Token::Word, bool afterComma = false);
    void addFlag(std::wstring name);

    std::size_t parameters() const { return m_parameters.size(); }
    /// The text of parameter `index`; an empty text when there is no such parameter.
    const std::wstring& parameter(std::size_t index) const;
    const std::wstring& operator[](std::size_t index) const { return parameter(index); }
    /// The token kind of parameter `index`, `Token::Word` when there is no such parameter.
    Token::Kind parameterKind(std::size_t index) const;
    /// Whether a comma stood before parameter `index`; false when there is no such parameter.
    bool parameterAfterComma(std::size_t index) const;
    /// The line as it is written after the first `count` parameters (after the command's name for
    /// 0), from past the one blank or comma that ends the last of them to the end of the line: its
    /// blanks, commas, comments and flags as they stand. Null when the parameters were not read
    /// from one line, or when there are fewer.
    std::optional<std::wstring> writtenAfter(std::size_t count) const;
    /// How many unquoted commas the line writes before parameter `index`, after the one before it
    /// (or the command's name); for `parameters()`, after the last one. Two of them leave a
    /// parameter out, which a list may not. 0 when the parameters were not read from one line.
    std::size_t commasBefore(std::size_t index) const;
    /// Parameter `index` read as a decimal integer (optional sign, digits, within `int`), without the
    /// process locale. Throws `std::invalid_argument` for a missing parameter or any other text.
    int parameterAsInt(std::size_t index) const;

    std::size_t flags() const { return m_flags.size(); }
    /// The name of flag `index`; an empty text when there is no such flag.
    const std::wstring& flag(std::size_t index) const;
    /// How many parameters were typed before flag `index`; 0 when there is no such flag.
    std::size_t parametersBeforeFlag(std::size_t index) const;
    /// Whether the flag was given; names compare without regard to ASCII case.
    bool hasFlag(std::wstring_view name) const;
    /// The parameters typed after the first flag of that name and before the next flag, in order.
    std::vector<std::wstring> flagParameters(std::wstring_view name) const;
    /// The indices of those parameters, from the first to one past the last; empty (0, 0) without
    /// such a flag.
    std::pair<std::size_t, std::size_t> flagParameterRange(std::wstring_view name) const;
    /// How many parameters were typed before the first flag.
    std::size_t parametersBeforeFlags() const;

    /// True when the parameters came from a script call rather than a typed or replayed line.
    bool viaPythonCmd() const { return m_viaPythonCmd; }
    void viaPythonCmd(bool value) { m_viaPythonCmd = value; }

private:
    /// Reads the tokens from FIRST; with TAKEN, the same tokens, moves their texts and line.
    void read(const Tokens& tokens, std::size_t first, Tokens* taken);

    struct FlagEntry {
        std::wstring name;
        std::size_t firstParameter; // parameters typed before it
    };

    std::vector<Parameter> m_parameters;
    std::vector<FlagEntry> m_flags;
    /// The line the parameters were read from, and where the command's name ends in it.
    std::wstring m_line;
    std::size_t m_start = Token::npos;
    bool m_viaPythonCmd = false;
};

} // namespace Kr
