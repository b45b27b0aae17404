#include "Sessions/Environments/EnvironmentDefinition.h"

#include "Common/Info/Info.h"
#include "Common/Resources/Resources.h"
#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/Environments/EnvironmentCommands.h"
#include "Sessions/Environments/EnvironmentDefinitionFacade.h"
#include "Sessions/Environments/EnvironmentEvents.h"
#include "Sessions/Environments/EnvironmentState.h"
#include "Sessions/SessionCommands.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/FirstThrow.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentServices.h"

#include <algorithm>

namespace Kv {

const std::wstring CAMEnvironmentId = L"CAMEnvironment";
const std::wstring TalvexDocumentationEnvironmentId = L"TalvexDocumentationEnvironment";
const std::wstring GenerativeEnvironmentId = L"GenerativeEnvironment";
const std::wstring SimulationEnvironmentId = L"SimulationEnvironment";

EnvironmentDefinition::EnvironmentDefinition(Info* info, std::wstring englishAnalyticsName)
    : m_info(info ? info : Info::emptyInfo())
    , m_englishAnalyticsName(std::move(englishAnalyticsName))
    , m_facade(std::make_unique<EnvironmentDefinitionFacade>(this))
{
    if (!m_info->icon())
        m_info->icon(Resources::UnKnownEnvironment());
    // A listener that throws as it comes has it made no further: it leaves the registry again
    // before the throw goes on to its maker, as nobody could afterwards.
    try {
        registerEnvironmentDefinition();
    } catch (...) {
        leaveTheRegistry();
        throw;
    }
}

EnvironmentDefinition::~EnvironmentDefinition()
{
    liftStandingBlocks();
    leaveTheRegistry();
    m_facade.reset();
}

bool EnvironmentDefinition::onRetire(bool deferred)
{
    liftStandingBlocks();
    // Freed later: nothing may find the definition meanwhile, nor a state reach it.
    if (deferred)
        leaveTheRegistry();
    return true;
}

void EnvironmentDefinition::leaveTheRegistry()
{
    // What a listener of its leaving throws has nobody to go to from its going: it goes all the
    // same, and no state names it afterwards.
    Kr::FirstThrow dropped;
    dropped.run([this] { unregisterEnvironmentDefinition(); });
    EnvironmentState::definitionDestroyed(this);
}

const std::wstring& EnvironmentDefinition::id() const
{
    return m_info->key();
}

std::unique_ptr<Utility::ITourGuideHelper> EnvironmentDefinition::tourGuideHelper() const
{
    return nullptr;
}

std::wstring EnvironmentDefinition::browserType(const AssetSession* session) const
{
    auto* asset = session ? session->asset() : nullptr;
    return asset && Kr::AssetUtil::isValidAsset(asset) && asset->adapter() ? asset->adapter()->defaultBrowserType()
                                                                           : std::wstring();
}

const CommandDefinition* EnvironmentDefinition::addDefinition(const std::wstring& commandId)
{
    auto* definition = EnvironmentCommands::get().findDefinition(commandId);
    if (definition)
        m_commandDefinitions.push_back(definition);
    return definition;
}

const CommandDefinition* EnvironmentDefinition::removeDefinition(const std::wstring& commandId)
{
    auto* definition = EnvironmentCommands::get().findDefinition(commandId);
    if (!definition)
        return nullptr;
    const auto found = std::find(m_commandDefinitions.begin(), m_commandDefinitions.end(), definition);
    if (found == m_commandDefinitions.end())
        return nullptr;
    m_commandDefinitions.erase(found);
    return definition;
}

const CommandGroup* EnvironmentDefinition::addGroup(Kr::UniqueString* groupId)
{
    auto* group = EnvironmentCommands::get().findGroup(groupId, true);
    if (group)
        m_commandGroups.push_back(group);
    return group;
}

const CommandGroup* EnvironmentDefinition::removeGroup(Kr::UniqueString* groupId)
{
    auto* group = EnvironmentCommands::get().findGroup(groupId, false);
    const auto found = std::find(m_commandGroups.begin(), m_commandGroups.end(), group);
    if (!group || found == m_commandGroups.end())
        return nullptr;
    m_commandGroups.erase(found);
    return group;
}

bool EnvironmentDefinition::findCommandDefinition(const CommandDefinition* definition) const
{
    return std::find(m_commandDefinitions.begin(), m_commandDefinitions.end(), definition)
        != m_commandDefinitions.end();
}

bool EnvironmentDefinition::findCommandGroup(const CommandDefinition* definition) const
{
    auto& commands = EnvironmentCommands::get();
    return std::any_of(m_commandGroups.begin(), m_commandGroups.end(),
                       [&](const CommandGroup* group) { return commands.groupContains(group, definition); });
}

bool EnvironmentDefinition::governs(const CommandDefinition* definition,
                                    const std::unordered_set<const CommandDefinition*>& listed) const
{
    if (listed.count(definition))
        return m_excludeDefinitions;
    if (findCommandGroup(definition))
        return m_excludeGroups;
    return !m_excludeGroups;
}

void EnvironmentDefinition::applyBlocking(bool activating)
{
    // Every registered definition is looked up in the list: a set keeps the pass linear.
    const std::unordered_set<const CommandDefinition*> listed(m_commandDefinitions.begin(), m_commandDefinitions.end());
    m_blocksStand = activating;
    EnvironmentCommands::get().applyBlocking(
        [this, &listed](const CommandDefinition* definition) { return governs(definition, listed); }, activating);
}

void EnvironmentDefinition::liftStandingBlocks()
{
    // Removed while a session is in it, or as one enters it or leaves it before the leaving lifted
    // its blocks, it lifts them: nobody could afterwards, and the next environment entered that
    // lists one of those commands would find it blocked, and lift that block instead of blocking it.
    m_blockingStates.clear();
    if (!m_blocksStand)
        return;
    applyBlocking(false);
    SessionCommands::get().invalidateDefinitionStates("Kv::EnvironmentDefinition::deactivate");
}

void EnvironmentDefinition::blockFor(const EnvironmentState* state)
{
    // Entered by a state of another session while one is in it already (two windows showing it), or
    // by one entering it again that never left it, it blocks nothing again: as the pass toggles, a
    // second pass would lift the blocks that stand.
    if (blocksStandFor(state))
        return;
    m_blockingStates.push_back(state);
    if (m_blockingStates.size() == 1)
        applyBlocking(true);
}

bool EnvironmentDefinition::liftFor(const EnvironmentState* state)
{
    // A state left that lifted its blocks already (suspended, then deactivated), or one left while
    // another session is still in it, lifts nothing: the pass would take away a block that another
    // put on one of the commands, or the blocks of the session still in it.
    const auto found = std::find(m_blockingStates.begin(), m_blockingStates.end(), state);
    if (found == m_blockingStates.end())
        return false;
    m_blockingStates.erase(found);
    if (!m_blockingStates.empty())
        return false;
    applyBlocking(false);
    return true;
}

bool EnvironmentDefinition::blocksStandFor(const EnvironmentState* state) const
{
    return std::find(m_blockingStates.begin(), m_blockingStates.end(), state) != m_blockingStates.end();
}

void EnvironmentDefinition::activate(EnvironmentState* state, Kr::FirstThrow& thrown)
{
    if (!state)
        return;
    // A listener's throw, or one out of its own hook or a slot of its face once it blocked what it
    // governs, does not keep the state out of it: the entering shows it entered and tells the rest,
    // and the state passes the first throw on once its switch is done, so that the state flagged in
    // it stands in it.
    const auto tell = [&thrown](EnvironmentStateEvent* event) {
        thrown.run([event] { EnvironmentEventSource::get().fireActivate(event); });
    };
    // A listener of the activation, the definition itself or its face may leave the state again (its
    // document closing ends its session), suspend it, or destroy it, which the state's switch keeps
    // till it returns: the activation stops there, so that nothing stays blocked or shown active by a
    // state that left. Its owner may delete the definition from a listener too: it tells nothing more
    // then.
    const Call call(*this);
    const bool wasActive = state->isActive();
    const bool wasSuspended = state->isSuspended();
    const auto goesOn = [&call, state, wasActive, wasSuspended] {
        return call.lives() && !state->destroyed() && !(wasActive && !state->isActive())
            && !(!wasSuspended && state->isSuspended());
    };
    EnvironmentStateEvent before(state, Kr::Event::Before);
    tell(&before);
    if (!goesOn())
        return;
    // So may its own update of the status of its definitions, before it blocked anything; what that
    // throws passes on at once, after what a listener threw first.
    updateStatusPassingOn(thrown);
    if (!goesOn())
        return;
    EnvironmentCommands::get().environmentChanged();
    blockFor(state);
    // Its own hook hears the entering once: an entering within the telling told it already.
    if (std::exchange(state->m_enteringUntold, false))
        thrown.run([this, state] { onActivate(state); });
    if (!goesOn())
        return;
    ++m_timesShownEntered;
    m_lastShownEntered = state;
    thrown.run([this] { m_facade->setActive(true); });
    if (!goesOn())
        return;
    EnvironmentStateEvent after(state, Kr::Event::After);
    tell(&after);
    SessionCommands::get().invalidateDefinitionStates("Kv::EnvironmentDefinition::activate");
}

void EnvironmentDefinition::deactivate(EnvironmentState* state, Kr::FirstThrow& thrown)
{
    static constexpr const char* caller = "Kv::EnvironmentDefinition::deactivate";
    // A listener's throw, or one out of its own hook or a slot of its face once it lifted the blocks,
    // does not keep the state in it: the leaving shows it left and tells the rest, and the state
    // passes the first throw on once its switch is done.
    const auto tell = [&thrown](EnvironmentStateEvent* event) {
        thrown.run([event] { EnvironmentEventSource::get().fireDeactivate(event); });
    };
    const Call call(*this);
    const auto shownEntered = m_timesShownEntered;
    EnvironmentStateEvent before(state, Kr::Event::Before);
    tell(&before);
    // Deleted by a listener as it is left, or by its own update of the status of its definitions, it
    // tells nothing more; what the commands it governed show is brought up to date all the same.
    // Deleted before it lifted its blocks, its removal lifted them and asked for that. Neither the
    // blocking pass nor the refresh reaches a listener or the workspace, which left the registry as it
    // was deleted.
    const auto deleted = [&call] {
        if (call.lives())
            return false;
        SessionCommands::get().invalidateDefinitionStates(caller);
        return true;
    };
    if (!call.lives())
        return;
    updateStatusPassingOn(thrown);
    if (!call.lives())
        return;
    liftFor(state);
    // A leaving within the telling of an entering that its own hook has not heard yet (a listener
    // that closes the document, or suspends the state, as it enters) is not told to that hook
    // either, nor a second one there (suspended, then left): within that telling, the hook hears no
    // leaving of an entering it never heard. Outside it each suspension and leaving is told, also
    // the leaving of a state suspended already.
    if (!state->m_enteringUntold)
        thrown.run([this, state] { onDeactivate(state); });
    if (deleted())
        return;
    // A listener that had a state enter the environment meanwhile (a fresh one of the session, in
    // place of the state left, which it destroyed, or a client's) showed it entered last: the face
    // shows the state in it, unless that state went again within the telling: its going showed
    // nothing, as the state left still stood in it then.
    const bool enteredSince = m_timesShownEntered != shownEntered && blocksStandFor(m_lastShownEntered);
    if (!enteredSince)
        thrown.run([this] { m_facade->setActive(false); });
    if (deleted())
        return;
    EnvironmentStateEvent after(state, Kr::Event::After);
    tell(&after);
    SessionCommands::get().invalidateDefinitionStates(caller);
}

void EnvironmentDefinition::updateStatusPassingOn(Kr::FirstThrow& thrown)
{
    try {
        onUpdateStatusOfDefinitions();
    } catch (...) {
        thrown.keepCurrent();
        thrown.rethrow();
    }
}

void EnvironmentDefinition::updateStatusOfDefinitions(bool active)
{
    onUpdateStatusOfDefinitions();
    if (active)
        EnvironmentCommands::get().environmentChanged();
    applyBlocking(active);
}

void EnvironmentDefinition::onActivate(EnvironmentState* state)
{
    if (!state)
        return;
    auto* previous = state->previousState();
    if (previous && previous->assetSession() == state->assetSession())
        state->returnState(previous->returnState());
}

bool EnvironmentDefinition::isApplicable(const DocumentSession* session)
{
    if (!onIsApplicable(session))
        return false;
    if (session && Kr::EIPMgr::get().isEditInPlaceSessionActive() && !isEnvSupportedForEIPMode())
        return false;
    EnvironmentDefinitionIsApplicableEvent question(this, session);
    EnvironmentEventSource::get().fireEnvironmentDefinitionIsApplicableNotification(&question);
    return !question.getMakeNotApplicable();
}

void EnvironmentDefinition::registerEnvironmentDefinition()
{
    if (auto* registry = EnvironmentDefinitionMgr::get())
        registry->registerEnvironmentDefinition(this);
}

void EnvironmentDefinition::unregisterEnvironmentDefinition()
{
    if (auto* registry = EnvironmentDefinitionMgr::get())
        registry->unregisterEnvironmentDefinition(this);
}

EnvironmentDefinitionMgr* EnvironmentDefinitionMgr::get()
{
    static EnvironmentDefinitionMgr registry;
    return &registry;
}

void EnvironmentDefinitionMgr::registerEnvironmentDefinition(EnvironmentDefinition* definition)
{
    if (!definition || m_byId.count(definition->id()))
        return;
    m_byId[definition->id()] = definition;
    m_definitions.push_back(definition);
    EnvironmentEvent event(definition, Kr::Event::Default);
    EnvironmentEventSource::get().fireRegisterEnvironment(&event);
}

void EnvironmentDefinitionMgr::unregisterEnvironmentDefinition(EnvironmentDefinition* definition)
{
    const auto found = std::find(m_definitions.begin(), m_definitions.end(), definition);
    if (found == m_definitions.end())
        return;
    const auto entry = m_byId.find(definition->id());
    if (entry != m_byId.end() && entry->second == definition)
        m_byId.erase(entry);
    m_definitions.erase(found);
    EnvironmentEvent event(definition, Kr::Event::Default);
    EnvironmentEventSource::get().fireUnregisterEnvironment(&event);
}

bool EnvironmentDefinitionMgr::findEnvironmentDefinition(const EnvironmentDefinition* definition) const
{
    return std::find(m_definitions.begin(), m_definitions.end(), definition) != m_definitions.end();
}

EnvironmentDefinition* EnvironmentDefinitionMgr::findEnvironmentDefinitionById(const std::wstring& id) const
{
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

bool EnvironmentDefinitionMgr::orderEnvironmentDefinitions(const std::vector<EnvironmentDefinition*>& order)
{
    if (order.size() != m_definitions.size())
        return false;
    for (auto* definition : m_definitions)
        if (std::find(order.begin(), order.end(), definition) == order.end())
            return false;
    if (&order != &m_definitions)
        m_definitions = order;
    EnvironmentEventSource::get().fireOrderEnvironments(nullptr);
    return true;
}

EnvironmentDefinition* EnvironmentDefinitionMgr::activeEnvironment(int wndIndex)
{
    auto* manager = SessionMgr::get(wndIndex, true);
    auto* session = manager ? manager->activeAssetSession() : nullptr;
    return session ? session->activeEnvironment() : nullptr;
}

bool EnvironmentDefinitionMgr::isActiveEnvironmentSimResultsViewer()
{
    auto* environment = activeEnvironment(-1);
    if (!environment)
        return false;
    const auto& id = environment->id();
    return id == L"ExploreEnvironment" || id == L"ResultsViewerEnvironmentQuenby"
        || id == L"ResultsViewerEnvironmentBrindle";
}

EnvironmentDefinitionFacade::EnvironmentDefinitionFacade(EnvironmentDefinition* definition, QObject* parent)
    : Pw::StandardLeafObject(parent)
    , m_definition(definition)
{
    setObjectName(QStringLiteral("EnvironmentDefinitionFacade"));
}

EnvironmentDefinitionFacade::~EnvironmentDefinitionFacade()
{
    m_definition = nullptr;
}

QString EnvironmentDefinitionFacade::environmentDefinitionId() const
{
    return m_definition ? QString::fromStdWString(m_definition->id()) : QString();
}

QString EnvironmentDefinitionFacade::environmentName() const
{
    return m_definition ? QString::fromStdWString(m_definition->info()->name()) : QString();
}

void EnvironmentDefinitionFacade::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged(active);
}

} // namespace Kv
