#pragma once
// Client channels to the backend, for the shared channel and the realtime
// streams alike. Calls carry the member's bearer token, so a channel is made
// with TLS to an https origin only; plain text is allowed only to a literal
// loopback address, and only when the settings say so (tests and the local
// backend).
#include <memory>
#include <optional>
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
};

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
};

struct GrpcChannelOutcome {
    std::shared_ptr<grpc::Channel> channel;
    std::string refusal;  // why no channel was made; empty with a channel

    explicit operator bool() const { return channel != nullptr; }
};

GrpcChannelOutcome createGrpcChannel(const GrpcChannelSettings& settings);

}  // namespace quorvane
