// The main road of a command, run again and again, with its first request, transaction commit or
// file write failing, then its second, and so on, until a run fails nothing: every run leaves the
// design as it was or as committed, no transaction open, the preset file whole and no bug alert.

#include "Support/HostFixture.h"
#include "presets/PresetSupport.h"

#include "Samples/ExtrudeCommand.h"
#include "Samples/SampleCommands.h"

#include "Foundation/Test/FaultInjection.h"
#include "Model/Transactions/Transaction.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using KvTest::HostTest;

namespace {

/// Far more operations than the road asks for: a countdown that never runs out is a fault too.
constexpr std::uint64_t kMostOperations = 1000;

const char* nameOf(Kr::FaultInjection::Operation operation)
{
    switch (operation) {
    case Kr::FaultInjection::Operation::Request: return "request";
    case Kr::FaultInjection::Operation::TransactionCommit: return "transaction commit";
    case Kr::FaultInjection::Operation::FileWrite: return "file write";
    }
    return "?";
}

class FailEachOperation : public HostTest {
protected:
    static Kv::CommandPresets* presets() { return Kv::CommandPresets::get(KvHost::ExtrudeSample::presetsId()); }

    std::size_t extrusions() const
    {
        std::size_t count = 0;
        for (Kr::Entity* entity : design()->activeAsset()->entities())
            count += entity->metaType() == Kr::EntityMetaType::find(KvHost::ExtrudeSample::extrusionType());
        return count;
    }

    /// Start, pick, type (which previews), save a new preset, commit, undo; then start, pick, type
    /// and cancel. Lines may fail here: what must hold is checked by the caller.
    void road(const Kr::DesignSnapshot& before, const std::wstring& preset)
    {
        host().run(L"Commands.Start ExtrudeCommand");
        host().run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
        host().run(L"Commands.SetDouble Distance 0 (2 * 5 mm) ()");
        presets()->addPreset(presets()->newId(), preset, false, true, true, true, false);
        KvTest::CommandEnds ends;
        host().run(L"Commands.Start CommitCommand");
        host().cancelRunningCommand();
        // A commit that kept nothing does not end the command as completed.
        const bool kept = extrusions() == 1;
        EXPECT_TRUE(design()->snapshot() == before || kept) << Kr::toUtf8(KvHost::Host::describe(design()));
        EXPECT_EQ(std::count(ends.ends.begin(), ends.ends.end(), L"ExtrudeCommand:Completed"), kept ? 1 : 0);
        design()->transactionMgr()->undo();
        host().drain();

        host().run(L"Commands.Start ExtrudeCommand");
        host().run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
        host().run(L"Commands.SetDouble Distance 0 (3 mm) ()");
        host().run(L"Commands.Start CancelCommand");
        host().cancelRunningCommand();
    }
};

} // namespace

TEST_F(FailEachOperation, EachFailureLeavesTheDesignTheTransactionsAndThePresetFileWhole)
{
    // A preset file that exists before the road, so that a failed write has something to lose.
    ASSERT_TRUE(presets()->addPreset(presets()->newId(), L"Shallow", false, true, true, true, false));
    const std::wstring file = PresetTest::fileOf(presets());
    ASSERT_EQ(PresetTest::recordNames(file), std::vector<std::wstring>{L"Shallow"});
    const Kr::DesignSnapshot before = design()->snapshot();
    Kr::TransactionMgr* transactions = design()->transactionMgr();

    std::map<Kr::FaultInjection::Operation, int> injected;
    std::uint64_t n = 1;
    for (; n <= kMostOperations && !HasFailure(); ++n) {
        const std::string bytes = PresetTest::fileText(file);
        const std::vector<std::wstring> records = PresetTest::recordNames(file);

        SCOPED_TRACE("operation " + std::to_string(n) + " fails");
        const std::wstring preset = L"Deep " + std::to_wstring(n);
        Kr::FaultInjection::failNth(n);
        road(before, preset);
        const std::optional<Kr::FaultInjection::Operation> failed = Kr::FaultInjection::injected();
        Kr::FaultInjection::disarm();
        if (!failed)
            break;
        ++injected[*failed];
        SCOPED_TRACE(std::string("it was a ") + nameOf(*failed));

        EXPECT_EQ(design()->snapshot().toString(), before.toString()) << Kr::toUtf8(KvHost::Host::describe(design()));
        EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction());
        // The file keeps its bytes, or holds its records and the new one, whole.
        if (PresetTest::fileText(file) != bytes) {
            std::vector<std::wstring> grown = records;
            grown.push_back(preset);
            EXPECT_EQ(PresetTest::recordNames(file), grown);
        }
    }
    EXPECT_LT(n, kMostOperations) << "the road never ran out of operations to fail";
    EXPECT_GT(n, 3u) << "the road asked for too few operations to try much";
    // The road asks for each kind, and each kind was failed.
    for (const auto operation :
         {Kr::FaultInjection::Operation::Request, Kr::FaultInjection::Operation::TransactionCommit,
          Kr::FaultInjection::Operation::FileWrite})
        EXPECT_GT(injected[operation], 0) << nameOf(operation);
}

TEST_F(FailEachOperation, ACommitThatIsRefusedFailsItsLineAndKeepsNothing)
{
    const Kr::DesignSnapshot before = design()->snapshot();
    run(L"Commands.Start ExtrudeCommand");
    run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
    run(L"Commands.SetDouble Distance 0 (2 mm) ()");
    KvTest::CommandEnds ends;
    // The commit line runs its own request first, then commits the extrusion's transaction.
    Kr::FaultInjection::failNth(2);
    const Kr::TextCommandResult result = host().run(L"Commands.Start CommitCommand");
    const std::optional<Kr::FaultInjection::Operation> failed = Kr::FaultInjection::injected();
    Kr::FaultInjection::disarm();
    ASSERT_EQ(failed, Kr::FaultInjection::Operation::TransactionCommit);

    EXPECT_FALSE(result.succeeded());
    EXPECT_NE(std::find(ends.ends.begin(), ends.ends.end(), L"ExtrudeCommand:Aborted"), ends.ends.end());
    EXPECT_EQ(design()->snapshot().toString(), before.toString());
}
