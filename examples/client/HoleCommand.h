#pragma once

#include "CommandFramework/CommandDefinition.h"

namespace MyCommands {

/// While it lives, the definition "HoleCommand": pick the plate, type a diameter, and the plate
/// gets a hole of that diameter, previewed while the dialog is open and kept as one undo step.
class HoleDefinition final : public Kv::CommandDefinition {
public:
    HoleDefinition();

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override;
};

} // namespace MyCommands
