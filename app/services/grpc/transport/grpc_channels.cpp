#include "app/services/grpc/transport/grpc_channels.h"

#include "app/services/grpc/transport/grpc_auth_interceptor.h"
#include "platform/state/providers.h"

namespace quorvane {

std::shared_ptr<GrpcChannels> GrpcChannels::create(Options options, platform::EventLoop* loop) {
    platform::EventLoop& on = loop ? *loop : platform::EventLoop::current();
    return std::shared_ptr<GrpcChannels>(new GrpcChannels(std::move(options), on));
}

GrpcChannels::GrpcChannels(Options options, platform::EventLoop& loop)
    : endpoints_(std::move(options.endpoints)),
      interceptors_(std::move(options.interceptors)),
      defaultMetadata_(std::move(options.defaultMetadata)),
      factory_(options.factory ? std::move(options.factory)
                               : GrpcChannelFactory([](const GrpcEndpoint& e) { return defaultGrpcChannelFactory(e); })),
      connectionAgeLimit_(options.connectionAgeLimit),
      loop_(&loop) {}

std::shared_ptr<grpc::Channel> GrpcChannels::channel() {
    if (closed_) return nullptr;
    // No suspension between the look-up and the store: concurrent callers
    // always share one channel.
    auto cached = cache_.find(GrpcService::api);
    if (cached != cache_.end()) {
        if (loop_->now() - cached->second.createdAt < connectionAgeLimit_) return cached->second.channel;
        cache_.erase(cached);
    }
    auto endpoint = endpoints_.find(GrpcService::api);
    if (endpoint == endpoints_.end()) return nullptr;
    auto made = factory_(endpoint->second);
    if (!made) return nullptr;
    cache_[GrpcService::api] = Open{made, loop_->now()};
    return made;
}

GrpcChannelSupplier GrpcChannels::supplier() {
    std::weak_ptr<GrpcChannels> weak = weak_from_this();
    return GrpcChannelSupplier{[weak]() -> std::shared_ptr<grpc::Channel> {
        auto self = weak.lock();
        return self ? self->channel() : nullptr;
    }};
}

platform::Future<void> GrpcChannels::close() {
    closed_ = true;
    // grpc++ shuts a channel down when its last reference goes; running
    // calls hold theirs and release it on the loop when they end.
    auto open = std::move(cache_);
    cache_.clear();
    open.clear();
    return platform::makeReadyFuture();
}

const platform::Provider<std::shared_ptr<GrpcChannels>> grpcChannelsProvider(
    "grpcChannelsProvider",
    [](platform::Ref ref) {
        GrpcChannels::Options options;
        options.endpoints = ref.watch(grpcEndpointsProvider);
        options.interceptors = {ref.watch(grpcAuthInterceptorProvider)};
        std::string extraRoots = ref.read(grpcTransportConfigProvider).extraRootCertificatesPem;
        options.factory = [extraRoots](const GrpcEndpoint& e) { return defaultGrpcChannelFactory(e, extraRoots); };
        auto channels = GrpcChannels::create(std::move(options), &ref.container().loop());
        ref.onDispose([channels]() { channels->close().ignore(); });
        return channels;
    },
    platform::Lifetime::kept);

}  // namespace quorvane
