#include "Common/Application/ApplicationEvents.h"
#include "Common/Application/ApplicationState.h"
#include "Common/Options/UIBaseOptionGroupDI.h"
#include "Common/Progress/ProgressHandler.h"
#include "Common/Spin/Spin.h"
#include "Common/StatusAlert/StatusAlertControllerCallback.h"

#include "Foundation/AppLog.h"
#include "Foundation/Events/DelayedEvent.h"
#include "Foundation/OS/OS.h"
#include "Foundation/Status.h"
#include "Services/Analytics.h"
#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

class Recorder : public Kv::ApplicationEventSite {
public:
    std::vector<std::string> calls;
    std::vector<int> timings;
    void applicationReady(Kv::ApplicationEvent* e) override { note("ready", e); }
    void applicationUIReady(Kv::ApplicationEvent* e) override { note("uiReady", e); }
    void applicationClosing(Kv::ApplicationEvent* e) override { note("closing", e); }
    void applicationActivate(Kv::ApplicationEvent* e) override { note("activate", e); }

private:
    void note(const char* name, Kv::ApplicationEvent* e)
    {
        calls.emplace_back(name);
        timings.push_back(e ? e->timing() : -1);
    }
};

// The ready events are told once a process, so the test has a process of its own.
KV_TEST_IN_AN_INSTANCE(ApplicationEventsTest, ReadyEventsArriveOnceAndClosingIsLoggedEvenForANullEvent)
{
    Kr::OS::platformIsUIThread();
    auto& source = Kv::ApplicationEventSource::get();
    Recorder site;
    source.subscribe(&site);
    Kv::ApplicationEvent event(Kr::Event::After);
    source.fireApplicationUIReady(&event);
    source.fireApplicationReady(&event);
    source.fireApplicationReady(&event);
    source.fireApplicationUIReady(&event);
    Kr::AppLogMgr::get().clear();
    source.fireApplicationClosing(nullptr);
    EXPECT_EQ(site.calls, (std::vector<std::string>{"uiReady", "ready", "closing"}));
    EXPECT_EQ(site.timings.back(), -1);
    const auto lines = Kr::AppLogMgr::get().lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, L"fireApplicationClosing: 0");
    EXPECT_EQ(lines[1].text, L"fireApplicationClosing: done");
    source.unsubscribe(&site);
}

TEST(ApplicationEventsTest, AnEventFiredOffTheUIThreadArrivesLaterAsACopy)
{
    Kr::OS::platformSetUIThread();
    auto& source = Kv::ApplicationEventSource::get();
    Recorder site;
    source.subscribe(&site);
    std::thread([&] {
        Kv::ApplicationEvent event(Kr::Event::Before);
        source.fireApplicationActivate(&event);
    }).join();
    EXPECT_TRUE(site.calls.empty());
    Kr::DelayedEventMgr::get().fireQueuedEvents();
    EXPECT_EQ(site.calls, std::vector<std::string>{"activate"});
    EXPECT_EQ(site.timings, std::vector<int>{Kr::Event::Before});
}

TEST(ApplicationEventsTest, ASiteHoldsOneSubscriptionSoOneUnsubscribeEndsItEvenMidEvent)
{
    Kr::OS::platformSetUIThread();
    auto& source = Kv::ApplicationEventSource::get();
    struct Leaver : Recorder {
        Recorder* other = nullptr;
        void applicationActivate(Kv::ApplicationEvent*) override
        {
            Kv::ApplicationEventSource::get().unsubscribe(other);
        }
    } leaver;
    Recorder twice;
    leaver.other = &twice;
    source.subscribe(&leaver);
    source.subscribe(&twice);
    source.subscribe(&twice);

    Kv::ApplicationEvent event;
    source.fireApplicationActivate(&event);
    source.fireApplicationActivate(&event);

    EXPECT_TRUE(twice.calls.empty()) << "neither in the delivery that unsubscribed it nor after";
    source.unsubscribe(&leaver);
}

TEST(ApplicationStateTest, BusyChangesAreSignalledOnceAndSignInTextsStayPut)
{
    Kv::ApplicationState state;
    EXPECT_FALSE(state.applicationBusy());
    std::vector<bool> signalled;
    QObject::connect(&state, &Kv::ApplicationState::applicationBusyChanged,
                     [&](bool busy) { signalled.push_back(busy); });
    state.setApplicationBusy(true);
    state.setApplicationBusy(true);
    state.setApplicationBusy(false);
    EXPECT_EQ(signalled, (std::vector<bool>{true, false}));
    EXPECT_STREQ(state.metaObject()->className(), "Kv::ApplicationState");

    Kv::AuthenticationVM vm;
    int authenticated = 0;
    QObject::connect(&vm, &Kv::AuthenticationVM::authenticated, [&] { ++authenticated; });
    EXPECT_TRUE(vm.setProperty("userName", QStringLiteral("zoë")));
    EXPECT_TRUE(vm.setProperty("password", QStringLiteral("pw")));
    EXPECT_EQ(vm.userName(), QStringLiteral("zoë"));
    EXPECT_EQ(vm.property("password").toString(), QStringLiteral("pw"));
    EXPECT_EQ(authenticated, 0);
}

TEST(UIBaseOptionsTest, DefaultsEnvironmentOverrideAnalyticsAndFiles)
{
    auto* group = Kv::UIBaseOptionGroupDI::get();
    EXPECT_EQ(group->name(), L"GeneralDI");
    EXPECT_TRUE(group->rememberLastSettings());
    EXPECT_FALSE(group->displayDebugEnvironment());
    // The group outlives the test; the option it switches on below is put back.
    KvTest::restoreAfterThisTest([group] { group->showDebugEnvironmentOption()->value(false); });
    EXPECT_EQ(group->renderedOptions(), std::vector<Kr::OptionBase*>{group->showDebugEnvironmentOption()});

    for (const wchar_t* value : {L"debug", L"Debug"}) {
        Kr::OS::platformSetEnvironmentVariable("QUORVEL_BUILD", value);
        EXPECT_TRUE(group->displayDebugEnvironment());
    }
    for (const wchar_t* value : {L"DEBUG2", L"DEBU", L""}) {
        Kr::OS::platformSetEnvironmentVariable("QUORVEL_BUILD", value);
        EXPECT_FALSE(group->displayDebugEnvironment());
    }
    Kr::OS::platformUnsetEnvironmentVariable("QUORVEL_BUILD");
    EXPECT_FALSE(group->showDebugEnvironmentOption()->value());

    // The report reaches the service itself in a host without a tracker of its own; a test that
    // started this library's analytics before left one registered, which comes back afterwards.
    struct WithoutTracker {
        Kr::Analytics::ITracker* const tracker = Kr::Analytics::getAnalyticsMgrTracker();
        WithoutTracker() { Kr::Analytics::unregisterAnalyticsMgrTracker(tracker); }
        ~WithoutTracker()
        {
            if (tracker)
                Kr::Analytics::registerAnalyticsMgrTracker(tracker);
        }
    } const withoutTracker;
    Kr::Analytics::clearTrackedEvents();
    group->displayDebugEnvironment(false);
    EXPECT_TRUE(Kr::Analytics::trackedEvents().empty());
    group->displayDebugEnvironment(true);
    EXPECT_TRUE(group->displayDebugEnvironment());
    const auto tracked = Kr::Analytics::trackedEvents();
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked[0].report.eventName, L"EnvironmentInspection");
    EXPECT_EQ(tracked[0].report.options.at(0),
              (std::pair<std::wstring, std::wstring>{L"Enabled", L"DebugEnvironment"}));
    EXPECT_TRUE(tracked[0].deferred);

    std::vector<std::wstring> alternatives;
    const auto file = group->persistFile(alternatives);
    ASSERT_EQ(alternatives.size(), 2u);
    EXPECT_NE(alternatives[0].find(Kr::uiOptionFileName() + L".xml"), std::wstring::npos);
    EXPECT_NE(alternatives[1].find(Kr::globalOptionFileName() + L".xml"), std::wstring::npos);
    EXPECT_NE(file.find(Kr::globalOptionFileName() + L".xml"), std::wstring::npos);
    EXPECT_NE(alternatives[1], file);
}

/// What the process-wide progress handler tells, heard from its construction to its destruction.
struct ProgressLog {
    std::vector<int> progress;
    std::vector<Kv::ProgressHandler::ProgressParameter> shows;
    std::vector<std::wstring> formats;
    int hides = 0;

    ProgressLog()
    {
        auto& h = Kv::ProgressHandler::get();
        h.progressSetNotification()->subscribe(this, [this](int v) { progress.push_back(v); });
        h.showNotification()->subscribe(this, [this](auto p) { shows.push_back(p); });
        h.formatNotification()->subscribe(this, [this](std::wstring f) { formats.push_back(f); });
        h.hideNotification()->subscribe(this, [this](bool) { ++hides; });
    }
    // The handler outlives every test of a whole run: a log left subscribed is called after it is gone.
    ~ProgressLog()
    {
        auto& h = Kv::ProgressHandler::get();
        h.progressSetNotification()->unsubscribe(this);
        h.showNotification()->unsubscribe(this);
        h.formatNotification()->unsubscribe(this);
        h.hideNotification()->unsubscribe(this);
    }
    ProgressLog(const ProgressLog&) = delete;
    ProgressLog& operator=(const ProgressLog&) = delete;
};

TEST(ProgressTest, QuestionsWithoutSubscribersGetDefaultsAndTheLastAnswerWins)
{
    auto& handler = Kv::ProgressHandler::get();
    EXPECT_EQ(handler.progress(), 0);
    EXPECT_FALSE(handler.showing());
    EXPECT_FALSE(handler.enabled());
    EXPECT_FALSE(handler.isDisabled());
    int first = 0;
    int second = 0;
    handler.progressQuery()->subscribe(&first, [](int& answer) { answer = 5; });
    handler.progressQuery()->subscribe(&second, [](int& answer) { answer = 7; });
    const int answer = handler.progress();
    handler.progressQuery()->unsubscribe(&first);
    handler.progressQuery()->unsubscribe(&second);
    EXPECT_TRUE(answer == 5 || answer == 7);
    EXPECT_EQ(handler.progress(), 0) << "the answers left with their subscribers";
}

TEST(ProgressTest, NestedIncrementorsDivideTheirShareAndOnlyTheOutermostShows)
{
    ProgressLog log;
    {
        Kv::NestedProgressIncrementor outer(4, L"Working %1%", 0.0);
        EXPECT_EQ(log.formats, std::vector<std::wstring>{L"Working %1%"});
        ASSERT_EQ(log.shows.size(), 1u);
        EXPECT_EQ(log.shows[0], (Kv::ProgressHandler::ProgressParameter{0, 1000, true}));
        outer.increment();
        {
            Kv::NestedProgressIncrementor inner(2, L"ignored", 0.0);
            EXPECT_EQ(Kr::Utility::ProgressIncrementor::s_current, &inner);
            EXPECT_DOUBLE_EQ(inner.shareStart(), 25.0);
            EXPECT_DOUBLE_EQ(inner.shareEnd(), 50.0);
            inner.increment();
        }
        EXPECT_EQ(Kr::Utility::ProgressIncrementor::s_current, &outer);
        EXPECT_EQ(log.formats.size(), 1u);
        EXPECT_EQ(log.shows.size(), 1u);
        EXPECT_EQ(outer.stepsDone(), 2);
    }
    EXPECT_EQ(log.progress, (std::vector<int>{250, 375, 500}));
    EXPECT_EQ(log.hides, 1);
    EXPECT_EQ(Kr::Utility::ProgressIncrementor::s_current, nullptr);
}

TEST(ProgressTest, ADelayedProgressAppearsOnlyOnceTheDelayHasPassed)
{
    Kr::Utility::ManualClock clock;
    Kr::Utility::ScopedClock scoped(clock);
    ProgressLog log;
    Kv::NestedProgressIncrementor outer(10, L"f", 2.5);
    EXPECT_TRUE(log.shows.empty());
    outer.increment();
    EXPECT_TRUE(log.shows.empty());
    clock.advance(std::chrono::seconds(3));
    outer.increment();
    EXPECT_EQ(log.shows.size(), 1u);
}

TEST(SpinTest, ValidityOfTheSettings)
{
    EXPECT_TRUE(Kv::Spin(false).valid());
    EXPECT_TRUE(Kv::Spin(false, 2, 10000, 3, 1).valid());
    EXPECT_FALSE(Kv::Spin(false, 2, 10000, 3, 0).valid());
    EXPECT_FALSE(Kv::Spin(false, 5, 5, 5, 1).valid());
    EXPECT_FALSE(Kv::Spin(false, 0.0f, 1.0f, 0.5f, 0.0f).valid());
    EXPECT_TRUE(Kv::Spin(false, 0.0, 1.0, 1.0, 0.1).valid());
    EXPECT_FALSE(Kv::Spin(false, 0.0f, 100.0f, 1.0f, 1.0f).valid(5));
    EXPECT_FALSE(Kv::Spin(false, 0.0, 1.0, 0.5, 0.1).valid(std::nan("")));
    EXPECT_FALSE(Kv::Spin(true).longPress());
    EXPECT_TRUE(Kv::Spin(true, 0, 1, 0, 1).longPress());
}

TEST(SpinTest, SpinValueOfAnIntegerSpin)
{
    struct Case {
        double value;
        const wchar_t* units;
        bool returnGiven;
        int initialAfter;
        const wchar_t* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {7.9, L"mm", false, 7, L"7 mm"},     {12.0, L"mm", false, 3, L"12 mm"},
        {7.9, L"mm", true, 7, L"G"},         {-0.5, L"", false, 0, L"0"},
        {-3.7, L"", false, 3, L"-3"},        {nan, L"", false, 3, L"nan"},
        {5e9, L"", false, 3, L"5000000000"}, {-1e12, L"in", false, 3, L"-1000000000000 in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Kv::Spin spin(false, -1, 10, 3, 1);
        EXPECT_EQ(spin.spinValue(c.value, c.units, L"G", c.returnGiven), c.text);
        EXPECT_EQ(spin.intInitial(), c.initialAfter);
        EXPECT_EQ(spin.unitsText(), c.units);
    }
}

TEST(SpinTest, SpinValueOfFloatAndDoubleSpinsGivesTheGivenText)
{
    Kv::Spin floats(false, 0.0f, 10.0f, 1.0f, 0.5f);
    floats.spinValue(1.0, L"mm", L"", false);
    EXPECT_EQ(floats.spinValue(2.5, L"cm", L"", false), L"");
    EXPECT_EQ(floats.unitsText(), L"");
    EXPECT_FLOAT_EQ(floats.floatInitial(), 2.5f);
    EXPECT_EQ(floats.spinValue(1e300, L"cm", L"big", false), L"big");
    EXPECT_FLOAT_EQ(floats.floatInitial(), 2.5f);

    Kv::Spin doubles(false, 0.0, 1.0, 0.5, 0.1);
    EXPECT_EQ(doubles.spinValue(2.0, L"m", L"two", false), L"two");
    EXPECT_DOUBLE_EQ(doubles.doubleInitial(), 0.5);
    EXPECT_EQ(doubles.unitsText(), L"m");
    const Kv::Spin copy = doubles;
    EXPECT_EQ(copy, doubles);
}

TEST(StatusAlertCallbackTest, TheBaseIsNeutralAndAnswersOnlyForItself)
{
    Kv::StatusAlertControllerCallback callback;
    Kr::StatusCode code;
    callback.onDialogShow({&code});
    callback.onDialogClose();
    callback.leftClicked(&code);
    callback.rightClicked(&code);
    callback.hovered(&code);
    callback.mouseleave(&code);
    EXPECT_EQ(callback.icon(&code), L"");
    EXPECT_FALSE(callback.addIconOverlay());
    EXPECT_EQ(callback.queryInterface(Kv::StatusAlertControllerCallback::interfaceId()), &callback);
    EXPECT_EQ(callback.queryInterface(Kr::Object::interfaceId()), nullptr);
    EXPECT_EQ(callback.queryInterface(nullptr), nullptr);
    Kr::InterfaceList ids;
    callback.getInterfaces(ids);
    EXPECT_TRUE(ids.empty());

    Kr::InterfaceHost host;
    host.add(new Kv::StatusAlertControllerCallback);
    EXPECT_NE(host.query<Kv::StatusAlertControllerCallback>(), nullptr);
    // The base does not agree to be copied onto another host.
    Kr::InterfaceHost copy(host);
    EXPECT_EQ(copy.query<Kv::StatusAlertControllerCallback>(), nullptr);
}

} // namespace
