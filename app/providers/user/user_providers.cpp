#include "app/providers/user/user_providers.h"

#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/user/user_repository_provider.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<UserCacheService>> userCacheServiceProvider(
    "userCacheServiceProvider",
    [](platform::Ref ref) {
        return std::make_shared<UserCacheService>(ref.watch(userRepositoryProvider),
                                                  ref.watch(galleryRepositoryProvider));
    },
    platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<CurrentUserService>> currentUserServiceProvider(
    "currentUserServiceProvider",
    [](platform::Ref ref) {
        return std::make_shared<CurrentUserService>(ref.watch(userRepositoryProvider),
                                                    ref.watch(galleryRepositoryProvider),
                                                    ref.watch(followRepositoryProvider),
                                                    ref.watch(userCacheServiceProvider));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
