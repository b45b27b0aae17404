// A client's add-in whose listener hears the events of every input and destroys the input whose
// key KV_DESTROY_INPUT names when that input tells what KV_DESTROY_ON names: "enabled" (it was
// enabled), "changed" (its value changed) or "first" (whatever it tells first, which for most
// inputs comes as the command begins them), as a client's dialog logic that takes an input away
// from inside what the input tells may. "notice:NAME" has a companion of every input, as a
// user-interface library has, destroy the input the first time it tells its companions NAME:
// "created" (it was made), "valid" (its validity), "changed" (its value), "text" (a number's shown
// text), "items" (a drop-down's list) or "added" (a table's new cell), which an input tells as its
// command sets it up too; KV_DESTROY_PASS lets that many of those notices pass first. With
// KV_DESTROY_SET=1 it destroys the whole set that holds the input in its place, as a dialog that
// closes may. The commands that own the input go on without it.

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Common/CompanionClassFactory.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"

#include "Foundation/AddIns/AddIn.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

std::wstring variable(const char* name)
{
    const char* value = std::getenv(name);
    const std::string text = value ? value : "";
    return {text.begin(), text.end()};
}

/// Destroys INPUT, or with KV_DESTROY_SET=1 the set that holds it.
void takeAway(Kv::CommandInputBase* input)
{
    if (variable("KV_DESTROY_SET") != L"1")
        return input->destroyAdHoc();
    if (Kv::CommandInputSet* set = input->commandInputSet(); set && !set->destroyed())
        set->destroy();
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
            takeAway(input);
    }

    std::wstring m_key;
    std::wstring m_on;
};

/// The notice that KV_DESTROY_ON names after "notice:", or nothing.
std::wstring destroyingNotice()
{
    const std::wstring on = variable("KV_DESTROY_ON");
    const std::wstring prefix = L"notice:";
    return on.starts_with(prefix) ? on.substr(prefix.size()) : std::wstring();
}

/// Destroys its input, the one KV_DESTROY_INPUT names, the first time the input tells it the notice.
class NoticeDestroyer final : public Kv::ScCompanion<Kv::CommandInputBase> {
public:
    explicit NoticeDestroyer(Kv::CommandInputBase* input)
        : ScCompanion(input)
        , m_notice(destroyingNotice())
        , m_passing(std::atoi(std::getenv("KV_DESTROY_PASS") ? std::getenv("KV_DESTROY_PASS") : "0"))
    {
        const auto destroy = [this](auto&&...) { destroyInput(); };
        if (m_notice == L"valid")
            observe(input->validNotification(), destroy);
        else if (m_notice == L"changed")
            observe(input->changedNotification(), destroy);
        else if (auto* number = dynamic_cast<Kv::RealValueCommandInput*>(input); number && m_notice == L"text")
            observe(number->textNotification, destroy);
        else if (auto* list = dynamic_cast<Kv::DropDownValueCommandInput*>(input); list && m_notice == L"items")
            observe(list->itemsNotification, destroy);
        else if (auto* table = dynamic_cast<Kv::TableCommandInput*>(input); table && m_notice == L"added")
            observe(table->itemAddedNotification, destroy);
    }

    static Kr::StrongRefCreator<Kv::ScCompanionBase> make(Kv::CommandInputBase* input)
    {
        if (input->key() != variable("KV_DESTROY_INPUT"))
            return {};
        return Kv::createCompanionOnce<NoticeDestroyer>(input);
    }

private:
    void onNotifierCreated() override
    {
        if (m_notice == L"created")
            destroyInput();
    }
    void onNotifierDestroyed() override { m_gone = true; }

    void destroyInput()
    {
        Kv::CommandInputBase* input = getNotifier();
        if (m_gone || !input || input->destroyed())
            return;
        if (m_passing > 0)
            --m_passing;
        else
            takeAway(input);
    }

    std::wstring m_notice;
    int m_passing;
    bool m_gone = false;
};

class InputDestroyingAddIn final : public Kr::IUIAddIn {
public:
    void initialize() override
    {
        if (m_destroyer)
            return;
        m_destroyer = std::make_unique<Destroyer>();
        Kv::CommandInputEventSource::get().subscribe(m_destroyer.get());
        if (!destroyingNotice().empty()) {
            Factory& factory = Factory::get();
            m_before = factory;
            factory.addCreator(&NoticeDestroyer::make);
        }
    }
    // The site leaves every source as it goes; the companion creator is taken out of its list,
    // which keeps those that others added meanwhile.
    void terminate() override
    {
        m_destroyer.reset();
        if (!m_before)
            return;
        Factory& factory = Factory::get();
        const auto creators = factory.getCreators();
        Factory rebuilt = *m_before;
        for (std::size_t i = m_before->creatorCount() + 1; i < creators.size(); ++i)
            rebuilt.addCreator(creators[i]);
        factory = std::move(rebuilt);
        m_before.reset();
    }

private:
    using Factory = Kv::CompanionClassFactoryForCommandInputBase;

    std::unique_ptr<Destroyer> m_destroyer;
    std::optional<Factory> m_before;
};

InputDestroyingAddIn s_addIn;

} // namespace

extern "C" __attribute__((visibility("default"))) Kr::IAddIn* GetIAddIn()
{
    return &s_addIn;
}
