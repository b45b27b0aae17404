#pragma once

#include "CommandFramework/Events/CommandInputSetEvents.h"
#include "Common/Export.h"

#include <memory>
#include <string>
#include <vector>

namespace Kv {

class CommandInputBase;

/// The process-wide list of the inputs that belong to some input set, kept from the input-set
/// events, so that code that knows only an input's key can find it when the active set does not
/// have it. The list exists only while somebody holds it; inputs added while nobody does are not
/// listed later.
class KV_API RegisteredCmdInputs : public CommandInputSetEventSite {
public:
    /// The live instance, or a new, empty one subscribed to every input set.
    static std::shared_ptr<RegisteredCmdInputs> make();
    /// The first listed input whose Info key equals KEY; inputs without an Info never match. Null
    /// without a live instance. Not owned by the caller.
    static CommandInputBase* cmdInput(const std::wstring& key);

    RegisteredCmdInputs(const RegisteredCmdInputs&) = delete;
    RegisteredCmdInputs& operator=(const RegisteredCmdInputs&) = delete;
    ~RegisteredCmdInputs() override;

    /// Lists added inputs (as often as they are added) and drops removed ones.
    void onCommandInputSetEvent(CommandInputSetEvent* event) override;

private:
    RegisteredCmdInputs() = default;

    static std::weak_ptr<RegisteredCmdInputs> s_pOneAndOnly;
    std::vector<CommandInputBase*> m_inputs;
};

} // namespace Kv
