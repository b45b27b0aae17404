#pragma once
// The command definitions and text commands that the desktop application's user interface would
// register, given by the console host instead.

#include <memory>

namespace KvHost {

/// While it lives: "CommitCommand" and "CancelCommand", which end the running command as
/// completed or cancelled ("CommitCommand" fails, and leaves the command running, while a command
/// with a dialog cannot commit); "SelectCommand", the default command of every command manager; the
/// answers to the default-command and preferred-environment events; and the text command
/// "Host.SelfCheck NAME", which runs a registered self-check case.
class HostCommands {
public:
    HostCommands();
    ~HostCommands();
    HostCommands(const HostCommands&) = delete;
    HostCommands& operator=(const HostCommands&) = delete;

private:
    struct Items;
    std::unique_ptr<Items> m_items;
};

} // namespace KvHost
