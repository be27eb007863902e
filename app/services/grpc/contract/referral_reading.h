#pragma once
// Readings of the referral service: whether a response failed, the failure
// texts the referral features tell apart, the join state, and the join
// application as it is sent.
#include <optional>
#include <string>
#include <string_view>

#include "vorn/v1/referral_service.pb.h"

namespace quorvane {

// A response failed when its `error` is present and not empty; a present
// but empty error is success.
bool referralResponseFailed(const std::optional<std::string_view>& error);

// The failure texts recognised for the referral calls, compared exactly.
enum class ReferralFailure {
    flagOff,            // "failed_precondition:flag_off"
    accountExists,      // "failed_precondition:account_exists"
    notEligible,        // "failed_precondition:not_eligible"
    npiOnAccount,       // "failed_precondition:npi_on_account"
    codeInvalid,        // "failed_precondition:code_invalid"
    linkFull,           // "failed_precondition:link_full"
    vouchCap,           // "failed_precondition:vouch_cap"
    reportingDisabled,  // "failed_precondition:reporting_disabled"
    invalidEmail,       // "invalid_argument:email"
    invalidNpi,         // "invalid_argument:npi"
    invalidReason,      // "invalid_argument:reason"
    notAcknowledged,    // "invalid_argument:acknowledged"
    alreadyExists,      // "already_exists"
    notFound,           // "not_found"
    general,            // any other text
};

ReferralFailure classifyReferralFailure(std::string_view errorText);

enum class JoinStateReading { pending, admitted, expired };

// Admitted and expired by their numbers; every other number, including ones
// outside the enumeration, reads as pending.
JoinStateReading readJoinState(int number);

struct JoinApplication {
    std::string email;
    std::string firstName;
    std::string lastName;
    std::string role;  // "dentist", "resident", "student", "team" or "other_clinical"
    std::string state;
    std::string npi;
    std::string referralCode;
};

// Texts trimmed, the role as chosen, the NPI only for "dentist" and
// "other_clinical", no phone, and the device id sent as the empty string.
vorn::v1::StartJoinRequest makeStartJoinRequest(const JoinApplication& application);

// Opening a vouch request link: the application, or the failure text. An
// answer with an empty error and no application is "not_found" (the link
// is no longer valid), never an empty application.
struct OpenVouchReading {
    std::optional<vorn::v1::VouchRequest> request;
    std::optional<std::string> failure;
};
OpenVouchReading readOpenVouchRequest(const vorn::v1::OpenVouchRequestResponse& response);

}  // namespace quorvane
