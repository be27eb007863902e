#include "app/models/user/user_role.h"

#include <array>

namespace quorvane {
namespace {
constexpr std::array<std::string_view, UserRole::count> kNames = {"admin", "dentist", "student", "user", "disabled"};
}

std::string_view UserRole::name() const noexcept { return kNames[static_cast<std::size_t>(value_)]; }

std::string UserRole::toString() const { return "UserRole." + std::string(name()); }

UserRole UserRole::fromName(std::optional<std::string_view> text) {
    if (!text) return disabled;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == *text) return static_cast<Value>(i);
    }
    return disabled;
}

}  // namespace quorvane
