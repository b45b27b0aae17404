#pragma once

#include "CommandFramework/Commands/CommandContext.h"
#include "Common/Export.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Sessions/Session.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Kv {

class AssetSession;
class CommandDefinition;

/// The switches of the definition manager's logging and validation, read from the environment
/// once, when the library loads.
struct KV_API CommandFrameworkSwitches {
    /// The text of "FULL_INVALIDATE_LOGGING".
    std::wstring fullLoggingText;
    bool fullLogging = false;
    /// "FULL_INVALIDATE_LOGGING" is exactly "ALL"; implies full logging.
    bool allLogging = false;
    /// "SHOW_INVALIDATE_DIALOG" has a value.
    bool validationDialog = false;

    static CommandFrameworkSwitches fromEnvironment();
    /// The switches in force; set at load.
    static CommandFrameworkSwitches& current();
};

/// The process-wide registry of command definitions and the keeper of their control state.
///
/// Lookups by id, runs by id, and the two well-known definitions "CommitCommand" and
/// "CancelCommand". Requests to refresh the controls are batched into deferred passes on the
/// application's first task list; a validation timer checks, some time after the last old-style
/// request, how many states a further pass still had to correct. It does not own the definitions.
class KV_API CommandDefinitionMgr : public ScNotifier, public SessionEventSite {
public:
    /// Never null; made on first use, with its companions. One that asks for it as it is told it
    /// was made gets it.
    static CommandDefinitionMgr* get();

    void registerCommandDefinition(CommandDefinition* definition);
    /// Removes the id's entry only when it names this definition.
    void unregisterCommandDefinition(CommandDefinition* definition);
    CommandDefinition* findCommandDefinitionById(const std::wstring& id) const;
    /// All definitions; with `unblockedOnly`, from the third request after the cache was emptied on,
    /// those that were not blocked then.
    const std::vector<CommandDefinition*>& commandDefinitions(bool unblockedOnly);

    void executeCommand(const std::wstring& id, const CommandContext& context);
    void executeCommand(const std::wstring& id, AssetSession* session, const CommandContext& context);
    void executeCommitCommand(CommandContext::ECommandAccessPoint accessPoint, bool immediately);
    void executeCancelCommand(CommandContext::ECommandAccessPoint accessPoint, bool immediately);

    /// Fires the initialize notification; the application calls it once when it starts.
    void initialize();

    // Invalidation and updates; the caller names the requesting function, for the logs.
    static void invalidate(const char* caller);
    static void invalidateById(const std::wstring& id, const char* caller);
    static void invalidateCommitCommand(const char* caller);
    static void invalidateOld(const char* caller);
    void updateInputControls(const char* caller, bool full);
    bool updateInputControlById(const std::wstring& id, const std::wstring& caller);
    void updateInputControlsByIds(const std::vector<std::wstring>& ids, const std::wstring& caller);
    bool validated() const { return !m_invalidationQueued; }
    void clearInvalidated() { m_invalidationQueued = false; }

    // Logging.
    /// Records a control change during a pass; called by the user interface.
    void logChange(const std::wstring& kind, const std::wstring& id, bool value);
    static void logExecutedCommand(const std::wstring& id);
    static void logTabbedToolbarLayout(const std::wstring& toolbar, const std::wstring& tabsFound);
    static void logTabbedToolbarPanelVisibility(const std::wstring& panelId, int controlCount, int menuCount);

    const std::shared_ptr<Notification<AssetSession*>>& sessionEndedNotification() const { return m_sessionEnded; }
    const std::shared_ptr<Notification<>>& initializeNotification() const { return m_initialize; }

    /// Empties the unblocked cache; the environment code calls it when a workspace is activated
    /// or its definitions change.
    void environmentChanged();
    /// A definition's block state flipped: the unblocked cache is rebuilt as after
    /// `environmentChanged`, so a definition unblocked since it was built is not left out.
    void blockStateChanged() { environmentChanged(); }

    /// What the validation keeps across managers; defined with it.
    struct ValidationState;

    void sessionEndForAsset(AssetSessionEvent* event) override;

    CommandDefinitionMgr(const CommandDefinitionMgr&) = delete;
    CommandDefinitionMgr& operator=(const CommandDefinitionMgr&) = delete;

private:
    /// One pass over the definitions, full or by ids; defined with them.
    class Pass;
    friend class InvalidateCommandsTask;
    friend class InvalidateCommandByIdTask;
    friend class CheckValidationTask;
    friend class CheckValidation;

    CommandDefinitionMgr();
    ~CommandDefinitionMgr() override;

    /// The full pass; false when no active session with an active environment exists.
    bool updateControls(const std::wstring& caller);
    static void requestUpdateById(const std::wstring& id, const char* caller);
    /// Queues the full-pass task when none is waiting.
    void queueFullPass(const char* caller);
    void onValidationTimer();
    bool runValidationCheck();

    NotificationField<AssetSession*> m_sessionEnded;
    NotificationField<> m_initialize;
    std::map<std::wstring, CommandDefinition*> m_registry;
    std::vector<CommandDefinition*> m_definitions;
    std::vector<CommandDefinition*> m_unblocked;
    int m_cacheRequestCount = 0;
    bool m_invalidationQueued = false;
    /// A full-pass task waits on the task list.
    bool m_fullPassTaskQueued = false;
    /// The passes under way, full or by ids, one inside another.
    int m_passDepth = 0;
    /// While a pass runs: the definitions whose last listing left the registry since the outermost
    /// started.
    std::unordered_set<const CommandDefinition*> m_leftDuringPass;
    /// A pass stopped by the close of its session's document asked for a fresh full one, which the
    /// outermost pass queues as it ends.
    bool m_freshPassAsked = false;
};

} // namespace Kv
