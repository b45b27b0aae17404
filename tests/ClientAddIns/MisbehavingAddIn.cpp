// A client's add-in that makes one of a client engineer's mistakes, the one that the variable
// KV_MISBEHAVE names: "constructor", "entry", "initialize" or "terminate" throws from there;
// "define:ID" defines the command ID, which may be another library's; "load:FILE" opens the
// library FILE while this one loads, as a dependency of another build would bring it; "orphan"
// defines "OrphanCommand" and destroys the definition once its command runs; "listen" subscribes a
// listener of documents and "companion" adds a companion creator of commands, and neither is ever
// taken back; "end:INPUT" listens to every input and cancels the command of the input named INPUT
// from the first event that input tells once its command has begun, as a client that ends its
// command from a listener does.

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/Info/Info.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"

#include "Foundation/AddIns/AddIn.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"
#include "Model/Documents/DocumentEvents.h"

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

class MisbehavingAddIn final : public Kr::IUIAddIn {
public:
    void initialize() override
    {
        throwAt("initialize");
        if (misbehaviour().starts_with("define:") && !m_definition) {
            const std::string_view id = misbehaviour().substr(7);
            m_definition = std::make_unique<ImpostorDefinition>(std::wstring(id.begin(), id.end()));
        }
        if (misbehaviour() == "orphan" && !m_definition)
            m_definition = std::make_unique<ImpostorDefinition>(L"OrphanCommand", [this] {
                Kr::Application::get()->tasks(false)->add(new DropDefinition(m_definition));
            });
        // Made once and never unsubscribed; kept only so that it is not lost.
        static ForgottenListener* listener = nullptr;
        if (misbehaviour() == "listen" && !listener)
            Kr::DocumentEventSource::get().subscribe(listener = new ForgottenListener, {}, true);
        if (misbehaviour().starts_with("end:") && !m_ending) {
            const std::string_view input = misbehaviour().substr(4);
            m_ending = std::make_unique<EndingListener>(std::wstring(input.begin(), input.end()));
        }
        if (misbehaviour() == "companion")
            Kv::CompanionClassFactoryForCommandBase::get().addCreator(
                [](Kv::CommandBase*) { return Kr::StrongRefCreator<Kv::ScCompanionBase>(); });
    }
    void terminate() override
    {
        m_ending.reset();
        m_definition.reset();
        throwAt("terminate");
    }

private:
    std::unique_ptr<ImpostorDefinition> m_definition;
    std::unique_ptr<EndingListener> m_ending;
};

MisbehavingAddIn s_addIn;

} // namespace

extern "C" __attribute__((visibility("default"))) Kr::IAddIn* GetIAddIn()
{
    throwAt("entry");
    return &s_addIn;
}
