#pragma once

#include "Foundation/RefCounted.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kr {

class Asset;
class Document;

/// A scoped lock on a set of documents: each is locked for the life of the locker, and locks
/// count, so nested lockers keep a document locked until the last one goes. A document closed
/// meanwhile is skipped on release, and so is one opened later at its address.
class KR_PLATFORM_API DocumentLocker {
public:
    DocumentLocker(std::wstring reason, const std::set<Document*>& documents);
    ~DocumentLocker();
    DocumentLocker(DocumentLocker&& other) noexcept;
    DocumentLocker(const DocumentLocker&) = delete;
    DocumentLocker& operator=(const DocumentLocker&) = delete;
    DocumentLocker& operator=(DocumentLocker&&) = delete;

    const std::wstring& reason() const { return m_reason; }
    const std::set<Document*>& documents() const { return m_documents; }

private:
    std::wstring m_reason;
    std::set<Document*> m_documents;
    /// The documents locked, each reading null once it is gone.
    std::vector<PassiveRef<Document>> m_locked;
};

/// The references between documents, read from the references of their assets.
class KR_PLATFORM_API AssetDependencyMgr {
public:
    static AssetDependencyMgr& get();
    /// The documents the document's assets refer to, directly.
    std::set<Document*> refdDocuments(const Document* document) const;
    /// Every document reached from the document through references, itself excluded.
    std::set<Document*> refdDocumentsAll(const Document* document) const;
};

/// Auto-save switches per document. Disabling counts, so each `disable` needs its `enable`.
class KR_PLATFORM_API AutoSaveController {
public:
    static AutoSaveController& get();
    void disable(const Document* document, bool global = false);
    /// Undoes one `disable`; more enables than disables leave it enabled.
    void enable(const Document* document);
    bool isEnabled(const Document* document) const;
    int disableCount(const Document* document) const;
    /// True when the latest `disable` of the document came from a global command.
    bool disabledByGlobal(const Document* document) const;

private:
    friend class DocumentMgr;
    void forget(const Document* document);
    struct State {
        int count = 0;
        bool global = false;
    };
    std::map<const Document*, State> m_states;
};

/// Edit in place: one asset edited inside the context of another.
class KR_PLATFORM_API EIPMgr {
public:
    static EIPMgr& get();
    void beginEditInPlace(Asset* editing, Asset* context, bool associative = false);
    void endEditInPlace();
    bool isEditInPlaceSessionActive() const;
    /// The asset being edited in place, or null.
    Asset* editingAsset() const;
    /// The asset in whose context `asset` is edited, or null when it is not edited in place.
    Asset* contextAsset(const Asset* asset) const;
    bool associativeEIPEdit() const { return isEditInPlaceSessionActive() && m_associative; }

private:
    PassiveRef<Asset> m_editing;
    PassiveRef<Asset> m_context;
    bool m_associative = false;
};

} // namespace Kr
