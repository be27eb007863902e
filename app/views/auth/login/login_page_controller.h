#pragma once
// What the login page decides, free of widgets: the destination banner, and
// the apply section's state with its debounced e-mail availability check.
// The page mirrors its applicant e-mail field into it and redraws on
// `onChanged`.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/views/auth/login/profile_type.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class Preferences;
}

namespace quorvane {

class WaitlistService;

struct LoginPageArgs {
    // The query parameter "intendedRoute" of "/login".
    std::optional<std::string> intendedRoute;
    // "password_reset_success" equals "true".
    bool passwordResetSuccess = false;
    // An outside application's authorize request waits for this sign-in.
    bool pendingAuthorize = false;
};

class LoginPageController : public std::enable_shared_from_this<LoginPageController> {
public:
    static constexpr platform::Duration kDebounce = std::chrono::milliseconds(800);
    static constexpr const char* kAlreadyRegistered = "This email is already registered";
    static constexpr const char* kEduRequired = "Dental students and residents must use a .edu email address";

    static std::shared_ptr<LoginPageController> create(LoginPageArgs args, std::shared_ptr<WaitlistService> waitlist);
    ~LoginPageController();

    // Page start: reads the destination label (only with an intended route)
    // and removes its entry. Without preferences the label stays empty.
    void start(platform::Preferences* preferences);
    // Page end: the debounce timer goes and late answers are dropped.
    void dispose();

    // Run after every change of the apply section's state.
    std::function<void()> onChanged;

    // -- destination banner ---------------------------------------------------
    bool hasIntendedRoute() const;
    bool isSignInFirstVisit() const;
    std::string bannerLine() const;
    const std::optional<std::string>& destinationLabel() const { return destinationLabel_; }

    // -- apply section ----------------------------------------------------------
    // The field's text changed: a debounced check.
    void setApplicantEmail(std::string text);
    // Enter in the field: an immediate check.
    void submitApplicantEmail();
    void selectProfileType(ProfileType type);
    void setTermsAccepted(bool accepted);

    // The field's own validator (shown when it loses focus).
    std::optional<std::string> applicantEmailError(const std::string& text) const;
    bool isFormValid() const;
    // Shown under the button while `applyStarted`; none when nothing blocks
    // or the error box already explains it.
    std::optional<std::string> applyBlocker() const;
    bool applyStarted() const;
    // "/apply?profileType=<name>&termsAccepted=true" (only while valid).
    std::string applyLocation() const;
    std::string trimmedEmail() const;

    const std::string& applicantEmail() const { return applicantEmail_; }
    const std::optional<ProfileType>& profileType() const { return profileType_; }
    bool termsAccepted() const { return termsAccepted_; }
    bool checking() const { return checking_; }
    const std::optional<std::string>& availabilityMessage() const { return availabilityMessage_; }
    bool emailAvailable() const { return emailAvailable_; }
    bool debouncePending() const;

    // Runs the check now (what the timer runs).
    platform::Future<void> checkEmailAvailability();

private:
    LoginPageController(LoginPageArgs args, std::shared_ptr<WaitlistService> waitlist);
    void checkEmailAvailabilityDebounced();
    void changed();

    LoginPageArgs args_;
    std::shared_ptr<WaitlistService> waitlist_;
    std::optional<std::string> destinationLabel_;
    std::string applicantEmail_;
    std::optional<ProfileType> profileType_;
    bool termsAccepted_ = false;
    bool checking_ = false;
    std::optional<std::string> availabilityMessage_;
    bool emailAvailable_ = true;
    platform::TimerHandle debounce_;
    // Ends at dispose().
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
