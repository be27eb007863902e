#pragma once
// The short texts of where a member trained: institution and specialty
// short names from fixed tables, a residency programme's badge text, the
// degree shown after a school, the member's dental degree from the
// credentials, and the residency year a profile figure counts from.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/residency_program.h"

namespace quorvane {

struct CredentialModel;
struct UserModel;

std::string abbreviateInstitution(const std::string& name);
std::string abbreviateSpecialty(const std::string& name);
// The institution part of a programme's label, shortened.
std::string residencyInstitution(const std::string& label);
// "U of M Ortho" for "University of Michigan - Orthodontics".
std::string residencyBadgeText(ResidencyProgram program);
std::string residencyBadgeTextOfLabel(const std::string& label);
// "DMD" for the schools known to give it, else "DDS".
std::string inferDegreeFromSchool(const std::string& school);
// The short school, a blank and the degree (inferred when none is given).
std::string dentalDegreeDisplay(const std::string& school, const std::optional<std::string>& degree);
// "DDS" or "DMD" of the first degree credential that is one of them.
std::optional<std::string> primaryDentalDegree(const std::vector<CredentialModel>& credentials);
std::optional<std::int64_t> residencyYearForStat(const UserModel& member);

}  // namespace quorvane
