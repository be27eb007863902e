#pragma once
// The registration's last step: every earlier step checked again, one
// request that creates the account and accepts the invitation, then the
// automatic sign-in, or the page's "account created" view, and every
// refusal turned into its next screen. The work after the answer runs on
// the provider container, so it finishes when the page has gone.
#include <memory>

#include "app/repositories/invite/invite_repository.h"
#include "platform/async/future.h"

namespace quorvane {

class InviteRegistrationController;

inline constexpr const char* kInviteRegisterFailedText = "Something went wrong on our side. Try again in a minute.";
inline constexpr const char* kInviteNoEmailText = "Unable to register: invite email not found";

// The phone as it is sent: its international form when it passes the check
// (as typed when it has none), else empty.
std::string inviteRegistrationPhone(const std::string& typed);

class InviteRegisterSubmit {
public:
    explicit InviteRegisterSubmit(InviteRegistrationController& controller) : controller_(controller) {}
    // Does nothing while a registration or its sign-in runs.
    platform::Future<void> registerAccount();
    // The request's values from the page's fields.
    InviteRegistration values() const;

private:
    InviteRegistrationController& controller_;
};

}  // namespace quorvane
