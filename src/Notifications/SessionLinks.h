#pragma once

// What the messages need to know of sessions and commands, kept behind these few calls so that
// the message family builds without them. The session framework installs its answers at start-up.

#include "Common/Export.h"

#include <functional>

namespace Kv {

class AssetSession;

namespace MessageSessionLinks {

/// How the command that runs in the active window was started.
enum class ActiveCommand { None, StartedAsSessionDefault, Other };

struct Links {
    /// The alerts-enabled flag of a session; the null session stands for the null asset session.
    std::function<bool(AssetSession*)> alertsEnabled;
    std::function<void(AssetSession*, bool)> enableAlerts;
    std::function<ActiveCommand()> activeCommand;
};

/// Replaces the links that are given; empty ones keep their current answer. Until the session
/// framework installs its own, alert flags are kept here by session address (on by default) and
/// no command is active.
KV_API void install(Links links);

bool alertsEnabled(AssetSession* session);
void enableAlerts(AssetSession* session, bool value);
ActiveCommand activeCommand();

} // namespace MessageSessionLinks

} // namespace Kv
