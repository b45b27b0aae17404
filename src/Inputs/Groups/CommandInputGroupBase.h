#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/CommandInput.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kv {

class CommandInputGroupBase;

using CompanionClassFactoryForCommandInputGroupBase = CompanionClassFactoryFor<CommandInputGroupBase>;

/// Base of every input that owns child inputs, its group items: groups, tab pages, tables. Items
/// are kept in order and owned (destroyed with the group unless removed first); an item is never
/// also in the set's top-level list, and names this group as its `commandInputGroup`. Every
/// addition and removal is announced to the user interface.
///
/// A listener of a removal (the removing notification, the set's removed event, the removal hook)
/// may destroy the group, destroy the item or empty the group: the removal stops at what was
/// destroyed or taken out meanwhile, and an item that was to be destroyed is destroyed once. An
/// addition stops where a listener of `onPostAddGroupItem` destroyed the group, and a destroyed
/// group is never asked to handle a change of its items (`onGroupItemChanged`).
class KV_API CommandInputGroupBase : public CommandInput<int> {
    KR_INTERFACE(Kv::CommandInputGroupBase, CommandInputBase)

public:
    /// The payload of the item notifications: the item, and whether the user interface should act
    /// on the change at once.
    struct InputsChange {
        CommandInputBase* input;
        bool immediate;
    };

    /// False, changing nothing, for a null or destroyed input, one that belongs to a group already or is listed,
    /// or one that `onAllowToAddThisGroupItem` refuses. A negative or too large index appends.
    bool addGroupItem(CommandInputBase* input, bool groupInitialized, int index);
    /// False when the input is not an item. A nested group is emptied first, unless it only moves
    /// to another container and keeps its items.
    bool removeGroupItem(CommandInputBase* input, bool destroyItem, bool moving);
    /// Removes every item, the last first.
    void clearGroupItems(bool destroyItems);

    /// Null for an index out of range.
    CommandInputBase* groupItemAt(int index) const;
    bool hasGroupItem(const CommandInputBase* input, int* index = nullptr) const;
    bool indexIsValid(int index) const { return index >= 0 && index < numberOfGroupItems(); }
    bool isGroupEmpty() const { return m_items.empty(); }
    int numberOfGroupItems() const { return static_cast<int>(m_items.size()); }

    /// Empties the group, destroying its items, then goes as any input made while its command runs.
    void destroyAdHoc() override;

    NotificationField<InputsChange> groupItemRemovingNotification;
    NotificationField<InputsChange> groupItemAddedNotification;

protected:
    CommandInputGroupBase(CommandInputSet* set, std::uint8_t id, Info* info);
    /// Destroys the items it still holds.
    ~CommandInputGroupBase() override;

    /// Sets the input's group and nothing else.
    static void connectCommandInputGroup(CommandInputBase* input, CommandInputGroupBase* group);

    virtual bool onAllowToAddThisGroupItem(CommandInputBase*) const { return true; }
    virtual void onGroupItemChanged() {}
    virtual void onPostAddGroupItem(CommandInputBase*) {}
    virtual void onPostRemoveGroupItem(CommandInputBase*) {}
    /// Destroys the items at once, and one on its way out to be destroyed: they belong to the set,
    /// which may go before the group is freed.
    void onDestroyedInCall() override;

private:
    class Leaving;

    void removeItemAt(std::size_t index, bool destroyItem, bool moving);

    std::vector<CommandInputBase*> m_items;
    /// Items out of the list whose removal, still running, is to destroy them.
    std::vector<CommandInputBase*> m_leaving;
    /// Items whose leaving is being told.
    std::vector<CommandInputBase*> m_told;
};

} // namespace Kv
