#include "Inputs/Groups/CommandInputGroupBase.h"

#include "CommandFramework/Events/CommandInputSetEvents.h"
#include "Foundation/FirstThrow.h"
#include "Inputs/CommandInputSet.h"

#include <algorithm>
#include <optional>

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CommandInputGroupBase);

namespace Kv {

namespace {

using Items = std::vector<CommandInputBase*>;

/// Where the item stands, looked for first at `place`, where it stood last: a group emptied from
/// its end finds each item at once. The end when the item is not listed.
Items::iterator placeOf(Items& items, const CommandInputBase* input, std::size_t place)
{
    if (place < items.size() && items[place] == input)
        return items.begin() + static_cast<std::ptrdiff_t>(place);
    return std::find(items.begin(), items.end(), input);
}

} // namespace

CommandInputGroupBase::CommandInputGroupBase(CommandInputSet* set, std::uint8_t id, Info* info)
    : CommandInput<int>(set, id, info)
{
    selectionDependant(false);
    queueCompanionCreation<CommandInputGroupBase>();
}

CommandInputGroupBase::~CommandInputGroupBase()
{
    // Items still held are owned; they leave one by one, so each is announced. A destructor has
    // nobody to pass an item's throw to: it goes no further.
    Kr::FirstThrow dropped;
    dropped.run([this] { clearGroupItems(true); });
}

/// Lists an item while a part of its removal runs: the removal that is to destroy it, or the
/// telling of its leaving.
class CommandInputGroupBase::Leaving {
public:
    Leaving(std::vector<CommandInputBase*>& list, CommandInputBase* input, bool listed)
        : m_list(list)
        , m_input(listed ? input : nullptr)
    {
        if (m_input)
            m_list.push_back(m_input);
    }
    ~Leaving()
    {
        if (!m_input)
            return;
        if (const auto it = std::find(m_list.begin(), m_list.end(), m_input); it != m_list.end())
            m_list.erase(it);
    }
    Leaving(const Leaving&) = delete;
    Leaving& operator=(const Leaving&) = delete;

private:
    std::vector<CommandInputBase*>& m_list;
    CommandInputBase* m_input;
};

void CommandInputGroupBase::onDestroyedInCall()
{
    // An item whose removal a listener interrupted by destroying this group goes now, while its set
    // is still there, whatever the goodbye of another item throws; the first throw goes on after.
    Kr::FirstThrow thrown;
    thrown.run([this] { clearGroupItems(true); });
    for (CommandInputBase* input : std::vector<CommandInputBase*>(m_leaving))
        if (!input->destroyed()) {
            thrown.run([input] { input->terminate(); });
            thrown.run([input] { input->destroy(); });
        }
    thrown.rethrow();
}

bool CommandInputGroupBase::addGroupItem(CommandInputBase* input, bool groupInitialized, int index)
{
    // A listed item names this group, so that an input of no group is listed nowhere.
    if (!input || input->destroyed() || input->commandInputGroup() || !onAllowToAddThisGroupItem(input))
        return false;
    connectCommandInputGroup(input, this);
    const auto position = static_cast<std::size_t>(static_cast<std::int64_t>(index));
    m_items.insert(position < m_items.size() ? m_items.begin() + static_cast<std::ptrdiff_t>(position) : m_items.end(),
                   input);
    if (CommandInputSet* set = input->commandInputSet())
        set->eraseInput(input);
    // A derived group's hook may tell listeners, who may destroy the group: the item joined it and
    // went with it.
    const Call call(*this);
    onPostAddGroupItem(input);
    if (!call.lives())
        return true;
    onGroupItemChanged();
    if (!call.lives())
        return true;
    groupItemAddedNotification->notify({input, groupInitialized || initialized()});
    return true;
}

bool CommandInputGroupBase::removeGroupItem(CommandInputBase* input, bool destroyItem, bool moving)
{
    int index = -1;
    if (!input || !hasGroupItem(input, &index))
        return false;
    removeItemAt(static_cast<std::size_t>(index), destroyItem, moving);
    return true;
}

void CommandInputGroupBase::clearGroupItems(bool destroyItems)
{
    // A listener of one removal may destroy the group, whose goodbye empties the list. One whose
    // item's goodbye throws keeps no earlier item from going; the first throw goes on after. A
    // throw that leaves the item last still (a listener put it back) ends the clearing, which would
    // only meet it again.
    const Call call(*this);
    Kr::FirstThrow thrown;
    while (!m_items.empty()) {
        const CommandInputBase* last = m_items.back();
        if (!last) {
            m_items.pop_back();
            continue;
        }
        Kr::FirstThrow removal;
        removal.run([this, destroyItems] { removeItemAt(m_items.size() - 1, destroyItems, false); });
        if (!removal)
            continue;
        thrown.run([&removal] { removal.rethrow(); });
        if (!m_items.empty() && m_items.back() == last)
            break;
    }
    thrown.rethrow();
}

void CommandInputGroupBase::removeItemAt(std::size_t index, bool destroyItem, bool moving)
{
    CommandInputBase* input = m_items[index];
    // Listeners may destroy the group or the item, or empty the group. Both stay until this call
    // returns; the removal stops at what was destroyed meanwhile. A goodbye of its own (the group
    // or the item already destroyed) runs through.
    const Call group(*this);
    std::optional<Call> item(std::in_place, *input);
    const bool groupWasLive = !destroyed();
    const bool itemWasLive = !input->destroyed();
    const auto groupGone = [&] { return groupWasLive && destroyed(); };
    const auto itemGone = [&] { return itemWasLive && input->destroyed(); };
    const Leaving leaving(m_leaving, input, destroyItem);
    // The item leaves, and goes when it is to, whatever a listener of its removal, of its end or of
    // a removal from a group that it is throws: listed on, it would name this group after it went,
    // and taken out alive, it would be listed nowhere. The first throw goes on after.
    Kr::FirstThrow thrown;

    // A nested group that only moves to another container keeps its items: emptying it would
    // leave them in no list, never destroyed.
    if (auto* nested = Kr::queryInterface<CommandInputGroupBase>(input); nested && (destroyItem || !moving))
        thrown.run([nested, destroyItem] { nested->clearGroupItems(destroyItem); });
    if (groupGone() || itemGone())
        return thrown.rethrow();
    // A listener that destroys the item (or the group) takes it out again from inside this
    // telling: that removal does not tell it leaving a second time.
    if (std::find(m_told.begin(), m_told.end(), input) == m_told.end()) {
        const Leaving told(m_told, input, true);
        thrown.run([&] { groupItemRemovingNotification->notify({input, destroyItem || moving}); });
    }
    // A listener that destroyed the item or emptied the group took the item out already; one may
    // also have moved it in the list.
    const auto it = placeOf(m_items, input, index);
    if (groupGone() || itemGone() || it == m_items.end())
        return thrown.rethrow();
    connectCommandInputGroup(input, nullptr);
    m_items.erase(it);
    CommandInputSetEvent event(CommandInputSetEvent::eInputRemoved, commandInputSet(), input);
    event.group = this;
    event.moving = moving;
    thrown.run([&event] { CommandInputSetEventSource::get().fireCommandInputSetEvent(&event); });
    // The goodbye of a group destroyed meanwhile destroyed the item too, when it was to go.
    if (groupGone())
        return thrown.rethrow();
    // Also for an item destroyed meanwhile, so that nothing of the group keeps it.
    thrown.run([this, input] { onPostRemoveGroupItem(input); });
    if (groupGone())
        return thrown.rethrow();
    if (destroyItem && !input->destroyed()) {
        thrown.run([input] { input->terminate(); });
        if (!input->destroyed()) {
            item.reset();
            input->destroy();
        }
    }
    // The item's goodbye may have destroyed the group, which handles no change any more.
    if (destroyed())
        return thrown.rethrow();
    onGroupItemChanged();
    thrown.rethrow();
}

CommandInputBase* CommandInputGroupBase::groupItemAt(int index) const
{
    return indexIsValid(index) ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

bool CommandInputGroupBase::hasGroupItem(const CommandInputBase* input, int* index) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), input);
    if (it == m_items.end())
        return false;
    if (index)
        *index = static_cast<int>(it - m_items.begin());
    return true;
}

void CommandInputGroupBase::destroyAdHoc()
{
    clearGroupItems(true);
    CommandInputBase::destroyAdHoc();
}

void CommandInputGroupBase::connectCommandInputGroup(CommandInputBase* input, CommandInputGroupBase* group)
{
    input->commandInputGroup(group);
}

} // namespace Kv
