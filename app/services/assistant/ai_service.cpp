#include "app/services/assistant/ai_service.h"

#include <nlohmann/json.hpp>

#include "app/api/auth_retry_interceptor.h"
#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/models/ai/veska_json.h"
#include "app/services/assistant/veska_sse_parser.h"
#include "app/services/assistant/veska_stream.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/grpc/contract/assistant_service_client.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

std::string optionalText(const std::optional<int>& v) { return v ? std::to_string(*v) : "null"; }
std::string optionalText(const std::optional<std::string>& v) { return v ? *v : "null"; }

std::string failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

using HintExtras = std::vector<std::pair<std::string, platform::sentry::Value>>;

platform::sentry::Value optionalValue(const std::optional<std::string>& v) {
    return v ? platform::sentry::Value(*v) : platform::sentry::Value(nullptr);
}

void reportAi(const std::exception_ptr& error, const std::string& function, const HintExtras& extras = {}) {
    auto hint = reportHint("AIService", function);
    for (const auto& [key, value] : extras) hint.set(key, value);
    SentryService::instance().captureException(error, std::move(hint));
}

// An id that goes into a path as one segment; an empty one would hit the
// collection itself.
std::string idSegment(const std::string& id, const char* what) {
    if (id.empty()) throw std::invalid_argument(std::string("empty ") + what + " id");
    return Endpoints::seg(id);
}

std::vector<Json> objectsUnder(const platform::Response& r, const char* key) {
    std::vector<Json> out;
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object()) return out;
    auto it = body->find(key);
    if (it == body->end() || !it->is_array()) return out;
    for (const auto& e : *it)
        if (e.is_object()) out.push_back(e);
    return out;
}

std::runtime_error statusFailure(const char* text, int status) {
    return std::runtime_error(std::string(text) + std::to_string(status));
}

}  // namespace

AiStreamException::AiStreamException(std::optional<int> s, std::optional<std::string> c)
    : std::runtime_error("AiStreamException(status: " + optionalText(s) + ", code: " + optionalText(c) + ")"),
      status(s),
      code(std::move(c)) {}

std::exception_ptr VeskaStreamInterruptedException::instance() {
    static const std::exception_ptr interrupted = std::make_exception_ptr(VeskaStreamInterruptedException());
    return interrupted;
}

// ---------------------------------------------------------------------------
// The interface's defaults: a fake that serves only the image labels.

namespace {
std::logic_error notServed(const char* what) { return std::logic_error(std::string("AIService: ") + what + " is not served here"); }

platform::Stream<std::string> failedTextStream(std::exception_ptr error) {
    platform::StreamController<std::string> c(platform::StreamController<std::string>::Kind::single);
    c.addError(std::move(error));
    c.close();
    return c.stream();
}
}  // namespace

platform::Future<std::vector<Json>> AIService::getChatSessions() {
    return platform::Future<std::vector<Json>>::failed(std::make_exception_ptr(notServed("getChatSessions")));
}
platform::Future<std::optional<std::string>> AIService::createChatSession() {
    return platform::Future<std::optional<std::string>>::ready(std::nullopt);
}
platform::Future<bool> AIService::renameChatSession(std::string, std::string) { return platform::Future<bool>::ready(false); }
platform::Future<bool> AIService::deleteChatSession(std::string) { return platform::Future<bool>::ready(false); }
platform::Future<std::vector<Json>> AIService::getChatMessages(std::string, int, int) {
    return platform::Future<std::vector<Json>>::failed(std::make_exception_ptr(notServed("getChatMessages")));
}
platform::Future<std::optional<Json>> AIService::sendMessage(std::string, std::vector<Json>, std::optional<std::string>,
                                                            std::optional<std::uint64_t>) {
    return platform::Future<std::optional<Json>>::ready(std::nullopt);
}
platform::Future<std::optional<Json>> AIService::regenerateMessage(std::string, std::optional<std::uint64_t>) {
    return platform::Future<std::optional<Json>>::ready(std::nullopt);
}
platform::Stream<std::string> AIService::sendMessageStream(VeskaChatStreamRequest) {
    return failedTextStream(std::make_exception_ptr(notServed("sendMessageStream")));
}
platform::Stream<std::string> AIService::sendCaseChatStream(VeskaCaseChatStreamRequest) {
    return failedTextStream(std::make_exception_ptr(notServed("sendCaseChatStream")));
}

// ---------------------------------------------------------------------------

AIServiceImpl::AIServiceImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<VeskaStreamTransport> transport)
    : api_(std::move(api)), transport_(std::move(transport)) {
    if (!transport_) transport_ = createPlatformVeskaStreamTransport(api_);
}

platform::Future<int> AIServiceImpl::submitImageLabels(std::vector<Json> labels, std::string photoId) {
    auto api = api_;
    Json list = Json::array();
    for (auto& l : labels) list.push_back(std::move(l));
    platform::Options options;
    options.validateStatus = [](int status) { return status != 401; };
    auto pending = api->client()->post("/image-labels", platform::RequestData::json(Json{{"photoId", photoId}, {"labels", list}}),
                                       {}, options);
    platform::Response r = co_await std::move(pending);
    if (r.statusCode != 200) {
        throw ImageLabelsError("Unexpected response from /image-labels: status=" + std::to_string(r.statusCode));
    }
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_object() || !body->contains("written") || !(*body)["written"].is_number_integer()) {
        co_return 0;
    }
    co_return (*body)["written"].get<int>();
}

platform::Future<std::vector<Json>> AIServiceImpl::getChatSessions() {
    auto api = api_;
    try {
        auto pending = api->client()->get("/ai/chat/sessions", {{"limit", {"50"}}, {"offset", {"0"}}});
        auto r = co_await std::move(pending);
        if (r.statusCode != 200) throw statusFailure("Failed to get chat sessions: ", r.statusCode);
        co_return objectsUnder(r, "sessions");
    } catch (...) {
        reportAi(std::current_exception(), "getChatSessions()");
        throw;
    }
}

platform::Future<std::optional<std::string>> AIServiceImpl::createChatSession() {
    auto api = api_;
    try {
        auto pending = api->client()->post("/ai/chat/sessions", platform::RequestData::json(Json{{"title", "Veska Chat Session"}}));
        auto r = co_await std::move(pending);
        if (r.statusCode < 200 || r.statusCode > 299) throw statusFailure("Failed to create chat session: ", r.statusCode);
        const Json* body = r.data.json();
        co_return body != nullptr ? veska::stringOf(veska::field(*body, "sessionId")) : std::nullopt;
    } catch (...) {
        reportAi(std::current_exception(), "createChatSession()");
    }
    co_return std::nullopt;
}

platform::Future<bool> AIServiceImpl::renameChatSession(std::string sessionId, std::string title) {
    auto api = api_;
    try {
        const std::string path = "/ai/chat/sessions/" + idSegment(sessionId, "session");
        auto pending = api->client()->patch(path, platform::RequestData::json(Json{{"title", title}}));
        auto r = co_await std::move(pending);
        if (r.statusCode != 200) throw statusFailure("Failed to rename chat session: ", r.statusCode);
        co_return true;
    } catch (...) {
        reportAi(std::current_exception(), "renameChatSession()", {{"sessionId", sessionId}});
    }
    co_return false;
}

platform::Future<bool> AIServiceImpl::deleteChatSession(std::string sessionId) {
    auto api = api_;
    try {
        const std::string path = "/ai/chat/sessions/" + idSegment(sessionId, "session");
        auto pending = api->client()->del(path);
        auto r = co_await std::move(pending);
        if (r.statusCode != 200) throw statusFailure("Failed to delete chat session: ", r.statusCode);
        co_return true;
    } catch (...) {
        reportAi(std::current_exception(), "deleteChatSession()", {{"sessionId", sessionId}});
    }
    co_return false;
}

platform::Future<std::vector<Json>> AIServiceImpl::getChatMessages(std::string sessionId, int limit, int offset) {
    auto api = api_;
    try {
        auto pending = api->client()->get(
            "/ai/chat/messages",
            {{"sessionId", {sessionId}}, {"limit", {std::to_string(limit)}}, {"offset", {std::to_string(offset)}}});
        auto r = co_await std::move(pending);
        if (r.statusCode != 200) throw statusFailure("Failed to get chat messages: ", r.statusCode);
        co_return objectsUnder(r, "messages");
    } catch (...) {
        reportAi(std::current_exception(), "getChatMessages()", {{"sessionId", sessionId}});
        throw;
    }
}

platform::Future<std::optional<Json>> AIServiceImpl::sendMessage(std::string idempotencyKey, std::vector<Json> messages,
                                                                 std::optional<std::string> sessionId,
                                                                 std::optional<std::uint64_t> sessionGeneration) {
    auto api = api_;
    try {
        Json body = Json::object();
        body["messages"] = Json(messages);
        if (sessionId) body["sessionId"] = *sessionId;
        body["idempotencyKey"] = idempotencyKey;
        auto pending = api->client()->post("/ai/chat/messages", platform::RequestData::json(body), {},
                                           boundToSession(sessionGeneration));
        auto r = co_await std::move(pending);
        if (r.statusCode != 200) throw statusFailure("Failed to send message: ", r.statusCode);
        const Json* out = r.data.json();
        if (out != nullptr && out->is_object()) co_return *out;
        co_return std::nullopt;
    } catch (...) {
        reportAi(std::current_exception(), "sendMessage()", {{"sessionId", optionalValue(sessionId)}});
    }
    co_return std::nullopt;
}

platform::Future<std::optional<Json>> AIServiceImpl::regenerateMessage(std::string messageId,
                                                                       std::optional<std::uint64_t> sessionGeneration) {
    auto api = api_;
    try {
        const std::string path = "/ai/chat/messages/" + idSegment(messageId, "message") + "/regenerate";
        auto pending =
            api->client()->post(path, platform::RequestData::json(Json::object()), {}, boundToSession(sessionGeneration));
        auto r = co_await std::move(pending);
        if (r.statusCode != 200) throw statusFailure("Failed to regenerate message: ", r.statusCode);
        const Json* out = r.data.json();
        if (out != nullptr && out->is_object()) co_return *out;
        co_return std::nullopt;
    } catch (...) {
        reportAi(std::current_exception(), "regenerateMessage()", {{"messageId", messageId}});
    }
    co_return std::nullopt;
}

// ---------------------------------------------------------------------------
// Streams

namespace {

// One streamed answer as its reader sees it.
struct TokenReader {
    platform::StreamController<std::string> out{platform::StreamController<std::string>::Kind::single};
    std::shared_ptr<VeskaStreamTransport> transport;
    std::string path;
    std::optional<platform::CancelToken> cancelToken;
    Json body;
    std::string label;
    HintExtras context;
    VeskaStreamCallbacks callbacks;
    bool caseChat = false;
    VeskaSseParser parser;
    platform::StreamSubscription text;
    bool listenerGone = false;
    bool ended = false;

    void fail(std::exception_ptr error) {
        if (ended) return;
        ended = true;
        text.cancel();
        out.addError(std::move(error));
        out.close();
    }
    void finish() {
        if (ended) return;
        ended = true;
        text.cancel();
        out.close();
    }

    // Callbacks run in frame order with the text pieces: they go through the
    // loop's queue, as the pieces do.
    template <class F>
    void guarded(const char* name, HintExtras extras, F call) {
        platform::EventLoop::current().postMicrotask([flag = aliveFlag, name, extras = std::move(extras), call = std::move(call)]() {
            // Not for a listener that left.
            if (!*flag) return;
            try {
                call();
            } catch (...) {
                reportAi(std::current_exception(), name, extras);
            }
        });
    }
    std::shared_ptr<bool> aliveFlag = std::make_shared<bool>(true);

    void handle(const VeskaStreamEventPtr& event) {
        using K = VeskaStreamEvent::Kind;
        switch (event->kind()) {
            case K::token:
                out.add(static_cast<const VeskaTokenEvent&>(*event).text);
                break;
            case K::toolProposal:
                if (callbacks.onToolProposal) {
                    auto e = std::static_pointer_cast<const VeskaToolProposalEvent>(event);
                    guarded("onToolProposal()", {{"tool", e->proposal.tool}},
                            [f = callbacks.onToolProposal, e]() { f(e->proposal); });
                }
                break;
            case K::toolPlan:
                if (callbacks.onToolPlan) {
                    auto e = std::static_pointer_cast<const VeskaToolPlanEvent>(event);
                    guarded("onToolPlan()", {{"planId", e->plan.planId}}, [f = callbacks.onToolPlan, e]() { f(e->plan); });
                }
                break;
            case K::toolRun:
                if (callbacks.onToolRun) {
                    auto e = std::static_pointer_cast<const VeskaToolRunEvent>(event);
                    guarded("onToolRun()", {{"tool", e->run.tool}}, [f = callbacks.onToolRun, e]() { f(e->run); });
                }
                break;
            case K::thinking:
                if (callbacks.onThinking) {
                    auto e = std::static_pointer_cast<const VeskaThinkingEvent>(event);
                    guarded("onThinking()", {}, [f = callbacks.onThinking, e]() { f(e->text); });
                }
                break;
            case K::meta:
                if (callbacks.onMeta && !caseChat) {
                    auto e = std::static_pointer_cast<const VeskaMetaEvent>(event);
                    guarded("onMeta()", {}, [f = callbacks.onMeta, e]() { f(*e); });
                }
                break;
            case K::done:
                finish();
                break;
            case K::error:
                fail(VeskaStreamInterruptedException::instance());
                break;
        }
    }
};

std::optional<std::string> codeFromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json* v = veska::field(value, "error");
    if (v == nullptr) v = veska::field(value, "code");
    return veska::stringOf(v);
}

std::optional<std::string> codeFromText(const std::string& text) {
    if (veska::isBlank(text)) return std::nullopt;
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return codeFromJson(parsed);
}

void readTokens(const std::shared_ptr<TokenReader>& reader, platform::Stream<std::string> bytes) {
    // The text's listener holds the reader for as long as text flows.
    std::shared_ptr<TokenReader> held = reader;
    auto text = decodeSseBytes(std::move(bytes));
    reader->text = text.listen(
        [held](const std::string& piece) {
            const auto& r = held;
            if (r->ended) return;
            for (const auto& event : r->parser.addChunk(piece)) {
                r->handle(event);
                if (r->ended || r->listenerGone) return;
            }
        },
        [held](std::exception_ptr error) {
            const auto& r = held;
            if (r->ended || r->listenerGone) return;
            HintExtras hint{{"phase", "read"}};
            for (const auto& extra : r->context) hint.push_back(extra);
            reportAi(error, r->label, hint);
            r->fail(std::make_exception_ptr(std::runtime_error("stream read failed: " + failureText(error))));
        },
        [held]() {
            const auto& r = held;
            if (r->ended || r->listenerGone) return;
            // Bytes that end without a done event are a cut answer, not a
            // finished one.
            r->fail(VeskaStreamInterruptedException::instance());
        });
}

platform::Future<void> openAndRead(std::shared_ptr<TokenReader> reader) {
    std::exception_ptr failure;
    std::optional<platform::Stream<std::string>> bytes;
    try {
        auto opening = reader->transport->openStream(reader->path, reader->cancelToken, reader->body);
        bytes.emplace(co_await std::move(opening));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        HintExtras hint{{"phase", "connect"}};
        for (const auto& extra : reader->context) hint.push_back(extra);
        reportAi(failure, reader->label, hint);
        if (!reader->caseChat) {
            reader->fail(std::make_exception_ptr(std::runtime_error("stream connect failed: " + failureText(failure))));
            co_return;
        }
        std::optional<int> status;
        std::optional<std::string> code;
        try {
            std::rethrow_exception(failure);
        } catch (const platform::VexoException& e) {
            if (e.response) {
                status = e.response->statusCode;
                code = aiErrorCodeFrom(e.response->data);
            }
        } catch (...) {
        }
        reader->fail(std::make_exception_ptr(AiStreamException(status, code)));
        co_return;
    }
    if (reader->listenerGone) {
        // Nobody reads any more: listening and leaving at once stops the wire.
        bytes->listen([](const std::string&) {}, [](std::exception_ptr) {}).cancel();
        co_return;
    }
    readTokens(reader, std::move(*bytes));
}

platform::Stream<std::string> tokenStream(std::shared_ptr<TokenReader> reader) {
    std::weak_ptr<TokenReader> weak = reader;
    reader->out.setOnListen([weak]() {
        if (auto r = weak.lock()) openAndRead(r).ignore();
    });
    reader->out.setOnCancel([weak]() {
        if (auto r = weak.lock()) {
            r->listenerGone = true;
            *r->aliveFlag = false;
            r->text.cancel();
        }
    });
    auto& out = reader->out;
    return veskaStreamHolding(std::move(reader), out);
}

}  // namespace

std::optional<std::string> aiErrorCodeFrom(const platform::ResponseData& data) {
    if (const Json* json = data.json()) {
        if (json->is_string()) return codeFromText(json->get<std::string>());
        return codeFromJson(*json);
    }
    if (const std::string* text = data.text()) return codeFromText(*text);
    if (const auto* bytes = data.bytes()) {
        if (bytes->empty()) return std::nullopt;
        Utf8ChunkDecoder decoder;
        std::string text = decoder.add(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        text += decoder.finish();
        return codeFromText(text);
    }
    return std::nullopt;
}

platform::Stream<std::string> AIServiceImpl::sendMessageStream(VeskaChatStreamRequest request) {
    auto reader = std::make_shared<TokenReader>();
    reader->transport = transport_;
    reader->path = kVeskaChatStreamPath;
    reader->cancelToken = request.cancelToken;
    Json body = Json::object();
    body["messages"] = Json(request.messages);
    if (request.sessionId) body["sessionId"] = *request.sessionId;
    if (request.caseId && !request.caseId->empty()) body["caseId"] = *request.caseId;
    body["idempotencyKey"] = request.idempotencyKey;
    if (request.effort != "auto") body["effort"] = request.effort;
    if (request.regenerateOf && !request.regenerateOf->empty()) body["regenerate_of"] = *request.regenerateOf;
    reader->body = std::move(body);
    reader->label = "sendMessageStream()";
    reader->context = {{"sessionId", optionalValue(request.sessionId)}};
    reader->callbacks = std::move(request.callbacks);
    return tokenStream(std::move(reader));
}

platform::Stream<std::string> AIServiceImpl::sendCaseChatStream(VeskaCaseChatStreamRequest request) {
    auto reader = std::make_shared<TokenReader>();
    reader->transport = transport_;
    reader->path = kVeskaCaseChatStreamPath;
    reader->cancelToken = request.cancelToken;
    reader->body = Json{{"caseId", request.caseId}, {"messages", Json(request.messages)}};
    reader->label = "sendCaseChatStream()";
    reader->context = {{"caseId", request.caseId}};
    reader->callbacks = std::move(request.callbacks);
    reader->caseChat = true;
    return tokenStream(std::move(reader));
}

std::shared_ptr<AIService> aiService(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> fallback,
                                     std::shared_ptr<GrpcCallObserver> observer,
                                     std::weak_ptr<GrpcChannels> channels) {
    auto rest = createPlatformVeskaStreamTransport(api);
    auto transport = std::make_shared<GrpcVeskaStreamTransport>(
        rest, std::move(fallback), grpcClientSupplier<AssistantServiceClient>(std::move(channels)), std::move(observer));
    return std::make_shared<AIServiceImpl>(std::move(api), std::move(transport));
}

const platform::Provider<std::shared_ptr<AIService>> aiServiceProvider(
    "aiServiceProvider",
    [](platform::Ref ref) -> std::shared_ptr<AIService> {
        return aiService(ref.notifier(vexoInstanceProvider(std::nullopt)), ref.read(restFallbackProvider),
                         ref.read(grpcCallObserverProvider), ref.read(grpcChannelsProvider));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
