#include "app/views/auth/invite_registration/invite_registration_policy.h"

#include <vector>

#include "app/models/enums/member_type_copy.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/utils/unicode_text.h"
#include "app/utils/validators/npi_validator.h"
#include "platform/state/provider.h"

namespace quorvane {

const platform::Provider<bool> invitePiiPledgeRequiredProvider("invitePiiPledgeRequiredProvider",
                                                               [](platform::Ref) { return true; });
const platform::Provider<bool> inviteEmailCodeRequiredProvider("inviteEmailCodeRequiredProvider",
                                                               [](platform::Ref) { return true; });
const platform::Provider<bool> inviteProfilePhotoRequiredProvider("inviteProfilePhotoRequiredProvider",
                                                                  [](platform::Ref) { return false; });

namespace {

constexpr std::string_view kNewestEmailSentence = "Use the code from the newest email.";

const nlohmann::ordered_json* inviteMetaValue(const InviteModel* invite, const char* key) {
    if (!invite || !invite->metadata || !invite->metadata->is_object()) return nullptr;
    auto it = invite->metadata->find(key);
    return it == invite->metadata->end() ? nullptr : &*it;
}

// The trimmed text, or nothing when it is missing or blank.
std::optional<std::string> inviteFilled(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    std::string t = text::trim(*value);
    if (t.empty()) return std::nullopt;
    return t;
}

std::optional<std::string> inviteFilledView(std::optional<std::string_view> value) {
    if (!value) return std::nullopt;
    return inviteFilled(std::string(*value));
}

std::optional<MemberTypeCopy> inviteMemberTypeCopy(const InviteModel* invite) {
    auto type = inviteMemberType(invite);
    if (!type) return std::nullopt;
    return MemberTypeCopy::fromCode(*type);
}

std::optional<std::string> inviteContextPhrase(const InviteModel* invite) {
    if (!invite || !invite->contextType) return std::nullopt;
    switch (*invite->contextType) {
        case InviteContextType::space: return std::string("a space");
        case InviteContextType::organization: return std::string("an organization");
        case InviteContextType::practice: return std::string("a practice");
        case InviteContextType::event: return std::string("an event");
        default: return std::nullopt;
    }
}

std::optional<std::string> inviteInviterName(const InviteModel* invite) {
    return invite ? inviteFilled(invite->inviterName) : std::nullopt;
}
std::optional<std::string> inviteContextName(const InviteModel* invite) {
    return invite ? inviteFilled(invite->contextName) : std::nullopt;
}

std::string inviteRefusalError(const InviteRequestException& refusal) {
    return refusal.message ? text::trim(*refusal.message) : std::string();
}

std::string inviteWait(int seconds) {
    if (seconds < 60) return seconds == 1 ? std::string("1 second") : std::to_string(seconds) + " seconds";
    const int minutes = (seconds + 59) / 60;
    return minutes == 1 ? std::string("1 minute") : std::to_string(minutes) + " minutes";
}

}  // namespace

std::optional<std::string> inviteMemberType(const InviteModel* invite) {
    const auto* v = inviteMetaValue(invite, "memberType");
    if (!v || !v->is_string()) return std::nullopt;
    std::string t = text::toLower(text::trim(v->get<std::string>()));
    if (t.empty()) return std::nullopt;
    return t;
}

bool inviteHasKnownRole(const InviteModel* invite) { return inviteMemberTypeCopy(invite).has_value(); }

bool inviteIsLicensedDentist(const InviteModel* invite) {
    const auto* v = inviteMetaValue(invite, "isLicensedDentist");
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_string()) return text::toLower(text::trim(v->get<std::string>())) == "true";
    return false;
}

NpiPolicy inviteNpiPolicy(const InviteModel* invite) {
    if (!invite) return NpiPolicy::optional;
    if (inviteIsLicensedDentist(invite)) return NpiPolicy::required;
    auto type = inviteMemberTypeCopy(invite);
    return type ? type->npiPolicy() : NpiPolicy(NpiPolicy::optional);
}

InviteEducationAsk inviteEducationAsk(const InviteModel* invite) {
    switch (inviteNpiPolicy(invite)) {
        case NpiPolicy::notAsked: return InviteEducationAsk::school;
        case NpiPolicy::encouraged: return InviteEducationAsk::program;
        default: return InviteEducationAsk::none;
    }
}

bool inviteHasNpiPrefill(const InviteModel* invite) { return invite && inviteFilled(invite->npiPrefill).has_value(); }

bool inviteShowsNpiField(const InviteModel* invite) {
    return inviteHasNpiPrefill(invite) || inviteNpiPolicy(invite) != NpiPolicy::notAsked;
}

bool inviteRequiresNpi(const InviteModel* invite) {
    return invite && !inviteHasNpiPrefill(invite) && inviteNpiPolicy(invite) == NpiPolicy::required;
}

std::optional<std::string> inviteJobTitle(const InviteModel* invite) {
    auto type = inviteMemberTypeCopy(invite);
    if (type && (*type == MemberTypeCopy::dentalStudent || *type == MemberTypeCopy::dentalResident))
        return std::nullopt;
    for (const char* key : {"facultyTitle", "jobPos"}) {
        const auto* v = inviteMetaValue(invite, key);
        if (v && v->is_string())
            if (auto t = inviteFilled(v->get<std::string>())) return t;
    }
    return std::nullopt;
}

bool inviteLandsInSpace(const InviteModel* invite) {
    return invite && invite->contextType == InviteContextType::space && invite->contextId &&
           !invite->contextId->empty();
}

std::optional<std::string> inviteValidateNpi(std::string_view value, bool required) {
    const std::string t = text::trim(value);
    if (t.empty()) return required ? std::optional<std::string>("NPI is required") : std::nullopt;
    if (text::utf16Length(t) != 10) return std::string("NPI must be 10 digits");
    if (!NPIValidator::hasValidCheckDigit(t)) return std::string("That NPI doesn't look right. Check the digits.");
    return std::nullopt;
}

std::optional<std::string> inviteValidatePhone(std::string_view value) {
    const std::string t = text::trim(value);
    if (t.empty()) return std::nullopt;
    const std::size_t digits = text::digitsOf(t).size();
    if (digits < 10) return std::string("Phone number is too short");
    if (digits > 15) return std::string("Phone number is too long");
    return std::nullopt;
}

std::optional<std::string> inviteValidateNewPassword(std::string_view value) {
    const std::string t = text::trim(value);
    if (t.empty()) return std::string("Password is required");
    if (text::utf16Length(t) < 8) return std::string("Password must be at least 8 characters");
    return std::nullopt;
}

bool inviteRefusalIsSocialLinkExpired(const InviteRequestException& refusal) {
    return inviteRefusalError(refusal) == "social_link_expired";
}

bool inviteRefusalNeedsEmailVerification(const InviteRequestException& refusal) {
    const std::string e = inviteRefusalError(refusal);
    return e == "email_verification_required" || e == "email_verification_expired";
}

bool inviteRefusalIsExistingAccount(const InviteRequestException& refusal) {
    const std::string e = text::toLower(inviteRefusalError(refusal));
    if (e == "account_exists") return true;
    return refusal.statusCode == 409 && e.find("account") != std::string::npos &&
           e.find("already exists") != std::string::npos;
}

std::optional<InviteStatus> inviteRefusalDeadStatus(const InviteRequestException& refusal) {
    if (inviteRefusalIsSocialLinkExpired(refusal)) return std::nullopt;
    const std::string e = text::toLower(inviteRefusalError(refusal));
    auto has = [&e](std::string_view part) { return e.find(part) != std::string::npos; };
    if (refusal.statusCode == 410 || has("invite has expired")) return InviteStatus::expired;
    if (has("already been accepted")) return InviteStatus::accepted;
    if (has("declined")) return InviteStatus::declined;
    if (has("cancel")) return InviteStatus::cancelled;
    if (refusal.statusCode == 404 && has("invite not found")) return InviteStatus::cancelled;
    return std::nullopt;
}

std::string inviteEmailVerificationRefusedMessage(const InviteRequestException& refusal) {
    if (auto human = inviteFilled(refusal.humanMessage)) return *human;
    if (inviteRefusalError(refusal) == "email_verification_expired")
        return "Your email check timed out. Send a new code to continue.";
    return "Verify your email to accept this invite.";
}

std::string inviteWelcomeHeadline(const InviteModel* invite) {
    if (auto name = inviteInviterName(invite)) return *name + " invited you to Quorvane.";
    return "You're invited to Quorvane.";
}

std::string inviteWelcomeBody(const InviteModel* invite) {
    if (auto name = inviteContextName(invite))
        return "Join colleagues at " + *name + " sharing real cases and getting real feedback.";
    return "Join colleagues sharing real cases and getting real feedback.";
}

std::string inviteBannerHeadline(const InviteModel* invite) {
    auto x = inviteContextName(invite);
    if (!x) x = inviteContextPhrase(invite);
    if (x) return "Join " + *x + " on Quorvane";
    return "Create your account to get started";
}

std::string inviteBannerSubline(const InviteModel* invite) {
    if (auto name = inviteInviterName(invite)) return "Invited by " + *name;
    if (auto email = invite ? inviteFilled(invite->email) : std::nullopt)
        return "This invitation was sent to " + *email;
    return "Create your account to accept this invitation";
}

std::string inviteRoleNotRightLine(const InviteModel* invite) {
    return "Not right? Ask " + inviteInviterName(invite).value_or("your inviter") + " to update your invite.";
}

std::string inviteSuccessCtaLabel(const InviteModel* invite) {
    if (!inviteLandsInSpace(invite)) return "Sign in";
    if (auto name = inviteContextName(invite)) return "Sign in to open " + *name;
    return "Sign in to open your space";
}

std::string inviteSuccessMessage(const InviteModel* invite, std::optional<std::string_view> socialProvider) {
    const auto provider = inviteFilledView(socialProvider);
    const std::string how = provider ? "sign in with " + *provider + ", the way you signed up."
                                     : std::string("sign in with the password you just created.");
    if (inviteLandsInSpace(invite))
        return "Your account is ready and you've joined " + inviteContextName(invite).value_or("your new space") +
               ". We couldn't sign you in automatically, so " + how;
    return "Your account is ready. We couldn't sign you in automatically, so " + how;
}

std::string inviteJoinFailedMessage(std::optional<std::string_view> value) {
    if (auto t = inviteFilledView(value)) return *t;
    return "Your account was created, but joining the space failed. Sign in and open the invite link again to "
           "finish joining.";
}

bool inviteShowsLicensedClinicianLine(const InviteModel* invite) {
    if (!inviteIsLicensedDentist(invite)) return false;
    auto type = inviteMemberTypeCopy(invite);
    return !type || !type->licensedClinician();
}

std::optional<std::string> inviteRoleContextLine(const InviteModel* invite) {
    const auto rawType = inviteMemberType(invite);
    const auto jobTitle = inviteJobTitle(invite);
    const bool licensed = inviteIsLicensedDentist(invite);
    if (!rawType && !jobTitle && !licensed) return std::nullopt;
    std::vector<std::string> parts;
    if (rawType) {
        auto type = MemberTypeCopy::fromCode(*rawType);
        parts.push_back("You're joining as " + (type ? std::string(type->joiningAs()) : *rawType));
    }
    if (jobTitle) parts.push_back(*jobTitle);
    if (inviteShowsLicensedClinicianLine(invite)) parts.emplace_back("Licensed clinician");
    std::string line = text::join(parts, " \u00b7 ");
    if (inviteRequiresNpi(invite)) line += " \u00b7 NPI required";
    return line;
}

InviteIdentityCopy inviteIdentityCopy(const InviteModel* invite) {
    if (inviteHasNpiPrefill(invite))
        return {"Your inviter added this number. We check it against the public registry.", "Check your NPI"};
    switch (inviteNpiPolicy(invite)) {
        case NpiPolicy::required:
            return {"Your 10-digit National Provider Identifier. We check it against the public registry.",
                    "Let's verify your NPI."};
        case NpiPolicy::encouraged:
            return {"We check it against the public registry. No NPI yet? Add your residency program instead.",
                    "Let's verify your NPI."};
        case NpiPolicy::optional:
            return {"If you have one, we check it against the public registry. You can leave it blank.",
                    "Add your NPI (optional)"};
        case NpiPolicy::notAsked: break;
    }
    return {"Your dental school and graduation year.", "Where do you study?"};
}

std::string inviteRoleName(const InviteModel* invite) {
    auto type = inviteMemberTypeCopy(invite);
    if (type && type->licensedClinician()) return "Clinician";
    if (type) return std::string(type->label());
    return inviteMemberType(invite).value_or("");
}

std::optional<std::string> inviteMaskedPhoneLastDigits(const std::optional<std::string>& value) {
    if (!value || value->find("\u2022") == std::string::npos) return std::nullopt;
    const std::string digits = text::digitsOf(*value);
    return digits.size() <= 4 ? digits : digits.substr(digits.size() - 4);
}

std::string inviteMaskedPhoneHint(std::string_view digits) {
    if (digits.empty()) return "Your inviter added a number. Leave this blank to keep it.";
    return "Your inviter added a number ending in " + std::string(digits) + ". Leave this blank to keep it.";
}

std::string inviteVerifyEmailBody(std::optional<std::string_view> address) {
    return "We will send a 6-digit code to " + inviteFilledView(address).value_or("the invited address") +
           ", to confirm this invitation is yours.";
}

std::string inviteEmailCodeSentMessage(std::optional<std::string_view> address) {
    return "Code sent to " + inviteFilledView(address).value_or("your email");
}

std::string inviteCodeCountdown(int seconds) {
    if (seconds < 0) seconds = 0;
    const int rest = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::string inviteResendCountdownLabel(int seconds) { return "Resend code in " + inviteCodeCountdown(seconds); }

std::string inviteEmailCodeErrorMessage(const InviteEmailCodeError& error) {
    if (!error.status) return "We could not reach the server. Check your connection and try again.";
    const std::string code = error.error ? text::trim(*error.error) : std::string();
    const auto serverOr = [&error](std::string fallback) { return inviteFilled(error.message).value_or(fallback); };
    const int wait = error.retryAfterSeconds.value_or(0);
    if (code == "invalid_code") {
        if (!error.attemptsRemaining) {
            std::string t = serverOr("That code is not right.");
            if (t.find(kNewestEmailSentence) == std::string::npos) t += " " + std::string(kNewestEmailSentence);
            return t;
        }
        const int left = *error.attemptsRemaining;
        if (left < 1) return "That code is not right. Send a new code to try again.";
        return "That code is not right. " + (left == 1 ? std::string("1 attempt") : std::to_string(left) + " attempts") +
               " left. " + std::string(kNewestEmailSentence);
    }
    if (code == "code_expired") return "That code has expired. Send a new code. Use the code from the newest email.";
    if (code == "too_many_attempts") return "Too many wrong tries for that code. Send a new code.";
    if (code == "resend_too_soon") {
        if (wait > 0) return "A code was just sent. You can send another in " + inviteWait(wait) + ".";
        return serverOr("A code was just sent. Wait a moment to send another.");
    }
    if (code == "too_many_codes") {
        if (error.limit && text::trim(*error.limit) == "lifetime")
            return serverOr(
                "This invitation cannot send more codes. Continue with Google or Apple instead, or ask for a new "
                "invite.");
        if (wait > 0)
            return "Too many codes sent. You can send another in " + inviteWait(wait) +
                   ", or continue with Google or Apple instead.";
        return "Too many codes sent. Try again later, or continue with Google or Apple instead.";
    }
    if (code == "verification_email_failed" || code == "verification_unavailable")
        return serverOr("We could not send the code right now. Try again in a minute.");
    if (code == "account_exists")
        return serverOr(
            "You already have a Quorvane account with this email. Sign in and accept this invitation from your "
            "Invites list.");
    if (auto server = inviteFilled(error.message)) return *server;
    if (code.find(' ') != std::string::npos) return code;
    return "Something went wrong. Please try again.";
}

std::string inviteSocialResumeHint(std::optional<std::string_view> provider) {
    return "Continue with " + inviteFilledView(provider).value_or("Apple or Google") + " again to finish.";
}

std::string inviteSocialExpiredMessage(std::optional<std::string_view> provider) {
    const std::string p = inviteFilledView(provider).value_or("Apple or Google");
    return "Your " + p + " sign-in timed out. Continue with " + p + " again, or create a password.";
}

}  // namespace quorvane
