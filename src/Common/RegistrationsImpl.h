#pragma once

// The members of a start-up list member, for the one source file that defines its registrations.

#include "Common/Registrations.h"

namespace Kv {

template <class Items>
Registrations<Items>::Registrations()
    : m_items(std::make_unique<Items>())
{
}

template <class Items>
Registrations<Items>::~Registrations() = default;

} // namespace Kv
