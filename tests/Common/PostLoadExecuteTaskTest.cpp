/*
 * Runs command texts through PostLoadExecuteTask and checks which text commands ran, with what
 * parameters, and what reached the console or a file. The fixture's commands report to one record
 * method, which logs each call in runs, while execute wraps a task in a console capture and keeps
 * its failed flag and error text after the task has gone. Since runs grows across calls, a test
 * that checks it after several texts clears it between them. The last test sends its task through
 * the application's queue instead, because it needs a task that can be destroyed while it runs.
 */
#include "AddIn/CommandLine/PostLoadTasks.h"

#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/Console.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/TextConversion.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

/// Text commands that record the lines they were run with and answer with a message of their own.
class PostLoadExecuteTaskTest : public testing::Test {
protected:
    std::vector<std::wstring> runs;
    /// What the last task run said of itself.
    bool failed = false;
    std::wstring outputError;

    // A code other than zero makes the task count the command as failed; the message is printed
    // either way.
    Kr::TextCommandResult record(const std::wstring& name, const Kr::TextCommandParameters& parameters, int code = 0)
    {
        std::wstring line = name;
        // Parameters are joined by single spaces and carry no quotes, so Test.Echo 1 "two words"
        // is logged as "Echo 1 two words" although it has two parameters.
        for (std::size_t i = 0; i < parameters.parameters(); ++i)
            line += L" " + parameters[i];
        runs.push_back(line);
        return {code, name + L" done"};
    }

    Kr::FunctionTextCommand runTests{L"Diagnostics", L"RunTests", L"",
                                     [this](const auto& p) { return record(L"RunTests", p); }};
    Kr::FunctionTextCommand runGraphics{L"Diagnostics", L"RunGraphicsTests", L"",
                                        [this](const auto& p) { return record(L"RunGraphicsTests", p); }};
    Kr::FunctionTextCommand echo{L"Test", L"Echo", L"", [this](const auto& p) { return record(L"Echo", p); }};
    Kr::FunctionTextCommand fail{L"Test", L"Fail", L"", [this](const auto& p) { return record(L"Fail", p, 3); }};

    // The task lives only for this call, so its state is copied out before it goes. onExecute is
    // expected to return true even when a command failed or the output file could not be opened;
    // failure shows only in failed and outputError.
    std::vector<std::wstring> execute(const std::wstring& text)
    {
        Kr::ConsoleCapture console;
        Kv::PostLoadExecuteTask task(text);
        EXPECT_TRUE(task.onExecute());
        failed = task.failed();
        outputError = task.outputError();
        return console.lines();
    }
};

// Counts messages rather than lines, because one captured entry can hold the output of several
// commands.
std::size_t failures(const std::vector<std::wstring>& console)
{
    std::size_t count = 0;
    for (const auto& line : console)
        for (auto at = line.find(L"Execute command text failed for "); at != std::wstring::npos;
             at = line.find(L"Execute command text failed for ", at + 1))
            ++count;
    return count;
}

TEST_F(PostLoadExecuteTaskTest, TestRunnerArgumentsStayWithTheirCommand)
{
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> runs;
        std::size_t failures;
    };
    // In the first text the runner keeps cat=Sketch and SKIP=Slow, whatever their case. Test.Echo
    // then starts a new command, so subcat=x is tried as a command and gives the one failure. A
    // number or a comment after the runner also ends its run of arguments, as the fourth and fifth
    // texts show.
    const Case cases[] = {
        // After any other command a "cat=" word is a command of its own, which does not exist.
        {L"diagnostics.runtests cat=Sketch SKIP=Slow Test.Echo subcat=x",
         {L"RunTests cat=Sketch SKIP=Slow", L"Echo"},
         1},
        {L"Diagnostics.RunTests CAT=a Diagnostics.RunGraphicsTests skip=b",
         {L"RunTests CAT=a", L"RunGraphicsTests skip=b"},
         0},
        {L"Test.Echo cat=a", {L"Echo"}, 1},
        {L"Diagnostics.RunTests 5 cat=a", {L"RunTests 5"}, 1},
        {L"Diagnostics.RunTests #note\nskip=b", {L"RunTests"}, 1},
        {L"Test.Echo 1 \"two words\"", {L"Echo 1 two words"}, 0},
        // A beginning of a runner's name is a runner; a longer word is not.
        {L"diag cat=a", {}, 1},
        {L"Diagnostics.RunTestsAll cat=a", {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Kr::toUtf8(c.text));
        runs.clear();
        EXPECT_EQ(failures(execute(c.text)), c.failures);
        EXPECT_EQ(failed, c.failures > 0);
        EXPECT_EQ(runs, c.runs);
    }
}

TEST_F(PostLoadExecuteTaskTest, AFailureIsReportedWithTheWholeTextAndTheNextCommandStillRuns)
{
    // Fail returns 3, yet Echo runs after it. All the output arrives as one captured entry, with
    // the failure message between the two answers.
    const auto console = execute(L"Test.Fail Test.Echo");
    EXPECT_EQ(console, std::vector<std::wstring>{L"\r\nFail done\r\n"
                                                 L"Execute command text failed for Test.Fail Test.Echo\r\n"
                                                 L"Echo done\r\n"});
    // A text of bare values names no command, so only the line break that opens the output is
    // left.
    EXPECT_EQ(execute(L"5 \"text\""), std::vector<std::wstring>{L"\r\n"});
}

TEST_F(PostLoadExecuteTaskTest, RedirectedOutputGoesToTheFileOrNowhere)
{
    const auto path = KvTest::testRoot() / "résultat.txt";
    const std::wstring widePath = Kr::fromUtf8(path.string());
    // The old content shows that the file is replaced, not appended to. The temporary stream
    // closes at the end of this statement, before the task opens the same file.
    std::ofstream(path) << "stale";
    EXPECT_EQ(execute(L"Test.Echo > " + widePath),
              std::vector<std::wstring>{L"Results were written into file " + widePath});
    // Binary mode keeps the \r\n pairs as they were written, so the comparison below is exact on
    // every platform.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Echo done\r\n\r\n");

    // The parent folder does not exist, so the file cannot be created.
    const auto missing = Kr::fromUtf8((KvTest::testRoot() / "missing" / "out.txt").string());
    EXPECT_EQ(execute(L"Test.Echo > " + missing), std::vector<std::wstring>{L"Failed to open " + missing});

    runs.clear();
    // With no name after the sign the command still runs, but its output goes neither to a file
    // nor to the console.
    EXPECT_TRUE(execute(L"Test.Echo >").empty());
    EXPECT_EQ(runs, std::vector<std::wstring>{L"Echo"});
}

TEST_F(PostLoadExecuteTaskTest, ARedirectionIsOneSignBeforeItsFileAndAnotherSignFailsTheTextBeforeItRuns)
{
    // Where a file named ">" would be made.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(KvTest::testRoot());
    // Restores the working directory on every way out of the test, since it is shared by the whole
    // process.
    struct Back {
        std::filesystem::path folder;
        ~Back() { std::filesystem::current_path(folder); }
    } back{before};

    // named is what the task takes for the file's name: everything after the first sign up to the
    // next space, or the next word if a space follows at once. So >>out.txt yields >out.txt, and >
    // > out.txt yields >.
    const struct {
        const wchar_t* text;
        const wchar_t* named;
    } cases[] = {
        {L"Test.Echo >> out.txt", L">"},
        {L"Test.Echo >>out.txt", L">out.txt"},
        {L"Test.Echo > > out.txt", L">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Kr::toUtf8(c.text));
        runs.clear();
        const auto console = execute(c.text);
        EXPECT_TRUE(runs.empty()) << "the output would have nowhere to go";
        EXPECT_EQ(outputError, std::wstring(c.named)
                                   + L": a redirection is one > before the name of its file; a "
                                     L"name that begins with > is quoted");
        EXPECT_EQ(console, std::vector<std::wstring>{L"Failed to open " + outputError});
        EXPECT_FALSE(std::filesystem::exists(Kr::toUtf8(c.named)));
        EXPECT_FALSE(std::filesystem::exists("out.txt"));
    }

    // A quoted name is the file's whatever it begins with.
    runs.clear();
    EXPECT_EQ(execute(L"Test.Echo > \">odd.txt\""),
              std::vector<std::wstring>{L"Results were written into file >odd.txt"});
    EXPECT_EQ(runs, std::vector<std::wstring>{L"Echo"});
    EXPECT_TRUE(outputError.empty());
    EXPECT_TRUE(std::filesystem::exists(">odd.txt"));
}

TEST_F(PostLoadExecuteTaskTest, ACommandThatDestroysTheRunningTaskStopsItThere)
{
    // As a client's command that drops the work left for after loading, the task itself among it.
    Kr::Tasks* queued = Kr::Application::get()->tasks(false);
    // The task being run is itself in the list this command destroys. The code 3 would normally
    // bring a failure message, so the silent console below shows that the task does nothing more
    // once its command has returned.
    Kr::FunctionTextCommand drop{L"Test", L"Drop", L"", [&](const auto& parameters) {
                                     for (Kr::Task* task : queued->tasks(Kv::PostLoadExecuteTask::interfaceId()))
                                         task->destroy();
                                     return record(L"Drop", parameters, 3);
                                 }};
    const auto path = KvTest::testRoot() / "dropped.txt";
    // The redirection gives a surviving task something left to do: run Echo and write the file.
    // Neither may happen.
    queued->add(new Kv::PostLoadExecuteTask(L"Test.Drop Test.Echo > " + Kr::fromUtf8(path.string())));

    const Kr::ConsoleCapture console;
    queued->executeAll();

    EXPECT_EQ(runs, std::vector<std::wstring>{L"Drop"});
    EXPECT_TRUE(console.lines().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(queued->tasks(Kv::PostLoadExecuteTask::interfaceId()).empty());
}

} // namespace
