#include "app/providers/organization/membership_controller.h"

#include <stdexcept>

#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/practice/membership_list_seams.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

// The hint of a failed write: the operation and its route, never an id.
platform::sentry::Hint controllerHint(const char* function, const char* route) {
    platform::sentry::Hint hint;
    hint.set("controller", "MembershipController");
    hint.set("function", function);
    hint.set("route", route);
    return hint;
}

}  // namespace

template <class T>
platform::Future<T> MembershipController::run(platform::Future<T> call, platform::sentry::Hint hint) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        T result = co_await std::move(call);
        // Disposed with its container or by the session reset: nothing of
        // this member's is left to reload.
        if (self->mounted()) {
            self->ref().invalidate(userMembershipsProvider);
            self->setState(platform::AsyncValue<std::monostate>::data(std::monostate{}));
        }
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    SentryService::instance().captureException(failure, std::move(hint));
    if (self->mounted()) self->setState(platform::AsyncValue<std::monostate>::error(failure));
    std::rethrow_exception(failure);
}

platform::Future<std::monostate> MembershipController::build() {
    return platform::Future<std::monostate>::ready(std::monostate{});
}

platform::Future<OrganizationMembershipModel> MembershipController::addMembership(MembershipCreate create) {
    setState(platform::AsyncValue<std::monostate>::loading());
    MembershipAddition addition;
    addition.userId = create.userId;
    addition.organizationId = create.organizationId;
    addition.roleType = create.role;
    addition.isPrimary = false;
    addition.isCurrent = create.isCurrent;
    addition.startDate = create.startDate;
    addition.endDate = create.endDate;
    addition.membershipScope = create.membershipScope;
    addition.selectedLocationIds = create.selectedLocationIds;
    auto adding = ref().read(organizationRepositoryProvider)->addMember(std::move(addition));
    return run(std::move(adding), controllerHint("addMembership", "/api/users/:id/memberships"));
}

platform::Future<std::optional<OrganizationMembershipModel>> MembershipController::updateMembership(
    std::string membershipId, MembershipUpdate update) {
    // Nobody signed in: refused before any request, and not reported.
    const std::optional<std::string> memberId = ref().read(currentUserIdProvider);
    if (!memberId || memberId->empty())
        return platform::Future<std::optional<OrganizationMembershipModel>>::failed(
            std::make_exception_ptr(std::runtime_error("No member is signed in.")));
    setState(platform::AsyncValue<std::monostate>::loading());
    MembershipChange change;
    change.role = update.role;
    change.isCurrent = update.isCurrent;
    change.startDate = update.startDate;
    change.endDate = update.endDate;
    change.clearEndDate = update.clearEndDate;
    change.membershipScope = update.membershipScope;
    change.selectedLocationIds = update.selectedLocationIds;
    change.organizationId = update.organizationId;
    auto updating = ref().read(organizationRepositoryProvider)->updateMemberV2(std::move(membershipId), *memberId, change);
    return run(std::move(updating), controllerHint("updateMembership", "/api/users/:id/memberships/by-id/:mid"));
}

platform::Future<RoleTransitionResult> MembershipController::transitionRole(RoleTransition transition) {
    setState(platform::AsyncValue<std::monostate>::loading());
    platform::sentry::Hint hint = controllerHint("transitionRole", "/api/users/:id/memberships/transition");
    hint.set("newRole", std::string(transition.newRoleType.value()));
    auto moving = ref().read(organizationRepositoryProvider)->transitionRole(std::move(transition));
    return run(std::move(moving), std::move(hint));
}

platform::Future<std::optional<OrganizationMembershipModel>> MembershipController::applyPositionToLocations(
    std::vector<std::string> locationIds, std::string membershipId, std::string organizationId) {
    MembershipUpdate update;
    update.membershipScope = MembershipScope::selectedLocations;
    update.organizationId = std::move(organizationId);
    update.selectedLocationIds = std::move(locationIds);
    return updateMembership(std::move(membershipId), std::move(update));
}

const platform::AsyncNotifierProvider<MembershipController> membershipControllerProvider("membershipControllerProvider",
                                                                                          platform::Lifetime::kept);

}  // namespace quorvane
