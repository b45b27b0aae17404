#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/Choices/DropDownInputEvents.h"
#include "Inputs/CommandInputUIData.h"
#include "Inputs/JSON/InputInterfaces.h"
#include "Inputs/Text/StringCommandInputBase.h"
#include "Model/Transactions/Transaction.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kv {

class DropDownValueCommandInput;
class DropDownValueCommandInputUIData;
class ToolTipInfo;

using CompanionClassFactoryForDropDownValueCommandInput = CompanionClassFactoryFor<DropDownValueCommandInput>;
using CompanionClassFactoryForDropDownValueCommandInputUIData =
    CompanionClassFactoryFor<DropDownValueCommandInputUIData>;

/// The choice of one item out of a list. The value is the chosen item's key, so the text base
/// records, remembers and presets it; the selected item follows every change of the value.
///
/// Items are kept by pointer, never copied; one pointer may stand in the list more than once. An
/// item marked as needing deletion belongs to the input, which deletes it once when the list lets
/// go of it; any other item stays its maker's. The input never hands out an item it has deleted:
/// the selection and the disabled-item references to it are dropped first, the value text stays.
///
/// A listener may destroy the input from inside what it tells (`Kv::Lifetime`): the input then
/// tells, selects and enables nothing more. It still takes a new list, without telling anyone, and
/// deletes what it owns of the old one, so that no owned item is lost.
class KV_API DropDownValueCommandInput : public StringCommandInputBase,
                                         public IInputToJSON,
                                         public Kr::ITransactionStepCacher {
    KR_INTERFACE(Kv::DropDownValueCommandInput, StringCommandInputBase, IInputToJSON, Kr::ITransactionStepCacher)

public:
    /// The stored kind name, or the drop-down kind when none was given.
    Kr::UniqueString* factoryId() const override;
    void factoryId(const char* name) { m_factoryId = name; }

    /// The field numbers of `itemBy`.
    enum ItemField : int { eKey = 0, eName = 1, eHelpUrl = 2 };

    static DropDownValueCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

    /// Replaces the list; the same pointers in the same order change nothing. Re-enables every item.
    /// The selection stays unless the new list is empty, or the selected item was deleted.
    void items(const std::vector<Info*>& items);
    void items(std::vector<Info*>&& items);
    const std::vector<Info*>& items() const { return m_items; }
    /// Empties the list, sets the value to the empty text and selects nothing.
    void clearItems();

    void selectedItem(Info* item, bool notify) { onSelectedItem(item, notify); }
    /// Selects ITEM, which the caller gave the list with KEY, while the list still holds it with that
    /// key; otherwise the first listed item with KEY, or nothing. A listener of the list may have
    /// replaced it since, deleting ITEM, and another item may stand at its address: ITEM is read
    /// only once the list holds that address.
    void selectListed(Info* item, const std::wstring& key, bool notify);
    /// May be null.
    Info* selectedItem() { return onSelectedItem(); }
    /// The first item whose key, name or help URL equals the text; its position goes to `index`.
    Info* itemBy(int field, const std::wstring& text, std::size_t* index) { return onItemBy(field, text, index); }

    bool itemEnabled(const Info* item) const;
    void setItemEnabled(Info* item, bool enabled);
    Info* getEnabledDisabledItem() const { return m_enabledDisabledItem; }
    const std::vector<Info*>& disabledItems() const { return m_disabledItems; }
    /// True for the exact text "eSeparator".
    static bool isItemUsedAsSeparator(const std::wstring& text);

    bool notifyWhenClick() const { return m_notifyWhenClick; }
    void notifyWhenClick(bool value) { m_notifyWhenClick = value; }
    bool cacheInputAtStepEnd() const { return m_cacheInputAtStepEnd; }
    void cacheInputAtStepEnd(bool value) { m_cacheInputAtStepEnd = value; }
    bool selectedItemChangedByCommand() const { return m_selectedItemChangedByCommand; }
    void selectedItemChangedByCommand(bool value) { m_selectedItemChangedByCommand = value; }
    bool wantToDrawNormalInTable() const { return m_wantToDrawNormalInTable; }
    void wantToDrawNormalInTable(bool value) { m_wantToDrawNormalInTable.change(value); }

    // Reports of the user interface; none changes the value, the selection or the list.
    void prepareList();
    void dropDownMenuCanceled();
    void dropDownEditDeleteButtonClicked(Info* item);
    void dropDownItemAsButtonClicked();

    /// The user picked an item: its key becomes the value. A null item is ignored.
    virtual void listSelectionChanged(Info* item);
    virtual void dropDownPushButtonClicked(Info* item);
    virtual void focusOn(Info* item);
    virtual void focusOff(Info* item);
    virtual void populateDropDownMRU(std::vector<Info*>& commands);
    virtual void triggerDropDownMRU(const std::wstring& id, const std::wstring& text);
    virtual void updateDropDownTooltip(const ToolTipInfo& /*tooltip*/) {}
    virtual std::vector<DropDownItemButtonInfo> getEditDeleteItemsInfo() { return {}; }
    virtual bool isItemUsedAsButton(const std::wstring& /*text*/) { return false; }

    const NotificationField<std::vector<Info*>> itemsNotification;
    /// Fired after every change of the selected item, with the notify flag it was selected with.
    const NotificationField<bool> selectedItemNotification;
    const NotificationField<Info*> enabledDisabledItemNotification;
    const NotificationField<bool> itemStateNotification;
    const NotificationField<bool> wantToDrawNormalInTableNotification;

protected:
    DropDownValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    ~DropDownValueCommandInput() override;
    /// Its companions go as it is freed, once they heard its destroying notice.
    void onFreeing() noexcept override;

    virtual void onPostItemsChanged() { itemsNotification->notify(m_items); }
    virtual Info* onItemBy(int field, const std::wstring& text, std::size_t* index);
    virtual void onSelectedItem(Info* item, bool notify);
    virtual Info* onSelectedItem() { return m_selected; }

    /// Selects the first item whose key is the new value, unless the selected one has it already.
    void onChanging() override;
    void onBeginValueChange() override;
    void onStoreValue(Kr::JSONNode& node) const override;
    std::shared_ptr<Kr::TransactionStepUserCache> onCacheTransactionStep(CacheContext context) override;
    /// Caches of another kind are ignored.
    void onRestoreCache(const std::shared_ptr<Kr::TransactionStepUserCache>& cache) override;

private:
    void replaceItems(std::vector<Info*>&& items);
    void resetItems();
    /// Deletes, once each, the owned items of `old` that the list no longer holds, after dropping
    /// every reference the input keeps to them, and takes them out of what the calls still open
    /// are to delete.
    void deleteOldItems(const std::vector<Info*>& old);

    Info* m_selected = nullptr;
    bool m_notifyWhenClick = false;
    bool m_cacheInputAtStepEnd = false;
    std::vector<Info*> m_items;
    std::vector<Info*> m_disabledItems;
    /// What each list replacement still open is to delete once its listeners have returned,
    /// innermost last.
    std::vector<std::vector<Info*>*> m_pendingDeletions;
    NotifiedValue<Info*> m_enabledDisabledItem;
    NotifiedValue<bool> m_wantToDrawNormalInTable;
    bool m_selectedItemChangedByCommand = false;
    const char* m_factoryId = nullptr;
};

/// The state a drop-down gives a transaction step: its selected item and that item's key, so that
/// undo and redo can select it again while the list still offers it.
struct KV_API DropDownInputCommandStepCache : public Kr::TransactionStepUserCache {
    DropDownInputCommandStepCache(Info* item, DropDownValueCommandInput* input);

    Info* selectedItem;
    std::wstring selectedKey;
};

/// How the user interface presents a drop-down's list. A copy shares the notifications of its
/// source.
class KV_API DropDownValueCommandInputUIData : public CommandInputUIData {
public:
    /// The user interface gives the values their meaning.
    enum EListType : std::int32_t { eDefaultList = 0 };

    static std::unique_ptr<DropDownValueCommandInputUIData> make(CommandInputBase* input);
    explicit DropDownValueCommandInputUIData(CommandInputBase* input);
    DropDownValueCommandInputUIData(const DropDownValueCommandInputUIData& other);
    ~DropDownValueCommandInputUIData() override;

    /// Both notify also when unchanged.
    void listType(EListType type) { m_listType.set(type); }
    EListType listType() const { return m_listType; }
    void maxVisibleItems(int count) { m_maxVisibleItems.set(count); }
    int maxVisibleItems() const { return m_maxVisibleItems; }

    const NotificationField<EListType> listTypeNotification;
    const NotificationField<int> maxVisibleItemsNotification;

private:
    NotifiedValue<EListType> m_listType;
    NotifiedValue<int> m_maxVisibleItems;
};

} // namespace Kv
