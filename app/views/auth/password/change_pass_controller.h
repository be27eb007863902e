#pragma once
// The password change of a signed-in member: the new password goes to the
// user repository, then the member signs in again with it so the device
// keeps a valid session; when that fails the member is signed out and told
// to sign in with the new password.
#include <memory>
#include <string>

#include "platform/async/future.h"
#include "platform/state/async_value.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

// Data false at start and after a change that ended in a sign-out, loading
// while one runs, data true once the member stayed signed in, error after
// a failure.
using ChangePassState = platform::AsyncValue<bool>;

class ChangePassController : public platform::Notifier<ChangePassState> {
public:
    ChangePassState build() override { return ChangePassState::data(false); }
    // Reports only through the state. The passwords are never logged.
    platform::Future<void> changePass(std::string currentPassword, std::string newPassword);

private:
    platform::Future<bool> signInAgain(std::string email, std::string password);
};

extern const platform::NotifierProvider<ChangePassController> changePassControllerProvider;

// Said on the sign-in page after a change whose second sign-in failed.
inline constexpr const char* kSignInWithNewPasswordMessage = "Password changed. Sign in with your new password.";

}  // namespace quorvane
