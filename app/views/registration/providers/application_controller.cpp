#include "app/views/registration/providers/application_controller.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/repositories/dental_schools/email_domain_detection_service.h"
#include "app/repositories/invite/share_referral.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/services/residency_mapping/specialty_residency_mapping_service.h"
#include "app/services/waitlist/waitlist_photo_service.h"
#include "app/utils/input_validators.h"
#include "app/utils/unicode_text.h"
#include "app/utils/uuid_text.h"
#include "app/utils/validators/npi_validator.h"
#include "platform/async/best_effort.h"
#include "platform/image/image_jobs.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

template <typename T, typename C>
void applyIfGiven(T& field, const std::optional<C>& change) {
    if (change) field = *change;
}

std::optional<std::string> emailRuleError(const std::string& trimmed, const std::optional<ProfileType>& type) {
    if (auto message = InputValidators::emailValidator(trimmed)) return message;
    if (type && needsEduEmail(*type) && !ApplicationRules::isEduEmail(trimmed))
        return std::string(ApplicationRules::kEduRequired);
    return std::nullopt;
}

// The picked photo's bytes, read off the UI thread.
platform::Future<std::optional<WaitlistPhotoFile>> readPhotoFile(std::string path) {
    return platform::image::imagingPool().run([path = std::move(path)]() -> std::optional<WaitlistPhotoFile> {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        WaitlistPhotoFile file;
        file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (file.bytes.empty()) return std::nullopt;
        const std::size_t slash = path.find_last_of('/');
        file.name = slash == std::string::npos ? path : path.substr(slash + 1);
        return file;
    });
}

}  // namespace

ApplicationState ApplicationController::build() {
    std::weak_ptr<ApplicationController> weak = weak_from_this();
    ref().onDispose([weak] {
        if (auto self = weak.lock()) {
            self->emailTimer_.cancel();
            self->npiTimer_.cancel();
        }
    });
    return ApplicationState{};
}

const ApplicationServices& ApplicationController::services() {
    if (!services_) services_ = *platform::read(ref().container(), applicationServicesProvider);
    return *services_;
}

void ApplicationController::updateBasicInfo(const BasicInfo& info) {
    const ApplicationState& before = state();
    const bool emailChanged = info.email && *info.email != before.email;
    std::optional<std::string> emailError;
    std::string trimmed;
    if (emailChanged) {
        trimmed = text::trim(*info.email);
        if (!trimmed.empty()) emailError = emailRuleError(trimmed, before.profileType);
    }
    ApplicationState next = before;
    applyIfGiven(next.profileType, info.profileType);
    applyIfGiven(next.profileImageFile, info.profileImageFile);
    applyIfGiven(next.email, info.email);
    applyIfGiven(next.secondaryEmail, info.secondaryEmail);
    applyIfGiven(next.firstName, info.firstName);
    applyIfGiven(next.lastName, info.lastName);
    applyIfGiven(next.preferredFirstName, info.preferredFirstName);
    applyIfGiven(next.phone, info.phone);
    applyIfGiven(next.termsAccepted, info.termsAccepted);
    applyIfGiven(next.residencyProgram, info.residencyProgram);
    applyIfGiven(next.secondaryEmailAvailable, info.secondaryEmailAvailable);
    applyIfGiven(next.isCheckingSecondaryEmail, info.isCheckingSecondaryEmail);
    applyIfGiven(next.secondaryEmailError, info.secondaryEmailError);
    if (info.profileType == ProfileType::dentalStudent) next.position = JobPosition::dentalStudent;
    if (info.profileType == ProfileType::dentalResident) next.position = JobPosition::dentalResident;
    if (emailChanged) {
        next.emailError = emailError;
        next.emailAvailable = !emailError.has_value();
    }
    if (info.profileType) filterResidencyPrograms(next, next.detectedSpecialty);
    if (emailChanged && (emailError || trimmed.empty())) {
        emailTimer_.cancel();
        next.isCheckingEmail = false;
    }
    setState(std::move(next));
    if (emailChanged && !emailError && !trimmed.empty()) {
        checkEmailAvailabilityDebounced();
        detectEmailDomain(trimmed).ignore();
    }
}

platform::Future<void> ApplicationController::detectEmailDomain(std::string email) {
    auto self = shared_from_this();
    try {
        const std::optional<std::string> domain = EmailDomainDetectionService::_extractDomain(email);
        if (!domain) co_return;
        const auto& detector = services().emailDomains;
        if (!detector) co_return;
        const std::vector<std::string> known = detector->getSupportedDomains();
        if (std::find(known.begin(), known.end(), *domain) == known.end()) co_return;
        ApplicationState next = state();
        next.detectedDentalSchoolDomain = *domain;
        const bool practising =
            next.profileType == ProfileType::generalDentist || next.profileType == ProfileType::specialist;
        if (practising && !next.isFaculty) next.isFaculty = true;
        setState(std::move(next));
    } catch (...) {
        platform::noteIgnoredFailure("application e-mail domain", std::current_exception());
    }
    co_return;
}

void ApplicationController::updateProfessionalProfile(const ProfessionalProfile& p) {
    ApplicationState next = state();
    applyIfGiven(next.position, p.position);
    applyIfGiven(next.npiNumber, p.npiNumber);
    applyIfGiven(next.credentials, p.credentials);
    applyIfGiven(next.licenseNumber, p.licenseNumber);
    applyIfGiven(next.licenseState, p.licenseState);
    applyIfGiven(next.licenses, p.licenses);
    applyIfGiven(next.isFaculty, p.isFaculty);
    applyIfGiven(next.facultyDentalSchool, p.facultyDentalSchool);
    applyIfGiven(next.facultyTitle, p.facultyTitle);
    applyIfGiven(next.department, p.department);
    applyIfGiven(next.facultyIsPrimary, p.facultyIsPrimary);
    applyIfGiven(next.facultyStartDate, p.facultyStartDate);
    applyIfGiven(next.facultyEndDate, p.facultyEndDate);
    if (p.clearFacultyStartDate) next.facultyStartDate.reset();
    if (p.clearFacultyEndDate) next.facultyEndDate.reset();
    applyIfGiven(next.facultyIsCurrent, p.facultyIsCurrent);
    applyIfGiven(next.dentalSchool, p.dentalSchool);
    applyIfGiven(next.graduationYear, p.graduationYear);
    applyIfGiven(next.residencyGraduationYear, p.residencyGraduationYear);
    applyIfGiven(next.selectedInterests, p.selectedInterests);
    applyIfGiven(next.additionalResidencyPrograms, p.additionalResidencyPrograms);
    applyIfGiven(next.additionalResidencyGraduationYears, p.additionalResidencyGraduationYears);
    applyIfGiven(next.skipNPI, p.skipNPI);
    setState(std::move(next));
}

void ApplicationController::updatePracticeInfo(const PracticeInfo& p) {
    ApplicationState next = state();
    applyIfGiven(next.practiceName, p.practiceName);
    applyIfGiven(next.practiceLocation, p.practiceLocation);
    applyIfGiven(next.yearsInPractice, p.yearsInPractice);
    applyIfGiven(next.practiceLocations, p.practiceLocations);
    applyIfGiven(next.selectedPracticeLocationIndex, p.selectedPracticeLocationIndex);
    applyIfGiven(next.primaryMailingAddress, p.primaryMailingAddress);
    applyIfGiven(next.selectedPracticeLocationIndices, p.selectedPracticeLocationIndices);
    applyIfGiven(next.locationRoleAssignments, p.locationRoleAssignments);
    applyIfGiven(next.locationTemporalStatus, p.locationTemporalStatus);
    applyIfGiven(next.homeAddress, p.homeAddress);
    applyIfGiven(next.homeAddressFromNPI, p.homeAddressFromNPI);
    applyIfGiven(next.primaryLocationId, p.primaryLocationId);
    setState(std::move(next));
}

void ApplicationController::updateMailingAddress(std::string city, std::string stateCode) {
    ApplicationState next = state();
    next.city = std::move(city);
    next.state = std::move(stateCode);
    setState(std::move(next));
}

void ApplicationController::updateEnhancedLocationData(std::map<int, std::map<std::string, nlohmann::ordered_json>> data) {
    ApplicationState next = state();
    next.enhancedLocationData = std::move(data);
    setState(std::move(next));
}

void ApplicationController::filterResidencyPrograms(ApplicationState& next,
                                                    std::optional<JobPosition> specialty) const {
    std::optional<std::string> typeName;
    if (next.profileType) typeName = profileTypeName(*next.profileType);
    std::vector<ResidencyProgram> offered =
        next.profileType == ProfileType::dentalResident
            ? SpecialtyResidencyMappingService::getFilteredResidencyProgramsByProfileTypeAndEmail(typeName, specialty,
                                                                                                 next.email)
            : SpecialtyResidencyMappingService::getFilteredResidencyProgramsByProfileType(typeName, specialty);
    if (next.residencyProgram && std::find(offered.begin(), offered.end(), *next.residencyProgram) == offered.end())
        next.residencyProgram.reset();
    next.filteredResidencyPrograms = std::move(offered);
}

void ApplicationController::updateDetectedSpecialtyAndFilterPrograms(JobPosition specialty) {
    ApplicationState next = state();
    next.detectedSpecialty = specialty;
    filterResidencyPrograms(next, specialty);
    setState(std::move(next));
}

void ApplicationController::updateResidencyProgramFiltering() {
    ApplicationState next = state();
    filterResidencyPrograms(next, next.detectedSpecialty);
    setState(std::move(next));
}

void ApplicationController::clearNPIAutoPopulatedData() {
    ApplicationState next = state();
    next.npiVerified = false;
    next.practiceLocations.clear();
    next.licenses.clear();
    next.selectedPracticeLocationIndex.reset();
    next.primaryMailingAddress.reset();
    next.enhancedPracticeData.reset();
    next.enhancedLocationData.clear();
    next.credentials.clear();
    next.licenseNumber.clear();
    next.licenseState.clear();
    next.practiceName.clear();
    next.practiceLocation.clear();
    setState(std::move(next));
}

void ApplicationController::checkEmailAvailabilityDebounced() {
    emailTimer_.cancel();
    std::weak_ptr<ApplicationController> weak = weak_from_this();
    emailTimer_ = platform::EventLoop::current().postDelayed(kDebounce, [weak] {
        if (auto self = weak.lock(); self && self->mounted()) self->checkEmailAvailability().ignore();
    });
}

platform::Future<void> ApplicationController::checkEmailAvailability() {
    auto self = shared_from_this();
    const std::string email = text::trim(state().email);
    auto settle = [this](std::optional<std::string> error, bool available) {
        ApplicationState next = state();
        next.emailError = std::move(error);
        next.emailAvailable = available;
        next.isCheckingEmail = false;
        setState(std::move(next));
    };
    if (email.empty()) {
        settle(std::nullopt, false);
        co_return;
    }
    if (auto error = emailRuleError(email, state().profileType)) {
        settle(error, false);
        co_return;
    }
    {
        ApplicationState next = state();
        next.isCheckingEmail = true;
        next.emailAvailable = false;
        if (next.emailError == ApplicationRules::kEmailRegistered || next.emailError == ApplicationRules::kEduRequired)
            next.emailError.reset();
        setState(std::move(next));
    }
    std::optional<bool> available;
    try {
        auto asking = services().waitlist->checkEmailAvailability(email);
        available = co_await std::move(asking);
    } catch (...) {
        platform::noteIgnoredFailure("application e-mail check", std::current_exception());
    }
    if (!mounted() || text::trim(state().email) != email) co_return;
    ApplicationState next = state();
    next.isCheckingEmail = false;
    if (!available) {
        // A check that could not run never blocks the applicant.
        next.emailAvailable = true;
        next.emailError.reset();
    } else if (next.emailError && next.emailError != ApplicationRules::kEmailRegistered) {
        next.emailAvailable = false;
    } else {
        next.emailAvailable = *available;
        if (*available)
            next.emailError.reset();
        else
            next.emailError = ApplicationRules::kEmailRegistered;
    }
    setState(std::move(next));
}

void ApplicationController::validateNPIDebounced() {
    npiTimer_.cancel();
    std::weak_ptr<ApplicationController> weak = weak_from_this();
    npiTimer_ = platform::EventLoop::current().postDelayed(kDebounce, [weak] {
        if (auto self = weak.lock(); self && self->mounted()) self->validateNPI().ignore();
    });
}

platform::Future<void> ApplicationController::validateNPI() {
    auto self = shared_from_this();
    const std::string npi = text::trim(state().npiNumber);
    auto settle = [this](std::optional<std::string> error, bool verified) {
        ApplicationState next = state();
        next.npiError = std::move(error);
        next.isValidatingNPI = false;
        next.npiVerified = verified;
        setState(std::move(next));
    };
    if (npi.empty()) {
        settle(std::nullopt, false);
        co_return;
    }
    if (auto refusal = NPIValidator::validateNPI(npi)) {
        settle(refusal, false);
        co_return;
    }
    {
        ApplicationState next = state();
        next.isValidatingNPI = true;
        next.npiError.reset();
        setState(std::move(next));
    }
    std::optional<NPIValidationResult> result;
    try {
        auto validating = services().npi->validateNPI(npi);
        result = co_await std::move(validating);
    } catch (...) {
        platform::noteIgnoredFailure("application NPI check", std::current_exception());
    }
    if (!mounted() || text::trim(state().npiNumber) != npi) co_return;
    if (!result) {
        settle(std::string(ApplicationRules::kNpiUnavailable), false);
        co_return;
    }
    if (result->isValid)
        settle(std::nullopt, true);
    else
        settle(result->errorMessage, false);
}

void ApplicationController::nextStep() {
    if (state().currentStep >= 3) return;
    ApplicationState next = state();
    ++next.currentStep;
    setState(std::move(next));
}

void ApplicationController::previousStep() {
    if (state().currentStep <= 0) return;
    ApplicationState next = state();
    --next.currentStep;
    setState(std::move(next));
}

platform::Future<void> ApplicationController::submitApplication() {
    auto self = shared_from_this();
    // One application at a time: a second press while one is out sends nothing.
    if (state().isSubmitting) co_return;
    if (!ApplicationRules::validateAllSteps(state())) {
        ApplicationState next = state();
        next.submitError = ApplicationRules::kIncomplete;
        setState(std::move(next));
        co_return;
    }
    {
        ApplicationState next = state();
        next.isSubmitting = true;
        next.submitError.reset();
        next.applicationSubmitted = false;
        setState(std::move(next));
    }
    const ApplicationState sent = state();
    const std::string applicationId = newUuidText();
    std::optional<WaitlistApplicationResponse> response;
    std::exception_ptr failure;
    try {
        std::string photoId;
        if (sent.profileImageFile) {
            try {
                auto reading = readPhotoFile(*sent.profileImageFile);
                std::optional<WaitlistPhotoFile> file = co_await std::move(reading);
                if (file) {
                    auto uploading = services().photos->uploadWaitlistPhoto(std::move(*file), applicationId);
                    std::optional<std::string> id = co_await std::move(uploading);
                    photoId = id.value_or("");
                }
            } catch (...) {
                // The application goes without its photo.
                platform::noteIgnoredFailure("application photo", std::current_exception());
            }
        }
        auto submitting = services().waitlist->submitApplication(ApplicationRules::applicationForm(sent, photoId));
        response = co_await std::move(submitting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted()) co_return;
    ApplicationState next = state();
    next.isSubmitting = false;
    if (failure) {
        logUiError(failure, "Application.submit");
        next.submitError = userMessageFor(failure, ApplicationRules::kSubmitFallback);
    } else if (response->success) {
        next.isCheckingEmail = false;
        next.isValidatingNPI = false;
        next.isEnhancingPracticeData = false;
        next.submitError.reset();
        next.emailError.reset();
        next.npiError.reset();
        next.practiceEnhancementError.reset();
        next.applicationSubmitted = true;
    } else if (response->npiOnAccount()) {
        next.submitError.reset();
        next.npiError = ApplicationRules::kNpiOnAccount;
        next.npiVerified = false;
        next.currentStep = 0;
    } else {
        next.submitError = ApplicationRules::submitFailureMessage(*response);
    }
    setState(std::move(next));
}

std::vector<ResidencyProgram> ApplicationController::getAvailableResidencyPrograms() const {
    std::vector<ResidencyProgram> out;
    for (ResidencyProgram p : ResidencyProgram::values())
        if (!state().isProgramSelected(p)) out.push_back(p);
    return out;
}

void ApplicationController::addAdditionalResidencyProgram(ResidencyProgram program, int year) {
    if (state().isProgramSelected(program)) return;
    ApplicationState next = state();
    next.additionalResidencyPrograms.push_back(program);
    next.additionalResidencyGraduationYears[program] = year;
    setState(std::move(next));
}

void ApplicationController::updateAdditionalResidencyGraduationYear(ResidencyProgram program, int year) {
    ApplicationState next = state();
    next.additionalResidencyGraduationYears[program] = year;
    setState(std::move(next));
}

void ApplicationController::removeAdditionalResidencyProgram(ResidencyProgram program) {
    ApplicationState next = state();
    std::erase(next.additionalResidencyPrograms, program);
    next.additionalResidencyGraduationYears.erase(program);
    setState(std::move(next));
}

void ApplicationController::reset() {
    emailTimer_.cancel();
    npiTimer_.cancel();
    setState(ApplicationState{});
}

void ApplicationController::resetIfMounted() {
    if (mounted()) reset();
}

const platform::NotifierProvider<ApplicationController> applicationControllerProvider("applicationControllerProvider",
                                                                                     platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<ApplicationServices>> applicationServicesProvider(
    "applicationServicesProvider",
    [](platform::Ref ref) -> std::shared_ptr<ApplicationServices> {
        const std::string base = ref.read(apiConfigProvider).apiBaseUrl;
        auto referrals = ref.read(shareReferralStoreProvider);
        WaitlistReferralCode referral;
        if (referrals) {
            referral.read = [referrals] { return referrals->read(); };
            referral.clear = [referrals] { return referrals->clear(); };
        }
        auto services = std::make_shared<ApplicationServices>();
        services->waitlist = std::make_shared<WaitlistService>(base, std::move(referral));
        services->photos = std::make_shared<WaitlistPhotoService>(base);
        services->npi = std::make_shared<NPIValidationService>(ref.read(vexoInstanceProvider(std::nullopt)),
                                                               ref.read(apiConfigProvider));
        try {
            services->emailDomains = ref.read(emailDomainDetectionServiceProvider);
        } catch (...) {
            platform::noteIgnoredFailure("application school detection", std::current_exception());
        }
        return services;
    },
    platform::Lifetime::kept);

}  // namespace quorvane
