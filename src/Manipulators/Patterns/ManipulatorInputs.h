#pragma once

#include "Common/Export.h"

#include <string>

namespace Kr {
class ImageSetResource;
}

namespace Kv {

class Info;

/// A pattern control's description: its key, name and icon, and a tooltip that repeats the name
/// and adds `description`, with no tool clip. The grid handles build every description of theirs
/// through it.
KV_API Info describedPatternInfo(const wchar_t* key, const std::wstring& name, const std::wstring& description,
                                 Kr::ImageSetResource* icon = nullptr);

/// The descriptions shared by every patterning command: the suppression check boxes of circular,
/// path and rectangular patterns and the extent-or-spacing choice. Each is built on its first call
/// and lives until the library unloads; callers never delete it. A drop-down records the key text
/// of its selected item, so the key texts here are distinct from each other.
class KV_API ManipulatorInputs {
public:
    static Info* s_circularPatternSuppressionInfo();
    static Info* s_pathPatternSuppressionInfo();
    static Info* s_rectangularPatternSuppressionInfo();
    /// Key "infoExtentType", by which the rectangular grid recognises the extent choice.
    static Info* s_patternExtentInfo();
    /// Key "infoSpacingType".
    static Info* s_patternSpacingInfo();
    /// The name of the distance-type drop-down.
    static const std::wstring& s_patternDistributionStr();
};

} // namespace Kv
