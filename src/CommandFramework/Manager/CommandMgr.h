#pragma once

#include "CommandFramework/Commands/CommandBase.h"
#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/Object.h"
#include "Foundation/Status.h"
#include "Model/Documents/RelationshipGraph.h"
#include "ProblemReport/ProblemReport.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kr {
class FirstThrow;
class ObjectPath;
} // namespace Kr

namespace Kv {

class AssetSession;
class CommandContext;
class CommandDefinition;
class CommandDefinitionPreExecuteEvent;
class CommandGroupMode;
class CommandMgr;

/// Told of every definition a command manager runs at once. A manager holds at most one.
class KV_API ICmdTracker {
public:
    /// Leaves the active window's manager when that holds this tracker.
    virtual ~ICmdTracker();
    virtual void onCommandExecuted(CommandDefinition* definition, CommandContext* context) = 0;
    void unsubscribe();
};

using CompanionClassFactoryForCommandMgr = CompanionClassFactoryFor<CommandMgr>;

/// Runs the commands of one asset session: executes definitions, keeps the stack of commands and
/// the commands that run beside it, suspends and resumes them as the session loses and regains
/// the focus, and ends them all when the session ends. One per asset session, made and destroyed
/// by the session, and one process-wide global manager without a session.
///
/// The manager frees no command itself: a command is deleted by its own `destroy`, which the
/// manager calls or which calls back into `destroyCommand`. A listener may end a command from any
/// step of the manager (its beginning, idle and finished notifications, the command's events): a
/// step that goes on with a command after listeners were told keeps it with a `Lifetime::Call`,
/// and stops where the command was destroyed, which has taken it off the stack.
///
/// A companion told that the manager was made may destroy it (`Kv::Lifetime`), as it is made or as
/// a library that loads late tells it: the session, and whoever asked `make` for it, then hold it no
/// more, and it is freed once that telling has returned.
class KV_API CommandMgr : public Kr::Object,
                          public ScNotifier,
                          public Lifetime,
                          private ProblemReportEventSite,
                          public Kr::RelationshipGraphEventSite {
    KR_INTERFACE(Kv::CommandMgr, Kr::Object)

public:
    /// The global manager, made on first use from any thread, with its companions (one that asks
    /// for it as it is told gets it), and destroyed at unload.
    static CommandMgr* get();
    /// A manager for the session, with its companions; the session owns it. Null when a companion
    /// destroyed it as it was told.
    static CommandMgr* make(AssetSession* session);
    /// The same, held in MADE from before its companions are told: the session's own slot, so that
    /// a companion that asks the session for its manager gets the one being made. MADE is null
    /// afterwards when a companion destroyed the manager.
    static void make(AssetSession* session, CommandMgr*& made);
    /// Null does nothing, and so does a manager destroyed already or the global one, which the
    /// library frees at unload. A session's manager leaves its session at once. A begun manager
    /// that someone other than its session destroys ends first, as `end` does (what the end of a
    /// command throws goes on to the caller once it has); a call of it under way then places and
    /// begins no command any more, and its session is freed no sooner than the manager. A session's
    /// manager destroyed before it was begun ends the commands run on it meanwhile the same way;
    /// one that its session let go first (a session whose making a companion's throw stopped) ends
    /// them too, and what their end throws goes no further. A run under way on a manager whose
    /// session's document closes places nothing either.
    static void destroy(CommandMgr* manager);
    /// The global manager for null, otherwise the session's own manager (which may be null).
    static CommandMgr* find(AssetSession* session);
    /// The manager of the active asset session of that window (-1: the active one), or null.
    static CommandMgr* getActiveCommandManager(int workspaceIndex);
    /// Whether the active window's manager runs nothing but the select command.
    static bool idle();
    /// Whether the command is on top of the active window's manager, or else of the global one. An
    /// empty stack has no top, so null is never the active command there.
    static bool isActiveCommand(const CommandBase* command);

    // Life cycle, called by the asset session and the session manager.
    void begin();
    /// Resumes a manager that was suspended since its last resumption, commands and all. Asked
    /// while a suspension or resumption is under way, it is made once that one has finished, as a
    /// resumption is. A suspension asked by one of its listeners is made after it.
    void activate();
    void postActivate();
    /// A suspension or resumption that a listener asks for while one is under way is made once
    /// that one has finished; of several, the last one asked. It is dropped if a listener throws
    /// out of the one under way, which is made whole all the same: a throw out of one command's
    /// deactivation, suspension, resumption or activation, or out of the manager's own notice, keeps
    /// none of the others from theirs, the manager counts suspended or active, and the first throw
    /// goes on once the change is made. Changes that listeners keep asking for stop after a hundred
    /// in one call. A command whose begin asks for them is begun first and then suspended or made
    /// active as the manager stands. A command that a listener stacks while the suspension is under
    /// way is held on top unbegun, as one stacked on the suspended manager is, and begun by the
    /// resumption; the suspension stops there, the commands below it suspended by its push, so that
    /// it ends suspended whole. One run beside the stack meanwhile ends with its run, never begun.
    void suspend();
    void resume();
    /// Ends every command, the stacked ones from the top and those beside the stack, tells that
    /// the manager finished and leaves it ended, also when the end of a command throws: the first
    /// throw goes on to the caller then. A session's manager not begun ends only the commands run on
    /// it meanwhile, which wait on it unbegun, and tells nothing more. A run that a listener asks of
    /// the manager while its end is under way (a command's end, the notice that it finished or is
    /// no longer active) places nothing, as a run on a manager that went, and answers as that does.
    /// The global manager has no session to end what would wait on it, nor to begin it: until it is
    /// first begun, and from its end on until it is begun again, a run places nothing and fails, and
    /// `canExecuteCommand` answers false.
    void end();

    // Execution.
    /// With OBJECTPATHS, the new command's alternate selection set names those objects: one that
    /// would nest on the command on top pushes a selection set of its own, any other clears the
    /// session's. Only its push nests it there: a command run beside the stack, or whose push
    /// fails, leaves the command on top as it stood. The context and the paths may be the running
    /// command's: the run copies both before it asks whether it may run, which may end that command.
    Kr::Status executeCommand(CommandDefinition* definition, const CommandContext& context,
                              const std::vector<Kr::ObjectPath>* objectPaths, bool noUI);
    /// The same with a context that the caller gives up: the run takes it for the copy it would
    /// make, which the listeners and the definition are handed and may change. It is the caller's
    /// own, never the one a command holds, which the run may end: that one is handed as a `const&`.
    Kr::Status executeCommand(CommandDefinition* definition, CommandContext&& context,
                              const std::vector<Kr::ObjectPath>* objectPaths, bool noUI);
    Kr::Status executeCommand(CommandDefinition* definition, const CommandContext& context, bool noUI = false);
    Kr::Status executeCommand(const std::wstring& id, const CommandContext& context,
                              const std::vector<Kr::ObjectPath>* objectPaths, bool noUI);
    Kr::Status executeCommand(const std::wstring& id, const CommandContext& context, bool noUI = false);
    /// Runs the definition through `CommandDefinition::executeCommand`, which may switch to its
    /// preferred environment first.
    static Kr::Status executeCommandWithPreferredEnvironment(const std::wstring& id, const CommandContext& context);
    /// The same with a context that the caller gives up, which the run takes as its own.
    static Kr::Status executeCommandWithPreferredEnvironment(const std::wstring& id, CommandContext&& context);
    /// Null, with "There is no command %1%. Use ? to get help on available commands" in the
    /// status, when no definition has the id.
    static CommandDefinition* getCommandDefAndStatus(const std::wstring& id, Kr::Status& status);
    /// False once the manager went as it asked (the active mode or the definition closed its
    /// document), and for the global manager not begun or ended: a run would place nothing.
    bool canExecuteCommand(const std::wstring& id, const CommandContext& context);
    /// Adds nothing to the status; the reason of a refusal shows in the application log. A manager
    /// that went as the test asked (the active mode closed its document) blocks every run. The
    /// context may be the running command's: the test asks with a copy, as the first-edit check
    /// may end that command before the active mode is asked.
    bool isCommandBlocked(CommandDefinition* definition, const CommandContext& context, Kr::Status& status);

    /// Called by `CommandBase::destroy` before the command is deleted; afterwards the manager
    /// holds no pointer to it.
    void destroyCommand(CommandBase* command, CommandBase::ETerminationReason reason);
    /// Runs the work now when no call of this manager is under way, else as the outermost one
    /// returns. The work may destroy the manager: a listener that closes the session's document
    /// while a command ends leaves the session, and with it the manager, to go here.
    void afterCalls(std::function<void()> work);

    // Queries.
    AssetSession* assetSession() const { return m_assetSession; }
    bool isBegun() const { return m_begun; }
    bool isActive() const { return m_active.get(); }
    bool isActivated() const { return m_activated; }
    CommandBase* activeCommand() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    /// Bottom first.
    const std::vector<CommandBase*>& commandStack() const { return m_stack; }
    const std::set<CommandBase*>& nonStackedCommands() const { return m_running; }
    /// Whether OUTER and INNER both run beside the stack and OUTER began first, so that INNER runs
    /// and ends inside OUTER's run. Only compares addresses, never reads through them.
    bool besideRunEncloses(const void* outer, const void* inner) const;
    bool hasCommandRunning() const { return !m_beingDestroyed.empty() || m_executing > 0; }
    int numCommandsExecuting() const { return m_executing; }
    bool isCommandBeingDestroyed(const CommandBase* command) const;
    std::wstring lastCmdDefId() const { return m_lastCommandId; }
    CommandDefinition* lastCommandDef() const;
    std::wstring getPreviousCmdDefId(const CommandBase* command) const;
    /// Asked of the stacked commands, bottom up.
    bool isCommandOnStack(const std::function<bool(const CommandBase*)>& predicate) const;
    bool isCommandRunningInAPIMode(const std::wstring& id) const;
    bool isCameraCommandInTransition() const;
    /// "CommandStack : " and each stacked command's text, then the running and the dying ones.
    std::wstring runningCommands() const;
    /// One block per stacked command, top first, for a problem report.
    std::wstring commandStackReport() const;
    /// "commandStack-" and the session's window index; -1 without a session.
    std::wstring commandStackReportName() const;

    void subscribeTracker(const std::shared_ptr<ICmdTracker>& tracker);
    const std::shared_ptr<ICmdTracker>& tracker() const { return m_tracker; }

    // Command group modes.
    const std::shared_ptr<CommandGroupMode>& activeCommandGroupMode() const { return m_activeMode; }
    void activeCommandGroupMode(std::shared_ptr<CommandGroupMode> mode) { m_activeMode = std::move(mode); }
    std::vector<std::shared_ptr<CommandGroupMode>>& commandGroupModes() { return m_modes; }
    /// Appends the mode to this manager's modes; the flag has no effect.
    void registerCommandGroupMode(std::shared_ptr<CommandGroupMode> mode, bool unused = false);
    /// Removes the first mode of that name; nothing when none has it.
    void unregisterCommandGroupMode(const std::wstring& name);
    /// Whether a mode of that name became active; the enter command then runs later.
    bool activateCommandGroupMode(const std::wstring& name, bool runEnterCommand);
    /// Whether the active mode had that name. With RUNEXITCOMMAND the mode stays active until its
    /// exit command leaves it.
    bool deactivateCommandGroupMode(const std::wstring& name, bool runExitCommand);

    // Notifications.
    /// With a command just before it begins.
    const std::shared_ptr<Notification<CommandBase*>>& commandBeginningNotification() const { return m_beginning; }
    /// With (command, stacked) after an end or a destruction, (null, true) after a pop and
    /// (null, false) when the manager ends.
    const std::shared_ptr<Notification<CommandBase*, bool>>& commandFinishedNotification() const { return m_finished; }
    const std::shared_ptr<Notification<bool>>& activeNotification() const { return m_activeNotification; }
    const std::shared_ptr<Notification<bool>>& commandRunningNotification() const { return m_runningNotification; }
    const std::shared_ptr<Notification<bool>>& idleNotification() const { return m_idleNotification; }

    /// Adds the argument "RG Sourced" to the top command's context once the relationship graph
    /// is ready.
    void onRelationshipGraphReady(Kr::RelationshipGraphEvent* event) override;

    CommandMgr(const CommandMgr&) = delete;
    CommandMgr& operator=(const CommandMgr&) = delete;

private:
    /// Counts one call of the manager while it runs; as the outermost returns, it runs the work
    /// held back for it. It is also a call of the manager's `Lifetime`: a manager destroyed
    /// meanwhile (by a companion that a library loading in the call gives it, or by its session
    /// freed in the work held back) is freed once the scope has ended. Nothing may touch the
    /// manager after that.
    class CallScope {
    public:
        explicit CallScope(CommandMgr& manager)
            : m_manager(manager)
            , m_kept(manager)
        {
            ++m_manager.m_calls;
        }
        ~CallScope()
        {
            if (--m_manager.m_calls == 0 && !m_manager.m_afterCalls.empty())
                for (const std::function<void()>& work : std::exchange(m_manager.m_afterCalls, {}))
                    work();
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        CommandMgr& m_manager;
        const Lifetime::Call m_kept;
    };

    /// A few commands, each at most once, in the order they came, asked as a set is. The commands
    /// that a manager ends or destroys at once are never more than the calls under way, and the
    /// list keeps its room from one command to the next.
    class CommandList {
    public:
        std::size_t count(const CommandBase* command) const
        {
            return std::find(m_commands.begin(), m_commands.end(), command) != m_commands.end() ? 1 : 0;
        }
        void insert(CommandBase* command)
        {
            if (!count(command))
                m_commands.push_back(command);
        }
        void erase(const CommandBase* command)
        {
            if (const auto it = std::find(m_commands.begin(), m_commands.end(), command); it != m_commands.end())
                m_commands.erase(it);
        }
        bool empty() const { return m_commands.empty(); }
        auto begin() const { return m_commands.begin(); }
        auto end() const { return m_commands.end(); }

    private:
        std::vector<CommandBase*> m_commands;
    };

    explicit CommandMgr(AssetSession* session);
    ~CommandMgr() override;

    /// Attaches the stack to the report and names the current command in its comment.
    void reportBeingCompiled(ProblemReportEvent* event) override;

    /// The run of a definition that is not blocked, on the manager's own copy of the context.
    void runOnOwnCopy(CommandDefinition* definition, CommandContext& copy,
                      const std::vector<Kr::ObjectPath>* objectPaths, bool noUI, Kr::Status& status);
    /// The part of a run that is counted: makes the command, runs it and takes the run out of the
    /// count, clearing COUNTED as it does. BEGUN is whether the manager was begun as the run began.
    /// Answers false when a listener of the command's creation aborted the run, which then ends there.
    bool runCounted(CommandDefinition* definition, CommandContext& copy, const std::vector<Kr::ObjectPath>* objectPaths,
                    const CommandDefinitionPreExecuteEvent& preExecute, bool begun, bool& counted, Kr::Status& status);
    /// Whether the manager went since a step that found it BEGUN began: destroyed, or ended by the
    /// close of its session's document, which frees it only once its calls have returned, or with
    /// its end under way. A manager that was not begun says so by its session alone, destroyed then
    /// too. Such a manager places no command any more.
    bool wentSince(bool begun) const;
    /// Whether the manager refuses every run, as the global manager does until it is first begun and
    /// once it has ended, saying so in STATUS.
    bool refusesAsEnded(const CommandDefinition& definition, Kr::Status& status) const;
    /// Whether the global manager places nothing until it is begun: never begun yet, or ended.
    bool placesNothingUntilBegun() const { return m_endedUntilBegun || (!m_assetSession && !m_begunOnce); }
    /// Whether a run of DEFINITION in CONTEXT may go on: the definition may run, the manager has not
    /// ended, and the active mode does not block it; a refusal is said in STATUS. The caller keeps
    /// the definition across it.
    bool admitsRun(CommandDefinition* definition, const CommandContext& context, Kr::Status& status);
    /// The blocked test, asked with CONTEXT as it is: a run asks it with the copy it runs on.
    bool blocksRun(CommandDefinition* definition, const CommandContext& context);
    /// Whether the active mode, when there is one, lets the command of that id run.
    bool modeAdmits(const std::wstring& id, const CommandContext& context);
    void fillCommandContextWithAlternateSelectionSet(CommandBase* command, const std::vector<Kr::ObjectPath>& paths);
    void pushStackingCommand(CommandBase* command, bool ignoreActiveCommand);
    void popStackingCommand(CommandBase::ETerminationReason reason, bool noResume);
    void clearStackingCommands();
    /// Ends every command, the stacked ones from the top and then those beside the stack, keeping
    /// the first throw in THROWN.
    void endCommands(Kr::FirstThrow& thrown);
    /// Ends the command of this run whether it is on top, lower down or already gone.
    void endStackedRun(CommandBase* command, bool noResume);
    void preemptTop();
    void beginCommand(CommandBase* command);
    CommandBase::ETerminationReason endCommand(CommandBase* command, CommandBase::ETerminationReason reason);
    /// The suspension or resumption asked for (a resumption that ACTIVATION follows with the
    /// activation), and those that listeners ask for meanwhile.
    void changeActivity(bool active, bool activation = false);
    void suspendOnce();
    void resumeOnce();
    /// Whether a command stacked or run now begins: not while the manager is suspended, nor while
    /// its suspension is under way, when the command waits for the resumption.
    bool beginsCommands() const { return isActive() && !m_suspending; }
    /// A command whose begin or end is under way, the manager's begin from its beginning notice on:
    /// the manager's suspension and resumption leave it to that step.
    bool leftOutOfActivityChange(const CommandBase* command) const;
    /// Suspends a command that the manager's suspension left running, as that suspension would
    /// have: a suspension or resumption asked meanwhile is made once it has finished.
    void suspendWithTheManager(CommandBase* command);
    void activateOnce();
    void suspendCommand(CommandBase* command, CommandBase* cause);
    void resumeCommand(CommandBase* command);
    /// Resumes the top command and makes it active again, post-activated when asked. A listener of
    /// its resumption who stacks another command leaves it suspended and inactive under that one.
    void resumeTop(CommandBase* command, bool andPostActivate);
    void suspendUnderNewTop(CommandBase* command);
    /// No command goes on naming a command that goes as the cause of its suspension.
    void forgetAsCause(const CommandBase* command);
    void activateCommand(CommandBase* command);
    void deactivateCommand(CommandBase* command);
    void postActivateCommand(CommandBase* command);
    void launchDefaultSessionCommand();
    void logCommand(CommandDefinition* definition);
    /// Takes the command off the stack by identity; answers whether it was there.
    bool removeFromStack(CommandBase* command);
    /// Ends a stacked command and makes sure it has left the stack, without looking at it again
    /// once its end has destroyed it.
    void endStacked(CommandBase* command, CommandBase::ETerminationReason reason);
    void noteIdleChange(bool before);
    void addBeingDestroyed(CommandBase* command);
    void removeBeingDestroyed(CommandBase* command);
    void countRun();
    void uncountRun();
    void removeDeferredRuns();

    NotificationField<CommandBase*> m_beginning;
    NotificationField<CommandBase*, bool> m_finished;
    NotificationField<bool> m_activeNotification;
    NotificationField<bool> m_runningNotification;
    NotificationField<bool> m_idleNotification;
    bool m_begun = false;
    /// While `end` runs: a run asked meanwhile places nothing.
    bool m_endUnderWay = false;
    /// The global manager, from the start of its end until it is begun again: a run fails.
    bool m_endedUntilBegun = false;
    /// Whether the manager was ever begun: the global manager places nothing before.
    bool m_begunOnce = false;
    NotifiedValue<bool> m_active;
    bool m_activated = false;
    int m_executing = 0;
    std::shared_ptr<ICmdTracker> m_tracker;
    std::shared_ptr<CommandGroupMode> m_activeMode;
    std::vector<std::shared_ptr<CommandGroupMode>> m_modes;
    AssetSession* m_assetSession;
    std::wstring m_lastCommandId;
    std::wstring m_pushingCommandId;
    std::wstring m_poppingCommandId;
    std::vector<CommandBase*> m_stack;
    std::set<CommandBase*> m_running;
    /// The commands of `m_running` in the order they began. One that left it stays until the next
    /// one begins, which drops it before its address can be taken by that one; it is skipped meanwhile.
    std::vector<CommandBase*> m_runOrder;
    CommandList m_beingDestroyed;
    /// Commands whose end is under way, so that a listener's re-entrant pop or destruction
    /// never ends one twice.
    CommandList m_ending;
    /// Commands that the manager is beginning, from the beginning notice until the begin has
    /// returned: a suspension or resumption asked meanwhile leaves them to that begin.
    CommandList m_beginningNow;
    /// The begin that a push is making of its command, and whether the command's own begin threw
    /// once its beginning notice was told: the push tells such a throw from one out of a listener of
    /// that notice, which leaves the command to the resumption. The note lives for that begin alone
    /// and names that command alone, so that no other command's begin, nor a command made later
    /// where one whose begin threw lay, is taken for it.
    struct PushedBegin {
        const CommandBase* command;
        bool threw = false;
    };
    PushedBegin* m_pushedBegin = nullptr;
    /// Set while the default command of a default-command event runs, so that it does not launch
    /// itself again.
    bool m_launchingDefault = false;
    /// While a suspension or resumption is under way, and the one that a listener asked for meanwhile.
    bool m_changingActivity = false;
    /// While the suspension tells the commands: a command stacked or run meanwhile is held unbegun,
    /// as under a suspended manager.
    bool m_suspending = false;
    std::optional<bool> m_nextActivity;
    /// What the begin of a command held for the resumption threw, as the resumption under way
    /// destroyed that command: the change goes on past it.
    std::exception_ptr m_heldBeginsThrow;
    /// An activation goes with the resumption under way or asked for.
    bool m_activationAsked = false;
    /// The calls of the manager under way, and the work held back until the outermost returns.
    int m_calls = 0;
    std::vector<std::function<void()>> m_afterCalls;
    /// The caller's slot of `make` while the companions are told the manager was made.
    CommandMgr** m_madeInto = nullptr;
    /// The session of a manager destroyed by someone else while its calls were under way, kept
    /// until the manager is freed.
    std::unique_ptr<Lifetime::Call> m_keptSession;
    /// Commands whose run in place is under way, as the run knows them.

    bool onRetire(bool deferred) override;
    /// Its companions go as it is freed.
    void onFreeing() noexcept override;
};

/// The identity of the task that runs a deferred command; its class stays private to the source
/// that queues it.
Kr::InterfaceIdentity executeCommandTaskIdentity();

} // namespace Kv
