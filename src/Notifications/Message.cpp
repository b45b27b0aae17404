/*
 * Keeps the fields of a user message and carries it from creation to its end. The facade forwards
 * to an implementation object, whose setters store a value before firing the owner's notification,
 * so that a subscriber reading the message back finds the new one. Constructors only queue
 * companions; the make functions have them created once the object is whole. Dismissing or
 * cancelling records the outcome, then hands the message to the manager, which announces a live
 * one and calls back to destroy it.
 */
#include "Notifications/Message.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/Data/Uuid.h"
#include "Notifications/MessageManager.h"

#include <algorithm>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::Message);

namespace Kv {

Message::Message(const std::wstring& text, const std::wstring& key, Severity severity, const std::wstring& title,
                 int importance, Sensitivity sensitivity, const std::vector<std::wstring>& allowedResponses,
                 AssetSession* assetSession)
    : m_impl(std::make_unique<MessageImpl>(this))
{
    // Nobody observes the message yet, so these settings reach no one.
    m_impl->title(title);
    m_impl->text(text);
    m_impl->key(key);
    // The setter clamps: 9 is stored as 4, and -1 as 0.
    m_impl->importance(importance);
    m_impl->sensitivity(sensitivity);
    m_impl->severity(severity);
    m_impl->responses(allowedResponses);
    m_impl->assetSession(assetSession);
    // Only queued, because a derived constructor may still have to run; postCreation makes the
    // companions later.
    queueCompanionCreation<Message>();
}

Message::Message(AssetSession* assetSession)
    : m_impl(std::make_unique<MessageImpl>(this))
{
    m_impl->assetSession(assetSession);
    queueCompanionCreation<Message>();
}

Message::Message(MessageImpl* impl, AssetSession* assetSession)
    : m_impl(impl)
{
    m_impl->assetSession(assetSession);
    queueCompanionCreation<Message>();
}

Message::~Message()
{
    // A client's kind held in place is destroyed without being freed: its companions go here, while
    // the message is whole. On the freeing road they went already, and this finds none.
    releaseCompanions();
    // Comes after the companions went: the getters read through the implementation, so a companion
    // looking at a field while it is released still needs it.
    m_impl.reset();
}

Message* Message::make(const std::wstring& text, const std::wstring& key, Severity severity, const std::wstring& title,
                       int importance, Sensitivity sensitivity, const std::vector<std::wstring>& allowedResponses,
                       AssetSession* assetSession)
{
    auto* message = new Message(text, key, severity, title, importance, sensitivity, allowedResponses, assetSession);
    // On false the message is freed already, so the pointer must not be used, not even to delete
    // it.
    return message->postCreation() ? message : nullptr;
}

Message* Message::make(AssetSession* assetSession)
{
    auto* message = new Message(assetSession);
    return message->postCreation() ? message : nullptr;
}

bool Message::postCreation()
{
    // Opened before the companions are made: when one of them destroys the message, the freeing
    // waits until this scope ends. The answer is read before that, so false can still be returned.
    const Call call(*this);
    ScNotifier::postCreation();
    return call.lives();
}

const std::wstring& Message::text() const
{
    return m_impl->text();
}
void Message::text(const std::wstring& value)
{
    m_impl->text(value);
}
const std::wstring& Message::title() const
{
    return m_impl->title();
}
void Message::title(const std::wstring& value)
{
    m_impl->title(value);
}
const std::wstring& Message::category() const
{
    return m_impl->category();
}
void Message::category(const std::wstring& value)
{
    m_impl->category(value);
}
const std::wstring& Message::response() const
{
    return m_impl->response();
}
void Message::response(const std::wstring& value)
{
    m_impl->response(value);
}
const std::wstring& Message::key() const
{
    return m_impl->key();
}
void Message::key(const std::wstring& value)
{
    m_impl->key(value);
}
int Message::importance() const
{
    return m_impl->importance();
}
void Message::importance(int value)
{
    m_impl->importance(value);
}
int Message::defaultResponseIndex() const
{
    return m_impl->defaultResponseIndex();
}
void Message::defaultResponseIndex(int value)
{
    m_impl->defaultResponseIndex(value);
}
Message::Severity Message::severity() const
{
    return m_impl->severity();
}
void Message::severity(Severity value)
{
    m_impl->severity(value);
}
Message::Sensitivity Message::sensitivity() const
{
    return m_impl->sensitivity();
}
void Message::sensitivity(Sensitivity value)
{
    m_impl->sensitivity(value);
}
bool Message::visible() const
{
    return m_impl->visible();
}
void Message::visible(bool value)
{
    m_impl->visible(value);
}
const std::vector<std::wstring>& Message::allowedResponses() const
{
    return m_impl->responses();
}
void Message::allowedResponses(const std::vector<std::wstring>& value)
{
    m_impl->responses(value);
}
Message::Status Message::status() const
{
    return m_impl->status();
}
const boost::uuids::uuid& Message::uniqueId() const
{
    return m_impl->uniqueId();
}
AssetSession* Message::assetSession() const
{
    return m_impl->assetSession();
}
// A posted message may be freed when this returns, together with the implementation that ran the
// call, so nothing that touches either may follow.
void Message::dismiss(const std::wstring& response)
{
    m_impl->dismiss(response);
}
void Message::cancel()
{
    m_impl->cancel();
}

void Message::destroy()
{
    retire();
}

bool Message::onRetire(bool)
{
    // The manager announced the end already; the destructor tells nobody.
    return true;
}

void Message::onFreeing() noexcept
{
    releaseCompanions();
}

// Only stores the owner's address. The owner is still under construction here, and for a derived
// kind not even its base part is built, so its members must not be used yet.
MessageImpl::MessageImpl(Message* owner)
    : m_owner(owner)
    , m_uniqueId(Kr::UuidGenerator::generateRandomUuid())
{
}

MessageImpl::~MessageImpl() = default;

void MessageImpl::notify(const std::shared_ptr<Notification<>>& notification) const
{
    if (notification)
        notification->notify();
}

void MessageImpl::text(const std::wstring& value)
{
    if (value == m_text)
        return;
    m_text = value;
    notify(m_owner->textNotification);
}

void MessageImpl::title(const std::wstring& value)
{
    if (value == m_title)
        return;
    m_title = value;
    notify(m_owner->titleNotification);
}

void MessageImpl::category(const std::wstring& value)
{
    if (value == m_category)
        return;
    m_category = value;
    notify(m_owner->categoryNotification);
}

// Not compared with the stored list, and the default index stays as it was: index 2 remains 2 when
// the new list has two entries, where the last valid index is 1.
void MessageImpl::responses(const std::vector<std::wstring>& value)
{
    m_responses = value;
    notify(m_owner->allowedResponsesNotification);
}

void MessageImpl::defaultResponseIndex(int value)
{
    if (value == m_defaultResponseIndex)
        return;
    m_defaultResponseIndex = value;
    notify(m_owner->defaultResponseIndexNotification);
}

void MessageImpl::response(const std::wstring& value)
{
    if (value == m_response)
        return;
    m_response = value;
    notify(m_owner->responseNotification);
}

// A message that was not posted survives its dismissal and can come here again: a second dismissal
// leaves the status silent, while a later cancel changes it and notifies.
void MessageImpl::status(Message::Status value)
{
    if (value == m_status)
        return;
    m_status = value;
    notify(m_owner->statusNotification);
}

void MessageImpl::sensitivity(Message::Sensitivity value)
{
    if (value == m_sensitivity)
        return;
    m_sensitivity = value;
    notify(m_owner->sensitivityNotification);
}

void MessageImpl::severity(Message::Severity value)
{
    if (value == m_severity)
        return;
    m_severity = value;
    notify(m_owner->severityNotification);
}

void MessageImpl::importance(int value)
{
    // Compared before clamping: setting 7 over a stored 4 stores 4 again and still notifies.
    if (value == m_importance)
        return;
    m_importance = std::clamp(value, Message::MinImportance, Message::MaxImportance);
    notify(m_owner->importanceNotification);
}

// Only a flag for observers: a hidden message stays live in the manager until it is dismissed or
// cancelled.
void MessageImpl::visible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    notify(m_owner->visibleNotification);
}

void MessageImpl::dismiss(const std::wstring& response)
{
    // A message already retired, but kept in memory by an outer call, takes no second answer.
    if (m_owner->destroyed())
        return;
    // A listener of the response or of the status may end the message itself.
    const Lifetime::Call call(*m_owner);
    // Set before the status, so that a status listener already reads the response. If a listener
    // here dismisses the message itself, the inner call finalises it, and the check below stops
    // this one from marking and announcing it again.
    this->response(response);
    if (!call.lives())
        return;
    status(Message::Status::Dismissed);
    // The manager destroys a live message during this call, but the scope above delays the freeing
    // until it ends, so the implementation survives up to the return. An unposted message is left
    // to its creator.
    if (call.lives())
        MessageManager::get().onMessageFinalize(m_owner);
}

void MessageImpl::cancel()
{
    if (m_owner->destroyed())
        return;
    const Lifetime::Call call(*m_owner);
    // The response keeps what it held, since a cancel brings none.
    status(Message::Status::Cancelled);
    if (call.lives())
        MessageManager::get().onMessageFinalize(m_owner);
}

} // namespace Kv
