#include "Model/Transactions/GlobalTransaction.h"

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
    std::erase_if(m_transactions, [transaction](const Listed& listed) { return listed.transaction == transaction; });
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

template <class Action>
bool GlobalTransaction::eachDocument(Action action, bool reverse)
{
    StrongRef<GlobalTransaction> keep(this);
    // In the order the documents were added, whatever order their transactions were listed in:
    // the first document's transaction is committed first and taken back last.
    std::vector<Listed> entries;
    for (Document* document : m_documents)
        for (const Listed& listed : m_transactions)
            if (listed.document == document)
                entries.push_back(listed);
    if (reverse)
        std::reverse(entries.begin(), entries.end());
    bool any = false;
    for (const Listed& entry : entries) {
        // A transaction freed meanwhile has left the list through `forget`, and one that took a
        // document's place is listed under a later serial, though it may have the freed one's
        // address.
        const bool stillListed = std::any_of(m_transactions.begin(), m_transactions.end(),
                                             [&entry](const Listed& listed) { return listed.serial == entry.serial; });
        if (!stillListed || !DocumentMgr::get().isValid(entry.document))
            continue;
        // The action tells the entities' observers, who may close the document: the keep holds
        // its manager until the action returns, and the action stops once it was closed.
        const KeptDocument kept(entry.document);
        any = action(entry.document->transactionMgr(), entry.transaction, kept) || any;
    }
    return any;
}

bool GlobalTransaction::isChanged() const
{
    return std::any_of(m_transactions.begin(), m_transactions.end(), [](const Listed& listed) {
        return DocumentMgr::get().isValid(listed.document) && listed.transaction->isChanged();
    });
}

bool GlobalTransaction::commit(bool flag)
{
    return eachDocument([flag](TransactionMgr* manager, Transaction* transaction, const KeptDocument& kept) {
        if (!manager->isOpen(transaction))
            return false;
        while (kept.open() && manager->currentTransaction() != transaction && manager->currentTransaction()->parent())
            manager->commit(flag);
        return kept.open() && manager->currentTransaction() == transaction && manager->commit(flag);
    });
}

bool GlobalTransaction::abort(bool flag)
{
    return eachDocument(
        [flag](TransactionMgr* manager, Transaction* transaction, const KeptDocument& kept) {
            if (!manager->isOpen(transaction))
                return false;
            while (kept.open() && manager->currentTransaction() != transaction
                   && manager->currentTransaction()->parent())
                manager->abort(flag);
            return kept.open() && manager->currentTransaction() == transaction && manager->abort(flag);
        },
        true);
}

bool GlobalTransaction::undo()
{
    return eachDocument([](TransactionMgr* manager, Transaction* transaction,
                           const KeptDocument&) { return manager->undo(transaction); },
                        true);
}

bool GlobalTransaction::redo()
{
    return eachDocument([](TransactionMgr* manager, Transaction* transaction, const KeptDocument&) {
        return manager->redo(transaction);
    });
}

} // namespace Kr
