/*
 * Drives the choice inputs, and the factory that makes inputs from JSON, through direct calls with
 * no command running, and checks what they hold, record, fire, remember and free. Most tests make
 * an input in a fresh command set, change it, then compare its state with recorded command lines,
 * an event log or a deletion count. Ownership runs through the file: an Info or MenuItem marked
 * for deletion goes with the list that holds it, while one on the stack must outlive its input.
 * The later tests are tables of calls in which a listener destroys the choice or replaces its list
 * halfway through, so what may still be touched afterwards depends on who keeps the choice.
 */
#include "ChoiceTestSupport.h"
#include "Common/Menus/MenuItem.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Options/Option.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/ButtonCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/Choices/MessageBoxCommandInput.h"
#include "Inputs/Choices/MultiSelectCommandInput.h"
#include "Inputs/JSON/JSONToInputFactory.h"
#include "Inputs/Options/RememberedValueOptionGroups.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/TextArea/TextAreaCommandInput.h"
#include "Inputs/Values/CircularValueCommandInputs.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Notifications/CheckOptionMessage.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace KvTest;
using Kv::DropDownValueCommandInput;
using Kv::Info;

namespace {

// Parses the text first and hands the factory the resulting node, so a text that is not JSON is
// refused through the same call as a well-formed one of the wrong shape. With `makes` false no
// Info is allocated, because a refused description leaves no input to take it over.
Kv::CommandInputBase* fromJSON(Kv::CommandInputSet* set, const char* text, std::wstring* error = nullptr,
                               bool makes = true)
{
    return Kv::JSONToInputFactoryMgr::get().makeCommandInput(Kr::JSONNode(text), set, 0,
                                                             makes ? makeInfo(L"Field") : nullptr, error);
}

/// An item the input owns.
Info* owned(const std::wstring& key)
{
    // Once an input has this item in its list, the caller must neither delete it nor read it after
    // a list without it has taken over.
    return makeInfo(key);
}

} // namespace

// --- JSON descriptions ---------------------------------------------------------------------

TEST(JSONToInputFactoryTest, EachOfTheNineTypesMakesItsInput)
{
    // One set takes all nine inputs, each added with 0 as its number, so the cases also show that
    // inputs made one after another do not disturb the next.
    SetHolder holder;
    // Three type names, "double", "integer" and "length", lead to the same real value input, and
    // three of the descriptions carry no value at all, which must not stop the input from being
    // made.
    const std::pair<const char*, Kr::UniqueString*> cases[] = {
        {R"({"type": "bool", "value": true})", Kv::BoolValueCommandInput::interfaceId()},
        {R"({"type": "circularCount", "value": 4})", Kv::CircularCountCommandInput::interfaceId()},
        {R"({"type": "choice", "values": ["a", "b"], "value": "b"})", DropDownValueCommandInput::interfaceId()},
        {R"({"type": "text", "value": "hello"})", Kv::StringCommandInput::interfaceId()},
        {R"({"type": "double", "value": 2})", Kv::RealValueCommandInput::interfaceId()},
        {R"({"type": "integer"})", Kv::RealValueCommandInput::interfaceId()},
        {R"({"type": "length"})", Kv::RealValueCommandInput::interfaceId()},
        {R"({"type": "select"})", Kv::SelectionCommandInput::interfaceId()},
        {R"({"type": "textArea", "value": "notes"})", Kv::TextAreaCommandInput::interfaceId()},
    };
    for (const auto& [text, kind] : cases) {
        Kv::CommandInputBase* input = fromJSON(holder.set, text);
        ASSERT_NE(input, nullptr) << text;
        EXPECT_TRUE(input->isSameOrDerivedFrom(kind)) << text;
    }
}

TEST(JSONToInputFactoryTest, AMalformedDescriptionMakesNothingAndSaysWhy)
{
    // The four texts fail in different ways: an object without a type, a text that is not JSON, a
    // type the factory does not know, and an array where an object is expected.
    SetHolder holder;
    for (const char* text : {R"({"value": true})", "not json at all", R"({"type": "checkbox"})", "[1, 2]"}) {
        // Declared inside the loop so that a message left by one text cannot satisfy the check for
        // the next.
        std::wstring error;
        EXPECT_EQ(fromJSON(holder.set, text, &error, false), nullptr) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(JSONToInputFactoryTest, ChoicesSelectTheLastEqualTextAndTextsSetTheirValue)
{
    SetHolder holder;
    // The chosen text "x" stands at places 0 and 2, and place 2 must win. Both items have the same
    // text, so only the comparison of pointers tells them apart; the value would read "x" either
    // way.
    auto* last = dynamic_cast<DropDownValueCommandInput*>(
        fromJSON(holder.set, R"({"type": "choice", "values": ["x", "y", "x"], "value": "x"})"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->selectedItem(), last->items()[2]);
    EXPECT_EQ(last->value(), L"x");

    // This description names no value, and the single item of its list still comes out selected.
    auto* empty =
        dynamic_cast<DropDownValueCommandInput*>(fromJSON(holder.set, R"({"type": "choice", "values": [""]})"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->selectedItem(), empty->items()[0]);

    // A number is not taken for a truth value: with 1 given, the check box is made all the same,
    // but its value stays unset and reads false.
    auto* unchecked = dynamic_cast<Kv::BoolValueCommandInput*>(fromJSON(holder.set, R"({"type": "bool", "value": 1})"));
    ASSERT_NE(unchecked, nullptr);
    EXPECT_TRUE(unchecked->valueUnset());
    EXPECT_FALSE(unchecked->value());
}

TEST(JSONToInputFactoryTest, AChoiceWhoseListADialogRebuiltSelectsTheChosenTextFromTheListItHolds)
{
    // The dialog hears the items the factory made and replaces them with its own, deleting those.
    rebuildEachDropDownsFirstList();
    // The set is made after the rebuilding is switched on, since the list is replaced while the
    // factory is still at work on the drop-down.
    SetHolder holder;
    auto* choice = dynamic_cast<DropDownValueCommandInput*>(
        fromJSON(holder.set, R"({"type": "choice", "values": ["x", "y"], "value": "y"})"));
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->items().size(), 2u);
    // The expected item is fetched from the list as it stands now. The items the factory made are
    // deleted by this point, so a selection still pointing at one of them would dangle; the chosen
    // text "y" has to be looked up again in the rebuilt list.
    EXPECT_EQ(choice->selectedItem(), choice->items()[1]);
    EXPECT_EQ(choice->value(), L"y");
}

// --- Check box and button --------------------------------------------------------------------

TEST(BoolValueCommandInputTest, ChangesAreRecordedSavedAndRemembered)
{
    RecordedSet recorded;
    auto* input = Kv::BoolValueCommandInput::make(recorded.set, 0, makeInfo(L"Flip side"));
    // Started once the input exists, so the single line expected below is that of the value
    // change.
    recorded.start();
    ASSERT_TRUE(input->valueUnset());
    input->value(true);
    EXPECT_EQ(recorded.lines(), (std::vector<std::wstring>{L"Commands.SetBool \"Flip side\" 1 "}));

    Kv::CommandPresetValueList presets;
    // Nothing is saved until storing with presets is switched on. Saving twice into the same list
    // must then leave one entry and not two, so the input has to notice the entry it already
    // wrote.
    input->savePresetValues(presets);
    EXPECT_TRUE(presets.empty());
    input->storeWithPresets(true);
    input->savePresetValues(presets);
    input->savePresetValues(presets);
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_TRUE(std::get<bool>(presets.front().second));
    // Neither load may change the value from true: the first passes 1 with a proper bool, the
    // second passes 0 with the integer 0 where a bool is expected.
    input->loadPresetValues(1, {{L"value", false}});
    input->loadPresetValues(0, {{L"value", 0}});
    EXPECT_TRUE(input->value());

    // There is nothing to restore until updateLastSetting has run. That call creates the option,
    // named "-" followed by the input's key, with the value as its default, and from then on the
    // restore reports success.
    EXPECT_FALSE(input->restoreLastSetting());
    input->defaultValue(true);
    input->updateLastSetting();
    auto* option = dynamic_cast<Kr::Option<bool>*>(Kv::UIRemLastSetValueOptionGroup::get()->option("-Flip side"));
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->defaultValue());
    EXPECT_TRUE(input->restoreLastSetting());
    // Still the one line from the value change: neither the preset loads nor the restore are
    // recorded as something the user did.
    EXPECT_EQ(recorded.lines().size(), 1u);
}

TEST(ButtonCommandInputTest, EachPressFlipsTheStateAndHoveringOnlyFiresEvents)
{
    RecordedSet recorded;
    auto* button = Kv::ButtonCommandInput::make(recorded.set, 0, makeInfo(L"Reset"));
    recorded.start();
    EventLog events(button);
    button->updateState();
    button->updateState();
    button->focusOn();
    button->focusOff();
    // The state starts at false, so two presses record 1 and then 0, which brings the button back
    // to where it began.
    EXPECT_EQ(recorded.lines(), (std::vector<std::wstring>{L"Commands.SetButtonValue \"Reset\" 1 ",
                                                           L"Commands.SetButtonValue \"Reset\" 0 "}));
    // Each press gives the same three value events, whichever way the state flips. Gaining and
    // losing the focus both give a hover event of one kind, and they add no recorded line.
    EXPECT_EQ(events.events, (std::vector<std::string>{"value1", "value2", "value4", "value1", "value2", "value4",
                                                       "Kv::CommandInputHoverEvent", "Kv::CommandInputHoverEvent"}));

    // The option is put in the group by hand under the name the button looks for, with true as its
    // default and set dynamically. After two presses the button stands at false, so storing it
    // must change the option's value to false and leave the default at true.
    auto* option = new Kr::Option<bool>("-Reset", {}, {}, true, Kv::UIRemLastSetValueOptionGroup::get());
    option->dynamicSetting(true);
    button->updateLastSetting();
    EXPECT_TRUE(option->defaultValue());
    EXPECT_FALSE(option->value());
}

// A companion of a bool choice that reads it as it goes with it finds it whole, with its value.
KV_TEST_IN_AN_INSTANCE(BoolValueSelectionTest, ACompanionFindsItWholeAsItGoes)
{
    using GoingWithItsChoice = GoingWithItsNotifier<Kv::BoolValueSelection>;
    // Added before the selection is made, so that the selection gets its companion from the start.
    GoingWithItsChoice::addForThisTest();
    Info info(L"Mirror", L"Mirror", static_cast<Kr::ImageSetResource*>(nullptr));
    std::unique_ptr<Kv::BoolValueSelection> selection(Kv::BoolValueSelection::make(3, &info));
    selection->value(true);
    bool value = false;
    bool read = false;
    // The raw pointer is captured because `unique_ptr::reset` clears its own pointer before it
    // deletes the object. Going through `selection` inside this call would find null.
    GoingWithItsChoice::asItGoes = [going = selection.get(), &value, &read] {
        value = going->value();
        read = true;
    };
    selection.reset();
    // Without this flag a companion that was never called would show up only as a wrong value, and
    // the cause would be hard to tell.
    EXPECT_TRUE(read) << "the road was reached";
    EXPECT_TRUE(value);
}

TEST(BoolValueSelectionTest, ItAnswersOnlyItsOwnIdListsNothingAndAlwaysNotifies)
{
    Info info(L"Mirror", L"Mirror", static_cast<Kr::ImageSetResource*>(nullptr));
    std::unique_ptr<Kv::BoolValueSelection> selection(Kv::BoolValueSelection::make(3, &info));
    // An object may answer for an interface it does not list: the list stays empty while the query
    // by its own id returns the selection. It is no command input either, so the query for that
    // base returns null.
    Kr::InterfaceList listed;
    selection->getInterfaces(listed);
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(selection->queryInterface(Kv::BoolValueSelection::interfaceId()), selection.get());
    EXPECT_TRUE(selection->isSameOrDerivedFrom(Kv::BoolValueSelection::interfaceId()));
    EXPECT_EQ(selection->queryInterface(Kv::CommandInputBase::interfaceId()), nullptr);

    // Both sets are heard in order. The first one gives false with no earlier value set and must
    // still reach the listener.
    std::vector<bool> heard;
    selection->valueNotification->subscribe(this, [&](bool value) { heard.push_back(value); });
    selection->value(false);
    selection->value(true);
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    EXPECT_EQ(selection->id(), 3);
    EXPECT_EQ(selection->info(), &info);
}

// --- Drop-down -------------------------------------------------------------------------------

// A companion of a drop-down that reads it as it goes with it, once the drop-down said goodbye, finds
// it whole, with its items and its destruction told, and one that then destroys it again frees it once.
KV_TEST_IN_AN_INSTANCE(DropDownValueCommandInputTest,
                       ACompanionThatReadsAndDestroysItAsItGoesFindsItWholeAndFreesItOnce)
{
    using GoingWithItsDropDown = GoingWithItsNotifier<DropDownValueCommandInput>;
    GoingWithItsDropDown::addForThisTest();
    SetHolder holder;
    auto* input = DropDownValueCommandInput::make(holder.set, 0, makeInfo(L"Mode"));
    ASSERT_NE(input, nullptr);
    // Stack items carry no deletion mark here, so the drop-down must leave them alone when it
    // goes.
    Info first(L"first", L"first", static_cast<Kr::ImageSetResource*>(nullptr));
    Info second(L"second", L"second", static_cast<Kr::ImageSetResource*>(nullptr));
    input->items({&first, &second});
    std::size_t items = 0;
    bool told = false;
    bool destroyed = false;
    // Runs while the drop-down is on its way out. The nested destroy must come back without
    // freeing it a second time, and `destroyed` is set only after that call, so it also proves
    // that the call returned. The results go into locals because the input cannot be read once the
    // outer destroy is done.
    GoingWithItsDropDown::asItGoes = [input, &items, &told, &destroyed] {
        items = input->items().size();
        told = input->destructionAnnounced();
        input->destroy();
        destroyed = true;
    };
    input->destroy();
    EXPECT_TRUE(destroyed) << "the road was reached";
    EXPECT_EQ(items, 2u);
    EXPECT_TRUE(told);
}

TEST(DropDownValueCommandInputTest, AnOwnedItemListedTwiceIsDeletedOnceAndNeverHandedOut)
{
    SetHolder holder;
    auto* input = DropDownValueCommandInput::make(holder.set, 0, makeInfo(L"Mode"));
    Info* twice = owned(L"twice");
    Info kept(L"kept", L"kept", static_cast<Kr::ImageSetResource*>(nullptr));
    // The owned item stands at both ends of the list with an unowned one between them, so deleting
    // entry by entry without looking for repeats would free it twice.
    input->items({twice, &kept, twice});
    input->selectedItem(twice, true);
    input->setItemEnabled(twice, false);
    ASSERT_EQ(input->getEnabledDisabledItem(), twice);

    // The new list leaves out `twice`, which is deleted. Every place that held its address has to
    // let go: the selection, the last enabled or disabled item and the disabled items. The value
    // is text of its own and keeps "twice".
    Info* next = owned(L"next");
    input->items({next, &kept});

    EXPECT_EQ(input->selectedItem(), nullptr);
    EXPECT_EQ(input->value(), L"twice");
    EXPECT_EQ(input->getEnabledDisabledItem(), nullptr);
    EXPECT_TRUE(input->disabledItems().empty());

    // `next` was already owned through the previous list and is listed again, so it has to survive
    // the replacement although the old list goes.
    input->items({next, next, &kept});
    input->setItemEnabled(next, false);
    // Clearing goes further than replacing: the value becomes empty as well, where a replacement
    // keeps the old text.
    input->clearItems();
    EXPECT_TRUE(input->disabledItems().empty());
    EXPECT_EQ(input->getEnabledDisabledItem(), nullptr);
    EXPECT_EQ(input->selectedItem(), nullptr);
    EXPECT_EQ(input->value(), L"");
    // Reading the unowned item after two lists that held it are gone checks that neither of them
    // deleted it.
    EXPECT_EQ(kept.key(), L"kept");
}

TEST(DropDownValueCommandInputTest, TheSelectionFollowsTheValueAndKeepsAnItemWithThatKey)
{
    RecordedSet recorded;
    auto* input = DropDownValueCommandInput::make(recorded.set, 0, makeInfo(L"Side"));
    recorded.start();
    Info* a = owned(L"a");
    Info* firstB = owned(L"b");
    Info* secondB = owned(L"b");
    input->items({a, firstB, secondB});

    // Two items share the key "b". Setting the value picks the first of them, unless the selected
    // item already has that key: after `secondB` is chosen, setting "b" again leaves it selected.
    input->value(L"b");
    EXPECT_EQ(input->selectedItem(), firstB);
    input->selectedItem(secondB, true);
    EXPECT_EQ(input->selectedItem(), secondB);
    input->value(L"b", true);
    EXPECT_EQ(input->selectedItem(), secondB);
    // No item has this key, so the selection stays on `secondB` while the value becomes "nothing"
    // and is recorded. Selection and value can therefore differ, and code that reads one must not
    // assume the other.
    input->value(L"nothing");
    EXPECT_EQ(input->selectedItem(), secondB);
    EXPECT_EQ(recorded.lines().back(), L"Commands.SetString Side nothing");

    // The log begins here, after the changes above. Picking `a` twice must give the same four
    // events both times, even though the second pick finds `a` selected already; notifyWhenClick
    // is switched on before that second pick.
    EventLog events(input);
    input->listSelectionChanged(a);
    input->notifyWhenClick(true);
    input->listSelectionChanged(a);
    EXPECT_EQ(input->value(), L"a");
    EXPECT_EQ(events.events,
              (std::vector<std::string>{"value1", "Kv::DropDownInputBeginValueChangeEvent", "value2", "value4",
                                        "value1", "Kv::DropDownInputBeginValueChangeEvent", "value2", "value4"}));
}

TEST(DropDownValueCommandInputTest, AStepRestoresOnlyAnItemTheListStillOffers)
{
    SetHolder holder;
    auto* input = DropDownValueCommandInput::make(holder.set, 0, makeInfo(L"Kind"));
    // No cache is handed out until caching at the step's end is switched on.
    EXPECT_TRUE(input->cacheStep(Kr::ITransactionStepCacher::eStepEnd).empty());
    input->cacheInputAtStepEnd(true);
    Info* round = owned(L"round");
    Info* flat = owned(L"flat");
    input->items({round, flat});
    input->selectedItem(round, true);
    const auto caches = input->cacheStep(Kr::ITransactionStepCacher::eStepEnd);
    ASSERT_EQ(caches.size(), 1u);

    // The cached item goes; a new item with its key takes its place.
    Info* newRound = owned(L"round");
    // `round` is missing from the new list and is deleted, so the pointer in the cache dangles and
    // must not be followed. The restore goes by the cached key "round" and arrives at `newRound`.
    input->items({newRound, flat});
    input->selectedItem(flat, true);
    input->restoreCache(caches.front());
    EXPECT_EQ(input->selectedItem(), newRound);
    // An item made at the cached item's address stands in the list with a key of its own: the item
    // listed with the cached key is taken, not it.
    auto reused = std::make_shared<Kv::DropDownInputCommandStepCache>(flat, input);
    // Overwriting the key gives a cache whose pointer is `flat`, which is in the list, and whose
    // key is "round". A match on the address alone would select `flat`.
    reused->selectedKey = L"round";
    input->selectedItem(flat, true);
    input->restoreCache(reused);
    EXPECT_EQ(input->selectedItem(), newRound);

    // No item with the key "round" is left, so restoring the earlier cache selects nothing. The
    // second restore passes a cache of the base type, with no item in it, and must be ignored. The
    // value stays "round", the text of the last item selected.
    input->items({owned(L"other")});
    ASSERT_EQ(input->selectedItem(), nullptr);
    input->restoreCache(caches.front());
    input->restoreCache(std::make_shared<Kr::TransactionStepUserCache>(input));
    EXPECT_EQ(input->selectedItem(), nullptr);
    EXPECT_EQ(input->value(), L"round");
}

TEST(DropDownValueCommandInputTest, ReportsOfTheListFireEventsAndChangeNothing)
{
    SetHolder holder;
    auto* input = DropDownValueCommandInput::make(holder.set, 0, makeInfo(L"List"));
    Info* item = owned(L"one");
    input->items({item});
    input->selectedItem(item, true);
    std::vector<bool> previews;
    EventLog events(input);
    // Each event adds one entry, so the order of the calls below can be read off the list.
    // `previews` is declared before the log that writes to it and so outlives it.
    events.onEvent = [&](Kv::CommandInputEvent* event) { previews.push_back(event->requiresPreview()); };

    input->focusOn(item);
    input->focusOff(item);
    input->prepareList();
    input->dropDownEditDeleteButtonClicked(item);
    input->dropDownItemAsButtonClicked();
    std::vector<Info*> offered;
    input->populateDropDownMRU(offered);

    // In call order: gaining focus, losing focus and opening the list ask for no preview; the edit
    // or delete button and the item used as a button do; asking for recent items does not.
    EXPECT_EQ(previews, (std::vector<bool>{false, false, false, true, true, false}));
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(input->selectedItem(), item);
    EXPECT_EQ(input->value(), L"one");
    // The separator text is matched whole and with its case: a small "s" or a trailing blank makes
    // it an ordinary item.
    EXPECT_TRUE(DropDownValueCommandInput::isItemUsedAsSeparator(L"eSeparator"));
    EXPECT_FALSE(DropDownValueCommandInput::isItemUsedAsSeparator(L"eseparator"));
    EXPECT_FALSE(DropDownValueCommandInput::isItemUsedAsSeparator(L"eSeparator "));
}

// --- Multi-select ----------------------------------------------------------------------------

namespace {

// The Infos come before the menu items built from them, because members are constructed in the
// order they are declared. The false given to each menu item leaves it owned by this struct, so an
// Entries must be declared before the set whose list uses it. One key contains quotes to test
// recording, and "x" is the beginning of "x-y" to test how remembered keys are told apart.
struct Entries {
    Info a{L"a", L"a", static_cast<Kr::ImageSetResource*>(nullptr)};
    Info b{L"needs \"care\"", L"b", static_cast<Kr::ImageSetResource*>(nullptr)};
    Info c{L"x-y", L"c", static_cast<Kr::ImageSetResource*>(nullptr)};
    Info d{L"x", L"d", static_cast<Kr::ImageSetResource*>(nullptr)};
    Kv::MenuItem first{a, false};
    Kv::MenuItem second{b, false};
    Kv::MenuItem third{c, false};
    Kv::MenuItem fourth{d, false};
};

} // namespace

TEST(MultiSelectCommandInputTest, AToggleIsRecordedWithItsEntryAndNoEntryMeansNoLine)
{
    Entries entries;
    RecordedSet recorded;
    auto* input = Kv::MultiSelectCommandInput::make(recorded.set, 0, makeInfo(L"Faces"));
    recorded.start();
    input->items({&entries.first, &entries.second});
    // Setting the value names no entry, so there is nothing to record.
    input->value(true);
    EXPECT_TRUE(recorded.lines().empty());

    entries.second.selected(true);
    input->onMenuItemSelectionChange(&entries.second);
    // The same entry is reported twice in the same state, and both reports are recorded; repeats
    // are not dropped.
    input->onMenuItemSelectionChange(&entries.second);
    ASSERT_EQ(recorded.lines().size(), 2u);
    // The line is split back into its parameters, so the quotes inside the key must survive being
    // written and read again as one parameter.
    EXPECT_EQ(replayedParameters(recorded.lines()[1]),
              (std::vector<std::wstring>{L"Commands.ChildItemSelect", L"Faces", L"needs \"care\"", L"1"}));
}

TEST(MultiSelectCommandInputTest, RememberedEntriesComeBackByTheirWholeKey)
{
    Entries entries;
    SetHolder holder;
    auto* input = Kv::MultiSelectCommandInput::make(holder.set, 0, makeInfo(L"Edges"));
    input->items({&entries.third, &entries.fourth});
    EXPECT_FALSE(input->restoreLastSetting());
    entries.third.selected(true);
    input->updateLastSetting();

    std::vector<std::pair<std::wstring, bool>> requests;
    // A restore does not tick entries by itself; it asks its listeners to, giving the entry and
    // the state wanted.
    input->itemSelectionNotification->subscribe(this, [&](Kv::MultiSelectCommandInput::MenuItemState state) {
        requests.emplace_back(state.item->key(), state.state);
    });
    EXPECT_TRUE(input->restoreLastSetting());
    // Only "x-y" was ticked. If keys were cut at the dash or compared by their beginning, "x"
    // would come back as ticked too.
    EXPECT_EQ(requests, (std::vector<std::pair<std::wstring, bool>>{{L"x-y", true}, {L"x", false}}));
}

TEST(MultiSelectCommandInputTest, ARestoreAsksForWhatWasRememberedAsItBeganWhateverAListenerRemembersMeanwhile)
{
    // The dialog applies the first request and remembers the list as it now stands, with entries
    // added: the restore still asks for each entry remembered before, once.
    Entries entries;
    SetHolder holder;
    auto* input = Kv::MultiSelectCommandInput::make(holder.set, 0, makeInfo(L"Edges"));
    input->items({&entries.first, &entries.second});
    entries.first.selected(true);
    input->updateLastSetting();
    std::vector<std::pair<std::wstring, bool>> requests;
    input->itemSelectionNotification->subscribe(this, [&](Kv::MultiSelectCommandInput::MenuItemState state) {
        requests.emplace_back(state.item->key(), state.state);
        // Only the first request changes anything. It enlarges the list from two entries to four
        // and overwrites the remembered setting while the restore is still under way, so the
        // restore has to work from what it read at the start. The result is two requests, and none
        // for "x-y" or "x".
        if (requests.size() > 1)
            return;
        input->items({&entries.first, &entries.second, &entries.third, &entries.fourth});
        input->updateLastSetting();
    });

    EXPECT_TRUE(input->restoreLastSetting());
    EXPECT_EQ(requests, (std::vector<std::pair<std::wstring, bool>>{{L"a", true}, {L"needs \"care\"", false}}));
}

TEST(MultiSelectCommandInputTest, AnOwnedEntryListedTwiceIsDeletedOnce)
{
    // Counts its own destruction through a reference, so the counter has to outlive the set that
    // may still hold the entry. The true passed to the base marks the entry as owned by the list.
    struct CountedItem : Kv::MenuItem {
        CountedItem(const Info& info, int& deletions)
            : Kv::MenuItem(info, true)
            , deletions(deletions)
        {
        }
        ~CountedItem() override { ++deletions; }
        int& deletions;
    };
    int deletions = 0;
    const Info info(L"loop", L"loop", static_cast<Kr::ImageSetResource*>(nullptr));
    SetHolder holder;
    auto* input = Kv::MultiSelectCommandInput::make(holder.set, 0, makeInfo(L"Loops"));
    auto* twice = new CountedItem(info, deletions);
    input->items({twice, twice});
    // Destroyed here and not left to the holder, because the count is checked before the holder
    // goes.
    input->destroy();
    EXPECT_EQ(deletions, 1);
}

TEST(MessageBoxCommandInputTest, ItStartsUnansweredAndStaysAsBegun)
{
    RecordedSet recorded;
    auto* input = Kv::MessageBoxCommandInput::make(recorded.set, 0, makeInfo(L"Warning"));
    recorded.start();
    // -1 stands for no answer yet. Giving an answer later changes only what is read back: no event
    // is fired and no line recorded.
    EXPECT_EQ(input->messageBoxResponse(), -1);
    ASSERT_NE(input->getMessage(), nullptr);
    EXPECT_FALSE(input->enabled());
    EventLog events(input);
    input->messageBoxResponse(2);
    EXPECT_EQ(input->messageBoxResponse(), 2);
    EXPECT_TRUE(events.events.empty());
    EXPECT_TRUE(recorded.lines().empty());
}

// --- Listeners that destroy a choice -----------------------------------------------------------

namespace {

/// What a choice tells its listeners.
enum class Told { Changed, Items, SelectedItem, ItemState, EnabledItem, EntrySelection, SelectionRefresh };

// The names are picked by the enumerator's position, so they must stay in the order of `Told`, one
// for each. Told::ItemState is 3 and gives "its items' states"; an enumerator added without a name
// would read past the end of the array.
const char* nameOf(Told told)
{
    constexpr const char* names[] = {"its change",
                                     "its items",
                                     "its selected item",
                                     "its items' states",
                                     "an item's enabling",
                                     "an entry's selection",
                                     "a refresh of its selection"};
    return names[static_cast<int>(told)];
}

/// Hears everything a drop-down or a multi-select tells: destroys it the first time it tells
/// `destroysOn`, or at once when that is none, and counts what it tells after that.
class Destroyer {
public:
    // Subscribes first and destroys last, so that with no `destroysOn` anything the choice tells
    // from its destruction on is counted too.
    Destroyer(std::optional<Told> destroysOn, Kv::CommandInputBase& choice)
        : m_destroysOn(destroysOn)
        , m_choice(choice)
    {
        // Builds a listener for one kind of news. It accepts any arguments and drops them, so the
        // same helper fits notifications with different signatures.
        const auto hear = [this](Told told) { return [this, told](auto&&...) { heard(told); }; };
        choice.changedNotification()->subscribe(this, hear(Told::Changed));
        if (auto* dropDown = dynamic_cast<DropDownValueCommandInput*>(&choice)) {
            dropDown->itemsNotification->subscribe(this, hear(Told::Items));
            dropDown->selectedItemNotification->subscribe(this, hear(Told::SelectedItem));
            dropDown->itemStateNotification->subscribe(this, hear(Told::ItemState));
            dropDown->enabledDisabledItemNotification->subscribe(this, hear(Told::EnabledItem));
        }
        if (auto* list = dynamic_cast<Kv::MultiSelectCommandInput*>(&choice)) {
            list->itemsNotification->subscribe(this, hear(Told::Items));
            list->itemSelectionNotification->subscribe(this, hear(Told::EntrySelection));
            list->itemEnablingNotification->subscribe(this, hear(Told::EnabledItem));
            list->selectionRefreshNotification->subscribe(this, hear(Told::SelectionRefresh));
        }
        if (!destroysOn) {
            m_destroyed = true;
            choice.destroy();
        }
    }

    bool destroyed() const { return m_destroyed; }
    int toldAfterwards() const { return m_toldAfterwards; }

private:
    // The flag is set before the destroy call: news sent during the destruction then counts as
    // told afterwards and does not destroy the choice again. With an empty `m_destroysOn` the
    // comparison is never true, and the flag is already set by the constructor.
    void heard(Told told)
    {
        if (m_destroyed) {
            ++m_toldAfterwards;
        } else if (told == m_destroysOn) {
            m_destroyed = true;
            m_choice.destroy();
        }
    }

    std::optional<Told> m_destroysOn;
    Kv::CommandInputBase& m_choice;
    bool m_destroyed = false;
    int m_toldAfterwards = 0;
};

// Casts to a reference, so a road paired with the wrong kind of choice throws `std::bad_cast`
// instead of going on with a null pointer. listOf does the same for lists.
DropDownValueCommandInput& dropDownOf(Kv::CommandInputBase& choice)
{
    return dynamic_cast<DropDownValueCommandInput&>(choice);
}

Kv::MultiSelectCommandInput& listOf(Kv::CommandInputBase& choice)
{
    return dynamic_cast<Kv::MultiSelectCommandInput&>(choice);
}

/// Owned items "a" and "b", "a" chosen.
Kv::CommandInputBase* chosenDropDown(Kv::CommandInputSet* set)
{
    auto* input = DropDownValueCommandInput::make(set, 0, makeInfo(L"Side"));
    input->items({owned(L"a"), owned(L"b")});
    // Something has to be selected, or the roads that select none, empty the list or clear it
    // would have no change to tell.
    input->selectedItem(input->items().front(), true);
    return input;
}

/// Owned entries "a", ticked, and "b", as remembered.
Kv::CommandInputBase* rememberedList(Kv::CommandInputSet* set)
{
    auto* input = Kv::MultiSelectCommandInput::make(set, 0, makeInfo(L"Edges"));
    const Info a(L"a", L"a", static_cast<Kr::ImageSetResource*>(nullptr));
    const Info b(L"b", L"b", static_cast<Kr::ImageSetResource*>(nullptr));
    input->items({new Kv::MenuItem(a, true), new Kv::MenuItem(b, true)});
    input->items().front()->selected(true);
    // Stores the ticks of both entries, which gives the road that restores them something to ask
    // for.
    input->updateLastSetting();
    return input;
}

Kv::CommandInputBase* emptyList(Kv::CommandInputSet* set)
{
    return Kv::MultiSelectCommandInput::make(set, 0, makeInfo(L"Loops"));
}

// Runs on a list that is destroyed before it starts or during the first call. The list must still
// take the entry, since `front()` on an empty vector is undefined, while the tick and the enabling
// that follow must reach no listener.
void takeTickAndEnableEntries(Kv::CommandInputBase& choice)
{
    Kv::MultiSelectCommandInput& list = listOf(choice);
    const Info d(L"d", L"d", static_cast<Kr::ImageSetResource*>(nullptr));
    list.items({new Kv::MenuItem(d, true)});
    list.selectItem(list.items().front(), true, true);
    list.enableItem(list.items().front(), false);
}

struct ChoiceRoad {
    const char* name;
    /// None for a choice destroyed before the road.
    std::optional<Told> destroysOn;
    /// One call of the choice, which keeps the choice itself; after a road of several calls the
    /// caller goes on with the choice, so it keeps it.
    bool oneCall;
    // Plain function pointers, so the lambdas in the table cannot capture; whatever a road needs
    // it gets from the choice it is given.
    Kv::CommandInputBase* (*make)(Kv::CommandInputSet*);
    void (*drive)(Kv::CommandInputBase&);
};

// A road must really tell the news it names, otherwise the choice is never destroyed and the test
// fails on that. The same call may appear twice with different news, as replacing the items does,
// because the destruction then falls at another point inside that call.
const ChoiceRoad choiceRoads[] = {
    {"selecting an item", Told::Changed, true, chosenDropDown,
     [](Kv::CommandInputBase& c) { dropDownOf(c).selectedItem(dropDownOf(c).items().back(), true); }},
    {"selecting none", Told::Changed, true, chosenDropDown,
     [](Kv::CommandInputBase& c) { dropDownOf(c).selectedItem(nullptr, true); }},
    {"replacing the items", Told::ItemState, true, chosenDropDown,
     [](Kv::CommandInputBase& c) { dropDownOf(c).items({owned(L"c")}); }},
    {"replacing the items", Told::Items, true, chosenDropDown,
     [](Kv::CommandInputBase& c) { dropDownOf(c).items({owned(L"c")}); }},
    {"emptying the items", Told::Changed, true, chosenDropDown,
     [](Kv::CommandInputBase& c) { dropDownOf(c).items(std::vector<Info*>()); }},
    {"disabling an item", Told::EnabledItem, true, chosenDropDown,
     [](Kv::CommandInputBase& c) { dropDownOf(c).setItemEnabled(dropDownOf(c).items().back(), false); }},
    {"clearing the items", Told::Changed, true, chosenDropDown,
     [](Kv::CommandInputBase& c) { dropDownOf(c).clearItems(); }},
    {"restoring a step", Told::Changed, true, chosenDropDown,
     [](Kv::CommandInputBase& c) {
         DropDownValueCommandInput& dropDown = dropDownOf(c);
         dropDown.cacheInputAtStepEnd(true);
         // The cache names "b" while "a" is selected, so the restore has a change to make and to
         // tell.
         dropDown.restoreCache(std::make_shared<Kv::DropDownInputCommandStepCache>(dropDown.items().back(), &dropDown));
     }},
    {"taking items, then selecting one", Told::Items, false, chosenDropDown,
     [](Kv::CommandInputBase& c) {
         DropDownValueCommandInput& dropDown = dropDownOf(c);
         // The choice is destroyed inside this call, once it tells its new items, and the next
         // line reads those items again. They must still be there, yet selecting one of them must
         // have no effect.
         dropDown.items({owned(L"c"), owned(L"d")});
         dropDown.selectedItem(dropDown.items().back(), true);
         EXPECT_EQ(dropDown.selectedItem(), nullptr) << "the old choice went with its list, and nothing took its place";
     }},
    {"taking items, then selecting one", std::nullopt, false, chosenDropDown,
     [](Kv::CommandInputBase& c) {
         DropDownValueCommandInput& dropDown = dropDownOf(c);
         dropDown.items({owned(L"c"), owned(L"d")});
         dropDown.selectedItem(dropDown.items().back(), true);
         // Refused like the selection before it: on a destroyed drop-down the item goes on
         // counting as enabled.
         dropDown.setItemEnabled(dropDown.items().front(), false);
         EXPECT_EQ(dropDown.selectedItem(), nullptr);
         EXPECT_TRUE(dropDown.itemEnabled(dropDown.items().front()));
     }},
    {"restoring the remembered entries", Told::EntrySelection, true, rememberedList,
     [](Kv::CommandInputBase& c) { listOf(c).restoreLastSetting(); }},
    {"taking entries, then ticking and enabling them", Told::Items, false, emptyList, takeTickAndEnableEntries},
    {"taking entries, then ticking and enabling them", std::nullopt, false, emptyList, takeTickAndEnableEntries},
    {"refreshing the selection", std::nullopt, false, rememberedList,
     [](Kv::CommandInputBase& c) { listOf(c).selectItemNotification(); }},
};

} // namespace

TEST(ChoiceLifetimeTest, AChoiceThatAListenerDestroysOnItsWayTellsNothingMoreAndLetsGoOfItsItems)
{
    for (const ChoiceRoad& road : choiceRoads)
        for (const bool keptByTheCaller : {false, true}) {
            // After the first call of such a road the choice would be freed and the next call
            // would use it, so these roads run only when the caller keeps it. Nine of the fourteen
            // roads are single calls and run both ways, five run once, which makes 23 passes.
            if (!road.oneCall && !keptByTheCaller)
                continue;
            SCOPED_TRACE(std::string(road.name) + ", destroyed "
                         + (road.destroysOn ? std::string("as it tells ") + nameOf(*road.destroysOn) : "before")
                         + (keptByTheCaller ? ", kept by its caller" : ""));
            SetHolder holder;
            Kv::CommandInputBase* choice = road.make(holder.set);
            // Holds the choice alive past its destruction. It has to be in place before the
            // Destroyer is made, because with nothing to wait for the Destroyer destroys the
            // choice in its constructor.
            std::optional<Kv::Lifetime::Call> kept;
            if (keptByTheCaller)
                kept.emplace(*choice);
            Destroyer destroyer(road.destroysOn, *choice);

            road.drive(*choice);

            EXPECT_TRUE(destroyer.destroyed());
            EXPECT_EQ(destroyer.toldAfterwards(), 0) << "the choice told something after its goodbye";
            EXPECT_EQ(holder.set->getInputCount(), 0);
            // Only a kept choice may still be read here; in the other passes the pointer is
            // already dangling.
            if (kept) {
                EXPECT_TRUE(choice->destroyed());
                kept.reset();
            }
        }
}

TEST(ChoiceLifetimeTest, WhoHearsARequestAfterAListenerDestroyedTheListStillFindsItsEntries)
{
    // The dialog applies each request to the entries it names. A listener heard before it destroys
    // the list, whose owned entries go with it once the request has reached everyone.
    using Kv::MultiSelectCommandInput;
    // `listen` subscribes under the address it is given, which lets two listeners hear the same
    // notification side by side. The inner lambdas copy `heard`, since the parameter ends when
    // `listen` returns.
    struct Request {
        const char* name;
        void (*listen)(MultiSelectCommandInput&, const void* site, std::function<void()> heard);
        void (*drive)(MultiSelectCommandInput&);
    };
    const Request requests[] = {
        {"a new list",
         [](MultiSelectCommandInput& list, const void* site, std::function<void()> heard) {
             list.itemsNotification->subscribe(site, [heard](const std::vector<Kv::MenuItem*>&) { heard(); });
         },
         [](MultiSelectCommandInput& list) {
             const Info b(L"b", L"b", static_cast<Kr::ImageSetResource*>(nullptr));
             // The new list keeps the entry "a" and adds "b", so the old entry must survive the
             // change of lists.
             list.items({list.items().front(), new Kv::MenuItem(b, true)});
         }},
        {"a selection",
         [](MultiSelectCommandInput& list, const void* site, std::function<void()> heard) {
             list.itemSelectionNotification->subscribe(site,
                                                       [heard](MultiSelectCommandInput::MenuItemState) { heard(); });
         },
         [](MultiSelectCommandInput& list) { list.selectItem(L"a", true); }},
        {"an enabling",
         [](MultiSelectCommandInput& list, const void* site, std::function<void()> heard) {
             list.itemEnablingNotification->subscribe(site,
                                                      [heard](MultiSelectCommandInput::MenuItemState) { heard(); });
         },
         [](MultiSelectCommandInput& list) { list.enableItem(list.items().front(), false); }},
        {"a refresh",
         [](MultiSelectCommandInput& list, const void* site, std::function<void()> heard) {
             list.selectionRefreshNotification->subscribe(site, [heard](bool) { heard(); });
         },
         [](MultiSelectCommandInput& list) { list.selectItemNotification(); }},
    };
    for (const Request& request : requests) {
        SCOPED_TRACE(request.name);
        SetHolder holder;
        auto* list = MultiSelectCommandInput::make(holder.set, 0, makeInfo(L"Edges"));
        const Info a(L"a", L"a", static_cast<Kr::ImageSetResource*>(nullptr));
        list->items({new Kv::MenuItem(a, true)});
        // These two serve only as two different addresses to subscribe under; their value is not
        // used.
        const int destroyer = 0;
        const int dialog = 0;
        std::wstring keys;
        request.listen(*list, &destroyer, [list] { list->destroy(); });
        // Runs after the list was destroyed by the listener before it. It reads the list and
        // writes to its entries, so both have to stay in memory until the notification has gone
        // round.
        request.listen(*list, &dialog, [list, &keys] {
            for (Kv::MenuItem* item : list->items()) {
                item->selected(true);
                keys += item->key();
            }
        });

        request.drive(*list);

        // Keys are gathered only if the second listener was called and still found entries, so
        // this one check covers both.
        EXPECT_FALSE(keys.empty());
        EXPECT_EQ(holder.set->getInputCount(), 0);
    }
}

TEST(DropDownValueCommandInputTest, AListenerThatReplacesTheNewListLeavesEachOwnedItemDeletedOnce)
{
    struct CountedItem : Info {
        CountedItem(const std::wstring& key, int& deletions)
            : Info(key, key, static_cast<Kr::ImageSetResource*>(nullptr))
            , deletions(deletions)
        {
            // Hands the item to whichever list holds it. Without the mark no list would delete it
            // and the count would stay at 0.
            markAsNeedingDeletion(true);
        }
        ~CountedItem() override { ++deletions; }
        int& deletions;
    };
    using NewItem = std::function<Info*(const std::wstring&)>;
    // A listener of the new list replaces it on the way, once. Each owned item goes once: what the
    // new list took over goes with it, and what a nested replacement deleted is not deleted again.
    struct Road {
        const char* name;
        /// Whether the new list also holds the old list's item.
        bool newListKeepsTheOld;
        void (*replace)(DropDownValueCommandInput& input, Info* old, const NewItem& item);
        // How many items the list holds once the outer replacement has returned; the listener's
        // list must stand, not the one the outer call was given.
        std::size_t itemsLeft;
    };
    // In the first road the list {old, new} is cleared on the way, which deletes both: 2 deletions
    // and 0 items left. In the second the list {new} gives way to {old}, which deletes `new`, and
    // then to {later}, which deletes `old`: again 2, with `later` still listed. The outer call
    // resumes after that and must not delete either of them again.
    const Road roads[] = {
        {"empties it", true, [](DropDownValueCommandInput& input, Info*, const NewItem&) { input.clearItems(); }, 0},
        {"gives the old list back, then lets go of it", false,
         [](DropDownValueCommandInput& input, Info* old, const NewItem& item) {
             input.items({old});
             input.items({item(L"later")});
         },
         1},
    };
    enum class Hears { ItemStates, Items };
    for (const Road& road : roads)
        for (const Hears hears : {Hears::ItemStates, Hears::Items}) {
            SCOPED_TRACE(std::string(road.name) + (hears == Hears::Items ? ", told the items" : ", told their states"));
            // Declared before the holder because items still listed at the end, such as "later",
            // add to it when the set goes.
            int deletions = 0;
            const NewItem item = [&deletions](const std::wstring& key) { return new CountedItem(key, deletions); };
            SetHolder holder;
            auto* input = DropDownValueCommandInput::make(holder.set, 0, makeInfo(L"Mode"));
            Info* old = item(L"old");
            input->items({old});
            bool once = true;
            const auto replace = [&] {
                // The replacement tells the listeners again from inside. Turning `once` off before
                // calling it keeps the listener from replacing the list without end.
                if (std::exchange(once, false))
                    road.replace(*input, old, item);
            };
            // Subscribed after the old list is in place, so the first thing heard is the
            // replacement under test.
            if (hears == Hears::Items)
                input->itemsNotification->subscribe(this, [&](const std::vector<Info*>&) { replace(); });
            else
                input->itemStateNotification->subscribe(this, [&](bool) { replace(); });

            input->items(road.newListKeepsTheOld ? std::vector<Info*>{old, item(L"new")}
                                                 : std::vector<Info*>{item(L"new")});

            EXPECT_EQ(input->items().size(), road.itemsLeft);
            EXPECT_EQ(deletions, 2) << "the old item and the new one, once each";
        }
}

TEST(ChoiceLifetimeTest, ASiteToldOfAReportAfterOneThatDestroyedTheDropDownFindsItDestroyed)
{
    // The command hears of the drop-down and destroys it, or the whole set; a site that hears of
    // every input's events is told next, and goes no further on an input that answers it was
    // destroyed. The input is freed once the report has reached everyone.
    using Report = void (*)(DropDownValueCommandInput&, Info*);
    // One report each, nine in all; run with the input destroyed and again with the whole set
    // destroyed, they make 18 passes.
    const std::pair<const char*, Report> reports[] = {
        {"hovering", [](DropDownValueCommandInput& d, Info* item) { d.focusOn(item); }},
        {"leaving", [](DropDownValueCommandInput& d, Info* item) { d.focusOff(item); }},
        {"opening the list", [](DropDownValueCommandInput& d, Info*) { d.prepareList(); }},
        {"closing the list", [](DropDownValueCommandInput& d, Info*) { d.dropDownMenuCanceled(); }},
        {"a push button", [](DropDownValueCommandInput& d, Info* item) { d.dropDownPushButtonClicked(item); }},
        {"an edit or delete button",
         [](DropDownValueCommandInput& d, Info* item) { d.dropDownEditDeleteButtonClicked(item); }},
        {"an item used as a button", [](DropDownValueCommandInput& d, Info*) { d.dropDownItemAsButtonClicked(); }},
        {"asking for recent commands",
         [](DropDownValueCommandInput& d, Info*) {
             // The call fills a vector it is given, so the road needs one of its own; what ends up
             // in it is not checked.
             std::vector<Info*> offered;
             d.populateDropDownMRU(offered);
         }},
        {"a recent command", [](DropDownValueCommandInput& d, Info*) { d.triggerDropDownMRU(L"Reset", L"Reset"); }},
    };
    for (const auto& [name, report] : reports)
        for (const bool theWholeSet : {false, true}) {
            SCOPED_TRACE(std::string(name) + (theWholeSet ? ", the whole set destroyed" : ""));
            // Made by hand and not through a holder, because in half of the passes the listener
            // destroys the set and a holder would be left with a dangling pointer.
            Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
            auto* input = DropDownValueCommandInput::make(set, 0, makeInfo(L"List"));
            input->items({owned(L"one")});
            EventLog command(input);
            command.onEvent = [=](Kv::CommandInputEvent*) {
                if (theWholeSet)
                    set->destroy();
                else
                    input->destroy();
            };
            EventLog everyInput;
            // Starts at false, so the test also fails if the second site is never told.
            bool toldDestroyed = false;
            everyInput.onEvent = [&](Kv::CommandInputEvent* event) {
                // This question comes first, because the input may be asked for its set only while
                // it has not been destroyed.
                toldDestroyed = event->isCommandInputDestroyed();
                if (!toldDestroyed) {
                    EXPECT_EQ(event->commandInput()->commandInputSet(), set);
                }
            };

            report(*input, input->items().front());

            EXPECT_TRUE(toldDestroyed);
            // By now `input` is only an address and must not be read through. It is no longer
            // waiting, so the freeing was not put off beyond the end of the report.
            EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(input));
            // When the listener destroyed only the input, the set is still alive: it must be
            // empty, and it has to be destroyed here. In the other case it is already gone and may
            // not be touched.
            if (!theWholeSet) {
                EXPECT_EQ(set->getInputCount(), 0);
                set->destroy();
            }
        }
}
