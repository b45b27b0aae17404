/*
 * Holds one process-wide collection id behind a mutex; the getter returns a copy, so no caller
 * keeps unlocked access.
 */
#include "Services/ZimoMgr.h"

namespace Kr::Zimo {

ZimoMgr& ZimoMgr::get()
{
    static ZimoMgr manager;
    return manager;
}

std::string ZimoMgr::spaceCollectionId() const
{
    std::lock_guard lock(m_mutex);
    return m_spaceCollectionId;
}

void ZimoMgr::spaceCollectionId(std::string id)
{
    std::lock_guard lock(m_mutex);
    m_spaceCollectionId = std::move(id);
}

} // namespace Kr::Zimo
