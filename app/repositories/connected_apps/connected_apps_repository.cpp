#include "app/repositories/connected_apps/connected_apps_repository.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/user_service_client.h"
#include "app/services/grpc/contract/wire_time.h"
#include "app/services/grpc/dispatch/canonical_error.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "platform/http/vexo.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;

constexpr const char* kConnectedAppsPath = "/users/me/connected-apps";

void reportConnectedAppsFailure(std::exception_ptr error, const char* function) {
    SentryService::instance().captureException(std::move(error), reportHint("ConnectedAppsRepositoryImpl", function));
}

// Every status below 500 is an answer the repository words itself.
platform::Options connectedAppsStatuses() {
    platform::Options options;
    options.validateStatus = [](int status) { return status < 500; };
    return options;
}

platform::DateTime localFromTimestamp(const google::protobuf::Timestamp& ts) {
    return platform::DateTime::fromWallTime(fromTimestamp(ts), true).toLocal();
}

platform::Future<ConnectedAppsResult> restListConnectedApps(std::shared_ptr<VexoInstance> api) {
    auto pending = api->client()->get(kConnectedAppsPath, {}, connectedAppsStatuses());
    platform::Response response = co_await std::move(pending);
    if (response.statusCode == 404) co_return ConnectedAppsResult::unavailable();
    const Json* body = response.data.json();
    if (response.statusCode >= 300 || body == nullptr || !body->is_object()) co_return ConnectedAppsResult::failed();
    std::vector<ConnectedApp> apps;
    auto list = body->find("connected_apps");
    if (list != body->end() && list->is_array()) {
        for (const Json& element : *list) {
            if (!element.is_object()) continue;
            if (auto app = ConnectedApp::fromJson(element)) apps.push_back(std::move(*app));
        }
    }
    co_return ConnectedAppsResult::loadedWith(std::move(apps));
}

platform::Future<ConnectedAppsResult> grpcListConnectedApps(ConnectedAppsRepositoryImpl::ListCall call) {
    if (!call) throw std::runtime_error("no user-service client for the connected apps");
    auto pending = call(v1::ListConnectedAppsRequest());
    v1::ListConnectedAppsResponse response = co_await std::move(pending);
    throwForGrpcResponseError(response.error());
    std::vector<ConnectedApp> apps;
    apps.reserve(static_cast<std::size_t>(response.apps_size()));
    for (const auto& message : response.apps()) apps.push_back(connectedAppFromProto(message));
    co_return ConnectedAppsResult::loadedWith(std::move(apps));
}

platform::Future<bool> restRevokeConnectedApp(std::shared_ptr<VexoInstance> api, std::string clientId) {
    auto pending = api->client()->del(Endpoints::connectedAppById(clientId), {}, {}, connectedAppsStatuses());
    platform::Response response = co_await std::move(pending);
    const int status = response.statusCode;
    co_return status == 200 || status == 204 || status == 404;
}

platform::Future<bool> grpcRevokeConnectedApp(ConnectedAppsRepositoryImpl::RevokeCall call, std::string clientId) {
    if (!call) throw std::runtime_error("no user-service client for the connected apps");
    v1::RevokeConnectedAppRequest request;
    request.set_client_id(clientId);
    try {
        auto pending = call(request);
        v1::RevokeConnectedAppResponse response = co_await std::move(pending);
        // Exactly "not_found": the app was gone already.
        if (response.error().empty() || response.error() == "not_found") co_return true;
        throwForGrpcResponseError(response.error());
    } catch (const GrpcStatusError& e) {
        if (e.code() != GrpcStatusCode::notFound || !canonicalErrorIsMiss(e)) throw;
    }
    co_return true;
}

}  // namespace

ConnectedAppsResult ConnectedAppsResult::loadedWith(std::vector<ConnectedApp> apps) {
    return ConnectedAppsResult{ConnectedAppsStatus::loaded, std::move(apps)};
}
const ConnectedAppsResult& ConnectedAppsResult::loadedEmpty() {
    static const ConnectedAppsResult result{ConnectedAppsStatus::loaded, {}};
    return result;
}
const ConnectedAppsResult& ConnectedAppsResult::unavailable() {
    static const ConnectedAppsResult result{ConnectedAppsStatus::unavailable, {}};
    return result;
}
const ConnectedAppsResult& ConnectedAppsResult::failed() {
    static const ConnectedAppsResult result{ConnectedAppsStatus::failed, {}};
    return result;
}

bool sameConnectedApps(const ConnectedAppsResult& rest, const ConnectedAppsResult& grpc) {
    if (rest.status != grpc.status || rest.apps.size() != grpc.apps.size()) return false;
    auto joined = [](const ConnectedAppsResult& r) {
        std::string ids;
        for (const auto& app : r.apps) ids += (ids.empty() ? "" : ",") + app.clientId;
        return ids;
    };
    return joined(rest) == joined(grpc);
}

ConnectedApp connectedAppFromProto(const v1::ConnectedApp& message) {
    ConnectedApp app;
    app.clientId = message.client_id();
    app.name = message.name().empty() ? message.client_id() : message.name();
    for (const auto& scope : message.scopes())
        if (!scope.empty()) app.scopes.push_back(scope);
    app.connectedAt = message.has_connected_at() ? localFromTimestamp(message.connected_at())
                                                 : platform::DateTime().toLocal();
    if (message.has_last_used_at()) app.lastUsedAt = localFromTimestamp(message.last_used_at());
    return app;
}

ConnectedAppsRepositoryImpl::ConnectedAppsRepositoryImpl(std::shared_ptr<VexoInstance> api,
                                                         std::shared_ptr<RestFallback> dispatch, ListCall list,
                                                         RevokeCall revoke)
    : api_(std::move(api)), dispatch_(std::move(dispatch)), list_(std::move(list)), revoke_(std::move(revoke)) {}

platform::Future<ConnectedAppsResult> ConnectedAppsRepositoryImpl::listConnectedApps() {
    auto api = api_;
    auto dispatch = dispatch_;
    auto list = list_;
    try {
        auto rest = [api] { return restListConnectedApps(api); };
        if (!dispatch) {
            auto pending = rest();
            auto answer = co_await std::move(pending);
            co_return answer;
        }
        ReadOptions<ConnectedAppsResult> options;
        options.equals = sameConnectedApps;
        auto pending = dispatch->read(
            GrpcArea::users, [list] { return grpcListConnectedApps(list); }, "listConnectedApps", rest,
            std::move(options));
        auto answer = co_await std::move(pending);
        co_return answer;
    } catch (...) {
        reportConnectedAppsFailure(std::current_exception(), "listConnectedApps()");
    }
    co_return ConnectedAppsResult::failed();
}

platform::Future<bool> ConnectedAppsRepositoryImpl::disconnect(std::string clientId) {
    if (clientId.empty()) co_return false;
    auto api = api_;
    auto dispatch = dispatch_;
    auto revoke = revoke_;
    try {
        auto rest = [api, clientId] { return restRevokeConnectedApp(api, clientId); };
        if (!dispatch) {
            auto pending = rest();
            auto answer = co_await std::move(pending);
            co_return answer;
        }
        auto pending = dispatch->write(
            GrpcArea::users, [revoke, clientId] { return grpcRevokeConnectedApp(revoke, clientId); }, true,
            "revokeConnectedApp", rest);
        auto answer = co_await std::move(pending);
        co_return answer;
    } catch (...) {
        reportConnectedAppsFailure(std::current_exception(), "disconnect()");
    }
    co_return false;
}

const platform::Provider<std::shared_ptr<ConnectedAppsRepository>> connectedAppsRepositoryProvider(
    "connectedAppsRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<ConnectedAppsRepository> {
        auto users = grpcClientSupplier<UserServiceClient>(ref.watch(grpcChannelsProvider));
        // A client built at each call; none without a channel, which fails
        // the call with an ordinary error.
        ConnectedAppsRepositoryImpl::ListCall list = [users](const v1::ListConnectedAppsRequest& request) {
            auto client = users();
            if (!client) throw std::runtime_error("no gRPC channel for the user service");
            return client->listConnectedApps(request);
        };
        ConnectedAppsRepositoryImpl::RevokeCall revoke = [users](const v1::RevokeConnectedAppRequest& request) {
            auto client = users();
            if (!client) throw std::runtime_error("no gRPC channel for the user service");
            return client->revokeConnectedApp(request);
        };
        return std::make_shared<ConnectedAppsRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                             ref.watch(restFallbackProvider), std::move(list),
                                                             std::move(revoke));
    },
    platform::Lifetime::autoDispose);

const platform::FutureProvider<ConnectedAppsResult> connectedAppsProvider(
    "connectedAppsProvider",
    [](platform::Ref ref) { return ref.watch(connectedAppsRepositoryProvider)->listConnectedApps(); });

}  // namespace quorvane
