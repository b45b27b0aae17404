/*
 * Holds posted messages in a list, oldest first, and announces their arrival and their end. A
 * message enters through addMessage and leaves when its own dismissal or cancellation calls
 * onMessageFinalize, which also destroys it. Subscribers run in the middle of both and may change
 * the list, so the order of steps matters. Batch scopes share one process-wide depth that drives
 * the manager's flag.
 */
#include "Notifications/MessageManager.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Notifications/Message.h"
#include "Notifications/MessageEvent.h"

#include <algorithm>
#include <atomic>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::MessageManager);

namespace Kv {

namespace {
std::uint32_t s_batchDepth = 0;
} // namespace

MessageManager::MessageManager()
{
    queueCompanionCreation<MessageManager>();
}

// The list is emptied before the first delete, so code running while a message dies finds none of
// them live.
MessageManager::~MessageManager()
{
    // Messages still live at unload go quietly: nobody is left to hear of them.
    for (Message* message : std::exchange(m_live, {}))
        delete message;
}

MessageManager& MessageManager::get()
{
    static MessageManager manager;
    static std::atomic<bool> told{false};
    return toldOnce(manager, told);
}

void MessageManager::addMessage(Message* message)
{
    if (!message)
        return;
    m_live.push_back(message);
    // Taken before subscribers run. If one ends the message and a new one is posted at the same
    // address, the pointer would match, but the incarnation tells the two apart.
    const auto incarnation = message->incarnation();
    messageAddedNotification->notify(message);
    // A subscriber may have answered the message already (a modal prompt), which deleted it.
    const auto live = std::find(m_live.begin(), m_live.end(), message);
    if (live == m_live.end() || (*live)->incarnation() != incarnation)
        return;
    MessageEvent event(message);
    MessageEventSource::get().fireMessageCreated(&event);
}

std::uint64_t MessageManager::count() const
{
    return m_live.size();
}

Message* MessageManager::front() const
{
    return m_live.empty() ? nullptr : m_live.front();
}

Message* MessageManager::findMessageById(const boost::uuids::uuid& id) const
{
    const auto it = std::find_if(m_live.begin(), m_live.end(), [&](const Message* m) { return m->uniqueId() == id; });
    return it == m_live.end() ? nullptr : *it;
}

Message* MessageManager::findMessageByKey(const std::wstring& key) const
{
    const auto it = std::find_if(m_live.begin(), m_live.end(), [&](const Message* m) { return m->key() == key; });
    return it == m_live.end() ? nullptr : *it;
}

bool MessageManager::isLive(const Message* message) const
{
    return std::find(m_live.begin(), m_live.end(), message) != m_live.end();
}

void MessageManager::onMessageFinalize(Message* message)
{
    if (!message || !isLive(message))
        return;
    // Removed before anyone is told, so a subscriber that dismisses the message again finds it not
    // live, and its end is announced once.
    m_live.remove(message);
    messageRemovedNotification->notify(message);
    MessageEvent event(message);
    MessageEventSource::get().fireMessageDismissed(&event);
    message->destroy();
}

void MessageManager::batchMode(bool value)
{
    if (value == m_batchMode)
        return;
    m_batchMode = value;
    batchModeNotification->notify(value);
}

MessageBatchScope::MessageBatchScope()
{
    // With two nested scopes the depth goes 0, 1, 2, 1, 0: the flag changes only at the first step
    // and the last.
    if (s_batchDepth++ == 0)
        MessageManager::get().batchMode(true);
}

MessageBatchScope::~MessageBatchScope()
{
    if (--s_batchDepth == 0)
        MessageManager::get().batchMode(false);
}

} // namespace Kv
