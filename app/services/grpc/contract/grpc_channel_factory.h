#pragma once
// Client channels to the backend, for the shared channel and the realtime
// streams alike. Calls carry the member's bearer token, so a channel is made
// with TLS to an https origin only; plain text is allowed only to a literal
// loopback address, and only when the settings say so (tests and the local
// backend).
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace grpc {
class Channel;
}

namespace quorvane {

struct GrpcEndpoint {
    bool tls = true;
    std::string host;  // without brackets for an IPv6 literal
    int port = 443;

    // "host:port", with brackets around an IPv6 literal.
    std::string target() const;
    bool isLoopback() const;
    // "GrpcEndpoint(https://host:port)", "http" without TLS.
    std::string toString() const;

    bool operator==(const GrpcEndpoint&) const = default;
};

std::ostream& operator<<(std::ostream& out, const GrpcEndpoint& endpoint);

// Reads "https://host[:port][/]" or "http://host[:port][/]"; none for any
// other form (no user info, path, query or fragment).
std::optional<GrpcEndpoint> parseGrpcEndpoint(std::string_view origin);

struct GrpcChannelSettings {
    std::string origin;
    // Plain text to a loopback origin; off in every shipped build.
    bool allowPlaintextLoopback = false;
    // An extra root certificate (PEM) trusted beside the system's, named by a
    // build setting of the dev flavour only.
    std::string extraRootCertificatesPem;
    // Goes at the start of the user-agent header of every call; grpc++
    // appends its own name and version.
    std::string userAgent = {};
    // Without active calls for this long the connection closes; the next
    // call reconnects. None: the library's default.
    std::optional<std::chrono::milliseconds> idleTimeout = {};
    // Time given to opening a connection. None: the library's default.
    std::optional<std::chrono::milliseconds> connectTimeout = {};
};

struct GrpcChannelOutcome {
    std::shared_ptr<grpc::Channel> channel;
    std::string refusal;  // why no channel was made; empty with a channel

    explicit operator bool() const { return channel != nullptr; }
};

GrpcChannelOutcome createGrpcChannel(const GrpcChannelSettings& settings);

}  // namespace quorvane

template <>
struct std::hash<quorvane::GrpcEndpoint> {
    std::size_t operator()(const quorvane::GrpcEndpoint& e) const noexcept;
};
