// The watermarks area over real HTTP as a space's owner and hostile members
// meet it: each member's catalogue and who may approve, the owner switching
// her club's mark on and off for members, and every refusal: a plain
// member, another space's owner, an unknown mark, a wrong body and no token.
// Then a member's own marks: adding text and PNG marks (the server repeating
// every check the client makes, and taking the owner from the token),
// removing them, the default mark, the images and the area switched off.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/watermarks/watermarks_api.h"
#include "devserver/server/demo_seed.h"
#include "tests/platform/image/image_fixtures.h"

#include <glib.h>

#include <httplib.h>

namespace quorvane::devserver::testing {
namespace {

class WatermarksApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana = api().signIn().access;
        marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
        sam = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    }
    Json mark(const std::string& token, const std::string& id) {
        Answer a = api().get("/watermarks", token);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        for (const Json& m : a.body["watermarks"])
            if (m["id"] == id) return m;
        return Json();
    }
    std::string approval(const std::string& id) { return "/watermarks/" + id + "/approval"; }
    std::string dana, marcus, sam;
    const std::string club = demoWatermarkId("implant-study-club");
    const std::string endo = demoWatermarkId("endo-forum");
};

TEST_F(WatermarksApiTest, EachMemberReadsTheMarksTheyMayUseAndWhichTheyMayApprove) {
    const Json own = mark(dana, club);
    ASSERT_TRUE(own.is_object());
    EXPECT_EQ(own["canApprove"], true);
    EXPECT_EQ(own["approvedForMembers"], false);
    EXPECT_EQ(own["spaceId"], demoSpaceId("implant-study-club"));
    // Dana is a plain member of the forum, whose mark is approved.
    EXPECT_EQ(mark(dana, endo)["canApprove"], false);
    // Marcus belongs to the club, whose mark is not approved yet.
    EXPECT_TRUE(mark(marcus, club).is_null());
    EXPECT_EQ(mark(marcus, endo)["canApprove"], true);
    EXPECT_EQ(api().get("/watermarks").status, 401);
}

TEST_F(WatermarksApiTest, TheOwnerSwitchesHerMarkAndMembersSeeIt) {
    Answer on = api().patch(approval(club), Json{{"approved", true}}, dana);
    ASSERT_EQ(on.status, 200) << on.body.dump();
    EXPECT_EQ(on.body["approvedForMembers"], true);
    EXPECT_EQ(mark(marcus, club)["canApprove"], false) << "members now see it";
    Answer off = api().patch(approval(club), Json{{"approved", false}}, dana);
    ASSERT_EQ(off.status, 200);
    EXPECT_TRUE(mark(marcus, club).is_null());
}

TEST_F(WatermarksApiTest, HostileRequestsChangeNothing) {
    struct Case {
        std::string token;
        std::string path;
        Json body;
        int status;
    };
    const Case cases[] = {
        {marcus, approval(club), Json{{"approved", true}}, 403},  // a plain member of the club
        {dana, approval(endo), Json{{"approved", false}}, 403},   // a member of another's space
        {sam, approval(club), Json{{"approved", true}}, 403},     // a stranger to the club
        {"", approval(club), Json{{"approved", true}}, 401},
        {dana, approval(demoWatermarkId("nobody")), Json{{"approved", true}}, 404},
        {dana, approval(club), Json{{"approved", "yes"}}, 400},
        {dana, approval(club), Json{{"approved", 1}}, 400},
        {dana, approval(club), Json::object(), 400},
        {dana, approval(club), Json::array(), 400},
    };
    for (const Case& c : cases) {
        Answer a = api().patch(c.path, c.body, c.token.empty() ? std::optional<std::string>() : c.token);
        EXPECT_EQ(a.status, c.status) << c.path << " " << c.body.dump();
    }
    EXPECT_EQ(mark(dana, club)["approvedForMembers"], false);
    EXPECT_EQ(mark(marcus, endo)["approvedForMembers"], true);
}

std::string base64Of(const std::vector<std::uint8_t>& bytes) {
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

Json textMark(const std::string& text) { return Json{{"kind", "text"}, {"text", text}, {"ownerType", "user"}}; }
Json imageMark(const std::string& name, const std::vector<std::uint8_t>& png) {
    return Json{{"kind", "image"}, {"name", name}, {"ownerType", "user"}, {"pngBase64", base64Of(png)},
                {"config", Json{{"position", "bottom_right"}}}};
}

TEST_F(WatermarksApiTest, TheDemoMembersCatalogueStartsWithTheBuiltInMarkAndHoldsHerOwnAndALockedLogo) {
    Answer a = api().get("/watermarks", dana);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    const Json& list = a.body["watermarks"];
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0]["id"], "quorvane");
    EXPECT_EQ(list[0]["isSystem"], true);
    EXPECT_EQ(list[0]["source"], "quorvane");
    EXPECT_TRUE(a.body["defaultWatermarkId"].is_null());
    const Json logo = mark(dana, demoWatermarkId("reyes-dental-logo"));
    EXPECT_EQ(logo["source"], "own");
    EXPECT_EQ(logo["ownerType"], "user");
    EXPECT_EQ(logo["ownerId"], demoId());
    EXPECT_EQ(logo["kind"], "image");
    const Json handle = mark(dana, demoWatermarkId("dana-handle"));
    EXPECT_EQ(handle["kind"], "text");
    EXPECT_EQ(handle["text"], "@drreyes");
    EXPECT_EQ(handle["url"], "");
    const Json seal = mark(dana, demoWatermarkId("endo-forum-seal"));
    EXPECT_EQ(seal["usable"], false);
    EXPECT_EQ(seal["reason"], "not_approved");
    EXPECT_EQ(seal["spaceName"], "Endodontics Forum");
    // Her own marks are nobody else's.
    EXPECT_TRUE(mark(marcus, demoWatermarkId("reyes-dental-logo")).is_null());
    EXPECT_TRUE(mark(sam, demoWatermarkId("dana-handle")).is_null());

    // The logo's image is a PNG on the storage listener.
    const std::string url = logo["url"];
    const auto slash = url.find('/', std::string("http://").size());
    ASSERT_NE(slash, std::string::npos) << url;
    const std::string hostPort = url.substr(7, slash - 7);
    httplib::Client storage(hostPort.substr(0, hostPort.find(':')), std::stoi(hostPort.substr(hostPort.find(':') + 1)));
    auto got = storage.Get(url.substr(slash).c_str());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(got->body.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
}

TEST_F(WatermarksApiTest, AMemberAddsMarksOwnedByHerWhateverTheBodyNames) {
    Json hostile = textMark("@danar");
    hostile["ownerType"] = "space";
    hostile["ownerId"] = demoSpaceId("endo-forum");
    Answer added = api().post("/watermarks", hostile, dana);
    ASSERT_EQ(added.status, 201) << added.body.dump();
    EXPECT_EQ(added.body["ownerType"], "user");
    EXPECT_EQ(added.body["ownerId"], demoId());
    EXPECT_EQ(added.body["source"], "own");
    EXPECT_EQ(mark(dana, added.body["id"])["text"], "@danar");
    EXPECT_TRUE(mark(marcus, added.body["id"]).is_null());

    const auto png = quorvane::testing::splitPng(40, 20);
    Answer logo = api().post("/watermarks", imageMark("Logo", png), dana);
    ASSERT_EQ(logo.status, 201) << logo.body.dump();
    EXPECT_EQ(logo.body["name"], "Logo");
    EXPECT_EQ(logo.body["kind"], "image");
    EXPECT_NE(logo.body["url"], "");
}

TEST_F(WatermarksApiTest, TheServerRepeatsTheChecksOfANewMark) {
    const auto png = quorvane::testing::splitPng(40, 20);
    auto withSignatureOnly = std::vector<std::uint8_t>(png.begin(), png.begin() + 8);
    withSignatureOnly.resize(64, 0);
    const auto jpeg = quorvane::testing::splitJpeg(40, 20);
    struct Case {
        const char* what;
        Json body;
        int status;
    };
    const Case cases[] = {
        {"20 characters", textMark("@abcdefghijklmnopqrs"), 201},
        {"20 characters, two bytes each", textMark("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), 201},
        {"21 characters", textMark("@abcdefghijklmnopqrst"), 400},
        {"blank text", textMark("   "), 400},
        {"no text", Json{{"kind", "text"}}, 400},
        {"text as a number", Json{{"kind", "text"}, {"text", 7}}, 400},
        {"another kind", Json{{"kind", "video"}, {"text", "x"}}, 400},
        {"no kind", Json{{"text", "x"}}, 400},
        {"exactly 2 MiB", imageMark("Big", quorvane::testing::pngPaddedTo(png, 2'097'152)), 201},
        {"one byte more", imageMark("Big", quorvane::testing::pngPaddedTo(png, 2'097'153)), 400},
        {"a JPEG", imageMark("Photo", jpeg), 400},
        {"a signature and nothing", imageMark("Empty", withSignatureOnly), 400},
        {"a header claiming 100000 by 100000", imageMark("Huge", quorvane::testing::pngHeaderOnly(100000, 100000)), 400},
        {"not base64", Json{{"kind", "image"}, {"name", "x"}, {"pngBase64", "%%%%"}}, 400},
        {"base64url", Json{{"kind", "image"}, {"name", "x"}, {"pngBase64", "-_-_"}}, 400},
        {"no PNG", Json{{"kind", "image"}, {"name", "x"}}, 400},
        {"config not an object", Json{{"kind", "text"}, {"text", "@a"}, {"config", "x"}}, 400},
    };
    for (const Case& c : cases) {
        Answer a = api().post("/watermarks", c.body, dana);
        EXPECT_EQ(a.status, c.status) << c.what << " " << a.body.dump();
    }
    EXPECT_EQ(api().post("/watermarks", textMark("@x"), std::nullopt).status, 401);
}

TEST_F(WatermarksApiTest, OnlyTheOwnerRemovesAMarkAndItsDefaultFallsBack) {
    const std::string logo = demoWatermarkId("reyes-dental-logo");
    ASSERT_EQ(api().patch("/users/me/default-watermark", Json{{"watermarkId", logo}}, dana).status, 200);
    EXPECT_EQ(api().get("/watermarks", dana).body["defaultWatermarkId"], logo);
    // The member's record carries it too.
    EXPECT_EQ(api().get("/users/" + demoId(), dana).body["defaultWatermarkId"], logo);
    EXPECT_EQ(api().del("/watermarks/" + logo, marcus).status, 403);
    EXPECT_EQ(api().del("/watermarks/" + logo, std::nullopt).status, 401);
    // A logo's manager removes no space mark, nor the built-in one.
    EXPECT_EQ(api().del("/watermarks/" + club, dana).status, 403);
    EXPECT_EQ(api().del("/watermarks/quorvane", dana).status, 404);
    EXPECT_TRUE(mark(dana, logo).is_object());
    Answer removed = api().del("/watermarks/" + logo, dana);
    ASSERT_EQ(removed.status, 200) << removed.body.dump();
    EXPECT_TRUE(mark(dana, logo).is_null());
    EXPECT_TRUE(api().get("/watermarks", dana).body["defaultWatermarkId"].is_null());
    EXPECT_TRUE(api().get("/users/" + demoId(), dana).body["defaultWatermarkId"].is_null());
    EXPECT_EQ(api().del("/watermarks/" + logo, dana).status, 404);
}

TEST_F(WatermarksApiTest, TheDefaultIsAMarkTheMemberMayUseOrNone) {
    struct Case {
        const char* what;
        std::string token;
        Json body;
        int status;
    };
    const Case cases[] = {
        {"her own mark", dana, Json{{"watermarkId", demoWatermarkId("dana-handle")}}, 200},
        {"an approved logo", dana, Json{{"watermarkId", endo}}, 200},
        {"a locked logo", dana, Json{{"watermarkId", demoWatermarkId("endo-forum-seal")}}, 403},
        {"another member's mark", marcus, Json{{"watermarkId", demoWatermarkId("dana-handle")}}, 404},
        {"a logo not yet approved", marcus, Json{{"watermarkId", club}}, 404},
        {"an unknown mark", dana, Json{{"watermarkId", "nope"}}, 404},
        {"a number", dana, Json{{"watermarkId", 5}}, 400},
        {"no field", dana, Json::object(), 400},
        {"the built-in mark", dana, Json{{"watermarkId", nullptr}}, 200},
    };
    for (const Case& c : cases) {
        Answer a = api().patch("/users/me/default-watermark", c.body, c.token);
        EXPECT_EQ(a.status, c.status) << c.what << " " << a.body.dump();
    }
    EXPECT_TRUE(api().get("/watermarks", dana).body["defaultWatermarkId"].is_null());
    EXPECT_TRUE(api().get("/watermarks", marcus).body["defaultWatermarkId"].is_null());
    ASSERT_EQ(api().patch("/users/me/default-watermark", Json{{"watermarkId", endo}}, marcus).status, 200);
    EXPECT_EQ(api().get("/watermarks", marcus).body["defaultWatermarkId"], endo);
    EXPECT_TRUE(api().get("/watermarks", dana).body["defaultWatermarkId"].is_null()) << "each member has her own";
}

TEST_F(WatermarksApiTest, SwitchedOffTheWholeAreaAnswers503) {
    DevServerOptions options = testOptions(clock());
    options.settings["watermarks"] = "unavailable";
    startServer(std::move(options));
    dana = api().signIn().access;
    EXPECT_EQ(api().get("/watermarks", dana).status, 503);
    EXPECT_EQ(api().post("/watermarks", textMark("@x"), dana).status, 503);
    EXPECT_EQ(api().patch("/users/me/default-watermark", Json{{"watermarkId", nullptr}}, dana).status, 503);
    Answer off = api().del("/watermarks/" + demoWatermarkId("dana-handle"), dana);
    EXPECT_EQ(off.status, 503);
    EXPECT_EQ(off.body["error"], "watermarks_unavailable");
}

}  // namespace
}  // namespace quorvane::devserver::testing
