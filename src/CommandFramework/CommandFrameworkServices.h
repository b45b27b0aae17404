#pragma once

// The few services of the library's shared layer that the command framework calls, each behind
// one function, so that the command code reads the same whatever lies behind them.

#include "Foundation/Status.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kr {
class Document;
}

namespace Kv {

class AssetSession;
class CommandContext;
class CommandDefinition;
class Info;

namespace CommandServices {

/// The key of the definition's descriptor; empty without a definition.
std::wstring infoKey(const CommandDefinition* definition);
/// The display name of the definition's descriptor; empty without a definition.
std::wstring infoName(const CommandDefinition* definition);
/// The display name and key of a descriptor; empty for null.
std::wstring descriptorName(const Info* info);
std::wstring descriptorKey(const Info* info);
/// The localised text of the library's string table, or the default, with its placeholders
/// "%1%", "%2%", … filled by the arguments in order.
std::wstring localText(const char* id, const wchar_t* defaultText, const std::vector<std::wstring>& arguments = {});

void clearAllAlerts(AssetSession* session);
/// Switches the alerts of the session, or of the null session for null.
void enableAlerts(AssetSession* session, bool value);
std::size_t numberOfAlerts(AssetSession* session);
void pushAlert(AssetSession* session, const Kr::Status& status);
/// Moves the session's alerts into the status.
void alertsToStatus(AssetSession* session, Kr::Status& status);

/// Asks the data model whether the named command may edit the documents; the reaction installed
/// there may ask the user. A document no longer open (closed, or taken out already by a close under
/// way), or closing past the point where its close could be refused, refuses the edit before anyone
/// is asked, so that nobody is asked about what goes. The answer may close one of them: a caller
/// that goes on tests them again.
bool mayEditDocuments(const std::set<Kr::Document*>& documents, const std::wstring& commandName);

/// Whether another user's reservation blocks the command's first edit; shows its own warning.
bool isBlockedDueToImplicitReservation(const CommandDefinition* definition, const CommandContext& context,
                                       AssetSession* session);
/// Whether the cloud connection is up.
bool isConnected();

/// Asks the user interface to invalidate the workspace window with that kind.
void invalidateWorkspaceWindow(int kind);

/// Shows the application as busy while it lives.
class BusyScope {
public:
    BusyScope(bool modal, double delaySeconds);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::shared_ptr<void> m_operation;
};

} // namespace CommandServices
} // namespace Kv
