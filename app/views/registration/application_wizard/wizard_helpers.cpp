#include "app/views/registration/application_wizard/wizard_helpers.h"

#include <algorithm>
#include <utility>

#include "app/utils/unicode_text.h"
#include "app/views/registration/providers/application_rules.h"
#include "platform/time/date_format.h"

namespace quorvane {

namespace {

// Lower case, trimmed, one space per run of blanks, without . , # and -.
std::string wizardAddressKey(const std::optional<std::string>& part) {
    const std::string lower = text::toLower(text::trim(part.value_or("")));
    std::string out;
    bool blank = false;
    for (char c : lower) {
        if (c == '.' || c == ',' || c == '#' || c == '-') continue;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

}  // namespace

std::string wizardSchoolShortName(const std::string& name) {
    static const std::pair<const char*, const char*> kShortNames[] = {
        {"Harvard", "Harvard Dental"},       {"Columbia", "Columbia Dental"},
        {"Pennsylvania", "Penn Dental"},     {"Penn", "Penn Dental"},
        {"Michigan", "UMich Dental"},        {"UCLA", "UCLA Dental"},
        {"UCSF", "UCSF Dental"},             {"USC", "USC Dental"},
        {"Texas A&M", "TAMU Dental"},        {"High Point", "HPU Dental"},
        {"Case Western", "Case Dental"},     {"Boston University", "BU Dental"},
        {"Tufts", "Tufts Dental"},           {"NYU", "NYU Dental"},
        {"Marquette", "Marquette Dental"},   {"Creighton", "Creighton Dental"},
        {"Nova", "Nova Dental"},             {"Midwestern", "Midwestern Dental"},
    };
    for (const auto& [keyword, shortName] : kShortNames)
        if (name.find(keyword) != std::string::npos) return shortName;
    return name.substr(0, name.find(' ')) + " Dental";
}

std::string wizardSectionIcon(const std::string& title) {
    if (title == "Personal Information") return "person_outline";
    if (title == "Professional Profile") return "badge_outlined";
    if (title == "Education" || title == "Faculty Information") return "school_outlined";
    if (title == "Practice Information") return "business";
    if (title == "Location") return "location_on";
    return "info_outline";
}

std::vector<int> generateDentalSchoolYearRange(std::optional<ProfileType> type, int y) {
    std::vector<int> years;
    if (type != ProfileType::dentalStudent) {
        for (int year = y; year >= y - 50; --year) years.push_back(year);
        return years;
    }
    if (y < 2025) years.push_back(y);
    for (int year = 2025; year <= 2027; ++year)
        if (year >= y) years.push_back(year);
    // A year already past is never offered as an expected graduation.
    for (int year = std::max(2028, y); year <= y + 7; ++year) years.push_back(year);
    return years;
}

std::vector<int> generateResidencyYearRange(std::optional<ProfileType> type, std::optional<int> graduationYear,
                                            int y) {
    const bool resident = type == ProfileType::dentalResident;
    int start = graduationYear ? *graduationYear + 1 : (resident ? y : y - 50);
    int end = y;
    if (resident) {
        start = std::max(start, y);
        end = y + 7;
    }
    std::vector<int> years;
    for (int year = end; year >= start; --year) years.push_back(year);
    return years;
}

bool mailingAddressDiffersFromPractices(const ApplicationState& s) {
    if (!s.primaryMailingAddress) return false;
    const NPIPracticeLocation& m = *s.primaryMailingAddress;
    for (const NPIPracticeLocation& p : s.practiceLocations) {
        if (wizardAddressKey(p.address1) == wizardAddressKey(m.address1) &&
            wizardAddressKey(p.city) == wizardAddressKey(m.city) &&
            wizardAddressKey(p.state) == wizardAddressKey(m.state))
            return false;
    }
    return true;
}

std::optional<UserLocationModel> createHomeAddressFromNPIMailing(const ApplicationState& s) {
    if (!s.primaryMailingAddress) return std::nullopt;
    const NPIPracticeLocation& m = *s.primaryMailingAddress;
    UserLocationModel home;
    home.locationType = LocationType::home;
    home.addressLine1 = m.address1.value_or("");
    home.addressLine2 = m.address2;
    home.city = m.city.value_or("");
    home.state = m.state.value_or("");
    home.postalCode = m.postalCode.value_or("");
    // As the home address form and the practice import write it.
    home.country = "USA";
    home.latitude = 0.0;
    home.longitude = 0.0;
    home.isPrimary = false;
    home.isPublic = false;
    return home;
}

bool isSecondaryEmailRequired(const ApplicationState& s) { return ApplicationRules::isSecondaryEmailRequired(s); }

bool hasAnyLocationsForPrimarySelection(const ApplicationState& s) {
    return !s.selectedPracticeLocationIndices.empty() || s.homeAddress.has_value();
}

std::string formatDateForReview(const platform::DateTime& moment, const std::string& locale) {
    return platform::formatDateSkeleton(moment.toLocal(), "yMMMd", locale);
}

std::string applicationReceivedMessage(const std::string& email) {
    std::string message = "We'll review it and email you";
    if (!email.empty()) message += " at " + email;
    message += ", usually within 1 business day. Once you're approved, that email has a link to set your password.";
    return message;
}

}  // namespace quorvane
