#include "Inputs/Text/TabBarCommandInput.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/Text/Strings.h"

#include <algorithm>
#include <utility>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::TabBarCommandInput);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::TabCommandInput);

namespace Kv {

Kr::UniqueString* TabCommandInput::factoryId() const
{
    static Kr::UniqueString* const kind = Kr::UniqueString::find("crva::core::TabCommandInput");
    return kind;
}

TabCommandInput::TabCommandInput(TabBarCommandInput* bar, std::uint8_t id, Info* info)
    : CommandInputGroupBase(bar->commandInputSet(), id, info)
    , m_link{this, bar}
{
    queueCompanionCreation<TabCommandInput>();
}

TabCommandInput::~TabCommandInput()
{
    if (TabBarCommandInput* bar = m_link.bar)
        if (bar->letGo(this))
            bar->tabListChanged();
}

TabBarCommandInput* TabBarCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info, bool scrollable)
{
    auto* bar = new TabBarCommandInput(set, id, info, scrollable);
    return bar->postCreation() ? bar : nullptr;
}

TabBarCommandInput::TabBarCommandInput(CommandInputSet* set, std::uint8_t id, Info* info, bool scrollable)
    : CommandInput<int>(set, id, info)
    , m_tabList{{}, this, scrollable, defaultTabBarHeight}
    , m_index(0, indexNotification, this)
    , m_verticalLayout(false, verticalLayoutNotification, this)
{
    valueUnset(true);
    queueCompanionCreation<TabBarCommandInput>();
}

TabBarCommandInput::~TabBarCommandInput()
{
    // A destructor has nobody to pass a tab's throw to: the tabs go all the same.
    Kr::FirstThrow dropped;
    dropped.run([this] { destroyTabs(); });
}

void TabBarCommandInput::destroyTabs()
{
    // The goodbye of one tab may destroy another: each is kept until every tab was told. One
    // whose goodbye throws keeps no later tab from going; the first throw goes on after.
    Walk<TabCommandInput> walk;
    walk.reserve(m_tabList.tabs.size());
    for (TabCommandInput* tab : std::exchange(m_tabList.tabs, {})) {
        tab->m_link.bar = nullptr;
        walk.keep(tab);
    }
    Kr::FirstThrow thrown;
    walk.tell([&thrown](TabCommandInput* tab) { thrown.run([tab] { tab->destroy(); }); });
    thrown.rethrow();
}

TabCommandInput* TabBarCommandInput::addTab(std::uint8_t id, Info* info, bool /*flag*/, bool makeCurrent)
{
    if (!info)
        return nullptr;
    // The tab's announcement and the change of the current tab reach listeners that may destroy
    // the bar; the tab then goes with it.
    const Call call(*this);
    auto* tab = new TabCommandInput(this, id, info);
    if (!tab->postCreation())
        return nullptr;
    if (!call.lives() || tab->destroyed()) {
        tab->m_link.bar = nullptr;
        tab->destroy();
        return nullptr;
    }
    // Those listeners may also destroy the new tab: it is then not handed back.
    const Call keptTab(*tab);
    m_tabList.tabs.push_back(tab);
    if (m_tabList.tabs.size() == 1 || makeCurrent)
        makeCurrentAt(numberOfTabs() - 1);
    if (!call.lives())
        return nullptr;
    if (keptTab.lives())
        tabListChanged();
    return call.lives() && keptTab.lives() ? tab : nullptr;
}

void TabBarCommandInput::removeTab(TabCommandInput* tab)
{
    if (!tab || tab->m_link.bar != this || !letGo(tab))
        return;
    // The tab's pre-delete listeners may destroy the bar.
    const Call call(*this);
    tab->destroy();
    if (call.lives())
        tabListChanged();
}

bool TabBarCommandInput::letGo(TabCommandInput* tab)
{
    const auto it = std::find(m_tabList.tabs.begin(), m_tabList.tabs.end(), tab);
    if (it == m_tabList.tabs.end())
        return false;
    m_tabList.tabs.erase(it);
    tab->m_link.bar = nullptr;
    return true;
}

bool TabBarCommandInput::makeCurrentAt(int index)
{
    if (destroyed() || index < 0 || index >= numberOfTabs())
        return false;
    // A listener of the index may destroy the bar before its value follows.
    const Call call(*this);
    indexChanged(index);
    if (call.lives())
        value(index);
    return call.lives();
}

bool TabBarCommandInput::currentTab(int index)
{
    return makeCurrentAt(index);
}

bool TabBarCommandInput::currentTab(const std::wstring& key)
{
    TabCommandInput* tab = tabKey(key);
    return tab && makeCurrentAt(findTab(tab));
}

bool TabBarCommandInput::currentTab(TabCommandInput* tab)
{
    return tab && makeCurrentAt(findTab(tab));
}

std::wstring TabBarCommandInput::currentTabKey() const
{
    const TabCommandInput* tab = tabAt(value());
    return tab ? tab->key() : std::wstring();
}

TabCommandInput* TabBarCommandInput::tabKey(const std::wstring& key) const
{
    const auto& tabs = m_tabList.tabs;
    const auto it =
        std::find_if(tabs.rbegin(), tabs.rend(), [&](const TabCommandInput* tab) { return tab->key() == key; });
    return it == tabs.rend() ? nullptr : *it;
}

int TabBarCommandInput::findTab(const TabCommandInput* tab) const
{
    const auto& tabs = m_tabList.tabs;
    const auto it = std::find(tabs.begin(), tabs.end(), tab);
    return it == tabs.end() ? -1 : static_cast<int>(it - tabs.begin());
}

TabCommandInput* TabBarCommandInput::tabAt(int index) const
{
    return index >= 0 && index < numberOfTabs() ? m_tabList.tabs[static_cast<std::size_t>(index)] : nullptr;
}

void TabBarCommandInput::tabInfo(std::vector<Info*>& infos) const
{
    infos.clear();
    for (const TabCommandInput* tab : m_tabList.tabs)
        infos.push_back(tab->info());
}

void TabBarCommandInput::onCreateTranscriptEntry(std::wstring& entry)
{
    entry = L"Commands.SetTabIndex " + Kr::Strings::quoteForSpace(key()) + L" " + std::to_wstring(value());
}

} // namespace Kv
