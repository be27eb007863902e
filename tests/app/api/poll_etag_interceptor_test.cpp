#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

using namespace platform;
using namespace quorvane;
using testing_http::LoopbackServer;
using json = nlohmann::ordered_json;

TEST(PollRoutesTest, MatchesOnlyThePolledRoutes) {
    struct Case {
        const char* method;
        const char* path;
        bool poll;
    };
    for (const Case& c : {Case{"GET", "/chat/messages/unread_count/u1/c1", true},
                          Case{"get", "/chat/messages/unread_count/u1", true},
                          Case{"GET", "/chat/chat_rooms/by_user/u1/", true},
                          Case{"GET", "/chat/chat_rooms/by_user/u1/extra", false},
                          Case{"POST", "/chat/messages/batch/last_messages", true},
                          Case{"GET", "/chat/messages/batch/last_messages", false},
                          Case{"POST", "/follows/batch/by_following_ids/", true},
                          Case{"GET", "/notifications/by_user/u1", true},
                          Case{"GET", "/api/chat/messages/batch/unread_counts/", true},
                          Case{"POST", "/api/chat/messages/batch/unread_counts/", false},
                          Case{"GET", "/notifications/by_user/", false},
                          Case{"GET", "/notifications/by_user/u1//", false}})
        EXPECT_EQ(PollEtagInterceptor::isPollRoute(c.method, c.path), c.poll) << c.method << " " << c.path;
}

// The route is told from the address the request goes to, whether the path
// is read as it stands or joined to a base URL with a path of its own.
TEST(PollRoutesTest, ARequestIsAPollByTheAddressItGoesTo) {
    struct Case {
        const char* baseUrl;
        const char* path;
        bool poll;
    };
    for (const Case& c : {Case{"https://api.x", "/notifications/by_user/u1", true},
                          Case{"https://api.x/", "/notifications/by_user/u1?page=2", true},
                          Case{"https://api.x", "/notifications/by_user/u1#top", true},
                          Case{"https://api.x", "/items?next=/notifications/by_user/u1", false},
                          Case{"https://api.x/v1", "/chat/messages/batch/unread_counts", true},
                          Case{"https://api.x/chat", "/messages/unread_count/u1", true},
                          Case{"https://api.x/chat/", "messages/unread_count/u1", true},
                          Case{"https://api.x", "notifications/by_user/u1", true},
                          Case{"https://api.x?x=1", "/notifications/by_user/u1", false},
                          Case{"https://api.x", "HTTPS://other.x/notifications/by_user/u1?q=1", true},
                          Case{"https://api.x/notifications/by_user/u1", "", true},
                          Case{"https://api.x", "https://other.x", false}}) {
        RequestOptions o;
        o.baseUrl = c.baseUrl;
        o.path = c.path;
        PollEtagInterceptor cache;
        ASSERT_TRUE(cache.passRequest(o));
        EXPECT_EQ(o.extra.count("pollEtagKey"), c.poll ? 1u : 0u) << c.baseUrl << " " << c.path;
        EXPECT_EQ(static_cast<bool>(o.validateStatus), c.poll) << c.baseUrl << " " << c.path;
    }
}

TEST(PollRoutesTest, KeysKeepTokensQueriesAndBodiesApart) {
    RequestOptions a;
    a.method = "post";
    a.baseUrl = "https://api.x";
    a.path = "/chat/messages/batch/last_messages";
    a.data = json{{"ids", {"1"}}};
    a.headers.set("Authorization", "Bearer one");
    auto key = PollEtagInterceptor::keyFor(a);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->rfind("POST https://api.x/chat/messages/batch/last_messages ", 0), 0u);
    std::string body = R"( {"ids":["1"]})";
    EXPECT_EQ(key->substr(key->size() - body.size()), body);

    RequestOptions otherToken = a;
    otherToken.headers.set("authorization", "Bearer two");
    RequestOptions otherBody = a;
    otherBody.data = json{{"ids", {"2"}}};
    RequestOptions otherQuery = a;
    otherQuery.queryParameters = {{"page", {"2"}}};
    for (const auto& o : {otherToken, otherBody, otherQuery}) EXPECT_NE(PollEtagInterceptor::keyFor(o), key);

    RequestOptions get;
    get.method = "GET";
    get.path = "/notifications/by_user/u1";
    get.data = json{{"ignored", true}};
    EXPECT_EQ(PollEtagInterceptor::keyFor(get), "GET /notifications/by_user/u1 " +
                                                    std::to_string(std::hash<std::string>{}("")) + " ");
    RequestOptions bytes = a;
    bytes.data = RequestData::bytes({1, 2});
    EXPECT_FALSE(PollEtagInterceptor::keyFor(bytes));
}

namespace {

Response answer(const std::string& key, int status, const std::string& etag, json body) {
    Response r;
    r.requestOptions.extra["pollEtagKey"] = key;
    r.statusCode = status;
    if (!etag.empty()) r.headers.set("ETag", etag);
    r.data = ResponseData::fromJson(body);
    return r;
}

}  // namespace

TEST(PollCacheTest, EvictsTheOldestUnlessServedInBetween) {
    TestEventLoop loop;
    PollEtagInterceptor cache;
    auto feed = [&](const std::string& key, int status) {
        auto f = cache.onResponse(answer(key, status, "\"e\"", json{{"k", key}}));
        loop.runUntilIdle();
        return f.get();
    };
    for (int i = 0; i < 201; ++i) feed("k" + std::to_string(i), 200);
    EXPECT_EQ(cache.size(), 200u);
    EXPECT_FALSE(cache.contains("k0"));
    EXPECT_TRUE(cache.contains("k1"));

    // A 304 hit moves its entry to the newest place.
    auto hit = feed("k1", 304);
    ASSERT_TRUE(hit.response);
    EXPECT_EQ(hit.response->statusCode, 200);
    EXPECT_EQ((*hit.response->data.json())["k"], "k1");
    feed("k201", 200);
    EXPECT_TRUE(cache.contains("k1"));
    EXPECT_FALSE(cache.contains("k2"));
}

TEST(PollCacheTest, AnswerWithoutETagRemovesTheEntry) {
    TestEventLoop loop;
    PollEtagInterceptor cache;
    auto f1 = cache.onResponse(answer("k", 200, "\"v1\"", json::object()));
    loop.runUntilIdle();
    EXPECT_TRUE(cache.contains("k"));
    auto f2 = cache.onResponse(answer("k", 200, "", json::object()));
    loop.runUntilIdle();
    EXPECT_FALSE(cache.contains("k"));
    auto miss = cache.onResponse(answer("k", 304, "", json()));
    loop.runUntilIdle();
    ASSERT_TRUE(miss.get().kind == ResponseStep::Kind::reject);
    EXPECT_EQ(miss.get().error->type, VexoExceptionType::badResponse);
    EXPECT_EQ(miss.get().error->statusCode(), 304);
}

class PollEtagTest : public ::testing::Test {
protected:
    void SetUp() override { PollEtagInterceptor::instance()->clear(); }
    TestEventLoop loop;
    testing_api::FakeSession session;
    LoopbackServer server;
};

TEST_F(PollEtagTest, NotModifiedIsAnsweredFromTheCachedBody) {
    std::atomic<int> etagsSent{0};
    server.server().Get("/notifications/by_user/u1", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("If-None-Match") == "\"v1\"") {
            ++etagsSent;
            res.status = 304;
            res.set_header("ETag", "\"v1\"");
            return;
        }
        res.set_header("ETag", "\"v1\"");
        res.set_content(R"({"items":[{"id":"n1"}]})", "application/json");
    });
    server.server().Get("/notifications/by_user/u2", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"items":[]})", "application/json");
    });
    server.start();
    ApiConfig config;
    config.apiBaseUrl = server.url();
    session.bearer = "tok";
    auto vi = VexoInstance::create(session.hooks(), {}, config);

    auto first = vi->client()->get("/notifications/by_user/u1");
    loop.runUntilIdle();
    ASSERT_TRUE(first.hasValue());
    EXPECT_FALSE(server.last().hasHeader("If-None-Match"));

    auto second = vi->client()->get("/notifications/by_user/u1");
    loop.runUntilIdle();
    ASSERT_TRUE(second.hasValue());
    const Response& r = second.get();
    EXPECT_EQ(etagsSent.load(), 1);
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(r.statusMessage, "OK");
    EXPECT_EQ((*r.data.json())["items"][0]["id"], "n1");
    EXPECT_EQ(extraBool(r.extra, "fromPollEtagCache"), true);
    EXPECT_NE(r.data.json(), first.get().data.json());  // a fresh object each time

    // Another member's token has its own entry.
    session.bearer = "other";
    auto third = vi->client()->get("/notifications/by_user/u1");
    loop.runUntilIdle();
    EXPECT_FALSE(server.last().hasHeader("If-None-Match"));

    // cancelAllRequests empties the cache: the next poll gets a full answer.
    session.bearer = "tok";
    vi->cancelAllRequests();
    auto fourth = vi->client()->get("/notifications/by_user/u1");
    loop.runUntilIdle();
    EXPECT_FALSE(server.last().hasHeader("If-None-Match"));
    EXPECT_FALSE(extraBool(fourth.get().extra, "fromPollEtagCache").has_value());

    // A route without an ETag never carries one.
    auto plain = vi->client()->get("/notifications/by_user/u2");
    auto plain2 = vi->client()->get("/notifications/by_user/u2");
    loop.runUntilIdle();
    EXPECT_FALSE(server.last().hasHeader("If-None-Match"));
}

TEST_F(PollEtagTest, UnexpectedNotModifiedFailsAsBadResponse) {
    server.server().Get("/chat/chat_rooms/by_user/u1", [](const httplib::Request&, httplib::Response& res) {
        res.status = 304;
    });
    server.start();
    ApiConfig config;
    config.apiBaseUrl = server.url();
    auto vi = VexoInstance::create(session.hooks(), {}, config);
    auto f = vi->client()->get("/chat/chat_rooms/by_user/u1");
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasError());
    try {
        f.get();
    } catch (const VexoException& e) {
        EXPECT_EQ(e.type, VexoExceptionType::badResponse);
        EXPECT_EQ(e.statusCode(), 304);
    }
    EXPECT_EQ(session.apiErrors.size(), 1u);
}
