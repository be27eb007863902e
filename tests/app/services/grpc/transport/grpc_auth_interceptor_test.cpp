// The bearer layer against a real server over TLS: the token on each call,
// one refresh and one replay on UNAUTHENTICATED within what is left of the
// deadline (on the loop's virtual clock), the end of the session when the
// refresh is refused, and calls that are never refreshed.
#include "app/services/grpc/transport/grpc_auth_interceptor.h"

#include "app/api/session_expired_exception.h"
#include "app/services/grpc/contract/chat_service_client.h"
#include "app/services/grpc/contract/chat_stream_service_client.h"
#include "app/services/grpc/dispatch/grpc_shadow_call.h"
#include "platform/async/call_context.h"
#include "platform/state/providers.h"
#include "tests/app/services/grpc/transport/transport_fixture.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::expectAbout;

constexpr const char* kListPath = "/vorn.v1.ChatService/ListChatRooms";

struct Failure {
    enum class Kind { none, status, sessionExpired, other } kind = Kind::none;
    GrpcStatusCode code = GrpcStatusCode::ok;
    std::string message;
};

template <class T>
Failure failureOf(const platform::Future<T>& f) {
    Failure out;
    if (!f.hasError()) return out;
    try {
        std::rethrow_exception(f.error());
    } catch (const GrpcStatusError& e) {
        out = {Failure::Kind::status, e.code(), e.message()};
    } catch (const SessionExpiredException& e) {
        out = {Failure::Kind::sessionExpired, GrpcStatusCode::ok, e.path()};
    } catch (const std::exception& e) {
        out = {Failure::Kind::other, GrpcStatusCode::ok, e.what()};
    }
    return out;
}

class GrpcAuthInterceptorTest : public testing::TransportTest {
protected:
    platform::Future<vorn::v1::ListChatRoomsResponse> list() {
        auto client = channels()->client<ChatServiceClient>();
        EXPECT_TRUE(client);
        return client->listChatRooms({});
    }
    std::vector<std::string> bearersSeen() {
        std::vector<std::string> out;
        for (const auto& s : log.calls("ListChatRooms")) out.push_back(s.header("authorization"));
        return out;
    }
};

TEST_F(GrpcAuthInterceptorTest, UnauthenticatedRefreshesOnceAndReplaysWithTheNewBearer) {
    chat.accept("fresh");
    auto f = list();
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue()) << failureOf(f).message;
    EXPECT_EQ(f.get().next_page_token(), "t2");
    EXPECT_EQ(session.refreshes, 1);
    EXPECT_EQ(session.cleared, 0);
    EXPECT_EQ(bearersSeen(), (std::vector<std::string>{"Bearer stale", "Bearer fresh"}));
}

TEST_F(GrpcAuthInterceptorTest, TheReplayRunsWithWhatIsLeftOfTheDeadline) {
    chat.accept("fresh");
    session.refreshTakes = 5s;
    auto f = list();
    loop.runUntilIdle();
    EXPECT_FALSE(f.isReady());
    loop.advance(5s);
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue()) << failureOf(f).message;
    auto calls = log.calls("ListChatRooms");
    ASSERT_EQ(calls.size(), 2u);
    expectAbout(calls[0].remaining(), 20s);
    expectAbout(calls[1].remaining(), 15s);
}

TEST_F(GrpcAuthInterceptorTest, NoReplayWhenTheDeadlineIsSpentDuringTheRefresh) {
    chat.accept("fresh");
    session.refreshTakes = 21s;
    auto f = list();
    loop.runUntilIdle();
    loop.advance(21s);
    loop.runUntilIdle();
    Failure failure = failureOf(f);
    EXPECT_EQ(failure.kind, Failure::Kind::status);
    EXPECT_EQ(failure.code, GrpcStatusCode::deadlineExceeded);
    EXPECT_EQ(failure.message, "Deadline exceeded");
    EXPECT_EQ(session.refreshes, 1);
    EXPECT_EQ(session.cleared, 0);
    EXPECT_EQ(log.calls("ListChatRooms").size(), 1u);
}

TEST_F(GrpcAuthInterceptorTest, ACallWithoutATimeoutIsReplayedWithoutOne) {
    chat.accept("fresh");
    auto interceptor = platform::read(makeContainer(), grpcAuthInterceptorProvider);
    ChatServiceClient client(channels()->channel(), CallOptions{}, {interceptor});
    auto f = client.listChatRooms({});
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue()) << failureOf(f).message;
    auto calls = log.calls("ListChatRooms");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].deadline.has_value());
    EXPECT_FALSE(calls[1].deadline.has_value());
    EXPECT_EQ(calls[1].header("authorization"), "Bearer fresh");
}

TEST_F(GrpcAuthInterceptorTest, WhatTheCallerGetsWhenTheRefreshDoesNotGiveAToken) {
    struct Row {
        const char* name;
        bool answer;
        bool throws;
        bool unavailable;
        std::optional<std::string> tokenAfter;
        Failure::Kind kind;
        GrpcStatusCode code;
        std::string message;
        int cleared;
        std::size_t reports;
    };
    const std::vector<Row> rows = {
        {"refused", false, false, false, "fresh", Failure::Kind::sessionExpired, GrpcStatusCode::ok, kListPath, 1, 0},
        {"throws", false, true, false, "fresh", Failure::Kind::sessionExpired, GrpcStatusCode::ok, kListPath, 1, 0},
        {"backend unavailable for the refresh", false, false, true, "fresh", Failure::Kind::status,
         GrpcStatusCode::unavailable, "token refresh unavailable", 0, 0},
        {"renewed without a token", true, false, false, std::nullopt, Failure::Kind::sessionExpired,
         GrpcStatusCode::ok, kListPath, 1, 1},
        {"renewed with an empty token", true, false, false, "", Failure::Kind::sessionExpired, GrpcStatusCode::ok,
         kListPath, 1, 1},
    };
    chat.accept("fresh");
    makeContainer();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        session.token = "stale";
        session.refreshAnswer = row.answer;
        session.refreshThrows = row.throws;
        session.refreshUnavailable = row.unavailable;
        session.tokenAfterRefresh = row.tokenAfter;
        session.cleared = 0;
        session.refreshes = 0;
        session.reports.clear();
        std::size_t before = log.calls("ListChatRooms").size();

        auto f = list();
        loop.runUntilIdle();
        Failure failure = failureOf(f);
        EXPECT_EQ(failure.kind, row.kind);
        EXPECT_EQ(failure.code, row.code);
        EXPECT_EQ(failure.message, row.message);
        EXPECT_EQ(session.refreshes, 1);
        EXPECT_EQ(session.cleared, row.cleared);
        ASSERT_EQ(session.reports.size(), row.reports);
        if (row.reports) {
            EXPECT_EQ(session.reports[0], RestSessionHooks::AuthFailure::malformedResponse);
        }
        // Never a replay without a new token.
        EXPECT_EQ(log.calls("ListChatRooms").size(), before + 1);
    }
}

TEST_F(GrpcAuthInterceptorTest, ASecondUnauthenticatedReachesTheCallerWithoutASecondRefresh) {
    chat.accept("someone-else");
    auto f = list();
    loop.runUntilIdle();
    Failure failure = failureOf(f);
    EXPECT_EQ(failure.kind, Failure::Kind::status);
    EXPECT_EQ(failure.code, GrpcStatusCode::unauthenticated);
    EXPECT_EQ(session.refreshes, 1);
    EXPECT_EQ(session.cleared, 0);
    EXPECT_EQ(bearersSeen(), (std::vector<std::string>{"Bearer stale", "Bearer fresh"}));
}

TEST_F(GrpcAuthInterceptorTest, WithoutATokenTheCallCarriesNoBearerAndIsNeverReplayed) {
    chat.accept("fresh");
    session.token = std::nullopt;
    auto f = list();
    session.token = "";
    auto g = list();
    loop.runUntilIdle();
    EXPECT_EQ(failureOf(f).code, GrpcStatusCode::unauthenticated);
    EXPECT_EQ(failureOf(g).code, GrpcStatusCode::unauthenticated);
    EXPECT_EQ(session.refreshes, 0);
    auto calls = log.calls("ListChatRooms");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].has("authorization"));
    EXPECT_FALSE(calls[1].has("authorization"));
}

TEST_F(GrpcAuthInterceptorTest, AShadowCallNeitherRefreshesNorEndsTheSession) {
    chat.accept("fresh");
    session.refreshAnswer = false;
    auto client = channels()->client<ChatServiceClient>();
    ASSERT_TRUE(client);
    platform::Future<vorn::v1::ListChatRoomsResponse> f;
    {
        platform::CallContext::Scope shadow(grpcShadowCallContext());
        f = client->listChatRooms({});
    }
    loop.runUntilIdle();
    EXPECT_EQ(failureOf(f).code, GrpcStatusCode::unauthenticated);
    EXPECT_EQ(session.refreshes, 0);
    EXPECT_EQ(session.cleared, 0);
    EXPECT_EQ(bearersSeen(), (std::vector<std::string>{"Bearer stale"}));
}

TEST_F(GrpcAuthInterceptorTest, AStreamCarriesTheBearerAndIsNeverRefreshed) {
    auto client = channels()->client<ChatStreamServiceClient>();
    ASSERT_TRUE(client);
    std::exception_ptr error;
    bool done = false;
    auto sub = client->streamUnreadCounts({}).listen([](const vorn::v1::StreamUnreadCountsResponse&) {},
                                                     [&](std::exception_ptr e) { error = e; }, [&] { done = true; });
    loop.runUntilIdle();
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const GrpcStatusError& e) {
        EXPECT_EQ(e.code(), GrpcStatusCode::unauthenticated);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(session.refreshes, 0);
    EXPECT_EQ(session.cleared, 0);
    auto calls = log.calls("StreamUnreadCounts");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].header("authorization"), "Bearer stale");
    EXPECT_EQ(calls[0].header("x-quorvane-errors"), "status");
}

TEST_F(GrpcAuthInterceptorTest, ACallThatOutlivesItsSessionIsNotReplayedUnderTheNextOne) {
    // The member signs out and another signs in while the refresh runs: the
    // old call must not run with the new member's token, nor end the new
    // session.
    chat.accept("other-member");
    session.refreshAnswer = true;
    session.tokenAfterRefresh = "other-member";
    session.whileRefreshing = [this] { ++session.generation; };
    auto f = list();
    loop.runUntilIdle();
    Failure failure = failureOf(f);
    EXPECT_EQ(failure.kind, Failure::Kind::sessionExpired);
    EXPECT_EQ(failure.message, kListPath);
    EXPECT_EQ(session.cleared, 0);
    EXPECT_EQ(bearersSeen(), (std::vector<std::string>{"Bearer stale"}));
}

TEST_F(GrpcAuthInterceptorTest, ConcurrentCallsEachAskTheSessionForTheSharedRefresh) {
    chat.accept("fresh");
    auto a = list();
    auto b = list();
    loop.runUntilIdle();
    EXPECT_TRUE(a.hasValue());
    EXPECT_TRUE(b.hasValue());
    // Single flight belongs to the session service; each call asks once.
    EXPECT_EQ(session.refreshes, 2);
    EXPECT_EQ(log.calls("ListChatRooms").size(), 4u);
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// The end of a session cancels its calls and streams: each carries the
// session's token joined with its own.
TEST(GrpcSessionEnd, CallsAndStreamsOfTheEndingSessionAreCancelled) {
    platform::TestEventLoop loop;
    platform::CancelToken session;
    GrpcAuthInterceptor interceptor(
        RealtimeAuth{}, nullptr, [] { return std::uint64_t(1); }, [&] { return session; });
    std::optional<platform::CancelToken> unaryToken, streamToken, ownToken;
    platform::Promise<GrpcReply> answer;
    GrpcCall withOwn;
    platform::CancelToken own;
    withOwn.cancelToken = own;
    auto pending = interceptor.interceptUnary(GrpcCall{}, [&](GrpcCall c) {
        unaryToken = c.cancelToken;
        return answer.future();
    });
    auto stream = interceptor.interceptStreaming(GrpcCall{}, [&](GrpcCall c) {
        streamToken = c.cancelToken;
        return platform::Stream<std::string>();
    });
    auto mine = interceptor.interceptUnary(withOwn, [&](GrpcCall c) {
        ownToken = c.cancelToken;
        return platform::Future<GrpcReply>::ready(GrpcReply("done"));
    });
    ASSERT_TRUE(unaryToken && streamToken && ownToken);
    // The caller's own cancel still reaches its call.
    own.cancel("closed by the page");
    EXPECT_TRUE(ownToken->isCancelled());
    EXPECT_FALSE(unaryToken->isCancelled());

    session.cancel("session ended");
    EXPECT_TRUE(unaryToken->isCancelled());
    EXPECT_TRUE(streamToken->isCancelled());
    answer.setValue(GrpcReply("late"));
    loop.runUntilIdle();
    EXPECT_TRUE(pending.isReady());
}

}  // namespace
}  // namespace quorvane
