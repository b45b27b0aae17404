#pragma once

// What the sessions ask of the command framework, which lies above them.

#include "Common/InstalledHooks.h"

#include "Common/Export.h"

#include <exception>
#include <functional>

namespace Kv {

class AssetSession;
class CommandMgr;
class SessionCommands;
extern template class KV_API InstalledHooks<SessionCommands>;

/// The command manager that each asset session owns, and the few calls into the command framework
/// that a session or a window switch makes. The command framework installs its answers while the
/// library loads. Without them these default ones make no manager, do nothing, run deferred work
/// at once and report the active window idle.
///
/// The calls that take a manager are made only with one.
class KV_API SessionCommands : public InstalledHooks<SessionCommands> {
public:
    /// Owned by the session, which gives it back to `destroyCommandMgr`. MADE holds it from before
    /// its companions are told, so that one that asks the session for its manager then gets it.
    virtual void makeCommandMgr(AssetSession*, CommandMgr*& made) { made = nullptr; }
    virtual void destroyCommandMgr(CommandMgr*) {}

    virtual void begin(CommandMgr*) {}
    virtual void activate(CommandMgr*) {}
    virtual void postActivate(CommandMgr*) {}
    virtual void suspend(CommandMgr*) {}
    virtual void resume(CommandMgr*) {}
    virtual void end(CommandMgr*) {}
    /// Destroys the manager's running command, if any, as cancelled.
    virtual void cancelActiveCommand(CommandMgr*) {}
    /// Runs the work once no call of the manager is under way; the work may destroy the manager.
    virtual void afterCalls(CommandMgr*, std::function<void()> work) { work(); }

    /// Whether the active window's command manager runs nothing but the select command.
    virtual bool idle() { return true; }
    /// Cancels the running command of the active window, as a mouse event does.
    virtual void cancelRunningCommand() {}
    /// Has the states of the command definitions evaluated again; `caller` names who asks.
    virtual void invalidateDefinitionStates(const char* /*caller*/) {}
};

/// Stands while a window switch resumes or activates a command manager, to tell a throw that goes on
/// out of that call from a listener's. Where the manager's resumption began a command held on top
/// whose own begin threw before it had begun, the command went and the one below came back, and the
/// manager made every change asked meanwhile before it passed that throw on, as no listener's; it
/// names the throw then, and the switch makes what was asked of it meanwhile too.
class KV_API HeldBeginsThrowNote {
public:
    explicit HeldBeginsThrowNote(const CommandMgr* manager);
    ~HeldBeginsThrowNote();
    HeldBeginsThrowNote(const HeldBeginsThrowNote&) = delete;
    HeldBeginsThrowNote& operator=(const HeldBeginsThrowNote&) = delete;

    /// Called by MANAGER as it passes such a throw on: every note standing for it names THROWN.
    static void name(const CommandMgr* manager, const std::exception_ptr& thrown);
    /// Whether THROWN is the throw the manager named.
    bool names(const std::exception_ptr& thrown) const { return m_named && thrown == m_named; }

private:
    const CommandMgr* m_manager;
    HeldBeginsThrowNote* m_outer;
    std::exception_ptr m_named;
};

} // namespace Kv
