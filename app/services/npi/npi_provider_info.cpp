#include "app/services/npi/npi_provider_info.h"

#include <nlohmann/json.hpp>

#include <functional>

#include "app/utils/text_formatter.h"
#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

std::optional<std::string> filled(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    std::string t = text::trim(*value);
    if (t.empty()) return std::nullopt;
    return t;
}

const std::pair<const char*, const char*> kSpecialtyPositions[] = {
    {"Dentist", "dentist"},
    {"General Dentist", "generalDentist"},
    {"General Practice Dentistry", "generalDentist"},
    {"Endodontics", "endodontist"},
    {"Oral and Maxillofacial Surgery", "oralSurgeon"},
    {"Oral & Maxillofacial Surgery", "oralSurgeon"},
    {"Orthodontics and Dentofacial Orthopedics", "orthodontist"},
    {"Pediatric Dentistry", "pediatricDentist"},
    {"Periodontics", "periodontist"},
    {"Prosthodontics", "prosthodontist"},
    {"Dental Anesthesiology", "dentalAnesthesiologist"},
    {"Oral Medicine", "oralMedicineSpecialist"},
    {"Oral and Maxillofacial Pathology", "oralPathologist"},
    {"Oral and Maxillofacial Radiology", "oralRadiologist"},
    {"Dental Public Health", "dentalPublicHealthSpecialist"},
    {"Orofacial Pain", "orofacialPainSpecialist"},
};

}  // namespace

nlohmann::ordered_json ProfessionalLicense::toJson() const {
    return nlohmann::ordered_json{{"licenseNumber", licenseNumber},
                                  {"licenseState", licenseState},
                                  {"specialty", specialty ? nlohmann::ordered_json(*specialty) : nullptr},
                                  {"isPrimary", isPrimary}};
}

ProfessionalLicense ProfessionalLicense::copyWith(const Changes& c) const {
    ProfessionalLicense out = *this;
    if (c.licenseNumber) out.licenseNumber = *c.licenseNumber;
    if (c.licenseState) out.licenseState = *c.licenseState;
    if (c.specialty) out.specialty = c.specialty;
    if (c.isPrimary) out.isPrimary = *c.isPrimary;
    return out;
}

std::size_t ProfessionalLicense::hashCode() const {
    return std::hash<std::string>{}(licenseNumber) ^ std::hash<std::string>{}(licenseState);
}

std::optional<std::string> NPIProviderInfo::suggestedPosition() const {
    for (const std::string& specialty : specialties) {
        for (const auto& [name, position] : kSpecialtyPositions)
            if (specialty == name) return std::string(position);
    }
    return std::nullopt;
}

std::string NPIPracticeLocation::formattedAddress() const {
    std::vector<std::string> parts;
    if (auto a = filled(address1)) parts.push_back(*a);
    if (auto a = filled(address2)) parts.push_back(*a);
    auto c = filled(city);
    auto s = filled(state);
    if (c && s) parts.push_back(*c + ", " + *s);
    if (auto zip = filled(postalCode)) {
        if (auto cleaned = TextFormatter::cleanZipCode(*zip)) parts.push_back(*cleaned);
    }
    parts.push_back("USA");
    return text::join(parts, ", ");
}

std::string NPIProviderInfo::displayName() const {
    if (!firstName || !lastName) return "Provider";
    const std::string first = TextFormatter::formatNPIText(*firstName, TextFieldType::name);
    const std::string last = TextFormatter::formatNPIText(*lastName, TextFieldType::name);
    if (first.empty() || last.empty()) return "Provider";
    return first + " " + last;
}

const NPIPracticeLocation* NPIProviderInfo::primaryLocation() const {
    return practiceLocations.empty() ? nullptr : &practiceLocations.front();
}

}  // namespace quorvane
