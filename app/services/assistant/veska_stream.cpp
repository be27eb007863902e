#include "app/services/assistant/veska_stream.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <stdexcept>

#include "app/api/vexo_instance.h"
#include "app/services/assistant/veska_sse_parser.h"
#include "app/services/grpc/contract/assistant_refusal.h"
#include "app/services/grpc/contract/assistant_service_client.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/dispatch/grpc_call_event.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "platform/async/event_loop.h"
#include "platform/http/event_stream_reader.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "vorn/v1/assistant_service.pb.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

platform::RequestOptions postTo(const std::string& path) {
    platform::RequestOptions r;
    r.method = "POST";
    r.path = path;
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// The whole answer's limit

VeskaDeadline::VeskaDeadline(platform::Duration limit) {
    platform::CancelToken passed = passed_;
    timer_ = platform::EventLoop::current().postDelayed(limit, [passed]() mutable { passed.cancel("deadline"); });
}

VeskaDeadline::~VeskaDeadline() { timer_.cancel(); }

platform::CancelToken VeskaDeadline::join(const std::optional<platform::CancelToken>& own) const {
    return own ? platform::CancelToken::joined(*own, passed_) : passed_;
}

bool VeskaDeadline::ended(const std::optional<platform::CancelToken>& own) const {
    return passed_.isCancelled() && !(own && own->isCancelled());
}

// ---------------------------------------------------------------------------
// REST

namespace {

// One event of the bounded reader written back as the frames the answer
// reader reads: its type as the event line unless it is the default, and
// each line of its data as a data line of its own, so that what the server
// sent on several data lines reads as it would have unjoined.
void appendVeskaFrame(std::string& out, const platform::ServerSentEventView& event) {
    if (!event.type.empty() && event.type != "message") {
        out += "event: ";
        out += event.type;
        out += '\n';
    }
    std::string_view data = event.data;
    for (;;) {
        const std::size_t end = data.find('\n');
        out += "data: ";
        out += data.substr(0, end);
        out += '\n';
        if (end == std::string_view::npos) break;
        data.remove_prefix(end + 1);
    }
    out += '\n';
}

// The answer's frames out of the bounded reader, one chunk per burst.
struct RestFramePump {
    platform::StreamController<std::string> out{platform::StreamController<std::string>::Kind::single};
    std::shared_ptr<platform::EventStreamReader> reader;
    std::shared_ptr<VeskaDeadline> deadline;
    std::optional<platform::CancelToken> token;
    bool listenerGone = false;
    bool closed = false;

    void end() {
        deadline.reset();
        reader->cancel("answer ended");
        if (!closed) {
            closed = true;
            out.close();
        }
    }
};

platform::Future<void> pumpRestFrames(std::shared_ptr<RestFramePump> pump) {
    std::exception_ptr failure;
    try {
        while (!pump->listenerGone) {
            auto reading = pump->reader->nextBatch();
            platform::EventBatch burst = co_await std::move(reading);
            if (pump->listenerGone || burst.empty()) break;
            std::string frames;
            for (platform::ServerSentEventView event : burst) appendVeskaFrame(frames, event);
            pump->out.add(std::move(frames));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !pump->listenerGone) {
        // The whole answer's limit ends it as on the gRPC road: with the
        // error frame. Every other failure is the stream's own.
        if (pump->deadline && pump->deadline->ended(pump->token))
            pump->out.add(std::string(kVeskaErrorFrame));
        else
            pump->out.addError(failure);
    }
    pump->end();
}

platform::Stream<std::string> restFramesOf(std::shared_ptr<RestFramePump> pump) {
    std::weak_ptr<RestFramePump> weak = pump;
    pump->out.setOnCancel([weak]() {
        if (auto p = weak.lock()) {
            p->listenerGone = true;
            p->reader->cancel("listener gone");
        }
    });
    pump->out.setOnListen([weak]() {
        if (auto p = weak.lock()) pumpRestFrames(p).ignore();
    });
    auto& out = pump->out;
    return veskaStreamHolding(std::move(pump), out);
}

}  // namespace

VexoVeskaStreamTransport::VexoVeskaStreamTransport(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

std::shared_ptr<VexoVeskaStreamTransport> createPlatformVeskaStreamTransport(std::shared_ptr<VexoInstance> api) {
    return std::make_shared<VexoVeskaStreamTransport>(std::move(api));
}

platform::Future<platform::Stream<std::string>> VexoVeskaStreamTransport::openStream(
    const std::string& path, std::optional<platform::CancelToken> cancelToken, const Json& body) {
    // The caller's path may be gone once this resumes: kept here.
    const std::string streamPath = path;
    const auto limit = std::chrono::duration_cast<platform::Duration>(kVeskaStreamLimit);
    auto deadline = std::make_shared<VeskaDeadline>(limit);
    platform::EventStreamRequest request;
    request.method = "POST";
    request.path = path;
    request.body = platform::RequestData::json(body);
    request.headers.set("accept", "text/event-stream");
    // An answer may think for minutes between frames; the shared 60 s
    // receive limit would cut it. The whole answer has the deadline.
    request.receiveTimeout = limit;
    request.cancelToken = deadline->join(cancelToken);
    std::shared_ptr<platform::EventStreamReader> reader;
    std::exception_ptr failure;
    try {
        auto opening = platform::EventStreamReader::open(api_->client(), std::move(request));
        reader = co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (deadline->ended(cancelToken)) throw platform::VexoException::receiveTimeout(postTo(streamPath), limit);
        std::rethrow_exception(failure);
    }
    const platform::Stream<std::string>* chunks = reader->response().data.stream();
    if (chunks == nullptr || !chunks->valid()) {
        reader->cancel("empty response body");
        throw std::runtime_error("stream connect failed: empty response body");
    }
    auto pump = std::make_shared<RestFramePump>();
    pump->reader = std::move(reader);
    pump->deadline = std::move(deadline);
    pump->token = std::move(cancelToken);
    co_return restFramesOf(std::move(pump));
}

// ---------------------------------------------------------------------------
// gRPC

namespace {

enum class VeskaOperation { chat, caseChat };

struct OperationNames {
    const char* call;
    const char* turn;
};

OperationNames namesOf(VeskaOperation op) {
    return op == VeskaOperation::chat ? OperationNames{"streamChat", "streamChatTurn"}
                                      : OperationNames{"streamCaseChat", "streamCaseChatTurn"};
}

std::optional<VeskaOperation> operationFor(const std::string& path) {
    if (path == kVeskaChatStreamPath) return VeskaOperation::chat;
    if (path == kVeskaCaseChatStreamPath) return VeskaOperation::caseChat;
    return std::nullopt;
}

std::string bodyText(const Json& body, const char* key) {
    if (!body.is_object()) return "";
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return "";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

template <class Request>
void addTurns(const Json& body, Request& request) {
    if (!body.is_object()) return;
    auto it = body.find("messages");
    if (it == body.end() || !it->is_array()) return;
    for (const auto& m : *it) {
        if (!m.is_object()) continue;
        auto* turn = request.add_messages();
        turn->set_role(bodyText(m, "role"));
        turn->set_content(bodyText(m, "content"));
    }
}

template <class Request>
void addLimits(const Json& body, Request& request) {
    if (!body.is_object()) return;
    if (auto it = body.find("maxTokens"); it != body.end() && it->is_number())
        request.set_max_tokens(static_cast<std::int32_t>(it->get<double>()));
    if (auto it = body.find("temperature"); it != body.end() && it->is_number())
        request.set_temperature(it->get<double>());
}

void recordCall(const std::shared_ptr<GrpcCallObserver>& observer, const char* operation, GrpcCallOutcome outcome,
                std::optional<int> code, std::int64_t ms) {
    if (!observer) return;
    GrpcCallEvent event;
    event.area = GrpcArea::assistant;
    event.operation = operation;
    event.outcome = outcome;
    event.code = code;
    event.durationMs = ms;
    observer->record(event);
}

bool isEnd(const vorn::v1::AssistantEvent& event) {
    return event.event_case() == vorn::v1::AssistantEvent::kDone ||
           event.event_case() == vorn::v1::AssistantEvent::kError;
}

// The gRPC events pulled one at a time: a listener that queues what arrives
// and hands it to the next waiting read.
class EventPuller : public std::enable_shared_from_this<EventPuller> {
public:
    void start(platform::Stream<vorn::v1::AssistantEvent> events) {
        std::weak_ptr<EventPuller> weak = weak_from_this();
        subscription_ = events.listen(
            [weak](const vorn::v1::AssistantEvent& e) {
                if (auto self = weak.lock()) self->push(Item{e, nullptr});
            },
            [weak](std::exception_ptr error) {
                if (auto self = weak.lock()) self->push(Item{std::nullopt, error});
            },
            [weak]() {
                if (auto self = weak.lock()) self->push(Item{std::nullopt, nullptr});
            });
    }
    // The next event; none at the end; fails with the call's failure.
    platform::Future<std::optional<vorn::v1::AssistantEvent>> next() {
        platform::Promise<std::optional<vorn::v1::AssistantEvent>> p;
        auto f = p.future();
        if (!items_.empty()) {
            settle(p, std::move(items_.front()));
            items_.pop_front();
        } else if (ended_) {
            p.setValue(std::nullopt);
        } else {
            waiting_ = p;
        }
        return f;
    }
    // Stops the call; a waiting read ends with none.
    void cancel() {
        ended_ = true;
        items_.clear();
        subscription_.cancel();
        if (waiting_) {
            auto w = std::move(*waiting_);
            waiting_.reset();
            w.setValue(std::nullopt);
        }
    }

private:
    struct Item {
        std::optional<vorn::v1::AssistantEvent> event;
        std::exception_ptr error;
    };
    static void settle(platform::Promise<std::optional<vorn::v1::AssistantEvent>>& p, Item item) {
        if (item.error)
            p.setError(item.error);
        else
            p.setValue(std::move(item.event));
    }
    void push(Item item) {
        if (ended_) return;
        const bool last = !item.event;
        if (last) ended_ = true;
        if (waiting_) {
            auto w = std::move(*waiting_);
            waiting_.reset();
            settle(w, std::move(item));
            return;
        }
        items_.push_back(std::move(item));
        if (last) ended_ = true;
    }

    platform::StreamSubscription subscription_;
    std::deque<Item> items_;
    std::optional<platform::Promise<std::optional<vorn::v1::AssistantEvent>>> waiting_;
    bool ended_ = false;
};

// The answer after its first event, as frames.
struct FramePump {
    platform::StreamController<std::string> out{platform::StreamController<std::string>::Kind::single};
    std::shared_ptr<EventPuller> puller;
    std::optional<platform::CancelToken> token;
    std::shared_ptr<VeskaDeadline> deadline;
    std::shared_ptr<GrpcCallObserver> observer;
    OperationNames names{};
    bool generalChat = true;
    CallStopwatch watch;
    bool listenerGone = false;
    bool closed = false;

    bool stopped() const { return listenerGone || (token && token->isCancelled()); }

    void emit(const vorn::v1::AssistantEvent& event) {
        std::string frame = sseFrame(event, generalChat);
        if (!frame.empty()) out.add(std::move(frame));
    }
    void finish(bool ok) {
        if (stopped()) return;
        recordCall(observer, names.turn, ok ? GrpcCallOutcome::grpc : GrpcCallOutcome::grpcError, std::nullopt,
                   watch.elapsedMs());
    }
    void interrupted() {
        if (stopped()) return;
        out.add(std::string(kVeskaErrorFrame));
        finish(false);
    }
    void end() {
        deadline.reset();
        puller->cancel();
        if (!closed) {
            closed = true;
            out.close();
        }
    }
};

platform::Future<void> pumpFrames(std::shared_ptr<FramePump> pump, vorn::v1::AssistantEvent first) {
    pump->emit(first);
    if (isEnd(first)) {
        pump->finish(first.event_case() == vorn::v1::AssistantEvent::kDone);
        pump->end();
        co_return;
    }
    bool failed = false;
    try {
        while (!pump->stopped()) {
            auto pending = pump->puller->next();
            auto next = co_await std::move(pending);
            if (!next || pump->stopped()) break;
            pump->emit(*next);
            if (isEnd(*next)) {
                pump->finish(next->event_case() == vorn::v1::AssistantEvent::kDone);
                pump->end();
                co_return;
            }
        }
    } catch (...) {
        failed = true;
    }
    (void)failed;
    // Ended without done or error, or failed while reading.
    pump->interrupted();
    pump->end();
}

platform::Stream<std::string> framesOf(std::shared_ptr<FramePump> pump, vorn::v1::AssistantEvent first) {
    std::weak_ptr<FramePump> weak = pump;
    pump->out.setOnCancel([weak]() {
        if (auto p = weak.lock()) {
            p->listenerGone = true;
            p->puller->cancel();
        }
    });
    // Nothing is written until the stream is listened to.
    pump->out.setOnListen([weak, first]() {
        if (auto p = weak.lock()) pumpFrames(p, first).ignore();
    });
    // The pump's controller holds nothing of the pump: a finished answer
    // leaves nothing behind.
    auto& out = pump->out;
    return veskaStreamHolding(std::move(pump), out);
}

platform::Future<platform::Stream<std::string>> timedRest(std::shared_ptr<VeskaStreamTransport> rest,
                                                          std::shared_ptr<GrpcCallObserver> observer,
                                                          OperationNames names, GrpcCallOutcome outcome,
                                                          std::optional<int> code, std::string path,
                                                          std::optional<platform::CancelToken> token, Json body) {
    CallStopwatch watch;
    std::exception_ptr failure;
    std::optional<platform::Stream<std::string>> stream;
    try {
        auto opening = rest->openStream(path, token, body);
        stream.emplace(co_await std::move(opening));
    } catch (...) {
        failure = std::current_exception();
    }
    recordCall(observer, names.call, outcome, code, watch.elapsedMs());
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*stream);
}

platform::Future<platform::Stream<std::string>> openOverGrpc(
    std::shared_ptr<VeskaStreamTransport> rest, std::shared_ptr<GrpcCallObserver> observer,
    std::shared_ptr<AssistantServiceClient> client, VeskaOperation op, std::string path,
    std::optional<platform::CancelToken> token, Json body) {
    const OperationNames names = namesOf(op);
    const auto limit = std::chrono::duration_cast<platform::Duration>(kVeskaStreamLimit);
    auto pump = std::make_shared<FramePump>();
    pump->puller = std::make_shared<EventPuller>();
    pump->token = token;
    pump->deadline = std::make_shared<VeskaDeadline>(limit);
    pump->observer = observer;
    pump->names = names;
    pump->generalChat = op == VeskaOperation::chat;

    CallOptions options;
    options.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kVeskaStreamLimit);
    // The same limit on the loop's clock, as on the REST road.
    options.cancelToken = pump->deadline->join(token);
    if (op == VeskaOperation::chat) {
        pump->puller->start(client->streamChat(GrpcVeskaStreamTransport::chatRequest(body), options)
                                .map([](const vorn::v1::StreamChatResponse& r) { return r.event(); }));
    } else {
        pump->puller->start(client->streamCaseChat(GrpcVeskaStreamTransport::caseChatRequest(body), options)
                                .map([](const vorn::v1::StreamCaseChatResponse& r) { return r.event(); }));
    }

    std::exception_ptr failure;
    std::optional<vorn::v1::AssistantEvent> first;
    try {
        auto pending = pump->puller->next();
        auto got = co_await std::move(pending);
        if (!got) throw GrpcStatusError(GrpcStatusCode::unavailable, "empty stream");
        first = std::move(*got);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        pump->puller->cancel();
        const GrpcStatusError* status = nullptr;
        try {
            std::rethrow_exception(failure);
        } catch (const GrpcStatusError& e) {
            status = &e;
            const int code = e.codeNumber();
            if (pump->deadline->ended(token)) {
                const GrpcStatusError late(GrpcStatusCode::deadlineExceeded, "deadline");
                recordCall(observer, names.call, GrpcCallOutcome::grpcError, late.codeNumber(), pump->watch.elapsedMs());
                throw vexoFromStatus(late, path);
            }
            if ((token && token->isCancelled()) || code == static_cast<int>(GrpcStatusCode::cancelled)) {
                recordCall(observer, names.call, GrpcCallOutcome::grpcError, code, pump->watch.elapsedMs());
                throw platform::VexoException::cancel(postTo(path), token && token->reason() ? *token->reason()
                                                                                             : e.message());
            }
            if (code != static_cast<int>(GrpcStatusCode::unimplemented) &&
                code != static_cast<int>(GrpcStatusCode::unauthenticated) &&
                code != static_cast<int>(GrpcStatusCode::unavailable)) {
                recordCall(observer, names.call, GrpcCallOutcome::grpcError, code, pump->watch.elapsedMs());
                throw vexoFromStatus(e, path);
            }
        } catch (const platform::VexoException&) {
            throw;
        } catch (...) {
            // Not a gRPC status: passed on as it is, unrecorded.
            throw;
        }
        const int code = status != nullptr ? status->codeNumber() : 0;
        auto again = timedRest(rest, observer, names, GrpcCallOutcome::fallback, code, path, token, body);
        co_return co_await std::move(again);
    }
    const std::int64_t toFirst = pump->watch.elapsedMs();
    if (auto refusal = refusalFor(*first, path)) {
        pump->puller->cancel();
        recordCall(observer, names.call, GrpcCallOutcome::grpc, std::nullopt, toFirst);
        throw *refusal;
    }
    recordCall(observer, names.call, GrpcCallOutcome::grpc, std::nullopt, toFirst);
    co_return framesOf(pump, std::move(*first));
}

}  // namespace

GrpcVeskaStreamTransport::GrpcVeskaStreamTransport(std::shared_ptr<VeskaStreamTransport> rest,
                                                   std::shared_ptr<RestFallback> fallback,
                                                   AssistantClientFactory clientFactory,
                                                   std::shared_ptr<GrpcCallObserver> observer)
    : rest_(std::move(rest)),
      fallback_(std::move(fallback)),
      clientFactory_(std::move(clientFactory)),
      observer_(std::move(observer)) {}

platform::Future<platform::Stream<std::string>> GrpcVeskaStreamTransport::openStream(
    const std::string& path, std::optional<platform::CancelToken> cancelToken, const Json& body) {
    const auto op = operationFor(path);
    if (!op) return rest_->openStream(path, std::move(cancelToken), body);
    const bool regenerate = body.is_object() && body.contains("regenerate_of");
    std::shared_ptr<AssistantServiceClient> client;
    if (!regenerate && fallback_ && fallback_->writeMode(GrpcArea::assistant) == GrpcMode::on && clientFactory_)
        client = clientFactory_();
    if (!client)
        return timedRest(rest_, observer_, namesOf(*op), GrpcCallOutcome::rest, std::nullopt, path,
                         std::move(cancelToken), body);
    return openOverGrpc(rest_, observer_, std::move(client), *op, path, std::move(cancelToken), body);
}

vorn::v1::StreamChatRequest GrpcVeskaStreamTransport::chatRequest(const Json& body) {
    vorn::v1::StreamChatRequest request;
    addTurns(body, request);
    request.set_session_id(bodyText(body, "sessionId"));
    request.set_case_id(bodyText(body, "caseId"));
    request.set_idempotency_key(bodyText(body, "idempotencyKey"));
    addLimits(body, request);
    request.set_effort(bodyText(body, "effort"));
    return request;
}

vorn::v1::StreamCaseChatRequest GrpcVeskaStreamTransport::caseChatRequest(const Json& body) {
    vorn::v1::StreamCaseChatRequest request;
    request.set_case_id(bodyText(body, "caseId"));
    addTurns(body, request);
    addLimits(body, request);
    request.set_a2ui_events(false);
    return request;
}

std::optional<platform::VexoException> refusalFor(const vorn::v1::AssistantEvent& first, const std::string& path) {
    if (first.event_case() != vorn::v1::AssistantEvent::kError) return std::nullopt;
    auto refusal = assistantRefusal(first.error().code());
    if (!refusal) return std::nullopt;
    Json data;
    if (refusal->status == 403)
        data = Json{{"data", nullptr}, {"error", refusal->error}};
    else
        data = Json{{"error", refusal->error}};
    platform::Response response;
    response.requestOptions = postTo(path);
    response.statusCode = refusal->status;
    response.data = platform::ResponseData::fromJson(data);
    return platform::VexoException::badResponse(postTo(path), std::move(response));
}

platform::VexoException vexoFromStatus(const GrpcStatusError& error, const std::string& path) {
    const int code = error.codeNumber();
    auto refused = [&](int status) {
        platform::Response response;
        response.requestOptions = postTo(path);
        response.statusCode = status;
        return platform::VexoException::badResponse(postTo(path), std::move(response));
    };
    switch (error.code()) {
        case GrpcStatusCode::resourceExhausted: return refused(429);
        case GrpcStatusCode::permissionDenied: return refused(403);
        case GrpcStatusCode::notFound: return refused(404);
        case GrpcStatusCode::invalidArgument: return refused(400);
        default: break;
    }
    const std::string text = "grpc status " + std::to_string(code);
    const auto type = error.code() == GrpcStatusCode::deadlineExceeded ? platform::VexoExceptionType::receiveTimeout
                                                                      : platform::VexoExceptionType::unknown;
    return platform::VexoException(type, postTo(path), std::nullopt,
                                   std::make_exception_ptr(std::runtime_error(text)), text);
}

}  // namespace quorvane
