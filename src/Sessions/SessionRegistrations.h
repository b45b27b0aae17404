#pragma once

// What the sessions register while the library loads, undone in reverse when it unloads.

#include "Common/Export.h"
#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/Object.h"

#include <cstdint>
#include <map>
#include <string>

namespace Kv {

/// The kinds of workspace window, by number.
KV_API const std::map<std::int32_t, std::string>& workspaceKinds();

/// The start-up list's member for sessions, environments, transitions and their services.
struct KV_API SessionRegistrations {
    SessionRegistrations();
    ~SessionRegistrations();
    SessionRegistrations(const SessionRegistrations&) = delete;
    SessionRegistrations& operator=(const SessionRegistrations&) = delete;

    AssetSessionSerializableObjectFactory assetSessionFactory;
    Kr::InterfaceRegister assetSessionFactoryInterface;
    Kr::InterfaceRegister assetSessionInterface;
    DocumentSessionSerializableObjectFactory documentSessionFactory;
    Kr::InterfaceRegister documentSessionFactoryInterface;
    Kr::InterfaceRegister documentSessionInterface;
    Kr::InterfaceRegister sessionInterface;
    SessionRegistry registry;
    Kr::InterfaceRegister occurrenceTreeCleanupTaskInterface;
    Kr::InterfaceRegister transitionInterface;
    Kr::InterfaceRegister environmentDefinitionInterface;
    Kr::InterfaceRegister environmentStateInterface;
};

} // namespace Kv
