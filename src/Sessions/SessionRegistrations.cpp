/*
 * Lists, as members of two structs, what goes in at library load: the member order is the load
 * order, because C++ builds members in the order they are declared and destroys them in reverse.
 * Moving a member therefore changes both load and unload. The two structs are separate so that the
 * start-up list can place them apart.
 */
#include "Sessions/SessionRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "Common/BuiltAtLoad.h"
#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/Environments/EnvironmentDefinition.h"
#include "Sessions/Environments/EnvironmentState.h"
#include "Sessions/OccurrenceTreeCleanup.h"
#include "Sessions/SessionMgrGlobal.h"
#include "Sessions/SessionTranscriptingHelper.h"
#include "Sessions/Views/Transition.h"

#include "Foundation/Object.h"

namespace Kv {

const std::map<std::int32_t, std::string>& workspaceKinds()
{
    // Built on the first call and kept from then on, so callers may hold the reference.
    static const std::map<std::int32_t, std::string> kinds{{1, "Design"}, {5, "ACT"}, {6, "Browser"}};
    return kinds;
}

struct SessionItems {
    AssetSessionSerializableObjectFactory assetSessionFactory;
    Kr::InterfaceRegister assetSessionFactoryInterface{Kr::identityOf<AssetSessionSerializableObjectFactory>()};
    Kr::InterfaceRegister assetSession{Kr::identityOf<AssetSession>()};
    DocumentSessionSerializableObjectFactory documentSessionFactory;
    Kr::InterfaceRegister documentSessionFactoryInterface{Kr::identityOf<DocumentSessionSerializableObjectFactory>()};
    Kr::InterfaceRegister documentSession{Kr::identityOf<DocumentSession>()};
    Kr::InterfaceRegister session{Kr::identityOf<Session>()};
    // Built after the factories and identities above it and destroyed before them, so they are in
    // place for the whole life of the registry.
    SessionRegistry registry;
    // The helper observes transcripts from load on, so the first recording already resets it.
    BuiltAtLoad transcriptingHelper{[] { SessionTranscriptingHelper::get(); }};
    Kr::InterfaceRegister occurrenceTreeCleanupTask{Kr::identityOf<OccurrenceTreeCleanupTask>()};
    Kr::InterfaceRegister transition{Kr::identityOf<Transition>()};
};

// The header declares this instantiation extern and knows the struct by name alone; it has to be
// here, after the complete struct.
template class Registrations<SessionItems>;

struct EnvironmentItems {
    Kr::InterfaceRegister definition{Kr::identityOf<EnvironmentDefinition>()};
    // Goes in after the definition's identity and is destroyed before it, but outlives the
    // identity of the state below.
    EnvironmentStateSet liveStates;
    Kr::InterfaceRegister state{Kr::identityOf<EnvironmentState>()};
};

template class Registrations<EnvironmentItems>;

} // namespace Kv
