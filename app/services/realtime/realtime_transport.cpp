#include "app/services/realtime/realtime_transport.h"

#include "app/api/grpc_remote_flags.h"
#include "app/services/grpc/contract/chat_stream_service_client.h"
#include "app/services/grpc/contract/feed_stream_service_client.h"
#include "app/services/grpc/contract/grpc_channel_factory.h"
#include "app/services/grpc/contract/notification_stream_service_client.h"
#include "app/services/grpc/contract/realtime_frames.h"
#include "app/services/grpc/transport/grpc_transport_config.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

#include <cstdlib>

#ifndef QUORVANE_REALTIME_STREAMS
#define QUORVANE_REALTIME_STREAMS 0
#endif
#ifndef QUORVANE_REALTIME_ENDPOINT
#define QUORVANE_REALTIME_ENDPOINT ""
#endif

namespace quorvane {

const char* realtimeRpcKey(RealtimeRpc rpc) {
    switch (rpc) {
        case RealtimeRpc::chatEvents: return "chat";
        case RealtimeRpc::unreadCounts: return "unread";
        case RealtimeRpc::notifications: return "notifications";
        case RealtimeRpc::feed: return "feed";
    }
    return "chat";
}

const char* realtimeRpcMethod(RealtimeRpc rpc) {
    switch (rpc) {
        case RealtimeRpc::chatEvents: return "/vorn.v1.ChatStreamService/StreamChatEvents";
        case RealtimeRpc::unreadCounts: return "/vorn.v1.ChatStreamService/StreamUnreadCounts";
        case RealtimeRpc::notifications: return "/vorn.v1.NotificationStreamService/StreamNotifications";
        case RealtimeRpc::feed: return "/vorn.v1.FeedStreamService/StreamFeedEvents";
    }
    return "";
}

const char* toString(RealtimeRpc rpc) {
    switch (rpc) {
        case RealtimeRpc::chatEvents: return "chatEvents";
        case RealtimeRpc::unreadCounts: return "unreadCounts";
        case RealtimeRpc::notifications: return "notifications";
        case RealtimeRpc::feed: return "feed";
    }
    return "chatEvents";
}

const char* toString(RealtimeFrameKind kind) {
    switch (kind) {
        case RealtimeFrameKind::snapshot: return "snapshot";
        case RealtimeFrameKind::resumed: return "resumed";
        case RealtimeFrameKind::heartbeat: return "heartbeat";
        case RealtimeFrameKind::event: return "event";
        case RealtimeFrameKind::unknown: return "unknown";
        case RealtimeFrameKind::error: return "error";
    }
    return "unknown";
}

namespace {

RealtimeFrameKind kindOf(FrameKind kind) {
    switch (kind) {
        case FrameKind::error: return RealtimeFrameKind::error;
        case FrameKind::snapshot: return RealtimeFrameKind::snapshot;
        case FrameKind::resumed: return RealtimeFrameKind::resumed;
        case FrameKind::heartbeat: return RealtimeFrameKind::heartbeat;
        case FrameKind::event: return RealtimeFrameKind::event;
        case FrameKind::unknown: return RealtimeFrameKind::unknown;
    }
    return RealtimeFrameKind::unknown;
}

template <class Response>
RealtimeFrame frameOf(RealtimeRpc rpc, const Response& response, bool hasCursor) {
    RealtimeFrame frame;
    frame.rpc = rpc;
    frame.kind = kindOf(classifyFrame(response));
    if (hasCursor) {
        if constexpr (!std::is_same_v<Response, vorn::v1::StreamUnreadCountsResponse>) {
            if (response.has_cursor()) frame.cursor = response.cursor();
        }
    }
    if (response.has_error()) frame.error = response.error();
    frame.message = response;
    return frame;
}

}  // namespace

RealtimeFrame RealtimeFrame::fromChat(const vorn::v1::StreamChatEventsResponse& r) {
    return frameOf(RealtimeRpc::chatEvents, r, true);
}
RealtimeFrame RealtimeFrame::fromUnread(const vorn::v1::StreamUnreadCountsResponse& r) {
    return frameOf(RealtimeRpc::unreadCounts, r, false);
}
RealtimeFrame RealtimeFrame::fromNotifications(const vorn::v1::StreamNotificationsResponse& r) {
    return frameOf(RealtimeRpc::notifications, r, true);
}
RealtimeFrame RealtimeFrame::fromFeed(const vorn::v1::StreamFeedEventsResponse& r) {
    return frameOf(RealtimeRpc::feed, r, true);
}

RealtimeConfig realtimeBuildConfig(bool switchOn, const std::string& endpoint, bool devFlavour) {
    RealtimeConfig config = resolveRealtimeConfig(switchOn, endpoint);
    if (!config.enabled || config.secure) return config;
    GrpcEndpoint target{false, config.host, config.port};
    if (devFlavour && target.isLoopback()) return config;
    return RealtimeConfig::disabled();
}

RealtimeConfig realtimeBuildConfig() {
#ifdef QUORVANE_DEV_FLAVOR
    // `make run` switches the streams on for the local backend it starts:
    // in the dev flavour only, and for a loopback endpoint alone.
    if (const char* env = std::getenv("QUORVANE_REALTIME_ENDPOINT"); env && *env) {
        const RealtimeConfig local = realtimeBuildConfig(true, env, true);
        if (local.enabled && GrpcEndpoint{local.secure, local.host, local.port}.isLoopback()) return local;
    }
    const bool dev = true;
#else
    const bool dev = false;
#endif
    return realtimeBuildConfig(QUORVANE_REALTIME_STREAMS != 0, QUORVANE_REALTIME_ENDPOINT, dev);
}

bool realtimeStreamsAllowed(const RemoteFlags& flags) { return flags.switchOn("realtime_streams"); }

CallOptions realtimeCallOptions(const std::string& token) {
    CallOptions options;
    options.metadata["authorization"] = "Bearer " + token;
    return options;
}

RealtimeTransport::~RealtimeTransport() = default;

struct GrpcRealtimeTransport::Clients {
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<ChatStreamServiceClient> chat;
    std::unique_ptr<NotificationStreamServiceClient> notifications;
    std::unique_ptr<FeedStreamServiceClient> feed;
};

GrpcRealtimeTransport::GrpcRealtimeTransport(std::shared_ptr<grpc::Channel> channel)
    : clients_(std::make_unique<Clients>()) {
    clients_->channel = channel;
    if (!channel) return;
    // No interceptors, defaults or user agent of the shared channel.
    clients_->chat = std::make_unique<ChatStreamServiceClient>(channel);
    clients_->notifications = std::make_unique<NotificationStreamServiceClient>(channel);
    clients_->feed = std::make_unique<FeedStreamServiceClient>(channel);
}

namespace {

std::shared_ptr<grpc::Channel> realtimeChannel(const RealtimeConfig& config, const std::string& pem, bool plaintext) {
    if (!config.enabled) return nullptr;
    GrpcChannelSettings settings;
    settings.origin = std::string(config.secure ? "https://" : "http://") +
                      GrpcEndpoint{config.secure, config.host, config.port}.target();
    settings.allowPlaintextLoopback = plaintext;
    settings.extraRootCertificatesPem = pem;
    return createGrpcChannel(settings).channel;
}

}  // namespace

GrpcRealtimeTransport::GrpcRealtimeTransport(const RealtimeConfig& config, const std::string& extraRootCertificatesPem,
                                             bool allowPlaintextLoopback)
    : GrpcRealtimeTransport(realtimeChannel(config, extraRootCertificatesPem, allowPlaintextLoopback)) {}

std::shared_ptr<GrpcRealtimeTransport> GrpcRealtimeTransport::withChannel(std::shared_ptr<grpc::Channel> channel) {
    return std::shared_ptr<GrpcRealtimeTransport>(new GrpcRealtimeTransport(std::move(channel)));
}

GrpcRealtimeTransport::~GrpcRealtimeTransport() = default;

bool GrpcRealtimeTransport::hasChannel() const { return clients_->channel != nullptr; }

platform::Stream<RealtimeFrame> GrpcRealtimeTransport::open(const RealtimeOpenRequest& request) {
    if (!clients_->channel) throw GrpcStatusError(GrpcStatusCode::unavailable, "realtime channel closed");
    const CallOptions options = realtimeCallOptions(request.token);
    switch (request.rpc) {
        case RealtimeRpc::chatEvents: {
            auto s = clients_->chat->streamChatEvents(makeStreamChatEventsRequest(request.cursor, request.includeTyping),
                                                      options);
            return s.map([](const vorn::v1::StreamChatEventsResponse& r) { return RealtimeFrame::fromChat(r); });
        }
        case RealtimeRpc::unreadCounts: {
            auto s = clients_->chat->streamUnreadCounts(vorn::v1::StreamUnreadCountsRequest(), options);
            return s.map([](const vorn::v1::StreamUnreadCountsResponse& r) { return RealtimeFrame::fromUnread(r); });
        }
        case RealtimeRpc::notifications: {
            auto s = clients_->notifications->streamNotifications(makeStreamNotificationsRequest(request.cursor), options);
            return s.map(
                [](const vorn::v1::StreamNotificationsResponse& r) { return RealtimeFrame::fromNotifications(r); });
        }
        case RealtimeRpc::feed: {
            auto s = clients_->feed->streamFeedEvents(makeStreamFeedEventsRequest(request.cursor), options);
            return s.map([](const vorn::v1::StreamFeedEventsResponse& r) { return RealtimeFrame::fromFeed(r); });
        }
    }
    throw GrpcStatusError(GrpcStatusCode::unimplemented, "unknown realtime stream");
}

platform::Future<void> GrpcRealtimeTransport::close() {
    // Calls still open hold the channel until their runners cancel them.
    clients_->chat.reset();
    clients_->notifications.reset();
    clients_->feed.reset();
    clients_->channel.reset();
    return platform::makeReadyFuture();
}

const platform::Provider<RealtimeConfig> realtimeBuildConfigProvider(
    "realtimeBuildConfigProvider", [](platform::Ref) { return realtimeBuildConfig(); }, platform::Lifetime::kept);

const platform::Provider<bool> realtimeRemoteAllowedProvider(
    "realtimeRemoteAllowedProvider",
    [](platform::Ref ref) {
        const auto flags = ref.watch(grpcRemoteFlagsProvider);
        // Off while the flags load, reload or failed.
        if (!flags.hasValue() || flags.isLoading() || flags.hasError()) return false;
        return realtimeStreamsAllowed(*flags.valueOrNull());
    },
    platform::Lifetime::kept);

const platform::Provider<RealtimeConfig> realtimeConfigProvider(
    "realtimeConfigProvider",
    [](platform::Ref ref) {
        const RealtimeConfig build = ref.watch(realtimeBuildConfigProvider);
        if (!build.enabled) return RealtimeConfig::disabled();
        return ref.watch(realtimeRemoteAllowedProvider) ? build : RealtimeConfig::disabled();
    },
    platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<RealtimeTransport>> realtimeTransportProvider(
    "realtimeTransportProvider",
    [](platform::Ref ref) -> std::shared_ptr<RealtimeTransport> {
        const RealtimeConfig config = ref.watch(realtimeConfigProvider);
        if (!config.enabled) return nullptr;
#ifdef QUORVANE_DEV_FLAVOR
        const bool dev = true;
#else
        const bool dev = false;
#endif
        const std::string pem = ref.read(grpcTransportConfigProvider).extraRootCertificatesPem;
        auto transport = std::make_shared<GrpcRealtimeTransport>(config, pem, dev);
        ref.onDispose([transport] {
            platform::bestEffort("realtime transport close", [&] { transport->close().ignore(); });
        });
        return transport;
    },
    platform::Lifetime::kept);

}  // namespace quorvane
