#pragma once

#include "Foundation/Export.h"

#include <mutex>
#include <string>

namespace Kr::Zimo {

/// The product-information service: the space collection the signed-in user works in. Hosts and
/// tests set it; nothing is fetched. Safe from any thread.
class KR_PLATFORM_API ZimoMgr {
public:
    static ZimoMgr& get();
    /// Empty until someone sets it.
    std::string spaceCollectionId() const;
    void spaceCollectionId(std::string id);

private:
    ZimoMgr() = default;
    mutable std::mutex m_mutex;
    std::string m_spaceCollectionId;
};

} // namespace Kr::Zimo
