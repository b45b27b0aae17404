#pragma once

#include "Common/Export.h"

#include "Foundation/Text/Transcript.h"

#include <boost/uuid/uuid.hpp>

#include <map>
#include <string>

namespace Kr {
class Document;
}

namespace Kv {

/// Writes documents into transcript lines in a form that survives replay on another machine or
/// design, and resolves such texts back to open documents. Keeps a map from the uuids seen while
/// recording to those of the replaying session; two fixed uuids stand for the document and asset
/// that were active when the recording or replay began.
class KV_API SessionTranscriptingHelper : private Kr::IReplayObserver {
public:
    static SessionTranscriptingHelper& get();

    SessionTranscriptingHelper(const SessionTranscriptingHelper&) = default;
    SessionTranscriptingHelper& operator=(const SessionTranscriptingHelper&) = default;
    ~SessionTranscriptingHelper() override;

    /// Replaces an existing mapping of `oldUuid`.
    void addUuidMapping(const boost::uuids::uuid& oldUuid, const boost::uuids::uuid& newUuid);
    /// The nil uuid when unmapped.
    boost::uuids::uuid findNewUuid(const boost::uuids::uuid& oldUuid) const;
    boost::uuids::uuid findOldUuid(const boost::uuids::uuid& newUuid) const;
    bool isEmpty() const { return m_uuidMap.empty(); }
    void clearCache() { m_uuidMap.clear(); }
    const boost::uuids::uuid& defaultDocumentUuid() const;

    /// For a document never saved, its uuid; for a cloud document, its lineage as a cloud item of
    /// transcripts, or its work-in-progress file; otherwise its path. A path or cloud item is
    /// quoted where it holds blanks.
    std::wstring serializeDocument(const Kr::Document* document) const;
    /// The open document the text names, or null. One pair of enclosing quotes is dropped first.
    /// A cloud item names the first open document of its lineage not opened for reference.
    Kr::Document* deserializeDocument(const std::wstring& text) const;

protected:
    void resetDefaults();
    void onBeginRecordScript() override;
    void onBeginReplayScript() override;

private:
    SessionTranscriptingHelper();

    /// The document's identifier, or the recorded uuid that maps to it.
    boost::uuids::uuid recordedIdentifier(const Kr::Document* document) const;
    /// Empty when the cloud document has neither a lineage nor a work-in-progress file.
    std::wstring serializeCloudDocument(const Kr::Document* document) const;
    static Kr::Document* cloudDocument(const std::wstring& text);

    std::map<boost::uuids::uuid, boost::uuids::uuid> m_uuidMap;
};

} // namespace Kv
