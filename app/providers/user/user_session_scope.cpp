#include "app/providers/user/user_session_scope.h"

#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_cache_sync.h"
#include "app/providers/user/user_display_cache.h"
#include "app/providers/user/user_lookups.h"
#include "app/providers/user/visible_users_tracker.h"
#include "app/services/auth/session/session_end.h"
#include "platform/state/providers.h"

namespace quorvane {

void addUserSessionScopedProviders(SessionScopedProviders& into) {
    putSessionScopedProviders(into, {
        sessionScoped(currentUIDProvider),
        sessionScoped(currentUIDAsyncProvider),
        sessionScoped(currentUserControllerProvider),
        sessionScoped(userDataControllerProvider),
        sessionScoped(currentUserProvider),
        sessionScoped(currentUserDisplayNameProvider),
        sessionScoped(currentUserProfessionalNameProvider),
        sessionScoped(currentUserPhotoProvider),
        sessionScoped(currentUserPhotoModelProvider),
        sessionScoped(currentUserEmailProvider),
        sessionScoped(currentUserIdProvider),
        sessionScoped(currentUserFollowerUIDsProvider),
        sessionScoped(allUsersControllerProvider),
        sessionScoped(lazyUsersProvider),
        sessionScoped(usersControllerProvider),
        sessionScoped(allUsersByIdProvider),
        sessionScoped(currentUserFollowersProvider),
        sessionScoped(currentUserFollowingProvider),
        sessionScopedFamily(userByIdProvider),
        sessionScopedFamily(userDisplayNameProvider),
        sessionScopedFamily(userProfessionalNameProvider),
        sessionScopedFamily(isFollowingProvider),
        sessionScoped(visibleUsersTrackerProvider),
        sessionScoped(userCacheSyncProvider),
        sessionScoped(userDisplayCacheProvider),
    });
}

}  // namespace quorvane
