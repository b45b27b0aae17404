/*
 * Checks the order in which the application runs queued events and task lists, when a drain ends,
 * and how operation contexts nest. The tests share one application object, so each has to finish
 * its tasks and put back the settings it changed. Tasks hold references to locals of the test that
 * adds them, which makes the last drain of a test necessary. Run counters and logs show how many
 * passes a drain made and in what order.
 */
#include "EventTestFamily.h"

#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/OperationContext.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// The name is copied into the task but the log is held by reference, so the log must live until
// the task has run.
Kr::Task* logging(std::vector<std::string>& log, const std::string& name)
{
    return Kr::LambdaTask::make(name, [&log, name] { log.push_back(name); });
}

// Writes to the same log as the tasks, so that events and tasks can be compared as one sequence.
class Recorder : public KvTest::PingSite {
public:
    explicit Recorder(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    void pinged(KvTest::PingEvent*) override { m_log.push_back("event"); }

private:
    std::vector<std::string>& m_log;
};

} // namespace

TEST(TaskApplicationTest, AnIdlePassDeliversQueuedEventsThenRunsEveryListInTurn)
{
    std::vector<std::string> log;
    auto* app = Kr::Application::get();
    ASSERT_NE(app->tasks(false), app->tasks());

    KvTest::PingSource source;
    Recorder recorder(log);
    source.subscribe(&recorder);
    // The thread is joined before the pass starts, so the firing is over by then and the log is
    // not written from two threads at once.
    std::thread([&] {
        KvTest::PingEvent event;
        source.firePinged(&event);
    }).join();

    auto* sessionIdle = Kr::Tasks::make(true);
    sessionIdle->add(logging(log, "session idle"));
    Kr::Application::addIdleTask(logging(log, "idle"));
    app->tasks()->add(logging(log, "second"));
    app->tasks(false)->add(logging(log, "first"));

    EXPECT_FALSE(app->runIdlePass());
    // The order follows the lists, not the adding: the tasks were added as session idle, idle,
    // second, first.
    EXPECT_EQ(log, (std::vector<std::string>{"event", "first", "second", "idle", "session idle"}));

    // The test made this list and destroys it itself; the drain that follows must cope with its
    // absence.
    sessionIdle->destroy();
    sessionIdle = nullptr;
    EXPECT_TRUE(app->runUntilIdle());
}

namespace {
/// Waits until told that its moment has come, counting its runs.
class Waiter final : public Kr::Task {
public:
    Waiter(const bool& due, int& runs)
        : m_due(due)
        , m_runs(runs)
    {
    }
    bool onExecute() override
    {
        ++m_runs;
        if (m_due)
            return true;
        // Marks this run as one without progress. Returning false alone keeps the task but counts
        // as a step made, as in the stepping task below, and a drain would go on for as long as
        // the task is unfinished.
        waiting();
        return false;
    }

private:
    const bool& m_due;
    int& m_runs;
};

/// Moves one step at each run, without waiting, until it has made them all.
Kr::Task* stepping(int steps, int& made)
{
    // Returns true only on the run that brings the counter to the number of steps. With 50 steps
    // and a counter starting at 0, that is the 50th run; the number must be at least 1.
    return Kr::LambdaTask::make([steps, &made] { return ++made == steps; });
}
} // namespace

TEST(TaskApplicationTest, ADrainEndsWhenOnlyWaitingTasksAreLeftAndRunsThemAgainLater)
{
    auto* app = Kr::Application::get();
    bool due = false;
    int waiterRuns = 0;
    int steps = 0;
    auto* waiter = new Waiter(due, waiterRuns);
    Kr::Application::addIdleTask(waiter);
    app->tasks()->add(stepping(50, steps));

    // A task that moves at every pass is not cut short by one that waits.
    EXPECT_TRUE(app->runUntilIdle());
    EXPECT_EQ(steps, 50);
    EXPECT_EQ(waiterRuns, 50) << "one run in each pass, and no pass once only the waiter is left";

    // With only the waiter left, a drain makes one pass and ends, taking the count from 50 to 51.
    // Once due, the waiter finishes in its 52nd run and is not run again.
    EXPECT_TRUE(app->runUntilIdle());
    EXPECT_EQ(waiterRuns, 51) << "kept for later passes";
    due = true;
    EXPECT_TRUE(app->runUntilIdle());
    EXPECT_EQ(waiterRuns, 52);
    EXPECT_TRUE(app->runUntilIdle()) << "finished and gone";
    EXPECT_EQ(waiterRuns, 52);
}

// A drain run from inside a task, as a host call that settles is, leaves that task alone: once only
// waiting tasks are left besides it, the drain ends after one pass, each waiting task run once.
TEST(TaskApplicationTest, ADrainFromInsideATaskEndsWhenOnlyWaitingTasksAreLeftBesideIt)
{
    auto* app = Kr::Application::get();
    bool due = false;
    int waiterRuns = 0;
    Kr::Application::addIdleTask(new Waiter(due, waiterRuns));
    // Left empty until the task runs, which tells a task that never ran from a drain that returned
    // false.
    std::optional<bool> idle;
    int runsInside = 0;
    app->tasks()->add(Kr::LambdaTask::make("drains", [&] {
        // The outer pass may already have run the waiter, so only the difference counts as runs of
        // the inner drain.
        const int before = waiterRuns;
        idle = app->runUntilIdle();
        runsInside = waiterRuns - before;
    }));

    EXPECT_TRUE(app->runUntilIdle());
    ASSERT_TRUE(idle.has_value()) << "the draining task ran";
    EXPECT_TRUE(*idle) << "only the waiter was left beside the task that drained";
    EXPECT_EQ(runsInside, 1);
    // The waiter refers to locals of this test, so it has to finish before they go out of scope.
    due = true;
    EXPECT_TRUE(app->runUntilIdle());
}

TEST(TaskApplicationTest, TheApplicationTellsItsStartAndName)
{
    auto* app = Kr::Application::get();
    EXPECT_FALSE(app->initComplete());
    app->initComplete(true);
    EXPECT_TRUE(app->initComplete());
    EXPECT_EQ(app->name(), "testPlatform");
    app->name("Host");
    EXPECT_EQ(Kr::Application::get()->name(), "Host");

    // The application outlives this test, and the checks above expect this name and an unfinished
    // start if the test is repeated in one process.
    app->name("testPlatform");
    app->initComplete(false);
}

TEST(TaskApplicationTest, OperationContextsNestAndEachSetterTakesOutItsOwnEntry)
{
    KvTest::Thing command, other;
    EXPECT_FALSE(Kr::OperationContext::isOperationActive(Kr::OperationContext::CommandBegin));
    {
        Kr::OperationContextSetter begin(Kr::OperationContext::CommandBegin, "lclzBeginCommand",
                                         L"Command begin: Extrude", &command);
        // Made on the heap so that it can end before a setter created after it.
        auto* step = new Kr::OperationContextSetter(12, L"beginStep: Extrude");
        {
            Kr::OperationContextSetter closing(Kr::OperationContext::ApplicationClosing, L"closing");
            EXPECT_EQ(Kr::OperationContext::current()->type, 16);
        }
        EXPECT_TRUE(Kr::OperationContext::isOperationActive(8));
        // Given an object, the query also requires that the entry was set for that object: the
        // command matches, the other one does not.
        EXPECT_TRUE(Kr::OperationContext::isOperationActive(8, &command));
        EXPECT_FALSE(Kr::OperationContext::isOperationActive(8, &other));
        // The description starts with the innermost entry, whereas the stack is indexed from the
        // outermost.
        EXPECT_EQ(Kr::OperationContext::describe(), L"12: beginStep: Extrude\n8: Command begin: Extrude");

        // Ending out of order takes out the right entry.
        Kr::OperationContextSetter later(2, L"later");
        delete step;
        // Had the delete simply removed the top, the later entry would be gone and the step left;
        // instead the command and the later entry remain.
        ASSERT_EQ(Kr::OperationContext::stack().size(), 2u);
        EXPECT_EQ(Kr::OperationContext::stack()[0].stringId, "lclzBeginCommand");
        EXPECT_EQ(Kr::OperationContext::current()->text, L"later");
        std::thread([] { EXPECT_EQ(Kr::OperationContext::current(), nullptr) << "per thread"; }).join();
    }
    EXPECT_TRUE(Kr::OperationContext::stack().empty());
}

TEST(TaskApplicationTest, AnOperationsTextIsMadeOnlyWhenAskedAndKeepsASuffixItWasGivenAsAView)
{
    // Static, so the lambda can count without a capture; it is set to 0 separately because a
    // static keeps its value if the test is repeated.
    static int made = 0;
    made = 0;
    const Kr::OperationContextSetter::Localise localise = [](const char*, const wchar_t* defaultText) {
        ++made;
        return std::wstring(defaultText);
    };
    // Suffixes short enough to be held in place and too long for that; each source is gone before
    // the entry's text is made.
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{14}, std::size_t{31}, std::size_t{32}, std::size_t{200}}) {
        auto name = std::make_unique<std::wstring>(length, L'x');
        const std::wstring expected = L"Command end: " + *name;
        const Kr::OperationContextSetter outer(Kr::OperationContext::CommandEnd, "lclzEndCommand", L"Command end: ",
                                               localise, std::wstring_view(*name));
        // This suffix is a temporary that is gone once the declaration ends, so the entry has to
        // keep the text itself.
        const Kr::OperationContextSetter inner(Kr::OperationContext::CommandBegin, "lclzBeginCommand",
                                               L"Command begin: ", localise, std::wstring(L"Hole"));
        // Overwritten before it is freed, so an entry that had kept only the view would not show
        // the expected x characters.
        name->assign(length, L'y');
        name.reset();
        EXPECT_EQ(made, 0) << "nothing asked yet";
        ASSERT_EQ(Kr::OperationContext::stack().size(), 2u);
        EXPECT_EQ(Kr::OperationContext::stack()[0].text, expected) << length;
        EXPECT_EQ(Kr::OperationContext::stack()[0].stringId, "lclzEndCommand");
        EXPECT_EQ(Kr::OperationContext::describe(), L"8: Command begin: Hole\n11: " + expected);
        // Reading the outer text made the first, and the description added only the inner one: 2
        // calls, although the outer text was used twice.
        EXPECT_EQ(made, 2) << "each text is made once";
        made = 0;
    }
    EXPECT_TRUE(Kr::OperationContext::stack().empty());
}
