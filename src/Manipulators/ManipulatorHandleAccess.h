#pragma once

#include "CommandFramework/CommandHandleAccess.h"
#include "Common/Export.h"

namespace Kv {

/// How the command framework reaches the handles. The one instance installs itself while the
/// library loads.
class KV_API ManipulatorHandleAccess final : public CommandHandleAccess {
public:
    constexpr ManipulatorHandleAccess() = default;

    void releaseActiveHandle(const InteractiveCommandBase* command) const override;
    bool hasHandle(const CommandInputBase* input) const override;
};

} // namespace Kv
