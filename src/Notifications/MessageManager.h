#pragma once

#include "Common/CompanionClassFactory.h"
#include "Common/Export.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace Kv {

class Message;

/// The live messages, in the order of posting. It owns every posted message until it finalises it:
/// a dismissed or cancelled live message leaves the list, is announced and is deleted.
///
/// Posting announces through `messageAddedNotification`, then the message-created event; finalising
/// through `messageRemovedNotification`, then the message-dismissed event, then deletes. Used on
/// the user-interface thread.
class KV_API MessageManager : public ScNotifier {
public:
    /// Builds a manager without companions: `get` tells them once the one manager stands.
    MessageManager();
    ~MessageManager() override;
    MessageManager(const MessageManager&) = delete;
    MessageManager& operator=(const MessageManager&) = delete;

    /// Made on first use, with its companions; one that asks for it as it is told gets it.
    static MessageManager& get();

    /// Posts the message and takes ownership of it. A null message is ignored.
    void addMessage(Message* message);
    std::uint64_t count() const;
    /// The oldest live message, or null.
    Message* front() const;
    std::list<Message*> messages() const { return m_live; }
    /// The oldest live message with that id, or null.
    Message* findMessageById(const boost::uuids::uuid& id) const;
    /// The oldest live message with exactly that key, or null.
    Message* findMessageByKey(const std::wstring& key) const;
    /// True while a burst of posting or cancelling is under way (`MessageBatchScope`).
    bool batchMode() const { return m_batchMode; }

    /// Called by a dismissed or cancelled message. A message that is not live is left alone.
    void onMessageFinalize(Message* message);

    /// Fires with the new batch flag.
    const NotificationField<bool> batchModeNotification;
    const NotificationField<Message*> messageAddedNotification;
    /// Fires before the message is deleted.
    const NotificationField<Message*> messageRemovedNotification;

private:
    friend class MessageBatchScope;
    void batchMode(bool value);
    bool isLive(const Message* message) const;

    std::list<Message*> m_live;
    bool m_batchMode = false;
};

using CompanionClassFactoryForMessageManager = CompanionClassFactoryFor<MessageManager>;

/// Marks a burst of message changes for observers of the manager's batch flag. Scopes nest across
/// the process: the flag is raised when the outermost opens and lowered when it closes.
class KV_API MessageBatchScope {
public:
    MessageBatchScope();
    ~MessageBatchScope();
    MessageBatchScope(const MessageBatchScope&) = delete;
    MessageBatchScope& operator=(const MessageBatchScope&) = delete;
};

} // namespace Kv
