#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>

#include "app/services/auth/store/auth_failure_signal.h"
#include "app/services/error_reporting/sanitized_transport_failure.h"
#include "app/services/error_reporting/sentry_scrubbing.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/http/vexo_exception.h"
#include "tests/app/services/error_reporting/service_fixture.h"
#include "tests/app/services/error_reporting/test_failures.h"

using namespace platform;
using quorvane::SanitizedTransportFailure;
using quorvane::SentryService;
namespace scrubbing = quorvane::scrubbing;
using namespace error_reporting_test;

namespace {

template <class T>
struct Weird : std::runtime_error {
    Weird() : std::runtime_error("weird") {}
};

const platform::VexoException& vexo(const std::exception_ptr& p) {
    try {
        std::rethrow_exception(p);
    } catch (const platform::VexoException& e) {
        return e;
    }
}

}  // namespace

struct CodeCase {
    std::optional<std::string> input;
    std::optional<std::string> accepted;
};

class MachineErrorCode : public ::testing::TestWithParam<CodeCase> {};
TEST_P(MachineErrorCode, AcceptsMachineCodesOnly) {
    EXPECT_EQ(SanitizedTransportFailure::_acceptMachineErrorCode(GetParam().input), GetParam().accepted);
}
INSTANTIATE_TEST_SUITE_P(Table, MachineErrorCode,
                         ::testing::Values(CodeCase{"possible_phi", "possible_phi"},
                                           CodeCase{"Invalid credentials", std::nullopt},
                                           CodeCase{"http_503", "http_503"}, CodeCase{"http_603", std::nullopt},
                                           CodeCase{"HTTP_503", std::nullopt},
                                           CodeCase{" rate_limited ", "rate_limited"},
                                           CodeCase{std::string(65, 'a'), std::nullopt},
                                           CodeCase{std::string(64, 'a'), std::string(64, 'a')},
                                           CodeCase{"9lives", std::nullopt}, CodeCase{std::nullopt, std::nullopt}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SanitizedTransportFailureType, AcceptsTypeNamesOnly) {
    EXPECT_EQ(SanitizedTransportFailure::_acceptType("badResponse"), "badResponse");
    EXPECT_EQ(SanitizedTransportFailure::_acceptType("Weird<int>"), "unknown");
    EXPECT_EQ(SanitizedTransportFailure::_acceptType("a.b_c"), "a.b_c");
    EXPECT_EQ(SanitizedTransportFailure::_acceptType("9x"), "unknown");
    EXPECT_EQ(SanitizedTransportFailure::_acceptType(std::string(82, 'a')), "unknown");
    EXPECT_EQ(SanitizedTransportFailure("badResponse", 422, "possible_phi").toString(),
              "SanitizedTransportFailure(type=badResponse status=422 code=possible_phi)");
    EXPECT_EQ(SanitizedTransportFailure("x y", std::nullopt, "Bad Code").toString(),
              "SanitizedTransportFailure(type=unknown)");
}

TEST(MachineErrorCodeOf, ReadsTheErrorEntryOnly) {
    nlohmann::ordered_json body{{"error", "possible_phi"}, {"message", "Jane Doe"}};
    EXPECT_EQ(scrubbing::machineErrorCodeOf(&body), "possible_phi");
    nlohmann::ordered_json onlyMessage{{"message", "rate_limited"}};
    EXPECT_FALSE(scrubbing::machineErrorCodeOf(&onlyMessage));
    nlohmann::ordered_json list = nlohmann::ordered_json::array({"error"});
    EXPECT_FALSE(scrubbing::machineErrorCodeOf(&list));
    EXPECT_FALSE(scrubbing::machineErrorCodeOf(nullptr));
}

TEST(CaptureTransportFailure, ReportsKindStatusAndCodeOnly) {
    ServiceFixture fx;
    std::exception_ptr failure =
        badResponse(422, {{"error", "possible_phi"}, {"message", "Patient Jane Doe has no chart"}});
    fx.service().captureTransportFailure(failure, "_resetPassword()", "EmailPasswordResetPage");
    fx.deliver();
    auto received = fx.ingest.received();
    ASSERT_EQ(received.size(), 1u);
    const auto& x = received[0].items[0].payload["exception"]["values"][0];
    EXPECT_EQ(x["type"], "SanitizedTransportFailure");
    EXPECT_EQ(x["value"], "SanitizedTransportFailure(type=badResponse status=422 code=possible_phi)");
    for (const char* secret : {"Jane", "hunter2", "secret-token", "reset-password", "EmailPasswordResetPage", "_resetPassword"})
        EXPECT_EQ(received[0].body.find(secret), std::string::npos) << secret;
    const auto& e = vexo(failure);
    EXPECT_TRUE(e.requestOptions.data.isNone());
    EXPECT_TRUE(e.requestOptions.headers.entries().empty());
    EXPECT_TRUE(e.response->requestOptions.data.isNone());
}

TEST(CaptureTransportFailure, NoiseIsNotReportedButStillErased) {
    ServiceFixture fx;
    for (auto failure : {badResponse(401), badResponse(403), badResponse(404), failureOfKind(VexoExceptionType::cancel),
                         failureOfKind(VexoExceptionType::connectionTimeout),
                         failureOfKind(VexoExceptionType::connectionError)}) {
        fx.service().captureTransportFailure(failure, "sendPassResetEmail()", "AuthRepositoryImpl");
        EXPECT_TRUE(vexo(failure).requestOptions.data.isNone());
        EXPECT_TRUE(vexo(failure).requestOptions.headers.entries().empty());
    }
    fx.deliver();
    EXPECT_EQ(fx.ingest.count(), 0u);
}

TEST(CaptureTransportFailure, OtherShapes) {
    ServiceFixture fx;
    fx.service().captureTransportFailure(failureOfKind(VexoExceptionType::badCertificate), "f()", "C");
    fx.service().captureTransportFailure(std::make_exception_ptr(std::system_error(ECONNRESET, std::generic_category())),
                                         "f()", "C");
    fx.service().captureTransportFailure(std::make_exception_ptr(Weird<int>()), "f()", "C");
    fx.deliver();
    auto events = fx.ingest.payloads("event");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["exception"]["values"][0]["value"], "SanitizedTransportFailure(type=badCertificate)");
    EXPECT_EQ(events[1]["exception"]["values"][0]["value"], "SanitizedTransportFailure(type=system_error)");
    EXPECT_EQ(events[2]["exception"]["values"][0]["value"], "SanitizedTransportFailure(type=unknown)");
}

TEST(CaptureAuthFailure, GroupedByKindAndReason) {
    ServiceFixture fx;
    fx.service().captureAuthFailure(quorvane::AuthFailureSignal("token_refresh", "rejected_after_refresh", 401));
    fx.service().captureAuthFailure(quorvane::AuthFailureSignal("token_refresh", "rejected_after_refresh", 503));
    fx.deliver();
    auto events = fx.ingest.payloads("event");
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        EXPECT_EQ(e["level"], "error");
        EXPECT_EQ(e["tags"]["auth_failure"], "token_refresh");
        EXPECT_EQ(e["tags"]["auth_failure_reason"], "rejected_after_refresh");
        EXPECT_EQ(e["fingerprint"],
                  (nlohmann::ordered_json{"auth_failure", "token_refresh", "rejected_after_refresh"}));
    }
    EXPECT_EQ(events[0]["exception"]["values"][0]["value"], "AuthFailure(token_refresh): rejected_after_refresh (status: 401)");
    EXPECT_EQ(events[1]["exception"]["values"][0]["value"], "AuthFailure(token_refresh): rejected_after_refresh (status: 503)");
}
