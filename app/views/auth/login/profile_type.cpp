#include "app/views/auth/login/profile_type.h"

namespace quorvane {

std::string profileTypeName(ProfileType type) {
    switch (type) {
        case ProfileType::dentalStudent: return "dentalStudent";
        case ProfileType::dentalResident: return "dentalResident";
        case ProfileType::generalDentist: return "generalDentist";
        case ProfileType::specialist: return "specialist";
    }
    return "dentalStudent";
}

std::string profileTypeLabel(ProfileType type) {
    switch (type) {
        case ProfileType::dentalStudent: return "Dental Student";
        case ProfileType::dentalResident: return "Dental Resident";
        case ProfileType::generalDentist: return "General Dentist";
        case ProfileType::specialist: return "Specialist";
    }
    return "";
}

std::optional<ProfileType> profileTypeFromName(const std::string& name) {
    for (ProfileType t : kProfileTypes)
        if (profileTypeName(t) == name) return t;
    return std::nullopt;
}

bool needsEduEmail(ProfileType type) {
    return type == ProfileType::dentalStudent || type == ProfileType::dentalResident;
}

}  // namespace quorvane
