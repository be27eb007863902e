#include "app/services/grpc/contract/calibration_error.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

struct Case {
    const char* text;
    CalibrationErrorCode code;
    const char* codeText;
    const char* reasonText;
    std::optional<CalibrationReason> reason;
};

class CalibrationErrorTest : public ::testing::TestWithParam<Case> {};

TEST_P(CalibrationErrorTest, ReadsCodeAndReasonExactly) {
    const auto& c = GetParam();
    auto e = parseCalibrationError(c.text);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, c.code);
    EXPECT_EQ(e->codeText, c.codeText);
    EXPECT_EQ(e->reasonText, c.reasonText);
    EXPECT_EQ(e->reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CalibrationErrorTest,
    ::testing::Values(
        Case{"failed_precondition:incomplete", CalibrationErrorCode::failedPrecondition, "failed_precondition",
             "incomplete", CalibrationReason::incomplete},
        Case{"failed_precondition:after_close", CalibrationErrorCode::failedPrecondition, "failed_precondition",
             "after_close", CalibrationReason::afterClose},
        Case{"failed_precondition:submit_first", CalibrationErrorCode::failedPrecondition, "failed_precondition",
             "submit_first", CalibrationReason::submitFirst},
        Case{"failed_precondition:calibration_unavailable", CalibrationErrorCode::failedPrecondition,
             "failed_precondition", "calibration_unavailable", CalibrationReason::calibrationUnavailable},
        Case{"failed_precondition:round_closed", CalibrationErrorCode::failedPrecondition, "failed_precondition",
             "round_closed", CalibrationReason::roundClosed},
        Case{"failed_precondition:already_submitted", CalibrationErrorCode::failedPrecondition, "failed_precondition",
             "already_submitted", CalibrationReason::alreadySubmitted},
        Case{"failed_precondition:round_open", CalibrationErrorCode::failedPrecondition, "failed_precondition",
             "round_open", CalibrationReason::roundOpen},
        Case{"failed_precondition:unknown_case", CalibrationErrorCode::failedPrecondition, "failed_precondition",
             "unknown_case", CalibrationReason::unknownCase},
        // A refusal without a listed reason.
        Case{"failed_precondition", CalibrationErrorCode::failedPrecondition, "failed_precondition", "", std::nullopt},
        Case{"failed_precondition:later", CalibrationErrorCode::failedPrecondition, "failed_precondition", "later",
             std::nullopt},
        // The reason is everything after the first colon.
        Case{"failed_precondition:incomplete:2", CalibrationErrorCode::failedPrecondition, "failed_precondition",
             "incomplete:2", std::nullopt},
        Case{"not_found", CalibrationErrorCode::notFound, "not_found", "", std::nullopt},
        Case{"permission_denied:admin only", CalibrationErrorCode::permissionDenied, "permission_denied", "admin only",
             std::nullopt},
        Case{"invalid_argument:name", CalibrationErrorCode::invalidArgument, "invalid_argument", "name", std::nullopt},
        // Compared exactly: no folding, no trimming.
        Case{"NOT_FOUND", CalibrationErrorCode::other, "NOT_FOUND", "", std::nullopt},
        Case{" not_found", CalibrationErrorCode::other, " not_found", "", std::nullopt},
        Case{"failed precondition:incomplete", CalibrationErrorCode::other, "failed precondition", "incomplete",
             std::nullopt},
        Case{"already_exists", CalibrationErrorCode::other, "already_exists", "", std::nullopt},
        // A listed word goes with failed_precondition only.
        Case{"invalid_argument:incomplete", CalibrationErrorCode::invalidArgument, "invalid_argument", "incomplete",
             std::nullopt}));

TEST(CalibrationError, EmptyTextIsSuccess) { EXPECT_FALSE(parseCalibrationError("").has_value()); }

TEST(CalibrationError, ReasonWordsOfTheRoundPage) {
    EXPECT_EQ(calibrationReasonFromWord("after_close"), CalibrationReason::afterClose);
    EXPECT_FALSE(calibrationReasonFromWord("After_Close").has_value());
    for (auto r : {CalibrationReason::calibrationUnavailable, CalibrationReason::afterClose,
                   CalibrationReason::submitFirst, CalibrationReason::roundClosed, CalibrationReason::alreadySubmitted,
                   CalibrationReason::roundOpen, CalibrationReason::incomplete, CalibrationReason::unknownCase})
        EXPECT_EQ(calibrationReasonFromWord(calibrationReasonName(r)), r);
}

}  // namespace
}  // namespace quorvane
