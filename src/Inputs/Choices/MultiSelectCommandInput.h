#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/CommandInput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kv {

class MenuItem;
class MultiSelectCommandInput;

using CompanionClassFactoryForMultiSelectCommandInput = CompanionClassFactoryFor<MultiSelectCommandInput>;

/// A list of entries of which the user may select any number. The input never sets an entry's
/// flags: it asks the dialog to, through its notifications, and reads `MenuItem::selected`. Its
/// bool value only marks changes: every selection the user makes flips it, so the command
/// previews and the change is recorded as "Commands.ChildItemSelect".
///
/// Entries are compared by key and never null. At its end the input deletes, once each, the entries
/// of its current list that are marked as needing deletion; entries dropped earlier stay their
/// maker's. A listener may destroy the input from inside a request (`Kv::Lifetime`): the entries
/// then live until the request has reached every listener. Once destroyed it asks the dialog for
/// nothing more, but still takes a new list, whose owned entries it deletes as it is freed.
class KV_API MultiSelectCommandInput : public CommandInput<bool> {
    KR_INTERFACE(Kv::MultiSelectCommandInput, CommandInputBase)

public:
    /// The payload of the selection and enabling requests.
    struct MenuItemState {
        MenuItem* item;
        bool state;
        bool notify;
    };

    /// The stored kind name, or the drop-down kind when none was given.
    Kr::UniqueString* factoryId() const override;
    void factoryId(const char* name) { m_factoryId = name; }

    static MultiSelectCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

    const std::vector<MenuItem*>& items() const { return m_items; }
    /// The same entries in the same order change nothing; otherwise forgets the last selected entry.
    void items(const std::vector<MenuItem*>& items);
    /// The first entry with the Info's key; null for a null Info.
    MenuItem* getItem(const Info* info) const;

    /// Asks the dialog to select or deselect, also when the entry is in that state already.
    void selectItem(MenuItem* item, bool state, bool notify);
    void selectItem(const std::wstring& key, bool state, bool notify);
    void selectItem(const std::wstring& key, bool state) { selectItem(key, state, true); }
    void enableItem(MenuItem* item, bool enable);
    void enableItem(const Info* info, bool enable);
    /// May be null.
    MenuItem* lastSelectedItem() const { return m_lastSelectedItem; }
    /// Asks the dialog to show the entries' selected flags again.
    void selectItemNotification();

    /// The user toggled the entry.
    virtual void onMenuItemSelectionChange(MenuItem* item);
    virtual void onMenuItemfocusOn(MenuItem* /*item*/) {}
    virtual void onMenuItemfocusOff(MenuItem* /*item*/) {}

    /// Issues a select request for each remembered entry still listed.
    bool restoreLastSetting() override;
    /// Remembers each entry as its key followed by "-1" when selected or "-0".
    void updateLastSetting() override;

    const NotificationField<std::vector<MenuItem*>> itemsNotification;
    const NotificationField<MenuItemState> itemSelectionNotification;
    const NotificationField<MenuItemState> itemEnablingNotification;
    const NotificationField<bool> selectionRefreshNotification;

protected:
    MultiSelectCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    ~MultiSelectCommandInput() override;

    void onValidate() override { valid(true, false); }
    /// No line while no entry was touched.
    void onCreateTranscriptEntry(std::wstring& entry) override;

private:
    MenuItem* itemWithKey(const std::wstring& key) const;

    std::vector<MenuItem*> m_items;
    MenuItem* m_lastSelectedItem = nullptr;
    const char* m_factoryId = nullptr;
};

} // namespace Kv
