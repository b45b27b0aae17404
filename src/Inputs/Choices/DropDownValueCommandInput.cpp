/*
 * Keeps a drop-down's item list, its selected item and its text value in step, and deletes the
 * items it owns. A choice enters through onSelectedItem, which stores the item and then sets the
 * value to its key; a value set as text comes back through onChanging, which looks up the item
 * with that key. Replacing the list tells listeners first and deletes old items last. Listeners
 * may call back into the input or destroy it at any of these points, so a Call object is asked
 * whether the input still lives before the next step.
 */
#include "Inputs/Choices/DropDownValueCommandInput.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/TextConversion.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/FreeingNotice.h"

#include <algorithm>
#include <unordered_set>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::DropDownValueCommandInput);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::DropDownValueCommandInputUIData);

namespace Kv {

namespace {

// Taking an rvalue lets callers pass a temporary, which lives until the call returns. Listeners
// must not keep the pointer.
void fire(CommandInputEvent&& event)
{
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

// Compares addresses and does not read the item, so it also works for a pointer whose item may
// have been deleted.
bool holds(const std::vector<Info*>& items, const Info* item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

/// Lists the owned items that a call is to delete as it returns, while the listeners it tells run.
class PendingDeletion {
public:
    PendingDeletion(std::vector<std::vector<Info*>*>& pending, std::vector<Info*>& old)
        : m_pending(pending)
    {
        // Registers the caller's own vector, not a copy, so that a nested call can remove from it
        // items that it deletes itself.
        m_pending.push_back(&old);
    }
    // Removing the last entry is right because nested calls end in reverse order. Copying is ruled
    // out because a copy would remove a second entry.
    ~PendingDeletion() { m_pending.pop_back(); }
    PendingDeletion(const PendingDeletion&) = delete;
    PendingDeletion& operator=(const PendingDeletion&) = delete;

private:
    std::vector<std::vector<Info*>*>& m_pending;
};

} // namespace

Kr::UniqueString* DropDownValueCommandInput::factoryId() const
{
    static Kr::UniqueString* const kind = Kr::UniqueString::find("crva::core::DropDownCommandInput");
    // A kind set through m_factoryId is looked up at each call, since it can differ between
    // inputs; the default is looked up once and shared.
    return m_factoryId ? Kr::UniqueString::find(m_factoryId) : kind;
}

// ---------------------------------------------------------------------------------------------
// Life

DropDownValueCommandInput* DropDownValueCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new DropDownValueCommandInput(set, id, info);
    return input->postCreation() ? input : nullptr;
}

DropDownValueCommandInput::DropDownValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : StringCommandInputBase(set, id, info)
    , m_enabledDisabledItem(nullptr, enabledDisabledItemNotification, this)
    , m_wantToDrawNormalInTable(false, wantToDrawNormalInTableNotification, this)
{
    selectionDependant(false);
    queueCompanionCreation<DropDownValueCommandInput>();
}

DropDownValueCommandInput::~DropDownValueCommandInput()
{
    clearItems();
}

void DropDownValueCommandInput::onFreeing() noexcept
{
    // The notice of destruction goes out before the companions are released, while they can still
    // receive it.
    tellDestroyingAsFreed(*this);
    releaseCompanions();
}

// ---------------------------------------------------------------------------------------------
// Items

void DropDownValueCommandInput::items(const std::vector<Info*>& items)
{
    // Lists are equal when they hold the same pointers in the same order. Setting an equal list
    // tells nothing and keeps the disabled states, while swapping two items counts as a new list.
    if (items == m_items)
        return;
    replaceItems(std::vector<Info*>(items));
}

void DropDownValueCommandInput::items(std::vector<Info*>&& items)
{
    if (items == m_items)
        return;
    replaceItems(std::move(items));
}

void DropDownValueCommandInput::replaceItems(std::vector<Info*>&& items)
{
    // A listener of what the new list tells may destroy the input: it tells nothing more, but still
    // lets go of what the old list owned.
    const Call call(*this);
    // The new list is in place before any listener runs, so listeners see the new items. With old
    // items A, B and C, where B is not owned, and a new list of just C, old shrinks to A and C
    // here and then to A below.
    std::vector<Info*> old = std::exchange(m_items, std::move(items));
    // What the new list took over is the list's own to delete, also once a listener replaced or
    // cleared it on the way: only what the new list let go of is deleted here.
    std::erase_if(old, [](const Info* item) { return !item || !item->needsDeletion(); });
    if (!old.empty()) {
        const std::unordered_set<Info*> taken(m_items.begin(), m_items.end());
        std::erase_if(old, [&taken](Info* item) { return taken.count(item) > 0; });
    }
    {
        // A listener may give the list an item of the old one back and let go of it again: the
        // call that lets go of it deletes it, and takes it out of what this call is to delete.
        const PendingDeletion pending(m_pendingDeletions, old);
        // The selection is dropped with a notification just for an empty list. Otherwise it stays
        // for now, and deleteOldItems clears it if its item is deleted.
        if (m_selected && m_items.empty())
            onSelectedItem(nullptr, true);
        if (call.lives())
            resetItems();
        if (call.lives())
            onPostItemsChanged();
    }
    // Runs after the pending entry is gone and regardless of whether the input still lives, so
    // that the old items are not leaked.
    deleteOldItems(old);
}

void DropDownValueCommandInput::clearItems()
{
    // A listener of the value change may destroy the input; the items go all the same.
    const Call call(*this);
    // Without items the value is left untouched, so a text set on an empty list survives this
    // call.
    if (!m_items.empty()) {
        m_selected = nullptr;
        // An unset value is still set, so that the empty text counts as chosen.
        CommandInput<std::wstring>::value(std::wstring());
        // The items are still listed while the value changes, so a listener or onChanging may have
        // selected one again, such as an item with an empty key.
        m_selected = nullptr;
    }
    const std::vector<Info*> old = std::exchange(m_items, {});
    deleteOldItems(old);
}

void DropDownValueCommandInput::resetItems()
{
    // The disabled states belong to the old list. An item that is in both lists therefore starts
    // enabled again.
    m_disabledItems.clear();
    itemStateNotification->notify(true);
}

void DropDownValueCommandInput::deleteOldItems(const std::vector<Info*>& old)
{
    if (old.empty())
        return;
    // The current list is read again here because listeners may have put old items back since.
    // With old items A, B, A and null and a list that now holds B, only A is deleted, and once:
    // seen drops the repeat.
    const std::unordered_set<Info*> kept(m_items.begin(), m_items.end());
    std::vector<Info*> doomed;
    std::unordered_set<Info*> seen;
    for (Info* item : old)
        if (item && item->needsDeletion() && !kept.count(item) && seen.insert(item).second)
            doomed.push_back(item);
    if (doomed.empty())
        return;

    // From here on, the places that still point to a doomed item are cleared before the first item
    // is deleted, so that no listener or outer call meets a dangling pointer.
    if (seen.count(m_selected))
        m_selected = nullptr;
    // The value is replaced rather than changed through set, which would notify listeners about
    // it.
    if (seen.count(m_enabledDisabledItem))
        m_enabledDisabledItem = NotifiedValue<Info*>(nullptr, enabledDisabledItemNotification, this);
    std::erase_if(m_disabledItems, [&](Info* item) { return seen.count(item) > 0; });
    // Calls further out may still hold these items in their own lists and would otherwise delete
    // them a second time.
    for (std::vector<Info*>* outer : m_pendingDeletions)
        std::erase_if(*outer, [&](Info* item) { return seen.count(item) > 0; });
    for (Info* item : doomed)
        item->deleteIfNecessary();
}

Info* DropDownValueCommandInput::onItemBy(int field, const std::wstring& text, std::size_t* index)
{
    const auto matches = [&](const Info* item) {
        switch (field) {
        case eKey: return item->key() == text;
        case eName: return item->name() == text;
        case eHelpUrl: return item->helpUrl() == text;
        default: return false;
        }
    };
    // The first match wins and null entries are skipped but still counted: for the keys x, null, y
    // and y, a search for y gives the third item and index 2. Without a match, index is left
    // unwritten.
    const auto it =
        std::find_if(m_items.begin(), m_items.end(), [&](const Info* item) { return item && matches(item); });
    if (it == m_items.end())
        return nullptr;
    if (index)
        *index = static_cast<std::size_t>(it - m_items.begin());
    return *it;
}

bool DropDownValueCommandInput::itemEnabled(const Info* item) const
{
    // Just the disabled items are recorded, so any item not in that list counts as enabled, even
    // one that is not in the drop-down.
    return std::find(m_disabledItems.begin(), m_disabledItems.end(), item) == m_disabledItems.end();
}

void DropDownValueCommandInput::setItemEnabled(Info* item, bool enabled)
{
    // Returning when nothing changes also keeps an item from being entered twice in
    // m_disabledItems.
    if (destroyed() || itemEnabled(item) == enabled)
        return;
    const Call call(*this);
    if (enabled)
        std::erase(m_disabledItems, item);
    else
        m_disabledItems.push_back(item);
    // The list is updated before this notifies, so a listener that asks itemEnabled gets the new
    // answer.
    m_enabledDisabledItem.set(item);
    if (call.lives())
        itemStateNotification->notify(true);
}

bool DropDownValueCommandInput::isItemUsedAsSeparator(const std::wstring& text)
{
    return text == L"eSeparator";
}

// ---------------------------------------------------------------------------------------------
// Selection and value

void DropDownValueCommandInput::onSelectedItem(Info* item, bool notify)
{
    // Selecting the same item again ends here, which also stops the loop between the selection and
    // the value.
    if (destroyed() || item == m_selected)
        return;
    const Call call(*this);
    // Stored before the value changes, so that onChanging finds a selection whose key already
    // matches and does no search.
    m_selected = item;
    if (item)
        listSelectionChanged(item);
    else
        CommandInput<std::wstring>::value(std::wstring(), false);
    // The notification goes out in either case; the flag is passed to listeners as its argument.
    if (call.lives())
        selectedItemNotification->notify(notify);
}

void DropDownValueCommandInput::selectListed(Info* item, const std::wstring& key, bool notify)
{
    // The test for membership has to come before the key is read, as the pointer may be stale. If
    // the item is gone or its key differs, the key decides, and if no item has that key the
    // selection stays as it is.
    if (item && holds(m_items, item) && item->key() == key)
        onSelectedItem(item, notify);
    else if (Info* listed = onItemBy(eKey, key, nullptr))
        onSelectedItem(listed, notify);
}

void DropDownValueCommandInput::listSelectionChanged(Info* item)
{
    if (!item)
        return;
    // Setting an equal key would not be a change of value, so the steps of a change are run by
    // hand to report the click. endChange is reached only if both beginChange and changed return
    // true.
    if (m_notifyWhenClick && item->key() == value()) {
        if (beginChange() && changed())
            endChange();
        return;
    }
    CommandInput<std::wstring>::value(item->key(), false);
}

void DropDownValueCommandInput::onChanging()
{
    // Follows a value set as text. With A selected and the value set to B, the item with key B is
    // selected and listeners get false. If no item has that key, the earlier selection remains
    // beside the new text.
    if (m_selected && m_selected->key() == value())
        return;
    if (Info* match = onItemBy(eKey, value(), nullptr))
        onSelectedItem(match, false);
}

void DropDownValueCommandInput::onBeginValueChange()
{
    fire(DropDownInputBeginValueChangeEvent(this));
}

void DropDownValueCommandInput::onStoreValue(Kr::JSONNode& node) const
{
    // Stores the text value, which for a chosen item is its key and not its name.
    node[Kr::ToHString(key())] = value();
}

// ---------------------------------------------------------------------------------------------
// Reports of the user interface

void DropDownValueCommandInput::prepareList()
{
    fire(DropDownInputPrepareListEvent(this));
}

void DropDownValueCommandInput::dropDownMenuCanceled()
{
    fire(DropDownInputMenuCanceledEvent(this));
}

void DropDownValueCommandInput::dropDownEditDeleteButtonClicked(Info* item)
{
    fire(DropDownInputEditDeleteButtonClicked(item, this));
}

void DropDownValueCommandInput::dropDownItemAsButtonClicked()
{
    fire(DropDownInputItemAsButtonClicked(this));
}

void DropDownValueCommandInput::dropDownPushButtonClicked(Info* item)
{
    fire(DropDownInputPushButtonStateChanged(item, this));
}

void DropDownValueCommandInput::focusOn(Info* item)
{
    fire(DropDownInputOnHoverEvent(item, DropDownInputOnHoverEvent::eEntered, this));
}

void DropDownValueCommandInput::focusOff(Info* item)
{
    fire(DropDownInputOnHoverEvent(item, DropDownInputOnHoverEvent::eLeft, this));
}

void DropDownValueCommandInput::populateDropDownMRU(std::vector<Info*>& commands)
{
    fire(CommandInputQueryMRUCommandEvent(this, commands));
}

void DropDownValueCommandInput::triggerDropDownMRU(const std::wstring& id, const std::wstring& text)
{
    fire(CommandInputTriggerMRUCommandEvent(this, id, text));
}

// ---------------------------------------------------------------------------------------------
// Transaction steps

DropDownInputCommandStepCache::DropDownInputCommandStepCache(Info* item, DropDownValueCommandInput* input)
    : Kr::TransactionStepUserCache(input)
    , selectedItem(item)
    , selectedKey(item ? item->key() : std::wstring())
{
}

std::shared_ptr<Kr::TransactionStepUserCache> DropDownValueCommandInput::onCacheTransactionStep(CacheContext)
{
    if (!m_cacheInputAtStepEnd)
        return nullptr;
    // The cache keeps a copy of the key along with the pointer, because the item may not outlive
    // the step.
    return std::make_shared<DropDownInputCommandStepCache>(onSelectedItem(), this);
}

void DropDownValueCommandInput::onRestoreCache(const std::shared_ptr<Kr::TransactionStepUserCache>& cache)
{
    // The cast gives null for an empty cache as well as for one of another class, and both are
    // then ignored.
    const auto* stepCache = dynamic_cast<const DropDownInputCommandStepCache*>(cache.get());
    if (!m_cacheInputAtStepEnd || !stepCache)
        return;
    // The cached item may have been deleted since, and another item made at its address.
    if (!stepCache->selectedItem)
        onSelectedItem(nullptr, true);
    else
        selectListed(stepCache->selectedItem, stepCache->selectedKey, true);
}

// ---------------------------------------------------------------------------------------------
// UI data

std::unique_ptr<DropDownValueCommandInputUIData> DropDownValueCommandInputUIData::make(CommandInputBase* input)
{
    auto data = std::make_unique<DropDownValueCommandInputUIData>(input);
    // Called after construction is complete; the constructor itself only queues the request.
    data->createCompanion();
    return data;
}

DropDownValueCommandInputUIData::DropDownValueCommandInputUIData(CommandInputBase* input)
    : CommandInputUIData(input)
    , m_listType(eDefaultList, listTypeNotification, this)
    , m_maxVisibleItems(0, maxVisibleItemsNotification, this)
{
    queueCompanionCreation<DropDownValueCommandInputUIData>();
}

// As with the button's data, the notifications come from the source, while the values start from
// its current ones and are bound to this copy.
DropDownValueCommandInputUIData::DropDownValueCommandInputUIData(const DropDownValueCommandInputUIData& other)
    : CommandInputUIData(other)
    , listTypeNotification(other.listTypeNotification)
    , maxVisibleItemsNotification(other.maxVisibleItemsNotification)
    , m_listType(other.m_listType.get(), listTypeNotification, this)
    , m_maxVisibleItems(other.m_maxVisibleItems.get(), maxVisibleItemsNotification, this)
{
}

DropDownValueCommandInputUIData::~DropDownValueCommandInputUIData()
{
    // Its companions go first, while the data is whole: one may read it as it goes.
    releaseCompanions();
}

} // namespace Kv
