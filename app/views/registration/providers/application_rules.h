#pragma once
// The wizard's rules over one application state: whether the shown step may
// be left forward, the sentence that says why not, the words for a refused
// application, and the application's answers as the waiting list takes them.
#include <optional>
#include <string>

#include "app/services/waitlist/waitlist_service.h"
#include "app/views/registration/providers/application_state.h"

namespace quorvane {

class ApplicationRules {
public:
    static bool validateCurrentStep(const ApplicationState& s);
    // Nothing when the step may be left; else the first reason.
    static std::optional<std::string> currentStepBlocker(const ApplicationState& s);
    // Every step the type brings, with the terms accepted.
    static bool validateAllSteps(const ApplicationState& s);
    static std::string submitFailureMessage(const WaitlistApplicationResponse& response);
    static WaitlistApplicationForm applicationForm(const ApplicationState& s, const std::string& profilePhotoId);

    // The address's domain ends ".edu", in any letter case.
    static bool isEduEmail(const std::string& email);
    // A school address asks for a personal one as well.
    static bool isSecondaryEmailRequired(const ApplicationState& s);
    static int reviewStep(ProfileType type);

    static constexpr const char* kEduRequired = "Dental students and residents must use a .edu email address";
    static constexpr const char* kEmailRegistered = "This email is already registered";
    static constexpr const char* kSubmitFallback = "Couldn't submit your application. Please try again.";
    static constexpr const char* kIncomplete = "Please complete all required fields";
    static constexpr const char* kNpiUnavailable = "Unable to validate NPI. Please try again.";
    static constexpr const char* kNpiOnAccount =
        "This NPI is already on a Quorvane account. Sign in or reset your password.";
};

}  // namespace quorvane
