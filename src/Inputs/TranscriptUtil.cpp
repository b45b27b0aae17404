#include "Inputs/TranscriptUtil.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Text/TabBarCommandInput.h"
#include "Notifications/AlertMessage.h"

namespace Kv::TranscriptUtil {

namespace {

/// The states that make an input unusable for a replayed line. Only read-only inputs are refused:
/// a replayed line may well enable or show its input itself.
enum ECheck : unsigned { eDisabled = 1, eHidden = 2, eReadOnly = 4, eSuspended = 8 };
constexpr unsigned kCheckMask = eReadOnly;

/// What the dialog shows the container as, for a refused line's reason.
std::wstring containerKind(const CommandInputGroupBase& container)
{
    if (dynamic_cast<const TableCommandInput*>(&container))
        return L"table";
    if (dynamic_cast<const TabCommandInput*>(&container))
        return L"tab";
    return L"group";
}

} // namespace

Kr::TextCommandResult checkInput(const CommandInputBase* input, const std::wstring& error)
{
    if (!input)
        return Kr::TextCommandResult(1, error);
    std::wstring states;
    const auto note = [&states](unsigned bit, bool holds, const wchar_t* state) {
        if (!(kCheckMask & bit) || !holds)
            return;
        if (!states.empty())
            states += L", ";
        states += state;
    };
    note(eDisabled, !input->enabled(), L"disabled");
    note(eHidden, !input->visible(), L"hidden");
    note(eSuspended, input->suspended(), L"suspended");
    note(eReadOnly, input->readOnly(), L"read-only");
    if (!states.empty())
        return Kr::TextCommandResult(4, L"Unexpected - command input is " + states + L".");
    return Kr::TextCommandResult(0, {});
}

std::wstring unreachable(const CommandInputBase& input)
{
    if (!input.enabled())
        return input.visible() ? L"the input is disabled" : L"the input is disabled and hidden";
    if (!input.visible())
        return L"the input is hidden";
    // A container that the dialog does not show or enable takes its items with it, however they
    // stand themselves.
    for (const CommandInputGroupBase* container = input.commandInputGroup(); container;
         container = container->commandInputGroup()) {
        const auto* group = dynamic_cast<const CommandInputGroup*>(container);
        const wchar_t* why = !container->enabled()
                               ? (container->visible() ? L" is disabled" : L" is disabled and hidden")
                           : !container->visible()               ? L" is hidden"
                           : group && !group->enableGroupItems() ? L" disables its items"
                                                                 : nullptr;
        if (why)
            return L"the " + containerKind(*container) + L" " + container->key() + L" that holds it" + why;
    }
    return {};
}

Kr::TextCommandResult succeeded(CommandInputBase* input, const std::wstring& error)
{
    if (!input)
        return Kr::TextCommandResult(1, error);
    if (input->commandInputSet() && !input->commandInputSet()->command())
        return Kr::TextCommandResult(0, {});
    AssetSession* session = input->assetSession();
    if (!CommandMgr::find(session))
        return Kr::TextCommandResult(1, L"Could not get alert controller.");
    Kr::Status status;
    AlertMessage::alertsToStatus(session, status, true);
    return Kr::TextCommandResult::fromStatus(status);
}

} // namespace Kv::TranscriptUtil
