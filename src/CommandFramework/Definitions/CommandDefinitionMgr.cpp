#include "CommandFramework/Definitions/CommandDefinitionMgr.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgrTasks.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/AppLog.h"
#include "Foundation/OS/OS.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/OperationContext.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/TextConversion.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include <boost/format.hpp>

#include <algorithm>
#include <atomic>
#include <set>
#include <utility>

namespace Kv {

// Defined with the messages: posts the validation report as a user message.
void postCommandValidationMessage(const std::wstring& text);

/// The class-wide validation state: counts, callers and flags that the report and the passes share.
struct CommandDefinitionMgr::ValidationState {
    int invalidateCount = 0;
    int oldInvalidateCount = 0;
    int directUpdateCount = 0;
    int fullUpdateCount = 0;
    int changeCount = 0;
    std::wstring changeList;
    std::wstring skippedCallers;
    int distinctOldCallers = 0;
    std::wstring lastCommand;
    std::wstring previousCommand;
    bool validating = false;
    bool updating = false;
    bool checkTaskIdle = true;
};

namespace {

/// While the data model runs this operation, updates of the controls are dropped.
constexpr int updatesSuspendedOperation = 2;
constexpr int validationDelayMs = 2000;
constexpr int changeListLimit = 8;
constexpr int distinctOldCallerLimit = 5;

CommandDefinitionMgr::ValidationState& state()
{
    static CommandDefinitionMgr::ValidationState validation;
    return validation;
}

std::set<std::wstring>& pendingIds()
{
    static std::set<std::wstring> ids;
    return ids;
}

template <class... Args>
std::wstring format(const wchar_t* pattern, const Args&... args)
{
    boost::wformat text(pattern);
    (text % ... % args);
    return text.str();
}

void log(const std::wstring& text)
{
    Kr::AppLogMgr::get().appLog(3, L"*I* " + text);
}

bool fullLogging()
{
    return CommandFrameworkSwitches::current().fullLogging;
}

bool updatesSuspended()
{
    return Kr::OperationContext::isOperationActive(updatesSuspendedOperation, nullptr);
}

bool hasActiveEnvironment()
{
    SessionMgr* sessions = SessionMgr::get(-1, true);
    AssetSession* session = sessions ? sessions->activeAssetSession() : nullptr;
    return session && session->activeEnvironment();
}

void queueTask(Kr::Task* task)
{
    if (Kr::Application* application = Kr::Application::get())
        application->tasks(false)->add(task);
    else
        task->destroy();
}

void startValidationTimer()
{
    if (CheckValidation* timer = CheckValidation::instance())
        timer->start(validationDelayMs);
}

bool validationTimerRunning()
{
    CheckValidation* timer = CheckValidation::instance();
    return timer && timer->isActive();
}

bool listsCaller(const std::wstring& caller)
{
    return state().skippedCallers.find(caller) != std::wstring::npos;
}

} // namespace

/// One pass over the definitions, full or over some of them by their ids, with the updating flag
/// raised so that the user interface's `logChange` calls are recorded. Whoever an update tells may
/// close the document of the context's session: kept to the end, the session has the definitions
/// after that one left alone, and the pass asks for one full pass anew, which runs in the design
/// shown then. Only the outermost pass queues it, as it ends, on every way out, a listener's throw
/// included: a full pass clears its invalidation mark as it ends, which would make void a pass
/// queued inside it, and a request left standing would have some later pass queue a needless one.
class CommandDefinitionMgr::Pass {
public:
    Pass(CommandDefinitionMgr& manager, const CommandContext& context, const char* caller)
        : m_manager(manager)
        , m_caller(caller)
        , m_updating(state().updating)
        , m_session(context.assetSession())
    {
        ++m_manager.m_passDepth;
    }
    ~Pass()
    {
        if (m_session.destroyed())
            m_manager.m_freshPassAsked = true;
        if (--m_manager.m_passDepth > 0)
            return;
        // Only definitions no longer listed are in it, and a listing takes its address out: emptied,
        // it does not grow by every definition that ever left during a pass.
        m_manager.m_leftDuringPass.clear();
        if (std::exchange(m_manager.m_freshPassAsked, false))
            invalidate(m_caller);
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    /// Whether the close of the session's document stopped the pass: update no more definitions.
    bool stopped() const { return m_session.destroyed(); }

private:
    CommandDefinitionMgr& m_manager;
    const char* m_caller;
    const Kr::RaisedFlag m_updating;
    const Lifetime::MaybeCall m_session;
};

// ---------------------------------------------------------------------------------------------
// Switches

CommandFrameworkSwitches CommandFrameworkSwitches::fromEnvironment()
{
    CommandFrameworkSwitches switches;
    switches.fullLoggingText = Kr::OS::platformGetEnvironmentVariable(L"FULL_INVALIDATE_LOGGING");
    switches.fullLogging = !switches.fullLoggingText.empty();
    switches.allLogging = switches.fullLoggingText == L"ALL";
    switches.validationDialog = !Kr::OS::platformGetEnvironmentVariable(L"SHOW_INVALIDATE_DIALOG").empty();
    return switches;
}

CommandFrameworkSwitches& CommandFrameworkSwitches::current()
{
    static CommandFrameworkSwitches switches;
    return switches;
}

// ---------------------------------------------------------------------------------------------
// Registry

CommandDefinitionMgr* CommandDefinitionMgr::get()
{
    static CommandDefinitionMgr manager;
    static std::atomic<bool> told{false};
    return &toldOnce(manager, told);
}

CommandDefinitionMgr::CommandDefinitionMgr()
{
    SessionEventSource::get().subscribe(this);
    queueCompanionCreation<CommandDefinitionMgr>();
}

CommandDefinitionMgr::~CommandDefinitionMgr()
{
    SessionEventSource::get().unsubscribe(this);
}

void CommandDefinitionMgr::registerCommandDefinition(CommandDefinition* definition)
{
    m_registry[definition->id()] = definition;
    m_definitions.push_back(definition);
    // A new definition may take the address of one that left during the pass.
    m_leftDuringPass.erase(definition);
    if (!m_unblocked.empty())
        m_unblocked.push_back(definition);
}

void CommandDefinitionMgr::unregisterCommandDefinition(CommandDefinition* definition)
{
    // Definitions usually go in reverse order of registration: search from the back.
    const auto eraseOne = [definition](std::vector<CommandDefinition*>& list) {
        const auto it = std::find(list.rbegin(), list.rend(), definition);
        if (it != list.rend())
            list.erase(std::next(it).base());
    };
    eraseOne(m_definitions);
    eraseOne(m_unblocked);
    // A newer definition of the same id keeps its entry; an older one that is still registered
    // gets it back, so that the id does not lose its command while a definition of it lives.
    const auto entry = m_registry.find(definition->id());
    if (entry != m_registry.end() && entry->second == definition) {
        const auto older = std::find_if(m_definitions.rbegin(), m_definitions.rend(),
                                        [&](const CommandDefinition* other) { return other->id() == entry->first; });
        if (older != m_definitions.rend())
            entry->second = *older;
        else
            m_registry.erase(entry);
    }
    // One listed twice that lost one listing is still registered: the pass updates it.
    if (m_passDepth > 0 && std::find(m_definitions.begin(), m_definitions.end(), definition) == m_definitions.end())
        m_leftDuringPass.insert(definition);
}

CommandDefinition* CommandDefinitionMgr::findCommandDefinitionById(const std::wstring& id) const
{
    const auto it = m_registry.find(id);
    return it == m_registry.end() ? nullptr : it->second;
}

const std::vector<CommandDefinition*>& CommandDefinitionMgr::commandDefinitions(bool unblockedOnly)
{
    if (!unblockedOnly)
        return m_definitions;
    if (m_unblocked.empty() && ++m_cacheRequestCount >= 3)
        for (CommandDefinition* definition : m_definitions)
            if (!definition->isBlocked())
                m_unblocked.push_back(definition);
    return m_unblocked.empty() ? m_definitions : m_unblocked;
}

void CommandDefinitionMgr::environmentChanged()
{
    m_unblocked.clear();
    m_cacheRequestCount = 0;
}

void CommandDefinitionMgr::executeCommand(const std::wstring& id, const CommandContext& context)
{
    CommandMgr::get()->executeCommand(id, context, false);
}

void CommandDefinitionMgr::executeCommand(const std::wstring& id, AssetSession* session, const CommandContext& context)
{
    CommandMgr* manager = session ? session->commandManager() : CommandMgr::get();
    if (manager)
        manager->executeCommand(id, context, false);
}

namespace {

void executeWellKnown(CommandDefinitionMgr& manager, const wchar_t* id, CommandContext::ECommandAccessPoint accessPoint,
                      bool immediately)
{
    CommandDefinition* definition = manager.findCommandDefinitionById(id);
    if (!definition)
        return;
    CommandContext context = CommandContext::activeContext(accessPoint);
    context.executeImmediately(immediately);
    if (definition->isAvailable(&context))
        definition->executeCommand(context);
}

} // namespace

void CommandDefinitionMgr::executeCommitCommand(CommandContext::ECommandAccessPoint accessPoint, bool immediately)
{
    executeWellKnown(*this, L"CommitCommand", accessPoint, immediately);
}

void CommandDefinitionMgr::executeCancelCommand(CommandContext::ECommandAccessPoint accessPoint, bool immediately)
{
    executeWellKnown(*this, L"CancelCommand", accessPoint, immediately);
}

void CommandDefinitionMgr::initialize()
{
    m_initialize->notify();
}

void CommandDefinitionMgr::sessionEndForAsset(AssetSessionEvent* event)
{
    m_sessionEnded->notify(event ? event->assetSession() : nullptr);
}

// ---------------------------------------------------------------------------------------------
// Invalidation

void CommandDefinitionMgr::queueFullPass(const char* caller)
{
    if (m_fullPassTaskQueued)
        return;
    m_fullPassTaskQueued = true;
    queueTask(new InvalidateCommandsTask(Kr::ToIString(caller ? caller : "")));
}

void CommandDefinitionMgr::invalidate(const char* caller)
{
    CommandDefinitionMgr& manager = *get();
    // Every command invalidates once or more; the caller's name is spelt out only for a line.
    const auto who = [caller] { return Kr::ToIString(caller ? caller : ""); };
    const int count = ++state().invalidateCount;
    if (!manager.m_invalidationQueued) {
        if (fullLogging())
            log(format(L"Invalidate. Count=%1%,  Caller=%2%", count, who()));
        manager.queueFullPass(caller);
        manager.m_invalidationQueued = true;
        return;
    }
    if (fullLogging())
        log(format(L"Invalidate is already queued.  Count=%1%,  Caller=%2%", count, who()));
    // A pass that found no session left the request queued without a task to serve it.
    manager.queueFullPass(caller);
}

void CommandDefinitionMgr::requestUpdateById(const std::wstring& id, const char* caller)
{
    CommandDefinitionMgr& manager = *get();
    if (manager.m_invalidationQueued) {
        manager.queueFullPass(caller);
        return;
    }
    if (!pendingIds().insert(id).second)
        return;
    queueTask(new InvalidateCommandByIdTask(id, Kr::ToIString(caller ? caller : "")));
}

void CommandDefinitionMgr::invalidateById(const std::wstring& id, const char* caller)
{
    requestUpdateById(id, caller);
}

void CommandDefinitionMgr::invalidateCommitCommand(const char* caller)
{
    requestUpdateById(L"CommitCommand", caller);
}

void CommandDefinitionMgr::invalidateOld(const char* caller)
{
    CommandDefinitionMgr& manager = *get();
    ValidationState& validation = state();
    if (manager.m_invalidationQueued || validation.fullUpdateCount == 0)
        return;
    ++validation.oldInvalidateCount;
    const std::wstring who = Kr::ToIString(caller ? caller : "");
    if (!who.empty() && !listsCaller(who)) {
        if (++validation.distinctOldCallers <= distinctOldCallerLimit)
            validation.skippedCallers += who + L",";
        if (fullLogging())
            log(format(L"   Ignore old invalidate. Count=%1%,  Caller=%2%", validation.oldInvalidateCount, who));
    }
    startValidationTimer();
}

void CommandDefinitionMgr::updateInputControls(const char* caller, bool full)
{
    ValidationState& validation = state();
    const std::wstring who = Kr::ToIString(caller ? caller : "");
    if (!full && !m_invalidationQueued && validation.fullUpdateCount > 0 && pendingIds().empty()
        && !validationTimerRunning() && validation.checkTaskIdle) {
        if (fullLogging())
            log(format(L"updateInputControls() not Invalid, caller=%1%", who));
        if (!who.empty() && !listsCaller(who))
            validation.skippedCallers += who + L",";
        return;
    }
    ++validation.directUpdateCount;
    updateControls(format(L"%1%, Direct count=%2%", who, validation.directUpdateCount));
}

bool CommandDefinitionMgr::updateControls(const std::wstring& caller)
{
    if (updatesSuspended())
        return true;
    if (!hasActiveEnvironment())
        return false;
    ValidationState& validation = state();
    validation.changeCount = 0;
    if (!validation.validating) {
        validation.changeList.clear();
        validation.skippedCallers.clear();
        validation.distinctOldCallers = 0;
    }
    CommandContext context = CommandContext::activeContext(CommandContext::eSpawned);
    // Hooks and subscribers may make or destroy definitions meanwhile: walk a copy and skip those
    // that left the registry.
    const std::vector<CommandDefinition*> definitions = commandDefinitions(true);
    // While the pass under way is the one an invalidation queued, the change of the session shown
    // asks for no fresh pass: the pass queues it as it ends, once the mark is cleared below.
    const Pass pass(*this, context, "Kv::CommandDefinitionMgr::updateControls");
    for (CommandDefinition* definition : definitions)
        if (!pass.stopped() && !m_leftDuringPass.count(definition))
            definition->updateInputControl(&context);
    if (!validation.validating) {
        ++validation.fullUpdateCount;
        if (fullLogging()) {
            if (validation.changeCount == 0)
                log(format(L"Full had No changes, Caller=%1%, Calls=%2%", caller, validation.fullUpdateCount));
            else
                log(format(L"Full changes=%1%, Caller=%2%, Calls=%3%,  Changes=%4%", validation.changeCount, caller,
                           validation.fullUpdateCount, validation.changeList));
        }
        validation.changeList.clear();
        m_invalidationQueued = false;
    }
    return true;
}

bool CommandDefinitionMgr::updateInputControlById(const std::wstring& id, const std::wstring& caller)
{
    if (updatesSuspended())
        return true;
    CommandDefinition* definition = findCommandDefinitionById(id);
    if (!definition)
        return true;
    ValidationState& validation = state();
    validation.changeCount = 0;
    CommandContext context = CommandContext::activeContext(CommandContext::eSpawned);
    {
        const Pass pass(*this, context, "Kv::CommandDefinitionMgr::updateInputControlById");
        definition->updateInputControl(&context);
    }
    if (fullLogging() && validation.changeCount > 0)
        log(format(L"UpdateByID had %1% changes,  Caller=%2%,  id=%3%,  Changes=%4%", validation.changeCount, caller,
                   id, validation.changeList));
    return true;
}

void CommandDefinitionMgr::updateInputControlsByIds(const std::vector<std::wstring>& ids, const std::wstring& caller)
{
    if (updatesSuspended())
        return;
    ValidationState& validation = state();
    validation.changeCount = 0;
    CommandContext context = CommandContext::activeContext(CommandContext::eSpawned);
    {
        const Pass pass(*this, context, "Kv::CommandDefinitionMgr::updateInputControlsByIds");
        for (const auto& id : ids)
            if (CommandDefinition* definition = pass.stopped() ? nullptr : findCommandDefinitionById(id))
                definition->updateInputControl(&context);
    }
    if (fullLogging() && validation.changeCount > 0)
        log(format(L"UpdateByIDs had %1% changes,  Caller=%2%,  Changes=%3%", validation.changeCount, caller,
                   validation.changeList));
}

// ---------------------------------------------------------------------------------------------
// Validation

void CommandDefinitionMgr::onValidationTimer()
{
    ValidationState& validation = state();
    if (!m_invalidationQueued && validation.checkTaskIdle) {
        if (!pendingIds().empty()) {
            startValidationTimer();
            return;
        }
        queueTask(new CheckValidationTask());
        validation.checkTaskIdle = false;
    }
    if (CheckValidation* timer = CheckValidation::instance())
        timer->stop();
}

bool CommandDefinitionMgr::runValidationCheck()
{
    ValidationState& validation = state();
    if (!m_invalidationQueued) {
        if (!pendingIds().empty()) {
            startValidationTimer();
        } else {
            {
                const Kr::RaisedFlag validating(validation.validating);
                updateControls(L"  CheckValidationTask::onExecute()");
                if (validation.changeCount > 0 && validation.fullUpdateCount > 2) {
                    log(format(L"*** Validate check fixed %1% command state[s].  LastCmds=%2%,%3%, Changes=%4%",
                               validation.changeCount, validation.lastCommand, validation.previousCommand,
                               validation.changeList));
                    if (CommandFrameworkSwitches::current().validationDialog)
                        postCommandValidationMessage(
                            format(L"Command validation fixed %1% command state[s].\nLast commands: %2%, %3%\nUI "
                                   L"Changes:\n%4%",
                                   validation.changeCount, validation.lastCommand, validation.previousCommand,
                                   validation.changeList));
                }
                if (validation.changeCount == 0 && CommandFrameworkSwitches::current().allLogging)
                    log(L"Commands up to date");
            }
            validation.distinctOldCallers = 0;
            validation.skippedCallers.clear();
            validation.changeList.clear();
        }
    }
    validation.checkTaskIdle = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Logging

void CommandDefinitionMgr::logChange(const std::wstring& kind, const std::wstring& id, bool value)
{
    ValidationState& validation = state();
    if (!validation.updating)
        return;
    if (validation.changeCount >= changeListLimit) {
        ++validation.changeCount;
        return;
    }
    const std::wstring kindMark = kind.empty() ? std::wstring() : kind.substr(0, 1);
    const std::wstring entry = format(L"%1%(%2%%3%)", id, kindMark, value ? 1 : 0);
    if (validation.changeList.find(entry) != std::wstring::npos)
        return;
    if (++validation.changeCount == changeListLimit) {
        validation.changeList += L",  ...";
        return;
    }
    if (!validation.changeList.empty())
        validation.changeList += L", ";
    validation.changeList += entry;
}

void CommandDefinitionMgr::logExecutedCommand(const std::wstring& id)
{
    ValidationState& validation = state();
    validation.previousCommand = validation.lastCommand;
    validation.lastCommand = id;
    if (fullLogging())
        log(format(L"executeCommand=%1%", id));
}

void CommandDefinitionMgr::logTabbedToolbarLayout(const std::wstring& toolbar, const std::wstring& tabsFound)
{
    if (fullLogging())
        log(format(L"  layoutToolbar=%1%, tabsFound=%2%", toolbar, tabsFound));
}

void CommandDefinitionMgr::logTabbedToolbarPanelVisibility(const std::wstring& panelId, int controlCount, int menuCount)
{
    if (fullLogging())
        log(format(L"      panelId=%1%, controlCount=%2%, menuCount=%3%", panelId, controlCount, menuCount));
}

// ---------------------------------------------------------------------------------------------
// Tasks and timer

bool InvalidateCommandsTask::onExecute()
{
    CommandDefinitionMgr& manager = *CommandDefinitionMgr::get();
    manager.m_fullPassTaskQueued = false;
    if (manager.m_invalidationQueued) {
        if (hasActiveEnvironment())
            return manager.updateControls(m_caller);
        return true;
    }
    if (fullLogging())
        log(format(L"InvalidateCommandsTask::onExecute()  now valid so ignore, caller=%1%", m_caller));
    return true;
}

bool InvalidateCommandByIdTask::onExecute()
{
    // The id is asked no more on every way out, a listener's throw included: left asked, it would
    // have every later request by it dropped, and the validation check wait for it for ever.
    struct Served {
        const std::wstring& id;
        ~Served() { pendingIds().erase(id); }
    } const served{m_id};
    CommandDefinitionMgr& manager = *CommandDefinitionMgr::get();
    if (!manager.m_invalidationQueued)
        manager.updateInputControlById(m_id, m_caller);
    return true;
}

bool CheckValidationTask::onExecute()
{
    return CommandDefinitionMgr::get()->runValidationCheck();
}

namespace {
CheckValidation* s_validationTimer = nullptr;
}

CheckValidation::CheckValidation()
    : QTTimer(this, 1, true)
{
    setSingleShot(true);
    s_validationTimer = this;
}

CheckValidation::~CheckValidation()
{
    if (s_validationTimer == this)
        s_validationTimer = nullptr;
}

CheckValidation* CheckValidation::instance()
{
    return s_validationTimer;
}

void CheckValidation::onTimer()
{
    CommandDefinitionMgr::get()->onValidationTimer();
}

} // namespace Kv

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CommandDefinitionMgr);
