// The de-identification check and the export authorisation over real HTTP:
// the seeded states of the demo member's timeline case, a photo cleared
// only for the variant it is not drawn as, the attestation, the switch that
// turns exports off, and another member's photo, which neither route shows.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/chat/chat_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

std::string timelinePhoto(int i) { return devserver::demoId("photo", "timeline-case#" + std::to_string(i)); }

class PhotoDeidTest : public DevServerTest {
protected:
    void SetUp() override {}
    void start(bool exportsOn) {
        DevServerOptions options = testOptions(clock_);
        if (!exportsOn) options.settings["photo-exports"] = "off";
        startServer(std::move(options));
    }
};

TEST_F(PhotoDeidTest, EachSeededStateAndTheDefaultAreAnswered) {
    start(true);
    const std::string token = api().signIn().access;
    struct Row {
        std::string photo;
        std::string status;
        int regions;
        std::string variant;
    } rows[] = {
        {timelinePhoto(0), "clear", 0, "original"},  {timelinePhoto(1), "text_found", 2, "original"},
        {timelinePhoto(2), "error", 0, "original"},  {timelinePhoto(3), "pending", 0, "original"},
        {timelinePhoto(4), "clear", 0, "enhanced"},
    };
    for (const auto& r : rows) {
        for (const char* query : {"", "?refresh=true"}) {
            auto answer = api().get("/photos/" + r.photo + "/deid-check" + query, token);
            ASSERT_EQ(answer.status, 200) << r.photo << answer.body.dump();
            EXPECT_EQ(answer.body.value("status", ""), r.status) << r.photo;
            EXPECT_EQ(answer.body.value("textRegions", -1), r.regions) << r.photo;
            EXPECT_EQ(answer.body.value("variant", ""), r.variant) << r.photo;
            EXPECT_EQ(answer.body.value("detector", ""), "devserver");
        }
    }
    EXPECT_EQ(api().get("/photos/no-such-photo/deid-check", token).status, 404);
    EXPECT_EQ(api().get("/photos/" + timelinePhoto(0) + "/deid-check").status, 401);
}

TEST_F(PhotoDeidTest, AnExportIsAuthorisedOnlyWhenAttestedAndClearForTheDrawnVariant) {
    start(true);
    const std::string token = api().signIn().access;
    const auto exportOf = [&](int i, const Json& body) {
        return api().post("/photos/" + timelinePhoto(i) + "/export", body, token);
    };
    EXPECT_EQ(exportOf(0, {{"attested", true}}).status, 200);
    struct Row {
        int photo;
        Json body;
        int status;
        std::string code;
    } rows[] = {
        {1, {{"attested", true}}, 409, "deid_not_clear"}, {2, {{"attested", true}}, 409, "deid_not_clear"},
        {3, {{"attested", true}}, 409, "deid_not_clear"}, {4, {{"attested", true}}, 409, "deid_not_clear"},
        {0, {{"attested", false}}, 403, "attestation_required"}, {0, Json::object(), 403, "attestation_required"},
    };
    for (const auto& r : rows) {
        auto answer = exportOf(r.photo, r.body);
        EXPECT_EQ(answer.status, r.status) << r.photo << " " << r.body.dump();
        EXPECT_EQ(answer.body.value("code", ""), r.code) << r.photo;
        EXPECT_TRUE(answer.body.contains("message")) << answer.body.dump();
    }
    EXPECT_EQ(exportOf(0, {{"attested", "yes"}}).status, 400);
}

TEST_F(PhotoDeidTest, WithExportsOffEveryExportIsRefusedAsTurnedOff) {
    start(false);
    const std::string token = api().signIn().access;
    auto answer = api().post("/photos/" + timelinePhoto(0) + "/export", {{"attested", true}}, token);
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.body, (Json{{"code", "watermarks_disabled"}, {"message", ""}})) << answer.body.dump();
    EXPECT_EQ(api().get("/photos/" + timelinePhoto(0) + "/deid-check", token).status, 200);
}

TEST_F(PhotoDeidTest, AnotherMembersPrivatePhotoIsMissingToBothRoutes) {
    start(true);
    // The photo Marcus sent the demo member in their room: hers to see, not Helen's.
    const std::string chatPhoto = devserver::demoId("chat-photo", devserver::demoId("chat-message", devserver::demoChatRoomId("dana-marcus") + "#photo"));
    const std::string demo = api().signIn().access;
    const std::string helen = api().signIn("helen.brooks@quorvane.test", kTestPassword).access;
    EXPECT_EQ(api().get("/photos/" + chatPhoto, demo).status, 200) << "the seeded photo's id";
    EXPECT_EQ(api().get("/photos/" + chatPhoto + "/deid-check", demo).status, 200);
    EXPECT_EQ(api().get("/photos/" + chatPhoto + "/deid-check", helen).status, 404);
    EXPECT_EQ(api().post("/photos/" + chatPhoto + "/export", {{"attested", true}}, helen).status, 404);
}

}  // namespace
}  // namespace quorvane::devserver::testing
