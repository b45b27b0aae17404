#include "InputTestSupport.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/InputEventTextCommands.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/ToolProperties/ToolPropertiesCommandInput.h"
#include "Inputs/ToolProperties/ToolPropertiesCommandInputUIData.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace KvTest;
using Kv::ToolPropertiesCommandInput;

namespace {

struct Adapter : Kv::IToolPropertiesAdapter {
    std::vector<std::wstring> changed;
    Kv::Info* getPropertyInfo(const std::wstring&, const Kr::IToolProperty*) override { return nullptr; }
    void onPropertyChanged(const std::wstring& id) override { changed.push_back(id); }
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
        panel = ToolPropertiesCommandInput::make(L"SketchPanel", &properties, &adapter);
        // The owner begins the panel's sets; the panel never does.
        panel->commandInputSet()->begin();
        panel->contextCommandInputSet()->begin();
    }
    ~ToolPropertiesPanelTest() override
    {
        if (panel)
            panel->commandInputSet()->destroy();
    }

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

} // namespace
