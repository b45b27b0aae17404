#pragma once

#include "CommandFramework/Events/CommandEvents.h"
#include "Common/Export.h"

#include <memory>
#include <string>
#include <vector>

namespace Kv {

class CommandContext;
class CommandDefinition;
class CommandMgr;

/// Decides which commands may run while its mode is active, and names the commands that enter
/// and leave the mode. Each manager's copy of a mode holds its own `clone`.
class KV_API CommandGroupModeHandler {
public:
    /// What `onCommandExecutableInMode` answers.
    enum EExecutable : int {
        eRefuse = 0,
        eAllow = 1,
        eAllowAndLeave = 2,
    };

    CommandGroupModeHandler() = default;
    CommandGroupModeHandler(const CommandGroupModeHandler&) = default;
    CommandGroupModeHandler& operator=(const CommandGroupModeHandler&) = default;
    virtual ~CommandGroupModeHandler() = default;

    virtual int onCommandExecutableInMode(const std::wstring& id, const CommandContext& context) = 0;
    virtual void onCommandEndOutOfMode(const CommandDefinition* definition, const CommandContext* context,
                                       int reason) = 0;
    virtual void onModeActivated(const std::wstring& name) = 0;
    virtual void onModeDeactivated(const std::wstring& name) = 0;
    virtual void getModeCommands(std::wstring* enterCommandId, std::wstring* exitCommandId) = 0;
    virtual void onCommandBeginInMode(const CommandDefinition* definition, const CommandContext* context);
    virtual void onCommandEndInMode(const CommandDefinition* definition, const CommandContext* context);
    virtual void onCommandPreBeginInMode(const CommandDefinition* definition, const CommandContext* context);
    virtual bool onCommandApplicableInMode(const CommandDefinition* definition, const CommandContext* context);
    virtual void onCommandDefinitionPreExecute(CommandDefinitionPreExecuteEvent* event);
    /// A new handler, owned by the caller.
    virtual CommandGroupModeHandler* clone() = 0;
};

/// A state of a command manager in which a handler decides which commands may run. Modes are
/// declared once as prototypes (`make`); every manager gets its own copy of each prototype, with
/// the handler's clone, when it is activated, and the copy listens to the command events.
class KV_API CommandGroupMode : public CommandEventSite {
public:
    /// Declares a prototype; the mode owns the handler.
    static std::shared_ptr<CommandGroupMode> make(const std::wstring& name, CommandGroupModeHandler* handler);
    static std::vector<std::shared_ptr<CommandGroupMode>> registeredCommandGroupModes();

    /// A copy holds the clone of the source's handler.
    CommandGroupMode(const CommandGroupMode& other);
    CommandGroupMode& operator=(const CommandGroupMode& other);
    ~CommandGroupMode() override;

    std::wstring name() const { return m_name; }
    CommandGroupModeHandler* handler() const { return m_handler; }
    CommandMgr* manager() const { return m_manager; }
    const std::wstring& enterCommandId() const { return m_enterCommandId; }
    const std::wstring& exitCommandId() const { return m_exitCommandId; }
    bool isActive() const { return m_active; }
    bool isEntering() const { return m_entering; }
    bool isLeaving() const { return m_leaving; }
    bool leaveRequested() const { return m_leaveRequested; }

    /// Gives the manager its copy of this prototype, unless it already holds a mode of this name.
    void initialize(CommandMgr* manager);
    bool canCmdActivateCommandGroupMode(const std::wstring& id) const { return id == m_enterCommandId; }
    bool canCmdBeExecutedInMode(const std::wstring& id, const CommandContext& context);
    void activate(bool runEnterCommand);
    void deactivate(bool runExitCommand);

    // The manager's side: the operations of `CommandMgr` on its modes call these.
    /// Appends the mode to the manager's modes.
    static void registerCommandGroupMode(CommandMgr& manager, std::shared_ptr<CommandGroupMode> mode);
    /// Removes the first of the manager's modes of that name.
    static void unregisterCommandGroupMode(CommandMgr& manager, const std::wstring& name);
    static bool activateCommandGroupMode(CommandMgr& manager, const std::wstring& name, bool runEnterCommand);
    static bool deactivateCommandGroupMode(CommandMgr& manager, const std::wstring& name, bool runExitCommand);

protected:
    void commandDefinitionOverrideState(CommandDefinitionOverrideStateEvent* event) override;
    void commandDefinitionPreExecute(CommandDefinitionPreExecuteEvent* event) override;
    void commandPreBegin(CommandPreBeginEvent* event) override;
    void commandBegin(CommandBeginEvent* event) override;
    void commandEnd(CommandEndEvent* event) override;

private:
    CommandGroupMode(const std::wstring& name, CommandGroupModeHandler* handler, CommandMgr* manager);
    /// Whether this copy belongs to the active window's manager.
    bool onActiveManager() const;
    void subscribe();
    void unsubscribe();

    std::wstring m_enterCommandId;
    std::wstring m_exitCommandId;
    CommandGroupModeHandler* m_handler = nullptr;
    CommandMgr* m_manager = nullptr;
    std::wstring m_name;
    bool m_active = false;
    bool m_entering = false;
    bool m_leaving = false;
    bool m_leaveRequested = false;
};

} // namespace Kv
