#pragma once
// Build values of image handling.
#include <cstdint>
#include <string>

namespace quorvane {

struct ImagingConfig {
    // Signed PUTs go only to this host or a subdomain of it.
    std::string storageHost;
    // Plain http to a loopback storage host (the dev flavour and tests).
    bool loopbackHttp = false;
    // Images from outside above this many pixels are refused unread.
    std::uint64_t maxPixels = 100'000'000;
};

const ImagingConfig& imagingConfig();

// https (or loopback http where allowed), no user information, and the
// host (lower-cased) is the storage host or ends in "." and the storage host.
bool isTrustedStorageUrl(const std::string& url, const ImagingConfig& config);

// An image from anywhere that may be shown: https with a host and no user
// information, or loopback http where allowed.
bool isSecureImageUrl(const std::string& url, const ImagingConfig& config);

// `host` (lower case) is `storageHost` or a subdomain of it.
bool isStorageHostName(const std::string& host, const std::string& storageHost);

}  // namespace quorvane
