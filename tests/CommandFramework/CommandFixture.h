#pragma once

#include "../Sessions/SessionFixture.h"
#include "DefinitionDeletedAsMade.h"

#include "CommandFramework/Commands/Command.h"
#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Info/Info.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Entity.h"
#include "Model/Transactions/Request.h"
#include "Selections/SelectionMgr.h"
#include "Selections/SelectionState.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace CommandFixture {

using Reason = Kv::CommandBase::ETerminationReason;

/// What happened, in order, as "Id.what" lines: hooks of the probe commands and command events.
inline std::vector<std::string>& journal()
{
    static std::vector<std::string> lines;
    return lines;
}

inline std::string idOf(const Kv::CommandBase* command)
{
    return command && command->commandDefinition() ? Kr::toUtf8(command->commandDefinition()->id()) : "?";
}

inline void note(const Kv::CommandBase* command, const std::string& what)
{
    journal().push_back(idOf(command) + "." + what);
}

/// A command that stays on its manager's stack (category 1) and records its hooks. A test gives
/// it work for its begin through `onBeginWork`.
class ProbeCommand : public Kv::CommandBase {
public:
    ProbeCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context, bool stacked)
        : Kv::CommandBase(definition, context)
    {
        if (stacked)
            commandCategory(static_cast<ECmdCategory>(1));
    }

    std::function<void(ProbeCommand&)> onBeginWork;
    /// Work for the step before the command's suspension, where its inputs are suspended.
    std::function<void(ProbeCommand&)> onPreSuspendWork;
    /// Work for the command's own resumption, after it is noted.
    std::function<void(ProbeCommand&)> onResumeWork;
    /// Run once as the command's end asks whether it wishes to commit, before any level closes.
    std::function<void()> whileItsEndWishes;
    /// Run once as the command level's commit is told.
    std::function<void()> whileItsLevelCommits;
    /// Run once as the command level's abort is told.
    std::function<void()> whileItsLevelAborts;
    bool acceptsNested = true;
    bool supportsSuspend = true;
    /// Whether the command below it is suspended as part of its transaction.
    bool affectsParent = false;
    Kv::StackingCategory* category = nullptr;

    using Kv::CommandBase::abortCommandTransaction;
    using Kv::CommandBase::begin;
    using Kv::CommandBase::beginStep;
    using Kv::CommandBase::end;
    using Kv::CommandBase::executeRequests;
    using Kv::CommandBase::globalCommand;
    using Kv::CommandBase::spawnCommand;

    ECommandType commandType() const override { return eOrdinary; }
    bool canCommandRunAsNested(const Kv::CommandBase*) const override { return acceptsNested; }
    bool isSupportSuspend() const override { return supportsSuspend; }
    bool onAffectsParentTransaction() const override { return affectsParent; }

protected:
    void onPreBegin() override { note(this, "onPreBegin"); }
    void onBegin() override
    {
        note(this, "onBegin");
        if (onBeginWork)
            onBeginWork(*this);
    }
    void onPostBegin() override { note(this, "onPostBegin"); }
    void onActivate() override { note(this, "onActivate"); }
    void onDeactivate() override { note(this, "onDeactivate"); }
    void onPreSuspend() override
    {
        if (onPreSuspendWork)
            onPreSuspendWork(*this);
    }
    void onSuspend() override { note(this, "onSuspend"); }
    void onResume() override
    {
        note(this, "onResume");
        if (onResumeWork)
            onResumeWork(*this);
    }
    void onEnd(ETerminationReason reason) override
    {
        note(this, "onEnd " + std::to_string(reason));
        Kv::CommandBase::onEnd(reason);
    }
    void onDestroy(ETerminationReason) override { note(this, "onDestroy"); }
    Kv::StackingCategory* onStackingCategory() const override { return category; }
    bool onCommitTransactionOnDestroy(ETerminationReason reason) override
    {
        if (whileItsEndWishes)
            std::exchange(whileItsEndWishes, nullptr)();
        return Kv::CommandBase::onCommitTransactionOnDestroy(reason);
    }
    void onPreCommandEndNotification(bool committing) override
    {
        if (committing && whileItsLevelCommits)
            std::exchange(whileItsLevelCommits, nullptr)();
        if (!committing && whileItsLevelAborts)
            std::exchange(whileItsLevelAborts, nullptr)();
    }
};

/// A definition that makes its command with a function given by the test.
class ProbeDefinition final : public Kv::CommandDefinition {
public:
    using Factory = std::function<Kv::CommandBase*(Kv::CommandDefinition*, Kv::CommandContext*)>;

    ProbeDefinition(const std::wstring& id, Factory factory)
        : Kv::CommandDefinition(DefinitionFixture::ownedInfo(id), true)
        , m_factory(std::move(factory))
    {
    }

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override { return m_factory(this, context); }

private:
    Factory m_factory;
};

/// A command that has no document: a plain probe that a "Loose" definition of its own makes with a
/// context that names no session, begun as it is made. The test ends and destroys it; the
/// definition and the context outlive it.
struct LooseCommand {
    LooseCommand()
    {
        if (command)
            command->begin();
    }

    ProbeDefinition definition{L"Loose", [](Kv::CommandDefinition* owner, Kv::CommandContext* context) {
                                   return new ProbeCommand(owner, context, false);
                               }};
    Kv::CommandContext context{static_cast<Kv::CommandContext::ECommandAccessPoint>(0)};
    /// Null when the definition made none.
    ProbeCommand* const command = static_cast<ProbeCommand*>(definition.createCommand(&context));
};

/// Records the command events of every manager.
class EventJournal final : public Kv::CommandEventSite {
public:
    EventJournal() { Kv::CommandEventSource::get().subscribe(this, true); }
    ~EventJournal() override { Kv::CommandEventSource::get().unsubscribe(this); }

    void commandPreBegin(Kv::CommandPreBeginEvent* event) override { note(event->command(), "preBegin event"); }
    void commandBegin(Kv::CommandBeginEvent* event) override { note(event->command(), "begin event"); }
    void commandSuspend(Kv::CommandSuspendEvent* event) override { note(event->command(), "suspend event"); }
    void commandResume(Kv::CommandResumeEvent* event) override { note(event->command(), "resume event"); }
    void commandEnd(Kv::CommandEndEvent* event) override
    {
        note(event->command(),
             "end event " + std::to_string(event->reason()) + "/" + std::to_string(event->preciseReason()));
    }
    void commandPostEnd(Kv::CommandPostEndEvent* event) override { note(event->command(), "postEnd event"); }
};

/// Runs the work given, once, from the first command suspension of any manager that it hears.
class OnFirstSuspension final : public Kv::CommandEventSite {
public:
    explicit OnFirstSuspension(std::function<void()> work)
        : m_work(std::move(work))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~OnFirstSuspension() override { Kv::CommandEventSource::get().unsubscribe(this); }

private:
    void commandSuspend(Kv::CommandSuspendEvent*) override
    {
        if (auto work = std::exchange(m_work, nullptr))
            work();
    }
    std::function<void()> m_work;
};

/// An entity observer that runs `onAbort` once, from the first change that it hears an abort take
/// back.
class AbortingObserver final : public Kr::INonTxdEntityObserver {
public:
    std::function<void()> onAbort;

    void onObservedEntityPostChange(Kr::StrongRef<Kr::Entity>, Kr::DataChange::ETransact transact,
                                    const Kr::DataChange::EChangeType&, Kr::DataChange*) override
    {
        if ((transact & Kr::DataChange::eAbort) && onAbort)
            std::exchange(onAbort, nullptr)();
    }
};

/// A session with an open design whose command manager runs the probe commands, and the
/// "CommitCommand" and "CancelCommand" that end the top command as a host registers them.
class CommandTest : public SessionTest {
protected:
    CommandTest()
    {
        journal().clear();
        openTheDesign();
        endTopWith(L"CommitCommand", Reason::eCompleted);
        endTopWith(L"CancelCommand", Reason::eCancelled);
    }
    ~CommandTest() override
    {
        events.reset();
        Kr::DocumentMgr::get().closeAll();
        runTasks();
        m_definitions.clear();
    }

    /// A stacked probe under ID; the returned pointer lives while the command does.
    ProbeCommand* const* defineProbe(const std::wstring& id, std::function<void(ProbeCommand&)> setup = {},
                                     bool stacked = true)
    {
        auto& slot = m_made[id];
        m_definitions.push_back(std::make_unique<ProbeDefinition>(
            id, [setup, stacked, &slot](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
                auto* command = new ProbeCommand(definition, context, stacked);
                if (setup)
                    setup(*command);
                slot = command;
                return command;
            }));
        return &slot;
    }

    /// Opens a design named "Design" and makes its session, with that session's command manager,
    /// the test's: as the test begins, and again for a next case once a case closed the one before.
    void openTheDesign()
    {
        document = open(L"Design");
        session = activate(document);
        manager = session->commandManager();
    }

    Kr::Status run(const std::wstring& id)
    {
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        context.assetSession(session);
        return manager->executeCommand(id, context);
    }

    /// Runs the application's task lists until they are empty or a round changes nothing.
    static void runTasks()
    {
        auto* application = Kr::Application::get();
        for (int round = 0; round < 20; ++round) {
            if (application->tasks(false)->empty() && application->tasks()->empty())
                return;
            application->tasks(false)->executeAll();
            application->tasks()->executeAll();
        }
    }

    std::vector<std::string> journalOf(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const auto& line : journal())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line.substr(prefix.size()));
        return lines;
    }

    Kr::Document* document = nullptr;
    Kv::AssetSession* session = nullptr;
    Kv::CommandMgr* manager = nullptr;
    std::unique_ptr<EventJournal> events = std::make_unique<EventJournal>();

private:
    /// A type-1 plain command that ends the top command with REASON, as the host's do.
    void endTopWith(const std::wstring& id, Reason reason)
    {
        class Ender final : public Kv::Command {
        public:
            Ender(Kv::CommandDefinition* definition, const Kv::CommandContext* context, Reason reason)
                : Kv::Command(definition, context)
                , m_reason(reason)
            {
            }

        private:
            ECommandType onCommandType() const override { return eNonStacking; }
            void onExecute(Kr::Status&) override
            {
                if (Kv::CommandBase* top = Kv::CommandMgr::find(assetSession())->activeCommand())
                    top->destroy(m_reason);
            }
            Reason m_reason;
        };
        m_definitions.push_back(std::make_unique<ProbeDefinition>(
            id, [reason](Kv::CommandDefinition* definition, Kv::CommandContext* context) -> Kv::CommandBase* {
                return new Ender(definition, context, reason);
            }));
        m_definitions.back()->readonly(true);
    }

    std::vector<std::unique_ptr<ProbeDefinition>> m_definitions;
    std::map<std::wstring, ProbeCommand*> m_made;
};

} // namespace CommandFixture
