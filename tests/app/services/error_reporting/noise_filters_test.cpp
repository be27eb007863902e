#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/services/auth/store/auth_failure_signal.h"
#include "app/services/error_reporting/sanitized_transport_failure.h"
#include "app/services/error_reporting/sentry_scrubbing.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/api/session_expired_exception.h"
#include "app/services/error_reporting/sign_in_failure.h"
#include "platform/async/errors.h"
#include "tests/app/services/error_reporting/test_failures.h"

using platform::VexoExceptionType;
using quorvane::SentryService;
namespace scrubbing = quorvane::scrubbing;
using namespace error_reporting_test;

namespace {

template <class E>
std::exception_ptr ptr(E e) {
    return std::make_exception_ptr(std::move(e));
}

struct NoiseCase {
    const char* name;
    std::function<std::exception_ptr()> error;
    bool noise;
};

std::string noiseName(const ::testing::TestParamInfo<NoiseCase>& info) { return info.param.name; }

}  // namespace

class VexoNoise : public ::testing::TestWithParam<NoiseCase> {};
TEST_P(VexoNoise, Classifies) { EXPECT_EQ(SentryService::isVexoNoise(GetParam().error()), GetParam().noise); }
INSTANTIATE_TEST_SUITE_P(
    Table, VexoNoise,
    ::testing::Values(
        NoiseCase{"cancelled", [] { return failureOfKind(VexoExceptionType::cancel); }, true},
        NoiseCase{"connectionTimeout", [] { return failureOfKind(VexoExceptionType::connectionTimeout); }, true},
        NoiseCase{"sendTimeout", [] { return failureOfKind(VexoExceptionType::sendTimeout); }, true},
        NoiseCase{"receiveTimeout", [] { return failureOfKind(VexoExceptionType::receiveTimeout); }, true},
        NoiseCase{"connectionError", [] { return failureOfKind(VexoExceptionType::connectionError); }, true},
        NoiseCase{"badCertificate", [] { return failureOfKind(VexoExceptionType::badCertificate); }, false},
        NoiseCase{"status401", [] { return badResponse(401); }, true},
        NoiseCase{"status403", [] { return badResponse(403); }, true},
        NoiseCase{"status404", [] { return badResponse(404); }, true},
        NoiseCase{"status409", [] { return badResponse(409); }, false},
        NoiseCase{"status500", [] { return badResponse(500); }, false},
        NoiseCase{"badResponseWithoutResponse", [] { return badResponseWithoutResponse(); }, false},
        NoiseCase{"unknownFromSocketError",
                  [] { return failureOfKind(VexoExceptionType::unknown, ptr(std::system_error(ECONNRESET, std::generic_category()))); },
                  true},
        NoiseCase{"unknownFromFormatError",
                  [] { return failureOfKind(VexoExceptionType::unknown, ptr(std::runtime_error("bad format"))); }, false},
        NoiseCase{"unknownFromSocketErrorSubtype",
                  [] {
                      return failureOfKind(VexoExceptionType::unknown,
                                           ptr(std::filesystem::filesystem_error("x", std::error_code())));
                  },
                  false},
        NoiseCase{"wrappedExpectedStatus",
                  [] { return ptr(std::runtime_error("load failed: VexoException [badResponse]: status 403")); }, true},
        NoiseCase{"wrappedOtherStatus",
                  [] { return ptr(std::runtime_error("load failed: VexoException [badResponse]: status 4031")); }, false},
        NoiseCase{"wrappedInProgrammingError",
                  [] { return ptr(std::logic_error("VexoException [badResponse]: status 404")); }, false},
        NoiseCase{"authSignalNever", [] { return ptr(quorvane::AuthFailureSignal("token_refresh", "x", 401)); }, false},
        NoiseCase{"nothing", [] { return std::exception_ptr(); }, false},
        NoiseCase{"thrownInt", [] { return std::make_exception_ptr(7); }, false}),
    noiseName);

TEST(VexoNoise, WrappedPatternMatchesTheHttpLayersOwnText) {
    std::exception_ptr real = badResponse(404);
    std::string text;
    try {
        std::rethrow_exception(real);
    } catch (const std::exception& e) {
        text = e.what();
    }
    EXPECT_TRUE(SentryService::isWrappedExpectedVexoStatus(ptr(std::runtime_error("wrapped: " + text))));
    EXPECT_FALSE(SentryService::isWrappedExpectedVexoStatus(std::make_exception_ptr(7)));
}

class SignInNoise : public ::testing::TestWithParam<NoiseCase> {};
TEST_P(SignInNoise, Classifies) {
    EXPECT_EQ(SentryService::isExpectedSignInFailure(GetParam().error()), GetParam().noise);
}
INSTANTIATE_TEST_SUITE_P(
    Table, SignInNoise,
    ::testing::Values(
        NoiseCase{"invalidGrant", [] { return ptr(quorvane::SignInFailure("Wrong password", 401, "invalid_grant")); }, true},
        NoiseCase{"resetRequired",
                  [] { return ptr(quorvane::SignInFailure("Reset", 401, "password_reset_required")); }, true},
        NoiseCase{"noCode", [] { return ptr(quorvane::SignInFailure("x", 401, std::nullopt)); }, false},
        NoiseCase{"status400", [] { return ptr(quorvane::SignInFailure("x", 400, "invalid_grant")); }, false},
        NoiseCase{"wrappedNone", [] { return ptr(std::runtime_error("SignInFailure(status: 401, code: none)")); }, false},
        NoiseCase{"wrappedResetRequired",
                  [] { return ptr(std::runtime_error("outer: SignInFailure(status: 401, code: password_reset_required)")); },
                  true},
        NoiseCase{"wrappedInProgrammingError",
                  [] { return ptr(std::logic_error("SignInFailure(status: 401, code: invalid_grant)")); }, false},
        NoiseCase{"unrelated", [] { return ptr(std::runtime_error("boom")); }, false}),
    noiseName);

TEST(SignInNoise, WrongPasswordRule) {
    EXPECT_TRUE(scrubbing::isWrongPassword(401, std::string("invalid_grant")));
    EXPECT_FALSE(scrubbing::isWrongPassword(std::nullopt, std::string("invalid_grant")));
    EXPECT_FALSE(scrubbing::isWrongPassword(401, std::string("Invalid_grant")));
}

class AuthNoise : public ::testing::TestWithParam<NoiseCase> {};
TEST_P(AuthNoise, Classifies) { EXPECT_EQ(SentryService::isAuthNoise(GetParam().error()), GetParam().noise); }
INSTANTIATE_TEST_SUITE_P(
    Table, AuthNoise,
    ::testing::Values(
        NoiseCase{"sessionExpired", [] { return ptr(quorvane::SessionExpiredException("/cases")); }, true},
        NoiseCase{"wrapsSessionExpired",
                  [] { return ptr(std::runtime_error(quorvane::SessionExpiredException("/cases").what())); }, true},
        NoiseCase{"notAuthenticated", [] { return ptr(std::runtime_error("User not authenticated")); }, true},
        NoiseCase{"lowerCase", [] { return ptr(std::runtime_error("session expired")); }, false},
        NoiseCase{"programmingError", [] { return ptr(std::logic_error("Session expired")); }, false},
        NoiseCase{"authSignal", [] { return ptr(quorvane::AuthFailureSignal("Session expired", "Session expired")); },
                  false}),
    noiseName);

TEST(TransportError, ExactTypesOnly) {
    EXPECT_FALSE(SentryService::isTransportError(nullptr));
    EXPECT_TRUE(SentryService::isTransportError(ptr(std::system_error(EPIPE, std::generic_category()))));
    EXPECT_FALSE(SentryService::isTransportError(ptr(std::runtime_error("x"))));
    EXPECT_FALSE(SentryService::isTransportError(ptr(std::filesystem::filesystem_error("x", std::error_code()))));
}

TEST(PluginNoise, MarkersInAnyTextOfTheEvent) {
    SentryService::Event e;
    EXPECT_FALSE(SentryService::isPluginNoise(e));
    e.exceptions.push_back({});
    e.exceptions[0].value = "MissingPluginError on quorvane/file_drop";
    EXPECT_TRUE(SentryService::isPluginNoise(e));

    SentryService::Event byError;
    byError.throwable = ptr(std::runtime_error("No implementation found for method init on channel quorvane/file_drop"));
    EXPECT_TRUE(SentryService::isPluginNoise(byError));

    SentryService::Event byMessage;
    byMessage.message = platform::sentry::Message{"channel quorvane/file_drop went away", {}, {}};
    EXPECT_TRUE(SentryService::isPluginNoise(byMessage));

    SentryService::Event other;
    other.message = platform::sentry::Message{"something else", {}, {}};
    EXPECT_FALSE(SentryService::isPluginNoise(other));
}

// Packages this program does not have cannot fail in it: a failure that names
// one is a real failure and is reported.
TEST(PluginNoise, PackagesThisProgramLacksAreNoMarkers) {
    for (const char* text : {"google_fonts could not load", "_httpFetchFontAndSaveToDevice failed",
                             "databasesPath is null"}) {
        SentryService::Event e;
        e.message = platform::sentry::Message{text, {}, {}};
        EXPECT_FALSE(SentryService::isPluginNoise(e)) << text;
    }
}

TEST(InfoNoise, PlainMessagesBelowWarning) {
    using platform::sentry::Level;
    SentryService::Event e;
    e.message = platform::sentry::Message{"hello", {}, {}};
    EXPECT_TRUE(SentryService::isInfoEventNoise(e));
    e.level = Level::info;
    EXPECT_TRUE(SentryService::isInfoEventNoise(e));
    e.level = Level::debug;
    EXPECT_TRUE(SentryService::isInfoEventNoise(e));
    e.level = Level::warning;
    EXPECT_FALSE(SentryService::isInfoEventNoise(e));
    e.level = Level::info;
    e.throwable = ptr(std::runtime_error("x"));
    EXPECT_FALSE(SentryService::isInfoEventNoise(e));
    e.throwable = nullptr;
    e.exceptions.push_back({});
    EXPECT_FALSE(SentryService::isInfoEventNoise(e));
}
