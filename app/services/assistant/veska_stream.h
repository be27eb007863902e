#pragma once
// The transports of the assistant's answer streams. Whatever wire carries an
// answer, the caller gets a byte stream of answer-stream frames: the REST
// transport posts to the stream endpoint and hands on the server-sent
// events; the gRPC transport calls AssistantService, writes each event as
// its frame, and goes over REST for any other path, for regeneration, when
// the assistant area's write mode is not on, and silently when gRPC fails
// before its first event with UNIMPLEMENTED, UNAUTHENTICATED or UNAVAILABLE.
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/cancel_token.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"

namespace vorn::v1 {
class AssistantEvent;
class StreamChatRequest;
class StreamCaseChatRequest;
}  // namespace vorn::v1

namespace platform {
class VexoException;
}

namespace quorvane {

class AssistantServiceClient;
class GrpcCallObserver;
class GrpcStatusError;
class RestFallback;
class VexoInstance;

// The limit of a whole streamed answer, on either road.
inline constexpr std::chrono::seconds kVeskaStreamLimit{615};

// A whole answer's limit on the loop's clock, from its opening: once it
// passes, the tokens it joined are cancelled.
class VeskaDeadline {
public:
    explicit VeskaDeadline(platform::Duration limit);
    ~VeskaDeadline();
    VeskaDeadline(const VeskaDeadline&) = delete;
    VeskaDeadline& operator=(const VeskaDeadline&) = delete;

    // A token that the caller's cancel and the deadline both cancel.
    platform::CancelToken join(const std::optional<platform::CancelToken>& own) const;
    // True once the limit passed, unless the caller had cancelled first.
    bool ended(const std::optional<platform::CancelToken>& own) const;

private:
    platform::CancelToken passed_;
    platform::TimerHandle timer_;
};

inline constexpr const char* kVeskaChatStreamPath = "/ai/chat/messages/stream";
inline constexpr const char* kVeskaCaseChatStreamPath = "/ai/case-chat/stream";

class VeskaStreamTransport {
public:
    virtual ~VeskaStreamTransport() = default;
    // Completes with the frames' bytes once the answer has begun, or fails
    // as the HTTP client does (a bad response, a cancel, a receive time-out,
    // an unclassified failure).
    virtual platform::Future<platform::Stream<std::string>> openStream(const std::string& path,
                                                                       std::optional<platform::CancelToken> cancelToken,
                                                                       const nlohmann::ordered_json& body) = 0;
};

class VexoVeskaStreamTransport final : public VeskaStreamTransport {
public:
    explicit VexoVeskaStreamTransport(std::shared_ptr<VexoInstance> api);
    platform::Future<platform::Stream<std::string>> openStream(const std::string& path,
                                                               std::optional<platform::CancelToken> cancelToken,
                                                               const nlohmann::ordered_json& body) override;

private:
    std::shared_ptr<VexoInstance> api_;
};

std::shared_ptr<VexoVeskaStreamTransport> createPlatformVeskaStreamTransport(std::shared_ptr<VexoInstance> api);

// A client of the shared channel, or none without one.
using AssistantClientFactory = std::function<std::shared_ptr<AssistantServiceClient>()>;

class GrpcVeskaStreamTransport final : public VeskaStreamTransport,
                                       public std::enable_shared_from_this<GrpcVeskaStreamTransport> {
public:
    // `fallback` none: the area counts as off; `observer` none: nothing is recorded.
    GrpcVeskaStreamTransport(std::shared_ptr<VeskaStreamTransport> rest, std::shared_ptr<RestFallback> fallback,
                             AssistantClientFactory clientFactory, std::shared_ptr<GrpcCallObserver> observer);

    platform::Future<platform::Stream<std::string>> openStream(const std::string& path,
                                                               std::optional<platform::CancelToken> cancelToken,
                                                               const nlohmann::ordered_json& body) override;

    // The requests made of a REST stream body.
    static vorn::v1::StreamChatRequest chatRequest(const nlohmann::ordered_json& body);
    static vorn::v1::StreamCaseChatRequest caseChatRequest(const nlohmann::ordered_json& body);

private:
    std::shared_ptr<VeskaStreamTransport> rest_;
    std::shared_ptr<RestFallback> fallback_;
    AssistantClientFactory clientFactory_;
    std::shared_ptr<GrpcCallObserver> observer_;
};

// A first event that refuses the request as the REST endpoint would have
// (an error event coded not_found, permission_denied..., invalid_argument...).
std::optional<platform::VexoException> refusalFor(const vorn::v1::AssistantEvent& first, const std::string& path);
// A gRPC failure in the HTTP client's terms.
platform::VexoException vexoFromStatus(const GrpcStatusError& error, const std::string& path);

}  // namespace quorvane
