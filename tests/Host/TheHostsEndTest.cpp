// The host ends in order whatever a client's code does: it throws as a line or the host ends it,
// outlives its terminate, leaves work behind, or comes twice.

#include "Host.h"
#include "HostProgram.h"

#include "Support/KvhostProcess.h"
#include "Support/TestEnvironment.h"

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Definitions/CommandGroupMode.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/FirstEditCheck.h"
#include "Common/InstalledHooks.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Common/SwitchBound.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/Environments/EnvironmentDefinitionFacade.h"
#include "Sessions/Environments/EnvironmentEvents.h"
#include "Sessions/Environments/EnvironmentState.h"
#include "Sessions/Session.h"
#include "Sessions/SessionMgr.h"
#include "Sessions/WindowActivationsHeld.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/DesignAdapter.h"
#include "Support/HostFixture.h"
#include "Support/InstanceBodies.h"
#include "Support/ModeThatActs.h"
#include "Support/OpenedWhereOneClosed.h"
#include "Support/Workspace.h"
#include "datamodel/EntityDM.h"
#include "datamodel/EntityManager.h"

#include "Foundation/AddIns/AddIn.h"
#include "Foundation/AppLog.h"
#include "Foundation/Events/DelayedEvent.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/TextCommandsContext.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentEvents.h"
#include "Model/Documents/Entity.h"
#include "Replication/DataCatalog.h"
#include "Services/EntityEvents.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using KvTest::kvhost;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

/// Neither sanitizer said anything, and the process was not aborted.
bool quiet(const KvTest::KvhostOutcome& run)
{
    return run.code >= 0 && run.code != 134 && !contains(run.err, "Sanitizer") && !contains(run.err, "runtime error")
        && !contains(run.err, "terminate called");
}

QStringList misbehaving(const QString& mistake)
{
    return {QStringLiteral("KV_MISBEHAVE=") + mistake};
}

/// Sets the misbehaving add-in's mistake in this process while it lives.
class Misbehaviour {
public:
    explicit Misbehaviour(const std::string& mistake) { ::setenv("KV_MISBEHAVE", mistake.c_str(), 1); }
    ~Misbehaviour() { ::unsetenv("KV_MISBEHAVE"); }
    Misbehaviour(const Misbehaviour&) = delete;
    Misbehaviour& operator=(const Misbehaviour&) = delete;
};

bool loaded(const char* library)
{
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

/// Whether a host closed the library: in a program run whole, an earlier test may have left it
/// loaded for good, as a library of which something stays registered is.
bool closedUnlessLeftBefore(const char* library, bool loadedBefore)
{
    return loadedBefore || !loaded(library);
}

/// A definition ID of commands of the class COMMAND.
template <class Command>
KvTest::TestCommandDefinition definitionOf(const wchar_t* id)
{
    return KvTest::TestCommandDefinition(id, [](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
        return new Command(definition, context);
    });
}

const QByteArray kAddHole = "Commands.Start AddHoleCommand Name string::Vent Diameter double::4\n";

} // namespace

TEST(TheHostsEndTest, ACommandWhoseOwnEndThrowsWhileALineEndsItFailsThatLineAlone)
{
    for (const char* where : {"end", "destroy"})
        for (const char* line : {"CommitCommand", "CancelCommand"}) {
            SCOPED_TRACE(std::string(where) + " throws as " + line + " ends the command");
            const KvTest::KvhostOutcome run =
                kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "-"},
                       "Commands.Start ThrowingCommand\nCommands.Start " + QByteArray(line) + "\n" + kAddHole,
                       misbehaving(QStringLiteral("throw:") + where));
            EXPECT_EQ(run.code, 1);
            EXPECT_TRUE(quiet(run)) << run.err;
            EXPECT_EQ(run.err, "-:2: Commands.Start failed: throw:" + std::string(where) + " failed on purpose\n");
        }
}

TEST(TheHostsEndTest, ClientCodeThatThrowsAsTheHostEndsIsReportedAndTheOtherAddInsStillEnd)
{
    const struct {
        const char* mistake;
        QByteArray transcript;
        std::string said;
    } throws[] = {
        {"throw:closing", kAddHole, "kvhost: closing the document Sample threw: throw:closing failed on purpose\n"},
        {"throw:closed", kAddHole, "kvhost: closing the document Sample threw: throw:closed failed on purpose\n"},
        {"throw:commandend", {}, "kvhost: closing the document Sample threw: throw:commandend failed on purpose\n"},
        {"throw:message",
         {},
         "Warning: Left open\nkvhost: cancelling the message ThrowingMessage threw: throw:message failed on purpose\n"},
        {"throw:end", "Commands.Start ThrowingCommand\n",
         "kvhost: the command ThrowingCommand was still open; it was cancelled\n"
         "kvhost: cancelling the command ThrowingCommand threw: throw:end failed on purpose\n"},
        {"throw:destroy", "Commands.Start ThrowingCommand\n",
         "kvhost: the command ThrowingCommand was still open; it was cancelled\n"
         "kvhost: cancelling the command ThrowingCommand threw: throw:destroy failed on purpose\n"},
    };
    for (const auto& each : throws) {
        SCOPED_TRACE(each.mistake);
        const KvTest::KvhostOutcome run = kvhost({"--add-in", KV_CLIENT_ADDIN, "--add-in", KV_MISBEHAVING_ADDIN, "-"},
                                                 each.transcript, misbehaving(each.mistake));
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(quiet(run)) << run.err;
        EXPECT_EQ(run.err, each.said);
        EXPECT_TRUE(contains(run.out, "Design Sample:")) << run.out;
    }

    // In a host of one's own the same is answered by its close, and every add-in still ends.
    const Misbehaviour mistake("throw:closed");
    const bool clientBefore = loaded(KV_CLIENT_ADDIN);
    const bool misbehavingBefore = loaded(KV_MISBEHAVING_ADDIN);
    {
        KvHost::Host host;
        ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_CLIENT_ADDIN)), "");
        ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_MISBEHAVING_ADDIN)), "");
        host.openSampleDesign();
        std::vector<std::string> failures;
        for (const std::wstring& failure : host.close())
            failures.push_back(Kr::toUtf8(failure));
        EXPECT_EQ(failures,
                  std::vector<std::string>{"closing the document Sample threw: throw:closed failed on purpose"});
    }
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    EXPECT_TRUE(closedUnlessLeftBefore(KV_CLIENT_ADDIN, clientBefore));
    EXPECT_TRUE(closedUnlessLeftBefore(KV_MISBEHAVING_ADDIN, misbehavingBefore));
}

// A listener that throws as the window comes to the sample design that kvhost opens at its start
// keeps the run from starting as asked: kvhost says so and ends with exit code 2, running no line,
// as it does for an add-in that cannot be used, and its end closes the sample design all the same.
// The recording asked for holds what ran, which is nothing, in place of an older one.
TEST(TheHostsEndTest, AListenerThatThrowsAsTheSampleDesignOpensAtTheStartEndsTheRunUnstarted)
{
    const QString recording = KvTest::writeTempFile("unstarted-recording.txt", "an older recording\n");
    const KvTest::KvhostOutcome run = kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "--record", recording, "-"}, kAddHole,
                                             misbehaving(QStringLiteral("throw:activate")));
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(quiet(run)) << run.err;
    EXPECT_EQ(run.err, "kvhost: opening the sample design threw: throw:activate failed on purpose\n");
    EXPECT_EQ(run.out, "");
    std::ifstream written(recording.toStdString(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "") << "the older recording is written over";
}

TEST(TheHostsEndTest, WhatALibraryKeepsPastItsTerminateNeverRunsAfterTheFrameworkHasGone)
{
    const struct {
        QString mistake;
        int code;
        std::string err;
    } kept[] = {
        {"keep", 0, ""},
        {"keep:throw", 2,
         "kvhost: cannot terminate the add-in " KV_MISBEHAVING_ADDIN ": keep:throw failed on purpose\n"},
        {"nest:" KV_LINGERING_ADDIN, 0, ""},
        {"task", 0, ""},
    };
    for (const auto& each : kept) {
        SCOPED_TRACE(each.mistake.toStdString());
        // The add-in loaded first ends after it, and drains the host's work again.
        const KvTest::KvhostOutcome run = kvhost({"--add-in", KV_CLIENT_ADDIN, "--add-in", KV_MISBEHAVING_ADDIN, "-"},
                                                 kAddHole, misbehaving(each.mistake));
        EXPECT_EQ(run.code, each.code);
        EXPECT_EQ(run.err, each.err);
        EXPECT_TRUE(contains(run.out, "Design Sample:")) << run.out;
    }
}

TEST(TheHostsEndTest, AProgramRunAfterAnEarlierHostLeftALibraryLoadedReturnsItsExitCode)
{
    // The listener that the add-in leaves registered keeps its library loaded for good.
    {
        const Misbehaviour mistake("listen");
        KvHost::Host host;
        ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_MISBEHAVING_ADDIN)), "");
    }
    ASSERT_TRUE(loaded(KV_MISBEHAVING_ADDIN));

    // The run loads no library of its own: it is not the one to end the process.
    const QString transcript = KvTest::writeTempFile("after-a-kept-library.txt", "Commands.Start No.Such\n");
    std::string program = "kvhost", file = transcript.toStdString();
    char* argv[] = {program.data(), file.data(), nullptr};
    testing::internal::CaptureStderr();
    const int code = KvHost::runProgram(2, argv);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(contains(err, ":1: There is no command No.Such.")) << err;
}

TEST(TheHostsEndTest, WhatATerminateOrAGlobalCommandsEndLeavesIsEndedBeforeTheLibraryGoes)
{
    for (const char* mistake : {"late:open", "late:start", "late:message", "late:end", "late:reopen"}) {
        SCOPED_TRACE(mistake);
        const bool loadedBefore = loaded(KV_MISBEHAVING_ADDIN);
        {
            const Misbehaviour misbehaviour(mistake);
            KvHost::Host host;
            ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_MISBEHAVING_ADDIN)), "");
            // Run without a document, in the manager of commands that have none.
            if (std::string(mistake) == "late:end") {
                ASSERT_TRUE(host.run(L"Commands.Start LateCommand").succeeded());
            }
            // What a task opens as the design closes may come where the design was, and is closed too.
            if (std::string(mistake) == "late:reopen")
                host.openSampleDesign();
            EXPECT_TRUE(host.close().empty());
        }
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
        EXPECT_EQ(Kv::MessageManager::get().front(), nullptr);
        const Kv::CommandBase* left = Kv::CommandMgr::get()->activeCommand();
        EXPECT_TRUE(!left || (left->commandDefinition() && left->commandDefinition()->id() == L"SelectCommand"))
            << Kr::toUtf8(left->commandDefinition() ? left->commandDefinition()->id()
                                                    : L"a command without a definition");
        EXPECT_TRUE(closedUnlessLeftBefore(KV_MISBEHAVING_ADDIN, loadedBefore));

        const KvTest::KvhostOutcome run =
            kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "-"},
                   std::string(mistake) == "late:end" ? "Commands.Start LateCommand\n" : "", misbehaving(mistake));
        EXPECT_TRUE(quiet(run)) << run.err;
        EXPECT_EQ(run.code, 0) << run.err;
    }
}

// A listener of an add-in that keeps its design open and starts a command as the host leaves that
// design at its end: the command is cancelled before the add-in terminates, while its code can
// still run as a command's end expects, and the design left open outlives nothing of the framework.
TEST(TheHostsEndTest, ACommandStartedAsTheEndLeavesADesignEndsBeforeItsAddInTerminates)
{
    const KvTest::KvhostOutcome run = kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "-"}, {}, misbehaving("late:leave"));
    EXPECT_TRUE(quiet(run)) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(contains(run.out, "Design Sample:")) << run.out;
}

namespace {

/// An add-in that makes "NAMECommand", and writes down each initialise and terminate, with whether
/// the command of the add-in it is built on is still there.
class CountedAddIn final : public Kr::IAddIn {
public:
    CountedAddIn(std::wstring name, std::wstring builtOn, std::vector<std::wstring>& calls)
        : m_name(std::move(name))
        , m_builtOn(std::move(builtOn))
        , m_calls(calls)
    {
    }
    void initialize() override
    {
        m_calls.push_back(m_name + L" initialised");
        m_definition = std::make_unique<KvTest::TestCommandDefinition>(m_name + L"Command");
    }
    void terminate() override
    {
        std::wstring entry = m_name + L" terminated";
        if (!m_builtOn.empty())
            entry +=
                (Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(m_builtOn) ? L", found " : L", missed ")
                + m_builtOn;
        m_calls.push_back(entry);
        m_definition.reset();
    }

private:
    std::wstring m_name;
    std::wstring m_builtOn;
    std::vector<std::wstring>& m_calls;
    std::unique_ptr<KvTest::TestCommandDefinition> m_definition;
};

} // namespace

TEST(TheHostsEndTest, AnAddInGivenAgainKeepsItsFirstPlaceAndIsInitialisedAndTerminatedOnce)
{
    std::vector<std::wstring> calls;
    CountedAddIn base(L"Base", L"", calls);
    CountedAddIn built(L"Built", L"BaseCommand", calls);
    {
        KvHost::Host host;
        EXPECT_EQ(Kr::toUtf8(host.addAddIn(&base)), "");
        EXPECT_EQ(Kr::toUtf8(host.addAddIn(&built)), "");
        EXPECT_EQ(Kr::toUtf8(host.addAddIn(&base)), "");
    }
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"Base initialised", L"Built initialised",
                                                L"Built terminated, found BaseCommand", L"Base terminated"}));

    // A library given by another path, or through a link, is the same add-in, and never refused as
    // defining its own commands a second time.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kvhost-given-again";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path link = folder / "libclient.so";
    std::filesystem::create_symlink(KV_CLIENT_ADDIN, link);
    const std::filesystem::path client(KV_CLIENT_ADDIN);
    const QString dotted = QString::fromStdString((client.parent_path() / "." / client.filename()).string());
    const KvTest::KvhostOutcome run =
        kvhost({"--add-in", KV_CLIENT_ADDIN, "--add-in", QString::fromStdString(link.string()), "--add-in", dotted,
                QStringLiteral(KV_EXAMPLES_DIR "/client/hole-and-slot.txt")});
    std::filesystem::remove_all(folder);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(contains(run.out, "Undo:\n  Hole\n  Slot\n")) << run.out;
}

namespace {

/// Where a listener of a window switch acts: on the side left (a command's end or suspension, the
/// environment or the session left) or on the side come to.
enum class SwitchRoad { End, Suspend, LeaveEnvironment, Resume, Activated, EnterEnvironment, LeaveSession };

/// Runs its act once, once armed, at the first event of its road; it counts as acted before the act
/// runs, so that an act that throws has acted.
class ActsAtASwitch : public Kv::CommandEventSite, public Kv::EnvironmentEventSite, public Kv::SessionEventSite {
public:
    ActsAtASwitch(SwitchRoad road, std::function<void()> act)
        : m_road(road)
        , m_act(std::move(act))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
        Kv::EnvironmentEventSource::get().subscribe(this);
        Kv::SessionEventSource::get().subscribe(this, true);
    }
    ~ActsAtASwitch() override
    {
        Kv::SessionEventSource::get().unsubscribe(this, true);
        Kv::EnvironmentEventSource::get().unsubscribe(this);
        Kv::CommandEventSource::get().unsubscribe(this);
    }
    ActsAtASwitch(const ActsAtASwitch&) = delete;
    ActsAtASwitch& operator=(const ActsAtASwitch&) = delete;

    bool armed = false;
    bool acted = false;

private:
    void commandEnd(Kv::CommandEndEvent*) override { hear(SwitchRoad::End); }
    void commandSuspend(Kv::CommandSuspendEvent*) override { hear(SwitchRoad::Suspend); }
    void commandResume(Kv::CommandResumeEvent*) override { hear(SwitchRoad::Resume); }
    void commandManagerActivated(Kv::CommandManagerEvent*) override { hear(SwitchRoad::Activated); }
    void environmentDeactivate(Kv::EnvironmentStateEvent*) override { hear(SwitchRoad::LeaveEnvironment); }
    void environmentActivate(Kv::EnvironmentStateEvent*) override { hear(SwitchRoad::EnterEnvironment); }
    void sessionDeactivateForAsset(Kv::AssetSessionEvent*) override { hear(SwitchRoad::LeaveSession); }
    void hear(SwitchRoad road)
    {
        if (road == m_road && armed && !std::exchange(acted, true))
            m_act();
    }

    SwitchRoad m_road;
    std::function<void()> m_act;
};

/// Throws once, once armed, as the session of a window is left: as its commands are suspended by a
/// switch of windows (`Suspend`), or as the window's deactivation leaves the session itself
/// (`LeaveSession`).
class ThrowsAsAWindowIsLeft final : public ActsAtASwitch {
public:
    explicit ThrowsAsAWindowIsLeft(SwitchRoad road)
        : ActsAtASwitch(road, [] { throw std::runtime_error("a listener's own failure"); })
    {
    }

    bool threw() const { return acted; }
};

/// Designs that a listener keeps open as the host ends, refusing their close, each shown in a
/// window and standing in an environment. Those still open are closed as it goes, after the host.
class KeptDesigns {
public:
    KeptDesigns() = default;
    ~KeptDesigns()
    {
        for (Kr::Document* document : documents)
            if (Kr::DocumentMgr::get().isValid(document)) {
                letGo(document);
                Kr::DocumentMgr::get().closeDocument(document);
            }
    }
    KeptDesigns(const KeptDesigns&) = delete;
    KeptDesigns& operator=(const KeptDesigns&) = delete;

    /// Opens one in each of WINDOWS, in that order: the last one named is the active window.
    void open(KvHost::Host& host, std::initializer_list<int> windows)
    {
        const auto refuse = [](bool& cancel) { cancel = true; };
        for (const int window : windows) {
            host.switchWindow(window);
            documents.push_back(host.openSampleDesign(L"Kept " + std::to_wstring(window)));
            ASSERT_NE(documents.back(), nullptr);
            sessions.push_back(Kv::SessionMgr::assetSession(documents.back()->activeAsset()));
            sessions.back()->activateEnvironment(&m_workspace);
            Kv::SessionMgr::documentSession(documents.back())->closeVetoNotification()->subscribe(this, refuse);
        }
    }
    /// Opens one more in WINDOW, which then closes under the design while it runs, and brings BACK
    /// forward again: the design runs in no window, which a switch of windows does not leave. It is
    /// the last one opened.
    void openInAWindowThatCloses(KvHost::Host& host, int window, int back)
    {
        ASSERT_NO_FATAL_FAILURE(open(host, {window}));
        Kv::SessionMgr::remove(window);
        host.switchWindow(back);
        ASSERT_TRUE(sessions.back()->commandManager()->isActive()) << "the design runs in no window";
    }
    /// Stops refusing the document's close.
    void letGo(Kr::Document* document)
    {
        Kv::SessionMgr::documentSession(document)->closeVetoNotification()->unsubscribe(this);
    }

    std::size_t stillOpen() const
    {
        return std::count_if(documents.begin(), documents.end(),
                             [](Kr::Document* document) { return Kr::DocumentMgr::get().isValid(document); });
    }
    /// Expects no design still open to run its commands or to stand in its environment.
    void expectNoneRunning() const
    {
        for (std::size_t i = 0; i < documents.size(); ++i)
            if (Kr::DocumentMgr::get().isValid(documents[i])) {
                SCOPED_TRACE(Kr::toUtf8(documents[i]->displayName()));
                EXPECT_FALSE(sessions[i]->commandManager()->isActive()) << "a kept design runs no commands";
                EXPECT_FALSE(sessions[i]->activeEnvironmentState()->isActive()) << "nor stands in its environment";
            }
    }

    /// In the order opened.
    std::vector<Kr::Document*> documents;
    std::vector<Kv::AssetSession*> sessions;

private:
    KvTest::Workspace m_workspace{L"KeptEnvironment"};
};

/// A command that stays open when it is cancelled, as one that asks the user first does; it ends
/// with its design.
class RefusesToBeCancelled final : public Kv::CommandBase {
public:
    RefusesToBeCancelled(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::CommandBase(definition, context)
    {
        commandCategory(eInteractiveCategory);
    }

private:
    ECommandType commandType() const override { return eOrdinary; }
    bool onIsReadyToDestroy(ETerminationReason reason) override { return reason != eCancelled; }
};

/// What a listener of the end's leaving of the windows does, once the switch to the primary window
/// threw.
enum class Act {
    BringForward,
    BringForwardThenThrow,
    BringForwardAndBack,
    CloseWindow,
    CloseDesign,
    OpenDesign,
    ShowInAnotherWindow,
    BringForwardAndClose,
    StartCommand,
    StartRefusingCommand,
    KeepBringingForward,
    ThrowEachTime
};

/// Acts at a suspension of commands outside a window switch once the switch to the primary window
/// threw, which is the end's leaving of the windows: once, or each time, throwing or keeping windows
/// coming forward until it gives up, long after the end should have stopped it.
class ActsAsTheWindowsAreLeft final : public Kv::CommandEventSite {
public:
    static constexpr int givesUpAfter = 5000;

    ActsAsTheWindowsAreLeft(Act act, const ThrowsAsAWindowIsLeft& thrower, KeptDesigns& kept)
        : m_act(act)
        , m_thrower(thrower)
        , m_kept(kept)
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~ActsAsTheWindowsAreLeft() override { Kv::CommandEventSource::get().unsubscribe(this); }

    /// Cleared before the host goes.
    KvHost::Host* host = nullptr;
    bool acted = false;
    int broughtForward = 0;
    /// How it brings a window forward: through the host, around it, or through the host and then,
    /// once the window stays inactive, by the window's own activation with one of its designs.
    enum class Forward { ThroughTheHost, ThroughTheSessions, ThenByTheWindowItself } forward = Forward::ThroughTheHost;
    /// The times it heard the end leave a window.
    int heard = 0;
    /// The design it opened, which may have gone since.
    const Kr::Document* opened = nullptr;
    /// Whether the command it started began.
    bool started = false;
    /// While set, it hears nothing.
    bool hushed = false;
    /// When set, it hears that design's leavings alone.
    const Kv::AssetSession* only = nullptr;

private:
    void commandSuspend(Kv::CommandSuspendEvent* event) override
    {
        if (!host || hushed || !m_thrower.threw() || Kv::SessionMgr::activeMgrSwitching())
            return;
        if (only && event->command()->assetSession() != only)
            return;
        const bool first = !std::exchange(acted, true);
        ++heard;
        switch (m_act) {
        case Act::BringForward:
        case Act::BringForwardThenThrow:
            if (first)
                bringForward(2);
            else if (m_act == Act::BringForwardThenThrow && !std::exchange(m_threwLater, true))
                throw std::runtime_error("a later failure");
            break;
        case Act::BringForwardAndBack:
            if (first) {
                const int left = Kv::SessionMgr::activeSessionMgrIndex();
                bringForward(left == 2 ? 1 : 2);
                bringForward(left);
            }
            break;
        case Act::CloseWindow:
            if (first)
                Kv::SessionMgr::remove(Kv::SessionMgr::activeSessionMgrIndex());
            break;
        case Act::CloseDesign:
            if (first) {
                m_kept.letGo(m_kept.documents.back());
                Kr::DocumentMgr::get().closeDocument(m_kept.documents.back());
            }
            break;
        case Act::OpenDesign:
            if (first)
                opened = host->openSampleDesign(L"Late");
            break;
        case Act::ShowInAnotherWindow:
            if (first)
                Kv::SessionMgr::get(2, false)->currentAssetSession(m_kept.sessions.front());
            break;
        case Act::BringForwardAndClose:
            if (first) {
                bringForward(2);
                Kv::SessionMgr::remove(2);
            }
            break;
        case Act::StartCommand:
        case Act::StartRefusingCommand:
            // In the design being left: a throw of the switch may leave the host without an active
            // design, and a line would run in the manager of commands without a document, which
            // the end has ended.
            if (first) {
                Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
                context.assetSession(event->command()->assetSession());
                started = Kv::CommandMgr::executeCommandWithPreferredEnvironment(
                              m_act == Act::StartCommand ? L"HeldCommand" : L"RefusingCommand", context)
                              .isOk();
            }
            break;
        case Act::KeepBringingForward:
            if (broughtForward < givesUpAfter)
                bringForward(Kv::SessionMgr::activeSessionMgrIndex() == 2 ? 1 : 2);
            break;
        case Act::ThrowEachTime: throw std::runtime_error("a failure each time");
        }
    }
    void bringForward(int window)
    {
        ++broughtForward;
        switch (forward) {
        case Forward::ThroughTheHost: host->switchWindow(window); break;
        case Forward::ThroughTheSessions: Kv::SessionMgr::activate(window); break;
        case Forward::ThenByTheWindowItself:
            // Past the bound the host brings none forward: each window left inactive is given one of
            // its designs and asked to come forward itself.
            host->switchWindow(window);
            for (Kv::AssetSession* session : m_kept.sessions) {
                if (!Kv::SessionMgr::assetSessionExists(session))
                    continue;
                Kv::SessionMgr* manager = Kv::SessionMgr::get(session->workspaceIndex(), false);
                if (!manager || manager->active())
                    continue;
                manager->currentAssetSession(session);
                manager->activate();
            }
            break;
        }
    }

    Act m_act;
    const ThrowsAsAWindowIsLeft& m_thrower;
    KeptDesigns& m_kept;
    bool m_threwLater = false;
};

const std::string kSwitchThrew = "bringing the primary window forward threw: a listener's own failure";

/// Empties the application log before an end whose lines a test counts. The log keeps only its
/// tail, which the lines of earlier tests leave as the end writes: a count taken before the end on
/// a full log could only shrink.
void startTheLogEmpty()
{
    Kr::AppLogMgr::get().clear();
}

/// The lines of the application log that say the end stopped leaving the windows.
long stoppedLeavingTheWindows()
{
    const std::vector<Kr::AppLogMgr::Line> log = Kr::AppLogMgr::get().lines();
    return std::count_if(log.begin(), log.end(), [](const Kr::AppLogMgr::Line& line) {
        return line.text.find(L"Window switches asked by listeners as the host leaves its windows")
            != std::wstring::npos;
    });
}

std::vector<std::string> closed(KvHost::Host& host)
{
    std::vector<std::string> failures;
    for (const std::wstring& failure : host.close())
        failures.push_back(Kr::toUtf8(failure));
    return failures;
}

/// Makes a host, opens KEPT's designs in its windows 2 and 1, and a third in window 3, which closes
/// under it, and ends it, THROWER armed and LISTENER acting on the host meanwhile: the switch to the
/// primary window leaves window 1 and its design, and the end leaves the third as its window would.
/// The end says FAILURES. WHILE_IT_LIVES runs once the end is done,
/// before the host goes. The host lives for this call alone: KEPT, LISTENER and THROWER are the
/// caller's and outlive it.
void endWithTheListenerActing(ThrowsAsAWindowIsLeft& thrower, KeptDesigns& kept, ActsAsTheWindowsAreLeft& listener,
                              const std::vector<std::string>& failures,
                              const std::function<void(KvHost::Host&)>& whileItLives)
{
    KvHost::Host host;
    ASSERT_NO_FATAL_FAILURE(kept.open(host, {2, 1}));
    ASSERT_NO_FATAL_FAILURE(kept.openInAWindowThatCloses(host, 3, 1));
    listener.host = &host;
    thrower.armed = true;

    EXPECT_EQ(closed(host), failures);
    listener.host = nullptr;
    whileItLives(host);
}

} // namespace

// As the host ends, it brings the primary window forward and deactivates it: a listener of either
// may throw, where a design that a listener keeps open is still shown. The host says so as it says
// what else client code threw at its end, and ends whole: the design kept runs no commands and
// stands in no environment, whichever window the switch that threw left active, the add-ins are
// terminated and a second close has nothing left to do.
TEST(TheHostsEndTest, AListenerThatThrowsAsTheHostLeavesItsWindowsIsReportedAndTheHostStillEnds)
{
    const struct {
        SwitchRoad road;
        int window;
        const char* said;
    } roads[] = {
        {SwitchRoad::Suspend, 1, "bringing the primary window forward threw: a listener's own failure"},
        {SwitchRoad::LeaveSession, 0, "deactivating the primary window threw: a listener's own failure"},
    };
    for (const auto& each : roads) {
        SCOPED_TRACE(each.said);
        std::vector<std::wstring> calls;
        CountedAddIn probe(L"Probe", L"", calls);
        ThrowsAsAWindowIsLeft listener(each.road);
        Kr::Document* kept = nullptr;
        const auto refuse = [](bool& cancel) { cancel = true; };
        KvTest::Workspace workspace(L"KeptEnvironment");
        {
            KvHost::Host host;
            ASSERT_EQ(Kr::toUtf8(host.addAddIn(&probe)), "");
            host.switchWindow(each.window);
            kept = host.openSampleDesign(L"Kept");
            ASSERT_NE(kept, nullptr);
            Kv::AssetSession* session = Kv::SessionMgr::assetSession(kept->activeAsset());
            session->activateEnvironment(&workspace);
            Kv::SessionMgr::documentSession(kept)->closeVetoNotification()->subscribe(&listener, refuse);
            listener.armed = true;

            std::vector<std::string> failures;
            for (const std::wstring& failure : host.close())
                failures.push_back(Kr::toUtf8(failure));

            EXPECT_TRUE(listener.threw()) << "the road was reached";
            EXPECT_EQ(failures, std::vector<std::string>{each.said});
            EXPECT_EQ(calls, (std::vector<std::wstring>{L"Probe initialised", L"Probe terminated"}));
            EXPECT_FALSE(Kv::SessionMgr::activeMgrSwitching());
            EXPECT_FALSE(session->commandManager()->isActive()) << "the kept design runs no commands";
            EXPECT_FALSE(session->activeEnvironmentState()->isActive()) << "nor stands in its environment";
            EXPECT_TRUE(host.close().empty());
        }
        ASSERT_TRUE(Kr::DocumentMgr::get().isValid(kept)) << "the listener kept it open";
        Kv::SessionMgr::documentSession(kept)->closeVetoNotification()->unsubscribe(&listener);
        Kr::DocumentMgr::get().closeDocument(kept);
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
        // However the switch to the primary window ended, a later host of the process starts there.
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
        KvHost::Host later;
        Kr::Document* opened = later.openSampleDesign(L"Later");
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(Kv::SessionMgr::get(0, false)->activeAssetSession(),
                  Kv::SessionMgr::assetSession(opened->activeAsset()));
        // A line that names no window acts on that window's design.
        EXPECT_EQ(Kr::TextCommandsContext::get().current<Kr::Document>("document"), opened);
        EXPECT_TRUE(later.close().empty());
    }
}

// A listener of the primary window's deactivation at the end may show the window's design again,
// so that the window stays activated with it, while a throw out of the switch to the primary window
// left another window the active one. The end leaves that design too: no design kept open runs its
// commands or stands in its environment.
TEST(TheHostsEndTest, ADesignShownAgainAsThePrimaryWindowIsDeactivatedAtTheEndIsLeft)
{
    ThrowsAsAWindowIsLeft thrower(SwitchRoad::Suspend);
    struct ShowsAgainAsItIsLeft final : Kv::SessionEventSite {
        ShowsAgainAsItIsLeft() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~ShowsAgainAsItIsLeft() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionDeactivateForAsset(Kv::AssetSessionEvent* event) override
        {
            if (armed && event->assetSession() == design) {
                armed = false;
                shownAgain = Kv::SessionMgr::get(0, false)->currentAssetSession(design);
            }
        }
        Kv::AssetSession* design = nullptr;
        bool armed = false;
        bool shownAgain = false;
    } shower;
    KeptDesigns kept;
    {
        KvHost::Host host;
        ASSERT_NO_FATAL_FAILURE(kept.open(host, {0, 1}));
        shower.design = kept.sessions[0];
        shower.armed = thrower.armed = true;

        EXPECT_EQ(closed(host), std::vector<std::string>{kSwitchThrew});

        EXPECT_TRUE(thrower.threw()) << "the switch threw";
        EXPECT_TRUE(shower.shownAgain) << "the primary window's design was shown again";
        EXPECT_EQ(kept.stillOpen(), 2u) << "the listener kept them open";
        kept.expectNoneRunning();
    }
}

// A throw out of the switch to the primary window at the end is said, the switch made all the same,
// and the end leaves a design whose window closed under it as its window would; a listener of the
// end's leaving of the windows may then bring yet another window forward, which resumes its design,
// and throw as that window is left in turn, bring another window forward and then the active one
// again, close the window or the design being left, or open a design. The end
// leaves each window again until none runs its design, and closes what was opened on the way: no
// design kept open runs its commands or stands in its environment, none opened is left open, and
// the primary window is named active, on whose design lines that name no window act.
TEST(TheHostsEndTest, WhatAListenerDoesAsTheWindowsAreLeftAtTheEndLeavesNoDesignRunning)
{
    const struct {
        Act act;
        const char* does;
        std::vector<std::string> failures;
        std::size_t keptOpen;
    } roads[] = {
        {Act::BringForward, "brings a window forward", {kSwitchThrew}, 3},
        {Act::BringForwardThenThrow,
         "brings a window forward and throws as it is left",
         {kSwitchThrew, "leaving the windows threw: a later failure"},
         3},
        {Act::BringForwardAndBack,
         "brings another window forward and then the one being left again",
         {kSwitchThrew},
         3},
        {Act::CloseWindow, "closes the window being left", {kSwitchThrew}, 3},
        {Act::CloseDesign, "closes the design being left", {kSwitchThrew}, 2},
        {Act::OpenDesign, "opens a design", {kSwitchThrew}, 3},
        {Act::ShowInAnotherWindow, "shows the design of a window that is not active again", {kSwitchThrew}, 3},
        {Act::BringForwardAndClose, "brings a window forward and closes it", {kSwitchThrew}, 3},
        {Act::StartCommand, "starts a command", {kSwitchThrew}, 3},
        {Act::StartRefusingCommand, "starts a command that refuses to be cancelled", {kSwitchThrew}, 3},
    };
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    const auto refusing = definitionOf<RefusesToBeCancelled>(L"RefusingCommand");
    startTheLogEmpty();
    const long stoppedBefore = stoppedLeavingTheWindows();
    for (const auto& each : roads) {
        SCOPED_TRACE(each.does);
        ThrowsAsAWindowIsLeft thrower(SwitchRoad::Suspend);
        {
            KeptDesigns kept;
            ActsAsTheWindowsAreLeft listener(each.act, thrower, kept);
            ASSERT_NO_FATAL_FAILURE(
                endWithTheListenerActing(thrower, kept, listener, each.failures, [&](KvHost::Host&) {
                    EXPECT_TRUE(thrower.threw()) << "the switch threw";
                    EXPECT_TRUE(listener.acted) << "the listener acted as the windows were left";
                    EXPECT_EQ(kept.stillOpen(), each.keptOpen);
                    kept.expectNoneRunning();
                    EXPECT_EQ(stoppedLeavingTheWindows(), stoppedBefore) << "the end was not kept going";
                    if (each.act == Act::StartCommand || each.act == Act::StartRefusingCommand) {
                        EXPECT_TRUE(listener.started) << "the command began";
                        for (Kv::AssetSession* session : kept.sessions)
                            for (const Kv::CommandBase* command : session->commandManager()->commandStack())
                                EXPECT_NE(command->commandDefinition(), &held) << "the command started is ended";
                    }
                    if (listener.opened) {
                        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(listener.opened)) << "the design opened is closed";
                    }
                    EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
                    EXPECT_EQ(Kr::TextCommandsContext::get().current<Kr::Document>("document"),
                              Kr::TextCommandsContext::get().current<Kr::Document>("document", 0));
                }));
        }
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    }
}

// A listener that answers every leaving of a window at the end by bringing another forward would
// keep the end leaving windows for ever. The end stops once it has left so many, the application
// log says once why, and the host ends with the primary window named active; the windows are then
// left once more, whatever the listener brings forward, so that no design kept open still runs.
TEST(TheHostsEndTest, AListenerThatBringsAWindowForwardAtEveryLeavingAtTheEndIsStoppedAndTheLogSaysSo)
{
    ThrowsAsAWindowIsLeft thrower(SwitchRoad::Suspend);
    KeptDesigns kept;
    ActsAsTheWindowsAreLeft listener(Act::KeepBringingForward, thrower, kept);
    // The application log lasts for the program: only what this end wrote is counted.
    startTheLogEmpty();
    const long stoppedBefore = stoppedLeavingTheWindows();
    ASSERT_NO_FATAL_FAILURE(endWithTheListenerActing(thrower, kept, listener, {kSwitchThrew}, [&](KvHost::Host&) {
        EXPECT_EQ(kept.stillOpen(), 3u);
        kept.expectNoneRunning();
    }));
    EXPECT_GT(listener.broughtForward, 1) << "the road was reached";
    // Each kept design's window, deactivated once past the bound, hears its leaving once more.
    EXPECT_LE(listener.broughtForward, Kv::SwitchBound::mostSwitches + 2) << "the end stopped it";
    EXPECT_EQ(stoppedLeavingTheWindows(), stoppedBefore + 1) << "the log says once why the end stopped";
    EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
}

// A listener that throws each time the end leaves a window stops none of that leaving: the design is
// left whole, so that the end need not try it again, what the listener throws is said once, the host
// ends, and the log does not say that listeners kept the end going.
TEST(TheHostsEndTest, AListenerThatThrowsAtEveryLeavingAtTheEndIsSaidOnceAndAskedNoMore)
{
    ThrowsAsAWindowIsLeft thrower(SwitchRoad::Suspend);
    KeptDesigns kept;
    ActsAsTheWindowsAreLeft listener(Act::ThrowEachTime, thrower, kept);
    startTheLogEmpty();
    const long stoppedBefore = stoppedLeavingTheWindows();
    ASSERT_NO_FATAL_FAILURE(endWithTheListenerActing(
        thrower, kept, listener, {kSwitchThrew, "leaving the windows threw: a failure each time"},
        [&](KvHost::Host& host) {
            EXPECT_EQ(listener.heard, 1) << "the leaving was made whole at once";
            EXPECT_TRUE(host.close().empty());
        }));
    EXPECT_EQ(stoppedLeavingTheWindows(), stoppedBefore);
    EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
}

// The end cancels the commands still open in the designs that listeners kept open. A listener of
// one command's end may close one of those designs, the command's own or another, whose commands
// then end with it, and the end goes on with the designs left, never with the one that went.
TEST(TheHostsEndTest, AListenerThatClosesADesignAsTheEndCancelsACommandLeavesTheRestToEnd)
{
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    struct ClosesADesign final : Kv::CommandEventSite {
        ClosesADesign() { Kv::CommandEventSource::get().subscribe(this, true); }
        ~ClosesADesign() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandEnd(Kv::CommandEndEvent*) override
        {
            if (!std::exchange(armed, false))
                return;
            kept->letGo(design);
            closed = Kr::DocumentMgr::get().closeDocument(design);
        }
        KeptDesigns* kept = nullptr;
        Kr::Document* design = nullptr;
        bool armed = false;
        bool closed = false;
    };
    // The end cancels the commands of the design opened first first.
    for (const bool itsOwn : {false, true}) {
        SCOPED_TRACE(itsOwn ? "the design of the command" : "another design");
        KeptDesigns kept;
        ClosesADesign closer;
        {
            KvHost::Host host;
            ASSERT_NO_FATAL_FAILURE(kept.open(host, {0, 0}));
            for (Kr::Document* document : kept.documents) {
                ASSERT_TRUE(host.setCurrent(document));
                ASSERT_TRUE(host.run(L"Commands.Start HeldCommand").succeeded());
            }
            closer.kept = &kept;
            closer.design = itsOwn ? kept.documents.front() : kept.documents.back();
            const Kv::AssetSession* left = itsOwn ? kept.sessions.back() : kept.sessions.front();
            closer.armed = true;

            EXPECT_EQ(closed(host), std::vector<std::string>{});

            EXPECT_TRUE(closer.closed) << "the listener closed the design";
            ASSERT_EQ(kept.stillOpen(), 1u);
            for (const Kv::CommandBase* command : left->commandManager()->commandStack())
                EXPECT_NE(command->commandDefinition(), &held) << "the command left is ended";
            kept.expectNoneRunning();
        }
    }
}

// A command that stays open when the end cancels it, or whose cancel throws, is asked once: what it
// throws is said once, however many rounds the end takes to close and cancel what else is open;
// it is not among the commands that cancelling the open ones answers ended.
TEST(TheHostsEndTest, ACommandThatStaysOpenWhenTheEndCancelsItIsAskedOnce)
{
    struct CountsItsCancels final : Kv::CommandBase {
        CountsItsCancels(Kv::CommandDefinition* definition, const Kv::CommandContext* context, int& asked, bool throws)
            : Kv::CommandBase(definition, context)
            , m_asked(asked)
            , m_throws(throws)
        {
            commandCategory(eInteractiveCategory);
        }
        ECommandType commandType() const override { return eOrdinary; }
        bool onIsReadyToDestroy(ETerminationReason reason) override
        {
            if (reason != eCancelled)
                return true;
            ++m_asked;
            if (m_throws)
                throw std::runtime_error("it will not go");
            return false;
        }
        int& m_asked;
        bool m_throws;
    };
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "its cancel throws" : "it refuses");
        int asked = 0;
        const KvTest::TestCommandDefinition refusing(
            L"RefusingCommand", [&](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
                return new CountsItsCancels(definition, context, asked, throws);
            });
        KeptDesigns kept;
        {
            KvHost::Host host;
            ASSERT_NO_FATAL_FAILURE(kept.open(host, {0}));
            ASSERT_TRUE(host.run(L"Commands.Start RefusingCommand").succeeded());
            EXPECT_EQ(host.cancelOpenCommands(), std::vector<std::wstring>{})
                << "a command that stayed open is not among those ended";

            const std::vector<std::string> failures = closed(host);

            EXPECT_EQ(asked, 1);
            if (throws)
                EXPECT_EQ(failures,
                          std::vector<std::string>{"cancelling the command RefusingCommand threw: it will not go"});
            else
                EXPECT_EQ(failures, std::vector<std::string>{});
            kept.expectNoneRunning();
        }
    }
}

// An add-in's command that stays open when the end cancels it, in a design that a listener keeps
// open, keeps the add-in's library loaded: the command ends with its design later, in its own code.
TEST(TheHostsEndTest, AnAddInsCommandThatStaysOpenAtTheEndKeepsItsLibraryLoaded)
{
    // kvhost says that it stayed; the design's close ends it.
    const KvTest::KvhostOutcome run =
        kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "-"}, "Commands.Start StubbornCommand\n", misbehaving("refuse"));
    EXPECT_TRUE(quiet(run)) << run.err;
    EXPECT_EQ(run.err, "kvhost: the command StubbornCommand was still open; it stayed open as it was cancelled\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(contains(run.out, "Design Sample:")) << run.out;

    const Misbehaviour mistake("refuse");
    // In a program run whole, an earlier test may have left the library loaded for good.
    const bool loadedBefore = loaded(KV_MISBEHAVING_ADDIN);
    {
        KeptDesigns kept;
        {
            KvHost::Host host;
            ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_MISBEHAVING_ADDIN)), "");
            ASSERT_NO_FATAL_FAILURE(kept.open(host, {0}));
            ASSERT_TRUE(host.run(L"Commands.Start StubbornCommand").succeeded());

            EXPECT_EQ(closed(host), std::vector<std::string>{});
            EXPECT_TRUE(loadedBefore || host.librariesLeftLoaded());
        }
        EXPECT_TRUE(loaded(KV_MISBEHAVING_ADDIN));
        const std::vector<Kr::AppLogMgr::Line> log = Kr::AppLogMgr::get().lines();
        EXPECT_TRUE(loadedBefore || std::any_of(log.begin(), log.end(), [](const Kr::AppLogMgr::Line& line) {
                        return line.text.find(L"stays loaded: a command of it is still open") != std::wstring::npos;
                    }));
        ASSERT_EQ(kept.stillOpen(), 1u);
    }
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
}

// The same command, once it stayed open, may still go before its add-in's library closes: here a
// listener closes its design as the host cancels the message that the add-in's terminate left, the
// host's last work before it asks what of the library is still held. The command goes, in its own
// code, while that code is loaded, and the library, of which nothing is held any more, is closed.
TEST(TheHostsEndTest, AnAddInsCommandThatStayedOpenAndGoesAfterTheLastLateWorkGoesBeforeItsLibraryCloses)
{
    const Misbehaviour mistake("refuse:message");
    const bool loadedBefore = loaded(KV_MISBEHAVING_ADDIN);
    KeptDesigns kept;
    struct ClosesTheDesignAsTheMessageGoes {
        ClosesTheDesignAsTheMessageGoes()
        {
            Kv::MessageManager::get().messageRemovedNotification->subscribe(this, [this](Kv::Message* message) {
                if (kept && message->key() == L"LateMessage" && !std::exchange(closed, true)) {
                    kept->letGo(kept->documents.front());
                    Kr::DocumentMgr::get().closeDocument(kept->documents.front());
                }
            });
        }
        ~ClosesTheDesignAsTheMessageGoes() { Kv::MessageManager::get().messageRemovedNotification->unsubscribe(this); }
        KeptDesigns* kept = nullptr;
        bool closed = false;
    } closer;
    {
        KvHost::Host host;
        ASSERT_EQ(Kr::toUtf8(host.loadAddIn(KV_MISBEHAVING_ADDIN)), "");
        ASSERT_NO_FATAL_FAILURE(kept.open(host, {0}));
        ASSERT_TRUE(host.run(L"Commands.Start StubbornCommand").succeeded());
        closer.kept = &kept;

        EXPECT_EQ(closed(host), std::vector<std::string>{});

        EXPECT_TRUE(closer.closed) << "the listener closed the design as the message went";
        EXPECT_EQ(kept.stillOpen(), 0u);
        EXPECT_FALSE(host.librariesLeftLoaded());
    }
    EXPECT_TRUE(closedUnlessLeftBefore(KV_MISBEHAVING_ADDIN, loadedBefore));
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
}

namespace {

/// A command that takes one fixed place in memory whenever that place is free, as an allocator that
/// hands the block freed last to the next object of its size does; the sanitised build's allocator
/// never does, and would hide a command taken for another at its address.
class TakesTheFreedPlace final : public Kv::CommandBase {
public:
    TakesTheFreedPlace(Kv::CommandDefinition* definition, const Kv::CommandContext* context, bool refuses)
        : Kv::CommandBase(definition, context)
        , m_refuses(refuses)
    {
        commandCategory(eInteractiveCategory);
    }
    static void* operator new(std::size_t size)
    {
        if (!s_taken && size <= sizeof(s_place)) {
            s_taken = true;
            return s_place;
        }
        return ::operator new(size);
    }
    static void operator delete(void* memory)
    {
        if (memory == s_place)
            s_taken = false;
        else
            ::operator delete(memory);
    }
    static bool inThePlace(const void* command) { return command == s_place; }

private:
    ECommandType commandType() const override { return eOrdinary; }
    bool onIsReadyToDestroy(ETerminationReason reason) override { return !m_refuses || reason != eCancelled; }

    bool m_refuses;
    alignas(std::max_align_t) static inline unsigned char s_place[16384];
    static inline bool s_taken = false;
};

/// The definition "PlaceCommand" of commands that take the freed place; REFUSES says, as each is
/// made, whether it stays open when it is cancelled.
KvTest::TestCommandDefinition placeCommands(const bool& refuses)
{
    return KvTest::TestCommandDefinition(L"PlaceCommand",
                                         [&refuses](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
                                             return new TakesTheFreedPlace(definition, context, refuses);
                                         });
}

/// Starts "PlaceCommand" in the active design when the task list runs it.
class StartsAPlaceCommand final : public Kr::Task {
public:
    explicit StartsAPlaceCommand(bool& started)
        : m_started(started)
    {
    }
    bool onExecute() override
    {
        Kr::TextCommandMgr::Options options;
        options.record = false;
        m_started = Kr::TextCommandMgr::get().executeCommand(L"Commands.Start PlaceCommand", options).succeeded();
        return true;
    }

private:
    bool& m_started;
};

/// Once armed, answers the next command end with a task that starts "PlaceCommand": it runs in the
/// deferred work after the end, once the command that ended is freed.
struct StartsAgainAfterAnEnd final : Kv::CommandEventSite {
    StartsAgainAfterAnEnd() { Kv::CommandEventSource::get().subscribe(this, true); }
    ~StartsAgainAfterAnEnd() override { Kv::CommandEventSource::get().unsubscribe(this); }
    void commandEnd(Kv::CommandEndEvent*) override
    {
        if (std::exchange(armed, false))
            Kr::Application::get()->tasks()->add(new StartsAPlaceCommand(started));
    }
    bool armed = false;
    bool started = false;
};

std::size_t placeCommandsOpen(const KvHost::Host& host)
{
    const Kv::CommandMgr* manager = host.commandManager();
    if (!manager)
        return 0;
    return std::count_if(
        manager->commandStack().begin(), manager->commandStack().end(), [](const Kv::CommandBase* command) {
            return command->commandDefinition() && command->commandDefinition()->id() == L"PlaceCommand";
        });
}

} // namespace

// A listener of a cancelled command's end may start another command in the work that the cancel
// leaves, after the command cancelled was freed: the new one, even where the cancelled one was in
// memory, is not taken for it as one that stayed open. It is left to the next call, which cancels it.
TEST(TheHostsEndTest, ACommandStartedWhereTheOneCancelledWasIsNotTakenForOneThatStayedOpen)
{
    const bool refuses = false;
    const KvTest::TestCommandDefinition definition = placeCommands(refuses);
    StartsAgainAfterAnEnd listener;
    KvHost::Host host;
    ASSERT_NE(host.openSampleDesign(), nullptr);
    ASSERT_TRUE(host.run(L"Commands.Start PlaceCommand").succeeded());
    ASSERT_TRUE(TakesTheFreedPlace::inThePlace(host.commandManager()->activeCommand()));
    listener.armed = true;

    const std::vector<KvHost::CancelledCommand> cancelled = host.askOpenCommandsToCancel();

    ASSERT_TRUE(listener.started) << "the listener started another command";
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_FALSE(cancelled.front().stayedOpen) << "the command cancelled went";
    EXPECT_EQ(host.cancelOpenCommands(), std::vector<std::wstring>{L"PlaceCommand"}) << "the new one is asked";
    EXPECT_EQ(placeCommandsOpen(host), 0u);
    EXPECT_TRUE(host.close().empty());
}

// A command that stayed open when it was cancelled is asked no more; once it went, with its design,
// a command started later, even where it was in memory, is asked as any other.
TEST(TheHostsEndTest, ACommandStartedWhereOneThatStayedOpenWasIsAsked)
{
    bool refuses = true;
    const KvTest::TestCommandDefinition definition = placeCommands(refuses);
    KvHost::Host host;
    Kr::Document* first = host.openSampleDesign(L"First");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(host.run(L"Commands.Start PlaceCommand").succeeded());
    const std::vector<KvHost::CancelledCommand> stayed = host.askOpenCommandsToCancel();
    ASSERT_EQ(stayed.size(), 1u);
    ASSERT_TRUE(stayed.front().stayedOpen);
    EXPECT_TRUE(host.askOpenCommandsToCancel().empty()) << "it is asked once";

    ASSERT_TRUE(host.closeDocument(first));
    refuses = false;
    ASSERT_NE(host.openSampleDesign(L"Second"), nullptr);
    ASSERT_TRUE(host.run(L"Commands.Start PlaceCommand").succeeded());

    EXPECT_EQ(host.cancelOpenCommands(), std::vector<std::wstring>{L"PlaceCommand"}) << "the new command is asked";
    EXPECT_EQ(placeCommandsOpen(host), 0u);
    EXPECT_TRUE(host.close().empty());
}

namespace {

/// Refuses the close of every document named "Sample" from the moment it is made; it is never
/// unsubscribed, for the process it is made in ends with it.
struct KeepsTheSampleOpen final : Kr::DocumentEventSite {
    KeepsTheSampleOpen() { Kr::DocumentEventSource::get().subscribe(this, {}, true); }
    void documentClosing(Kr::DocumentClosingEvent* event) override
    {
        if (event->timing() == Kr::Event::Before && event->document()->displayName() == L"Sample")
            event->veto(true);
    }
};

/// Runs the program after an earlier host left a design open, which the run's host closes, while a
/// listener keeps the run's own design open: the program must end the process itself.
[[noreturn]] void runAfterAnEarlierHostsDesign()
{
    {
        KeptDesigns earlier;
        {
            KvHost::Host host;
            earlier.open(host, {0});
            host.close();
        }
        earlier.letGo(earlier.documents.front());
        earlier.documents.clear();
        new KeepsTheSampleOpen;
        const QString transcript = KvTest::writeTempFile("after-an-earlier-design.txt", "");
        std::string program = "kvhost", file = transcript.toStdString();
        char* argv[] = {program.data(), file.data(), nullptr};
        const int code = KvHost::runProgram(2, argv);
        std::fprintf(stderr, "the program returned %d with %zu documents open\n", code,
                     Kr::DocumentMgr::get().documents());
    }
    std::fflush(nullptr);
    std::_Exit(99);
}

/// An add-in whose terminate posts a message; a listener opens a design as the host cancels it, and
/// posts the message again as that design closes, until it gives up long after the end should have
/// stopped it: the host's last closing of the documents is followed by one more design. The
/// listeners are never unsubscribed, for the process they are made in ends with them.
class OpensAsItsMessageGoes final : public Kr::IAddIn, private Kr::DocumentEventSite {
public:
    static constexpr int givesUpAfter = 50;

    void initialize() override {}
    void terminate() override
    {
        Kv::MessageManager::get().messageRemovedNotification->subscribe(this, [this](Kv::Message* removed) {
            if (removed->key() == L"OpeningMessage" && m_opened < givesUpAfter) {
                ++m_opened;
                m_design = Kr::DocumentMgr::get().createDocument(L"Opened late");
                m_design->createAsset(L"Design", "TalvexAssetType");
            }
        });
        Kr::DocumentEventSource::get().subscribe(this, {}, true);
        post();
    }

private:
    static void post()
    {
        Kv::MessageManager::get().addMessage(Kv::Message::make(L"Left by a terminate", L"OpeningMessage",
                                                               Kv::Message::Severity::Warning, L"Late", 2,
                                                               Kv::Message::Sensitivity::Default, {L"OK"}, nullptr));
    }
    void documentClosed(Kr::DocumentEvent* event) override
    {
        if (event->document() == m_design)
            post();
    }

    int m_opened = 0;
    Kr::Document* m_design = nullptr;
};

/// Opens a design as it runs.
class OpensADesign final : public Kr::Task {
public:
    bool onExecute() override
    {
        Kr::DocumentMgr::get().createDocument(L"Opened in the last drain")->createAsset(L"Design", "TalvexAssetType");
        return true;
    }
};

/// Loads the lingering add-in's library as it runs, as an add-in may load one itself.
class LoadsALibrary final : public Kr::Task {
public:
    bool onExecute() override
    {
        ::dlopen(KV_LINGERING_ADDIN, RTLD_NOW);
        return true;
    }
};

/// An add-in whose terminate has a Task queued as the host clears its application state, just before
/// it counts the documents and the libraries left: the task runs in the host's last drain, after the
/// count. The connection is never undone, for the process it is made in ends with it.
template <class Task>
class QueuesInTheLastDrain final : public Kr::IAddIn {
public:
    void initialize() override {}
    void terminate() override
    {
        QObject::connect(Pw::DataRegistry::get()->primaryRootData(), &Pw::DataCatalog::variableChanged,
                         [](const QString& name) {
                             if (name == QStringLiteral("applicationState"))
                                 Kr::Application::get()->tasks()->add(new Task);
                         });
    }
};

/// Runs the program on an empty transcript named NAME with an AddIn built in, which leaves a design
/// open or a library loaded: the program must end the process itself.
template <class AddIn>
[[noreturn]] void runWithTheAddInBuiltIn(const char* name)
{
    {
        const bool loadedBefore = loaded(KV_LINGERING_ADDIN);
        auto* addIn = new AddIn;
        const QString transcript = KvTest::writeTempFile(name, "");
        std::string program = "kvhost", file = transcript.toStdString();
        char* argv[] = {program.data(), file.data(), nullptr};
        const int code = KvHost::runProgram(2, argv, {addIn});
        std::fprintf(stderr,
                     "the program returned %d with %zu documents open, the lingering library loaded %d (%d before)\n",
                     code, Kr::DocumentMgr::get().documents(), loaded(KV_LINGERING_ADDIN), loadedBefore);
    }
    std::fflush(nullptr);
    std::_Exit(99);
}

} // namespace

// A run whose listener keeps its design open ends the process, so that the design's sessions are
// not destroyed after the framework, also when the run closed a design left by an earlier host of
// the process and so left as many documents open as it found.
TEST(TheHostsEndTest, ARunThatKeepsItsDesignOpenEndsTheProcessWhateverItFoundOpen)
{
    EXPECT_EXIT(runAfterAnEarlierHostsDesign(), testing::ExitedWithCode(0), "");
}

// A design opened after the host's last closing of the documents, as listeners that open a design
// at each message the host cancels and post a message at each close keep opening one, is left open
// too: the run ends the process all the same.
TEST(TheHostsEndTest, ARunThatLeavesADesignOpenedAfterItsLastCloseEndsTheProcess)
{
    EXPECT_EXIT(runWithTheAddInBuiltIn<OpensAsItsMessageGoes>("a-design-opened-late.txt"), testing::ExitedWithCode(0),
                "");
}

// A design opened by work that runs in the host's last drain, once the host has counted the documents
// left and gone, is left open too: the run ends the process all the same.
TEST(TheHostsEndTest, ARunThatLeavesADesignOpenedInTheHostsLastDrainEndsTheProcess)
{
    EXPECT_EXIT(runWithTheAddInBuiltIn<QueuesInTheLastDrain<OpensADesign>>("a-design-opened-in-the-last-drain.txt"),
                testing::ExitedWithCode(0), "");
}

// So is the library of an add-in that such work loads: its static objects would be destroyed after the
// framework's, and the run ends the process all the same.
TEST(TheHostsEndTest, ARunThatLeavesALibraryLoadedInTheHostsLastDrainEndsTheProcess)
{
    EXPECT_EXIT(runWithTheAddInBuiltIn<QueuesInTheLastDrain<LoadsALibrary>>("a-library-loaded-in-the-last-drain.txt"),
                testing::ExitedWithCode(0), "");
}

namespace {

/// What a listener of a window's deactivation does once the end has stopped following the
/// listeners' switches.
enum class PastTheBound { OpenDesign, StartCommand, Throw, CloseDesign, BringForwardAgain, ShowAgain };

/// Acts once, at the first deactivation of a design that a window hears after the application log
/// said that the end stopped leaving the windows, or, EACH_TIME, at every one after it.
class ActsAsTheEndDeactivatesAWindow final : public Kv::SessionEventSite {
public:
    ActsAsTheEndDeactivatesAWindow(PastTheBound act, KeptDesigns& kept, bool eachTime = false)
        : m_act(act)
        , m_kept(kept)
        , m_eachTime(eachTime)
    {
        startTheLogEmpty();
        m_stoppedBefore = stoppedLeavingTheWindows();
        Kv::SessionEventSource::get().subscribe(this, true);
    }
    ~ActsAsTheEndDeactivatesAWindow() override { Kv::SessionEventSource::get().unsubscribe(this, true); }

    /// Cleared before the host goes.
    KvHost::Host* host = nullptr;
    bool acted = false;
    const Kr::Document* opened = nullptr;
    bool started = false;
    /// When set, it acts only at the deactivation of the design of the window active then.
    bool onlyTheActiveWindow = false;

private:
    void sessionDeactivateForAsset(Kv::AssetSessionEvent* event) override
    {
        if (!host || (acted && !m_eachTime) || stoppedLeavingTheWindows() == m_stoppedBefore)
            return;
        if (onlyTheActiveWindow && event->assetSession()->workspaceIndex() != Kv::SessionMgr::activeSessionMgrIndex())
            return;
        acted = true;
        Kv::AssetSession* session = event->assetSession();
        switch (m_act) {
        case PastTheBound::OpenDesign: opened = host->openSampleDesign(L"Late"); break;
        case PastTheBound::StartCommand: started = host->run(L"Commands.Start HeldCommand").succeeded(); break;
        case PastTheBound::Throw: throw std::runtime_error("a failure past the bound");
        case PastTheBound::CloseDesign:
            for (std::size_t i = 0; i < m_kept.sessions.size(); ++i)
                if (m_kept.sessions[i] == session) {
                    m_kept.letGo(m_kept.documents[i]);
                    Kr::DocumentMgr::get().closeDocument(m_kept.documents[i]);
                }
            break;
        case PastTheBound::BringForwardAgain: host->switchWindow(session->workspaceIndex()); break;
        case PastTheBound::ShowAgain:
            Kv::SessionMgr::get(session->workspaceIndex(), false)->currentAssetSession(session);
            break;
        }
    }

    PastTheBound m_act;
    KeptDesigns& m_kept;
    const bool m_eachTime;
    long m_stoppedBefore = 0;
};

} // namespace

// Once a listener that brings a window forward at every leaving has stopped the end's rounds, the
// end deactivates each window that still runs a design, once. A listener of that deactivation may
// open a design, start a command, throw, close the design being deactivated, bring its window
// forward again or show the design in it again: what it opens is closed, what it starts is ended,
// what it throws is said, and no design kept open runs its commands when the host has closed. So
// too where it shows the design again at each such deactivation, through the end's every leaving of
// the windows, while the other listener still asks for a window at each leaving: the end leaves each
// design that runs even so, and no window comes forward for a listener meanwhile, whether it asks
// the host, the sessions or the window itself.
TEST(TheHostsEndTest, WhatAListenerDoesAsTheEndDeactivatesAWindowPastTheBoundLeavesNoDesignRunning)
{
    const struct {
        PastTheBound act;
        const char* does;
        std::vector<std::string> failures;
        std::size_t keptOpen;
        bool eachTime = false;
        ActsAsTheWindowsAreLeft::Forward forward = ActsAsTheWindowsAreLeft::Forward::ThroughTheHost;
    } roads[] = {
        {PastTheBound::OpenDesign, "opens a design", {kSwitchThrew}, 3},
        {PastTheBound::StartCommand, "starts a command", {kSwitchThrew}, 3},
        {PastTheBound::Throw, "throws", {kSwitchThrew, "leaving the windows threw: a failure past the bound"}, 3},
        {PastTheBound::CloseDesign, "closes the design", {kSwitchThrew}, 2},
        {PastTheBound::BringForwardAgain, "brings the window forward again", {kSwitchThrew}, 3},
        {PastTheBound::ShowAgain, "shows the design again", {kSwitchThrew}, 3},
        {PastTheBound::ShowAgain, "shows the design again each time", {kSwitchThrew}, 3, true},
        {PastTheBound::ShowAgain,
         "shows the design again each time, windows brought forward by the sessions",
         {kSwitchThrew},
         3,
         true,
         ActsAsTheWindowsAreLeft::Forward::ThroughTheSessions},
        {PastTheBound::ShowAgain,
         "shows the design again each time, windows activated by themselves",
         {kSwitchThrew},
         3,
         true,
         ActsAsTheWindowsAreLeft::Forward::ThenByTheWindowItself},
    };
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    for (const auto& each : roads) {
        SCOPED_TRACE(each.does);
        ThrowsAsAWindowIsLeft thrower(SwitchRoad::Suspend);
        {
            KeptDesigns kept;
            ActsAsTheWindowsAreLeft keepsBringingForward(Act::KeepBringingForward, thrower, kept);
            ActsAsTheEndDeactivatesAWindow listener(each.act, kept, each.eachTime);
            KvHost::Host host;
            ASSERT_NO_FATAL_FAILURE(kept.open(host, {2, 1}));
            ASSERT_NO_FATAL_FAILURE(kept.openInAWindowThatCloses(host, 3, 1));
            keepsBringingForward.host = listener.host = &host;
            keepsBringingForward.forward = each.forward;
            thrower.armed = true;

            EXPECT_EQ(closed(host), each.failures);
            keepsBringingForward.host = listener.host = nullptr;
            EXPECT_FALSE(Kv::WindowActivationsHeld::held()) << "the hold goes with the end's leaving, a throw or not";

            EXPECT_TRUE(listener.acted) << "the listener acted past the bound";
            EXPECT_EQ(kept.stillOpen(), each.keptOpen);
            kept.expectNoneRunning();
            if (each.act == PastTheBound::StartCommand) {
                EXPECT_TRUE(listener.started) << "the command began";
                for (Kv::AssetSession* session : kept.sessions) {
                    if (Kv::SessionMgr::assetSessionExists(session)) {
                        for (const Kv::CommandBase* command : session->commandManager()->commandStack())
                            EXPECT_NE(command->commandDefinition(), &held) << "the command started is ended";
                    }
                }
            }
            if (listener.opened) {
                EXPECT_FALSE(Kr::DocumentMgr::get().isValid(listener.opened)) << "the design opened is closed";
            }
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
        }
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    }
    // The end's hold on the windows' activations goes with its leaving: a later host in the same
    // process brings its windows forward through the sessions again.
    KvHost::Host later;
    ASSERT_NE(later.openSampleDesign(L"Later"), nullptr);
    Kv::SessionMgr::get(2, true);
    Kv::SessionMgr::activate(2);
    EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 2) << "a later host's window comes forward";
}

// While the windows' activations are held, neither form of `SessionMgr::activate` does anything: no
// window comes forward, and a window not activated stays so, the commands of the design it names
// suspended. Neither answers; a client that must know asks `WindowActivationsHeld::held()`. Once the
// hold goes, the same calls bring the window forward and activate it.
TEST(TheHostsEndTest, NeitherFormOfActivateDoesAnythingWhileTheWindowsActivationsAreHeld)
{
    KvHost::Host host;
    Kr::Document* design = host.openSampleDesign(L"Held");
    ASSERT_NE(design, nullptr);
    Kv::AssetSession* session = Kv::SessionMgr::assetSession(design->activeAsset());
    ASSERT_NE(session, nullptr);
    Kv::SessionMgr* primary = Kv::SessionMgr::get(0, false);
    ASSERT_NE(primary, nullptr);
    primary->deactivate();
    ASSERT_TRUE(primary->currentAssetSession(session));
    ASSERT_FALSE(primary->active());
    ASSERT_NE(Kv::SessionMgr::get(1, true), nullptr);
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "once the hold went");
        std::optional<Kv::WindowActivationsHeld> hold;
        if (held)
            hold.emplace();
        EXPECT_EQ(Kv::WindowActivationsHeld::held(), held);
        primary->activate();
        EXPECT_EQ(primary->active(), !held);
        EXPECT_EQ(session->commandManager()->isActive(), !held);
        Kv::SessionMgr::activate(1);
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), held ? 0 : 1);
    }
    EXPECT_FALSE(session->commandManager()->isActive()) << "the window left suspends its design";
    host.switchWindow(0);
    EXPECT_TRUE(session->commandManager()->isActive());
    EXPECT_TRUE(closed(host).empty());
}

namespace {

/// Opens PERCLOSE designs each time a document closes while the host is set, until it gives up long
/// after the end should have stopped it.
class OpensAtEveryClose final : public Kr::DocumentEventSite {
public:
    static constexpr int givesUpAfter = 5000;

    explicit OpensAtEveryClose(int perClose = 1)
        : m_perClose(perClose)
    {
        Kr::DocumentEventSource::get().subscribe(this, {}, true);
    }
    ~OpensAtEveryClose() override { Kr::DocumentEventSource::get().unsubscribe(this, {}); }
    OpensAtEveryClose(const OpensAtEveryClose&) = delete;
    OpensAtEveryClose& operator=(const OpensAtEveryClose&) = delete;

    /// Cleared before the host goes.
    KvHost::Host* host = nullptr;
    int opened = 0;

private:
    void documentClosed(Kr::DocumentEvent*) override
    {
        for (int i = 0; i < m_perClose && host && opened < givesUpAfter; ++i) {
            ++opened;
            host->openSampleDesign(L"Reopened");
        }
    }

    const int m_perClose;
};

/// The lines of the application log that say the end stopped closing the documents.
long stoppedClosingTheDocuments()
{
    const std::vector<Kr::AppLogMgr::Line> log = Kr::AppLogMgr::get().lines();
    return std::count_if(log.begin(), log.end(), [](const Kr::AppLogMgr::Line& line) {
        return line.text.find(L"Documents opened by listeners as the host closes its documents") != std::wstring::npos;
    });
}

} // namespace

// A listener that opens a design each time a document closes would keep the end closing documents
// for ever. The end stops once it has closed so many, the application log says once why, however
// many designs it then leaves open, and the designs left open are the host's to answer for, as a
// design that a listener kept open is.
TEST(TheHostsEndTest, AListenerThatOpensADesignAtEveryCloseAtTheEndIsStoppedAndTheLogSaysSo)
{
    struct Case {
        const char* name;
        int perClose;
    };
    for (const Case& each : {Case{"a design at every close", 1}, Case{"two designs at every close", 2}}) {
        SCOPED_TRACE(each.name);
        OpensAtEveryClose listener(each.perClose);
        startTheLogEmpty();
        const long stoppedBefore = stoppedClosingTheDocuments();
        bool leftOpen = false;
        {
            KvHost::Host host;
            ASSERT_NE(host.openSampleDesign(), nullptr);
            listener.host = &host;
            EXPECT_TRUE(closed(host).empty());
            listener.host = nullptr;
            leftOpen = host.documentsLeftOpen();
        }
        EXPECT_GT(listener.opened, 1) << "the road was reached";
        EXPECT_LT(listener.opened, OpensAtEveryClose::givesUpAfter) << "the end stopped it";
        EXPECT_EQ(stoppedClosingTheDocuments(), stoppedBefore + 1) << "the log says once why the end stopped";
        EXPECT_TRUE(leftOpen) << "the design left open is the host's to answer for";
        const std::vector<Kr::AppLogMgr::Line> log = Kr::AppLogMgr::get().lines();
        const auto namedLeft = std::count_if(log.begin(), log.end(), [](const Kr::AppLogMgr::Line& line) {
            return line.text == L"The host leaves the document Reopened open";
        });
        // Two at every close leave the end more than one design to refuse, each in the same call.
        if (each.perClose == 1)
            EXPECT_EQ(namedLeft, 1);
        else
            EXPECT_GT(namedLeft, 1) << "the road was reached";
        EXPECT_EQ(std::size_t(namedLeft), Kr::DocumentMgr::get().documents()) << "the log names each design left open";
        Kr::DocumentMgr::get().closeAll();
    }
}

// The bound counts only the closes past those of the designs open as the end began: a user who has
// more designs open than the bound has every one closed, and the log says nothing of listeners.
TEST(TheHostsEndTest, MoreDesignsOpenAsTheEndBeginsThanTheBoundAreAllClosed)
{
    startTheLogEmpty();
    const long stoppedBefore = stoppedClosingTheDocuments();
    bool leftOpen = true;
    {
        KvHost::Host host;
        for (int i = 0; i < Kv::SwitchBound::mostSwitches + 5; ++i)
            ASSERT_NE(host.openSampleDesign(L"Open " + std::to_wstring(i)), nullptr);
        EXPECT_TRUE(closed(host).empty());
        leftOpen = host.documentsLeftOpen();
    }
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    EXPECT_EQ(stoppedClosingTheDocuments(), stoppedBefore);
}

namespace {

/// As the end closes the first design, lets the design that a listener kept open go and closes it,
/// throwing as it is told that one closed, and then opens another design at the kept one's address.
class ClosesTheKeptDesignThrowing final : public Kr::DocumentEventSite {
public:
    explicit ClosesTheKeptDesignThrowing(KeptDesigns& kept)
        : m_kept(kept)
    {
        // Before the host's own listeners, which hear the close all the same.
        Kr::DocumentEventSource::get().subscribe(this, {}, true);
    }
    ~ClosesTheKeptDesignThrowing() override { Kr::DocumentEventSource::get().unsubscribe(this, {}); }
    ClosesTheKeptDesignThrowing(const ClosesTheKeptDesignThrowing&) = delete;
    ClosesTheKeptDesignThrowing& operator=(const ClosesTheKeptDesignThrowing&) = delete;

    /// Cleared before the host goes.
    KvHost::Host* host = nullptr;
    const Kr::Document* first = nullptr;
    const Kr::Document* opened = nullptr;
    bool threw = false;
    /// Where it says that it opened the later design, if set.
    std::vector<std::wstring>* calls = nullptr;

private:
    void documentClosed(Kr::DocumentEvent* event) override
    {
        if (!host)
            return;
        Kr::Document* kept = m_kept.documents.front();
        if (event->document() == kept && !std::exchange(threw, true))
            throw std::runtime_error("a failure as the kept design closed");
        if (event->document() != first || opened)
            return;
        m_kept.letGo(kept);
        try {
            Kr::DocumentMgr::get().closeDocument(kept);
        } catch (const std::runtime_error&) {
        }
        opened = KvTest::openWhereOneClosed(kept, [this] { return host->openSampleDesign(L"Late"); });
        if (calls)
            calls->push_back(L"the later design opened");
    }

    KeptDesigns& m_kept;
};

} // namespace

// A listener that throws as a document closes keeps none of the host's later listeners from hearing
// it. A design that a listener kept open, closed so, is not taken for kept once it has gone: the host
// frees it as it hears it close, before the listener opens another, and a design opened afterwards
// at its address is closed by the end. All of it goes before the add-ins end, whose code what it
// holds may be.
TEST(TheHostsEndTest, ADesignKeptOpenThatClosesWithAThrowIsNotTakenForADesignOpenedLater)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "TheHostsEndTest.ADesignKeptOpenThatClosesWithAThrowIsNotTakenForADesignOpenedLater",
        KvTest::freedMemoryHandedBack()));
}

KV_INSTANCE_BODY(TheHostsEndTest, ADesignKeptOpenThatClosesWithAThrowIsNotTakenForADesignOpenedLater)
{
    std::vector<std::wstring> calls;
    CountedAddIn probe(L"Probe", L"", calls);
    struct RecordsItsEnd final : DesignAdapter {
        explicit RecordsItsEnd(std::vector<std::wstring>& calls)
            : m_calls(calls)
        {
        }
        ~RecordsItsEnd() override { m_calls.push_back(L"the kept design freed"); }
        std::vector<std::wstring>& m_calls;
    };
    KeptDesigns kept;
    ClosesTheKeptDesignThrowing listener(kept);
    {
        KvHost::Host host;
        ASSERT_EQ(Kr::toUtf8(host.addAddIn(&probe)), "");
        listener.first = host.openSampleDesign(L"First");
        ASSERT_NE(listener.first, nullptr);
        ASSERT_NO_FATAL_FAILURE(kept.open(host, {0}));
        kept.documents.front()
            ->createAsset(L"Recorder", "RecorderType")
            ->adapter(std::make_unique<RecordsItsEnd>(calls));
        listener.host = &host;
        listener.calls = &calls;

        EXPECT_TRUE(closed(host).empty());
        listener.host = nullptr;
        EXPECT_TRUE(listener.threw) << "the road was reached";
        ASSERT_NE(listener.opened, nullptr) << "a design came at the kept one's address";
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(listener.opened)) << "the design opened later is closed";
        EXPECT_FALSE(host.documentsLeftOpen());
        EXPECT_EQ(calls, (std::vector<std::wstring>{L"Probe initialised", L"the kept design freed",
                                                    L"the later design opened", L"Probe terminated"}));
    }
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
}

namespace {

/// Where a listener opens a design once the end has closed the documents: as the host cancels the
/// messages left open, before any add-in ends, from a task it leaves there, or as the host cancels
/// one that an add-in's terminate left.
enum class LateStage { MessagesLeftOpen, ATaskOfAMessageLeftOpen, AnAddInsTerminate };

/// Opens a design "Late" as the message it posts goes, and hears which documents close. Unsubscribes
/// itself as it goes.
class OpensALateDesign final : public Kr::IAddIn, private Kr::DocumentEventSite {
public:
    explicit OpensALateDesign(KvHost::Host& host)
        : m_host(host)
    {
        Kr::DocumentEventSource::get().subscribe(this, {}, true);
        Kv::MessageManager::get().messageRemovedNotification->subscribe(this, [this](Kv::Message* removed) {
            if (removed->key() != L"OpensLate" || opened)
                return;
            if (!byATask)
                opened = m_host.openSampleDesign(L"Late");
            else
                Kr::Application::get()->tasks()->add(
                    Kr::LambdaTask::make("opens late", [this] { opened = m_host.openSampleDesign(L"Late"); }));
        });
    }
    ~OpensALateDesign() override
    {
        Kv::MessageManager::get().messageRemovedNotification->unsubscribe(this);
        Kr::DocumentEventSource::get().unsubscribe(this, {});
    }
    OpensALateDesign(const OpensALateDesign&) = delete;
    OpensALateDesign& operator=(const OpensALateDesign&) = delete;

    static void post()
    {
        Kv::MessageManager::get().addMessage(Kv::Message::make(L"Opens a design as it goes", L"OpensLate",
                                                               Kv::Message::Severity::Warning, L"Late", 2,
                                                               Kv::Message::Sensitivity::Default, {L"OK"}, nullptr));
    }

    void initialize() override {}
    void terminate() override
    {
        if (postsAtTerminate)
            post();
    }

    bool postsAtTerminate = false;
    bool byATask = false;
    const Kr::Document* opened = nullptr;
    bool lateClosed = false;

private:
    void documentClosed(Kr::DocumentEvent* event) override
    {
        if (opened && event->document() == opened)
            lateClosed = true;
    }

    KvHost::Host& m_host;
};

} // namespace

// A design that a listener opens after the end has closed the documents, as the host cancels the
// messages left open or one that an add-in's terminate left, is closed as the others are: its close
// is heard, and the host leaves nothing open.
TEST(TheHostsEndTest, ADesignOpenedAfterTheEndClosedTheDocumentsIsClosedToo)
{
    for (const LateStage stage :
         {LateStage::MessagesLeftOpen, LateStage::ATaskOfAMessageLeftOpen, LateStage::AnAddInsTerminate}) {
        SCOPED_TRACE(stage == LateStage::MessagesLeftOpen          ? "as a message left open goes"
                     : stage == LateStage::ATaskOfAMessageLeftOpen ? "from a task left as a message goes"
                                                                   : "as a terminate's goes");
        bool leftOpen = true;
        {
            KvHost::Host host;
            OpensALateDesign listener(host);
            if (stage == LateStage::AnAddInsTerminate) {
                listener.postsAtTerminate = true;
                ASSERT_EQ(Kr::toUtf8(host.addAddIn(&listener)), "");
            } else {
                listener.byATask = stage == LateStage::ATaskOfAMessageLeftOpen;
                OpensALateDesign::post();
            }
            ASSERT_NE(host.openSampleDesign(), nullptr);

            EXPECT_TRUE(closed(host).empty());
            leftOpen = host.documentsLeftOpen();
            EXPECT_NE(listener.opened, nullptr) << "the road was reached";
            EXPECT_TRUE(listener.lateClosed) << "the late design's close is heard";
        }
        EXPECT_FALSE(leftOpen);
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
        Kr::DocumentMgr::get().closeAll();
    }
}

namespace {

/// What a listener does with the host as the design that an add-in's terminate opened closes.
enum class AsTheEndGoes { ClosesTheHost, GivesAnAddIn, LoadsAnAddIn, LoadsALibraryWithoutAnEntry };

/// An add-in whose terminate opens a design "Opened by a terminate", and a listener that acts on the
/// host once as that design closes.
class ActsOnTheHostAsItEnds final : public Kr::IAddIn, private Kr::DocumentEventSite {
public:
    ActsOnTheHostAsItEnds(KvHost::Host& host, AsTheEndGoes act, Kr::IAddIn& another)
        : m_host(host)
        , m_act(act)
        , m_another(another)
    {
        Kr::DocumentEventSource::get().subscribe(this, {}, true);
    }
    ~ActsOnTheHostAsItEnds() override { Kr::DocumentEventSource::get().unsubscribe(this, {}); }
    ActsOnTheHostAsItEnds(const ActsOnTheHostAsItEnds&) = delete;
    ActsOnTheHostAsItEnds& operator=(const ActsOnTheHostAsItEnds&) = delete;

    void initialize() override {}
    void terminate() override { m_opened = m_host.openSampleDesign(L"Opened by a terminate"); }

    bool acted = false;
    std::vector<std::wstring> closeAnswered;
    std::wstring refusal;

private:
    void documentClosed(Kr::DocumentEvent* event) override
    {
        if (!m_opened || event->document() != m_opened || std::exchange(acted, true))
            return;
        switch (m_act) {
        case AsTheEndGoes::ClosesTheHost: closeAnswered = m_host.close(); break;
        case AsTheEndGoes::GivesAnAddIn: refusal = m_host.addAddIn(&m_another); break;
        case AsTheEndGoes::LoadsAnAddIn: refusal = m_host.loadAddIn(KV_CLIENT_ADDIN); break;
        case AsTheEndGoes::LoadsALibraryWithoutAnEntry: refusal = m_host.loadAddIn(KV_NO_ENTRY_ADDIN); break;
        }
    }

    KvHost::Host& m_host;
    AsTheEndGoes m_act;
    Kr::IAddIn& m_another;
    const Kr::Document* m_opened = nullptr;
};

} // namespace

// A listener that closes the host, or gives it an add-in, while the host ends its add-ins finds the
// end under way: a close answers nothing and an add-in is refused, and the end goes on to finish,
// each add-in terminated once.
TEST(TheHostsEndTest, AListenerThatClosesTheHostOrGivesItAnAddInAsItEndsLeavesTheEndToFinish)
{
    const struct {
        AsTheEndGoes act;
        const char* does;
    } roads[] = {
        {AsTheEndGoes::ClosesTheHost, "closes the host"},
        {AsTheEndGoes::GivesAnAddIn, "gives it an add-in"},
        {AsTheEndGoes::LoadsAnAddIn, "loads an add-in's library"},
        // Refused before anything of the library is loaded: it is never opened to be found no add-in.
        {AsTheEndGoes::LoadsALibraryWithoutAnEntry, "loads a library without an entry"},
    };
    for (const auto& each : roads) {
        SCOPED_TRACE(each.does);
        std::vector<std::wstring> calls;
        CountedAddIn probe(L"Probe", L"", calls);
        CountedAddIn another(L"Another", L"", calls);
        {
            KvHost::Host host;
            ActsOnTheHostAsItEnds listener(host, each.act, another);
            ASSERT_EQ(Kr::toUtf8(host.addAddIn(&probe)), "");
            ASSERT_EQ(Kr::toUtf8(host.addAddIn(&listener)), "");

            EXPECT_TRUE(closed(host).empty());

            EXPECT_TRUE(listener.acted) << "the road was reached";
            EXPECT_TRUE(listener.closeAnswered.empty());
            if (each.act != AsTheEndGoes::ClosesTheHost) {
                EXPECT_EQ(Kr::toUtf8(listener.refusal), "the host is closing");
            }
            EXPECT_EQ(calls, (std::vector<std::wstring>{L"Probe initialised", L"Probe terminated"}));
            EXPECT_EQ(Kr::toUtf8(host.addAddIn(&another)), "the host has closed");
            // Nothing is left to cancel once the host has closed.
            EXPECT_TRUE(host.askOpenCommandsToCancel().empty());
            host.cancelRunningCommand();
        }
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    }
}

namespace {

/// Throws as the task list runs it, and says when it is freed.
class ThrowingTask final : public Kr::Task {
public:
    explicit ThrowingTask(bool& freed)
        : m_freed(freed)
    {
    }
    ~ThrowingTask() override { m_freed = true; }
    bool onExecute() override { throw std::runtime_error("a task's own failure"); }

private:
    bool& m_freed;
};

/// Where the end comes to the throwing task: in the drain after it cancels the messages left open,
/// or in the one after an add-in's terminate.
enum class TaskQueued { AsAMessageGoes, ByATerminate };

/// An add-in that queues the throwing task from its terminate, or as the message it posts is
/// cancelled.
class QueuesAThrowingTask final : public Kr::IAddIn {
public:
    QueuesAThrowingTask(TaskQueued where, bool& freed)
        : m_where(where)
        , m_freed(freed)
    {
        Kv::MessageManager::get().messageRemovedNotification->subscribe(this, [this](Kv::Message* removed) {
            if (removed->key() == L"QueuesATask")
                queue();
        });
    }
    ~QueuesAThrowingTask() override { Kv::MessageManager::get().messageRemovedNotification->unsubscribe(this); }
    QueuesAThrowingTask(const QueuesAThrowingTask&) = delete;
    QueuesAThrowingTask& operator=(const QueuesAThrowingTask&) = delete;

    void initialize() override
    {
        if (m_where == TaskQueued::AsAMessageGoes)
            Kv::MessageManager::get().addMessage(
                Kv::Message::make(L"Queues a task as it goes", L"QueuesATask", Kv::Message::Severity::Warning, L"Task",
                                  2, Kv::Message::Sensitivity::Default, {L"OK"}, nullptr));
    }
    void terminate() override
    {
        if (m_where == TaskQueued::ByATerminate)
            queue();
    }

private:
    void queue() { Kr::Application::get()->tasks()->add(new ThrowingTask(m_freed)); }

    TaskQueued m_where;
    bool& m_freed;
};

} // namespace

// A task that throws as the end runs the tasks left is said as what a listener throws there is,
// and the end finishes its work: every add-in is terminated, the designs are closed, the task is
// freed with its list in order, and a second close has nothing left to do.
TEST(TheHostsEndTest, ATaskThatThrowsAsTheEndRunsTheTasksLeftIsSaidAndTheEndFinishes)
{
    for (const TaskQueued where : {TaskQueued::AsAMessageGoes, TaskQueued::ByATerminate}) {
        SCOPED_TRACE(where == TaskQueued::AsAMessageGoes ? "queued as a message goes" : "queued by a terminate");
        std::vector<std::wstring> calls;
        CountedAddIn probe(L"Probe", L"", calls);
        bool freed = false;
        {
            QueuesAThrowingTask queues(where, freed);
            KvHost::Host host;
            ASSERT_EQ(Kr::toUtf8(host.addAddIn(&probe)), "");
            ASSERT_EQ(Kr::toUtf8(host.addAddIn(&queues)), "");
            ASSERT_NE(host.openSampleDesign(), nullptr);

            std::vector<std::string> failures;
            EXPECT_NO_THROW(failures = closed(host));
            EXPECT_EQ(failures, (std::vector<std::string>{"running the tasks left threw: a task's own failure"}));
            EXPECT_TRUE(host.close().empty());
            EXPECT_EQ(calls, (std::vector<std::wstring>{L"Probe initialised", L"Probe terminated"}));
            EXPECT_TRUE(freed);
            EXPECT_FALSE(host.documentsLeftOpen());
        }
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
        EXPECT_TRUE(Kr::Application::get()->queuedTasks().empty());
        // The list the task threw in runs again.
        bool ran = false;
        Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("after", [&ran] { ran = true; }));
        Kr::Application::get()->runUntilIdle();
        EXPECT_TRUE(ran);
    }

    // Through kvhost: a task of the add-in's own library that throws after its terminate is said,
    // and the program ends as one whose end failed.
    const KvTest::KvhostOutcome run =
        kvhost({"--add-in", KV_MISBEHAVING_ADDIN, "-"}, kAddHole, misbehaving("throw:task"));
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(quiet(run)) << run.err;
    EXPECT_EQ(run.err, "kvhost: running the tasks left threw: throw:task failed on purpose\n");
}

namespace {

/// Throws as it runs, leaving another of its kind while retries are left, as a task that retries
/// failing work does.
class RetryingThrower final : public Kr::Task {
public:
    explicit RetryingThrower(int& retriesLeft)
        : m_retriesLeft(retriesLeft)
    {
    }
    bool onExecute() override
    {
        if (m_retriesLeft-- > 0)
            Kr::Application::get()->tasks()->add(new RetryingThrower(m_retriesLeft));
        throw std::runtime_error("retried");
    }

private:
    int& m_retriesLeft;
};

} // namespace

// A task that keeps leaving one that throws is said once with the count of its throws, in the
// line's answer and in the end's, over every drain that it reaches.
TEST(TheHostsEndTest, ATaskThatKeepsLeavingOneThatThrowsIsSaidOnceWithItsCount)
{
    int retriesLeft = 249;
    KvHost::Host host;
    ASSERT_NE(host.openSampleDesign(), nullptr);
    Kr::Application::get()->tasks()->add(new RetryingThrower(retriesLeft));
    // The start runs the tasks once, where the one queued before the line throws; then each run of
    // the tasks follows so many throws, and what is left waits for the next one.
    EXPECT_EQ(Kr::toUtf8(host.run(L"Commands.Start SelectCommand").message()),
              "running the tasks the line left threw 101 times: retried");
    host.drain();
    EXPECT_EQ(closed(host), (std::vector<std::string>{"running the tasks left threw 149 times: retried"}));
    EXPECT_EQ(retriesLeft, -1) << "every retry ran";
}

namespace {

/// Leaves from its terminate a task that waits so many runs, as one that polls for a file does,
/// and then opens a design.
class OpensLateFromATask final : public Kr::IAddIn {
public:
    explicit OpensLateFromATask(int waits)
        : m_waits(waits)
    {
    }
    void initialize() override {}
    void terminate() override { Kr::Application::get()->tasks()->add(new Opening(m_waits)); }

private:
    class Opening final : public Kr::Task {
    public:
        explicit Opening(int waits)
            : m_waits(waits)
        {
        }
        bool onExecute() override
        {
            if (m_waits-- > 0) {
                waiting();
                return false;
            }
            Kr::DocumentMgr::get().createDocument(L"Opened by a task");
            return true;
        }

    private:
        int m_waits;
    };

    int m_waits;
};

} // namespace

// The last add-in's end runs the tasks its terminate left at several drains: a design that one
// opens at any of them, however many it waited first, is closed before the end goes on.
TEST(TheHostsEndTest, ADesignThatATaskLeftByTheLastTerminateOpensIsClosed)
{
    for (const int waits : {0, 1, 2}) {
        SCOPED_TRACE(waits);
        OpensLateFromATask late(waits);
        {
            KvHost::Host host;
            ASSERT_EQ(Kr::toUtf8(host.addAddIn(&late)), "");
            ASSERT_NE(host.openSampleDesign(), nullptr);
            EXPECT_TRUE(closed(host).empty());
            EXPECT_FALSE(host.documentsLeftOpen());
        }
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
        EXPECT_TRUE(Kr::Application::get()->queuedTasks().empty());
    }
}

namespace {

/// Closes the host from its run or from its goodbye, as the task of a program that quits does.
class ClosesTheHost final : public Kr::Task {
public:
    ClosesTheHost(std::function<void()> close, bool fromItsGoodbye)
        : m_close(std::move(close))
        , m_fromItsGoodbye(fromItsGoodbye)
    {
    }
    bool onExecute() override
    {
        if (!m_fromItsGoodbye)
            m_close();
        return true;
    }
    void onPreDelete() override
    {
        if (m_fromItsGoodbye)
            m_close();
    }

private:
    std::function<void()> m_close;
    bool m_fromItsGoodbye;
};

/// Closes the host once, as the first command it hears of ends, when armed.
struct ClosesAsACommandEnds final : Kv::CommandEventSite {
    explicit ClosesAsACommandEnds(std::function<void()> close)
        : m_close(std::move(close))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~ClosesAsACommandEnds() override { Kv::CommandEventSource::get().unsubscribe(this); }
    void commandEnd(Kv::CommandEndEvent*) override
    {
        if (std::exchange(armed, false))
            m_close();
    }
    bool armed = false;

private:
    std::function<void()> m_close;
};

enum class Closer { ATasksRun, ATasksGoodbye, AListenerOfTheCommandsEnd };

/// Where the host comes to the code that closes it.
enum class ClosedFrom {
    ADrain,
    ALine,
    ACancel,
    TheCancelOfTheOpenCommands,
    AnAddInGiven,
    ADesignOpened,
    ADesignClosed
};

} // namespace

// Client code that closes the host, from a task's run or goodbye or from a listener of the end of the
// command that the host cancels, whichever call of the host comes to it, closes it whole, and the
// call finds the host closed and stops: nothing of the closed host is used, the call lets no throw
// of that code pass, and an add-in given as the host closed is terminated, in its place.
TEST(TheHostsEndTest, ClientCodeThatClosesTheHostLeavesTheCallThatCameToItToStop)
{
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    const struct {
        ClosedFrom from;
        const char* does;
    } roads[] = {
        {ClosedFrom::ADrain, "a drain"},
        {ClosedFrom::ALine, "a line"},
        {ClosedFrom::ACancel, "the cancel of the running command"},
        {ClosedFrom::TheCancelOfTheOpenCommands, "the cancel of the open commands"},
        {ClosedFrom::AnAddInGiven, "an add-in given"},
        {ClosedFrom::ADesignOpened, "a design opened"},
        {ClosedFrom::ADesignClosed, "a design closed"},
    };
    for (const Closer closer : {Closer::ATasksRun, Closer::ATasksGoodbye, Closer::AListenerOfTheCommandsEnd})
        for (const auto& road : roads)
            for (const bool throws : {false, true}) {
                const bool listens = closer == Closer::AListenerOfTheCommandsEnd;
                // Only a cancel ends the held command.
                if (listens && road.from != ClosedFrom::ACancel && road.from != ClosedFrom::TheCancelOfTheOpenCommands)
                    continue;
                SCOPED_TRACE(std::string(closer == Closer::ATasksRun       ? "a task's run, "
                                         : closer == Closer::ATasksGoodbye ? "a task's goodbye, "
                                                                           : "a listener, ")
                             + road.does + (throws ? ", throwing after the close" : ""));
                std::vector<std::wstring> calls;
                CountedAddIn probe(L"Probe", L"", calls);
                CountedAddIn given(L"Given", L"", calls);
                std::vector<std::string> answered;
                bool ran = false;
                {
                    KvHost::Host host;
                    const auto close = [&host, &answered, &ran, throws] {
                        ran = true;
                        answered = closed(host);
                        if (throws)
                            throw std::runtime_error("quit on purpose");
                    };
                    ClosesAsACommandEnds listener(close);
                    ASSERT_EQ(Kr::toUtf8(host.addAddIn(&probe)), "");
                    Kr::Document* design = host.openSampleDesign();
                    ASSERT_NE(design, nullptr);
                    ASSERT_TRUE(host.run(L"Commands.Start HeldCommand").succeeded());
                    if (listens)
                        listener.armed = true;
                    else
                        Kr::Application::get()->tasks()->add(new ClosesTheHost(close, closer == Closer::ATasksGoodbye));
                    std::wstring refusal;
                    EXPECT_NO_THROW({
                        switch (road.from) {
                        case ClosedFrom::ADrain: host.drain(); break;
                        case ClosedFrom::ALine: host.run(L"Commands.Start SelectCommand"); break;
                        case ClosedFrom::ACancel: host.cancelRunningCommand(); break;
                        case ClosedFrom::TheCancelOfTheOpenCommands: host.askOpenCommandsToCancel(); break;
                        case ClosedFrom::AnAddInGiven: refusal = host.addAddIn(&given); break;
                        case ClosedFrom::ADesignOpened: host.openSampleDesign(L"Another"); break;
                        case ClosedFrom::ADesignClosed: host.closeDocument(design); break;
                        }
                    });
                    EXPECT_TRUE(ran) << "the road was reached";
                    EXPECT_EQ(answered, std::vector<std::string>{});
                    EXPECT_EQ(Kr::toUtf8(host.addAddIn(&given)), "the host has closed");
                    EXPECT_TRUE(closed(host).empty());
                    EXPECT_TRUE(host.askOpenCommandsToCancel().empty());
                    if (road.from == ClosedFrom::AnAddInGiven) {
                        EXPECT_EQ(Kr::toUtf8(refusal), "the host has closed");
                    }
                }
                EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
                EXPECT_TRUE(Kr::Application::get()->queuedTasks().empty());
                std::vector<std::wstring> expected{L"Probe initialised", L"Probe terminated"};
                if (road.from == ClosedFrom::AnAddInGiven)
                    expected = {L"Probe initialised", L"Given initialised", L"Given terminated", L"Probe terminated"};
                EXPECT_EQ(calls, expected);
            }
}

// What a queued call throws as the host delivers the events left is the work's throw, as a task's
// is: a drain keeps it for the end, the time after a line fails the line, and the events queued
// after it are still delivered.
TEST(TheHostsEndTest, AQueuedCallThatThrowsAsTheHostDrainsIsSaidAsATasksThrow)
{
    for (const bool afterALine : {false, true}) {
        SCOPED_TRACE(afterALine ? "after a line" : "a drain");
        KvHost::Host host;
        ASSERT_NE(host.openSampleDesign(), nullptr);
        bool after = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { throw std::runtime_error("a queued call's own failure"); },
            Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&after] { after = true; }, Qt::QueuedConnection);
        std::string line;
        if (afterALine)
            EXPECT_NO_THROW(line = Kr::toUtf8(host.run(L"Commands.Start SelectCommand").message()));
        else
            EXPECT_NO_THROW(host.drain());
        EXPECT_TRUE(after) << "the call queued after it was delivered";
        if (afterALine) {
            EXPECT_EQ(line, "running the tasks the line left threw: a queued call's own failure");
            EXPECT_TRUE(closed(host).empty());
        } else {
            EXPECT_EQ(closed(host),
                      std::vector<std::string>{"running the tasks left threw: a queued call's own failure"});
        }
    }
}

// A task of the work that a line left, run by the drain of a host call that an earlier task of that
// work makes, stands for the line as it does where the line's own drain runs it: what it throws fails
// the line, or is answered by the drain of the time after a line, and `close` answers nothing of it.
TEST(TheHostsEndTest, ATaskOfALineRunByTheDrainOfAHostCallThatItsWorkMakesFailsTheLine)
{
    enum class Call { SetCurrent, SwitchWindow, Drain };
    for (const bool byALine : {true, false})
        for (const Call call : {Call::SetCurrent, Call::SwitchWindow, Call::Drain}) {
            SCOPED_TRACE(byALine ? "a line" : "the time after a line");
            SCOPED_TRACE(call == Call::SetCurrent     ? "the design made current"
                         : call == Call::SwitchWindow ? "the window brought forward"
                                                      : "a drain");
            KvHost::Host host;
            Kr::Document* sample = host.openSampleDesign();
            ASSERT_NE(sample, nullptr);
            bool called = false;
            auto* tasks = Kr::Application::get()->tasks();
            tasks->add(Kr::LambdaTask::make("calls the host", [&] {
                called = true;
                switch (call) {
                case Call::SetCurrent: host.setCurrent(sample); break;
                case Call::SwitchWindow: host.switchWindow(0); break;
                case Call::Drain: host.drain(); break;
                }
            }));
            tasks->add(Kr::LambdaTask::make("throws", [] { throw std::runtime_error("a later task's failure"); }));

            const std::string said = "running the tasks the line left threw: a later task's failure";
            if (byALine) {
                const Kr::TextCommandResult result = host.run(L"Commands.Start SelectCommand");
                EXPECT_FALSE(result.succeeded());
                EXPECT_EQ(Kr::toUtf8(result.message()), said);
            } else {
                std::vector<std::string> answered;
                for (const std::wstring& thrown : host.runTasksLeft())
                    answered.push_back(Kr::toUtf8(thrown));
                EXPECT_EQ(answered, std::vector<std::string>{said});
            }
            EXPECT_TRUE(called) << "the road was reached";
            EXPECT_TRUE(closed(host).empty());
        }
}

namespace {

/// Posts a call to the application that throws WHAT as it is delivered.
void postACallThatThrows(std::string what)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [what = std::move(what)] { throw std::runtime_error(what); },
        Qt::QueuedConnection);
}

/// An event that a worker thread fired, waiting for the user-interface thread, whose delivery
/// throws WHAT.
class ThrowsAsItIsDelivered final : public Kr::DelayedEventBase {
public:
    explicit ThrowsAsItIsDelivered(std::string what)
        : Kr::DelayedEventBase(Kr::DocumentEventSource::get())
        , m_what(std::move(what))
    {
    }
    void fire() override { throw std::runtime_error(m_what); }
    bool isValid() const override { return true; }

private:
    std::string m_what;
};

/// Queues an event for the user-interface thread that throws WHAT as it is delivered.
void queueAnEventThatThrows(std::string what)
{
    Kr::DelayedEventMgr::get().add(std::make_shared<ThrowsAsItIsDelivered>(std::move(what)));
}

/// Work that the host drains, by what it is, each queue of it throwing WHAT: a task, a queued call,
/// a single shot at once, which is delivered as a queued call is, and an event queued by a worker
/// thread, which the idle pass delivers before the tasks.
std::vector<std::pair<const char*, std::function<void()>>> workThatThrows(const char* what)
{
    const auto throws = [what] { throw std::runtime_error(what); };
    return {
        {"a task", [throws] { Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("throws", throws)); }},
        {"a queued call", [what] { postACallThatThrows(what); }},
        {"a single shot at once", [throws] { QTimer::singleShot(0, throws); }},
        {"a delayed event", [what] { queueAnEventThatThrows(what); }},
    };
}

} // namespace

// A line that a task of other work runs (of a line, of the time after a line or of a drain) answers
// for its own work alone. A task queued before it, run where its command runs the task lists or by
// its own drain, or a call queued before it, which its own drain delivers, is the other work's,
// queued before that work or by it as it runs the line: what it throws fails the other line, or is
// answered by that time or kept for close, as there; the nested line keeps its command's answer,
// and what the work it left itself throws still fails it.
TEST(TheHostsEndTest, ALineRunByTheWorkOfAnotherAnswersForItsOwnWorkAlone)
{
    enum class Outer { ALine, TheTimeAfterALine, ADrain };
    const Kr::FunctionTextCommand leaves(
        L"Nested", L"Leaves", L"leaves a task that throws", [](const Kr::TextCommandParameters&) {
            Kr::Application::get()->tasks()->add(
                Kr::LambdaTask::make("its own", [] { throw std::runtime_error("the nested line's own"); }));
            return Kr::TextCommandResult();
        });
    KvHost::Host* drained = nullptr;
    const Kr::FunctionTextCommand drains(L"Nested", L"Drains", L"drains the host",
                                         [&drained](const Kr::TextCommandParameters&) {
                                             drained->drain();
                                             return Kr::TextCommandResult();
                                         });
    const struct {
        const wchar_t* line;
        const char* answer;
    } nested[] = {
        // Its command runs the task lists as it is started, where the earlier task throws.
        {L"Commands.Start SelectCommand", ""},
        // Its drain runs both tasks, the earlier one first.
        {L"Nested.Leaves", "running the tasks the line left threw: the nested line's own"},
        // Its command's call of the host drains the earlier work, which stands for the line there.
        {L"Nested.Drains", ""},
    };
    for (const auto& [work, queue] : workThatThrows("the earlier work's"))
        for (const bool byTheWork : {false, true})
            for (const auto& inner : nested)
                for (const Outer outer : {Outer::ALine, Outer::TheTimeAfterALine, Outer::ADrain}) {
                    SCOPED_TRACE(work);
                    SCOPED_TRACE(byTheWork ? "queued by the work as it runs the line" : "queued before the work");
                    SCOPED_TRACE(Kr::toUtf8(inner.line));
                    SCOPED_TRACE(outer == Outer::ALine               ? "run by a line's work"
                                 : outer == Outer::TheTimeAfterALine ? "run by the time after a line"
                                                                     : "run by a drain");
                    KvHost::Host host;
                    ASSERT_NE(host.openSampleDesign(), nullptr);
                    drained = &host;
                    std::string answered = "not run";
                    Kr::Application::get()->tasks()->add(
                        Kr::LambdaTask::make("runs a line", [&, byTheWork, queue = queue] {
                            if (byTheWork)
                                queue();
                            answered = Kr::toUtf8(host.run(inner.line).message());
                        }));
                    if (!byTheWork)
                        queue();

                    std::vector<std::string> outerAnswer;
                    switch (outer) {
                    case Outer::ALine:
                        outerAnswer.push_back(Kr::toUtf8(host.run(L"Commands.Start SelectCommand").message()));
                        break;
                    case Outer::TheTimeAfterALine:
                        for (const std::wstring& thrown : host.runTasksLeft())
                            outerAnswer.push_back(Kr::toUtf8(thrown));
                        break;
                    case Outer::ADrain: host.drain(); break;
                    }
                    EXPECT_EQ(answered, inner.answer);
                    const std::vector<std::string> said{"running the tasks the line left threw: the earlier work's"};
                    if (outer == Outer::ADrain) {
                        EXPECT_EQ(closed(host),
                                  std::vector<std::string>{"running the tasks left threw: the earlier work's"});
                    } else {
                        EXPECT_EQ(outerAnswer, said);
                        EXPECT_TRUE(closed(host).empty());
                    }
                }
}

// Events that worker threads queued, each throwing as one batch delivers them, and a task after
// them: the drain says every throw, in the order the work was queued, whether it answers them or
// keeps them for close.
TEST(TheHostsEndTest, EachOfTheQueuedEventsThatThrowIsSaidByTheDrain)
{
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "drained as the time after a line" : "drained for close");
        KvHost::Host host;
        queueAnEventThatThrows("the first event");
        queueAnEventThatThrows("the second event");
        Kr::Application::get()->tasks()->add(
            Kr::LambdaTask::make("throws", [] { throw std::runtime_error("the task after"); }));
        std::vector<std::string> said;
        if (answered) {
            for (const std::wstring& thrown : host.runTasksLeft())
                said.push_back(Kr::toUtf8(thrown));
            EXPECT_TRUE(closed(host).empty());
        } else {
            host.drain();
            said = closed(host);
        }
        const std::string step =
            answered ? "running the tasks the line left threw: " : "running the tasks left threw: ";
        EXPECT_EQ(said, (std::vector<std::string>{step + "the first event", step + "the second event",
                                                  step + "the task after"}));
    }
}

namespace {

/// The definition of the command running in the host's current design, or null when none runs.
const Kv::CommandDefinition* runningDefinition(KvHost::Host& host)
{
    Kv::CommandMgr* manager = host.commandManager();
    Kv::CommandBase* running = manager ? manager->activeCommand() : nullptr;
    return running ? running->commandDefinition() : nullptr;
}

} // namespace

// A line at the top answers for the work queued before it, whatever that work is, as its drain
// meets it. A task of it that throws where the line's command runs the task lists, once the
// command has started, fails the line as a throw in the drain does, and not the start: the command
// runs, and close ends it.
TEST(TheHostsEndTest, WorkQueuedBeforeALineThatStartsACommandFailsTheLineAndLeavesTheCommandRunning)
{
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    for (const auto& [work, queue] : workThatThrows("queued before the line")) {
        SCOPED_TRACE(work);
        KvHost::Host host;
        ASSERT_NE(host.openSampleDesign(), nullptr);
        queue();
        const Kr::TextCommandResult result = host.run(L"Commands.Start HeldCommand");
        EXPECT_EQ(Kr::toUtf8(result.message()), "running the tasks the line left threw: queued before the line");
        EXPECT_EQ(result.exitCode(), 1);
        EXPECT_EQ(runningDefinition(host), &held);
        EXPECT_EQ(closed(host), std::vector<std::string>{});
    }
}

// A task that a command's start queues is the line's work, run as the start ends, where the command
// asks for it at once: what it throws fails the line as a throw of the line's work in its drain
// does, and not the start. The command runs, and close ends it.
TEST(TheHostsEndTest, ATaskThatACommandsStartQueuesFailsTheLineAndLeavesTheCommandRunning)
{
    const KvTest::TestCommandDefinition queues(
        L"QueuesCommand", [](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
            Kr::Application::get()->tasks(true)->add(
                Kr::LambdaTask::make("throws", [] { throw std::runtime_error("queued by the start"); }));
            return new KvTest::HeldCommand(definition, context);
        });
    KvHost::Host host;
    ASSERT_NE(host.openSampleDesign(), nullptr);
    const Kr::TextCommandResult result = host.run(L"Commands.Start QueuesCommand");
    EXPECT_EQ(Kr::toUtf8(result.message()), "running the tasks the line left threw: queued by the start");
    EXPECT_EQ(result.exitCode(), 1);
    EXPECT_EQ(runningDefinition(host), &queues);
    EXPECT_EQ(closed(host), std::vector<std::string>{});
}

// A caller of the definition whose context asks for the run at once has the work that the start
// queued run before the call returns, each task of it once, past one that throws, whether it hands
// the context over or keeps it; what a task of it queues meanwhile waits for the next run of the
// task lists, as it does where nothing throws, and so does the throw, which that run tells: the call
// answers the start's status.
TEST(TheHostsEndTest, WhatAStartsOwnWorkQueuesAsItRunsWaitsForTheNextRunPastAThrowOfIt)
{
    for (const bool keepsTheContext : {false, true}) {
        SCOPED_TRACE(keepsTheContext ? "a caller that keeps its context" : "a caller that hands its context over");
        std::vector<std::string> ran;
        const auto running = [&ran](const char* name, std::function<void()> then = {}) {
            return Kr::LambdaTask::make(name, [&ran, name, then = std::move(then)] {
                ran.emplace_back(name);
                if (then)
                    then();
            });
        };
        KvTest::TestCommandDefinition queues(
            L"QueuesCommand", [&running](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
                Kr::Tasks* tasks = Kr::Application::get()->tasks();
                tasks->add(running("leaves", [&running] { Kr::Application::get()->tasks()->add(running("left")); }));
                tasks->add(running("throws", [] { throw std::runtime_error("queued by the start"); }));
                tasks->add(running("after"));
                return new KvTest::HeldCommand(definition, context);
            });
        KvHost::Host host;
        ASSERT_NE(host.openSampleDesign(), nullptr);
        const Kv::CommandContext kept = Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned);
        Kr::Status status;
        EXPECT_NO_THROW(status = keepsTheContext ? queues.executeCommand(kept)
                                                 : queues.executeCommand(
                                                     Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned)));
        EXPECT_TRUE(status.isOk());
        EXPECT_EQ(ran, (std::vector<std::string>{"leaves", "throws", "after"}));
        EXPECT_EQ(runningDefinition(host), &queues);

        std::vector<std::string> told;
        for (const std::wstring& thrown : host.runTasksLeft())
            told.push_back(Kr::toUtf8(thrown));
        EXPECT_EQ(told, std::vector<std::string>{"running the tasks the line left threw: queued by the start"});
        EXPECT_EQ(ran, (std::vector<std::string>{"leaves", "throws", "after", "left"}));
        EXPECT_EQ(closed(host), std::vector<std::string>{});
    }
}

// A caller that starts a command again with the context that the running command holds keeps that
// context through the call: the run ends the running command, and its context with it, and still
// runs at once the work that the new start queued, as the context asked.
TEST(TheHostsEndTest, ACallerThatStartsACommandAgainWithItsOwnContextHasTheStartsWorkRunAtOnce)
{
    std::vector<std::string> ran;
    KvTest::TestCommandDefinition again(
        L"StartedAgainCommand", [&ran](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
            Kr::Application::get()->tasks()->add(
                Kr::LambdaTask::make("queued by the start", [&ran] { ran.emplace_back("queued by the start"); }));
            return new KvTest::HeldCommand(definition, context);
        });
    KvHost::Host host;
    ASSERT_NE(host.openSampleDesign(), nullptr);
    ASSERT_EQ(Kr::toUtf8(host.run(L"Commands.Start StartedAgainCommand").message()), "");
    ASSERT_EQ(ran, std::vector<std::string>{"queued by the start"});
    Kv::CommandBase* running = host.commandManager()->activeCommand();
    ASSERT_NE(running, nullptr);
    ASSERT_TRUE(running->commandContext()->executeImmediately());

    ASSERT_EQ(host.commandManager()->commandStack().size(), 1u);

    // Nothing holds the running command here: the run frees it, and its context, as it ends it.
    Kr::Status status;
    EXPECT_NO_THROW(status = again.executeCommand(*running->commandContext()));
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(host.commandManager()->commandStack().size(), 1u) << "the run ended the command whose context it was";
    EXPECT_EQ(ran, (std::vector<std::string>{"queued by the start", "queued by the start"}));
    EXPECT_EQ(runningDefinition(host), &again);
    EXPECT_EQ(closed(host), std::vector<std::string>{});
}

namespace {

/// The manager whose running command the mode "EndsTheRunningMode" ends the next time it is asked
/// whether a command may run; it allows every command.
Kv::CommandMgr* s_runningEndedByTheMode = nullptr;

int endTheArmedManagersRunningCommand()
{
    if (Kv::CommandMgr* manager = std::exchange(s_runningEndedByTheMode, nullptr))
        if (Kv::CommandBase* running = manager->activeCommand())
            running->destroy(Kv::CommandBase::eCancelled);
    return Kv::CommandGroupModeHandler::eAllow;
}

/// The staging of a caller that hands in what the running command holds while the mode of a group
/// mode's prototype is active: a host with the sample design open and "HeldCommand" running there,
/// the mode initialised and active on its manager. As it goes, the mode is deactivated and
/// unregistered there, and the host closes, nothing failing.
class AHeldCommandUnderAMode {
public:
    AHeldCommandUnderAMode() = default;
    AHeldCommandUnderAMode(const AHeldCommandUnderAMode&) = delete;
    AHeldCommandUnderAMode& operator=(const AHeldCommandUnderAMode&) = delete;
    ~AHeldCommandUnderAMode()
    {
        if (!m_mode.empty()) {
            Kv::CommandGroupMode::deactivateCommandGroupMode(*manager, m_mode, false);
            Kv::CommandGroupMode::unregisterCommandGroupMode(*manager, m_mode);
        }
        EXPECT_EQ(closed(host), std::vector<std::string>{});
    }

    /// A failure here is fatal to the caller under `ASSERT_NO_FATAL_FAILURE`.
    void stage(Kv::CommandGroupMode& prototype, const std::wstring& mode)
    {
        ASSERT_NE(host.openSampleDesign(), nullptr);
        ASSERT_EQ(Kr::toUtf8(host.run(L"Commands.Start HeldCommand").message()), "");
        manager = host.commandManager();
        running = manager->activeCommand();
        ASSERT_NE(running, nullptr);
        prototype.initialize(manager);
        ASSERT_TRUE(Kv::CommandGroupMode::activateCommandGroupMode(*manager, mode, false));
        m_mode = mode;
    }

    KvHost::Host host;
    Kv::CommandMgr* manager = nullptr;
    Kv::CommandBase* running = nullptr;

private:
    std::wstring m_mode;
};

} // namespace

// A caller that starts a command with the context that the running command holds, and its paths, or
// asks whether it may run there, under a mode that ends the running command as it is asked: the mode
// frees that context before the run or the question has read all it needs of it. Each goes on with
// the context as it stood when it was asked: the new command runs in its place, or the question answers.
TEST(TheHostsEndTest, AModeThatEndsTheRunningCommandAsItIsAskedLeavesAStartWithThatCommandsContextWhole)
{
    // A prototype stays declared for the process; its handler does nothing unless a test arms it.
    static const auto prototype = Kv::CommandGroupMode::make(
        L"EndsTheRunningMode", new KvTest::ModeThatActs(L"EndsTheRunningMode", endTheArmedManagersRunningCommand));
    KvTest::restoreAfterThisTest([] { s_runningEndedByTheMode = nullptr; });
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    KvTest::TestCommandDefinition again(L"StartedAgainCommand");
    using Start = std::function<bool(Kv::CommandDefinition&, Kv::CommandMgr&, Kv::CommandContext&)>;
    const struct {
        const char* name;
        bool startsACommand;
        Start start;
    } starts[] = {
        {"the definition's start", true,
         [](Kv::CommandDefinition& definition, Kv::CommandMgr&, Kv::CommandContext& context) {
             return definition.executeCommand(context).isOk();
         }},
        {"the start by id with the preferred environment", true,
         [](Kv::CommandDefinition& definition, Kv::CommandMgr&, Kv::CommandContext& context) {
             return Kv::CommandMgr::executeCommandWithPreferredEnvironment(definition.id(), context).isOk();
         }},
        {"the definitions' start in a session", true,
         [](Kv::CommandDefinition& definition, Kv::CommandMgr& manager, Kv::CommandContext& context) {
             Kv::CommandDefinitionMgr::get()->executeCommand(definition.id(), manager.assetSession(), context);
             return true;
         }},
        {"the manager's start", true,
         [](Kv::CommandDefinition& definition, Kv::CommandMgr& manager, Kv::CommandContext& context) {
             return manager.executeCommand(&definition, context).isOk();
         }},
        {"the manager's start with that command's paths", true,
         [](Kv::CommandDefinition& definition, Kv::CommandMgr& manager, Kv::CommandContext& context) {
             return manager.executeCommand(&definition, context, &context.alternateSelectionSetObjectPaths(), false)
                 .isOk();
         }},
        {"the manager's question", false,
         [](Kv::CommandDefinition& definition, Kv::CommandMgr& manager, Kv::CommandContext& context) {
             return manager.canExecuteCommand(definition.id(), context);
         }},
    };
    for (const auto& [name, startsACommand, start] : starts) {
        SCOPED_TRACE(name);
        AHeldCommandUnderAMode staged;
        ASSERT_NO_FATAL_FAILURE(staged.stage(*prototype, L"EndsTheRunningMode"));

        s_runningEndedByTheMode = staged.manager;
        bool answer = false;
        EXPECT_NO_THROW(answer = start(again, *staged.manager, *staged.running->commandContext()));
        EXPECT_EQ(s_runningEndedByTheMode, nullptr) << "the mode was not asked";
        EXPECT_TRUE(answer);
        if (startsACommand)
            EXPECT_EQ(runningDefinition(staged.host), &again);
        else
            EXPECT_NE(runningDefinition(staged.host), &held) << "the mode did not end the running command";
    }
}

namespace {

/// The manager whose running command the first-edit check ends the next time it is asked.
Kv::CommandMgr* s_runningEndedByTheFirstEditCheck = nullptr;

/// A first-edit check that ends the armed manager's running command and blocks nothing.
class FirstEditCheckThatEndsTheRunningCommand final : public Kv::FirstEditAnswers {
public:
    bool blocked(const Kv::CommandDefinition*, const Kv::CommandContext&, Kv::AssetSession*) override
    {
        if (Kv::CommandMgr* manager = std::exchange(s_runningEndedByTheFirstEditCheck, nullptr))
            if (Kv::CommandBase* running = manager->activeCommand())
                running->destroy(Kv::CommandBase::eCancelled);
        return false;
    }
};

/// The access point of the context that a "ReadsTheContextMode" was last asked with.
std::wstring s_accessPointTheModeRead;

/// Reads the context it is asked with, as a client's handler does, and allows every command.
class ModeThatReadsTheContext final : public Kv::CommandGroupModeHandler {
public:
    int onCommandExecutableInMode(const std::wstring&, const Kv::CommandContext& context) override
    {
        s_accessPointTheModeRead = context.accessPoint();
        return eAllow;
    }
    void onCommandEndOutOfMode(const Kv::CommandDefinition*, const Kv::CommandContext*, int) override {}
    void onModeActivated(const std::wstring&) override {}
    void onModeDeactivated(const std::wstring&) override {}
    void getModeCommands(std::wstring* enter, std::wstring* exit) override
    {
        *enter = L"EnterReadsTheContextMode";
        *exit = L"ExitReadsTheContextMode";
    }
    CommandGroupModeHandler* clone() override { return new ModeThatReadsTheContext(*this); }
};

} // namespace

// A client that asks whether a command is blocked with the context that the running command holds,
// under a first-edit check that ends the running command as it is asked: the active mode, asked
// after the check, is handed the context as it stood when the question was asked.
TEST(TheHostsEndTest, AFirstEditCheckThatEndsTheRunningCommandLeavesTheBlockedTestThatCommandsContextWhole)
{
    static const auto prototype = Kv::CommandGroupMode::make(L"ReadsTheContextMode", new ModeThatReadsTheContext);
    KvTest::restoreAfterThisTest([] {
        s_runningEndedByTheFirstEditCheck = nullptr;
        s_accessPointTheModeRead.clear();
    });
    const Kv::HookInstallation<FirstEditCheckThatEndsTheRunningCommand, Kv::FirstEditAnswers> check;
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    KvTest::TestCommandDefinition again(L"StartedAgainCommand");
    AHeldCommandUnderAMode staged;
    ASSERT_NO_FATAL_FAILURE(staged.stage(*prototype, L"ReadsTheContextMode"));
    const std::wstring accessPoint = staged.running->commandContext()->accessPoint();
    ASSERT_FALSE(accessPoint.empty());

    s_runningEndedByTheFirstEditCheck = staged.manager;
    Kr::Status status;
    EXPECT_FALSE(staged.manager->isCommandBlocked(&again, *staged.running->commandContext(), status));
    EXPECT_EQ(s_runningEndedByTheFirstEditCheck, nullptr) << "the first-edit check was not asked";
    EXPECT_NE(runningDefinition(staged.host), &held) << "the first-edit check did not end the running command";
    EXPECT_EQ(s_accessPointTheModeRead, accessPoint);
}

namespace {

/// The manager whose running command an `EndsTheRunningCommandAsItAnswers` ends the next time it is
/// asked for its preferred environment.
Kv::CommandMgr* s_runningEndedByTheAnswer = nullptr;

/// A definition of held commands that prefers the environment it is given, or none, and ends the
/// armed manager's running command as it is asked which, as a definition's own answer may.
class EndsTheRunningCommandAsItAnswers final : public Kv::CommandDefinition {
public:
    EndsTheRunningCommandAsItAnswers(const std::wstring& id, std::wstring preferred)
        : Kv::CommandDefinition(KvTest::ownedInfo(id), true)
        , m_preferred(std::move(preferred))
    {
    }

    int made = 0;

protected:
    std::wstring onPreferredEnvironment() override
    {
        if (Kv::CommandMgr* manager = std::exchange(s_runningEndedByTheAnswer, nullptr))
            if (Kv::CommandBase* running = manager->activeCommand())
                running->destroy(Kv::CommandBase::eCancelled);
        return m_preferred;
    }
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override
    {
        ++made;
        return new KvTest::HeldCommand(this, context);
    }

private:
    std::wstring m_preferred;
};

} // namespace

// A caller that starts a command with the context that the running command holds, whose definition
// ends that command as it is asked for its preferred environment, with one to switch to or none: the
// start goes on with the context as it stood when it was asked, and the new command is made.
TEST(TheHostsEndTest, ADefinitionThatEndsTheRunningCommandAsItNamesItsEnvironmentStartsWithThatCommandsContextWhole)
{
    KvTest::restoreAfterThisTest([] { s_runningEndedByTheAnswer = nullptr; });
    const KvTest::Workspace workspace(L"AnsweredEnvironment");
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    for (const wchar_t* preferred : {L"", L"AnsweredEnvironment"}) {
        SCOPED_TRACE(Kr::toUtf8(preferred));
        EndsTheRunningCommandAsItAnswers answering(L"AnsweringCommand", preferred);
        KvHost::Host host;
        ASSERT_NE(host.openSampleDesign(), nullptr);
        ASSERT_EQ(Kr::toUtf8(host.run(L"Commands.Start HeldCommand").message()), "");
        Kv::CommandBase* running = host.commandManager()->activeCommand();
        ASSERT_NE(running, nullptr);

        s_runningEndedByTheAnswer = host.commandManager();
        Kr::Status status;
        EXPECT_NO_THROW(status = answering.executeCommand(*running->commandContext()));
        EXPECT_EQ(s_runningEndedByTheAnswer, nullptr) << "the definition was not asked";
        EXPECT_TRUE(status.isOk()) << Kr::toUtf8(status.toString());
        EXPECT_EQ(answering.made, 1);
        EXPECT_EQ(closed(host), std::vector<std::string>{});
    }
}

// A command that prefers another environment, started at once (by a line, or by a caller whose context
// asks for it), later, or by a click, ends the commands in its way and has the session's default
// command run before it, not after: it runs once the start is over, in the environment it prefers,
// alone on the stack as a start where no switch is needed leaves it, whether a command ran before.
// The default command runs at once where the start is at once, so that the session enters the
// environment with it on top, and is queued where the start is later, ahead of the command, so that
// the session enters the environment before either runs.
TEST(TheHostsEndTest, ACommandStartedInTheEnvironmentItPrefersRunsOnceTheStartIsOver)
{
    KvTest::Workspace workspace(L"PreferredAtOnce");
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    EndsTheRunningCommandAsItAnswers preferring(L"PreferringCommand", L"PreferredAtOnce");
    enum class Start { ByALine, AtOnce, Deferred, Clicked };
    for (const Start start : {Start::ByALine, Start::AtOnce, Start::Deferred, Start::Clicked})
        for (const bool running : {false, true}) {
            SCOPED_TRACE(std::string(start == Start::ByALine    ? "by a line"
                                     : start == Start::AtOnce   ? "at once by the definition"
                                     : start == Start::Deferred ? "later by the definition"
                                                                : "by a click")
                         + (running ? ", a command running" : ", none running"));
            // The command on top of the session as the session enters the workspace.
            std::vector<std::string> topsAsEntered;
            KvHost::Host host;
            ASSERT_NE(host.openSampleDesign(), nullptr);
            // The workspace applies in the session shown, so that the host's switch enters it there.
            Kv::AssetSession* const session = host.activeSession();
            workspace.appliesIn = session;
            workspace.onSwitched = [&topsAsEntered, session](bool entered) {
                const Kv::CommandBase* top = entered ? session->commandManager()->activeCommand() : nullptr;
                if (entered)
                    topsAsEntered.push_back(top ? Kr::toUtf8(top->commandDefinition()->id()) : "none");
            };
            if (running) {
                ASSERT_EQ(Kr::toUtf8(host.run(L"Commands.Start HeldCommand").message()), "");
            }
            preferring.made = 0;

            if (start == Start::ByALine) {
                EXPECT_EQ(Kr::toUtf8(host.run(L"Commands.Start PreferringCommand").message()), "");
            } else if (start == Start::Clicked) {
                preferring.execute();
                host.drain();
            } else {
                Kv::CommandContext context = Kv::CommandContext::activeContext(Kv::CommandContext::eTesting);
                context.executeImmediately(start == Start::AtOnce);
                EXPECT_TRUE(preferring.executeCommand(context).isOk());
                host.drain();
            }

            EXPECT_EQ(preferring.made, 1);
            std::vector<std::string> stack;
            for (const Kv::CommandBase* command : host.commandManager()->commandStack())
                stack.push_back(Kr::toUtf8(command->commandDefinition()->id()));
            EXPECT_EQ(stack, std::vector<std::string>{"PreferringCommand"});
            EXPECT_EQ(session->activeEnvironment(), &workspace);
            const bool atOnce = start == Start::ByALine || start == Start::AtOnce;
            EXPECT_EQ(topsAsEntered, std::vector<std::string>{atOnce ? "SelectCommand" : "none"});
            EXPECT_EQ(closed(host), std::vector<std::string>{});
            workspace.onSwitched = nullptr;
            workspace.appliesIn = nullptr;
        }
}

// A line that starts a command preferring another workspace, whose switch meets a throw out of the
// own hook of the workspace left or of the one entered, fails with that throw, and the command is
// not made; the session stands in the workspace preferred all the same, shown entered, the one left
// shown left, so that the next line starts the command there. Where the workspace's own update
// refuses the entering, the session names the workspace preferred without standing in it: the next
// line enters it and starts the command there, or fails as the first did where it is refused again.
TEST(TheHostsEndTest, ALineWhoseSwitchToTheWorkspacePreferredMeetsAThrowLeavesTheSessionInThatWorkspace)
{
    KvTest::Workspace left(L"LeftAsPreferredIsEntered");
    KvTest::Workspace preferred(L"PreferredPastAThrow");
    EndsTheRunningCommandAsItAnswers preferring(L"PreferringPastAThrow", L"PreferredPastAThrow");
    enum class Throws { LeftsHook, EnteredsHook, EnteredsUpdate };
    const struct {
        const char* name;
        Throws throws;
        /// The lines that fail before one starts the command.
        int times;
    } rows[] = {
        {"the workspace left throws", Throws::LeftsHook, 1},
        {"the workspace entered throws", Throws::EnteredsHook, 1},
        {"the workspace entered's own update refuses the entering", Throws::EnteredsUpdate, 1},
        {"the workspace entered's own update refuses the entering twice", Throws::EnteredsUpdate, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        KvHost::Host host;
        ASSERT_NE(host.openSampleDesign(), nullptr);
        Kv::AssetSession* const session = host.activeSession();
        preferred.appliesIn = session;
        session->activateEnvironment(&left);
        ASSERT_EQ(session->activeEnvironment(), &left);
        int armed = row.times;
        const auto throwsArmed = [&armed] {
            if (armed > 0 && armed--)
                throw std::runtime_error("the workspace's own");
        };
        if (row.throws == Throws::EnteredsUpdate)
            preferred.onUpdatingStatus = throwsArmed;
        else
            (row.throws == Throws::LeftsHook ? left : preferred).onSwitched = [&throwsArmed](bool) { throwsArmed(); };
        // Past a throw out of a hook the session stands in the workspace preferred; one whose entering
        // was refused names it, unentered.
        const bool entered = row.throws != Throws::EnteredsUpdate;
        preferring.made = 0;

        for (int line = 0; line < row.times; ++line) {
            SCOPED_TRACE("line " + std::to_string(line + 1));
            EXPECT_EQ(Kr::toUtf8(host.run(L"Commands.Start PreferringPastAThrow").message()),
                      "Commands.Start failed: the workspace's own");
            EXPECT_EQ(preferring.made, 0);
            EXPECT_EQ(session->activeEnvironment(), &preferred);
            EXPECT_EQ(session->activeEnvironmentState()->isActive(), entered) << "the session stands in a workspace";
            EXPECT_EQ(preferred.facade()->isActive(), entered);
            EXPECT_FALSE(left.facade()->isActive());
        }
        EXPECT_EQ(armed, 0) << "the workspace did not throw";

        EXPECT_EQ(Kr::toUtf8(host.run(L"Commands.Start PreferringPastAThrow").message()), "");
        EXPECT_EQ(preferring.made, 1) << "the next line started the command";
        EXPECT_TRUE(session->activeEnvironmentState()->isActive()) << "the command runs outside the workspace";
        EXPECT_TRUE(preferred.facade()->isActive());
        EXPECT_EQ(closed(host), std::vector<std::string>{});
        left.onSwitched = nullptr;
        preferred.onSwitched = nullptr;
        preferred.onUpdatingStatus = nullptr;
        preferred.appliesIn = nullptr;
    }
}

namespace {

/// A definition that prefers an environment and deletes itself as it is asked which.
class DeletedAsItNamesItsEnvironment final : public Kv::CommandDefinition {
public:
    explicit DeletedAsItNamesItsEnvironment(std::wstring preferred)
        : Kv::CommandDefinition(KvTest::ownedInfo(L"DeletedCommand"), true)
        , m_preferred(std::move(preferred))
    {
    }

protected:
    std::wstring onPreferredEnvironment() override
    {
        const std::wstring preferred = m_preferred;
        delete this;
        return preferred;
    }
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override
    {
        return new KvTest::HeldCommand(this, context);
    }

private:
    std::wstring m_preferred;
};

} // namespace

// A definition deleted by its own answer naming its preferred environment runs nothing: the start
// fails, and the running command and the session's environment stay as they were, as for a
// definition deleted before it was asked.
TEST(TheHostsEndTest, ADefinitionDeletedAsItNamesItsEnvironmentLeavesTheRunningCommandAndTheEnvironment)
{
    const KvTest::Workspace workspace(L"NamedByTheDeleted");
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    KvHost::Host host;
    ASSERT_NE(host.openSampleDesign(), nullptr);
    ASSERT_EQ(Kr::toUtf8(host.run(L"Commands.Start HeldCommand").message()), "");
    Kv::CommandBase* running = host.commandManager()->activeCommand();
    ASSERT_NE(running, nullptr);
    const Kv::EnvironmentDefinition* environment = host.activeSession()->activeEnvironment();
    ASSERT_NE(environment, &workspace);

    const Kr::Status status = (new DeletedAsItNamesItsEnvironment(L"NamedByTheDeleted"))
                                  ->executeCommand(Kv::CommandContext::activeContext(Kv::CommandContext::eTesting));

    EXPECT_TRUE(status.isError());
    EXPECT_EQ(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"DeletedCommand"), nullptr);
    EXPECT_EQ(host.commandManager()->activeCommand(), running) << "the running command gave way to nothing";
    EXPECT_EQ(host.activeSession()->activeEnvironment(), environment);
    EXPECT_EQ(closed(host), std::vector<std::string>{});
}

namespace {

/// How many lines of the application log hold PART.
long linesLoggedHolding(const std::wstring& part)
{
    const std::vector<Kr::AppLogMgr::Line> lines = Kr::AppLogMgr::get().lines();
    return std::count_if(lines.begin(), lines.end(), [&part](const Kr::AppLogMgr::Line& line) {
        return line.text.find(part) != std::wstring::npos;
    });
}

/// A text command whose help text, its own code, throws.
struct HelpThatThrows final : Kr::TextCommand {
    HelpThatThrows()
        : Kr::TextCommand(L"Helpless", L"Command", L"never said")
    {
    }
    Kr::TextCommandResult execute(const Kr::TextCommandParameters&) override { return {}; }
    std::wstring onHelpText() const override { throw std::runtime_error("no help today"); }
};

} // namespace

// A command's help text is its own code, as its check of whether it may run is: what it throws as
// the help lists it fails the line, named after the command, and leaves the host to go on.
TEST(TheHostsEndTest, AHelpTextThatThrowsFailsTheHelpLineAsTheCommandsOwnFailure)
{
    const HelpThatThrows command;
    KvHost::Host host;
    for (const wchar_t* line : {L"?", L"? Helpless", L"Helpless.?", L"? Helpless.Command"}) {
        SCOPED_TRACE(Kr::toUtf8(line));
        Kr::TextCommandResult result;
        EXPECT_NO_THROW(result = host.run(line));
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(Kr::toUtf8(result.message()), "Helpless.Command failed: no help today");
    }
    EXPECT_TRUE(host.run(L"? Commands.Start").succeeded()) << "the help of the others is still listed";
    EXPECT_TRUE(closed(host).empty());
}

// Client code that closes the host and leaves a task that throws, from a listener of the end of the
// command that a cancel ends or from a line's own command: the drain that follows the close runs
// that task, whose throw only the log hears, and the call lets it not pass.
TEST(TheHostsEndTest, AThrowOfTheWorkLeftAfterAClosePassesNoCallOfTheHost)
{
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    const std::wstring logged = L"threw after the host closed: left after the close";
    const auto timesLogged = [&logged] { return linesLoggedHolding(logged); };
    for (const ClosedFrom from : {ClosedFrom::ACancel, ClosedFrom::TheCancelOfTheOpenCommands, ClosedFrom::ALine}) {
        SCOPED_TRACE(from == ClosedFrom::ACancel                      ? "the cancel of the running command"
                     : from == ClosedFrom::TheCancelOfTheOpenCommands ? "the cancel of the open commands"
                                                                      : "a line");
        const auto before = timesLogged();
        bool ran = false;
        {
            KvHost::Host host;
            const auto close = [&host, &ran] {
                ran = true;
                closed(host);
                Kr::Application::get()->tasks()->add(
                    Kr::LambdaTask::make([] { throw std::runtime_error("left after the close"); }));
            };
            ClosesAsACommandEnds listener(close);
            const Kr::FunctionTextCommand closes(L"Closing", L"TheHost", L"closes the host",
                                                 [&close](const Kr::TextCommandParameters&) {
                                                     close();
                                                     return Kr::TextCommandResult();
                                                 });
            ASSERT_NE(host.openSampleDesign(), nullptr);
            ASSERT_TRUE(host.run(L"Commands.Start HeldCommand").succeeded());
            listener.armed = from != ClosedFrom::ALine;
            EXPECT_NO_THROW({
                switch (from) {
                case ClosedFrom::ACancel: host.cancelRunningCommand(); break;
                case ClosedFrom::TheCancelOfTheOpenCommands: host.askOpenCommandsToCancel(); break;
                default: EXPECT_TRUE(host.run(L"Closing.TheHost").succeeded()); break;
                }
            });
            EXPECT_TRUE(ran) << "the road was reached";
            EXPECT_TRUE(Kr::Application::get()->queuedTasks().empty()) << "the task left ran";
            EXPECT_EQ(timesLogged() - before, 1);
        }
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    }
}

namespace {

/// Where a task queued beforehand comes to close the host: the drain of this call of the host.
enum class DrainedBy {
    ADrain,
    ALine,
    ACancel,
    AnAddInGiven,
    ADesignOpened,
    ADesignClosed,
    AWindowSwitch,
    ACurrent,
    ATasksCall
};

} // namespace

// A task that closes the host in the drain of any call of the host, and leaves work after the close,
// a task that throws and one after it that closes the host again: the drain goes on with that work as
// a drain after the close does, the throw said once in the log and the work after it run, the second
// close answering nothing, and the call lets no throw pass.
TEST(TheHostsEndTest, WorkLeftAfterACloseInsideTheDrainOfAnyCallStillRunsAndPassesNoThrow)
{
    const std::wstring logged = L"threw after the host closed: left after the close";
    const auto timesLogged = [&logged] { return linesLoggedHolding(logged); };
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    const struct {
        DrainedBy by;
        const char* does;
    } roads[] = {
        {DrainedBy::ADrain, "a drain"},
        {DrainedBy::ALine, "a line"},
        {DrainedBy::ACancel, "the cancel of the running command"},
        {DrainedBy::AnAddInGiven, "an add-in given"},
        {DrainedBy::ADesignOpened, "a design opened"},
        {DrainedBy::ADesignClosed, "a design closed"},
        {DrainedBy::AWindowSwitch, "a window switch"},
        {DrainedBy::ACurrent, "a design made current"},
        {DrainedBy::ATasksCall, "a design closed by a task that a drain runs"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.does);
        std::vector<std::wstring> calls;
        CountedAddIn given(L"Given", L"", calls);
        const auto before = timesLogged();
        bool closedIt = false;
        bool after = false;
        {
            KvHost::Host host;
            Kr::Document* design = host.openSampleDesign();
            ASSERT_NE(design, nullptr);
            ASSERT_TRUE(host.run(L"Commands.Start HeldCommand").succeeded());
            if (road.by == DrainedBy::ATasksCall)
                Kr::Application::get()->tasks()->add(
                    Kr::LambdaTask::make([&host, design] { EXPECT_TRUE(host.closeDocument(design)); }));
            Kr::Application::get()->tasks()->add(Kr::LambdaTask::make([&host, &closedIt, &after] {
                closedIt = closed(host).empty();
                Kr::Tasks* tasks = Kr::Application::get()->tasks();
                tasks->add(Kr::LambdaTask::make([] { throw std::runtime_error("left after the close"); }));
                tasks->add(Kr::LambdaTask::make([&host, &after] { after = closed(host).empty(); }));
            }));
            EXPECT_NO_THROW({
                switch (road.by) {
                case DrainedBy::ADrain: host.drain(); break;
                case DrainedBy::ALine: host.run(L"Commands.Start SelectCommand"); break;
                case DrainedBy::ACancel: host.cancelRunningCommand(); break;
                case DrainedBy::AnAddInGiven: host.addAddIn(&given); break;
                case DrainedBy::ADesignOpened: host.openSampleDesign(L"Another"); break;
                case DrainedBy::ADesignClosed: host.closeDocument(design); break;
                case DrainedBy::AWindowSwitch: host.switchWindow(1); break;
                case DrainedBy::ACurrent: host.setCurrent(design); break;
                case DrainedBy::ATasksCall: host.drain(); break;
                }
            });
            EXPECT_TRUE(closedIt) << "the task closed the host";
            EXPECT_TRUE(after) << "the work after the throw ran, and closed nothing more";
            EXPECT_TRUE(Kr::Application::get()->queuedTasks().empty());
            EXPECT_EQ(timesLogged() - before, 1);
        }
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    }
}

namespace {

/// A design that a listener keeps open, refusing its close, opened in a window of the host, and
/// another opened after it in the primary window, which is left the active one.
class KeptAndAnother {
public:
    KeptAndAnother() = default;
    KeptAndAnother(const KeptAndAnother&) = delete;
    KeptAndAnother& operator=(const KeptAndAnother&) = delete;

    /// Opens the kept design in window HOME of HOST, and the other one in the primary window.
    void open(KvHost::Host& host, int home)
    {
        host.switchWindow(home);
        kept = host.openSampleDesign(L"Kept");
        ASSERT_NE(kept, nullptr);
        host.switchWindow(0);
        other = host.openSampleDesign(L"Other");
        ASSERT_NE(other, nullptr);
        Kv::SessionMgr::documentSession(kept)->closeVetoNotification()->subscribe(this,
                                                                                  [](bool& cancel) { cancel = true; });
    }
    /// Once the host went: stops refusing the kept design's close and closes it, which leaves no
    /// document open.
    void closeKept()
    {
        Kv::SessionMgr::documentSession(kept)->closeVetoNotification()->unsubscribe(this);
        Kr::DocumentMgr::get().closeDocument(kept);
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    }

    Kr::Document* kept = nullptr;
    Kr::Document* other = nullptr;
};

} // namespace

// A design that a listener keeps open at the host's end is left by it: a call of the host whose drain
// closed the host under it goes no further, answers that it made no design current, and shows the
// design kept in no window again, nor runs it; nor does the closed host when it is asked.
TEST(TheHostsEndTest, ACallWhoseDrainClosedTheHostShowsNoDesignKeptOpenAgain)
{
    for (const DrainedBy by :
         {DrainedBy::ADesignClosed, DrainedBy::ADesignOpened, DrainedBy::ACurrent, DrainedBy::AWindowSwitch}) {
        SCOPED_TRACE(by == DrainedBy::ADesignClosed   ? "a design closed"
                     : by == DrainedBy::ADesignOpened ? "a design opened"
                     : by == DrainedBy::ACurrent      ? "a design made current"
                                                      : "a design made current from another window");
        // The design kept is in a window of its own when it is made current from another one.
        const int home = by == DrainedBy::AWindowSwitch ? 1 : 0;
        KeptAndAnother designs;
        {
            KvHost::Host host;
            ASSERT_NO_FATAL_FAILURE(designs.open(host, home));
            Kr::Document* kept = designs.kept;
            Kr::Document* other = designs.other;
            Kr::Application::get()->tasks()->add(Kr::LambdaTask::make([&host] { closed(host); }));
            switch (by) {
            case DrainedBy::ADesignClosed: EXPECT_TRUE(host.closeDocument(other)); break;
            case DrainedBy::ADesignOpened: EXPECT_EQ(host.openSampleDesign(L"Another"), nullptr); break;
            default: EXPECT_FALSE(host.setCurrent(kept)); break;
            }
            ASSERT_TRUE(Kr::DocumentMgr::get().isValid(kept)) << "the listener kept it open";
            EXPECT_FALSE(host.setCurrent(kept)) << "asked again of the closed host";
            Kv::AssetSession* session = Kv::SessionMgr::assetSession(kept->activeAsset());
            ASSERT_NE(session, nullptr);
            EXPECT_FALSE(session->commandManager()->isActive()) << "the kept design runs no commands";
            const Kv::SessionMgr* window = Kv::SessionMgr::get(0, false);
            EXPECT_TRUE(!window || window->activeAssetSession() != session) << "nor is it shown in the primary window";
        }
        designs.closeKept();
    }
}

// A design in a window of its own, which a listener keeps open, made current from another window:
// when the switch to its window closes the host (a task of the switch's drain), or a listener of its
// showing there does, the call stops there; and when the host closes as another design closes, the
// close makes none current. The closed host shows the design nowhere, brings its window forward
// no more, and its commands never run again.
TEST(TheHostsEndTest, ADesignInAnotherWindowIsShownNowhereOnceTheHostClosedOnTheWay)
{
    enum class ClosedBy { TheSwitch, ItsShowing, AnotherClose };
    for (const ClosedBy by : {ClosedBy::TheSwitch, ClosedBy::ItsShowing, ClosedBy::AnotherClose}) {
        SCOPED_TRACE(by == ClosedBy::TheSwitch    ? "the switch to its window"
                     : by == ClosedBy::ItsShowing ? "a listener of its showing"
                                                  : "the close of another design");
        const int closer = 0;
        const int watcher = 0;
        KeptAndAnother designs;
        int changedAfterTheClose = 0;
        bool ranAfterTheClose = false;
        bool closedIt = false;
        {
            KvHost::Host host;
            ASSERT_NO_FATAL_FAILURE(designs.open(host, 1));
            Kr::Document* other = designs.other;
            Kv::SessionMgr* home = Kv::SessionMgr::get(1, false);
            ASSERT_NE(home, nullptr);
            // From the close on, every showing of a design in its window is counted.
            home->activeSessionChangedNotification()->subscribe(&watcher, [&] {
                if (!closedIt)
                    return;
                ++changedAfterTheClose;
                Kv::AssetSession* session = Kv::SessionMgr::assetSession(designs.kept->activeAsset());
                ranAfterTheClose = ranAfterTheClose || (session && session->commandManager()->isActive());
            });
            bool closing = false;
            const auto closeTheHost = [&] {
                if (!std::exchange(closing, true))
                    closedIt = closed(host).empty();
            };
            Kr::Application::get()->tasks()->add(Kr::LambdaTask::make([&] {
                if (by == ClosedBy::ItsShowing)
                    home->activeSessionChangedNotification()->subscribe(&closer, closeTheHost);
                else
                    closeTheHost();
            }));
            if (by == ClosedBy::AnotherClose) {
                EXPECT_TRUE(host.closeDocument(other));
            } else {
                EXPECT_FALSE(host.setCurrent(designs.kept));
            }
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0) << "the closed host brings no window forward";
            EXPECT_FALSE(host.setCurrent(designs.kept)) << "asked again of the closed host";
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0) << "the closed host brings no window forward";
            if (Kv::SessionMgr* window = Kv::SessionMgr::get(1, false)) {
                window->activeSessionChangedNotification()->unsubscribe(&closer);
                window->activeSessionChangedNotification()->unsubscribe(&watcher);
            }
            EXPECT_TRUE(closedIt);
            Kv::AssetSession* session = Kv::SessionMgr::assetSession(designs.kept->activeAsset());
            ASSERT_NE(session, nullptr);
            EXPECT_FALSE(session->commandManager()->isActive()) << "the kept design runs no commands";
        }
        EXPECT_EQ(changedAfterTheClose, 0) << "the closed host showed the kept design again";
        EXPECT_FALSE(ranAfterTheClose) << "the kept design ran its commands on the closed host";
        designs.closeKept();
    }
}

// A listener of the switch to the window of a design that a listener keeps open, on the side left or
// on the side come to, may close the host, whether the switch was asked for itself or to make the
// design current: the closed host leaves the design running no commands and standing in no
// environment, shows no session, and answers that it made nothing current.
TEST(TheHostsEndTest, AListenerOfTheSwitchToADesignsWindowThatClosesTheHostLeavesNothingRunning)
{
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    constexpr const char* roadNames[] = {"End",    "Suspend",   "LeaveEnvironment",
                                         "Resume", "Activated", "EnterEnvironment"};
    for (const SwitchRoad road : {SwitchRoad::End, SwitchRoad::Suspend, SwitchRoad::LeaveEnvironment,
                                  SwitchRoad::Resume, SwitchRoad::Activated, SwitchRoad::EnterEnvironment})
        for (const bool makesCurrent : {false, true}) {
            SCOPED_TRACE(std::string(roadNames[static_cast<int>(road)])
                         + (makesCurrent ? ", the design made current" : ", the window brought forward"));
            KeptDesigns kept;
            bool closedIt = false;
            {
                KvHost::Host host;
                ASSERT_NO_FATAL_FAILURE(kept.open(host, {1, 0}));
                ASSERT_TRUE(host.run(L"Commands.Start HeldCommand").succeeded());
                ActsAtASwitch listener(road, [&] { closedIt = closed(host).empty(); });
                listener.armed = true;
                if (makesCurrent) {
                    EXPECT_FALSE(host.setCurrent(kept.documents.front()));
                } else {
                    host.switchWindow(1);
                }
                EXPECT_TRUE(listener.acted) << "the road was reached";
                EXPECT_TRUE(closedIt);
                ASSERT_EQ(kept.stillOpen(), 2u);
                kept.expectNoneRunning();
                EXPECT_EQ(host.activeSession(), nullptr);
                EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
            }
            kept.expectNoneRunning();
        }
}

// Once closed, the host runs nothing more: asked to bring a window forward, to open a design, to
// make one current or to run a line, it brings no window forward, opens nothing, shows no design
// and starts no command, and a later host of the process starts in the primary window.
TEST(TheHostsEndTest, AClosedHostBringsNoWindowForwardOpensNoDesignAndRunsNoLine)
{
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    KeptDesigns kept;
    {
        KvHost::Host host;
        ASSERT_NO_FATAL_FAILURE(kept.open(host, {1, 0}));
        EXPECT_TRUE(closed(host).empty());
        ASSERT_EQ(kept.stillOpen(), 2u);

        host.switchWindow(1);
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0) << "the closed host brings no window forward";
        EXPECT_FALSE(host.setCurrent(kept.documents.front()));
        EXPECT_EQ(host.openSampleDesign(L"After"), nullptr);
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 2u) << "the closed host opens nothing";
        const Kv::CommandBase* before = Kv::CommandMgr::get()->activeCommand();
        const Kr::TextCommandResult line = host.run(L"Commands.Start HeldCommand");
        EXPECT_FALSE(line.succeeded());
        EXPECT_EQ(Kr::toUtf8(line.message()), "the host has closed");
        EXPECT_EQ(Kv::CommandMgr::get()->activeCommand(), before) << "the closed host starts no command";
        kept.expectNoneRunning();
        EXPECT_EQ(host.activeSession(), nullptr);
    }
    for (Kr::Document* document : kept.documents) {
        kept.letGo(document);
        Kr::DocumentMgr::get().closeDocument(document);
    }
    KvHost::Host later;
    EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
    EXPECT_TRUE(later.close().empty());
}

// The host closed as openDocument makes the new design current (a listener of its manager's
// activation), a veto keeping the design open: openDocument answers nothing, and openSampleDesign
// adds no plate on the closed host, in either window.
TEST(TheHostsEndTest, AHostClosedAsOpenDocumentMakesTheDesignCurrentOpensNothing)
{
    for (const bool inAnotherWindow : {false, true}) {
        const SwitchRoad road = SwitchRoad::Activated;
        SCOPED_TRACE(inAnotherWindow ? "window 1" : "window 0");
        const int keeper = 0;
        const auto refuse = [](bool& cancel) { cancel = true; };
        Kr::Document* opened = nullptr;
        Kr::Document* found = nullptr;
        bool closedIt = false;
        std::string described;
        {
            KvHost::Host host;
            if (inAnotherWindow)
                host.switchWindow(1);
            ActsAtASwitch listener(road, [&] { closedIt = closed(host).empty(); });
            // Run by the drain after the design's adapter, before the design is made current.
            Kr::Application::get()->tasks()->add(Kr::LambdaTask::make([&] {
                auto& documents = Kr::DocumentMgr::get();
                found = documents.document(documents.documents() - 1);
                Kv::SessionMgr::documentSession(found)->closeVetoNotification()->subscribe(&keeper, refuse);
                listener.armed = true;
            }));
            opened = host.openSampleDesign(L"Opened");
            EXPECT_TRUE(listener.acted) << "the road was reached";
            EXPECT_TRUE(closedIt);
            EXPECT_EQ(opened, nullptr) << "the host closed on the way: it opens nothing";
            if (found && Kr::DocumentMgr::get().isValid(found)) {
                described = Kr::toUtf8(KvHost::Host::describe(found));
                Kv::AssetSession* session = Kv::SessionMgr::assetSession(found->activeAsset());
                ASSERT_NE(session, nullptr);
                EXPECT_FALSE(session->commandManager()->isActive()) << "the kept design runs no commands";
            }
            EXPECT_EQ(host.activeSession(), nullptr);
        }
        EXPECT_EQ(described.find("Base"), std::string::npos) << "the plate was added on the closed host:\n"
                                                             << described;
        if (found && Kr::DocumentMgr::get().isValid(found)) {
            Kv::SessionMgr::documentSession(found)->closeVetoNotification()->unsubscribe(&keeper);
            Kr::DocumentMgr::get().closeDocument(found);
        }
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    }
}

namespace {

/// The step of openDocument at which a listener closes the host: the document made, its session
/// begun, its design made or the design's session begun; or of openSampleDesign: its plate made.
enum class OpeningStep { DocumentMade, DocumentSessionBegun, DesignMade, DesignSessionBegun, PlateMade };

/// Keeps the document "Kept" open, and closes the host once, once armed, at its step.
class ClosesTheHostAsADesignOpens final : public Kr::DocumentEventSite,
                                          public Kr::AssetEventSite,
                                          public Kr::EntityEventSite,
                                          public Kv::SessionEventSite {
public:
    ClosesTheHostAsADesignOpens(OpeningStep step, std::function<void()> close)
        : m_step(step)
        , m_close(std::move(close))
    {
        Kr::DocumentEventSource::get().subscribe(static_cast<Kr::DocumentEventSite*>(this), {}, true);
        Kr::AssetEventSource::get().subscribe(static_cast<Kr::AssetEventSite*>(this), {}, true);
        Kr::EntityEventSource::get().subscribe(static_cast<Kr::EntityEventSite*>(this), {}, true);
        Kv::SessionEventSource::get().subscribe(static_cast<Kv::SessionEventSite*>(this), true);
    }
    ~ClosesTheHostAsADesignOpens() override
    {
        Kv::SessionEventSource::get().unsubscribe(static_cast<Kv::SessionEventSite*>(this), true);
        Kr::EntityEventSource::get().unsubscribe(static_cast<Kr::EntityEventSite*>(this), {});
        Kr::AssetEventSource::get().unsubscribe(static_cast<Kr::AssetEventSite*>(this), {});
        Kr::DocumentEventSource::get().unsubscribe(static_cast<Kr::DocumentEventSite*>(this), {});
    }
    ClosesTheHostAsADesignOpens(const ClosesTheHostAsADesignOpens&) = delete;
    ClosesTheHostAsADesignOpens& operator=(const ClosesTheHostAsADesignOpens&) = delete;

    bool armed = false;
    bool acted = false;
    bool keeps = true;

private:
    void documentCreated(Kr::DocumentEvent*) override { hear(OpeningStep::DocumentMade); }
    void documentClosing(Kr::DocumentClosingEvent* event) override
    {
        if (keeps && event->timing() == Kr::Event::Before && event->document()->displayName() == L"Kept")
            event->veto(true);
    }
    void assetCreated(Kr::AssetEvent*) override { hear(OpeningStep::DesignMade); }
    void entityAdded(Kr::EntityEvent*) override { hear(OpeningStep::PlateMade); }
    void sessionBeginForDocument(Kv::DocumentSessionEvent*) override { hear(OpeningStep::DocumentSessionBegun); }
    void sessionBeginForAsset(Kv::AssetSessionEvent*) override { hear(OpeningStep::DesignSessionBegun); }
    void hear(OpeningStep step)
    {
        if (step == m_step && armed && !std::exchange(acted, true))
            m_close();
    }

    OpeningStep m_step;
    std::function<void()> m_close;
};

/// Whether any design runs its commands or stands in its environment, in any window or in none.
bool anyDesignRuns()
{
    std::vector<Kv::AssetSession*> sessions;
    Kv::SessionMgr::assetSessions(sessions);
    return std::any_of(sessions.begin(), sessions.end(), [](const Kv::AssetSession* session) {
        const Kv::EnvironmentState* state = session->activeEnvironmentState();
        return (session->commandManager() && session->commandManager()->isActive()) || (state && state->isActive());
    });
}

} // namespace

// A listener that closes the host as openDocument makes the document or its design, or as
// openSampleDesign makes its plate, another keeping the document open: the closed host makes no
// design in the document kept once it has closed, names no plate in it, and the call answers nothing.
TEST(TheHostsEndTest, AHostClosedAsANewDocumentOrItsDesignIsMadeWritesNothingMoreIntoIt)
{
    const struct {
        OpeningStep step;
        const char* does;
        bool designMade;
    } steps[] = {
        {OpeningStep::DocumentMade, "as the document is made", false},
        {OpeningStep::DocumentSessionBegun, "as the document's session begins", false},
        {OpeningStep::DesignMade, "as the design is made", true},
        {OpeningStep::DesignSessionBegun, "as the design's session begins", true},
        {OpeningStep::PlateMade, "as the plate is made", true},
    };
    for (const auto& each : steps) {
        SCOPED_TRACE(each.does);
        KvHost::Host host;
        ClosesTheHostAsADesignOpens listener(each.step, [&host] { EXPECT_TRUE(closed(host).empty()); });
        listener.armed = true;
        EXPECT_EQ(host.openSampleDesign(L"Kept"), nullptr) << "the host closed on the way: it opens nothing";
        EXPECT_TRUE(listener.acted) << "the road was reached";
        ASSERT_EQ(Kr::DocumentMgr::get().documents(), 1u) << "the listener kept the document open";
        const Kr::Document* kept = Kr::DocumentMgr::get().document(0);
        EXPECT_EQ(kept->assets().size(), each.designMade ? 1u : 0u) << "the closed host made a design in it";
        EXPECT_EQ(Kr::toUtf8(KvHost::Host::describe(kept)).find("Base"), std::string::npos)
            << "the closed host added the plate";
        EXPECT_FALSE(anyDesignRuns());
        EXPECT_EQ(host.activeSession(), nullptr);
        listener.keeps = false;
        Kr::DocumentMgr::get().closeAll();
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    }
}

namespace {

/// An add-in whose initialize closes the host it is given to, as one that quits at once does; its
/// terminate may throw.
class ClosesTheHostAsItBegins final : public Kr::IAddIn {
public:
    ClosesTheHostAsItBegins(KvHost::Host*& host, bool throwsAtTerminate)
        : m_host(host)
        , m_throwsAtTerminate(throwsAtTerminate)
    {
    }
    void initialize() override
    {
        calls.push_back(L"initialised");
        closeAnswered = m_host->close();
    }
    void terminate() override
    {
        calls.push_back(L"terminated");
        if (m_throwsAtTerminate)
            throw std::runtime_error("a terminate's own failure");
    }
    std::wstring toString() const override { return L"Quitter"; }

    std::vector<std::wstring> calls;
    std::vector<std::wstring> closeAnswered;

private:
    KvHost::Host*& m_host;
    bool m_throwsAtTerminate;
};

} // namespace

// An add-in whose initialize closes the host was initialised by it: it is terminated once, after its
// initialize, and refused as one given to the closed host is, and what its terminate throws goes to
// the application log.
TEST(TheHostsEndTest, AnAddInWhoseInitializeClosesTheHostIsTerminatedOnceAndRefused)
{
    const std::wstring logged =
        L"terminating the add-in Quitter threw: a terminate's own failure after the host closed";
    const auto timesLogged = [&logged] {
        const auto lines = Kr::AppLogMgr::get().lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&logged](const Kr::AppLogMgr::Line& line) { return line.text == logged; });
    };
    for (const bool throwsAtTerminate : {false, true}) {
        SCOPED_TRACE(throwsAtTerminate ? "its terminate throws" : "its terminate ends");
        const auto before = timesLogged();
        KvHost::Host* given = nullptr;
        ClosesTheHostAsItBegins addIn(given, throwsAtTerminate);
        {
            KvHost::Host host;
            given = &host;
            std::wstring refusal;
            EXPECT_NO_THROW(refusal = host.addAddIn(&addIn));
            EXPECT_EQ(Kr::toUtf8(refusal), "the host has closed");
            EXPECT_TRUE(addIn.closeAnswered.empty());
            EXPECT_EQ(addIn.calls, (std::vector<std::wstring>{L"initialised", L"terminated"}));
            EXPECT_EQ(Kr::toUtf8(host.addAddIn(&addIn)), "the host has closed");
        }
        EXPECT_EQ(addIn.calls, (std::vector<std::wstring>{L"initialised", L"terminated"})) << "terminated once";
        EXPECT_EQ(timesLogged() - before, throwsAtTerminate ? 1 : 0);
    }
}

namespace {

/// What shows a design again once the end has left the windows: an add-in's terminate that opens a
/// design, a listener of a message that the end cancels that opens one, an add-in's terminate that
/// brings forward a window whose design a listener keeps open, or one that brings a window forward
/// and opens a design in it.
enum class LateShowing {
    ATerminateOpens,
    AMessageCancelledOpens,
    ATerminateBringsAWindowForward,
    ATerminateOpensInAWindow
};

/// That add-in, and the listener that keeps the design "Late" open.
class ShowsADesignLate final : public Kr::IAddIn, private Kr::DocumentEventSite {
public:
    ShowsADesignLate(KvHost::Host& host, LateShowing showing)
        : m_host(host)
        , m_showing(showing)
    {
        Kr::DocumentEventSource::get().subscribe(this, {}, true);
        Kv::MessageManager::get().messageRemovedNotification->subscribe(this, [this](Kv::Message* removed) {
            if (removed->key() == L"ShowsLate" && !opened)
                opened = m_host.openSampleDesign(L"Late");
        });
    }
    ~ShowsADesignLate() override
    {
        Kv::MessageManager::get().messageRemovedNotification->unsubscribe(this);
        Kr::DocumentEventSource::get().unsubscribe(this, {});
    }
    ShowsADesignLate(const ShowsADesignLate&) = delete;
    ShowsADesignLate& operator=(const ShowsADesignLate&) = delete;

    void initialize() override {}
    void terminate() override
    {
        acted = true;
        if (hushes)
            *hushes = true;
        if (first)
            first();
        if (m_showing == LateShowing::ATerminateBringsAWindowForward
            || m_showing == LateShowing::ATerminateOpensInAWindow)
            m_host.switchWindow(window);
        if (m_showing == LateShowing::ATerminateOpens || m_showing == LateShowing::ATerminateOpensInAWindow)
            opened = m_host.openSampleDesign(L"Late");
        if (hushes)
            *hushes = false;
    }

    const Kr::Document* opened = nullptr;
    /// The window that a terminate brings forward.
    int window = 1;
    /// Set while its terminate acts, when given: a listener that hears nothing meanwhile.
    bool* hushes = nullptr;
    /// What its terminate does first, when given.
    std::function<void()> first;
    bool acted = false;
    bool keeps = true;

private:
    void documentClosing(Kr::DocumentClosingEvent* event) override
    {
        if (keeps && event->timing() == Kr::Event::Before && event->document()->displayName() == L"Late")
            event->veto(true);
    }

    KvHost::Host& m_host;
    LateShowing m_showing;
};

} // namespace

// A design shown once the end has left the windows, opened by an add-in's terminate or by a listener
// of a message that the end cancels and kept open, or brought forward with its window by a
// terminate: the end leaves it too, so that no design runs its commands or stands in its environment
// once it returns, and the closed host shows none.
TEST(TheHostsEndTest, ADesignShownAfterTheEndLeftTheWindowsRunsNothingOnceItReturns)
{
    const struct {
        LateShowing showing;
        const char* does;
    } roads[] = {
        {LateShowing::ATerminateOpens, "a terminate opens a design"},
        {LateShowing::AMessageCancelledOpens, "a listener of a message cancelled opens a design"},
        {LateShowing::ATerminateBringsAWindowForward, "a terminate brings a window forward"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.does);
        KeptDesigns kept;
        std::vector<std::string> failures;
        {
            KvHost::Host host;
            ShowsADesignLate late(host, road.showing);
            ASSERT_NO_FATAL_FAILURE(kept.open(host, {1, 0}));
            if (road.showing == LateShowing::AMessageCancelledOpens)
                Kv::MessageManager::get().addMessage(
                    Kv::Message::make(L"Shows a design as it goes", L"ShowsLate", Kv::Message::Severity::Warning,
                                      L"Late", 2, Kv::Message::Sensitivity::Default, {L"OK"}, nullptr));
            else
                ASSERT_EQ(Kr::toUtf8(host.addAddIn(&late)), "");

            failures = closed(host);
            EXPECT_TRUE(road.showing == LateShowing::ATerminateBringsAWindowForward ? late.acted
                                                                                    : late.opened != nullptr)
                << "the road was reached";
            EXPECT_FALSE(anyDesignRuns()) << "a design runs once the host has closed";
            EXPECT_EQ(host.activeSession(), nullptr);
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
            EXPECT_TRUE(host.documentsLeftOpen());
            late.keeps = false;
            Kr::DocumentMgr::get().closeAll();
        }
        EXPECT_EQ(failures, std::vector<std::string>{});
    }
}

namespace {

/// What an add-in does with the host from inside its initialize.
enum class AsItBegins {
    ClosesThenThrows,
    GivesAnotherThenCloses,
    ClosesThenGivesAnother,
    GivesOneThatCloses,
    DefinesThenCloses
};

/// That add-in, "Opener": it writes down its initialise and terminate, and makes "OpenerCommand"
/// when it defines a command, which its terminate takes back as a client's does.
class ActsOnTheHostAsItBegins final : public Kr::IAddIn {
public:
    ActsOnTheHostAsItBegins(KvHost::Host*& host, AsItBegins act, Kr::IAddIn& another, std::vector<std::wstring>& calls)
        : m_host(host)
        , m_act(act)
        , m_another(another)
        , m_calls(calls)
    {
    }
    void initialize() override
    {
        m_calls.push_back(L"Opener initialised");
        switch (m_act) {
        case AsItBegins::ClosesThenThrows:
            closeAnswered = m_host->close();
            throw std::runtime_error("an initialize's own failure");
        case AsItBegins::GivesAnotherThenCloses:
            anotherAnswered = m_host->addAddIn(&m_another);
            closeAnswered = m_host->close();
            break;
        case AsItBegins::ClosesThenGivesAnother:
            closeAnswered = m_host->close();
            anotherAnswered = m_host->addAddIn(&m_another);
            break;
        case AsItBegins::GivesOneThatCloses: anotherAnswered = m_host->addAddIn(&m_another); break;
        case AsItBegins::DefinesThenCloses:
            m_definition = std::make_unique<KvTest::TestCommandDefinition>(L"OpenerCommand");
            closeAnswered = m_host->close();
            break;
        }
    }
    void terminate() override
    {
        m_calls.push_back(L"Opener terminated");
        m_definition.reset();
    }
    std::wstring toString() const override { return L"Opener"; }

    std::vector<std::wstring> closeAnswered;
    std::wstring anotherAnswered;

private:
    KvHost::Host*& m_host;
    AsItBegins m_act;
    Kr::IAddIn& m_another;
    std::vector<std::wstring>& m_calls;
    std::unique_ptr<KvTest::TestCommandDefinition> m_definition;
};

/// How often the application log holds the line.
long linesLogged(const std::wstring& text)
{
    const std::vector<Kr::AppLogMgr::Line> lines = Kr::AppLogMgr::get().lines();
    return std::count_if(lines.begin(), lines.end(),
                         [&text](const Kr::AppLogMgr::Line& line) { return line.text == text; });
}

} // namespace

// An add-in whose initialize closes the host, on any road: it throws once it has, it gives the host
// another add-in first, or after, or gives it one whose own initialize closes it, or it defines a
// command that its terminate takes back. Each add-in that was initialised is terminated once, the one
// that closed the host once its initialize has returned; one given to the closed host is never
// initialised; what an initialize throws once the host has closed goes to the log; nothing runs on
// freed memory.
TEST(TheHostsEndTest, AnAddInWhoseInitializeClosesTheHostOnAnyRoadIsTerminatedOnceAfterIt)
{
    const std::wstring initializeThrew =
        L"initialising the add-in Opener threw: an initialize's own failure after the host closed";
    const struct {
        AsItBegins act;
        const char* does;
        std::string anotherAnswered;
        std::vector<std::wstring> calls;
        std::vector<std::wstring> anotherCalls;
    } roads[] = {
        {AsItBegins::ClosesThenThrows,
         "closes the host, then throws",
         "",
         {L"Opener initialised", L"Opener terminated"},
         {}},
        {AsItBegins::GivesAnotherThenCloses,
         "gives the host another add-in, then closes it",
         "",
         {L"Opener initialised", L"Another initialised", L"Another terminated", L"Opener terminated"},
         {}},
        {AsItBegins::ClosesThenGivesAnother,
         "closes the host, then gives it another add-in",
         "the host has closed",
         {L"Opener initialised", L"Opener terminated"},
         {}},
        {AsItBegins::GivesOneThatCloses,
         "gives the host an add-in whose initialize closes it",
         "the host has closed",
         {L"Opener initialised", L"Opener terminated"},
         {L"initialised", L"terminated"}},
        {AsItBegins::DefinesThenCloses,
         "defines a command, then closes the host",
         "",
         {L"Opener initialised", L"Opener terminated"},
         {}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.does);
        const long loggedBefore = linesLogged(initializeThrew);
        KvHost::Host* given = nullptr;
        std::vector<std::wstring> calls;
        CountedAddIn counted(L"Another", L"", calls);
        ClosesTheHostAsItBegins quitter(given, false);
        Kr::IAddIn& another = road.act == AsItBegins::GivesOneThatCloses ? static_cast<Kr::IAddIn&>(quitter) : counted;
        ActsOnTheHostAsItBegins opener(given, road.act, another, calls);
        {
            KvHost::Host host;
            given = &host;
            std::wstring refusal;
            EXPECT_NO_THROW(refusal = host.addAddIn(&opener));
            EXPECT_EQ(Kr::toUtf8(refusal), "the host has closed");
            EXPECT_TRUE(opener.closeAnswered.empty());
            EXPECT_EQ(Kr::toUtf8(opener.anotherAnswered), road.anotherAnswered);
            EXPECT_EQ(Kr::toUtf8(host.addAddIn(&opener)), "the host has closed");
        }
        EXPECT_EQ(calls, road.calls) << "each add-in initialised was terminated once";
        EXPECT_EQ(quitter.calls, road.anotherCalls);
        EXPECT_EQ(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"OpenerCommand"), nullptr);
        EXPECT_EQ(linesLogged(initializeThrew) - loggedBefore, road.act == AsItBegins::ClosesThenThrows ? 1 : 0);
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    }
}

namespace {

/// An add-in, "Teller", whose initialize closes the host, says a line of its own in the log and
/// throws, and whose terminate throws.
class SaysAfterItClosedTheHost final : public Kr::IAddIn {
public:
    explicit SaysAfterItClosedTheHost(KvHost::Host*& host)
        : m_host(host)
    {
    }
    void initialize() override
    {
        m_host->close();
        Kr::AppLogMgr::get().appLog(Kr::AppLogMgr::Information, L"Teller's own line once it closed the host");
        throw std::runtime_error("an initialize's own failure");
    }
    void terminate() override { throw std::runtime_error("a terminate's own failure"); }
    std::wstring toString() const override { return L"Teller"; }

private:
    KvHost::Host*& m_host;
};

/// How often the host's log file holds the line, in UTF-8.
long linesInTheLogsFile(const std::string& text)
{
    std::ifstream file((Kr::PathInfo::userDataDirectoryLocal(true, true) / "AppLog.txt").string());
    long found = 0;
    for (std::string line; std::getline(file, line);)
        found += line == text ? 1 : 0;
    return found;
}

} // namespace

// What is said in the log once an add-in's initialize has closed the host, by the add-in itself and
// of what its initialize and its terminate threw, reaches the log's file as what was said before the
// close did, where a user reads the log; and so does what is said once the host has gone.
TEST(TheHostsEndTest, WhatIsLoggedOnceTheHostHasClosedReachesTheLogsFile)
{
    const std::vector<std::string> said = {
        "info: Teller's own line once it closed the host",
        "warning: initialising the add-in Teller threw: an initialize's own failure after the host closed",
        "warning: terminating the add-in Teller threw: a terminate's own failure after the host closed",
        "info: a line once the host has gone",
    };
    std::vector<long> before;
    for (const std::string& line : said)
        before.push_back(linesInTheLogsFile(line));
    KvHost::Host* given = nullptr;
    SaysAfterItClosedTheHost teller(given);
    {
        KvHost::Host host;
        given = &host;
        EXPECT_EQ(Kr::toUtf8(host.addAddIn(&teller)), "the host has closed");
    }
    Kr::AppLogMgr::get().appLog(Kr::AppLogMgr::Information, L"a line once the host has gone");
    for (std::size_t i = 0; i < said.size(); ++i)
        EXPECT_EQ(linesInTheLogsFile(said[i]) - before[i], 1) << said[i];
}

namespace {

/// An add-in, "Runner", whose initialize closes the host, then runs "HeldCommand" without a
/// document: straight on the manager of those commands, or by a line that does not go through the
/// host.
class RunsAfterItClosedTheHost final : public Kr::IAddIn {
public:
    RunsAfterItClosedTheHost(KvHost::Host*& host, bool byLine)
        : m_host(host)
        , m_byLine(byLine)
    {
    }
    void initialize() override
    {
        m_host->close();
        if (m_byLine) {
            Kr::TextCommandMgr::Options options;
            options.echo = false;
            const Kr::TextCommandResult result =
                Kr::TextCommandMgr::get().executeCommand(L"Commands.Start HeldCommand", options);
            exitCode = result.exitCode();
            answer = result.message();
        } else {
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            const Kr::Status status = Kv::CommandMgr::get()->executeCommand(L"HeldCommand", context);
            exitCode = status.isOk() ? 0 : 1;
            answer = status.toString();
        }
        stacked = Kv::CommandMgr::get()->commandStack().size();
        admitted = Kv::CommandMgr::get()->canExecuteCommand(L"HeldCommand", Kv::CommandContext::emptyContext());
    }
    void terminate() override {}
    std::wstring toString() const override { return L"Runner"; }

    int exitCode = -1;
    std::wstring answer;
    std::size_t stacked = 0;
    bool admitted = true;

private:
    KvHost::Host*& m_host;
    bool m_byLine;
};

} // namespace

// An add-in whose initialize closes the host and then runs a command without a document, straight or
// by a line: the manager of those commands, ended with the host, places nothing and the run fails,
// since nobody would ever end that command. A later host of the process begins the manager empty,
// runs its own command there and tells its end once.
TEST(TheHostsEndTest, ACommandRunWithoutADocumentOnceTheHostHasClosedIsRefused)
{
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    for (const bool byLine : {false, true}) {
        SCOPED_TRACE(byLine ? "by a line" : "straight");
        KvTest::CommandEnds ends;
        KvHost::Host* given = nullptr;
        RunsAfterItClosedTheHost runner(given, byLine);
        {
            KvHost::Host host;
            given = &host;
            EXPECT_EQ(Kr::toUtf8(host.addAddIn(&runner)), "the host has closed");
        }
        EXPECT_EQ(runner.exitCode, 1) << "the run answered that it ran";
        EXPECT_TRUE(contains(Kr::toUtf8(runner.answer), "HeldCommand not run: its command manager has ended"))
            << Kr::toUtf8(runner.answer);
        EXPECT_EQ(runner.stacked, 0u) << "a command was placed on the ended manager";
        EXPECT_FALSE(runner.admitted);
        EXPECT_TRUE(Kv::CommandMgr::get()->commandStack().empty());
        EXPECT_TRUE(ends.ends.empty());
        {
            KvHost::Host later;
            EXPECT_TRUE(Kv::CommandMgr::get()->commandStack().empty()) << "the later host found a command left";
            EXPECT_TRUE(later.run(L"Commands.Start HeldCommand").succeeded());
            EXPECT_EQ(Kv::CommandMgr::get()->commandStack().size(), 1u);
            EXPECT_TRUE(later.close().empty());
        }
        EXPECT_EQ(ends.ends, std::vector<std::wstring>{L"HeldCommand:Session Ended"});
        EXPECT_TRUE(Kv::CommandMgr::get()->commandStack().empty());
    }
}

// The manager of commands without a document places nothing before a host first begins it: a run
// asked of it then, with the context kept or given up, fails, where it left a command waiting on it
// that the host's begin would never begin nor its end tell, and `canExecuteCommand` answers false; an
// end asked of it meanwhile leaves it so, not begun. Once a host has begun it, the same run runs and
// its end is told. It plays in an instance of its own, where no host began that manager before.
KV_TEST_IN_AN_INSTANCE(TheHostsEndTest, ACommandRunWithoutADocumentBeforeAHostFirstBeganItsManagerIsRefused)
{
    KvTest::TestCommandDefinition held(L"HeldCommand");
    KvTest::CommandEnds ends;
    Kv::CommandMgr* global = Kv::CommandMgr::get();
    ASSERT_FALSE(global->isBegun());
    for (const bool endedFirst : {false, true}) {
        SCOPED_TRACE(endedFirst ? "ended before it was begun" : "never begun");
        if (endedFirst)
            global->end();
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        EXPECT_FALSE(global->canExecuteCommand(L"HeldCommand", context));
        for (const Kr::Status& answer : {global->executeCommand(L"HeldCommand", context),
                                         global->executeCommand(&held, Kv::CommandContext(context), nullptr, false)}) {
            EXPECT_FALSE(answer.isOk()) << "the run answered that it ran";
            EXPECT_TRUE(
                contains(Kr::toUtf8(answer.toString()), "HeldCommand not run: its command manager has not begun"))
                << Kr::toUtf8(answer.toString());
        }
        EXPECT_TRUE(global->commandStack().empty()) << "a command waits on the manager not begun";
    }
    {
        KvHost::Host host;
        EXPECT_TRUE(host.run(L"Commands.Start HeldCommand").succeeded());
        ASSERT_EQ(global->commandStack().size(), 1u);
        EXPECT_TRUE(global->activeCommand()->isBegun());
        EXPECT_TRUE(host.close().empty());
    }
    EXPECT_EQ(ends.ends, std::vector<std::wstring>{L"HeldCommand:Session Ended"});
}

// The end of a command without a document, told as the host ends the manager of those commands,
// runs a command there, straight or once it has ended that manager again itself: the run fails and
// places nothing, and the command whose end it is ends once.
TEST(TheHostsEndTest, ARunAskedAsTheCommandsWithoutADocumentEndFailsAndPlacesNothing)
{
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    int made = 0;
    const KvTest::TestCommandDefinition late(L"LateCommand",
                                             [&made](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
                                                 ++made;
                                                 return new KvTest::HeldCommand(definition, context);
                                             });
    struct RunsFromTheEnd final : Kv::CommandEventSite {
        RunsFromTheEnd() { Kv::CommandEventSource::get().subscribe(this, true); }
        ~RunsFromTheEnd() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandEnd(Kv::CommandEndEvent* event) override
        {
            const Kv::CommandBase* ending = event->command();
            if (!ending || !ending->commandDefinition() || ending->commandDefinition()->id() != L"HeldCommand")
                return;
            if (endsAgain)
                Kv::CommandMgr::get()->end();
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            answered = Kv::CommandMgr::get()->executeCommand(L"LateCommand", context);
        }
        bool endsAgain = false;
        std::optional<Kr::Status> answered;
    };
    for (const bool endsAgain : {false, true}) {
        SCOPED_TRACE(endsAgain ? "once it ended the manager again" : "straight");
        made = 0;
        KvTest::CommandEnds ends;
        RunsFromTheEnd runner;
        runner.endsAgain = endsAgain;
        {
            KvHost::Host host;
            ASSERT_TRUE(host.run(L"Commands.Start HeldCommand").succeeded());
            ASSERT_EQ(Kv::CommandMgr::get()->commandStack().size(), 1u) << "the command runs without a document";
            EXPECT_TRUE(host.close().empty());
        }
        ASSERT_TRUE(runner.answered) << "the road was reached";
        EXPECT_FALSE(runner.answered->isOk()) << "the run answered that it ran";
        EXPECT_TRUE(contains(Kr::toUtf8(runner.answered->toString()), "LateCommand not run"))
            << Kr::toUtf8(runner.answered->toString());
        EXPECT_EQ(made, 0) << "a command was made on the manager as it ended";
        EXPECT_EQ(ends.ends, std::vector<std::wstring>{L"HeldCommand:Session Ended"});
        EXPECT_TRUE(Kv::CommandMgr::get()->commandStack().empty());
    }
}

// A listener of the manager of commands without a document, told as the host's end leaves it
// inactive, begins that manager again and runs a command there: the begin does nothing while the
// end is under way, so the run fails and places nothing, and the manager stays ended with the host.
TEST(TheHostsEndTest, AManagerOfCommandsWithoutADocumentBegunAgainAsItEndsStaysEnded)
{
    const KvTest::TestCommandDefinition late(L"LateCommand");
    Kv::CommandMgr* global = Kv::CommandMgr::get();
    std::optional<Kr::Status> answered;
    int tag = 0;
    {
        KvHost::Host host;
        global->activeNotification()->subscribe(&tag, [&](bool active) {
            if (active || answered)
                return;
            global->begin();
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            answered = global->executeCommand(L"LateCommand", context);
        });
        EXPECT_TRUE(host.close().empty());
        global->activeNotification()->unsubscribe(&tag);
    }
    ASSERT_TRUE(answered) << "the road was reached";
    EXPECT_FALSE(answered->isOk()) << "the run answered that it ran";
    EXPECT_TRUE(global->commandStack().empty());
    EXPECT_FALSE(global->isBegun()) << "the manager was begun again as it ended";
    EXPECT_FALSE(global->isActive());
}

namespace {

/// Whether the mode "EndingMode" ends the manager of commands without a document the next time it is
/// asked whether a command may run.
bool s_modeEndsTheGlobalManager = false;
/// The times the mode "EndingMode" was asked.
int s_endingModeAsked = 0;

int endTheGlobalManagerWhenArmed()
{
    ++s_endingModeAsked;
    if (std::exchange(s_modeEndsTheGlobalManager, false))
        Kv::CommandMgr::get()->end();
    return Kv::CommandGroupModeHandler::eAllow;
}

} // namespace

// The active mode of the manager of commands without a document ends that manager as it is asked
// whether a line's command may run there: the run fails and places nothing on the ended manager. A
// run asked of it afterwards, by a line or straight with the context given up, fails before the mode
// is asked again.
TEST(TheHostsEndTest, ARunWhoseModeEndsTheCommandsWithoutADocumentFailsAndPlacesNothing)
{
    // A prototype stays declared for the process; its handler does nothing unless a test arms it.
    static const auto prototype = Kv::CommandGroupMode::make(
        L"EndingMode", new KvTest::ModeThatActs(L"EndingMode", endTheGlobalManagerWhenArmed));
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    KvTest::CommandEnds ends;
    {
        KvHost::Host host;
        Kv::CommandMgr* global = Kv::CommandMgr::get();
        prototype->initialize(global);
        ASSERT_TRUE(Kv::CommandGroupMode::activateCommandGroupMode(*global, L"EndingMode", false));
        s_modeEndsTheGlobalManager = true;
        const Kr::TextCommandResult result = host.run(L"Commands.Start HeldCommand");
        EXPECT_FALSE(s_modeEndsTheGlobalManager) << "the mode was asked";
        s_modeEndsTheGlobalManager = false;
        EXPECT_FALSE(result.succeeded()) << "the run answered that it ran";
        EXPECT_TRUE(contains(Kr::toUtf8(result.message()), "HeldCommand not run: its command manager has ended"))
            << Kr::toUtf8(result.message());
        EXPECT_TRUE(global->commandStack().empty()) << "a command was placed on the ended manager";
        const int asked = s_endingModeAsked;
        EXPECT_FALSE(host.run(L"Commands.Start HeldCommand").succeeded());
        Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
        EXPECT_FALSE(
            global
                ->executeCommand(const_cast<KvTest::TestCommandDefinition*>(&held), std::move(context), nullptr, false)
                .isOk());
        EXPECT_EQ(s_endingModeAsked, asked) << "the ended manager's mode was asked";
        Kv::CommandGroupMode::deactivateCommandGroupMode(*global, L"EndingMode", false);
        Kv::CommandGroupMode::unregisterCommandGroupMode(*global, L"EndingMode");
        EXPECT_TRUE(host.close().empty());
    }
    EXPECT_TRUE(ends.ends.empty());
    EXPECT_TRUE(Kv::CommandMgr::get()->commandStack().empty());
}

// A switch of windows at the end whose suspension threw leaves the window left whole: a listener that
// throws each time the end leaves a window hears no leaving, neither before the add-ins terminate nor
// once an add-in's terminate brought another window forward, whose design the end leaves again by a
// switch, and the switch's throw alone is said, once.
TEST(TheHostsEndTest, AWindowLeftWholeByASwitchThatThrewHearsNoLeavingWhenALateShowingHasTheWindowsLeftAgain)
{
    ThrowsAsAWindowIsLeft thrower(SwitchRoad::Suspend);
    KeptDesigns kept;
    ActsAsTheWindowsAreLeft listener(Act::ThrowEachTime, thrower, kept);
    std::vector<std::string> failures;
    int heardAtTheFirstLeaving = 0;
    {
        KvHost::Host host;
        ShowsADesignLate late(host, LateShowing::ATerminateBringsAWindowForward);
        ASSERT_NO_FATAL_FAILURE(kept.open(host, {1, 2}));
        ASSERT_EQ(Kr::toUtf8(host.addAddIn(&late)), "");
        struct Heard final : Kr::IAddIn {
            ActsAsTheWindowsAreLeft& listener;
            int& heard;
            Heard(ActsAsTheWindowsAreLeft& listener, int& heard)
                : listener(listener)
                , heard(heard)
            {
            }
            void initialize() override {}
            void terminate() override { heard = listener.heard; }
        } heard(listener, heardAtTheFirstLeaving);
        // Terminated first: what the listener heard before any terminate.
        ASSERT_EQ(Kr::toUtf8(host.addAddIn(&heard)), "");
        listener.host = &host;
        thrower.armed = true;

        failures = closed(host);
        listener.host = nullptr;
        EXPECT_TRUE(late.acted) << "the road was reached";
        EXPECT_EQ(host.activeSession(), nullptr);
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
    }
    EXPECT_EQ(heardAtTheFirstLeaving, 0) << "the switch that threw left the window whole";
    EXPECT_EQ(listener.heard, 0) << "the switches of the second leaving are heard by no listener of a leaving";
    EXPECT_EQ(failures, std::vector<std::string>{kSwitchThrew});
}

namespace {

/// A road of the end's second leaving of the windows, once an add-in's terminate showed a design
/// again: the listener throws each time a window is left, once THROWER's road threw.
struct ALateShowingRoad {
    const char* does;
    std::initializer_list<int> windows;
    SwitchRoad road;
    LateShowing showing;
    int window;
    std::vector<std::string> failures;
    /// The leavings that the listener heard: none where the switch's suspension threw, which leaves
    /// the window whole; for the primary window, whose deactivation threw and leaves it whole too,
    /// that one deactivation.
    int heard;
    /// Whether the window whose leaving throws is the primary one, whose design's leavings alone the
    /// listener hears.
    bool primaryThrows = false;
    /// Whether the terminate closes the design that the switch left before it shows another in its
    /// window.
    bool closesTheDesignLeft = false;
};

/// Opens the road's designs kept open in its windows, the last one named active, ends the host and
/// expects what the road says.
void endAfterALateShowing(const ALateShowingRoad& road)
{
    ThrowsAsAWindowIsLeft thrower(road.road);
    KeptDesigns kept;
    ActsAsTheWindowsAreLeft listener(Act::ThrowEachTime, thrower, kept);
    std::vector<std::string> failures;
    {
        KvHost::Host host;
        ShowsADesignLate late(host, road.showing);
        late.window = road.window;
        late.hushes = &listener.hushed;
        ASSERT_NO_FATAL_FAILURE(kept.open(host, road.windows));
        if (road.primaryThrows)
            listener.only = kept.sessions.back();
        if (road.closesTheDesignLeft)
            late.first = [&kept] {
                kept.letGo(kept.documents.back());
                Kr::DocumentMgr::get().closeDocument(kept.documents.back());
            };
        ASSERT_EQ(Kr::toUtf8(host.addAddIn(&late)), "");
        listener.host = &host;
        thrower.armed = true;

        failures = closed(host);
        listener.host = nullptr;
        EXPECT_TRUE(road.showing == LateShowing::ATerminateOpensInAWindow ? late.opened != nullptr : late.acted)
            << "the road was reached";
        // A window whose leaving threw is left whole, the primary one too: none shows a design.
        EXPECT_EQ(host.activeSession(), nullptr);
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
        EXPECT_FALSE(anyDesignRuns()) << "a design runs once the host has closed";
        late.keeps = false;
        Kr::DocumentMgr::get().closeAll();
    }
    EXPECT_EQ(failures, road.failures) << "what the leavings threw is said once";
    EXPECT_EQ(listener.heard, road.heard) << "the leavings that the listener heard";
}

} // namespace

// The primary window's deactivation, where a listener throws there, leaves it whole: an add-in's
// terminate that brings another window forward has the end leave nothing of it again, none is named
// active, and what was thrown is said once. A switch of windows whose suspension threw leaves the
// window left whole too: a listener that throws at every leaving then hears none, and a terminate
// that brings that window forward again, or shows another design in it, has the end leave it: no
// design runs once the end returns.
TEST(TheHostsEndTest, AWindowLeftWholeAsItsLeavingThrewIsLeftAgainWhereALateShowingBringsItForward)
{
    const ALateShowingRoad roads[] = {
        {"a terminate brings the window left by the switch that threw forward again",
         {2, 1},
         SwitchRoad::Suspend,
         LateShowing::ATerminateBringsAWindowForward,
         1,
         {kSwitchThrew},
         0},
        {"a terminate shows another design in the window left by the switch that threw",
         {2, 1},
         SwitchRoad::Suspend,
         LateShowing::ATerminateOpensInAWindow,
         1,
         {kSwitchThrew},
         0},
        {"a terminate brings another window forward after the primary window's deactivation threw",
         {2, 0},
         SwitchRoad::LeaveSession,
         LateShowing::ATerminateBringsAWindowForward,
         2,
         {"deactivating the primary window threw: a listener's own failure"},
         1,
         true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.does);
        endAfterALateShowing(road);
    }
}

// A terminate that closes the design left by the switch that threw and shows another in its window
// has the end leave the newcomer, though an allocator that hands freed memory straight back would
// make it where the one that went was. The body plays in an instance of its own whose allocator
// does, in the sanitised build as in the optimised one.
TEST(TheHostsEndTest, ADesignShownWhereALeftOneWentIsLeftThoughItComesAtItsAddress)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "TheHostsEndTest.ADesignShownWhereALeftOneWentIsLeftThoughItComesAtItsAddress",
        KvTest::freedMemoryHandedBack()));
}

KV_INSTANCE_BODY(TheHostsEndTest, ADesignShownWhereALeftOneWentIsLeftThoughItComesAtItsAddress)
{
    endAfterALateShowing({"a terminate closes the design left by the switch that threw and shows another in its window",
                          {2, 1},
                          SwitchRoad::Suspend,
                          LateShowing::ATerminateOpensInAWindow,
                          1,
                          {kSwitchThrew},
                          0,
                          false,
                          true});
}

namespace {

/// Throws, once armed, each time a design is left as its window is deactivated, outside a switch of
/// windows.
class ThrowsAtEveryDeactivation final : public Kv::SessionEventSite {
public:
    ThrowsAtEveryDeactivation() { Kv::SessionEventSource::get().subscribe(this, true); }
    ~ThrowsAtEveryDeactivation() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
    ThrowsAtEveryDeactivation(const ThrowsAtEveryDeactivation&) = delete;
    ThrowsAtEveryDeactivation& operator=(const ThrowsAtEveryDeactivation&) = delete;

    bool armed = false;
    int heard = 0;

private:
    void sessionDeactivateForAsset(Kv::AssetSessionEvent*) override
    {
        if (!armed || Kv::SessionMgr::activeMgrSwitching())
            return;
        ++heard;
        throw std::runtime_error("a deactivation's own failure");
    }
};

} // namespace

// A listener that throws each time the end deactivates the primary window, whose design is left all
// the same: an add-in's terminate that brings another window forward has the end leave the windows
// again, deactivating the primary window again, and what the listener threw is said once.
TEST(TheHostsEndTest, WhatTheDeactivationOfThePrimaryWindowThrowsEachTimeIsSaidOnce)
{
    ThrowsAtEveryDeactivation thrower;
    KeptDesigns kept;
    std::vector<std::string> failures;
    {
        KvHost::Host host;
        ShowsADesignLate late(host, LateShowing::ATerminateBringsAWindowForward);
        late.window = 2;
        ASSERT_NO_FATAL_FAILURE(kept.open(host, {2, 0}));
        ASSERT_EQ(Kr::toUtf8(host.addAddIn(&late)), "");
        thrower.armed = true;

        failures = closed(host);
        thrower.armed = false;
        EXPECT_TRUE(late.acted) << "the road was reached";
        EXPECT_FALSE(anyDesignRuns()) << "a design runs once the host has closed";
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
        late.keeps = false;
        Kr::DocumentMgr::get().closeAll();
    }
    // Left whole by its first deactivation, the primary window is not deactivated again.
    EXPECT_EQ(thrower.heard, 1) << "the primary window was left again";
    EXPECT_EQ(failures,
              std::vector<std::string>{"deactivating the primary window threw: a deactivation's own failure"});
}

// The wrappers of a design that a listener kept open go last before the add-ins terminate. A
// wrapper's goodbye there may open a design, which a listener keeps open, or start a command, which
// fails there, the commands without a document having ended: with no client add-in to terminate
// after it, the end still closes or leaves what that opened, so that no design runs once it returns.
TEST(TheHostsEndTest, WhatAWrappersGoodbyeOpensAsTheEndReleasesTheWrappersRunsNothingOnceItReturns)
{
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    const Kr::EntityMetaType* plates = Kr::EntityMetaType::find(KvHost::Host::plateType());
    const Kv::EntityManager::Factory previous = Kv::EntityManager::registerFactory(
        plates, [](const Kr::PassiveRef<Kr::Entity>& entity, Kv::EntityManager* manager, Pw::DataCatalog* catalog) {
            return new Kv::EntityDM(entity, manager, catalog);
        });
    for (const bool startsACommand : {false, true}) {
        SCOPED_TRACE(startsACommand ? "the goodbye starts a command" : "the goodbye opens a design");
        KeptDesigns kept;
        std::optional<Kr::TextCommandResult> started;
        {
            KvHost::Host host;
            ShowsADesignLate late(host, LateShowing::AMessageCancelledOpens);
            ASSERT_NO_FATAL_FAILURE(kept.open(host, {0}));
            const QPointer<Kv::EntityDM> wrapper = Kv::EntityManager::createDataModel(
                Kr::PassiveRef<Kr::Entity>(kept.documents.front()->activeAsset()->entities().front()),
                kept.sessions.front()->dataCatalog());
            ASSERT_FALSE(wrapper.isNull());
            QObject::connect(wrapper.data(), &QObject::destroyed, [&] {
                if (startsACommand)
                    started = host.run(L"Commands.Start HeldCommand");
                else
                    late.opened = host.openSampleDesign(L"Late");
            });

            EXPECT_EQ(closed(host), std::vector<std::string>{});
            EXPECT_TRUE(wrapper.isNull());
            EXPECT_TRUE(startsACommand ? started.has_value() : late.opened != nullptr) << "the road was reached";
            if (started) {
                EXPECT_TRUE(contains(Kr::toUtf8(started->message()), "not run: its command manager has ended"))
                    << Kr::toUtf8(started->message());
            }
            EXPECT_FALSE(anyDesignRuns()) << "a design runs once the host has closed";
            EXPECT_EQ(host.activeSession(), nullptr);
            EXPECT_EQ(Kv::CommandMgr::get()->activeCommand(), nullptr);
            late.keeps = false;
            Kr::DocumentMgr::get().closeAll();
        }
    }
    Kv::EntityManager::unregisterFactory(plates, previous);
}

namespace {

/// Throws the same, once armed, each time the commands of a kept design are suspended outside a
/// switch of windows, as the end leaves the windows, and first brings forward the other of windows 1
/// and 2, whose design then runs again; at its hearing number CLOSES_AT it closes first the design
/// being left, or the kept one numbered CLOSES, and then opens a newcomer in window 1 where asked.
/// Where asked, it also starts HeldCommand in the design then active, or opens a newcomer in a
/// window of its own, at each hearing, up to a cap: an end that it kept going shows as a failure.
class BringsAnotherForwardAsItThrowsAtALeaving final : public Kv::CommandEventSite {
public:
    explicit BringsAnotherForwardAsItThrowsAtALeaving(KeptDesigns& kept, bool startsCommand = false,
                                                      bool opensWindow = false)
        : startsCommand(startsCommand)
        , opensWindow(opensWindow)
        , m_kept(kept)
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~BringsAnotherForwardAsItThrowsAtALeaving() override { Kv::CommandEventSource::get().unsubscribe(this); }
    BringsAnotherForwardAsItThrowsAtALeaving(const BringsAnotherForwardAsItThrowsAtALeaving&) = delete;
    BringsAnotherForwardAsItThrowsAtALeaving& operator=(const BringsAnotherForwardAsItThrowsAtALeaving&) = delete;

    /// Cleared before the host goes.
    KvHost::Host* host = nullptr;
    int heard = 0;
    int closesAt = 0;
    /// The kept design closed at CLOSES_AT, or none for the one being left.
    std::optional<std::size_t> closes;
    /// Whether it closes no design at CLOSES_AT, and whether it acts there at each hearing after too.
    bool closesNone = false;
    bool eachTime = false;
    bool opensNewcomer = false;
    /// The document it closed last, and its design.
    const Kr::Document* closed = nullptr;
    const Kv::Lifetime* closedDesign = nullptr;
    /// The documents it opened, in window 1 or each in a window of its own, which may have gone since.
    std::vector<Kr::Document*> newcomers;
    const bool startsCommand;
    const bool opensWindow;
    /// The hearings after which it starts no command, and opens no window, any more.
    static constexpr int actsUpTo = 300;
    static constexpr int windowsUpTo = 40;
    int started = 0;

private:
    void commandSuspend(Kv::CommandSuspendEvent* event) override
    {
        if (!host || Kv::SessionMgr::activeMgrSwitching())
            return;
        if (startsCommand || opensWindow) {
            ++heard;
            host->switchWindow(Kv::SessionMgr::activeSessionMgrIndex() == 1 ? 2 : 1);
            if (startsCommand && heard < actsUpTo && host->run(L"Commands.Start HeldCommand").succeeded())
                ++started;
            if (opensWindow && heard < windowsUpTo) {
                host->switchWindow(2 + heard);
                newcomers.push_back(host->openSampleDesign(L"Newcomer " + std::to_wstring(heard)));
            }
            throw std::runtime_error("a failure each time");
        }
        if (++heard == closesAt || (eachTime && closesAt && heard > closesAt)) {
            const auto at =
                closesNone ? m_kept.sessions.end()
                : closes   ? m_kept.sessions.begin() + static_cast<std::ptrdiff_t>(*closes)
                         : std::find(m_kept.sessions.begin(), m_kept.sessions.end(), event->command()->assetSession());
            if (at != m_kept.sessions.end()
                && Kr::DocumentMgr::get().isValid(m_kept.documents[at - m_kept.sessions.begin()])) {
                Kr::Document* document = m_kept.documents[at - m_kept.sessions.begin()];
                m_kept.letGo(document);
                closed = document;
                closedDesign = *at;
                Kr::DocumentMgr::get().closeDocument(document);
            }
            if (opensNewcomer) {
                host->switchWindow(1);
                newcomers.push_back(host->openSampleDesign(L"Newcomer " + std::to_wstring(heard)));
            }
        }
        host->switchWindow(Kv::SessionMgr::activeSessionMgrIndex() == 1 ? 2 : 1);
        throw std::runtime_error("a failure each time");
    }

    KeptDesigns& m_kept;
};

/// What the end says of a listener that throws the same at the primary window's deactivation and at
/// the leaving of windows 1 and 2: each once.
const std::vector<std::string> kThrownAtEachLeaving = {"deactivating the primary window threw: a failure each time",
                                                       "leaving the windows threw: a failure each time",
                                                       "leaving the windows threw: a failure each time"};

} // namespace

// A listener that brings another window forward each time the end leaves a window, and throws the
// same, has the end leave the windows again until the bound of its switches ends the road: no design
// runs once the host has closed, none is left half-left (its commands suspended, its environment
// active), none runs after the host has gone, where a run on one begins nothing, and what the
// listener threw is said once for each window. So too where the listener closes a design on the
// way, the one being left or window 1's once that window was left twice, and opens a newcomer in
// window 1 then, or does either at each leaving: the design it closed is freed by the time the host
// has gone, and no newcomer is left open.
TEST(TheHostsEndTest, AListenerThatBringsAnotherWindowForwardAndThrowsTheSameAtEachLeavingLeavesNoDesignRunning)
{
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    const struct {
        const char* does;
        int closesAt;
        std::optional<std::size_t> closes;
        bool opensNewcomer;
        /// Whether the bound of the end's switches ends the road: with one of the two designs that
        /// the listener brings forward closed, the end settles short of it.
        bool stopsAtTheBound;
        bool closesNone = false;
        bool eachTime = false;
    } roads[] = {
        {"it closes nothing", 0, std::nullopt, false, true},
        // Heard at the primary window's deactivation, at the leaving of windows 1 and 2, then at
        // window 1's leaving again.
        {"it closes the design being left the second time its window is left", 4, std::nullopt, false, false},
        {"it closes window 1's design once that window was left twice", 5, 0, false, false},
        {"it closes window 1's design once that window was left twice and opens a newcomer there", 5, 0, true, false},
        {"it opens a newcomer in window 1 at each leaving", 1, std::nullopt, true, false, true, true},
        {"it closes the design being left at each leaving from the second", 2, std::nullopt, false, false, false, true},
        {"it closes the design being left and opens a newcomer at each leaving", 1, std::nullopt, true, false, false,
         true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.does);
        KeptDesigns kept;
        BringsAnotherForwardAsItThrowsAtALeaving listener(kept);
        listener.closesAt = road.closesAt;
        listener.closes = road.closes;
        listener.closesNone = road.closesNone;
        listener.eachTime = road.eachTime;
        listener.opensNewcomer = road.opensNewcomer;
        std::vector<std::string> failures;
        startTheLogEmpty();
        const long stoppedBefore = stoppedLeavingTheWindows();
        {
            KvHost::Host host;
            ASSERT_NO_FATAL_FAILURE(kept.open(host, {1, 2, 0}));
            listener.host = &host;
            failures = closed(host);
            listener.host = nullptr;
            if (!road.eachTime) {
                EXPECT_EQ(listener.closed, road.closesAt ? kept.documents[0] : nullptr) << "the road was reached";
            }
            EXPECT_EQ(!listener.newcomers.empty(), road.opensNewcomer) << "the road was reached";
            EXPECT_FALSE(anyDesignRuns()) << "a design runs once the host has closed";
            kept.expectNoneRunning();
            for (std::size_t i = 0; i < kept.documents.size(); ++i) {
                if (!Kr::DocumentMgr::get().isValid(kept.documents[i]))
                    continue;
                for (const Kv::CommandBase* command : kept.sessions[i]->commandManager()->commandStack()) {
                    EXPECT_TRUE(command->isSuspended() && !command->isActive())
                        << "a command of a kept design is left suspended";
                }
            }
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
        }
        EXPECT_EQ(stoppedLeavingTheWindows(), stoppedBefore + (road.stopsAtTheBound ? 1 : 0))
            << "the log says once why the end stopped, where the bound ended the road";
        // Said once for each window whose leaving threw: where it opens a newcomer at each leaving,
        // the end settles after the primary window's deactivation and one window's leaving threw.
        EXPECT_EQ(failures, road.opensNewcomer && road.eachTime
                                ? std::vector<std::string>(kThrownAtEachLeaving.begin(), kThrownAtEachLeaving.end() - 1)
                                : kThrownAtEachLeaving);
        EXPECT_FALSE(anyDesignRuns()) << "a design runs once the host has gone";
        if (listener.closedDesign) {
            EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(listener.closedDesign)) << "the closed design is freed";
        }
        // Each kept design still open: a run on it begins nothing.
        for (std::size_t open = 0; open < kept.documents.size(); ++open) {
            if (!Kr::DocumentMgr::get().isValid(kept.documents[open]))
                continue;
            Kv::CommandMgr* stack = kept.sessions[open]->commandManager();
            Kv::CommandContext context(static_cast<Kv::CommandContext::ECommandAccessPoint>(0));
            context.assetSession(kept.sessions[open]);
            stack->executeCommand(L"HeldCommand", context);
            const Kv::CommandBase* top = stack->activeCommand();
            EXPECT_FALSE(top && top->commandDefinition() == &held && top->isBegun())
                << "a run on a design the end left begins its command";
        }
        for (Kr::Document* newcomer : listener.newcomers)
            if (newcomer && Kr::DocumentMgr::get().isValid(newcomer)) {
                ADD_FAILURE() << "a newcomer was left open";
                Kr::DocumentMgr::get().closeDocument(newcomer);
            }
    }
}

// A listener that, each time the end leaves a window, brings another forward, starts a command in
// the design brought forward, opens a newcomer in a window of its own, or both, and throws the same,
// has the end stop it: the end returns, no design runs once the host has closed or gone, no command
// it started is left open, no newcomer is left open, and the log says at most once that the bound
// stopped the end.
TEST(TheHostsEndTest, AListenerThatStartsACommandOrOpensAWindowAtEachLeavingAndThrowsLeavesNothingRunning)
{
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    const auto aHeldCommandIsOpen = [&held] {
        std::vector<Kv::AssetSession*> sessions;
        Kv::SessionMgr::assetSessions(sessions);
        for (const Kv::AssetSession* session : sessions)
            if (session->commandManager())
                for (const Kv::CommandBase* command : session->commandManager()->commandStack())
                    if (command->commandDefinition() == &held)
                        return true;
        return false;
    };
    const struct {
        const char* does;
        bool startsCommand;
        bool opensWindow;
    } roads[] = {
        {"it starts a command at each leaving", true, false},
        {"it opens a window at each leaving", false, true},
        {"it does both at each leaving", true, true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.does);
        KeptDesigns kept;
        BringsAnotherForwardAsItThrowsAtALeaving listener(kept, road.startsCommand, road.opensWindow);
        startTheLogEmpty();
        const long stoppedBefore = stoppedLeavingTheWindows();
        {
            KvHost::Host host;
            ASSERT_NO_FATAL_FAILURE(kept.open(host, {1, 2, 0}));
            listener.host = &host;
            const std::vector<std::string> failures = closed(host);
            listener.host = nullptr;
            EXPECT_LT(listener.heard, BringsAnotherForwardAsItThrowsAtALeaving::actsUpTo)
                << "the end stopped the listener";
            EXPECT_EQ(listener.started > 0, road.startsCommand) << "the road was reached";
            EXPECT_EQ(!listener.newcomers.empty(), road.opensWindow) << "the road was reached";
            // What it threw is said once for each window left and each newcomer closed.
            std::set<std::string> closings;
            for (const std::string& failure : failures)
                if (failure.starts_with("closing the document")) {
                    EXPECT_TRUE(closings.insert(failure).second) << failure;
                }
            if (!road.opensWindow) {
                EXPECT_EQ(failures, kThrownAtEachLeaving);
            }
            EXPECT_FALSE(anyDesignRuns()) << "a design runs once the host has closed";
            kept.expectNoneRunning();
            EXPECT_FALSE(aHeldCommandIsOpen()) << "a command the listener started is left open";
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
        }
        EXPECT_LE(stoppedLeavingTheWindows() - stoppedBefore, 1) << "the log says at most once why the end stopped";
        EXPECT_FALSE(anyDesignRuns()) << "a design runs once the host has gone";
        EXPECT_FALSE(aHeldCommandIsOpen()) << "a command the listener started is open after the host went";
        for (Kr::Document* newcomer : listener.newcomers)
            if (newcomer && Kr::DocumentMgr::get().isValid(newcomer)) {
                ADD_FAILURE() << "a newcomer was left open";
                Kr::DocumentMgr::get().closeDocument(newcomer);
            }
    }
}

// A design that no window shows any more, its window closed under it while it ran, is left by the
// end as its window would leave it: a listener of its environment's leaving that throws is said, and
// the design still runs no commands once the end is done.
TEST(TheHostsEndTest, ADesignWhoseWindowClosedIsLeftAtTheEndPastAThrowOfItsEnvironmentsLeaving)
{
    ThrowsAsAWindowIsLeft thrower(SwitchRoad::LeaveEnvironment);
    KeptDesigns kept;
    std::vector<std::string> failures;
    {
        KvHost::Host host;
        ASSERT_NO_FATAL_FAILURE(kept.open(host, {2, 1}));
        Kv::SessionMgr::remove(1);
        ASSERT_TRUE(kept.sessions.back()->commandManager()->isActive()) << "the design runs in no window";
        thrower.armed = true;
        failures = closed(host);
        EXPECT_TRUE(thrower.threw()) << "the road was reached";
        kept.expectNoneRunning();
    }
    EXPECT_EQ(failures, (std::vector<std::string>{"leaving the windows threw: a listener's own failure"}));
}

// Past the bound, a design shown again as the end deactivates its window, the window active then, is
// left once more as its window would leave it, and only once: a listener of its environment's leaving
// then that throws is said once, and the design still runs no commands when the host has closed.
TEST(TheHostsEndTest, ADesignShownAgainPastTheBoundIsLeftWholePastAThrowOfItsEnvironmentsLeaving)
{
    struct ThrowsAsTheEnvironmentIsLeftAfter final : Kv::EnvironmentEventSite {
        ThrowsAsTheEnvironmentIsLeftAfter(const bool& after, bool& hushed)
            : after(after)
            , hushed(hushed)
        {
            Kv::EnvironmentEventSource::get().subscribe(this);
        }
        ~ThrowsAsTheEnvironmentIsLeftAfter() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
        void environmentDeactivate(Kv::EnvironmentStateEvent* event) override
        {
            if (!after)
                return;
            threw = hushed = true;
            // Once a leaving: it goes on past the throw and tells its after event, which throws too.
            if (event->timing() == Kr::Event::Before)
                ++throws;
            throw std::runtime_error("a failure as the environment is left");
        }
        const bool& after;
        bool& hushed;
        bool threw = false;
        std::size_t throws = 0;
    };
    ThrowsAsAWindowIsLeft thrower(SwitchRoad::Suspend);
    KeptDesigns kept;
    ActsAsTheWindowsAreLeft keepsBringingForward(Act::KeepBringingForward, thrower, kept);
    ActsAsTheEndDeactivatesAWindow listener(PastTheBound::ShowAgain, kept);
    // The design it shows again is the one still in its environment, whichever order the end meets
    // the designs in: a design of another window, left already, would stand in its environment again
    // and be left once more.
    listener.onlyTheActiveWindow = true;
    // From then on the environment's leaving throws each time, and no window is brought forward
    // any more: what runs once the end is done is what the end's last leaving left running.
    ThrowsAsTheEnvironmentIsLeftAfter environment(listener.acted, keepsBringingForward.hushed);
    {
        KvHost::Host host;
        ASSERT_NO_FATAL_FAILURE(kept.open(host, {2, 1}));
        ASSERT_NO_FATAL_FAILURE(kept.openInAWindowThatCloses(host, 3, 1));
        keepsBringingForward.host = listener.host = &host;
        thrower.armed = true;

        // Past the bound the host brings no window forward for the other listener: the one design
        // that runs, shown again, is left once, and its environment's throw is said once.
        const std::string environmentThrew = "leaving the windows threw: a failure as the environment is left";
        EXPECT_EQ(closed(host), (std::vector<std::string>{kSwitchThrew, environmentThrew}));
        EXPECT_EQ(environment.throws, 1u);
        keepsBringingForward.host = listener.host = nullptr;
        EXPECT_TRUE(listener.acted) << "the listener showed the design again past the bound";
        EXPECT_TRUE(environment.threw) << "the road was reached";
        kept.expectNoneRunning();
    }
}

// A listener that throws each time a command is suspended, as the end leaves the windows, stops no
// leaving halfway: a design kept open in the window left active or in the primary window, running a
// command that stays open, has its commands suspended all the same, what the listener threw is
// said, and the design runs no commands once the end is done.
TEST(TheHostsEndTest, AListenerThatThrowsAtEverySuspensionLeavesNoKeptDesignRunningAtTheEnd)
{
    struct ThrowsAtEverySuspension final : Kv::CommandEventSite {
        ThrowsAtEverySuspension() { Kv::CommandEventSource::get().subscribe(this, true); }
        ~ThrowsAtEverySuspension() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandSuspend(Kv::CommandSuspendEvent*) override
        {
            if (!armed)
                return;
            ++threw;
            throw std::runtime_error("a failure each time");
        }
        bool armed = false;
        int threw = 0;
    };
    const auto refusing = definitionOf<RefusesToBeCancelled>(L"RefusingCommand");
    const struct {
        int window;
        std::vector<std::string> failures;
    } roads[] = {
        {1, {"bringing the primary window forward threw: a failure each time"}},
        // The primary window is left whole where its deactivation threw: the end leaves nothing again.
        {0, {"deactivating the primary window threw: a failure each time"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE("kept in window " + std::to_string(road.window));
        ThrowsAtEverySuspension thrower;
        KeptDesigns kept;
        {
            KvHost::Host host;
            ASSERT_NO_FATAL_FAILURE(kept.open(host, {road.window}));
            ASSERT_TRUE(host.run(L"Commands.Start RefusingCommand").succeeded());
            thrower.armed = true;
            EXPECT_EQ(closed(host), road.failures);
            thrower.armed = false;
            EXPECT_GT(thrower.threw, 0) << "the road was reached";
            ASSERT_EQ(kept.stillOpen(), 1u);
            kept.expectNoneRunning();
            const Kv::CommandBase* top = kept.sessions.front()->commandManager()->activeCommand();
            ASSERT_NE(top, nullptr);
            EXPECT_EQ(top->commandDefinition(), &refusing) << "the command stayed open";
            EXPECT_FALSE(top->isActive());
            EXPECT_TRUE(top->isSuspended());
        }
    }
}

namespace {

/// A command that stays open when it is cancelled, and runs the test's work as it is resumed and
/// before it is suspended.
class ActsAsItComesAndGoes final : public Kv::CommandBase {
public:
    ActsAsItComesAndGoes(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::CommandBase(definition, context)
    {
        commandCategory(eInteractiveCategory);
    }

    std::function<void()> resumed;
    std::function<void()> beforeSuspended;

private:
    ECommandType commandType() const override { return eOrdinary; }
    bool canCommandRunAsNested(const Kv::CommandBase*) const override { return true; }
    bool onIsReadyToDestroy(ETerminationReason reason) override { return reason != eCancelled; }
    void onResume() override
    {
        if (resumed)
            resumed();
    }
    void onPreSuspend() override
    {
        if (beforeSuspended)
            beforeSuspended();
    }
};

/// A stacked command whose own begin throws.
class ThrowsAsItBegins final : public Kv::CommandBase {
public:
    ThrowsAsItBegins(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::CommandBase(definition, context)
    {
        commandCategory(eInteractiveCategory);
    }

private:
    ECommandType commandType() const override { return eOrdinary; }
    void onBegin() override { throw std::runtime_error("the begin's failure"); }
};

/// A stacked command whose own begin passes and ends it.
class EndsAsItBegins final : public Kv::CommandBase {
public:
    EndsAsItBegins(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::CommandBase(definition, context)
    {
        commandCategory(eInteractiveCategory);
    }

private:
    ECommandType commandType() const override { return eOrdinary; }
    void onBegin() override { destroy(eCompleted); }
};

/// Client code that throws the first time it runs, having left work for the host to drain; it does
/// nothing at a later run.
class ThrowsOnceLeavingWork {
public:
    explicit ThrowsOnceLeavingWork(const char* what)
        : m_what(what)
    {
    }

    void operator()()
    {
        if (runs++ > 0)
            return;
        Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("left by a throw", [this] { drained = true; }));
        throw std::runtime_error(m_what);
    }

    int runs = 0;
    /// Whether the work it left has run.
    bool drained = false;

private:
    const char* m_what;
};

/// The definition "ComesAndGoes", which names the last command it made.
struct ComesAndGoesDefinition {
    ActsAsItComesAndGoes* top = nullptr;
    const KvTest::TestCommandDefinition definition{
        L"ComesAndGoes", [this](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
            top = new ActsAsItComesAndGoes(definition, context);
            return top;
        }};
};

/// Counts the activations of one command manager.
class ActivationsOf final : public Kv::CommandEventSite {
public:
    explicit ActivationsOf(const Kv::CommandMgr* manager)
        : m_manager(manager)
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~ActivationsOf() override { Kv::CommandEventSource::get().unsubscribe(this); }
    ActivationsOf(const ActivationsOf&) = delete;
    ActivationsOf& operator=(const ActivationsOf&) = delete;

    int heard = 0;

private:
    void commandManagerActivated(Kv::CommandManagerEvent* event) override
    {
        if (event->commandManager() == m_manager)
            ++heard;
    }
    const Kv::CommandMgr* m_manager;
};

/// Runs the command in the design's session, as a click in its window does.
void runIn(Kr::Document* design, const wchar_t* id)
{
    Kv::AssetSession* session = Kv::SessionMgr::assetSession(design->activeAsset());
    ASSERT_NE(session, nullptr);
    Kv::CommandContext context(Kv::CommandContext::eMouseEvent);
    context.assetSession(session);
    session->commandManager()->executeCommand(id, context);
}

/// Opens the sample design NAME in the window INDEX, made if need be and brought forward first. Null
/// where the window cannot be made.
Kr::Document* openInWindow(KvHost::Host& host, int index, const wchar_t* name)
{
    if (!Kv::SessionMgr::get(index, true))
        return nullptr;
    host.switchWindow(index);
    return host.openSampleDesign(name);
}

/// What the work threw, "nothing" where it returned.
std::string whatThrows(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "nothing";
}

} // namespace

// A window switch resumes the commands of the design it comes to and then activates them. Where a
// listener of the top's return suspends them again and a listener of that suspension stacks a
// command, held for the resumption, the activation resumes them, and so begins that command; where
// its begin throws, the command goes, the top comes back, and the activation is made all the same:
// the design's manager is activated, and the throw goes on once the switch is made. That throw is no
// listener's: a window that a listener of the top's return asks for comes after the switch.
TEST(TheHostsEndTest, AWindowSwitchWhoseActivationBeginsAHeldCommandThatThrowsActivatesTheDesignsCommands)
{
    for (const bool asks : {false, true}) {
        SCOPED_TRACE(asks ? "another window asked as the top comes back" : "no window asked");
        ComesAndGoesDefinition comesAndGoes;
        const auto throwing = definitionOf<ThrowsAsItBegins>(L"ThrowsAsItBegins");
        KvHost::Host host;
        Kr::Document* design = host.openSampleDesign(L"Switched");
        ASSERT_NE(design, nullptr);
        Kv::AssetSession* session = Kv::SessionMgr::assetSession(design->activeAsset());
        ASSERT_NE(session, nullptr);
        Kv::CommandMgr* manager = session->commandManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_NO_FATAL_FAILURE(runIn(design, L"ComesAndGoes"));
        ActsAsItComesAndGoes* top = comesAndGoes.top;
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(manager->activeCommand(), top);
        ASSERT_NE(Kv::SessionMgr::get(1, true), nullptr);
        ASSERT_NE(Kv::SessionMgr::get(2, true), nullptr);
        host.switchWindow(1);
        ASSERT_EQ(manager->activeCommand(), top) << "kept over the switch";
        ASSERT_FALSE(manager->isActive());

        bool suspended = false;
        bool stacked = false;
        bool asked = false;
        top->resumed = [&] {
            if (!std::exchange(suspended, true))
                manager->suspend();
            else if (asks && stacked && !std::exchange(asked, true))
                Kv::SessionMgr::activate(2);
        };
        top->beforeSuspended = [&] {
            if (suspended && !std::exchange(stacked, true)) {
                ASSERT_NO_FATAL_FAILURE(runIn(design, L"ThrowsAsItBegins"));
            }
        };
        const ActivationsOf activations(manager);
        const std::string thrown = whatThrows([&] { host.switchWindow(0); });
        top->resumed = {};
        top->beforeSuspended = {};
        EXPECT_TRUE(stacked) << "the road was reached";
        EXPECT_EQ(asked, asks);
        EXPECT_EQ(thrown, "the begin's failure");
        EXPECT_EQ(activations.heard, 1) << "the activation was made";
        // The window left afterwards takes the activation back.
        EXPECT_EQ(manager->isActivated(), !asks);
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), asks ? 2 : 0);
        EXPECT_EQ(manager->isActive(), !asks);
        ASSERT_EQ(manager->activeCommand(), top);
        EXPECT_EQ(top->isActive(), !asks);
        EXPECT_EQ(manager->commandStack().size(), 1u);
    }
}

// A window switch resumes the commands of the design it comes to and so begins a command held on top
// of them, which goes as it begins: the command below comes back, and a listener of that return asks
// for another window. That window comes once this switch is made, where the held command's begin
// ends it and where its own begin throws, which is no listener's throw and goes on once after; a
// listener of the return that throws drops it, as a listener's throw out of any switch does. Behind
// the held begin's throw, which goes on first, that listener's throw stays behind it, as it does on
// the manager, and drops nothing: what a listener of that return asks for holds. The throw of a held
// begin of another design, whose commands that listener resumes, is that listener's own throw to
// this switch, and drops the window as well.
TEST(TheHostsEndTest, AWindowAskedAsTheOldTopComesBackUnderAHeldCommandThatGoesComesUnlessAListenerThrows)
{
    enum class Return { Passes, Throws, ResumesAnotherDesignWhoseHeldBeginThrows };
    const struct {
        const char* name;
        const wchar_t* held;
        Return atTheReturn;
        int activeAtTheEnd;
        const char* thrown;
    } roads[] = {
        {"TheHeldBeginThrows", L"ThrowsAsItBegins", Return::Passes, 2, "the begin's failure"},
        {"TheHeldBeginEndsTheCommand", L"EndsAsItBegins", Return::Passes, 2, "nothing"},
        {"TheReturnThrows", L"EndsAsItBegins", Return::Throws, 0, "the return's failure"},
        {"TheReturnThrowsBehindTheHeldBegin", L"ThrowsAsItBegins", Return::Throws, 2, "the begin's failure"},
        {"TheReturnPassesOnAnotherDesignsHeldBeginsThrow", L"EndsAsItBegins",
         Return::ResumesAnotherDesignWhoseHeldBeginThrows, 0, "the begin's failure"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        ComesAndGoesDefinition comesAndGoes;
        ActsAsItComesAndGoes*& top = comesAndGoes.top;
        const auto throwing = definitionOf<ThrowsAsItBegins>(L"ThrowsAsItBegins");
        const auto ending = definitionOf<EndsAsItBegins>(L"EndsAsItBegins");
        KvHost::Host host;
        const bool another = road.atTheReturn == Return::ResumesAnotherDesignWhoseHeldBeginThrows;
        Kr::Document* other = another ? host.openSampleDesign(L"Other") : nullptr;
        Kr::Document* design = host.openSampleDesign(L"Switched");
        ASSERT_NE(design, nullptr);
        Kv::CommandMgr* manager = Kv::SessionMgr::assetSession(design->activeAsset())->commandManager();
        ASSERT_NO_FATAL_FAILURE(runIn(design, L"ComesAndGoes"));
        ASSERT_NE(top, nullptr);
        ASSERT_NE(Kv::SessionMgr::get(1, true), nullptr);
        ASSERT_NE(Kv::SessionMgr::get(2, true), nullptr);
        host.switchWindow(1);
        ASSERT_FALSE(manager->isActive());
        ASSERT_NO_FATAL_FAILURE(runIn(design, road.held));
        ASSERT_NE(manager->activeCommand(), top) << "held on top";
        Kv::CommandMgr* otherManager = nullptr;
        if (another) {
            ASSERT_NE(other, nullptr);
            otherManager = Kv::SessionMgr::assetSession(other->activeAsset())->commandManager();
            ASSERT_FALSE(otherManager->isActive());
            ASSERT_NO_FATAL_FAILURE(runIn(other, L"ThrowsAsItBegins"));
        }

        bool asked = false;
        top->resumed = [&] {
            if (std::exchange(asked, true))
                return;
            Kv::SessionMgr::activate(2);
            if (road.atTheReturn == Return::Throws)
                throw std::runtime_error("the return's failure");
            if (otherManager)
                otherManager->resume();
        };
        const std::string thrown = whatThrows([&] { host.switchWindow(0); });
        top->resumed = {};
        EXPECT_TRUE(asked) << "the old top came back";
        EXPECT_EQ(thrown, road.thrown);
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), road.activeAtTheEnd);
        ASSERT_EQ(manager->activeCommand(), top);
        EXPECT_EQ(manager->commandStack().size(), 1u);
        const bool shown = road.activeAtTheEnd == 0;
        EXPECT_EQ(manager->isActive(), shown);
        EXPECT_EQ(top->isActive(), shown);
        EXPECT_EQ(top->isSuspended(), !shown);
    }
}

// A window switch resumes the commands of the design it comes to and activates them only while the
// window still shows it: where a listener of their return shows another design there, they are
// resumed, never activated, and suspended again. The design shown instead is resumed, as a session
// shown again is, and not activated again: its session activates its commands the first time only.
TEST(TheHostsEndTest, ADesignThatAListenerReplacesAsItsWindowComesIsResumedButNotActivated)
{
    ComesAndGoesDefinition comesAndGoes;
    ActsAsItComesAndGoes*& top = comesAndGoes.top;
    KvHost::Host host;
    Kr::Document* replaced = host.openSampleDesign(L"Replaced");
    Kr::Document* replacing = host.openSampleDesign(L"Replacing");
    ASSERT_NE(replaced, nullptr);
    ASSERT_NE(replacing, nullptr);
    ASSERT_TRUE(host.setCurrent(replaced));
    Kv::AssetSession* replacedSession = Kv::SessionMgr::assetSession(replaced->activeAsset());
    Kv::AssetSession* replacingSession = Kv::SessionMgr::assetSession(replacing->activeAsset());
    Kv::CommandMgr* manager = replacedSession->commandManager();
    ASSERT_NO_FATAL_FAILURE(runIn(replaced, L"ComesAndGoes"));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(Kv::SessionMgr::get(1, true), nullptr);
    host.switchWindow(1);
    ASSERT_FALSE(manager->isActivated());

    bool resumed = false;
    top->resumed = [&] {
        if (!std::exchange(resumed, true))
            Kv::SessionMgr::get(0, false)->currentAssetSession(replacingSession);
    };
    const ActivationsOf activations(manager);
    const ActivationsOf shownActivations(replacingSession->commandManager());
    host.switchWindow(0);
    top->resumed = {};
    EXPECT_TRUE(resumed) << "the commands were resumed";
    EXPECT_EQ(activations.heard, 0) << "a resumption alone activates nothing";
    EXPECT_FALSE(manager->isActivated());
    EXPECT_FALSE(manager->isActive());
    EXPECT_TRUE(top->isSuspended());
    EXPECT_EQ(Kv::SessionMgr::get(0, false)->currentAssetSession(), replacingSession);
    EXPECT_TRUE(replacingSession->commandManager()->isActive());
    EXPECT_EQ(shownActivations.heard, 0) << "activated by its session the first time only";
}

// A listener that throws out of a window switch keeps the host's call from nothing: bringing a
// window forward drains the work left, and making a design current, on its own or as the next one
// once a design closes, makes it current in its window, which comes forward, and drains the work
// left; the throw goes on once after.
TEST(TheHostsEndTest, AListenerThatThrowsOutOfTheSwitchThatTheHostMakesLeavesItsCallWhole)
{
    enum class Call { SwitchWindow, SetCurrent, CloseDocument };
    const struct {
        const char* name;
        Call call;
    } roads[] = {
        {"SwitchWindow", Call::SwitchWindow},
        {"SetCurrent", Call::SetCurrent},
        {"CloseDocument", Call::CloseDocument},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        ComesAndGoesDefinition comesAndGoes;
        ActsAsItComesAndGoes*& top = comesAndGoes.top;
        KvHost::Host host;
        // Window 1 shows the first of its two designs, the one whose command throws as it comes back.
        Kr::Document* shown = openInWindow(host, 1, L"Shown");
        Kr::Document* next = openInWindow(host, 1, L"Next");
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(next, nullptr);
        ASSERT_TRUE(host.setCurrent(shown));
        ASSERT_NO_FATAL_FAILURE(runIn(shown, L"ComesAndGoes"));
        ASSERT_NE(top, nullptr);
        Kr::Document* here = openInWindow(host, 0, L"Here");
        ASSERT_NE(here, nullptr);

        ThrowsOnceLeavingWork failure("the return's failure");
        top->resumed = [&] { failure(); };
        const std::string thrown = whatThrows([&] {
            switch (road.call) {
            case Call::SwitchWindow: host.switchWindow(1); break;
            case Call::SetCurrent: host.setCurrent(next); break;
            case Call::CloseDocument: host.closeDocument(here); break;
            }
        });
        top->resumed = {};
        EXPECT_EQ(failure.runs, 1) << "the road was reached";
        EXPECT_EQ(thrown, "the return's failure");
        EXPECT_TRUE(failure.drained) << "the work left was drained";
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
        const Kr::Document* current = road.call == Call::SwitchWindow ? shown : next;
        EXPECT_EQ(Kv::SessionMgr::get(1, false)->currentAssetSession(),
                  Kv::SessionMgr::assetSession(current->activeAsset()))
            << "made current";
        EXPECT_EQ(host.activeSession(), Kv::SessionMgr::assetSession(current->activeAsset()));
    }
}

// A listener that throws as the design shown is left for one that the host makes current in the same
// window, or opens there, has the window go on showing the design it showed, as a window does past
// such a throw; the host drains the work left before the throw goes on, once, and a document opened
// stays open.
TEST(TheHostsEndTest, AListenerThatThrowsAsTheDesignShownIsLeftForOneTheHostShowsLeavesThatOneCurrent)
{
    for (const bool opens : {false, true}) {
        SCOPED_TRACE(opens ? "a design opened" : "a design made current");
        ComesAndGoesDefinition comesAndGoes;
        ActsAsItComesAndGoes*& top = comesAndGoes.top;
        KvHost::Host host;
        Kr::Document* next = opens ? nullptr : host.openSampleDesign(L"Next");
        Kr::Document* shown = host.openSampleDesign(L"Shown");
        ASSERT_NE(shown, nullptr);
        ASSERT_NO_FATAL_FAILURE(runIn(shown, L"ComesAndGoes"));
        ASSERT_NE(top, nullptr);

        ThrowsOnceLeavingWork failure("the leaving's failure");
        top->beforeSuspended = [&] { failure(); };
        const std::string thrown = whatThrows([&] {
            if (opens)
                host.openSampleDesign(L"Opened");
            else
                host.setCurrent(next);
        });
        top->beforeSuspended = {};
        EXPECT_EQ(failure.runs, 1) << "the road was reached";
        EXPECT_EQ(thrown, "the leaving's failure");
        EXPECT_TRUE(failure.drained) << "the work left was drained";
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 2u) << "the document opened stays open";
        // Past the throw out of its leaving, the window goes on showing the design it showed.
        EXPECT_EQ(host.activeSession(), Kv::SessionMgr::assetSession(shown->activeAsset()));
        EXPECT_TRUE(top->isActive());
        // The document opened, whose caller got the throw in place of it, is the host's all the same:
        // its end closes it.
        EXPECT_TRUE(host.close().empty());
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
        EXPECT_FALSE(host.documentsLeftOpen());
    }
}

// A window switch resumes the commands of the design it comes to and so begins a command held on top
// of them, whose own begin throws: the command below comes back, and a listener of that return closes
// the design, having asked for another window or not. The switch goes on with what is left: the
// window asked comes, the begin's throw goes on once, and the host's end finds nothing of the design.
TEST(TheHostsEndTest, ADesignClosedAsTheOldTopComesBackUnderAHeldCommandWhoseBeginThrowsLeavesTheSwitchWhole)
{
    for (const bool asks : {false, true}) {
        SCOPED_TRACE(asks ? "another window asked" : "no window asked");
        ComesAndGoesDefinition comesAndGoes;
        ActsAsItComesAndGoes*& top = comesAndGoes.top;
        const auto throwing = definitionOf<ThrowsAsItBegins>(L"ThrowsAsItBegins");
        KvHost::Host host;
        ASSERT_NE(host.openSampleDesign(L"Kept"), nullptr);
        Kr::Document* design = host.openSampleDesign(L"Closed");
        ASSERT_NE(design, nullptr);
        Kv::CommandMgr* manager = Kv::SessionMgr::assetSession(design->activeAsset())->commandManager();
        ASSERT_NO_FATAL_FAILURE(runIn(design, L"ComesAndGoes"));
        ASSERT_NE(top, nullptr);
        ASSERT_NE(Kv::SessionMgr::get(1, true), nullptr);
        ASSERT_NE(Kv::SessionMgr::get(2, true), nullptr);
        host.switchWindow(1);
        ASSERT_NO_FATAL_FAILURE(runIn(design, L"ThrowsAsItBegins"));
        ASSERT_NE(manager->activeCommand(), top) << "held on top";

        bool asked = false;
        top->resumed = [&] {
            if (std::exchange(asked, true))
                return;
            if (asks)
                Kv::SessionMgr::activate(2);
            Kr::DocumentMgr::get().closeDocument(design);
        };
        const std::string thrown = whatThrows([&] { host.switchWindow(0); });
        // The command, its manager and its design have gone.
        EXPECT_TRUE(asked) << "the old top came back";
        EXPECT_EQ(thrown, "the begin's failure");
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), asks ? 2 : 0);
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 1u);
        EXPECT_TRUE(host.close().empty());
        EXPECT_FALSE(host.documentsLeftOpen());
    }
}

// The search for the next design once a design closes goes on past a listener's throw: where the
// switch to the window of the design tried first throws, and so does the leaving of the design that
// window shows, which stays shown there, the search goes on to the design after it, back in the window
// of the design closed. The work left is drained in the order it was left, and the first throw goes on.
// Each design is tried once, also where that listener closes a design opened before them, one that
// the search does not reach or one whose turn comes before that design: one closed before its turn is
// passed.
TEST(TheHostsEndTest, TheSearchForTheNextDesignAfterACloseGoesOnPastADesignLeftUnshownByAThrow)
{
    enum class Closes { Nothing, ADesignNotReached, ADesignBeforeItsTurn };
    for (const Closes closes : {Closes::Nothing, Closes::ADesignNotReached, Closes::ADesignBeforeItsTurn}) {
        SCOPED_TRACE(closes == Closes::Nothing             ? "no design closed on the way"
                     : closes == Closes::ADesignNotReached ? "a listener closes a design the search does not reach"
                                                           : "a listener closes a design before its turn");
        ComesAndGoesDefinition comesAndGoes;
        ActsAsItComesAndGoes*& top = comesAndGoes.top;
        KvHost::Host host;
        // Window 1 shows `Shown`, whose command throws at each return and each leaving, beside `Next`,
        // tried first; window 0 holds `Earlier` and `Other` beside `Here`, which closes, and, tried
        // between `Next` and `Other`, `Gone`.
        Kr::Document* earlier = openInWindow(host, 0, L"Earlier");
        ASSERT_NE(earlier, nullptr);
        Kr::Document* shown = openInWindow(host, 1, L"Shown");
        ASSERT_NE(shown, nullptr);
        ASSERT_NO_FATAL_FAILURE(runIn(shown, L"ComesAndGoes"));
        ASSERT_NE(top, nullptr);
        Kr::Document* other = openInWindow(host, 0, L"Other");
        ASSERT_NE(other, nullptr);
        Kr::Document* gone = closes == Closes::ADesignBeforeItsTurn ? openInWindow(host, 0, L"Gone") : nullptr;
        Kr::Document* closed = closes == Closes::ADesignBeforeItsTurn ? gone : earlier;
        ASSERT_NE(closed, nullptr);
        ASSERT_NE(openInWindow(host, 1, L"Next"), nullptr);
        ASSERT_TRUE(host.setCurrent(shown));
        Kr::Document* here = openInWindow(host, 0, L"Here");
        ASSERT_NE(here, nullptr);

        std::vector<int> drained;
        int threw = 0;
        int leavings = 0;
        const auto fail = [&](const char* what) {
            const int each = ++threw;
            Kr::Application::get()->tasks()->add(
                Kr::LambdaTask::make("left by a throw", [&drained, each] { drained.push_back(each); }));
            throw std::runtime_error(what);
        };
        top->resumed = [&] { fail("the return's failure"); };
        top->beforeSuspended = [&] {
            if (leavings++ == 0 && closes != Closes::Nothing)
                Kr::DocumentMgr::get().closeDocument(closed);
            fail("the leaving's failure");
        };
        bool answered = false;
        const std::string thrown = whatThrows([&] { answered = host.closeDocument(here); });
        top->resumed = {};
        top->beforeSuspended = {};
        EXPECT_FALSE(answered) << "the close throws in place of its answer";
        EXPECT_EQ(thrown, "the return's failure");
        ASSERT_GE(threw, 2) << "the road was reached";
        std::vector<int> inOrder(static_cast<std::size_t>(threw));
        std::iota(inOrder.begin(), inOrder.end(), 1);
        EXPECT_EQ(drained, inOrder) << "each work left ran once, in the order it was left";
        EXPECT_EQ(leavings, 2) << "left once as the design tried is shown, once as the window of the one after comes";
        if (closes != Closes::Nothing) {
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closed)) << "the design was closed on the way";
        }
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), closes == Closes::ADesignNotReached ? 3u : 4u);
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
        EXPECT_EQ(host.activeSession(), Kv::SessionMgr::assetSession(other->activeAsset()));
        EXPECT_EQ(Kv::SessionMgr::get(1, false)->currentAssetSession(),
                  Kv::SessionMgr::assetSession(shown->activeAsset()));
        EXPECT_TRUE(top->isSuspended());
    }
}

// The search for the next design once a design closes ends with the first one that the window shows,
// past a listener's throw too: where that throw comes out of the showing of the design tried first,
// as its commands come back, and the window shows it all the same, it stays current and active, no
// design before it is tried, the work left is drained and the throw goes on. So too where that design
// is another window's, which comes forward for it while the window of the design closed shows none.
TEST(TheHostsEndTest, TheSearchForTheNextDesignAfterACloseEndsWithOneShownPastAThrowOfItsShowing)
{
    for (const int window : {0, 1}) {
        SCOPED_TRACE(window == 0 ? "the window of the design closed" : "another window");
        ComesAndGoesDefinition comesAndGoes;
        KvHost::Host host;
        Kr::Document* before = openInWindow(host, window, L"Before");
        Kr::Document* next = openInWindow(host, window, L"Next");
        ASSERT_NE(before, nullptr);
        ASSERT_NE(next, nullptr);
        ASSERT_NO_FATAL_FAILURE(runIn(next, L"ComesAndGoes"));
        ActsAsItComesAndGoes* top = comesAndGoes.top;
        ASSERT_NE(top, nullptr);
        // Another window shows the design before it, so that the one tried is shown anew there.
        if (window != 0) {
            ASSERT_TRUE(host.setCurrent(before));
        }
        Kr::Document* closing = openInWindow(host, 0, L"Closing");
        ASSERT_NE(closing, nullptr);
        ASSERT_TRUE(top->isSuspended());

        ThrowsOnceLeavingWork failure("the return's failure");
        top->resumed = [&] { failure(); };
        const std::string thrown = whatThrows([&] { host.closeDocument(closing); });
        top->resumed = {};
        EXPECT_EQ(failure.runs, 1) << "the road was reached";
        EXPECT_EQ(thrown, "the return's failure");
        EXPECT_TRUE(failure.drained) << "the work left was drained";
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
        Kv::AssetSession* shown = Kv::SessionMgr::assetSession(next->activeAsset());
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), window);
        EXPECT_EQ(host.activeSession(), shown) << "the design shown past the throw stays current";
        EXPECT_TRUE(shown->isActive());
        EXPECT_TRUE(Kv::SessionMgr::get(window, false)->active());
    }
}

// The search for the next design once a design closes ends where a listener shows a design in the
// window meanwhile: where the commands of the design tried first, as they come back, close that
// design and show another one, through the host, through the window itself or in a window that it
// makes in place of that one, or bring forward another window that shows one, the design shown stays
// current, the design after the one tried is not, and the work the listener left is drained. So too
// where the design tried is another window's, in which the listener shows a design once it closed
// the one tried there, and which it brings forward.
TEST(TheHostsEndTest, TheSearchForTheNextDesignAfterACloseLeavesTheDesignThatAListenerShowedMeanwhile)
{
    enum class Shows {
        ThroughTheHost,
        ThroughTheWindow,
        InAWindowMadeInItsPlace,
        InAnotherWindowBroughtForward,
        InTheTriedDesignsOwnWindow
    };
    for (const Shows shows : {Shows::ThroughTheHost, Shows::ThroughTheWindow, Shows::InAWindowMadeInItsPlace,
                              Shows::InAnotherWindowBroughtForward, Shows::InTheTriedDesignsOwnWindow}) {
        SCOPED_TRACE(shows == Shows::ThroughTheHost                  ? "shown through the host"
                     : shows == Shows::ThroughTheWindow              ? "shown through the window"
                     : shows == Shows::InAWindowMadeInItsPlace       ? "shown in a window made in its place"
                     : shows == Shows::InAnotherWindowBroughtForward ? "another window brought forward"
                                                                     : "shown in the tried design's own window");
        ComesAndGoesDefinition comesAndGoes;
        KvHost::Host host;
        const bool triedElsewhere = shows == Shows::InTheTriedDesignsOwnWindow;
        Kr::Document* elsewhere = nullptr;
        if (shows == Shows::InAnotherWindowBroughtForward || triedElsewhere) {
            elsewhere = openInWindow(host, 1, L"Elsewhere");
            ASSERT_NE(elsewhere, nullptr);
            host.switchWindow(0);
        }
        // A window made anew is another than the primary one, which the host holds to the end.
        const int window = shows == Shows::InAWindowMadeInItsPlace ? 1 : 0;
        if (window != 0) {
            ASSERT_NE(Kv::SessionMgr::get(window, true), nullptr);
            host.switchWindow(window);
        }
        // Tried from the last opened: the design whose commands close it, then the one after it.
        Kr::Document* shownInstead = host.openSampleDesign(L"ShownInstead");
        Kr::Document* after = host.openSampleDesign(L"After");
        // Tried in its own window, which shows the other design there again before the close.
        Kr::Document* tried = triedElsewhere ? openInWindow(host, 1, L"Tried") : host.openSampleDesign(L"Tried");
        ASSERT_NE(shownInstead, nullptr);
        ASSERT_NE(after, nullptr);
        ASSERT_NE(tried, nullptr);
        ASSERT_NO_FATAL_FAILURE(runIn(tried, L"ComesAndGoes"));
        ActsAsItComesAndGoes* top = comesAndGoes.top;
        ASSERT_NE(top, nullptr);
        if (triedElsewhere) {
            ASSERT_TRUE(host.setCurrent(elsewhere));
            host.switchWindow(window);
        }
        Kr::Document* closing = host.openSampleDesign(L"Closing");
        ASSERT_NE(closing, nullptr);
        ASSERT_TRUE(top->isSuspended());
        Kv::AssetSession* instead = Kv::SessionMgr::assetSession((elsewhere ? elsewhere : shownInstead)->activeAsset());

        int returns = 0;
        bool drained = false;
        top->resumed = [&] {
            if (returns++ > 0)
                return;
            Kr::DocumentMgr::get().closeDocument(tried);
            Kr::Application::get()->tasks()->add(
                Kr::LambdaTask::make("left by a showing", [&drained] { drained = true; }));
            switch (shows) {
            case Shows::ThroughTheHost: host.setCurrent(shownInstead); break;
            case Shows::ThroughTheWindow: Kv::SessionMgr::get(-1, false)->currentAssetSession(instead); break;
            case Shows::InAWindowMadeInItsPlace: {
                Kv::SessionMgr::remove(window);
                Kv::SessionMgr* made = Kv::SessionMgr::get(window, true);
                made->currentAssetSession(instead);
                made->activate();
                break;
            }
            case Shows::InAnotherWindowBroughtForward: Kv::SessionMgr::activate(1); break;
            case Shows::InTheTriedDesignsOwnWindow:
                Kv::SessionMgr::get(1, false)->currentAssetSession(instead);
                Kv::SessionMgr::activate(1);
                break;
            }
        };
        EXPECT_TRUE(host.closeDocument(closing));
        EXPECT_EQ(returns, 1) << "the road was reached";
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(tried));
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), elsewhere ? 1 : window);
        EXPECT_EQ(host.activeSession(), instead) << "the design that the listener showed stays current";
        EXPECT_TRUE(drained) << "the work left was drained";
        EXPECT_TRUE(host.close().empty());
    }
}

// The search for the next design once a design closes goes on past a design that its showing
// closed: where the commands of the design tried first, as they come back, close it, at once or by
// the work they leave, which the showing drains, the design after it is shown, back in the window of
// the design closed. So too where the design tried is another window's, which shows none once it
// closed, or which the host brings forward for it showing another design, whose commands close the
// design tried as they come back, before it is shown; and where the listener closes the window of
// the design closed too, which the design after it is shown in, made anew. The work left may close
// the design tried through the host, whose own search, inside this one, shows the design after it.
TEST(TheHostsEndTest, TheSearchForTheNextDesignAfterACloseGoesOnPastADesignThatItsShowingClosed)
{
    struct Road {
        const char* name;
        int held;
        int triedIn;
        bool byTheWorkLeft;
        bool closesTheWindow;
        bool byTheDesignItsWindowShows = false;
        bool throughTheHost = false;
    };
    for (const Road& road :
         {Road{"closed at once", 0, 0, false, false}, Road{"closed by the work left", 0, 0, true, false},
          Road{"closed at once in another window", 0, 1, false, false},
          Road{"closed by the work left in another window", 0, 1, true, false},
          Road{"closed as its window comes, by the design that window shows", 0, 1, false, false, true},
          Road{"closed at once with the window of the design closed", 1, 1, false, true},
          Road{"closed through the host by the work left", 0, 0, true, false, false, true}}) {
        SCOPED_TRACE(road.name);
        ComesAndGoesDefinition comesAndGoes;
        KvHost::Host host;
        // The design tried in another window is shown there in place of the design that window shows,
        // which is opened first, so that its turn comes after that of the design after the one tried.
        Kr::Document* shown = road.triedIn != road.held ? openInWindow(host, road.triedIn, L"Shown") : nullptr;
        if (road.byTheDesignItsWindowShows) {
            ASSERT_NO_FATAL_FAILURE(runIn(shown, L"ComesAndGoes"));
        }
        Kr::Document* after = openInWindow(host, road.held, L"After");
        ASSERT_NE(after, nullptr);
        Kr::Document* tried = openInWindow(host, road.triedIn, L"Tried");
        ASSERT_NE(tried, nullptr);
        if (!road.byTheDesignItsWindowShows) {
            ASSERT_NO_FATAL_FAILURE(runIn(tried, L"ComesAndGoes"));
        }
        ActsAsItComesAndGoes* top = comesAndGoes.top;
        ASSERT_NE(top, nullptr);
        if (shown) {
            ASSERT_TRUE(host.setCurrent(shown));
        }
        Kr::Document* closing = openInWindow(host, road.held, L"Closing");
        ASSERT_NE(closing, nullptr);
        ASSERT_TRUE(top->isSuspended());

        int returns = 0;
        top->resumed = [&] {
            if (returns++ > 0)
                return;
            const auto closeIt = [&] {
                if (road.throughTheHost)
                    EXPECT_TRUE(host.closeDocument(tried));
                else
                    Kr::DocumentMgr::get().closeDocument(tried);
                if (road.closesTheWindow)
                    Kv::SessionMgr::remove(road.held);
            };
            if (road.byTheWorkLeft)
                Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("closes the design tried", closeIt));
            else
                closeIt();
        };
        EXPECT_TRUE(host.closeDocument(closing));
        EXPECT_EQ(returns, 1) << "the road was reached";
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(tried));
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), road.held);
        EXPECT_EQ(host.activeSession(), Kv::SessionMgr::assetSession(after->activeAsset()))
            << "the design after the one tried is shown";
        EXPECT_TRUE(host.close().empty());
    }
}

// The search for the next design once a design closes goes on past a design over which the work its
// showing left shows another in its own window, the design tried staying open there: where that work
// opens a design through the host, which lands in that window, shows the design that window showed
// before, or shows it and closes it again, the design after the one tried is shown back in the
// window of the design closed, and the design tried is left with its commands suspended.
TEST(TheHostsEndTest, TheSearchForTheNextDesignAfterACloseGoesOnPastADesignOverWhichItsWorkShowedAnotherInItsWindow)
{
    enum class Work { OpensOneThroughTheHost, ShowsTheOneShownBefore, ShowsAndClosesTheOneShownBefore };
    for (const Work work :
         {Work::OpensOneThroughTheHost, Work::ShowsTheOneShownBefore, Work::ShowsAndClosesTheOneShownBefore}) {
        SCOPED_TRACE(work == Work::OpensOneThroughTheHost   ? "a design opened through the host"
                     : work == Work::ShowsTheOneShownBefore ? "the design shown before shown again"
                                                            : "the design shown before shown again and closed");
        ComesAndGoesDefinition comesAndGoes;
        KvHost::Host host;
        // Window 1 shows `Elsewhere` over `Tried`, tried first; window 0 holds `After` beside `Closing`.
        Kr::Document* elsewhere = openInWindow(host, 1, L"Elsewhere");
        Kr::Document* after = openInWindow(host, 0, L"After");
        Kr::Document* tried = openInWindow(host, 1, L"Tried");
        ASSERT_NE(elsewhere, nullptr);
        ASSERT_NE(after, nullptr);
        ASSERT_NE(tried, nullptr);
        ASSERT_NO_FATAL_FAILURE(runIn(tried, L"ComesAndGoes"));
        ActsAsItComesAndGoes* top = comesAndGoes.top;
        ASSERT_NE(top, nullptr);
        ASSERT_TRUE(host.setCurrent(elsewhere));
        Kr::Document* closing = openInWindow(host, 0, L"Closing");
        ASSERT_NE(closing, nullptr);
        ASSERT_TRUE(top->isSuspended());

        int returns = 0;
        Kr::Document* opened = nullptr;
        bool drained = false;
        top->resumed = [&] {
            if (returns++ > 0)
                return;
            Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("shows another over the design", [&] {
                drained = true;
                if (work == Work::OpensOneThroughTheHost) {
                    opened = host.openSampleDesign(L"Opened");
                    return;
                }
                Kv::SessionMgr::get(1, false)->currentAssetSession(
                    Kv::SessionMgr::assetSession(elsewhere->activeAsset()));
                if (work == Work::ShowsAndClosesTheOneShownBefore)
                    Kr::DocumentMgr::get().closeDocument(elsewhere);
            }));
        };
        EXPECT_TRUE(host.closeDocument(closing));
        top->resumed = {};
        EXPECT_EQ(returns, 1) << "the road was reached";
        EXPECT_TRUE(drained) << "the work left was drained";
        ASSERT_TRUE(Kr::DocumentMgr::get().isValid(tried)) << "the design tried stays open";
        EXPECT_TRUE(top->isSuspended()) << "the design tried is left";
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
        EXPECT_EQ(host.activeSession(), Kv::SessionMgr::assetSession(after->activeAsset()))
            << "the design after the one tried is shown";
        const Kv::AssetSession* overTried = nullptr;
        if (work == Work::OpensOneThroughTheHost) {
            ASSERT_NE(opened, nullptr);
            overTried = Kv::SessionMgr::assetSession(opened->activeAsset());
        } else if (work == Work::ShowsTheOneShownBefore) {
            overTried = Kv::SessionMgr::assetSession(elsewhere->activeAsset());
        }
        EXPECT_EQ(Kv::SessionMgr::get(1, false)->currentAssetSession(), overTried)
            << "the tried design's window shows what the work showed there";
        EXPECT_TRUE(host.close().empty());
    }
}

// A design that the work left by its showing closes, or whose window it closes, is shown nowhere:
// setCurrent answers that it was not made current, once that work has run. So too where that work
// closes it through the host, whose close, drained inside the drain of the showing, shows the design
// after it, and where it shows that design in its window, through the window or through the host, the
// design asked for staying open with its commands left again.
TEST(TheHostsEndTest, ADesignWhoseShowingLeftWorkThatClosesItOrItsWindowOrShowsAnotherThereIsNotMadeCurrent)
{
    enum class Work {
        ClosesTheDesign,
        ClosesItsWindow,
        ClosesTheDesignThroughTheHost,
        ShowsTheOther,
        ShowsTheOtherThroughTheHost
    };
    for (const Work work : {Work::ClosesTheDesign, Work::ClosesItsWindow, Work::ClosesTheDesignThroughTheHost,
                            Work::ShowsTheOther, Work::ShowsTheOtherThroughTheHost}) {
        SCOPED_TRACE(work == Work::ClosesTheDesign                 ? "the design closed"
                     : work == Work::ClosesItsWindow               ? "its window closed"
                     : work == Work::ClosesTheDesignThroughTheHost ? "the design closed through the host"
                     : work == Work::ShowsTheOther                 ? "the other shown through the window"
                                                                   : "the other shown through the host");
        ComesAndGoesDefinition comesAndGoes;
        KvHost::Host host;
        // In a window of its own, which may close; the design after it there suspends its commands.
        Kr::Document* design = openInWindow(host, 1, L"Design");
        ASSERT_NE(design, nullptr);
        ASSERT_NO_FATAL_FAILURE(runIn(design, L"ComesAndGoes"));
        ActsAsItComesAndGoes* top = comesAndGoes.top;
        ASSERT_NE(top, nullptr);
        Kr::Document* after = host.openSampleDesign(L"After");
        ASSERT_NE(after, nullptr);
        Kv::AssetSession* afterSession = Kv::SessionMgr::assetSession(after->activeAsset());
        ASSERT_TRUE(top->isSuspended());

        int returns = 0;
        bool done = false;
        top->resumed = [&] {
            if (returns++ > 0)
                return;
            Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("closes or shows over the design", [&] {
                switch (work) {
                case Work::ClosesTheDesign: Kr::DocumentMgr::get().closeDocument(design); break;
                case Work::ClosesItsWindow: Kv::SessionMgr::remove(1); break;
                case Work::ClosesTheDesignThroughTheHost: done = host.closeDocument(design); break;
                case Work::ShowsTheOther:
                    done = Kv::SessionMgr::get(1, false)->currentAssetSession(afterSession);
                    break;
                case Work::ShowsTheOtherThroughTheHost: done = host.setCurrent(after); break;
                }
            }));
        };
        EXPECT_FALSE(host.setCurrent(design));
        EXPECT_EQ(returns, 1) << "the road was reached";
        const bool throughAnAnswer = work != Work::ClosesTheDesign && work != Work::ClosesItsWindow;
        EXPECT_EQ(done, throughAnAnswer) << "the work left answered that it was done";
        if (work == Work::ClosesItsWindow) {
            EXPECT_EQ(Kv::SessionMgr::get(1, false), nullptr);
        }
        const bool closed = work == Work::ClosesTheDesign || work == Work::ClosesTheDesignThroughTheHost;
        EXPECT_EQ(Kr::DocumentMgr::get().isValid(design), !closed);
        if (work == Work::ShowsTheOther || work == Work::ShowsTheOtherThroughTheHost) {
            EXPECT_TRUE(top->isSuspended()) << "the design's commands are left";
        }
        EXPECT_EQ(host.activeSession(), throughAnAnswer ? afterSession : nullptr);
        EXPECT_TRUE(host.close().empty());
    }
}

// What a call of the host throws, made by the work that a design's showing left, passes no further
// than the drain that runs that work: where that work makes another design current, or closes the
// design, whose close shows that other one, and a listener of that other design's showing throws,
// the nested call drains its own work left and throws in place of its answer, setCurrent answers
// that the design asked for was not made current and throws nothing, the other design is shown, and
// `close` answers the throw once.
TEST(TheHostsEndTest, AThrowOutOfAHostCallThatTheWorkOfAShowingMakesIsAnsweredByClose)
{
    enum class Nested { MakesAnotherCurrent, ClosesTheDesign };
    for (const Nested nested : {Nested::MakesAnotherCurrent, Nested::ClosesTheDesign}) {
        SCOPED_TRACE(nested == Nested::MakesAnotherCurrent ? "another design made current" : "the design closed");
        ComesAndGoesDefinition comesAndGoes;
        KvHost::Host host;
        // `Other`, opened after `Design`, is shown over it, and tried first once it closes.
        Kr::Document* design = host.openSampleDesign(L"Design");
        ASSERT_NE(design, nullptr);
        ASSERT_NO_FATAL_FAILURE(runIn(design, L"ComesAndGoes"));
        ActsAsItComesAndGoes* designTop = comesAndGoes.top;
        Kr::Document* other = host.openSampleDesign(L"Other");
        ASSERT_NE(other, nullptr);
        ASSERT_NO_FATAL_FAILURE(runIn(other, L"ComesAndGoes"));
        ActsAsItComesAndGoes* otherTop = comesAndGoes.top;
        ASSERT_NE(designTop, nullptr);
        ASSERT_NE(otherTop, designTop);
        ASSERT_TRUE(designTop->isSuspended());

        ThrowsOnceLeavingWork failure("the other showing's failure");
        otherTop->resumed = [&] { failure(); };
        int returns = 0;
        bool answered = false;
        bool drainedBeforeItThrew = false;
        designTop->resumed = [&] {
            if (returns++ > 0)
                return;
            Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("calls the host", [&] {
                try {
                    if (nested == Nested::MakesAnotherCurrent)
                        host.setCurrent(other);
                    else
                        host.closeDocument(design);
                    answered = true;
                } catch (...) {
                    drainedBeforeItThrew = failure.drained;
                    throw;
                }
            }));
        };
        bool made = true;
        EXPECT_EQ(whatThrows([&] { made = host.setCurrent(design); }), "nothing");
        EXPECT_EQ(returns, 1) << "the road was reached";
        EXPECT_EQ(failure.runs, 1);
        EXPECT_FALSE(answered) << "the nested call throws in place of its answer";
        EXPECT_TRUE(drainedBeforeItThrew) << "once its own work left has run";
        EXPECT_FALSE(made);
        EXPECT_EQ(host.activeSession(), Kv::SessionMgr::assetSession(other->activeAsset()));
        const bool open = nested == Nested::MakesAnotherCurrent;
        EXPECT_EQ(Kr::DocumentMgr::get().isValid(design), open);
        if (open) {
            EXPECT_TRUE(designTop->isSuspended()) << "the design asked for is left";
        }
        EXPECT_EQ(closed(host), std::vector<std::string>{"running the tasks left threw: the other showing's failure"});
    }
}

namespace {

/// Opens `Design` in window 1, brought forward, runs "ComesAndGoes" in it, and opens `Over` there,
/// shown in its place, which leaves it: DESIGN names it.
void openALeftDesignInWindow1(KvHost::Host& host, const ComesAndGoesDefinition& comesAndGoes, Kr::Document*& design)
{
    design = openInWindow(host, 1, L"Design");
    ASSERT_NE(design, nullptr);
    ASSERT_NO_FATAL_FAILURE(runIn(design, L"ComesAndGoes"));
    ASSERT_NE(comesAndGoes.top, nullptr);
    ASSERT_NE(host.openSampleDesign(L"Over"), nullptr);
    ASSERT_TRUE(comesAndGoes.top->isSuspended());
}

} // namespace

// A design whose session names no window is made current in the active one, as the user makes it by
// choosing it there: setCurrent answers true, the window shows it, and its commands run, left by no
// switch to a window of its own.
TEST(TheHostsEndTest, ADesignWhoseSessionNamesNoWindowIsMadeCurrentInTheActiveOne)
{
    ComesAndGoesDefinition comesAndGoes;
    KvHost::Host host;
    Kr::Document* design = nullptr;
    ASSERT_NO_FATAL_FAILURE(openALeftDesignInWindow1(host, comesAndGoes, design));
    Kv::AssetSession* session = Kv::SessionMgr::assetSession(design->activeAsset());
    session->workspaceIndex(-1);

    EXPECT_TRUE(host.setCurrent(design));
    EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 1);
    EXPECT_EQ(host.activeSession(), session);
    EXPECT_TRUE(session->isActive());
    EXPECT_FALSE(comesAndGoes.top->isSuspended()) << "its commands run";
    session->workspaceIndex(1);
    EXPECT_TRUE(host.close().empty());
}

namespace {

/// Brings the primary window forward once, as the document comes, before or after its activation,
/// and does THEN after it, where given.
class BringsThePrimaryWindowForwardAsItComes final : public Kr::DocumentEventSite {
public:
    BringsThePrimaryWindowForwardAsItComes(const Kr::Document* document, Kr::Event::ETiming timing,
                                           std::function<void()> then = {})
        : m_document(document)
        , m_timing(timing)
        , m_then(std::move(then))
    {
        Kr::DocumentEventSource::get().subscribe(this, {}, true);
    }
    ~BringsThePrimaryWindowForwardAsItComes() override { Kr::DocumentEventSource::get().unsubscribe(this); }
    BringsThePrimaryWindowForwardAsItComes(const BringsThePrimaryWindowForwardAsItComes&) = delete;
    BringsThePrimaryWindowForwardAsItComes& operator=(const BringsThePrimaryWindowForwardAsItComes&) = delete;

    bool acted = false;

private:
    void documentPreActivate(Kr::DocumentEvent* event) override { hear(event, Kr::Event::Before); }
    void documentPostActivate(Kr::DocumentEvent* event) override { hear(event, Kr::Event::After); }
    void hear(const Kr::DocumentEvent* event, Kr::Event::ETiming timing)
    {
        if (timing != m_timing || event->document() != m_document || std::exchange(acted, true))
            return;
        Kv::SessionMgr::activate(0);
        if (m_then)
            m_then();
    }

    const Kr::Document* m_document;
    Kr::Event::ETiming m_timing;
    std::function<void()> m_then;
};

} // namespace

// A design made current whose document's coming a listener answers by bringing the primary window
// forward is left with the window it is shown in, so that only the primary window's design runs: the
// window its session names, or, where it names none, the one that was active as it was asked for.
TEST(TheHostsEndTest, ADesignWhoseComingAListenerAnswersByBringingAnotherWindowForwardIsLeftWithItsWindow)
{
    for (const Kr::Event::ETiming timing : {Kr::Event::Before, Kr::Event::After})
        for (const bool namesItsWindow : {true, false}) {
            SCOPED_TRACE(timing == Kr::Event::Before ? "before its document's activation"
                                                     : "after its document's activation");
            SCOPED_TRACE(namesItsWindow ? "its session names its window" : "its session names no window");
            ComesAndGoesDefinition comesAndGoes;
            KvHost::Host host;
            Kr::Document* primary = host.openSampleDesign(L"Primary");
            ASSERT_NE(primary, nullptr);
            Kr::Document* design = nullptr;
            ASSERT_NO_FATAL_FAILURE(openALeftDesignInWindow1(host, comesAndGoes, design));
            Kv::AssetSession* session = Kv::SessionMgr::assetSession(design->activeAsset());
            if (!namesItsWindow)
                session->workspaceIndex(-1);

            {
                BringsThePrimaryWindowForwardAsItComes listener(design, timing);
                EXPECT_TRUE(host.setCurrent(design));
                EXPECT_TRUE(listener.acted) << "the road was reached";
            }
            EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
            EXPECT_EQ(host.activeSession(), Kv::SessionMgr::assetSession(primary->activeAsset()));
            EXPECT_EQ(Kv::SessionMgr::get(1, false)->currentAssetSession(), session) << "its window shows it";
            EXPECT_TRUE(comesAndGoes.top->isSuspended()) << "its commands are left with its window";
            session->workspaceIndex(1);
            EXPECT_TRUE(host.close().empty());
        }
}

// A design whose window a listener of its document's coming closes, having brought the primary
// window forward, and makes again in its place, showing the design there and activating it, is left
// with that window, which is not the active one: setCurrent answers that it was not made current, and
// only the primary window's design runs.
TEST(TheHostsEndTest, ADesignShownInAWindowMadeInPlaceOfItsOwnBehindTheActiveOneIsLeftWithIt)
{
    ComesAndGoesDefinition comesAndGoes;
    KvHost::Host host;
    Kr::Document* primary = host.openSampleDesign(L"Primary");
    ASSERT_NE(primary, nullptr);
    Kr::Document* design = nullptr;
    ASSERT_NO_FATAL_FAILURE(openALeftDesignInWindow1(host, comesAndGoes, design));
    Kv::AssetSession* session = Kv::SessionMgr::assetSession(design->activeAsset());
    Kv::SessionMgr* made = nullptr;

    {
        BringsThePrimaryWindowForwardAsItComes listener(design, Kr::Event::Before, [&] {
            Kv::SessionMgr::remove(1);
            made = Kv::SessionMgr::get(1, true);
            made->currentAssetSession(session);
            made->activate();
        });
        EXPECT_FALSE(host.setCurrent(design));
        EXPECT_TRUE(listener.acted) << "the road was reached";
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Kv::SessionMgr::get(1, false), made);
    EXPECT_EQ(made->currentAssetSession(), session) << "the window made shows it";
    EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
    EXPECT_EQ(host.activeSession(), Kv::SessionMgr::assetSession(primary->activeAsset()));
    EXPECT_TRUE(comesAndGoes.top->isSuspended()) << "its commands are left with the window made";
    EXPECT_TRUE(host.close().empty());
}

// A listener that throws as a design made current is left with its window, which a listener of its
// document's coming left behind by bringing the primary window forward, stops nothing: the design is
// left, the work that throw left is drained, and the throw goes on once after, in place of the answer.
// So too where the design is tried by the search for the next one after a close.
TEST(TheHostsEndTest, AThrowOutOfTheLeavingOfADesignLeftBehindWithItsWindowGoesOnOnceTheWorkLeftHasRun)
{
    for (const bool bySearch : {false, true}) {
        SCOPED_TRACE(bySearch ? "tried by the search after a close" : "made current");
        ComesAndGoesDefinition comesAndGoes;
        KvHost::Host host;
        ASSERT_NE(host.openSampleDesign(L"Primary"), nullptr);
        Kr::Document* design = nullptr;
        Kr::Document* closing = nullptr;
        if (bySearch) {
            // Tried first once `Closing` closes, in window 1, which shows `Over` in its place.
            Kr::Document* over = openInWindow(host, 1, L"Over");
            ASSERT_NE(over, nullptr);
            design = host.openSampleDesign(L"Design");
            ASSERT_NE(design, nullptr);
            ASSERT_NO_FATAL_FAILURE(runIn(design, L"ComesAndGoes"));
            ASSERT_TRUE(host.setCurrent(over));
            closing = openInWindow(host, 0, L"Closing");
            ASSERT_NE(closing, nullptr);
        } else {
            ASSERT_NO_FATAL_FAILURE(openALeftDesignInWindow1(host, comesAndGoes, design));
        }
        ActsAsItComesAndGoes* top = comesAndGoes.top;
        ASSERT_NE(top, nullptr);
        ASSERT_TRUE(top->isSuspended());
        ThrowsOnceLeavingWork failure("the leaving's failure");
        top->beforeSuspended = [&] {
            if (Kv::SessionMgr::activeSessionMgrIndex() == 0)
                failure();
        };

        std::string thrown;
        {
            BringsThePrimaryWindowForwardAsItComes listener(design, Kr::Event::Before);
            thrown = whatThrows([&] { bySearch ? host.closeDocument(closing) : host.setCurrent(design); });
            EXPECT_TRUE(listener.acted) << "the road was reached";
        }
        top->beforeSuspended = {};
        EXPECT_EQ(failure.runs, 1) << "the road was reached";
        EXPECT_EQ(thrown, "the leaving's failure");
        EXPECT_TRUE(failure.drained) << "the work the throw left ran before it went on";
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), 0);
        EXPECT_EQ(Kv::SessionMgr::get(1, false)->currentAssetSession(),
                  Kv::SessionMgr::assetSession(design->activeAsset()));
        EXPECT_TRUE(top->isSuspended()) << "its commands are left with its window";
        EXPECT_TRUE(host.close().empty());
    }
}

// A listener told that a design is shown in its window that takes the window down and throws, having
// deactivated it and named the design there again, leaves the design shown nowhere: setCurrent throws
// in place of its answer, and the closed window activates nothing, so the design's commands stay
// left.
TEST(TheHostsEndTest, ADesignWhoseWindowAListenerOfItsShowingDeactivatesAndClosesIsNotRun)
{
    ComesAndGoesDefinition comesAndGoes;
    KvHost::Host host;
    Kr::Document* design = nullptr;
    ASSERT_NO_FATAL_FAILURE(openALeftDesignInWindow1(host, comesAndGoes, design));
    Kv::AssetSession* session = Kv::SessionMgr::assetSession(design->activeAsset());
    ActsAsItComesAndGoes* top = comesAndGoes.top;
    Kv::SessionMgr* window = Kv::SessionMgr::get(1, false);
    const int listener = 0;
    int heard = 0;
    window->activeSessionChangedNotification()->subscribe(&listener, [&] {
        if (window->currentAssetSession() != session || heard++ > 0)
            return;
        window->deactivate();
        window->currentAssetSession(session);
        Kv::SessionMgr::remove(1);
        throw std::runtime_error("the showing's failure");
    });

    EXPECT_EQ(whatThrows([&] { host.setCurrent(design); }), "the showing's failure");
    EXPECT_EQ(heard, 1) << "the road was reached";
    EXPECT_EQ(Kv::SessionMgr::get(1, false), nullptr);
    ASSERT_TRUE(Kr::DocumentMgr::get().isValid(design));
    EXPECT_FALSE(session->isActive());
    EXPECT_TRUE(top->isSuspended()) << "its commands stay left";
    EXPECT_TRUE(host.close().empty());
}

namespace {

/// An earlier host in this process may leave the primary window counted activated, showing nothing
/// once that host closed its designs: deactivated, the next host activates it as it shows one.
void deactivateThePrimaryWindowAnEarlierHostLeft()
{
    if (Kv::SessionMgr* primary = Kv::SessionMgr::get(0, false); primary && primary->active())
        primary->deactivate();
}

/// Runs its work as any command manager is activated.
class AtEachActivation final : public Kv::CommandEventSite {
public:
    explicit AtEachActivation(std::function<void()> work)
        : m_work(std::move(work))
    {
        Kv::CommandEventSource::get().subscribe(this, true);
    }
    ~AtEachActivation() override { Kv::CommandEventSource::get().unsubscribe(this); }
    AtEachActivation(const AtEachActivation&) = delete;
    AtEachActivation& operator=(const AtEachActivation&) = delete;

private:
    void commandManagerActivated(Kv::CommandManagerEvent* /*event*/) override { m_work(); }
    std::function<void()> m_work;
};

} // namespace

// A window that shows no design is not activated until it has one to show: the host activates it
// once it shows the design the host opens there. A listener that throws out of that activation
// leaves the design opened current and its window active; the host drains the work left before the
// throw goes on, once, and the document opened stays open until the host's end closes it. The
// sample design is made whole first: its plate is there.
TEST(TheHostsEndTest, AListenerThatThrowsAsTheWindowOfADesignOpenedIsActivatedLeavesTheWorkDrained)
{
    for (const auto& [window, sample] : {std::pair(0, false), std::pair(1, false), std::pair(0, true)}) {
        SCOPED_TRACE(window == 0 ? "the primary window" : "a window come to");
        SCOPED_TRACE(sample ? "the sample design" : "an empty design");
        // A window that an earlier host left may still count activated, showing nothing once that
        // host closed its designs: the window come to is made afresh, the primary one deactivated.
        if (window != 0)
            Kv::SessionMgr::remove(window);
        else
            deactivateThePrimaryWindowAnEarlierHostLeft();
        KvHost::Host host;
        if (window != 0) {
            ASSERT_NE(Kv::SessionMgr::get(window, true), nullptr);
            host.switchWindow(window);
        }
        ASSERT_FALSE(Kv::SessionMgr::get(window, false)->active()) << "it shows no design";
        ThrowsOnceLeavingWork failure("the activation's failure");
        const AtEachActivation listener([&] { failure(); });
        const std::string thrown = whatThrows([&] {
            if (sample)
                host.openSampleDesign(L"Opened");
            else
                host.openDocument(L"Opened");
        });
        EXPECT_EQ(failure.runs, 1) << "the road was reached";
        EXPECT_EQ(thrown, "the activation's failure");
        EXPECT_TRUE(failure.drained) << "the work left was drained";
        ASSERT_EQ(Kr::DocumentMgr::get().documents(), 1u) << "the document opened stays open";
        Kr::Document* opened = Kr::DocumentMgr::get().document(0);
        const std::vector<Kr::Entity*> entities = opened->activeAsset()->entities();
        ASSERT_EQ(entities.size(), sample ? 1u : 0u);
        if (sample) {
            EXPECT_EQ(entities.front()->metaType(), Kr::EntityMetaType::find(KvHost::Host::plateType()));
        }
        EXPECT_EQ(host.activeSession(), Kv::SessionMgr::assetSession(opened->activeAsset()));
        EXPECT_EQ(Kv::SessionMgr::activeSessionMgrIndex(), window);
        EXPECT_TRUE(Kv::SessionMgr::get(window, false)->active());
        EXPECT_TRUE(host.close().empty());
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    }
}

namespace {

/// An add-in whose listener throws as a command manager is activated, the first time only: as the
/// window comes to the sample design that kvhost opens.
class ThrowsAsTheFirstWindowComes final : public Kr::IAddIn {
public:
    explicit ThrowsAsTheFirstWindowComes(std::string what)
        : m_what(std::move(what))
    {
    }

    void initialize() override
    {
        m_listener = std::make_unique<AtEachActivation>([this] {
            if (m_threw++ == 0)
                throw std::runtime_error(m_what);
        });
    }
    void terminate() override { m_listener.reset(); }

private:
    std::string m_what;
    int m_threw = 0;
    std::unique_ptr<AtEachActivation> m_listener;
};

} // namespace

// What a listener throws as kvhost opens the sample design is said on standard error with its
// control characters escaped: a byte of it never reaches the terminal as it is.
TEST(TheHostsEndTest, WhatAListenerThrowsAsKvhostOpensTheSampleDesignIsSaidWithItsControlsEscaped)
{
    deactivateThePrimaryWindowAnEarlierHostLeft();
    ThrowsAsTheFirstWindowComes addIn("the activation's\x1b[2J failure\r\n");
    const QString transcript = KvTest::writeTempFile("unstarted-by-a-throw.txt", kAddHole.toStdString());
    std::string program = "kvhost", file = transcript.toStdString();
    char* argv[] = {program.data(), file.data(), nullptr};
    testing::internal::CaptureStderr();
    const int code = KvHost::runProgram(2, argv, {&addIn});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2);
    EXPECT_EQ(err, "kvhost: opening the sample design threw: the activation's\\u{1B}[2J failure\\u{D}\\u{A}\n");
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
}

// A listener that shows another design as the window comes to the one opened has the window show
// that one: the document opened stays open, answered, and the work the listener left is drained
// before the host answers.
TEST(TheHostsEndTest, AListenerThatShowsAnotherDesignAsADesignOpensLeavesTheWorkDrained)
{
    KvHost::Host host;
    Kr::Document* other = host.openSampleDesign(L"Other");
    ASSERT_NE(other, nullptr);
    Kv::AssetSession* otherSession = Kv::SessionMgr::assetSession(other->activeAsset());
    bool drained = false;
    int heard = 0;
    const AtEachActivation listener([&] {
        if (heard++ > 0)
            return;
        Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("left by a showing", [&drained] { drained = true; }));
        Kv::SessionMgr::get(-1, false)->currentAssetSession(otherSession);
    });
    Kr::Document* opened = host.openDocument(L"Opened");
    EXPECT_GE(heard, 1) << "the road was reached";
    EXPECT_NE(opened, nullptr);
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 2u);
    EXPECT_EQ(host.activeSession(), otherSession) << "the design the listener showed stays";
    EXPECT_TRUE(drained) << "the work left was drained";
}

namespace {

/// While armed, leaves work and deletes each window manager made, as a companion told that the
/// manager was made.
class DeletesTheWindowMade final : public Kv::ScCompanion<Kv::SessionMgr> {
public:
    explicit DeletesTheWindowMade(Kv::SessionMgr* made)
        : Kv::ScCompanion<Kv::SessionMgr>(made)
    {
    }

    static inline bool armed = false;
    static inline int made = 0;
    static inline int ran = 0;

private:
    void onNotifierCreated() override
    {
        if (!armed)
            return;
        ++made;
        Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("left by a window's making", [] { ++ran; }));
        delete getNotifier();
    }
};

} // namespace

// A document opened while the active window has no manager, whose every making a companion undoes,
// is shown in no window: the host still drains the work that companion left as the showing asked
// for the window, before it answers the document.
TEST(TheHostsEndTest, ADesignOpenedWhereNoWindowCanBeMadeLeavesTheWorkOfTheMakingDrained)
{
    KvTest::addCompanionCreatorForThisTest<Kv::SessionMgr>(
        [](Kv::SessionMgr* made) { return Kv::createCompanionOnce<DeletesTheWindowMade>(made); });
    const int activeBefore = Kv::SessionMgr::activeSessionMgrIndex();
    KvTest::restoreAfterThisTest([activeBefore] {
        DeletesTheWindowMade::armed = false;
        Kv::SessionMgr::setActiveSessionMgrIndex(activeBefore);
    });
    KvHost::Host host;
    // A window that no test made a manager for: the managers outlive their tests.
    int windowless = 6;
    while (Kv::SessionMgr::get(windowless, false))
        ++windowless;
    Kv::SessionMgr::setActiveSessionMgrIndex(windowless);
    DeletesTheWindowMade::made = 0;
    DeletesTheWindowMade::ran = 0;
    DeletesTheWindowMade::armed = true;
    Kr::Document* opened = host.openDocument(L"Windowless");
    DeletesTheWindowMade::armed = false;
    EXPECT_NE(opened, nullptr);
    EXPECT_GE(DeletesTheWindowMade::made, 1) << "the road was reached";
    EXPECT_EQ(DeletesTheWindowMade::ran, DeletesTheWindowMade::made) << "the work left was drained";
    EXPECT_EQ(Kv::SessionMgr::get(windowless, false), nullptr);
    Kv::SessionMgr::setActiveSessionMgrIndex(activeBefore);
    EXPECT_TRUE(host.close().empty());
}

namespace {

/// Runs its work as any entity changes.
class AtEachEntityChange final : public Kr::EntityEventSite {
public:
    explicit AtEachEntityChange(std::function<void()> work)
        : m_work(std::move(work))
    {
        Kr::EntityEventSource::get().subscribe(this, {}, true);
    }
    ~AtEachEntityChange() override { Kr::EntityEventSource::get().unsubscribe(this, {}); }
    AtEachEntityChange(const AtEachEntityChange&) = delete;
    AtEachEntityChange& operator=(const AtEachEntityChange&) = delete;

private:
    void entityChanged(Kr::EntityChangeEvent* /*event*/) override { m_work(); }
    std::function<void()> m_work;
};

} // namespace

// A listener that throws as the sample design's plate is given its first value keeps the rest of the
// sample from nothing: the plate has every value, the design stays current, the work left is drained
// and the throw goes on, once.
TEST(TheHostsEndTest, AListenerThatThrowsAsTheSamplesPlateIsGivenAValueLeavesThePlateWhole)
{
    KvHost::Host host;
    ThrowsOnceLeavingWork failure("the value's failure");
    const AtEachEntityChange listener([&] { failure(); });
    const std::string thrown = whatThrows([&] { host.openSampleDesign(L"Opened"); });
    EXPECT_GE(failure.runs, 1) << "the road was reached";
    EXPECT_EQ(thrown, "the value's failure");
    EXPECT_TRUE(failure.drained) << "the work left was drained";
    ASSERT_EQ(Kr::DocumentMgr::get().documents(), 1u) << "the design opened stays open";
    Kr::Document* design = Kr::DocumentMgr::get().document(0);
    const std::vector<Kr::Entity*> entities = design->activeAsset()->entities();
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities.front()->metaType(), Kr::EntityMetaType::find(KvHost::Host::plateType()));
    EXPECT_EQ(entities.front()->value("name"), Kr::EntityValue(std::wstring(L"Base")));
    EXPECT_EQ(entities.front()->value("thickness"), Kr::EntityValue(5.0));
    EXPECT_EQ(host.activeSession(), Kv::SessionMgr::assetSession(design->activeAsset()));
    EXPECT_TRUE(host.close().empty());
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
}

namespace {

/// Runs its work as the document closes, before it may be refused, or once it has closed.
class AtTheClose final : public Kr::DocumentEventSite {
public:
    enum Moment { Closing, Closed };

    AtTheClose(const Kr::Document* document, Moment moment, std::function<void(Kr::DocumentClosingEvent*)> work)
        : m_document(document)
        , m_moment(moment)
        , m_work(std::move(work))
    {
        Kr::DocumentEventSource::get().subscribe(this, {}, true);
    }
    ~AtTheClose() override { Kr::DocumentEventSource::get().unsubscribe(this, {}); }
    AtTheClose(const AtTheClose&) = delete;
    AtTheClose& operator=(const AtTheClose&) = delete;

private:
    void documentClosing(Kr::DocumentClosingEvent* event) override
    {
        if (m_moment == Closing && event->timing() == Kr::Event::Before && event->document() == m_document)
            m_work(event);
    }
    void documentClosed(Kr::DocumentEvent* event) override
    {
        if (m_moment == Closed && event->document() == m_document)
            m_work(nullptr);
    }

    const Kr::Document* m_document;
    Moment m_moment;
    std::function<void(Kr::DocumentClosingEvent*)> m_work;
};

/// A listener that runs RUN once, as DOCUMENT begins to close: itself, or, BY_A_QUEUED_CALL, from a
/// call that it queues, which the drain of the host's call delivers.
AtTheClose runningOnceAtTheClose(const Kr::Document* document, bool byAQueuedCall, std::function<void()> run)
{
    return AtTheClose(document, AtTheClose::Closing,
                      [armed = true, byAQueuedCall, run = std::move(run)](Kr::DocumentClosingEvent*) mutable {
                          if (!std::exchange(armed, false))
                              return;
                          if (byAQueuedCall)
                              QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
                          else
                              run();
                      });
}

/// How `runningOnceAtTheClose` runs its work, for a trace.
const char* runBy(bool byAQueuedCall)
{
    return byAQueuedCall ? "run by a call that the host's call delivers" : "run by a listener";
}

} // namespace

// The work of a line that closes the host, a task of it or a listener of a design that a task opens:
// what a later task of that work throws while the host closes is the close's to answer, once, also
// where a line that a listener of the close runs meets it, and what one left after the close throws
// in the drain of the call that the close came in has the log alone to hear it. The line answers
// nothing of either.
TEST(TheHostsEndTest, WhatTheWorkOfALineThrowsOnceItClosedTheHostIsTheClosesOrTheLogs)
{
    enum class Closed { ByATask, ByAListenerOfADesignOpened, ByATaskWhileALineRunsFromTheClose };
    const std::wstring logged = L"threw after the host closed: left after the close";
    const auto timesLogged = [&logged] { return linesLoggedHolding(logged); };
    for (const Closed by :
         {Closed::ByATask, Closed::ByAListenerOfADesignOpened, Closed::ByATaskWhileALineRunsFromTheClose}) {
        SCOPED_TRACE(by == Closed::ByATask ? "closed by a task"
                     : by == Closed::ByAListenerOfADesignOpened
                         ? "closed by a listener of a design that a task opens"
                         : "closed by a task, a listener of the close running a line");
        const auto before = timesLogged();
        std::vector<std::string> closeAnswer{"not closed"};
        std::string line = "not run";
        std::string nested = "not run";
        {
            KvHost::Host host;
            Kr::Document* sample = host.openSampleDesign();
            ASSERT_NE(sample, nullptr);
            const auto close = [&] {
                closeAnswer = closed(host);
                Kr::Application::get()->tasks()->add(
                    Kr::LambdaTask::make("left", [] { throw std::runtime_error("left after the close"); }));
            };
            ClosesTheHostAsADesignOpens listener(OpeningStep::DocumentMade, close);
            std::optional<AtTheClose> runsALine;
            if (by == Closed::ByATaskWhileALineRunsFromTheClose)
                runsALine.emplace(sample, AtTheClose::Closing, [&](Kr::DocumentClosingEvent*) {
                    nested = Kr::toUtf8(host.run(L"Commands.Start SelectCommand").message());
                });
            auto* tasks = Kr::Application::get()->tasks();
            tasks->add(Kr::LambdaTask::make("closes", [&] {
                if (by != Closed::ByAListenerOfADesignOpened)
                    return close();
                listener.armed = true;
                EXPECT_EQ(host.openSampleDesign(L"Another"), nullptr);
            }));
            tasks->add(Kr::LambdaTask::make("throws", [] { throw std::runtime_error("a failure in the close"); }));
            line = Kr::toUtf8(host.run(L"Commands.Start SelectCommand").message());
            EXPECT_EQ(listener.acted, by == Closed::ByAListenerOfADesignOpened) << "the road was reached";
        }
        EXPECT_EQ(line, "");
        EXPECT_EQ(
            std::count(closeAnswer.begin(), closeAnswer.end(), "running the tasks left threw: a failure in the close"),
            1)
            << "the close answers the throw while it closes";
        if (by == Closed::ByATaskWhileALineRunsFromTheClose) {
            EXPECT_NE(nested, "not run");
            EXPECT_EQ(nested.find("a failure in the close"), std::string::npos) << nested;
        }
        EXPECT_EQ(timesLogged() - before, 1);
        EXPECT_TRUE(Kr::Application::get()->queuedTasks().empty());
    }
}

namespace {

/// What the start of the definition's command answers, asked for by a line (its message) or by a
/// caller of the definition whose context asks for the run at once ("nothing" where it threw nothing).
std::string startedBy(bool byALine, KvHost::Host& host, Kv::CommandDefinition& definition)
{
    if (byALine)
        return Kr::toUtf8(host.run(L"Commands.Start " + definition.id()).message());
    return whatThrows(
        [&definition] { definition.executeCommand(Kv::CommandContext::activeContext(Kv::CommandContext::eSpawned)); });
}

} // namespace

// A task that a command's start queues closes the host as the start runs its work at once, the start
// asked for by a line or by a caller of the definition: what the rest of that work throws while the
// host closes, a task, a queued call or a delayed event, is the close's to answer, once, as where the
// same work was queued before the line, and so is what a task of it threw before the close, which
// the start held back for the next run of the lists. The line, or the caller, hears none of it, nor
// does the log, and nothing of it is left to run after the host has gone.
TEST(TheHostsEndTest, WhatAStartsOwnWorkThrowsBeforeOrWhileATaskOfItClosesTheHostIsTheClosesToAnswer)
{
    const std::wstring logged = L"a failure in the close";
    const auto timesLogged = [&logged] { return linesLoggedHolding(logged); };
    for (const auto& [work, queue] : workThatThrows("a failure in the close"))
        for (const bool byALine : {true, false})
            for (const bool queuedBeforeTheClose : {false, true}) {
                SCOPED_TRACE(work);
                SCOPED_TRACE(byALine ? "started by a line" : "started by a caller of the definition");
                SCOPED_TRACE(queuedBeforeTheClose ? "queued before the close" : "queued after the close");
                const auto before = timesLogged();
                std::vector<std::string> closeAnswer{"not closed"};
                std::string started = "not started";
                {
                    KvHost::Host host;
                    ASSERT_NE(host.openSampleDesign(), nullptr);
                    KvTest::TestCommandDefinition closes(
                        L"ClosesTheHostCommand",
                        [&, queue = queue](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
                            if (queuedBeforeTheClose)
                                queue();
                            Kr::Application::get()->tasks()->add(
                                Kr::LambdaTask::make("closes", [&] { closeAnswer = closed(host); }));
                            if (!queuedBeforeTheClose)
                                queue();
                            return new KvTest::HeldCommand(definition, context);
                        });
                    started = startedBy(byALine, host, closes);
                }
                EXPECT_EQ(started, byALine ? "" : "nothing");
                EXPECT_EQ(std::count(closeAnswer.begin(), closeAnswer.end(),
                                     "running the tasks left threw: a failure in the close"),
                          1)
                    << "the close answers the throw while it closes";
                EXPECT_EQ(timesLogged() - before, 0);
                EXPECT_TRUE(Kr::Application::get()->queuedTasks().empty());
                EXPECT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 0u);
                // What a row left is no later row's to hear.
                for (int throws = 0; throws < 10; ++throws)
                    try {
                        Kr::Application::get()->runUntilIdle();
                        break;
                    } catch (const std::runtime_error&) {
                    }
            }
}

// A task that a command's start queues closes the host as the start runs its work at once, and then
// throws, or queues a task, an event or a call that throws, the start asked for by a line or by a
// caller of the definition: the close has returned, so the throw is the closed host's work, which the
// log alone hears, once, by the time the host has gone. Nothing of it is left to a later host, whose
// close answers for its own work alone.
TEST(TheHostsEndTest, WhatAStartsOwnTaskThrowsOnceItClosedTheHostIsLoggedAndLeftToNoLaterHost)
{
    const std::wstring logged = L"threw after the host closed: thrown once closed";
    // A call posted once the host closed outlives it only where the application object is not the
    // host's own, as in kvhost.
    const struct {
        const char* then;
        bool applicationOfItsOwn;
        std::function<void()> act;
    } afterTheClose[] = {
        {"throws", false, [] { throw std::runtime_error("thrown once closed"); }},
        {"queues a task that throws", false,
         [] {
             Kr::Application::get()->tasks()->add(
                 Kr::LambdaTask::make("throws", [] { throw std::runtime_error("thrown once closed"); }));
         }},
        {"queues an event that throws", false, [] { queueAnEventThatThrows("thrown once closed"); }},
        {"posts a call that throws", true, [] { postACallThatThrows("thrown once closed"); }},
    };
    for (const auto& [then, applicationOfItsOwn, act] : afterTheClose)
        for (const bool byALine : {true, false}) {
            SCOPED_TRACE(then);
            SCOPED_TRACE(byALine ? "started by a line" : "started by a caller of the definition");
            static int argc = 1;
            static char name[] = "TheHostsEndTest";
            static char* argv[] = {name, nullptr};
            std::optional<QCoreApplication> application;
            if (applicationOfItsOwn)
                application.emplace(argc, argv);
            const auto before = linesLoggedHolding(logged);
            std::vector<std::string> closeAnswer{"not closed"};
            std::string started = "not started";
            {
                KvHost::Host host;
                ASSERT_NE(host.openSampleDesign(), nullptr);
                KvTest::TestCommandDefinition closes(
                    L"ClosesThenThrowsCommand",
                    [&, act = act](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
                        Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("closes, then acts", [&] {
                            closeAnswer = closed(host);
                            act();
                        }));
                        return new KvTest::HeldCommand(definition, context);
                    });
                started = startedBy(byALine, host, closes);
            }
            EXPECT_EQ(started, byALine ? "" : "nothing");
            EXPECT_EQ(closeAnswer, std::vector<std::string>{});
            EXPECT_EQ(linesLoggedHolding(logged) - before, 1);
            EXPECT_TRUE(Kr::Application::get()->queuedTasks().empty());
            EXPECT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 0u);

            KvHost::Host later;
            EXPECT_EQ(closed(later), std::vector<std::string>{});
        }
}

// The same task under a caller of the definition, where the host is not there to hear the throw as
// it goes: the task destroyed the host, or closed it, and a later host begins while the closed one is
// still there. The throw is still the closed host's work: the later host runs it before it begins,
// its throw said in the log, once, and its own close answers for its own work alone.
TEST(TheHostsEndTest, WhatAStartsOwnTaskThrowsOnceItEndedTheHostIsLoggedAsALaterHostBegins)
{
    const std::wstring logged = L"threw after the host closed: thrown once the host ended";
    for (const bool destroys : {true, false}) {
        SCOPED_TRACE(destroys ? "the task destroys the host" : "the task closes the host, which is still there");
        const auto before = linesLoggedHolding(logged);
        auto host = std::make_unique<KvHost::Host>();
        ASSERT_NE(host->openSampleDesign(), nullptr);
        KvTest::TestCommandDefinition ends(
            L"EndsTheHostCommand", [&](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
                Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("ends the host, then throws", [&] {
                    if (destroys)
                        host.reset();
                    else
                        EXPECT_EQ(closed(*host), std::vector<std::string>{});
                    throw std::runtime_error("thrown once the host ended");
                }));
                return new KvTest::HeldCommand(definition, context);
            });
        EXPECT_EQ(startedBy(false, *host, ends), "nothing");
        {
            KvHost::Host later;
            EXPECT_EQ(linesLoggedHolding(logged) - before, 1);
            EXPECT_TRUE(Kr::Application::get()->queuedTasks().empty());
            EXPECT_EQ(closed(later), std::vector<std::string>{});
        }
        host.reset();
        EXPECT_EQ(linesLoggedHolding(logged) - before, 1);
    }
}

namespace {

/// Queues a task that throws WHAT.
void queueAThrow(const std::string& what)
{
    Kr::Application::get()->tasks()->add(Kr::LambdaTask::make("throws", [what] { throw std::runtime_error(what); }));
}

/// In a process where no host has closed yet: a throw queued before the first host is answered by
/// that host's close as its own, and one queued once it has closed is said in the log as a later host
/// begins, whose close answers nothing of it. Exits 0 when both hold, saying on standard error what
/// did not.
[[noreturn]] void beginAHostBeforeAndAfterOneClosed()
{
    const auto logged = [](const std::string& what) {
        return linesLoggedHolding(L"running the tasks left threw after the host closed: " + Kr::fromUtf8(what));
    };
    bool held = true;
    const auto expect = [&held](bool holds, const char* what) {
        if (!holds)
            std::fprintf(stderr, "%s\n", what);
        held = held && holds;
    };
    queueAThrow("queued before any host");
    {
        KvHost::Host first;
        expect(first.close() == std::vector<std::wstring>{L"running the tasks left threw: queued before any host"},
               "the first host's close did not answer the work queued before it");
    }
    expect(logged("queued before any host") == 0, "the work queued before the first host was logged");
    queueAThrow("queued once a host closed");
    {
        KvHost::Host later;
        expect(logged("queued once a host closed") == 1, "the later host began without saying what was left");
        expect(later.close().empty(), "the later host's close answered what was left before it");
    }
    std::fflush(nullptr);
    std::_Exit(held ? 0 : 1);
}

} // namespace

// Work queued before the first host of the process is that host's, as what a line queues is the
// line's: its close answers what that work throws. Once a host has closed, what waits as a later host
// begins is taken as the closed host's, which the later host cannot tell from work queued meanwhile:
// it is said in the log as the later host begins. The test begins in a process of its own, where no
// host has closed yet.
TEST(TheHostsEndTest, WorkQueuedBeforeTheFirstHostIsItsOwnAndWorkLeftOnceAHostClosedIsLoggedAsALaterBegins)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(beginAHostBeforeAndAfterOneClosed(), testing::ExitedWithCode(0), "");
}

// A listener that throws out of the close of a document keeps the host's call from nothing: a close
// that a listener refuses gives the document's sessions back, which may be made current again, and a
// close that went through has the window show the next design; either way the work left is drained
// before the throw goes on, once.
TEST(TheHostsEndTest, AListenerThatThrowsOutOfADocumentsCloseLeavesTheHostsCloseWhole)
{
    const struct {
        const char* name;
        AtTheClose::Moment moment;
        bool refuses;
    } roads[] = {
        {"RefusedAsItCloses", AtTheClose::Closing, true},
        {"ThrownAsItCloses", AtTheClose::Closing, false},
        {"ThrownOnceItClosed", AtTheClose::Closed, false},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        KvHost::Host host;
        Kr::Document* next = host.openSampleDesign(L"Next");
        Kr::Document* closing = host.openSampleDesign(L"Closing");
        ASSERT_NE(next, nullptr);
        ASSERT_NE(closing, nullptr);
        Kv::AssetSession* session = Kv::SessionMgr::assetSession(closing->activeAsset());
        ASSERT_EQ(host.activeSession(), session);

        ThrowsOnceLeavingWork failure("the close's failure");
        const AtTheClose listener(closing, road.moment, [&](Kr::DocumentClosingEvent* event) {
            if (event && road.refuses && failure.runs == 0)
                event->veto(true);
            failure();
        });
        const std::string thrown = whatThrows([&] { host.closeDocument(closing); });
        EXPECT_EQ(failure.runs, 1) << "the road was reached";
        EXPECT_EQ(thrown, "the close's failure");
        EXPECT_TRUE(failure.drained) << "the work left was drained";
        if (road.refuses) {
            ASSERT_TRUE(Kr::DocumentMgr::get().isValid(closing)) << "the close was refused";
            EXPECT_FALSE(session->isClosing()) << "its session was given back";
            ASSERT_TRUE(host.setCurrent(next));
            EXPECT_TRUE(host.setCurrent(closing)) << "it may be made current again";
            EXPECT_EQ(host.activeSession(), session);
        } else {
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(closing));
            EXPECT_EQ(host.activeSession(), Kv::SessionMgr::assetSession(next->activeAsset()))
                << "the next design is shown";
        }
        EXPECT_TRUE(host.close().empty());
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    }
}

namespace {

/// The adapter of a design that runs client code as it goes, once its document has gone.
struct ActsAsItGoes final : DesignAdapter {
    ~ActsAsItGoes() override
    {
        if (act)
            act();
    }
    std::function<void()> act;
};

/// Gives the design an asset whose adapter, as it goes once the design's document has gone, opens
/// another document, "Fresh", at that document's address, where the allocator hands freed memory
/// straight back: FRESH names it then.
void opensAnotherAtItsAddressAsItGoes(Kr::Document* design, Kr::Document*& fresh)
{
    const void* closedAt = design;
    auto recorder = std::make_unique<ActsAsItGoes>();
    recorder->act = [closedAt, &fresh] {
        fresh = KvTest::openWhereOneClosed(closedAt, [] { return Kr::DocumentMgr::get().createDocument(L"Fresh"); });
    };
    design->createAsset(L"Recorder", "RecorderType")->adapter(std::move(recorder));
}

} // namespace

// A listener that throws once a document closed, the document gone by the time its close returns,
// while what goes with it opens another document at its address: the host tells the close from the
// document it closed, not from what stands at its address, and so shows the next design.
TEST(TheHostsEndTest, ACloseThatThrowsWhileADocumentComesAtTheClosedOnesAddressShowsTheNextDesign)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "TheHostsEndTest.ACloseThatThrowsWhileADocumentComesAtTheClosedOnesAddressShowsTheNextDesign",
        KvTest::freedMemoryHandedBack()));
}

KV_INSTANCE_BODY(TheHostsEndTest, ACloseThatThrowsWhileADocumentComesAtTheClosedOnesAddressShowsTheNextDesign)
{
    KvHost::Host host;
    Kr::Document* next = host.openSampleDesign(L"Next");
    Kr::Document* closing = host.openSampleDesign(L"Closing");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(closing, nullptr);
    Kr::Document* fresh = nullptr;
    opensAnotherAtItsAddressAsItGoes(closing, fresh);
    ThrowsOnceLeavingWork failure("the close's failure");
    const AtTheClose listener(closing, AtTheClose::Closed, [&](Kr::DocumentClosingEvent*) { failure(); });

    const std::string thrown = whatThrows([&] { host.closeDocument(closing); });
    EXPECT_EQ(failure.runs, 1) << "the road was reached";
    EXPECT_EQ(thrown, "the close's failure");
    ASSERT_NE(fresh, nullptr) << "a document came at the closed one's address";
    EXPECT_TRUE(failure.drained) << "the work left was drained";
    EXPECT_EQ(host.activeSession(), Kv::SessionMgr::assetSession(next->activeAsset())) << "the next design is shown";
    EXPECT_TRUE(host.close().empty());
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
}

// The same as the host ends: the document that came at the closed one's address is closed in turn,
// not taken for the one closed, which a listener would have kept open.
TEST(TheHostsEndTest, AnEndWhoseCloseThrowsWhileADocumentComesAtTheClosedOnesAddressClosesThatOneToo)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "TheHostsEndTest.AnEndWhoseCloseThrowsWhileADocumentComesAtTheClosedOnesAddressClosesThatOneToo",
        KvTest::freedMemoryHandedBack()));
}

KV_INSTANCE_BODY(TheHostsEndTest, AnEndWhoseCloseThrowsWhileADocumentComesAtTheClosedOnesAddressClosesThatOneToo)
{
    KvHost::Host host;
    Kr::Document* closing = host.openSampleDesign(L"Closing");
    ASSERT_NE(closing, nullptr);
    Kr::Document* fresh = nullptr;
    opensAnotherAtItsAddressAsItGoes(closing, fresh);
    ThrowsOnceLeavingWork failure("the close's failure");
    const AtTheClose listener(closing, AtTheClose::Closed, [&](Kr::DocumentClosingEvent*) { failure(); });

    std::vector<std::string> failures;
    for (const std::wstring& each : host.close())
        failures.push_back(Kr::toUtf8(each));
    // The listener hears of the address, which the newcomer's close names again.
    EXPECT_GE(failure.runs, 1) << "the road was reached";
    EXPECT_NE(fresh, nullptr) << "a document came at the closed one's address";
    EXPECT_EQ(failures, std::vector<std::string>{"closing the document Closing threw: the close's failure"});
    EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
    EXPECT_FALSE(host.documentsLeftOpen());
}

// A line that closes the sample design, another document coming at its address, leaves kvhost no
// design to print: the sample is known by the design itself, not by what lies at its address.
TEST(TheHostsEndTest, KvhostPrintsNoDesignWhereALineClosedTheSampleAndAnotherCameAtItsAddress)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "TheHostsEndTest.KvhostPrintsNoDesignWhereALineClosedTheSampleAndAnotherCameAtItsAddress",
        KvTest::freedMemoryHandedBack()));
}

KV_INSTANCE_BODY(TheHostsEndTest, KvhostPrintsNoDesignWhereALineClosedTheSampleAndAnotherCameAtItsAddress)
{
    Kr::Document* fresh = nullptr;
    const Kr::FunctionTextCommand reopens(
        L"Test", L"Reopen", L"Close the sample design and open another", [&fresh](const Kr::TextCommandParameters&) {
            Kr::Document* sample = Kr::DocumentMgr::get().document(0);
            const void* closedAt = sample;
            Kr::DocumentMgr::get().closeDocument(sample);
            fresh =
                KvTest::openWhereOneClosed(closedAt, [] { return Kr::DocumentMgr::get().createDocument(L"Fresh"); });
            return Kr::TextCommandResult();
        });
    const QString transcript = KvTest::writeTempFile("reopens.txt", "Test.Reopen\n");
    std::string program = "kvhost", file = transcript.toStdString();
    char* argv[] = {program.data(), file.data(), nullptr};
    testing::internal::CaptureStdout();
    const int code = KvHost::runProgram(2, argv);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(fresh, nullptr) << "a document came at the sample's address";
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(contains(out, "Design ")) << out;
}

namespace {

/// Throws once as any document has closed, having left work.
class ThrowsOnceAnyClosed final : public Kr::DocumentEventSite {
public:
    ThrowsOnceAnyClosed() { Kr::DocumentEventSource::get().subscribe(this, {}, true); }
    ~ThrowsOnceAnyClosed() override { Kr::DocumentEventSource::get().unsubscribe(this, {}); }
    ThrowsOnceAnyClosed(const ThrowsOnceAnyClosed&) = delete;
    ThrowsOnceAnyClosed& operator=(const ThrowsOnceAnyClosed&) = delete;
    ThrowsOnceLeavingWork failure{"the closed listener's failure"};

private:
    void documentClosed(Kr::DocumentEvent* /*event*/) override { failure(); }
};

/// Closes the only open document through the document manager, past what the close throws where
/// SWALLOWS.
void closeTheOnlyDocument(bool swallows)
{
    if (Kr::DocumentMgr::get().documents() != 1)
        return;
    Kr::Document* document = Kr::DocumentMgr::get().document(0);
    if (!swallows) {
        Kr::DocumentMgr::get().closeDocument(document);
        return;
    }
    try {
        Kr::DocumentMgr::get().closeDocument(document);
    } catch (...) {
    }
}

} // namespace

// A listener of the closed event that throws ends that event before the host hears of the close:
// the design itself tells the host that it went. One that a listener of its window's activation
// closes is answered null and written no more, whether the closer lets the throw through or not.
TEST(TheHostsEndTest, ADesignClosedAsItsWindowIsActivatedPastAClosedListenersThrowIsAnsweredNull)
{
    for (const auto& [sample, swallows] :
         {std::pair(false, false), std::pair(false, true), std::pair(true, false), std::pair(true, true)}) {
        SCOPED_TRACE(sample ? "the sample design" : "an empty design");
        SCOPED_TRACE(swallows ? "the closer swallows the throw" : "the throw goes through the closer");
        deactivateThePrimaryWindowAnEarlierHostLeft();
        KvHost::Host host;
        ThrowsOnceAnyClosed throwsClosed;
        int activations = 0;
        const AtEachActivation listener([&] {
            if (activations++ == 0)
                closeTheOnlyDocument(swallows);
        });
        Kr::Document* answer = reinterpret_cast<Kr::Document*>(1);
        const std::string thrown =
            whatThrows([&] { answer = sample ? host.openSampleDesign(L"Opened") : host.openDocument(L"Opened"); });
        EXPECT_EQ(throwsClosed.failure.runs, 1) << "the road was reached";
        EXPECT_EQ(thrown, swallows ? "nothing" : "the closed listener's failure");
        if (swallows) {
            EXPECT_EQ(answer, nullptr) << "the design closed";
        }
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
        EXPECT_TRUE(throwsClosed.failure.drained);
        EXPECT_TRUE(host.close().empty());
    }
}

// The same, the sample closed by a listener of its plate's first value: its other values are not
// written into the design that went.
TEST(TheHostsEndTest, ASampleClosedAsItsPlateIsNamedPastAClosedListenersThrowIsWrittenNoMore)
{
    for (const bool swallows : {false, true}) {
        SCOPED_TRACE(swallows ? "the closer swallows the throw" : "the throw goes through the closer");
        KvHost::Host host;
        ThrowsOnceAnyClosed throwsClosed;
        int changes = 0;
        const AtEachEntityChange listener([&] {
            if (changes++ == 0)
                closeTheOnlyDocument(swallows);
        });
        Kr::Document* answer = reinterpret_cast<Kr::Document*>(1);
        const std::string thrown = whatThrows([&] { answer = host.openSampleDesign(L"Opened"); });
        EXPECT_EQ(throwsClosed.failure.runs, 1) << "the road was reached";
        EXPECT_EQ(changes, 1) << "nothing more was written into the closed design";
        EXPECT_EQ(thrown, swallows ? "nothing" : "the closed listener's failure");
        if (swallows) {
            EXPECT_EQ(answer, nullptr) << "the design closed";
        }
        EXPECT_EQ(Kr::DocumentMgr::get().documents(), 0u);
        EXPECT_TRUE(host.close().empty());
    }
}

// The same, the closer opening another document that comes at the closed design's address: the host
// answers null and writes nothing into the newcomer.
TEST(TheHostsEndTest, ASampleClosedPastAClosedListenersThrowWithAnotherAtItsAddressIsAnsweredNull)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "TheHostsEndTest.ASampleClosedPastAClosedListenersThrowWithAnotherAtItsAddressIsAnsweredNull",
        KvTest::freedMemoryHandedBack()));
}

KV_INSTANCE_BODY(TheHostsEndTest, ASampleClosedPastAClosedListenersThrowWithAnotherAtItsAddressIsAnsweredNull)
{
    KvHost::Host host;
    ThrowsOnceAnyClosed throwsClosed;
    Kr::Document* fresh = nullptr;
    int activations = 0;
    const AtEachActivation listener([&] {
        if (activations++ != 0 || Kr::DocumentMgr::get().documents() != 1)
            return;
        const void* closedAt = Kr::DocumentMgr::get().document(0);
        closeTheOnlyDocument(true);
        fresh = KvTest::openWhereOneClosed(closedAt, [] { return Kr::DocumentMgr::get().createDocument(L"Fresh"); });
    });
    Kr::Document* answer = reinterpret_cast<Kr::Document*>(1);
    const std::string thrown = whatThrows([&] { answer = host.openSampleDesign(L"Opened"); });
    EXPECT_EQ(throwsClosed.failure.runs, 1) << "the road was reached";
    ASSERT_NE(fresh, nullptr) << "a document came at the closed one's address";
    EXPECT_EQ(thrown, "nothing");
    EXPECT_EQ(answer, nullptr) << "the design closed";
    EXPECT_EQ(fresh->assets().size(), 0u) << "nothing was written into the newcomer";
    EXPECT_TRUE(host.close().empty());
}

// A line that a listener runs inside a call of the host answers for its own work alone: a task that
// the call's work queued before it, run where the line's command runs the task lists, or a call that
// it queued before it, which the line's own drain delivers, is the call's, whose drain keeps what it
// throws for close, once; the line keeps its command's answer.
TEST(TheHostsEndTest, ALineRunByAListenerInsideAHostCallLeavesWhatWasQueuedBeforeToThatCall)
{
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    enum class Call {
        CloseDocument,
        Close,
        OpenDocument,
        OpenSampleDesign,
        SetCurrent,
        SwitchWindow,
        CancelRunningCommand,
        CancelOpenCommands,
        AddAddIn
    };
    const struct {
        Call call;
        const char* name;
    } calls[] = {
        {Call::CloseDocument, "closeDocument"},
        {Call::Close, "close"},
        {Call::OpenDocument, "openDocument"},
        {Call::OpenSampleDesign, "openSampleDesign, its plate"},
        {Call::SetCurrent, "setCurrent"},
        {Call::SwitchWindow, "switchWindow"},
        {Call::CancelRunningCommand, "cancelRunningCommand"},
        {Call::CancelOpenCommands, "cancelOpenCommands"},
        {Call::AddAddIn, "addAddIn, the add-in's initialize"},
    };
    struct RunsALine final : Kr::IAddIn {
        std::function<void()> initialized, terminated;
        void initialize() override { initialized(); }
        void terminate() override { terminated(); }
    };
    for (const auto& [work, queue] : workThatThrows("queued before the line"))
        for (const auto& each : calls) {
            SCOPED_TRACE(work);
            SCOPED_TRACE(each.name);
            KvHost::Host host;
            Kr::Document* sample = host.openSampleDesign();
            ASSERT_NE(sample, nullptr);
            bool armed = false;
            std::string nested = "not run";
            // The listener queues the earlier work, then runs a line.
            const auto runALine = [&] {
                if (!std::exchange(armed, false))
                    return;
                queue();
                nested = Kr::toUtf8(host.run(L"Commands.Start SelectCommand").message());
            };
            AtTheClose atTheClose(sample, AtTheClose::Closing, [&](Kr::DocumentClosingEvent*) {
                if (each.call == Call::CloseDocument || each.call == Call::Close)
                    runALine();
            });
            ClosesTheHostAsADesignOpens asADocumentOpens(OpeningStep::DocumentMade, runALine);
            ClosesTheHostAsADesignOpens asThePlateComes(OpeningStep::PlateMade, runALine);
            ActsAtASwitch atASwitch(each.call == Call::CancelRunningCommand || each.call == Call::CancelOpenCommands
                                        ? SwitchRoad::End
                                    : each.call == Call::SetCurrent ? SwitchRoad::LeaveSession
                                                                    : SwitchRoad::Activated,
                                    runALine);
            RunsALine addIn;
            addIn.initialized = [&] {
                if (each.call == Call::AddAddIn)
                    runALine();
            };
            addIn.terminated = [] {};
            switch (each.call) {
            case Call::SetCurrent: ASSERT_NE(host.openSampleDesign(L"Another"), nullptr); break;
            case Call::SwitchWindow:
                host.switchWindow(1);
                ASSERT_NE(host.openSampleDesign(L"In the second window"), nullptr);
                host.switchWindow(0);
                break;
            case Call::CancelRunningCommand:
            case Call::CancelOpenCommands: ASSERT_TRUE(host.run(L"Commands.Start HeldCommand").succeeded()); break;
            default: break;
            }
            std::vector<std::string> answer;
            // Each listener acts in its own call alone.
            armed = true;
            asADocumentOpens.armed = each.call == Call::OpenDocument;
            asThePlateComes.armed = each.call == Call::OpenSampleDesign;
            atASwitch.armed = each.call == Call::SetCurrent || each.call == Call::SwitchWindow
                           || each.call == Call::CancelRunningCommand || each.call == Call::CancelOpenCommands;
            switch (each.call) {
            case Call::CloseDocument: EXPECT_TRUE(host.closeDocument(sample)); break;
            case Call::Close: answer = closed(host); break;
            case Call::OpenDocument: EXPECT_NE(host.openDocument(L"Another"), nullptr); break;
            case Call::OpenSampleDesign: EXPECT_NE(host.openSampleDesign(L"Another"), nullptr); break;
            case Call::SetCurrent: EXPECT_TRUE(host.setCurrent(sample)); break;
            case Call::SwitchWindow: host.switchWindow(1); break;
            case Call::CancelRunningCommand: host.cancelRunningCommand(); break;
            case Call::CancelOpenCommands:
                EXPECT_EQ(host.cancelOpenCommands(), std::vector<std::wstring>{L"HeldCommand"});
                break;
            case Call::AddAddIn: EXPECT_EQ(host.addAddIn(&addIn), L""); break;
            }
            armed = false;
            const std::string ranInTheCall = nested;
            if (each.call != Call::Close)
                answer = closed(host);
            EXPECT_EQ(ranInTheCall, "") << "the listener's line keeps its command's answer";
            EXPECT_EQ(answer, std::vector<std::string>{"running the tasks left threw: queued before the line"});
        }
}

// Its own work the line answers for: a task or a call that its command queues throws in the line's
// drain and fails the line, whether a listener of the host's call runs it or a call queued before
// that call, which the call's drain delivers; that drain keeps nothing of it for close. Inside the
// host's own close, whose failures the close answers, the line keeps its command's answer and the
// close says what the work threw, once.
TEST(TheHostsEndTest, ALineRunInsideAHostCallAnswersForTheWorkItsCommandQueues)
{
    for (const auto& [work, queue] : workThatThrows("the line's own"))
        for (const bool byAQueuedCall : {false, true})
            for (const bool inTheClose : {false, true}) {
                SCOPED_TRACE(work);
                SCOPED_TRACE(runBy(byAQueuedCall));
                SCOPED_TRACE(inTheClose ? "the host's close" : "closeDocument");
                const Kr::FunctionTextCommand queues(L"Queues", L"Work", L"queues work that throws",
                                                     [&queue](const Kr::TextCommandParameters&) {
                                                         queue();
                                                         return Kr::TextCommandResult();
                                                     });
                KvHost::Host host;
                Kr::Document* sample = host.openSampleDesign();
                ASSERT_NE(sample, nullptr);
                std::string nested = "not run";
                const auto runALine = [&] { nested = Kr::toUtf8(host.run(L"Queues.Work").message()); };
                const AtTheClose atTheClose = runningOnceAtTheClose(sample, byAQueuedCall, runALine);
                if (inTheClose) {
                    EXPECT_EQ(closed(host), std::vector<std::string>{"running the tasks left threw: the line's own"});
                    EXPECT_EQ(nested, "");
                } else {
                    EXPECT_TRUE(host.closeDocument(sample));
                    EXPECT_EQ(nested, "running the tasks the line left threw: the line's own");
                    EXPECT_EQ(closed(host), std::vector<std::string>{});
                }
            }
}

namespace {

/// Waits while the host is open, and throws at its first run once it has closed.
class ThrowsOnceTheHostClosed final : public Kr::Task {
public:
    explicit ThrowsOnceTheHostClosed(const bool& hostClosed)
        : m_hostClosed(hostClosed)
    {
    }
    bool onExecute() override
    {
        if (m_hostClosed)
            throw std::runtime_error("waited past the close");
        waiting();
        return false;
    }

private:
    const bool& m_hostClosed;
};

} // namespace

// A line run by the work of another line whose own command closes the host drains the work left
// after the close as the host's calls do then: what a task of the other line's work, which waited
// through the close, throws there goes to the log, once, and neither line answers it.
TEST(TheHostsEndTest, WhatTheEarlierWorkThrowsOnceALineItRanClosedTheHostGoesToTheLog)
{
    const std::wstring logged = L"threw after the host closed: waited past the close";
    const auto timesLogged = [&logged] { return linesLoggedHolding(logged); };
    for (const bool byALine : {true, false}) {
        SCOPED_TRACE(byALine ? "run by a line's work" : "run by the time after a line");
        const auto before = timesLogged();
        bool hostClosed = false;
        std::string nested = "not run";
        std::vector<std::string> outer;
        {
            KvHost::Host host;
            ASSERT_NE(host.openSampleDesign(), nullptr);
            const Kr::FunctionTextCommand closes(L"Closing", L"TheHost", L"closes the host",
                                                 [&](const Kr::TextCommandParameters&) {
                                                     EXPECT_TRUE(closed(host).empty());
                                                     hostClosed = true;
                                                     return Kr::TextCommandResult();
                                                 });
            auto* tasks = Kr::Application::get()->tasks();
            tasks->add(new ThrowsOnceTheHostClosed(hostClosed));
            tasks->add(Kr::LambdaTask::make("runs a line",
                                            [&] { nested = Kr::toUtf8(host.run(L"Closing.TheHost").message()); }));
            if (byALine)
                outer.push_back(Kr::toUtf8(host.run(L"Commands.Start SelectCommand").message()));
            else
                for (const std::wstring& thrown : host.runTasksLeft())
                    outer.push_back(Kr::toUtf8(thrown));
        }
        EXPECT_TRUE(hostClosed) << "the road was reached";
        EXPECT_EQ(nested, "");
        EXPECT_EQ(outer, byALine ? std::vector<std::string>{""} : std::vector<std::string>{});
        EXPECT_EQ(timesLogged() - before, 1);
        EXPECT_TRUE(Kr::Application::get()->queuedTasks().empty());
    }
}

// The same, the listener told by close itself rather than by a call that close makes: a listener
// of the primary window's deactivation, as the end leaves the windows with a design kept open,
// runs a line; what the task queued before it throws is the close's, answered once.
TEST(TheHostsEndTest, ALineRunByAListenerOfTheEndsOwnLeavingOfTheWindowsLeavesWhatWasQueuedBeforeToTheClose)
{
    std::string nested = "not run";
    KvHost::Host* closing = nullptr;
    ActsAtASwitch atTheLeaving(SwitchRoad::LeaveSession, [&nested, &closing] {
        Kr::Application::get()->tasks()->add(
            Kr::LambdaTask::make("throws", [] { throw std::runtime_error("queued before the line"); }));
        nested = Kr::toUtf8(closing->run(L"Commands.Start SelectCommand").message());
    });
    KeptDesigns kept;
    {
        KvHost::Host host;
        closing = &host;
        ASSERT_NO_FATAL_FAILURE(kept.open(host, {0}));
        atTheLeaving.armed = true;
        const std::vector<std::string> answer = closed(host);
        EXPECT_TRUE(atTheLeaving.acted) << "the road was reached";
        EXPECT_EQ(nested, "") << "the listener's line keeps its command's answer";
        EXPECT_EQ(answer, std::vector<std::string>{"running the tasks left threw: queued before the line"});
        kept.expectNoneRunning();
    }
}

// The same, the listener told by a step of close itself that runs client code: the end of a command
// without a document as the end ends their manager, the cancel of a message left open, or the goodbye
// of a wrapper of a design kept open as the end releases the wrappers. The line's command runs the
// task lists, where the task queued before it throws: the close answers it once, and the line
// nothing of it.
TEST(TheHostsEndTest, ALineRunByAListenerOfAStepOfTheEndLeavesWhatWasQueuedBeforeToTheClose)
{
    const KvTest::TestCommandDefinition held(L"HeldCommand");
    const Kr::FunctionTextCommand runsTheTasks(L"Tasks", L"Run", L"runs the task lists",
                                               [](const Kr::TextCommandParameters&) {
                                                   Kr::Application::get()->tasks()->executeAll();
                                                   return Kr::TextCommandResult();
                                               });
    const Kr::EntityMetaType* plates = Kr::EntityMetaType::find(KvHost::Host::plateType());
    const struct WrapsPlates {
        const Kr::EntityMetaType* plates;
        Kv::EntityManager::Factory previous;
        ~WrapsPlates() { Kv::EntityManager::unregisterFactory(plates, previous); }
    } wrapsPlates{plates,
                  Kv::EntityManager::registerFactory(
                      plates, [](const Kr::PassiveRef<Kr::Entity>& entity, Kv::EntityManager* manager,
                                 Pw::DataCatalog* catalog) { return new Kv::EntityDM(entity, manager, catalog); })};
    enum class Step { EndingTheCommandsWithoutADocument, CancellingAMessage, ReleasingTheWrappers };
    for (const Step step :
         {Step::EndingTheCommandsWithoutADocument, Step::CancellingAMessage, Step::ReleasingTheWrappers}) {
        SCOPED_TRACE(step == Step::EndingTheCommandsWithoutADocument ? "ending the commands without a document"
                     : step == Step::CancellingAMessage              ? "cancelling a message"
                                                                     : "releasing the wrappers");
        std::string nested = "not run";
        KvHost::Host* closing = nullptr;
        const auto runALine = [&nested, &closing] {
            if (!closing || nested != "not run")
                return;
            Kr::Application::get()->tasks()->add(
                Kr::LambdaTask::make("throws", [] { throw std::runtime_error("queued before the line"); }));
            nested = Kr::toUtf8(closing->run(L"Tasks.Run").message());
        };
        ActsAtASwitch atTheEnd(SwitchRoad::End, runALine);
        const struct HearsMessagesGo {
            const void* key;
            ~HearsMessagesGo() { Kv::MessageManager::get().messageRemovedNotification->unsubscribe(key); }
        } hearsMessagesGo{&nested};
        Kv::MessageManager::get().messageRemovedNotification->subscribe(&nested, [&runALine](Kv::Message* removed) {
            if (removed->key() == L"RunsALine")
                runALine();
        });
        KeptDesigns kept;
        {
            KvHost::Host host;
            QPointer<Kv::EntityDM> wrapper;
            switch (step) {
            case Step::EndingTheCommandsWithoutADocument:
                ASSERT_TRUE(host.run(L"Commands.Start HeldCommand").succeeded());
                ASSERT_EQ(Kv::CommandMgr::get()->commandStack().size(), 1u);
                atTheEnd.armed = true;
                break;
            case Step::CancellingAMessage:
                Kv::MessageManager::get().addMessage(
                    Kv::Message::make(L"Runs a line as it goes", L"RunsALine", Kv::Message::Severity::Warning, L"Line",
                                      2, Kv::Message::Sensitivity::Default, {L"OK"}, nullptr));
                break;
            case Step::ReleasingTheWrappers:
                ASSERT_NO_FATAL_FAILURE(kept.open(host, {0}));
                wrapper = Kv::EntityManager::createDataModel(
                    Kr::PassiveRef<Kr::Entity>(kept.documents.front()->activeAsset()->entities().front()),
                    kept.sessions.front()->dataCatalog());
                ASSERT_FALSE(wrapper.isNull());
                QObject::connect(wrapper.data(), &QObject::destroyed, runALine);
                break;
            }
            closing = &host;
            const std::vector<std::string> answer = closed(host);
            closing = nullptr;
            EXPECT_NE(nested, "not run") << "the road was reached";
            EXPECT_EQ(nested, "") << nested;
            EXPECT_EQ(answer, std::vector<std::string>{"running the tasks left threw: queued before the line"});
            EXPECT_TRUE(Kr::Application::get()->queuedTasks().empty());
        }
    }
}

// A line run inside a line that a listener of a host call runs, or a call the host's call delivers:
// what was queued before the outer line goes to the host's call, what each line's command queued
// fails that line alone.
TEST(TheHostsEndTest, ALineInsideALineInsideAHostCallLeavesWhatWasQueuedBeforeTheOuterToThatCall)
{
    for (const bool byAQueuedCall : {false, true}) {
        SCOPED_TRACE(runBy(byAQueuedCall));
        KvHost::Host host;
        Kr::Document* sample = host.openSampleDesign();
        ASSERT_NE(sample, nullptr);
        std::string inner = "not run";
        const Kr::FunctionTextCommand innerCommand(L"Queues", L"Inner", L"", [](const Kr::TextCommandParameters&) {
            postACallThatThrows("the inner line's own");
            return Kr::TextCommandResult();
        });
        const Kr::FunctionTextCommand outerCommand(L"Queues", L"Outer", L"", [&](const Kr::TextCommandParameters&) {
            postACallThatThrows("the outer line's own");
            inner = Kr::toUtf8(host.run(L"Queues.Inner").message());
            return Kr::TextCommandResult();
        });
        std::string outer = "not run";
        const auto runALine = [&] {
            postACallThatThrows("queued before the outer line");
            outer = Kr::toUtf8(host.run(L"Queues.Outer").message());
        };
        const AtTheClose atTheClose = runningOnceAtTheClose(sample, byAQueuedCall, runALine);
        EXPECT_TRUE(host.closeDocument(sample));
        EXPECT_EQ(inner, "running the tasks the line left threw: the inner line's own");
        EXPECT_EQ(outer, "running the tasks the line left threw: the outer line's own");
        EXPECT_EQ(closed(host), std::vector<std::string>{"running the tasks left threw: queued before the outer line"});
    }
}

// A line whose drain gives up, before its own mark came, on the calls queued before it leaves no
// mark behind for the next line, which the same frame runs at the same address: what was queued
// between the two is still the earlier work's, and the second line answers for its own.
TEST(TheHostsEndTest, ALineWhoseDrainGaveUpBeforeItsMarkLeavesNoMarkToTheNextLine)
{
    const Kr::FunctionTextCommand own(L"Queues", L"Own", L"", [](const Kr::TextCommandParameters&) {
        postACallThatThrows("the second line's own");
        return Kr::TextCommandResult();
    });
    for (const bool byAQueuedCall : {false, true}) {
        SCOPED_TRACE(runBy(byAQueuedCall));
        KvHost::Host host;
        Kr::Document* sample = host.openSampleDesign();
        ASSERT_NE(sample, nullptr);
        std::vector<std::string> nested;
        const auto runLines = [&] {
            // More throws than a drain's passes, so the first line's drain ends before its mark.
            for (int each = 0; each < 101; ++each)
                postACallThatThrows("before the first line");
            nested.push_back(Kr::toUtf8(host.run(L"Commands.Start SelectCommand").message()));
            postACallThatThrows("before the second line");
            nested.push_back(Kr::toUtf8(host.run(L"Queues.Own").message()));
        };
        const AtTheClose atTheClose = runningOnceAtTheClose(sample, byAQueuedCall, runLines);
        EXPECT_TRUE(host.closeDocument(sample));
        EXPECT_EQ(nested,
                  (std::vector<std::string>{"", "running the tasks the line left threw: the second line's own"}));
        EXPECT_EQ(closed(host),
                  (std::vector<std::string>{"running the tasks left threw 101 times: before the first line",
                                            "running the tasks left threw: before the second line"}));
    }
}
