#pragma once

#include "Common/Export.h"
#include "Foundation/Text/Transcript.h"

#include <string>

namespace Kv {

class CommandInputQueryGroupButtonCommandEvent;
class CommandInputTriggerGroupMoreCommandEvent;

/// Writes the line that replays a press on a group-header button. Holds the event, not a copy.
class KV_API TranscriptGroupButtonCommandTriggeredEventTrigger : public Kr::TranscriptTrigger {
public:
    explicit TranscriptGroupButtonCommandTriggeredEventTrigger(const CommandInputQueryGroupButtonCommandEvent& event);
    ~TranscriptGroupButtonCommandTriggeredEventTrigger() override;

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    const CommandInputQueryGroupButtonCommandEvent& m_event;
};

/// Writes the line that replays the choice of a "more" entry. Holds the event, not a copy.
class KV_API TranscriptGroupMoreTriggeredEventTrigger : public Kr::TranscriptTrigger {
public:
    explicit TranscriptGroupMoreTriggeredEventTrigger(const CommandInputTriggerGroupMoreCommandEvent& event);
    ~TranscriptGroupMoreTriggeredEventTrigger() override;

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    const CommandInputTriggerGroupMoreCommandEvent& m_event;
};

/// The fields of a group line as a replay reads them back: a quote is written "#QUO" and a line
/// break "#NLN"; a field with a blank is quoted, and so is an empty field followed by a non-empty
/// one, so that no parameter shifts. Plain fields stay as they are.
KV_API std::wstring groupLineFields(const std::wstring& key, const std::wstring& commandId,
                                    const std::wstring& commandText);
/// Undoes the escapes of one field read back from a group line.
KV_API std::wstring unescapeGroupLineField(const std::wstring& field);

} // namespace Kv
