#include "CommandFramework/Manager/CommandMgr.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/SwitchBound.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Definitions/CommandGroup.h"
#include "CommandFramework/Definitions/CommandGroupMode.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionCommands.h"
#include "Sessions/SessionMgr.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CommandMgr);

namespace Kv {

/// Whether the task is a deferred run of that manager (CommandMgrExecution.cpp).
bool deferredRunBelongsTo(const Kr::Task* task, const CommandMgr* manager);

namespace {

/// The global manager, once its `get` made it.
std::atomic<const CommandMgr*> s_global{nullptr};

/// Tells, as a walk, each command of RUNNING, the commands running beside the stack: one that a
/// telling ends, destroys or takes out of RUNNING is left out, and so is one that LEFTOUT names
/// (one whose begin or end is under way).
template <class LeftOut, class Tell>
void tellRunningCommands(const std::set<CommandBase*>& running, const LeftOut& leftOut, Tell&& tell)
{
    Lifetime::Walk<CommandBase> walk;
    for (CommandBase* command : running)
        walk.keep(command);
    walk.tell([&](CommandBase* command) {
        if (running.count(command) && !leftOut(command))
            tell(command);
    });
}

} // namespace

ICmdTracker::~ICmdTracker()
{
    unsubscribe();
}

void ICmdTracker::unsubscribe()
{
    CommandMgr* manager = CommandMgr::getActiveCommandManager(-1);
    if (manager && manager->tracker().get() == this)
        manager->subscribeTracker(nullptr);
}

CommandMgr::CommandMgr(AssetSession* session)
    : m_active(false, m_activeNotification, this)
    , m_assetSession(session)
{
    queueCompanionCreation<CommandMgr>();
    ProblemReportEventSource::get().subscribe(static_cast<ProblemReportEventSite*>(this));
    Kr::RelationshipGraphEventSource::get().subscribe(static_cast<Kr::RelationshipGraphEventSite*>(this));
}

CommandMgr::~CommandMgr()
{
    removeDeferredRuns();
    ProblemReportEventSource::get().unsubscribe(static_cast<ProblemReportEventSite*>(this));
    Kr::RelationshipGraphEventSource::get().unsubscribe(static_cast<Kr::RelationshipGraphEventSite*>(this));
    // Last: a session that went while it waited for this manager goes with it.
    m_keptSession.reset();
}

CommandMgr* CommandMgr::get()
{
    // The library's own, freed at unload: a `destroy` before then leaves it alone.
    static const std::unique_ptr<CommandMgr, void (*)(CommandMgr*)> global(
        [] {
            auto* made = new CommandMgr(nullptr);
            s_global.store(made, std::memory_order_release);
            return made;
        }(),
        [](CommandMgr* made) { made->retire(); });
    static std::atomic<bool> told{false};
    return &toldOnce(*global, told);
}

CommandMgr* CommandMgr::make(AssetSession* session)
{
    CommandMgr* made = nullptr;
    make(session, made);
    return made;
}

void CommandMgr::make(AssetSession* session, CommandMgr*& made)
{
    auto* manager = new CommandMgr(session);
    made = manager;
    // A companion may destroy the manager as it is told it was made: MADE forgets it then, and it is
    // freed as this ends, a throw included.
    struct Telling {
        CommandMgr& manager;
        ~Telling() { manager.m_madeInto = nullptr; }
    };
    const Call call(*manager);
    manager->m_madeInto = &made;
    const Telling telling{*manager};
    manager->postCreation();
}

void CommandMgr::destroy(CommandMgr* manager)
{
    if (manager && manager != s_global.load(std::memory_order_acquire))
        manager->retire();
}

bool CommandMgr::onRetire(bool deferred)
{
    // Destroyed by anyone but its session, which ends it before it lets it go, a begun manager
    // ends itself as it goes, as its end does: no command stays begun on a session that no longer
    // names its manager, to outlive that session. A listener of that end may close the document:
    // the session is kept until the manager has let it go.
    AssetSession* const session = m_assetSession && m_assetSession->m_commandMgr == this ? m_assetSession : nullptr;
    const MaybeCall keptSession(session);
    Kr::FirstThrow thrown;
    if (session) {
        thrown.run([this] { end(); });
        // The calls of the manager under way read their session as they run out, and the session,
        // whose slot names the manager no more, cannot wait for them: it is freed with the manager.
        if (deferred)
            m_keptSession = std::make_unique<Call>(*session);
    } else if (m_assetSession) {
        // Let go by its session first (the session's making, stopped by a companion's throw, or
        // its destructor, once its end has ended the manager), the manager ends the commands that a
        // companion ran on it meanwhile, unbegun, as the session's end would. What their end throws
        // goes no further: the session lets its other managers go after this one, on the way of
        // the companion's throw or in its destructor, where no throw may come out.
        Kr::FirstThrow dropped;
        dropped.run([this] { end(); });
    }
    // Whoever holds the manager lets it go now, also when a telling still runs on it and frees it
    // later: a session that went on with a freed manager would end it, and delete it, again.
    for (CommandMgr** slot : {m_madeInto, m_assetSession ? &m_assetSession->m_commandMgr : nullptr})
        if (slot && *slot == this)
            *slot = nullptr;
    thrown.rethrow();
    return true;
}

void CommandMgr::onFreeing() noexcept
{
    releaseCompanions();
}

bool CommandMgr::wentSince(bool begun) const
{
    // A session destroyed meanwhile is freed only once the manager's calls have returned. A manager
    // whose end is under way is going too: a command placed there by a listener of that end would
    // be left on it once the end returned.
    return destroyed() || m_endUnderWay || (m_assetSession && m_assetSession->destroyed()) || (begun && !m_begun);
}

void CommandMgr::afterCalls(std::function<void()> work)
{
    if (m_calls == 0)
        work();
    else
        m_afterCalls.push_back(std::move(work));
}

CommandMgr* CommandMgr::find(AssetSession* session)
{
    CommandMgr* global = get();
    return session ? session->commandManager() : global;
}

CommandMgr* CommandMgr::getActiveCommandManager(int workspaceIndex)
{
    SessionMgr* sessions = SessionMgr::get(workspaceIndex, true);
    AssetSession* session = sessions ? sessions->activeAssetSession() : nullptr;
    return session ? session->commandManager() : nullptr;
}

bool CommandMgr::idle()
{
    CommandMgr* manager = getActiveCommandManager(-1);
    if (!manager)
        return true;
    CommandBase* top = manager->activeCommand();
    if (!top)
        return true;
    return top->commandDefinition() && top->commandDefinition()->id() == CommandDefinition::selectCommandId();
}

bool CommandMgr::isActiveCommand(const CommandBase* command)
{
    // An empty stack has no top, not a null one.
    const auto isTopOf = [command](const CommandMgr* manager) {
        return manager && !manager->m_stack.empty() && manager->m_stack.back() == command;
    };
    return isTopOf(getActiveCommandManager(-1)) || isTopOf(get());
}

void CommandMgr::removeDeferredRuns()
{
    Kr::Application* application = Kr::Application::get();
    if (!application)
        return;
    for (Kr::Tasks* list : {application->tasks(), application->tasks(false)}) {
        if (!list)
            continue;
        // The global manager goes at exit, after the interface statics of tasks that were first
        // queried later: ask no task for its interface ids here.
        for (Kr::Task* task : list->tasks())
            if (deferredRunBelongsTo(task, this)) {
                list->remove(task);
                task->destroy();
            }
    }
}

// Life cycle.

void CommandMgr::begin()
{
    // A listener told as the manager ends begins nothing: the end goes on to leave it ended.
    if (m_begun || m_endUnderWay)
        return;
    m_begun = true;
    m_begunOnce = true;
    m_endedUntilBegun = false;
    m_active.change(true);
}

void CommandMgr::activate()
{
    CallScope call(*this);
    // Asked while a suspension or resumption is under way, the activation waits for it as another
    // change would, and is made as a resumption is; a suspension asked after it takes its place.
    if (m_changingActivity) {
        m_nextActivity = true;
        m_activationAsked = true;
        return;
    }
    if (!m_begun || m_activated)
        return;
    // Suspended since it was last resumed, as a listener of that resumption may have asked, the
    // manager is resumed whole: the flag alone would leave its commands suspended under it.
    changeActivity(true, true);
}

void CommandMgr::activateOnce()
{
    if (!m_begun || m_activated || !isActive())
        return;
    CommandManagerEvent event(this);
    CommandEventSource::get().fireCommandManagerActivated(&event);
    // A listener, or a mode's client handler as it is copied, may close the session's document: the
    // manager went, and takes no copy of a mode after that, whose handler the client would copy and
    // ask for it.
    for (const std::shared_ptr<CommandGroupMode>& prototype : CommandGroupMode::registeredCommandGroupModes()) {
        if (wentSince(true))
            return;
        if (prototype)
            prototype->initialize(this);
    }
    launchDefaultSessionCommand();
    m_activated = true;
}

void CommandMgr::postActivate()
{
    if (m_begun && isActive())
        if (CommandBase* top = activeCommand())
            postActivateCommand(top);
}

void CommandMgr::suspend()
{
    changeActivity(false);
}

void CommandMgr::resume()
{
    changeActivity(true);
}

void CommandMgr::changeActivity(bool active, bool activation)
{
    CallScope call(*this);
    // A listener of a suspension or resumption may ask for another: made in the middle of this one,
    // it would tell commands this one has still to tell, or has just told the opposite. It is made
    // once this one has finished; of several, the last one asked.
    if (m_changingActivity) {
        m_nextActivity = active;
        if (!active)
            m_activationAsked = false;
        return;
    }
    const Kr::RaisedFlag underWay(m_changingActivity);
    // A change asked for meanwhile goes with this call: a listener's throw out of it drops it, so
    // that no later call makes it.
    m_nextActivity.reset();
    m_activationAsked = activation;
    m_heldBeginsThrow = nullptr;
    // The begin of a command held for the resumption that throws before the command has begun is no
    // listener's: the command goes and the one below comes back as on the push's road, and what a
    // listener of that coming back asks for is made as it is there. That throw goes on once the
    // changes have been made, before any later one.
    Kr::FirstThrow heldBeginsThrow;
    // Listeners that answer every change with another would keep the manager changing for ever:
    // past the bound, the last change made holds.
    SwitchBound changes(L"Command manager suspensions and resumptions asked by their listeners");
    const SwitchBound::Call counted(changes);
    const auto make = [this, &heldBeginsThrow](void (CommandMgr::*step)()) {
        try {
            (this->*step)();
        } catch (...) {
            // Told by the exception, not by a note of the begin as on the push's road
            // (`m_pushedBegin`): a step passes on the first throw it met, which may be a listener's
            // from before the held command's begin threw too.
            const bool theHeldBegins = m_heldBeginsThrow && std::current_exception() == m_heldBeginsThrow;
            m_heldBeginsThrow = nullptr;
            heldBeginsThrow.keepCurrent();
            if (!theHeldBegins)
                heldBeginsThrow.rethrow();
        }
    };
    for (std::optional<bool> next = active; next && changes.admits();
         next = std::exchange(m_nextActivity, std::nullopt)) {
        if (*next) {
            make(&CommandMgr::resumeOnce);
            // A suspension asked by a listener of the resumption has dropped the activation. The
            // activation's own listeners may ask for changes too: they are made after it. A held
            // command's begin that threw in the resumption drops nothing of it.
            if (std::exchange(m_activationAsked, false))
                make(&CommandMgr::activateOnce);
        } else
            make(&CommandMgr::suspendOnce);
    }
    m_heldBeginsThrow = nullptr;
    // Every change asked was made: a window switch that asked for this one is told that what goes
    // on is no listener's, so that the switches asked of it meanwhile are made too.
    try {
        heldBeginsThrow.rethrow();
    } catch (...) {
        HeldBeginsThrowNote::name(this, std::current_exception());
        throw;
    }
}

void CommandMgr::suspendOnce()
{
    if (!m_begun || !isActive())
        return;
    // A listener of the top's suspension may end it, which brings back the command below, or stack
    // another: the top that comes then is suspended too. Each is kept till the walk ends. A top whose
    // end is under way, where a listener of its end asked for the suspension, is told nothing more;
    // nor is one whose begin is under way, where the begin asked for it: its push suspends it once
    // it has begun. The command below such a top was suspended when the top came.
    // A listener that throws out of one command's deactivation or suspension keeps none of the later
    // steps from being made: the manager is suspended whole, and the first throw goes on after.
    // A command that a listener stacks meanwhile is held unbegun on top, as a push onto the suspended
    // manager holds it, and the walk stops there: the commands below it were suspended by its push,
    // and the resumption begins it. A listener that stacks a command at each suspension so stacks
    // one, and one run beside the stack ends with its run, never begun.
    Kr::FirstThrow thrown;
    Lifetime::Walk<CommandBase> walk;
    const Kr::RaisedFlag suspending(m_suspending);
    for (CommandBase* handled = nullptr; CommandBase* top = activeCommand(); handled = top) {
        if (top == handled || leftOutOfActivityChange(top) || !top->isBegun())
            break;
        walk.keep(top);
        thrown.run([this, top] { deactivateCommand(top); });
        thrown.run([this, top] { suspendCommand(top, nullptr); });
    }
    tellRunningCommands(
        m_running, [this](const CommandBase* command) { return leftOutOfActivityChange(command); },
        [this, &thrown](CommandBase* command) { thrown.run([this, command] { suspendCommand(command, nullptr); }); });
    m_activated = false;
    thrown.run([this] { m_active.change(false); });
    thrown.rethrow();
}

void CommandMgr::resumeOnce()
{
    if (!m_begun || isActive())
        return;
    // A command whose end is under way, where a listener of its end asked for the resumption, is
    // told nothing more: its end brings back the command below it where it should. One whose begin
    // is under way was left running by the suspension, and its push makes it active.
    // A listener that throws out of the manager's own notice or out of one command's resumption
    // keeps the others, and the top's, from nothing: the first throw goes on once the manager is
    // resumed whole.
    Kr::FirstThrow thrown;
    thrown.run([this] { m_active.change(true); });
    const auto leftOut = [this](const CommandBase* command) { return leftOutOfActivityChange(command); };
    tellRunningCommands(m_running, leftOut, [this, &thrown](CommandBase* command) {
        thrown.run([this, command] { resumeCommand(command); });
    });
    if (CommandBase* top = activeCommand(); top && !leftOut(top))
        thrown.run([this, top] { resumeTop(top, false); });
    thrown.rethrow();
}

bool CommandMgr::leftOutOfActivityChange(const CommandBase* command) const
{
    return m_ending.count(command) || m_beginningNow.count(command) || command->m_beginInProgress;
}

void CommandMgr::end()
{
    CallScope call(*this);
    const Kr::RaisedFlag ending(m_endUnderWay, Kr::RaisedFlag::OnExit::Restore);
    // No session's end would end what is run on the global manager once it has ended: it places
    // nothing from here on, until it is begun again, a thrown end included.
    if (m_begun && !m_assetSession)
        m_endedUntilBegun = true;
    // Every command is ended, whatever the end of one throws; the first throw goes on once the
    // manager has ended and told so.
    Kr::FirstThrow thrown;
    if (!m_begun) {
        // A session destroyed before it began its manager ends it here: the commands run on it
        // meanwhile end now, while the session is whole, and not from the session's destructor,
        // where neither a listener of their end nor a throw of it could be met.
        if (m_assetSession)
            endCommands(thrown);
        thrown.rethrow();
        return;
    }
    endCommands(thrown);
    // A listener of a command's end ended the manager further up (its goodbye, when a late
    // companion destroyed it, or the close of its document): that end has told that it finished.
    if (!m_begun) {
        thrown.rethrow();
        return;
    }
    thrown.run([this] { m_finished->notify(nullptr, false); });
    m_begun = false;
    m_activated = false;
    thrown.run([this] { m_active.change(false); });
    thrown.rethrow();
}

void CommandMgr::endCommands(Kr::FirstThrow& thrown)
{
    while (CommandBase* top = activeCommand()) {
        const Lifetime::Call keep(*top);
        thrown.run([this] { popStackingCommand(CommandBase::eSessionEnded, false); });
        // A pop that threw before it ended the top (a listener of its deactivation) leaves it on
        // top: it is ended where it lies, and leaves the stack all the same.
        if (activeCommand() == top) {
            if (keep.lives())
                thrown.run([&] { endStacked(top, CommandBase::eSessionEnded); });
            removeFromStack(top);
        }
    }
    tellRunningCommands(
        m_running, [](const CommandBase*) { return false; },
        [&](CommandBase* command) {
            thrown.run([&] { endCommand(command, CommandBase::eSessionEnded); });
            m_running.erase(command);
        });
}

// Queries.

bool CommandMgr::isCommandBeingDestroyed(const CommandBase* command) const
{
    return m_beingDestroyed.count(const_cast<CommandBase*>(command)) != 0;
}

bool CommandMgr::besideRunEncloses(const void* outer, const void* inner) const
{
    bool outerBegun = false;
    for (CommandBase* running : m_runOrder) {
        if (!m_running.count(running))
            continue;
        if (running == inner)
            return outerBegun;
        outerBegun = outerBegun || running == outer;
    }
    return false;
}

CommandDefinition* CommandMgr::lastCommandDef() const
{
    CommandDefinitionMgr* definitions = CommandDefinitionMgr::get();
    return definitions ? definitions->findCommandDefinitionById(m_lastCommandId) : nullptr;
}

std::wstring CommandMgr::getPreviousCmdDefId(const CommandBase* command) const
{
    const auto it = std::find(m_stack.begin(), m_stack.end(), command);
    if (it == m_stack.end() || it == m_stack.begin())
        return {};
    const CommandBase* below = *(it - 1);
    return below && below->commandDefinition() ? below->commandDefinition()->id() : std::wstring();
}

bool CommandMgr::isCommandOnStack(const std::function<bool(const CommandBase*)>& predicate) const
{
    return std::any_of(m_stack.begin(), m_stack.end(), [&](const CommandBase* command) { return predicate(command); });
}

bool CommandMgr::isCommandRunningInAPIMode(const std::wstring& id) const
{
    const auto matches = [&](const CommandBase* command) {
        return command && command->commandDefinition() && command->commandDefinition()->id() == id;
    };
    for (const CommandBase* command : m_stack)
        if (matches(command))
            return command->commandContext() && command->commandContext()->runAPIMode();
    for (const CommandBase* command : m_running)
        if (matches(command))
            return command->commandContext() && command->commandContext()->runAPIMode();
    return false;
}

bool CommandMgr::isCameraCommandInTransition() const
{
    const auto isCamera = [](const std::wstring& id) {
        if (id.empty())
            return false;
        CommandDefinitionMgr* definitions = CommandDefinitionMgr::get();
        CommandDefinition* definition = definitions ? definitions->findCommandDefinitionById(id) : nullptr;
        if (!definition)
            return false;
        CommandGroup* group = CommandGroupMgr::get().findCommandGroupById(CommandGroup::CameraGroup());
        return group && group->contains(definition);
    };
    return isCamera(m_pushingCommandId) || isCamera(m_poppingCommandId);
}

void CommandMgr::subscribeTracker(const std::shared_ptr<ICmdTracker>& tracker)
{
    if (tracker != m_tracker)
        m_tracker = tracker;
}

void CommandMgr::onRelationshipGraphReady(Kr::RelationshipGraphEvent* event)
{
    CommandBase* top = activeCommand();
    if (!event || !event->getRelationshipGraph() || !top || !top->commandContext())
        return;
    if (top->commandDefinition() && top->commandDefinition()->id() == CommandDefinition::selectCommandId())
        return;
    top->commandContext()->addArgument(Kr::UniqueString::find("RG Sourced"), 1);
}

// Command group modes: the modes keep their own rules; the manager only holds them.

void CommandMgr::registerCommandGroupMode(std::shared_ptr<CommandGroupMode> mode, bool)
{
    CommandGroupMode::registerCommandGroupMode(*this, std::move(mode));
}

void CommandMgr::unregisterCommandGroupMode(const std::wstring& name)
{
    CommandGroupMode::unregisterCommandGroupMode(*this, name);
}

bool CommandMgr::activateCommandGroupMode(const std::wstring& name, bool runEnterCommand)
{
    return CommandGroupMode::activateCommandGroupMode(*this, name, runEnterCommand);
}

bool CommandMgr::deactivateCommandGroupMode(const std::wstring& name, bool runExitCommand)
{
    return CommandGroupMode::deactivateCommandGroupMode(*this, name, runExitCommand);
}

// Problem report and diagnostics.

void CommandMgr::reportBeingCompiled(ProblemReportEvent* event)
{
    ProblemReport* report = event ? event->report() : nullptr;
    if (m_stack.empty() || !report)
        return;
    // The descriptions run the top's nesting hook, which may close the document and end this
    // manager with its session: the call keeps both to its end, and a manager that went names no
    // current command.
    const CallScope call(*this);
    const std::wstring name = commandStackReportName();
    report->addStringFile(commandStackReport(), name);
    if (destroyed())
        return;
    SessionMgr* sessions = SessionMgr::get(-1, true);
    if (m_assetSession && sessions && sessions->activeAssetSession() == m_assetSession)
        if (const CommandBase* top = activeCommand(); top && top->commandDefinition())
            report->setCommentProperty(L"currentCommand", top->commandDefinition()->id());
}

std::wstring CommandMgr::runningCommands() const
{
    // Each description asks the stacking rule, whose nesting hooks may destroy the command being
    // described, another one, or the manager: each list is walked as it stood when its turn came.
    // A stacked or running command that went on the way is left out; those being destroyed are
    // described as they go, which is what they are listed for.
    std::wstring text = L"CommandStack : ";
    Lifetime::Walk<CommandBase> stacked(*this);
    for (CommandBase* command : m_stack)
        stacked.keep(command);
    if (!stacked.tell([&](const CommandBase* command) { text += command->toString() + L" "; }))
        return text;
    if (!m_running.empty()) {
        text += L"NonStackedCommands : ";
        Lifetime::Walk<CommandBase> running(*this);
        for (CommandBase* command : m_running)
            running.keep(command);
        if (!running.tell([&](const CommandBase* command) { text += command->toString() + L" "; }))
            return text;
    }
    if (!m_beingDestroyed.empty()) {
        text += L"Being Destroyed : ";
        Lifetime::Walk<CommandBase> dying(*this);
        for (CommandBase* command : m_beingDestroyed)
            dying.keep(command);
        for (const CommandBase* command : dying.objects()) {
            if (!dying.walkerLives())
                break;
            text += command->toString() + L" ";
        }
    }
    return text;
}

std::wstring CommandMgr::commandStackReport() const
{
    // The detailed descriptions ask the stacking rule too: the stack is walked top first as it
    // stood, without the commands that went on the way.
    std::wstring text;
    Lifetime::Walk<CommandBase> walk(*this);
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
        walk.keep(*it);
    walk.tell([&](const CommandBase* command) {
        const std::wstring id = command->commandDefinition() ? command->commandDefinition()->id() : std::wstring();
        text += L"-- begin command " + id + L"\r\n";
        text += command->toDetailedString(true);
        text += L"-- end command" + id + L"\r\n";
    });
    return text;
}

std::wstring CommandMgr::commandStackReportName() const
{
    const int index = m_assetSession ? m_assetSession->workspaceIndex() : -1;
    return L"commandStack-" + std::to_wstring(index) + L".txt";
}

} // namespace Kv
