#include "Model/Transactions/GlobalTransaction.h"

#include "Foundation/AppLog.h"
#include "Foundation/FirstThrow.h"
#include "Model/Documents/Document.h"

#include <algorithm>

namespace Kr {

GlobalTransaction::GlobalTransaction(std::wstring name, std::string commandId, Change::EChangeType type)
    : m_name(std::move(name))
    , m_commandId(std::move(commandId))
    , m_type(type)
{
}

GlobalTransaction::~GlobalTransaction()
{
    for (const Listed& listed : m_transactions)
        if (listed.transaction)
            listed.transaction->m_global = nullptr;
}

StrongRefCreator<GlobalTransaction> GlobalTransaction::make(std::wstring name, std::string commandId,
                                                            Change::EChangeType type)
{
    return StrongRefCreator<GlobalTransaction>(new GlobalTransaction(std::move(name), std::move(commandId), type));
}

GlobalTransaction::Added::Added(Document* added)
    : document(added)
{
}

GlobalTransaction::Added::operator Document*() const
{
    return document.get();
}

std::vector<Document*> GlobalTransaction::documents() const
{
    return {m_documents.begin(), m_documents.end()};
}

void GlobalTransaction::addDocument(Document* document)
{
    if (document && !hasDocument(document))
        m_documents.push_back(document);
}

bool GlobalTransaction::hasDocument(const Document* document) const
{
    return std::find(m_documents.begin(), m_documents.end(), document) != m_documents.end();
}

void GlobalTransaction::addDocumentTransaction(Transaction* transaction)
{
    auto* manager = TransactionMgr::of(transaction);
    if (!manager)
        return;
    auto* document = manager->document();
    addDocument(document);
    Transaction* previous = documentTransaction(document);
    if (previous && previous != transaction)
        previous->m_global = nullptr;
    // The same transaction listed again keeps its serial: a walk under way still stands for it.
    std::uint64_t serial = 0;
    std::erase_if(m_transactions, [document, transaction, &serial](const Listed& listed) {
        if (listed.document == document && listed.transaction == transaction)
            serial = listed.serial;
        return listed.document == document;
    });
    m_transactions.push_back({document, transaction, serial ? serial : ++m_lastSerial});
    transaction->m_global = this;
}

Transaction* GlobalTransaction::documentTransaction(const Document* document) const
{
    for (const Listed& listed : m_transactions)
        if (listed.document == document)
            return listed.transaction;
    return nullptr;
}

void GlobalTransaction::forget(const Transaction* transaction)
{
    std::erase_if(m_transactions, [this, transaction](const Listed& listed) {
        if (listed.transaction != transaction)
            return false;
        // Freed with its closed document, which no commit or abort of ours reaches any more.
        if (!DocumentMgr::get().isValid(listed.document) && transaction->isChanged())
            m_lostWork = true;
        return true;
    });
}

void GlobalTransaction::start(std::string environmentId, std::wstring assetName)
{
    StrongRef<GlobalTransaction> keep(this);
    for (Document* document : documents()) {
        if (!document || !DocumentMgr::get().isValid(document))
            continue;
        auto* manager = document->transactionMgr();
        // One closed already, that an abort under way further out frees as it returns, stands for
        // nothing: the document gets a fresh one.
        if (const Transaction* listed = documentTransaction(document); listed && manager->isOpen(listed))
            continue;
        addDocumentTransaction(manager->start(m_name, m_commandId, m_type, environmentId, assetName));
    }
}

std::vector<GlobalTransaction::Listed> GlobalTransaction::inOrder(bool reverse) const
{
    // In the order the documents were added, whatever order their transactions were listed in:
    // the first document's transaction is committed first and taken back last.
    std::vector<Listed> entries;
    for (Document* document : m_documents)
        for (const Listed& listed : m_transactions)
            if (listed.document == document)
                entries.push_back(listed);
    if (reverse)
        std::reverse(entries.begin(), entries.end());
    return entries;
}

bool GlobalTransaction::stillListed(const Listed& entry) const
{
    // A transaction freed meanwhile has left the list through `forget`, and one that took a
    // document's place is listed under a later serial, though it may have the freed one's address.
    return std::any_of(m_transactions.begin(), m_transactions.end(),
                       [&entry](const Listed& listed) { return listed.serial == entry.serial; })
        && DocumentMgr::get().isValid(entry.document);
}

template <class Action>
bool GlobalTransaction::eachDocument(Action action, bool reverse)
{
    StrongRef<GlobalTransaction> keep(this);
    bool any = false;
    for (const Listed& entry : inOrder(reverse)) {
        if (!stillListed(entry))
            continue;
        // The action tells the entities' observers, who may close the document: the keep holds
        // its manager until the action returns, and the action stops once it was closed.
        const KeptDocument kept(entry.document);
        any = action(entry.document->transactionMgr(), entry.transaction, kept) || any;
    }
    return any;
}

bool GlobalTransaction::isAnothersLevel(const Transaction& transaction) const
{
    const GlobalTransaction* global = transaction.globalTransaction();
    if (global == this)
        return false;
    const void* holder = transaction.holder() ? transaction.holder() : global ? global->m_holder : nullptr;
    // A part of another global transaction that nobody holds (a client's own) is closed by that
    // transaction, all or nothing, as another holder's level is by its holder.
    return holder ? holder != m_holder : global != nullptr;
}

const Transaction* GlobalTransaction::coverOf(const TransactionMgr& manager, const Transaction& part) const
{
    if (manager.document() == m_home || !manager.isOpen(&part))
        return nullptr;
    const Transaction* cover = nullptr;
    for (const Transaction* open = manager.currentTransaction(); open && open != &part; open = open->parent())
        if (isAnothersLevel(*open))
            cover = open;
    return cover;
}

bool GlobalTransaction::isCovered() const
{
    return std::any_of(m_transactions.begin(), m_transactions.end(), [this](const Listed& listed) {
        return DocumentMgr::get().isValid(listed.document)
            && coverOf(*listed.document->transactionMgr(), *listed.transaction);
    });
}

bool GlobalTransaction::isChanged() const
{
    return std::any_of(m_transactions.begin(), m_transactions.end(), [this](const Listed& listed) {
        if (!DocumentMgr::get().isValid(listed.document))
            return false;
        if (listed.transaction->isChanged())
            return true;
        // What a client opened inside the part and left open there, in no global transaction, is
        // committed into the part first: its work is the part's. Another holder's levels, and what
        // stands on them, are not; nor is one whose abort is under way, which its commit aborts.
        const TransactionMgr* manager = listed.document->transactionMgr();
        if (!manager->isOpen(listed.transaction))
            return false;
        const Transaction* cover = coverOf(*manager, *listed.transaction);
        for (const Transaction* open = cover ? cover->parent() : manager->currentTransaction();
             open && open != listed.transaction; open = open->parent())
            if (!open->globalTransaction() && !open->isReverting() && open->isChanged())
                return true;
        return false;
    });
}

bool GlobalTransaction::commit(bool flag)
{
    StrongRef<GlobalTransaction> keep(this);
    // An observer that throws as a part goes back, one that fails or one that the failure takes back,
    // stops nothing: all or nothing holds, and the first throw goes on once the commit is over.
    FirstThrow thrown;
    const std::vector<Listed> entries = inOrder();
    // The parts committed so far, each with whether its parent's redo list was sick before.
    std::vector<std::pair<std::uint64_t, bool>> committed;
    std::size_t failed = entries.size();
    for (std::size_t index = 0; index < entries.size() && failed == entries.size(); ++index) {
        const Listed& entry = entries[index];
        if (!stillListed(entry))
            continue;
        const KeptDocument kept(entry.document);
        TransactionMgr* manager = entry.document->transactionMgr();
        Transaction* transaction = entry.transaction;
        // One committed already stands; one that an abort under way closed is going.
        if (!manager->isOpen(transaction)) {
            if (transaction->m_reverting)
                failed = index;
            continue;
        }
        // Another holder's levels inside the part are theirs to close: the part goes beneath them,
        // which changes nothing in the design, and they stand on its parent from then on.
        if (const Transaction* cover = coverOf(*manager, *transaction)) {
            const bool sick = transaction->m_parent->m_redoSick;
            closeBeneath(*manager, *transaction, *cover, true);
            committed.emplace_back(entry.serial, sick);
            continue;
        }
        // What was opened inside the part is committed into it first. One of those commits may
        // fail, and an observer of its abort may close the document, which then drops out, take the
        // part itself back, or ask for this commit again, which commits the part and those after it.
        const bool sick = transaction->m_parent->m_redoSick;
        closeWhatOpenedInside(*manager, *transaction, kept, true, flag, thrown);
        if (!kept.open())
            continue;
        // Committed so by the commit asked again: it stands, and goes back with the parts before it
        // where this commit fails; one that an abort under way closed is going.
        if (stillListed(entry) && !manager->isOpen(transaction)) {
            if (transaction->m_reverting)
                failed = index;
            else
                committed.emplace_back(entry.serial, sick);
            continue;
        }
        if (!stillListed(entry) || manager->currentTransaction() != transaction) {
            failed = index;
            continue;
        }
        // A commit that throws failed: its manager took the part back as it told the observers.
        bool done = false;
        thrown.run([&] { done = manager->commit(flag); });
        if (done)
            committed.emplace_back(entry.serial, sick);
        else
            failed = index;
    }
    if (failed == entries.size()) {
        thrown.rethrow();
        return !committed.empty();
    }

    // All or nothing: the manager took the failed part back, the parts after it are aborted and
    // those before it are taken back, the latest document first.
    for (std::size_t index = entries.size(); index-- > 0;) {
        const Listed& entry = entries[index];
        if (index == failed || !stillListed(entry))
            continue;
        const KeptDocument kept(entry.document);
        TransactionMgr* manager = entry.document->transactionMgr();
        if (index > failed) {
            abortPart(*manager, *entry.transaction, kept, flag, thrown);
            continue;
        }
        const auto part = std::find_if(committed.begin(), committed.end(),
                                       [&entry](const auto& done) { return done.first == entry.serial; });
        if (part == committed.end())
            continue;
        // One whose taking back throws was taken back as it told the observers.
        bool takenBack = true;
        thrown.run([&] { takenBack = takeBack(*manager, *entry.transaction, part->second, flag); });
        if (!takenBack)
            AppLogMgr::get().appLog(AppLogMgr::Error,
                                    L"\"" + m_name + L"\" could not be committed in every document it spans, and "
                                        + L"cannot be taken back in " + entry.document->displayName()
                                        + L", where the work since stands on it: it stays committed there.");
    }
    thrown.rethrow();
    return false;
}

bool GlobalTransaction::abortPart(TransactionMgr& manager, Transaction& transaction, const KeptDocument& kept,
                                  bool flag, FirstThrow& thrown)
{
    if (!manager.isOpen(&transaction))
        return false;
    // Another holder's levels inside the part are theirs to close. The part leaves from beneath
    // them where it holds nothing in the design; its work below theirs cannot be taken back from
    // under them, which would break what they did on it, and stays.
    if (const Transaction* cover = coverOf(manager, transaction)) {
        if (closeBeneath(manager, transaction, *cover, false))
            return true;
        if (transaction.m_parent == manager.sessionTransaction())
            AppLogMgr::get().appLog(AppLogMgr::Error,
                                    L"\"" + m_name + L"\" cannot be taken back in " + manager.document()->displayName()
                                        + L", where the work of another command stands open on it: it stays there.");
        return false;
    }
    closeWhatOpenedInside(manager, transaction, kept, false, flag, thrown);
    if (!kept.open() || manager.currentTransaction() != &transaction)
        return false;
    // An abort that throws took the part back all the same.
    thrown.run([&] { manager.abort(flag); });
    return true;
}

bool GlobalTransaction::closeBeneath(TransactionMgr& manager, Transaction& part, const Transaction& cover, bool keep)
{
    // The innermost first, as a commit closes them.
    std::vector<Transaction*> inside;
    for (Transaction* open = cover.parent(); open && open != &part; open = open->parent())
        inside.push_back(open);
    inside.push_back(&part);
    const bool drops = !keep && std::all_of(inside.begin(), inside.end(), [](const Transaction* transaction) {
        return transaction->doneChanges().empty() && !transaction->m_reverting && transaction->m_replays == 0;
    });
    for (Transaction* transaction : inside)
        manager.closeBeneath(transaction, !drops);
    return keep || drops;
}

void GlobalTransaction::closeWhatOpenedInside(TransactionMgr& manager, const Transaction& transaction,
                                              const KeptDocument& kept, bool commit, bool flag, FirstThrow& thrown)
{
    // A close that throws closed its transaction all the same: the next one is closed too. One whose
    // observer closed TRANSACTION itself (a commit or an abort of it asked again) ends the closing:
    // what is current then lies beneath it, and is not ours.
    while (kept.open() && manager.isOpen(&transaction) && manager.currentTransaction() != &transaction
           && manager.currentTransaction()->parent())
        thrown.run([&] { commit ? manager.commit(flag) : manager.abort(flag); });
}

bool GlobalTransaction::takeBack(TransactionMgr& manager, Transaction& transaction, bool parentWasSick, bool flag)
{
    // Only while it is still the last thing done in its parent, the manager's current transaction:
    // work done since would stand on it. A replay under way there is no such work: it walks the
    // step it replays, which this part is not, and an abort of the transaction whose steps it
    // replays leaves that transaction for the replay to free.
    Transaction* parent = manager.currentTransaction();
    if (transaction.m_parent != parent || parent->m_entries.empty()
        || parent->m_entries.back().child.get() != &transaction || parent->m_entries.back().undone)
        return false;
    // Opened again where it was, and aborted: its changes are taken back as a failed commit's are.
    std::unique_ptr<Transaction> reopened = std::move(parent->m_entries.back().child);
    parent->m_entries.pop_back();
    parent->m_redoSick = parentWasSick;
    manager.m_open.push_back(std::move(reopened));
    manager.abort(flag);
    return true;
}

bool GlobalTransaction::abort(bool flag)
{
    // Everything is taken back: what went with a closed document would have been taken back too.
    m_lostWork = false;
    // An observer that throws as one document's part goes back stops nothing: its manager lets that
    // part go, the parts of the other documents are taken back too, and the first throw goes on
    // once every part went.
    FirstThrow thrown;
    const bool any = eachDocument(
        [this, flag, &thrown](TransactionMgr* manager, Transaction* transaction, const KeptDocument& kept) {
            return abortPart(*manager, *transaction, kept, flag, thrown);
        },
        true);
    thrown.rethrow();
    return any;
}

namespace {
/// The global transactions whose undo or redo is under way, each held by its own replay.
thread_local std::vector<GlobalTransaction*> replaysUnderWay;
} // namespace

bool GlobalTransaction::undo()
{
    return replay(false);
}

bool GlobalTransaction::redo()
{
    return replay(true);
}

bool GlobalTransaction::replay(bool forward)
{
    if (m_replay)
        return false;
    // A document whose manager replays its own steps now, or takes back its current transaction,
    // refuses its part: the step would be replayed in the others alone, and the documents disagree.
    const std::vector<Listed> due = inOrder(!forward);
    if (std::any_of(due.begin(), due.end(), [this](const Listed& entry) {
            return stillListed(entry) && !entry.document->transactionMgr()->mayReplay();
        }))
        return false;
    StrongRef<GlobalTransaction> keep(this);
    m_replay = Replay{forward, due};
    replaysUnderWay.push_back(this);
    struct Ends {
        GlobalTransaction& global;
        ~Ends()
        {
            std::erase(replaysUnderWay, &global);
            global.m_replay.reset();
        }
    };
    const Ends ends{*this};
    // An observer that throws in one document stops the step in no other: the documents would
    // disagree. The first throw goes on once every document replayed it.
    FirstThrow thrown;
    // What a throw cut short took its document off the list: the walk goes on with the next one.
    for (bool more = true; more;)
        thrown.run([&] { more = replayNext(); });
    thrown.rethrow();
    return m_replay->replayed;
}

bool GlobalTransaction::replayNext()
{
    // A document whose manager replays steps of its own now, or takes back its current transaction,
    // refuses its part: a finish asked from inside that leaves it due, for this replay to reach once
    // that is over, rather than drop it, the step standing in the others alone.
    std::vector<Listed>& due = m_replay->due;
    const auto next = std::find_if(due.begin(), due.end(), [this](const Listed& entry) {
        return !stillListed(entry) || entry.document->transactionMgr()->mayReplay();
    });
    if (next == due.end())
        return false;
    // Off the list before it is told: an observer there that asks for the rest replays the others.
    const Listed entry = *next;
    due.erase(next);
    if (!stillListed(entry))
        return true;
    // The replay tells the entities' observers, who may close the document: the keep holds its
    // manager until the replay returns.
    const KeptDocument kept(entry.document);
    TransactionMgr* manager = entry.document->transactionMgr();
    if (m_replay->forward ? manager->redo(entry.transaction) : manager->undo(entry.transaction))
        m_replay->replayed = true;
    return true;
}

void GlobalTransaction::finishReplays()
{
    // Each replay in the list is held by its own walk, which takes it out as it ends. An observer
    // that throws in one document stops the finish in no other, as it stops no replay.
    FirstThrow thrown;
    for (GlobalTransaction* global : std::vector(replaysUnderWay))
        for (bool more = true;
             more && std::find(replaysUnderWay.begin(), replaysUnderWay.end(), global) != replaysUnderWay.end();)
            thrown.run([&] { more = global->replayNext(); });
    thrown.rethrow();
}

} // namespace Kr
