#include "CommandFramework/Definitions/CommandDefinition.h"

#include "CommandFramework/CommandFrameworkServices.h"
#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Definitions/CommandDefinitionInfo.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Definitions/CommandGroup.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/OperationContext.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"
#include "Model/Documents/Document.h"
#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/Environments/EnvironmentDefinition.h"
#include "Sessions/Environments/EnvironmentEvents.h"
#include "Sessions/Environments/EnvironmentState.h"
#include "Sessions/SessionMgr.h"

#include <boost/lexical_cast.hpp>

#include <exception>
#include <utility>

namespace Kv {

// Defined with the selection services: clears the active session's selection set, if any.
void clearActiveSessionSelectionSet(AssetSession* session);

namespace {

/// The operation during which a destroyed definition keeps its group memberships.
constexpr int groupCleanupSkippedOperation = 13;

/// Runs the work queued so far, as a run asked to be done at once. The run stands whatever that work
/// throws: a task of it that throws is gone, as one that throws is, those after it still run, and
/// its throw is queued again at once, to pass on to whoever runs the lists next, as work left by the
/// run, rather than out of the run as its own failure. Work queued before a `Kr::ThrowsOfEarlierTasks`
/// made earlier still throws to that one. Only what leaves the run itself is held back: a task of
/// it whose work drains the lists (a close of the host) meets the rest of that work there, and what
/// that throws is the drain's to answer, the host's close among them, as is a throw held back
/// before that task, which waits in the lists by then.
void runTheWorkQueuedByTheRun()
{
    Kr::Application* application = Kr::Application::get();
    if (!application)
        return;
    application->tasks(true)->executeAll([application] {
        application->tasks(true)->add(
            Kr::LambdaTask::make("passes on a throw of the work a run queued",
                                 [thrown = std::current_exception()] { std::rethrow_exception(thrown); }));
    });
}

} // namespace

CommandDefinition::CommandDefinition(Info* info, bool createCompanions)
    : m_info(info ? info : DefinitionInfo::emptyInfo())
{
    if (CommandDefinitionMgr* manager = CommandDefinitionMgr::get())
        manager->registerCommandDefinition(this);
    queueCompanionCreation<CommandDefinition>();
    createCompanion(this, createCompanions);
}

CommandDefinition::~CommandDefinition()
{
    notifyDestruction();
    // Its companions go once they heard the goodbye, while the definition is whole: one may read it
    // as it goes, or delete it, which then does nothing. A definition that its owner holds in place
    // (a member, a local) is destroyed without being freed, and goes so.
    releaseCompanions();
    leave();
    DefinitionInfo::release(m_info);
    m_info = nullptr;
}

bool CommandDefinition::onRetire(bool deferred)
{
    // Freed later: nothing may find the definition meanwhile. Its descriptor stays, for the
    // callers still running on it.
    if (deferred) {
        notifyDestruction();
        leave();
    }
    // Its maker still runs on it and holds it: its owner frees it.
    m_leftToOwner = m_beingMade;
    return !m_leftToOwner;
}

void CommandDefinition::onFreeing() noexcept
{
    notifyDestruction();
    releaseCompanions();
}

void CommandDefinition::deleted(CommandDefinition& definition)
{
    if (definition.m_leftToOwner) {
        // Deleted again before its maker is done: destroyed already, it stays for the owner, whose
        // delete comes only once the making is over.
        if (definition.m_beingMade)
            return;
        definition.m_leftToOwner = false;
        definition.freeWhenCallsReturn();
        return;
    }
    deleteByRetiring(definition);
}

void CommandDefinition::leave()
{
    if (CommandDefinitionMgr* manager = CommandDefinitionMgr::get())
        manager->unregisterCommandDefinition(this);
    if (!Kr::OperationContext::isOperationActive(groupCleanupSkippedOperation, nullptr)) {
        // A group destroyed by the removal leaves the list, so walk a copy.
        const auto groups = CommandGroupMgr::get().commandGroups();
        for (CommandGroup* group : groups)
            if (group->contains(this))
                group->remove(this);
    }
}

void CommandDefinition::createCompanion(CommandDefinition* definition, bool create)
{
    if (!create || !definition)
        return;
    // A companion may delete the definition as it is told: the call keeps it, which makes that a
    // goodbye and leaves it to its owner.
    const Call call(*definition);
    definition->m_beingMade = true;
    definition->postCreation();
    definition->m_beingMade = false;
}

const std::wstring& CommandDefinition::id() const
{
    return DefinitionInfo::key(m_info);
}

std::wstring CommandDefinition::toString(bool verbose) const
{
    return DefinitionInfo::toString(m_info, verbose);
}

// ---------------------------------------------------------------------------------------------
// Running

bool CommandDefinition::mayRun(Kr::Status& status) const
{
    if (!destroyed())
        return true;
    status.addError(L"The command " + id() + L" no longer exists");
    return false;
}

Kr::Status CommandDefinition::executeCommand(const CommandContext& context)
{
    // The caller's context may be the one that a running command holds, which the definition's own
    // answer naming its preferred environment may end, as may the switch and the run: the run goes on
    // with a copy taken before any of them.
    return executeCommand(CommandContext(context));
}

Kr::Status CommandDefinition::executeCommand(CommandContext&& context)
{
    // A listener of the switch may delete the definition: the manager then refuses to run it.
    const Call call(*this);
    Kr::Status status;
    if (!mayRun(status))
        return status;
    // Read before the run, which hands the context to listeners that may change it.
    const bool immediately = context.executeImmediately();
    const std::wstring environmentId = preferredEnvironment();
    // Its own answer may delete the definition: then nothing gives way to a run that cannot be.
    if (!mayRun(status))
        return status;
    if (!environmentId.empty())
        switchToPreferredEnvironment(environmentId, context);

    CommandMgr* manager = CommandMgr::find(context.assetSession());
    if (manager)
        status = manager->executeCommand(this, std::move(context), nullptr, false);
    if (immediately)
        runTheWorkQueuedByTheRun();
    return status;
}

void CommandDefinition::switchToPreferredEnvironment(const std::wstring& environmentId, CommandContext& copy)
{
    EnvironmentDefinitionMgr* environments = EnvironmentDefinitionMgr::get();
    EnvironmentDefinition* preferred =
        environments ? environments->findEnvironmentDefinitionById(environmentId) : nullptr;
    SessionMgr* sessions = SessionMgr::get(-1, true);
    AssetSession* session = sessions ? sessions->currentAssetSession() : nullptr;
    const EnvironmentDefinition* active = session ? session->activeEnvironment() : nullptr;
    // A session that names the environment without standing in it (its entering was refused, or it
    // was only put in front) is switched all the same, and enters it.
    if (!preferred || (preferred == active && session->activeEnvironmentState()->isActive()))
        return;

    // The command runs in the session that is active once the switch is over.
    const auto runWhereActive = [&copy] {
        SessionMgr* after = SessionMgr::get(-1, true);
        copy.assetSession(after ? after->activeAssetSession() : nullptr);
    };
    // A listener of the commands that give way, of the cleared selection or of the default command
    // may close the session's document, or remove the environment preferred: the switch stops there.
    // The session, kept till then, keeps its manager, and the environment, kept to the end, is whole
    // for the listeners of the switch that are handed it.
    const Lifetime::MaybeCall keptSession(session);
    const Lifetime::MaybeCall keptPreferred(preferred);
    const auto stopped = [&keptSession, &keptPreferred] {
        return keptSession.destroyed() || keptPreferred.destroyed();
    };
    if (CommandMgr* manager = CommandMgr::find(session)) {
        // A command that refuses to go stays on top; the switch goes on without it.
        while (CommandBase* command = manager->activeCommand()) {
            command->destroy(CommandBase::ePreempted);
            if (manager->activeCommand() == command)
                break;
        }
        // The selection cleared is the one of the design shown, which is another once the session
        // went: the switch stops first.
        if (keptSession.destroyed())
            return runWhereActive();
        if (session)
            clearActiveSessionSelectionSet(session);
        if (stopped())
            return runWhereActive();

        CommandManagerDefaultCommandEvent event(manager, session);
        CommandEventSource::get().fireCommandManagerDefaultCommand(&event);
        if (CommandDefinition* defaultCommand = event.defaultCommand()) {
            // It comes before the command, which it would end if it came after: it is queued first where
            // the command's run is deferred, and run now where that run is done at once.
            CommandContext defaultContext = CommandContext::activeContext(CommandContext::eSessionDefault);
            defaultContext.executeImmediately(copy.executeImmediately());
            manager->executeCommand(defaultCommand, defaultContext, false);
        }
        if (stopped())
            return runWhereActive();
    }

    AssetSession* applicable =
        preferred->getApplicableAssetSession(session ? session->documentSession() : nullptr, std::wstring());
    // So may the environment's own answer naming the session where it applies.
    if (stopped())
        return runWhereActive();
    // A listener of the switch may close the document of the session named, which may be another
    // design's: kept to the end too, it is whole for the listeners after that one.
    const Lifetime::MaybeCall keptApplicable(applicable);
    PreferredEnvironmentEvent event(applicable, preferred);
    PreferredEnvironmentEventSource::get().fireActivatePreferredEnvironment(&event);
    runWhereActive();
}

CommandBase* CommandDefinition::createCommand(CommandContext* context)
{
    // A destroyed definition makes no command: the command would hold it after it was freed. The
    // run's listeners may delete it after the run asked, and so may the answer to the editing
    // question.
    if (destroyed())
        return nullptr;
    Kr::Asset* asset = context ? context->asset() : nullptr;
    if (asset && !m_readOnly && m_changeType == eDirtying) {
        const Call call(*this);
        // The reaction to the question may close the document, and the asset with it.
        const Kr::KeptDocument document(asset->document());
        const Kr::StrongRef<Kr::Asset> keptAsset(asset);
        const bool allowed = CommandServices::mayEditDocuments({asset->document()}, DefinitionInfo::name(m_info));
        if (!allowed || !call.lives() || !document.open() || !asset->canMarkDirty())
            return nullptr;
    }
    if (m_overrideCommandFactory)
        if (CommandBase* command = m_overrideCommandFactory->createCommand(context, this))
            return command;
    return onCreateCommand(context);
}

void CommandDefinition::execute()
{
    onClicked();
}

void CommandDefinition::onClicked()
{
    const Call call(*this);
    CommandContext context = CommandContext::activeContext(m_accessPoint);
    if (isAvailable(&context) && call.lives()) {
        context.executeImmediately(false);
        executeCommand(context);
    }
}

OverrideCommandFactory* CommandDefinition::overrideCommandFactory(OverrideCommandFactory* factory)
{
    return std::exchange(m_overrideCommandFactory, factory);
}

void* CommandDefinition::extractAndClearCachedCommandResult()
{
    return std::exchange(m_cachedCommandResult, nullptr);
}

Kr::Status CommandDefinition::extractAndClearCachedCommandStatus()
{
    return std::exchange(m_cachedCommandStatus, Kr::Status());
}

void CommandDefinition::clearCachedInfo()
{
    m_cachedCommandStatus = Kr::Status();
    m_cachedCommandResult = nullptr;
}

void CommandDefinition::active(AssetSession* session, bool value)
{
    m_active->notify(value, session);
}

const Kr::Document* CommandDefinition::contextDocument(const CommandContext* context)
{
    if (!context || !context->assetSession())
        return nullptr;
    const DocumentSession* documentSession = context->assetSession()->documentSession();
    return documentSession ? documentSession->document() : nullptr;
}

std::wstring CommandDefinition::preferredEnvironment()
{
    return onPreferredEnvironment();
}

void CommandDefinition::updateTooltip(ToolTipInfo&) {}

void CommandDefinition::updateTooltip()
{
    onHoverStart();
}

bool CommandDefinition::onAddToContextMenu(CommandContext*)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Well-known ids

const std::wstring& CommandDefinition::selectCommandId()
{
    static const std::wstring id = L"SelectCommand";
    return id;
}

const std::wstring& CommandDefinition::materializedBomCommandId()
{
    static const std::wstring id = L"MaterializedBomCmd";
    return id;
}

const std::wstring& CommandDefinition::partNumberMembersCommandId()
{
    static const std::wstring id = L"PartNumberMembersCmd";
    return id;
}

Kr::UniqueString* CommandDefinition::numAssetsArgumentName()
{
    static Kr::UniqueString* const name = Kr::UniqueString::find("NumberOfEditedAssets", true);
    return name;
}

Kr::UniqueString* CommandDefinition::assetGuidArgumentName(unsigned n)
{
    static const std::string prefix = "EditedAssetGUID";
    return Kr::UniqueString::find(prefix + boost::lexical_cast<std::string>(n), true);
}

// ---------------------------------------------------------------------------------------------
// Placeholder definition

LinuxProxyCommandDef::LinuxProxyCommandDef(const std::wstring& id)
    : CommandDefinition(DefinitionInfo::makeOwned(id, L"Fake Command for Linux"), true)
{
}

bool LinuxProxyCommandDef::onIsApplicable(CommandContext*)
{
    return false;
}

CommandBase* LinuxProxyCommandDef::onCreateCommand(CommandContext*)
{
    return nullptr;
}

} // namespace Kv

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CommandDefinition);
