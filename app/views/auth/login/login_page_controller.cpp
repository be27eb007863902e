#include "app/views/auth/login/login_page_controller.h"

#include "app/services/waitlist/waitlist_service.h"
#include "app/utils/input_validators.h"
#include "app/utils/storage.h"
#include "app/utils/unicode_text.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"

namespace quorvane {

namespace {

bool endsWithEdu(const std::string& s) { return s.size() >= 4 && s.compare(s.size() - 4, 4, ".edu") == 0; }

}  // namespace

std::shared_ptr<LoginPageController> LoginPageController::create(LoginPageArgs args,
                                                                 std::shared_ptr<WaitlistService> waitlist) {
    return std::shared_ptr<LoginPageController>(new LoginPageController(std::move(args), std::move(waitlist)));
}

LoginPageController::LoginPageController(LoginPageArgs args, std::shared_ptr<WaitlistService> waitlist)
    : args_(std::move(args)), waitlist_(std::move(waitlist)) {}

LoginPageController::~LoginPageController() { debounce_.cancel(); }

void LoginPageController::start(platform::Preferences* preferences) {
    if (!hasIntendedRoute() || !preferences) return;
    try {
        destinationLabel_ = readIntendedDestinationLabel(*preferences, *args_.intendedRoute);
        clearIntendedDestinationLabel(*preferences);
    } catch (...) {
        destinationLabel_.reset();
    }
}

void LoginPageController::dispose() {
    lifetime_.end();
    debounce_.cancel();
    onChanged = nullptr;
}

bool LoginPageController::hasIntendedRoute() const {
    return args_.intendedRoute && !args_.intendedRoute->empty() && *args_.intendedRoute != "/";
}

bool LoginPageController::isSignInFirstVisit() const { return hasIntendedRoute() || args_.pendingAuthorize; }

std::string LoginPageController::bannerLine() const {
    if (args_.pendingAuthorize) return "Sign in to finish connecting an app to your account.";
    return signInDestinationLine(destinationLabel_);
}

void LoginPageController::changed() {
    if (onChanged) onChanged();
}

std::string LoginPageController::trimmedEmail() const { return text::trim(applicantEmail_); }

void LoginPageController::setApplicantEmail(std::string text) {
    if (text == applicantEmail_) return;
    applicantEmail_ = std::move(text);
    checkEmailAvailabilityDebounced();
    changed();
}

void LoginPageController::submitApplicantEmail() {
    debounce_.cancel();
    checkEmailAvailability().ignore();
}

void LoginPageController::selectProfileType(ProfileType type) {
    profileType_ = type;
    if (!applicantEmail_.empty()) checkEmailAvailabilityDebounced();
    changed();
}

void LoginPageController::setTermsAccepted(bool accepted) {
    if (accepted == termsAccepted_) return;
    termsAccepted_ = accepted;
    changed();
}

bool LoginPageController::debouncePending() const { return debounce_.isActive(); }

void LoginPageController::checkEmailAvailabilityDebounced() {
    debounce_.cancel();
    std::weak_ptr<LoginPageController> weak = weak_from_this();
    debounce_ = platform::EventLoop::current().postDelayed(kDebounce, [weak] {
        if (auto self = weak.lock(); self && self->lifetime_.alive()) self->checkEmailAvailability().ignore();
    });
}

platform::Future<void> LoginPageController::checkEmailAvailability() {
    auto self = shared_from_this();
    const std::string e = trimmedEmail();
    if (e.empty()) {
        availabilityMessage_.reset();
        emailAvailable_ = true;
        checking_ = false;
        changed();
        co_return;
    }
    if (auto message = InputValidators::emailValidator(e)) {
        availabilityMessage_ = message;
        emailAvailable_ = false;
        checking_ = false;
        changed();
        co_return;
    }
    if (profileType_ && needsEduEmail(*profileType_) && !endsWithEdu(e)) {
        availabilityMessage_ = kEduRequired;
        emailAvailable_ = false;
        checking_ = false;
        changed();
        co_return;
    }
    checking_ = true;
    availabilityMessage_.reset();
    emailAvailable_ = false;
    changed();
    std::optional<bool> available;
    auto alive = lifetime_.token();
    try {
        platform::Future<bool> answer = waitlist_->checkEmailAvailability(e);
        available = co_await std::move(answer);
    } catch (...) {
        // A check that could not run never blocks the application.
        platform::noteIgnoredFailure("email availability check", std::current_exception());
    }
    // An answer for an older text is dropped: the later check settles it.
    if (!alive || trimmedEmail() != e) co_return;
    checking_ = false;
    emailAvailable_ = available.value_or(true);
    if (emailAvailable_)
        availabilityMessage_.reset();
    else
        availabilityMessage_ = kAlreadyRegistered;
    changed();
}

std::optional<std::string> LoginPageController::applicantEmailError(const std::string& value) const {
    if (auto message = InputValidators::emailValidator(value)) return message;
    std::string trimmed = text::trim(value);
    if (profileType_ && needsEduEmail(*profileType_) && !trimmed.empty() && !endsWithEdu(trimmed))
        return std::string(kEduRequired);
    return std::nullopt;
}

bool LoginPageController::isFormValid() const {
    const std::string e = trimmedEmail();
    if (!profileType_ || !termsAccepted_ || e.empty()) return false;
    if (InputValidators::emailValidator(e)) return false;
    if (needsEduEmail(*profileType_) && !endsWithEdu(e)) return false;
    return !checking_ && emailAvailable_ && !availabilityMessage_;
}

std::optional<std::string> LoginPageController::applyBlocker() const {
    const std::string e = trimmedEmail();
    if (!profileType_) return std::string("Choose your professional type to continue.");
    if (e.empty()) return std::string("Enter your email address to continue.");
    if (checking_) return std::string("Checking your email address...");
    if (!availabilityMessage_) {
        if (InputValidators::emailValidator(e)) return std::string("Enter a valid email address to continue.");
        if (needsEduEmail(*profileType_) && !endsWithEdu(e))
            return std::string("Students and residents need a .edu email address.");
        if (!termsAccepted_) return std::string("Agree to the Terms of Service and Privacy Policy to continue.");
    }
    return std::nullopt;
}

bool LoginPageController::applyStarted() const { return profileType_ || termsAccepted_ || !trimmedEmail().empty(); }

std::string LoginPageController::applyLocation() const {
    return "/apply?profileType=" + profileTypeName(profileType_.value_or(ProfileType::dentalStudent)) +
           "&termsAccepted=true";
}

}  // namespace quorvane
