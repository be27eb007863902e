#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/waitlist/waitlist_service.h"
#include "platform/async/test_event_loop.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using nlohmann::ordered_json;

namespace {

struct Scripted {
    int status;
    std::string body;
};

class WaitlistServiceTest : public ::testing::Test {
protected:
    // The main check answers `first`; the GET repeats answer `repeat`.
    void script(Scripted first, Scripted repeat = {200, R"({"available": true})"}) {
        auto reply = [](Scripted s) {
            return [s](const httplib::Request&, httplib::Response& res) {
                res.status = s.status;
                res.set_content(s.body, "application/json");
            };
        };
        server.server().Post("/public/waitlist", reply(first));
        server.server().Get("/public/waitlist", reply(repeat));
        server.server().Get(WaitlistService::kCheckEmailFallbackPath, reply(repeat));
        server.start();
    }
    bool check(const std::string& email, std::optional<std::string> base = std::nullopt) {
        WaitlistService service(base.value_or(server.url()));
        auto answer = service.checkEmailAvailability(email);
        loop.runUntilIdle();
        EXPECT_TRUE(answer.isReady());
        return answer.get();
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
};

TEST_F(WaitlistServiceTest, SendsTheTrimmedAddressAndReadsAvailable) {
    script({200, R"({"available": false})"});
    EXPECT_FALSE(check("  new@school.edu \n"));
    auto seen = server.last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/public/waitlist");
    EXPECT_EQ(seen.params.find("check_email")->second, "1");
    EXPECT_EQ(ordered_json::parse(seen.body), ordered_json({{"email", "new@school.edu"}}));
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_FALSE(seen.hasHeader("Authorization"));
}

TEST_F(WaitlistServiceTest, AnswersOfTheFirstRequest) {
    struct Case {
        Scripted answer;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{200, R"({"available": true})"}, true},
        {{200, R"({"available": false})"}, false},
        {{200, R"({})"}, false},                      // absent counts as taken
        {{200, R"({"available": null})"}, false},
        {{200, R"({"available": "yes"})"}, true},     // not a flag: cannot tell
        {{200, R"([true])"}, true},                   // not an object
        {{400, R"({"error": "invalid_request"})"}, false},
        {{500, R"({"error": "server_error"})"}, true},
        {{409, R"({})"}, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        testing_http::LoopbackServer fresh;
        auto c = cases[i];
        fresh.server().Post("/public/waitlist", [c](const httplib::Request&, httplib::Response& res) {
            res.status = c.answer.status;
            res.set_content(c.answer.body, "application/json");
        });
        fresh.start();
        EXPECT_EQ(check("a@b.org", fresh.url()), c.expected) << c.answer.status << " " << c.answer.body;
        EXPECT_EQ(fresh.requests().size(), 1u);
    }
}

TEST_F(WaitlistServiceTest, A405IsAskedAgainOnceAsAQuery) {
    script({405, R"({"error": "method_not_allowed"})"}, {200, R"({"available": false})"});
    EXPECT_FALSE(check("a@b.org"));
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[1].path, "/public/waitlist");
    EXPECT_EQ(seen[1].params.find("check_email")->second, "1");
    EXPECT_EQ(seen[1].params.find("email")->second, "a@b.org");
}

TEST_F(WaitlistServiceTest, A404AsksTheFallbackLookup) {
    script({404, R"({"error": "not_found"})"}, {200, R"({})"});
    EXPECT_FALSE(check("a@b.org"));
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].path, WaitlistService::kCheckEmailFallbackPath);
    EXPECT_EQ(seen[1].params.find("email")->second, "a@b.org");
}

TEST_F(WaitlistServiceTest, AFailedRepeatCountsAsAvailable) {
    script({405, "{}"}, {500, R"({"error": "server_error"})"});
    EXPECT_TRUE(check("a@b.org"));
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(WaitlistServiceTest, NoAnswerCountsAsAvailable) {
    server.start();
    int port = server.port();
    server.stop();
    EXPECT_TRUE(check("a@b.org", "http://127.0.0.1:" + std::to_string(port)));
}

// Activation answers: success fields, the server's sentence or the fixed
// texts for 400 and 404, other failures thrown.
TEST(WaitlistActivationTest, TheAnswers) {
    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    Scripted now{200, "{}"};
    server.server().Post("/api/waitlist/activate", [&](const httplib::Request&, httplib::Response& res) {
        res.status = now.status;
        res.set_content(now.body, "application/json");
    });
    server.server().Post("/public/waitlist/resend-activation", [&](const httplib::Request&, httplib::Response& res) {
        res.status = now.status;
        res.set_content(now.body, "application/json");
    });
    server.start();
    WaitlistService service(server.url());
    auto activate = [&](Scripted answer, std::string password = "a-long-password") {
        now = answer;
        auto f = service.activateAccount("tok", password);
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f;
    };
    auto ok = activate({200, R"({"success": true, "userId": "u1", "email": "  a@b.test "})"}).get();
    EXPECT_TRUE(ok.success);
    EXPECT_EQ(ok.userId, "u1");
    EXPECT_EQ(ok.email, "a@b.test");
    EXPECT_EQ(ordered_json::parse(server.last().body),
              ordered_json({{"activationToken", "tok"}, {"password", "a-long-password"}}));
    activate({200, R"({"success": true, "userId": "", "email": "  "})"}, "").ignore();
    EXPECT_EQ(ordered_json::parse(server.last().body), ordered_json({{"activationToken", "tok"}}));

    struct Case {
        Scripted answer;
        std::string message;
        bool invalidLink;
    };
    const std::vector<Case> cases = {
        {{400, R"({"error": "This activation link is no longer valid. Ask again."})"},
         "This activation link is no longer valid. Ask again.", true},
        {{400, R"({"error": "invalid_request"})"}, WaitlistService::kActivation400, false},
        {{404, R"({"error": "not_found"})"}, WaitlistService::kActivation404, false},
        {{404, "[]"}, WaitlistService::kActivation404, false},
    };
    for (const auto& c : cases) {
        auto refused = activate(c.answer).get();
        EXPECT_FALSE(refused.success) << c.answer.body;
        EXPECT_EQ(refused.message, c.message) << c.answer.body;
        EXPECT_EQ(WaitlistService::isInvalidActivationLinkMessage(refused.message), c.invalidLink);
    }
    EXPECT_TRUE(activate({500, "{}"}).hasError());

    // A resend counts only when a 2xx answered.
    for (auto [status, sent] : std::vector<std::pair<int, bool>>{{200, true}, {204, true}, {429, false}, {500, false}}) {
        now = {status, "{}"};
        auto f = service.requestActivationResend("  a@b.test ");
        loop.runUntilIdle();
        ASSERT_TRUE(f.isReady());
        EXPECT_EQ(f.get(), sent) << status;
    }
    EXPECT_EQ(ordered_json::parse(server.last().body), ordered_json({{"email", "a@b.test"}}));
    server.stop();
    auto unreachable = service.requestActivationResend("a@b.test");
    loop.runUntilIdle();
    ASSERT_TRUE(unreachable.isReady());
    EXPECT_FALSE(unreachable.get());
}

}  // namespace
