#include "Inputs/Choices/MultiSelectCommandInput.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Menus/MenuItem.h"
#include "Foundation/Text/Strings.h"
#include "Inputs/Choices/StoredInputValues.h"

#include <algorithm>
#include <unordered_set>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::MultiSelectCommandInput);

namespace Kv {

namespace {

const std::wstring selectedMark = L"1";
const std::wstring deselectedMark = L"0";

} // namespace

Kr::UniqueString* MultiSelectCommandInput::factoryId() const
{
    static Kr::UniqueString* const kind = Kr::UniqueString::find("crva::core::DropDownCommandInput");
    return m_factoryId ? Kr::UniqueString::find(m_factoryId) : kind;
}

MultiSelectCommandInput* MultiSelectCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new MultiSelectCommandInput(set, id, info);
    return input->postCreation() ? input : nullptr;
}

MultiSelectCommandInput::MultiSelectCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : CommandInput<bool>(set, id, info)
{
    selectionDependant(false);
    queueCompanionCreation<MultiSelectCommandInput>();
}

MultiSelectCommandInput::~MultiSelectCommandInput()
{
    // An entry listed more than once is still deleted once.
    std::unordered_set<MenuItem*> seen;
    for (MenuItem* item : std::exchange(m_items, {}))
        if (seen.insert(item).second)
            item->deleteIfNecessary();
}

void MultiSelectCommandInput::items(const std::vector<MenuItem*>& items)
{
    if (items == m_items)
        return;
    m_lastSelectedItem = nullptr;
    m_items = items;
    // A destroyed input still takes the list, whose owned entries it deletes as it is freed.
    if (destroyed())
        return;
    // A listener may destroy the input: the others still hear of entries that live.
    const Call call(*this);
    itemsNotification->notify(m_items);
}

MenuItem* MultiSelectCommandInput::itemWithKey(const std::wstring& key) const
{
    const auto it =
        std::find_if(m_items.begin(), m_items.end(), [&](const MenuItem* item) { return item->key() == key; });
    return it == m_items.end() ? nullptr : *it;
}

MenuItem* MultiSelectCommandInput::getItem(const Info* info) const
{
    return info ? itemWithKey(info->key()) : nullptr;
}

void MultiSelectCommandInput::selectItem(MenuItem* item, bool state, bool notify)
{
    if (!item || destroyed())
        return;
    const Call call(*this);
    if (item->selected() != state)
        m_lastSelectedItem = item;
    itemSelectionNotification->notify({item, state, notify});
}

void MultiSelectCommandInput::selectItem(const std::wstring& key, bool state, bool notify)
{
    selectItem(itemWithKey(key), state, notify);
}

void MultiSelectCommandInput::enableItem(MenuItem* item, bool enable)
{
    if (!item || destroyed())
        return;
    const Call call(*this);
    itemEnablingNotification->notify({item, enable, true});
}

void MultiSelectCommandInput::enableItem(const Info* info, bool enable)
{
    enableItem(getItem(info), enable);
}

void MultiSelectCommandInput::selectItemNotification()
{
    if (destroyed())
        return;
    const Call call(*this);
    selectionRefreshNotification->notify(true);
}

void MultiSelectCommandInput::onMenuItemSelectionChange(MenuItem* item)
{
    m_lastSelectedItem = item;
    value(!value());
}

void MultiSelectCommandInput::onCreateTranscriptEntry(std::wstring& entry)
{
    if (!m_lastSelectedItem)
        return;
    entry = L"Commands.ChildItemSelect " + Kr::Strings::quoteForSpace(key()) + L" "
          + Kr::Strings::quoteEmptyOrForSpace(m_lastSelectedItem->key()) + L" "
          + (m_lastSelectedItem->selected() ? selectedMark : deselectedMark);
}

void MultiSelectCommandInput::updateLastSetting()
{
    std::vector<std::wstring> texts;
    for (const MenuItem* item : m_items)
        texts.push_back(item->key() + L"-" + (item->selected() ? selectedMark : deselectedMark));
    if (auto* option = StoredInputValues::rememberedValueOption<std::vector<std::wstring>>(rememberLastSettingKey())) {
        option->value(texts);
        option->persist(persistLastSetting());
    }
}

bool MultiSelectCommandInput::restoreLastSetting()
{
    if (!hasRememberedValue())
        return false;
    auto* option = StoredInputValues::rememberedValueOption<std::vector<std::wstring>>(rememberLastSettingKey());
    if (!option)
        return true;
    // A listener of a request may destroy the input: the rest are not asked. It may also remember
    // other entries, which replaces the option's list: the walk asks for those remembered when it
    // began.
    const Call call(*this);
    const std::vector<std::wstring> remembered = option->value();
    for (const std::wstring& text : remembered) {
        if (!call.lives())
            break;
        // The mark follows the last hyphen, so that a key may hold hyphens of its own.
        const auto hyphen = text.rfind(L'-');
        const std::wstring key = text.substr(0, hyphen);
        const bool selected =
            hyphen != std::wstring::npos && text.compare(hyphen + 1, std::wstring::npos, selectedMark) == 0;
        if (MenuItem* item = itemWithKey(key))
            selectItem(item, selected, true);
    }
    return true;
}

} // namespace Kv
