// The onboarding area: the NPI attach with each outcome and every refusal,
// the suggested colleagues (and a backend without them), the study clubs, and
// the about-you fields of the profile save, tried by the member and by others.
#include "tests/devserver/dev_server_fixture.h"

#include <set>

#include "devserver/areas/onboarding/onboarding_api.h"
#include "devserver/server/clock.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverOnboardingTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        token_ = api().signIn().access;
    }
    Answer attach(const Json& body, const std::string& token) { return api().post("/users/me/npi", body, token); }
    std::string tokenOf(const std::string& name) { return api().signIn(memberEmail(name), kTestPassword).access; }
    std::string token_;
};

TEST_F(DevserverOnboardingTest, EachSeededNpiGivesItsOutcome) {
    struct Case {
        const char* npi;
        const char* member;  // empty: the demo member
        const char* outcome;
        const char* specialty;  // empty: none sent
    };
    const Case cases[] = {
        {"1234567893", "", "verified", "generalDentist"},
        {"1987654328", "marcus-chen", "verified", "endodontist"},
        {"1122334455", "", "name_mismatch", ""},
        {kNpiNotDental, "", "not_dental", ""},
        {kNpiRegistryUnavailable, "", "registry_unavailable", ""},
        {kNpiRegistryRateLimited, "", "rate_limited", ""},
        {"1999999992", "", "not_found", ""},
    };
    for (const Case& c : cases) {
        clock().advance(std::chrono::seconds(61));
        // A fresh token: the clock moves past the burst window each time.
        const std::string token = *c.member ? tokenOf(c.member) : api().signIn().access;
        Answer a = attach({{"npi", c.npi}}, token);
        ASSERT_EQ(a.status, 200) << c.npi << " " << a.body.dump();
        EXPECT_EQ(a.body.value("outcome", ""), c.outcome) << c.npi;
        EXPECT_EQ(a.body.value("displaySpecialty", ""), c.specialty) << c.npi;
    }
    // Only a verified number lands on the profile.
    EXPECT_EQ(api().get("/users/profile/" + demoId(), api().signIn().access).body.value("npi", ""), "1234567893");
}

TEST_F(DevserverOnboardingTest, ANumberOnAnotherAccountIsRefusedAndTheNumberStaysWithItsHolder) {
    ASSERT_EQ(attach({{"npi", "1234567893"}}, token_).body.value("outcome", ""), "verified");
    const std::string marcus = tokenOf("marcus-chen");
    Answer taken = attach({{"npi", "1234567893"}}, marcus);
    EXPECT_EQ(taken.status, 409);
    EXPECT_EQ(taken.body.value("error", ""), "npi_taken");
    EXPECT_EQ(api().get("/users/profile/" + demoMemberId("marcus-chen"), marcus).body.value("npi", ""), "");
    // The holder may send it again.
    EXPECT_EQ(attach({{"npi", "1234567893"}}, token_).status, 200);
}

TEST_F(DevserverOnboardingTest, MalformedNumbersAndBodiesAreRefused) {
    struct Case {
        Json body;
        int status;
    };
    const Case cases[] = {
        {{{"npi", "1234567890"}}, 400},  // wrong check digit
        {{{"npi", "123456789"}}, 400},
        {{{"npi", 1234567893}}, 400},
        {{{"npi", ""}}, 400},
        {Json::object(), 400},
        {{{"npi", std::string(40, '1')}}, 400},
    };
    for (const Case& c : cases) EXPECT_EQ(attach(c.body, token_).status, c.status) << c.body.dump();
    EXPECT_EQ(api().post("/users/me/npi", {{"npi", "1234567893"}}).status, 401);
}

TEST_F(DevserverOnboardingTest, ABurstOfChecksIsRefusedUntilAMinuteHasPassed) {
    for (int i = 0; i < OnboardingApi::kNpiAttachBurst; ++i)
        ASSERT_EQ(attach({{"npi", "1999999992"}}, token_).status, 200) << i;
    EXPECT_EQ(attach({{"npi", "1999999992"}}, token_).status, 429);
    // Malformed numbers count too, and another member has a burst of their own.
    EXPECT_EQ(attach({{"npi", "1"}}, token_).status, 429);
    EXPECT_EQ(attach({{"npi", "1999999992"}}, tokenOf("marcus-chen")).status, 200);
    clock().advance(std::chrono::seconds(61));
    EXPECT_EQ(attach({{"npi", "1999999992"}}, token_).status, 200);
}

TEST_F(DevserverOnboardingTest, SuggestionsAreMembersTheTokensMemberDoesNotFollow) {
    Answer mine = api().get("/users/me/suggestions?limit=12", token_);
    ASSERT_EQ(mine.status, 200);
    const Json& rows = mine.body["data"];
    ASSERT_TRUE(rows.is_array());
    EXPECT_GT(rows.size(), 0u);
    EXPECT_LE(rows.size(), 12u);
    Answer following = api().get("/follows/" + demoId(), token_);
    ASSERT_EQ(following.status, 200);
    const Json& follows = following.body.is_array() ? following.body : following.body["data"];
    std::set<std::string> followed;
    for (const Json& f : follows)
        if (f.value("followerId", "") == demoId()) followed.insert(f.value("followingId", ""));
    ASSERT_FALSE(followed.empty());
    for (const Json& row : rows) {
        EXPECT_NE(row["id"], demoId());
        EXPECT_FALSE(followed.count(row["id"].get<std::string>())) << row.dump();
        EXPECT_TRUE(row["reason"].is_string());
        EXPECT_FALSE(row["reason_label"].get<std::string>().empty());
    }
    EXPECT_EQ(api().get("/users/me/suggestions?limit=2", token_).body["data"].size(), 2u);
    for (const char* bad : {"abc", "-1", "1.5", ""})
        EXPECT_EQ(api().get(std::string("/users/me/suggestions?limit=") + bad, token_).status, 400) << bad;
    EXPECT_EQ(api().get("/users/me/suggestions").status, 401);
    // Another member's token reads that member's suggestions: the demo member is among them.
    std::string other = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    Answer theirs = api().get("/users/me/suggestions", other);
    ASSERT_EQ(theirs.status, 200);
    for (const Json& row : theirs.body["data"]) EXPECT_NE(row["id"], demoMemberId("alex-morgan"));
}

TEST_F(DevserverOnboardingTest, SuggestionRowsCarryTheFieldsTheAboutYouStepReads) {
    Answer mine = api().get("/users/me/suggestions?limit=12", token_);
    ASSERT_EQ(mine.status, 200);
    bool credential = false;
    std::set<std::string> reasons;
    for (const Json& row : mine.body["data"]) {
        EXPECT_FALSE(row.value("first_name", "").empty()) << row.dump();
        if (row.contains("credential")) credential = true;
        reasons.insert(row.value("reason", ""));
    }
    EXPECT_TRUE(credential);
    for (const std::string& r : reasons) EXPECT_TRUE(r == "same_school" || r == "nearby" || r == "new_member") << r;
}

TEST_F(DevserverOnboardingTest, ABackendWithoutSuggestionsAnswers404) {
    DevServerOptions options = testOptions(clock());
    options.settings["about-you-suggestions"] = "404";
    startServer(std::move(options));
    const std::string token = api().signIn().access;
    EXPECT_EQ(api().get("/users/me/suggestions?limit=12", token).status, 404);
}

TEST_F(DevserverOnboardingTest, StudyClubsAreSearchedByNameOrCity) {
    Answer all = api().get("/organizations/by_type/study_club?search=&limit=5", token_);
    ASSERT_EQ(all.status, 200);
    ASSERT_EQ(all.body["data"].size(), 2u);
    EXPECT_EQ(all.body["data"][0]["id"], studyClubId("lakeside-study-club"));
    EXPECT_EQ(all.body["data"][0]["name"], "Lakeside Study Club");
    EXPECT_EQ(all.body["data"][0]["city"], "Portland");
    EXPECT_EQ(all.body["data"][0]["state"], "OR");
    Answer seattle = api().get("/organizations/by_type/study_club?search=seattle&limit=5", token_);
    ASSERT_EQ(seattle.body["data"].size(), 1u);
    EXPECT_EQ(seattle.body["data"][0]["id"], studyClubId("puget-sound-implant-study-club"));
    EXPECT_EQ(api().get("/organizations/by_type/study_club?search=implant&limit=1", token_).body["data"].size(), 1u);
    EXPECT_TRUE(api().get("/organizations/by_type/study_club?search=nothing+like+it", token_).body["data"].empty());
    EXPECT_EQ(api().get("/organizations/by_type/study_club?limit=x", token_).status, 400);
    EXPECT_EQ(api().get("/organizations/by_type/study_club?search=a%01b", token_).status, 400);
    EXPECT_EQ(api().get("/organizations/by_type/study_club?search=lake").status, 401);
}

TEST_F(DevserverOnboardingTest, TheProfileSaveTakesTheAboutYouFieldsForTheMembersOwnIdOnly) {
    Answer saved = api().patch("/users/profile/" + demoId(),
                               {{"professionalRoles", {"general_dentist", "practice_owner"}},
                                {"goals", {"referrals", "staff_hr"}},
                                {"facultySchoolId", "school-umich"},
                                {"aboutYouComplete", true}},
                               token_);
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    EXPECT_EQ(saved.body["professionalRoles"], Json::array({"general_dentist", "practice_owner"}));
    EXPECT_EQ(saved.body["goals"], Json::array({"referrals", "staff_hr"}));
    EXPECT_EQ(saved.body["facultySchoolId"], "school-umich");
    EXPECT_TRUE(saved.body["aboutYouCompletedAt"].is_string());
    EXPECT_FALSE(saved.body.contains("aboutYouDismissedAt"));
    Answer dismissed = api().patch("/users/profile/" + demoId(), {{"aboutYouDismissed", true}}, token_);
    ASSERT_EQ(dismissed.status, 200);
    EXPECT_TRUE(dismissed.body["aboutYouDismissedAt"].is_string());

    const Json bad[] = {
        {{"professionalRoles", "general_dentist"}}, {{"goals", {1, 2}}}, {{"facultySchoolId", 7}},
        {{"aboutYouComplete", "yes"}},              {{"aboutYouDismissed", 1}},
    };
    for (const Json& body : bad) EXPECT_EQ(api().patch("/users/profile/" + demoId(), body, token_).status, 400) << body.dump();

    // Another member's profile is not the demo member's to answer for.
    const std::string marcus = demoMemberId("marcus-chen");
    EXPECT_EQ(api().patch("/users/profile/" + marcus, {{"aboutYouComplete", true}}, token_).status, 403);
    EXPECT_EQ(api().patch("/users/profile/" + marcus, {{"goals", {"jobs"}}}, token_).status, 403);
    EXPECT_FALSE(api().get("/users/profile/" + marcus, token_).body.contains("aboutYouCompletedAt"));
}

}  // namespace
}  // namespace quorvane::devserver::testing

namespace quorvane::devserver::testing {
namespace {

// The flag that offers the questions, and the two members seeded to meet
// them: one who has just joined and one older account never asked.
TEST_F(DevserverOnboardingTest, TheQuestionsFlagAndTheMembersSeededForThem) {
    EXPECT_EQ(api().get("/app/flags", token_).body["flags"].value("onboarding_v2", ""), "off");
    DevServerOptions options = testOptions(clock());
    options.settings = {{"onboarding-v2", "on"}};
    startServer(options);
    EXPECT_EQ(api().get("/app/flags", api().signIn().access).body["flags"].value("onboarding_v2", ""), "on");

    const std::string ivy = tokenOf("ivy-novak");
    Answer newMember = api().get("/users/profile/" + demoMemberId("ivy-novak"), ivy);
    ASSERT_EQ(newMember.status, 200) << newMember.body.dump();
    EXPECT_EQ(newMember.body.value("createdAt", ""), utcTimestamp(clock().now() - 24 * 3600)) << "a day old at the start";
    EXPECT_TRUE(newMember.body.value("aboutYouCompletedAt", Json()).is_null());

    Answer older = api().get("/users/profile/" + demoMemberId("owen-blake"), tokenOf("owen-blake"));
    ASSERT_EQ(older.status, 200) << older.body.dump();
    EXPECT_EQ(older.body.value("createdAt", ""), "2025-03-12T10:00:00Z");
    EXPECT_TRUE(older.body.value("aboutYouCompletedAt", Json()).is_null());
    EXPECT_TRUE(older.body.value("aboutYouDismissedAt", Json()).is_null());
}

}  // namespace
}  // namespace quorvane::devserver::testing
