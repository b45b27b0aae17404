#pragma once

// The actions this library adds to the host's command line, and the interface registrations of
// the tasks they queue. Internal to the library: the start-up list holds one
// `CommandLineRegistrations`, which registers everything while it is built and unregisters it, in
// reverse, when it is destroyed.

#include "Common/Export.h"

#include "Foundation/AddIns/CommandLineAction.h"
#include "Foundation/Object.h"

namespace Kv {

/// "execute": queues the given text commands to run after the add-ins have loaded.
class CommandLineActionexecute final : public Kr::CommandLineAction {
public:
    CommandLineActionexecute();

protected:
    bool onExecute() override;
};

/// "enable": enables the named add-ins.
class CommandLineActionenable final : public Kr::CommandLineAction {
public:
    CommandLineActionenable();

protected:
    bool onExecute() override;
};

/// "disable": disables the named add-ins; "all" disables every add-in that no enable request named
/// and that no such add-in needs, and ends the list.
class CommandLineActiondisable final : public Kr::CommandLineAction {
public:
    CommandLineActiondisable();

protected:
    bool onExecute() override;
};

/// "print": accepted and ignored.
class CommandLineActionprint final : public Kr::CommandLineAction {
public:
    CommandLineActionprint();

protected:
    bool onExecute() override;
};

/// "log": sends standard output and standard error to the named file, emptied first.
class CommandLineActionlog final : public Kr::CommandLineAction {
public:
    CommandLineActionlog();

protected:
    bool onExecute() override;
};

/// "Diagnostic": queues the gathering of the user's diagnostics data for after the add-ins have
/// loaded.
class CommandLineActionDiagnostic final : public Kr::CommandLineAction {
public:
    CommandLineActionDiagnostic();

protected:
    bool onExecute() override;
};

/// "autologin": pre-fills the sign-in form with a user name and a password.
class CommandLineActionautologin final : public Kr::CommandLineAction {
public:
    CommandLineActionautologin();

protected:
    bool onExecute() override;
};

/// "autoregister": pre-fills the registration form with first and last name, e-mail and password.
class CommandLineActionautoregister final : public Kr::CommandLineAction {
public:
    CommandLineActionautoregister();

protected:
    bool onExecute() override;
};

/// Everything the command line contributes at load, in the order it registers.
struct KV_API CommandLineRegistrations {
    CommandLineActionexecute execute;
    CommandLineActionenable enable;
    CommandLineActiondisable disable;
    CommandLineActionprint print;
    CommandLineActionlog log;
    CommandLineActionDiagnostic diagnostic;
    CommandLineActionautologin autologin;
    CommandLineActionautoregister autoregister;
    Kr::InterfaceRegister postLoadExecuteTask;
    Kr::InterfaceRegister postLoadDiagnosticsTask;

    CommandLineRegistrations();
    ~CommandLineRegistrations();
    CommandLineRegistrations(const CommandLineRegistrations&) = delete;
    CommandLineRegistrations& operator=(const CommandLineRegistrations&) = delete;
};

} // namespace Kv
