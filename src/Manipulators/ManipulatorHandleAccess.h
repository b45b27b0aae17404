#pragma once

#include "CommandFramework/Interactive/CommandHandleAccess.h"
#include "Common/Export.h"
#include "Inputs/Values/InputHandleAccess.h"

namespace Kv {

/// How the command framework and the inputs reach the handles. The handles' member of the start-up
/// list owns the one instance and installs it as both.
class KV_API ManipulatorHandleAccess final : public CommandHandleAccess, public InputHandleAccess {
public:
    void releaseActiveHandle(const InteractiveCommandBase* command) const override;
    bool hasHandle(const CommandInputBase* input) const override;
    const Kr::Object* asObject(const Manipulator* handle) const override;

    void destroy(Manipulator* handle) const override;
    void destroyEach(const std::vector<Manipulator*>& handles, const void* key) const override;
    bool isActiveManipulator(const Manipulator* handle) const override;
    void visible(Manipulator* handle, bool show, bool flag) const override;
    void requeryPlacementData(Manipulator* handle) const override;
    void usesPreview(Manipulator* handle, bool usesPreview) const override;
    void whenGone(Manipulator* handle, const void* key, std::function<void()> gone) const override;
    void stopWatching(Manipulator* handle, const void* key) const override;
    void nameInput(ManipulatorPlacementData& record, const std::wstring* hudName,
                   CommandInputBase& input) const override;
    void forgetInput(ManipulatorPlacementData& record, const CommandInputBase& input) const override;
};

} // namespace Kv
