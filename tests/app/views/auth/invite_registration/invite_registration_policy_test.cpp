// The registration's reading of an invitation, its switches, field checks,
// refusals and texts, each as a table of cases.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/repositories/invite/invite_repository.h"
#include "app/views/auth/invite_registration/invite_registration_policy.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using Opt = std::optional<std::string>;

InviteModel policyInvite(Json metadata = Json::object(), Opt npiPrefill = std::nullopt) {
    InviteModel i;
    i.id = "inv";
    i.metadata = std::move(metadata);
    i.npiPrefill = std::move(npiPrefill);
    return i;
}

InviteModel contextInvite(std::optional<InviteContextType> type, Opt contextId, Opt contextName, Opt inviter,
                          Opt email = std::nullopt) {
    InviteModel i;
    i.id = "inv";
    i.contextType = type;
    i.contextId = std::move(contextId);
    i.contextName = std::move(contextName);
    i.inviterName = std::move(inviter);
    i.email = std::move(email);
    return i;
}

TEST(InviteRegistrationSwitches, FixedInThisBuild) {
    platform::TestEventLoop loop;
    platform::ProviderContainer c;
    EXPECT_TRUE(platform::read(c, invitePiiPledgeRequiredProvider));
    EXPECT_TRUE(platform::read(c, inviteEmailCodeRequiredProvider));
    EXPECT_FALSE(platform::read(c, inviteProfilePhotoRequiredProvider));
}

TEST(InviteRegistrationReading, MemberTypeRoleAndLicence) {
    struct Case {
        const char* name;
        Json metadata;
        Opt memberType;
        bool knownRole;
        bool licensed;
    };
    const std::vector<Case> cases{
        {"trimmed and lowered", Json{{"memberType", "  Dental_Student "}}, "dental_student", true, false},
        {"unknown type", Json{{"memberType", "astronaut"}}, "astronaut", false, false},
        {"blank type", Json{{"memberType", "   "}}, std::nullopt, false, false},
        {"type not a string", Json{{"memberType", 3}}, std::nullopt, false, false},
        {"licensed as bool", Json{{"isLicensedDentist", true}}, std::nullopt, false, true},
        {"licensed false", Json{{"isLicensedDentist", false}}, std::nullopt, false, false},
        {"licensed as capital text", Json{{"isLicensedDentist", "  TRUE "}}, std::nullopt, false, true},
        {"licensed as other text", Json{{"isLicensedDentist", "yes"}}, std::nullopt, false, false},
        {"licensed as number", Json{{"isLicensedDentist", 1}}, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        const InviteModel i = policyInvite(c.metadata);
        EXPECT_EQ(inviteMemberType(&i), c.memberType) << c.name;
        EXPECT_EQ(inviteHasKnownRole(&i), c.knownRole) << c.name;
        EXPECT_EQ(inviteIsLicensedDentist(&i), c.licensed) << c.name;
    }
    EXPECT_EQ(inviteMemberType(nullptr), std::nullopt);
    InviteModel noMeta;
    EXPECT_FALSE(inviteHasKnownRole(&noMeta));
    EXPECT_FALSE(inviteIsLicensedDentist(nullptr));
}

TEST(InviteRegistrationReading, NpiPolicyEducationAndField) {
    struct Case {
        const char* name;
        Json metadata;
        Opt prefill;
        NpiPolicy policy;
        InviteEducationAsk education;
        bool showsField;
        bool npiRequired;
    };
    const std::vector<Case> cases{
        {"student", Json{{"memberType", "dental_student"}}, std::nullopt, NpiPolicy::notAsked,
         InviteEducationAsk::school, false, false},
        {"student with prefill", Json{{"memberType", "dental_student"}}, "1234567893", NpiPolicy::notAsked,
         InviteEducationAsk::school, true, false},
        {"resident", Json{{"memberType", "dental_resident"}}, std::nullopt, NpiPolicy::encouraged,
         InviteEducationAsk::program, true, false},
        {"dentist", Json{{"memberType", "dentist"}}, std::nullopt, NpiPolicy::required, InviteEducationAsk::none, true,
         true},
        {"dentist with prefill", Json{{"memberType", "dentist"}}, " 1234567893 ", NpiPolicy::required,
         InviteEducationAsk::none, true, false},
        {"dentist with blank prefill", Json{{"memberType", "dentist"}}, "  ", NpiPolicy::required,
         InviteEducationAsk::none, true, true},
        {"faculty", Json{{"memberType", "faculty"}}, std::nullopt, NpiPolicy::optional, InviteEducationAsk::none, true,
         false},
        {"unknown type", Json{{"memberType", "x"}}, std::nullopt, NpiPolicy::optional, InviteEducationAsk::none, true,
         false},
        {"licensed text makes a student required", Json{{"memberType", "dental_student"}, {"isLicensedDentist", " TRUE"}},
         std::nullopt, NpiPolicy::required, InviteEducationAsk::none, true, true},
        {"licensed as 1 does not", Json{{"memberType", "dental_student"}, {"isLicensedDentist", 1}}, std::nullopt,
         NpiPolicy::notAsked, InviteEducationAsk::school, false, false},
    };
    for (const Case& c : cases) {
        const InviteModel i = policyInvite(c.metadata, c.prefill);
        EXPECT_EQ(inviteNpiPolicy(&i), c.policy) << c.name;
        EXPECT_EQ(inviteEducationAsk(&i), c.education) << c.name;
        EXPECT_EQ(inviteShowsNpiField(&i), c.showsField) << c.name;
        EXPECT_EQ(inviteRequiresNpi(&i), c.npiRequired) << c.name;
        EXPECT_EQ(inviteHasNpiPrefill(&i), c.prefill && c.prefill->find_first_not_of(' ') != std::string::npos)
            << c.name;
    }
    EXPECT_EQ(inviteNpiPolicy(nullptr), NpiPolicy::optional);
    EXPECT_FALSE(inviteRequiresNpi(nullptr));
    EXPECT_TRUE(inviteShowsNpiField(nullptr));
}

TEST(InviteRegistrationReading, JobTitleAndSpaceLanding) {
    struct Case {
        const char* name;
        Json metadata;
        Opt title;
    };
    const std::vector<Case> cases{
        {"student with faculty title", Json{{"memberType", "dental_student"}, {"facultyTitle", "Dean"}}, std::nullopt},
        {"resident with job", Json{{"memberType", "dental_resident"}, {"jobPos", "Chief"}}, std::nullopt},
        {"faculty blank title, job", Json{{"memberType", "faculty"}, {"facultyTitle", "  "}, {"jobPos", " Lecturer "}},
         "Lecturer"},
        {"faculty title first", Json{{"memberType", "faculty"}, {"facultyTitle", "Dean"}, {"jobPos", "Lecturer"}},
         "Dean"},
        {"no type, job", Json{{"jobPos", "Office manager"}}, "Office manager"},
        {"title not a string", Json{{"facultyTitle", 5}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const InviteModel i = policyInvite(c.metadata);
        EXPECT_EQ(inviteJobTitle(&i), c.title) << c.name;
    }
    const InviteModel space = contextInvite(InviteContextType::space, "sp1", std::nullopt, std::nullopt);
    const InviteModel spaceNoId = contextInvite(InviteContextType::space, std::nullopt, std::nullopt, std::nullopt);
    const InviteModel org = contextInvite(InviteContextType::organization, "o1", std::nullopt, std::nullopt);
    EXPECT_TRUE(inviteLandsInSpace(&space));
    EXPECT_FALSE(inviteLandsInSpace(&spaceNoId));
    EXPECT_FALSE(inviteLandsInSpace(&org));
    EXPECT_FALSE(inviteLandsInSpace(nullptr));
}

TEST(InviteRegistrationChecks, NpiPhoneAndPassword) {
    struct Npi {
        std::string text;
        bool required;
        Opt result;
    };
    const std::vector<Npi> npis{
        {"  ", true, "NPI is required"},
        {"", false, std::nullopt},
        {"123456789", false, "NPI must be 10 digits"},
        {"12345678901", true, "NPI must be 10 digits"},
        {"1234567890", true, "That NPI doesn't look right. Check the digits."},
        {"123456789a", true, "That NPI doesn't look right. Check the digits."},
        {" 1234567893 ", true, std::nullopt},
    };
    for (const Npi& c : npis) EXPECT_EQ(inviteValidateNpi(c.text, c.required), c.result) << "npi " << c.text;

    struct Field {
        std::string text;
        Opt result;
    };
    const std::vector<Field> phones{
        {"   ", std::nullopt},
        {"+1 (555) 123-4567", std::nullopt},
        {"555-1234", "Phone number is too short"},
        {"1234567890123456", "Phone number is too long"},
        {"123456789012345", std::nullopt},
    };
    for (const Field& c : phones) EXPECT_EQ(inviteValidatePhone(c.text), c.result) << "phone " << c.text;
    const std::vector<Field> passwords{
        {" ", "Password is required"},
        {"   abc   ", "Password must be at least 8 characters"},
        {"1234567", "Password must be at least 8 characters"},
        {"12345678", std::nullopt},
    };
    for (const Field& c : passwords) EXPECT_EQ(inviteValidateNewPassword(c.text), c.result) << "password " << c.text;
}

TEST(InviteRegistrationRefusals, Table) {
    struct Case {
        std::optional<int> status;
        Opt error;
        bool socialExpired;
        bool needsEmail;
        bool existing;
        std::optional<InviteStatus> dead;
    };
    const std::vector<Case> cases{
        {400, " social_link_expired ", true, false, false, std::nullopt},
        {410, "social_link_expired", true, false, false, std::nullopt},
        {403, "email_verification_required", false, true, false, std::nullopt},
        {403, "email_verification_expired", false, true, false, std::nullopt},
        {409, "ACCOUNT_EXISTS", false, false, true, std::nullopt},
        {409, "An Account with this email already exists", false, false, true, std::nullopt},
        {400, "An account with this email already exists", false, false, false, std::nullopt},
        {410, "gone", false, false, false, InviteStatus::expired},
        {400, "This invite has expired", false, false, false, InviteStatus::expired},
        {400, "Invite has already been accepted", false, false, false, InviteStatus::accepted},
        {400, "Invite was declined and cancelled", false, false, false, InviteStatus::declined},
        {400, "Invite was Cancelled", false, false, false, InviteStatus::cancelled},
        {404, "INVITE NOT FOUND", false, false, false, InviteStatus::cancelled},
        {404, "no such thing", false, false, false, std::nullopt},
        {400, "invite not found", false, false, false, std::nullopt},
        {std::nullopt, std::nullopt, false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const InviteRequestException r(c.status, c.error);
        const std::string name = c.error.value_or("<none>");
        EXPECT_EQ(inviteRefusalIsSocialLinkExpired(r), c.socialExpired) << name;
        EXPECT_EQ(inviteRefusalNeedsEmailVerification(r), c.needsEmail) << name;
        EXPECT_EQ(inviteRefusalIsExistingAccount(r), c.existing) << name;
        EXPECT_EQ(inviteRefusalDeadStatus(r), c.dead) << name;
    }
    EXPECT_EQ(inviteEmailVerificationRefusedMessage(InviteRequestException(403, "email_verification_expired", " Do it ")),
              "Do it");
    EXPECT_EQ(inviteEmailVerificationRefusedMessage(InviteRequestException(403, "email_verification_expired", "  ")),
              "Your email check timed out. Send a new code to continue.");
    EXPECT_EQ(inviteEmailVerificationRefusedMessage(InviteRequestException(403, "email_verification_required")),
              "Verify your email to accept this invite.");
}

TEST(InviteRegistrationTexts, AboutTheInvitation) {
    const InviteModel full = contextInvite(InviteContextType::space, "sp1", " Molar Club ", " Dr. Rao ", "a@b.test");
    const InviteModel bare = contextInvite(std::nullopt, std::nullopt, "  ", " ");
    const InviteModel orgOnly = contextInvite(InviteContextType::organization, "o1", std::nullopt, std::nullopt);
    const InviteModel emailOnly = contextInvite(InviteContextType::waitlist, std::nullopt, std::nullopt, std::nullopt,
                                                " ana@example.test ");
    const InviteModel spaceNoName = contextInvite(InviteContextType::space, "sp1", std::nullopt, std::nullopt);
    const InviteModel practiceOnly = contextInvite(InviteContextType::practice, "p1", std::nullopt, std::nullopt);
    const InviteModel eventOnly = contextInvite(InviteContextType::event, "e1", std::nullopt, std::nullopt);
    struct Case {
        const char* name;
        std::string actual;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"headline", inviteWelcomeHeadline(&full), "Dr. Rao invited you to Quorvane."},
        {"headline bare", inviteWelcomeHeadline(&bare), "You're invited to Quorvane."},
        {"headline none", inviteWelcomeHeadline(nullptr), "You're invited to Quorvane."},
        {"body", inviteWelcomeBody(&full), "Join colleagues at Molar Club sharing real cases and getting real feedback."},
        {"body bare", inviteWelcomeBody(&bare), "Join colleagues sharing real cases and getting real feedback."},
        {"banner", inviteBannerHeadline(&full), "Join Molar Club on Quorvane"},
        {"banner phrase", inviteBannerHeadline(&orgOnly), "Join an organization on Quorvane"},
        {"banner practice", inviteBannerHeadline(&practiceOnly), "Join a practice on Quorvane"},
        {"banner event", inviteBannerHeadline(&eventOnly), "Join an event on Quorvane"},
        {"banner space", inviteBannerHeadline(&spaceNoName), "Join a space on Quorvane"},
        {"banner none", inviteBannerHeadline(&emailOnly), "Create your account to get started"},
        {"subline inviter", inviteBannerSubline(&full), "Invited by Dr. Rao"},
        {"subline email", inviteBannerSubline(&emailOnly), "This invitation was sent to ana@example.test"},
        {"subline none", inviteBannerSubline(&bare), "Create your account to accept this invitation"},
        {"not right", inviteRoleNotRightLine(&full), "Not right? Ask Dr. Rao to update your invite."},
        {"not right bare", inviteRoleNotRightLine(&bare), "Not right? Ask your inviter to update your invite."},
        {"cta space", inviteSuccessCtaLabel(&full), "Sign in to open Molar Club"},
        {"cta space unnamed", inviteSuccessCtaLabel(&spaceNoName), "Sign in to open your space"},
        {"cta other", inviteSuccessCtaLabel(&orgOnly), "Sign in"},
        {"success space social", inviteSuccessMessage(&full, "Google"),
         "Your account is ready and you've joined Molar Club. We couldn't sign you in automatically, so sign in "
         "with Google, the way you signed up."},
        {"success unnamed space", inviteSuccessMessage(&spaceNoName, std::nullopt),
         "Your account is ready and you've joined your new space. We couldn't sign you in automatically, so sign in "
         "with the password you just created."},
        {"success other", inviteSuccessMessage(&orgOnly, " "),
         "Your account is ready. We couldn't sign you in automatically, so sign in with the password you just "
         "created."},
        {"join failed given", inviteJoinFailedMessage(" Space is full "), "Space is full"},
        {"join failed blank", inviteJoinFailedMessage("  "),
         "Your account was created, but joining the space failed. Sign in and open the invite link again to finish "
         "joining."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(InviteRegistrationTexts, RoleContextLineAndRoleName) {
    struct Case {
        const char* name;
        Json metadata;
        Opt line;
        std::string roleName;
        bool licensedLine;
    };
    const std::vector<Case> cases{
        {"nothing", Json::object(), std::nullopt, "", false},
        {"student", Json{{"memberType", "dental_student"}}, "You're joining as a Dental student", "Dental student",
         false},
        {"dentist requires npi", Json{{"memberType", "dentist"}},
         "You're joining as a clinician \u00b7 NPI required", "Clinician", false},
        {"raw unknown type", Json{{"memberType", "Astronaut"}}, "You're joining as astronaut", "astronaut", false},
        {"faculty with title", Json{{"memberType", "faculty"}, {"facultyTitle", "Dean"}},
         "You're joining as Faculty \u00b7 Dean", "Faculty", false},
        {"licensed staff", Json{{"memberType", "dental_staff"}, {"isLicensedDentist", true}},
         "You're joining as Dental staff \u00b7 Licensed clinician \u00b7 NPI required", "Dental staff", true},
        {"licensed hygienist has no extra line", Json{{"memberType", "dental_hygienist"}, {"isLicensedDentist", true}},
         "You're joining as a clinician \u00b7 NPI required", "Clinician", false},
        {"licensed without type", Json{{"isLicensedDentist", "true"}}, "Licensed clinician \u00b7 NPI required", "",
         true},
        {"job only", Json{{"jobPos", "Manager"}}, "Manager", "", false},
    };
    for (const Case& c : cases) {
        const InviteModel i = policyInvite(c.metadata);
        EXPECT_EQ(inviteRoleContextLine(&i), c.line) << c.name;
        EXPECT_EQ(inviteRoleName(&i), c.roleName) << c.name;
        EXPECT_EQ(inviteShowsLicensedClinicianLine(&i), c.licensedLine) << c.name;
    }
    const InviteModel prefilled = policyInvite(Json{{"memberType", "dentist"}}, "1234567893");
    EXPECT_EQ(inviteRoleContextLine(&prefilled), Opt("You're joining as a clinician"));
}

TEST(InviteRegistrationTexts, IdentityCopy) {
    struct Case {
        const char* name;
        InviteModel invite;
        InviteIdentityCopy copy;
    };
    const std::vector<Case> cases{
        {"prefill", policyInvite(Json{{"memberType", "dental_student"}}, "1234567893"),
         {"Your inviter added this number. We check it against the public registry.", "Check your NPI"}},
        {"required", policyInvite(Json{{"memberType", "dentist"}}),
         {"Your 10-digit National Provider Identifier. We check it against the public registry.",
          "Let's verify your NPI."}},
        {"encouraged", policyInvite(Json{{"memberType", "dental_resident"}}),
         {"We check it against the public registry. No NPI yet? Add your residency program instead.",
          "Let's verify your NPI."}},
        {"optional", policyInvite(Json{{"memberType", "faculty"}}),
         {"If you have one, we check it against the public registry. You can leave it blank.",
          "Add your NPI (optional)"}},
        {"not asked", policyInvite(Json{{"memberType", "dental_student"}}),
         {"Your dental school and graduation year.", "Where do you study?"}},
    };
    for (const Case& c : cases) EXPECT_EQ(inviteIdentityCopy(&c.invite), c.copy) << c.name;
    EXPECT_EQ(inviteIdentityCopy(nullptr).title, "Add your NPI (optional)");
}

TEST(InviteRegistrationTexts, MaskedPhone) {
    struct Case {
        Opt value;
        Opt digits;
    };
    const std::vector<Case> cases{
        {"\u2022\u2022\u2022\u2022 4321", "4321"},
        {"+1 \u2022\u2022\u2022 \u2022\u2022\u2022 98765", "8765"},
        {"\u2022\u2022 12", "12"},
        {"\u2022\u2022\u2022", ""},
        {"555 123 4321", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(inviteMaskedPhoneLastDigits(c.value), c.digits) << c.value.value_or("-");
    EXPECT_EQ(inviteMaskedPhoneHint("4321"), "Your inviter added a number ending in 4321. Leave this blank to keep it.");
    EXPECT_EQ(inviteMaskedPhoneHint(""), "Your inviter added a number. Leave this blank to keep it.");
}

TEST(InviteRegistrationTexts, EmailCodeTextsAndCountdowns) {
    EXPECT_EQ(inviteVerifyEmailBody(" ana@example.test "),
              "We will send a 6-digit code to ana@example.test, to confirm this invitation is yours.");
    EXPECT_EQ(inviteVerifyEmailBody(std::nullopt),
              "We will send a 6-digit code to the invited address, to confirm this invitation is yours.");
    EXPECT_EQ(inviteEmailCodeSentMessage("ana@example.test"), "Code sent to ana@example.test");
    EXPECT_EQ(inviteEmailCodeSentMessage(" "), "Code sent to your email");
    struct Count {
        int seconds;
        std::string text;
    };
    const std::vector<Count> counts{{0, "0:00"}, {59, "0:59"}, {125, "2:05"}, {600, "10:00"}, {-4, "0:00"}};
    for (const Count& c : counts) {
        EXPECT_EQ(inviteCodeCountdown(c.seconds), c.text) << c.seconds;
        EXPECT_EQ(inviteResendCountdownLabel(c.seconds), "Resend code in " + c.text) << c.seconds;
    }
}

TEST(InviteRegistrationTexts, EmailCodeErrors) {
    struct Case {
        const char* name;
        InviteEmailCodeError error;
        std::string text;
    };
    auto e = [](std::optional<int> status, Opt code, Opt message = std::nullopt,
                std::optional<int> attempts = std::nullopt, std::optional<int> wait = std::nullopt,
                Opt limit = std::nullopt) {
        return InviteEmailCodeError{status, code, message, attempts, wait, limit};
    };
    const std::vector<Case> cases{
        {"no answer", e(std::nullopt, "invalid_code"),
         "We could not reach the server. Check your connection and try again."},
        {"invalid, no count", e(400, "invalid_code"), "That code is not right. Use the code from the newest email."},
        {"invalid, server words", e(400, "invalid_code", "Wrong code."),
         "Wrong code. Use the code from the newest email."},
        {"invalid, server has the sentence", e(400, "invalid_code", "Nope. Use the code from the newest email."),
         "Nope. Use the code from the newest email."},
        {"invalid, none left", e(400, "invalid_code", std::nullopt, 0),
         "That code is not right. Send a new code to try again."},
        {"invalid, one left", e(400, "invalid_code", "ignored", 1),
         "That code is not right. 1 attempt left. Use the code from the newest email."},
        {"invalid, three left", e(400, "invalid_code", std::nullopt, 3),
         "That code is not right. 3 attempts left. Use the code from the newest email."},
        {"expired", e(400, "code_expired", "x"),
         "That code has expired. Send a new code. Use the code from the newest email."},
        {"too many attempts", e(429, "too_many_attempts"), "Too many wrong tries for that code. Send a new code."},
        {"resend 1 s", e(429, "resend_too_soon", std::nullopt, std::nullopt, 1),
         "A code was just sent. You can send another in 1 second."},
        {"resend 30 s", e(429, "resend_too_soon", std::nullopt, std::nullopt, 30),
         "A code was just sent. You can send another in 30 seconds."},
        {"resend 60 s", e(429, "resend_too_soon", std::nullopt, std::nullopt, 60),
         "A code was just sent. You can send another in 1 minute."},
        {"resend 61 s", e(429, "resend_too_soon", std::nullopt, std::nullopt, 61),
         "A code was just sent. You can send another in 2 minutes."},
        {"resend no wait, server", e(429, "resend_too_soon", "Slow down."), "Slow down."},
        {"resend no wait", e(429, "resend_too_soon"), "A code was just sent. Wait a moment to send another."},
        {"lifetime", e(429, "too_many_codes", std::nullopt, std::nullopt, 300, "lifetime"),
         "This invitation cannot send more codes. Continue with Google or Apple instead, or ask for a new invite."},
        {"lifetime, server", e(429, "too_many_codes", "No more.", std::nullopt, std::nullopt, "lifetime"), "No more."},
        {"too many codes, wait", e(429, "too_many_codes", "x", std::nullopt, 120, "hourly"),
         "Too many codes sent. You can send another in 2 minutes, or continue with Google or Apple instead."},
        {"too many codes", e(429, "too_many_codes"),
         "Too many codes sent. Try again later, or continue with Google or Apple instead."},
        {"email failed", e(503, "verification_email_failed"),
         "We could not send the code right now. Try again in a minute."},
        {"unavailable, server", e(503, "verification_unavailable", "Mail is down."), "Mail is down."},
        {"account exists", e(409, "account_exists"),
         "You already have a Quorvane account with this email. Sign in and accept this invitation from your Invites "
         "list."},
        {"other, server", e(400, "odd", "Odd thing."), "Odd thing."},
        {"other, sentence code", e(400, " The invite is gone "), "The invite is gone"},
        {"other, bare code", e(400, "odd_code"), "Something went wrong. Please try again."},
        {"no code at all", e(500, std::nullopt), "Something went wrong. Please try again."},
    };
    for (const Case& c : cases) EXPECT_EQ(inviteEmailCodeErrorMessage(c.error), c.text) << c.name;
}

TEST(InviteRegistrationTexts, SocialSignIn) {
    EXPECT_EQ(inviteSocialResumeHint("Google"), "Continue with Google again to finish.");
    EXPECT_EQ(inviteSocialResumeHint(std::nullopt), "Continue with Apple or Google again to finish.");
    EXPECT_EQ(inviteSocialExpiredMessage("Apple"),
              "Your Apple sign-in timed out. Continue with Apple again, or create a password.");
    EXPECT_EQ(inviteSocialExpiredMessage(" "),
              "Your Apple or Google sign-in timed out. Continue with Apple or Google again, or create a password.");
}

}  // namespace
}  // namespace quorvane
