#include "app/services/residency_mapping/specialty_residency_mapping_service.h"

#include <glibmm/ustring.h>

#ifndef QUORVANE_UNIVERSITY_EMAIL_DOMAIN
#define QUORVANE_UNIVERSITY_EMAIL_DOMAIN ""
#endif

namespace quorvane {

namespace {

std::vector<ResidencyProgram> everyResidencyProgram() {
    const auto& values = ResidencyProgram::values();
    return std::vector<ResidencyProgram>(values.begin(), values.end());
}

// The programmes whose name begins with `prefix` followed by an institution.
std::vector<ResidencyProgram> programmesNamed(std::string_view prefix) {
    std::vector<ResidencyProgram> out;
    for (ResidencyProgram p : ResidencyProgram::values()) {
        const std::string_view name = p.name();
        if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) out.push_back(p);
    }
    return out;
}

std::string mappingTrimmedLower(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const std::string trimmed = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    return Glib::ustring(trimmed).lowercase().raw();
}

}  // namespace

const std::string& SpecialtyResidencyMappingService::universityEmailDomain() {
    static const std::string domain = mappingTrimmedLower(QUORVANE_UNIVERSITY_EMAIL_DOMAIN);
    return domain;
}

std::vector<ResidencyProgram> SpecialtyResidencyMappingService::getFilteredResidencyProgramsByProfileType(
    const std::optional<std::string>& profileType, std::optional<JobPosition> specialty) {
    if (profileType == "dentalResident") return everyResidencyProgram();
    return getFilteredResidencyPrograms(specialty);
}

std::vector<ResidencyProgram> SpecialtyResidencyMappingService::getFilteredResidencyProgramsByProfileTypeAndEmail(
    const std::optional<std::string>& profileType, std::optional<JobPosition> specialty, const std::string& email) {
    if (profileType != "dentalResident") return getFilteredResidencyPrograms(specialty);
    if (_isHighPointUniversityEmail(email)) return getResidencyProgramsForDentalResidentWithHPUEmail();
    return everyResidencyProgram();
}

std::vector<ResidencyProgram> SpecialtyResidencyMappingService::getFilteredResidencyPrograms(
    std::optional<JobPosition> specialty) {
    if (!specialty) return everyResidencyProgram();
    switch (JobPosition::Value(*specialty)) {
        case JobPosition::endodontist: return programmesNamed("endodontics");
        case JobPosition::oralSurgeon: return programmesNamed("oralSurgery");
        case JobPosition::orthodontist: return {ResidencyProgram::orthodontics, ResidencyProgram::other};
        case JobPosition::pediatricDentist: {
            auto out = programmesNamed("pediatricDentistry");
            out.push_back(ResidencyProgram::other);
            return out;
        }
        case JobPosition::periodontist: return programmesNamed("periodontics");
        case JobPosition::prosthodontist: return {ResidencyProgram::prosthodontics, ResidencyProgram::other};
        case JobPosition::dentalAnesthesiologist: return programmesNamed("dentalAnesthesiology");
        case JobPosition::dentalStudent: return {};
        default: return everyResidencyProgram();
    }
}

std::vector<ResidencyProgram> SpecialtyResidencyMappingService::getResidencyProgramsForDentalResidentWithHPUEmail() {
    std::vector<ResidencyProgram> out{ResidencyProgram::aegdHighPointUniversity};
    for (ResidencyProgram p : ResidencyProgram::values())
        if (p != ResidencyProgram::aegdHighPointUniversity) out.push_back(p);
    return out;
}

bool SpecialtyResidencyMappingService::_isHighPointUniversityEmail(const std::string& email) {
    return isUniversityEmail(email, universityEmailDomain());
}

bool SpecialtyResidencyMappingService::isUniversityEmail(const std::string& email, std::string_view domain) {
    if (email.empty() || domain.empty() || email.find('@') == std::string::npos) return false;
    const std::string text = mappingTrimmedLower(email);
    const auto at = text.find('@');
    if (at == std::string::npos) return false;
    const auto next = text.find('@', at + 1);
    const std::string piece = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    return piece == domain;
}

}  // namespace quorvane
