#include "InputTestSupport.h"

#include "CommandFramework/Events/CommandInputSetEvents.h"
#include "Foundation/TextConversion.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/ButtonCommandInput.h"
#include "Inputs/Choices/MessageBoxCommandInput.h"
#include "Inputs/Choices/MultiSelectCommandInput.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/Groups/CommandInputGroupBase.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Text/SeparatorCommandInput.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/Text/TabBarCommandInput.h"
#include "Inputs/TextArea/TextAreaCommandInput.h"
#include "Inputs/Values/FlipCommandInput.h"
#include "Inputs/Values/HandleValueCommandInputs.h"
#include "Inputs/Values/OneDGridCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Inputs/Values/ScaleLinearValueCommandInput.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

using namespace KvTest;

namespace {

class TestGroup : public Kv::CommandInputGroupBase {
public:
    static TestGroup* make(Kv::CommandInputSet* set, const std::wstring& key)
    {
        auto* group = new TestGroup(set, key);
        group->postCreation();
        return group;
    }

protected:
    TestGroup(Kv::CommandInputSet* set, const std::wstring& key)
        : Kv::CommandInputGroupBase(set, 0, makeInfo(key))
    {
    }
    void onValidate() override { valid(true); }
    void onCreateTranscriptEntry(std::wstring&) override {}
};

std::vector<std::wstring> keysOf(const std::vector<Kv::CommandInputBase*>& inputs)
{
    std::vector<std::wstring> keys;
    for (const Kv::CommandInputBase* input : inputs)
        keys.push_back(input ? input->key() : L"null");
    return keys;
}

std::vector<std::wstring> allKeys(const Kv::CommandInputSet* set)
{
    std::vector<Kv::CommandInputBase*> inputs;
    set->inputs(inputs);
    return keysOf(inputs);
}

} // namespace

TEST(CommandInputSetTest, ReorderMovesOneTopLevelInputOrAnswersFalse)
{
    struct Case {
        int from, to;
        bool moved;
        std::vector<std::wstring> order;
    };
    for (const Case& c : {Case{0, 2, true, {L"A", L"B", L"C"}}, Case{2, 0, true, {L"C", L"A", L"B"}},
                          Case{-1, 0, false, {L"A", L"B", L"C"}}, Case{0, 3, false, {L"A", L"B", L"C"}}}) {
        SetHolder holder;
        for (const wchar_t* key : {L"A", L"B", L"C"})
            LoggingInput::make(holder.set, key);
        EXPECT_EQ(holder.set->reorder(c.from, c.to), c.moved);
        // A moved input lands at the target index of the resulting list.
        std::vector<std::wstring> expected = c.order;
        if (c.moved && c.from == 0)
            expected = {L"B", L"C", L"A"};
        EXPECT_EQ(allKeys(holder.set), expected) << c.from << " to " << c.to;
    }
}

TEST(CommandInputSetTest, GroupsListTheirItemsRightAfterThemselves)
{
    SetHolder holder;
    LoggingInput::make(holder.set, L"First");
    TestGroup* outer = TestGroup::make(holder.set, L"Outer");
    TestGroup* inner = TestGroup::make(holder.set, L"Inner");
    LoggingInput* deep = LoggingInput::make(holder.set, L"Deep");
    LoggingInput* item = LoggingInput::make(holder.set, L"Item");
    ASSERT_TRUE(inner->addGroupItem(deep, false, -1));
    ASSERT_TRUE(outer->addGroupItem(inner, false, -1));
    ASSERT_TRUE(outer->addGroupItem(item, false, -1));
    LoggingInput::make(holder.set, L"Last");

    std::vector<Kv::CommandInputBase*> inputs{nullptr};
    holder.set->inputs(inputs);
    EXPECT_EQ(keysOf(inputs),
              (std::vector<std::wstring>{L"null", L"First", L"Outer", L"Inner", L"Deep", L"Item", L"Last"}));
    EXPECT_EQ(holder.set->getInputCount(), 3);

    EXPECT_EQ(holder.set->getInputMatchingKey(L"dEEP", true), deep);
    EXPECT_EQ(holder.set->getInputMatchingKey(L"missing", false), nullptr);

    // Removing the item two groups deep leaves both groups otherwise as they were.
    holder.set->remove(deep);
    EXPECT_EQ(deep->commandInputGroup(), nullptr);
    EXPECT_EQ(inner->numberOfGroupItems(), 0);
    EXPECT_EQ(outer->numberOfGroupItems(), 2);
    deep->destroy();
}

TEST(CommandInputSetTest, AnInvalidEnabledItemOfADisabledGroupMakesTheSetInvalid)
{
    SetHolder holder;
    TestGroup* group = TestGroup::make(holder.set, L"Group");
    LoggingInput* item = LoggingInput::make(holder.set, L"Item");
    group->addGroupItem(item, false, -1);
    holder.set->begin();
    EXPECT_TRUE(holder.set->valid());

    group->disable();
    item->validity = false;
    item->validate();
    EXPECT_FALSE(holder.set->valid());
    item->disable();
    EXPECT_TRUE(holder.set->valid());
}

TEST(CommandInputSetTest, DestroyingTheSetDestroysGroupsAndItemsOnce)
{
    Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
    TestGroup* group = TestGroup::make(set, L"Group");
    group->addGroupItem(LoggingInput::make(set, L"Item"), false, -1);
    LoggingInput::make(set, L"Other");
    EventLog events;
    set->destroy();
    EXPECT_EQ(std::count(events.events.begin(), events.events.end(), "preDelete"), 3);
}

TEST(CommandInputSetTest, AGoingSetFreesEachInputOnceWhatAListenerOfTheFirstGoodbyeDoes)
{
    // The set destroys its top-level inputs front to back; the first one's goodbye reaches a
    // listener that destroys a later input, or moves one into a group that goes after it.
    enum class Act { DestroysALaterInput, MovesALaterInputIntoAGroup, MovesOneIntoAnEarlierGroup };
    for (const Act act : {Act::DestroysALaterInput, Act::MovesALaterInputIntoAGroup, Act::MovesOneIntoAnEarlierGroup}) {
        SCOPED_TRACE(static_cast<int>(act));
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
        LoggingInput* first = LoggingInput::make(set, L"First");
        TestGroup* earlyGroup = TestGroup::make(set, L"EarlyGroup");
        LoggingInput* later = LoggingInput::make(set, L"Later");
        TestGroup* lateGroup = TestGroup::make(set, L"LateGroup");
        LoggingInput::make(set, L"Last");
        struct Goodbyes : EventLog {
            std::function<void(const Kv::CommandInputBase*)> act;
            std::vector<const Kv::CommandInputBase*> gone;
            void onPreDeleteCommandInput(Kv::CommandInputEvent* event) override
            {
                gone.push_back(event->commandInput());
                if (act)
                    std::exchange(act, nullptr)(event->commandInput());
            }
        } goodbyes;
        goodbyes.act = [&](const Kv::CommandInputBase* input) {
            ASSERT_EQ(input, first);
            switch (act) {
            case Act::DestroysALaterInput: later->destroy(); break;
            case Act::MovesALaterInputIntoAGroup: ASSERT_TRUE(lateGroup->addGroupItem(later, false, -1)); break;
            case Act::MovesOneIntoAnEarlierGroup: ASSERT_TRUE(earlyGroup->addGroupItem(later, false, -1)); break;
            }
        };
        set->destroy();
        EXPECT_EQ(goodbyes.gone.size(), 5U);
        EXPECT_EQ(std::count(goodbyes.gone.begin(), goodbyes.gone.end(), later), 1);
    }
}

TEST(CommandInputSetTest, AMovingNestedGroupKeepsItsItems)
{
    SetHolder holder;
    TestGroup* outer = TestGroup::make(holder.set, L"Outer");
    TestGroup* inner = TestGroup::make(holder.set, L"Inner");
    LoggingInput* item = LoggingInput::make(holder.set, L"Item");
    inner->addGroupItem(item, false, -1);
    outer->addGroupItem(inner, false, -1);

    ASSERT_TRUE(outer->removeGroupItem(inner, false, true));
    EXPECT_EQ(inner->numberOfGroupItems(), 1);
    EXPECT_EQ(item->commandInputGroup(), inner);
    inner->destroy();
}

TEST(CommandInputSetTest, APanelsSetWithoutACommandStillKeepsOneSelectionInputEnabled)
{
    SetHolder holder;
    Kv::SelectionCommandInput* first = Kv::SelectionCommandInput::make(holder.set, 1, makeInfo(L"First"));
    Kv::SelectionCommandInput* second = Kv::SelectionCommandInput::make(holder.set, 2, makeInfo(L"Second"));
    LoggingInput* other = LoggingInput::make(holder.set, L"Other");
    first->enable();
    other->enable();

    // Enabling a selection input makes it the active one, which the set answers.
    second->enable();

    EXPECT_FALSE(first->enabled());
    EXPECT_TRUE(second->enabled());
    EXPECT_TRUE(other->enabled()) << "only selection inputs give way";
}

TEST(CommandInputSetTest, AnInputSetEventReachesTheSetItNamesWhenItIsFired)
{
    SetHolder first, second;
    struct Listener : Kv::CommandInputSetEventSite {
        void onCommandInputSetEvent(Kv::CommandInputSetEvent* event) override
        {
            heard.push_back(event->commandInputSet);
        }
        std::vector<Kv::CommandInputSet*> heard;
    } ofFirst, ofSecond;
    auto& source = Kv::CommandInputSetEventSource::get();
    source.subscribe(&ofFirst, first.set);
    source.subscribe(&ofSecond, second.set);

    // The fields are the firer's to fill, the set as well as the group.
    Kv::CommandInputSetEvent event(Kv::CommandInputSetEvent::eInputAdded, static_cast<Kv::CommandInputSet*>(nullptr),
                                   nullptr);
    event.commandInputSet = second.set;
    source.fireCommandInputSetEvent(&event);

    EXPECT_TRUE(ofFirst.heard.empty());
    EXPECT_EQ(ofSecond.heard, std::vector<Kv::CommandInputSet*>{second.set});
}

TEST(CommandInputSetTest, ALifeCycleWalkGoesOnOverWhatAListenerOfOneInputDestroysOrThrows)
{
    // The walk tells the group's item, whose listener destroys one input of the set, or the set, or
    // throws; the throw comes out once every input was told.
    enum class Destroys { AnEarlierInput, ALaterInput, TheToldInput, ItsGroup, TheSet, NothingButThrows };
    struct Walk {
        const char* name;
        /// What the set went through before the walk.
        std::vector<void (Kv::CommandInputSet::*)()> before;
        void (Kv::CommandInputSet::*step)();
        /// The notice of the told input that the listener hears.
        const std::shared_ptr<Kv::Notification<bool>>& (Kv::CommandInputBase::*heard)() const;
        /// What holds of every input still present after the walk.
        bool (Kv::CommandInputBase::*state)() const;
        bool stateAfter;
    };
    const Walk walks[] = {
        {"begin",
         {},
         &Kv::CommandInputSet::begin,
         &Kv::CommandInputBase::initializedNotification,
         &Kv::CommandInputBase::initialized,
         true},
        {"end",
         {&Kv::CommandInputSet::begin},
         &Kv::CommandInputSet::end,
         &Kv::CommandInputBase::initializedNotification,
         &Kv::CommandInputBase::initialized,
         false},
        {"suspend",
         {&Kv::CommandInputSet::begin},
         &Kv::CommandInputSet::suspend,
         &Kv::CommandInputBase::suspendedNotification,
         &Kv::CommandInputBase::suspended,
         true},
        {"resume",
         {&Kv::CommandInputSet::begin, &Kv::CommandInputSet::suspend},
         &Kv::CommandInputSet::resume,
         &Kv::CommandInputBase::suspendedNotification,
         &Kv::CommandInputBase::suspended,
         false},
    };
    for (const Walk& walk : walks) {
        for (const Destroys destroys : {Destroys::AnEarlierInput, Destroys::ALaterInput, Destroys::TheToldInput,
                                        Destroys::ItsGroup, Destroys::TheSet, Destroys::NothingButThrows}) {
            SCOPED_TRACE(std::string(walk.name) + ", destroying case " + std::to_string(static_cast<int>(destroys)));
            Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
            LoggingInput* earlier = LoggingInput::make(set, L"Earlier");
            TestGroup* group = TestGroup::make(set, L"Group");
            LoggingInput* told = LoggingInput::make(set, L"Told");
            ASSERT_TRUE(group->addGroupItem(told, false, -1));
            LoggingInput* later = LoggingInput::make(set, L"Later");
            LoggingInput* last = LoggingInput::make(set, L"Last");
            for (const auto step : walk.before)
                (set->*step)();

            bool acted = false;
            (told->*walk.heard)()->subscribe(&acted, [&](bool) {
                if (std::exchange(acted, true))
                    return;
                switch (destroys) {
                case Destroys::AnEarlierInput: earlier->destroy(); break;
                case Destroys::ALaterInput: later->destroy(); break;
                case Destroys::TheToldInput: told->destroy(); break;
                case Destroys::ItsGroup: group->destroy(); break;
                case Destroys::TheSet: set->destroy(); break;
                case Destroys::NothingButThrows: throw std::runtime_error("told");
                }
            });
            if (destroys == Destroys::NothingButThrows)
                EXPECT_THROW((set->*walk.step)(), std::runtime_error);
            else
                (set->*walk.step)();
            ASSERT_TRUE(acted);
            if (destroys == Destroys::TheSet)
                continue;

            // Every input still present was told, whichever one went before or after it.
            std::vector<Kv::CommandInputBase*> left;
            set->inputs(left);
            EXPECT_NE(std::find(left.begin(), left.end(), last), left.end());
            for (Kv::CommandInputBase* input : left)
                EXPECT_EQ((input->*walk.state)(), walk.stateAfter) << Kr::toUtf8(input->key());
            set->destroy();
        }
    }
}

namespace {

/// The roads by which a listener destroys a newcomer while its make runs: the set's announcement of
/// the addition, the set event of it, a companion's created notice, and the set event of the
/// creation.
enum class MakingRoad { AddedNotice, AddedEvent, CompanionsCreatedNotice, CreatedEvent };
MakingRoad s_makingRoad = MakingRoad::AddedNotice;

/// The dialog side of an input; on the companions' road, it destroys the newcomer once told that it
/// was created.
class DialogSide final : public Kv::ScCompanion<Kv::CommandInputBase> {
public:
    explicit DialogSide(Kv::CommandInputBase* input)
        : Kv::ScCompanion<Kv::CommandInputBase>(input)
    {
    }

private:
    void onNotifierCreated() override
    {
        Kv::CommandInputBase* input = getNotifier();
        if (s_makingRoad == MakingRoad::CompanionsCreatedNotice && input->key() == L"Newcomer")
            input->destroy();
    }
};

} // namespace

TEST(CommandInputSetTest, AnInputDestroyedAsItIsMadeComesBackDestroyedAndIsFreedWithItsSet)
{
    using Road = MakingRoad;
    struct SetEvents : Kv::CommandInputSetEventSite {
        int type = -1;
        void onCommandInputSetEvent(Kv::CommandInputSetEvent* event) override
        {
            if (event->type == type && event->commandInput && event->commandInput->key() == L"Newcomer")
                event->commandInput->destroy();
        }
    };
    KvTest::addCompanionCreatorForThisTest<Kv::CommandInputBase>(
        [](Kv::CommandInputBase* input) { return Kv::createCompanionOnce<DialogSide>(input); });
    for (const Road road : {Road::AddedNotice, Road::AddedEvent, Road::CompanionsCreatedNotice, Road::CreatedEvent}) {
        SCOPED_TRACE("road " + std::to_string(static_cast<int>(road)));
        s_makingRoad = road;
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
        LoggingInput* before = LoggingInput::make(set, L"Before");
        const int site = 0;
        if (road == Road::AddedNotice)
            set->inputAddedNotification()->subscribe(&site, [](Kv::CommandInputBase* input) {
                if (input->key() == L"Newcomer")
                    input->destroy();
            });
        SetEvents events;
        events.type = road == Road::AddedEvent   ? Kv::CommandInputSetEvent::eInputAdded
                    : road == Road::CreatedEvent ? Kv::CommandInputSetEvent::eInputCreated
                                                 : -1;
        Kv::CommandInputSetEventSource::get().subscribe(&events, set);
        EventLog goodbyes;

        LoggingInput* newcomer = LoggingInput::make(set, L"Newcomer");
        Kv::CommandInputSetEventSource::get().unsubscribe(&events);
        set->inputAddedNotification()->unsubscribe(&site);

        // The maker holds an input it can test, which has left the set and said goodbye once.
        ASSERT_NE(newcomer, nullptr);
        EXPECT_TRUE(newcomer->destroyed());
        EXPECT_TRUE(Kv::Lifetime::waitsToBeFreed(newcomer));
        EXPECT_EQ(allKeys(set), std::vector<std::wstring>{L"Before"});
        EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 1);
        newcomer->enable();
        EXPECT_FALSE(newcomer->enabled()) << "a destroyed input changes nothing";
        // A group refuses it, so that nothing holds it once its set has freed it.
        TestGroup* group = TestGroup::make(set, L"Group");
        EXPECT_FALSE(group->addGroupItem(newcomer, false, -1));
        EXPECT_EQ(group->numberOfGroupItems(), 0);

        // The set goes on as before.
        set->begin();
        EXPECT_TRUE(before->initialized());
        set->destroy();
        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(newcomer)) << "freed with its set";
    }
}

TEST(CommandInputSetTest, AMakeWhoseSetAListenerDestroysAnswersNullAndUsesNothingFreed)
{
    // The listener hears of the newcomer, from the set's announcement of the addition or the set
    // event of its creation, and destroys the whole set.
    enum class Road { AddedNotice, CreatedEvent };
    struct SetEvents : Kv::CommandInputSetEventSite {
        std::function<void()> act;
        void onCommandInputSetEvent(Kv::CommandInputSetEvent* event) override
        {
            if (event->type == Kv::CommandInputSetEvent::eInputCreated && event->commandInput
                && event->commandInput->key() == L"Newcomer" && act)
                std::exchange(act, {})();
        }
    };
    struct Maker {
        const char* name;
        std::function<Kv::CommandInputBase*(Kv::CommandInputSet*, Kv::TabBarCommandInput*)> make;
    };
    const Maker makers[] = {
        {"an input",
         [](Kv::CommandInputSet* set, Kv::TabBarCommandInput*) { return LoggingInput::make(set, L"Newcomer"); }},
        {"a tab",
         [](Kv::CommandInputSet*, Kv::TabBarCommandInput* bar) {
             return bar->addTab(2, KvTest::makeInfo(L"Newcomer"), false, true);
         }},
    };
    for (const Maker& maker : makers)
        for (const Road road : {Road::AddedNotice, Road::CreatedEvent}) {
            SCOPED_TRACE(std::string(maker.name) + ", road " + std::to_string(static_cast<int>(road)));
            Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
            LoggingInput::make(set, L"Before");
            Kv::TabBarCommandInput* bar = Kv::TabBarCommandInput::make(set, 1, KvTest::makeInfo(L"Tabs"), false);
            const auto destroySet = [set] { set->destroy(); };
            const int site = 0;
            if (road == Road::AddedNotice)
                set->inputAddedNotification()->subscribe(&site, [destroySet](Kv::CommandInputBase* input) {
                    if (input->key() == L"Newcomer")
                        destroySet();
                });
            SetEvents events;
            if (road == Road::CreatedEvent)
                events.act = destroySet;
            Kv::CommandInputSetEventSource::get().subscribe(&events, set);
            EventLog goodbyes;

            EXPECT_EQ(maker.make(set, bar), nullptr);
            Kv::CommandInputSetEventSource::get().unsubscribe(&events);
            // The set's three inputs said goodbye once each, and are freed with the set.
            EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 3);
            EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(set));
        }
}

TEST(CommandInputSetTest, ASetItsCompanionClosesAsItIsMadeWithoutACommandComesBackNull)
{
    // Nobody keeps a set made outside its command's making: it goes before `make` returns, and
    // nothing of it is read afterwards.
    closeEachSetAsItIsMade();
    EXPECT_EQ(Kv::CommandInputSet::make(nullptr), nullptr);
}

namespace {

/// Whether the library that loads late has loaded, and what its dialog side does as it is told
/// that a notifier was made.
bool s_lateLibraryLoaded = false;
std::function<void(Kv::ScNotifier*)> s_lateSideMade;

/// The dialog side of a library that loads once inputs and sets exist. It notes that it was told,
/// after whatever it did, going on with itself as a view does.
class LateSide final : public Kv::ScCompanionBase {
public:
    explicit LateSide(Kv::ScNotifier* notifier)
        : Kv::ScCompanionBase(notifier)
    {
    }

    bool told = false;

private:
    void onNotifierCreated() override
    {
        if (s_lateSideMade)
            s_lateSideMade(notifier());
        told = true;
    }
};

template <class X>
Kr::StrongRefCreator<Kv::ScCompanionBase> lateSideFor(X* notifier)
{
    if (!s_lateLibraryLoaded)
        return {};
    return Kv::createCompanionOnce<LateSide>(notifier);
}

int lateSidesOf(const Kv::ScNotifier& notifier)
{
    return static_cast<int>(
        std::count_if(notifier.companions().begin(), notifier.companions().end(),
                      [](const auto& companion) { return dynamic_cast<const LateSide*>(companion.get()) != nullptr; }));
}

} // namespace

TEST(CommandInputSetTest, ALateCompanionThatClosesItsInputOrSetAsItIsToldItWasMadeGoesOnWithItself)
{
    // The library hands its companions to what exists already, outside any call of it: a companion
    // that closes its input, or the whole set, goes on over live memory, and what it closed goes
    // after the companion has returned. An input that went already, held for its maker, gets none.
    KvTest::addCompanionCreatorForThisTest<Kv::CommandInputBase>(&lateSideFor<Kv::CommandInputBase>);
    KvTest::addCompanionCreatorForThisTest<Kv::CommandInputSet>(&lateSideFor<Kv::CommandInputSet>);
    KvTest::restoreAfterThisTest([] {
        s_lateLibraryLoaded = false;
        s_lateSideMade = {};
    });
    enum class Closes { TheInput, TheSet };
    for (const Closes closes : {Closes::TheInput, Closes::TheSet}) {
        SCOPED_TRACE(closes == Closes::TheInput ? "the input" : "the set");
        s_lateLibraryLoaded = false;
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
        LoggingInput* late = LoggingInput::make(set, L"Late");
        LoggingInput* other = LoggingInput::make(set, L"Other");
        const int site = 0;
        set->inputAddedNotification()->subscribe(&site, [](Kv::CommandInputBase* input) {
            if (input->key() == L"Stillborn")
                input->destroy();
        });
        LoggingInput* stillborn = LoggingInput::make(set, L"Stillborn");
        set->inputAddedNotification()->unsubscribe(&site);
        ASSERT_TRUE(stillborn && stillborn->destroyed());
        EventLog goodbyes;
        s_lateLibraryLoaded = true;
        s_lateSideMade = [&](Kv::ScNotifier* notifier) {
            if (closes == Closes::TheInput && notifier == late)
                late->destroy();
            if (closes == Closes::TheSet && notifier == set)
                set->destroy();
        };

        Kv::ActiveNotifiers::get().createCompanion();

        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(late));
        if (closes == Closes::TheInput) {
            EXPECT_EQ(allKeys(set), std::vector<std::wstring>{L"Other"});
            EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 1);
            EXPECT_EQ(lateSidesOf(*other), 1);
            EXPECT_EQ(lateSidesOf(*stillborn), 0) << "an input that said goodbye is told nothing more";
            set->destroy();
        } else {
            EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(set));
            EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 2);
        }
    }
}

// A companion that reads its input, or its set, as it goes with it finds it whole, and one that then
// destroys it again frees it once, as the set goes with its inputs.
KV_TEST_IN_AN_INSTANCE(CommandInputSetTest,
                       ACompanionThatReadsAndDestroysItsInputOrSetAsItGoesFindsItWholeAndFreesItOnce)
{
    using GoingWithItsInput = KvTest::GoingWithItsNotifier<Kv::CommandInputBase>;
    using GoingWithItsSet = KvTest::GoingWithItsNotifier<Kv::CommandInputSet>;
    GoingWithItsInput::addForThisTest();
    GoingWithItsSet::addForThisTest();
    struct Read {
        std::wstring what;
        bool destroyed = false;
    };
    struct Companion {
        const char* whose;
        std::function<void(Kv::CommandInputSet*, Kv::CommandInputBase*, Read&)> arm;
        std::wstring read;
    };
    const Companion companions[] = {
        {"the input's",
         [](Kv::CommandInputSet*, Kv::CommandInputBase* input, Read& read) {
             GoingWithItsInput::asItGoes = [input, &read] {
                 read.what = input->key();
                 input->destroy();
                 read.destroyed = true;
             };
         },
         L"Going"},
        {"the set's",
         [](Kv::CommandInputSet* set, Kv::CommandInputBase*, Read& read) {
             GoingWithItsSet::asItGoes = [set, &read] {
                 read.what = std::to_wstring(set->completedExecutionSequences())
                           + (set->destructionAnnounced() ? L", its destruction told" : L"");
                 set->destroy();
                 read.destroyed = true;
             };
         },
         L"7, its destruction told"},
    };
    for (const auto& [whose, arm, expected] : companions) {
        SCOPED_TRACE(whose);
        auto* set = Kv::CommandInputSet::make(nullptr);
        ASSERT_NE(set, nullptr);
        set->completedExecutionSequences(7);
        auto* input = KvTest::LoggingInput::make(set, L"Going");
        ASSERT_NE(input, nullptr);
        Read read;
        arm(set, input, read);
        set->destroy();
        EXPECT_TRUE(read.destroyed) << "the road was reached";
        EXPECT_EQ(read.what, expected);
    }
}

namespace {

/// Makes, with MAKE, an input of KIND in a set of its own, and a companion of that kind, which finds
/// the class of the input as it goes with it, and then destroys it again: its kind, while it is whole,
/// and freed once.
template <class Kind, class Make>
void expectTheKindStandsAsItsCompanionGoes(Make make)
{
    SetHolder holder;
    const auto destroy = [](Kind* input) { input->destroy(); };
    KvTest::expectOfItsKindAsItsCompanionGoes<Kind>([&] { return make(holder.set); }, destroy, destroy);
}

} // namespace

// A companion of a level that a client's kind derives straight from, with no level of its own, finds
// the input whole as it goes, of the client's kind: the group level's, with the group's item still in it.
KV_TEST_IN_AN_INSTANCE(CommandInputSetTest, ACompanionOfTheLevelAClientsKindDerivesFindsItOfThatKindAsItGoes)
{
    SetHolder holder;
    KvTest::expectOfItsKindAsItsCompanionGoes<Kv::CommandInputGroupBase>(
        [&] {
            TestGroup* group = TestGroup::make(holder.set, L"Group");
            EXPECT_TRUE(group->addGroupItem(KvTest::LoggingInput::make(holder.set, L"Item"), false, -1));
            return group;
        },
        [](Kv::CommandInputGroupBase* group) { group->destroy(); },
        [](Kv::CommandInputGroupBase* group) { EXPECT_EQ(group->numberOfGroupItems(), 1); });
}

// A companion of a kind of input that reads the input as it goes with it finds it whole: still of its
// kind, each kind letting its companions go in its own destructor.
KV_TEST_IN_AN_INSTANCE(CommandInputSetTest, ACompanionOfAKindOfInputFindsItOfItsKindAsItGoes)
{
    using namespace Kv;
    expectTheKindStandsAsItsCompanionGoes<BoolValueCommandInput>(
        [](CommandInputSet* set) { return BoolValueCommandInput::make(set, 1, makeInfo(L"Bool")); });
    expectTheKindStandsAsItsCompanionGoes<ButtonCommandInput>(
        [](CommandInputSet* set) { return ButtonCommandInput::make(set, 1, makeInfo(L"Button")); });
    expectTheKindStandsAsItsCompanionGoes<MessageBoxCommandInput>(
        [](CommandInputSet* set) { return MessageBoxCommandInput::make(set, 1, makeInfo(L"Warning")); });
    expectTheKindStandsAsItsCompanionGoes<MultiSelectCommandInput>(
        [](CommandInputSet* set) { return MultiSelectCommandInput::make(set, 1, makeInfo(L"Several")); });
    expectTheKindStandsAsItsCompanionGoes<CommandInputGroup>([](CommandInputSet* set) {
        return CommandInputGroup::makeGroup(set, 1, makeInfo(L"Group"), CommandInputGroup::eGroupSelectable);
    });
    expectTheKindStandsAsItsCompanionGoes<GroupStart>(
        [](CommandInputSet* set) { return GroupStart::make(set, makeInfo(L"Start"), 1, true); });
    expectTheKindStandsAsItsCompanionGoes<GroupEnd>(
        [](CommandInputSet* set) { return GroupEnd::make(set, makeInfo(L"End"), 1); });
    expectTheKindStandsAsItsCompanionGoes<RangeCommandIntInput>(
        [](CommandInputSet* set) { return RangeCommandIntInput::make(set, 1, makeInfo(L"Count"), 0, 10, 4, nullptr); });
    expectTheKindStandsAsItsCompanionGoes<RangeCommandFloatInput>([](CommandInputSet* set) {
        return RangeCommandFloatInput::make(set, 1, makeInfo(L"Ratio"), 0.0f, 10.0f, 4.0f, nullptr);
    });
    expectTheKindStandsAsItsCompanionGoes<SelectionCommandInput>(
        [](CommandInputSet* set) { return SelectionCommandInput::make(set, 1, makeInfo(L"Profile")); });
    expectTheKindStandsAsItsCompanionGoes<TableCommandInput>(
        [](CommandInputSet* set) { return TableCommandInput::make(set, 1, makeInfo(L"Table")); });
    expectTheKindStandsAsItsCompanionGoes<SeparatorCommandInput>(
        [](CommandInputSet* set) { return SeparatorCommandInput::make(set, 1, makeInfo(L"Line")); });
    expectTheKindStandsAsItsCompanionGoes<StringCommandInput>(
        [](CommandInputSet* set) { return StringCommandInput::make(set, 1, makeInfo(L"Name")); });
    expectTheKindStandsAsItsCompanionGoes<TabBarCommandInput>(
        [](CommandInputSet* set) { return TabBarCommandInput::make(set, 1, makeInfo(L"Pages"), false); });
    expectTheKindStandsAsItsCompanionGoes<TabCommandInput>([](CommandInputSet* set) -> TabCommandInput* {
        auto* bar = TabBarCommandInput::make(set, 1, makeInfo(L"Pages"), false);
        return bar ? bar->addTab(2, makeInfo(L"Page"), false, true) : nullptr;
    });
    expectTheKindStandsAsItsCompanionGoes<TextAreaCommandInput>(
        [](CommandInputSet* set) { return TextAreaCommandInput::make(set, 1, makeInfo(L"Notes")); });
    expectTheKindStandsAsItsCompanionGoes<FlipCommandInput>(
        [](CommandInputSet* set) { return FlipCommandInput::make(set, 1, makeInfo(L"Flip"), false); });
    // The grid's inputs name what the caller holds.
    Info spacing(L"Spacing", L"Spacing", static_cast<Kr::ImageSetResource*>(nullptr));
    Info count(L"Count", L"Count", static_cast<Kr::ImageSetResource*>(nullptr));
    Info direction(L"Direction", L"Direction", static_cast<Kr::ImageSetResource*>(nullptr));
    expectTheKindStandsAsItsCompanionGoes<OneDGridCommandInput>([&](CommandInputSet* set) {
        return OneDGridCommandInput::make(set, 1, makeInfo(L"Grid"), &spacing, &count, &direction, nullptr, false);
    });
    expectTheKindStandsAsItsCompanionGoes<RealValueCommandInput>(
        [](CommandInputSet* set) { return RealValueCommandInput::make(set, 1, makeInfo(L"Depth")); });
    expectTheKindStandsAsItsCompanionGoes<ScaleLinearValueCommandInput>(
        [](CommandInputSet* set) { return ScaleLinearValueCommandInput::make(set, 1, makeInfo(L"Scale")); });
    expectTheKindStandsAsItsCompanionGoes<FilletValueCommandInput>(
        [](CommandInputSet* set) { return FilletValueCommandInput::make(set, 1, makeInfo(L"Radius")); });
}

// A companion of a kind of input that destroys the input's set, or ends its group, as it goes with
// the input finds the input still listed and whole: the set and the group go on without it, each of
// their inputs going once.
KV_TEST_IN_AN_INSTANCE(CommandInputSetTest, ACompanionOfAKindThatDestroysItsInputsSetAsItGoesFreesEachInputOnce)
{
    using namespace Kv;
    using GoingWithItsText = KvTest::GoingWithItsNotifier<StringCommandInput>;
    GoingWithItsText::addForThisTest();
    for (const bool inAGroup : {false, true}) {
        SCOPED_TRACE(inAGroup ? "in a group" : "at the top");
        auto* set = CommandInputSet::make(nullptr);
        ASSERT_NE(set, nullptr);
        CommandInputGroup* group =
            inAGroup ? CommandInputGroup::makeGroup(set, 1, makeInfo(L"Group"), CommandInputGroup::eGroupSelectable)
                     : nullptr;
        auto* text = StringCommandInput::make(set, 2, makeInfo(L"Name"));
        auto* after = LoggingInput::make(set, L"After");
        ASSERT_NE(text, nullptr);
        ASSERT_NE(after, nullptr);
        if (group) {
            ASSERT_TRUE(group->addGroupItem(text, false, -1));
            ASSERT_TRUE(group->addGroupItem(after, false, -1));
        }
        bool destroyed = false;
        GoingWithItsText::asItGoes = [set, &destroyed] {
            set->destroy();
            destroyed = true;
        };
        text->destroy();
        EXPECT_TRUE(destroyed) << "the road was reached";
    }
}

// A companion of a group that destroys one of the group's items as it goes with it, before the group's
// destruction takes its items out, finds the item standing: it goes then, once, and the group goes on
// without it, each of its other items going once.
KV_TEST_IN_AN_INSTANCE(CommandInputSetTest, ACompanionThatDestroysAnItemOfItsGroupAsItGoesFreesEachItemOnce)
{
    using namespace Kv;
    using GoingWithItsGroup = KvTest::GoingWithItsNotifier<CommandInputGroupBase>;
    GoingWithItsGroup::addForThisTest();
    SetHolder holder;
    CommandInputGroup* group =
        CommandInputGroup::makeGroup(holder.set, 1, makeInfo(L"Group"), CommandInputGroup::eGroupSelectable);
    auto* before = LoggingInput::make(holder.set, L"Before");
    auto* going = LoggingInput::make(holder.set, L"Going");
    auto* after = LoggingInput::make(holder.set, L"After");
    ASSERT_TRUE(group && before && going && after);
    for (auto* item : {before, going, after})
        ASSERT_TRUE(group->addGroupItem(item, false, -1));
    bool destroyed = false;
    GoingWithItsGroup::asItGoes = [going, &destroyed] {
        going->destroy();
        destroyed = true;
    };
    group->destroy();
    EXPECT_TRUE(destroyed) << "the road was reached";
    EXPECT_EQ(holder.set->getInputCount(), 0);
}
