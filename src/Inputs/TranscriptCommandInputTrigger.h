#pragma once

#include "Common/Export.h"
#include "Foundation/Text/Transcript.h"

#include <string>

namespace Kv {

class CommandInputBase;
class CommandInputFocusChangeEvent;
class CommandInputTriggerMRUCommandEvent;

/// Writes the transcript line of one input: the input's own text command, behind the reaction
/// prefix when the change is a reaction (by default, any change of a read-only input), so that the
/// replay skips it as a comment.
class KV_API TranscriptCommandInputTrigger : public Kr::TranscriptTrigger {
public:
    /// The prefix of a read-only input's line.
    static const std::wstring& reactionLinePrefix();

    explicit TranscriptCommandInputTrigger(CommandInputBase* input, bool holdsNestedLines = true);
    ~TranscriptCommandInputTrigger() override;

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    CommandInputBase* m_input;
};

/// Writes "Commands.CommandInputFocusChangeEvent KEY TYPE" for a focus change of a field: the key of
/// the event input's Info (quoted when it would not read back as one parameter) and 0 when the
/// field gained the focus, 1 when it lost it. The event must outlive the trigger.
class KV_API TranscriptTableFocusChangeEventTrigger : public Kr::TranscriptTrigger {
public:
    explicit TranscriptTableFocusChangeEventTrigger(const CommandInputFocusChangeEvent& event);

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    const CommandInputFocusChangeEvent& m_event;
};

/// A field of `input` gained or lost the focus: the change is recorded first, while the
/// transcript records, and then announced to the input's listeners.
KV_API void activeFocusChanged(CommandInputBase* input, bool hasFocus);

/// Writes, at once, the line of an input's triggered most-recently-used command; nothing when the
/// event, its input or one of the three texts is missing. Made by whoever handles the event.
class KV_API CommandInputTriggerMRUCommandEventTranscriptTrigger : public Kr::TranscriptTrigger {
public:
    explicit CommandInputTriggerMRUCommandEventTranscriptTrigger(const CommandInputTriggerMRUCommandEvent* event);

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    const CommandInputTriggerMRUCommandEvent* m_event;
};

} // namespace Kv
