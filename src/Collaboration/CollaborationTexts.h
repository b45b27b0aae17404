#pragma once

// The texts of the collaboration notices: one table of string id and English default, looked up in
// the library's string table. Texts marked in the table as resolved at load keep the language that
// was active when the library loaded; the others follow the current language.

#include "Common/Export.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace Kv::CollaborationTexts {

enum class Id : std::uint8_t {
#define KV_COLLABORATION_TEXT(id, english, atLoad) id,
#include "Collaboration/CollaborationTextTable.inc"
#undef KV_COLLABORATION_TEXT
};

/// The string id ("FileReserved") and the English default of the text.
KV_API const char* stringId(Id id);
KV_API const char* englishDefault(Id id);
/// Whether the text is resolved once, when the library loads.
KV_API bool resolvedAtLoad(Id id);

/// The text in the current language, looked up now.
KV_API std::wstring lookUp(Id id);
/// A text resolved at load, the same object at every call; empty, with a bug alert, for a text
/// that is looked up each time. Asked before the library's registrations ran, it resolves every
/// load-time text then.
KV_API const std::wstring& atLoad(Id id);

/// The text with "%1%", "%2%", ... replaced by the values in order, every occurrence of a
/// placeholder by the same value. Give exactly as many values as the text's highest placeholder.
KV_API std::wstring fill(const std::wstring& text, std::initializer_list<std::wstring> values);

/// Resolves the load-time texts; run by the library's load-time registrations.
void resolveLoadTimeTexts();
} // namespace Kv::CollaborationTexts
