#pragma once

#include <string>

namespace Kv {

/// The transcript line a real-value input writes for a change of its value, which the replay's
/// "Commands.SetDouble" reads back to the same value, expression and name.
namespace RealValueTranscript {

/// "Commands.SetDouble key value (expression) (name)": the value as a command argument writes a
/// double (17 significant digits, non-finite values by name, whatever the process locale), each
/// text on one line and quoted when a comma or a quote in it would not read back.
std::wstring setDoubleLine(const std::wstring& key, double value, const std::wstring& expression,
                           const std::wstring& name);

} // namespace RealValueTranscript

} // namespace Kv
