/*
 * Keeps sets of command definitions under group ids and tells which groups a definition is in.
 * CommandDefinition's joinCommandGroup and leaveCommandGroup come in through the manager, which
 * finds the group by its id, makes and registers it on the first join, and then changes that
 * group's set. The manager holds a map for lookups by id and a list for removing a definition from
 * all groups at once, and registering or unregistering a group touches both. A flag shared by the
 * manager and the groups tells a dying group whether there is still a manager to unregister from.
 */
#include "CommandFramework/Definitions/CommandGroup.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "Foundation/Events/EventSource.h"
#include "Foundation/Options/StandardOptionGroups.h"
#include "Foundation/TextConversion.h"

#include <algorithm>

namespace Kv {

namespace {

/// False once the manager is gone at unload: the groups it made are deleted then.
bool s_managerAlive = false;

bool showSubscribeErrors()
{
    // The option is read on the first call only, so a change to it later in the run has no effect
    // here.
    static const bool show = Kr::GeneralOptionGroup::get()->showSubscribeErrors();
    return show;
}

void reportDuplicate(const CommandDefinition* definition, const CommandGroup* group)
{
    if (!showSubscribeErrors())
        return;
    // One count runs across all groups and definitions. Duplicates met while reporting is off
    // return above and are not counted, so the first one logged says count=1.
    static int duplicates = 0;
    ++duplicates;
    // Report readers look for these texts, double blanks and missing bracket included.
    Kr::EventSource::logSubscribeError("**3  CommandGroupMgr::add [" + Kr::ToHString(definition->id())
                                           + "] is already in group:  [" + group->id()->name()
                                           + ".  count=" + std::to_string(duplicates),
                                       3, "**3 CommandGroupMgr::add, already in Group");
}

} // namespace

// Construction alone does not make a group findable by id; registerCommandGroup has to be called
// as well.
CommandGroup::CommandGroup(Kr::UniqueString* id)
    : m_id(id)
{
}

CommandGroup::CommandGroup(const CommandGroup& other)
    : Kr::Object(other)
    , m_id(other.m_id)
    , m_definitions(other.m_definitions)
{
}

CommandGroup& CommandGroup::operator=(const CommandGroup& other)
{
    m_id = other.m_id;
    m_definitions = other.m_definitions;
    return *this;
}

CommandGroup::~CommandGroup()
{
    // Without the test, a group destroyed before any manager exists would create one through get()
    // just to unregister.
    if (s_managerAlive)
        unregisterCommandGroup();
}

void CommandGroup::add(const CommandDefinition* definition)
{
    m_definitions.insert(definition);
}

void CommandGroup::remove(const CommandDefinition* definition)
{
    m_definitions.erase(definition);
}

bool CommandGroup::contains(const CommandDefinition* definition) const
{
    return m_definitions.count(definition) != 0;
}

void CommandGroup::registerCommandGroup()
{
    CommandGroupMgr::get().registerCommandGroup(this);
}

void CommandGroup::unregisterCommandGroup()
{
    CommandGroupMgr::get().unregisterCommandGroup(this);
}

// Each generated function looks its id up on the first call and hands out the same pointer from
// then on.
#define KV_GROUP_ID(FUNCTION, TEXT)                                                                                    \
    Kr::UniqueString* CommandGroup::FUNCTION()                                                                         \
    {                                                                                                                  \
        static Kr::UniqueString* const id = Kr::UniqueString::find(TEXT, true);                                        \
        return id;                                                                                                     \
    }

KV_GROUP_ID(BaseGroup, "QuorvelBaseCommands")
KV_GROUP_ID(CameraGroup, "CameraCommands")
KV_GROUP_ID(ConstructionGroup, "ConstructionCommands")
KV_GROUP_ID(DebugGroup, "DebugCommands")
KV_GROUP_ID(DocumentGroup, "DocumentCommands")
KV_GROUP_ID(TalvexAssembleGroup, "TalvexAssembleCommands")
KV_GROUP_ID(TalvexAssemblyExperienceGroup, "TalvexAssemblyExperienceCommands")
KV_GROUP_ID(TalvexSheetMetalGroup, "TalvexSheetMetalCommands")
KV_GROUP_ID(TalvexSolidGroup, "TalvexSolidCommands")
KV_GROUP_ID(TalvexSurfaceGroup, "TalvexSurfaceCommands")
KV_GROUP_ID(MenuBarGroup, "MenuBarCommands")
KV_GROUP_ID(ModelingGroup, "ModelingCommands")
KV_GROUP_ID(ModifyGroup, "ModifyCommands")
KV_GROUP_ID(NonPreemptiveGroup, "NonPreemptiveCommands")
KV_GROUP_ID(PCB3DGroup, "PCB3DCommands")
KV_GROUP_ID(PCBGroup, "PCBCommands")
KV_GROUP_ID(Package3DGroup, "Package3DCommands")
KV_GROUP_ID(PaintGroup, "PaintCommands")
KV_GROUP_ID(PatternGroup, "PatternCommands")
KV_GROUP_ID(SelectGroup, "SelectCommands")
KV_GROUP_ID(ShellGroup, "ShellCommands")
KV_GROUP_ID(SketchGroup, "SketchCommands")
KV_GROUP_ID(TestGroup, "QuorvelTestCommands")
KV_GROUP_ID(VisualAnalysisGroup, "VisualAnalysisCommands")
KV_GROUP_ID(VisualizationGroup, "VisualizationCommands")
KV_GROUP_ID(WorkspaceGroup, "WorkspaceCommands")

#undef KV_GROUP_ID

// ---------------------------------------------------------------------------------------------

CommandGroupMgr& CommandGroupMgr::get()
{
    static CommandGroupMgr manager;
    return manager;
}

CommandGroupMgr::CommandGroupMgr()
{
    s_managerAlive = true;
}

CommandGroupMgr::~CommandGroupMgr()
{
    // Cleared before the deletes, so that the group destructors do not call back into a manager
    // that is being torn down. Only groups made by add are deleted here; one registered from
    // elsewhere stays its creator's to free.
    s_managerAlive = false;
    for (CommandGroup* group : m_made)
        delete group;
}

// A null definition is allowed: the group is then found or made, and returned without a new
// member.
const CommandGroup* CommandGroupMgr::add(const CommandDefinition* definition, Kr::UniqueString* groupId)
{
    if (CommandGroup* group = findCommandGroupById(groupId)) {
        if (!definition)
            return group;
        if (group->contains(definition))
            reportDuplicate(definition, group);
        else
            group->add(definition);
        return group;
    }
    // The groups made here live until the library unloads.
    auto* group = new CommandGroup(groupId);
    m_made.push_back(group);
    // From here on, later calls with this id find the group instead of making a second one.
    group->registerCommandGroup();
    if (definition)
        group->add(definition);
    return group;
}

CommandGroup* CommandGroupMgr::findCommandGroupById(Kr::UniqueString* groupId) const
{
    const auto it = m_byId.find(groupId);
    return it == m_byId.end() ? nullptr : it->second;
}

// Joins the names in the map's order, with a separator only between them: membership in two groups
// gives text like "PaintCommands, SketchCommands", and membership in none gives an empty string.
std::string CommandGroupMgr::groupsForDef(const CommandDefinition* definition) const
{
    std::string text;
    for (const auto& [id, group] : m_byId) {
        if (!group->contains(definition))
            continue;
        if (!text.empty())
            text += ", ";
        text += id->name();
    }
    return text;
}

void CommandGroupMgr::registerCommandGroup(CommandGroup* group)
{
    // A later group with the same id replaces the earlier one for lookups, while the list keeps
    // both.
    m_byId[group->id()] = group;
    m_groups.push_back(group);
}

void CommandGroupMgr::unregisterCommandGroup(CommandGroup* group)
{
    m_byId.erase(group->id());
    const auto it = std::find(m_groups.begin(), m_groups.end(), group);
    if (it != m_groups.end())
        m_groups.erase(it);
}

// Groups left empty by this stay registered, so a later join reuses them.
void CommandGroupMgr::remove(const CommandDefinition* definition)
{
    for (CommandGroup* group : m_groups)
        group->remove(definition);
}

void CommandGroupMgr::remove(const CommandDefinition* definition, Kr::UniqueString* groupId)
{
    // A null id means every listed group, so leaveCommandGroup(nullptr) takes the definition out
    // of all of them.
    if (!groupId) {
        remove(definition);
        return;
    }
    CommandGroup* group = findCommandGroupById(groupId);
    // An unknown id changes nothing, and a lookup does not create the group as add would.
    if (group && std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end())
        group->remove(definition);
}

} // namespace Kv
