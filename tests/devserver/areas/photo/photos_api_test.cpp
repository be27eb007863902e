#include <gtest/gtest.h>

#include "devserver/areas/photo/photos_api.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"
#include "devserver/server/token_service.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

class DevserverPhotosTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& members = store.part<MemberStore>();
        members.add(Member{"with-photo", "", {{"email", "a@quorvane.test"},
                                              {"photo", {{"id", "p-1"}, {"url", "/photos/p-1"}}}}});
        members.add(Member{"no-photo", "", {{"email", "b@quorvane.test"}}});
        gate.setAuthenticator([](std::string_view token) -> std::optional<std::string> {
            if (token == "good") return std::string("no-photo");
            return std::nullopt;
        });
        photos.addRoleResolvers(gate);
        photos.addRoutes(router);
    }
    ApiReply send(std::string method, std::string path, std::string body = "",
                  std::multimap<std::string, std::string> query = {}, bool signedIn = true) {
        ApiRequest r;
        r.method = std::move(method);
        r.path = std::move(path);
        r.body = std::move(body);
        r.query = std::move(query);
        if (signedIn) r.authorization = "Bearer good";
        return router.dispatch(r);
    }

    Store store;
    TokenService tokens{TokenServiceOptions{std::string(32, 'k')}};
    AreaContext context{store, tokens, {}, 1000, [] { return std::string("http://127.0.0.1:9"); }};
    AccessGate gate;
    Router router{gate};
    PhotosApi photos{context};
};

TEST_F(DevserverPhotosTest, AvatarsOfManyMembers) {
    ApiReply reply = send("POST", "/photos/batch/by_parents",
                          Json{{"parentIds", {"with-photo", "no-photo", "nobody"}}}.dump(), {{"tiers", "thumb"}});
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, (Json{{"data", {{"with-photo", Json::array({{{"id", "p-1"}, {"url", "/photos/p-1"}}})}}}}));
}

TEST_F(DevserverPhotosTest, BadBatchesAreRefused) {
    std::vector<std::string> many(501, "x");
    struct Case {
        std::string body;
        std::multimap<std::string, std::string> query;
    };
    for (const Case& c : {Case{"", {}}, Case{"[]", {}}, Case{R"({"parentIds": "x"})", {}},
                          Case{R"({"parentIds": [1]})", {}}, Case{Json{{"parentIds", many}}.dump(), {}},
                          Case{R"({"parentIds": []})", {{"tiers", "huge"}}}}) {
        ApiReply reply = send("POST", "/photos/batch/by_parents", c.body, c.query);
        EXPECT_EQ(reply.status, 400) << c.body.substr(0, 40);
        EXPECT_EQ(reply.body["error"], "invalid_request");
    }
    EXPECT_EQ(send("POST", "/photos/batch/by_parents", R"({"parentIds": []})", {}, false).status, 401);
}

TEST_F(DevserverPhotosTest, LatestPhotoOfOneOwner) {
    ApiReply found = send("GET", "/photos/parent/with-photo/last");
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.body["id"], "p-1");
    EXPECT_EQ(send("GET", "/photos/parent/no-photo/last").status, 404);
    EXPECT_EQ(send("GET", "/photos/parent/nobody/last").status, 404);
}

TEST_F(DevserverPhotosTest, PhotosGoUnderAPostOnlyByItsOwnerAndACaseOnlyOnceAttested) {
    auto& posts = store.part<PostStore>();
    posts.posts.push_back(Json{{"id", "case-attested"}, {"ownerId", "no-photo"}, {"postableType", "case"}});
    posts.posts.push_back(Json{{"id", "case-unattested"}, {"ownerId", "no-photo"}, {"postableType", "case"}});
    posts.posts.push_back(Json{{"id", "article-mine"}, {"ownerId", "no-photo"}, {"postableType", "article"}});
    posts.posts.push_back(Json{{"id", "case-theirs"}, {"ownerId", "with-photo"}, {"postableType", "case"}});
    store.part<AttestationStore>().attestations.push_back({"case-attested", "no-photo", "deidentified", 1});
    struct Case {
        const char* parent;
        int status;
        const char* error;
    };
    for (const Case& c : {Case{"case-attested", 200, ""}, Case{"case-unattested", 428, "attestation_required"},
                          Case{"article-mine", 200, ""}, Case{"case-theirs", 403, ""},
                          Case{"case-not-created-yet", 200, ""}}) {
        Json body{{"id", "local-1"}, {"parentId", c.parent}, {"contentType", "image/jpeg"}};
        ApiReply reply = send("POST", "/photos/upload/request", body.dump());
        EXPECT_EQ(reply.status, c.status) << c.parent;
        if (*c.error) {
            EXPECT_EQ(reply.body.value("error", ""), c.error) << c.parent;
        }
    }
}

// Photos another member put under a parent before its write rule held (a
// gallery, a chat message) are the parent owner's to remove.
TEST_F(DevserverPhotosTest, TheOwnerOfAParentRemovesWhatAnotherPutUnderIt) {
    store.part<ChatStore>().messages.push_back(
        {Json{{"id", "message-1"}, {"chatId", "room-1"}, {"creatorId", "no-photo"}, {"message", "Look."}}, 1});
    for (const std::string parent : {"no-photo-gallery", "message-1", "no-photo"}) {
        SCOPED_TRACE(parent);
        StoredPhoto planted;
        planted.id = "planted-under-" + parent;
        planted.ownerId = "with-photo";
        planted.parentId = parent;
        planted.finalized = true;
        store.part<PhotoStore>().photos.set(planted.id, planted);
        EXPECT_EQ(send("DELETE", "/photos/" + planted.id).status, 200);
        EXPECT_FALSE(store.part<PhotoStore>().photos.contains(planted.id));
    }
    // Not so under another member's gallery.
    StoredPhoto theirs;
    theirs.id = "in-their-gallery";
    theirs.ownerId = "with-photo";
    theirs.parentId = "with-photo-gallery";
    theirs.finalized = true;
    store.part<PhotoStore>().photos.set(theirs.id, theirs);
    EXPECT_EQ(send("DELETE", "/photos/" + theirs.id).status, 403);
}

}  // namespace
}  // namespace quorvane::devserver
