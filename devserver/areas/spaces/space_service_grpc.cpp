// vorn.v1.SpaceService: one implementation, each call sent to the area part
// that answers it.
#include "devserver/areas/spaces/space_service_parts.h"
#include "devserver/server/grpc_services.h"

#include <grpcpp/server_context.h>

namespace quorvane::devserver {
namespace {

namespace v1 = ::vorn::v1;

class SpaceServiceParts final : public v1::SpaceService::Service {
public:
    SpaceServiceParts(const GrpcServices& services, Store& store)
        : follows_(makeSpaceFollowCalls(services, store)), notifications_(makeSpaceNotificationCalls(services, store)) {}

    grpc::Status ListFollowing(grpc::ServerContext* context, const v1::ListFollowingRequest* request,
                 v1::ListFollowingResponse* response) override {
        return follows_->ListFollowing(context, request, response);
    }
    grpc::Status ListConnectRequests(grpc::ServerContext* context, const v1::ListConnectRequestsRequest* request,
                 v1::ListConnectRequestsResponse* response) override {
        return follows_->ListConnectRequests(context, request, response);
    }
    grpc::Status ListFollowers(grpc::ServerContext* context, const v1::ListFollowersRequest* request,
                 v1::ListFollowersResponse* response) override {
        return follows_->ListFollowers(context, request, response);
    }
    grpc::Status BatchListFollowers(grpc::ServerContext* context, const v1::BatchListFollowersRequest* request,
                 v1::BatchListFollowersResponse* response) override {
        return follows_->BatchListFollowers(context, request, response);
    }
    grpc::Status DeleteFollow(grpc::ServerContext* context, const v1::DeleteFollowRequest* request,
                 v1::DeleteFollowResponse* response) override {
        return follows_->DeleteFollow(context, request, response);
    }
    grpc::Status AcceptConnect(grpc::ServerContext* context, const v1::AcceptConnectRequest* request,
                 v1::AcceptConnectResponse* response) override {
        return follows_->AcceptConnect(context, request, response);
    }
    grpc::Status ListNotifications(grpc::ServerContext* context, const v1::ListNotificationsRequest* request,
                 v1::ListNotificationsResponse* response) override {
        return notifications_->ListNotifications(context, request, response);
    }
    grpc::Status GetNotificationUnreadCount(grpc::ServerContext* context, const v1::GetNotificationUnreadCountRequest* request,
                 v1::GetNotificationUnreadCountResponse* response) override {
        return notifications_->GetNotificationUnreadCount(context, request, response);
    }
    grpc::Status MarkNotificationRead(grpc::ServerContext* context, const v1::MarkNotificationReadRequest* request,
                 v1::MarkNotificationReadResponse* response) override {
        return notifications_->MarkNotificationRead(context, request, response);
    }
    grpc::Status MarkNotificationsRead(grpc::ServerContext* context, const v1::MarkNotificationsReadRequest* request,
                 v1::MarkNotificationsReadResponse* response) override {
        return notifications_->MarkNotificationsRead(context, request, response);
    }
    grpc::Status DeleteNotification(grpc::ServerContext* context, const v1::DeleteNotificationRequest* request,
                 v1::DeleteNotificationResponse* response) override {
        return notifications_->DeleteNotification(context, request, response);
    }
    grpc::Status DeleteNotificationsByReference(grpc::ServerContext* context, const v1::DeleteNotificationsByReferenceRequest* request,
                 v1::DeleteNotificationsByReferenceResponse* response) override {
        return notifications_->DeleteNotificationsByReference(context, request, response);
    }
    grpc::Status DeleteNotificationsBetween(grpc::ServerContext* context, const v1::DeleteNotificationsBetweenRequest* request,
                 v1::DeleteNotificationsBetweenResponse* response) override {
        return notifications_->DeleteNotificationsBetween(context, request, response);
    }

private:
    std::shared_ptr<v1::SpaceService::Service> follows_;
    std::shared_ptr<v1::SpaceService::Service> notifications_;
};

}  // namespace

const GrpcServiceRegistration kSpaceServiceRegistration(
    "vorn.v1.SpaceService", [](const GrpcServices& services, Store& store, const Clock&) {
        return std::make_shared<SpaceServiceParts>(services, store);
    });

}  // namespace quorvane::devserver
