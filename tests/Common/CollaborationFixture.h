#pragma once
// A shared project as the collaboration notices see it: a store of reservations, the switch of
// implicit reservation, and the command that asks the user before a held-back command runs.

#include "Analytics/AnalyticsMgr.h"
#include "Collaboration/MessageContext.h"
#include "CommandFramework/Commands/Command.h"
#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Notifications/Message.h"
#include "Notifications/MessagePackage.h"
#include "Sessions/AssetSession.h"

#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Services/Analytics.h"
#include "Services/CollaborationDataStore.h"
#include "Services/FeatureFlags.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KvTest {

/// Installs an in-memory store of reservations for its life.
class SharedProject {
public:
    SharedProject()
    {
        auto store = std::make_unique<Kr::InMemoryCollaborationDataStore>();
        m_store = store.get();
        Kr::ICollaborationDataStore::install(std::move(store));
    }
    ~SharedProject() { Kr::ICollaborationDataStore::install(nullptr); }
    SharedProject(const SharedProject&) = delete;
    SharedProject& operator=(const SharedProject&) = delete;

    Kr::InMemoryCollaborationDataStore& store() { return *m_store; }

    /// Another member takes the design, which gets a lineage of its own when it has none.
    void reserve(Kr::Document* design, const std::wstring& member)
    {
        if (design->lineageUrl().empty())
            design->lineageUrl(L"urn:lineage:" + design->displayName());
        m_store->reserve(Kr::ToHString(design->lineageUrl()), {"member-id", member});
    }

private:
    Kr::InMemoryCollaborationDataStore* m_store;
};

/// Keeps the usage reports that pass through the analytics manager.
class ReportLog final : public Kv::AnalyticsMgrClient {
public:
    ReportLog() { Kv::AnalyticsMgr::get().registerClient(this); }
    ~ReportLog() { Kv::AnalyticsMgr::get().unregisterClient(this); }

    /// The option values of each "AssemblyConcurrency" report, by option index, "-" for an absent one.
    std::vector<std::wstring> concurrency;

private:
    void onTrack(Kr::Analytics::ReportV2&) override {}
    void onTrack(Kr::Analytics::Report& report) override
    {
        if (report.eventName != L"AssemblyConcurrency")
            return;
        std::wstring line;
        for (int index = 0; index < 3; ++index) {
            const auto option = report.options.find(index);
            line += (index ? L"|" : L"") + (option == report.options.end() ? L"-" : option->second.second);
        }
        concurrency.push_back(line);
    }
};

/// The asking command that the host would supply: it shows the held command's warning, answers it
/// as the user chose, and runs the held command again when the answer lets it.
class AskAndRunCommand final : public Kv::Command {
public:
    struct User {
        int answer = 0;
        /// The texts of the messages asked, in order.
        std::vector<std::wstring> asked;
    };

    AskAndRunCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context, User& user)
        : Kv::Command(definition, context)
        , m_user(user)
    {
    }

private:
    void onExecute(Kr::Status&) override
    {
        const Kv::CommandContext& context = *commandContext();
        std::unique_ptr<Kv::MessagePackage> package(Kv::MessageContext::get(context));
        if (!package || !package->message())
            return;
        m_user.asked.push_back(package->message()->text());
        if (package->handler()(m_user.answer))
            return;
        assetSession()->commandManager()->executeCommand(Kv::BlockingCheck::originalCommandId(context),
                                                         Kv::BlockingCheck::unwrap(context), false);
    }

    User& m_user;
};

/// Switches implicit reservation on for its life.
class ImplicitReservation {
public:
    ImplicitReservation() { Kr::FlagsManager::get().set("ImplicitReservation", true); }
    ~ImplicitReservation() { Kr::FlagsManager::get().clear("ImplicitReservation"); }
    ImplicitReservation(const ImplicitReservation&) = delete;
    ImplicitReservation& operator=(const ImplicitReservation&) = delete;
};

} // namespace KvTest
