// The sign-in controller's outside-account entry points.
#include "app/models/user/user_model.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/sentry/stack_trace.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;

Future<std::optional<SocialAuthOutcome>> AuthController::loginWithSocial(SocialCredential credential) {
    auto repository = ref().read(socialAuthRepositoryProvider);
    // No Google photo offer here: nothing signs in with Google on the desktop.
    return socialSignIn(repository->signIn(std::move(credential)));
}

Future<std::optional<SocialAuthOutcome>> AuthController::loginWithSocialLinkToken(std::string linkToken) {
    auto repository = ref().read(socialAuthRepositoryProvider);
    return socialSignIn(repository->signInWithLinkToken(std::move(linkToken)));
}

Future<std::optional<SocialAuthOutcome>> AuthController::socialSignIn(Future<SocialAuthOutcome> exchange) {
    auto self = shared_from_this();
    Running running(running_);
    platform::ProviderContainer& container = ref().container();
    setState(AuthControllerState::loading());
    std::exception_ptr failure;
    try {
        SocialAuthOutcome outcome = co_await std::move(exchange);
        if (auto* signedIn = std::get_if<SocialAuthSignedIn>(&outcome)) {
            PendingSocialLink::clear();
            Future<void> push = platform::settled("push sign-in", [&] {
                return sessionStepsOf(container)->pushLogin(signedIn->result.authenticatedUserId, std::nullopt);
            });
            co_await std::move(push);
            Future<void> established = establishSession(container, signedIn->result, userRepository_);
            co_await std::move(established);
            if (mounted()) setState(AuthControllerState::data(std::monostate{}));
        } else if (std::holds_alternative<SocialAuthNoAccount>(outcome)) {
            if (mounted()) setState(AuthControllerState::data(std::monostate{}));
        } else {
            const auto& refused = std::get<SocialAuthFailure>(outcome);
            if (mounted())
                setState(AuthControllerState::error(std::make_exception_ptr(SocialSignInFailed(refused.message))));
        }
        co_return outcome;
    } catch (...) {
        failure = std::current_exception();
    }
    platform::bestEffort("social sign-in failure report", [&] {
        SentryService::instance().captureException(
            std::make_exception_ptr(
                std::runtime_error("[AuthController] - loginWithSocial - Error: " + platform::describeError(failure))),
            reportHint("AuthController", "loginWithSocial()"), platform::sentry::captureStackTrace());
    });
    if (mounted()) setState(AuthControllerState::error(failure));
    co_return std::nullopt;
}

}  // namespace quorvane
