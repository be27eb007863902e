#include <gtest/gtest.h>

#include "devserver/photos_api.h"
#include "devserver/router.h"
#include "devserver/store.h"
#include "devserver/token_service.h"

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
    AreaContext context{store, tokens, {}, 1000};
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

}  // namespace
}  // namespace quorvane::devserver
