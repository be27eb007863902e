#pragma once
// The sign-in routes: the password pages, account activation and the
// sign-in page's location.
#include <string>

#include "app/config/router/records/route_record.h"

namespace quorvane {

// The signed-out router's sign-in pages whose pages the sign-in area brings.
struct AuthRouteNames {
    static constexpr const char* socialNoAccount = "social-no-account";
    static constexpr const char* resetPassword = "reset-password";
    static constexpr const char* activateAccount = "activate-account";
};

struct AuthedPasswordResetPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "authed-reset-password";
    std::string correspondenceId;
    QV_ROUTE_COMMON(AuthedPasswordResetPageRoute);
};

struct ChangePasswordPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "change-password";
    QV_ROUTE_COMMON(ChangePasswordPageRoute);
};

struct ActivateAccountPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "activate";
    std::string token;
    QV_ROUTE_COMMON(ActivateAccountPageRoute);
};

// The sign-in page of the signed-out router, which builds it.
struct LoginPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "login";
    std::string location() const override;
};

}  // namespace quorvane
