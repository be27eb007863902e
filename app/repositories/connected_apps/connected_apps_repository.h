#pragma once
// The outside apps holding access to the signed-in member's account: the
// list and the revoke, over REST or the user service by the users area's
// transport mode. Neither operation fails: a list ends as a status, a
// revoke as false, and every caught failure is reported.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/services/auth/oauth/oauth_connect.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"
#include "vorn/v1/user_service.pb.h"

namespace quorvane {

class RestFallback;
class VexoInstance;

enum class ConnectedAppsStatus { loaded, unavailable, failed };

struct ConnectedAppsResult {
    ConnectedAppsStatus status = ConnectedAppsStatus::failed;
    // Empty unless loaded.
    std::vector<ConnectedApp> apps;

    bool hasAnythingToShow() const { return status == ConnectedAppsStatus::loaded && !apps.empty(); }
    bool operator==(const ConnectedAppsResult&) const = default;

    static ConnectedAppsResult loadedWith(std::vector<ConnectedApp> apps);
    static const ConnectedAppsResult& loadedEmpty();
    static const ConnectedAppsResult& unavailable();
    static const ConnectedAppsResult& failed();
};

// Shadow comparison: the same status, count and client ids in order.
bool sameConnectedApps(const ConnectedAppsResult& rest, const ConnectedAppsResult& grpc);

// The record of one protocol message: the client id as name when it has
// none, the epoch as connection time when none is given.
ConnectedApp connectedAppFromProto(const vorn::v1::ConnectedApp& message);

class ConnectedAppsRepository {
public:
    virtual ~ConnectedAppsRepository() = default;
    virtual platform::Future<ConnectedAppsResult> listConnectedApps() = 0;
    // True when the app no longer holds access: revoked now or already gone.
    virtual platform::Future<bool> disconnect(std::string clientId) = 0;
};

class ConnectedAppsRepositoryImpl final : public ConnectedAppsRepository {
public:
    using ListCall = std::function<platform::Future<vorn::v1::ListConnectedAppsResponse>(
        const vorn::v1::ListConnectedAppsRequest&)>;
    using RevokeCall = std::function<platform::Future<vorn::v1::RevokeConnectedAppResponse>(
        const vorn::v1::RevokeConnectedAppRequest&)>;

    // Without a dispatcher both operations go over REST.
    ConnectedAppsRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch = nullptr,
                                ListCall list = nullptr, RevokeCall revoke = nullptr);
    platform::Future<ConnectedAppsResult> listConnectedApps() override;
    platform::Future<bool> disconnect(std::string clientId) override;

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<RestFallback> dispatch_;
    ListCall list_;
    RevokeCall revoke_;
};

// Dropped when nothing watches it; its gRPC calls build a user-service
// client on the shared channel at each call.
extern const platform::Provider<std::shared_ptr<ConnectedAppsRepository>> connectedAppsRepositoryProvider;
// The list of the watched repository; dropped when nothing watches it.
extern const platform::FutureProvider<ConnectedAppsResult> connectedAppsProvider;

}  // namespace quorvane
