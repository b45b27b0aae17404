#pragma once
// How the host tells whether a document it holds is still open, across client code that may close it.

#include "Foundation/RefCounted.h"
#include "Model/Documents/Document.h"

namespace KvHost {

/// Whether a document is still open, as the document itself tells it: it leaves the open ones as it
/// closes, before any listener hears of it, so that one who throws out of its closed event hides
/// nothing, and its memory, which a later document may take once it has gone, answers for it no more.
class WatchedDocument {
public:
    explicit WatchedDocument(Kr::Document* document)
        : m_document(document)
    {
    }

    bool open() const { return Kr::DocumentMgr::get().isValid(m_document.get()); }
    /// Null once it is open no more.
    Kr::Document* get() const { return open() ? m_document.get() : nullptr; }

private:
    Kr::PassiveRef<Kr::Document> m_document;
};

} // namespace KvHost
