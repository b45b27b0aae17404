#include "Inputs/InputRegistrations.h"

#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/InputEventTextCommands.h"

namespace Kv {

#define KV_REGISTER(CLASS) #CLASS, &CLASS::queryInterfaceOrGetInterfaces

InputRegistrations::InputRegistrations()
    : commandInputBaseInterface(KV_REGISTER(Kv::CommandInputBase))
    , groupMoreCommand(L"Commands", L"CommandInputTriggerGroupMoreCommandEvent",
                       L"Fire CommandInput TriggerGroupMoreCommand Event", &replayGroupMoreCommand, {}, false, false,
                       Kr::MCPCmdType::Standard)
    , groupButtonCommand(L"Commands", L"CommandInputQueryGroupButtonCommandEvent",
                         L"Fire CommandInput TriggerGroupButtonCommand Event", &replayGroupButtonCommand, {}, false,
                         false, Kr::MCPCmdType::Standard)
    , commandInputSetInterface(KV_REGISTER(Kv::CommandInputSet))
    , commandInputEventInterface(KV_REGISTER(Kv::CommandInputEvent))
    , activateChangeEventInterface(KV_REGISTER(Kv::CommandInputActivateChangeEvent))
    , configuredChangeEventInterface(KV_REGISTER(Kv::CommandInputConfiguredChangeEvent))
    , visibilityChangeEventInterface(KV_REGISTER(Kv::CommandInputVisibilityChangeEvent))
    , enabledChangeEventInterface(KV_REGISTER(Kv::CommandInputEnabledChangeEvent))
    , valueChangeEventInterface(KV_REGISTER(Kv::CommandInputValueChangeEvent))
    , validityChangedEventInterface(KV_REGISTER(Kv::CommandInputValidityChangedEvent))
    , manipulatorPlacementQueryEventInterface(KV_REGISTER(Kv::CommandInputManipulatorPlacementQueryEvent))
    , queryMRUCommandEventInterface(KV_REGISTER(Kv::CommandInputQueryMRUCommandEvent))
    , triggerMRUCommandEventInterface(KV_REGISTER(Kv::CommandInputTriggerMRUCommandEvent))
    , hoverEventInterface(KV_REGISTER(Kv::CommandInputHoverEvent))
    , focusChangeEventInterface(KV_REGISTER(Kv::CommandInputFocusChangeEvent))
    , cellClickedEventInterface(KV_REGISTER(Kv::CommandInputCellClickedEvent))
    , cellDoubleClickedEventInterface(KV_REGISTER(Kv::CommandInputCellDoubleClickedEvent))
    , cellRightClickedEventInterface(KV_REGISTER(Kv::CommandInputCellRightClickedEvent))
    , lockChangedEventInterface(KV_REGISTER(Kv::CommandInputLockChangedEvent))
    , adjustWidgetSizeEventInterface(KV_REGISTER(Kv::WidgetCommandInputAdjustWidgetSizeEvent))
    , adjustWidgetHeightEventInterface(KV_REGISTER(Kv::WidgetCommandInputAdjustWidgetHeightEvent))
    , backingScaleFactorEventInterface(KV_REGISTER(Kv::WidgetCommandInputBackingScaleFactorEvent))
    , queryGroupMoreCommandEventInterface(KV_REGISTER(Kv::CommandInputQueryGroupMoreCommandEvent))
    , triggerGroupMoreCommandEventInterface(KV_REGISTER(Kv::CommandInputTriggerGroupMoreCommandEvent))
    , tableMenuActionClickedEventInterface(KV_REGISTER(Kv::CommandInputTableMenuActionClickedEvent))
    , sameLineCheckBoxEventInterface(KV_REGISTER(Kv::CommandInputSameLineCheckBoxEvent))
    , queryGroupButtonCommandEventInterface(KV_REGISTER(Kv::CommandInputQueryGroupButtonCommandEvent))
    , groupHeaderRenameEventInterface(KV_REGISTER(Kv::CommandInputGroupHeaderRenameEvent))
    , tableRowAddedEventInterface(KV_REGISTER(Kv::CommandInputTableRowAddedEvent))
    , tableRowRemovedEventInterface(KV_REGISTER(Kv::CommandInputTableRowRemovedEvent))
    , tableRowActivatedEventInterface(KV_REGISTER(Kv::CommandInputTableRowActivatedEvent))
    , postRowDataActivatedEventInterface(KV_REGISTER(Kv::CommandInputPostRowDataActivatedEvent))
{
}

#undef KV_REGISTER

} // namespace Kv
