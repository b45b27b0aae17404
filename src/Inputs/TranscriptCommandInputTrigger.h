#pragma once

#include "Common/Export.h"
#include "Foundation/Text/Transcript.h"

#include <string>

namespace Kv {

class CommandInputBase;

/// Writes the transcript line of one input: the input's own text command, behind the reaction
/// prefix when the input is read-only, so that the replay skips it as a comment.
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

} // namespace Kv
