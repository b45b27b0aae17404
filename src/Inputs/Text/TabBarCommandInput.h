#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/CommandInput.h"
#include "Inputs/Groups/CommandInputGroupBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kv {

class TabBarCommandInput;
class TabCommandInput;

using CompanionClassFactoryForTabBarCommandInput = CompanionClassFactoryFor<TabBarCommandInput>;
using CompanionClassFactoryForTabCommandInput = CompanionClassFactoryFor<TabCommandInput>;

/// One page of a tab bar: a group of the inputs shown on that page, made in the bar's set by
/// `TabBarCommandInput::addTab` and owned by the bar. Writes no transcript line of its own.
class KV_API TabCommandInput : public CommandInputGroupBase {
    KR_INTERFACE(Kv::TabCommandInput, CommandInputGroupBase)

public:
    Kr::UniqueString* factoryId() const override;

    /// Null once the bar has let the tab go.
    TabBarCommandInput* tabBar() const { return m_link.bar; }

protected:
    /// A tab that dies by other means than its bar first leaves the bar.
    ~TabCommandInput() override;

    void onValidate() override { valid(true, false); }
    void onCreateTranscriptEntry(std::wstring& /*entry*/) override {}

private:
    friend class TabBarCommandInput;
    TabCommandInput(TabBarCommandInput* bar, std::uint8_t id, Info* info);

    struct Link {
        TabCommandInput* tab;
        TabBarCommandInput* bar;
    };
    Link m_link;
};

/// The tab bar of a command dialog. Its value is the index of the current tab; changing it is a
/// value change like any other input's, recorded as "Commands.SetTabIndex". The bar owns its tabs.
///
/// Removing a tab leaves the current index alone, so it may then name another tab or lie past the
/// end; every reader copes with that. A listener of the index, of the value change or of a tab's
/// end may destroy the bar: the operation that told it stops, and the bar's tabs go with it.
class KV_API TabBarCommandInput : public CommandInput<int> {
    KR_INTERFACE(Kv::TabBarCommandInput, CommandInputBase)

public:
    static TabBarCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info, bool scrollable);

    /// Null without an Info, or when a listener destroyed the bar meanwhile. The first tab becomes
    /// current at once, a later one only when asked. The flag has no effect.
    TabCommandInput* addTab(std::uint8_t id, Info* info, bool flag, bool makeCurrent);
    /// Takes the tab out and destroys it; nothing for a null or foreign tab.
    void removeTab(TabCommandInput* tab);

    // Each answers whether it made a tab current.
    bool currentTab(int index);
    bool currentTab(const std::wstring& key);
    bool currentTab(TabCommandInput* tab);
    int currentTab() const { return value(); }
    /// Empty when the current index lies outside the list.
    std::wstring currentTabKey() const;

    /// The last tab with that key, or null.
    TabCommandInput* tabKey(const std::wstring& key) const;
    /// −1 when the tab is not on this bar.
    int findTab(const TabCommandInput* tab) const;
    TabCommandInput* tabAt(int index) const;
    int numberOfTabs() const { return static_cast<int>(m_tabList.tabs.size()); }
    std::vector<TabCommandInput*> getTabList() const { return m_tabList.tabs; }
    /// Replaces the list's content with each tab's Info, in order.
    void tabInfo(std::vector<Info*>& infos) const;

    /// The index the dialog shows. Setting it notifies on a change and leaves the value alone.
    int index() const { return m_index; }
    void indexChanged(int index) { m_index.change(index); }
    bool isVerticalTabLayout() const { return m_verticalLayout; }
    /// Notifies also when unchanged.
    void isVerticalTabLayout(bool value) { m_verticalLayout.set(value); }
    bool isScrollable() const { return m_tabList.scrollable; }
    int tabBarHeight() const { return m_tabList.height; }
    void tabBarHeight(int height) { m_tabList.height = height; }
    void tabListChanged() { tabListNotification->notify(true); }

    const NotificationField<bool> tabListNotification;
    const NotificationField<int> indexNotification;
    const NotificationField<bool> verticalLayoutNotification;

protected:
    TabBarCommandInput(CommandInputSet* set, std::uint8_t id, Info* info, bool scrollable);
    /// Destroys every tab, which then no longer calls back.
    ~TabBarCommandInput() override;

    void onValidate() override { valid(true, false); }
    void onChanged() override { changedNotification()->notify(true); }
    void onCreateTranscriptEntry(std::wstring& entry) override;
    /// Destroyed inside a call of its own, the bar destroys its tabs at once.
    void onDestroyedInCall() override { destroyTabs(); }

private:
    friend class TabCommandInput;
    static constexpr int defaultTabBarHeight = 29;

    /// Cuts each tab's link, so that it does not call back, and destroys it.
    void destroyTabs();
    bool makeCurrentAt(int index);
    /// Takes the tab out of the list and cuts its link; answers whether it was listed.
    bool letGo(TabCommandInput* tab);

    struct TabList {
        std::vector<TabCommandInput*> tabs;
        TabBarCommandInput* bar;
        bool scrollable;
        int height;
    };
    TabList m_tabList;
    NotifiedValue<int> m_index;
    NotifiedValue<bool> m_verticalLayout;
};

} // namespace Kv
