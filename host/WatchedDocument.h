#pragma once
// How the host tells whether a document it holds is still open, across client code that may close it.

#include "Foundation/RefCounted.h"
#include "Model/Documents/Document.h"

namespace KvHost {

/// Whether a document is still open, as the document itself tells it. A document leaves the open
/// ones once its closing has been told and before any listener hears that it closed, so that one
/// who throws out of its closed event hides nothing; and its memory, which a later document may
/// take once it has gone, answers for it no more. A watch of null answers that it is not open.
class WatchedDocument {
public:
    explicit WatchedDocument(Kr::Document* document)
        : m_document(document)
    {
    }

    /// True until the document leaves the open ones: still while the listeners of its closing are told.
    bool open() const { return Kr::DocumentMgr::get().isValid(m_document.get()); }
    /// The document, or null once it is open no more.
    Kr::Document* get() const { return open() ? m_document.get() : nullptr; }

private:
    Kr::PassiveRef<Kr::Document> m_document;
};

} // namespace KvHost
