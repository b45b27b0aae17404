#pragma once

// What a command's input set announces about its inputs (created, added, removed), and the two
// records through which the set lets its command choose the input to focus next.

#include "Common/Export.h"
#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

#include <cstdint>

namespace Kv {

class CommandInputBase;
class CommandInputGroupBase;
class CommandInputSet;

/// One change of an input set. The fields are public; the firer fills them.
class KV_API CommandInputSetEvent : public Kr::Event {
    KR_INTERFACE_ROOT(Kv::CommandInputSetEvent)

public:
    enum EType : std::int32_t { eInputAdded = 0, eInputRemoved = 1, eInputCreated = 2 };

    CommandInputSetEvent(EType eventType, CommandInputSet* set, CommandInputBase* input)
        : Kr::Event(Default, false)
        , type(eventType)
        , commandInputSet(set)
        , commandInput(input)
    {
    }
    CommandInputSetEvent(const CommandInputSetEvent&) = default;
    CommandInputSetEvent& operator=(const CommandInputSetEvent&) = default;
    ~CommandInputSetEvent() override;

    /// For the subscriptions of the set that `commandInputSet` names when the event is delivered;
    /// the null filter without a set.
    Kr::EventFilter onFilter() const override;

    EType type;
    CommandInputSet* commandInputSet;
    CommandInputBase* commandInput;
    /// For removals: the group the input belonged to; null otherwise.
    CommandInputGroupBase* group = nullptr;
    /// For removals from a group: the input only moves to another container.
    bool moving = false;
};

/// Subscriber to input-set events.
class KV_API CommandInputSetEventSite : public Kr::EventSite {
public:
    CommandInputSetEventSite() = default;
    CommandInputSetEventSite(const CommandInputSetEventSite&) = default;
    CommandInputSetEventSite& operator=(const CommandInputSetEventSite&) = default;
    ~CommandInputSetEventSite() override;

    virtual void onCommandInputSetEvent(CommandInputSetEvent*) {}
};

/// The one source of input-set events ("CommandInputSetEventSource").
class KV_API CommandInputSetEventSource : public Kr::EventSource {
public:
    /// Made on first use from any thread; lives until unload.
    static CommandInputSetEventSource& get();

    CommandInputSetEventSource(const CommandInputSetEventSource&) = default;
    CommandInputSetEventSource& operator=(const CommandInputSetEventSource&) = default;
    ~CommandInputSetEventSource() override;

    /// For the events of every set.
    bool subscribe(CommandInputSetEventSite* site);
    /// For the events of one set only.
    bool subscribe(CommandInputSetEventSite* site, const CommandInputSet* set);
    bool unsubscribe(CommandInputSetEventSite* site);
    bool unsubscribe(CommandInputSetEventSite* site, const CommandInputSet* set);

    /// The event stays the caller's.
    void fireCommandInputSetEvent(CommandInputSetEvent* event);

private:
    CommandInputSetEventSource();
};

/// Handed to the command when a selection input is complete; the command may name the input to
/// focus next.
struct KV_API SelectionCompleteEventArg {
    explicit SelectionCompleteEventArg(CommandInputBase* input)
        : commandInput(input)
    {
    }

    CommandInputBase* commandInput;
    CommandInputBase* nextCommandInput = nullptr;
};

/// Handed to a command with sequential input when an input is complete: the set's proposal for
/// the next input, which the command may replace.
struct KV_API SequentialInputEventArg {
    SequentialInputEventArg(CommandInputBase* input, CommandInputBase* defaultNext)
        : commandInput(input)
        , defaultNextCommandInput(defaultNext)
    {
    }

    CommandInputBase* commandInput;
    CommandInputBase* defaultNextCommandInput;
    CommandInputBase* nextCommandInput = nullptr;
};

/// Handed to a command's input-set hook; nothing in the library fills more than the input.
struct KV_API CommandInputSetEventArg {
    explicit CommandInputSetEventArg(CommandInputBase* input)
        : commandInput(input)
    {
    }

    CommandInputBase* commandInput;
};

} // namespace Kv
