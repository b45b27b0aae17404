#include "HostCommands.h"

#include "InputTexts.h"

#include "CommandFramework/Commands/Command.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Info/Info.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputSet.h"
#include "Notifications/AlertMessage.h"
#include "Sessions/AssetSession.h"
#include "Sessions/Environments/EnvironmentEvents.h"

#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/TextCommand.h"

#include <functional>
#include <optional>
#include <string>

namespace KvHost {

namespace {

const std::wstring kCommitId = L"CommitCommand";
const std::wstring kCancelId = L"CancelCommand";

/// The descriptor of a host definition; the definition deletes it.
Kv::Info* ownedInfo(const std::wstring& id, const std::wstring& name)
{
    auto* info = new Kv::Info(id, name, static_cast<Kr::ImageSetResource*>(nullptr));
    info->markAsNeedingDeletion(true);
    return info;
}

/// A read-only definition whose commands come from a function: the host's definitions differ
/// only in the command they make.
class HostDefinition final : public Kv::CommandDefinition {
public:
    using Factory = std::function<Kv::CommandBase*(Kv::CommandDefinition*, Kv::CommandContext*)>;

    HostDefinition(const std::wstring& id, const std::wstring& name, Factory factory)
        : Kv::CommandDefinition(ownedInfo(id, name), true)
        , m_factory(std::move(factory))
    {
        // A read-only command leaves the alerts of the command it follows alone.
        readonly(true);
    }
    ~HostDefinition() override = default;

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override { return m_factory(this, context); }

private:
    Factory m_factory;
};

/// Runs in place, beside the stack, and ends the command on top of it with its reason. The
/// default command stays: ending it would only start it again.
class EndRunningCommand final : public Kv::Command {
public:
    EndRunningCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context,
                      Kv::CommandBase::ETerminationReason reason)
        : Kv::Command(definition, context)
        , m_reason(reason)
    {
        // It stands for a button of the command's dialog: "repeat" offers the command it ends.
        repeatable(false);
    }

private:
    ECommandType onCommandType() const override { return eNonStacking; }
    void onExecute(Kr::Status& status) override
    {
        Kv::CommandMgr* manager = Kv::CommandMgr::find(assetSession());
        Kv::CommandBase* top = manager ? manager->activeCommand() : nullptr;
        if (!top || top == this || manager->isCommandBeingDestroyed(top))
            return;
        if (top->commandDefinition() && top->commandDefinition()->id() == Kv::CommandDefinition::selectCommandId())
            return;
        if (m_reason == Kv::CommandBase::eCompleted && !mayCommit(*top)) {
            status.addError(L"The command " + (top->commandDefinition() ? top->commandDefinition()->id() : L"")
                            + L" cannot be committed as it stands: " + whyNotCommittable(*top));
            return;
        }
        const EndWatch end(top);
        top->destroy(m_reason);
        // A commit that was refused ends the command as aborted, with nothing kept: the line that
        // asked for it failed.
        if (m_reason == Kv::CommandBase::eCompleted && end.reason && *end.reason != Kv::CommandBase::eCompleted)
            status.addError(L"The command " + end.id + L" was not committed: it ended "
                            + Kv::CommandBase::getCmdTermReasonStr(*end.reason));
    }

    /// Writes down how one command ends; the command may be deleted by the time it is read.
    class EndWatch final : public Kv::CommandEventSite {
    public:
        explicit EndWatch(const Kv::CommandBase* command)
            : m_command(command)
        {
            Kv::CommandEventSource::get().subscribe(this, true);
        }
        ~EndWatch() override { Kv::CommandEventSource::get().unsubscribe(this); }
        EndWatch(const EndWatch&) = delete;
        EndWatch& operator=(const EndWatch&) = delete;

        std::optional<std::int32_t> reason;
        std::wstring id;

    private:
        void commandEnd(Kv::CommandEndEvent* event) override
        {
            if (event->command() != m_command)
                return;
            reason = event->reason();
            Kv::CommandDefinition* definition = m_command->commandDefinition();
            id = definition ? definition->id() : L"";
        }

        const Kv::CommandBase* m_command;
    };

    // As the dialog's OK button, which stays disabled while the command cannot commit: ending it
    // as completed then would commit nothing and report success.
    static bool mayCommit(Kv::CommandBase& command)
    {
        auto* dialog = dynamic_cast<Kv::InteractiveCommandBase*>(&command);
        if (!dialog)
            return true;
        dialog->updateCommitState();
        return dialog->commitEnabled();
    }

    /// What holds the dialog's OK button back: each usable input that is not valid, or else the
    /// alert or the command's own judgement.
    static std::wstring whyNotCommittable(Kv::CommandBase& command)
    {
        std::wstring why;
        auto* dialog = dynamic_cast<Kv::InteractiveCommandBase*>(&command);
        if (Kv::CommandInputSet* inputs = dialog ? dialog->commandInputSet() : nullptr)
            inputs->forEachRecursively([&why](Kv::CommandInputBase* input) {
                if (input->enabled() && !input->valid())
                    why += (why.empty() ? L"" : L"; ") + invalidText(*input);
            });
        if (!why.empty())
            return why;
        if (Kv::AlertMessage::isInErrorState(command.assetSession())) {
            Kr::Status alerts;
            Kv::AlertMessage::alertsToStatus(command.assetSession(), alerts, true);
            return alerts.toString().empty() ? L"it reports an error" : L"it reports " + alerts.toString();
        }
        return L"it does not accept its inputs";
    }

    Kv::CommandBase::ETerminationReason m_reason;
};

/// The idle command: it stays on the stack, does nothing, and gives way to every other command.
class SelectCommand final : public Kv::CommandBase {
public:
    SelectCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::CommandBase(definition, context)
    {
        commandCategory(eInteractiveCategory);
        // Idle is no command to repeat: "repeat" offers the one before it.
        repeatable(false);
    }

private:
    ECommandType commandType() const override { return eOrdinary; }
};

/// Gives every command manager the select command as its default and its next command.
class DefaultCommandSite final : public Kv::CommandEventSite {
public:
    explicit DefaultCommandSite(Kv::CommandDefinition* select)
        : m_select(select)
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~DefaultCommandSite() override { Kv::CommandEventSource::get().unsubscribe(this); }

private:
    void commandManagerDefaultCommand(Kv::CommandManagerDefaultCommandEvent* event) override
    {
        if (!event->defaultCommand())
            event->defaultCommand(m_select);
    }

    Kv::CommandDefinition* m_select;
};

/// Switches a session to the environment that a command asks for, as the workspace switcher would.
class PreferredEnvironmentSite final : public Kv::PreferredEnvironmentEventSite {
public:
    PreferredEnvironmentSite() { Kv::PreferredEnvironmentEventSource::get().subscribe(this); }
    ~PreferredEnvironmentSite() override { Kv::PreferredEnvironmentEventSource::get().unsubscribe(this); }

private:
    void activatePreferredEnvironment(Kv::PreferredEnvironmentEvent* event) override
    {
        if (event->assetSession() && event->environmentDef())
            event->assetSession()->activateEnvironment(event->environmentDef());
    }
};

Kr::TextCommandResult runSelfCheck(const Kr::TextCommandParameters& parameters)
{
    if (parameters.parameters() == 0)
        return Kr::TextCommandResult(1, L"Name the self-check to run");
    const std::wstring& name = parameters.parameter(0);
    const Kr::Test::TestResult result = Kr::Test::TestMgr::get().run(name);
    if (!result.found)
        return Kr::TextCommandResult(1, L"There is no self-check " + name);
    std::wstring message =
        name + (result.passed() ? L": passed, " : L": failed, ") + counted(result.checkCount, L"check", L"checks");
    for (const auto& failure : result.failures)
        message += L"\n  " + failure.message;
    return Kr::TextCommandResult(result.passed() ? 0 : 1, message);
}

} // namespace

struct HostCommands::Items {
    // Made with `new`, so that a definition that goes during its own run, under a task that closes
    // the host as it runs, is freed once that run returns.
    std::unique_ptr<HostDefinition> commit = std::make_unique<HostDefinition>(
        kCommitId, L"OK", [](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
            return new EndRunningCommand(definition, context, Kv::CommandBase::eCompleted);
        });
    std::unique_ptr<HostDefinition> cancel = std::make_unique<HostDefinition>(
        kCancelId, L"Cancel", [](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
            return new EndRunningCommand(definition, context, Kv::CommandBase::eCancelled);
        });
    std::unique_ptr<HostDefinition> select =
        std::make_unique<HostDefinition>(Kv::CommandDefinition::selectCommandId(), L"Select",
                                         [](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
                                             return new SelectCommand(definition, context);
                                         });
    DefaultCommandSite defaultCommand{select.get()};
    PreferredEnvironmentSite preferredEnvironment;
    Kr::FunctionTextCommand selfCheck{L"Host", L"SelfCheck", L"Run the self-check of the given name", &runSelfCheck};
};

HostCommands::HostCommands()
    : m_items(std::make_unique<Items>())
{
}

HostCommands::~HostCommands() = default;

} // namespace KvHost
