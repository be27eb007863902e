#include "app/services/grpc/contract/referral_reading.h"

#include <gtest/gtest.h>

#include <set>

#include "google/protobuf/unknown_field_set.h"

namespace quorvane {
namespace {

TEST(ReferralReading, PresentAndNonEmptyErrorsFail) {
    EXPECT_FALSE(referralResponseFailed(std::nullopt));
    EXPECT_FALSE(referralResponseFailed(std::string_view("")));
    EXPECT_TRUE(referralResponseFailed(std::string_view("not_found")));
    EXPECT_TRUE(referralResponseFailed(std::string_view(" ")));
}

TEST(ReferralReading, OpeningAVouchLinkWithoutAnApplicationIsNotFound) {
    struct Row {
        std::optional<std::string> error;
        bool withRequest;
        std::optional<std::string> failure;
    };
    for (const Row& row : {Row{std::nullopt, true, std::nullopt}, Row{"", true, std::nullopt},
                           Row{std::nullopt, false, "not_found"}, Row{"", false, "not_found"},
                           Row{"failed_precondition:link_full", true, "failed_precondition:link_full"},
                           Row{"failed_precondition:flag_off", false, "failed_precondition:flag_off"}}) {
        vorn::v1::OpenVouchRequestResponse response;
        if (row.error) response.set_error(*row.error);
        if (row.withRequest) response.mutable_request()->set_application_id("app-1");
        auto reading = readOpenVouchRequest(response);
        const std::string name = row.error.value_or("<absent>") + (row.withRequest ? " +request" : "");
        EXPECT_EQ(reading.failure, row.failure) << name;
        EXPECT_EQ(reading.request.has_value(), !row.failure) << name;
        if (reading.request) {
            EXPECT_EQ(reading.request->application_id(), "app-1") << name;
        }
    }
}

TEST(ReferralReading, RecognisedTextsAreComparedExactly) {
    struct Row {
        const char* text;
        ReferralFailure failure;
    };
    for (const Row& row : {
             Row{"failed_precondition:flag_off", ReferralFailure::flagOff},
             Row{"failed_precondition:account_exists", ReferralFailure::accountExists},
             Row{"failed_precondition:not_eligible", ReferralFailure::notEligible},
             Row{"failed_precondition:npi_on_account", ReferralFailure::npiOnAccount},
             Row{"failed_precondition:code_invalid", ReferralFailure::codeInvalid},
             Row{"failed_precondition:link_full", ReferralFailure::linkFull},
             Row{"failed_precondition:vouch_cap", ReferralFailure::vouchCap},
             Row{"failed_precondition:reporting_disabled", ReferralFailure::reportingDisabled},
             Row{"invalid_argument:email", ReferralFailure::invalidEmail},
             Row{"invalid_argument:npi", ReferralFailure::invalidNpi},
             Row{"invalid_argument:reason", ReferralFailure::invalidReason},
             Row{"invalid_argument:acknowledged", ReferralFailure::notAcknowledged},
             Row{"already_exists", ReferralFailure::alreadyExists},
             Row{"not_found", ReferralFailure::notFound},
             Row{"failed_precondition", ReferralFailure::general},
             Row{"FAILED_PRECONDITION:flag_off", ReferralFailure::general},
             Row{"failed_precondition:flag_off ", ReferralFailure::general},
             Row{"internal", ReferralFailure::general},
         })
        EXPECT_EQ(classifyReferralFailure(row.text), row.failure) << row.text;
}

TEST(ReferralReading, JoinStatesOutsideTheTableReadAsPending) {
    EXPECT_EQ(readJoinState(vorn::v1::JOIN_STATE_UNSPECIFIED), JoinStateReading::pending);
    EXPECT_EQ(readJoinState(vorn::v1::JOIN_STATE_PENDING), JoinStateReading::pending);
    EXPECT_EQ(readJoinState(vorn::v1::JOIN_STATE_ADMITTED), JoinStateReading::admitted);
    EXPECT_EQ(readJoinState(vorn::v1::JOIN_STATE_EXPIRED), JoinStateReading::expired);
    EXPECT_EQ(readJoinState(7), JoinStateReading::pending);
    EXPECT_EQ(readJoinState(-1), JoinStateReading::pending);
}

std::set<int> numbersOf(const google::protobuf::Message& m) {
    google::protobuf::UnknownFieldSet fields;
    fields.ParseFromString(m.SerializeAsString());
    std::set<int> out;
    for (int i = 0; i < fields.field_count(); ++i) out.insert(fields.field(i).number());
    return out;
}

TEST(ReferralReading, StartJoinForAStudentCarriesNoNpi) {
    JoinApplication a{" a@school.edu ", " Ada ", " Lee ", "student", " TX ", "1234567890", " R1 "};
    auto r = makeStartJoinRequest(a);
    EXPECT_EQ(r.email(), "a@school.edu");
    EXPECT_EQ(r.first_name(), "Ada");
    EXPECT_EQ(r.last_name(), "Lee");
    EXPECT_EQ(r.state(), "TX");
    EXPECT_EQ(r.npi(), "");
    EXPECT_EQ(r.referral_code(), "R1");
    EXPECT_FALSE(r.has_phone());
    EXPECT_TRUE(r.has_device_id());
    EXPECT_EQ(r.device_id(), "");
    auto numbers = numbersOf(r);
    EXPECT_EQ(numbers.count(6), 0u);
    EXPECT_EQ(numbers.count(7), 0u);
    EXPECT_EQ(numbers.count(9), 1u);
}

TEST(ReferralReading, StartJoinSendsTheNpiOfClinicians) {
    for (const char* role : {"dentist", "other_clinical"}) {
        JoinApplication a{"a@b.c", "A", "B", role, "CA", " 1234567890 ", ""};
        EXPECT_EQ(makeStartJoinRequest(a).npi(), "1234567890") << role;
    }
    JoinApplication team{"a@b.c", "A", "B", "team", "CA", "1234567890", ""};
    EXPECT_EQ(makeStartJoinRequest(team).npi(), "");
}

}  // namespace
}  // namespace quorvane
