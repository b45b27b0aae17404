#pragma once

// What the messages need to know of sessions and commands, kept behind these few calls. Sessions
// and commands stand above the messages, so the answers are installed from above: the library's
// start-up list installs the ones that ask the asset sessions and the active window's command
// manager, and a test may put answers of its own in their place.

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

/// Replaces the links that are given; empty ones keep their current answer.
KV_API void install(Links links);

/// Until a link is installed: alerts are disabled, enabling them does nothing, and no command runs.
bool alertsEnabled(AssetSession* session);
void enableAlerts(AssetSession* session, bool value);
ActiveCommand activeCommand();

} // namespace MessageSessionLinks

} // namespace Kv
