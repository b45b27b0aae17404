#pragma once

#include "Common/Export.h"

#include "Model/Documents/DocumentEvents.h"
#include "Services/DocumentStateEvents.h"
#include "Services/EntityEvents.h"

#include <boost/uuid/uuid.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace Kr {
class Asset;
class Document;
class Entity;
} // namespace Kr

namespace Kv {

/// Keeps the number of bodies and components of every open design for the document-state counts
/// of analytics reports. A design is counted in full when it is made or fully opened, followed
/// entity by entity afterwards, marked for recounting when a body or component changes, and
/// forgotten when it closes. Every change of a count is announced through the document-state
/// event source, never while the listener's lock is held. Made on first use; lives until unload.
class KV_API DocumentStateListener final : public Kr::DocumentEventSite, public Kr::EntityEventSite {
public:
    /// Subscribes the listener to the document and entity events on first use.
    static DocumentStateListener& get();

    /// The counts of the open document whose id hash is KEY, with the TYPES asked for brought up
    /// to date (all of them with FORCE). A key of no open document gives the empty record of no
    /// document. The record stays valid until its document closes.
    const Kr::DocumentStateData& getData(const std::wstring& key, bool force, Kr::DocumentStateType types);
    /// What `getData` answers, copied before the listener's lock is released: a reader on another
    /// thread than the events' must not hold on to the record, which changes, or goes with its
    /// document, under the lock only.
    Kr::DocumentStateData snapshot(const std::wstring& key, bool force, Kr::DocumentStateType types);
    /// Counts the TYPES of DOCUMENT's design in full; nothing for a document without a design.
    void countDocument(Kr::Document* document, Kr::DocumentStateType types);

    /// While set, entity events are ignored completely.
    void suspended(bool value) { m_suspended = value; }
    bool suspended() const { return m_suspended; }

    /// The design asset: the first asset of the design type; none for a document opened for
    /// reference.
    static Kr::Asset* designAsset(const Kr::Document* document);
    /// The stable hash of the document's id, by which reports name it.
    static std::wstring documentHash(const boost::uuids::uuid& identifier);

    void documentFullyOpened(Kr::DocumentEvent* event) override;
    void documentCreated(Kr::DocumentEvent* event) override;
    /// Forgets the closing document's counts once its closing is decided.
    void documentClosing(Kr::DocumentClosingEvent* event) override;

    void entityAdded(Kr::EntityEvent* event) override;
    void entityRemoved(Kr::EntityEvent* event) override;
    void entityChanged(Kr::EntityChangeEvent* event) override;

private:
    DocumentStateListener();
    ~DocumentStateListener() override;

    Kr::DocumentStateData& record(const boost::uuids::uuid& identifier);
    /// The type an entity counts as, or none; the entity's document through its asset. None for an
    /// entity of no document or of a closing one.
    static Kr::DocumentStateType classify(const Kr::Entity* entity, Kr::Document*& document);
    bool ignores(const Kr::EntityEvent* event) const;
    void followEntity(Kr::EntityEvent* event, int delta);
    static void announce(const Kr::Document* document, Kr::DocumentStateType type, bool open);

    std::map<boost::uuids::uuid, Kr::DocumentStateData> m_documents;
    // Hashes are asked for on every report; each document's is computed once.
    std::map<boost::uuids::uuid, std::wstring> m_hashes;
    std::recursive_mutex m_mutex;
    std::atomic<bool> m_suspended{false};
};

} // namespace Kv
