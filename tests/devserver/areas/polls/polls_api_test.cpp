// The polls area as members and strangers use it: creating, voting,
// retracting, closing and deleting, with every refusal a member can meet,
// and the answers made for the caller.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/polls/polls_api.h"
#include "devserver/areas/spaces/spaces_api.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverPollsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        marcus_ = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
        sam_ = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
        grace_ = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
        admin_ = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    }
    static std::string polls() { return "/spaces/" + demoSpaceId("endo-forum") + "/polls"; }
    static std::string poll(const std::string& id) { return polls() + "/" + id; }
    static Json body(const std::string& id, int options = 2) {
        Json list = Json::array();
        for (int i = 0; i < options; ++i)
            list.push_back(Json{{"id", id + "-o" + std::to_string(i)}, {"label", "Choice " + std::to_string(i + 1)}});
        return Json{{"id", id}, {"question", "  Which bur first?  "}, {"options", list}, {"allowsMultiple", false},
                    {"resultsVisibility", "after_vote"}, {"isAnonymous", false}};
    }
    Answer put(const std::string& path, const Json& b, const std::string& bearer) {
        return api().send("PUT", path, b.dump(), bearer);
    }
    std::string dana_, marcus_, sam_, grace_, admin_;
};

TEST_F(DevserverPollsTest, AMemberCreatesVotesChangesAndRetractsAndTheFeedCarriesTheirView) {
    Answer made = api().post(polls(), body("p-1"), dana_);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    const Json& p = made.body["poll"];
    EXPECT_EQ(p["question"], "Which bur first?");
    EXPECT_EQ(p["resultsVisible"], false);
    EXPECT_EQ(p["canManage"], true) << "the author manages the poll";
    EXPECT_FALSE(p["options"][0].contains("voteCount")) << "hidden counts are not in the answer";
    EXPECT_FALSE(p["options"][0].contains("voterIds"));

    Answer voted = put(poll("p-1") + "/vote", Json{{"optionIds", {"p-1-o1"}}}, sam_);
    ASSERT_EQ(voted.status, 200) << voted.body.dump();
    EXPECT_EQ(voted.body["poll"]["resultsVisible"], true);
    EXPECT_EQ(voted.body["poll"]["myOptionIds"], Json::array({"p-1-o1"}));
    EXPECT_EQ(voted.body["poll"]["options"][1]["voteCount"], 1);
    EXPECT_EQ(voted.body["poll"]["canManage"], false);

    // Dana has not voted: her read still hides the counts.
    Answer hers = api().get(poll("p-1"), dana_);
    ASSERT_EQ(hers.status, 200);
    EXPECT_EQ(hers.body["poll"]["totalVoters"], 1);
    EXPECT_FALSE(hers.body["poll"]["options"][1].contains("voteCount"));

    Answer changed = put(poll("p-1") + "/vote", Json{{"optionIds", {"p-1-o0"}}}, sam_);
    EXPECT_EQ(changed.body["poll"]["options"][0]["voteCount"], 1);
    EXPECT_EQ(changed.body["poll"]["options"][1]["voteCount"], 0);
    Answer retracted = api().del(poll("p-1") + "/vote", sam_);
    ASSERT_EQ(retracted.status, 200);
    EXPECT_EQ(retracted.body["poll"]["myOptionIds"], Json::array());
    EXPECT_EQ(retracted.body["poll"]["totalVoters"], 0);

    Answer feed = api().get("/postables/space_postables/" + demoSpaceId("endo-forum") + "?includePolls=true", sam_);
    ASSERT_EQ(feed.status, 200);
    bool found = false;
    for (const Json& item : feed.body) {
        if (item.value("id", "") != "p-1") continue;
        found = true;
        EXPECT_EQ(item["postableType"], "poll");
        EXPECT_EQ(item["poll"]["id"], "p-1");
        EXPECT_EQ(item["poll"]["canManage"], false);
    }
    EXPECT_TRUE(found);
}

TEST_F(DevserverPollsTest, RefusalsOfCreateSpeakToTheMember) {
    Json tooMany = body("p-many", 11);
    Json one = body("p-one", 1);
    Json longQuestion = body("p-q");
    longQuestion["question"] = std::string(301, 'q');
    Json longLabel = body("p-l");
    longLabel["options"][0]["label"] = std::string(121, 'l');
    Json badRule = body("p-r");
    badRule["resultsVisibility"] = "sometimes";
    Json foreignPhoto = body("p-ph");
    foreignPhoto["options"][0]["photoId"] = "seed-photo-1";
    Json anonymous = body("p-anon");
    anonymous["isAnonymous"] = true;
    struct Case {
        const char* what;
        Json body;
        std::string bearer;
        int status;
    };
    for (const Case& c : {Case{"eleven options", tooMany, dana_, 400}, Case{"one option", one, dana_, 400},
                          Case{"a question over 300", longQuestion, dana_, 400},
                          Case{"a label over 120", longLabel, dana_, 400}, Case{"an unknown rule", badRule, dana_, 400},
                          Case{"another member's photo", foreignPhoto, dana_, 400},
                          Case{"anonymous by a plain member", anonymous, dana_, 403},
                          Case{"a member outside the space", body("p-out"), grace_, 403}}) {
        SCOPED_TRACE(c.what);
        Answer a = api().post(polls(), c.body, c.bearer);
        EXPECT_EQ(a.status, c.status) << a.body.dump();
        EXPECT_TRUE(a.body["error"].is_string()) << a.body.dump();
    }
    EXPECT_EQ(api().post(polls(), anonymous, marcus_).status, 201) << "the space's owner may make it anonymous";
    EXPECT_EQ(api().post(polls(), body("p-anon"), marcus_).status, 409) << "a taken id";
    EXPECT_EQ(api().post(polls(), body("p-none"), std::nullopt).status, 401);
    EXPECT_EQ(api().post("/spaces/nope/polls", body("p-x"), dana_).status, 404);
}

TEST_F(DevserverPollsTest, VotesFollowTheRulesAndAClosedPollTakesNone) {
    Json multi = body("p-m", 3);
    multi["allowsMultiple"] = true;
    ASSERT_EQ(api().post(polls(), body("p-s", 3), dana_).status, 201);
    ASSERT_EQ(api().post(polls(), multi, dana_).status, 201);
    EXPECT_EQ(put(poll("p-s") + "/vote", Json{{"optionIds", {"p-s-o0", "p-s-o1"}}}, sam_).status, 400);
    EXPECT_EQ(put(poll("p-s") + "/vote", Json{{"optionIds", {"elsewhere"}}}, sam_).status, 400);
    EXPECT_EQ(put(poll("p-s") + "/vote", Json{{"optionIds", "p-s-o0"}}, sam_).status, 400);
    EXPECT_EQ(put(poll("p-s") + "/vote", Json{{"optionIds", {"p-s-o0"}}}, grace_).status, 403);
    Answer both = put(poll("p-m") + "/vote", Json{{"optionIds", {"p-m-o0", "p-m-o2"}}}, sam_);
    ASSERT_EQ(both.status, 200);
    EXPECT_EQ(both.body["poll"]["myOptionIds"].size(), 2u);

    EXPECT_EQ(api().post(poll("p-s") + "/close", Json::object(), sam_).status, 403) << "another member's close";
    Answer closed = api().post(poll("p-s") + "/close", Json::object(), marcus_);
    ASSERT_EQ(closed.status, 200) << "the space's owner closes it";
    EXPECT_EQ(closed.body["poll"]["isClosed"], true);
    EXPECT_EQ(closed.body["poll"]["resultsVisible"], true);
    EXPECT_EQ(put(poll("p-s") + "/vote", Json{{"optionIds", {"p-s-o0"}}}, sam_).status, 409);
    EXPECT_EQ(api().del(poll("p-s") + "/vote", sam_).status, 409);

    EXPECT_EQ(api().del(poll("p-m"), sam_).status, 403);
    EXPECT_EQ(api().del(poll("p-m"), admin_).status, 200) << "an administrator deletes it";
    EXPECT_EQ(api().get(poll("p-m"), dana_).status, 404);
}

TEST_F(DevserverPollsTest, TheSeedHoldsATextAPictureAndAClosedPollAndAnAnonymousPollNamesNoVoter) {
    Answer shade = api().get(poll(PollsApi::seededPollId("shade-poll")), dana_);
    ASSERT_EQ(shade.status, 200) << shade.body.dump();
    EXPECT_EQ(shade.body["poll"]["resultsVisible"], true) << "always shown";
    ASSERT_EQ(shade.body["poll"]["options"].size(), 3u);
    EXPECT_TRUE(shade.body["poll"]["options"][0]["image"]["url"].is_string());
    EXPECT_EQ(shade.body["poll"]["options"][1]["voterIds"].size(), 2u);
    Answer meeting = api().get(poll(PollsApi::seededPollId("meeting-poll")), dana_);
    EXPECT_EQ(meeting.body["poll"]["isClosed"], true);
    EXPECT_EQ(meeting.body["poll"]["totalVoters"], 3);
    Answer endo = api().get(poll(PollsApi::seededPollId("endo-poll")), dana_);
    EXPECT_EQ(endo.body["poll"]["resultsVisible"], false);
    EXPECT_EQ(endo.body["poll"]["totalVoters"], 2);

    Json anonymous = body("p-a");
    anonymous["isAnonymous"] = true;
    anonymous["resultsVisibility"] = "always";
    ASSERT_EQ(api().post(polls(), anonymous, marcus_).status, 201);
    Answer voted = put(poll("p-a") + "/vote", Json{{"optionIds", {"p-a-o0"}}}, sam_);
    EXPECT_EQ(voted.body["poll"]["options"][0]["voteCount"], 1);
    EXPECT_FALSE(voted.body["poll"]["options"][0].contains("voterIds"));
}

}  // namespace
}  // namespace quorvane::devserver::testing
