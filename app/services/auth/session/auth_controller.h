#pragma once
// The sign-in controller behind the sign-in form, the activation page, the
// password change and the automatic sign-in after an invitation: it signs
// in, turns the result into a stored session, loads the member, resets the
// session-scoped state and flips the session state to authenticated.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/services/auth/session/auth_result.h"
#include "app/services/auth/social/social_auth.h"
#include "platform/async/future.h"
#include "platform/state/notifier_provider.h"

namespace platform {
class Preferences;
}

namespace quorvane {

struct UserModel;
class AuthRepository;

// Loads a member by id; none when the backend has no such member (yet).
using MemberFetcher = std::function<platform::Future<std::optional<UserModel>>(std::string memberId)>;
// Over the user repository's getUserById; defined beside the repository
// (repositories/user/member_fetcher_provider.cpp), so the session names none.
extern const platform::Provider<MemberFetcher> memberFetcherProvider;

// The preference that holds the member's reset-password flag.
inline constexpr const char* kResetPassKey = "AUTHENTICATED_USER_RESET_PASS";
// Shown when the keyring did not take the credentials in time.
inline constexpr const char* kMemoryOnlySessionMessage =
    "Your keyring did not answer, so this sign-in is kept only until Quorvane closes.";

// Makes the session of `result` current. On failure the credentials this
// sign-in wrote are put back as they were (values others changed meanwhile
// stay), the displaced-session latch is restored, and the failure is raised.
platform::Future<void> establishSession(platform::ProviderContainer& container, AuthResult result,
                                        MemberFetcher fetchMember);

// Stashes the route of a pending tapped notification, within about
// the steps' pendingPushTapTimeout; a late answer is dropped. Never fails.
platform::Future<void> resolvePendingPushTapBounded(platform::ProviderContainer& container,
                                                    std::shared_ptr<platform::Preferences> store,
                                                    std::optional<std::string> accessToken);
// Increases when a pending-tap resolution ran out of time.
std::uint64_t pushTapGeneration();

// Idle, loading or failed with the error.
using AuthControllerState = platform::AsyncValue<std::monostate>;

class AuthController : public platform::Notifier<AuthControllerState>,
                       public std::enable_shared_from_this<AuthController> {
public:
    AuthControllerState build() override;

    // Never throws; afterwards the state carries an error exactly when the
    // sign-in failed. After success the state stays loading: the sign-in
    // page goes away with the session state.
    platform::Future<void> login(std::string email, std::string password);
    // Throws when the sign-in did not succeed; the state is not touched.
    platform::Future<void> reauthenticate(std::string email, std::string password);
    // Sign-in with an outside account, or with the link token of an earlier
    // "no_account" answer: the outcome, or none after an unexpected error
    // (the state then fails with it; a refusal fails it with
    // SocialSignInFailed). Built with the outside-account area.
    platform::Future<std::optional<SocialAuthOutcome>> loginWithSocial(SocialCredential credential);
    platform::Future<std::optional<SocialAuthOutcome>> loginWithSocialLinkToken(std::string linkToken);
    // A sign-in of this controller is under way. The loading state a
    // successful one leaves is no sign-in running: a form mounted after it
    // (the page it was meant for went later than the session) is not busy.
    bool signInRunning() const { return running_ > 0; }

private:
    // Counts a sign-in for as long as it runs.
    struct Running {
        explicit Running(int& n) : count(n) { ++count; }
        ~Running() { --count; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        int& count;
    };
    platform::Future<std::optional<SocialAuthOutcome>> socialSignIn(platform::Future<SocialAuthOutcome> exchange);

    std::shared_ptr<AuthRepository> authRepository_;
    MemberFetcher userRepository_;
    std::shared_ptr<platform::Preferences> sharedPref_;
    int running_ = 0;
};

extern const platform::NotifierProvider<AuthController> authControllerProvider;

}  // namespace quorvane
