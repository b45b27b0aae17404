#pragma once

#include "Common/BuiltInOrder.h"
#include "Common/Export.h"
#include "Manipulators/ManipulatorHandleAccess.h"
#include "Manipulators/ManipulatorValueHandles.h"

#include "Foundation/Object.h"

namespace Kv {

/// What the handles register while the library loads: the identity of every handle, record and
/// handle event class that has one, in the catalogue's order, undone in reverse when it unloads.
/// The message family follows in the start-up list. The constants that the handles share (the
/// grid count spins and the coupled-angle pivot) are built on first use instead, so that no global
/// depends on the order of construction.
struct KV_API ManipulatorRegistrations {
    ManipulatorRegistrations();
    ~ManipulatorRegistrations();
    ManipulatorRegistrations(const ManipulatorRegistrations&) = delete;
    ManipulatorRegistrations& operator=(const ManipulatorRegistrations&) = delete;

private:
    // What the command framework and the inputs ask of the handles, installed before and removed
    // after everything else.
    HookInstallation<ManipulatorHandleAccess, CommandHandleAccess, InputHandleAccess> m_access;
    HookInstallation<ManipulatorValueHandles, ValueInputHandles> m_valueHandles;
    BuiltInOrder<Kr::InterfaceRegister> m_interfaces;
};

} // namespace Kv
