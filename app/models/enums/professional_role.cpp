#include "app/models/enums/professional_role.h"

#include <nlohmann/json.hpp>

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

struct ProfessionalRoleRow {
    std::string_view name;
    std::string_view token;
    std::string_view label;
};

constexpr std::array<ProfessionalRoleRow, ProfessionalRole::count> kProfessionalRoleRows = {{
    {"dentalStudent", "dental_student", "Dental student"},
    {"resident", "resident", "Resident"},
    {"generalDentist", "general_dentist", "General dentist"},
    {"specialist", "specialist", "Specialist"},
    {"hygienist", "hygienist", "Hygienist"},
    {"dentalAssistant", "dental_assistant", "Dental assistant"},
    {"frontDesk", "front_desk", "Front desk"},
    {"officeManager", "office_manager", "Office manager"},
    {"faculty", "faculty", "Faculty"},
    {"practiceOwner", "practice_owner", "Practice owner"},
}};
static_assert(static_cast<std::size_t>(ProfessionalRole::practiceOwner) + 1 == ProfessionalRole::count);

constexpr auto kProfessionalRoleTokens = enum_detail::column(kProfessionalRoleRows, &ProfessionalRoleRow::token);

}  // namespace

std::string_view ProfessionalRole::name() const noexcept { return kProfessionalRoleRows[index()].name; }
std::string_view ProfessionalRole::token() const noexcept { return kProfessionalRoleRows[index()].token; }
std::string_view ProfessionalRole::label() const noexcept { return kProfessionalRoleRows[index()].label; }
std::string ProfessionalRole::toString() const { return enum_detail::qualifiedName("ProfessionalRole", name()); }

const std::array<ProfessionalRole, ProfessionalRole::count>& ProfessionalRole::values() {
    return enum_detail::kAllValues<ProfessionalRole>;
}

std::optional<ProfessionalRole> ProfessionalRole::fromToken(const nlohmann::ordered_json& value) {
    return enum_detail::exactlyJson<ProfessionalRole>(kProfessionalRoleTokens, value);
}

std::vector<std::string> ProfessionalRole::tokensFrom(const nlohmann::ordered_json& value) {
    return enum_detail::knownTokens(value, kProfessionalRoleTokens.data(), kProfessionalRoleTokens.size());
}

std::ostream& operator<<(std::ostream& os, ProfessionalRole value) { return os << value.toString(); }

}  // namespace quorvane
