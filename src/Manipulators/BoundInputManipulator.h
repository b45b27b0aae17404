#pragma once

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Manipulators/Manipulator.h"

#include <cstdint>

namespace Kv {

/// Which value changes of an input move a handle: a set of value-change contexts, and whether the
/// input must be valid. Most kinds follow a valid input's changed value only.
struct FollowedValueChanges {
    static constexpr std::uint32_t bit(ValueChangeContext context) { return 1u << static_cast<int>(context); }
    static constexpr std::uint32_t bit(int context) { return 1u << context; }

    /// The contexts followed, one bit per context number.
    std::uint32_t contexts = bit(ValueChangeContext::Changed);
    bool requiresValidInput = true;

    bool follows(ValueChangeContext context) const
    {
        const int number = static_cast<int>(context);
        return number >= 0 && number < 32 && (contexts & bit(number)) != 0;
    }

    static constexpr std::uint32_t anyContext = ~0u;
};

/// The second base of a handle that a value input drives (beside `Manipulator`): the handle's own subscription to input
/// events, the one input it is bound to, and the filter that turns an input's value change into a
/// move of the handle. Kinds differ only in the filter they pass and in what they do with a
/// followed value.
///
/// The bound input is observed, not owned. The handle forgets it, and ends its subscription, when
/// the input is destroyed; an input that a placement record made the handle follow is dropped the
/// same way. Any input of type `Input` whose events reach the handle moves it, bound or not.
/// Events are ignored while the handle itself reports a change, which breaks the loop between
/// handle and input. The handle answers each event inside its `Manipulator::AnswerScope`: a
/// listener of the move that follows may destroy it, and what the kind does next is dropped.
template <class Input>
class BoundInputManipulator : public CommandInputEventSite {
public:
    /// Null until bound, and after the bound input was destroyed.
    Input* boundInput() const { return m_pBoundInput; }
    /// Binds the handle to `input` (null unbinds), ending the subscription to the earlier input.
    /// A released handle only unbinds.
    void bindInput(Input* input)
    {
        auto& source = CommandInputEventSource::get();
        if (m_pBoundInput)
            source.unsubscribe(this, m_pBoundInput);
        m_pBoundInput = selfReleased() ? nullptr : input;
        if (m_pBoundInput)
            source.subscribe(this, m_pBoundInput);
    }

    /// Hears the events of an input named by a placement record without binding it; a released
    /// handle hears nothing more.
    void followInput(const CommandInputBase* input)
    {
        if (input && !selfReleased())
            CommandInputEventSource::get().subscribe(this, input);
    }

    BoundInputManipulator(const BoundInputManipulator&) = default;
    BoundInputManipulator& operator=(const BoundInputManipulator&) = delete;

protected:
    explicit BoundInputManipulator(FollowedValueChanges followed)
        : m_followed(followed)
    {
    }
    ~BoundInputManipulator() override = default;

    /// A value change that passed the filter, with its input.
    virtual void onFollowedValueChange(Input& input, const CommandInputValueChangeEvent& event) = 0;
    /// Every input event that reaches the handle outside its own change, after a followed value
    /// was taken; for kinds that relay the events.
    virtual void onInputEventHeard(CommandInputEvent* event) { (void)event; }

    void onCommandInputEvent(CommandInputEvent* event) override
    {
        Manipulator* self = manipulator();
        // Our own write comes back as an input event; following it would loop.
        if (!event || !self || self->changing() || self->released())
            return;
        const Manipulator::AnswerScope scope(*self);
        if (const auto* change = Kr::queryInterface<CommandInputValueChangeEvent>(event);
            change && m_followed.follows(change->valueChangeContext())) {
            auto* input = Kr::queryInterface<Input>(event->commandInput());
            if (input && (!m_followed.requiresValidInput || input->valid()))
                onFollowedValueChange(*input, *change);
        }
        if (scope.handleLives())
            onInputEventHeard(event);
    }

    void onPreDeleteCommandInput(CommandInputEvent* event) override
    {
        const CommandInputBase* dying = event ? event->commandInput() : nullptr;
        if (!dying)
            return;
        // The handle may outlive any input it hears: it must never reach a destroyed one again.
        CommandInputEventSource::get().unsubscribe(this, dying);
        if (dying == m_pBoundInput)
            m_pBoundInput = nullptr;
    }

private:
    /// The mix-in sits beside `Manipulator` in every kind; a copied handle must ask itself.
    Manipulator* manipulator() { return dynamic_cast<Manipulator*>(this); }
    bool selfReleased() const
    {
        const auto* self = dynamic_cast<const Manipulator*>(this);
        return self && self->released();
    }

    FollowedValueChanges m_followed;
    Input* m_pBoundInput = nullptr;
};

} // namespace Kv
