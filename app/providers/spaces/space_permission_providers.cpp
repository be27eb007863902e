#include "app/providers/spaces/space_permission_providers.h"

#include "app/api/vexo_instance.h"
#include "app/flavors.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/providers/spaces/signed_in_user_id.h"
#include "app/providers/user/current_user_controller.h"
#include "app/services/space_permission_checker/space_permission_checker.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

using Checker = std::shared_ptr<SpacePermissionChecker>;
using Rule = platform::Future<bool> (SpacePermissionChecker::*)(std::string, std::string);

// The staff flag of the member the container has loaded, read when asked:
// nothing when no member is loaded or the id is another's.
StaffFlagLookup loadedStaffFlag(platform::ProviderContainer& container) {
    return [&container](const std::string& userId) -> std::optional<bool> {
        if (!container.exists(currentUserControllerProvider.def())) return std::nullopt;
        const auto& loaded = platform::read(container, currentUserControllerProvider);
        const std::optional<UserModel>* member = loaded.valueOrNull();
        if (!member || !*member || (*member)->id != userId) return std::nullopt;
        return (*member)->isQuorvaneTeam.value_or(false);
    };
}

platform::Future<bool> spaceRule(platform::Ref ref, std::string spaceId, Rule rule) {
    Checker checker = ref.watch(spacePermissionCheckerProvider);
    auto pendingId = signedInUserId(ref);
    const std::optional<std::string> userId = co_await std::move(pendingId);
    if (!userId) co_return false;
    auto pending = ((*checker).*rule)(std::move(spaceId), *userId);
    const bool allowed = co_await std::move(pending);
    co_return allowed;
}

}  // namespace

const platform::Provider<Checker> spacePermissionCheckerProvider(
    "spacePermissionCheckerProvider",
    [](platform::Ref ref) -> Checker {
        ref.onDispose([] {});
        return std::make_shared<SpacePermissionChecker>(containerApiClient(ref), containerSignOnClient(ref),
                                                        loadedStaffFlag(ref.container()),
                                                        EnvConfig::quorvaneApplicationId());
    });

const platform::FutureProviderFamily<std::optional<SpaceRole>, std::string> spaceRoleLookupProvider(
    "spaceRoleLookupProvider", [](platform::Ref ref, std::string spaceId) -> platform::Future<std::optional<SpaceRole>> {
        Checker checker = ref.watch(spacePermissionCheckerProvider);
        auto pendingId = signedInUserId(ref);
        const std::optional<std::string> userId = co_await std::move(pendingId);
        if (!userId) co_return std::nullopt;
        auto pending = checker->getUserRoleInSpace(std::move(spaceId), *userId);
        auto role = co_await std::move(pending);
        co_return role;
    });

const platform::FutureProviderFamily<bool, std::string> canManageSpaceProvider(
    "canManageSpaceProvider",
    [](platform::Ref ref, std::string id) { return spaceRule(ref, std::move(id), &SpacePermissionChecker::canManageSpace); });

const platform::FutureProviderFamily<bool, std::string> canInviteMembersProvider(
    "canInviteMembersProvider",
    [](platform::Ref ref, std::string id) { return spaceRule(ref, std::move(id), &SpacePermissionChecker::canInviteMembers); });

const platform::FutureProviderFamily<bool, std::string> canRemoveMembersProvider(
    "canRemoveMembersProvider",
    [](platform::Ref ref, std::string id) { return spaceRule(ref, std::move(id), &SpacePermissionChecker::canRemoveMembers); });

const platform::FutureProviderFamily<bool, std::string> canAssignAdminsProvider(
    "canAssignAdminsProvider",
    [](platform::Ref ref, std::string id) { return spaceRule(ref, std::move(id), &SpacePermissionChecker::canAssignAdmins); });

const platform::FutureProviderFamily<bool, std::string> isSpaceMemberProvider(
    "isSpaceMemberProvider",
    [](platform::Ref ref, std::string id) { return spaceRule(ref, std::move(id), &SpacePermissionChecker::isSpaceMember); });

SpacePermissionStats SpacePermissionState::build() {
    return SpacePermissionStats{platform::LoopClock(ref().container().loop()).now(), 0, 0};
}

void SpacePermissionState::clearSpaceCache() {
    const platform::Ref& r = ref();
    // The checker remembers nothing; the providers on screen ask again.
    (void)r.read(spacePermissionCheckerProvider);
    r.invalidateFamily(canManageSpaceProvider);
    r.invalidateFamily(canInviteMembersProvider);
    r.invalidateFamily(canRemoveMembersProvider);
    r.invalidateFamily(canAssignAdminsProvider);
    r.invalidateFamily(isSpaceMemberProvider);
    r.invalidateFamily(spaceRoleLookupProvider);
    SpacePermissionStats next = state();
    next.lastCacheCleared = platform::LoopClock(r.container().loop()).now();
    setState(next);
}

const platform::NotifierProvider<SpacePermissionState> spacePermissionStateProvider("spacePermissionStateProvider");

}  // namespace quorvane
