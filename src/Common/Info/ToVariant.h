#pragma once

// The variant forms of the descriptors and of a few values that dialogs show, for the Qt user
// interface, which binds to their keys without knowing the library's types. Each function replaces
// what the variant held; records become maps and sequences lists.

#include "Common/Export.h"

#include <QVariant>

#include <vector>

namespace Kr {
class SelectionSet;
}

namespace Kr::Units {
class UnitDisplaySettings;
}

namespace Kv {

class Info;
class ToolTipInfo;
class TipsAndTricksInfo;

namespace ToVariant {

/// Every key, always: "key", "name", "hotkey", "tooltip", "tipsAndTricks", "isExtended", "id",
/// "editableText", "resourceId", "ciStatusIconResourceId", "ciStatusIconColor", "ciStatusTooltip",
/// "icon" (the icon's address, empty without one).
KV_API void fromInfo(const Info& info, QVariant& variant);
/// One map per descriptor, in order; null pointers are skipped.
KV_API void fromInfoVector(const std::vector<Info*>& infos, QVariant& variant);
/// Empty for an empty tooltip. A tool clip without stored image data is read from its file, on
/// every call, and given as a PNG data address.
KV_API void fromToolTipInfo(const ToolTipInfo& tooltip, QVariant& variant);
/// Empty when the tips and tricks are empty.
KV_API void fromTipsAndTricksInfo(const TipsAndTricksInfo& tipsAndTricks, QVariant& variant);
/// "exists", "inclusive" and "value".
KV_API void fromHasLimitDouble(bool exists, bool inclusive, double value, QVariant& variant);
/// One key per getter of the settings, named after it.
KV_API void fromUnitDisplaySettings(const Kr::Units::UnitDisplaySettings& settings, QVariant& variant);
/// The object-path text of each logical selection of the set, in the set's order; other kinds of
/// selection are left out.
KV_API void fromSelectionSet(const Kr::SelectionSet& set, QVariant& variant);

} // namespace ToVariant

} // namespace Kv
