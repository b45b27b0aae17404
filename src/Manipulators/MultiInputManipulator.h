#pragma once

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Manipulators/Manipulator.h"

#include <functional>
#include <vector>

namespace Kv {

class CommandInputBase;
class CommandInputSet;
class MultiInputManipulator;

using CompanionClassFactoryForMultiInputManipulator = CompanionClassFactoryFor<MultiInputManipulator>;

/// Base of the handles that bring command inputs of their own instead of being driven by one input
/// of the command. Such a handle makes an input set for its command, lets the kind fill it, and
/// begins, enables, disables and ends it with itself; it hears its inputs' events and passes them
/// on to its companions. It is never activated itself: when the command needs an active handle,
/// enabling activates the first visible handle among its inputs' handles.
///
/// Whoever owns the handle calls `begin`, then `enable` and `disable` as often as needed, then
/// `end`. The set is owned: null before `begin` and after `end`. A handle destroyed while it still
/// holds a set ends and destroys it, without running the kind's hooks.
class KV_API MultiInputManipulator : public Manipulator, public CommandInputEventSite {
    KR_INTERFACE(Kv::MultiInputManipulator, Manipulator)

public:
    /// Makes, fills and begins the set the first time; every call then notifies the begun
    /// subscribers with true and runs `onBegin`. A set that a listener destroys as it is filled,
    /// announced or begun is forgotten, and nothing more is done; so for a listener that destroys
    /// the handle.
    void begin();
    /// Shows the handles of every input, hears their events and enables them, then activates a
    /// handle when the command asks for one.
    void enable();
    /// Stops hearing the enabled inputs and disables them; disabled inputs are left alone.
    void disable();
    /// Runs `onPreEnd`, ends and destroys the set, notifies the begun subscribers with false and
    /// runs `onEnd`; it stops where a listener destroyed the handle.
    void end();

    /// Deactivates the active handle, even when it is the one found, and activates the first visible
    /// handle of `input`; nothing for a null or disabled input, an input without handles or one
    /// whose handles are all hidden.
    void activateInput(CommandInputBase* input);

    /// Appends the inputs of the set, if there is one.
    virtual void getCommandInputs(std::vector<CommandInputBase*>& inputs) const;
    CommandInputSet* getCommandInputSet() const { return m_pCommandInputSet; }

    NotificationField<bool> m_begunNotification;
    NotificationField<bool> m_enabledNotification;
    NotificationField<CommandInputEvent*> m_commandInputEventNotification;

protected:
    explicit MultiInputManipulator(InteractiveCommandBase* command);
    MultiInputManipulator(const MultiInputManipulator&) = delete;
    ~MultiInputManipulator() override;

    /// The kind adds its inputs to the new set. A `make` answers null once a listener destroyed the
    /// set: the kind stops there.
    virtual void createCommandInputs(CommandInputSet* inputSet) = 0;
    virtual void onBegin() {}
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    virtual void onEnd() {}
    virtual void onPreEnd() {}

    /// Enables and shows the input, or disables and hides it; nothing for null. A kind keeps the
    /// inputs it shows only at times off until then.
    static void enableAndShow(CommandInputBase* input, bool on);
    /// Tells each input of the set in turn, as a `Lifetime::Walk` of the handle: an input that a
    /// listener destroys on the way is not told, and the walk stops once the handle was destroyed.
    /// Answers whether the handle still lives.
    bool tellOwnInputs(const std::function<void(CommandInputBase*)>& tell);

    /// Passes an input's event on to the companions; kinds call it from `onCommandInputEvent`,
    /// inside an `AnswerScope`, and go on only while the handle lives: a companion may destroy it.
    void notifyCommandInputEvent(CommandInputEvent* event);

    /// Hears the events of an input that a placement record names, beside the set's own inputs; the
    /// subscription ends with that input.
    void followInput(const CommandInputBase* input);

    void onCommandInputEvent(CommandInputEvent* event) override = 0;

private:
    /// Ends, destroys and forgets the set; nothing without one.
    void destroyCommandInputSet();

    CommandInputSet* m_pCommandInputSet = nullptr;
};

} // namespace Kv
