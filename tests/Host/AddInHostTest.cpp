// A client's library of commands, loaded by the host at run time as the application loads an add-in.

#include "Host.h"
#include "HostTest.h"

#include "Support/KvhostProcess.h"

#include "CommandFramework/Definitions/CommandDefinitionMgr.h"

#include "Foundation/TextConversion.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

using KvTest::kvhost;

const QString kClientTranscript = QStringLiteral(KV_EXAMPLES_DIR "/client/hole-and-slot.txt");

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class ClientAddInTest : public KvHost::HostTest {
protected:
    ClientAddInTest()
        : KvHost::HostTest({KV_CLIENT_ADDIN})
    {
    }
};

} // namespace

TEST_F(ClientAddInTest, TheClientsCommandsRunInTheHost)
{
    run(L"Commands.Start HoleCommand");
    run(L"Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)");
    run(L"Commands.SetDouble Diameter 0 (8 mm) ()");
    run(L"Commands.Start CommitCommand");
    EXPECT_TRUE(contains(described(), "Hole:3 parent 1 diameter=0.8\nUndo:\n  Hole\n")) << described();
}

TEST(AddInHostTest, AClientLoadedUnloadedAndLoadedAgainRunsAsTheFirstTime)
{
    std::string first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            KvHost::Host host;
            ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_CLIENT_ADDIN)), "");
            Kr::Document* design = host.openSampleDesign();
            for (const wchar_t* line :
                 {L"Commands.Start SlotCommand", L"Commands.SetSelections Plate \"Design/Plate:1\" (1,0,5)",
                  L"Commands.SetDouble Length 0 (20 mm) ()", L"Commands.Start CommitCommand"})
                EXPECT_TRUE(host.run(line).succeeded()) << Kr::toUtf8(line);
            const std::string described = Kr::toUtf8(KvHost::Host::describe(design));
            EXPECT_TRUE(contains(described, "Undo:\n  Slot\n")) << described;
            if (round == 0)
                first = described;
            else
                EXPECT_EQ(described, first);
        }
        // Terminated and closed with its host: its definitions are gone, and so is the library.
        EXPECT_EQ(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"SlotCommand"), nullptr);
        EXPECT_EQ(::dlopen(KV_CLIENT_ADDIN, RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
}

TEST(AddInHostTest, KvhostRunsAClientsTranscriptAndItsRecordingReplaysToTheSameDesign)
{
    const QString recording = KvTest::writeTempFile("client-recorded.txt", "");
    const KvTest::KvhostOutcome run = kvhost({"--add-in", KV_CLIENT_ADDIN, "--record", recording, kClientTranscript});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "Hole:3 parent 1 diameter=0.8\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "Undo:\n  Hole\n  Slot\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "ends=\"Square\" length=2 through=1")) << run.out;

    const KvTest::KvhostOutcome replay = kvhost({"--add-in", KV_CLIENT_ADDIN, recording});
    ASSERT_EQ(replay.code, 0) << replay.err;
    EXPECT_EQ(replay.out.substr(replay.out.find("Design Sample:")), run.out.substr(run.out.find("Design Sample:")));
}

TEST(AddInHostTest, AClientsCommandWithPresetsRunsAndReplaysAndItsPresetSetOutlivesItsLibrary)
{
    const QString transcript = QStringLiteral(KV_EXAMPLES_DIR "/client/row-of-holes.txt");
    const QString recording = KvTest::writeTempFile("row-recorded.txt", "");
    // The set that the client registered is the registry's until the process ends, well after the
    // client's library was closed.
    const KvTest::KvhostOutcome run = kvhost({"--add-in", KV_CLIENT_ADDIN, "--record", recording, transcript});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "diameter=0.8 offset=3\n")) << run.out;
    // The second row started with the preset made default: three holes 15 mm apart.
    EXPECT_TRUE(contains(run.out, "diameter=0.5 offset=1.5\n  Design/Plate:1/Hole:")) << run.out;
    EXPECT_TRUE(contains(run.out, "Undo:\n  Hole row\n  Hole row\n")) << run.out;

    const KvTest::KvhostOutcome replay = kvhost({"--add-in", KV_CLIENT_ADDIN, recording});
    ASSERT_EQ(replay.code, 0) << replay.err;
    EXPECT_EQ(replay.out.substr(replay.out.find("Design Sample:")), run.out.substr(run.out.find("Design Sample:")));
}

TEST(AddInHostTest, AnAddInThatCannotBeLoadedStopsKvhostBeforeAnythingRuns)
{
    const struct {
        QString library;
        std::string why;
    } refused[] = {
        {QStringLiteral("/nonexistent/libnothing.so"), "No such file or directory"},
        {kClientTranscript, "invalid ELF header"},
        {QStringLiteral(KV_NO_ENTRY_ADDIN), "it exports no entry GetIAddIn of its own"},
    };
    for (const auto& add : refused) {
        const KvTest::KvhostOutcome run =
            kvhost({"--add-in", KV_CLIENT_ADDIN, "--add-in", add.library, kClientTranscript});
        EXPECT_EQ(run.code, 2) << add.library.toStdString();
        EXPECT_EQ(run.err.rfind("kvhost: cannot load the add-in " + add.library.toStdString() + ": ", 0), 0u)
            << run.err;
        EXPECT_TRUE(contains(run.err, add.why)) << run.err;
        EXPECT_EQ(run.out, "");
    }
}
