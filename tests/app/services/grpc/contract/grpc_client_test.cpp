// Service clients against a real gRPC server on loopback: defaults and
// per-call options on the wire, interceptors, failures, server streams.
#include "app/services/grpc/contract/grpc_client.h"

#include <grpcpp/channel.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "app/services/grpc/contract/chat_service_client.h"
#include "app/services/grpc/contract/chat_stream_service_client.h"
#include "app/services/grpc/contract/client_defaults.h"
#include "app/services/grpc/contract/error_info.h"
#include "app/services/grpc/contract/feed_stream_service_client.h"
#include "app/services/grpc/contract/grpc_channel_factory.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "vorn/v1/chat_service.grpc.pb.h"
#include "vorn/v1/realtime.grpc.pb.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

// What the server saw of one call.
struct Seen {
    std::multimap<std::string, std::string> metadata;
    std::optional<std::chrono::system_clock::time_point> deadline;  // none: no deadline
    std::chrono::system_clock::time_point arrived;
    std::string token;

    std::string header(const std::string& key) const {
        auto it = metadata.find(key);
        return it == metadata.end() ? std::string() : it->second;
    }
    std::chrono::milliseconds remaining() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - arrived);
    }
};

class Recorder {
public:
    void record(const grpc::ServerContextBase& ctx, std::string token) {
        Seen s;
        for (const auto& [k, v] : ctx.client_metadata())
            s.metadata.emplace(std::string(k.data(), k.size()), std::string(v.data(), v.size()));
        s.arrived = std::chrono::system_clock::now();
        if (ctx.deadline() != std::chrono::system_clock::time_point::max()) s.deadline = ctx.deadline();
        s.token = std::move(token);
        std::lock_guard<std::mutex> lock(m_);
        calls_.push_back(std::move(s));
    }
    std::vector<Seen> calls() {
        std::lock_guard<std::mutex> lock(m_);
        return calls_;
    }

private:
    std::mutex m_;
    std::vector<Seen> calls_;
};

class ChatServer final : public vorn::v1::ChatService::Service {
public:
    Recorder seen;

    grpc::Status ListChatRooms(grpc::ServerContext* ctx, const vorn::v1::ListChatRoomsRequest* req,
                               vorn::v1::ListChatRoomsResponse* resp) override {
        seen.record(*ctx, req->page_token());
        if (req->page_token() == "missing") {
            return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such page",
                                encodeStatusDetails(GrpcStatusCode::notFound, "no such page",
                                                    {{"not_found", "api.quorvane.test", {}}}));
        }
        if (req->page_token() == "auth") {
            auto it = ctx->client_metadata().find("authorization");
            if (it == ctx->client_metadata().end() || it->second != "Bearer fresh")
                return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "token expired");
        }
        auto* s = resp->add_rooms();
        s->mutable_room()->set_id("c1");
        s->add_member_user_ids("me");
        resp->set_next_page_token(req->page_token().rfind("echo-", 0) == 0 ? req->page_token() : "t2");
        return grpc::Status::OK;
    }
};

// Answers GetChatRoom only when the call is cancelled (its deadline passed).
class SilentChatServer final : public vorn::v1::ChatService::CallbackService {
public:
    grpc::ServerUnaryReactor* GetChatRoom(grpc::CallbackServerContext*, const vorn::v1::GetChatRoomRequest*,
                                          vorn::v1::GetChatRoomResponse*) override {
        class Reactor final : public grpc::ServerUnaryReactor {
        public:
            void OnCancel() override { Finish(grpc::Status::CANCELLED); }
            void OnDone() override { delete this; }
        };
        return new Reactor;
    }
};

class StreamServer final : public vorn::v1::ChatStreamService::Service {
public:
    Recorder seen;

    grpc::Status StreamChatEvents(grpc::ServerContext* ctx, const vorn::v1::StreamChatEventsRequest* req,
                                  grpc::ServerWriter<vorn::v1::StreamChatEventsResponse>* writer) override {
        seen.record(*ctx, req->has_cursor() ? req->cursor() : "<none>");
        for (int i = 1; i <= 3; ++i) {
            vorn::v1::StreamChatEventsResponse frame;
            frame.set_cursor("cur-" + std::to_string(i));
            if (i == 2)
                frame.mutable_message_created()->set_chat_id("c1");
            else
                frame.mutable_heartbeat();
            writer->Write(frame);
            if (req->cursor() == "fail") return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "not yours");
        }
        return grpc::Status::OK;
    }
};

// Sends one heartbeat, then waits for the client to go away.
class EndlessFeedServer final : public vorn::v1::FeedStreamService::CallbackService {
public:
    // Set once the client has gone away.
    struct Cancelled {
        std::atomic<bool> set{false};
        std::promise<void> promise;
        void signal() {
            if (!set.exchange(true)) promise.set_value();
        }
    } cancelled;

    grpc::ServerWriteReactor<vorn::v1::StreamFeedEventsResponse>* StreamFeedEvents(
        grpc::CallbackServerContext*, const vorn::v1::StreamFeedEventsRequest*) override {
        class Reactor final : public grpc::ServerWriteReactor<vorn::v1::StreamFeedEventsResponse> {
        public:
            explicit Reactor(Cancelled* cancelled) : cancelled_(cancelled) {
                frame_.mutable_heartbeat();
                StartWrite(&frame_);
            }
            void OnWriteDone(bool) override {}
            void OnCancel() override {
                cancelled_->signal();
                Finish(grpc::Status::CANCELLED);
            }
            void OnDone() override { delete this; }

        private:
            Cancelled* cancelled_;
            vorn::v1::StreamFeedEventsResponse frame_;
        };
        return new Reactor(&cancelled);
    }
};

// The deadline travels as a relative time-out that gRPC rounds up to a
// coarser unit, and the server sees it only once the call has connected,
// which a loaded machine stretches to seconds: a second over, three under.
void expectAbout(std::chrono::milliseconds seen, std::chrono::milliseconds timeout) {
    EXPECT_GT(seen, timeout - 3s) << seen.count() << " ms";
    EXPECT_LE(seen, timeout + 1s);
}

template <class T>
GrpcStatusError failureOf(const platform::Future<T>& f) {
    EXPECT_TRUE(f.isReady());
    try {
        f.get();
    } catch (const GrpcStatusError& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not a gRPC status: " << e.what();
        return GrpcStatusError(GrpcStatusCode::ok, "");
    }
    ADD_FAILURE() << "the call succeeded";
    return GrpcStatusError(GrpcStatusCode::ok, "");
}

template <class T>
struct Collected {
    std::vector<T> frames;
    std::exception_ptr error;
    bool done = false;
    platform::StreamSubscription subscription;
};

template <class T>
std::shared_ptr<Collected<T>> collect(const platform::Stream<T>& stream) {
    auto c = std::make_shared<Collected<T>>();
    c->subscription = stream.listen([c](const T& v) { c->frames.push_back(v); },
                                    [c](std::exception_ptr e) { c->error = e; }, [c]() { c->done = true; });
    return c;
}

GrpcStatusCode codeOf(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const GrpcStatusError& s) {
        return s.code();
    } catch (...) {
    }
    return GrpcStatusCode::ok;
}

class GrpcClientTest : public ::testing::Test {
protected:
    std::shared_ptr<grpc::Channel> channelTo(const LoopbackServer& s) {
        return createGrpcChannel({s.plainOrigin(), true, ""}).channel;
    }

    platform::TestEventLoop loop;
    ChatServer chat;
    StreamServer streams;
    LoopbackServer server{{&chat, &streams}};
    std::shared_ptr<grpc::Channel> channel = channelTo(server);
};

TEST_F(GrpcClientTest, AUnaryCallCarriesTheFeatureDefaults) {
    ASSERT_TRUE(server.running());
    auto client = makeFeatureClient<ChatServiceClient>(channel, {});
    vorn::v1::ListChatRoomsRequest req;
    req.set_page_size(200);
    auto f = client.listChatRooms(req);
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    EXPECT_EQ(f.get().rooms(0).room().id(), "c1");
    EXPECT_EQ(f.get().next_page_token(), "t2");

    auto calls = chat.seen.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].header("x-quorvane-errors"), "status");
    EXPECT_EQ(calls[0].header("authorization"), "");
    ASSERT_TRUE(calls[0].deadline.has_value());
    expectAbout(calls[0].remaining(), 20s);
}

TEST_F(GrpcClientTest, PerCallMetadataKeepsTheDefaultTimeoutAndALongerTimeoutReplacesIt) {
    auto client = makeFeatureClient<ChatServiceClient>(channel, {});
    CallOptions metadataOnly;
    metadataOnly.metadata["x-request-id"] = "r1";
    auto a = client.listChatRooms({}, metadataOnly);
    auto b = client.listChatRooms({}, assistantCallOptions());
    loop.runUntilIdle();
    ASSERT_TRUE(a.hasValue());
    ASSERT_TRUE(b.hasValue());
    auto calls = chat.seen.calls();
    ASSERT_EQ(calls.size(), 2u);
    std::sort(calls.begin(), calls.end(), [](const Seen& x, const Seen& y) { return x.remaining() < y.remaining(); });
    EXPECT_EQ(calls[0].header("x-request-id"), "r1");
    EXPECT_EQ(calls[0].header("x-quorvane-errors"), "status");
    expectAbout(calls[0].remaining(), 20s);
    expectAbout(calls[1].remaining(), 615s);
}

TEST_F(GrpcClientTest, WithoutATimeoutThereIsNoDeadline) {
    ChatServiceClient client(channel);
    auto f = client.listChatRooms({});
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    auto calls = chat.seen.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].deadline.has_value());
    EXPECT_EQ(calls[0].header("x-quorvane-errors"), "");
}

TEST_F(GrpcClientTest, AStatusFailureCarriesItsErrorInfo) {
    auto client = makeFeatureClient<ChatServiceClient>(channel, {});
    vorn::v1::ListChatRoomsRequest req;
    req.set_page_token("missing");
    auto f = client.listChatRooms(req);
    loop.runUntilIdle();
    auto error = failureOf(f);
    EXPECT_EQ(error.code(), GrpcStatusCode::notFound);
    EXPECT_EQ(error.message(), "no such page");
    EXPECT_EQ(errorInfoReason(error, "api.quorvane.test"), "not_found");
}

// Calls in flight together share the module's one completion queue: each
// gets its own answer or failure, on the loop's thread.
TEST_F(GrpcClientTest, CallsInFlightTogetherEachGetTheirOwnAnswer) {
    auto client = makeFeatureClient<ChatServiceClient>(channel, {});
    const auto loopThread = std::this_thread::get_id();
    std::vector<platform::Future<std::string>> answers;
    for (int i = 0; i < 40; ++i) {
        vorn::v1::ListChatRoomsRequest req;
        req.set_page_token(i % 7 == 3 ? "missing" : "echo-" + std::to_string(i));
        auto f = client.listChatRooms(req).then([loopThread](const vorn::v1::ListChatRoomsResponse& r) {
            EXPECT_EQ(std::this_thread::get_id(), loopThread);
            return r.next_page_token();
        });
        answers.push_back(std::move(f));
    }
    loop.runUntilIdle();
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(answers[i].isReady());
        if (i % 7 == 3)
            EXPECT_EQ(failureOf(answers[i]).code(), GrpcStatusCode::notFound);
        else
            EXPECT_EQ(answers[i].get(), "echo-" + std::to_string(i));
    }
}

TEST_F(GrpcClientTest, AnUnreachableServerFailsAsUnavailable) {
    auto closed = createGrpcChannel({"http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()), true, ""});
    ASSERT_TRUE(closed);
    auto client = makeFeatureClient<ChatServiceClient>(closed.channel, {});
    auto f = client.listChatRooms({});
    loop.runUntilIdle();
    EXPECT_EQ(failureOf(f).code(), GrpcStatusCode::unavailable);
}

TEST_F(GrpcClientTest, APassedDeadlineFailsTheCall) {
    // The one test on real time: a short deadline against a server that
    // never answers by itself.
    SilentChatServer silent;
    LoopbackServer quiet({&silent});
    ChatServiceClient client(channelTo(quiet));
    auto f = client.getChatRoom({}, CallOptions{100ms, {}});
    loop.runUntilIdle();
    EXPECT_EQ(failureOf(f).code(), GrpcStatusCode::deadlineExceeded);
}

TEST_F(GrpcClientTest, WithoutAChannelTheCallFailsAtOnce) {
    ChatServiceClient client(nullptr);
    auto f = client.listChatRooms({});
    loop.runUntilIdle();
    auto error = failureOf(f);
    EXPECT_EQ(error.code(), GrpcStatusCode::unimplemented);
    EXPECT_EQ(error.message(), "no gRPC channel");
}

class TagInterceptor : public GrpcClientInterceptor {
public:
    TagInterceptor(std::string tag, std::vector<std::string>* order) : tag_(std::move(tag)), order_(order) {}
    platform::Future<GrpcReply> interceptUnary(GrpcCall call, const UnaryInvoker& next) override {
        order_->push_back(tag_);
        call.metadata["x-order"] += tag_;
        return next(std::move(call));
    }
    platform::Stream<std::string> interceptStreaming(GrpcCall call, const StreamInvoker& next) override {
        order_->push_back("stream:" + tag_);
        call.metadata["x-order"] += tag_;
        return next(std::move(call));
    }

private:
    std::string tag_;
    std::vector<std::string>* order_;
};

TEST_F(GrpcClientTest, InterceptorsSeeEveryCallInListOrder) {
    std::vector<std::string> order;
    GrpcInterceptors interceptors{std::make_shared<TagInterceptor>("a", &order),
                                  std::make_shared<TagInterceptor>("b", &order)};
    ChatServiceClient unary(channel, featureClientDefaults(), interceptors);
    auto f = unary.listChatRooms({});
    ChatStreamServiceClient streaming(channel, {}, interceptors);
    auto c = collect(streaming.streamChatEvents({}));
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    EXPECT_TRUE(c->done);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "stream:a", "stream:b"}));
    ASSERT_EQ(chat.seen.calls().size(), 1u);
    EXPECT_EQ(chat.seen.calls()[0].header("x-order"), "ab");
    ASSERT_EQ(streams.seen.calls().size(), 1u);
    EXPECT_EQ(streams.seen.calls()[0].header("x-order"), "ab");
}

// Refreshes once on UNAUTHENTICATED and replays with what is left of the
// deadline, like the authentication interceptor.
class RefreshOnce : public GrpcClientInterceptor {
public:
    platform::Future<GrpcReply> interceptUnary(GrpcCall call, const UnaryInvoker& next) override {
        call.metadata["authorization"] = "Bearer stale";
        return next(call).catchError([call, next](std::exception_ptr e) mutable -> platform::Future<GrpcReply> {
            try {
                std::rethrow_exception(e);
            } catch (const GrpcStatusError& s) {
                if (s.code() != GrpcStatusCode::unauthenticated) throw;
            }
            call.metadata["authorization"] = "Bearer fresh";
            return next(call);
        });
    }
};

TEST_F(GrpcClientTest, AnInterceptorMayReplayACallAfterItsClientIsGone) {
    platform::Future<vorn::v1::ListChatRoomsResponse> f;
    {
        auto client = makeFeatureClient<ChatServiceClient>(channel, {std::make_shared<RefreshOnce>()});
        vorn::v1::ListChatRoomsRequest req;
        req.set_page_token("auth");
        f = client.listChatRooms(req);
    }
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    auto calls = chat.seen.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].header("authorization"), "Bearer stale");
    EXPECT_EQ(calls[1].header("authorization"), "Bearer fresh");
    // One deadline for both: the replay runs with what is left of it.
    auto gap = std::chrono::abs(*calls[1].deadline - *calls[0].deadline);
    EXPECT_LT(gap, 500ms);
}

class GarbageInterceptor : public GrpcClientInterceptor {
public:
    platform::Future<GrpcReply> interceptUnary(GrpcCall, const UnaryInvoker&) override {
        return platform::makeReadyFuture(GrpcReply(std::string("\xff\xff\xff", 3)));
    }
    platform::Stream<std::string> interceptStreaming(GrpcCall, const StreamInvoker&) override {
        platform::StreamController<std::string> c(platform::StreamController<std::string>::Kind::single);
        vorn::v1::StreamChatEventsResponse good;
        good.mutable_heartbeat();
        c.add(good.SerializeAsString());
        c.add(std::string("\xff\xff\xff", 3));
        c.add(good.SerializeAsString());
        c.close();
        return c.stream();
    }
};

TEST_F(GrpcClientTest, UndecodableResponsesFailWithAStatus) {
    GrpcInterceptors garbage{std::make_shared<GarbageInterceptor>()};
    ChatServiceClient unary(channel, {}, garbage);
    auto f = unary.listChatRooms({});
    ChatStreamServiceClient streaming(channel, {}, garbage);
    auto c = collect(streaming.streamChatEvents({}));
    loop.runUntilIdle();
    EXPECT_EQ(failureOf(f).code(), GrpcStatusCode::internal);
    EXPECT_EQ(c->frames.size(), 1u);
    EXPECT_EQ(codeOf(c->error), GrpcStatusCode::internal);
    EXPECT_TRUE(c->done);
}

TEST_F(GrpcClientTest, AServerStreamDeliversEveryFrameThenEnds) {
    ChatStreamServiceClient client(channel);
    vorn::v1::StreamChatEventsRequest req;
    req.set_cursor("from-here");
    auto c = collect(client.streamChatEvents(req, realtimeCallOptions("tok")));
    loop.runUntilIdle();
    ASSERT_EQ(c->frames.size(), 3u);
    EXPECT_EQ(c->frames[0].cursor(), "cur-1");
    EXPECT_EQ(c->frames[1].frame_case(), vorn::v1::StreamChatEventsResponse::kMessageCreated);
    EXPECT_EQ(c->frames[2].cursor(), "cur-3");
    EXPECT_FALSE(c->error);
    EXPECT_TRUE(c->done);
    auto calls = streams.seen.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].token, "from-here");
    EXPECT_EQ(calls[0].header("authorization"), "Bearer tok");
    EXPECT_FALSE(calls[0].deadline.has_value());
}

TEST_F(GrpcClientTest, AStreamWithoutCursorSendsNone) {
    ChatStreamServiceClient client(channel);
    auto c = collect(client.streamChatEvents({}));
    loop.runUntilIdle();
    EXPECT_TRUE(c->done);
    ASSERT_EQ(streams.seen.calls().size(), 1u);
    EXPECT_EQ(streams.seen.calls()[0].token, "<none>");
}

TEST_F(GrpcClientTest, AFailedStreamEndsWithItsStatus) {
    ChatStreamServiceClient client(channel);
    vorn::v1::StreamChatEventsRequest req;
    req.set_cursor("fail");
    auto c = collect(client.streamChatEvents(req));
    loop.runUntilIdle();
    EXPECT_EQ(c->frames.size(), 1u);
    EXPECT_EQ(codeOf(c->error), GrpcStatusCode::permissionDenied);
    EXPECT_TRUE(c->done);
}

TEST_F(GrpcClientTest, CancellingTheSubscriptionCancelsTheCall) {
    EndlessFeedServer feed;
    LoopbackServer endless({&feed});
    FeedStreamServiceClient client(channelTo(endless));
    auto c = std::make_shared<Collected<vorn::v1::StreamFeedEventsResponse>>();
    c->subscription = client.streamFeedEvents({}).listen([c](const vorn::v1::StreamFeedEventsResponse& frame) {
        c->frames.push_back(frame);
        c->subscription.cancel();  // enough after the first frame
    });
    auto serverSawCancel = feed.cancelled.promise.get_future();
    loop.runUntilIdle();  // returns only once the call has ended
    EXPECT_EQ(c->frames.size(), 1u);
    EXPECT_FALSE(c->done);
    // The server hears of it on its own threads; wait for that event (the
    // bound only keeps a broken build from hanging).
    EXPECT_EQ(serverSawCancel.wait_for(30s), std::future_status::ready);
}

}  // namespace
}  // namespace quorvane
