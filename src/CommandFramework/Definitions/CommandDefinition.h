#pragma once

#include "CommandFramework/Commands/CommandContext.h"
#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/Object.h"
#include "Foundation/Status.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kr {
class Document;
class ImageSetResource;
} // namespace Kr

namespace Kv {

class AssetSession;
class CommandBase;
class CommandDefinition;
class CommandGroup;
class Info;
class ToolTipInfo;

/// Creates the commands of a definition in its place. Set by the host on a definition; not owned.
class KV_API OverrideCommandFactory {
public:
    virtual ~OverrideCommandFactory() = default;
    /// A command, or null to let the definition create it.
    virtual CommandBase* createCommand(CommandContext* context, CommandDefinition* definition) = 0;
};

/// One command of the application: its identity and UI descriptor, the factory of a fresh command
/// for each run, its control state (enabled, visible, blocked) and appearance.
///
/// A definition registers with `CommandDefinitionMgr` while it is constructed and leaves while it
/// is destroyed; lookups go by `id`, the key of its descriptor. Client libraries derive one class
/// per command and implement `onCreateCommand`. Runs go through `executeCommand`.
///
/// Its owner deletes it (a `std::unique_ptr` of the client's class). A listener of what the state
/// update tells (the override-state event, the enabled and visible notices) or of a run of it may
/// delete it too (`Kv::Lifetime`): it then leaves the registry and its groups at once, says goodbye
/// to its companions, tells nothing more, and is freed when the update or the run that told the
/// listener returns. A destroyed definition makes no command.
class KV_API CommandDefinition : public Kr::Object, public ScNotifier, public Lifetime {
    KR_INTERFACE(Kv::CommandDefinition, Kr::Object)

public:
    /// Every `delete` of a definition, through whichever of its classes, goes by `Lifetime::retire`.
    void operator delete(CommandDefinition* definition, std::destroying_delete_t) { deleted(*definition); }

    /// What `onAssemblyContextSupport` answers; only `eAssemblyContextRequired` imposes a check.
    enum EAssemblyContextSupport : std::int32_t {
        eAssemblyContextAny = 0,
        eAssemblyContextRequired = 2,
    };

    /// The bits of the override-state event's interest and reason.
    enum EOverrideBits : std::int32_t {
        eOverrideApplicable = 1,
        eOverrideVisible = 2,
    };

    /// The data model's change types a command passes while it runs.
    enum EChangeType : std::int32_t {
        eDirtying = 1,
        eSmudging = 2,
    };

    const std::wstring& id() const;
    Info* info() const { return m_info; }
    std::wstring toString(bool verbose) const;

    // Running.
    /// Switches to the preferred environment when needed and runs the command in the command
    /// manager of the (then) active session. Where the context asks for it at once, the work the run
    /// queued runs before the call returns; what a task of it throws does not take the run's status
    /// away: it is queued again, and passes on to whoever runs the task lists next.
    Kr::Status executeCommand(const CommandContext& context);
    /// The same with a context that the caller gives up: the switch and the manager's run use it
    /// in place of copies of their own. It is the caller's own, never the one a command holds, which
    /// the switch or the run may end: that one is handed as a `const&`, which copies it first.
    Kr::Status executeCommand(CommandContext&& context);
    /// False, with the reason in STATUS, once the definition was destroyed: it makes no more
    /// commands, and every run of it fails.
    bool mayRun(Kr::Status& status) const;
    /// Null when the data model refuses the edit or the definition was destroyed (also by the answer
    /// to the editing question), else the override factory's or `onCreateCommand`'s.
    CommandBase* createCommand(CommandContext* context);
    virtual void execute();
    void accessPoint(CommandContext::ECommandAccessPoint value) { m_accessPoint = value; }
    CommandContext::ECommandAccessPoint accessPoint() const { return m_accessPoint; }
    /// Answers the previous factory.
    OverrideCommandFactory* overrideCommandFactory(OverrideCommandFactory* factory);
    OverrideCommandFactory* overrideCommandFactory() const { return m_overrideCommandFactory; }

    // The outcome a command leaves for whoever ran the definition.
    void cacheCommandResult(void* result) { m_cachedCommandResult = result; }
    void* extractAndClearCachedCommandResult();
    void cacheCommandStatus(Kr::Status status) { m_cachedCommandStatus = std::move(status); }
    Kr::Status extractAndClearCachedCommandStatus();
    void clearCachedInfo();

    /// Fires the active notification; called by a command as it activates and deactivates.
    void active(AssetSession* session, bool value);
    static const Kr::Document* contextDocument(const CommandContext* context);

    virtual void updateInfo(const std::wstring& name, Kr::ImageSetResource* icon);
    virtual std::wstring preferredEnvironment();
    virtual void updateTooltip(ToolTipInfo& tooltip);
    virtual void updateTooltip();
    virtual bool doNotAddCustomQFrameStyleSheet() const { return false; }
    virtual bool wantToOverridePelluxTheme() const { return false; }

    // State queries; the context may be null. A definition deleted by a listener of the
    // override-state event that a query fires answers false.
    bool isApplicable(CommandContext* context);
    bool isVisible(CommandContext* context);
    bool isAvailable(CommandContext* context);
    bool isBlocked() const { return m_blockCount > 0; }
    bool isEIPSupported(CommandContext* context) { return onIsEIPSupported(context); }
    static bool isEIPActive(const CommandContext* context);
    static bool isAssociativeEIP(const CommandContext* context);
    static void allowEIPCommands(bool value);
    static bool allowEIPCommands();
    /// The edit-in-place hide switch of "EIP.hideCommands".
    static bool hideEIPCommands();
    static void hideEIPCommands(bool value);
    EAssemblyContextSupport assemblyContextSupport() { return onAssemblyContextSupport(); }
    bool addToContextMenu(CommandContext* context) { return onAddToContextMenu(context); }
    bool isInputControlAvailable() { return isInputControlCreated(); }
    void block();
    void unblock();
    std::uint16_t blockCount() const { return m_blockCount; }
    bool blockChanged() const { return m_blockChanged; }

    /// Recomputes the state and tells the user interface through the notifications; stops where a
    /// listener deleted the definition.
    void updateInputControl(CommandContext* context);
    /// Asks the registry to update this definition later.
    void invalidate();

    // Appearance.
    bool changeAppearance(const std::wstring& name);
    bool changeAppearance(Kr::ImageSetResource* icon);
    bool changeAppearance(const std::wstring& name, Kr::ImageSetResource* icon, const std::wstring& tooltipBase);
    void setHotkey(const std::string& hotkey);
    void setTooltip(const ToolTipInfo& tooltip);
    void setTooltipBase(const std::wstring& text);
    void setTooltipDescription(const std::wstring& text);
    bool isExtended() const;

    // Flags.
    bool scriptable() const { return m_scriptable; }
    bool readonly() const { return m_readOnly; }
    void readonly(bool value) { m_readOnly = value; }
    bool requiresConnection() const { return m_requiresConnection; }
    bool allowsAutoSave() const { return m_allowsAutoSave; }
    void allowsAutoSave(bool value) { m_allowsAutoSave = value; }
    void setCmdInternal() { m_internal = true; }
    bool isCmdInternal() const { return m_internal; }
    void markDirty() { m_changeType = eDirtying; }
    bool dirty() const { return m_changeType == eDirtying; }
    void markSmudge() { m_changeType = eSmudging; }
    bool smudges() const { return m_changeType == eSmudging; }
    void smudges(bool value) { m_changeType = value ? eSmudging : eDirtying; }
    std::int32_t changeType() const { return m_changeType; }

    // Command groups.
    const CommandGroup* joinCommandGroup(Kr::UniqueString* groupId);
    void leaveCommandGroup(Kr::UniqueString* groupId);

    // Notifications.
    const std::shared_ptr<Notification<bool, AssetSession*>>& enabledNotification() const { return m_enabled; }
    const std::shared_ptr<Notification<bool, AssetSession*>>& visibleNotification() const { return m_visible; }
    const std::shared_ptr<Notification<Info*, std::wstring>>& infoChangedNotification() const { return m_infoChanged; }
    const std::shared_ptr<Notification<CommandContext*>>& contextNotification() const { return m_contextNotification; }
    const std::shared_ptr<Notification<bool>>& boolNotification() const { return m_boolNotification; }
    const std::shared_ptr<Notification<bool, AssetSession*>>& activeNotification() const { return m_active; }

    // Ids of well-known commands and arguments.
    static const std::wstring& selectCommandId();
    static const std::wstring& materializedBomCommandId();
    static const std::wstring& partNumberMembersCommandId();
    static Kr::UniqueString* numAssetsArgumentName();
    static Kr::UniqueString* assetGuidArgumentName(unsigned n);

protected:
    /// `info` may be null (the shared empty descriptor is taken); a descriptor marked as needing
    /// deletion is owned. With `createCompanions` false, the derived class calls `createCompanion`
    /// at the end of its own constructor. A companion that deletes the definition as it is told the
    /// definition was made cannot take it back from its maker: the definition leaves the registry
    /// and its groups and says goodbye then, answers `destroyed()`, and is freed by its owner (its
    /// `delete`, or the end of the member or local it is); a second `delete` meanwhile does nothing.
    /// Left destroyed, it makes no command: a run of it answers not ok.
    CommandDefinition(Info* info, bool createCompanions);
    ~CommandDefinition() override;
    CommandDefinition(const CommandDefinition&) = delete;
    CommandDefinition& operator=(const CommandDefinition&) = delete;

    static void createCompanion(CommandDefinition* definition, bool create);

    void scriptable(bool value) { m_scriptable = value; }
    void requiresConnection(bool value) { m_requiresConnection = value; }

    virtual bool onIsApplicable(CommandContext* context);
    virtual bool onIsEIPSupported(CommandContext* context);
    virtual EAssemblyContextSupport onAssemblyContextSupport();
    virtual bool onIsVisible(CommandContext* context);
    virtual CommandBase* onCreateCommand(CommandContext* context) = 0;
    virtual void onUpdateInputControl(CommandContext* context);
    virtual void onHoverStart() {}
    virtual void onClicked();
    virtual std::wstring onPreferredEnvironment() { return {}; }
    virtual bool onAddToContextMenu(CommandContext* context);
    virtual bool isInputControlCreated() { return false; }

private:
    bool onRetire(bool deferred) override;
    /// Its companions go as it is freed, once they heard its destroying notice.
    void onFreeing() noexcept override;
    /// The body of every `delete`: retires a live definition, frees one destroyed as it was made
    /// once the making is over, and does nothing to one deleted again while it is being made.
    static void deleted(CommandDefinition& definition);
    /// Leaves the registry and the command groups; a second call finds nothing to leave.
    void leave();
    bool isEnabled(CommandContext* context);
    bool isEnabledBase(CommandContext* context);
    /// Whether the edit-in-place rules catch this definition for the context.
    bool caughtByEIPBlock(CommandContext* context);
    bool firesOverrideState(CommandContext* context, std::int32_t interest, std::int32_t reason);
    void notifyInfoChanged(const wchar_t* change);
    void switchToPreferredEnvironment(const std::wstring& environmentId, CommandContext& copy);

    NotificationField<bool, AssetSession*> m_enabled;
    NotificationField<bool, AssetSession*> m_visible;
    NotificationField<Info*, std::wstring> m_infoChanged;
    NotificationField<CommandContext*> m_contextNotification;
    NotificationField<bool> m_boolNotification;
    NotificationField<bool, AssetSession*> m_active;
    Info* m_info = nullptr;
    std::uint16_t m_blockCount = 0;
    OverrideCommandFactory* m_overrideCommandFactory = nullptr;
    bool m_allowsAutoSave = false;
    bool m_scriptable = true;
    bool m_readOnly = false;
    std::int32_t m_changeType = eDirtying;
    bool m_requiresConnection = false;
    bool m_blockChanged = false;
    Kr::Status m_cachedCommandStatus;
    void* m_cachedCommandResult = nullptr;
    bool m_internal = false;
    /// While its companions are first told it was made.
    bool m_beingMade = false;
    /// Destroyed as it was made: its owner's `delete` frees it.
    bool m_leftToOwner = false;
    CommandContext::ECommandAccessPoint m_accessPoint = CommandContext::eNoAccessPoint;
};

using CompanionClassFactoryForCommandDefinition = CompanionClassFactoryFor<CommandDefinition>;

/// Stands in for a command whose real definition does not exist in this build: never applicable,
/// creates no command.
class KV_API LinuxProxyCommandDef : public CommandDefinition {
public:
    explicit LinuxProxyCommandDef(const std::wstring& id);

protected:
    bool onIsApplicable(CommandContext* context) override;
    CommandBase* onCreateCommand(CommandContext* context) override;
};

} // namespace Kv
