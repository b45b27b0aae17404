#pragma once

#include "CommandFramework/CommandDefinition.h"

#include <boost/uuid/uuid.hpp>

namespace MyCommands {

/// While it lives, the definition "HoleRowCommand": pick the plate, choose how many holes (1 to
/// 6) and their spacing, give each hole its diameter in the table, whose rows follow the count,
/// and the plate gets the row of holes as one undo step. The count and the spacing are kept in
/// presets, in a preset set registered while the definition lives; the command starts with the
/// user's default preset.
class HoleRowDefinition final : public Kv::CommandDefinition {
public:
    HoleRowDefinition();
    /// Takes the preset set back: the add-in's library is closed after its definitions go.
    ~HoleRowDefinition() override;

    /// The uuid of the command's preset set, which the definition registers while it lives.
    static const boost::uuids::uuid& presetsId();

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override;
};

} // namespace MyCommands
