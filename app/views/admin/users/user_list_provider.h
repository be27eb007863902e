#pragma once
// Every member of the platform, internal accounts included, for the
// administrators' user directory, administrator list and user analytics:
// read page by page and decoded off the UI loop by the user repository, then
// held whole (shared, never copied) until refreshed or invalidated. A failed
// read fails the value, so that a page can tell it from a platform without
// accounts.
#include <memory>
#include <vector>

#include "app/models/user/user_model.h"
#include "platform/state/providers.h"

namespace quorvane {

using UserList = std::shared_ptr<const std::vector<UserModel>>;

extern const platform::FutureProvider<UserList> userListProvider;

}  // namespace quorvane
