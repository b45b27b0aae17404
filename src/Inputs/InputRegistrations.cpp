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
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Inputs/Selection/SelectionInputRevalidation.h"
#include "Inputs/Selection/SelectionInputStepCache.h"
#include "Inputs/Selection/SelectionJSONFactory.h"
#include "Inputs/SelectionInputBridge.h"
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

/// A class's identity, entered in the interface register under its qualified name.
struct Identity {
    const char* name;
    Kr::InterfaceQuery query;

    void build(Objects& objects) const { objects.add(makeAnyObject<Kr::InterfaceRegister>(name, query)); }
};

/// A text command of the group "Commands" that replays an input event from its transcript line.
struct ReplayCommand {
    const wchar_t* name;
    const wchar_t* help;
    Kr::TextCommandResult (*replay)(const Kr::TextCommandParameters& parameters);

    void build(Objects& objects) const
    {
        objects.add(makeAnyObject<Kr::FunctionTextCommand>(L"Commands", name, help, replay, std::string(), false, false,
                                                           Kr::MCPCmdType::Standard));
    }
};

/// An object of a class that registers itself while it lives: a JSON-to-input factory, or a text
/// command that brings its own scripting description.
struct Registering {
    std::unique_ptr<AnyObject> (*make)();

    void build(Objects& objects) const { objects.add(make()); }
};

template <class Object>
std::unique_ptr<AnyObject> makeRegistering()
{
    return makeAnyObject<Object>();
}

template <class Object>
constexpr Registering registering()
{
    return {&makeRegistering<Object>};
}

/// Texts and tables that their inputs keep until the library unloads, made here rather than on
/// first use so that they take their place in the load order.
struct Kept {
    void (*make)();

    void build(Objects&) const { make(); }
};

using Line = std::variant<Identity, ReplayCommand, Registering, Kept>;

// clang-format off
#define KV_IDENTITY(CLASS) Identity{#CLASS, &CLASS::queryInterfaceOrGetInterfaces}
// clang-format on

// Everything the framework registers at load, one line each, in load order: family by family, and
// within a family in the order its objects have always been built.
constexpr Line lines[] = {
    // Angle input.
    registering<AngleManipulatorEventCommandRegistration>(),
    KV_IDENTITY(Kv::AngleValueCommandInput),
    KV_IDENTITY(Kv::AngleCommandInputEvent),
    // Check box, button and circular inputs.
    KV_IDENTITY(Kv::BoolValueCommandInput),
    registering<JSONToBoolValueCommandInputFactory>(),
    KV_IDENTITY(Kv::BoolValueSelection),
    KV_IDENTITY(Kv::ButtonCommandInput),
    KV_IDENTITY(Kv::CircularAngleCommandInput),
    registering<JSONToCircularCountCommandInputFactory>(),
    KV_IDENTITY(Kv::CircularCountCommandInput),
    // The input base and its recently-used items.
    Kept{[] {
        CommandInputBase::mruValueCmdStr();
        CommandInputBase::mruSeparatorCmdStr();
        CommandInputBase::commandOrdering();
    }},
    KV_IDENTITY(Kv::CommandInputBase),
    // Groups and the input set.
    KV_IDENTITY(Kv::CommandInputGroup),
    ReplayCommand{L"CommandInputTriggerGroupMoreCommandEvent", L"Fire CommandInput TriggerGroupMoreCommand Event",
                  &replayGroupMoreCommand},
    ReplayCommand{L"CommandInputQueryGroupButtonCommandEvent", L"Fire CommandInput TriggerGroupButtonCommand Event",
                  &replayGroupButtonCommand},
    KV_IDENTITY(Kv::CommandInputGroupBase),
    KV_IDENTITY(Kv::GroupEnd),
    KV_IDENTITY(Kv::GroupStart),
    KV_IDENTITY(Kv::CommandInputSet),
    KV_IDENTITY(Kv::CoupledAngleValueCommandInput),
    // Drop-down input.
    KV_IDENTITY(Kv::DropDownValueCommandInput),
    KV_IDENTITY(Kv::DropDownInputBeginValueChangeEvent),
    KV_IDENTITY(Kv::DropDownInputPrepareListEvent),
    KV_IDENTITY(Kv::DropDownInputMenuCanceledEvent),
    KV_IDENTITY(Kv::DropDownInputOnHoverEvent),
    KV_IDENTITY(Kv::DropDownInputPushButtonStateChanged),
    registering<JSONToDropDownValueCommandInputFactory>(),
    KV_IDENTITY(Kv::DropDownInputEditDeleteButtonClicked),
    KV_IDENTITY(Kv::DropDownInputItemAsButtonClicked),
    // Input events.
    KV_IDENTITY(Kv::CommandInputEvent),
    KV_IDENTITY(Kv::CommandInputActivateChangeEvent),
    KV_IDENTITY(Kv::CommandInputConfiguredChangeEvent),
    KV_IDENTITY(Kv::CommandInputVisibilityChangeEvent),
    KV_IDENTITY(Kv::CommandInputEnabledChangeEvent),
    KV_IDENTITY(Kv::CommandInputValueChangeEvent),
    KV_IDENTITY(Kv::CommandInputValidityChangedEvent),
    KV_IDENTITY(Kv::CommandInputManipulatorPlacementQueryEvent),
    KV_IDENTITY(Kv::CommandInputQueryMRUCommandEvent),
    KV_IDENTITY(Kv::CommandInputTriggerMRUCommandEvent),
    KV_IDENTITY(Kv::CommandInputHoverEvent),
    KV_IDENTITY(Kv::CommandInputFocusChangeEvent),
    KV_IDENTITY(Kv::CommandInputCellClickedEvent),
    KV_IDENTITY(Kv::CommandInputCellDoubleClickedEvent),
    KV_IDENTITY(Kv::CommandInputCellRightClickedEvent),
    KV_IDENTITY(Kv::CommandInputLockChangedEvent),
    KV_IDENTITY(Kv::WidgetCommandInputAdjustWidgetSizeEvent),
    KV_IDENTITY(Kv::WidgetCommandInputAdjustWidgetHeightEvent),
    KV_IDENTITY(Kv::WidgetCommandInputBackingScaleFactorEvent),
    KV_IDENTITY(Kv::CommandInputQueryGroupMoreCommandEvent),
    KV_IDENTITY(Kv::CommandInputTriggerGroupMoreCommandEvent),
    KV_IDENTITY(Kv::CommandInputTableMenuActionClickedEvent),
    KV_IDENTITY(Kv::CommandInputSameLineCheckBoxEvent),
    KV_IDENTITY(Kv::CommandInputQueryGroupButtonCommandEvent),
    KV_IDENTITY(Kv::CommandInputGroupHeaderRenameEvent),
    KV_IDENTITY(Kv::CommandInputTableRowAddedEvent),
    KV_IDENTITY(Kv::CommandInputTableRowRemovedEvent),
    KV_IDENTITY(Kv::CommandInputTableRowActivatedEvent),
    KV_IDENTITY(Kv::CommandInputPostRowDataActivatedEvent),
    KV_IDENTITY(Kv::CommandInputSetEvent),
    // Handle-driven inputs, the input interfaces, the message box, multi-select and range inputs.
    KV_IDENTITY(Kv::FilletValueCommandInput),
    KV_IDENTITY(Kv::FilletValueCommandInputEvent),
    KV_IDENTITY(Kv::FlipCommandInput),
    KV_IDENTITY(Kv::IExpressionValidator),
    KV_IDENTITY(Kv::IInputToJSON),
    KV_IDENTITY(Kv::MessageBoxCommandInput),
    KV_IDENTITY(Kv::MultiSelectCommandInput),
    KV_IDENTITY(Kv::OneDGridCommandInput),
    KV_IDENTITY(Kv::RangeCommandFloatInput),
    KV_IDENTITY(Kv::RangeCommandIntInput),
    // Real-value input.
    Kept{[] {
        RealValueCommandInput::transientExpressions();
        RealValueCommandInput::definedParameterNames();
        RealValueCommandInput::parameterRenames();
    }},
    KV_IDENTITY(Kv::RealValueCommandInput),
    registering<JSONToLengthRealValueCommandInputFactory>(),
    registering<JSONToIntegerRealValueCommandInputFactory>(),
    registering<JSONToDoubleRealValueCommandInputFactory>(),
    // Selection input.
    KV_IDENTITY(Kv::RevalidateSelectionStateTask),
    KV_IDENTITY(Kv::AdvancedDirectSelectionButtonClicked),
    Kept{[] { defaultSelectionInputText(); }},
    KV_IDENTITY(Kv::SelectionCommandInput),
    registering<JSONToSelectionCommandInputFactory>(),
    KV_IDENTITY(Kv::SelectionInputPreChangeEvent),
    KV_IDENTITY(Kv::SelectionInputQuerySelectPermittedEvent),
    KV_IDENTITY(Kv::SelectionInputQueryUnSelectPermittedEvent),
    KV_IDENTITY(Kv::SelectionInputPreselectionEvent),
    KV_IDENTITY(Kv::SelectionInputStateChangeEvent),
    KV_IDENTITY(Kv::SelectionInputCommandStepCache),
    KV_IDENTITY(Kv::IChangeSelectionInputTextHandler),
    KV_IDENTITY(Kv::SelectionInputPreActivateEvent),
    KV_IDENTITY(Kv::SelectionInputTranscriptEntryDelegateEvent),
    KV_IDENTITY(Kv::SelectionInputTranscriptSelectionExtractionDelegateEvent),
    // Separator, text, tab and table inputs.
    KV_IDENTITY(Kv::SeparatorCommandInput),
    KV_IDENTITY(Kv::StringCommandInputBase),
    registering<JSONToStringCommandInputFactory>(),
    KV_IDENTITY(Kv::StringCommandInput),
    KV_IDENTITY(Kv::TabCommandInput),
    KV_IDENTITY(Kv::TabBarCommandInput),
    Kept{[] { tableTextInput(); }},
    KV_IDENTITY(Kv::TableCommandInput),
    // Text-area and tool-properties inputs.
    Kept{[] { TextAreaCommandInputUIData::startingTextColor(); }},
    KV_IDENTITY(Kv::TextAreaCommandInputBase),
    registering<JSONToTextAreaCommandInputFactory>(),
    KV_IDENTITY(Kv::TextAreaCommandInput),
    KV_IDENTITY(Kv::ToolPropertiesCommandInput),
    KV_IDENTITY(Kv::IAddInToolbarName),
    // What the selections and the command framework ask of the inputs.
    registering<SelectionInputBridge>(),
    registering<HookInstallation<InputFrameworkAccess, CommandInputAccess>>(),
};

#undef KV_IDENTITY

} // namespace

InputRegistrations::InputRegistrations()
{
    m_objects.reserve(std::size(lines));
    for (const Line& line : lines)
        std::visit([this](const auto& entry) { entry.build(m_objects); }, line);
}

InputRegistrations::~InputRegistrations() = default;

} // namespace Kv
