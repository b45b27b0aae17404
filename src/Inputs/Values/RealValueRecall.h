#pragma once

#include <string>

namespace Kr {
template <class T>
class Option;
}

namespace Kv {

/// Where a real-value input keeps what outlives its command, under the input's remembered-setting
/// key: the last value, in the remembered-value options, and the recent values its menu offers,
/// in the recent-value options. A missing option is made then, as a dynamic one.
namespace RealValueRecall {

/// Null when the key names an option of another type.
Kr::Option<double>* lastSetting(const std::string& key);
/// Empties the recent values; nothing when the key names an option of another type.
void clearRecentValues(const std::string& key);

} // namespace RealValueRecall

} // namespace Kv
