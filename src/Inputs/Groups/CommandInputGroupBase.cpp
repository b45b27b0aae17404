#include "Inputs/Groups/CommandInputGroupBase.h"

#include "CommandFramework/Events/CommandInputSetEvents.h"
#include "Inputs/CommandInputSet.h"

#include <algorithm>

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CommandInputGroupBase);

namespace Kv {

CommandInputGroupBase::CommandInputGroupBase(CommandInputSet* set, std::uint8_t id, Info* info)
    : CommandInput<int>(set, id, info)
{
    selectionDependant(false);
    queueCompanionCreation<CommandInputGroupBase>();
}

CommandInputGroupBase::~CommandInputGroupBase()
{
    // Items still held are owned; they leave one by one, so each is announced.
    clearGroupItems(true);
}

void CommandInputGroupBase::onDestroyedInCall()
{
    clearGroupItems(true);
}

bool CommandInputGroupBase::addGroupItem(CommandInputBase* input, bool groupInitialized, int index)
{
    if (!input || input->commandInputGroup() || hasGroupItem(input) || !onAllowToAddThisGroupItem(input))
        return false;
    connectCommandInputGroup(input, this);
    const auto position = static_cast<std::size_t>(static_cast<std::int64_t>(index));
    m_items.insert(position < m_items.size() ? m_items.begin() + static_cast<std::ptrdiff_t>(position) : m_items.end(),
                   input);
    if (CommandInputSet* set = input->commandInputSet())
        set->eraseInput(input);
    onPostAddGroupItem(input);
    onGroupItemChanged();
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
    while (!m_items.empty()) {
        if (!m_items.back()) {
            m_items.pop_back();
            continue;
        }
        removeItemAt(m_items.size() - 1, destroyItems, false);
    }
}

void CommandInputGroupBase::removeItemAt(std::size_t index, bool destroyItem, bool moving)
{
    CommandInputBase* input = m_items[index];
    // A nested group that only moves to another container keeps its items: emptying it would
    // leave them in no list, never destroyed.
    if (auto* group = Kr::queryInterface<CommandInputGroupBase>(input); group && (destroyItem || !moving))
        group->clearGroupItems(destroyItem);
    groupItemRemovingNotification->notify({input, destroyItem || moving});
    connectCommandInputGroup(input, nullptr);
    // Emptying a nested group may not move this list, but a listener may have.
    const auto it = std::find(m_items.begin(), m_items.end(), input);
    if (it != m_items.end())
        m_items.erase(it);
    CommandInputSetEvent event(CommandInputSetEvent::eInputRemoved, commandInputSet(), input);
    event.group = this;
    event.moving = moving;
    CommandInputSetEventSource::get().fireCommandInputSetEvent(&event);
    onPostRemoveGroupItem(input);
    if (destroyItem) {
        input->terminate();
        input->destroy();
    }
    onGroupItemChanged();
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
