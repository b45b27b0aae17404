/*
 * Gathers into one struct the work the command framework does at load: interface identities,
 * load-time objects, the edit-in-place text command, the environment switches, the validation
 * timer and the answers for sessions. Registrations, instantiated at the end for this struct, is
 * what ties it to the library's loading. Control follows the language's member order: construction
 * runs from top to bottom and destruction from bottom to top, so a member may rely on those above
 * it. The text command handler changes state held by CommandDefinition and keeps none of its own.
 */
#include "CommandFramework/CommandFrameworkRegistrations.h"

#include "Common/RegistrationsImpl.h"

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Commands/CommandTasks.h"
#include "CommandFramework/CommandsForSessions.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Definitions/CommandDefinitionMgrTasks.h"
#include "CommandFramework/Definitions/CommandGroup.h"
#include "CommandFramework/Manager/CommandMgr.h"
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

/// "EIP.hideCommands": whether commands that do not support edit-in-place are hidden (true) or
/// shown disabled (false) while an edit-in-place session is active.
Kr::TextCommandResult hideCommands(const Kr::TextCommandParameters& parameters)
{
    // The count is tested before parameter 0 is read. The first value of a result is 1 for
    // rejected input and 0 once the setting has been changed.
    if (parameters.parameters() == 0)
        return {1, L"  Error: Invalid Command Usage.\n  Usage: eipCommandsVisible [true] [flase]"};
    std::string value = Kr::ToHString(parameters.parameter(0));
    // The cast to unsigned char is required because std::tolower has undefined behaviour for
    // negative values other than EOF, which a non-ASCII byte would be where char is signed.
    for (char& c : value)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the two exact words pass after lowering: "TRUE" becomes "true" and hides the commands,
    // while "1" or "true " with a trailing blank falls through to the error.
    if (value == "true" || value == "false") {
        CommandDefinition::hideEIPCommands(value == "true");
        return {0, L"EIP Hide Disabled Commands : " + Kr::ToIString(value)};
    }
    // The message shows the lowered text, so an input of "Yes" is reported as "yes".
    return {1, L"Invalid parameter : " + Kr::ToIString(value)};
}

} // namespace

struct CommandFrameworkItems {
    // The command: the recent documents listen to the cloud file store from load on, the metric
    // that times command interaction, and the identities of the command and its tasks.
    BuiltAtLoad recentDocsCloudSite{[] { RecentDocsCloudFSEventSite::get(); }};
    BuiltAtLoad interactivityMetric{[] { commandInteractivityMetric(); }};
    // These four identities come from functions, so the task classes behind them need not be named
    // here as identityOf would require.
    Kr::InterfaceRegister implicitCancel{implicitCancelCommandTaskIdentity()};
    Kr::InterfaceRegister implicitApply{implicitApplyCommandTaskIdentity()};
    Kr::InterfaceRegister spawn{spawnCommandTaskIdentity()};
    Kr::InterfaceRegister sequence{sequenceCommandTaskIdentity()};
    Kr::InterfaceRegister garbageCollection{Kr::identityOf<CommandGarbageCollectionTask>()};
    Kr::InterfaceRegister command{Kr::identityOf<CommandBase>()};

    // The definition and its edit-in-place text command.
    Kr::InterfaceRegister definition{Kr::identityOf<CommandDefinition>()};
    // Stands before the command that names the same "EIP" area, so the area is constructed first
    // and destroyed last.
    Kr::TextCommandSubjectArea eipArea{L"EIP", L"Edit in Place commands", true};
    Kr::FunctionTextCommand hideCommandsCommand{
        L"EIP", L"hideCommands", L"Toggle between enable and vislble for EIP", &hideCommands, {}, false, false};

    // The definition manager's switches, timer and tasks.
    int switches = (CommandFrameworkSwitches::current() = CommandFrameworkSwitches::fromEnvironment(), 0);
    CheckValidation validationTimer;
    Kr::InterfaceRegister invalidateCommands{Kr::identityOf<InvalidateCommandsTask>()};
    Kr::InterfaceRegister checkValidation{Kr::identityOf<CheckValidationTask>()};
    Kr::InterfaceRegister invalidateById{Kr::identityOf<InvalidateCommandByIdTask>()};

    Kr::InterfaceRegister group{Kr::identityOf<CommandGroup>()};
    Kr::InterfaceRegister executeCommand{executeCommandTaskIdentity()};
    // The previews.
    Kr::InterfaceRegister commandPreview{Kr::identityOf<CommandPreview>()};
    Kr::InterfaceRegister pointPreview{Kr::identityOf<PointPreview>()};
    Kr::InterfaceRegister curvePreview{Kr::identityOf<CurvePreview>()};
    Kr::InterfaceRegister boundedPlanePreview{Kr::identityOf<BoundedPlanePreview>()};
    Kr::InterfaceRegister tiranglesPreview{Kr::identityOf<TiranglesPreview>()};
    Kr::InterfaceRegister triangleListPreview{Kr::identityOf<TriangleListPreview>()};
    Kr::InterfaceRegister lineListPreview{Kr::identityOf<LineListPreview>()};
    Kr::InterfaceRegister textPreview{Kr::identityOf<TextPreview>()};

    // What the sessions, environments and selections below ask of the command framework.
    CommandsForSessions sessionAnswers;
};

// Matches the extern template declaration in the header, so this is where the members are
// generated. It must follow the struct, which has to be complete by then.
template class Registrations<CommandFrameworkItems>;

} // namespace Kv
