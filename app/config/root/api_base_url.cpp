#include "app/config/root/api_base_url.h"

#include <cstdlib>
#include <string_view>

#ifndef QUORVANE_API_BASE_URL
#define QUORVANE_API_BASE_URL "https://api.quorvane.com"
#endif

namespace quorvane {

namespace {

// The start-up benchmark starts a local backend on a free port: taken only
// when it is loopback http with a port and nothing after it.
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

std::string baseUrlOfBuild() {
#ifdef QUORVANE_DEV_FLAVOR
    if (const char* env = std::getenv("QUORVANE_API_BASE_URL"); env && isLocalBackendBase(env)) return env;
#endif
    return QUORVANE_API_BASE_URL;
}

}  // namespace

const std::string& buildApiBaseUrl() {
    static const std::string url = baseUrlOfBuild();
    return url;
}

}  // namespace quorvane
