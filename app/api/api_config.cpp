#include "app/api/api_config.h"

#include "app/api/credential_origin.h"
#include "app/config/root/api_base_url.h"
#include "platform/http/url.h"

#ifndef QUORVANE_OAUTH_CLIENT_ID
#define QUORVANE_OAUTH_CLIENT_ID "00000000-0000-0000-0000-000000000000"
#endif
#ifndef QUORVANE_GRPC_DEFAULT_MODE
#define QUORVANE_GRPC_DEFAULT_MODE ""
#endif

#ifndef QUORVANE_MAX_JSON_ANSWER_BYTES
#define QUORVANE_MAX_JSON_ANSWER_BYTES 33554432
#endif

#ifndef QUORVANE_MAP_TILE_URL_TEMPLATE
#define QUORVANE_MAP_TILE_URL_TEMPLATE ""
#endif

namespace quorvane {

namespace {

constexpr const char* kPublicMapTiles = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";

}  // namespace

std::string mapTileUrlTemplateOf(const ApiConfig& config) {
    // A local backend serves its own tiles, so a local run asks nothing outside.
    auto origin = platform::uriOrigin(config.apiBaseUrl);
    if (origin && platform::isLoopbackHost(origin->host)) return config.apiBaseUrl + "/tiles/{z}/{x}/{y}.png";
    return config.mapTileUrlTemplate.empty() ? kPublicMapTiles : config.mapTileUrlTemplate;
}

const ApiConfig& apiConfig() {
    static const ApiConfig config{buildApiBaseUrl(), QUORVANE_OAUTH_CLIENT_ID, QUORVANE_GRPC_DEFAULT_MODE,
                                  QUORVANE_MAP_TILE_URL_TEMPLATE, QUORVANE_MAX_JSON_ANSWER_BYTES};
    return config;
}

bool credentialsAllowed(const ApiConfig& config, const std::string& uri) {
    return credentialsAllowedFrom(platform::uriOrigin(config.apiBaseUrl), uri);
}

bool credentialsAllowedFrom(const std::optional<platform::UriOrigin>& api, const std::string& uri) {
    if (!api) return false;
    auto target = platform::uriOrigin(uri);
    if (!target || !(*api == *target)) return false;
    return target->scheme == "https" || platform::isLoopbackHost(target->host);
}

}  // namespace quorvane
