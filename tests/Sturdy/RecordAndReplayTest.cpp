// Generated sessions, recorded and replayed by the host: a user types into a dialog and types lines,
// rich texts full of ">", quotes, commas and "#" among them, and tries the items of containers that
// the dialog does not show or enable. The recording replays, in a fresh host, to the same values
// and the same design, and so does the recording of that replay. A line for an item out of reach is
// refused unless the item holds what it gives.
//
// KV_REPLAY_SEED runs one session again: every failure names its seed.

#include "Support/HostFixture.h"
#include "Support/ProbeResultCommand.h"

#include "CommandFramework/InteractiveCommand.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/TextArea/TextAreaCommandInput.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/Text/Strings.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/Entity.h"
#include "Model/Selections/Selection.h"
#include "Model/Transactions/Request.h"

#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

using KvTest::ownedInfo;
using KvTest::TestCommandDefinition;

namespace {

constexpr unsigned kSessions = 120;
constexpr int kMostSteps = 14;

/// A rich text, a name, and items of containers out of reach: the cell of a hidden and of a
/// disabled table, the item of a hidden group, of a group that disables its items, and of a shown
/// group inside a hidden one. A name typed by the user is copied by the command into the cells and
/// the items, the command's own change of what nobody else may change.
class ProbeCommand final : public KvTest::ProbeResultCommand {
public:
    ProbeCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : KvTest::ProbeResultCommand(definition, context)
    {
        createCommandInputs();
        running = this;
    }
    ~ProbeCommand() override { running = nullptr; }

    static inline ProbeCommand* running = nullptr;

    Kv::TextAreaCommandInput* rich = nullptr;
    Kv::StringCommandInput* name = nullptr;
    Kv::StringCommandInput* shownCell = nullptr;
    Kv::StringCommandInput* hiddenCell = nullptr;
    Kv::StringCommandInput* offCell = nullptr;
    Kv::BoolValueCommandInput* foldedItem = nullptr;
    Kv::BoolValueCommandInput* greyedItem = nullptr;
    Kv::BoolValueCommandInput* deepItem = nullptr;

    /// The items of the containers out of reach.
    std::vector<Kv::CommandInputBase*> outOfReach() const
    {
        return {hiddenCell, offCell, foldedItem, greyedItem, deepItem};
    }

    std::wstring values() const
    {
        std::wstring text;
        for (const Kv::CommandInputBase* input : std::initializer_list<const Kv::CommandInputBase*>{
                 rich, name, shownCell, hiddenCell, offCell, foldedItem, greyedItem, deepItem})
            text += input->key() + L"=" + valueOf(*input) + L"\n";
        return text;
    }

    static std::wstring valueOf(const Kv::CommandInputBase& input)
    {
        if (const auto* check = dynamic_cast<const Kv::BoolValueCommandInput*>(&input))
            return std::to_wstring(check->value());
        if (const auto* area = dynamic_cast<const Kv::TextAreaCommandInput*>(&input))
            return area->value();
        return dynamic_cast<const Kv::StringCommandInput&>(input).value();
    }

private:
    std::wstring onCommandTransactionName() const override { return L"Probe"; }

    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(this);
        rich = Kv::TextAreaCommandInput::make(set, 0, ownedInfo(L"Rich"));
        rich->setRestrictStyles(true);
        name = Kv::StringCommandInput::make(set, 1, ownedInfo(L"Name"));
        const auto table = [set](std::uint8_t id, const wchar_t* key, Kv::StringCommandInput*& cell) {
            Kv::TableCommandInput* made = Kv::TableCommandInput::make(set, id, ownedInfo(key));
            cell = Kv::StringCommandInput::make(set, std::uint8_t(id + 1), ownedInfo(std::wstring(key) + L"Cell"));
            made->addCommandInput(cell, 0, 0);
            return made;
        };
        table(2, L"Shown", shownCell);
        table(4, L"Hidden", hiddenCell)->hide();
        table(6, L"Off", offCell)->disable();
        const auto selected = static_cast<Kv::CommandInputGroup::EGroupBehaviour>(
            Kv::CommandInputGroup::eGroupSelected | Kv::CommandInputGroup::eGroupSelectable);
        const auto group = [set, selected](std::uint8_t id, const wchar_t* key, Kv::BoolValueCommandInput*& item) {
            Kv::CommandInputGroup* made = Kv::CommandInputGroup::makeGroup(set, id, ownedInfo(key), selected);
            item = Kv::BoolValueCommandInput::make(set, std::uint8_t(id + 1), ownedInfo(std::wstring(key) + L"Item"));
            made->addGroupItem(item, false, -1);
            return made;
        };
        group(8, L"Folded", foldedItem)->hide();
        group(10, L"Greyed", greyedItem)->enableGroupItems(false);
        Kv::CommandInputGroup* outer = Kv::CommandInputGroup::makeGroup(set, 12, ownedInfo(L"Outer"), selected);
        Kv::CommandInputGroup* inner = outer->makeSubgroup(set, 13, ownedInfo(L"Inner"), selected);
        deepItem = Kv::BoolValueCommandInput::make(set, 14, ownedInfo(L"DeepItem"));
        inner->addGroupItem(deepItem, false, -1);
        outer->hide();
        return set;
    }

    void onCommandInputEventSink(Kv::CommandInputEvent* event) override
    {
        if (event->commandInput() != name || !dynamic_cast<Kv::CommandInputValueChangeEvent*>(event))
            return;
        const std::wstring typed = name->value();
        for (Kv::StringCommandInput* cell : {hiddenCell, offCell})
            cell->value(typed);
        const bool odd = typed.size() % 2 == 1;
        for (Kv::BoolValueCommandInput* item : {foldedItem, greyedItem, deepItem})
            item->value(odd);
    }

    std::function<void(Kr::Entity&)> probeValues() const override
    {
        return [text = values()](Kr::Entity& probe) { probe.setValue("inputs", text); };
    }
};

struct ProbeHost {
    TestCommandDefinition definition{L"ProbeCommand", [](Kv::CommandDefinition* made, Kv::CommandContext* context) {
                                         return new ProbeCommand(made, context);
                                     }};
    KvHost::Host host;
    Kr::Document* design = host.openSampleDesign();
};

const std::wstring kStart = L"Commands.Start ProbeCommand";
const std::wstring kCommit = L"Commands.Start CommitCommand";

/// What the inputs read as the commit comes, and the design after it.
struct Outcome {
    std::wstring values;
    std::wstring design;
};

/// Makes the steps of one session from its seed.
class Session {
public:
    explicit Session(unsigned seed)
        : m_random(seed)
    {
    }

    /// A rich text as a user types it: words, tags, and the signs that part or end a line. A line
    /// that is typed closes its quotes, or it would not read.
    std::wstring richText(bool typed = false)
    {
        static const std::vector<std::wstring> parts = {
            L"a", L"1",  L"0", L"b.txt", L"<b>", L"</b>", L"<i>x</i>", L">", L">>", L" ", L" ", L"\"q\"",
            L",", L",,", L"#", L"# c",   L"/",   L"/b",   L"(",        L")", L"\\", L"é", L"\""};
        std::wstring text;
        for (int count = pick(1, 8); count > 0; --count)
            text += parts[static_cast<std::size_t>(pick(0, static_cast<int>(parts.size()) - (typed ? 2 : 1)))];
        return text;
    }

    /// A rich text written as a line's rest: blanks kept as they stand or written "<spc>".
    std::wstring richLine()
    {
        std::wstring text = richText(true);
        if (coin())
            for (std::size_t at = text.find(L' '); at != std::wstring::npos; at = text.find(L' ', at + 5))
                text.replace(at, 1, L"<spc>");
        // The line's own blanks around it go with the line.
        while (!text.empty() && text.back() == L' ')
            text.pop_back();
        return text;
    }

    std::wstring name() { return oneOf<std::wstring>({L"", L"Vent", L"Vent \"A\", 2", L"> out", L"#3", L"a,b"}); }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool coin() { return pick(0, 1) == 1; }
    template <class T>
    const T& oneOf(const std::vector<T>& choices)
    {
        return choices[static_cast<std::size_t>(pick(0, static_cast<int>(choices.size()) - 1))];
    }

private:
    std::mt19937 m_random;
};

/// A line for the item out of reach: what it holds, or something else.
std::wstring lineFor(const Kv::CommandInputBase& item, bool same, Session& session)
{
    const std::wstring held = ProbeCommand::valueOf(item);
    if (dynamic_cast<const Kv::BoolValueCommandInput*>(&item))
        return L"Commands.SetBool " + item.key() + L" " + (same == (held == L"1") ? L"1" : L"0");
    std::wstring given = same ? held : held + L"x" + std::to_wstring(session.pick(0, 9));
    return L"Commands.SetString " + item.key() + L" " + Kr::Strings::quote(given);
}

/// Records one generated session, then replays the recording in a fresh host twice over, each
/// replay recorded again and the next replaying that.
void recordAndReplay(unsigned seed)
{
    SCOPED_TRACE("KV_REPLAY_SEED=" + std::to_string(seed));
    Session session(seed);
    auto& transcript = Kr::TranscriptMgr::get();
    Outcome recorded;
    std::vector<std::wstring> lines;
    // Where the recording holds a line that was refused, and its replays must refuse again.
    std::set<std::size_t> refused;
    {
        ProbeHost fresh;
        transcript.startRecording(true);
        ASSERT_TRUE(fresh.host.run(kStart).succeeded());
        ProbeCommand& command = *ProbeCommand::running;
        for (int step = session.pick(1, kMostSteps); step > 0; --step) {
            switch (session.pick(0, 4)) {
            case 0: command.rich->textChanged(session.richText(), false); break;
            case 1: {
                const std::wstring line = L"Commands.SetHTMLTextAreaString Rich " + session.richLine();
                const Kr::TextCommandResult result = fresh.host.run(line);
                EXPECT_TRUE(result.succeeded()) << Kr::toUtf8(line) << ": " << Kr::toUtf8(result.message());
                break;
            }
            case 2: command.name->value(session.name()); break;
            case 3: command.shownCell->value(session.name()); break;
            default: {
                const std::vector<Kv::CommandInputBase*> items = command.outOfReach();
                Kv::CommandInputBase* item = session.oneOf(items);
                const bool same = session.coin();
                const std::wstring before = command.values();
                const std::wstring line = lineFor(*item, same, session);
                if (!same)
                    refused.insert(transcript.lineCount());
                const Kr::TextCommandResult result = fresh.host.run(line);
                EXPECT_EQ(result.succeeded(), same) << Kr::toUtf8(line) << ": " << Kr::toUtf8(result.message());
                EXPECT_EQ(command.values(), before) << Kr::toUtf8(line);
                break;
            }
            }
            fresh.host.drain();
        }
        recorded.values = command.values();
        EXPECT_TRUE(fresh.host.run(kCommit).succeeded());
        transcript.stopRecording();
        lines = transcript.lines();
        recorded.design = KvHost::Host::describe(fresh.design);
    }
    for (const char* generation : {"replay", "replay of the replay"}) {
        SCOPED_TRACE(generation);
        Outcome replayed;
        {
            ProbeHost fresh;
            transcript.startRecording(true);
            for (std::size_t at = 0; at < lines.size(); ++at) {
                const std::wstring& line = lines[at];
                if (line == kCommit && ProbeCommand::running)
                    replayed.values = ProbeCommand::running->values();
                const Kr::TextCommandResult result = fresh.host.run(line);
                EXPECT_EQ(result.succeeded(), !refused.contains(at))
                    << Kr::toUtf8(line) << ": " << Kr::toUtf8(result.message());
            }
            transcript.stopRecording();
            replayed.design = KvHost::Host::describe(fresh.design);
        }
        EXPECT_EQ(replayed.values, recorded.values) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(replayed.design, recorded.design);
        lines = transcript.lines();
    }
}

} // namespace

TEST(RecordAndReplay, GeneratedSessionsReplayToTheirValuesAndDesignAndRefuseWhatNoDialogOffers)
{
    if (const char* seed = std::getenv("KV_REPLAY_SEED"); seed && *seed) {
        recordAndReplay(static_cast<unsigned>(std::strtoul(seed, nullptr, 10)));
        return;
    }
    for (unsigned seed = 1; seed <= kSessions && !::testing::Test::HasFailure(); ++seed)
        recordAndReplay(seed);
}
