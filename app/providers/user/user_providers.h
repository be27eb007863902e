#pragma once
// The services of the signed-in member and the member records, as the
// container builds them.
#include <memory>

#include "app/providers/user/current_user_service.h"
#include "app/providers/user/user_cache_service.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// The user repository and the gallery repository.
extern const platform::Provider<std::shared_ptr<UserCacheService>> userCacheServiceProvider;
// The user repository, the gallery repository, the follow repository and the user cache service.
extern const platform::Provider<std::shared_ptr<CurrentUserService>> currentUserServiceProvider;

}  // namespace quorvane
