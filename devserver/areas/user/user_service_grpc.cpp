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

void UserServiceGrpc::addRoutes(Router& router) {
    router.add("GET", "/users/me/connected-apps", Access::member(), [this](ApiRequest& r) { return listConnected(r); });
    router.add("DELETE", "/users/me/connected-apps/:clientId", Access::member(),
               [this](ApiRequest& r) { return revokeConnected(r); });
}

ApiReply UserServiceGrpc::listConnected(const ApiRequest& request) const {
    using Json = nlohmann::ordered_json;
    Json list = Json::array();
    for (const auto& grant : apps_.grants) {
        if (grant.memberId != request.memberId) continue;
        list.push_back({{"client_id", grant.clientId},
                        {"name", grant.name},
                        {"scopes", grant.scopes},
                        {"connected_at", utcTimestamp(grant.grantedAt)},
                        {"last_used_at", nullptr}});
    }
    return jsonReply(Json{{"connected_apps", std::move(list)}});
}

ApiReply UserServiceGrpc::revokeConnected(const ApiRequest& request) {
    const std::string clientId = request.param("clientId");
    const std::size_t revoked = apps_.grants.eraseIf([&](const ConnectedAppGrant& grant) {
        return grant.memberId == request.memberId && grant.clientId == clientId;
    });
    if (revoked == 0) return notFound("No such connected app.");
    return jsonReply({{"client_id", clientId}, {"revoked", true}});
}

}  // namespace quorvane::devserver
