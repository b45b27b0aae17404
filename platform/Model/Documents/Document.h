#pragma once

#include "Foundation/Status.h"
#include "Model/Documents/Entity.h"
#include "Services/CollaborationTypes.h"

#include <boost/uuid/uuid.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kr {

class AssetSettings;
class Change;
class Document;
class TransactionMgr;
namespace Parameters {
class ParameterTable;
}

/// The domain behaviour of an asset: what kind of design it holds. Owned by its asset.
/// The kind of file a document is, named by its identifier ("TalvexDrawingDocType"), with the
/// extension of its files (".tdw"; empty when the kind names none).
class KR_PLATFORM_API DocumentType {
public:
    explicit DocumentType(std::string identifier, std::wstring extension = {})
        : m_identifier(std::move(identifier))
        , m_extension(std::move(extension))
    {
    }
    const std::string& identifier() const { return m_identifier; }
    const std::wstring& extension() const { return m_extension; }

private:
    std::string m_identifier;
    std::wstring m_extension;
};

class KR_PLATFORM_API AssetAdapter : public Object {
    KR_INTERFACE(Kr::AssetAdapter, Object)

public:
    virtual std::wstring defaultBrowserType() const { return {}; }
    /// The design's settings (units, annotation standards); null when the design keeps none.
    virtual StrongRef<AssetSettings> assetSettings() const;
    /// Whether the asset is a design that commands model in.
    virtual bool isModelingAsset() const { return false; }
};

/// One design held by a document. Owns its segment and its entities; made and closed by its
/// document. Its transactions are its document's.
class KR_PLATFORM_API Asset : public RefCounted {
    KR_INTERFACE(Kr::Asset, RefCounted)

public:
    const std::wstring& name() const { return m_name; }
    const std::string& assetType() const { return m_type; }
    const std::string& assetTypeIdentifier() const { return m_type; }
    /// The finer kind of design within its type; null when the asset has none.
    struct SubType {
        std::string identifier;
    };
    const SubType* assetSubType() const { return m_subType ? &*m_subType : nullptr; }
    void assetSubType(std::optional<SubType> subType) { m_subType = std::move(subType); }
    const boost::uuids::uuid& guid() const { return m_guid; }
    Document* document() const { return m_document; }
    TransactionMgr* transactionMgr() const;
    Segment* segment() const { return m_segment.get(); }

    AssetAdapter* adapter() const { return m_adapter.get(); }
    void adapter(std::unique_ptr<AssetAdapter> adapter) { m_adapter = std::move(adapter); }
    /// The design's parameters, which its expressions may name; made empty on first use.
    Parameters::ParameterTable& parameterTable() const;

    /// False while the document is read-only.
    bool canMarkDirty() const;
    bool isMarkedForDelete() const { return m_markedForDelete; }

    /// Whether the asset has finished loading; new assets have.
    bool fullyInitialized() const { return m_fullyInitialized; }
    /// Finishes loading when needed; an asset whose file is corrupt answers an error in `status`.
    void fullyInitializeIfNeeded(Status& status);
    /// Leaves the asset to load on first use, failing when `corrupt`; for hosts and tests.
    void deferInitialization(bool corrupt);
    /// The live assets that this one hides inside itself, in the order they were added.
    std::vector<Asset*> hiddenChildAssets() const;
    /// Hides `asset` inside this one; null, this asset itself or one already hidden changes nothing.
    /// The hidden asset is only observed: it goes from the list when it dies.
    void addHiddenChildAsset(Asset* asset);
    void markForDelete(bool value) { m_markedForDelete = value; }

    /// Makes an entity in the current transaction; null for a parent of another asset, one out of
    /// the design, or one being deleted: its observers are being told of it, or its deletion walks
    /// the entities below it. Where an observer told of its making aborts the transaction, which
    /// takes it back, or closes the document, the entity handed back is out of the design:
    /// `isAlive()` answers false. So it is where the document has gone already, and `asset()`
    /// answers null, as for the entities that the document's closing took out.
    StrongRef<Entity> createEntity(const EntityMetaType* type, Entity* parent = nullptr);
    /// Deletes the entity and the entities below it in the current transaction, also those that an
    /// observer of a child's deletion brings back meanwhile from before it. False when it is not a
    /// live entity of this asset, or one whose deletion is under way (an observer of it asks).
    /// False too, with the entity left in the design, when an observer of a child's deletion closes
    /// the document or ends the transaction (an abort takes back what was deleted in it), or brings
    /// back a child that this deletion deleted (it aborts a step of its own that the child went in,
    /// or undoes and redoes the step that made the child), and when an observer or a listener told
    /// of the entity's own deletion closes the document or aborts the transaction, which takes that
    /// deletion back; one that deletes it again meanwhile is answered for its own deletion.
    bool deleteEntity(Entity* entity);
    /// The live entity with that id, or null.
    Entity* findEntity(unsigned id) const;
    /// The live entities, ordered by id. A copy: to find one entity, ask for it instead.
    std::vector<Entity*> entities() const;
    /// How many live entities it has.
    std::size_t entityCount() const { return m_entities.size(); }
    /// The live entity of that type with the lowest id, or null.
    Entity* firstEntity(const EntityMetaType* type) const;

    /// The assets this one refers to: appends them to `out`, each once. With `recursive`, also the
    /// assets those refer to.
    void refdAssets(std::vector<Asset*>& out, bool referencedOnly = false, bool recursive = false,
                    bool includeHidden = false) const;
    void addReferencedAsset(Asset* asset);

protected:
    Asset(Document* document, std::wstring name, std::string type);
    ~Asset() override;

private:
    friend class Document;
    friend class Change;

    void collectReferences(std::vector<Asset*>& out, bool recursive, const Asset* origin) const;
    /// A change being done passes `takenBack`, as to `Entity::assign`.
    void insert(Entity* entity, DataChange::ETransact transact, const bool* takenBack = nullptr);
    void erase(Entity* entity, DataChange::ETransact transact, const bool* takenBack = nullptr);
    void rememberMade(Entity* entity);
    void closeAll();

    Document* m_document;
    std::wstring m_name;
    std::string m_type;
    std::unique_ptr<Segment> m_segment;
    std::unique_ptr<AssetAdapter> m_adapter;
    mutable std::unique_ptr<Parameters::ParameterTable> m_parameters;
    std::map<unsigned, StrongRef<Entity>> m_entities;
    /// The ids of the live entities by type, for `firstEntity`.
    std::set<std::pair<const EntityMetaType*, unsigned>> m_idsByType;
    std::vector<PassiveRef<Asset>> m_references;
    std::vector<PassiveRef<Asset>> m_hiddenChildren;
    /// The entities made here that may still live, so that closing can cut them off; pruned of
    /// the dead as it grows, since every preview makes entities that its abort lets go.
    std::vector<PassiveRef<Entity>> m_everMade;
    std::size_t m_everMadePruneAt = 64;
    unsigned m_nextId = 1;
    bool m_markedForDelete = false;
    boost::uuids::uuid m_guid;
    bool m_fullyInitialized = true;
    bool m_corrupt = false;
    std::optional<SubType> m_subType;
};

namespace AssetUtil {
/// True for an asset that is open now. Answers from the registry of open assets without
/// dereferencing, so a dangling pointer is safe to ask about. With `fullyLoaded`, the asset must
/// also have finished opening.
KR_PLATFORM_API bool isValidAsset(const Asset* asset, bool fullyLoaded = false);
/// True when `asset` lies in another document than `context` does and that document is read-only:
/// an external reference that cannot be changed from the context.
KR_PLATFORM_API bool isReadonlyXRefAsset(const Asset* context, const Asset* asset);
} // namespace AssetUtil

/// The comparable state of a document's design: every live entity with its type, parent and
/// values, by asset and id. Two snapshots are equal exactly when the designs are.
struct KR_PLATFORM_API DesignSnapshot {
    struct Item {
        std::wstring asset;
        unsigned id = 0;
        std::string type;
        unsigned parent = 0;
        std::map<std::string, EntityValue> values;
        friend bool operator==(const Item&, const Item&) = default;
    };
    std::vector<Item> items;
    friend bool operator==(const DesignSnapshot&, const DesignSnapshot&) = default;
    /// One line per entity, in UTF-8: "Design/Plate:1/Hole:2 parent 1 diameter=4 name=\"Vent\"". The
    /// entity is named by the object path that a pick reads back (the asset's name as a path writes
    /// it, then each ancestor and the entity itself by type and id); a text value between double quotes, with `\"`
    /// for a quote, `\\` for a backslash and `\u{HEX}` for a line break or another control character,
    /// as a quoted text-command parameter is; a number in the shortest form that reads back as the
    /// same double. So no text can add a line or a value of its own, and each value reads back
    /// as it was.
    std::string toString() const;
    /// The line of the item at INDEX alone, without its line break; the other items only complete
    /// its path.
    std::string line(std::size_t index) const;
    /// Appends to OUT, without a line break, the line that `line` gives for ENTITY of ASSET in a
    /// snapshot that holds it and its ancestors, written from the entity itself: a listing of a
    /// large design makes no snapshot, nor a copy of any value.
    static void appendLine(std::string& out, const Asset& asset, const Entity& entity);
};

/// An open document: its assets, its transactions, its locks.
class KR_PLATFORM_API Document : public Object {
    KR_INTERFACE(Kr::Document, Object)

public:
    const std::wstring& displayName() const { return m_name; }
    const std::wstring& documentName() const { return m_name; }
    const boost::uuids::uuid& identifier() const { return m_identifier; }
    /// The native path of the file the document was opened from or saved to; empty for a new one.
    const std::wstring& filePath() const { return m_filePath; }
    void filePath(std::wstring path) { m_filePath = std::move(path); }
    /// Null while the document is being deleted (an observer of its entities leaving may ask).
    TransactionMgr* transactionMgr() const { return m_transactions.get(); }

    bool isReadOnly() const { return m_readOnly; }
    void readOnly(bool value) { m_readOnly = value; }
    /// Read-only for the user in that way; independent of `isReadOnly()` and of each other.
    bool isReadOnly(ROType kind) const;
    void readOnly(ROType kind, bool value);
    /// Whether the file the document lives in cannot be written.
    bool isReadOnlyOnDisk() const { return m_readOnlyOnDisk; }
    void readOnlyOnDisk(bool value) { m_readOnlyOnDisk = value; }
    /// Whether the document has changes that are not saved: its design differs from what it was
    /// at `markSaved` (at creation, when never saved), or a mark was set with `markDirty`. With
    /// `includeReferences`, a dirty document it refers to counts too. While the document is being
    /// deleted, it answers for the design as it was when the deletion began.
    bool isDirty(bool includeReferences) const;
    void markDirty(bool value) { m_dirtyMark = value; }
    /// Takes the design as it is now as the saved one, and clears the mark.
    void markSaved();

    /// The address that every version of the design shares in its project; empty for a design
    /// that belongs to no project.
    const std::wstring& lineageUrl() const { return m_lineageUrl; }
    void lineageUrl(std::wstring url) { m_lineageUrl = std::move(url); }
    /// The address of the open version in its project; empty for a design of no project.
    const std::wstring& url() const { return m_url; }
    void url(std::wstring url) { m_url = std::move(url); }
    /// The project the design belongs to and the folder that holds it; empty without a project.
    const std::wstring& projectId() const { return m_projectId; }
    void projectId(std::wstring id) { m_projectId = std::move(id); }
    const std::wstring& parentFolderUrn() const { return m_parentFolderUrn; }
    void parentFolderUrn(std::wstring urn) { m_parentFolderUrn = std::move(urn); }
    /// The open version's identifier, new for every version saved.
    const boost::uuids::uuid& currentVersion() const { return m_currentVersion; }
    void currentVersion(const boost::uuids::uuid& version) { m_currentVersion = version; }
    /// Whether the project holds a newer version than the one open.
    bool hasNewerVersion() const { return m_newerVersion; }
    void hasNewerVersion(bool value) { m_newerVersion = value; }
    /// Why the project would refuse to save this document itself, whatever its relatives are;
    /// `eNone` when it would not.
    UnsavableReason unsavableReason() const { return m_unsavableReason; }
    void unsavableReason(UnsavableReason reason) { m_unsavableReason = reason; }
    /// Null for a document of no particular type.
    const DocumentType* documentType() const { return m_type ? &*m_type : nullptr; }
    void documentType(std::string identifier, std::wstring extension = {})
    {
        m_type.emplace(std::move(identifier), std::move(extension));
    }

    bool openedForReference() const { return m_forReference; }
    void openedForReference(bool value) { m_forReference = value; }
    /// From the moment its close can no longer be refused (its designs are then told that they
    /// close) until it is deleted.
    bool isClosing() const { return m_closing; }

    /// The file the document is saved in; empty for a document never saved.
    bool isOnDisk() const { return !m_filePath.empty(); }
    /// A document kept in the cloud, whose file is a local copy; the host says so when it opens it.
    bool isCloud() const { return m_cloud; }
    void isCloud(bool value) { m_cloud = value; }
    /// A document opened without user interface, for a script or a reference.
    bool isNoUI() const { return m_noUI; }
    void isNoUI(bool value) { m_noUI = value; }
    /// The asset shown when the document is activated: the first one unless set.
    Asset* activeAsset() const;
    void activeAsset(Asset* asset) { m_activeAsset = asset; }

    /// Locks held by their source's name; each `addLock` needs its `releaseLock`.
    void addLock(const std::wstring& source);
    void releaseLock(const std::wstring& source);
    int lockCount(const std::wstring& source) const;
    /// Marks whether the document must be unlocked before it is edited.
    void isUnlockNeeded(bool value) { m_unlockNeeded = value; }
    bool unlockNeeded() const { return m_unlockNeeded; }
    /// True while a `DocumentLocker` holds the document.
    bool isLocked() const { return !m_lockReasons.empty(); }
    /// The reasons of the lockers that hold the document, oldest first.
    const std::vector<std::wstring>& lockReasons() const { return m_lockReasons; }

    /// Makes an asset of the given type in this document. Null when a listener of its announcement
    /// closed the document: the asset goes with it once everyone was told.
    Asset* createAsset(const std::wstring& name, const std::string& type);
    const std::vector<StrongRef<Asset>>& assets() const { return m_assets; }
    /// The assets of that type, in order of creation; with `includeNested` every one, otherwise
    /// only the first.
    std::vector<Asset*> findAssets(const std::string& type, bool includeNested = true) const;
    Asset* findAsset(const std::wstring& name) const;

    DesignSnapshot snapshot() const;

    /// The block that tells passive references whether this document still lives, so that one
    /// made at the address of a closed document is not taken for it; made on first use.
    const std::shared_ptr<detail::Liveness>& liveness() const;

private:
    friend class DocumentMgr;
    friend class DocumentLocker;
    friend class KeptDocument;

    explicit Document(std::wstring name);
    ~Document() override;

    bool isDesignChanged() const;
    /// From the first step of the destructor on.
    bool isBeingDeleted() const { return m_liveness && !m_liveness->alive; }

    std::wstring m_name;
    std::wstring m_filePath;
    boost::uuids::uuid m_identifier;
    std::unique_ptr<TransactionMgr> m_transactions;
    std::vector<StrongRef<Asset>> m_assets;
    std::vector<std::wstring> m_lockReasons;
    bool m_readOnly = false;
    std::vector<ROType> m_readOnlyKinds;
    bool m_readOnlyOnDisk = false;
    bool m_dirtyMark = false;
    /// The changes that were in the design when it was last saved; none for a new document.
    std::vector<const Change*> m_savedChanges;
    std::wstring m_lineageUrl;
    std::wstring m_url;
    std::wstring m_projectId;
    std::wstring m_parentFolderUrn;
    boost::uuids::uuid m_currentVersion{};
    bool m_newerVersion = false;
    UnsavableReason m_unsavableReason = UnsavableReason::eNone;
    std::optional<DocumentType> m_type;
    bool m_forReference = false;
    bool m_closing = false;
    /// From the start of a close that goes on until its end or its refusal: a listener that closes
    /// the document again leaves the work to it.
    bool m_closeUnderWay = false;
    /// How many `KeptDocument`s hold it; a close meanwhile leaves the deleting to the last of them.
    int m_keeps = 0;
    /// From the end of a close that went through: the document is no longer open.
    bool m_closed = false;
    bool m_noUI = false;
    bool m_cloud = false;
    Asset* m_activeAsset = nullptr;
    std::map<std::wstring, int> m_sourceLocks;
    bool m_unlockNeeded = false;
    mutable std::shared_ptr<detail::Liveness> m_liveness;
};

/// Keeps a document's memory while a stretch of work on it tells listeners, any of whom may close
/// it: the close goes on as always, and the document is deleted when the last keep ends. The work
/// asks `open` after each telling and stops once the document was closed. For the thread of the
/// documents; a keep lives on its caller's stack.
class KR_PLATFORM_API KeptDocument {
public:
    /// Keeps nothing for null, nor for a document whose deletion is under way, which it answers
    /// closed.
    explicit KeptDocument(Document* document);
    ~KeptDocument();
    KeptDocument(const KeptDocument&) = delete;
    KeptDocument& operator=(const KeptDocument&) = delete;

    /// False for null, and once the document was closed.
    bool open() const { return m_document && !m_document->m_closed; }

private:
    Document* m_document;
};

/// The open documents, in order of opening.
class KR_PLATFORM_API DocumentMgr {
public:
    static DocumentMgr& get();

    /// Announces the new document, then each asset made in it, to the document and asset events.
    /// Null when a listener of the announcement closed it: the document is deleted once everyone
    /// was told.
    Document* createDocument(const std::wstring& name);
    /// Asks the closing listeners first; false for a document not open or whose closing a listener
    /// refused. Else each asset's closing is told before and after, while it lives, and the
    /// document is closed and deleted with its assets; a listener's throw goes on after that.
    /// A listener that closes it again meanwhile is answered false; this close finishes the work.
    bool closeDocument(Document* document);
    /// The open documents with the uuid: how many in `count`, and the one at `index`.
    Document* document(const boost::uuids::uuid& identifier, size_t index, size_t& count) const;
    /// Closes the documents open as it begins, the last opened first. One whose closing a listener
    /// refuses stays open, and so does every one opened meanwhile.
    void closeAll();

    size_t documents() const { return m_documents.size(); }
    Document* document(size_t index) const;
    /// The first open document whose file path equals `path` exactly; null for an empty path.
    Document* document(const std::wstring& path) const;
    /// The open documents of the lineage, in order of opening; none for an empty lineage. Those
    /// that are closing or open without user interface only when asked for.
    std::vector<Document*> documentsByLineage(const std::wstring& lineageUrl, bool withClosing, bool withNoUI) const;
    /// True for an open document; safe to ask about a dangling pointer.
    bool isValid(const Document* document) const;

private:
    DocumentMgr() = default;
    ~DocumentMgr();
    std::vector<Document*> m_documents;
};

} // namespace Kr
