#include "app/views/registration/providers/application_state.h"

#include <algorithm>

namespace quorvane {

namespace {

template <typename T, typename C>
void keepOr(T& field, const std::optional<C>& change) {
    if (change) field = *change;
}

template <typename T>
void keepOrClear(std::optional<T>& field, const std::optional<std::optional<T>>& change) {
    if (change) field = *change;
}

}  // namespace

ApplicationState ApplicationState::copyWith(const Changes& c) const {
    ApplicationState s = *this;
    keepOr(s.currentStep, c.currentStep);
    keepOr(s.profileType, c.profileType);
    keepOr(s.profileImageFile, c.profileImageFile);
    keepOr(s.email, c.email);
    keepOr(s.secondaryEmail, c.secondaryEmail);
    keepOr(s.firstName, c.firstName);
    keepOr(s.lastName, c.lastName);
    keepOr(s.preferredFirstName, c.preferredFirstName);
    keepOr(s.phone, c.phone);
    keepOr(s.termsAccepted, c.termsAccepted);
    keepOr(s.position, c.position);
    keepOr(s.npiNumber, c.npiNumber);
    keepOr(s.credentials, c.credentials);
    keepOr(s.licenseNumber, c.licenseNumber);
    keepOr(s.licenseState, c.licenseState);
    keepOr(s.licenses, c.licenses);
    keepOr(s.practiceOwner, c.practiceOwner);
    keepOr(s.associate, c.associate);
    keepOr(s.programDirector, c.programDirector);
    keepOr(s.researcher, c.researcher);
    keepOr(s.facultyMember, c.facultyMember);
    keepOr(s.isFaculty, c.isFaculty);
    keepOr(s.facultyDentalSchool, c.facultyDentalSchool);
    keepOr(s.facultyTitle, c.facultyTitle);
    keepOr(s.department, c.department);
    keepOr(s.facultyIsPrimary, c.facultyIsPrimary);
    keepOrClear(s.facultyStartDate, c.facultyStartDate);
    keepOrClear(s.facultyEndDate, c.facultyEndDate);
    keepOr(s.facultyIsCurrent, c.facultyIsCurrent);
    keepOr(s.dentalSchool, c.dentalSchool);
    keepOr(s.graduationYear, c.graduationYear);
    keepOr(s.residencyProgram, c.residencyProgram);
    keepOr(s.residencyGraduationYear, c.residencyGraduationYear);
    keepOr(s.additionalResidencyPrograms, c.additionalResidencyPrograms);
    keepOr(s.additionalResidencyGraduationYears, c.additionalResidencyGraduationYears);
    keepOr(s.selectedInterests, c.selectedInterests);
    keepOr(s.detectedSpecialty, c.detectedSpecialty);
    keepOr(s.filteredResidencyPrograms, c.filteredResidencyPrograms);
    keepOr(s.practiceName, c.practiceName);
    keepOr(s.practiceLocation, c.practiceLocation);
    keepOr(s.yearsInPractice, c.yearsInPractice);
    keepOr(s.practiceLocations, c.practiceLocations);
    keepOr(s.selectedPracticeLocationIndex, c.selectedPracticeLocationIndex);
    keepOr(s.primaryMailingAddress, c.primaryMailingAddress);
    keepOr(s.selectedPracticeLocationIndices, c.selectedPracticeLocationIndices);
    keepOr(s.locationRoleAssignments, c.locationRoleAssignments);
    keepOr(s.locationTemporalStatus, c.locationTemporalStatus);
    keepOr(s.locationStartDates, c.locationStartDates);
    keepOr(s.locationEndDates, c.locationEndDates);
    keepOrClear(s.homeAddress, c.homeAddress);
    keepOr(s.homeAddressFromNPI, c.homeAddressFromNPI);
    keepOrClear(s.primaryLocationId, c.primaryLocationId);
    keepOr(s.city, c.city);
    keepOr(s.state, c.state);
    keepOr(s.enhancedPracticeData, c.enhancedPracticeData);
    keepOr(s.enhancedLocationData, c.enhancedLocationData);
    keepOr(s.isEnhancingPracticeData, c.isEnhancingPracticeData);
    keepOrClear(s.practiceEnhancementError, c.practiceEnhancementError);
    keepOr(s.detectedDentalSchoolDomain, c.detectedDentalSchoolDomain);
    keepOr(s.emailAvailable, c.emailAvailable);
    keepOr(s.isCheckingEmail, c.isCheckingEmail);
    keepOrClear(s.emailError, c.emailError);
    keepOr(s.secondaryEmailAvailable, c.secondaryEmailAvailable);
    keepOr(s.isCheckingSecondaryEmail, c.isCheckingSecondaryEmail);
    keepOrClear(s.secondaryEmailError, c.secondaryEmailError);
    keepOrClear(s.npiError, c.npiError);
    keepOr(s.isValidatingNPI, c.isValidatingNPI);
    keepOr(s.npiVerified, c.npiVerified);
    keepOr(s.skipNPI, c.skipNPI);
    keepOr(s.isSubmitting, c.isSubmitting);
    keepOrClear(s.submitError, c.submitError);
    keepOr(s.applicationSubmitted, c.applicationSubmitted);
    return s;
}

bool ApplicationState::isProgramSelected(ResidencyProgram program) const {
    if (residencyProgram && *residencyProgram == program) return true;
    return std::find(additionalResidencyPrograms.begin(), additionalResidencyPrograms.end(), program) !=
           additionalResidencyPrograms.end();
}

std::vector<ResidencyProgram> ApplicationState::allResidencyPrograms() const {
    std::vector<ResidencyProgram> all;
    if (residencyProgram) all.push_back(*residencyProgram);
    all.insert(all.end(), additionalResidencyPrograms.begin(), additionalResidencyPrograms.end());
    return all;
}

bool ApplicationState::submitErrorIsAlreadyRegistered() const {
    return submitError == kAlreadyRegisteredSubmitError;
}

std::optional<ProfileType> profileTypeFromRoute(const std::string& value) { return profileTypeFromName(value); }

}  // namespace quorvane
