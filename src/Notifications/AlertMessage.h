#pragma once

#include "Notifications/Message.h"

#include "Foundation/Status.h"

#include <cstdint>
#include <list>

namespace Kv {

/// A message of an asset session made from one status code of a failed or warning status. Its text
/// and title stay empty: a companion presents the status code.
///
/// `pushAlert` posts one alert per status, which holds the alerts of the status's other codes in its
/// batch list, or, with `Sensitivity::Separate`, one posted alert per code. Batched alerts are never
/// live; their holder owns and deletes them.
class KV_API AlertMessage : public Message {
    KR_INTERFACE(Kv::AlertMessage, Message)

public:
    /// A new alert after its post-creation; not posted. Null when a companion destroyed it as it
    /// was made.
    static AlertMessage* make(AssetSession* assetSession, Sensitivity sensitivity);
    ~AlertMessage() override;

    Kr::StatusCode statusCode() const;
    /// Replaces the code, without notification.
    void statusCode(const Kr::StatusCode& code);
    std::list<AlertMessage*> getBatchList() const { return m_batchList; }

    /// Turns every top-level code of a status that is neither OK nor reported into an alert.
    static void pushAlert(AssetSession* assetSession, const Kr::Status& status, Sensitivity sensitivity);
    /// Cancels the last entry of the session's alert list.
    static void popAlert(AssetSession* assetSession);
    /// Cancels every posted alert of the session, unless a replay validates the alerts.
    static void clearAllAlerts(AssetSession* assetSession);
    /// Batched alerts included.
    static std::uint64_t numberOfAlerts(AssetSession* assetSession);
    /// True when any alert of the session, batched ones included, is an error.
    static bool isInErrorState(AssetSession* assetSession);
    /// Adds a copy of every alert's code to the status; with `forTest` the codes are worded for the
    /// test manager, and nothing is added while a replay validates the alerts.
    static void alertsToStatus(AssetSession* assetSession, Kr::Status& status, bool forTest);
    /// The alerts-enabled flag of the session (of the null asset session for null). The alert
    /// operations do not consult it; it is state for the user interface and for commands.
    static void enabled(AssetSession* assetSession, bool value);
    static bool enabled(AssetSession* assetSession);
    /// The session's posted alerts from newest to oldest, then every batched alert, by holder from
    /// the oldest holder on.
    static std::list<AlertMessage*> getMessageList(AssetSession* assetSession);

private:
    AlertMessage(AssetSession* assetSession, Sensitivity sensitivity);

    std::list<AlertMessage*> m_batchList;
};

using CompanionClassFactoryForAlertMessage = CompanionClassFactoryFor<AlertMessage>;

/// The implementation of an alert: a message's fields and the status code.
class KV_API AlertMessageImpl : public MessageImpl {
public:
    using MessageImpl::MessageImpl;
    ~AlertMessageImpl() override;

    Kr::StatusCode statusCode;
};

} // namespace Kv
