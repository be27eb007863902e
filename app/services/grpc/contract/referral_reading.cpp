#include "app/services/grpc/contract/referral_reading.h"

#include <glib.h>

#include <array>
#include <utility>
#include "platform/base/ascii.h"

namespace quorvane {

bool referralResponseFailed(const std::optional<std::string_view>& error) { return error && !error->empty(); }

ReferralFailure classifyReferralFailure(std::string_view errorText) {
    static constexpr std::array<std::pair<std::string_view, ReferralFailure>, 14> kTexts{{
        {"failed_precondition:flag_off", ReferralFailure::flagOff},
        {"failed_precondition:account_exists", ReferralFailure::accountExists},
        {"failed_precondition:not_eligible", ReferralFailure::notEligible},
        {"failed_precondition:npi_on_account", ReferralFailure::npiOnAccount},
        {"failed_precondition:code_invalid", ReferralFailure::codeInvalid},
        {"failed_precondition:link_full", ReferralFailure::linkFull},
        {"failed_precondition:vouch_cap", ReferralFailure::vouchCap},
        {"failed_precondition:reporting_disabled", ReferralFailure::reportingDisabled},
        {"invalid_argument:email", ReferralFailure::invalidEmail},
        {"invalid_argument:npi", ReferralFailure::invalidNpi},
        {"invalid_argument:reason", ReferralFailure::invalidReason},
        {"invalid_argument:acknowledged", ReferralFailure::notAcknowledged},
        {"already_exists", ReferralFailure::alreadyExists},
        {"not_found", ReferralFailure::notFound},
    }};
    for (const auto& [text, failure] : kTexts)
        if (text == errorText) return failure;
    return ReferralFailure::general;
}

JoinStateReading readJoinState(int number) {
    switch (number) {
        case vorn::v1::JOIN_STATE_ADMITTED:
            return JoinStateReading::admitted;
        case vorn::v1::JOIN_STATE_EXPIRED:
            return JoinStateReading::expired;
        default:
            return JoinStateReading::pending;
    }
}

vorn::v1::StartJoinRequest makeStartJoinRequest(const JoinApplication& application) {
    vorn::v1::StartJoinRequest request;
    request.set_email(platform::asciiTrim(application.email));
    request.set_first_name(platform::asciiTrim(application.firstName));
    request.set_last_name(platform::asciiTrim(application.lastName));
    request.set_role(application.role);
    request.set_state(platform::asciiTrim(application.state));
    if (application.role == "dentist" || application.role == "other_clinical")
        request.set_npi(platform::asciiTrim(application.npi));
    request.set_referral_code(platform::asciiTrim(application.referralCode));
    request.set_device_id("");
    return request;
}

OpenVouchReading readOpenVouchRequest(const vorn::v1::OpenVouchRequestResponse& response) {
    std::optional<std::string_view> error;
    if (response.has_error()) error = response.error();
    if (referralResponseFailed(error)) return OpenVouchReading{std::nullopt, response.error()};
    if (!response.has_request()) return OpenVouchReading{std::nullopt, std::string("not_found")};
    return OpenVouchReading{response.request(), std::nullopt};
}

}  // namespace quorvane
