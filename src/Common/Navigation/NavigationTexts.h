#pragma once

#include "Common/Navigation/NavigationTables.h"

#include <array>

namespace Kv {

constexpr int navigationTextCount = 101;

/// The navigation string ids in the order of the string tables, which differs from the numbering
/// of `NavigationTables::stringIds` among the cursor labels.
extern const std::array<const char*, navigationTextCount> navigationTextIds;
/// Text j of language i is the text of `navigationTextIds[j]`.
extern const std::array<std::array<const char16_t*, navigationTextCount>, navigationLanguageCount> navigationTexts;

} // namespace Kv
