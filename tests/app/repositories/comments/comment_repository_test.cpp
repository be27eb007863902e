// The comment record's JSON and the comment repository's status and
// decoding rules, against a loopback API server: what each answer becomes
// and which failures are reported.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "app/api/vexo_instance.h"
#include "app/models/cases/phi_refusal.h"
#include "app/repositories/comments/comment_repository.h"
#include "platform/async/test_event_loop.h"
#include "platform/sentry/sentry.h"
#include "platform/time/clock.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/scripted_answers.h"
#include "tests/platform/http/loopback_server.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

Json commentJson(const char* id = "c1") {
    return Json{{"id", id},          {"creatorId", "u1"},  {"postableId", "p1"},
                {"createdAt", "2026-03-04T10:00:00+02:00"}, {"commentType", "general"},
                {"commentText", "Nice"}, {"parentId", nullptr}, {"spaceId", nullptr}};
}

TEST(CommentRecord, ReadsTheCamelCaseKeysAndTakesTimesToUtc) {
    platform::FixedClock clock(platform::DateTime::utc(2026, 5, 20, 12));
    Comment c = Comment::fromJson(commentJson(), clock);
    EXPECT_EQ(c.createdAt, platform::DateTime::utc(2026, 3, 4, 8));
    EXPECT_TRUE(c.createdAt.isUtc());
    EXPECT_EQ(c.commentType, CommentType::general);
    EXPECT_EQ(c.commentText, std::optional<std::string>("Nice"));
    EXPECT_FALSE(c.parentId);
    EXPECT_TRUE(c.likedUserIds.empty());

    struct Case {
        const char* what;
        Json change;
        CommentType type;
    };
    for (const Case& k : {Case{"no type", Json{{"commentType", nullptr}}, CommentType::unknown},
                          Case{"a kind not known here", Json{{"commentType", "video"}}, CommentType::unknown},
                          Case{"a capital letter", Json{{"commentType", "Image"}}, CommentType::unknown},
                          Case{"image", Json{{"commentType", "image"}}, CommentType::image}}) {
        Json j = commentJson();
        j.update(k.change);
        EXPECT_EQ(Comment::fromJson(j, clock).commentType, k.type) << k.what;
    }
    Json undated = commentJson();
    undated.erase("createdAt");
    EXPECT_EQ(Comment::fromJson(undated, clock).createdAt, clock.now().toUtc().subtract(std::chrono::hours(24 * 15)));
    for (const char* key : {"id", "creatorId", "postableId"}) {
        Json missing = commentJson();
        missing.erase(key);
        EXPECT_ANY_THROW(Comment::fromJson(missing, clock)) << key;
    }
    for (const char* key : {"parentId", "spaceId", "commentText", "id"}) {
        Json wrong = commentJson();
        wrong[key] = 7;
        EXPECT_ANY_THROW(Comment::fromJson(wrong, clock)) << key;
    }
    // snake_case is not read.
    Json snake = commentJson();
    snake.erase("parentId");
    snake["parent_id"] = "c0";
    EXPECT_FALSE(Comment::fromJson(snake, clock).parentId);
}

TEST(CommentRecord, WritesEightKeysAndAlwaysAUtcTime) {
    Comment c{"c1", "u1", "p1", platform::DateTime::local(2026, 3, 4, 10, 30), CommentType::general, std::nullopt};
    c.likedUserIds = {"u2"};
    const Json j = c.toJson();
    EXPECT_EQ(j.size(), 8u);
    EXPECT_TRUE(j["commentText"].is_null());
    EXPECT_TRUE(j["parentId"].is_null());
    EXPECT_TRUE(j["spaceId"].is_null());
    EXPECT_FALSE(j.contains("photoModel"));
    EXPECT_FALSE(j.contains("likedUserIds"));
    EXPECT_EQ(j["commentType"], "general");
    // A time made on this device goes out as the same instant in UTC.
    const std::string at = j["createdAt"];
    ASSERT_EQ(at.back(), 'Z') << at;
    EXPECT_EQ(platform::DateTime::parse(at)->microsecondsSinceEpoch(), c.createdAt.microsecondsSinceEpoch());
    Comment expected = c.copyWith(std::nullopt, std::nullopt, std::vector<std::string>{});
    expected.createdAt = c.createdAt.toUtc();
    EXPECT_EQ(Comment::fromJson(j), expected) << "read back, it is the same comment without its likes";
    EXPECT_EQ(CommentType(CommentType::image).toString(), "CommentType.image");
    EXPECT_EQ(CommentAddOutcome(CommentAddOutcome::postedWithoutImage).toString(),
              "CommentAddOutcome.postedWithoutImage");
}

class CommentRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto f = platform::sentry::Sentry::init([this](platform::sentry::SentryOptions& o) {
            o.dsn = "https://key@example.invalid/1";
            o.transport = std::make_shared<repository_test::NoTransport>();
            o.beforeSend = [this](platform::sentry::SentryEvent e, platform::sentry::Hint& h) {
                functions.push_back(h.get("function") && h.get("function")->string() ? *h.get("function")->string()
                                                                                       : std::string());
                return std::optional<platform::sentry::SentryEvent>(e);
            };
        });
        loop.runUntilIdle();
        auto answer = [this](const char* route) {
            return [this, route](const httplib::Request& req, httplib::Response& res) {
                queries.push_back(req.params.empty() ? std::string() : req.get_param_value("offset") + "/" +
                                                                           req.get_param_value("limit"));
                repository_test::answer(res, script.next(route, {200, Json::array()}));
            };
        };
        server.server().Get(R"(/comments/by_post/.+)", answer("byPost"));
        server.server().Get(R"(/comments/[^/]+)", answer("one"));
        server.server().Post("/comments", answer("create"));
        server.server().Delete(R"(/comments/.+)", answer("delete"));
        server.server().Post("/comments/batch/counts", answer("counts"));
        server.start();
        ApiConfig config;
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        repo = std::make_shared<CommentRepositoryImpl>(VexoInstance::create(session.hooks(), std::nullopt, config));
    }
    void TearDown() override {
        server.stop();
        platform::sentry::Sentry::close();
    }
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

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    repository_test::Script script;
    std::shared_ptr<CommentRepositoryImpl> repo;
    std::vector<std::string> functions;
    std::vector<std::string> queries;
};

TEST_F(CommentRepositoryTest, APageIsABareArrayAndNotFoundOrBadRequestIsAnEmptyList) {
    script.push("byPost", 200, Json::array({commentJson("a"), commentJson("b")}));
    auto page = settle(repo->getCommentsByPost("p/1"));
    ASSERT_FALSE(page.hasError());
    ASSERT_EQ(page.get().size(), 2u);
    EXPECT_EQ(page.get()[0].id, "a");
    EXPECT_EQ(queries.back(), "") << "no query without an offset";

    script.push("byPost", 200, Json::array());
    (void)settle(repo->getCommentsByPost("p1", 95, 100));
    EXPECT_EQ(queries.back(), "95/100");

    for (int status : {404, 400}) {
        script.pushEvery("byPost", status, Json{{"error", "x"}});
        auto empty = settle(repo->getCommentsByPost("p1"));
        ASSERT_FALSE(empty.hasError()) << status;
        EXPECT_TRUE(empty.get().empty());
        script.clear("byPost");
    }
    EXPECT_TRUE(functions.empty()) << "404 and 400 are not reported";

    struct Broken {
        const char* what;
        Json body;
    };
    Json numberParent = commentJson("c");
    numberParent["parentId"] = 3;
    for (const Broken& b : {Broken{"wrapped in data", Json{{"data", Json::array({commentJson()})}}},
                            Broken{"a parent that is a number", Json::array({commentJson("a"), numberParent})}}) {
        functions.clear();
        script.push("byPost", 200, b.body);
        auto failed = settle(repo->getCommentsByPost("p1"));
        EXPECT_TRUE(failed.hasError()) << b.what;
        EXPECT_EQ(functions, std::vector<std::string>{"getCommentsByPost()"}) << b.what;
    }
}

TEST_F(CommentRepositoryTest, CreateAnswersSuccessRaisesARefusalAndReportsTheRest) {
    Comment c = Comment::fromJson(commentJson());
    struct Case {
        const char* what;
        int status;
        Json body;
        bool result;
        bool reported;
    };
    for (const Case& k : {Case{"taken", 200, Json{{"success", true}}, true, false},
                          Case{"declined", 200, Json{{"success", false}}, false, false},
                          Case{"no success key", 200, Json::object(), false, true},
                          Case{"success as text", 200, Json{{"success", "yes"}}, false, true},
                          Case{"another 2xx", 201, Json{{"success", true}}, false, true},
                          Case{"refused, which error reporting counts as noise", 403, Json{{"error", "forbidden"}}, false, false},
                          Case{"a server failure", 500, Json{{"error", "boom"}}, false, true}}) {
        functions.clear();
        script.push("create", k.status, k.body);
        auto made = settle(repo->createComment(c));
        ASSERT_FALSE(made.hasError()) << k.what;
        EXPECT_EQ(made.get(), k.result) << k.what;
        EXPECT_EQ(!functions.empty(), k.reported) << k.what;
        if (k.reported) EXPECT_EQ(functions[0], "createComment()");
    }
    EXPECT_EQ(Json::parse(server.last().body), c.toJson());

    functions.clear();
    script.push("create", 422, Json{{"code", "possible_phi"}, {"field", "commentText"}, {"message", "Remove the name."}});
    auto refused = settle(repo->createComment(c));
    ASSERT_TRUE(refused.hasError());
    try {
        refused.get();
    } catch (const PhiRefusal& r) {
        EXPECT_EQ(r.field, "commentText");
        EXPECT_EQ(r.message, "Remove the name.");
    }
    EXPECT_TRUE(functions.empty());
}

TEST_F(CommentRepositoryTest, DeleteIsTrueOnlyOn200AndEveryFailureIsReportedAndRaised) {
    script.push("delete", 200, Json{{"success", true}});
    auto gone = settle(repo->deleteComment("c1"));
    ASSERT_FALSE(gone.hasError());
    EXPECT_TRUE(gone.get());
    // A 403 is raised too; error reporting drops it as noise.
    for (auto [status, reports] : {std::pair{204, 1u}, std::pair{403, 0u}, std::pair{500, 1u}}) {
        functions.clear();
        script.pushEvery("delete", status, Json::object());
        auto failed = settle(repo->deleteComment("c1"));
        ASSERT_TRUE(failed.hasError()) << status;
        EXPECT_EQ(functions.size(), reports) << status;
        if (status == 204) {
            try {
                failed.get();
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "Failed to delete comment (status: 204)");
            }
        }
        script.clear("delete");
    }
}

TEST_F(CommentRepositoryTest, OneCommentIsNoneOnAnyFailureAndCountsAreAllOrNothing) {
    script.push("one", 200, commentJson("c9"));
    auto one = settle(repo->getCommentById("c9"));
    ASSERT_TRUE(one.get());
    EXPECT_EQ(one.get()->id, "c9");
    script.pushEvery("one", 404, Json::object());
    EXPECT_FALSE(settle(repo->getCommentById("c9")).get());
    script.clear("one");
    script.push("one", 200, Json{{"id", 3}});
    EXPECT_FALSE(settle(repo->getCommentById("c9")).get());
    EXPECT_TRUE(functions.empty());

    EXPECT_TRUE(settle(repo->getCommentCountsBatch({})).get().empty());
    EXPECT_FALSE(server.requests().size() > 3u && server.last().path == "/comments/batch/counts")
        << "no request for no ids";
    script.push("counts", 200, Json{{"data", Json{{"p1", 3.7}, {"p2", 2}}}});
    EXPECT_EQ(settle(repo->getCommentCountsBatch({"p1", "p2"})).get(), (std::map<std::string, int>{{"p1", 3}, {"p2", 2}}));
    script.push("counts", 200, Json{{"data", Json{{"p1", 1}, {"p2", nullptr}}}});
    EXPECT_TRUE(settle(repo->getCommentCountsBatch({"p1", "p2"})).get().empty());
    EXPECT_EQ(functions, std::vector<std::string>{"getCommentCountsBatch()"});
}

TEST(CommentEmptyListRule, HoldsFor404And400AndTextNamingThem) {
    EXPECT_TRUE(CommentRepositoryImpl::isEmptyListStatus(std::make_exception_ptr(std::runtime_error("HTTP 404"))));
    EXPECT_TRUE(CommentRepositoryImpl::isEmptyListStatus(std::make_exception_ptr(std::runtime_error("got 400 back"))));
    EXPECT_FALSE(CommentRepositoryImpl::isEmptyListStatus(std::make_exception_ptr(std::runtime_error("HTTP 500"))));
    EXPECT_FALSE(CommentRepositoryImpl::isEmptyListStatus(nullptr));
}

}  // namespace
