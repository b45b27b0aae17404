#pragma once

#include "CommandFramework/Commands/CommandBase.h"
#include "Foundation/FirstThrow.h"
#include "Model/Transactions/GlobalTransaction.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Kr {
class Document;
class Status;
class Transaction;
class TransactionMgr;
} // namespace Kr

namespace Kv {

/// The transactions a command has opened: the command transaction at the bottom, inner steps
/// above, the command's current transaction on top. Owned by its command, whose transaction
/// operations forward here and whose hooks it calls at each point of a step or of the command's
/// end; a hook may open or close transactions of its own, so every operation takes the top again
/// after calling one.
///
/// The transactions belong to their transaction manager and are only observed: each is held with
/// its serial, so that one made later at the same address is not mistaken for it, and an entry
/// that is no longer open is dropped instead of being closed. A step that was closed keeps its place
/// while its end is told, so that a listener there finds a step to close and not the command level
/// below it; a step that went (aborted, or not committed) is held there without its transaction,
/// so that the top is null and nothing reads what went. A step that a hook of a level's closing
/// opens inside that level (requests run in a step of their own) is part of that closing: it is told
/// neither its begin nor its end.
class CommandTransactionStack {
public:
    explicit CommandTransactionStack(CommandBase& command);

    /// Null when the stack is empty, or while the end of a step that went is told.
    Kr::Transaction* top() const;
    /// The serial under which the top is held, 0 when the stack is empty. Read from the stack, not
    /// from the transaction, so that it also answers for a top that went meanwhile.
    std::uint64_t topSerial() const { return m_held.empty() ? 0 : m_held.back().serial; }
    std::size_t size() const { return m_held.size(); }
    /// The top where it is still open in the command's document, or where a commit or an abort of it
    /// is under way or telling its end; null for one that a client closed there outside its closing,
    /// which may be gone. What the command's own transaction and a mid-command undo or redo read.
    Kr::Transaction* readableTop() const;

    /// Null without a context, asset session or session asset.
    Kr::TransactionMgr* manager() const;
    /// The outermost open transaction of this command, or null.
    Kr::Transaction* commandTransaction() const;

    /// Opens a transaction and pushes it; null, with nothing changed, without a manager, for a
    /// command that was destroyed, once the command's end closed every level, while a level's drop
    /// closes its parts elsewhere, asked by an entity observer told there, while the top's manager
    /// takes it back (its abort, or its commit that failed), asked by one told so, or while a commit
    /// of a level over several documents that failed elsewhere is still to take back its part in ours
    /// (`failedCommitTakesBackBeneath`), or a commit-and-restart asked as a level is taken back waits
    /// for it (`restartWaitsForATakingBack`). A step is told its
    /// begin, unless a hook of the top level's closing opens it. A global command's level, and a step
    /// of its that stands alone, open in every document the command edits and in every document
    /// still open that joined one of its levels before; a step inside a level that spans documents
    /// opens in each document where that level stands, and alone in each still open that joined a
    /// step of the command that went, which the level does not span. A global step whose undo or
    /// redo is under way (an entity observer of it starts a command) is replayed in every document
    /// first.
    Kr::Transaction* begin(bool innerStep);
    /// Closes the current step, if any, and opens a new one. Asked by a listener told as the current
    /// level commits, also once it ran requests there in a step of their own, it leaves that level to
    /// the commit under way, which opens the step once it has closed the level; asked by an entity observer of what a
    /// step's drop closes elsewhere, the step opens once the drop is over, and so too, once the commit is over, where
    /// an entity observer of the commit of a step, or of a level standing alone, over several documents that failed
    /// took that level back: a step in the failed step's place, a step standing alone in the lone level's.
    /// A hook of the closed step's end that throws does so once the step went: the fresh step opens,
    /// and the throw comes out after, as it does out of `abortStep`, `abortAndRestart`,
    /// `commitCommandAndRestart`, `abortCommandLevels` and a mid-command undo or redo.
    void beginStep(bool notUndoable, bool nonCancellable);
    /// True when something was committed; a level without changes is aborted instead, as is one that
    /// holds nothing but the step that a mid-command undo under way takes out, asked by an entity
    /// observer of that undo (`holdsOnlyWhatTheUndoTakesOut`). A top no
    /// longer open in the command's document (a client closed its part there, or a commit of it under
    /// way further out committed it) is dropped, and the answer is whether its parts still open in
    /// the other documents were committed now; a step dropped so is told its end, as what it came to,
    /// unless its commit under way or its end under way tells it. False as well
    /// when a listener of the level's closing took the level over, also when it committed it itself,
    /// for a level whose commit is already under way, which is not committed again inside it, for
    /// one that an abort under way is taking back, and while a step's drop closes its parts
    /// elsewhere, asked by an entity observer told there: the level beneath is not closed in its
    /// place. A step that a hook of the level's closing opened inside it (requests run in a step of
    /// their own) is committed into it, untold and applied nothing of its own; asked by a listener of
    /// the level's abort, it goes back untold first and the level is committed, as asked before those
    /// requests ran. A hook that leaves another command's transaction
    /// current (it started that command) took the level over: nothing of the other command's is
    /// closed. A global step whose undo or redo is under way (an entity observer of it ends the
    /// command, begins a step or restarts) is replayed in every document first; an observer told so
    /// that takes the level over, or starts another command, has the commit go no further. Refused,
    /// telling nothing, while another command's levels stand inside the command's elsewhere
    /// (`levelsAreCoveredElsewhere`), or those of a command started above it cover its top
    /// (`anotherCommandsLevelsAboveTheTop`), or a commit-and-restart asked as a level is taken back
    /// waits for it (`restartWaitsForATakingBack`), but at the command's end.
    bool commit(bool notUndoable, bool nonCancellable);
    /// Aborts the top level. False when the entities' observers closed the document, or when a
    /// listener of the abort's hooks or of the aborted step's end ended that level, began another
    /// step in its place, started another command or ended the command: the caller goes no further,
    /// and a step that such a listener began stays current. False too for a level whose abort is
    /// already under way, which is not aborted again inside it, nor is the fresh level that an entity
    /// observer of its taking back restarted it as, until it stands in the level's place; and while a
    /// step's drop closes its parts elsewhere, asked as a commit is there. A step that a hook of the abort
    /// opened inside the level is taken back with it, untold. Refused as a commit is while another
    /// command's levels stand inside the command's, elsewhere or above its top, or a restart waits.
    bool abort();
    /// As `abort`, asked by the command: asked by a listener of a level's commit or abort once it ran
    /// requests there, in a step of their own, it takes that step back, untold, and aborts the level, as
    /// asked before those requests ran.
    void abortTransaction();
    /// Aborts the top two levels under a lock of the edited documents; only the first when a
    /// listener took that abort over. Asked as `abortTransaction` is, the requests' own steps go back
    /// first.
    void abortCommandLevels();
    /// Aborts the current step and opens a fresh one, unless a listener of the abort took the step
    /// over or ended the command. Asked by an entity observer of the level's taking back (its abort,
    /// also once it restarted the level, or its commit that failed), or of what a step's drop closes
    /// elsewhere, it is done once that is over: on the fresh level that the level was restarted as,
    /// or by opening a step where none stands; the fresh step is announced either way. Asked by a
    /// listener of a level's commit or abort once it ran requests there, in a step of their own, it
    /// takes that step back, untold, and acts on the level, as asked before those requests ran.
    void abortStep();
    /// Has the manager restart the current transaction, which replaces the top; a global level (a
    /// global command's level, its step that stands alone or a step inside either) restarts in
    /// every document it spans. Asked by an entity observer of what a step's drop closes elsewhere,
    /// a fresh step opens once the drop is over; so too, once its commit is over, for a level over
    /// several documents whose commit failed elsewhere after it committed its part in ours.
    /// A top that is no longer open (a committed step whose end is told) is replaced by a fresh step
    /// instead; a level whose part in our document a client closed outside its closing is taken back
    /// first in the others, a step told its end, unless a listener of that end took over. A level that holds a step the
    /// command committed, at any depth of the stack, is never restarted, which would take that work back: a fresh step
    /// opens above it, or, while its commit tells its end, nothing opens and what follows joins it. Whatever else was
    /// committed inside the level (a request's transaction of its own) is its preview, taken back by the restart; and a
    /// level that is being taken back, by an abort or by a commit that failed, is restarted as asked,
    /// so that nothing joins what is going. Asked as `abortStep` is once requests ran in a step of their
    /// own, that step goes back first and the level is restarted.
    void abortAndRestart();
    /// Commits step and command and opens both again; the command runs on as if not ended. What the
    /// command began inside its step is committed into it first, each level told as any commit: the
    /// restart leaves the command level and one step. Asked by
    /// a listener told as the current level commits, it is done once that commit closed the level, also
    /// where that listener ran requests there, in a step of their own, which the commit takes in, and
    /// by an entity observer of what a step's drop closes elsewhere, once the drop is over, with what
    /// that observer asks of the levels after it done after it, in the order asked. A step that a
    /// listener of the closed step's end began in its place is committed by the restart too.
    /// Asked by an entity observer of a global step's undo or redo, it replays the step in every
    /// document first, and does nothing where an observer told so took the level over. Asked by an
    /// entity observer of a step's commit that failed, it is done once that commit told its end, and
    /// commits the step that the observer's requests began in its place. Asked as a level is taken
    /// back, what is asked of the levels after it, until then, comes after it
    /// (`restartWaitsForATakingBack`).
    void commitCommandAndRestart();
    /// Closes every level when the command ends; the answer is the reason, or Cancelled or
    /// Aborted when the levels had to be aborted. Where a commit-and-restart asked of a commit, an
    /// abort or a drop under way is still to be done as the end comes, the levels are kept, as the restart would
    /// have kept them, whatever the end; not where a listener there took the level over since, which gives
    /// the restart up, nor where a commit that failed elsewhere is still to take its
    /// part in ours back from the level beneath. When the command's own code throws on the way,
    /// what is still open is taken back without telling the command, and the throw passes on; the
    /// levels of a command run beside the stack that nest in it are taken back from that command,
    /// as they are at an end that closes every level.
    CommandBase::ETerminationReason closeOnCommandEnd(CommandBase::ETerminationReason reason);
    /// For an end that closes no level, the command holding none: the commands run beside the stack
    /// whose kept lowest level is still named inside one of the command's levels are told, as by
    /// `closeOnCommandEnd`, whether it stands.
    void endedHoldingNothing();
    /// Whether the top is open and another transaction above it is its manager's current one: a
    /// command started above this one, or a transaction someone left open, covers it. Nothing of
    /// the command's is restarted or opened there, which would change what is not its own.
    bool topIsCovered() const;
    /// Whether another's levels (a global transaction of a client's own; another command's do not
    /// open there) stand open inside one of the command's levels in another document than its own:
    /// the level
    /// cannot close there without closing them with it, nor a step open there but above them, in
    /// their work. Until they went, a step neither commits, is taken back, restarts nor opens, and
    /// the command does not restart; its end closes its levels beneath them
    /// (`Kr::GlobalTransaction`).
    bool levelsAreCoveredElsewhere() const;
    /// Whether a level opened now in TRANSACTIONS, spanning SPANS, would nest across commands: inside
    /// another command's global level or a level of a command stacked above this one or run beside
    /// the stack, or, for a global level, inside another command's level of any kind or above another
    /// command's levels in a document other than this command's own, where that command is not one
    /// that this command's manager stacks beneath it; nor inside a level of another command whose
    /// end is closing every level. Strict nesting would close the work of one into the other's
    /// and give it the other's end.
    bool wouldNestAcrossCommands(Kr::TransactionMgr* transactions, const std::vector<Kr::Document*>& spans) const;
    /// Whether the top's transaction is being taken back by its manager, for an abort or for a
    /// commit that failed: what the entities' observers told so record there stays in the design
    /// as the transaction goes, held by nothing.
    bool topIsBeingReverted() const;
    /// Whether a commit of a level over several documents that failed elsewhere, once it committed the
    /// level's part in ours, is under way: it takes that part back from the level beneath once the
    /// entities' observers of the failed part were told, which it can only while that part is the
    /// last thing done there. Nothing opens above that level, nor do requests run there, until then.
    bool failedCommitTakesBackBeneath() const { return commitTakingBackOurPart() != nullptr; }
    /// Whether a commit-and-restart asked as a level is taken back (its abort, or its commit that
    /// failed) waits for that to be over: what is asked of the levels meanwhile comes after the
    /// restart, or is refused, and requests heard then run nowhere and say so, as what they did would
    /// be committed by the restart asked before them.
    bool restartWaitsForATakingBack() const { return restartWaiting() != nullptr; }
    /// Whether a level's drop is closing its parts elsewhere, where what the entities' observers told
    /// there ask of the command is refused or left to the drop.
    bool levelIsBeingDropped() const;
    /// Whether the command's end is closing every level.
    bool closingEveryLevel() const { return m_closingAll; }
    /// Whether a restart of the top is taking it back, before the fresh transaction opens.
    bool restartIsTakingBack() const { return m_restartTakingBack; }
    /// The end of KEEPING, or of another command where KEEPING is null, takes back LEVEL, which this
    /// command, run beside the stack, held inside that command's step, and keeps that step where
    /// KEEPING is named: this command holds LEVEL no more, and its end, asked to complete or
    /// preempted, answers Aborted unless a lowest level of its own stands, kept inside the step that
    /// KEEPING's end then commits, or kept since.
    void takenBackByAnothersEnd(const CommandBase* keeping, const Kr::Transaction& level);
    /// What the command's end answered as it closed every level: the reason it ended with when the
    /// levels were kept, Cancelled or Aborted when they were taken back; NotEnded until then.
    CommandBase::ETerminationReason closedOnEnd() const { return m_closedOnEnd; }
    /// True for an interruption or a configuration-rules violation, else the command's hook.
    bool abortOnFailure(const Kr::Status& status);

    bool hasAnyCommittedSteps() const;
    bool hasNonCancellableCommittedSteps() const;
    /// What the levels offer to undo and redo within the command. While a mid-command undo or redo
    /// replays the step beside, its manager replays nothing more: an entity observer told so is offered
    /// neither, in any document the step spans, and an undo or a redo it asks does nothing, taking
    /// nothing back and telling nothing, also once it began a step there; a step it begins, a restart
    /// or an abort it asks take the level over as ever. So too, for the step beside, while a client's
    /// own undo or redo replays in a document that step spans, whose manager refuses it then: neither
    /// is offered, and one asked does nothing, nor commits the pending step first; a move within the
    /// top is offered and made as ever. The redo context offers nothing while the top holds work, in
    /// any document it spans or in what a client left open above it, which a redo would take back;
    /// `canRedoStep` is not hidden so.
    bool canUndoStep() const;
    bool canRedoStep() const;
    CommandBase::EMidCommandUndoRedoContext undoContext() const;
    CommandBase::EMidCommandUndoRedoContext redoContext() const;
    /// With no step beside to replay, nothing is replayed, in any document: the top's own work, with
    /// what a client opened above it and left open, which its commit would take in, is taken back and
    /// the undo told, whatever steps of the command's it holds and whatever a listener of its end
    /// recorded in the level, in any document, and nothing at all is done where the top holds no
    /// work, which taking it back would lose for nothing. Asked as `abortStep` is once requests
    /// ran in a step of their own, that step goes back first, and the level is undone or redone.
    /// Where a listener of the end of the pending step taken back for the step beside recorded work
    /// straight into the level, in any document, closed that level or left a transaction open above
    /// it, the step is replayed nowhere: the fresh step opens as it would, with no undo announced.
    /// A listener that takes the level over, leaving a transaction open above it in the command's
    /// document, ending the command or closing its document, has the command go no further, with or
    /// without a step beside: no undo is announced and no fresh step opens. Where the command commits
    /// the pending step before an undo, it does so wherever that step holds work, as read here, and
    /// undoes the step it committed.
    /// Nothing either for a step that a change recorded straight into its level follows, in any
    /// document (one that a listener of a step's end or of an abort made there), or whose commit gave
    /// the work that a client joined to it in a document to the level, which its undo would leave
    /// there: such a step and the steps before it are not undone within the command, and
    /// `canUndoStep` and the undo context offer no undo of them; the document's undo of the command
    /// still takes it all back.
    void undoStep();
    /// As `undoStep`; nothing at all where nothing would be replayed, within the level or beside it,
    /// also where the step beside is replayed no more once what requests did in a step of their own
    /// went back.
    /// Where a listener of the end of the pending step taken back for it changed the design beside
    /// the step, which is then replayed nowhere, the fresh step opens with no redo announced.
    void redoStep();
    /// Restores the neighbouring step's cache unless the command asks not to, then tells it.
    void afterStepUndo();
    void afterStepRedo();

    /// A document that joins the data model during a global transaction joins that transaction, and
    /// every level of the command that spans documents below it.
    void joinGlobalTransaction(Kr::Document* added);

private:
    struct Held {
        Kr::Transaction* transaction;
        std::uint64_t serial;
        /// A step, above the command level or standing alone, and not the command level itself.
        bool step;
        /// False for a step that a hook of a level's closing opened, which is that closing's work:
        /// neither its begin nor its end is told.
        bool told = true;
        /// The global transaction of a level that spans documents (a global command's level, its
        /// step that stands alone, a step inside either), which the level holds while it stands.
        Kr::StrongRef<Kr::GlobalTransaction> global;
        /// How many documents that global transaction listed as the level began: those it lists
        /// beyond them joined the level since.
        std::size_t listedAtBegin = 0;
        /// Its parts in every document were committed by a commit of it asked while its commit
        /// under way closes them, which holds it on: a drop of it then has nothing left to commit.
        bool partsKept = false;
    };

    /// What is asked of the levels while a restart waits for a level's taking back to be over, to be
    /// done after it: a step (with the commit's marks), a step's abort, a restart of the step, a
    /// commit-and-restart.
    enum class Later { Step, AbortStep, Restart, CommitAndRestart };
    struct AskedLater {
        Later ask;
        bool notUndoable = false;
        bool nonCancellable = false;
    };
    /// A level whose commit or abort is under way: from its first hook until it was closed, the same
    /// closing is not begun again, so that its end is told once.
    struct Closing {
        std::uint64_t serial;
        std::size_t place;
        bool aborting = false;
        /// The level is told its begin and its end: not a step that a hook of a level's closing opened.
        bool told = true;
        /// While the step applies, its request may restart it: the fresh transaction is the step,
        /// and its serial becomes the closing's.
        bool applying = false;
        /// What the step's apply answered.
        bool applied = false;
        /// Its hooks were told and its transaction is being closed, by this commit or by the
        /// command's end that a listener there asked for.
        bool finished = false;
        /// Its transaction manager is closing its transaction, which an abort, or a commit that
        /// fails, takes back: the entities' observers told so may take the level back, commit it,
        /// begin a step or end the command. The level is not committed again inside that close,
        /// and whoever took it back told its end.
        bool transactionClosing = false;
        /// A command level whose commit has begun to tell its end: taken back from inside that
        /// commit, it is not told its end again. Before that, while the commit closes what was
        /// opened above the level, its end is still to be told.
        bool endTold = false;
        /// A listener there asked for the step that follows it, or for a commit-and-restart.
        bool stepAsked = false;
        bool restartAsked = false;
        /// What was asked there is being done, or was given up where nothing opens: the restart asked
        /// is no longer to come.
        bool askedIsDone = false;
        /// An entity observer of the level's taking back asked for the step's abort: the fresh level
        /// that stands in its place once the level went is aborted, or a step opens where none does,
        /// and announced as the fresh step of an abort.
        bool abortStepAsked = false;
        /// An entity observer of the step's commit that failed asked for a commit-and-restart once its
        /// requests began a step in the step's place, which holds their work: the restart commits it.
        bool restartAskedAsItFailed = false;
        /// What an entity observer of the level's taking back asked of the levels once a restart asked
        /// there or before waits for it to be over: done after the restart, in the order asked.
        std::vector<AskedLater> askedAfterTheRestart;
        /// The serial of the fresh level that an entity observer of an abort's taking back restarted
        /// the level as, or 0: it stands in the level's place once the level went.
        std::uint64_t restartedAs = 0;
        /// The serial of the step that a listener of the step's told end began in its place, where a
        /// commit-and-restart was asked of this commit, or 0: it commits further what the restart was
        /// to commit, which commits it too. A step begun in its turn in that one's place takes it
        /// over; one that a listener of its begin committed at once, or aborted, stands nowhere.
        std::uint64_t stepBegunInItsPlace = 0;
        /// The global transaction of the level, when it spans documents; only compared, but read while
        /// the transaction is closing, which holds it.
        const Kr::GlobalTransaction* global = nullptr;
        /// Where a throw out of a hook of the level's end is kept, the first of any, for the caller
        /// that opens what follows the level to pass on once it did; null where the closing passes it
        /// on itself, once what it does after that end is done.
        Kr::FirstThrow* heldEnd = nullptr;
    };
    /// `commit` and `abort`, where a throw out of a hook of the level's end is kept in HELDEND, for
    /// the caller to pass on once it opened what follows the level (`Closing::heldEnd`).
    bool commit(bool notUndoable, bool nonCancellable, Kr::FirstThrow* heldEnd);
    bool abort(Kr::FirstThrow* heldEnd);
    /// `begin`, where the level opened is a step in the place of INPLACEOF's level, whose restart is
    /// still to come: the step is marked there before its begin is told, so that a listener there
    /// that aborts it finds the mark, and gives the restart up as where it aborted it once begun.
    Kr::Transaction* begin(bool innerStep, Closing* inPlaceOf);
    /// Whether an abort whose manager takes a level back is under way of the top also where the top
    /// is the fresh level that an entity observer of that restarted the level as.
    enum class Restarted { Excluded, Included };
    class ClosingMark;
    class KeepingWhatNestedInside;
    /// A level dropped as its drop closes its parts in the other documents: a step whose end is
    /// still to be told where TOLD, KEEPS where the drop commits the parts, else it takes them back.
    struct DroppedLevel {
        std::uint64_t serial;
        bool told;
        bool keeps;
        /// An entity observer told there asked for the step that follows it, or for a
        /// commit-and-restart: done once the drop is over; so too the step that follows an abort of
        /// the step, announced as such.
        bool stepAsked = false;
        bool restartAsked = false;
        bool abortStepAsked = false;
        /// What such an observer asked of the levels once it asked for that restart: done after it, in
        /// the order asked.
        std::vector<AskedLater> askedAfterTheRestart;
        /// The level's global transaction, where it spans documents, whose parts the drop closes.
        Kr::StrongRef<Kr::GlobalTransaction> global;
        /// Dropped by the command's end as it closes every level, which closes the rest itself.
        bool byTheEnd = false;
    };
    class DropUnderWay;

    /// The commit, or the abort when ABORTING, under way of the top level, or null. A commit whose
    /// hooks were told is under way as long as its transaction is being closed.
    Closing* closingOfTop(bool aborting) const;
    /// The commit of the top, a step, that is telling its end, whether its transaction committed or
    /// not, where a commit-and-restart asked of it is still to come, or of the step begun in its place
    /// meanwhile (`Closing::stepBegunInItsPlace`); or null. Read where `commitBeneathItsOwnSteps` found
    /// no commit under way.
    Closing* restartAfterTheToldEndOfTop() const;
    /// As `closingOfTop(false)`, of the level beneath the steps on top that a hook of its closing opened
    /// (requests run in a step of their own), which are that closing's work: what a listener there
    /// asks of the command's levels is asked of that commit.
    Closing* commitBeneathItsOwnSteps() const;
    /// Takes back, untold, the steps on top that a hook of the commit or the abort under way of the
    /// level beneath them opened (requests run in a step of their own), which are that closing's work:
    /// a step's abort or a restart asked by a listener there acts on that level, as before those
    /// requests ran. Not one whose manager is closing its transaction. False where the command went on
    /// the way.
    bool takeBackItsOwnSteps();
    /// Whether a commit of the top level has told its end, also one that is closing its transaction.
    bool endToldOfTop() const;
    /// The abort under way of the top level whose transaction its manager is taking back, or null;
    /// where RESTARTED is included, also the one whose level the top is the restart of.
    Closing* takingBackTop(Restarted restarted) const;
    /// The commit under way of a step, at the top's place or above, that failed and whose manager is
    /// taking it back, or null.
    Closing* failedStepCommitUnderWay() const;
    /// The commit under way of a level over several documents that failed elsewhere, whose part in ours
    /// it committed and is to take back, or null.
    Closing* commitTakingBackOurPart() const;
    /// The commit under way of a level of ours over several documents, above the top (a step, or the
    /// level standing alone where nothing is held), that failed and whose manager is taking it back, or
    /// null: it takes back from the level beneath, which must stay open until then, the parts it
    /// committed in the other documents.
    Closing* failedCommitAboveTheTop() const;
    /// The abort or the commit under way whose manager is taking its level back, the commit having
    /// failed, where a listener of its hooks or an entity observer told as it goes back asked for a
    /// commit-and-restart, which waits for it to be over; or null. What is asked of the levels
    /// meanwhile would come before that restart, to be committed by it or to spoil it: a step, a
    /// step's abort, a restart or another commit-and-restart is done after it, in the order asked; a
    /// transaction, a level's commit or abort, and requests are refused, as inside any level's
    /// closing.
    Closing* restartWaiting() const;
    /// Whether a commit-and-restart asked of a commit or an abort under way (by a listener of its
    /// hooks, or by an entity observer of its taking back), or of a level's drop, is still to be done,
    /// with no restart under way: it commits every level held, down to and including the command
    /// level, and nothing asked after it opened a level that it would not commit. Not one asked by a
    /// listener of a level's hooks who then took the level over (took it back or restarted it, or had
    /// a client close it), which the closing gives up, nor one whose levels a listener of the level's
    /// told end took over since (`standsAsTheRestartNeeds`).
    bool restartIsStillToCome() const;
    /// Whether the levels held stand as the restart asked of CLOSING, whose hooks were told, needs
    /// them once its level went: those beneath it as they stood, nothing begun in its place but a
    /// step that a listener of a step's told end began there (`Closing::stepBegunInItsPlace`).
    bool standsAsTheRestartNeeds(const Closing& closing) const;
    /// Leaves ASKED to be done once the restart that waits for a level's taking back is done, or the
    /// one that an entity observer of a level's drop asked for once the drop is over; false where none
    /// waits, and the ask is done now, or noted on the drop.
    bool leftToAfterTheRestart(AskedLater asked);
    /// Does ASKED in turn, as asked after a restart that waited for a level's taking back, once it was
    /// done; nothing more once a listener on the way ended the command. A hook that throws as one is done
    /// stops none of the ones after it: the first throw comes out once they are done.
    void doWhatWasAskedAfterTheRestart(std::vector<AskedLater> asked);
    /// Closes the top level of CLOSING, whose hooks were told, and tells a step's end. Also the way
    /// by which the command's end that a listener of those hooks asked for closes that level.
    bool finishCommit(Closing& closing);
    /// Drops the top level of CLOSING, whose transaction was taken back, and tells a step's end;
    /// then opens the step, or does the commit-and-restart, that an entity observer of the taking
    /// back asked for. Also the way by which the command's end that such an observer asked for
    /// drops that level. The answer is `abort`'s.
    bool finishAbort(Closing& closing);
    /// The rest of `finishAbort` once the end of the level of CLOSING, held at PLACE, was told.
    bool doWhatFollowsTheAbort(Closing& closing, std::size_t place);
    /// Whether the fresh level that an entity observer of CLOSING's taking back restarted the level
    /// as stands on top, the command alive.
    bool freshLevelStands(const Closing& closing) const;
    /// Once the level of CLOSING was committed (KEPT when it held changes) or taken back: opens the
    /// step, or does the commit-and-restart, that a listener of its closing asked for. A step that the
    /// requests of an entity observer of its failed commit began in its place is the one that a
    /// commit-and-restart asked there commits.
    void openWhatWasAsked(Closing& closing, bool kept);
    /// Opens the step that follows a step's abort, and announces it, unless the command went, also
    /// where a hook of its begin throws, whose throw goes on after.
    void openTheStepAfterAnAbort();
    /// The second half of a commit-and-restart: commits the level held at BELOW under LEVEL, closes
    /// untold what a listener put in its place, and opens the command level and a step. False when
    /// the command or its document went on the way. A throw out of a step's end is kept in HELDEND.
    bool commitLevelAndReopen(std::size_t below, std::uint64_t level, Kr::FirstThrow& heldEnd);
    /// As a commit-and-restart begins: commits the top, each as any commit, until no more than
    /// LEFT levels stand, so that the restart commits down to and including the command level; a step
    /// that a listener of a level's end began in its place is committed in turn. False where a commit
    /// was refused, or the command, its document, or the top to another command started above it,
    /// went on the way. A throw out of a step's end is kept in HELDEND, and the commits go on.
    bool commitDownTo(std::size_t left, Kr::FirstThrow& heldEnd);
    /// Tells that the command restarted, unless it went meanwhile.
    void announceRestart();
    /// Takes back the top, a global level, in every document it spans and opens it again in each,
    /// the main document's transaction with the names and marks of the one it replaces. Null, with
    /// nothing opened, when an entity observer of the taking back closed the document or took the
    /// level over.
    Kr::Transaction* restartEveryDocument(Kr::GlobalTransaction& global);

    /// The documents that a level begun now spans, the main one (that of TRANSACTIONS) first: for a
    /// global command's level, or its step that stands alone, every document the command edits and
    /// every one that joined one of its levels and is still open; for an inner step, the documents
    /// where the level it opens in stands, when that level spans documents, then those still open
    /// that joined one of the command's levels. Empty for a level that opens in the main document
    /// alone.
    std::vector<Kr::Document*> documentsToSpan(bool innerStep, Kr::TransactionMgr* transactions) const;
    /// Keeps the documents that joined LEVEL since it began, for the levels opened after it went.
    void keepJoined(const Held& level);
    /// A document that a client joined to a step alone: its transaction there, under its serial,
    /// and the level that takes it in once the step committed.
    struct Nested {
        Kr::PassiveRef<Kr::Document> document;
        Kr::Transaction* part;
        std::uint64_t serial;
        Kr::StrongRef<Kr::GlobalTransaction> level;
    };
    /// As STEP, held at PLACE, commits: a document that a client joined to the step alone (it asked
    /// for the active global transaction, the step's, and listed a transaction of its own there)
    /// stands outside the levels below, where the step's commit would leave its work to the
    /// document's session, out of reach of a cancel. Its transaction goes to the lowest level that
    /// spans documents, the levels above open in it in turn, and the step goes on in a fresh one on
    /// top: what the step did there until then stays in the level, once the step committed.
    std::vector<Nested> nestWhatJoinedTheStepAlone(Kr::GlobalTransaction& step, std::size_t place);
    /// Once the step committed (COMMITTED), gives each transaction NESTED to its level; else takes
    /// it back, with what was opened above it, as the step's work in the other documents was.
    /// Answers whether a transaction that holds work went to its level.
    bool settleNested(const std::vector<Nested>& nested, bool committed);

    /// The global transaction of the highest level still open in TRANSACTIONS, or null when that
    /// level spans one document only or nothing is open.
    const Kr::GlobalTransaction* openSpanningLevel(Kr::TransactionMgr* transactions) const;

    enum class StepDirection { Undo, Redo };

    void push(Kr::Transaction* transaction, bool step);
    /// Closes the current transaction of TRANSACTIONS, above a level of the command being closed:
    /// committed when KEEP, else aborted. A part of another command's global level, one that the
    /// manager stacked above this command, closes in every document that level spans.
    void closeCurrentAbove(Kr::TransactionMgr* transactions, bool keep);
    /// Closes whole, committed when KEEP, else aborted, the global levels of other commands that
    /// stand above LEVEL's parts in the other documents it spans, as the command's end closes it.
    void closeAboveItsPartsElsewhere(const Kr::Transaction& level, bool keep);
    /// As the command's end closes LEVEL, held under SERIAL in TRANSACTIONS, closes so what stands
    /// above its parts elsewhere, kept when KEEP; nothing before the end. False when the level is no
    /// longer the one to close: an entity observer told so closed the document, which leaves nothing
    /// held, or took the level over.
    bool closeAboveElsewhereAtTheEnd(const Kr::Transaction& level, std::uint64_t serial,
                                     Kr::TransactionMgr* transactions, bool keep);
    /// Whether GLOBAL is the global transaction of one of the command's levels, held or closing: a
    /// step of its own that a commit or an abort under way further out is closing may still be open
    /// above the level that a listener there commits.
    bool isOwnGlobal(const Kr::GlobalTransaction* global) const;
    /// Whether the level held under SERIAL is still held, wherever it stands.
    bool holds(std::uint64_t serial) const;
    /// As `holds`, and it is still open in the command's document: no client closed it through its
    /// manager.
    bool holdsOpen(std::uint64_t serial) const;
    /// Drops the level held under SERIAL, wherever it stands; nothing when it was dropped already.
    void forget(std::uint64_t serial);
    /// Keeps the place of the level held under SERIAL, whose transaction went, without it.
    void vacate(std::uint64_t serial);
    /// Has a global step whose undo or redo is under way replayed in every document, before a level
    /// commits or opens over it. False, with every level dropped, when an observer told so closed
    /// the command's document; with `Level::MustStand`, false too when one of them took the top over
    /// (began a step, restarted, took it back, ended the command) or started another command above
    /// it: what was asked of the top goes no further.
    enum class Level { MayChange, MustStand };
    bool finishReplays(Level level);
    /// Drops every level, once the entities' observers of an abort or a commit closed the
    /// command's document with its transactions, and takes back what a level that spans documents
    /// still holds open in the others; answers false, as a commit that did not commit.
    bool forgetAll();
    /// Drops the top, no longer open in our document, as a commit, an abort or the command's end meets
    /// it: where it spans documents, its parts still open in the others are closed untold, kept when
    /// KEEP, also under a commit or an abort of it under way further out. Where a client took back its
    /// part in our document, they are taken back whatever KEEP says, and a lowest level kept nothing.
    /// Kept where those parts were committed now; Failed where they were to be kept and their commit,
    /// this one or one of the level under way further out, failed. A commit of the level asked,
    /// AS_ITS_COMMIT, while the commit under way closes its transaction commits those parts and
    /// leaves the level held: that commit tells its end, and a drop of the level before it does
    /// finds them kept.
    enum class Dropped { NothingKept, Kept, Failed };
    Dropped dropClosedTop(bool keep, bool asItsCommit = false);
    /// Whether the top, no longer open in our document, is a step that nothing else tells its end as
    /// it is dropped: one whose part in ours a client closed, outside its closing or as its hooks are
    /// told, or whose commit under way is closing its parts elsewhere. Dropped (by the command's end,
    /// an abort, a restart or a commit of it), it is no longer there for a commit to tell its end.
    /// Not one whose end a commit or an abort is telling, nor one whose abort under way is taking it
    /// back, which tells it.
    bool droppedStepIsToBeTold() const;
    /// Whether a commit or an abort of the top tells its end, or is telling it, or its abort under
    /// way is taking it back, which tells it.
    bool endOfTopIsTold() const;
    /// Whether the top, no longer open in our document, was committed there by a client, and is a
    /// level in ours alone or one over several documents of which no part is open in any: its work
    /// here stands in what is still open below it, though a drop of it commits nothing.
    bool committedHereAlone() const;
    /// Tells the end of such a step once it was dropped: completed, with its caches, where KEPT
    /// (its parts in every document stand, or its work in ours, which a client committed, with
    /// nothing of it left open elsewhere), else aborted. A listener of that end that began another
    /// step leaves the caches out.
    void tellDroppedStepsEnd(bool kept);
    /// Once the drop of DROPPED is over: tells a step its end, as `tellDroppedStepsEnd` does, then
    /// opens the step, or does the commit-and-restart, that an entity observer of the drop asked for
    /// where the level stood; that restart is still to come while the end is told
    /// (`restartIsStillToCome`). A throw out of that end is kept in HELDEND where it is given
    /// (`Closing::heldEnd`).
    void finishDrop(const DroppedLevel& dropped, bool kept, Kr::FirstThrow* heldEnd = nullptr);
    /// As the command's end begins closing its levels, keeping them where KEEP: a step whose drop an
    /// entity observer of what it closed elsewhere ended the command in is told its end first, as
    /// the level's end is told before the command's, kept where its drop commits its parts and the
    /// end keeps the level they go to, else taken back. False where there was none.
    bool tellEndsOfStepsBeingDropped(bool keep);
    /// The level, no longer held, whose drop is closing its parts elsewhere, or null: what the
    /// entities' observers told there ask of the top is asked of it, which its drop closes once, and
    /// not of the level beneath, nor of a fresh one where it stood alone.
    DroppedLevel* levelBeingDropped();
    /// The body of `closeOnCommandEnd`.
    CommandBase::ETerminationReason closeEveryLevel(CommandBase::ETerminationReason reason);
    /// RESULT, the end's, or Aborted for a completed or preempted command where a commit found its
    /// work gone with a closed document or its lowest level taken back by a client, or another
    /// command's end took its levels back, or that command's level refused one, and no lowest level
    /// was kept since.
    CommandBase::ETerminationReason withWhatWent(CommandBase::ETerminationReason result) const;
    /// Closes the top level, and what was opened inside it, without telling the command: committed
    /// when KEEP and it holds changes, else aborted, and no longer held. An entity observer of what
    /// is closed above it that takes the level over leaves the levels as it put them. False when the
    /// entities' observers closed the document, which leaves nothing held.
    bool closeUntold(bool keep);
    /// What a hook of a level's closing opened inside the level held at PLACE under LEVEL (requests
    /// run in a step of their own) is closed untold, kept when KEEP, so that the level takes it in
    /// as it closes: the level is closed once and its end told once. Nothing when the level was
    /// taken over meanwhile; stops when the document closed, which leaves nothing held.
    void takeInWhatOpenedAbove(std::size_t place, std::uint64_t level, bool keep);
    /// Undoes or redoes within the top step when it can, else across to the neighbouring step,
    /// which then gets a fresh step on top. Nothing when that step is not the command's own. An
    /// entity observer that throws out of the replay stops neither it nor the move: the throw goes on
    /// once the move is told and the fresh step open.
    void moveStep(Kr::TransactionMgr* transactions, StepDirection direction);
    /// The rest of a move once the step beside was replayed, where REPLAYED, in the level held under
    /// the serial LEVEL, or where ALONE on the session's transaction: the move is told and a fresh step
    /// opens, unless the command ended or its level was taken over meanwhile; a throw out of the
    /// telling goes on once the fresh step is open.
    void completeMove(Kr::TransactionMgr* transactions, StepDirection direction, std::uint64_t level, bool alone,
                      bool replayed);
    /// The committed step beside the top that an undo, or a redo, across steps would replay, or
    /// null; whoever's it is.
    Kr::Transaction* stepBeside(StepDirection direction) const;
    /// Whether STEP, beside the top, is the command's: one of its steps above its own level, or a
    /// level it committed where it stands alone, on a transaction that is not its own.
    bool isOwnStep(const Kr::Transaction* step) const;
    /// Whether the command committed the level of that serial.
    bool committedByUs(std::uint64_t serial) const;
    /// Whether LEVEL holds a step that the command committed, done or undone.
    bool holdsCommittedStep(const Kr::Transaction& level) const;
    /// Whether every change of LEVEL's in the design, in each document it spans, is one of the step
    /// whose mid-command undo is replaying now, with nothing that a client left open above it holding
    /// work: an entity observer of that undo that closes the level (ends the command, begins a step or
    /// restarts) finds it holding nothing, as it does once the undo is over. A level so committed would
    /// leave an undo step that changes nothing, and goes instead, as one without changes.
    bool holdsOnlyWhatTheUndoTakesOut(Kr::Transaction& level) const;
    /// Whether the top, still open, is being taken back: by an abort from its first hook on, or by
    /// its manager as its commit fails.
    bool topIsBeingTakenBack() const;
    /// The step that LEVEL's manager would redo among its children, or null; null too for a step over
    /// several documents that the manager of one of them would not redo there.
    static Kr::Transaction* stepToRedoIn(const Kr::Transaction& level);
    /// Whether a part of STEP's global transaction, in any document, is the step that its level's
    /// manager would redo there; false for a step that spans one document.
    static bool anyPartToRedo(const Kr::Transaction& step);
    /// The step beside the top when it is the command's own, else null.
    Kr::Transaction* ownStepBeside(StepDirection direction) const;
    /// Whether a change was recorded straight into STEP's level after it, in any document it spans.
    static bool changedAfter(const Kr::Transaction& step);
    /// The command's own step beside the top that an undo would take back: null where a change
    /// follows it in its level, where its work in a document that a client joined to it went to the
    /// level (`gaveWorkToItsLevel`), or where a transaction left open above the level in another
    /// document covers a part of it that stands done there.
    Kr::Transaction* ownStepToUndo() const;
    /// Whether STEP's commit gave what a client joined to it in a document to the level
    /// (`nestWhatJoinedTheStepAlone`), holding work: undone where it stands, the step would leave that
    /// work in the design.
    bool gaveWorkToItsLevel(const Kr::Transaction& step) const;
    /// The command's own step beside the top that a redo would bring back: null where a transaction
    /// left open above the level in another document covers a part of it still undone there.
    Kr::Transaction* ownStepToRedo() const;
    /// Whether there is a step to redo, within the level that a redo acts on or beside it, its own.
    bool redoReplaysAStep() const;
    /// How many levels are held up to the one beneath the steps that a hook of a level's closing
    /// opened (requests run in a step of their own), which go back before a move; 0 when none is held.
    std::size_t placeBeneathItsOwnSteps() const;
    /// That level, where it is read as the top is (`readableTop`); null otherwise.
    const Kr::Transaction* levelBeneathItsOwnSteps() const;
    /// Whether a client's own undo or redo replays in a document that that level spans, whose manager
    /// then refuses every other replay: a move asked meanwhile is refused before anything is taken
    /// back for it.
    bool aClientsReplayRefusesTheMove() const;
    /// Whether HELD is still the open transaction of its serial in that manager.
    static bool isOpenIn(const Held& held, Kr::TransactionMgr* manager);
    /// Whether HOLDER, that holds another's level, is a command that this command's manager stacks
    /// beneath it (any stacked command, for a command run beside the stack): the manager ends this
    /// command first, so that its levels may nest in that one's wherever they meet.
    bool isStackedBeneath(const void* holder) const;
    /// Whether HOLDER is a command that this command's manager ends before this one: for a stacked
    /// one, one stacked above it, or one run beside the stack, which ends with its run; for one run
    /// beside the stack, one that began beside it inside its run.
    bool endsFirst(const void* holder) const;
    /// The command that HOLDER, which holds a level above this command's top, names where it is
    /// another command that this command's manager runs beside the stack, whose levels nest in this
    /// one's as it ends first, with its run: an end of this one asked from inside that run takes them
    /// back rather than keep them in this one's step, and what that command did goes by its own end.
    /// Null for any other holder.
    CommandBase* nestedBesideTheStack(const void* holder) const;
    /// Whether LEVEL, held by HOLDER, another command nested beside the stack, stands inside this
    /// command's levels with nothing between but HOLDER's own levels and transactions nobody holds:
    /// what HOLDER kept beneath it stands or goes with this command's level.
    bool keptWithOurs(const Kr::Transaction& level, const void* holder) const;
    /// Where a lowest level that the command kept stands: inside the level that COMMAND holds under
    /// the serial LEVEL, or alone where COMMAND is null.
    struct KeptInside {
        const CommandBase* command = nullptr;
        std::uint64_t level = 0;
        /// The serial of the kept level itself, a committed child, at some depth, of the level named
        /// while its work is in the design.
        std::uint64_t keptLevel = 0;
        /// Named nowhere since the level that held it committed where no command holds it, or since
        /// the end of the command whose level held it found it standing: it stands in the design's
        /// history, where the mid-command undo of a command that holds it, or a client, may still
        /// take it out.
        bool handedOutAlone = false;
    };
    /// The level nearest beneath LEVEL, held by one of this command's manager's commands, with
    /// LEVEL's serial as the kept one; none where LEVEL stands alone.
    KeptInside commandHolding(const Kr::Transaction& level) const;
    /// As `commandHolding`, from OPEN itself down.
    KeptInside levelHolding(const Kr::Transaction* open) const;
    /// Where LEVEL, or the global transaction it is a part of, is held; the end where it is not.
    std::vector<Held>::const_iterator placeOf(const Kr::Transaction& level) const;
    /// The command of this command's manager, on its stack or beside it, at HOLDER's address; null
    /// where none is, so that one that went is never read.
    const CommandBase* runningCommand(const void* holder) const;
    /// Counts a lowest level kept inside INTO, or standing alone where it names no command, or where
    /// INTO's command went as the level committed, whose end left it so or took it back: the
    /// command's end then reads which. What the commands beside the stack kept inside our levels goes
    /// on with it where STANDING lists it.
    void keptALowestLevel(KeptInside into, const std::vector<std::uint64_t>& standing);
    /// The kept levels that the commands beside the stack name inside our level held under the serial
    /// LEVEL (any of ours, for LEVEL 0), unread: whether each is still in the design is read as the
    /// command that kept it ends, or as a command that it names then ends first.
    std::vector<std::uint64_t> namedInside(std::uint64_t level) const;
    /// What the commands beside the stack kept last inside our level held under the serial LEVEL (any
    /// of ours, for LEVEL 0) is inside INTO's level, into which that level committed, where STANDING,
    /// named before that level closed, lists it; otherwise it went with that level, and nothing they
    /// kept until then stands.
    void settleKeptInside(std::uint64_t level, const std::vector<std::uint64_t>& standing, KeptInside into);
    /// The lowest level that this command, run beside the stack, kept last stands inside INTO's level
    /// from now on, or stands alone where INTO names no command, where STANDS; otherwise it went, and
    /// nothing the command kept until then stands.
    void settleWhatWasKeptLast(bool stands, KeptInside into);
    /// As the command's end decides what it says, once its wish was asked and its levels closed, whose
    /// code and listeners may take back what holds that level: where the lowest level it kept last,
    /// named inside a level of a command that still runs, or left standing alone by the commit of
    /// another's level that held it, is no longer in the design (a mid-command undo of the holder
    /// took it out, or a client took back a transaction or a step that held it), nothing it kept
    /// stands.
    void checkWhatWasKeptLast();
    /// As the command's end is over: what the commands beside the stack still name inside our levels
    /// stands alone, named nowhere, where it is in the design of the document of the command that kept
    /// it, and went otherwise; that command's end reads it again.
    void settleKeptInsideAtTheEnd();
    /// Whether this command, run beside the stack, was refused a level in TRANSACTIONS that would open
    /// inside a level of the command it nests in (one stacked, or one beside the stack inside whose
    /// run it runs): inside a global one's level, or one whose end is closing it. Nothing of what it
    /// asked for there stands.
    bool refusedInsideItsHolder(Kr::TransactionMgr* transactions) const;
    /// Whether HOLDER is another command whose end is closing every level it holds, or whose level is
    /// being committed or taken back: that closing closes what opens inside them too, or takes it
    /// from under it.
    bool endingBeneath(const void* holder) const;
    /// Whether this command and HOLDER both run beside the stack of this command's manager: each ends
    /// with the run that started it. Which began first is `endsFirst`'s to tell: this one nests only
    /// in the levels of one inside whose run it runs.
    bool besideTheSameStack(const void* holder) const;
    /// Whether another command, started above this one by a hook, covers the top with its levels.
    bool coveredByAnotherCommand() const;
    /// As `coveredByAnotherCommand`, where what stands above the top holds that command's levels,
    /// not only a transaction that a client left open there.
    bool anotherCommandsLevelsAboveTheTop() const;
    /// Whether the top is still the open transaction of its serial in that manager.
    bool topIsOpenIn(Kr::TransactionMgr* manager) const;
    /// Whether the level held under SERIAL is still the top and open in MANAGER, after a call that
    /// may have reached a listener.
    bool topIsStill(std::uint64_t serial, Kr::TransactionMgr* manager) const;
    /// As `topIsStill`, and the top is MANAGER's current transaction: a hook of the level's closing
    /// that started another command left that command's levels above it, which are not ours to
    /// close, and the level is no longer ours to close either.
    bool topIsStillCurrent(std::uint64_t serial, Kr::TransactionMgr* manager) const;

    CommandBase& m_command;
    std::vector<Held> m_held;
    /// Where a commit found a level holding nothing, the work it held having gone with a document
    /// that closed, where the end of the command whose step held this one's levels took them back,
    /// where a client took back the part in our document of a lowest level that spans documents,
    /// or where that command's level refused one of this one's before it kept any: how many of the
    /// command's lowest levels the commits had kept by then. A command whose end finds none kept
    /// since did not complete, though it ran on or restarted after, as nothing it did stands.
    std::optional<std::uint64_t> m_keptWhenWorkWent;
    /// The level that holds the lowest level this one kept last, none where that level stands alone:
    /// named on as that level commits into the one below or inside another command's, and compared
    /// only while its command runs. Whether the kept level is still in the design is read once, where
    /// it decides: as this command ends, or as the command it names ends first, which names on what
    /// stands beneath it and says that what it still held went with it otherwise.
    KeptInside m_lastKeptInside;
    /// How many of the levels kept were the command's lowest (its command level, a step standing
    /// alone), which nothing of the command's holds: their work stands, where that of a step kept
    /// inside a level goes with the level.
    std::uint64_t m_keptLowest = 0;
    /// How many levels the commits kept. A listener of a level's closing may take the level back and
    /// commit another in its place (the command level below a step, or a command level of its own),
    /// and the commit under way then answers that it did not: the count tells that from a refusal.
    std::uint64_t m_keptLevels = 0;
    /// The serials, sorted, of the levels that the command committed through its own commits:
    /// where they stood alone (its command level, a lone step) these are, beside a lone level, the
    /// steps that are its own to undo; inside a level they are its work, which no restart takes
    /// back.
    std::vector<std::uint64_t> m_committed;
    /// The global levels (a command level, a step) that the commits committed, held so that a
    /// mid-command undo or redo across one replays it in every document.
    std::vector<Kr::StrongRef<Kr::GlobalTransaction>> m_committedGlobals;
    /// The serials, sorted, of the steps whose commit gave a client's work in a document joined to
    /// them to the level: no mid-command undo takes them back.
    std::vector<std::uint64_t> m_gaveWorkToTheLevel;
    /// The documents that joined the command's levels, observed: one that closed reads null and is
    /// spanned no more.
    std::vector<Kr::PassiveRef<Kr::Document>> m_joined;
    /// The commits and aborts under way, innermost last; each lives on its caller's stack.
    std::vector<Closing*> m_closing;
    /// The levels whose drop is closing their parts elsewhere, innermost last: a step's end is told
    /// once it is over, or by the command's end that an entity observer told on the way asked for.
    std::vector<DroppedLevel> m_beingDropped;
    /// Raised while the command's end closes every level: nothing is opened then.
    bool m_closingAll = false;
    /// Raised while a restart takes the top back, for the entities' observers told so.
    bool m_restartTakingBack = false;
    /// Raised while a mid-command undo or redo replays the step beside, for the entities' observers
    /// told so: the levels offer them no move and make none.
    bool m_replayingStep = false;
    /// The step whose mid-command undo is replaying now: its serial, 0 when none, and for a step over
    /// several documents its global transaction, observed while the undo holds it.
    struct Undoing {
        std::uint64_t serial = 0;
        const Kr::GlobalTransaction* global = nullptr;
    };
    Undoing m_undoing;
    /// The serial of the level that `closeUntold` is committing, 0 when none: its manager takes it
    /// back where the commit fails.
    std::uint64_t m_committingUntold = 0;
    CommandBase::ETerminationReason m_closedOnEnd = CommandBase::eNotEnded;
};

} // namespace Kv
