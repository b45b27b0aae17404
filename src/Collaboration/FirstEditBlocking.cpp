#include "Collaboration/CollaborationCommon.h"
#include "Collaboration/CollaborationMsgUtil.h"
#include "Collaboration/IRHelper.h"
#include "Collaboration/MessageContext.h"

#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandGroup.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Info/Info.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "Notifications/MessagePackage.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentServices.h"
#include "Services/CollaborationDataStore.h"
#include "Services/CollaborationSavability.h"

#include <algorithm>
#include <any>
#include <array>
#include <string_view>

namespace Kv::CollaborationMsgUtil {

namespace {

using namespace std::string_view_literals;

/// Commands of these groups do not edit the design, unless they are listed as edits below.
const std::array<CommandGroup*, 10>& nonEditingGroups()
{
    static const std::array<CommandGroup*, 10> groups = [] {
        const CommandGroupMgr& manager = CommandGroupMgr::get();
        return std::array<CommandGroup*, 10>{
            manager.findCommandGroupById(CommandGroup::BaseGroup()),
            manager.findCommandGroupById(CommandGroup::TestGroup()),
            manager.findCommandGroupById(CommandGroup::VisualizationGroup()),
            manager.findCommandGroupById(CommandGroup::DebugGroup()),
            manager.findCommandGroupById(CommandGroup::CameraGroup()),
            manager.findCommandGroupById(CommandGroup::ShellGroup()),
            manager.findCommandGroupById(CommandGroup::SelectGroup()),
            manager.findCommandGroupById(CommandGroup::WorkspaceGroup()),
            manager.findCommandGroupById(CommandGroup::DocumentGroup()),
            manager.findCommandGroupById(CommandGroup::PaintGroup()),
        };
    }();
    return groups;
}

constexpr std::array editsInsideNonEditingGroups{
    L"LodrikDeepRefreshDocumentCommand"sv,
    L"SoftDeleteAllUnselectedCommand"sv,
    L"SoftDeleteCommand"sv,
    L"TalvexDeleteCommand"sv,
    L"DeleteCommand"sv,
};

constexpr std::array neverFirstEdits{
    L"BeginEditInPlaceCmd"sv,
    L"TalvexSaveAsComponentCommand"sv,
    L"TalvexSaveAsAndReplaceComponentCommand"sv,
    L"TalvexExportComponentCommand"sv,
    L"PushDeriveCommand"sv,
    L"EditDeriveSourceCommand"sv,
    L"AdvanceToLatestCmd"sv,
};

/// Commands that fetch the latest versions: another member's reservation concerns them, but the
/// savability of the changes they bring does not.
constexpr std::array latestVersionCommands{L"GetAllLatestCmd"sv, L"LodrikDeepRefreshDocumentCommand"sv,
                                           L"GetLatestCmd"sv};

constexpr std::wstring_view askingCommandId = L"AskAndRunCmd";

template <std::size_t N>
bool isOneOf(std::wstring_view key, const std::array<std::wstring_view, N>& list)
{
    return std::find(list.begin(), list.end(), key) != list.end();
}

bool isInNonEditingGroup(const CommandDefinition* definition)
{
    const auto& groups = nonEditingGroups();
    return std::any_of(groups.begin(), groups.end(),
                       [definition](const CommandGroup* group) { return group && group->contains(definition); });
}

bool isConcurrentPropertiesCommand(std::wstring_view key, const Info* info)
{
    if (key != L"TalvexPropertiesCommand" || !info)
        return false;
    const std::string* mode = std::any_cast<std::string>(&info->anyData());
    return mode && *mode == "ConcurrentProperties2";
}

bool isFirstEditCommand(const CommandDefinition* definition, const Kr::Document* document)
{
    // This runs before every command: the key is viewed, not copied.
    const Info* info = definition->info();
    const std::wstring_view key = info ? std::wstring_view(info->key()) : std::wstring_view();
    if (isInNonEditingGroup(definition) && !isOneOf(key, editsInsideNonEditingGroups))
        return false;
    if (isConcurrentPropertiesCommand(key, info) || isOneOf(key, neverFirstEdits))
        return false;
    if (document->isReadOnlyOnDisk() || Kr::Utility::hasNewerVersion(document))
        return false;
    if (definition->readonly() || definition->smudges())
        return false;
    if (document->isDirty(false))
        return false;
    return definition->id() != L"CommitCommand" && definition->id() != L"CancelCommand";
}

/// The document the command would edit: the one edited in place inside the session's design, or
/// that design's own document.
Kr::Document* editedDocument(Kr::Document* top)
{
    const Kr::EIPMgr& editInPlace = Kr::EIPMgr::get();
    Kr::Asset* editing = editInPlace.editingAsset();
    const Kr::Asset* context = editing ? editInPlace.contextAsset(editing) : nullptr;
    return context && top && context->document() == top ? editing->document() : top;
}

bool isReservedByOtherMember(const Kr::Document* document)
{
    const Kr::ICollaborationDataStore* store = Kr::ICollaborationDataStore::get();
    return store && store->isReservedByOtherMember(Kr::ToHString(document->lineageUrl()));
}

std::unique_ptr<MessagePackage> buildFirstEditWarning(const CommandDefinition* definition, Kr::Document* edited,
                                                      Kr::Document* top)
{
    if (isReservedByOtherMember(edited))
        return buildWarnUserWhileFirstEditIfReservedBySomeoneElse(edited);
    if (isOneOf(std::wstring_view(definition->id()), latestVersionCommands))
        return nullptr;
    return buildWarnWhenDirtyDocumentNotSavableInNearFuture(edited, {edited}, false, top);
}

/// Answers the warning without asking, as a recorded script cannot; the message still reaches
/// the user's list.
bool answerWithDefault(std::unique_ptr<MessagePackage> package)
{
    const bool blocked = package->doDefault();
    if (Message* message = package->releaseMessage())
        MessageManager::get().addMessage(message);
    return blocked;
}

/// Watches whether the asking command begins: from then on the package is that command's.
class AskingCommandWatch final : public CommandEventSite {
public:
    AskingCommandWatch() { CommandEventSource::get().subscribe(this, true); }
    ~AskingCommandWatch() override { CommandEventSource::get().unsubscribe(this); }

    bool began = false;

private:
    void commandPreBegin(CommandPreBeginEvent* event) override
    {
        if (const CommandDefinition* definition = event->commandDefinition();
            definition && definition->id() == askingCommandId)
            began = true;
    }
};

/// Hands the warning to the command that asks the user and runs the held command again. The
/// package travels in the context; once that command begins it decides the package's fate, and
/// when it is missing or does not begin the package is freed here.
void askAndRun(std::unique_ptr<MessagePackage> package, const CommandDefinition* definition,
               const CommandContext& context, AssetSession* assetSession)
{
    CommandMgr* manager = assetSession->commandManager();
    if (!manager)
        return;
    const CommandContext wrapped = BlockingCheck::wrap(context, definition->id(), package.get());
    AskingCommandWatch watch;
    manager->executeCommand(std::wstring(askingCommandId), wrapped, false);
    if (watch.began)
        package.release();
}

} // namespace

} // namespace Kv::CollaborationMsgUtil

namespace Kv::CollaborationDetail {

bool isFirstEditBlocked(const CommandDefinition* definition, const CommandContext& context, AssetSession* assetSession)
{
    using namespace CollaborationMsgUtil;

    if (!assetSession || !definition || !Kr::Utility::isImplicitReservationEnabled())
        return false;
    if (!context.executeImmediately() || context.executionBehavior() != 0 || BlockingCheck::inProgress(context))
        return false;

    Kr::Asset* asset = assetSession->asset();
    Kr::Document* top = asset ? asset->document() : nullptr;
    Kr::Document* edited = editedDocument(top);
    if (!edited || !Kr::DocumentMgr::get().isValid(edited) || edited->isClosing())
        return false;
    if (!isFirstEditCommand(definition, edited))
        return false;
    SessionMgr::get(-1, true);
    if (IRHelper::get().isDocumentSessionTracked(SessionMgr::documentSession(edited)))
        return false;

    std::unique_ptr<MessagePackage> package = buildFirstEditWarning(definition, edited, top);
    if (!package)
        return false;
    if (Kr::TranscriptMgr::get().recording())
        return answerWithDefault(std::move(package));
    askAndRun(std::move(package), definition, context, assetSession);
    return true;
}

} // namespace Kv::CollaborationDetail
