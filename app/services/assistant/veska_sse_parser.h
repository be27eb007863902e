#pragma once
// The assistant's answer stream as text: the frame written for each event of
// the gRPC stream (sseFrame), the UTF-8 decoding of the REST stream's bytes
// and the reader that turns frames into typed events. Every data line stands
// alone: lines are never joined, and an event name applies only to the next
// data line that has a payload.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/ai/veska_plan.h"
#include "app/models/ai/veska_tool.h"
#include "platform/async/stream.h"

namespace vorn::v1 {
class AssistantEvent;
}

namespace quorvane {

class VeskaStreamEvent {
public:
    enum class Kind { token, thinking, toolProposal, toolRun, toolPlan, meta, done, error };
    virtual ~VeskaStreamEvent() = default;
    virtual Kind kind() const = 0;
};

using VeskaStreamEventPtr = std::shared_ptr<const VeskaStreamEvent>;

class VeskaTokenEvent final : public VeskaStreamEvent {
public:
    explicit VeskaTokenEvent(std::string text) : text(std::move(text)) {}
    Kind kind() const override { return Kind::token; }
    const std::string text;
};

class VeskaThinkingEvent final : public VeskaStreamEvent {
public:
    explicit VeskaThinkingEvent(std::string text) : text(std::move(text)) {}
    Kind kind() const override { return Kind::thinking; }
    const std::string text;
};

class VeskaToolProposalEvent final : public VeskaStreamEvent {
public:
    explicit VeskaToolProposalEvent(VeskaToolProposal proposal) : proposal(std::move(proposal)) {}
    Kind kind() const override { return Kind::toolProposal; }
    const VeskaToolProposal proposal;
};

class VeskaToolRunEvent final : public VeskaStreamEvent {
public:
    explicit VeskaToolRunEvent(VeskaToolRun run) : run(std::move(run)) {}
    Kind kind() const override { return Kind::toolRun; }
    const VeskaToolRun run;
};

class VeskaToolPlanEvent final : public VeskaStreamEvent {
public:
    explicit VeskaToolPlanEvent(VeskaPlan plan) : plan(std::move(plan)) {}
    Kind kind() const override { return Kind::toolPlan; }
    const VeskaPlan plan;
};

class VeskaMetaEvent final : public VeskaStreamEvent {
public:
    VeskaMetaEvent(std::string tier, std::string effort, std::string label)
        : tier(std::move(tier)), effort(std::move(effort)), label(std::move(label)) {}
    Kind kind() const override { return Kind::meta; }
    const std::string tier;
    const std::string effort;
    const std::string label;
};

class VeskaDoneEvent final : public VeskaStreamEvent {
public:
    Kind kind() const override { return Kind::done; }
    static const std::shared_ptr<const VeskaDoneEvent>& instance();
};

class VeskaErrorEvent final : public VeskaStreamEvent {
public:
    Kind kind() const override { return Kind::error; }
    static const std::shared_ptr<const VeskaErrorEvent>& instance();
};

// The frame of one gRPC event; `generalChat` (StreamChat, not StreamCaseChat)
// decides only whether the done frame names the session. "" for an event
// without a frame (a2ui, nothing set).
std::string sseFrame(const vorn::v1::AssistantEvent& event, bool generalChat);

// The fixed frame of every error, and of a stream cut short.
inline constexpr std::string_view kVeskaErrorFrame = "data: {\"type\":\"error\",\"message\":\"stream interrupted\"}\n\n";

// Incremental UTF-8 decoding: malformed sequences become U+FFFD, a character
// split across chunks is joined.
class Utf8ChunkDecoder {
public:
    std::string add(std::string_view bytes);
    // What is left of an unfinished character at the end: U+FFFD, or "".
    std::string finish();

private:
    std::string pending_;
};

// The bytes decoded as UTF-8 text pieces (Utf8ChunkDecoder); cancelling
// the text cancels the bytes.
platform::Stream<std::string> decodeSseBytes(platform::Stream<std::string> bytes);

// The stream of `out`, a member of `owner`, holding the owner until it is
// listened to; from then on the work it starts holds the owner, and `out`
// holds nothing of it, so a finished stream leaves nothing behind.
template <class Owner>
platform::Stream<std::string> veskaStreamHolding(std::shared_ptr<Owner> owner,
                                                 platform::StreamController<std::string>& out) {
    struct Source final : platform::detail::StreamSource<std::string> {
        std::shared_ptr<Owner> owner;
        platform::Stream<std::string> stream;
        Source(std::shared_ptr<Owner> o, platform::Stream<std::string> s) : owner(std::move(o)), stream(std::move(s)) {}
        platform::StreamSubscription listen(platform::StreamListener<std::string> listener) override {
            return stream.listen(std::move(listener.onData), std::move(listener.onError), std::move(listener.onDone));
        }
        bool isBroadcast() const override { return false; }
    };
    auto stream = out.stream();
    return platform::Stream<std::string>(std::make_shared<Source>(std::move(owner), std::move(stream)));
}

class VeskaSseParser {
public:
    // The events the text completes, in the order of their data lines.
    std::vector<VeskaStreamEventPtr> addChunk(std::string_view text);

    // One data payload with the pending event name; none when it is no event.
    static VeskaStreamEventPtr decode(std::string_view payload, const std::optional<std::string>& eventName);

private:
    void line(std::string_view text, std::vector<VeskaStreamEventPtr>& out);

    std::string buffer_;
    std::optional<std::string> pendingName_;
};

}  // namespace quorvane
