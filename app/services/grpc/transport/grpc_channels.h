#pragma once
// The one shared client channel to the API host, for the life of the
// process. Every service client made here shares it, with a 20 s deadline,
// the default metadata and the bearer interceptor. A channel older than the
// connection age limit takes no new calls: the next call gets a fresh one,
// and calls still running on the old one finish there.
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/services/grpc/contract/call_options.h"
#include "app/services/grpc/contract/client_defaults.h"
#include "app/services/grpc/contract/grpc_client.h"
#include "app/services/grpc/contract/grpc_client_interceptor.h"
#include "app/services/grpc/transport/grpc_endpoint_resolver.h"
#include "app/services/grpc/transport/native_grpc_channel.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace grpc {
class Channel;
}

namespace quorvane {

using GrpcChannelFactory = std::function<std::shared_ptr<grpc::Channel>(const GrpcEndpoint&)>;

class GrpcChannels : public std::enable_shared_from_this<GrpcChannels> {
public:
    struct Options {
        GrpcEndpointMap endpoints;
        GrpcInterceptors interceptors;
        CallMetadata defaultMetadata = sharedChannelDefaultMetadata();
        // Empty: defaultGrpcChannelFactory.
        GrpcChannelFactory factory;
        platform::Duration connectionAgeLimit = kGrpcConnectionAgeLimit;
    };

    // Ages are measured on `loop`'s clock; the loop of the calling thread
    // when none is given.
    static std::shared_ptr<GrpcChannels> create(Options options, platform::EventLoop* loop = nullptr);

    const GrpcEndpointMap& endpoints() const { return endpoints_; }
    const GrpcInterceptors& interceptors() const { return interceptors_; }
    std::chrono::milliseconds defaultTimeout() const { return kFeatureCallTimeout; }
    const CallMetadata& defaultMetadata() const { return defaultMetadata_; }
    bool closed() const { return closed_; }

    // The channel of `api`, made at the first ask (which opens no
    // connection yet) and again once it has reached the age limit; null
    // when closed or without an endpoint.
    std::shared_ptr<grpc::Channel> channel();

    // A service client over the shared channel with the default options and
    // the interceptors; none when there is no channel. The client asks for
    // the channel at each call, so a client kept for long follows a renewed
    // channel.
    template <class Client>
    std::optional<Client> client() {
        if (!channel()) return std::nullopt;
        return Client(supplier(), CallOptions{defaultTimeout(), defaultMetadata_}, interceptors_);
    }

    // From now on no channel and no client; the cached channels are released
    // (a channel shuts down once its last running call has ended).
    platform::Future<void> close();

private:
    GrpcChannels(Options options, platform::EventLoop& loop);
    GrpcChannelSupplier supplier();

    struct Open {
        std::shared_ptr<grpc::Channel> channel;
        platform::MonoTime createdAt;
    };

    const GrpcEndpointMap endpoints_;
    const GrpcInterceptors interceptors_;
    const CallMetadata defaultMetadata_;
    const GrpcChannelFactory factory_;
    const platform::Duration connectionAgeLimit_;
    platform::EventLoop* loop_;
    std::map<GrpcService, Open> cache_;
    bool closed_ = false;
};

// A client of `channels` made at each call, or none while there is no
// channel (or the holder is gone), for repositories that reach gRPC only
// now and then.
template <class Client>
std::function<std::shared_ptr<Client>()> grpcClientSupplier(std::weak_ptr<GrpcChannels> channels) {
    return [channels]() -> std::shared_ptr<Client> {
        auto held = channels.lock();
        if (!held) return nullptr;
        auto client = held->template client<Client>();
        return client ? std::make_shared<Client>(std::move(*client)) : nullptr;
    };
}

// Built from the endpoint map and the bearer interceptor (both watched);
// closed when the container lets it go. Kept alive.
extern const platform::Provider<std::shared_ptr<GrpcChannels>> grpcChannelsProvider;

}  // namespace quorvane
