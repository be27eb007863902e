// What the registration page shows for the controller's flags: the view
// chosen, the error view's words, the signing-in line and each step's
// title and announcement, as tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/views/auth/invite_registration/invite_registration_views.h"

namespace quorvane {
namespace {

using View = InviteRegistrationView;
using Step = InviteOnboardingStep;

InviteModel viewInvite(InviteStatus status, bool expired, bool acceptedFlag = false) {
    InviteModel i;
    i.id = "inv";
    i.status = status;
    i.accepted = acceptedFlag;
    i.expiresAt = expired ? platform::DateTime::utc(2020, 1, 1) : platform::DateTime::utc(2099, 1, 1);
    return i;
}

TEST(InviteRegistrationViewChoice, FirstMatchingViewWins) {
    const InviteModel live = viewInvite(InviteStatus::pending, false);
    const InviteModel expired = viewInvite(InviteStatus::pending, true);
    const InviteModel acceptedFlag = viewInvite(InviteStatus::pending, false, true);
    const InviteModel declined = viewInvite(InviteStatus::declined, false);
    struct Case {
        const char* name;
        InviteRegistrationViewInputs in;
        View view;
    };
    const std::vector<Case> cases{
        {"loading first", {true, true, true, true, false, &live, std::nullopt}, View::loading},
        {"signing in", {false, true, true, true, false, &live, std::nullopt}, View::signingIn},
        {"success", {false, false, true, true, false, &live, std::nullopt}, View::success},
        {"lookup failed", {false, false, false, true, false, nullptr, std::nullopt}, View::lookupFailed},
        {"live", {false, false, false, false, false, &live, std::nullopt}, View::steps},
        {"live, account", {false, false, false, false, true, &live, std::nullopt}, View::existingAccount},
        {"dead status", {false, false, false, false, false, &live, InviteStatus::declined}, View::error},
        {"expired", {false, false, false, false, true, &expired, std::nullopt}, View::error},
        {"accepted flag", {false, false, false, false, false, &acceptedFlag, std::nullopt}, View::error},
        {"declined", {false, false, false, false, false, &declined, std::nullopt}, View::error},
        {"no invitation", {false, false, false, false, false, nullptr, std::nullopt}, View::error},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseInviteRegistrationView(c.in), c.view) << c.name;
}

TEST(InviteRegistrationViewChoice, ErrorViewWords) {
    const InviteModel acceptedAndExpired = viewInvite(InviteStatus::accepted, true);
    const InviteModel pending = viewInvite(InviteStatus::pending, false);
    const InviteModel cancelled = viewInvite(InviteStatus::cancelled, false);
    const InviteModel expired = viewInvite(InviteStatus::pending, true);
    struct Case {
        const char* name;
        const InviteModel* invite;
        std::optional<InviteStatus> dead;
        std::optional<std::string> stepError;
        InviteErrorViewCopy copy;
    };
    const InviteErrorViewCopy used{"Invitation Already Accepted",
                                   "This invitation has already been used. Please sign in.",
                                   InviteErrorIcon::checkMark, InviteErrorTone::success};
    const InviteErrorViewCopy gone{"Invitation Cancelled",
                                   "This invitation is no longer available. Ask your inviter to send a new one.",
                                   InviteErrorIcon::cancel, InviteErrorTone::warning};
    const InviteErrorViewCopy old{"Invitation Expired",
                                  "This invitation is no longer valid. Ask your inviter to resend the invitation.",
                                  InviteErrorIcon::clock, InviteErrorTone::warning};
    const std::vector<Case> cases{
        {"accepted and expired", &acceptedAndExpired, std::nullopt, std::nullopt, used},
        {"dead accepted", &pending, InviteStatus::accepted, std::nullopt, used},
        {"declined answer on a pending one", &pending, InviteStatus::declined, std::nullopt, gone},
        {"cancelled", &cancelled, std::nullopt, std::nullopt, gone},
        {"expired", &expired, std::nullopt, std::nullopt, old},
        {"dead expired", &pending, InviteStatus::expired, std::nullopt, old},
        {"invalid with the load error", nullptr, std::nullopt,
         "Failed to load invite details. The invite may be invalid or expired.",
         {"Invalid Invitation", "Failed to load invite details. The invite may be invalid or expired.",
          InviteErrorIcon::error, InviteErrorTone::warning}},
        {"invalid", nullptr, std::nullopt, std::nullopt,
         {"Invalid Invitation", "This invitation is invalid or expired.", InviteErrorIcon::error,
          InviteErrorTone::warning}},
    };
    for (const Case& c : cases) EXPECT_EQ(inviteErrorViewCopy(c.invite, c.dead, c.stepError), c.copy) << c.name;
}

TEST(InviteRegistrationViewChoice, SigningInLineAndStepAnnouncements) {
    InviteModel club;
    club.contextName = "  Perio Club ";
    club.inviterName = "Grace Liu";
    InviteModel blank;
    blank.contextName = "  ";
    EXPECT_EQ(inviteSigningInMessage(&club), "Taking you to Perio Club.");
    EXPECT_EQ(inviteSigningInMessage(&blank), "Taking you to Quorvane.");
    EXPECT_EQ(inviteSigningInMessage(nullptr), "Taking you to Quorvane.");
    struct Case {
        Step step;
        std::string title;
    };
    const std::vector<Case> titles{
        {Step::welcome, "Grace Liu invited you to Quorvane."}, {Step::role, "Confirm your role"},
        {Step::identity, "Add your NPI (optional)"},            {Step::photo, "Add a profile photo"},
        {Step::phone, "Add a phone number"},                     {Step::pledge, "One rule keeps this safe."},
        {Step::verifyEmail, "Verify your email"},                {Step::password, "Secure your account"},
    };
    for (const Case& c : titles) EXPECT_EQ(inviteStepTitle(c.step, &club), c.title) << c.step.name();
    EXPECT_EQ(inviteStepAnnouncement(3, 8, Step::phone, &club), "Step 4 of 8. Add a phone number");
}

}  // namespace
}  // namespace quorvane
