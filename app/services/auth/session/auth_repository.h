#pragma once
// The authentication backend: password sign-in, revoking the refresh token
// at sign-out and asking for a password-reset e-mail.
#include <memory>
#include <optional>
#include <string>

#include "app/api/api_config.h"
#include "app/services/auth/session/auth_result.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Vexo;
}

namespace quorvane {

struct SessionSteps;

class AuthRepository {
public:
    virtual ~AuthRepository() = default;
    // None when the answer was unusable; throws SignInFailure when refused.
    virtual platform::Future<std::optional<AuthResult>> signIn(std::string email, std::string password) = 0;
    // Always true: a failed revoke is reported, never raised.
    virtual platform::Future<bool> signOut(std::optional<std::string> refreshToken) = 0;
    // False on any failure.
    virtual platform::Future<bool> sendPassResetEmail(std::string email) = 0;
};

// Its calls keep it alive until they answer.
class AuthRepositoryImpl final : public AuthRepository, public std::enable_shared_from_this<AuthRepositoryImpl> {
public:
    // `sso` is the shared REST client of the sign-on base; revokes and reset
    // e-mails go through a public client of its own, without the session.
    // The push log-in and log-out are those of `steps` (the defaults when none).
    AuthRepositoryImpl(std::shared_ptr<platform::Vexo> sso, ApiConfig config = apiConfig(),
                       std::shared_ptr<const SessionSteps> steps = nullptr);

    platform::Future<std::optional<AuthResult>> signIn(std::string email, std::string password) override;
    platform::Future<bool> signOut(std::optional<std::string> refreshToken) override;
    platform::Future<bool> sendPassResetEmail(std::string email) override;

private:
    std::shared_ptr<platform::Vexo> sso_;
    std::shared_ptr<platform::Vexo> publicSso_;
    ApiConfig config_;
    std::shared_ptr<const SessionSteps> steps_;
};

// Auto-disposed; over the shared client of the sign-on base URL.
extern const platform::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;
// The key of sendPassResetEmailProvider: members are equal when their
// addresses are, and named by the bare address.
struct PassResetAddress {
    std::string email;
    auto operator<=>(const PassResetAddress&) const = default;
};
inline std::string toProviderArgText(const PassResetAddress& a) { return a.email; }

// One member per e-mail address: sendPassResetEmail of the watched repository.
extern const platform::FutureProviderFamily<bool, PassResetAddress> sendPassResetEmailProvider;

}  // namespace quorvane
