// What hangs off a post (photos, treatments, likes, comment counts) is read
// exactly when the post is: through the real listener, as a member outside
// the private space, as another member than a draft's author, and as a
// member who is not the one a profile photo belongs to.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/server/access.h"
#include "devserver/server/area.h"
#include "devserver/areas/photo/photo_store.h"
#include "devserver/server/router.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/store.h"

namespace quorvane::devserver::testing {
namespace {

std::string demoCase(const std::string& name) { return devserver::demoId("case", name); }

// Puts a photo under a parent as another uploader would have before the
// rule: what the parent's member must still be able to clear.
class StrayPhotoArea : public Area {
public:
    explicit StrayPhotoArea(AreaContext& context) : photos_(context.store.part<PhotoStore>()) {}
    std::string name() const override { return "test_stray_photo"; }
    void addRoutes(Router& router) override {
        router.add("POST", "/test/stray_photo", Access::open(), [this](ApiRequest& request) {
            ApiReply error;
            auto body = readJsonObject(request, error);
            if (!body) return error;
            StoredPhoto p = drawnSeedPhoto(body->value("id", ""), body->value("ownerId", ""), body->value("parentId", ""),
                                           5, 0.5, 64, 64, kStartTime);
            p.isPrimary = true;
            const std::string id = p.id;
            photos_.photos.set(id, std::move(p));
            return jsonReply(Json::object());
        });
    }

private:
    PhotoStore& photos_;
};

class DevserverReadRulesTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock());
        options.extraAreas = {areaMaker<StrayPhotoArea>()};
        startServer(std::move(options));
        dana_ = api().signIn().access;
        marcus_ = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
        sam_ = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    }
    std::string dana_;
    std::string marcus_;
    std::string sam_;  // in neither private space
};

TEST_F(DevserverReadRulesTest, APrivateSpaceCasesPartsAnswerAsTheCaseDoes) {
    // Marcus's case in the Implant Study Club, liked by Grace Liu.
    const std::string club = demoCase("implant-lower-left");
    const std::string photo = devserver::demoId("photo", "implant-lower-left#0");
    ASSERT_EQ(api().post("/postable_treatments",
                         Json{{"treatmentId", devserver::demoId("treatment", "implant")}, {"areas", "[19]"}, {"postableId", club}},
                         marcus_)
                  .status,
              200);
    for (const std::string& path : {"/postables/" + club, "/photos/parent/" + club, "/photos/parent/" + club + "/last",
                                   "/photos/" + photo, "/postable_treatments/by_post_id/" + club,
                                   "/follows/by_following_id/" + club, "/postables/" + club + "/spaces"}) {
        SCOPED_TRACE(path);
        Answer refused = api().get(path, sam_);
        EXPECT_EQ(refused.status, 403) << refused.body.dump();
        EXPECT_EQ(refused.body["error"], "forbidden");
        EXPECT_EQ(api().get(path, marcus_).status, 200);
    }
    EXPECT_FALSE(api().get("/photos/" + photo, sam_).body.contains("url"));

    // Lists leave the case out for Sam and keep it for a member of the space.
    struct Batch {
        const char* path;
        Json body;
    };
    for (const Batch& b : {Batch{"/photos/batch/by_parents", Json{{"parentIds", Json::array({club})}}},
                           Batch{"/postable_treatments/batch", Json{{"postableIds", Json::array({club})}}},
                           Batch{"/comments/batch/counts", Json{{"postableIds", Json::array({club})}}}}) {
        SCOPED_TRACE(b.path);
        Answer hidden = api().post(b.path, b.body, sam_);
        EXPECT_EQ(hidden.status, 200);
        EXPECT_FALSE(hidden.body["data"].contains(club)) << hidden.body.dump();
        EXPECT_TRUE(api().post(b.path, b.body, marcus_).body["data"].contains(club));
    }
    Answer likes = api().post("/follows/batch/by_following_ids", Json{{"followingIds", Json::array({club})}}, sam_);
    EXPECT_EQ(likes.body["data"][club], Json::array());
    EXPECT_EQ(api().post("/follows/batch/by_following_ids", Json{{"followingIds", Json::array({club})}}, marcus_)
                  .body["data"][club]
                  .size(),
              1u);
    // Grace's likes, as Sam reads them, do not name the club's case.
    for (const Json& f : api().get("/follows/" + demoMemberId("grace-liu"), sam_).body) {
        EXPECT_NE(f["followingId"], club);
    }
    EXPECT_EQ(api().post("/follows",
                         Json{{"followerId", demoMemberId("sam-okafor")}, {"followingId", club}, {"followType", "post"}},
                         sam_)
                  .status,
              403);
}

TEST_F(DevserverReadRulesTest, AnUnpublishedCaseIsItsAuthorsAlone) {
    Answer made = api().post("/cases", Json{{"id", "draft-1"}, {"title", "Onlay, still a draft"}, {"published", false}}, dana_);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    ASSERT_EQ(api().post("/postable_treatments",
                         Json{{"treatmentId", devserver::demoId("treatment", "crown")}, {"areas", "[3]"}, {"postableId", "draft-1"}},
                         dana_)
                  .status,
              200);
    for (const std::string& path : {"/postables/draft-1", "/postable_treatments/by_post_id/draft-1",
                                   "/photos/parent/draft-1", "/follows/by_following_id/draft-1"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(api().get(path, marcus_).status, 404);
        EXPECT_EQ(api().get(path, dana_).status, 200);
    }
    auto lists = [&](const std::string& bearer) {
        bool inPage = false;
        const int pages = api().get("/postables", bearer).body["totalPages"];
        for (int page = 1; page <= pages; ++page) {
            Answer a = api().get("/postables?page=" + std::to_string(page), bearer);
            for (const Json& p : a.body["posts"]) inPage = inPage || p["id"] == "draft-1";
        }
        bool inFeed = false;
        for (const Json& p : api().get("/postables/feed?limit=100", bearer).body) inFeed = inFeed || p["id"] == "draft-1";
        return std::pair{inPage, inFeed};
    };
    EXPECT_EQ(lists(marcus_), std::pair(false, false));
    EXPECT_EQ(lists(dana_), std::pair(true, true));
    EXPECT_FALSE(api().post("/postable_treatments/batch", Json{{"postableIds", Json::array({"draft-1"})}}, marcus_)
                     .body["data"]
                     .contains("draft-1"));
    EXPECT_EQ(api().post("/follows",
                         Json{{"followerId", demoMemberId("marcus-chen")}, {"followingId", "draft-1"}, {"followType", "post"}},
                         marcus_)
                  .status,
              404);

    // Published, it is everyone's.
    ASSERT_EQ(api().patch("/cases/draft-1", Json{{"published", true}}, dana_).status, 200);
    EXPECT_EQ(api().get("/postables/draft-1", marcus_).status, 200);
    EXPECT_EQ(lists(marcus_), std::pair(true, true));
}

TEST_F(DevserverReadRulesTest, AMembersOwnPhotosAreThatMembersAlone) {
    const std::string dana = demoId();
    Json request{{"id", "p1"}, {"contentType", "image/jpeg"}, {"parentId", dana}, {"isPrimary", true}};
    Answer refused = api().post("/photos/upload/request", request, marcus_);
    EXPECT_EQ(refused.status, 403) << refused.body.dump();
    EXPECT_EQ(api().post("/photos/upload/request", request, dana_).status, 200);

    // A photo another member had put there before: Dana's cover stays hers
    // when the stranger marks his, and Dana may clear them all.
    ASSERT_EQ(api().post("/test/stray_photo", Json{{"id", "stray"}, {"ownerId", demoMemberId("marcus-chen")}, {"parentId", dana}}).status, 200);
    const std::string cover = devserver::demoId("profile-photo", kDemoMemberName);
    ASSERT_EQ(api().send("PATCH", "/photos/actions/primary/stray", "", marcus_).status, 200);
    EXPECT_EQ(api().get("/photos/" + cover, dana_).body["isPrimary"], true);
    EXPECT_EQ(api().del("/photos/stray", dana_).status, 200);
    ASSERT_EQ(api().post("/test/stray_photo", Json{{"id", "stray-2"}, {"ownerId", demoMemberId("marcus-chen")}, {"parentId", dana}}).status, 200);
    Answer cleared = api().del("/photos/parent/" + dana, dana_);
    EXPECT_EQ(cleared.status, 200) << cleared.body.dump();
    EXPECT_EQ(cleared.body["deleted"], 2);
    // Another member's photos of Dana's are still not Marcus's to clear.
    ASSERT_EQ(api().post("/test/stray_photo", Json{{"id", "stray-3"}, {"ownerId", dana}, {"parentId", dana}}).status, 200);
    EXPECT_EQ(api().del("/photos/parent/" + dana, marcus_).status, 403);
}

// The gate and the router alone: rules deferring to each other, a rule
// nobody gives, a resource in the body, and the optional member.
class DevserverReadRuleGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        gate.setAuthenticator([](std::string_view token) -> std::optional<std::string> {
            if (token == "ann" || token == "bob") return std::string(token);
            return std::nullopt;
        });
        gate.addReadRule("post", [](std::string_view id, std::string_view member) {
            if (id == "gone") return ReadVerdict::missing();
            return id == "club" && member != "ann" ? ReadVerdict::forbid() : ReadVerdict::allow();
        });
        gate.addReadRule("photo", [](std::string_view id, std::string_view) {
            return ReadVerdict::as("post", id == "p-club" ? "club" : id == "p-gone" ? "gone" : "open");
        });
        gate.addRoleResolver("post", [](std::string_view id, std::string_view member)
                                         -> std::optional<std::vector<std::string>> {
            if (id == "gone") return std::nullopt;
            return member == "ann" ? std::vector<std::string>{"owner"} : std::vector<std::string>{};
        });
    }
    ApiReply send(const std::string& method, const std::string& path, const std::string& token, std::string body = "") {
        ApiRequest r;
        r.method = method;
        r.path = path;
        r.body = std::move(body);
        if (!token.empty()) r.authorization = "Bearer " + token;
        return router.dispatch(r);
    }
    AccessGate gate;
    Router router{gate};
};

TEST_F(DevserverReadRuleGateTest, RulesAreFollowedToTheOneThatDecides) {
    EXPECT_EQ(gate.mayRead("photo", "p-club", "ann"), AccessOutcome::allowed);
    EXPECT_EQ(gate.mayRead("photo", "p-club", "bob"), AccessOutcome::forbidden);
    EXPECT_EQ(gate.mayRead("photo", "p-gone", "ann"), AccessOutcome::noSuchResource);
    EXPECT_EQ(gate.mayRead("photo", "p-open", "bob"), AccessOutcome::allowed);
    gate.addReadRule("loop", [](std::string_view id, std::string_view) { return ReadVerdict::as("loop", std::string(id)); });
    EXPECT_THROW(gate.mayRead("loop", "x", "ann"), std::logic_error);
    EXPECT_THROW(gate.addReadRule("post", [](std::string_view, std::string_view) { return ReadVerdict::allow(); }),
                 std::logic_error);

    router.add("GET", "/photos/:id", Access::readerOf("photo", "id"), [](ApiRequest&) { return jsonReply(Json::object()); });
    EXPECT_EQ(Access::readerOf("photo", "id").describe(), "reader of photo :id");
    EXPECT_EQ(send("GET", "/photos/p-club", "ann").status, 200);
    EXPECT_EQ(send("GET", "/photos/p-club", "bob").status, 403);
    EXPECT_EQ(send("GET", "/photos/p-gone", "ann").status, 404);
    EXPECT_EQ(send("GET", "/photos/p-open", "").status, 401);

    router.add("GET", "/comments/:id", Access::readerOf("comment", "id"), [](ApiRequest&) { return jsonReply(Json::object()); });
    EXPECT_THROW(router.checkPolicies(gate), std::logic_error);
}

TEST_F(DevserverReadRuleGateTest, APolicyCanNameAResourceGivenInTheBody) {
    const Access owner = Access::roleIn("post", "postableId", {"owner"}).fromBody();
    EXPECT_EQ(owner.describe(), "post owner of body postableId");
    router.add("POST", "/treatments", owner, [](ApiRequest& r) { return jsonReply(Json(r.memberId)); });
    EXPECT_EQ(send("POST", "/treatments", "ann", R"({"postableId": "club"})").status, 200);
    EXPECT_EQ(send("POST", "/treatments", "bob", R"({"postableId": "club"})").status, 403);
    EXPECT_EQ(send("POST", "/treatments", "ann", R"({"postableId": "gone"})").status, 404);
    EXPECT_EQ(send("POST", "/treatments", "", R"({"postableId": "club"})").status, 401);
    ApiReply missing = send("POST", "/treatments", "ann", R"({"postableId": 7})");
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(missing.body["field"], "postableId");
    EXPECT_EQ(send("POST", "/treatments", "ann", "[1]").status, 400);
}

TEST_F(DevserverReadRuleGateTest, AnOptionalMemberIsKnownWhenTheTokenHolds) {
    router.add("POST", "/report", Access::optionalMember(), [](ApiRequest& r) { return jsonReply(Json(r.memberId)); });
    EXPECT_EQ(send("POST", "/report", "ann").body, Json("ann"));
    EXPECT_EQ(send("POST", "/report", "forged").body, Json(""));
    EXPECT_EQ(send("POST", "/report", "").body, Json(""));
    EXPECT_THROW(router.addOutsideLock("POST", "/slow", Access::member(), [](ApiRequest&) { return jsonReply(Json()); }),
                 std::logic_error);
}

}  // namespace
}  // namespace quorvane::devserver::testing
