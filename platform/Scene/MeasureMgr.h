#pragma once

#include <cstdint>

namespace Kr {

/// Measuring in the canvas: what a dialog field may pick when the user measures its value, and how
/// a measured arc is shown. The values are the canvas's own; this layer only carries them.
class MeasureMgr {
public:
    enum EMeasureFilter : std::int32_t {};
    enum EMeasureArcShowType : std::int32_t {};
};

} // namespace Kr
