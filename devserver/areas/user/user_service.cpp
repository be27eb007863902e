#include "devserver/areas/user/user_service_grpc.h"

#include "devserver/areas/handles/handles_api.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/grpc_services.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/store.h"
#include "vorn/v1/user_service.grpc.pb.h"

#include <grpcpp/server_context.h>

#include <algorithm>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;
using namespace user_service_methods;

void setTime(google::protobuf::Timestamp* out, std::int64_t seconds) { out->set_seconds(seconds); }

// The member handle rule of PATCH "/users/:id": 3 to 30 lowercase letters,
// digits and "_", not a kept word; empty when the text is no such handle.
std::string normalisedHandle(std::string text) {
    std::string handle = normalisedMemberHandle(std::move(text));
    return reservedHandle(handle) ? std::string() : handle;
}

class UserService final : public v1::UserService::Service {
public:
    UserService(const GrpcServices& services, MemberStore& members, ConnectedAppStore& apps, Clock clock)
        : services_(services), members_(members), apps_(apps), clock_(std::move(clock)) {}

    grpc::Status SetUserHandle(grpc::ServerContext* context, const v1::SetUserHandleRequest* request,
                               v1::SetUserHandleResponse* response) override {
        return services_.run(context, kSetUserHandle, {{"user_id", request->user_id()}}, [&](const GrpcCall&) {
            response->set_user_id(request->user_id());
            const std::string handle = normalisedHandle(request->handle());
            if (handle.empty()) {
                response->set_error("invalid_argument:handle");
                return grpc::Status::OK;
            }
            for (const auto& record : members_.records()) {
                if (record.value("handle", "") == handle && record.value("id", "") != request->user_id()) {
                    response->set_error("already_exists");
                    return grpc::Status::OK;
                }
            }
            if (!members_.update(request->user_id(), [&](Json& record) { record["handle"] = handle; })) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            response->set_handle(handle);
            return grpc::Status::OK;
        });
    }

    grpc::Status AcceptPiiPledge(grpc::ServerContext* context, const v1::AcceptPiiPledgeRequest* request,
                                 v1::AcceptPiiPledgeResponse* response) override {
        return services_.run(context, kAcceptPiiPledge, {}, [&](const GrpcCall& call) {
            if (request->pledge_version().empty()) {
                response->set_error("invalid_argument:pledge_version");
                return grpc::Status::OK;
            }
            const std::int64_t now = clock_();
            members_.update(call.memberId, [&](Json& record) {
                record["piiPledgeVersion"] = request->pledge_version();
                record["piiPledgeAcceptedAt"] = utcTimestamp(now);
            });
            response->set_pii_pledge_version(request->pledge_version());
            setTime(response->mutable_pii_pledge_accepted_at(), now);
            return grpc::Status::OK;
        });
    }

    grpc::Status ListConnectedApps(grpc::ServerContext* context, const v1::ListConnectedAppsRequest*,
                                   v1::ListConnectedAppsResponse* response) override {
        return services_.run(context, kListConnectedApps, {}, [&](const GrpcCall& call) {
            for (const auto& grant : apps_.grants) {
                if (grant.memberId != call.memberId) continue;
                v1::ConnectedApp* app = response->add_apps();
                app->set_client_id(grant.clientId);
                app->set_name(grant.name);
                for (const auto& scope : grant.scopes) {
                    app->add_scopes(scope);
                    app->add_consented_scopes(scope);
                }
                setTime(app->mutable_connected_at(), grant.grantedAt);
                setTime(app->mutable_granted_at(), grant.grantedAt);
            }
            return grpc::Status::OK;
        });
    }

    grpc::Status RevokeConnectedApp(grpc::ServerContext* context, const v1::RevokeConnectedAppRequest* request,
                                    v1::RevokeConnectedAppResponse* response) override {
        return services_.run(context, kRevokeConnectedApp, {}, [&](const GrpcCall& call) {
            const auto revoked = static_cast<std::int64_t>(apps_.grants.eraseIf([&](const ConnectedAppGrant& grant) {
                return grant.memberId == call.memberId && grant.clientId == request->client_id();
            }));
            if (revoked == 0) response->set_error("not_found");
            response->set_revoked_tokens(revoked);
            response->set_revoked_consents(revoked);
            return grpc::Status::OK;
        });
    }

private:
    const GrpcServices& services_;
    MemberStore& members_;
    ConnectedAppStore& apps_;
    Clock clock_;
};

}  // namespace

const GrpcServiceRegistration kUserServiceRegistration(
    user_service_methods::kUserService, [](const GrpcServices& services, Store& store, const Clock& clock) {
        return std::make_shared<UserService>(services, store.part<MemberStore>(), store.part<ConnectedAppStore>(),
                                             clock);
    });

}  // namespace quorvane::devserver
