#include "app/api/api_config.h"

#include <cstdlib>
#include <string_view>

#include "platform/http/url.h"

#ifndef QUORVANE_API_BASE_URL
#define QUORVANE_API_BASE_URL "https://api.quorvane.com"
#endif
#ifndef QUORVANE_OAUTH_CLIENT_ID
#define QUORVANE_OAUTH_CLIENT_ID "00000000-0000-0000-0000-000000000000"
#endif
#ifndef QUORVANE_GRPC_DEFAULT_MODE
#define QUORVANE_GRPC_DEFAULT_MODE ""
#endif

namespace quorvane {

namespace {

// The dev build may be pointed at a local backend on another port (the
// start-up benchmark starts one on a free port): QUORVANE_API_BASE_URL, taken
// only when it is loopback http with a port and nothing after it.
bool isLocalBackendBase(std::string_view url) {
    for (std::string_view prefix : {"http://127.0.0.1:", "http://localhost:"}) {
        if (url.substr(0, prefix.size()) != prefix) continue;
        std::string_view port = url.substr(prefix.size());
        if (port.empty() || port.size() > 5) return false;
        for (char c : port)
            if (c < '0' || c > '9') return false;
        return true;
    }
    return false;
}

std::string baseUrl() {
#ifdef QUORVANE_DEV_FLAVOR
    if (const char* env = std::getenv("QUORVANE_API_BASE_URL"); env && isLocalBackendBase(env)) return env;
#endif
    return QUORVANE_API_BASE_URL;
}

}  // namespace

const ApiConfig& apiConfig() {
    static const ApiConfig config{baseUrl(), QUORVANE_OAUTH_CLIENT_ID, QUORVANE_GRPC_DEFAULT_MODE};
    return config;
}

bool credentialsAllowed(const ApiConfig& config, const std::string& uri) {
    auto api = platform::uriOrigin(config.apiBaseUrl);
    auto target = platform::uriOrigin(uri);
    if (!api || !target || !(*api == *target)) return false;
    return target->scheme == "https" || platform::isLoopbackHost(target->host);
}

}  // namespace quorvane
