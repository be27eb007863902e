// What a poll answer becomes: lenient fields fall back to their defaults,
// options are sorted, shares are clamped, and a feed item of kind poll
// becomes a poll post only when it carries its poll.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/postable/poll_post_model.h"
#include "app/models/space_poll/space_poll.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

Json pollJson() {
    return Json{{"id", "p1"},
                {"spaceId", "s1"},
                {"question", "Which bur?"},
                {"options", Json::array({Json{{"id", "a"}, {"position", 0}, {"label", "Round"}, {"voteCount", 3}},
                                         Json{{"id", "b"}, {"position", 1}, {"label", "Pear"}, {"voteCount", 1}}})},
                {"allowsMultiple", false},
                {"resultsVisibility", "always"},
                {"totalVoters", 4},
                {"myOptionIds", Json::array({"a"})},
                {"canManage", true}};
}

TEST(SpacePollJson, FieldsFallBackByTheirRules) {
    struct Case {
        const char* what;
        Json change;
        std::function<void(const SpacePoll&)> check;
    };
    const std::vector<Case> cases = {
        {"no visibility", Json{{"resultsVisibility", nullptr}},
         [](const SpacePoll& p) { EXPECT_EQ(p.resultsVisibility, PollResultsVisibility::afterVote); }},
        {"an unknown visibility", Json{{"resultsVisibility", "sometimes"}},
         [](const SpacePoll& p) { EXPECT_EQ(p.resultsVisibility, PollResultsVisibility::afterVote); }},
        {"a visibility that is a number", Json{{"resultsVisibility", 2}},
         [](const SpacePoll& p) { EXPECT_EQ(p.resultsVisibility, PollResultsVisibility::afterVote); }},
        {"after_close", Json{{"resultsVisibility", "after_close"}},
         [](const SpacePoll& p) { EXPECT_EQ(p.resultsVisibility, PollResultsVisibility::afterClose); }},
        {"allowsMultiple as text", Json{{"allowsMultiple", "true"}},
         [](const SpacePoll& p) { EXPECT_FALSE(p.allowsMultiple); }},
        {"allowsMultiple true", Json{{"allowsMultiple", true}}, [](const SpacePoll& p) { EXPECT_TRUE(p.allowsMultiple); }},
        {"a fractional turnout", Json{{"totalVoters", 2.9}}, [](const SpacePoll& p) { EXPECT_EQ(p.totalVoters, 2); }},
        {"no turnout", Json{{"totalVoters", nullptr}}, [](const SpacePoll& p) { EXPECT_EQ(p.totalVoters, 0); }},
        {"a turnout as text", Json{{"totalVoters", "4"}}, [](const SpacePoll& p) { EXPECT_EQ(p.totalVoters, 0); }},
        {"choices that are not all text", Json{{"myOptionIds", Json::array({"a", 3, nullptr, "b"})}},
         [](const SpacePoll& p) { EXPECT_EQ(p.myOptionIds, (std::vector<std::string>{"a", "b"})); }},
        {"a close time that does not parse", Json{{"closesAt", "next week"}},
         [](const SpacePoll& p) { EXPECT_FALSE(p.closesAt); }},
        {"a close time as a number", Json{{"closesAt", 1767614400}}, [](const SpacePoll& p) { EXPECT_FALSE(p.closesAt); }},
        {"a close time", Json{{"closesAt", "2026-03-05T10:00:00Z"}},
         [](const SpacePoll& p) {
             ASSERT_TRUE(p.closesAt);
             EXPECT_FALSE(p.closesAt->isUtc()) << "read as local time";
             EXPECT_EQ(p.closesAt->millisecondsSinceEpoch(), platform::DateTime::utc(2026, 3, 5, 10).millisecondsSinceEpoch());
         }},
        {"canManage as 1", Json{{"canManage", 1}}, [](const SpacePoll& p) { EXPECT_FALSE(p.canManage); }},
        {"options not a list", Json{{"options", "none"}}, [](const SpacePoll& p) { EXPECT_TRUE(p.options.empty()); }},
        {"options with non-objects", Json{{"options", Json::array({1, "x", Json{{"id", "z"}}})}},
         [](const SpacePoll& p) {
             ASSERT_EQ(p.options.size(), 1u);
             EXPECT_EQ(p.options[0].position, 0);
             EXPECT_FALSE(p.options[0].label);
             EXPECT_FALSE(p.options[0].voteCount);
             EXPECT_FALSE(p.options[0].voterIds);
         }},
        {"a question that is not text", Json{{"question", 5}}, [](const SpacePoll& p) { EXPECT_EQ(p.question, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json j = pollJson();
        for (auto& [k, v] : c.change.items()) {
            if (v.is_null()) j.erase(k);
            else j[k] = v;
        }
        c.check(SpacePoll::fromJson(j));
    }
}

TEST(SpacePollJson, OptionsAreSortedAndAPollOrOptionWithoutAnIdFails) {
    Json j = pollJson();
    j["options"] = Json::array({Json{{"id", "c"}, {"position", 2}}, Json{{"id", "a"}, {"position", 0}},
                                Json{{"id", "b"}, {"position", 1.7}}});
    SpacePoll p = SpacePoll::fromJson(j);
    ASSERT_EQ(p.options.size(), 3u);
    EXPECT_EQ(p.options[0].id, "a");
    EXPECT_EQ(p.options[1].id, "b");
    EXPECT_EQ(p.options[2].id, "c");
    Json noId = pollJson();
    noId.erase("id");
    EXPECT_ANY_THROW(SpacePoll::fromJson(noId));
    Json optionWithoutId = pollJson();
    optionWithoutId["options"][0].erase("id");
    EXPECT_ANY_THROW(SpacePoll::fromJson(optionWithoutId));
    Json imaged = pollJson();
    imaged["options"][1]["image"] = Json{{"id", "ph1"}, {"createdAt", "2026-01-01T00:00:00Z"}};
    EXPECT_TRUE(SpacePoll::fromJson(imaged).isImagePoll());
    EXPECT_FALSE(SpacePoll::fromJson(pollJson()).isImagePoll());
}

TEST(SpacePollValues, SharesAreClampedAndTheTopCountStartsAtZero) {
    SpacePoll p = SpacePoll::fromJson(pollJson());
    EXPECT_DOUBLE_EQ(p.shareOf(p.options[0]), 0.75);
    EXPECT_TRUE(p.hasVoted());
    EXPECT_EQ(p.topCount(), 3);
    p.totalVoters = 2;
    EXPECT_DOUBLE_EQ(p.shareOf(p.options[0]), 1.0) << "3 votes of 2 voters";
    p.totalVoters = 0;
    EXPECT_DOUBLE_EQ(p.shareOf(p.options[0]), 0.0);
    SpacePoll multi = SpacePoll::fromJson(pollJson());
    multi.allowsMultiple = true;
    multi.options[1].voteCount = 2;
    EXPECT_DOUBLE_EQ(multi.shareOf(multi.options[0]), 0.75);
    EXPECT_DOUBLE_EQ(multi.shareOf(multi.options[1]), 0.5);
    Json bare = pollJson();
    for (auto& o : bare["options"]) o.erase("voteCount");
    EXPECT_EQ(SpacePoll::fromJson(bare).topCount(), 0);
}

TEST(SpacePollValues, EqualityLeavesOutTheSpaceAndComparesImagesById) {
    SpacePoll a = SpacePoll::fromJson(pollJson());
    SpacePoll b = a;
    b.spaceId = "elsewhere";
    EXPECT_EQ(a, b);
    b.totalVoters = 5;
    EXPECT_NE(a, b);
    EXPECT_EQ(toString(PollResultsVisibility::afterClose), "PollResultsVisibility.afterClose");
    EXPECT_EQ(labelOf(PollResultsVisibility::afterClose), "After the poll closes");
    EXPECT_EQ(wireOf(PollResultsVisibility::always), "always");
}

TEST(NewPollOptionJson, WritesTheLabelTrimmedOnlyWhenNotBlank) {
    EXPECT_EQ(NewPollOption({"o1", std::string("  Yes "), std::nullopt}).toJson().dump(), R"({"id":"o1","label":"Yes"})");
    EXPECT_EQ(NewPollOption({"o2", std::string("   "), std::string("ph")}).toJson().dump(), R"({"id":"o2","photoId":"ph"})");
    EXPECT_EQ(NewPollOption({"o3", std::nullopt, std::nullopt}).toJson().dump(), R"({"id":"o3"})");
}

TEST(PollPostModelJson, AFeedItemNeedsItsPollAndTakesItsOwnerAndTimeFromTheItem) {
    EXPECT_FALSE(PollPostModel::tryFromJson(Json{{"id", "x"}, {"postableType", "poll"}}));
    EXPECT_FALSE(PollPostModel::tryFromJson(Json{{"id", "x"}, {"poll", "p"}}));
    Json item{{"id", "post-1"}, {"ownerId", "m1"}, {"spaceId", "s1"}, {"createdAt", "2026-02-01T10:00:00+02:00"},
              {"poll", pollJson()}};
    auto post = PollPostModel::tryFromJson(item);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->id(), "post-1");
    EXPECT_EQ(post->ownerId(), "m1");
    EXPECT_EQ(post->spaceId(), std::optional<std::string>("s1"));
    EXPECT_EQ(post->createdAt(), platform::DateTime::utc(2026, 2, 1, 8));
    EXPECT_EQ(post->postStatus(), std::optional<std::string>("active"));
    EXPECT_EQ(post->postDescription(), std::optional<std::string>("Which bur?"));
    EXPECT_EQ(post->postKind(), PostKind::poll);
    Json closed = item;
    closed["poll"]["isClosed"] = true;
    EXPECT_EQ(PollPostModel::tryFromJson(closed)->postStatus(), std::optional<std::string>("closed"));
    Json noOwner = item;
    noOwner.erase("ownerId");
    EXPECT_EQ(PollPostModel::tryFromJson(noOwner)->ownerId(), "");

    FollowModel like;
    like.followerId = "m2";
    FollowModel anonymous;
    auto liked = post->copyWith({.likes = std::vector<FollowModel>{like, anonymous}});
    EXPECT_EQ(liked.favoriteUserIds(), std::vector<std::string>{"m2"});
    EXPECT_EQ(liked.copyWith({}).likes().size(), 2u) << "no likes given keeps them";
}

TEST(PollPostModelJson, ASummaryTakesItsQuestionFromTheTitleOrTheDescription) {
    auto fromDescription = PollPostModel::summaryFromPostableJson(Json{{"id", "p9"}, {"description", "Why?"}});
    EXPECT_EQ(fromDescription.poll().question, "Why?");
    EXPECT_EQ(fromDescription.poll().id, "p9");
    EXPECT_EQ(fromDescription.poll().spaceId, "");
    EXPECT_FALSE(fromDescription.poll().resultsVisible);
    auto fromTitle =
        PollPostModel::summaryFromPostableJson(Json{{"id", "p9"}, {"title", "Which?"}, {"description", "Why?"}, {"spaceId", "s"}});
    EXPECT_EQ(fromTitle.poll().question, "Which?");
    EXPECT_EQ(fromTitle.poll().spaceId, "s");
    EXPECT_TRUE(fromTitle.poll().options.empty());
}

}  // namespace
