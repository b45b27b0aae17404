// The input and preset lines of a recording, replayed by the host: a change made through an input's
// own operations, or the user's preset operations, while the transcript records comes back the same
// in a fresh host, and a line the host cannot apply is refused with its reason.

#include "Support/HostFixture.h"
#include "Support/PresetValuesAdaptor.h"
#include "Support/ProbeResultCommand.h"
#include "Support/RefusedPresetValues.h"
#include "Support/TestEnvironment.h"

#include "CommandFramework/InteractiveCommand.h"
#include "Common/Menus/MenuItem.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/ButtonCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/Choices/MultiSelectCommandInput.h"
#include "Inputs/CommandExpressionTranslator.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/Groups/CommandInputGroupUIData.h"
#include "Inputs/Groups/GroupMoreCommand.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/Text/TabBarCommandInput.h"
#include "Inputs/TextArea/TextAreaCommandInput.h"
#include "Inputs/Values/FlipCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "Sessions/ActiveAssetUtils.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"
#include "presets/CommandPreset.h"
#include "presets/CommandPresetValueJSON.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"
#include "presets/CommandPresetsTranscriptingWrapper.h"
#include "presets/SupportsCommandPresets.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/Data/Uuid.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "Model/Design/DesignEntity.h"
#include "Model/Design/DesignTypes.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/Entity.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionFilter.h"
#include "Model/Transactions/Request.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using KvTest::ownedInfo;
using KvTest::TestCommandDefinition;

namespace {

std::wstring joined(const std::vector<int>& numbers)
{
    std::wstring text;
    for (int number : numbers)
        text += (text.empty() ? L"" : L",") + std::to_wstring(number);
    return text;
}

/// Takes the holes of the design, and nothing else: the filter of the command's pick of holes.
class HolesOnly final : public Kr::SelectionFilter {
protected:
    Kr::StrongRef<Kr::Selection> onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                          Kr::SelectionFilterContext*) override
    {
        const auto* pick = dynamic_cast<const Kr::LogicalSelection*>(selection.get());
        const auto* entity = pick ? dynamic_cast<const Kr::Entity*>(pick->logicalPath().leaf()) : nullptr;
        return entity && entity->metaType()->name() == "Hole" ? selection : Kr::StrongRef<Kr::Selection>();
    }
};

/// A command with one input of each kind whose changes are lines of their own. Its result is one
/// entity that holds what every input reads, so that the design shows each value. It also holds a
/// hidden text and a disabled check box, which no user can change, a group whose header has neither
/// check box nor arrow, and counts what the header of its group fires.
class EveryInputCommand final : public KvTest::ProbeResultCommand {
public:
    EveryInputCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : KvTest::ProbeResultCommand(definition, context)
    {
        createCommandInputs();
        running = this;
    }
    ~EveryInputCommand() override { running = nullptr; }

    static inline EveryInputCommand* running = nullptr;

    Kv::BoolValueCommandInput* check = nullptr;
    Kv::FlipCommandInput* flip = nullptr;
    Kv::ButtonCommandInput* button = nullptr;
    Kv::GroupStart* groupStart = nullptr;
    Kv::GroupEnd* groupEnd = nullptr;
    Kv::RangeCommandIntInput* count = nullptr;
    Kv::RangeCommandFloatInput* ratio = nullptr;
    Kv::MultiSelectCommandInput* options = nullptr;
    Kv::StringCommandInput* name = nullptr;
    Kv::DropDownValueCommandInput* mode = nullptr;
    Kv::TabBarCommandInput* tabs = nullptr;
    Kv::TextAreaCommandInput* notes = nullptr;
    Kv::TextAreaCommandInput* rich = nullptr;
    Kv::TextAreaCommandInput* formula = nullptr;
    Kv::TableCommandInput* grid = nullptr;
    Kv::RealValueCommandInput* length = nullptr;
    Kv::CommandInputGroup* section = nullptr;
    Kv::SelectionCommandInput* holes = nullptr;
    /// A second pick, of anything, which only one of the two takes at a time.
    Kv::SelectionCommandInput* faces = nullptr;
    Kv::StringCommandInput* hidden = nullptr;
    Kv::BoolValueCommandInput* off = nullptr;
    /// Hidden inputs that only the command changes, each of a kind whose line writes its value
    /// otherwise than the input holds it.
    Kv::RangeCommandFloatInput* hiddenRatio = nullptr;
    Kv::TextAreaCommandInput* hiddenNotes = nullptr;
    Kv::RealValueCommandInput* namedLength = nullptr;
    Kv::RealValueCommandInput* shiftedLength = nullptr;
    Kv::CommandInputGroup* hiddenSection = nullptr;
    Kv::CommandInputGroup* bare = nullptr;
    /// Containers that the dialog does not show or enable, each with an item that is itself shown
    /// and enabled: a hidden and a disabled table, a hidden group, and a group that disables its
    /// items and greys out its check box.
    Kv::TableCommandInput* hiddenGrid = nullptr;
    Kv::TableCommandInput* offGrid = nullptr;
    Kv::CommandInputGroup* folded = nullptr;
    Kv::CommandInputGroup* greyed = nullptr;
    Kv::StringCommandInput* hiddenCell = nullptr;
    Kv::StringCommandInput* offCell = nullptr;
    Kv::BoolValueCommandInput* foldedItem = nullptr;
    Kv::BoolValueCommandInput* greyedItem = nullptr;
    std::wstring pressed;
    /// The objects the pointer came to rest on or left, as the command was told: "KEY on;", "KEY off;".
    std::wstring hovered;
    /// Cancels the command when it is next asked for its last word on a pick.
    bool cancelsOnItsLastWord = false;
    /// Cancels the command when the value of this input next changes.
    const Kv::CommandInputBase* cancelsOnAChangeOf = nullptr;
    /// Refuses to let a selection input give up a pick it holds.
    bool keepsItsPicks = false;

    /// What every input reads, one "key=value" a line.
    std::wstring values() const
    {
        std::wstring text;
        const auto add = [&](const Kv::CommandInputBase* input, const std::wstring& value) {
            text += input->key() + L"=" + value + L"\n";
        };
        add(check, std::to_wstring(check->value()));
        add(flip, std::to_wstring(flip->value()));
        add(button, std::to_wstring(button->value()));
        add(groupStart, std::to_wstring(groupStart->value()));
        add(groupEnd, std::to_wstring(groupEnd->value()));
        add(count, joined(count->values()));
        add(ratio, std::to_wstring(ratio->value(0)));
        add(options, std::to_wstring(m_items[0]->selected()) + std::to_wstring(m_items[1]->selected()));
        add(name, name->value());
        add(mode, mode->value());
        add(tabs, std::to_wstring(tabs->value()));
        add(notes, notes->value());
        add(rich, rich->value());
        add(formula, formula->value());
        add(grid, joined(grid->selectedRows()) + L";" + joined(grid->selectedCols()));
        add(length, std::to_wstring(length->value()));
        add(section,
            std::to_wstring(section->isGroupSelected()) + L"," + std::to_wstring(section->value()) + L"," + pressed);
        for (Kv::SelectionCommandInput* input : {holes, faces}) {
            std::wstring picks;
            for (const auto& pick : input->value().selections())
                picks += dynamic_cast<const Kr::LogicalSelection&>(*pick).toText() + L";";
            add(input, picks);
        }
        add(hiddenCell, hiddenCell->value());
        add(offCell, offCell->value());
        add(foldedItem, std::to_wstring(foldedItem->value()));
        add(greyedItem, std::to_wstring(greyedItem->value()));
        add(greyed, std::to_wstring(greyed->isGroupSelected()));
        return text + L"thickness=" + std::to_wstring(bodyThickness()) + L"\n";
    }

    /// A body of the design whose thickness was stored as a client may store it, a whole number.
    static inline const Kr::Design::DesignEntity* body = nullptr;
    /// Its thickness, as a command reads it.
    static double bodyThickness() { return body ? body->real("thickness", -1.0) : -1.0; }

private:
    std::wstring onCommandTransactionName() const override { return L"Every input"; }

    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(this);
        check = Kv::BoolValueCommandInput::make(set, 0, ownedInfo(L"Check"));
        flip = Kv::FlipCommandInput::make(set, 1, ownedInfo(L"Flip"), false);
        button = Kv::ButtonCommandInput::make(set, 2, ownedInfo(L"Button"));
        groupStart = Kv::GroupStart::make(set, ownedInfo(L"Start"), 3, false);
        groupEnd = Kv::GroupEnd::make(set, ownedInfo(L"End"), 4);
        count = Kv::RangeCommandIntInput::make(set, 5, ownedInfo(L"Count"), 0, 10, 2, 4, nullptr);
        ratio = Kv::RangeCommandFloatInput::make(set, 6, ownedInfo(L"Ratio"), 0.0f, 1.0f, 0.25f, nullptr);
        options = Kv::MultiSelectCommandInput::make(set, 7, ownedInfo(L"Options"));
        // The list deletes the items at its end.
        for (const wchar_t* key : {L"Top", L"Side face"})
            m_items.push_back(new Kv::MenuItem(Kv::Info(key, key, nullptr), true));
        options->items(m_items);
        name = Kv::StringCommandInput::make(set, 8, ownedInfo(L"Name"));
        mode = Kv::DropDownValueCommandInput::make(set, 9, ownedInfo(L"Mode"));
        mode->items({ownedInfo(L"Join"), ownedInfo(L"Cut")});
        mode->value(L"Join");
        tabs = Kv::TabBarCommandInput::make(set, 10, ownedInfo(L"Tabs"), false);
        tabs->addTab(11, ownedInfo(L"First"), false, true);
        tabs->addTab(12, ownedInfo(L"Second"), false, false);
        notes = Kv::TextAreaCommandInput::make(set, 13, ownedInfo(L"Notes"));
        rich = Kv::TextAreaCommandInput::make(set, 14, ownedInfo(L"Rich"));
        rich->setRestrictStyles(true);
        formula = Kv::TextAreaCommandInput::make(set, 15, ownedInfo(L"Formula"));
        formula->setExpressionTextInputMode(true);
        grid = Kv::TableCommandInput::make(set, 16, ownedInfo(L"Grid"));
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 2; ++column)
                grid->addCommandInput(
                    Kv::StringCommandInput::make(set, std::uint8_t(20 + 2 * row + column),
                                                 ownedInfo(L"Cell" + std::to_wstring(row) + std::to_wstring(column))),
                    row, column);
        length = Kv::RealValueCommandInput::make(set, 17, ownedInfo(L"Length"), Kv::ActiveAssetUtils::makeLengthUnit());
        section =
            Kv::CommandInputGroup::makeGroup(set, 18, ownedInfo(L"Section"), Kv::CommandInputGroup::eGroupSelectable);
        // A header button with one nested below it, and a button of the group's toolbar.
        Kv::GroupButtonInfo add;
        add.firstText = L"Add";
        add.secondText = L"Add a row";
        Kv::GroupButtonInfo addTwo;
        addTwo.firstText = L"AddTwo";
        add.children = {addTwo};
        section->setGroupButtons({add}, false);
        Kv::CommandInputGroupUIData::make(section)->addButtonToGroupToolbar({{L"Sort", L"Sort the rows", L"", false}});
        holes = Kv::SelectionCommandInput::make(set, 19, ownedInfo(L"Holes"));
        static HolesOnly holesOnly;
        holes->requiredFilter(&holesOnly);
        hidden = Kv::StringCommandInput::make(set, 40, ownedInfo(L"Hidden"));
        hidden->hide();
        off = Kv::BoolValueCommandInput::make(set, 41, ownedInfo(L"Off"));
        off->disable();
        hiddenRatio = Kv::RangeCommandFloatInput::make(set, 42, ownedInfo(L"HiddenRatio"), 0.0f, 1.0f, 0.5f, nullptr);
        hiddenNotes = Kv::TextAreaCommandInput::make(set, 43, ownedInfo(L"HiddenNotes"));
        namedLength =
            Kv::RealValueCommandInput::make(set, 44, ownedInfo(L"NamedLength"), Kv::ActiveAssetUtils::makeLengthUnit());
        namedLength->allowParameterNaming(true);
        shiftedLength = Kv::RealValueCommandInput::make(set, 45, ownedInfo(L"ShiftedLength"),
                                                        Kv::ActiveAssetUtils::makeLengthUnit());
        shiftedLength->reanchoredValue(2.0);
        faces = Kv::SelectionCommandInput::make(set, 46, ownedInfo(L"Faces"));
        hiddenSection = Kv::CommandInputGroup::makeGroup(set, 47, ownedInfo(L"HiddenSection"),
                                                         Kv::CommandInputGroup::eGroupSelectable);
        hiddenSection->setGroupButtons({add}, false);
        for (Kv::CommandInputBase* input : std::initializer_list<Kv::CommandInputBase*>{
                 hiddenRatio, hiddenNotes, namedLength, shiftedLength, hiddenSection})
            input->hide();
        bare = Kv::CommandInputGroup::makeGroup(set, 48, ownedInfo(L"Bare"), Kv::CommandInputGroup::EGroupBehaviour{});
        bare->groupExpandable(false);
        hiddenGrid = Kv::TableCommandInput::make(set, 49, ownedInfo(L"HiddenGrid"));
        hiddenCell = Kv::StringCommandInput::make(set, 50, ownedInfo(L"HiddenCell"));
        hiddenGrid->addCommandInput(hiddenCell, 0, 0);
        hiddenGrid->hide();
        offGrid = Kv::TableCommandInput::make(set, 51, ownedInfo(L"OffGrid"));
        offCell = Kv::StringCommandInput::make(set, 52, ownedInfo(L"OffCell"));
        offGrid->addCommandInput(offCell, 0, 0);
        offGrid->disable();
        const auto selected = static_cast<Kv::CommandInputGroup::EGroupBehaviour>(
            Kv::CommandInputGroup::eGroupSelected | Kv::CommandInputGroup::eGroupSelectable);
        folded = Kv::CommandInputGroup::makeGroup(set, 53, ownedInfo(L"Folded"), selected);
        foldedItem = Kv::BoolValueCommandInput::make(set, 54, ownedInfo(L"FoldedItem"));
        folded->addGroupItem(foldedItem, false, -1);
        folded->hide();
        greyed = Kv::CommandInputGroup::makeGroup(set, 55, ownedInfo(L"Greyed"), selected);
        greyedItem = Kv::BoolValueCommandInput::make(set, 56, ownedInfo(L"GreyedItem"));
        greyed->addGroupItem(greyedItem, false, -1);
        greyed->enableGroupItems(false);
        greyed->enableGroupSelectable(false);
        return set;
    }

    void onCommandInputEventSink(Kv::CommandInputEvent* event) override
    {
        if (dynamic_cast<Kv::CommandInputValueChangeEvent*>(event) && cancelsOnAChangeOf
            && event->commandInput() == std::exchange(cancelsOnAChangeOf, nullptr))
            destroy(Kv::CommandBase::eCancelled);
        else if (auto* more = dynamic_cast<Kv::CommandInputQueryGroupMoreCommandEvent*>(event))
            more->groupMoreCommand().addChildCommand(&m_mirror);
        else if (auto* button = dynamic_cast<Kv::CommandInputQueryGroupButtonCommandEvent*>(event))
            pressed += button->commandId() + L";";
        else if (auto* chosen = dynamic_cast<Kv::CommandInputTriggerGroupMoreCommandEvent*>(event))
            pressed += chosen->commandId() + L";";
        else if (auto* unselect = dynamic_cast<Kv::SelectionInputQueryUnSelectPermittedEvent*>(event))
            unselect->permitted(!keepsItsPicks);
        else if (auto* focus = dynamic_cast<Kv::CommandInputFocusChangeEvent*>(event))
            pressed += event->commandInput()->key()
                     + (focus->type() == Kv::CommandInputFocusChangeEvent::eFocusGained ? L" gained;" : L" lost;");
        else if (auto* hover = dynamic_cast<Kv::SelectionInputPreselectionEvent*>(event))
            hovered += event->commandInput()->key()
                     + (hover->eventContext() == Kv::SelectionInputPreselectionEvent::Highlighted ? L" on;" : L" off;");
    }

    // The command's last word on a pick: nothing below the plate's underside.
    Kr::StrongRef<Kr::Selection> onFilterSelection(Kr::Selection* selection, const Kr::SelectionFilterContext*) override
    {
        if (std::exchange(cancelsOnItsLastWord, false)) {
            destroy(Kv::CommandBase::eCancelled);
            return Kr::StrongRef<Kr::Selection>();
        }
        const auto* pick = dynamic_cast<const Kr::LogicalSelection*>(selection);
        return pick && pick->hitPoint(Kr::HitInfoKind::Picked).z < 0 ? Kr::StrongRef<Kr::Selection>()
                                                                     : Kr::StrongRef<Kr::Selection>(selection);
    }
    std::function<void(Kr::Entity&)> probeValues() const override
    {
        return [text = values()](Kr::Entity& probe) { probe.setValue("inputs", text); };
    }

    std::vector<Kv::MenuItem*> m_items;
    Kv::Info m_mirror{L"Mirror", L"Mirror", static_cast<Kr::ImageSetResource*>(nullptr)};
};

} // namespace

namespace {

/// A host with the sample design, made and gone with the value, and "EveryInputCommand".
struct FreshHost {
    TestCommandDefinition definition{
        L"EveryInputCommand",
        [](Kv::CommandDefinition* made, Kv::CommandContext* context) { return new EveryInputCommand(made, context); }};
    KvHost::Host host;
    Kr::Document* design = host.openSampleDesign();
    /// A hole in the plate, for the pick of holes.
    Kr::Entity* hole = addHole();
    Kr::StrongRef<Kr::Entity> body = addBody();

    FreshHost() = default;
    ~FreshHost() { EveryInputCommand::body = nullptr; }
    FreshHost(const FreshHost&) = delete;
    FreshHost& operator=(const FreshHost&) = delete;

    Kr::StrongRef<Kr::Entity> addBody()
    {
        Kr::StrongRef<Kr::Entity> made = design->activeAsset()->createEntity(Kr::BREP::Body::s_metaType());
        made->setValue("thickness", 5LL);
        EveryInputCommand::body = dynamic_cast<const Kr::Design::DesignEntity*>(made.get());
        host.drain();
        return made;
    }

    Kr::Entity* addHole()
    {
        Kr::Asset* asset = design->activeAsset();
        Kr::Entity* made = asset->createEntity(Kr::EntityMetaType::find("Hole"), asset->findEntity(1)).get();
        host.drain();
        return made;
    }

    EveryInputCommand& start()
    {
        EXPECT_TRUE(host.run(L"Commands.Start EveryInputCommand").succeeded());
        EXPECT_NE(EveryInputCommand::running, nullptr);
        return *EveryInputCommand::running;
    }
};

/// What the inputs read just before the commit, and the design after it.
struct Outcome {
    std::wstring values;
    std::wstring design;
};

const std::wstring kCommit = L"Commands.Start CommitCommand";

/// Replays LINES in a new FIXTURE while the transcript records them again: each line must succeed.
/// Answers what the running COMMAND's inputs read as the commit comes, and the design the replay
/// leaves; the recording stays in the transcript.
template <class Fixture, class Command>
Outcome replayRecording(const std::vector<std::wstring>& lines)
{
    auto& transcript = Kr::TranscriptMgr::get();
    Outcome replayed;
    Fixture fresh;
    transcript.startRecording(true);
    for (const std::wstring& line : lines) {
        if (line == kCommit && Command::running)
            replayed.values = Command::running->values();
        const Kr::TextCommandResult result = fresh.host.run(line);
        EXPECT_TRUE(result.succeeded()) << Kr::toUtf8(line) << ": " << Kr::toUtf8(result.message());
    }
    transcript.stopRecording();
    replayed.design = KvHost::Host::describe(fresh.design);
    return replayed;
}

/// Records, in a fresh host, the start of the command, CHANGE and the commit: answers what the
/// inputs read just before the commit and the design after it, and leaves the recording in LINES.
Outcome recordInAFreshHost(std::vector<std::wstring>& lines,
                           const std::function<void(FreshHost&, EveryInputCommand&)>& change)
{
    auto& transcript = Kr::TranscriptMgr::get();
    Outcome recorded;
    FreshHost fresh;
    transcript.startRecording(true);
    EveryInputCommand& command = fresh.start();
    change(fresh, command);
    recorded.values = command.values();
    fresh.host.run(kCommit);
    transcript.stopRecording();
    lines = transcript.lines();
    recorded.design = KvHost::Host::describe(fresh.design);
    return recorded;
}

/// Replays LINES, and then the recording of that replay, each in a fresh host, and expects each
/// to give what was RECORDED.
void expectEachReplayGives(std::vector<std::wstring> lines, const Outcome& recorded)
{
    auto& transcript = Kr::TranscriptMgr::get();
    for (const char* generation : {"replay", "replay of the replay"}) {
        SCOPED_TRACE(generation);
        const Outcome replayed = replayRecording<FreshHost, EveryInputCommand>(lines);
        EXPECT_EQ(replayed.values, recorded.values) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(replayed.design, recorded.design);
        lines = transcript.lines();
    }
}

/// Runs each line of REFUSED in HOST and expects it refused, its message holding its reason.
template <class Refused>
void expectEachRefusedWithItsReason(KvHost::Host& host, const Refused& refused)
{
    for (const auto& line : refused) {
        const Kr::TextCommandResult result = host.run(line.line);
        EXPECT_FALSE(result.succeeded()) << Kr::toUtf8(line.line);
        EXPECT_NE(result.message().find(line.reason), std::wstring::npos)
            << Kr::toUtf8(line.line) << ": " << Kr::toUtf8(result.message());
    }
}

struct Change {
    const char* kind;
    std::function<void(EveryInputCommand&)> make;
};

} // namespace

TEST(InputReplayTest, EveryInputsChangeRecordedThroughItsOwnOperationsReplaysToTheSameValueAndDesign)
{
    const Change changes[] = {
        {"check box", [](EveryInputCommand& c) { c.check->value(true); }},
        {"flip arrow", [](EveryInputCommand& c) { c.flip->value(true); }},
        {"button", [](EveryInputCommand& c) { c.button->value(true); }},
        {"group markers",
         [](EveryInputCommand& c) {
             c.groupStart->value(true);
             c.groupEnd->value(true);
         }},
        {"integer range",
         [](EveryInputCommand& c) {
             c.count->value(1, 9);
             c.count->value(0, 6);
         }},
        {"float range", [](EveryInputCommand& c) { c.ratio->value(0, 0.75f); }},
        {"multi-select",
         [](EveryInputCommand& c) {
             c.options->items()[1]->selected(true);
             c.options->onMenuItemSelectionChange(c.options->items()[1]);
         }},
        {"string", [](EveryInputCommand& c) { c.name->value(L"Vent \"A\", 2"); }},
        {"drop-down", [](EveryInputCommand& c) { c.mode->listSelectionChanged(c.mode->items()[1]); }},
        {"tab bar", [](EveryInputCommand& c) { c.tabs->currentTab(1); }},
        {"text area", [](EveryInputCommand& c) { c.notes->textChanged(L"two \"quoted\"\nlines", false); }},
        {"rich text area", [](EveryInputCommand& c) { c.rich->textChanged(L"<b>bold \"x\"</b>", false); }},
        // Its line is the text as it stands, where a comma, a "#" or a leading "/" would part it.
        {"rich text area whose text the line would part",
         [](EveryInputCommand& c) { c.rich->textChanged(L"#1,,<i>a</i>\t/b >c,", false); }},
        {"expression text area", [](EveryInputCommand& c) { c.formula->textChanged(L"\"Plate\"", false); }},
        {"focus of a text area gained, and lost",
         [](EveryInputCommand& c) {
             c.rich->onFocusChange(true);
             c.notes->onFocusChange(true);
             c.notes->onFocusChange(false);
         }},
        {"table rows",
         [](EveryInputCommand& c) {
             c.grid->selectedRows({0, 2}, false, true);
         }},
        {"table columns", [](EveryInputCommand& c) { c.grid->selectedCols({1}, true); }},
        {"a row clicked after columns were selected",
         [](EveryInputCommand& c) {
             c.grid->selectedCols({1}, true);
             c.grid->isRowMultiSelectable(true);
             c.grid->addRemoveSelectedRow(2, Kv::TableCommandInput::eReplaceSelection);
         }},
        {"a column clicked after rows were selected",
         [](EveryInputCommand& c) {
             c.grid->selectedRows({0, 2}, false, true);
             c.grid->isColumnMultiSelectable(true);
             c.grid->addRemoveSelectedCol(1, Kv::TableCommandInput::eReplaceSelection);
         }},
        {"group check box",
         [](EveryInputCommand& c) { c.section->contextValueChanged(Kv::CommandInputGroup::eCheckBox, true); }},
        {"group header button and more command",
         [](EveryInputCommand& c) {
             c.section->notifyGroupButtonCommandTriggered(L"Add", L"Add a row");
             c.section->notifyMoreCommandTriggered(L"Mirror", L"Mirror");
         }},
        // Whichever text of a button the interface sends as its id, and a button of the toolbar.
        {"nested, toolbar and otherwise named header buttons",
         [](EveryInputCommand& c) {
             c.section->notifyGroupButtonCommandTriggered(L"AddTwo", L"Add two rows");
             c.section->notifyGroupButtonCommandTriggered(L"Sort", L"Sort the rows");
             c.section->notifyGroupButtonCommandTriggered(L"Add a row", L"Add");
         }},
        {"pick of a hole",
         [](EveryInputCommand& c) {
             Kr::StrongRef<Kr::Selection> pick(Kr::LogicalSelection::fromText(L"Design/Plate:1/Hole:2"));
             dynamic_cast<Kr::LogicalSelection&>(*pick).setHitPoint(Kr::HitInfoKind::Picked, {1, 2, 5});
             c.holes->addSelections({pick});
         }},
        // The user clicks into the selection input that is not the active one, then picks.
        {"pick into the selection input that is not the active one",
         [](EveryInputCommand& c) {
             Kv::SelectionCommandInput* other = c.holes->active() ? c.faces : c.holes;
             ASSERT_FALSE(other->active());
             Kr::StrongRef<Kr::Selection> pick(Kr::LogicalSelection::fromText(L"Design/Plate:1/Hole:2"));
             dynamic_cast<Kr::LogicalSelection&>(*pick).setHitPoint(Kr::HitInfoKind::Picked, {1, 2, 5});
             other->onSelectionChanged(true);
             other->addSelections({pick});
             EXPECT_EQ(other->value().size(), 1u);
         }},
        // What the listing prints is what a pick reads; a thickness stored whole reads as itself.
        {"pick of a hole by the path the listing prints",
         [](EveryInputCommand& c) {
             Kr::Asset* asset = Kv::SessionMgr::get(-1, false)->activeAssetSession()->asset();
             const std::wstring listing = KvHost::Host::describe(asset->document());
             const std::size_t hole = listing.find(L"/Hole:");
             ASSERT_NE(hole, std::wstring::npos) << Kr::toUtf8(listing);
             const std::size_t start = listing.find_first_not_of(L' ', listing.rfind(L'\n', hole) + 1);
             const std::wstring path = listing.substr(start, listing.find(L" parent ", start) - start);
             Kr::StrongRef<Kr::Selection> pick(Kr::LogicalSelection::fromText(path, asset->document()));
             ASSERT_TRUE(pick) << Kr::toUtf8(path);
             dynamic_cast<Kr::LogicalSelection&>(*pick).setHitPoint(Kr::HitInfoKind::Picked, {1, 2, 5});
             c.faces->onSelectionChanged(true);
             c.faces->addSelections({pick});
             EXPECT_EQ(c.faces->value().size(), 1u);
             EXPECT_EQ(EveryInputCommand::bodyThickness(), 5.0);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.kind);
        std::vector<std::wstring> lines;
        std::wstring untouched;
        const Outcome recorded = recordInAFreshHost(lines, [&](FreshHost& fresh, EveryInputCommand& command) {
            untouched = command.values();
            change.make(command);
            fresh.host.drain();
        });
        ASSERT_NE(recorded.values, untouched) << "the change changes what the inputs read";

        // A replay that is itself recorded gives a recording that replays the same again.
        expectEachReplayGives(lines, recorded);
    }
}

TEST(InputReplayTest, ALineTheHostCannotApplyIsRefusedWithItsReasonAndChangesNothing)
{
    const struct {
        const wchar_t* line;
        const wchar_t* reason;
    } refused[] = {
        {L"Commands.SetBool Nothing 1", L"There is no check box Nothing"},
        {L"Commands.SetBool Name 1", L"There is no check box Name"},
        {L"Commands.SetButtonValue Check 1", L"There is no button Check"},
        {L"Commands.SetBool Check yes", L"The state of Check is neither 1 nor 0: yes"},
        {L"Commands.SetBool Check 1 1", L"Unexpected text at the end of the line"},
        {L"Commands.SetIntValues Count 1", L"The range Count has 2 values, not 1"},
        {L"Commands.SetIntValues Count 3 11", L"Value 2 of Count is not valid: 11"},
        {L"Commands.SetIntValues Count 5 six", L"Value 2 of Count is not a whole number: six"},
        {L"Commands.SetDoubleValue Ratio 1e99", L"The value 1 of Ratio is not a finite number: 1e99"},
        {L"Commands.ChildItemSelect Options Bottom 1", L"The multi-select input Options has no item Bottom"},
        {L"Commands.SetString Mode Slot", L"The drop-down Mode has no item Slot"},
        {L"Commands.SetString Name", L"The line ends before the text of Name"},
        {L"Commands.SetTabIndex Tabs 5", L"The tab bar Tabs has no tab 5"},
        {L"Commands.SetTextAreaString Name \"x\"", L"There is no text area Name"},
        {L"Commands.SelectTableCommandInputMultiRows Grid 0,3", L"The table Grid has no row 3"},
        {L"Commands.ActivateTableCommandInputRow Grid Check 0 0", L"The table Grid holds no input Check"},
        {L"Commands.CommandInputFocusChangeEvent Name 2", L"The focus change of Name is 0 (gained) or 1 (lost)"},
        // The value is read also when an expression follows it.
        {L"Commands.SetDouble Length nan (5 mm) ()", L"The value of Length is not a finite number: nan"},
        {L"Commands.SetDouble Length 1e400 (5 mm) ()", L"The value of Length is out of range: 1e400"},
        {L"Commands.SetDouble Length five (5 mm) ()", L"The value of Length is not a number: five"},
        // A table line names each row or column once, and only those the table has.
        {L"Commands.SelectTableCommandInputMultiRows Grid 1,1,1",
         L"Row 1 of Grid is not valid: the line names it twice"},
        {L"Commands.SelectTableCommandInputMultiColumns Grid 0,0",
         L"Column 0 of Grid is not valid: the line names it twice"},
        {L"Commands.ActivateTableCommandInputRow Grid Cell00 -1 0", L"The table Grid has no row -1"},
        {L"Commands.ActivateTableCommandInputRow Grid Cell00 3 0", L"The table Grid has no row 3"},
        // Nobody can change an input that the dialog does not show or does not enable.
        {L"Commands.SetString Hidden typed", L"The change of Hidden is not valid: the input is hidden"},
        {L"Commands.SetBool Off 1", L"The change of Off is not valid: the input is disabled"},
        {L"Commands.CommandInputFocusChangeEvent Hidden 0",
         L"The focus change of Hidden is not valid: the input is hidden"},
        {L"Commands.CommandInputTriggerMRUCommandEvent Off presetValue \"Preset Value\"",
         L"The recently used command presetValue of Off is not valid: the input is disabled"},
        {L"Commands.CommandInputQueryGroupButtonCommandEvent HiddenSection Add",
         L"The header button Add of HiddenSection is not valid: the input is hidden"},
        {L"Commands.CommandInputTriggerGroupMoreCommandEvent HiddenSection Mirror Mirror",
         L"The \"more\" command Mirror of HiddenSection is not valid: the input is hidden"},
        // A pick meets the input's filter and the command's last word, as a pick in a view does.
        {L"Commands.SetSelections Holes \"Design/Plate:1\" (0,0,5)",
         L"The pick Design/Plate:1 of Holes is not valid: the input's filter refuses it"},
        {L"Commands.SetSelections Holes \"Design/Plate:1/Hole:2\" (0,0,-1)",
         L"The pick Design/Plate:1/Hole:2 of Holes is not valid: the command refuses it"},
        {L"Commands.PassObjectToSelectionInput Holes \"Design/Plate:1\" (0,0,5)",
         L"The pick Design/Plate:1 of Holes is not valid: the input's filter refuses it"},
        // The input's own rules: no more picks than its maximum, none above or below another,
        // and a pick it holds stays while the command keeps it. A hole it does not hold comes with
        // the kept one, so that the line is not taken as already done.
        {L"Commands.SetSelections Faces \"Design/Plate:1/Hole:2\" (1,2,5) \"Design/Plate:1/Hole:4\" (1,3,5) "
         L"\"Design/Plate:1\" (0,0,5)",
         L"The pick Design/Plate:1 of Faces is not valid: the input holds at most 2"},
        {L"Commands.SetSelections Faces \"Design/Plate:1\" (0,0,5) \"Design/Plate:1/Hole:2\" (1,2,5)",
         L"The pick Design/Plate:1/Hole:2 of Faces is not valid: it lies above or below another pick of the input"},
        {L"Commands.PassObjectToSelectionInput Faces \"Design/Plate:1/Hole:2\" (1,2,5) \"Design/Plate:1\" (0,0,5)",
         L"The pick Design/Plate:1 of Faces is not valid: it lies above or below another pick of the input"},
        {L"Commands.PassObjectToSelectionInput Holes \"Design/Plate:1/Hole:2\" (1,2,5) "
         L"\"Design/Plate:1/Hole:4\" (1,3,5)",
         L"The pick Design/Plate:1/Hole:2 of Holes is not valid: the input holds it and keeps it"},
        // The header offers what it shows.
        {L"Commands.CommandInputQueryGroupButtonCommandEvent Section Remove",
         L"The header button Remove of Section is not valid: the group has no button of that id"},
        // An empty text of a button is no id that a press sends.
        {L"Commands.CommandInputQueryGroupButtonCommandEvent Section \"\" Add",
         L"The header button  of Section is not valid: the group has no button of that id"},
        {L"Commands.CommandInputTriggerGroupMoreCommandEvent Section Flip Flip",
         L"The \"more\" command Flip of Section is not valid: the group offers no command of that id"},
        {L"Commands.SetGroup \"Section\" \"GroupHeader\" 1",
         L"The header of Section has no part GroupHeader: it is GroupCheckBox or GroupArrow"},
        {L"Commands.SetGroup \"Section\" \"GroupCheckBox\" 2",
         L"The state of the GroupCheckBox of Section is neither 1 nor 0"},
        // A header part that the group does not show, or a group that the dialog does not show.
        {L"Commands.SetGroup \"Bare\" \"GroupCheckBox\" 1",
         L"The check box of Bare is not valid: the group offers no check box"},
        {L"Commands.SetGroup \"Bare\" \"GroupArrow\" 0", L"The arrow of Bare is not valid: the group offers no arrow"},
        {L"Commands.SetGroup \"HiddenSection\" \"GroupCheckBox\" 1",
         L"The check box of HiddenSection is not valid: the input is hidden"},
        {L"Commands.SetGroup \"HiddenSection\" \"GroupArrow\" 0",
         L"The arrow of HiddenSection is not valid: the input is hidden"},
        {L"Commands.SetGroup \"Greyed\" \"GroupCheckBox\" 0",
         L"The check box of Greyed is not valid: the group offers no check box"},
        // The items of a container that the dialog does not show or enable, shown and enabled
        // themselves, are out of reach with it.
        {L"Commands.SetString HiddenCell typed",
         L"The change of HiddenCell is not valid: the table HiddenGrid that holds it is hidden"},
        {L"Commands.SetString OffCell typed",
         L"The change of OffCell is not valid: the table OffGrid that holds it is disabled"},
        {L"Commands.SetBool FoldedItem 1",
         L"The change of FoldedItem is not valid: the group Folded that holds it is hidden"},
        {L"Commands.SetBool GreyedItem 1",
         L"The change of GreyedItem is not valid: the group Greyed that holds it disables its items"},
        {L"Commands.CommandInputFocusChangeEvent HiddenCell 0",
         L"The focus change of HiddenCell is not valid: the table HiddenGrid that holds it is hidden"},
        // A list of rows or columns leaves none out.
        {L"Commands.SelectTableCommandInputMultiRows Grid 0,,1",
         L"A row of Grid is missing: a comma of the line stands without one on each side"},
        {L"Commands.SelectTableCommandInputMultiRows Grid ,1", L"A row of Grid is missing"},
        {L"Commands.SelectTableCommandInputMultiColumns Grid 0,", L"A column of Grid is missing"},
        // The pointer rests only on what a pick would take past the filter and the command.
        {L"Commands.PreSelection Holes \"Design/Plate:1\" (0,0,5)",
         L"The pick Design/Plate:1 of Holes is not valid: the input's filter refuses it"},
        {L"Commands.PreSelection Holes \"Design/Plate:1/Hole:2\" (0,0,-1)",
         L"The pick Design/Plate:1/Hole:2 of Holes is not valid: the command refuses it"},
        // Only a text given to the execute action sends its output elsewhere.
        {L"Commands.SetBool Check 1 > checked.txt",
         L"Unexpected output redirection > checked.txt: only a text given to --execute sends its output elsewhere"},
        {L"Commands.SetString Name a >", L"Unexpected output redirection >: only a text given to --execute"},
    };
    FreshHost fresh;
    fresh.addHole();
    EveryInputCommand& command = fresh.start();
    // Faces takes two picks at most, neither above nor below the other; Holes holds a hole that the
    // command does not let go.
    command.faces->requiredMaximumQuantity(true, 2);
    command.faces->preventParentAndChildSelection(true);
    ASSERT_TRUE(fresh.host.run(L"Commands.SetSelections Holes \"Design/Plate:1/Hole:2\" (1,2,5)").succeeded());
    command.keepsItsPicks = true;
    const std::wstring before = command.values();
    expectEachRefusedWithItsReason(fresh.host, refused);
    EXPECT_EQ(command.values(), before);

    // A line that gives an input it cannot change what the input holds already passes: every change
    // writes its line, a command's own change of a hidden input too.
    command.hidden->value(L"set by the command");
    EXPECT_TRUE(fresh.host.run(L"Commands.SetString Hidden \"set by the command\"").succeeded());
    EXPECT_TRUE(fresh.host.run(L"Commands.SetBool Off 0").succeeded());
    EXPECT_EQ(command.hidden->value(), L"set by the command");
    for (const wchar_t* shown :
         {L"Commands.SetGroup \"Bare\" \"GroupArrow\" 1", L"Commands.SetGroup \"HiddenSection\" \"GroupCheckBox\" 0",
          L"Commands.SetGroup \"HiddenSection\" \"GroupArrow\" 1"}) {
        const Kr::TextCommandResult result = fresh.host.run(shown);
        EXPECT_TRUE(result.succeeded()) << Kr::toUtf8(shown) << ": " << Kr::toUtf8(result.message());
    }
    EXPECT_TRUE(command.bare->isGroupCollapsed());
    EXPECT_FALSE(command.hiddenSection->isGroupSelected());
    // So does one for the item of a container out of reach.
    for (const wchar_t* held : {L"Commands.SetString HiddenCell \"\"", L"Commands.SetBool GreyedItem 0",
                                L"Commands.SetGroup \"Greyed\" \"GroupCheckBox\" 1"}) {
        const Kr::TextCommandResult result = fresh.host.run(held);
        EXPECT_TRUE(result.succeeded()) << Kr::toUtf8(held) << ": " << Kr::toUtf8(result.message());
    }

    // The same holds where the line writes the value otherwise than the input holds it: a float
    // with six digits, a text with its empty lines left out, a named or re-anchored number.
    auto& transcript = Kr::TranscriptMgr::get();
    transcript.startRecording(true);
    command.hiddenRatio->value(0, 1.0f / 3.0f);
    command.hiddenNotes->textChanged(L"first\n\nthird\n", false);
    command.namedLength->textChanged(L"Gap = 12 mm");
    command.shiftedLength->textChanged(L"30 mm");
    fresh.host.drain();
    transcript.stopRecording();
    const std::vector<std::wstring> lines = transcript.lines();
    ASSERT_EQ(lines.size(), 4u) << Kr::toUtf8(transcript.script());
    for (const std::wstring& line : lines) {
        const Kr::TextCommandResult result = fresh.host.run(line);
        EXPECT_TRUE(result.succeeded()) << Kr::toUtf8(line) << ": " << Kr::toUtf8(result.message());
    }
}

TEST(InputReplayTest, ARowLineClearsTheSelectedColumnsAlsoOfATableThatHoldsItsRowsAlready)
{
    FreshHost fresh;
    EveryInputCommand& command = fresh.start();
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the rows held already" : "other rows held");
        command.grid->selectedRows({held ? 1 : 0}, true, true);
        command.grid->selectedCols({0}, true);

        const Kr::TextCommandResult result = fresh.host.run(L"Commands.SelectTableCommandInputMultiRows Grid 1");

        EXPECT_TRUE(result.succeeded()) << Kr::toUtf8(result.message());
        EXPECT_EQ(command.grid->selectedRows(), std::vector<int>{1});
        EXPECT_TRUE(command.grid->selectedCols().empty());
    }
    // Of a table out of reach, the line is taken only when it finds no column to clear.
    command.hiddenGrid->selectedRows({0}, true, true);
    command.hiddenGrid->selectedCols({0}, true);
    const std::wstring line = L"Commands.SelectTableCommandInputMultiRows HiddenGrid 0";
    EXPECT_EQ(fresh.host.run(line).message(), L"The change of HiddenGrid is not valid: the input is hidden");
    EXPECT_EQ(command.hiddenGrid->selectedCols(), std::vector<int>{0});
    command.hiddenGrid->clearSelectedCols();
    EXPECT_TRUE(fresh.host.run(line).succeeded());
    fresh.host.cancelRunningCommand();
}

TEST(InputReplayTest, ARichTextThatHoldsARedirectionSignIsSetWholeAndItsRecordingReplaysToIt)
{
    // The rest of the line as it stands, a ">" at the start of a word and what follows included.
    const struct {
        const wchar_t* written;
        const wchar_t* text;
    } lines[] = {
        {L">x", L">x"},
        {L"> quoted", L"> quoted"},
        {L"a > b.txt", L"a > b.txt"},
        {L"1 > 0", L"1 > 0"},
        {L"a >> d.txt", L"a >> d.txt"},
        {L"<b>\"a\",#1</b> >\"c d\"", L"<b>\"a\",#1</b> >\"c d\""},
        {L"x<spc>><spc>y", L"x > y"},
        // Its blanks at the end of the line are the text's too.
        {L"a > ", L"a > "},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(Kr::toUtf8(line.written));
        std::vector<std::wstring> recording;
        const Outcome recorded = recordInAFreshHost(recording, [&line](FreshHost& fresh, EveryInputCommand& command) {
            const Kr::TextCommandResult result =
                fresh.host.run(L"Commands.SetHTMLTextAreaString Rich " + std::wstring(line.written));
            EXPECT_TRUE(result.succeeded()) << Kr::toUtf8(result.message());
            EXPECT_EQ(command.rich->value(), line.text);
        });
        expectEachReplayGives(recording, recorded);
    }
}

TEST(InputReplayTest, ACommandThatEndsWhileItJudgesAReplayedPickFailsTheLineAndLeavesNothingInUse)
{
    FreshHost fresh;
    fresh.start().cancelsOnItsLastWord = true;
    const Kr::TextCommandResult result =
        fresh.host.run(L"Commands.SetSelections Holes \"Design/Plate:1/Hole:2\" (1,2,5)");
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.message(),
              L"The selection input Holes was removed while the pick Design/Plate:1/Hole:2 was judged");
    EXPECT_EQ(EveryInputCommand::running, nullptr);
}

TEST(InputReplayTest, ACommandThatEndsOnAReplayedChangeTakesTheLineAndLeavesNothingInUse)
{
    // The command ends as it hears the change; the line's input is gone with it.
    const struct {
        const wchar_t* line;
        std::function<const Kv::CommandInputBase*(const EveryInputCommand&)> input;
    } ending[] = {
        {L"Commands.SetBool Check 1", [](const EveryInputCommand& c) { return c.check; }},
        {L"Commands.SetGroup \"Section\" \"GroupCheckBox\" 1", [](const EveryInputCommand& c) { return c.section; }},
        {L"Commands.SetSelections Holes \"Design/Plate:1/Hole:2\" (1,2,5)",
         [](const EveryInputCommand& c) { return c.holes; }},
    };
    for (const auto& change : ending) {
        FreshHost fresh;
        EveryInputCommand& command = fresh.start();
        command.cancelsOnAChangeOf = change.input(command);
        const Kr::TextCommandResult result = fresh.host.run(change.line);
        EXPECT_TRUE(result.succeeded()) << Kr::toUtf8(change.line) << ": " << Kr::toUtf8(result.message());
        EXPECT_EQ(EveryInputCommand::running, nullptr) << Kr::toUtf8(change.line);
    }
}

TEST(InputReplayTest, APickIntoAReadOnlySelectionInputIsRefusedWithoutMakingItTheActiveOne)
{
    FreshHost fresh;
    EveryInputCommand& command = fresh.start();
    Kv::SelectionCommandInput* active = command.holes->active() ? command.holes : command.faces;
    Kv::SelectionCommandInput* other = active == command.holes ? command.faces : command.holes;
    ASSERT_FALSE(other->active());
    other->readOnly(true);
    for (const wchar_t* verb : {L"Commands.SetSelections ", L"Commands.PassObjectToSelectionInput "}) {
        const std::wstring line = verb + other->key() + L" \"Design/Plate:1/Hole:2\" (1,2,5)";
        const Kr::TextCommandResult result = fresh.host.run(line);
        EXPECT_FALSE(result.succeeded()) << Kr::toUtf8(line);
        EXPECT_EQ(result.message(), L"The input " + other->key() + L" is read-only") << Kr::toUtf8(line);
        EXPECT_FALSE(other->active()) << Kr::toUtf8(line);
        EXPECT_TRUE(active->active()) << Kr::toUtf8(line);
        EXPECT_TRUE(other->value().empty()) << Kr::toUtf8(line);
    }
}

TEST(InputReplayTest, APreselectionReachesOnlyTheActiveSelectionInputAsTheViewsHighlightDoes)
{
    FreshHost fresh;
    EveryInputCommand& command = fresh.start();
    Kv::SelectionCommandInput* active = command.holes->active() ? command.holes : command.faces;
    Kv::SelectionCommandInput* other = active == command.holes ? command.faces : command.holes;
    ASSERT_FALSE(other->enabled()) << "only the active selection input takes picks";
    const std::wstring object = L" \"Design/Plate:1/Hole:2\" (1,2,5)";

    // The highlight of a view passes a disabled input by: no session writes its line.
    for (const wchar_t* verb : {L"Commands.PreSelection ", L"Commands.PreUnSelection "}) {
        const Kr::TextCommandResult result = fresh.host.run(verb + other->key() + object);
        EXPECT_FALSE(result.succeeded()) << Kr::toUtf8(verb);
        EXPECT_EQ(result.message(), L"The preselection of " + other->key() + L" is not valid: the input is disabled");
        EXPECT_FALSE(other->active()) << "resting on an object is no click into the input";
    }
    EXPECT_EQ(command.hovered, L"");

    for (const wchar_t* verb : {L"Commands.PreSelection ", L"Commands.PreUnSelection "}) {
        const Kr::TextCommandResult result = fresh.host.run(verb + active->key() + object);
        EXPECT_TRUE(result.succeeded()) << Kr::toUtf8(verb) << ": " << Kr::toUtf8(result.message());
    }
    EXPECT_EQ(command.hovered, active->key() + L" on;" + active->key() + L" off;");
    EXPECT_TRUE(active->value().empty()) << "a preselection picks nothing";
}

TEST(InputReplayTest, AHandWrittenRangeLineMovesBothValuesWhicheverMustGoFirst)
{
    FreshHost fresh;
    EveryInputCommand& command = fresh.start();
    ASSERT_EQ(command.count->values(), (std::vector<int>{2, 4}));
    // Up past the upper value the upper one must move first; back down, the lower one.
    const struct {
        const wchar_t* line;
        std::vector<int> values;
    } moves[] = {
        {L"Commands.SetIntValues Count 6 8", {6, 8}},
        {L"Commands.SetIntValues Count 2 4", {2, 4}},
        {L"Commands.SetIntValues Count 0 10", {0, 10}},
    };
    for (const auto& move : moves) {
        const Kr::TextCommandResult result = fresh.host.run(move.line);
        EXPECT_TRUE(result.succeeded()) << Kr::toUtf8(move.line) << ": " << Kr::toUtf8(result.message());
        EXPECT_EQ(command.count->values(), move.values) << Kr::toUtf8(move.line);
    }
}

namespace {

/// A command that keeps presets of a length and a check box. Each host registers a set of its own
/// for it, so that a host starts with no preset and what a replay leaves in the set is its work. Its
/// expressions name no parameter; a test may have it act as its translator is asked for.
class PresetCommand final : public KvTest::ProbeResultCommand,
                            public Kv::SupportsCommandPresets,
                            public Kv::IProvidesCommandExpressionsTranslator {
    KR_INTERFACE_MIXINS(PresetCommand, Kv::InteractiveCommand, Kv::SupportsCommandPresets,
                        Kv::IProvidesCommandExpressionsTranslator)

public:
    PresetCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context, const boost::uuids::uuid& set)
        : KvTest::ProbeResultCommand(definition, context)
        , Kv::SupportsCommandPresets(set)
    {
        createCommandInputs();
        running = this;
    }
    ~PresetCommand() override { running = nullptr; }

    static inline PresetCommand* running = nullptr;
    /// Runs once, the next time the command is asked for its translator.
    static inline std::function<void()> asked;

    Kv::RealValueCommandInput* distance = nullptr;
    Kv::BoolValueCommandInput* through = nullptr;
    Kv::CommandInputGroup* options = nullptr;

    /// What the inputs read and what the set holds: every preset in stored order with its name,
    /// flags and values, the loaded and the default preset, and the order of the presets.
    std::wstring values() const
    {
        std::wstring text = L"Distance=" + std::to_wstring(distance->value()) + L" (" + distance->valueString()
                          + L") Through=" + std::to_wstring(through->value()) + L" Options="
                          + std::to_wstring(options->isGroupSelected()) + L","
                          + std::to_wstring(options->value() & Kv::CommandInputGroup::eCheckedBit) + L"\n";
        const Kv::CommandPresets* set = commandPresets();
        text += L"loaded " + Kr::fromUuid(set->loadedPresetId()) + L", default " + Kr::fromUuid(set->defaultPresetId())
              + L", sorting " + std::to_wstring(static_cast<int>(set->sorting())) + L"\n";
        for (const Kv::CommandPreset* preset : set->presets([](const Kv::CommandPreset*) { return true; })) {
            text += Kr::fromUuid(preset->id()) + L" \"" + preset->displayName() + L"\""
                  + (preset->readOnly() ? L" read-only" : L"") + (preset->persistent() ? L" persistent" : L"") + L":";
            for (const Kv::CommandPresetInputValues& entry : preset->allInputValues())
                for (const auto& [name, value] : entry.values) {
                    Kr::JSONNode element("{}");
                    Kv::presetValueToJSON(name, value, element);
                    text += L" " + entry.inputKey + L"." + Kr::fromUtf8(element.stringify());
                }
            text += L"\n";
        }
        return text;
    }

private:
    std::wstring onCommandTransactionName() const override { return L"Presets"; }
    std::shared_ptr<Kv::CommandExpressionTranslator> onExpressionTranslator() override
    {
        if (asked)
            std::exchange(asked, {})();
        return Kv::CommandExpressionTranslator::make({});
    }

    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(this);
        distance =
            Kv::RealValueCommandInput::make(set, 0, ownedInfo(L"Distance"), Kv::ActiveAssetUtils::makeLengthUnit());
        distance->storeWithPresets(true);
        through = Kv::BoolValueCommandInput::make(set, 1, ownedInfo(L"Through"));
        through->storeWithPresets(true);
        options =
            Kv::CommandInputGroup::makeGroup(set, 2, ownedInfo(L"Options"), Kv::CommandInputGroup::eGroupSelectable);
        options->storeWithPresets(true);
        return set;
    }

    void onCommandInputEventSink(Kv::CommandInputEvent*) override {}

    std::function<void(Kr::Entity&)> probeValues() const override
    {
        return [length = distance->value(), whole = through->value()](Kr::Entity& probe) {
            probe.setValue("distance", length);
            probe.setValue("through", whole);
        };
    }
};

/// A host with the sample design, "PresetCommand" and a new preset set for it.
struct PresetHost {
    boost::uuids::uuid presetsId = Kr::UuidGenerator::generateRandomUuid();
    TestCommandDefinition definition{L"PresetCommand",
                                     [id = presetsId](Kv::CommandDefinition* made, Kv::CommandContext* context) {
                                         return new PresetCommand(made, context, id);
                                     }};
    KvHost::Host host;
    Kr::Document* design = host.openSampleDesign();

    PresetHost()
    {
        EXPECT_TRUE(Kv::CommandPresetsOptions::get().addPresets(Kv::CommandPresets::make(presetsId, 0, false, false)));
    }

    PresetCommand& start()
    {
        EXPECT_TRUE(host.run(L"Commands.Start PresetCommand").succeeded());
        EXPECT_NE(PresetCommand::running, nullptr);
        return *PresetCommand::running;
    }
};

/// The order of the presets is the user's, for every command: a test puts it back.
struct SortingKept {
    Kv::ECommandPresetsSorting before = Kv::CommandPresetsOptions::get().sorting();
    ~SortingKept() { Kv::CommandPresetsOptions::get().sorting(before); }
};

struct PresetChange {
    const char* kind;
    std::function<void(PresetCommand&, Kv::CommandPresetsTranscriptingWrapper&)> make;
};

std::vector<std::wstring> presetLines(std::vector<std::wstring> lines)
{
    std::erase_if(lines, [](const std::wstring& line) { return !line.starts_with(L"CommandPresets."); });
    return lines;
}

/// A new preset "Deep" of the distance 7 mm, made as the user makes it.
boost::uuids::uuid addDeep(PresetCommand& command, Kv::CommandPresetsTranscriptingWrapper& user)
{
    command.distance->value(0.7);
    const boost::uuids::uuid id = command.commandPresets()->newId();
    EXPECT_TRUE(user.addPreset(id, L"Deep"));
    command.distance->value(1.2);
    command.through->value(true);
    return id;
}

} // namespace

TEST(InputReplayTest, EveryPresetChangeRecordedThroughTheUsersOperationsReplaysToTheSamePresetsAndDesign)
{
    const PresetChange changes[] = {
        {"add",
         [](PresetCommand& c, Kv::CommandPresetsTranscriptingWrapper& user) {
             c.distance->value(0.7);
             EXPECT_TRUE(user.addPreset(c.commandPresets()->newId(), L"Deep \"cut\", 2\nfinal"));
         }},
        {"add with backslashes",
         [](PresetCommand& c, Kv::CommandPresetsTranscriptingWrapper& user) {
             // Each backslash stands for itself, also before another, a quote's code or the end.
             EXPECT_TRUE(user.addPreset(c.commandPresets()->newId(), L"\\\\ C:\\Deep \\u{41}\\"));
         }},
        {"remove", [](PresetCommand& c, auto& user) { EXPECT_TRUE(user.removePreset(addDeep(c, user), true)); }},
        {"remove silently",
         [](PresetCommand& c, auto& user) { EXPECT_TRUE(user.removePreset(addDeep(c, user), false)); }},
        {"load", [](PresetCommand& c, auto& user) { EXPECT_TRUE(user.loadPreset(addDeep(c, user))); }},
        {"save", [](PresetCommand& c, auto& user) { EXPECT_TRUE(user.savePreset(addDeep(c, user))); }},
        {"rename",
         [](PresetCommand& c, auto& user) { EXPECT_TRUE(user.renamePreset(addDeep(c, user), L"Deep \"through\"")); }},
        {"sorting", [](PresetCommand&, auto& user) { user.sorting(Kv::eSortingModified); }},
        {"default", [](PresetCommand& c, auto& user) { EXPECT_TRUE(user.defaultPresetId(addDeep(c, user))); }},
        {"reset value",
         [](PresetCommand& c, auto& user) {
             addDeep(c, user);
             EXPECT_TRUE(user.resetValue(L"Distance"));
         }},
        // The tick and the value's check bit agree after the load, as after a click.
        {"load of a preset that holds a group's tick",
         [](PresetCommand& c, auto& user) {
             c.options->contextValueChanged(Kv::CommandInputGroup::eCheckBox, true);
             const boost::uuids::uuid ticked = c.commandPresets()->newId();
             EXPECT_TRUE(user.addPreset(ticked, L"Ticked"));
             c.options->contextValueChanged(Kv::CommandInputGroup::eCheckBox, false);
             EXPECT_TRUE(user.loadPreset(ticked));
             EXPECT_TRUE(c.options->isGroupSelected());
             EXPECT_NE(c.options->value() & Kv::CommandInputGroup::eCheckedBit, 0);
         }},
    };
    auto& transcript = Kr::TranscriptMgr::get();
    for (const PresetChange& change : changes) {
        SCOPED_TRACE(change.kind);
        const SortingKept sorting;
        std::vector<std::wstring> lines;
        Outcome recorded;
        std::wstring untouched;
        {
            PresetHost fresh;
            transcript.startRecording(true);
            PresetCommand& command = fresh.start();
            untouched = command.values();
            Kv::CommandPresetsTranscriptingWrapper user(command.commandPresets());
            change.make(command, user);
            fresh.host.drain();
            recorded.values = command.values();
            fresh.host.run(kCommit);
            transcript.stopRecording();
            lines = transcript.lines();
            recorded.design = KvHost::Host::describe(fresh.design);
        }
        ASSERT_NE(recorded.values, untouched) << "the change changes the presets or the inputs";
        // The order of the presets is global: the replay, not the recording, has to set it.
        Kv::CommandPresetsOptions::get().sorting(sorting.before);

        const Outcome replayed = replayRecording<PresetHost, PresetCommand>(lines);
        // Recorded again, the replay writes the preset lines it read.
        EXPECT_EQ(presetLines(transcript.lines()), presetLines(lines));
        EXPECT_EQ(replayed.values, recorded.values) << Kr::toUtf8(transcript.script());
        EXPECT_EQ(replayed.design, recorded.design);
    }
}

TEST(InputReplayTest, APresetWhoseValueTheInputRefusesIsNotLoadedAndTheLineNamesThePresetAndTheValue)
{
    const SortingKept sorting;
    PresetHost fresh;
    PresetCommand& command = fresh.start();
    command.distance->minimumValue(true, 0.0, false);
    Kv::CommandPresetsTranscriptingWrapper user(command.commandPresets());
    const boost::uuids::uuid deep = addDeep(command, user);
    Kv::CommandPreset* preset = command.commandPresets()->preset(deep);
    const std::wstring load = L"CommandPresets.Load " + Kr::fromUuid(deep);
    // What the user typed last, and its preview, must outlast a load that is refused.
    ASSERT_TRUE(fresh.host.run(L"Commands.SetDouble Distance 0 (2 * 6 mm) ()").succeeded());
    fresh.host.drain();

    std::vector<KvTest::RefusedPresetValue> refused = KvTest::refusedDistances();
    refused.push_back({"a check box's of another type", 0, {{L"value", std::wstring(L"yes")}}, L"a value of Through"});
    for (const auto& damaged : refused) {
        SCOPED_TRACE(damaged.kind);
        const std::wstring key = std::string_view(damaged.kind).starts_with("a check box") ? L"Through" : L"Distance";
        preset->setInputValues({{damaged.version, key, damaged.stored}}, false);
        const std::wstring before = command.values();
        const Kr::DesignSnapshot design = fresh.design->snapshot();

        const Kr::TextCommandResult result = fresh.host.run(load);
        fresh.host.drain();

        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(result.message().rfind(L"The preset \"Deep\" ", 0), 0u) << Kr::toUtf8(result.message());
        EXPECT_NE(result.message().find(damaged.named), std::wstring::npos) << Kr::toUtf8(result.message());
        EXPECT_EQ(command.values(), before);
        EXPECT_EQ(fresh.design->snapshot(), design) << "the preview stands";
    }

    // A sound value is taken as ever.
    preset->setInputValues({{0, L"Distance", {{L"value", std::wstring(L"7 mm")}}}}, false);
    EXPECT_TRUE(fresh.host.run(load).succeeded());
    EXPECT_DOUBLE_EQ(command.distance->value(), 0.7);
    EXPECT_TRUE(command.distance->valid());
    fresh.host.cancelRunningCommand();
}

TEST(InputReplayTest, APresetLineIsFailedOnlyByItsOwnSaveNotByWhatOtherFilesOrThreadsReportMeanwhile)
{
    const SortingKept sorting;
    PresetHost fresh;
    PresetCommand& command = fresh.start();
    Kv::CommandPresets* set = command.commandPresets();
    std::vector<std::wstring> alternatives;
    const boost::filesystem::path ownFile = Kr::toPath(set->persistFile(alternatives));
    const boost::filesystem::path otherFile = boost::filesystem::path(KvTest::testRoot().string()) / "other.json";

    // While the line adds its preset, a listener has a failed save reported: of its own file or of
    // another one, on the line's thread or on another.
    struct Report {
        boost::filesystem::path file;
        bool elsewhere;
    };
    struct Reporter final : Kv::CommandPresetsEventSite {
        Reporter(Kv::CommandPresets* presets, Report made)
            : set(presets)
            , report(std::move(made))
        {
            set->subscribe(this);
        }
        ~Reporter() override { set->unsubscribe(this); }
        void onCommandPresetsDataEntryAdded(Kv::CommandPresetsEvent*) override
        {
            const auto tell = [this] { Kr::FileUtil::reportNotSaved(report.file, L"the disk is full"); };
            report.elsewhere ? std::thread(tell).join() : tell();
        }
        Kv::CommandPresets* set;
        Report report;
    };
    const struct {
        const char* kind;
        Report report;
        bool fails;
    } cases[] = {
        {"another file, on the line's thread", {otherFile, false}, false},
        {"the set's file, on another thread", {ownFile, true}, false},
        {"the set's file, on the line's thread", {ownFile, false}, true},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.kind);
        const Reporter reporter(set, one.report);
        const Kr::TextCommandResult result = fresh.host.run(L"CommandPresets.Add " + Kr::fromUuid(set->newId()) + L" \""
                                                            + Kr::fromUtf8(one.kind) + L"\"");
        EXPECT_EQ(result.succeeded(), !one.fails) << Kr::toUtf8(result.message());
        if (one.fails) {
            EXPECT_EQ(result.message(), L"The change is not saved: the file " + Kr::toWidePath(ownFile)
                                            + L" cannot be written: the disk is full");
        }
    }
    fresh.host.cancelRunningCommand();
}

namespace {

/// A client's adaptor of a command's presets that, asked what version an input's values are of,
/// runs `act` once; it knows no input.
class AskedPresetsAdaptor final : public KvTest::AttachedAdaptor<AskedPresetsAdaptor> {
public:
    mutable std::function<void()> act;

private:
    friend AttachedAdaptor;
    using AttachedAdaptor::AttachedAdaptor;

    std::int32_t onCommandInputValuesSchemaVersion(const std::wstring&) const override
    {
        if (act)
            std::exchange(act, {})();
        return -1;
    }
};

/// "PresetCommand" running in a fresh host with "Deep" loaded, and the distance changed since.
struct DeepLoaded {
    PresetHost fresh;
    PresetCommand& command = fresh.start();
    Kv::CommandPresets* set = command.commandPresets();
    Kv::CommandPresetsTranscriptingWrapper user{set};
    boost::uuids::uuid deep = addDeep(command, user);
};

} // namespace

TEST(InputReplayTest, APresetLoadWhoseJudgingHasAClientTakeItsPresetSetOrCommandAwayFailsAsWhereTheyAreNotThere)
{
    const SortingKept sorting;
    using Act = std::function<void(KvHost::Host&, Kv::CommandPresets*, const boost::uuids::uuid& deep)>;
    const struct {
        const char* kind;
        Act act;
        /// The reason of the line, which the preset's id ends when it names the preset.
        std::wstring reason;
        bool namesThePreset = false;
    } rows[] = {
        {"the preset removed",
         [](KvHost::Host&, Kv::CommandPresets* set, const boost::uuids::uuid& deep) { set->removePreset(deep, true); },
         L"There is no preset ", true},
        {"the set taken back",
         [](KvHost::Host&, Kv::CommandPresets* set, const boost::uuids::uuid&) {
             Kv::CommandPresetsOptions::get().removePresets(set);
         },
         L"The presets of PresetCommand are not registered"},
        {"the command ended",
         [](KvHost::Host& host, Kv::CommandPresets*, const boost::uuids::uuid&) { host.cancelRunningCommand(); },
         L"There is no running command with presets"},
    };
    // The client who acts: an adaptor asked what version a value is of, or the command asked for its
    // translator as the distance's stored expression is judged.
    for (const bool byTheTranslator : {false, true})
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.kind) + (byTheTranslator ? ", by the translator" : ", by an adaptor"));
            DeepLoaded loaded;
            auto& [fresh, command, set, user, deep] = loaded;
            std::shared_ptr<AskedPresetsAdaptor> asked;
            const auto act = [&] { row.act(fresh.host, set, deep); };
            if (byTheTranslator) {
                std::vector<Kv::CommandPresetInputValues> entries = set->preset(deep)->allInputValues();
                for (Kv::CommandPresetInputValues& entry : entries)
                    if (entry.inputKey == L"Distance")
                        entry.values.emplace_back(L"expression", std::wstring(L"7 mm"));
                set->preset(deep)->setInputValues(std::move(entries), false);
                PresetCommand::asked = act;
            } else {
                // A value of an input the command lacks: its inputs tell no version of it, and the
                // client's adaptor is asked.
                set->preset(deep)->addInputValues({{0, L"Depth", {{L"value", 1.0}}}}, false);
                asked = AskedPresetsAdaptor::attach(set);
                asked->act = act;
            }
            Kv::RealValueCommandInput* distance = command.distance;

            const Kr::TextCommandResult result = fresh.host.run(L"CommandPresets.Load " + Kr::fromUuid(deep));
            EXPECT_FALSE(byTheTranslator ? bool(std::exchange(PresetCommand::asked, {})) : bool(asked->act))
                << "the client was asked";
            EXPECT_FALSE(result.succeeded());
            EXPECT_EQ(result.message(), row.namesThePreset ? row.reason + Kr::fromUuid(deep) : row.reason);
            if (PresetCommand::running) {
                EXPECT_DOUBLE_EQ(distance->value(), 1.2) << "nothing of the preset was applied";
                fresh.host.cancelRunningCommand();
            }
        }
}

TEST(InputReplayTest, ADefaultWhoseJudgingHasTheCommandsTranslatorEndTheCommandIsJudgedNoFurther)
{
    const SortingKept sorting;
    // The distance's stored value has the command asked for its translator, after which the inputs
    // judge the check box and the group; a refused one would be told to the user.
    const struct {
        const char* kind;
        std::wstring value;
    } rows[] = {{"a value the input takes", L"7 mm"}, {"a value the input refuses", L"nan mm"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        DeepLoaded loaded;
        auto& [fresh, command, set, user, deep] = loaded;
        std::vector<Kv::CommandPresetInputValues> entries = set->preset(deep)->allInputValues();
        for (Kv::CommandPresetInputValues& entry : entries)
            if (entry.inputKey == L"Distance")
                entry.values = {{L"value", row.value}, {L"expression", std::wstring(L"7 mm")}};
        set->preset(deep)->setInputValues(std::move(entries), false);
        ASSERT_TRUE(set->defaultPresetId(deep));
        PresetCommand::asked = [&] { fresh.host.cancelRunningCommand(); };

        set->loadDefaultPreset();
        EXPECT_FALSE(std::exchange(PresetCommand::asked, {})) << "the command was asked for its translator";
        EXPECT_EQ(PresetCommand::running, nullptr) << "the command ended";
        for (const Kv::Message* message : Kv::MessageManager::get().messages())
            EXPECT_NE(message->key(), Kv::CommandPresets::defaultPresetRefusedKey)
                << "the inputs of a command that ended judge nothing";
        ASSERT_TRUE(set->defaultPresetId(Kv::CommandPresets::defaultValuesPresetId()));
    }
}

TEST(InputReplayTest, APresetLineWhoseSetAListenerTakesBackOnceItsWorkIsDonePassesWithoutReadingTheFreedSet)
{
    const SortingKept sorting;
    /// Takes the set back from the registry on the notice it waits for.
    struct TakesBack final : Kv::CommandPresetsEventSite {
        explicit TakesBack(Kv::CommandPresets* presets)
            : set(presets)
        {
            set->subscribe(this);
        }
        ~TakesBack() override
        {
            if (!acted)
                set->unsubscribe(this);
        }
        void act()
        {
            if (std::exchange(acted, true))
                return;
            set->unsubscribe(this);
            Kv::CommandPresetsOptions::get().removePresets(set);
        }
        void onCommandPresetsDataSortingChange(Kv::CommandPresetsSortingChangeEvent*) override { act(); }
        void onCommandPresetsDataLoadedEntryDirtyChange(Kv::CommandPresetsLoadedEntryDirtyEvent*) override { act(); }
        Kv::CommandPresets* set;
        bool acted = false;
    };
    const struct {
        const char* kind;
        std::wstring line;
    } rows[] = {
        // The order is every command's; the listener hears it once it is set.
        {"the order of the presets", L"CommandPresets.Sorting \"1\""},
        // The distance goes back to the loaded preset's, which then tells that the preset is no
        // longer changed.
        {"a value reset", L"CommandPresets.ResetValue \"Distance\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        DeepLoaded loaded;
        auto& [fresh, command, set, user, deep] = loaded;
        // Only the distance differs from the loaded preset.
        command.through->value(false);
        const boost::uuids::uuid id = fresh.presetsId;
        TakesBack listener(set);

        const Kr::TextCommandResult result = fresh.host.run(row.line);
        EXPECT_TRUE(listener.acted) << "the listener took the set back";
        EXPECT_EQ(Kv::CommandPresets::get(id), nullptr);
        EXPECT_TRUE(result.succeeded()) << "the line's work was done as the set went: " << Kr::toUtf8(result.message());
        fresh.host.cancelRunningCommand();
    }
}

TEST(InputReplayTest, APresetLineTheHostCannotApplyIsRefusedWithItsReasonAndChangesNothing)
{
    const SortingKept sorting;
    PresetHost fresh;
    PresetCommand& command = fresh.start();
    Kv::CommandPresets* set = command.commandPresets();
    Kv::CommandPresetsTranscriptingWrapper user(set);
    const boost::uuids::uuid deep = addDeep(command, user);
    const boost::uuids::uuid fixed = set->newId();
    ASSERT_TRUE(set->addPreset(fixed, L"Fixed", true, true, true, false, false));
    const std::wstring deepId = Kr::fromUuid(deep);
    const std::wstring fixedId = Kr::fromUuid(fixed);
    const std::wstring unknownId = Kr::fromUuid(set->newId());

    const struct {
        std::wstring line;
        std::wstring reason;
    } refused[] = {
        {L"CommandPresets.Load 1234", L"The id of the preset is not a uuid: 1234"},
        {L"CommandPresets.Load " + unknownId, L"There is no preset " + unknownId},
        {L"CommandPresets.Save", L"The line ends before the id of the preset"},
        {L"CommandPresets.Load " + deepId + L" now", L"Unexpected text at the end of the line: now"},
        {L"CommandPresets.Add " + unknownId + L" \"Deep\"", L"Another preset is named Deep"},
        {L"CommandPresets.Add " + deepId + L" \"Shallow\"", L"The preset " + deepId + L" is named Deep, not Shallow"},
        {L"CommandPresets.Add " + unknownId + L" \"\"", L"A preset needs a name"},
        {L"CommandPresets.Rename " + deepId + L" \"Fixed\"", L"A preset is named Fixed already"},
        {L"CommandPresets.Rename " + fixedId + L" \"Loose\"", L"The preset Fixed cannot be renamed: it is read-only"},
        {L"CommandPresets.Remove " + deepId + L" /quiet", L"Unexpected flag /quiet"},
        {L"CommandPresets.Sorting \"7\"", L"The order of the presets is 0 (name), 1 (created), 2 (modified) or 3"},
        {L"CommandPresets.Sorting \"two\"", L"The order of the presets is not a whole number: two"},
        {L"CommandPresets.Default " + unknownId, L"There is no preset " + unknownId},
        {L"CommandPresets.ResetValue \"Depth\"", L"There is no input Depth"},
    };
    const std::wstring before = command.values();
    expectEachRefusedWithItsReason(fresh.host, refused);
    EXPECT_EQ(command.values(), before);

    // Without a running command that keeps presets there is no set to change.
    const std::wstring load = L"CommandPresets.Load " + deepId;
    fresh.host.cancelRunningCommand();
    EXPECT_EQ(fresh.host.run(load).message(), L"There is no running command with presets");
    TestCommandDefinition every{L"EveryInputCommand", [](Kv::CommandDefinition* made, Kv::CommandContext* context) {
                                    return new EveryInputCommand(made, context);
                                }};
    ASSERT_TRUE(fresh.host.run(L"Commands.Start EveryInputCommand").succeeded());
    EXPECT_EQ(fresh.host.run(load).message(), L"The running command EveryInputCommand keeps no presets");
    fresh.host.cancelRunningCommand();
}
