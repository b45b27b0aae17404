#pragma once

// The command framework's answers to what the sessions, environments and selections below it ask
// of it.

#include "Common/BuiltInOrder.h"

#include <memory>

namespace Kv {

/// Installs the answers for as long as it lives; a member of the command framework's
/// registrations, so that they are there before the first session is made and stay until the
/// library unloads.
class CommandsForSessions {
public:
    CommandsForSessions();
    ~CommandsForSessions();
    CommandsForSessions(const CommandsForSessions&) = delete;
    CommandsForSessions& operator=(const CommandsForSessions&) = delete;

private:
    // One installation each, removed in reverse.
    BuiltInOrder<AnyObject> m_installations;
};

} // namespace Kv
