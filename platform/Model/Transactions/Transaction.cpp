#include "Model/Transactions/Transaction.h"

#include "Foundation/AppLog.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/Test/FaultInjection.h"
#include "Model/Documents/Document.h"
#include "Model/Transactions/GlobalTransaction.h"

#include <algorithm>
#include <iterator>

namespace Kr {

Change::Change(Kind kind, Entity* entity)
    : m_kind(kind)
    , m_entity(entity)
{
}

Change Change::creation(Entity* entity)
{
    return Change(Kind::Creation, entity);
}

Change Change::deletion(Entity* entity)
{
    return Change(Kind::Deletion, entity);
}

Change Change::modification(Entity* entity, std::string name, EntityValue before, EntityValue after,
                            DataChange::EChangeType type)
{
    Change change(Kind::Modification, entity);
    change.m_name = std::move(name);
    change.m_before = std::move(before);
    change.m_after = std::move(after);
    change.m_type = type;
    return change;
}

namespace {

/// A change being done, among those being done on this thread, the innermost first.
struct Doing {
    explicit Doing(const Change& change);
    ~Doing();
    Doing(const Doing&) = delete;
    Doing& operator=(const Doing&) = delete;

    const Change& change;
    /// Set once an abort took the change back.
    bool takenBack = false;
    Doing* outer;
};

thread_local Doing* innermostDoing = nullptr;

Doing::Doing(const Change& done)
    : change(done)
    , outer(innermostDoing)
{
    innermostDoing = this;
}

Doing::~Doing()
{
    innermostDoing = outer;
}

} // namespace

void Change::apply(bool forward, DataChange::ETransact transact, const bool* takenBack) const
{
    // Taken back while it is being done, by an abort that one of its observers asked for: the
    // doing stops once the observers return.
    if (!forward)
        for (Doing* doing = innermostDoing; doing; doing = doing->outer)
            if (&doing->change == this)
                doing->takenBack = true;
    auto* asset = m_entity->asset();
    if (!asset)
        return;
    switch (m_kind) {
    case Kind::Creation:
        forward ? asset->insert(m_entity.get(), transact, takenBack) : asset->erase(m_entity.get(), transact);
        break;
    case Kind::Deletion:
        forward ? asset->erase(m_entity.get(), transact, takenBack) : asset->insert(m_entity.get(), transact);
        break;
    case Kind::Modification: m_entity->assign(m_name, forward ? m_after : m_before, m_type, transact, takenBack); break;
    }
}

bool Change::takeRefusal(Entity& entity)
{
    return std::exchange(entity.m_refused, false);
}

ITransactionStepCacher::ITransactionStepCacher()
    : m_self(std::make_shared<ITransactionStepCacher*>(this))
{
}

ITransactionStepCacher::~ITransactionStepCacher() = default;

std::vector<std::shared_ptr<TransactionStepUserCache>> ITransactionStepCacher::cacheStep(CacheContext context)
{
    std::vector<std::shared_ptr<TransactionStepUserCache>> caches;
    if (auto cache = onCacheTransactionStep(context))
        caches.push_back(std::move(cache));
    return caches;
}

void ITransactionStepCacher::restoreCache(const std::shared_ptr<TransactionStepUserCache>& cache)
{
    // Whoever hears what the cacher puts back may delete it: a deleted cacher has nothing to count.
    // One that throws is not left restoring, which would drop its input's events for good.
    struct Restoring {
        std::weak_ptr<ITransactionStepCacher*> self;
        int& count;
        ~Restoring()
        {
            if (!self.expired())
                --count;
        }
    } const restoring{m_self, ++m_restoring};
    onRestoreCache(cache);
}

TransactionStepUserCache::TransactionStepUserCache(ITransactionStepCacher* owner, std::wstring name)
    : m_name(std::move(name))
{
    if (owner)
        m_owner = owner->m_self;
}

ITransactionStepCacher* TransactionStepUserCache::owner() const
{
    auto self = m_owner.lock();
    return self ? *self : nullptr;
}

Transaction::Transaction(Transaction* parent, std::wstring userName, std::string cmdKey, Change::EChangeType type,
                         std::string environmentId, std::wstring assetName)
    : m_parent(parent)
    , m_userName(std::move(userName))
    , m_cmdKey(std::move(cmdKey))
    , m_changeType(type)
    , m_environmentId(std::move(environmentId))
    , m_assetName(std::move(assetName))
{
}

Transaction::~Transaction()
{
    if (m_global)
        m_global->forget(this);
}

bool Transaction::isChanged() const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const Entry& entry) { return entry.change || (!entry.undone && entry.child->isChanged()); });
}

std::vector<const Change*> Transaction::doneChanges() const
{
    std::vector<const Change*> out;
    collect(out);
    return out;
}

void Transaction::collect(std::vector<const Change*>& out) const
{
    // A change of a step that a replay under way has taken out, or not yet brought back, is out of
    // the design, though the step still counts as done.
    for (const auto& entry : m_entries) {
        if (entry.change) {
            if (!entry.undone)
                out.push_back(entry.change.get());
        } else if (!entry.undone) {
            entry.child->collect(out);
        }
    }
}

Transaction* Transaction::transactionToUndo(bool includeNonUndoable, bool) const
{
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        if (!entry->child || entry->undone)
            continue;
        // A step that may not be undone is a barrier: undoing past it would rewrite what it built on.
        return entry->child->m_undoable || includeNonUndoable ? entry->child.get() : nullptr;
    }
    return nullptr;
}

bool Transaction::changedAfter(const Transaction& step) const
{
    return recordedAfter(step, After::Changes);
}

bool Transaction::recordedAfter(const Transaction& step, After what) const
{
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        if (entry->child.get() == &step)
            return false;
        if (entry->change || (what == After::ChangesAndDoneSteps && !entry->undone))
            return true;
    }
    return false;
}

std::vector<std::pair<const Transaction*, bool>> Transaction::steps() const
{
    std::vector<std::pair<const Transaction*, bool>> out;
    for (const auto& entry : m_entries)
        if (entry.child)
            out.emplace_back(entry.child.get(), entry.undone);
    return out;
}

Transaction* Transaction::transactionToRedo() const
{
    // Asked before every change that is recorded: without undone steps it answers at once, however
    // many changes the transaction holds.
    if (m_undoneSteps == 0)
        return nullptr;
    for (const auto& entry : m_entries)
        if (entry.child && entry.undone)
            return entry.child.get();
    return nullptr;
}

bool Transaction::holdsStep(const Transaction* step, bool undone) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [step, undone](const Entry& entry) {
        return entry.child.get() == step && entry.undone == undone;
    });
}

bool Transaction::hasRedo() const
{
    return transactionToRedo() != nullptr;
}

void Transaction::add(Change change)
{
    change.m_transaction = this;
    if (hasRedo() || m_stepsTakingBack > 0)
        m_redoSick = true;
    // A step usually holds a few changes: room for them comes with the first.
    if (m_entries.empty())
        m_entries.reserve(4);
    m_entries.push_back({std::make_unique<Change>(std::move(change)), nullptr, false});
}

void Transaction::forget(const Change& change)
{
    std::erase_if(m_entries, [&change](const Entry& entry) { return entry.change.get() == &change; });
}

void Transaction::adopt(std::unique_ptr<Transaction> child)
{
    if (hasRedo() || m_stepsTakingBack > 0)
        m_redoSick = true;
    m_entries.push_back({nullptr, std::move(child), false});
}

bool Transaction::revert(DataChange::ETransact transact, const KeptDocument& document)
{
    // By index: an observer may record further changes while we walk; those stay.
    if (!m_reverting) {
        m_reverting = true;
        m_unreverted = m_entries.size();
    }
    while (m_unreverted > 0) {
        const std::size_t index = m_unreverted - 1;
        if (m_entries[index].change) {
            // Counted before it is told: an abort asked again by an observer of this change goes
            // on with the next one.
            m_unreverted = index;
            if (!m_entries[index].undone)
                m_entries[index].change->apply(false, transact);
        } else {
            // A child is left behind only once it has been taken back whole, by us or by an abort
            // asked again on the way. An undone one is walked too: a redo of it that an observer
            // interrupted has brought some of its changes back.
            if (!m_entries[index].child->revert(transact, document))
                return false;
            m_unreverted = std::min(m_unreverted, index);
        }
        if (!document.open())
            return false;
    }
    return true;
}

bool Transaction::step(bool forward, const KeptDocument& document, const Transaction& replayed)
{
    const DataChange::ETransact transact = forward ? DataChange::eRedo : DataChange::eUndo;
    // By index, as `revert`: an observer may record further changes while we walk. One that throws
    // does not stop the step, which would stand half replayed and be told again as it is replayed
    // back: the rest of it is replayed, and the first throw goes on once it stands whole.
    FirstThrow thrown;
    const std::size_t count = m_entries.size();
    for (std::size_t done = 0; done < count; ++done) {
        auto& entry = m_entries[forward ? done : count - 1 - done];
        if (entry.change) {
            // Marked before it is told: an abort that an observer of this change asks for finds
            // it where the replay has put it.
            entry.undone = !forward;
            thrown.run([&] { entry.change->apply(forward, transact); });
        } else if (!entry.undone) {
            thrown.run([&] { entry.child->step(forward, document, replayed); });
        }
        if (!document.open() || replayed.m_closedInReplay)
            break;
    }
    thrown.rethrow();
    return document.open() && !replayed.m_closedInReplay;
}

void Transaction::dropRedo()
{
    std::erase_if(m_entries, [](const Entry& entry) { return entry.child && entry.undone; });
    m_undoneSteps = 0;
    m_redoSick = false;
}

void Transaction::addStepCache(ITransactionStepCacher::CacheContext context,
                               std::shared_ptr<TransactionStepUserCache> cache)
{
    if (cache)
        m_caches.push_back({context, std::move(cache)});
}

std::vector<std::shared_ptr<TransactionStepUserCache>> Transaction::stepCaches() const
{
    std::vector<std::shared_ptr<TransactionStepUserCache>> out;
    for (const auto& entry : m_caches)
        out.push_back(entry.cache);
    return out;
}

void Transaction::restoreStepCache(bool afterUndo)
{
    const auto wanted = [afterUndo](const CacheEntry& entry) {
        return (entry.context == ITransactionStepCacher::eStepBegin) == afterUndo;
    };
    const bool any = std::any_of(m_caches.begin(), m_caches.end(), wanted);
    // A cacher that throws stops no other getting its cache back: the first throw goes on once
    // every one did.
    FirstThrow thrown;
    for (const auto& entry : std::vector(m_caches)) {
        if (any && !wanted(entry))
            continue;
        if (auto* owner = entry.cache->owner())
            thrown.run([&] { owner->restoreCache(entry.cache); });
    }
    thrown.rethrow();
}

TransactionMgr::TransactionMgr(Document* document)
    : m_document(document)
    , m_session(new Transaction(nullptr, L"Session", {}, Change::eNormal, {}, {}))
{
    m_session->m_manager = this;
    m_session->m_undoable = false;
}

TransactionMgr::~TransactionMgr()
{
    while (!m_open.empty())
        m_open.pop_back();
}

Transaction* TransactionMgr::start(std::wstring userName, std::string cmdKey, Change::EChangeType type,
                                   std::string environmentId, std::wstring assetName)
{
    m_open.emplace_back(new Transaction(currentTransaction(), std::move(userName), std::move(cmdKey), type,
                                        std::move(environmentId), std::move(assetName)));
    m_open.back()->m_manager = this;
    return m_open.back().get();
}

bool TransactionMgr::commit(bool)
{
    if (m_open.empty()) {
        KR_BUG_ALERT("The session transaction cannot be committed");
        return false;
    }
    if (m_open.back()->m_reverting) {
        abort();
        return false;
    }
    if (FaultInjection::fails(FaultInjection::Operation::TransactionCommit)) {
        abort();
        return false;
    }
    auto child = std::move(m_open.back());
    m_open.pop_back();
    currentTransaction()->adopt(std::move(child));
    return true;
}

bool TransactionMgr::abort(bool)
{
    if (m_open.empty()) {
        KR_BUG_ALERT("The session transaction cannot be aborted");
        return false;
    }
    // The revert tells the entities' observers, who may close the document: the keep holds this
    // manager until we return, and goes last.
    const KeptDocument document(m_document);
    Transaction* aborting = m_open.back().get();
    const bool again = aborting->m_reverting;
    // Revert while the transaction is still current, then free it. An observer that throws as a
    // change goes back leaves the rest of the transaction in the design: the revert goes on past it,
    // each change counted before it is told, the transaction goes as it does without a throw, and the
    // first throw goes on to our caller once it went.
    FirstThrow thrown;
    for (bool reverted = false; !reverted;) {
        thrown.run([&] {
            aborting->revert(DataChange::eAbort, document);
            reverted = true;
        });
        reverted = reverted || !document.open();
    }
    const auto open = std::find_if(m_open.begin(), m_open.end(),
                                   [aborting](const auto& transaction) { return transaction.get() == aborting; });
    if (again) {
        // Asked by an observer of the abort under way, which is still walking the transaction:
        // it is closed now and freed by that abort.
        if (open != m_open.end()) {
            open->release();
            m_open.erase(open, m_open.end());
        }
        thrown.rethrow();
        return true;
    }
    std::unique_ptr<Transaction> closed;
    if (open != m_open.end()) {
        closed = std::move(*open);
        m_open.erase(open, m_open.end());
    } else {
        closed.reset(aborting);
    }
    // A replay of its steps is under way further up, walking it: that replay frees it. So too a
    // transaction inside it whose steps are replayed, which an observer of the replay committed
    // into it: the replay walks it still, and it is handed to the replay before this one goes.
    if (aborting->m_replays != 0) {
        aborting->m_closedInReplay = true;
        closed.release();
    } else if (m_replaying) {
        const auto handOver = [](const auto& inside, Transaction& transaction) -> bool {
            for (Transaction::Entry& entry : transaction.m_entries) {
                if (!entry.child)
                    continue;
                if (entry.child->m_replays != 0) {
                    entry.child->m_closedInReplay = true;
                    entry.child.release();
                    return true;
                }
                if (inside(inside, *entry.child))
                    return true;
            }
            return false;
        };
        handOver(handOver, *aborting);
    }
    thrown.rethrow();
    return true;
}

Transaction* TransactionMgr::abortAndRestart()
{
    if (m_open.empty())
        return nullptr;
    const auto* old = m_open.back().get();
    auto userName = old->m_userName;
    auto cmdKey = old->m_cmdKey;
    auto type = old->m_changeType;
    auto environmentId = old->m_environmentId;
    auto assetName = old->m_assetName;
    const bool preview = old->m_preview, nonCancellable = old->m_nonCancellable, undoable = old->m_undoable;
    const void* holder = old->m_holder;
    GlobalTransaction* global = old->m_global;
    const KeptDocument document(m_document);
    abort();
    if (!document.open())
        return nullptr;
    auto* fresh = start(userName, cmdKey, type, environmentId, assetName);
    fresh->m_preview = preview;
    fresh->m_nonCancellable = nonCancellable;
    fresh->m_undoable = undoable;
    fresh->m_holder = holder;
    if (global)
        global->addDocumentTransaction(fresh);
    return fresh;
}

bool TransactionMgr::undo(Transaction* target)
{
    if (!mayReplay())
        return false;
    auto* current = currentTransaction();
    // A target that is already undone is reached: stepping on would undo older, unrelated work.
    if (target && !current->holdsStep(target, false))
        return false;
    // A target that may not be undone, or lies beyond a step that may not, is out of reach: the undo
    // would stop at that step, having taken the later ones back for nothing.
    bool barred = false;
    if (target)
        current->anyStepNewestFirst([target, &barred](const Transaction& step, bool undone) {
            if (undone)
                return false;
            barred = !step.isUndoable();
            return barred || &step == target;
        });
    if (barred)
        return false;
    // A change recorded after the oldest step the undo takes stands on the steps from there on.
    if (const Transaction* oldest = target ? target : current->transactionToUndo();
        oldest && current->changedAfter(*oldest))
        return false;
    return stepThrough(current, target, false);
}

bool TransactionMgr::redo(Transaction* target)
{
    if (!mayReplay())
        return false;
    auto* current = currentTransaction();
    if (current->m_redoSick || (target && !current->holdsStep(target, true)))
        return false;
    return stepThrough(current, target, true);
}

bool TransactionMgr::stepThrough(Transaction* current, Transaction* target, bool forward)
{
    // Each change tells the entities' observers, who may close the document: the replay stops
    // there, on memory that the keep holds until it returns.
    const KeptDocument document(m_document);
    // They may also abort CURRENT, as a command that one of them ends takes its levels back: the
    // abort leaves it to the last replay of it to free, which stops there.
    struct Replay {
        Transaction& current;
        explicit Replay(Transaction& replayed)
            : current(replayed)
        {
            ++current.m_replays;
        }
        ~Replay()
        {
            if (--current.m_replays == 0 && current.m_closedInReplay)
                delete &current;
        }
        Replay(const Replay&) = delete;
        Replay& operator=(const Replay&) = delete;
    } const replay(*current);
    // A step taken back counts as done until it is all out of the design, but what is recorded
    // meanwhile stands after it: a redo of it would replay it over that work. Put back before the
    // replay above may free CURRENT.
    struct TakingBack {
        Transaction& current;
        bool undo;
        TakingBack(Transaction& replayed, bool forward)
            : current(replayed)
            , undo(!forward)
        {
            if (undo)
                ++current.m_stepsTakingBack;
        }
        ~TakingBack()
        {
            if (undo)
                --current.m_stepsTakingBack;
        }
        TakingBack(const TakingBack&) = delete;
        TakingBack& operator=(const TakingBack&) = delete;
    } const takingBack(*current, forward);
    // The keep above holds this manager until after the flag is put back.
    m_replaying = true;
    struct Replaying {
        bool& flag;
        ~Replaying() { flag = false; }
    } const replaying{m_replaying};
    // The count of undone steps follows each step that changes side.
    const auto changeSide = [current, forward](const Transaction* step) {
        for (auto& entry : current->m_entries)
            if (entry.child.get() == step && entry.undone == forward) {
                entry.undone = !forward;
                if (forward)
                    --current->m_undoneSteps;
                else
                    ++current->m_undoneSteps;
            }
    };
    // An observer that throws stops no step, nor the replay: each step it takes stands whole and
    // counted on the side it went to, and the first throw goes on once the replay is over.
    FirstThrow thrown;
    const bool reached = [&] {
        while (auto* step = forward ? current->transactionToRedo() : current->transactionToUndo()) {
            // A step brought back counts as done from before it is told, as each of its changes does:
            // a commit that an observer of the redo asks for keeps it. One taken back counts as done
            // until it is all out of the design.
            if (forward)
                changeSide(step);
            thrown.run([&] { step->step(forward, document, *current); });
            if (!document.open() || current->m_closedInReplay)
                return false;
            // Work that an observer did as the step went stands on the steps still to take: the replay
            // stops there. So does work beside the transaction: an observer that committed it, or opened
            // a transaction above it, worked in the one current now, after the steps taken so far.
            bool workedOn = currentTransaction() != current;
            if (!forward) {
                // Work in the transaction itself, a change or a transaction committed there (the steps
                // after this one are undone, but for one committed as it went), stands after the step
                // too: a redo would replay the step beneath it, giving a design the transaction never
                // held. It made the redo refused, but the observer may then have dropped the redo list,
                // which found the step still done. Work beside it needs no mark: a transaction committed
                // redoes no more, and one opened above makes the redo refused once it is committed into
                // this one, or stands on nothing once it is aborted.
                if (current->recordedAfter(*step, Transaction::After::ChangesAndDoneSteps)) {
                    current->m_redoSick = true;
                    workedOn = true;
                }
                changeSide(step);
            } else {
                workedOn = workedOn || current->m_redoSick;
            }
            if (!target || step == target)
                return true;
            if (workedOn)
                return false;
        }
        // No step to take, or none left short of the target: an observer dropped it with the redo list.
        return false;
    }();
    thrown.rethrow();
    return reached;
}

bool TransactionMgr::closeBeneath(Transaction* transaction, bool keep)
{
    const auto open = std::find_if(m_open.begin(), m_open.end(),
                                   [transaction](const auto& candidate) { return candidate.get() == transaction; });
    if (open == m_open.end() || std::next(open) == m_open.end())
        return false;
    (*std::next(open))->m_parent = transaction->m_parent;
    std::unique_ptr<Transaction> closed = std::move(*open);
    m_open.erase(open);
    if (keep) {
        Transaction* parent = closed->m_parent;
        parent->adopt(std::move(closed));
    }
    return true;
}

bool TransactionMgr::isRedoSick() const
{
    return currentTransaction()->m_redoSick;
}

void TransactionMgr::trimRedo()
{
    // The abort under way walks the transaction's entries by their place, which a drop would move
    // from beneath it; it drops the undone steps with the transaction as it ends.
    if (currentTransaction()->m_reverting)
        return;
    currentTransaction()->dropRedo();
}

bool TransactionMgr::isOpen(const Transaction* transaction) const
{
    return transaction == m_session.get() || std::any_of(m_open.begin(), m_open.end(), [transaction](const auto& open) {
               return open.get() == transaction;
           });
}

GlobalTransaction* TransactionMgr::getActiveGlobalTransaction() const
{
    for (auto open = m_open.rbegin(); open != m_open.rend(); ++open)
        if ((*open)->m_global)
            return (*open)->m_global;
    return nullptr;
}

void TransactionMgr::record(Asset* asset, Change change)
{
    auto* manager = asset ? asset->transactionMgr() : nullptr;
    if (!manager) {
        KR_BUG_ALERT("A change outside any open document");
        return;
    }
    // The change tells the entities' observers, who may close the document, or abort the
    // transaction, which takes the change back and frees it: the keep holds the document, its
    // assets and this manager until we return, and a change taken back goes no further.
    const KeptDocument document(manager->m_document);
    auto* transaction = manager->currentTransaction();
    transaction->add(std::move(change));
    const Change& done = *transaction->m_entries.back().change;
    const Doing doing(done);
    // Its entity outlives a change that an abort takes back and frees, for its mark to be taken off.
    const StrongRef<Entity> entity = done.m_entity;
    try {
        done.apply(true, DataChange::eDo, &doing.takenBack);
    } catch (...) {
        // Refused before it came into the design, it is no part of the transaction, which a replay
        // would otherwise bring it in with. One taken back went with what took it back.
        if (Change::takeRefusal(*entity) && !doing.takenBack)
            transaction->forget(done);
        throw;
    }
}

namespace {
thread_local const CurrentChangeBehavior* innermostBehavior = nullptr;
} // namespace

CurrentChangeBehavior::CurrentChangeBehavior(Change::EChangeType type)
    : m_type(type)
    , m_outer(innermostBehavior)
{
    innermostBehavior = this;
}

CurrentChangeBehavior::~CurrentChangeBehavior()
{
    innermostBehavior = m_outer;
}

const CurrentChangeBehavior& CurrentChangeBehavior::get()
{
    static const CurrentChangeBehavior none(Change::eNormal, Unscoped{});
    return innermostBehavior ? *innermostBehavior : none;
}

} // namespace Kr
