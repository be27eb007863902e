#pragma once
// Build-time values of the REST transport.
#include <cstdint>
#include <string>

#include "platform/http/wire_options.h"

namespace quorvane {

struct ApiConfig {
    // An https origin whose host's first label is "api"; loopback http for the local backend.
    std::string apiBaseUrl;
    // The product's OAuth client id (a UUID), sent as "X-Client-Id".
    std::string oauthClientId;
    // Mode of a backend area whose remote flag is missing or unreadable; empty: none.
    std::string defaultGrpcMode;
    // Raster map tiles, "{z}", "{x}" and "{y}" filled in, fetched without
    // credentials; empty: the public tile service. Read through
    // mapTileUrlTemplateOf.
    std::string mapTileUrlTemplate;
    // The largest JSON answer a REST client of the app reads; a longer one
    // fails as bodyTooLarge.
    std::int64_t maxJsonAnswerBytes = platform::kDefaultMaxJsonBodyBytes;

    // The sign-on base: the API base followed by "/sso".
    std::string ssoBaseUrl() const { return apiBaseUrl + "/sso"; }
};

// The one rule for where a bearer or a refresh token may go: only to the
// origin of the API base URL, and only over https or to a loopback address.
bool credentialsAllowed(const ApiConfig& config, const std::string& uri);

// The map tile template of `config`: a loopback API base's own tiles, else
// the configured template, else the public tile service.
std::string mapTileUrlTemplateOf(const ApiConfig& config);

// The values this build was made with.
const ApiConfig& apiConfig();

}  // namespace quorvane
