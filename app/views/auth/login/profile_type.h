#pragma once
// The applicant's professional type, in the order the chooser lists them.
// Its name is the "profileType" token of "/apply".
#include <array>
#include <optional>
#include <string>

namespace quorvane {

enum class ProfileType { dentalStudent, dentalResident, generalDentist, specialist };

inline constexpr std::array<ProfileType, 4> kProfileTypes = {ProfileType::dentalStudent, ProfileType::dentalResident,
                                                             ProfileType::generalDentist, ProfileType::specialist};

std::string profileTypeName(ProfileType type);
std::string profileTypeLabel(ProfileType type);
std::optional<ProfileType> profileTypeFromName(const std::string& name);
// Students and residents apply with a school address.
bool needsEduEmail(ProfileType type);

}  // namespace quorvane
