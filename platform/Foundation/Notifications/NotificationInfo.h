#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Kr {

/// What a notification of the notification centre is about.
enum class NotificationType : std::int32_t { Information = 0, Warning = 1, Error = 2, Success = 3 };

/// How the notification centre presents a notification.
enum class NotificationPresentation : std::int32_t { Silent = 0, Toast = 1, Banner = 2 };

/// The record of one notification that the host's notification centre keeps.
struct NotificationInfo {
    std::wstring key;
    NotificationType type = NotificationType::Information;
    NotificationPresentation presentation = NotificationPresentation::Toast;
    std::wstring heading;
    std::wstring message;
    /// In units of 100 nanoseconds since the Unix epoch; absent until someone stamps it.
    std::optional<std::int64_t> time;
    /// Where a click on the notification leads; empty for none.
    std::wstring link;
};

} // namespace Kr
