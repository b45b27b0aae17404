// A client's library of commands, loaded by the host at run time as the application loads an add-in.

#include "Host.h"
#include "HostTest.h"

#include "Support/HostFixture.h"
#include "Support/KvhostProcess.h"
#include "Support/TestEnvironment.h"

#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Sessions/AssetSession.h"
#include "datamodel/EntityDM.h"
#include "datamodel/EntityManager.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"

#include "Foundation/AddIns/AddIn.h"
#include "Foundation/Data/Uuid.h"
#include "Foundation/OS/OS.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/Entity.h"
#include "Replication/DataCatalog.h"

#include <QPointer>

#include <boost/uuid/string_generator.hpp>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using KvTest::kvhost;

const QString kClientTranscript = QStringLiteral(KV_EXAMPLES_DIR "/client/hole-and-slot.txt");

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

/// Whether the library is loaded in this process.
bool loaded(const char* library)
{
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

/// Whether the address lies in the library, which a host has loaded.
bool holds(const char* library, const void* address)
{
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    const bool held = Kr::OS::platformLibraryHolds(handle, address);
    if (handle)
        ::dlclose(handle);
    return held;
}

/// The add-in object of a library that a host has loaded, or null.
Kr::IAddIn* addInOf(const char* library)
{
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    auto* entry = reinterpret_cast<Kr::GetIAddInFunction>(::dlsym(handle, "GetIAddIn"));
    ::dlclose(handle);
    return entry ? entry() : nullptr;
}

/// The preset set that the lingering add-in registers and never takes back.
const boost::uuids::uuid& lingeringPresetsId()
{
    static const boost::uuids::uuid id = boost::uuids::string_generator()("3F6B1C2E-8D4A-4B7E-9C15-2A7E6D0B4F81");
    return id;
}

/// The ends of the lingering add-in's commands, whose definition may be gone by then ("?").
std::vector<std::wstring> lingeringEnds(const KvTest::CommandEnds& ends)
{
    std::vector<std::wstring> out;
    std::copy_if(ends.ends.begin(), ends.ends.end(), std::back_inserter(out), [](const std::wstring& end) {
        return end.starts_with(L"LingeringCommand:") || end.starts_with(L"?:");
    });
    return out;
}

/// An add-in that makes the command "NAMECommand", and that writes down, when it is terminated,
/// whether the command of the add-in it is built on is still there.
class LayeredAddIn final : public Kr::IAddIn {
public:
    LayeredAddIn(std::wstring name, std::wstring builtOn, std::vector<std::wstring>& terminations)
        : m_name(std::move(name))
        , m_builtOn(std::move(builtOn))
        , m_terminations(terminations)
    {
    }
    void initialize() override { m_definition = std::make_unique<KvTest::TestCommandDefinition>(m_name + L"Command"); }
    void terminate() override
    {
        std::wstring entry = m_name;
        if (!m_builtOn.empty())
            entry += (Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(m_builtOn) ? L" found " : L" missed ")
                   + m_builtOn;
        m_terminations.push_back(entry);
        m_definition.reset();
    }

private:
    std::wstring m_name;
    std::wstring m_builtOn;
    std::vector<std::wstring>& m_terminations;
    std::unique_ptr<KvTest::TestCommandDefinition> m_definition;
};

/// An add-in built into the program, as kvhost's samples are, that registers a preset set as it is
/// initialised and leaves it registered for the process, as a built-in add-in may.
class PresetsAddIn final : public Kr::IAddIn {
public:
    explicit PresetsAddIn(const boost::uuids::uuid& id)
        : m_id(id)
    {
    }
    void initialize() override
    {
        if (!Kv::CommandPresets::get(m_id))
            Kv::CommandPresetsOptions::get().addPresets(Kv::CommandPresets::make(m_id, 0, false, false));
    }
    void terminate() override {}

private:
    boost::uuids::uuid m_id;
};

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

TEST(AddInHostTest, AClientsCommandWithPresetsRunsAndReplaysAndItsPresetSetGoesBeforeItsLibrary)
{
    const QString transcript = QStringLiteral(KV_EXAMPLES_DIR "/client/row-of-holes.txt");
    const QString recording = KvTest::writeTempFile("row-recorded.txt", "");
    // The set that the client registered is taken back before the client's library is closed, and
    // the process ends well.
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

TEST(AddInHostTest, ACommandStillRunningWhenTheHostClosesEndsBeforeItsLibraryIsClosed)
{
    for (const bool inDocument : {true, false}) {
        SCOPED_TRACE(inDocument ? "in a document" : "with no document open");
        KvTest::CommandEnds ends;
        {
            KvHost::Host host;
            ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_LINGERING_ADDIN)), "");
            if (inDocument)
                host.openSampleDesign();
            ASSERT_TRUE(host.run(L"Commands.Start LingeringCommand").succeeded());
            Kv::CommandMgr* manager = inDocument ? host.commandManager() : Kv::CommandMgr::get();
            ASSERT_NE(manager->activeCommand(), nullptr);
            ASSERT_EQ(manager->activeCommand()->commandDefinition()->id(), L"LingeringCommand");
        }
        EXPECT_EQ(lingeringEnds(ends), std::vector<std::wstring>{L"LingeringCommand:Session Ended"});
        EXPECT_FALSE(loaded(KV_LINGERING_ADDIN));
    }
}

TEST(AddInHostTest, ACommandWhoseAddInWasTerminatedUnderItIsStillCancelled)
{
    const struct {
        const char* name;
        bool inDocument;
        bool byLine;
    } cases[] = {
        {"in a document, by the host", true, false},
        {"in a document, by the cancel line", true, true},
        {"with no document open, by the host", false, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        KvTest::CommandEnds ends;
        KvHost::Host host;
        ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_LINGERING_ADDIN)), "");
        if (each.inDocument)
            host.openSampleDesign();
        ASSERT_TRUE(host.run(L"Commands.Start LingeringCommand").succeeded());
        Kv::CommandMgr* manager = each.inDocument ? host.commandManager() : Kv::CommandMgr::get();
        const Kv::CommandBase* command = manager->activeCommand();

        addInOf(KV_LINGERING_ADDIN)->terminate();
        host.drain();
        ASSERT_EQ(manager->activeCommand(), command);
        EXPECT_EQ(command->commandDefinition(), nullptr);

        if (each.byLine)
            EXPECT_TRUE(host.run(L"Commands.Start CancelCommand").succeeded());
        else
            host.cancelRunningCommand();
        // Only the commands left are read: the cancelled one is freed, and another may take its address.
        const auto& stack = manager->commandStack();
        EXPECT_TRUE(std::none_of(stack.begin(), stack.end(),
                                 [](const Kv::CommandBase* left) { return left->commandDefinition() == nullptr; }));
        EXPECT_EQ(lingeringEnds(ends), std::vector<std::wstring>{L"?:Cancelled"});
    }
}

TEST(AddInHostTest, TheClientTakesBackItsPresetSetAndItsCommandEndsBeforeItsLibraryIsClosed)
{
    const boost::uuids::uuid rowPresets = boost::uuids::string_generator()("3F9A6C12-7B4E-4D85-A2C1-5E8B0D97F463");
    for (const bool inDocument : {true, false}) {
        SCOPED_TRACE(inDocument ? "in a document" : "with no document open");
        KvTest::CommandEnds ends;
        {
            KvHost::Host host;
            ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_CLIENT_ADDIN)), "");
            EXPECT_NE(Kv::CommandPresets::get(rowPresets), nullptr);
            if (inDocument)
                host.openSampleDesign();
            ASSERT_TRUE(host.run(L"Commands.Start SlotCommand").succeeded());
        }
        EXPECT_EQ(Kv::CommandPresets::get(rowPresets), nullptr);
        EXPECT_NE(std::find(ends.ends.begin(), ends.ends.end(), L"SlotCommand:Session Ended"), ends.ends.end());
        EXPECT_FALSE(loaded(KV_CLIENT_ADDIN));
    }
}

TEST(AddInHostTest, APresetSetThatAnAddInLeavesRegisteredIsReleasedBeforeItsLibraryIsClosed)
{
    // One set is registered as the add-in is initialised, the other when its command first runs.
    const boost::uuids::uuid late = boost::uuids::string_generator()("7C2D9E41-5A3B-4F60-8E17-B94A0C3D2E58");
    {
        KvHost::Host host;
        ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_LINGERING_ADDIN)), "");
        ASSERT_NE(Kv::CommandPresets::get(lingeringPresetsId()), nullptr);
        ASSERT_TRUE(host.run(L"Commands.Start LingeringCommand").succeeded());
        ASSERT_NE(Kv::CommandPresets::get(late), nullptr);
    }
    EXPECT_EQ(Kv::CommandPresets::get(lingeringPresetsId()), nullptr);
    EXPECT_EQ(Kv::CommandPresets::get(late), nullptr);
    EXPECT_FALSE(loaded(KV_LINGERING_ADDIN));

    // Nor do the sets outlive the library in a process of kvhost, whose exit would release them.
    const KvTest::KvhostOutcome run =
        kvhost({"--add-in", KV_LINGERING_ADDIN, "-"}, "Commands.Start LingeringCommand\n");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "kvhost: the command LingeringCommand was still open; it was cancelled\n");
    EXPECT_TRUE(contains(run.out, "Undo:\n  (none)\n")) << run.out;
}

TEST(AddInHostTest, ABuiltInAddInsPresetSetStaysForTheProcessWhileALibrarysIsReleasedWithIt)
{
    // As kvhost does, the built-in add-in comes first and the library after it.
    const boost::uuids::uuid builtInPresets = Kr::UuidGenerator::generateRandomUuid();
    // The test's own set goes with the test, whatever stops it.
    KvTest::restoreAfterThisTest([builtInPresets] {
        if (Kv::CommandPresets* set = Kv::CommandPresets::get(builtInPresets))
            Kv::CommandPresetsOptions::get().removePresets(set);
    });
    PresetsAddIn builtIn(builtInPresets);
    KvHost::Host host;
    ASSERT_EQ(Kr::toUtf8(host.addAddIn(&builtIn)), "");
    ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_LINGERING_ADDIN)), "");
    ASSERT_NE(Kv::CommandPresets::get(builtInPresets), nullptr);
    ASSERT_NE(Kv::CommandPresets::get(lingeringPresetsId()), nullptr);
    EXPECT_TRUE(host.close().empty());
    EXPECT_NE(Kv::CommandPresets::get(builtInPresets), nullptr);
    EXPECT_EQ(Kv::CommandPresets::get(lingeringPresetsId()), nullptr);
    EXPECT_FALSE(loaded(KV_LINGERING_ADDIN));
}

TEST(AddInHostTest, AddInsEndLastLoadedFirstSoThatOneBuiltOnAnotherStillFindsIt)
{
    std::vector<std::wstring> terminations;
    LayeredAddIn base(L"Base", L"", terminations);
    LayeredAddIn built(L"Built", L"BaseCommand", terminations);
    {
        KvHost::Host host;
        host.addAddIn(&base);
        host.addAddIn(&built);
    }
    EXPECT_EQ(terminations, (std::vector<std::wstring>{L"Built found BaseCommand", L"Base"}));
}

namespace {

/// The host's environment with the mistake that the misbehaving add-in is to make.
QStringList misbehaving(const QString& mistake)
{
    return {QStringLiteral("KV_MISBEHAVE=") + mistake};
}

/// Sets the misbehaving add-in's mistake in this process while it lives.
class Misbehaviour {
public:
    explicit Misbehaviour(const char* mistake) { ::setenv("KV_MISBEHAVE", mistake, 1); }
    ~Misbehaviour() { ::unsetenv("KV_MISBEHAVE"); }
    Misbehaviour(const Misbehaviour&) = delete;
    Misbehaviour& operator=(const Misbehaviour&) = delete;
};

} // namespace

TEST(AddInHostTest, AnAddInThatThrowsWhileItLoadsIsRefusedWithWhatItThrew)
{
    for (const char* where : {"constructor", "entry", "initialize"}) {
        SCOPED_TRACE(where);
        const KvTest::KvhostOutcome run =
            kvhost({"--add-in", KV_MISBEHAVING_ADDIN, kClientTranscript}, {}, misbehaving(where));
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, std::string("kvhost: cannot load the add-in " KV_MISBEHAVING_ADDIN ": ") + where
                               + " failed on purpose\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST(AddInHostTest, AnAddInWhoseTerminateThrowsIsReportedAndTheOthersStillEnd)
{
    const KvTest::KvhostOutcome run =
        kvhost({"--add-in", KV_CLIENT_ADDIN, "--add-in", KV_MISBEHAVING_ADDIN, kClientTranscript}, {},
               misbehaving("terminate"));
    EXPECT_NE(run.code, 0);
    EXPECT_TRUE(contains(run.out, "Undo:\n  Hole\n  Slot\n")) << run.out;
    EXPECT_EQ(run.err, "kvhost: cannot terminate the add-in " KV_MISBEHAVING_ADDIN ": terminate failed on purpose\n");

    const Misbehaviour mistake("terminate");
    KvHost::Host host;
    ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_CLIENT_ADDIN)), "");
    ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_MISBEHAVING_ADDIN)), "");
    const std::vector<std::wstring> failures = host.close();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(Kr::toUtf8(failures.front()),
              "cannot terminate the add-in " KV_MISBEHAVING_ADDIN ": terminate failed on purpose");
    EXPECT_EQ(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"HoleCommand"), nullptr);
    EXPECT_FALSE(loaded(KV_CLIENT_ADDIN));
    // What a terminate that threw left may still be held: its library stays open.
    EXPECT_TRUE(loaded(KV_MISBEHAVING_ADDIN));
}

TEST(AddInHostTest, ALibraryStaysOpenWhileAListenerACompanionCreatorOrAWrapperFactoryOfItIsStillRegistered)
{
    {
        const Misbehaviour mistake("listen");
        KvHost::Host host;
        ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_MISBEHAVING_ADDIN)), "");
    }
    ASSERT_TRUE(loaded(KV_MISBEHAVING_ADDIN));
    {
        // The listener hears of the next document, and its code is there to hear it.
        KvHost::Host host;
        EXPECT_NE(host.openSampleDesign(), nullptr);
    }

    // A creator or a wrapper factory stays registered until the process ends, whose end destroys it.
    for (const char* mistake : {"companion", "factory"}) {
        SCOPED_TRACE(mistake);
        const KvTest::KvhostOutcome run = kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "-"}, {}, misbehaving(mistake));
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    {
        // The factory left registered makes the plate's wrapper in the next host, its code still there.
        const Misbehaviour mistake("factory");
        KvHost::Host host;
        ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_MISBEHAVING_ADDIN)), "");
    }
    {
        KvHost::Host host;
        Kr::Document* document = host.openSampleDesign();
        ASSERT_NE(document, nullptr);
        const QPointer<Kv::EntityDM> wrapper =
            Kv::EntityManager::createDataModel(Kr::PassiveRef<Kr::Entity>(document->activeAsset()->entities().front()),
                                               host.activeSession()->dataCatalog());
        EXPECT_FALSE(wrapper.isNull());
    }
    // The process's registry is put back for the tests that follow.
    Kv::EntityManager::unregisterFactory(Kr::EntityMetaType::find(KvHost::Host::plateType()));
}

TEST(AddInHostTest, ACommandWhoseDefinitionWentIsNamedAsSuchWhenItIsCancelledAtTheEnd)
{
    const KvTest::KvhostOutcome run =
        kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "-"}, "Commands.Start OrphanCommand\n", misbehaving("orphan"));
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "kvhost: a command whose definition has gone was still open; it was cancelled\n");
}

TEST(AddInHostTest, AClientsCommandThatAListenerEndsFromItsSelectionInputsEventEndsWithTheRevalidationOfItsInputs)
{
    // The plate's first event once the command has begun is the one its revalidation tells.
    const KvTest::KvhostOutcome run = kvhost({"--add-in", KV_CLIENT_ADDIN, "--add-in", KV_MISBEHAVING_ADDIN, "-"},
                                             "Commands.Start HoleCommand\n"
                                             "Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)\n"
                                             "Commands.Start SlotCommand\n",
                                             misbehaving("end:Plate"));
    EXPECT_TRUE(run.code == 0 || run.code == 1) << run.code << "\n" << run.err;
    EXPECT_FALSE(contains(run.err, "Sanitizer")) << run.err;
    EXPECT_FALSE(contains(run.err, "runtime error")) << run.err;
}

TEST(AddInHostTest, AnAddInThatDefinesACommandIdOfAnotherLibraryIsRefusedNamingBoth)
{
    // The program is named by the path the system resolved for it, which differs from the one the
    // build wrote when the checkout is reached through a symbolic link; an add-in by the path given.
    const std::string program = std::filesystem::canonical(KVHOST_PATH).string();
    const struct {
        const char* id;
        QStringList before;
        std::string definedBy;
    } taken[] = {
        {"ExtrudeCommand", {}, program},
        {"CommitCommand", {}, program},
        {"HoleCommand", {"--add-in", KV_CLIENT_ADDIN}, KV_CLIENT_ADDIN},
    };
    for (const auto& each : taken) {
        SCOPED_TRACE(each.id);
        const KvTest::KvhostOutcome run =
            kvhost(each.before + QStringList{"--add-in", KV_MISBEHAVING_ADDIN, "-"}, "Commands.Start CommitCommand\n",
                   misbehaving(QStringLiteral("define:") + each.id));
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, "kvhost: cannot load the add-in " KV_MISBEHAVING_ADDIN ": its command "
                               + std::string(each.id) + " is already defined by " + each.definedBy + "\n");
        EXPECT_EQ(run.out, "");
    }

    // The same library given twice is one add-in.
    const KvTest::KvhostOutcome twice =
        kvhost({"--add-in", KV_CLIENT_ADDIN, "--add-in", KV_CLIENT_ADDIN, kClientTranscript});
    EXPECT_EQ(twice.code, 0) << twice.err;
    EXPECT_TRUE(contains(twice.out, "Undo:\n  Hole\n  Slot\n")) << twice.out;

    // A refused add-in takes nothing from the one that was there first.
    const Misbehaviour mistake("define:HoleCommand");
    KvHost::Host host;
    ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_CLIENT_ADDIN)), "");
    EXPECT_EQ(Kr::toUtf8(host.loadAddIn(KV_MISBEHAVING_ADDIN)),
              "its command HoleCommand is already defined by " KV_CLIENT_ADDIN);
    const Kv::CommandDefinition* hole = Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"HoleCommand");
    ASSERT_NE(hole, nullptr);
    EXPECT_TRUE(holds(KV_CLIENT_ADDIN, &typeid(*hole)));
    host.openSampleDesign();
    EXPECT_TRUE(host.run(L"Commands.Start HoleCommand").succeeded());
    EXPECT_TRUE(host.run(L"Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)").succeeded());
}

TEST(AddInHostTest, WhatIsNotAnAddInLibraryIsRefusedBeforeItIsOpened)
{
    std::string folderName = (std::filesystem::temp_directory_path() / "kvhost-add-ins-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folderName.data()), nullptr);
    const std::filesystem::path folder(folderName);
    const auto fifo = folder / "library.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto link = folder / "libframework.so";
    std::filesystem::create_symlink(KV_FRAMEWORK_LIBRARY, link);
    const auto path = [](const std::filesystem::path& file) { return QString::fromStdString(file.string()); };

    const struct {
        QString library;
        std::string err;
        QStringList environment;
    } refused[] = {
        {"", "kvhost: cannot load an add-in: no path was given\n", {}},
        {path(fifo), "kvhost: cannot load the add-in " + fifo.string() + ": it is not a regular file\n", {}},
        {path(folder), "kvhost: cannot load the add-in " + folder.string() + ": it is not a regular file\n", {}},
        {KV_FRAMEWORK_LIBRARY,
         "kvhost: cannot load the add-in " KV_FRAMEWORK_LIBRARY ": it is the framework library itself\n",
         {}},
        {path(link), "kvhost: cannot load the add-in " + link.string() + ": it is the framework library itself\n", {}},
        {KV_OTHER_FRAMEWORK,
         "kvhost: cannot load the add-in " KV_OTHER_FRAMEWORK ": it is another copy of the framework library\n",
         {}},
        {KV_MISBEHAVING_ADDIN,
         "kvhost: cannot load the add-in " KV_MISBEHAVING_ADDIN
         ": it brings a second copy of the framework library into the process (" KV_OTHER_FRAMEWORK ")\n",
         misbehaving(QStringLiteral("load:" KV_OTHER_FRAMEWORK))},
        // Its constructor and its entry would end the process.
        {KV_OTHER_HEADERS_ADDIN,
         "kvhost: cannot load the add-in " KV_OTHER_HEADERS_ADDIN
         ": it was built against the headers of another version than this host's, 10.0\n",
         {}},
    };
    for (const auto& each : refused) {
        SCOPED_TRACE(each.library.toStdString());
        const KvTest::KvhostOutcome run = kvhost({"--add-in", each.library, kClientTranscript}, {}, each.environment);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, each.err);
        EXPECT_EQ(run.out, "");
    }
    std::filesystem::remove_all(folder);
}

namespace {

/// Runs once, just before the next library is opened, as another process may act between the
/// host's look at a file and its opening of it.
std::function<void()> s_beforeNextOpen;

/// Changes the working folder while it lives.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder)
        : m_before(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_before); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path m_before;
};

std::filesystem::path madeFolder()
{
    std::string name = (std::filesystem::temp_directory_path() / "kvhost-add-ins-XXXXXX").string();
    return ::mkdtemp(name.data()) ? std::filesystem::path(name) : std::filesystem::path();
}

} // namespace

// Every library that this program opens passes here first.
extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode) noexcept
{
    static const auto next = reinterpret_cast<void* (*)(const char*, int)>(::dlsym(RTLD_NEXT, "dlopen"));
    if (const std::function<void()> act = std::exchange(s_beforeNextOpen, {}))
        act();
    return next(file, mode);
}

TEST(AddInHostTest, AFilePutInTheLibrarysPlaceAfterItWasCheckedIsNotLoaded)
{
    const std::filesystem::path folder = madeFolder();
    ASSERT_FALSE(folder.empty());
    const auto library = folder / "libclient.so";
    std::filesystem::copy_file(KV_CLIENT_ADDIN, library);
    const auto framework = folder / "libframework.so";
    std::filesystem::create_symlink(KV_FRAMEWORK_LIBRARY, framework);
    {
        KvHost::Host host;
        s_beforeNextOpen = [&] { std::filesystem::rename(framework, library); };
        EXPECT_EQ(Kr::toUtf8(host.loadAddIn(library)), "");
        ASSERT_FALSE(s_beforeNextOpen) << "the library was never opened";
        // What was loaded is the client that was checked, not the framework put in its place.
        EXPECT_NE(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"HoleCommand"), nullptr);
        host.openSampleDesign();
        EXPECT_TRUE(host.run(L"Commands.Start HoleCommand").succeeded());
    }
    std::filesystem::remove_all(folder);
}

TEST(AddInHostTest, ABareNameIsAFileOfTheWorkingFolderNeverALibraryLoadedAlready)
{
    const std::filesystem::path framework(KV_FRAMEWORK_LIBRARY);
    const std::filesystem::path client(KV_CLIENT_ADDIN);
    const std::filesystem::path elsewhere = madeFolder();
    ASSERT_FALSE(elsewhere.empty());
    {
        KvHost::Host host;
        {
            const WorkingFolder here(elsewhere);
            EXPECT_EQ(Kr::toUtf8(host.loadAddIn(framework.filename())), "No such file or directory");
        }
        {
            const WorkingFolder here(framework.parent_path());
            EXPECT_EQ(Kr::toUtf8(host.loadAddIn(framework.filename())), "it is the framework library itself");
        }
        {
            const WorkingFolder here(client.parent_path());
            EXPECT_EQ(Kr::toUtf8(host.loadAddIn(client.filename())), "");
        }
        host.openSampleDesign();
        EXPECT_TRUE(host.run(L"Commands.Start HoleCommand").succeeded());
        // The library is named by its path, also where another library would take one of its ids.
        const Misbehaviour mistake("define:HoleCommand");
        EXPECT_EQ(Kr::toUtf8(host.loadAddIn(KV_MISBEHAVING_ADDIN)),
                  "its command HoleCommand is already defined by " + client.filename().string());
    }
    std::filesystem::remove_all(elsewhere);
}

TEST(AddInHostTest, ATaskThatALinesCommandLeavesAndThatThrowsFailsTheLineWithItsReason)
{
    const std::string thrown = "running the tasks the line left threw: throw:linetask failed on purpose";
    {
        const Misbehaviour mistake("throw:linetask");
        KvHost::Host host;
        ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_MISBEHAVING_ADDIN)), "");
        ASSERT_NE(host.openSampleDesign(), nullptr);
        Kr::TextCommandResult result;
        ASSERT_NO_THROW(result = host.run(L"Commands.Start TaskCommand"));
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(Kr::toUtf8(result.message()), thrown);
        // The task is gone with its throw, and the host runs on.
        EXPECT_TRUE(Kr::Application::get()->queuedTasks().empty());
        bool ran = false;
        Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("after", [&ran] { ran = true; }));
        EXPECT_EQ(Kr::toUtf8(host.run(L"Commands.Start TaskCommand").message()), thrown);
        EXPECT_TRUE(ran);
        EXPECT_TRUE(host.close().empty());
    }

    // Through kvhost: the line fails as one whose listener threw does, and the run ends there.
    const KvTest::KvhostOutcome run =
        kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "-"},
               "Commands.Start TaskCommand\nCommands.Start AddHoleCommand Name string::Vent Diameter double::4\n",
               misbehaving("throw:linetask"));
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(run.err, "-:1: " + thrown + "\n");
}

// A task that only waits as the line runs throws at a later run of the tasks: whatever runs them
// then, the throw stays in the host, said once.
TEST(AddInHostTest, ATaskThatWaitsAndThenThrowsNeverEscapesTheHost)
{
    const std::string thrown = "throw:waitingtask failed on purpose";
    const Misbehaviour mistake("throw:waitingtask");
    const std::vector<std::pair<const char*, std::function<std::vector<std::string>(KvHost::Host&)>>> later = {
        {"the cancel of the running command",
         [](KvHost::Host& host) {
             host.cancelRunningCommand();
             return std::vector<std::string>();
         }},
        {"a drain",
         [](KvHost::Host& host) {
             host.drain();
             return std::vector<std::string>();
         }},
        {"the run of the tasks a line left",
         [](KvHost::Host& host) {
             std::vector<std::string> said;
             for (const std::wstring& failure : host.runTasksLeft())
                 said.push_back(Kr::toUtf8(failure));
             return said;
         }},
        {"the next line",
         [](KvHost::Host& host) {
             return std::vector<std::string>{Kr::toUtf8(host.run(L"Commands.Start CancelCommand").message())};
         }},
    };
    for (const auto& [name, runLater] : later) {
        SCOPED_TRACE(name);
        KvHost::Host host;
        ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_MISBEHAVING_ADDIN)), "");
        ASSERT_NE(host.openSampleDesign(), nullptr);
        ASSERT_TRUE(host.run(L"Commands.Start TaskCommand").succeeded()) << "the task only waited";
        ASSERT_EQ(Kr::Application::get()->queuedTasks().size(), 1u);
        std::vector<std::string> answered;
        ASSERT_NO_THROW(answered = runLater(host));
        EXPECT_TRUE(Kr::Application::get()->queuedTasks().empty());
        std::vector<std::string> closed;
        for (const std::wstring& failure : host.close())
            closed.push_back(Kr::toUtf8(failure));
        // Asked for, the throw is the caller's to say; otherwise the close says it.
        if (answered.empty())
            EXPECT_EQ(closed, std::vector<std::string>{"running the tasks left threw: " + thrown});
        else {
            EXPECT_EQ(answered, std::vector<std::string>{"running the tasks the line left threw: " + thrown});
            EXPECT_TRUE(closed.empty());
        }
    }

    // Through kvhost: the time after the last line stands for it, which fails as it would have
    // failed at once; a task left by an executed text fails the option.
    const KvTest::KvhostOutcome last = kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "-"}, "Commands.Start TaskCommand\n",
                                              misbehaving("throw:waitingtask"));
    EXPECT_EQ(last.code, 1) << last.err;
    EXPECT_EQ(last.err, "-:1: running the tasks the line left threw: " + thrown + "\n");
    const KvTest::KvhostOutcome executed =
        kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "--execute", R"(Commands.Start "TaskCommand")", "-"}, "",
               misbehaving("throw:linetask"));
    EXPECT_EQ(executed.code, 1) << executed.err;
    EXPECT_EQ(executed.err,
              "kvhost: --execute failed: running the tasks the line left threw: throw:linetask failed on purpose\n");
}

// A text command's check of whether it may run is its own code, as its run is: what it throws fails
// its line, typed or given to --execute, and never leaves the host.
TEST(AddInHostTest, ATextCommandWhoseCheckOfWhetherItMayRunThrowsFailsItsLine)
{
    const std::string thrown = "Misbehaving.Unavailable failed: throw:available failed on purpose";
    {
        const Misbehaviour mistake("throw:available");
        KvHost::Host host;
        ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_MISBEHAVING_ADDIN)), "");
        Kr::TextCommandResult result;
        ASSERT_NO_THROW(result = host.run(L"Misbehaving.Unavailable"));
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(Kr::toUtf8(result.message()), thrown);
        EXPECT_TRUE(host.close().empty());
    }

    const KvTest::KvhostOutcome typed =
        kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "-"}, "Misbehaving.Unavailable\n", misbehaving("throw:available"));
    EXPECT_EQ(typed.code, 1) << typed.err;
    EXPECT_EQ(typed.err, "-:1: " + thrown + "\n");
    const KvTest::KvhostOutcome executed =
        kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "--execute", "Misbehaving.Unavailable", "-"}, "",
               misbehaving("throw:available"));
    EXPECT_EQ(executed.code, 1) << executed.err;
    EXPECT_EQ(executed.err, "kvhost: --execute failed: " + thrown + "\n");
}

// A command's help text is its own code too: what it throws fails the help line that lists it,
// typed or given to --execute, and kvhost ends as it ends on any line that failed.
TEST(AddInHostTest, AHelpTextThatThrowsFailsTheHelpLineThroughKvhost)
{
    const std::string thrown = "Misbehaving.Helpless failed: throw:help failed on purpose";
    for (const char* line : {"?", "? Misbehaving", "Misbehaving.?", "? Misbehaving.Helpless"}) {
        SCOPED_TRACE(line);
        const KvTest::KvhostOutcome typed =
            kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "-"}, QByteArray(line) + "\n", misbehaving("throw:help"));
        EXPECT_EQ(typed.code, 1) << typed.err;
        EXPECT_EQ(typed.err, "-:1: " + thrown + "\n");
    }
    const KvTest::KvhostOutcome executed =
        kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "--execute", "?", "-"}, "", misbehaving("throw:help"));
    EXPECT_EQ(executed.code, 1) << executed.err;
    EXPECT_EQ(executed.err, "kvhost: --execute failed: " + thrown + "\n");
    const KvTest::KvhostOutcome others =
        kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "-"}, "? Commands.Start\n", misbehaving("throw:help"));
    EXPECT_EQ(others.code, 0) << others.err;
}
