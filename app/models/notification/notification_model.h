#pragma once
// One in-app notification as the backend keeps it: who caused it, whom it
// is for, what kind it is, what it is about, whether it was read and when.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>

#include "app/models/enums/notification_type.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct NotificationModel {
    std::string id;
    std::string senderId;
    std::string receiverId;
    NotificationType type = NotificationType::unknown;
    std::string referenceId;
    std::optional<std::string> secReferenceId;
    bool isRead = false;
    platform::DateTime createdAt;
    std::optional<std::string> subject;

    // camelCase keys only. A text key holding another JSON type, or an
    // "isRead" that is not a flag, throws json_fields::JsonTypeError. A
    // missing or unreadable "createdAt" reads as 15 days before now.
    static NotificationModel fromJson(const nlohmann::ordered_json& json);
    // All nine keys, the type by its wire name, absent optionals as null.
    nlohmann::ordered_json toJson() const;
    NotificationModel copyWith(bool read) const;

    bool operator==(const NotificationModel&) const = default;
    std::size_t hashCode() const;
};

}  // namespace quorvane

template <>
struct std::hash<quorvane::NotificationModel> {
    std::size_t operator()(const quorvane::NotificationModel& n) const { return n.hashCode(); }
};
