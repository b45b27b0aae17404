#pragma once

#include "Model/Transactions/Transaction.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Kr {

class FirstThrow;

/// One transaction over several documents: a transaction in each, committed, aborted, undone and
/// redone together. Held by strong references; a document closed meanwhile drops out.
class KR_PLATFORM_API GlobalTransaction : public RefCounted {
    KR_INTERFACE(Kr::GlobalTransaction, RefCounted)

public:
    static StrongRefCreator<GlobalTransaction> make(std::wstring name, std::string commandId,
                                                    Change::EChangeType type = Change::eNormal);

    const std::wstring& name() const { return m_name; }
    /// Adds a document once. A document is observed, never kept: once it was freed it is no part of
    /// this transaction, nor is one opened later at its address.
    void addDocument(Document* document);
    bool hasDocument(const Document* document) const;
    /// The documents added, in the order they were added; null at the place of one that was freed.
    std::vector<Document*> documents() const;
    /// Makes an open transaction part of this one; it stands for its manager's document.
    void addDocumentTransaction(Transaction* transaction);
    /// The document's transaction, or null.
    Transaction* documentTransaction(const Document* document) const;

    /// Who holds it (the command whose level it is), or null, and the holder's own document, where
    /// what stands above its part is the holder's to close (a command nested in it); see
    /// `Transaction::holder`. Only compared, never read.
    void heldBy(const void* holder, const Document* home)
    {
        m_holder = holder;
        m_home = home;
    }
    const void* holder() const { return m_holder; }
    const Document* home() const { return m_home; }
    /// Whether TRANSACTION is another holder's level: held, itself or as a part of its global
    /// transaction, by someone other than this transaction's holder, or a part of another global
    /// transaction that nobody holds.
    bool isAnothersLevel(const Transaction& transaction) const;
    /// Whether another holder's level stands open above one of the parts outside the holder's own
    /// document: the part cannot close where it is without closing that level with it.
    bool isCovered() const;

    /// Starts a transaction in every document that has no open one; one closed but not freed yet
    /// (an abort under way further out frees it) counts for none.
    void start(std::string environmentId = {}, std::wstring assetName = {});
    /// Whether a document's transaction holds changes, counting those of what a client opened
    /// inside it and left open, which the commit closes into it first, but for one whose abort is
    /// under way; another holder's levels above it, and what stands on them, are theirs.
    bool isChanged() const;
    /// Whether a document's transaction went with its document while it held changes: work that
    /// was neither committed nor taken back, and is gone. An abort, which takes everything back,
    /// clears it.
    bool lostWork() const { return m_lostWork; }
    /// Commits every document's transaction, closing what was opened inside it first, or none: where
    /// one fails to commit (its manager takes it back), the transactions committed in the documents
    /// before it are taken back and those after it aborted, and the answer is false. A document
    /// closed meanwhile drops out, which is no failure of the others. A part that cannot be taken
    /// back, its document's work having gone on above it, stays committed, and the application log
    /// says so. A part inside which another holder's levels stand open is committed beneath them,
    /// with what a client opened below them, and they stand on its parent from then on. An observer
    /// of a failing commit of what a client opened inside a part may ask for this commit again: the
    /// part that commit committed counts as committed here. True when something was committed. An observer that throws
    /// as a part goes back stops nothing: the first throw goes on once the commit is over, all or nothing.
    bool commit(bool flag = false);
    /// Takes every document's transaction back, with what was opened inside it. A part inside which
    /// another holder's levels stand open leaves from beneath them where it holds nothing in the
    /// design; where it does, its work cannot be taken back from under theirs, and it is committed
    /// beneath them instead, which the application log says once it stays in the document. An
    /// observer that throws in one document stops no other part going back: the first throw goes
    /// on once every part went.
    bool abort(bool flag = false);
    /// Undoes or redoes the step in every document, an undo the last document first; true when it was
    /// replayed in one of them. False, with nothing done, while an undo or a redo of this one is
    /// under way, and while one of its documents replays steps of its own or takes back its current
    /// transaction, which refuses its part then: the step is replayed in none. An observer that
    /// throws in one document stops no other document replaying the step: the first throw goes on
    /// once every document did.
    bool undo();
    bool redo();
    /// Replays the step of every undo or redo under way in each document that replay has yet to
    /// reach, which it then leaves alone; a document closed meanwhile is left out. One whose manager
    /// refuses its part now, as the finish is asked inside a replay or an abort of that document's
    /// own, is left to the replay, which reaches it once that is over. An entity
    /// observer told in one document may end a command or start one, whose levels then close or
    /// open in the others: asked first, so that the rest of the replay is not refused there, the
    /// step stands alike in every document. An observer that throws in one document stops the
    /// finish in no other: the first throw goes on once every one of them replayed the step.
    static void finishReplays();

protected:
    GlobalTransaction(std::wstring name, std::string commandId, Change::EChangeType type);
    ~GlobalTransaction() override;

private:
    friend class Transaction;
    /// Called as TRANSACTION is freed.
    void forget(const Transaction* transaction);
    /// A document's transaction, with the serial it was listed under: a walk that outlives it tells
    /// it from a newcomer, which may have been given its address.
    struct Listed {
        Document* document;
        Transaction* transaction;
        std::uint64_t serial;
    };
    /// The listed transactions in the order their documents were added, or the reverse.
    std::vector<Listed> inOrder(bool reverse = false) const;
    /// Whether ENTRY is still listed, under its serial, and its document open.
    bool stillListed(const Listed& entry) const;
    template <class Action>
    bool eachDocument(Action action, bool reverse = false);
    /// The body of `undo` (not FORWARD) and `redo`.
    bool replay(bool forward);
    /// Replays the step in the next document that the replay under way has yet to reach, taking
    /// it off the list first; false once none is left. One whose manager refuses its part now, as it
    /// replays steps of its own or takes back its current transaction, stays on the list, passed over.
    bool replayNext();
    /// Commits, or when not COMMIT aborts, what was opened inside TRANSACTION in MANAGER, the
    /// innermost first, until TRANSACTION is current again; stops where an observer told so closed
    /// the document or TRANSACTION itself. What an observer throws goes to THROWN, and the closing
    /// goes on.
    static void closeWhatOpenedInside(TransactionMgr& manager, const Transaction& transaction, const KeptDocument& kept,
                                      bool commit, bool flag, FirstThrow& thrown);
    /// Aborts TRANSACTION, open in MANAGER, and what was opened inside it first; what an observer
    /// throws goes to THROWN.
    bool abortPart(TransactionMgr& manager, Transaction& transaction, const KeptDocument& kept, bool flag,
                   FirstThrow& thrown);
    /// The lowest of the transactions open above PART in MANAGER that is another holder's level, or
    /// null; null in the holder's own document.
    const Transaction* coverOf(const TransactionMgr& manager, const Transaction& part) const;
    /// Commits PART, and what a client opened inside it below COVER, beneath COVER, or when not KEEP
    /// drops them where none of them holds anything in the design. False where they were kept
    /// though not asked to be.
    static bool closeBeneath(TransactionMgr& manager, Transaction& part, const Transaction& cover, bool keep);
    /// Opens TRANSACTION, just committed in MANAGER, again where it was and aborts it, its parent's
    /// redo list as sick as it was before; false, with nothing done, once the work there went on
    /// above it.
    static bool takeBack(TransactionMgr& manager, Transaction& transaction, bool parentWasSick, bool flag);

    std::wstring m_name;
    std::string m_commandId;
    Change::EChangeType m_type;
    /// A document added, which reads null once it was freed.
    struct Added {
        Added(Document* document);
        operator Document*() const;
        PassiveRef<Document> document;
    };
    std::vector<Added> m_documents;
    std::vector<Listed> m_transactions;
    std::uint64_t m_lastSerial = 0;
    bool m_lostWork = false;
    /// An undo or a redo under way: the documents it has yet to reach, in its order.
    struct Replay {
        bool forward;
        std::vector<Listed> due;
        bool replayed = false;
    };
    std::optional<Replay> m_replay;
    const void* m_holder = nullptr;
    const Document* m_home = nullptr;
};

} // namespace Kr
