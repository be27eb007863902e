// A member's own link to a case carries the member's referral code; the
// landing of a shared link and the visitors' events, as members, visitors
// and hostile callers meet them.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/postable/demo_posts.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/share_links/share_links_api.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverShareLinksTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock_);
        options.extraAreas.push_back(areaMaker<ShareEventsControlsArea>());
        startServer(std::move(options));
        dana_ = api().signIn().access;
        grace_ = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    }
    Answer mint(const Json& body, const std::optional<std::string>& token) {
        return api().post("/users/me/share-links", body, token);
    }
    static std::string codeIn(const std::string& url) { return url.substr(url.find("?r=") + 3); }

    std::string dana_;
    std::string grace_;
};

TEST_F(DevserverShareLinksTest, AMembersLinkCarriesTheirOwnCodeAndOpensOnTheirLanding) {
    const std::string timeline = demoCaseId("timeline-case");
    Answer mine = mint({{"postableId", timeline}, {"surface", "share_sheet"}}, dana_);
    ASSERT_EQ(mine.status, 201) << mine.body.dump();
    EXPECT_EQ(mine.body["url"], "https://app.quorvane.test/c/tl30crn?r=danarey3s0");

    // Grace has no code until she shares: then one of her own, the same every time.
    const std::string crown = demoCaseId("crown-upper-molar");
    Answer hers = mint({{"postableId", crown}}, grace_);
    ASSERT_EQ(hers.status, 201) << hers.body.dump();
    const std::string url = hers.body["url"];
    ASSERT_EQ(url.rfind("https://app.quorvane.test/c/cr3crwn?r=", 0), 0u) << url;
    const std::string code = codeIn(url);
    EXPECT_TRUE(wellFormedReferralCode(code)) << code;
    EXPECT_NE(code, "danarey3s0");
    EXPECT_EQ(codeIn(mint({{"postableId", timeline}}, grace_).body["url"]), code);

    // The crown case had no landing; now it is Grace's, with her code.
    Answer landing = api().get("/public/share/c/cr3crwn");
    ASSERT_EQ(landing.status, 200) << landing.body.dump();
    EXPECT_EQ(landing.body["sharer"]["displayName"], "Grace Liu");
    EXPECT_EQ(landing.body["referralCode"], code);
    // The timeline case stays the demo member's landing: she shared it first.
    EXPECT_EQ(api().get("/public/share/c/tl30crn").body["referralCode"], "danarey3s0");
}

TEST_F(DevserverShareLinksTest, OnlyAPublishedCaseTheMemberMayReadIsShared) {
    struct Case {
        std::string name;
        Json body;
        std::optional<std::string> token;
        int status;
    };
    const std::vector<Case> cases = {
        {"no token", {{"postableId", demoCaseId("timeline-case")}}, std::nullopt, 401},
        {"unknown post", {{"postableId", "no-such-post"}}, dana_, 404},
        {"an article", {{"postableId", demoPostId(demoPost("article-three-photos"))}}, dana_, 404},
        {"a case without a short link", {{"postableId", demoCaseId("case-photos-demo")}}, dana_, 404},
        {"id of the wrong type", {{"postableId", 42}}, dana_, 400},
        {"no id", {{"surface", "share_sheet"}}, dana_, 400},
        {"surface of the wrong type", {{"postableId", demoCaseId("timeline-case")}, {"surface", true}}, dana_, 400},
    };
    for (const Case& c : cases) {
        Answer a = mint(c.body, c.token);
        EXPECT_EQ(a.status, c.status) << c.name << " " << a.body.dump();
    }
    EXPECT_EQ(api().send("POST", "/users/me/share-links", "not json", dana_).status, 400);

    // Withdrawn from publication: neither its author nor anyone else mints
    // a link, and its landing is gone.
    const std::string timeline = demoCaseId("timeline-case");
    ASSERT_EQ(api().patch("/cases/" + timeline, {{"published", false}}, dana_).status, 200);
    EXPECT_EQ(mint({{"postableId", timeline}}, dana_).status, 404);
    EXPECT_EQ(mint({{"postableId", timeline}}, grace_).status, 404);
    EXPECT_EQ(api().get("/public/share/c/tl30crn").status, 404);
}

TEST_F(DevserverShareLinksTest, VisitorsReportAnApplicationStartedFromACode) {
    Answer sent = api().post("/public/share/events", {{"event", "share_link_apply_started"}, {"code", "danarey3s0"}});
    ASSERT_EQ(sent.status, 202) << sent.body.dump();
    struct Case {
        Json body;
        std::string field;
    };
    const std::vector<Case> refused = {
        {{{"event", "share_link_opened"}, {"code", "danarey3s0"}}, "event"},
        {{{"event", "share_link_apply_started"}, {"code", "DANAREY3S0"}}, "code"},
        {{{"event", "share_link_apply_started"}, {"code", 1234567890}}, "code"},
        {{{"event", "share_link_apply_started"}}, "code"},
    };
    for (const Case& c : refused) {
        Answer a = api().post("/public/share/events", c.body);
        EXPECT_EQ(a.status, 400) << c.body.dump();
        EXPECT_EQ(a.body.value("field", ""), c.field) << c.body.dump();
    }
    Answer events = api().get("/test/share/events");
    ASSERT_EQ(events.status, 200);
    ASSERT_EQ(events.body["events"].size(), 1u) << events.body.dump();
    EXPECT_EQ(events.body["events"][0]["code"], "danarey3s0");
    EXPECT_EQ(events.body["events"][0]["event"], "share_link_apply_started");
}

}  // namespace
}  // namespace quorvane::devserver::testing
