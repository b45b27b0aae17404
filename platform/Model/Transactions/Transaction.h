#pragma once

#include "Foundation/MadeCount.h"
#include "Model/Documents/Entity.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kr {

class Asset;
class Document;
class KeptDocument;
class GlobalTransaction;
class Transaction;
class TransactionStepUserCache;
class TransactionMgr;

/// One recorded change of the design: an entity made, deleted, or one of its values changed.
class KR_PLATFORM_API Change {
public:
    /// How a transaction's changes are to be identified; 2 lets requests take the current type.
    enum EChangeType : int { eNormal = 0, eUnidentified = 1, eInheritCurrent = 2 };
    enum class Kind { Creation, Deletion, Modification };

    static Change creation(Entity* entity);
    static Change deletion(Entity* entity);
    static Change modification(Entity* entity, std::string name, EntityValue before, EntityValue after,
                               DataChange::EChangeType type);

    Kind kind() const { return m_kind; }
    Entity* entity() const { return m_entity.get(); }
    const std::string& valueName() const { return m_name; }
    /// The transaction that made the change.
    Transaction* transaction() const { return m_transaction; }

private:
    friend class Transaction;
    friend class TransactionMgr;
    Change(Kind kind, Entity* entity);
    /// Puts the change into the design (`forward`) or takes it out again. A change being done
    /// passes `takenBack`, which an abort that takes it back meanwhile turns true.
    void apply(bool forward, DataChange::ETransact transact, const bool* takenBack = nullptr) const;
    /// Whether an observer refused the change to ENTITY being done; asked once, as it throws.
    static bool takeRefusal(Entity& entity);

    Kind m_kind;
    StrongRef<Entity> m_entity;
    std::string m_name;
    EntityValue m_before;
    EntityValue m_after;
    DataChange::EChangeType m_type = DataChange::eValue;
    Transaction* m_transaction = nullptr;
};

/// An object whose state a transaction step keeps, so that undo and redo can put it back.
/// A cache holds its cacher weakly: caches outlive the inputs that made them.
class KR_PLATFORM_API ITransactionStepCacher : public Object {
    KR_INTERFACE(Kr::ITransactionStepCacher, Object)

public:
    /// 0 when a step begins; other values belong to later points of a step.
    enum CacheContext : int { eStepBegin = 0, eStepEnd = 1, eMidStep = 2 };

    ITransactionStepCacher();
    ~ITransactionStepCacher() override;

    /// The caches the object gives for that point of the step; none when it keeps nothing.
    std::vector<std::shared_ptr<TransactionStepUserCache>> cacheStep(CacheContext context);
    /// Hands a cache back; `isRestoringCache` is true during the call, and false again once it
    /// returns or throws.
    void restoreCache(const std::shared_ptr<TransactionStepUserCache>& cache);
    bool isRestoringCache() const { return m_restoring > 0; }

protected:
    virtual std::shared_ptr<TransactionStepUserCache> onCacheTransactionStep(CacheContext context) = 0;
    virtual void onRestoreCache(const std::shared_ptr<TransactionStepUserCache>& cache) = 0;

private:
    friend class TransactionStepUserCache;
    std::shared_ptr<ITransactionStepCacher*> m_self;
    int m_restoring = 0;
};

/// The state one cacher gave to one transaction step.
class KR_PLATFORM_API TransactionStepUserCache : public Object {
    KR_INTERFACE(Kr::TransactionStepUserCache, Object)

public:
    explicit TransactionStepUserCache(ITransactionStepCacher* owner, std::wstring name = {});
    /// The cacher that made it, or null once that is gone.
    ITransactionStepCacher* owner() const;
    const std::wstring& name() const { return m_name; }

private:
    std::weak_ptr<ITransactionStepCacher*> m_owner;
    std::wstring m_name;
};

/// A transaction: the changes made while it was current and the committed transactions nested in
/// it, each of which its manager can undo and redo as one step. Owned by its manager while open
/// and by its parent once committed; an aborted transaction is deleted.
class KR_PLATFORM_API Transaction {
public:
    Transaction* parent() const { return m_parent; }
    const std::wstring& userName() const { return m_userName; }
    const std::string& cmdKey() const { return m_cmdKey; }
    void setUserName(std::wstring name) { m_userName = std::move(name); }
    void setCmdKey(std::string key) { m_cmdKey = std::move(key); }
    Change::EChangeType changeType() const { return m_changeType; }
    const std::string& environmentId() const { return m_environmentId; }
    const std::wstring& assetName() const { return m_assetName; }
    GlobalTransaction* globalTransaction() const { return m_global; }
    /// Unique in the process: a transaction made later at the address of a deleted one has
    /// another serial, so that a holder can tell the two apart.
    std::uint64_t serial() const { return m_serial.count(); }

    void markAsPreview(bool value) { m_preview = value; }
    bool isPreview() const { return m_preview; }
    void markAsNonCancellableStepTxn(bool value) { m_nonCancellable = value; }
    bool isNonCancellableStepTxn() const { return m_nonCancellable; }
    /// A transaction that is not undoable joins its parent for good when committed.
    void undoable(bool value) { m_undoable = value; }
    bool isUndoable() const { return m_undoable; }
    /// Who holds it open as a level of their own (a command, for its levels), or null for one that
    /// a client opened. Only compared, never read: a global transaction's part is not closed with
    /// another holder's levels opened above it.
    void heldBy(const void* holder) { m_holder = holder; }
    const void* holder() const { return m_holder; }

    /// True while it holds a change that is in the design.
    bool isChanged() const;
    /// True from the start of its abort, or of the taking back of a commit that failed, until it
    /// goes: the entities' observers told then hear its changes go.
    bool isReverting() const { return m_reverting; }
    /// Every change in the design, its own and its committed children's, in the order made.
    std::vector<const Change*> doneChanges() const;

    /// The latest committed child that can be undone, or null.
    Transaction* transactionToUndo(bool includeNonUndoable = false, bool onlyCommitted = true) const;
    /// The child that redo would bring back, or null.
    Transaction* transactionToRedo() const;
    /// Whether its manager refuses to redo its undone children: the design changed here since one
    /// was undone, or while one was being undone. Cleared once they are dropped.
    bool refusesRedo() const { return m_redoSick; }
    /// How many changes and committed children it holds: each change recorded into it and each child
    /// committed into it adds one, but for a change that an observer refused as it was done; only
    /// dropping its undone children takes any away.
    std::size_t entryCount() const { return m_entries.size(); }
    /// Whether a change was recorded straight into it after STEP, one of its committed children: work
    /// that may stand on that step's.
    bool changedAfter(const Transaction& step) const;
    /// The committed children, oldest first, each with whether it is undone now.
    std::vector<std::pair<const Transaction*, bool>> steps() const;
    /// Asks VISIT (the child, whether it is undone now) of each committed child, the newest first,
    /// until it answers true; answers whether one did. Nothing is copied, so that a search that ends
    /// among the newest costs nothing for the history before them. VISIT must not change this
    /// transaction.
    template <class Visit>
    bool anyStepNewestFirst(Visit visit) const
    {
        for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry)
            if (entry->child && visit(static_cast<const Transaction&>(*entry->child), entry->undone))
                return true;
        return false;
    }
    /// Whether this transaction can step back or forward among its own committed children.
    bool canDoMidStepUndo() const { return transactionToUndo() != nullptr; }
    bool canDoMidStepRedo() const { return transactionToRedo() != nullptr; }

    void addStepCache(ITransactionStepCacher::CacheContext context, std::shared_ptr<TransactionStepUserCache> cache);
    std::vector<std::shared_ptr<TransactionStepUserCache>> stepCaches() const;
    /// Forgets every cache of the step.
    void clearStepCache() { m_caches.clear(); }
    /// Hands every cache of the step back to its cacher, if that still lives; the caches taken when
    /// the step began after an undo, the later ones after a redo. A cacher that throws stops no other
    /// getting its cache back: the first throw goes on once every one did.
    void restoreStepCache(bool afterUndo);

private:
    friend class TransactionMgr;
    friend class GlobalTransaction;
    friend struct std::default_delete<Transaction>;
    friend struct std::default_delete<Transaction[]>;

    struct Entry {
        std::unique_ptr<Change> change;
        std::unique_ptr<Transaction> child;
        /// A child: undone as a step. A change: taken out of the design by the replay of its
        /// step, so that an abort asked during a replay takes back only what is in the design.
        bool undone = false;
    };
    struct CacheEntry {
        ITransactionStepCacher::CacheContext context;
        std::shared_ptr<TransactionStepUserCache> cache;
    };

    Transaction(Transaction* parent, std::wstring userName, std::string cmdKey, Change::EChangeType type,
                std::string environmentId, std::wstring assetName);
    ~Transaction();

    void add(Change change);
    /// Drops CHANGE, recorded into it, which is not in the design.
    void forget(const Change& change);
    void adopt(std::unique_ptr<Transaction> child);
    /// Takes the changes out of the design, the latest first, each of which tells the entities'
    /// observers; a change that an undo took out already is left alone, also inside a step that
    /// is being replayed. An abort asked again meanwhile goes on from where this one is, which then
    /// finds nothing left; false, with the rest left alone, once an observer closed the document.
    bool revert(DataChange::ETransact transact, const KeptDocument& document);
    /// Undoes (`forward` false) or redoes the step's changes, each of which tells the entities'
    /// observers; false, with the rest left alone, once one of them closed the document or aborted
    /// REPLAYED, the transaction whose steps are replayed. One that throws stops nothing: the first
    /// throw goes on once the rest is replayed.
    bool step(bool forward, const KeptDocument& document, const Transaction& replayed);
    bool hasRedo() const;
    /// What recorded straight into it after a step may stand on that step: changes alone, or the
    /// committed children that are still done as well.
    enum class After { Changes, ChangesAndDoneSteps };
    /// Whether anything of WHAT was recorded into it after STEP, one of its committed children.
    bool recordedAfter(const Transaction& step, After what) const;
    /// Whether STEP is a committed child of this one that is undone, or not, as asked.
    bool holdsStep(const Transaction* step, bool undone) const;
    void dropRedo();
    void collect(std::vector<const Change*>& out) const;

    TransactionMgr* m_manager = nullptr;
    Transaction* m_parent;
    std::wstring m_userName;
    std::string m_cmdKey;
    Change::EChangeType m_changeType;
    std::string m_environmentId;
    std::wstring m_assetName;
    GlobalTransaction* m_global = nullptr;
    std::vector<Entry> m_entries;
    /// How many of the entries are undone children.
    std::size_t m_undoneSteps = 0;
    std::vector<CacheEntry> m_caches;
    bool m_preview = false;
    bool m_nonCancellable = false;
    bool m_undoable = true;
    bool m_redoSick = false;
    const void* m_holder = nullptr;
    /// From the start of its abort: the entries before `m_unreverted` are still to be taken back.
    bool m_reverting = false;
    std::size_t m_unreverted = 0;
    /// The replays of its steps under way: an abort meanwhile closes it and leaves it to the last
    /// of them to free, which stops at once.
    int m_replays = 0;
    bool m_closedInReplay = false;
    /// The undos of its steps under way: a change recorded meanwhile makes its redo list stale.
    int m_stepsTakingBack = 0;
    MadeCount<Transaction> m_serial;
};

/// The transactions of one document. The session transaction is always open; transactions
/// started later nest in the current one.
class KR_PLATFORM_API TransactionMgr {
public:
    explicit TransactionMgr(Document* document);
    ~TransactionMgr();
    TransactionMgr(const TransactionMgr&) = delete;
    TransactionMgr& operator=(const TransactionMgr&) = delete;

    Document* document() const { return m_document; }
    /// The manager of the transaction.
    static TransactionMgr* of(const Transaction* transaction) { return transaction ? transaction->m_manager : nullptr; }
    Transaction* sessionTransaction() const { return m_session.get(); }
    /// The innermost open transaction; the session transaction when nothing else is open.
    Transaction* currentTransaction() const { return m_open.empty() ? m_session.get() : m_open.back().get(); }

    /// Opens a transaction nested in the current one, which becomes current.
    Transaction* start(std::wstring userName, std::string cmdKey, Change::EChangeType type = Change::eNormal,
                       std::string environmentId = {}, std::wstring assetName = {});
    /// Folds the current transaction into its parent as one undoable step. False when only the
    /// session transaction is open, or when the commit fails: the transaction is then taken back
    /// and closed, as by `abort`. A transaction whose abort is under way is not committed: its
    /// abort goes on.
    bool commit(bool flag = false);
    /// Takes the current transaction's changes out of the design and deletes it. The entities'
    /// observers it tells may close the document: the abort then stops there, and the document is
    /// deleted as it returns. One of them may abort it again: that abort takes back what is left
    /// and closes it, and the first one ends once its observers return. One of the observers of an
    /// undo or a redo may abort the transaction whose steps are replayed: the abort takes back what
    /// is in the design, each change once, and closes it; the replay stops there and frees it. One
    /// that throws does not stop the abort: what it throws goes on once the rest is taken back and
    /// the transaction deleted, the first throw where several throw.
    bool abort(bool flag = false);
    /// Aborts the current transaction and opens one like it, with its names and marks; null when
    /// an observer of the abort closed the document.
    Transaction* abortAndRestart();
    bool isChanged() const { return currentTransaction()->isChanged(); }
    /// True for a transaction of this manager that is still open (the session one included).
    bool isOpen(const Transaction* transaction) const;

    /// Undoes the latest step of the current transaction; with a target, steps back until that
    /// one is undone. False when there is nothing to undo, or when the target is no step of the
    /// current transaction that is still done, or one that may not be undone or lies beyond such a
    /// step: refused whole, as the undo could not reach it. Refused, changing and telling nothing,
    /// where a change recorded straight into the current transaction after a step it would take
    /// stands on that step: its redo would replay the step beneath that change. Refused, as a redo is, while
    /// an undo or a redo of this manager is replaying its steps: an observer of a change there would
    /// replay the same step again, or another under the one that is half replayed. Refused too, as a
    /// redo is, while the current transaction's abort is under way: the abort takes every step back,
    /// and a replay would take back again one that it took back already, or bring back one that it
    /// passed, which would stay in the design once the transaction went. One that steps
    /// back to a target stops, answering false, once a step whose observer did work straight in the
    /// current transaction is taken, or beside it, having committed it or opened a transaction above
    /// it: that work stands on the older steps. An observer that throws stops neither a step nor
    /// the replay, of an undo or a redo: each step taken stands whole on the side it went to, and the
    /// first throw goes on once the replay is over. One that throws out of an entity's deletion
    /// refuses it, as outside a replay: the entity stays, the rest of its step taken back.
    bool undo(Transaction* target = nullptr);
    /// Redoes the next undone step; with a target, until that one is redone. Refused while the
    /// redo list is sick, and for a target that is no undone step of the current transaction. One
    /// that steps on to a target stops, answering false, once a step whose observer made the redo
    /// list sick is brought back, or whose observer committed the current transaction or opened a
    /// transaction above it. False too, the steps before it brought back, where an observer dropped
    /// the target with the redo list on the way.
    bool redo(Transaction* target = nullptr);
    /// Whether there is a step to undo that `undo` does not refuse beneath a later change, nor as
    /// it refuses every step while a replay of this manager or the current transaction's abort goes on.
    bool canUndo() const
    {
        const Transaction* step = currentTransaction()->transactionToUndo();
        return mayReplay() && step && !currentTransaction()->changedAfter(*step);
    }
    /// Whether there is a step to redo that `redo` does not refuse, as it does while the redo list
    /// is sick and while a replay of this manager or the current transaction's abort goes on.
    bool canRedo() const
    {
        return mayReplay() && !isRedoSick() && currentTransaction()->transactionToRedo() != nullptr;
    }
    /// Whether an undo or a redo of this manager is replaying its steps now: it refuses every other
    /// undo and redo until that one is over.
    bool isReplaying() const { return m_replaying; }
    /// True when the design changed after an undo, or while it took a step back (an entity
    /// observer's edit), so that redoing would replay stale steps.
    bool isRedoSick() const;
    /// Drops the undone steps of the current transaction. Does nothing while its abort is under way,
    /// as `undo` and `redo` are refused then: the abort drops them with the transaction.
    void trimRedo();

    GlobalTransaction* getActiveGlobalTransaction() const;

    /// Records a change of the asset's design in its document's current transaction and puts it
    /// into the design.
    static void record(Asset* asset, Change change);

private:
    friend class GlobalTransaction;

    /// Whether an undo or a redo may replay a step now: not while one of this manager replays its
    /// steps, nor while the current transaction's abort takes them back, inside which `trimRedo`
    /// does nothing either.
    bool mayReplay() const { return !m_replaying && !currentTransaction()->m_reverting; }
    /// Redoes (`forward`) or undoes the steps of CURRENT one by one, up to and including TARGET
    /// (all of them when null). False when there was no step to take, and when an observer closed
    /// the document or aborted CURRENT on the way: the replay stops there, and the document or
    /// CURRENT is deleted as it ends. False too where an observer did work in CURRENT as a step went,
    /// or in the transaction current in its place once it committed CURRENT or opened one above it,
    /// which stands on the steps still to take: the replay stops once that step is taken. False as
    /// well where no step is left short of TARGET, an observer having dropped it with the redo list.
    bool stepThrough(Transaction* current, Transaction* target, bool forward);
    /// Closes TRANSACTION, open beneath others, into its parent, or when not KEEP drops it, which
    /// must hold nothing in the design: those opened above it stand on that parent from then on, and
    /// nothing in the design changes. False for one that is not open beneath another.
    bool closeBeneath(Transaction* transaction, bool keep);

    Document* m_document;
    std::unique_ptr<Transaction> m_session;
    std::vector<std::unique_ptr<Transaction>> m_open;
    /// True while `stepThrough` replays steps.
    bool m_replaying = false;
};

/// The change type that requests take while it lives; scopes nest.
class KR_PLATFORM_API CurrentChangeBehavior {
public:
    explicit CurrentChangeBehavior(Change::EChangeType type);
    ~CurrentChangeBehavior();
    CurrentChangeBehavior(const CurrentChangeBehavior&) = delete;
    CurrentChangeBehavior& operator=(const CurrentChangeBehavior&) = delete;

    /// The innermost scope; outside every scope, one of type 0.
    static const CurrentChangeBehavior& get();
    Change::EChangeType type() const { return m_type; }

private:
    struct Unscoped {};
    CurrentChangeBehavior(Change::EChangeType type, Unscoped)
        : m_type(type)
        , m_outer(nullptr)
    {
    }
    Change::EChangeType m_type;
    const CurrentChangeBehavior* m_outer;
};

} // namespace Kr
