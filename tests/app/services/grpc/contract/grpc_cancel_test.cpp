// Calls stopped through their cancel token, against real gRPC servers on
// loopback: the server's call is cancelled and the caller sees a
// cancellation with the token's reason.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/services/grpc/contract/chat_service_client.h"
#include "app/services/grpc/contract/feed_stream_service_client.h"
#include "app/services/grpc/contract/grpc_cancelled_error.h"
#include "app/services/grpc/contract/grpc_channel_factory.h"
#include "app/services/grpc/contract/grpc_client.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "vorn/v1/chat_service.grpc.pb.h"
#include "vorn/v1/realtime.grpc.pb.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

// Signals once, from gRPC's threads.
struct Signal {
    std::atomic<bool> set{false};
    std::promise<void> promise;
    std::shared_future<void> future = promise.get_future().share();
    void raise() {
        if (!set.exchange(true)) promise.set_value();
    }
    bool waitFor(std::chrono::seconds bound) const { return future.wait_for(bound) == std::future_status::ready; }
};

// Takes the call and answers only when the client goes away.
class HangingChatServer final : public vorn::v1::ChatService::CallbackService {
public:
    Signal arrived;
    Signal cancelled;

    grpc::ServerUnaryReactor* GetChatRoom(grpc::CallbackServerContext*, const vorn::v1::GetChatRoomRequest*,
                                          vorn::v1::GetChatRoomResponse*) override {
        class Reactor final : public grpc::ServerUnaryReactor {
        public:
            explicit Reactor(HangingChatServer* s) : s_(s) { s_->arrived.raise(); }
            void OnCancel() override {
                s_->cancelled.raise();
                Finish(grpc::Status::CANCELLED);
            }
            void OnDone() override { delete this; }

        private:
            HangingChatServer* s_;
        };
        return new Reactor(this);
    }
};

// One heartbeat, then nothing until the client goes away.
class QuietFeedServer final : public vorn::v1::FeedStreamService::CallbackService {
public:
    Signal cancelled;

    grpc::ServerWriteReactor<vorn::v1::StreamFeedEventsResponse>* StreamFeedEvents(
        grpc::CallbackServerContext*, const vorn::v1::StreamFeedEventsRequest*) override {
        class Reactor final : public grpc::ServerWriteReactor<vorn::v1::StreamFeedEventsResponse> {
        public:
            explicit Reactor(Signal* cancelled) : cancelled_(cancelled) {
                frame_.mutable_heartbeat();
                StartWrite(&frame_);
            }
            void OnWriteDone(bool) override {}
            void OnCancel() override {
                cancelled_->raise();
                Finish(grpc::Status::CANCELLED);
            }
            void OnDone() override { delete this; }

        private:
            Signal* cancelled_;
            vorn::v1::StreamFeedEventsResponse frame_;
        };
        return new Reactor(&cancelled);
    }
};

std::shared_ptr<grpc::Channel> channelTo(const LoopbackServer& s) {
    return createGrpcChannel({s.plainOrigin(), true, ""}).channel;
}

std::optional<std::string> cancelReasonOf(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const GrpcCancelledError& c) {
        EXPECT_EQ(c.code(), GrpcStatusCode::cancelled);
        return c.reason();
    } catch (...) {
    }
    return std::nullopt;
}

class GrpcCancelTest : public ::testing::Test {
protected:
    platform::TestEventLoop loop;
    HangingChatServer chat;
    LoopbackServer server{{&chat}};
    ChatServiceClient client{channelTo(server)};
    platform::CancelToken token;
};

TEST_F(GrpcCancelTest, ATokenCancelsAUnaryCallWithItsReason) {
    CallOptions options;
    options.timeout = 60s;
    options.cancelToken = token;
    auto f = client.getChatRoom({}, options);
    ASSERT_TRUE(chat.arrived.waitFor(30s));
    token.cancel("member pressed stop");
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasError());
    EXPECT_EQ(cancelReasonOf(f.error()), "member pressed stop");
    EXPECT_TRUE(chat.cancelled.waitFor(30s));
}

TEST_F(GrpcCancelTest, AnAlreadyCancelledTokenSendsNothing) {
    token.cancel("too late");
    CallOptions options;
    options.cancelToken = token;
    auto f = client.getChatRoom({}, options);
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasError());
    EXPECT_EQ(cancelReasonOf(f.error()), "too late");
    EXPECT_FALSE(chat.arrived.set.load());
}

TEST(GrpcStreamCancelTest, ATokenCancelsAServerStream) {
    platform::TestEventLoop loop;
    QuietFeedServer feed;
    LoopbackServer server({&feed});
    FeedStreamServiceClient client(channelTo(server));
    platform::CancelToken token;
    CallOptions options;
    options.cancelToken = token;
    int frames = 0;
    std::exception_ptr error;
    auto sub = client.streamFeedEvents({}, options)
                   .listen([&](const vorn::v1::StreamFeedEventsResponse&) {
                       ++frames;
                       token.cancel("left the feed");
                   },
                           [&](std::exception_ptr e) { error = e; });
    loop.runUntilIdle();
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(cancelReasonOf(error), "left the feed");
    EXPECT_TRUE(feed.cancelled.waitFor(30s));
}

// A unary call and a stream still open when their loop is destroyed; the
// server then ends both on gRPC's threads. Their answers must not reach the
// gone loop (freed memory) nor release gRPC's objects on gRPC's threads.
TEST(GrpcLoopGoneTest, CallsThatEndAfterTheirLoopIsGoneAreKeptNotPosted) {
    HangingChatServer chat;
    QuietFeedServer feed;
    auto server = std::make_unique<LoopbackServer>(std::vector<grpc::Service*>{&chat, &feed});
    auto channel = channelTo(*server);
    const std::size_t keptBefore = grpcCallsKeptAfterTheirLoop();
    {
        auto loop = std::make_unique<platform::TestEventLoop>();
        CallOptions options;
        options.timeout = 60s;
        ChatServiceClient chats(channel);
        auto answer = chats.getChatRoom({}, options);
        ASSERT_TRUE(chat.arrived.waitFor(30s));
        FeedStreamServiceClient feeds(channel);
        auto frames = feeds.streamFeedEvents({}, options);
        loop.reset();
    }
    server.reset();
    // Bounded wait for gRPC's threads, not a timer.
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (grpcCallsKeptAfterTheirLoop() < keptBefore + 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_GE(grpcCallsKeptAfterTheirLoop(), keptBefore + 2) << "the unary answer and the stream's end";
}

TEST(GrpcCallOptionsTest, MergeKeepsTheCallsToken) {
    platform::CancelToken a, b;
    CallOptions defaults;
    defaults.cancelToken = a;
    CallOptions call;
    EXPECT_EQ(mergeCallOptions(defaults, call).cancelToken, a);
    call.cancelToken = b;
    EXPECT_EQ(mergeCallOptions(defaults, call).cancelToken, b);
}

}  // namespace
}  // namespace quorvane
