#include "app/services/grpc/contract/in_band_error.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

struct ReasonCase {
    const char* text;
    std::optional<CanonicalReason> canonical;
    const char* reason;
    const char* detail;
};

class InBandReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(InBandReasonTest, ReadsTheReason) {
    const auto& c = GetParam();
    auto e = parseInBandError(c.text);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->text, c.text);
    EXPECT_EQ(e->canonical, c.canonical);
    EXPECT_EQ(e->reason, c.reason);
    EXPECT_EQ(e->detail, c.detail);
    EXPECT_EQ(canonicalReasonOf(c.text), c.canonical);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InBandReasonTest,
    ::testing::Values(
        ReasonCase{"not_found", CanonicalReason::notFound, "not_found", ""},
        ReasonCase{"NOT_FOUND", CanonicalReason::notFound, "not_found", ""},
        ReasonCase{"Not Found", CanonicalReason::notFound, "not_found", ""},
        ReasonCase{" Not Found : x", CanonicalReason::notFound, "not_found", " x"},
        ReasonCase{"not found", CanonicalReason::notFound, "not_found", ""},
        ReasonCase{"not__found", CanonicalReason::notFound, "not_found", ""},
        ReasonCase{"not _ found", CanonicalReason::notFound, "not_found", ""},
        ReasonCase{"\tnot_found\n", CanonicalReason::notFound, "not_found", ""},
        ReasonCase{"not_found:chat c1", CanonicalReason::notFound, "not_found", "chat c1"},
        ReasonCase{"not_found:a:b", CanonicalReason::notFound, "not_found", "a:b"},
        ReasonCase{"permission_denied", CanonicalReason::permissionDenied, "permission_denied", ""},
        ReasonCase{"Permission Denied: not a member", CanonicalReason::permissionDenied, "permission_denied",
                   " not a member"},
        ReasonCase{"INVALID_ARGUMENT:email", CanonicalReason::invalidArgument, "invalid_argument", "email"},
        ReasonCase{"already exists", CanonicalReason::alreadyExists, "already_exists", ""},
        ReasonCase{"failed_precondition:flag_off", CanonicalReason::failedPrecondition, "failed_precondition",
                   "flag_off"},
        // Not canonical: unknown failures.
        ReasonCase{"internal", std::nullopt, "internal", ""}, ReasonCase{"notfound", std::nullopt, "notfound", ""},
        ReasonCase{"_not_found", std::nullopt, "_not_found", ""},
        ReasonCase{"the room is gone", std::nullopt, "the_room_is_gone", ""}, ReasonCase{"   ", std::nullopt, "", ""},
        ReasonCase{":not_found", std::nullopt, "", "not_found"}, ReasonCase{"ÉCHEC", std::nullopt, "échec", ""}));

TEST(InBandError, EmptyTextIsSuccess) {
    EXPECT_FALSE(parseInBandError("").has_value());
    EXPECT_FALSE(canonicalReasonOf("").has_value());
}

TEST(InBandError, MissesAreNotFoundAndNotPermitted) {
    EXPECT_TRUE(parseInBandError("not_found")->isMiss());
    EXPECT_TRUE(parseInBandError("PERMISSION_DENIED: x")->isMiss());
    EXPECT_FALSE(parseInBandError("invalid_argument")->isMiss());
    EXPECT_FALSE(parseInBandError("already_exists")->isMiss());
    EXPECT_FALSE(parseInBandError("failed_precondition")->isMiss());
    EXPECT_FALSE(parseInBandError("boom")->isMiss());
}

TEST(InBandError, CanonicalNamesAndStatusCodes) {
    struct Row {
        CanonicalReason reason;
        const char* name;
        int code;
    };
    for (const Row& row : {Row{CanonicalReason::notFound, "not_found", 5},
                           Row{CanonicalReason::permissionDenied, "permission_denied", 7},
                           Row{CanonicalReason::invalidArgument, "invalid_argument", 3},
                           Row{CanonicalReason::alreadyExists, "already_exists", 6},
                           Row{CanonicalReason::failedPrecondition, "failed_precondition", 9}}) {
        EXPECT_EQ(canonicalReasonName(row.reason), row.name);
        EXPECT_EQ(static_cast<int>(canonicalReasonStatusCode(row.reason)), row.code);
        EXPECT_EQ(canonicalReasonFromName(row.name), row.reason);
    }
    EXPECT_FALSE(canonicalReasonFromName("NOT_FOUND").has_value());
}

TEST(InBandError, InvalidUtf8IsReadWithoutFailing) {
    std::string text = "NOT_FOUND\xff:x";
    auto e = parseInBandError(text);
    ASSERT_TRUE(e.has_value());
    EXPECT_FALSE(e->canonical.has_value());
    EXPECT_EQ(e->reason, "not_found\xff");
}

TEST(InBandError, MappedReasonsBecomeGrpcErrorsWithoutTheDetail) {
    struct Row {
        const char* text;
        int code;
        const char* message;
    };
    for (const Row& row : {Row{" Not Found : chat c1", 5, "gRPC response error: not_found"},
                           Row{"permission_denied", 7, "gRPC response error: permission_denied"},
                           Row{"Invalid_Argument:email", 3, "gRPC response error: invalid_argument"},
                           Row{"already exists", 6, "gRPC response error: already_exists"},
                           Row{"FAILED  PRECONDITION", 9, "gRPC response error: failed_precondition"}}) {
        auto error = inBandErrorToGrpcError(row.text);
        ASSERT_TRUE(error.has_value()) << row.text;
        EXPECT_EQ(error->codeNumber(), row.code) << row.text;
        EXPECT_EQ(error->message(), row.message) << row.text;
        EXPECT_TRUE(error->details().empty());
        try {
            throwForGrpcResponseError(row.text);
            ADD_FAILURE() << "no throw for " << row.text;
        } catch (const GrpcStatusError& thrown) {
            EXPECT_EQ(thrown.codeNumber(), row.code);
            EXPECT_EQ(thrown.message(), row.message);
        }
    }
}

TEST(InBandError, SuccessAndUnknownReasons) {
    EXPECT_FALSE(inBandErrorToGrpcError("").has_value());
    EXPECT_FALSE(inBandErrorToGrpcError("internal: db down").has_value());
    EXPECT_NO_THROW(throwForGrpcResponseError(""));
    for (const char* text : {"internal: db down", "quota", "   ", ":not_found"}) {
        try {
            throwForGrpcResponseError(text);
            ADD_FAILURE() << "no throw for '" << text << "'";
        } catch (const GrpcStatusError&) {
            ADD_FAILURE() << "'" << text << "' is not a status";
        } catch (const GrpcResponseStateError& e) {
            EXPECT_STREQ(e.what(), "gRPC response returned an error");
        }
    }
}

TEST(InBandError, OnlyNotFoundAndPermissionDeniedAreMisses) {
    EXPECT_TRUE(inBandErrorIsMiss("not_found"));
    EXPECT_TRUE(inBandErrorIsMiss("Permission Denied: not a member"));
    EXPECT_FALSE(inBandErrorIsMiss(""));
    EXPECT_FALSE(inBandErrorIsMiss("invalid_argument"));
    EXPECT_FALSE(inBandErrorIsMiss("gone"));
}

}  // namespace
}  // namespace quorvane
