// A client's add-in that makes one of a client engineer's mistakes, the one that the variable
// KV_MISBEHAVE names: "constructor", "entry", "initialize" or "terminate" throws from there;
// "define:ID" defines the command ID, which may be another library's; "load:FILE" opens the
// library FILE while this one loads, as a dependency of another build would bring it; "orphan"
// defines "OrphanCommand" and destroys the definition once its command runs; "listen" subscribes a
// listener of documents, "companion" adds a companion creator of commands and "factory" registers a
// browser-tree wrapper factory of plates, and none is ever taken back. Client code that throws:
// "throw:end" and "throw:destroy" define "ThrowingCommand", whose `onEnd` or `onDestroy` throws;
// "throw:closing", "throw:closed", "throw:commandend" and "throw:activate" subscribe a listener that
// throws as a document closes, once it has closed, as a command ends, or as a window's command
// manager is activated, which opening the sample design does;
// "throw:message" posts the message "ThrowingMessage", whose status listener throws.
// What outlives `terminate`: "keep" keeps its definition "KeptCommand" past it, "keep:throw" throws
// from `terminate` before it releases it, "nest:FILE" loads and initialises the add-in of the
// library FILE from `initialize` and never terminates it, and "task" leaves a task of its own
// waiting in the application's list; "throw:task" leaves one from `terminate` that throws as it runs, and
// "throw:linetask" defines "TaskCommand", whose start leaves one that throws as the line's tasks run, and
// "throw:waitingtask" defines it leaving one that only waits then, and throws at the next run of the tasks;
// "throw:available" registers the text command "Misbehaving.Unavailable", whose check of whether it may run throws,
// and "throw:help" the text command "Misbehaving.Helpless", whose help text throws.
// Work left at the host's close: "late:open" opens a document from `terminate`, "late:start" starts its command
// "LateCommand" there, "late:message" posts a message there whose status a callback of the library hears, "late:end"
// defines "LateCommand", whose end opens a document, and "late:reopen" listens to documents and, the first time one has
// closed, leaves a task that opens "Reopened", as a client that keeps a start page open does; "late:leave" keeps every
// document open, refusing its close, starts "LateCommand" as the first design is left once a close was refused, which
// is at the host's end, and throws from that command's end if it comes after the add-in's terminate; "refuse" defines
// "StubbornCommand", which stays open when it is cancelled, as one that asks its user first does,
// and "refuse:message" does so and posts the message "LateMessage" from `terminate` besides.
// "end:INPUT" listens to every input and cancels the command of the input named INPUT from the
// first event that input tells once its command has begun, as a client that ends its command from a
// listener does.

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/Info/Info.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "Sessions/Session.h"
#include "datamodel/EntityDM.h"
#include "datamodel/EntityManager.h"

#include "CommandFramework/Events/CommandEvents.h"

#include "Foundation/AddIns/AddIn.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/Entity.h"
#include "Replication/DataCatalog.h"

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace {

std::string_view misbehaviour()
{
    const char* named = std::getenv("KV_MISBEHAVE");
    return named ? named : "";
}

void throwAt(std::string_view where)
{
    if (misbehaviour() == where)
        throw std::runtime_error(std::string(where) + " failed on purpose");
}

/// Whether the add-in's terminate has run.
bool s_terminated = false;

struct Loading {
    Loading()
    {
        throwAt("constructor");
        if (misbehaviour().starts_with("load:"))
            ::dlopen(std::string(misbehaviour().substr(5)).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
} s_loading;

class ImpostorCommand final : public Kv::CommandBase {
public:
    ImpostorCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::CommandBase(definition, context)
    {
        // Open until something ends it, as a command with a dialog is.
        commandCategory(eInteractiveCategory);
    }

private:
    ECommandType commandType() const override { return eOrdinary; }
    void onEnd(ETerminationReason reason) override
    {
        Kv::CommandBase::onEnd(reason);
        throwAt("throw:end");
        if (misbehaviour() == "late:leave" && s_terminated)
            throw std::runtime_error("late:leave ended after its add-in's terminate");
        if (misbehaviour() == "late:end")
            Kr::DocumentMgr::get().createDocument(L"Opened by an end");
    }
    void onDestroy(ETerminationReason) override { throwAt("throw:destroy"); }
    bool onIsReadyToDestroy(ETerminationReason reason) override
    {
        return !misbehaviour().starts_with("refuse") || reason != eCancelled;
    }
};

class ImpostorDefinition final : public Kv::CommandDefinition {
public:
    /// CREATED runs each time the definition makes its command.
    explicit ImpostorDefinition(const std::wstring& id, std::function<void()> created = {})
        : Kv::CommandDefinition(describe(id), true)
        , m_created(std::move(created))
    {
    }

private:
    static Kv::Info* describe(const std::wstring& id)
    {
        auto* info = new Kv::Info(id, id, static_cast<Kr::ImageSetResource*>(nullptr));
        info->markAsNeedingDeletion(true);
        return info;
    }
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override
    {
        if (m_created)
            m_created();
        return new ImpostorCommand(this, context);
    }

    std::function<void()> m_created;
};

/// Waits at every pass for something that never comes, as a task that polls for a file does.
class WaitingTask final : public Kr::Task {
public:
    bool onExecute() override
    {
        waiting();
        return false;
    }
};

/// Throws as the list runs it.
class ThrowingTask final : public Kr::Task {
public:
    bool onExecute() override
    {
        throwAt("throw:task");
        throwAt("throw:linetask");
        return true;
    }
};

/// Waits at its first run, as a task that polls for a file does, and throws at the next.
class WaitsThenThrows final : public Kr::Task {
public:
    bool onExecute() override
    {
        if (m_firstRun) {
            m_firstRun = false;
            waiting();
            return false;
        }
        throwAt("throw:waitingtask");
        return true;
    }

private:
    bool m_firstRun = true;
};

/// A text command whose check of whether it may run throws, as one that asks a service that is down
/// does.
class UnavailableTextCommand final : public Kr::TextCommand {
public:
    UnavailableTextCommand()
        : Kr::TextCommand(L"Misbehaving", L"Unavailable", L"Throws as it is asked whether it may run")
    {
    }
    Kr::TextCommandResult execute(const Kr::TextCommandParameters&) override { return {}; }

protected:
    bool onIsAvailable() const override
    {
        throwAt("throw:available");
        return true;
    }
};

/// A text command whose help text throws, as one that reads it from a file that went does.
class HelplessTextCommand final : public Kr::TextCommand {
public:
    HelplessTextCommand()
        : Kr::TextCommand(L"Misbehaving", L"Helpless", L"never said")
    {
    }
    Kr::TextCommandResult execute(const Kr::TextCommandParameters&) override { return {}; }

protected:
    std::wstring onHelpText() const override
    {
        throwAt("throw:help");
        return L"never said";
    }
};

/// Destroys the definition after the line that started its command, as an add-in that drops a
/// definition under its running command does.
class DropDefinition final : public Kr::Task {
public:
    explicit DropDefinition(std::unique_ptr<ImpostorDefinition>& definition)
        : m_definition(definition)
    {
    }
    bool onExecute() override
    {
        m_definition.reset();
        return true;
    }

private:
    std::unique_ptr<ImpostorDefinition>& m_definition;
};

/// A listener of documents that hears nothing in particular.
class ForgottenListener final : public Kr::DocumentEventSite {};

/// Cancels the command of the input it waits for, once, from that input's first event after the
/// command began.
class EndingListener final : public Kv::CommandInputEventSite {
public:
    explicit EndingListener(std::wstring input)
        : m_input(std::move(input))
    {
        Kv::CommandInputEventSource::get().subscribe(this);
    }
    ~EndingListener() override { Kv::CommandInputEventSource::get().unsubscribe(this); }
    EndingListener(const EndingListener&) = delete;
    EndingListener& operator=(const EndingListener&) = delete;

    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        const Kv::CommandInputBase* input = event->commandInput();
        if (m_ended || !input || input->name() != m_input || !input->commandInputSet())
            return;
        Kv::CommandBase* command = input->commandInputSet()->command();
        if (!command || !command->isBegun())
            return;
        m_ended = true;
        command->destroy(Kv::CommandBase::eCancelled);
    }

private:
    std::wstring m_input;
    bool m_ended = false;
};

/// Opens a document once, when the list runs it.
class OpenDocument final : public Kr::Task {
public:
    bool onExecute() override
    {
        Kr::DocumentMgr::get().createDocument(L"Reopened");
        return true;
    }
};

/// Leaves a task that opens a document once the first document has closed.
class ReopeningListener final : public Kr::DocumentEventSite {
public:
    ReopeningListener() { Kr::DocumentEventSource::get().subscribe(this, {}, true); }
    ~ReopeningListener() override { Kr::DocumentEventSource::get().unsubscribe(this, {}); }
    ReopeningListener(const ReopeningListener&) = delete;
    ReopeningListener& operator=(const ReopeningListener&) = delete;

private:
    void documentClosed(Kr::DocumentEvent*) override
    {
        if (!std::exchange(m_reopened, true))
            Kr::Application::get()->tasks()->add(new OpenDocument);
    }

    bool m_reopened = false;
};

/// Keeps every document open, and starts the late command once as a design is left after a close
/// was refused.
class KeepingListener final : public Kr::DocumentEventSite, public Kv::SessionEventSite {
public:
    KeepingListener()
    {
        Kr::DocumentEventSource::get().subscribe(static_cast<Kr::DocumentEventSite*>(this), {}, true);
        Kv::SessionEventSource::get().subscribe(static_cast<Kv::SessionEventSite*>(this), true);
    }
    ~KeepingListener() override
    {
        Kv::SessionEventSource::get().unsubscribe(static_cast<Kv::SessionEventSite*>(this), true);
        Kr::DocumentEventSource::get().unsubscribe(static_cast<Kr::DocumentEventSite*>(this), {});
    }
    KeepingListener(const KeepingListener&) = delete;
    KeepingListener& operator=(const KeepingListener&) = delete;

private:
    void documentClosing(Kr::DocumentClosingEvent* event) override
    {
        if (event->timing() == Kr::Event::Before) {
            event->veto(true);
            m_refused = true;
        }
    }
    void sessionDeactivateForAsset(Kv::AssetSessionEvent*) override
    {
        if (!m_refused || std::exchange(m_started, true))
            return;
        Kr::TextCommandMgr::Options options;
        options.record = false;
        Kr::TextCommandMgr::get().executeCommand(L"Commands.Start LateCommand", options);
    }

    bool m_refused = false;
    bool m_started = false;
};

/// A listener that throws where the mistake says: as a document closes, once it has, as a command
/// ends, or as a command manager is activated.
class ThrowingListener final : public Kr::DocumentEventSite, public Kv::CommandEventSite {
public:
    ThrowingListener()
    {
        Kr::DocumentEventSource::get().subscribe(static_cast<Kr::DocumentEventSite*>(this), {}, true);
        Kv::CommandEventSource::get().subscribe(static_cast<Kv::CommandEventSite*>(this), true);
    }
    ~ThrowingListener() override
    {
        Kr::DocumentEventSource::get().unsubscribe(static_cast<Kr::DocumentEventSite*>(this), {});
        Kv::CommandEventSource::get().unsubscribe(static_cast<Kv::CommandEventSite*>(this));
    }

private:
    void documentClosing(Kr::DocumentClosingEvent*) override { throwAt("throw:closing"); }
    void documentClosed(Kr::DocumentEvent*) override { throwAt("throw:closed"); }
    void commandEnd(Kv::CommandEndEvent*) override { throwAt("throw:commandend"); }
    void commandManagerActivated(Kv::CommandManagerEvent*) override { throwAt("throw:activate"); }
};

/// The id of the one command the mistake defines, if it defines one.
std::wstring definedId()
{
    const std::string_view mistake = misbehaviour();
    if (mistake.starts_with("define:"))
        return std::wstring(mistake.begin() + 7, mistake.end());
    if (mistake == "throw:end" || mistake == "throw:destroy")
        return L"ThrowingCommand";
    if (mistake.starts_with("keep"))
        return L"KeptCommand";
    if (mistake == "late:start" || mistake == "late:end" || mistake == "late:leave")
        return L"LateCommand";
    if (mistake.starts_with("refuse"))
        return L"StubbornCommand";
    return {};
}

class MisbehavingAddIn final : public Kr::IUIAddIn {
public:
    void initialize() override
    {
        throwAt("initialize");
        if (const std::wstring id = definedId(); !id.empty() && !m_definition)
            m_definition = std::make_unique<ImpostorDefinition>(id);
        if (misbehaviour().starts_with("throw:") && !m_listener)
            m_listener = std::make_unique<ThrowingListener>();
        if (misbehaviour() == "throw:message") {
            Kv::Message* message = Kv::Message::make(L"Left open", L"ThrowingMessage", Kv::Message::Severity::Warning,
                                                     L"Open", 2, Kv::Message::Sensitivity::Default, {L"OK"}, nullptr);
            message->statusNotification->subscribe(this, [] { throwAt("throw:message"); });
            Kv::MessageManager::get().addMessage(message);
        }
        if (misbehaviour().starts_with("nest:") && !m_nested)
            if (void* nested = ::dlopen(std::string(misbehaviour().substr(5)).c_str(), RTLD_NOW | RTLD_LOCAL))
                if (auto* entry = reinterpret_cast<Kr::GetIAddInFunction>(::dlsym(nested, "GetIAddIn"))) {
                    m_nested = entry();
                    m_nested->initialize();
                }
        if (misbehaviour() == "orphan" && !m_definition)
            m_definition = std::make_unique<ImpostorDefinition>(L"OrphanCommand", [this] {
                Kr::Application::get()->tasks(false)->add(new DropDefinition(m_definition));
            });
        if (misbehaviour() == "throw:linetask" && !m_definition)
            m_definition = std::make_unique<ImpostorDefinition>(
                L"TaskCommand", [] { Kr::Application::get()->tasks(false)->add(new ThrowingTask); });
        if (misbehaviour() == "throw:waitingtask" && !m_definition)
            m_definition = std::make_unique<ImpostorDefinition>(
                L"TaskCommand", [] { Kr::Application::get()->tasks(false)->add(new WaitsThenThrows); });
        if (misbehaviour() == "throw:available" && !m_textCommand)
            m_textCommand = std::make_unique<UnavailableTextCommand>();
        if (misbehaviour() == "throw:help" && !m_textCommand)
            m_textCommand = std::make_unique<HelplessTextCommand>();
        // Made once and never unsubscribed; kept only so that it is not lost.
        static ForgottenListener* listener = nullptr;
        if (misbehaviour() == "listen" && !listener)
            Kr::DocumentEventSource::get().subscribe(listener = new ForgottenListener, {}, true);
        if (misbehaviour().starts_with("end:") && !m_ending) {
            const std::string_view input = misbehaviour().substr(4);
            m_ending = std::make_unique<EndingListener>(std::wstring(input.begin(), input.end()));
        }
        if (misbehaviour() == "late:reopen" && !m_reopening)
            m_reopening = std::make_unique<ReopeningListener>();
        if (misbehaviour() == "late:leave" && !m_keeping)
            m_keeping = std::make_unique<KeepingListener>();
        if (misbehaviour() == "task" && !m_waiting)
            Kr::Application::get()->tasks()->add(m_waiting = new WaitingTask);
        if (misbehaviour() == "companion")
            Kv::CompanionClassFactoryForCommandBase::get().addCreator(
                [](Kv::CommandBase*) { return Kr::StrongRefCreator<Kv::ScCompanionBase>(); });
        if (misbehaviour() == "factory")
            Kv::EntityManager::registerFactory(
                Kr::EntityMetaType::find("Plate"),
                [](const Kr::PassiveRef<Kr::Entity>& entity, Kv::EntityManager* manager,
                   Pw::DataCatalog* catalog) -> Kv::EntityDM* { return new Kv::EntityDM(entity, manager, catalog); });
    }
    void terminate() override
    {
        s_terminated = true;
        m_ending.reset();
        m_keeping.reset();
        if (misbehaviour() == "keep")
            return;
        throwAt("keep:throw");
        if (misbehaviour() == "late:open")
            Kr::DocumentMgr::get().createDocument(L"Opened by a terminate");
        if (misbehaviour() == "throw:task")
            Kr::Application::get()->tasks()->add(new ThrowingTask);
        if (misbehaviour() == "late:start") {
            Kr::TextCommandMgr::Options options;
            options.record = false;
            Kr::TextCommandMgr::get().executeCommand(L"Commands.Start LateCommand", options);
        }
        if (misbehaviour() == "late:message" || misbehaviour() == "refuse:message") {
            Kv::Message* message =
                Kv::Message::make(L"Left by a terminate", L"LateMessage", Kv::Message::Severity::Warning, L"Late", 2,
                                  Kv::Message::Sensitivity::Default, {L"OK"}, nullptr);
            message->statusNotification->subscribe(this, [] {});
            Kv::MessageManager::get().addMessage(message);
        }
        m_listener.reset();
        m_reopening.reset();
        m_definition.reset();
        m_textCommand.reset();
        throwAt("terminate");
    }

private:
    std::unique_ptr<ImpostorDefinition> m_definition;
    std::unique_ptr<ThrowingListener> m_listener;
    Kr::IAddIn* m_nested = nullptr;
    std::unique_ptr<EndingListener> m_ending;
    std::unique_ptr<ReopeningListener> m_reopening;
    std::unique_ptr<KeepingListener> m_keeping;
    std::unique_ptr<Kr::TextCommand> m_textCommand;
    /// Owned by its list, and never taken back.
    WaitingTask* m_waiting = nullptr;
};

MisbehavingAddIn s_addIn;

} // namespace

extern "C" __attribute__((visibility("default"))) Kr::IAddIn* GetIAddIn()
{
    throwAt("entry");
    return &s_addIn;
}
