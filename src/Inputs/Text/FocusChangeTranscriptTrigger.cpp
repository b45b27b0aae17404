#include "Inputs/Text/FocusChangeTranscriptTrigger.h"

#include "Foundation/Text/Strings.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"

namespace Kv {

TranscriptTableFocusChangeEventTrigger::TranscriptTableFocusChangeEventTrigger(
    const CommandInputFocusChangeEvent& event)
    : Kr::TranscriptTrigger(true)
    , m_event(event)
{
}

void TranscriptTableFocusChangeEventTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    const CommandInputBase* input = m_event.commandInput();
    entry = L"Commands.CommandInputFocusChangeEvent " + Kr::Strings::quoteEmptyOrForSpace(input ? input->key() : L"")
          + L" " + std::to_wstring(static_cast<int>(m_event.type()));
}

} // namespace Kv
