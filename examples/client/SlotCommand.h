#pragma once

#include "CommandFramework/CommandDefinition.h"

namespace MyCommands {

/// While it lives, the definition "SlotCommand": pick the plate, give the slot a length (typed, or
/// dragged with its handle), choose round or square ends and whether it goes through the plate,
/// and the plate gets the slot, previewed while the dialog is open and kept as one undo step.
class SlotDefinition final : public Kv::CommandDefinition {
public:
    SlotDefinition();

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override;
};

} // namespace MyCommands
