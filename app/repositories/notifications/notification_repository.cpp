#include "app/repositories/notifications/notification_repository.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/space_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::Future;
using Client = std::shared_ptr<VexoInstance>;

class NotificationWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void report(std::exception_ptr error, const char* function) {
    SentryService::instance().captureException(std::move(error), reportHint("NotificationRepositoryImpl", function));
}

// The created notification's id is the answer's body: a JSON text, or the
// bare text.
std::string idOf(const platform::Response& r) {
    if (const std::string* text = r.data.text()) {
        // Not JSON: the bare text is the id.
        const Json parsed = Json::parse(*text, nullptr, false);
        if (!parsed.is_discarded() && parsed.is_string()) return parsed.get<std::string>();
        return *text;
    }
    if (const Json* body = r.data.json()) return body->is_string() ? body->get<std::string>() : body->dump();
    return {};
}

Future<NotificationModel> postNotification(Client api, NotificationModel n) {
    std::exception_ptr failure;
    try {
        Json body{{"senderId", n.senderId},
                  {"receiverId", n.receiverId},
                  {"type", std::string(n.type.wireName())},
                  {"referenceId", n.referenceId},
                  {"secReferenceId", n.secReferenceId ? Json(*n.secReferenceId) : Json(nullptr)},
                  {"senderName", n.senderName}};
        platform::Options options;
        options.responseType = platform::ResponseType::text;
        options.validateStatus = [](int status) { return status != 401; };
        auto pendingResponse = api->client()->post("/notifications", platform::RequestData::json(body), {}, options);
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200)
            throw NotificationWriteError("Failed to create notification (status: " + std::to_string(r.statusCode) + ")");
        n.id = idOf(r);
        n.createdAt = platform::DateTime::fromWallTime(
            std::chrono::time_point_cast<std::chrono::microseconds>(platform::EventLoop::current().wallNow()));
        n.read = false;
        co_return n;
    } catch (...) {
        failure = std::current_exception();
    }
    auto status = platform::responseStatusOf(failure);
    if (!status || *status < 400 || *status > 499) report(failure, "createNotification()");
    std::rethrow_exception(failure);
}

Json betweenBody(const std::string& receiverId, const std::string& referenceId, const std::string& senderId,
                 NotificationType type) {
    return Json{{"senderId", senderId},
                {"receiverId", receiverId},
                {"type", std::string(type.wireName())},
                {"referenceId", referenceId}};
}

Future<void> restDeleteBetween(Client api, Json body) {
    auto pendingResponse = api->client()->del("/notifications", platform::RequestData::json(std::move(body)));
    co_await std::move(pendingResponse);
}

Future<void> grpcDeleteBetween(std::shared_ptr<SpaceServiceClient> client, vorn::v1::DeleteNotificationsBetweenRequest request) {
    if (!client) throw GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel");
    auto pendingResponse = client->deleteNotificationsBetween(request);
    vorn::v1::DeleteNotificationsBetweenResponse response = co_await std::move(pendingResponse);
    if (auto status = inBandErrorToGrpcError(response.error())) throw *status;
}

Future<void> deleteBetween(Client api, std::shared_ptr<RestFallback> dispatch,
                           NotificationRepositoryImpl::SpaceClientSupplier space, Json body) {
    try {
        if (!dispatch) {
            auto pendingRest = restDeleteBetween(api, std::move(body));
            co_await std::move(pendingRest);
            co_return;
        }
        vorn::v1::DeleteNotificationsBetweenRequest request;
        request.set_sender_id(body["senderId"].get<std::string>());
        request.set_receiver_id(body["receiverId"].get<std::string>());
        request.set_type(body["type"].get<std::string>());
        request.set_reference_id(body["referenceId"].get<std::string>());
        auto pendingWrite = dispatch->write(
            GrpcArea::notifications, [space, request] { return grpcDeleteBetween(space ? space() : nullptr, request); },
            true, "deleteNotificationsBetween", [api, body] { return restDeleteBetween(api, body); });
        co_await std::move(pendingWrite);
        co_return;
    } catch (...) {
        report(std::current_exception(), "deleteNotification()");
    }
}

Future<bool> deleteByReference(Client api, std::string referenceId) {
    try {
        auto pendingResponse = api->client()->del("/notifications/by_reference/" + Endpoints::seg(referenceId));
        platform::Response r = co_await std::move(pendingResponse);
        (void)r;
        co_return true;
    } catch (...) {
        report(std::current_exception(), "deleteNotificationsByReferenceId()");
    }
    co_return false;
}

}  // namespace

NotificationRepositoryImpl::NotificationRepositoryImpl(std::shared_ptr<VexoInstance> api,
                                                       std::shared_ptr<RestFallback> dispatch, SpaceClientSupplier space)
    : api_(std::move(api)), dispatch_(std::move(dispatch)), space_(std::move(space)) {}

Future<NotificationModel> NotificationRepositoryImpl::createNotification(std::string receiverId,
                                                                         std::string referenceId, std::string senderId,
                                                                         std::string senderName, NotificationType type,
                                                                         std::optional<std::string> secReferenceId) {
    NotificationModel n;
    n.receiverId = std::move(receiverId);
    n.referenceId = std::move(referenceId);
    n.senderId = std::move(senderId);
    n.senderName = std::move(senderName);
    n.type = type;
    n.secReferenceId = std::move(secReferenceId);
    return postNotification(api_, std::move(n));
}

Future<void> NotificationRepositoryImpl::deleteNotification(std::string receiverId, std::string referenceId,
                                                            std::string senderId, NotificationType type) {
    return deleteBetween(api_, dispatch_, space_, betweenBody(receiverId, referenceId, senderId, type));
}

Future<bool> NotificationRepositoryImpl::deleteNotificationsByReferenceId(std::string referenceId) {
    return deleteByReference(api_, std::move(referenceId));
}

}  // namespace quorvane
