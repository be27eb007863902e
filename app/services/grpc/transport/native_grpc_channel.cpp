#include "app/services/grpc/transport/native_grpc_channel.h"

#include "app/config/root/app_version.h"

namespace quorvane {

std::string grpcUserAgent(const std::string& platform, const std::optional<std::string>& version) {
    return "quorvane/" + (version ? *version : std::string("unknown")) + " (" + platform + ")";
}

std::string currentGrpcUserAgent() { return grpcUserAgent("linux", AppVersion::text()); }

std::shared_ptr<grpc::Channel> nativeGrpcChannel(const std::string& host, int port, bool secure,
                                                 const std::string& userAgent,
                                                 const std::string& extraRootCertificatesPem) {
    GrpcEndpoint endpoint;
    endpoint.tls = secure;
    endpoint.host = host;
    endpoint.port = port;
    GrpcChannelSettings settings;
    // The origin form keeps an IPv6 literal in brackets.
    settings.origin = std::string(secure ? "https" : "http") + "://" + endpoint.target();
    settings.extraRootCertificatesPem = extraRootCertificatesPem;
    settings.userAgent = userAgent;
    settings.idleTimeout = kGrpcIdleTimeout;
    settings.connectTimeout = kGrpcConnectTimeout;
    return createGrpcChannel(settings).channel;
}

std::shared_ptr<grpc::Channel> defaultGrpcChannelFactory(const GrpcEndpoint& endpoint,
                                                         const std::string& extraRootCertificatesPem) {
    return nativeGrpcChannel(endpoint.host, endpoint.port, endpoint.tls, currentGrpcUserAgent(),
                             extraRootCertificatesPem);
}

}  // namespace quorvane
