#pragma once
// The initials and colour seed every member avatar shows when the member
// has no photo.
#include <optional>
#include <string>

namespace quorvane {

struct UserModel;

// Given and family initial; else two characters of the one name there is;
// else of the e-mail's local part; none when nothing is left.
std::optional<std::string> userAvatarInitials(const UserModel* member);
// The member's id, else the e-mail, else none.
std::optional<std::string> userAvatarSeed(const UserModel* member);

}  // namespace quorvane
