/*
 * Ends an object at its last release and tells passive references through a shared block that can
 * outlive it.
 */
#include "Foundation/RefCounted.h"

namespace Kr {

void RefCounted::release() const
{
    // fetch_sub returns the earlier count, so 1 means none remain.
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        const_cast<RefCounted*>(this)->destroy();
}

void RefCounted::destroy()
{
    onPreDelete();
    delete this;
}

const std::shared_ptr<detail::Liveness>& RefCounted::liveness() const
{
    if (!m_liveness)
        m_liveness = std::make_shared<detail::Liveness>();
    return m_liveness;
}

RefCounted::~RefCounted()
{
    if (m_liveness)
        m_liveness->alive = false;
}

} // namespace Kr
