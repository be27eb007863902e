#include "app/views/auth/invite_registration/invite_registration_views.h"

#include "app/utils/unicode_text.h"
#include "app/views/auth/invite_registration/invite_registration_policy.h"

namespace quorvane {

namespace {

bool inviteViewAccepted(const InviteModel* invite) {
    return invite && (invite->status == InviteStatus::accepted || invite->accepted);
}

bool inviteViewWithdrawn(std::optional<InviteStatus> status) {
    return status == InviteStatus::cancelled || status == InviteStatus::declined;
}

}  // namespace

InviteRegistrationView chooseInviteRegistrationView(const InviteRegistrationViewInputs& in) {
    if (in.loading) return InviteRegistrationView::loading;
    if (in.signingIn) return InviteRegistrationView::signingIn;
    if (in.success) return InviteRegistrationView::success;
    if (in.lookupFailed) return InviteRegistrationView::lookupFailed;
    if (in.invite && !in.deadStatus && !inviteViewAccepted(in.invite) &&
        !inviteViewWithdrawn(in.invite->status) && !in.invite->isExpired())
        return in.accountExists ? InviteRegistrationView::existingAccount : InviteRegistrationView::steps;
    return InviteRegistrationView::error;
}

InviteErrorViewCopy inviteErrorViewCopy(const InviteModel* invite, std::optional<InviteStatus> deadStatus,
                                        const std::optional<std::string>& stepError) {
    if (inviteViewAccepted(invite) || deadStatus == InviteStatus::accepted)
        return {"Invitation Already Accepted", "This invitation has already been used. Please sign in.",
                InviteErrorIcon::checkMark, InviteErrorTone::success};
    if ((invite && inviteViewWithdrawn(invite->status)) || inviteViewWithdrawn(deadStatus))
        return {"Invitation Cancelled", "This invitation is no longer available. Ask your inviter to send a new one.",
                InviteErrorIcon::cancel, InviteErrorTone::warning};
    if ((invite && invite->isExpired()) || deadStatus == InviteStatus::expired)
        return {"Invitation Expired", "This invitation is no longer valid. Ask your inviter to resend the invitation.",
                InviteErrorIcon::clock, InviteErrorTone::warning};
    return {"Invalid Invitation", stepError ? *stepError : std::string("This invitation is invalid or expired."),
            InviteErrorIcon::error, InviteErrorTone::warning};
}

std::string inviteSigningInMessage(const InviteModel* invite) {
    const std::string name = invite && invite->contextName ? text::trim(*invite->contextName) : std::string();
    return "Taking you to " + (name.empty() ? std::string("Quorvane") : name) + ".";
}

std::string inviteStepTitle(InviteOnboardingStep step, const InviteModel* invite) {
    switch (step) {
        case InviteOnboardingStep::welcome: return inviteWelcomeHeadline(invite);
        case InviteOnboardingStep::role: return "Confirm your role";
        case InviteOnboardingStep::identity: return inviteIdentityCopy(invite).title;
        case InviteOnboardingStep::photo: return "Add a profile photo";
        case InviteOnboardingStep::phone: return "Add a phone number";
        case InviteOnboardingStep::pledge: return "One rule keeps this safe.";
        case InviteOnboardingStep::verifyEmail: return "Verify your email";
        case InviteOnboardingStep::password: return "Secure your account";
    }
    return {};
}

std::string inviteStepAnnouncement(int position, int count, InviteOnboardingStep step, const InviteModel* invite) {
    return "Step " + std::to_string(position + 1) + " of " + std::to_string(count) + ". " + inviteStepTitle(step, invite);
}

}  // namespace quorvane
