#pragma once

#include "Foundation/Export.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/Text/TextCommandResult.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kr {

/// Reads the parameters of one text-command line in order, for a command that takes its whole
/// line: what the command does not read is a reason to refuse the line, never ignored. A read that
/// fails keeps its reason and answers an empty text or 0; the first reason is the one told.
///
///     Kr::LineReader line(parameters);
///     const std::wstring key = line.next(L"the input's key");
///     const int index = line.nextInt(L"the tab index");
///     if (auto refused = line.refusal())
///         return *refused;        // nothing has been changed yet
///     ... act on key and index ...
///
/// `what` texts name the parameter as the reason shows it ("the value of Distance").
class KR_PLATFORM_API LineReader {
public:
    explicit LineReader(const TextCommandParameters& parameters, std::size_t first = 0);

    /// Whether every parameter has been read.
    bool atEnd() const { return m_next >= m_parameters.parameters(); }
    /// The next parameter; at the end of the line the read fails ("The line ends before WHAT").
    std::wstring next(std::wstring_view what);
    /// The next parameter as a whole decimal number within `int`, as the line writes it.
    int nextInt(std::wstring_view what);
    /// The next parameter as 1 or 0.
    bool nextBool(std::wstring_view what);
    /// Whether the line gives the flag (its name compared without regard to ASCII case); the flag
    /// is read, and no longer a reason to refuse the line.
    bool flag(std::wstring_view name);
    /// How many unquoted commas the line writes before the next parameter, or after the last one
    /// at the end (`Kr::TextCommandParameters::commasBefore`).
    std::size_t commasBeforeNext() const
    {
        return m_parameters.commasBefore(std::min(m_next, m_parameters.parameters()));
    }
    /// Whether the next parameter opens a parenthesised text.
    bool atParenthesis() const;
    /// What an unquoted comma inside parentheses is: a separator of the line's parameters, which a
    /// text holding commas avoids by being quoted, or a part of the text, as in a point "(1,2,3)".
    enum class Commas { eSeparate, eBelongToTheText };
    /// The text between the parentheses that open at the next parameter, which the line's blanks
    /// (and commas) may have split into several: the parts are joined again by one blank each (or
    /// the comma that parted them) and quoted parts are decoded. The read fails when the
    /// parentheses are still open at the end of the line, when text follows the closing one in the
    /// same parameter, and, for `Commas::eSeparate`, when an unquoted comma parts the text.
    std::wstring parenthesised(std::wstring_view what, Commas commas = Commas::eSeparate);
    /// The rest of the line as it is written, after the blank that ends the last parameter read:
    /// for a text whose blanks, commas, "#" or leading "/" or ">" would otherwise part it or end
    /// the line's parameters. Everything left, flags among it, is read with it. Parameters that
    /// were not read from one line give their texts, parted as they were (a comma or one blank).
    std::wstring rest();

    /// Fails the line for a reason of the caller's own, unless an earlier read failed.
    void fail(std::wstring reason);
    bool failed() const { return !m_reason.empty(); }
    /// Null when every parameter and flag was read and no read failed; otherwise the line's
    /// refusal, with the first failure, a flag left unread ("Unexpected flag /NAME"), or the
    /// parameters left unread ("Unexpected text at the end of the line: ...").
    std::optional<TextCommandResult> refusal() const;

private:
    const TextCommandParameters& m_parameters;
    std::size_t m_next;
    std::vector<std::wstring> m_flagsRead;
    std::wstring m_reason;
};

} // namespace Kr
