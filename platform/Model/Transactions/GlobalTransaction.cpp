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
    for (auto& [document, transaction] : m_transactions)
        if (transaction)
            transaction->m_global = nullptr;
}

StrongRefCreator<GlobalTransaction> GlobalTransaction::make(std::wstring name, std::string commandId,
                                                            Change::EChangeType type)
{
    return StrongRefCreator<GlobalTransaction>(new GlobalTransaction(std::move(name), std::move(commandId), type));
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
    if (auto* previous = documentTransaction(document); previous && previous != transaction)
        previous->m_global = nullptr;
    std::erase_if(m_transactions, [document](const auto& entry) { return entry.first == document; });
    m_transactions.emplace_back(document, transaction);
    transaction->m_global = this;
}

Transaction* GlobalTransaction::documentTransaction(const Document* document) const
{
    for (const auto& [owner, transaction] : m_transactions)
        if (owner == document)
            return transaction;
    return nullptr;
}

void GlobalTransaction::forget(const Transaction* transaction)
{
    std::erase_if(m_transactions, [transaction](const auto& entry) { return entry.second == transaction; });
}

void GlobalTransaction::start(std::string environmentId, std::wstring assetName)
{
    StrongRef<GlobalTransaction> keep(this);
    for (auto* document : std::vector(m_documents)) {
        if (!DocumentMgr::get().isValid(document))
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
    auto entries = m_transactions;
    if (reverse)
        std::reverse(entries.begin(), entries.end());
    bool any = false;
    for (const auto& [document, transaction] : entries) {
        // A transaction freed meanwhile has left the list through `forget`.
        if (!DocumentMgr::get().isValid(document) || documentTransaction(document) != transaction)
            continue;
        // The action tells the entities' observers, who may close the document: the keep holds
        // its manager until the action returns, and the action stops once it was closed.
        const KeptDocument kept(document);
        any = action(document->transactionMgr(), transaction, kept) || any;
    }
    return any;
}

bool GlobalTransaction::isChanged() const
{
    return std::any_of(m_transactions.begin(), m_transactions.end(), [](const auto& entry) {
        return DocumentMgr::get().isValid(entry.first) && entry.second->isChanged();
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
