// The public link routes of the handles area, read signed out and by
// members: whose a handle is, a member's signed-out preview (and nothing
// private in it), the case behind a short link and a shared case's landing,
// each failure with its {"error": {"code"}}.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/postable/posts_api.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverPublicLinksTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        marcus_ = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }
    // The same answer to a visitor, a member and a forged token.
    Answer publicGet(const std::string& path) {
        Answer signedOut = api().get(path);
        for (const std::string& bearer : {marcus_, std::string("forged")}) {
            Answer other = api().get(path, bearer);
            EXPECT_EQ(other.status, signedOut.status) << path << " " << bearer;
            EXPECT_EQ(other.body, signedOut.body) << path << " " << bearer;
        }
        return signedOut;
    }
    static std::string codeOf(const Answer& a) {
        return a.body.contains("error") && a.body["error"].is_object() ? a.body["error"].value("code", "") : "";
    }
    std::string marcus_;
};

TEST_F(DevserverPublicLinksTest, ResolveNamesMembersAndSpaces) {
    struct Case {
        std::string handle;
        int status;
        Json body;
        std::string code;
    };
    const std::vector<Case> cases{
        {"grace_liu", 200, {{"type", "user"}, {"id", demoMemberId("grace-liu")}, {"handle", "grace_liu"}, {"display_name", "Grace Liu"}}, ""},
        {"GRACE_Liu", 200, {{"type", "user"}, {"id", demoMemberId("grace-liu")}, {"handle", "grace_liu"}, {"display_name", "Grace Liu"}}, ""},
        {"lena_fischer", 200, {{"type", "user"}, {"id", demoMemberId("lena-fischer")}, {"handle", "lena_fischer"}, {"display_name", "Leni Fischer"}}, ""},
        {"endo-forum", 200, {{"type", "space"}, {"id", demoSpaceId("endo-forum")}, {"handle", "endo-forum"}, {"display_name", "Endodontics Forum"}}, ""},
        {"noor_khalil", 404, Json(), "not_found"},
        {"admin", 404, Json(), "not_found"},
        {"ab", 400, Json(), "handle_malformed"},
        {"has%20space", 400, Json(), "handle_malformed"},
    };
    for (const auto& c : cases) {
        Answer a = publicGet("/public/handles/" + c.handle + "/resolve");
        ASSERT_EQ(a.status, c.status) << c.handle << " " << a.body.dump();
        if (c.status == 200) EXPECT_EQ(a.body, c.body) << c.handle;
        else EXPECT_EQ(codeOf(a), c.code) << c.handle;
    }
}

TEST_F(DevserverPublicLinksTest, APreviewShowsThePublicProfileOnly) {
    Answer grace = publicGet("/public/handles/Grace_Liu/preview");
    ASSERT_EQ(grace.status, 200) << grace.body.dump();
    EXPECT_EQ(grace.body["user_id"], demoMemberId("grace-liu"));
    EXPECT_EQ(grace.body["handle"], "grace_liu");
    EXPECT_EQ(grace.body["display_name"], "Grace Liu");
    EXPECT_EQ(grace.body["credentials"], "DDS");
    EXPECT_EQ(grace.body["position"], "generalDentist");
    EXPECT_EQ(grace.body["city"], "Portland");
    EXPECT_EQ(grace.body["state"], "ME");
    EXPECT_EQ(grace.body["licensed_dentist"], true);
    EXPECT_EQ(grace.body["organizations"], (Json::array({Json{{"name", "Harbor Family Dental"}, {"role", "Owner"}}})));
    for (const char* secret : {"email", "phone", "address", "zipcode", "passwordHash", "id"})
        EXPECT_FALSE(grace.body.contains(secret)) << secret;

    Answer dana = publicGet("/public/handles/dana_reyes/preview");
    ASSERT_EQ(dana.status, 200);
    // Marcus, Priya and Helen follow her; she follows Marcus, Priya and the
    // five colleagues her network map groups in San Francisco and Austin.
    EXPECT_EQ(dana.body["follower_count"], 3);
    EXPECT_EQ(dana.body["following_count"], 7);
    EXPECT_GT(dana.body["published_case_count"].get<int>(), 2);
    EXPECT_FALSE(dana.body.contains("phone"));

    Answer sam = publicGet("/public/handles/sam_okafor/preview");
    ASSERT_EQ(sam.status, 200);
    EXPECT_EQ(sam.body["dental_school"], "University of Michigan School of Dentistry");
    EXPECT_EQ(sam.body["graduation_year"], 2027);
    EXPECT_EQ(sam.body["licensed_dentist"], false);
    EXPECT_EQ(sam.body["organizations"], Json::array());

    for (const char* nobody : {"noor_khalil", "endo-forum", "nobody_here"}) {
        Answer a = publicGet(std::string("/public/handles/") + nobody + "/preview");
        EXPECT_EQ(a.status, 404) << nobody;
        EXPECT_EQ(codeOf(a), "not_found") << nobody;
    }
    EXPECT_EQ(codeOf(publicGet("/public/handles/x/preview")), "handle_malformed");
}

TEST_F(DevserverPublicLinksTest, ShortLinksGiveTheirCase) {
    struct Case {
        std::string shortId;
        int status;
        std::string answer;  // the post id, or the error code
    };
    const std::vector<Case> cases{
        {"tl30crn", 200, demoCaseId("timeline-case")},
        {"cr3crwn", 200, demoCaseId("crown-upper-molar")},
        {"rc14mol", 200, demoCaseId("molar-root-canal")},
        {"TL30CRN", 404, "not_found"},
        {"zzz999", 404, "not_found"},
        {"ab", 400, "short_id_malformed"},
        {"tl30crn%3Fx", 400, "short_id_malformed"},
        {"bad%20id", 400, "short_id_malformed"},
    };
    for (const auto& c : cases) {
        Answer a = publicGet("/public/c/" + c.shortId);
        ASSERT_EQ(a.status, c.status) << c.shortId << " " << a.body.dump();
        if (c.status == 200) EXPECT_EQ(a.body, (Json{{"postable_id", c.answer}})) << c.shortId;
        else EXPECT_EQ(codeOf(a), c.answer) << c.shortId;
    }
    // Only reads: nothing writes through the public links.
    EXPECT_GE(api().post("/public/c/tl30crn", Json::object(), marcus_).status, 400);
}

TEST_F(DevserverPublicLinksTest, ASharedCaseHasALandingWithItsReferralCode) {
    Answer landing = publicGet("/public/share/c/tl30crn");
    ASSERT_EQ(landing.status, 200) << landing.body.dump();
    EXPECT_EQ(landing.body["card"]["title"], "Crown after root canal · #30");
    EXPECT_FALSE(landing.body["card"]["description"].get<std::string>().empty());
    EXPECT_EQ(landing.body["sharer"], (Json{{"displayName", "Dana Reyes"}, {"specialty", "General dentist"}}));
    EXPECT_EQ(landing.body["referralCode"], "danarey3s0");
    // The link's own code stands in when it is one; anything else is ignored.
    EXPECT_EQ(publicGet("/public/share/c/tl30crn?r=abcde12345").body["referralCode"], "abcde12345");
    EXPECT_EQ(publicGet("/public/share/c/tl30crn?r=NOT-A-CODE").body["referralCode"], "danarey3s0");
    EXPECT_EQ(publicGet("/public/share/c/tl30crn?r=abc").body["referralCode"], "danarey3s0");

    Answer none = publicGet("/public/share/c/cr3crwn");
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(codeOf(none), "not_found");
    EXPECT_EQ(codeOf(publicGet("/public/share/c/x")), "short_id_malformed");
}

TEST_F(DevserverPublicLinksTest, AHandleGivenUpLeadsToItsMemberUntilSomeoneTakesIt) {
    Answer seeded = publicGet("/public/handles/harbor_grace/resolve");
    ASSERT_EQ(seeded.status, 200) << seeded.body.dump();
    EXPECT_EQ(seeded.body["id"], demoMemberId("grace-liu"));
    EXPECT_EQ(seeded.body["handle"], "grace_liu");
    EXPECT_EQ(publicGet("/public/handles/harbor_grace/preview").status, 404);

    const std::string dana = api().signIn().access;
    const std::string me = "/users/" + demoMemberId("dana-reyes");
    ASSERT_EQ(api().send("PATCH", me, Json{{"handle", "dana_smiles"}}.dump(), dana).status, 200);
    Answer old = publicGet("/public/handles/dana_reyes/resolve");
    ASSERT_EQ(old.status, 200);
    EXPECT_EQ(old.body["id"], demoMemberId("dana-reyes"));
    EXPECT_EQ(old.body["handle"], "dana_smiles");
    // Another member takes it: it is theirs from then on.
    ASSERT_EQ(api().send("PATCH", "/users/" + demoMemberId("marcus-chen"), Json{{"handle", "dana_reyes"}}.dump(), marcus_).status,
              200);
    EXPECT_EQ(publicGet("/public/handles/dana_reyes/resolve").body["id"], demoMemberId("marcus-chen"));
    // A refused write leaves no former handle behind.
    EXPECT_EQ(api().send("PATCH", me, Json{{"handle", "dana_smiles"}}.dump(), marcus_).status, 403);
    EXPECT_EQ(publicGet("/public/handles/dana_smiles/resolve").body["id"], demoMemberId("dana-reyes"));
}

}  // namespace
}  // namespace quorvane::devserver::testing
