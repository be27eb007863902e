#pragma once
// The apply-for-access wizard's one state holder: every change the step
// pages make goes through it, with the e-mail and NPI checks (800 ms after
// the last change, stale answers dropped), the step rules and the
// submission to the waiting list.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/registration/providers/application_rules.h"
#include "app/views/registration/providers/application_state.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class EmailDomainDetectionService;
class NPIValidationService;
class WaitlistPhotoService;

// The services the wizard talks to, made once per application.
struct ApplicationServices {
    std::shared_ptr<WaitlistService> waitlist;
    std::shared_ptr<WaitlistPhotoService> photos;
    std::shared_ptr<NPIValidationService> npi;
    std::shared_ptr<EmailDomainDetectionService> emailDomains;  // may be null: no school detection
};

class ApplicationController : public platform::Notifier<ApplicationState>,
                              public std::enable_shared_from_this<ApplicationController> {
public:
    static constexpr platform::Duration kDebounce = std::chrono::milliseconds(800);

    ApplicationState build() override;

    struct BasicInfo {
        std::optional<ProfileType> profileType;
        std::optional<std::string> profileImageFile;
        std::optional<std::string> email;
        std::optional<std::string> secondaryEmail;
        std::optional<std::string> firstName;
        std::optional<std::string> lastName;
        std::optional<std::string> preferredFirstName;
        std::optional<std::string> phone;
        std::optional<bool> termsAccepted;
        std::optional<ResidencyProgram> residencyProgram;
        std::optional<bool> secondaryEmailAvailable;
        std::optional<bool> isCheckingSecondaryEmail;
        ApplicationState::Clearable<std::string> secondaryEmailError;
    };
    void updateBasicInfo(const BasicInfo& info);

    struct ProfessionalProfile {
        std::optional<JobPosition> position;
        std::optional<std::string> npiNumber;
        std::optional<std::string> credentials;
        std::optional<std::string> licenseNumber;
        std::optional<std::string> licenseState;
        std::optional<std::vector<ProfessionalLicense>> licenses;
        std::optional<bool> isFaculty;
        std::optional<DentalSchoolModel> facultyDentalSchool;
        std::optional<InviteFacultyTitle> facultyTitle;
        ApplicationState::Clearable<std::string> department;
        std::optional<bool> facultyIsPrimary;
        std::optional<platform::DateTime> facultyStartDate;
        std::optional<platform::DateTime> facultyEndDate;
        bool clearFacultyStartDate = false;
        bool clearFacultyEndDate = false;
        std::optional<bool> facultyIsCurrent;
        std::optional<DentalSchoolModel> dentalSchool;
        std::optional<int> graduationYear;
        ApplicationState::Clearable<int> residencyGraduationYear;
        std::optional<std::vector<DentalInterest>> selectedInterests;
        std::optional<std::vector<ResidencyProgram>> additionalResidencyPrograms;
        std::optional<std::map<ResidencyProgram, int>> additionalResidencyGraduationYears;
        std::optional<bool> skipNPI;
    };
    void updateProfessionalProfile(const ProfessionalProfile& profile);

    struct PracticeInfo {
        std::optional<std::string> practiceName;
        std::optional<std::string> practiceLocation;
        std::optional<std::string> yearsInPractice;
        std::optional<std::vector<NPIPracticeLocation>> practiceLocations;
        std::optional<int> selectedPracticeLocationIndex;
        std::optional<NPIPracticeLocation> primaryMailingAddress;
        std::optional<std::vector<int>> selectedPracticeLocationIndices;
        std::optional<std::map<int, PracticeRelationType>> locationRoleAssignments;
        std::optional<std::map<int, bool>> locationTemporalStatus;
        ApplicationState::Clearable<UserLocationModel> homeAddress;
        std::optional<bool> homeAddressFromNPI;
        ApplicationState::Clearable<std::string> primaryLocationId;
    };
    void updatePracticeInfo(const PracticeInfo& info);

    void updateMailingAddress(std::string city, std::string state);
    void updateEnhancedLocationData(std::map<int, std::map<std::string, nlohmann::ordered_json>> data);
    void updateDetectedSpecialtyAndFilterPrograms(JobPosition specialty);
    void updateResidencyProgramFiltering();
    void clearNPIAutoPopulatedData();

    void checkEmailAvailabilityDebounced();
    platform::Future<void> checkEmailAvailability();
    void validateNPIDebounced();
    platform::Future<void> validateNPI();
    bool emailCheckPending() const { return emailTimer_.isActive(); }
    bool npiCheckPending() const { return npiTimer_.isActive(); }

    void nextStep();
    void previousStep();
    bool validateCurrentStep() const { return ApplicationRules::validateCurrentStep(state()); }
    std::optional<std::string> currentStepBlocker() const { return ApplicationRules::currentStepBlocker(state()); }

    // Does nothing while an earlier submission is still out.
    platform::Future<void> submitApplication();

    std::vector<ResidencyProgram> getAvailableResidencyPrograms() const;
    void addAdditionalResidencyProgram(ResidencyProgram program, int year);
    void updateAdditionalResidencyGraduationYear(ResidencyProgram program, int year);
    void removeAdditionalResidencyProgram(ResidencyProgram program);

    void reset();
    void resetIfMounted();

private:
    const ApplicationServices& services();
    void filterResidencyPrograms(ApplicationState& next, std::optional<JobPosition> specialty) const;
    platform::Future<void> detectEmailDomain(std::string email);

    std::optional<ApplicationServices> services_;
    platform::TimerHandle emailTimer_;
    platform::TimerHandle npiTimer_;
};

// Kept for the application's life: the wizard page resets it when it goes.
extern const platform::NotifierProvider<ApplicationController> applicationControllerProvider;
extern const platform::Provider<std::shared_ptr<ApplicationServices>> applicationServicesProvider;

}  // namespace quorvane
