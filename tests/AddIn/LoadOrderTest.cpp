// The load order: what the library registers while it loads, in the order it registers it, and
// that nothing of it stays registered after the library unloads.

#include "Foundation/Object.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/TextConversion.h"
#include "Foundation/UniqueString.h"

#include "UserFolders.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// The handles' block, the message family that shares its place included.
const char* const handleRegistrations[] = {
    "Kv::AngleManipulator",
    "Kv::AngleManipulatorPlacementData",
    "Kv::CircularAngleManipulatorPlacementData",
    "Kv::CircularCountManipulatorPlacementData",
    "Kv::CircularGridManipulatorPlacementData",
    "Kv::DiameterManipulator",
    "Kv::DiameterManipulatorPlacementData",
    "Kv::DistanceManipulator",
    "Kv::ManipulatorEvent",
    "Kv::ManipulatorChangeEvent",
    "Kv::ManipulatorStateChangeEvent",
    "Kv::ManipulatorPlacementQueryEvent",
    "Kv::ManipulatorCommandInputSetEvent",
    "Kv::FilletManipulator",
    "Kv::FilletManipulatorPlacementData",
    "Kv::FilletManipulatorEvent",
    "Kv::FlipManipulator",
    "Kv::FlipManipulatorPlacementData",
    "Kv::FlipManipulatorEvent",
    "Kv::HoleDepthManipulator",
    "Kv::HoleDepthManipulatorPlacementData",
    "Kv::LinearCountManipulator",
    "Kv::LinearCountManipulatorPlacementData",
    "Kv::LinearManipulator",
    "Kv::LinearManipulatorPlacementData",
    "Kv::Manipulator",
    "Kv::ManipulatorPlacementData",
    "Kv::ManipulatorReferenceData",
    "Kv::MultiInputManipulator",
    "Kv::NonUniformScalingManipulator",
    "Kv::NonUniformScalingManipulatorPlacementData",
    "Kv::OffsetOnPlaneManipulator",
    "Kv::OffsetOnPlaneManipulatorPlacementData",
    "Kv::OneDGridManipulatorPlacementData",
    "Kv::PlanarMotionManipulator",
    "Kv::PlanarMotionManipulatorPlacementData",
    "Kv::PlanarMoveManipulator",
    "Kv::PlanarMoveManipulatorPlacementData",
    "Kv::PointOnLineManipulator",
    "Kv::PointOnLineManipulatorPlacementData",
    "Kv::PointOnLineReferenceData",
    "Kv::PositionManipulator",
    "Kv::PositionManipulatorPlacementData",
    "Kv::PositionManipulatorSnapBeginEvent",
    "Kv::RadiusManipulator",
    "Kv::RadiusManipulatorPlacementData",
    "Kv::RectangularGridManipulatorPlacementData",
    "Kv::RotationManipulator",
    "Kv::RotationManipulatorPlacementData",
    "Kv::RotationManipulatorChangeEvent",
    "Kv::ScaleLinearManipulator",
    "Kv::ScaleLinearManipulatorPlacementData",
    "Kv::ScaleNonPropManipulator",
    "Kv::ScaleNonPropManipulatorPlacementData",
    "Kv::ScalePlaneManipulator",
    "Kv::ScalePlaneManipulatorPlacementData",
    "Kv::ScaleUniformManipulator",
    "Kv::ScaleUniformManipulatorPlacementData",
    "Kv::SingleDistanceChamferManipulator",
    "Kv::ChamferDistanceManipulatorPlacementData",
    "Kv::StationaryManipulator",
    "Kv::StationaryManipulatorPlacementData",
    "Kv::UsesManipulator",
    "FakeMouseMoveEventTask",
    "Kv::AlertMessage",
    "Kv::Message",
};

// The inputs' block: every input, input event and input interface.
const char* const inputRegistrations[] = {
    "Kv::AngleValueCommandInput",
    "Kv::AngleCommandInputEvent",
    "Kv::BoolValueCommandInput",
    "Kv::BoolValueSelection",
    "Kv::ButtonCommandInput",
    "Kv::CircularAngleCommandInput",
    "Kv::CircularCountCommandInput",
    "Kv::CommandInputBase",
    "Kv::CommandInputGroup",
    "Kv::CommandInputGroupBase",
    "Kv::GroupEnd",
    "Kv::GroupStart",
    "Kv::CommandInputSet",
    "Kv::CoupledAngleValueCommandInput",
    "Kv::DropDownValueCommandInput",
    "Kv::DropDownInputBeginValueChangeEvent",
    "Kv::DropDownInputPrepareListEvent",
    "Kv::DropDownInputMenuCanceledEvent",
    "Kv::DropDownInputOnHoverEvent",
    "Kv::DropDownInputPushButtonStateChanged",
    "Kv::DropDownInputEditDeleteButtonClicked",
    "Kv::DropDownInputItemAsButtonClicked",
    "Kv::CommandInputEvent",
    "Kv::CommandInputActivateChangeEvent",
    "Kv::CommandInputConfiguredChangeEvent",
    "Kv::CommandInputVisibilityChangeEvent",
    "Kv::CommandInputEnabledChangeEvent",
    "Kv::CommandInputValueChangeEvent",
    "Kv::CommandInputValidityChangedEvent",
    "Kv::CommandInputManipulatorPlacementQueryEvent",
    "Kv::CommandInputQueryMRUCommandEvent",
    "Kv::CommandInputTriggerMRUCommandEvent",
    "Kv::CommandInputHoverEvent",
    "Kv::CommandInputFocusChangeEvent",
    "Kv::CommandInputCellClickedEvent",
    "Kv::CommandInputCellDoubleClickedEvent",
    "Kv::CommandInputCellRightClickedEvent",
    "Kv::CommandInputLockChangedEvent",
    "Kv::WidgetCommandInputAdjustWidgetSizeEvent",
    "Kv::WidgetCommandInputAdjustWidgetHeightEvent",
    "Kv::WidgetCommandInputBackingScaleFactorEvent",
    "Kv::CommandInputQueryGroupMoreCommandEvent",
    "Kv::CommandInputTriggerGroupMoreCommandEvent",
    "Kv::CommandInputTableMenuActionClickedEvent",
    "Kv::CommandInputSameLineCheckBoxEvent",
    "Kv::CommandInputQueryGroupButtonCommandEvent",
    "Kv::CommandInputGroupHeaderRenameEvent",
    "Kv::CommandInputTableRowAddedEvent",
    "Kv::CommandInputTableRowRemovedEvent",
    "Kv::CommandInputTableRowActivatedEvent",
    "Kv::CommandInputPostRowDataActivatedEvent",
    "Kv::CommandInputSetEvent",
    "Kv::FilletValueCommandInput",
    "Kv::FilletValueCommandInputEvent",
    "Kv::FlipCommandInput",
    "Kv::IExpressionValidator",
    "Kv::IInputToJSON",
    "Kv::MessageBoxCommandInput",
    "Kv::MultiSelectCommandInput",
    "Kv::OneDGridCommandInput",
    "Kv::RangeCommandFloatInput",
    "Kv::RangeCommandIntInput",
    "Kv::RealValueCommandInput",
    "Kv::RevalidateSelectionStateTask",
    "Kv::AdvancedDirectSelectionButtonClicked",
    "Kv::SelectionCommandInput",
    "Kv::SelectionInputPreChangeEvent",
    "Kv::SelectionInputQuerySelectPermittedEvent",
    "Kv::SelectionInputQueryUnSelectPermittedEvent",
    "Kv::SelectionInputPreselectionEvent",
    "Kv::SelectionInputStateChangeEvent",
    "Kv::SelectionInputCommandStepCache",
    "Kv::IChangeSelectionInputTextHandler",
    "Kv::SelectionInputPreActivateEvent",
    "Kv::SelectionInputTranscriptEntryDelegateEvent",
    "Kv::SelectionInputTranscriptSelectionExtractionDelegateEvent",
    "Kv::SeparatorCommandInput",
    "Kv::StringCommandInputBase",
    "Kv::StringCommandInput",
    "Kv::TabCommandInput",
    "Kv::TabBarCommandInput",
    "Kv::TableCommandInput",
    "Kv::TextAreaCommandInputBase",
    "Kv::TextAreaCommandInput",
    "Kv::ToolPropertiesCommandInput",
    "Kv::IAddInToolbarName",
};

// The command framework's block: the command and its tasks, the definition, the definition
// manager's tasks, the group, the manager's task and the previews.
const char* const commandFrameworkRegistrations[] = {
    "ImplicitCancelCommandTask",
    "ImplicitApplyCommandTask",
    "SpawnCommandTask",
    "SequenceCommandTask",
    "Kv::CommandGarbageCollectionTask",
    "Kv::CommandBase",
    "Kv::CommandDefinition",
    "InvalidateCommandsTask",
    "CheckValidationTask",
    "InvalidateCommandByIdTask",
    "Kv::CommandGroup",
    "ExecuteCommandTask",
    "Kv::CommandPreview",
    "Kv::PointPreview",
    "Kv::CurvePreview",
    "Kv::BoundedPlanePreview",
    "Kv::TiranglesPreview",
    "Kv::TriangleListPreview",
    "Kv::LineListPreview",
    "Kv::TextPreview",
};

// The sessions' main block: selection sessions and filters, sessions and their factories,
// transitions, then the notifier self-checks.
const char* const sessionRegistrations[] = {
    "Kv::AdornedSelectionSession",
    "Kv::AnySelectionFilter",
    "Kv::CommandSelectionFilter",
    "Kv::CompositeSelectionFilter",
    "Kv::InteractiveCommandSelectionFilter",
    "Kv::SelectionSession",
    "AssetSessionSerializableObjectFactory",
    "Kv::AssetSession",
    "DocumentSessionSerializableObjectFactory",
    "Kv::DocumentSession",
    "Kv::Session",
    "Kv::OccurrenceTreeCleanupTask",
    "Kv::Transition",
    "Test::CmpnLowerSecondQtExt",
    "Test::CmpnUpperSecondQtExt",
    "Test::NtfrLowerQtExt",
    "Test::NtfrUpperQtExt",
    "Test::CmpnLowerFirst",
    "Test::CmpnLowerSecond",
    "Test::CmpnUpperFirst",
    "Test::CmpnUpperSecond",
    "Test::NtfrLower",
    "Test::NtfrUpper",
};

// Blocks whose entries others may stand between: the library's entry, the first block of the
// sessions, and the common units with the environments.
const char* const entryRegistrations[] = {"Kv::PostLoadExecuteTask", "Kv::PostLoadDiagnosticsTask"};
const char* const adornerRegistrations[] = {"Kv::Adorner", "Kv::SelectionAdornerBase"};
const char* const commonUnitRegistrations[] = {"Kv::MenuItem", "Kv::Utility::ShowTourGuideTask",
                                               "Kv::StatusAlertControllerCallback", "Kv::EnvironmentDefinition",
                                               "Kv::EnvironmentState"};

} // namespace

TEST(HandleRegistrationsLoadTest, EveryHandleKindIsKnownWhileLoadedAndNoneAfterUnloading)
{
    useTemporaryUserFolders("kvload-");
    void* library = dlopen(KV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();

    for (const char* name : handleRegistrations) {
        const Kr::InterfaceQuery query = Kr::InterfaceRegister::find(name);
        ASSERT_NE(query, nullptr) << name;
        // The query answers for the class it is registered under.
        EXPECT_TRUE(query(Kr::UniqueString::find(name), nullptr)) << name;
    }
    // The kinds without an identity of their own answer as their bases and have no entry.
    for (const char* name : {"Kv::CircularAngleManipulator", "Kv::CoupledAngleManipulator", "Kv::OneDGridManipulator",
                             "Kv::CircularGridManipulator", "Kv::RectangularGridManipulator"})
        EXPECT_EQ(Kr::InterfaceRegister::find(name), nullptr) << name;

    dlclose(library);
    for (const char* name : handleRegistrations)
        EXPECT_EQ(Kr::InterfaceRegister::find(name), nullptr) << name;
}

// A host may unload the library and load it again. The interfaces a class of the library lists
// include those of the platform's classes it derives from (a task's, say), which the platform
// keeps: the second load lists them as the first did, and reads nothing the first unload freed.
TEST(HandleRegistrationsLoadTest, ALibraryLoadedAgainListsEveryKindsInterfacesAsTheFirstTime)
{
    useTemporaryUserFolders("kvreload-");
    std::vector<Kr::InterfaceList> loads;
    for (int load = 0; load < 2; ++load) {
        void* library = dlopen(KV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        Kr::InterfaceList listed;
        for (const char* name : handleRegistrations) {
            const Kr::InterfaceQuery query = Kr::InterfaceRegister::find(name);
            ASSERT_NE(query, nullptr) << name;
            query(nullptr, &listed);
        }
        dlclose(library);
        loads.push_back(std::move(listed));
    }
    EXPECT_EQ(loads.front(), loads.back());
}

// A host may unload the library and load it again as often as it likes. What the platform keeps of
// the interfaces that the library's classes list stays what the first load kept, however many
// loads follow, and threads that all ask every list at once, the first time after a load, are all
// answered what the first load listed.
TEST(HandleRegistrationsLoadTest, LoadsAgainKeepNoMoreInterfaceListsWhateverThreadsAskThem)
{
    useTemporaryUserFolders("kvreload-");
    const std::vector<std::string> before = Kr::InterfaceRegister::registeredNames();
    constexpr int loads = 4;
    constexpr std::size_t askers = 8;
    std::vector<std::size_t> kept;
    std::vector<Kr::InterfaceList> firstLoad;
    for (int load = 0; load < loads; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        void* library = dlopen(KV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        std::vector<Kr::InterfaceQuery> queries;
        for (const std::string& name : Kr::InterfaceRegister::registeredNames())
            if (std::find(before.begin(), before.end(), name) == before.end())
                queries.push_back(Kr::InterfaceRegister::find(name));
        std::vector<std::vector<Kr::InterfaceList>> answers(askers, std::vector<Kr::InterfaceList>(queries.size()));
        std::vector<std::thread> threads;
        // Each thread begins at a place of its own: threads that asked in one order would wait one
        // behind another on each class's first ask, and never keep two lists at once.
        for (std::size_t asker = 0; asker < askers; ++asker)
            threads.emplace_back([&queries, &answer = answers[asker], asker] {
                const std::size_t start = asker * queries.size() / askers;
                for (std::size_t i = 0; i < queries.size(); ++i) {
                    const std::size_t at = (start + i) % queries.size();
                    queries[at](nullptr, &answer[at]);
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        dlclose(library);

        if (load == 0)
            firstLoad = answers.front();
        for (const auto& answer : answers)
            EXPECT_EQ(answer, firstLoad);
        kept.push_back(Kr::detail::keptInterfaceLists());
    }
    EXPECT_EQ(kept, std::vector<std::size_t>(loads, kept.front())) << "a load kept its classes' lists once more";
}

namespace {

using Names = std::vector<std::string>;

/// Where the block begins among the names; the end when it is missing.
Names::const_iterator findRun(const Names& names, const char* const* first, std::size_t count)
{
    return std::search(names.begin(), names.end(), first, first + count,
                       [](const std::string& name, const char* wanted) { return name == wanted; });
}

/// Where each name of the list stands, in the list's order, or the end for one that is missing.
std::vector<Names::const_iterator> positions(const Names& names, const char* const* first, std::size_t count)
{
    std::vector<Names::const_iterator> found;
    for (std::size_t i = 0; i < count; ++i)
        found.push_back(std::find(names.begin(), names.end(), first[i]));
    return found;
}

} // namespace

TEST(LoadOrderTest, TheLibraryRegistersBlockByBlockInItsLoadOrderAndLeavesNothingBehind)
{
    useTemporaryUserFolders("kvload-");
    const Names before = Kr::InterfaceRegister::registeredNames();
    void* library = dlopen(KV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const Names names = Kr::InterfaceRegister::registeredNames();

    // The blocks that stand whole, each entry right after the one before.
    struct Run {
        const char* block;
        const char* const* first;
        std::size_t count;
    };
    const Run runs[] = {
        {"command framework", commandFrameworkRegistrations, std::size(commandFrameworkRegistrations)},
        {"inputs", inputRegistrations, std::size(inputRegistrations)},
        {"handles", handleRegistrations, std::size(handleRegistrations)},
        {"sessions", sessionRegistrations, std::size(sessionRegistrations)},
    };
    EXPECT_EQ(std::size(inputRegistrations), 86u);
    EXPECT_EQ(std::size(handleRegistrations), 66u);
    std::vector<Names::const_iterator> starts;
    for (const Run& run : runs) {
        const auto at = findRun(names, run.first, run.count);
        EXPECT_NE(at, names.end()) << "the " << run.block << " do not register as one block in their order";
        starts.push_back(at);
    }
    // The inputs are followed at once by the handles, and the handles by the sessions.
    if (starts[1] != names.end() && starts[2] != names.end() && starts[3] != names.end()) {
        EXPECT_EQ(starts[1] + std::size(inputRegistrations), starts[2]);
        EXPECT_EQ(starts[2] + std::size(handleRegistrations), starts[3]);
    }

    // The scattered blocks, each in its order, and every block in the library's order.
    std::vector<Names::const_iterator> order;
    const auto append = [&](const char* const* first, std::size_t count) {
        const auto found = positions(names, first, count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_NE(found[i], names.end()) << "not registered: " << first[i];
            order.push_back(found[i]);
        }
    };
    append(entryRegistrations, std::size(entryRegistrations));
    append(adornerRegistrations, std::size(adornerRegistrations));
    append(commandFrameworkRegistrations, std::size(commandFrameworkRegistrations));
    append(commonUnitRegistrations, std::size(commonUnitRegistrations));
    append(inputRegistrations, std::size(inputRegistrations));
    append(handleRegistrations, std::size(handleRegistrations));
    append(sessionRegistrations, std::size(sessionRegistrations));
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (order[i - 1] != names.end() && order[i] != names.end()) {
            EXPECT_LT(order[i - 1], order[i]) << *order[i - 1] << " is registered after " << *order[i];
        }
    }

    dlclose(library);
    EXPECT_EQ(Kr::InterfaceRegister::registeredNames(), before) << "something stays registered after unloading";
}

namespace {

struct NamedCommand {
    const wchar_t* fullName;
    const wchar_t* help; // null where the help text is fixed elsewhere
};

// The text commands that the load-time objects register, with their help texts where these are fixed.
const NamedCommand loadTimeCommands[] = {
    {L"EIP.hideCommands", L"Toggle between enable and vislble for EIP"},
    {L"Options.ResilientSelections", L"[/on] [/off] Switches Resilient Selections on or off or reports on the setting"},
    {L"Commands.Start", nullptr},
    {L"Commands.AngleManipulatorEvent", L"Fire Angle manipulator event"},
    {L"Commands.CommandInputTriggerGroupMoreCommandEvent", L"Fire CommandInput TriggerGroupMoreCommand Event"},
    {L"Commands.CommandInputQueryGroupButtonCommandEvent", L"Fire CommandInput TriggerGroupButtonCommand Event"},
    {L"Messages.Dismiss", L"Fire message dismiss event"},
    {L"Orbicon.SetLocale", nullptr},
};

struct NamedArea {
    const wchar_t* name;
    const wchar_t* description; // null where the description is fixed elsewhere
};

const NamedArea loadTimeAreas[] = {
    {L"KvRaveriVozu", L"Text commands that do common command in KvRaveriVozu used for transcript purposes"},
    {L"EIP", L"Edit in Place commands"},
    {L"Messages", L"Internal commands to test message framework"},
    {L"Orbicon", nullptr},
    {L"Analytics", nullptr},
    {L"DocumentState", nullptr},
    {L"Debug", nullptr},
};

std::vector<std::wstring> commandNames()
{
    std::vector<std::wstring> names;
    for (const Kr::TextCommand* command : Kr::TextCommandMgr::get().commands())
        names.push_back(command->fullName());
    return names;
}

std::vector<std::wstring> areaNames()
{
    std::vector<std::wstring> names;
    for (const Kr::TextCommandSubjectArea* area : Kr::TextCommandMgr::get().subjectAreas())
        names.push_back(area->name());
    return names;
}

} // namespace

TEST(LoadOrderTest, TheTextCommandsAndTheirAreasAreThereWhileLoadedAndGoneAfterUnloading)
{
    useTemporaryUserFolders("kvload-");
    const auto commandsBefore = commandNames();
    const auto areasBefore = areaNames();
    void* library = dlopen(KV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();

    auto& manager = Kr::TextCommandMgr::get();
    for (const NamedCommand& expected : loadTimeCommands) {
        SCOPED_TRACE(Kr::toUtf8(expected.fullName));
        const Kr::TextCommand* command = manager.findCommand(expected.fullName);
        ASSERT_NE(command, nullptr);
        // Those with a fixed help text are all listed by the help.
        if (expected.help) {
            EXPECT_EQ(command->helpText(), expected.help);
            EXPECT_FALSE(command->hidden());
        }
    }
    for (const NamedArea& expected : loadTimeAreas) {
        SCOPED_TRACE(Kr::toUtf8(expected.name));
        const Kr::TextCommandSubjectArea* area = manager.findSubjectArea(expected.name);
        ASSERT_NE(area, nullptr);
        if (expected.description) {
            EXPECT_EQ(area->description(), expected.description);
        }
    }

    dlclose(library);
    EXPECT_EQ(commandNames(), commandsBefore) << "a text command stays registered after unloading";
    EXPECT_EQ(areaNames(), areasBefore) << "a subject area stays registered after unloading";
}
