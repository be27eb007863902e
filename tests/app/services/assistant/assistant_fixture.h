#pragma once
// What the assistant's transport and service tests share: a scripted
// AssistantService on a loopback gRPC server, a loopback HTTP server that
// answers the stream paths with server-sent events, a call observer that
// keeps every record, reports kept with their hints, and helpers that run
// the test loop until a future or a stream has settled.
#include <gtest/gtest.h>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/assistant_service_client.h"
#include "app/services/grpc/dispatch/grpc_call_event.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "platform/async/test_event_loop.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/transport.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "tests/platform/http/loopback_server.h"
#include "vorn/v1/assistant_service.grpc.pb.h"

namespace assistant_test {

using Json = nlohmann::ordered_json;
using Event = vorn::v1::AssistantEvent;

inline Event tokenEvent(const std::string& text) {
    Event e;
    e.mutable_token()->set_text(text);
    return e;
}
inline Event doneEvent(const std::string& session = "s1") {
    Event e;
    e.mutable_done()->set_session_id(session);
    return e;
}
inline Event errorEvent(const std::string& code) {
    Event e;
    e.mutable_error()->set_code(code);
    return e;
}

// What the fake service does with the next calls.
struct Script {
    std::optional<grpc::StatusCode> failFirst;  // fail before any event
    std::vector<Event> events;
    std::optional<grpc::StatusCode> failAfter;  // fail after the events
    bool endless = false;                       // tokens until the client goes
};

class FakeAssistant final : public vorn::v1::AssistantService::Service {
public:
    void setScript(Script s) {
        std::lock_guard lock(mutex_);
        script_ = std::move(s);
    }
    grpc::Status StreamChat(grpc::ServerContext* context, const vorn::v1::StreamChatRequest* request,
                            grpc::ServerWriter<vorn::v1::StreamChatResponse>* writer) override {
        {
            std::lock_guard lock(mutex_);
            chatRequests.push_back(*request);
        }
        return play<vorn::v1::StreamChatResponse>(context, writer);
    }
    grpc::Status StreamCaseChat(grpc::ServerContext* context, const vorn::v1::StreamCaseChatRequest* request,
                                grpc::ServerWriter<vorn::v1::StreamCaseChatResponse>* writer) override {
        {
            std::lock_guard lock(mutex_);
            caseRequests.push_back(*request);
        }
        return play<vorn::v1::StreamCaseChatResponse>(context, writer);
    }

    std::vector<vorn::v1::StreamChatRequest> chatRequests;
    std::vector<vorn::v1::StreamCaseChatRequest> caseRequests;
    std::atomic<int> calls{0};
    std::atomic<int> endlessWrites{0};
    std::atomic<bool> stoppedByClient{false};
    std::atomic<double> deadlineSeconds{0};

private:
    template <class Response>
    grpc::Status play(grpc::ServerContext* context, grpc::ServerWriter<Response>* writer) {
        ++calls;
        deadlineSeconds = std::chrono::duration<double>(context->deadline() - std::chrono::system_clock::now()).count();
        Script s;
        {
            std::lock_guard lock(mutex_);
            s = script_;
        }
        if (s.failFirst) return grpc::Status(*s.failFirst, "scripted");
        for (const auto& e : s.events) {
            Response r;
            *r.mutable_event() = e;
            if (!writer->Write(r)) return grpc::Status::CANCELLED;
        }
        if (s.endless) {
            for (int i = 0; i < 20000; ++i) {
                if (context->IsCancelled()) break;
                Response r;
                *r.mutable_event() = tokenEvent("t");
                if (!writer->Write(r)) break;
                ++endlessWrites;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            stoppedByClient = true;
            return grpc::Status::CANCELLED;
        }
        if (s.failAfter) return grpc::Status(*s.failAfter, "scripted");
        return grpc::Status::OK;
    }
    std::mutex mutex_;
    Script script_;
};

class RecordingObserver final : public quorvane::GrpcCallObserver {
public:
    void record(const quorvane::GrpcCallEvent& event) override { events.push_back(event); }
    std::vector<quorvane::GrpcCallEvent> events;
};

struct Report {
    std::map<std::string, std::string> hint;  // every key as text ("null" for none)
    std::string what;
};

class NoTransport final : public platform::sentry::Transport {
public:
    void send(platform::sentry::Envelope) override {}
    void sendNow(const platform::sentry::Envelope&, std::chrono::milliseconds) override {}
    bool flush(std::chrono::milliseconds) override { return true; }
    void close() override {}
};

// Every report with the texts of its hint.
class Reports {
public:
    Reports() {
        platform::sentry::Sentry::init([this](platform::sentry::SentryOptions& o) {
            o.dsn = "https://public@127.0.0.1:9/1";
            o.transport = std::make_shared<NoTransport>();
            o.beforeSend = [this](platform::sentry::SentryEvent event, platform::sentry::Hint& hint)
                -> std::optional<platform::sentry::SentryEvent> {
                Report r;
                for (const char* key : {"name", "function", "phase", "sessionId", "caseId", "messageId", "tool", "planId",
                                        "status"}) {
                    const auto* v = hint.get(key);
                    if (v == nullptr) continue;
                    if (v->string())
                        r.hint[key] = *v->string();
                    else if (v->isInt())
                        r.hint[key] = std::to_string(*v->integer());
                    else
                        r.hint[key] = "null";
                }
                if (!event.exceptions.empty()) r.what = event.exceptions.back().value.value_or("");
                std::lock_guard lock(mutex_);
                reports_.push_back(std::move(r));
                return std::nullopt;
            };
        }).ignore();
    }
    ~Reports() { platform::sentry::Sentry::close(); }
    std::vector<Report> all() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
};

inline std::shared_ptr<quorvane::VexoInstance> apiClient(testing_api::FakeSession& session, const std::string& baseUrl) {
    quorvane::ApiConfig config;
    config.apiBaseUrl = baseUrl;
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    if (!session.bearer) session.bearer = "member-token";
    quorvane::PollEtagInterceptor::instance()->clear();
    return quorvane::VexoInstance::create(session.hooks(), std::nullopt, config);
}

inline std::shared_ptr<quorvane::AssistantServiceClient> assistantClient(const quorvane::testing::LoopbackServer& server) {
    return std::make_shared<quorvane::AssistantServiceClient>(
        grpc::CreateChannel("127.0.0.1:" + std::to_string(server.port()), grpc::InsecureChannelCredentials()));
}

// Runs the loop until `done` holds; the servers answer on their own threads,
// and the client's pauses pass on the loop's virtual clock.
template <class Done>
bool runUntil(platform::TestEventLoop& loop, Done done, int rounds = 1500) {
    const std::function<bool()> test = done;
    for (int i = 0; i < rounds && !test(); ++i) {
        if (loop.runUntil(test, std::chrono::milliseconds(20))) break;
        if (loop.pendingTimers() > 0) loop.advanceOpen(std::chrono::milliseconds(20));
    }
    return test();
}

template <class T>
bool settle(platform::TestEventLoop& loop, const platform::Future<T>& f) {
    return runUntil(loop, [&] { return f.isReady(); });
}

// What a text or byte stream gave until it ended.
struct Collected {
    std::vector<std::string> pieces;
    std::exception_ptr error;
    bool done = false;
    bool ended() const { return done || error; }
    std::string joined() const {
        std::string s;
        for (const auto& p : pieces) s += p;
        return s;
    }
};

inline std::shared_ptr<Collected> collect(const platform::Stream<std::string>& stream, platform::StreamSubscription* sub = nullptr) {
    auto c = std::make_shared<Collected>();
    auto s = stream.listen([c](const std::string& p) { c->pieces.push_back(p); },
                           [c](std::exception_ptr e) { c->error = e; }, [c] { c->done = true; });
    if (sub) *sub = s;
    return c;
}

template <class E>
std::optional<E> exceptionAs(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// A server-sent-event answer for the stream paths: `body` at once, or an
// endless run of tokens when `endless` (counting writes, noting the end).
struct SseServer {
    testing_http::LoopbackServer http;
    std::mutex mutex;
    std::string body = "data: {\"type\":\"token\",\"content\":\"rest\"}\n\ndata: {\"type\":\"done\"}\n\n";
    int status = 200;
    std::string contentType = "text/event-stream";
    bool endless = false;
    std::atomic<int> endlessWrites{0};
    std::atomic<bool> closed{false};
    std::vector<Json> bodies;

    SseServer() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            bodies.push_back(Json::parse(req.body, nullptr, false));
            res.status = status;
            if (!endless) {
                res.set_content(body, contentType);
                return;
            }
            res.set_chunked_content_provider(
                "text/event-stream",
                [this](std::size_t, httplib::DataSink& sink) {
                    const std::string frame = "data: {\"type\":\"token\",\"content\":\"t\"}\n\n";
                    if (endlessWrites > 20000 || !sink.write(frame.data(), frame.size())) return false;
                    ++endlessWrites;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    return true;
                },
                [this](bool) { closed = true; });
        };
        http.server().Post("/ai/chat/messages/stream", handler);
        http.server().Post("/ai/case-chat/stream", handler);
        http.server().Post("/other/stream", handler);
        http.start();
    }
};

// A loopback HTTP server answering each "METHOD /path" as told (200 {} for
// the others), keeping every request's target and body.
struct Answer {
    int status = 200;
    std::string body = "{}";
    std::string contentType = "application/json";
};

class ScriptedHttp {
public:
    ScriptedHttp() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            seen_.push_back(req.method + " " + req.target);
            bodies_.push_back(req.body.empty() ? Json() : Json::parse(req.body, nullptr, false));
            Answer a;
            auto it = answers_.find(req.method + " " + req.path);
            if (it != answers_.end()) a = it->second;
            res.status = a.status;
            if (!a.body.empty()) res.set_content(a.body, a.contentType);
        };
        http.server().Get(".*", handler);
        http.server().Post(".*", handler);
        http.server().Patch(".*", handler);
        http.server().Delete(".*", handler);
        http.start();
    }
    void answer(const std::string& route, Answer a) {
        std::lock_guard lock(mutex_);
        answers_[route] = std::move(a);
    }
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // The last body; null when it had none.
    Json lastBody() {
        std::lock_guard lock(mutex_);
        return bodies_.empty() ? Json() : bodies_.back();
    }

    testing_http::LoopbackServer http;

private:
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<std::string> seen_;
    std::vector<Json> bodies_;
};

}  // namespace assistant_test
