#pragma once

#include "CommandFramework/Commands/CommandBase.h"
#include "Common/Export.h"

namespace Kv {

/// The base of commands that the manager stacks on top of the running command (category 1,
/// type 0). It answers the interfaces of `CommandBase`.
class KV_API StackingCommand : public CommandBase {
public:
    StackingCommand(CommandDefinition* definition, const CommandContext* context);
    ~StackingCommand() override;

    ECommandType commandType() const override;
};

} // namespace Kv
