#pragma once
// Small inputs and listeners for the input-framework tests: an integer input that writes down what
// happens to it, a double input, a site that records the events it hears, and sets that go as
// they are made.

#include "Common/Info/Info.h"
#include "Inputs/CommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Support/CompanionCreatorForATest.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace KvTest {

inline Kv::Info* makeInfo(const std::wstring& key)
{
    auto* info = new Kv::Info(key, key + L" name", static_cast<Kr::ImageSetResource*>(nullptr));
    info->markAsNeedingDeletion(true);
    return info;
}

/// An integer input that logs its hooks and writes a line naming its value.
class LoggingInput : public Kv::CommandInput<int> {
public:
    static LoggingInput* make(Kv::CommandInputSet* set, const std::wstring& key)
    {
        auto* input = new LoggingInput(set, key.empty() ? nullptr : makeInfo(key));
        return input->postCreation() ? input : nullptr;
    }

    std::vector<std::string> log;
    bool complete = false;
    bool validity = true;
    /// The enabling, disabling, showing, hiding, suspending and resuming hooks throw after they log.
    bool hooksThrow = false;
    /// Empty keeps the default line "Commands.SetValue key value".
    std::wstring line;

    using Kv::CommandInputBase::beginChange;
    using Kv::CommandInputBase::endChange;
    using Kv::CommandInputBase::mruItems;
    using Kv::CommandInputBase::rememberLastSettingKey;

    bool inputComplete() override { return complete; }

protected:
    LoggingInput(Kv::CommandInputSet* set, Kv::Info* info)
        : Kv::CommandInput<int>(set, 0, info)
    {
    }

    void onValidate() override
    {
        log.push_back("validate");
        valid(validity);
    }
    void onCreateTranscriptEntry(std::wstring& entry) override
    {
        entry = line.empty() ? L"Commands.SetValue " + key() + L" " + std::to_wstring(value()) : line;
    }
    void onChanging() override { log.push_back("changing"); }
    void onChanged() override { log.push_back("changed"); }
    void onBeginValueChange() override { log.push_back("beginValueChange"); }
    void onEndValueChange() override { log.push_back("endValueChange"); }
    void onEnabled() override { hooked("enabled"); }
    void onDisabled() override { hooked("disabled"); }
    void onShow() override { hooked("show"); }
    void onHide() override { hooked("hide"); }
    void onSuspend() override { hooked("suspend"); }
    void onResume() override { hooked("resume"); }

private:
    void hooked(const char* hook)
    {
        log.push_back(hook);
        if (hooksThrow)
            throw std::runtime_error(hook);
    }
};

class DoubleInput : public Kv::CommandInput<double> {
public:
    static DoubleInput* make(Kv::CommandInputSet* set)
    {
        auto* input = new DoubleInput(set);
        return input->postCreation() ? input : nullptr;
    }
    int changes = 0;

protected:
    explicit DoubleInput(Kv::CommandInputSet* set)
        : Kv::CommandInput<double>(set, 0, makeInfo(L"Double"))
    {
    }
    void onValidate() override { valid(true); }
    void onCreateTranscriptEntry(std::wstring&) override {}
    void onChanged() override { ++changes; }
};

/// Records every event it hears, as the event's class and, for value changes, the context.
class EventLog : public Kv::CommandInputEventSite {
public:
    EventLog() { Kv::CommandInputEventSource::get().subscribe(this); }
    explicit EventLog(const Kv::CommandInputBase* input) { Kv::CommandInputEventSource::get().subscribe(this, input); }
    ~EventLog() override { Kv::CommandInputEventSource::get().unsubscribeAll(this); }

    std::vector<std::string> events;
    std::vector<const Kv::CommandInputBase*> inputs;
    std::function<void(Kv::CommandInputEvent*)> onEvent;

    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        inputs.push_back(event->commandInput());
        events.push_back(describe(event));
        if (onEvent)
            onEvent(event);
    }
    void onPreDeleteCommandInput(Kv::CommandInputEvent*) override { events.push_back("preDelete"); }

    static std::string describe(const Kv::CommandInputEvent* event)
    {
        if (const auto* change = Kr::queryInterface<Kv::CommandInputValueChangeEvent>(event))
            return "value" + std::to_string(static_cast<int>(change->valueChangeContext()));
        if (const auto* enabled = Kr::queryInterface<Kv::CommandInputEnabledChangeEvent>(event))
            return enabled->enabled() ? "enabled" : "disabled";
        if (const auto* visible = Kr::queryInterface<Kv::CommandInputVisibilityChangeEvent>(event))
            return visible->visible() ? "shown" : "hidden";
        return event->getInterfaceId()->name();
    }
};

/// A set without a command, destroyed with the test.
struct SetHolder {
    Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
    ~SetHolder() { set->destroy(); }
};

/// Gives every set made from now on in the running test a companion that destroys the set as it is
/// told the set was made, as a dialog that cannot show it may.
inline void closeEachSetAsItIsMade()
{
    class ClosingSide final : public Kv::ScCompanion<Kv::CommandInputSet> {
    public:
        explicit ClosingSide(Kv::CommandInputSet* set)
            : Kv::ScCompanion<Kv::CommandInputSet>(set)
        {
        }

    private:
        void onNotifierCreated() override { getNotifier()->destroy(); }
    };
    addCompanionCreatorForThisTest<Kv::CommandInputSet>(
        [](Kv::CommandInputSet* set) { return Kv::createCompanionOnce<ClosingSide>(set); });
}

} // namespace KvTest
