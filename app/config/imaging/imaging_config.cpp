#include "app/config/imaging/imaging_config.h"

#include <algorithm>
#include <cctype>

#include "platform/base/ascii.h"
#include "platform/http/url.h"

#ifndef QUORVANE_STORAGE_HOST
#define QUORVANE_STORAGE_HOST "storage.googleapis.com"
#endif

namespace quorvane {

const ImagingConfig& imagingConfig() {
#ifdef QUORVANE_STORAGE_LOOPBACK_HTTP
    static const ImagingConfig config{QUORVANE_STORAGE_HOST, true};
#else
    static const ImagingConfig config{QUORVANE_STORAGE_HOST, false};
#endif
    return config;
}

bool isTrustedStorageUrl(const std::string& url, const ImagingConfig& config) {
    if (config.storageHost.empty() || !isSecureImageUrl(url, config)) return false;
    return isStorageHostName(platform::uriOrigin(url)->host, config.storageHost);
}

bool isSecureImageUrl(const std::string& url, const ImagingConfig& config) {
    auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return false;
    const std::size_t authorityStart = schemeEnd + 3;
    const std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    const std::string authority = url.substr(authorityStart, authorityEnd == std::string::npos
                                                                 ? std::string::npos
                                                                 : authorityEnd - authorityStart);
    if (authority.find('@') != std::string::npos || authority.find('\\') != std::string::npos) return false;
    auto origin = platform::uriOrigin(url);
    if (!origin || origin->host.empty()) return false;
    if (origin->scheme == "https") return true;
    return origin->scheme == "http" && config.loopbackHttp && platform::isLoopbackHost(origin->host);
}

bool isStorageHostName(const std::string& host, const std::string& storageHost) {
    const std::string storage = platform::asciiLower(storageHost);
    if (storage.empty() || host.empty()) return false;
    if (host == storage) return true;
    return host.size() > storage.size() + 1 && host.compare(host.size() - storage.size(), storage.size(), storage) == 0 &&
           host[host.size() - storage.size() - 1] == '.';
}

}  // namespace quorvane
