#include "app/services/grpc/transport/grpc_endpoint_resolver.h"

#include <glib.h>

#include "app/api/realtime_config.h"
#include "platform/state/providers.h"
#include "platform/base/ascii.h"

namespace quorvane {

std::string grpcOriginOfRestBase(const std::string& apiBaseUrl) {
    std::string text = platform::asciiTrim(apiBaseUrl);
    if (text.empty()) return "";
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return "";
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    std::string out;
    if (scheme && *scheme && host && *host) {
        std::string h = host;
        if (h.find(':') != std::string::npos && h.front() != '[') h = "[" + h + "]";
        out = std::string(scheme) + "://" + h;
        int port = g_uri_get_port(uri);
        if (port > 0) out += ":" + std::to_string(port);
    }
    g_uri_unref(uri);
    return out;
}

std::string grpcOriginOfRestBase() { return grpcOriginOfRestBase(grpcTransportConfig().apiBaseUrl); }

std::optional<GrpcEndpoint> resolveGrpcEndpoint(const GrpcTransportConfig& config) {
    std::string origin = platform::asciiTrim(config.grpcOrigin);
    if (origin.empty()) origin = grpcOriginOfRestBase(config.apiBaseUrl);
    if (origin.empty()) return std::nullopt;
    RealtimeConfig parsed = resolveRealtimeConfig(true, origin);
    // The calls carry the bearer token: never without TLS.
    if (!parsed.enabled || !parsed.secure) return std::nullopt;
    GrpcEndpoint endpoint;
    endpoint.tls = true;
    endpoint.host = parsed.host;
    endpoint.port = parsed.port;
    return endpoint;
}

std::optional<GrpcEndpoint> resolveGrpcEndpoint() { return resolveGrpcEndpoint(grpcTransportConfig()); }

const platform::Provider<GrpcEndpointMap> grpcEndpointsProvider(
    "grpcEndpointsProvider",
    [](platform::Ref ref) {
        GrpcEndpointMap endpoints;
        if (auto api = resolveGrpcEndpoint(ref.watch(grpcTransportConfigProvider)))
            endpoints.emplace(GrpcService::api, *api);
        return endpoints;
    },
    platform::Lifetime::kept);

}  // namespace quorvane
