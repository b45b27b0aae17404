#pragma once

// The one road of every command-input event: the event base, the site that hears events and the
// source that fires them.

#include "Common/Export.h"
#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

#include <cstdint>

namespace Kv {

class CommandInputBase;

/// Base of every event about a command input. A small value: the firer owns it for the duration
/// of the fire call, and a site must not keep the pointer beyond its handler.
///
/// A listener that destroys the event's input while handling it calls `markCommandInputDestroyed`;
/// a firer that would use the input after firing tests `isCommandInputDestroyed` first. An input
/// destroyed inside one of its own calls answers so even when its destroyer did not mark the event.
class KV_API CommandInputEvent : public Kr::Event {
    KR_INTERFACE_ROOT(Kv::CommandInputEvent)

public:
    explicit CommandInputEvent(const CommandInputBase* input);
    CommandInputEvent(const CommandInputEvent&) = default;
    CommandInputEvent& operator=(const CommandInputEvent&) = default;
    ~CommandInputEvent() override;

    /// A heap copy of the event as an object of its own class; the copy that travels when the
    /// event must wait for the user-interface thread. Query events' copies own what they carry.
    virtual CommandInputEvent* clone() const;

    /// Null when the event names no input, or no longer does.
    const CommandInputBase* commandInput() const { return m_commandInput; }
    /// Whether the interactive command should preview again after handling the event.
    bool requiresPreview() const { return m_requiresPreview; }
    /// Set by the firer, or by a handler that changed what the preview shows.
    void requiresPreview(bool value) { m_requiresPreview = value; }

    bool isCommandInputDestroyed() const;
    /// Sets the destroyed flag and forgets the input.
    void markCommandInputDestroyed();

    /// The filter of the event's input; the null filter without one.
    Kr::EventFilter onFilter() const override;

private:
    bool m_requiresPreview = false;
    const CommandInputBase* m_commandInput;
    bool m_commandInputDestroyed = false;
};

/// Identity and copying of an event class derived from `CommandInputEvent`: place it first in the
/// class body. A class whose delayed copy must differ from a plain copy uses
/// `KR_INTERFACE(CLASS, ::Kv::CommandInputEvent)` and declares its own `clone`.
#define KV_COMMAND_INPUT_EVENT(CLASS)                                                                                  \
    KR_INTERFACE(CLASS, ::Kv::CommandInputEvent)                                                                       \
                                                                                                                       \
public:                                                                                                                \
    ::Kv::CommandInputEvent* clone() const override                                                                    \
    {                                                                                                                  \
        return new CLASS(*this);                                                                                       \
    }                                                                                                                  \
                                                                                                                       \
private:

/// The body of an input event that carries one value, given when it is fired and copied with the
/// event. It has no identity of its own: each such event is a class of its own with its own
/// interface id, answering as a `CommandInputEvent`, and reads the value under a name of its own.
/// Declare one with `KV_COMMAND_INPUT_PAYLOAD_EVENT`; an event that needs more in its body derives
/// from this class and states `KV_COMMAND_INPUT_EVENT` itself.
template <class T>
class KV_API CommandInputPayloadEvent : public CommandInputEvent {
public:
    CommandInputPayloadEvent(const CommandInputBase* input, T value)
        : CommandInputEvent(input)
        , m_payload(value)
    {
    }

protected:
    T payload() const { return m_payload; }

private:
    T m_payload;
};

/// Declares the exported input event `Kv::CLASS` that carries one TYPE, read with GETTER. Usage:
///
///     /// The input was shown (true) or hidden (false).
///     KV_COMMAND_INPUT_PAYLOAD_EVENT(CommandInputVisibilityChangeEvent, bool, visible);
#define KV_COMMAND_INPUT_PAYLOAD_EVENT(CLASS, TYPE, GETTER)                                                            \
    class KV_API CLASS : public ::Kv::CommandInputPayloadEvent<TYPE> {                                                 \
        KV_COMMAND_INPUT_EVENT(Kv::CLASS)                                                                              \
                                                                                                                       \
    public:                                                                                                            \
        using CommandInputPayloadEvent::CommandInputPayloadEvent;                                                      \
        TYPE GETTER() const { return payload(); }                                                                      \
    }

/// Base of every listener to input events. Both handlers do nothing by default.
class KV_API CommandInputEventSite : public Kr::EventSite {
public:
    CommandInputEventSite() = default;
    CommandInputEventSite(const CommandInputEventSite&) = default;
    CommandInputEventSite& operator=(const CommandInputEventSite&) = default;
    ~CommandInputEventSite() override;

    virtual void onCommandInputEvent(CommandInputEvent*) {}
    /// The input named by the event is being destroyed: drop whatever is held about it.
    virtual void onPreDeleteCommandInput(CommandInputEvent*) {}
};

/// The one source of input events ("CommandInputEventSource"). Off the user-interface thread an
/// event is copied and delivered later on that thread; a listener's answer written into the copy
/// does not reach the firer.
class KV_API CommandInputEventSource : public Kr::EventSource {
public:
    /// Made on first use from any thread; lives until unload.
    static CommandInputEventSource& get();

    CommandInputEventSource(const CommandInputEventSource&) = default;
    CommandInputEventSource& operator=(const CommandInputEventSource&) = default;
    ~CommandInputEventSource() override;

    /// For the events of every input.
    bool subscribe(CommandInputEventSite* site);
    /// For the events of one input only.
    bool subscribe(CommandInputEventSite* site, const CommandInputBase* input);
    bool unsubscribe(CommandInputEventSite* site);
    bool unsubscribe(CommandInputEventSite* site, const CommandInputBase* input);

    /// Dropped silently while the event's input restores a cached transaction step, and, marked,
    /// when the input was destroyed and waits to be freed. Otherwise the input is kept until every
    /// site was told: a site told after the one that destroyed it finds it destroyed
    /// (`isCommandInputDestroyed`), not freed. The event stays the caller's; never null.
    void fireCommandInputEvent(CommandInputEvent* event);
    /// Fired once by each input's destructor, before the input leaves its group and its set;
    /// never dropped.
    void firePreDelete(CommandInputEvent* event);

private:
    CommandInputEventSource();
};

} // namespace Kv
