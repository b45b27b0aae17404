#pragma once
// What the tests of the choice, text and range inputs share: a begun set that records what its
// inputs write, the parameters a recorded line reads back as, and a dialog that rebuilds the lists
// of drop-downs.

#include "Foundation/Text/Strings.h"
#include "Foundation/Text/Tokenizer.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "InputTestSupport.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Support/CompanionCreatorForATest.h"

#include <string>
#include <utility>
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

/// Gives every drop-down made from now on in the running test a companion that, the first time the
/// drop-down tells it a new list, gives it fresh items with the same keys in its place, as a dialog
/// that rebuilds its entries may: the items of the list it heard of are deleted there.
inline void rebuildEachDropDownsFirstList()
{
    class RebuildingSide final : public Kv::ScCompanion<Kv::DropDownValueCommandInput> {
    public:
        explicit RebuildingSide(Kv::DropDownValueCommandInput* input)
            : Kv::ScCompanion<Kv::DropDownValueCommandInput>(input)
        {
            observe(input->itemsNotification, [this](const std::vector<Kv::Info*>& items) {
                if (std::exchange(m_rebuilt, true))
                    return;
                std::vector<Kv::Info*> fresh;
                for (const Kv::Info* item : items)
                    fresh.push_back(makeInfo(item->key()));
                getNotifier()->items(std::move(fresh));
            });
        }

    private:
        bool m_rebuilt = false;
    };
    addCompanionCreatorForThisTest<Kv::DropDownValueCommandInput>(
        [](Kv::DropDownValueCommandInput* input) { return Kv::createCompanionOnce<RebuildingSide>(input); });
}

} // namespace KvTest
