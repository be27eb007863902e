#pragma once
// The one-line headline of a member row: position, practice (or a fallback
// such as the school) and "city, state", trimmed, with empty and repeated
// parts dropped, joined with " · ".
#include <optional>
#include <string>

namespace quorvane {

struct UserModel;

std::optional<std::string> userRowHeadline(const UserModel& member,
                                           const std::optional<std::string>& fallback = std::nullopt);

}  // namespace quorvane
