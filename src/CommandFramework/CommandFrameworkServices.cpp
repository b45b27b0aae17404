/*
 * Forwards the command framework's calls to descriptors, localisation, alerts, document
 * management, collaboration and the busy display, mostly in one line each. The functions keep no
 * state between calls; the one lasting object is the operation a BusyScope holds. Logic of their
 * own is found mainly in the null handling of the descriptor functions, the early return for the
 * workspace window and the document tests before an edit.
 */
#include "CommandFramework/CommandFrameworkServices.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "Common/Busy/BusyOperation.h"
#include "Common/FirstEditCheck.h"
#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Common/Workspace/WorkspaceUIActions.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentManagement.h"
#include "Notifications/AlertMessage.h"
#include "Sessions/AssetSession.h"

namespace Kv::CommandServices {

std::wstring infoKey(const CommandDefinition* definition)
{
    // Empty results arise at two levels: here for a null definition, and in descriptorKey for a
    // definition whose info is null.
    return definition ? descriptorKey(definition->info()) : std::wstring();
}

std::wstring infoName(const CommandDefinition* definition)
{
    return definition ? descriptorName(definition->info()) : std::wstring();
}

std::wstring descriptorName(const Info* info)
{
    return info ? info->name() : std::wstring();
}

std::wstring descriptorKey(const Info* info)
{
    return info ? info->key() : std::wstring();
}

std::wstring localText(const char* id, const wchar_t* defaultText, const std::vector<std::wstring>& arguments)
{
    // The wide default is converted to UTF-8 for the lookup, while the arguments stay wide.
    return localizedText(id, Kr::toUtf8(defaultText), arguments);
}

void clearAllAlerts(AssetSession* session)
{
    AlertMessage::clearAllAlerts(session);
}

void enableAlerts(AssetSession* session, bool value)
{
    AlertMessage::enabled(session, value);
}

std::size_t numberOfAlerts(AssetSession* session)
{
    return static_cast<std::size_t>(AlertMessage::numberOfAlerts(session));
}

// Command::onBegin calls clearAllAlerts before this, so that its failure replaces the earlier
// alerts, and may pass a null session to both.
void pushAlert(AssetSession* session, const Kr::Status& status)
{
    AlertMessage::pushAlert(session, status, Message::Sensitivity::Default);
}

void alertsToStatus(AssetSession* session, Kr::Status& status)
{
    AlertMessage::alertsToStatus(session, status, true);
}

void invalidateWorkspaceWindow(int kind)
{
    // Only the companions of the action hear its request: without a creator of them, an action
    // made and dropped at once would tell nobody anything.
    if (CompanionClassFactoryForWorkspaceWindowUIAction::get().creatorCount() == 0)
        return;
    auto action = WorkspaceWindowUIAction::make();
    // The number is cast without a range check, so callers must pass a value of EInvalidateType.
    action->invalidate(static_cast<Kr::Scene::EInvalidateType>(kind));
}

bool mayEditDocuments(const std::set<Kr::Document*>& documents, const std::wstring& commandName)
{
    // A document whose close can no longer be refused would take the command's work with it unsaved.
    for (const Kr::Document* document : documents)
        if (!Kr::DocumentMgr::get().isValid(document) || document->isClosing())
            return false;
    // Any answer other than eRefuse counts as consent. An empty set skips the loop and still
    // reaches this call.
    return Kr::IDocMgmtHandler::notifyEditingReadOnlyDocuments(documents, commandName) != Kr::IDocMgmtHandler::eRefuse;
}

bool isBlockedDueToImplicitReservation(const CommandDefinition* definition, const CommandContext& context,
                                       AssetSession* session)
{
    return CollaborationMsgUtil::isBlockedDueToImplicitReservation(definition, context, session);
}

bool isConnected()
{
    return Kr::CommandConnectionStatus::get().connected();
}

// The shared pointer to void keeps the deleter of BusyOperation, so the header needs no knowledge
// of that class.
BusyScope::BusyScope(bool modal, double delaySeconds)
    : m_operation(std::make_shared<BusyOperation>(modal, delaySeconds))
{
}

// Drops the scope's reference to the operation; as scopes cannot be copied, no second scope shares
// it.
BusyScope::~BusyScope() = default;

} // namespace Kv::CommandServices
