#pragma once

#include "Common/Export.h"
#include "Foundation/Tasks/Task.h"

#include <vector>

namespace Kv {

class CommandBase;

/// Deletes the commands handed to it once they are no longer garbage-collection candidates. It
/// runs again on every pass of its task list until it holds no command. Commands deleted by other
/// means leave it through their destructors.
class KV_API CommandGarbageCollectionTask : public Kr::Task {
    KR_INTERFACE(Kv::CommandGarbageCollectionTask, Kr::Task)

public:
    explicit CommandGarbageCollectionTask(CommandBase* command);
    ~CommandGarbageCollectionTask() override;

    /// Lists a command once.
    void add(CommandBase* command);
    /// A command deleted by other means leaves the list; during a run it is only skipped.
    void remove(CommandBase* command);
    bool contains(const CommandBase* command) const;
    bool executing() const { return m_executing; }
    const std::vector<CommandBase*>& commands() const { return m_commands; }

    bool onExecute() override;

private:
    std::vector<CommandBase*> m_commands;
    /// Commands handed over while a run walks the list; they wait for the next run.
    std::vector<CommandBase*> m_arrived;
    bool m_executing = false;
};

/// The identities of the tasks that run a command on a later pass of the task list. Their classes
/// stay private to the source that queues them.
Kr::InterfaceIdentity implicitApplyCommandTaskIdentity();
Kr::InterfaceIdentity implicitCancelCommandTaskIdentity();
Kr::InterfaceIdentity sequenceCommandTaskIdentity();
Kr::InterfaceIdentity spawnCommandTaskIdentity();

} // namespace Kv
