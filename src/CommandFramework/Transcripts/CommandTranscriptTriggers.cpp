#include "CommandFramework/Transcripts/CommandTranscriptTriggers.h"

#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Transcripts/TranscriptedCommandTextCommand.h"
#include "Foundation/Status.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/TextConversion.h"
#include "Services/CloudFileStore.h"
#include "Services/CloudTranscriptObject.h"
#include "Sessions/SessionTranscriptingHelper.h"

#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <optional>

namespace Kv {

namespace {

constexpr std::wstring_view typeSeparator = L"::";

/// Splits a typed text into its "type::" prefix and its value; without "::" the prefix is empty.
std::pair<std::wstring, std::wstring> splitTyped(const std::wstring& text, bool typed)
{
    if (!typed)
        return {{}, text};
    const std::size_t at = text.find(typeSeparator);
    if (at == std::wstring::npos)
        return {{}, text};
    return {text.substr(0, at + typeSeparator.size()), text.substr(at + typeSeparator.size())};
}

/// A path as it replays on another machine: relative to the test folders when inside them, a
/// cloud address as the cloud item it names, the local copy of a cloud file as its
/// work-in-progress file.
std::wstring portablePath(const std::wstring& path)
{
    const auto& tests = Kr::Test::TestMgr::get();
    std::wstring relative;
    if (tests.isWithinTestResultPath(path)) {
        // Marked: a bare relative path is read back inside the data folder, not the result folder.
        if (tests.toRelativeResultPath(path, relative, true))
            return relative;
    } else if (tests.isWithinTestDataPath(path)) {
        if (tests.toRelativeDataPath(path, relative, true))
            return relative;
    } else if (const auto item = Kr::CloudBrowser::Transcript::Object::fromUri(path)) {
        return item->serialize(false);
    } else if (const auto* store = Kr::CloudService::CloudFileStore::get(); store && store->isCloudPath(path)) {
        if (tests.toWIPRelativePath(path, relative))
            return relative;
    }
    return path;
}

std::wstring portablePathList(const std::wstring& text, bool typed)
{
    auto [prefix, value] = splitTyped(text, typed);
    const std::wstring unquoted = Kr::Strings::unquote(value);
    std::wstring joined;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = unquoted.find(L';', start);
        const std::wstring path = unquoted.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (start)
            joined += L';';
        joined += portablePath(path);
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return prefix + Kr::Strings::quote(joined);
}

/// A document uuid as it was recorded, so that the line replays on the recorded document.
std::wstring recordedUuid(const std::wstring& text, bool typed)
{
    auto [prefix, value] = splitTyped(text, typed);
    try {
        const boost::uuids::uuid current = boost::uuids::string_generator()(value);
        const boost::uuids::uuid recorded = SessionTranscriptingHelper::get().findOldUuid(current);
        if (!recorded.is_nil())
            return prefix + boost::uuids::to_wstring(recorded);
    } catch (const std::exception&) {
        // Not a uuid: written as it stands.
    }
    return text;
}

std::wstring textCommandLine(const TranscriptedCommandTextCommand& command, const CommandContext& context)
{
    std::wstring line = command.fullName();
    bool optionsMarked = false;
    Kr::Status ignored;
    const auto* uuidName = Kr::UniqueString::find("Uuid", true);
    const auto* documentIdName = Kr::UniqueString::find("DocumentId", true);
    for (const auto& [name, argument] : *context.argumentMap()) {
        if (!argument->transcriptSupport())
            continue;
        const bool typed = argument->generalArgument() || command.supportOptionalArguments();
        std::wstring text = argument->serialize(typed, ignored);
        if (name == CommandContext::pathArgumentName())
            text = portablePathList(text, typed);
        else if ((name == uuidName || name == documentIdName) && !SessionTranscriptingHelper::get().isEmpty())
            text = recordedUuid(text, typed);
        if (command.supportOptionalArguments()) {
            if (!optionsMarked) {
                line += L" /o";
                optionsMarked = true;
            }
            line += L" " + Kr::ToIString(name->name()) + L" " + text;
        } else {
            line += L" " + text;
        }
    }
    return line;
}

/// What holds back the line of a trigger: a guard silences it; a begin under way settles what the
/// line stands for as it ends; another line (a text line or an input's, written before its work, or
/// a client's, written once that work is done) stands for it, as a holder that left no line holds
/// back nothing.
enum class HeldBackBy { Nothing, AGuard, ABegin, ALine };

HeldBackBy whatHoldsBack(const Kr::TranscriptTrigger& trigger)
{
    if (!trigger.isHeldBack())
        return HeldBackBy::Nothing;
    const Kr::TranscriptTrigger* by = trigger.holder();
    if (!by)
        return HeldBackBy::AGuard;
    return dynamic_cast<const TranscriptCommandTrigger*>(by) ? HeldBackBy::ABegin : HeldBackBy::ALine;
}

/// Settles PUSH as the record it waited with settles (BY), where LINES are that record's lines,
/// written just now unless something stands for it. Where nothing does, the line that stands for
/// the push, a begin's kept among those lines, went with them: it stands for the push only where
/// they went into the recording, which the transcript records in the script they were kept in.
void settleWithTheRecord(HeldBackPush& push, const StoodFor& by, const HeldLines& lines)
{
    if (by.holds() || !push.amongTheLinesIn) {
        push.settle(by);
        return;
    }
    const auto& transcript = Kr::TranscriptMgr::get();
    push.settle(StoodFor(*push.amongTheLinesIn == transcript.scriptCount() && transcript.recording() && lines.place,
                         false, nullptr));
}

/// Runs its work once the recording starts again, going on with the script that stopped or beginning
/// a new one, and goes then. Made on the heap, it lives as long as it waits.
class OnceTheRecordingStartsAgain final : public Kr::IReplayObserver {
public:
    static void run(std::function<void()> then) { new OnceTheRecordingStartsAgain(std::move(then)); }

private:
    explicit OnceTheRecordingStartsAgain(std::function<void()> then)
        : m_then(std::move(then))
    {
    }

    void onBeginRecordScript() override
    {
        const std::function<void()> then = std::move(m_then);
        delete this;
        then();
    }

    std::function<void()> m_then;
};

/// Settles PUSH, which waited with a begin that went without its command beginning while the
/// recording is stopped, by BY, once the recording starts again: the lines it holds, made while the
/// recording was on, stand where they were made should it go on with the same script and nothing
/// stand for them, and what waits with them is settled then; a new script has none of them.
void settleOnceItRecords(const std::shared_ptr<HeldBackPush>& push, StoodFor by)
{
    push->under = nullptr;
    push->waits = true;
    push->stoodFor = std::move(by);
    HeldBackPush::settleOnceItsLineWent(push);
}

void writeUnlessALineComes(Kr::TranscriptTrigger& toCome, StoodFor by, HeldLines made,
                           std::vector<std::shared_ptr<HeldBackPush>> withTheLines,
                           std::shared_ptr<Kr::TranscriptTrigger> madeToCome = {});

/// What `writeUnlessALineComes` does once the line it waits for has come or gone.
void settleOnceTheLineWent(StoodFor by, HeldLines made, std::vector<std::shared_ptr<HeldBackPush>> withTheLines,
                           std::shared_ptr<Kr::TranscriptTrigger> madeToCome = {})
{
    if (Kr::TranscriptTrigger* const further = by.onlyALineToCome()) {
        writeUnlessALineComes(*further, std::move(by), std::move(made), std::move(withTheLines), std::move(madeToCome));
        return;
    }
    // Made while the recording was on, in the script whose recording has stopped since, the lines
    // stand where they were made once it goes on, and the pushes among them are settled then; a new
    // script has none of them.
    if (!Kr::TranscriptMgr::get().recording()) {
        OnceTheRecordingStartsAgain::run([by = std::move(by), made = std::move(made),
                                          withTheLines = std::move(withTheLines),
                                          madeToCome = std::move(madeToCome)]() mutable {
            settleOnceTheLineWent(std::move(by), std::move(made), std::move(withTheLines), std::move(madeToCome));
        });
        return;
    }
    const bool written = !by.holds() && made.writeInTheirPlace();
    if (madeToCome && (by.holds() || written))
        madeToCome->standsWithoutItsLine();
    for (const std::shared_ptr<HeldBackPush>& push : withTheLines)
        settleWithTheRecord(*push, by, made);
}

/// Writes MADE where it was made once TOCOME, the line still to be asked for that alone stands for
/// the work BY tells of, is asked for, or goes never asked for, where no line stands for that work
/// then, and settles then the pushes WITHTHELINES whose standing line is among them, and MADETOCOME,
/// where given, the line still to come in place of MADE: it stands where a line stands for that
/// work or MADE went into the recording, and never comes otherwise. Asked for and held back by a
/// line further out still to come, that one is awaited in turn; where nothing records by then, the
/// recording starting again.
void writeUnlessALineComes(Kr::TranscriptTrigger& toCome, StoodFor by, HeldLines made,
                           std::vector<std::shared_ptr<HeldBackPush>> withTheLines,
                           std::shared_ptr<Kr::TranscriptTrigger> madeToCome)
{
    toCome.onceItsLineIsAsked([by = std::move(by), made = std::move(made), withTheLines = std::move(withTheLines),
                               madeToCome = std::move(madeToCome)]() mutable {
        settleOnceTheLineWent(std::move(by), std::move(made), std::move(withTheLines), std::move(madeToCome));
    });
}

/// Takes out of PUSHES, in their order, those whose standing line, a begin's, is among the lines
/// of the record they wait with.
std::vector<std::shared_ptr<HeldBackPush>> takeThoseAmongTheLines(std::vector<std::shared_ptr<HeldBackPush>>& pushes)
{
    const auto marked =
        std::stable_partition(pushes.begin(), pushes.end(), [](const auto& push) { return !push->amongTheLinesIn; });
    std::vector<std::shared_ptr<HeldBackPush>> taken(std::make_move_iterator(marked),
                                                     std::make_move_iterator(pushes.end()));
    pushes.erase(marked, pushes.end());
    return taken;
}

/// Whether a guard silences what TRIGGER holds back now: one holds it back, or holds back the
/// trigger that does, through those outward whose lines are yet to be asked for, or silences the
/// line of one asked for and held back, or of the line still to come that holds that one back.
bool silencedByAGuardAsMadeNow(const Kr::TranscriptTrigger& trigger)
{
    const Kr::TranscriptTrigger* at = &trigger;
    for (;;) {
        Kr::TranscriptTrigger* const holder = at->holder();
        if (!holder)
            return at->isHeldBack();
        at = holder;
        if (!holder->asked())
            continue;
        // Asked for, its line stands as what stands for it does; written on its own, as a line that
        // stands for it was, it stands outside any guard.
        const Kr::TranscriptTrigger::StandsForItsLine stands = holder->whatStandsForItsLine();
        if (stands.silencedByAGuard || !stands.lineToCome || stands.lineToCome->asked())
            return stands.silencedByAGuard;
        at = stands.lineToCome;
    }
}

std::wstring genericLine(const CommandDefinition& definition, const CommandContext& context)
{
    std::wstring line = L"Commands.Start " + definition.id();
    Kr::Status ignored;
    for (const auto& [name, argument] : *context.argumentMap())
        if (argument->transcriptSupport())
            line += L" " + Kr::ToIString(name->name()) + L" " + argument->serialize(true, ignored);
    return line;
}

} // namespace

std::wstring commandTranscriptLine(const CommandDefinition* definition, const CommandContext* context)
{
    if (!definition || !context || !definition->scriptable() || !context->scriptable())
        return {};
    if (const auto* command = TranscriptedCommandTextCommand::findTranscriptedCommandTextCommand(definition->id()))
        return textCommandLine(*command, *context);
    return genericLine(*definition, *context);
}

TranscriptCommandTrigger::TranscriptCommandTrigger(const CommandDefinition* definition, const CommandContext* context)
    : Kr::TranscriptTrigger(true)
    , m_definition(definition)
    , m_context(context)
{
    keepHeldLines(true);
}

TranscriptCommandTrigger::~TranscriptCommandTrigger()
{
    // Its begin waits for the manager's resumption, whose begin writes the command's line in place
    // of this one: what this line held back stands through that one, still to come meanwhile.
    if (const std::shared_ptr<HeldBackPush> record = m_deferredWith.lock()) {
        record->itsLineToCome = std::make_unique<Kr::FunctionTranscriptTrigger>(nullptr, false);
        comesAs(*record->itsLineToCome);
    }
    // A line is made only while the transcript records: one the begin makes as it ends while
    // nothing records is none, and stands for nothing.
    const bool recording = Kr::TranscriptMgr::get().recording();
    const HeldBackBy by = whatHoldsBack(*this);
    // A line still to be asked for that holds this one back, itself or past a guard, stands for it
    // only once written, where its mark holds, which `toCome` follows: written while nothing
    // records, or left empty, it stands for nothing. So does one asked for already that stands only
    // as a line further out still to come does, also through the lines held back between: where
    // that one never comes, neither does its own. A begin's line settles what it stands for as that
    // begin ends.
    Kr::TranscriptTrigger* const over =
        by == HeldBackBy::ALine || by == HeldBackBy::AGuard ? holderPastGuards() : nullptr;
    const bool underALineToCome =
        over && !dynamic_cast<const TranscriptCommandTrigger*>(over)
        && (!over->asked()
            || (over->holdsBackItsLine()
                && Kr::TranscriptTrigger::lineToComeItStandsThrough(*over->handOverOfItsLine())));
    bool itsLineStands = false;
    const auto keepItsLineWhereItWaits = [this] {
        std::wstring entry;
        onCreateTextCommandTranscriptEntry(entry);
        m_waitsAs->line.keep({std::move(entry)});
    };
    if (m_enabled && m_waitsAs && m_waitsAs->waits) {
        // What waits for this line waits for the line kept there, which stands as the push is
        // settled, or for the line that stands for it then.
        m_waitsAs->itsKeptLineToCome = std::make_unique<Kr::FunctionTranscriptTrigger>(nullptr, false);
        comesAs(*m_waitsAs->itsKeptLineToCome);
        if (recording) {
            keepItsLineWhereItWaits();
            itsLineStands = true;
        }
    } else if (m_enabled && m_waitsAs && m_waitsAs->stoodFor.holds()) {
        // Settled as it began, by the line it waited for, asked for then and held back by a line
        // further out still to come: its line waits for that one now.
        if (recording && m_waitsAs->stoodFor.onlyALineToCome()) {
            keepItsLineWhereItWaits();
            m_waitsAs->settle(m_waitsAs->stoodFor);
        }
        itsLineStands = true;
    } else if (m_enabled) {
        writeTranscriptEntry();
        // Written on its own, as the begin that the resumption makes writes its line whatever holds
        // back the lines made then, it stands whatever line still to come lives around it.
        itsLineStands = handedOver() && !(underALineToCome && holdsBackItsLine());
    }
    // A begin under way that holds this one back, itself or past guards, settles what its line
    // stands for as it ends: this line, held back by it, stands for the pushes only once that one's
    // does, and, kept among its held lines, also where that one never begins and passes them on.
    auto* const beginUnder = dynamic_cast<TranscriptCommandTrigger*>(holderPastGuards());
    bool keptAmongItsLines = false;
    if (itsLineStands && beginUnder && holdsBackItsLine()) {
        keptAmongItsLines = beginUnder == holder();
        itsLineStands = false;
    }
    // Never begun, this begin passes on, as it goes, the lines it kept in the script being recorded:
    // to the begin that holds it back where no guard stands between, or to the transcript where
    // nothing holds it back. The line of a begin among them goes on standing for its pushes there.
    const std::uint64_t script = Kr::TranscriptMgr::get().scriptCount();
    const bool passesItsLinesOn = !itsLineStands && !handedOver() && passesOnHeldLines();
    // Made while the recording was on, the lines it passes on to the transcript while the recording
    // is stopped stand where they would have been written once it goes on with the same script, and
    // the pushes whose standing line is among them are settled then; a new script has none of them.
    const bool passedOnOnceItRecords = passesItsLinesOn && !isHeldBack() && !recording;
    HeldLines passedOn;
    std::vector<std::shared_ptr<HeldBackPush>> withThePassedOn;
    if (passedOnOnceItRecords)
        passedOn.keep(takeHeldLines());
    // Its line, written or held back by a line that stands for it, stands for the pushes held under
    // it; without one, they go on to the command's trigger that holds this one back, itself or past
    // guards, whose line may stand for them, are stood for by any other line that holds this one
    // back or silenced by a guard, and left to the resumption where nothing holds this one back.
    // A line still to be asked for that holds this one back, itself or through the lines held back
    // between and past guards, stands for them wherever it is written, and so while it is yet to
    // come, also where a new script or a clear came before the resumption or the run; so does one
    // among them, the line past too, written on its own among the lines kept, there and wherever it
    // is written again. A guard with no standing line past it silences them only where the
    // transcript records as this one ends, as it silences a run asked under it only where the
    // transcript records as the run is asked, and then whatever new script or clear comes before
    // the resumption or the run.
    auto* next = itsLineStands ? nullptr : beginUnder;
    // Asked, what stands for the line past is read in one search, which answers both of these.
    // With nothing holding this one back now, what stands for its own line answers whether it was
    // held back through the guard it was made under, gone since: that guard silences it as it
    // would still living.
    Kr::TranscriptTrigger* past = next ? nullptr : holderPastGuards();
    Kr::TranscriptTrigger::StandsForItsLine standing;
    if (past && past->asked())
        standing = past->whatStandsForItsLine();
    else if (!next && !isHeldBack())
        standing = whatStandsForItsLine();
    const bool silenced = !next && recording && ((isHeldBack() && !past) || standing.silencedByAGuard);
    const bool stoodFor =
        itsLineStands || silenced
        || (!next && !underALineToCome && (by == HeldBackBy::ALine || (by == HeldBackBy::AGuard && past)));
    Kr::TranscriptTrigger* toCome = past && !past->holdsBackItsLine() ? past : standing.lineToCome;
    const StoodFor settled(stoodFor, silenced, toCome);
    for (const std::shared_ptr<HeldBackPush>& push : m_heldBackPushes) {
        const bool itsLinePassedOn = passesItsLinesOn && push->amongTheLinesIn == script;
        if (next) {
            push->under = next;
            push->amongTheLinesIn.reset();
            if (keptAmongItsLines || (itsLinePassedOn && next == holder()))
                push->amongTheLinesIn = script;
            next->m_heldBackPushes.push_back(push);
        } else if (itsLinePassedOn && passedOnOnceItRecords) {
            push->under = nullptr;
            push->waits = true;
            withThePassedOn.push_back(push);
        } else if (itsLinePassedOn && !isHeldBack()) {
            // Written as this trigger goes, where the transcript records.
            push->settle(StoodFor(recording, false, nullptr));
        } else if (passedOnOnceItRecords) {
            // What stands for them here is nothing on any road today, and stays as a defence: a begin
            // that never began was never asked for its line, so that, held back by nothing, nothing
            // stands for that line, and while nothing records no guard silences it.
            settleOnceItRecords(push, settled);
        } else {
            push->settle(settled);
        }
    }
    if (passedOnOnceItRecords)
        settleOnceTheLineWent(StoodFor(), std::move(passedOn), std::move(withThePassedOn));
}

std::shared_ptr<HeldBackPush> TranscriptCommandTrigger::holdForTheResumption()
{
    auto push = std::make_shared<HeldBackPush>();
    push->under = this;
    m_heldBackPushes.push_back(push);
    return push;
}

void TranscriptCommandTrigger::deferredWithItsCommand(const std::shared_ptr<HeldBackPush>& record)
{
    m_deferredWith = record;
    HeldBackPush& itsOwn = *record;
    // This trigger writes nothing: what it kept for its line goes with the command's record. The
    // lines kept by the pushes held under it, where they stand among its held lines, stand there
    // among those lines wherever they are written. A push that kept none stands there all the same:
    // the places where the lines of the begins inside it are still to stand, and the pushes that
    // wait with it, go where it goes.
    std::vector<std::pair<std::size_t, HeldBackPush*>> among;
    for (const std::shared_ptr<HeldBackPush>& push : m_heldBackPushes)
        if (push->keptUnder)
            if (const std::optional<std::size_t> at = placeAmongHeldLines(*push->keptUnder))
                among.emplace_back(*at, push.get());
    std::stable_sort(among.begin(), among.end(),
                     [](const auto& one, const auto& other) { return one.first < other.first; });
    const std::size_t before = itsOwn.keptLines.lines.size();
    itsOwn.keptLines.keep(takeHeldLines());
    for (const auto& [at, push] : among) {
        if (std::shared_ptr<Kr::TranscriptPlace> place = itsOwn.keptLines.placeBefore(before + at)) {
            push->keptLines.place = std::move(place);
            push->keptUnder = nullptr;
            push->keptWith = record;
            push->keptBefore = itsOwn.keptLines.from.back().place;
        }
    }
    if (itsOwn.under)
        itsOwn.keptUnder = itsOwn.under->placeAfterHeldLines();
    for (std::shared_ptr<HeldBackPush>& push : std::exchange(m_heldBackPushes, {})) {
        push->under = nullptr;
        push->waits = true;
        itsOwn.waitingWithIt.push_back(std::move(push));
    }
}

void TranscriptCommandTrigger::takeOver(std::vector<std::shared_ptr<HeldBackPush>> pushes)
{
    for (std::shared_ptr<HeldBackPush>& push : pushes) {
        push->under = this;
        push->waits = false;
        m_takenOver.push_back(push);
        m_heldBackPushes.push_back(std::move(push));
    }
}

void HeldLines::keep(std::vector<std::wstring> made)
{
    if (made.empty())
        return;
    auto& transcript = Kr::TranscriptMgr::get();
    if (script != transcript.scriptCount() || !place) {
        lines.clear();
        from.clear();
        script = transcript.scriptCount();
        place = transcript.placeAfterTheLines();
    }
    lines.insert(lines.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
}

std::shared_ptr<Kr::TranscriptPlace> HeldLines::placeBefore(std::size_t at)
{
    auto& transcript = Kr::TranscriptMgr::get();
    // Holding none of its own, they stand where its lines would be made now: the lines held
    // elsewhere put in there follow its fate all the same.
    if (lines.empty() && (!place || script != transcript.scriptCount())) {
        from.clear();
        script = transcript.scriptCount();
        place = transcript.placeAfterTheLines();
    }
    if (!place || script != transcript.scriptCount())
        return nullptr;
    // Taken after the places of the lines before AT, and before that of the lines from AT on, it
    // stands between them.
    std::shared_ptr<Kr::TranscriptPlace> between = transcript.placeAfterTheLines();
    from.push_back({std::min(at, lines.size()), transcript.placeAfterTheLines()});
    return between;
}

bool HeldLines::putInBefore(const Kr::TranscriptPlace* next, HeldLines& made)
{
    auto found = std::find_if(from.begin(), from.end(), [next](const From& each) { return each.place.get() == next; });
    // Also where their script is no longer recorded, which leaves them unwritten wherever they go:
    // the places among them go in all the same, for the pushes that wait with them to wait with
    // these, whose line stands for them where it is written.
    if (!next || found == from.end())
        return false;
    const std::size_t at = std::min(found->index, lines.size());
    const std::size_t count = made.lines.size();
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(made.lines.begin()),
                 std::make_move_iterator(made.lines.end()));
    // The lines from there on, and those put in later, stand after them.
    for (auto each = found; each != from.end(); ++each)
        each->index += count;
    // The places among them where lines held elsewhere are still to stand, stand among these now,
    // written where these are: taken before these places, they would put the lines out of order.
    for (From& each : made.from)
        found = std::next(from.insert(found, {at + std::min(each.index, count), std::move(each.place), false}));
    made.lines.clear();
    made.from.clear();
    return true;
}

bool HeldLines::writeInTheirPlace()
{
    auto& transcript = Kr::TranscriptMgr::get();
    const std::vector<std::wstring> written = std::exchange(lines, {});
    const auto places = std::exchange(from, {});
    if (!place || script != transcript.scriptCount())
        return false;
    auto next = places.begin();
    Kr::TranscriptPlace* at = place.get();
    // A place where lines held elsewhere are still to stand is had stand where the lines before it
    // went, before those after it.
    const auto passTo = [&](std::size_t index) {
        for (; next != places.end() && next->index <= index; ++next)
            if (next->writtenAt)
                at = next->place.get();
            else
                transcript.placeWhere(*next->place, *at);
    };
    for (std::size_t index = 0; index < written.size(); ++index) {
        passTo(index);
        transcript.addTranscriptEntry(*at, written[index]);
    }
    passTo(written.size());
    return !written.empty() && transcript.recording();
}

void HeldLines::handOn(TranscriptCommandTrigger* under, Kr::TranscriptPlace* at, bool stoodFor)
{
    std::vector<std::pair<const Kr::TranscriptPlace*, std::shared_ptr<Kr::TranscriptPlace>>> between;
    handOn(under, at, stoodFor, between);
}

void HeldLines::handOn(
    TranscriptCommandTrigger* under, Kr::TranscriptPlace* at, bool stoodFor,
    std::vector<std::pair<const Kr::TranscriptPlace*, std::shared_ptr<Kr::TranscriptPlace>>>& between)
{
    if (under && at && !from.empty() && script == Kr::TranscriptMgr::get().scriptCount()
        && under->placeAmongHeldLines(*at)) {
        // Kept segment by segment, each after the place of what stands before it.
        std::shared_ptr<Kr::TranscriptPlace> segment;
        Kr::TranscriptPlace* into = at;
        std::size_t begin = 0;
        for (const From& each : from) {
            const std::size_t end = std::max(begin, std::min(each.index, lines.size()));
            under->keepLinesAt(*into, {std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(begin)),
                                       std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(end))});
            between.emplace_back(each.place.get(), under->placeAt(*into));
            segment = under->placeAt(*into);
            into = segment.get();
            begin = end;
        }
        under->keepLinesAt(*into, {std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(begin)),
                                   std::make_move_iterator(lines.end())});
        lines.clear();
        from.clear();
        return;
    }
    if (under && script == Kr::TranscriptMgr::get().scriptCount()) {
        if (at)
            under->keepLinesAt(*at, std::exchange(lines, {}));
        else
            under->keepLines(std::exchange(lines, {}));
    } else if (!stoodFor) {
        writeInTheirPlace();
    }
    lines.clear();
    from.clear();
}

void HeldBackPush::settle(StoodFor by)
{
    under = nullptr;
    waits = false;
    stoodFor = std::move(by);
    // The line still to come in place of the line that its begin made and kept here stands as that
    // line does: where a line stands for the push, or it is written; it never comes where it is
    // dropped.
    std::shared_ptr<Kr::TranscriptTrigger> itsLine = std::move(itsKeptLineToCome);
    Kr::TranscriptTrigger* const toCome = stoodFor.onlyALineToCome();
    if (toCome && !line.lines.empty()) {
        // Stood for by nothing but a line still to be asked for, the line its begin made waits for
        // that one: written where it was made should that line not come. A push of the run whose
        // standing line, a begin's, is among those lines goes with them, settled once they are
        // written or dropped: settled now, it would have its own line beside them.
        writeUnlessALineComes(*toCome, stoodFor, std::exchange(line, {}), takeThoseAmongTheLines(pushedByItsRun),
                              std::move(itsLine));
    } else if (stoodFor.holds()) {
        line.lines.clear();
        if (itsLine && toCome)
            itsLine->comesAs(*toCome);
        else if (itsLine)
            itsLine->standsWithoutItsLine();
    } else if (line.writeInTheirPlace() && itsLine) {
        itsLine->standsWithoutItsLine();
    }
    for (const std::shared_ptr<HeldBackPush>& push : std::exchange(pushedByItsRun, {}))
        settleWithTheRecord(*push, stoodFor, line);
}

void HeldBackPush::settleOnceItsLineWent(const std::shared_ptr<HeldBackPush>& push)
{
    if (!Kr::TranscriptMgr::get().recording()) {
        OnceTheRecordingStartsAgain::run([push] { settleOnceItsLineWent(push); });
        return;
    }
    push->settle(push->stoodFor);
}

void HeldBackPush::itsLineComesAs(Kr::TranscriptTrigger* begin)
{
    // With nothing to come as and nothing standing, it follows the kept lines, which
    // `passOnWhatWaitedWithIt` passes on.
    if (!itsLineToCome || (!begin && !under && !stoodFor.holds()))
        return;
    const std::unique_ptr<Kr::TranscriptTrigger> line = std::move(itsLineToCome);
    if (begin)
        line->comesAs(*begin);
    else if (under)
        line->comesAs(*under);
    else
        line->standsWithoutItsLine();
}

void HeldBackPush::keepTheRunOf(TranscriptCommandTrigger& run)
{
    line.keep(run.takeHeldLines());
    for (std::shared_ptr<HeldBackPush>& push : std::exchange(run.m_heldBackPushes, {})) {
        push->under = nullptr;
        push->waits = true;
        pushedByItsRun.push_back(std::move(push));
    }
    // Settled while the run ran (the begin it was asked under began, or went without a line, as a
    // listener of the run resumed or cancelled it): what the run made follows that settlement now.
    if (!under && !waits)
        settle(stoodFor);
}

void HeldBackPush::passOnWhatWaitedWithIt()
{
    // Passed on to the begin still under way, they stand among its held lines where they were kept,
    // before what it held back since.
    const std::shared_ptr<Kr::TranscriptPlace> place = std::exchange(keptUnder, nullptr);
    // Kept among the lines of a begin that waits too, they follow the fate of that begin's line
    // there, which stands for them as it does for what its listeners ran.
    const std::shared_ptr<HeldBackPush> with = std::exchange(keptWith, {}).lock();
    const std::shared_ptr<Kr::TranscriptPlace> before = std::exchange(keptBefore, {}).lock();
    // Neither `stoodFor.holds()` nor `with.get() != this` decides on any road today; both stay as a
    // defence. A push comes to be stood for only as the begin it waits with begins or goes, which
    // takes that one's kept lines and the places among them, so that no place is found there; and
    // the record of a command is never among the pushes its own deferred begin holds, which were
    // made under that begin or handed out to it from the begins inside it, while that record was
    // made before it or outside it. Without them, lines that a line stands for would be written again
    // among that begin's, and a record would wait with itself.
    const bool amongItsLines = !under && !stoodFor.holds() && with && with.get() != this
                            && with->keptLines.putInBefore(before.get(), keptLines);
    // The line still to come in place of its command's, left to follow those lines, comes as the
    // line of that begin does among whose lines they now stand; told as it goes otherwise, what still
    // waits for it learns it never came. Held by a begin under way, it is left to the caller, which
    // has it come as that begin's line or as the one the resumption makes.
    if (itsLineToCome && !under) {
        const std::unique_ptr<Kr::TranscriptTrigger> line = std::move(itsLineToCome);
        if (amongItsLines)
            line->comesAs(*with->itsLineToCome);
    }
    std::vector<std::pair<const Kr::TranscriptPlace*, std::shared_ptr<Kr::TranscriptPlace>>> between;
    // The places of its lines, kept until the pushes that waited with it have found theirs.
    std::vector<std::shared_ptr<Kr::TranscriptPlace>> ofItsLines;
    for (const HeldLines::From& each : keptLines.from)
        ofItsLines.push_back(each.place);
    // Stood for by nothing but a line still to be asked for, the kept lines wait for that one:
    // written where they were made should it not come. Passed on while the recording is stopped,
    // they were made while it recorded, and stand where they were made once it goes on with the same
    // script, unless something stands for them then. The pushes whose standing line is among them go
    // with them, settled once they are written or dropped: settled now, they would have their own
    // lines beside them.
    if (!under && !keptLines.lines.empty() && (stoodFor.onlyALineToCome() || !Kr::TranscriptMgr::get().recording())) {
        settleOnceTheLineWent(stoodFor, std::exchange(keptLines, {}), takeThoseAmongTheLines(waitingWithIt));
    }
    keptLines.handOn(under, place.get(), stoodFor.holds(), between);
    for (std::shared_ptr<HeldBackPush>& push : std::exchange(waitingWithIt, {})) {
        // Its kept lines, where they are to stand among this one's, stand among that begin's now,
        // and are written where that place stands should those go first.
        if (amongItsLines && push->keptWith.lock().get() == this) {
            push->keptWith = with;
            if (std::shared_ptr<Kr::TranscriptPlace> there = push->keptBefore.lock())
                push->keptLines.place = std::move(there);
        }
        if (under) {
            // Its kept lines stand among this one's where they were kept, now among the lines of
            // the begin under way.
            if (const std::shared_ptr<Kr::TranscriptPlace> next = push->keptBefore.lock())
                for (auto& [after, there] : between)
                    if (after == next.get())
                        push->keptUnder = there;
            push->waits = false;
            push->under = under;
            under->m_heldBackPushes.push_back(std::move(push));
        } else if (amongItsLines) {
            // The line that stands for it went with the kept lines among those of that begin: it
            // waits with that one, whose line stands for it, or whose kept lines do where it never
            // begins. So does one that this command's begin held, whose push, as this one's, is the
            // work of that begin, whose line stands for it once written.
            with->waitingWithIt.push_back(std::move(push));
        } else if (!Kr::TranscriptMgr::get().recording()) {
            settleOnceItRecords(push, stoodFor);
        } else {
            settleWithTheRecord(*push, stoodFor, keptLines);
        }
    }
}

DeferredRunLine::DeferredRunLine()
{
    // A trigger that holds nothing back itself is asked what holds back its line. A begin's line is
    // made as the begin ends, which settles then whether it stands for the run, whether or not the
    // transcript records now. Any other line that holds it back stands for the run, in the script
    // it was handed over in and as far as it stands there, as it does for the lines made under it:
    // one that left no line holds back nothing, one held back by a line that never came stands for
    // nothing, and one not asked yet is written once its work is done, in the script recorded
    // then, which the run reads as it runs, or waits for where it runs first. A guard silences
    // what is made under it, whose line is that of what holds the guard back: the run follows that
    // one, and is silenced where none does, asked while the transcript records.
    const Kr::FunctionTranscriptTrigger made({}, false);
    if (!made.isHeldBack())
        return;
    Kr::TranscriptTrigger* holder = made.holderPastGuards();
    if (auto* begin = dynamic_cast<TranscriptCommandTrigger*>(holder))
        m_underABegin = begin->holdForTheResumption();
    else if (holder) {
        m_standsFor = StoodFor(false, false, holder);
        // Held back by a line still to be asked for, also through the lines held back between and
        // past guards, that line stands for it wherever it is written, and so for the run, also
        // once a clear or a new script ended its own mark; so does one among them written on its
        // own among the lines kept. Held back so by a guard with no standing line past it, the run
        // is silenced as under a guard alone.
        const Kr::TranscriptTrigger::StandsForItsLine standing = holder->whatStandsForItsLine();
        if (standing.lineToCome)
            m_orStandsFor = StoodFor(false, false, standing.lineToCome);
        else if (standing.silencedByAGuard)
            m_silenced = Kr::TranscriptMgr::get().recording();
    } else
        m_silenced = Kr::TranscriptMgr::get().recording();
}

bool DeferredRunLine::underALineThatStands() const
{
    return m_standsFor.holds() || m_orStandsFor.holds();
}

Kr::TranscriptTrigger* DeferredRunLine::onlyALineToCome() const
{
    if (m_silenced)
        return nullptr;
    if (m_underABegin)
        return m_underABegin->stoodFor.onlyALineToCome();
    // Run while the line it was asked under is still to come, or once that was asked for and held
    // back by one further out still to come, also through the lines held back between, the run
    // waits for that one, unless one of the lines that stand for it stands otherwise: written on
    // its own, or silenced by a guard.
    Kr::TranscriptTrigger* const byItsLine = m_standsFor.onlyALineToCome();
    Kr::TranscriptTrigger* const byTheLineToCome = m_orStandsFor.onlyALineToCome();
    if ((!byItsLine && m_standsFor.holds()) || (!byTheLineToCome && m_orStandsFor.holds()))
        return nullptr;
    return byItsLine ? byItsLine : byTheLineToCome;
}

bool DeferredRunLine::standsFor() const
{
    return m_silenced || underALineThatStands() || (m_underABegin && m_underABegin->stoodFor.holds());
}

namespace {

/// Stands for a run while it runs, asked for under a begin that waits for its manager's
/// resumption, and writes no line: as it goes, also by a throw of the run, what the run made goes
/// to the run's record, which follows that begin's line.
class RunWaitingWithItsBegin final : public TranscriptCommandTrigger {
public:
    explicit RunWaitingWithItsBegin(std::shared_ptr<HeldBackPush> record)
        : TranscriptCommandTrigger(nullptr, nullptr)
        , m_record(std::move(record))
    {
        enabled(false);
    }
    ~RunWaitingWithItsBegin() override { m_record->keepTheRunOf(*this); }
    RunWaitingWithItsBegin(const RunWaitingWithItsBegin&) = delete;
    RunWaitingWithItsBegin& operator=(const RunWaitingWithItsBegin&) = delete;

private:
    /// Held here: the run may destroy the task that holds the record.
    const std::shared_ptr<HeldBackPush> m_record;
};

} // namespace

void DeferredRunLine::run(const std::function<void()>& body) const
{
    // Stood for by nothing but a line still to be asked for, the run's lines wait for that one,
    // written where they were made should it not come, as do those of the commands it pushes.
    if (Kr::TranscriptTrigger* const lineToCome = onlyALineToCome()) {
        // Asked under a line rather than a begin, the run has a record of its own, which that line
        // settles as it comes, or as it never does.
        std::shared_ptr<HeldBackPush> record = m_underABegin;
        if (!record) {
            record = std::make_shared<HeldBackPush>();
            record->stoodFor = StoodFor(false, false, lineToCome);
        }
        record->waits = true;
        lineToCome->onceItsLineIsAsked([record] { HeldBackPush::settleOnceItsLineWent(record); });
        const RunWaitingWithItsBegin standing(record);
        body();
        return;
    }
    if (standsFor()) {
        const Kr::DisableNestedTranscriptTrigger silenced;
        body();
        return;
    }
    if (!m_underABegin || !m_underABegin->waits) {
        body();
        return;
    }
    // A command the run pushes that waits for its own manager's resumption has its line follow that
    // begin's too, and has none where it never begins.
    const RunWaitingWithItsBegin standing(m_underABegin);
    body();
}

void TranscriptCommandTrigger::neverBegan()
{
    m_enabled = false;
    passOnHeldLines(true);
}

void TranscriptCommandTrigger::neverBegan(const StoodFor& by, HeldLines kept, TranscriptCommandTrigger* under,
                                          Kr::TranscriptPlace* at, const HeldBackPush* record,
                                          const std::shared_ptr<HeldBackPush>& with, const Kr::TranscriptPlace* before)
{
    neverBegan();
    // Written now, they would stand beside the line of that begin, whose replay runs their
    // listeners again where the resumption begins it; and the pushes taken over, settled as this
    // trigger goes, would have lines of their own beside it.
    if (with && with->keptLines.putInBefore(before, kept)) {
        // What waits for this line follows them, as the line of that begin comes. The lines this
        // trigger kept itself, of what the listeners of the begin that threw ran, are no work of that
        // begin, whose replay never makes them, nor of what holds this trigger back: that line, a text
        // line's or a begin's under way, stands where the work it does was made, before the line of
        // that begin, still to come, without which its replay has no such begin to resume. They are
        // written where they were made, unless a guard silences what is made now.
        if (std::vector<std::wstring> own = takeHeldLines(); !own.empty() && !silencedByAGuardAsMadeNow(*this)) {
            HeldLines made;
            made.keep(std::move(own));
            settleOnceTheLineWent(StoodFor(), std::move(made), {});
        }
        comesAs(*with->itsLineToCome);
        const auto takenOver = [this](const std::shared_ptr<HeldBackPush>& push) {
            return std::any_of(m_takenOver.begin(), m_takenOver.end(),
                               [&push](const std::weak_ptr<HeldBackPush>& each) { return each.lock() == push; });
        };
        const auto taken = std::stable_partition(m_heldBackPushes.begin(), m_heldBackPushes.end(),
                                                 [&takenOver](const auto& push) { return !takenOver(push); });
        for (auto each = taken; each != m_heldBackPushes.end(); ++each) {
            std::shared_ptr<HeldBackPush>& push = *each;
            // Its kept lines, where they were to stand among the command's, stand among that
            // begin's now.
            if (push->keptWith.lock().get() == record) {
                push->keptWith = with;
                if (std::shared_ptr<Kr::TranscriptPlace> there = push->keptBefore.lock())
                    push->keptLines.place = std::move(there);
            }
            push->under = nullptr;
            push->waits = true;
            with->waitingWithIt.push_back(std::move(push));
        }
        m_heldBackPushes.erase(taken, m_heldBackPushes.end());
        return;
    }
    // Stood for by nothing but a line still to be asked for, the kept lines wait for that one; passed
    // on while the recording is stopped, for it to go on with the same script, as they were made
    // while it recorded.
    const bool waits = !under && (by.onlyALineToCome() || !Kr::TranscriptMgr::get().recording());
    if (!waits || kept.lines.empty()) {
        kept.handOn(under, at);
        return;
    }
    // Those pushes wait with the kept lines, as they waited with the command's record, instead of
    // being settled as this trigger goes, which would give them lines of their own beside those.
    std::vector<std::shared_ptr<HeldBackPush>> withTheLines = takeThoseAmongTheLines(m_heldBackPushes);
    for (const std::shared_ptr<HeldBackPush>& push : withTheLines) {
        push->under = nullptr;
        push->waits = true;
    }
    settleOnceTheLineWent(by, std::move(kept), std::move(withTheLines));
}

void TranscriptCommandTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    entry = commandTranscriptLine(m_definition, m_context);
}

NestedTranscriptTrigger::NestedTranscriptTrigger(const CommandDefinition* definition, const CommandContext* context)
    : Kr::TranscriptTrigger(true)
    , m_definition(definition)
    , m_context(context)
{
    setIgnoreNestedTrigger(false);
    writeTranscriptEntry();
}

void NestedTranscriptTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    entry = commandTranscriptLine(m_definition, m_context);
}

std::wstring mruCommandTranscriptLine(const std::wstring& inputId, const std::wstring& mruCommandId,
                                      const std::wstring& mruCommandText)
{
    if (inputId.empty() || mruCommandId.empty() || mruCommandText.empty())
        return {};
    // Each text reads back as one token on one line, whatever quotes or line breaks it holds.
    return L"Commands.CommandInputTriggerMRUCommandEvent " + Kr::Strings::quote(inputId) + L" "
         + Kr::Strings::quote(mruCommandId) + L" " + Kr::Strings::quote(mruCommandText);
}

} // namespace Kv
