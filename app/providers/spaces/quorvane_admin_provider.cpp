#include "app/providers/spaces/quorvane_admin_provider.h"

#include "app/providers/spaces/signed_in_user_id.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/services/space_permission_checker/space_permission_checker.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

platform::Future<bool> askAdministrator(platform::Ref ref) {
    std::shared_ptr<SpacePermissionChecker> checker = ref.watch(spacePermissionCheckerProvider);
    auto pendingId = signedInUserId(ref);
    const std::optional<std::string> userId = co_await std::move(pendingId);
    if (!userId) co_return false;
    auto pending = checker->canCreateSpace(*userId);
    const bool admin = co_await std::move(pending);
    co_return admin;
}

}  // namespace

const platform::FutureProvider<bool> isQuorvaneAdminProvider("isQuorvaneAdminProvider",
                                                             [](platform::Ref ref) { return askAdministrator(ref); });

const platform::FutureProvider<bool> canCreateSpaceProvider("canCreateSpaceProvider",
                                                            [](platform::Ref ref) { return askAdministrator(ref); });

}  // namespace quorvane
