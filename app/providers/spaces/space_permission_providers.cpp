#include "app/providers/spaces/space_permission_providers.h"

#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

platform::Future<bool> memberSignedIn(platform::Ref ref) {
    auto pendingMember = ref.watchFuture(currentUserControllerProvider);
    std::optional<UserModel> member;
    try {
        member = co_await std::move(pendingMember);
    } catch (...) {
        co_return false;
    }
    co_return member && member->id && !member->id->empty();
}

// Lookup failures count as "not an administrator" here.
platform::Future<bool> adminOrFalse(platform::Ref ref) {
    try {
        auto pending = ref.watchFuture(isQuorvaneAdminProvider);
        const bool admin = co_await std::move(pending);
        co_return admin;
    } catch (...) {
        co_return false;
    }
}

template <class Rule>
platform::Future<bool> staffRule(platform::Ref ref, std::string spaceId, const char* method, Rule roleAllows) {
    try {
        auto pendingSignedIn = memberSignedIn(ref);
        const bool signedIn = co_await std::move(pendingSignedIn);
        if (!signedIn) co_return false;
        auto pendingAdmin = adminOrFalse(ref);
        const bool admin = co_await std::move(pendingAdmin);
        if (admin) co_return true;
        auto pendingRole = ref.watchFuture(spaceRoleLookupProvider(spaceId));
        const std::optional<SpaceRole> role = co_await std::move(pendingRole);
        co_return role && roleAllows(*role);
    } catch (...) {
        SentryService::instance().captureException(std::current_exception(),
                                                    reportHint("SpacePermissionChecker", method));
        co_return false;
    }
}

bool ownerOrAdmin(SpaceRole r) { return r == SpaceRole::owner || r == SpaceRole::admin; }
bool ownerOnly(SpaceRole r) { return r == SpaceRole::owner; }

}  // namespace

const platform::FutureProviderFamily<std::optional<SpaceRole>, std::string> spaceRoleLookupProvider(
    "spaceRoleLookupProvider",
    [](platform::Ref, std::string) { return platform::makeReadyFuture(std::optional<SpaceRole>{}); });

const platform::FutureProviderFamily<bool, std::string> canManageSpaceProvider(
    "canManageSpaceProvider",
    [](platform::Ref ref, std::string id) { return staffRule(ref, std::move(id), "canManageSpace", ownerOrAdmin); });

const platform::FutureProviderFamily<bool, std::string> canInviteMembersProvider(
    "canInviteMembersProvider",
    [](platform::Ref ref, std::string id) { return staffRule(ref, std::move(id), "canInviteMembers", ownerOrAdmin); });

const platform::FutureProviderFamily<bool, std::string> canRemoveMembersProvider(
    "canRemoveMembersProvider",
    [](platform::Ref ref, std::string id) { return staffRule(ref, std::move(id), "canRemoveMembers", ownerOrAdmin); });

const platform::FutureProviderFamily<bool, std::string> canAssignAdminsProvider(
    "canAssignAdminsProvider",
    [](platform::Ref ref, std::string id) { return staffRule(ref, std::move(id), "canAssignAdmins", ownerOnly); });

const platform::FutureProviderFamily<bool, std::string> isSpaceMemberProvider(
    "isSpaceMemberProvider", [](platform::Ref ref, std::string id) -> platform::Future<bool> {
        auto pendingSignedIn = memberSignedIn(ref);
        const bool signedIn = co_await std::move(pendingSignedIn);
        if (!signedIn) co_return false;
        auto pendingRole = ref.watchFuture(spaceRoleLookupProvider(id));
        const std::optional<SpaceRole> role = co_await std::move(pendingRole);
        co_return role.has_value();
    });

}  // namespace quorvane
