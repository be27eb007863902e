#include "app/providers/user/user_cache_sync.h"

#include "app/core/errors/provider_logger.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_display_cache.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<UserCacheSync> userCacheSyncProvider(
    "userCacheSyncProvider",
    [](platform::Ref ref) {
        ProviderLogger logger("UserCacheSyncProvider");
        ref.listen(currentUserControllerProvider,
                   [ref](const auto*, const platform::AsyncValue<std::optional<UserModel>>& next) {
                       if (next.isLoading() || next.hasError() || !next.hasValue() || !*next.valueOrNull()) return;
                       const UserModel& member = **next.valueOrNull();
                       ref.notifier(userDisplayCacheProvider)->cacheUser(member);
                       // Only the id leaves the device.
                       if (member.id) SentryService::instance().setUser(*member.id);
                   });
        ref.listen(usersControllerProvider, [ref](const auto*, const platform::AsyncValue<UsersState>& next) {
            if (next.isLoading() || next.hasError() || !next.hasValue() || next.valueOrNull()->users.empty()) return;
            ref.notifier(userDisplayCacheProvider)->cacheUsers(next.valueOrNull()->users.members());
        });
        logger.success("Initialized user cache synchronization");
        return UserCacheSync{};
    },
    platform::Lifetime::kept);

}  // namespace quorvane
