// The notifications area over REST: the member's own list page by page with
// its ETag, the unread count, marking and deleting (the receiver's alone),
// creating, and the digest clicks it records.
#include "devserver/areas/notifications/notifications_api.h"
#include "devserver/server/demo_seed.h"
#include "tests/devserver/dev_server_fixture.h"

#include <algorithm>
#include <set>

namespace quorvane::devserver::testing {
namespace {

// What the area stores and no route reads back: the digest clicks.
class StoredDigestClicksArea : public Area {
public:
    explicit StoredDigestClicksArea(AreaContext& context) : store_(context.store.part<NotificationStore>()) {}
    std::string name() const override { return "test_digest_clicks"; }
    void addRoutes(Router& router) override {
        router.add("GET", "/test/digest_clicks", Access::open(), [this](ApiRequest&) {
            Json list = Json::array();
            for (const auto& c : store_.digestClicks) list.push_back(c);
            return jsonReply(list);
        });
    }

private:
    NotificationStore& store_;
};

class DevserverNotificationsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock());
        options.extraAreas = {areaMaker<StoredDigestClicksArea>()};
        startServer(std::move(options));
        dana_ = api().signIn().access;
        sam_ = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    }
    std::string byUser(const std::string& uid, const std::string& query = "") {
        return "/notifications/by_user/" + uid + query;
    }
    std::vector<std::string> idsOf(const Json& list) {
        std::vector<std::string> ids;
        for (const auto& n : list) ids.push_back(n.value("id", ""));
        return ids;
    }
    std::string dana_;
    std::string sam_;
};

TEST_F(DevserverNotificationsTest, TheDemoMembersListRunsToASecondPageOfEveryKind) {
    Answer first = api().get(byUser(demoId(), "?limit=50&offset=0"), dana_);
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(first.body.size(), 50u);
    Answer second = api().get(byUser(demoId(), "?limit=50&offset=50"), dana_);
    ASSERT_EQ(second.status, 200);
    EXPECT_GE(second.body.size(), 5u);
    EXPECT_LT(second.body.size(), 50u);
    std::set<std::string> types;
    std::size_t unread = 0;
    bool samAsks = false;
    bool renewal = false;
    bool needsWork = false;
    for (const Json* page : {&first.body, &second.body}) {
        for (const auto& n : *page) {
            EXPECT_EQ(n["receiverId"], demoId());
            EXPECT_TRUE(n["createdAt"].is_string());
            EXPECT_TRUE(n["isRead"].is_boolean());
            types.insert(n["type"].get<std::string>());
            unread += n["isRead"] == false ? 1 : 0;
            samAsks = samAsks || (n["type"] == "connectRequest" && n["senderId"] == demoMemberId("sam-okafor"));
            renewal = renewal || (n["type"] == "veskaDigest" &&
                                  n["referenceId"].get<std::string>().rfind("renewal_due:", 0) == 0);
            needsWork = needsWork || (n["type"] == "cbdeFeedback" && n["secReferenceId"] == "needs_work");
        }
    }
    const std::size_t total = first.body.size() + second.body.size();
    EXPECT_EQ(types.size(), 26u);
    EXPECT_TRUE(types.count("weeklyDigest"));
    EXPECT_TRUE(samAsks);
    EXPECT_TRUE(renewal);
    EXPECT_TRUE(needsWork);
    EXPECT_EQ(unread * 2, total);
    // Newest first, and the two pages do not overlap.
    EXPECT_GE(first.body.front()["createdAt"].get<std::string>(), first.body.back()["createdAt"].get<std::string>());
    std::set<std::string> seen;
    for (const auto& id : idsOf(first.body)) seen.insert(id);
    for (const auto& id : idsOf(second.body)) EXPECT_FALSE(seen.count(id)) << id;
    // The seeded ids are stable: made from names, not from the order of making.
    for (const auto& id : idsOf(second.body)) seen.insert(id);
    EXPECT_TRUE(seen.count(devserver::demoId("notification", "sam-okafor>dana-reyes")));
    EXPECT_TRUE(seen.count(devserver::demoId("notification", "dana-history-0")));
}

TEST_F(DevserverNotificationsTest, TheListAnswersNotModifiedForItsETag) {
    Answer first = api().get(byUser(demoId(), "?limit=5"), dana_);
    ASSERT_EQ(first.status, 200);
    const std::string etag = first.header("ETag");
    ASSERT_FALSE(etag.empty());
    httplib::Headers headers{{"Authorization", "Bearer " + dana_}, {"If-None-Match", etag}};
    EXPECT_EQ(api().sendWithHeaders("GET", byUser(demoId(), "?limit=5"), "", headers).status, 304);
    const std::string id = first.body[0]["id"];
    ASSERT_EQ(api().patch("/notifications/" + id, Json{{"isRead", !first.body[0]["isRead"].get<bool>()}}, dana_).status,
              200);
    EXPECT_EQ(api().sendWithHeaders("GET", byUser(demoId(), "?limit=5"), "", headers).status, 200);
}

TEST_F(DevserverNotificationsTest, EveryMemberScopedRouteRefusesAnotherMembersId) {
    const std::string sam = demoMemberId("sam-okafor");
    struct Case {
        const char* method;
        std::string path;
        Json body;
        int status;
    };
    const Case cases[] = {
        {"GET", byUser(sam), Json(), 403},
        {"DELETE", byUser(sam), Json(), 403},
        {"GET", "/notifications/actions/unread_count?userId=" + sam, Json(), 403},
        {"GET", "/notifications/actions/unread_count", Json(), 400},
        {"PUT", "/notifications/actions/read", Json{{"userId", sam}, {"all", true}}, 403},
        {"PUT", "/notifications/actions/read", Json{{"userId", demoId()}, {"all", "yes"}}, 400},
        {"GET", byUser(demoId(), "?limit=-1"), Json(), 400},
        {"GET", byUser(demoId(), "?offset=x"), Json(), 400},
        {"PATCH", "/notifications/" + demoId(), Json{{"isRead", true}}, 404},
        {"PATCH", "/notifications/anything", Json{{"isRead", "yes"}}, 400},
    };
    for (const Case& c : cases) {
        Answer a = api().send(c.method, c.path, c.body.is_null() ? "" : c.body.dump(), dana_);
        EXPECT_EQ(a.status, c.status) << c.method << " " << c.path << " " << a.body.dump();
    }
    // Nothing of Sam's was touched on the way.
    Answer count = api().get("/notifications/actions/unread_count?userId=" + sam, sam_);
    ASSERT_EQ(count.status, 200);
    EXPECT_GE(count.body["count"].get<int>(), 0);
    EXPECT_EQ(api().get(byUser(sam), std::nullopt).status, 401);
}

TEST_F(DevserverNotificationsTest, OnlyTheReceiverMarksOrDeletesANotification) {
    Answer samsList = api().get(byUser(demoMemberId("sam-okafor"), "?limit=100"), sam_);
    Answer list = api().get(byUser(demoId(), "?limit=100"), dana_);
    ASSERT_FALSE(list.body.empty());
    std::string unreadId;
    for (const auto& n : list.body) {
        if (n["isRead"] == false) unreadId = n["id"];
    }
    ASSERT_FALSE(unreadId.empty());
    const int before = api().get("/notifications/actions/unread_count?userId=" + demoId(), dana_).body["count"];
    // Sam can neither mark nor delete Dana's.
    EXPECT_EQ(api().patch("/notifications/" + unreadId, Json{{"isRead", true}}, sam_).status, 404);
    EXPECT_EQ(api().del("/notifications/" + unreadId, sam_).status, 404);
    EXPECT_EQ(api().get("/notifications/actions/unread_count?userId=" + demoId(), dana_).body["count"], before);

    Answer marked = api().patch("/notifications/" + unreadId, Json{{"isRead", true}}, dana_);
    ASSERT_EQ(marked.status, 200);
    EXPECT_EQ(marked.body["success"], true);
    EXPECT_EQ(api().get("/notifications/actions/unread_count?userId=" + demoId(), dana_).body["count"], before - 1);
    EXPECT_EQ(api().del("/notifications/" + unreadId, dana_).status, 200);
    EXPECT_EQ(api().get(byUser(demoId(), "?limit=100"), dana_).body.size(), list.body.size() - 1);

    Answer all = api().send("PUT", "/notifications/actions/read", Json{{"userId", demoId()}, {"all", true}}.dump(), dana_);
    ASSERT_EQ(all.status, 200);
    EXPECT_EQ(all.body["success"], true);
    EXPECT_EQ(api().get("/notifications/actions/unread_count?userId=" + demoId(), dana_).body["count"], 0);
    EXPECT_EQ(api().del(byUser(demoId()), dana_).status, 200);
    EXPECT_EQ(api().get(byUser(demoId()), dana_).body, Json::array());
    EXPECT_EQ(api().get(byUser(demoMemberId("sam-okafor"), "?limit=100"), sam_).body.size(), samsList.body.size());
}

TEST_F(DevserverNotificationsTest, ACreatedNotificationIsTheTokensMembersWithTheStoredName) {
    const Json body{{"senderId", demoMemberId("sam-okafor")},
                    {"receiverId", demoId()},
                    {"type", "connectRequest"},
                    {"referenceId", demoId()},
                    {"secReferenceId", nullptr},
                    {"senderName", "Somebody Else"}};
    // Dana cannot send in Sam's name.
    EXPECT_EQ(api().post("/notifications", body, dana_).status, 403);
    Answer created = api().post("/notifications", body, sam_);
    ASSERT_EQ(created.status, 200);
    ASSERT_TRUE(created.body.is_string());
    Answer list = api().get(byUser(demoId(), "?limit=100"), dana_);
    auto it = std::find_if(list.body.begin(), list.body.end(), [&](const Json& n) { return n["id"] == created.body; });
    ASSERT_NE(it, list.body.end());
    EXPECT_EQ((*it)["senderName"], "Sam Okafor");
    EXPECT_EQ((*it)["isRead"], false);
    EXPECT_EQ((*it)["senderId"], demoMemberId("sam-okafor"));
}

TEST_F(DevserverNotificationsTest, DigestClicksAreRecordedForTheSignedInMember) {
    EXPECT_EQ(api().post("/api/digest/clicked", Json{{"digestId", "d"}, {"section", "jobs"}}).status, 401);
    EXPECT_EQ(api().post("/api/digest/clicked", Json{{"digestId", 4}, {"section", "jobs"}}, dana_).status, 400);
    const std::string digest = "0f8fad5b-d9cb-469f-a165-70867728950e";
    ASSERT_EQ(api().post("/api/digest/clicked", Json{{"digestId", digest}, {"section", "jobs"}}, dana_).status, 200);
    Answer clicks = api().get("/test/digest_clicks");
    ASSERT_EQ(clicks.body.size(), 1u);
    EXPECT_EQ(clicks.body[0]["memberId"], demoId());
    EXPECT_EQ(clicks.body[0]["digestId"], digest);
    EXPECT_EQ(clicks.body[0]["section"], "jobs");
}

}  // namespace
}  // namespace quorvane::devserver::testing
