#include "AddIn/CommandLine/PostLoadTasks.h"

#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Info/Info.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// The diagnostics command that another library would register; it makes no command.
class GatherDiagnostics final : public Kv::CommandDefinition {
public:
    GatherDiagnostics()
        : Kv::CommandDefinition(describe(), true)
    {
    }

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext*) override { return nullptr; }

private:
    static Kv::Info* describe()
    {
        auto* info = new Kv::Info(L"GatherDiagnosticsDataCommand", L"Gather diagnostics",
                                  static_cast<Kr::ImageSetResource*>(nullptr));
        info->markAsNeedingDeletion(true);
        return info;
    }
};

/// The access points of the definitions about to run.
struct Runs final : Kv::CommandEventSite {
    Runs() { Kv::CommandEventSource::get().subscribe(this, true); }
    ~Runs() override { Kv::CommandEventSource::get().unsubscribe(this); }
    void commandDefinitionPreExecute(Kv::CommandDefinitionPreExecuteEvent* event) override
    {
        if (event->commandDef() && event->commandDef()->id() == L"GatherDiagnosticsDataCommand")
            accessPoints.push_back(event->context()->commandAccessPoint());
    }
    std::vector<Kv::CommandContext::ECommandAccessPoint> accessPoints;
};

/// The manager of commands without a document begun while it lives, as it is once the library has
/// loaded into a host; one that was not begun before is ended again (a host that closed earlier in
/// the process left it so).
class GlobalManagerBegun {
public:
    GlobalManagerBegun() { Kv::CommandMgr::get()->begin(); }
    ~GlobalManagerBegun()
    {
        if (!m_begunBefore)
            Kv::CommandMgr::get()->end();
    }
    GlobalManagerBegun(const GlobalManagerBegun&) = delete;
    GlobalManagerBegun& operator=(const GlobalManagerBegun&) = delete;

private:
    const bool m_begunBefore = Kv::CommandMgr::get()->isBegun();
};

TEST(PostLoadDiagnosticsTaskTest, RunsTheGatheringCommandOnceAsSpawned)
{
    const GlobalManagerBegun begun;
    GatherDiagnostics definition;
    Runs runs;
    Kv::PostLoadDiagnosticsTask task;
    EXPECT_TRUE(task.onExecute());
    EXPECT_EQ(runs.accessPoints, (std::vector{Kv::CommandContext::eSpawned}));
}

TEST(PostLoadDiagnosticsTaskTest, WithoutTheGatheringCommandItFinishesQuietly)
{
    Runs runs;
    Kv::PostLoadDiagnosticsTask task;
    EXPECT_TRUE(task.onExecute());
    EXPECT_TRUE(runs.accessPoints.empty());
}

} // namespace
