#include "app/views/registration/application_wizard/wizard_auto_fill.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "app/api/vexo_instance.h"
#include "app/repositories/dental_schools/email_domain_detection_service.h"
#include "app/utils/regex.h"
#include "app/services/npi/npi_location_enhancement_service.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/utils/text_formatter.h"
#include "app/utils/unicode_text.h"
#include "app/views/registration/application_wizard/wizard_form_controllers.h"
#include "app/views/registration/providers/application_controller.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

bool autoFillContains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Every space-separated word with its first letter in upper case.
std::string autoFillCityCase(const std::string& city) {
    std::string out = text::toLower(city);
    bool start = true;
    for (char& c : out) {
        if (c == ' ') {
            start = true;
        } else if (start) {
            c = platform::asciiUpper(c);
            start = false;
        }
    }
    return out;
}

bool autoFillMatches(const Regex& pattern, const std::string& text) {
    try {
        return pattern.found(validUtf8(text));
    } catch (const RegexLimitError&) {
        return false;
    }
}

std::string autoFillPurpose(const NPIPracticeLocation& location) {
    return text::toLower(location.addressPurpose.value_or(""));
}

std::map<std::string, nlohmann::ordered_json> autoFillFields(const nlohmann::ordered_json& result) {
    std::map<std::string, nlohmann::ordered_json> out;
    if (!result.is_object()) return out;
    for (const auto& [key, value] : result.items()) out.emplace(key, value);
    return out;
}

struct PlaceNameTarget {
    std::shared_ptr<ApplicationController> controller;
    Glib::RefPtr<Gtk::EntryBuffer> field;
    platform::WidgetLifetime::Token alive;
    std::function<bool()> isMounted;
    std::function<Gtk::Widget*()> currentContext;
};

// A better practice name from the place data of the main practice address.
void applyPlaceName(const PlaceNameTarget& target, const nlohmann::ordered_json& result) {
    if (!result.is_object()) return;
    const auto it = result.find("google_name");
    if (it == result.end() || !it->is_string()) return;
    const std::string placeName = it->get<std::string>();
    if (placeName.empty()) return;
    const bool pageShown = target.alive && target.isMounted && target.isMounted();
    const std::string current = text::trim(pageShown ? WizardFormControllers::text(target.field)
                                                     : target.controller->state().practiceName);
    if (!WizardAutoFill::placeNameReplaces(current, placeName)) return;
    if (pageShown) WizardFormControllers::setText(target.field, placeName);
    if (target.controller->mounted()) target.controller->updatePracticeInfo({.practiceName = placeName});
    if (!pageShown || !target.currentContext) return;
    Gtk::Widget* context = target.currentContext();
    platform::SnackbarHost* host = context ? platform::SnackbarHost::of(*context) : nullptr;
    if (!host) return;
    platform::SnackbarOptions snackbar;
    snackbar.message = "Practice name updated: \"" + placeName + "\"";
    snackbar.duration = std::chrono::seconds(2);
    host->showSnackbar(std::move(snackbar));
}

// Place data for every practice location, applied whenever it arrives.
platform::Future<void> enrichPracticeLocations(std::shared_ptr<NPILocationEnhancementService> enhancement,
                                               std::vector<NPIPracticeLocation> locations, PlaceNameTarget target) {
    try {
        auto enriching = enhancement->enhanceNPIPracticeLocations(locations);
        std::map<std::string, nlohmann::ordered_json> results = co_await std::move(enriching);
        std::map<int, std::map<std::string, nlohmann::ordered_json>> byIndex;
        for (std::size_t i = 0; i < locations.size(); ++i) {
            const auto found = results.find(locations[i].formattedAddress());
            if (found != results.end()) byIndex[static_cast<int>(i)] = autoFillFields(found->second);
        }
        if (byIndex.empty() || !target.controller->mounted()) co_return;
        const bool first = byIndex.count(0) > 0;
        target.controller->updateEnhancedLocationData(byIndex);
        if (first) applyPlaceName(target, results.at(locations[0].formattedAddress()));
    } catch (...) {
        platform::noteIgnoredFailure("application place enrichment", std::current_exception());
    }
    co_return;
}

}  // namespace

WizardAutoFill::WizardAutoFill(Options options) : options_(std::move(options)) {}

std::shared_ptr<ApplicationController> WizardAutoFill::controller() const {
    return platform::notifier(*options_.container, applicationControllerProvider);
}

std::optional<JobPosition> WizardAutoFill::positionForSpecialty(std::string_view specialty) {
    const std::string s = text::toLower(specialty);
    if (autoFillContains(s, "endodontic")) return JobPosition::endodontist;
    if (autoFillContains(s, "oral") && (autoFillContains(s, "surgeon") || autoFillContains(s, "surgery")))
        return JobPosition::oralSurgeon;
    if (autoFillContains(s, "orthodontic")) return JobPosition::orthodontist;
    if (autoFillContains(s, "pediatric")) return JobPosition::pediatricDentist;
    if (autoFillContains(s, "periodontic")) return JobPosition::periodontist;
    if (autoFillContains(s, "prosthodontic")) return JobPosition::prosthodontist;
    if (autoFillContains(s, "anesthesiolog")) return JobPosition::dentalAnesthesiologist;
    if (autoFillContains(s, "patholog")) return JobPosition::oralPathologist;
    if (autoFillContains(s, "radiolog")) return JobPosition::oralRadiologist;
    if (autoFillContains(s, "public health")) return JobPosition::dentalPublicHealthSpecialist;
    if (autoFillContains(s, "orofacial pain")) return JobPosition::orofacialPainSpecialist;
    if (autoFillContains(s, "oral medicine")) return JobPosition::oralMedicineSpecialist;
    if (autoFillContains(s, "general")) return JobPosition::generalDentist;
    if (autoFillContains(s, "dentist")) return JobPosition::dentist;
    return std::nullopt;
}

std::string WizardAutoFill::formatRegistryPhone(const std::string& phone) {
    std::string digits;
    for (char c : phone)
        if (std::isdigit(static_cast<unsigned char>(c))) digits.push_back(c);
    if (digits.size() != 10) return phone;
    return "(" + digits.substr(0, 3) + ") " + digits.substr(3, 3) + "-" + digits.substr(6, 4);
}

bool WizardAutoFill::placeNameReplaces(const std::string& currentName, const std::string& placeName) {
    static const Regex kCredential(R"(\b(D\.D\.S|M\.S|D\.M\.D|Ph\.D|M\.D|B\.S|B\.A|M\.A)\b)", Regex::caseless);
    static const Regex kPracticeWord(
        R"(\b(dental|clinic|practice|office|center|group|associates|dentistry|oral|surgery|orthodontics|endodontics|periodontics|prosthodontics)\b)",
        Regex::caseless);
    if (placeName.empty()) return false;
    const std::string current = text::trim(currentName);
    if (current.empty() || autoFillMatches(kCredential, current)) return true;
    const std::string a = text::toLower(current);
    const std::string b = text::toLower(text::trim(placeName));
    if (a == b || autoFillContains(a, b) || autoFillContains(b, a)) return false;
    return autoFillMatches(kPracticeWord, placeName) && !autoFillMatches(kPracticeWord, current);
}

platform::Future<void> WizardAutoFill::autoPopulateFromNPI() {
    const platform::WidgetLifetime::Token alive = lifetime_.token();
    std::shared_ptr<ApplicationController> app;
    try {
        app = controller();
    } catch (...) {
        platform::noteIgnoredFailure("application auto-fill", std::current_exception());
        co_return;
    }
    const ApplicationState start = app->state();
    const bool practising = start.profileType == ProfileType::dentalResident ||
                            start.profileType == ProfileType::generalDentist ||
                            start.profileType == ProfileType::specialist;
    if (!start.npiVerified || !practising) co_return;
    autoPopulating_ = true;
    filledFirstName_ = filledLastName_ = filledPhone_ = false;
    bool wroteIdentity = false;
    try {
        const auto services = platform::read(*options_.container, applicationServicesProvider);
        auto validating = services->npi->validateNPI(text::trim(start.npiNumber));
        NPIValidationResult result = co_await std::move(validating);
        if (alive && app->mounted() && result.verified()) {
            const NPIProviderInfo& record = *result.providerInfo;
            WizardFormControllers& fields = *options_.controllers;
            if (auto first = TextFormatter::formatNPIText(record.firstName, TextFieldType::name);
                first && !first->empty()) {
                WizardFormControllers::setText(fields.firstNameController, *first);
                filledFirstName_ = true;
                wroteIdentity = true;
            }
            if (auto last = TextFormatter::formatNPIText(record.lastName, TextFieldType::name);
                last && !last->empty()) {
                WizardFormControllers::setText(fields.lastNameController, *last);
                filledLastName_ = true;
                wroteIdentity = true;
            }
            if (const NPIPracticeLocation* primary = record.primaryLocation(); primary && primary->phone &&
                                                                               !primary->phone->empty()) {
                WizardFormControllers::setText(fields.phoneController, formatRegistryPhone(*primary->phone));
                filledPhone_ = true;
                wroteIdentity = true;
            }
            std::optional<JobPosition> position;
            if (!record.specialties.empty()) position = positionForSpecialty(record.specialties.front());
            const bool hasCredentials = (record.credential && !record.credential->empty()) ||
                                        (record.licenseNumber && !record.licenseNumber->empty()) ||
                                        (record.licenseState && !record.licenseState->empty()) ||
                                        !record.licenses.empty();
            if (hasCredentials || position) {
                ApplicationController::ProfessionalProfile profile;
                profile.position = position;
                profile.credentials = record.credential.value_or("");
                profile.licenseNumber = record.licenseNumber.value_or("");
                profile.licenseState = record.licenseState.value_or("");
                profile.licenses = record.licenses;
                app->updateProfessionalProfile(profile);
                if (position) app->updateDetectedSpecialtyAndFilterPrograms(*position);
            }
            auto filling = fillPracticeData(record);
            co_await std::move(filling);
        }
    } catch (...) {
        platform::noteIgnoredFailure("application auto-fill", std::current_exception());
    }
    if (!alive) co_return;
    autoPopulating_ = false;
    if (wroteIdentity && options_.onBasicInfoChanged) options_.onBasicInfoChanged();
    co_return;
}

platform::Future<void> WizardAutoFill::fillPracticeData(NPIProviderInfo record) {
    const platform::WidgetLifetime::Token alive = lifetime_.token();
    try {
        std::shared_ptr<ApplicationController> app = controller();
        std::string suggestion = record.displayName();
        if (!suggestion.empty() && record.credential && !record.credential->empty())
            suggestion += ", " + *record.credential;
        std::optional<NPIPracticeLocation> mailing;
        std::vector<NPIPracticeLocation> practices;
        for (const NPIPracticeLocation& address : record.practiceLocations) {
            const std::string purpose = autoFillPurpose(address);
            if (purpose == "mailing" && !mailing) mailing = address;
            if (purpose == "location") practices.push_back(address);
        }
        app->updatePracticeInfo({.practiceLocations = practices, .primaryMailingAddress = mailing});
        if (!practices.empty()) {
            auto vexo = platform::read(*options_.container, vexoInstanceProvider(std::nullopt));
            PlaceNameTarget target{app, options_.controllers->practiceNameController, lifetime_.token(), options_.isMounted,
                                   options_.currentContext};
            enrichPracticeLocations(std::make_shared<NPILocationEnhancementService>(vexo), practices,
                                    std::move(target))
                .ignore();
        }
        // The main practice address is taken among the practice locations
        // alone: a record with only a mailing address names no practice place.
        NPIPracticeLocation main;
        if (!practices.empty()) main = practices.front();
        if (!alive) co_return;
        WizardFormControllers& fields = *options_.controllers;
        const NPIPracticeLocation& source = mailing ? *mailing : main;
        if (source.city && !source.city->empty())
            WizardFormControllers::setText(fields.cityController, autoFillCityCase(*source.city));
        if (source.state && !source.state->empty())
            WizardFormControllers::setText(fields.stateController, text::toUpper(*source.state));
        if ((source.city && !source.city->empty()) || (source.state && !source.state->empty()))
            app->updateMailingAddress(WizardFormControllers::text(fields.cityController),
                                      WizardFormControllers::text(fields.stateController));
        std::string locationText;
        if (main.city && !main.city->empty() && main.state && !main.state->empty())
            locationText = *main.city + ", " + *main.state;
        bool wrote = false;
        if (!suggestion.empty() && WizardFormControllers::text(fields.practiceNameController).empty()) {
            WizardFormControllers::setText(fields.practiceNameController, suggestion);
            wrote = true;
        }
        if (!locationText.empty() && WizardFormControllers::text(fields.practiceLocationController).empty()) {
            WizardFormControllers::setText(fields.practiceLocationController, locationText);
            wrote = true;
        }
        if (wrote && options_.onPracticeInfoChanged) options_.onPracticeInfoChanged();
    } catch (...) {
        platform::noteIgnoredFailure("application practice data", std::current_exception());
    }
    co_return;
}

platform::Future<void> WizardAutoFill::fetchSchool(std::string email, bool faculty) {
    const platform::WidgetLifetime::Token alive = lifetime_.token();
    try {
        const auto services = platform::read(*options_.container, applicationServicesProvider);
        if (!services->emailDomains) co_return;
        auto detecting = services->emailDomains->detectDentalSchoolFromEmail(std::move(email));
        std::optional<DentalSchoolModel> school = co_await std::move(detecting);
        if (!school || !alive) co_return;
        std::shared_ptr<ApplicationController> app = controller();
        if (!app->mounted()) co_return;
        if (faculty) {
            app->updateProfessionalProfile({.facultyDentalSchool = *school});
        } else {
            app->updateProfessionalProfile({.dentalSchool = *school});
            setLocationFromDentalSchool(*school);
        }
    } catch (...) {
        platform::noteIgnoredFailure("application school from e-mail", std::current_exception());
    }
    co_return;
}

platform::Future<void> WizardAutoFill::fetchAndUpdateDentalSchoolData(std::string email,
                                                                      std::optional<std::string> /*schoolName*/) {
    return fetchSchool(std::move(email), false);
}

platform::Future<void> WizardAutoFill::fetchAndUpdateFacultyDentalSchoolData(std::string email,
                                                                             std::optional<std::string> /*schoolName*/) {
    return fetchSchool(std::move(email), true);
}

void WizardAutoFill::setLocationFromDentalSchool(const DentalSchoolModel& school) {
    if (school.city.empty() || school.state.empty()) return;
    std::shared_ptr<ApplicationController> app = controller();
    app->updateMailingAddress(school.city, school.state);
    app->updatePracticeInfo({.practiceLocation = school.city + ", " + school.state});
}

platform::Future<void> WizardAutoFill::onNpiStateChanged(const ApplicationState& previous,
                                                         const ApplicationState& next) {
    const bool npiChanged = previous.npiNumber != next.npiNumber;
    if (npiChanged) filledFirstName_ = filledLastName_ = filledPhone_ = false;
    if (npiChanged && previous.npiVerified) {
        controller()->clearNPIAutoPopulatedData();
        WizardFormControllers& fields = *options_.controllers;
        WizardFormControllers::setText(fields.practiceNameController, "");
        WizardFormControllers::setText(fields.practiceLocationController, "");
        WizardFormControllers::setText(fields.firstNameController, "");
        WizardFormControllers::setText(fields.lastNameController, "");
    }
    const bool verifiedNow = !previous.npiVerified && next.npiVerified;
    const bool changedWhileVerified = npiChanged && next.npiVerified && !next.isValidatingNPI;
    if (verifiedNow || changedWhileVerified) return autoPopulateFromNPI();
    return platform::makeReadyFuture();
}

}  // namespace quorvane
