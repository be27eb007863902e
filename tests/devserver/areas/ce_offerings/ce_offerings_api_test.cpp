// The CE-offerings area as a study club's owner and hostile members meet it
// over real HTTP: the seeded offerings, creating one with its checks,
// setting attendees (a former member already listed may stay), issuing and
// the certificate links; plain members, another space's ids, wrong types and
// no token refused; and the setting that answers the family 503.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/ce_offerings/ce_offerings_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

class CeOfferingsApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        signInBoth();
    }
    void signInBoth() {
        dana = api().signIn().access;
        marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }
    static std::string base() { return "/spaces/" + demoSpaceId("implant-study-club") + "/ce_offerings"; }
    static Json draft() {
        return Json{{"title", "Sinus lifts"}, {"sponsor", "Implant Study Club"}, {"instructors", "Dana Reyes"},
                    {"held_on", "2026-04-02"}, {"hours", 1.5},      {"category", "clinical"},
                    {"format", "live"},        {"signer_name", "Dana Reyes, DDS"}};
    }
    std::string dana, marcus;
};

TEST_F(CeOfferingsApiTest, MembersReadTheSeededOfferingsAndTheOwnerCreatesOne) {
    Answer list = api().get(base(), marcus);
    ASSERT_EQ(list.status, 200) << list.body.dump();
    ASSERT_EQ(list.body["offerings"].size(), 2u);
    EXPECT_EQ(list.body["offerings"][0]["title"], "Guided implant surgery");
    EXPECT_TRUE(list.body["offerings"][0]["issued_at"].is_null());
    EXPECT_TRUE(list.body["offerings"][1]["issued_at"].is_string());

    Answer made = api().post(base(), draft(), dana);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    const std::string id = made.body["offering"]["id"];
    EXPECT_EQ(made.body["offering"]["hours"], 1.5);
    EXPECT_EQ(api().get(base() + "/" + id, dana).body["offering"]["title"], "Sinus lifts");
    EXPECT_EQ(api().get(base(), dana).body["offerings"].size(), 3u);
}

TEST_F(CeOfferingsApiTest, BadDraftsAreRefusedNamingTheField) {
    const std::pair<const char*, Json> cases[] = {
        {"title", "  "}, {"sponsor", 3},   {"held_on", "02/04/2026"}, {"hours", 0},
        {"hours", -1},   {"hours", "1.5"}, {"format", "online"},      {"signer_name", nullptr},
    };
    for (const auto& [key, value] : cases) {
        Json body = draft();
        body[key] = value;
        Answer a = api().post(base(), body, dana);
        EXPECT_EQ(a.status, 400) << key << " " << value.dump();
    }
    EXPECT_EQ(api().send("POST", base(), "[1]", dana).status, 400);
    EXPECT_EQ(api().get(base(), dana).body["offerings"].size(), 2u) << "nothing made";
}

TEST_F(CeOfferingsApiTest, AttendeesThenIssueThenCertificateLinks) {
    const std::string open = base() + "/" + demoCeOfferingId("implant-guided-surgery");
    const std::string marcusId = demoMemberId("marcus-chen");
    EXPECT_EQ(api().post(open + "/issue", Json::object(), dana).status == 200, true);
    Json after = api().get(open, dana).body["offering"];
    EXPECT_TRUE(after["issued_at"].is_string());
    EXPECT_EQ(api().send("PUT", open + "/attendees", Json{{"user_ids", Json::array()}}.dump(), dana).status, 409);
    EXPECT_EQ(api().post(open + "/issue", Json::object(), dana).status, 409);
    Answer link = api().get(open + "/attendees/" + marcusId + "/certificate_url", dana);
    ASSERT_EQ(link.status, 200);
    EXPECT_NE(link.body["url"].get<std::string>().find(".pdf"), std::string::npos);
    EXPECT_EQ(api().get(open + "/attendees/" + demoId() + "/certificate_url", dana).status, 404) << "did not attend";

    Answer made = api().post(base(), draft(), dana);
    const std::string fresh = base() + "/" + made.body["offering"]["id"].get<std::string>();
    EXPECT_EQ(api().post(fresh + "/issue", Json::object(), dana).status, 422) << "nobody ticked";
    EXPECT_EQ(api().get(fresh + "/attendees/" + marcusId + "/certificate_url", dana).status, 404) << "not issued";
    Answer set = api().send("PUT", fresh + "/attendees", Json{{"user_ids", {marcusId, marcusId, demoId()}}}.dump(), dana);
    ASSERT_EQ(set.status, 200) << set.body.dump();
    EXPECT_EQ(set.body["offering"]["attendees"].size(), 2u) << "each once";
    EXPECT_EQ(api().send("PUT", fresh + "/attendees",
                         Json{{"user_ids", {demoMemberId("priya-natarajan")}}}.dump(), dana).status,
              400)
        << "not a member of the club";
    EXPECT_EQ(api().send("PUT", fresh + "/attendees", Json{{"user_ids", {7}}}.dump(), dana).status, 400);
    EXPECT_EQ(api().send("PUT", fresh + "/attendees", Json{{"user_ids", "all"}}.dump(), dana).status, 400);
}

TEST_F(CeOfferingsApiTest, PlainMembersOtherSpacesAndNoTokenAreRefused) {
    const std::string open = base() + "/" + demoCeOfferingId("implant-guided-surgery");
    const std::string issued = base() + "/" + demoCeOfferingId("implant-soft-tissue");
    EXPECT_EQ(api().post(base(), draft(), marcus).status, 403);
    EXPECT_EQ(api().send("PUT", open + "/attendees", Json{{"user_ids", Json::array()}}.dump(), marcus).status, 403);
    EXPECT_EQ(api().post(open + "/issue", Json::object(), marcus).status, 403);
    EXPECT_EQ(api().get(issued + "/attendees/" + demoMemberId("marcus-chen") + "/certificate_url", marcus).status, 403);
    // The club's offering under another space's id is not there.
    const std::string elsewhere = "/spaces/" + demoSpaceId("endo-forum") + "/ce_offerings/" +
                                  demoCeOfferingId("implant-guided-surgery");
    EXPECT_EQ(api().get(elsewhere, dana).status, 404);
    EXPECT_EQ(api().get(base()).status, 401);
    EXPECT_EQ(api().get("/spaces/no-such-space/ce_offerings", dana).status, 404);
    // Hidden club: a member of the platform outside it reads nothing.
    const std::string grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    EXPECT_EQ(api().get(base(), grace).status, 403);
    EXPECT_TRUE(api().get(open, dana).body["offering"]["issued_at"].is_null()) << "nothing changed";
}

TEST_F(CeOfferingsApiTest, TheUnavailableSettingAnswersTheFamily503) {
    DevServerOptions options = testOptions(clock_);
    options.settings["ce-offerings"] = "unavailable";
    startServer(std::move(options));
    signInBoth();
    for (const Answer& a : {api().get(base(), dana), api().post(base(), draft(), dana)}) {
        EXPECT_EQ(a.status, 503);
        EXPECT_EQ(a.body["error"], "credential_vault_unavailable");
    }
    EXPECT_EQ(api().post(base(), draft(), marcus).status, 403) << "the policy still comes first";
}

}  // namespace
}  // namespace quorvane::devserver::testing
