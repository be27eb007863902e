#pragma once
// A project address: "scheme://public_key@host[:port][/path]/project_id".
#include <optional>
#include <string>

namespace platform::sentry {

struct Dsn {
    std::string scheme;  // "https", or "http"
    std::string publicKey;
    std::string host;
    std::optional<int> port;
    std::string path;  // between the host and the project id, without slashes at the ends
    std::string projectId;

    // Nothing when the text is not a project address.
    static std::optional<Dsn> parse(const std::string& text);

    // Where envelopes are posted.
    std::string envelopeUrl() const;
    // The X-Sentry-Auth header value.
    std::string authHeader(const std::string& client) const;
};

}  // namespace platform::sentry
