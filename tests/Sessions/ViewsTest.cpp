#include "SessionFixture.h"

#include "Sessions/InteractionEvents.h"
#include "Sessions/OccurrenceTreeCleanup.h"
#include "Sessions/Views/Transition.h"
#include "Sessions/Views/ViewUtility.h"
#include "Support/InstanceBodies.h"
#include "Support/OpenedWhereOneClosed.h"

#include "Foundation/Events/DelayedEvent.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Clock.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

/// Writes down what a transition does to its task and its listeners, in order.
struct Log {
    std::vector<std::string> lines;
    std::vector<double> values;
};

class RecordingTask final : public Kv::TransitionTask {
public:
    RecordingTask(Kv::Transition* transition, Log& log, std::function<void(RecordingTask&)> afterStep = {})
        : Kv::TransitionTask(transition)
        , m_log(log)
        , m_afterStep(std::move(afterStep))
    {
    }

protected:
    ~RecordingTask() override = default;
    void onTransitionBegin() override { m_log.lines.push_back("task begin"); }
    void onTransition(double t) override
    {
        m_log.lines.push_back("task step");
        m_log.values.push_back(t);
        // A task reacting to the animation can neither open nor close a bracket.
        EXPECT_EQ(Kv::TransitionMgr::get().beginTransition(), nullptr);
        Kv::TransitionMgr::get().endTransition();
        if (m_afterStep)
            m_afterStep(*this);
    }
    void onTransitionEnd() override { m_log.lines.push_back("task end"); }
    void onPreDelete() override { m_log.lines.push_back("task deleted"); }

private:
    Log& m_log;
    std::function<void(RecordingTask&)> m_afterStep;
};

struct TransitionListener : Kv::TransitionEventSite {
    explicit TransitionListener(Log& log, std::function<void()> afterAnimate = {},
                                std::function<void()> afterBegin = {}, std::function<void()> afterEnd = {})
        : log(log)
        , afterAnimate(std::move(afterAnimate))
        , afterBegin(std::move(afterBegin))
        , afterEnd(std::move(afterEnd))
    {
        Kv::TransitionEventSource::get().subscribe(this);
    }
    ~TransitionListener() override { Kv::TransitionEventSource::get().unsubscribe(this); }
    void onAnimationBegin(Kv::TransitionEvent*) override
    {
        log.lines.push_back("begin event");
        if (afterBegin)
            afterBegin();
    }
    void onAnimate(Kv::TransitionEvent*) override
    {
        log.lines.push_back("animate event");
        if (afterAnimate)
            afterAnimate();
    }
    void onAnimationEnd(Kv::TransitionEvent*) override
    {
        log.lines.push_back("end event");
        if (afterEnd)
            afterEnd();
    }
    Log& log;
    std::function<void()> afterAnimate;
    std::function<void()> afterBegin;
    std::function<void()> afterEnd;
};

struct InteractionListener : Kv::InteractionEventSite {
    explicit InteractionListener(Log& log)
        : log(log)
    {
        Kv::InteractionEventSource::get().subscribe(this);
    }
    ~InteractionListener() override { Kv::InteractionEventSource::get().unsubscribe(this); }
    void startInteraction(Kv::InteractionEvent* event) override
    {
        log.lines.push_back("start " + std::to_string(event->interaction()));
    }
    void endInteraction(Kv::InteractionEvent* event) override
    {
        log.lines.push_back("end " + std::to_string(event->interaction()));
    }
    Log& log;
};

/// Runs STEP and notes what it throws, so that a step after it still runs.
void catchWhatThrows(std::vector<std::string>& caught, const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::runtime_error& thrown) {
        caught.emplace_back(thrown.what());
    }
}

} // namespace

TEST_F(SessionTest, NestedTransitionsPlayOnceWhenTheOutermostBracketCloses)
{
    Kr::Utility::ManualClock clock;
    Kr::Utility::ScopedClock inForce(clock);
    auto* session = activate(open(L"Viewed"));
    Log log;
    TransitionListener transitions(log);
    InteractionListener interactions(log);
    auto& manager = Kv::TransitionMgr::get();

    auto* transition = manager.beginTransition();
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(manager.beginTransition(), transition);
    auto* task = new RecordingTask(transition, log);
    transition->add(task);
    transition->add(task);
    manager.endTransition();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(manager.currentTransition(), transition);

    manager.endTransition();
    EXPECT_EQ(manager.currentTransition(), nullptr);
    EXPECT_FALSE(manager.isTransitioning());
    EXPECT_EQ(session->currentInteraction(), Kv::InteractionEvent::eNone);

    ASSERT_GE(log.values.size(), 2u);
    EXPECT_EQ(log.values.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(log.values.begin(), log.values.end()));
    std::vector<std::string> expected{"start 5", "begin event", "task begin"};
    for (std::size_t step = 0; step < log.values.size(); ++step) {
        expected.push_back("task step");
        expected.push_back("animate event");
    }
    expected.insert(expected.end(), {"task end", "end event", "task deleted", "end 5"});
    EXPECT_EQ(log.lines, expected);

    // A surplus close is ignored.
    manager.endTransition();
    EXPECT_EQ(manager.currentTransition(), nullptr);
}

TEST_F(SessionTest, ATransitionWithoutTasksStillAnnouncesItsEndAndTheInteraction)
{
    Kr::Utility::ManualClock clock;
    Kr::Utility::ScopedClock inForce(clock);
    activate(open(L"Still"));
    Log log;
    TransitionListener transitions(log);
    InteractionListener interactions(log);

    Kv::TransitionMgr::get().beginTransition();
    Kv::TransitionMgr::get().endTransition();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"start 5", "end event", "end 5"}));
}

namespace {

/// Writes down each point of a transition that a task and a listener see, and where the
/// transition was not the current one.
class CurrentTransitionWatch final : public Kv::TransitionTask, public Kv::TransitionEventSite {
public:
    CurrentTransitionWatch(Kv::Transition* transition, std::set<std::string>& seen, std::set<std::string>& missed)
        : Kv::TransitionTask(transition)
        , m_seen(seen)
        , m_missed(missed)
    {
        Kv::TransitionEventSource::get().subscribe(this);
    }

    void onAnimationBegin(Kv::TransitionEvent*) override { note("begin event"); }
    void onAnimate(Kv::TransitionEvent*) override { note("animate event"); }
    void onAnimationEnd(Kv::TransitionEvent*) override { note("end event"); }

protected:
    ~CurrentTransitionWatch() override { Kv::TransitionEventSource::get().unsubscribe(this); }
    void onTransitionBegin() override { note("task begin"); }
    void onTransition(double) override { note("task step"); }
    void onTransitionEnd() override { note("task end"); }
    void onPreDelete() override { note("task deleted"); }

private:
    void note(const std::string& what)
    {
        m_seen.insert(what);
        if (Kv::TransitionMgr::get().currentTransition() != Kv::TransitionTask::transition())
            m_missed.insert(what);
    }
    std::set<std::string>& m_seen;
    std::set<std::string>& m_missed;
};

} // namespace

TEST_F(SessionTest, ThePlayingTransitionIsCurrentUntilItIsDestroyed)
{
    Kr::Utility::ManualClock clock;
    Kr::Utility::ScopedClock inForce(clock);
    auto* session = activate(open(L"Watched"));
    auto& manager = Kv::TransitionMgr::get();

    std::set<std::string> seen, missed;
    Kv::Transition* transition = manager.beginTransition();
    transition->add(new CurrentTransitionWatch(transition, seen, missed));
    manager.endTransition();

    EXPECT_EQ(seen, (std::set<std::string>{"begin event", "task begin", "task step", "animate event", "task end",
                                           "end event", "task deleted"}));
    EXPECT_EQ(missed, std::set<std::string>{});
    EXPECT_EQ(manager.currentTransition(), nullptr);
    EXPECT_EQ(session->currentInteraction(), Kv::InteractionEvent::eNone);
}

TEST_F(SessionTest, ATransitionItsClientDestroyedBeforeItsEndPlaysNothingAndEndsTheInteraction)
{
    auto* session = activate(open(L"Dropped"));
    auto& manager = Kv::TransitionMgr::get();
    manager.beginTransition()->destroy();
    EXPECT_EQ(manager.currentTransition(), nullptr);
    EXPECT_EQ(manager.beginTransition(), nullptr) << "a bracket inside it has no transition to add to";
    manager.endTransition();

    manager.endTransition();
    EXPECT_EQ(session->currentInteraction(), Kv::InteractionEvent::eNone);
    EXPECT_NE(manager.beginTransition(), nullptr) << "a later transition still begins";
    manager.endTransition();
}

// A client may cut a transition short as it plays, from one of its tasks or from a listener of
// the play, as it begins or as it steps, by destroying it or by a throw: the play stops there, the
// end is told once, the tasks go once, and the interaction ends as for a transition played to its
// end; a throw then reaches the close of the bracket. A throw out of a listener of the interaction's
// start, or of the transition's end, cuts nothing short: the transition plays to its end, goes, and
// its interaction ends, first; where the listener of the start throws out of the end too, the first
// throw goes on. A listener of the end that destroys the transition again changes nothing of that.
TEST_F(SessionTest, ATransitionDestroyedOrThrownOutOfAsItPlaysStopsThereAndEndsOnce)
{
    enum class By { Task, StepListener, BeginListener, StartListener, EndListener };
    struct Case {
        const char* name;
        By by;
        bool throws;
        /// Where it is cut short; empty where it plays whole.
        std::vector<std::string> played;
    };
    const std::vector<std::string> toItsStep{"begin event", "task begin", "task step"};
    const std::vector<std::string> toItsStepsListener{"begin event", "task begin", "task step", "animate event"};
    for (const Case& road :
         {Case{"destroyed by its task", By::Task, false, toItsStep},
          Case{"destroyed by a listener of a step", By::StepListener, false, toItsStepsListener},
          Case{"destroyed by a listener of its beginning", By::BeginListener, false, {"begin event"}},
          Case{"its task throws", By::Task, true, toItsStep},
          Case{"a listener of a step throws", By::StepListener, true, toItsStepsListener},
          Case{"a listener of its beginning throws", By::BeginListener, true, {"begin event"}},
          Case{"a listener of the interaction's start throws", By::StartListener, true, {}},
          Case{"a listener of its end throws", By::EndListener, true, {}},
          Case{"destroyed again by a listener of its end", By::EndListener, false, {}}}) {
        SCOPED_TRACE(road.name);
        Kr::Utility::ManualClock clock;
        Kr::Utility::ScopedClock inForce(clock);
        auto* session = activate(open(L"Cut"));
        auto& manager = Kv::TransitionMgr::get();
        Log log;
        bool cutShort = false;
        const std::function<void()> cut = [&manager, &cutShort, &road] {
            if (std::exchange(cutShort, true))
                return;
            if (road.throws)
                throw std::runtime_error("the listener failed");
            manager.currentTransition()->destroy();
        };
        TransitionListener transitions(log, road.by == By::StepListener ? cut : nullptr,
                                       road.by == By::BeginListener ? cut : nullptr,
                                       road.by == By::EndListener ? cut : nullptr);
        InteractionListener interactions(log);
        struct ThrowsAsItStartsAndEnds final : Kv::InteractionEventSite {
            ThrowsAsItStartsAndEnds() { Kv::InteractionEventSource::get().subscribe(this); }
            ~ThrowsAsItStartsAndEnds() override { Kv::InteractionEventSource::get().unsubscribe(this); }
            void startInteraction(Kv::InteractionEvent*) override
            {
                if (throws)
                    cut();
            }
            void endInteraction(Kv::InteractionEvent*) override
            {
                if (std::exchange(throws, false))
                    throw std::runtime_error("the interaction's end");
            }
            bool throws = false;
            std::function<void()> cut;
        } interactionListener;
        interactionListener.throws = road.by == By::StartListener;
        interactionListener.cut = cut;

        Kv::Transition* transition = manager.beginTransition();
        transition->add(new RecordingTask(transition, log, [&road, &cut](RecordingTask&) {
            if (road.by == By::Task)
                cut();
        }));
        std::string caught;
        try {
            manager.endTransition();
        } catch (const std::runtime_error& thrown) {
            caught = thrown.what();
        }
        EXPECT_EQ(caught, road.throws ? "the listener failed" : "");

        ASSERT_TRUE(cutShort) << "the road was reached";
        std::vector<std::string> expected{"start 5"};
        expected.insert(expected.end(), road.played.begin(), road.played.end());
        if (road.played.empty()) {
            EXPECT_GE(log.values.size(), 2U) << "the transition was not played";
            expected.insert(expected.end(), {"begin event", "task begin"});
            for (std::size_t step = 0; step < log.values.size(); ++step)
                expected.insert(expected.end(), {"task step", "animate event"});
        }
        for (const char* line : {"task end", "end event", "task deleted", "end 5"})
            expected.push_back(line);
        EXPECT_EQ(log.lines, expected);
        EXPECT_EQ(manager.currentTransition(), nullptr);
        EXPECT_FALSE(manager.isTransitioning());
        EXPECT_EQ(session->currentInteraction(), Kv::InteractionEvent::eNone);
        EXPECT_NE(manager.beginTransition(), nullptr) << "a later transition still begins";
        manager.endTransition();
        Kr::DocumentMgr::get().closeAll();
    }
}

// A listener throws out of a transition's begin: the play stops there, and a listener after it
// hears the begin as it hears the end.
TEST_F(SessionTest, AThrowOutOfATransitionsBeginKeepsNoLaterListenerFromHearingItBeforeItsEnd)
{
    Kr::Utility::ManualClock clock;
    Kr::Utility::ScopedClock inForce(clock);
    activate(open(L"Begun"));
    auto& manager = Kv::TransitionMgr::get();
    Log log;
    TransitionListener thrower(log, nullptr, [] { throw std::runtime_error("the listener failed"); });
    Log later;
    TransitionListener laterListener(later);
    Kv::Transition* transition = manager.beginTransition();
    transition->add(new RecordingTask(transition, log));

    EXPECT_THROW(manager.endTransition(), std::runtime_error);
    EXPECT_EQ(later.lines, (std::vector<std::string>{"begin event", "end event"}));
    EXPECT_EQ(manager.currentTransition(), nullptr);
    Kr::DocumentMgr::get().closeAll();
}

// A task or a listener of a transition's end throws out of it, the first told or every one, the
// transition played to its end as its bracket closes or destroyed by its client before that. Every
// other task and listener is told the end all the same, once, the tasks go, the interaction ends,
// and the first throw comes out of the close, or of the destroy.
TEST_F(SessionTest, AThrowOutOfATransitionsEndKeepsNoOtherTaskNorListenerFromHearingIt)
{
    enum class Throws { FirstTask, FirstListener, Everyone };
    /// Who was told the end, in turn, and who throws out of it.
    struct Ends {
        std::vector<std::string> told;
        Throws throws;
        int deleted = 0;
        void tell(const std::string& who, bool isTask)
        {
            told.push_back(who);
            const bool first =
                std::count_if(told.begin(), told.end(),
                              [isTask](const std::string& each) { return each.starts_with("task") == isTask; })
                == 1;
            if (throws == Throws::Everyone || (first && isTask == (throws == Throws::FirstTask)))
                throw std::runtime_error(who);
        }
    };
    struct EndingTask final : Kv::TransitionTask {
        EndingTask(Kv::Transition* transition, Ends& ends, std::string name)
            : Kv::TransitionTask(transition)
            , ends(ends)
            , name(std::move(name))
        {
        }
        void onTransitionEnd() override { ends.tell(name, true); }
        void onPreDelete() override { ++ends.deleted; }
        Ends& ends;
        std::string name;
    };
    struct EndListener final : Kv::TransitionEventSite {
        EndListener(Ends& ends, std::string name)
            : ends(ends)
            , name(std::move(name))
        {
            Kv::TransitionEventSource::get().subscribe(this);
        }
        ~EndListener() override { Kv::TransitionEventSource::get().unsubscribe(this); }
        void onAnimationEnd(Kv::TransitionEvent*) override { ends.tell(name, false); }
        Ends& ends;
        std::string name;
    };
    using Told = std::vector<std::string>;
    for (const Throws throws : {Throws::FirstTask, Throws::FirstListener, Throws::Everyone})
        for (const bool played : {true, false}) {
            SCOPED_TRACE(std::string(throws == Throws::FirstTask       ? "the task told first throws"
                                     : throws == Throws::FirstListener ? "the listener told first throws"
                                                                       : "every one throws")
                         + (played ? ", played" : ", destroyed by its client"));
            Kr::Utility::ManualClock clock;
            Kr::Utility::ScopedClock inForce(clock);
            auto* session = activate(open(L"Ended"));
            auto& manager = Kv::TransitionMgr::get();
            Ends ends{{}, throws};
            EndListener first(ends, "listener 1");
            EndListener second(ends, "listener 2");
            Kv::Transition* transition = manager.beginTransition();
            transition->add(new EndingTask(transition, ends, "task a"));
            transition->add(new EndingTask(transition, ends, "task b"));
            std::vector<std::string> caught;
            const auto catches = [&caught](const std::function<void()>& step) { catchWhatThrows(caught, step); };
            if (!played)
                catches([transition] { transition->destroy(); });
            catches([&manager] { manager.endTransition(); });
            ASSERT_FALSE(ends.told.empty());
            EXPECT_EQ(caught, Told{throws == Throws::FirstListener ? "listener 1" : ends.told.front()})
                << "the first throw, once";
            Told told = ends.told;
            std::sort(told.begin(), told.end());
            EXPECT_EQ(told, (Told{"listener 1", "listener 2", "task a", "task b"})) << "each told the end once";
            EXPECT_EQ(ends.deleted, 2) << "the tasks went";
            EXPECT_EQ(manager.currentTransition(), nullptr);
            EXPECT_FALSE(manager.isTransitioning());
            EXPECT_EQ(session->currentInteraction(), Kv::InteractionEvent::eNone);
            Kr::DocumentMgr::get().closeAll();
        }
}

// A task's goodbye throws as its transition goes with it: played to its end as the bracket closes,
// destroyed by its client before that, also while the client keeps it, or destroyed by the task
// itself as it plays. Every task goes all the same, the interaction ends, and the throw comes out of
// the close, or of the destroy, rather than out of the transition's destructor.
TEST_F(SessionTest, ATaskThatThrowsAsItGoesLeavesNoTaskOfItsTransitionAndEndsTheInteraction)
{
    enum class Goes { Played, DestroyedByItsClient, DestroyedWhileItsClientKeepsIt, DestroyedByItsTask };
    struct Goodbyes {
        int said = 0;
        int gone = 0;
        bool stepReturned = false;
        Goes goes = Goes::Played;
    };
    struct ThrowsAsItGoes final : Kv::TransitionTask {
        ThrowsAsItGoes(Kv::Transition* transition, Goodbyes& goodbyes)
            : Kv::TransitionTask(transition)
            , goodbyes(goodbyes)
        {
        }
        ~ThrowsAsItGoes() override { ++goodbyes.gone; }
        void onTransition(double) override
        {
            if (goodbyes.goes != Goes::DestroyedByItsTask || transition()->destroyed())
                return;
            transition()->destroy();
            // The task whose step destroyed the transition lives until its step returns.
            goodbyes.stepReturned = true;
        }
        void onPreDelete() override
        {
            if (++goodbyes.said == 1)
                throw std::runtime_error("the goodbye failed");
        }
        Goodbyes& goodbyes;
    };
    for (const auto& [name, goes] :
         {std::pair{"played", Goes::Played}, std::pair{"destroyed by its client", Goes::DestroyedByItsClient},
          std::pair{"destroyed while its client keeps it", Goes::DestroyedWhileItsClientKeepsIt},
          std::pair{"destroyed by its task", Goes::DestroyedByItsTask}}) {
        SCOPED_TRACE(name);
        Kr::Utility::ManualClock clock;
        Kr::Utility::ScopedClock inForce(clock);
        auto* session = activate(open(L"Left"));
        auto& manager = Kv::TransitionMgr::get();
        Goodbyes goodbyes;
        goodbyes.goes = goes;
        Kv::Transition* transition = manager.beginTransition();
        transition->add(new ThrowsAsItGoes(transition, goodbyes));
        transition->add(new ThrowsAsItGoes(transition, goodbyes));
        std::vector<std::string> caught;
        const auto catches = [&caught](const std::function<void()>& step) { catchWhatThrows(caught, step); };
        if (goes == Goes::DestroyedByItsClient)
            catches([transition] { transition->destroy(); });
        if (goes == Goes::DestroyedWhileItsClientKeepsIt) {
            const Kv::Lifetime::Call kept(*transition);
            catches([transition] { transition->destroy(); });
        }
        catches([&manager] { manager.endTransition(); });
        EXPECT_EQ(caught, std::vector<std::string>{"the goodbye failed"});
        EXPECT_EQ(goodbyes.said, 2) << "every task said goodbye";
        EXPECT_EQ(goodbyes.gone, 2) << "every task went";
        EXPECT_EQ(goodbyes.stepReturned, goes == Goes::DestroyedByItsTask);
        EXPECT_EQ(manager.currentTransition(), nullptr);
        EXPECT_EQ(session->currentInteraction(), Kv::InteractionEvent::eNone);
        EXPECT_NE(manager.beginTransition(), nullptr) << "a later transition still begins";
        manager.endTransition();
        Kr::DocumentMgr::get().closeAll();
    }
}

// A task is added to a transition that was destroyed: by its client, which keeps it, by a listener of
// its end, by the goodbye of one of its tasks, or by the step of a task that destroyed it as it
// plays. The task added goes as the others went, or go, and its goodbye's throw comes out of the
// add, or out of what destroyed the transition, rather than out of the transition's destructor.
TEST_F(SessionTest, ATaskAddedToATransitionThatWasDestroyedGoesWithIt)
{
    enum class Adds { ItsClientKeepingIt, AListenerOfItsEnd, ATasksGoodbye, TheStepThatDestroyedIt };
    struct Goodbyes {
        int said = 0;
        int gone = 0;
    };
    struct Task final : Kv::TransitionTask {
        Task(Kv::Transition* transition, Goodbyes& goodbyes, std::function<void(Task&)> onStep = {},
             std::function<void(Task&)> onGoodbye = {})
            : Kv::TransitionTask(transition)
            , goodbyes(goodbyes)
            , onStep(std::move(onStep))
            , onGoodbye(std::move(onGoodbye))
        {
        }
        ~Task() override { ++goodbyes.gone; }
        void onTransition(double) override
        {
            if (onStep)
                std::exchange(onStep, nullptr)(*this);
        }
        void onPreDelete() override
        {
            ++goodbyes.said;
            if (onGoodbye)
                onGoodbye(*this);
        }
        Goodbyes& goodbyes;
        std::function<void(Task&)> onStep;
        std::function<void(Task&)> onGoodbye;
    };
    auto& manager = Kv::TransitionMgr::get();
    for (const auto& [name, adds] :
         {std::pair{"by its client, which keeps it", Adds::ItsClientKeepingIt},
          std::pair{"by a listener of its end", Adds::AListenerOfItsEnd},
          std::pair{"by the goodbye of one of its tasks", Adds::ATasksGoodbye},
          std::pair{"by the step of a task that destroyed it", Adds::TheStepThatDestroyedIt}}) {
        SCOPED_TRACE(name);
        Goodbyes goodbyes;
        Kr::Utility::ManualClock clock;
        Kr::Utility::ScopedClock inForce(clock);
        auto* session = activate(open(L"Late"));
        // The task added late throws out of its goodbye.
        const auto addLate = [&goodbyes](Kv::Transition* transition) {
            transition->add(
                new Task(transition, goodbyes, {}, [](Task&) { throw std::runtime_error("the late goodbye failed"); }));
        };
        Kv::Transition* transition = manager.beginTransition();
        transition->add(new Task(
            transition, goodbyes,
            [adds, &addLate](Task& task) {
                if (adds != Adds::TheStepThatDestroyedIt)
                    return;
                task.transition()->destroy();
                addLate(task.transition());
            },
            [adds, &addLate](Task& task) {
                if (adds == Adds::ATasksGoodbye)
                    addLate(task.transition());
            }));
        Log log;
        TransitionListener transitions(log, {}, {}, [adds, &manager, &addLate] {
            if (adds == Adds::AListenerOfItsEnd)
                addLate(manager.currentTransition());
        });
        std::vector<std::string> caught;
        const auto catches = [&caught](const std::function<void()>& step) { catchWhatThrows(caught, step); };
        if (adds == Adds::ItsClientKeepingIt) {
            const Kv::Lifetime::Call kept(*transition);
            catches([transition] { transition->destroy(); });
            catches([transition, &addLate] { addLate(transition); });
        }
        catches([&manager] { manager.endTransition(); });
        EXPECT_EQ(caught, std::vector<std::string>{"the late goodbye failed"});
        EXPECT_EQ(goodbyes.said, 2) << "every task said goodbye";
        EXPECT_EQ(goodbyes.gone, 2) << "every task went";
        EXPECT_EQ(manager.currentTransition(), nullptr);
        EXPECT_EQ(session->currentInteraction(), Kv::InteractionEvent::eNone);
        Kr::DocumentMgr::get().closeAll();
    }
}

// A task of three is destroyed as its transition tells them they begin, step, end or go: by its own
// telling, by that of the task told before it or after it, or by a listener of the play; or before
// the play, by its client or by a begin, step or end its client tells it. It leaves the transition's
// tasks at once, is told nothing more, says goodbye and is freed once, not before its own telling
// returned, and each other task hears the whole play. Added back to its transition then, or to
// another, it is taken by neither.
TEST_F(SessionTest, ATaskDestroyedAsItsTransitionTellsItsTasksIsToldNothingMoreAndGoesOnce)
{
    enum class Phase { Begin, Step, End, Goodbye, BeforeThePlay };
    enum class By { Itself, TheTaskBefore, TheTaskAfter, AListener, ItsClient, ATellingItsClientGivesIt };
    enum class Then { LeavesIt, AddsItBack, AddsItToAnotherTransition };
    struct Told {
        std::vector<std::string> lines;
        int freed = 0;
        bool destroyedInItsTelling = false;
    };
    struct Task final : Kv::TransitionTask {
        Task(Kv::Transition* transition, Told& told)
            : Kv::TransitionTask(transition)
            , told(told)
        {
        }
        ~Task() override { ++told.freed; }
        void onTransitionBegin() override { note("begin", Phase::Begin); }
        void onTransition(double) override { note("step", Phase::Step); }
        void onTransitionEnd() override { note("end", Phase::End); }
        void onPreDelete() override { note("goodbye", Phase::Goodbye); }
        void note(const char* line, Phase phase)
        {
            told.lines.emplace_back(line);
            if (phase == destroysIn && destroys) {
                std::exchange(destroys, nullptr)();
                told.destroyedInItsTelling = destroyed();
            }
        }
        Told& told;
        Phase destroysIn = Phase::BeforeThePlay;
        std::function<void()> destroys;
    };
    struct Row {
        Phase phase;
        By by;
        Then then = Then::LeavesIt;
    };
    std::vector<Row> rows;
    for (const Phase phase : {Phase::Begin, Phase::Step, Phase::End, Phase::Goodbye})
        for (const By by : {By::Itself, By::TheTaskBefore, By::TheTaskAfter, By::AListener})
            if (phase != Phase::Goodbye || by != By::AListener)
                rows.push_back({phase, by});
    rows.push_back({Phase::BeforeThePlay, By::ItsClient});
    for (const Phase phase : {Phase::Begin, Phase::Step, Phase::End})
        rows.push_back({phase, By::ATellingItsClientGivesIt});
    for (const Phase phase : {Phase::Begin, Phase::Step})
        rows.push_back({phase, By::Itself, Then::AddsItBack});
    rows.push_back({Phase::Step, By::TheTaskBefore, Then::AddsItBack});
    rows.push_back({Phase::Step, By::ATellingItsClientGivesIt, Then::AddsItBack});
    rows.push_back({Phase::Step, By::Itself, Then::AddsItToAnotherTransition});
    const char* const phases[] = {"begin", "step", "end", "goodbye", "before the play"};
    const char* const bys[] = {"itself",     "the task before it", "the task after it",
                               "a listener", "its client",         "a telling its client gives it"};
    const char* const thens[] = {"", ", which adds it back", ", which adds it to another transition"};
    auto& manager = Kv::TransitionMgr::get();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("in its ") + phases[static_cast<int>(row.phase)] + ", by "
                     + bys[static_cast<int>(row.by)] + thens[static_cast<int>(row.then)]);
        Kr::Utility::ManualClock clock;
        Kr::Utility::ScopedClock inForce(clock);
        auto* session = activate(open(L"Walked"));
        Kv::Transition* transition = manager.beginTransition();
        Told told[3];
        for (Told& each : told)
            transition->add(new Task(transition, each));
        // The tasks in the order the transition tells them.
        std::vector<Task*> tasks;
        for (auto* task : transition->tasks())
            tasks.push_back(static_cast<Task*>(task));
        ASSERT_EQ(tasks.size(), 3U);
        Task* const victim = tasks[row.by == By::TheTaskBefore ? 0 : row.by == By::TheTaskAfter ? 2 : 1];
        Told& victimTold = victim->told;
        Kv::Transition* const another = row.then == Then::AddsItToAnotherTransition ? Kv::Transition::make() : nullptr;
        bool destroyed = false;
        const std::function<void()> destroy = [transition, another, victim, &row, &destroyed] {
            if (std::exchange(destroyed, true))
                return;
            victim->destroy();
            EXPECT_FALSE(transition->tasks().contains(victim)) << "it left the tasks at once";
            if (row.then == Then::LeavesIt)
                return;
            (another ? another : transition)->add(victim);
            EXPECT_FALSE(transition->tasks().contains(victim)) << "it is not taken back";
            if (another) {
                EXPECT_TRUE(another->tasks().empty()) << "nor taken by another";
            }
        };
        if (row.by != By::AListener && row.by != By::ItsClient) {
            tasks[1]->destroysIn = row.phase;
            tasks[1]->destroys = destroy;
        }
        Log log;
        const auto listenerIn = [&row, &destroy](Phase phase) {
            return row.by == By::AListener && row.phase == phase ? destroy : nullptr;
        };
        TransitionListener transitions(log, listenerIn(Phase::Step), listenerIn(Phase::Begin), listenerIn(Phase::End));
        if (row.by == By::ItsClient)
            destroy();
        if (row.by == By::ATellingItsClientGivesIt) {
            if (row.phase == Phase::Begin)
                victim->transitionBegin();
            else if (row.phase == Phase::Step)
                victim->transition(0.5);
            else
                victim->transitionEnd();
        }
        if (row.by == By::ItsClient || row.by == By::ATellingItsClientGivesIt) {
            EXPECT_EQ(victimTold.freed, 1) << "destroyed outside the transition's tellings, it goes at once";
        }

        std::vector<Told*> others;
        for (Task* task : tasks)
            if (task != victim)
                others.push_back(&task->told);

        manager.endTransition();

        ASSERT_GE(std::count(others[0]->lines.begin(), others[0]->lines.end(), "step"), 2) << "it was played";
        std::vector<std::string> whole = others[0]->lines;
        for (const Told* each : others) {
            EXPECT_EQ(each->lines, whole) << "each other task heard the whole play";
            EXPECT_EQ(each->freed, 1);
        }
        whole.pop_back();
        // The victim heard the play up to where it was destroyed, then its goodbye, and nothing more.
        std::vector<std::string> heard;
        if (row.phase == Phase::Goodbye) {
            heard = whole;
        } else if (row.by == By::ATellingItsClientGivesIt) {
            heard.emplace_back(phases[static_cast<int>(row.phase)]);
        } else if (row.phase != Phase::BeforeThePlay) {
            const auto at = std::find(whole.begin(), whole.end(), phases[static_cast<int>(row.phase)]);
            const bool toldItsTurn = row.by == By::Itself || row.by == By::TheTaskBefore
                                  || (row.by == By::AListener && row.phase != Phase::Begin);
            heard.assign(whole.begin(), at + (toldItsTurn ? 1 : 0));
        }
        heard.emplace_back("goodbye");
        EXPECT_EQ(victimTold.lines, heard);
        EXPECT_EQ(victimTold.freed, 1);
        if (row.by == By::Itself || row.by == By::ATellingItsClientGivesIt) {
            EXPECT_TRUE(victimTold.destroyedInItsTelling) << "kept until its telling returned";
        }
        EXPECT_EQ(manager.currentTransition(), nullptr);
        EXPECT_EQ(session->currentInteraction(), Kv::InteractionEvent::eNone);
        if (another)
            another->destroy();
        Kr::DocumentMgr::get().closeAll();
    }
}

// A copy of a task that a transition holds, made or assigned, is another task: it stands among no
// transition's tasks, and destroyed once that transition went, it leaves nothing.
TEST_F(SessionTest, ACopyOfATransitionsTaskIsAmongNoTransitionsTasks)
{
    struct Task final : Kv::TransitionTask {
        explicit Task(Kv::Transition* transition)
            : Kv::TransitionTask(transition)
        {
        }
        Task(const Task&) = default;
        Task& operator=(const Task&) = default;
    };
    Kr::Utility::ManualClock clock;
    Kr::Utility::ScopedClock inForce(clock);
    activate(open(L"Copied"));
    auto& manager = Kv::TransitionMgr::get();
    Kv::Transition* transition = manager.beginTransition();
    auto* task = new Task(transition);
    transition->add(task);
    auto* copy = new Task(*task);
    auto* assigned = new Task(nullptr);
    *assigned = *task;
    EXPECT_EQ(transition->tasks(), std::set<Kv::TransitionTask*>{task});
    manager.endTransition();
    EXPECT_EQ(manager.currentTransition(), nullptr);
    copy->destroy();
    assigned->destroy();
}

// A listener of the transition's interaction, or a task of its play, closes the document of the
// design it names: a listener told the interaction's end reads that design, which went, and nothing
// reads it freed; each listener told of the start hears the end once.
TEST_F(SessionTest, ADesignClosedAsItsTransitionPlaysIsNamedGoneToTheEndOfItsInteraction)
{
    enum class By { StartListener, Task };
    for (const auto& [name, by] : {std::pair{"by a listener of the interaction's start", By::StartListener},
                                   std::pair{"by a task of the play", By::Task}}) {
        SCOPED_TRACE(name);
        Kr::Utility::ManualClock clock;
        Kr::Utility::ScopedClock inForce(clock);
        auto* document = open(L"Closed");
        auto* session = activate(document);
        bool closed = false;
        const auto close = [&closed, document] {
            if (!std::exchange(closed, true)) {
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
            }
        };
        struct ReadsTheDesign final : Kv::InteractionEventSite {
            explicit ReadsTheDesign(std::function<void()> onStart)
                : onStart(std::move(onStart))
            {
                Kv::InteractionEventSource::get().subscribe(this);
            }
            ~ReadsTheDesign() override { Kv::InteractionEventSource::get().unsubscribe(this); }
            void startInteraction(Kv::InteractionEvent*) override
            {
                if (onStart)
                    onStart();
            }
            void endInteraction(Kv::InteractionEvent* event) override
            {
                ++ends;
                named = event->assetSession();
                wentAsNamed = named && named->destroyed();
            }
            std::function<void()> onStart;
            int ends = 0;
            const Kv::AssetSession* named = nullptr;
            bool wentAsNamed = false;
        } listener(by == By::StartListener ? std::function<void()>(close) : nullptr);
        auto& manager = Kv::TransitionMgr::get();
        Log log;

        Kv::Transition* transition = manager.beginTransition();
        transition->add(new RecordingTask(transition, log, [by, &close](RecordingTask&) {
            if (by == By::Task)
                close();
        }));
        manager.endTransition();

        ASSERT_TRUE(closed) << "the road was reached";
        EXPECT_EQ(listener.ends, 1);
        EXPECT_EQ(listener.named, session);
        EXPECT_TRUE(listener.wentAsNamed) << "the design named at the end is not told as gone";
        EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(session));
        EXPECT_EQ(manager.currentTransition(), nullptr);
        EXPECT_FALSE(manager.isTransitioning());
    }
}

TEST_F(SessionTest, AnInteractionConcernsOnlyTheSessionItNames)
{
    auto* document = open(L"Two");
    auto* first = sessionOf(document);
    auto* second = Kv::SessionMgr::assetSession(addDesign(document, L"Other"));

    Kv::InteractionEvent orbit(first, static_cast<Kv::InteractionEvent::EInteraction>(3));
    EXPECT_EQ(orbit.duration(), 0);
    EXPECT_FALSE(orbit.gesture());
    Kv::InteractionEventSource::get().fireStartInteraction(&orbit);
    Kv::InteractionEvent transition(first, Kv::InteractionEvent::eViewTransition);
    Kv::InteractionEventSource::get().fireStartInteraction(&transition);
    EXPECT_EQ(first->currentInteraction(), Kv::InteractionEvent::eViewTransition);
    EXPECT_EQ(second->currentInteraction(), Kv::InteractionEvent::eNone);

    Kv::InteractionEvent otherEnd(second, Kv::InteractionEvent::eViewTransition);
    Kv::InteractionEventSource::get().fireEndInteraction(&otherEnd);
    EXPECT_EQ(first->currentInteraction(), Kv::InteractionEvent::eViewTransition);
    Kv::InteractionEventSource::get().fireEndInteraction(&transition);
    EXPECT_EQ(first->currentInteraction(), Kv::InteractionEvent::eNone);
}

// A client fires the start and the end of an interaction on each of two designs, and of one on no
// design, on a thread of its own, so that copies are queued for the user-interface thread, and keeps
// a copy of one design's start; that design's document closes before their turn. Its copies reach no
// site, which would read the design, the others do, and the copy kept answers that its design was
// freed.
TEST_F(SessionTest, AQueuedOrKeptCopyOfAnInteractionTellsWhetherItsDesignWasFreed)
{
    struct Reads final : Kv::InteractionEventSite {
        Reads() { Kv::InteractionEventSource::get().subscribe(this); }
        ~Reads() override { Kv::InteractionEventSource::get().unsubscribe(this); }
        void startInteraction(Kv::InteractionEvent* event) override { read(event); }
        void endInteraction(Kv::InteractionEvent* event) override { read(event); }
        void read(const Kv::InteractionEvent* event)
        {
            heard.push_back(event->assetSession() ? event->assetSession()->asset() : nullptr);
        }
        std::vector<const Kr::Asset*> heard;
    } reads;
    Kr::Document* closed = open(L"Closed");
    Kr::Document* staying = open(L"Staying");
    std::vector<Kv::InteractionEvent> events;
    for (Kv::AssetSession* session : {sessionOf(closed), sessionOf(staying), static_cast<Kv::AssetSession*>(nullptr)})
        events.insert(events.end(), 2, Kv::InteractionEvent(session, Kv::InteractionEvent::eViewTransition));
    std::thread([&events] {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (i % 2 == 0)
                Kv::InteractionEventSource::get().fireStartInteraction(&events[i]);
            else
                Kv::InteractionEventSource::get().fireEndInteraction(&events[i]);
        }
    }).join();
    ASSERT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 6U);
    const Kv::InteractionEvent kept = events.front();
    EXPECT_FALSE(kept.sessionFreed());
    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(closed));

    EXPECT_EQ(Kr::DelayedEventMgr::get().fireQueuedEvents(), 4U);
    const Kr::Asset* stays = staying->assets().front().get();
    EXPECT_EQ(reads.heard, (std::vector<const Kr::Asset*>{stays, stays, nullptr, nullptr}))
        << "a copy of a freed design's interaction was delivered, or one of a design open or of none was not";
    EXPECT_TRUE(kept.sessionFreed());
    EXPECT_FALSE(events[2].sessionFreed());
    EXPECT_FALSE(events.back().sessionFreed());
}

// A site told of an interaction's start or end closes its design's document, which frees the design
// where nothing keeps it: the client fired the event as it is, or a copy of it was queued for the
// user-interface thread. The site after it hears nothing of that event, rather than read the freed
// design.
TEST_F(SessionTest, AnInteractionWhoseDesignASiteFreedReachesNoLaterSite)
{
    struct Told final : Kv::InteractionEventSite {
        Told() { Kv::InteractionEventSource::get().subscribe(this); }
        ~Told() override { Kv::InteractionEventSource::get().unsubscribe(this); }
        void startInteraction(Kv::InteractionEvent* event) override { told(event); }
        void endInteraction(Kv::InteractionEvent* event) override { told(event); }
        std::function<void(Kv::InteractionEvent*)> told;
    };
    for (const bool queued : {false, true})
        for (const bool atItsEnd : {false, true}) {
            SCOPED_TRACE(std::string(queued ? "queued" : "fired at once") + (atItsEnd ? ", end" : ", start"));
            Kr::Document* document = open(L"Closed");
            Told closes;
            closes.told = [document](Kv::InteractionEvent*) {
                if (Kr::DocumentMgr::get().isValid(document)) {
                    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
                }
            };
            Told reads;
            std::vector<const Kr::Asset*> heard;
            reads.told = [&heard](Kv::InteractionEvent* event) {
                heard.push_back(event->assetSession() ? event->assetSession()->asset() : nullptr);
            };
            Kv::InteractionEvent event(sessionOf(document), Kv::InteractionEvent::eViewTransition);
            const auto fire = [&event, atItsEnd] {
                if (atItsEnd)
                    Kv::InteractionEventSource::get().fireEndInteraction(&event);
                else
                    Kv::InteractionEventSource::get().fireStartInteraction(&event);
            };
            if (queued) {
                std::thread(fire).join();
                EXPECT_EQ(Kr::DelayedEventMgr::get().fireQueuedEvents(), 1U);
            } else {
                fire();
            }
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document)) << "the first site was not told";
            EXPECT_TRUE(event.sessionFreed());
            EXPECT_TRUE(heard.empty()) << "a later site was handed the freed design";
        }
}

// A site told of an interaction's start closes its design's document while the client that fired
// it keeps the design, which is destroyed then and not freed; the event is fired at once, or a copy
// is queued for the user-interface thread, whose design closes before its turn or as it is told. The
// start reaches no site after the design went, and the interaction's end, fired once it did, reaches
// only the sites that heard the start, naming the design gone: each site hears both or neither.
TEST_F(SessionTest, AnInteractionWhoseDesignWentAsItStartsEndsOnlyForTheSitesThatHeardItStart)
{
    struct Told final : Kv::InteractionEventSite {
        explicit Told(Kr::Document* closes = nullptr)
            : closes(closes)
        {
            Kv::InteractionEventSource::get().subscribe(this);
        }
        ~Told() override { Kv::InteractionEventSource::get().unsubscribe(this); }
        void startInteraction(Kv::InteractionEvent* event) override
        {
            heard.push_back(std::string("start") + (event->assetSession()->destroyed() ? " gone" : ""));
            if (closes && Kr::DocumentMgr::get().isValid(closes)) {
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(closes));
            }
        }
        void endInteraction(Kv::InteractionEvent* event) override
        {
            heard.push_back(std::string("end") + (event->assetSession()->destroyed() ? " gone" : ""));
        }
        Kr::Document* closes;
        std::vector<std::string> heard;
    };
    enum class Fired { AtOnce, Queued, QueuedAndClosedBeforeItsTurn };
    for (const auto& [name, fired] :
         {std::pair{"fired at once", Fired::AtOnce}, std::pair{"queued", Fired::Queued},
          std::pair{"queued, closed before its turn", Fired::QueuedAndClosedBeforeItsTurn}}) {
        SCOPED_TRACE(name);
        Kr::Document* document = open(L"Closed");
        Kv::AssetSession* session = sessionOf(document);
        Told closes(document);
        Told later;
        Kv::InteractionEvent start(session, Kv::InteractionEvent::eViewTransition);
        Kv::InteractionEvent end(session, Kv::InteractionEvent::eViewTransition);
        {
            const Kv::Lifetime::Call kept(*session);
            if (fired == Fired::AtOnce) {
                Kv::InteractionEventSource::get().fireStartInteraction(&start);
                Kv::InteractionEventSource::get().fireEndInteraction(&end);
            } else {
                std::thread([&start, &end] {
                    Kv::InteractionEventSource::get().fireStartInteraction(&start);
                    Kv::InteractionEventSource::get().fireEndInteraction(&end);
                }).join();
                if (fired == Fired::QueuedAndClosedBeforeItsTurn) {
                    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
                }
                EXPECT_EQ(Kr::DelayedEventMgr::get().fireQueuedEvents(), 2U);
            }
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document)) << "the design's document did not close";
            EXPECT_FALSE(start.sessionFreed());
        }
        EXPECT_TRUE(start.sessionFreed()) << "the design outlived its keep";
        const auto expected = fired == Fired::QueuedAndClosedBeforeItsTurn
                                ? std::vector<std::string>{}
                                : std::vector<std::string>{"start", "end gone"};
        EXPECT_EQ(closes.heard, expected);
        EXPECT_TRUE(later.heard.empty()) << "a later site heard of a design that went: " << later.heard.front();
    }
}

// A design kept by the client that fires its interactions goes as a site hears a start: a second
// start while the first runs, or the first. A site that heard a start before the design went hears
// an end for it, naming the design gone, one for each start it heard, however many ends come; a
// site that heard no start hears no end, also one made once the design went, at the address of one
// that heard the start, elsewhere or as a copy of it.
TEST_F(SessionTest, AnInteractionOfADesignThatWentEndsForEachStartASiteHeardAndForNoOtherSite)
{
    struct Told final : Kv::InteractionEventSite {
        Told() { Kv::InteractionEventSource::get().subscribe(this); }
        ~Told() override { Kv::InteractionEventSource::get().unsubscribe(this); }
        void startInteraction(Kv::InteractionEvent* event) override
        {
            heard.push_back(std::string("start") + (event->assetSession()->destroyed() ? " gone" : ""));
            if (closes && --startsToClose == 0) {
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(closes));
            }
        }
        void endInteraction(Kv::InteractionEvent* event) override
        {
            heard.push_back(std::string("end") + (event->assetSession()->destroyed() ? " gone" : ""));
        }
        Kr::Document* closes = nullptr;
        int startsToClose = 0;
        std::vector<std::string> heard;
    };
    using Heard = std::vector<std::string>;
    struct Row {
        const char* name;
        int starts;        // the design goes as the closing site hears the last of them
        int ends;          // fired once it went
        bool remadeBefore; // the site before the closing one is made again at its address once it went
        Heard before;      // what the site subscribed before the closing one heard
        Heard closing;     // what the closing one heard
        Heard after;       // what the site after it heard
    };
    const Row rows[] = {
        {"a second start, ended twice",
         2,
         2,
         false,
         {"start", "start", "end gone", "end gone"},
         {"start", "start", "end gone", "end gone"},
         {"start", "end gone"}},
        {"a second start, ended once",
         2,
         1,
         false,
         {"start", "start", "end gone"},
         {"start", "start", "end gone"},
         {"start", "end gone"}},
        {"the first start, ended twice", 1, 2, false, {"start", "end gone"}, {"start", "end gone"}, {}},
        {"the first start, a site made again where one that heard it stood", 1, 1, true, {}, {"start", "end gone"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Kr::Document* document = open(L"Closed");
        Kv::AssetSession* session = sessionOf(document);
        std::optional<Told> before(std::in_place);
        Told closing;
        closing.closes = document;
        closing.startsToClose = row.starts;
        Told after;
        std::optional<Told> madeOnceItWent;
        {
            const Kv::Lifetime::Call kept(*session);
            for (int i = 0; i < row.starts; ++i) {
                Kv::InteractionEvent start(session, static_cast<Kv::InteractionEvent::EInteraction>(3 + i));
                Kv::InteractionEventSource::get().fireStartInteraction(&start);
            }
            ASSERT_TRUE(session->destroyed()) << "the road was reached";
            madeOnceItWent.emplace();
            Told copied(*before);
            copied.heard.clear();
            if (row.remadeBefore) {
                const Told* stood = &*before;
                before.reset();
                before.emplace();
                ASSERT_EQ(&*before, stood);
            }
            for (int i = row.ends; i-- > 0;) {
                Kv::InteractionEvent end(session, static_cast<Kv::InteractionEvent::EInteraction>(3 + i));
                Kv::InteractionEventSource::get().fireEndInteraction(&end);
            }
            EXPECT_EQ(copied.heard, Heard{}) << "a copy of a site that heard a start heard the end";
        }
        EXPECT_EQ(before->heard, row.before);
        EXPECT_EQ(closing.heard, row.closing);
        EXPECT_EQ(after.heard, row.after);
        EXPECT_EQ(madeOnceItWent->heard, Heard{}) << "a site made once the design went heard of it";
    }
}

// A site hears a start of a design whose document then closes with no end, which frees the design,
// and a design made at its address, kept by its client as its own document closes, ends an
// interaction: the site heard no start of that one, and hears no end of it, rather than take it for
// the design it heard start. Only an allocator that hands freed memory straight back puts the
// newcomer there: the body plays in an instance of its own whose allocator does.
KV_TEST_F_IN_AN_INSTANCE_THAT_HANDS_FREED_MEMORY_BACK(SessionTest, ADesignMadeWhereOneFreedUnendedLayIsOwedNoEnd)
{
    struct Told final : Kv::InteractionEventSite {
        Told() { Kv::InteractionEventSource::get().subscribe(this); }
        ~Told() override { Kv::InteractionEventSource::get().unsubscribe(this); }
        void startInteraction(Kv::InteractionEvent*) override { heard.emplace_back("start"); }
        void endInteraction(Kv::InteractionEvent*) override { heard.emplace_back("end"); }
        std::vector<std::string> heard;
    } site;
    Kr::Document* first = open(L"First");
    const void* freedAt = sessionOf(first);
    Kv::InteractionEvent start(sessionOf(first), Kv::InteractionEvent::eViewTransition);
    Kv::InteractionEventSource::get().fireStartInteraction(&start);
    ASSERT_TRUE(Kr::DocumentMgr::get().closeDocument(first));
    ASSERT_TRUE(start.sessionFreed());
    Kr::Document* second = nullptr;
    Kv::AssetSession* newcomer = KvTest::madeWhereOneWent(freedAt, [&] {
        second = open(L"Second");
        return sessionOf(second);
    });
    ASSERT_NE(newcomer, nullptr) << "no design's session was made at the freed one's address";
    {
        const Kv::Lifetime::Call kept(*newcomer);
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(second));
        Kv::InteractionEvent end(newcomer, Kv::InteractionEvent::eViewTransition);
        Kv::InteractionEventSource::get().fireEndInteraction(&end);
    }
    EXPECT_EQ(site.heard, std::vector<std::string>{"start"}) << "the newcomer was taken for the design freed";
}

// A site throws out of an interaction's start or out of its end, the event fired at once or copies
// queued for the user-interface thread. The sites after it hear both all the same, the design's own
// session among them, subscribed after it, which is in the interaction once its start was told and
// out of it once its end was; the throw reaches the caller, or the drain of the queue, once every
// site was told.
TEST_F(SessionTest, AThrowOutOfAnInteractionsStartOrEndKeepsNoLaterSiteFromHearingBoth)
{
    struct Told final : Kv::InteractionEventSite {
        Told() { Kv::InteractionEventSource::get().subscribe(this); }
        ~Told() override { Kv::InteractionEventSource::get().unsubscribe(this); }
        void startInteraction(Kv::InteractionEvent* event) override { told("start", event); }
        void endInteraction(Kv::InteractionEvent* event) override { told("end", event); }
        /// Notes what it heard with the interaction its design is in as it hears it.
        void told(const std::string& what, const Kv::InteractionEvent* event)
        {
            heard.push_back(what + " " + std::to_string(event->assetSession()->currentInteraction()));
            if (what == throwsOutOf)
                throw std::runtime_error(what);
        }
        std::string throwsOutOf;
        std::vector<std::string> heard;
    };
    using Heard = std::vector<std::string>;
    for (const bool queued : {false, true})
        for (const bool outOfStart : {true, false}) {
            SCOPED_TRACE(std::string(queued ? "queued" : "fired at once") + (outOfStart ? ", start" : ", end"));
            Told throws;
            throws.throwsOutOf = outOfStart ? "start" : "end";
            Kr::Document* document = open(L"Thrown");
            Kv::AssetSession* session = sessionOf(document);
            Told after;
            Kv::InteractionEvent start(session, Kv::InteractionEvent::eViewTransition);
            Kv::InteractionEvent end(session, Kv::InteractionEvent::eViewTransition);
            std::vector<std::string> caught;
            const auto catches = [&caught](const std::function<void()>& step) { catchWhatThrows(caught, step); };
            if (queued) {
                std::thread([&start, &end] {
                    Kv::InteractionEventSource::get().fireStartInteraction(&start);
                    Kv::InteractionEventSource::get().fireEndInteraction(&end);
                }).join();
                // A throw out of the start leaves the end to the next drain.
                for (int drain = 0; drain < 2 && Kr::DelayedEventMgr::get().pendingCount() > 0; ++drain)
                    catches([] { Kr::DelayedEventMgr::get().fireQueuedEvents(); });
                EXPECT_EQ(Kr::DelayedEventMgr::get().pendingCount(), 0U);
            } else {
                catches([&start] { Kv::InteractionEventSource::get().fireStartInteraction(&start); });
                catches([&end] { Kv::InteractionEventSource::get().fireEndInteraction(&end); });
            }
            EXPECT_EQ(caught, Heard{throws.throwsOutOf});
            EXPECT_EQ(throws.heard, (Heard{"start 0", "end 5"}));
            EXPECT_EQ(after.heard, (Heard{"start 5", "end 0"})) << "a later site missed an end or a start";
            EXPECT_EQ(session->currentInteraction(), Kv::InteractionEvent::eNone);
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        }
}

TEST_F(SessionTest, AnInactiveDesignLosesItsOccurrenceTreeAfterTheDelayUnlessActivatedAgain)
{
    Kr::Utility::ManualClock clock;
    Kr::Utility::ScopedClock inForce(clock);
    Kr::Scene::GraphicsOptionGroup::get().occurrenceTreeCleanupTime(2);
    auto* left = open(L"Left");
    auto* shown = open(L"Shown");
    auto& leftScene = sceneOf(left->assets().front().get());
    auto& shownScene = sceneOf(shown->assets().front().get());
    activate(left);
    primary()->currentAssetSession(sessionOf(shown));

    EXPECT_TRUE(leftScene.SilentQuorvelOccurrenceManager());
    EXPECT_FALSE(shownScene.SilentQuorvelOccurrenceManager());
    // The delay in force when the wait began counts, not a later one.
    Kr::Scene::GraphicsOptionGroup::get().occurrenceTreeCleanupTime(10);
    clock.advance(119s);
    EXPECT_TRUE(Kr::Application::get()->runUntilIdle()) << "the waiting clean-up holds up no drain";
    EXPECT_TRUE(leftScene.ActiveQuorvelOccurrenceManager());
    EXPECT_TRUE(Kv::OccurrenceTreeCleanupController::get()->isPending(&leftScene));
    clock.advance(1s);
    Kr::Application::get()->runIdlePass();
    EXPECT_FALSE(leftScene.ActiveQuorvelOccurrenceManager());
    EXPECT_FALSE(Kv::OccurrenceTreeCleanupController::get()->isPending(&leftScene));

    // Coming back switches the tree on again; leaving once more starts another wait, which the
    // next return interrupts before it is due.
    primary()->currentAssetSession(sessionOf(left));
    EXPECT_TRUE(leftScene.ActiveQuorvelOccurrenceManager());
    EXPECT_TRUE(Kv::OccurrenceTreeCleanupController::get()->isPending(&shownScene));
    primary()->currentAssetSession(sessionOf(shown));
    EXPECT_FALSE(Kv::OccurrenceTreeCleanupController::get()->isPending(&shownScene));
    clock.advance(20min);
    Kr::Application::get()->runIdlePass();
    EXPECT_TRUE(shownScene.ActiveQuorvelOccurrenceManager());
}

TEST_F(SessionTest, ClosingADesignInterruptsItsPendingCleanupWhateverTheDelay)
{
    Kr::Utility::ManualClock clock;
    Kr::Utility::ScopedClock inForce(clock);
    Kr::Scene::GraphicsOptionGroup::get().occurrenceTreeCleanupTime(1);
    auto* left = open(L"Closed later");
    auto* adapter = &sceneOf(left->assets().front().get());
    activate(left);
    primary()->currentAssetSession(sessionOf(open(L"Front")));
    ASSERT_TRUE(Kv::OccurrenceTreeCleanupController::get()->isPending(adapter));

    // Lowering the delay below one minute must not leave the task to run on a closed design.
    Kr::Scene::GraphicsOptionGroup::get().occurrenceTreeCleanupTime(0);
    Kr::DocumentMgr::get().closeDocument(left);
    EXPECT_FALSE(Kv::OccurrenceTreeCleanupController::get()->isPending(adapter));
    clock.advance(5min);
    Kr::Application::get()->runIdlePass();
}

TEST_F(SessionTest, ACleanupWhoseSceneWentBeforeItsSessionEndedNeverRunsOnIt)
{
    Kr::Utility::ManualClock clock;
    Kr::Utility::ScopedClock inForce(clock);
    Kr::Scene::GraphicsOptionGroup::get().occurrenceTreeCleanupTime(1);
    auto* left = open(L"Rebuilt");
    auto* asset = left->assets().front().get();
    activate(left);
    primary()->currentAssetSession(sessionOf(open(L"Front")));
    ASSERT_TRUE(Kv::OccurrenceTreeCleanupController::get()->isPending(&sceneOf(asset)));

    // The scene the clean-up was scheduled for is freed; the asset no longer leads to it.
    asset->adapter(std::make_unique<DesignAdapter>());
    Kr::DocumentMgr::get().closeDocument(left);
    clock.advance(5min);
    Kr::Application::get()->runIdlePass();
}

TEST_F(SessionTest, WithADelayBelowOneMinuteALeftDesignIsSilencedAtOnce)
{
    Kr::Scene::GraphicsOptionGroup::get().occurrenceTreeCleanupTime(0);
    auto* left = open(L"Silenced");
    activate(left);
    primary()->currentAssetSession(sessionOf(open(L"Ahead")));
    auto& scene = sceneOf(left->assets().front().get());
    EXPECT_TRUE(scene.SilentQuorvelOccurrenceManager());
    EXPECT_FALSE(Kv::OccurrenceTreeCleanupController::get()->isPending(&scene));
}

TEST(ViewUtilityTest, QuestionsGetTheirDefaultsWithoutCompanionsAndTheLastAnswerOtherwise)
{
    auto utility = Kv::ViewUtility::make();
    EXPECT_EQ(utility->getViewMgr(nullptr), nullptr);
    EXPECT_FALSE(utility->graphicsViewExists(nullptr));
    EXPECT_TRUE(utility->isSelectionAllowed());

    int first = 0;
    utility->selectionAllowedNotification()->subscribe(&first, [](bool& allowed) { allowed = false; });
    utility->viewAvailabilityNotification()->subscribe(
        &first, [](Kv::ViewUtility::ViewAvailability& asked) { asked.exists = true; });
    EXPECT_FALSE(utility->isSelectionAllowed());
    EXPECT_TRUE(utility->graphicsViewExists(nullptr));

    // A copy shares the questions with the original, and so their subscribers.
    const Kv::ViewUtility copy(*utility);
    EXPECT_FALSE(copy.isSelectionAllowed());
    EXPECT_TRUE(copy.graphicsViewExists(nullptr));
}
