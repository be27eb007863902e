// What each answer to the reset link's PATCH means for the page.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/views/auth/password/email_password_reset.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;

namespace {

TEST(EmailPasswordResetTest, TheStatusTable) {
    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    int status = 200;
    std::string body = "{}";
    server.server().Patch(R"(/client/public/auth/reset/([^/]+))", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "application/json");
    });
    server.start();
    platform::BaseOptions options;
    options.baseUrl = server.url();
    auto sso = platform::Vexo::create(options);

    struct Case {
        int status;
        std::string body;
        bool done;
        bool expired;
        std::string message;
    };
    const std::vector<Case> cases = {
        {200, "{}", true, false, ""},
        {204, "", true, false, ""},
        {403, R"({"error": "  ", "message": "That link ran out."})", false, true, "That link ran out."},
        {403, "{}", false, true, kResetLinkExpiredMessage},
        // A machine code is not shown; the sentence beside it is.
        {403, R"({"error": "expired_link", "message": "This link ran out."})", false, true, "This link ran out."},
        {403, R"({"error": "expired_link"})", false, true, kResetLinkExpiredMessage},
        {404, "{}", false, false, "Reset link not found. It may have already been used or expired."},
        {429, "{}", false, false, "Too many attempts. Wait a minute and try again."},
        {503, "{}", false, false, "Something went wrong on our side. Try again in a minute."},
        {409, "{}", false, false, "Failed to reset password. Please try again or request a new reset link."},
    };
    for (const auto& c : cases) {
        status = c.status;
        body = c.body;
        auto outcome = resetPasswordWithLink(sso, "link-1", "a-new-password");
        loop.runUntilIdle();
        ASSERT_TRUE(outcome.isReady()) << c.status;
        EXPECT_EQ(outcome.get().done, c.done) << c.status;
        EXPECT_EQ(outcome.get().linkExpired, c.expired) << c.status;
        EXPECT_EQ(outcome.get().errorMessage.value_or(""), c.message) << c.status;
    }
    // A weak password: the server's policy sentence or the reset copy, never empty.
    status = 400;
    body = R"({"error": "weak_password", "message": "Your new password must be at least 8 characters long."})";
    auto weak = resetPasswordWithLink(sso, "link-1", "short");
    loop.runUntilIdle();
    ASSERT_TRUE(weak.isReady());
    EXPECT_FALSE(weak.get().done);
    EXPECT_FALSE(weak.get().linkExpired);
    EXPECT_FALSE(weak.get().errorMessage.value_or("").empty());

    auto seen = server.requests().back();
    EXPECT_EQ(seen.path, "/client/public/auth/reset/link-1");
    EXPECT_EQ(nlohmann::json::parse(seen.body), nlohmann::json({{"password", "short"}}));

    // No answer at all.
    server.stop();
    auto unreachable = resetPasswordWithLink(sso, "link-1", "a-new-password");
    loop.runUntilIdle();
    ASSERT_TRUE(unreachable.isReady());
    EXPECT_FALSE(unreachable.get().done);
    EXPECT_EQ(unreachable.get().errorMessage.value_or(""), "Something went wrong on our side. Try again in a minute.");
}

}  // namespace
