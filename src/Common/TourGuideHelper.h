#pragma once

#include "Common/Export.h"

namespace Kv::Utility {

/// Guides the user through a workspace; a workspace that offers a tour hands out one of these.
class KV_API ITourGuideHelper {
public:
    virtual ~ITourGuideHelper() = default;
};

} // namespace Kv::Utility
