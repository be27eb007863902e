#include "app/repositories/notifications/notification_repository.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/wire_time.h"
#include "app/services/grpc/dispatch/canonical_error.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"
#include "platform/time/clock.h"
#include "vorn/v1/space_service.pb.h"

namespace quorvane {

NotificationPageContinuation NotificationPageContinuation::rest(std::int64_t offset, std::int64_t pageSize,
                                                                std::string userId) {
    NotificationPageContinuation c;
    c.userId = std::move(userId);
    c.transport = NotificationPageTransport::rest;
    c.pageSize = pageSize;
    c.offset = offset;
    return c;
}

NotificationPageContinuation NotificationPageContinuation::grpc(std::int64_t pageSize, std::string nextToken,
                                                                std::set<std::string> usedTokens, std::string userId) {
    NotificationPageContinuation c;
    c.userId = std::move(userId);
    c.transport = NotificationPageTransport::grpc;
    c.pageSize = pageSize;
    c.pageToken = std::move(nextToken);
    c.seenPageTokens = std::move(usedTokens);
    return c;
}

struct NotificationRepositoryImpl::Deps {
    std::shared_ptr<VexoInstance> api;
    std::shared_ptr<RestFallback> fallback;
    NotificationGrpcCalls grpc;
    SessionUid sessionUid;

    bool sessionIs(const std::string& uid) const {
        if (!sessionUid) return false;
        const std::optional<std::string> current = sessionUid();
        return current && !current->empty() && *current == uid;
    }
};

namespace {

using Json = nlohmann::ordered_json;
using platform::Future;
using Deps = NotificationRepositoryImpl::Deps;
using DepsPtr = std::shared_ptr<const Deps>;
namespace v1 = ::vorn::v1;

class MalformedNotificationPage : public std::runtime_error {
public:
    MalformedNotificationPage() : std::runtime_error("Malformed notification page") {}
};

class NotificationRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void failWithStatus(const std::string& what, int status) {
    throw NotificationRequestError(what + " (status: " + std::to_string(status) + ")");
}

void reportNotificationFailure(std::exception_ptr error, const char* function) {
    SentryService::instance().captureException(std::move(error), reportHint("NotificationRepositoryImpl", function));
}

GrpcStatusError noNotificationChannel() { return GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel"); }

// Statuses that come back as answers rather than errors: 2xx and the one
// the caller decides on itself.
platform::Options answeredStatuses(int also) {
    platform::Options options;
    options.validateStatus = [also](int status) { return (status >= 200 && status < 300) || status == also; };
    return options;
}

std::int64_t clampPageSize(std::int64_t n) { return std::clamp<std::int64_t>(n, 1, 100); }

void requireSession(const DepsPtr& deps, const std::string& uid) {
    if (!deps->sessionIs(uid)) throw NotificationPageIdentityMismatch();
}

platform::DateTime nowLocal() { return platform::Clock::system().now(); }

// ---- pages ----

Future<NotificationPage> grpcNotificationPage(DepsPtr deps, std::int64_t n, std::optional<std::string> token,
                                              std::set<std::string> used, std::string uid) {
    if (!deps->grpc.list) throw noNotificationChannel();
    v1::ListNotificationsRequest request;
    request.set_page_size(static_cast<std::int32_t>(n));
    if (token) request.set_page_token(*token);
    auto pending = deps->grpc.list(request);
    v1::ListNotificationsResponse response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    if (response.notifications_size() > n) throw MalformedNotificationPage();
    NotificationPage page;
    std::set<std::string> ids;
    for (const v1::Notification& item : response.notifications()) {
        if (!item.has_id() || item.id().empty() || !item.has_receiver_id()) throw MalformedNotificationPage();
        if (item.receiver_id() != uid) throw NotificationPageIdentityMismatch();
        if (!ids.insert(item.id()).second) throw MalformedNotificationPage();
        NotificationModel m;
        try {
            m.id = item.id();
            m.senderId = item.sender_id();
            m.receiverId = item.receiver_id();
            m.type = NotificationType::fromJson(item.type());
            m.referenceId = item.reference_id();
            if (item.has_sec_reference_id()) m.secReferenceId = item.sec_reference_id();
            m.isRead = item.is_read();
            if (item.has_created_at()) {
                m.createdAt = platform::DateTime::fromWallTime(fromTimestamp(item.created_at()), true);
            } else {
                page.undatedIds.insert(item.id());
                m.createdAt = nowLocal().subtract(std::chrono::seconds(1296000));
            }
        } catch (...) {
            throw MalformedNotificationPage();
        }
        page.items.push_back(std::move(m));
    }
    const std::string& next = response.next_page_token();
    if (!next.empty()) {
        if (page.items.empty() || (token && next == *token) || used.count(next) != 0) throw MalformedNotificationPage();
        std::set<std::string> seen = used;
        if (token) seen.insert(*token);
        page.continuation = NotificationPageContinuation::grpc(n, next, std::move(seen), uid);
    }
    co_return page;
}

// The session is checked before and after: a page in flight while the
// member changed is dropped.
Future<NotificationPage> checkedGrpcPage(DepsPtr deps, std::int64_t n, std::optional<std::string> token,
                                         std::set<std::string> used, std::string uid) {
    requireSession(deps, uid);
    auto pending = grpcNotificationPage(deps, n, std::move(token), std::move(used), uid);
    NotificationPage page = co_await std::move(pending);
    requireSession(deps, uid);
    co_return page;
}

Future<NotificationPage> restNotificationPageOnce(DepsPtr deps, std::int64_t offset, std::int64_t n, std::string uid) {
    platform::QueryParameters query{{"limit", {std::to_string(n)}}, {"offset", {std::to_string(offset)}}};
    auto pending =
        deps->api->client()->get(Endpoints::notificationsByUser(uid), std::move(query), answeredStatuses(404));
    platform::Response r = co_await std::move(pending);
    NotificationPage page;
    if (r.statusCode == 404) co_return page;
    if (r.statusCode != 200) failWithStatus("Failed to get notifications", r.statusCode);
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_array()) throw NotificationRequestError("Notification page is not a list");
    for (const Json& element : *body) {
        NotificationModel m = NotificationModel::fromJson(element);
        const auto at = element.is_object() ? element.find("createdAt") : element.end();
        if (!element.is_object() || at == element.end() || at->is_null()) page.undatedIds.insert(m.id);
        page.items.push_back(std::move(m));
    }
    if (static_cast<std::int64_t>(page.items.size()) >= n) {
        page.continuation =
            NotificationPageContinuation::rest(offset + static_cast<std::int64_t>(page.items.size()), n, uid);
    }
    co_return page;
}

// Unreported: the caller decides. Not found is the answer's status,
// whatever an error's text says.
Future<NotificationPage> restNotificationPage(DepsPtr deps, std::int64_t offset, std::int64_t n, std::string uid) {
    std::exception_ptr failure;
    try {
        auto pending = restNotificationPageOnce(deps, offset, n, uid);
        co_return co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (platform::responseStatusOf(failure) == 404) co_return NotificationPage{};
    std::rethrow_exception(failure);
}

Future<NotificationPage> reportedRestNotificationPage(DepsPtr deps, std::int64_t offset, std::int64_t n,
                                                      std::string uid) {
    std::exception_ptr failure;
    try {
        auto pending = restNotificationPage(deps, offset, n, uid);
        co_return co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    reportNotificationFailure(failure, "getNotificationPage()");
    std::rethrow_exception(failure);
}

bool sameNotification(const NotificationModel& a, bool aUndated, const NotificationModel& b, bool bUndated) {
    return a.senderId == b.senderId && a.receiverId == b.receiverId && a.type == b.type &&
           a.referenceId == b.referenceId && a.secReferenceId == b.secReferenceId && a.isRead == b.isRead &&
           ((aUndated && bUndated) || a.createdAt == b.createdAt);
}

bool samePage(const NotificationPage& a, const NotificationPage& b) {
    if (a.items.size() != b.items.size()) return false;
    for (const NotificationModel& item : a.items) {
        auto match = std::find_if(b.items.begin(), b.items.end(), [&](const NotificationModel& o) {
            return o.id == item.id &&
                   sameNotification(item, a.undatedIds.count(item.id) != 0, o, b.undatedIds.count(o.id) != 0);
        });
        if (match == b.items.end()) return false;
    }
    return true;
}

bool isIdentityMismatch(const std::exception_ptr& error) {
    return platform::errorAs<NotificationPageIdentityMismatch>(error) != nullptr;
}

Future<NotificationPage> firstNotificationPage(DepsPtr deps, std::int64_t n, std::string uid) {
    if (!deps->fallback || !deps->sessionIs(uid)) {
        auto pending = reportedRestNotificationPage(deps, 0, n, uid);
        co_return co_await std::move(pending);
    }
    std::exception_ptr failure;
    try {
        ReadOptions<NotificationPage> options;
        options.equals = samePage;
        options.recoverableError = [](std::exception_ptr e) {
            return platform::errorAs<MalformedNotificationPage>(e) != nullptr;
        };
        auto pending = deps->fallback->read(
            GrpcArea::notifications,
            [deps, n, uid] { return checkedGrpcPage(deps, n, std::nullopt, {}, uid); }, "listNotifications",
            [deps, n, uid] { return restNotificationPage(deps, 0, n, uid); }, std::move(options));
        co_return co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isIdentityMismatch(failure)) reportNotificationFailure(failure, "getNotificationPage()");
    std::rethrow_exception(failure);
}

// ---- count and writes ----

Future<std::int64_t> restUnreadCount(DepsPtr deps, std::string uid) {
    platform::QueryParameters query{{"userId", {uid}}};
    auto pending = deps->api->client()->get("/notifications/actions/unread_count", std::move(query));
    platform::Response r = co_await std::move(pending);
    if (r.statusCode != 200) failWithStatus("Failed to get unread count", r.statusCode);
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object() || !body->contains("count") || !(*body)["count"].is_number_integer())
        throw NotificationRequestError("Unread count answer has no count");
    co_return (*body)["count"].get<std::int64_t>();
}

Future<std::int64_t> grpcUnreadCount(DepsPtr deps) {
    if (!deps->grpc.unreadCount) throw noNotificationChannel();
    auto pending = deps->grpc.unreadCount(v1::GetNotificationUnreadCountRequest());
    v1::GetNotificationUnreadCountResponse response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    co_return static_cast<std::int64_t>(response.unread_count());
}

Future<std::int64_t> unreadCountOf(DepsPtr deps, std::string uid) {
    try {
        if (deps->fallback && deps->fallback->readMode(GrpcArea::notifications) != GrpcMode::off &&
            deps->sessionIs(uid)) {
            ReadOptions<std::int64_t> options;
            options.equals = [](const std::int64_t& a, const std::int64_t& b) { return a == b; };
            auto pending = deps->fallback->read(
                GrpcArea::notifications, [deps] { return grpcUnreadCount(deps); }, "getNotificationUnreadCount",
                [deps, uid] { return restUnreadCount(deps, uid); }, std::move(options));
            co_return co_await std::move(pending);
        }
        auto pending = restUnreadCount(deps, uid);
        co_return co_await std::move(pending);
    } catch (...) {
        reportNotificationFailure(std::current_exception(), "getUnreadCount()");
    }
    co_return 0;
}

// A write by the area's mode; the gRPC call answers its in-band error text.
template <class G, class R>
Future<bool> notificationWrite(DepsPtr deps, const char* operation, G grpcCall, R restCall) {
    if (!deps->fallback) return restCall();
    return deps->fallback->write(
        GrpcArea::notifications, [grpcCall] { return grpcWriteChanged(grpcCall); }, true, operation,
        std::move(restCall));
}

template <class Call>
Future<std::string> inBandErrorOf(Call call) {
    auto pending = call();
    auto response = co_await std::move(pending);
    co_return response.error();
}

Future<bool> restMarkRead(DepsPtr deps, std::string id) {
    auto pending = deps->api->client()->patch(Endpoints::notification(id),
                                              platform::RequestData::json(Json{{"isRead", true}}));
    platform::Response r = co_await std::move(pending);
    if (r.statusCode != 200) failWithStatus("Failed to mark notification as read", r.statusCode);
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object() || !body->contains("success") || !(*body)["success"].is_boolean())
        throw NotificationRequestError("Mark as read answer has no success flag");
    co_return (*body)["success"].get<bool>();
}

Future<bool> restMarkAllRead(DepsPtr deps, std::string uid) {
    auto pending = deps->api->client()->put("/notifications/actions/read",
                                            platform::RequestData::json(Json{{"userId", uid}, {"all", true}}));
    platform::Response r = co_await std::move(pending);
    if (r.statusCode != 200) failWithStatus("Failed to mark all notifications as read", r.statusCode);
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object()) co_return false;
    auto it = body->find("success");
    co_return it != body->end() && it->is_boolean() && it->get<bool>();
}

Future<bool> restDelete(DepsPtr deps, std::string path, std::optional<Json> body, const char* what) {
    platform::RequestData data = body ? platform::RequestData::json(std::move(*body)) : platform::RequestData();
    auto pending = deps->api->client()->del(std::move(path), std::move(data));
    platform::Response r = co_await std::move(pending);
    if (r.statusCode != 200) failWithStatus(what, r.statusCode);
    co_return true;
}

Future<bool> reportedBool(Future<bool> write, const char* function) {
    try {
        co_return co_await std::move(write);
    } catch (...) {
        reportNotificationFailure(std::current_exception(), function);
    }
    co_return false;
}

Future<void> reportedVoid(Future<bool> write, const char* function) {
    try {
        bool done = co_await std::move(write);
        (void)done;
    } catch (...) {
        reportNotificationFailure(std::current_exception(), function);
    }
}

template <class T>
Future<T> startedNotificationCall(const std::function<Future<T>()>& call) {
    try {
        return call();
    } catch (...) {
        return Future<T>::failed(std::current_exception());
    }
}

// ---- create ----

std::string createdIdOf(const platform::Response& r) {
    if (const std::string* text = r.data.text()) {
        const Json parsed = Json::parse(*text, nullptr, false);
        if (parsed.is_discarded()) return *text;
        if (parsed.is_string()) return parsed.get<std::string>();
        throw NotificationRequestError("Created notification answer is not an id");
    }
    if (const Json* body = r.data.json(); body != nullptr && body->is_string()) return body->get<std::string>();
    throw NotificationRequestError("Created notification answer is not an id");
}

Future<NotificationModel> postNotification(DepsPtr deps, NotificationModel n, std::string senderName) {
    std::exception_ptr failure;
    try {
        Json body{{"senderId", n.senderId},
                  {"receiverId", n.receiverId},
                  {"type", std::string(n.type.wireName())},
                  {"referenceId", n.referenceId},
                  {"secReferenceId", n.secReferenceId ? Json(*n.secReferenceId) : Json(nullptr)},
                  {"senderName", senderName}};
        platform::Options options;
        options.responseType = platform::ResponseType::text;
        auto pending = deps->api->client()->post("/notifications", platform::RequestData::json(body), {}, options);
        platform::Response r = co_await std::move(pending);
        // Any 2xx with an id is a created notification.
        if (r.statusCode < 200 || r.statusCode > 299) failWithStatus("Failed to create notification", r.statusCode);
        n.id = createdIdOf(r);
        n.secReferenceId.reset();
        n.isRead = false;
        n.createdAt = nowLocal();
        co_return n;
    } catch (...) {
        failure = std::current_exception();
    }
    const auto status = platform::responseStatusOf(failure);
    if (!status || *status < 400 || *status > 499) reportNotificationFailure(failure, "createNotification()");
    std::rethrow_exception(failure);
}

}  // namespace

NotificationRepositoryImpl::NotificationRepositoryImpl(std::shared_ptr<VexoInstance> api,
                                                       std::shared_ptr<RestFallback> fallback,
                                                       NotificationGrpcCalls grpc, SessionUid sessionUid)
    : deps_(std::make_shared<const Deps>(
          Deps{std::move(api), std::move(fallback), std::move(grpc), std::move(sessionUid)})) {}

Future<NotificationPage> NotificationRepositoryImpl::getNotificationPage(
    std::string userId, std::int64_t pageSize, std::optional<NotificationPageContinuation> continuation) {
    const std::int64_t n = clampPageSize(pageSize);
    DepsPtr deps = deps_;
    return startedNotificationCall<NotificationPage>([deps, n, userId, continuation]() -> Future<NotificationPage> {
        if (!continuation) return firstNotificationPage(deps, n, userId);
        const NotificationPageContinuation& c = *continuation;
        if (c.userId != userId) throw std::logic_error("Notification page continuation belongs to another user");
        if (c.pageSize != n) throw std::logic_error("Notification page size changed during pagination");
        if (c.transport == NotificationPageTransport::rest)
            return reportedRestNotificationPage(deps, c.offset.value_or(0), n, userId);
        if (!deps->fallback || !deps->sessionIs(userId))
            throw std::logic_error("Notification page session changed; refresh required");
        if (deps->fallback->readMode(GrpcArea::notifications) != GrpcMode::on)
            throw std::logic_error("Notification page transport changed; refresh required");
        return checkedGrpcPage(deps, n, c.pageToken, c.seenPageTokens, userId);
    });
}

Future<std::int64_t> NotificationRepositoryImpl::getUnreadCount(std::string userId) {
    return unreadCountOf(deps_, std::move(userId));
}

Future<bool> NotificationRepositoryImpl::markAsRead(std::string notificationId) {
    DepsPtr deps = deps_;
    auto grpc = [deps, notificationId]() -> Future<std::string> {
        if (!deps->grpc.markRead) throw noNotificationChannel();
        v1::MarkNotificationReadRequest request;
        request.set_notification_id(notificationId);
        return inBandErrorOf([deps, request] { return deps->grpc.markRead(request); });
    };
    auto write = startedNotificationCall<bool>([&] {
        return notificationWrite(deps, "markNotificationRead", grpc,
                                 [deps, notificationId] { return restMarkRead(deps, notificationId); });
    });
    return reportedBool(std::move(write), "markAsRead()");
}

Future<bool> NotificationRepositoryImpl::markAllAsRead(std::string userId) {
    DepsPtr deps = deps_;
    auto grpc = [deps]() -> Future<std::string> {
        if (!deps->grpc.markAllRead) throw noNotificationChannel();
        v1::MarkNotificationsReadRequest request;
        request.set_all(true);
        return inBandErrorOf([deps, request] { return deps->grpc.markAllRead(request); });
    };
    auto write = startedNotificationCall<bool>([&] {
        return notificationWrite(deps, "markNotificationsRead", grpc,
                                 [deps, userId] { return restMarkAllRead(deps, userId); });
    });
    return reportedBool(std::move(write), "markAllAsRead()");
}

Future<NotificationModel> NotificationRepositoryImpl::createNotification(std::string receiverId,
                                                                         std::string referenceId, std::string senderId,
                                                                         std::string senderName, NotificationType type,
                                                                         std::optional<std::string> secReferenceId) {
    NotificationModel n;
    n.receiverId = std::move(receiverId);
    n.referenceId = std::move(referenceId);
    n.senderId = std::move(senderId);
    n.type = type;
    // Sent, but not kept: the created record has no second reference.
    n.secReferenceId = std::move(secReferenceId);
    DepsPtr deps = deps_;
    return startedNotificationCall<NotificationModel>(
        [&] { return postNotification(deps, std::move(n), std::move(senderName)); });
}

Future<void> NotificationRepositoryImpl::deleteNotification(std::string receiverId, std::string referenceId,
                                                            std::string senderId, NotificationType type) {
    DepsPtr deps = deps_;
    const std::string wire(type.wireName());
    auto grpc = [deps, receiverId, referenceId, senderId, wire]() -> Future<std::string> {
        if (!deps->grpc.deleteBetween) throw noNotificationChannel();
        v1::DeleteNotificationsBetweenRequest request;
        request.set_sender_id(senderId);
        request.set_receiver_id(receiverId);
        request.set_type(wire);
        request.set_reference_id(referenceId);
        return inBandErrorOf([deps, request] { return deps->grpc.deleteBetween(request); });
    };
    Json body{{"senderId", senderId}, {"receiverId", receiverId}, {"type", wire}, {"referenceId", referenceId}};
    auto write = startedNotificationCall<bool>([&] {
        return notificationWrite(deps, "deleteNotificationsBetween", grpc, [deps, body] {
            return restDelete(deps, "/notifications", body, "Failed to delete notification");
        });
    });
    return reportedVoid(std::move(write), "deleteNotification()");
}

Future<bool> NotificationRepositoryImpl::deleteNotificationById(std::string notificationId) {
    DepsPtr deps = deps_;
    auto grpc = [deps, notificationId]() -> Future<std::string> {
        if (!deps->grpc.deleteOne) throw noNotificationChannel();
        v1::DeleteNotificationRequest request;
        request.set_notification_id(notificationId);
        return inBandErrorOf([deps, request] { return deps->grpc.deleteOne(request); });
    };
    auto write = startedNotificationCall<bool>([&] {
        return notificationWrite(deps, "deleteNotification", grpc, [deps, notificationId] {
            return restDelete(deps, Endpoints::notification(notificationId), std::nullopt,
                              "Failed to delete notification");
        });
    });
    return reportedBool(std::move(write), "deleteNotificationById()");
}

Future<bool> NotificationRepositoryImpl::deleteNotificationsByReferenceId(std::string referenceId) {
    DepsPtr deps = deps_;
    auto grpc = [deps, referenceId]() -> Future<std::string> {
        if (!deps->grpc.deleteByReference) throw noNotificationChannel();
        v1::DeleteNotificationsByReferenceRequest request;
        request.set_reference_id(referenceId);
        return inBandErrorOf([deps, request] { return deps->grpc.deleteByReference(request); });
    };
    // The backend took it whether or not there was anything to delete.
    auto write = startedNotificationCall<bool>([&] {
        return notificationWrite(deps, "deleteNotificationsByReference", grpc, [deps, referenceId] {
                   return restDelete(deps, Endpoints::notificationsByReference(referenceId), std::nullopt,
                                     "Failed to delete notifications");
               }).then([](const bool&) { return true; });
    });
    return reportedBool(std::move(write), "deleteNotificationsByReferenceId()");
}

Future<bool> NotificationRepositoryImpl::deleteNotificationsByUserId(std::string userId) {
    DepsPtr deps = deps_;
    auto write = startedNotificationCall<bool>([&] {
        return restDelete(deps, Endpoints::notificationsByUser(userId), std::nullopt, "Failed to delete notifications");
    });
    return reportedBool(std::move(write), "deleteNotifications()");
}

}  // namespace quorvane
