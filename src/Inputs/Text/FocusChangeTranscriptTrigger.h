#pragma once

#include "Common/Export.h"
#include "Foundation/Text/Transcript.h"

#include <string>

namespace Kv {

class CommandInputFocusChangeEvent;

/// Writes the line "Commands.CommandInputFocusChangeEvent key type" of a field that gained (0) or
/// lost (1) the focus. The event must outlive the trigger.
class KV_API TranscriptTableFocusChangeEventTrigger : public Kr::TranscriptTrigger {
public:
    explicit TranscriptTableFocusChangeEventTrigger(const CommandInputFocusChangeEvent& event);

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    const CommandInputFocusChangeEvent& m_event;
};

} // namespace Kv
