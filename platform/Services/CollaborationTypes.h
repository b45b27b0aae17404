#pragma once

// The data model's vocabulary for designs shared in a project: how a document can be read-only for
// the signed-in user, and why it could not be saved.

#include <map>
#include <utility>
#include <vector>

namespace Kr {

class Document;

/// The kinds of read-only state a document can be in for the signed-in user.
enum class ROType : int {
    /// The project's folder permissions allow the user to read only.
    eFolderPermissions = 1,
    /// The design may be copied out of another team's project but not saved back there.
    eCrossTeam = 2,
    /// Temporarily read-only for the user: the design is being edited in another tab.
    eReadOnlyForMe = 3,
};

/// Why a document cannot be saved. The values are fixed: reports and peers name them by number.
enum class UnsavableReason : int {
    eNone = 0,
    eReservedByOthers = 3,
    eChildReservedByOthers = 4,
    eOlderVersion = 5,
    eReadOnly = 6,
    eChildReadOnly = 7,
    eChildOlderVersion = 12,
    eCrossTeamDocument = 15,
    eHasCrossTeamReference = 16,
};

/// Documents that cannot be saved, each with its reason, in the order the analysis met them. A
/// document may appear more than once.
using UnsavableDocs = std::vector<std::pair<const Document*, UnsavableReason>>;
/// For each document, the unsavable documents among its relatives.
using UnsavableDocsMap = std::map<const Document*, UnsavableDocs>;

} // namespace Kr
