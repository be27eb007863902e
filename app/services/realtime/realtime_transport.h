#pragma once
// Whether the realtime streams run at all, where they connect, and the
// transport that opens one stream and turns each response into a frame.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/api/realtime_config.h"
#include "app/services/grpc/contract/call_options.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/state/provider_types.h"
#include "vorn/v1/realtime.pb.h"

namespace grpc {
class Channel;
}

namespace quorvane {

class RemoteFlags;

// The four streams, in this order.
enum class RealtimeRpc { chatEvents, unreadCounts, notifications, feed };
inline constexpr RealtimeRpc kRealtimeRpcs[] = {RealtimeRpc::chatEvents, RealtimeRpc::unreadCounts,
                                                RealtimeRpc::notifications, RealtimeRpc::feed};
// "chat", "unread", "notifications", "feed": the stream's part of its cursor key.
const char* realtimeRpcKey(RealtimeRpc rpc);
const char* realtimeRpcMethod(RealtimeRpc rpc);
const char* toString(RealtimeRpc rpc);

enum class RealtimeFrameKind { snapshot, resumed, heartbeat, event, unknown, error };
const char* toString(RealtimeFrameKind kind);

struct RealtimeOpenRequest {
    RealtimeRpc rpc = RealtimeRpc::chatEvents;
    std::string token;
    std::optional<std::string> cursor;  // always none for unreadCounts
    bool includeTyping = false;
};

using RealtimeMessage = std::variant<vorn::v1::StreamChatEventsResponse, vorn::v1::StreamUnreadCountsResponse,
                                     vorn::v1::StreamNotificationsResponse, vorn::v1::StreamFeedEventsResponse>;

struct RealtimeFrame {
    RealtimeRpc rpc = RealtimeRpc::chatEvents;
    RealtimeFrameKind kind = RealtimeFrameKind::unknown;
    RealtimeMessage message;
    std::optional<std::string> cursor;
    std::optional<std::string> error;

    static RealtimeFrame fromChat(const vorn::v1::StreamChatEventsResponse& response);
    static RealtimeFrame fromUnread(const vorn::v1::StreamUnreadCountsResponse& response);
    static RealtimeFrame fromNotifications(const vorn::v1::StreamNotificationsResponse& response);
    static RealtimeFrame fromFeed(const vorn::v1::StreamFeedEventsResponse& response);
};

// The build's switch and endpoint (off and empty unless the build says so).
// The bearer goes over this channel, so a plain-text endpoint counts only
// for a loopback address in the dev flavour.
RealtimeConfig realtimeBuildConfig();
RealtimeConfig realtimeBuildConfig(bool switchOn, const std::string& endpoint, bool devFlavour);
// "realtime_streams" is text that, trimmed and lower-cased, reads "on".
bool realtimeStreamsAllowed(const RemoteFlags& flags);
// "authorization" = "Bearer " + token, nothing else (no deadline).
CallOptions realtimeCallOptions(const std::string& token);

class RealtimeTransport {
public:
    virtual ~RealtimeTransport();
    // May throw at once; later failures arrive as errors on the stream, and
    // the server's normal end ends it.
    virtual platform::Stream<RealtimeFrame> open(const RealtimeOpenRequest& request) = 0;
    virtual platform::Future<void> close() = 0;
};

class GrpcRealtimeTransport final : public RealtimeTransport {
public:
    // A channel of its own (TLS, or plain text to loopback in the dev
    // flavour), trusting `extraRootCertificatesPem` beside the system's roots.
    GrpcRealtimeTransport(const RealtimeConfig& config, const std::string& extraRootCertificatesPem = {},
                          bool allowPlaintextLoopback = false);
    // A ready channel (tests).
    static std::shared_ptr<GrpcRealtimeTransport> withChannel(std::shared_ptr<grpc::Channel> channel);
    ~GrpcRealtimeTransport() override;

    platform::Stream<RealtimeFrame> open(const RealtimeOpenRequest& request) override;
    platform::Future<void> close() override;
    bool hasChannel() const;

private:
    struct Clients;
    explicit GrpcRealtimeTransport(std::shared_ptr<grpc::Channel> channel);
    std::unique_ptr<Clients> clients_;
};

extern const platform::Provider<RealtimeConfig> realtimeBuildConfigProvider;
extern const platform::Provider<bool> realtimeRemoteAllowedProvider;
extern const platform::Provider<RealtimeConfig> realtimeConfigProvider;
extern const platform::Provider<std::shared_ptr<RealtimeTransport>> realtimeTransportProvider;

}  // namespace quorvane
