#pragma once
// vorn.v1.UserService over gRPC: the signed-in member's handle, the
// patient-data pledge and the outside apps holding an OAuth grant from the
// member (seeded: one app for the demo member). Every method needs a
// signed-in member; a handle may be set by its member or an administrator.
// The connected apps are also read and revoked over REST, always the
// acting member's own.
// Failures the client reads in-band ("already_exists", "invalid_argument",
// "not_found") come in the answer's "error" field.
#include "devserver/server/area.h"
#include "devserver/server/clock.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <string>
#include <vector>

namespace quorvane::devserver {

class MemberStore;

struct ConnectedAppGrant {
    std::string memberId;
    std::string clientId;
    std::string name;
    std::vector<std::string> scopes;
    std::int64_t grantedAt = 0;
};

// The connected apps' part of the store.
struct ConnectedAppStore {
    RecordedList<ConnectedAppGrant> grants;

    void recordChangesIn(UndoLog& undo) { grants.recordChangesIn(undo); }
};

namespace user_service_methods {
inline constexpr const char* kUserService = "vorn.v1.UserService";
inline constexpr const char* kSetUserHandle = "/vorn.v1.UserService/SetUserHandle";
inline constexpr const char* kAcceptPiiPledge = "/vorn.v1.UserService/AcceptPiiPledge";
inline constexpr const char* kListConnectedApps = "/vorn.v1.UserService/ListConnectedApps";
inline constexpr const char* kRevokeConnectedApp = "/vorn.v1.UserService/RevokeConnectedApp";
}  // namespace user_service_methods

class UserServiceGrpc : public Area {
public:
    explicit UserServiceGrpc(AreaContext& context);
    std::string name() const override { return "user_service"; }
    void seed(const SeedOptions& options) override;
    void addGrpc(GrpcServices& services) override;
    void addRoutes(Router& router) override;

private:
    ApiReply listConnected(const ApiRequest& request) const;
    ApiReply revokeConnected(const ApiRequest& request);

    MemberStore& members_;
    ConnectedAppStore& apps_;
};

}  // namespace quorvane::devserver
