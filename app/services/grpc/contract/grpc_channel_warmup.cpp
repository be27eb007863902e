#include "app/services/grpc/contract/grpc_channel_warmup.h"

#include "app/services/grpc/contract/client_defaults.h"
#include "app/services/grpc/contract/health_client.h"

namespace quorvane {

platform::Future<void> warmGrpcChannel(bool signedIn, bool anyAreaOn, const GrpcChannelSource& sharedChannel,
                                       const CallMetadata& channelMetadata) {
    if (!signedIn || !anyAreaOn || !sharedChannel) return platform::makeReadyFuture();
    auto channel = sharedChannel();
    if (!channel) return platform::makeReadyFuture();
    HealthClient client(std::move(channel));
    return client.check(::grpc::health::v1::HealthCheckRequest(), healthCheckCallOptions(channelMetadata))
        .then([](const ::grpc::health::v1::HealthCheckResponse&) {})
        .catchError([](std::exception_ptr) {});
}

}  // namespace quorvane
