#include "Foundation/AppLog.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Tasks/Tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

/// Runs its step, writes its name into the log on every run and when it is deleted.
class StepTask : public Kr::Task {
    KR_INTERFACE(StepTask, Kr::Task)

public:
    StepTask(std::string name, std::vector<std::string>& log, int runsToFinish = 1)
        : m_name(std::move(name))
        , m_log(log)
        , m_runsLeft(runsToFinish)
    {
    }

    std::function<void()> step;
    /// Called as the list asks whether the task is still valid.
    std::function<void()> checked;
    /// Called as the task is told that it goes, once logged.
    std::function<void()> goodbye;
    bool valid = true;

    bool onExecute() override
    {
        m_log.push_back(m_name);
        if (step)
            step();
        return --m_runsLeft <= 0;
    }
    bool isValid() const override
    {
        if (checked)
            checked();
        return valid;
    }
    void onPreDelete() override
    {
        m_log.push_back("~" + m_name);
        if (goodbye)
            goodbye();
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    int m_runsLeft;
};

class OtherTask : public Kr::Task {
    KR_INTERFACE(OtherTask, Kr::Task)

public:
    bool onExecute() override { return true; }
};

class TaskListTest : public ::testing::Test {
protected:
    ~TaskListTest() override
    {
        if (list)
            list->destroy();
    }

    StepTask* task(const std::string& name, int runsToFinish = 1)
    {
        auto* made = new StepTask(name, log, runsToFinish);
        list->add(made);
        return made;
    }

    std::vector<std::string> log;
    Kr::Tasks* list = Kr::Tasks::make();
};

using Log = std::vector<std::string>;

/// A step that throws WHAT.
std::function<void()> throwing(std::string what)
{
    return [what = std::move(what)] { throw std::runtime_error(what); };
}

/// What the exception being handled says.
std::string whatIsThrown()
{
    try {
        throw;
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        return "no std::exception";
    }
}

} // namespace

TEST_F(TaskListTest, EachCallRunsEveryTaskOnceAndDestroysTheFinishedOnes)
{
    task("once");
    task("twice", 2);
    list->executeAll();
    EXPECT_EQ(log, (Log{"once", "~once", "twice"}));
    EXPECT_EQ(list->size(), 1u);

    list->executeAll();
    EXPECT_EQ(log, (Log{"once", "~once", "twice", "twice", "~twice"}));
    EXPECT_TRUE(list->empty());
}

TEST_F(TaskListTest, TasksAddedDuringARunWaitForTheNextAndRemovedOnesAreNotRun)
{
    auto* first = task("first");
    auto* removed = task("removed");
    first->step = [&] {
        task("added");
        list->remove(removed);
    };
    list->executeAll();
    EXPECT_EQ(log, (Log{"first", "~first"}));
    EXPECT_FALSE(list->contains(removed)) << "removed and handed back, not destroyed";

    list->executeAll();
    EXPECT_EQ(log, (Log{"first", "~first", "added", "~added"}));
    removed->destroy();
}

TEST_F(TaskListTest, ARunFromInsideATaskLeavesTheRunningTaskAlone)
{
    auto* outer = task("outer", 2);
    task("inner");
    outer->step = [&] { list->executeAll(); };
    list->executeAll();
    EXPECT_EQ(log, (Log{"outer", "inner", "~inner"})) << "the inner run skips the running task";
    list->executeAll();
    EXPECT_EQ(log, (Log{"outer", "inner", "~inner", "outer", "~outer"}));
}

TEST_F(TaskListTest, AnInvalidTaskIsDestroyedUnrun)
{
    task("invalid")->valid = false;
    list->executeAll();
    EXPECT_EQ(log, (Log{"~invalid"}));
}

TEST_F(TaskListTest, ATaskDeletedOutsideTheListLeavesIt)
{
    auto* doomed = task("doomed");
    task("kept");
    doomed->destroy();
    EXPECT_EQ(list->size(), 1u);
    list->executeAll();
    EXPECT_EQ(log, (Log{"~doomed", "kept", "~kept"}));
}

TEST_F(TaskListTest, AListDestroyedByItsOwnTaskGoesOnceTheRunEnds)
{
    auto* destroyer = task("destroyer");
    task("never run");
    destroyer->step = [&] {
        list->destroy();
        list = nullptr;
    };
    auto* running = list;
    running->executeAll();
    EXPECT_EQ(log, (Log{"destroyer", "~destroyer", "~never run"}));
}

// A task that throws is destroyed and its throw passes on; the list is left fit to run the tasks
// after it, and to go when a task that throws has destroyed it.
TEST_F(TaskListTest, ATaskThatThrowsIsDestroyedAndTheListRunsOn)
{
    task("thrower", 2)->step = [] { throw std::runtime_error("on purpose"); };
    task("after");
    EXPECT_THROW(list->executeAll(), std::runtime_error);
    EXPECT_EQ(log, (Log{"thrower", "~thrower"}));
    EXPECT_EQ(list->size(), 1u);
    list->executeAll();
    EXPECT_EQ(log, (Log{"thrower", "~thrower", "after", "~after"}));

    // Its check of whether it is still valid is its own code too.
    log.clear();
    task("invalid thrower")->checked = [] { throw std::runtime_error("on purpose"); };
    task("after it");
    EXPECT_THROW(list->executeAll(), std::runtime_error);
    EXPECT_EQ(log, (Log{"~invalid thrower"}));
    list->executeAll();
    EXPECT_EQ(log, (Log{"~invalid thrower", "after it", "~after it"}));

    log.clear();
    task("destroys and throws")->step = [&] {
        list->destroy();
        list = nullptr;
        throw std::runtime_error("on purpose");
    };
    task("never run");
    auto* running = list;
    EXPECT_THROW(running->executeAll(), std::runtime_error);
    EXPECT_EQ(log, (Log{"destroys and throws", "~destroys and throws", "~never run"}));
}

// Its goodbye is its own code too: what it throws there is the task's throw. The task is freed all
// the same (the leak check holds that), and the list runs on and goes with what it holds.
TEST_F(TaskListTest, ATaskWhoseGoodbyeThrowsIsFreedAndTheListRunsOnAndGoes)
{
    task("finished")->goodbye = throwing("its goodbye");
    task("after", 2);
    EXPECT_THROW(list->executeAll(), std::runtime_error);
    EXPECT_EQ(log, (Log{"finished", "~finished"}));
    list->executeAll();
    EXPECT_EQ(log, (Log{"finished", "~finished", "after"}));

    // A throw of its run comes first, its goodbye's after it says nothing more.
    auto* thrower = task("thrower");
    thrower->step = throwing("its run");
    thrower->goodbye = throwing("its goodbye");
    try {
        list->executeAll();
        ADD_FAILURE() << "the run's throw was lost";
    } catch (const std::runtime_error& thrown) {
        EXPECT_STREQ(thrown.what(), "its run");
    }
    EXPECT_EQ(log, (Log{"finished", "~finished", "after", "after", "~after", "thrower", "~thrower"}));

    // A list that goes has nobody to pass a goodbye's throw to: it goes with every task it holds.
    task("left thrower")->goodbye = throwing("its goodbye");
    task("left");
    log.clear();
    list->destroy();
    list = nullptr;
    EXPECT_EQ(log, (Log{"~left thrower", "~left"})) << "the list went with the tasks it held";
}

TEST_F(TaskListTest, TasksAreFoundByInterfaceAndAddedOnce)
{
    auto* step = task("step");
    auto* other = new OtherTask;
    list->add(other);
    EXPECT_FALSE(list->add(step));
    EXPECT_EQ(list->tasks(StepTask::interfaceId()), std::vector<Kr::Task*>{step});
    EXPECT_EQ(list->tasks(Kr::Task::interfaceId()), (std::vector<Kr::Task*>{step, other}));
    EXPECT_EQ(list->tasks(), (std::vector<Kr::Task*>{step, other}));
}

TEST_F(TaskListTest, LambdaTasksFinishAfterOneRunOrWhenTheirFunctionSaysSo)
{
    int plainRuns = 0, countedRuns = 0;
    list->add(Kr::LambdaTask::make([&] { ++plainRuns; }));
    auto* counted = Kr::LambdaTask::make("counted", [&] { return ++countedRuns == 3; });
    list->add(counted);
    EXPECT_EQ(counted->onToString(), L"counted");

    for (int call = 0; call < 4; ++call)
        list->executeAll();
    EXPECT_EQ(plainRuns, 1);
    EXPECT_EQ(countedRuns, 3);
    EXPECT_TRUE(list->empty());
}

// A list that goes tells each task it holds goodbye; what a goodbye does to the list then finds it
// going: destroyed again, it goes once, and a task added to it goes with it, thrown or not.
TEST_F(TaskListTest, WhatAGoodbyeDoesToItsGoingListLeavesItToGoOnceWithEveryTask)
{
    auto* running = list;
    task("adds one")->goodbye = [this, running] {
        running->add(new StepTask("added as the list goes", log));
        throw std::runtime_error("on purpose");
    };
    task("destroys its list")->goodbye = [running] { running->destroy(); };
    task("left");
    list->destroy();
    list = nullptr;
    EXPECT_EQ(log, (Log{"~adds one", "~destroys its list", "~left", "~added as the list goes"}));
}

// A goodbye may go on with the list, whatever it throws: a task it adds waits for the next call,
// and a list it destroys goes once the run has ended, with the tasks it still held.
TEST_F(TaskListTest, AGoodbyeThatThrowsMayAddATaskOrDestroyTheList)
{
    auto* running = list;
    for (const bool afterItsRun : {false, true}) {
        SCOPED_TRACE(afterItsRun ? "its run threw" : "its run finished");
        log.clear();
        auto* adds = task("adds one");
        if (afterItsRun)
            adds->step = [] { throw std::runtime_error("its run"); };
        adds->goodbye = [this, running] {
            running->add(new StepTask("added", log));
            throw std::runtime_error("its goodbye");
        };
        task("after");
        EXPECT_THROW(running->executeAll(), std::runtime_error);
        EXPECT_EQ(running->size(), 2u);
        running->executeAll();
        EXPECT_EQ(log, (Log{"adds one", "~adds one", "after", "~after", "added", "~added"}));
    }

    log.clear();
    auto* destroys = task("destroys the list");
    destroys->goodbye = [this, running] {
        running->destroy();
        list = nullptr;
        throw std::runtime_error("its goodbye");
    };
    task("never run");
    EXPECT_THROW(running->executeAll(), std::runtime_error);
    EXPECT_EQ(log, (Log{"destroys the list", "~destroys the list", "~never run"}));
}

// Goodbyes that keep adding a task as their list goes are followed for so many rounds: a task left
// past them is handed to nobody, and no longer names the list that went, so that deleting it later
// touches nothing of that list. The log says tasks were left only when some were.
TEST_F(TaskListTest, ATaskLeftPastTheGoodbyeRoundsKeepsNoListThatWent)
{
    constexpr std::size_t rounds = 100;
    const std::wstring leftLine = L"Tasks kept being added to a list as it went; the last of them are left";
    const auto linesLeft = [&leftLine] {
        const auto lines = Kr::AppLogMgr::get().lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&leftLine](const Kr::AppLogMgr::Line& line) { return line.text == leftLine; });
    };
    // The goodbyes of the last round add none; then one more than the rounds.
    for (const std::size_t made : {rounds, rounds + 1}) {
        SCOPED_TRACE(made);
        std::vector<StepTask*> tasks;
        const std::function<void()> addsTheNext = [this, &tasks, &addsTheNext, made] {
            if (tasks.size() == made)
                return;
            tasks.push_back(new StepTask("added " + std::to_string(tasks.size()), log));
            tasks.back()->goodbye = addsTheNext;
            list->add(tasks.back());
        };
        log.clear();
        addsTheNext();
        // The application log keeps only its tail: on one that earlier lines filled, the line of
        // this round would push out an older one and the count could not grow.
        Kr::AppLogMgr::get().clear();
        list->destroy();
        list = nullptr;
        ASSERT_EQ(tasks.size(), made);
        const bool left = made > rounds;
        EXPECT_EQ(log.size(), rounds) << "each round said one goodbye";
        EXPECT_EQ(linesLeft(), left ? 1 : 0);
        if (left) {
            // Null, or its deletion would lock the freed list.
            ASSERT_EQ(tasks.back()->list(), nullptr);
            tasks.back()->destroy();
            EXPECT_EQ(log.size(), rounds + 1) << "the task left said its goodbye as it went";
        }
        list = Kr::Tasks::make();
    }
}

// A goodbye said as the list goes may destroy or take back another task that the list still holds,
// as a command that ends destroys its own task: the list goes on with what it still holds, so that
// the task destroyed says goodbye once and is never touched again, and the one taken back is the
// caller's, not destroyed by the list.
TEST_F(TaskListTest, AGoodbyeAsTheListGoesMayDestroyOrTakeBackATaskItStillHolds)
{
    auto* running = list;
    auto* first = task("first");
    auto* destroyed = task("destroyed");
    auto* takenBack = task("taken back");
    task("last");
    bool handedBack = false;
    first->goodbye = [&] {
        destroyed->destroy();
        handedBack = running->remove(takenBack);
    };
    list->destroy();
    list = nullptr;
    EXPECT_EQ(log, (Log{"~first", "~destroyed", "~last"}));
    ASSERT_TRUE(handedBack) << "the list still held the task";
    EXPECT_EQ(takenBack->list(), nullptr);
    takenBack->destroy();
    EXPECT_EQ(log.back(), "~taken back");
}

// Work that runs the lists from inside an earlier run hands what the tasks queued before it throw to
// its taker, in a run of any list, from their run, their check or their goodbye, and the run goes
// on; a taker made inside another takes only the tasks added between the two, and what is added
// once the innermost was made still passes on.
TEST_F(TaskListTest, ATaskAddedBeforeAThrowsTakerThrowsToItAndTheRunGoesOn)
{
    Kr::Tasks* other = Kr::Tasks::make();
    std::vector<std::string> outer, inner;
    task("oldest run")->step = throwing("oldest run");
    auto* checked = new StepTask("oldest check", log);
    checked->checked = throwing("oldest check");
    other->add(checked);
    {
        const Kr::ThrowsOfEarlierTasks outerTaker([&] { outer.push_back(whatIsThrown()); });
        task("between goodbye")->goodbye = throwing("between goodbye");
        {
            const Kr::ThrowsOfEarlierTasks innerTaker([&] { inner.push_back(whatIsThrown()); });
            task("newest")->step = throwing("newest");
            task("after");
            try {
                list->executeAll();
                ADD_FAILURE() << "the newest task's throw was taken";
            } catch (const std::runtime_error& thrown) {
                EXPECT_STREQ(thrown.what(), "newest");
            }
            EXPECT_EQ(log,
                      (Log{"oldest run", "~oldest run", "between goodbye", "~between goodbye", "newest", "~newest"}));
            EXPECT_NO_THROW(other->executeAll());
            list->executeAll();
        }
    }
    EXPECT_EQ(outer, (std::vector<std::string>{"oldest run", "oldest check"}));
    EXPECT_EQ(inner, (std::vector<std::string>{"between goodbye"}));
    EXPECT_EQ(log, (Log{"oldest run", "~oldest run", "between goodbye", "~between goodbye", "newest", "~newest",
                        "~oldest check", "after", "~after"}));
    EXPECT_TRUE(other->empty());
    other->destroy();

    // Once the takers went, a task's throw passes on again.
    task("unowned")->step = throwing("unowned");
    EXPECT_THROW(list->executeAll(), std::runtime_error);
}

// A run given a take for what passes out of it goes on past each task that throws, from its run or
// its goodbye, over the tasks that were here as it began: one added meanwhile waits for the next call.
// What a run made by a task's work meets passes out to that work, and a task added before a taker of
// earlier tasks' throws throws to that one.
TEST_F(TaskListTest, ARunThatTakesWhatPassesOutGoesOnPastEachThrowAndLeavesANestedRunItsOwn)
{
    std::vector<std::string> earlier, taken, metByTheNested;
    task("earlier")->step = throwing("earlier");
    const Kr::ThrowsOfEarlierTasks taker([&] { earlier.push_back(whatIsThrown()); });
    task("adds")->step = [&] { task("added"); };
    task("run")->step = throwing("its run");
    task("goodbye")->goodbye = throwing("its goodbye");
    task("nests")->step = [&] {
        try {
            list->executeAll();
        } catch (const std::runtime_error& thrown) {
            metByTheNested.emplace_back(thrown.what());
        }
    };
    task("met by the nested run")->step = throwing("nested");
    task("last");
    EXPECT_NO_THROW(list->executeAll([&] { taken.push_back(whatIsThrown()); }));
    EXPECT_EQ(earlier, std::vector<std::string>{"earlier"});
    EXPECT_EQ(taken, (std::vector<std::string>{"its run", "its goodbye"}));
    EXPECT_EQ(metByTheNested, std::vector<std::string>{"nested"});
    EXPECT_EQ(log, (Log{"earlier", "~earlier", "adds", "~adds", "run", "~run", "goodbye", "~goodbye", "nests",
                        "met by the nested run", "~met by the nested run", "~nests", "last", "~last"}));
    // The run without a take stays a member of its own, which callers may hold by its address.
    const auto runAlone = static_cast<void (Kr::Tasks::*)()>(&Kr::Tasks::executeAll);
    std::invoke(runAlone, list);
    EXPECT_EQ(log.back(), "~added");
    EXPECT_TRUE(list->empty());
}

// The take of a run is told once the task that threw has gone, its goodbye said; what the take
// throws itself passes out of the run as a task's throw does without one: the tasks after it wait
// for the next call, and the list stays fit to run.
TEST_F(TaskListTest, ATakeIsToldOnceTheTaskThatThrewWentAndWhatItThrowsPassesOn)
{
    task("throws")->step = throwing("its run");
    task("after");
    Log seenByTheTake;
    std::size_t leftByTheThrow = 0;
    const auto take = [&] {
        seenByTheTake = log;
        leftByTheThrow = list->size();
        throw std::runtime_error("the take's own " + whatIsThrown());
    };
    try {
        list->executeAll(take);
        ADD_FAILURE() << "the take's throw stayed in the run";
    } catch (const std::runtime_error& thrown) {
        EXPECT_STREQ(thrown.what(), "the take's own its run");
    }
    EXPECT_EQ(seenByTheTake, (Log{"throws", "~throws"}));
    EXPECT_EQ(leftByTheThrow, 1u);
    EXPECT_EQ(list->size(), 1u);
    list->executeAll(take);
    EXPECT_EQ(log, (Log{"throws", "~throws", "after", "~after"}));
    EXPECT_TRUE(list->empty());
}
