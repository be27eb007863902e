#pragma once
// Two backend accounts that are never listed as people to pick from.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

inline constexpr std::string_view kAssistantUserId = "d47428a4-e32a-45ae-b5c2-49257e32186a";
inline constexpr std::string_view kSystemUserId = "bffca706-7a85-40ad-a29b-8bca37d4d462";

inline bool isSystemAccountId(const std::optional<std::string>& id) {
    return id && (*id == kAssistantUserId || *id == kSystemUserId);
}

// A new list without the users whose `id` is a system account, order kept.
template <class User>
std::vector<User> withoutSystemAccounts(const std::vector<User>& users) {
    std::vector<User> out;
    out.reserve(users.size());
    std::copy_if(users.begin(), users.end(), std::back_inserter(out),
                 [](const User& u) { return !isSystemAccountId(std::optional<std::string>(u.id)); });
    return out;
}

}  // namespace quorvane
