#include "devserver/user_service_grpc.h"

#include "devserver/demo_seed.h"
#include "devserver/grpc_server.h"
#include "devserver/grpc_services.h"
#include "devserver/member_store.h"
#include "devserver/store.h"

namespace quorvane::devserver {

UserServiceGrpc::UserServiceGrpc(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      apps_(context.store.part<ConnectedAppStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)) {}

void UserServiceGrpc::seed(const SeedOptions&) {
    apps_.grants.push_back(ConnectedAppGrant{seededMemberId(members_, kDemoMemberName),
                                             demoId("oauth-client", "chairside-notes"),
                                             "Chairside Notes",
                                             {"profile:read", "cases:read"},
                                             1'717'000'000});
}

void UserServiceGrpc::addGrpc(GrpcServices& services) {
    services.declare(user_service_methods::kSetUserHandle, Access::memberInPath("user_id").orAdmin(), true);
    services.declare(user_service_methods::kAcceptPiiPledge, Access::member(), true);
    services.declare(user_service_methods::kListConnectedApps, Access::member(), false);
    services.declare(user_service_methods::kRevokeConnectedApp, Access::member(), true);
    if (const GrpcServerCalls* calls = grpcServerCalls())
        services.addService(calls->userService(services, members_, apps_, clock_));
}

}  // namespace quorvane::devserver
