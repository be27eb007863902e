#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>

#include "app/api/auth_retry_interceptor.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/session_expired_exception.h"
#include "app/api/vexo_instance.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

using namespace platform;
using namespace quorvane;
using testing_api::FakeSession;
using testing_http::LoopbackServer;
using json = nlohmann::ordered_json;

namespace {

VexoException failureOf(TestEventLoop& loop, const Future<Response>& f) {
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasError());
    try {
        f.get();
    } catch (const VexoException& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not a VexoException: " << e.what();
    }
    return VexoException::unknown(RequestOptions{}, nullptr, "none");
}

void ok(httplib::Response& res, const std::string& body = "{}") { res.set_content(body, "application/json"); }

class VexoInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { PollEtagInterceptor::instance()->clear(); }

    ApiConfig config() {
        ApiConfig c;
        c.apiBaseUrl = server.url();
        c.oauthClientId = "11111111-2222-3333-4444-555555555555";
        return c;
    }
    std::shared_ptr<VexoInstance> instance(std::optional<std::string> base = {}) {
        return VexoInstance::create(session.hooks(), std::move(base), config());
    }
    // A stalling route answered only when the gate opens.
    void stallAt(const std::string& path) {
        server.server().Get(path, [this](const httplib::Request&, httplib::Response& res) {
            server.waitGate();
            ok(res);
        });
    }
    Options quick() {
        Options o;
        o.receiveTimeout = 150ms;
        return o;
    }

    TestEventLoop loop;
    FakeSession session;
    LoopbackServer server;
};

}  // namespace

TEST_F(VexoInstanceTest, EveryRequestCarriesTheSessionHeaders) {
    server.server().Post("/x", [](const httplib::Request&, httplib::Response& res) { ok(res); });
    server.start();
    session.bearer = "tok";
    session.appVersion = "1.4.0+77";
    auto vi = instance();
    Options o;
    o.contentType = "text/plain";
    auto f = vi->client()->post("/x", RequestData::text("hello"), {}, o);
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    auto seen = server.last();
    EXPECT_EQ(seen.header("Authorization"), "Bearer tok");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.header("X-Client-Id"), "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(seen.header("X-Quorvane-App-Version"), "1.4.0+77");
    // The request's token is the client's session's: it ends with it.
    std::optional<CancelToken> token = f.get().requestOptions.cancelToken;
    ASSERT_TRUE(token);
    EXPECT_FALSE(token->isCancelled());
    vi->cancelAllRequests("signed out");
    EXPECT_TRUE(token->isCancelled());
}

TEST_F(VexoInstanceTest, ABytesBodyKeepsTheTypeItsCallerSet) {
    server.server().Post("/x", [](const httplib::Request&, httplib::Response& res) { ok(res); });
    server.start();
    auto vi = instance();
    struct Case {
        RequestData body;
        std::optional<std::string> type;
        std::string sent;
    } cases[] = {
        {RequestData::bytes({1, 2, 3}), "application/octet-stream", "application/octet-stream"},
        {RequestData::bytes({1, 2, 3}), std::nullopt, "application/json"},
        {RequestData::text("x"), "application/octet-stream", "application/json"},
    };
    for (auto& c : cases) {
        Options o;
        o.contentType = c.type;
        auto f = vi->client()->post("/x", c.body, {}, o);
        loop.runUntilIdle();
        ASSERT_TRUE(f.hasValue());
        EXPECT_EQ(server.last().header("Content-Type"), c.sent) << c.type.value_or("none");
    }
    EXPECT_EQ(server.last().body, "x");
}

TEST_F(VexoInstanceTest, NoBearerWhenSignedOutOrDisplacedAndNoVersionUntilKnown) {
    server.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { ok(res); });
    server.start();
    auto vi = instance();
    auto a = vi->client()->get("/x");
    loop.runUntilIdle();
    EXPECT_FALSE(server.last().hasHeader("Authorization"));
    EXPECT_FALSE(server.last().hasHeader("X-Quorvane-App-Version"));
    session.bearer = "tok";
    session.latched = true;
    session.appVersion = "";
    auto b = vi->client()->get("/x");
    loop.runUntilIdle();
    EXPECT_FALSE(server.last().hasHeader("Authorization"));
    EXPECT_FALSE(server.last().hasHeader("X-Quorvane-App-Version"));
}

TEST_F(VexoInstanceTest, BearerGoesOnlyToTheClientsOwnOrigin) {
    LoopbackServer other;
    other.server().Get("/elsewhere", [](const httplib::Request&, httplib::Response& res) { ok(res); });
    other.start();
    server.start();
    session.bearer = "tok";
    auto vi = instance();
    auto f = vi->client()->get(other.url("/elsewhere"));
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    EXPECT_FALSE(other.last().hasHeader("Authorization"));
}

TEST_F(VexoInstanceTest, PlainHttpBaseThatIsNotLoopbackIsRefused) {
    server.start();
    session.bearer = "tok";
    auto vi = instance(std::string("http://api.example.invalid"));
    EXPECT_FALSE(vi->secureBase());
    auto e = failureOf(loop, vi->client()->get("/x"));
    EXPECT_EQ(e.type, VexoExceptionType::unknown);
    EXPECT_NE(e.message.find("neither https nor a loopback"), std::string::npos);
    EXPECT_TRUE(instance(std::string("https://api.example.com"))->secureBase());
    EXPECT_TRUE(instance(std::string("http://[::1]:8080"))->secureBase());
}

TEST_F(VexoInstanceTest, TimeoutsFollowLocalOrNormalBase) {
    struct Case {
        std::string base;
        Duration connect, send, receive;
    };
    for (const Case& c : {Case{"http://127.0.0.1:9999", 180s, 180s, 300s}, Case{"http://localhost", 180s, 180s, 300s},
                          Case{"https://api.example.com", 30s, 30s, 60s},
                          Case{"https://api.example.com/?h=127.0.0.1", 180s, 180s, 300s}}) {
        auto vi = instance(c.base);
        const auto& t = vi->client()->options().timeouts;
        EXPECT_EQ(t.connect, c.connect) << c.base;
        EXPECT_EQ(t.send, c.send) << c.base;
        EXPECT_EQ(t.receive, c.receive) << c.base;
    }
}

TEST_F(VexoInstanceTest, PlainClients) {
    auto pub = buildPublicVexo(config());
    EXPECT_EQ(pub->options().baseUrl, server.url());
    EXPECT_EQ(pub->options().timeouts.connect, Duration(30s));
    EXPECT_EQ(pub->options().timeouts.receive, Duration(60s));
    EXPECT_EQ(pub->options().timeouts.send, Duration(0));
    EXPECT_TRUE(pub->interceptors().empty());
    auto sso = buildSsoPublicVexo(config());
    EXPECT_EQ(sso->options().baseUrl, server.url() + "/sso");
    EXPECT_EQ(sso->options().headers.value("X-Client-Id"), "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(sso->options().headers.value("Content-Type"), "application/json");
    EXPECT_EQ(sso->options().timeouts.connect, Duration(15s));
    EXPECT_EQ(sso->options().timeouts.send, Duration(30s));
    EXPECT_EQ(sso->options().timeouts.receive, Duration(30s));
    EXPECT_EQ(ssoClientHeaders(config()), (std::map<std::string, std::string>{{"X-Client-Id", config().oauthClientId}}));
}

TEST_F(VexoInstanceTest, GetThatTimesOutIsSentThreeTimesWithBackoffOnTheLoopClock) {
    stallAt("/slow");
    server.start();
    auto vi = instance();
    auto f = vi->client()->get("/slow", {}, quick());
    loop.runUntilIdle();
    EXPECT_EQ(server.seenOnceReaching("/slow", 1), 1u);
    loop.advance(249ms);
    EXPECT_EQ(server.count("/slow"), 1u);
    loop.advance(1ms);
    EXPECT_EQ(server.seenOnceReaching("/slow", 2), 2u);
    loop.advance(499ms);
    EXPECT_EQ(server.count("/slow"), 2u);
    loop.advance(1ms);
    EXPECT_EQ(server.seenOnceReaching("/slow", 3), 3u);
    auto e = failureOf(loop, f);
    EXPECT_EQ(e.type, VexoExceptionType::receiveTimeout);
    EXPECT_EQ(extraInt(e.requestOptions.extra, "retryAttempt"), 2);
    ASSERT_EQ(session.apiErrors.size(), 1u);
    EXPECT_EQ(session.apiErrors[0].path, "/slow");
    EXPECT_EQ(session.apiErrors[0].method, "GET");
    EXPECT_EQ(session.apiErrors[0].status, 0);
}

TEST_F(VexoInstanceTest, RetryAfterDecidesTheWaitUpToFiveSeconds) {
    struct Case {
        std::string retryAfter;
        Duration wait;
    };
    for (const Case& c : {Case{"2", 2s}, Case{"120", 5s}, Case{"Wed, 21 Oct 2015 07:28:00 GMT", 250ms}}) {
        std::string path = "/busy" + std::to_string(c.wait.count());
        auto hits = std::make_shared<std::atomic<int>>(0);
        server.server().Get(path, [hits, c](const httplib::Request&, httplib::Response& res) {
            if (++*hits == 1) {
                res.status = 503;
                res.set_header("Retry-After", c.retryAfter);
                return;
            }
            ok(res, R"({"done":true})");
        });
    }
    server.start();
    auto vi = instance();
    for (const Case& c : {Case{"2", 2s}, Case{"120", 5s}, Case{"date", 250ms}}) {
        std::string path = "/busy" + std::to_string(c.wait.count());
        auto f = vi->client()->get(path);
        loop.runUntilIdle();
        EXPECT_EQ(server.count(path), 1u) << path;
        loop.advance(c.wait - 1ms);
        EXPECT_EQ(server.count(path), 1u) << path;
        loop.advance(1ms);
        EXPECT_EQ(server.count(path), 2u) << path;
        ASSERT_TRUE(f.hasValue()) << path;
        EXPECT_EQ((*f.get().data.json())["done"], true);
    }
    EXPECT_TRUE(session.apiErrors.empty());
}

TEST_F(VexoInstanceTest, OnlyGetsWithTransientFailuresAreRetried) {
    server.server().Post("/slow", [this](const httplib::Request&, httplib::Response& res) {
        server.waitGate();
        ok(res);
    });
    server.server().Get("/501", [](const httplib::Request&, httplib::Response& res) { res.status = 501; });
    server.server().Get("/429", [](const httplib::Request&, httplib::Response& res) { res.status = 429; });
    stallAt("/cancelled");
    server.start();
    auto vi = instance();

    auto post = vi->client()->post("/slow", json{{"a", 1}}, {}, quick());
    auto e = failureOf(loop, post);
    EXPECT_EQ(e.type, VexoExceptionType::receiveTimeout);
    EXPECT_EQ(server.count("/slow"), 1u);
    EXPECT_EQ(session.apiErrors.back().keys, (std::vector<std::string>{"a"}));

    for (const char* path : {"/501", "/429"}) {
        auto f = vi->client()->get(path);
        auto err = failureOf(loop, f);
        EXPECT_EQ(err.type, VexoExceptionType::badResponse);
        EXPECT_EQ(server.count(path), 1u) << path;
    }

    CancelToken token;
    auto c = vi->client()->get("/cancelled", {}, quick(), token);
    loop.post([token]() mutable { token.cancel("gone"); });
    auto ce = failureOf(loop, c);
    EXPECT_EQ(ce.type, VexoExceptionType::cancel);
    loop.advance(5s);
    EXPECT_LE(server.count("/cancelled"), 1u);
}

TEST_F(VexoInstanceTest, UnauthorizedWithoutBearerOrOnCredentialPathsIsNotRefreshed) {
    for (const char* path : {"/me", "/public/auth/v2/login", "/oauth/token", "/client/public/auth/reset"})
        server.server().Get(path, [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
    server.start();
    auto vi = instance();
    auto e = failureOf(loop, vi->client()->get("/me"));
    EXPECT_EQ(e.statusCode(), 401);
    session.bearer = "tok";
    for (const char* path : {"/public/auth/v2/login", "/oauth/token", "/client/public/auth/reset"}) {
        auto err = failureOf(loop, vi->client()->get(path));
        EXPECT_EQ(err.statusCode(), 401) << path;
        EXPECT_FALSE(err.error) << path;
    }
    EXPECT_EQ(session.refreshes, 0);
    EXPECT_EQ(session.cleared, 0);
}

TEST_F(VexoInstanceTest, UnauthorizedRefreshesOnceAndReplaysWithTheNewBearer) {
    server.server().Get("/me", [](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Authorization") != "Bearer fresh-token") {
            res.status = 401;
            return;
        }
        ok(res, R"({"id":"u1"})");
    });
    server.start();
    session.bearer = "stale";
    auto vi = instance();
    auto a = vi->client()->get("/me");
    auto b = vi->client()->get("/me");
    loop.runUntilIdle();
    ASSERT_TRUE(a.hasValue());
    ASSERT_TRUE(b.hasValue());
    EXPECT_EQ((*a.get().data.json())["id"], "u1");
    EXPECT_EQ(extraBool(a.get().requestOptions.extra, "authRefreshRetried"), true);
    EXPECT_EQ(server.count("/me"), 4u);
    // The double refreshes per caller (the real service shares one refresh);
    // a 401 that comes back after the other caller's refresh replaced the
    // token replays with the new one without refreshing.
    EXPECT_GE(session.refreshes, 1);
    EXPECT_LE(session.refreshes, 2);
    EXPECT_EQ(session.cleared, 0);
}

// A request that takes every status below 500 as its answer: its 401 still
// gets the one refresh and replay before the caller reads anything.
TEST_F(VexoInstanceTest, UnauthorizedTakenAsAnAnswerIsRefreshedAndReplayedFirst) {
    server.server().Delete("/apps/a1", [](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Authorization") != "Bearer fresh-token") {
            res.status = 401;
            return;
        }
        res.status = 204;
    });
    server.server().Get("/never", [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
    server.start();
    Options tolerant;
    tolerant.validateStatus = [](int status) { return status < 500; };
    session.bearer = "stale";
    auto vi = instance();
    auto deleted = vi->client()->del("/apps/a1", {}, {}, tolerant);
    loop.runUntilIdle();
    ASSERT_TRUE(deleted.hasValue());
    EXPECT_EQ(deleted.get().statusCode, 204);
    EXPECT_EQ(session.refreshes, 1);
    EXPECT_EQ(server.count("/apps/a1"), 2u);

    // Refused again after the refresh: the second 401 is the answer, once.
    auto refused = vi->client()->get("/never", {}, tolerant);
    loop.runUntilIdle();
    ASSERT_TRUE(refused.hasValue());
    EXPECT_EQ(refused.get().statusCode, 401);
    EXPECT_EQ(server.count("/never"), 2u);

    // No new token: the first 401 is the answer and the session stays.
    session.bearer = "stale";
    session.refreshSucceeds = false;
    auto unrefreshed = vi->client()->get("/never", {}, tolerant);
    loop.runUntilIdle();
    ASSERT_TRUE(unrefreshed.hasValue());
    EXPECT_EQ(unrefreshed.get().statusCode, 401);
    EXPECT_EQ(server.count("/never"), 3u);
    EXPECT_EQ(session.cleared, 0);
    EXPECT_FALSE(vi->sessionEnded());
}

TEST_F(VexoInstanceTest, SecondUnauthorizedAfterRefreshEndsTheSession) {
    server.server().Get("/me", [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
    stallAt("/other");
    server.start();
    session.bearer = "stale";
    auto vi = instance();
    auto other = vi->client()->get("/other");
    auto f = vi->client()->get("/me");
    auto e = failureOf(loop, f);
    EXPECT_EQ(session.refreshes, 1);
    EXPECT_EQ(server.count("/me"), 2u);
    EXPECT_EQ(session.cleared, 1);
    ASSERT_EQ(session.reported.size(), 1u);
    EXPECT_EQ(session.reported[0].first, RestSessionHooks::AuthFailure::rejectedAfterRefresh);
    EXPECT_EQ(session.reported[0].second, 401);
    EXPECT_EQ(e.type, VexoExceptionType::badResponse);
    EXPECT_EQ(e.statusCode(), 401);
    try {
        std::rethrow_exception(e.error);
    } catch (const SessionExpiredException& s) {
        EXPECT_EQ(s.path(), "/me");
        EXPECT_STREQ(s.what(), "Session expired while requesting /me.");
    } catch (...) {
        ADD_FAILURE() << "not a session expiry";
    }
    EXPECT_TRUE(vi->sessionEnded());
    // Every other request of the client was cancelled with the session.
    auto oe = failureOf(loop, other);
    EXPECT_EQ(oe.type, VexoExceptionType::cancel);
    EXPECT_EQ(oe.cancelReason(), "session expired");
}

TEST_F(VexoInstanceTest, RefreshOutcomesDecideBetweenOutageAndSessionEnd) {
    server.server().Get("/me", [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
    server.start();
    auto vi = instance();

    // The backend stayed unreachable: the session stays.
    session.bearer = "stale";
    session.refreshSucceeds = false;
    session.refreshUnavailable = true;
    auto e = failureOf(loop, vi->client()->get("/me"));
    EXPECT_EQ(e.type, VexoExceptionType::connectionError);
    EXPECT_EQ(e.errorText(), "token refresh unavailable");
    EXPECT_EQ(session.cleared, 0);

    // Refused: the session ends.
    session.refreshUnavailable = false;
    auto e2 = failureOf(loop, vi->client()->get("/me"));
    EXPECT_EQ(e2.type, VexoExceptionType::badResponse);
    EXPECT_EQ(session.cleared, 1);
}

TEST_F(VexoInstanceTest, RefreshWithoutATokenIsReportedAsMalformed) {
    server.server().Get("/me", [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
    server.start();
    session.bearer = "stale";
    session.bearerAfterRefresh = std::string();
    auto vi = instance();
    auto e = failureOf(loop, vi->client()->get("/me"));
    ASSERT_EQ(session.reported.size(), 1u);
    EXPECT_EQ(session.reported[0].first, RestSessionHooks::AuthFailure::malformedResponse);
    EXPECT_EQ(session.cleared, 1);
    EXPECT_EQ(server.count("/me"), 1u);
}

TEST_F(VexoInstanceTest, ANewSessionCanEndAgain) {
    server.server().Get("/me", [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
    server.start();
    session.refreshSucceeds = false;
    auto vi = instance();
    session.bearer = "one";
    failureOf(loop, vi->client()->get("/me"));
    EXPECT_EQ(session.cleared, 1);
    // Same session: only the flag is seen.
    session.bearer = "one";
    failureOf(loop, vi->client()->get("/me"));
    EXPECT_EQ(session.cleared, 1);
    // Signed in again: the second expiry ends that session too.
    session.generation = 2;
    EXPECT_FALSE(vi->sessionEnded());
    session.bearer = "two";
    auto e = failureOf(loop, vi->client()->get("/me"));
    EXPECT_EQ(session.cleared, 2);
    EXPECT_EQ(e.type, VexoExceptionType::badResponse);
}

TEST_F(VexoInstanceTest, RequestCancelledDuringTheRefreshIsNotSentAgain) {
    server.server().Post("/posts", [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
    server.start();
    session.bearer = "stale";
    session.refreshTakes = 1s;
    auto vi = instance();
    CancelToken token;
    auto f = vi->client()->post("/posts", json{{"title", "x"}}, {}, {}, token);
    loop.runUntilIdle();
    EXPECT_EQ(session.refreshes, 1);
    token.cancel("member left");
    loop.advance(1s);
    auto e = failureOf(loop, f);
    EXPECT_EQ(e.type, VexoExceptionType::cancel);
    EXPECT_EQ(e.cancelReason(), "member left");
    EXPECT_EQ(server.count("/posts"), 1u);
    EXPECT_EQ(session.cleared, 0);
}

TEST_F(VexoInstanceTest, TwoClientsOfOneBaseEndTheSessionIndependently) {
    server.server().Get("/me", [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
    server.start();
    session.refreshSucceeds = false;
    auto plain = instance();
    auto written = instance(server.url());
    for (int round = 0; round < 2; ++round) {
        session.bearer = "tok";
        auto a = plain->client()->get("/me");
        auto b = written->client()->get("/me");
        loop.runUntilIdle();
        EXPECT_TRUE(a.hasError());
        EXPECT_TRUE(b.hasError());
        a.ignore();
        b.ignore();
    }
    EXPECT_EQ(session.cleared, 2);
    EXPECT_TRUE(plain->sessionEnded());
    EXPECT_TRUE(written->sessionEnded());
}

TEST_F(VexoInstanceTest, SignInNotFoundArrivesAsAnOrdinaryResponse) {
    server.server().Post("/public/auth/v2", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content(R"({"error":"no_account"})", "application/json");
    });
    server.start();
    auto sso = instance(server.url());
    auto f = sso->client()->post("/public/auth/v2", json{{"email", "a@b.c"}, {"password", "p"}});
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    EXPECT_EQ(f.get().statusCode, 404);
    EXPECT_EQ(session.apiErrors.size(), 1u);
    EXPECT_EQ(session.apiErrors[0].keys, (std::vector<std::string>{"email", "password"}));
}

TEST_F(VexoInstanceTest, CancelAllRequestsEndsOnlyThoseInFlight) {
    stallAt("/slow");
    server.server().Get("/fast", [](const httplib::Request&, httplib::Response& res) { ok(res); });
    server.start();
    auto vi = instance();
    auto first = vi->client()->get("/slow");
    auto own = CancelToken();
    // A token of the caller's own is joined with the session's, not put in its place.
    auto withOwnToken = vi->client()->get("/slow", {}, {}, own);
    loop.post([vi] { vi->cancelAllRequests(); });
    auto e = failureOf(loop, first);
    EXPECT_EQ(e.type, VexoExceptionType::cancel);
    EXPECT_EQ(e.cancelReason(), "cancelAllRequests");
    EXPECT_EQ(failureOf(loop, withOwnToken).type, VexoExceptionType::cancel);
    EXPECT_FALSE(own.isCancelled());
    server.openGate();
    auto later = vi->client()->get("/fast");
    loop.runUntilIdle();
    EXPECT_TRUE(later.hasValue());
    EXPECT_FALSE(later.get().requestOptions.cancelToken->isCancelled());
}

TEST(RetryAfterTest, ParsesWholeSecondsCappedAtFive) {
    struct Case {
        std::optional<std::string> text;
        std::optional<Duration> want;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, std::nullopt},
                                           {"", std::nullopt},
                                           {" 3 ", Duration(3s)},
                                           {"0", Duration(0)},
                                           {"5", Duration(5s)},
                                           {"6", Duration(5s)},
                                           {"99999999999999999999", Duration(5s)},
                                           {"-1", std::nullopt},
                                           {"1.5", std::nullopt},
                                           {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt}})
        EXPECT_EQ(parseRetryAfter(c.text), c.want) << c.text.value_or("<none>");
}

TEST(RetryAfterTest, BackoffDoublesFrom250Milliseconds) {
    EXPECT_EQ(retryDelay(0), Duration(250ms));
    EXPECT_EQ(retryDelay(1), Duration(500ms));
    EXPECT_EQ(retryDelay(3), Duration(2s));
    EXPECT_EQ(retryDelay(64), Duration(0));
    EXPECT_EQ(retryDelay(1, Duration(2s)), Duration(2s));
    EXPECT_EQ(retryDelay(0, Duration(0)), Duration(0));
}

TEST(RetryRuleTest, WhichFailuresAreRetryableReads) {
    RequestOptions get;
    get.method = "get";
    RequestOptions post;
    post.method = "POST";
    auto bad = [](RequestOptions o, int status) {
        Response r;
        r.statusCode = status;
        return VexoException::badResponse(o, r);
    };
    EXPECT_TRUE(AuthRetryInterceptor::isRetryableGet(VexoException::connectionTimeout(get, 1s)));
    EXPECT_TRUE(AuthRetryInterceptor::isRetryableGet(VexoException::sendTimeout(get, 1s)));
    EXPECT_TRUE(AuthRetryInterceptor::isRetryableGet(VexoException::receiveTimeout(get, 1s)));
    EXPECT_TRUE(AuthRetryInterceptor::isRetryableGet(VexoException::connectionError(get, nullptr)));
    for (int s : {500, 502, 503, 504}) EXPECT_TRUE(AuthRetryInterceptor::isRetryableGet(bad(get, s))) << s;
    for (int s : {501, 429, 404, 401}) EXPECT_FALSE(AuthRetryInterceptor::isRetryableGet(bad(get, s))) << s;
    EXPECT_FALSE(AuthRetryInterceptor::isRetryableGet(VexoException::badCertificate(get, "x")));
    EXPECT_FALSE(AuthRetryInterceptor::isRetryableGet(VexoException::cancel(get, "x")));
    EXPECT_FALSE(AuthRetryInterceptor::isRetryableGet(VexoException::unknown(get, nullptr)));
    EXPECT_FALSE(AuthRetryInterceptor::isRetryableGet(VexoException::receiveTimeout(post, 1s)));
}

namespace {

bool isSessionExpiry(const VexoException& e) { return AuthRetryInterceptor::isSessionExpiry(e); }

}  // namespace

TEST_F(VexoInstanceTest, ARequestIsNeverReplayedOrEndedAcrossSessions) {
    // Member A's request meets a 401; member B signs in while A's refresh
    // runs. Whatever the refresh answers, A's request ends as expired,
    // nothing is sent with B's bearer and B's session stays.
    server.server().Get("/me", [](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Authorization") != "Bearer b-token") {
            res.status = 401;
            return;
        }
        ok(res, R"({"id":"b"})");
    });
    server.start();
    auto vi = instance();
    for (bool refreshSucceeds : {true, false}) {
        session.bearer = "a-token";
        session.generation = refreshSucceeds ? 1 : 3;
        session.refreshSucceeds = refreshSucceeds;
        session.bearerAfterRefresh = std::string("b-token");
        session.refreshTakes = 1s;
        auto f = vi->client()->get("/me");
        loop.runUntilIdle();
        const auto sent = server.count("/me");
        // B signs in.
        session.generation += 1;
        session.bearer = "b-token";
        loop.advance(1s);
        auto e = failureOf(loop, f);
        EXPECT_TRUE(isSessionExpiry(e)) << refreshSucceeds << " " << e.message;
        EXPECT_EQ(server.count("/me"), sent) << refreshSucceeds;
        EXPECT_EQ(session.cleared, 0) << refreshSucceeds;
        EXPECT_FALSE(vi->sessionEnded());
    }
}

TEST_F(VexoInstanceTest, ARetryOfAnotherSessionIsNotSent) {
    // A retry waiting while the session changed (the generation moved on
    // before any token was cancelled) must not go out under the next one.
    server.server().Get("/busy", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    server.start();
    session.bearer = "a-token";
    auto vi = instance();
    CancelToken own;
    auto f = vi->client()->get("/busy", {}, {}, own);
    loop.runUntilIdle();
    EXPECT_EQ(server.count("/busy"), 1u);
    session.generation = 2;
    session.bearer = "b-token";
    loop.advance(250ms);
    auto e = failureOf(loop, f);
    EXPECT_TRUE(isSessionExpiry(e)) << e.message;
    EXPECT_EQ(server.count("/busy"), 1u);
    EXPECT_EQ(session.cleared, 0);
}

TEST_F(VexoInstanceTest, ARetryIsAuthorisedAfreshOrNotAtAll) {
    auto hits = std::make_shared<std::atomic<int>>(0);
    server.server().Get("/flaky", [hits](const httplib::Request&, httplib::Response& res) {
        if (++*hits % 2 == 1) {
            res.status = 503;
            return;
        }
        ok(res);
    });
    server.start();
    auto vi = instance();

    // The token changed within the session: the retry carries the new one.
    session.bearer = "one";
    auto a = vi->client()->get("/flaky");
    loop.runUntilIdle();
    EXPECT_EQ(server.last().header("Authorization"), "Bearer one");
    session.bearer = "two";
    loop.advance(250ms);
    loop.runUntilIdle();
    ASSERT_TRUE(a.hasValue());
    EXPECT_EQ(server.last().header("Authorization"), "Bearer two");

    // The displaced-session latch came up, or the member signed out: the
    // retry goes without any.
    for (bool latch : {true, false}) {
        session.bearer = "one";
        session.latched = false;
        auto f = vi->client()->get("/flaky");
        loop.runUntilIdle();
        EXPECT_EQ(server.last().header("Authorization"), "Bearer one");
        if (latch)
            session.latched = true;
        else
            session.bearer.reset();
        loop.advance(250ms);
        loop.runUntilIdle();
        ASSERT_TRUE(f.hasValue()) << latch;
        EXPECT_FALSE(server.last().hasHeader("Authorization")) << latch;
    }
}

TEST_F(VexoInstanceTest, TheBearerGoesOnlyToTheApiOriginWhateverTheClientsBase) {
    // A family client made for another origin sends no bearer there, even
    // though that origin is its own base.
    LoopbackServer other;
    other.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { ok(res); });
    other.start();
    server.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { ok(res); });
    server.start();
    session.bearer = "tok";
    auto foreign = instance(other.url());
    auto f = foreign->client()->get("/x");
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    EXPECT_FALSE(other.last().hasHeader("Authorization"));
    // The sign-on base shares the API origin.
    auto sso = instance(config().ssoBaseUrl());
    auto g = sso->client()->get(server.url("/x"));
    loop.runUntilIdle();
    ASSERT_TRUE(g.hasValue());
    EXPECT_EQ(server.last().header("Authorization"), "Bearer tok");
}

TEST_F(VexoInstanceTest, APathUnderTheApiBaseCarriesTheBearerAndAnyOtherAddressIsCheckedWhole) {
    LoopbackServer other;
    other.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { ok(res); });
    other.start();
    server.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { ok(res); });
    server.server().Get("//x", [](const httplib::Request&, httplib::Response& res) { ok(res); });
    server.start();
    session.bearer = "tok";
    auto vi = instance();
    struct Case {
        std::string path;
        LoopbackServer* reached;
        bool bearer;
    };
    std::string upper = other.url("/x");
    upper.replace(0, 4, "HTTP");
    for (const Case& c : std::vector<Case>{{"/x", &server, true},
                                           {"//x", &server, true},
                                           {other.url("/x"), &other, false},
                                           {upper, &other, false}}) {
        auto f = vi->client()->get(c.path);
        loop.runUntilIdle();
        ASSERT_TRUE(f.hasValue()) << c.path;
        EXPECT_EQ(c.reached->last().hasHeader("Authorization"), c.bearer) << c.path;
    }
}

TEST(CredentialRuleTest, OnlyTheApiOriginOverHttpsOrLoopback) {
    struct Case {
        std::string api;
        std::string uri;
        bool allowed;
    };
    for (const Case& c : std::vector<Case>{
             {"https://api.example.com", "https://api.example.com/users/me", true},
             {"https://api.example.com", "https://API.example.com:443/sso/oauth/token", true},
             {"https://api.example.com", "http://api.example.com/users/me", false},
             {"https://api.example.com", "https://api.example.com:8443/x", false},
             {"https://api.example.com", "https://other.example.com/x", false},
             {"https://api.example.com", "/relative", false},
             {"http://127.0.0.1:8787", "http://127.0.0.1:8787/sso/oauth/revoke", true},
             {"http://127.0.0.1:8787", "http://127.0.0.1:9999/x", false},
             {"http://[::1]:8787", "http://[::1]:8787/x", true},
             {"http://localhost:8787", "http://localhost:8787/x", true},
             {"http://api.example.com", "http://api.example.com/x", false},
             {"http://127.1:8787", "http://127.1:8787/x", false},
         }) {
        ApiConfig config;
        config.apiBaseUrl = c.api;
        EXPECT_EQ(credentialsAllowed(config, c.uri), c.allowed) << c.api << " -> " << c.uri;
    }
}

TEST_F(VexoInstanceTest, APollReplayedAfterA401GetsAFullAnswer) {
    // The first poll stores an ETag under the stale bearer's key; the next
    // poll meets a 401, is refreshed and replayed under a key with no
    // entry, so it must not ask for "not modified".
    auto polls = std::make_shared<std::atomic<int>>(0);
    server.server().Get("/notifications/by_user/u1", [polls](const httplib::Request& req, httplib::Response& res) {
        int n = ++*polls;
        if (n == 2) {
            res.status = 401;
            return;
        }
        if (req.has_header("If-None-Match") && req.get_header_value("If-None-Match") == "\"v1\"") {
            res.status = 304;
            return;
        }
        res.set_header("ETag", n == 1 ? "\"v1\"" : "\"v2\"");
        ok(res, n == 1 ? R"({"n":1})" : R"({"n":2})");
    });
    server.start();
    session.bearer = "stale";
    auto vi = instance();
    auto first = vi->client()->get("/notifications/by_user/u1");
    loop.runUntilIdle();
    ASSERT_TRUE(first.hasValue());
    auto second = vi->client()->get("/notifications/by_user/u1");
    loop.runUntilIdle();
    ASSERT_TRUE(second.hasValue()) << failureOf(loop, second).message;
    EXPECT_EQ((*second.get().data.json())["n"], 2);
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].header("If-None-Match"), "\"v1\"");
    EXPECT_FALSE(seen[2].hasHeader("If-None-Match"));
    EXPECT_EQ(seen[2].header("Authorization"), "Bearer fresh-token");
    EXPECT_EQ(session.cleared, 0);
}

TEST_F(VexoInstanceTest, TheSessionsEndCancelsARequestWithItsOwnToken) {
    stallAt("/slow");
    server.server().Get("/fast", [](const httplib::Request&, httplib::Response& res) { ok(res); });
    server.start();
    auto vi = instance();
    CancelToken own;
    auto f = vi->client()->get("/slow", {}, {}, own);
    loop.post([vi] { vi->cancelAllRequests("signed out"); });
    auto e = failureOf(loop, f);
    EXPECT_EQ(e.type, VexoExceptionType::cancel);
    EXPECT_EQ(e.cancelReason(), "signed out");
    EXPECT_FALSE(own.isCancelled()) << "a join cancels nothing it joined";
    server.openGate();
    // A request of the next session goes out.
    auto later = vi->client()->get("/fast", {}, {}, CancelToken());
    loop.runUntilIdle();
    EXPECT_TRUE(later.hasValue());
}

TEST_F(VexoInstanceTest, ARequestBoundToAnEndedSessionIsNeverSent) {
    server.server().Post("/ai/chat/messages", [](const httplib::Request&, httplib::Response& res) { ok(res); });
    server.start();
    session.bearer = "a-token";
    auto vi = instance();
    const std::uint64_t a = session.generation;
    auto sentInA = vi->client()->post("/ai/chat/messages", json{{"q", 1}}, {}, boundToSession(a));
    loop.runUntilIdle();
    ASSERT_TRUE(sentInA.hasValue());
    EXPECT_EQ(server.count("/ai/chat/messages"), 1u);

    session.generation = a + 1;
    session.bearer = "b-token";
    auto late = vi->client()->post("/ai/chat/messages", json{{"q", 2}}, {}, boundToSession(a));
    auto e = failureOf(loop, late);
    EXPECT_TRUE(isSessionExpiry(e)) << e.message;
    EXPECT_EQ(server.count("/ai/chat/messages"), 1u);
    EXPECT_EQ(session.cleared, 0);
}

TEST_F(VexoInstanceTest, AJsonAnswerPastTheSettingFailsAsTooLarge) {
    const std::string big = "[\"" + std::string(4096, 'x') + "\"]";
    server.server().Get("/page", [big](const httplib::Request&, httplib::Response& res) { ok(res, big); });
    server.server().Get("/photo", [big](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "image/jpeg");
    });
    server.start();
    ApiConfig c = config();
    EXPECT_EQ(c.maxJsonAnswerBytes, kDefaultMaxJsonBodyBytes);
    c.maxJsonAnswerBytes = 1024;
    auto vi = VexoInstance::create(session.hooks(), std::nullopt, c);
    auto page = vi->client()->get("/page");
    auto e = failureOf(loop, page);
    EXPECT_EQ(e.type, VexoExceptionType::bodyTooLarge);
    EXPECT_NE(e.message.find("1024"), std::string::npos) << e.message;
    // Bytes are not JSON: their callers set their own caps.
    Options bytes;
    bytes.responseType = ResponseType::bytes;
    auto photo = vi->client()->get("/photo", {}, bytes);
    loop.runUntilIdle();
    EXPECT_TRUE(photo.hasValue());
    // A larger cap of the call's own wins over the setting.
    Options larger;
    larger.maxBodyBytes = 64 * 1024;
    auto allowed = vi->client()->get("/page", {}, larger);
    loop.runUntilIdle();
    EXPECT_TRUE(allowed.hasValue());
}

// The session's steps prepare a request the same whether the chain asks
// them in place or through their futures: the same headers in the same
// order, the same extras and validity rule, a token of the session.
TEST_F(VexoInstanceTest, TheSessionStepsPrepareARequestAlikeInPlaceAndThroughTheirFutures) {
    server.start();
    session.bearer = "tok";
    session.appVersion = "1.4.0+77";
    auto vi = instance();
    struct Case {
        const char* name;
        std::string method;
        std::string path;
        RequestData data;
        Headers headers;
        Extras extra;
    };
    const std::vector<Case> cases = {
        {"a read", "GET", "/items", {}, {{"X-Own", "1"}}, {}},
        {"a poll", "GET", "/notifications/by_user/u1", {}, {}, {}},
        {"a photo", "PUT", "/photo", RequestData::bytes(std::vector<std::uint8_t>{1}),
         {{"Content-Type", "image/jpeg"}}, {}},
        {"a retry carrying its bearer", "GET", "/items", {}, {{"Authorization", "Bearer old"}},
         {{"sessionGeneration", std::int64_t{1}}}},
        {"another origin", "GET", "https://elsewhere.example/x", {}, {}, {}},
    };
    for (const auto& c : cases) {
        RequestOptions base;
        base.method = c.method;
        base.baseUrl = server.url();
        base.path = c.path;
        base.data = c.data;
        base.headers = c.headers;
        base.extra = c.extra;
        for (const auto& step : vi->client()->interceptors()) {
            RequestOptions inPlace = base;
            ASSERT_TRUE(step->passRequest(inPlace)) << c.name;
            auto f = step->onRequest(base);
            loop.runUntilIdle();
            ASSERT_TRUE(f.hasValue()) << c.name;
            const RequestStep& s = f.get();
            ASSERT_EQ(s.kind, RequestStep::Kind::next) << c.name;
            const RequestOptions& through = *s.options;
            EXPECT_EQ(inPlace.headers.entries(), through.headers.entries()) << c.name;
            EXPECT_EQ(inPlace.extra, through.extra) << c.name;
            ASSERT_EQ(static_cast<bool>(inPlace.validateStatus), static_cast<bool>(through.validateStatus)) << c.name;
            if (inPlace.validateStatus)
                for (int status : {200, 304, 404}) EXPECT_EQ(inPlace.validateStatus(status), through.validateStatus(status));
            ASSERT_EQ(inPlace.cancelToken.has_value(), through.cancelToken.has_value()) << c.name;
            base = std::move(inPlace);
        }
    }
}

// A request the session refuses goes the long way, untouched, and is
// refused there.
TEST_F(VexoInstanceTest, ARefusedRequestIsLeftToTheFutureStep) {
    server.start();
    session.bearer = "tok";
    auto vi = instance();
    RequestOptions outlived;
    outlived.baseUrl = server.url();
    outlived.path = "/items";
    outlived.extra["sessionGeneration"] = std::int64_t{41};
    auto& auth = vi->client()->interceptors().front();
    RequestOptions kept = outlived;
    EXPECT_FALSE(auth->passRequest(kept));
    EXPECT_EQ(kept.extra, outlived.extra);
    EXPECT_TRUE(kept.headers.empty());
    auto e = failureOf(loop, vi->client()->fetch(outlived));
    EXPECT_TRUE(AuthRetryInterceptor::isSessionExpiry(e));
}
