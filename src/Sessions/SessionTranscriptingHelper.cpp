/*
 * Turns documents into text for transcript lines and finds the open document again from such text.
 * Both directions share one map from recorded uuids to present ones: writing searches it
 * backwards, reading looks it up forwards. The start of a recording or replay seeds the map from
 * the active asset, so a recorded line that names the active document finds whichever document is
 * active at replay. Until it is seeded, uuids pass through unchanged.
 */
#include "Sessions/SessionTranscriptingHelper.h"

#include "Sessions/ActiveAssetUtils.h"
#include "Sessions/AssetSession.h"

#include "Foundation/Data/Uuid.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Services/CloudTranscriptObject.h"

#include <filesystem>

namespace Kv {

namespace {

const boost::uuids::uuid& defaultAssetUuid()
{
    static const boost::uuids::uuid id = Kr::fromString(std::wstring_view(L"78941126C8324407A332402B0F5EA6F6"));
    return id;
}

bool fileExists(const std::wstring& text)
{
    // Through the one conversion of wide text: the process locale may not hold every character a
    // replayed line can bring, and a path built by it would throw.
    std::error_code error;
    // Looks at the entry itself without following a link, so a link whose target is gone still
    // counts as existing. A failure is answered as "not there" and does not throw.
    const auto status = std::filesystem::symlink_status(std::filesystem::path(Kr::toUtf8(text)), error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

/// One pair of enclosing quotes, as `serializeDocument` writes a path with blanks.
std::wstring withoutEnclosingQuotes(const std::wstring& text)
{
    // The size check keeps a lone quote character as it is, since that one character is both front
    // and back.
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"')
        return Kr::Strings::unquote(text);
    return text;
}

/// A path inside the test result or data folder is written relative to it, behind the folder's
/// mark, so that a transcript replays on another machine; empty when that conversion fails.
std::wstring portablePath(const std::wstring& path)
{
    const auto& tests = Kr::Test::TestMgr::get();
    std::wstring relative;
    // The result folder is asked first, so a path that lies within both folders is written
    // relative to the result folder.
    if (tests.isWithinTestResultPath(path))
        return tests.toRelativeResultPath(path, relative, true) ? relative : std::wstring();
    if (tests.isWithinTestDataPath(path))
        return tests.toRelativeDataPath(path, relative, true) ? relative : std::wstring();
    return path;
}

} // namespace

SessionTranscriptingHelper& SessionTranscriptingHelper::get()
{
    static SessionTranscriptingHelper helper;
    return helper;
}

SessionTranscriptingHelper::SessionTranscriptingHelper()
    : Kr::IReplayObserver(Kr::TranscriptMgr::eTextCommands)
{
}

SessionTranscriptingHelper::~SessionTranscriptingHelper() = default;

const boost::uuids::uuid& SessionTranscriptingHelper::defaultDocumentUuid() const
{
    static const boost::uuids::uuid id = Kr::fromString(std::wstring_view(L"B9441C7CF3F2432D817B22B98D86D0D5"));
    return id;
}

void SessionTranscriptingHelper::addUuidMapping(const boost::uuids::uuid& oldUuid, const boost::uuids::uuid& newUuid)
{
    m_uuidMap[oldUuid] = newUuid;
}

boost::uuids::uuid SessionTranscriptingHelper::findNewUuid(const boost::uuids::uuid& oldUuid) const
{
    const auto found = m_uuidMap.find(oldUuid);
    // Nil doubles as "unmapped", so callers test for nil before they use the answer.
    return found == m_uuidMap.end() ? boost::uuids::uuid{} : found->second;
}

boost::uuids::uuid SessionTranscriptingHelper::findOldUuid(const boost::uuids::uuid& newUuid) const
{
    // The map is keyed by the old uuid, so this walks all of it. Where two old uuids map to the
    // same new one, the smaller old one is answered.
    for (const auto& [oldUuid, mapped] : m_uuidMap)
        if (mapped == newUuid)
            return oldUuid;
    return {};
}

void SessionTranscriptingHelper::resetDefaults()
{
    // Cleared before the checks below: with no active asset the map stays empty and mappings from
    // an earlier session don't linger.
    m_uuidMap.clear();
    auto* session = ActiveAssetUtils::assetSession();
    auto* asset = session ? session->asset() : nullptr;
    if (!asset)
        return;
    addUuidMapping(defaultAssetUuid(), asset->guid());
    if (asset->document())
        addUuidMapping(defaultDocumentUuid(), asset->document()->identifier());
}

void SessionTranscriptingHelper::onBeginRecordScript()
{
    // A recording that isn't new keeps its mappings, so its further lines use the same recorded
    // uuids as the earlier ones.
    if (Kr::TranscriptMgr::get().isRecordingNewScript())
        resetDefaults();
}

void SessionTranscriptingHelper::onBeginReplayScript()
{
    const auto info = Kr::TranscriptMgr::get().activeScriptDebugInfo();
    if (!info || info->stepLine == 0)
        resetDefaults();
}

boost::uuids::uuid SessionTranscriptingHelper::recordedIdentifier(const Kr::Document* document) const
{
    const auto id = document->identifier();
    if (m_uuidMap.empty())
        return id;
    // With the default mapping D to N, a document whose identifier is N is written as D; at replay
    // D is mapped to the document active then. A document with no mapping is written under its own
    // identifier.
    const auto old = findOldUuid(id);
    return old.is_nil() ? id : old;
}

std::wstring SessionTranscriptingHelper::serializeCloudDocument(const Kr::Document* document) const
{
    if (!document->lineageUrl().empty()) {
        const Kr::CloudBrowser::Transcript::Object item(Kr::ToHString(document->lineageUrl()),
                                                        Kr::CloudBrowser::Transcript::Object::eDocument);
        return Kr::Strings::quoteForSpace(item.serialize(false));
    }
    // A cloud design not yet uploaded has no lineage: its local copy is a work-in-progress file.
    const auto& tests = Kr::Test::TestMgr::get();
    std::wstring relative;
    if (tests.toWIPRelativePath(document->filePath(), relative))
        return Kr::Strings::quoteForSpace(relative);
    // The second attempt goes by uuid, in its recorded form. If this fails too, the empty answer
    // makes `serializeDocument` fall back to the file path.
    if (tests.getWIPRPByIdentifier(Kr::fromUuid(recordedIdentifier(document)), relative))
        return Kr::Strings::quoteForSpace(relative);
    return {};
}

std::wstring SessionTranscriptingHelper::serializeDocument(const Kr::Document* document) const
{
    if (!document)
        return {};
    // Comes before the cloud check, so a document not on disk is written as a uuid even if it is a
    // cloud one.
    if (!document->isOnDisk())
        return Kr::fromUuid(recordedIdentifier(document));
    if (document->isCloud()) {
        std::wstring text = serializeCloudDocument(document);
        if (!text.empty())
            return text;
    }
    return Kr::Strings::quoteForSpace(portablePath(document->filePath()));
}

Kr::Document* SessionTranscriptingHelper::cloudDocument(const std::wstring& text)
{
    std::string lineage;
    int type = 0;
    if (!Kr::CloudBrowser::Transcript::Object::toObject(Kr::ToHString(text), lineage, type, false).isOk()
        || lineage.empty())
        return nullptr;
    for (auto* document : Kr::DocumentMgr::get().documentsByLineage(Kr::ToIString(lineage), false, false))
        if (document && !document->openedForReference())
            return document;
    return nullptr;
}

Kr::Document* SessionTranscriptingHelper::deserializeDocument(const std::wstring& quoted) const
{
    const std::wstring text = withoutEnclosingQuotes(quoted);
    auto& documents = Kr::DocumentMgr::get();
    const auto& tests = Kr::Test::TestMgr::get();
    // Text that turns out to be neither a path nor a cloud item is tried whole as a uuid.
    std::wstring uuidText = text;
    std::wstring path;
    if (tests.isRelativePath(text)) {
        tests.toAbsolutePath(text, path);
        // A work-in-progress file that is not open is named after its document's uuid, behind
        // the last underscore; that uuid finds the document wherever it is open now.
        if (tests.isWIPRelativePath(text) && !documents.document(path)) {
            const auto underscore = text.rfind(L'_');
            // For "a_b_X" the uuid text becomes "X"; without an underscore the whole text is used.
            // Clearing the path is what sends the search on to the uuid lookup below. If the only
            // underscore is the first character, the path is kept.
            if (underscore == std::wstring::npos || underscore > 0) {
                if (underscore != std::wstring::npos)
                    uuidText = text.substr(underscore + 1);
                path.clear();
            }
        }
    } else if (Kr::CloudBrowser::Transcript::Object::isPath(text)) {
        return cloudDocument(text);
    } else if (!text.empty() && fileExists(text)) {
        path = text;
    }
    // A path decides alone: if no open document has it, the answer is null and no uuid is tried.
    if (!path.empty())
        return documents.document(path);
    auto uuid = Kr::fromString(std::wstring_view(uuidText));
    if (uuid.is_nil())
        return nullptr;
    // An unmapped uuid is looked up as it stands, which finds documents whose identifier is the
    // same now as when recorded.
    const auto mapped = findNewUuid(uuid);
    if (!mapped.is_nil())
        uuid = mapped;
    std::size_t count = 0;
    auto* first = documents.document(uuid, 0, count);
    // A single match is returned even if it was opened for reference. Only among several, say 3 at
    // indexes 0 to 2, does the loop skip those, and it answers null when all of them were opened
    // that way.
    if (count <= 1)
        return first;
    for (std::size_t index = 0; index < count; ++index) {
        auto* candidate = documents.document(uuid, index, count);
        if (candidate && !candidate->openedForReference())
            return candidate;
    }
    return nullptr;
}

} // namespace Kv
