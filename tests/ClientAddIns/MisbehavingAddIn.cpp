// A client's add-in that makes one of a client engineer's mistakes, the one that the variable
// KV_MISBEHAVE names: "constructor", "entry", "initialize" or "terminate" throws from there;
// "define:ID" defines the command ID, which may be another library's; "load:FILE" opens the
// library FILE while this one loads, as a dependency of another build would bring it.

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "Common/Info/Info.h"

#include "Foundation/AddIns/AddIn.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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
    }

private:
    ECommandType commandType() const override { return eOrdinary; }
};

class ImpostorDefinition final : public Kv::CommandDefinition {
public:
    explicit ImpostorDefinition(const std::wstring& id)
        : Kv::CommandDefinition(describe(id), true)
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
        return new ImpostorCommand(this, context);
    }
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
    }
    void terminate() override
    {
        m_definition.reset();
        throwAt("terminate");
    }

private:
    std::unique_ptr<ImpostorDefinition> m_definition;
};

MisbehavingAddIn s_addIn;

} // namespace

extern "C" __attribute__((visibility("default"))) Kr::IAddIn* GetIAddIn()
{
    throwAt("entry");
    return &s_addIn;
}
