#pragma once

#include <string>

namespace Kv {

/// The name of the library's string table, which every localised text of the library names.
std::string stringTableName();

} // namespace Kv
