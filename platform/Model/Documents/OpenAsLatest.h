#pragma once

#include "Foundation/Export.h"

namespace Kr::Utility {

/// Whether referenced documents open at their latest version rather than the one recorded.
KR_PLATFORM_API bool openAsLatestEnabled();
KR_PLATFORM_API void openAsLatestEnabled(bool enabled);

} // namespace Kr::Utility
