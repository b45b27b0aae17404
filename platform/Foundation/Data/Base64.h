#pragma once

#include "Foundation/Export.h"

#include <string>

namespace Kr::Base64 {

/// The Base64 text of every byte of the file; empty when the file cannot be read or is empty.
KR_PLATFORM_API std::string encodeFileBase64(const std::wstring& path);
/// The bytes of a Base64 text; characters outside the alphabet are skipped.
KR_PLATFORM_API std::string fromBase64(const std::string& text);

} // namespace Kr::Base64
