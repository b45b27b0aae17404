#include "Sessions/SessionRegistrations.h"

#include "Sessions/Environments/EnvironmentDefinition.h"
#include "Sessions/Environments/EnvironmentState.h"
#include "Sessions/OccurrenceTreeCleanup.h"
#include "Sessions/SessionTranscriptingHelper.h"
#include "Sessions/Views/Transition.h"

namespace Kv {

const std::map<std::int32_t, std::string>& workspaceKinds()
{
    static const std::map<std::int32_t, std::string> kinds{{1, "Design"}, {5, "ACT"}, {6, "Browser"}};
    return kinds;
}

SessionRegistrations::SessionRegistrations()
    : assetSessionFactoryInterface("AssetSessionSerializableObjectFactory",
                                   &AssetSessionSerializableObjectFactory::queryInterfaceOrGetInterfaces)
    , assetSessionInterface("Kv::AssetSession", &AssetSession::queryInterfaceOrGetInterfaces)
    , documentSessionFactoryInterface("DocumentSessionSerializableObjectFactory",
                                      &DocumentSessionSerializableObjectFactory::queryInterfaceOrGetInterfaces)
    , documentSessionInterface("Kv::DocumentSession", &DocumentSession::queryInterfaceOrGetInterfaces)
    , sessionInterface("Kv::Session", &Session::queryInterfaceOrGetInterfaces)
    , occurrenceTreeCleanupTaskInterface("Kv::OccurrenceTreeCleanupTask",
                                         &OccurrenceTreeCleanupTask::queryInterfaceOrGetInterfaces)
    , transitionInterface("Kv::Transition", &Transition::queryInterfaceOrGetInterfaces)
    , environmentDefinitionInterface("Kv::EnvironmentDefinition", &EnvironmentDefinition::queryInterfaceOrGetInterfaces)
    , environmentStateInterface("Kv::EnvironmentState", &EnvironmentState::queryInterfaceOrGetInterfaces)
{
    // The helper observes transcripts from load on, so the first recording already resets it.
    SessionTranscriptingHelper::get();
}

SessionRegistrations::~SessionRegistrations() = default;

} // namespace Kv
