#include "app/services/grpc/contract/grpc_channel_factory.h"
#include "app/services/grpc/contract/grpc_native.h"
#include "platform/base/ascii.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>

namespace quorvane {

namespace {

using platform::asciiLower;

// The system trust store, so that an extra root adds to it instead of
// replacing it.
std::string systemRootCertificates() {
    for (const char* path : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt"}) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    return {};
}

int clampedMs(std::chrono::milliseconds d) {
    auto count = d.count();
    if (count < 0) return 0;
    if (count > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(count);
}

bool validHost(std::string_view host) {
    if (host.empty()) return false;
    for (unsigned char c : host)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_')) return false;
    return true;
}

}  // namespace

std::string GrpcEndpoint::target() const {
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return h + ":" + std::to_string(port);
}

// Literal addresses only: a name is resolved elsewhere and may not stay on
// this machine.
bool GrpcEndpoint::isLoopback() const {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

std::string GrpcEndpoint::toString() const {
    return std::string("GrpcEndpoint(") + (tls ? "https" : "http") + "://" + host + ":" + std::to_string(port) + ")";
}

std::ostream& operator<<(std::ostream& out, const GrpcEndpoint& endpoint) { return out << endpoint.toString(); }

std::optional<GrpcEndpoint> parseGrpcEndpoint(std::string_view origin) {
    GrpcEndpoint ep;
    auto sep = origin.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    std::string scheme = asciiLower(origin.substr(0, sep));
    if (scheme == "https") {
        ep.tls = true;
        ep.port = 443;
    } else if (scheme == "http") {
        ep.tls = false;
        ep.port = 80;
    } else {
        return std::nullopt;
    }
    std::string_view rest = origin.substr(sep + 3);
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.find_first_of("/?#@") != std::string_view::npos) return std::nullopt;

    std::string_view host;
    std::string_view port;
    if (!rest.empty() && rest.front() == '[') {
        auto close = rest.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = rest.substr(1, close - 1);
        std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':' || after.size() == 1) return std::nullopt;
            port = after.substr(1);
        }
        in6_addr v6{};
        if (inet_pton(AF_INET6, std::string(host).c_str(), &v6) != 1) return std::nullopt;
    } else {
        auto colon = rest.find(':');
        host = rest.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = rest.substr(colon + 1);
            if (port.empty()) return std::nullopt;
        }
        if (!validHost(host)) return std::nullopt;
    }
    ep.host = std::string(host);
    if (!port.empty()) {
        int value = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) return std::nullopt;
        ep.port = value;
    }
    return ep;
}

GrpcChannelOutcome createGrpcChannel(const GrpcChannelSettings& settings) {
    GrpcChannelOutcome out;
    auto endpoint = parseGrpcEndpoint(settings.origin);
    if (!endpoint) {
        out.refusal = "not an http or https origin";
        return out;
    }
    grpcnative::ChannelSpec spec;
    spec.target = endpoint->target();
    spec.tls = endpoint->tls;
    if (endpoint->tls) {
        if (!settings.extraRootCertificatesPem.empty())
            spec.rootCertificatesPem = systemRootCertificates() + "\n" + settings.extraRootCertificatesPem;
    } else {
        if (!endpoint->isLoopback()) {
            out.refusal = "plain text is allowed only to a loopback address";
            return out;
        }
        if (!settings.allowPlaintextLoopback) {
            out.refusal = "plain text is not allowed by the settings";
            return out;
        }
    }
    spec.userAgentPrefix = settings.userAgent;
    if (settings.idleTimeout) spec.idleTimeoutMs = clampedMs(*settings.idleTimeout);
    // The library gives each connection attempt at least this long (its
    // minimum connect time-out), whatever the back-off between attempts.
    if (settings.connectTimeout) spec.minReconnectBackoffMs = clampedMs(*settings.connectTimeout);
    // grpc++ comes with the first channel.
    const grpcnative::GrpcBackend* backend = grpcnative::grpcBackend();
    if (!backend) {
        out.refusal = "gRPC is not available: " + grpcnative::grpcBackendError();
        return out;
    }
    out.channel = backend->createChannel(spec);
    if (!out.channel) out.refusal = "the channel could not be created";
    return out;
}

}  // namespace quorvane

std::size_t std::hash<quorvane::GrpcEndpoint>::operator()(const quorvane::GrpcEndpoint& e) const noexcept {
    std::size_t h = std::hash<std::string>{}(e.host);
    h = h * 31 + std::hash<int>{}(e.port);
    h = h * 31 + std::hash<bool>{}(e.tls);
    return h;
}
