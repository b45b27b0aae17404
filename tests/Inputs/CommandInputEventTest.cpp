#include "InputTestSupport.h"

#include "Foundation/Events/DelayedEvent.h"
#include "Inputs/Groups/GroupMoreCommand.h"

#include <gtest/gtest.h>

#include <thread>

using namespace KvTest;

TEST(CommandInputEventTest, OnlyBeginEndAndDragEndSkipThePreview)
{
    for (int context : {1, 2, 4, 20, 3, 7}) {
        const Kv::CommandInputValueChangeEvent event(nullptr, static_cast<Kv::ValueChangeContext>(context));
        EXPECT_EQ(event.requiresPreview(), context != 1 && context != 4 && context != 20) << context;
    }
}

TEST(CommandInputEventTest, EventsAnswerForTheirOwnClassAndTheBase)
{
    const Kv::CommandInputEnabledChangeEvent event(nullptr, true);
    EXPECT_EQ(event.queryInterface(Kv::CommandInputEvent::interfaceId()), &event);
    EXPECT_EQ(event.queryInterface(Kv::CommandInputEnabledChangeEvent::interfaceId()), &event);
    EXPECT_EQ(event.queryInterface(Kv::CommandInputValueChangeEvent::interfaceId()), nullptr);
    EXPECT_EQ(event.queryInterface(Kr::Event::interfaceId()), nullptr);
    EXPECT_EQ(event.queryInterface(nullptr), nullptr);

    const Kv::CommandInputTableMenuActionClickedEvent menu(nullptr, L"Delete");
    EXPECT_TRUE(menu.eventHandled());

    Kv::CommandInputTriggerMRUCommandEvent moved(nullptr, L"Id", L"Text");
    Kv::CommandInputTriggerMRUCommandEvent target(std::move(moved));
    EXPECT_EQ(target.mruCommandId(), L"Id");
    EXPECT_TRUE(moved.mruCommandId().empty());
    EXPECT_TRUE(moved.mruCommandText().empty());
}

TEST(CommandInputEventTest, SubscriptionsForOneInputHearOnlyThatInput)
{
    SetHolder holder;
    LoggingInput* a = LoggingInput::make(holder.set, L"A");
    LoggingInput* b = LoggingInput::make(holder.set, L"B");
    EventLog onlyA(a);
    EventLog all;
    a->enable();
    b->enable();
    EXPECT_EQ(onlyA.inputs, (std::vector<const Kv::CommandInputBase*>{a}));
    EXPECT_EQ(all.inputs, (std::vector<const Kv::CommandInputBase*>{a, b}));

    Kv::CommandInputLockChangedEvent event(a);
    event.markCommandInputDestroyed();
    EXPECT_EQ(event.commandInput(), nullptr);
    EXPECT_FALSE(event.onFilter());
}

TEST(CommandInputEventTest, AHandlerThatUnsubscribesTheNextSiteKeepsItFromThisEvent)
{
    SetHolder holder;
    LoggingInput* input = LoggingInput::make(holder.set, L"A");
    EventLog first(input);
    auto second = std::make_unique<EventLog>(input);
    std::unique_ptr<EventLog> late;
    first.onEvent = [&](Kv::CommandInputEvent*) {
        Kv::CommandInputEventSource::get().unsubscribe(second.get(), input);
        if (!late)
            late = std::make_unique<EventLog>(input);
    };
    input->enable();
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_TRUE(second->events.empty());
    EXPECT_TRUE(late->events.empty()) << "a site that joins during a delivery misses that event";
}

TEST(CommandInputEventTest, ASiteThatStopsFollowingALiveInputMidEventIsStillToldOfItWhileItFollowsOthers)
{
    SetHolder holder;
    LoggingInput* a = LoggingInput::make(holder.set, L"A");
    LoggingInput* b = LoggingInput::make(holder.set, L"B");
    EventLog first(a);
    EventLog both(a);
    Kv::CommandInputEventSource::get().subscribe(&both, b);
    first.onEvent = [&](Kv::CommandInputEvent*) { Kv::CommandInputEventSource::get().unsubscribe(&both, a); };

    a->enable();
    b->enable();

    EXPECT_EQ(both.inputs, (std::vector<const Kv::CommandInputBase*>{a, b}))
        << "only a site with no subscription left is skipped";
}

TEST(CommandInputEventTest, AQueryFiredOffTheUserInterfaceThreadTravelsAsAnOwningCopy)
{
    SetHolder holder;
    LoggingInput* input = LoggingInput::make(holder.set, L"A");
    EventLog events(input);
    std::vector<std::wstring> names;
    Kv::Info offered(L"Preset", L"Preset", static_cast<Kr::ImageSetResource*>(nullptr));
    events.onEvent = [&](Kv::CommandInputEvent* event) {
        if (auto* query = Kr::queryInterface<Kv::CommandInputQueryMRUCommandEvent>(event)) {
            query->addMruCommand(&offered);
            names.push_back(L"mru:" + std::to_wstring(query->mruCommands().size()));
        }
        if (auto* more = Kr::queryInterface<Kv::CommandInputQueryGroupMoreCommandEvent>(event)) {
            more->groupMoreCommand().addChildCommand(&offered);
            names.push_back(L"more:" + std::to_wstring(more->groupMoreCommand().getChildrenCommands().size()));
        }
        if (auto* rename = Kr::queryInterface<Kv::CommandInputGroupHeaderRenameEvent>(event))
            names.push_back(L"rename:" + (rename->getNewName() += L"!"));
    };

    std::thread worker([input] {
        // The firer's objects are gone by the time the copies are delivered.
        std::vector<Kv::Info*> commands;
        Kv::CommandInputQueryMRUCommandEvent mru(input, commands);
        Kv::CommandInputEventSource::get().fireCommandInputEvent(&mru);
        Kv::GroupMoreCommand root;
        Kv::CommandInputQueryGroupMoreCommandEvent more(input, root);
        Kv::CommandInputEventSource::get().fireCommandInputEvent(&more);
        std::wstring name = L"Header";
        Kv::CommandInputGroupHeaderRenameEvent rename(input, name);
        Kv::CommandInputEventSource::get().fireCommandInputEvent(&rename);
        EXPECT_TRUE(commands.empty()) << "an answer given to the copy never reaches the firer";
    });
    worker.join();
    EXPECT_TRUE(names.empty());

    Kr::DelayedEventMgr::get().fireQueuedEvents();
    EXPECT_EQ(names, (std::vector<std::wstring>{L"mru:1", L"more:1", L"rename:Header!"}));
    EXPECT_EQ(events.inputs, (std::vector<const Kv::CommandInputBase*>{input, input, input}));
}
