#include "app/models/space/space_enums.h"

#include "app/models/enums/enum_text.h"

namespace quorvane {
namespace {

constexpr std::array<std::string_view, SpaceType::count> kSpaceTypeNames = {"public", "dentalSchool",
                                                                             "privatePractice"};
constexpr std::array<std::string_view, SpaceRole::count> kSpaceRoleWires = {"owner", "admin", "member", "viewer"};
constexpr std::array<std::string_view, SubspaceKind::count> kSubspaceKindWires = {"practice_location", "course"};

}  // namespace

std::string_view SpaceType::name() const noexcept { return kSpaceTypeNames[static_cast<std::size_t>(value_)]; }

std::string_view SpaceType::label() const noexcept {
    constexpr std::string_view labels[count] = {"Public", "Dental School", "Private Practice"};
    return labels[static_cast<std::size_t>(value_)];
}

SpaceType SpaceType::fromString(std::optional<std::string_view> text) {
    return enum_detail::exactly<SpaceType>(kSpaceTypeNames, text).value_or(public_);
}

std::string_view SpaceRole::wire() const noexcept { return kSpaceRoleWires[static_cast<std::size_t>(value_)]; }

std::optional<SpaceRole> SpaceRole::tryFromString(std::string_view text) {
    return enum_detail::exactly<SpaceRole>(kSpaceRoleWires, text);
}

SpaceRole SpaceRole::fromString(std::string_view text) {
    if (auto role = tryFromString(text)) return *role;
    throw UnknownEnumValue("SpaceRole", text);
}

std::string_view SubspaceKind::wire() const noexcept { return kSubspaceKindWires[static_cast<std::size_t>(value_)]; }

std::string_view SubspaceKind::label() const noexcept {
    constexpr std::string_view labels[count] = {"Practice Location", "Course"};
    return labels[static_cast<std::size_t>(value_)];
}

std::optional<SubspaceKind> SubspaceKind::fromString(std::optional<std::string_view> text) {
    return enum_detail::exactly<SubspaceKind>(kSubspaceKindWires, text);
}

std::vector<std::string> SpaceRoleBreakdown::labels() const {
    std::vector<std::string> out{std::to_string(facultyCount) + " faculty"};
    if (studentCount == 1) out.emplace_back("1 student");
    else if (studentCount > 1) out.push_back(std::to_string(studentCount) + " students");
    return out;
}

std::string SpaceRoleBreakdown::summary() const {
    std::string out;
    for (const std::string& label : labels()) {
        if (!out.empty()) out += " · ";
        out += label;
    }
    return out;
}

}  // namespace quorvane
