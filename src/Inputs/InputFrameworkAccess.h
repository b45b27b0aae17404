/*
 * Declares the bridge by which the command framework works with sets and inputs through the
 * CommandInputAccess interface alone. The functions are const even where they change a set or
 * input, because the constness covers only the bridge, which has no data members.
 */
#pragma once

#include "CommandFramework/Interactive/CommandInputAccess.h"
#include "Common/Export.h"

namespace Kv {

/// How the command framework reaches the inputs: each function forwards to the set or input. The
/// input framework's member of the start-up list owns the one instance and installs it.
class KV_API InputFrameworkAccess final : public CommandInputAccess {
public:
    CommandInputSet* makeSet(InteractiveCommandBase* command) const override;
    void destroy(CommandInputSet* set) const override;
    const Kr::Object* asObject(const CommandInputSet* set) const override;
    // The vector is the caller's own, while the inputs it points to are not.
    std::vector<CommandInputBase*> inputs(const CommandInputSet* set) const override;
    void tellInputs(CommandInputSet* set, const std::function<void(CommandInputBase*)>& tell) const override;
    void begin(CommandInputSet* set) const override;
    void end(CommandInputSet* set) const override;
    void suspend(CommandInputSet* set) const override;
    void resume(CommandInputSet* set) const override;
    bool valid(const CommandInputSet* set) const override;
    bool destroyed(const CommandInputSet* set) const override;
    const Lifetime* lifetime(const CommandInputSet* set) const override;
    void resetExecutionSequences(CommandInputSet* set) const override;

    // This name and lifetime are overloaded for sets and inputs, and the argument's static type
    // picks the version. A bare nullptr would be ambiguous, so a null must be passed as a typed
    // pointer.
    const Kr::Object* asObject(const CommandInputBase* input) const override;
    bool waitsToBeFreed(const CommandInputBase* input) const override;
    const Lifetime* lifetime(const CommandInputBase* input) const override;
    void managesHUDAndManipulator(CommandInputBase* input, bool value) const override;
    void preCommandEndNotification(CommandInputBase* input, bool committing) const override;
    std::wstring toString(const CommandInputBase* input) const override;
    std::vector<CommandInputBase*> childCommandInputs(CommandInputBase* input, bool recursive) const override;
    bool selectionDependant(const CommandInputBase* input) const override;
    bool enabled(const CommandInputBase* input) const override;
    void enable(CommandInputBase* input) const override;
    void disable(CommandInputBase* input) const override;
    void hide(CommandInputBase* input) const override;

    // Works from the event alone, without asking a set or input.
    EventKind kind(const CommandInputEvent* event) const override;
};

} // namespace Kv
