#pragma once

// Helpers shared by the sources of the collaboration notices; not part of the library's surface.

#include "Collaboration/CollaborationTexts.h"

#include "Services/CollaborationTypes.h"

#include <string>

namespace Kr {
class Document;
}

namespace Kv {
class AssetSession;
class CommandContext;
class CommandDefinition;
} // namespace Kv

namespace Kv::CollaborationDetail {

using CollaborationTexts::Id;

/// The document's display name as it is; empty for null.
std::wstring displayName(const Kr::Document* document);
/// The display name escaped for a rich text.
std::wstring sanitizedName(const Kr::Document* document);
/// Whether another member holds the document; false when there is no store.
bool isReservedByOtherMember(const Kr::Document* document);

/// Reports a reason that the caller's wording does not expect, and goes on.
void raiseUnexpectedReasonBugAlert(Kr::UnsavableReason reason);

/// The documents of KEY's entry in the map that are read-only of that kind, in pair order.
std::vector<const Kr::Document*> readOnlyRelatives(const Kr::UnsavableDocsMap& reasons, const Kr::Document* key,
                                                   Kr::ROType kind);
/// Tells of KEY's read-only children of that kind: empty for none; ONECHILD with NAMING's escaped
/// name and the child's escaped name for one; SEVERALCHILDREN with NAMING's escaped name for more.
/// COUNT receives how many there are.
std::wstring readOnlyChildrenText(const Kr::UnsavableDocsMap& reasons, const Kr::Document* key, Kr::ROType kind,
                                  const Kr::Document* naming, const std::wstring& oneChild,
                                  const std::wstring& severalChildren, std::size_t& count);

/// The first-edit check that the start-up list installs behind
/// `CollaborationMsgUtil::isBlockedDueToImplicitReservation`, whose contract it keeps.
bool isFirstEditBlocked(const CommandDefinition* definition, const CommandContext& context, AssetSession* assetSession);

/// Remembers the session of the document, in the active window, as one in which the user chose to
/// go on with a first edit.
void rememberDocumentSession(const Kr::Document* document);

} // namespace Kv::CollaborationDetail
