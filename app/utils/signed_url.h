#pragma once
// Time-limited signed addresses of the photo storage: recognising one and
// reading when it lapses, so loaders renew it first and cache photos under
// a key that does not change with every signature.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/time/date_time.h"

namespace platform {
class Clock;
}

namespace quorvane {

struct ImagingConfig;

// The query's parameters in order, names lower-cased, names and values
// percent-decoded ("+" read as a space).
std::vector<std::pair<std::string, std::string>> urlQueryParameters(const std::string& url);

// True when the URL is https (or plain http to a loopback storage host where
// the build allows it), without user information, its parsed host is
// `storageHost` or a subdomain of it (compared lower-cased) and the query
// carries "x-goog-signature" in any case.
bool isGcsSignedUrl(const std::string& url, const std::string& storageHost);
bool isGcsSignedUrl(const std::string& url, const ImagingConfig& config);
// With the build's storage host.
bool isGcsSignedUrl(const std::string& url);

// The moment (UTC) a signed address lapses: "x-goog-date" plus
// "x-goog-expires" seconds; none when either is missing or malformed.
std::optional<platform::DateTime> signedUrlExpiry(const std::string& url, const std::string& storageHost);
std::optional<platform::DateTime> signedUrlExpiry(const std::string& url);

// True when the expiry is known and no later than 60 seconds from now.
bool isSignedUrlExpired(const std::string& url, const platform::Clock& clock, const std::string& storageHost);
bool isSignedUrlExpired(const std::string& url, const platform::Clock& clock);
bool isSignedUrlExpired(const std::string& url);

}  // namespace quorvane
