#pragma once

#include "Foundation/Export.h"
#include "Foundation/Status.h"
#include "Foundation/Text/TextCommandResult.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kr {

class IReplayObserver;

/// A place among the lines of the script being recorded, for lines that are held back there and
/// put in once settled, so that they stand where what they record happened. The lines put in before
/// it, or at it through a place taken earlier, move it on, and so does each line put in at it, so
/// that the lines put in there keep their order.
class KR_PLATFORM_API TranscriptPlace {
private:
    friend class TranscriptMgr;
    friend class TranscriptTrigger;
    using Places = std::vector<std::weak_ptr<TranscriptPlace>>;

    /// Takes a place at INDEX among the lines of SCRIPT, IN a trigger's held lines or null for the
    /// transcript's own, after those taken there before (TAKEN counts them); PLACES keeps it, and
    /// forgets those that went.
    static std::shared_ptr<TranscriptPlace> take(Places& places, std::uint64_t& taken, const void* in,
                                                 std::uint64_t script, std::size_t index);
    /// COUNT lines were put in at AT through PLACE: the places of PLACES further on, or at AT but
    /// taken after it, stand after them, and so does PLACE.
    static void putIn(const Places& places, TranscriptPlace& place, std::size_t at, std::size_t count);
    /// The lines before the places of PLACES went: each stands at the start again.
    static void sendToTheStart(const Places& places);
    /// The lines among which the places of FROM stand went IN, COUNT of them put in at AT through
    /// AFTER, one of the places of TO, or after them all where AFTER is null: each stands where it
    /// stood among them, taken after AFTER, in the order they were, and before the places of TO taken
    /// since. TO keeps them; TAKEN counts its places.
    static void carryOn(const Places& from, Places& to, std::uint64_t& taken, const void* in, std::size_t at,
                        std::size_t count, const TranscriptPlace* after);

    /// The trigger among whose held lines it stands, null for the transcript's own lines and once
    /// that trigger has gone, unless it passed them on to another, among whose lines it stands then.
    const void* m_in = nullptr;
    std::uint64_t m_script = 0;
    std::size_t m_index = 0;
    std::uint64_t m_taken = 0;
    /// When the line or holder it stands for was asked for or made, counted across the transcript
    /// and every trigger, and kept where that line moves on to wait elsewhere.
    std::uint64_t m_asked = 0;
};

/// Where a replay stands. `stepLine` is the 1-based line at which the replay began, 0 for a
/// replay from the start; `currentLine` the 1-based line running now.
struct ScriptDebugInfo {
    std::size_t stepLine = 0;
    std::size_t currentLine = 0;
    std::size_t lineCount = 0;
};

/// The transcript: the text-command lines that record what the user does, and their replay.
///
/// Lines are kept only while recording, and empty lines are dropped. Every kept entry is one
/// physical line: a line break outside quotes becomes a blank and one inside quotes its escape,
/// which the tokenizer reads back as the same tokens. Replaying runs each line through
/// `Kr::TextCommandMgr` and stops at the first failure. Observers hear of both.
class KR_PLATFORM_API TranscriptMgr {
public:
    enum TranscriptType { eTextCommands = 0 };

    static TranscriptMgr& get();

    bool recording() const { return m_recording.load(); }
    /// True while the recording began as a new script rather than continuing the kept lines.
    bool isRecordingNewScript() const { return m_recordingNewScript.load(); }
    /// A new script starts with no lines; otherwise the kept lines go on.
    void startRecording(bool newScript = true);
    void stopRecording();
    /// Counts the new scripts begun: a line kept back in one is no line of a later one.
    std::uint64_t scriptCount() const { return m_script.load(); }
    /// Counts the times the kept lines began anew, with a new script or a clear: a line kept before
    /// is none of those kept since.
    std::uint64_t linesBegunCount() const { return m_linesBegun.load(); }

    /// Whether key events are recorded as well; off by default.
    bool recordKeyEvent() const { return m_recordKeyEvent.load(); }
    void recordKeyEvent(bool value) { m_recordKeyEvent = value; }
    /// Whether the replay compares the user-interface alerts with those the script expects, so that
    /// clearing or reading them would spoil the comparison; off by default.
    bool willValidateUIAlerts() const { return m_willValidateUIAlerts.load(); }
    void willValidateUIAlerts(bool value) { m_willValidateUIAlerts = value; }
    /// Lets alerts be cleared even while they are validated; off by default.
    bool forceEnableClearAllAlerts() const { return m_forceEnableClearAllAlerts.load(); }
    void forceEnableClearAllAlerts(bool value) { m_forceEnableClearAllAlerts = value; }

    /// Whether selections are written by their object paths; on by default. Without it inputs
    /// write no selection lines.
    bool selectThroughOnk() const { return m_selectThroughOnk.load(); }
    void selectThroughOnk(bool value) { m_selectThroughOnk = value; }

    /// Keeps the line while recording; otherwise, or for an empty line, does nothing.
    void addTranscriptEntry(std::wstring_view line);
    /// The place after the lines kept now, in their script: the one being recorded, or the one whose
    /// recording stopped, which goes on where it starts again without a new script.
    std::shared_ptr<TranscriptPlace> placeAfterTheLines();
    /// Has PLACE stand where AT stands now, in AT's script: the lines put in at AT from now on stand
    /// after those put in at PLACE.
    void placeWhere(TranscriptPlace& place, const TranscriptPlace& at);
    /// Keeps the line at PLACE, after those put there before, while the script of PLACE is being
    /// recorded; otherwise, or for an empty line, does nothing.
    void addTranscriptEntry(TranscriptPlace& place, std::wstring_view line);
    std::vector<std::wstring> lines() const;
    std::size_t lineCount() const;
    /// The kept lines, each ended by a line feed.
    std::wstring script() const;
    /// Drops the kept lines: a line written before stands for nothing done since, and what is held
    /// back, not written yet, stands before the lines kept from now on.
    void clearLines();

    bool replaying() const { return m_replaying.load() > 0; }
    /// Null unless a replay runs.
    std::shared_ptr<ScriptDebugInfo> activeScriptDebugInfo() const;
    /// Runs the lines from `stepLine` (1-based; 0 or 1 from the start), skipping blank and comment
    /// lines. Answers an error naming the line at the first command that fails.
    Status replayScript(const std::vector<std::wstring>& lines, std::size_t stepLine = 0);
    /// Splits the text at its line breaks and replays the lines.
    Status replayScript(std::wstring_view script, std::size_t stepLine = 0);
    /// The physical lines of a script, as a replay reads them: a line ends with a line feed, a
    /// carriage return, the two together or any other line break; a last line without one counts.
    static std::vector<std::wstring> splitLines(std::wstring_view script);

private:
    friend class IReplayObserver;
    friend class TranscriptTrigger;

    TranscriptMgr() = default;

    void add(IReplayObserver* observer);
    void remove(IReplayObserver* observer);
    /// Tells the observers that listened as it began, in the order they came, but for those that
    /// left meanwhile; one that came meanwhile, also in the place of one that left, hears nothing.
    /// Each is told whatever one told before it throws: the first throw passes on once all were.
    void notify(const std::function<void(IReplayObserver&)>& call);

    /// An observer, and the turn it came in: one that comes where another left is another.
    struct Listening {
        IReplayObserver* observer = nullptr;
        std::uint64_t turn = 0;
        bool operator==(const Listening&) const = default;
    };

    mutable std::mutex m_mutex;
    std::vector<std::wstring> m_lines;
    /// The places taken in the scripts recorded, which the lines put in before them move on.
    TranscriptPlace::Places m_places;
    std::uint64_t m_placesTaken = 0;
    std::atomic<bool> m_selectThroughOnk{true};
    std::vector<Listening> m_observers;
    std::uint64_t m_turns = 0;
    std::shared_ptr<ScriptDebugInfo> m_debugInfo;
    std::atomic<bool> m_recording{false};
    /// Counts the new scripts begun: a line held back in one is no line of a later one.
    std::atomic<std::uint64_t> m_script{0};
    std::atomic<std::uint64_t> m_linesBegun{0};
    std::atomic<bool> m_recordingNewScript{false};
    std::atomic<bool> m_recordKeyEvent{false};
    std::atomic<bool> m_willValidateUIAlerts{false};
    std::atomic<bool> m_forceEnableClearAllAlerts{false};
    std::atomic<int> m_replaying{0};
};

/// Something that holds among the lines of one script of the transcript: set, it holds while the
/// script that was being recorded, or whose recording had stopped, goes on with the lines it kept
/// then, and no longer once a new one begins or those lines are cleared, as what it marks (a line
/// handed over, or one that stands for work) is none of the lines kept since.
class ScriptMark {
public:
    ScriptMark() = default;
    ScriptMark(const ScriptMark& other)
        : m_state(other.m_state.load())
    {
    }
    ScriptMark& operator=(const ScriptMark& other)
    {
        m_state = other.m_state.load();
        return *this;
    }

    /// Holds from now on among the lines of now, where VALUE; nowhere otherwise.
    void set(bool value) { m_state = value ? TranscriptMgr::get().linesBegunCount() << 1 | 1 : 0; }
    bool holds() const
    {
        const std::uint64_t state = m_state.load();
        return (state & 1) != 0 && state >> 1 == TranscriptMgr::get().linesBegunCount();
    }

private:
    /// Whether it is set, in the lowest bit, and the count of the times the lines began anew as it
    /// was, above it: one word, read whole on any thread, as the mark of a line handed over is read
    /// on the threads of the lines it held back while its own thread records.
    std::atomic<std::uint64_t> m_state{0};
};

/// Hears when recording and replaying begin and end. Subscribes in its constructor (a copy
/// subscribes too) and leaves in its destructor, also in the middle of a notification. What one
/// throws keeps none of the others from hearing, and passes on once they all heard.
class KR_PLATFORM_API IReplayObserver {
public:
    explicit IReplayObserver(int transcriptType = TranscriptMgr::eTextCommands);
    IReplayObserver(const IReplayObserver& other);
    IReplayObserver& operator=(const IReplayObserver&) { return *this; }
    virtual ~IReplayObserver();

    int transcriptType() const { return m_transcriptType; }

protected:
    friend class TranscriptMgr;

    virtual void onBeginRecordScript() {}
    virtual void onEndRecordScript() {}
    virtual void onBeginReplayScript() {}
    virtual void onEndReplayScript(const Status&) {}
    virtual void onBeginReplayCommand(const std::wstring&) {}
    virtual void onEndReplayCommand(const std::wstring&, const TextCommandResult&) {}

private:
    int m_transcriptType;
};

/// Writes one transcript line for whatever its owner is doing. `writeTranscriptEntry` asks
/// `onCreateTextCommandTranscriptEntry` for the line only while the transcript records, and only
/// when the trigger is not nested: a trigger made while another trigger made with
/// `holdsNestedLines` (or a `DisableNestedTranscriptTrigger`) lives on the same thread is nested,
/// and writes nothing unless told with `setIgnoreNestedTrigger(false)`.
///
/// The line of a nested trigger is held back by the innermost of those, its holder, whose own line
/// stands for it, or by a holder further out whose work it is (`heldBackBy`). A holder that was asked
/// for its line and handed none over in the script being recorded (`leftNoLine`) stands for nothing:
/// what it would hold back is held back by what holds it back, or written where nothing does. A holder that may end
/// up writing none keeps the lines of the nested triggers that keep lines too (`keepHeldLines`), and
/// passes them on as it goes (`passOnHeldLines`), unless a new script has begun since it kept them.
/// A holder, or a guard, that goes on another thread than the one that made it leaves the holders of
/// that one all the same. Passing on what it kept, it passes it to none of the holders of either
/// thread (it may not touch those of the one that made it, and those of its own hold back only the
/// lines made under them): it passes those lines on as where no holder lives. So a holder made
/// under one of the thread that made it that stands there still, its line yet to come, has its
/// lines written on their own, before what that one passes on later, and that one's own line,
/// should it come, stands for them as well. A nested trigger whose holders have all gone as its
/// line is asked for is held back by the line that held it back as it was made, where that line was
/// handed over in the script being recorded and stands there (written on its own, silenced by a
/// guard, or held back by a line still to come or that stands in turn), or by the guard it was made
/// under, and writes its own otherwise.
class KR_PLATFORM_API TranscriptTrigger {
public:
    explicit TranscriptTrigger(bool holdsNestedLines = true);
    virtual ~TranscriptTrigger();
    TranscriptTrigger(const TranscriptTrigger&) = delete;
    TranscriptTrigger& operator=(const TranscriptTrigger&) = delete;

    void writeTranscriptEntry();
    /// Runs THEN once its line has been asked for (`writeTranscriptEntry`), or as the trigger goes
    /// with its line never asked for; at once where it was asked already, also as the trigger goes.
    /// By then the line is to come no more (`whileItsLineIsToCome`): work that this line, yet to
    /// come, stands for meanwhile learns then whether it came (`handedOverMark`). Each is run
    /// whatever one run before it throws: the first throw passes on once all ran, and goes no
    /// further as the trigger goes.
    void onceItsLineIsAsked(std::function<void()> then);
    /// Its line, never asked for, is to come as the line of LATER, which writes it in its place:
    /// what its line held back stands as LATER's line does, and while that is to come, and what
    /// waits for its line waits for LATER's from now on.
    void comesAs(TranscriptTrigger& later);
    /// Its line, never asked for, stands in the script being recorded for what it held back, as a
    /// line written on its own does, something else having come to stand for its work: what waits
    /// for its line is told now.
    void standsWithoutItsLine();
    /// Whether its line was handed over in the script being recorded, among the lines kept since
    /// (`ScriptMark`): written, or held back by its holder, whose line stands for it.
    bool handedOver() const;
    /// The mark that `handedOver` reads, for work that its line is to stand for: shared, it tells,
    /// also once the trigger has gone, the script its line was handed over in, whenever it is asked
    /// for that line.
    std::shared_ptr<const ScriptMark> handedOverMark();
    /// The hand-over of its line: the mark that `handedOverMark` answers, with what held its line
    /// back, so that it tells, also once the trigger has gone, whether its line stands (`stands`).
    /// Either may be read on any thread while the trigger's own records.
    struct HandOver;
    std::shared_ptr<const HandOver> handOverOfItsLine();
    /// Whether the line of HANDOVER was handed over among the lines kept and stands there: written
    /// on its own, silenced by a guard, or held back by a line still to come or that stands in turn.
    static bool stands(const HandOver& handOver);
    /// The trigger whose line, yet to be asked for, is all that the line of HANDOVER stands through
    /// now, held back by it or through the lines held back between, each by the next: what waits
    /// for that line to come waits for this one (`onceItsLineIsAsked`). Null where the line of
    /// HANDOVER stands otherwise (written on its own, or silenced by a guard), or not at all. Null
    /// too once that trigger has gone; yet the thread it goes on may free it as soon as it is
    /// answered, so that only there may it be used: elsewhere the answer only tells which one it is.
    static TranscriptTrigger* lineToComeItStandsThrough(const HandOver& handOver);
    /// Whether its line, handed over, is held back by its holder rather than written.
    bool holdsBackItsLine() const { return m_heldBack; }
    /// Whether its line was asked for (`writeTranscriptEntry`).
    bool asked() const { return m_asked; }
    /// Lives while its line is yet to be asked for, and no longer once it is or the trigger has
    /// gone: work that this line, written later, is to stand for wherever it is written tells by it
    /// that the line may still come.
    std::weak_ptr<const void> whileItsLineIsToCome();
    /// Whether its line was asked for and none was handed over in the script being recorded: as a
    /// holder it stands for nothing, and the lines made under it are held back by what holds it
    /// back, or written where nothing does.
    bool leftNoLine() const { return m_asked && !handedOver(); }
    /// Whether, having left no line, it let a line made under it be written, or held back by what
    /// holds it back, in its place, in the script being recorded, where that line stands: written on
    /// its own, silenced by a guard, or held back by a line still to come or that stands in turn.
    bool passedOver() const;
    /// What stands for its line, held back, whatever new script or clear came since it was handed
    /// over: the trigger whose line does, the line gone since that did, or the guard that silences
    /// it. Read in one search, which `lineToComeThatHoldsItBack` and `silencedByAGuard` each answer
    /// a part of.
    struct StandsForItsLine {
        /// The trigger whose line, held back, is yet to be asked for, or was written on its own
        /// among the lines kept; null where none is.
        TranscriptTrigger* lineToCome = nullptr;
        /// Whether a guard with no trigger past it whose line stands silences it, or, with nothing
        /// holding it back now, the guard it was made under, gone since.
        bool silencedByAGuard = false;
        /// Whether, with nothing holding it back now, itself or the last of the lines held back
        /// between, the line that held that one back as it was made, gone since, was handed over
        /// among the lines kept and stands there, written on its own, silenced by a guard, or held
        /// back by a line still to come or that stands in turn: that line stands for it.
        bool byALineGone = false;

        /// Whether anything stands for it.
        explicit operator bool() const { return lineToCome || silencedByAGuard || byALineGone; }
    };
    /// What stands for its line, held back, itself or through the lines held back between them, each
    /// by the next (`holdsBackItsLine`), and past the guards between, whose line is that of what holds
    /// them back (`holderPastGuards`); nothing where its line is not held back.
    StandsForItsLine whatStandsForItsLine() const;
    /// The trigger whose own line, yet to be asked for, holds back its line now, itself or through
    /// the lines held back between and past guards, or whose line among them was written on its own
    /// among the lines kept; null where none does. That line, written once its work is done among
    /// the lines kept then, or written among those kept now, stands for this one's, whatever new
    /// script or clear came since this one was handed over.
    TranscriptTrigger* lineToComeThatHoldsItBack() const;
    /// Whether its line, held back, itself or through the lines held back between, is held back by
    /// a guard with no trigger past it whose line stands: the guard silences it, whatever new script
    /// or clear came since it was handed over.
    bool silencedByAGuard() const;
    /// Whether a guard held back its line as it was made, rather than a trigger: where that guard
    /// has gone, and nothing lives to hold its line back as it is asked for, the guard's silence
    /// holds it back all the same (`holdsBackItsLine`).
    bool madeUnderAGuard() const { return m_madeUnderAGuard; }
    /// Whether a line made now on this thread would be held back by a trigger whose own line is yet
    /// to be asked for or was written on its own among the lines kept, or silenced by a guard, itself
    /// or through the lines held back between and past guards, as `whatStandsForItsLine` reads them.
    static bool linesMadeNowStandWithoutTheirOwn();

    /// Whether another trigger already lived when this one was made.
    bool isNested() const { return m_nested; }
    /// What holds back its line now, the innermost holder made before it that lives on this thread:
    /// null where a guard holds it back or nothing does, which `isHeldBack` tells apart.
    TranscriptTrigger* holder() const;
    bool isHeldBack() const;
    /// The innermost trigger among what holds back its line now, past the guards: the holder, or
    /// what holds back the guard that holds it back; null where no trigger does.
    TranscriptTrigger* holderPastGuards() const;
    /// False lets a nested trigger write all the same.
    void setIgnoreNestedTrigger(bool value) { m_ignoreNested = value; }
    /// Its line, and what it keeps, are the work of OWNER, a holder made before it on this thread,
    /// whose line is to stand for them: held back by that one in place of the holders made since,
    /// unless a guard stands between. An owner that is no holder here leaves it to the innermost.
    void heldBackBy(const TranscriptTrigger* owner) { m_owner = owner; }
    /// True keeps the lines that this trigger holds back, and hands its own line, held back, to a
    /// holder that keeps them too; off by default, when what is held back is dropped.
    void keepHeldLines(bool value) { m_keepsHeldLines = value; }
    /// True has its line, held back by a holder that keeps lines, kept by that holder only as this
    /// trigger goes, on whatever thread, where it was asked for among the lines kept, for a line
    /// asked before the work it stands for is done (a recorded text line's); a holder that goes
    /// first keeps it as it goes, as it would have kept it then, so that what that holder leaves
    /// holds it. Where that holder has left no line by then and passes on what it kept, it is
    /// passed on among those lines, in the order they were made; passed on to a holder further out
    /// that stands, it waits there where it was asked for among those lines, and is kept there
    /// where that one has left no line by the time its work is done, after its lines as they
    /// reached it otherwise, and so before what was asked for or made after it there: the lines
    /// that wait there, passed on with it or asked among that one's lines, and the lines of the
    /// holders made under that one since, whenever those were asked for or made, there or where it
    /// waited before. Where its holders have left no line otherwise, it is kept by what holds them
    /// back, after its lines and so before what was asked for or made there after it, or written
    /// where nothing does, as a line held back by nothing is.
    /// It is kept nowhere where a new script began since it was asked for, or where a line made
    /// under it since stands for that work (`stoodForByALineMadeSince`): there the lines it kept
    /// itself (`keepHeldLines`), of the work that line does not stand for, are kept in its place;
    /// its line written on its own or dropped, it has no lines made under it to keep, unless it
    /// passes them on (`passOnHeldLines`). A holder between them that it passed over as it was
    /// asked for, having left no line, and that has handed its own line over by then keeps it
    /// instead, as that line stands for its work. Off by default, when a trigger that keeps held
    /// lines has its own kept as it is asked for.
    void keepItsLineOnceItsWorkIsDone(bool value) { m_keepsItsLineOnceItsWorkIsDone = value; }
    /// Whether a line made under it, in the script being recorded, was held back past it by a holder
    /// further out whose work that line is (`heldBackBy`), or written past it in that one's place:
    /// that line stands for its work too.
    bool stoodForByALineMadeSince() const;
    /// True has this trigger, should it have written no line of its own by the time it goes, pass
    /// on in order the lines it kept: to its holder when that one keeps them, to the transcript
    /// when no trigger or guard holds it back; its work went, and theirs stands. A nearest holder
    /// that has left no line but keeps and passes on lines too takes them all the same, among its
    /// own where this one was made, before all of them where it was made in a script that has ended
    /// since, to pass them all on in the order made. A holder that stands takes them after its lines
    /// as they reached it, yet before the lines asked for among its own since this one was made,
    /// kept there once their work was done (`keepItsLineOnceItsWorkIsDone`). So too a holder further
    /// out than the one it was made under, which has left no line and passes nothing on, or past a
    /// guard, or whose work it is (`heldBackBy`); where the one it was made under went first, having
    /// passed on what it kept, it stands where that one's lines went, as it would had it gone first.
    /// Where no holder takes them, the line it was made under, gone since or living on another
    /// thread, stands for them where it was handed over among the lines kept and stands there, and
    /// the guard it was made under silences them, as they would a line asked then: none of them is
    /// written, and they stand as that line does.
    void passOnHeldLines(bool value) { m_passesOnHeldLines = value; }
    /// Whether it passes on the lines it kept as it goes, having written no line of its own.
    bool passesOnHeldLines() const { return m_passesOnHeldLines; }
    /// Takes the lines it kept in the script being recorded, leaving it none.
    std::vector<std::wstring> takeHeldLines();
    /// Keeps LINES, of the script being recorded, as lines held back by it.
    void keepLines(std::vector<std::wstring> lines) { keep(std::move(lines)); }
    /// The place after the lines it holds back now, in the script being recorded or the one whose
    /// recording stopped, for lines kept there later. It moves on as the transcript's places do.
    std::shared_ptr<TranscriptPlace> placeAfterHeldLines();
    /// Keeps LINES at PLACE, after those kept there before, where PLACE is one of its own in the
    /// script being recorded; after the lines it holds back otherwise.
    void keepLinesAt(TranscriptPlace& place, std::vector<std::wstring> lines);
    /// Where PLACE stands among the lines it holds back now, counted in lines, where PLACE is one of
    /// its own in the script being recorded; none otherwise.
    std::optional<std::size_t> placeAmongHeldLines(const TranscriptPlace& place) const;
    /// A place at AT, one of its own in the script being recorded, taken after it, so that lines
    /// kept at AT later stand after those kept at this one; after the lines it holds back otherwise.
    std::shared_ptr<TranscriptPlace> placeAt(const TranscriptPlace& at);

protected:
    /// Fills the line; leaving it empty writes nothing.
    virtual void onCreateTextCommandTranscriptEntry(std::wstring& entry) = 0;

private:
    /// Takes LINES held back for this trigger, or drops them where it keeps none.
    void keep(std::vector<std::wstring> lines);
    /// Whether the lines made under it now are to be made and kept: where it keeps its line once
    /// its work is done, only while it has one to keep or passes them on.
    bool keepsHeldLinesNow() const;
    /// Has KEEPER keep its line, kept once its work is done, where it was asked for, or, where a
    /// line made since stands for that work, the lines it kept in its place; where KEEPER is null,
    /// those are written, unless a guard holds it back. Its line waits no more: as it goes, KEEPER is
    /// `keeperOfItsLine`; as its keeper goes first, what holds it back as that one goes.
    void keepItsLineWith(TranscriptTrigger* keeper);
    /// What keeps its line, kept once its work is done, as it goes: a holder between it and the one
    /// its line waits among, passed over as it was asked for, that holds it back now; the holder its
    /// line waits among, on whatever thread it goes, where that one has not left its line or passes
    /// on what it keeps; what holds it back otherwise.
    TranscriptTrigger* keeperOfItsLine() const;
    /// A line just kept after its held lines, asked for at ASKED, stands before what was asked for or
    /// made among them since, wherever it was asked: the places taken for those, of the lines that
    /// wait there and of the holders made since, move on past it.
    void placesTakenAfterMovePast(const TranscriptPlace& asked);
    /// What a line waiting among its held lines finds it by while it lives.
    std::weak_ptr<TranscriptTrigger* const> linesWaitHere();
    /// Has KEEPER keep LINE, its own, at AT, one of KEEPER's places, or after its held lines.
    void handItsLineTo(TranscriptTrigger& keeper, std::wstring line, TranscriptPlace* at);
    /// Hands its line over, or not, as `writeTranscriptEntry` says.
    void handOverItsLine();
    /// Runs, and lets go, what waits for its line to be asked for, all of it; throws the first throw
    /// of it after.
    void tellWhatWaitsForItsLine();
    /// The lines it kept of the triggers that keep them go on to TO, and stand as its line does,
    /// unless handed over since where they stand; to the transcript or a guard where TO is null, and
    /// stand as handed over, or as the line of STANDINGFOR does where that line stands for them.
    /// Called once TO took them, which may begin its held lines anew.
    void handKeptLinesOn(TranscriptTrigger* to, const std::shared_ptr<const HandOver>& standingFor = {});
    /// Made once first needed.
    std::shared_ptr<HandOver> handOver();
    /// Null until made; read, as it is made, under the lock of the hand-overs.
    std::shared_ptr<HandOver> handOverIfMade() const;
    /// Marks its line handed over where VALUE, held back by the line whose hand-over is THROUGH,
    /// which WHILETHATISTOCOME follows; written on its own, or silenced by a guard, without one.
    void markHandedOver(bool value, std::shared_ptr<const HandOver> through = {},
                        std::weak_ptr<TranscriptTrigger* const> whileThatIsToCome = {});
    /// What `whileItsLineIsToCome` answers, which tells the trigger while it lives.
    std::weak_ptr<TranscriptTrigger* const> toCome();

    bool m_holdsNestedLines;
    bool m_nested;
    bool m_ignoreNested = true;
    bool m_keepsHeldLines = false;
    bool m_keepsItsLineOnceItsWorkIsDone = false;
    bool m_passesOnHeldLines = false;
    const TranscriptTrigger* m_owner = nullptr;
    /// Its line was written, or held back by its holder. Made once first needed: most triggers live
    /// and go while nothing records. Made, and read, under the lock of the hand-overs: another thread
    /// may ask for it while this one hands its line over.
    std::shared_ptr<HandOver> m_handedOver;
    /// The hand-over of the line that held back its line as it was made, or the guard that did.
    std::shared_ptr<const HandOver> m_madeUnder;
    bool m_madeUnderAGuard = false;
    /// The places after the held lines of the triggers that held back its line as it was made, the
    /// innermost first, taken then: the one it passes on what it kept to as it goes takes them at
    /// its place, so that they stand where it was made there, and where that one has left no line
    /// but passes on what it keeps, it passes them all on in the order made. Where one of them went
    /// first, passing on what it kept, the place stands where its lines went.
    std::vector<std::shared_ptr<TranscriptPlace>> m_madeAt;
    bool m_heldBack = false;
    /// Whether its line was asked for.
    bool m_asked = false;
    /// What `whileItsLineIsToCome` answers: made once first needed, let go as its line is asked for
    /// and as the trigger goes. It points at the trigger, which a hand-over held back by its line
    /// answers while that line is to come (`lineToComeItStandsThrough`).
    std::shared_ptr<TranscriptTrigger* const> m_toCome;
    /// What `onceItsLineIsAsked` runs, in the order given.
    std::vector<std::function<void()>> m_onceAsked;
    ScriptMark m_passedOver;
    /// The hand-over of the line that passed it over, which stands for it where that line stands.
    std::shared_ptr<const HandOver> m_passedOverBy;
    /// The script in which a line made under it was held back past it, which stands for its work.
    std::optional<std::uint64_t> m_stoodForIn;
    /// Its line, kept by its holder once its work is done, at the place among that one's held lines
    /// where it was asked for; made as it is asked for.
    std::optional<std::wstring> m_lineToKeep;
    std::shared_ptr<TranscriptPlace> m_lineToKeepAt;
    /// Whether that place was taken as the holder it waited among went, among the lines of the
    /// holder further out, which stood: that one keeps it there only where it has left no line by
    /// then, and after its lines otherwise.
    bool m_keptThereOnlyOnceItsKeeperLeftNoLine = false;
    /// Lives while its line waits to be kept once its work is done, and points at the trigger: its
    /// keeper, going first, keeps it as it goes.
    std::shared_ptr<TranscriptTrigger* const> m_waitsToBeKept;
    /// The triggers whose lines wait among its held lines for their work to be done.
    std::vector<std::weak_ptr<TranscriptTrigger* const>> m_linesToKeep;
    /// The holder whose held lines its line waits among, while that one lives.
    std::weak_ptr<TranscriptTrigger* const> m_waitsIn;
    /// What `linesWaitHere` answers: made once first needed, it points at the trigger.
    std::shared_ptr<TranscriptTrigger* const> m_linesWaitHere;
    std::vector<std::wstring> m_heldLines;
    /// The place after the held lines as they last reached it, moved on by what is put in before it
    /// since: a holder made under it before then passes its lines on after them, and one made since
    /// at the place it took as made. Made once lines first reach it.
    std::shared_ptr<TranscriptPlace> m_reachedTo;
    /// The hand-overs of the triggers whose lines are among the held lines, which stand as its own
    /// line does until it hands them on.
    std::vector<std::weak_ptr<HandOver>> m_keptHandOvers;
    /// The script in which the held lines were kept.
    std::uint64_t m_keptIn = 0;
    /// The places taken among its held lines, which the lines kept before them move on.
    TranscriptPlace::Places m_places;
    std::uint64_t m_placesTaken = 0;
    std::shared_ptr<std::atomic<bool>> m_goneElsewhere;
};

/// A transcript trigger whose line comes from a function: a trigger states only its line.
///
///     Kr::FunctionTranscriptTrigger::write([&](std::wstring& line) { line = L"Messages.Dismiss " + key; });
class KR_PLATFORM_API FunctionTranscriptTrigger final : public TranscriptTrigger {
public:
    using Producer = std::function<void(std::wstring& entry)>;

    explicit FunctionTranscriptTrigger(Producer producer, bool holdsNestedLines = true);

    /// Makes a trigger, writes its line and drops it.
    static void write(Producer producer);

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    Producer m_producer;
};

/// While it lives, the triggers made on this thread count as nested and write nothing, unless
/// told otherwise.
class KR_PLATFORM_API DisableNestedTranscriptTrigger {
public:
    DisableNestedTranscriptTrigger();
    ~DisableNestedTranscriptTrigger();
    DisableNestedTranscriptTrigger(const DisableNestedTranscriptTrigger&) = delete;
    DisableNestedTranscriptTrigger& operator=(const DisableNestedTranscriptTrigger&) = delete;

private:
    std::shared_ptr<std::atomic<bool>> m_goneElsewhere;
};

} // namespace Kr
