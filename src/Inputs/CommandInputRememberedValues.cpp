// The recently used values, the most-recently-used menu and the remembered last setting of an
// input.

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/Info/Info.h"
#include "Common/Menus/MRUData.h"
#include "Common/Options/UIBaseOptionGroupDI.h"
#include "Foundation/Options/Option.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/TextConversion.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Options/RememberedValueOptionGroups.h"

#include <algorithm>

namespace Kv {

namespace {

bool userAllowsRemembering()
{
    return UIBaseOptionGroupDI::get()->rememberLastSettings();
}

// The rank is the key's position in `commandOrdering()`: "Reanchor" gives 1. A null command or a
// key not listed there gives the list's size, 7, and so sorts after every listed one.
std::size_t orderOf(const Info* command)
{
    const auto& ordering = CommandInputBase::commandOrdering();
    const auto it = command ? std::find(ordering.begin(), ordering.end(), command->key()) : ordering.end();
    return static_cast<std::size_t>(it - ordering.begin());
}

} // namespace

const std::wstring& CommandInputBase::mruValueCmdStr()
{
    static const std::wstring text = L"MRUValueCommand";
    return text;
}

const std::wstring& CommandInputBase::mruSeparatorCmdStr()
{
    static const std::wstring text = L"MRUSeparatorCommand";
    return text;
}

const std::wstring& CommandInputBase::mruSeparatorValueStr()
{
    static const std::wstring text = L"MRUSeparatorValue";
    return text;
}

const std::vector<std::wstring>& CommandInputBase::commandOrdering()
{
    static const std::vector<std::wstring> ordering = {
        L"MeasureCommand",           L"Reanchor",           L"BromSaveAsUserDefault", L"BromResetToUserDefault",
        L"BromResetToSystemDefault", L"BromEditExpression", L"BromCopyParameterName",
    };
    return ordering;
}

// An option already stored under the key is read as it is. If none exists, one is made in the
// group and populated from its dynamic stub before its value is read.
std::vector<std::wstring> CommandInputBase::recentlyUsedValues() const
{
    using ValueList = Kr::Option<std::vector<std::wstring>>;
    UIMRUValueOptionGroup* group = UIMRUValueOptionGroup::get();
    const std::string key = rememberLastSettingKey();
    auto* option = dynamic_cast<ValueList*>(group->option(key));
    // The failed cast alone can't tell a missing option from one of another type. The second
    // lookup does: an option of another type is left in place and the answer is an empty list.
    if (!option && !group->option(key)) {
        option = new ValueList(key, group);
        option->dynamicSetting(true);
        group->populateFromDynamicStub(option);
    }
    return option ? option->value() : std::vector<std::wstring>();
}

// The result is flat: a command string at each even index, its value right after it. Two recent
// values and one command, with no additional items, give 4 + 2 + 2 = 8 strings, the middle pair
// being the separator.
std::vector<std::wstring> CommandInputBase::mruItems()
{
    std::vector<std::wstring> items;
    if (!m_wantsMRU)
        return items;
    const auto addPair = [&items](const std::wstring& command, const std::wstring& value) {
        items.push_back(command);
        items.push_back(value);
    };
    const auto addSeparator = [&] { addPair(mruSeparatorCmdStr(), mruSeparatorValueStr()); };

    for (const std::wstring& value : recentlyUsedValues())
        addPair(mruValueCmdStr(), value);

    if (!additionalMRUItems().empty()) {
        addSeparator();
        for (const MRUData* item : additionalMRUItems()) {
            if (!item)
                continue;
            // A flagged item stands for a separator, and its two strings are ignored.
            if (item->flag)
                addSeparator();
            else
                addPair(item->first, item->second);
        }
    }

    std::vector<Info*> commands;
    populateMRUCommands(commands);
    // Nulls go before the emptiness check, so a list of nothing but nulls adds no separator, and
    // the loop below can dereference each entry.
    std::erase(commands, nullptr);
    if (!commands.empty()) {
        addSeparator();
        // Commands missing from the ordering all tie at the last rank; the stable sort keeps them
        // in the order they were populated.
        std::stable_sort(commands.begin(), commands.end(),
                         [](const Info* a, const Info* b) { return orderOf(a) < orderOf(b); });
        for (const Info* command : commands)
            addPair(command->key(), command->name());
    }
    return items;
}

// The input takes ownership of the items and deletes them on the next call. A caller must not pass
// pointers it handed over before, since the old items are deleted before the new list is stored.
void CommandInputBase::appendToMRUMenu(const std::vector<MRUData*>& items)
{
    releaseAdditionalMRUItems();
    // An empty list is stored only where `m_seldom` already exists; an input without it has no
    // items to replace.
    if (!items.empty() || m_seldom)
        seldom().additionalMRUItems = items;
    onAppendToMRUMenu();
    tellSubscribers(&Notifications::mruChanged, {});
}

void CommandInputBase::releaseAdditionalMRUItems()
{
    if (!m_seldom)
        return;
    for (MRUData* item : m_seldom->additionalMRUItems)
        delete item;
    // Clearing the list leaves no deleted pointers behind, so a second release finds nothing to
    // delete.
    m_seldom->additionalMRUItems.clear();
}

// Command id "Extrude" and input key "depth" give "Extrude-depth". An override id wins over the
// command definition's; with neither, the key starts with the dash. Both option groups look values
// up by this string, so a changed format no longer matches existing entries.
std::string CommandInputBase::rememberLastSettingKey() const
{
    std::wstring commandId = seldom().commandDefIdOverride;
    if (commandId.empty() && m_set && m_set->command())
        if (CommandDefinition* definition = m_set->command()->commandDefinition())
            commandId = definition->id();
    return Kr::ToHString(commandId) + "-" + Kr::ToHString(key());
}

// An input without a set is not held back by the set's condition; one stored with presets is never
// remembered here.
bool CommandInputBase::rememberLastSetting() const
{
    return m_rememberLastSetting && !m_storeWithPresets && (!m_set || m_set->rememberLastSettings())
        && userAllowsRemembering();
}

bool CommandInputBase::persistLastSetting() const
{
    return m_persistLastSetting && userAllowsRemembering();
}

// Switching this off also drops the value already remembered; switching it on stores nothing by
// itself.
void CommandInputBase::persistLastSetting(bool value)
{
    m_persistLastSetting = value;
    if (!value)
        clearRememberedValue();
}

// A dynamic stub counts as well as a full option, so a value not yet turned into an option is
// still found.
bool CommandInputBase::hasRememberedValue() const
{
    const UIRemLastSetValueOptionGroup* group = UIRemLastSetValueOptionGroup::get();
    const std::string key = rememberLastSettingKey();
    return group->dynamicStub(key) || group->option(key);
}

void CommandInputBase::clearRememberedValue()
{
    // With the mark gone, `preCommandEndNotification` doesn't store the value again unless the
    // mark is set anew.
    m_editedByUI = false;
    UIRemLastSetValueOptionGroup::get()->resetOption(rememberLastSettingKey());
}

void CommandInputBase::preCommandEndNotification(bool committed)
{
    // A cancelled command, an input without the edited mark and a test run all leave the stored
    // setting untouched.
    if (committed && rememberLastSetting() && m_editedByUI && !Kr::Test::TestMgr::testing())
        updateLastSetting();
}

} // namespace Kv
