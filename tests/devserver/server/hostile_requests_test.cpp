// Requests a hostile client sends, through the real listener: bodies nested
// deep enough to end the process, fields of the wrong type, other members'
// connect requests, forged notification senders, another member's NPI,
// reports too large to keep, a head sent a byte at a time, two lengths for
// one body, and sign-ins that would hold every other request up.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/server/area.h"
#include "devserver/server/http_listener.h"
#include "devserver/areas/notifications/notifications_api.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"
#include "tests/devserver/raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <tuple>
#include <thread>

namespace quorvane::devserver::testing {
namespace {

// The notifications as stored, which no route of the area reads back.
class StoredNotificationsArea : public Area {
public:
    explicit StoredNotificationsArea(AreaContext& context) : store_(context.store.part<NotificationStore>()) {}
    std::string name() const override { return "test_notifications"; }
    void addRoutes(Router& router) override {
        router.add("GET", "/test/notifications", Access::open(), [this](ApiRequest&) {
            Json list = Json::array();
            for (const auto& n : store_.notifications) list.push_back(n);
            return jsonReply(list);
        });
    }

private:
    NotificationStore& store_;
};

class DevserverHostileRequestsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock());
        options.extraAreas = {areaMaker<StoredNotificationsArea>()};
        startServer(std::move(options));
        dana_ = api().signIn().access;
        marcus_ = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }
    std::string dana_;
    std::string marcus_;
};

TEST_F(DevserverHostileRequestsTest, ABodyNestedTooDeeplyIsRefusedAndTheServerLives) {
    // Bodies the routes would keep whole, but for one field nested 100,000 deep.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string report = "{\"whatHappened\": \"It froze.\", \"severity\": \"annoying\", \"autoCapture\": " + deep + "}";
    const std::string aCase = "{\"id\": \"deep\", \"title\": \"Crown\", \"notes\": " + deep + "}";
    for (const auto& [path, body, bearer] :
         {std::tuple<std::string, std::string, std::optional<std::string>>{"/support/bug", report, std::nullopt},
          std::tuple<std::string, std::string, std::optional<std::string>>{"/cases", aCase, dana_}}) {
        SCOPED_TRACE(path);
        Answer refused = api().send("POST", path, body, bearer);
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.body["error"], "invalid_request");
    }
    // Thirty levels are a body like any other.
    const std::string nested = std::string(30, '[') + std::string(30, ']');
    Answer kept = api().send("POST", "/support/bug",
                             "{\"whatHappened\": \"It froze.\", \"severity\": \"annoying\", \"autoCapture\": " + nested + "}");
    EXPECT_EQ(kept.status, 200) << kept.body.dump();
    EXPECT_EQ(api().get("/users/" + demoId(), dana_).status, 200);
}

TEST_F(DevserverHostileRequestsTest, AFieldOfTheWrongTypeIsRefusedByName) {
    const std::string dana = demoId();
    const std::string marcus = demoMemberId("marcus-chen");
    struct Row {
        const char* what;
        const char* path;
        Json body;
        const char* field;
    };
    const Row rows[] = {
        {"follow type", "/follows", Json{{"followerId", dana}, {"followingId", marcus}, {"followType", 5}}, "followType"},
        {"published", "/cases", Json{{"id", "c-yes"}, {"title", "Crown"}, {"published", "yes"}}, "published"},
        {"sender name", "/notifications",
         Json{{"senderId", dana}, {"receiverId", marcus}, {"type", "follow"}, {"referenceId", dana}, {"senderName", 5}},
         "senderName"},
        {"space id", "/postables", Json{{"description", "Hello"}, {"spaceId", 123}}, "spaceId"},
        {"photo count", "/attestations",
         Json{{"postableId", "c-new"}, {"attestation", "deidentified"}, {"photoCount", 4294967296LL}}, "photoCount"},
        {"batch kind", "/follows/batch/by_following_ids", Json{{"followingIds", Json::array({dana})}, {"followType", 5}},
         "followType"},
        {"photo cover", "/photos/upload/request", Json{{"id", "p"}, {"contentType", "image/jpeg"}, {"isPrimary", "yes"}},
         "isPrimary"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Answer refused = api().post(row.path, row.body, dana_);
        EXPECT_EQ(refused.status, 400) << refused.body.dump();
        EXPECT_EQ(refused.body["error"], "invalid_request");
        EXPECT_EQ(refused.body["field"], row.field);
    }
    // The profile form sends years as decimal text; other text is refused.
    Answer profile = api().patch("/users/profile/" + dana, Json{{"graduationYear", "twenty twenty"}}, dana_);
    EXPECT_EQ(profile.status, 400);
    EXPECT_EQ(profile.body["field"], "graduationYear");
    // Nothing was stored by the refused writes.
    EXPECT_EQ(api().get("/postables/c-yes", dana_).status, 404);
    Answer page = api().get("/postables", dana_);
    for (const Json& p : page.body["posts"]) EXPECT_NE(p["description"], "Hello");
}

TEST_F(DevserverHostileRequestsTest, TextThatIsNotUtf8IsRefusedRatherThanEchoed) {
    // The consent challenge echoes "state" back.
    const std::string authorize =
        "/sso/oauth/authorize?client_id=case-helper&redirect_uri=http%3A%2F%2F127.0.0.1%3A47012%2Fcallback"
        "&code_challenge=abc&code_challenge_method=S256&response_type=code&state=";
    EXPECT_EQ(api().get(authorize + "ok", dana_).status, 200);
    Answer refused = api().get(authorize + "%FF%FE", dana_);
    EXPECT_EQ(refused.status, 400) << refused.body.dump();
    EXPECT_EQ(refused.body["field"], "state");
    EXPECT_EQ(api().get("/photos/parent/%C0%AF", dana_).status, 400);
}

TEST_F(DevserverHostileRequestsTest, ConnectRequestsInABatchAreTheirMembersOnly) {
    // Sam Okafor's request to Dana is pending.
    const std::string dana = demoId();
    const Json asked{{"followingIds", Json::array({dana})}, {"followType", "connect"}};
    EXPECT_EQ(api().post("/follows/batch/by_following_ids", asked, marcus_).body["data"][dana], Json::array());
    EXPECT_EQ(api().post("/follows/batch/by_following_ids", asked, dana_).body["data"][dana].size(), 1u);
    const std::string sam = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    EXPECT_EQ(api().post("/follows/batch/by_following_ids", asked, sam).body["data"][dana].size(), 1u);
    const std::string admin = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    EXPECT_EQ(api().post("/follows/batch/by_following_ids", asked, admin).body["data"][dana].size(), 1u);
}

TEST_F(DevserverHostileRequestsTest, ANotificationNamesItsSenderFromTheRecordAndHasAKnownType) {
    const std::string dana = demoId();
    const std::string grace = demoMemberId("grace-liu");
    Json notice{{"senderId", dana}, {"receiverId", grace}, {"type", "follow"}, {"referenceId", dana},
                {"senderName", "Grace Liu (staff)"}};
    const std::size_t seeded = api().get("/test/notifications").body.size();
    ASSERT_EQ(api().post("/notifications", notice, dana_).status, 200);
    Json invented = notice;
    invented["type"] = "passwordExpired";
    Answer refused = api().post("/notifications", invented, dana_);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body["field"], "type");
    Json stored = api().get("/test/notifications").body;
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back()["type"], "follow");
    EXPECT_EQ(stored.back()["senderName"], "Dana Reyes");
    EXPECT_EQ(stored.size(), seeded + 1);  // the seeded ones and Dana's; the refused one is not kept
}

TEST_F(DevserverHostileRequestsTest, AMemberWhoIsNotDiscoverableIsNotFound) {
    auto found = [&] {
        Answer answer = api().get("/users/search?q=dana", marcus_);
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        for (const Json& row : answer.body["data"])
            if (row["id"] == demoId()) return true;
        return false;
    };
    // The demo member starts hidden.
    EXPECT_FALSE(found());
    ASSERT_EQ(api().patch("/users/profile/" + demoId(), Json{{"networkDiscoverable", true}}, dana_).status, 200);
    EXPECT_TRUE(found());
    ASSERT_EQ(api().patch("/users/profile/" + demoId(), Json{{"networkDiscoverable", false}}, dana_).status, 200);
    EXPECT_FALSE(found());
}

TEST_F(DevserverHostileRequestsTest, AnNpiHasItsCheckDigitAndOneMember) {
    const std::string marcusId = demoMemberId("marcus-chen");
    struct Row {
        const char* npi;
        int status;
    };
    for (const Row& row : {Row{"1234567890", 400}, Row{"123456789", 400}, Row{"12345678x3", 400}}) {
        SCOPED_TRACE(row.npi);
        Answer refused = api().patch("/users/profile/" + demoId(), Json{{"npi", row.npi}}, dana_);
        EXPECT_EQ(refused.status, row.status) << refused.body.dump();
        EXPECT_EQ(refused.body["field"], "npi");
    }
    Answer kept = api().patch("/users/profile/" + demoId(), Json{{"npi", "123-456-7893"}}, dana_);
    ASSERT_EQ(kept.status, 200) << kept.body.dump();
    EXPECT_EQ(kept.body["npi"], "1234567893");
    Answer taken = api().patch("/users/profile/" + marcusId, Json{{"npi", "1234567893"}}, marcus_);
    EXPECT_EQ(taken.status, 409);
    EXPECT_EQ(taken.body["error"], "npi_taken");
    EXPECT_FALSE(api().get("/users/" + marcusId, marcus_).body.contains("npi"));
    // Dana may send her own number again, and clear it.
    EXPECT_EQ(api().patch("/users/profile/" + demoId(), Json{{"npi", "1234567893"}}, dana_).status, 200);
    EXPECT_EQ(api().patch("/users/profile/" + demoId(), Json{{"npi", nullptr}}, dana_).status, 200);
    EXPECT_EQ(api().patch("/users/profile/" + marcusId, Json{{"npi", "1234567893"}}, marcus_).status, 200);
}

TEST_F(DevserverHostileRequestsTest, WhatAnAnonymousReportKeepsIsCapped) {
    Json report{{"whatHappened", std::string(300 * 1024, 'x')}, {"severity", "annoying"}};
    Answer refused = api().post("/support/bug", report);
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.body["error"], "payload_too_large");
    // A stale token counts as none; a valid one lets a larger report in.
    EXPECT_EQ(api().post("/support/bug", report, "not-a-token").status, 413);
    EXPECT_EQ(api().post("/support/bug", report, dana_).status, 200);
    // Of the small anonymous reports, the latest hundred are kept.
    Json small{{"whatHappened", "It froze."}, {"severity", "annoying"}};
    for (int i = 0; i < 105; ++i) ASSERT_EQ(api().post("/support/bug", small).status, 200);
    const std::string admin = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    Json kept = api().get("/support/submissions", admin).body["data"];
    std::size_t anonymous = 0;
    for (const Json& s : kept) anonymous += s["memberId"] == "" ? 1 : 0;
    EXPECT_EQ(anonymous, 100u);
    EXPECT_EQ(kept.size(), 101u);
    EXPECT_EQ(kept.front()["memberId"], demoId());
}

TEST_F(DevserverHostileRequestsTest, ConflictingContentLengthsAreRefused) {
    RawConnection connection(server_->port());
    ASSERT_TRUE(connection.connected());
    const std::string body = "{\"token\":\"x\"}";
    connection.send("POST /sso/oauth/revoke HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                    "Content-Length: " + std::to_string(body.size()) + "\r\ncontent-length: 4\r\n\r\n" + body);
    const std::string answer = connection.receive(2000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
    // One length, or the same one twice, is a request like any other.
    RawConnection again(server_->port());
    again.send("POST /sso/oauth/revoke HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nConnection: close\r\n"
               "Content-Length: " + std::to_string(body.size()) + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body);
    EXPECT_EQ(again.receive(2000).rfind("HTTP/1.1 200", 0), 0u);
}

TEST(DevserverHeadTimeoutTest, AHeadSentAByteAtATimeIsCutOff) {
    HttpListener server;
    server.setHeadTimeout(std::chrono::milliseconds(300));
    server.Get("/", [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.serve(); });

    RawConnection slow(port);
    ASSERT_TRUE(slow.connected());
    slow.send("GET / HTTP/1.1\r\n");
    // A header line every 50 ms keeps each read well inside the read
    // time-out; only the bound on the whole head ends it.
    std::string answer;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 60 && answer.empty(); ++i) {
        ::send(slow.fd(), "X-A: b\r\n", 8, MSG_NOSIGNAL);
        answer = slow.receive(50);
    }
    EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    RawConnection quick(port);
    quick.send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(quick.receive(2000).rfind("HTTP/1.1 200", 0), 0u);
    server.halt();
    serving.join();
}

TEST(DevserverSignInLockTest, APasswordsHashDoesNotHoldOtherRequestsUp) {
    FakeClock clock;
    DevServerOptions options = testOptions(clock);
    // A few tenths of a second a hash: long enough to see a wait behind it.
    options.passwordHashIterations = 1000000;
    DevServer server(std::move(options));
    server.start();
    ApiClient signingIn(server.port());
    ApiClient other(server.port());
    const std::string token = other.signIn().access;
    ASSERT_EQ(other.get("/app/flags", token).status, 200);

    auto signIn = std::async(std::launch::async, [&] {
        const auto start = std::chrono::steady_clock::now();
        signingIn.signIn();
        return std::chrono::steady_clock::now() - start;
    });
    std::chrono::steady_clock::duration longest{};
    while (signIn.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(other.get("/app/flags", token).status, 200);
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
    }
    const auto signInTook = signIn.get();
    ASSERT_GT(signInTook, std::chrono::milliseconds(100)) << "the hash was too quick to tell";
    EXPECT_LT(longest, signInTook / 3);
}

}  // namespace
}  // namespace quorvane::devserver::testing
