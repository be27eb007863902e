#pragma once
// What the sign-in form does, free of widgets: validation, the submit with
// its busy state, the error text, and what happens after a success. The
// controller outlives its form while a sign-in runs, so a success still
// remembers the e-mail after the form went away.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class SignInFormController : public std::enable_shared_from_this<SignInFormController> {
public:
    static constexpr const char* kSignInDefault =
        "We could not sign you in. Check your email and password, then try again.";
    static constexpr const char* kPasswordRequired = "Please enter your password";

    // `onSuccess` runs after a successful sign-in while the form is mounted.
    static std::shared_ptr<SignInFormController> create(platform::ProviderContainer& container,
                                                        std::function<void()> onSuccess = {});
    ~SignInFormController();

    static std::optional<std::string> emailError(const std::string& email);
    static std::optional<std::string> passwordError(const std::string& password);

    // Submits the form. A second submit while one runs does nothing; a form
    // that fails validation switches to validating on every change.
    platform::Future<void> submit(std::string email, std::string password);

    // The form went away: no more redraws or success callback.
    void unmount();
    bool mounted() const { return lifetime_.alive(); }

    // Busy while submitting or while the sign-in controller is loading; the
    // form then ignores pointer input and Enter in the password field.
    bool busy() const;
    bool submitting() const { return submitting_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    bool validateOnChange() const { return validateOnChange_; }
    // "Sign in", or "Signing in..." while busy.
    std::string submitLabel() const;

    // Run after every change of what the form shows.
    std::function<void()> onChanged;

    // The e-mail remembered from the last successful sign-in, trimmed.
    std::optional<std::string> rememberedEmail() const;

private:
    SignInFormController(platform::ProviderContainer& container, std::function<void()> onSuccess);
    void changed();

    platform::ProviderContainer& container_;
    std::function<void()> onSuccess_;
    platform::ProviderSubscription authState_;
    bool authLoading_ = false;
    bool submitting_ = false;
    bool validateOnChange_ = false;
    std::optional<std::string> errorMessage_;
    // Ends at unmount().
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
