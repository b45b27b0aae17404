#pragma once

// What the messages need to know of sessions and commands, kept behind these few calls. Sessions
// and commands stand above the messages, so the answers are installed from above: the library's
// start-up list installs the ones that ask the asset sessions and the active window's command
// manager, and a test may put answers of its own in their place.

#include "Common/Export.h"
#include "Common/InstalledHooks.h"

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

/// Replaces the links that are given and installs them as the answers of `MessageSessionAnswers`;
/// empty ones keep the answer they had from this function, else the default one.
KV_API void install(Links links);

/// Each forwards to the installed `MessageSessionAnswers`.
bool alertsEnabled(AssetSession* session);
void enableAlerts(AssetSession* session, bool value);
ActiveCommand activeCommand();

} // namespace MessageSessionLinks

class MessageSessionAnswers;
extern template class KV_API InstalledHooks<MessageSessionAnswers>;

/// What the functions of `MessageSessionLinks` answer. By default alerts are disabled, enabling
/// them does nothing, and no command runs.
class KV_API MessageSessionAnswers : public InstalledHooks<MessageSessionAnswers> {
public:
    virtual bool alertsEnabled(AssetSession* session);
    virtual void enableAlerts(AssetSession* session, bool value);
    virtual MessageSessionLinks::ActiveCommand activeCommand();
};

} // namespace Kv
