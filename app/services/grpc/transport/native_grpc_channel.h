#pragma once
// The client channel of the shared endpoint: TLS, the user agent and the
// connection settings every gRPC call of the application runs with.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/services/grpc/contract/grpc_channel_factory.h"

namespace grpc {
class Channel;
}

namespace quorvane {

inline constexpr std::chrono::milliseconds kGrpcIdleTimeout = std::chrono::seconds(60);
inline constexpr std::chrono::milliseconds kGrpcConnectTimeout = std::chrono::seconds(10);
// grpc++ cannot limit a connection's age on the client side; the channel
// holder replaces a channel this old instead.
inline constexpr std::chrono::milliseconds kGrpcConnectionAgeLimit = std::chrono::seconds(3000);

// "quorvane/" followed by the version ("unknown" when none), " (", the
// platform and ")".
std::string grpcUserAgent(const std::string& platform, const std::optional<std::string>& version);
// The platform "linux" and the app version as loaded so far.
std::string currentGrpcUserAgent();

// A channel over HTTP/2 to host and port: TLS against the system's trust
// store when secure (plus `extraRootCertificatesPem` when given), the user
// agent, an idle time-out of 60 s and a connect time-out of 10 s; back-off
// and keep-alive are the library's. Null when no channel can be made.
std::shared_ptr<grpc::Channel> nativeGrpcChannel(const std::string& host, int port, bool secure,
                                                 const std::string& userAgent,
                                                 const std::string& extraRootCertificatesPem = {});

// The channel of `endpoint` with the user agent of the moment.
std::shared_ptr<grpc::Channel> defaultGrpcChannelFactory(const GrpcEndpoint& endpoint,
                                                         const std::string& extraRootCertificatesPem = {});

}  // namespace quorvane
