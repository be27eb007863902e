#pragma once
// The app's one door to the assistant's REST resources and answer streams:
// chat sessions, a session's messages, a turn without streaming,
// regeneration, the streamed general chat and case chat, and the
// clinician's image labels. Streamed answers arrive as answer text; what
// else the answer carries (thinking, tool proposals and runs, plans, the
// meta line) is handed to callbacks in frame order.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/cancel_token.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/state/provider_types.h"

namespace platform {
class ResponseData;
}

namespace quorvane {

class VexoInstance;
class VeskaStreamTransport;
class VeskaMetaEvent;
struct VeskaPlan;
struct VeskaToolProposal;
struct VeskaToolRun;

// The backend answered /image-labels with anything but 200.
class ImageLabelsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A case chat that could not begin: the refusal's status and error code.
class AiStreamException : public std::runtime_error {
public:
    AiStreamException(std::optional<int> status, std::optional<std::string> code);
    const std::optional<int> status;
    const std::optional<std::string> code;
};

// The answer stream said it was interrupted, or ended without finishing.
class VeskaStreamInterruptedException : public std::runtime_error {
public:
    VeskaStreamInterruptedException() : std::runtime_error("VeskaStreamInterruptedException") {}
    static std::exception_ptr instance();
};

// What a streamed answer hands on besides its text. A callback that throws
// is reported and skipped; the stream goes on.
struct VeskaStreamCallbacks {
    std::function<void(const VeskaMetaEvent&)> onMeta;  // the general chat only
    std::function<void(const std::string&)> onThinking;
    std::function<void(const VeskaPlan&)> onToolPlan;
    std::function<void(const VeskaToolProposal&)> onToolProposal;
    std::function<void(const VeskaToolRun&)> onToolRun;
};

struct VeskaChatStreamRequest {
    std::optional<platform::CancelToken> cancelToken;
    std::optional<std::string> caseId;  // the pinned case
    std::string effort = "auto";        // the effort's wire value
    std::string idempotencyKey;
    std::vector<nlohmann::ordered_json> messages;  // {role, content}
    VeskaStreamCallbacks callbacks;
    std::optional<std::string> regenerateOf;
    std::optional<std::string> sessionId;
};

struct VeskaCaseChatStreamRequest {
    std::string caseId;
    std::vector<nlohmann::ordered_json> messages;  // the whole history
    VeskaStreamCallbacks callbacks;                 // onMeta is not used
    std::optional<platform::CancelToken> cancelToken;
};

class AIService {
public:
    virtual ~AIService() = default;
    // How many labels the backend wrote; raises ImageLabelsError for any
    // status but 200.
    virtual platform::Future<int> submitImageLabels(std::vector<nlohmann::ordered_json> labels, std::string photoId) = 0;

    // Reported, then passed on.
    virtual platform::Future<std::vector<nlohmann::ordered_json>> getChatSessions();
    // Reported; none.
    virtual platform::Future<std::optional<std::string>> createChatSession();
    // Reported; false.
    virtual platform::Future<bool> renameChatSession(std::string sessionId, std::string title);
    virtual platform::Future<bool> deleteChatSession(std::string sessionId);
    // Reported, then passed on.
    virtual platform::Future<std::vector<nlohmann::ordered_json>> getChatMessages(std::string sessionId, int limit = 50,
                                                                                   int offset = 0);
    // Reported; none. With `sessionGeneration` the request belongs to that
    // session: once it ended, nothing is sent and the answer is none.
    virtual platform::Future<std::optional<nlohmann::ordered_json>> sendMessage(
        std::string idempotencyKey, std::vector<nlohmann::ordered_json> messages, std::optional<std::string> sessionId,
        std::optional<std::uint64_t> sessionGeneration = std::nullopt);
    virtual platform::Future<std::optional<nlohmann::ordered_json>> regenerateMessage(
        std::string messageId, std::optional<std::uint64_t> sessionGeneration = std::nullopt);
    // The answer's text pieces; the request goes out when the stream is
    // listened to, and cancelling the subscription cancels the transport's.
    virtual platform::Stream<std::string> sendMessageStream(VeskaChatStreamRequest request);
    virtual platform::Stream<std::string> sendCaseChatStream(VeskaCaseChatStreamRequest request);
};

class AIServiceImpl final : public AIService {
public:
    // `transport` none: REST streams only.
    explicit AIServiceImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<VeskaStreamTransport> transport = nullptr);

    platform::Future<int> submitImageLabels(std::vector<nlohmann::ordered_json> labels, std::string photoId) override;
    platform::Future<std::vector<nlohmann::ordered_json>> getChatSessions() override;
    platform::Future<std::optional<std::string>> createChatSession() override;
    platform::Future<bool> renameChatSession(std::string sessionId, std::string title) override;
    platform::Future<bool> deleteChatSession(std::string sessionId) override;
    platform::Future<std::vector<nlohmann::ordered_json>> getChatMessages(std::string sessionId, int limit,
                                                                           int offset) override;
    platform::Future<std::optional<nlohmann::ordered_json>> sendMessage(
        std::string idempotencyKey, std::vector<nlohmann::ordered_json> messages, std::optional<std::string> sessionId,
        std::optional<std::uint64_t> sessionGeneration = std::nullopt) override;
    platform::Future<std::optional<nlohmann::ordered_json>> regenerateMessage(
        std::string messageId, std::optional<std::uint64_t> sessionGeneration = std::nullopt) override;
    platform::Stream<std::string> sendMessageStream(VeskaChatStreamRequest request) override;
    platform::Stream<std::string> sendCaseChatStream(VeskaCaseChatStreamRequest request) override;

    const std::shared_ptr<VeskaStreamTransport>& transport() const { return transport_; }

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<VeskaStreamTransport> transport_;
};

// The error code in a refused response's data: an object's `error`, else its
// `code`; a text or bytes holding such an object; none otherwise.
std::optional<std::string> aiErrorCodeFrom(const platform::ResponseData& data);

class GrpcCallObserver;
class GrpcChannels;
class RestFallback;

// The service over the API client with the gRPC transport: REST streams
// through the client, gRPC through a client of `channels` while it has a
// channel.
std::shared_ptr<AIService> aiService(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> fallback,
                                     std::shared_ptr<GrpcCallObserver> observer, std::weak_ptr<GrpcChannels> channels);

// The single service: the API client, the REST stream transport, the
// dispatcher, the call observer and a client factory over the shared gRPC
// channels.
extern const platform::Provider<std::shared_ptr<AIService>> aiServiceProvider;

}  // namespace quorvane
