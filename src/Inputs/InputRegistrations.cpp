#include "Inputs/InputRegistrations.h"

#include "CommandFramework/CommandInputSetEvents.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/ButtonCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/Choices/MessageBoxCommandInput.h"
#include "Inputs/Choices/MultiSelectCommandInput.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/InputEventTextCommands.h"
#include "Inputs/JSON/InputInterfaces.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Inputs/Selection/SelectionInputRevalidation.h"
#include "Inputs/Selection/SelectionInputStepCache.h"
#include "Inputs/Tables/TableCIWrapper.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Text/SeparatorCommandInput.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/Text/TabBarCommandInput.h"
#include "Inputs/ToolProperties/ToolPropertiesCommandInput.h"
#include "Inputs/Values/CoupledAngleValueCommandInput.h"
#include "Inputs/Values/FlipCommandInput.h"
#include "Inputs/Values/HandleValueCommandInputs.h"
#include "Inputs/Values/OneDGridCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"

namespace Kv {

#define KV_REGISTER(CLASS) #CLASS, &CLASS::queryInterfaceOrGetInterfaces

InputRegistrations::InputRegistrations()
    : angleValueInterface(KV_REGISTER(Kv::AngleValueCommandInput))
    , angleEventInterface(KV_REGISTER(Kv::AngleCommandInputEvent))
    , boolValueInterface(KV_REGISTER(Kv::BoolValueCommandInput))
    , boolSelectionInterface(KV_REGISTER(Kv::BoolValueSelection))
    , buttonInterface(KV_REGISTER(Kv::ButtonCommandInput))
    , circularAngleInterface(KV_REGISTER(Kv::CircularAngleCommandInput))
    , circularCountInterface(KV_REGISTER(Kv::CircularCountCommandInput))
    , recentlyUsedTexts([] {
        CommandInputBase::mruValueCmdStr();
        CommandInputBase::mruSeparatorCmdStr();
        CommandInputBase::commandOrdering();
    })
    , commandInputBaseInterface(KV_REGISTER(Kv::CommandInputBase))
    , groupInterface(KV_REGISTER(Kv::CommandInputGroup))
    , groupMoreCommand(L"Commands", L"CommandInputTriggerGroupMoreCommandEvent",
                       L"Fire CommandInput TriggerGroupMoreCommand Event", &replayGroupMoreCommand, {}, false, false,
                       Kr::MCPCmdType::Standard)
    , groupButtonCommand(L"Commands", L"CommandInputQueryGroupButtonCommandEvent",
                         L"Fire CommandInput TriggerGroupButtonCommand Event", &replayGroupButtonCommand, {}, false,
                         false, Kr::MCPCmdType::Standard)
    , groupBaseInterface(KV_REGISTER(Kv::CommandInputGroupBase))
    , groupEndInterface(KV_REGISTER(Kv::GroupEnd))
    , groupStartInterface(KV_REGISTER(Kv::GroupStart))
    , commandInputSetInterface(KV_REGISTER(Kv::CommandInputSet))
    , coupledAngleInterface(KV_REGISTER(Kv::CoupledAngleValueCommandInput))
    , dropDownInterface(KV_REGISTER(Kv::DropDownValueCommandInput))
    , beginValueChangeEventInterface(KV_REGISTER(Kv::DropDownInputBeginValueChangeEvent))
    , prepareListEventInterface(KV_REGISTER(Kv::DropDownInputPrepareListEvent))
    , menuCanceledEventInterface(KV_REGISTER(Kv::DropDownInputMenuCanceledEvent))
    , onHoverEventInterface(KV_REGISTER(Kv::DropDownInputOnHoverEvent))
    , pushButtonEventInterface(KV_REGISTER(Kv::DropDownInputPushButtonStateChanged))
    , editDeleteEventInterface(KV_REGISTER(Kv::DropDownInputEditDeleteButtonClicked))
    , itemAsButtonEventInterface(KV_REGISTER(Kv::DropDownInputItemAsButtonClicked))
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
    , commandInputSetEventInterface(KV_REGISTER(Kv::CommandInputSetEvent))
    , filletValueInterface(KV_REGISTER(Kv::FilletValueCommandInput))
    , filletValueEventInterface(KV_REGISTER(Kv::FilletValueCommandInputEvent))
    , flipInterface(KV_REGISTER(Kv::FlipCommandInput))
    , expressionValidatorInterface(KV_REGISTER(Kv::IExpressionValidator))
    , inputToJSONInterface(KV_REGISTER(Kv::IInputToJSON))
    , messageBoxInterface(KV_REGISTER(Kv::MessageBoxCommandInput))
    , multiSelectInterface(KV_REGISTER(Kv::MultiSelectCommandInput))
    , oneDGridInterface(KV_REGISTER(Kv::OneDGridCommandInput))
    , rangeFloatInterface(KV_REGISTER(Kv::RangeCommandFloatInput))
    , rangeIntInterface(KV_REGISTER(Kv::RangeCommandIntInput))
    , realValueTables([] {
        RealValueCommandInput::transientExpressions();
        RealValueCommandInput::definedParameterNames();
        RealValueCommandInput::parameterRenames();
    })
    , realValueInterface(KV_REGISTER(Kv::RealValueCommandInput))
    , revalidationTaskInterface(KV_REGISTER(Kv::RevalidateSelectionStateTask))
    , advancedDirectSelectionEventInterface(KV_REGISTER(Kv::AdvancedDirectSelectionButtonClicked))
    , defaultSelectionText([] { defaultSelectionInputText(); })
    , selectionInputInterface(KV_REGISTER(Kv::SelectionCommandInput))
    , preChangeEventInterface(KV_REGISTER(Kv::SelectionInputPreChangeEvent))
    , querySelectPermittedEventInterface(KV_REGISTER(Kv::SelectionInputQuerySelectPermittedEvent))
    , queryUnSelectPermittedEventInterface(KV_REGISTER(Kv::SelectionInputQueryUnSelectPermittedEvent))
    , preselectionEventInterface(KV_REGISTER(Kv::SelectionInputPreselectionEvent))
    , stateChangeEventInterface(KV_REGISTER(Kv::SelectionInputStateChangeEvent))
    , stepCacheInterface(KV_REGISTER(Kv::SelectionInputCommandStepCache))
    , textHandlerInterface(KV_REGISTER(Kv::IChangeSelectionInputTextHandler))
    , preActivateEventInterface(KV_REGISTER(Kv::SelectionInputPreActivateEvent))
    , transcriptEntryDelegateEventInterface(KV_REGISTER(Kv::SelectionInputTranscriptEntryDelegateEvent))
    , transcriptExtractionDelegateEventInterface(
          KV_REGISTER(Kv::SelectionInputTranscriptSelectionExtractionDelegateEvent))
    , separatorInterface(KV_REGISTER(Kv::SeparatorCommandInput))
    , stringBaseInterface(KV_REGISTER(Kv::StringCommandInputBase))
    , stringInterface(KV_REGISTER(Kv::StringCommandInput))
    , tabInterface(KV_REGISTER(Kv::TabCommandInput))
    , tabBarInterface(KV_REGISTER(Kv::TabBarCommandInput))
    , tableText([] { tableTextInput(); })
    , tableInterface(KV_REGISTER(Kv::TableCommandInput))
    , textAreaColor([] { TextAreaCommandInputUIData::startingTextColor(); })
    , textAreaBaseInterface(KV_REGISTER(Kv::TextAreaCommandInputBase))
    , textAreaInterface(KV_REGISTER(Kv::TextAreaCommandInput))
    , toolPropertiesInterface(KV_REGISTER(Kv::ToolPropertiesCommandInput))
    , addInToolbarNameInterface(KV_REGISTER(Kv::IAddInToolbarName))
{
}

#undef KV_REGISTER

} // namespace Kv
