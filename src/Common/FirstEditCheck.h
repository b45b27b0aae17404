#pragma once

// The first-edit check that the command manager's blocked test runs before its own conditions.
//
// The check belongs to the collaboration notices, which stand above the command framework: they
// ask sessions, messages and the command manager itself. They install it here while the library
// loads, so that the command framework reaches it without including them.

#include "Common/Export.h"
#include "Common/InstalledHooks.h"

namespace Kv {

class AssetSession;
class CommandContext;
class CommandDefinition;
class FirstEditAnswers;

extern template class KV_API InstalledHooks<FirstEditAnswers>;

/// What answers `CollaborationMsgUtil::isBlockedDueToImplicitReservation`. Until the collaboration
/// notices install theirs, nothing is blocked.
class KV_API FirstEditAnswers : public InstalledHooks<FirstEditAnswers> {
public:
    virtual bool blocked(const CommandDefinition* definition, const CommandContext& context,
                         AssetSession* assetSession);
};

namespace CollaborationMsgUtil {

/// Whether the command must not run now because it would make the first edit of a design that
/// another member holds or whose changes could not be saved. When a warning is due, it is either
/// answered with its default (while a transcript records) or handed with the command's id to the
/// command "AskAndRunCmd", which asks the user and runs the command again; the command is blocked
/// meanwhile. Cheap tests come first; the collaboration store is asked last. False while no check is
/// installed, which is only before the library has loaded and after it has unloaded.
KV_API bool isBlockedDueToImplicitReservation(const CommandDefinition* definition, const CommandContext& context,
                                              AssetSession* assetSession);

/// What answers `isBlockedDueToImplicitReservation`.
using FirstEditCheck = bool (*)(const CommandDefinition* definition, const CommandContext& context,
                                AssetSession* assetSession);

/// Installs CHECK as the answer of `FirstEditAnswers`, in place of whatever was installed; null
/// removes it. The collaboration notices' member of the start-up
/// list installs theirs and removes it again when the library unloads.
KV_API void installFirstEditCheck(FirstEditCheck check);

} // namespace CollaborationMsgUtil

} // namespace Kv
