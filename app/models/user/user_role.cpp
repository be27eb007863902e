#include "app/models/user/user_role.h"

#include <array>

#include "app/models/enums/enum_text.h"

namespace quorvane {
namespace {
constexpr std::array<std::string_view, UserRole::count> kNames = {"admin", "dentist", "student", "user", "disabled"};
}

std::string_view UserRole::name() const noexcept { return kNames[static_cast<std::size_t>(value_)]; }

std::string UserRole::toString() const { return "UserRole." + std::string(name()); }

UserRole UserRole::fromName(std::optional<std::string_view> text) {
    return enum_detail::exactly<UserRole>(kNames, text).value_or(disabled);
}

}  // namespace quorvane
