#include "app/services/notification_routing/notification_routing.h"

#include <algorithm>
#include <initializer_list>

#include "app/api/endpoints.h"

namespace quorvane {

namespace {

// A payload value as text: numbers and truth values in their written form;
// an absent key or a null value stays absent.
std::optional<std::string> payloadText(const NotificationPayload& payload, const char* key) {
    if (!payload.is_object()) return std::nullopt;
    auto it = payload.find(key);
    if (it == payload.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

bool isOneOf(const std::optional<std::string>& text, std::initializer_list<const char*> values) {
    return text && std::any_of(values.begin(), values.end(), [&](const char* v) { return *text == v; });
}

NotificationDeepLink notificationsLink() { return {NotificationDeepLinkKind::notifications, std::nullopt}; }

// `kind` with the reference id when there is one, else the notifications link.
NotificationDeepLink withReference(NotificationDeepLinkKind kind, const std::optional<std::string>& r) {
    if (!r || r->empty()) return notificationsLink();
    return {kind, r};
}

}  // namespace

const char* toString(NotificationDeepLinkKind kind) {
    switch (kind) {
        case NotificationDeepLinkKind::chat: return "chat";
        case NotificationDeepLinkKind::caseDetail: return "caseDetail";
        case NotificationDeepLinkKind::article: return "article";
        case NotificationDeepLinkKind::caseFeedback: return "caseFeedback";
        case NotificationDeepLinkKind::calibrationRound: return "calibrationRound";
        case NotificationDeepLinkKind::spaceDetail: return "spaceDetail";
        case NotificationDeepLinkKind::home: return "home";
        case NotificationDeepLinkKind::path: return "path";
        case NotificationDeepLinkKind::notifications: return "notifications";
    }
    return "notifications";
}

std::string NotificationDeepLink::toString() const {
    return std::string("NotificationDeepLink(kind: ") + quorvane::toString(kind) +
           ", referenceId: " + referenceId.value_or("null") + ")";
}

bool _spaceIdSegment(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::optional<std::string> allowedReminderDeepLink(const NotificationPayload& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string path = value.get<std::string>();
    if (path.empty() || path[0] != '/' || path.rfind("//", 0) == 0) return std::nullopt;
    if (path == "/settings/credentials" || path == "/profile/credentials" || path == "/notifications") return path;
    static const std::string space = "/space/";
    if (path.rfind(space, 0) == 0 && _spaceIdSegment(path.substr(space.size()))) return path;
    return std::nullopt;
}

std::optional<NotificationDeepLink> resolveNotificationDeepLink(const std::optional<NotificationPayload>& payload) {
    if (!payload) return std::nullopt;
    const NotificationPayload& p = *payload;
    const auto a = payloadText(p, "action");
    const auto t = payloadText(p, "type");
    const auto r = payloadText(p, "referenceId");
    const auto s = payloadText(p, "spaceId");
    using K = NotificationDeepLinkKind;

    if (t == "space_join_request_approved") return withReference(K::spaceDetail, s);
    if (t == "veskaDigest" && p.is_object() && p.contains("deepLink")) {
        if (auto path = allowedReminderDeepLink(p["deepLink"])) return NotificationDeepLink{K::path, path};
        return notificationsLink();
    }
    if (a == "view_chat") return withReference(K::chat, r);
    if (a == "view_case") return withReference(K::caseDetail, r);
    if (a == "view_article") return withReference(K::article, r);
    if (a == "view_cbde_feedback") return withReference(t == "cbdeSubmission" ? K::caseDetail : K::caseFeedback, r);
    if (a == "view_calibration") return withReference(K::calibrationRound, r);
    if (a == "view_week") return NotificationDeepLink{K::home, std::nullopt};
    if (a == "view_credentials") return NotificationDeepLink{K::path, std::string("/settings/credentials")};
    if (isOneOf(a, {"view_profile", "view_requests"})) return notificationsLink();
    if (isOneOf(t, {"directMessage", "groupChatMessage", "addedToChatGroup"})) return withReference(K::chat, r);
    if (t == "cbdeFeedback") return withReference(K::caseFeedback, r);
    if (t == "cbdeCalibrationInvite") return withReference(K::calibrationRound, r);
    if (isOneOf(t, {"cbdeSubmission", "caseComment", "caseLike"})) return withReference(K::caseDetail, r);
    if (isOneOf(t, {"articleComment", "articleLike"})) return withReference(K::article, r);
    return notificationsLink();
}

std::string _pathFor(const NotificationDeepLink& link) {
    using K = NotificationDeepLinkKind;
    static const std::string kNotifications = "/notifications";
    const std::optional<std::string>& r = link.referenceId;
    const bool hasId = r && !r->empty();
    switch (link.kind) {
        case K::chat: return hasId ? "/chat/" + Endpoints::seg(*r) : kNotifications;
        case K::caseDetail: return hasId ? "/case/" + Endpoints::seg(*r) : kNotifications;
        case K::article: return hasId ? "/article/" + Endpoints::seg(*r) : kNotifications;
        case K::caseFeedback: return hasId ? "/case/" + Endpoints::seg(*r) + "?show-feedback=true" : kNotifications;
        case K::calibrationRound: return hasId ? "/calibration/rounds/" + Endpoints::seg(*r) : kNotifications;
        case K::spaceDetail: return hasId ? "/space/" + Endpoints::seg(*r) : kNotifications;
        case K::home: return "/";
        case K::path: {
            if (!r) return kNotifications;
            return allowedReminderDeepLink(NotificationPayload(*r)).value_or(kNotifications);
        }
        case K::notifications: return kNotifications;
    }
    return kNotifications;
}

std::optional<std::string> notificationRouteForData(const std::optional<NotificationPayload>& payload) {
    auto link = resolveNotificationDeepLink(payload);
    if (!link) return std::nullopt;
    return _pathFor(*link);
}

}  // namespace quorvane
