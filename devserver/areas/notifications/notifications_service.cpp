// vorn.v1.SpaceService, its notification methods: the caller's own
// notifications page by page, the unread count, marking and deleting, with
// failures in-band. The list names no member: it is always the caller's.
#include "devserver/areas/notifications/notifications_api.h"
#include "devserver/areas/realtime/realtime_events.h"
#include "devserver/areas/spaces/space_service_parts.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"
#include "vorn/v1/space_service.grpc.pb.h"

#include <grpcpp/server_context.h>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;
using namespace notification_methods;

void notificationToMessage(const Json& n, v1::Notification* out) {
    out->set_id(n.value("id", ""));
    out->set_sender_id(n.value("senderId", ""));
    out->set_receiver_id(n.value("receiverId", ""));
    out->set_type(n.value("type", ""));
    out->set_reference_id(n.value("referenceId", ""));
    if (n.contains("secReferenceId") && n["secReferenceId"].is_string())
        out->set_sec_reference_id(n["secReferenceId"].get<std::string>());
    out->set_is_read(n.value("read", false));
    out->mutable_created_at()->set_seconds(n.value("createdAt", std::int64_t{0}));
}

class NotificationsService final : public v1::SpaceService::Service {
public:
    NotificationsService(const GrpcServices& services, Store& store)
        : services_(services), whole_(store), store_(store.part<NotificationStore>()), posts_(store.part<PostStore>()) {}

    grpc::Status ListNotifications(grpc::ServerContext* context, const v1::ListNotificationsRequest* request,
                                   v1::ListNotificationsResponse* response) override {
        return services_.run(context, kListNotifications, {}, [&](const GrpcCall& call) {
            std::size_t offset = 0;
            if (request->has_page_token()) {
                const std::string& token = request->page_token();
                if (token.empty() || token.size() > 9 || token.find_first_not_of("0123456789") != std::string::npos) {
                    response->set_error("invalid_argument:page_token");
                    return grpc::Status::OK;
                }
                offset = static_cast<std::size_t>(std::stoul(token));
            }
            const int asked = request->page_size();
            const std::size_t size = static_cast<std::size_t>(asked <= 0 ? 50 : std::min(asked, 100));
            const auto mine = notificationsReceivedBy(store_, call.memberId);
            std::size_t end = offset;
            for (; end < mine.size() && end < offset + size; ++end) {
                const Json& n = *mine[end];
                if (request->has_is_read() && n.value("read", false) != request->is_read()) continue;
                notificationToMessage(n, response->add_notifications());
            }
            if (end < mine.size()) response->set_next_page_token(std::to_string(end));
            return grpc::Status::OK;
        });
    }

    grpc::Status GetNotificationUnreadCount(grpc::ServerContext* context, const v1::GetNotificationUnreadCountRequest*,
                                            v1::GetNotificationUnreadCountResponse* response) override {
        return services_.run(context, kGetNotificationUnreadCount, {}, [&](const GrpcCall& call) {
            int count = 0;
            for (const Json* n : notificationsReceivedBy(store_, call.memberId)) count += n->value("read", false) ? 0 : 1;
            response->set_unread_count(count);
            return grpc::Status::OK;
        });
    }

    grpc::Status MarkNotificationRead(grpc::ServerContext* context, const v1::MarkNotificationReadRequest* request,
                                      v1::MarkNotificationReadResponse* response) override {
        return services_.run(context, kMarkNotificationRead, {}, [&](const GrpcCall& call) {
            const auto at = ownPlace(request->notification_id(), call.memberId);
            if (!at) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            if (!store_.notifications[*at].value("read", false)) {
                store_.notifications.edit(*at)["read"] = true;
                publishNotificationsRead(whole_, call.memberId, {request->notification_id()}, false);
            }
            return grpc::Status::OK;
        });
    }

    grpc::Status MarkNotificationsRead(grpc::ServerContext* context, const v1::MarkNotificationsReadRequest* request,
                                       v1::MarkNotificationsReadResponse* response) override {
        return services_.run(context, kMarkNotificationsRead, {}, [&](const GrpcCall& call) {
            int count = 0;
            std::vector<std::string> marked;
            if (request->all()) {
                marked = markAllRead(store_, call.memberId);
                count = static_cast<int>(marked.size());
            } else {
                for (const std::string& id : request->ids()) {
                    const auto at = ownPlace(id, call.memberId);
                    if (!at) {
                        response->add_failed_ids(id);
                        continue;
                    }
                    if (!store_.notifications[*at].value("read", false)) {
                        store_.notifications.edit(*at)["read"] = true;
                        marked.push_back(id);
                    }
                    ++count;
                }
            }
            if (!marked.empty()) publishNotificationsRead(whole_, call.memberId, marked, request->all());
            response->set_count(count);
            return grpc::Status::OK;
        });
    }

    grpc::Status DeleteNotification(grpc::ServerContext* context, const v1::DeleteNotificationRequest* request,
                                    v1::DeleteNotificationResponse* response) override {
        return services_.run(context, kDeleteNotification, {}, [&](const GrpcCall& call) {
            if (!ownPlace(request->notification_id(), call.memberId)) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            const std::string id = request->notification_id();
            eraseNotificationsIf(whole_, [&](const Json& n) { return n.value("id", "") == id; });
            return grpc::Status::OK;
        });
    }

    grpc::Status DeleteNotificationsByReference(grpc::ServerContext* context,
                                                const v1::DeleteNotificationsByReferenceRequest* request,
                                                v1::DeleteNotificationsByReferenceResponse* response) override {
        return services_.run(context, kDeleteNotificationsByReference, {}, [&](const GrpcCall& call) {
            const std::string id = request->reference_id();
            // As over REST: the post's owner clears what was said about it.
            const Json* post = id.empty() ? nullptr : posts_.find(id);
            if (post == nullptr) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            if (post->value("ownerId", "") != call.memberId) {
                response->set_error("permission_denied");
                return grpc::Status::OK;
            }
            const auto gone = eraseNotificationsIf(whole_, [&](const Json& n) { return n.value("referenceId", "") == id; });
            response->set_deleted_count(static_cast<std::int32_t>(gone));
            return grpc::Status::OK;
        });
    }

    grpc::Status DeleteNotificationsBetween(grpc::ServerContext* context,
                                            const v1::DeleteNotificationsBetweenRequest* request,
                                            v1::DeleteNotificationsBetweenResponse* response) override {
        return services_.run(context, kDeleteNotificationsBetween, {}, [&](const GrpcCall& call) {
            const std::string fields[] = {request->sender_id(), request->receiver_id(), request->type(),
                                          request->reference_id()};
            const char* names[] = {"sender_id", "receiver_id", "type", "reference_id"};
            for (int i = 0; i < 4; ++i) {
                if (fields[i].empty()) {
                    response->set_error(std::string("invalid_argument:") + names[i]);
                    return grpc::Status::OK;
                }
            }
            if (fields[0] != call.memberId && fields[1] != call.memberId) {
                response->set_error("permission_denied");
                return grpc::Status::OK;
            }
            const auto gone = eraseNotificationsIf(whole_, [&](const Json& n) {
                return n.value("senderId", "") == fields[0] && n.value("receiverId", "") == fields[1] &&
                       n.value("type", "") == fields[2] && n.value("referenceId", "") == fields[3];
            });
            response->set_deleted_count(static_cast<std::int32_t>(gone));
            return grpc::Status::OK;
        });
    }

private:
    // Only the receiver's: another member's notification is as good as none.
    std::optional<std::size_t> ownPlace(const std::string& id, const std::string& member) const {
        const auto at = id.empty() ? std::nullopt : notificationPlace(store_, id);
        if (!at || store_.notifications[*at].value("receiverId", "") != member) return std::nullopt;
        return at;
    }

    const GrpcServices& services_;
    Store& whole_;
    NotificationStore& store_;
    const PostStore& posts_;
};

}  // namespace

std::shared_ptr<v1::SpaceService::Service> makeSpaceNotificationCalls(const GrpcServices& services, Store& store) {
    return std::make_shared<NotificationsService>(services, store);
}

}  // namespace quorvane::devserver
