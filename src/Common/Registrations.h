#pragma once

// A member of the start-up list whose registration objects one source file defines.

#include "Common/Export.h"

#include <memory>

namespace Kv {

/// Builds `Items`, a struct of registration objects that one source file defines, and destroys it
/// with itself, so that the headers of the start-up list need not see what it registers. That
/// source file includes "Common/RegistrationsImpl.h" and instantiates the member after `Items`.
template <class Items>
class Registrations {
public:
    Registrations();
    ~Registrations();
    Registrations(const Registrations&) = delete;
    Registrations& operator=(const Registrations&) = delete;

private:
    std::unique_ptr<Items> m_items;
};

} // namespace Kv
