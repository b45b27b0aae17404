#pragma once
// What the tests of the choice, text and range inputs share: a begun set that records what its
// inputs write, and the parameters a recorded line reads back as.

#include "Foundation/Text/Strings.h"
#include "Foundation/Text/Tokenizer.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "InputTestSupport.h"

#include <string>
#include <vector>

namespace KvTest {

/// A set without a command whose inputs' lines are recorded from `start`, which begins the set.
struct RecordedSet {
    SetHolder holder;
    Kv::CommandInputSet* set = holder.set;
    void start()
    {
        set->begin();
        Kr::TranscriptMgr::get().startRecording();
    }
    ~RecordedSet() { Kr::TranscriptMgr::get().stopRecording(); }
    std::vector<std::wstring> lines() const { return Kr::TranscriptMgr::get().lines(); }
};

/// The parameters of a line as a replayed command receives them: the command name first.
inline std::vector<std::wstring> replayedParameters(const std::wstring& line)
{
    Kr::Tokens tokens;
    Kr::Tokenizer::get().parse(line, tokens);
    std::vector<std::wstring> parameters;
    for (const auto& token : tokens)
        if (token->isParameter())
            parameters.push_back(token->kind() == Kr::Token::String ? token->text()
                                                                    : Kr::Strings::unquote(token->text()));
    return parameters;
}

} // namespace KvTest
