#pragma once
// A tapped push notification's data map (its payload) resolved to the page
// it concerns, and that page's in-app location on the signed-in router.
// In-app notification rows route by their stored type elsewhere; the two
// tables are separate.
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvane {

// Text keys to any value; absent as a whole when there is no payload.
using NotificationPayload = nlohmann::ordered_json;

enum class NotificationDeepLinkKind { chat, caseDetail, article, caseFeedback, calibrationRound, spaceDetail, home, path, notifications };

const char* toString(NotificationDeepLinkKind kind);

struct NotificationDeepLink {
    NotificationDeepLinkKind kind = NotificationDeepLinkKind::notifications;
    // The chat room, case, article, round or space; for `path` the in-app
    // path itself; absent for `home` and `notifications`.
    std::optional<std::string> referenceId;

    bool operator==(const NotificationDeepLink&) const = default;
    std::string toString() const;
};
inline std::ostream& operator<<(std::ostream& os, const NotificationDeepLink& l) { return os << l.toString(); }

// `value` unchanged when it is text naming one of the reminders' allowed
// in-app paths; nothing otherwise.
std::optional<std::string> allowedReminderDeepLink(const NotificationPayload& value);
// One space id: 1 to 64 letters, digits, "_" or "-".
bool _spaceIdSegment(const std::string& text);

// Nothing only for an absent payload; the notifications link as the fallback.
std::optional<NotificationDeepLink> resolveNotificationDeepLink(const std::optional<NotificationPayload>& payload);
// The link's location; "/notifications" when it names nothing it can open.
// Every id goes in as one percent-encoded path segment.
std::string _pathFor(const NotificationDeepLink& link);
// `_pathFor` of the resolved payload; nothing for an absent payload.
std::optional<std::string> notificationRouteForData(const std::optional<NotificationPayload>& payload);

}  // namespace quorvane
