/*
 * Performs the input framework's start-up registrations from one constant table. A line of the
 * table is a small description of one of four kinds: a class identity, a replay text command, an
 * object that registers itself, or a text or table to be made early. The table holds only
 * constants and function pointers, so nothing is registered until the constructor walks it from
 * top to bottom and has each line build itself. The position of a line therefore decides when its
 * registration happens, and moving one changes the load order.
 */
#include "Inputs/InputRegistrations.h"

#include "CommandFramework/Events/CommandInputSetEvents.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/ButtonCommandInput.h"
#include "Inputs/Choices/ChoiceJSONFactories.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/Choices/MessageBoxCommandInput.h"
#include "Inputs/Choices/MultiSelectCommandInput.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/InputEventTextCommands.h"
#include "Inputs/InputFrameworkAccess.h"
#include "Inputs/JSON/InputInterfaces.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputBridge.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Inputs/Selection/SelectionInputRevalidation.h"
#include "Inputs/Selection/SelectionInputStepCache.h"
#include "Inputs/Selection/SelectionJSONFactory.h"
#include "Inputs/Tables/TableCIWrapper.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Text/SeparatorCommandInput.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/Text/TabBarCommandInput.h"
#include "Inputs/TextArea/TextAreaCommandInput.h"
#include "Inputs/ToolProperties/ToolPropertiesCommandInput.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Inputs/Values/CircularValueCommandInputs.h"
#include "Inputs/Values/CoupledAngleValueCommandInput.h"
#include "Inputs/Values/FlipCommandInput.h"
#include "Inputs/Values/HandleValueCommandInputs.h"
#include "Inputs/Values/OneDGridCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Inputs/Values/RealValueJSONFactories.h"

#include "Foundation/Object.h"
#include "Foundation/Text/TextCommand.h"

#include <iterator>
#include <string>
#include <variant>

namespace Kv {

namespace {

using Objects = BuiltInOrder<AnyObject>;

/// A class's identity, entered in the interface register under the id it declares.
struct Identity {
    // Plain constant data, which lets the line sit in a constexpr table; the register object that
    // acts on it is made in build.
    Kr::InterfaceIdentity entry;

    // Makes the register object from the stored entry and hands it to the list, which keeps it
    // from then on.
    void build(Objects& objects) const { objects.add(makeAnyObject<Kr::InterfaceRegister>(entry)); }
};

// The table is constexpr, so the class must yield its identity as a constant expression; one that
// cannot stops the build at its line.
template <class Class>
constexpr Identity identity()
{
    return {Kr::identityOf<Class>()};
}

/// A text command of the group "Commands" that replays an input event from its transcript line.
struct ReplayCommand {
    // Recorded lines spell this name after the group's, as in
    // "Commands.CommandInputTriggerGroupMoreCommandEvent", so changing it leaves existing
    // recordings without a matching command.
    const wchar_t* name;
    const wchar_t* help;
    // A plain function pointer, so one type of line serves both replays and only the function it
    // points to differs.
    Kr::TextCommandResult (*replay)(const Kr::TextCommandParameters& parameters);

    void build(Objects& objects) const
    {
        // The command gets the same group and the same trailing settings whichever line it comes
        // from; only name, help and function vary.
        objects.add(makeAnyObject<Kr::FunctionTextCommand>(L"Commands", name, help, replay, std::string(), false, false,
                                                           Kr::MCPCmdType::Standard));
    }
};

/// An object of a class that registers itself while it lives: a JSON-to-input factory, or a text
/// command that brings its own scripting description.
struct Registering {
    // Returns the object under its common AnyObject type, so a single kind of line covers all the
    // self-registering classes and the variant needs no alternative for each of them.
    std::unique_ptr<AnyObject> (*make)();

    // The object must go into the list and not stay a temporary: its registration lasts only while
    // it lives, so dropping it here would undo the registration at once.
    void build(Objects& objects) const { objects.add(make()); }
};

// Passes no arguments, so a class listed this way must be default-constructible.
template <class Object>
std::unique_ptr<AnyObject> makeRegistering()
{
    return makeAnyObject<Object>();
}

// Stores only the address of the maker for this class. No object is constructed while the table is
// set up; that waits until the line is built.
template <class Object>
constexpr Registering registering()
{
    return {&makeRegistering<Object>};
}

/// Texts and tables that their inputs keep until the library unloads, made here rather than on
/// first use so that they take their place in the load order.
struct Kept {
    // Returns nothing, because the function it calls keeps what it makes. A lambda used here must
    // capture nothing, or it would not convert to this pointer.
    void (*make)();

    // Leaves the list untouched, so the list has no object to destroy for such a line.
    void build(Objects&) const { make(); }
};

using Line = std::variant<Identity, ReplayCommand, Registering, Kept>;

// Everything the framework registers at load, one line each, in load order: family by family, and
// within a family in the order its objects have always been built.
constexpr Line lines[] = {
    // Angle input.
    registering<AngleManipulatorEventCommandRegistration>(),
    identity<AngleValueCommandInput>(),
    identity<AngleCommandInputEvent>(),
    // Check box, button and circular inputs.
    identity<BoolValueCommandInput>(),
    registering<JSONToBoolValueCommandInputFactory>(),
    identity<BoolValueSelection>(),
    identity<ButtonCommandInput>(),
    identity<CircularAngleCommandInput>(),
    registering<JSONToCircularCountCommandInputFactory>(),
    identity<CircularCountCommandInput>(),
    // The input base and its recently-used items.
    Kept{[] {
        // The three calls are made for their effect and their results are dropped. They share one
        // line, so they run in this order and before the identity of CommandInputBase is entered.
        CommandInputBase::mruValueCmdStr();
        CommandInputBase::mruSeparatorCmdStr();
        CommandInputBase::commandOrdering();
    }},
    identity<CommandInputBase>(),
    // Groups and the input set.
    identity<CommandInputGroup>(),
    ReplayCommand{L"CommandInputTriggerGroupMoreCommandEvent", L"Fire CommandInput TriggerGroupMoreCommand Event",
                  &replayGroupMoreCommand},
    ReplayCommand{L"CommandInputQueryGroupButtonCommandEvent", L"Fire CommandInput TriggerGroupButtonCommand Event",
                  &replayGroupButtonCommand},
    identity<CommandInputGroupBase>(),
    identity<GroupEnd>(),
    identity<GroupStart>(),
    identity<CommandInputSet>(),
    identity<CoupledAngleValueCommandInput>(),
    // Drop-down input.
    identity<DropDownValueCommandInput>(),
    identity<DropDownInputBeginValueChangeEvent>(),
    identity<DropDownInputPrepareListEvent>(),
    identity<DropDownInputMenuCanceledEvent>(),
    identity<DropDownInputOnHoverEvent>(),
    identity<DropDownInputPushButtonStateChanged>(),
    registering<JSONToDropDownValueCommandInputFactory>(),
    identity<DropDownInputEditDeleteButtonClicked>(),
    identity<DropDownInputItemAsButtonClicked>(),
    // Input events.
    identity<CommandInputEvent>(),
    identity<CommandInputActivateChangeEvent>(),
    identity<CommandInputConfiguredChangeEvent>(),
    identity<CommandInputVisibilityChangeEvent>(),
    identity<CommandInputEnabledChangeEvent>(),
    identity<CommandInputValueChangeEvent>(),
    identity<CommandInputValidityChangedEvent>(),
    identity<CommandInputManipulatorPlacementQueryEvent>(),
    identity<CommandInputQueryMRUCommandEvent>(),
    identity<CommandInputTriggerMRUCommandEvent>(),
    identity<CommandInputHoverEvent>(),
    identity<CommandInputFocusChangeEvent>(),
    identity<CommandInputCellClickedEvent>(),
    identity<CommandInputCellDoubleClickedEvent>(),
    identity<CommandInputCellRightClickedEvent>(),
    identity<CommandInputLockChangedEvent>(),
    identity<WidgetCommandInputAdjustWidgetSizeEvent>(),
    identity<WidgetCommandInputAdjustWidgetHeightEvent>(),
    identity<WidgetCommandInputBackingScaleFactorEvent>(),
    identity<CommandInputQueryGroupMoreCommandEvent>(),
    identity<CommandInputTriggerGroupMoreCommandEvent>(),
    identity<CommandInputTableMenuActionClickedEvent>(),
    identity<CommandInputSameLineCheckBoxEvent>(),
    identity<CommandInputQueryGroupButtonCommandEvent>(),
    identity<CommandInputGroupHeaderRenameEvent>(),
    identity<CommandInputTableRowAddedEvent>(),
    identity<CommandInputTableRowRemovedEvent>(),
    identity<CommandInputTableRowActivatedEvent>(),
    identity<CommandInputPostRowDataActivatedEvent>(),
    identity<CommandInputSetEvent>(),
    // Handle-driven inputs, the input interfaces, the message box, multi-select and range inputs.
    identity<FilletValueCommandInput>(),
    identity<FilletValueCommandInputEvent>(),
    identity<FlipCommandInput>(),
    identity<IExpressionValidator>(),
    identity<IInputToJSON>(),
    identity<MessageBoxCommandInput>(),
    identity<MultiSelectCommandInput>(),
    identity<OneDGridCommandInput>(),
    identity<RangeCommandFloatInput>(),
    identity<RangeCommandIntInput>(),
    // Real-value input.
    Kept{[] {
        // These tables come ahead of the RealValueCommandInput identity and of the three
        // real-value factories listed after it.
        RealValueCommandInput::transientExpressions();
        RealValueCommandInput::definedParameterNames();
        RealValueCommandInput::parameterRenames();
    }},
    identity<RealValueCommandInput>(),
    registering<JSONToLengthRealValueCommandInputFactory>(),
    registering<JSONToIntegerRealValueCommandInputFactory>(),
    registering<JSONToDoubleRealValueCommandInputFactory>(),
    // Selection input.
    identity<RevalidateSelectionStateTask>(),
    identity<AdvancedDirectSelectionButtonClicked>(),
    Kept{[] { defaultSelectionInputText(); }},
    identity<SelectionCommandInput>(),
    registering<JSONToSelectionCommandInputFactory>(),
    identity<SelectionInputPreChangeEvent>(),
    identity<SelectionInputQuerySelectPermittedEvent>(),
    identity<SelectionInputQueryUnSelectPermittedEvent>(),
    identity<SelectionInputPreselectionEvent>(),
    identity<SelectionInputStateChangeEvent>(),
    identity<SelectionInputCommandStepCache>(),
    identity<IChangeSelectionInputTextHandler>(),
    identity<SelectionInputPreActivateEvent>(),
    identity<SelectionInputTranscriptEntryDelegateEvent>(),
    identity<SelectionInputTranscriptSelectionExtractionDelegateEvent>(),
    // Separator, text, tab and table inputs.
    identity<SeparatorCommandInput>(),
    identity<StringCommandInputBase>(),
    registering<JSONToStringCommandInputFactory>(),
    identity<StringCommandInput>(),
    identity<TabCommandInput>(),
    identity<TabBarCommandInput>(),
    Kept{[] { tableTextInput(); }},
    identity<TableCommandInput>(),
    // Text-area and tool-properties inputs.
    Kept{[] { TextAreaCommandInputUIData::startingTextColor(); }},
    identity<TextAreaCommandInputBase>(),
    registering<JSONToTextAreaCommandInputFactory>(),
    identity<TextAreaCommandInput>(),
    identity<ToolPropertiesCommandInput>(),
    identity<IAddInToolbarName>(),
    // What the selections and the command framework ask of the inputs.
    registering<HookInstallation<SelectionInputBridge, SelectionInputAnswers>>(),
    registering<HookInstallation<InputFrameworkAccess, CommandInputAccess>>(),
};

} // namespace

// Builds the whole table in one pass. If a line throws, the later lines are not reached, and the
// objects built so far go as the member list is destroyed during unwinding.
InputRegistrations::InputRegistrations()
{
    // One slot per line is an upper bound: a line adds at most one object, and a Kept line adds
    // none.
    m_objects.reserve(std::size(lines));
    // The visit calls the build of whichever kind the line holds; for a ReplayCommand, that adds
    // one text command. The generic lambda is compiled for each alternative of Line, so a new kind
    // must offer a const build that takes the list, or this does not compile.
    for (const Line& line : lines)
        std::visit([this](const auto& entry) { entry.build(m_objects); }, line);
}

// No registration is undone by hand: the registered objects end with the list that holds them.
// What the Kept lines made is not in that list and is not released here.
InputRegistrations::~InputRegistrations() = default;

} // namespace Kv
