#pragma once
// vorn.v1.SpaceService is served by one implementation whose methods belong
// to several areas: each area makes its part, and the service sends each call
// to the part that answers it. A server registers a service name once.
#include <memory>

#include "vorn/v1/space_service.grpc.pb.h"

namespace quorvane::devserver {

class GrpcServices;
class Store;

// The follows area's calls (ListFollowing, ListFollowers, BatchListFollowers,
// ListConnectRequests, DeleteFollow, AcceptConnect).
std::shared_ptr<::vorn::v1::SpaceService::Service> makeSpaceFollowCalls(const GrpcServices& services, Store& store);
// The notifications area's calls (ListNotifications and the unread count,
// marks and deletes).
std::shared_ptr<::vorn::v1::SpaceService::Service> makeSpaceNotificationCalls(const GrpcServices& services,
                                                                              Store& store);

}  // namespace quorvane::devserver
