#pragma once
// What the registration page shows, as pure choices of the controller's
// flags: which view, the words of the error and signing-in views, and each
// step's title and announcement.
#include <optional>
#include <string>

#include "app/repositories/invite/invite_model.h"
#include "app/views/auth/onboarding/invite_onboarding_state.h"

namespace quorvane {

enum class InviteRegistrationView { loading, signingIn, success, lookupFailed, existingAccount, steps, error };

struct InviteRegistrationViewInputs {
    bool loading = false;
    bool signingIn = false;
    bool success = false;
    bool lookupFailed = false;
    bool accountExists = false;
    const InviteModel* invite = nullptr;
    std::optional<InviteStatus> deadStatus;
};

// The first that applies: loading, signing in, success, lookup failed, then
// the steps (or the existing account) for a live invitation, else the error.
InviteRegistrationView chooseInviteRegistrationView(const InviteRegistrationViewInputs& in);

enum class InviteErrorTone { success, warning };
enum class InviteErrorIcon { checkMark, cancel, clock, error };

struct InviteErrorViewCopy {
    std::string title;
    std::string message;
    InviteErrorIcon icon = InviteErrorIcon::error;
    InviteErrorTone tone = InviteErrorTone::warning;
    bool operator==(const InviteErrorViewCopy&) const = default;
};
InviteErrorViewCopy inviteErrorViewCopy(const InviteModel* invite, std::optional<InviteStatus> deadStatus,
                                        const std::optional<std::string>& stepError);

// "Taking you to <space>." or "Taking you to Quorvane.".
std::string inviteSigningInMessage(const InviteModel* invite);

std::string inviteStepTitle(InviteOnboardingStep step, const InviteModel* invite);
// "Step <n> of <count>. <title>".
std::string inviteStepAnnouncement(int position, int count, InviteOnboardingStep step, const InviteModel* invite);

}  // namespace quorvane
