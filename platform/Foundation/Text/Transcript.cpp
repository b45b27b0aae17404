#include "Foundation/Text/Transcript.h"

#include "Foundation/FirstThrow.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/TextSyntax.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace Kr {

using namespace TextSyntax;

namespace {

bool isBlankText(std::wstring_view text)
{
    return std::all_of(text.begin(), text.end(), isBlank);
}

/// The entry as one physical line that reads back as the same tokens: a raw line break outside
/// quotes separates tokens just as a blank does, and inside quotes it is the same character as
/// its escape.
std::wstring asOneLine(std::wstring_view entry)
{
    std::wstring line;
    line.reserve(entry.size());
    std::size_t i = 0;
    while (i < entry.size()) {
        const wchar_t c = entry[i];
        if (c != quoteChar) {
            line += isLineBreak(c) ? L' ' : c;
            ++i;
            continue;
        }
        std::wstring content;
        bool closed = false;
        const std::size_t next = readQuoted(entry, i, content, closed);
        const auto raw = entry.substr(i, next - i);
        if (std::any_of(raw.begin(), raw.end(), needsEscape)) {
            // A quote left open stays open, so that the line fails on it again when replayed.
            line += quoteChar;
            appendEscaped(line, content);
            if (closed)
                line += quoteChar;
        } else {
            line += raw;
        }
        i = next;
    }
    return line;
}

/// Marks a replay as running and publishes where it stands, restoring the outer replay's state.
class ReplayScope {
public:
    ReplayScope(std::atomic<int>& replaying, std::shared_ptr<ScriptDebugInfo>& slot, std::mutex& mutex,
                std::shared_ptr<ScriptDebugInfo> info)
        : m_replaying(replaying)
        , m_slot(slot)
        , m_mutex(mutex)
    {
        std::lock_guard lock(m_mutex);
        m_outer = std::exchange(m_slot, std::move(info));
        ++m_replaying;
    }
    ~ReplayScope()
    {
        std::lock_guard lock(m_mutex);
        m_slot = std::move(m_outer);
        --m_replaying;
    }
    ReplayScope(const ReplayScope&) = delete;
    ReplayScope& operator=(const ReplayScope&) = delete;

private:
    std::atomic<int>& m_replaying;
    std::shared_ptr<ScriptDebugInfo>& m_slot;
    std::mutex& m_mutex;
    std::shared_ptr<ScriptDebugInfo> m_outer;
};

} // namespace

TranscriptMgr& TranscriptMgr::get()
{
    // Never destroyed: observers and triggers of other libraries outlive ordinary statics.
    static auto* manager = new TranscriptMgr;
    return *manager;
}

void TranscriptMgr::startRecording(bool newScript)
{
    {
        std::lock_guard lock(m_mutex);
        if (newScript) {
            m_lines.clear();
            ++m_script;
            ++m_linesBegun;
        }
        m_recordingNewScript = newScript;
        m_recording = true;
    }
    notify([](IReplayObserver& observer) { observer.onBeginRecordScript(); });
}

void TranscriptMgr::stopRecording()
{
    if (!m_recording.exchange(false))
        return;
    m_recordingNewScript = false;
    notify([](IReplayObserver& observer) { observer.onEndRecordScript(); });
}

void TranscriptMgr::addTranscriptEntry(std::wstring_view line)
{
    if (!recording() || isBlankText(line))
        return;
    auto entry = asOneLine(line);
    std::lock_guard lock(m_mutex);
    m_lines.push_back(std::move(entry));
}

std::shared_ptr<TranscriptPlace> TranscriptPlace::take(Places& places, std::uint64_t& taken, const void* in,
                                                       std::uint64_t script, std::size_t index)
{
    std::erase_if(places, [](const std::weak_ptr<TranscriptPlace>& each) { return each.expired(); });
    auto place = std::make_shared<TranscriptPlace>();
    place->m_in = in;
    place->m_script = script;
    place->m_index = index;
    place->m_taken = ++taken;
    static std::atomic<std::uint64_t> asked{0};
    place->m_asked = ++asked;
    places.push_back(place);
    return place;
}

void TranscriptPlace::putIn(const Places& places, TranscriptPlace& place, std::size_t at, std::size_t count)
{
    // A place further on, or at this one but taken after it, stands after the lines.
    for (const std::weak_ptr<TranscriptPlace>& each : places) {
        const std::shared_ptr<TranscriptPlace> other = each.lock();
        if (other && other.get() != &place && other->m_script == place.m_script
            && (other->m_index > at || (other->m_index == at && other->m_taken > place.m_taken)))
            other->m_index += count;
    }
    place.m_index = at + count;
}

void TranscriptPlace::sendToTheStart(const Places& places)
{
    for (const std::weak_ptr<TranscriptPlace>& each : places)
        if (const std::shared_ptr<TranscriptPlace> place = each.lock())
            place->m_index = 0;
}

void TranscriptPlace::carryOn(const Places& from, Places& to, std::uint64_t& taken, const void* in, std::size_t at,
                              std::size_t count, const TranscriptPlace* after)
{
    std::vector<std::shared_ptr<TranscriptPlace>> carried;
    for (const std::weak_ptr<TranscriptPlace>& each : from)
        if (std::shared_ptr<TranscriptPlace> place = each.lock())
            carried.push_back(std::move(place));
    std::sort(carried.begin(), carried.end(),
              [](const auto& one, const auto& other) { return one->m_taken < other->m_taken; });
    // Lines put in at AFTER later stand before those put in at them, and those put in at the places
    // taken after AFTER, after them.
    const std::uint64_t before = after ? after->m_taken : taken;
    for (const std::weak_ptr<TranscriptPlace>& each : to)
        if (const std::shared_ptr<TranscriptPlace> place = each.lock(); place && place->m_taken > before)
            place->m_taken += carried.size();
    taken += carried.size();
    std::uint64_t next = before;
    for (const std::shared_ptr<TranscriptPlace>& place : carried) {
        place->m_in = in;
        place->m_taken = ++next;
        // One past the lines passed on stands after them, wherever it stood: one of a script that
        // has ended since, whose lines stand nowhere among those of the one being recorded, or one
        // among lines kept in the place of its line before, a line made since standing for its work.
        place->m_index = at + std::min(place->m_index, count);
        to.push_back(place);
    }
}

std::shared_ptr<TranscriptPlace> TranscriptMgr::placeAfterTheLines()
{
    std::lock_guard lock(m_mutex);
    return TranscriptPlace::take(m_places, m_placesTaken, nullptr, m_script.load(), m_lines.size());
}

void TranscriptMgr::placeWhere(TranscriptPlace& place, const TranscriptPlace& at)
{
    std::lock_guard lock(m_mutex);
    // Taken as AT was, it is moved on by what is put in at AT no more than AT is by what is put in
    // at it.
    place.m_script = at.m_script;
    place.m_index = at.m_index;
    place.m_taken = at.m_taken;
}

void TranscriptMgr::addTranscriptEntry(TranscriptPlace& place, std::wstring_view line)
{
    if (!recording() || isBlankText(line))
        return;
    auto entry = asOneLine(line);
    std::lock_guard lock(m_mutex);
    if (place.m_script != m_script.load())
        return;
    const std::size_t at = std::min(place.m_index, m_lines.size());
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    TranscriptPlace::putIn(m_places, place, at, 1);
}

std::vector<std::wstring> TranscriptMgr::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::size_t TranscriptMgr::lineCount() const
{
    std::lock_guard lock(m_mutex);
    return m_lines.size();
}

std::wstring TranscriptMgr::script() const
{
    std::wstring text;
    for (const auto& line : lines()) {
        text += line;
        text += L'\n';
    }
    return text;
}

void TranscriptMgr::clearLines()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
    // What was written stands for nothing kept from now on; what was held back then, not written
    // yet, stands before those lines.
    ++m_linesBegun;
    TranscriptPlace::sendToTheStart(m_places);
}

std::shared_ptr<ScriptDebugInfo> TranscriptMgr::activeScriptDebugInfo() const
{
    std::lock_guard lock(m_mutex);
    return m_debugInfo;
}

std::vector<std::wstring> TranscriptMgr::splitLines(std::wstring_view script)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const wchar_t c = script[i];
        if (!isLineBreak(c))
            continue;
        lines.emplace_back(script.substr(start, i - start));
        if (c == L'\r' && i + 1 < script.size() && script[i + 1] == L'\n')
            ++i;
        start = i + 1;
    }
    if (start < script.size())
        lines.emplace_back(script.substr(start));
    return lines;
}

Status TranscriptMgr::replayScript(std::wstring_view script, std::size_t stepLine)
{
    return replayScript(splitLines(script), stepLine);
}

Status TranscriptMgr::replayScript(const std::vector<std::wstring>& lines, std::size_t stepLine)
{
    auto info = std::make_shared<ScriptDebugInfo>();
    info->stepLine = stepLine;
    info->lineCount = lines.size();
    ReplayScope scope(m_replaying, m_debugInfo, m_mutex, info);
    notify([](IReplayObserver& observer) { observer.onBeginReplayScript(); });

    Status status;
    TextCommandMgr::Options options;
    options.record = false;
    for (std::size_t index = stepLine > 0 ? stepLine - 1 : 0; index < lines.size(); ++index) {
        const std::wstring& line = lines[index];
        const auto start = std::find_if_not(line.begin(), line.end(), isBlank);
        if (start == line.end() || *start == commentChar)
            continue;
        info->currentLine = index + 1;
        notify([&line](IReplayObserver& observer) { observer.onBeginReplayCommand(line); });
        const auto result = TextCommandMgr::get().executeCommand(line, options);
        notify([&line, &result](IReplayObserver& observer) { observer.onEndReplayCommand(line, result); });
        if (!result.succeeded()) {
            status.addError(L"Line " + std::to_wstring(index + 1) + L": " + result.message());
            status.exitCode(result.code());
            break;
        }
    }
    notify([&status](IReplayObserver& observer) { observer.onEndReplayScript(status); });
    return status;
}

void TranscriptMgr::add(IReplayObserver* observer)
{
    std::lock_guard lock(m_mutex);
    m_observers.push_back({observer, ++m_turns});
}

void TranscriptMgr::remove(IReplayObserver* observer)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [observer](const Listening& each) { return each.observer == observer; });
}

void TranscriptMgr::notify(const std::function<void(IReplayObserver&)>& call)
{
    std::vector<Listening> snapshot;
    {
        std::lock_guard lock(m_mutex);
        snapshot = m_observers;
    }
    // Each is told whatever one told before it throws.
    FirstThrow thrown;
    for (const Listening& listening : snapshot) {
        {
            // An observer may have left, even died, during an earlier call, and another may have
            // come at its address since: that one listens from a later turn.
            std::lock_guard lock(m_mutex);
            if (std::find(m_observers.begin(), m_observers.end(), listening) == m_observers.end())
                continue;
        }
        if (listening.observer->transcriptType() == eTextCommands)
            thrown.run([&] { call(*listening.observer); });
    }
    thrown.rethrow();
}

IReplayObserver::IReplayObserver(int transcriptType)
    : m_transcriptType(transcriptType)
{
    TranscriptMgr::get().add(this);
}

IReplayObserver::IReplayObserver(const IReplayObserver& other)
    : m_transcriptType(other.m_transcriptType)
{
    TranscriptMgr::get().add(this);
}

IReplayObserver::~IReplayObserver()
{
    TranscriptMgr::get().remove(this);
}

namespace {

/// A trigger or a guard alive on this thread that holds back the lines of the triggers made while
/// it lives; a guard has no trigger.
struct Holder {
    const void* identity;
    TranscriptTrigger* trigger;
    /// Raised by a holder that goes on another thread, which may not touch this thread's holders
    /// (the thread may have ended): this thread drops it before it next looks.
    std::shared_ptr<std::atomic<bool>> goneElsewhere;
};

/// Innermost last, without the holders that went on another thread. A holder may go before one
/// made after it, so each leaves by its identity.
std::vector<Holder>& holders()
{
    thread_local std::vector<Holder> held;
    std::erase_if(held, [](const Holder& each) { return each.goneElsewhere->load(); });
    return held;
}

/// Makes the holder the innermost of this thread; answers its mark for a leave from elsewhere.
std::shared_ptr<std::atomic<bool>> enter(const void* identity, TranscriptTrigger* trigger)
{
    auto goneElsewhere = std::make_shared<std::atomic<bool>>(false);
    holders().push_back({identity, trigger, goneElsewhere});
    return goneElsewhere;
}

/// Takes the holder out of this thread's holders, or, where another thread made it, marks it gone
/// for that one.
void leave(const void* identity, std::atomic<bool>& goneElsewhere)
{
    auto& held = holders();
    const auto found =
        std::find_if(held.rbegin(), held.rend(), [identity](const Holder& each) { return each.identity == identity; });
    if (found != held.rend())
        held.erase(std::next(found).base());
    else
        goneElsewhere = true;
}

/// Whether the holder IDENTITY lives among those of this thread, the one that made it.
bool livesHere(const void* identity)
{
    const auto& held = holders();
    return std::any_of(held.begin(), held.end(), [identity](const Holder& each) { return each.identity == identity; });
}

/// The holder nearest TRIGGER in HELD: its OWNER where that one lives here with no guard between,
/// else the innermost holder made before it, or the innermost of all for a trigger that holds
/// nothing back itself; null when none lives.
const Holder* nearestHolderOf(const std::vector<Holder>& held, const TranscriptTrigger* trigger,
                              const TranscriptTrigger* owner)
{
    auto below =
        std::find_if(held.rbegin(), held.rend(), [trigger](const Holder& each) { return each.identity == trigger; });
    below = below == held.rend() ? held.rbegin() : std::next(below);
    for (auto at = below; owner && at != held.rend() && at->trigger; ++at)
        if (at->identity == owner)
            return &*at;
    return below != held.rend() ? &*below : nullptr;
}

/// The first holder of HELD from FROM outward that FITS; null where none does.
template <typename Fits>
const Holder* outwardFrom(const std::vector<Holder>& held, const Holder* from, Fits fits)
{
    if (!from)
        return nullptr;
    // The innermost stands last.
    for (auto index = static_cast<std::size_t>(from - held.data()) + 1; index-- > 0;)
        if (fits(held[index]))
            return &held[index];
    return nullptr;
}

/// What holds back the lines of a trigger whose nearest holder is NEAREST: that one, or, where it
/// left no line, the first holder outward that is a guard or did not; null when none is.
const Holder* holderOf(const std::vector<Holder>& held, const Holder* nearest)
{
    return outwardFrom(held, nearest, [](const Holder& each) { return !each.trigger || !each.trigger->leftNoLine(); });
}

const Holder* holderOf(const std::vector<Holder>& held, const TranscriptTrigger* trigger,
                       const TranscriptTrigger* owner)
{
    return holderOf(held, nearestHolderOf(held, trigger, owner));
}

const Holder* holderOf(const TranscriptTrigger* trigger, const TranscriptTrigger* owner)
{
    return holderOf(holders(), trigger, owner);
}

/// The first trigger of HELD from FROM outward that did not leave its line, past the guards; null
/// where none is.
const Holder* pastGuards(const std::vector<Holder>& held, const Holder* from)
{
    return outwardFrom(held, from, [](const Holder& each) { return each.trigger && !each.trigger->leftNoLine(); });
}

/// What stands for what BY holds back: BY, where its own line is yet to be asked for or was written
/// on its own among the lines kept; or, where BY's line was asked for and held back, what stands
/// for BY's line (`whatStandsForItsLine`): what holds that back, past guards too, whose line is
/// that of what holds them back, or, where nothing holds it back now, the line gone since that held
/// it back as it was made; nothing where nothing ends the search, and a guard's silence where a
/// guard with no standing line past it does. BY is the trigger past the guards that hold back a
/// line, which UNDERAGUARD tells is held back by a guard where BY is null.
TranscriptTrigger::StandsForItsLine whatStandsFrom(TranscriptTrigger* by, bool underAGuard)
{
    // A line asked for and not held back that a search reaches past the lines that left none was
    // written on its own among the lines kept: it stands for what it holds back there. What holds
    // BY back lives further out on this thread, which ends the search.
    if (by && by->asked() && by->holdsBackItsLine())
        return by->whatStandsForItsLine();
    return {by, !by && underAGuard};
}

/// Guards what the hand-overs of lines are held back through, and the making of each: the threads of
/// the lines they held back read them, and the threads that their triggers go on write them, while
/// the thread that made those triggers records.
std::mutex handOversLock;

} // namespace

/// The hand-over of a trigger's line, which outlives the trigger for the lines made under it. Held
/// back by another trigger's line, its line stands only as that one does, which that one's
/// hand-over tells in turn, or while that line is still to come: a line that never comes stands for
/// nothing it held back.
struct TranscriptTrigger::HandOver : ScriptMark {
    /// The hand-over of the trigger whose line held its line back as it was asked for, or that
    /// keeps its line among its held lines now; null where its line was written on its own,
    /// silenced by a guard, or kept and handed on to the transcript, a guard or a taker.
    std::shared_ptr<const HandOver> through;
    /// Lives while the line of THROUGH is still to be asked for, and tells its trigger.
    std::weak_ptr<TranscriptTrigger* const> whileThatIsToCome;

    /// Stands from now on as the line of BY does, kept by it; as handed over where BY is null.
    void keptBy(TranscriptTrigger* by)
    {
        heldBackBy(by ? by->handOver() : nullptr, by ? by->toCome() : std::weak_ptr<TranscriptTrigger* const>());
    }

    /// Stands from now on as the line of THAT does, or while that line is to come (TOCOME); as
    /// handed over where THAT is null. Lines asked on the threads of each other's holders may hold
    /// each other back: where THAT leads back to this one, none of them comes, and it stands for
    /// nothing.
    void heldBackBy(std::shared_ptr<const HandOver> that, std::weak_ptr<TranscriptTrigger* const> toCome)
    {
        const std::lock_guard lock(handOversLock);
        holdBackBy(std::move(that), std::move(toCome));
    }

    /// Sets its mark as VALUE says (`set`), and has it stand as `heldBackBy` says, in one step: a
    /// reader on another thread never finds the new mark with what held back the line before.
    void markHeldBackBy(bool value, std::shared_ptr<const HandOver> that,
                        std::weak_ptr<TranscriptTrigger* const> toCome)
    {
        const std::lock_guard lock(handOversLock);
        set(value);
        holdBackBy(std::move(that), std::move(toCome));
    }

    /// Whether its line was handed over among the lines kept and stands there: written on its own,
    /// silenced by a guard, or held back by a line still to come or that stands in turn. Each step
    /// leads outward, to the line that held the one before back.
    bool stands() const
    {
        const std::lock_guard lock(handOversLock);
        return whereItStands() != nullptr;
    }

    /// Whether it goes on with the lines that the trigger whose hand-over is BY kept, as that one
    /// hands them on: held back by BY's line still, or held back since by a line that never came.
    bool goesOnWith(const HandOver* by) const
    {
        const std::lock_guard lock(handOversLock);
        return through.get() == by || !whereItStands();
    }

    /// The trigger whose line, still to be asked for, holds back the line of the hand-over where it
    /// stands; null where it stands on its own, or nowhere.
    TranscriptTrigger* lineToComeItStandsThrough() const
    {
        const std::lock_guard lock(handOversLock);
        const HandOver* where = whereItStands();
        const std::shared_ptr<TranscriptTrigger* const> toCome = where ? where->whileThatIsToCome.lock() : nullptr;
        return toCome ? *toCome : nullptr;
    }

private:
    /// What `heldBackBy` does, under the lock of the hand-overs.
    void holdBackBy(std::shared_ptr<const HandOver> that, std::weak_ptr<TranscriptTrigger* const> toCome)
    {
        for (const HandOver* at = that.get(); at; at = at->through.get())
            if (at == this) {
                that = standsForNothing();
                toCome.reset();
                break;
            }
        through = std::move(that);
        whileThatIsToCome = std::move(toCome);
    }

    /// The hand-over, itself or one outward, where its line stands: written on its own or silenced
    /// by a guard, or held back by a line still to come; null where it stands nowhere.
    const HandOver* whereItStands() const
    {
        for (const HandOver* at = this; at->holds(); at = at->through.get())
            if (!at->through || !at->whileThatIsToCome.expired())
                return at;
        return nullptr;
    }

    /// Never handed over.
    static std::shared_ptr<const HandOver> standsForNothing()
    {
        static const auto nothing = std::make_shared<const HandOver>();
        return nothing;
    }
};

TranscriptTrigger::TranscriptTrigger(bool holdsNestedLines)
    : m_holdsNestedLines(holdsNestedLines)
    , m_nested(!holders().empty())
{
    // What holds back its line as it is made, should that go before its line is asked for.
    if (m_nested) {
        const auto& held = holders();
        if (const Holder* by = holderOf(held, &held.back()); by && by->trigger)
            m_madeUnder = by->trigger->handOver();
        else
            m_madeUnderAGuard = by != nullptr;
        // Whichever of them it passes on what it kept to as it goes, it was made there among its lines.
        for (auto each = held.rbegin(); each != held.rend(); ++each)
            if (each->trigger)
                m_madeAt.push_back(each->trigger->placeAfterHeldLines());
    }
    if (m_holdsNestedLines)
        m_goneElsewhere = enter(this, this);
}

TranscriptTrigger::~TranscriptTrigger()
{
    // What it passes on goes to what holds it back, or to its nearest holder where that one has left
    // no line but passes on what it keeps: standing for none of it, that one takes it among its own
    // lines where this one was made, or after them where it was made since, and passes them all on
    // in turn in the order made.
    const auto passesTo = [this]() -> const Holder* {
        const auto& held = holders();
        const Holder* const nearest = nearestHolderOf(held, this, m_owner);
        const TranscriptTrigger* const by = nearest ? nearest->trigger : nullptr;
        return by && by->m_passesOnHeldLines && by->m_keepsHeldLines ? nearest : holderOf(held, nearest);
    };
    const std::uint64_t script = TranscriptMgr::get().m_script.load();
    std::shared_ptr<TranscriptPlace> passedOnAt;
    const auto madeAmongTheLinesOf = [this, script](const TranscriptTrigger& next) -> std::shared_ptr<TranscriptPlace> {
        // The innermost first: one carried there as the holder it stood among went stands where
        // that one's lines went.
        for (const std::shared_ptr<TranscriptPlace>& place : m_madeAt) {
            if (place->m_in != &next)
                continue;
            if (place->m_script != script) {
                // Made in a script that has ended since, it was made before all the lines of the one
                // being recorded, and before the places taken among them since.
                place->m_script = script;
                place->m_index = 0;
            }
            return place;
        }
        return nullptr;
    };
    const auto placeAmongTheLinesOf = [&passedOnAt, &madeAmongTheLinesOf](TranscriptTrigger& next) -> TranscriptPlace& {
        if (!passedOnAt)
            passedOnAt = madeAmongTheLinesOf(next);
        if (!passedOnAt)
            passedOnAt = next.placeAfterHeldLines();
        return *passedOnAt;
    };
    // The lines that wait among its held lines for their work to be done are kept now, by what
    // holds each back, as they would be then: going first, it would leave them out of what it
    // leaves. Passing what it kept on, having left no line or none yet, it keeps them among what
    // it passes on, in the order they were asked for; passing it on to a holder that keeps lines,
    // it has them wait there instead, where each was asked among what it passes on: a line made
    // since may still stand for their work. Going on another thread, whose holders are not those of
    // the one that made it, it keeps those that it holds back still, or passes on.
    TranscriptTrigger* waitOn = nullptr;
    // The lines that wait on there, each with where it was asked among its held lines.
    std::vector<std::pair<std::shared_ptr<TranscriptTrigger* const>, std::size_t>> waitingOn;
    if (!m_linesToKeep.empty()) {
        const bool goesWhereItWasMade = livesHere(this);
        const bool passesOn = !handedOver() && m_passesOnHeldLines;
        const Holder* const to = goesWhereItWasMade && passesOn ? passesTo() : nullptr;
        TranscriptTrigger* const next = to ? to->trigger : nullptr;
        for (const std::weak_ptr<TranscriptTrigger* const>& each : std::exchange(m_linesToKeep, {})) {
            const std::shared_ptr<TranscriptTrigger* const> waiting = each.lock();
            if (!waiting)
                continue;
            if (!goesWhereItWasMade) {
                if (!leftNoLine() || passesOn)
                    (*waiting)->keepItsLineWith(this);
            } else if (passesOn && next) {
                (*waiting)->m_waitsIn = next->linesWaitHere();
                // One asked in a script that has ended since is kept nowhere, and keeps its place in
                // that one; one of the script being recorded waits among its held lines, where it was
                // asked or passed on to it.
                if (const std::optional<std::size_t> asked = placeAmongHeldLines(*(*waiting)->m_lineToKeepAt)) {
                    waitOn = next;
                    waitingOn.emplace_back(waiting, *asked);
                }
                next->m_linesToKeep.push_back(each);
            } else {
                (*waiting)->keepItsLineWith(passesOn ? this : (*waiting)->holder());
            }
        }
    }
    // A place among its held lines puts nothing in a trigger made later at its address.
    for (const std::weak_ptr<TranscriptPlace>& each : m_places)
        if (const std::shared_ptr<TranscriptPlace> place = each.lock())
            place->m_in = nullptr;
    keepItsLineWith(keeperOfItsLine());
    // How many lines it passed on, and where those stand among the lines of a holder that stands.
    std::size_t passedOn = 0;
    std::optional<std::size_t> passedOnFrom;
    // What it kept in a script that has ended since is no line of the one being recorded.
    // Going on another thread, it is held back by none of that one's holders, which hold back only
    // the lines made under them, nor by those of the one that made it, which it may not touch: it
    // passes on as where no holder lives. Passing on none, it passes on where its lines would stand
    // all the same: the places among them, of the holders made under it, stand there.
    const bool passesOn = !handedOver() && m_passesOnHeldLines;
    const bool passesLinesOn = passesOn && !m_heldLines.empty() && m_keptIn == script;
    if (const Holder* holder = passesOn && (!m_holdsNestedLines || livesHere(this)) ? passesTo() : nullptr) {
        // A guard silences what it holds back.
        if (TranscriptTrigger* const next = holder->trigger) {
            std::shared_ptr<TranscriptPlace> madeAt;
            TranscriptPlace* at = nullptr;
            std::size_t from = 0;
            if (next->leftNoLine()) {
                at = &placeAmongTheLinesOf(*next);
                from = next->placeAmongHeldLines(*at).value_or(0);
            } else {
                // Made there, it passes them on after the lines as they reached that one, yet
                // before what was asked for there since it was made and kept at its place; made
                // before that one, which holds nothing back, or on another thread, after its lines.
                madeAt = madeAmongTheLinesOf(*next);
                const std::optional<std::size_t> made = madeAt ? next->placeAmongHeldLines(*madeAt) : std::nullopt;
                const std::optional<std::size_t> reached =
                    next->m_reachedTo ? next->placeAmongHeldLines(*next->m_reachedTo) : std::nullopt;
                if (made)
                    at = reached && *reached > *made ? next->m_reachedTo.get() : madeAt.get();
                from = made ? std::max(*made, reached.value_or(0))
                            : (next->m_keptIn == script ? next->m_heldLines.size() : 0);
                if (passesLinesOn)
                    passedOnFrom = from;
            }
            if (passesLinesOn) {
                passedOn = m_heldLines.size();
                if (at)
                    next->keepLinesAt(*at, std::move(m_heldLines));
                else
                    next->keep(std::move(m_heldLines));
                handKeptLinesOn(next);
            }
            TranscriptPlace::carryOn(m_places, next->m_places, next->m_placesTaken, next, from, passedOn, at);
        } else if (passesLinesOn) {
            handKeptLinesOn(nullptr);
        }
    } else if (passesLinesOn) {
        // Taken by no holder, its holders having gone or living on another thread, what it kept is
        // its work, which the line it was made under stands for where that was handed over among the
        // lines kept and stands there, as it would for a line asked now, and which the guard it was
        // made under silences: it stands as that line does, and is written otherwise.
        const bool stoodFor = m_madeUnderAGuard || (m_madeUnder && m_madeUnder->stands());
        handKeptLinesOn(nullptr, stoodFor ? m_madeUnder : nullptr);
        if (!stoodFor)
            for (const std::wstring& line : m_heldLines)
                TranscriptMgr::get().addTranscriptEntry(line);
    }
    // The lines that wait on stand there where each was asked among the lines put in, which stand
    // before the place they were put in at. Among the lines of a holder that stands, they stand
    // there only where it has left no line by the time their work is done, and after its lines
    // otherwise, in the order they reach it.
    for (const auto& [waiting, asked] : waitingOn) {
        const bool stands = !waitOn->leftNoLine();
        std::size_t from = 0;
        if (!stands)
            from = placeAmongTheLinesOf(*waitOn).m_index - passedOn;
        else if (passedOnFrom)
            from = *passedOnFrom;
        else
            from = waitOn->m_keptIn == script ? waitOn->m_heldLines.size() : 0;
        const std::uint64_t askedThen = (*waiting)->m_lineToKeepAt->m_asked;
        (*waiting)->m_lineToKeepAt =
            TranscriptPlace::take(waitOn->m_places, waitOn->m_placesTaken, waitOn, script, from + asked);
        (*waiting)->m_lineToKeepAt->m_asked = askedThen;
        (*waiting)->m_keptThereOnlyOnceItsKeeperLeftNoLine = stands;
    }
    if (m_holdsNestedLines)
        leave(this, *m_goneElsewhere);
    // Its line never comes: what waits for it reads so as it is told, and what it tells may wait
    // for the line again, which is told at once. Nobody is left to hear what that throws.
    m_toCome.reset();
    FirstThrow dropped;
    while (!m_onceAsked.empty())
        dropped.run([this] { tellWhatWaitsForItsLine(); });
}

void TranscriptTrigger::keepItsLineWith(TranscriptTrigger* keeper)
{
    // Its work done, or its keeper going first, its line stands where it was asked for among the
    // lines kept, unless a line made since stands for that work, where the lines it kept, of the
    // work that line does not stand for, stand there instead; one asked in a script that ended
    // since is no line of the one being recorded.
    m_waitsToBeKept.reset();
    std::optional<std::wstring> line = std::exchange(m_lineToKeep, std::nullopt);
    if (!line || m_lineToKeepAt->m_script != TranscriptMgr::get().m_script.load())
        return;
    // With no keeper, its holders having left no line since, what it kept is written on its own, as
    // what nothing holds back is; a guard silences it.
    if (!keeper && isHeldBack())
        return;
    TranscriptPlace* const at =
        keeper && m_keptThereOnlyOnceItsKeeperLeftNoLine && !keeper->leftNoLine() ? nullptr : m_lineToKeepAt.get();
    // Kept after its keeper's lines, also at a place among another's, what it keeps stands before
    // what was asked for or made there since.
    bool keptAfterThem = keeper && (!at || at->m_in != keeper);
    if (!stoodForByALineMadeSince()) {
        if (keeper) {
            handItsLineTo(*keeper, std::move(*line), at);
        } else {
            markHandedOver(true);
            TranscriptMgr::get().addTranscriptEntry(*line);
        }
    } else {
        std::vector<std::wstring> held = std::exchange(m_heldLines, {});
        // The line made since standing for all its work, it may keep nothing.
        keptAfterThem = keptAfterThem && !held.empty();
        if (keeper && at)
            keeper->keepLinesAt(*at, std::move(held));
        else if (keeper)
            keeper->keep(std::move(held));
        else
            for (const std::wstring& each : held)
                TranscriptMgr::get().addTranscriptEntry(each);
        handKeptLinesOn(keeper);
    }
    if (keptAfterThem)
        keeper->placesTakenAfterMovePast(*m_lineToKeepAt);
}

void TranscriptTrigger::placesTakenAfterMovePast(const TranscriptPlace& asked)
{
    // None of the script being recorded stands past its end; one of a script that has ended since
    // is kept nowhere, wherever it stands.
    const std::size_t end = m_heldLines.size();
    for (const std::weak_ptr<TranscriptPlace>& each : m_places)
        if (const std::shared_ptr<TranscriptPlace> place = each.lock(); place && place->m_asked > asked.m_asked)
            place->m_index = end;
}

TranscriptTrigger* TranscriptTrigger::keeperOfItsLine() const
{
    // Where its line waits among the held lines of a holder, it stands among them, where it was
    // asked for: that one keeps it where it has not left its line, also where this one goes on
    // another thread, among whose holders none of those that held it back stand, and where it has
    // left no line since but passes them on, rather than have it stand before them all. Where that
    // one left no line and drops what it kept, what holds it back now keeps it.
    const std::shared_ptr<TranscriptTrigger* const> in = m_waitsIn.lock();
    if (!in)
        return holder();
    // Among the holders of its thread, where that one stands further out, a holder between them,
    // passed over as its line was asked for, that has handed its own line over since holds it back
    // now: that line stands for its work.
    const auto& held = holders();
    const auto at = [&held](const void* identity) {
        return std::find_if(held.begin(), held.end(),
                            [identity](const Holder& each) { return each.identity == identity; });
    };
    if (const auto itself = at(this), keeper = at(*in); itself != held.end() && keeper < itself)
        if (const Holder* const by = holderOf(held, nearestHolderOf(held, this, m_owner)); by && by > &*keeper)
            return by->trigger;
    return (*in)->m_passesOnHeldLines || !(*in)->leftNoLine() ? *in : holder();
}

std::weak_ptr<TranscriptTrigger* const> TranscriptTrigger::linesWaitHere()
{
    if (!m_linesWaitHere)
        m_linesWaitHere = std::make_shared<TranscriptTrigger* const>(this);
    return m_linesWaitHere;
}

void TranscriptTrigger::keep(std::vector<std::wstring> lines)
{
    if (!m_keepsHeldLines)
        return;
    const std::uint64_t script = TranscriptMgr::get().m_script.load();
    if (std::exchange(m_keptIn, script) != script) {
        m_heldLines.clear();
        m_keptHandOvers.clear();
    }
    // Nothing reaching it, the lines put in since they last did stay past where they reached.
    if (lines.empty())
        return;
    m_heldLines.insert(m_heldLines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    if (!m_reachedTo)
        m_reachedTo = TranscriptPlace::take(m_places, m_placesTaken, this, script, m_heldLines.size());
    m_reachedTo->m_script = script;
    m_reachedTo->m_index = m_heldLines.size();
}

void TranscriptTrigger::handItsLineTo(TranscriptTrigger& keeper, std::wstring line, TranscriptPlace* at)
{
    // It stands as the one that keeps it.
    const std::shared_ptr<HandOver> handedOver = handOver();
    handedOver->keptBy(&keeper);
    if (at)
        keeper.keepLinesAt(*at, {std::move(line)});
    else
        keeper.keep({std::move(line)});
    if (keeper.m_keepsHeldLines)
        keeper.m_keptHandOvers.push_back(handedOver);
}

void TranscriptTrigger::handKeptLinesOn(TranscriptTrigger* to, const std::shared_ptr<const HandOver>& standingFor)
{
    // A line handed over since on its own, or elsewhere where it stands, follows that; one held back
    // since by a line that never came stands as the line it kept here does, which goes on.
    const std::shared_ptr<const HandOver> handedOver = handOverIfMade();
    for (const std::weak_ptr<HandOver>& each : std::exchange(m_keptHandOvers, {}))
        if (const std::shared_ptr<HandOver> kept = each.lock(); kept && kept->goesOnWith(handedOver.get())) {
            if (to)
                kept->keptBy(to);
            else
                kept->heldBackBy(standingFor, {});
            if (to && to->m_keepsHeldLines)
                to->m_keptHandOvers.push_back(kept);
        }
}

std::shared_ptr<TranscriptPlace> TranscriptTrigger::placeAfterHeldLines()
{
    const std::uint64_t script = TranscriptMgr::get().m_script.load();
    return TranscriptPlace::take(m_places, m_placesTaken, this, script, m_keptIn == script ? m_heldLines.size() : 0);
}

void TranscriptTrigger::keepLinesAt(TranscriptPlace& place, std::vector<std::wstring> lines)
{
    const std::uint64_t script = TranscriptMgr::get().m_script.load();
    if (place.m_in != this || place.m_script != script || lines.empty() || !m_keepsHeldLines) {
        keep(std::move(lines));
        return;
    }
    if (std::exchange(m_keptIn, script) != script) {
        m_heldLines.clear();
        m_keptHandOvers.clear();
    }
    const std::size_t at = std::min(place.m_index, m_heldLines.size());
    const std::size_t count = lines.size();
    m_heldLines.insert(m_heldLines.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(lines.begin()),
                       std::make_move_iterator(lines.end()));
    TranscriptPlace::putIn(m_places, place, at, count);
}

std::optional<std::size_t> TranscriptTrigger::placeAmongHeldLines(const TranscriptPlace& place) const
{
    const std::uint64_t script = TranscriptMgr::get().m_script.load();
    if (place.m_in != this || place.m_script != script)
        return std::nullopt;
    return std::min(place.m_index, m_keptIn == script ? m_heldLines.size() : 0);
}

std::shared_ptr<TranscriptPlace> TranscriptTrigger::placeAt(const TranscriptPlace& at)
{
    const std::optional<std::size_t> index = placeAmongHeldLines(at);
    if (!index)
        return placeAfterHeldLines();
    // AT stands in the script being recorded, which the new place is of too, whether or not this
    // trigger has kept a line of it yet.
    return TranscriptPlace::take(m_places, m_placesTaken, this, at.m_script, *index);
}

std::vector<std::wstring> TranscriptTrigger::takeHeldLines()
{
    // What it held goes elsewhere: a place taken among those lines stands at the start of what it
    // keeps from now on.
    TranscriptPlace::sendToTheStart(m_places);
    // Their taker settles where they go: they stand as handed over.
    handKeptLinesOn(nullptr);
    std::vector<std::wstring> lines = std::exchange(m_heldLines, {});
    if (m_keptIn != TranscriptMgr::get().m_script.load())
        lines.clear();
    return lines;
}

TranscriptTrigger* TranscriptTrigger::holder() const
{
    const Holder* held = holderOf(this, m_owner);
    return held ? held->trigger : nullptr;
}

bool TranscriptTrigger::isHeldBack() const
{
    return holderOf(this, m_owner) != nullptr;
}

TranscriptTrigger::StandsForItsLine TranscriptTrigger::whatStandsForItsLine() const
{
    if (!holdsBackItsLine())
        return {};
    // Held back by nothing that lives now, it is stood for by the line that held it back as it was
    // made, gone before the work under it was done, where that one was handed over among the lines
    // kept and stands there, or silenced by the guard it was made under, as its line was as it was
    // asked for.
    if (!isHeldBack())
        return {nullptr, m_madeUnderAGuard, m_madeUnder && m_madeUnder->stands()};
    return whatStandsFrom(holderPastGuards(), true);
}

TranscriptTrigger* TranscriptTrigger::lineToComeThatHoldsItBack() const
{
    return whatStandsForItsLine().lineToCome;
}

bool TranscriptTrigger::silencedByAGuard() const
{
    return whatStandsForItsLine().silencedByAGuard;
}

bool TranscriptTrigger::linesMadeNowStandWithoutTheirOwn()
{
    // No holder has a null identity: the search starts at the innermost of all.
    const auto& held = holders();
    const Holder* holder = holderOf(held, nullptr, nullptr);
    const Holder* found = pastGuards(held, holder);
    return static_cast<bool>(whatStandsFrom(found ? found->trigger : nullptr, holder != nullptr));
}

TranscriptTrigger* TranscriptTrigger::holderPastGuards() const
{
    const auto& held = holders();
    const Holder* found = pastGuards(held, holderOf(held, this, m_owner));
    return found ? found->trigger : nullptr;
}

bool TranscriptTrigger::handedOver() const
{
    const std::lock_guard lock(handOversLock);
    return m_handedOver && m_handedOver->holds();
}

bool TranscriptTrigger::passedOver() const
{
    return m_passedOver.holds() && m_passedOverBy && m_passedOverBy->stands();
}

bool TranscriptTrigger::keepsHeldLinesNow() const
{
    // Its line, written on its own or dropped, stands for what it holds back, or nothing does: where
    // it is kept once its work is done, or passes them on, they may stand in its place.
    return m_keepsHeldLines && (!m_keepsItsLineOnceItsWorkIsDone || m_lineToKeep || m_passesOnHeldLines);
}

bool TranscriptTrigger::stoodForByALineMadeSince() const
{
    return m_stoodForIn == TranscriptMgr::get().m_script.load();
}

std::shared_ptr<TranscriptTrigger::HandOver> TranscriptTrigger::handOver()
{
    const std::lock_guard lock(handOversLock);
    if (!m_handedOver)
        m_handedOver = std::make_shared<HandOver>();
    return m_handedOver;
}

std::shared_ptr<TranscriptTrigger::HandOver> TranscriptTrigger::handOverIfMade() const
{
    const std::lock_guard lock(handOversLock);
    return m_handedOver;
}

std::shared_ptr<const ScriptMark> TranscriptTrigger::handedOverMark()
{
    return handOver();
}

std::shared_ptr<const TranscriptTrigger::HandOver> TranscriptTrigger::handOverOfItsLine()
{
    return handOver();
}

bool TranscriptTrigger::stands(const HandOver& handOver)
{
    return handOver.stands();
}

TranscriptTrigger* TranscriptTrigger::lineToComeItStandsThrough(const HandOver& handOver)
{
    return handOver.lineToComeItStandsThrough();
}

std::weak_ptr<const void> TranscriptTrigger::whileItsLineIsToCome()
{
    return toCome();
}

std::weak_ptr<TranscriptTrigger* const> TranscriptTrigger::toCome()
{
    if (m_asked)
        return {};
    if (!m_toCome)
        m_toCome = std::make_shared<TranscriptTrigger* const>(this);
    return m_toCome;
}

void TranscriptTrigger::markHandedOver(bool value, std::shared_ptr<const HandOver> through,
                                       std::weak_ptr<TranscriptTrigger* const> whileThatIsToCome)
{
    // A mark never made holds nowhere already.
    if (!value && !handOverIfMade())
        return;
    handOver()->markHeldBackBy(value, std::move(through), std::move(whileThatIsToCome));
}

void TranscriptTrigger::onceItsLineIsAsked(std::function<void()> then)
{
    if (m_asked)
        then();
    else
        m_onceAsked.push_back(std::move(then));
}

void TranscriptTrigger::comesAs(TranscriptTrigger& later)
{
    markHandedOver(true, later.handOver(), later.toCome());
    for (std::function<void()>& then : std::exchange(m_onceAsked, {}))
        later.onceItsLineIsAsked(std::move(then));
}

void TranscriptTrigger::standsWithoutItsLine()
{
    markHandedOver(true);
    tellWhatWaitsForItsLine();
}

void TranscriptTrigger::tellWhatWaitsForItsLine()
{
    // Each is told whatever one told before it throws.
    FirstThrow thrown;
    for (const std::function<void()>& then : std::exchange(m_onceAsked, {}))
        thrown.run(then);
    thrown.rethrow();
}

void TranscriptTrigger::writeTranscriptEntry()
{
    handOverItsLine();
    // Told once its line is handed over or not; where making it threw, as the trigger goes.
    tellWhatWaitsForItsLine();
}

void TranscriptTrigger::handOverItsLine()
{
    auto& transcript = TranscriptMgr::get();
    m_asked = true;
    m_toCome.reset();
    if (!transcript.recording())
        return;
    const auto& held = holders();
    const Holder* nearest = nearestHolderOf(held, this, m_owner);
    const Holder* holder = holderOf(held, nearest);
    const bool ignoresItsLine = m_nested && m_ignoreNested;
    // The holders from the nearest outward up to its holder all left no line, guards stopping the
    // search: what this one hands over stands in their place, in the script being recorded, as far
    // as it stands itself; the last line to pass them over tells. Making its line may make and end
    // triggers, which moves the holders of this thread elsewhere: they are looked up again where
    // they are told.
    const auto passOver = [this] {
        const auto& now = holders();
        const Holder* from = nearestHolderOf(now, this, m_owner);
        const Holder* upTo = holderOf(now, from);
        if (!from)
            return;
        for (auto index = static_cast<std::size_t>(from - now.data()) + 1; index-- > 0 && &now[index] != upTo;) {
            now[index].trigger->m_passedOver.set(true);
            now[index].trigger->m_passedOverBy = handOverIfMade();
        }
        // Held back by its owner past the holders made since, the only ones between that one and
        // it, it stands for their work too.
        for (auto index = static_cast<std::size_t>(from - now.data()) + 1;
             index < now.size() && now[index].identity != this; ++index)
            now[index].trigger->m_stoodForIn = TranscriptMgr::get().m_script.load();
    };
    // Nested under holders that all left no line, it writes its own, as nothing stands for it; nested
    // under none that lives here now, it is held back by the line of what held it back as it was
    // made, which went since, where that line was handed over in the script being recorded and
    // stands there, or by the guard it was made under, and writes its own otherwise.
    const bool madeUnderALineThatStands = m_madeUnderAGuard || (m_madeUnder && m_madeUnder->stands());
    m_heldBack = ignoresItsLine && (holder || (!nearest && madeUnderALineThatStands));
    if (m_heldBack) {
        // Held back: its holder's line stands for it, and the lines it held back itself go with
        // it; a guard silences them, and the holders passed over with them. Only a holder that
        // keeps them asks for it. It stands as the line that holds it back does: a trigger's, or,
        // with nothing holding it back now, the one it was made under; a guard silences it. Kept,
        // it goes with its keeper's held lines, and stands where the keeper hands them on.
        const bool kept = (m_keepsHeldLines || m_keepsItsLineOnceItsWorkIsDone) && holder && holder->trigger
                       && holder->trigger->keepsHeldLinesNow();
        if (holder && holder->trigger)
            markHandedOver(true, holder->trigger->handOver(), holder->trigger->toCome());
        else
            markHandedOver(true, holder || m_madeUnderAGuard ? nullptr : m_madeUnder);
        passOver();
        if (!kept)
            return;
        std::wstring entry;
        onCreateTextCommandTranscriptEntry(entry);
        // Making its line may have moved its keeper.
        const Holder* keeper = holderOf(this, m_owner);
        if (!keeper || !keeper->trigger || isBlankText(entry))
            return;
        if (m_keepsItsLineOnceItsWorkIsDone) {
            m_lineToKeepAt = keeper->trigger->placeAfterHeldLines();
            m_lineToKeep = std::move(entry);
            // Should its keeper go first, that one keeps it as it goes.
            m_waitsToBeKept = std::make_shared<TranscriptTrigger* const>(this);
            auto& waiting = keeper->trigger->m_linesToKeep;
            std::erase_if(waiting, [](const std::weak_ptr<TranscriptTrigger* const>& each) { return each.expired(); });
            waiting.push_back(m_waitsToBeKept);
            m_waitsIn = keeper->trigger->linesWaitHere();
        } else {
            handItsLineTo(*keeper->trigger, std::move(entry), nullptr);
        }
        return;
    }
    std::wstring entry;
    onCreateTextCommandTranscriptEntry(entry);
    // Its line is handed over only where it is kept: making it may have stopped the recording.
    markHandedOver(!isBlankText(entry) && transcript.recording());
    if (ignoresItsLine && handedOver())
        passOver();
    transcript.addTranscriptEntry(entry);
}

FunctionTranscriptTrigger::FunctionTranscriptTrigger(Producer producer, bool holdsNestedLines)
    : TranscriptTrigger(holdsNestedLines)
    , m_producer(std::move(producer))
{
}

void FunctionTranscriptTrigger::write(Producer producer)
{
    FunctionTranscriptTrigger trigger(std::move(producer));
    trigger.writeTranscriptEntry();
}

void FunctionTranscriptTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    if (m_producer)
        m_producer(entry);
}

DisableNestedTranscriptTrigger::DisableNestedTranscriptTrigger()
    : m_goneElsewhere(enter(this, nullptr))
{
}

DisableNestedTranscriptTrigger::~DisableNestedTranscriptTrigger()
{
    leave(this, *m_goneElsewhere);
}

} // namespace Kr
