#include "CommandFramework/Events/CommandDialogEvents.h"

#include "Sessions/SessionMgr.h"

namespace Kv {

namespace {

/// The index the user interface passes for "the active window".
constexpr std::int32_t kActiveWorkspace = -1;

} // namespace

CommandDialogShowEvent::~CommandDialogShowEvent() = default;

CommandDialogCloseEvent::CommandDialogCloseEvent(CommandDialog* dialog, std::int32_t workspaceIndex)
    : m_dialog(dialog)
    , m_workspaceIndex(workspaceIndex == kActiveWorkspace ? SessionMgr::activeSessionMgrIndex() : workspaceIndex)
{
}

CommandDialogCloseEvent::~CommandDialogCloseEvent() = default;

CommandUIEventSite::~CommandUIEventSite() = default;

} // namespace Kv
