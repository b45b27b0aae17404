#include "Inputs/Groups/CommandInputGroup.h"
#include "Foundation/Text/Transcript.h"
#include "InputTestSupport.h"
#include "Inputs/Groups/CommandInputGroupUIData.h"
#include "Inputs/Groups/GroupMoreCommand.h"
#include "Inputs/Groups/GroupTranscriptTriggers.h"
#include "Inputs/TranscriptCommandInputTrigger.h"

#include <gtest/gtest.h>

using namespace KvTest;
using Kv::CommandInputGroup;

namespace {

CommandInputGroup* makeGroup(Kv::CommandInputSet* set, const std::wstring& key, unsigned behaviour)
{
    return CommandInputGroup::makeGroup(set, 0, makeInfo(key),
                                        static_cast<CommandInputGroup::EGroupBehaviour>(behaviour));
}

/// Counts the calls of a bool notification and keeps the last value.
struct FlagLog {
    int calls = 0;
    bool last = false;
    explicit FlagLog(const std::shared_ptr<Kv::Notification<bool>>& notification)
    {
        notification->subscribe(this, [this](bool value) {
            ++calls;
            last = value;
        });
    }
};

} // namespace

TEST(CommandInputGroupTest, TheBehaviourAndCategorySetTheInitialFlags)
{
    SetHolder holder;
    struct Case {
        unsigned behaviour;
        bool subgroup;
        bool expandable, selectable, selected, collapsed, itemsEnabled;
    };
    const Case cases[] = {
        {5, false, true, false, true, false, true},
        {17, false, true, false, true, false, true},
        {2, false, true, true, false, true, false},
        {16, true, false, false, false, true, true},
    };
    CommandInputGroup* parent = makeGroup(holder.set, L"Parent", 0);
    for (const auto& c : cases) {
        const auto behaviour = static_cast<CommandInputGroup::EGroupBehaviour>(c.behaviour);
        CommandInputGroup* group = c.subgroup ? parent->makeSubgroup(holder.set, 0, makeInfo(L"Sub"), behaviour)
                                              : makeGroup(holder.set, L"Group", c.behaviour);
        EXPECT_EQ(group->groupExpandable(), c.expandable) << c.behaviour;
        EXPECT_EQ(group->groupSelectable(), c.selectable) << c.behaviour;
        EXPECT_EQ(group->isGroupSelected(), c.selected) << c.behaviour;
        EXPECT_EQ(group->isGroupCollapsed(), c.collapsed) << c.behaviour;
        EXPECT_EQ(group->enableGroupItems(), c.itemsEnabled) << c.behaviour;
        EXPECT_EQ(group->isSubGroup(), c.subgroup);
        EXPECT_TRUE(group->readOnly());
    }
    EXPECT_EQ(parent->numberOfGroupItems(), 1);
}

TEST(CommandInputGroupTest, HeaderInteractionsAreValueChangesWithReactionLines)
{
    SetHolder holder;
    CommandInputGroup* group = makeGroup(holder.set, L"Options", 0);
    holder.set->begin();
    EventLog events(group);
    Kr::TranscriptMgr& transcript = Kr::TranscriptMgr::get();
    transcript.startRecording();

    group->contextValueChanged(CommandInputGroup::eExpandArrow, true);
    group->contextValueChanged(CommandInputGroup::eExpandArrow, true);
    EXPECT_TRUE(group->isGroupExpanded());
    group->contextValueChanged(CommandInputGroup::eCollapseArrow, true);
    transcript.stopRecording();

    EXPECT_EQ(std::count(events.events.begin(), events.events.end(), "value4"), 2);
    EXPECT_EQ(transcript.lines(), (std::vector<std::wstring>{Kv::TranscriptCommandInputTrigger::reactionLinePrefix()
                                                             + L"Commands.SetGroup \"Options\" \"GroupArrow\" 1"}));
}

TEST(CommandInputGroupTest, UntickingAGroupThatBeganTickedIsHeardAndRecordedAsALineThatReplays)
{
    SetHolder holder;
    CommandInputGroup* group = makeGroup(holder.set, L"Ticked", CommandInputGroup::eGroupSelected);
    holder.set->begin();
    FlagLog selected(group->isGroupSelectedNotification());
    EventLog events(group);
    Kr::TranscriptMgr& transcript = Kr::TranscriptMgr::get();
    transcript.startRecording();

    group->contextValueChanged(CommandInputGroup::eCheckBox, false);
    transcript.stopRecording();

    EXPECT_EQ(selected.calls, 1);
    EXPECT_FALSE(group->isGroupSelected());
    EXPECT_EQ(std::count(events.events.begin(), events.events.end(), "value4"), 1);
    // The box is the user's, although the group is read-only: what it changes, a replay must too.
    EXPECT_EQ(transcript.lines(), (std::vector<std::wstring>{L"Commands.SetGroup \"Ticked\" \"GroupCheckBox\" 0"}));

    // Unticking an unticked box still notifies the flag but changes nothing.
    events.events.clear();
    group->contextValueChanged(CommandInputGroup::eCheckBox, false);
    EXPECT_EQ(selected.calls, 2);
    EXPECT_TRUE(events.events.empty());
}

TEST(CommandInputGroupTest, TheCheckBitOfTheValueFollowsTheTickOnEveryRoad)
{
    SetHolder holder;
    CommandInputGroup* ticked = makeGroup(holder.set, L"Ticked", CommandInputGroup::eGroupSelected);
    CommandInputGroup* group = makeGroup(holder.set, L"Stored", 0);
    group->storeWithPresets(true);
    holder.set->begin();
    EventLog events(group);
    const auto checked = [](const CommandInputGroup* g) { return (g->value() & CommandInputGroup::eCheckedBit) != 0; };
    EXPECT_TRUE(checked(ticked)) << "a group made ticked";
    EXPECT_FALSE(checked(group));

    // A preset load and its reset go through the box, so that the command hears them as well.
    group->loadPresetValues(0, {{L"value", true}});
    EXPECT_TRUE(group->isGroupSelected());
    EXPECT_TRUE(checked(group)) << "a preset loaded";
    EXPECT_EQ(std::count(events.events.begin(), events.events.end(), "value4"), 1);
    group->loadPresetValues(0, {{L"value", false}});
    EXPECT_FALSE(checked(group)) << "a preset reset";

    group->contextValueChanged(CommandInputGroup::eCheckBox, true);
    EXPECT_TRUE(checked(group)) << "a click";
    group->isGroupSelected(false);
    EXPECT_FALSE(checked(group)) << "the command's own";
    EXPECT_FALSE(group->isGroupSelected());
}

TEST(CommandInputGroupTest, SwitchingTheHighlightOffSaysOff)
{
    SetHolder holder;
    CommandInputGroup* group = makeGroup(holder.set, L"Lit", 0);
    FlagLog highlight(group->highlightGroupLabelNotification());
    group->highlightGroupLabel(true);
    group->highlightGroupLabel(false);
    EXPECT_EQ(highlight.calls, 2);
    EXPECT_FALSE(highlight.last);
}

TEST(CommandInputGroupTest, AMovedSubgroupKeepsItsItems)
{
    SetHolder holder;
    CommandInputGroup* outer = makeGroup(holder.set, L"Outer", 0);
    CommandInputGroup* inner = outer->makeSubgroup(holder.set, 0, makeInfo(L"Inner"), {});
    LoggingInput* item = LoggingInput::make(holder.set, L"Item");
    ASSERT_TRUE(inner->addGroupItem(item, false, -1));

    ASSERT_TRUE(outer->removeGroupItem(inner, false, true));
    EXPECT_EQ(inner->numberOfGroupItems(), 1);
    EXPECT_EQ(item->commandInputGroup(), inner);
    EXPECT_TRUE(outer->addGroupItem(inner, false, 0));
}

TEST(CommandInputGroupTest, ButtonPressesAreRecordedSoThatEveryFieldReadsBack)
{
    SetHolder holder;
    CommandInputGroup* group = makeGroup(holder.set, L"Edges", 0);
    EventLog events(group);
    Kr::TranscriptMgr& transcript = Kr::TranscriptMgr::get();

    group->notifyGroupButtonCommandTriggered(L"AddEdge", L"add");
    EXPECT_TRUE(transcript.lines().empty());
    ASSERT_EQ(events.events.size(), 1u);

    transcript.startRecording();
    group->notifyGroupButtonCommandTriggered(L"AddEdge", L"add");
    group->notifyMoreCommandTriggered(L"", L"two words\nand \"more\"");
    transcript.stopRecording();

    EXPECT_EQ(transcript.lines(),
              (std::vector<std::wstring>{
                  L"Commands.CommandInputQueryGroupButtonCommandEvent Edges AddEdge add",
                  L"Commands.CommandInputTriggerGroupMoreCommandEvent Edges \"\" \"two words#NLNand #QUOmore#QUO\"",
              }));
    EXPECT_EQ(Kv::unescapeGroupLineField(L"\"two words#NLNand #QUOmore#QUO\""), L"two words\nand \"more\"");
    EXPECT_EQ(events.events.size(), 3u);
}

TEST(CommandInputGroupTest, TheMoreTreeIsFilledByListeners)
{
    SetHolder holder;
    CommandInputGroup* group = makeGroup(holder.set, L"More", 0);
    Kv::Info firstInfo(L"First", L"First", static_cast<Kr::ImageSetResource*>(nullptr));
    Kv::Info nestedInfo(L"Nested", L"Nested", static_cast<Kr::ImageSetResource*>(nullptr));
    Kv::Info* first = &firstInfo;
    Kv::Info* nested = &nestedInfo;
    EventLog events(group);
    events.onEvent = [&](Kv::CommandInputEvent* event) {
        if (auto* query = Kr::queryInterface<Kv::CommandInputQueryGroupMoreCommandEvent>(event))
            query->groupMoreCommand().addChildCommand(first).addChildCommand(nested);
    };
    Kv::GroupMoreCommand root;
    group->populateMoreCommands(root);
    ASSERT_TRUE(root.hasChildren());
    EXPECT_EQ(root.getChildrenCommands().front().getCmdInfo(), first);
    EXPECT_EQ(root.getChildrenCommands().front().getChildrenCommands().front().getCmdInfo(), nested);
}

TEST(CommandInputGroupTest, ButtonsAreCopiedAndAnnouncedOnRequest)
{
    SetHolder holder;
    CommandInputGroup* group = makeGroup(holder.set, L"Buttons", 0);
    FlagLog announced(group->groupButtonsNotification);
    Kv::GroupButtonInfo button;
    button.firstText = L"Add";
    button.children.push_back(Kv::GroupButtonInfo{});

    group->setGroupButtons({button}, false);
    EXPECT_EQ(announced.calls, 0);
    group->setGroupButtons({button}, true);
    EXPECT_EQ(announced.calls, 1);

    std::vector<Kv::GroupButtonInfo> read{Kv::GroupButtonInfo{}, Kv::GroupButtonInfo{}};
    group->getGroupButtons(read);
    EXPECT_EQ(read, std::vector<Kv::GroupButtonInfo>{button});
}

TEST(CommandInputGroupTest, PresetsCarryTheTickOnlyInTheirSchema)
{
    SetHolder holder;
    CommandInputGroup* group = makeGroup(holder.set, L"Preset", CommandInputGroup::eGroupSelected);
    group->storeWithPresets(true);
    Kv::CommandPresetValueList values{{L"value", std::wstring(L"text")}};
    group->savePresetValues(values);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(std::get<bool>(values[0].second), true);

    group->loadPresetValues(1, {{L"value", false}});
    EXPECT_TRUE(group->isGroupSelected());
    group->loadPresetValues(0, {{L"value", false}});
    EXPECT_FALSE(group->isGroupSelected());
    EXPECT_EQ(group->value(), 0);
}

TEST(CommandInputGroupTest, MarkersWriteTheirLinesAndTheEndHasASharedInfo)
{
    SetHolder holder;
    auto* start = Kv::GroupStart::make(holder.set, makeInfo(L"Run"), 0, false);
    auto* end = Kv::GroupEnd::make(holder.set, nullptr, 0);
    EXPECT_FALSE(start->value());
    EXPECT_EQ(end->key(), L"groupEnd");
    EXPECT_TRUE(end->name().empty());

    holder.set->begin();
    Kr::TranscriptMgr& transcript = Kr::TranscriptMgr::get();
    transcript.startRecording();
    start->value(true);
    end->value(true);
    transcript.stopRecording();
    EXPECT_EQ(transcript.lines(), (std::vector<std::wstring>{L"Commands.SetGroupStart \"Run\" 1 ",
                                                             L"Commands.SetGroupEnd \"groupEnd\" 1 "}));
}

TEST(CommandInputGroupTest, TheUIDataNotifiesOnlyChanges)
{
    SetHolder holder;
    CommandInputGroup* group = makeGroup(holder.set, L"Styled", 0);
    auto uiData = Kv::CommandInputGroupUIData::make(group);
    FlagLog more(uiData->showMoreCommandNotification());
    int styles = 0;
    uiData->groupPresentationStyleNotification()->subscribe(
        &styles, [&styles](Kv::CommandInputGroupUIData::EGroupPresentationStyleDI) { ++styles; });

    uiData->groupPresentationStyle(uiData->groupPresentationStyle());
    uiData->showMoreCommand(true);
    uiData->showMoreCommand(true);
    EXPECT_EQ(styles, 0);
    EXPECT_EQ(more.calls, 1);
    EXPECT_TRUE(uiData->groupIconAlignRight());
}
