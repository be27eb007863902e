#pragma once
// Narrows the residency programmes an applicant is offered from the profile
// type, the detected specialty and the e-mail address. Pure functions; the
// university e-mail domain is a build setting (QUORVANE_UNIVERSITY_EMAIL_DOMAIN;
// empty: no address matches).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/enums/job_position.h"
#include "app/models/enums/residency_program.h"

namespace quorvane {

class SpecialtyResidencyMappingService {
public:
    // The configured domain, in lower case.
    static const std::string& universityEmailDomain();

    static std::vector<ResidencyProgram> getFilteredResidencyProgramsByProfileType(
        const std::optional<std::string>& profileType, std::optional<JobPosition> specialty);
    static std::vector<ResidencyProgram> getFilteredResidencyProgramsByProfileTypeAndEmail(
        const std::optional<std::string>& profileType, std::optional<JobPosition> specialty, const std::string& email);
    static std::vector<ResidencyProgram> getFilteredResidencyPrograms(std::optional<JobPosition> specialty);
    // aegdHighPointUniversity first, then every other programme in order.
    static std::vector<ResidencyProgram> getResidencyProgramsForDentalResidentWithHPUEmail();
    // The text between the first and the second "@" (trimmed, lower case)
    // equals `domain`; never for an empty domain.
    static bool _isHighPointUniversityEmail(const std::string& email);
    static bool isUniversityEmail(const std::string& email, std::string_view domain);
};

}  // namespace quorvane
