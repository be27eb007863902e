// The roadmap repository: which client each call takes, how answers are
// read, and what every failure becomes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/repositories/roadmap/roadmap_repository_impl.h"
#include "platform/async/developer_lines.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/response.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

platform::ResponseData body(const Json& j) { return platform::ResponseData::fromJson(j); }

TEST(RoadmapAnswers, TheListIsTakenFromTheBodyItemsOrData) {
    const Json a{{"id", "a"}, {"title", "A"}, {"sortOrder", 2}};
    const Json b{{"id", "b"}, {"title", "B"}, {"sortOrder", 1}};
    const std::vector<std::pair<Json, std::vector<std::string>>> cases = {
        {Json::array({a, b}), {"b", "a"}},
        {Json{{"items", Json::array({a})}, {"data", Json::array({b})}}, {"a"}},
        {Json{{"items", "none"}, {"data", Json::array({b})}}, {"b"}},
        {Json::array({a, 3, "text", nullptr, b}), {"b", "a"}},
    };
    for (const auto& [answer, ids] : cases) {
        std::vector<std::string> got;
        for (const auto& item : RoadmapRepositoryImpl::readItems(body(answer), "getRoadmap")) got.push_back(item.id);
        EXPECT_EQ(got, ids) << answer.dump();
    }
    try {
        RoadmapRepositoryImpl::readItems(body(Json{{"items", 1}, {"message", "Odd"}}), "getRoadmap");
        FAIL() << "an unexpected shape must fail";
    } catch (const RoadmapRequestException& e) {
        EXPECT_EQ(e.statusCode, 200);
        EXPECT_EQ(e.message, "Odd");
    }
    EXPECT_THROW(RoadmapRepositoryImpl::readItems(body(Json::array({Json{{"title", "no id"}}})), "getRoadmap"),
                 std::invalid_argument);
    EXPECT_THROW(RoadmapRepositoryImpl::readItems(body(Json::array({Json{{"id", "a"}, {"title", "A"}, {"votes", "3"}}})),
                                                  "getRoadmap"),
                 std::invalid_argument);
}

TEST(RoadmapAnswers, TheChangelogIsReadNewestFirstFromChangelogOrData) {
    const Json older{{"date", "2026-04-20"}, {"items", Json::array({Json{{"summary", "Older"}}})}};
    const Json newer{{"date", "2026-05-31"}, {"items", Json::array({Json{{"summary", "Newer"}}})}};
    const Json broken{{"date", "never"}, {"items", Json::array({Json{{"summary", "x"}}})}};
    for (const Json& answer : {Json::array({older, broken, newer}), Json{{"changelog", Json::array({older, newer})}},
                               Json{{"changelog", 3}, {"data", Json::array({newer, older})}}}) {
        auto entries = RoadmapRepositoryImpl::readEntries(body(answer));
        ASSERT_EQ(entries.size(), 2u) << answer.dump();
        EXPECT_EQ(entries[0].items[0].summary, "Newer");
    }
    EXPECT_THROW(RoadmapRepositoryImpl::readEntries(body(Json{{"items", Json::array()}})), RoadmapRequestException);
}

TEST(RoadmapAnswers, VoteAnswersAndFailureMessages) {
    EXPECT_EQ(RoadmapRepositoryImpl::readVote(body(Json{{"votes", 12}}), true), (RoadmapVoteResult{12, true}));
    EXPECT_EQ(RoadmapRepositoryImpl::readVote(body(Json{{"votes", 4.8}}), false), (RoadmapVoteResult{4, false}));
    EXPECT_EQ(RoadmapRepositoryImpl::readVote(body(Json{{"votes", 5}, {"viewerVoted", false}}), true),
              (RoadmapVoteResult{5, false}));
    const std::vector<std::pair<Json, std::optional<std::string>>> failures = {
        {Json{{"success", false}, {"votes", 3}}, std::nullopt},
        {Json{{"votes", "3"}, {"message", "Try later"}}, "Try later"},
        {Json{{"error", Json{{"code", 1}}}}, R"({"code":1})"},
        {Json{{"error", nullptr}, {"message", "Closed for voting"}}, "Closed for voting"},
        {Json::array(), std::nullopt},
    };
    for (const auto& [answer, message] : failures) {
        try {
            RoadmapRepositoryImpl::readVote(body(answer), true);
            ADD_FAILURE() << answer.dump();
        } catch (const RoadmapRequestException& e) {
            EXPECT_EQ(e.statusCode, 200) << answer.dump();
            EXPECT_EQ(e.message, message) << answer.dump();
        }
    }
    EXPECT_EQ(RoadmapRepositoryImpl::_errorMessageFrom(platform::ResponseData::fromText("Bad gateway")), "Bad gateway");
    EXPECT_FALSE(RoadmapRepositoryImpl::_errorMessageFrom(platform::ResponseData::fromText("")));
    EXPECT_FALSE(RoadmapRepositoryImpl::_errorMessageFrom(platform::ResponseData()));
    EXPECT_STREQ(RoadmapRequestException(503, std::nullopt).what(), "Roadmap request failed (HTTP 503)");
    EXPECT_STREQ(RoadmapRequestException(503, "").what(), "Roadmap request failed (HTTP 503)");
    EXPECT_STREQ(RoadmapRequestException(400, "Nope").what(), "Nope");
}

class RoadmapLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto answer = [this](const char* path) {
            return [this, path](const httplib::Request&, httplib::Response& res) {
                auto it = answers.find(path);
                res.status = it->second.first;
                if (!it->second.second.empty()) res.set_content(it->second.second, "application/json");
            };
        };
        answers["/public/roadmap"] = {200, R"([{"id":"a","title":"A","votes":3}])"};
        answers["/roadmap"] = {200, R"({"items":[{"id":"a","title":"A","votes":3,"viewerVoted":true}]})"};
        answers["/public/changelog"] = {200, R"({"changelog":[{"date":"2026-05-02","items":[{"summary":"x"}]}]})"};
        answers["/roadmap/a%2Fb/vote"] = {200, R"({"votes":4,"viewerVoted":true})"};
        server.server().Get("/public/roadmap", answer("/public/roadmap"));
        server.server().Get("/roadmap", answer("/roadmap"));
        server.server().Get("/public/changelog", answer("/public/changelog"));
        server.server().Post(R"(/roadmap/.+/vote)", answer("/roadmap/a%2Fb/vote"));
        server.server().Delete(R"(/roadmap/.+/vote)", answer("/roadmap/a%2Fb/vote"));
        server.start();
        ApiConfig config;
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        repository = std::make_shared<RoadmapRepositoryImpl>(api->client(), buildPublicVexo(config));
        platform::DeveloperLines::setEnabled(true);
        platform::DeveloperLines::setSink([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        platform::DeveloperLines::setSink(nullptr);
        server.stop();
    }
    template <class T>
    platform::Future<T> settle(platform::Future<T> f) {
        for (int i = 0; i < 200 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(f.isReady());
        return f;
    }
    template <class T>
    RoadmapRequestException failureOf(platform::Future<T> f) {
        auto settled = settle(std::move(f));
        try {
            settled.get();
        } catch (const RoadmapRequestException& e) {
            return e;
        } catch (...) {
        }
        ADD_FAILURE() << "expected a RoadmapRequestException";
        return RoadmapRequestException(-1, std::nullopt);
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::shared_ptr<RoadmapRepositoryImpl> repository;
    std::map<std::string, std::pair<int, std::string>> answers;
    std::vector<std::string> lines;
};

TEST_F(RoadmapLoopbackTest, PublicReadsCarryNoCredentialsAndTheMemberReadDoes) {
    auto pub = settle(repository->getPublicRoadmap());
    ASSERT_FALSE(pub.hasError());
    EXPECT_FALSE(pub.get()[0].viewerVoted);
    EXPECT_FALSE(server.last().headers.count("Authorization"));
    auto changelog = settle(repository->getChangelog());
    ASSERT_FALSE(changelog.hasError());
    EXPECT_EQ(changelog.get().size(), 1u);
    EXPECT_FALSE(server.last().headers.count("Authorization"));
    auto mine = settle(repository->getRoadmap());
    ASSERT_FALSE(mine.hasError());
    EXPECT_TRUE(mine.get()[0].viewerVoted);
    EXPECT_EQ(server.last().headers.find("Authorization")->second, "Bearer member-token");
    for (const auto& r : server.requests()) EXPECT_TRUE(r.params.empty()) << r.path;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[RoadmapRepository] - getRoadmap - items: 1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[RoadmapRepository] - getChangelog - entries: 1"), lines.end());
}

TEST_F(RoadmapLoopbackTest, VotesPostAndDeleteOnTheItemsPath) {
    auto voted = settle(repository->vote("a/b"));
    ASSERT_FALSE(voted.hasError());
    EXPECT_EQ(voted.get(), (RoadmapVoteResult{4, true}));
    auto seen = server.last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_TRUE(seen.body.empty());
    EXPECT_EQ(seen.headers.find("Authorization")->second, "Bearer member-token");
    answers["/roadmap/a%2Fb/vote"] = {200, R"({"votes":3})"};
    auto withdrawn = settle(repository->unvote("a/b"));
    ASSERT_FALSE(withdrawn.hasError());
    EXPECT_EQ(withdrawn.get(), (RoadmapVoteResult{3, false}));
    EXPECT_EQ(server.last().method, "DELETE");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[RoadmapRepository] - unvote - id: a/b"), lines.end());
}

TEST_F(RoadmapLoopbackTest, AnyTwoHundredWithACountIsAVoteThatStands) {
    answers["/roadmap/a%2Fb/vote"] = {201, R"({"votes":8,"viewerVoted":true})"};
    auto created = settle(repository->vote("a/b"));
    ASSERT_FALSE(created.hasError());
    EXPECT_EQ(created.get(), (RoadmapVoteResult{8, true}));

    answers["/roadmap/a%2Fb/vote"] = {204, ""};
    EXPECT_EQ(failureOf(repository->unvote("a/b")).statusCode, 204);
    answers["/roadmap/a%2Fb/vote"] = {202, R"({"success":false})"};
    auto refused = failureOf(repository->vote("a/b"));
    EXPECT_EQ(refused.statusCode, 202);
    EXPECT_FALSE(refused.message);
}

TEST_F(RoadmapLoopbackTest, FailedCallsBecomeRoadmapRequestExceptions) {
    answers["/roadmap/a%2Fb/vote"] = {409, R"({"error":"Voting has closed"})"};
    auto closed = failureOf(repository->vote("a/b"));
    EXPECT_EQ(closed.statusCode, 409);
    EXPECT_EQ(closed.message, "Voting has closed");

    answers["/public/roadmap"] = {403, R"({"message":"Not public yet"})"};
    auto hidden = failureOf(repository->getPublicRoadmap());
    EXPECT_EQ(hidden.statusCode, 403);
    EXPECT_STREQ(hidden.what(), "Not public yet");

    answers["/public/changelog"] = {404, ""};
    auto missing = failureOf(repository->getChangelog());
    EXPECT_EQ(missing.statusCode, 404);
    EXPECT_STREQ(missing.what(), "Roadmap request failed (HTTP 404)");

    answers["/public/roadmap"] = {200, R"([{"id":"a","title":"A","votes":"3"}])"};
    auto unreadable = settle(repository->getPublicRoadmap());
    EXPECT_THROW(unreadable.get(), std::invalid_argument);

    server.stop();
    auto gone = failureOf(repository->getChangelog());
    EXPECT_FALSE(gone.statusCode);
    EXPECT_FALSE(gone.message);
}

}  // namespace
