#pragma once

// What the command-input framework registers while the library loads, undone in reverse when it
// unloads.

#include "Common/BuiltAtLoad.h"
#include "Common/Export.h"
#include "Foundation/Object.h"
#include "Foundation/Text/TextCommand.h"
#include "Inputs/Choices/ChoiceJSONFactories.h"
#include "Inputs/Selection/SelectionJSONFactory.h"
#include "Inputs/SelectionInputBridge.h"
#include "Inputs/TextArea/TextAreaCommandInput.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Inputs/Values/CircularValueCommandInputs.h"
#include "Inputs/Values/RealValueJSONFactories.h"

namespace Kv {

/// The start-up list's member for the whole input framework: the identity of every input, input
/// event and input interface, the nine JSON-to-input factories, the text commands that replay
/// input events, and the module texts and tables that inputs read later. The members are built in
/// the order they are declared, file by file of the framework, and destroyed in reverse.
struct KV_API InputRegistrations {
    InputRegistrations();
    InputRegistrations(const InputRegistrations&) = delete;
    InputRegistrations& operator=(const InputRegistrations&) = delete;

    // Angle input.
    AngleManipulatorEventCommandRegistration angleManipulatorEventCommand;
    Kr::InterfaceRegister angleValueInterface;
    Kr::InterfaceRegister angleEventInterface;
    // Check box, button and circular inputs.
    Kr::InterfaceRegister boolValueInterface;
    JSONToBoolValueCommandInputFactory boolFactory;
    Kr::InterfaceRegister boolSelectionInterface;
    Kr::InterfaceRegister buttonInterface;
    Kr::InterfaceRegister circularAngleInterface;
    JSONToCircularCountCommandInputFactory circularCountFactory;
    Kr::InterfaceRegister circularCountInterface;
    // The input base and its recently-used items.
    BuiltAtLoad recentlyUsedTexts;
    Kr::InterfaceRegister commandInputBaseInterface;
    // Groups and the input set.
    Kr::InterfaceRegister groupInterface;
    Kr::FunctionTextCommand groupMoreCommand;
    Kr::FunctionTextCommand groupButtonCommand;
    Kr::InterfaceRegister groupBaseInterface;
    Kr::InterfaceRegister groupEndInterface;
    Kr::InterfaceRegister groupStartInterface;
    Kr::InterfaceRegister commandInputSetInterface;
    Kr::InterfaceRegister coupledAngleInterface;
    // Drop-down input.
    Kr::InterfaceRegister dropDownInterface;
    Kr::InterfaceRegister beginValueChangeEventInterface;
    Kr::InterfaceRegister prepareListEventInterface;
    Kr::InterfaceRegister menuCanceledEventInterface;
    Kr::InterfaceRegister onHoverEventInterface;
    Kr::InterfaceRegister pushButtonEventInterface;
    JSONToDropDownValueCommandInputFactory choiceFactory;
    Kr::InterfaceRegister editDeleteEventInterface;
    Kr::InterfaceRegister itemAsButtonEventInterface;
    // Input events.
    Kr::InterfaceRegister commandInputEventInterface;
    Kr::InterfaceRegister activateChangeEventInterface;
    Kr::InterfaceRegister configuredChangeEventInterface;
    Kr::InterfaceRegister visibilityChangeEventInterface;
    Kr::InterfaceRegister enabledChangeEventInterface;
    Kr::InterfaceRegister valueChangeEventInterface;
    Kr::InterfaceRegister validityChangedEventInterface;
    Kr::InterfaceRegister manipulatorPlacementQueryEventInterface;
    Kr::InterfaceRegister queryMRUCommandEventInterface;
    Kr::InterfaceRegister triggerMRUCommandEventInterface;
    Kr::InterfaceRegister hoverEventInterface;
    Kr::InterfaceRegister focusChangeEventInterface;
    Kr::InterfaceRegister cellClickedEventInterface;
    Kr::InterfaceRegister cellDoubleClickedEventInterface;
    Kr::InterfaceRegister cellRightClickedEventInterface;
    Kr::InterfaceRegister lockChangedEventInterface;
    Kr::InterfaceRegister adjustWidgetSizeEventInterface;
    Kr::InterfaceRegister adjustWidgetHeightEventInterface;
    Kr::InterfaceRegister backingScaleFactorEventInterface;
    Kr::InterfaceRegister queryGroupMoreCommandEventInterface;
    Kr::InterfaceRegister triggerGroupMoreCommandEventInterface;
    Kr::InterfaceRegister tableMenuActionClickedEventInterface;
    Kr::InterfaceRegister sameLineCheckBoxEventInterface;
    Kr::InterfaceRegister queryGroupButtonCommandEventInterface;
    Kr::InterfaceRegister groupHeaderRenameEventInterface;
    Kr::InterfaceRegister tableRowAddedEventInterface;
    Kr::InterfaceRegister tableRowRemovedEventInterface;
    Kr::InterfaceRegister tableRowActivatedEventInterface;
    Kr::InterfaceRegister postRowDataActivatedEventInterface;
    Kr::InterfaceRegister commandInputSetEventInterface;
    // Handle-driven inputs, the input interfaces, the message box, multi-select and range inputs.
    Kr::InterfaceRegister filletValueInterface;
    Kr::InterfaceRegister filletValueEventInterface;
    Kr::InterfaceRegister flipInterface;
    Kr::InterfaceRegister expressionValidatorInterface;
    Kr::InterfaceRegister inputToJSONInterface;
    Kr::InterfaceRegister messageBoxInterface;
    Kr::InterfaceRegister multiSelectInterface;
    Kr::InterfaceRegister oneDGridInterface;
    Kr::InterfaceRegister rangeFloatInterface;
    Kr::InterfaceRegister rangeIntInterface;
    // Real-value input.
    BuiltAtLoad realValueTables;
    Kr::InterfaceRegister realValueInterface;
    JSONToLengthRealValueCommandInputFactory lengthFactory;
    JSONToIntegerRealValueCommandInputFactory integerFactory;
    JSONToDoubleRealValueCommandInputFactory doubleFactory;
    // Selection input.
    Kr::InterfaceRegister revalidationTaskInterface;
    Kr::InterfaceRegister advancedDirectSelectionEventInterface;
    BuiltAtLoad defaultSelectionText;
    Kr::InterfaceRegister selectionInputInterface;
    JSONToSelectionCommandInputFactory selectFactory;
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
    // Separator, text, tab and table inputs.
    Kr::InterfaceRegister separatorInterface;
    Kr::InterfaceRegister stringBaseInterface;
    JSONToStringCommandInputFactory textFactory;
    Kr::InterfaceRegister stringInterface;
    Kr::InterfaceRegister tabInterface;
    Kr::InterfaceRegister tabBarInterface;
    BuiltAtLoad tableText;
    Kr::InterfaceRegister tableInterface;
    // Text-area and tool-properties inputs.
    BuiltAtLoad textAreaColor;
    Kr::InterfaceRegister textAreaBaseInterface;
    JSONToTextAreaCommandInputFactory textAreaFactory;
    Kr::InterfaceRegister textAreaInterface;
    Kr::InterfaceRegister toolPropertiesInterface;
    Kr::InterfaceRegister addInToolbarNameInterface;
    // What the selections and the command framework ask of selection inputs.
    SelectionInputBridge selectionInputBridge;
};

} // namespace Kv
