#include "app/models/notification/notification_model.h"

#include <chrono>
#include <functional>

#include "app/utils/date_utils.h"
#include "app/utils/json_fields.h"
#include "platform/time/clock.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::string notificationTextOr(const Json& json, const char* key) {
    return json_fields::optionalText(json, key).value_or(std::string());
}

Json notificationOrNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

void mixNotificationHash(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

NotificationModel NotificationModel::fromJson(const Json& json) {
    NotificationModel n;
    n.id = notificationTextOr(json, "id");
    n.senderId = notificationTextOr(json, "senderId");
    n.receiverId = notificationTextOr(json, "receiverId");
    const std::optional<std::string> type = json_fields::optionalText(json, "type");
    n.type = type ? NotificationType::fromJson(*type) : NotificationType(NotificationType::unknown);
    n.referenceId = notificationTextOr(json, "referenceId");
    n.secReferenceId = json_fields::optionalText(json, "secReferenceId");
    n.isRead = json_fields::optFlag(json_fields::firstNonNull(json, {"isRead"})).value_or(false);
    std::optional<platform::DateTime> created;
    if (const Json* at = json_fields::nonNull(json, "createdAt")) created = dateTimeFromJson(*at);
    n.createdAt = created ? *created : platform::Clock::system().now().subtract(std::chrono::seconds(1296000));
    n.subject = json_fields::optionalText(json, "subject");
    return n;
}

Json NotificationModel::toJson() const {
    return Json{{"id", id},
                {"senderId", senderId},
                {"receiverId", receiverId},
                {"type", std::string(type.wireName())},
                {"referenceId", referenceId},
                {"secReferenceId", notificationOrNull(secReferenceId)},
                {"isRead", isRead},
                {"createdAt", createdAt.toIso8601()},
                {"subject", notificationOrNull(subject)}};
}

NotificationModel NotificationModel::copyWith(bool read) const {
    NotificationModel copy = *this;
    copy.isRead = read;
    return copy;
}

std::size_t NotificationModel::hashCode() const {
    std::hash<std::string> text;
    std::size_t seed = 0;
    for (const std::string* s : {&id, &senderId, &receiverId}) mixNotificationHash(seed, text(*s));
    mixNotificationHash(seed, static_cast<std::size_t>(type.index()));
    mixNotificationHash(seed, text(referenceId));
    mixNotificationHash(seed, secReferenceId ? text(*secReferenceId) + 1 : 0);
    mixNotificationHash(seed, isRead ? 1 : 2);
    mixNotificationHash(seed, std::hash<std::int64_t>()(createdAt.microsecondsSinceEpoch()) ^ (createdAt.isUtc() ? 1 : 0));
    mixNotificationHash(seed, subject ? text(*subject) + 1 : 0);
    return seed;
}

}  // namespace quorvane
