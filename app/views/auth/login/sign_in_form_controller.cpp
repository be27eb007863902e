#include "app/views/auth/login/sign_in_form_controller.h"

#include "app/config/root/root_providers.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/error_reporting/sign_in_failure.h"
#include "app/utils/input_validators.h"
#include "app/utils/storage.h"
#include "app/utils/unicode_text.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

std::shared_ptr<SignInFormController> SignInFormController::create(platform::ProviderContainer& container,
                                                                   std::function<void()> onSuccess) {
    auto controller =
        std::shared_ptr<SignInFormController>(new SignInFormController(container, std::move(onSuccess)));
    std::weak_ptr<SignInFormController> weak = controller;
    controller->authState_ = platform::listen(
        container, authControllerProvider,
        [weak](const AuthControllerState*, const AuthControllerState& next) {
            auto self = weak.lock();
            if (!self) return;
            self->authLoading_ = next.isLoading();
            self->changed();
        },
        false);
    try {
        // A sign-in that succeeded leaves the state loading until its page
        // goes; a sign-in page shown again before that (a sign-out right
        // after the sign-in) takes the same controller over. Only a sign-in
        // still running makes a new form busy: else its button stays off
        // and a submit sends nothing.
        controller->authLoading_ = platform::read(container, authControllerProvider).isLoading() &&
                                   platform::notifier(container, authControllerProvider)->signInRunning();
    } catch (...) {
        controller->authLoading_ = false;
    }
    return controller;
}

SignInFormController::SignInFormController(platform::ProviderContainer& container, std::function<void()> onSuccess)
    : container_(container), onSuccess_(std::move(onSuccess)) {}

SignInFormController::~SignInFormController() { authState_.close(); }

std::optional<std::string> SignInFormController::emailError(const std::string& email) {
    return InputValidators::emailValidator(email);
}

std::optional<std::string> SignInFormController::passwordError(const std::string& password) {
    if (password.empty()) return std::string(kPasswordRequired);
    return std::nullopt;
}

bool SignInFormController::busy() const { return submitting_ || authLoading_; }

std::string SignInFormController::submitLabel() const { return busy() ? "Signing in..." : "Sign in"; }

void SignInFormController::unmount() {
    lifetime_.end();
    onChanged = nullptr;
    authState_.close();
}

void SignInFormController::changed() {
    if (lifetime_.alive() && onChanged) onChanged();
}

std::optional<std::string> SignInFormController::rememberedEmail() const {
    try {
        auto prefs = platform::read(container_, sharedPreferencesProvider);
        if (!prefs) return std::nullopt;
        return readLastSignInEmail(*prefs);
    } catch (...) {
        return std::nullopt;
    }
}

platform::Future<void> SignInFormController::submit(std::string email, std::string password) {
    auto self = shared_from_this();
    if (submitting_) co_return;
    if (emailError(email) || passwordError(password)) {
        validateOnChange_ = true;
        errorMessage_.reset();
        changed();
        co_return;
    }
    platform::bestEffort("ui event", [&] {
        SentryService::instance().captureUIEvent("LoginButtonPressed");
    });
    submitting_ = true;
    errorMessage_.reset();
    changed();

    std::shared_ptr<platform::Preferences> prefs;
    try {
        prefs = platform::read(container_, sharedPreferencesProvider);
    } catch (...) {
        prefs.reset();
    }
    const std::string trimmedEmail = text::trim(email);
    auto alive = lifetime_.token();
    std::exception_ptr caught;
    try {
        auto controller = platform::notifier(container_, authControllerProvider);
        platform::Future<void> signedIn = controller->login(trimmedEmail, text::trim(password));
        co_await std::move(signedIn);
    } catch (...) {
        caught = std::current_exception();
    }

    if (!alive) {
        if (!caught && prefs) storeLastSignInEmail(*prefs, trimmedEmail);
        co_return;
    }
    std::exception_ptr failure = caught;
    if (!failure) {
        try {
            const AuthControllerState& state = platform::read(container_, authControllerProvider);
            if (state.hasError()) failure = state.error();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        submitting_ = false;
        auto* signIn = platform::errorAs<SignInFailure>(failure);
        errorMessage_ = signIn ? signIn->userMessage() : kSignInDefault;
        changed();
        co_return;
    }
    // The form stays busy: the signed-in pages replace it.
    if (prefs) storeLastSignInEmail(*prefs, trimmedEmail);
    if (onSuccess_) onSuccess_();
}

}  // namespace quorvane
