// Whoever a table, a group, a tab bar or a selection input tells something (its notifications, a
// site on it, the set's events) may destroy it, destroy one of its items, empty it or cancel the
// command, from inside the telling. Whatever the input was doing stops there: nothing freed is
// used, what was destroyed tells nothing more and leaves its set, and what it held goes with it.

#include "CommandFramework/InteractiveFixture.h"
#include "InputTestSupport.h"
#include "Support/ListenerActs.h"

#include "CommandFramework/Events/CommandInputSetEvents.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "Foundation/UniqueString.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/JSON/JSONToInputFactory.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Inputs/Tables/TableCIWrapper.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Text/TabBarCommandInput.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/Manipulator.h"
#include "Model/Selections/SelectionFilter.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace InteractiveFixture;

namespace {

/// What the listener does when its road tells it.
enum class Act {
    /// Destroys the table, the group, the tab bar or the selection input that tells.
    DestroyIt,
    /// Destroys the group's item that is being removed.
    DestroyItem,
    /// Empties the group, destroying its items.
    ClearGroup,
    CancelAtOnce,
    /// Closes the document that the command runs in.
    CloseDocument,
};

const char* nameOf(Act act)
{
    constexpr const char* names[] = {"DestroyIt", "DestroyItem", "ClearGroup", "CancelAtOnce", "CloseDocument"};
    return names[static_cast<int>(act)];
}

/// One case of the table, and what the command and the listeners share of it.
struct Stage : KvTest::ActOnce {
    Stage()
        : KvTest::ActOnce([this] { doAct(); })
    {
    }

    Act act = Act::DestroyIt;
    Kv::CommandInputSet* set = nullptr;
    /// The input that tells, and the one the act destroys.
    Kv::CommandInputBase* it = nullptr;
    Kv::TableCommandInput* table = nullptr;
    Kv::CommandInputGroup* group = nullptr;
    /// The group's item that the road removes.
    Kv::CommandInputBase* item = nullptr;
    Kv::TabBarCommandInput* bar = nullptr;
    Kv::SelectionCommandInput* picks = nullptr;
    Kv::RangeCommandIntInput* slider = nullptr;
    /// The wrapper of the table, when the road makes one, and its first row. The wrapper is held
    /// here, or by the command alone (`forTheCommand` until the command takes it).
    Kv::TableCIWrapper* wrapper = nullptr;
    std::shared_ptr<Kv::TableCIWrapper> heldHere;
    std::shared_ptr<Kv::TableCIWrapper> forTheCommand;
    std::shared_ptr<Kv::TableCIRowData> firstRow;
    std::function<void()> cancelAtOnce;
    std::function<void()> closeDocument;

private:
    void doAct()
    {
        switch (act) {
        case Act::DestroyIt: it->destroyAdHoc(); break;
        case Act::DestroyItem: item->destroyAdHoc(); break;
        case Act::ClearGroup: group->clearGroupItems(true); break;
        case Act::CancelAtOnce: cancelAtOnce(); break;
        case Act::CloseDocument: closeDocument(); break;
        }
    }
};

Stage* s_stage = nullptr;

/// Listens to a notification of the road and acts on it.
template <class Field>
void listen(const Field& notification)
{
    notification->subscribe(s_stage, [](auto&&...) { s_stage->heard(); });
}

/// Acts on the first telling only: a container destroyed ad hoc empties itself first, and tells of
/// each item that leaves, as it always does.
template <class Field>
void listenToItems(const Field& notification)
{
    notification->subscribe(s_stage, [](auto&&...) { s_stage->perform(); });
}

using Site = KvTest::ActingSite;

/// The goodbye of the road's item.
class ItemGoneSite : public Kv::CommandInputEventSite {
public:
    ItemGoneSite() { Kv::CommandInputEventSource::get().subscribe(this, s_stage->item); }
    ~ItemGoneSite() override { Kv::CommandInputEventSource::get().unsubscribeAll(this); }

    void onPreDeleteCommandInput(Kv::CommandInputEvent*) override
    {
        Kv::CommandInputEventSource::get().unsubscribeAll(this);
        s_stage->perform();
    }
};

/// The set's input-removed event of the road's item.
class RemovedSite : public Kv::CommandInputSetEventSite {
public:
    RemovedSite() { Kv::CommandInputSetEventSource::get().subscribe(this); }
    ~RemovedSite() override { Kv::CommandInputSetEventSource::get().unsubscribe(this); }

    void onCommandInputSetEvent(Kv::CommandInputSetEvent* event) override
    {
        if (event->type == Kv::CommandInputSetEvent::eInputRemoved && event->commandInput == s_stage->item)
            s_stage->perform();
    }
};

Kr::StrongRef<Kr::Selection> newPick(Kr::Document* document)
{
    Kr::Entity* entity = document->activeAsset()->createEntity(Kr::EntityMetaType::find("Face")).get();
    return Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(Kr::ObjectPath::make(entity)));
}

// The inputs each family of roads makes in the command.

/// A table of two rows of two cells.
void makeTable(Kv::CommandInputSet* set)
{
    Kv::TableCommandInput* table = Kv::TableCommandInput::make(set, 11, KvTest::makeInfo(L"Table"));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            table->addCommandInput(KvTest::LoggingInput::make(set, L"Cell"), row, column, 1, 1, false);
    s_stage->table = table;
    s_stage->it = table;
}

/// A row of one cell, below the rows already there.
class OneCellRow final : public Kv::TableCIRowData {
public:
    explicit OneCellRow(Kv::TableCIWrapper* table)
        : Kv::TableCIRowData(table)
    {
    }

    std::vector<Kr::StrongRef<Kr::Selection>> getRowSelections() override { return {}; }
    void onCreateRowDataCommandInputs(int) override
    {
        addCommandInput(KvTest::LoggingInput::make(getTableCommandCIInputSet(), L"Cell"), getTable()->tableCI()->rows(),
                        0, false, nullptr, 1, false);
    }
    void onRowCommandInputValueChanged(Kv::CommandInputEvent*) override {}
    void onActivateRow(RowActivationReason) override {}
    void onDeactivateRow() override {}
    void onCleanupBeforeRemoval() override {}
    bool onCanHandleCommandInputEvent(Kv::CommandInputEvent*) override { return false; }
    RowEventHandledStatus onHandleRowCommandInputEvent(Kv::CommandInputEvent*) override { return 0; }
};

/// A wrapped table of two rows, without buttons.
class Wrapper final : public Kv::TableCIWrapper {
public:
    explicit Wrapper(Kv::CommandInputSet* set)
        : Kv::TableCIWrapper(set, false, false, false, L"", nullptr, nullptr, nullptr, false)
    {
    }
    using Kv::TableCIWrapper::removeRowData;

    std::shared_ptr<Kv::TableCIRowData> add()
    {
        auto row = std::make_shared<OneCellRow>(this);
        addRowData(row, true);
        return row;
    }

protected:
    TableEventHandledStatus onHandleTableEvent(Kv::CommandInputEvent* event) override { return {event, 0}; }
    void onRowDataRemoved() override {}
};

std::shared_ptr<Wrapper> makeWrapper(Kv::CommandInputSet* set)
{
    auto wrapper = std::make_shared<Wrapper>(set);
    wrapper->postCreation();
    s_stage->firstRow = wrapper->add();
    wrapper->add();
    s_stage->table = wrapper->tableCI();
    s_stage->it = wrapper->tableCI();
    s_stage->wrapper = wrapper.get();
    return wrapper;
}

void makeWrappedTable(Kv::CommandInputSet* set)
{
    s_stage->heldHere = makeWrapper(set);
}

/// The command that the table belongs to holds the wrapper, and nobody else.
void makeWrappedTableOfTheCommand(Kv::CommandInputSet* set)
{
    s_stage->forTheCommand = makeWrapper(set);
}

Wrapper& wrapperOf(const Stage& s)
{
    return static_cast<Wrapper&>(*s.wrapper);
}

/// Counts the changes of its items that it handles once destroyed.
class CountingGroup final : public Kv::CommandInputGroup {
public:
    static CountingGroup* make(Kv::CommandInputSet* set)
    {
        auto* group = new CountingGroup(set);
        group->postCreation();
        return group;
    }

protected:
    void onGroupItemChanged() override
    {
        // Only a destroyed group that still hears of a change counts: the act was before it.
        if (destroyed())
            s_stage->heard();
    }

private:
    explicit CountingGroup(Kv::CommandInputSet* set)
        : Kv::CommandInputGroup(set, 12, KvTest::makeInfo(L"Group"), static_cast<EGroupBehaviour>(0), eGroupCategory)
    {
    }
};

/// A group of two items; the road removes the first.
void makeGroup(Kv::CommandInputSet* set)
{
    Kv::CommandInputGroup* group = CountingGroup::make(set);
    Kv::CommandInputBase* first = KvTest::LoggingInput::make(set, L"First");
    group->addGroupItem(first, false, -1);
    group->addGroupItem(KvTest::LoggingInput::make(set, L"Second"), false, -1);
    s_stage->group = group;
    s_stage->item = first;
    s_stage->it = group;
}

/// A bar of one tab.
void makeBar(Kv::CommandInputSet* set)
{
    Kv::TabBarCommandInput* bar = Kv::TabBarCommandInput::make(set, 13, KvTest::makeInfo(L"Tabs"), false);
    bar->addTab(14, KvTest::makeInfo(L"First"), false, false);
    s_stage->bar = bar;
    s_stage->it = bar;
}

void makePicks(Kv::CommandInputSet* set)
{
    Kv::SelectionCommandInput* picks = Kv::SelectionCommandInput::make(set, 15, KvTest::makeInfo(L"Picks"));
    s_stage->picks = picks;
    s_stage->it = picks;
}

/// A slider over 0..10 holding the range 2..8, stored with presets.
void makeSlider(Kv::CommandInputSet* set)
{
    Kv::RangeCommandIntInput* slider =
        Kv::RangeCommandIntInput::make(set, 16, KvTest::makeInfo(L"Window"), 0, 10, 2, 8, nullptr);
    slider->storeWithPresets(true);
    s_stage->slider = slider;
    s_stage->it = slider;
}

/// A length of 5, stored with presets.
void makeLength(Kv::CommandInputSet* set)
{
    auto* length = Kv::RealValueCommandInput::make(set, 18, KvTest::makeInfo(L"Length"), nullptr, false);
    length->storeWithPresets(true);
    length->value(5.0);
    s_stage->it = length;
}

/// An angle, as a dialog holds it.
void makeAngle(Kv::CommandInputSet* set)
{
    s_stage->it = Kv::AngleValueCommandInput::make(set, 19, KvTest::makeInfo(L"Tilt"));
}

/// Limits and values of a preset, as the slider stores them.
Kv::CommandPresetValueList sliderPreset(int min, int max, std::vector<std::int32_t> values)
{
    return {{L"min", std::int32_t{min}}, {L"max", std::int32_t{max}}, {L"values", std::move(values)}};
}

/// One road: the inputs it makes, the listener it arms and what it does to be told.
struct Road {
    const char* name;
    void (*make)(Kv::CommandInputSet*);
    /// Arms the listeners; the returned sites live while the road is driven.
    std::function<std::vector<std::shared_ptr<void>>(Stage&)> arm;
    std::function<void(Stage&, Kr::Document*)> drive;
    std::vector<Act> acts;
};

template <class T, class... Args>
std::shared_ptr<void> keep(Args&&... args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}

const std::vector<Act> destroyOrCancel{Act::DestroyIt, Act::CancelAtOnce};
const std::vector<Act> everyGroupAct{Act::DestroyIt, Act::DestroyItem, Act::ClearGroup, Act::CancelAtOnce};
/// A selection input's command also ends when its document closes, and the session goes with it.
const std::vector<Act> everySelectionAct{Act::DestroyIt, Act::CancelAtOnce, Act::CloseDocument};

bool isChange(Kv::CommandInputEvent* event)
{
    return Kv::isValueChange(event, Kv::ValueChangeContext::Changed);
}

/// Whether the event is an EVENT.
template <class Event>
bool is(Kv::CommandInputEvent* event)
{
    return Kr::queryInterface<Event>(event) != nullptr;
}

Kv::RealValueCommandInput& lengthOf(const Stage& s)
{
    return static_cast<Kv::RealValueCommandInput&>(*s.it);
}

/// Listens to the text the length shows.
std::vector<std::shared_ptr<void>> listenToText(Stage& s)
{
    listen(lengthOf(s).textRealValueNotification());
    return {};
}

/// What a length tells, as the dialog hears it.
enum class Told { Text, Validity, Info };

/// Acts on the first telling of the length's WHAT, and counts whatever else the length tells after
/// it: its texts, validity, flags, changes and events.
std::function<std::vector<std::shared_ptr<void>>(Stage&)> actingOn(Told what)
{
    return [what](Stage& s) {
        Kv::RealValueCommandInput& length = lengthOf(s);
        static const int counting = 0;
        const auto subscriber = [what](Told told) {
            return told == what ? static_cast<const void*>(s_stage) : static_cast<const void*>(&counting);
        };
        const auto listener = [what](Told told) {
            return [acts = told == what](auto&&...) {
                if (acts || s_stage->acted())
                    s_stage->heard();
            };
        };
        const auto counts = [](auto&&...) {
            if (s_stage->acted())
                s_stage->heard();
        };
        length.textRealValueNotification()->subscribe(subscriber(Told::Text), listener(Told::Text));
        length.validNotification()->subscribe(subscriber(Told::Validity), listener(Told::Validity));
        length.infoNotification()->subscribe(subscriber(Told::Info), listener(Told::Info));
        length.textNotification->subscribe(&counting, counts);
        length.hasExpressionNotification()->subscribe(&counting, counts);
        length.valueErrorFlagNotification()->subscribe(&counting, counts);
        length.spinTextNotification->subscribe(&counting, counts);
        length.spinNotification->subscribe(&counting, counts);
        length.mruValueNotification()->subscribe(&counting, counts);
        length.changedNotification()->subscribe(&counting, counts);
        return std::vector<std::shared_ptr<void>>{keep<Site>(s, s.it, [](Kv::CommandInputEvent*) { return false; })};
    };
}

/// Makes the length show TEXT typed, then SHOWN, without acting on what that tells.
void typedAndShown(Stage& s, const wchar_t* text, const wchar_t* shown)
{
    s.unheard([&] {
        lengthOf(s).textChanged(text);
        lengthOf(s).textRealValue(shown);
    });
}

/// Listens to the moves of the slider's limits.
std::vector<std::shared_ptr<void>> listenToLimits(Stage& s)
{
    listen(s.slider->limitModifiedNotification);
    return {};
}

const std::vector<Road>& roads()
{
    static const std::vector<Road> all{
        // Tables: the clearing and selection notifications of a click.
        {"TableColumnsClearedByARowClick", makeTable,
         [](Stage& s) {
             s.table->addRemoveSelectedCol(1, Kv::TableCommandInput::eReplaceSelection);
             listen(s.table->selectedColsClearedNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) { s.table->addRemoveSelectedRow(0, Kv::TableCommandInput::eReplaceSelection); },
         destroyOrCancel},
        {"TableRowsClearedByAColumnClick", makeTable,
         [](Stage& s) {
             s.table->addRemoveSelectedRow(1, Kv::TableCommandInput::eReplaceSelection);
             listen(s.table->selectedRowsClearedNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) { s.table->addRemoveSelectedCol(0, Kv::TableCommandInput::eReplaceSelection); },
         destroyOrCancel},
        {"TableRowsSelectedWhileRecording", makeTable,
         [](Stage& s) {
             s.table->isRowMultiSelectable(true);
             listen(s.table->selectedRowsNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) {
             Kr::TranscriptMgr::get().startRecording();
             s.table->addRemoveSelectedRow(1, Kv::TableCommandInput::eToggleSelection);
             Kr::TranscriptMgr::get().stopRecording();
         },
         destroyOrCancel},
        {"TableRowsSetWhileRecording", makeTable,
         [](Stage& s) {
             listen(s.table->selectedRowsNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) {
             Kr::TranscriptMgr::get().startRecording();
             s.table->selectedRows({0, 1}, false, true);
             Kr::TranscriptMgr::get().stopRecording();
         },
         destroyOrCancel},
        {"TableColumnsSelected", makeTable,
         [](Stage& s) {
             listen(s.table->selectedColsNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) {
             Kr::TranscriptMgr::get().startRecording();
             s.table->addRemoveSelectedCol(1, Kv::TableCommandInput::eReplaceSelection);
             Kr::TranscriptMgr::get().stopRecording();
         },
         destroyOrCancel},
        // Tables: removals.
        {"TableItemOfARemovedRow", makeTable,
         [](Stage& s) {
             listenToItems(s.table->itemRemovedNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) { s.table->removeRow(0, 1.0); }, destroyOrCancel},
        {"TableRemovedRow", makeTable,
         [](Stage& s) {
             listen(s.table->rowRemovedNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) { s.table->removeRow(0, 1.0); }, destroyOrCancel},
        {"TableCurrentRowFollowingARemoval", makeTable,
         [](Stage& s) {
             s.table->currentRow(1);
             listen(s.table->currentRowNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) { s.table->removeRow(1, 1.0); }, destroyOrCancel},
        {"TableItemOfAClearedTable", makeTable,
         [](Stage& s) {
             listenToItems(s.table->itemRemovedNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) { s.table->clear(); }, destroyOrCancel},
        {"WrappedTableRowRemoved", makeWrappedTable,
         [](Stage& s) {
             return std::vector<std::shared_ptr<void>>{
                 keep<Site>(s, s.table, is<Kv::CommandInputTableRowRemovedEvent>)};
         },
         [](Stage& s, Kr::Document*) { wrapperOf(s).removeRowData(s.firstRow, true, true); }, destroyOrCancel},
        {"TableItemAdded", makeTable,
         [](Stage& s) {
             listenToItems(s.table->itemAddedNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) {
             s.table->addCommandInput(KvTest::LoggingInput::make(s.set, L"Cell"), 2, 0, 1, 1, false);
         },
         destroyOrCancel},
        // Wrapped tables that their command alone holds: what ends the command frees the wrapper.
        {"CommandsWrapperRowData", makeWrappedTableOfTheCommand,
         [](Stage& s) {
             listen(s.wrapper->rowDataNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) { wrapperOf(s).removeRowData(s.firstRow, true, true); }, destroyOrCancel},
        {"CommandsWrapperRowRemoved", makeWrappedTableOfTheCommand,
         [](Stage& s) {
             return std::vector<std::shared_ptr<void>>{
                 keep<Site>(s, s.table, is<Kv::CommandInputTableRowRemovedEvent>)};
         },
         [](Stage& s, Kr::Document*) { wrapperOf(s).removeRowData(s.firstRow, true, true); }, destroyOrCancel},
        {"CommandsWrapperCurrentRowOfAnAddedRow", makeWrappedTableOfTheCommand,
         [](Stage& s) {
             listen(s.table->currentRowNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) { wrapperOf(s).add(); }, destroyOrCancel},
        {"CommandsWrapperRowAdded", makeWrappedTableOfTheCommand,
         [](Stage& s) {
             return std::vector<std::shared_ptr<void>>{keep<Site>(s, s.table, is<Kv::CommandInputTableRowAddedEvent>)};
         },
         [](Stage& s, Kr::Document*) { wrapperOf(s).add(); }, destroyOrCancel},
        {"CommandsWrapperRowActivated", makeWrappedTableOfTheCommand,
         [](Stage& s) {
             return std::vector<std::shared_ptr<void>>{
                 keep<Site>(s, s.table, is<Kv::CommandInputTableRowActivatedEvent>)};
         },
         [](Stage& s, Kr::Document*) { wrapperOf(s).add(); }, destroyOrCancel},
        {"CommandsWrapperItemOfAClearedRow", makeWrappedTableOfTheCommand,
         [](Stage& s) {
             listenToItems(s.table->itemRemovedNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) { s.wrapper->clearAllTableRows(); }, destroyOrCancel},
        // Groups: the removal of an item.
        {"GroupItemRemoving", makeGroup,
         [](Stage& s) {
             listenToItems(s.group->groupItemRemovingNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) { s.group->removeGroupItem(s.item, true, false); }, everyGroupAct},
        {"GroupItemRemovedFromTheSet",
         makeGroup,
         [](Stage&) { return std::vector<std::shared_ptr<void>>{keep<RemovedSite>()}; },
         [](Stage& s, Kr::Document*) { s.group->removeGroupItem(s.item, true, false); },
         {Act::DestroyIt, Act::DestroyItem, Act::CancelAtOnce}},
        // Groups: the "more" menu that a replayed choice asks the command for.
        {"GroupMoreCommandsAskedForByAReplay", makeGroup,
         [](Stage& s) {
             return std::vector<std::shared_ptr<void>>{
                 keep<Site>(s, s.group, is<Kv::CommandInputQueryGroupMoreCommandEvent>)};
         },
         [](Stage&, Kr::Document*) {
             Kr::TextCommandMgr::Options options;
             options.record = false;
             options.echo = false;
             const Kr::TextCommandResult result = Kr::TextCommandMgr::get().executeCommand(
                 L"Commands.CommandInputTriggerGroupMoreCommandEvent Group Mirror Mirror", options);
             EXPECT_FALSE(result.succeeded()) << "the group went before the choice";
         },
         destroyOrCancel},
        {"GroupItemSayingGoodbye",
         makeGroup,
         [](Stage&) { return std::vector<std::shared_ptr<void>>{keep<ItemGoneSite>()}; },
         [](Stage& s, Kr::Document*) { s.group->removeGroupItem(s.item, true, false); },
         {Act::DestroyIt, Act::ClearGroup, Act::CancelAtOnce}},
        // Tab bars.
        {"TabBarIndex", makeBar,
         [](Stage& s) {
             s.bar->addTab(16, KvTest::makeInfo(L"Second"), false, false);
             listen(s.bar->indexNotification);
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) { s.bar->currentTab(1); }, destroyOrCancel},
        {"TabBarValueOfATabAddedAsCurrent", makeBar,
         [](Stage& s) { return std::vector<std::shared_ptr<void>>{keep<Site>(s, s.bar, isChange)}; },
         [](Stage& s, Kr::Document*) { s.bar->addTab(16, KvTest::makeInfo(L"Second"), false, true); }, destroyOrCancel},
        // Range sliders: a limit moved by its owner, both moved by a preset (the lower first when
        // the new range begins below the old one, else the upper), and a value that a listener of
        // the move brings into the new range.
        {"SliderMinMoved", makeSlider, listenToLimits, [](Stage& s, Kr::Document*) { s.slider->setMin(1); },
         destroyOrCancel},
        {"SliderMaxMoved", makeSlider, listenToLimits, [](Stage& s, Kr::Document*) { s.slider->setMax(9); },
         destroyOrCancel},
        {"SliderLimitsOfAPresetBelow", makeSlider, listenToLimits,
         [](Stage& s, Kr::Document*) {
             s.slider->loadPresetValues(0, sliderPreset(-5, 5, {-4, 4}));
         },
         destroyOrCancel},
        {"SliderLimitsOfAPresetAbove", makeSlider, listenToLimits,
         [](Stage& s, Kr::Document*) {
             s.slider->loadPresetValues(0, sliderPreset(20, 30, {22, 28}));
         },
         destroyOrCancel},
        {"SliderValueBroughtIntoAMovedLimit", makeSlider,
         [](Stage& s) {
             Kv::RangeCommandIntInput* slider = s.slider;
             slider->limitModifiedNotification->subscribe(slider, [slider](bool) {
                 if (slider->value(0) < slider->getMin())
                     slider->value(0, slider->getMin());
             });
             return std::vector<std::shared_ptr<void>>{keep<Site>(s, s.slider, isChange)};
         },
         [](Stage& s, Kr::Document*) { s.slider->setMin(3); }, destroyOrCancel},
        // A length given the value or the expression of a preset: its shown text changes first,
        // then its value.
        {"LengthLoadedFromAPreset", makeLength,
         [](Stage& s) { return std::vector<std::shared_ptr<void>>{keep<Site>(s, s.it, isChange)}; },
         [](Stage& s, Kr::Document*) {
             s.it->loadPresetValues(0, {{L"value", std::wstring(L"4")}});
         },
         destroyOrCancel},
        {"LengthTextLoadedFromAPreset", makeLength, listenToText,
         [](Stage& s, Kr::Document*) {
             s.it->loadPresetValues(0, {{L"value", std::wstring(L"4")}});
         },
         destroyOrCancel},
        {"LengthTextOfAPresetWithoutExpression", makeLength, listenToText,
         [](Stage& s, Kr::Document*) {
             lengthOf(s).loadPresetExpression(0, {{L"value", std::wstring(L"4")}}, nullptr);
         },
         destroyOrCancel},
        {"LengthTextOfAPresetsExpression", makeLength, listenToText,
         [](Stage& s, Kr::Document*) {
             lengthOf(s).loadPresetExpression(0, {{L"expression", std::wstring(L"4")}}, nullptr);
         },
         destroyOrCancel},
        {"LengthTextOfAPresetsUnreadableExpression", makeLength, listenToText,
         [](Stage& s, Kr::Document*) {
             lengthOf(s).loadPresetExpression(0, {{L"expression", std::wstring(L"4 +")}}, nullptr);
         },
         destroyOrCancel},
        // A length typed into, given limits, a spin, an anchor, a blank, a parameter value, asked for
        // its text, its expression or its transcript line, negated, or checked against its limits:
        // each tells its shown text, its validity or its tooltip before it is done.
        {"LengthTextTyped", makeLength, actingOn(Told::Text),
         [](Stage& s, Kr::Document*) { lengthOf(s).textChanged(L"4"); }, destroyOrCancel},
        {"LengthValidityOfAnUnreadableText", makeLength, actingOn(Told::Validity),
         [](Stage& s, Kr::Document*) { lengthOf(s).textChanged(L"4 +"); }, destroyOrCancel},
        {"LengthValueTyped", makeLength,
         [](Stage& s) { return std::vector<std::shared_ptr<void>>{keep<Site>(s, s.it, isChange)}; },
         [](Stage& s, Kr::Document*) { lengthOf(s).textChanged(L"4"); }, destroyOrCancel},
        {"LengthTextOfAMovedLimit", makeLength, actingOn(Told::Text),
         [](Stage& s, Kr::Document*) { lengthOf(s).maximumValue(true, 10.0, true); }, destroyOrCancel},
        {"LengthValidityOfAMovedLimit", makeLength, actingOn(Told::Validity),
         [](Stage& s, Kr::Document*) { lengthOf(s).maximumValue(true, 3.0, true); }, destroyOrCancel},
        {"LengthTextOfASpin", makeLength, actingOn(Told::Text),
         [](Stage& s, Kr::Document*) { lengthOf(s).hasSpin(Kv::Spin(true, 0.0, 10.0, 3.0, 1.0)); }, destroyOrCancel},
        {"LengthTextOfAnAnchor", makeLength, actingOn(Told::Text),
         [](Stage& s, Kr::Document*) { lengthOf(s).reanchoredValue(2.0); }, destroyOrCancel},
        {"LengthTextOfABlank", makeLength, actingOn(Told::Text),
         [](Stage& s, Kr::Document*) { lengthOf(s).setBlank(true); }, destroyOrCancel},
        {"LengthTextAsItIsEnabled", makeLength, actingOn(Told::Text),
         [](Stage& s, Kr::Document*) {
             s.unheard([&] { s.it->disable(); });
             s.it->enable();
         },
         destroyOrCancel},
        {"LengthValueOfAParameterValue", makeLength,
         [](Stage& s) { return std::vector<std::shared_ptr<void>>{keep<Site>(s, s.it, isChange)}; },
         [](Stage& s, Kr::Document*) {
             lengthOf(s).parameterValue({4.0, L"4", L""});
         },
         destroyOrCancel},
        {"LengthTooltipOfAnEditedParameter", makeLength, actingOn(Told::Info),
         [](Stage& s, Kr::Document*) {
             lengthOf(s).parameterToBeEdited({4.0, L"4", L"d1"});
         },
         destroyOrCancel},
        {"LengthTextOfItsExpression", makeLength, actingOn(Told::Text),
         [](Stage& s, Kr::Document*) {
             typedAndShown(s, L"4", L"9");
             lengthOf(s).showExpression();
         },
         destroyOrCancel},
        {"LengthTextOfItsTranscriptLine", makeLength, actingOn(Told::Text),
         [](Stage& s, Kr::Document*) {
             typedAndShown(s, L"4", L"9");
             EXPECT_EQ(lengthOf(s).getTranscriptEntry(), L"") << "an input that went has no line";
         },
         destroyOrCancel},
        {"LengthTextAskedFor", makeLength, actingOn(Told::Text),
         [](Stage& s, Kr::Document*) { lengthOf(s).updatedTextValue(); }, destroyOrCancel},
        {"LengthTextOfItsNegation", makeLength, actingOn(Told::Text),
         [](Stage& s, Kr::Document*) {
             typedAndShown(s, L"4", L"9");
             lengthOf(s).negate();
         },
         destroyOrCancel},
        {"LengthValidityOfALimitCheck", makeLength, actingOn(Told::Validity),
         [](Stage& s, Kr::Document*) {
             s.unheard([&] { lengthOf(s).setValid(false); });
             lengthOf(s).validateOnSettingLimit();
         },
         destroyOrCancel},
        // An angle's replayed event line: the line reads its outcome after the event was told.
        {"AngleEventReplayed", makeAngle,
         [](Stage& s) {
             return std::vector<std::shared_ptr<void>>{keep<Site>(s, s.it, is<Kv::AngleCommandInputEvent>)};
         },
         [](Stage&, Kr::Document*) {
             Kr::TextCommandMgr::Options options;
             options.record = false;
             options.echo = false;
             const Kr::TextCommandResult result =
                 Kr::TextCommandMgr::get().executeCommand(L"Commands.AngleManipulatorEvent Tilt 1", options);
             EXPECT_TRUE(result.succeeded()) << Kr::toUtf8(result.message());
         },
         destroyOrCancel},
        // Selection inputs.
        {"SelectionPreActivation", makePicks,
         [](Stage& s) {
             s.picks->disable();
             return std::vector<std::shared_ptr<void>>{keep<Site>(s, s.picks, is<Kv::SelectionInputPreActivateEvent>)};
         },
         [](Stage& s, Kr::Document*) { s.picks->onSelectionChanged(true); }, everySelectionAct},
        {"SelectionDeactivatedWhileLeft", makePicks,
         [](Stage& s) {
             return std::vector<std::shared_ptr<void>>{keep<Site>(s, s.picks, [](Kv::CommandInputEvent* event) {
                 const auto* state = Kr::queryInterface<Kv::SelectionInputStateChangeEvent>(event);
                 return state && state->eventContext() == Kv::SelectionInputStateChangeEvent::Deactivated;
             })};
         },
         [](Stage& s, Kr::Document*) { s.picks->onSelectionChanged(false); }, everySelectionAct},
        {"SelectionValueClearedByDisabling", makePicks,
         [](Stage& s) {
             s.picks->disableBehavior(Kv::DisableClearValue);
             return std::vector<std::shared_ptr<void>>{keep<Site>(s, s.picks, isChange)};
         },
         [](Stage& s, Kr::Document* document) {
             // Armed after the pick, so that the clearing change is the one that acts.
             s.unheard([&] { s.picks->addSelections({newPick(document)}); });
             s.picks->disable();
         },
         everySelectionAct},
        // Selection inputs: the queries that judge a user's pick.
        {"SelectionPickJudgedByTheCommand", makePicks,
         [](Stage& s) {
             s.picks->needCommandLevelFiltering(true);
             return std::vector<std::shared_ptr<void>>{
                 keep<Site>(s, s.picks, is<Kv::SelectionInputQuerySelectPermittedEvent>)};
         },
         [](Stage& s, Kr::Document* document) {
             Kr::StrongRef<Kr::Selection> pick = newPick(document);
             Kr::SelectionFilterContext context(Kr::SelectionFilterContext::eUserPick);
             EXPECT_EQ(s.picks->judgePick(pick, context, false), Kv::PickVerdict::eClosed);
         },
         everySelectionAct},
        {"SelectionPickOfAHeldObjectJudged", makePicks,
         [](Stage& s) {
             return std::vector<std::shared_ptr<void>>{
                 keep<Site>(s, s.picks, is<Kv::SelectionInputQueryUnSelectPermittedEvent>)};
         },
         [](Stage& s, Kr::Document* document) {
             Kr::StrongRef<Kr::Selection> held = newPick(document);
             s.unheard([&] { s.picks->addSelections({held}); });
             Kr::SelectionFilterContext context(Kr::SelectionFilterContext::eUserPick);
             EXPECT_EQ(s.picks->judgePick(held, context, false), Kv::PickVerdict::eClosed);
         },
         everySelectionAct},
        // Both limits at once: the minimum's verdict on the picks held is told before the maximum,
        // which an input destroyed there no longer takes. Its caller keeps it to look.
        {"SelectionValidityOfARequiredQuantity", makePicks,
         [](Stage& s) {
             listen(s.picks->validNotification());
             return std::vector<std::shared_ptr<void>>{};
         },
         [](Stage& s, Kr::Document*) {
             const Kv::Lifetime::Call kept(*s.picks);
             s.picks->requiredQuantity(true, 1);
             std::uint32_t maximum = 0;
             EXPECT_TRUE(s.picks->destroyed());
             EXPECT_FALSE(s.picks->requiredMaximumQuantity(maximum)) << "the destroyed input took a maximum";
         },
         everySelectionAct},
        {"SelectionValueOfAnAddedPick", makePicks,
         [](Stage& s) { return std::vector<std::shared_ptr<void>>{keep<Site>(s, s.picks, isChange)}; },
         [](Stage& s, Kr::Document* document) { s.picks->addSelections({newPick(document)}); }, everySelectionAct},
        {"SelectionValueOfARemovedPick", makePicks,
         [](Stage& s) { return std::vector<std::shared_ptr<void>>{keep<Site>(s, s.picks, isChange)}; },
         [](Stage& s, Kr::Document* document) {
             const auto held = newPick(document);
             s.unheard([&] { s.picks->addSelections({held}); });
             s.picks->removeSelections({held});
         },
         everySelectionAct},
    };
    return all;
}

/// A command that makes the inputs of the stage's road.
class Hosting final : public Extrude {
public:
    Hosting(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Extrude(definition, context, [](Kv::CommandInputSet* set) {
            s_stage->set = set;
            s_road->make(set);
        })
    {
        distance->initialize(5.0);
        wrapper = std::move(s_stage->forTheCommand);
    }

    static const Road* s_road;
    std::shared_ptr<Kv::TableCIWrapper> wrapper;
};

const Road* Hosting::s_road = nullptr;

using KvTest::holds;

class ListenersThatDestroyTheirInputTest : public InteractiveTest {
protected:
    ListenersThatDestroyTheirInputTest() { commands = defineInteractive<Hosting>(L"HostingCommand"); }
    ~ListenersThatDestroyTheirInputTest() override
    {
        s_stage = nullptr;
        Hosting::s_road = nullptr;
    }

    /// Starts the hosting command on `road`, played on `stage`: the running command, or null when it
    /// did not start.
    Hosting* start(Stage& stage, const Road& road)
    {
        s_stage = &stage;
        Hosting::s_road = &road;
        EXPECT_TRUE(run(L"HostingCommand").isOk());
        runTasks();
        Hosting* command = *commands;
        EXPECT_EQ(manager->activeCommand(), command);
        return manager->activeCommand() == command ? command : nullptr;
    }

    void play(const Road& road, Act act)
    {
        Stage stage;
        stage.act = act;
        stage.cancelAtOnce = [this] { EXPECT_TRUE(run(L"CancelCommand").isOk()); };
        Kr::Document* const played = document;
        stage.closeDocument = [played] { EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(played)); };
        Kv::CommandBase* command = start(stage, road);
        ASSERT_NE(command, nullptr);
        const Kv::CommandInputBase* it = stage.it;
        const Kv::CommandInputBase* item = stage.item;
        {
            const auto sites = road.arm(stage);
            road.drive(stage, document);
            runTasks();
        }
        EXPECT_TRUE(stage.acted()) << "the road was reached";
        // The command's end tells of its inputs as it always does.
        if (act != Act::CancelAtOnce && act != Act::CloseDocument) {
            EXPECT_EQ(stage.toldAfterwards(), 0) << "what was destroyed tells nothing more";
        }
        if (act == Act::CloseDocument) {
            // The command, its inputs and the session went with the document; the next case plays
            // in a document of its own.
            EXPECT_FALSE(Kr::DocumentMgr::get().isValid(played));
            runTasks();
            document = open(L"Design");
            session = activate(document);
            manager = session->commandManager();
            return;
        }

        const bool running = manager->activeCommand() == command;
        switch (act) {
        case Act::DestroyIt:
            ASSERT_TRUE(running);
            EXPECT_FALSE(holds(*stage.set, it)) << "it left its set";
            EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(it)) << "it was freed when the telling returned";
            break;
        case Act::DestroyItem:
            ASSERT_TRUE(running);
            EXPECT_FALSE(stage.group->hasGroupItem(item));
            EXPECT_EQ(stage.group->numberOfGroupItems(), 1);
            EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(item));
            break;
        case Act::ClearGroup:
            ASSERT_TRUE(running);
            EXPECT_EQ(stage.group->numberOfGroupItems(), 0);
            break;
        case Act::CancelAtOnce: EXPECT_FALSE(running); break;
        case Act::CloseDocument: break;
        }
        if (manager->activeCommand() == command) {
            EXPECT_TRUE(run(L"CancelCommand").isOk());
        }
        runTasks();
    }

    Hosting* const* commands = nullptr;
};

} // namespace

TEST_F(ListenersThatDestroyTheirInputTest, TablesGroupsTabBarsAndSelectionsSurviveListenersThatDestroyThem)
{
    for (const Road& road : roads())
        for (const Act act : road.acts) {
            SCOPED_TRACE(std::string(road.name) + " " + nameOf(act));
            play(road, act);
            if (HasFatalFailure())
                return;
        }
}

namespace {

/// Runs its act on the goodbye of one input.
class Goodbye : public Kv::CommandInputEventSite {
public:
    Goodbye(const Kv::CommandInputBase* input, std::function<void()> act)
        : m_act(std::move(act))
    {
        Kv::CommandInputEventSource::get().subscribe(this, input);
    }
    ~Goodbye() override { Kv::CommandInputEventSource::get().unsubscribeAll(this); }

    void onPreDeleteCommandInput(Kv::CommandInputEvent*) override
    {
        Kv::CommandInputEventSource::get().unsubscribeAll(this);
        m_act();
    }

private:
    std::function<void()> m_act;
};

/// A bar of two tabs of two items each; the road's item is the first tab's first.
void makeBarOfPages(Kv::CommandInputSet* set)
{
    makeBar(set);
    s_stage->bar->addTab(16, KvTest::makeInfo(L"Second"), false, false);
    for (int index = 0; index < 2; ++index)
        for (const wchar_t* key : {L"Near", L"Far"})
            s_stage->bar->tabAt(index)->addGroupItem(KvTest::LoggingInput::make(set, key), false, -1);
    s_stage->item = s_stage->bar->tabAt(0)->groupItemAt(0);
}

void makeTableOfCells(Kv::CommandInputSet* set)
{
    makeTable(set);
    s_stage->item = s_stage->table->groupItemAt(0);
}

} // namespace

TEST_F(ListenersThatDestroyTheirInputTest, AParentGoingAwayStopsWhereAChildsGoodbyeEndedTheCommand)
{
    struct Parent {
        const char* name;
        void (*make)(Kv::CommandInputSet*);
        void (*goAway)(Stage&);
    };
    const Parent parents[] = {
        {"TabPageRemoved", makeBarOfPages, [](Stage& s) { s.bar->removeTab(s.bar->tabAt(0)); }},
        {"TabBarDestroyed", makeBarOfPages, [](Stage& s) { s.bar->destroy(); }},
        {"TableDestroyed", makeTableOfCells, [](Stage& s) { s.table->destroy(); }},
        {"GroupDestroyed", makeGroup, [](Stage& s) { s.group->destroy(); }},
    };
    for (const Parent& parent : parents) {
        SCOPED_TRACE(parent.name);
        Stage stage;
        stage.act = Act::CancelAtOnce;
        stage.cancelAtOnce = [this] { EXPECT_TRUE(run(L"CancelCommand").isOk()); };
        const Road road{parent.name, parent.make, {}, {}, {}};
        ASSERT_NE(start(stage, road), nullptr);
        {
            const ItemGoneSite goodbye;
            parent.goAway(stage);
        }
        runTasks();
        EXPECT_TRUE(stage.acted()) << "the child said goodbye";
        EXPECT_NE(manager->activeCommand(), *commands) << "the command ended";
    }
}

TEST_F(ListenersThatDestroyTheirInputTest, ATabBarGoingAwaySurvivesATabsGoodbyeThatDestroysAnotherTab)
{
    KvTest::SetHolder holder;
    Kv::TabBarCommandInput* bar = Kv::TabBarCommandInput::make(holder.set, 1, KvTest::makeInfo(L"Tabs"), false);
    Kv::TabCommandInput* first = bar->addTab(2, KvTest::makeInfo(L"First"), false, false);
    Kv::TabCommandInput* second = bar->addTab(3, KvTest::makeInfo(L"Second"), false, false);
    KvTest::EventLog goodbyes;
    const Goodbye destroysTheSecond(first, [second] { second->destroy(); });
    bar->destroy();
    EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 3) << "each said goodbye once";
    EXPECT_EQ(holder.set->getInputCount(), 0);
}

// The first listener of an input's goodbye throws as it goes: the input alone, or inside its own
// call, or with its group, its tab bar, its table or the whole set. Every input still says goodbye
// to every listener and leaves its set; the throw comes out of the call the input was destroyed in,
// and goes no further than a destructor that says the goodbye, rather than ending the program.
TEST_F(ListenersThatDestroyTheirInputTest, AGoodbyeThatThrowsLeavesEveryInputGoneAndHeardGoing)
{
    /// The input whose goodbye throws, and what goes: itself, the parent that holds it or, when
    /// null, the set.
    struct Made {
        Kv::CommandInputBase* first;
        Kv::CommandInputBase* goes;
    };
    struct Parent {
        const char* name;
        std::function<Made(Kv::CommandInputSet*)> make;
        int goodbyes;
        bool insideItsCall;
        /// Whether the throw comes out, rather than out of a destructor.
        bool thrown;
    };
    const auto alone = [](Kv::CommandInputSet* set) {
        Kv::CommandInputBase* first = KvTest::LoggingInput::make(set, L"First");
        KvTest::LoggingInput::make(set, L"Second");
        return Made{first, first};
    };
    const auto grouped = [](Kv::CommandInputSet* set) {
        Kv::CommandInputGroup* group = CountingGroup::make(set);
        for (const wchar_t* key : {L"First", L"Second"})
            group->addGroupItem(KvTest::LoggingInput::make(set, key), false, -1);
        // The group lets its items go from the last: the thrower goes first.
        return Made{group->groupItemAt(1), group};
    };
    /// A bar of two pages of one input each; the first page's input, or the page itself, throws.
    const auto bar = [](Kv::CommandInputSet* set, bool page) {
        Kv::TabBarCommandInput* made = Kv::TabBarCommandInput::make(set, 13, KvTest::makeInfo(L"Tabs"), false);
        for (const wchar_t* key : {L"First", L"Second"})
            made->addTab(14, KvTest::makeInfo(key), false, false)
                ->addGroupItem(KvTest::LoggingInput::make(set, L"Page"), false, -1);
        Kv::CommandInputBase* first = made->tabAt(0);
        return Made{page ? first : made->tabAt(0)->groupItemAt(0), made};
    };
    const Parent parents[] = {
        {"the input destroyed", alone, 1, false, false},
        {"the input destroyed inside its own call", alone, 1, true, true},
        {"its group destroyed", grouped, 3, false, false},
        {"its group destroyed inside the input's own call", grouped, 3, true, false},
        {"its tab's bar destroyed", [bar](Kv::CommandInputSet* set) { return bar(set, true); }, 5, false, false},
        {"its tab bar destroyed", [bar](Kv::CommandInputSet* set) { return bar(set, false); }, 5, false, false},
        {"its table destroyed",
         [](Kv::CommandInputSet* set) {
             Kv::TableCommandInput* table = Kv::TableCommandInput::make(set, 2, KvTest::makeInfo(L"Table"));
             for (int column = 0; column < 2; ++column)
                 table->addCommandInput(KvTest::LoggingInput::make(set, L"Cell"), 0, column, 1, 1, false);
             return Made{table->groupItemAt(0), table};
         },
         3, false, false},
        {"the set destroyed",
         [grouped](Kv::CommandInputSet* set) {
             return Made{grouped(set).first, nullptr};
         },
         3, false, false},
        {"the set destroyed inside the input's own call",
         [alone](Kv::CommandInputSet* set) {
             return Made{alone(set).first, nullptr};
         },
         2, true, true},
    };
    for (const Parent& parent : parents) {
        SCOPED_TRACE(parent.name);
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
        const Made made = parent.make(set);
        std::vector<Kv::CommandInputBase*> before;
        set->inputs(before);
        const Goodbye throwing(made.first, [] { throw std::runtime_error("goodbye"); });
        KvTest::EventLog heard;
        const int site = 0;
        const auto goAway = [&made, set] { made.goes ? made.goes->destroy() : set->destroy(); };
        const auto call = [&parent, &made, &goAway, &site] {
            if (!parent.insideItsCall)
                return goAway();
            made.first->changedNotification()->subscribe(&site, [&goAway](bool) { goAway(); });
            static_cast<KvTest::LoggingInput*>(made.first)->value(1);
        };
        if (parent.thrown)
            EXPECT_THROW(call(), std::runtime_error);
        else
            EXPECT_NO_THROW(call());
        EXPECT_EQ(std::count(heard.events.begin(), heard.events.end(), "preDelete"), parent.goodbyes)
            << "every goodbye was heard past the throw";
        if (!made.goes)
            continue;
        std::vector<Kv::CommandInputBase*> after;
        set->inputs(after);
        EXPECT_EQ(after.size() + static_cast<std::size_t>(parent.goodbyes), before.size()) << "every one left";
        set->destroy();
    }
}

// A group, a tab bar or a table is destroyed inside a call of its own while its child, inside a
// call of its own too, says a goodbye that throws. The parent leaves its set and says its own
// goodbye at once all the same, and the throw comes out of the call that destroyed it.
TEST_F(ListenersThatDestroyTheirInputTest, AParentDestroyedInsideItsOwnCallLeavesItsSetPastAChildsGoodbyeThatThrows)
{
    struct Made {
        Kv::CommandInputBase* parent;
        Kv::CommandInputBase* child;
    };
    struct Parent {
        const char* name;
        std::function<Made(Kv::CommandInputSet*)> make;
    };
    const Parent parents[] = {
        {"a group",
         [](Kv::CommandInputSet* set) {
             Kv::CommandInputGroup* group = Kv::CommandInputGroup::makeGroup(set, 12, KvTest::makeInfo(L"Group"),
                                                                             Kv::CommandInputGroup::EGroupBehaviour{});
             Kv::CommandInputBase* item = KvTest::LoggingInput::make(set, L"Item");
             group->addGroupItem(item, false, -1);
             return Made{group, item};
         }},
        {"a tab bar",
         [](Kv::CommandInputSet* set) {
             Kv::TabBarCommandInput* bar = Kv::TabBarCommandInput::make(set, 13, KvTest::makeInfo(L"Tabs"), false);
             return Made{bar, bar->addTab(14, KvTest::makeInfo(L"First"), false, false)};
         }},
        {"a table",
         [](Kv::CommandInputSet* set) {
             Kv::TableCommandInput* table = Kv::TableCommandInput::make(set, 2, KvTest::makeInfo(L"Table"));
             Kv::CommandInputBase* cell = KvTest::LoggingInput::make(set, L"Cell");
             table->addCommandInput(cell, 0, 0, 1, 1, false);
             return Made{table, cell};
         }},
    };
    for (const Parent& parent : parents) {
        SCOPED_TRACE(parent.name);
        KvTest::SetHolder holder;
        const Made made = parent.make(holder.set);
        ASSERT_NE(made.child, nullptr);
        const Goodbye throwing(made.child, [] { throw std::runtime_error("goodbye"); });
        KvTest::EventLog goodbyes(made.parent);
        {
            const Kv::Lifetime::Call parentsCall(*made.parent);
            const Kv::Lifetime::Call childsCall(*made.child);
            EXPECT_THROW(made.parent->destroy(), std::runtime_error);
            std::vector<Kv::CommandInputBase*> left;
            holder.set->inputs(left);
            EXPECT_TRUE(left.empty()) << "the parent and its child are found in their set no more";
            EXPECT_EQ(made.parent->commandInputSet(), nullptr);
            EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 1)
                << "the parent said goodbye as it was destroyed";
        }
        EXPECT_EQ(holder.set->getInputCount(), 0);
    }
}

TEST_F(ListenersThatDestroyTheirInputTest, AGroupDestroyedAgainFromItsItemsLeavingMakesNobodyHearTheItemLeaveTwice)
{
    KvTest::SetHolder holder;
    Kv::CommandInputGroup* group = CountingGroup::make(holder.set);
    Kv::CommandInputBase* item = KvTest::LoggingInput::make(holder.set, L"Item");
    group->addGroupItem(item, false, -1);
    int removing = 0;
    group->groupItemRemovingNotification->subscribe(&removing, [&](const Kv::CommandInputGroupBase::InputsChange&) {
        ++removing;
        group->destroy();
    });
    KvTest::EventLog goodbyes(item);
    group->destroy();
    EXPECT_EQ(removing, 1);
    EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 1);
    EXPECT_EQ(holder.set->getInputCount(), 0);
}

TEST_F(ListenersThatDestroyTheirInputTest, AnItemDestroyedByAListenerOfItsRemovalIsHeardLeavingOnce)
{
    // The item's own goodbye takes it out of the group while the removal that told the listener
    // still runs: the listener hears the item leave once, whoever began the removal.
    enum class Road { RemovedToBeDestroyed, RemovedToBeKept, GroupCleared, GroupDestroyed };
    for (const Road road :
         {Road::RemovedToBeDestroyed, Road::RemovedToBeKept, Road::GroupCleared, Road::GroupDestroyed}) {
        SCOPED_TRACE("road " + std::to_string(static_cast<int>(road)));
        KvTest::SetHolder holder;
        Kv::CommandInputGroup* group = CountingGroup::make(holder.set);
        Kv::CommandInputBase* item = KvTest::LoggingInput::make(holder.set, L"Item");
        Kv::CommandInputBase* other = KvTest::LoggingInput::make(holder.set, L"Other");
        ASSERT_TRUE(group->addGroupItem(other, false, -1));
        ASSERT_TRUE(group->addGroupItem(item, false, -1));
        std::vector<Kv::CommandInputBase*> heard;
        group->groupItemRemovingNotification->subscribe(&heard,
                                                        [&](const Kv::CommandInputGroupBase::InputsChange& change) {
                                                            heard.push_back(change.input);
                                                            if (change.input == item)
                                                                item->destroy();
                                                        });
        KvTest::EventLog goodbyes(item);
        switch (road) {
        case Road::RemovedToBeDestroyed: EXPECT_TRUE(group->removeGroupItem(item, true, false)); break;
        case Road::RemovedToBeKept: EXPECT_TRUE(group->removeGroupItem(item, false, false)); break;
        case Road::GroupCleared: group->clearGroupItems(true); break;
        case Road::GroupDestroyed: group->destroy(); break;
        }
        EXPECT_EQ(std::count(heard.begin(), heard.end(), item), 1) << "the item left once";
        EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 1);
        if (road == Road::RemovedToBeDestroyed || road == Road::RemovedToBeKept) {
            EXPECT_FALSE(group->hasGroupItem(item));
            EXPECT_EQ(group->numberOfGroupItems(), 1) << "the other item stays";
            group->removeGroupItem(other, true, false);
        } else if (road == Road::GroupCleared) {
            EXPECT_TRUE(group->isGroupEmpty());
        }
        EXPECT_EQ(std::count(heard.begin(), heard.end(), other), 1) << "the other item left once";
        if (road != Road::GroupDestroyed)
            group->destroy();
        EXPECT_EQ(holder.set->getInputCount(), 0);
    }
}

TEST_F(ListenersThatDestroyTheirInputTest, AnItemLeavesItsGroupPastAListenerOfItsRemovalThatThrows)
{
    // A listener throws once, or at every telling: of the group's removing notice, of the set's
    // removed event, of the item's end or of a table's removed cell. The item may also be a group of
    // its own, whose item's removal throws. The item leaves the group all the same and goes (or stays, when it was
    // removed to be kept), told once; the throw comes out of the call that removed it, and goes no
    // further than the destructor of a group destroyed outside a call.
    enum class Road { RemovedToBeDestroyed, RemovedToBeKept, GroupCleared, GroupDestroyed };
    enum class Thrower { RemovingNotice, RemovedEvent, ItemsEnd, TablesCell };
    struct Case {
        const char* name;
        Road road;
        Thrower thrower;
        bool always;
        bool nested;
    };
    const Case cases[] = {
        {"removed to be destroyed", Road::RemovedToBeDestroyed, Thrower::RemovingNotice, false, false},
        {"removed to be kept", Road::RemovedToBeKept, Thrower::RemovingNotice, true, false},
        {"group cleared, throwing once", Road::GroupCleared, Thrower::RemovingNotice, false, false},
        {"group cleared, throwing always", Road::GroupCleared, Thrower::RemovingNotice, true, false},
        {"group destroyed, throwing once", Road::GroupDestroyed, Thrower::RemovingNotice, false, false},
        {"group destroyed, throwing always", Road::GroupDestroyed, Thrower::RemovingNotice, true, false},
        {"group cleared of the item's own group", Road::GroupCleared, Thrower::RemovingNotice, true, true},
        {"group destroyed with the item's own group", Road::GroupDestroyed, Thrower::RemovingNotice, true, true},
        {"removed to be destroyed, its removal event throwing", Road::RemovedToBeDestroyed, Thrower::RemovedEvent, true,
         false},
        {"group destroyed, its removal event throwing", Road::GroupDestroyed, Thrower::RemovedEvent, true, false},
        {"removed to be destroyed, its end throwing", Road::RemovedToBeDestroyed, Thrower::ItemsEnd, true, false},
        {"group cleared, its end throwing", Road::GroupCleared, Thrower::ItemsEnd, true, false},
        {"removed from a table to be destroyed", Road::RemovedToBeDestroyed, Thrower::TablesCell, true, false},
        {"removed from a table to be kept", Road::RemovedToBeKept, Thrower::TablesCell, true, false},
    };
    // Past this many tellings the listener throws no more, so that a removal that never ends shows.
    constexpr int bound = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvTest::SetHolder holder;
        const auto makeGroup = [&holder] {
            return Kv::CommandInputGroup::makeGroup(holder.set, 12, KvTest::makeInfo(L"Group"),
                                                    Kv::CommandInputGroup::EGroupBehaviour{});
        };
        Kv::TableCommandInput* table = c.thrower == Thrower::TablesCell
                                         ? Kv::TableCommandInput::make(holder.set, 2, KvTest::makeInfo(L"Table"))
                                         : nullptr;
        Kv::CommandInputGroupBase* group = table ? table : static_cast<Kv::CommandInputGroupBase*>(makeGroup());
        Kv::CommandInputGroup* inner = c.nested ? makeGroup() : nullptr;
        Kv::CommandInputGroupBase* holding = inner ? inner : group;
        Kv::CommandInputBase* item = KvTest::LoggingInput::make(holder.set, L"Item");
        if (table) {
            table->addCommandInput(item, 0, 0, 1, 1, false);
        } else {
            ASSERT_TRUE(holding->addGroupItem(item, false, -1));
        }
        if (inner) {
            ASSERT_TRUE(group->addGroupItem(inner, false, -1));
        }
        int told = 0;
        const auto tell = [&] {
            if (++told <= bound && (c.always || told == 1))
                throw std::runtime_error("removing");
        };
        struct RemovedEvent : Kv::CommandInputSetEventSite {
            std::function<void(Kv::CommandInputSetEvent*)> heard;
            void onCommandInputSetEvent(Kv::CommandInputSetEvent* event) override { heard(event); }
        } removedEvent;
        removedEvent.heard = [&](Kv::CommandInputSetEvent* event) {
            if (event->type == Kv::CommandInputSetEvent::eInputRemoved && event->group == holding)
                tell();
        };
        switch (c.thrower) {
        case Thrower::RemovingNotice:
            holding->groupItemRemovingNotification->subscribe(
                &told, [&](const Kv::CommandInputGroupBase::InputsChange&) { tell(); });
            break;
        case Thrower::RemovedEvent: Kv::CommandInputSetEventSource::get().subscribe(&removedEvent); break;
        case Thrower::ItemsEnd:
            item->initialize();
            item->initializedNotification()->subscribe(&told, [&](bool initialized) {
                if (!initialized)
                    tell();
            });
            break;
        case Thrower::TablesCell:
            table->itemRemovedNotification->subscribe(&told,
                                                      [&](const Kv::TableCommandInput::TableItemInfo&) { tell(); });
            break;
        }
        KvTest::EventLog goodbyes(item);
        std::optional<KvTest::EventLog> innerGoodbyes;
        if (inner)
            innerGoodbyes.emplace(inner);
        const auto remove = [&] {
            switch (c.road) {
            case Road::RemovedToBeDestroyed: group->removeGroupItem(item, true, false); break;
            case Road::RemovedToBeKept: group->removeGroupItem(item, false, false); break;
            case Road::GroupCleared: group->clearGroupItems(true); break;
            case Road::GroupDestroyed: group->destroy(); break;
            }
        };
        if (c.road == Road::GroupDestroyed) {
            EXPECT_NO_THROW(remove());
        } else {
            EXPECT_THROW(remove(), std::runtime_error);
        }
        Kv::CommandInputSetEventSource::get().unsubscribe(&removedEvent);
        EXPECT_EQ(told, 1) << "the item was told leaving once";
        if (c.road != Road::GroupDestroyed) {
            EXPECT_TRUE(group->isGroupEmpty());
        }
        if (table) {
            EXPECT_EQ(table->commandInput(0, 0), nullptr) << "the table placed the item nowhere";
        }
        if (c.road == Road::RemovedToBeKept) {
            EXPECT_EQ(item->commandInputGroup(), nullptr);
            EXPECT_TRUE(goodbyes.events.empty());
            item->destroy();
        } else {
            EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 1) << "the item went";
        }
        if (innerGoodbyes) {
            EXPECT_EQ(std::count(innerGoodbyes->events.begin(), innerGoodbyes->events.end(), "preDelete"), 1)
                << "the item's own group went";
        }
        if (c.road != Road::GroupDestroyed)
            group->destroy();
        EXPECT_EQ(holder.set->getInputCount(), 0);
    }
}

TEST_F(ListenersThatDestroyTheirInputTest, ATabBarThatAListenerDestroysAddsNoTabAndAnnouncesNoChangeOfItsList)
{
    enum class Road { IndexOfANewCurrentTab, AnnouncementOfTheTab, GoodbyeOfARemovedTab };
    for (const Road road : {Road::IndexOfANewCurrentTab, Road::AnnouncementOfTheTab, Road::GoodbyeOfARemovedTab}) {
        SCOPED_TRACE("road " + std::to_string(static_cast<int>(road)));
        KvTest::SetHolder holder;
        Kv::TabBarCommandInput* bar = Kv::TabBarCommandInput::make(holder.set, 1, KvTest::makeInfo(L"Tabs"), false);
        int listChanges = 0;
        bar->tabListNotification->subscribe(&listChanges, [&](bool) { ++listChanges; });
        const auto destroyBar = [bar] { bar->destroy(); };
        struct Announcements : Kv::CommandInputSetEventSite {
            std::function<void()> act;
            void onCommandInputSetEvent(Kv::CommandInputSetEvent* event) override
            {
                if (event->type == Kv::CommandInputSetEvent::eInputCreated && act)
                    std::exchange(act, {})();
            }
        } announcements;
        Kv::CommandInputSetEventSource::get().subscribe(&announcements, holder.set);
        if (road == Road::IndexOfANewCurrentTab) {
            ASSERT_NE(bar->addTab(2, KvTest::makeInfo(L"First"), false, false), nullptr);
            listChanges = 0;
            bar->indexNotification->subscribe(&listChanges, [destroyBar](int) { destroyBar(); });
            EXPECT_EQ(bar->addTab(3, KvTest::makeInfo(L"Second"), false, true), nullptr);
        } else if (road == Road::AnnouncementOfTheTab) {
            announcements.act = destroyBar;
            EXPECT_EQ(bar->addTab(2, KvTest::makeInfo(L"First"), false, false), nullptr);
        } else {
            Kv::TabCommandInput* tab = bar->addTab(2, KvTest::makeInfo(L"First"), false, false);
            ASSERT_NE(tab, nullptr);
            listChanges = 0;
            const Goodbye destroysTheBar(tab, destroyBar);
            bar->removeTab(tab);
        }
        EXPECT_EQ(listChanges, 0) << "a destroyed bar announces no change of its tabs";
        Kv::CommandInputSetEventSource::get().unsubscribe(&announcements);
        EXPECT_EQ(holder.set->getInputCount(), 0);
    }
}

TEST_F(ListenersThatDestroyTheirInputTest, ATabThatAListenerDestroysAsItIsAddedIsNotHandedBack)
{
    // A listener of the bar's new current tab, or of its list of tabs, destroys the tab just added.
    enum class Road { IndexOfTheNewCurrentTab, ChangeOfTheTabList };
    for (const Road road : {Road::IndexOfTheNewCurrentTab, Road::ChangeOfTheTabList}) {
        SCOPED_TRACE("road " + std::to_string(static_cast<int>(road)));
        KvTest::SetHolder holder;
        Kv::TabBarCommandInput* bar = Kv::TabBarCommandInput::make(holder.set, 1, KvTest::makeInfo(L"Tabs"), false);
        ASSERT_NE(bar->addTab(2, KvTest::makeInfo(L"First"), false, false), nullptr);
        // Whoever hears of the bar's tabs finds only live ones among them.
        int destroyedListed = 0;
        bar->tabListNotification->subscribe(&destroyedListed, [bar, &destroyedListed](bool) {
            for (int index = 0; index < bar->numberOfTabs(); ++index)
                destroyedListed += bar->tabAt(index)->destroyed() ? 1 : 0;
        });
        KvTest::ActOnce once([bar] { bar->tabAt(bar->numberOfTabs() - 1)->destroy(); });
        if (road == Road::IndexOfTheNewCurrentTab)
            bar->indexNotification->subscribe(&once, [&once](int) { once.perform(); });
        else
            bar->tabListNotification->subscribe(&once, [&once](bool) { once.perform(); });

        EXPECT_EQ(bar->addTab(3, KvTest::makeInfo(L"Second"), false, true), nullptr);

        EXPECT_TRUE(once.acted());
        ASSERT_EQ(bar->numberOfTabs(), 1);
        EXPECT_EQ(bar->tabAt(0)->key(), L"First");
        EXPECT_EQ(destroyedListed, 0) << "the bar announced a list that holds the destroyed tab";
        bar->tabListNotification->unsubscribe(&destroyedListed);
    }
}

namespace {

/// Ends itself when told that its items changed.
class SelfEndingGroup final : public Kv::CommandInputGroup {
public:
    static SelfEndingGroup* make(Kv::CommandInputSet* set)
    {
        auto* group = new SelfEndingGroup(set);
        group->postCreation();
        return group;
    }

protected:
    void onGroupItemChanged() override { destroy(); }

private:
    explicit SelfEndingGroup(Kv::CommandInputSet* set)
        : Kv::CommandInputGroup(set, 12, KvTest::makeInfo(L"Group"), static_cast<EGroupBehaviour>(0), eGroupCategory)
    {
    }
};

} // namespace

TEST_F(ListenersThatDestroyTheirInputTest, AGroupThatEndsItselfOnAChangeOfItsItemsDoesNotAnnounceTheItemItTook)
{
    KvTest::SetHolder holder;
    SelfEndingGroup* group = SelfEndingGroup::make(holder.set);
    Kv::CommandInputBase* item = KvTest::LoggingInput::make(holder.set, L"Item");
    int announced = 0;
    group->groupItemAddedNotification->subscribe(&announced,
                                                 [&](const Kv::CommandInputGroupBase::InputsChange&) { ++announced; });
    KvTest::EventLog goodbyes(item);
    EXPECT_TRUE(group->addGroupItem(item, false, -1));
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 1) << "the item went with it";
    EXPECT_EQ(holder.set->getInputCount(), 0);
}

namespace {

/// A length with a handle, and an input after it.
void makeLengthWithAHandle(Kv::CommandInputSet* set)
{
    s_stage->it = Kv::RealValueCommandInput::make(set, 17, KvTest::makeInfo(L"Length"), nullptr, true);
    s_stage->item = KvTest::LoggingInput::make(set, L"Later");
}

} // namespace

TEST_F(ListenersThatDestroyTheirInputTest, TheEndOfTheCommandSkipsAnInputThatAListenerOfAHandlesGoodbyeDestroyed)
{
    // The listener destroys the input after the length, or the length itself, which then offers
    // no recent value as the command commits.
    for (const bool destroysTheLength : {false, true})
        for (const wchar_t* end : {L"CommitCommand", L"CancelCommand"}) {
            SCOPED_TRACE(testing::Message() << Kr::toUtf8(end) << (destroysTheLength ? " the length" : " the later"));
            Stage stage;
            const Road road{"HandleGoodbye", makeLengthWithAHandle, {}, {}, {}};
            ASSERT_NE(start(stage, road), nullptr);
            auto* length = static_cast<Kv::RealValueCommandInput*>(stage.it);
            const std::vector<Kv::Manipulator*>& handles = length->getManipulators();
            ASSERT_FALSE(handles.empty());
            Kv::CommandInputBase* destroyed = destroysTheLength ? stage.it : stage.item;
            handles.front()->m_preDeleteNotification->subscribe(&stage, [&stage, destroyed](bool) {
                stage.perform();
                destroyed->destroy();
            });
            int recentValues = 0;
            length->mruValueNotification()->subscribe(&recentValues, [&](const std::wstring&) { ++recentValues; });
            KvTest::EventLog goodbyes(destroyed);
            length->textChanged(L"4");

            EXPECT_TRUE(run(end).isOk());
            runTasks();
            EXPECT_TRUE(stage.acted()) << "the handle said goodbye";
            EXPECT_NE(manager->activeCommand(), *commands) << "the command ended";
            EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 1);
            if (destroysTheLength) {
                EXPECT_EQ(recentValues, 0) << "a length that went offers no recent value";
            }
        }
}

TEST_F(ListenersThatDestroyTheirInputTest,
       AValueInputThatAListenerDestroysOrWhoseCommandItEndsAsItIsDescribedIsNotHandedBackLive)
{
    // A listener of the set destroys the described input, or ends the command, as the input is
    // announced: the maker gets null, or an input that it can tell went.
    struct Announcements : Kv::CommandInputSetEventSite {
        std::function<void(Kv::CommandInputBase*)> act;
        void onCommandInputSetEvent(Kv::CommandInputSetEvent* event) override
        {
            if (event->type == Kv::CommandInputSetEvent::eInputCreated && event->commandInput
                && event->commandInput->key() == L"Described" && act)
                std::exchange(act, {})(event->commandInput);
        }
    };
    for (const bool ends : {false, true})
        for (const char* description :
             {R"({"type": "double", "value": 2, "min": 0, "max": 5})", R"({"type": "integer", "value": 2})",
              R"({"type": "length", "value": 2})", R"({"type": "circularCount", "value": 3})"}) {
            SCOPED_TRACE(testing::Message() << description << (ends ? " ends the command" : " destroys the input"));
            Stage stage;
            const Road road{"Described", makeGroup, {}, {}, {}};
            Kv::CommandBase* command = start(stage, road);
            ASSERT_NE(command, nullptr);
            Announcements announcements;
            if (ends)
                announcements.act = [this](Kv::CommandInputBase*) { EXPECT_TRUE(run(L"CancelCommand").isOk()); };
            else
                announcements.act = [](Kv::CommandInputBase* input) { input->destroy(); };
            Kv::CommandInputSetEventSource::get().subscribe(&announcements, stage.set);
            const Kv::CommandInputBase* made = Kv::JSONToInputFactoryMgr::get().makeCommandInput(
                Kr::JSONNode(description), stage.set, 30, KvTest::makeInfo(L"Described"), nullptr);
            Kv::CommandInputSetEventSource::get().unsubscribe(&announcements);
            EXPECT_FALSE(announcements.act) << "the listener was told";
            if (ends) {
                EXPECT_EQ(made, nullptr);
                runTasks();
                EXPECT_NE(manager->activeCommand(), command) << "the command ended";
                continue;
            }
            if (made) {
                EXPECT_TRUE(made->destroyed());
            }
            EXPECT_FALSE(holds(*stage.set, made)) << "it left its set";
            EXPECT_EQ(manager->activeCommand(), command);
            EXPECT_TRUE(run(L"CancelCommand").isOk());
            runTasks();
        }
}

TEST_F(ListenersThatDestroyTheirInputTest,
       ADescribedInputThatAListenerDestroysOrEndsTheCommandOfComesBackNullOrDestroyed)
{
    // A listener hears of the described input and destroys it, or cancels the command, either as the
    // input is announced or once it first tells something, which what its description gives makes
    // before the maker hands the input back. Whatever the input tells after that is counted.
    enum class When { Announced, Telling };
    using Listen = void (*)(Kv::CommandInputBase & input, const void* site, std::function<void()> heard);
    const Listen onChange = [](Kv::CommandInputBase& input, const void* site, std::function<void()> heard) {
        input.changedNotification()->subscribe(site, [heard](bool) { heard(); });
    };
    const Listen onPrompt = [](Kv::CommandInputBase& input, const void* site, std::function<void()> heard) {
        input.promptNotification()->subscribe(site, [heard](const std::wstring&) { heard(); });
    };
    // A choice takes its items, then selects the described one: its value changes, then it tells of
    // its selected item.
    const Listen onChoiceChange = [](Kv::CommandInputBase& input, const void* site, std::function<void()> heard) {
        input.changedNotification()->subscribe(site, [heard](bool) { heard(); });
        Kr::queryInterface<Kv::DropDownValueCommandInput>(&input)->selectedItemNotification->subscribe(
            site, [heard](bool) { heard(); });
    };
    const Listen onItems = [](Kv::CommandInputBase& input, const void* site, std::function<void()> heard) {
        auto* choice = Kr::queryInterface<Kv::DropDownValueCommandInput>(&input);
        choice->itemsNotification->subscribe(site, [heard](const std::vector<Kv::Info*>&) { heard(); });
        input.changedNotification()->subscribe(site, [heard](bool) { heard(); });
        choice->selectedItemNotification->subscribe(site, [heard](bool) { heard(); });
    };
    struct Described {
        const char* description;
        Listen listen;
    };
    const Described described[] = {
        {R"({"type": "double", "value": 2, "min": 0, "max": 5})", onChange},
        {R"({"type": "integer", "value": 2})", onChange},
        {R"({"type": "length", "value": 2})", onChange},
        {R"({"type": "circularCount", "value": 3})", onChange},
        {R"({"type": "bool", "value": true})", onChange},
        {R"({"type": "choice", "values": ["Near", "Far"], "value": "Far"})", onChoiceChange},
        {R"({"type": "choice", "values": ["Near", "Far"], "value": "Far"})", onItems},
        {R"({"type": "text", "value": "Hello"})", onChange},
        {R"({"type": "textArea", "value": "Hello"})", onChange},
        {R"({"type": "select", "prompt": "Pick a face", "min": 1, "max": 2, "filters": ["Faces"]})", onPrompt},
    };
    // The filter the selection's description names, which the input takes after its prompt.
    struct Faces final : Kr::SelectionFilter {
        Kr::StrongRef<Kr::Selection> onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                              Kr::SelectionFilterContext*) override
        {
            return selection;
        }
    } faces;
    Kr::SelectionFilterFinder::registerFilter(Kr::UniqueString::find("Faces", true), &faces);
    struct HearsTheDescribed : Kv::CommandInputSetEventSite {
        When when = When::Announced;
        Listen listen = nullptr;
        std::function<void(Kv::CommandInputBase*)> act;
        KvTest::ActOnce once;
        void onCommandInputSetEvent(Kv::CommandInputSetEvent* event) override
        {
            Kv::CommandInputBase* input = event->commandInput;
            if (event->type != Kv::CommandInputSetEvent::eInputCreated || !input || input->key() != L"Described")
                return;
            once.act([this, input] { act(input); });
            if (when == When::Announced)
                once.perform();
            else
                listen(*input, this, [this] { once.heard(); });
        }
    };
    for (const Described& row : described)
        for (const When when : {When::Announced, When::Telling})
            for (const Act act : destroyOrCancel) {
                SCOPED_TRACE("row " + std::to_string(&row - described) + " " + row.description
                             + (when == When::Announced ? " announced " : " telling ") + nameOf(act));
                Stage stage;
                const Road road{"Described", makeGroup, {}, {}, {}};
                Kv::CommandBase* command = start(stage, road);
                ASSERT_NE(command, nullptr);
                HearsTheDescribed listener;
                listener.when = when;
                listener.listen = row.listen;
                listener.act = [this, act](Kv::CommandInputBase* input) {
                    if (act == Act::DestroyIt)
                        input->destroy();
                    else
                        EXPECT_TRUE(run(L"CancelCommand").isOk());
                };
                Kv::CommandInputSetEventSource::get().subscribe(&listener, stage.set);
                const Kv::CommandInputBase* made = Kv::JSONToInputFactoryMgr::get().makeCommandInput(
                    Kr::JSONNode(row.description), stage.set, 30, KvTest::makeInfo(L"Described"), nullptr);
                Kv::CommandInputSetEventSource::get().unsubscribe(&listener);
                if (act == Act::DestroyIt && when == When::Announced) {
                    // Destroyed as it was made, the input comes back for its maker to test, and its
                    // set frees it.
                    ASSERT_NE(made, nullptr);
                    EXPECT_TRUE(made->destroyed());
                } else {
                    EXPECT_EQ(made, nullptr);
                }
                EXPECT_TRUE(listener.once.acted());
                EXPECT_EQ(listener.once.toldAfterwards(), 0) << "the input told something after its goodbye";
                EXPECT_EQ(manager->activeCommand() == command, act == Act::DestroyIt);
                if (manager->activeCommand() == command) {
                    EXPECT_TRUE(run(L"CancelCommand").isOk());
                }
                runTasks();
            }
}

TEST_F(ListenersThatDestroyTheirInputTest, TwoListenersThatBothDestroyAnInputMakeOneGoodbyeAndFindItInertInside)
{
    KvTest::SetHolder holder;
    KvTest::LoggingInput* input = KvTest::LoggingInput::make(holder.set, L"Twice");
    holder.set->begin();
    KvTest::EventLog goodbyes(input);
    const auto destroyAndTouch = [input](bool) {
        input->destroy();
        // Inside its own call a destroyed input still answers and takes its setters as no-ops.
        input->value(7);
        input->enable();
        input->show(true);
        EXPECT_TRUE(input->destroyed());
        EXPECT_EQ(input->key(), L"Twice");
        EXPECT_NE(input->value(), 7);
    };
    input->changedNotification()->subscribe(&goodbyes, destroyAndTouch);
    input->changedNotification()->subscribe(&holder, destroyAndTouch);
    input->value(3);
    EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 1);
    EXPECT_EQ(holder.set->getInputCount(), 0);
}

TEST_F(ListenersThatDestroyTheirInputTest, AGoodbyeListenerMayCancelOrCommitTheCommandOrStartAnother)
{
    for (const wchar_t* line : {L"CancelCommand", L"CommitCommand", L"HostingCommand"}) {
        SCOPED_TRACE(Kr::toUtf8(line));
        Stage stage;
        const Road road{"Goodbye", makeGroup, {}, {}, {}};
        Kv::CommandBase* first = start(stage, road);
        ASSERT_NE(first, nullptr);
        {
            const Goodbye ends(stage.item, [this, line] { EXPECT_TRUE(run(line).isOk()); });
            stage.item->destroyAdHoc();
        }
        runTasks();
        EXPECT_NE(manager->activeCommand(), first) << "the first command ended";
        if (manager->activeCommand() == *commands && *commands) {
            EXPECT_TRUE(run(L"CancelCommand").isOk());
        }
        runTasks();
    }
}

namespace {

/// Two inputs that wait for a selection, after the distance; the road's item is the later one.
void makeTwoSelectionDependents(Kv::CommandInputSet* set)
{
    for (const wchar_t* key : {L"First", L"Later"}) {
        Kv::CommandInputBase* input = KvTest::LoggingInput::make(set, key);
        input->selectionDependant(true);
        s_stage->it = s_stage->item;
        s_stage->item = input;
    }
}

} // namespace

TEST_F(ListenersThatDestroyTheirInputTest, TheCommandsWalksOverItsInputsSkipWhatAListenerDestroysAndStopWhenItEnds)
{
    // The command disables its inputs that wait for a selection when its preview finds them
    // unusable, disables its enabled inputs as a nested command starts and enables them again as it
    // ends. A site of the first input's change destroys the later input, or ends the command.
    enum class Walk { WaitingForSelection, Nesting, NestingEnd };
    const auto isEnabling = [](bool enabled) {
        return [enabled](Kv::CommandInputEvent* event) {
            const auto* change = Kr::queryInterface<Kv::CommandInputEnabledChangeEvent>(event);
            return change && change->enabled() == enabled;
        };
    };
    ProbeCommand* const* nested = defineProbe(L"GraphicsDiagnosticsCommand");
    for (const Walk walk : {Walk::WaitingForSelection, Walk::Nesting, Walk::NestingEnd})
        for (const Act act : {Act::DestroyItem, Act::CancelAtOnce}) {
            SCOPED_TRACE(testing::Message() << "walk " << static_cast<int>(walk) << " " << nameOf(act));
            Stage stage;
            stage.act = act;
            const Road road{"CommandsWalk", makeTwoSelectionDependents, {}, {}, {}};
            Hosting* command = start(stage, road);
            ASSERT_NE(command, nullptr);
            const Kv::Lifetime* life = command;
            stage.cancelAtOnce = [command] { command->destroy(Reason::eCancelled); };
            Kv::CommandInputBase* later = stage.item;
            KvTest::EventLog goodbyes(later);
            if (walk == Walk::NestingEnd) {
                ASSERT_TRUE(run(L"GraphicsDiagnosticsCommand").isOk());
                ASSERT_TRUE(command->isSuspended());
            }
            {
                const Site site(stage, stage.it, isEnabling(walk == Walk::NestingEnd));
                if (walk == Walk::WaitingForSelection) {
                    command->waitsForSelection = true;
                    command->preview();
                } else if (walk == Walk::Nesting) {
                    ASSERT_TRUE(run(L"GraphicsDiagnosticsCommand").isOk());
                } else {
                    ASSERT_TRUE(run(L"CancelCommand").isOk());
                }
                runTasks();
            }
            EXPECT_TRUE(stage.acted()) << "the road was reached";
            EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 1);
            if (act == Act::CancelAtOnce) {
                EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(life)) << "the command went";
                EXPECT_NE(manager->activeCommand(), command);
            } else {
                EXPECT_FALSE(holds(*stage.set, later)) << "the later input left its set";
            }
            // The nested command first, then the command when it still runs.
            for (Kv::CommandBase* running :
                 {static_cast<Kv::CommandBase*>(*nested), static_cast<Kv::CommandBase*>(command)})
                if (manager->activeCommand() == running) {
                    EXPECT_TRUE(run(L"CancelCommand").isOk());
                    runTasks();
                }
        }
}

TEST_F(ListenersThatDestroyTheirInputTest, AnInputMadeIntoTheSetOfACommandThatAListenerEndedComesBackNullUnannounced)
{
    // A listener ends the command and, in the same telling, makes another input into its set: as a
    // newcomer is announced, as it is created, or as an input says goodbye while the command ends.
    // The set is destroyed but not freed yet, and takes the latecomer in no more.
    enum class Way { NewcomerAnnounced, NewcomerCreated, GoodbyeAsTheCommandEnds };
    struct SetEvents : Kv::CommandInputSetEventSite {
        std::function<void()> onCreated;
        std::vector<std::wstring> added;
        void onCommandInputSetEvent(Kv::CommandInputSetEvent* event) override
        {
            if (!event->commandInput)
                return;
            if (event->type == Kv::CommandInputSetEvent::eInputAdded)
                added.push_back(event->commandInput->key());
            if (event->type == Kv::CommandInputSetEvent::eInputCreated && event->commandInput->key() == L"Newcomer"
                && onCreated)
                std::exchange(onCreated, {})();
        }
    };
    for (const Way way : {Way::NewcomerAnnounced, Way::NewcomerCreated, Way::GoodbyeAsTheCommandEnds}) {
        SCOPED_TRACE("way " + std::to_string(static_cast<int>(way)));
        Stage stage;
        const Road road{"Latecomer", makeGroup, {}, {}, {}};
        Kv::CommandBase* command = start(stage, road);
        ASSERT_NE(command, nullptr);
        Kv::CommandInputSet* set = stage.set;

        bool made = false;
        const Kv::CommandInputBase* latecomer = nullptr;
        int inputsLeft = -1;
        std::vector<Kv::CommandInputBase*> inputsListed;
        const auto makeLatecomer = [&] {
            made = true;
            latecomer = KvTest::LoggingInput::make(set, L"Latecomer");
            inputsLeft = set->getInputCount();
            set->inputs(inputsListed);
        };
        stage.act = Act::CancelAtOnce;
        stage.cancelAtOnce = [&] {
            EXPECT_TRUE(run(L"CancelCommand").isOk());
            makeLatecomer();
        };
        std::vector<std::wstring> announced;
        const int site = 0;
        set->inputAddedNotification()->subscribe(&site, [&](Kv::CommandInputBase* input) {
            announced.push_back(input->key());
            if (way == Way::NewcomerAnnounced && input->key() == L"Newcomer")
                stage.perform();
        });
        SetEvents events;
        if (way == Way::NewcomerCreated)
            events.onCreated = [&] { stage.perform(); };
        Kv::CommandInputSetEventSource::get().subscribe(&events, set);
        {
            std::optional<Goodbye> goodbye;
            if (way == Way::GoodbyeAsTheCommandEnds) {
                goodbye.emplace(stage.item, makeLatecomer);
                EXPECT_TRUE(run(L"CancelCommand").isOk());
            } else {
                KvTest::LoggingInput::make(set, L"Newcomer");
            }
        }
        Kv::CommandInputSetEventSource::get().unsubscribe(&events);
        runTasks();

        EXPECT_TRUE(made) << "the listener was told";
        EXPECT_NE(manager->activeCommand(), command) << "the command ended";
        EXPECT_EQ(latecomer, nullptr) << "the maker gets nothing";
        EXPECT_EQ(std::count(announced.begin(), announced.end(), L"Latecomer"), 0) << "the set announced no latecomer";
        EXPECT_EQ(std::count(events.added.begin(), events.added.end(), L"Latecomer"), 0);
        if (way != Way::GoodbyeAsTheCommandEnds) {
            EXPECT_EQ(inputsLeft, 0) << "a destroyed set holds nothing";
            EXPECT_TRUE(inputsListed.empty());
        }
    }
}

namespace {

/// Makes a set whose announcement of its first input a listener answers by destroying the set, and
/// goes on making a second input into it, whether or not the set went already.
class LosingItsSet final : public Kv::InteractiveCommand {
public:
    LosingItsSet(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::InteractiveCommand(definition, context)
    {
        createCommandInputs();
    }

    Kv::CommandInputBase* second = nullptr;

private:
    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(this);
        set->inputAddedNotification()->subscribe(this, [set](Kv::CommandInputBase*) { set->destroy(); });
        KvTest::LoggingInput::make(set, L"First");
        second = KvTest::LoggingInput::make(set, L"Second");
        return set;
    }
    void onCommandInputEventSink(Kv::CommandInputEvent*) override {}
    bool onValidateInputs(CommandInputStatus& status, bool) override { return status == eInputsValid; }
    void onClearCommandRequests(bool) override {}
    void onExecuteCommandRequest(bool, Kr::Status&) override {}
};

} // namespace

TEST_F(ListenersThatDestroyTheirInputTest, ASetDestroyedWhileTheCommandMakesItLeavesTheCommandRunningWithoutInputs)
{
    // The set goes as it announces the command's first input, or sooner, as its companion is told
    // the set was made: the command is handed it destroyed either way.
    for (const bool byItsCompanion : {false, true}) {
        SCOPED_TRACE(byItsCompanion ? "closed by its companion as it is made" : "destroyed as it takes an input");
        if (byItsCompanion)
            KvTest::closeEachSetAsItIsMade();
        const std::wstring id = byItsCompanion ? L"LosingItsSetAtOnceCommand" : L"LosingItsSetCommand";
        LosingItsSet* const* losing = defineInteractive<LosingItsSet>(id);
        ASSERT_TRUE(run(id).isOk());
        runTasks();

        LosingItsSet* command = *losing;
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(manager->activeCommand(), command) << "the command began without its set";
        EXPECT_EQ(command->commandInputSet(), nullptr) << "no set was installed";
        EXPECT_EQ(command->second, nullptr) << "the destroyed set took no input";
        EXPECT_TRUE(run(L"CancelCommand").isOk());
        runTasks();
        EXPECT_EQ(manager->activeCommand(), nullptr);
    }
}

// An input destroyed inside a call of its own leaves its set at once; a listener of the set's
// removal notice throws. The input names the set no more, and the throw comes out of the call.
TEST_F(ListenersThatDestroyTheirInputTest, AnInputLeavesItsSetPastAListenerOfTheSetsRemovalThatThrows)
{
    KvTest::SetHolder holder;
    Kv::CommandInputBase* input = KvTest::LoggingInput::make(holder.set, L"Item");
    const int key = 0;
    holder.set->inputRemovedNotification()->subscribe(
        &key, [](Kv::CommandInputBase*) { throw std::runtime_error("removed"); });
    {
        const Kv::Lifetime::Call call(*input);
        EXPECT_THROW(input->destroy(), std::runtime_error);
        EXPECT_EQ(input->commandInputSet(), nullptr) << "the input names its set no more";
    }
    holder.set->inputRemovedNotification()->unsubscribe(&key);
}

// A listener of the set's new input destroys it as it is made, and a listener of its goodbye
// throws: the throw comes out of the making, which lets go of the set all the same, so that the set
// is freed as it is destroyed.
TEST_F(ListenersThatDestroyTheirInputTest, AnInputDestroyedAsItIsMadeWhoseGoodbyeThrowsLetsGoOfItsSet)
{
    Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
    Kv::CommandInputBase* newcomer = nullptr;
    std::optional<Goodbye> throwing;
    set->inputAddedNotification()->subscribe(&newcomer, [&](Kv::CommandInputBase* input) {
        newcomer = input;
        throwing.emplace(input, [] { throw std::runtime_error("goodbye"); });
        input->destroy();
    });
    EXPECT_THROW(KvTest::LoggingInput::make(set, L"Newcomer"), std::runtime_error);
    ASSERT_NE(newcomer, nullptr);
    EXPECT_TRUE(newcomer->destroyed());
    set->destroy();
    EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(set)) << "the set was freed";
}
