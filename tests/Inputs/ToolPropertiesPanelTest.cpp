#include "ChoiceTestSupport.h"
#include "Common/Menus/MenuItem.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/TextConversion.h"
#include "InputTestSupport.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/Choices/MultiSelectCommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/InputEventTextCommands.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Tables/TableCIWrapper.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/Text/TabBarCommandInput.h"
#include "Inputs/ToolProperties/ToolPropertiesCommandInput.h"
#include "Inputs/ToolProperties/ToolPropertiesCommandInputUIData.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"
#include "Support/ListenerActs.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

using namespace KvTest;
using Kv::ToolPropertiesCommandInput;

namespace {

struct Adapter : Kv::IToolPropertiesAdapter {
    std::vector<std::wstring> changed;
    /// What the owner does besides, once it heard of a change.
    std::function<void(const std::wstring&)> answer;
    Kv::Info* getPropertyInfo(const std::wstring&, const Kr::IToolProperty*) override { return nullptr; }
    void onPropertyChanged(const std::wstring& id) override
    {
        changed.push_back(id);
        if (answer)
            answer(id);
    }
};

/// A set with a check box, a number, a whole number and a text in its main rows, and one check
/// box in its context rows.
struct ToolPropertiesPanelTest : ::testing::Test {
    Kr::ToolPropertySet properties{L"Sketch", "sketch-set"};
    Kr::ToolProperty<bool>* snap = properties.add<bool>(L"Snap", L"Snap to grid", true);
    Kr::ToolProperty<double>* spacing = properties.add<double>(L"Spacing", L"Grid spacing", 2.5);
    Kr::ToolProperty<int>* count = properties.add<int>(L"Count", L"Copies", 3);
    Kr::ToolProperty<Kr::StringProperty>* label =
        properties.add<Kr::StringProperty>(L"Label", L"Label", Kr::StringProperty{L"start"});
    Kr::ToolProperty<bool>* local = properties.add<bool>(L"Local", L"Local only", false);
    Adapter adapter;
    ToolPropertiesCommandInput* panel = nullptr;

    ToolPropertiesPanelTest()
    {
        properties.addRow({snap, spacing});
        properties.addRow({count});
        properties.addRow({label});
        properties.setContextRows({{local}});
        open();
    }
    ~ToolPropertiesPanelTest() override
    {
        if (panel)
            panel->commandInputSet()->destroy();
    }

    void open()
    {
        panel = ToolPropertiesCommandInput::make(L"SketchPanel", &properties, &adapter);
        // The owner begins the panel's sets; the panel never does.
        panel->commandInputSet()->begin();
        panel->contextCommandInputSet()->begin();
    }
    /// As an owner does as it is done with the panel.
    void close() { std::exchange(panel, nullptr)->commandInputSet()->destroy(); }

    template <class Input>
    Input* input(const std::wstring& key) const
    {
        return dynamic_cast<Input*>(const_cast<Kv::CommandInputBase*>(panel->getPanelInput(key)));
    }

    std::vector<const Kr::IToolProperty*> all() const { return {snap, spacing, count, label, local}; }
};

TEST_F(ToolPropertiesPanelTest, InputsStartFromTheirPropertiesAndContextInputsComeFirst)
{
    EXPECT_TRUE(input<Kv::BoolValueCommandInput>(L"Snap")->value());
    EXPECT_DOUBLE_EQ(input<Kv::RealValueCommandInput>(L"Spacing")->value(), 2.5);
    EXPECT_DOUBLE_EQ(input<Kv::RealValueCommandInput>(L"Count")->value(), 3.0);
    EXPECT_EQ(input<Kv::StringCommandInput>(L"label")->value(), L"start"); // case does not matter
    EXPECT_EQ(panel->getPanelInput(L"Labe"), nullptr);
    EXPECT_EQ(panel->getAllToolPropertyCommandInputs().front()->key(), L"Local");
    EXPECT_EQ(panel->toolPropertiesCommandInputs().size(), 4u);
}

TEST_F(ToolPropertiesPanelTest, ChangesTravelBothWays)
{
    spacing->value(4.0);
    label->value(Kr::StringProperty{L"moved"});
    EXPECT_DOUBLE_EQ(input<Kv::RealValueCommandInput>(L"Spacing")->value(), 4.0);
    EXPECT_EQ(input<Kv::StringCommandInput>(L"Label")->value(), L"moved");

    input<Kv::BoolValueCommandInput>(L"Snap")->value(false);
    input<Kv::RealValueCommandInput>(L"Count")->value(7.9);
    input<Kv::StringCommandInput>(L"Label")->value(L"typed");
    EXPECT_FALSE(snap->value());
    EXPECT_EQ(count->value(), 7); // truncated toward zero
    EXPECT_EQ(label->value().text, L"typed");
    EXPECT_NE(std::find(adapter.changed.begin(), adapter.changed.end(), L"Count"), adapter.changed.end());
}

TEST_F(ToolPropertiesPanelTest, AContentChangeReplacesOnlyTheContextInputs)
{
    ASSERT_NE(panel->contextCommandInputSet(), nullptr);
    auto* mainInput = panel->getPanelInput(L"Snap");
    std::vector<Kv::CommandInputSet*> seen;
    panel->contextInputSetNotification->subscribe(this, [&seen](Kv::CommandInputSet* set) { seen.push_back(set); });

    properties.setContextRows({{local}});

    // The old set goes first; the new one may be made at its address, so it is told by the
    // announcement, not by its address.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.front(), nullptr);
    EXPECT_NE(seen.back(), nullptr);
    EXPECT_EQ(panel->contextCommandInputSet(), seen.back());
    EXPECT_EQ(panel->getPanelInput(L"Snap"), mainInput);
    local->value(true);
    EXPECT_TRUE(input<Kv::BoolValueCommandInput>(L"Local")->value());
}

// A listener of an old context input's goodbye, or of the announcement that the panel has no
// context, changes the context rows again, which rebuilds the context from inside the rebuild: the
// panel ends with the context built last, announced after a null, and every other context it built
// is gone.
TEST_F(ToolPropertiesPanelTest, AContextRebuiltAsTheOldOneGoesIsTheOneThePanelKeeps)
{
    enum class Heard { TheGoodbyeOfAnOldInput, TheAnnouncementOfNoContext };
    for (const Heard heard : {Heard::TheGoodbyeOfAnOldInput, Heard::TheAnnouncementOfNoContext}) {
        SCOPED_TRACE(static_cast<int>(heard));
        ActOnce rebuild([this] { properties.setContextRows({{local}}); });
        struct Goodbye : Kv::CommandInputEventSite {
            ActOnce* act = nullptr;
            void onPreDeleteCommandInput(Kv::CommandInputEvent*) override { act->perform(); }
        } goodbye;
        goodbye.act = &rebuild;
        if (heard == Heard::TheGoodbyeOfAnOldInput)
            Kv::CommandInputEventSource::get().subscribe(&goodbye, input<Kv::BoolValueCommandInput>(L"Local"));
        std::vector<Kv::CommandInputSet*> seen;
        int gone = 0;
        panel->contextInputSetNotification->subscribe(this, [&](Kv::CommandInputSet* set) {
            seen.push_back(set);
            if (set)
                set->destroyingNotification()->subscribe(&gone, [&gone] { ++gone; });
            else if (heard == Heard::TheAnnouncementOfNoContext)
                rebuild.perform();
        });

        properties.setContextRows({{local}});

        Kv::CommandInputEventSource::get().unsubscribeAll(&goodbye);
        ASSERT_TRUE(rebuild.acted());
        Kv::CommandInputSet* context = panel->contextCommandInputSet();
        ASSERT_NE(context, nullptr);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[seen.size() - 2], nullptr);
        EXPECT_EQ(seen.back(), context);
        EXPECT_EQ(gone, std::count_if(seen.begin(), seen.end(), [](auto* set) { return set; }) - 1)
            << "every context built but the last is gone";
        EXPECT_TRUE(holds(*context, panel->getPanelInput(L"Local")));
        local->value(!local->value());
        EXPECT_EQ(input<Kv::BoolValueCommandInput>(L"Local")->value(), local->value());
        panel->contextInputSetNotification->unsubscribe(this);
        context->destroyingNotification()->unsubscribe(&gone);
    }
}

TEST_F(ToolPropertiesPanelTest, AContextInputWhoseOwnChangeReplacesTheContextLivesUntilItsReportEnds)
{
    // The owner answers a change of a context property with new context rows, as a tool whose
    // context follows its own options does: the rebuild runs inside the input's own setter.
    adapter.answer = [this](const std::wstring& id) {
        if (id == L"Local")
            properties.setContextRows({{local}});
    };
    auto* reporting = input<Kv::BoolValueCommandInput>(L"Local");
    ASSERT_NE(reporting, nullptr);
    EventLog log(reporting);

    reporting->value(true);

    EXPECT_TRUE(local->value());
    EXPECT_EQ(log.events, (std::vector<std::string>{"value1", "value2", "value4"})) << "the whole report, then alive";
    auto* replacement = input<Kv::BoolValueCommandInput>(L"Local");
    ASSERT_NE(replacement, nullptr);
    EXPECT_NE(replacement, reporting);
    EXPECT_TRUE(replacement->value());

    Kr::Application::get()->runUntilIdle();
    EXPECT_EQ(log.events.back(), "preDelete");
    local->value(false); // reaches the replacement only
    EXPECT_FALSE(replacement->value());
}

// The owner may close the panel once it heard of a change, as a tool does whose last option ends
// it: the panel's report ends there, without touching the panel again.
TEST_F(ToolPropertiesPanelTest, AnOwnerThatClosesThePanelAsItHearsOfAChangeEndsTheReportThere)
{
    adapter.answer = [this](const std::wstring&) { close(); };

    input<Kv::BoolValueCommandInput>(L"Snap")->value(false);

    EXPECT_FALSE(snap->value());
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(adapter.changed, std::vector<std::wstring>{L"Snap"});
    EXPECT_TRUE(ToolPropertiesCommandInput::getToolPropertyCommandInputs().empty());
}

// The panel hands a property's enabling and tooltip to its input in two steps; the input's
// listeners hear the first and may destroy the input or close the panel.
TEST_F(ToolPropertiesPanelTest, APropertyDisabledAsItsInputGoesEndsThere)
{
    count->setEnabled(false, L"Copies", L"How many copies to make");
    auto* copies = input<Kv::RealValueCommandInput>(L"Count");
    EXPECT_FALSE(copies->enabled());
    EXPECT_EQ(copies->info()->tooltip().text(), L"Copies");

    for (const bool closesThePanel : {true, false}) {
        SCOPED_TRACE(closesThePanel ? "the panel closes" : "the input goes");
        if (!panel)
            open();
        auto* input = this->input<Kv::RealValueCommandInput>(L"Spacing");
        ASSERT_NE(input, nullptr);
        ActOnce act([&] {
            if (closesThePanel)
                return close();
            // The owner may forget the input it destroys, as the panel does in any case.
            panel->removeToolPropertyCommandInputFromVec(input);
            input->destroy();
        });
        ActingSite site(act, input, [](Kv::CommandInputEvent* event) {
            return event->isSameOrDerivedFrom(Kv::CommandInputEnabledChangeEvent::interfaceId());
        });

        spacing->setEnabled(false, L"Step", L"The grid's step");

        EXPECT_TRUE(act.acted());
        EXPECT_EQ(act.toldAfterwards(), 0);
        EXPECT_EQ(panel ? panel->getPanelInput(L"Spacing") : nullptr, nullptr);
        EXPECT_EQ(ToolPropertiesCommandInput::getToolPropertyCommandInputs().size(), closesThePanel ? 0u : 1u);
        spacing->setEnabled(true, L"", L""); // reaches no input
    }
}

// A listener of the footer text may close the panel as it hears the first of its two tellings.
TEST_F(ToolPropertiesPanelTest, AFooterListenerThatClosesThePanelHearsTheTextOnce)
{
    int heard = 0;
    panel->footerButtonTextNotification->subscribe(this, [this, &heard](std::wstring) {
        if (++heard == 1)
            close();
    });
    panel->setFooterButtonText(L"Done");
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(panel, nullptr);
}

// The owner follows the context inputs and closes the panel when the old set goes: the rebuild
// stops there, and no new context set is made for a panel that is gone.
TEST_F(ToolPropertiesPanelTest, AnOwnerThatClosesThePanelAsTheContextGoesEndsTheRebuild)
{
    std::vector<Kv::CommandInputSet*> seen;
    panel->contextInputSetNotification->subscribe(this, [this, &seen](Kv::CommandInputSet* set) {
        seen.push_back(set);
        if (!set)
            close();
    });

    properties.setContextRows({{local}});

    EXPECT_EQ(seen, std::vector<Kv::CommandInputSet*>{nullptr});
    EXPECT_EQ(panel, nullptr);
    EXPECT_TRUE(ToolPropertiesCommandInput::getToolPropertyCommandInputs().empty());
    local->value(true); // reaches nobody
}

// The set of the context inputs may go by another hand than the panel's: the owner's own code, or
// a listener of one of its inputs. The panel hears of its going and announces that it has no
// context; the next change of the set's content builds a new one, and the panel's own end finds
// nothing to destroy.
TEST_F(ToolPropertiesPanelTest, AContextSetThatWentByAnotherHandIsForgotten)
{
    for (const bool byAListener : {false, true}) {
        SCOPED_TRACE(byAListener ? "a listener of its input destroys it" : "the owner destroys it");
        Kv::CommandInputSet* context = panel->contextCommandInputSet();
        ASSERT_NE(context, nullptr);
        std::vector<Kv::CommandInputSet*> seen;
        panel->contextInputSetNotification->subscribe(&seen,
                                                      [&seen](Kv::CommandInputSet* set) { seen.push_back(set); });

        if (byAListener) {
            auto* reporting = input<Kv::BoolValueCommandInput>(L"Local");
            ActOnce act([context] { context->destroy(); });
            ActingSite site(act, reporting, [](Kv::CommandInputEvent* event) {
                return Kv::isValueChange(event, Kv::ValueChangeContext::Changed);
            });
            reporting->value(!reporting->value());
            EXPECT_TRUE(act.acted());
        } else {
            context->destroy();
        }

        EXPECT_EQ(seen, std::vector<Kv::CommandInputSet*>{nullptr});
        EXPECT_EQ(panel->contextCommandInputSet(), nullptr);
        EXPECT_EQ(panel->getPanelInput(L"Local"), nullptr);
        local->value(!local->value()); // its sink walks the panel's inputs
        properties.setContextRows({{local}});
        ASSERT_NE(panel->contextCommandInputSet(), nullptr);
        EXPECT_EQ(input<Kv::BoolValueCommandInput>(L"Local")->value(), local->value());
        panel->contextInputSetNotification->unsubscribe(&seen);
        panel->contextCommandInputSet()->begin();
    }
}

// A context set replaced while one of its inputs reports waits for the next idle pass to go; its
// owner, who was told of it, may destroy it before. The idle pass then has nothing to destroy.
TEST_F(ToolPropertiesPanelTest, AReplacedContextSetThatItsOwnerDestroysMeanwhileIsNotDestroyedAgain)
{
    Kv::CommandInputSet* replaced = panel->contextCommandInputSet();
    bool answered = false;
    adapter.answer = [&](const std::wstring& id) {
        if (id != L"Local" || std::exchange(answered, true))
            return;
        properties.setContextRows({{local}});
        replaced->destroy();
    };

    input<Kv::BoolValueCommandInput>(L"Local")->value(true);
    Kr::Application::get()->runUntilIdle();

    EXPECT_TRUE(answered);
    ASSERT_NE(panel->contextCommandInputSet(), nullptr);
    EXPECT_TRUE(input<Kv::BoolValueCommandInput>(L"Local")->value());
}

// Two context sets replaced during one report both wait for the idle pass; a listener of the
// first one's going destroys the second before its turn, which then has nothing to destroy.
TEST_F(ToolPropertiesPanelTest, ContextSetsReplacedDuringOneReportGoWhateverTheGoingOfOneDoesToAnother)
{
    Kv::CommandInputSet* first = panel->contextCommandInputSet();
    Kv::CommandInputSet* second = nullptr;
    bool answered = false;
    adapter.answer = [&](const std::wstring& id) {
        if (id != L"Local" || std::exchange(answered, true))
            return;
        properties.setContextRows({{local}});
        second = panel->contextCommandInputSet();
        properties.setContextRows({{local}});
    };
    ActOnce once([&second] { second->destroy(); });
    first->destroyingNotification()->subscribe(&once, [&once] { once.perform(); });

    input<Kv::BoolValueCommandInput>(L"Local")->value(true);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(panel->contextCommandInputSet(), second);
    Kr::Application::get()->runUntilIdle();

    EXPECT_TRUE(once.acted());
    ASSERT_NE(panel->contextCommandInputSet(), nullptr);
    EXPECT_TRUE(input<Kv::BoolValueCommandInput>(L"Local")->value());
}

// A panel closed inside one of its own calls (here as its owner hears of a change) is freed only
// as that call returns. Meanwhile it is no live panel: it is not listed, a replayed line finds none
// of its inputs, and its properties' changes reach none of them.
TEST_F(ToolPropertiesPanelTest, APanelClosedInsideItsOwnCallIsFoundByNobody)
{
    for (const bool withItsSet : {true, false}) {
        SCOPED_TRACE(withItsSet ? "the owner closes the panel's set" : "the owner destroys the panel alone");
        if (!panel)
            open();
        Kv::CommandInputSet* set = panel->commandInputSet();
        const bool contextValue = input<Kv::BoolValueCommandInput>(L"Local")->value();
        std::vector<ToolPropertiesCommandInput*> listed{panel};
        std::vector<const Kv::CommandInputBase*> found;
        bool contextFollowed = false;
        bool closed = false;
        adapter.answer = [&](const std::wstring&) {
            if (std::exchange(closed, true))
                return;
            auto* context = input<Kv::BoolValueCommandInput>(L"Local");
            if (withItsSet)
                close();
            else
                std::exchange(panel, nullptr)->destroy();
            listed = ToolPropertiesCommandInput::getToolPropertyCommandInputs();
            std::wstring error;
            for (const wchar_t* key : {L"Local", L"Spacing"})
                found.push_back(Kv::findReplayTargetInput(key, error));
            local->value(!contextValue);
            contextFollowed = context->value() != contextValue;
        };

        input<Kv::BoolValueCommandInput>(L"Snap")->value(!snap->value());

        EXPECT_TRUE(listed.empty());
        EXPECT_EQ(found, (std::vector<const Kv::CommandInputBase*>{nullptr, nullptr}));
        EXPECT_FALSE(contextFollowed);
        if (!withItsSet)
            set->destroy();
        local->value(contextValue);
    }
}

// The owner walks the panel's main inputs as the panel lists them: destroying each in turn, or
// changing one whose listener destroys a later one, and may ask for the list again as it looks
// at what is left. The walk reaches each input once, and one destroyed before its turn is null
// there; the list, however often asked for, holds a null in the place of each destroyed input.
TEST_F(ToolPropertiesPanelTest, AWalkOverThePanelsInputsIsNeverShiftedByWhatItDestroys)
{
    enum class Walk {
        DestroysEach,
        ChangesOneWhoseListenerDestroysALaterOne,
        ChangesOneWhoseListenerDestroysALaterOneAndAsksForTheList
    };
    const auto live = [this] {
        const auto& inputs = panel->toolPropertiesCommandInputs();
        return std::count_if(inputs.begin(), inputs.end(), [](const Kv::CommandInputBase* each) { return each; });
    };
    for (const Walk walk : {Walk::DestroysEach, Walk::ChangesOneWhoseListenerDestroysALaterOne,
                            Walk::ChangesOneWhoseListenerDestroysALaterOneAndAsksForTheList}) {
        SCOPED_TRACE(static_cast<int>(walk));
        if (!panel)
            open();
        auto* snap = input<Kv::BoolValueCommandInput>(L"Snap");
        auto* count = input<Kv::RealValueCommandInput>(L"Count");
        ActOnce destroyCount([&, count] {
            count->destroy();
            if (walk == Walk::ChangesOneWhoseListenerDestroysALaterOneAndAsksForTheList) {
                EXPECT_EQ(live(), 3);
            }
        });
        const ActingSite site(destroyCount, snap, [](Kv::CommandInputEvent* event) {
            return Kv::isValueChange(event, Kv::ValueChangeContext::Changed);
        });
        std::vector<std::wstring> reached;
        for (Kv::CommandInputBase* each : panel->toolPropertiesCommandInputs()) {
            reached.push_back(each ? each->key() : L"(gone)");
            if (!each)
                continue;
            if (walk == Walk::DestroysEach)
                each->destroy();
            else if (each == snap)
                snap->value(!snap->value());
        }
        if (walk == Walk::DestroysEach) {
            EXPECT_EQ(reached, (std::vector<std::wstring>{L"Snap", L"Spacing", L"Count", L"Label"}));
            EXPECT_EQ(live(), 0);
            EXPECT_EQ(panel->getPanelInput(L"Label"), nullptr);
        } else {
            EXPECT_TRUE(destroyCount.acted());
            EXPECT_EQ(reached, (std::vector<std::wstring>{L"Snap", L"Spacing", L"(gone)", L"Label"}));
            EXPECT_EQ(live(), 3);
            EXPECT_EQ(panel->toolPropertiesCommandInputs()[2], nullptr) << "the place of the destroyed input";
            EXPECT_FALSE(panel->removeToolPropertyCommandInputFromVec(nullptr)) << "a place is no input";
            EXPECT_EQ(live(), 3);
            EXPECT_EQ(panel->getAllToolPropertyCommandInputs().size(), 4u) << "the context input and three";
        }
        close();
    }
}

TEST_F(ToolPropertiesPanelTest, DestroyingThePanelLeavesNoBindingBehind)
{
    for (const auto* property : all())
        ASSERT_TRUE(property->hasValueBinding());
    panel->commandInputSet()->destroy();
    panel = nullptr;

    EXPECT_FALSE(properties.hasChangeBinding());
    for (const auto* property : all()) {
        EXPECT_FALSE(property->hasValueBinding());
        EXPECT_FALSE(property->hasEnabledBinding());
        EXPECT_FALSE(property->hasTooltipBinding());
    }
    spacing->value(9.0); // reaches nobody
    EXPECT_TRUE(ToolPropertiesCommandInput::getToolPropertyCommandInputs().empty());
}

TEST_F(ToolPropertiesPanelTest, ReplayedLinesFindPanelInputsOnlyWhileTheyMayBeSeen)
{
    std::wstring error;
    EXPECT_EQ(Kv::findReplayTargetInput(L"SPACING", error), panel->getPanelInput(L"Spacing"));

    panel->setPanelVisibilityForAutomation(true);
    EXPECT_EQ(Kv::findReplayTargetInput(L"Spacing", error), nullptr);
    EXPECT_EQ(error, L"There are no matching command inputs");

    panel->setVisible(true);
    error.clear();
    EXPECT_NE(Kv::findReplayTargetInput(L"Spacing", error), nullptr);
    EXPECT_TRUE(error.empty());
}

TEST_F(ToolPropertiesPanelTest, TheFooterTextIsHeardTwiceAndTheTitleEveryTime)
{
    int heard = 0;
    panel->footerButtonTextNotification->subscribe(this, [&heard](std::wstring) { ++heard; });
    panel->setFooterButtonText(L"Done");
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(panel->getFooterButtonText(), L"Done");

    auto uiData = Kv::ToolPropertiesCommandInputUIData::make(panel);
    EXPECT_EQ(uiData->ownerPanel(), panel);
    int titles = 0;
    uiData->titleNotification->subscribe(this, [&titles](std::wstring) { ++titles; });
    uiData->setPanelTitle(L"T");
    uiData->setPanelTitle(L"T");
    EXPECT_EQ(titles, 2);
}

// A companion that reads its panel as it goes with it, as its owner closes it, finds it whole, its
// destruction told, and one that then destroys it again frees it once; a companion that reads the panel's interface
// data as it goes finds that whole too.
KV_TEST_F_IN_AN_INSTANCE(ToolPropertiesPanelTest, ACompanionThatReadsThePanelOrItsDataAsItGoesFindsItWhole)
{
    using GoingWithItsPanel = KvTest::GoingWithItsNotifier<ToolPropertiesCommandInput>;
    using GoingWithItsData = KvTest::GoingWithItsNotifier<Kv::ToolPropertiesCommandInputUIData>;
    GoingWithItsPanel::addForThisTest();
    GoingWithItsData::addForThisTest();
    close();
    open();
    {
        SCOPED_TRACE("the data's");
        auto uiData = Kv::ToolPropertiesCommandInputUIData::make(panel);
        const ToolPropertiesCommandInput* owner = nullptr;
        GoingWithItsData::asItGoes = [data = uiData.get(), &owner] { owner = data->ownerPanel(); };
        uiData.reset();
        EXPECT_EQ(owner, panel);
    }
    {
        SCOPED_TRACE("the panel's");
        panel->setFooterButtonText(L"Done");
        std::wstring footer;
        bool told = false;
        bool destroyed = false;
        GoingWithItsPanel::asItGoes = [going = panel, &footer, &told, &destroyed] {
            footer = going->getFooterButtonText();
            told = going->destructionAnnounced();
            going->destroy();
            destroyed = true;
        };
        close();
        EXPECT_TRUE(destroyed) << "the road was reached";
        EXPECT_EQ(footer, L"Done");
        EXPECT_TRUE(told);
    }
}

// The first listener of the destroying notice throws as an input set, the panel, a drop-down or the
// panel's interface data goes: nobody is left to pass the throw to, so it goes no further, and a
// later listener hears the notice all the same.
TEST_F(ToolPropertiesPanelTest, ADestroyingNoticeThatThrowsGoesNoFurtherAndLaterListenersHearIt)
{
    struct Going {
        const char* name;
        std::function<void(Kv::ScNotifier*&, std::function<void()>&)> make;
    };
    SetHolder holder;
    const Going goings[] = {
        {"an input set",
         [](Kv::ScNotifier*& notifier, std::function<void()>& destroy) {
             Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
             LoggingInput::make(set, L"Item");
             notifier = set;
             destroy = [set] { set->destroy(); };
         }},
        {"the panel",
         [this](Kv::ScNotifier*& notifier, std::function<void()>& destroy) {
             notifier = panel;
             destroy = [this] { close(); };
         }},
        {"a drop-down",
         [&holder](Kv::ScNotifier*& notifier, std::function<void()>& destroy) {
             Kv::DropDownValueCommandInput* list =
                 Kv::DropDownValueCommandInput::make(holder.set, 0, makeInfo(L"Mode"));
             notifier = list;
             destroy = [list] { list->destroy(); };
         }},
        {"the panel's data",
         [this](Kv::ScNotifier*& notifier, std::function<void()>& destroy) {
             auto data = std::shared_ptr(Kv::ToolPropertiesCommandInputUIData::make(panel));
             notifier = data.get();
             destroy = [data]() mutable { data.reset(); };
         }},
    };
    for (const Going& going : goings) {
        SCOPED_TRACE(going.name);
        if (!panel)
            open();
        Kv::ScNotifier* notifier = nullptr;
        std::function<void()> destroy;
        going.make(notifier, destroy);
        const int thrower = 0;
        int heard = 0;
        notifier->destroyingNotification()->subscribe(&thrower, [] { throw std::runtime_error("destroying"); });
        notifier->destroyingNotification()->subscribe(&heard, [&heard] { ++heard; });
        EXPECT_NO_THROW(std::exchange(destroy, {})());
        EXPECT_EQ(heard, 1);
    }
}

/// The "Tabs" property of two pages, "basic" (the current one) and "more".
Kr::ToolProperty<Kr::TabsProperty>* addBasicAndMorePages(Kr::ToolPropertySet& properties)
{
    return properties.add<Kr::TabsProperty>(L"Tabs", L"Tabs",
                                            Kr::TabsProperty{{{L"basic", L"Basic"}, {L"more", L"More"}}, L"basic"});
}

/// A "Cells" table on the "more" page of `addBasicAndMorePages`, whose tabs are the one row.
Kr::ToolProperty<Kr::TableProperty>* addCellsOnTheMorePage(Kr::ToolPropertySet& properties)
{
    auto* tabs = addBasicAndMorePages(properties);
    auto* cells = properties.add<Kr::TableProperty>(L"Cells", L"Cells");
    cells->tab(L"more", L"More");
    properties.addRow({tabs});
    return cells;
}

/// The tab bar a panel made of its "Tabs" property.
Kv::TabBarCommandInput* tabBarOf(const ToolPropertiesCommandInput* panel)
{
    return dynamic_cast<Kv::TabBarCommandInput*>(const_cast<Kv::CommandInputBase*>(panel->getPanelInput(L"Tabs")));
}

/// A set whose inputs choose: tabs, an action menu, options and a ranged slider.
struct ChoicePanelTest : ::testing::Test {
    Kr::ToolPropertySet properties{L"Pattern", "pattern-set"};
    Kr::ToolProperty<Kr::TabsProperty>* tabs = addBasicAndMorePages(properties);
    Kr::ToolProperty<Kr::ActionProperty>* actions = properties.add<Kr::ActionProperty>(
        L"Act", L"Actions", Kr::ActionProperty{{{L"fit", L"Fit"}, {L"flip", L"Flip"}, {L"undo", L"Undo"}}});
    Kr::ToolProperty<Kr::OptionsProperty>* kind = properties.add<Kr::OptionsProperty>(
        L"Kind", L"Kind", Kr::OptionsProperty{{{L"line", L"Line"}, {L"arc", L"Arc"}}, L"line"});
    Kr::ToolProperty<float>* size = properties.add<float>(L"Size", L"Size", 5.0F);
    Adapter adapter;
    ToolPropertiesCommandInput* panel = nullptr;

    ChoicePanelTest()
    {
        size->range(0.0F, 10.0F);
        properties.addRow({tabs});
        properties.addRow({actions, kind});
        properties.addRow({size});
        open();
    }
    ~ChoicePanelTest() override
    {
        if (panel)
            panel->commandInputSet()->destroy();
    }

    void open()
    {
        panel = ToolPropertiesCommandInput::make(L"PatternPanel", &properties, &adapter);
        panel->commandInputSet()->begin();
    }
    /// Destroys the input, which the owner forgets, or closes the panel.
    void destroy(Kv::CommandInputBase* input, bool closesThePanel)
    {
        if (closesThePanel)
            return std::exchange(panel, nullptr)->commandInputSet()->destroy();
        panel->removeToolPropertyCommandInputFromVec(input);
        input->destroy();
    }

    template <class Input>
    Input* input(const std::wstring& key) const
    {
        return dynamic_cast<Input*>(const_cast<Kv::CommandInputBase*>(panel->getPanelInput(key)));
    }

    /// Each item's key, "+" when selected, "x" when disabled.
    std::wstring menuState() const
    {
        std::wstring state;
        for (const Kv::MenuItem* item : input<Kv::MultiSelectCommandInput>(L"Act")->items())
            state += item->key() + (item->selected() ? L"+" : L"") + (item->enabled() ? L"" : L"x") + L" ";
        return state;
    }
};

TEST_F(ChoicePanelTest, ActionsFollowTheInvokedAndTheDisabledIds)
{
    // A view that shows the items as the input asks.
    auto* menu = input<Kv::MultiSelectCommandInput>(L"Act");
    using State = Kv::MultiSelectCommandInput::MenuItemState;
    menu->itemSelectionNotification->subscribe(this, [](State state) { state.item->selected(state.state); });
    menu->itemEnablingNotification->subscribe(this, [](State state) { state.item->enabled(state.state); });

    Kr::ActionProperty value = actions->value();
    value.invokedActionId = L"flip";
    value.disabledActionIds = {L"undo"};
    actions->value(value);
    EXPECT_EQ(menuState(), L"fit flip+ undox ");

    // A disabled action stays disabled through later updates.
    value.invokedActionId = L"fit";
    actions->value(value);
    EXPECT_EQ(menuState(), L"fit+ flip undox ");

    value.disabledActionIds.clear();
    value.invokedActionId.clear();
    actions->value(value);
    EXPECT_EQ(menuState(), L"fit flip undo ");
}

TEST_F(ChoicePanelTest, OptionsAndTabsTravelBothWays)
{
    auto* dropDown = input<Kv::DropDownValueCommandInput>(L"Kind");
    auto* tabBar = input<Kv::TabBarCommandInput>(L"Tabs");
    ASSERT_NE(dropDown, nullptr);
    ASSERT_NE(tabBar, nullptr);
    EXPECT_EQ(dropDown->value(), L"line");
    EXPECT_EQ(tabBar->currentTabKey(), L"basic");

    Kr::OptionsProperty options = kind->value();
    options.selectedOptionId = L"arc";
    kind->value(options);
    Kr::TabsProperty pages = tabs->value();
    pages.currentTabId = L"more";
    tabs->value(pages);
    EXPECT_EQ(dropDown->value(), L"arc");
    EXPECT_EQ(tabBar->currentTabKey(), L"more");

    dropDown->value(std::wstring(L"line"));
    tabBar->currentTab(std::wstring(L"basic"));
    EXPECT_EQ(kind->value().selectedOptionId, L"line");
    EXPECT_EQ(tabs->value().currentTabId, L"basic");
}

TEST_F(ChoicePanelTest, ASliderTakesARangeAboveOrBelowItsOldOne)
{
    auto* slider = input<Kv::RangeCommandFloatInput>(L"Size");
    ASSERT_NE(slider, nullptr);
    struct Case {
        float min, max, value;
    };
    for (const Case& next : {Case{20.0F, 30.0F, 25.0F}, Case{-30.0F, -20.0F, -25.0F}, Case{-1.0F, 1.0F, 0.5F}}) {
        size->range(next.min, next.max);
        size->value(next.value);
        EXPECT_FLOAT_EQ(slider->getMin(), next.min);
        EXPECT_FLOAT_EQ(slider->getMax(), next.max);
        EXPECT_FLOAT_EQ(slider->value(0), next.value);
    }
}

// A slider takes a new range and value in three steps, and a menu its items one by one; a
// listener of any step may destroy the input or close the panel: the input is told nothing more.
TEST_F(ChoicePanelTest, ASliderOrAMenuThatGoesAsItFollowsItsPropertyIsToldNothingMore)
{
    using State = Kv::MultiSelectCommandInput::MenuItemState;
    for (const bool closesThePanel : {true, false}) {
        SCOPED_TRACE(closesThePanel ? "the panel closes" : "the input goes");
        if (!panel)
            open();
        auto* slider = input<Kv::RangeCommandFloatInput>(L"Size");
        auto* menu = input<Kv::MultiSelectCommandInput>(L"Act");
        ASSERT_NE(slider, nullptr);
        ASSERT_NE(menu, nullptr);

        ActOnce sliderAct([&] { destroy(slider, closesThePanel); });
        slider->limitModifiedNotification->subscribe(this, [&sliderAct](bool) { sliderAct.heard(); });
        const float middle = closesThePanel ? 25.0F : -25.0F;
        size->range(middle - 5.0F, middle + 5.0F);
        size->value(middle);
        EXPECT_TRUE(sliderAct.acted());
        EXPECT_EQ(sliderAct.toldAfterwards(), 0);
        if (!panel)
            open();

        menu = input<Kv::MultiSelectCommandInput>(L"Act");
        ActOnce menuAct([&] { destroy(menu, closesThePanel); });
        menu->itemSelectionNotification->subscribe(this, [&menuAct](State) { menuAct.heard(); });
        menu->itemEnablingNotification->subscribe(this, [&menuAct](State) { menuAct.heard(); });
        Kr::ActionProperty value = actions->value();
        value.invokedActionId = value.invokedActionId == L"flip" ? L"fit" : L"flip";
        value.disabledActionIds = {L"undo"};
        actions->value(value);
        EXPECT_TRUE(menuAct.acted());
        EXPECT_EQ(menuAct.toldAfterwards(), 0);
    }
}

/// A table of cells that its owner makes for the panel, and that tells the table's listeners as it
/// takes new cells.
class CellsTable final : public Kv::TableCIWrapper {
public:
    explicit CellsTable(Kv::CommandInputSet* set)
        : Kv::TableCIWrapper(set, false, false, false, L"", nullptr, nullptr, nullptr, false)
    {
    }
    /// What the table's listeners do as it takes new cells.
    std::function<void()> told;
    int updates = 0;

    void updateTableData(const Kr::TableProperty&, std::wstring) override
    {
        if (told)
            told();
        ++updates; // the wrapper goes on with its rows
    }

protected:
    TableEventHandledStatus onHandleTableEvent(Kv::CommandInputEvent* event) override { return {event, 0}; }
    void onRowDataRemoved() override {}
};

/// The table among the panel's inputs, which has no key of its own to be found by; null when none.
const Kv::TableCommandInput* tableOf(ToolPropertiesCommandInput& panel)
{
    for (const Kv::CommandInputBase* input : panel.toolPropertiesCommandInputs())
        if (const auto* table = dynamic_cast<const Kv::TableCommandInput*>(input))
            return table;
    return nullptr;
}

/// An owner that makes the panel's table and keeps nothing of it.
struct TableAdapter : Adapter {
    std::weak_ptr<CellsTable> made;
    std::shared_ptr<Kv::TableCIWrapper> createTableCIWrapper(Kv::CommandInputSet* set, Kv::CommandInputEventSite*,
                                                             const Kr::IToolProperty*) override
    {
        auto table = std::make_shared<CellsTable>(set);
        table->postCreation();
        made = table;
        return table;
    }
};

// The table's listeners may close the panel, or have the owner drop the table, as the table takes
// its property's new cells: the table's update runs out, and the owner hears of the change only
// from a panel that is still open.
TEST(ToolPropertiesTablePanelTest, ATableWhoseUpdateClosesThePanelOrDropsTheTableRunsOut)
{
    for (const bool closesThePanel : {false, true}) {
        SCOPED_TRACE(closesThePanel ? "the panel closes" : "the table is dropped");
        Kr::ToolPropertySet properties{L"Points", "points-set"};
        auto* cells = properties.add<Kr::TableProperty>(L"Cells", L"Cells");
        properties.addRow({cells});
        TableAdapter adapter;
        auto* panel = ToolPropertiesCommandInput::make(L"PointsPanel", &properties, &adapter);
        panel->commandInputSet()->begin();
        std::shared_ptr<CellsTable> table = adapter.made.lock();
        ASSERT_NE(table, nullptr);
        table->told = [&] {
            if (closesThePanel)
                std::exchange(panel, nullptr)->commandInputSet()->destroy();
            else
                panel->removeTableCIWrapperfromMap(cells);
        };
        table.reset(); // the panel holds the table alone from here

        cells->value(Kr::TableProperty{{{L"1", L"2"}}});

        EXPECT_TRUE(adapter.made.expired());
        EXPECT_EQ(adapter.changed, closesThePanel ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"Cells"});
        if (panel)
            panel->commandInputSet()->destroy();
    }
}

// An input of the panel may go by another hand than the panel's: destroyed alone, or with the
// tab bar and the page that hold it, or with a page removed. The panel forgets it as it goes:
// asked for it, it answers null, and a later change of its property reaches nothing.
TEST(ToolPropertiesForgetfulPanelTest, AnInputThatWentByAnotherHandIsForgotten)
{
    enum class Goes { TheInput, TheTabBar, ThePage };
    for (const Goes goes : {Goes::TheInput, Goes::TheTabBar, Goes::ThePage}) {
        SCOPED_TRACE(static_cast<int>(goes));
        Kr::ToolPropertySet properties{L"Frame", "frame-set"};
        auto* tabs = addBasicAndMorePages(properties);
        auto* width = properties.add<double>(L"Width", L"Width", 2.0);
        auto* height = properties.add<double>(L"Height", L"Height", 1.0);
        auto* label = properties.add<Kr::StringProperty>(L"Label", L"Label", Kr::StringProperty{L"frame"});
        for (auto* shaped : {width, height}) {
            shaped->tab(L"more", L"More");
            shaped->groupName(L"Shape");
        }
        properties.addRow({tabs});
        properties.addRow({width, height});
        properties.addRow({label});
        Adapter adapter;
        auto* panel = ToolPropertiesCommandInput::make(L"FramePanel", &properties, &adapter);
        panel->commandInputSet()->begin();
        auto* tabBar = tabBarOf(panel);
        auto* widthInput = const_cast<Kv::CommandInputBase*>(panel->getPanelInput(L"Width"));
        ASSERT_NE(tabBar, nullptr);
        ASSERT_NE(widthInput, nullptr);
        ASSERT_EQ(panel->toolPropertiesCommandInputs().size(), 4u);

        if (goes == Goes::TheInput)
            widthInput->destroy();
        else if (goes == Goes::TheTabBar)
            tabBar->destroy();
        else
            tabBar->removeTab(tabBar->tabKey(L"more"));

        EXPECT_EQ(panel->getPanelInput(L"Width"), nullptr);
        EXPECT_EQ(panel->getPanelInput(L"Height") == nullptr, goes != Goes::TheInput);
        EXPECT_EQ(panel->getPanelInput(L"Tabs") == nullptr, goes == Goes::TheTabBar);
        EXPECT_NE(panel->getPanelInput(L"Label"), nullptr);
        std::wstring error;
        EXPECT_EQ(Kv::findReplayTargetInput(L"Width", error), nullptr);
        // Every sink walks the panel's inputs; none reaches one that went.
        width->value(3.0);
        width->setEnabled(false, L"Width", L"");
        height->value(4.0);
        panel->collapseToolPropertiesGroup(L"Shape", true);
        Kr::TabsProperty pages = tabs->value();
        pages.currentTabId = L"more";
        tabs->value(pages);
        label->value(Kr::StringProperty{L"moved"});
        EXPECT_EQ(dynamic_cast<const Kv::StringCommandInput*>(panel->getPanelInput(L"Label"))->value(), L"moved");
        panel->commandInputSet()->destroy();
    }
}

// A table added later joins its tab and becomes current; a listener of the tab's new item may
// destroy the tab, its bar or close the panel: the addition ends there.
TEST(ToolPropertiesTablePanelTest, ATableAddedToATabThatGoesAsItJoinsEndsThere)
{
    enum class Goes { TheTab, TheTabBar, ThePanel };
    for (const Goes goes : {Goes::TheTab, Goes::TheTabBar, Goes::ThePanel}) {
        SCOPED_TRACE(static_cast<int>(goes));
        Kr::ToolPropertySet properties{L"Points", "points-set"};
        auto* cells = addCellsOnTheMorePage(properties);
        TableAdapter adapter;
        auto* panel = ToolPropertiesCommandInput::make(L"PointsPanel", &properties, &adapter);
        panel->commandInputSet()->begin();
        auto* tabBar = tabBarOf(panel);
        ASSERT_NE(tabBar, nullptr);
        Kv::TabCommandInput* more = tabBar->tabKey(L"more");
        int heard = 0;
        more->groupItemAddedNotification->subscribe(&heard, [&](Kv::CommandInputGroupBase::InputsChange) {
            if (++heard > 1)
                return;
            if (goes == Goes::ThePanel)
                return std::exchange(panel, nullptr)->commandInputSet()->destroy();
            if (goes == Goes::TheTab)
                return more->destroy();
            tabBar->destroy();
        });

        panel->addTableToolProperty(cells);

        EXPECT_EQ(heard, 1);
        if (!panel)
            continue;
        EXPECT_EQ(tableOf(*panel), nullptr) << "the table went with its tab";
        EXPECT_EQ(panel->getPanelInput(L"Tabs") == nullptr, goes == Goes::TheTabBar);
        if (goes == Goes::TheTab) {
            EXPECT_EQ(tabBar->currentTabKey(), L"basic");
        }
        panel->commandInputSet()->destroy();
    }
}

// A listener of the tab's new item may close the panel alone, leaving its set to the owner: the
// panel's addition ends there, and the tab it joined does not become current.
TEST(ToolPropertiesTablePanelTest, APanelClosedAloneAsItsTableJoinsATabMakesThatTabCurrentNoMore)
{
    Kr::ToolPropertySet properties{L"Points", "points-set"};
    auto* cells = addCellsOnTheMorePage(properties);
    TableAdapter adapter;
    auto* panel = ToolPropertiesCommandInput::make(L"PointsPanel", &properties, &adapter);
    Kv::CommandInputSet* set = panel->commandInputSet();
    set->begin();
    auto* tabBar = tabBarOf(panel);
    ASSERT_NE(tabBar, nullptr);
    ActOnce once([panel] { panel->destroy(); });
    tabBar->tabKey(L"more")->groupItemAddedNotification->subscribe(
        &once, [&once](Kv::CommandInputGroupBase::InputsChange) { once.perform(); });

    panel->addTableToolProperty(cells);

    EXPECT_TRUE(once.acted());
    EXPECT_TRUE(ToolPropertiesCommandInput::getToolPropertyCommandInputs().empty());
    EXPECT_EQ(tabBar->currentTabKey(), L"basic");
    set->destroy();
}

// A table whose tab the panel adds for it: a listener of the bar's tabs destroys the new tab as it
// is announced, and the table stays where it was made, outside any tab.
TEST(ToolPropertiesTablePanelTest, ATableWhoseNewTabGoesAsItIsAddedStaysOutsideTheTabs)
{
    Kr::ToolPropertySet properties{L"Points", "points-set"};
    auto* tabs = properties.add<Kr::TabsProperty>(L"Tabs", L"Tabs", Kr::TabsProperty{{{L"basic", L"Basic"}}, L"basic"});
    auto* cells = properties.add<Kr::TableProperty>(L"Cells", L"Cells");
    cells->tab(L"extra", L"Extra");
    properties.addRow({tabs});
    TableAdapter adapter;
    auto* panel = ToolPropertiesCommandInput::make(L"PointsPanel", &properties, &adapter);
    panel->commandInputSet()->begin();
    auto* bar = dynamic_cast<Kv::TabBarCommandInput*>(const_cast<Kv::CommandInputBase*>(panel->getPanelInput(L"Tabs")));
    ASSERT_NE(bar, nullptr);
    ActOnce once([bar] { bar->tabAt(bar->numberOfTabs() - 1)->destroy(); });
    bar->tabListNotification->subscribe(&once, [&once](bool) { once.perform(); });

    panel->addTableToolProperty(cells);

    EXPECT_TRUE(once.acted());
    ASSERT_EQ(bar->numberOfTabs(), 1);
    EXPECT_EQ(bar->currentTabKey(), L"basic");
    const Kv::TableCommandInput* table = tableOf(*panel);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->commandInputGroup(), nullptr);
    panel->commandInputSet()->destroy();
}

/// The roads by which the panel's companions close it while `make` runs: as its set is made, as the
/// panel is created (destroying it alone, or its set with it), once its main inputs exist, as its
/// own set is stored, and as one of its inputs is made; and the road by which an input's companion
/// destroys the input alone as it is made.
enum class ClosingRoad {
    None,
    SetCreated,
    CreatedAlone,
    CreatedWithItsSet,
    InputsCreated,
    PanelInputSet,
    InputMade,
    InputAlone
};
/// What the companion of the context input "Local" does, once, as the input is made.
std::function<void(Kv::CommandInputBase*)> s_localMade;
/// What the companion of the next set made does, once, as the set is made.
std::function<void(Kv::CommandInputSet*)> s_setMade;
ClosingRoad s_closingRoad = ClosingRoad::None;

void closeThePanelOf(Kv::CommandInputBase* input)
{
    input->commandInputSet()->destroy();
}

/// The user-interface side of a panel, which follows the panel as it is made.
class PanelSide final : public Kv::ScCompanion<ToolPropertiesCommandInput> {
public:
    explicit PanelSide(ToolPropertiesCommandInput* panel)
        : Kv::ScCompanion<ToolPropertiesCommandInput>(panel)
    {
    }

private:
    void onNotifierCreated() override
    {
        ToolPropertiesCommandInput* panel = getNotifier();
        switch (s_closingRoad) {
        case ClosingRoad::CreatedAlone: return panel->destroy();
        case ClosingRoad::CreatedWithItsSet: return closeThePanelOf(panel);
        case ClosingRoad::InputsCreated:
            return observe(panel->inputsCreated.get(), [panel](bool) { closeThePanelOf(panel); });
        case ClosingRoad::PanelInputSet:
            return observe(panel->panelInputSetNotification.get(), [panel](Kv::CommandInputSet*) { panel->destroy(); });
        default: return;
        }
    }
};

/// The user-interface side of a set of inputs.
class SetSide final : public Kv::ScCompanion<Kv::CommandInputSet> {
public:
    explicit SetSide(Kv::CommandInputSet* set)
        : Kv::ScCompanion<Kv::CommandInputSet>(set)
    {
    }

private:
    void onNotifierCreated() override
    {
        if (s_closingRoad == ClosingRoad::SetCreated)
            return getNotifier()->destroy();
        if (s_setMade)
            std::exchange(s_setMade, {})(getNotifier());
    }
};

/// The user-interface side of an input; on their roads, the one of "Spacing" closes the panel or
/// destroys its input.
class InputSide final : public Kv::ScCompanion<Kv::CommandInputBase> {
public:
    explicit InputSide(Kv::CommandInputBase* input)
        : Kv::ScCompanion<Kv::CommandInputBase>(input)
    {
    }

private:
    void onNotifierCreated() override
    {
        if (getNotifier()->key() == L"Local" && s_localMade)
            return std::exchange(s_localMade, {})(getNotifier());
        if (getNotifier()->key() != L"Spacing")
            return;
        if (s_closingRoad == ClosingRoad::InputMade)
            closeThePanelOf(getNotifier());
        if (s_closingRoad == ClosingRoad::InputAlone)
            getNotifier()->destroy();
    }
};

struct ToolPropertiesMakingTest : ::testing::Test {
    ToolPropertiesMakingTest()
    {
        KvTest::addCompanionCreatorForThisTest<ToolPropertiesCommandInput>(
            [](ToolPropertiesCommandInput* panel) { return Kv::createCompanionOnce<PanelSide>(panel); });
        KvTest::addCompanionCreatorForThisTest<Kv::CommandInputBase>(
            [](Kv::CommandInputBase* input) { return Kv::createCompanionOnce<InputSide>(input); });
        KvTest::addCompanionCreatorForThisTest<Kv::CommandInputSet>(
            [](Kv::CommandInputSet* set) { return Kv::createCompanionOnce<SetSide>(set); });
        KvTest::restoreAfterThisTest([] {
            s_closingRoad = ClosingRoad::None;
            s_localMade = {};
            s_setMade = {};
        });
    }
};

// A companion may close the panel while it is made: the maker gets null, and nothing of the panel
// stays behind, neither listed nor bound to a property.
TEST_F(ToolPropertiesMakingTest, APanelClosedAsItIsMadeComesBackNullAndLeavesNothingBound)
{
    for (const ClosingRoad road : {ClosingRoad::SetCreated, ClosingRoad::CreatedAlone, ClosingRoad::CreatedWithItsSet,
                                   ClosingRoad::InputsCreated, ClosingRoad::PanelInputSet, ClosingRoad::InputMade}) {
        SCOPED_TRACE("road " + std::to_string(static_cast<int>(road)));
        s_closingRoad = road;
        Kr::ToolPropertySet properties{L"Sketch", "sketch-set"};
        auto* snap = properties.add<bool>(L"Snap", L"Snap to grid", true);
        auto* spacing = properties.add<double>(L"Spacing", L"Grid spacing", 2.5);
        auto* local = properties.add<bool>(L"Local", L"Local only", false);
        properties.addRow({snap, spacing});
        properties.setContextRows({{local}});
        Adapter adapter;

        EXPECT_EQ(ToolPropertiesCommandInput::make(L"SketchPanel", &properties, &adapter), nullptr);

        EXPECT_TRUE(ToolPropertiesCommandInput::getToolPropertyCommandInputs().empty());
        EXPECT_FALSE(properties.hasChangeBinding());
        for (const Kr::IToolProperty* property :
             {static_cast<const Kr::IToolProperty*>(snap), static_cast<const Kr::IToolProperty*>(spacing),
              static_cast<const Kr::IToolProperty*>(local)}) {
            EXPECT_FALSE(property->hasValueBinding()) << Kr::toUtf8(property->id());
            EXPECT_FALSE(property->hasEnabledBinding()) << Kr::toUtf8(property->id());
        }
        spacing->value(9.0); // reaches nobody
        properties.setContextRows({{local}});
    }
}

// A slider whose companion closes the panel as it is made goes with the panel's set before its
// make returns, and takes its description along: the panel neither frees that again nor binds it.
TEST_F(ToolPropertiesMakingTest, ASliderThatClosesThePanelAsItIsMadeTakesItsDescriptionAlong)
{
    s_closingRoad = ClosingRoad::InputMade;
    Kr::ToolPropertySet properties{L"Sketch", "sketch-set"};
    auto* spacing = properties.add<float>(L"Spacing", L"Grid spacing", 2.5F);
    spacing->range(0.0F, 10.0F);
    properties.addRow({spacing});
    Adapter adapter;

    EXPECT_EQ(ToolPropertiesCommandInput::make(L"SketchPanel", &properties, &adapter), nullptr);

    EXPECT_TRUE(ToolPropertiesCommandInput::getToolPropertyCommandInputs().empty());
    EXPECT_FALSE(spacing->hasValueBinding());
    spacing->value(9.0F); // reaches nobody
}

// An input that its companion destroys as the panel makes it is never the panel's: the panel is
// made without it, and its property's changes reach nothing.
TEST_F(ToolPropertiesMakingTest, AnInputDestroyedAsThePanelMakesItIsLeftOut)
{
    s_closingRoad = ClosingRoad::InputAlone;
    Kr::ToolPropertySet properties{L"Sketch", "sketch-set"};
    auto* snap = properties.add<bool>(L"Snap", L"Snap to grid", true);
    auto* spacing = properties.add<double>(L"Spacing", L"Grid spacing", 2.5);
    properties.addRow({snap, spacing});
    Adapter adapter;

    auto* panel = ToolPropertiesCommandInput::make(L"SketchPanel", &properties, &adapter);

    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPanelInput(L"Spacing"), nullptr);
    EXPECT_EQ(panel->toolPropertiesCommandInputs().size(), 1u);
    spacing->value(9.0);
    spacing->setEnabled(false, L"", L"");
    snap->value(false);
    EXPECT_FALSE(dynamic_cast<const Kv::BoolValueCommandInput*>(panel->getPanelInput(L"Snap"))->value());
    panel->commandInputSet()->destroy();
}

// The companion of the context set may close it as it is made, and the companion of a context input
// may, as the panel makes it, destroy the set that holds it (taking it for the panel's), or change
// the set's context rows, which rebuilds the context from inside its building. The panel keeps the
// context it ends with: none, or the newer one, and frees every set it made.
TEST_F(ToolPropertiesMakingTest, AContextSetDestroyedOrReplacedAsItIsMadeLeavesTheLatestContext)
{
    enum class Companion { ClosesTheSetAsItIsMade, DestroysTheSetOfItsInput, ChangesTheContextRows };
    for (const Companion companion :
         {Companion::ClosesTheSetAsItIsMade, Companion::DestroysTheSetOfItsInput, Companion::ChangesTheContextRows}) {
        SCOPED_TRACE("road " + std::to_string(static_cast<int>(companion)));
        const bool destroysItsSet = companion != Companion::ChangesTheContextRows;
        Kr::ToolPropertySet properties{L"Sketch", "sketch-set"};
        auto* snap = properties.add<bool>(L"Snap", L"Snap to grid", true);
        auto* local = properties.add<bool>(L"Local", L"Local only", false);
        properties.addRow({snap});
        properties.setContextRows({{local}});
        if (companion == Companion::ClosesTheSetAsItIsMade) {
            // The panel's own set is made first, and stays.
            s_setMade = [](Kv::CommandInputSet*) {
                s_setMade = [](Kv::CommandInputSet* context) { context->destroy(); };
            };
        } else {
            s_localMade = [&](Kv::CommandInputBase* input) {
                if (destroysItsSet)
                    return closeThePanelOf(input);
                properties.setContextRows({{local}});
            };
        }
        Adapter adapter;

        auto* panel = ToolPropertiesCommandInput::make(L"SketchPanel", &properties, &adapter);

        ASSERT_NE(panel, nullptr);
        EXPECT_NE(panel->getPanelInput(L"Snap"), nullptr);
        EXPECT_EQ(panel->contextCommandInputSet() == nullptr, destroysItsSet);
        EXPECT_EQ(panel->getPanelInput(L"Local") == nullptr, destroysItsSet);
        local->value(true);
        EventLog context;
        if (const Kv::CommandInputBase* held = panel->getPanelInput(L"Local"))
            Kv::CommandInputEventSource::get().subscribe(&context, held);

        properties.setContextRows({{local}});
        EXPECT_EQ(context.events, destroysItsSet ? std::vector<std::string>{} : std::vector<std::string>{"preDelete"})
            << "the context held goes as it is replaced";
        ASSERT_NE(panel->contextCommandInputSet(), nullptr);
        EXPECT_TRUE(dynamic_cast<const Kv::BoolValueCommandInput*>(panel->getPanelInput(L"Local"))->value());
        panel->commandInputSet()->destroy();
    }
}

// The dialog hears the options the panel made for a drop-down and replaces them with its own,
// deleting those: the panel selects the chosen option from the list the drop-down then holds.
TEST_F(ToolPropertiesMakingTest, OptionsThatADialogRebuildsAsThePanelListsThemStillHaveTheChosenOneSelected)
{
    KvTest::rebuildEachDropDownsFirstList();
    Kr::ToolPropertySet properties{L"Sketch", "sketch-set"};
    auto* kind = properties.add<Kr::OptionsProperty>(
        L"Kind", L"Kind", Kr::OptionsProperty{{{L"line", L"Line"}, {L"arc", L"Arc"}}, L"arc"});
    properties.addRow({kind});
    Adapter adapter;

    auto* panel = ToolPropertiesCommandInput::make(L"SketchPanel", &properties, &adapter);

    ASSERT_NE(panel, nullptr);
    auto* options =
        dynamic_cast<Kv::DropDownValueCommandInput*>(const_cast<Kv::CommandInputBase*>(panel->getPanelInput(L"Kind")));
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->items().size(), 2u);
    EXPECT_EQ(options->selectedItem(), options->items()[1]);
    EXPECT_EQ(options->value(), L"arc");
    panel->commandInputSet()->destroy();
}

// A companion of an input may add rows to the set as the panel builds its rows, which moves them
// in memory: the build goes on over the rows as they are then, and builds the rows added.
TEST_F(ToolPropertiesMakingTest, RowsAddedAsThePanelBuildsAreBuiltToo)
{
    Kr::ToolPropertySet properties{L"Sketch", "sketch-set"};
    auto* local = properties.add<bool>(L"Local", L"Local only", false);
    auto* snap = properties.add<bool>(L"Snap", L"Snap to grid", true);
    auto* spacing = properties.add<double>(L"Spacing", L"Grid spacing", 2.5);
    auto* extra = properties.add<bool>(L"Extra", L"Extra", true);
    properties.addRow({local});
    properties.addRow({snap});
    properties.addRow({spacing});
    s_localMade = [&](Kv::CommandInputBase*) {
        const std::size_t capacity = properties.rows().capacity();
        properties.addRow({extra});
        while (properties.rows().size() <= capacity)
            properties.addRow({});
    };
    Adapter adapter;

    auto* panel = ToolPropertiesCommandInput::make(L"SketchPanel", &properties, &adapter);

    ASSERT_NE(panel, nullptr);
    for (const wchar_t* key : {L"Local", L"Snap", L"Spacing", L"Extra"})
        EXPECT_NE(panel->getPanelInput(key), nullptr) << Kr::toUtf8(key);
    EXPECT_EQ(panel->toolPropertiesCommandInputs().size(), 4u);
    extra->value(false);
    EXPECT_FALSE(dynamic_cast<const Kv::BoolValueCommandInput*>(panel->getPanelInput(L"Extra"))->value());
    panel->commandInputSet()->destroy();
}

// While the panel reports a change, its owner may change the context rows, and a companion of a
// new context input change them again as the panel builds them: the newer rows replace those the
// outer build walks. That build reads none of them; the panel ends with the newest context, whole.
TEST_F(ToolPropertiesMakingTest, ContextRowsReplacedAsTheyAreBuiltDuringAReportAreNeverReadFreed)
{
    Kr::ToolPropertySet properties{L"Sketch", "sketch-set"};
    auto* snap = properties.add<bool>(L"Snap", L"Snap to grid", true);
    auto* local = properties.add<bool>(L"Local", L"Local only", false);
    auto* nearby = properties.add<bool>(L"Near", L"Near only", false);
    properties.addRow({snap});
    properties.setContextRows({{local}, {nearby}});
    Adapter adapter;
    Kv::CommandInputSet* replaced = nullptr;
    adapter.answer = [&](const std::wstring& id) {
        if (id != L"Snap")
            return;
        s_localMade = [&](Kv::CommandInputBase* made) {
            replaced = made->commandInputSet();
            properties.setContextRows({{local}, {nearby}});
        };
        properties.setContextRows({{local}, {nearby}});
    };
    auto* panel = ToolPropertiesCommandInput::make(L"SketchPanel", &properties, &adapter);
    ASSERT_NE(panel, nullptr);
    panel->commandInputSet()->begin();
    std::vector<Kv::CommandInputSet*> seen;
    panel->contextInputSetNotification->subscribe(&seen, [&seen](Kv::CommandInputSet* set) { seen.push_back(set); });

    const_cast<Kv::BoolValueCommandInput*>(
        dynamic_cast<const Kv::BoolValueCommandInput*>(panel->getPanelInput(L"Snap")))
        ->value(false);

    Kv::CommandInputSet* context = panel->contextCommandInputSet();
    ASSERT_NE(context, nullptr);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), context);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), nullptr) + 1, static_cast<std::ptrdiff_t>(seen.size()))
        << "only the newest context is announced";
    std::vector<Kv::CommandInputBase*> inputs;
    context->inputs(inputs);
    EXPECT_EQ(inputs.size(), 2u);
    for (const wchar_t* key : {L"Local", L"Near"})
        EXPECT_TRUE(holds(*context, panel->getPanelInput(key))) << Kr::toUtf8(key);
    // The set the outer build was filling goes on the next idle pass; it stopped as it was replaced.
    ASSERT_NE(replaced, nullptr);
    inputs.clear();
    replaced->inputs(inputs);
    EXPECT_EQ(inputs.size(), 1u) << "the replaced build went on";
    Kr::Application::get()->runUntilIdle();
    nearby->value(true);
    EXPECT_TRUE(dynamic_cast<const Kv::BoolValueCommandInput*>(panel->getPanelInput(L"Near"))->value());
    panel->contextInputSetNotification->unsubscribe(&seen);
    panel->commandInputSet()->destroy();
}

} // namespace
