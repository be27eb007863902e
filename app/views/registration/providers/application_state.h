#pragma once
// Everything the applicant has entered on the apply-for-access wizard, what
// the NPI registry gave, and every check in flight, as one value replaced
// whole on each change.
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/dental_schools/dental_school_model.h"
#include "app/models/enums/dental_interest.h"
#include "app/models/enums/invite_faculty_title.h"
#include "app/models/enums/job_position.h"
#include "app/models/enums/residency_program.h"
#include "app/models/location/user_location_model.h"
#include "app/models/practice/practice_relation_type.h"
#include "app/services/npi/npi_provider_info.h"
#include "app/views/auth/login/profile_type.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct ApplicationState {
    int currentStep = 0;
    std::optional<ProfileType> profileType;
    std::optional<std::string> profileImageFile;
    std::string email;
    std::string secondaryEmail;
    std::string firstName;
    std::string lastName;
    std::string preferredFirstName;
    std::string phone;
    bool termsAccepted = false;
    JobPosition position = JobPosition::other;
    std::string npiNumber;
    std::string credentials;
    std::string licenseNumber;
    std::string licenseState;
    std::vector<ProfessionalLicense> licenses;
    bool practiceOwner = false;
    bool associate = false;
    bool programDirector = false;
    bool researcher = false;
    bool facultyMember = false;
    bool isFaculty = false;
    std::optional<DentalSchoolModel> facultyDentalSchool;
    std::optional<InviteFacultyTitle> facultyTitle;
    std::optional<std::string> department;
    bool facultyIsPrimary = false;
    std::optional<platform::DateTime> facultyStartDate;
    std::optional<platform::DateTime> facultyEndDate;
    bool facultyIsCurrent = true;
    std::optional<DentalSchoolModel> dentalSchool;
    std::optional<int> graduationYear;
    std::optional<ResidencyProgram> residencyProgram;
    std::optional<int> residencyGraduationYear;
    std::vector<ResidencyProgram> additionalResidencyPrograms;
    std::map<ResidencyProgram, int> additionalResidencyGraduationYears;
    std::vector<DentalInterest> selectedInterests;
    std::optional<JobPosition> detectedSpecialty;
    std::optional<std::vector<ResidencyProgram>> filteredResidencyPrograms;
    std::string practiceName;
    std::string practiceLocation;
    std::string yearsInPractice;
    std::vector<NPIPracticeLocation> practiceLocations;
    std::optional<int> selectedPracticeLocationIndex;  // -1: the mailing address
    std::optional<NPIPracticeLocation> primaryMailingAddress;
    std::vector<int> selectedPracticeLocationIndices;
    std::map<int, PracticeRelationType> locationRoleAssignments;
    std::map<int, bool> locationTemporalStatus;
    std::map<int, std::optional<platform::DateTime>> locationStartDates;
    std::map<int, std::optional<platform::DateTime>> locationEndDates;
    std::optional<UserLocationModel> homeAddress;
    bool homeAddressFromNPI = false;
    std::optional<std::string> primaryLocationId;
    std::string city;
    std::string state;
    std::optional<nlohmann::ordered_json> enhancedPracticeData;
    std::map<int, std::map<std::string, nlohmann::ordered_json>> enhancedLocationData;
    bool isEnhancingPracticeData = false;
    std::optional<std::string> practiceEnhancementError;
    std::optional<std::string> detectedDentalSchoolDomain;
    bool emailAvailable = true;
    bool isCheckingEmail = false;
    std::optional<std::string> emailError;
    bool secondaryEmailAvailable = true;
    bool isCheckingSecondaryEmail = false;
    std::optional<std::string> secondaryEmailError;
    std::optional<std::string> npiError;
    bool isValidatingNPI = false;
    bool npiVerified = false;
    bool skipNPI = false;
    bool isSubmitting = false;
    std::optional<std::string> submitError;
    bool applicationSubmitted = false;

    // One entry per field; a missing entry keeps the field. The nine
    // clearable fields take an inner value, so `std::optional{std::nullopt}`
    // (see `cleared`) clears them while a missing entry keeps them.
    template <typename T>
    using Clearable = std::optional<std::optional<T>>;
    struct Changes {
        std::optional<int> currentStep;
        std::optional<ProfileType> profileType;
        std::optional<std::string> profileImageFile;
        std::optional<std::string> email;
        std::optional<std::string> secondaryEmail;
        std::optional<std::string> firstName;
        std::optional<std::string> lastName;
        std::optional<std::string> preferredFirstName;
        std::optional<std::string> phone;
        std::optional<bool> termsAccepted;
        std::optional<JobPosition> position;
        std::optional<std::string> npiNumber;
        std::optional<std::string> credentials;
        std::optional<std::string> licenseNumber;
        std::optional<std::string> licenseState;
        std::optional<std::vector<ProfessionalLicense>> licenses;
        std::optional<bool> practiceOwner;
        std::optional<bool> associate;
        std::optional<bool> programDirector;
        std::optional<bool> researcher;
        std::optional<bool> facultyMember;
        std::optional<bool> isFaculty;
        std::optional<DentalSchoolModel> facultyDentalSchool;
        std::optional<InviteFacultyTitle> facultyTitle;
        std::optional<std::string> department;
        std::optional<bool> facultyIsPrimary;
        Clearable<platform::DateTime> facultyStartDate;
        Clearable<platform::DateTime> facultyEndDate;
        std::optional<bool> facultyIsCurrent;
        std::optional<DentalSchoolModel> dentalSchool;
        std::optional<int> graduationYear;
        std::optional<ResidencyProgram> residencyProgram;
        std::optional<int> residencyGraduationYear;
        std::optional<std::vector<ResidencyProgram>> additionalResidencyPrograms;
        std::optional<std::map<ResidencyProgram, int>> additionalResidencyGraduationYears;
        std::optional<std::vector<DentalInterest>> selectedInterests;
        std::optional<JobPosition> detectedSpecialty;
        std::optional<std::vector<ResidencyProgram>> filteredResidencyPrograms;
        std::optional<std::string> practiceName;
        std::optional<std::string> practiceLocation;
        std::optional<std::string> yearsInPractice;
        std::optional<std::vector<NPIPracticeLocation>> practiceLocations;
        std::optional<int> selectedPracticeLocationIndex;
        std::optional<NPIPracticeLocation> primaryMailingAddress;
        std::optional<std::vector<int>> selectedPracticeLocationIndices;
        std::optional<std::map<int, PracticeRelationType>> locationRoleAssignments;
        std::optional<std::map<int, bool>> locationTemporalStatus;
        std::optional<std::map<int, std::optional<platform::DateTime>>> locationStartDates;
        std::optional<std::map<int, std::optional<platform::DateTime>>> locationEndDates;
        Clearable<UserLocationModel> homeAddress;
        std::optional<bool> homeAddressFromNPI;
        Clearable<std::string> primaryLocationId;
        std::optional<std::string> city;
        std::optional<std::string> state;
        std::optional<nlohmann::ordered_json> enhancedPracticeData;
        std::optional<std::map<int, std::map<std::string, nlohmann::ordered_json>>> enhancedLocationData;
        std::optional<bool> isEnhancingPracticeData;
        Clearable<std::string> practiceEnhancementError;
        std::optional<std::string> detectedDentalSchoolDomain;
        std::optional<bool> emailAvailable;
        std::optional<bool> isCheckingEmail;
        Clearable<std::string> emailError;
        std::optional<bool> secondaryEmailAvailable;
        std::optional<bool> isCheckingSecondaryEmail;
        Clearable<std::string> secondaryEmailError;
        Clearable<std::string> npiError;
        std::optional<bool> isValidatingNPI;
        std::optional<bool> npiVerified;
        std::optional<bool> skipNPI;
        std::optional<bool> isSubmitting;
        Clearable<std::string> submitError;
        std::optional<bool> applicationSubmitted;
    };
    ApplicationState copyWith(const Changes& changes) const;

    bool isProgramSelected(ResidencyProgram program) const;
    // The main programme first, when chosen, then the further ones.
    std::vector<ResidencyProgram> allResidencyPrograms() const;
    bool submitErrorIsAlreadyRegistered() const;
};

// The argument that clears a clearable field.
template <typename T>
inline ApplicationState::Clearable<T> cleared() {
    return std::optional<std::optional<T>>{std::in_place, std::nullopt};
}

// The "profileType" query value of the apply route: one of the four value
// names, compared exactly; anything else chooses nothing.
std::optional<ProfileType> profileTypeFromRoute(const std::string& value);

inline constexpr const char* kAlreadyRegisteredSubmitError = "You already have an account or an application.";

}  // namespace quorvane
