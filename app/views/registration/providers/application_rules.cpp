#include "app/views/registration/providers/application_rules.h"

#include <nlohmann/json.hpp>

#include "app/core/errors/user_message.h"
#include "app/utils/regex.h"
#include "app/utils/input_validators.h"
#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

using nlohmann::ordered_json;

bool applicationBlank(const std::string& value) { return text::trim(value).empty(); }

bool applicationEmailValid(const std::string& value) {
    return !InputValidators::emailValidator(text::trim(value)).has_value();
}

bool isStudent(const ApplicationState& s) { return s.profileType == ProfileType::dentalStudent; }
bool isResident(const ApplicationState& s) { return s.profileType == ProfileType::dentalResident; }
bool isPractising(const ApplicationState& s) {
    return s.profileType == ProfileType::generalDentist || s.profileType == ProfileType::specialist;
}

bool personalInfoValid(const ApplicationState& s) {
    return !applicationBlank(s.firstName) && !applicationBlank(s.lastName) && !applicationBlank(s.phone);
}

bool secondaryEmailValid(const ApplicationState& s) {
    return !applicationBlank(s.secondaryEmail) && applicationEmailValid(s.secondaryEmail) &&
           text::toLower(text::trim(s.secondaryEmail)) != text::toLower(text::trim(s.email));
}

bool professionalProfileValid(const ApplicationState& s) {
    if (!s.profileType) return false;
    const std::string email = text::trim(s.email);
    if (email.empty() || !applicationEmailValid(email) || s.emailError || !s.emailAvailable || s.isCheckingEmail)
        return false;
    const bool secondaryOk = !ApplicationRules::isSecondaryEmailRequired(s) || secondaryEmailValid(s);
    if (isStudent(s)) return personalInfoValid(s) && secondaryOk && s.dentalSchool && s.graduationYear;
    if (isResident(s)) {
        // The auto-fill fills names and phone on the verified path, and the
        // step shows them when it cannot: they are asked for either way.
        if (!s.skipNPI && !s.npiVerified) return false;
        return personalInfoValid(s) && secondaryOk;
    }
    if (applicationBlank(s.npiNumber) || s.npiError || !s.npiVerified || s.isValidatingNPI) return false;
    if (!personalInfoValid(s) || !secondaryOk) return false;
    if (s.isFaculty && (!s.facultyDentalSchool || !s.facultyTitle || !s.department || applicationBlank(*s.department)))
        return false;
    return true;
}

bool needsResidency(const ApplicationState& s) {
    return s.profileType == ProfileType::dentalResident || s.profileType == ProfileType::specialist;
}

bool educationValid(const ApplicationState& s) {
    if (!s.profileType || !s.dentalSchool || !s.graduationYear) return false;
    if (needsResidency(s) && (!s.residencyProgram || !s.residencyGraduationYear)) return false;
    return true;
}

bool practiceInfoValid(const ApplicationState& s) {
    if (s.primaryMailingAddress || !s.practiceLocations.empty()) return true;
    const bool name = !s.practiceName.empty(), location = !s.practiceLocation.empty(),
               years = !s.yearsInPractice.empty();
    return (!name && !location && !years) || (name && location && years);
}

std::optional<std::string> personalInfoBlocker(const ApplicationState& s) {
    if (applicationBlank(s.firstName)) return "Enter your first name to continue.";
    if (applicationBlank(s.lastName)) return "Enter your last name to continue.";
    if (applicationBlank(s.phone)) return "Enter your phone number to continue.";
    return std::nullopt;
}

std::optional<std::string> secondaryEmailBlocker(const ApplicationState& s) {
    if (applicationBlank(s.secondaryEmail)) return "Add a personal email address to continue.";
    if (!applicationEmailValid(s.secondaryEmail)) return "Enter a valid personal email address to continue.";
    if (text::toLower(text::trim(s.secondaryEmail)) == text::toLower(text::trim(s.email)))
        return "Your personal email must be different from your .edu email.";
    return std::nullopt;
}

std::optional<std::string> professionalProfileBlocker(const ApplicationState& s) {
    const std::string email = text::trim(s.email);
    if (email.empty()) return "Enter your email address to continue.";
    if (!applicationEmailValid(email)) return "Enter a valid email address to continue.";
    if (s.isCheckingEmail) return "Checking your email address...";
    if (s.emailError) return *s.emailError;
    if (!s.emailAvailable) return "This email is already registered.";
    const bool secondaryRequired = ApplicationRules::isSecondaryEmailRequired(s);
    if (isStudent(s)) {
        if (auto b = personalInfoBlocker(s)) return b;
        if (secondaryRequired)
            if (auto b = secondaryEmailBlocker(s)) return b;
        if (!s.dentalSchool) return "Select your dental school to continue.";
        if (!s.graduationYear) return "Select your graduation year to continue.";
        return std::nullopt;
    }
    if (isResident(s)) {
        if (!s.skipNPI && !s.npiVerified) {
            if (s.isValidatingNPI) return "Verifying your NPI number...";
            if (!s.npiError) return "Verify your NPI number, or tap \"I don't have my NPI\".";
            return *s.npiError;
        }
        if (auto b = personalInfoBlocker(s)) return b;
        if (secondaryRequired)
            if (auto b = secondaryEmailBlocker(s)) return b;
        return std::nullopt;
    }
    if (applicationBlank(s.npiNumber)) return "Enter your NPI number to continue.";
    if (s.isValidatingNPI) return "Verifying your NPI number...";
    if (s.npiError) return *s.npiError;
    if (!s.npiVerified) return "Verify your NPI number to continue.";
    if (auto b = personalInfoBlocker(s)) return b;
    if (secondaryRequired)
        if (auto b = secondaryEmailBlocker(s)) return b;
    if (s.isFaculty) {
        if (!s.facultyDentalSchool) return "Select your teaching institution to continue.";
        if (!s.facultyTitle) return "Select your faculty title to continue.";
        if (!s.department || applicationBlank(*s.department)) return "Select your department to continue.";
    }
    return std::nullopt;
}

std::optional<std::string> educationBlocker(const ApplicationState& s) {
    if (!s.dentalSchool) return "Select your dental school to continue.";
    if (!s.graduationYear) return "Select your dental school graduation year to continue.";
    if (needsResidency(s)) {
        if (!s.residencyProgram) return "Select your residency program to continue.";
        if (!s.residencyGraduationYear) return "Select your residency graduation year to continue.";
    }
    return std::nullopt;
}

std::optional<std::string> practiceInfoBlocker(const ApplicationState& s) {
    if (practiceInfoValid(s)) return std::nullopt;
    return "Complete the practice name, location and years in practice, or clear them to skip.";
}

ordered_json schoolObject(const DentalSchoolModel& school) {
    ordered_json o = ordered_json::object();
    o["id"] = school.id;
    o["name"] = school.name;
    o["shortName"] = school.shortName ? ordered_json(*school.shortName) : ordered_json(nullptr);
    o["city"] = school.city;
    o["state"] = school.state;
    o["country"] = school.country;
    return o;
}

ordered_json optionalText(const std::optional<std::string>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

// The registry address as the application writes it; practice locations
// carry their primary flag too.
ordered_json addressObject(const NPIPracticeLocation& l, bool withPrimary) {
    ordered_json o = ordered_json::object();
    o["address1"] = optionalText(l.address1);
    o["address2"] = optionalText(l.address2);
    o["city"] = optionalText(l.city);
    o["state"] = optionalText(l.state);
    o["postalCode"] = optionalText(l.postalCode);
    o["phone"] = optionalText(l.phone);
    if (withPrimary) o["isPrimary"] = l.isPrimary;
    o["addressPurpose"] = optionalText(l.addressPurpose);
    return o;
}

// "pastEmployee", the value's own name rather than its wire form.
std::string relationValueName(PracticeRelationType role) {
    std::string name = role.toString();
    return name.substr(name.find('.') + 1);
}

std::optional<std::string> isoOf(const std::optional<platform::DateTime>& time) {
    if (!time) return std::nullopt;
    return time->toIso8601();
}

}  // namespace

bool ApplicationRules::isEduEmail(const std::string& email) {
    const std::string lower = text::toLower(text::trim(email));
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".edu") == 0;
}

bool ApplicationRules::isSecondaryEmailRequired(const ApplicationState& s) {
    return (isStudent(s) || isResident(s) || s.isFaculty) && isEduEmail(s.email);
}

int ApplicationRules::reviewStep(ProfileType type) {
    return type == ProfileType::generalDentist || type == ProfileType::specialist ? 3 : 2;
}

bool ApplicationRules::validateAllSteps(const ApplicationState& s) {
    if (!s.profileType || !s.termsAccepted) return false;
    if (!professionalProfileValid(s)) return false;
    if (isStudent(s)) return true;
    if (!educationValid(s)) return false;
    return isResident(s) || practiceInfoValid(s);
}

bool ApplicationRules::validateCurrentStep(const ApplicationState& s) {
    if (!s.profileType) return false;
    const int step = s.currentStep;
    if (step < 0 || step > reviewStep(*s.profileType)) return false;
    if (step == reviewStep(*s.profileType)) return validateAllSteps(s);
    if (step == 0 || (step == 1 && isStudent(s))) return professionalProfileValid(s);
    if (step == 1) return educationValid(s);
    return practiceInfoValid(s);
}

std::optional<std::string> ApplicationRules::currentStepBlocker(const ApplicationState& s) {
    if (validateCurrentStep(s)) return std::nullopt;
    if (!s.profileType) return "Choose your professional status to continue.";
    const int review = reviewStep(*s.profileType);
    const int step = s.currentStep;
    std::optional<std::string> sentence;
    if (step == review) {
        if (!s.termsAccepted) return "Agree to the Terms of Service and Privacy Policy to continue.";
        sentence = professionalProfileBlocker(s);
        if (!sentence && !isStudent(s)) sentence = educationBlocker(s);
        if (!sentence && isPractising(s)) sentence = practiceInfoBlocker(s);
    } else if (step == 0 || (step == 1 && isStudent(s))) {
        sentence = professionalProfileBlocker(s);
    } else if (step == 1) {
        sentence = educationBlocker(s);
    } else if (step == 2 && isPractising(s)) {
        sentence = practiceInfoBlocker(s);
    }
    return sentence ? *sentence : std::string(kIncomplete);
}

std::string ApplicationRules::submitFailureMessage(const WaitlistApplicationResponse& response) {
    static const Regex kAlready("already (registered|exists|applied|has an account)", Regex::caseless);
    const std::string message = response.message ? text::trim(*response.message) : std::string();
    if (response.alreadyRegistered) return kAlreadyRegisteredSubmitError;
    const std::string checked = validUtf8(message);
    bool already = false;
    try {
        already = kAlready.found(checked);
    } catch (const RegexLimitError&) {
        already = false;
    }
    if (already) return kAlreadyRegisteredSubmitError;
    if (!message.empty() && !looksTechnical(message)) return message;
    return kSubmitFallback;
}

WaitlistApplicationForm ApplicationRules::applicationForm(const ApplicationState& s,
                                                          const std::string& profilePhotoId) {
    WaitlistApplicationForm f;
    f.email = s.email;
    f.firstName = s.firstName;
    f.lastName = s.lastName;
    f.phone = s.phone;
    f.profileType = s.profileType ? profileTypeLabel(*s.profileType) : std::string();
    f.position = std::string(s.position.label());
    f.npiNumber = s.npiNumber;
    f.termsAccepted = s.termsAccepted;
    f.practiceOwner = s.practiceOwner;
    f.associate = s.associate;
    f.programDirector = s.programDirector;
    f.researcher = s.researcher;
    f.facultyMember = s.facultyMember;
    f.isFaculty = s.isFaculty;
    f.preferredFirstName = s.preferredFirstName;
    f.secondaryEmail = s.secondaryEmail;
    f.practiceName = s.practiceName;
    f.practiceLocation = s.practiceLocation;
    f.yearsInPractice = s.yearsInPractice;
    if (s.facultyDentalSchool) f.facultyDentalSchool = schoolObject(*s.facultyDentalSchool);
    if (s.facultyTitle) f.facultyTitle = std::string(s.facultyTitle->name());
    f.department = s.department.value_or("");
    f.facultyIsPrimary = s.facultyIsPrimary;
    f.facultyStartDate = isoOf(s.facultyStartDate).value_or("");
    f.facultyEndDate = isoOf(s.facultyEndDate).value_or("");
    f.facultyIsCurrent = s.facultyIsCurrent;
    if (s.dentalSchool) {
        f.dentalSchoolId = s.dentalSchool->id;
        f.dentalSchoolName = s.dentalSchool->name;
    }
    f.graduationYear = s.graduationYear;
    if (s.residencyProgram) f.residencyProgram = std::string(s.residencyProgram->name());
    f.residencyGraduationYear = s.residencyGraduationYear;
    for (ResidencyProgram p : s.additionalResidencyPrograms) f.additionalResidencyPrograms.emplace_back(p.name());
    for (const auto& [p, year] : s.additionalResidencyGraduationYears)
        f.additionalResidencyGraduationYears[std::string(p.name())] = year;
    f.credentials = s.credentials;
    f.licenseNumber = s.licenseNumber;
    f.licenseState = s.licenseState;
    for (const ProfessionalLicense& l : s.licenses) f.licenses.push_back(l.toJson());
    for (DentalInterest i : s.selectedInterests) f.selectedInterests.emplace_back(i.name());
    f.city = s.city;
    f.state = s.state;
    if (s.primaryMailingAddress) f.primaryMailingAddress = addressObject(*s.primaryMailingAddress, false);
    for (const NPIPracticeLocation& l : s.practiceLocations) f.practiceLocations.push_back(addressObject(l, true));
    f.selectedPracticeLocationIndex = s.selectedPracticeLocationIndex;
    for (const auto& [index, data] : s.enhancedLocationData) {
        ordered_json o = ordered_json::object();
        for (const auto& [key, value] : data) o[key] = value;
        f.enhancedLocationData[index] = o;
    }
    f.profilePhotoId = profilePhotoId;
    f.selectedPracticeLocationIndices = s.selectedPracticeLocationIndices;
    for (const auto& [index, role] : s.locationRoleAssignments)
        f.locationRoleAssignments[index] = relationValueName(role);
    f.locationTemporalStatus = s.locationTemporalStatus;
    for (const auto& [index, time] : s.locationStartDates) f.locationStartDates[index] = isoOf(time);
    for (const auto& [index, time] : s.locationEndDates) f.locationEndDates[index] = isoOf(time);
    if (s.homeAddress) f.homeAddress = s.homeAddress->toJson();
    f.homeAddressFromNPI = s.homeAddressFromNPI;
    f.primaryLocationId = s.primaryLocationId.value_or("");
    return f;
}

}  // namespace quorvane
