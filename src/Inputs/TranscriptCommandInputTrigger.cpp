#include "Inputs/TranscriptCommandInputTrigger.h"

#include "Inputs/CommandInputBase.h"

namespace Kv {

const std::wstring& TranscriptCommandInputTrigger::reactionLinePrefix()
{
    static const std::wstring prefix = L"# Reaction Line (consider use \"Test.Validate UI\" to test it): ";
    return prefix;
}

TranscriptCommandInputTrigger::TranscriptCommandInputTrigger(CommandInputBase* input, bool holdsNestedLines)
    : Kr::TranscriptTrigger(holdsNestedLines)
    , m_input(input)
{
}

TranscriptCommandInputTrigger::~TranscriptCommandInputTrigger() = default;

void TranscriptCommandInputTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    if (!m_input)
        return;
    m_input->createTranscriptEntry(entry);
    // A read-only input changes only in reaction to something else, which has its own line; its
    // line is kept as a comment. Parameter inputs write lines of their own kind.
    static Kr::UniqueString* const parameterInputId = Kr::UniqueString::find("ParamCommandInputBase");
    if (m_input->readOnly() && !entry.empty() && entry.front() != L'#' && !m_input->queryInterface(parameterInputId))
        entry.insert(0, reactionLinePrefix());
}

} // namespace Kv
