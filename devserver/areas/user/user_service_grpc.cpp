#include "devserver/areas/user/user_service_grpc.h"

#include "devserver/server/demo_seed.h"
#include "devserver/server/grpc_services.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

UserServiceGrpc::UserServiceGrpc(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      apps_(context.store.part<ConnectedAppStore>()) {}

void UserServiceGrpc::seed(const SeedOptions&) {
    apps_.grants.push_back(ConnectedAppGrant{seededMemberId(members_, kDemoMemberName),
                                             demoId("oauth-client", "chairside-notes"),
                                             "Chairside Notes",
                                             {"profile:read", "cases:read"},
                                             1'717'000'000});
}

void UserServiceGrpc::addGrpc(GrpcServices& services) {
    services.addService(user_service_methods::kUserService, {
                                                                {"SetUserHandle", Access::memberInPath("user_id").orAdmin(), true},
                                                                {"AcceptPiiPledge", Access::member(), true},
                                                                {"ListConnectedApps", Access::member()},
                                                                {"RevokeConnectedApp", Access::member(), true},
                                                            });
}

}  // namespace quorvane::devserver
