#pragma once

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Inputs/CommandInputBase.h"

#include <array>
#include <cstddef>
#include <functional>
#include <utility>

namespace Kv {

/// Clears each of the handle's own input pointers that names the input the event says is being
/// destroyed; a handle calls it as it hears that, before anything can reach the input again.
template <class... Input>
void forgetDyingInput(const CommandInputEvent* event, Input*&... inputs)
{
    const CommandInputBase* dying = event ? event->commandInput() : nullptr;
    if (!dying)
        return;
    const auto forget = [dying](auto*& input) {
        if (input && static_cast<const CommandInputBase*>(input) == dying)
            input = nullptr;
    };
    (forget(inputs), ...);
}

/// A fixed number of input pointers that a handle keeps, for whoever drives it or because its own
/// input set owns the inputs: observed, never owned. A slot is cleared as its input is destroyed,
/// whatever else the handle hears of that input, so no slot ever names a destroyed input.
///
/// Setting a slot needs the input type complete; reading one does not.
template <class Input, std::size_t Count>
class ObservedInputs final : public CommandInputEventSite {
public:
    ObservedInputs() = default;
    /// Observes the same inputs under a subscription of its own.
    ObservedInputs(const ObservedInputs& other)
        : CommandInputEventSite()
    {
        for (std::size_t slot = 0; slot < Count; ++slot)
            set(slot, other.m_inputs[slot]);
    }
    ObservedInputs& operator=(const ObservedInputs&) = delete;
    ~ObservedInputs() override = default;

    /// Null unless set, and once the input is destroyed.
    Input* operator[](std::size_t slot) const { return m_inputs[slot]; }

    /// Null clears the slot, and so does an input that was destroyed already (as it was made).
    void set(std::size_t slot, Input* input)
    {
        if (input && static_cast<const CommandInputBase*>(input)->destroyed())
            input = nullptr;
        Input* previous = std::exchange(m_inputs[slot], input);
        auto& source = CommandInputEventSource::get();
        if (previous && !holds(previous))
            source.unsubscribe(this, previous);
        if (input)
            source.subscribe(this, input);
    }

    void clear()
    {
        for (std::size_t slot = 0; slot < Count; ++slot)
            set(slot, nullptr);
    }

private:
    bool holds(const CommandInputBase* input) const
    {
        for (const Input* held : m_inputs)
            if (held && static_cast<const CommandInputBase*>(held) == input)
                return true;
        return false;
    }

    void onPreDeleteCommandInput(CommandInputEvent* event) override
    {
        const CommandInputBase* dying = event ? event->commandInput() : nullptr;
        if (!dying)
            return;
        for (Input*& held : m_inputs)
            if (held && static_cast<const CommandInputBase*>(held) == dying)
                held = nullptr;
        CommandInputEventSource::get().unsubscribe(this, dying);
    }

    std::array<Input*, Count> m_inputs{};
};

/// Hears the goodbye of each input it is told to, whatever else its owner hears of that input, and
/// hands the event to `forget`: a handle that keeps typed pointers to the inputs of its own set
/// clears them there (`forgetDyingInput`), also while it does not hear their other events.
class InputGoodbyes final : public CommandInputEventSite {
public:
    explicit InputGoodbyes(std::function<void(const CommandInputEvent*)> forget)
        : m_forget(std::move(forget))
    {
    }
    InputGoodbyes(const InputGoodbyes&) = delete;
    InputGoodbyes& operator=(const InputGoodbyes&) = delete;
    ~InputGoodbyes() override = default;

    /// Hears the input the pointer names; nothing for null. An input destroyed already (as it was
    /// made) said its goodbye: the pointer is cleared at once.
    template <class Input>
    void hear(Input*& input)
    {
        if (input && static_cast<const CommandInputBase*>(input)->destroyed())
            input = nullptr;
        if (input)
            CommandInputEventSource::get().subscribe(this, input);
    }
    void clear() { CommandInputEventSource::get().unsubscribe(this); }

private:
    void onPreDeleteCommandInput(CommandInputEvent* event) override
    {
        m_forget(event);
        if (const CommandInputBase* dying = event ? event->commandInput() : nullptr)
            CommandInputEventSource::get().unsubscribe(this, dying);
    }

    std::function<void(const CommandInputEvent*)> m_forget;
};

} // namespace Kv
