/*
 * Answers the messages' questions about sessions and commands through whichever
 * MessageSessionAnswers object is installed. The free functions forward to that object; install
 * wraps the given functions in one whose overrides call a link if it is set.
 */
#include "Notifications/SessionLinks.h"

namespace Kv {

// The definition behind the header's extern template declaration; without it, code using the hooks
// would not link.
template class InstalledHooks<MessageSessionAnswers>;

bool MessageSessionAnswers::alertsEnabled(AssetSession*)
{
    return false;
}

void MessageSessionAnswers::enableAlerts(AssetSession*, bool) {}

MessageSessionLinks::ActiveCommand MessageSessionAnswers::activeCommand()
{
    return MessageSessionLinks::ActiveCommand::None;
}

namespace MessageSessionLinks {

void install(Links given)
{
    // An empty link falls back to the default answer.
    class LinkAnswers final : public MessageSessionAnswers {
    public:
        bool alertsEnabled(AssetSession* session) override
        {
            return links.alertsEnabled ? links.alertsEnabled(session) : MessageSessionAnswers::alertsEnabled(session);
        }
        void enableAlerts(AssetSession* session, bool value) override
        {
            if (links.enableAlerts)
                links.enableAlerts(session, value);
        }
        ActiveCommand activeCommand() override
        {
            return links.activeCommand ? links.activeCommand() : MessageSessionAnswers::activeCommand();
        }
        Links links;
    };
    // Static, because the installed pointer is used after this function returns, and because links
    // from earlier calls must be kept.
    static LinkAnswers answers;
    // Links are merged one by one: a call with only alertsEnabled, then one with only
    // activeCommand, leaves both in force.
    if (given.alertsEnabled)
        answers.links.alertsEnabled = std::move(given.alertsEnabled);
    if (given.enableAlerts)
        answers.links.enableAlerts = std::move(given.enableAlerts);
    if (given.activeCommand)
        answers.links.activeCommand = std::move(given.activeCommand);
    MessageSessionAnswers::install(&answers);
}

bool alertsEnabled(AssetSession* session)
{
    return MessageSessionAnswers::get().alertsEnabled(session);
}

void enableAlerts(AssetSession* session, bool value)
{
    MessageSessionAnswers::get().enableAlerts(session, value);
}

ActiveCommand activeCommand()
{
    return MessageSessionAnswers::get().activeCommand();
}

} // namespace MessageSessionLinks

} // namespace Kv
