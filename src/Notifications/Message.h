#pragma once

#include "Common/CompanionClassFactory.h"
#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/Object.h"

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Kv {

class AssetSession;
class MessageImpl;

/// A user message: a text and a title, a severity, an importance, the responses the user may give,
/// and the asset session it concerns, if any. The library draws nothing: a companion reads the
/// fields and subscribes to the notification each field fires when it changes.
///
/// Until it is posted to `MessageManager` its creator owns it; from then on the manager does, and
/// dismissing or cancelling it deletes it before the call returns. A response or status listener
/// may dismiss or cancel the same message again (`Kv::Lifetime`): the message is finalised once,
/// and the dismissal that told the listener stops and frees it when it returns. The asset session
/// is observed only, and compared by address.
class KV_API Message : public Kr::Object, public ScNotifier, public Lifetime {
    KR_INTERFACE(Kv::Message, Kr::Object)

public:
    enum class Severity : std::int32_t { None = 0, Information = 2, Warning = 3, Error = 4 };
    /// `Separate` makes the alerts of one status stand as messages of their own.
    enum class Sensitivity : std::int32_t { Default = 0, Separate = 2 };
    enum class Status : std::int32_t { Open = 0, Dismissed = 1, Cancelled = 2 };

    static constexpr int MinImportance = 0;
    static constexpr int MaxImportance = 4;

    /// A new message after its post-creation; not posted. The session may be null. Null when a
    /// companion destroyed the message as it was made.
    static Message* make(const std::wstring& text, const std::wstring& key, Severity severity,
                         const std::wstring& title, int importance, Sensitivity sensitivity,
                         const std::vector<std::wstring>& allowedResponses, AssetSession* assetSession);
    /// A message with every field at its initial value, bound to the session; null when a
    /// companion destroyed it as it was made.
    static Message* make(AssetSession* assetSession);

    ~Message() override;
    /// Every `delete` of a message (its creator's, before it is posted) goes by `Lifetime::retire`.
    void operator delete(Message* message, std::destroying_delete_t) { deleteByRetiring(*message); }

    const std::wstring& text() const;
    void text(const std::wstring& value);
    const std::wstring& title() const;
    void title(const std::wstring& value);
    const std::wstring& category() const;
    void category(const std::wstring& value);
    /// The response given at dismissal.
    const std::wstring& response() const;
    void response(const std::wstring& value);
    /// Names the kind of message; transcripts and the dismiss command find messages by it.
    const std::wstring& key() const;
    /// Kept between `MinImportance` and `MaxImportance`; notifies whenever the argument differs
    /// from the stored value, before clamping.
    int importance() const;
    void importance(int value);
    /// An index into the allowed responses, not kept in step with them; -1 for none.
    int defaultResponseIndex() const;
    void defaultResponseIndex(int value);
    Severity severity() const;
    void severity(Severity value);
    Sensitivity sensitivity() const;
    void sensitivity(Sensitivity value);
    bool visible() const;
    void visible(bool value);
    const std::vector<std::wstring>& allowedResponses() const;
    /// Replaces the responses and notifies, equal or not.
    void allowedResponses(const std::vector<std::wstring>& value);
    Status status() const;
    const boost::uuids::uuid& uniqueId() const;
    AssetSession* assetSession() const;

    /// Stores the response, marks the message dismissed and hands it to the manager, which deletes
    /// it when it is live.
    void dismiss(const std::wstring& response);
    /// Marks the message cancelled and hands it to the manager, which deletes it when it is live.
    void cancel();
    /// Deletes the message, or, inside its own dismissal or cancellation, leaves that to the
    /// call's end. A second call does nothing. The manager's road of a finalised message.
    void destroy();

    // Each fires, without a payload, when its field changes; the subscriber reads the message.
    const NotificationField<> textNotification;
    const NotificationField<> titleNotification;
    const NotificationField<> categoryNotification;
    const NotificationField<> sensitivityNotification;
    const NotificationField<> importanceNotification;
    const NotificationField<> severityNotification;
    const NotificationField<> visibleNotification;
    const NotificationField<> responseNotification;
    const NotificationField<> defaultResponseIndexNotification;
    const NotificationField<> allowedResponsesNotification;
    const NotificationField<> statusNotification;

protected:
    Message(const std::wstring& text, const std::wstring& key, Severity severity, const std::wstring& title,
            int importance, Sensitivity sensitivity, const std::vector<std::wstring>& allowedResponses,
            AssetSession* assetSession);
    explicit Message(AssetSession* assetSession);
    /// Takes ownership of the implementation, which a derived class extends.
    Message(MessageImpl* impl, AssetSession* assetSession);

    void key(const std::wstring& value);
    MessageImpl& impl() const { return *m_impl; }
    /// Creates the companions; every `make` calls it once the message is whole, and answers the
    /// message only when this answers true. False when a companion destroyed the message as it
    /// was told the message was made: the message is freed before this returns.
    [[nodiscard]] bool postCreation();

private:
    bool onRetire(bool deferred) override;
    /// Its companions go as it is freed, before its kind's destructor runs; those of a live message
    /// heard of its end from the manager already.
    void onFreeing() noexcept override;

    std::unique_ptr<MessageImpl> m_impl;
};

using CompanionClassFactoryForMessage = CompanionClassFactoryFor<Message>;

/// The fields of a message, behind its facade. Setters of observed fields store and notify only
/// when the value changes, except where said.
class KV_API MessageImpl {
public:
    explicit MessageImpl(Message* owner);
    MessageImpl(const MessageImpl&) = default;
    MessageImpl& operator=(const MessageImpl&) = default;
    virtual ~MessageImpl();

    Message* owner() const { return m_owner; }
    const boost::uuids::uuid& uniqueId() const { return m_uniqueId; }

    const std::wstring& text() const { return m_text; }
    void text(const std::wstring& value);
    const std::wstring& title() const { return m_title; }
    void title(const std::wstring& value);
    const std::wstring& category() const { return m_category; }
    void category(const std::wstring& value);
    const std::vector<std::wstring>& responses() const { return m_responses; }
    void responses(const std::vector<std::wstring>& value);
    int defaultResponseIndex() const { return m_defaultResponseIndex; }
    void defaultResponseIndex(int value);
    const std::wstring& response() const { return m_response; }
    void response(const std::wstring& value);
    const std::wstring& key() const { return m_key; }
    /// Stored without notification.
    void key(const std::wstring& value) { m_key = value; }
    Message::Status status() const { return m_status; }
    Message::Sensitivity sensitivity() const { return m_sensitivity; }
    void sensitivity(Message::Sensitivity value);
    Message::Severity severity() const { return m_severity; }
    void severity(Message::Severity value);
    int importance() const { return m_importance; }
    void importance(int value);
    bool visible() const { return m_visible; }
    void visible(bool value);
    AssetSession* assetSession() const { return m_assetSession; }
    /// Stored without notification.
    void assetSession(AssetSession* value) { m_assetSession = value; }

    void dismiss(const std::wstring& response);
    void cancel();

private:
    void status(Message::Status value);
    void notify(const std::shared_ptr<Notification<>>& notification) const;

    Message* m_owner;
    boost::uuids::uuid m_uniqueId;
    std::wstring m_text;
    std::wstring m_title;
    std::wstring m_category;
    std::vector<std::wstring> m_responses;
    int m_defaultResponseIndex = -1;
    std::wstring m_response;
    std::wstring m_key;
    Message::Status m_status = Message::Status::Open;
    Message::Sensitivity m_sensitivity = Message::Sensitivity::Default;
    Message::Severity m_severity = Message::Severity::None;
    int m_importance = 0;
    bool m_visible = true;
    AssetSession* m_assetSession = nullptr;
};

} // namespace Kv
