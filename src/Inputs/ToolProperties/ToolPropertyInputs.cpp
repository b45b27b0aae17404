// How a tool-properties panel turns properties into inputs, and carries values both ways.

#include "Inputs/ToolProperties/ToolPropertiesCommandInput.h"

#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Common/Info/ToolTipInfo.h"
#include "Common/Menus/MenuItem.h"
#include "Foundation/AppLog.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/DropDownInputEvents.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/Choices/MultiSelectCommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/CommandInputUIData.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/Ranges/RangeCommandInputUIData.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Tables/TableCIWrapper.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Text/SeparatorCommandInput.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/Text/TabBarCommandInput.h"
#include "Inputs/TextArea/TextAreaCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Units/Tolerance.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Kv {

namespace {

/// Counts one level of a nesting for its own life.
class DepthScope {
public:
    explicit DepthScope(int& depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& m_depth;
};

constexpr std::uint8_t groupInputId = 255;
constexpr auto propertyGroupBehaviour = static_cast<CommandInputGroup::EGroupBehaviour>(17);
constexpr auto menuPresentationStyle = static_cast<CommandInputUIData::EPresentationStyle>(2);

Info* separatorInfo()
{
    static Info* const info = new Info(L"infoSeparator", localizedString("SeparatorInput", "Separator"), nullptr);
    return info;
}

ToolTipInfo tooltipOf(const std::wstring& text, const std::wstring& description)
{
    return ToolTipInfo(text, description, nullptr, "", ToolTipFormatAuto);
}

bool keyIs(const CommandInputBase* input, const std::wstring& key)
{
    return input && input->info() && input->info()->key() == key;
}

void addTo(CommandInputGroupBase* container, CommandInputBase* item)
{
    if (container && item)
        container->addGroupItem(item, false, -1);
}

// The input itself, or the group that holds it.
CommandInputBase* outermost(CommandInputBase* input)
{
    return input->commandInputGroup() ? static_cast<CommandInputBase*>(input->commandInputGroup()) : input;
}

// A real-value input shows whole numbers without exponent.
void showWholeNumbers(RealValueCommandInput* input)
{
    auto settings = input->unitDisplaySettings();
    settings.generalPrecision(0);
    settings.scientificNotation(false);
    input->unitDisplaySettings(settings);
}

} // namespace

template <class T, class Sink>
void ToolPropertiesCommandInput::bindValue(const Kr::IToolProperty* property, Sink sink)
{
    if (!m_set || !property)
        return;
    auto* typed = m_set->getTypedProperty<T>(property->id());
    if (!typed)
        return;
    typed->bindT([this, sink](const T& value, const std::wstring& id) { (this->*sink)(value, id); });
    rememberBinding(typed);
}

template <class Input>
Input* ToolPropertiesCommandInput::findInput(const std::wstring& key) const
{
    for (CommandInputBase* input : getAllToolPropertyCommandInputs())
        if (auto* typed = dynamic_cast<Input*>(input); typed && keyIs(typed, key))
            return typed;
    return nullptr;
}

TabBarCommandInput* ToolPropertiesCommandInput::firstTabBar() const
{
    for (CommandInputBase* input : m_toolPropertyInputs)
        if (auto* tabBar = dynamic_cast<TabBarCommandInput*>(input))
            return tabBar;
    return nullptr;
}

TabCommandInput* ToolPropertiesCommandInput::chooseTab(const Kr::IToolProperty* first, bool context,
                                                       TabBarCommandInput* tabBar, TabCommandInput* current) const
{
    if (tabBar) {
        if (current && keyIs(current, first->tabKey()))
            return current;
        return tabBar->tabKey(first->tabKey());
    }
    if (context && !first->tabKey().empty())
        if (TabBarCommandInput* found = firstTabBar())
            return found->tabKey(first->tabKey());
    return current;
}

void ToolPropertiesCommandInput::createCommandInputsFromToolProperties(
    CommandInputSet* set, const std::vector<Kr::ToolPropertySet::Row>& rows, bool context)
{
    // Each input made, and each addition to a tab or a group, reaches listeners that may close the
    // panel, destroy the set, or destroy an input, tab bar, tab or group that the layout goes on
    // with. The walk keeps all of these until the layout ends: one destroyed takes nothing more,
    // and the layout stops once the panel or the set went, or once the panel replaced the context
    // set it builds by a newer one.
    Lifetime::Walk<CommandInputBase> kept(*this);
    const MaybeCall keptSet(set);
    const bool replaceable = context && set == m_ownedContextSet;
    const auto goesOn = [this, set, replaceable, &kept, &keptSet] {
        return kept.walkerLives() && !keptSet.destroyed() && !(replaceable && m_ownedContextSet != set);
    };
    const auto lives = [](const CommandInputBase* input) { return input && !input->destroyed(); };
    std::uint8_t id = 1;
    TabBarCommandInput* tabBar = nullptr;
    TabCommandInput* tab = nullptr;
    std::uint16_t previousSection = Kr::IToolProperty::noSection;
    std::wstring previousGroup;
    // Those listeners may also add rows to the set, or give it new context rows, which moves the
    // rows in memory: the layout steps by index over the rows as they are at each step, and takes
    // a copy of each. Rows added on the way are laid out too.
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Kr::ToolPropertySet::Row row = rows[index];
        if (row.empty() || !row.front())
            continue;
        const Kr::IToolProperty* first = row.front();
        if (first->type() == Kr::IToolProperty::eTabs) {
            if (auto* made =
                    dynamic_cast<TabBarCommandInput*>(createCommandInputForToolProperty(first, set, id, context, kept)))
                tabBar = made;
            if (!goesOn())
                return;
            continue;
        }
        tab = chooseTab(first, context, lives(tabBar) ? tabBar : nullptr, lives(tab) ? tab : nullptr);
        kept.keep(tab);

        const std::uint16_t section = first->sectionNumber();
        if (previousGroup.empty() && previousSection != Kr::IToolProperty::noSection
            && section != Kr::IToolProperty::noSection && previousSection != section) {
            auto* separator = SeparatorCommandInput::make(set, id, separatorInfo());
            if (!goesOn())
                return;
            if (lives(separator) && lives(tab))
                addTo(tab, separator);
            if (!goesOn())
                return;
        }
        previousGroup = first->groupName();
        previousSection = section;

        CommandInputGroup* group = nullptr;
        if (!first->groupName().empty()) {
            Info* info = m_adapter ? m_adapter->getGroupInfo(first->groupName(), first) : nullptr;
            if (!goesOn())
                return;
            if (!info)
                info = new Info(first->groupName(),
                                m_set ? m_set->groupDisplayName(first->groupName()) : first->groupName(), nullptr);
            info->markAsNeedingDeletion(true);
            group = CommandInputGroup::makeGroup(set, groupInputId, info, propertyGroupBehaviour);
            kept.keep(group);
            if (!goesOn())
                return;
            if (lives(group) && !context) {
                m_groupsByName[first->groupName()] = group;
                hearLeavingOf(set);
            }
            if (lives(group) && lives(tab))
                addTo(tab, group);
            if (!goesOn())
                return;
        }

        for (const Kr::IToolProperty* property : row) {
            if (!property || property->type() == Kr::IToolProperty::eTabs)
                continue;
            CommandInputBase* input = createCommandInputForToolProperty(property, set, id, context, kept);
            if (!goesOn())
                return;
            if (!input)
                continue;
            if (group) {
                if (lives(group))
                    addTo(group, input);
            } else if (lives(tab)) {
                addTo(tab, outermost(input));
            }
            if (!goesOn())
                return;
        }
    }
}

CommandInputBase* ToolPropertiesCommandInput::createCommandInputForToolProperty(const Kr::IToolProperty* property,
                                                                                CommandInputSet* set, std::uint8_t& id,
                                                                                bool context,
                                                                                Lifetime::Walk<CommandInputBase>& kept)
{
    if (!property || property->type() < Kr::IToolProperty::eAction || property->type() > Kr::IToolProperty::eString)
        return nullptr;
    const bool isTable = property->type() == Kr::IToolProperty::eTable;
    Info* info = isTable ? nullptr : getInfo(property->id(), property);

    property->bindTooltipChangedEvent(
        [this](const std::wstring& key, const std::wstring& text, const std::wstring& description) {
            tooltipChangedSink(key, text, description);
        });
    property->bindPropertyEnabledEvent(
        [this](bool enabled, const std::wstring& key, const std::wstring& text, const std::wstring& description) {
            propertyEnabledSink(enabled, key, text, description);
        });
    rememberBinding(property);

    CommandInputBase* input = makeInputOfKind(property, set, id, info, context, kept);
    if (info)
        info->deleteIfNecessary();
    // An input destroyed as it was made, or made for a panel that a listener closed meanwhile, is
    // never handed on: it goes with its set.
    if (!input || input->destroyed() || destroyed())
        return nullptr;
    if (!context) {
        m_toolPropertyInputs.push_back(input);
        hearLeavingOf(set);
    }
    CommandInputEventSource::get().subscribe(this, input);
    return input;
}

CommandInputBase* ToolPropertiesCommandInput::makeInputOfKind(const Kr::IToolProperty* property, CommandInputSet* set,
                                                              std::uint8_t& id, Info*& info, bool context,
                                                              Lifetime::Walk<CommandInputBase>& kept)
{
    const std::wstring& key = property->id();
    // What a make hands back took the Info over, and so did an input destroyed with its set as it
    // was made. The walk keeps the input while it is set up, whatever the set-up's listeners do.
    const auto taken = [&info, &kept](auto* input) {
        info = nullptr;
        kept.keep(input);
        return input;
    };
    switch (property->type()) {
    case Kr::IToolProperty::eAction: {
        auto* input = taken(MultiSelectCommandInput::make(set, id++, info));
        if (!input)
            return nullptr;
        std::vector<MenuItem*> items;
        if (const auto* action = m_set ? m_set->getTypedProperty<Kr::ActionProperty>(key) : nullptr)
            for (const auto& entry : action->value().items) {
                Info* itemInfo = getInfo(entry.id, property);
                auto* item = new MenuItem(*itemInfo, true);
                itemInfo->deleteIfNecessary();
                items.push_back(item);
            }
        input->items(items);
        for (MenuItem* item : items)
            input->selectItem(item, false, true);
        if (auto uiData = CommandInputUIData::make(input))
            uiData->presentationStyle(menuPresentationStyle);
        bindValue<Kr::ActionProperty>(property, &ToolPropertiesCommandInput::actionPropValueChangeSink);
        return input;
    }
    case Kr::IToolProperty::eBool: {
        auto* input = taken(BoolValueCommandInput::make(set, id++, info));
        if (!input)
            return nullptr;
        if (const auto* typed = m_set ? m_set->getTypedProperty<bool>(key) : nullptr)
            input->value(typed->value());
        if (std::find(m_withoutTranscript.begin(), m_withoutTranscript.end(), key) != m_withoutTranscript.end())
            input->enableTranscript(false);
        if (property->disabled())
            input->disable();
        bindValue<bool>(property, &ToolPropertiesCommandInput::boolPropValueChangeSink);
        return input;
    }
    case Kr::IToolProperty::eDouble: {
        auto* input = taken(RealValueCommandInput::make(set, id++, info, nullptr, true));
        if (!input)
            return nullptr;
        if (const auto* typed = m_set ? m_set->getTypedProperty<double>(key) : nullptr)
            input->value(typed->value());
        bindValue<double>(property, &ToolPropertiesCommandInput::doublePropValueChangeSink);
        return input;
    }
    case Kr::IToolProperty::eFloat: {
        const auto* typed = m_set ? m_set->getTypedProperty<float>(key) : nullptr;
        if (!typed)
            return nullptr;
        CommandInputBase* made = nullptr;
        if (!typed->ranged()) {
            auto* input = taken(RealValueCommandInput::make(set, id++, info, nullptr, true));
            if (!input)
                return nullptr;
            input->readOnly(typed->readOnly());
            input->value(static_cast<double>(typed->value()));
            made = input;
        } else {
            auto* input = RangeCommandFloatInput::make(set, id++, info, typed->minValue(), typed->maxValue(),
                                                       typed->value(), nullptr);
            // A range it refuses is never made, and leaves the Info to the panel.
            if (input || set->destroyed())
                taken(input);
            if (!input)
                return nullptr;
            const SliderControlAppearance appearance(false, 0, 0, 50, 0, true, true, false);
            if (auto uiData = RangeCommandFloatInputUIData::make(input))
                uiData->makeSliderFloatControl(&appearance);
            made = input;
        }
        bindValue<float>(property, &ToolPropertiesCommandInput::floatPropValueChangeSink);
        return made;
    }
    case Kr::IToolProperty::eInt: {
        auto* input = taken(RealValueCommandInput::make(set, id++, info, nullptr, true));
        if (!input)
            return nullptr;
        showWholeNumbers(input);
        input->postiveIntValuesOnly(true);
        if (const auto* typed = m_set ? m_set->getTypedProperty<int>(key) : nullptr) {
            input->readOnly(typed->readOnly());
            input->enableTranscript(false);
            input->value(static_cast<double>(typed->value()));
        }
        bindValue<int>(property, &ToolPropertiesCommandInput::intPropValueChangeSink);
        return input;
    }
    case Kr::IToolProperty::eOptions: {
        auto* input = taken(DropDownValueCommandInput::make(set, id++, info));
        if (!input)
            return nullptr;
        std::vector<Info*> items;
        Info* selected = nullptr;
        std::wstring selectedId;
        if (const auto* options = m_set ? m_set->getTypedProperty<Kr::OptionsProperty>(key) : nullptr)
            for (const auto& option : options->value().options) {
                auto* item = new Info(option.id, option.name, option.icon);
                item->markAsNeedingDeletion(true);
                items.push_back(item);
                if (option.id == options->value().selectedOptionId) {
                    selected = item;
                    selectedId = option.id;
                }
            }
        input->items(items);
        // A listener of the list may replace it, deleting the option chosen here: the option
        // listed with its id is chosen then.
        if (selected)
            input->selectListed(selected, selectedId, true);
        bindValue<Kr::OptionsProperty>(property, &ToolPropertiesCommandInput::optionsPropValueChangeSink);
        return input;
    }
    case Kr::IToolProperty::eTabs: {
        auto* input = taken(TabBarCommandInput::make(set, id++, info, false));
        if (!input)
            return nullptr;
        if (const auto* tabs = m_set ? m_set->getTypedProperty<Kr::TabsProperty>(key) : nullptr) {
            std::wstring current;
            for (const auto& entry : tabs->value().tabs) {
                auto* tabInfo = new Info(entry.id, entry.name, nullptr);
                tabInfo->markAsNeedingDeletion(true);
                input->addTab(id++, tabInfo, true, false);
                if (entry.id == tabs->value().currentTabId)
                    current = entry.id;
            }
            if (!current.empty())
                input->currentTab(current);
        }
        bindValue<Kr::TabsProperty>(property, &ToolPropertiesCommandInput::tabsPropValueChangeSink);
        return input;
    }
    case Kr::IToolProperty::eTable: {
        std::shared_ptr<TableCIWrapper> wrapper =
            m_adapter ? m_adapter->createTableCIWrapper(set, this, property) : nullptr;
        if (!wrapper) {
            Kr::bugAlertInternal("pTableWrapper", "Kv::ToolPropertiesCommandInput::createCommandInputForToolProperty",
                                 __FILE__, __LINE__);
            return nullptr;
        }
        TableCommandInput* table = wrapper->tableCI();
        kept.keep(table);
        if (!table) {
            Kr::bugAlertInternal("pTableCmdInput", "Kv::ToolPropertiesCommandInput::createCommandInputForToolProperty",
                                 __FILE__, __LINE__);
            return nullptr;
        }
        for (int index = 0; index < table->numberOfGroupItems(); ++index)
            if (CommandInputBase* item = table->groupItemAt(index))
                CommandInputEventSource::get().subscribe(this, item);
        if (!context) {
            const auto found = std::find_if(m_tableWrappers.begin(), m_tableWrappers.end(),
                                            [property](const auto& pair) { return pair.first == property; });
            if (found != m_tableWrappers.end())
                found->second = wrapper;
            else
                m_tableWrappers.emplace_back(property, wrapper);
        }
        bindValue<Kr::TableProperty>(property, &ToolPropertiesCommandInput::tablePropValueChangeSink);
        return table;
    }
    case Kr::IToolProperty::eString: {
        auto* input = taken(StringCommandInput::make(set, id++, info));
        if (!input)
            return nullptr;
        if (const auto* typed = m_set ? m_set->getTypedProperty<Kr::StringProperty>(key) : nullptr)
            input->value(typed->value().text);
        bindValue<Kr::StringProperty>(property, &ToolPropertiesCommandInput::stringPropValueChangeSink);
        return input;
    }
    default: return nullptr;
    }
}

void ToolPropertiesCommandInput::addTableToolProperty(const Kr::IToolProperty* property)
{
    // Making the table, adding a tab and the tab's news of its new item reach listeners that may
    // destroy the panel, the tab bar, the tab or the table: the walk keeps them, and the addition
    // stops at what went.
    Lifetime::Walk<CommandInputBase> kept(*this);
    CommandInputSet* set = commandInputSet();
    const MaybeCall keptSet(set);
    std::uint8_t id = 1;
    CommandInputBase* input = createCommandInputForToolProperty(property, set, id, false, kept);
    if (!input || !kept.walkerLives() || property->tabKey().empty())
        return;
    TabBarCommandInput* tabBar = firstTabBar();
    if (!tabBar)
        return;
    kept.keep(tabBar);
    TabCommandInput* tab = tabBar->tabKey(property->tabKey());
    if (!tab) {
        auto* info = new Info(property->tabKey(), property->tabLabel(), nullptr);
        info->markAsNeedingDeletion(true);
        tab = tabBar->addTab(static_cast<std::uint8_t>(id + 1), info, true, false);
        if (!tab)
            return;
    }
    kept.keep(tab);
    if (!kept.walkerLives() || input->destroyed() || tab->destroyed())
        return;
    addTo(tab, outermost(input));
    if (kept.walkerLives() && !tabBar->destroyed() && !tab->destroyed())
        tabBar->currentTab(tab);
}

// --- Property to input -------------------------------------------------------------------------

void ToolPropertiesCommandInput::boolPropValueChangeSink(bool value, const std::wstring& id)
{
    for (CommandInputBase* input : getAllToolPropertyCommandInputs()) {
        if (!keyIs(input, id))
            continue;
        if (auto* box = dynamic_cast<BoolValueCommandInput*>(input)) {
            box->value(value);
            return;
        }
        if (auto* menu = dynamic_cast<MultiSelectCommandInput*>(input)) {
            menu->value(value);
            return;
        }
    }
}

void ToolPropertiesCommandInput::doublePropValueChangeSink(double value, const std::wstring& id)
{
    if (auto* input = findInput<RealValueCommandInput>(id))
        input->value(value);
}

void ToolPropertiesCommandInput::intPropValueChangeSink(int value, const std::wstring& id)
{
    doublePropValueChangeSink(static_cast<double>(value), id);
}

void ToolPropertiesCommandInput::floatPropValueChangeSink(float value, const std::wstring& id)
{
    const auto* property = m_set ? m_set->getTypedProperty<float>(id) : nullptr;
    for (CommandInputBase* input : getAllToolPropertyCommandInputs()) {
        if (!keyIs(input, id))
            continue;
        if (auto* real = dynamic_cast<RealValueCommandInput*>(input)) {
            real->value(static_cast<double>(value));
            return;
        }
        auto* slider = dynamic_cast<RangeCommandFloatInput*>(input);
        if (!slider || !property)
            continue;
        // Each limit applies only while it stays on its side of the other; move first the one
        // that the new range allows to move, then the value. The slider's listeners hear each
        // step and may destroy it, or close the panel with it: it is told nothing more then.
        const Call kept(*slider);
        if (property->minValue() < slider->getMax()) {
            slider->setMin(property->minValue());
            if (kept.lives())
                slider->setMax(property->maxValue());
        } else {
            slider->setMax(property->maxValue());
            if (kept.lives())
                slider->setMin(property->minValue());
        }
        if (kept.lives())
            slider->value(0, value);
        return;
    }
}

void ToolPropertiesCommandInput::stringPropValueChangeSink(const Kr::StringProperty& value, const std::wstring& id)
{
    if (auto* input = findInput<StringCommandInput>(id))
        input->value(value.text);
}

void ToolPropertiesCommandInput::textPropValueChangeSink(const std::wstring& value, const std::wstring& id)
{
    if (auto* input = findInput<TextAreaCommandInput>(id))
        input->value(value);
}

void ToolPropertiesCommandInput::optionsPropValueChangeSink(const Kr::OptionsProperty& value, const std::wstring& id)
{
    if (auto* input = findInput<DropDownValueCommandInput>(id))
        input->value(value.selectedOptionId);
}

void ToolPropertiesCommandInput::tabsPropValueChangeSink(const Kr::TabsProperty& value, const std::wstring& id)
{
    if (auto* input = findInput<TabBarCommandInput>(id))
        input->currentTab(value.currentTabId);
}

void ToolPropertiesCommandInput::actionPropValueChangeSink(const Kr::ActionProperty& value, const std::wstring& id)
{
    auto* input = findInput<MultiSelectCommandInput>(id);
    if (!input)
        return;
    const auto isDisabledId = [&value](const std::wstring& key) {
        return std::find(value.disabledActionIds.begin(), value.disabledActionIds.end(), key)
            != value.disabledActionIds.end();
    };
    // The menu's listeners hear each item's enabling and selection, and may destroy the menu or
    // close the panel with it. The items go only with the menu, whose memory the call keeps: the
    // walk steps by its own list and stops once the menu was destroyed.
    const Call kept(*input);
    for (MenuItem* item : std::vector<MenuItem*>(input->items())) {
        const bool disable = isDisabledId(item->key());
        if (disable && item->enabled()) {
            input->enableItem(item, false);
            if (!kept.lives())
                return;
        }
        input->selectItem(item, item->key() == value.invokedActionId, true);
        if (!kept.lives())
            return;
        if (!disable && !item->enabled()) {
            input->enableItem(item, true);
            if (!kept.lives())
                return;
        }
    }
}

void ToolPropertiesCommandInput::tablePropValueChangeSink(const Kr::TableProperty& value, const std::wstring& id)
{
    const auto found = std::find_if(m_tableWrappers.begin(), m_tableWrappers.end(),
                                    [&id](const auto& pair) { return pair.first && pair.first->id() == id; });
    if (found == m_tableWrappers.end())
        return;
    if (!found->second) {
        Kr::bugAlertInternal("toolPropertyTableCIWrapper.second.get()",
                             "Kv::ToolPropertiesCommandInput::tablePropValueChangeSink", __FILE__, __LINE__);
        return;
    }
    // The update may reach the table's listeners, who may close the panel or drop the wrapper:
    // both outlive the update, and a closed panel tells its owner nothing more.
    const std::shared_ptr<TableCIWrapper> wrapper = found->second;
    const Call call(*this);
    wrapper->updateTableData(value, id);
    if (m_adapter && call.lives())
        m_adapter->onPropertyChanged(id);
}

void ToolPropertiesCommandInput::propertyEnabledSink(bool enabled, const std::wstring& id, const std::wstring& tooltip,
                                                     const std::wstring& description)
{
    for (CommandInputBase* input : getAllToolPropertyCommandInputs()) {
        if (!keyIs(input, id))
            continue;
        // The input's listeners hear the enabling and may destroy it, or close the panel with it.
        const Call kept(*input);
        input->enabled(enabled);
        if (kept.lives())
            input->updateInfo(tooltipOf(tooltip, description));
        return;
    }
}

void ToolPropertiesCommandInput::tooltipChangedSink(const std::wstring& id, const std::wstring& tooltip,
                                                    const std::wstring& description)
{
    for (CommandInputBase* input : getAllToolPropertyCommandInputs()) {
        if (!keyIs(input, id))
            continue;
        input->updateInfo(tooltipOf(tooltip, description));
        return;
    }
}

void ToolPropertiesCommandInput::updateBoolContexualToolPropertyTTInfo(const std::wstring& id,
                                                                       const ToolTipInfo& tooltip)
{
    if (!m_ownedContextSet)
        return;
    std::vector<CommandInputBase*> inputs;
    m_ownedContextSet->inputs(inputs);
    for (CommandInputBase* input : inputs)
        if (dynamic_cast<BoolValueCommandInput*>(input) && keyIs(input, id)) {
            input->updateInfo(tooltip);
            return;
        }
}

// --- Input to property -------------------------------------------------------------------------

namespace {

bool isHandledEventKind(const CommandInputEvent& event)
{
    static const Kr::UniqueString* const kinds[] = {
        CommandInputCellClickedEvent::interfaceId(),
        CommandInputCellDoubleClickedEvent::interfaceId(),
        CommandInputCellRightClickedEvent::interfaceId(),
        CommandInputTableMenuActionClickedEvent::interfaceId(),
        CommandInputValueChangeEvent::interfaceId(),
        CommandInputQueryGroupMoreCommandEvent::interfaceId(),
        CommandInputTriggerGroupMoreCommandEvent::interfaceId(),
        DropDownInputPrepareListEvent::interfaceId(),
        DropDownInputEditDeleteButtonClicked::interfaceId(),
        DropDownInputItemAsButtonClicked::interfaceId(),
        CommandInputQueryGroupButtonCommandEvent::interfaceId(),
        CommandInputGroupHeaderRenameEvent::interfaceId(),
        CommandInputValidityChangedEvent::interfaceId(),
        CommandInputFocusChangeEvent::interfaceId(),
        WidgetCommandInputAdjustWidgetSizeEvent::interfaceId(),
        CommandInputHoverEvent::interfaceId(),
        DropDownInputOnHoverEvent::interfaceId(),
        DropDownInputMenuCanceledEvent::interfaceId(),
    };
    return std::any_of(std::begin(kinds), std::end(kinds),
                       [&event](const Kr::UniqueString* kind) { return event.isSameOrDerivedFrom(kind); });
}

} // namespace

void ToolPropertiesCommandInput::onCommandInputEvent(CommandInputEvent* event)
{
    if (!event || !isHandledEventKind(*event))
        return;
    if (event->isSameOrDerivedFrom(CommandInputValueChangeEvent::interfaceId())
        && !isValueChange(event, ValueChangeContext::Changed))
        return;
    const CommandInputBase* input = event->commandInput();
    // Writing a property may rebuild the context inputs; the reporting one then lives on until its
    // report is over, but no longer answers for the property: take its id first.
    const std::wstring id = input && input->info() ? input->info()->key() : std::wstring();
    // The property's listeners, a table's and the owner may close the panel: the report stops there.
    const Call call(*this);
    const DepthScope report(m_reportsUnderWay);
    if (input && m_set) {
        const auto kind = m_set->getToolPropertyType(id);
        if (kind != Kr::IToolProperty::eNone && kind != Kr::IToolProperty::eTable)
            writeToProperty(id, kind, input, event);
    }
    for (const auto& [property, wrapper] : std::vector(m_tableWrappers))
        if (!call.lives()
            || (wrapper && wrapper->canHandleCommandInputEvent(event) && wrapper->handleTableEvent(event).second == 6))
            break;
    if (m_adapter && call.lives())
        m_adapter->onPropertyChanged(id);
}

void ToolPropertiesCommandInput::writeToProperty(const std::wstring& id, Kr::IToolProperty::PropertyType kind,
                                                 const CommandInputBase* input, const CommandInputEvent* event)
{
    switch (kind) {
    case Kr::IToolProperty::eAction: {
        auto* property = m_set->getTypedProperty<Kr::ActionProperty>(id);
        const auto* menu = dynamic_cast<const MultiSelectCommandInput*>(input);
        const MenuItem* item = menu ? menu->lastSelectedItem() : nullptr;
        if (!property || !item)
            return;
        const std::wstring itemKey = item->key();
        const bool selected = item->selected();
        Kr::ActionProperty copy = property->value();
        if (selected)
            copy.invokeAction(itemKey, property);
        else if (copy.allowReset && itemKey == copy.invokedActionId)
            copy.resetInvokedAction(property);
        return;
    }
    case Kr::IToolProperty::eBool: {
        auto* property = m_set->getTypedProperty<bool>(id);
        const auto* box = dynamic_cast<const BoolValueCommandInput*>(input);
        if (!property || !box)
            return;
        const bool hovered = event->isSameOrDerivedFrom(CommandInputHoverEvent::interfaceId());
        const bool hoverEntered =
            hovered
            && static_cast<const CommandInputHoverEvent*>(event)->type() == CommandInputHoverEvent::eHoverStarted;
        property->value(box->value());
        if (hovered)
            onPropHovered(hoverEntered, id);
        return;
    }
    case Kr::IToolProperty::eDouble:
        if (auto* property = m_set->getTypedProperty<double>(id))
            if (const auto* real = dynamic_cast<const RealValueCommandInput*>(input))
                property->value(real->value());
        return;
    case Kr::IToolProperty::eFloat:
        if (auto* property = m_set->getTypedProperty<float>(id)) {
            if (const auto* slider = dynamic_cast<const RangeCommandFloatInput*>(input))
                property->value(slider->value(0));
            else if (const auto* real = dynamic_cast<const RealValueCommandInput*>(input))
                property->value(static_cast<float>(real->value()));
        }
        return;
    case Kr::IToolProperty::eInt:
        if (auto* property = m_set->getTypedProperty<int>(id))
            if (const auto* real = dynamic_cast<const RealValueCommandInput*>(input))
                property->value(static_cast<int>(std::trunc(real->value())));
        return;
    case Kr::IToolProperty::eOptions:
        if (auto* property = m_set->getTypedProperty<Kr::OptionsProperty>(id))
            if (const auto* dropDown = dynamic_cast<const DropDownValueCommandInput*>(input)) {
                Kr::OptionsProperty copy = property->value();
                copy.selectOption(dropDown->value(), property);
            }
        return;
    case Kr::IToolProperty::eTabs:
        if (auto* property = m_set->getTypedProperty<Kr::TabsProperty>(id))
            if (const auto* tabBar = dynamic_cast<const TabBarCommandInput*>(input)) {
                Kr::TabsProperty copy = property->value();
                copy.selectTab(tabBar->currentTabKey(), property);
            }
        return;
    case Kr::IToolProperty::eString:
        if (auto* property = m_set->getTypedProperty<Kr::StringProperty>(id))
            if (const auto* text = dynamic_cast<const StringCommandInput*>(input)) {
                Kr::StringProperty copy = property->value();
                copy.setString(text->value(), property);
            }
        return;
    default: return;
    }
}

void ToolPropertiesCommandInput::onPropHovered(bool hovered, const std::wstring& id)
{
    const auto* property = m_set ? m_set->getToolProperty(id) : nullptr;
    if (property && m_adapter)
        m_adapter->onPropHovered(hovered, property->label());
}

} // namespace Kv
