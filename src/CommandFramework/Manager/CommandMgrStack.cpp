// The command stack and the life of a command in its manager: push, pop, clear, begin, end,
// suspend, resume, destroy, the session's default command and the command history.

#include "CommandFramework/Manager/CommandMgr.h"

#include "Analytics/AnalyticsMgr.h"
#include "CommandFramework/CommandFrameworkServices.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Transcripts/CommandTranscriptTriggers.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Tasks/OperationContext.h"
#include "Foundation/TextConversion.h"
#include "Sessions/AssetSession.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

namespace Kv {

namespace {

std::wstring localised(const char* id, const wchar_t* defaultText)
{
    return CommandServices::localText(id, defaultText);
}

/// The id of the command's definition, empty without one; read in place, not copied.
const std::wstring& definitionId(const CommandBase* command)
{
    static const std::wstring none;
    return command && command->commandDefinition() ? command->commandDefinition()->id() : none;
}

/// Names the command in hand for crash reports; the text is made only when one is written.
class ManagerOperation {
public:
    ManagerOperation(int type, const char* id, const wchar_t* defaultText, const CommandBase* command)
        : m_setter(type, id, defaultText, &localised, std::wstring_view(definitionId(command)), command)
    {
    }

private:
    Kr::OperationContextSetter m_setter;
};

/// Names the command that a push or a pop moves for as long as the step runs, however it ends, a
/// throw included; a step inside another gives the outer one its name back.
class InTransition {
public:
    InTransition(std::wstring& slot, const CommandBase* command)
        : m_slot(slot)
        , m_before(std::exchange(slot, definitionId(command)))
    {
    }
    ~InTransition() { m_slot = std::move(m_before); }
    InTransition(const InTransition&) = delete;
    InTransition& operator=(const InTransition&) = delete;

private:
    std::wstring& m_slot;
    std::wstring m_before;
};

} // namespace

void CommandMgr::noteIdleChange(bool before)
{
    const bool now = idle();
    if (now != before)
        m_idleNotification->notify(now);
}

bool CommandMgr::removeFromStack(CommandBase* command)
{
    const auto it = std::find(m_stack.begin(), m_stack.end(), command);
    if (it == m_stack.end())
        return false;
    m_stack.erase(it);
    return true;
}

void CommandMgr::endStacked(CommandBase* command, CommandBase::ETerminationReason reason)
{
    endCommand(command, reason);
    // A completed end has taken the command off the stack by identity and destroyed it; a command
    // whose end or destruction is under way further up is alive still and leaves the stack here.
    if (m_ending.count(command) || m_beingDestroyed.count(command))
        removeFromStack(command);
}

void CommandMgr::addBeingDestroyed(CommandBase* command)
{
    const bool before = hasCommandRunning();
    m_beingDestroyed.insert(command);
    if (!before && hasCommandRunning())
        m_runningNotification->notify(true);
}

void CommandMgr::removeBeingDestroyed(CommandBase* command)
{
    const bool before = hasCommandRunning();
    m_beingDestroyed.erase(command);
    if (before && !hasCommandRunning())
        m_runningNotification->notify(false);
}

void CommandMgr::preemptTop()
{
    CommandBase* top = activeCommand();
    const Lifetime::Call keep(*top);
    // What its deactivation or its end throws leaves the top ended and off the stack all the same;
    // the throw goes on once it is.
    Kr::FirstThrow thrown;
    thrown.run([&] { deactivateCommand(top); });
    thrown.run([&] { endStacked(top, CommandBase::ePreempted); });
    if (thrown)
        removeFromStack(top);
    thrown.rethrow();
}

void CommandMgr::pushStackingCommand(CommandBase* command, bool ignoreActiveCommand)
{
    const InTransition pushing(m_pushingCommandId, command);
    const bool begun = m_begun;
    bool touchTop = ignoreActiveCommand;
    // The nesting rule gives the command on top the behaviour of one that nests. A push that fails
    // after it, its new command ended on the way, gives that command back what it had once it has
    // come back; one still suspended (with the manager, or by a suspension under way) keeps what
    // its suspension was made with until it resumes.
    CommandBase* top = ignoreActiveCommand ? nullptr : activeCommand();
    CommandContext* topContext = top ? top->commandContext() : nullptr;
    Lifetime::MaybeCall keepTop(topContext ? top : nullptr);
    const auto topBehavior = topContext ? topContext->executionBehavior() : CommandContext::eNoExecutionBehavior;
    const auto topBeforeNesting = top ? top->m_behaviorBeforeNesting : std::nullopt;
    bool ruleChangedTop = false;
    const auto failed = [&] {
        if (ruleChangedTop && keepTop.lives() && !top->isSuspended()) {
            topContext->executionBehavior(topBehavior);
            top->m_behaviorBeforeNesting = topBeforeNesting;
        }
    };
    // A push that goes no further leaves the stack as a pop would: the command that the room
    // making uncovered, suspended by a top preempted since, is brought back.
    const auto bringBackTheTop = [this] {
        if (CommandBase* uncovered = activeCommand(); uncovered && uncovered->isSuspended())
            resumeTop(uncovered, !uncovered->isActive());
    };
    // Idle as it stood once the stack was cleared, when it was, and before a top was preempted.
    std::optional<bool> idleBeforeRoom;
    try {
        if (!ignoreActiveCommand) {
            const CommandBase::EStackingBehavior behavior = command->stackingBehavior();
            ruleChangedTop = topContext && topContext->executionBehavior() != topBehavior;
            // The top's nesting hook has ended the new command: nothing is cleared for it.
            if (command->destroyed()) {
                failed();
                return;
            }
            if (behavior == CommandBase::ePushesStack)
                touchTop = true;
            else if (behavior == CommandBase::eClearsStack)
                clearStackingCommands();
        }
        idleBeforeRoom = idle();
        // A listener of the top's suspension may stack a command of its own, which is active on top
        // then: the new command makes room for that one too.
        for (CommandBase* handled = nullptr; touchTop;) {
            CommandBase* top = activeCommand();
            if (!top || top == handled || command->destroyed() || (handled && !top->isActive()))
                break;
            handled = top;
            StackingCategory* category = command->stackingCategory();
            if (category && category == top->stackingCategory())
                preemptTop();
            else if (top->isSupportSuspend()) {
                const Lifetime::Call keep(*top);
                // The suspension names the new command its cause, again after a command that a
                // listener of it stacked went; a top the manager had suspended keeps no cause.
                suspendCommand(top, command);
                if (!command->destroyed())
                    deactivateCommand(top);
                // A listener of the suspension or the deactivation has ended the new command: the top
                // comes back as if it had never come.
                if (command->destroyed() && keep.lives() && activeCommand() == top)
                    resumeTop(top, !top->isActive());
            } else
                preemptTop();
        }
    } catch (...) {
        // A throw of the stacking rule, of a preempted command's end or its listeners, or of the
        // top's suspension ends the run with it, as any throw of a run does: the new command is
        // destroyed unbegun, and the stack is left as a pop would leave it, its top brought back.
        Kr::FirstThrow thrown;
        thrown.keepCurrent();
        failed();
        thrown.run([&] { command->destroy(CommandBase::eCancelled); });
        thrown.run(bringBackTheTop);
        if (idleBeforeRoom)
            thrown.run([&] { noteIdleChange(*idleBeforeRoom); });
        thrown.rethrow();
    }
    // Ending the top may have ended this manager with its session, as a listener that closes the
    // document does, or destroyed it: a stack that is never run again would hold the command for good.
    if (wentSince(begun)) {
        command->destroy(CommandBase::eSessionEnded);
        return;
    }
    // A listener of the top's suspension or end may have ended the new command: it is not stacked.
    if (command->destroyed()) {
        failed();
        bringBackTheTop();
        noteIdleChange(*idleBeforeRoom);
        return;
    }
    const bool wasIdle = idle();
    m_stack.push_back(command);
    noteIdleChange(wasIdle);
    // A listener of the change may have ended it, which took it off the stack again.
    if (command->destroyed()) {
        failed();
        return;
    }
    keepTop.reset();
    // The command's own begin that throws before it has begun ends it: it goes, as a plain command
    // whose begin throws does, so that it does not stay on top unbegun over the command it was
    // stacked on, which comes back as a pop brings it; the throw goes on then. A throw out of a
    // listener of its beginning notice leaves it on top for the resumption to begin. A note of this
    // begin tells the two apart, not the exception, as the resumption tells the throw of the command
    // it begins (`m_heldBeginsThrow`): what comes out here is only ever what this begin threw, but
    // a listener of the notice may throw what the begin of a command it ran threw, so the note
    // names whose begin it was.
    PushedBegin pushedBegin{command};
    PushedBegin* const outerBegin = std::exchange(m_pushedBegin, &pushedBegin);
    try {
        beginCommand(command);
        m_pushedBegin = outerBegin;
    } catch (...) {
        m_pushedBegin = outerBegin;
        Kr::FirstThrow thrown;
        thrown.keepCurrent();
        if (pushedBegin.threw && !command->destroyed() && !command->isBegun())
            thrown.run([&] { command->destroy(CommandBase::eCancelled); });
        thrown.rethrow();
    }
    // The begin may have ended or destroyed the command already, or stacked another command that
    // suspended it: only a command still on top becomes active. A begin that suspended the manager
    // has left the command running under it: it is suspended with the manager now that it has begun.
    // A command stacked by the begin may have gone while the manager was suspended, leaving this one
    // suspended for a resumption that the manager's own, made during the begin, left to this push.
    if (activeCommand() == command) {
        if (!beginsCommands()) {
            if (command->isBegun())
                suspendWithTheManager(command);
        } else if (command->isBegun() && command->isSuspended())
            resumeTop(command, true);
        else {
            activateCommand(command);
            postActivateCommand(command);
        }
    }
}

void CommandMgr::suspendWithTheManager(CommandBase* command)
{
    // The rest of the manager's suspension: a change that a listener asks for meanwhile waits for
    // it, as it would have waited for the suspension. One already suspended is left as it is.
    if (m_changingActivity) {
        suspendCommand(command, nullptr);
        return;
    }
    {
        const Kr::RaisedFlag underWay(m_changingActivity);
        m_nextActivity.reset();
        m_activationAsked = false;
        suspendCommand(command, nullptr);
    }
    if (const std::optional<bool> next = std::exchange(m_nextActivity, std::nullopt))
        changeActivity(*next, std::exchange(m_activationAsked, false));
}

void CommandMgr::popStackingCommand(CommandBase::ETerminationReason reason, bool noResume)
{
    CommandBase* top = activeCommand();
    if (!top)
        return;
    // Its end is under way further up, where a listener ended the manager: that step tells.
    if (m_ending.count(top)) {
        removeFromStack(top);
        return;
    }
    const Lifetime::Call keep(*top);
    // Destroyed before the pop, as a cancelled command is, the top is popped by its destruction.
    const bool livedAtStart = keep.lives();
    // The pop brings back the command that the top was stacked on. A command that a listener
    // stacked meanwhile was made active by its own push; one that a listener destroyed has left.
    CommandBase* below = m_stack.size() > 1 ? m_stack[m_stack.size() - 2] : nullptr;
    const Lifetime::MaybeCall keepBelow(below);
    const bool wasIdle = idle();
    const InTransition popping(m_poppingCommandId, top);
    deactivateCommand(top);
    // A listener of the deactivation has destroyed the top, and its destruction has popped it.
    if (livedAtStart && !keep.lives())
        return;
    // What the top's own end throws leaves it off the stack all the same; the pop ends as it
    // would, and the throw goes on to the caller then.
    Kr::FirstThrow thrown;
    try {
        endStacked(top, reason);
    } catch (...) {
        thrown.keepCurrent();
        removeFromStack(top);
    }
    m_finished->notify(nullptr, true);
    noteIdleChange(wasIdle);
    if (reason != CommandBase::eSessionEnded && !noResume && below && activeCommand() == below)
        resumeTop(below, true);
    thrown.rethrow();
}

void CommandMgr::resumeTop(CommandBase* command, bool andPostActivate)
{
    // A suspended manager leaves its top suspended and inactive: its resumption brings it back.
    // So does one whose suspension is under way, where a listener stacked a command that went. So
    // does a suspension of the command under way, where a listener stacked a command that went:
    // that suspension goes on, for the command whose push makes it or with the manager. So does a
    // resumption under way, where a listener suspended and resumed the manager: it finds the
    // manager active as it ends. A command that its resumption begins is brought back in its begin
    // as a begin is.
    if (!beginsCommands() || command->m_suspendInProgress
        || (command->m_resumeInProgress && !command->m_beginInProgress))
        return;
    const Lifetime::Call keep(*command);
    const bool wasActive = command->isActive();
    const bool begunByTheResumption = !command->isBegun() && !command->m_beginInProgress;
    // A listener that throws out of its resumption leaves it resumed all the same: it is made active
    // as it would have been, and the throw goes on after.
    Kr::FirstThrow thrown;
    thrown.run([this, command] { resumeCommand(command); });
    // A command held unbegun whose begin, which the resumption makes, throws before it has begun goes
    // as one whose begin throws at its push does: the command below comes back as a pop brings it.
    if (thrown && begunByTheResumption && keep.lives() && !command->isBegun()) {
        thrown.run([command] { command->destroy(CommandBase::eCancelled); });
        try {
            thrown.rethrow();
        } catch (...) {
            // The manager's resumption under way goes on with what was asked meanwhile.
            if (m_changingActivity)
                m_heldBeginsThrow = std::current_exception();
            throw;
        }
    }
    thrown.run([&] {
        if (!keep.lives())
            return;
        // Its resumption, or the begin that a command pushed under a suspended manager makes as it
        // comes back, has suspended the manager, which found it still suspended or left it to its
        // begin: it stays suspended with the manager, and inactive.
        if (!isActive()) {
            if (activeCommand() == command && command->isBegun())
                suspendWithTheManager(command);
            return;
        }
        if (activeCommand() != command) {
            suspendUnderNewTop(command);
            return;
        }
        // Brought back in the middle of its begin, as a command that the begin stacked went, the
        // command is made active by its own push once it has begun.
        if (command->m_beginInProgress)
            return;
        // A pop inside its resumption has brought it back already.
        if (!wasActive && command->isActive())
            return;
        activateCommand(command);
        if (andPostActivate && keep.lives() && activeCommand() == command)
            postActivateCommand(command);
    });
    thrown.rethrow();
}

void CommandMgr::suspendUnderNewTop(CommandBase* command)
{
    // The push of the command above found this one suspended still, in the middle of its
    // resumption, and left it so; the resumption has finished since.
    const auto it = std::find(m_stack.begin(), m_stack.end(), command);
    if (it == m_stack.end() || it + 1 == m_stack.end() || command->isSuspended())
        return;
    CommandBase* above = *(it + 1);
    const Lifetime::Call keepAbove(*above);
    suspendCommand(command, above);
}

void CommandMgr::forgetAsCause(const CommandBase* command)
{
    for (CommandBase* stacked : m_stack)
        if (stacked->m_causeForSuspend == command)
            stacked->m_causeForSuspend = nullptr;
    for (CommandBase* running : m_running)
        if (running->m_causeForSuspend == command)
            running->m_causeForSuspend = nullptr;
}

void CommandMgr::endStackedRun(CommandBase* command, bool noResume)
{
    if (activeCommand() == command) {
        popStackingCommand(CommandBase::eCompleted, noResume);
        return;
    }
    // Another command was stacked on top while this one began: end this one where it lies and
    // leave the one above alone. A command that has left the stack already is not touched.
    if (std::find(m_stack.begin(), m_stack.end(), command) == m_stack.end())
        return;
    const bool wasIdle = idle();
    deactivateCommand(command);
    endStacked(command, CommandBase::eCompleted);
    m_finished->notify(nullptr, true);
    noteIdleChange(wasIdle);
}

void CommandMgr::clearStackingCommands()
{
    const bool wasIdle = idle();
    // A throw out of one command's preemption leaves the commands below it to be preempted too: a
    // stack cleared halfway would keep a suspended command on top with nothing to resume it.
    Kr::FirstThrow thrown;
    while (activeCommand())
        thrown.run([&] { preemptTop(); });
    thrown.run([&] { noteIdleChange(wasIdle); });
    thrown.rethrow();
}

void CommandMgr::beginCommand(CommandBase* command)
{
    if (command->destroyed())
        return;
    CommandDefinition* definition = command->commandDefinition();
    CommandContext* context = command->commandContext();
    const bool scriptable = definition && definition->scriptable() && context && context->scriptable();
    // Suspended, or suspending, the manager begins no command: a stacked one is begun by the
    // resumption, which writes the line held here, and one beside the stack ends with its run,
    // never begun, with no line. A line that stands for the push already (the text line that ran
    // it) takes the stacked command's line now, as it takes the line of any command run under it,
    // and the resumption writes none; one run while nothing recorded stands for nothing and holds
    // nothing back, as where no line runs it; the line of a command from whose begin a listener ran
    // it stands for it once that begin has written it, and the resumption asks.
    const bool begunByTheResumption = scriptable && !m_running.count(command);
    const auto holdBack = [command, begunByTheResumption](TranscriptCommandTrigger& line) {
        if (auto* under = dynamic_cast<TranscriptCommandTrigger*>(line.holder()); under && begunByTheResumption) {
            command->m_lineWithheld = true;
            command->m_heldBackPush = under->holdForTheResumption();
            line.enabled(false);
            return;
        }
        command->m_lineWithheld = begunByTheResumption && !line.isHeldBack();
        line.enabled(begunByTheResumption && line.isHeldBack());
    };
    if (!beginsCommands()) {
        TranscriptCommandTrigger line(definition, context);
        holdBack(line);
        return;
    }
    ManagerOperation operation(Kr::OperationContext::CommandBegin, "lclzBeginCommand", L"Command begin: ", command);
    if (command->reportable()) {
        const bool spawned = context && context->commandAccessPoint() == CommandContext::eSpawned;
        const std::wstring addin =
            context ? context->argumentAsString(CommandContext::addinNameArgumentName()) : std::wstring();
        if (!spawned && addin.empty())
            AnalyticsMgr::get().logCommandForFerl(definitionId(command));
        else {
            std::wstring name = definitionId(command);
            if (spawned)
                name += L"_Spawned";
            if (!addin.empty())
                name += L"_" + addin;
            AnalyticsMgr::get().logCommandForFerl(name);
        }
    }
    // Writes the command's transcript line as it goes, at the end of the begin.
    std::optional<TranscriptCommandTrigger> trigger(std::in_place, definition, context);
    trigger->enabled(scriptable);
    // From the notice on, the manager's suspension and resumption leave the command to this begin.
    struct Beginning {
        CommandList& commands;
        CommandBase* command;
        ~Beginning() { commands.erase(command); }
    } const beginning{m_beginningNow, command};
    m_beginningNow.insert(command);
    if (m_assetSession) {
        m_beginning->notify(command);
        // A listener has ended the command, closed its document or started another that ended it.
        if (command->destroyed())
            return;
        // A listener has suspended the manager, which begins no command: as when it was suspended
        // before, a stacked command is begun by the resumption and one beside the stack ends with
        // its run, never begun; neither has a line of its own yet. The begin that the resumption
        // makes writes the line held here, unless a line that stands for the push takes it now.
        if (!isActive()) {
            if (trigger->enabled()) {
                holdBack(*trigger);
                // The line that the resumption writes for a stacked command stands for what the
                // listeners ran meanwhile, as this one would; one beside the stack never begins.
                if (command->m_lineWithheld) {
                    if (!command->m_heldBackPush)
                        command->m_heldBackPush = std::make_shared<HeldBackPush>();
                    trigger->deferredWithItsCommand(command->m_heldBackPush);
                }
            }
            return;
        }
    }
    // A begin that throws before the command has begun writes no line, which a replay would run
    // to begin what never began, but what its listeners ran meanwhile stands, and keeps its lines;
    // one that had begun when a listener of it threw keeps its line.
    try {
        command->begin();
    } catch (...) {
        if (!command->isBegun())
            trigger->neverBegan();
        if (m_pushedBegin && m_pushedBegin->command == command)
            m_pushedBegin->threw = true;
        throw;
    }
    CommandDefinitionMgr::invalidateOld("Kv::CommandMgr::beginCommand");
    if (command->repeatable())
        m_lastCommandId = definitionId(command);
    // A definition destroyed during the begin leaves its command without one, and no line to write.
    if (command->commandDefinition() != definition) {
        definition = nullptr;
        trigger->enabled(false);
    }
    if (definition && command->reportable())
        logCommand(definition);
    trigger.reset();
}

CommandBase::ETerminationReason CommandMgr::endCommand(CommandBase* command, CommandBase::ETerminationReason reason)
{
    // Ending a command whose end is under way would end it twice; one whose destruction has run
    // has ended.
    if (m_ending.count(command) || (command->destroyed() && !m_beingDestroyed.count(command)))
        return reason;
    // A listener of its end, of its finishing or of its post-end may destroy the command: its
    // destruction then does what is left, and the command is kept until this end returns.
    const Lifetime::Call keep(*command);
    m_ending.insert(command);
    // What the command's own code or a listener throws goes on to the caller, as a line's does,
    // over a manager that knows the command no more than it should.
    struct Unwinding {
        CommandMgr& manager;
        CommandBase* command;
        ~Unwinding()
        {
            if (std::uncaught_exceptions() > count) {
                manager.m_ending.erase(command);
                manager.removeBeingDestroyed(command);
            }
        }
        const int count = std::uncaught_exceptions();
    } const unwinding{*this, command};
    CommandBase::ETerminationReason settled = reason;
    // The command's end runs out even when its own code or a listener of its finishing throws: the
    // end that failed is finished here as any other, told and destroyed, and the first throw goes on
    // once it is.
    Kr::FirstThrow thrown;
    const auto settle = [&] {
        thrown.rethrow();
        return settled;
    };
    {
        ManagerOperation operation(Kr::OperationContext::CommandEnd, "lclzEndCommand", L"Command end: ", command);
        try {
            settled = command->end(reason);
        } catch (...) {
            thrown.keepCurrent();
            settled = CommandBase::eAborted;
        }
        if (settled == CommandBase::eCompleted && command->repeatable()) {
            const std::wstring repeat = command->cmdIdForRepeat();
            if (!repeat.empty() && repeat != m_lastCommandId)
                m_lastCommandId = repeat;
        }
        const bool stacked = !(command->commandType() == CommandBase::eNonStacking || m_executing > 1);
        thrown.run([&] { m_finished->notify(command, stacked); });
        if (m_beingDestroyed.count(command) || !keep.lives()) {
            m_ending.erase(command);
            return settle();
        }
        CommandPostEndEvent postEnd(command);
        thrown.run([&] { CommandEventSource::get().fireCommandPostEnd(&postEnd); });
        if (!keep.lives()) {
            m_ending.erase(command);
            return settle();
        }
        // Listeners have had the last look at the command on the stack; it leaves it now, by
        // identity, before it is destroyed.
        removeFromStack(command);
        addBeingDestroyed(command);
    }
    m_ending.erase(command);
    thrown.run([&] { command->destroy(reason); });
    removeBeingDestroyed(command);
    // A caller that ran the command in place forgets it once this returns; the throw takes it past
    // that, and the command is gone.
    if (thrown)
        m_running.erase(command);
    return settle();
}

void CommandMgr::destroyCommand(CommandBase* command, CommandBase::ETerminationReason reason)
{
    CallScope call(*this);
    forgetAsCause(command);
    if (m_beingDestroyed.count(command))
        return;
    // A listener of its end destroyed a command whose end is under way further up, in a pop, a
    // clear, a preemption or a run in place: that step tells that it finished and goes on with the
    // commands below, once. Here it only leaves the stack and the commands running in place.
    if (m_ending.count(command)) {
        removeFromStack(command);
        m_running.erase(command);
        return;
    }
    addBeingDestroyed(command);
    // A throw of the command's own end leaves the manager without it all the same.
    struct Unwinding {
        CommandMgr& manager;
        CommandBase* command;
        ~Unwinding()
        {
            if (std::uncaught_exceptions() > count) {
                manager.removeFromStack(command);
                manager.m_running.erase(command);
                manager.removeBeingDestroyed(command);
            }
        }
        const int count = std::uncaught_exceptions();
    } const unwinding{*this, command};
    bool flag = true;
    // What the end of a command below the top throws leaves it off the stack and told finished, as
    // the pop of the top does with its own; the throw goes on to the caller then.
    Kr::FirstThrow thrown;
    if (m_running.count(command)) {
        endCommand(command, reason);
        m_running.erase(command);
        flag = false;
    } else if (activeCommand() == command) {
        popStackingCommand(reason, false);
    } else if (std::find(m_stack.begin(), m_stack.end(), command) != m_stack.end()) {
        // A stacked command below the top: it ends with the reason and leaves the stack together
        // with its own selection state; the commands above stay as they are.
        const bool wasIdle = idle();
        deactivateCommand(command);
        if (!m_ending.count(command)) {
            m_ending.insert(command);
            thrown.run([&] { command->end(reason); });
            m_ending.erase(command);
        }
        removeFromStack(command);
        noteIdleChange(wasIdle);
    }
    removeFromStack(command);
    m_finished->notify(command, flag);
    removeBeingDestroyed(command);
    thrown.rethrow();
}

void CommandMgr::suspendCommand(CommandBase* command, CommandBase* cause)
{
    ManagerOperation operation(Kr::OperationContext::CommandSuspend, "lclzSuspendCommand", L"Command suspend: ",
                               command);
    command->suspend(cause);
}

void CommandMgr::resumeCommand(CommandBase* command)
{
    if (!isActive())
        return;
    ManagerOperation operation(Kr::OperationContext::CommandResume, "lclzResumeCommand", L"Command resume: ", command);
    command->resume();
}

void CommandMgr::activateCommand(CommandBase* command)
{
    command->activate();
}

void CommandMgr::deactivateCommand(CommandBase* command)
{
    command->deactivate();
}

void CommandMgr::postActivateCommand(CommandBase* command)
{
    command->postActivate();
}

void CommandMgr::launchDefaultSessionCommand()
{
    // An ended manager runs nothing more: its session may have ended under the call that got here.
    if (!m_assetSession || !m_begun || !m_stack.empty())
        return;
    // The run of a default command must not launch the default command again from its own end.
    const Kr::RaisedFlag launching(m_launchingDefault, Kr::RaisedFlag::OnExit::Restore);
    if (m_assetSession->activated() && isActive()) {
        CommandManagerDefaultCommandEvent next(this, m_assetSession);
        CommandEventSource::get().fireCommandManagerNextCommand(&next);
        // A listener may close the session's document: the manager went, and asks nobody more.
        if (wentSince(true))
            return;
        if (CommandDefinition* definition = next.defaultCommand()) {
            // Chosen by a listener as the manager's own follow-up, it stays out of the transcript as
            // the session's default command does: the replay of the line that ended before starts
            // it again through that listener, as the run did.
            CommandContext spawned(CommandContext::eSpawned);
            spawned.setDisableScriptingValue(true);
            executeCommand(definition, spawned, nullptr, false);
            return;
        }
    }
    CommandManagerDefaultCommandEvent fallback(this, m_assetSession);
    CommandEventSource::get().fireCommandManagerDefaultCommand(&fallback);
    if (CommandDefinition* definition = fallback.defaultCommand())
        executeCommand(definition, CommandContext::activeContext(CommandContext::eSessionDefault), nullptr, false);
}

void CommandMgr::logCommand(CommandDefinition* definition)
{
    // One history per process, begun empty; lines are UTF-8 whatever the process locale. A FIFO
    // or a device in its place is refused, so that no command waits on it. Without its folder
    // nobody asked for a history, and nothing is told.
    static const boost::filesystem::path path =
        Kr::PathInfo::userDataDirectoryLocal(true, true) / "AutoRecordScriptFolder" / "commandHistoryList.txt";
    static const Kr::FileUtil::OutputFile history = [] {
        std::wstring reason;
        Kr::FileUtil::OutputFile opened = Kr::FileUtil::openEmptied(path, &reason);
        if (!reason.empty())
            Kr::FileUtil::reportNotSaved(path, reason);
        return opened;
    }();
    if (!history || !definition)
        return;
    const std::string line = Kr::toUtf8(CommandServices::infoName(definition)) + '\n';
    if (std::fwrite(line.data(), 1, line.size(), history.get()) != line.size() || std::fflush(history.get()) != 0)
        Kr::FileUtil::reportNotSaved(path, L"writing it failed (" + Kr::fromUtf8(std::generic_category().message(errno))
                                               + L")");
}

} // namespace Kv
