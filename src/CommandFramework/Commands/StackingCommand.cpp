/*
 * Puts a stacking command in the interactive category during construction and reports its type as
 * ordinary unless a subclass overrides that.
 */
#include "CommandFramework/Commands/StackingCommand.h"

namespace Kv {

StackingCommand::StackingCommand(CommandDefinition* definition, const CommandContext* context)
    : CommandBase(definition, context)
{
    commandCategory(eInteractiveCategory);
}

StackingCommand::~StackingCommand() = default;

CommandBase::ECommandType StackingCommand::commandType() const
{
    return eOrdinary;
}

} // namespace Kv
