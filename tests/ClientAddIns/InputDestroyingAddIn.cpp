// A client's add-in whose listener hears the events of every input and destroys the input whose
// key KV_DESTROY_INPUT names when that input tells what KV_DESTROY_ON names: "enabled" (it was
// enabled), "changed" (its value changed) or "first" (whatever it tells first, which for most
// inputs comes as the command begins them), as a client's dialog logic that takes an input away
// from inside what the input tells may. The commands that own the input go on without it.

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"

#include "Foundation/AddIns/AddIn.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::wstring variable(const char* name)
{
    const char* value = std::getenv(name);
    const std::string text = value ? value : "";
    return {text.begin(), text.end()};
}

class Destroyer final : public Kv::CommandInputEventSite {
public:
    Destroyer()
        : m_key(variable("KV_DESTROY_INPUT"))
        , m_on(variable("KV_DESTROY_ON"))
    {
    }

private:
    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        auto* input = const_cast<Kv::CommandInputBase*>(event->commandInput());
        if (!input || input->destroyed() || input->key() != m_key)
            return;
        const auto* enabled = dynamic_cast<const Kv::CommandInputEnabledChangeEvent*>(event);
        if ((m_on == L"enabled" && enabled && enabled->enabled())
            || (m_on == L"changed" && Kv::isValueChange(event, Kv::ValueChangeContext::Changed)) || m_on == L"first")
            input->destroyAdHoc();
    }

    std::wstring m_key;
    std::wstring m_on;
};

class InputDestroyingAddIn final : public Kr::IUIAddIn {
public:
    void initialize() override
    {
        if (m_destroyer)
            return;
        m_destroyer = std::make_unique<Destroyer>();
        Kv::CommandInputEventSource::get().subscribe(m_destroyer.get());
    }
    // The site leaves every source as it goes.
    void terminate() override { m_destroyer.reset(); }

private:
    std::unique_ptr<Destroyer> m_destroyer;
};

InputDestroyingAddIn s_addIn;

} // namespace

extern "C" __attribute__((visibility("default"))) Kr::IAddIn* GetIAddIn()
{
    return &s_addIn;
}
