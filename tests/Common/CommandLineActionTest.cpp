/*
 * Drives the registered command-line actions by name and checks what each leaves behind: queued
 * tasks, prefilled sign-in data, add-in requests, console lines or redirected standard streams.
 * The tests go through the fixture's run(), which looks an action up and executes it with one
 * unsplit parameter string. Actions write to objects shared by the whole process, so a test takes
 * a baseline first, clears the shared object, or puts the state back when it ends. Where an action
 * only queues work, the test looks at the queued task and does not run it.
 */
#include "AddIn/CommandLine/CommandLineRegistrations.h"
#include "AddIn/CommandLine/PostLoadTasks.h"

#include "Foundation/AddIns/AddInMgr.h"
#include "Foundation/AddIns/AppMgr.h"
#include "Foundation/AddIns/AutologinData.h"
#include "Foundation/AppLog.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/Console.h"
#include "Foundation/TextConversion.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// The library registers its actions while it loads; the tests use those. The tasks that a test's
// actions queue go unrun with it, rather than run in whichever test next lets the application idle.
class CommandLineActionTest : public testing::Test {
protected:
    // Tasks may already be waiting when a test starts. This snapshot of their pointers lets
    // TearDown tell them from the test's own and leave them queued.
    void SetUp() override { queuedBefore = firstTasks(); }
    void TearDown() override
    {
        // The loop walks a copy of the list, so remove() can change the real one meanwhile. A task
        // is destroyed only after remove() reports success.
        for (Kr::Task* task : firstTasks())
            if (std::find(queuedBefore.begin(), queuedBefore.end(), task) == queuedBefore.end()
                && Kr::Application::get()->tasks(false)->remove(task))
                task->destroy();
    }

    // A missing action records a failure and returns false instead of dereferencing null. A test
    // that expects false therefore still fails when the name is not registered.
    static bool run(const char* name, const std::wstring& parameters)
    {
        auto* action = Kr::CommandLineAction::find(name);
        EXPECT_NE(action, nullptr) << name;
        return action && action->execute(parameters);
    }

    static std::vector<Kr::Task*> firstTasks() { return Kr::Application::get()->tasks(false)->tasks(); }

    std::vector<Kr::Task*> queuedBefore;
};

TEST_F(CommandLineActionTest, TheEightActionsRegisterInLoadOrderWithTheirSettings)
{
    // One row of expected settings; a letter of 0 stands for an action that has no short form.
    struct Expected {
        const char* name;
        char letter;
        const wchar_t* description;
        Kr::CommandLineAction::EArgument argument;
        bool batch;
    };
    using A = Kr::CommandLineAction;
    // Rows are matched to actions() by index, so their order is part of what is checked: a new
    // action needs its row at the place where it registers.
    const Expected expected[] = {
        {"execute", 'e', L"<TextCommand> Execute the given text command after loading addins", A::Argument, true},
        {"enable", 0, L"<Addin1_AppName Addin2_AppName...> Enable the given addins (in double-quotes)", A::Argument,
         false},
        {"disable", 0, L"<Addin1_AppName Addin2_AppName...> Disable the given addins (in double-quotes)", A::Argument,
         false},
        {"print", 0, L"Not implemented yet", A::Argument, true},
        {"log", 0, L"<Log file> Save command-line output into a log file", A::Argument, false},
        {"Diagnostic", 'd', L"Dump out user's diagnostics data to a zip file via command-line", A::NoArgument, true},
        {"autologin", 0, L"username,password", A::Argument, false},
        {"autoregister", 0, L"firstname,lastname,email,password", A::Argument, false},
    };
    const auto actions = Kr::CommandLineAction::actions();
    // This has to stop the test on a mismatch, because the loop indexes expected by the number of
    // actions: a ninth action would read past the eighth row.
    ASSERT_EQ(actions.size(), std::size(expected));
    for (std::size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(actions[i]->name(), expected[i].name);
        EXPECT_EQ(actions[i]->letter(), expected[i].letter);
        EXPECT_EQ(actions[i]->description(), expected[i].description);
        EXPECT_EQ(actions[i]->argument(), expected[i].argument);
        EXPECT_EQ(actions[i]->batch(), expected[i].batch);
        EXPECT_FALSE(actions[i]->hidden());
    }
    // Indexes 0 and 5 are the rows of execute and Diagnostic above, the two with a letter.
    // Pointers are compared, so the lookup must give the registered object itself.
    EXPECT_EQ(Kr::CommandLineAction::findByLetter('e'), actions[0]);
    EXPECT_EQ(Kr::CommandLineAction::findByLetter('d'), actions[5]);
    // A registered query function is used in two ways: with a null id and a list it fills in the
    // type's interface ids, and with an id and no list it answers whether the type supports that
    // id.
    const auto executeQuery = Kr::InterfaceRegister::find("Kv::PostLoadExecuteTask");
    const auto diagnosticsQuery = Kr::InterfaceRegister::find("Kv::PostLoadDiagnosticsTask");
    ASSERT_TRUE(executeQuery && diagnosticsQuery);
    Kr::InterfaceList ids;
    executeQuery(nullptr, &ids);
    EXPECT_EQ(ids, Kv::PostLoadExecuteTask::staticInterfaceIds());
    EXPECT_TRUE(diagnosticsQuery(Kr::Task::interfaceId(), nullptr));
    EXPECT_FALSE(diagnosticsQuery(Kv::PostLoadExecuteTask::interfaceId(), nullptr));
}

TEST_F(CommandLineActionTest, ExecuteAndDiagnosticOnlyQueueOneTaskEach)
{
    const auto before = firstTasks().size();
    // The text is kept whole, redirection included: "> out.txt" is still there in the task, so
    // nothing has split the parameters at this stage.
    EXPECT_TRUE(run("execute", L"Some.Command 1 > out.txt"));
    ASSERT_EQ(firstTasks().size(), before + 1);
    auto* task = Kr::queryInterface<Kv::PostLoadExecuteTask>(firstTasks().back());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->text(), L"Some.Command 1 > out.txt");

    EXPECT_TRUE(run("Diagnostic", L""));
    ASSERT_EQ(firstTasks().size(), before + 2);
    EXPECT_NE(Kr::queryInterface<Kv::PostLoadDiagnosticsTask>(firstTasks().back()), nullptr);
}

TEST_F(CommandLineActionTest, PrefillTakesTokensInOrderAndIgnoresTheRest)
{
    struct Case {
        const char* action;
        const wchar_t* parameters;
        const wchar_t* username;
        const wchar_t* password;
        const wchar_t* firstname;
        const wchar_t* lastname;
        const wchar_t* email;
    };
    // Blanks and commas both separate tokens. "ann,s3cret extra" gives three, of which autologin
    // takes two and drops "extra". With autoregister, "Ann Lee" fills the first two of four fields
    // and leaves email and password empty. Quotes hold a token together and are removed, so "p w"
    // keeps its blank.
    const Case cases[] = {
        {"autologin", L"", L"", L"", L"", L"", L""},
        {"autologin", L"ann", L"ann", L"", L"", L"", L""},
        {"autologin", L"ann,s3cret extra", L"ann", L"s3cret", L"", L"", L""},
        {"autoregister", L"Ann Lee", L"", L"", L"Ann", L"Lee", L""},
        {"autoregister", L"Ann Lee ann@x.org pw more", L"", L"pw", L"Ann", L"Lee", L"ann@x.org"},
        {"autologin", L"\"Zoë Ö\" \"p w\"", L"Zoë Ö", L"p w", L"", L"", L""},
    };
    auto& data = Kr::AutologinData::get();
    for (const auto& c : cases) {
        SCOPED_TRACE(Kr::toUtf8(c.parameters));
        // The data outlives each case, so a value such as the username "ann" could otherwise still
        // be there in a later row that expects none.
        data.clear();
        EXPECT_TRUE(run(c.action, c.parameters));
        EXPECT_EQ(data.prefilledUsername(), c.username);
        EXPECT_EQ(data.prefilledPassword(), c.password);
        EXPECT_EQ(data.prefilledFirstname(), c.firstname);
        EXPECT_EQ(data.prefilledLastname(), c.lastname);
        EXPECT_EQ(data.prefilledEmail(), c.email);
    }
}

TEST_F(CommandLineActionTest, SignInSecretsReachNoLogConsoleOrFile)
{
    Kr::AppLogMgr::get().clear();
    Kr::ConsoleCapture console;
    // Each token contains "secret", so the single search below finds a leak of whichever one it
    // is.
    run("autologin", L"secretUser secretPass");
    run("autoregister", L"secretFirst secretLast secret@mail secretPass2");

    std::wstring everything;
    for (const auto& line : Kr::AppLogMgr::get().lines())
        everything += line.text + L'\n';
    for (const auto& line : console.lines())
        everything += line + L'\n';
    EXPECT_EQ(everything.find(L"secret"), std::wstring::npos) << Kr::toUtf8(everything);
    // The action lets go of its parameters once it has run.
    EXPECT_TRUE(Kr::CommandLineAction::find("autologin")->parameters().empty());
    EXPECT_TRUE(Kr::CommandLineAction::find("autoregister")->parameters().empty());
    // Shows that the values did arrive, since actions that did nothing would pass the search too.
    // The second action's password has replaced the first one's.
    EXPECT_EQ(Kr::AutologinData::get().prefilledPassword(), L"secretPass2");
}

TEST_F(CommandLineActionTest, EnableAndDisableNameAddInsAndAllSweepsWhatWasNotEnabled)
{
    auto& addIns = Kr::AddInMgr::get();
    // The requests stay with the process's manager: the test begins and ends without any.
    addIns.clear();
    KvTest::restoreAfterThisTest([] { Kr::AddInMgr::get().clear(); });
    auto& apps = Kr::AppMgr::get();
    for (const char* name : {"Sketch", "Render", "Cam", "Base", "Drawing"})
        apps.addApp(name);
    // Cam is enabled by name further down and Base is not, so Base can escape the sweep only
    // through this dependency.
    addIns.addDependency("Cam", "Base");

    EXPECT_TRUE(run("enable", L""));
    EXPECT_TRUE(addIns.enabledAddins().empty());

    EXPECT_TRUE(run("enable", L"Cam \"Drawing\""));
    EXPECT_EQ(addIns.enabledAddins(), (std::vector<std::string>{"Cam", "Drawing"}));

    // Tokens are read from left to right. Drawing is disabled although it was enabled before,
    // "allx" is not the keyword and counts as a plain name, "AlL" matches in any letter case and
    // starts the sweep, and "Ignored" comes after it and is not read.
    EXPECT_TRUE(run("disable", L"Drawing allx AlL Ignored"));
    EXPECT_TRUE(addIns.disabledAddin("Drawing"));
    EXPECT_TRUE(addIns.disabledAddin("allx"));
    EXPECT_FALSE(addIns.disabledAddin("Ignored"));
    // The sweep spares what enable still names and what that needs.
    EXPECT_TRUE(addIns.disabledAddin("Sketch"));
    EXPECT_TRUE(addIns.disabledAddin("Render"));
    EXPECT_FALSE(addIns.disabledAddin("Cam"));
    EXPECT_FALSE(addIns.disabledAddin("Base"));
}

TEST_F(CommandLineActionTest, PrintDoesNothing)
{
    const auto before = firstTasks().size();
    Kr::ConsoleCapture console;
    EXPECT_TRUE(run("print", L"anything at all > file.txt"));
    EXPECT_TRUE(console.lines().empty());
    // The queue is compared as well as the console, because a queued task would print nothing
    // until it ran.
    EXPECT_EQ(firstTasks().size(), before);
}

TEST_F(CommandLineActionTest, LogToAMissingFolderFailsWithItsReasonAndLeavesTheStreams)
{
    const auto path = KvTest::testRoot() / "no such folder" / "out.log";
    Kr::ConsoleCapture console;
    // The output it was asked to keep would be lost: the host must hear of it.
    EXPECT_FALSE(run("log", Kr::fromUtf8(path.string())));
    // The message carries the system's own reason, here for a path whose parent folder does not
    // exist.
    EXPECT_EQ(console.lines(), std::vector<std::wstring>{L"Failed to open " + Kr::fromUtf8(path.string())
                                                         + L": it cannot be opened (No such file or directory)"});
    EXPECT_FALSE(std::filesystem::exists(path));

    EXPECT_TRUE(run("log", L""));
    // Still the one line from the failure above: an empty file name succeeds and reports nothing.
    EXPECT_EQ(console.lines().size(), 1u);
}

/// Puts the process's standard output and error back where they went when it was made, so that
/// the tests after one that sent them into a file still report where they are read.
class KeptStandardStreams {
public:
    // The duplicates go on referring to the original targets when descriptors 1 and 2 are pointed
    // elsewhere, so this object must be made before the redirection.
    KeptStandardStreams()
        : m_out(::dup(STDOUT_FILENO))
        , m_err(::dup(STDERR_FILENO))
    {
    }
    ~KeptStandardStreams()
    {
        // Flushing comes first, so that text still buffered goes to the log and not to the
        // restored output.
        std::fflush(nullptr);
        ::dup2(m_out, STDOUT_FILENO);
        ::dup2(m_err, STDERR_FILENO);
        ::close(m_out);
        ::close(m_err);
    }
    // A copy would close the same two descriptors a second time.
    KeptStandardStreams(const KeptStandardStreams&) = delete;
    KeptStandardStreams& operator=(const KeptStandardStreams&) = delete;

private:
    int m_out;
    int m_err;
};

TEST_F(CommandLineActionTest, LogKeepsEveryLineOfBothStreamsInOneEmptiedFile)
{
    const KeptStandardStreams kept;
    const auto path = KvTest::testRoot() / "réport.log";
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the action opens the file.
    std::ofstream(path) << "old content that must go\n";
    {
        // The capture ends with this block, so that the console line written later goes to the
        // log.
        Kr::ConsoleCapture console;
        EXPECT_TRUE(run("log", Kr::fromUtf8(path.string())));
        EXPECT_EQ(console.lines(),
                  std::vector<std::wstring>{L"Results were written into file " + Kr::fromUtf8(path.string())});
    }
    std::fputs("out one\n", stdout);
    // Output to a file is normally buffered on stdout but not on stderr. Without these flushes
    // "err one" could land ahead of "out one".
    std::fflush(stdout);
    std::fputs("err one\n", stderr);
    std::fputs("out two\n", stdout);
    std::fflush(stdout);
    std::fputs("err two\n", stderr);
    // No flush follows, so the read below relies on writeLine() having passed its line on.
    Kr::Console::writeLine(L"console line");

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The exact text also shows that the streams do not overwrite each other, as two separate
    // write positions in one file would make them do.
    EXPECT_EQ(text.str(), "out one\nerr one\nout two\nerr two\nconsole line\n");
}

} // namespace
