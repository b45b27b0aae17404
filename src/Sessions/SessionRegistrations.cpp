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
    static const std::map<std::int32_t, std::string> kinds{{1, "Design"}, {5, "ACT"}, {6, "Browser"}};
    return kinds;
}

struct SessionItems {
    AssetSessionSerializableObjectFactory assetSessionFactory;
    Kr::InterfaceRegister assetSessionFactoryInterface{
        "AssetSessionSerializableObjectFactory", &AssetSessionSerializableObjectFactory::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister assetSession{"Kv::AssetSession", &AssetSession::queryInterfaceOrGetInterfaces};
    DocumentSessionSerializableObjectFactory documentSessionFactory;
    Kr::InterfaceRegister documentSessionFactoryInterface{
        "DocumentSessionSerializableObjectFactory",
        &DocumentSessionSerializableObjectFactory::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister documentSession{"Kv::DocumentSession", &DocumentSession::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister session{"Kv::Session", &Session::queryInterfaceOrGetInterfaces};
    SessionRegistry registry;
    // The helper observes transcripts from load on, so the first recording already resets it.
    BuiltAtLoad transcriptingHelper{[] { SessionTranscriptingHelper::get(); }};
    Kr::InterfaceRegister occurrenceTreeCleanupTask{"Kv::OccurrenceTreeCleanupTask",
                                                    &OccurrenceTreeCleanupTask::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister transition{"Kv::Transition", &Transition::queryInterfaceOrGetInterfaces};
};

template class Registrations<SessionItems>;

struct EnvironmentItems {
    Kr::InterfaceRegister definition{"Kv::EnvironmentDefinition",
                                     &EnvironmentDefinition::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister state{"Kv::EnvironmentState", &EnvironmentState::queryInterfaceOrGetInterfaces};
};

template class Registrations<EnvironmentItems>;

} // namespace Kv
