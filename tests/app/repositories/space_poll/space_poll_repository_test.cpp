// The poll repository against a loopback API server: the bodies it sends,
// what each answer becomes, and the rule that takes a 409 for the poll a
// lost answer already created.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/repositories/space_poll/space_poll_repository.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/scripted_answers.h"
#include "tests/platform/http/loopback_server.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

Json storedPoll() {
    return Json{{"id", "p1"},
                {"spaceId", "s1"},
                {"question", "Which bur?"},
                {"options", Json::array({Json{{"id", "a"}, {"position", 1}, {"label", "Pear"}},
                                         Json{{"id", "b"}, {"position", 0}, {"label", "Round"}}})},
                {"allowsMultiple", false},
                {"resultsVisibility", "after_vote"},
                {"isAnonymous", false},
                {"closesAt", "2026-03-05T10:00:00.400Z"}};
}

PollCreateRequest requestLike() {
    PollCreateRequest r;
    r.question = "  Which bur? ";
    r.options = {{"x", std::string("Round"), std::nullopt}, {"y", std::string(" Pear "), std::nullopt}};
    r.closesAt = platform::DateTime::utc(2026, 3, 5, 10, 0, 0, 900000);
    return r;
}

TEST(SpacePollSamePoll, TheRuleComparesWhatTheMemberWrote) {
    const SpacePoll stored = SpacePoll::fromJson(storedPoll());
    EXPECT_TRUE(SpacePollRepositoryImpl::_describesSamePoll(stored, requestLike()))
        << "blanks around the question and labels, and the milliseconds, do not count";
    struct Case {
        const char* what;
        std::function<void(PollCreateRequest&)> change;
    };
    const std::vector<Case> cases = {
        {"a close time one second later", [](PollCreateRequest& r) { r.closesAt = r.closesAt->add(std::chrono::seconds(1)); }},
        {"no close time", [](PollCreateRequest& r) { r.closesAt.reset(); }},
        {"a label in another case", [](PollCreateRequest& r) { r.options[0].label = "round"; }},
        {"a question in another case", [](PollCreateRequest& r) { r.question = "which bur?"; }},
        {"a picture on one side only", [](PollCreateRequest& r) { r.options[1].photoId = "ph"; }},
        {"one option more", [](PollCreateRequest& r) { r.options.push_back({"z", std::string("Flame"), std::nullopt}); }},
        {"several answers", [](PollCreateRequest& r) { r.allowsMultiple = true; }},
        {"another visibility", [](PollCreateRequest& r) { r.resultsVisibility = PollResultsVisibility::always; }},
        {"anonymous", [](PollCreateRequest& r) { r.isAnonymous = true; }},
        {"the options swapped", [](PollCreateRequest& r) { std::swap(r.options[0], r.options[1]); }},
    };
    for (const Case& c : cases) {
        PollCreateRequest r = requestLike();
        c.change(r);
        EXPECT_FALSE(SpacePollRepositoryImpl::_describesSamePoll(stored, r)) << c.what;
    }
    Json pictured = storedPoll();
    pictured["options"][0]["image"] = Json{{"id", "ph0"}, {"createdAt", "2026-01-01T00:00:00Z"}};
    PollCreateRequest withPicture = requestLike();
    withPicture.options[1].photoId = "another-photo-id";
    EXPECT_TRUE(SpacePollRepositoryImpl::_describesSamePoll(SpacePoll::fromJson(pictured), withPicture))
        << "photo ids are not compared";
}

TEST(SpacePollCreationBody, KeysInOrderAndTheCloseTimeInUtcWithMilliseconds) {
    PollCreateRequest r = requestLike();
    r.options[1].photoId = "ph";
    r.closesAt = platform::DateTime::local(2026, 3, 5, 10, 0, 0, 123456);
    const Json body = SpacePollRepositoryImpl::creationBody("p1", r);
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "question", "options", "allowsMultiple", "resultsVisibility",
                                              "isAnonymous", "closesAt"}));
    EXPECT_EQ(body["question"], "Which bur?");
    EXPECT_EQ(body["options"][1].dump(), R"({"id":"y","label":"Pear","photoId":"ph"})");
    EXPECT_EQ(body["resultsVisibility"], "after_vote");
    const std::string at = body["closesAt"];
    ASSERT_EQ(at.size(), 24u) << at;
    EXPECT_EQ(at.back(), 'Z');
    EXPECT_EQ(platform::DateTime::parse(at)->millisecondsSinceEpoch(), r.closesAt->millisecondsSinceEpoch());
    r.closesAt.reset();
    EXPECT_FALSE(SpacePollRepositoryImpl::creationBody("p1", r).contains("closesAt"));
}

class SpacePollRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto answer = [this](const char* route) {
            return [this, route](const httplib::Request& req, httplib::Response& res) {
                {
                    std::lock_guard lock(mutex);
                    bodies.push_back(req.method + " " + req.path + " " + req.body);
                }
                repository_test::answer(res, script.next(route, {200, Json{{"poll", storedPoll()}}}));
            };
        };
        server.server().Post(R"(/spaces/[^/]+/polls)", answer("create"));
        server.server().Get(R"(/spaces/[^/]+/polls/[^/]+)", answer("get"));
        server.server().Put(R"(/spaces/[^/]+/polls/[^/]+/vote)", answer("vote"));
        server.server().Delete(R"(/spaces/[^/]+/polls/[^/]+/vote)", answer("retract"));
        server.server().Post(R"(/spaces/[^/]+/polls/[^/]+/close)", answer("close"));
        server.server().Delete(R"(/spaces/[^/]+/polls/[^/]+)", answer("delete"));
        server.start();
        ApiConfig config;
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        repo = std::make_shared<SpacePollRepositoryImpl>(VexoInstance::create(session.hooks(), std::nullopt, config));
    }
    void TearDown() override { server.stop(); }
    template <class T>
    platform::Future<T> settle(platform::Future<T> f) {
        for (int i = 0; i < 2000 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (loop.pendingTimers() > 0) loop.advance(std::chrono::milliseconds(100));
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(f.isReady());
        loop.runUntilIdle();
        return f;
    }
    // The message and status of a failed future.
    template <class T>
    std::pair<std::string, std::optional<int>> failureOf(const platform::Future<T>& f) {
        try {
            (void)f.get();
        } catch (const SpacePollException& e) {
            return {e.message, e.statusCode};
        } catch (const std::exception& e) {
            return {std::string("other: ") + e.what(), std::nullopt};
        }
        return {"no failure", std::nullopt};
    }
    platform::Future<SpacePoll> create(PollCreateRequest r) {
        return repo->createPoll("s 1", "p1", r.question, r.options, r.allowsMultiple, r.resultsVisibility,
                                r.isAnonymous, r.closesAt);
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    repository_test::Script script;
    std::shared_ptr<SpacePollRepositoryImpl> repo;
    std::mutex mutex;
    std::vector<std::string> bodies;
};

TEST_F(SpacePollRepositoryTest, EachOperationSendsItsRequestAndReadsThePoll) {
    auto made = settle(create(requestLike()));
    ASSERT_FALSE(made.hasError()) << failureOf(made).first;
    EXPECT_EQ(made.get().options[0].id, "b") << "sorted by position";
    auto voted = settle(repo->vote({"a", "b"}, "p1", "s1"));
    ASSERT_FALSE(voted.hasError());
    (void)settle(repo->retractVote("p1", "s1"));
    (void)settle(repo->closePoll("p1", "s1"));
    script.push("delete", 200, Json::array());
    auto deleted = settle(repo->deletePoll("p1", "s1"));
    EXPECT_FALSE(deleted.hasError()) << "the delete's body is not read";
    std::lock_guard lock(mutex);
    ASSERT_EQ(bodies.size(), 5u);
    // The server decodes the path; a bare space would have broken the request
    // line, so reaching the route at all means the id went as one encoded segment.
    EXPECT_EQ(bodies[0].substr(0, 22), "POST /spaces/s 1/polls") << "the space id is one encoded segment";
    EXPECT_EQ(bodies[1], R"(PUT /spaces/s1/polls/p1/vote {"optionIds":["a","b"]})");
    EXPECT_EQ(bodies[2], "DELETE /spaces/s1/polls/p1/vote ");
    EXPECT_EQ(bodies[3], "POST /spaces/s1/polls/p1/close ");
    EXPECT_EQ(bodies[4], "DELETE /spaces/s1/polls/p1 ");
}

TEST_F(SpacePollRepositoryTest, FailuresCarryTheServersTextOrTheirOwn) {
    struct Case {
        const char* what;
        const char* route;
        int status;
        Json body;
        std::string message;
        std::optional<int> code;
    };
    for (const Case& c : {
             Case{"a refusal with text", "vote", 403, Json{{"error", "Only members of this space can do that."}},
                  "Only members of this space can do that.", 403},
             Case{"a refusal without text", "vote", 400, Json{{"message", "x"}}, SpacePollException::kGeneric, 400},
             Case{"an error that is not text", "vote", 409, Json{{"error", 7}}, SpacePollException::kGeneric, 409},
             Case{"a 200 without a poll but with text", "vote", 200, Json{{"error", "Poll is gone"}}, "Poll is gone", 200},
             Case{"a 200 without a poll", "vote", 200, Json{{"ok", true}}, SpacePollException::kUnexpected, 200},
             Case{"a poll that is not an object", "vote", 200, Json{{"poll", "p1"}}, SpacePollException::kUnexpected, 200},
         }) {
        SCOPED_TRACE(c.what);
        script.push(c.route, c.status, c.body);
        auto f = settle(repo->vote({"a"}, "p1", "s1"));
        ASSERT_TRUE(f.hasError());
        auto [message, code] = failureOf(f);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(code, c.code);
    }
    // A poll without an id is a decoding failure, passed on as it is.
    script.push("vote", 200, Json{{"poll", Json{{"question", "?"}}}});
    auto broken = settle(repo->vote({"a"}, "p1", "s1"));
    EXPECT_EQ(failureOf(broken).first.substr(0, 7), "other: ");
    // No answer at all.
    server.stop();
    auto unreachable = settle(repo->closePoll("p1", "s1"));
    EXPECT_EQ(failureOf(unreachable), (std::pair<std::string, std::optional<int>>{SpacePollException::kGeneric, std::nullopt}));
}

TEST_F(SpacePollRepositoryTest, ATakenIdIsTheCreateWhenTheStoredPollMatches) {
    script.push("create", 409, Json{{"error", "A poll with this id exists already."}});
    auto same = settle(create(requestLike()));
    ASSERT_FALSE(same.hasError()) << failureOf(same).first;
    EXPECT_EQ(same.get().id, "p1");

    script.push("create", 409, Json{{"error", "taken"}});
    PollCreateRequest changed = requestLike();
    changed.options[0].label = "Flame";
    auto differs = settle(create(changed));
    EXPECT_EQ(failureOf(differs), (std::pair<std::string, std::optional<int>>{SpacePollException::kChangedBeforeRetry, 409}));

    script.push("create", 409, Json{{"error", "taken"}});
    script.push("get", 404, Json{{"error", "This poll no longer exists."}});
    auto unread = settle(create(requestLike()));
    EXPECT_EQ(failureOf(unread), (std::pair<std::string, std::optional<int>>{"This poll no longer exists.", 404}));

    script.push("create", 400, Json{{"error", "A poll has 2 to 10 options."}});
    auto refused = settle(create(requestLike()));
    EXPECT_EQ(failureOf(refused), (std::pair<std::string, std::optional<int>>{"A poll has 2 to 10 options.", 400}));
}

}  // namespace
