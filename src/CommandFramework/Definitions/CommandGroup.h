#pragma once

#include "Common/Export.h"
#include "Foundation/Object.h"

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace Kv {

class CommandDefinition;

/// A named set of command definitions ("CameraCommands", "SketchCommands"), so that code can ask
/// whether a definition belongs to it. Made by `CommandGroupMgr::add`; it does not own its members.
class KV_API CommandGroup : public Kr::Object {
    KR_INTERFACE(Kv::CommandGroup, Kr::Object)

public:
    CommandGroup(const CommandGroup& other);
    CommandGroup& operator=(const CommandGroup& other);
    /// Leaves the group manager.
    ~CommandGroup() override;

    Kr::UniqueString* id() const { return m_id; }
    const std::unordered_set<const CommandDefinition*>& commandDefs() const { return m_definitions; }
    void add(const CommandDefinition* definition);
    void remove(const CommandDefinition* definition);
    bool contains(const CommandDefinition* definition) const;
    void registerCommandGroup();
    void unregisterCommandGroup();

    // Ids of the well-known groups.
    static Kr::UniqueString* BaseGroup();
    static Kr::UniqueString* CameraGroup();
    static Kr::UniqueString* ConstructionGroup();
    static Kr::UniqueString* DebugGroup();
    static Kr::UniqueString* DocumentGroup();
    static Kr::UniqueString* TalvexAssembleGroup();
    static Kr::UniqueString* TalvexAssemblyExperienceGroup();
    static Kr::UniqueString* TalvexSheetMetalGroup();
    static Kr::UniqueString* TalvexSolidGroup();
    static Kr::UniqueString* TalvexSurfaceGroup();
    static Kr::UniqueString* MenuBarGroup();
    static Kr::UniqueString* ModelingGroup();
    static Kr::UniqueString* ModifyGroup();
    static Kr::UniqueString* NonPreemptiveGroup();
    static Kr::UniqueString* PCB3DGroup();
    static Kr::UniqueString* PCBGroup();
    static Kr::UniqueString* Package3DGroup();
    static Kr::UniqueString* PaintGroup();
    static Kr::UniqueString* PatternGroup();
    static Kr::UniqueString* SelectGroup();
    static Kr::UniqueString* ShellGroup();
    static Kr::UniqueString* SketchGroup();
    static Kr::UniqueString* TestGroup();
    static Kr::UniqueString* VisualAnalysisGroup();
    static Kr::UniqueString* VisualizationGroup();
    static Kr::UniqueString* WorkspaceGroup();

protected:
    friend class CommandGroupMgr;
    explicit CommandGroup(Kr::UniqueString* id);

private:
    Kr::UniqueString* m_id;
    std::unordered_set<const CommandDefinition*> m_definitions;
};

/// The registry of command groups, by id. A group leaves it when it is destroyed; the groups that
/// `add` made are deleted when the library unloads.
class KV_API CommandGroupMgr {
public:
    static CommandGroupMgr& get();

    /// Adds the definition to the group of the id, making and registering the group when there is
    /// none; a null definition is not added. Answers the group.
    const CommandGroup* add(const CommandDefinition* definition, Kr::UniqueString* groupId);
    CommandGroup* findCommandGroupById(Kr::UniqueString* groupId) const;
    const std::vector<CommandGroup*>& commandGroups() const { return m_groups; }
    /// The ids of the groups holding the definition, joined by ", ".
    std::string groupsForDef(const CommandDefinition* definition) const;
    void registerCommandGroup(CommandGroup* group);
    void unregisterCommandGroup(CommandGroup* group);
    /// From every group.
    void remove(const CommandDefinition* definition);
    /// From the group of the id; from every group when the id is null.
    void remove(const CommandDefinition* definition, Kr::UniqueString* groupId);

    CommandGroupMgr(const CommandGroupMgr&) = delete;
    CommandGroupMgr& operator=(const CommandGroupMgr&) = delete;

private:
    CommandGroupMgr();
    virtual ~CommandGroupMgr();

    std::map<Kr::UniqueString*, CommandGroup*> m_byId;
    std::vector<CommandGroup*> m_groups;
    /// The groups `add` made, deleted with the manager.
    std::vector<CommandGroup*> m_made;
};

} // namespace Kv
