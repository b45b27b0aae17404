#pragma once

#include "Notifications/MessageEvent.h"

#include <set>
#include <string>
#include <unordered_map>

namespace Kv {

/// Writes a transcript line when the user dismisses a message while a transcript is recorded and
/// a command runs that was not started as the session's default command, or, whatever the command,
/// for a message passed to `forceTranscriptMessage`. The line comes from the trigger factory
/// registered under the first of the message's interface names that has one.
class KV_API MessageTranscripter : public MessageEventSite {
public:
    /// Makes a trigger for the message and lets it write its line.
    using TriggerFactory = void (*)(Message*);

    MessageTranscripter();
    MessageTranscripter(const MessageTranscripter&) = default;
    MessageTranscripter& operator=(const MessageTranscripter&) = default;
    ~MessageTranscripter() override;

    /// The transcripter of the loaded library; null before it loads.
    static MessageTranscripter* get() { return s_singleton; }

    /// The message's dismissal is transcribed whatever command is active. The mark is used up when
    /// the message ends.
    void forceTranscriptMessage(Message* message);

    void messageDismissed(MessageEvent* event) override;

protected:
    friend class TriggerRegistration;
    /// The first registration of a name stands.
    void registerTrigger(const std::string& interfaceName, TriggerFactory factory);
    void triggerFactory(Message* message);

private:
    friend struct MessageRegistrations;
    static MessageTranscripter* s_singleton;

    std::set<Message*> m_forced;
    std::unordered_map<std::string, TriggerFactory> m_triggers;
};

/// Enters a trigger factory into the library's transcripter under a message interface name.
class KV_API TriggerRegistration {
public:
    TriggerRegistration(const std::string& interfaceName, MessageTranscripter::TriggerFactory factory);
    TriggerRegistration(const TriggerRegistration&) = default;
    TriggerRegistration& operator=(const TriggerRegistration&) = default;

    const std::string& interfaceName() const { return m_interfaceName; }

private:
    std::string m_interfaceName;
};

} // namespace Kv
