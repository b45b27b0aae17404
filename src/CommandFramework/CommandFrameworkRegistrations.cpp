#include "CommandFramework/CommandFrameworkRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Commands/CommandTasks.h"
#include "CommandFramework/CommandsForSessions.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Definitions/CommandDefinitionMgrTasks.h"
#include "CommandFramework/Definitions/CommandGroup.h"
#include "CommandFramework/Previews/BoundedPlanePreview.h"
#include "CommandFramework/Previews/CommandPreview.h"
#include "CommandFramework/Previews/CurvePreview.h"
#include "CommandFramework/Previews/LineListPreview.h"
#include "CommandFramework/Previews/PointPreview.h"
#include "CommandFramework/Previews/TextPreview.h"
#include "CommandFramework/Previews/TrianglePreviews.h"
#include "Common/BuiltAtLoad.h"
#include "Common/RecentDocuments/RecentDocuments.h"
#include "Foundation/Object.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/TextConversion.h"

#include <cctype>

namespace Kv {

namespace {

/// The interface query of a task class known only by its id: the id, then the ids of `Kr::Task`.
template <const char* Name>
bool taskInterfaceQuery(const Kr::UniqueString* id, Kr::InterfaceList* interfaces)
{
    static const Kr::InterfaceList ids =
        Kr::detail::prependInterface(Kr::UniqueString::find(Name, true), Kr::Task::staticInterfaceIds());
    return Kr::detail::answerInterfaceQuery(ids, id, interfaces);
}

constexpr char implicitCancelTask[] = "ImplicitCancelCommandTask";
constexpr char implicitApplyTask[] = "ImplicitApplyCommandTask";
constexpr char spawnTask[] = "SpawnCommandTask";
constexpr char sequenceTask[] = "SequenceCommandTask";
constexpr char executeTask[] = "ExecuteCommandTask";

/// "EIP.hideCommands": whether commands that do not support edit-in-place are hidden (true) or
/// shown disabled (false) while an edit-in-place session is active.
Kr::TextCommandResult hideCommands(const Kr::TextCommandParameters& parameters)
{
    if (parameters.parameters() == 0)
        return {1, L"  Error: Invalid Command Usage.\n  Usage: eipCommandsVisible [true] [flase]"};
    std::string value = Kr::ToHString(parameters.parameter(0));
    for (char& c : value)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (value == "true" || value == "false") {
        CommandDefinition::hideEIPCommands(value == "true");
        return {0, L"EIP Hide Disabled Commands : " + Kr::ToIString(value)};
    }
    return {1, L"Invalid parameter : " + Kr::ToIString(value)};
}

} // namespace

struct CommandFrameworkItems {
    // The command: the recent documents listen to the cloud file store from load on, the metric
    // that times command interaction, and the identities of the command and its tasks.
    BuiltAtLoad recentDocsCloudSite{[] { RecentDocsCloudFSEventSite::get(); }};
    BuiltAtLoad interactivityMetric{[] { commandInteractivityMetric(); }};
    Kr::InterfaceRegister implicitCancel{implicitCancelTask, &taskInterfaceQuery<implicitCancelTask>};
    Kr::InterfaceRegister implicitApply{implicitApplyTask, &taskInterfaceQuery<implicitApplyTask>};
    Kr::InterfaceRegister spawn{spawnTask, &taskInterfaceQuery<spawnTask>};
    Kr::InterfaceRegister sequence{sequenceTask, &taskInterfaceQuery<sequenceTask>};
    Kr::InterfaceRegister garbageCollection{"Kv::CommandGarbageCollectionTask",
                                            &CommandGarbageCollectionTask::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister command{"Kv::CommandBase", &CommandBase::queryInterfaceOrGetInterfaces};

    // The definition and its edit-in-place text command.
    Kr::InterfaceRegister definition{"Kv::CommandDefinition", &CommandDefinition::queryInterfaceOrGetInterfaces};
    Kr::TextCommandSubjectArea eipArea{L"EIP", L"Edit in Place commands", true};
    Kr::FunctionTextCommand hideCommandsCommand{
        L"EIP", L"hideCommands", L"Toggle between enable and vislble for EIP", &hideCommands, {}, false, false};

    // The definition manager's switches, timer and tasks.
    int switches = (CommandFrameworkSwitches::current() = CommandFrameworkSwitches::fromEnvironment(), 0);
    CheckValidation validationTimer;
    Kr::InterfaceRegister invalidateCommands{"InvalidateCommandsTask",
                                             &InvalidateCommandsTask::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister checkValidation{"CheckValidationTask", &CheckValidationTask::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister invalidateById{"InvalidateCommandByIdTask",
                                         &InvalidateCommandByIdTask::queryInterfaceOrGetInterfaces};

    Kr::InterfaceRegister group{"Kv::CommandGroup", &CommandGroup::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister executeCommand{executeTask, &taskInterfaceQuery<executeTask>};
    // The previews.
    Kr::InterfaceRegister commandPreview{"Kv::CommandPreview", &CommandPreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister pointPreview{"Kv::PointPreview", &PointPreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister curvePreview{"Kv::CurvePreview", &CurvePreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister boundedPlanePreview{"Kv::BoundedPlanePreview",
                                              &BoundedPlanePreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister tiranglesPreview{"Kv::TiranglesPreview", &TiranglesPreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister triangleListPreview{"Kv::TriangleListPreview",
                                              &TriangleListPreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister lineListPreview{"Kv::LineListPreview", &LineListPreview::queryInterfaceOrGetInterfaces};
    Kr::InterfaceRegister textPreview{"Kv::TextPreview", &TextPreview::queryInterfaceOrGetInterfaces};

    // What the sessions, environments and selections below ask of the command framework.
    CommandsForSessions sessionAnswers;
};

template class Registrations<CommandFrameworkItems>;

} // namespace Kv
