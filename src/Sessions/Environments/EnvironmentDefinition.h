#pragma once

// Environments: the workspaces of the application, each a named mode with its own set of
// available commands, and their process-wide registry.

#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Common/Scene/TourGuide.h"

#include "Foundation/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Kr {
class FirstThrow;
} // namespace Kr

namespace Kv {

class AssetSession;
class CommandBase;
class CommandContext;
class CommandDefinition;
class CommandGroup;
class DocumentSession;
class EnvironmentDefinitionFacade;
class EnvironmentState;
class Info;

namespace Components {
class MeasureCmdDef;
}

/// Well-known environment ids; the library compares with none of them.
KV_API extern const std::wstring CAMEnvironmentId;
KV_API extern const std::wstring TalvexDocumentationEnvironmentId;
KV_API extern const std::wstring GenerativeEnvironmentId;
KV_API extern const std::wstring SimulationEnvironmentId;

/// Base of the workspaces. Client libraries derive one class per workspace and make one instance,
/// which registers itself at construction and leaves the registry when destroyed: a listener that
/// throws as it registers has it leave again, made no further, before the throw goes on to its
/// maker; what one throws as it leaves has nobody to go to, and it goes all the same. Activating it
/// for an environment state blocks the commands the environment governs; deactivating lifts
/// those blocks.
///
/// With both exclude flags on (the default) the environment governs what it lists. With exclude
/// groups off it governs every definition outside its groups, so the groups are the allowed set.
///
/// Its owner deletes it. A listener of its entering or leaving may delete it too (`Kv::Lifetime`):
/// it then leaves the registry and its states at once, tells nothing more, and is freed when the
/// switch that told the listener returns.
class KV_API EnvironmentDefinition : public Kr::Object, public Lifetime {
    KR_INTERFACE(Kv::EnvironmentDefinition, Kr::Object)

public:
    /// Every `delete` of a definition, through whichever of its classes, goes by `Lifetime::retire`.
    void operator delete(EnvironmentDefinition* definition, std::destroying_delete_t) { deleteByRetiring(*definition); }

    /// The key of the info; it always follows the info.
    const std::wstring& id() const;
    /// Never null.
    Info* info() const { return m_info; }
    std::wstring englishAnalyticsName() const { return m_englishAnalyticsName; }
    /// Shows it entered or left by the latest state that entered or left it, of any session; one that
    /// entered it while another was being left, by a listener of that leaving, is the latest while it
    /// stays in it.
    EnvironmentDefinitionFacade* facade() const { return m_facade.get(); }

    const std::vector<CommandDefinition*>& commandDefinitions() const { return m_commandDefinitions; }
    const std::vector<CommandGroup*>& commandGroups() const { return m_commandGroups; }
    bool excludeDefinitions() const { return m_excludeDefinitions; }
    void excludeDefinitions(bool value) { m_excludeDefinitions = value; }
    bool excludeGroups() const { return m_excludeGroups; }
    void excludeGroups(bool value) { m_excludeGroups = value; }
    bool isEnforceSingleView() const { return m_enforceSingleView; }
    bool getSupportOrthoWithPerspectiveFaces() const { return m_supportOrthoWithPerspectiveFaces; }
    void setSupportPerspectiveWithOrthoFaces(bool value) { m_supportOrthoWithPerspectiveFaces = value; }

    /// Null, changing nothing, for an id that is not registered. Lists a definition each time.
    const CommandDefinition* addDefinition(const std::wstring& commandId);
    /// Removes the first listing; null when it was not listed.
    const CommandDefinition* removeDefinition(const std::wstring& commandId);
    /// Makes the group when it does not exist yet.
    const CommandGroup* addGroup(Kr::UniqueString* groupId);
    const CommandGroup* removeGroup(Kr::UniqueString* groupId);

    bool isApplicable(const DocumentSession* session);
    AssetSession* getApplicableAssetSession(const DocumentSession* session, const std::wstring& mode) const
    {
        return onGetApplicableAssetSession(session, mode);
    }

    virtual std::wstring englishAnalyticsWorkspaceName() const { return {}; }
    virtual std::unique_ptr<Utility::ITourGuideHelper> tourGuideHelper() const;
    virtual bool supportBrowser() const { return true; }
    virtual bool supportViewOptions() const { return true; }
    virtual std::string assetTypeIdentifier() const { return {}; }
    virtual std::wstring browserType(const AssetSession* session) const;
    virtual bool visibleInWorkspaceSwitcher() const { return m_visibleInWorkspaceSwitcher; }
    /// Another definition that stands for this one in the user interface, or null.
    virtual EnvironmentDefinition* uiProxy() const { return nullptr; }
    virtual bool isEnvSupportedForEIPMode() const { return false; }
    virtual bool supportViewportArrangement() const { return true; }
    virtual CommandBase* getMeasureCommand(Components::MeasureCmdDef*, CommandContext*) const { return nullptr; }
    virtual std::wstring getApplicableMode() const { return {}; }

protected:
    /// A null info stands for the empty one.
    EnvironmentDefinition(Info* info, std::wstring englishAnalyticsName);
    ~EnvironmentDefinition() override;

    virtual void visibleInWorkspaceSwitcher(bool value) { m_visibleInWorkspaceSwitcher = value; }
    virtual bool onIsApplicable(const DocumentSession*) const { return false; }
    virtual AssetSession* onGetApplicableAssetSession(const DocumentSession*, const std::wstring&) const
    {
        return nullptr;
    }
    /// Told as a state enters it or resumes, and as one leaves it or is suspended: a state suspended
    /// and then left is told left twice. A leaving within the telling of an entering not told here
    /// yet is not told either. By default a chain of environments entered from one another returns
    /// where it began.
    virtual void onActivate(EnvironmentState* state);
    virtual void onDeactivate(EnvironmentState*) {}
    virtual void onUpdateStatusOfDefinitions() {}

    bool findCommandDefinition(const CommandDefinition* definition) const;
    bool findCommandGroup(const CommandDefinition* definition) const;
    void updateStatusOfDefinitions(bool active);
    void registerEnvironmentDefinition();
    void unregisterEnvironmentDefinition();

private:
    friend class EnvironmentState;

    bool onRetire(bool deferred) override;
    /// Leaves the registry and its states as it goes.
    void leaveTheRegistry();
    /// Enter or leave it for STATE, keeping in THROWN what a listener, its own `onActivate` or
    /// `onDeactivate` or a slot of its face throws, for the state to pass on once its switch is
    /// done. What its own update of the status of its definitions throws, before anything is blocked
    /// or lifted, passes on at once, after what was kept.
    void activate(EnvironmentState* state, Kr::FirstThrow& thrown);
    void deactivate(EnvironmentState* state, Kr::FirstThrow& thrown);
    /// Its own update of the status of its definitions, passing on what THROWN kept first.
    void updateStatusPassingOn(Kr::FirstThrow& thrown);
    /// Blocks or lifts the blocks of every governed definition.
    void applyBlocking(bool activating);
    /// Lifts the blocks of the last activation, where no deactivation lifted them yet.
    void liftStandingBlocks();
    /// Blocks what it governs as the first of its states in it enters it.
    void blockFor(const EnvironmentState* state);
    /// Lifts those blocks as the last of its states in it leaves it, or goes; answers whether it
    /// lifted them.
    bool liftFor(const EnvironmentState* state);
    /// Whether STATE entered it and has not left it since: some of its blocks are that state's.
    bool blocksStandFor(const EnvironmentState* state) const;
    bool governs(const CommandDefinition* definition, const std::unordered_set<const CommandDefinition*>& listed) const;

    bool m_enforceSingleView = true;
    Info* m_info;
    std::wstring m_englishAnalyticsName;
    std::vector<CommandGroup*> m_commandGroups;
    bool m_excludeGroups = true;
    std::vector<CommandDefinition*> m_commandDefinitions;
    bool m_excludeDefinitions = true;
    bool m_visibleInWorkspaceSwitcher = false;
    std::unique_ptr<EnvironmentDefinitionFacade> m_facade;
    bool m_supportOrthoWithPerspectiveFaces = true;
    /// Whether the last blocking pass was an activation's.
    bool m_blocksStand = false;
    /// The states that entered it and have not left it since, neither by a deactivation nor by a
    /// suspension: its blocks are theirs.
    std::vector<const EnvironmentState*> m_blockingStates;
    /// How often an activation showed it entered, and for which state last, so that a leaving knows
    /// whether one came since that still stands in it. The state is compared only: it may be freed.
    std::uint64_t m_timesShownEntered = 0;
    const EnvironmentState* m_lastShownEntered = nullptr;
};

/// The registered environments by id and in their order; it owns none of them.
class KV_API EnvironmentDefinitionMgr {
public:
    static EnvironmentDefinitionMgr* get();

    /// A second definition with a registered id is ignored.
    void registerEnvironmentDefinition(EnvironmentDefinition* definition);
    void unregisterEnvironmentDefinition(EnvironmentDefinition* definition);
    bool findEnvironmentDefinition(const EnvironmentDefinition* definition) const;
    EnvironmentDefinition* findEnvironmentDefinitionById(const std::wstring& id) const;
    const std::vector<EnvironmentDefinition*>& environmentDefinitions() const { return m_definitions; }
    /// False, changing nothing, unless the order is a permutation of the registered ones.
    bool orderEnvironmentDefinitions(const std::vector<EnvironmentDefinition*>& order);

    /// The active environment of the window's active asset session; negative means the active
    /// window.
    static EnvironmentDefinition* activeEnvironment(int wndIndex = -1);
    static bool isActiveEnvironmentSimResultsViewer();

    EnvironmentDefinitionMgr(const EnvironmentDefinitionMgr&) = delete;
    EnvironmentDefinitionMgr& operator=(const EnvironmentDefinitionMgr&) = delete;

private:
    EnvironmentDefinitionMgr() = default;
    ~EnvironmentDefinitionMgr() = default;

    std::map<std::wstring, EnvironmentDefinition*> m_byId;
    std::vector<EnvironmentDefinition*> m_definitions;
};

} // namespace Kv
