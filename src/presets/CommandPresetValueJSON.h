#pragma once
// The JSON element of one named preset value, and the uuid text of preset files.

#include "Common/Export.h"
#include "Inputs/CommandPresetValue.h"

#include <boost/uuid/uuid.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Kr {
class JSONRef;
}

namespace Kv {

/// Fills an empty object with "id" (left out for the name "value"), "type" (left out for a wide
/// string) and "val". The caller keeps the element only when it has "val".
KV_API void presetValueToJSON(const std::wstring& name, const CommandPresetValue& value, Kr::JSONRef element);

/// The named value of one element; nothing when its "val" does not read as the "type" says.
/// A "type" outside the 28 alternatives reads as the bool false.
KV_API std::optional<std::pair<std::wstring, CommandPresetValue>> presetValueFromJSON(const Kr::JSONRef& element);

namespace CommandPresetsUtils {

/// The uuid of a text in any form the uuid reader accepts (with or without hyphens or braces);
/// nothing for any other text.
KV_API std::optional<boost::uuids::uuid> uuidFromText(std::string_view text);
/// The uuid a JSON member holds as text, or nothing.
KV_API std::optional<boost::uuids::uuid> uuidFromJSON(const Kr::JSONRef& member);

} // namespace CommandPresetsUtils

} // namespace Kv
