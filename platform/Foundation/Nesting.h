#pragma once

#include <string>
#include <string_view>

namespace Kr {

/// How deep anything read from outside may nest: the arrays and objects of a JSON text, the
/// elements of an XML text, the parentheses, signs, powers and calls of an expression. Every reader
/// counts each level once, takes text nested this deep and refuses deeper text with
/// `tooDeeplyNested`, so that no text can exhaust the stack of the code that walks what was read.
inline constexpr int kMaxNesting = 64;

/// The reason a reader gives when it refuses a text, named by WHAT ("The expression"), for
/// nesting deeper than `kMaxNesting`.
inline std::wstring tooDeeplyNested(std::wstring_view what)
{
    return std::wstring(what) + L" is nested too deeply: more than " + std::to_wstring(kMaxNesting) + L" levels";
}

} // namespace Kr
