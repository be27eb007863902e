// Classified authentication failure reports: what is expected, what is
// reported, and the 5-minute throttle on the loop's monotonic clock.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/auth/store/auth_failure_reporter.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo_exception.h"

using namespace quorvane;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using K = AuthFailureKind;
using R = AuthFailureReason;

namespace {

class ReporterTest : public ::testing::Test {
protected:
    ReporterTest() {
        reporter.resetThrottle();
        reporter.setSink([this](const AuthFailureSignal& s, std::optional<AuthFailureReporter::StackTrace>) {
            sent.push_back(s.what());
        });
    }
    ~ReporterTest() override {
        reporter.setSink(nullptr);
        reporter.resetThrottle();
    }

    static platform::VexoException answered(int status, const Json& body) {
        platform::Response r;
        r.statusCode = status;
        r.data = platform::ResponseData::fromJson(body);
        return platform::VexoException::badResponse(platform::RequestOptions{}, r);
    }

    platform::TestEventLoop loop;
    AuthFailureReporter& reporter = AuthFailureReporter::instance();
    std::vector<std::string> sent;
};

}  // namespace

TEST(AuthFailureSignal, TextAndWireNames) {
    AuthFailureSignal s(K::tokenRefresh, R::serverError, 503);
    EXPECT_STREQ(s.what(), "AuthFailure(token_refresh): server_error (status: 503)");
    EXPECT_EQ(s.kindName(), "token_refresh");
    EXPECT_EQ(s.reasonName(), "server_error");
    EXPECT_STREQ(AuthFailureSignal(K::socialLogin, R::unexpected401).what(), "AuthFailure(social_login): unexpected_401");
    EXPECT_STREQ(wireName(K::logoutRevoke), "logout_revoke");
    EXPECT_STREQ(wireName(R::rejectedAfterRefresh), "rejected_after_refresh");
    EXPECT_STREQ(wireName(R::badCertificate), "bad_certificate");
    EXPECT_STREQ(wireName(R::malformedResponse), "malformed_response");
}

TEST(AuthFailureReporterClassify, StatusesByKind) {
    struct Case {
        K kind;
        std::optional<int> status;
        Json body;
        std::optional<R> reason;
    };
    const Json grant = {{"error", "invalid_grant"}};
    const std::vector<Case> cases = {
        {K::login, 401, grant, std::nullopt},
        {K::login, 401, {{"error", "password_reset_required"}}, std::nullopt},
        {K::login, 401, {{"error", "locked"}}, R::unexpected401},
        {K::login, 401, "invalid_grant", R::unexpected401},
        {K::login, 429, nullptr, std::nullopt},
        {K::login, 200, nullptr, R::malformedResponse},
        {K::login, std::nullopt, nullptr, R::unknown},
        {K::socialLogin, 401, {{"error", "invalid_token"}}, std::nullopt},
        {K::socialLogin, 401, grant, R::unexpected401},
        {K::socialLogin, 409, nullptr, std::nullopt},
        {K::tokenRefresh, 400, grant, std::nullopt},
        {K::tokenRefresh, 400, {{"error", 7}}, R::unexpectedStatus},
        {K::tokenRefresh, 401, grant, std::nullopt},
        {K::tokenRefresh, 429, nullptr, R::unexpectedStatus},
        {K::tokenRefresh, 503, nullptr, R::serverError},
        {K::logoutRevoke, 401, nullptr, std::nullopt},
        {K::logoutRevoke, 403, nullptr, R::unexpectedStatus},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(AuthFailureReporter::classifyStatus(c.kind, &c.body, c.status), c.reason) << "case " << i;
    }
}

TEST(AuthFailureReporterClassify, ClientErrorsByType) {
    platform::RequestOptions o;
    using V = platform::VexoException;
    auto refused = std::make_exception_ptr(std::runtime_error("refused"));
    EXPECT_EQ(AuthFailureReporter::classifyVexo(K::login, V::receiveTimeout(o, 1s)), R::timeout);
    EXPECT_EQ(AuthFailureReporter::classifyVexo(K::login, V::connectionTimeout(o, 1s)), R::timeout);
    EXPECT_EQ(AuthFailureReporter::classifyVexo(K::login, V::badCertificate(o, "x")), R::badCertificate);
    EXPECT_EQ(AuthFailureReporter::classifyVexo(K::login, V::cancel(o, "gone")), std::nullopt);
    EXPECT_EQ(AuthFailureReporter::classifyVexo(K::logoutRevoke, V::cancel(o, "gone")), std::nullopt);
    EXPECT_EQ(AuthFailureReporter::classifyVexo(K::logoutRevoke, V::connectionError(o, refused)), R::network);
    EXPECT_EQ(AuthFailureReporter::classifyVexo(K::login, V::connectionError(o, refused)), std::nullopt);
    EXPECT_EQ(AuthFailureReporter::classifyVexo(K::tokenRefresh, V::unknown(o, refused)), R::unknown);
    EXPECT_EQ(AuthFailureReporter::classifyVexo(K::tokenRefresh, V(platform::VexoExceptionType::badResponse, o)),
              R::unknown);
}

TEST_F(ReporterTest, BadResponsesAreClassifiedByTheirStatusAndBody) {
    reporter.reportVexo(K::login, answered(401, {{"error", "invalid_grant"}}));
    reporter.reportVexo(K::login, answered(502, {{"error", "x"}}));
    EXPECT_EQ(sent, std::vector<std::string>{"AuthFailure(login): server_error (status: 502)"});
}

TEST_F(ReporterTest, ExpectedRefusalsAndCancellationsAreNeverReported) {
    Json grant = {{"error", "invalid_grant"}};
    reporter.reportStatus(K::login, 401, &grant);
    reporter.reportStatus(K::tokenRefresh, 400, &grant);
    reporter.reportVexo(K::tokenRefresh, platform::VexoException::cancel(platform::RequestOptions{}, "x"));
    reporter.reportVexo(K::login, platform::VexoException::connectionError(platform::RequestOptions{}, nullptr));
    EXPECT_TRUE(sent.empty());
    reporter.reportVexo(K::logoutRevoke, platform::VexoException::connectionError(platform::RequestOptions{}, nullptr));
    EXPECT_EQ(sent, std::vector<std::string>{"AuthFailure(logout_revoke): network"});
}

TEST_F(ReporterTest, EachKindAndReasonAtMostOnceEveryFiveMinutes) {
    reporter.reportStatus(K::tokenRefresh, 503, nullptr);
    loop.advance(1min);
    reporter.reportStatus(K::tokenRefresh, 503, nullptr);
    // Another reason of the same kind, and the same reason of another kind.
    reporter.reportVexo(K::tokenRefresh, platform::VexoException::receiveTimeout(platform::RequestOptions{}, 1s));
    reporter.reportStatus(K::login, 503, nullptr);
    EXPECT_EQ(sent.size(), 3u);
    loop.advance(4min - 1s);
    reporter.reportStatus(K::tokenRefresh, 503, nullptr);
    EXPECT_EQ(sent.size(), 3u);
    loop.advance(1s);
    reporter.reportStatus(K::tokenRefresh, 504, nullptr);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent.back(), "AuthFailure(token_refresh): server_error (status: 504)");
}

TEST_F(ReporterTest, ASinkThatThrowsIsSwallowed) {
    reporter.setSink([](const AuthFailureSignal&, std::optional<AuthFailureReporter::StackTrace>) {
        throw std::runtime_error("sink broke");
    });
    EXPECT_NO_THROW(reporter.report(K::login, R::unknown));
}
