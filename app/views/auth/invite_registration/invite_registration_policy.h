#pragma once
// What an invitation's registration asks and says: how the invitation's
// metadata is read, the build's fixed switches, the field checks, the reading
// of the server's refusals, and every computed text of the registration. All
// pure: they take the invitation (or nothing) and plain values.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/models/enums/npi_policy.h"
#include "app/repositories/invite/invite_model.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class InviteRequestException;
struct InviteEmailCodeError;

enum class InviteEducationAsk { none, school, program };

// Fixed in this build.
extern const platform::Provider<bool> invitePiiPledgeRequiredProvider;
extern const platform::Provider<bool> inviteEmailCodeRequiredProvider;
extern const platform::Provider<bool> inviteProfilePhotoRequiredProvider;

// Reading the invitation; a missing invitation or metadata reads as nothing.
std::optional<std::string> inviteMemberType(const InviteModel* invite);
bool inviteHasKnownRole(const InviteModel* invite);
bool inviteIsLicensedDentist(const InviteModel* invite);
NpiPolicy inviteNpiPolicy(const InviteModel* invite);
InviteEducationAsk inviteEducationAsk(const InviteModel* invite);
bool inviteHasNpiPrefill(const InviteModel* invite);
bool inviteShowsNpiField(const InviteModel* invite);
bool inviteRequiresNpi(const InviteModel* invite);
std::optional<std::string> inviteJobTitle(const InviteModel* invite);
bool inviteLandsInSpace(const InviteModel* invite);

// Field checks: the text to show, or nothing when the value will do.
std::optional<std::string> inviteValidateNpi(std::string_view text, bool required);
std::optional<std::string> inviteValidatePhone(std::string_view text);
std::optional<std::string> inviteValidateNewPassword(std::string_view text);

// Reading a refusal.
bool inviteRefusalIsSocialLinkExpired(const InviteRequestException& refusal);
bool inviteRefusalNeedsEmailVerification(const InviteRequestException& refusal);
bool inviteRefusalIsExistingAccount(const InviteRequestException& refusal);
std::optional<InviteStatus> inviteRefusalDeadStatus(const InviteRequestException& refusal);
std::string inviteEmailVerificationRefusedMessage(const InviteRequestException& refusal);

// Texts about the invitation.
std::string inviteWelcomeHeadline(const InviteModel* invite);
std::string inviteWelcomeBody(const InviteModel* invite);
std::string inviteBannerHeadline(const InviteModel* invite);
std::string inviteBannerSubline(const InviteModel* invite);
std::string inviteRoleNotRightLine(const InviteModel* invite);
std::string inviteSuccessCtaLabel(const InviteModel* invite);
std::string inviteSuccessMessage(const InviteModel* invite, std::optional<std::string_view> socialProvider);
std::string inviteJoinFailedMessage(std::optional<std::string_view> text);
std::optional<std::string> inviteRoleContextLine(const InviteModel* invite);

struct InviteIdentityCopy {
    std::string explanation;
    std::string title;
    bool operator==(const InviteIdentityCopy&) const = default;
};
InviteIdentityCopy inviteIdentityCopy(const InviteModel* invite);

// The role card's parts: the role name and the lines under it.
std::string inviteRoleName(const InviteModel* invite);
bool inviteShowsLicensedClinicianLine(const InviteModel* invite);

// The inviter's masked phone: its last digits (at most 4), only for a text
// holding the bullet "•".
std::optional<std::string> inviteMaskedPhoneLastDigits(const std::optional<std::string>& value);
std::string inviteMaskedPhoneHint(std::string_view digits);

// E-mail code texts.
std::string inviteVerifyEmailBody(std::optional<std::string_view> address);
std::string inviteEmailCodeSentMessage(std::optional<std::string_view> address);
std::string inviteCodeCountdown(int seconds);
std::string inviteResendCountdownLabel(int seconds);
std::string inviteEmailCodeErrorMessage(const InviteEmailCodeError& error);

// Social sign-in texts.
std::string inviteSocialResumeHint(std::optional<std::string_view> provider);
std::string inviteSocialExpiredMessage(std::optional<std::string_view> provider);

}  // namespace quorvane
