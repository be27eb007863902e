#pragma once
// Members by a list of ids, from the users list with the signed-in member
// in front of it, and the deletion of the signed-in member's own account.
#include <string>
#include <variant>
#include <vector>

#include "app/models/user/user_model.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_family.h"

namespace quorvane {

// A family key compared by content.
struct UserIdList {
    std::vector<std::string> ids;
    bool operator<(const UserIdList& o) const { return ids < o.ids; }
    bool operator==(const UserIdList& o) const = default;
};
std::string toProviderArgText(const UserIdList& key);

// Loading until the users controller has a state; then, for each id in
// order, the signed-in member's record when it is that member, else the
// first listed member with it (an id found nowhere is skipped, an id given
// twice yields two entries).
extern const platform::ProviderFamily<platform::AsyncValue<std::vector<UserModel>>, UserIdList> usersProvider;
inline auto usersByIds(std::vector<std::string> ids) { return usersProvider(UserIdList{std::move(ids)}); }

// Deletes the signed-in member's own account; the id only tells entries apart.
extern const platform::FutureProviderFamily<std::monostate, std::string> deleteUserProvider;

}  // namespace quorvane
