#pragma once

// What the selection input registers while the library loads, undone in reverse when it unloads.

#include "Common/Export.h"
#include "Foundation/Object.h"
#include "Inputs/JSON/JSONToInputFactory.h"

namespace Kv {

/// Makes selection inputs from descriptions of the type "select": "prompt", "min", "max" and
/// "filters" (names of selection filters; unknown names are skipped). The inputs always filter at
/// command level. Never fails: a description of the wrong shape gives the defaults.
class KV_API JSONToSelectionCommandInputFactory final : public JSONToInputFactory {
public:
    JSONToSelectionCommandInputFactory();

protected:
    CommandInputBase* onMakeCommandInput(const Kr::JSONNode& description, CommandInputSet* set, std::uint32_t id,
                                         Info* info, std::wstring* error) override;
};

/// The start-up list's member for the selection input, its events, its step cache, its text
/// handler, its revalidation task and its JSON factory, in their load order.
struct KV_API SelectionInputRegistrations {
    SelectionInputRegistrations();
    SelectionInputRegistrations(const SelectionInputRegistrations&) = delete;
    SelectionInputRegistrations& operator=(const SelectionInputRegistrations&) = delete;

    Kr::InterfaceRegister revalidationTaskInterface;
    Kr::InterfaceRegister advancedDirectSelectionEventInterface;
    Kr::InterfaceRegister selectionInputInterface;
    JSONToSelectionCommandInputFactory jsonFactory;
    Kr::InterfaceRegister preChangeEventInterface;
    Kr::InterfaceRegister querySelectPermittedEventInterface;
    Kr::InterfaceRegister queryUnSelectPermittedEventInterface;
    Kr::InterfaceRegister preselectionEventInterface;
    Kr::InterfaceRegister stateChangeEventInterface;
    Kr::InterfaceRegister stepCacheInterface;
    Kr::InterfaceRegister textHandlerInterface;
    Kr::InterfaceRegister preActivateEventInterface;
    Kr::InterfaceRegister transcriptEntryDelegateEventInterface;
    Kr::InterfaceRegister transcriptExtractionDelegateEventInterface;
};

} // namespace Kv
