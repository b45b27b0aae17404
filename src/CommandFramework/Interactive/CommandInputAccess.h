#pragma once

// What the command framework asks of a command's input set, of its inputs and of their events.
// The inputs are built on top of the commands, so the commands reach them only through this
// interface, which the input framework fills while the library loads.

#include "Common/Export.h"
#include "Common/InstalledHooks.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kr {
class Object;
} // namespace Kr

namespace Kv {

class CommandInputBase;
class CommandInputEvent;
class Lifetime;
class CommandInputSet;
class InteractiveCommandBase;

class CommandInputAccess;
extern template class KV_API InstalledHooks<CommandInputAccess, WhenNotInstalled::NoDefaults>;

/// Every function forwards to the input or set of the same name; none takes ownership, and none
/// accepts null unless it says so.
class KV_API CommandInputAccess : public InstalledHooks<CommandInputAccess, WhenNotInstalled::NoDefaults> {
public:
    /// What a command tells apart among its inputs' events.
    enum class EventKind : std::int8_t {
        /// An input was shown, hidden, enabled or disabled.
        StateChange,
        ValueChangeBegin,
        ValueChangeEnd,
        /// The change that closes a handle drag, just before its end.
        ValueChangeDragEnd,
        /// Any other phase of a value change.
        ValueChanged,
        Other,
    };

    /// An empty set with its companions; the command owns it once installed.
    virtual CommandInputSet* makeSet(InteractiveCommandBase* command) const = 0;
    /// Destroys the inputs, then the set.
    virtual void destroy(CommandInputSet* set) const = 0;
    /// Null for null.
    virtual const Kr::Object* asObject(const CommandInputSet* set) const = 0;
    /// Every input, each group followed by its items.
    virtual std::vector<CommandInputBase*> inputs(const CommandInputSet* set) const = 0;
    /// Tells every input of the set, in the order of `inputs`, as a walk of the set: an input that a
    /// listener destroys on the way is not told, and the walk stops when the set goes.
    virtual void tellInputs(CommandInputSet* set, const std::function<void(CommandInputBase*)>& tell) const = 0;
    virtual void begin(CommandInputSet* set) const = 0;
    virtual void end(CommandInputSet* set) const = 0;
    virtual void suspend(CommandInputSet* set) const = 0;
    virtual void resume(CommandInputSet* set) const = 0;
    virtual bool valid(const CommandInputSet* set) const = 0;
    /// Whether a listener destroyed the set and it waits to be freed.
    virtual bool destroyed(const CommandInputSet* set) const = 0;
    /// What keeps the set's memory while its command holds it; null for null.
    virtual const Lifetime* lifetime(const CommandInputSet* set) const = 0;
    virtual void resetExecutionSequences(CommandInputSet* set) const = 0;

    /// Null for null.
    virtual const Kr::Object* asObject(const CommandInputBase* input) const = 0;
    /// Whether the input was destroyed inside a call and waits to be freed; reads nothing of it.
    virtual bool waitsToBeFreed(const CommandInputBase* input) const = 0;
    /// What keeps the input across a call that may reach a listener; null for null.
    virtual const Lifetime* lifetime(const CommandInputBase* input) const = 0;
    virtual void managesHUDAndManipulator(CommandInputBase* input, bool value) const = 0;
    virtual void preCommandEndNotification(CommandInputBase* input, bool committing) const = 0;
    virtual std::wstring toString(const CommandInputBase* input) const = 0;
    virtual std::vector<CommandInputBase*> childCommandInputs(CommandInputBase* input, bool recursive) const = 0;
    virtual bool selectionDependant(const CommandInputBase* input) const = 0;
    virtual bool enabled(const CommandInputBase* input) const = 0;
    virtual void enable(CommandInputBase* input) const = 0;
    virtual void disable(CommandInputBase* input) const = 0;
    virtual void hide(CommandInputBase* input) const = 0;

    virtual EventKind kind(const CommandInputEvent* event) const = 0;
};

} // namespace Kv
