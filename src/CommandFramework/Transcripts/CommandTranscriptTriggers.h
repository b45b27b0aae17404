#pragma once

#include "Common/Export.h"
#include "Foundation/Text/Transcript.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kv {

class CommandContext;
class CommandDefinition;
class TranscriptCommandTrigger;

/// Lines held back where a begin was deferred or a held command began, and the place they were
/// made in, in their script: written there, in order, where nothing comes to stand for them.
struct HeldLines {
    std::vector<std::wstring> lines;
    std::uint64_t script = 0;
    std::shared_ptr<Kr::TranscriptPlace> place;
    /// A place that the lines from INDEX on are written at, past the first, where lines held
    /// elsewhere may stand between; or, where it came with the lines of another record put in among
    /// these, a place among them where lines held elsewhere are still to stand, which writes nothing:
    /// the lines about it are written where the others about it are, and it comes to stand between
    /// them as they are written.
    struct From {
        std::size_t index = 0;
        std::shared_ptr<Kr::TranscriptPlace> place;
        bool writtenAt = true;
    };
    /// In the order of their indexes.
    std::vector<From> from;

    /// Takes LINES, made now.
    void keep(std::vector<std::wstring> made);
    /// A place of the script being recorded before the line at AT and after those before it,
    /// wherever they are written, for lines held elsewhere that stand between them; past AT, the
    /// lines are written after what is put in there. Holding none, it takes its place now, where
    /// its lines would be made. Answers null where its lines are of a script no longer recorded.
    std::shared_ptr<Kr::TranscriptPlace> placeBefore(std::size_t at);
    /// Puts the lines of MADE among its lines where a place that `placeBefore` answered stands,
    /// before those written at NEXT, the one taken with it, and the places among them with them,
    /// leaving MADE none: false, leaving MADE, once NEXT is none of its own. Their script, recorded
    /// or not, decides only whether they are written.
    bool putInBefore(const Kr::TranscriptPlace* next, HeldLines& made);
    /// Writes them in their place while their script is being recorded, leaving none: whether they
    /// went into the recording.
    bool writeInTheirPlace();
    /// Hands them on, leaving none: to UNDER, the begin still under way whose work they are, while
    /// their script is being recorded, kept at AT among its held lines where AT is one of its own
    /// places, after them otherwise; without UNDER they are written in their place, unless a line
    /// stands for them (STOODFOR).
    void handOn(TranscriptCommandTrigger* under, Kr::TranscriptPlace* at, bool stoodFor = false);
    /// As `handOn`, where lines held elsewhere stand among them at the places `placeBefore`
    /// answered: kept among UNDER's lines, each such place answers, in BETWEEN, the place there that
    /// stands for it, keyed by the place of the lines after it.
    void handOn(TranscriptCommandTrigger* under, Kr::TranscriptPlace* at, bool stoodFor,
                std::vector<std::pair<const Kr::TranscriptPlace*, std::shared_ptr<Kr::TranscriptPlace>>>& between);
};

/// Whether the line of HANDOVER, where there is one, was handed over among the lines kept and stands
/// there: a line held back by one that never came stands for nothing, whatever its own mark holds.
inline bool standsWhereHandedOver(const std::shared_ptr<const Kr::TranscriptTrigger::HandOver>& handOver)
{
    return handOver && Kr::TranscriptTrigger::stands(*handOver);
}

/// The trigger whose line, still to be asked for, is all that the line of HANDOVER, where there is
/// one, stands through now; null where it stands otherwise, or not at all.
inline Kr::TranscriptTrigger*
lineToComeItStandsThrough(const std::shared_ptr<const Kr::TranscriptTrigger::HandOver>& handOver)
{
    return handOver ? Kr::TranscriptTrigger::lineToComeItStandsThrough(*handOver) : nullptr;
}

/// Whether something stands for the work held back under a begin: a line, in the script it was
/// handed over in, or the line still to be asked for that holds that one back, while it is yet to
/// come and in the script it is written in, or a guard with no standing line past it, which
/// silenced that work whatever script or clear came since.
class StoodFor {
public:
    /// Stands for nothing.
    StoodFor() = default;
    /// Stands from now on, among the lines of now, where STOOD; while the line still to be asked
    /// for that stands for the work (TOCOME) is yet to come, and once it is asked for, where it was
    /// handed over and stands there; everywhere, where SILENCED.
    StoodFor(bool stood, bool silenced, Kr::TranscriptTrigger* toCome)
        : m_silenced(silenced)
        , m_toCome(toCome ? toCome->handOverOfItsLine() : nullptr)
        , m_stillToCome(toCome ? toCome->whileItsLineIsToCome() : std::weak_ptr<const void>())
        , m_toComeTrigger(toCome)
    {
        m_line.set(stood || silenced);
    }
    bool holds() const
    {
        return m_silenced || m_line.holds() || !m_stillToCome.expired() || standsWhereHandedOver(m_toCome);
    }
    /// The trigger whose line, still to be asked for, is all that stands for the work now; null
    /// where anything else does, or nothing. Once the line that stood for it was asked for and held
    /// back by a line further out still to come, also through the lines held back between, that one
    /// is: where it never comes, nothing stands for the work.
    Kr::TranscriptTrigger* onlyALineToCome() const
    {
        if (m_silenced || m_line.holds())
            return nullptr;
        if (m_stillToCome.expired())
            return lineToComeItStandsThrough(m_toCome);
        return standsWhereHandedOver(m_toCome) ? nullptr : m_toComeTrigger;
    }

private:
    Kr::ScriptMark m_line;
    bool m_silenced = false;
    std::shared_ptr<const Kr::TranscriptTrigger::HandOver> m_toCome;
    std::weak_ptr<const void> m_stillToCome;
    /// Lives while that line is still to come.
    Kr::TranscriptTrigger* m_toComeTrigger = nullptr;
};

/// The fate of the line of a command pushed while its manager was suspended, under the begin of a
/// command whose line may stand for it: kept by the command until the resumption begins it.
struct HeldBackPush {
    /// The trigger of the begin under which the push is held, while that trigger lives.
    TranscriptCommandTrigger* under = nullptr;
    /// Holds once a line stands for the push, or a guard silenced it, in the script being recorded;
    /// in the script that a line still to be asked for that holds back the begin that held the push
    /// is written in; and whatever the script where the guard had no standing line past it as that
    /// begin ended while the transcript recorded: the resumption writes none, nor does a run.
    StoodFor stoodFor;
    /// Set while the command of that begin waits for its own manager's resumption, whose line for
    /// it is to stand for this push: nothing is settled yet; and, once the push's own command
    /// began, while its line waits for the line still to be asked for that alone stands for it.
    bool waits = false;
    /// Set where the line that stands for the push, that of a begin that went (the one it was
    /// pushed under, or one further out whose held lines it was among), was kept among the held
    /// lines of the begin that held that one back: the script it was kept in. That line goes on
    /// with those lines, passed on to the begin that holds theirs back, kept with the record of a
    /// deferred begin or of a run left to a task, or taken over by the begin that the resumption
    /// makes. Where the line of what holds them stands, it stands for the push; where those lines
    /// are written in its place, their begin's line stands for the push only where they went into
    /// the recording, the transcript recording the script they were kept in.
    std::optional<std::uint64_t> amongTheLinesIn;
    /// The line of the push's begin, made while it waited: written where it was made should nothing
    /// come to stand for the push, in the script it was made in.
    HeldLines line;
    /// Where this is the record of a command whose begin waits for the resumption, the line still to
    /// come in place of that begin's, which the begin that the resumption makes writes: what the
    /// begin that waits held back stands through it meanwhile, and as that one's line does once it
    /// is made; where the command never begins, it comes as the line of the begin that its kept
    /// lines go to, and never comes otherwise. It lives whenever lines can still be put in among the
    /// kept lines (`HeldLines::putInBefore`): made as that begin's trigger goes, with nothing run
    /// since `TranscriptCommandTrigger::deferredWithItsCommand` gave their places out, it goes once
    /// the begin that the resumption makes took them out, or as they are handed on, with nothing of
    /// a client's run before their places are gone.
    std::unique_ptr<Kr::TranscriptTrigger> itsLineToCome;
    /// Where the begin that the resumption made went while the push waited, its line kept here
    /// (`line`), the line still to come in place of that begin's: what waited for that line stands
    /// as the kept line does once the push is settled, where a line stands for the push or the kept
    /// line is written, and never comes where it is dropped.
    std::unique_ptr<Kr::TranscriptTrigger> itsKeptLineToCome;
    /// The pushes held under the begin of this push's own command where that begin waits for the
    /// resumption: what becomes of that command's line becomes of them.
    std::vector<std::shared_ptr<HeldBackPush>> waitingWithIt;
    /// The lines that the begin of this push's own command kept back, where that begin waits for
    /// the resumption, of the commands its listeners ran and finished beginning meanwhile: they
    /// follow the fate of that command's line, as the pushes that wait with it do.
    HeldLines keptLines;
    /// Where those lines were kept among the held lines of the begin under way that holds this
    /// push, for them to stand there should they pass on to it.
    std::shared_ptr<Kr::TranscriptPlace> keptUnder;
    /// Where those lines stand among the lines kept by the begin that this push's begin ran under,
    /// which waits for the resumption too: the push whose lines they are, and the place of its
    /// lines after them.
    std::weak_ptr<HeldBackPush> keptWith;
    std::weak_ptr<Kr::TranscriptPlace> keptBefore;
    /// Where this is the record of a run left to a task, the pushes held under that run, made while
    /// the begin it was asked under waited for the resumption: settled as this record is, the line
    /// that stands for the run standing for them, or, where nothing does, the line of a begin among
    /// the run's own that stands for one of them, where those lines went into the recording.
    std::vector<std::shared_ptr<HeldBackPush>> pushedByItsRun;

    /// Settles the push: something stands for it (BY), or nothing does, in which case the line its
    /// begin made meanwhile is written now, where it was made.
    void settle(StoodFor by);
    /// Settles PUSH, which waits and which nothing else settles meanwhile, by what it waited for,
    /// once the line still to be asked for that alone stood for it was asked for or went never asked
    /// for: where nothing records then, once the recording starts again, so that the lines made
    /// while it recorded stand where they were made should it go on with the same script.
    static void settleOnceItsLineWent(const std::shared_ptr<HeldBackPush>& push);
    /// The line still to come in place of its command's first begin (`itsLineToCome`) goes: it
    /// comes as the line of BEGIN, where there is one: the begin that the resumption makes, or, where
    /// that one threw before its command began, the begin under way that held it back; without one,
    /// as the line of the begin under way that holds this push, or it stands without a line where
    /// something stands for the push already; otherwise it is left to follow the kept lines, as
    /// `passOnWhatWaitedWithIt` passes them on.
    void itsLineComesAs(Kr::TranscriptTrigger* begin);
    /// Takes what the run of this record made under RUN, the trigger that stood for it as it ran:
    /// the lines that RUN held back go to this record's line, and the pushes held under it wait
    /// with this record.
    void keepTheRunOf(TranscriptCommandTrigger& run);
    /// The command of this push went without a line of its own: the pushes and the lines that
    /// waited with it follow the fate of this push, held by the begin still under way that holds it,
    /// or settled (the lines written where nothing stands for the push). The line still to come in
    /// place of its command's that `itsLineComesAs` left comes as that of the begin further out
    /// among whose kept lines those lines go, and never comes otherwise.
    void passOnWhatWaitedWithIt();
};

/// What stands for the run of a command that is asked for now and left to a task, whose replay asks
/// for it again: the line of what holds back the lines made now (a text line or an input's, written
/// before its work, a client's, written once that work is done, or a guard that silences them),
/// where the transcript records as the run is asked, or that of the begin under way, written as
/// that begin ends while the transcript records. A line stands for it only while the script that
/// line was handed over in, before the run was asked or once it was, is the one recorded as the run
/// runs, or, where that line is held back by a line still to be asked for, that one's script once it
/// is handed over; a guard silences it whatever the script. Where nothing does (asked while nothing holds
/// lines back, or while nothing records under a line or a guard, or under a line written while
/// nothing recorded, or under a begin that never began or that ended while nothing recorded, or in
/// a script that a new one replaced since), the run's own line stands for it.
class KV_API DeferredRunLine {
public:
    /// Notes what holds back a line made now.
    DeferredRunLine();

    /// Whether a line stands for the run, asked as it runs: it writes none of its own then.
    bool standsFor() const;
    /// Runs BODY, the run: silenced where a line stands for it; where the begin it was asked under
    /// waits for its manager's resumption, whose line is to stand for it, its lines wait with that
    /// begin, written where they were made should it never begin, also where the run throws, and so
    /// do the lines of the commands it pushes that wait for their own manager's resumption. Where
    /// nothing but a line still to be asked for stands for it, its lines wait for that line alike.
    void run(const std::function<void()>& body) const;

private:
    /// The trigger whose line, still to be asked for, is all that stands for the run now, the
    /// begin it was asked under having gone, or the line it was asked under, or the line still to
    /// come that held that one back, standing only through it; null where anything else does, or
    /// nothing.
    Kr::TranscriptTrigger* onlyALineToCome() const;
    /// Whether the line it was asked under, or the line still to come that holds that one back, is
    /// still to come, or was handed over and stands there.
    bool underALineThatStands() const;

    /// The line it was asked under, handed over already or written once its work is done: while it
    /// is to come, and where it was handed over and whether it stands there, read as the run runs,
    /// when that line may have gone.
    StoodFor m_standsFor;
    /// Where that line, held back, awaits a line still to be asked for: that one, while it is to
    /// come, and where it was handed over and whether it stands there, read as the run runs.
    StoodFor m_orStandsFor;
    /// A guard silenced it, with no trigger outside the guard.
    bool m_silenced = false;
    /// Under a begin under way, that begin's line stands for the run once written.
    std::shared_ptr<HeldBackPush> m_underABegin;
};

/// The transcript line of a command run: empty unless both the definition and the context are
/// scriptable; the line of the definition's transcripted text command when one is registered, else
/// "Commands.Start" with one name and typed value per argument.
KV_API std::wstring commandTranscriptLine(const CommandDefinition* definition, const CommandContext* context);

/// Made by the command manager before a command begins; hands the command's line over when it is
/// destroyed, after the begin operations, while enabled. The lines of what the begin's listeners
/// run meanwhile are held back, as the command's line stands for them.
class KV_API TranscriptCommandTrigger : public Kr::TranscriptTrigger {
public:
    TranscriptCommandTrigger(const CommandDefinition* definition, const CommandContext* context);
    ~TranscriptCommandTrigger() override;

    bool enabled() const { return m_enabled; }
    void enabled(bool value) { m_enabled = value; }
    /// The command never began: no line of its own is written, which a replay would run to begin
    /// it, and the lines of the commands run meanwhile go on in order, as their work stands.
    void neverBegan();
    /// As `neverBegan`, for the begin that the resumption made of a command that waited as a push
    /// that BY tells the fate of: KEPT, the lines kept of what its first begin's listeners ran, go
    /// to UNDER at AT, as `HeldLines::handOn` has them; where nothing but a line still to be asked
    /// for stands for the push, they wait for that one, written where they were made should it
    /// not come, with the pushes taken over whose standing line is among them. Where the push,
    /// RECORD, had them stand among the lines kept by a begin further out that waits too (WITH,
    /// before those written at BEFORE), they stand there again, and the pushes taken over wait with
    /// that begin, as where the command is cancelled as it waits: what waits for this trigger's line
    /// comes to wait for the line still to come in place of that begin's, while the lines this
    /// trigger kept itself are written where they were made, unless a guard silences what is made
    /// now: the line of what holds it back stands before that begin's, whose replay alone resumes
    /// the command.
    void neverBegan(const StoodFor& by, HeldLines kept, TranscriptCommandTrigger* under, Kr::TranscriptPlace* at,
                    const HeldBackPush* record, const std::shared_ptr<HeldBackPush>& with,
                    const Kr::TranscriptPlace* before);
    /// Holds back the line of a command pushed during this begin, which the manager's resumption is
    /// to begin, or of a run asked for during it and left to a task: this command's line stands for
    /// it once written; where the command never began, the push goes on to what holds this trigger
    /// back, and is left to the resumption's begin, or the run, where nothing does.
    std::shared_ptr<HeldBackPush> holdForTheResumption();
    /// Its command's begin waits for the manager's resumption, which writes the command's line
    /// held here, whose fate ITSOWN tells: the pushes held under this begin, and the lines it kept
    /// of the commands run under it, wait with it, that line standing for them, as this one's would,
    /// since a replay of it runs their listeners again.
    void deferredWithItsCommand(const std::shared_ptr<HeldBackPush>& itsOwn);
    /// Begun by the resumption, its command takes over the pushes that waited with it.
    void takeOver(std::vector<std::shared_ptr<HeldBackPush>> pushes);
    /// The begin of the command of PUSH, which waits for what comes to stand for it: this trigger's
    /// line, made, is kept there until that is settled.
    void waitsAs(std::shared_ptr<HeldBackPush> push) { m_waitsAs = std::move(push); }

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    friend struct HeldBackPush;

    const CommandDefinition* m_definition;
    const CommandContext* m_context;
    bool m_enabled = true;
    std::vector<std::shared_ptr<HeldBackPush>> m_heldBackPushes;
    /// Those among them that waited with the begin of the command that the resumption begins here.
    std::vector<std::weak_ptr<HeldBackPush>> m_takenOver;
    std::shared_ptr<HeldBackPush> m_waitsAs;
    /// The record of its command once its begin waits for the resumption (`deferredWithItsCommand`).
    std::weak_ptr<HeldBackPush> m_deferredWith;
};

/// Writes a command's line at once, also inside another operation.
class KV_API NestedTranscriptTrigger : public Kr::TranscriptTrigger {
public:
    NestedTranscriptTrigger(const CommandDefinition* definition, const CommandContext* context);

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override;

private:
    const CommandDefinition* m_definition;
    const CommandContext* m_context;
};

/// The line of a triggered most-recently-used command of an input; empty when a part is missing.
KV_API std::wstring mruCommandTranscriptLine(const std::wstring& inputId, const std::wstring& mruCommandId,
                                             const std::wstring& mruCommandText);

} // namespace Kv
