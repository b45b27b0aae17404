/*
 * Answers the questions and requests that session, environment and selection code put to the
 * command framework, through three adapters installed by the constructor at the end. The adapters
 * hold no state of their own: they forward to the manager or session they are handed, or look up
 * the definition and group registries at the moment of the call. A result therefore reflects the
 * command or definition current at that call and may differ at the next.
 */
#include "CommandFramework/CommandsForSessions.h"

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Definitions/CommandGroup.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Selections/SelectionCommands.h"
#include "Sessions/AssetSession.h"
#include "Sessions/Environments/EnvironmentCommands.h"
#include "Sessions/SessionCommands.h"

#include "Model/Selections/Selection.h"

#include <vector>

namespace Kv {

namespace {

// Managers are owned by the caller, which gets one from makeCommandMgr and hands it back to
// destroyCommandMgr. The calls between go straight to the pointer, so it must be non-null and
// still alive.
class FrameworkSessionCommands final : public SessionCommands {
public:
    void makeCommandMgr(AssetSession* session, CommandMgr*& made) override { CommandMgr::make(session, made); }
    void destroyCommandMgr(CommandMgr* manager) override { CommandMgr::destroy(manager); }

    void begin(CommandMgr* manager) override { manager->begin(); }
    void activate(CommandMgr* manager) override { manager->activate(); }
    void postActivate(CommandMgr* manager) override { manager->postActivate(); }
    void suspend(CommandMgr* manager) override { manager->suspend(); }
    void resume(CommandMgr* manager) override { manager->resume(); }
    void end(CommandMgr* manager) override { manager->end(); }

    void cancelActiveCommand(CommandMgr* manager) override
    {
        // Ends one command at most: a command that becomes active once this one is gone is left
        // running.
        if (auto* command = manager->activeCommand())
            command->destroy(CommandBase::eCancelled);
    }

    void afterCalls(CommandMgr* manager, std::function<void()> work) override { manager->afterCalls(std::move(work)); }

    bool idle() override { return CommandMgr::idle(); }

    void cancelRunningCommand() override
    {
        CommandDefinitionMgr::get()->executeCancelCommand(CommandContext::eMouseEvent, true);
    }

    void invalidateDefinitionStates(const char* caller) override { CommandDefinitionMgr::invalidateOld(caller); }
};

class FrameworkEnvironmentCommands final : public EnvironmentCommands {
public:
    CommandDefinition* findDefinition(const std::wstring& id) override
    {
        return CommandDefinitionMgr::get()->findCommandDefinitionById(id);
    }

    CommandGroup* findGroup(Kr::UniqueString* id, bool make) override
    {
        auto& groups = CommandGroupMgr::get();
        auto* group = groups.findCommandGroupById(id);
        if (!group && make) {
            groups.add(nullptr, id);
            // Looked up again so that the caller gets the group as the registry holds it. Without
            // make, an unknown id yields null and adds nothing.
            group = groups.findCommandGroupById(id);
        }
        return group;
    }

    bool groupContains(const CommandGroup* group, const CommandDefinition* definition) override
    {
        return group->contains(definition);
    }

    // Flips the governed definitions when activating, but only lifts blocks otherwise. With A
    // blocked and B not, both governed, activating unblocks A and blocks B; with activating false,
    // A is unblocked and B stays as it was.
    void applyBlocking(const Governs& governs, bool activating) override
    {
        auto* registry = CommandDefinitionMgr::get();
        if (!registry)
            return;
        // Blocking marks states for re-evaluation, which may change the registry's vector.
        const std::vector<CommandDefinition*> definitions = registry->commandDefinitions(false);
        for (auto* definition : definitions) {
            // Read before governs is called, so the choice below rests on the state from before
            // that callback ran.
            const bool wasBlocked = definition->isBlocked();
            if (!governs(definition))
                continue;
            if (wasBlocked)
                definition->unblock();
            else if (activating)
                definition->block();
        }
    }

    void environmentChanged() override
    {
        if (auto* registry = CommandDefinitionMgr::get())
            registry->environmentChanged();
    }
};

class FrameworkSelectionCommands final : public SelectionCommands {
public:
    Kr::ISelectionMorpher* selectionMorpher(AssetSession* session) override
    {
        auto* command = activeCommand(session);
        return command ? command->selectionMorpher() : nullptr;
    }

    // The owner is the active command itself, the same one selectionMorpher asks. The two calls
    // look it up separately, so their answers belong together only while the active command stays
    // the same.
    const Lifetime* morpherOwner(AssetSession* session) override { return activeCommand(session); }

    Kr::StrongRef<Kr::Selection> filterSelection(AssetSession* session, const Kr::StrongRef<Kr::Selection>& selection,
                                                 Kr::SelectionFilterContext* context) override
    {
        auto* command = activeCommand(session);
        // With no active command the selection passes through unfiltered, as the same reference.
        return command ? command->filterSelection(selection.get(), context) : selection;
    }

    std::optional<std::wstring> commandDefinitionId(Kr::EventSite* site) override
    {
        // A null site, or one that is not a command definition, gives no value, which differs from
        // a definition whose id is empty.
        auto* definition = dynamic_cast<CommandDefinition*>(site);
        return definition ? std::optional<std::wstring>(definition->id()) : std::nullopt;
    }

private:
    // Yields null when the session, its manager or a running command is absent, so the callers
    // above need just one check.
    static CommandBase* activeCommand(AssetSession* session)
    {
        auto* manager = session ? session->commandManager() : nullptr;
        return manager ? manager->activeCommand() : nullptr;
    }
};

} // namespace

CommandsForSessions::CommandsForSessions()
{
    // Each installation has a different type; wrapping it as an AnyObject lets one container own
    // all three.
    m_installations.add(makeAnyObject<HookInstallation<FrameworkSessionCommands, SessionCommands>>());
    m_installations.add(makeAnyObject<HookInstallation<FrameworkEnvironmentCommands, EnvironmentCommands>>());
    m_installations.add(makeAnyObject<HookInstallation<FrameworkSelectionCommands, SelectionCommands>>());
}

CommandsForSessions::~CommandsForSessions() = default;

} // namespace Kv
