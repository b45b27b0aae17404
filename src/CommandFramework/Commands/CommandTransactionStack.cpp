#include "CommandFramework/Commands/CommandTransactionStack.h"

#include "CommandFramework/CommandFrameworkServices.h"
#include "CommandFramework/Commands/CommandEditedAssets.h"
#include "CommandFramework/Commands/CommandRequests.h"
#include "CommandFramework/Commands/CommandSelection.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Foundation/AppLog.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Tasks/OperationContext.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentServices.h"
#include "Model/Documents/EditServices.h"
#include "Model/Transactions/GlobalTransaction.h"
#include "Sessions/AssetSession.h"
#include "Sessions/Environments/EnvironmentDefinition.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

namespace Kv {

namespace {

std::wstring localised(const char* id, const wchar_t* defaultText)
{
    return CommandServices::localText(id, defaultText);
}

/// Names a data-model operation of the command for crash reports; the text is made only when one
/// is written.
class CommandOperation {
public:
    CommandOperation(const char* id, const wchar_t* defaultText, const CommandBase& command)
        : m_setter(Kr::OperationContext::DataModelOperation, id, defaultText, &localised,
                   CommandServices::infoKey(command.commandDefinition()), &command)
    {
    }

private:
    Kr::OperationContextSetter m_setter;
};

/// Keeps the document of the command's transactions while the stack works on them: the entities'
/// observers told of an abort, of a failed commit or of a step's replay may close it, and its
/// transactions go with it. The work then stops, touching neither the document nor its session.
class DocumentWatch {
public:
    explicit DocumentWatch(Kr::TransactionMgr* transactions)
        : m_kept(transactions ? transactions->document() : nullptr)
        , m_open(m_kept.open())
    {
    }
    bool closed() const { return m_open && !m_kept.open(); }

private:
    Kr::KeptDocument m_kept;
    bool m_open;
};

/// Gives MARK the step's transaction and, for a step that spans several documents, its transaction
/// in each of the others, so that the step is marked alike wherever it stands.
template <class Mark>
void markEveryPart(Kr::Transaction& step, Mark mark)
{
    mark(step);
    if (const Kr::GlobalTransaction* global = step.globalTransaction())
        for (Kr::Document* document : global->documents())
            if (Kr::Transaction* part = global->documentTransaction(document); part && part != &step)
                mark(*part);
}

/// A document's level beneath a pending step, by serial, with how many entries it held when read.
struct LevelEntries {
    Kr::Document* document;
    std::uint64_t serial;
    std::size_t count;
};

/// The level beneath STEP, the command's top, in each document that the step spans, with the entries
/// it holds now.
std::vector<LevelEntries> levelsBeneath(Kr::Transaction& step)
{
    std::vector<LevelEntries> levels;
    markEveryPart(step, [&levels](Kr::Transaction& part) {
        const Kr::Transaction& level = *part.parent();
        levels.push_back({Kr::TransactionMgr::of(&part)->document(), level.serial(), level.entryCount()});
    });
    return levels;
}

/// Whether each of LEVELS, in a document still open, stands there as it was read: the transaction
/// open there, with no work recorded straight into it (a change, or a transaction committed there).
bool standAsRead(const std::vector<LevelEntries>& levels)
{
    return std::all_of(levels.begin(), levels.end(), [](const LevelEntries& level) {
        if (!Kr::DocumentMgr::get().isValid(level.document))
            return true;
        const Kr::Transaction* open = level.document->transactionMgr()->currentTransaction();
        return open->serial() == level.serial && open->entryCount() == level.count;
    });
}

/// The committed child of LEVEL held under SERIAL, or null.
const Kr::Transaction* stepOf(const Kr::Transaction& level, std::uint64_t serial)
{
    const Kr::Transaction* found = nullptr;
    level.anyStepNewestFirst([serial, &found](const Kr::Transaction& step, bool) {
        found = step.serial() == serial ? &step : nullptr;
        return found != nullptr;
    });
    return found;
}

/// Whether STEP, a committed child of its level, stands done there.
bool standsDone(const Kr::Transaction& step)
{
    return step.parent()->anyStepNewestFirst(
        [&step](const Kr::Transaction& held, bool undone) { return &held == &step && !undone; });
}

/// Whether each part of STEP, a step over several documents, that a replay would move, one that stands
/// done for an UNDO and one undone for a redo, lies in the level that TOP, the pending step, stands on
/// in its document: beneath a transaction left open above the level there, the part's manager would
/// not replay it, and the step would be replayed in the others alone. True for a step over one document.
bool movesBeneath(const Kr::Transaction& step, Kr::Transaction& top, bool undo)
{
    const Kr::GlobalTransaction* global = step.globalTransaction();
    if (!global)
        return true;
    bool lies = true;
    markEveryPart(top, [global, undo, &lies](const Kr::Transaction& pending) {
        const Kr::Transaction* part = global->documentTransaction(Kr::TransactionMgr::of(&pending)->document());
        lies = lies && (!part || standsDone(*part) != undo || part->parent() == pending.parent());
    });
    return lies;
}

/// Whether the manager of each document that STEP spans would replay it now: one whose own undo or
/// redo is replaying refuses every other until it is over, and a step over several documents is then
/// replayed in none of them.
bool replayedNow(const Kr::Transaction& step)
{
    const auto replaying = [](const Kr::Transaction* part) {
        const Kr::TransactionMgr* transactions = Kr::TransactionMgr::of(part);
        return transactions && transactions->isReplaying();
    };
    const Kr::GlobalTransaction* global = step.globalTransaction();
    if (!global)
        return !replaying(&step);
    // A document that closed reads null, and has no part.
    for (const Kr::Document* document : global->documents())
        if (replaying(global->documentTransaction(document)))
            return false;
    return true;
}

/// Whether what a client opened above OPEN, an open transaction, and left open there, in no level of
/// anyone's, holds work, which the commit of OPEN closes into it first; but for one whose abort is
/// under way, which that commit aborts.
bool clientsWorkAbove(const Kr::Transaction& open)
{
    const Kr::TransactionMgr* transactions = Kr::TransactionMgr::of(&open);
    if (!transactions || !transactions->isOpen(&open))
        return false;
    for (const Kr::Transaction* above = transactions->currentTransaction(); above && above != &open;
         above = above->parent())
        if (!above->holder() && !above->globalTransaction() && !above->isReverting() && above->isChanged())
            return true;
    return false;
}

/// Whether OPEN, an open transaction, holds work in its document: with what a client left open above
/// it (`clientsWorkAbove`).
bool holdsWorkThere(const Kr::Transaction& open)
{
    return open.isChanged() || clientsWorkAbove(open);
}

/// Whether STEP, the command's top, holds work of its own, in any document it spans, each part read
/// as `holdsWorkThere` reads one.
bool holdsWork(const Kr::Transaction& step)
{
    const Kr::GlobalTransaction* global = step.globalTransaction();
    return global ? global->isChanged() : holdsWorkThere(step);
}

/// Whether a part of STEP's global transaction, in any document, still stands done in its level;
/// false for a step that spans one document.
bool anyPartStands(const Kr::Transaction& step)
{
    const Kr::GlobalTransaction* global = step.globalTransaction();
    if (!global)
        return false;
    for (const Kr::Document* document : global->documents())
        if (const Kr::Transaction* part = global->documentTransaction(document); part && standsDone(*part))
            return true;
    return false;
}

/// The command that holds OPEN: its own mark, or that of the global transaction it is a part of;
/// null for a transaction that nobody's level holds (a client's own).
const void* holderOf(const Kr::Transaction& open)
{
    if (open.holder())
        return open.holder();
    const Kr::GlobalTransaction* global = open.globalTransaction();
    return global ? global->holder() : nullptr;
}

/// Whether the transaction of serial KEPT is in the design inside LEVEL's own part: one of its committed
/// children at any depth, with none between undone, where what was taken back is no longer found.
/// Serials grow as transactions start, each inside one already open, and a transaction's children
/// follow one another, each started once the one before it closed: no child that started after KEPT
/// holds it, and only the newest that started before or as it did can, as every older one closed
/// before KEPT started. The newest are passed unread and the search goes down one child a level,
/// so that a kept level is found, or found gone, at once, however long the history before it.
/// With `Undone::Counted`, a step that an undo took out counts too: it is still in the history, where
/// a redo brings it back, while one taken back is found nowhere.
enum class Undone { Passed, Counted };
bool holdsDone(const Kr::Transaction& level, std::uint64_t kept, Undone counting = Undone::Passed)
{
    bool done = false;
    level.anyStepNewestFirst([kept, counting, &done](const Kr::Transaction& step, bool undone) {
        const std::uint64_t serial = step.serial();
        if (serial > kept)
            return false;
        done = (!undone || counting == Undone::Counted) && (serial == kept || holdsDone(step, kept, counting));
        return true;
    });
    return done;
}

/// As `holdsDone`, in any transaction still open in TRANSACTIONS, the session's included: the levels
/// that hold KEPT take in what is open above them as they close (a client's own transaction).
bool holdsDoneInOpenOnes(const Kr::TransactionMgr& transactions, std::uint64_t kept, Undone counting = Undone::Passed)
{
    for (const Kr::Transaction* open = transactions.currentTransaction(); open; open = open->parent())
        if (holdsDone(*open, kept, counting))
            return true;
    return false;
}

/// Whether a part of GLOBAL, in a document it spans that is still open, is one that WHICH answers
/// true for, given that document's manager. A part listed there is alive: it leaves the list as it
/// goes.
template <class Which>
bool anyPart(const Kr::GlobalTransaction& global, Which which)
{
    const std::vector<Kr::Document*> spanned = global.documents();
    return std::any_of(spanned.begin(), spanned.end(), [&global, &which](Kr::Document* document) {
        if (!document || !Kr::DocumentMgr::get().isValid(document))
            return false;
        const Kr::Transaction* part = global.documentTransaction(document);
        return part && which(*document->transactionMgr(), *part);
    });
}

/// Whether any part of GLOBAL is still open in a document it spans that is still open.
bool anyPartOpen(const Kr::GlobalTransaction& global)
{
    return anyPart(
        global, [](const Kr::TransactionMgr& manager, const Kr::Transaction& part) { return manager.isOpen(&part); });
}

/// Whether a part of GLOBAL is being taken back: aborted, or as its commit failed. One whose abort an
/// entity observer of that taking back asked for again is closed already, and still going back.
bool anyPartReverting(const Kr::GlobalTransaction& global)
{
    return anyPart(global, [](const Kr::TransactionMgr&, const Kr::Transaction& part) { return part.isReverting(); });
}

/// The commands whose end is closing every level they hold, or whose level their manager is closing
/// or taking back (a commit, which takes it back where it fails, an abort, a restart, the parts
/// elsewhere of one that a client closed in ours, what an end that threw leaves open), the innermost
/// last. Only compared with the holder of a level, never read: each is kept while its end, its commit
/// or its abort runs.
std::vector<const CommandBase*>& endsClosingEveryLevel()
{
    static std::vector<const CommandBase*> ending;
    return ending;
}

/// Lists a command in `endsClosingEveryLevel` while its end closes every level, or while its manager
/// closes or takes back one of its levels.
class ClosingEveryLevel {
public:
    explicit ClosingEveryLevel(const CommandBase& command)
        : m_command(&command)
    {
        endsClosingEveryLevel().push_back(m_command);
    }
    ~ClosingEveryLevel()
    {
        std::vector<const CommandBase*>& ending = endsClosingEveryLevel();
        ending.erase(std::find(ending.rbegin(), ending.rend(), m_command).base() - 1);
    }
    ClosingEveryLevel(const ClosingEveryLevel&) = delete;
    ClosingEveryLevel& operator=(const ClosingEveryLevel&) = delete;

private:
    const CommandBase* m_command;
};

} // namespace

/// Holds a level's commit in the list of those under way while it stands.
class CommandTransactionStack::ClosingMark {
public:
    ClosingMark(std::vector<Closing*>& marks, Closing& closing)
        : m_marks(marks)
        , m_closing(&closing)
    {
        m_marks.push_back(m_closing);
    }
    ~ClosingMark() { m_marks.erase(std::find(m_marks.begin(), m_marks.end(), m_closing)); }
    ClosingMark(const ClosingMark&) = delete;
    ClosingMark& operator=(const ClosingMark&) = delete;

private:
    std::vector<Closing*>& m_marks;
    Closing* m_closing;
};

/// Stands while the drop of the top closes its parts elsewhere: what the entities' observers told
/// there ask of the top is asked of the level dropped, not of the one beneath, and the command's end
/// that they ask for tells a dropped step's end first, so that the drop tells it only where no end
/// did: an ended command hears no step's end after its own.
class CommandTransactionStack::DropUnderWay {
public:
    DropUnderWay(CommandTransactionStack& stack, bool toBeTold, bool keeps)
        : m_stack(stack)
        , m_serial(stack.topSerial())
    {
        m_stack.m_beingDropped.push_back({m_serial, toBeTold, keeps});
        if (!stack.m_held.empty())
            m_stack.m_beingDropped.back().global = stack.m_held.back().global;
        m_stack.m_beingDropped.back().byTheEnd = stack.m_closingAll;
    }
    ~DropUnderWay() { forget(); }
    DropUnderWay(const DropUnderWay&) = delete;
    DropUnderWay& operator=(const DropUnderWay&) = delete;

    /// The level dropped, with what was asked of it meanwhile, once the drop is over: none where the
    /// command's end closed its levels meanwhile, which told a step its end, or took them back
    /// untold as its own code threw.
    std::optional<DroppedLevel> over()
    {
        const std::optional<DroppedLevel> dropped = forget();
        if (m_stack.m_closedOnEnd != CommandBase::eNotEnded)
            return std::nullopt;
        return dropped;
    }

private:
    std::optional<DroppedLevel> forget()
    {
        std::vector<DroppedLevel>& dropped = m_stack.m_beingDropped;
        const auto listed = std::find_if(dropped.begin(), dropped.end(),
                                         [this](const DroppedLevel& step) { return step.serial == m_serial; });
        if (listed == dropped.end())
            return std::nullopt;
        const DroppedLevel step = *listed;
        dropped.erase(listed);
        return step;
    }

    CommandTransactionStack& m_stack;
    std::uint64_t m_serial;
};

/// Stands while a command's end closes its levels, also where its own code throws on the way: what
/// the commands run beside the stack kept inside our levels went on with them where our lowest level
/// committed, which named the level holding it since; what is still named ours, as the end is over,
/// went with them, unless a client committed them into what lies beneath. Each such command holds the
/// name itself, so that one destroyed meanwhile is not told, nor one that took its address.
class CommandTransactionStack::KeepingWhatNestedInside {
public:
    explicit KeepingWhatNestedInside(CommandTransactionStack& ending)
        : m_ending(ending)
    {
    }
    ~KeepingWhatNestedInside() { m_ending.settleKeptInsideAtTheEnd(); }
    KeepingWhatNestedInside(const KeepingWhatNestedInside&) = delete;
    KeepingWhatNestedInside& operator=(const KeepingWhatNestedInside&) = delete;

private:
    CommandTransactionStack& m_ending;
};

CommandTransactionStack::CommandTransactionStack(CommandBase& command)
    : m_command(command)
{
}

Kr::Transaction* CommandTransactionStack::top() const
{
    return m_held.empty() ? nullptr : m_held.back().transaction;
}

Kr::Transaction* CommandTransactionStack::readableTop() const
{
    // A top that a client closed outside its closing is no longer the command's to read: one taken
    // back is gone, and one committed may go with its history. A commit or an abort of it under way
    // holds it.
    const std::uint64_t serial = topSerial();
    const bool closing = std::any_of(m_closing.begin(), m_closing.end(),
                                     [serial](const Closing* mark) { return mark->serial == serial; });
    return topIsOpenIn(manager()) || closing ? top() : nullptr;
}

void CommandTransactionStack::push(Kr::Transaction* transaction, bool step)
{
    // Marked as the command's, so that another command's global level does not close it with its
    // part.
    if (transaction)
        transaction->heldBy(&m_command);
    m_held.push_back({transaction, transaction ? transaction->serial() : 0, step});
}

bool CommandTransactionStack::levelsAreCoveredElsewhere() const
{
    Kr::TransactionMgr* transactions = manager();
    return transactions && std::any_of(m_held.begin(), m_held.end(), [transactions](const Held& held) {
               return held.global && isOpenIn(held, transactions) && held.global->isCovered();
           });
}

bool CommandTransactionStack::isStackedBeneath(const void* holder) const
{
    const CommandMgr* commands = holder ? m_command.commandManager() : nullptr;
    if (!commands)
        return false;
    // A command beside the stack runs and ends inside a run, while every stacked command stands.
    const std::vector<CommandBase*>& stack = commands->commandStack();
    const auto ours = std::find(stack.begin(), stack.end(), &m_command);
    return std::any_of(stack.begin(), ours, [holder](const CommandBase* below) { return below == holder; });
}

bool CommandTransactionStack::endsFirst(const void* holder) const
{
    const CommandMgr* commands = holder ? m_command.commandManager() : nullptr;
    if (!commands)
        return false;
    const std::vector<CommandBase*>& stack = commands->commandStack();
    const auto ours = std::find(stack.begin(), stack.end(), &m_command);
    // A command run beside the stack outlasts one that began beside it inside its run.
    if (ours == stack.end())
        return commands->besideRunEncloses(&m_command, holder);
    const std::set<CommandBase*>& beside = commands->nonStackedCommands();
    const auto isHolder = [holder](const CommandBase* running) { return running == holder; };
    return std::any_of(std::next(ours), stack.end(), isHolder) || std::any_of(beside.begin(), beside.end(), isHolder);
}

CommandBase* CommandTransactionStack::nestedBesideTheStack(const void* holder) const
{
    const CommandMgr* commands = holder && holder != &m_command ? m_command.commandManager() : nullptr;
    if (!commands)
        return nullptr;
    // Which of the two began first needs no asking here. One beside the stack whose run encloses this
    // one's holds no level above this one's top: this one's levels opened inside its own, and none of
    // its own opens inside this one's (`wouldNestAcrossCommands`: this one ends first, with its run),
    // nor does a step of its close or open beneath them (`anotherCommandsLevelsAboveTheTop`). Above a
    // stacked command, every command beside the stack ends first. Found by address, so that a holder
    // that went is never read.
    const std::set<CommandBase*>& beside = commands->nonStackedCommands();
    const auto found = std::find(beside.begin(), beside.end(), holder);
    return found == beside.end() ? nullptr : *found;
}

bool CommandTransactionStack::keptWithOurs(const Kr::Transaction& level, const void* holder) const
{
    // The levels of another command nested beside the stack that stand between are taken back by
    // this same end, and what was kept inside them goes with them. A transaction that nobody holds
    // (a client's own) is closed as this command's levels are.
    for (const Kr::Transaction* under = level.parent(); under; under = under->parent()) {
        const void* by = holderOf(*under);
        if (by == &m_command)
            return true;
        if (by != holder && nestedBesideTheStack(by))
            return false;
    }
    return true;
}

CommandTransactionStack::KeptInside CommandTransactionStack::commandHolding(const Kr::Transaction& level) const
{
    KeptInside holding = levelHolding(level.parent());
    holding.keptLevel = level.serial();
    return holding;
}

CommandTransactionStack::KeptInside CommandTransactionStack::levelHolding(const Kr::Transaction* open) const
{
    // A transaction that nobody holds (a client's own) is passed through: it closes with the level it
    // opened in. Found among the manager's commands by address, so that one that went is never named.
    for (const Kr::Transaction* under = open; under; under = under->parent()) {
        const void* by = holderOf(*under);
        if (!by)
            continue;
        const CommandBase* holding = runningCommand(by);
        if (!holding)
            return {};
        const CommandTransactionStack& levels = *holding->m_transactionStack;
        const auto place = levels.placeOf(*under);
        return {holding, place == levels.m_held.end() ? 0 : place->serial};
    }
    return {};
}

std::vector<CommandTransactionStack::Held>::const_iterator
CommandTransactionStack::placeOf(const Kr::Transaction& level) const
{
    // Its part in another document, for a level that spans documents, is the level too.
    const Kr::GlobalTransaction* global = level.globalTransaction();
    const std::uint64_t serial = level.serial();
    return std::find_if(m_held.begin(), m_held.end(), [&level, global, serial](const Held& entry) {
        return (entry.transaction == &level && entry.serial == serial) || (global && entry.global.get() == global);
    });
}

const CommandBase* CommandTransactionStack::runningCommand(const void* holder) const
{
    const CommandMgr* commands = holder ? m_command.commandManager() : nullptr;
    if (!commands)
        return nullptr;
    const std::vector<CommandBase*>& stack = commands->commandStack();
    const auto stacked = std::find(stack.begin(), stack.end(), holder);
    return stacked != stack.end() ? *stacked : nestedBesideTheStack(holder);
}

void CommandTransactionStack::keptALowestLevel(KeptInside into, const std::vector<std::uint64_t>& standing)
{
    ++m_keptLowest;
    if (!m_command.commandManager())
        return;
    // A listener of the commit may have ended the command that holds it since: that end committed
    // the level that held ours, leaving it standing alone in its place, or took it back, and this
    // command's end reads which. The holder that went is never named.
    const CommandBase* holding = runningCommand(into.command);
    into.handedOutAlone = into.command && !holding;
    into.command = holding;
    // What the commands beside the stack kept inside our levels is inside INTO from now on, or stands
    // on its own, as the lowest, which holds every other, did.
    settleKeptInside(0, standing, into);
    m_lastKeptInside = into;
}

std::vector<std::uint64_t> CommandTransactionStack::namedInside(std::uint64_t level) const
{
    std::vector<std::uint64_t> kept;
    const CommandMgr* commands = m_command.commandManager();
    if (!commands)
        return kept;
    for (const CommandBase* beside : commands->nonStackedCommands()) {
        const KeptInside& named = beside->m_transactionStack->m_lastKeptInside;
        if (named.command == &m_command && (level == 0 || named.level == level))
            kept.push_back(named.keptLevel);
    }
    return kept;
}

void CommandTransactionStack::settleKeptInside(std::uint64_t level, const std::vector<std::uint64_t>& standing,
                                               KeptInside into)
{
    const CommandMgr* commands = m_command.commandManager();
    if (!commands)
        return;
    // Level 0 stands for any of ours: the lowest, as it commits, holds every other, and the end
    // closed them all. Only serials are compared: a command that went since STANDING was read is
    // not among those beside the stack, and one made at its address kept nothing there.
    for (CommandBase* beside : commands->nonStackedCommands()) {
        CommandTransactionStack& levels = *beside->m_transactionStack;
        const KeptInside& kept = levels.m_lastKeptInside;
        if (kept.command != &m_command || (level != 0 && kept.level != level))
            continue;
        const bool stands = std::find(standing.begin(), standing.end(), kept.keptLevel) != standing.end();
        levels.settleWhatWasKeptLast(stands, into);
    }
}

void CommandTransactionStack::settleWhatWasKeptLast(bool stands, KeptInside into)
{
    if (stands) {
        m_lastKeptInside.command = into.command;
        m_lastKeptInside.level = into.level;
        m_lastKeptInside.handedOutAlone = !into.command;
        return;
    }
    m_lastKeptInside = {};
    m_keptWhenWorkWent = m_keptLowest;
}

void CommandTransactionStack::settleKeptInsideAtTheEnd()
{
    // A level of ours that the end found closed, dropped unread, was committed by a client into what
    // lies beneath it, or taken back: what the commands beside the stack kept inside it and still
    // name ours stands only where it is in the design. Each is read in the document of the command
    // that kept it, where its kept level was committed: a client may commit a global level of ours
    // in one document and not in another, and there it lies beneath something else than in ours.
    // Our own document closed, that read finds there what the close left: nothing of our levels
    // where it was that document, and the parts of a level of ours that spans documents as its end
    // left them in the others. Where it stands, its name is handed out alone: whatever holds it now,
    // the command that kept it reads, as it ends, whether it is still in the design.
    const CommandMgr* commands = m_command.commandManager();
    if (!commands)
        return;
    for (CommandBase* beside : commands->nonStackedCommands()) {
        CommandTransactionStack& levels = *beside->m_transactionStack;
        if (levels.m_lastKeptInside.command != &m_command)
            continue;
        const Kr::TransactionMgr* there = levels.manager();
        const Kr::Transaction* beneath = there ? there->currentTransaction() : nullptr;
        const bool stands = beneath && holdsDone(*beneath, levels.m_lastKeptInside.keptLevel);
        levels.settleWhatWasKeptLast(stands, {});
    }
}

void CommandTransactionStack::endedHoldingNothing()
{
    settleKeptInsideAtTheEnd();
}

void CommandTransactionStack::checkWhatWasKeptLast()
{
    // Named inside a level of a command that still runs, or left alone in the design's history as
    // the level holding it committed there, the kept level was committed in our own document, where
    // it is in the design inside one of the levels still open, the session's included, or went: a
    // mid-command undo of the holder took it out, or a client took back a level that held it.
    Kr::TransactionMgr* transactions = manager();
    if (!(m_lastKeptInside.handedOutAlone || runningCommand(m_lastKeptInside.command)) || !transactions
        || holdsDoneInOpenOnes(*transactions, m_lastKeptInside.keptLevel))
        return;
    settleWhatWasKeptLast(false, {});
}

bool CommandTransactionStack::refusedInsideItsHolder(Kr::TransactionMgr* transactions) const
{
    const CommandMgr* commands = m_command.commandManager();
    const Kr::Transaction* current = transactions->currentTransaction();
    if (!commands || !current || current == transactions->sessionTransaction())
        return false;
    // Compared by address alone: the holder is one of the manager's commands, or none of them.
    const void* holder = holderOf(*current);
    const std::vector<CommandBase*>& stack = commands->commandStack();
    const bool besideTheStack = std::find(stack.begin(), stack.end(), &m_command) == stack.end()
                             && commands->nonStackedCommands().count(&m_command) != 0;
    const bool stacked = std::find(stack.begin(), stack.end(), holder) != stack.end();
    return besideTheStack && holder && holder != &m_command
        && (stacked || commands->besideRunEncloses(holder, &m_command));
}

bool CommandTransactionStack::endingBeneath(const void* holder) const
{
    // Compared with the commands whose end, or whose level's commit or taking back, is under way, so
    // that a holder that went is never read; one on top whose end is under way has left its
    // manager's stack by then.
    const std::vector<const CommandBase*>& ending = endsClosingEveryLevel();
    return holder && holder != &m_command && std::find(ending.begin(), ending.end(), holder) != ending.end();
}

bool CommandTransactionStack::besideTheSameStack(const void* holder) const
{
    const CommandMgr* commands = holder ? m_command.commandManager() : nullptr;
    if (!commands)
        return false;
    // Which of the two began first is not asked here but where the level would open, by `endsFirst`:
    // one that began later, inside this one's run (this one started it), ends first and would take
    // this one's work back with its own, and is refused there whatever the kinds of the two. Of two
    // commands still running beside one stack, one began first, so that what passes both tests is
    // one that began before this one, inside whose run this one runs and ends.
    const std::vector<CommandBase*>& stack = commands->commandStack();
    const std::set<CommandBase*>& beside = commands->nonStackedCommands();
    return std::find(stack.begin(), stack.end(), &m_command) == stack.end()
        && std::any_of(beside.begin(), beside.end(),
                       [holder](const CommandBase* running) { return running == holder; });
}

bool CommandTransactionStack::wouldNestAcrossCommands(Kr::TransactionMgr* transactions,
                                                      const std::vector<Kr::Document*>& spans) const
{
    // Another command's level, unless that command's manager stacks this one above it: that manager
    // ends this command first, so that its levels nest in the other's, in every document alike.
    const auto anothers = [this](const Kr::Transaction& open) {
        const void* holder = holderOf(open);
        return holder && holder != &m_command && !isStackedBeneath(holder);
    };
    // Inside another command's global level, in this command's own document too: a command of
    // another window may hold its levels here. Nor inside a level of a command stacked above this
    // one, or run beside the stack that started this stacked one, or that this one, run beside the
    // stack, ran beside it in turn: it ends first, and would close this command's levels with its
    // own. A global level opens inside no level of another command, whatever its kind, that is not
    // stacked beneath this one, but a plain one of a command run beside the same stack, inside whose
    // run this one runs and ends.
    // Nor inside a level of a command whose end is closing every level it holds, or whose level is
    // being committed or taken back, where the observers of that closing start this one, in this
    // document or in another that this one spans: the closing takes what opens inside them too, and
    // what this command did would go with them, or stay in the design held by nothing.
    for (const Kr::Transaction* open = transactions->currentTransaction();
         open && open != transactions->sessionTransaction(); open = open->parent()) {
        const void* holder = holderOf(*open);
        if (endingBeneath(holder))
            return true;
        if ((open->globalTransaction() || (!spans.empty() && !besideTheSameStack(holder)) || endsFirst(holder))
            && anothers(*open))
            return true;
    }
    // A global level above another command's levels in a document other than this command's own, or
    // above those of a command whose end is closing them there.
    for (Kr::Document* document : spans) {
        if (document == transactions->document() || !Kr::DocumentMgr::get().isValid(document))
            continue;
        const Kr::TransactionMgr* there = document->transactionMgr();
        for (const Kr::Transaction* open = there->currentTransaction(); open && open != there->sessionTransaction();
             open = open->parent())
            if (anothers(*open) || endingBeneath(holderOf(*open)))
                return true;
    }
    return false;
}

bool CommandTransactionStack::topIsStill(std::uint64_t serial, Kr::TransactionMgr* manager) const
{
    return serial != 0 && topSerial() == serial && topIsOpenIn(manager);
}

bool CommandTransactionStack::topIsStillCurrent(std::uint64_t serial, Kr::TransactionMgr* manager) const
{
    return topIsStill(serial, manager) && manager->currentTransaction() == top();
}

bool CommandTransactionStack::isOpenIn(const Held& held, Kr::TransactionMgr* manager)
{
    // The serial is read only once the address is known to be open: a closed transaction may be
    // deleted already.
    const Kr::Transaction* transaction = held.transaction;
    return manager && transaction && manager->isOpen(transaction) && transaction != manager->sessionTransaction()
        && transaction->serial() == held.serial;
}

bool CommandTransactionStack::topIsOpenIn(Kr::TransactionMgr* manager) const
{
    return !m_held.empty() && isOpenIn(m_held.back(), manager);
}

void CommandTransactionStack::joinGlobalTransaction(Kr::Document* added)
{
    const CommandDefinition* definition = m_command.commandDefinition();
    AssetSession* session = m_command.assetSession();
    if (!definition || definition->readonly() || !added || !session)
        return;
    if (!session->asset() || !session->asset()->document()) {
        Kr::bugAlertInternal("false", "Kv::CommandBase::newDocumentAdded", __FILE__, __LINE__);
        return;
    }
    Kr::TransactionMgr* manager = session->asset()->document()->transactionMgr();
    if (!manager)
        return;
    Kr::GlobalTransaction* active = manager->getActiveGlobalTransaction();
    if (!active || active->hasDocument(added))
        return;
    Kr::TransactionMgr* addedManager = added->transactionMgr();
    if (!addedManager)
        return;
    // The command's levels that span documents take the newcomer in from the command level up, each
    // transaction there nested in the one of the level below, as in the other documents: a step
    // that commits there is then kept in its level, and a cancel takes it back. An active global
    // transaction that is not the command's is joined alone.
    std::vector<Kr::GlobalTransaction*> joining;
    for (const Held& held : m_held)
        if (held.global && isOpenIn(held, manager) && !held.global->hasDocument(added))
            joining.push_back(held.global.get());
    if (std::find(joining.begin(), joining.end(), active) == joining.end())
        joining.assign(1, active);
    for (Kr::GlobalTransaction* global : joining) {
        addedManager->start(definition->id(), std::string(), Kr::Change::eNormal, std::string(), std::wstring());
        global->addDocument(added);
        global->addDocumentTransaction(addedManager->currentTransaction());
    }
}

const Kr::GlobalTransaction* CommandTransactionStack::openSpanningLevel(Kr::TransactionMgr* transactions) const
{
    // A step that was closed keeps its place while its end is told: a step begun there opens in
    // the highest level still open.
    const auto open = std::find_if(m_held.rbegin(), m_held.rend(),
                                   [transactions](const Held& held) { return isOpenIn(held, transactions); });
    if (open == m_held.rend() || !open->global)
        return nullptr;
    // A level whose global transaction does not stand in the command's own document spans nothing
    // that a step there could nest in.
    return open->global->documentTransaction(transactions->document()) == open->transaction ? open->global.get()
                                                                                            : nullptr;
}

Kr::TransactionMgr* CommandTransactionStack::manager() const
{
    AssetSession* session = m_command.assetSession();
    if (!session || !session->asset())
        return nullptr;
    if (m_command.globalCommand()) {
        if (const Kr::Asset* overriding = m_command.onOverrideEditingAsset())
            return overriding->transactionMgr();
        if (Kr::Asset* main = m_command.asset())
            return main->transactionMgr();
    }
    return session->asset()->transactionMgr();
}

std::vector<Kr::Document*> CommandTransactionStack::documentsToSpan(bool innerStep,
                                                                    Kr::TransactionMgr* transactions) const
{
    std::vector<Kr::Document*> documents;
    const auto add = [&documents](Kr::Document* document) {
        if (document && std::find(documents.begin(), documents.end(), document) == documents.end())
            documents.push_back(document);
    };
    // Those that joined one of the command's levels come last, while they are open.
    const auto addJoined = [this, &add] {
        for (const Kr::PassiveRef<Kr::Document>& joined : m_joined)
            if (Kr::Document* document = joined.get(); document && Kr::DocumentMgr::get().isValid(document))
                add(document);
    };
    if (m_command.globalCommand() && (!innerStep || m_held.empty())) {
        // The main document first, whose transaction holds the level: it is committed first and
        // taken back last, after the other documents', whose observers may still restart the
        // level through it. The others follow in the order the command was given their assets, not
        // in that of their addresses, then those that joined.
        add(transactions->document());
        for (Kr::Asset* asset : m_command.m_editedAssets.assets())
            add(asset->document());
        addJoined();
    } else if (const Kr::GlobalTransaction* spanned = innerStep ? openSpanningLevel(transactions) : nullptr) {
        // Only the documents where the level still stands: one that closed holds nothing of it.
        for (Kr::Document* document : spanned->documents())
            if (spanned->documentTransaction(document))
                add(document);
        // A document that a client joined to a step that went is the command's still, though the
        // level does not stand there: the step opens there alone, and goes to the level as it
        // commits.
        addJoined();
    }
    return documents;
}

void CommandTransactionStack::keepJoined(const Held& level)
{
    if (!level.global)
        return;
    // The documents a level lists beyond those it began with joined it since. One whose part went
    // with its close is no longer listed with a part, and is not read.
    const std::vector<Kr::Document*> documents = level.global->documents();
    for (std::size_t i = level.listedAtBegin; i < documents.size(); ++i) {
        Kr::Document* document = documents[i];
        if (!level.global->documentTransaction(document) || !Kr::DocumentMgr::get().isValid(document))
            continue;
        if (std::none_of(m_joined.begin(), m_joined.end(),
                         [document](const Kr::PassiveRef<Kr::Document>& joined) { return joined.get() == document; }))
            m_joined.emplace_back(document);
    }
}

std::vector<CommandTransactionStack::Nested>
CommandTransactionStack::nestWhatJoinedTheStepAlone(Kr::GlobalTransaction& step, std::size_t place)
{
    Kr::TransactionMgr* transactions = manager();
    std::vector<const Held*> levels;
    for (std::size_t i = 0; i < place && i < m_held.size(); ++i)
        if (m_held[i].global && isOpenIn(m_held[i], transactions))
            levels.push_back(&m_held[i]);
    std::vector<Nested> nested;
    if (levels.empty())
        return nested;
    const std::string commandKey = top()->cmdKey();
    // `documents()` answers a copy, which the joins below leave as it is.
    for (Kr::Document* document : step.documents()) {
        Kr::Transaction* part = step.documentTransaction(document);
        if (!part || !Kr::DocumentMgr::get().isValid(document))
            continue;
        // Only a part that stands alone on its document's session: one that a level spans is nested
        // in that level's part already. Above it may stand only what the client opened there and
        // left open, which is inside the part and goes with it, not another global transaction's,
        // nor another command's levels.
        Kr::TransactionMgr* parts = document->transactionMgr();
        if (!parts->isOpen(part) || part->parent() != parts->sessionTransaction()
            || std::any_of(levels.begin(), levels.end(), [document](const Held* level) {
                   return level->global->documentTransaction(document) != nullptr;
               }))
            continue;
        bool clientsOwnAbove = true;
        for (const Kr::Transaction* above = parts->currentTransaction(); above != part; above = above->parent())
            if (!above || above->globalTransaction() || step.isAnothersLevel(*above)) {
                clientsOwnAbove = false;
                break;
            }
        if (!clientsOwnAbove)
            continue;
        // The part becomes the lowest level's, each level above opens in it (above what the client
        // left open there, which the lowest level's commit closes into the part and its abort takes
        // back) in turn, and the step goes on in a fresh transaction on top, as if the document had
        // joined every level. The fresh one holds nothing as the step closes at once: the step's
        // work there, and its marks, are the part's.
        for (std::size_t i = 1; i < levels.size(); ++i)
            levels[i]->global->addDocumentTransaction(parts->start(levels[i]->global->name(), commandKey));
        step.addDocumentTransaction(parts->start(step.name(), commandKey));
        nested.push_back({document, part, part->serial(), levels.front()->global});
    }
    return nested;
}

bool CommandTransactionStack::settleNested(const std::vector<Nested>& nested, bool committed)
{
    bool gaveWork = false;
    for (const Nested& joined : nested) {
        Kr::Document* document = joined.document.get();
        if (!document || !Kr::DocumentMgr::get().isValid(document))
            continue;
        Kr::TransactionMgr* parts = document->transactionMgr();
        const auto stillOpen = [&] { return parts->isOpen(joined.part) && joined.part->serial() == joined.serial; };
        if (!stillOpen())
            continue;
        if (committed) {
            // Nothing was told since the nesting: the level still stands, and takes the part in.
            const Kr::Transaction* level = joined.level->documentTransaction(manager()->document());
            if (level) {
                // The changes the part holds are the step's own, which a cancel reads change by
                // change: a step committed as non-cancellable keeps that mark on them.
                joined.part->markAsNonCancellableStepTxn(level->isNonCancellableStepTxn()
                                                         || joined.part->isNonCancellableStepTxn());
                joined.part->undoable(level->isUndoable());
            }
            gaveWork = gaveWork || holdsWorkThere(*joined.part);
            joined.level->addDocumentTransaction(joined.part);
            continue;
        }
        // The step did not complete: what it did there goes, as in the other documents, with the
        // levels opened above it. The entities' observers told so may close the document.
        const Kr::KeptDocument kept(document);
        while (kept.open() && stillOpen() && parts->currentTransaction() != parts->sessionTransaction())
            parts->abort(false);
    }
    return gaveWork;
}

Kr::Transaction* CommandTransactionStack::begin(bool innerStep)
{
    return begin(innerStep, nullptr);
}

Kr::Transaction* CommandTransactionStack::begin(bool innerStep, Closing* inPlaceOf)
{
    // A listener told on the way here may have ended the command: one that went, or whose end
    // closed its levels already (a listener of its end, or of its post-end), opens nothing, which
    // nobody would close.
    if (m_command.destroyed() || m_closedOnEnd != CommandBase::eNotEnded)
        return nullptr;
    // Asked by an entity observer of what a level's drop closes elsewhere: a step would open inside
    // the parts going there, or alone in our document where the level stood alone, and be told its
    // begin before the dropped step its end. Nothing opens; a step asked for opens once the drop is
    // over.
    if (levelBeingDropped())
        return nullptr;
    // Asked by an entity observer of the top's taking back (its abort, or its commit that failed): a
    // transaction would open inside the level going, where what it holds stays in the design as the
    // level goes, held by nothing, and a step would be told its begin before the level its end. A
    // step or a commit-and-restart asked for there is done once the level went; requests restart it.
    // So too inside the fresh level that the observer restarted the level as, which stands in the
    // level's place only once the abort took the level back and told its end.
    if (topIsBeingReverted() || takingBackTop(Restarted::Included))
        return nullptr;
    // So too where the level went, its commit having failed elsewhere once it committed its part in
    // ours: a level opened above the level beneath would stand on that part, which the commit could
    // then not take back, and the part would stay committed as the rest of the level went.
    if (failedCommitTakesBackBeneath())
        return nullptr;
    // So too once a commit-and-restart asked as a level is taken back waits for that to be over: the
    // level would open before the restart, which would commit it.
    if (restartWaiting())
        return nullptr;
    // An entity observer of a global step's replay that starts a command would open its levels
    // where the replay has yet to come. Those told of the rest may end this command too.
    if (!finishReplays(Level::MayChange) || m_command.destroyed() || m_closedOnEnd != CommandBase::eNotEnded)
        return nullptr;
    Kr::TransactionMgr* transactions = manager();
    if (!transactions || (innerStep && levelsAreCoveredElsewhere()))
        return nullptr;
    std::wstring name = m_command.commandTransactionName();
    if (innerStep)
        name = CommandServices::localText("CommandInnerStep", L"%1% Inner Step", {name});
    const auto type =
        m_command.markAsUnidentifiedCommand() && !innerStep ? Kr::Change::eUnidentified : Kr::Change::eNormal;
    std::string environmentId;
    AssetSession* session = m_command.assetSession();
    if (!innerStep)
        if (EnvironmentDefinition* environment = session->activeEnvironment())
            environmentId = Kr::ToHString(environment->id());
    const CommandDefinition* definition = m_command.commandDefinition();
    const std::string commandKey = definition ? Kr::ToHString(definition->id()) : std::string();
    const std::wstring assetName = session->asset() ? session->asset()->name() : std::wstring();

    // A global command's level spans every document it edits, and every document that joined one of
    // its levels before, and so does a step that stands alone where its level went: the command's
    // work in the other documents is then held by its own step, which a cancel takes back and an
    // undo replays, and not by the session of each document. An inner step spans the documents of
    // the level it opens in, so that what its preview did there is its own too, taken back by its
    // restart or abort and replayed by its undo, and not left in the level. Nothing else holds a
    // global transaction: its level holds it, or it would be freed as it started and leave its
    // transactions in the other documents open, closed by nobody.
    const std::vector<Kr::Document*> spans = documentsToSpan(innerStep, transactions);
    // One command's levels never open inside another's in a document where the other command runs
    // as a guest (its global level), nor a global level above another's there: a cancel of the
    // outer would take back what the inner completed. The level does not open.
    if (wouldNestAcrossCommands(transactions, spans)) {
        // Refused inside the level of the command it nests in, it did nothing that stands, unless
        // it kept a lowest level before: that one stands or goes with the level that holds it.
        if (m_keptLowest == 0 && refusedInsideItsHolder(transactions))
            m_keptWhenWorkWent = m_keptLowest;
        return nullptr;
    }
    Kr::StrongRef<Kr::GlobalTransaction> global;
    if (!spans.empty()) {
        global = Kr::GlobalTransaction::make(name, commandKey, type);
        global->heldBy(&m_command, transactions->document());
        for (Kr::Document* document : spans)
            global->addDocument(document);
        global->start(environmentId, assetName);
    } else {
        transactions->start(name, commandKey, type, environmentId, assetName);
    }
    // A step that a hook of the top level's closing opens (requests run in a step of their own) is
    // taken in by that level as it closes, or taken back with it: it is the closing's work, not a
    // step of the command, and hears neither its begin nor its end. So too one opened above such a
    // step, which the command level below, told nothing either, is not.
    const bool aboveItsOwnStep = m_held.size() > 1 && !m_held.back().told;
    const bool told = innerStep && !closingOfTop(false) && !closingOfTop(true) && !aboveItsOwnStep;
    Kr::Transaction* pushed = transactions->currentTransaction();
    push(pushed, innerStep);
    m_held.back().told = told;
    m_held.back().listedAtBegin = spans.size();
    m_held.back().global = std::move(global);
    if (inPlaceOf)
        inPlaceOf->stepBegunInItsPlace = m_held.back().serial;
    if (told) {
        m_command.onStepBegin();
        m_command.m_requests->stepBegan();
    }
    return pushed;
}

void CommandTransactionStack::closeCurrentAbove(Kr::TransactionMgr* transactions, bool keep)
{
    // Another command's global level stands above ours only where its manager stacked it above this
    // command: it closes whole, so that what that command did ends alike in every document it spans,
    // and none of its parts is left open elsewhere above ours, for nobody to close. Every global
    // level of this command is held by it, and a client's global transaction by nobody: that one is
    // closed here alone, as any transaction left open above the level.
    // At this command's end, asked from inside the run of a command it ran beside the stack, that
    // command's levels are taken back, not kept: it ends after this one, and what it did goes by its
    // own end, which finds its levels gone and says so, unless a level it committed inside ours stands
    // with ours. A command stacked above is closed into this one, kept or taken back with it.
    // That command holds the level no more once it is taken back here: what it asks for later
    // opens levels of its own, and the entities' observers of the taking back find none of its
    // levels to close or to open in, as with levels that went with a closed document.
    Kr::Transaction& level = *transactions->currentTransaction();
    Kr::GlobalTransaction* global = level.globalTransaction();
    const Kr::StrongRef<Kr::GlobalTransaction> held(global);
    // What it kept stands with ours only where nothing else taken back stands between: one run two
    // deep, beside the stack from the step of another that this command ran, kept its level inside
    // that one's, which goes.
    const void* holder = holderOf(level);
    if (CommandBase* nested = m_closingAll ? nestedBesideTheStack(holder) : nullptr) {
        nested->m_transactionStack->takenBackByAnothersEnd(keep && keptWithOurs(level, holder) ? &m_command : nullptr,
                                                           level);
        keep = false;
    }
    if (global && global->holder() && global->holder() != &m_command) {
        if (keep)
            global->commit(false);
        else
            global->abort(false);
    } else if (keep) {
        transactions->commit(false);
    } else {
        transactions->abort(false);
    }
}

void CommandTransactionStack::closeAboveItsPartsElsewhere(const Kr::Transaction& level, bool keep)
{
    // A global command that the manager stacked above this one may hold its levels in another
    // document that this level spans, above the level's part there, and have none in this command's
    // own document, where the walk above meets them. They close whole too, before the level does: a
    // client's global transaction there stays the client's, which the level closes beneath.
    const Kr::StrongRef<Kr::GlobalTransaction> ours(level.globalTransaction());
    Kr::TransactionMgr* own = manager();
    if (!ours || !own)
        return;
    for (Kr::Document* document : ours->documents()) {
        if (!document || document == own->document() || !Kr::DocumentMgr::get().isValid(document))
            continue;
        Kr::Transaction* part = ours->documentTransaction(document);
        Kr::TransactionMgr* there = document->transactionMgr();
        if (!part || !there->isOpen(part))
            continue;
        const std::uint64_t serial = part->serial();
        const Kr::KeptDocument kept(document);
        while (kept.open() && there->isOpen(part) && part->serial() == serial && there->currentTransaction() != part) {
            const Kr::GlobalTransaction* global = there->currentTransaction()->globalTransaction();
            if (!global || !global->holder() || global->holder() == &m_command)
                break;
            closeCurrentAbove(there, keep);
        }
    }
}

bool CommandTransactionStack::closeAboveElsewhereAtTheEnd(const Kr::Transaction& level, std::uint64_t serial,
                                                          Kr::TransactionMgr* transactions, bool keep)
{
    if (!m_closingAll)
        return true;
    const DocumentWatch watch(transactions);
    closeAboveItsPartsElsewhere(level, keep);
    if (watch.closed())
        return forgetAll();
    return topIsStill(serial, transactions);
}

bool CommandTransactionStack::isOwnGlobal(const Kr::GlobalTransaction* global) const
{
    return std::any_of(m_held.begin(), m_held.end(), [global](const Held& held) { return held.global.get() == global; })
        || std::any_of(m_closing.begin(), m_closing.end(),
                       [global](const Closing* closing) { return closing->global == global; });
}

void CommandTransactionStack::takenBackByAnothersEnd(const CommandBase* keeping, const Kr::Transaction& level)
{
    // Where KEEPING's end keeps the step, what this command kept there stands or goes with it, and
    // its name of that step says which.
    if (!keeping || m_keptLowest == 0)
        m_keptWhenWorkWent = m_keptLowest;
    const auto held = placeOf(level);
    if (held != m_held.end())
        m_held.erase(held);
}

bool CommandTransactionStack::holds(std::uint64_t serial) const
{
    return std::any_of(m_held.begin(), m_held.end(), [serial](const Held& entry) { return entry.serial == serial; });
}

bool CommandTransactionStack::holdsOpen(std::uint64_t serial) const
{
    const auto held =
        std::find_if(m_held.begin(), m_held.end(), [serial](const Held& entry) { return entry.serial == serial; });
    return held != m_held.end() && isOpenIn(*held, manager());
}

void CommandTransactionStack::forget(std::uint64_t serial)
{
    const auto held =
        std::find_if(m_held.rbegin(), m_held.rend(), [serial](const Held& entry) { return entry.serial == serial; });
    if (held != m_held.rend())
        m_held.erase(std::next(held).base());
}

void CommandTransactionStack::vacate(std::uint64_t serial)
{
    const auto held =
        std::find_if(m_held.begin(), m_held.end(), [serial](const Held& entry) { return entry.serial == serial; });
    if (held != m_held.end())
        held->transaction = nullptr;
}

CommandTransactionStack::Closing* CommandTransactionStack::closingOfTop(bool aborting) const
{
    if (m_held.empty())
        return nullptr;
    const std::uint64_t serial = topSerial();
    const auto closing = std::find_if(m_closing.begin(), m_closing.end(), [serial, aborting](const Closing* mark) {
        return mark->aborting == aborting && (!mark->finished || mark->transactionClosing) && mark->serial == serial;
    });
    return closing == m_closing.end() ? nullptr : *closing;
}

CommandTransactionStack::Closing* CommandTransactionStack::restartAfterTheToldEndOfTop() const
{
    // Asked once `commitBeneathItsOwnSteps` found none: a commit of the top that it does not find has
    // told its hooks and committed, or failed to commit, its transaction. A top that a listener of its
    // told end began in its place stands there still: the next step begun takes that place over.
    const std::uint64_t serial = topSerial();
    const auto closing = std::find_if(m_closing.begin(), m_closing.end(), [serial](const Closing* mark) {
        return !mark->aborting && mark->restartAsked && (mark->serial == serial || mark->stepBegunInItsPlace == serial);
    });
    return closing == m_closing.end() ? nullptr : *closing;
}

CommandTransactionStack::Closing* CommandTransactionStack::commitBeneathItsOwnSteps() const
{
    // A step that a hook of a level's closing opened is that closing's work, told nothing: the level
    // it stands on, or the one beneath where such a step opened another, is the one whose commit
    // is asked.
    const std::size_t level = placeBeneathItsOwnSteps();
    if (level == 0)
        return nullptr;
    const std::uint64_t serial = m_held[level - 1].serial;
    const auto closing = std::find_if(m_closing.begin(), m_closing.end(), [serial](const Closing* mark) {
        return !mark->aborting && (!mark->finished || mark->transactionClosing) && mark->serial == serial;
    });
    return closing == m_closing.end() ? nullptr : *closing;
}

bool CommandTransactionStack::takeBackItsOwnSteps()
{
    // Such a step opens only inside a closing, which takes it in or back before it is over. One whose
    // transaction its manager is closing is left to that close. An entity observer told as one goes
    // back may end the command, also by closing its document.
    while (m_held.size() > 1 && !m_held.back().told && !topIsBeingReverted()) {
        closeUntold(false);
        if (m_command.destroyed())
            return false;
    }
    return true;
}

bool CommandTransactionStack::endToldOfTop() const
{
    const std::uint64_t serial = topSerial();
    return std::any_of(m_closing.begin(), m_closing.end(), [serial](const Closing* mark) {
        return !mark->aborting && mark->endTold && mark->serial == serial;
    });
}

CommandTransactionStack::Closing* CommandTransactionStack::takingBackTop(Restarted restarted) const
{
    const std::uint64_t serial = topSerial();
    const bool orItsRestart = restarted == Restarted::Included;
    const auto closing = std::find_if(m_closing.begin(), m_closing.end(), [serial, orItsRestart](const Closing* mark) {
        return mark->aborting && mark->transactionClosing && !mark->finished
            && (mark->serial == serial || (orItsRestart && mark->restartedAs != 0 && mark->restartedAs == serial));
    });
    return closing == m_closing.end() ? nullptr : *closing;
}

CommandTransactionStack::Closing* CommandTransactionStack::failedStepCommitUnderWay() const
{
    // A commit's transaction is closing only while its manager commits it, which tells nobody unless
    // it fails and takes the transaction back. Its requests may have begun a step in its place.
    const std::size_t top = m_held.empty() ? 0 : m_held.size() - 1;
    const auto closing = std::find_if(m_closing.begin(), m_closing.end(), [top](const Closing* mark) {
        return !mark->aborting && mark->transactionClosing && mark->place > 0 && mark->place >= top;
    });
    return closing == m_closing.end() ? nullptr : *closing;
}

CommandTransactionStack::Closing* CommandTransactionStack::commitTakingBackOurPart() const
{
    Kr::TransactionMgr* transactions = manager();
    if (!transactions)
        return nullptr;
    // A part being taken back is one whose commit failed, or that an entity observer of that took
    // back: the commit takes the parts it committed back, ours among them where it is still done here,
    // which no abort's level is. The global transaction is read only while the level's transaction is
    // closing, which holds it.
    const auto closing = std::find_if(m_closing.begin(), m_closing.end(), [transactions](const Closing* mark) {
        return mark->transactionClosing && mark->global && anyPartReverting(*mark->global)
            && holdsDoneInOpenOnes(*transactions, mark->serial);
    });
    return closing == m_closing.end() ? nullptr : *closing;
}

CommandTransactionStack::Closing* CommandTransactionStack::failedCommitAboveTheTop() const
{
    const auto closing = std::find_if(m_closing.begin(), m_closing.end(), [this](const Closing* mark) {
        return !mark->aborting && mark->transactionClosing && mark->global && mark->place >= m_held.size();
    });
    return closing == m_closing.end() ? nullptr : *closing;
}

CommandTransactionStack::Closing* CommandTransactionStack::restartWaiting() const
{
    // A level's transaction is closing while its manager takes it back, for an abort or for a commit
    // that fails, which is all that tells anybody; the restart asked is done once that is over.
    const auto closing = std::find_if(m_closing.begin(), m_closing.end(), [](const Closing* mark) {
        return mark->transactionClosing && mark->restartAsked;
    });
    return closing == m_closing.end() ? nullptr : *closing;
}

bool CommandTransactionStack::restartIsStillToCome() const
{
    // A restart under way, the command's own, is stopped by an end asked inside it, as what it asked
    // of the levels since would be. One asked as a level's drop closes its parts elsewhere is done
    // once the drop is over. One asked by a listener of a level's hooks is given up where a listener
    // there took the level over (took it back or restarted it, or a client closed it through its
    // manager) before its hooks were all told, and where a listener of its told end took the levels
    // over since.
    return !m_command.m_commitAndRestartInProgress
        && (std::any_of(m_closing.begin(), m_closing.end(),
                        [this](const Closing* mark) {
                            return mark->restartAsked && !mark->askedIsDone
                                && ((mark->finished && standsAsTheRestartNeeds(*mark)) || mark->transactionClosing
                                    || holdsOpen(mark->serial));
                        })
            || std::any_of(m_beingDropped.begin(), m_beingDropped.end(),
                           [](const DroppedLevel& dropped) { return dropped.restartAsked; }));
}

bool CommandTransactionStack::standsAsTheRestartNeeds(const Closing& closing) const
{
    // The closing's own level keeps its place while its end is told, and so does the fresh level that
    // an entity observer of an abort's taking back restarted it as, or the step that a listener of a
    // step's told end began in its place, which the restart commits: the restart is done once the
    // levels beneath stand as they stood, as `openWhatWasAsked` and `finishAbort` read them. One asked
    // as a step's commit failed, where the observer's requests dropped the step and began one in its
    // place, which that restart commits, counts only while the commit closes the transaction: nobody
    // is told anything between that and the restart.
    const std::size_t own = (holds(closing.serial) ? 1 : 0)
                          + (closing.restartedAs != 0 && holds(closing.restartedAs) ? 1 : 0)
                          + (closing.stepBegunInItsPlace != 0 && holds(closing.stepBegunInItsPlace) ? 1 : 0);
    return m_held.size() == closing.place + own;
}

bool CommandTransactionStack::leftToAfterTheRestart(AskedLater asked)
{
    // A level's drop under way holds what its entity observers ask, done once it is over: after the
    // restart asked there, what they ask since comes after it too.
    std::vector<AskedLater>* after = nullptr;
    if (DroppedLevel* dropping = levelBeingDropped())
        after = dropping->restartAsked ? &dropping->askedAfterTheRestart : nullptr;
    else if (Closing* waiting = restartWaiting())
        after = &waiting->askedAfterTheRestart;
    if (!after)
        return false;
    // A commit-and-restart asked again, with nothing asked in between, is the one asked before: it is
    // done once.
    std::vector<AskedLater>& later = *after;
    const bool again = later.empty() || later.back().ask == Later::CommitAndRestart;
    if (asked.ask != Later::CommitAndRestart || !again)
        later.push_back(asked);
    return true;
}

void CommandTransactionStack::doWhatWasAskedAfterTheRestart(std::vector<AskedLater> asked)
{
    // Each was asked before any was done: a hook that throws as one is done stops none of the ones
    // after it, and the first throw goes on once they are done.
    Kr::FirstThrow thrown;
    for (const AskedLater& later : asked) {
        // A listener of the restart, or of what was done after it, may have ended the command.
        if (m_command.destroyed() || m_closingAll || m_closedOnEnd != CommandBase::eNotEnded)
            break;
        thrown.run([&] {
            switch (later.ask) {
            case Later::Step: beginStep(later.notUndoable, later.nonCancellable); break;
            case Later::AbortStep: abortStep(); break;
            case Later::Restart: abortAndRestart(); break;
            case Later::CommitAndRestart: commitCommandAndRestart(); break;
            }
        });
    }
    thrown.rethrow();
}

bool CommandTransactionStack::finishReplays(Level level)
{
    const std::uint64_t top = topSerial();
    const bool covered = coveredByAnotherCommand();
    const DocumentWatch watch(manager());
    Kr::GlobalTransaction::finishReplays();
    if (watch.closed())
        return forgetAll();
    // The observers told in the documents replayed now act before what was asked of the top: one
    // that took it over, or started another command above it, has done so first.
    return level == Level::MayChange || (topSerial() == top && (covered || !coveredByAnotherCommand()));
}

bool CommandTransactionStack::forgetAll()
{
    // A level that spans documents still stands in the others, holding the command's work there,
    // which nobody would close once the command's document went: it is taken back there, the top
    // first. The levels leave the stack before the entities' observers are told, and find nothing
    // of the command's held.
    const std::vector<Held> held = std::exchange(m_held, {});
    for (auto level = held.rbegin(); level != held.rend(); ++level)
        if (level->global)
            level->global->abort(false);
    return false;
}

void CommandTransactionStack::beginStep(bool notUndoable, bool nonCancellable)
{
    if (leftToAfterTheRestart({Later::Step, notUndoable, nonCancellable}))
        return;
    // Asked by an entity observer of what a level's drop closes elsewhere: the step opens once the
    // drop is over.
    if (DroppedLevel* dropping = levelBeingDropped()) {
        dropping->stepAsked = true;
        return;
    }
    CommandOperation operation("lclzBeginStep", L"beginStep: ", m_command);
    const DocumentWatch watch(manager());
    // The levels below the step that closes; a listener of its end that began a step of its own
    // leaves more, and that step is the new one.
    std::size_t below = 0;
    // Asked by a listener of a step's told end, where a commit-and-restart asked of its commit is still
    // to come: the step begun in its place commits further what the restart was to commit.
    Closing* toldEnd = nullptr;
    // A hook of the step's end that throws does so once the step went: the fresh step opens all the
    // same, and the first throw goes on after.
    Kr::FirstThrow thrown;
    if (!m_held.empty()) {
        // Asked as the current level commits, by a listener of its hooks: committing it again here
        // would tell its end again, and a listener that asks each time would never stop. The commit
        // under way opens the step once the level is closed, also where those hooks ran requests, in a
        // step of their own, which the commit takes in.
        if (Closing* closing = commitBeneathItsOwnSteps()) {
            closing->stepAsked = true;
            return;
        }
        // Asked by an entity observer of the level's abort, also once it restarted the level: the
        // abort opens the step once it took the level back.
        if (Closing* closing = takingBackTop(Restarted::Included)) {
            closing->stepAsked = true;
            return;
        }
        // Asked by an entity observer of a step's commit that failed, once it took the step back: the
        // level beneath is not committed inside that commit, and the step opens in the failed step's
        // place once the commit is over.
        if (Closing* closing = failedCommitAboveTheTop()) {
            closing->stepAsked = true;
            return;
        }
        toldEnd = restartAfterTheToldEndOfTop();
        below = m_held.size() - 1;
        commit(notUndoable, nonCancellable, &thrown);
    } else {
        // So too where the level that failed stood alone: the command level and its step would open
        // while its parts go, or not at all where its commit is still to take its part in ours back.
        if (Closing* closing = failedCommitAboveTheTop()) {
            closing->stepAsked = true;
            return;
        }
        begin(false);
        below = m_held.size();
    }
    if (watch.closed() || m_held.size() > below) {
        thrown.rethrow();
        return;
    }
    // The commit whose end is told lives on its caller's stack, beneath this call. The step is marked
    // in its place before its begin is told: a listener there that aborts it leaves a fresh step that
    // the mark is not on, one that commits it at once leaves nothing in its place that the mark is
    // on, and one that begins another takes the place over for that one.
    thrown.run([&] { begin(true, toldEnd); });
    thrown.rethrow();
}

bool CommandTransactionStack::commit(bool notUndoable, bool nonCancellable)
{
    return commit(notUndoable, nonCancellable, nullptr);
}

bool CommandTransactionStack::commit(bool notUndoable, bool nonCancellable, Kr::FirstThrow* heldEnd)
{
    // An entity observer of a global step's replay that ends the command, begins a step or restarts
    // commits the level over the step replayed in every document, as it stands in the one told. One
    // told in the others that takes the level over first has this commit go no further.
    if (!finishReplays(Level::MustStand) || m_held.empty())
        return false;
    // Asked by an entity observer of what a step's drop closes elsewhere: the drop closes the step,
    // once, and the level beneath is not committed in its place.
    if (levelBeingDropped())
        return false;
    // Asked by a listener of a level's abort once it ran requests there, in a step of their own: that
    // step goes back with the abort's work, untold, and the level is the one committed, as where no
    // request ran. Asked by a listener of a level's commit, the step is committed into that level.
    if (!m_closingAll && !commitBeneathItsOwnSteps() && (!takeBackItsOwnSteps() || m_held.empty()))
        return false;
    Kr::TransactionMgr* transactions = manager();
    if (!transactions)
        return false;
    // A top that is no longer open, or a step that went and whose end is being told, would make the
    // loop below close other people's transactions, or never end on the session's: drop the stale
    // entry and close nothing here, but for its parts still open in the other documents it spans,
    // whose commit is this one's answer.
    if (!topIsOpenIn(transactions)) {
        // A step whose commit under way closes its parts elsewhere stays held for that commit to
        // tell its end, unless a client took back its part in ours: dropped so, asked again as its
        // hooks are told, or dropped once a client closed its part in ours outside its closing, it
        // is told here.
        const bool toBeTold = droppedStepIsToBeTold();
        const bool standsHere = committedHereAlone();
        const std::uint64_t dropping = topSerial();
        DropUnderWay underWay(*this, toBeTold, true);
        const Dropped dropped = dropClosedTop(true, true);
        if (const std::optional<DroppedLevel> over = underWay.over(); over && !holds(dropping))
            finishDrop(*over, dropped == Dropped::Kept || standsHere, heldEnd);
        return dropped == Dropped::Kept;
    }
    Kr::Transaction* current = top();
    std::uint64_t committing = topSerial();
    // A listener of this level's own closing that asks for its commit again: the commit under way
    // does it, once. An entity observer of the level's abort commits nothing: the abort under way
    // takes the level back, once, and tells its end before anything of the fresh level that the
    // observer restarted it as. The command's end commits that one as any other.
    if (closingOfTop(false) || takingBackTop(m_closingAll ? Restarted::Excluded : Restarted::Included))
        return false;
    // A step of ours over several documents whose commit failed in one of them takes back the parts
    // it committed in the others from the level beneath it, which must still be open then: the level
    // is not committed inside that commit, telling nothing. The command's end closes it, and says
    // what went.
    if (!m_closingAll && failedCommitAboveTheTop())
        return false;
    // Nor is anything committed before a commit-and-restart that waits for a level's taking back.
    if (!m_closingAll && restartWaiting())
        return false;
    // Another command's levels inside ours, elsewhere or those of a command stacked above this one,
    // would be closed into the level: the commit is refused while they stand, telling nothing, and
    // is not done once they went unless asked again. The command's end closes beneath them, or
    // closes them whole.
    if (!m_closingAll && (levelsAreCoveredElsewhere() || anotherCommandsLevelsAboveTheTop()))
        return false;
    const std::size_t place = m_held.size() - 1;
    Closing closing{committing, place};
    closing.global = current->globalTransaction();
    closing.heldEnd = heldEnd;
    const ClosingMark underWay(m_closing, closing);
    const DocumentWatch watch(transactions);
    while (transactions->currentTransaction() != current
           && transactions->currentTransaction() != transactions->sessionTransaction()) {
        // Another command's global level is not committed into ours: at the end, one of a command run
        // beside the stack that nests in ours is taken back whole.
        const Kr::Transaction& above = *transactions->currentTransaction();
        if (const Kr::GlobalTransaction* global = above.globalTransaction();
            global && !isOwnGlobal(global) && !(m_closingAll && nestedBesideTheStack(holderOf(above))))
            Kr::bugAlertInternal("pTxnMgr->currentTransaction()->globalTransaction() == NULL",
                                 "Kv::CommandBase::commitTransaction", __FILE__, __LINE__);
        closeCurrentAbove(transactions, true);
        if (watch.closed())
            return forgetAll();
        // A commit that fails takes that transaction back, and an entity observer of the abort may
        // take this level back too, begin another in its place or end the command: the level is no
        // longer ours to commit, nor is anything below it.
        if (!topIsStill(committing, transactions))
            return false;
    }
    if (!closeAboveElsewhereAtTheEnd(*current, committing, transactions, true))
        return false;
    const bool innerStep = m_held.size() > 1;
    if (m_held.size() == 1) {
        closing.endTold = true;
        m_command.onPreCommandEndNotification(true);
        m_command.onPreCommandEnd();
        takeInWhatOpenedAbove(place, committing, true);
        if (watch.closed())
            return forgetAll();
        // A listener of the command's end may have ended the command, and its level with it, or
        // started another command above it: the level is no longer ours to commit. One that ran
        // requests in a step of their own had the level take that step in.
        if (!topIsStillCurrent(committing, transactions))
            return false;
    }
    if (innerStep) {
        // A step that a hook of a level's closing opened is that closing's work: the command applies the
        // level, and nothing of the step's own.
        closing.applying = true;
        closing.applied = m_held.back().told && m_command.applyStep();
        closing.applying = false;
        // The step's request may have restarted the step, which replaces the top transaction and
        // gives the closing the fresh one's serial. A listener of the apply that aborted the step
        // and began another, ended the command, or started another command above the step took
        // the level over.
        if (m_held.size() > place && m_held[place].serial == closing.serial)
            takeInWhatOpenedAbove(place, closing.serial, true);
        if (watch.closed())
            return forgetAll();
        if (!topIsStillCurrent(closing.serial, transactions) || closing.finished)
            return false;
        current = top();
        committing = closing.serial;
        markEveryPart(*current,
                      [nonCancellable](Kr::Transaction& part) { part.markAsNonCancellableStepTxn(nonCancellable); });
        // A step that a hook of a level's closing opened is that closing's work: it hears nothing of
        // its end.
        if (m_held.back().told)
            m_command.onPreStepEnd();
        takeInWhatOpenedAbove(place, committing, true);
        if (watch.closed())
            return forgetAll();
        // A listener of the step's end that ended the step, began another, ended the command or
        // started another command took the level over: what stands in its place is not committed
        // here.
        if (!topIsStillCurrent(committing, transactions) || closing.finished)
            return false;
        markEveryPart(*current, [notUndoable](Kr::Transaction& part) { part.undoable(!notUndoable); });
    }
    return finishCommit(closing);
}

bool CommandTransactionStack::finishCommit(Closing& closing)
{
    // No longer under way: what follows tells only the step's end, where a listener may close the
    // level's successor as it likes.
    closing.finished = true;
    closing.serial = topSerial();
    const std::uint64_t committing = closing.serial;
    const bool innerStep = closing.place > 0;
    const bool told = m_held.back().told;
    Kr::TransactionMgr* transactions = manager();
    const DocumentWatch watch(transactions);
    bool result = false;
    closing.transactionClosing = true;
    Kr::GlobalTransaction* spanning = top()->globalTransaction();
    const KeptInside into = innerStep ? KeptInside() : commandHolding(*top());
    // The level that a step commits into.
    const std::uint64_t below = m_held.size() > 1 ? m_held[m_held.size() - 2].serial : 0;
    // What the commands beside the stack kept inside the level, named before the commit hands the
    // level on, unread: whether it is still in the design (a mid-command undo, a taking back, takes
    // it out, and what went nothing brings back) is read as the command that kept it ends, or as the
    // command it then names ends first.
    const std::vector<std::uint64_t> standing = namedInside(innerStep ? committing : 0);
    // Whether the level holds work is read before a client's join to the step goes to the level
    // below: what the step did there is the level's from then on, but the step did it, and is
    // committed, not taken back as one that did nothing.
    const bool changed = spanning && spanning->isChanged() && !holdsOnlyWhatTheUndoTakesOut(*top());
    // One that holds nothing, the work it held having gone with a document that closed, commits
    // none of it: unless work the command does since stands, its end keeps nothing either.
    if (spanning && !changed && spanning->lostWork())
        m_keptWhenWorkWent = m_keptLowest;
    const std::vector<Nested> nested =
        spanning && innerStep ? nestWhatJoinedTheStepAlone(*spanning, closing.place) : std::vector<Nested>();
    keepJoined(m_held.back());
    {
        // Listed while the manager closes the level, as while it takes one back: a commit that fails
        // takes the level back, and a command that an entity observer of that starts would open its
        // own inside the level going, where its work would stay in the design held by nothing.
        const ClosingEveryLevel closingTheLevel(m_command);
        if (Kr::GlobalTransaction* global = spanning) {
            Kr::StrongRef<Kr::GlobalTransaction> keep(global);
            if (changed)
                result = global->commit(false);
            else
                global->abort(false);
            // A mid-command undo or redo across the committed level replays it in every document.
            if (result)
                m_committedGlobals.push_back(std::move(keep));
            if (settleNested(nested, result))
                m_gaveWorkToTheLevel.insert(
                    std::upper_bound(m_gaveWorkToTheLevel.begin(), m_gaveWorkToTheLevel.end(), committing), committing);
        } else if (transactions->currentTransaction()) {
            if (transactions->isChanged() && !holdsOnlyWhatTheUndoTakesOut(*transactions->currentTransaction())) {
                // A commit that fails takes the transaction back: the step is gone, not done.
                result = transactions->commit(m_command.isStepCommitBehavior(CommandBase::eCommitPendingBeforeUndo));
            } else {
                transactions->abort(false);
                result = false;
            }
        } else {
            result = innerStep ? closing.applied : true;
        }
    }
    closing.transactionClosing = false;
    if (watch.closed())
        return forgetAll();
    if (result) {
        ++m_keptLevels;
        if (innerStep)
            settleKeptInside(committing, standing, {&m_command, below});
        else
            keptALowestLevel(into, standing);
        m_committed.insert(std::upper_bound(m_committed.begin(), m_committed.end(), committing), committing);
    }
    // A hook of the step's end that throws does so once the step went: it is forgotten and what was
    // asked of the levels done all the same, and the first throw goes on after.
    Kr::FirstThrow ownThrow;
    Kr::FirstThrow& thrown = closing.heldEnd ? *closing.heldEnd : ownThrow;
    // An entity observer of a failed commit that took the level back told its end as it did, and
    // one that ended the command took the levels with it: the level's end is not told again.
    if (innerStep && holds(committing)) {
        // The step keeps its place while its end is told, committed or not: a listener there that
        // begins another step finds a step to close, not the lone command level, which it would
        // commit. A step that was not committed is gone from its document, and is held without it.
        if (!result)
            vacate(committing);
        if (told) {
            thrown.run([&] {
                m_command.onStepEnd(result ? CommandBase::eCompleted : CommandBase::eCancelled);
                // The end's caches belong to the committed step: a listener of its end that began
                // another step or ended the command leaves them out.
                if (result && topSerial() == committing)
                    m_command.onPostStepEndNotification(Kr::ITransactionStepCacher::eStepEnd);
            });
        }
    }
    // The hooks of the step's end may have dropped the committed level or begun a step above it.
    forget(committing);
    CommandDefinitionMgr::invalidate("Kv::CommandBase::commitTransaction");
    thrown.run([&] { openWhatWasAsked(closing, result); });
    ownThrow.rethrow();
    return result;
}

void CommandTransactionStack::openWhatWasAsked(Closing& closing, bool kept)
{
    closing.askedIsDone = true;
    const std::size_t place = closing.place;
    // Nothing opens for a command that went or whose end closes its levels, nor where a listener of
    // the step's end put a step already; a commit-and-restart under way opens its own levels.
    if (!(closing.stepAsked || closing.restartAsked || closing.abortStepAsked) || m_closingAll || m_command.destroyed()
        || m_command.m_commitAndRestartInProgress)
        return;
    // A step that a listener of the step's told end began in its place leaves the levels as the restart
    // needs them, which commits it.
    if (m_held.size() != place && !standsAsTheRestartNeeds(closing)) {
        // The requests of an entity observer of a step's failed commit began a step in its place,
        // which holds their work: a commit-and-restart asked there commits it, and the level below.
        if (closing.restartAskedAsItFailed) {
            commitCommandAndRestart();
            doWhatWasAskedAfterTheRestart(closing.askedAfterTheRestart);
        }
        return;
    }
    // A step's abort asked by an entity observer of the level's taking back before the restart was
    // asked: the step that follows the abort opens first, announced, and the restart commits it.
    if (closing.restartAsked && closing.abortStepAsked) {
        openTheStepAfterAnAbort();
        if (!m_command.destroyed())
            commitCommandAndRestart();
        doWhatWasAskedAfterTheRestart(closing.askedAfterTheRestart);
        return;
    }
    if (!closing.restartAsked) {
        if (closing.abortStepAsked)
            openTheStepAfterAnAbort();
        else
            begin(true);
        return;
    }
    CommandOperation operation("lclzCommitCommandAndRestart", L"commitCommandAndRestart: ", m_command);
    // As in `commitCommandAndRestart`, a hook of a step's end that throws stops none of the restart.
    Kr::FirstThrow thrown;
    bool restarted = false;
    thrown.run([&] {
        const Kr::RaisedFlag restarting(m_command.m_commitAndRestartInProgress);
        if (place > 0) {
            // Asked as a step closed: the levels below it are the ones the restart commits, down to
            // and including the command level.
            restarted = commitDownTo(1, thrown) && commitLevelAndReopen(0, m_held.front().serial, thrown);
        } else {
            // Asked as the lone command level closed: that commit was the restart's.
            if (kept)
                m_command.m_atLeastOneCommitAndRestartDone = true;
            begin(false);
            begin(true);
            restarted = true;
        }
    });
    if (restarted) {
        thrown.run([&] {
            announceRestart();
            doWhatWasAskedAfterTheRestart(closing.askedAfterTheRestart);
        });
    }
    thrown.rethrow();
}

bool CommandTransactionStack::abort()
{
    return abort(nullptr);
}

bool CommandTransactionStack::abort(Kr::FirstThrow* heldEnd)
{
    if (m_held.empty())
        return true;
    // Asked by an entity observer of what a step's drop closes elsewhere: the drop closes the step,
    // once, and the level beneath is not taken back in its place.
    if (levelBeingDropped())
        return false;
    Kr::TransactionMgr* transactions = manager();
    if (!transactions)
        return true;
    if (!topIsOpenIn(transactions)) {
        const bool toBeTold = droppedStepIsToBeTold();
        const bool kept = m_held.back().partsKept || committedHereAlone();
        const std::size_t below = m_held.size() - 1;
        DropUnderWay underWay(*this, toBeTold, false);
        dropClosedTop(false);
        if (const std::optional<DroppedLevel> over = underWay.over())
            finishDrop(*over, kept, heldEnd);
        // A listener of its end that began a step in its place or ended the command took over.
        return m_held.size() == below && !m_command.destroyed();
    }
    Kr::Transaction* current = top();
    const std::uint64_t aborting = topSerial();
    // A listener of this level's own abort that asks for it again: the abort under way does it. So
    // too for an entity observer of its taking back that restarted it: the fresh level stands in its
    // place only once the abort took the level back and told its end, and is not taken back inside
    // that abort, before its begin is told; the command's end takes it back as any other.
    // Another command's levels inside ours, elsewhere or those of a command stacked above this one,
    // would be taken back with it: the abort is refused while they stand, as the commit is.
    // Nothing is taken back before a commit-and-restart that waits for a level's taking back.
    if (closingOfTop(true) || takingBackTop(m_closingAll ? Restarted::Excluded : Restarted::Included)
        || (!m_closingAll && (levelsAreCoveredElsewhere() || anotherCommandsLevelsAboveTheTop() || restartWaiting())))
        return false;
    // The command level whose commit under way told its end, or is telling it, is taken back from
    // inside that commit without telling its end again; so too when its own commit failed and the
    // abort that took its place is heard. One whose commit is still closing what was opened above
    // it has not told its end yet, and is told it here.
    const bool endTold = m_held.size() == 1 && endToldOfTop();
    Closing closing{aborting, m_held.size() - 1};
    closing.aborting = true;
    closing.told = m_held.back().told;
    closing.global = current->globalTransaction();
    closing.heldEnd = heldEnd;
    const ClosingMark underWay(m_closing, closing);
    const DocumentWatch watch(transactions);
    while (transactions->currentTransaction() != current
           && transactions->currentTransaction() != transactions->sessionTransaction()) {
        closeCurrentAbove(transactions, false);
        if (watch.closed())
            return forgetAll();
        // An entity observer of that abort may have ended the command, or committed this level or
        // begun a step in its place: what took its place stays, and nothing below it is taken back.
        if (!topIsStill(aborting, transactions))
            return false;
    }
    if (!closeAboveElsewhereAtTheEnd(*current, aborting, transactions, false))
        return false;
    if (m_held.size() > 1) {
        if (m_held.back().told)
            m_command.onPreStepAbort();
    } else if (!endTold) {
        m_command.onPreCommandEndNotification(false);
        m_command.onPreCommandEnd();
    }
    takeInWhatOpenedAbove(closing.place, aborting, false);
    if (watch.closed())
        return forgetAll();
    // A listener of those hooks may have ended the level itself, begun another step in its place,
    // ended the command or started another command above it: the level is no longer ours to abort,
    // and what took its place stays.
    if (!topIsStillCurrent(aborting, transactions))
        return false;
    const bool flag = m_command.isStepCommitBehavior(CommandBase::eCommitPendingBeforeUndo);
    closing.transactionClosing = true;
    keepJoined(m_held.back());
    {
        // Listed while the manager takes the level back, not while the hooks before it are told: a
        // command that an entity observer of the taking back starts opens nothing inside the level
        // going, where its work would stay in the design held by nothing.
        const ClosingEveryLevel takenBack(m_command);
        if (Kr::GlobalTransaction* global = current->globalTransaction()) {
            Kr::StrongRef<Kr::GlobalTransaction> keep(global);
            global->abort(flag);
        } else if (transactions->currentTransaction()) {
            transactions->abort(flag);
        }
    }
    closing.transactionClosing = false;
    if (watch.closed())
        return forgetAll();
    // An entity observer of the taking back that ended the command had the command's end drop the
    // level and tell its end.
    if (closing.finished)
        return false;
    return finishAbort(closing);
}

bool CommandTransactionStack::finishAbort(Closing& closing)
{
    closing.finished = true;
    const std::uint64_t aborting = closing.serial;
    // The aborted step keeps its place, without its transaction, while its end is told, as a step
    // whose commit failed does: a listener there that begins a step closes that step, not the lone
    // command level below it.
    const auto held =
        std::find_if(m_held.begin(), m_held.end(), [aborting](const Held& entry) { return entry.serial == aborting; });
    // One that an observer of its taking back restarted is no longer held: its end is told, unless a
    // hook of a level's closing opened it, and the fresh step in its place, which holds what the
    // observer's requests did, is told its begin after it, as a step opened once a level went is. Those
    // requests took its cache already.
    const bool restarted = held == m_held.end();
    const bool told = restarted ? closing.told : held->told;
    vacate(aborting);
    const std::size_t place = m_held.size();
    // A hook of the step's end that throws does so once the step went: it is forgotten, the fresh
    // level's begin told and what was asked of the levels done all the same, and the first throw
    // goes on after.
    Kr::FirstThrow ownThrow;
    Kr::FirstThrow& thrown = closing.heldEnd ? *closing.heldEnd : ownThrow;
    if (place > 1 && told) {
        thrown.run([&] { m_command.onStepEnd(CommandBase::eAborted); });
        if (freshLevelStands(closing) && m_held.back().told)
            thrown.run([&] { m_command.onStepBegin(); });
    }
    forget(aborting);
    CommandDefinitionMgr::invalidateCommitCommand("Kv::CommandBase::abortTransaction");
    bool aborted = false;
    thrown.run([&] { aborted = doWhatFollowsTheAbort(closing, place); });
    ownThrow.rethrow();
    return aborted;
}

bool CommandTransactionStack::freshLevelStands(const Closing& closing) const
{
    return closing.restartedAs != 0 && topSerial() == closing.restartedAs && !m_command.destroyed();
}

bool CommandTransactionStack::doWhatFollowsTheAbort(Closing& closing, std::size_t place)
{
    // What the observer asked of the fresh level, a step or a commit-and-restart, is done on it now
    // that it stands in the level's place, as it would be once the level went: not where the
    // command's end closes its levels, nor inside a commit-and-restart, which opens its own.
    if (freshLevelStands(closing) && m_held.size() == place) {
        closing.askedIsDone = true;
        if (m_closingAll || m_command.m_commitAndRestartInProgress)
            return false;
        if (closing.restartAsked) {
            commitCommandAndRestart();
            doWhatWasAskedAfterTheRestart(closing.askedAfterTheRestart);
        } else if (closing.abortStepAsked)
            abortStep();
        else if (closing.stepAsked)
            beginStep(false, false);
        return false;
    }
    // A listener of the step's end that began a step in its place or ended the command took over.
    if (m_held.size() >= place || m_command.destroyed())
        return false;
    if (!closing.stepAsked && !closing.restartAsked && !closing.abortStepAsked)
        return true;
    // What an entity observer of the taking back asked for, a step or a commit-and-restart, is done
    // now that the level went, and stays.
    openWhatWasAsked(closing, false);
    return false;
}

void CommandTransactionStack::abortTransaction()
{
    // Asked by a listener of a level's commit or abort once it ran requests there, in a step of their
    // own: the level is the one taken back, as where no request ran. A command that went on the way
    // holds nothing, and nothing is aborted.
    takeBackItsOwnSteps();
    abort();
}

void CommandTransactionStack::abortCommandLevels()
{
    // So too for the command's levels: the two beneath the requests' own steps.
    takeBackItsOwnSteps();
    if (m_held.empty())
        return;
    CommandOperation operation("lclzAbortCommandAndRestart", L"abortCommandTransaction: ", m_command);
    const Kr::DocumentLocker lock =
        m_command.m_editedAssets.lockWithReferencedDocuments(L"From CommandBase::abortCommandTransaction");
    // The second level is ours to abort only while nobody took the first one over. A hook of the
    // step's end that throws does so once the step went: the command level is taken back all the
    // same, and the first throw goes on after.
    Kr::FirstThrow thrown;
    if (abort(&thrown))
        thrown.run([&] { abort(); });
    thrown.rethrow();
}

void CommandTransactionStack::abortStep()
{
    if (leftToAfterTheRestart({Later::AbortStep}))
        return;
    // Asked by an entity observer of what a level's drop closes elsewhere: the drop takes the step's
    // parts there back or commits them, and the step that follows opens once it is over, announced as
    // an abort's.
    if (DroppedLevel* dropping = levelBeingDropped()) {
        dropping->abortStepAsked = true;
        return;
    }
    if (m_held.empty())
        return;
    // Asked by an entity observer of the level's taking back (its abort, also once it restarted the
    // level, or its commit that failed): the step that would open would stand in the level's place
    // while it goes, told its begin before the level its end. The abort under way takes the level
    // back, and a fresh level it was restarted as is aborted once it stands in its place; the step
    // opens after, announced as an abort's.
    Closing* const takingBack = takingBackTop(Restarted::Included);
    if (Closing* const asked = takingBack ? takingBack : topIsBeingReverted() ? closingOfTop(false) : nullptr) {
        asked->abortStepAsked = true;
        return;
    }
    // Asked by a listener of a level's commit or abort once it ran requests there, in a step of their
    // own: the level is the one whose step is aborted, as where no request ran.
    if (!takeBackItsOwnSteps())
        return;
    CommandOperation operation("lclzAbortStep", L"abortStep: ", m_command);
    const DocumentWatch watch(manager());
    // A hook of the step's end that throws does so once the step went: the fresh step opens all the
    // same, and the first throw goes on after.
    Kr::FirstThrow thrown;
    if (!abort(&thrown) || watch.closed()) {
        thrown.rethrow();
        return;
    }
    thrown.run([&] { openTheStepAfterAnAbort(); });
    thrown.rethrow();
}

void CommandTransactionStack::openTheStepAfterAnAbort()
{
    // A hook of the fresh step's begin that throws does so once the step opened: the step is
    // announced all the same, and the first throw goes on after.
    const std::size_t below = m_held.size();
    Kr::FirstThrow thrown;
    thrown.run([&] { begin(true); });
    // A listener of the fresh step's begin may have ended the command, which hears nothing more.
    if (m_command.destroyed() || (thrown && m_held.size() <= below)) {
        thrown.rethrow();
        return;
    }
    thrown.run([&] {
        PostBeginTxnOnAbortStepEvent event(&m_command);
        CommandEventSource::get().firePostBeginTxnOnAbortStep(&event);
        if (m_command.assetSession())
            m_command.m_selection->clearHighlightSet();
        CommandServices::invalidateWorkspaceWindow(4);
    });
    thrown.rethrow();
}

void CommandTransactionStack::abortAndRestart()
{
    if (leftToAfterTheRestart({Later::Restart}))
        return;
    // Asked by an entity observer of what a step's drop closes elsewhere: the drop takes the step's
    // parts there back or commits them, and a fresh step opens once it is over.
    if (DroppedLevel* dropping = levelBeingDropped()) {
        dropping->stepAsked = true;
        return;
    }
    // So too where a listener of a level's commit or abort ran requests there first: the level is the
    // one restarted, not the requests' own step.
    if (!takeBackItsOwnSteps())
        return;
    Kr::TransactionMgr* transactions = manager();
    if (!top() || !transactions)
        return;
    // A committed step keeps its place while its end is told, and the manager's current transaction
    // is then the level below it: restarting that would take back every step the command committed.
    // The committed step holds no preview to take back; a fresh step takes its place. A level whose
    // part in our document a client closed outside its closing is taken back in the others, its
    // preview there, as an abort of it is, which tells a step its end.
    if (!topIsOpenIn(transactions)) {
        // One whose commit under way committed its part in ours, where an entity observer of a part
        // failing elsewhere asks for it: that commit takes the part back, tells the step's end and
        // opens the fresh step after.
        if (Closing* committing = commitTakingBackOurPart(); committing && committing->serial == topSerial()) {
            committing->stepAsked = true;
            return;
        }
        const std::size_t below = m_held.size() - 1;
        // A hook of the step's end that throws does so once the step went: the fresh step opens all
        // the same, and the first throw goes on after.
        Kr::FirstThrow thrown;
        if (endOfTopIsTold())
            m_held.pop_back();
        else
            abort(&thrown);
        // A listener of its end that began a step in its place or ended the command took over.
        if (m_held.size() == below)
            thrown.run([&] { begin(true); });
        thrown.rethrow();
        return;
    }
    // Another command started above this one covers the top with levels of its own: the manager
    // would restart that command's step. So would the restart in another document, where another
    // command's levels stand inside ours.
    if (topIsCovered() || levelsAreCoveredElsewhere())
        return;
    // A level that holds steps the command committed (the command level, or a step with its
    // committed inner steps) would lose them to a restart: a fresh step opens above it instead,
    // unless the level's commit is telling its end (a hook of the command runs requests there):
    // then the requests join the level and are committed with it. What else was committed inside a
    // level, a request's transaction of its own, is its preview, which the restart takes back. A
    // level that is being taken back is restarted as asked: what joined it would be left in the
    // design as it went, held by nothing.
    if (!topIsBeingTakenBack() && holdsCommittedStep(*top())) {
        if (!closingOfTop(false))
            begin(true);
        return;
    }
    const std::uint64_t restarting = topSerial();
    const DocumentWatch watch(transactions);
    // A global level's preview is in every document it spans: its restart takes it back in each.
    const Kr::StrongRef<Kr::GlobalTransaction> global(top()->globalTransaction());
    Kr::Transaction* fresh = nullptr;
    {
        const Kr::RaisedFlag takingBack(m_restartTakingBack, Kr::RaisedFlag::OnExit::Restore);
        const ClosingEveryLevel takenBack(m_command);
        fresh = global ? restartEveryDocument(*global) : transactions->abortAndRestart();
    }
    if (watch.closed()) {
        forgetAll();
        return;
    }
    // An observer of the abort may have ended the command, or replaced its step: the command's
    // levels changed under the restart, and the step that the manager opened after that is held
    // by nobody. It is taken back, so that nothing stays open on the command's behalf.
    if (topSerial() != restarting) {
        if (fresh && transactions->currentTransaction() == fresh)
            transactions->abort(false);
        return;
    }
    const Held restarted = m_held.back();
    m_held.pop_back();
    push(fresh ? fresh : transactions->currentTransaction(), restarted.step);
    // The fresh transaction is the same level: told as the one it replaces, in its global
    // transaction, and, restarted by its own apply's requests, still the step that its commit
    // applies.
    m_held.back().told = restarted.told;
    m_held.back().global = restarted.global;
    m_held.back().listedAtBegin = restarted.listedAtBegin;
    for (Closing* closing : m_closing) {
        if (closing->applying && closing->serial == restarting)
            closing->serial = topSerial();
        // Restarted by an entity observer of its abort's taking back, or restarted again there: the
        // fresh level stands in its place once that abort is over.
        else if (closing->aborting && closing->transactionClosing && !closing->finished
                 && (closing->serial == restarting
                     || (closing->restartedAs != 0 && closing->restartedAs == restarting)))
            closing->restartedAs = topSerial();
    }
}

Kr::Transaction* CommandTransactionStack::restartEveryDocument(Kr::GlobalTransaction& global)
{
    Kr::TransactionMgr* transactions = manager();
    const Kr::Transaction& old = *top();
    const std::uint64_t restarting = topSerial();
    // What the manager's own restart keeps of the transaction it replaces; the global keeps the
    // name, the command key and the change type that the level began with.
    const std::wstring userName = old.userName();
    const std::string cmdKey = old.cmdKey();
    const std::string environmentId = old.environmentId();
    const std::wstring assetName = old.assetName();
    const bool preview = old.isPreview(), nonCancellable = old.isNonCancellableStepTxn(), undoable = old.isUndoable();
    const DocumentWatch watch(transactions);
    global.abort(false);
    // Nothing opens where an observer of the taking back closed the document, ended the command or
    // put another level in its place: nobody would hold it.
    if (watch.closed() || topSerial() != restarting)
        return nullptr;
    global.start(environmentId, assetName);
    Kr::Transaction* fresh = global.documentTransaction(transactions->document());
    if (!fresh)
        return nullptr;
    fresh->setUserName(userName);
    fresh->setCmdKey(cmdKey);
    fresh->markAsPreview(preview);
    fresh->markAsNonCancellableStepTxn(nonCancellable);
    fresh->undoable(undoable);
    return fresh;
}

void CommandTransactionStack::commitCommandAndRestart()
{
    if (leftToAfterTheRestart({Later::CommitAndRestart}))
        return;
    // Asked by an entity observer of what a level's drop closes elsewhere: done once the drop is
    // over, also where the level stood alone.
    if (DroppedLevel* dropping = levelBeingDropped()) {
        dropping->restartAsked = true;
        return;
    }
    if (m_held.empty())
        return;
    // Asked as the current level commits, by a listener of its hooks: restarting here would commit
    // that level again inside its own closing. The commit under way restarts once it closed it. So
    // too where those hooks ran requests, in a step of their own, which the commit takes in.
    if (Closing* closing = commitBeneathItsOwnSteps()) {
        closing->restartAsked = true;
        return;
    }
    // Asked by an entity observer of the level's abort, also once it restarted the level: the abort
    // restarts once it took the level back.
    if (Closing* closing = takingBackTop(Restarted::Included)) {
        closing->restartAsked = true;
        return;
    }
    // Asked by an entity observer of a step's commit that failed, whose requests began a step in its
    // place: the level below is not committed inside that commit, which takes back there what the
    // step committed in the other documents. The restart is done once that commit told its end. A lone
    // level's failed commit leaves no level below it for the restart to commit: its requests run in a
    // step standing alone, which the restart commits at once.
    if (Closing* closing = failedStepCommitUnderWay()) {
        closing->restartAsked = true;
        closing->restartAskedAsItFailed = true;
        return;
    }
    // Nothing of ours commits while another command's levels stand inside ours elsewhere, nor once an
    // entity observer told as the rest of a global step's replay is done took the level over.
    if (levelsAreCoveredElsewhere() || !finishReplays(Level::MustStand))
        return;
    CommandOperation operation("lclzCommitCommandAndRestart", L"commitCommandAndRestart: ", m_command);
    // A hook of a step's end that throws does so once the step went: the restart goes on all the same,
    // and the first throw goes on after.
    Kr::FirstThrow thrown;
    bool restarted = false;
    thrown.run([&] {
        const Kr::RaisedFlag restarting(m_command.m_commitAndRestartInProgress);
        const DocumentWatch watch(manager());
        // A transaction the command began inside its step is committed into the step first, as any
        // commit: the restart commits down to and including the command level.
        if (!commitDownTo(2, thrown))
            return;
        const std::size_t below = m_held.size() > 1 ? m_held.size() - 2 : 0;
        const std::uint64_t level = m_held[below].serial;
        commit(false, false, &thrown);
        // A hook of the step's closing that started another command left its levels above ours:
        // the restart stops there, and nothing of that command's is closed.
        if (watch.closed() || m_command.destroyed() || coveredByAnotherCommand())
            return;
        // A listener of the step's end may have begun a step inside the level below it: that level
        // takes the step in as it commits, and it is the level that the second commit closes.
        if (m_held.size() > below + 1 && m_held[below].serial == level)
            m_held.resize(below + 1);
        restarted = commitLevelAndReopen(below, level, thrown);
    });
    if (restarted)
        thrown.run([&] { announceRestart(); });
    thrown.rethrow();
}

bool CommandTransactionStack::commitDownTo(std::size_t left, Kr::FirstThrow& heldEnd)
{
    const DocumentWatch watch(manager());
    while (m_held.size() > left) {
        const std::uint64_t top = topSerial();
        commit(false, false, &heldEnd);
        if (watch.closed() || m_command.destroyed() || coveredByAnotherCommand())
            return false;
        // A commit refused leaves the top as it was. A step that a listener of the level's end began in
        // its place is committed next, as the levels beneath take it in.
        if (topSerial() == top)
            return false;
    }
    return true;
}

bool CommandTransactionStack::commitLevelAndReopen(std::size_t below, std::uint64_t level, Kr::FirstThrow& heldEnd)
{
    if (levelsAreCoveredElsewhere())
        return false;
    const DocumentWatch watch(manager());
    const std::uint64_t keptBefore = m_keptLevels;
    if (commit(false, false, &heldEnd) || m_keptLevels != keptBefore)
        m_command.m_atLeastOneCommitAndRestartDone = true;
    // A hook of the level's closing that started another command left its levels above ours:
    // nothing of ours opens inside them.
    if (watch.closed() || m_command.destroyed() || coveredByAnotherCommand())
        return false;
    // What a listener of the command level's closing left standing alone where the level stood is
    // closed untold, as at the command's end, so that the fresh levels do not open inside it.
    while (m_held.size() > below && m_held[below].serial != level)
        if (!closeUntold(true) || m_command.destroyed())
            return false;
    // A level that a listener opened inside it where its commit does not take it in (an entity
    // observer of what the commit closed above it) made the commit stop there: the command level
    // takes it in as it is closed untold, its work kept, so that the restart commits what the
    // command did and opens nothing inside it.
    if (m_held.size() > below + 1 && m_held[below].serial == level) {
        m_held.resize(below + 1);
        if (!closeUntold(true) || m_command.destroyed())
            return false;
    }
    // A level closed untold with its work kept was committed in the restart's place too.
    if (m_keptLevels != keptBefore)
        m_command.m_atLeastOneCommitAndRestartDone = true;
    begin(false);
    begin(true);
    return true;
}

void CommandTransactionStack::announceRestart()
{
    // A listener of the commits or of the fresh step's begin may have ended the command: it stays
    // ended, and announces no restart.
    if (m_command.destroyed())
        return;
    m_command.m_terminationReason = CommandBase::eNotEnded;
    m_command.m_commitAndRestartNotification->notify(true);
}

CommandBase::ETerminationReason CommandTransactionStack::closeOnCommandEnd(CommandBase::ETerminationReason reason)
{
    // Stands over the taking back below too, so that the commands run beside the stack whose lowest
    // level is still named inside a level of ours once the end is over are told that it went.
    const KeepingWhatNestedInside nestedInside(*this);
    try {
        return closeEveryLevel(reason);
    } catch (...) {
        // The command's own code threw on the way (its wish, a hook of a level's closing, an entity
        // observer of a taking back): what is still open is taken back without telling it again, as
        // for an end that failed, and the throw goes on to the command's end. Listed meanwhile, as
        // the end is, whether the throw came before the end listed the command or after it. The end
        // is still closing every level: nothing opens meanwhile, and the levels of a command run
        // beside the stack that nest in ours are taken back from it, which holds them no more and
        // whose end says that nothing of it stands. What such a command kept inside a level of ours
        // that is still open goes with that level. An entity observer that throws as one of them goes
        // back stops nothing: each taking back is over before its throw comes, the rest are taken back
        // after it, and the first throw goes on.
        Kr::FirstThrow thrown;
        thrown.keepCurrent();
        const ClosingEveryLevel takenBack(m_command);
        const Kr::RaisedFlag closingAll(m_closingAll, Kr::RaisedFlag::OnExit::Restore);
        for (bool more = true; more && !m_held.empty();)
            thrown.run([&] { more = closeUntold(false); });
        m_closedOnEnd = reason == CommandBase::eCancelled ? CommandBase::eCancelled : CommandBase::eAborted;
        thrown.rethrow();
    }
    return m_closedOnEnd;
}

CommandBase::ETerminationReason CommandTransactionStack::closeEveryLevel(CommandBase::ETerminationReason reason)
{
    // A step that went, whose end a listener is still being told, holds nothing any more.
    while (!m_held.empty() && !top())
        m_held.pop_back();
    // A command asked to complete is asked for its wish even with nothing open: one that does not
    // wish to commit kept nothing, and did not complete.
    if (!top()) {
        const bool refused = reason == CommandBase::eCompleted && !m_command.onCommitTransactionOnDestroy(reason);
        checkWhatWasKeptLast();
        return m_closedOnEnd = refused ? CommandBase::eAborted : withWhatWent(reason);
    }
    const bool wishToCommit = m_command.onCommitTransactionOnDestroy(reason);
    // A commit-and-restart asked before the end, and still to come, was to commit every level held: the
    // end keeps them, whatever it says, but where a commit that failed elsewhere is still to take its
    // part in ours back from the level beneath, which kept would stand as the rest of its level went.
    // One asked as the end closes the levels is not done, and changes nothing.
    const bool restartKeeps = restartIsStillToCome() && !failedCommitTakesBackBeneath();
    const Kr::DocumentLocker lock =
        m_command.m_editedAssets.lockWithReferencedDocuments(L"From CommandBase::commitOrAbortTransactionOnCommandEnd");
    CommandBase::ETerminationReason result = reason;
    const Kr::RaisedFlag closingAll(m_closingAll, Kr::RaisedFlag::OnExit::Restore);
    const ClosingEveryLevel listed(m_command);
    while (!m_held.empty()) {
        // Our document went, as the command was asked for its wish or on the way (a listener of a
        // step's end, an entity observer of a drop): what its levels hold in the others would stay
        // open there, closed by nobody, and is taken back, as where the document closes inside any
        // other of its calls.
        if (!manager()) {
            forgetAll();
            break;
        }
        const Kr::Status& lastStatus = m_command.m_requests->lastStatus();
        const bool failed = lastStatus.isError() && abortOnFailure(lastStatus);
        const bool keep = restartKeeps || !((!wishToCommit || failed) && !hasNonCancellableCommittedSteps());
        if (tellEndsOfStepsBeingDropped(keep))
            continue;
        // A level that went meanwhile is dropped unread, but for its parts that a client left
        // open in the other documents it spans: they close as the end says. One whose commit
        // under way further out failed in another document, where an entity observer of that
        // ended the command, was refused as one that the end commits and that fails is: the
        // levels beneath it close before that commit can take back its part in ours.
        // A step whose commit is under way, or whose part in ours a client closed outside its
        // closing, is dropped too, and its end is told here, as that commit would have: completed
        // where its parts stand, kept now, committed by a commit of it asked inside that commit
        // or, in ours, by the client with nothing of it left open elsewhere, else aborted.
        if (!topIsOpenIn(manager())) {
            const bool toBeTold = droppedStepIsToBeTold();
            const bool partsKept = m_held.back().partsKept || (keep && committedHereAlone());
            const std::uint64_t dropping = topSerial();
            // What an entity observer told as the parts elsewhere close asks of the command is asked
            // of the level dropped, and refused.
            const Dropped dropped = [this, keep] {
                const DropUnderWay underWay(*this, false, keep);
                return dropClosedTop(keep);
            }();
            // Only a commit of the level asked inside its commit under way leaves it held: the
            // end would meet a level it left so again, without end.
            if (holds(dropping)) {
                KR_BUG_ALERT("a level the command's end dropped is still held");
                forget(dropping);
            }
            if (dropped == Dropped::Failed)
                result = CommandBase::eAborted;
            if (toBeTold)
                tellDroppedStepsEnd(dropped == Dropped::Kept || partsKept);
            continue;
        }
        // A level whose abort is under way further out, where an entity observer of its taking
        // back ended the command, is taken back by that abort, whatever the command wished:
        // its end is told here. One that spans documents is taken back now in those that abort
        // has yet to reach, ours among them: the level beneath, which the end closes next, would
        // take its part in.
        if (Closing* const takingBack = takingBackTop(Restarted::Excluded)) {
            if (const Kr::StrongRef<Kr::GlobalTransaction> global{top()->globalTransaction()})
                global->abort(false);
            finishAbort(*takingBack);
            result = reason == CommandBase::eCancelled ? CommandBase::eCancelled : CommandBase::eAborted;
            continue;
        }
        const std::size_t before = m_held.size();
        if (!keep) {
            abort();
            result = reason == CommandBase::eCancelled ? CommandBase::eCancelled : CommandBase::eAborted;
        } else {
            // A level that holds changes, with what a client left open above it, which its commit
            // takes in first (`holdsWork`), and still does not commit was refused: what the
            // command did is gone, and it did not complete, unless a listener of its closing
            // committed a level in its place. One whose commit is under way further out, where
            // a listener of its closing ended the command, was told that closing already: its
            // commit ends here. A level that spans documents holds the changes of each, and held
            // those that went with a document that closed: it did not complete either, when
            // nothing of it is left to commit.
            const Kr::GlobalTransaction* global = topIsOpenIn(manager()) ? top()->globalTransaction() : nullptr;
            const bool changed =
                topIsOpenIn(manager())
                && ((holdsWork(*top()) && !holdsOnlyWhatTheUndoTakesOut(*top())) || (global && global->lostWork()));
            // A step that a hook of a level's closing opened (requests run in a step of their own), which
            // that closing is taking back untold where an entity observer of that ended the command, goes
            // as the closing asked: nothing the command did went with it.
            const bool goingUntold = !m_held.back().told && topIsOpenIn(manager()) && top()->isReverting();
            const std::uint64_t keptBefore = m_keptLevels;
            Closing* const underWay = closingOfTop(false);
            const bool committed = underWay ? finishCommit(*underWay) : commit(false, false);
            if (!committed && changed && m_keptLevels == keptBefore && !goingUntold)
                result = CommandBase::eAborted;
        }
        // What a listener put in the place of the level just closed (a step it began, a
        // restart) is closed by the level below it, which takes it in without the hooks that
        // would apply the command again; with none below, it is closed here.
        if (m_held.size() >= before) {
            if (m_held.size() > 1)
                m_held.pop_back();
            else if (!closeUntold(keep))
                break;
        }
    }
    checkWhatWasKeptLast();
    m_closedOnEnd = withWhatWent(result);
    return m_closedOnEnd;
}

CommandBase::ETerminationReason CommandTransactionStack::withWhatWent(CommandBase::ETerminationReason result) const
{
    // A commit found the command's work gone with a document that closed, or its lowest level that
    // spans documents taken back by a client in ours, before the end or on the way (a step's, the
    // lone level's, a restart's), and no lowest level was kept since (a step kept inside a level
    // that then went keeps nothing), or the end of the command whose step held its levels took them
    // back: nothing the command did stands, though it ran on, restarted or not.
    // A preempted command commits its work as a completed one does.
    return (result == CommandBase::eCompleted || result == CommandBase::ePreempted) && m_keptWhenWorkWent
                && *m_keptWhenWorkWent == m_keptLowest
             ? CommandBase::eAborted
             : result;
}

CommandTransactionStack::Dropped CommandTransactionStack::dropClosedTop(bool keep, bool asItsCommit)
{
    // A client that committed or took back the level's part in our document alone left its parts in
    // the others open, which nobody would close once the level is dropped: they are closed untold, as
    // the parts of a level that stands are, with what a client opened inside them. The level leaves
    // the stack first, so that the entities' observers told find it no longer held. One that a commit
    // or an abort under way further out is closing is closed here as well: the global transaction
    // passes the parts that closing closed already, and one that it is taking back is taken back once.
    const Kr::StrongRef<Kr::GlobalTransaction> global = m_held.back().global;
    const std::uint64_t serial = m_held.back().serial;
    const bool partsKept = m_held.back().partsKept;
    const bool lowest = m_held.size() == 1;
    if (!global) {
        m_held.pop_back();
        return Dropped::NothingKept;
    }
    // The level is one over every document, kept or taken back whole: a part that a client took back
    // in ours takes the others back with it, and a lowest level so kept nothing of the command's.
    // One that a client committed stays in our history, also once undone, where a redo brings it
    // back: the others close as asked. Ours is the document the level began in, read while it is
    // open: one that closed took our part with it, which drops out as a closed document does from a
    // global commit, and the others close as asked too.
    const std::vector<Kr::Document*> spanned = global->documents();
    const auto own = std::find(spanned.begin(), spanned.end(), global->home());
    const bool takenBack = own != spanned.end() && *own && Kr::DocumentMgr::get().isValid(*own)
                        && !holdsDoneInOpenOnes(*(*own)->transactionMgr(), serial, Undone::Counted);
    // A commit of the level under way further out has committed the parts it reached, which this
    // one passes, and commits the rest, unless one of them failed: that one is being taken back,
    // and this commit answers false.
    const bool underWay = std::any_of(m_closing.begin(), m_closing.end(), [&global](const Closing* closing) {
        return !closing->aborting && closing->transactionClosing && closing->global == global.get();
    });
    // A commit of it asked by an entity observer told as that commit closes the parts does not drop
    // the level: the commit under way tells the step's end, kept or not, once it closed them all.
    const bool staysHeld = asItsCommit && keep && !takenBack && underWay;
    if (!staysHeld)
        m_held.pop_back();
    if (keep && takenBack && lowest)
        m_keptWhenWorkWent = m_keptLowest;
    // Listed while the parts close, as while a level that stands closes: a command that an entity
    // observer told starts (a commit that fails takes a part back) would open its own inside a part
    // going, where its work would stay in the design held by nothing.
    const ClosingEveryLevel closingTheParts(m_command);
    if (!keep || takenBack) {
        global->abort(false);
        return Dropped::NothingKept;
    }
    // A commit of it asked as its commit under way closed the parts committed them all: they stand,
    // and nothing is left to commit. Another commit of it asked there commits nothing, and answers so.
    if (partsKept && !asItsCommit)
        return Dropped::Kept;
    // Parts left open that the commit then does not commit are the level's work gone: failed, as a
    // commit of the level under way further out that fails. One that found none open kept nothing.
    const bool anyOpen = anyPartOpen(*global);
    if (global->commit(false)) {
        if (staysHeld) {
            const auto held = std::find_if(m_held.begin(), m_held.end(),
                                           [serial](const Held& entry) { return entry.serial == serial; });
            if (held != m_held.end())
                held->partsKept = true;
        }
        return Dropped::Kept;
    }
    return underWay || anyOpen ? Dropped::Failed : Dropped::NothingKept;
}

bool CommandTransactionStack::droppedStepIsToBeTold() const
{
    // A lone level is told no step's end as it commits, nor is a step that a hook of a level's
    // closing opened.
    // A step whose part in our document a client closed, outside its closing or as its hooks are
    // told, or whose parts elsewhere its commit under way is closing, is dropped before any commit
    // of it tells its end.
    return m_held.size() > 1 && m_held.back().told && !endOfTopIsTold();
}

bool CommandTransactionStack::endOfTopIsTold() const
{
    const std::uint64_t serial = topSerial();
    return std::any_of(m_closing.begin(), m_closing.end(), [serial](const Closing* closing) {
        return closing->serial == serial
            && (closing->aborting ? closing->finished || closing->transactionClosing
                                  : closing->finished && !closing->transactionClosing);
    });
}

bool CommandTransactionStack::committedHereAlone() const
{
    Kr::TransactionMgr* transactions = manager();
    if (m_held.empty() || !transactions)
        return false;
    // A level over several documents whose part elsewhere a client closed too, committed or taken
    // back, leaves nothing for its drop to close: what the client committed here stands, as in a
    // level in ours alone.
    const Kr::GlobalTransaction* global = m_held.back().global.get();
    return (!global || !anyPartOpen(*global)) && holdsDoneInOpenOnes(*transactions, topSerial());
}

void CommandTransactionStack::tellDroppedStepsEnd(bool kept)
{
    if (!kept) {
        m_command.onStepEnd(CommandBase::eAborted);
        return;
    }
    const std::size_t held = m_held.size();
    m_command.onStepEnd(CommandBase::eCompleted);
    if (m_held.size() == held)
        m_command.onPostStepEndNotification(Kr::ITransactionStepCacher::eStepEnd);
}

void CommandTransactionStack::finishDrop(const DroppedLevel& dropped, bool kept, Kr::FirstThrow* heldEnd)
{
    const std::size_t place = m_held.size();
    Closing asked{dropped.serial, place};
    asked.stepAsked = dropped.stepAsked;
    asked.abortStepAsked = dropped.abortStepAsked;
    asked.restartAsked = dropped.restartAsked;
    asked.askedAfterTheRestart = dropped.askedAfterTheRestart;
    // Listed as a closing whose hooks were told while the step's end is told, so that a restart asked
    // there counts as still to come for a command's end that a listener of that end asks for, as after
    // an abort, until a listener there takes the levels over.
    asked.finished = true;
    // A hook of the step's end that throws does so once the step went: what was asked of the levels is
    // done all the same, and the first throw goes on after.
    Kr::FirstThrow ownThrow;
    Kr::FirstThrow& thrown = heldEnd ? *heldEnd : ownThrow;
    {
        const ClosingMark underWay(m_closing, asked);
        if (dropped.told)
            thrown.run([&] { tellDroppedStepsEnd(kept); });
    }
    thrown.run([&] { openWhatWasAsked(asked, kept); });
    ownThrow.rethrow();
}

CommandTransactionStack::DroppedLevel* CommandTransactionStack::levelBeingDropped()
{
    // One that a commit of it asked inside its commit under way left held is that commit's: what is
    // asked of it goes there.
    const auto dropping = std::find_if(m_beingDropped.rbegin(), m_beingDropped.rend(),
                                       [this](const DroppedLevel& step) { return !holds(step.serial); });
    if (dropping == m_beingDropped.rend())
        return nullptr;
    // While the command's end closes every level, a drop further out, one of whose entity observers
    // asked for that end, is the end's to tell; one that the end itself makes leaves the levels beneath
    // to it: a commit there would keep what a cancel takes back, and an abort take back what a
    // completion keeps.
    return m_closingAll && !dropping->byTheEnd ? nullptr : &*dropping;
}

bool CommandTransactionStack::levelIsBeingDropped() const
{
    // The search reads only; it hands out the level for its callers to note what was asked.
    return const_cast<CommandTransactionStack&>(*this).levelBeingDropped() != nullptr;
}

bool CommandTransactionStack::tellEndsOfStepsBeingDropped(bool keep)
{
    // The step left the stack as its drop began: what the end closes now is the level beneath it,
    // which takes in the parts that the drop commits, or takes them back. One that a commit of it
    // asked inside its commit under way left held is the end's to drop and tell, as it meets it.
    const auto dropped = std::find_if(m_beingDropped.rbegin(), m_beingDropped.rend(),
                                      [this](const DroppedLevel& step) { return step.told && !holds(step.serial); });
    if (dropped == m_beingDropped.rend())
        return false;
    // A drop that commits the parts, one of whose commits failed, is taking them back: the step's
    // work there went, as where the drop is over with no end inside it.
    const bool kept = dropped->keeps && keep && !(dropped->global && anyPartReverting(*dropped->global));
    m_beingDropped.erase(std::next(dropped).base());
    tellDroppedStepsEnd(kept);
    return true;
}

bool CommandTransactionStack::closeUntold(bool keep)
{
    if (m_held.empty())
        return true;
    Kr::TransactionMgr* transactions = manager();
    if (!topIsOpenIn(transactions)) {
        // An entity observer told as its parts elsewhere close (a commit of one that fails takes it
        // back) asks of the level dropped, as in any drop, and opens nothing inside the parts going.
        // What it asked is for the commit under way beneath, where there is one; a restart opens
        // its own levels. No abort is taking the level beneath back here: nothing opens above a
        // level while its manager takes it back (`begin` refuses, and a restart replaces it).
        DropUnderWay underWay(*this, false, keep);
        dropClosedTop(keep);
        const std::optional<DroppedLevel> over = underWay.over();
        if (!over)
            return true;
        Closing* const beneath = closingOfTop(false);
        if (!beneath) {
            finishDrop(*over, false);
            return true;
        }
        beneath->stepAsked = beneath->stepAsked || over->stepAsked;
        beneath->restartAsked = beneath->restartAsked || over->restartAsked;
        beneath->abortStepAsked = beneath->abortStepAsked || over->abortStepAsked;
        return true;
    }
    const Kr::Transaction* level = top();
    const std::uint64_t closing = topSerial();
    const DocumentWatch watch(transactions);
    while (transactions->currentTransaction() != level
           && transactions->currentTransaction() != transactions->sessionTransaction()) {
        closeCurrentAbove(transactions, keep);
        if (watch.closed())
            return forgetAll();
        // A commit that fails takes that transaction back, and an entity observer of either abort
        // may take this level back, commit it or end the command: what took its place stays, and
        // nothing below it is closed here.
        if (!topIsStill(closing, transactions))
            return true;
    }
    closeAboveItsPartsElsewhere(*level, keep);
    if (watch.closed())
        return forgetAll();
    if (!topIsStill(closing, transactions))
        return true;
    // A global command's level closes in every document it spans.
    keepJoined(m_held.back());
    const Kr::StrongRef<Kr::GlobalTransaction> global(level->globalTransaction());
    const bool lowest = m_held.size() == 1;
    if (keep && (global ? global->isChanged() : transactions->isChanged())) {
        const KeptInside into = lowest ? commandHolding(*level) : KeptInside();
        const std::vector<std::uint64_t> standing = lowest ? namedInside(0) : std::vector<std::uint64_t>();
        // A commit that fails takes the level back, its manager closing it: what the entities' observers
        // told so ask of the top is asked of it, as of any level whose commit fails (`topIsBeingReverted`).
        struct Committing {
            std::uint64_t& under;
            const std::uint64_t before;
            ~Committing() { under = before; }
        } const committing{m_committingUntold, std::exchange(m_committingUntold, closing)};
        if (global ? global->commit(false) : transactions->commit(false)) {
            ++m_keptLevels;
            if (lowest)
                keptALowestLevel(into, standing);
        }
    } else if (global) {
        global->abort(false);
    } else {
        transactions->abort(false);
    }
    if (watch.closed())
        return forgetAll();
    forget(closing);
    return true;
}

void CommandTransactionStack::takeInWhatOpenedAbove(std::size_t place, std::uint64_t level, bool keep)
{
    while (m_held.size() > place + 1 && m_held[place].serial == level && !m_command.destroyed())
        if (!closeUntold(keep))
            return;
}

bool CommandTransactionStack::abortOnFailure(const Kr::Status& status)
{
    const std::string& violation = Kr::IConfigRulesUtil::get().configurationRulesViolationCode();
    for (const Kr::StatusCode& code : status.getTopLevelStatusCodes())
        if (code.code() == CommandRequests::operationInterruptedCode() || code.code() == violation)
            return true;
    return m_command.onAbortTransactionOnFailure(status);
}

Kr::Transaction* CommandTransactionStack::commandTransaction() const
{
    // A step that was closed keeps its place while its end is told: the climb starts from the
    // highest level still open.
    Kr::TransactionMgr* transactions = manager();
    const auto open = std::find_if(m_held.rbegin(), m_held.rend(),
                                   [transactions](const Held& held) { return isOpenIn(held, transactions); });
    if (open == m_held.rend())
        return nullptr;
    Kr::Transaction* current = open->transaction;
    const Kr::Transaction* session = transactions->sessionTransaction();
    const std::wstring expected = m_command.commandTransactionName();
    if (current->parent() == session)
        return current->userName() == expected ? current : nullptr;
    Kr::Transaction* candidate = current;
    while (candidate->parent() && candidate->parent() != session && candidate->parent()->cmdKey() == current->cmdKey())
        candidate = candidate->parent();
    if (candidate->userName() == expected)
        return candidate;
    return m_command.isExecutionBehavior(CommandContext::eBehaviorNested)
                || m_command.isExecutionBehavior(CommandContext::eBehaviorChained)
             ? candidate
             : nullptr;
}

Kr::Transaction* CommandTransactionStack::stepBeside(StepDirection direction) const
{
    const Kr::Transaction* current = readableTop();
    if (!current || !current->parent())
        return nullptr;
    return direction == StepDirection::Undo ? current->parent()->transactionToUndo(false, true)
                                            : stepToRedoIn(*current->parent());
}

Kr::Transaction* CommandTransactionStack::stepToRedoIn(const Kr::Transaction& level)
{
    // What was done in LEVEL since its steps were undone, or while one was being undone (a step
    // committed, also one undone since, or an entity observer's change), leaves them to be dropped:
    // the manager replays them no more.
    if (level.refusesRedo())
        return nullptr;
    Kr::Transaction* redo = level.transactionToRedo();
    // A step over several documents is replayed in each: one whose level in another document is
    // left so, or whose part in a document still open was dropped there, would be replayed in the
    // others alone.
    if (const Kr::GlobalTransaction* global = redo ? redo->globalTransaction() : nullptr)
        for (const Kr::Document* document : global->documents()) {
            const Kr::Transaction* part = document ? global->documentTransaction(document) : nullptr;
            if (part ? part->parent() && part->parent()->refusesRedo() : Kr::DocumentMgr::get().isValid(document))
                return nullptr;
        }
    return redo;
}

bool CommandTransactionStack::anyPartToRedo(const Kr::Transaction& step)
{
    const Kr::GlobalTransaction* global = step.globalTransaction();
    if (!global)
        return false;
    for (const Kr::Document* document : global->documents())
        if (const Kr::Transaction* part = global->documentTransaction(document);
            part && stepToRedoIn(*part->parent()) == part)
            return true;
    return false;
}

bool CommandTransactionStack::changedAfter(const Kr::Transaction& step)
{
    // STEP is a committed child of its level, as is each of its parts over several documents,
    // which it is undone in too: a change after the part in another document's level stands on it
    // there. The part of a document closed since is gone with it.
    if (step.parent()->changedAfter(step))
        return true;
    if (const Kr::GlobalTransaction* global = step.globalTransaction())
        for (const Kr::Document* document : global->documents())
            if (const Kr::Transaction* part = global->documentTransaction(document);
                part && part->parent()->changedAfter(*part))
                return true;
    return false;
}

Kr::Transaction* CommandTransactionStack::ownStepToUndo() const
{
    Kr::Transaction* step = ownStepBeside(StepDirection::Undo);
    return step && !changedAfter(*step) && !gaveWorkToItsLevel(*step) && movesBeneath(*step, *readableTop(), true)
                && replayedNow(*step)
             ? step
             : nullptr;
}

bool CommandTransactionStack::gaveWorkToItsLevel(const Kr::Transaction& step) const
{
    return std::binary_search(m_gaveWorkToTheLevel.begin(), m_gaveWorkToTheLevel.end(), step.serial());
}

bool CommandTransactionStack::isOwnStep(const Kr::Transaction* step) const
{
    // Above the command's own level, every step beside the top is one of its steps. A lone level
    // stands on a transaction that others worked in before the command began.
    return m_held.size() > 1 || committedByUs(step->serial());
}

bool CommandTransactionStack::committedByUs(std::uint64_t serial) const
{
    return std::binary_search(m_committed.begin(), m_committed.end(), serial);
}

bool CommandTransactionStack::holdsCommittedStep(const Kr::Transaction& level) const
{
    return level.anyStepNewestFirst([this](const Kr::Transaction& step, bool) { return committedByUs(step.serial()); });
}

bool CommandTransactionStack::holdsOnlyWhatTheUndoTakesOut(Kr::Transaction& level) const
{
    if (m_undoing.serial == 0)
        return false;
    // A change of the step's is made in it or in a transaction nested in it; one of a step over
    // several documents, in its part there.
    const auto goes = [this](const Kr::Change* change) {
        for (const Kr::Transaction* made = change->transaction(); made; made = made->parent())
            if (made->serial() == m_undoing.serial
                || (m_undoing.global && made->globalTransaction() == m_undoing.global))
                return true;
        return false;
    };
    bool only = true;
    markEveryPart(level, [&goes, &only](const Kr::Transaction& part) {
        const std::vector<const Kr::Change*> done = part.doneChanges();
        // What a client left open above the part holds work of its own, which the commit takes in,
        // unless its abort is under way.
        only = only && std::all_of(done.begin(), done.end(), goes) && !clientsWorkAbove(part);
    });
    return only;
}

bool CommandTransactionStack::topIsBeingTakenBack() const
{
    return closingOfTop(true) || topIsBeingReverted();
}

bool CommandTransactionStack::topIsCovered() const
{
    Kr::TransactionMgr* transactions = manager();
    return topIsOpenIn(transactions) && transactions->currentTransaction() != top();
}

bool CommandTransactionStack::coveredByAnotherCommand() const
{
    // A command started above this one suspends it; a transaction that a hook merely left open
    // above the top is closed with the level that holds it.
    return m_command.isSuspended() && topIsCovered();
}

bool CommandTransactionStack::anotherCommandsLevelsAboveTheTop() const
{
    Kr::TransactionMgr* transactions = manager();
    // A command started above this one suspends it. One run beside the stack does not: one that this
    // command, on the stack or run beside it, runs beside it in turn nests its levels in our top all
    // the same, and ends first, so that closing the top would close its levels from under it.
    const bool suspended = coveredByAnotherCommand();
    if (!suspended && !topIsCovered())
        return false;
    // A transaction that a client left open there holds nobody's level, and is the command's to
    // close with its own.
    for (const Kr::Transaction* open = transactions->currentTransaction(); open && open != top();
         open = open->parent()) {
        const void* holder = holderOf(*open);
        if (holder && holder != &m_command && (suspended || endsFirst(holder)))
            return true;
    }
    return false;
}

bool CommandTransactionStack::topIsBeingReverted() const
{
    // A commit's transaction is closing only while its manager commits it, which tells nobody
    // unless it fails and takes the transaction back.
    const std::uint64_t serial = topSerial();
    return (serial != 0 && serial == m_committingUntold)
        || std::any_of(m_closing.begin(), m_closing.end(),
                       [serial](const Closing* mark) { return mark->transactionClosing && mark->serial == serial; });
}

Kr::Transaction* CommandTransactionStack::ownStepBeside(StepDirection direction) const
{
    Kr::Transaction* step = stepBeside(direction);
    return step && isOwnStep(step) ? step : nullptr;
}

Kr::Transaction* CommandTransactionStack::ownStepToRedo() const
{
    Kr::Transaction* step = ownStepBeside(StepDirection::Redo);
    return step && movesBeneath(*step, *readableTop(), false) && replayedNow(*step) ? step : nullptr;
}

bool CommandTransactionStack::hasAnyCommittedSteps() const
{
    return ownStepBeside(StepDirection::Undo) != nullptr;
}

bool CommandTransactionStack::hasNonCancellableCommittedSteps() const
{
    Kr::Transaction* command = commandTransaction();
    if (!command)
        return false;
    // A global command's steps are marked in every document they span, and their work there may be
    // in another document than the command's own: each document's part of the level is read.
    std::vector<const Kr::Transaction*> parts{command};
    if (const Kr::GlobalTransaction* global = command->globalTransaction())
        for (Kr::Document* document : global->documents())
            if (const Kr::Transaction* part = global->documentTransaction(document); part && part != command)
                parts.push_back(part);
    for (const Kr::Transaction* part : parts)
        for (const Kr::Change* change : part->doneChanges())
            if (change->transaction() && change->transaction()->isNonCancellableStepTxn())
                return true;
    return false;
}

bool CommandTransactionStack::canUndoStep() const
{
    return undoContext() != CommandBase::eNothingToUndoRedo;
}

bool CommandTransactionStack::canRedoStep() const
{
    // Unlike the redo context, pending changes of the step do not hide a possible redo here.
    Kr::Transaction* current = readableTop();
    if (!current || m_replayingStep)
        return false;
    if (current->canDoMidStepRedo())
        return true;
    return ownStepToRedo() != nullptr;
}

CommandBase::EMidCommandUndoRedoContext CommandTransactionStack::undoContext() const
{
    Kr::Transaction* current = readableTop();
    if (!current || m_replayingStep)
        return CommandBase::eNothingToUndoRedo;
    if (current->canDoMidStepUndo())
        return CommandBase::eUndoWithinStep;
    if (ownStepToUndo())
        return CommandBase::eUndoCommittedStep;
    return CommandBase::eNothingToUndoRedo;
}

CommandBase::EMidCommandUndoRedoContext CommandTransactionStack::redoContext() const
{
    Kr::Transaction* current = readableTop();
    if (!current || m_replayingStep || holdsWork(*current))
        return CommandBase::eNothingToUndoRedo;
    if (current->canDoMidStepRedo())
        return CommandBase::eRedoWithinStep;
    if (ownStepToRedo())
        return CommandBase::eRedoStep;
    return CommandBase::eNothingToUndoRedo;
}

void CommandTransactionStack::undoStep()
{
    // Asked by a listener of a level's commit or abort once it ran requests there, in a step of their
    // own: the level is the one taken back, as where no request ran. Asked by an entity observer of
    // the step's own replay, whose manager replays nothing more until it is over, it does nothing, and
    // so too asked by one of a client's own undo or redo in a document that the level spans, before
    // anything is taken back for it.
    if (m_replayingStep || aClientsReplayRefusesTheMove() || !takeBackItsOwnSteps())
        return;
    Kr::TransactionMgr* transactions = manager();
    if (!transactions || !readableTop())
        return;
    // The pending step's work is read as the undo with no step beside reads it: in every document it
    // spans, with what a client left open above it. It is not committed while a client's own undo or
    // redo replays in one of them, whose manager would not replay it then.
    if (m_command.isStepCommitBehavior(CommandBase::eCommitPendingBeforeUndo) && holdsWork(*readableTop())) {
        if (!replayedNow(*readableTop()))
            return;
        beginStep(false, false);
    }
    // `beginStep` may have closed the step we looked at: `moveStep` takes the top again.
    moveStep(transactions, StepDirection::Undo);
}

void CommandTransactionStack::redoStep()
{
    // A redo that would replay nothing does nothing: neither the top nor what requests did in a step
    // of their own is taken back for it, nor for one that a client's own replay refuses. One that
    // would takes that step back first, as an undo does, and the move reads whose the step beside is.
    if (m_replayingStep || aClientsReplayRefusesTheMove() || !redoReplaysAStep() || !takeBackItsOwnSteps())
        return;
    moveStep(manager(), StepDirection::Redo);
}

std::size_t CommandTransactionStack::placeBeneathItsOwnSteps() const
{
    std::size_t place = m_held.size();
    while (place > 1 && !m_held[place - 1].told)
        --place;
    return place;
}

const Kr::Transaction* CommandTransactionStack::levelBeneathItsOwnSteps() const
{
    // Read as the top is (`readableTop`): where it is open, or where its commit or abort under way
    // holds it, unless it went and keeps its place without its transaction.
    const std::size_t place = placeBeneathItsOwnSteps();
    if (place == 0)
        return nullptr;
    const Held& held = m_held[place - 1];
    const bool closing = std::any_of(m_closing.begin(), m_closing.end(),
                                     [&held](const Closing* mark) { return mark->serial == held.serial; });
    return isOpenIn(held, manager()) || closing ? held.transaction : nullptr;
}

bool CommandTransactionStack::aClientsReplayRefusesTheMove() const
{
    const Kr::Transaction* level = levelBeneathItsOwnSteps();
    return level && !replayedNow(*level);
}

bool CommandTransactionStack::redoReplaysAStep() const
{
    // The level redone is the one beneath the steps that a hook of its closing opened, which go back
    // first.
    const std::size_t place = placeBeneathItsOwnSteps();
    const Kr::Transaction* level = levelBeneathItsOwnSteps();
    if (!level)
        return false;
    if (level->canDoMidStepRedo())
        return true;
    // The step beside is read as the move reads it once those steps went: beside a lone level, it
    // may be another's work from before the command began, which the move leaves alone.
    const Kr::Transaction* beside = level->parent() ? stepToRedoIn(*level->parent()) : nullptr;
    return beside && (place > 1 || committedByUs(beside->serial()));
}

namespace {

/// The operation that names a mid-command undo or redo, by direction and by whether the step
/// belongs to a global transaction.
struct StepOperation {
    const char* id;
    const wchar_t* defaultText;
};

const StepOperation stepOperations[2][2] = {
    {{"lclzUndoStep", L"undoStep: "}, {"lclzUndoGlobalTxn", L"undoGlobalTxn: "}},
    {{"lclzRedoStep", L"redoStep: "}, {"lclzRedoGlobalTxn", L"redoGlobalTxn: "}},
};

} // namespace

void CommandTransactionStack::moveStep(Kr::TransactionMgr* transactions, StepDirection direction)
{
    const bool undo = direction == StepDirection::Undo;
    Kr::Transaction* current = readableTop();
    if (!transactions || !current)
        return;
    if (undo ? current->canDoMidStepUndo() : current->canDoMidStepRedo()) {
        current->restoreStepCache(undo);
        return;
    }
    // Beside a lone level, the step that the manager would replay may be another's work, from
    // before the command began: the command leaves it alone. Nor is a step undone whose work in a
    // document that a client joined to it went to the level: that work would stay. With no step
    // beside, nothing is replayed, in any document: the undo takes back the pending step's own work,
    // whatever steps of the command's it holds, and a top that holds none is not taken back for
    // nothing; nor is any top for a redo, which would bring nothing back. Nor is a step undone from
    // beneath a change recorded straight into its level since, in any document: the level's redo
    // would replay that change over what the undo left. Nor is a step over several documents
    // replayed where a transaction left open above the level in one of them covers its part there:
    // it would be replayed in the others alone. Nor is any step replayed while a client's own undo or
    // redo replays in a document it spans, whose manager refuses it then: read before anything is
    // taken back for it.
    const Kr::Transaction* beside = stepBeside(direction);
    if (beside ? !isOwnStep(beside) || (undo && (changedAfter(*beside) || gaveWorkToItsLevel(*beside)))
                     || !movesBeneath(*beside, *current, undo) || !replayedNow(*beside)
               : !undo || !holdsWork(*current))
        return;
    // The step replayed is the one beside: a command level that a global command committed is
    // replayed in every document it spans. Without one, the pending step names the undo.
    Kr::StrongRef<Kr::GlobalTransaction> global(beside ? beside->globalTransaction() : current->globalTransaction());
    // The level that the step is replayed in, once the pending step went; none where the step
    // stood alone, on the session's transaction.
    std::uint64_t level = 0;
    bool alone = false;
    // Whether the step is replayed: a listener of the end of the pending step taken back may have
    // changed the design beside the step to redo, which its manager then replays no more anywhere. Or
    // it recorded work straight into the level beside the step to undo, in any document: taken back
    // from beneath that work, the step would leave a level whose redo replays that work over what
    // the undo left, and it is replayed nowhere. So too where it closed that level, or left a
    // transaction of its own open above it: what stands beside the transaction open now is not the
    // command's step. With no step beside, whether the pending work's taking back is told as the undo.
    bool replays = true;
    // An entity observer that throws out of the replay stops it in no document, nor does it stop the
    // move: the step stands replayed, the move is told and a fresh step opens, and the throw goes on
    // once the move is over, whichever way it ends.
    Kr::FirstThrow thrown;
    {
        const StepOperation& named = stepOperations[undo ? 0 : 1][global ? 1 : 0];
        CommandOperation operation(named.id, named.defaultText, m_command);
        const DocumentWatch watch(transactions);
        const std::vector<LevelEntries> levels = undo || global ? levelsBeneath(*current) : std::vector<LevelEntries>{};
        const std::uint64_t besideSerial = beside ? beside->serial() : 0;
        // A hook of the pending step's end that throws does so once the step went: the move goes on.
        if (!abort(&thrown) || watch.closed()) {
            thrown.rethrow();
            return;
        }
        level = topSerial();
        alone = m_held.empty();
        const Kr::Transaction& here = *transactions->currentTransaction();
        // A redo reads the level open now in the command's document; where the step spans others, a
        // transaction that the listener left open above the level in one of them is read there too.
        // Without a step beside, the undo is the pending work's taking back, done whatever the
        // listener did in the level since.
        replays = besideSerial == 0 || (standAsRead(levels) && (undo || stepToRedoIn(here) == beside));
        // A listener that dropped the level's undone steps as it recorded work there leaves as many
        // entries as were read: the step to undo, read again by serial, is followed by that work. One
        // that undid the step to undo itself leaves it held there, undone: where it is a global step
        // whose parts elsewhere stand, the rest is taken back, as where the listener undid a part
        // elsewhere, so that the step stands alike in every document.
        if (replays && undo && besideSerial != 0) {
            const Kr::Transaction* again = here.transactionToUndo(false, true);
            if (!again || again->serial() != besideSerial) {
                again = stepOf(here, besideSerial);
                replays = again && anyPartStands(*again);
            }
            replays = replays && !changedAfter(*again);
        }
        // So too a listener that redid the step's part in the command's document, where the parts
        // elsewhere are still to be redone: the rest is brought back, as where it redid a part
        // elsewhere.
        if (!replays && !undo && standAsRead(levels)) {
            const Kr::Transaction* again = stepOf(here, besideSerial);
            replays = again && standsDone(*again) && anyPartToRedo(*again);
        }
        if (replays && besideSerial != 0) {
            // Its entities' observers find no move offered and have none made while it replays.
            const Kr::RaisedFlag replaying(m_replayingStep, Kr::RaisedFlag::OnExit::Restore);
            const Undoing outer = std::exchange(m_undoing, undo ? Undoing{besideSerial, global.get()} : Undoing{});
            thrown.run([&] {
                if (global && undo)
                    global->undo();
                else if (global)
                    global->redo();
                else if (undo)
                    transactions->undo(nullptr);
                else
                    transactions->redo(nullptr);
            });
            m_undoing = outer;
        }
        if (watch.closed()) {
            thrown.rethrow();
            return;
        }
    }
    thrown.run([&] { completeMove(transactions, direction, level, alone, replays); });
    thrown.rethrow();
}

void CommandTransactionStack::completeMove(Kr::TransactionMgr* transactions, StepDirection direction,
                                           std::uint64_t level, bool alone, bool replayed)
{
    // The entities' observers of the step may have ended the command, closing its document with
    // the transactions, or taken its level over: committed or taken back the level, begun a step
    // or restarted the command. Or they started another command, which runs nested above this one
    // in levels of its own. The command, kept by its caller, goes no further, and no fresh step
    // opens inside what they left. Above a lone step they can only have opened levels.
    const auto levelTakenOver = [&] {
        if (m_command.destroyed() || (alone ? !m_held.empty() : !topIsStill(level, transactions)))
            return true;
        return transactions->currentTransaction() != (alone ? transactions->sessionTransaction() : top());
    };
    if (levelTakenOver())
        return;
    // Restoring the neighbour's caches tells the inputs, whose listeners may end the command or
    // take its level over likewise. A throw out of them or out of the command's hook leaves the
    // move made all the same: the fresh step opens, and the first throw goes on after.
    Kr::FirstThrow thrown;
    thrown.run([&] {
        if (replayed && direction == StepDirection::Undo)
            afterStepUndo();
        else if (replayed)
            afterStepRedo();
    });
    thrown.run([&] {
        if (!levelTakenOver())
            begin(true);
    });
    thrown.rethrow();
}

void CommandTransactionStack::afterStepUndo()
{
    Kr::TransactionMgr* transactions = manager();
    if (!m_command.isStepCommitBehavior(CommandBase::eNoNeighbourCacheRestore) && transactions)
        if (Kr::Transaction* redo = transactions->currentTransaction()->transactionToRedo())
            redo->restoreStepCache(true);
    // The restored cache tells the inputs, whose listeners may have ended the command.
    if (!m_command.destroyed())
        m_command.onStepUndo();
}

void CommandTransactionStack::afterStepRedo()
{
    Kr::TransactionMgr* transactions = manager();
    if (!m_command.isStepCommitBehavior(CommandBase::eNoNeighbourCacheRestore) && transactions)
        if (Kr::Transaction* undo = transactions->currentTransaction()->transactionToUndo(false, true))
            undo->restoreStepCache(false);
    if (!m_command.destroyed())
        m_command.onStepRedo();
}

} // namespace Kv
