#pragma once

// How a message package travels with the context of a command, and how a command that must wait
// for the user's answer is held back and run again once it has been given.

#include "Common/Export.h"

#include <string>

namespace Kv {

class CommandContext;
class MessagePackage;

/// The message package that rides in a command context as the pointer argument "MsgBox:Message".
/// The context only points to the package: whoever made the package keeps it alive while the
/// context is in use.
class KV_API MessageContext {
public:
    MessageContext() = delete;

    /// Replaces any package the context already carries.
    static void store(CommandContext& context, MessagePackage* package);
    /// Null when the context carries none, and for a package address that was read back from
    /// text (a replayed line names no live package).
    static MessagePackage* get(const CommandContext& context);
    static void clearContext(CommandContext& context);
};

/// The context of a command held back until the user answers a message. The wrapped context
/// carries the held command's id ("OriginalCmdId"), the mark "SkipBlockingCheck" (the int 1) and
/// the package, and runs immediately; unwrapping drops the id and the package but keeps the mark,
/// so that the command run again with it is not blocked a second time.
class KV_API BlockingCheck {
public:
    BlockingCheck() = delete;

    static CommandContext wrap(const CommandContext& context, const std::wstring& originalCommandId,
                               MessagePackage* package);
    /// Runs from a queued task: execute-immediately is cleared.
    static CommandContext unwrap(const CommandContext& context);
    /// Whether the context went through a blocking check already.
    static bool inProgress(const CommandContext& context);
    /// Empty when the context holds no command back.
    static std::wstring originalCommandId(const CommandContext& context);
};

} // namespace Kv
